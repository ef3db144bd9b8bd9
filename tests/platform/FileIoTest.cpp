#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/FileIo.h"
#include "platform/Host.h"

namespace folio {
namespace {

TEST(TextMode, ConvertsLineEndsBothWays) {
    struct Case {
        std::string memory;
        std::string disk;
    } cases[] = {
        {"", ""},
        {"a\nb\n", "a\r\nb\r\n"},
        {"no newline", "no newline"},
        {"\n\n", "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToTextMode(c.memory), c.disk);
        EXPECT_EQ(FromTextMode(c.disk), c.memory);
    }
    // A lone CR stays; Ctrl-Z ends the text, as the C run-time's text mode does.
    EXPECT_EQ(FromTextMode("a\rb\r\n"), "a\rb\n");
    EXPECT_EQ(FromTextMode("text\x1a"
                           "after"),
              "text");
    EXPECT_EQ(FromTextMode("end\r"), "end\r");
}

class FileIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("folio32-fileio-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(FileIoTest, TextFilesRoundTrip) {
    const auto path = dir / "t.txt";
    std::string error;
    ASSERT_TRUE(WriteTextFile(path, "one\ntwo\n", error)) << error;
    std::string raw;
    ASSERT_TRUE(ReadWholeFile(path, raw, error));
    EXPECT_EQ(raw, "one\r\ntwo\r\n");
    std::string text;
    ASSERT_TRUE(ReadTextFile(path, text, error));
    EXPECT_EQ(text, "one\ntwo\n");
}

TEST_F(FileIoTest, ErrorsNameTheFile) {
    std::string out, error;
    EXPECT_FALSE(ReadWholeFile(dir / "absent.txt", out, error));
    EXPECT_NE(error.find("absent.txt"), std::string::npos);
    EXPECT_FALSE(WriteWholeFile(dir / "nodir" / "x.txt", "x", error));
    EXPECT_NE(error.find("x.txt"), std::string::npos);
}

TEST_F(FileIoTest, AbandonedAtomicFileLeavesTheTargetAlone) {
    const auto path = dir / "keep.txt";
    { std::ofstream(path) << "old"; }
    {
        AtomicFile f;
        std::string error;
        ASSERT_TRUE(f.Open(path, error));
        f.Write("new content");
    }  // never committed
    std::string content, error;
    ASSERT_TRUE(ReadWholeFile(path, content, error));
    EXPECT_EQ(content, "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    AtomicFile f;
    ASSERT_TRUE(f.Open(path, error));
    f.Write("new");
    ASSERT_TRUE(f.Commit(error)) << error;
    ASSERT_TRUE(ReadWholeFile(path, content, error));
    EXPECT_EQ(content, "new");
}

}  // namespace
}  // namespace folio

namespace folio {
namespace {

// Saving through a symbolic link replaces the file it names and keeps the link, also when
// that file does not exist yet.
TEST_F(FileIoTest, SavingThroughASymbolicLinkKeepsTheLink) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "real");
    for (const bool targetExists : {true, false}) {
        const fs::path target = dir / "real" / (targetExists ? "site.fol" : "new.fol");
        const fs::path link = dir / (targetExists ? "link.fol" : "dangling.fol");
        if (targetExists) std::ofstream(target) << "old";
        std::error_code ec;
        fs::create_symlink(fs::path("real") / target.filename(), link, ec);
        if (ec) GTEST_SKIP() << "this system makes no symbolic links: " << ec.message();
        std::string error;
        ASSERT_TRUE(WriteWholeFile(link, "new bytes", error)) << error;
        EXPECT_TRUE(fs::is_symlink(link));
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(target, bytes, error)) << error;
        EXPECT_EQ(bytes, "new bytes");
        // Nothing is left beside either.
        for (const auto& e : fs::directory_iterator(dir / "real")) {
            EXPECT_EQ(e.path().extension(), ".fol") << e.path();
        }
    }
}

// A process that ended: its id, which no running process has.
long DeadProcessId() {
#ifdef _WIN32
    return 3;  // Windows gives processes multiples of 4
#else
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
#endif
}

// A writer that runs, and holds its temporary open as a writer does: on Windows that open file
// is what keeps it.
long RunningProcessId() {
#ifdef _WIN32
    return folio::os::ProcessId() + 4;
#else
    return static_cast<long>(::getppid());
#endif
}

// A save removes what a killed writer of the same file left; a running writer's temporary,
// and other files' temporaries, stay.
TEST_F(FileIoTest, StaleTemporariesOfTheTargetGo) {
    namespace fs = std::filesystem;
    const long dead = DeadProcessId();
    const std::string stale = "site.fol.~" + std::to_string(dead) + "-3.tmp";
    const std::string live = "site.fol.~" + std::to_string(RunningProcessId()) + "-1.tmp";
    const std::string other = "other.fol.~" + std::to_string(dead) + "-1.tmp";
    for (const std::string& name : {stale, live, other, std::string("site.fol.~x-1.tmp")}) {
        std::ofstream(dir / name) << "partial";
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> held(os::OpenStream(dir / live, "ab"),
                                                               &std::fclose);
    std::string error;
    ASSERT_TRUE(WriteWholeFile(dir / "site.fol", "whole", error)) << error;
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_TRUE(fs::exists(dir / live));
    EXPECT_TRUE(fs::exists(dir / other));
    EXPECT_TRUE(fs::exists(dir / "site.fol.~x-1.tmp"));  // not one of ours
    RemoveStaleTemporariesIn(dir);
    EXPECT_FALSE(fs::exists(dir / other));
    EXPECT_TRUE(fs::exists(dir / live));
    long pid = 0;
    EXPECT_TRUE(IsTemporaryName(stale, "site.fol", pid));
    EXPECT_EQ(pid, dead);
    EXPECT_FALSE(IsTemporaryName(stale, "site", pid));
    EXPECT_FALSE(IsTemporaryName("site.fol.tmp", "", pid));
}

// A changed-file writer whatever its hints say: the outcome and the bytes follow the file as it
// is, and a file whose bytes are already there keeps its modification time.
TEST_F(FileIoTest, ChangedFileWriterFollowsTheFileNotTheHints) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::optional<std::string> before;  // none: no file
        bool hintExists;
        std::string bytes;
        WriteOutcome outcome;
    } cases[] = {
        {"new", std::nullopt, false, "page", WriteOutcome::Created},
        {"new, said to exist", std::nullopt, true, "page", WriteOutcome::Created},
        {"same", "page", false, "page", WriteOutcome::Unchanged},
        {"same, said to exist", "page", true, "page", WriteOutcome::Unchanged},
        {"same size, other bytes", "pagE", true, "page", WriteOutcome::Replaced},
        {"longer", "page", true, "page two", WriteOutcome::Replaced},
        {"shorter", "page two", false, "page", WriteOutcome::Replaced},
        {"empty over empty", "", true, "", WriteOutcome::Unchanged},
        {"large and equal", std::string(200000, 'x'), true, std::string(200000, 'x'),
         WriteOutcome::Unchanged},
        {"large, last byte differs", std::string(200000, 'x'), true, std::string(199999, 'x') + "y",
         WriteOutcome::Replaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / "page.htm";
        fs::remove(path);
        if (c.before) {
            std::ofstream(path, std::ios::binary) << *c.before;
            fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
        }
        const auto stampBefore = c.before ? fs::last_write_time(path) : fs::file_time_type();
        ChangedFileWriter writer;
        std::string error;
        ChangedFileWriter::Hints hints;
        hints.exists = c.hintExists;
        hints.folderWritable = true;
        ASSERT_TRUE(writer.Open(path, error, hints)) << error;
        EXPECT_EQ(writer.Finish(c.bytes, error), c.outcome) << error;
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
        if (c.outcome == WriteOutcome::Unchanged) {
            EXPECT_EQ(fs::last_write_time(path), stampBefore);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace folio
