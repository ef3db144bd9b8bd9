/*
 * Test fixtures shared by the platform tests: a uniquely named scratch folder deleted with its
 * contents on destruction, an emulated system opened in its "root" subfolder, and byte-exact host
 * file writes and reads.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Host.h"

namespace fs = std::filesystem;

namespace folio::win::test {

ScratchDir::ScratchDir() {
    // One counter for every ScratchDir of the process, plus the process id, keeps names apart:
    // e.g. winsys-4321-0, then winsys-4321-1. made++ runs on each failed try too, so a retry moves
    // on to the next number.
    static std::atomic<unsigned> made{0};
    const fs::path base = fs::temp_directory_path();
    const std::string process = std::to_string(os::ProcessId());
    // create_directory is false for a name another test process took first.
    do {
        path_ = base / ("winsys-" + process + "-" + std::to_string(made++));
    } while (!fs::create_directory(path_));
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Read-only files inside must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::unique_ptr<EmulatedWinSystem> NewRoot(const ScratchDir& dir, OsKind kind) {
    std::string error;
    auto sys = EmulatedWinSystem::Open(dir.path() / "root", kind, error);
    // EXPECT rather than ASSERT: the test goes on, and the caller gets null when the system could
    // not be opened.
    EXPECT_TRUE(sys) << error;
    return sys;
}

void WriteHost(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace folio::win::test
