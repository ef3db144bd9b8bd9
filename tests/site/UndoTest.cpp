/*
 * Tests the document's undo and redo stack by driving a CFolio32Doc through its commands, with
 * scripted dialogs, a message sink that always answers Yes, and two text panes that have no
 * window. The fixture attaches a title pane and a body pane as views. Typing marks the document
 * edited but stays in the pane until an HINT_STORE update writes it into the node, which lets the
 * tests check that pending typing becomes a step of its own. Results are checked on the tree's
 * items, the selection and expansion, and serialised snapshots of the site. The last test runs
 * thousands of random commands and compares every position of the stack against a recorded hash.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "site/Clock.h"
#include "site/Document.h"
#include "site/SiteFile.h"
#include "site/SiteJson.h"

namespace folio {
namespace {

// Each dialog lets the test's callback edit the values, if one is set, and then reports
// acceptance; with no callback the dialog is accepted unchanged.
struct ScriptedUI : DocumentUI {
    std::function<void(CDocProperties&)> editProperties;
    std::function<void(CDocInfo&, CDocProperties&)> editInfo;
    bool RunDocumentProperties(CDocProperties& p) override {
        if (editProperties) editProperties(p);
        return true;
    }
    bool RunObjectProperties(CDocInfo& i, CDocProperties& defaults) override {
        if (editInfo) editInfo(i, defaults);
        return true;
    }
};

// Every message box answers Yes, so no prompt cancels or blocks a command under test.
struct YesMessages : MessageSink {
    MsgAnswer Show(std::string_view, std::string_view, MsgIcon, MsgButtons) override {
        return MsgAnswer::Yes;
    }
};

// A text pane without a window: what is typed stays in it until a store point.
struct TextView : DocView {
    explicit TextView(CFolio32Doc& d, bool t) : doc(d), title(t) {}
    CFolio32Doc& doc;
    bool title;
    std::string text;
    // The whole text is replaced and the document is flagged edited; nothing reaches the node
    // until the next HINT_STORE update.
    void Type(std::string typed) {
        text = std::move(typed);
        doc.MarkEdited();
    }
    // On HINT_STORE the pane writes its text into the current node; on any other hint it reloads
    // from the node (name for the title pane, text for the body), which is how an undo shows up in
    // text. With no current node it does nothing.
    void OnUpdate(DocView*, int hint) override {
        const CNode* node = doc.Current();
        if (!node) return;
        if (hint == HINT_STORE) {
            doc.StoreText(title, text);
        } else {
            text = title ? node->m_strName : node->m_strText;
        }
    }
};

// The byte format also carries the destination directory and spare string of the generate
// settings, so changes to those settings show in the comparison.
std::string Bytes(const CFolio32Doc& doc) {
    const auto& g = doc.GenerateSettings();
    return SiteToBytes(doc.Properties(), doc.Tree(), g.m_strDestDir, g.m_strSpare);
}

std::string Json(const CFolio32Doc& doc) {
    const auto& g = doc.GenerateSettings();
    return SiteToJson(doc.Properties(), doc.Tree(), g.m_strDestDir, g.m_strSpare);
}

// Preorder from the root, root first, so index 0 is always the root.
std::vector<SiteItem*> Items(const CFolio32Doc& doc) {
    std::vector<SiteItem*> items;
    for (SiteItem* i = doc.Tree().Root(); i; i = SiteTree::NextInPreorder(i)) items.push_back(i);
    return items;
}

// Only the direct children of parent, in sibling order.
std::vector<std::string> Labels(const SiteItem* parent) {
    std::vector<std::string> labels;
    for (const SiteItem* c = parent->FirstChild(); c; c = c->Next()) labels.push_back(c->Label());
    return labels;
}

class UndoTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so clock, ui and messages exist before doc uses
    // them, and doc before the panes that hold a reference to it. OnNewDocument must succeed
    // before the root is read; the fresh tree holds just that one item.
    UndoTest() : doc(clock, ui, messages), body(doc, false), title(doc, true) {
        doc.AddView(&title);
        doc.AddView(&body);
        EXPECT_TRUE(doc.OnNewDocument());
        root = doc.Tree().Root();
    }
    SiteItem* Insert(SiteItem* at, const std::string& tag, int position = POS_CHILD,
                     std::int32_t type = NODE_PAGE) {
        // InsertObject works relative to the selection, so at is selected first; the position
        // defaults to POS_CHILD.
        doc.SelectItem(at);
        return doc.InsertObject(type, tag, position);
    }

    FixedClock clock{1'000'000};
    ScriptedUI ui;
    YesMessages messages;
    CFolio32Doc doc;
    TextView body;
    TextView title;
    SiteItem* root = nullptr;
};

// The tree is root, a, b, c, b1, b2 and b21, seven items; deleting b takes b1, b2 and b21 with it,
// leaving three, and the selection moves to the next sibling c.
TEST_F(UndoTest, DeletedSubtreeComesBackWholeWithItsSelectionAndExpansion) {
    SiteItem* a = Insert(root, "a");
    SiteItem* b = Insert(root, "b");
    SiteItem* c = Insert(root, "c");
    SiteItem* b1 = Insert(b, "b1");
    SiteItem* b2 = Insert(b, "b2");
    SiteItem* b21 = Insert(b2, "b21");
    ASSERT_TRUE(b->Expanded());
    ASSERT_TRUE(b2->Expanded());
    // Captured after all inserts, so the undone site must serialise identically, not just look
    // alike.
    const std::string before = Bytes(doc);
    doc.SelectItem(b);
    doc.DeleteCurrent();
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(doc.Tree().Count(), 3u);
    EXPECT_EQ(doc.Tree().Selection(), c);

    // Comparing pointers checks that undo reinserts the same items rather than copies.
    ASSERT_TRUE(doc.Undo());
    // The very items, in their place and order, selected and expanded as they were.
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(b->Next(), c);
    EXPECT_EQ(b->FirstChild(), b1);
    EXPECT_EQ(b1->Next(), b2);
    EXPECT_EQ(b2->FirstChild(), b21);
    EXPECT_TRUE(b->Expanded());
    EXPECT_TRUE(b2->Expanded());
    EXPECT_EQ(doc.Tree().Count(), 7u);
    EXPECT_EQ(doc.Tree().Selection(), b);
    EXPECT_EQ(doc.CurrentItem(), b);
    EXPECT_EQ(Bytes(doc), before);

    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Tree().Count(), 3u);
    EXPECT_EQ(doc.Tree().Selection(), c);
}

TEST_F(UndoTest, UndoneMoveGetsBackOrderLabelsAndExpansion) {
    // A loaded site may hold tags longer than 31 characters and unsorted children; a move cuts
    // and sorts them, and its undo puts them back.
    SiteTree tree;
    // Built directly on a SiteTree so the over-long tags and unsorted children get in, which
    // insertion through the document would not allow.
    SiteItem* r = tree.Insert(nullptr, InsertWhere::AtLast(), "Index", NewRootNode({}, 0));
    SiteItem* x = tree.Insert(r, InsertWhere::AtLast(), std::string(40, 'x'), NewRootNode({}, 0));
    SiteItem* z = tree.Insert(x, InsertWhere::AtLast(), "z", NewRootNode({}, 0));
    tree.Insert(x, InsertWhere::AtLast(), std::string(35, 'm'), NewRootNode({}, 0));
    tree.Insert(x, InsertWhere::AtLast(), "a", NewRootNode({}, 0));
    tree.Insert(z, InsertWhere::AtLast(), "z1", NewRootNode({}, 0));
    SiteItem* y = tree.Insert(r, InsertWhere::AtLast(), "y", NewRootNode({}, 0));
    tree.Expand(z);
    // Loading through ReplaceSite makes this the starting site, with destination "C:\\out" and an
    // empty spare string.
    doc.ReplaceSite({}, std::move(tree), "C:\\out", "");
    const std::string before = Bytes(doc);

    // After the move, x's 40-character label is cut to 31 characters, its children are sorted ("a"
    // before the 31 'm's before "z"), and z loses its expansion.
    ASSERT_EQ(doc.DropItem(x, y, POS_CHILD), x);
    EXPECT_EQ(x->Parent(), y);
    EXPECT_EQ(x->Label(), std::string(31, 'x'));
    EXPECT_EQ(Labels(x), (std::vector<std::string>{"a", std::string(31, 'm'), "z"}));
    EXPECT_FALSE(z->Expanded());

    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(x->Parent(), doc.Tree().Root());
    EXPECT_EQ(x->Next(), y);
    EXPECT_EQ(x->Label(), std::string(40, 'x'));
    EXPECT_EQ(Labels(x), (std::vector<std::string>{"z", std::string(35, 'm'), "a"}));
    EXPECT_TRUE(z->Expanded());
    EXPECT_EQ(doc.Tree().Selection(), x);
    EXPECT_EQ(Bytes(doc), before);
}

// The cases run in order on shared state, so each expected name depends on the earlier cases:
// after the rename the item is labelled 'latest', and names use the label the object had before
// the change.
TEST_F(UndoTest, StepsAreNamedByTheirKindAndObject) {
    SiteItem* news = Insert(root, "news");
    SiteItem* juniors = Insert(root, "juniors");
    doc.SelectItem(news);
    struct Case {
        std::function<void()> change;
        const char* name;
    } cases[] = {
        {[&] { Insert(root, "club"); }, "Insert 'club'"},
        {[&] { doc.DropItem(juniors, news, POS_CHILD); }, "Move 'juniors'"},
        {[&] { doc.RenameItem(news, "latest"); }, "Rename 'news'"},
        {[&] {
             doc.SelectItem(news);
             doc.ConvertCurrent(NODE_PARAGRAPH);
         },
         "Convert 'latest'"},
        {[&] {
             doc.SelectItem(news);
             body.Type("hello");
             doc.SelectItem(root);
         },
         "Edit 'latest'"},
        {[&] {
             title.Type("Home");
             doc.UpdateAllViews(nullptr, HINT_STORE);
         },
         "Edit title of 'Index'"},
        {[&] { doc.SetStyle(false, FONT_H1); }, "Style of 'Index'"},
        {[&] { doc.OnObjectProperties(); }, "Properties of 'Index'"},
        {[&] { doc.OnDocumentProperties(); }, "Document properties"},
        {[&] {
             doc.SelectItem(news);
             doc.DeleteCurrent();
         },
         "Delete 'latest'"},
    };
    // Both callbacks make a real change, so the two properties cases each record a step.
    ui.editInfo = [](CDocInfo& i, CDocProperties&) { i.m_crText = 0x10; };
    ui.editProperties = [](CDocProperties& p) { p.m_strAuthor = "Ann"; };
    for (const Case& c : cases) {
        c.change();
        ASSERT_NE(doc.UndoStep(), nullptr) << c.name;
        EXPECT_EQ(doc.UndoStep()->Name(), c.name);
    }
    // Undoing the last case leaves Delete as the step to redo.
    ASSERT_TRUE(doc.Undo());
    ASSERT_NE(doc.RedoStep(), nullptr);
    EXPECT_EQ(doc.RedoStep()->Name(), "Delete 'latest'");
}

// Undo first stores the pending typing as a step and then takes that step back, so the inserted
// item survives and the count stays at two.
TEST_F(UndoTest, TypingIsStoredAsAStepBeforeAnUndo) {
    SiteItem* a = Insert(root, "a");
    doc.SelectItem(a);
    body.Type("first words");
    // The pane was not stored yet: undo takes back exactly the typing.
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(a->Node()->m_strText, "");
    EXPECT_EQ(body.text, "");
    EXPECT_EQ(doc.Tree().Count(), 2u);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(a->Node()->m_strText, "first words");
    EXPECT_EQ(body.text, "first words");
}

TEST_F(UndoTest, ChangeToAnotherObjectSelectsItWhenUndone) {
    SiteItem* a = Insert(root, "a");
    doc.SelectItem(a);
    body.Type("text of a");
    // Selecting root stores a's typing as a step; undoing it selects a again.
    doc.SelectItem(root);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Tree().Selection(), a);
    EXPECT_EQ(body.text, "");
    // The insert selects the item it was inserted from.
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Tree().Selection(), root);
    EXPECT_EQ(doc.Tree().Count(), 1u);
}

// SetModifiedFlag(false) marks the current stack position as saved, and IsModified reports whether
// the stack sits elsewhere: after the rename yes, undone back to the save no, undone past it yes,
// redone to it no.
TEST_F(UndoTest, ModifiedMarkFollowsTheStack) {
    SiteItem* a = Insert(root, "a");
    doc.SetModifiedFlag(false);  // saved here
    doc.RenameItem(a, "b");
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
    doc.Redo();
    EXPECT_FALSE(doc.IsModified());
    body.Type("typed");
    EXPECT_TRUE(doc.IsModified());  // typing not stored yet
    doc.Undo();                     // stores it as a step and takes it back
    EXPECT_FALSE(doc.IsModified());

    // A new step after an undo past the saved state: that state cannot come back.
    doc.Undo();
    Insert(root, "other");
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(UndoTest, AThousandStepsAreKept) {
    // 1005 style steps against a limit of 1000: the oldest five go, so undoing everything stops at
    // the fifth step's style, 5.
    for (int i = 0; i < 1005; ++i) doc.SetStyle(false, i + 1);
    int undone = 0;
    while (doc.Undo()) ++undone;
    EXPECT_EQ(undone, 1000);
    EXPECT_EQ(root->Node()->m_nTextStyle, 5);
}

TEST_F(UndoTest, ReplacementAcrossTheSiteIsOneStep) {
    SiteItem* a = Insert(root, "a");
    SiteItem* b = Insert(root, "b");
    // The first edit changes only the text; the second changes the label and the name.
    std::vector<ObjectEdit> edits(2);
    edits[0].item = a;
    edits[0].change.text = "new a";
    edits[1].item = b;
    edits[1].label = "c";
    edits[1].change.name = "new b";
    // One Execute with two edits gives one step named by the edit count; undo restores the empty
    // text, the default name "Untitled" and the label "b".
    doc.Execute(MakeReplaceCommand(std::move(edits)));
    EXPECT_EQ(doc.UndoStep()->Name(), "Replace in 2 objects");
    EXPECT_EQ(a->Node()->m_strText, "new a");
    EXPECT_EQ(b->Node()->m_strName, "new b");
    EXPECT_EQ(b->Label(), "c");
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(a->Node()->m_strText, "");
    EXPECT_EQ(b->Node()->m_strName, "Untitled");
    EXPECT_EQ(b->Label(), "b");
    EXPECT_EQ(doc.Tree().Count(), 3u);
}

TEST_F(UndoTest, ReplacementInOneObjectIsNamedInTheSingular) {
    SiteItem* a = Insert(root, "a");
    std::vector<ObjectEdit> edits(1);
    edits[0].item = a;
    edits[0].change.text = "new a";
    doc.Execute(MakeReplaceCommand(std::move(edits)));
    EXPECT_EQ(doc.UndoStep()->Name(), "Replace in 1 object");
}

TEST_F(UndoTest, OpenAndNewLeaveNothingToUndo) {
    Insert(root, "a");
    // Starting a new document clears the stack and the modified mark.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.UndoStep(), nullptr);
    EXPECT_FALSE(doc.Undo());
    EXPECT_FALSE(doc.IsModified());
}

// A few thousand random commands: undoing all of them gives back the first site byte for byte
// in both formats, redoing all of them the last; every undo and redo on the way lands on the
// site that was there at that step.
TEST_F(UndoTest, RandomCommandsUndoAndRedoToTheSameBytes) {
    // Later this test undoes more than 500 steps and expects to reach the first site, so every
    // step has to stay on the stack.
    doc.Steps().SetLimit(0);
    // A fixed seed makes every run take the same commands.
    std::mt19937 rng(19);
    auto colour = [&] { return static_cast<COLORREF>(rng()); };
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* tags[] = {"news", "club", "a", "B", "juniors", "Zeta", "mid", "x"};
    auto randomItem = [&] {
        const auto items = Items(doc);
        return items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
    };
    auto snapshot = [&] { return Bytes(doc) + '\n' + Json(doc); };
    const std::string first = snapshot();
    // states[k] is the hash of the snapshot with k steps on the undo stack; 0 marks a position
    // never seen on its own.
    std::vector<std::size_t> states{std::hash<std::string>{}(first)};
    const int kSteps = 3000;
    for (int step = 0; step < kSteps; ++step) {
        // Ops 0-1 insert, 2 deletes, 3 drops, 4 converts, 5 renames, 6 types, 7 styles, 8 and 9
        // run the properties dialogs, 10 sets the generate settings, 11 replaces, 12-13 undo, 14
        // redoes, and 15 selects.
        const int op = pick(16);
        const std::size_t done = doc.Steps().UndoCount();
        // Inserts stop beyond 120 items, which bounds the tree and the cost of each snapshot.
        const bool big = doc.Tree().Count() > 120;
        bool moved = false;
        switch (op) {
            case 0:
            case 1:
                if (!big) {
                    const auto choice = doc.PrepareInsert();
                    int pos = pick(3);
                    // A random position outside the allowed bit mask falls back to the suggested
                    // one: pick 2 with allowed 0b011 gives choice.position.
                    if (!(choice.allowed & (1 << pos))) pos = choice.position;
                    doc.InsertObject(pick(3), tags[pick(8)], pos);
                }
                break;
            case 2:
                doc.DeleteCurrent();
                break;
            case 3: {
                SiteItem* from = randomItem();
                SiteItem* to = randomItem();
                if (doc.CanDrop(from, to)) {
                    const auto choice = doc.PrepareDrop(to);
                    int pos = pick(3);
                    if (!(choice.allowed & (1 << pos))) pos = choice.position;
                    doc.DropItem(from, to, pos);
                }
                break;
            }
            case 4:
                doc.ConvertCurrent(pick(3));
                break;
            case 5:
                // Three times in four a tag, otherwise a label of 31 characters, the longest kept
                // as the move test shows.
                doc.RenameItem(randomItem(), pick(4) ? tags[pick(8)] : std::string(31, 'r'));
                break;
            case 6:
                (pick(2) ? body : title).Type("text " + std::to_string(step) + "\r\nline");
                break;
            case 7:
                doc.SetStyle(pick(2) == 0, pick(0x60));
                break;
            case 8:
                // The callback captures the generator by reference, so each run of the dialog
                // draws fresh values.
                ui.editInfo = [&](CDocInfo& i, CDocProperties& d) {
                    i.m_crText = colour();
                    i.m_bBannerChanged = pick(2);
                    i.m_strTemplate = tags[pick(8)];
                    if (pick(3) == 0) d.m_crCustom[static_cast<std::size_t>(pick(16))] = colour();
                };
                clock.Advance(7);
                doc.OnObjectProperties();
                break;
            case 9:
                ui.editProperties = [&](CDocProperties& p) {
                    p.m_strTemplate = tags[pick(8)];
                    p.m_crLink = colour();
                };
                doc.OnDocumentProperties();
                break;
            case 10: {
                CGenerateDlg settings = doc.GenerateSettings();
                settings.m_strDestDir = std::string("C:\\") + tags[pick(8)];
                doc.SetGenerateSettings(settings);
                break;
            }
            case 11: {
                std::vector<ObjectEdit> edits;
                for (SiteItem* item : Items(doc)) {
                    // About one item in four gets an edit; the check below applies only to the
                    // item just pushed, setting its text and sometimes its label.
                    if (pick(4) == 0) edits.push_back({item, {}, NodeChange{}});
                    if (!edits.empty() && edits.back().item == item) {
                        edits.back().change.text = "r";
                        if (pick(3) == 0) edits.back().label = tags[pick(8)];
                    }
                }
                if (!edits.empty()) doc.Execute(MakeReplaceCommand(std::move(edits)));
                break;
            }
            case 12:
            case 13:
            case 14: {
                // Typing still in a view becomes a step of its own first.
                doc.UpdateAllViews(nullptr, HINT_STORE);
                // If storing made a step, its hash goes at the new index, and the redo states
                // beyond it are cut off.
                if (doc.Steps().UndoCount() != done) {
                    states.resize(doc.Steps().UndoCount() + 1);
                    states.back() = std::hash<std::string>{}(snapshot());
                }
            }
                // moved is set only when the undo or redo did something, so a refused move is
                // handled like any other refused command.
                if (op == 14 ? doc.Redo() : doc.Undo()) moved = true;
                break;
            default:
                doc.SelectItem(randomItem());
                break;
        }
        // Storing after every op puts pending typing into the snapshot; this may itself add a
        // step, so the index is read after it.
        doc.UpdateAllViews(nullptr, HINT_STORE);
        const std::size_t index = doc.Steps().UndoCount();
        const std::size_t now = std::hash<std::string>{}(snapshot());
        if (moved) {
            // An undo or redo must land on a recorded position whose hash matches, unless that
            // position is marked 0.
            ASSERT_LT(index, states.size());
            // 0: a state between two steps of one command (typing stored by a selection
            // change, then the command), not seen on its own.
            if (states[index] != 0) {
                ASSERT_EQ(states[index], now) << "step " << step;
            }
        } else {
            // A step drops the steps to redo; a refused command keeps them.
            states.resize(index + doc.Steps().RedoCount() + 1);
            // With done 5 and index 7, position 6 was only an intermediate state and becomes 0,
            // and position 7 records now.
            for (std::size_t i = done + 1; i < index; ++i) states[i] = 0;
            states[index] = now;
        }
    }
    // Guards against a run whose commands were mostly refused, which would test little.
    ASSERT_GT(doc.Steps().UndoCount(), 500u);
    const std::string last = snapshot();
    // Every step taken back and made again lands on the site of its place in the stack.
    auto sameAsRecorded = [&] {
        const std::size_t index = doc.Steps().UndoCount();
        return states[index] == 0 || states[index] == std::hash<std::string>{}(snapshot());
    };
    while (doc.Undo()) ASSERT_TRUE(sameAsRecorded()) << doc.Steps().UndoCount();
    EXPECT_EQ(snapshot(), first);
    while (doc.Redo()) ASSERT_TRUE(sameAsRecorded()) << doc.Steps().UndoCount();
    EXPECT_EQ(snapshot(), last);
}

}  // namespace
}  // namespace folio
