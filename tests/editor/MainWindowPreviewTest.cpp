// The preview in the editor's window: the View menu's items, the dock and what the window
// remembers of it, F6, typing into the editors, and a screenshot of the example site.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include "QtTestSupport.h"
#include "editor/MainWindow.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

const fs::path kShare = FOLIO32_SHARE_DIR;
// Milliseconds handed to QSignalSpy::wait: each wait for PageShown fails the test after 30 seconds
// without the signal.
constexpr int kLoadWait = 30000;

class MainWindowPreviewTest : public ::testing::Test {
  protected:
    // Each test gets settings of its own under this name, so what one test's window remembers of
    // the dock never reaches another test's window.
    void SetUp() override {
        test::UseSettingsOfThisProcess(QStringLiteral("folio-preview-test"));
        Open();
    }
    // The modified flag is cleared before the window is destroyed so that tearing it down meets no
    // unsaved site; the settings are cleared only after the reset, because the window can still
    // write them while it goes.
    void TearDown() override {
        window->Document().SetModifiedFlag(false);
        window.reset();
        QSettings().clear();
    }
    // Called again in the middle of a test to build a fresh window that reads back what the closed
    // one stored. The external opener is set before the site opens, so every Open in Browser lands
    // in `opened` and no browser is started. Waiting for the window to become active is what lets
    // the F6 key clicks below reach its widgets.
    void Open() {
        window = std::make_unique<MainWindow>(kShare);
        window->Preview().SetExternalOpener([this](const QUrl& url) { opened.push_back(url); });
        ASSERT_TRUE(window->OpenSite(kShare / "example" / "site.json"));
        window->resize(1200, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Matches the exact text of an item in the menu whose object name is "viewMenu". When no item
    // matches, it records a failure and returns null.
    QAction* ViewItem(const QString& text) {
        auto* view = window->menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
        for (QAction* a : view->actions()) {
            if (a->text() == text) return a;
        }
        ADD_FAILURE() << "no View item " << text.toStdString();
        return nullptr;
    }
    // Walks the whole tree in preorder and returns the first item with this label, or null when no
    // item has it.
    SiteItem* Find(const std::string& tag) {
        for (SiteItem* i = window->Document().Tree().Root(); i; i = SiteTree::NextInPreorder(i)) {
            if (i->Label() == tag) return i;
        }
        return nullptr;
    }
    // The spy exists before the trigger, so a PageShown emitted while the item is being triggered
    // is still counted. Returns false when no page is shown within kLoadWait.
    bool ShowPreview() {
        QSignalSpy shown(&window->Preview(), &PreviewPane::PageShown);
        ViewItem(QStringLiteral("Preview"))->trigger();
        return shown.wait(kLoadWait);
    }

    std::unique_ptr<MainWindow> window;
    // Every URL the pane would have opened in a browser, in order.
    std::vector<QUrl> opened;
};

// At the start the item is unchecked, the dock is hidden and the pane has no web view yet.
TEST_F(MainWindowPreviewTest, TheViewMenuShowsAndHidesTheDockAndItIsRemembered) {
    QAction* item = ViewItem(QStringLiteral("Preview"));
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(window->PreviewDock().isVisible());
    // The engine waits for the pane.
    EXPECT_EQ(window->Preview().View(), nullptr);

    ASSERT_TRUE(ShowPreview());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(window->Preview().Shown().fileName, "index.htm");
    // Moving the dock here is what the reopened window has to restore.
    window->addDockWidget(Qt::BottomDockWidgetArea, &window->PreviewDock());

    // Closed and opened again: under the editors, and shown.
    window->close();
    // The new window rebuilds itself from the settings the closed one wrote, so the dock's area
    // and its visibility both come from there.
    Open();
    EXPECT_TRUE(window->PreviewDock().isVisible());
    EXPECT_EQ(window->dockWidgetArea(&window->PreviewDock()), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(ViewItem(QStringLiteral("Preview"))->isChecked());

    // Unchecking hides the dock, and the next window stays hidden as well.
    ViewItem(QStringLiteral("Preview"))->trigger();
    EXPECT_FALSE(window->PreviewDock().isVisible());
    window->close();
    Open();
    EXPECT_FALSE(window->PreviewDock().isVisible());
}

TEST_F(MainWindowPreviewTest, TypingShowsOnceItStopsWithoutStoringAndF6ReachesThePane) {
    // Clears the flag so that the IsModified check further down can only come from the typing.
    ASSERT_TRUE(ShowPreview());
    window->Document().SetModifiedFlag(false);
    window->Tree().setFocus();
    QApplication::processEvents();
    // Two F6 presses go from the tree to the title and then to the body.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    ASSERT_TRUE(window->Body().hasFocus());
    window->Body().moveCursor(QTextCursor::Start);

    // Renders counts the pages the pane has built. Right after the keys it must not have moved:
    // the page is rendered once the typing stops, and only once.
    const int before = window->Preview().Renders();
    QSignalSpy shown(&window->Preview(), &PreviewPane::PageShown);
    QTest::keyClicks(&window->Body(), QStringLiteral("Hello "));
    EXPECT_EQ(window->Preview().Renders(), before);
    ASSERT_TRUE(shown.wait(kLoadWait));
    EXPECT_EQ(window->Preview().Renders(), before + 1);
    // The typed words come right before the start of the example home page's text, because the
    // cursor was moved to the start.
    EXPECT_TRUE(window->Preview().ServedPage().contains("Hello <p>Welcome"));
    // What was typed is not in the site until a store point; the mark is the typing's own.
    EXPECT_EQ(Find("Index")->Node()->m_strText.rfind("Hello", 0), std::string::npos);
    EXPECT_TRUE(window->Document().IsModified());

    // F6 from the body text goes on to the preview, and from there back to the tree.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    // The focus can land on a child of the pane, such as its web view, or on the pane itself.
    EXPECT_TRUE(window->Preview().isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == &window->Preview());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(window->Tree().hasFocus());
    // The example site's section "where", with its picture, scrolled into view.
    QSignalSpy again(&window->Preview(), &PreviewPane::PageShown);
    // Selecting another object in the tree makes the pane load that object's page. `again` is set
    // up before the selection so this load is not missed.
    window->Tree().setCurrentIndex(
        static_cast<SiteTreeModel*>(window->Tree().model())->IndexOf(Find("where")));
    ASSERT_TRUE(again.wait(kLoadWait));
    QTest::qWait(300);  // the engine paints after the load
    test::SaveScreenshot(window.get(), "editor_preview");
}

// A typed text too long for any preview: the page is refused, and the pane's messages say why.
TEST_F(MainWindowPreviewTest, ATypedTextTooLongForThePreviewIsRefusedWithAMessage) {
    ASSERT_TRUE(ShowPreview());
    QSignalSpy shown(&window->Preview(), &PreviewPane::PageShown);
    // A 100-character line repeated (3 << 20) / 100 = 31457 times gives 3,145,700 characters.
    // Divided by 1,048,576 that is the "3.0 MB" the note reports.
    const QString line = QString(99, QChar('x')) + QChar('\n');
    window->Body().textCursor().insertText(line.repeated((3 << 20) / line.size()));
    ASSERT_TRUE(shown.wait(kLoadWait));
    // A refused page still emits PageShown, but with nothing served.
    EXPECT_TRUE(window->Preview().ServedPage().isEmpty());
    QListWidget* notes = window->Preview().Notes();
    // Exactly one note, and it is shown to the user, not only stored.
    ASSERT_EQ(notes->count(), 1);
    EXPECT_TRUE(notes->item(0)->text().startsWith(
        QStringLiteral("The page index.htm is too large to preview (3.0 MB;")))
        << notes->item(0)->text().toStdString();
    EXPECT_TRUE(notes->isVisible());
}

TEST_F(MainWindowPreviewTest, OpenInBrowserIsInTheViewMenuAndOnThePane) {
    // XDG_CACHE_HOME is pointed at a temporary folder so the browser copy is written where the
    // test can find it and remove it afterwards.
    const fs::path cache = fs::temp_directory_path() / "folio_window_preview_cache";
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
    ASSERT_TRUE(ShowPreview());
    QAction* item = ViewItem(QStringLiteral("Open in Browser"));
    QToolButton* button = nullptr;
    // The pane's button has to carry the same QAction as the View menu's item; a separate action
    // with the same text would not match.
    for (QToolButton* b : window->Preview().findChildren<QToolButton*>()) {
        if (b->defaultAction() == item) button = b;
    }
    ASSERT_NE(button, nullptr);
    // "board" sits on the members page, so the URL names that page's file and carries the tag as
    // its fragment.
    window->Tree().setCurrentIndex(
        static_cast<SiteTreeModel*>(window->Tree().model())->IndexOf(Find("board")));
    QApplication::processEvents();
    button->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].fileName(), QStringLiteral("members.htm"));
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("board"));
    // The opened URL points at a file that was really written to disk, not only at a path.
    EXPECT_TRUE(fs::exists(opened[0].toLocalFile().toStdString()));
    // The environment is restored and the cache folder removed even though only this test used
    // them; remove_all reports through `ec` and does not throw.
    qunsetenv("XDG_CACHE_HOME");
    std::error_code ec;
    fs::remove_all(cache, ec);
}

// Two unsaved sites, in two windows or one after the other in one window, never share a
// browser copy: a page of one would be shown for the other.
TEST_F(MainWindowPreviewTest, UnsavedSitesHaveBrowserCopiesOfTheirOwn) {
    const fs::path cache = fs::temp_directory_path() / "folio_window_unsaved_cache";
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
    // A second window in the same process, sharing the cache folder with the fixture's window.
    auto second = std::make_unique<MainWindow>(kShare);
    second->Preview().SetExternalOpener([this](const QUrl& url) { opened.push_back(url); });
    // Answers the new-site dialog with OK, selects the root and opens it in the browser. Returns
    // the folder that holds the opened copy, or an empty path when nothing was opened, so the
    // comparisons below fail instead of reading past the end.
    auto copyOfANewSite = [this](MainWindow& w) {
        test::AnswerNextDialog(QStringLiteral("OK"));
        EXPECT_TRUE(w.NewSite());
        w.Document().SelectItem(w.Document().Tree().Root());
        const std::size_t before = opened.size();
        w.Preview().OpenInBrowser();
        EXPECT_EQ(opened.size(), before + 1);
        return opened.size() == before + 1
                   ? fs::path(opened.back().toLocalFile().toStdString()).parent_path()
                   : fs::path();
    };
    const fs::path first = copyOfANewSite(*window);
    const fs::path other = copyOfANewSite(*second);
    // The fixture's window gets a second new site, one after the other; its copy must not reuse
    // the folder of the first.
    const fs::path next = copyOfANewSite(*window);
    EXPECT_TRUE(first.filename().string().starts_with("untitled-")) << first;
    // All copies sit side by side in one parent folder, but each site has a folder of its own.
    EXPECT_EQ(first.parent_path(), other.parent_path());
    EXPECT_NE(first, other);
    EXPECT_NE(first, next);
    EXPECT_NE(other, next);
    // The second window's flag is cleared before it is destroyed, as TearDown does for the
    // fixture's window.
    second->Document().SetModifiedFlag(false);
    second.reset();
    qunsetenv("XDG_CACHE_HOME");
    std::error_code ec;
    // Empty paths, from a failed open, are skipped so remove_all is never asked to remove an empty
    // path.
    for (const fs::path& folder : {first, other, next}) {
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
    fs::remove_all(cache, ec);
}

}  // namespace
}  // namespace folio
