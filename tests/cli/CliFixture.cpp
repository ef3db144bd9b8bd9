/*
 * These helpers run the built folio32 through the shell in a fresh folder for each test and
 * capture what it prints. SetUp empties the folder named after the suite and test, and Write
 * places inputs beneath it. Command quotes the arguments into a shell line that first changes into
 * that folder. RunCommand redirects that line's output into stdout.txt and stderr.txt in the
 * folder, runs it with std::system, and reads both files back, so those files remain in the folder
 * after any run.
 */
#include "CliFixture.h"

#include <sys/wait.h>

#include <cstdlib>

#include "platform/FileIo.h"

namespace folio {

namespace fs = std::filesystem;

// Inside single quotes a POSIX shell keeps every character literal. An embedded quote is closed,
// escaped and reopened, so it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

std::string Slurp(const fs::path& path) {
    std::string text;
    std::string error;
    EXPECT_TRUE(ReadWholeFile(path, text, error)) << error;
    return text;
}

void Folio32Cli::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) / "folio32_cli" / info->test_suite_name() / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

std::string Folio32Cli::Command(const std::vector<std::string>& args) const {
    std::string command = "cd " + Quote(dir_.string()) + " && " FOLIO32_BIN_DIR "/folio32";
    for (const std::string& arg : args) command += " " + Quote(arg);
    return command;
}

RunResult Folio32Cli::Run(const std::vector<std::string>& args) const {
    return RunCommand(Command(args));
}

RunResult Folio32Cli::RunCommand(const std::string& command) const {
    const std::string redirected = command + " >" + Quote(Path("stdout.txt").string()) + " 2>" +
                                   Quote(Path("stderr.txt").string());
    const int raw = std::system(redirected.c_str());
    RunResult r;
    // A child ended by a signal, or a shell that could not run, gives status -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(Path("stdout.txt"));
    r.err = Slurp(Path("stderr.txt"));
    return r;
}

void Folio32Cli::Write(const std::string& name, std::string_view bytes) const {
    fs::create_directories(Path(name).parent_path());
    std::string error;
    ASSERT_TRUE(WriteWholeFile(Path(name), bytes, error)) << error;
}

}  // namespace folio
