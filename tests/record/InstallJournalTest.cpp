// The journal beside the uninstall log: what it keeps, what a kill can cut off, and which of its
// intents the log does not account for.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/FileIo.h"
#include "record/InstallJournal.h"

namespace folio::record {
namespace {

using Before = JournalGuard::Before;
using Kind = JournalGuard::Kind;

JournalGuard Guard(Kind kind) {
    JournalGuard g;
    g.kind = kind;
    return g;
}

TEST(JournalGuard, EveryKindReadsBackAsWritten) {
    std::vector<JournalGuard> guards;
    guards.push_back(Guard(Kind::Always));
    guards.push_back(Guard(Kind::Aside));
    for (const Before before : {Before::Missing, Before::Present, Before::Unknown}) {
        for (const Kind kind : {Kind::Copy, Kind::Make}) {
            JournalGuard g = Guard(kind);
            g.before = before;
            if (before == Before::Present) g.old = {12, 130000000000000000ull};
            if (kind == Kind::Copy && before != Before::Unknown) g.source = FileStamp{7, 99};
            guards.push_back(g);
        }
    }
    JournalGuard none = Guard(Kind::Count);
    JournalGuard some = Guard(Kind::Count);
    some.count = 4294967295u;
    guards.push_back(none);
    guards.push_back(some);
    for (const JournalGuard& g : guards) {
        SCOPED_TRACE(g.Text());
        EXPECT_EQ(g.Text().find(' '), std::string::npos);  // one word of a record
        const auto back = JournalGuard::Parse(g.Text());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Text(), g.Text());
        EXPECT_EQ(back->kind, g.kind);
        EXPECT_EQ(back->count, g.count);
        EXPECT_EQ(back->source, g.source);
    }
    for (const char* bad : {"", "copy", "copy,new", "copy,old:1,2:3", "count,-1", "make,x",
                            "count,1,2", "copy,new,1:2:3", "other"}) {
        EXPECT_FALSE(JournalGuard::Parse(bad)) << bad;
    }
}

TEST(JournalPath, BesideTheLog) {
    EXPECT_EQ(JournalPathFor("C:\\Program Files\\Demo\\.UnInst.inf"),
              "C:\\Program Files\\Demo\\.UnInst.jnl");
    EXPECT_EQ(JournalPathFor(".UnInst.INF"), ".UnInst.jnl");
    EXPECT_EQ(JournalPathFor("C:\\logs.d\\saved"), "C:\\logs.d\\saved.jnl");
}

// The journal's bytes as JournalWriter writes them: records in text mode.
std::string Disk(const std::string& text) { return ToTextMode(text); }

// A journal's records as written: each complete line sealed with its check; a last line without
// its line end (cut off) as it stands.
std::string Journal(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            out += text.substr(pos);
            break;
        }
        out += SealedRecord(text.substr(pos, lf - pos)) + "\n";
        pos = lf + 1;
    }
    return ToTextMode(out);
}

TEST(ReadJournal, RecordsCancelsAndACutOffEnd) {
    const std::string first = "I 20 - dir C:\\Demo\\bin\n";
    const std::string text = first +                                             // offset 0
                             "I 20 copy,new,5:6 file 0 0 C:\\Demo\\a b.txt\n" +  // kept
                             "X 0\n" +  // gives up the first
                             "I 40 count,none inc C:\\WINNT\\system32\\X.DLL\n" +
                             "D 3\nD 5\nL 7 2\n" + "garbage line\nI x - dir C:\\y\n" +
                             "I 50 - dir C:\\cut";  // no line end: cut off by a kill
    const JournalContents j = ReadJournal(Journal(text));
    ASSERT_EQ(j.intents.size(), 2u);
    EXPECT_EQ(j.intents[0].line, "file 0 0 C:\\Demo\\a b.txt");  // spaces kept
    EXPECT_EQ(j.intents[0].logSize, 20u);
    EXPECT_EQ(j.intents[0].guard.kind, Kind::Copy);
    EXPECT_EQ(j.intents[1].line, "inc C:\\WINNT\\system32\\X.DLL");
    EXPECT_EQ(j.done, (std::set<std::size_t>{3, 5}));
    EXPECT_EQ(j.lowered, (std::map<std::size_t, win::Dword>{{7, 2}}));
}

// Only the record shapes setup writes are read; every other record is listed as damaged, and
// those after it are still read.
TEST(ReadJournal, OnlyTheShapesSetupWrites) {
    struct Case {
        const char* record;  // without its line end
        bool read;
    } cases[] = {
        {"I 0 - dir C:\\D\\bin", true},
        {"I 7 - key HKEY_LOCAL_MACHINE SOFTWARE\\X\\Y", true},
        {"I 0 aside aside C:\\D\\a.dll", true},
        {"I 0 count,none inc C:\\W\\s.dll", true},
        {"I 0 copy,old:3:4,1:2 file 1 0 C:\\D\\a b", true},
        {"I 0 make,new file 0 0 C:\\P\\a.lnk", true},
        {"I 0 aside x", false},                      // too short to name a file
        {"I 0 aside aside x", false},                // not a full path
        {"I 0 - file 0 0 C:\\a", false},             // a file under a folder's guard
        {"I 0 copy,new,unknown dir C:\\a", false},   // and the other way round
        {"I 0 make,new file 1 0 C:\\a.lnk", false},  // a shortcut is never counted
        {"I 0 count,1 file 1 0 C:\\a", false},
        {"I 0 copy,new,1:2 file 2 0 C:\\a", false},
        {"I 0 - dir C:\\D\\..\\W", false},
        {"I 0 - dir C:\\D\\\\x", false},
        {"I 0 - dir C:\\D\\x.", false},
        {"I 0 - dir C:\\D\\a|b", false},
        {"I 0 - dir C:", false},
        {"I 0 - key HKEY_LOCAL_MACHINE ", false},
        {"I 0 - key HKEY_OTHER SOFTWARE\\X", false},
        {"I 00 - dir C:\\D", false},
        {"I 0 copy,new,01:2 file 0 0 C:\\a", false},
        {"X 5", false},  // no intent there
        {"D -1", false},
        {"L 1", false},
        {"Q 1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const std::string disk = Journal(std::string(c.record) + "\nD 4\n");
        const JournalContents j = ReadJournal(disk);
        EXPECT_EQ(j.intents.size(), c.read && c.record[0] == 'I' ? 1u : 0u);
        EXPECT_EQ(j.malformed,
                  c.read ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{0});
        EXPECT_EQ(j.done, std::set<std::size_t>{4});
    }
    // Records written whole but damaged since: a record with its check and nothing else, one
    // without a check, one whose carriage return is lost.
    const JournalContents j =
        ReadJournal(Journal("I 0 - dir C:\\D\\bin\n") + "I 0 - dir C:\\D\\bin\r\n" +
                    SealedRecord("I 0 - dir C:\\D\\bin") + "\n");
    EXPECT_EQ(j.intents.size(), 1u);
    EXPECT_EQ(j.malformed, (std::vector<std::uint64_t>{30, 50}));
}

// Any one byte changed anywhere in a journal, whatever it becomes, never yields a record that
// differs from one written: a changed record fails its check, and so do two records run into one.
// (Losing a record is the most a change can do.)
TEST(ReadJournal, NoOneByteChangeIsReadAsAnotherRecord) {
    const std::string records =
        "I 20 copy,old:3:4,7:8 file 0 1 C:\\WINNT\\system32\\S.DLL\nI 20 count,1 inc "
        "C:\\WINNT\\system32\\S.DLL\n";
    const std::string journal = Journal(records + "X 0\nD 12\nL 13 2\nD 13\n");
    // A lost "X" brings back the intent it gave up: that too was written.
    const JournalContents original = ReadJournal(Journal(records + "D 12\nL 13 2\nD 13\n"));
    ASSERT_EQ(original.intents.size(), 2u);
    ASSERT_EQ(ReadJournal(journal).intents.size(), 1u);
    ASSERT_TRUE(ReadJournal(journal).malformed.empty());
    for (std::size_t at = 0; at < journal.size(); ++at) {
        for (const int to :
             std::initializer_list<int>{'0', '1', '9', ' ', ',', '\r', '\n', 'D', 'L', 'x', 0x80}) {
            std::string mutant = journal;
            if (mutant[at] == static_cast<char>(to)) continue;
            mutant[at] = static_cast<char>(to);
            const JournalContents j = ReadJournal(mutant);
            SCOPED_TRACE("byte " + std::to_string(at) + " -> " + std::to_string(to));
            for (const auto& intent : j.intents) {
                EXPECT_TRUE(std::any_of(
                    original.intents.begin(), original.intents.end(), [&](const auto& o) {
                        return o.line == intent.line && o.logSize == intent.logSize;
                    }));
            }
            for (const auto& [step, count] : j.lowered) EXPECT_EQ(original.lowered.at(step), count);
            for (const std::size_t step : j.done) EXPECT_TRUE(original.done.count(step));
        }
    }
}

// The log: line 1 at 0, line 2 at 6 ("Demo\r\n"), line 3 at 21 ("dir C:\Demo\r\n" + ...).
const std::string kLog = Disk("Demo\ndir C:\\Demo\nfile 0 0 C:\\Demo\\a.txt\n");

TEST(PendingIntents, ThoseWhoseLineNeverFollowed) {
    const std::size_t afterHeader = Disk("Demo\ndir C:\\Demo\n").size();
    const std::size_t atEnd = kLog.size();
    struct Case {
        const char* what;
        std::uint64_t logSize;
        std::string line;
        bool pending;
        int afterLine;
    } cases[] = {
        {"logged after it", afterHeader, "file 0 0 C:\\Demo\\a.txt", false, 0},
        {"never logged", atEnd, "file 0 0 C:\\Demo\\b.txt", true, 3},
        {"logged only before it", atEnd, "file 0 0 C:\\Demo\\a.txt", true, 3},
        {"announced after the header", afterHeader, "dir C:\\Demo\\bin", true, 2},
        {"a log cut off since", atEnd + 100, "dir C:\\Demo\\x", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JournalContents j;
        j.intents.push_back({c.logSize, Guard(Kind::Always), c.line});
        const auto pending = PendingIntents(kLog, j);
        ASSERT_EQ(pending.size(), c.pending ? 1u : 0u);
        if (c.pending) {
            EXPECT_EQ(pending[0].line, c.line);
            EXPECT_EQ(pending[0].afterLine, c.afterLine);
        }
    }
}

TEST(PendingIntents, AnEmptyLogStillPlacesThemAfterItsFirstLine) {
    JournalContents j;
    j.intents.push_back({0, Guard(Kind::Always), "dir C:\\Demo\\bin"});
    const auto pending = PendingIntents("", j);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].afterLine, 1);
}

}  // namespace
}  // namespace folio::record
