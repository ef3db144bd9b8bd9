// Undo and Redo in the editor window on the real widgets: every kind of change taken back and
// made again, the menu's names for the steps, the focus rule and the modified mark.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "ExampleWindowTest.h"
#include "QtTestSupport.h"
#include "editor/MainWindow.h"
#include "qt/QtText.h"
#include "site/SiteFile.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

// Folder set by the build through FOLIO32_SHARE_DIR; each case below reopens the example site from
// its "example" subfolder, so every case starts from the same saved state.
const fs::path kShare = FOLIO32_SHARE_DIR;

// Clicks every child button of type Button whose text equals `text` exactly, with no '&' removed;
// when none matches, nothing is clicked and nothing fails.
template <class Button>
void Click(QWidget* dialog, const QString& text) {
    for (Button* b : dialog->findChildren<Button*>()) {
        if (b->text() == text) b->click();
    }
}

class UndoWindowTest : public ExampleWindowTest {
  public:  // for the table of changes
    using ExampleWindowTest::window;
    // Each helper reads through `window`, so it reaches whatever site the window has open at the
    // moment of the call.
    CFolio32Doc& Doc() { return window->Document(); }
    // Walks the tree in preorder from the root and returns the first item whose label is `tag`, or
    // null when none has it.
    SiteItem* Find(const std::string& tag) {
        for (SiteItem* i = Doc().Tree().Root(); i; i = SiteTree::NextInPreorder(i)) {
            if (i->Label() == tag) return i;
        }
        return nullptr;
    }
    // The cast assumes the tree view's model is a SiteTreeModel; IndexOf turns a site item into
    // the view's index.
    SiteTreeModel& Model() { return *static_cast<SiteTreeModel*>(window->Tree().model()); }
    void Select(SiteItem* item) {
        window->Tree().setCurrentIndex(Model().IndexOf(item));
        // Runs pending events so that whatever the new current index set off in the window has
        // happened before the test goes on.
        QApplication::processEvents();
    }
    // The window comes back to the front first: a dialog may have just closed.
    void Focus(QWidget* w) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Serializes the whole site with the document's properties and generation settings; comparing
    // two results compares everything a save would write.
    std::string Bytes() {
        const CGenerateDlg& g = Doc().GenerateSettings();
        return SiteToBytes(Doc().Properties(), Doc().Tree(), g.m_strDestDir, g.m_strSpare);
    }
    QString UndoText() const { return window->Action(ActionId::Undo)->text(); }
    QString RedoText() const { return window->Action(ActionId::Redo)->text(); }
};

TEST_F(UndoWindowTest, EveryKindOfChangeIsUndoneAndRedoneFromTheTree) {
    struct Case {
        const char* name;  // of the step, as the menu shows it after "Undo "
        std::function<void(UndoWindowTest&)> change;
    } cases[] = {
        {"Insert 'aaa'",
         [](UndoWindowTest& t) {
             t.Select(t.Find("members"));
             t.Focus(&t.window->Tree());
             // The answer is registered before the trigger because the dialog is modal and would
             // block the test until it closed; the callback types the tag into the field named
             // "Tag".
             AnswerNextDialog("OK", [](QWidget* w) {
                 for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
                     if (e->accessibleName() == "Tag") QTest::keyClicks(e, "aaa");
                 }
             });
             t.window->Action(ActionId::InsertParagraph)->trigger();
         }},
        {"Delete 'news'",
         [](UndoWindowTest& t) {
             t.Select(t.Find("news"));
             t.Focus(&t.window->Tree());
             // Answers Yes to the question the Delete key raises before removing the object.
             AnswerNextMessageBox(QMessageBox::Yes);
             QTest::keyClick(&t.window->Tree(), Qt::Key_Delete);
         }},
        {"Convert 'about'",
         [](UndoWindowTest& t) {
             t.Select(t.Find("about"));
             t.Focus(&t.window->Tree());
             AnswerNextDialog("OK", [](QWidget* w) { Click<QRadioButton>(w, "Link"); });
             t.window->Action(ActionId::Convert)->trigger();
         }},
        {"Rename 'news'",
         [](UndoWindowTest& t) {
             SiteItem* news = t.Find("news");
             t.Select(news);
             t.Focus(&t.window->Tree());
             // Opens the in-place editor on the item; the QLineEdit found next is that editor.
             t.window->Tree().edit(t.Model().IndexOf(news));
             QApplication::processEvents();
             auto* editor = t.window->Tree().findChild<QLineEdit*>();
             ASSERT_NE(editor, nullptr);
             // Selecting the old tag first makes the typed "latest" replace it rather than extend
             // it.
             editor->selectAll();
             AnswerNextMessageBox(QMessageBox::Yes);  // the home page's link follows
             QTest::keyClicks(editor, "latest");
             QTest::keyClick(editor, Qt::Key_Return);
             QApplication::processEvents();
         }},
        {"Edit 'news'",
         [](UndoWindowTest& t) {
             t.Select(t.Find("news"));
             t.Focus(&t.window->Body());
             QTest::keyClicks(&t.window->Body(), "Typed.");
             // Leaving the pane is what stores the typing into the site as a step; without this
             // the Undo below would meet the pane's own typing.
             t.Focus(&t.window->Tree());
         }},
        {"Edit title of 'news'",
         [](UndoWindowTest& t) {
             t.Select(t.Find("news"));
             t.Focus(&t.window->Title());
             QTest::keyClicks(&t.window->Title(), "Latest ");
             t.Focus(&t.window->Tree());
         }},
        {"Style of 'news'",
         [](UndoWindowTest& t) {
             t.Select(t.Find("news"));
             t.Focus(&t.window->Body());
             // The style action applies to the body pane, which therefore has the focus when it
             // fires.
             t.window->Action(ActionId::FontH4)->trigger();
             t.Focus(&t.window->Tree());
         }},
        {"Properties of 'news'",
         [](UndoWindowTest& t) {
             t.Select(t.Find("news"));
             t.Focus(&t.window->Tree());
             AnswerNextDialog("Ok", [](QWidget* w) { Click<QCheckBox>(w, "Updated"); });
             t.window->Action(ActionId::ObjectProperties)->trigger();
         }},
        {"Document properties",
         [](UndoWindowTest& t) {
             t.Focus(&t.window->Tree());
             AnswerNextDialog("OK", [](QWidget* w) { Click<QCheckBox>(w, "Updated"); });
             t.window->Action(ActionId::DocumentProperties)->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening resets the undo history, so Undo must be disabled before the case makes its
        // change.
        ASSERT_TRUE(window->OpenSite(kShare / "example" / "site.json"));
        EXPECT_FALSE(window->Action(ActionId::Undo)->isEnabled());
        const std::string before = Bytes();
        c.change(*this);
        const std::string after = Bytes();
        // A change that left the bytes equal would make the undo and redo checks below pass
        // trivially.
        ASSERT_TRUE(after != before);
        EXPECT_TRUE(window->isWindowModified());
        // "&" is the menu's mnemonic marker, so the step name follows "&Undo ".
        EXPECT_EQ(UndoText(), "&Undo " + QString::fromLatin1(c.name));

        // With the tree focused, Undo takes back the site's step rather than any typing held by a
        // pane.
        Focus(&window->Tree());
        window->Action(ActionId::Undo)->trigger();
        EXPECT_TRUE(Bytes() == before);
        EXPECT_FALSE(window->isWindowModified());  // back at the state that was read
        EXPECT_EQ(RedoText(), "&Redo " + QString::fromLatin1(c.name));

        window->Action(ActionId::Redo)->trigger();
        EXPECT_TRUE(Bytes() == after);
        EXPECT_TRUE(window->isWindowModified());
        // The text panes show what the site holds now.
        const CNode* current = Doc().Current();
        ASSERT_NE(current, nullptr);
        // The pane shows each CR LF of the stored text as one line break, so its length is the
        // stored length less one per '\r': "a\r\nb" is 4 bytes with one '\r', and the pane holds 3
        // characters.
        EXPECT_EQ(FromQt(window->Body().toPlainText()).size(),
                  current->m_strText.size() -
                      static_cast<std::size_t>(
                          std::count(current->m_strText.begin(), current->m_strText.end(), '\r')));
    }
}

TEST_F(UndoWindowTest, ThePaneUndoesItsOwnTypingFirstThenTheSite) {
    SiteItem* news = Find("news");
    SiteItem* about = Find("about");
    // The type before the conversion, to compare with after the site's step is taken back.
    const std::int32_t kind = about->Node()->m_nType;
    Select(about);
    Focus(&window->Tree());
    AnswerNextDialog("OK", [](QWidget* w) { Click<QRadioButton>(w, "Link"); });
    window->Action(ActionId::Convert)->trigger();
    ASSERT_EQ(about->Node()->m_nType, NODE_LINK);

    Select(news);
    const std::string text = news->Node()->m_strText;
    Focus(&window->Body());
    QTest::keyClicks(&window->Body(), "xyz");
    EXPECT_EQ(UndoText(), "&Undo");  // the pane's own typing
    QTest::keyClick(&window->Body(), Qt::Key_Z, Qt::ControlModifier);
    // The pane's text is the stored text with each CR LF shown as a single newline, so its typing
    // is gone.
    EXPECT_EQ(window->Body().toPlainText(), ToQt(text).replace("\r\n", "\n"));
    EXPECT_EQ(about->Node()->m_nType, NODE_LINK);
    // The pane has nothing left: the same key takes back the site's last step, which was a
    // change to another object, and selects that object.
    EXPECT_EQ(UndoText(), "&Undo Convert 'about'");
    QTest::keyClick(&window->Body(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(about->Node()->m_nType, kind);
    EXPECT_EQ(Doc().Tree().Selection(), about);
    EXPECT_EQ(window->Tree().currentIndex(), Model().IndexOf(about));
    // The typing was taken back inside the pane before it could be stored, so no edit of 'news'
    // reached the site.
    EXPECT_EQ(news->Node()->m_strText, text);
    // Both redo keys make it again.
    for (QKeyCombination key :
         {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
          QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)}) {
        // Each key combination is pressed with the tree focused, so it acts on the site's history;
        // Ctrl+Z after each resets the state for the next key.
        Focus(&window->Tree());
        QTest::keyClick(&window->Tree(), key.key(), key.keyboardModifiers());
        EXPECT_EQ(about->Node()->m_nType, NODE_LINK);
        QTest::keyClick(&window->Tree(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(about->Node()->m_nType, kind);
    }
    SaveScreenshot(window.get(), "undo-convert");
}

TEST_F(UndoWindowTest, TypingStoredByAnUndoIsAStepOfItsOwn) {
    SiteItem* news = Find("news");
    Select(news);
    const std::string text = news->Node()->m_strText;
    Focus(&window->Body());
    QTest::keyClicks(&window->Body(), "kept");
    // Undo from the tree: the typing was stored when the pane lost the focus, and is the
    // step that goes.
    Focus(&window->Tree());
    EXPECT_EQ(UndoText(), "&Undo Edit 'news'");
    window->Action(ActionId::Undo)->trigger();
    EXPECT_EQ(news->Node()->m_strText, text);
    window->Action(ActionId::Redo)->trigger();
    // Redo puts back the typing that was stored as the step.
    EXPECT_NE(news->Node()->m_strText.find("kept"), std::string::npos);
}

TEST_F(UndoWindowTest, UndoingADeleteBringsTheBranchBackOpen) {
    SiteItem* links = Find("links");
    // The branch needs children for the row count and the expanded state to show anything after
    // the undo.
    ASSERT_NE(links->FirstChild(), nullptr);
    window->Tree().expand(Model().IndexOf(links));
    QApplication::processEvents();
    Select(links);
    Focus(&window->Tree());
    // Rows under the branch before the delete, to compare after the undo.
    const int rows = Model().rowCount(Model().IndexOf(links));
    AnswerNextMessageBox(QMessageBox::Yes);
    QTest::keyClick(&window->Tree(), Qt::Key_Delete);
    EXPECT_EQ(Find("links"), nullptr);
    window->Action(ActionId::Undo)->trigger();
    // The same SiteItem pointer is expected back, not an equal copy.
    EXPECT_EQ(Find("links"), links);
    EXPECT_EQ(Model().rowCount(Model().IndexOf(links)), rows);
    EXPECT_TRUE(window->Tree().isExpanded(Model().IndexOf(links)));
    EXPECT_EQ(window->Tree().currentIndex(), Model().IndexOf(links));
    SaveScreenshot(window.get(), "undo-delete");
}

}  // namespace
}  // namespace folio::test
