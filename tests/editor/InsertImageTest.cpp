// HTML > Insert Image on the real widgets: a picture chosen anywhere comes into the resource
// pictures folder, and the body text gets its tag with the picture's size.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "QtTestSupport.h"
#include "editor/MainWindow.h"
#include "qt/QtText.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

std::string Gif(int width, int height) {
    return std::string("GIF89a") + static_cast<char>(width) + '\0' + static_cast<char>(height) +
           '\0' + "rest of the picture";
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class InsertImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UseSettingsOfThisProcess(QStringLiteral("folio-insert-image-test"));
        std::random_device rd;
        dir = fs::temp_directory_path() / ("folio_image_" + std::to_string(rd()));
        resources = dir / "res";
        fs::create_directories(resources);
        window = std::make_unique<MainWindow>(resources);
        ASSERT_TRUE(window->OpenSite(fs::path(FOLIO32_SHARE_DIR) / "example" / "site.json"));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->Body().setFocus(Qt::OtherFocusReason);
        window->Body().clear();
        QApplication::processEvents();
    }
    void TearDown() override {
        window->Document().SetModifiedFlag(false);
        window.reset();
        fs::remove_all(dir);
    }

    // Runs Insert Image: in its dialog, picks `chosen` with "Browse..." (unless empty), types
    // the file name `typed` over it (unless empty) and the alternative text, then presses OK.
    // The question or message that may follow is answered with `answer`, its text kept.
    void InsertImage(const fs::path& chosen, const QString& typed, const QString& alt,
                     QMessageBox::StandardButton answer = QMessageBox::NoButton,
                     const std::string& screenshot = {}) {
        OnNextModal([&](QWidget* dialog) {
            if (!chosen.empty()) {
                OnNextModal(
                    [&](QWidget* w) {
                        auto* picker = qobject_cast<QFileDialog*>(w);
                        ASSERT_NE(picker, nullptr) << w->metaObject()->className();
                        // The whole path typed as the file name: the picker takes it without
                        // waiting for its listing of the folder.
                        auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                        ASSERT_NE(name, nullptr);
                        name->setText(QString::fromStdString(chosen.string()));
                        static_cast<QDialog*>(picker)->accept();  // as its Open button
                        if (picker->isVisible()) {
                            ADD_FAILURE() << "the picker did not take " << chosen;
                            picker->reject();
                        }
                    },
                    dialog);
                for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                    if (b->accessibleName() == "Browse...") b->click();
                }
            }
            for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) {
                if (e->accessibleName() == "Filename" && !typed.isEmpty()) e->setText(typed);
                if (e->accessibleName() == "Alternative text") QTest::keyClicks(e, alt);
            }
            if (!screenshot.empty()) SaveScreenshot(dialog, screenshot);
            if (answer != QMessageBox::NoButton) AnswerNextMessageBox(answer, &message, dialog);
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->text() == "OK") b->click();
            }
        });
        window->Action(ActionId::HtmlImage)->trigger();
    }
    std::string Body() { return FromQt(window->Body().toPlainText()); }

    fs::path dir, resources;
    std::unique_ptr<MainWindow> window;
    QString message;
};

TEST_F(InsertImageTest, AChosenPictureIsCopiedAndItsTagHasItsSize) {
    const fs::path chosen = dir / "camera" / "Club Logo.gif";
    WriteFile(chosen, Gif(88, 31));
    InsertImage(chosen, {}, QStringLiteral("Our \"club\""), QMessageBox::NoButton,
                "insert-image-chosen");
    EXPECT_EQ(Body(),
              "<IMG SRC=\"Club Logo.gif\" ALT=\"Our &quot;club&quot;\" WIDTH=\"88\" "
              "HEIGHT=\"31\">");
    EXPECT_EQ(ReadFile(resources / "images" / "Club Logo.gif"), Gif(88, 31));

    // The same picture again: nothing to ask, nothing to copy.
    window->Body().clear();
    InsertImage(chosen, {}, QString());
    EXPECT_EQ(Body(), "<IMG SRC=\"Club Logo.gif\" ALT=\"\" WIDTH=\"88\" HEIGHT=\"31\">");
}

TEST_F(InsertImageTest, ReplacingAPictureOfTheSameNameIsAskedFirst) {
    WriteFile(resources / "images" / "logo.gif", Gif(1, 1));
    const fs::path chosen = dir / "new" / "LOGO.GIF";
    WriteFile(chosen, Gif(5, 7));

    InsertImage(chosen, {}, QStringLiteral("Logo"), QMessageBox::No);
    EXPECT_TRUE(message.contains(QStringLiteral("LOGO.GIF"))) << message.toStdString();
    EXPECT_EQ(Body(), "");
    EXPECT_EQ(ReadFile(resources / "images" / "logo.gif"), Gif(1, 1));

    message.clear();
    InsertImage(chosen, {}, QStringLiteral("Logo"), QMessageBox::Yes);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Body(), "<IMG SRC=\"LOGO.GIF\" ALT=\"Logo\" WIDTH=\"5\" HEIGHT=\"7\">");
    EXPECT_EQ(ReadFile(resources / "images" / "logo.gif"), Gif(5, 7));
}

TEST_F(InsertImageTest, ANameGenerationWouldNotReadIsRefused) {
    const fs::path chosen = dir / "camera" / "photo.gif~";
    WriteFile(chosen, Gif(2, 2));
    InsertImage(chosen, {}, QString(), QMessageBox::Ok);
    EXPECT_TRUE(message.contains(QStringLiteral("photo.gif~ is refused"))) << message.toStdString();
    EXPECT_EQ(Body(), "");
    EXPECT_FALSE(fs::exists(resources / "images"));
}

// A name typed in place of a chosen one is the picture of the pictures folder by that name.
TEST_F(InsertImageTest, ATypedNameTakesTheSizeOfThePictureOfThatName) {
    WriteFile(resources / "images" / "Plan.gif", Gif(40, 30));
    const fs::path chosen = dir / "camera" / "other.gif";
    WriteFile(chosen, Gif(9, 9));
    InsertImage(chosen, QStringLiteral("plan.gif"), QStringLiteral("Plan"));
    EXPECT_EQ(Body(), "<IMG SRC=\"plan.gif\" ALT=\"Plan\" WIDTH=\"40\" HEIGHT=\"30\">");
    EXPECT_FALSE(fs::exists(resources / "images" / "other.gif"));
    window->Body().clear();
    InsertImage({}, QStringLiteral("http://x.example/a.gif"), QStringLiteral("A"));
    EXPECT_EQ(Body(), "<IMG SRC=\"http://x.example/a.gif\" ALT=\"A\">");
}

}  // namespace
}  // namespace folio::test
