/*
 * Tests the file layer: line-end conversion between memory and disk, whole-file and text-file
 * reads and writes, and an atomic writer that replaces its target only on Commit. Later tests
 * check what a replacement keeps (symbolic links, permissions, owner and group), that read-only
 * files are refused, and that temporaries left by dead writers are cleared. They also check that
 * the changed-file writer leaves equal files untouched and that a version-tracking commit refuses
 * when another program changed the target. Each FileIoTest works in a fresh folder under the
 * system temp directory, named after the test and removed afterwards.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "platform/FileIo.h"
#include "platform/Host.h"

namespace folio {
namespace {

// Memory text ends lines with LF and disk text with CRLF; each case is converted in both
// directions.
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
    // The bytes after the Ctrl-Z are dropped entirely.
    EXPECT_EQ(FromTextMode("text\x1a"
                           "after"),
              "text");
    // A CR at the very end, with no LF after it, is kept as well.
    EXPECT_EQ(FromTextMode("end\r"), "end\r");
}

class FileIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is named after the test, so no two tests share one. remove_all runs first so
        // that leftovers from an interrupted run cannot affect the counts of entries.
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
    // WriteTextFile applies the disk line ends, so the raw bytes hold CRLF, and ReadTextFile
    // removes them again.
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
    // Both a missing file and a missing folder must put the file's name in the error text.
    EXPECT_FALSE(ReadWholeFile(dir / "absent.txt", out, error));
    EXPECT_NE(error.find("absent.txt"), std::string::npos);
    EXPECT_FALSE(WriteWholeFile(dir / "nodir" / "x.txt", "x", error));
    EXPECT_NE(error.find("x.txt"), std::string::npos);
}

TEST_F(FileIoTest, AbandonedAtomicFileLeavesTheTargetAlone) {
    const auto path = dir / "keep.txt";
    { std::ofstream(path) << "old"; }
    {
        // The AtomicFile is destroyed without Commit at the end of this block.
        AtomicFile f;
        std::string error;
        ASSERT_TRUE(f.Open(path, error));
        f.Write("new content");
    }  // never committed
    std::string content, error;
    ASSERT_TRUE(ReadWholeFile(path, content, error));
    EXPECT_EQ(content, "old");
    // A single entry shows that the abandoned temporary was removed as well as the target being
    // kept.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    AtomicFile f;
    ASSERT_TRUE(f.Open(path, error));
    f.Write("new");
    // Commit is the step that puts the written bytes in place of the target.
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
    // The false case makes a dangling link. The write must create the file the link names rather
    // than replace the link with a regular file.
    for (const bool targetExists : {true, false}) {
        const fs::path target = dir / "real" / (targetExists ? "site.fol" : "new.fol");
        const fs::path link = dir / (targetExists ? "link.fol" : "dangling.fol");
        if (targetExists) std::ofstream(target) << "old";
        std::error_code ec;
        // The link target is relative, real/<name>, resolved from dir where the link sits.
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
            // Only .fol entries in real/ means that no temporary was left beside the target.
            EXPECT_EQ(e.path().extension(), ".fol") << e.path();
        }
    }
}

// A process that ended: its id, which no running process has.
long DeadProcessId() {
#ifdef _WIN32
    return 3;  // Windows gives processes multiples of 4
#else
    // The child exits at once and is reaped by waitpid; until it is reaped it stays a zombie whose
    // id still exists.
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
    // The parent process is alive while this one runs, so its id stands for a running writer.
    return static_cast<long>(::getppid());
#endif
}

// A save removes what a killed writer of the same file left; a running writer's temporary,
// and other files' temporaries, stay.
TEST_F(FileIoTest, StaleTemporariesOfTheTargetGo) {
    namespace fs = std::filesystem;
    const long dead = DeadProcessId();
    // Temporaries are named <target>.~<pid>-<n>.tmp; with target site.fol, pid 4242 and counter 3
    // that gives site.fol.~4242-3.tmp.
    const std::string stale = "site.fol.~" + std::to_string(dead) + "-3.tmp";
    const std::string live = "site.fol.~" + std::to_string(RunningProcessId()) + "-1.tmp";
    const std::string other = "other.fol.~" + std::to_string(dead) + "-1.tmp";
    // The last name has x where the id goes, so it must never be taken for a temporary of this
    // code.
    for (const std::string& name : {stale, live, other, std::string("site.fol.~x-1.tmp")}) {
        std::ofstream(dir / name) << "partial";
    }
    // The live temporary stays open until held goes out of scope at the end of the test and fclose
    // runs.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> held(os::OpenStream(dir / live, "ab"),
                                                               &std::fclose);
    std::string error;
    // Saving site.fol clears only site.fol's own temporaries whose writer is gone; other.fol's
    // temporary survives until RemoveStaleTemporariesIn sweeps the whole folder.
    ASSERT_TRUE(WriteWholeFile(dir / "site.fol", "whole", error)) << error;
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_TRUE(fs::exists(dir / live));
    EXPECT_TRUE(fs::exists(dir / other));
    EXPECT_TRUE(fs::exists(dir / "site.fol.~x-1.tmp"));  // not one of ours
    RemoveStaleTemporariesIn(dir);
    EXPECT_FALSE(fs::exists(dir / other));
    EXPECT_TRUE(fs::exists(dir / live));
    long pid = 0;
    // IsTemporaryName also returns the writer's id. It needs the full target name, so site does
    // not match, and a name without ~<pid>-<n> is not a temporary.
    EXPECT_TRUE(IsTemporaryName(stale, "site.fol", pid));
    EXPECT_EQ(pid, dead);
    EXPECT_FALSE(IsTemporaryName(stale, "site", pid));
    EXPECT_FALSE(IsTemporaryName("site.fol.tmp", "", pid));
}

// A changed-file writer whatever its hints say: the outcome and the bytes follow the file as it
// is, and a file whose bytes are already there keeps its modification time.
TEST_F(FileIoTest, ChangedFileWriterFollowsTheFileNotTheHints) {
    namespace fs = std::filesystem;
    // The hints are not trusted: "new, said to exist" still yields Created, and "same" with exists
    // false still yields Unchanged.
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
            // The time is set back an hour so that a rewrite, which would stamp the current time,
            // is told apart from an untouched file.
            fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
        }
        // The default time is only a placeholder for the no-file cases, which never reach the time
        // comparison.
        const auto stampBefore = c.before ? fs::last_write_time(path) : fs::file_time_type();
        ChangedFileWriter writer;
        std::string error;
        ChangedFileWriter::Hints hints;
        hints.exists = c.hintExists;
        hints.folderWritable = true;
        ASSERT_TRUE(writer.Open(path, error, hints)) << error;
        // The 200000-byte cases differ only in their last byte, so a check of size or of a prefix
        // alone would report Unchanged wrongly.
        EXPECT_EQ(writer.Finish(c.bytes, error), c.outcome) << error;
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
        if (c.outcome == WriteOutcome::Unchanged) {
            EXPECT_EQ(fs::last_write_time(path), stampBefore);
        }
        // Exactly one entry: whatever the outcome, no temporary stays behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A replaced file keeps its permissions; a new one gets what the C library would give it.
TEST_F(FileIoTest, AReplacedFileKeepsItsPermissions) {
    namespace fs = std::filesystem;
#ifdef _WIN32
    GTEST_SKIP() << "a Windows file's one mode bit is the read-only attribute";
#endif
    // Modes with group and other bits, execute bits and world write; each must come back exactly
    // rather than as a new file under the umask would get it.
    for (const fs::perms mode :
         {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(0664), fs::perms(0666)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const fs::path path = dir / "site.fol";
        std::ofstream(path) << "old";
        fs::permissions(path, mode);
        std::string error;
        ASSERT_TRUE(WriteWholeFile(path, "new", error)) << error;
        EXPECT_EQ(fs::status(path).permissions(), mode);
        EXPECT_EQ(Slurp(path), "new");
        fs::remove(path);
    }
    // A file made through ofstream shows what the C library gives under the current umask, and a
    // new file made by WriteWholeFile must match it.
    std::ofstream(dir / "made by the C library") << "x";
    std::string error;
    ASSERT_TRUE(WriteWholeFile(dir / "new.fol", "new", error)) << error;
    EXPECT_EQ(fs::status(dir / "new.fol").permissions(),
              fs::status(dir / "made by the C library").permissions());
}

#ifndef _WIN32
// Owner and group stay where this process may give them away: only the superuser may.
TEST_F(FileIoTest, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser gives a file to another user";
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
    } cases[] = {{4321, 4322, 0640}, {0, 4323, 02770}, {4324, 0, 04755}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::filesystem::path path = dir / "site.fol";
        std::ofstream(path) << "old";
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
        // chmod comes after chown because changing the owner can clear the set-user-ID and
        // set-group-ID bits.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        std::string error;
        ASSERT_TRUE(WriteWholeFile(path, "new", error)) << error;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, c.mode);  // set-user-ID and set-group-ID too
        std::filesystem::remove(path);
    }
}
#endif

// A read-only file is refused before anything is written, by the superuser too; the message
// names the file.
TEST_F(FileIoTest, AReadOnlyFileIsNotReplaced) {
    const std::filesystem::path path = dir / "site.fol";
    std::ofstream(path) << "old";
    // SetWritable reports success as 0.
    ASSERT_EQ(os::SetWritable(path, false), 0);
    std::string error;
    AtomicFile file;
    // Open fails before any temporary is made, so the folder still holds just the one file.
    EXPECT_FALSE(file.Open(path, error));
    EXPECT_EQ(error, os::TextOfName(path) + ": the file is read-only; it was not changed");
    EXPECT_FALSE(WriteWholeFile(path, "new", error));
    EXPECT_EQ(Slurp(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // Once the file is writable again, the same save succeeds, so only the read-only state caused
    // the refusal.
    ASSERT_EQ(os::SetWritable(path, true), 0);
    ASSERT_TRUE(WriteWholeFile(path, "new", error)) << error;
    EXPECT_EQ(Slurp(path), "new");
}

// A commit that tracks the version replaces the target only while it is the file that was
// read, and reports the version of the file it made: the one the next read finds.
TEST_F(FileIoTest, ACommitReplacesOnlyTheFileItExpects) {
    namespace fs = std::filesystem;
    const fs::path path = dir / "site.fol";
    struct Case {
        const char* what;
        std::optional<std::string> before;  // none: no file
        std::function<void()> otherProgram;
        bool replaced;
    } cases[] = {
        {"nothing happened", "old bytes", [] {}, true},
        {"nothing happened, and there was no file", std::nullopt, [] {}, true},
        {"appended to", "old bytes",
         [&] { std::ofstream(path, std::ios::app | std::ios::binary) << "!"; }, false},
        {"other bytes of the same size and time", "old bytes",
         [&] {
             // Same size and the old time restored, so size and time alone cannot reveal this
             // change.
             const auto time = fs::last_write_time(path);
             std::ofstream(path, std::ios::binary) << "OLD BYTES";
             fs::last_write_time(path, time);
         },
         false},
        {"the same bytes saved again", "old bytes",
         [&] {
             // A rename puts a different file with identical bytes in place, so equal content does
             // not make it the file that was read.
             std::ofstream(dir / "theirs", std::ios::binary) << "old bytes";
             fs::rename(dir / "theirs", path);
         },
         false},
        {"removed", "old bytes", [&] { fs::remove(path); }, false},
        {"made where there was none", std::nullopt,
         [&] { std::ofstream(path, std::ios::binary) << "theirs"; }, false},
    };
    // Each case reads the version, opens and tracks it, writes, and then lets another program act
    // before Commit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before) std::ofstream(path, std::ios::binary) << *c.before;
        std::string error;
        FileVersion read;
        ASSERT_TRUE(ReadFileVersion(path, read, error)) << error;
        AtomicFile file;
        ASSERT_TRUE(file.Open(path, error)) << error;
        file.TrackVersion(read);
        file.Write("new bytes");
        // The other program acts between Write and Commit, the window a tracked commit has to
        // detect.
        c.otherProgram();
        const bool existed = fs::exists(path);
        const std::string theirs = existed ? Slurp(path) : "";
        AtomicFile::CommitReport report;
        // On refusal Commit returns false and sets targetChanged, and the target is left exactly
        // as the other program made it.
        EXPECT_EQ(file.Commit(error, &report), c.replaced) << error;
        EXPECT_EQ(report.targetChanged, !c.replaced);
        if (c.replaced) {
            EXPECT_EQ(Slurp(path), "new bytes");
            FileVersion now;
            ASSERT_TRUE(ReadFileVersion(path, now, error)) << error;
            // The reported version must equal what a fresh read finds, so the next save can track
            // it without being refused.
            EXPECT_EQ(report.written, now);
        } else {
            EXPECT_NE(error.find("another program changed the file"), std::string::npos) << error;
            EXPECT_EQ(fs::exists(path), existed);
            EXPECT_EQ(existed ? Slurp(path) : "", theirs);
        }
        // One entry if a file is there and none if the other program removed it and the commit
        // refused; in both cases no temporary remains.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), existed || c.replaced ? 1 : 0);
        fs::remove(path);
    }
}

}  // namespace
}  // namespace folio
