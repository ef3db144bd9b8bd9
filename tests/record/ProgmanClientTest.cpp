// The Program Manager conversations over the emulated Program Manager.
#include <gtest/gtest.h>

#include <functional>

#include "SetupTestSupport.h"
#include "TestSupport.h"
#include "record/ProgmanClient.h"

namespace folio::record {
namespace {

using namespace folio::win;
using setup::test::RecordingSink;

// Records every execute and answers requests with a fixed reply.
class RecordingProgman : public WinSystemWrapper {
  public:
    using WinSystemWrapper::WinSystemWrapper;
    // Every execute is recorded as its command bytes, " @" and its time-out, then passed on to the
    // emulated Program Manager, so groups and items still change as they would without the
    // recording.
    Dword DdeExecute(Conversation conv, std::string_view command, Dword timeoutMs) override {
        executes.push_back(std::string(command) + " @" + std::to_string(timeoutMs));
        return WinSystemWrapper::DdeExecute(conv, command, timeoutMs);
    }
    // Requests never reach the emulator: whatever the conversation, item or time-out, the caller
    // gets `reply` and success, which lets a test feed in any listing it wants.
    Dword DdeRequest(Conversation, std::string_view, Dword, std::string& out) override {
        out = reply;
        return DMLERR_NO_ERROR;
    }
    std::vector<std::string> executes;
    std::string reply;
};

TEST(ProgmanClient, CommandStrings) {
    EXPECT_EQ(PmCreateGroupCommand("Tools"), "[CreateGroup(Tools)]");
    EXPECT_EQ(PmShowGroupCommand("Tools"), "[ShowGroup(Tools,1)]");
    EXPECT_EQ(PmDeleteGroupCommand("Tools"), "[DeleteGroup(Tools)]");
    EXPECT_EQ(PmDeleteItemCommand("App"), "[DeleteItem(App)]");
    // ReplaceItem quotes its name while DeleteItem does not; in AddItem the path goes in as both
    // command line and icon path, and its directory as the last field, so "C:\P\bin\app.exe" gives
    // "C:\P\bin".
    EXPECT_EQ(PmReplaceItemCommand("App"), "[ReplaceItem(\"App\")]");
    EXPECT_EQ(
        PmAddItemCommand("App", "C:\\P\\bin\\app.exe"),
        "[AddItem(\"C:\\P\\bin\\app.exe\",\"App\",\"C:\\P\\bin\\app.exe\",0,0,0,\"C:\\P\\bin\")]");
}

// What each operation sends: the bytes of every execute (the terminating zero included where
// the data length counts it) and its time-out, in order.
TEST(ProgmanClient, ExecuteDataAndTimeouts) {
    using namespace std::string_literals;
    // `run` performs one operation against the recording wrapper; in `executes` a "\0" marks a
    // zero counted in the data length, which ShowGroup never has, and the number after "@" is the
    // time-out.
    struct Case {
        const char* name;
        std::function<void(WinSystem&, RecordingSink&)> run;
        std::vector<std::string> executes;
    } cases[] = {
        {"PmCreateGroup",
         [](WinSystem& s, RecordingSink& k) { PmCreateGroup(s, k, "Folio"); },
         {"[CreateGroup(Folio)]\0 @10000"s, "[ShowGroup(Folio,1)] @10000"s}},
        {"PmAddItem",
         [](WinSystem& s, RecordingSink& k) { PmAddItem(s, k, "App", "C:\\P\\app.exe"); },
         {"[ReplaceItem(\"App\")]\0 @1000"s,
          "[AddItem(\"C:\\P\\app.exe\",\"App\",\"C:\\P\\app.exe\",0,0,0,\"C:\\P\")]\0 @1000"s}},
        {"PmDeleteItem",
         [](WinSystem& s, RecordingSink& k) { PmDeleteItem(s, k, "Folio", "App"); },
         {"[ShowGroup(Folio,1)] @10000"s, "[DeleteItem(App)]\0 @10000"s}},
        {"PmDeleteGroup",
         [](WinSystem& s, RecordingSink& k) { PmDeleteGroup(s, k, "Folio"); },
         {"[DeleteGroup(Folio)]\0 @10000"s, "[ShowGroup(Folio,1)] @10000"s}},
    };
    win::test::ScratchDir dir;
    auto sys = win::test::NewRoot(dir, OS_NT351);
    for (const auto& c : cases) {
        // A new wrapper per case starts `executes` empty, but all cases share one root, so each
        // case sees what earlier ones left; the order create, add, delete item, delete group is
        // what the empty sink checks hold to.
        RecordingProgman pm(*sys);
        RecordingSink sink;
        c.run(pm, sink);
        EXPECT_EQ(pm.executes, c.executes) << c.name;
        EXPECT_EQ(sink.messages, std::vector<std::string>{}) << c.name;
    }
}

TEST(ProgmanClient, SetupAndUninstallConversations) {
    win::test::ScratchDir dir;
    auto sys = win::test::NewRoot(dir, OS_NT351);
    RecordingSink sink;
    EXPECT_EQ(PmCreateGroup(*sys, sink, "Folio"), 1);
    EXPECT_EQ(PmAddItem(*sys, sink, "App", "C:\\P\\app.exe"), 1);
    EXPECT_TRUE(sink.messages.empty());
    std::vector<std::string> groups;
    EXPECT_EQ(PmListGroups(*sys, groups), 1);
    EXPECT_NE(std::find(groups.begin(), groups.end(), "Folio"), groups.end());
    for (const auto& g : groups) EXPECT_EQ(g.find('\r'), std::string::npos);
    // The group answers 0 while it still holds App, and 1 only once the item is deleted below.
    EXPECT_EQ(PmGroupIsEmpty(*sys, "Folio"), 0);

    EXPECT_EQ(PmDeleteItem(*sys, sink, "Folio", "App"), 1);
    EXPECT_EQ(PmGroupIsEmpty(*sys, "Folio"), 1);
    EXPECT_EQ(PmDeleteGroup(*sys, sink, "Folio"), 1);
    EXPECT_EQ(sink.messages, std::vector<std::string>{});
    // Nothing left to delete: the uninstaller's reports.
    EXPECT_EQ(PmDeleteItem(*sys, sink, "Folio", "App"), 1);
    EXPECT_EQ(PmDeleteGroup(*sys, sink, "Folio"), 1);
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"****DdeClientTransaction Failed",
                                                       "***DdeClientTransaction Failed"}));
}

TEST(ProgmanClient, ProgramManagerNotRunning) {
    win::test::ScratchDir dir;
    auto sys = win::test::NewRoot(dir, OS_NT351);
    ASSERT_EQ(sys->SetProgmanRunning(false), ERROR_SUCCESS);
    RecordingSink sink;
    // With Program Manager not running, creating a group returns 0 with one message, while listing
    // still returns 1 with no groups and the empty test answers 0.
    EXPECT_EQ(PmCreateGroup(*sys, sink, "Folio"), 0);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"DdeClientTransaction Failed"});
    std::vector<std::string> groups;
    EXPECT_EQ(PmListGroups(*sys, groups), 1);
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(PmGroupIsEmpty(*sys, "Main"), 0);
}

TEST(ProgmanClient, GroupIsEmptyReadsTheThirdField) {
    win::test::ScratchDir dir;
    auto sys = win::test::NewRoot(dir, OS_NT351);
    RecordingProgman pm(*sys);
    // The reply's first line holds the group's quoted name, its file and its item count; the
    // answer is 1 only when that third field converts to zero, so "0" and "none" give 1, while
    // "3", a missing field or an empty reply give 0.
    const std::pair<const char*, int> cases[] = {
        {"\"G\",C:\\G.GRP,0\r\n", 1},
        {"\"G\",C:\\G.GRP,3\r\n\"a\",\"a.exe\",,a.exe,0,0,0,0,0\r\n", 0},
        {"\"G\",C:\\G.GRP\r\n", 0},
        {"\"G\",C:\\G.GRP,none\r\n", 1},  // text without digits converts to 0
        {"", 0},
    };
    for (const auto& [reply, answer] : cases) {
        pm.reply = reply;
        EXPECT_EQ(PmGroupIsEmpty(pm, "G"), answer) << reply;
    }
    pm.reply = "Main\r\nAccessories\r\nFolio\r\n";
    std::vector<std::string> groups;
    PmListGroups(pm, groups);
    EXPECT_EQ(groups, (std::vector<std::string>{"Main", "Accessories", "Folio"}));
}

TEST(ProgmanClient, NamesThatWouldBreakACommandAreNotSent) {
    win::test::ScratchDir dir;
    auto sys = win::test::NewRoot(dir, OS_NT351);
    RecordingProgman pm(*sys);
    RecordingSink sink;
    // Each name is refused before anything is sent: every operation returns 0, and `executes`
    // stays empty, as checked below.
    for (const char* name : {"A \"quoted\" name", "A, B", "Tools (new)", "[x]", ""}) {
        EXPECT_EQ(PmCreateGroup(pm, sink, name), 0) << name;
        EXPECT_EQ(PmAddItem(pm, sink, name, "C:\\x.exe"), 0) << name;
        EXPECT_EQ(PmDeleteItem(pm, sink, "G", name), 0) << name;
        EXPECT_EQ(PmDeleteGroup(pm, sink, name), 0) << name;
    }
    // A name with '@' is refused as well.
    EXPECT_EQ(PmCreateGroup(pm, sink, "me@home"), 0);
    // The group commands fit 128 bytes with their zero: 112 characters of name at most.
    EXPECT_EQ(PmCreateGroup(pm, sink, std::string(113, 'g')), 0);
    // An item name of 114 characters makes "[DeleteItem(" (12) + 114 + ")]" (2) + the zero = 129
    // bytes, one over 128; 113 would just fit.
    EXPECT_EQ(PmDeleteItem(pm, sink, "G", std::string(114, 'i')), 0);
    // "C:\" plus 1020 characters is a 1023-character path, and the item that carries it is
    // refused.
    EXPECT_EQ(PmAddItem(pm, sink, "App", "C:\\" + std::string(1020, 'p')), 0);
    EXPECT_TRUE(pm.executes.empty());
    EXPECT_EQ(sink.messages.front(),
              "The Program Manager name \"A \"quoted\" name\" contains a quote, comma, "
              "parenthesis, bracket or control character; it is not sent to Program Manager.");
    // 112 characters give "[CreateGroup(" (13) + 112 + ")]" (2) + the zero = 128 bytes exactly, so
    // the command is sent, followed by its ShowGroup: the two executes counted next.
    EXPECT_EQ(PmCreateGroup(pm, sink, std::string(112, 'g')), 1);
    EXPECT_EQ(pm.executes.size(), 2u);
}

}  // namespace
}  // namespace folio::record
