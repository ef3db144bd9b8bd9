// One-byte mutants of real journals. Setup is killed at points along its run (and an uninstall
// after a complete one), and the journal it leaves is damaged one byte at a time before the
// uninstall: whatever the journal then says, nothing that was there before setup is lost or
// changed. The product may be left behind; another product's files and counters never suffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <random>
#include <sstream>

#include "ProductStage.h"

namespace folio::uninstall {
namespace {

using namespace folio::win;
using test::KillAt;
using test::Stage;
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kMutantsPerJournal = 150;  // the instrumented build samples fewer
#else
constexpr int kMutantsPerJournal = 500;
#endif

// A copy of a folder that keeps the files' times, on which the journal's guards depend.
void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path target = to / fs::relative(it->path(), from);
        if (it->is_directory()) {
            fs::create_directory(target);
        } else {
            fs::copy_file(it->path(), target);
            fs::last_write_time(target, fs::last_write_time(it->path()));
            fs::permissions(target, fs::status(it->path()).permissions());
        }
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What of the root before setup is gone or changed: "" when nothing. The shared library may be
// the product's newer version, and its counter above the other product's.
std::string Harm(Stage& stage) {
    setup::test::RootPicture after = setup::test::Picture(*stage.sys);
    test::ForgetTheSharedVersion(*stage.sys, after);
    std::string harm;
    for (const auto& [path, bytes] : stage.before.files) {
        const auto it = after.files.find(path);
        // A file a stopped setup set aside and whose records were both damaged stays where it
        // was set aside, whole: left behind, not lost.
        if (it == after.files.end() && after.files.count(path + ".~old.tmp")) continue;
        if (it == after.files.end()) {
            harm += "lost " + path + "\n";
        } else if (it->second != bytes) {
            harm += "changed " + path + "\n";
        }
    }
    const std::vector<std::string> now = Lines(after.registry);
    const std::string counter = "DEMOSYS.DLL\"=dword:";
    for (const std::string& line : Lines(stage.before.registry)) {
        if (std::find(now.begin(), now.end(), line) != now.end()) continue;
        const auto at = line.find(counter);
        if (at != std::string::npos) {
            const std::string prefix = line.substr(0, at + counter.size());
            const auto raised = std::find_if(now.begin(), now.end(), [&](const std::string& l) {
                return l.starts_with(prefix) && l >= line;
            });
            if (raised != now.end()) continue;
        }
        harm += "registry lost " + line + "\n";
    }
    return harm;
}

class JournalMutants : public ::testing::TestWithParam<int> {};

// The sweep is about what the uninstaller decides, not about the disk: its roots live in memory
// where there is memory to hold them, so that every flush does not wait for a disk. (CTest runs
// each case in a process of its own.)
void RootsInMemory() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
        ::setenv("TMPDIR", "/dev/shm", 1);
    }
}

TEST_P(JournalMutants, ChangeNothingOutsideTheProduct) {
    const int point = GetParam();
    RootsInMemory();
    Stage stage(OS_NT4);
    const std::string journalPath = setup::test::DestDirOf(OS_NT4) + "\\.UnInst.jnl";
    // Points 1 and up stop setup before that change; 0 stops an uninstall after a complete
    // setup, half-way through.
    if (point > 0) {
        FaultInjectingWinSystem killing(*stage.sys);
        killing.Arm(KillAt(static_cast<std::uint64_t>(point)));
        ASSERT_FALSE(stage.Setup(&killing)) << "setup ran to its end";
    } else {
        ASSERT_TRUE(stage.Setup());
        FaultInjectingWinSystem killing(*stage.sys);
        killing.Arm(KillAt(12));
        ASSERT_FALSE(stage.Uninstall(&killing));
    }
    stage.Restart();
    std::string journal, log;
    ASSERT_EQ(stage.sys->ReadFile(journalPath, journal), ERROR_SUCCESS);
    stage.sys->ReadFile(setup::test::DestDirOf(OS_NT4) + "\\.UnInst.inf", log);
    ASSERT_FALSE(journal.empty());
    const fs::path root = stage.dir.path() / "root";
    const fs::path saved = stage.dir.path() / "saved";
    stage.sys.reset();
    CopyTree(root, saved);

    std::mt19937 random(static_cast<unsigned>(point) * 7919u + 1u);
    const std::string likely = "0123456789 ,:\\\r\nIXDL-acfiknorswx.";
    for (int m = 0; m < kMutantsPerJournal; ++m) {
        std::string mutant = journal;
        const std::size_t at = random() % mutant.size();
        const char was = mutant[at];
        do {
            mutant[at] = random() % 4 == 0 ? static_cast<char>(random() % 256)
                                           : likely[random() % likely.size()];
        } while (mutant[at] == was);
        fs::remove_all(root);
        CopyTree(saved, root);
        stage.Restart();
        ASSERT_EQ(stage.sys->WriteFile(journalPath, mutant, WinSystem::WriteMode::Replace),
                  ERROR_SUCCESS);
        std::string out;
        stage.Uninstall(nullptr, &out);
        const std::string harm = Harm(stage);
        ASSERT_EQ(harm, "") << "byte " << at << " of the journal: '" << was << "' became '"
                            << mutant[at] << "'\n"
                            << mutant << "\nwith the log\n"
                            << log << "\n"
                            << out;
    }
}

// Setup of the example product on Windows NT 4 makes about 60 changes: stops through all of it.
INSTANTIATE_TEST_SUITE_P(Points, JournalMutants, ::testing::Values(0, 9, 17, 26, 33, 41, 52),
                         [](const auto& p) { return "stop_" + std::to_string(p.param); });

}  // namespace
}  // namespace folio::uninstall
