// Program Manager's command language and its replies.
#include <gtest/gtest.h>

#include "winsys/ProgMan.h"

namespace folio::win {
namespace {

// Windows directory passed to every call; the group files named in replies are placed in it, as in
// C:\WINNT35\FOLIOTOO.GRP.
const char* kWin = "C:\\WINNT35";

TEST(ProgMan, InstallerConversations) {
    ProgmanState pm;
    // What setup sends: the group, then the item into the current group.
    ASSERT_EQ(ProgmanExecute(pm, "[CreateGroup(Folio Tools)]", kWin), DMLERR_NO_ERROR);
    ASSERT_EQ(ProgmanExecute(pm, "[ShowGroup(Folio Tools,1)]", kWin), DMLERR_NO_ERROR);
    // ReplaceItem refuses a name the current group doesn't hold yet, as on a first install.
    EXPECT_EQ(ProgmanExecute(pm, "[ReplaceItem(\"Folio\")]", kWin), DMLERR_NOTPROCESSED);
    ASSERT_EQ(ProgmanExecute(pm,
                             "[AddItem(\"C:\\F\\FOLIO.EXE\",\"Folio\",\"C:\\F\\FOLIO.EXE\",0,0,0,"
                             "\"C:\\F\")]",
                             kWin),
              DMLERR_NO_ERROR);
    ASSERT_EQ(ProgmanExecute(pm, "[AddItem(\"C:\\F\\HELP.EXE\",\"Help\")]", kWin), DMLERR_NO_ERROR);
    // A second install replaces the item in its place.
    ASSERT_EQ(ProgmanExecute(pm, "[ReplaceItem(\"Folio\")]", kWin), DMLERR_NO_ERROR);
    // The AddItem after ReplaceItem takes the old item's place: in the reply Folio stays ahead of
    // Help with its new command line, and the count is still 2.
    ASSERT_EQ(ProgmanExecute(pm, "[AddItem(\"C:\\G\\FOLIO.EXE\",\"Folio\")]", kWin),
              DMLERR_NO_ERROR);

    std::string reply;
    // Group names match without regard to case; the first line gives name, file and item count,
    // then one line per item, each ended by CRLF.
    ASSERT_TRUE(ProgmanRequest(pm, "folio tools", reply));
    EXPECT_EQ(reply,
              "\"Folio Tools\",C:\\WINNT35\\FOLIOTOO.GRP,2\r\n"
              "\"Folio\",\"C:\\G\\FOLIO.EXE\",,C:\\G\\FOLIO.EXE,0,0,0,0,0\r\n"
              "\"Help\",\"C:\\F\\HELP.EXE\",,C:\\F\\HELP.EXE,0,0,0,0,0\r\n");
    ASSERT_TRUE(ProgmanRequest(pm, "Groups", reply));
    EXPECT_EQ(reply, "Folio Tools\r\n");

    // What uninstall sends: select the group, delete the items, then the empty group.
    EXPECT_EQ(ProgmanExecute(pm, "[ShowGroup(Folio Tools,1)][DeleteItem(Folio)]", kWin),
              DMLERR_NO_ERROR);
    EXPECT_EQ(ProgmanExecute(pm, "[DeleteItem(Help)]", kWin), DMLERR_NO_ERROR);
    ASSERT_TRUE(ProgmanRequest(pm, "Folio Tools", reply));
    EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "\"Folio Tools\",C:\\WINNT35\\FOLIOTOO.GRP,0");
    EXPECT_EQ(ProgmanExecute(pm, "[DeleteGroup(Folio Tools)]", kWin), DMLERR_NO_ERROR);
    // After DeleteGroup the request fails, which tells a missing group from an empty one.
    EXPECT_FALSE(ProgmanRequest(pm, "Folio Tools", reply));
}

TEST(ProgMan, DeleteItemActsOnTheShownGroup) {
    ProgmanState pm = DefaultProgmanGroups(kWin);
    ASSERT_EQ(ProgmanExecute(pm, "[CreateGroup(A)][AddItem(x.exe,Same)]", kWin), DMLERR_NO_ERROR);
    // CreateGroup also makes the new group current, so each AddItem lands in the group made just
    // before it, and B is current after this line.
    ASSERT_EQ(ProgmanExecute(pm, "[CreateGroup(B)][AddItem(y.exe,Same)]", kWin), DMLERR_NO_ERROR);
    ASSERT_EQ(ProgmanExecute(pm, "[ShowGroup(A,1)]", kWin), DMLERR_NO_ERROR);
    ASSERT_EQ(ProgmanExecute(pm, "[DeleteItem(Same)]", kWin), DMLERR_NO_ERROR);
    EXPECT_TRUE(pm.FindGroup("A")->items.empty());
    EXPECT_EQ(pm.FindGroup("B")->items.size(), 1u);
}

TEST(ProgMan, RefusedCommands) {
    const char* cases[] = {
        "",
        "CreateGroup(X)",
        "[CreateGroup(X)",
        "[CreateGroup(X]",
        "[CreateGroup(\"X)]",
        "[Frobnicate(X)]",
        "[ShowGroup(Nowhere,1)]",
        "[DeleteGroup(Nowhere)]",
        "[DeleteItem(Nobody)]",
        "[CreateGroup()]",
        "[AddItem()]",
    };
    for (const char* c : cases) {
        // A fresh default system with Startup current, so each refusal comes from the text itself:
        // a missing bracket, parenthesis or quote, an unknown command, a group or item not found,
        // or empty arguments.
        ProgmanState pm = DefaultProgmanGroups(kWin);
        pm.current = "Startup";
        EXPECT_EQ(ProgmanExecute(pm, c, kWin), DMLERR_NOTPROCESSED) << c;
    }
    ProgmanState none;
    EXPECT_EQ(ProgmanExecute(none, "[AddItem(x.exe)]", kWin), DMLERR_NOTPROCESSED)
        << "no current group";
    // Commands before a refused one keep their effect.
    EXPECT_EQ(ProgmanExecute(none, "[CreateGroup(Kept)][DeleteItem(None)]", kWin),
              DMLERR_NOTPROCESSED);
    EXPECT_NE(none.FindGroup("Kept"), nullptr);
}

TEST(ProgMan, TruncatedCommandsNeverCrash) {
    const std::string command =
        "[CreateGroup(\"A, (b)\")][ShowGroup(A,1)][AddItem(\"x y.exe\",\"N\",,1,2,3,\"d\")]"
        "[ReplaceItem(N)][AddItem(z.exe)][DeleteItem(z)][DeleteGroup(A)]";
    // A string cut inside a command is malformed: refused whole, nothing changes. A string cut
    // after a command runs the commands before the cut.
    auto groupsAfter = [](std::string_view text, Dword* result) {
        // Fingerprints the state as the Groups reply plus the full replies for the groups the
        // command could make and for Main, a default group that must stay unchanged.
        ProgmanState pm = DefaultProgmanGroups(kWin);
        const Dword r = ProgmanExecute(pm, text, kWin);
        if (result) *result = r;
        std::string groups, items;
        EXPECT_TRUE(ProgmanRequest(pm, "Groups", groups));
        for (const char* g : {"A", "A, (b)", "Main"}) {
            std::string reply;
            if (ProgmanRequest(pm, g, reply)) items += reply;
        }
        return groups + items;
    };
    for (std::size_t n = 1; n <= command.size(); ++n) {
        const std::string_view cut = std::string_view(command).substr(0, n);
        Dword result = 0;
        const std::string state = groupsAfter(cut, &result);
        // whole is the length up to and including the last ']', or 0. For n = 1 the cut is "[",
        // whole is 0, and the string must be refused, leaving the state the refused empty string
        // leaves.
        const std::size_t whole = cut.rfind(']') == std::string_view::npos ? 0 : cut.rfind(']') + 1;
        if (n == whole) {
            // Whole commands: the first one (a quoted name with a comma) makes its group.
            EXPECT_NE(state.find("\"A, (b)\""), std::string::npos) << n;
        }
        if (whole != n) {
            EXPECT_EQ(result, DMLERR_NOTPROCESSED) << n;
            EXPECT_EQ(state, groupsAfter("", nullptr)) << n;
        }
    }
}

// A fresh system lists its default groups in this fixed order.
TEST(ProgMan, GroupsReplyOfAFreshSystem) {
    const ProgmanState pm = DefaultProgmanGroups(kWin);
    std::string reply;
    ASSERT_TRUE(ProgmanRequest(pm, "Groups", reply));
    EXPECT_EQ(reply, "Main\r\nAccessories\r\nAdministrative Tools\r\nGames\r\nStartup\r\n");
    ASSERT_TRUE(ProgmanRequest(pm, "Startup", reply));
    EXPECT_EQ(reply, "\"Startup\",C:\\WINNT35\\STARTUP.GRP,0\r\n");
}

}  // namespace
}  // namespace folio::win
