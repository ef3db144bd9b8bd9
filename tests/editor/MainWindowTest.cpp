// The editor window on the real widgets: start, the tree's commands, the two editors, the
// toolbar's state, saving and the questions before a site is replaced.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <fstream>
#include <random>

#include "QtTestSupport.h"
#include "editor/MainWindow.h"
#include "editor/SmallDialogs.h"
#include "qt/QtText.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

const fs::path kShare = FOLIO32_SHARE_DIR;

// Finds the tag field by its accessible name and types into it as a user would. When a position is
// given, it clicks the radio button whose text matches it exactly.
void TypeTag(QWidget* dialog, const QString& tag, const QString& position = {}) {
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) {
        if (e->accessibleName() == "Tag") QTest::keyClicks(e, tag);
    }
    if (position.isEmpty()) return;
    for (QRadioButton* r : dialog->findChildren<QRadioButton*>()) {
        if (r->text() == position) r->click();
    }
}

// Binary mode writes the bytes as they are, and any file already at the path is replaced.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Where two long texts part, with a little of each from there.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // i stops at the first differing byte or at the end of the shorter string. It is never past
    // either size, so both substr calls are valid. For example, "abcX" against "abcY" gives i = 3.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(i) + ": \"" + a.substr(i, 20) + "\" / \"" +
           b.substr(i, 20) + "\"";
}

class MainWindowTest : public ::testing::Test {
  protected:
    // A random folder name keeps each test's saved files apart from those of other tests and of
    // earlier runs.
    void SetUp() override {
        UseSettingsOfThisProcess(QStringLiteral("folio-main-window-test"));
        std::random_device rd;
        dir = fs::temp_directory_path() / ("folio_window_" + std::to_string(rd()));
        fs::create_directories(dir);
        window = std::make_unique<MainWindow>(kShare);
    }
    void TearDown() override {
        // Clearing the flag first keeps the window's destruction from meeting an unsaved site,
        // whatever the test left behind.
        window->Document().SetModifiedFlag(false);
        window.reset();
        fs::remove_all(dir);
    }
    void OpenExample() {
        // The window must be shown and active, or keyboard focus and key clicks do not reach its
        // widgets.
        ASSERT_TRUE(window->OpenSite(kShare / "example" / "site.json"));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    SiteItem* Find(const std::string& tag) {
        for (SiteItem* i = window->Document().Tree().Root(); i; i = SiteTree::NextInPreorder(i)) {
            if (i->Label() == tag) return i;
        }
        return nullptr;
    }
    // The tree view's model is a SiteTreeModel, and IndexOf maps a SiteItem to its index.
    SiteTreeModel& Model() { return *static_cast<SiteTreeModel*>(window->Tree().model()); }
    // processEvents lets the window react to the new current index, storing the editors and
    // loading the selected object, before the test checks anything.
    void Select(SiteItem* item) {
        window->Tree().setCurrentIndex(Model().IndexOf(item));
        QApplication::processEvents();
    }
    // The labels of the direct children only, in sibling order.
    std::vector<std::string> Children(SiteItem* item) {
        std::vector<std::string> labels;
        for (SiteItem* c = item->FirstChild(); c; c = c->Next()) labels.push_back(c->Label());
        return labels;
    }
    void Focus(QWidget* w) {
        // processEvents delivers the focus change, since the style buttons and the pane order
        // depend on which editor has the focus.
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    fs::path dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, ANewSiteStartsWithTheDocumentPropertiesAndOneIndexPage) {
    // NewSite opens the document properties dialog first, and OK is what creates the site.
    AnswerNextDialog("OK");
    ASSERT_TRUE(window->NewSite());
    SiteItem* root = window->Document().Tree().Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Label(), "Index");
    EXPECT_EQ(root->Next(), nullptr);
    EXPECT_EQ(Model().rowCount({}), 1);
    // "[*]" is where Qt shows the window-modified mark; a new site starts unmodified.
    EXPECT_EQ(window->windowTitle(), "Untitled[*] - Folio32");
    EXPECT_FALSE(window->isWindowModified());
    AnswerNextDialog("Cancel");
    EXPECT_FALSE(window->NewSite());
    // Cancel in the dialog makes NewSite return false and leaves the same root in place.
    EXPECT_EQ(window->Document().Tree().Root(), root);  // Cancel keeps the open site
}

TEST_F(MainWindowTest, OpeningAMissingSiteNamesTheFile) {
    QString text;
    AnswerNextMessageBox(QMessageBox::Ok, &text);
    EXPECT_FALSE(window->OpenSite(dir / "missing.fol"));
    EXPECT_TRUE(text.contains("missing.fol")) << text.toStdString();
}

// A message about a file names it in its own characters, whatever its format.
TEST_F(MainWindowTest, ALoadErrorShowsTheFileNameInItsOwnCharacters) {
    // Each name has an é in it. Casting to char8_t makes std::filesystem read the bytes as UTF-8
    // and not in the local code page.
    for (const char* name : {"Caf\u00e9.json", "Caf\u00e9.fol"}) {
        const fs::path file = dir / fs::path(reinterpret_cast<const char8_t*>(name));
        // Malformed JSON, so the load fails and a message box is shown.
        WriteFile(file, "{\"items\": [}");
        QString text;
        AnswerNextMessageBox(QMessageBox::Ok, &text);
        EXPECT_FALSE(window->OpenSite(file));
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << text.toStdString();
        // "Ã" is what the first byte of a UTF-8 é shows as when the bytes are read as Latin-1, so
        // it must not appear in the message.
        EXPECT_FALSE(text.contains(QStringLiteral("\u00C3"))) << text.toStdString();
    }
}

// A text of one long line shows as blocks of a bounded length (what keeps the window quick,
// see bench_editor_start) and goes back into the object as it was, with what was typed in it.
TEST_F(MainWindowTest, ALongLineIsShownInPiecesAndStoredWhole) {
    OpenExample();
    SiteItem* news = Find("news");
    // 300,000 characters running a to z over and over, so any misplaced or lost piece changes the
    // text.
    std::string line(300000, ' ');
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
    news->Node()->m_strText = line + "\r\nend";
    Select(news);
    BodyEditor& body = window->Body();
    QTextDocument& doc = *body.document();
    // 300,000 / 1,024 is about 293 pieces, plus the "end" line.
    EXPECT_GT(doc.blockCount(), 290);
    // A block's length counts its separator, so the bound is the piece length plus a little.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) ASSERT_LE(b.length(), 1026);
    // Storing an untouched text must join the pieces back with no separator between them and must
    // not mark the site modified.
    window->StoreEditors();
    EXPECT_TRUE(news->Node()->m_strText == line + "\r\nend")
        << FirstDifference(news->Node()->m_strText, line + "\r\nend");
    EXPECT_FALSE(window->Document().IsModified());

    Focus(&body);
    // Block 1 starts at 1,024, so ten to the right is 1,034, where Y is inserted.
    QTextCursor c(doc.findBlockByNumber(1));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
    body.setTextCursor(c);
    QTest::keyClicks(&body, "Y");  // at 1024 + 10
    // After the Y, block 3 starts at 3,072 of the original text, which is 3,073 with the Y. Five
    // more gives 3,078, which is 3 * 1024 + 5 + 1 in `expected`.
    c = QTextCursor(doc.findBlockByNumber(3));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
    body.setTextCursor(c);
    QTest::keyClick(&body, Qt::Key_Return);  // at 3 * 1024 + 5, after the Y
    c = QTextCursor(doc.findBlockByNumber(6));
    body.setTextCursor(c);
    QTest::keyClick(&body, Qt::Key_Backspace);  // joins two pieces: nothing to take away
    window->StoreEditors();
    std::string expected = line + "\r\nend";
    expected.insert(1034, "Y");
    // The Return is stored as CR LF, like every line break in a node.
    expected.insert(3 * 1024 + 5 + 1, "\r\n");
    EXPECT_TRUE(news->Node()->m_strText == expected)
        << FirstDifference(news->Node()->m_strText, expected);
    // Three undos: the Backspace, the Return and the Y.
    for (int i = 0; i < 3; ++i) window->Action(ActionId::Undo)->trigger();
    window->StoreEditors();
    EXPECT_TRUE(news->Node()->m_strText == line + "\r\nend")
        << FirstDifference(news->Node()->m_strText, line + "\r\nend");
}

// With WordWrap off a line up to 32,768 characters shows whole, as one block; only a longer
// one is shown in pieces.
TEST_F(MainWindowTest, LinesUpTo32768CharactersShowWhole) {
    OpenExample();
    SiteItem* news = Find("news");
    // 32,768 fits in one block with WordWrap off; one more character splits the line.
    const std::string whole(32768, 'w'), cut(32769, 'c');
    news->Node()->m_strText = whole + "\r\n" + cut;
    Select(news);
    BodyEditor& body = window->Body();
    Focus(&body);
    // WordWrap starts on, so one trigger turns it off.
    window->Action(ActionId::WordWrap)->trigger();
    ASSERT_FALSE(body.WordWrap());
    const QTextDocument& doc = *body.document();
    EXPECT_EQ(doc.firstBlock().text().toStdString(), whole);
    // 32,769 = 32 * 1,024 + 1, giving 33 blocks for the cut line and 1 for the whole one.
    EXPECT_EQ(doc.blockCount(), 1 + 33);  // 32 blocks of 1,024 and the last character
    window->StoreEditors();
    EXPECT_TRUE(news->Node()->m_strText == whole + "\r\n" + cut);
    EXPECT_FALSE(window->Document().IsModified());
}

// What fits a 1280 by 1024 screen at twice the scale: 640 by 512 points, less a frame.
bool FitsASmallScreen(QWidget* w) {
    // 640 by 512 points less 16 for the side frame and 48 for the title and bottom frame. Both the
    // minimum size hint and the current size must fit.
    const QSize room(640 - 16, 512 - 48);
    return w->minimumSizeHint().width() <= room.width() &&
           w->minimumSizeHint().height() <= room.height() && w->width() <= room.width() &&
           w->height() <= room.height();
}

std::string ScreenshotName(const std::string& name) {
    // At scale 2 the screenshots get their own names, so they do not overwrite those taken at
    // scale 1.
    return name + (qEnvironmentVariable("QT_SCALE_FACTOR") == "2" ? "-scale2" : "");
}

// Every window and dialog of the editor, walked through QAccessible: every label, button and
// field is heard by the text it shows, and each fits a small screen.
// At twice the scale a screen 1,000 pixels high holds a window of 500 points less its frame:
// a window of that height, with the find and check panes open below the editors, still shows
// its status bar inside it.
TEST_F(MainWindowTest, TheStatusBarStaysInsideAWindowAsHighAsASmallScreen) {
    OpenExample();
    Select(Find("news"));
    window->Find().show();
    window->Check().show();
    // 1,000 / 2 - 48 = 452 points, a small screen at twice the scale less the window frame.
    const int height = 1000 / 2 - 48;
    window->resize(900, height);
    QApplication::processEvents();
    EXPECT_EQ(window->height(), height);
    const QStatusBar* bar = window->statusBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->height(), 0);
    // The status bar's bottom edge must lie inside the window, not be pushed below it by the open
    // panes.
    EXPECT_LE(bar->geometry().bottom(), window->rect().bottom());
    SaveScreenshot(window.get(), ScreenshotName("main-window-small-screen"));
}

TEST_F(MainWindowTest, EveryWindowIsHeardAsItShowsAndFitsASmallScreen) {
    OpenExample();
    Select(Find("news"));
    EXPECT_EQ(LabelInNameProblems(window.get()), std::vector<std::string>{});
    EXPECT_LE(window->minimumSizeHint().width(), 640 - 16);
    EXPECT_LE(window->minimumSizeHint().height(), 512 - 48);
    SaveScreenshot(window.get(), ScreenshotName("walk-main-window"));
    struct Opener {
        ActionId action;
        QWidget* focus;
    };
    // Where a focus widget is given, the command is only enabled while that pane has the focus.
    // InsertPage, for example, is disabled while the body has it.
    const Opener openers[] = {
        {ActionId::About, nullptr},
        {ActionId::Origin, nullptr},
        {ActionId::DocumentProperties, nullptr},
        {ActionId::ObjectProperties, nullptr},
        {ActionId::Generate, nullptr},
        {ActionId::InsertPage, &window->Tree()},
        {ActionId::Convert, &window->Tree()},
        {ActionId::HtmlLink, &window->Body()},
        {ActionId::HtmlImage, &window->Body()},
    };
    for (const Opener& o : openers) {
        const char* name = RowOf(o.action).name;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (o.focus) Focus(o.focus);
        bool seen = false;
        // The handler is registered before the trigger because the dialog runs modally and the
        // trigger only returns after the dialog is closed; closing it here is what ends that wait.
        OnNextModal([&](QWidget* w) {
            seen = true;
            EXPECT_EQ(AccessibilityProblems(w), std::vector<std::string>{}) << name;
            EXPECT_TRUE(FitsASmallScreen(w)) << name << " " << w->width() << "x" << w->height();
            SaveScreenshot(w, ScreenshotName(std::string("walk-") + name));
            w->close();
        });
        window->Action(o.action)->trigger();
        // A command that opened no dialog fails here, with its name.
        EXPECT_TRUE(seen) << name;
    }
    // The insert position dialog is shown directly, since none of the commands above opens it on
    // its own.
    CInsertPositionDlg record;
    InsertPositionDialog position(record, window.get());
    position.show();
    EXPECT_EQ(AccessibilityProblems(&position), std::vector<std::string>{});
    EXPECT_TRUE(FitsASmallScreen(&position));
}

// The window's first size stays within the screen; size, place and splitters come back as
// the last window left them.
TEST_F(MainWindowTest, TheWindowFitsTheScreenAndIsRememberedAsItWasLeft) {
    // Checked before show, on the size the window picks for itself.
    const QRect area = window->screen()->availableGeometry();
    EXPECT_LE(window->width(), area.width());
    EXPECT_LE(window->height(), area.height());
    window->show();
    window->resize(500, 400);
    auto splitters = [](QWidget* w) {
        QList<int> sizes;
        for (QSplitter* s : w->findChildren<QSplitter*>()) sizes += s->sizes();
        return sizes;
    };
    QList<QSplitter*> both = window->findChildren<QSplitter*>();
    // The window has exactly two splitters. Only the first one's sizes are set, but both are
    // compared after the reopen.
    ASSERT_EQ(both.size(), 2);
    both[0]->setSizes({120, 380});
    QApplication::processEvents();
    const QList<int> left = splitters(window.get());
    // Closing writes size and splitters to the settings that the next MainWindow reads.
    ASSERT_TRUE(window->close());
    window = std::make_unique<MainWindow>(kShare);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(500, 400));
    EXPECT_EQ(splitters(window.get()), left);
}

TEST_F(MainWindowTest, TypedTextEndsUpInTheObjectThatWasSelectedWhileTyping) {
    OpenExample();
    SiteItem* news = Find("news");
    SiteItem* about = Find("about");
    ASSERT_TRUE(news && about);
    Select(news);
    // The title editor shows the selected object's name.
    EXPECT_EQ(FromQt(window->Title().toPlainText()), news->Node()->m_strName);
    Focus(&window->Body());
    window->Body().moveCursor(QTextCursor::End);
    QTest::keyClicks(&window->Body(), "Typed.");
    EXPECT_TRUE(window->isWindowModified());
    // Selecting another object is what stores the typed text into news, not into about.
    Select(about);
    EXPECT_TRUE(news->Node()->m_strText.ends_with("Typed.")) << news->Node()->m_strText;
    EXPECT_EQ(about->Node()->m_strText.find("Typed."), std::string::npos);
    // Line breaks are CR LF in the node.
    Select(news);
    // setPlainText with a bare \n; the node has to get CR LF.
    window->Body().setPlainText("one\ntwo");
    Select(about);
    EXPECT_EQ(news->Node()->m_strText, "one\r\ntwo");
}

TEST_F(MainWindowTest, InsertPlacesTheNewObjectAsTheDialogSays) {
    OpenExample();
    SiteItem* members = Find("members");
    ASSERT_NE(members, nullptr);
    Select(members);
    const std::vector<std::string> before = Children(members);
    Focus(&window->Tree());
    // The tag is typed and no position is chosen, so the dialog's default puts the object under
    // members.
    AnswerNextDialog("OK", [](QWidget* w) { TypeTag(w, "aaa"); });
    window->Action(ActionId::InsertParagraph)->trigger();
    std::vector<std::string> expected = {"aaa"};
    expected.insert(expected.end(), before.begin(), before.end());
    // "aaa" comes first among the children, ahead of those already there.
    EXPECT_EQ(Children(members), expected);                     // as child, sorted
    // The new object is not selected; members stays selected and gets expanded.
    EXPECT_EQ(window->Document().Tree().Selection(), members);  // not selected
    EXPECT_TRUE(window->Tree().isExpanded(Model().IndexOf(members)));
    // With the root selected only "As child" can be chosen.
    Select(window->Document().Tree().Root());
    // Starts true so that the check fails if the dialog has no "Before" button at all.
    bool beforeEnabled = true;
    AnswerNextDialog("Cancel", [&](QWidget* w) {
        for (QRadioButton* r : w->findChildren<QRadioButton*>()) {
            if (r->text() == "Before") beforeEnabled = r->isEnabled();
        }
    });
    window->Action(ActionId::InsertPage)->trigger();
    EXPECT_FALSE(beforeEnabled);
}

TEST_F(MainWindowTest, ConvertOffersWhatTheObjectMayBecome) {
    OpenExample();
    Focus(&window->Tree());
    Select(window->Document().Tree().Root());
    std::vector<bool> enabled;
    AnswerNextDialog("Cancel", [&](QWidget* w) {
        for (QRadioButton* r : w->findChildren<QRadioButton*>()) enabled.push_back(r->isEnabled());
    });
    window->Action(ActionId::Convert)->trigger();
    // The radio buttons in dialog order: for the root only the first is enabled.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false}));
    SiteItem* about = Find("about");
    Select(about);
    AnswerNextDialog("OK", [](QWidget* w) {
        for (QRadioButton* r : w->findChildren<QRadioButton*>()) {
            if (r->text() == "Link") r->click();
        }
    });
    window->Action(ActionId::Convert)->trigger();
    EXPECT_EQ(about->Node()->m_nType, NODE_LINK);
    // The tree's icon follows the new type.
    EXPECT_EQ(about->Image(), GetNodeImage(NODE_LINK, false, IMAGE_NORMAL));
}

TEST_F(MainWindowTest, DeleteRefusesTheRootAndSelectsTheNextObject) {
    OpenExample();
    Focus(&window->Tree());
    Select(window->Document().Tree().Root());
    window->Document().SetModifiedFlag(false);
    QString text;
    AnswerNextMessageBox(QMessageBox::Ok, &text);
    // Delete on the root only shows a message.
    QTest::keyClick(&window->Tree(), Qt::Key_Delete);
    EXPECT_EQ(text, "You can't delete the root object.");
    EXPECT_FALSE(window->Document().IsModified());  // refused: nothing changed
    SiteItem* root = window->Document().Tree().Root();
    // The root's second child, so that a sibling follows it.
    SiteItem* middle = root->FirstChild()->Next();
    SiteItem* next = middle->Next();
    const std::size_t count = window->Document().Tree().Count();
    Select(middle);
    AnswerNextMessageBox(QMessageBox::Yes, &text);
    QTest::keyClick(&window->Tree(), Qt::Key_Delete);
    EXPECT_EQ(text, "Delete the current object and all it's sub-objects?");
    // After the delete, the following sibling becomes the selection in both the document and the
    // view.
    EXPECT_EQ(window->Document().Tree().Selection(), next);
    EXPECT_EQ(window->Tree().currentIndex(), Model().IndexOf(next));
    EXPECT_LT(window->Document().Tree().Count(), count);
    EXPECT_TRUE(window->Document().IsModified());

    // The object that follows is scrolled into view, wherever the tree was scrolled to.
    window->resize(500, 300);
    window->Tree().expandAll();
    SiteItem* last = root->LastChild();
    Select(last);
    // Scrolled to the top so the newly selected object has to be brought into view.
    window->Tree().scrollToTop();
    QApplication::processEvents();
    AnswerNextMessageBox(QMessageBox::Yes);
    window->Action(ActionId::Delete)->trigger();
    QApplication::processEvents();
    const QRect shown = window->Tree().visualRect(window->Tree().currentIndex());
    EXPECT_TRUE(window->Tree().viewport()->rect().contains(shown)) << shown.y();
}

// The in-place editor takes what the insert dialog's tag field takes: a character it refuses
// cuts the text there; a tag that another page's file has is refused with a message.
TEST_F(MainWindowTest, TagsAreEditedInPlaceWithTheTagFieldsCheck) {
    OpenExample();
    SiteItem* news = Find("news");
    Select(news);
    Focus(&window->Tree());
    // The first new tag is asked whether the home page's link follows it.
    AnswerNextMessageBox(QMessageBox::No);
    // Each pair is typed tag and resulting label. A 32nd character is dropped, refused characters
    // are cut, and an empty tag is not applied, so the label from the row before stays.
    for (const auto& [typed, expected] :
         {std::pair<std::string, std::string>{std::string(31, 'n'), std::string(31, 'n')},
          {std::string(32, 'x'), std::string(31, 'x')},  // the field holds 31
          {"", std::string(31, 'x')},
          {"a*b", "ab"},  // each refused character is cut, with a beep
          {"my news", "mynews"},
          {"wow!", "wow"},
          {"News2", "News2"}}) {
        // edit() opens the in-place QLineEdit and gives it the focus, which is why it is fetched
        // as the focus widget.
        window->Tree().edit(Model().IndexOf(news));
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // Select all and Delete clear the old label, so only the typed characters remain.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, QString::fromStdString(typed));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(news->Label(), expected) << typed;
    }
    QString text;
    AnswerNextMessageBox(QMessageBox::Ok, &text);
    window->Tree().edit(Model().IndexOf(news));
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // setText skips per-key checks; SITEMAP clashes with the sitemap page's file name even though
    // the case differs, so the label stays News2.
    editor->setText("SITEMAP");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(news->Label(), "News2");
    EXPECT_EQ(text,
              "The page Index/sitemap uses the file name of SITEMAP already. Please choose "
              "another tag.");
}

// A page renamed in the tree takes the links to it along when the user says Yes, in one step
// that Undo takes back whole; No renames it alone, Cancel keeps its tag.
TEST_F(MainWindowTest, RenamingAPageOffersToUpdateTheLinksToIt) {
    OpenExample();
    SiteItem* news = Find("news");
    const std::string home = window->Document().Tree().Root()->Node()->m_strText;
    // The home page links to news with "[$f]" after the tag and a fragment; the rename must keep
    // both.
    ASSERT_NE(home.find("href=\"news[$f]#summer\""), std::string::npos);
    // Registers the answer for the links question, then renames news through the Rename action and
    // the in-place editor. Returns the question's text, or an empty string when no editor opened.
    auto rename = [&](const QString& tag, QMessageBox::StandardButton answer) {
        QString question;
        OnNextModal([&question, answer](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            question = box->text();
            if (answer == QMessageBox::Yes) SaveScreenshot(box, "rename-update-links");
            box->button(answer)->click();
        });
        Select(news);
        Focus(&window->Tree());
        window->Action(ActionId::Rename)->trigger();
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(editor, nullptr);
        if (!editor) return question;
        editor->selectAll();
        QTest::keyClicks(editor, tag);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        return question;
    };
    const std::size_t steps = window->Document().Steps().UndoCount();
    // Cancel keeps the old tag and adds no undo step.
    EXPECT_EQ(rename("events", QMessageBox::Cancel), "Update 1 link in 1 object?");
    EXPECT_EQ(news->Label(), "news");
    EXPECT_EQ(window->Document().Steps().UndoCount(), steps);

    EXPECT_EQ(rename("events", QMessageBox::Yes), "Update 1 link in 1 object?");
    EXPECT_EQ(news->Label(), "events");
    std::string updated = home;
    // Only the four characters of "news" are replaced; "[$f]#summer" stays.
    updated.replace(updated.find("news[$f]"), 4, "events");
    EXPECT_EQ(window->Document().Tree().Root()->Node()->m_strText, updated);
    ASSERT_NE(window->Document().UndoStep(), nullptr);
    EXPECT_EQ(window->Document().UndoStep()->Name(), "Rename 'news'");
    // A single Undo takes back both the rename and the link update.
    ASSERT_TRUE(window->Document().Undo());
    EXPECT_EQ(news->Label(), "news");
    EXPECT_EQ(window->Document().Tree().Root()->Node()->m_strText, home);
    EXPECT_EQ(window->Document().Steps().UndoCount(), steps);

    // No renames the page but leaves the home page's text as it was.
    EXPECT_EQ(rename("latest", QMessageBox::No), "Update 1 link in 1 object?");
    EXPECT_EQ(news->Label(), "latest");
    EXPECT_EQ(window->Document().Tree().Root()->Node()->m_strText, home);
}

// Insert and Convert refuse to give an object a page's file name: the insert dialog stays open
// with the tag selected, and the message names the page that has the name.
TEST_F(MainWindowTest, NoCommandMakesTwoPagesShareAFile) {
    OpenExample();
    Select(Find("about"));
    Focus(&window->Tree());
    const std::size_t count = window->Document().Tree().Count();
    QString text, selected;
    bool stayed = false;
    // Runs inside the insert dialog. The message box for the refused tag is answered with the
    // dialog as its parent; the dialog must still be visible after OK, with the tag selected for
    // retyping.
    OnNextModal([&](QWidget* dialog) {
        TypeTag(dialog, "NEWS");
        AnswerNextMessageBox(QMessageBox::Ok, &text, dialog);
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (b->text() == "OK") b->click();
        }
        stayed = dialog->isVisible();
        if (auto* tag = dialog->findChild<QLineEdit*>()) selected = tag->selectedText();
        dialog->close();
    });
    window->Action(ActionId::InsertPage)->trigger();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(selected, "NEWS");
    EXPECT_EQ(text,
              "The page Index/news uses the file name of NEWS already. Please choose "
              "another tag.");
    // The refused insert adds nothing to the tree.
    EXPECT_EQ(window->Document().Tree().Count(), count);

    // A paragraph tagged like a page cannot become a page.
    SiteItem* summer = Find("summer");
    AnswerNextMessageBox(QMessageBox::No);  // the home page's link to it stays
    // Renaming a paragraph to a page's tag is allowed, since a paragraph has no file; only turning
    // it into a page is refused below.
    ASSERT_TRUE(window->Document().RenameItem(summer, "Juniors"));  // a paragraph may
    Select(summer);
    AnswerNextDialog("OK", [](QWidget* w) {
        for (QRadioButton* r : w->findChildren<QRadioButton*>()) {
            if (r->text() == "New page") r->click();
        }
    });
    AnswerNextMessageBox(QMessageBox::Ok, &text);
    window->Action(ActionId::Convert)->trigger();
    // Still a paragraph after the refused Convert.
    EXPECT_EQ(summer->Node()->m_nType, NODE_PARAGRAPH);
    EXPECT_EQ(text,
              "The page Index/juniors uses the file name of Juniors already. Please "
              "choose another tag.");
}

// The tree's commands from the keyboard: the context menu (Shift+F10 or the Menu key), the
// moves (Ctrl+arrows) and the object's properties (Alt+Enter).
TEST_F(MainWindowTest, TheTreeIsWorkedFromTheKeyboard) {
    OpenExample();
    SiteItem* root = window->Document().Tree().Root();
    SiteItem* news = Find("news");
    Select(news);
    Focus(&window->Tree());
    auto* menu = window->findChild<QMenu*>("treeMenu");
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) texts << a->text();
    }
    // The menu's command texts in order, separators left out.
    EXPECT_EQ(texts, (QStringList{"Insert Page", "Insert Paragraph", "Insert Link", "Convert",
                                  "Rename", "Delete", "Properties of the current object"}));
    // Both keys open the same context menu, and every command in it is enabled with news selected.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        QTest::keyClick(&window->Tree(), key, modifiers);
        QApplication::processEvents();
        EXPECT_TRUE(menu->isVisible()) << key;
        for (QAction* a : menu->actions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        SaveScreenshot(menu, "main-window-tree-menu");
        menu->hide();
        // Hiding the menu takes the focus away, so it is put back on the tree before the next key.
        Focus(&window->Tree());
    }

    auto rootChildren = [&] { return Children(root); };
    const std::vector<std::string> before = rootChildren();
    // Ctrl+Up swaps news with its previous sibling, and news stays selected in both the document
    // and the view.
    QTest::keyClick(&window->Tree(), Qt::Key_Up, Qt::ControlModifier);
    std::vector<std::string> expected = before;
    const auto at = std::find(expected.begin(), expected.end(), "news");
    std::iter_swap(at, at - 1);
    EXPECT_EQ(rootChildren(), expected);
    EXPECT_EQ(window->Document().Tree().Selection(), news);
    EXPECT_EQ(window->Tree().currentIndex(), Model().IndexOf(news));
    QTest::keyClick(&window->Tree(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(rootChildren(), before);
    // Ctrl+Right makes news a child of its previous sibling, "where"; Ctrl+Left puts it back right
    // after that sibling.
    QTest::keyClick(&window->Tree(), Qt::Key_Right, Qt::ControlModifier);  // into "where"
    EXPECT_EQ(news->Parent(), Find("where"));
    QTest::keyClick(&window->Tree(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(news->Parent(), root);
    EXPECT_EQ(news->Prev(), Find("where"));
    // Cleared so that the refused move below can be checked to change nothing.
    window->Document().SetModifiedFlag(false);
    Select(root);
    QTest::keyClick(&window->Tree(), Qt::Key_Down, Qt::ControlModifier);  // refused
    EXPECT_EQ(rootChildren(), before);
    EXPECT_FALSE(window->Document().IsModified());

    QString title;
    AnswerNextDialog("Cancel", [&](QWidget* w) { title = w->windowTitle(); });
    // Alt+Enter opens the properties dialog, recognised here only by having a window title.
    QTest::keyClick(&window->Tree(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(title.isEmpty());
}

TEST_F(MainWindowTest, DraggingMovesASubtreeOrBeepsWhenTheDropIsRefused) {
    OpenExample();
    SiteItem* root = window->Document().Tree().Root();
    SiteItem* links = Find("links");
    SiteItem* news = Find("news");
    ASSERT_TRUE(links && news);
    window->Tree().expandAll();
    QApplication::processEvents();
    auto centre = [&](SiteItem* item) {
        return window->Tree().visualRect(Model().IndexOf(item)).center();
    };
    QWidget* viewport = window->Tree().viewport();
    SiteItem* about = Find("about");
    Select(about);
    // On its own parent: refused, nothing moves, the selection stays.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(links));
    // A 20-pixel move away from the press starts the drag before the pointer reaches the target.
    QTest::mouseMove(viewport, centre(links) + QPoint(0, 20));
    QTest::mouseMove(viewport, centre(root));
    EXPECT_TRUE(window->Tree().Dragging());
    // While dragged, the item shows the dragged icon, and the model reports the row under the
    // pointer as the drop target.
    EXPECT_EQ(links->Image(), GetNodeImage(NODE_PAGE, false, IMAGE_DRAGGED));
    EXPECT_EQ(Model().DropTarget(), root);
    SaveScreenshot(window.get(), "main-window-drag");
    // links already sits under the root, so the drop is refused: the parent, the normal icon and
    // the selection all stay as they were.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(root));
    EXPECT_FALSE(window->Tree().Dragging());
    EXPECT_EQ(links->Parent(), root);
    EXPECT_EQ(links->Image(), GetNodeImage(NODE_PAGE, false, IMAGE_NORMAL));
    EXPECT_EQ(window->Document().Tree().Selection(), about);
    // A click without a drag selects.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(news));
    EXPECT_EQ(window->Document().Tree().Selection(), news);
    // Onto "news", as a child.
    window->Tree().expandAll();
    QApplication::processEvents();
    // Registered before the drag, because a drop onto news opens the position dialog; "As child"
    // is chosen there.
    AnswerNextDialog("OK", [](QWidget* w) {
        for (QRadioButton* r : w->findChildren<QRadioButton*>()) {
            if (r->text() == "As child") r->click();
        }
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(links));
    QTest::mouseMove(viewport, centre(links) + QPoint(0, -20));
    QTest::mouseMove(viewport, centre(news));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(news));
    // The same SiteItem pointer is now under news, and the model's index agrees with it.
    EXPECT_EQ(links->Parent(), news);  // the same item, moved
    EXPECT_EQ(Model().parent(Model().IndexOf(links)), Model().IndexOf(news));
    EXPECT_TRUE(window->Document().IsModified());
}

TEST_F(MainWindowTest, StyleButtonsToggleAndShowTheFocusedEditorsStyle) {
    OpenExample();
    SiteItem* news = Find("news");
    Select(news);
    CNode& node = *news->Node();
    // Style 0 and a load hint make the editors reload the node with no font or alignment.
    node.m_nTextStyle = 0;
    window->Document().UpdateAllViews(nullptr, HINT_LOAD);
    Focus(&window->Body());
    // With the body focused, text-format commands such as Bold and FontH2 are enabled, while
    // FontHidden and the tree's InsertPage are not.
    EXPECT_TRUE(window->Action(ActionId::FontH2)->isEnabled());
    EXPECT_FALSE(window->Action(ActionId::FontHidden)->isEnabled());
    EXPECT_TRUE(window->Action(ActionId::Bold)->isEnabled());
    EXPECT_FALSE(window->Action(ActionId::InsertPage)->isEnabled());
    // H1 then H2: the font buttons exclude each other, so only H2 stays checked.
    window->Action(ActionId::FontH1)->trigger();
    window->Action(ActionId::FontH2)->trigger();
    EXPECT_EQ(window->Body().CurrentStyle(), FONT_H2);  // the node has it at the next store
    EXPECT_TRUE(window->Action(ActionId::FontH2)->isChecked());
    EXPECT_FALSE(window->Action(ActionId::FontH1)->isChecked());
    // An H2 body shows in 16-point bold.
    EXPECT_EQ(window->Body().font().pointSize(), 16);
    EXPECT_TRUE(window->Body().font().bold());
    window->Action(ActionId::AlignLeft)->trigger();
    // A second AlignLeft unchecks it, which leaves no alignment at all.
    window->Action(ActionId::AlignLeft)->trigger();
    EXPECT_EQ(window->Body().CurrentStyle() & STYLE_ALIGN_MASK, ALIGN_NONE);
    window->Action(ActionId::AlignCenter)->trigger();
    EXPECT_EQ(window->Body().document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
    // Without wrapping the text is left-aligned.
    window->Action(ActionId::WordWrap)->trigger();
    EXPECT_FALSE(window->Action(ActionId::WordWrap)->isChecked());
    EXPECT_EQ(window->Body().document()->firstBlock().blockFormat().alignment(), Qt::AlignLeft);
    SaveScreenshot(window.get(), "main-window-nowrap");
    window->Action(ActionId::WordWrap)->trigger();
    // The title: hide twice clears the font; the tree unchecks all nine. The body's style went
    // into the object when the body lost the focus.
    Focus(&window->Title());
    // Moving the focus to the title stored the body's H2 and centre alignment in the node.
    EXPECT_EQ(node.m_nTextStyle, FONT_H2 | ALIGN_CENTER);
    EXPECT_TRUE(window->Action(ActionId::FontHidden)->isEnabled());
    EXPECT_FALSE(window->Action(ActionId::Bold)->isEnabled());
    // FontHidden twice: on, then off again, leaving no font bits.
    window->Action(ActionId::FontHidden)->trigger();
    EXPECT_EQ(window->Title().CurrentStyle() & STYLE_FONT_MASK, FONT_HIDDEN);
    EXPECT_TRUE(window->Action(ActionId::FontHidden)->isChecked());
    SaveScreenshot(window.get(), "main-window-hidden-title");
    window->Action(ActionId::FontHidden)->trigger();
    EXPECT_EQ(window->Title().CurrentStyle() & STYLE_FONT_MASK, 0);
    // H1 on the title, then focus to the tree: the title's style is stored in m_nNameStyle, and
    // the tree shows no style button checked.
    window->Action(ActionId::FontH1)->trigger();
    Focus(&window->Tree());
    for (const ActionId id : {ActionId::FontH1, ActionId::FontH2, ActionId::FontH3,
                              ActionId::FontH4, ActionId::FontNormal, ActionId::FontHidden,
                              ActionId::AlignLeft, ActionId::AlignCenter, ActionId::AlignRight}) {
        EXPECT_FALSE(window->Action(id)->isChecked()) << RowOf(id).name;
    }
    EXPECT_TRUE(window->Action(ActionId::InsertPage)->isEnabled());
    EXPECT_EQ(node.m_nNameStyle & STYLE_FONT_MASK, FONT_H1);
}

// A style button is one edit of the editor: Undo takes it back, and what was typed before it
// stays undoable.
TEST_F(MainWindowTest, StyleButtonsAreUndoneWithTheText) {
    OpenExample();
    Select(Find("news"));
    // Each case is a pane and a style button to press in it.
    for (const auto& [pane, button] : {std::pair<QString, ActionId>{"body", ActionId::FontH1},
                                       {"body", ActionId::AlignCenter},
                                       {"title", ActionId::FontHidden}}) {
        // Both editors are used through TextPane so the same steps run on either.
        TextPane& editor = pane == "body" ? static_cast<TextPane&>(window->Body())
                                          : static_cast<TextPane&>(window->Title());
        const char* name = RowOf(button).name;
        Focus(&editor);
        const std::int32_t style = editor.CurrentStyle();
        const QString text = editor.toPlainText();
        // The typing comes first, so Undo has an earlier step to keep.
        QTest::keyClicks(&editor, "xy");
        window->Action(button)->trigger();
        EXPECT_NE(editor.CurrentStyle(), style) << name;
        EXPECT_EQ(editor.toPlainText(), "xy" + text) << name;
        // The first Undo takes back only the style, and the typed text stays.
        window->Action(ActionId::Undo)->trigger();
        EXPECT_EQ(editor.CurrentStyle(), style) << name;
        // When the editor's first style was 0, the button must show unchecked again after the
        // Undo.
        EXPECT_TRUE(window->Action(button)->isChecked() == false || style != 0) << name;
        EXPECT_EQ(editor.toPlainText(), "xy" + text) << name;
        // The editor's own redo and undo re-apply and take back the style; the window's Undo then
        // takes back the typing.
        editor.redo();
        EXPECT_NE(editor.CurrentStyle(), style) << name;
        editor.undo();
        window->Action(ActionId::Undo)->trigger();  // the typing
        EXPECT_EQ(editor.toPlainText(), text) << name;
    }
}

TEST_F(MainWindowTest, TagsGoAroundTheSelectionAndCanBeUndone) {
    OpenExample();
    Select(Find("news"));
    BodyEditor& body = window->Body();
    Focus(&body);
    body.setPlainText("a nice day");
    QTextCursor c = body.textCursor();
    // Characters 2 to 6 of "a nice day" are "nice".
    c.setPosition(2);
    c.setPosition(6, QTextCursor::KeepAnchor);
    body.setTextCursor(c);
    window->Action(ActionId::Bold)->trigger();
    EXPECT_EQ(body.toPlainText(), "a <b>nice</b> day");
    EXPECT_EQ(body.textCursor().selectedText(), "nice");
    c.setPosition(0);
    body.setTextCursor(c);
    window->Action(ActionId::UnnumberedList)->trigger();
    // The list is inserted at position 0, before the text.
    EXPECT_EQ(body.toPlainText(), "\n<UL>\n<LI>\n</UL>a <b>nice</b> day");
    // "\n" + "<UL>" + "\n" + "<LI>" is 1 + 4 + 1 + 4 = 10, the position between <LI> and the line
    // break that follows it.
    EXPECT_EQ(body.textCursor().position(), 10);  // between the two
    window->Action(ActionId::Undo)->trigger();
    EXPECT_EQ(body.toPlainText(), "a <b>nice</b> day");
    window->Action(ActionId::Paragraph)->trigger();
    EXPECT_TRUE(body.toPlainText().contains("</p><p>"));
    // The link dialog's fields are told apart by accessible name: "x.htm" goes into the reference,
    // and "X" into the others.
    AnswerNextDialog("OK", [](QWidget* w) {
        for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
            QTest::keyClicks(e, e->accessibleName() == "Link reference" ? "x.htm" : "X");
        }
    });
    window->Action(ActionId::HtmlLink)->trigger();
    EXPECT_TRUE(body.toPlainText().contains("<A HREF=\"x.htm\">X</A>"))
        << body.toPlainText().toStdString();
}

TEST_F(MainWindowTest, ColoursOfThePageShowWhileTheTextIsNotBeingEdited) {
    OpenExample();
    SiteItem* news = Find("news");
    // The value is laid out as 0x00BBGGRR: blue CC, green FF, red FF, which the palette below
    // shows as QColor(FF, FF, CC).
    news->Node()->m_Info.m_crBackground = 0x00CCFFFF;  // light yellow
    Select(news);
    Focus(&window->Tree());
    EXPECT_EQ(window->Body().palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xCC));
    SaveScreenshot(window.get(), "main-window-example");
    // While the body has the focus it shows its own base colour, not the page's.
    Focus(&window->Body());
    EXPECT_NE(window->Body().palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xCC));
    Focus(&window->Tree());
    // Enabled by hand before the trigger; triggering it keeps the page colour off even when the
    // tree has the focus.
    window->Action(ActionId::Colors)->setEnabled(true);
    window->Action(ActionId::Colors)->trigger();
    EXPECT_NE(window->Body().palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xCC));
    SaveScreenshot(window.get(), "main-window-colours-off");
}

TEST_F(MainWindowTest, SaveKeepsWhatWasTypedAndClosingAModifiedSiteAsks) {
    OpenExample();
    SiteItem* news = Find("news");
    Select(news);
    Focus(&window->Title());
    window->Title().moveCursor(QTextCursor::End);
    QTest::keyClicks(&window->Title(), "!");
    const fs::path saved = dir / "site.fol";
    // The "!" typed in the title only becomes part of the saved file because SaveSite stores the
    // editors first.
    ASSERT_TRUE(window->SaveSite(saved));  // the title typed is stored first
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->windowTitle(), "site.fol[*] - Folio32");
    MainWindow other(kShare);
    // Opening the saved file in a second window checks that the title really reached the file.
    ASSERT_TRUE(other.OpenSite(saved));
    bool found = false;
    for (SiteItem* i = other.Document().Tree().Root(); i; i = SiteTree::NextInPreorder(i)) {
        found = found || (i->Label() == "news" && i->Node()->m_strName.ends_with("!"));
    }
    EXPECT_TRUE(found);
    // The saved file heads the recent files list as an absolute path.
    EXPECT_EQ(QSettings().value("RecentFiles").toStringList().first().toStdString(),
              fs::absolute(saved).string());

    // Typing makes the site modified again; Cancel on the close question keeps the window open.
    QTest::keyClicks(&window->Title(), "?");
    AnswerNextMessageBox(QMessageBox::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
}

// Another program saved the site after this window did: Save asks before it overwrites that;
// No keeps that program's file and this window's changes, Yes saves over it.
TEST_F(MainWindowTest, SavingOverAFileAnotherProgramChangedAsksFirst) {
    OpenExample();
    const fs::path saved = dir / "site.fol";
    ASSERT_TRUE(window->SaveSite(saved));
    // Stands for another program overwriting the file after this window saved it.
    WriteFile(saved, "another program's site");
    // The rename makes this window's site modified.
    ASSERT_TRUE(window->Document().RenameItem(window->Document().Tree().Root(), "Home"));
    QString text;
    AnswerNextMessageBox(QMessageBox::No, &text);
    // No makes SaveSite return false: the other program's bytes stay, and so does the modified
    // flag.
    EXPECT_FALSE(window->SaveSite(saved));  // and no message after the answer
    EXPECT_EQ(text.toStdString(), DocumentUI::ChangedFileQuestion(saved.string()));
    std::ifstream in(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another program's site");
    EXPECT_TRUE(window->isWindowModified());

    // Yes writes this window's site over the file, and the file read back has the renamed root.
    AnswerNextMessageBox(QMessageBox::Yes, &text);
    ASSERT_TRUE(window->SaveSite(saved));
    EXPECT_FALSE(window->isWindowModified());
    MainWindow other(kShare);
    ASSERT_TRUE(other.OpenSite(saved));
    EXPECT_EQ(other.Document().Tree().Root()->Label(), "Home");
}

TEST_F(MainWindowTest, F6MovesBetweenThePanesAndTheyHaveNames) {
    OpenExample();
    Focus(&window->Tree());
    // NextPane and PreviousPane go tree, title, body and back the other way.
    window->Action(ActionId::NextPane)->trigger();
    EXPECT_EQ(QApplication::focusWidget(), &window->Title());
    window->Action(ActionId::NextPane)->trigger();
    EXPECT_EQ(QApplication::focusWidget(), &window->Body());
    window->Action(ActionId::PreviousPane)->trigger();
    EXPECT_EQ(QApplication::focusWidget(), &window->Title());
    EXPECT_EQ(window->Tree().accessibleName(), "Site");
    EXPECT_EQ(window->Title().accessibleName(), "Title");
    EXPECT_EQ(window->Body().accessibleName(), "Text");
    auto* bar = window->findChild<QToolBar*>("toolbar");
    ASSERT_NE(bar, nullptr);
    QStringList tips;
    for (QAction* a : bar->actions()) tips << (a->isSeparator() ? "|" : a->toolTip());
    // 22 buttons and 6 separators between the 7 groups give 28 entries. The first group has three
    // buttons, so entry 3 is a separator.
    EXPECT_EQ(tips.size(), 28);  // 22 buttons in 7 groups
    EXPECT_EQ(tips[3], "|");
    // Compared letter for letter with the status tip the action carries.
    EXPECT_EQ(window->Action(ActionId::AlignCenter)->statusTip(), "Center aligmnent");
}

TEST_F(MainWindowTest, GenerateWritesThePagesOfTheOpenSite) {
    OpenExample();
    const fs::path out = dir / "out";
    fs::create_directories(out);
    // Sets the destination by the field's accessible name, then clicks Generate and Close in that
    // order, so the pages are written before the dialog closes.
    OnNextModal([&](QWidget* w) {
        for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
            if (e->accessibleName() == "Destination Directory")
                e->setText(QString::fromStdString(out.string()));
        }
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (b->text() == "&Generate") b->click();
        }
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (b->text() == "&Close") b->click();
        }
    });
    window->Action(ActionId::Generate)->trigger();
    EXPECT_TRUE(fs::exists(out / "index.htm"));
    // The destination used is kept in the document's generate settings.
    EXPECT_EQ(window->Document().GenerateSettings().m_strDestDir, out.string());
}

// File > New after a site keeps its author but not its destination; Save As gives a name typed
// without an extension the chosen type's; the saved site's first Generate proposes a folder
// named after its file, beside it, and says why.
TEST_F(MainWindowTest, ANewSiteGetsAFolderOfItsOwnAndSaveAsNamesItsType) {
    OpenExample();
    // Gives the example a destination, so the new site can be checked not to inherit it.
    CGenerateDlg settings = window->Document().GenerateSettings();
    settings.m_strDestDir = (dir / "old").string();
    window->Document().SetGenerateSettings(settings);
    const std::string author = window->Document().Properties().m_strAuthor;
    // Cleared so that NewSite does not ask about saving the example first.
    window->Document().SetModifiedFlag(false);
    AnswerNextDialog("OK");
    ASSERT_TRUE(window->NewSite());
    EXPECT_EQ(window->Document().Properties().m_strAuthor, author);
    EXPECT_EQ(window->Document().GenerateSettings().m_strDestDir, "");

    struct Case {
        const char* typed;
        QString filter;
        const char* saved;
    };
    // Each case is the typed name, the chosen file type filter and the file that must then exist.
    for (const Case& c : {Case{"club", "Folio Files (*.fol)", "club.fol"},
                          Case{"club2", "JSON sites (*.json)", "club2.json"}}) {
        OnNextModal([&](QWidget* w) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(chooser, nullptr);
            chooser->setDirectory(QString::fromStdString(dir.string()));
            chooser->selectNameFilter(c.filter);
            // Typed into the name field, as a user types it: selectFile() matches the name
            // against a listing that may not be read yet, and keeps the last name meanwhile.
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(c.typed);
            // accept is called through the meta-object, as the dialog's own OK would call it.
            QMetaObject::invokeMethod(chooser, "accept");
        });
        window->Action(ActionId::SaveAs)->trigger();
        EXPECT_EQ(window->SitePath(), dir / c.saved);
        EXPECT_TRUE(fs::exists(dir / c.saved)) << c.saved;
    }

    // The Generate dialog for the saved site: the proposed folder in its first field, and the note
    // in "destinationNote".
    std::string shown, note;
    OnNextModal([&](QWidget* w) {
        shown = w->findChild<QLineEdit*>()->text().toStdString();
        note = w->findChild<QLabel*>("destinationNote")->text().toStdString();
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (b->text() == "&Close") b->click();
        }
    });
    window->Action(ActionId::Generate)->trigger();
    // The last Save As made the file club2.json, so the proposal is a folder named after the
    // file's stem, beside it.
    EXPECT_EQ(shown, (dir / "club2").string());
    EXPECT_NE(note.find("no destination folder yet"), std::string::npos) << note;
    // The proposed folder is stored in the settings even though the dialog was only closed.
    EXPECT_EQ(window->Document().GenerateSettings().m_strDestDir, (dir / "club2").string());
}

TEST_F(MainWindowTest, AFileDroppedOnTheWindowIsOpened) {
    OpenExample();
    const fs::path copy = dir / "dropped.fol";
    ASSERT_TRUE(window->SaveSite(copy));
    // The rename and the cleared flag make the open site differ from the file without any save
    // question on the drop.
    window->Document().RenameItem(window->Document().Tree().Root(), "Changed");
    window->Document().SetModifiedFlag(false);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(copy.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window.get(), &enter);
    // The drag has to be accepted at enter, or no drop event follows.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window.get(), &drop);
    // The root's label comes from the dropped file again, and the window's path is that file's.
    EXPECT_EQ(window->Document().Tree().Root()->Label(), "Index");
    EXPECT_EQ(window->SitePath(), copy);
}

TEST_F(MainWindowTest, TabLeavesTheTreeAndF6GoesRoundThePanes) {
    OpenExample();
    Focus(&window->Tree());
    // Tab moves the focus out of the tree; it is not used inside it.
    QTest::keyClick(&window->Tree(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_FALSE(window->Tree().hasFocus());

    // Forward: tree, title, body, tree; backward the other way round.
    const std::vector<QWidget*> forward = {&window->Title(), &window->Body(), &window->Tree()};
    Focus(&window->Tree());
    for (QWidget* next : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QApplication::processEvents();
        EXPECT_TRUE(next->hasFocus());
    }
    const std::vector<QWidget*> backward = {&window->Body(), &window->Title(), &window->Tree()};
    for (QWidget* previous : backward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_TRUE(previous->hasFocus());
    }
}

}  // namespace
}  // namespace folio::test
