// The "Find in Site" pane of the editor window on the real widgets, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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

namespace fs = std::filesystem;

// Build-defined folder from which a new MainWindow is created.
const fs::path kShare = FOLIO32_SHARE_DIR;

class FindPaneTest : public ExampleWindowTest {
  protected:
    FindPane& Pane() { return window->Find(); }
    // Labels carry '&' mnemonics, so they are compared with those removed; a missing box fails the
    // test and returns null.
    QCheckBox* Box(const QString& text) {
        for (QCheckBox* b : Pane().findChildren<QCheckBox*>()) {
            if (QString(b->text()).remove(QLatin1Char('&')) == text) return b;
        }
        ADD_FAILURE() << "no check box " << text.toStdString();
        return nullptr;
    }
    // Types the pattern into the pane, presses Enter and waits for the whole result list.
    void Search(const QString& pattern) {
        QLineEdit* field = Pane().PatternField();
        // Setting the text and pressing Return in the field starts the search, as a user would.
        field->setText(pattern);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        WaitForResults();
    }
    void WaitForResults() {
        // qWaitFor polls with its default timeout; an ASSERT here returns only from this helper,
        // and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Pane().Searching(); }));
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        // Each row's text joins its path, field and line with tabs, the form the tests compare
        // against.
        for (int r = 0; r < Pane().Results()->model()->rowCount(); ++r) {
            rows.push_back(FromQt(Pane().RowText(r)));
        }
        return rows;
    }
    std::string Selected(QTextEdit& editor) { return FromQt(editor.textCursor().selectedText()); }
    // TagPath joins the tags from the root down with '/', as in "Index/contact".
    std::string CurrentPath() { return TagPath(window->Document().Tree().Selection()); }
};

TEST_F(FindPaneTest, CtrlShiftFOpensThePaneAndTheResultsShowPathFieldAndLine) {
    EXPECT_FALSE(Pane().isVisible());
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Pane().isVisible());
    EXPECT_TRUE(Pane().PatternField()->hasFocus());
    // Find Next has nothing to go to before the first search.
    EXPECT_FALSE(Pane().FindNextAction()->isEnabled());

    Search("chess club");
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{
                  "Index\ttitle\tB\xE4renfels Chess Club",
                  "Index\ttext\t...lcome to the home page of the B\xE4renfels Chess Club. We "
                  "meet every Tuesday from 7 p.m. in the back room of the Caf\xE9 "
                  "Zentral, Hauptstra\xDF"
                  "e 12.</p>",
                  "Index/contact\ttext\t<p>\xA9 1998 B\xE4renfels Chess Club</p>",
              }));
    // Three rows fall in two objects: Index twice (title and text) and Index/contact once.
    EXPECT_EQ(FromQt(Pane().Status()->text()), "3 matches in 2 objects.");
    EXPECT_TRUE(Pane().FindNextAction()->isEnabled());
    // The line column marks the match.
    const QModelIndex line = Pane().Results()->model()->index(2, 2);
    // The two numbers lie ten apart, the length of the ten-character pattern "chess club".
    EXPECT_EQ(line.data(Qt::UserRole + 1).toPoint(), QPoint(20, 30));
    SaveScreenshot(window.get(), "find-in-site");
    EXPECT_EQ(AccessibilityProblems(&Pane()), std::vector<std::string>{});
}

// A long line shows as far as the window reaches, not cut short before; its tooltip holds what
// the row shows, wrapped.
TEST_F(FindPaneTest, TheLineColumnShowsTheLineToTheWindowsEdge) {
    std::string line = "Start: needle";
    while (line.size() < 1500) line += " and more words";
    // The CR LF ends the matching line, so the cell should hold only the first line.
    window->Document().Tree().Root()->Node()->m_strText = line + "\r\nsecond line";
    window->Document().UpdateAllViews(nullptr, HINT_LOAD);  // the editors show it
    Pane().show();
    Search("needle");
    ASSERT_EQ(Rows().size(), 1u);
    const QModelIndex cell = Pane().Results()->model()->index(0, 2);
    EXPECT_EQ(FromQt(cell.data(Qt::DisplayRole).toString()), line);
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(),
              WrappedToolTip(cell.data(Qt::DisplayRole).toString()));
    SaveScreenshot(window.get(), "find-in-site-long-line");
}

TEST_F(FindPaneTest, EnterDoubleClickAndF3ShowTheMatchInItsPane) {
    Pane().show();
    Search("chess club");
    QTreeView* results = Pane().Results();
    results->setFocus();
    // Row 2 is the match in the text of Index/contact.
    results->setCurrentIndex(results->model()->index(2, 0));
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(CurrentPath(), "Index/contact");
    EXPECT_TRUE(window->Body().hasFocus());
    // Enter moves the selection to that object, focuses the pane holding the match and selects the
    // matched text there.
    EXPECT_EQ(Selected(window->Body()), "Chess Club");

    // F3 goes round to the first result, in the title; Shift+F3 back to the last.
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_EQ(CurrentPath(), "Index");
    EXPECT_TRUE(window->Title().hasFocus());
    EXPECT_EQ(Selected(window->Title()), "Chess Club");
    QTest::keyClick(window.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(CurrentPath(), "Index/contact");

    // A match on the second line of a body text: the CR LF before it count as one character.
    Box("Titles")->setChecked(false);
    Search("Beginners");
    ASSERT_EQ(Rows().size(), 1u);
    const QRect rect = results->visualRect(results->model()->index(0, 0));
    // A first click makes the row current; the double-click then opens the match.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(CurrentPath(), "Index");
    EXPECT_EQ(Selected(window->Body()), "Beginners");

    // A match in a tag selects its object in the tree.
    Box("Texts")->setChecked(false);
    Search("juniors");
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_EQ(CurrentPath(), "Index/juniors");
    // A match in a tag has no text pane to show it in, so the tree gets the focus.
    EXPECT_TRUE(window->Tree().hasFocus());
}

TEST_F(FindPaneTest, OptionsAndFieldsNarrowTheSearch) {
    Pane().show();
    struct Case {
        QString pattern;
        std::vector<QString> boxesOn;
        std::vector<QString> boxesOff;
        std::size_t rows;
    };
    // The boxes are never reset between cases, so each case starts from the one before: the fifth
    // leaves only Tags on and finds nothing, and the sixth turns Texts back on with Titles still
    // off.
    const std::vector<Case> cases = {
        {"chess", {}, {}, 8},
        {"Chess", {"Match case"}, {}, 5},
        {"chess", {"Whole words"}, {"Match case"}, 6},
        {"chess\\w+", {"Regular expression"}, {"Whole words"}, 2},
        {"caf\xC3\xA9", {}, {"Regular expression", "Titles", "Texts"}, 0},
        {"caf\xC3\xA9", {"Texts"}, {}, 3},
    };
    for (const Case& c : cases) {
        for (const QString& b : c.boxesOn) Box(b)->setChecked(true);
        for (const QString& b : c.boxesOff) Box(b)->setChecked(false);
        Search(QString::fromUtf8(c.pattern.toUtf8()));
        EXPECT_EQ(Rows().size(), c.rows) << c.pattern.toStdString();
    }
    // The status belongs to the last case: its three rows lie in three objects.
    EXPECT_EQ(FromQt(Pane().Status()->text()), "3 matches in 3 objects.");
}

TEST_F(FindPaneTest, TheOptionsAreRememberedForTheNextWindow) {
    Box("Match case")->setChecked(true);
    Box("Tags")->setChecked(false);
    Search("chess");
    // The old window is discarded without its document showing unsaved changes.
    window->Document().SetModifiedFlag(false);
    // Pane() goes through `window`, so the boxes below are read from the new window's pane, which
    // loaded the stored options.
    window = std::make_unique<MainWindow>(kShare);
    EXPECT_TRUE(Box("Match case")->isChecked());
    EXPECT_FALSE(Box("Tags")->isChecked());
    // Titles was never unchecked, so it keeps its checked state.
    EXPECT_TRUE(Box("Titles")->isChecked());
}

TEST_F(FindPaneTest, APatternThatCannotBeSearchedIsRefusedWithAMessage) {
    Pane().show();
    QString text;
    // The message box text is copied into `text` so its wording can be checked.
    AnswerNextMessageBox(QMessageBox::Ok, &text);
    Search(QString::fromUtf8("a\xE2\x86\x92"));
    // The message names the code point the pattern holds.
    EXPECT_TRUE(text.contains("holds U+2192,")) << text.toStdString();
    Box("Regular expression")->setChecked(true);
    AnswerNextMessageBox(QMessageBox::Ok, &text);
    // An unclosed group is not a valid regular expression.
    Search("a(");
    EXPECT_TRUE(text.startsWith("The regular expression is not valid")) << text.toStdString();
    EXPECT_TRUE(Rows().empty());
}

// Titles and texts keep a letter Windows-1252 lacks as its reference; searched there alone, the
// letter finds it, and the match shows selected as the letter.
TEST_F(FindPaneTest, ALetterOutsideWindows1252IsFoundWhereItStandsAsAReference) {
    Pane().show();
    const QString city = QStringLiteral(u"\u0141\u00F3d\u017A");
    window->Title().setFocus();
    window->Title().moveCursor(QTextCursor::End);
    // The city goes into the title through the editor cursor, as typing would.
    window->Title().textCursor().insertText(QStringLiteral(" ") + city);
    QString text;
    AnswerNextMessageBox(QMessageBox::Ok, &text);
    Search(city);
    // With Tags on, the search is refused because such a letter cannot be in a tag.
    EXPECT_TRUE(text.contains("not in tags")) << text.toStdString();
    EXPECT_TRUE(Rows().empty());

    Box("Tags")->setChecked(false);
    Search(city);
    ASSERT_EQ(Rows().size(), 1u);
    QTreeView* results = Pane().Results();
    results->setFocus();
    results->setCurrentIndex(results->model()->index(0, 0));
    QTest::keyClick(results, Qt::Key_Return);
    // The selection shows the letters themselves, not the stored reference.
    EXPECT_EQ(window->Title().textCursor().selectedText(), city);
}

TEST_F(FindPaneTest, ResultsArriveInSlicesAndANewSearchCancelsTheOldOne) {
    // A site of 50,000 objects: three slices.
    SiteTree tree;
    CDocProperties defaults;
    SiteItem* root =
        tree.Insert(nullptr, InsertWhere::AtLast(), "Index", NewObjectNode(defaults, NODE_PAGE, 0));
    // Objects p1 to p49999 alternate: odd i gives "odd" (25000 objects), even i gives "even"
    // (24999 objects, p2 to p49998).
    for (int i = 1; i < 50000; ++i) {
        auto node = NewObjectNode(defaults, NODE_PARAGRAPH, 0);
        node->m_strText = i % 2 ? "odd" : "even";
        tree.Insert(root, InsertWhere::AtLast(), "p" + std::to_string(i), std::move(node));
    }
    window->Document().ReplaceSite(defaults, std::move(tree), "", "");
    Pane().show();
    // Only texts are searched, so the tags p1 and so on and the titles add no rows.
    Box("Tags")->setChecked(false);
    Box("Titles")->setChecked(false);
    QTest::keyClicks(Pane().PatternField(), "odd");
    QTest::keyClick(Pane().PatternField(), Qt::Key_Return);
    // The search goes on after Enter returns; results come in later slices.
    EXPECT_TRUE(Pane().Searching());
    // A single pass of the event loop lets one slice run.
    QTest::qWait(0);
    const int afterOneSlice = Pane().Results()->model()->rowCount();
    EXPECT_GT(afterOneSlice, 0);
    // Fewer than all 25000 "odd" rows: the search is not done after one slice.
    EXPECT_LT(afterOneSlice, 25000);

    Pane().PatternField()->setText("even");
    // Starting a new search drops the unfinished one and its rows.
    Pane().StartSearch();
    WaitForResults();
    // Exactly the 24999 "even" rows remain, with none of the old "odd" rows mixed in; the first is
    // p2.
    EXPECT_EQ(Pane().Results()->model()->rowCount(), 24999);
    EXPECT_EQ(FromQt(Pane().RowText(0)), "Index/p2\ttext\teven");
}

TEST_F(FindPaneTest, RemovingAnObjectClearsTheResults) {
    Pane().show();
    Search("chess");
    ASSERT_FALSE(Rows().empty());
    // Selects the root's last child, which DeleteCurrent removes once the question is answered
    // Yes.
    window->Document().SelectItem(window->Document().Tree().Root()->LastChild());
    AnswerNextMessageBox(QMessageBox::Yes);
    window->Document().DeleteCurrent();
    // The rows pointed into the site as it was, so deleting an object clears them.
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(FromQt(Pane().Status()->text()), "The site changed: search again.");
    QTest::keyClick(window.get(), Qt::Key_F3);  // nothing to go to, nothing happens
}

TEST_F(FindPaneTest, ReplaceAllAsksFirstAndListsTheSkippedObjects) {
    Pane().show();
    Pane().PatternField()->setText("Chess Club");
    Pane().ReplacementField()->setText("Club of Chess");
    Box("Match case")->setChecked(true);
    QString question;
    // Answering No leaves the site and the modified mark as they were.
    AnswerNextMessageBox(QMessageBox::No, &question);
    Pane().ReplaceAll();
    // Match case is on, so only the three exact matches count, in Index and Index/contact.
    EXPECT_EQ(FromQt(question), "Replace 3 matches in 2 objects?");
    EXPECT_EQ(window->Document().Tree().Root()->Node()->m_strName, "B\xE4renfels Chess Club");
    EXPECT_FALSE(window->isWindowModified());

    AnswerNextMessageBox(QMessageBox::Yes, &question);
    Pane().ReplaceAll();
    EXPECT_EQ(window->Document().Tree().Root()->Node()->m_strName, "B\xE4renfels Club of Chess");
    EXPECT_EQ(FromQt(Pane().Status()->text()), "Replaced 3 matches in 2 objects.");
    EXPECT_TRUE(window->isWindowModified());
    // One step: Undo takes the whole replacement back, Redo makes it again.
    EXPECT_EQ(window->Action(ActionId::Undo)->text(), "&Undo Replace in 2 objects");
    window->Action(ActionId::Undo)->trigger();
    EXPECT_EQ(window->Document().Tree().Root()->Node()->m_strName, "B\xE4renfels Chess Club");
    // Undo goes back to the state that was read, so the window is unmodified again.
    EXPECT_FALSE(window->isWindowModified());
    window->Action(ActionId::Redo)->trigger();
    EXPECT_EQ(window->Document().Tree().Root()->Node()->m_strName, "B\xE4renfels Club of Chess");

    // In tags: "news" -> "a b" is no tag, so that object is left and the list says why.
    Box("Titles")->setChecked(false);
    Box("Texts")->setChecked(false);
    Pane().PatternField()->setText("news");
    Pane().ReplacementField()->setText("a b");
    Pane().ReplaceAll();  // nothing to ask: nothing would change
    // The refused object is listed as a row with the reason in the line column.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Index/news\ttag\tSkipped: the new tag \"a b\" is not a valid tag (1 to "
                          "31 letters, digits, \"_\" or \"-\")."}));
    EXPECT_EQ(FromQt(Pane().Status()->text()),
              "Nothing to replace; skipped 1 object (see the list).");
    SaveScreenshot(window.get(), "find-in-site-replace-skipped");
}

// A tag replaced across the site takes the links to it along, and the question counts them.
TEST_F(FindPaneTest, ReplacingATagUpdatesTheLinksToIt) {
    Pane().show();
    Box("Titles")->setChecked(false);
    Box("Texts")->setChecked(false);
    Pane().PatternField()->setText("news");
    Pane().ReplacementField()->setText("events");
    QString question;
    AnswerNextMessageBox(QMessageBox::Yes, &question);
    Pane().ReplaceAll();
    // The question counts the tag match and, apart from it, the link in the home page that follows
    // the tag.
    EXPECT_EQ(FromQt(question), "Replace 1 match in 1 object and update 1 link in 1 object?");
    EXPECT_EQ(FromQt(Pane().Status()->text()),
              "Replaced 1 match in 1 object and updated 1 link in 1 object.");
    // A reference to the root's text string, so it shows the text both after the replacement and
    // after the undo.
    const std::string& home = window->Document().Tree().Root()->Node()->m_strText;
    EXPECT_NE(home.find("href=\"events[$f]#summer\""), std::string::npos) << home;
    window->Action(ActionId::Undo)->trigger();
    // Undo takes the link back to the old tag along with the tag itself.
    EXPECT_NE(home.find("href=\"news[$f]#summer\""), std::string::npos) << home;
}

}  // namespace
}  // namespace folio::test
