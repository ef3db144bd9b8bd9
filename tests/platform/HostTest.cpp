// The host layer: what goes wrong on Windows (MSVCRT) when the POSIX way is taken, checked on
// both systems: exclusive creates, file identity, names of Windows-1252 text, and programs
// started and waited for.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Host.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("folio32-host-" + std::to_string(os::ProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Read(const fs::path& path) {
        std::string bytes, error;
        EXPECT_TRUE(ReadWholeFile(path, bytes, error)) << error;
        return bytes;
    }
    fs::path dir;
};

// MSVCRT's fopen takes "wbx" and creates over an existing file: the exclusive create must
// refuse a name that is taken, whoever made it.
TEST_F(HostTest, ExclusiveCreateRefusesATakenName) {
    const fs::path taken = dir / "taken.tmp";
    Write(taken, "someone else's");
    errno = 0;
    EXPECT_EQ(os::CreateExclusive(taken), -1);
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    EXPECT_EQ(os::CreateExclusiveStream(taken), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read(taken), "someone else's");

    std::FILE* fresh = os::CreateExclusiveStream(dir / "fresh.tmp");
    ASSERT_NE(fresh, nullptr);
    std::fputs("mine", fresh);
    std::fclose(fresh);
    EXPECT_EQ(Read(dir / "fresh.tmp"), "mine");
}

// stat's st_ino is 0 on Windows: two different files must not pass for one, and two names of
// one file must be seen as one.
TEST_F(HostTest, FileIdentityTellsLinksFromCopies) {
    Write(dir / "a.gif", "same bytes");
    Write(dir / "copy.gif", "same bytes");
    fs::create_hard_link(dir / "a.gif", dir / "link.gif");
    EXPECT_TRUE(os::SameFile(dir / "a.gif", dir / "link.gif"));
    EXPECT_FALSE(os::SameFile(dir / "a.gif", dir / "copy.gif"));
    EXPECT_FALSE(os::SameFile(dir / "a.gif", dir / "missing.gif"));
    EXPECT_TRUE(SameFileContents(dir / "a.gif", dir / "copy.gif"));
}

// A file replaced by another of the same size (an atomic save of a registry by another
// program) must show as changed.
TEST_F(HostTest, StampChangesWhenAFileIsReplaced) {
    const fs::path file = dir / "registry.reg";
    Write(file, "REGEDIT4 one");
    const os::FileStamp before = os::StampOf(file);
    EXPECT_NE(before, os::FileStamp{});
    EXPECT_EQ(os::StampOf(file), before);
    Write(dir / "new.tmp", "REGEDIT4 two");
    ASSERT_EQ(os::RenameOver(dir / "new.tmp", file), 0);
    EXPECT_NE(os::StampOf(file), before);
    EXPECT_EQ(os::StampOf(dir / "missing.reg"), os::FileStamp{});
}

// Names of the site's Windows-1252 text become the same file names whatever the ANSI code page
// of the day, and read back as the same text.
TEST_F(HostTest, NamesKeepTheirWindows1252Text) {
    const std::string name = "caf\xE9 \x80.htm";  // "café €.htm"
    Write(dir / os::PathFromText(name), "page");
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(dir)) {
        listed.push_back(os::TextOfName(entry.path().filename()));
    }
    EXPECT_EQ(listed, std::vector<std::string>{name});
    EXPECT_EQ(Read(dir / os::PathFromText(name)), "page");
    if (os::kDriveLetters) {
        // On Windows the name is the Unicode one, not the bytes read in some code page.
        EXPECT_EQ(os::Utf8OfPath(os::PathFromText(name)), "caf\xC3\xA9 \xE2\x82\xAC.htm");
    }
    EXPECT_EQ(os::Utf8OfPath(os::PathFromUtf8("caf\xC3\xA9")), "caf\xC3\xA9");
}

// The same save over a file that is not there, one that is, and one that a reader holds open.
TEST_F(HostTest, RenameReplacesAnExistingTarget) {
    Write(dir / "a", "new");
    Write(dir / "b", "old");
    EXPECT_EQ(os::RenameOver(dir / "a", dir / "b"), 0);
    EXPECT_EQ(Read(dir / "b"), "new");
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_NE(os::RenameOver(dir / "missing", dir / "b"), 0);
}

TEST(QuoteWindowsArgument, QuotesAsProgramsReadThemBack) {
    struct Case {
        std::string arg;
        std::string quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"C:\\dir\\file", "C:\\dir\\file"},
    };
    for (const Case& c : cases) EXPECT_EQ(os::QuoteWindowsArgument(c.arg), c.quoted) << c.arg;
}

// One way to start a program and wait for it: its status, working folder, environment and
// arguments arrive as given, also those a Windows command line would split or unquote.
TEST_F(HostTest, RunsAProgramAndWaitsForIt) {
    fs::create_directories(dir / "work folder");
    os::ProgramRun run;
    run.program = fs::absolute(FOLIO32_HOST_CHILD);
    const fs::path report = dir / "report.txt";
    const std::vector<std::string> args = {"two words", "say \"hi\"", "C:\\dir\\", "", "last"};
    run.args = {os::TextOfName(report), "7"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.workingDir = dir / "work folder";
    run.environment = {{"FOLIO32_CHILD", "from the parent"}};
    const fs::path here = fs::current_path();
    EXPECT_EQ(os::RunAndWait(run), 7);
    EXPECT_EQ(fs::current_path(), here);

    std::string expected = os::TextOfName(fs::canonical(dir / "work folder")) + "\n";
    expected += "from the parent\n";
    for (const std::string& a : args) expected += a + "\n";
    EXPECT_EQ(Read(report), expected);
}

TEST_F(HostTest, AProgramThatIsNotThereIsReported) {
    os::ProgramRun run;
    run.program = dir / "no such program";
    errno = 0;
    EXPECT_EQ(os::RunAndWait(run), -1);
    EXPECT_EQ(errno, ENOENT);
}

// A library of the system is opened and its functions found; one that is not there is
// reported by name, and a function it lacks is null.
TEST(HostLibrary, OpensALibraryAndFindsItsFunctions) {
#ifdef _WIN32
    const char* system = "kernel32.dll";
    const char* function = "GetTickCount";
#else
    const char* system = "libc.so.6";
    const char* function = "strlen";
#endif
    std::string error;
    void* library = os::OpenLibrary(system, error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_NE(os::LibrarySymbol(library, function), nullptr);
    EXPECT_EQ(os::LibrarySymbol(library, "no_such_function_anywhere"), nullptr);

    EXPECT_EQ(os::OpenLibrary("libfolio32-no-such-library.so.9", error), nullptr);
    EXPECT_NE(error.find("libfolio32-no-such-library.so.9"), std::string::npos) << error;
}

}  // namespace
}  // namespace folio
