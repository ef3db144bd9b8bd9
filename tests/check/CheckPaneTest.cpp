// The editor's "Check Site" pane on the real widgets, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include "ExampleWindowTest.h"
#include "QtTestSupport.h"
#include "editor/MainWindow.h"
#include "qt/QtText.h"
#include "site/PageNames.h"

namespace folio::test {
namespace {

// Fixture on ExampleWindowTest, whose `window` holds the example site. The helpers read the pane
// and the tree back as plain strings, so tests compare them against literal lists.
class CheckPaneTest : public ExampleWindowTest {
  protected:
    CheckPane& Pane() { return window->Check(); }
    // Walks the whole tree in preorder and returns the first object whose tag path matches. A path
    // that is absent records a non-fatal failure and returns null.
    SiteItem* Find(const std::string& path) {
        for (SiteItem* x = window->Document().Tree().Root(); x; x = SiteTree::NextInPreorder(x)) {
            if (TagPath(x) == path) return x;
        }
        ADD_FAILURE() << "no object " << path;
        return nullptr;
    }
    // "level kind path" of each row, and whether its icon is set.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        QTreeWidget* list = Pane().Findings();
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* row = list->topLevelItem(r);
            // Each row must carry the icon of its level; this is checked per row and is not part
            // of the returned strings.
            EXPECT_FALSE(row->icon(0).isNull());
            // Columns 0 to 2 are level, kind and path. Column 3, the message, is left out so the
            // expected lists stay short.
            rows.push_back(FromQt(row->text(0) + " " + row->text(1) + " " + row->text(2)));
        }
        return rows;
    }
    std::string CurrentPath() { return TagPath(window->Document().Tree().Selection()); }
};

// Checks the menu placement and the shortcut, then that Ctrl+K both shows the hidden pane and
// fills it.
TEST_F(CheckPaneTest, CtrlKInTheFileMenuAfterGenerateListsTheFindings) {
    // The File menu: "Check Site" right after "Generate".
    QMenu* file = window->menuBar()->actions().front()->menu();
    const QList<QAction*> actions = file->actions();
    const auto check = std::find(actions.begin(), actions.end(), Pane().CheckSiteAction());
    ASSERT_NE(check, actions.end());
    // The entry before Check Site is compared with its mnemonic ampersands removed, so an
    // accelerator letter does not change the result.
    EXPECT_EQ(QString((*(check - 1))->text()).remove(QLatin1Char('&')), "Generate");
    EXPECT_EQ(Pane().CheckSiteAction()->shortcut(), QKeySequence("Ctrl+K"));

    // Points one icon at a picture the example site lacks. This adds one error to the three
    // missing-alt warnings the example site gives on its own.
    Find("Index/news")->Node()->m_Info.m_strIcon = "nosuch.gif";
    EXPECT_FALSE(Pane().isVisible());
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(Pane().isVisible());
    // Rows come in check order: the three warnings first, with Index listed twice, then the error.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "warning missing-alt Index", "warning missing-alt Index",
                          "warning missing-alt Index/about", "error missing-picture Index/news"}));
    // The message names the missing file under the pictures folder with a backslash. Only its
    // first 17 characters are compared, so the rest of the wording may change.
    EXPECT_EQ(FromQt(Pane().Findings()->topLevelItem(3)->text(3)).substr(0, 17),
              "images\\nosuch.gif");
    EXPECT_EQ(FromQt(Pane().Status()->text()), "1 error, 3 warnings.");
    SaveScreenshot(window.get(), "check-site");
    EXPECT_EQ(AccessibilityProblems(&Pane()), std::vector<std::string>{});
}

// The pane suggests the editor's own setting where the command line names its option; a
// message's tooltip holds it whole, wrapped.
TEST_F(CheckPaneTest, FindingsNameTheEditorsOwnSettingAndShowWhole) {
    // Triggering the action directly runs the same check without the keyboard. The unmodified
    // example site gives only its three missing-alt warnings.
    Pane().CheckSiteAction()->trigger();
    QTreeWidget* list = Pane().Findings();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = list->topLevelItem(r);
        ASSERT_EQ(row->text(1), "missing-alt");
        EXPECT_TRUE(row->text(3).contains(
            QStringLiteral("generate with the setting \"Give every picture a text alternative")))
            << row->text(3).toStdString();
        EXPECT_FALSE(row->text(3).contains(QStringLiteral("--accessible")));
        // The tooltip is the whole message passed through WrappedToolTip. It must begin with a
        // paragraph tag so that Qt treats it as rich text and wraps it.
        EXPECT_EQ(row->toolTip(3), WrappedToolTip(row->text(3)));
        EXPECT_TRUE(row->toolTip(3).startsWith(QStringLiteral("<p")))
            << row->toolTip(3).toStdString();
    }
}

TEST_F(CheckPaneTest, EnterAndDoubleClickSelectTheObject) {
    Find("Index/news")->Node()->m_Info.m_strIcon = "nosuch.gif";
    Find("Index/members/join")->Node()->m_Info.m_strIcon = "gone.gif";
    Pane().CheckSiteAction()->trigger();
    QTreeWidget* list = Pane().Findings();
    // Two missing pictures plus the three warnings give five rows, and the run leaves the keyboard
    // focus on the list.
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_TRUE(list->hasFocus());

    // Row 3 is the first error, the one for Index/news. Return on it selects that object and moves
    // the focus to the tree.
    list->setCurrentItem(list->topLevelItem(3));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(CurrentPath(), "Index/news");
    EXPECT_TRUE(window->Tree().hasFocus());

    // Row 4, the second error, is opened with the mouse: the single click makes it current, then
    // the double click selects Index/members/join.
    const QRect rect = list->visualItemRect(list->topLevelItem(4));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(CurrentPath(), "Index/members/join");
}

TEST_F(CheckPaneTest, RunningTheCheckAgainUpdatesThePane) {
    // Keeps one pointer to Index/news across both runs, so the second run sees the cleared icon
    // and reports only the three warnings.
    SiteItem* news = Find("Index/news");
    news->Node()->m_Info.m_strIcon = "nosuch.gif";
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(Rows().size(), 4u);

    news->Node()->m_Info.m_strIcon.clear();
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(FromQt(Pane().Status()->text()), "0 errors, 3 warnings.");

    // Deleting an object takes the rows away, since they may name it.
    window->Document().SelectItem(Find("Index/links"));
    // DeleteCurrent asks for confirmation. The queued Yes answers that box so the deletion goes
    // ahead without a user.
    AnswerNextMessageBox(QMessageBox::Yes);
    window->Document().DeleteCurrent();
    // After the deletion no row remains, and the status line asks for a new run instead of showing
    // counts.
    EXPECT_EQ(Rows().size(), 0u);
    EXPECT_EQ(FromQt(Pane().Status()->text()), "The site changed: check it again.");
}

}  // namespace
}  // namespace folio::test
