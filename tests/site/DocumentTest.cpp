/*
 * Tests CFolio32Doc, the site document, through its public calls, with everything around it
 * scripted: dialogs that answer as told and may edit the record, a message sink that records each
 * box, two views that record each hint with the node current at that moment, and a fixed clock for
 * time stamps. The fixture wires both views, makes one of them the tree view and starts a new
 * document, so each test begins with a lone root that is selected and current. The tests cover new
 * documents, both property dialogs, the store-then-load hints, inserting, converting, deleting,
 * renaming, dragging and keyboard moves with their refusals, and unique page file names. They also
 * cover saving and opening, including the question asked before overwriting a file that another
 * program changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "site/Clock.h"
#include "site/Document.h"

namespace folio {
namespace {

// Dialogs that answer as told and can change the record on OK.
struct ScriptedUI : DocumentUI {
    // With false both dialogs report Cancel; the edits below run only when the answer is OK.
    bool answer = true;
    std::function<void(CDocProperties&)> editProperties;
    std::function<void(CDocInfo&)> editInfo;
    // Counts the document-properties dialogs, whether cancelled or not.
    int propertiesRuns = 0;
    bool RunDocumentProperties(CDocProperties& p) override {
        ++propertiesRuns;
        if (answer && editProperties) editProperties(p);
        return answer;
    }
    // Edits the defaults passed along with the object dialog, after editInfo has run.
    std::function<void(CDocProperties&)> editDefaults;
    bool RunObjectProperties(CDocInfo& i, CDocProperties& defaults) override {
        if (answer && editInfo) editInfo(i);
        if (answer && editDefaults) editDefaults(defaults);
        return answer;
    }
};

struct RecordingMessages : MessageSink {
    std::vector<std::string> shown;
    // Only boxes with more than an OK button get this answer; a box with only OK always gets Ok.
    MsgAnswer answer = MsgAnswer::Yes;
    MsgAnswer Show(std::string_view text, std::string_view, MsgIcon, MsgButtons buttons) override {
        shown.emplace_back(text);
        return buttons == MsgButtons::Ok ? MsgAnswer::Ok : answer;
    }
};

// A view that records each hint with the current node at that moment.
struct RecordingView : DocView {
    explicit RecordingView(CFolio32Doc& d) : doc(d) {}
    struct Update {
        DocView* sender;
        int hint;
        CNode* current;
    };
    CFolio32Doc& doc;
    std::vector<Update> updates;
    void OnUpdate(DocView* sender, int hint) override {
        // Reads doc.Current() when the hint arrives, so a store hint shows the old node and a load
        // hint the new one.
        updates.push_back({sender, hint, doc.Current()});
    }
};

class DocumentTest : public ::testing::Test {
  protected:
    // Member order matters: clock, ui and messages are declared before doc, which takes them, and
    // both views after doc, because they hold it.
    DocumentTest() : doc(clock, ui, messages), editor(doc), treeView(doc) {
        doc.AddView(&editor);
        doc.AddView(&treeView);
        // treeView is also the tree view, the view named as sender of selection hints.
        doc.SetTreeView(&treeView);
        EXPECT_TRUE(doc.OnNewDocument());
        root = doc.Tree().Root();
        // Hints from the first new document are dropped, so each test counts only its own.
        editor.updates.clear();
    }
    // Inserts relative to the current selection, as a child by default; returns nullptr when the
    // document refuses.
    SiteItem* InsertUnderSelection(const std::string& tag, std::int32_t type = NODE_PAGE,
                                   int position = POS_CHILD) {
        return doc.InsertObject(type, tag, position);
    }
    // Labels of the direct children, in tree order.
    std::vector<std::string> Children(const SiteItem* parent) {
        std::vector<std::string> labels;
        for (const SiteItem* c = parent->FirstChild(); c; c = c->Next())
            labels.push_back(c->Label());
        return labels;
    }
    using Labels = std::vector<std::string>;
    // The destination changes through a copy of the generate settings that is set back whole.
    void SetDestination(const std::string& dir) {
        CGenerateDlg settings = doc.GenerateSettings();
        settings.m_strDestDir = dir;
        doc.SetGenerateSettings(settings);
    }

    // The clock stands at 1'000'000 until a test advances it, so stamps can be checked exactly.
    FixedClock clock{1'000'000};
    ScriptedUI ui;
    RecordingMessages messages;
    CFolio32Doc doc;
    RecordingView editor;
    RecordingView treeView;
    SiteItem* root = nullptr;
};

TEST_F(DocumentTest, NewDocumentHasOneRootIndexThatIsCurrent) {
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Label(), "Index");
    EXPECT_EQ(doc.Tree().Count(), 1u);
    EXPECT_EQ(doc.Tree().Selection(), root);
    EXPECT_EQ(doc.Current(), root->Node());
    // The root is stamped with the clock's time and has 0 expire days, where a page inserted later
    // gets 14.
    EXPECT_EQ(root->Node()->m_tStamp, 1'000'000);
    EXPECT_EQ(root->Node()->m_Info.m_nExpireDays, 0);
    EXPECT_EQ(root->Image(), 1);
    EXPECT_FALSE(doc.IsModified());
}

// The author stays as the user's default; the destination was the last site's, and a new site
// generated there would overwrite that site's pages.
TEST_F(DocumentTest, NewDocumentKeepsThePreviousSitesDefaultsButNotItsDestination) {
    // editProperties is cleared before the new document, so nothing its dialogs do can set the
    // author; what remains has been carried over.
    ui.editProperties = [](CDocProperties& p) { p.m_strAuthor = "Ann"; };
    doc.OnDocumentProperties();
    SetDestination("C:\\web");
    InsertUnderSelection("child");
    ui.editProperties = nullptr;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.Properties().m_strAuthor, "Ann");
    EXPECT_EQ(doc.GenerateSettings().m_strDestDir, "");
    EXPECT_EQ(doc.Tree().Count(), 1u);
}

TEST_F(DocumentTest, CancelledNewDocumentLeavesTheOpenSiteWhole) {
    InsertUnderSelection("child");
    doc.SetModifiedFlag(true);
    // Both dialogs now answer Cancel, which makes OnNewDocument return false and keeps the open
    // site as it was.
    ui.answer = false;
    EXPECT_FALSE(doc.OnNewDocument());
    EXPECT_EQ(doc.Tree().Count(), 2u);
    EXPECT_EQ(doc.Tree().Root(), root);
    EXPECT_EQ(doc.Current(), root->Node());
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocumentTest, DocumentPropertiesDoNotChangeExistingObjects) {
    SiteItem* child = InsertUnderSelection("child");
    const CDocInfo before = child->Node()->m_Info;
    // Only the defaults for objects made later change.
    ui.editProperties = [](CDocProperties& p) {
        p.m_strTemplate = "Other";
        p.m_crText = 0x123456;
    };
    doc.OnDocumentProperties();
    EXPECT_TRUE(doc.IsModified());
    // The child's record is compared whole with the copy taken before the dialog.
    EXPECT_EQ(child->Node()->m_Info, before);
    EXPECT_EQ(doc.Properties().m_strTemplate, "Other");
}

TEST_F(DocumentTest, ObjectPropertiesRestampOnlyAfterABannerClick) {
    CNode* node = doc.Current();
    // The clock moves by 500, but an edit without a banner change keeps the stamp at 1'000'000.
    clock.Advance(500);
    ui.editInfo = [](CDocInfo& i) { i.m_crText = 0xFF; };
    doc.OnObjectProperties();
    EXPECT_EQ(node->m_tStamp, 1'000'000);
    EXPECT_EQ(node->m_Info.m_crText, 0xFFu);
    EXPECT_TRUE(doc.IsModified());
    // Exactly two hints reach the views, store and then load, both with no sender.
    ASSERT_EQ(editor.updates.size(), 2u);
    EXPECT_EQ(editor.updates[0].hint, HINT_STORE);
    EXPECT_EQ(editor.updates[1].hint, HINT_LOAD);
    EXPECT_EQ(editor.updates[0].sender, nullptr);

    ui.editInfo = [](CDocInfo& i) {
        // With the banner changed, the stamp becomes the clock's time, 1'000'000 + 500 =
        // 1'000'500.
        i.m_bBannerChanged = 1;
        i.m_bNew = 1;
    };
    doc.OnObjectProperties();
    EXPECT_EQ(node->m_tStamp, 1'000'500);
    // The flag stays set: the next OK restamps again.
    ui.editInfo = nullptr;
    clock.Advance(10);
    doc.OnObjectProperties();
    // 1'000'500 + 10 = 1'000'510, with no edit this time.
    EXPECT_EQ(node->m_tStamp, 1'000'510);
}

TEST_F(DocumentTest, CancelledObjectPropertiesChangeNothing) {
    ui.answer = false;
    ui.editInfo = [](CDocInfo& i) { i.m_crText = 0xFF; };
    doc.OnObjectProperties();
    EXPECT_FALSE(doc.IsModified());
    // A Cancel sends no hints at all.
    EXPECT_TRUE(editor.updates.empty());
}

TEST_F(DocumentTest, SelectionChangeStoresIntoTheOldNodeThenLoadsTheNew) {
    SiteItem* child = InsertUnderSelection("child");
    editor.updates.clear();
    // The store hint arrives while the root is still current, and the load hint after the child
    // has become current; both name the tree view as sender.
    doc.SelectItem(child);
    ASSERT_EQ(editor.updates.size(), 2u);
    EXPECT_EQ(editor.updates[0].hint, HINT_STORE);
    EXPECT_EQ(editor.updates[0].current, root->Node());
    EXPECT_EQ(editor.updates[0].sender, &treeView);
    EXPECT_EQ(editor.updates[1].hint, HINT_LOAD);
    EXPECT_EQ(editor.updates[1].current, child->Node());
    // The tree view gets no hint that it sent itself.
    EXPECT_TRUE(treeView.updates.empty() || treeView.updates.back().sender != &treeView);
}

TEST_F(DocumentTest, InsertOffersWhatTheSelectionAllows) {
    // With the root alone, mask 1 offers only a child, which is also the proposed position.
    EXPECT_EQ(doc.PrepareInsert().allowed, 1);
    EXPECT_EQ(doc.PrepareInsert().position, POS_CHILD);
    SiteItem* link = InsertUnderSelection("link", NODE_LINK);
    EXPECT_EQ(link->Node()->m_strName, "Untitled\r\nhttp://");
    doc.SelectItem(link);
    const PositionChoice c = doc.PrepareInsert();
    // On a link, mask 6 offers before and after but not child, with after proposed; inserting
    // under the link is refused, and so is inserting beside the root.
    EXPECT_EQ(c.allowed, 6);
    EXPECT_EQ(c.position, POS_AFTER);
    EXPECT_EQ(InsertUnderSelection("under-link", NODE_PAGE, POS_CHILD), nullptr);
    doc.SelectItem(root);
    EXPECT_EQ(InsertUnderSelection("beside-root", NODE_PAGE, POS_AFTER), nullptr);
}

TEST_F(DocumentTest, InsertPlacesSortedBeforeAndAfterWithoutSelecting) {
    InsertUnderSelection("b");
    SiteItem* d = InsertUnderSelection("d");
    doc.SetModifiedFlag(false);
    // c lands between b and d, so children under one parent are kept sorted whatever order they
    // came in; the selection stays on the root.
    SiteItem* c = InsertUnderSelection("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Children(root), (Labels{"b", "c", "d"}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(root->Expanded());
    EXPECT_EQ(doc.Tree().Selection(), root);
    EXPECT_EQ(c->Node()->m_tStamp, 1'000'000);
    // A new page gets the clock's stamp and 14 expire days.
    EXPECT_EQ(c->Node()->m_Info.m_nExpireDays, 14);

    doc.SelectItem(root->FirstChild());
    // Before and after place the new page next to the selected sibling, outside the sorted order:
    // first goes ahead of b, last after d.
    InsertUnderSelection("first", NODE_PAGE, POS_BEFORE);
    doc.SelectItem(d);
    InsertUnderSelection("last", NODE_PAGE, POS_AFTER);
    EXPECT_EQ(Children(root), (Labels{"first", "b", "c", "d", "last"}));
    // An empty tag is refused.
    EXPECT_EQ(InsertUnderSelection(""), nullptr);
}

TEST_F(DocumentTest, ConvertOffersOnlyWhatKeepsTheTreeValid) {
    // The conversion mask is 1 on the root, 7 on a page without children and 3 once it has a
    // child.
    EXPECT_EQ(doc.ConvertAllowedMask(), 1);
    SiteItem* page = InsertUnderSelection("page");
    doc.SelectItem(page);
    EXPECT_EQ(doc.ConvertAllowedMask(), 7);
    InsertUnderSelection("sub");
    EXPECT_EQ(doc.ConvertAllowedMask(), 3);
    // A page with a child cannot become a link, so this conversion is refused and the type stays
    // NODE_PAGE.
    doc.ConvertCurrent(NODE_LINK);
    EXPECT_EQ(page->Node()->m_nType, NODE_PAGE);
    doc.ConvertCurrent(NODE_PARAGRAPH);
    EXPECT_EQ(page->Node()->m_nType, NODE_PARAGRAPH);
    // The images follow the new type.
    EXPECT_EQ(page->Image(), 9);
    EXPECT_EQ(page->SelectedImage(), 8);
}

TEST_F(DocumentTest, DeletingTheRootIsRefusedAndLeavesTheMark) {
    // The root is refused with a message; no question is asked and the mark stays clear.
    doc.DeleteCurrent();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "You can't delete the root object.");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.Tree().Count(), 1u);
}

TEST_F(DocumentTest, DeleteAsksAndMovesTheSelection) {
    SiteItem* a = InsertUnderSelection("a");
    SiteItem* b = InsertUnderSelection("b");
    SiteItem* c = InsertUnderSelection("c");
    doc.SelectItem(b);
    messages.answer = MsgAnswer::No;
    doc.SetModifiedFlag(false);
    // The answer No to the confirmation leaves all four objects: the root, a, b and c.
    doc.DeleteCurrent();
    EXPECT_EQ(messages.shown.back(), "Delete the current object and all it's sub-objects?");
    EXPECT_FALSE(doc.IsModified());  // answered No: nothing changed
    EXPECT_EQ(doc.Tree().Count(), 4u);

    messages.answer = MsgAnswer::Yes;
    // Deleting b selects the next sibling, c, and makes its node current.
    doc.DeleteCurrent();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.Tree().Selection(), c);
    EXPECT_EQ(doc.Current(), c->Node());
    doc.DeleteCurrent();  // the last child: the previous one follows
    EXPECT_EQ(doc.Tree().Selection(), a);
    doc.DeleteCurrent();  // the only child: the parent follows
    EXPECT_EQ(doc.Tree().Selection(), root);
    EXPECT_EQ(doc.Current(), root->Node());
    EXPECT_EQ(doc.Tree().Count(), 1u);
}

TEST_F(DocumentTest, RenameAcceptsOneToThirtyOneCharacters) {
    struct Case {
        std::string label;
        bool accepted;
    } cases[] = {{std::string(31, 'x'), true},
                 {std::string(32, 'y'), false},
                 {"", false},
                 {"a b/c\\\"", true}};
    // Each case renames the root, and a refused label leaves the label it had, so `before` is
    // taken per case: 31 characters pass, 32 and empty are refused, and slashes, backslashes and
    // quotes are accepted.
    for (const Case& c : cases) {
        const std::string before = root->Label();
        EXPECT_EQ(doc.RenameItem(root, c.label), c.accepted) << c.label;
        EXPECT_EQ(root->Label(), c.accepted ? c.label : before);
    }
}

TEST_F(DocumentTest, DropIsRefusedOnItselfItsParentAndItsDescendants) {
    SiteItem* a = InsertUnderSelection("a");
    SiteItem* b = InsertUnderSelection("b");
    doc.SelectItem(a);
    SiteItem* a1 = InsertUnderSelection("a1");
    // A node cannot drop onto itself, onto its own parent or onto a descendant such as a1.
    EXPECT_FALSE(doc.CanDrop(a, a));
    EXPECT_FALSE(doc.CanDrop(a, root));
    EXPECT_FALSE(doc.CanDrop(a, a1));
    EXPECT_TRUE(doc.CanDrop(a1, b));
    doc.SetModifiedFlag(false);
    // DropItem keeps the same rule, returning nullptr and changing nothing.
    EXPECT_EQ(doc.DropItem(a, a1, POS_CHILD), nullptr);
    EXPECT_FALSE(doc.IsModified());  // a refused drop changes nothing

    // The root accepts drops only as a child.
    EXPECT_EQ(doc.PrepareDrop(root).allowed, 1);
    // DropItem returns the moved item; a1 goes under b, and a is left without children.
    SiteItem* moved = doc.DropItem(a1, b, POS_CHILD);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Parent(), b);
    EXPECT_EQ(a->FirstChild(), nullptr);
}

// Two pages never get one file name: insert, rename and convert refuse what would collide,
// case ignored, and name the page that has the name.
TEST_F(DocumentTest, NoObjectTakesAnotherPagesFileName) {
    SiteItem* news = InsertUnderSelection("news");
    SiteItem* para = InsertUnderSelection("NEWS", NODE_PARAGRAPH);  // an anchor, no file
    ASSERT_NE(para, nullptr);
    doc.SetModifiedFlag(false);
    // News and INDEX collide, case ignored, with the page news and the root Index; the refused
    // inserts leave three objects and no mark.
    EXPECT_EQ(InsertUnderSelection("News"), nullptr);
    EXPECT_EQ(InsertUnderSelection("INDEX"), nullptr);
    EXPECT_EQ(doc.Tree().Count(), 3u);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.PageNameTakenBy(NODE_PAGE, "nEwS"), news);
    // A link has no file, so no name is taken for it.
    EXPECT_EQ(doc.PageNameTakenBy(NODE_LINK, "news"), nullptr);
    EXPECT_EQ(CFolio32Doc::PageNameTakenMessage(news, "News"),
              "The page Index/news uses the file name of News already. Please choose another "
              "tag.");

    EXPECT_TRUE(doc.RenameItem(news, "News"));  // itself: only its case changes
    EXPECT_FALSE(doc.RenameItem(news, "index"));
    EXPECT_EQ(news->Label(), "News");
    doc.SelectItem(para);
    // As a page, the paragraph NEWS would take the file name of news, so that conversion is
    // refused; the conversion to a link passes.
    EXPECT_FALSE(doc.ConvertCurrent(NODE_PAGE));
    EXPECT_EQ(para->Node()->m_nType, NODE_PARAGRAPH);
    EXPECT_TRUE(doc.ConvertCurrent(NODE_LINK));
    EXPECT_TRUE(doc.RenameItem(para, "news"));  // a link has no file either
}

// The keyboard moves use the drag's move: the item stays the same and selected, a refused move
// changes nothing and leaves the mark as it was.
TEST_F(DocumentTest, KeyboardMovesFollowTheDragsRules) {
    SiteItem* a = InsertUnderSelection("a");
    SiteItem* b = InsertUnderSelection("b");
    SiteItem* c = InsertUnderSelection("c", NODE_LINK);
    SiteItem* d = InsertUnderSelection("d");
    doc.SelectItem(b);
    SiteItem* b1 = InsertUnderSelection("b1");
    struct Case {
        const char* what;
        SiteItem* item;
        TreeMove move;
        Labels rootChildren;  // empty: refused
    } cases[] = {
        {"first up", a, TreeMove::Up, {}},
        {"last down", d, TreeMove::Down, {}},
        {"beside the root", a, TreeMove::Out, {}},
        {"nothing above to go into", a, TreeMove::In, {}},
        {"into a link", d, TreeMove::In, {}},
        {"the root", root, TreeMove::Down, {}},
        {"down", a, TreeMove::Down, {"b", "a", "c", "d"}},
        {"up", a, TreeMove::Up, {"a", "b", "c", "d"}},
        {"in: the last child of b", c, TreeMove::In, {"a", "b", "d"}},
        {"out: right after its parent", b1, TreeMove::Out, {"a", "b", "b1", "d"}},
    };
    // The cases run in order on one tree, each starting where the last one left it: a moves down
    // and back up, c goes in as the last child of b after b1, then b1 comes out right after b,
    // leaving c alone under b.
    for (const Case& k : cases) {
        doc.SelectItem(k.item);
        doc.SetModifiedFlag(false);
        const Labels before = Children(root);
        // MoveCurrent returns the moved item or nullptr, and the modified flag must match that
        // result exactly.
        const bool moved = doc.MoveCurrent(k.move) != nullptr;
        EXPECT_EQ(moved, !k.rootChildren.empty()) << k.what;
        EXPECT_EQ(doc.IsModified(), moved) << k.what;
        EXPECT_EQ(Children(root), moved ? k.rootChildren : before) << k.what;
        // The item stays selected whether it moved or not.
        EXPECT_EQ(doc.Tree().Selection(), k.item) << k.what;
    }
    EXPECT_EQ(Children(b), (Labels{"c"}));
}

TEST_F(DocumentTest, DroppingOntoALinkOffersOnlyBeforeAndAfter) {
    SiteItem* page = InsertUnderSelection("page");
    SiteItem* link = InsertUnderSelection("link", NODE_LINK);
    // On a link, mask 6 offers before and after, with after proposed.
    const PositionChoice c = doc.PrepareDrop(link);
    EXPECT_EQ(c.allowed, 6);
    EXPECT_EQ(c.position, POS_AFTER);
    EXPECT_EQ(doc.DropItem(page, link, POS_CHILD), nullptr);
    // Dropped after the link, page ends up second among the root's children.
    ASSERT_NE(doc.DropItem(page, link, POS_AFTER), nullptr);
    EXPECT_EQ(Children(root), (Labels{"link", "page"}));
}

TEST_F(DocumentTest, CurrentPageIsTheNearestPageAtOrAboveTheSelection) {
    SiteItem* page = InsertUnderSelection("page");
    doc.SelectItem(page);
    SiteItem* para = InsertUnderSelection("para", NODE_PARAGRAPH);
    doc.SelectItem(para);
    SiteItem* link = InsertUnderSelection("link", NODE_LINK);
    doc.SelectItem(link);
    // From the link, the nearest page up the chain is page, past the paragraph; a selected page is
    // its own current page.
    EXPECT_EQ(doc.GetCurrentPage(), page->Node());
    doc.SelectItem(page);
    EXPECT_EQ(doc.GetCurrentPage(), page->Node());
}

TEST_F(DocumentTest, FailedOpenLeavesTheOpenSiteUntouched) {
    InsertUnderSelection("child");
    const auto path = std::filesystem::temp_directory_path() / "folio32-doc-bad.fol";
    {
        std::string error;
        ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
    }
    // Cut the file in the middle of the second node record.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 40);
    std::string error;
    EXPECT_FALSE(doc.OnOpenDocument(path, error));
    // The error must name the file and an offset.
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find("offset"), std::string::npos) << error;
    // The open site keeps its two objects and the root as current.
    EXPECT_EQ(doc.Tree().Count(), 2u);
    EXPECT_EQ(doc.Current(), root->Node());
    std::filesystem::remove(path);
}

TEST_F(DocumentTest, SaveAndOpenRestoreTheSiteAndMakeTheRootCurrent) {
    ui.editProperties = [](CDocProperties& p) { p.m_strAuthor = "Saved author"; };
    doc.OnDocumentProperties();
    SiteItem* child = InsertUnderSelection("child");
    doc.SelectItem(child);
    // m_bLowercase is changed too, to show below that it is not part of the file.
    CGenerateDlg settings = doc.GenerateSettings();
    settings.m_strDestDir = "D:\\out";
    settings.m_bLowercase = 0;
    doc.SetGenerateSettings(settings);
    const auto path = std::filesystem::temp_directory_path() / "folio32-doc-good.fol";
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
    EXPECT_FALSE(doc.IsModified());

    ui.editProperties = [](CDocProperties& p) { p.m_strAuthor = "Other"; };
    // A new document with another author and destination, which the open must replace.
    ASSERT_TRUE(doc.OnNewDocument());
    SetDestination("E:\\x");
    ASSERT_TRUE(doc.OnOpenDocument(path, error)) << error;
    EXPECT_EQ(doc.Properties().m_strAuthor, "Saved author");
    EXPECT_EQ(doc.GenerateSettings().m_strDestDir, "D:\\out");
    EXPECT_EQ(doc.GenerateSettings().m_bLowercase, 0);  // not saved: kept from before
    EXPECT_EQ(doc.Tree().Count(), 2u);
    // Opening selects the root and makes it current, though child was selected when the site was
    // saved.
    EXPECT_EQ(doc.Tree().Selection(), doc.Tree().Root());
    EXPECT_EQ(doc.Current(), doc.Tree().Root()->Node());
    EXPECT_EQ(doc.Tree().Root()->FirstChild()->Label(), "child");
    std::filesystem::remove(path);
}

// The site's own file (read or saved last) is replaced only as it was left; one that another
// program changed since is replaced only after asking. A new site's first save, and a save to
// another file, are the user's choice of file and ask nothing.
TEST_F(DocumentTest, SavingOverItsFileAfterAnotherProgramChangedItAsksFirst) {
    namespace fs = std::filesystem;
    // A folder of its own, emptied first, holds the site file and the other file.
    const fs::path dir = fs::temp_directory_path() / "folio32-doc-changed";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "site.fol";
    // Reads the whole file as bytes, so a refused save can be checked to have left it as it was.
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        const char* what;
        bool opened;        // else saved there
        bool otherProgram;  // writes the file meanwhile
        MsgAnswer answer;
        bool saved;
    } cases[] = {
        {"saved, unchanged", false, false, MsgAnswer::No, true},
        {"opened, unchanged", true, false, MsgAnswer::No, true},
        {"saved, changed, theirs kept", false, true, MsgAnswer::No, false},
        {"opened, changed, theirs kept", true, true, MsgAnswer::No, false},
        {"opened, changed, overwritten", true, true, MsgAnswer::Yes, true},
    };
    // Each case starts a new document and saves it to path, which asks nothing because the user
    // chose that file; opened cases then read the file back, so both ways make path the site's own
    // file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        std::string error;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
        if (c.opened) {
            ASSERT_TRUE(doc.OnOpenDocument(path, error)) << error;
        }
        // The temporary stream writes and closes within the statement, so the file holds the other
        // program's bytes before it is read.
        if (c.otherProgram) std::ofstream(path, std::ios::binary) << "another program's site";
        const std::string before = read(path);
        InsertUnderSelection("mine");
        // Inserting asks nothing, so any question comes from the save.
        EXPECT_TRUE(messages.shown.empty());
        messages.answer = c.answer;
        // A changed file brings exactly one question, ChangedFileQuestion for the path; No refuses
        // the save and Yes overwrites.
        EXPECT_EQ(doc.OnSaveDocument(path, error), c.saved) << error;
        if (c.otherProgram) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0], DocumentUI::ChangedFileQuestion(path.string()));
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        // A refused save leaves the document modified.
        EXPECT_EQ(doc.IsModified(), !c.saved);
        if (!c.saved) {
            EXPECT_EQ(error, "");  // the answer was no: nothing to report
            EXPECT_EQ(read(path), before);
            continue;
        }
        // Saved: the file is the site's own again, and the next save asks nothing.
        messages.shown.clear();
        InsertUnderSelection("more");
        ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
        EXPECT_TRUE(messages.shown.empty());
    }

    // Save As over another file, whatever happened to it: the user chose it.
    const fs::path other = dir / "other.fol";
    // other.fol already holds foreign bytes, but a save to a file other than the site's own asks
    // nothing.
    std::ofstream(other, std::ios::binary) << "another file";
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(other, error)) << error;
    EXPECT_EQ(messages.shown.size(), 0u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace folio
