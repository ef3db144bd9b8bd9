// The installer's promise when a process is killed: setup stopped before any one of its changes,
// followed by an uninstall of the log it left (with or without a complete setup in between),
// takes the system back to where it was; an uninstall stopped before any one of its changes
// finishes the job when it is run again. Neither touches what is not the product's: another
// product counts the system library too, and its count survives every stop.
#include <gtest/gtest.h>

#include "ScriptedConsole.h"
#include "SetupTestSupport.h"
#include "TestSupport.h"
#include "platform/win/FaultInjectingWinSystem.h"
#include "setup/Install.h"
#include "uninstall/Uninstaller.h"

namespace fs = std::filesystem;

namespace folio::uninstall {
namespace {

using namespace folio::win;
using setup::test::DestDirOf;
using setup::test::ForgetWhatStays;
using setup::test::Picture;
using setup::test::RecordingSink;
using setup::test::RootPicture;
using win::test::ScratchDir;

constexpr std::uint64_t kGiveUpAfter = 2000;  // changes; a run never comes near this

// The system library of the example product, installed and counted by another product first,
// in an older version that the example's replaces.
void AnotherProductSharesTheSystemLibrary(EmulatedWinSystem& sys) {
    if (sys.GetOsKind() == OS_WIN95) return;  // nothing is counted there
    const std::string target = sys.GetSystemDirectory() + "\\DEMOSYS.DLL";
    win::test::ImageSpec older;
    older.fileVersionMS = 0;
    older.fileVersionLS = 1;
    const fs::path host = *sys.HostPath(target);
    win::test::WriteHost(host, win::test::BuildImage(older));
    fs::last_write_time(host, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    HKey key;
    ASSERT_EQ(sys.RegCreateKey(HKEY_LOCAL_MACHINE, setup::kSharedDllsKey, KEY_ALL_ACCESS, key),
              ERROR_SUCCESS);
    sys.RegSetValue(key, target, RegValue::Dw(1));
    sys.RegCloseKey(key);
}

// Which version of the shared library is there does not matter (the example's may have replaced
// the other product's); that it is there, with the other product's count, does.
void ForgetTheSharedVersion(EmulatedWinSystem& sys, RootPicture& p) {
    const auto host = sys.HostPath(sys.GetSystemDirectory() + "\\DEMOSYS.DLL");
    const auto it = p.files.find(fs::relative(*host, sys.Root() / "drive_c").string());
    if (it != p.files.end()) it->second = "<there>";
}

// A root with the example product ready to install, and what it looked like then.
struct Stage {
    explicit Stage(OsKind k) : kind(k) {
        std::string error;
        sys = EmulatedWinSystem::Open(dir.path() / "root", kind, error);
        if (!sys) throw std::runtime_error(error);
        setup::test::PrepareProduct(*sys, Product());
        AnotherProductSharesTheSystemLibrary(*sys);
        before = Picture(*sys);
        ForgetWhatStays(*sys, before);
        ForgetTheSharedVersion(*sys, before);
    }
    fs::path Product() const { return dir.path() / "product"; }

    // The same root as a new process sees it, in the product's folder.
    void Restart() {
        std::string error;
        sys.reset();
        sys = EmulatedWinSystem::Open(dir.path() / "root", kind, error);
        if (!sys) throw std::runtime_error(error);
        sys->SetCurrentDirectory(*sys->WindowsPath(Product()));
    }

    // Runs setup through `through` (the root when null); false when it was killed.
    bool Setup(FaultInjectingWinSystem* through = nullptr) {
        RecordingSink sink;
        setup::SetupRun run(through ? static_cast<WinSystem&>(*through) : *sys, sink);
        try {
            run.Run({});
        } catch (const FaultInjectingWinSystem::Killed&) {
            return false;
        }
        return true;
    }

    // Runs the uninstaller on the product's log as Add/Remove Programs would, answering "y";
    // Uninstall.exe is in use meanwhile. False when it was killed.
    bool Uninstall(FaultInjectingWinSystem* through = nullptr, std::string* out = nullptr) {
        const std::string dest = DestDirOf(kind);
        sys->SetFileInUse(dest + "\\Uninstall.exe", true);
        test::ScriptedConsole console("y\n\n");
        UninstallArguments args;
        args.logPath = dest + "\\.UnInst.inf";
        bool finished = true;
        try {
            RunUninstall(through ? static_cast<WinSystem&>(*through) : *sys, console, args);
        } catch (const FaultInjectingWinSystem::Killed&) {
            finished = false;
        }
        if (out) *out = console.out;
        Restart();
        sys->SetFileInUse(dest + "\\Uninstall.exe", false);
        return finished;
    }

    bool LogExists() {
        return sys->GetFileAttributes(DestDirOf(kind) + "\\.UnInst.inf") != INVALID_FILE_ATTRIBUTES;
    }

    std::string Difference() {
        RootPicture after = Picture(*sys);
        ForgetWhatStays(*sys, after);
        ForgetTheSharedVersion(*sys, after);
        return setup::test::Difference(before, after);
    }

    OsKind kind;
    ScratchDir dir;
    std::unique_ptr<EmulatedWinSystem> sys;
    RootPicture before;
};

FaultInjectingWinSystem::Plan KillAt(std::uint64_t n) {
    FaultInjectingWinSystem::Plan plan;
    plan.ops = kOpsWrites;  // between two changes nothing else of the system can differ
    plan.nth = n;
    plan.kill = true;
    return plan;
}

enum class Then { Uninstall, SetupAgainThenUninstall };

struct Case {
    OsKind kind;
    Then then;
};

class KilledSetup : public ::testing::TestWithParam<Case> {};

TEST_P(KilledSetup, LeavesNothingThatUninstallDoesNotTakeBack) {
    const auto [kind, then] = GetParam();
    std::uint64_t n = 1;
    for (; n < kGiveUpAfter; ++n) {
        Stage stage(kind);
        FaultInjectingWinSystem killing(*stage.sys);
        killing.Arm(KillAt(n));
        const bool killed = !stage.Setup(&killing);
        const std::string op = WinOpName(killing.FirstFiredOp());
        stage.Restart();
        if (then == Then::SetupAgainThenUninstall) {
            ASSERT_TRUE(stage.Setup()) << "kill " << n;
        }
        std::string out;
        if (stage.LogExists()) stage.Uninstall(nullptr, &out);
        EXPECT_FALSE(stage.LogExists()) << "kill " << n;
        const std::string diff = stage.Difference();
        EXPECT_EQ(diff, "") << "killed before change " << n << " (" << op << ")\n" << out;
        if (!diff.empty() || !killed) break;
    }
    EXPECT_LT(n, kGiveUpAfter);
    EXPECT_GT(n, 20u);  // the sweep went through a whole installation
}

class KilledUninstall : public ::testing::TestWithParam<OsKind> {};

TEST_P(KilledUninstall, FinishesWhenRunAgain) {
    const OsKind kind = GetParam();
    std::uint64_t n = 1;
    for (; n < kGiveUpAfter; ++n) {
        Stage stage(kind);
        ASSERT_TRUE(stage.Setup());
        FaultInjectingWinSystem killing(*stage.sys);
        killing.Arm(KillAt(n));
        const bool killed = !stage.Uninstall(&killing);
        const std::string op = WinOpName(killing.FirstFiredOp());
        std::string out;
        // Stopped before its log was gone, it is run again, from Add/Remove Programs: the
        // product's registration stays there until everything else is gone.
        if (stage.LogExists()) {
            HKey key;
            const bool registered =
                stage.sys->RegOpenKey(HKEY_LOCAL_MACHINE,
                                      std::string(setup::kUninstallKey) + "\\Folio Demo", KEY_READ,
                                      key) == ERROR_SUCCESS;
            if (registered) stage.sys->RegCloseKey(key);
            const bool programThere =
                stage.sys->GetFileAttributes(DestDirOf(kind) + "\\bin\\Demo.exe") !=
                INVALID_FILE_ATTRIBUTES;
            EXPECT_TRUE(registered || !programThere) << "kill " << n;
            stage.Uninstall(nullptr, &out);
        }
        const std::string diff = stage.Difference();
        EXPECT_EQ(diff, "") << "killed before change " << n << " (" << op << ")\n" << out;
        if (!diff.empty() || !killed) break;
    }
    EXPECT_LT(n, kGiveUpAfter);
    EXPECT_GT(n, 10u);
}

std::string KindName(OsKind kind) { return OsKindName(kind); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, KilledSetup,
    ::testing::Values(Case{OS_WIN95, Then::Uninstall}, Case{OS_NT351, Then::Uninstall},
                      Case{OS_NT4, Then::Uninstall}, Case{OS_WIN95, Then::SetupAgainThenUninstall},
                      Case{OS_NT351, Then::SetupAgainThenUninstall},
                      Case{OS_NT4, Then::SetupAgainThenUninstall}),
    [](const auto& p) {
        return KindName(p.param.kind) +
               (p.param.then == Then::Uninstall ? "_uninstall" : "_setupAgain_uninstall");
    });

INSTANTIATE_TEST_SUITE_P(Kinds, KilledUninstall, ::testing::Values(OS_WIN95, OS_NT351, OS_NT4),
                         [](const auto& p) { return KindName(p.param); });

}  // namespace
}  // namespace folio::uninstall
