// The installer's promise under faults: whichever platform call fails, the run ends cleanly
// with its own messages, and the uninstall log accounts for everything it left, so that the
// uninstaller takes the system back to where it was. And an uninstall interrupted by a fault
// is finished by replaying the same log again.
#include <gtest/gtest.h>

#include <string_view>

#include "FaultInjectingWinSystem.h"
#include "ProductStage.h"
#include "ScriptedConsole.h"
#include "SetupTestSupport.h"
#include "TestSupport.h"
#include "setup/Install.h"

namespace fs = std::filesystem;

namespace folio::uninstall {
namespace {

using namespace folio::win;
using setup::test::DestDirOf;
using setup::test::ForgetWhatStays;
using setup::test::Picture;
using setup::test::RecordingSink;
using setup::test::RootPicture;
using win::test::NewRoot;
using win::test::ScratchDir;

// The sweep raises the fault index n from 1 upward; reaching this bound ends the loop without a
// break, and then EXPECT_LT fails.
constexpr std::uint64_t kGiveUpAfter = 5000;  // calls; a run never comes near this

// Every message the installer has: its fixed beginning and end (the middle names files).
bool IsOwnMessage(const std::string& text) {
    // Each entry is a fixed beginning and a fixed end. An empty end with a beginning that closes
    // in '.' means the whole text must match exactly; otherwise the entry matches by prefix and
    // suffix, as in "Failed to install file: " followed by a path.
    static const std::pair<std::string_view, std::string_view> kOwn[] = {
        {"Installation complete. You must now reboot the machine.", ""},
        {"Installation complete. You can now run the installed program.", ""},
        {"Failed to get registery value for ProgramDir", ""},
        {"Failed to get registery value for ProgramFolderDir", ""},
        {"Failed to get registery value for UserProgramFolderDir", ""},
        {"Failed to open file.", ""},
        {"Unknown .inf file format.", ""},
        {"Failed to create destination directory. Install aborted.", ""},
        {"Failed to create Uninstall information file. Install aborted.", ""},
        {"Failed to write the uninstall information file ", "). Install aborted."},
        {"Copy failed.", ""},
        {"Failed to install file: ", ""},
        {"Failed to open the registery counter for this shared file. Error = ", ""},
        {"Failed to increment the registery counter for this shared file.", ""},
        {"MoveFileEx() failed.", ""},
        {"DdeClientTransaction Failed", ""},
        {"Failed to schedule the replacement of ", " for the next restart."},
        {"The file can not be copied due to insufficient disk space.", ""},
    };
    for (const auto& [begin, end] : kOwn) {
        const bool exact = end.empty() && begin.back() == '.';
        // The length check stops the beginning and end from overlapping. With begin "Failed to
        // schedule the replacement of " and end " for the next restart.", a text of only those two
        // joined still matches, but a shorter one sharing both ends does not.
        if (exact ? text == begin
                  : text.size() >= begin.size() + end.size() && text.starts_with(begin) &&
                        text.ends_with(end)) {
            return true;
        }
    }
    return false;
}

// Replays the log as Add/Remove Programs would, answering "y"; Uninstall.exe is in use.
int Replay(WinSystem& sys, EmulatedWinSystem& root, OsKind kind, std::string* out = nullptr) {
    const std::string dest = DestDirOf(kind);
    // The in-use mark goes on the underlying root, not on sys, so the mark itself never meets an
    // injected fault. It is cleared afterwards so that later pictures and replays see the file as
    // free.
    root.SetFileInUse(dest + "\\Uninstall.exe", true);
    test::ScriptedConsole console("y\n\n");
    UninstallArguments args;
    args.logPath = dest + "\\.UnInst.inf";
    const int rc = RunUninstall(sys, console, args);
    root.SetFileInUse(dest + "\\Uninstall.exe", false);
    if (out) *out = console.out;
    return rc;
}

// One sweep case: the system kind, the error each injected fault returns, and whether the fault
// persists.
struct Sweep {
    OsKind kind;
    Dword error;
    bool persistent = false;  // every call from the Nth on fails, not the Nth alone
};

class FaultSweep : public ::testing::TestWithParam<Sweep> {};

// For each n, a fresh system gets a fault at the nth platform call during setup. Whatever log
// setup left is then replayed, and the result must match the starting picture.
TEST_P(FaultSweep, InstallationUnderAFault) {
    const auto [kind, error, persistent] = GetParam();
    std::uint64_t n = 1;
    for (; n < kGiveUpAfter; ++n) {
        ScratchDir dir;
        auto sys = NewRoot(dir, kind);
        setup::test::PrepareProduct(*sys, dir.path() / "product");
        const RootPicture before = Picture(*sys);

        FaultInjectingWinSystem faulty(*sys);
        FaultInjectingWinSystem::Plan plan;
        plan.nth = n;
        plan.error = error;
        plan.persistent = persistent;
        faulty.Arm(plan);
        RecordingSink sink;
        setup::SetupRun run(faulty, sink);
        run.Run({});
        // Fired and the op name are read before Disarm, and Disarm comes before the replay, so no
        // fault reaches the replay.
        const bool fired = faulty.Fired();
        const std::string op = WinOpName(faulty.FirstFiredOp());
        faulty.Disarm();

        for (const auto& m : sink.messages) {
            EXPECT_TRUE(IsOwnMessage(m)) << "fault " << n << " (" << op << "): " << m;
        }
        std::string log;
        // The log is read through sys, past the injector. When setup stopped before creating it,
        // nothing is replayed and the system must already equal the starting picture.
        if (sys->ReadFile(DestDirOf(kind) + "\\.UnInst.inf", log) == ERROR_SUCCESS) {
            Replay(*sys, *sys, kind);
        }
        RootPicture after = Picture(*sys);
        ForgetWhatStays(*sys, after);
        // The log text read above, which is empty when there is none, goes to
        // ForgetAnUnloggedSystemLibrary.
        test::ForgetAnUnloggedSystemLibrary(*sys, log, after);
        RootPicture expected = before;
        // The expected picture is filtered the same way as the result, so the two compare alike.
        ForgetWhatStays(*sys, expected);
        const std::string diff = setup::test::Difference(expected, after);
        EXPECT_EQ(diff, "") << "fault " << n << " (" << op << ")";
        // A fault that never fired means setup made fewer than n calls, so every call has now been
        // faulted once and the sweep is complete.
        if (!diff.empty() || !fired) break;
    }
    EXPECT_LT(n, kGiveUpAfter);
    // This guards against the loop stopping at an early n for a reason other than a full pass.
    EXPECT_GT(n, 50u);  // the sweep went through a whole installation
}

// A clean install comes first; only the first replay runs under the fault, and a second clean
// replay must finish the removal.
TEST_P(FaultSweep, UninstallUnderAFault) {
    const auto [kind, error, persistent] = GetParam();
    std::uint64_t n = 1;
    for (; n < kGiveUpAfter; ++n) {
        ScratchDir dir;
        auto sys = NewRoot(dir, kind);
        setup::test::PrepareProduct(*sys, dir.path() / "product");
        const RootPicture before = Picture(*sys);
        RecordingSink sink;
        setup::SetupRun run(*sys, sink);
        ASSERT_EQ(run.Run({}), setup::InstallOutcome::Complete);
        const fs::path log = setup::test::Host(*sys, DestDirOf(kind) + "\\.UnInst.inf");
        const fs::path saved = dir.path() / "saved.inf";
        // The faulted replay may delete the log before failing, so a copy is kept to restore it
        // for the second replay.
        fs::copy_file(log, saved);

        FaultInjectingWinSystem faulty(*sys);
        FaultInjectingWinSystem::Plan plan;
        plan.nth = n;
        plan.error = error;
        plan.persistent = persistent;
        faulty.Arm(plan);
        const int rc = Replay(faulty, *sys, kind);
        const bool fired = faulty.Fired();
        const std::string op = WinOpName(faulty.FirstFiredOp());
        faulty.Disarm();
        // kExitNoLog is accepted because a fault while the log is opened or read ends the run that
        // way.
        EXPECT_TRUE(rc == kExitDone || rc == kExitNoLog) << rc;

        // The same log once more finishes what the fault interrupted.
        if (!fs::exists(log)) fs::copy_file(saved, log);
        std::string out;
        EXPECT_EQ(Replay(*sys, *sys, kind, &out), kExitDone);
        RootPicture after = Picture(*sys);
        ForgetWhatStays(*sys, after);
        RootPicture expected = before;
        ForgetWhatStays(*sys, expected);
        const std::string diff = setup::test::Difference(expected, after);
        EXPECT_EQ(diff, "") << "fault " << n << " (" << op << ")\n" << out;
        if (!diff.empty() || !fired) break;
    }
    EXPECT_LT(n, kGiveUpAfter);
    EXPECT_GT(n, 20u);
}

// The persistent cases fail every call from the nth on. Only NT4 is also swept with
// sharing-violation and disk-full errors.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultSweep,
    ::testing::Values(Sweep{OS_WIN95, ERROR_ACCESS_DENIED}, Sweep{OS_NT351, ERROR_ACCESS_DENIED},
                      Sweep{OS_NT4, ERROR_ACCESS_DENIED}, Sweep{OS_NT4, ERROR_SHARING_VIOLATION},
                      Sweep{OS_NT4, ERROR_DISK_FULL}, Sweep{OS_WIN95, ERROR_ACCESS_DENIED, true},
                      Sweep{OS_NT351, ERROR_ACCESS_DENIED, true},
                      Sweep{OS_NT4, ERROR_ACCESS_DENIED, true},
                      Sweep{OS_NT4, ERROR_DISK_FULL, true}),
    [](const auto& p) {
        // The test name joins the kind's name, "_error" and the error number, plus "_persistent"
        // when that flag is set.
        return std::string(OsKindName(p.param.kind)) + "_error" + std::to_string(p.param.error) +
               (p.param.persistent ? "_persistent" : "");
    });

}  // namespace
}  // namespace folio::uninstall
