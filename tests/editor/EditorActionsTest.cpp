// The editor's actions without a window: which are enabled for the focused pane and for what
// Undo and Redo can take, and the keys and names every row must keep to itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "editor/EditorActions.h"

namespace folio {
namespace {

std::vector<std::string> EnabledNames(const ActionState& state) {
    std::vector<std::string> names;
    for (const ActionRow& row : kActionRows) {
        if (IsEnabled(row.enabled, state)) names.push_back(row.name);
    }
    return names;
}

// The names of the actions in `groups`, in the order of the table.
std::vector<std::string> NamesOf(std::initializer_list<std::vector<ActionId>> groups) {
    std::vector<std::string> names;
    for (const ActionRow& row : kActionRows) {
        for (const std::vector<ActionId>& group : groups) {
            if (std::find(group.begin(), group.end(), row.id) != group.end()) {
                names.push_back(row.name);
            }
        }
    }
    return names;
}

struct PaneCase {
    EditorPane focus;
    std::vector<std::string> enabled;
};

TEST(EditorActions, EachPaneEnablesItsOwnCommandsBesideTheWindowsCommands) {
    using enum ActionId;
    // Enabled whatever has the focus.
    const std::vector<ActionId> window = {New,  Open,          Save,     SaveAs,      Generate,
                                          Exit, OpenInBrowser, NextPane, PreviousPane};
    const std::vector<ActionId> dialogs = {DocumentProperties, ObjectProperties, About, Origin};
    const std::vector<ActionId> tree = {Convert, InsertPage, InsertLink, InsertParagraph, Rename,
                                        Delete,  MoveUp,     MoveDown,   MoveOut,         MoveIn};
    const std::vector<ActionId> editors = {Cut,       Copy,        Paste,      Paragraph,
                                           AlignLeft, AlignCenter, AlignRight, FontH1,
                                           FontH2,    FontH3,      FontH4,     FontNormal};
    const std::vector<ActionId> body = {WordWrap,     Colors,         Bold,      Italic,
                                        Typewriter,   HtmlLink,       HtmlImage, UnnumberedList,
                                        NumberedList, TableOfContents};
    const PaneCase cases[] = {
        {EditorPane::Tree, NamesOf({window, dialogs, tree})},
        {EditorPane::Title, NamesOf({window, dialogs, editors, {FontHidden}})},
        {EditorPane::Body, NamesOf({window, dialogs, editors, body})},
        {EditorPane::Preview, NamesOf({window, dialogs})},
    };
    for (const PaneCase& c : cases) {
        EXPECT_EQ(EnabledNames({c.focus, false, false}), c.enabled) << static_cast<int>(c.focus);
    }
}

TEST(EditorActions, UndoAndRedoFollowWhatCanBeTakenInEveryPane) {
    for (const EditorPane focus :
         {EditorPane::Tree, EditorPane::Title, EditorPane::Body, EditorPane::Preview}) {
        for (const auto& [canUndo, canRedo] :
             {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            const ActionState state{focus, canUndo, canRedo};
            EXPECT_EQ(IsEnabled(RowOf(ActionId::Undo).enabled, state), canUndo);
            EXPECT_EQ(IsEnabled(RowOf(ActionId::Redo).enabled, state), canRedo);
        }
    }
}

// Two actions on one key would make the key do nothing at all; two on one name would write
// their screenshots over each other.
TEST(EditorActions, NoTwoActionsShareAKeyOrAName) {
    std::set<std::string> keys, names;
    for (const ActionRow& row : kActionRows) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        if (!row.keys) continue;
        std::string_view rest = row.keys;
        while (!rest.empty()) {
            const std::size_t end = rest.find("; ");
            const std::string key(rest.substr(0, end));
            EXPECT_FALSE(key.empty()) << row.name;
            EXPECT_TRUE(keys.insert(key).second) << key << " of " << row.name;
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        }
    }
}

}  // namespace
}  // namespace folio
