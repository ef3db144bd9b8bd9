// The uninstall log: line kinds, the reader's order and its bound, and the writer.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/FileIo.h"
#include "record/UninstallLog.h"

namespace folio::record {
namespace {

using namespace folio::win;

TEST(UninstallLog, ClassifyLogLine) {
    struct Case {
        const char* line;
        LogLineKind kind;
        const char* argument;
    } cases[] = {
        {"dir C:\\App", LogLineKind::Directory, "C:\\App"},
        {"file 0 0 C:\\App\\a b.txt", LogLineKind::File, "0 0 C:\\App\\a b.txt"},
        {"inc C:\\WINNT\\system32\\x.dll", LogLineKind::Counter, "C:\\WINNT\\system32\\x.dll"},
        {"key HKEY_LOCAL_MACHINE SOFTWARE\\X", LogLineKind::Key, "HKEY_LOCAL_MACHINE SOFTWARE\\X"},
        {"pmngr Group@Item", LogLineKind::Progman, "Group@Item"},
        {"dragons", LogLineKind::Directory, "ons"},  // the first letter decides
        {"f", LogLineKind::File, ""},                // too short for an argument
        {"", LogLineKind::None, ""},
        {"Folio Demo", LogLineKind::None, ""},
    };
    for (const auto& c : cases) {
        const LogLine l = ClassifyLogLine(c.line);
        EXPECT_EQ(l.kind, c.kind) << c.line;
        EXPECT_EQ(l.argument, c.argument) << c.line;
    }
}

TEST(UninstallLog, OrdinaryFilePath) {
    const struct Case {
        const char* argument;
        bool ordinary;
        const char* path;
    } cases[] = {
        {"0 0 C:\\a b\\c.txt", true, "C:\\a b\\c.txt"},
        {"1 0 C:\\x.dll", false, ""},
        {"0 1 C:\\x.dll", false, ""},
        {"0 0 ", true, ""},  // no path: its deletion fails and is reported
        {"0 0", false, ""},  // nothing where the path would begin
        {"0", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOrdinaryFile(c.argument), c.ordinary) << c.argument;
        EXPECT_EQ(OrdinaryFilePath(c.argument), c.path) << c.argument;
    }
}

TEST(UninstallLog, ReaderOrderAndOverlongLines) {
    const std::string longLine = "file 0 0 C:\\" + std::string(1040, 'x');
    const auto log =
        ReadUninstallLog("Product\ndir C:\\P\n" + longLine + "\nfile 0 0 C:\\P\\a\n\n");
    EXPECT_FALSE(log.empty);
    EXPECT_EQ(log.productLine, "Product\n");
    // Last line first; the over-long line is left out whole, its tail never read as a line.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"", "file 0 0 C:\\P\\a", "dir C:\\P"}));
    EXPECT_EQ(log.overlong, std::vector<int>{3});

    // One read takes up to 1039 characters; a line end that does not fit comes as an empty
    // line of its own, which nothing acts on. Only a longer line would be split.
    struct Case {
        std::size_t length;
        const char* end;
        bool kept;
    } cases[] = {
        {1038, "\n", true}, {1039, "\n", true}, {1040, "\n", false},
        {1039, "", true},   {1040, "", false},
    };
    for (const auto& c : cases) {
        const std::string line = "dir " + std::string(c.length - 4, 'd');
        const auto read = ReadUninstallLog("P\n" + line + c.end);
        EXPECT_EQ(read.lines, c.kept ? std::vector<std::string>{line} : std::vector<std::string>{})
            << c.length << c.end;
        EXPECT_EQ(read.overlong, c.kept ? std::vector<int>{} : std::vector<int>{2}) << c.length;
    }

    const auto empty = ReadUninstallLog("");
    EXPECT_TRUE(empty.empty);
    EXPECT_EQ(empty.productLine, "");
    EXPECT_TRUE(empty.lines.empty());
}

TEST(UninstallLog, WriterAppendsInTextMode) {
    win::test::ScratchDir dir;
    auto sys = win::test::NewRoot(dir, OS_NT4);
    UninstallLogWriter log(*sys, "C:\\.UnInst.inf");
    bool empty = false;
    ASSERT_EQ(log.Open(empty), ERROR_SUCCESS);
    EXPECT_TRUE(empty);
    ASSERT_EQ(log.WriteLine("Product"), ERROR_SUCCESS);
    ASSERT_EQ(log.Open(empty), ERROR_SUCCESS);
    EXPECT_FALSE(empty);
    ASSERT_EQ(log.WriteLine("dir C:\\P"), ERROR_SUCCESS);
    std::string bytes;
    ASSERT_EQ(sys->ReadFile("C:\\.UnInst.inf", bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, "Product\r\ndir C:\\P\r\n");
}

// Every line setup writes, through the writer and back through the reader: the kind and
// argument the uninstaller acts on, and the bytes on disk.
TEST(UninstallLog, EveryLineKindReadsBackAsWritten) {
    const struct Case {
        std::string line;
        LogLineKind kind;
        const char* argument;
        const char* disk;
    } cases[] = {
        {DirLine("C:\\P"), LogLineKind::Directory, "C:\\P", "dir C:\\P"},
        {FileLine(0, 0, "C:\\P\\a b.txt"), LogLineKind::File, "0 0 C:\\P\\a b.txt",
         "file 0 0 C:\\P\\a b.txt"},
        {FileLine(1, 1, "C:\\W\\s.dll"), LogLineKind::File, "1 1 C:\\W\\s.dll",
         "file 1 1 C:\\W\\s.dll"},
        {CounterLine("C:\\W\\s.dll"), LogLineKind::Counter, "C:\\W\\s.dll", "inc C:\\W\\s.dll"},
        {KeyLine("HKEY_LOCAL_MACHINE", "SOFTWARE\\P"), LogLineKind::Key,
         "HKEY_LOCAL_MACHINE SOFTWARE\\P", "key HKEY_LOCAL_MACHINE SOFTWARE\\P"},
        {ProgmanLine("Group", "Item"), LogLineKind::Progman, "Group@Item", "pmngr Group@Item"},
    };
    win::test::ScratchDir dir;
    auto sys = win::test::NewRoot(dir, OS_NT4);
    UninstallLogWriter writer(*sys, "C:\\.UnInst.inf");
    bool empty = false;
    ASSERT_EQ(writer.Open(empty), ERROR_SUCCESS);
    ASSERT_EQ(writer.WriteLine("Product"), ERROR_SUCCESS);
    std::string expected = "Product\r\n";
    for (const Case& c : cases) {
        EXPECT_EQ(c.line, c.disk);
        const LogLine l = ClassifyLogLine(c.line);
        EXPECT_EQ(l.kind, c.kind) << c.line;
        EXPECT_EQ(l.argument, c.argument) << c.line;
        EXPECT_EQ(ArgumentOf(c.line, c.kind), std::optional<std::string_view>(c.argument));
        ASSERT_EQ(writer.WriteLine(c.line), ERROR_SUCCESS);
        expected += std::string(c.disk) + "\r\n";
    }
    std::string bytes;
    ASSERT_EQ(sys->ReadFile("C:\\.UnInst.inf", bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(writer.Size(), expected.size());

    const UninstallLogContents log = ReadUninstallLog(FromTextMode(bytes));
    EXPECT_EQ(log.productLine, "Product\n");
    ASSERT_EQ(log.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(log.lines[i], cases[std::size(cases) - 1 - i].line);
    }
}

TEST(UninstallLog, ArgumentOfWantsTheWholeKeyword) {
    // The uninstaller's replay goes by the first letter; the journal's checks and the intents'
    // scope go by the whole keyword.
    EXPECT_EQ(ArgumentOf("dragons", LogLineKind::Directory), std::nullopt);
    EXPECT_EQ(ArgumentOf("dir", LogLineKind::Directory), std::nullopt);
    EXPECT_EQ(ArgumentOf("dir ", LogLineKind::Directory), std::optional<std::string_view>(""));
    EXPECT_EQ(ArgumentOf("file 0 0 C:\\a", LogLineKind::Directory), std::nullopt);
    EXPECT_EQ(ArgumentOf("Product", LogLineKind::None), std::nullopt);
    EXPECT_EQ(FilePathPlace("1 0 C:\\a"), "C:\\a");
    EXPECT_EQ(FilePathPlace("1 0"), "");
}

}  // namespace
}  // namespace folio::record
