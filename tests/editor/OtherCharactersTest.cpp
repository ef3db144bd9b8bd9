// Characters Windows-1252 cannot hold, typed and pasted into the real widgets: kept in titles and
// body texts as numeric references and shown as themselves, refused with a message in a tag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <random>

#include "ExampleWindowTest.h"
#include "editor/SiteTreeModel.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

// "Łódź" and "Ελλάδα" as the keyboard and the clipboard give them, and as the site keeps them.
const QString kCity = QStringLiteral(u"\u0141\u00F3d\u017A");
const std::string kCityStored = "&#321;\xF3\x64&#378;";
const QString kCountry = QStringLiteral(u"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1");
const std::string kCountryStored = "&#917;&#955;&#955;&#940;&#948;&#945;";

// Types `text` key by key; a letter beyond ASCII comes as from a keyboard layout that has it
// (QTest types ASCII only).
void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &key);
        }
    }
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OtherCharactersTest : public ExampleWindowTest {
  protected:
    void SetUp() override {
        ExampleWindowTest::SetUp();
        std::random_device rd;
        dir = fs::temp_directory_path() / ("folio_chars_" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        ExampleWindowTest::TearDown();
        fs::remove_all(dir);
    }
    static SiteItem* Find(MainWindow& w, const std::string& tag) {
        for (SiteItem* i = w.Document().Tree().Root(); i; i = SiteTree::NextInPreorder(i)) {
            if (i->Label() == tag) return i;
        }
        return nullptr;
    }
    static void Select(MainWindow& w, SiteItem* item) {
        auto& model = *static_cast<SiteTreeModel*>(w.Tree().model());
        w.Tree().setCurrentIndex(model.IndexOf(item));
        QApplication::processEvents();
    }
    static void Focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Types `text` at the end of `pane`.
    static void TypeAtEnd(QTextEdit& pane, const QString& text) {
        Focus(&pane);
        pane.moveCursor(QTextCursor::End);
        TypeKeys(&pane, text);
    }

    fs::path dir;
};

TEST_F(OtherCharactersTest, TypedAndPastedLettersSurviveSaveReloadAndGeneration) {
    SiteItem* news = Find(*window, "news");
    ASSERT_NE(news, nullptr);
    Select(*window, news);
    const std::string title = news->Node()->m_strName;
    const std::string text = news->Node()->m_strText;
    TypeAtEnd(window->Title(), " " + kCity);
    QApplication::clipboard()->setText(kCountry);
    Focus(&window->Body());
    window->Body().moveCursor(QTextCursor::End);
    QTest::keyClick(&window->Body(), Qt::Key_Space);
    QTest::keyClick(&window->Body(), Qt::Key_V, Qt::ControlModifier);
    SaveScreenshot(window.get(), "other-characters");

    const fs::path saved = dir / "site.fol";
    ASSERT_TRUE(window->SaveSite(saved));
    EXPECT_EQ(news->Node()->m_strName, title + " " + kCityStored);
    EXPECT_EQ(news->Node()->m_strText, text + " " + kCountryStored);

    MainWindow other(FOLIO32_SHARE_DIR);
    ASSERT_TRUE(other.OpenSite(saved));
    other.show();
    SiteItem* reloaded = Find(other, "news");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Node()->m_strName, title + " " + kCityStored);
    Select(other, reloaded);
    EXPECT_TRUE(other.Title().toPlainText().endsWith(" " + kCity))
        << other.Title().toPlainText().toStdString();
    EXPECT_TRUE(other.Body().toPlainText().endsWith(" " + kCountry));
    // Shown as the letters, stored again as the references.
    TypeAtEnd(other.Title(), QStringLiteral("!"));
    Select(other, other.Document().Tree().Root());
    EXPECT_EQ(reloaded->Node()->m_strName, title + " " + kCityStored + "!");
    other.Document().SetModifiedFlag(false);

    // The pages of the saved site, as the command line generates them.
    const fs::path out = dir / "out";
    QProcess generate;
    generate.start(QStringLiteral(FOLIO32_BIN_DIR "/folio32"),
                   {QStringLiteral("generate"), QString::fromStdString(saved.string()),
                    QStringLiteral("--dest"), QString::fromStdString(out.string()),
                    QStringLiteral("--resources"), QStringLiteral(FOLIO32_SHARE_DIR),
                    QStringLiteral("--quiet")});
    ASSERT_TRUE(generate.waitForFinished(60000));
    EXPECT_EQ(generate.exitCode(), 0) << generate.readAllStandardError().toStdString();
    bool titleFound = false, textFound = false;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string page = ReadFile(entry.path());
        titleFound = titleFound || page.find(title + " " + kCityStored) != std::string::npos;
        textFound = textFound || page.find(kCountryStored) != std::string::npos;
    }
    EXPECT_TRUE(titleFound);
    EXPECT_TRUE(textFound);
}

// A reference typed as text is stored as typed and stays so through any number of reloads;
// only the form the editor writes, naming a character Windows-1252 lacks, shows decoded.
TEST_F(OtherCharactersTest, ReferencesTypedAsTextAreStoredAsTyped) {
    SiteItem* news = Find(*window, "news");
    ASSERT_NE(news, nullptr);
    struct Case {
        QString typed;
        QString shownAfterReload;
    } cases[] = {
        {QStringLiteral("&#65; &#x141; &#0321; &amp;"),
         QStringLiteral("&#65; &#x141; &#0321; &amp;")},
        {QStringLiteral("&#321;"), QStringLiteral(u"\u0141")},
        {QStringLiteral("&#8288;&#8233;"), QStringLiteral("&#8288;&#8233;")},
    };
    for (const Case& c : cases) {
        Select(*window, news);
        window->Body().clear();
        TypeAtEnd(window->Body(), c.typed);
        Select(*window, window->Document().Tree().Root());
        EXPECT_EQ(news->Node()->m_strText, c.typed.toStdString());
        Select(*window, news);
        EXPECT_EQ(window->Body().toPlainText(), c.shownAfterReload);
        Select(*window, window->Document().Tree().Root());
        EXPECT_EQ(news->Node()->m_strText, c.typed.toStdString());
    }
}

// A tag has no references: the letter is taken out as it is typed, with a tip that names it.
TEST_F(OtherCharactersTest, ATagRefusesThemWithAMessageThatNamesThem) {
    SiteItem* news = Find(*window, "news");
    ASSERT_NE(news, nullptr);
    Select(*window, news);
    Focus(&window->Tree());
    auto& model = *static_cast<SiteTreeModel*>(window->Tree().model());
    window->Tree().edit(model.IndexOf(news));
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    TypeKeys(editor, QStringLiteral(u"L\u0141x"));
    EXPECT_EQ(QToolTip::text(),
              QStringLiteral(u"The character \"\u0141\" (U+0141) cannot be stored in a tag."));
    EXPECT_EQ(editor->text(), QStringLiteral("Lx"));
    AnswerNextMessageBox(QMessageBox::No);  // the home page's link to it stays
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(news->Label(), "Lx");
}

}  // namespace
}  // namespace folio::test
