// setup with its windows, on the real widgets: the wizard's pages, defaults, jumps and button
// states, Cancel anywhere, and the system it leaves, compared with the unattended run of the
// same choices.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "QtTestSupport.h"
#include "SetupTestSupport.h"
#include "TestSupport.h"
#include "record/ProgmanClient.h"
#include "setup/wizard/SetupGui.h"
#include "setup/wizard/SetupWindows.h"

namespace folio::setup {
namespace {

using namespace folio::win;
using record::PmCreateGroup;
using setup::test::Difference;
using setup::test::Picture;
using setup::test::RootPicture;
using win::test::ScratchDir;

// Answers what setup's windows ask: runs `drive` on the wizard once, records the message
// boxes and answers them with OK, and saves a screenshot of the progress dialog.
class Autopilot {
  public:
    // The timer starts at once and fires every 5 ticks of the interval on whatever event loop is
    // running, so the Autopilot must exist before setup's windows open; the modal loops of the
    // wizard and of each message box keep it ticking.
    explicit Autopilot(std::function<void(InstallSheet&)> drive) : drive_(std::move(drive)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    std::vector<std::string> messages;
    // Set at the first answered box that finds a progress dialog visible, so only one progress
    // screenshot is saved per Autopilot.
    bool progressSeen = false;

  private:
    // Looks only at the active modal widget: the wizard gets `drive` once, guarded by driven_,
    // because it stays modal for the whole walk; a message box is recorded and closed with OK;
    // anything else modal is left alone.
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* sheet = qobject_cast<InstallSheet*>(modal); sheet && !driven_) {
            driven_ = true;
            drive_(*sheet);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.push_back(box->text().toStdString());
            // The progress dialog is searched for among the top-level windows, and a message box
            // during the run is the moment it is on screen.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<ProgressDialog*>(w) && w->isVisible() && !progressSeen) {
                    progressSeen = true;
                    folio::test::SaveScreenshot(w, "setup-progress");
                }
            }
            // Every box is answered with OK, which lets a run with a per-file message go on to its
            // final message.
            box->button(QMessageBox::Ok)->click();
        }
    }
    std::function<void(InstallSheet&)> drive_;
    // Makes `drive` run at most once per Autopilot, however many ticks see the wizard.
    bool driven_ = false;
    QTimer timer_;
};

// Searches all descendants of `w`, hidden ones included, and returns the first match in
// findChildren order; with no match the test is marked failed but goes on, and the caller gets
// nullptr.
template <class T>
T* Named(QWidget* w, const QString& name) {
    // By its name, or the start of it (a type button is heard with its description).
    for (T* c : w->findChildren<T*>()) {
        // The space after the name lets "Custom" match "Custom" followed by its description, but
        // not a longer word that starts with the same letters.
        if (c->accessibleName() == name || c->accessibleName().startsWith(name + " ")) return c;
    }
    ADD_FAILURE() << "no control named " << name.toStdString();
    return nullptr;
}

// Clicks the wizard's own button, so QWizard runs its page checks and jumps as it does for a
// user's click.
void Click(InstallSheet& s, QWizard::WizardButton b) { s.button(b)->click(); }

// Texts of the module boxes that are not hidden, in findChildren order, so the size is the number
// of boxes the page shows.
std::vector<std::string> VisibleBoxes(InstallSheet& s) {
    std::vector<std::string> names;
    QWidget* page = s.page(InstallSheet::kModules);
    for (QCheckBox* c : page->findChildren<QCheckBox*>()) {
        if (!c->isHidden()) names.push_back(c->text().toStdString());
    }
    return names;
}

// Each test runs once for each OsKind in the instantiation below.
class WizardTest : public ::testing::TestWithParam<OsKind> {
  protected:
    // A root with the example product, and a second one for the unattended run.
    void SetUp() override {
        // sys is used for the wizard run and other for the unattended run of the same choices;
        // both are fresh roots of one kind with the product as current directory, so
        // ExpectSameSystems can compare them.
        sys = win::test::NewRoot(dir, GetParam());
        test::PrepareProduct(*sys, dir.path() / "product");
        other = win::test::NewRoot(otherDir, GetParam());
        test::PrepareProduct(*other, otherDir.path() / "product");
    }
    // The Autopilot is built before RunSetupWithWindows, so its timer runs inside setup's event
    // loops; its messages are copied out before it goes out of scope, and `pilot`, when given,
    // points at this local only during the call.
    int RunWindows(std::function<void(InstallSheet&)> drive, Autopilot** pilot = nullptr) {
        Autopilot autopilot(std::move(drive));
        if (pilot) *pilot = &autopilot;
        const int rc = RunSetupWithWindows(*sys);
        messages = autopilot.messages;
        return rc;
    }
    // Maps the outcome to the wizard's exit code, 0 for Complete and 1 otherwise, so both kinds of
    // run are checked the same way.
    int RunUnattended(const InstallChoices& choices) {
        test::RecordingSink sink;
        SetupRun run(*other, sink);
        return run.Run(choices) == InstallOutcome::Complete ? 0 : 1;
    }
    // The same files, registry and groups. A shortcut holds its target's file times, which
    // differ between two runs; they are left out.
    void ExpectSameSystems() {
        auto picture = [](EmulatedWinSystem& s) {
            RootPicture p = Picture(s);
            for (auto& [name, bytes] : p.files) {
                // Zeroes 24 bytes from offset 28, the three 8-byte file times of the shell link
                // header; the size check, 28 + 24 = 52, keeps that range inside the bytes.
                if (name.ends_with(".lnk") && bytes.size() >= 52) bytes.replace(28, 24, 24, '\0');
            }
            return p;
        };
        // other is the expected side: an empty difference means the wizard and the unattended run
        // left the same files, registry and groups.
        EXPECT_EQ(Difference(picture(*other), picture(*sys)), "");
    }

    // Declared before the systems, so C++ destroys each EmulatedWinSystem before the ScratchDir
    // that holds its root.
    ScratchDir dir, otherDir;
    std::unique_ptr<EmulatedWinSystem> sys, other;
    std::vector<std::string> messages;
};

// Typical skips the modules page, so Next from the type page lands on the folder page and Back
// returns to the type page; the recorded ids trace welcome, type, folder, type, finish.
TEST_P(WizardTest, TypicalGoesStraightToTheFolderAndLeavesWhatTheUnattendedRunLeaves) {
    std::vector<int> pages;
    const int rc = RunWindows([&](InstallSheet& s) {
        EXPECT_EQ(s.windowTitle(), "Lark Installation Wizard");
        pages.push_back(s.currentId());
        // On the first page there is nothing to go back to, so Back is off.
        EXPECT_FALSE(s.button(QWizard::BackButton)->isEnabled());
        EXPECT_TRUE(s.button(QWizard::NextButton)->isEnabled());
        EXPECT_EQ(Named<QLineEdit>(&s, "Destination Path")->text().toStdString(),
                  test::DestDirOf(GetParam()));
        folio::test::SaveScreenshot(&s, "setup-welcome");
        Click(s, QWizard::NextButton);
        pages.push_back(s.currentId());
        EXPECT_TRUE(s.button(QWizard::BackButton)->isEnabled());
        folio::test::SaveScreenshot(&s, "setup-type");
        Click(s, QWizard::NextButton);
        pages.push_back(s.currentId());
        EXPECT_EQ(Named<QLineEdit>(&s, "Folder")->text(), "Folio Demo");
        folio::test::SaveScreenshot(&s, "setup-folder");
        Click(s, QWizard::BackButton);
        pages.push_back(s.currentId());
        // From the type page to the folder page, then from the folder page to the last page.
        Click(s, QWizard::NextButton);
        Click(s, QWizard::NextButton);
        pages.push_back(s.currentId());
        // The last page shows Finish in place of Next.
        EXPECT_TRUE(s.button(QWizard::FinishButton)->isVisible());
        EXPECT_FALSE(s.button(QWizard::NextButton)->isVisible());
        folio::test::SaveScreenshot(&s, "setup-finish");
        Click(s, QWizard::FinishButton);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(pages,
              (std::vector<int>{InstallSheet::kWelcome, InstallSheet::kType, InstallSheet::kFolder,
                                InstallSheet::kType, InstallSheet::kFinish}));
    // ASSERT rather than EXPECT, because back() on an empty vector must not run.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Installation complete. You can now run the installed program.");
    // Default-constructed choices must leave what the Typical walk with untouched defaults left.
    EXPECT_EQ(RunUnattended({}), 0);
    ExpectSameSystems();
}

// Ticks on the modules page must survive Back, a switch to Typical that jumps past the page, and a
// return to Custom.
TEST_P(WizardTest, CustomTicksSurviveBackAndADetourThroughAnotherType) {
    std::vector<std::string> boxes;
    const int rc = RunWindows([&](InstallSheet& s) {
        Click(s, QWizard::NextButton);
        Named<QRadioButton>(&s, "Custom")->click();
        Click(s, QWizard::NextButton);
        EXPECT_EQ(s.currentId(), InstallSheet::kModules);
        boxes = VisibleBoxes(s);
        folio::test::SaveScreenshot(&s, "setup-modules");
        // Untick the first box and tick the last one shown.
        QWidget* page = s.page(InstallSheet::kModules);
        // `all` holds every box, hidden ones included, and the test takes index boxes.size() - 1
        // of it as the last shown box; with three boxes shown that is all[2].
        const QList<QCheckBox*> all = page->findChildren<QCheckBox*>();
        // click() toggles, so the first box ends up unticked because it starts ticked, while
        // setChecked ticks the last box whatever it was before.
        all[0]->click();
        all[static_cast<qsizetype>(boxes.size()) - 1]->setChecked(true);
        Click(s, QWizard::BackButton);
        Named<QRadioButton>(&s, "Typical")->click();
        Click(s, QWizard::NextButton);
        EXPECT_EQ(s.currentId(), InstallSheet::kFolder);
        Click(s, QWizard::BackButton);
        Named<QRadioButton>(&s, "Custom")->click();
        Click(s, QWizard::NextButton);
        EXPECT_FALSE(all[0]->isChecked());
        EXPECT_TRUE(all[static_cast<qsizetype>(boxes.size()) - 1]->isChecked());
        // Next to the folder page and then Back must return to the modules page, because the type
        // is still Custom.
        Click(s, QWizard::NextButton);
        Click(s, QWizard::BackButton);
        EXPECT_EQ(s.currentId(), InstallSheet::kModules);
        Click(s, QWizard::NextButton);
        Click(s, QWizard::NextButton);
        Click(s, QWizard::FinishButton);
    });
    EXPECT_EQ(rc, 0);
    // The boxes read in list order: the script's last module first.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "Program");
    // The same ticks, unattended: the typical ones without the first, with the last.
    std::array<int, 10> ticks{};
    SetupRun probe(*other, *std::make_unique<test::RecordingSink>());
    // Prepare reads the product on the other root to get the defaults the wizard started from.
    ASSERT_TRUE(probe.Prepare());
    const WizardDefaults d = probe.Defaults();
    // Starts from the default ticks, taken one per module through BoxTicked, then makes the same
    // two changes the wizard made, at index 0 and at the last index; the array has ten slots, and
    // unused slots stay 0.
    for (std::size_t i = 0; i < d.moduleNames.size(); ++i) ticks[i] = BoxTicked(d.ticks[i]);
    ticks[0] = 0;
    ticks[d.moduleNames.size() - 1] = 1;
    InstallChoices choices;
    choices.installType = kCustom;
    choices.ticks = ticks;
    EXPECT_EQ(RunUnattended(choices), 0);
    ExpectSameSystems();
}

// Minimum, like Typical, skips the modules page, so Next from the type page goes to the folder
// page.
TEST_P(WizardTest, MinimumWithAnotherDestinationAndFolder) {
    const int rc = RunWindows([&](InstallSheet& s) {
        Named<QLineEdit>(&s, "Destination Path")->setText("C:\\Demo");
        Click(s, QWizard::NextButton);
        Named<QRadioButton>(&s, "Minimum")->click();
        Click(s, QWizard::NextButton);
        Named<QLineEdit>(&s, "Folder")->setText("My Demo");
        Click(s, QWizard::NextButton);
        Click(s, QWizard::FinishButton);
    });
    EXPECT_EQ(rc, 0);
    InstallChoices choices;
    choices.destDir = "C:\\Demo";
    choices.installType = kMinimum;
    choices.folderName = "My Demo";
    EXPECT_EQ(RunUnattended(choices), 0);
    ExpectSameSystems();
}

// Page ids rise in wizard order, so the loop visits each page from welcome to finish; each round
// starts a new setup on the same root and compares the root with a picture taken just before it.
TEST_P(WizardTest, CancelOnAnyPageChangesNothingAndSaysNothing) {
    for (int page = InstallSheet::kWelcome; page <= InstallSheet::kFinish; ++page) {
        const RootPicture before = Picture(*sys);
        const int rc = RunWindows([&](InstallSheet& s) {
            // The modules page is reached only with Custom chosen.
            if (page == InstallSheet::kModules) {
                Click(s, QWizard::NextButton);
                Named<QRadioButton>(&s, "Custom")->click();
            }
            while (s.currentId() != page && s.currentId() < page) Click(s, QWizard::NextButton);
            EXPECT_EQ(s.currentId(), page);
            Click(s, QWizard::CancelButton);
        });
        // Cancel must end with 1, show no box and leave the root exactly as pictured.
        EXPECT_EQ(rc, 1) << page;
        EXPECT_TRUE(messages.empty()) << page;
        EXPECT_EQ(Difference(before, Picture(*sys)), "") << page;
    }
}

TEST_P(WizardTest, TheKeyboardAloneInstalls) {
    const int rc = RunWindows([&](InstallSheet& s) {
        // Activating the sheet lets a widget in it take focus; if none has focus the key goes to
        // the sheet itself.
        s.activateWindow();
        // Return presses the default button: Next four times, then Finish.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s,
                            Qt::Key_Return);
        }
        EXPECT_EQ(s.currentId(), InstallSheet::kFinish);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s,
                        Qt::Key_Return);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(RunUnattended({}), 0);
    ExpectSameSystems();
}

// A failure before the wizard is a message box, and the run ends without a wizard and with
// nothing changed; a per-file message during the run lets it go on to its final message.
TEST_P(WizardTest, MessagesBeforeAndDuringTheRun) {
    // With the drive root as current directory, setup fails before it builds the wizard: rc is 1
    // and the only box is the open failure.
    ASSERT_EQ(sys->SetCurrentDirectory("C:\\"), ERROR_SUCCESS);  // no Setup.inf here
    const RootPicture before = Picture(*sys);
    bool wizardShown = false;
    EXPECT_EQ(RunWindows([&](InstallSheet& s) {
                  wizardShown = true;
                  // Closes the wizard if it ever appears; the test's real check is wizardShown.
                  s.reject();
              }),
              1);
    EXPECT_FALSE(wizardShown);
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to open file."});
    EXPECT_EQ(Difference(before, Picture(*sys)), "");

    // A second product folder becomes the current directory, and deleting README.TXT on the host
    // makes one copy fail while the rest of the run goes on.
    test::PrepareProduct(*sys, dir.path() / "broken");
    std::filesystem::remove(dir.path() / "broken" / "README.TXT");
    EXPECT_EQ(RunWindows([](InstallSheet& s) {
                  // Three Nexts follow the Typical path from the welcome page to the last page.
                  for (int i = 0; i < 3; ++i) Click(s, QWizard::NextButton);
                  Click(s, QWizard::FinishButton);
              }),
              1);  // a file could not be installed
    ASSERT_GE(messages.size(), 2u);
    // rfind with position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(messages.front().rfind("Failed to install file: ", 0), 0u) << messages.front();
    EXPECT_EQ(messages.back(), "Installation complete. You can now run the installed program.");
}

// The destination is checked as the user leaves its page: the message names the path, the
// page stays with the path selected, and a good path then goes on as before.
TEST_P(WizardTest, ADestinationNoFolderCanHaveKeepsItsPage) {
    // The paths hold a character not allowed, a part ending in a space, a part ending in a dot, a
    // drive that does not exist, no drive at all, and an empty part between two backslashes.
    const char* bad[] = {"C:\\Folio|Demo", "C:\\Folio Demo \\x", "C:\\Folio Demo.\\x",
                         "Q:\\Folio Demo", "Folio Demo",         "C:\\a\\\\b"};
    std::vector<std::string> shown;
    const int rc = RunWindows([&](InstallSheet& s) {
        auto* dest = Named<QLineEdit>(&s, "Destination Path");
        for (const char* path : bad) {
            dest->setText(QString::fromLatin1(path));
            // The box opens inside the click, while the autopilot is busy with the wizard.
            QString text;
            // The answer must be set up before the click, because the box runs its own loop inside
            // Click and would wait there; `text` receives its message.
            folio::test::AnswerNextMessageBox(QMessageBox::Ok, &text, &s);
            Click(s, QWizard::NextButton);
            shown.push_back(text.toStdString());
            EXPECT_EQ(s.currentId(), InstallSheet::kWelcome) << path;
            // The whole bad path stays selected, so typing replaces it.
            EXPECT_EQ(dest->selectedText(), QString::fromLatin1(path)) << path;
        }
        dest->setText("C:\\Demo");
        Click(s, QWizard::NextButton);
        EXPECT_EQ(s.currentId(), InstallSheet::kType);
        Click(s, QWizard::NextButton);
        Click(s, QWizard::NextButton);
        Click(s, QWizard::FinishButton);
    });
    EXPECT_EQ(rc, 0);
    // One message per bad path, and each must name the path it refused.
    ASSERT_EQ(shown.size(), std::size(bad));
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        EXPECT_NE(shown[i].find(bad[i]), std::string::npos) << shown[i];
    }
    EXPECT_EQ(shown[1],
              "The destination directory C:\\Folio Demo \\x is not a name a folder "
              "can have.");
    EXPECT_EQ(shown[3],
              "The drive Q: of the destination directory Q:\\Folio Demo does not "
              "exist.");
}

// Every window of setup, walked through QAccessible: each text, prompt, button and field is
// heard by the text it shows.
TEST_P(WizardTest, EveryWindowIsHeardAsItShows) {
    // The startup dialog is shown and checked on its own, outside a setup run.
    StartupDialog startup;
    startup.show();
    EXPECT_EQ(folio::test::LabelInNameProblems(&startup), std::vector<std::string>{});
    std::vector<int> walked;
    const int rc = RunWindows([&](InstallSheet& s) {
        Click(s, QWizard::NextButton);
        // Custom is chosen and kept so that the walk below passes through the modules page; its
        // accessible name carries a description, which is why Named matches by prefix.
        Named<QRadioButton>(&s, "Custom")->click();
        EXPECT_TRUE(Named<QRadioButton>(&s, "Custom")->accessibleName().contains("modules"));
        Click(s, QWizard::BackButton);
        // Checks each page as it shows and presses Next until the last page; with Custom that
        // makes five pages.
        for (;;) {
            walked.push_back(s.currentId());
            EXPECT_EQ(folio::test::LabelInNameProblems(&s), std::vector<std::string>{})
                << s.currentId();
            if (s.currentId() == InstallSheet::kFinish) break;
            Click(s, QWizard::NextButton);
        }
        Click(s, QWizard::FinishButton);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(walked,
              (std::vector<int>{InstallSheet::kWelcome, InstallSheet::kType, InstallSheet::kModules,
                                InstallSheet::kFolder, InstallSheet::kFinish}));
    // The progress dialog is given a status and a file by hand, so its labels have text to be
    // checked.
    ProgressDialog progress;
    progress.show();
    progress.Status("Copying files (Program)...");
    progress.File("C:\\Demo\\README.TXT");
    EXPECT_EQ(folio::test::LabelInNameProblems(&progress), std::vector<std::string>{});
}

// Each instance is named by the OsKindName of its kind.
INSTANTIATE_TEST_SUITE_P(Kinds, WizardTest, ::testing::Values(OS_WIN95, OS_NT351, OS_NT4),
                         [](const auto& p) { return std::string(OsKindName(p.param)); });

// The folder page's list: the user's program folders on Windows 95, Program Manager's groups
// on NT 3.51, sorted; the default name selected when it is one of them.
TEST(WizardFolders, ListsFoldersOrGroupsSorted) {
    // Only Windows 95, which reads folders, and NT 3.51, which reads Program Manager groups, are
    // checked here.
    for (const OsKind kind : {OS_WIN95, OS_NT351}) {
        ScratchDir dir;
        auto sys = win::test::NewRoot(dir, kind);
        test::PrepareProduct(*sys, dir.path() / "product");
        test::RecordingSink sink;
        if (kind == OS_WIN95) {
            for (const char* f : {"StartUp", "Folio Demo", "Accessories"}) {
                const Dword e =
                    sys->CreateDirectory(std::string("C:\\Windows\\Start Menu\\Programs\\") + f);
                // ERROR_ALREADY_EXISTS is accepted because a new root may already hold some of
                // these folders.
                ASSERT_TRUE(e == ERROR_SUCCESS || e == ERROR_ALREADY_EXISTS) << f;
            }
        } else {
            for (const char* g : {"Main", "Folio Demo", "Accessories"}) {
                // Each group is made through Program Manager, and the call must return 1.
                ASSERT_EQ(PmCreateGroup(*sys, sink, g), 1);
            }
        }
        SetupRun run(*sys, sink);
        ASSERT_TRUE(run.Prepare());
        // The sheet is built straight from the defaults, without RunSetupWithWindows, and the two
        // next() calls go from welcome through type to the folder page on the default type.
        InstallSheet sheet(run.Defaults());
        sheet.show();
        sheet.next();
        sheet.next();
        auto* list = Named<QListWidget>(&sheet, "Folders");
        QStringList names;
        for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
        QStringList sorted = names;
        sorted.sort(Qt::CaseInsensitive);
        // A case-insensitive sort of a copy must give the same order.
        EXPECT_EQ(names, sorted);
        EXPECT_TRUE(names.contains("Accessories")) << OsKindName(kind);
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text(), "Folio Demo");
        // Picking a row must write its text into the choices the sheet reports.
        list->setCurrentRow(static_cast<int>(names.indexOf("Accessories")));
        EXPECT_EQ(sheet.Choices().folderName, "Accessories");
        if (kind == OS_WIN95) folio::test::SaveScreenshot(&sheet, "setup-folder-list");
    }
}

// More than ten modules: ten boxes; the rest are installed in a custom installation whatever
// the boxes show.
TEST(WizardModules, TenBoxesAndTheRestAlwaysInstalled) {
    ScratchDir dir;
    auto sys = win::test::NewRoot(dir, OS_NT4);
    const std::filesystem::path src = dir.path() / "src";
    // Builds a product of twelve modules, M1 to M12, each with one file mN.txt written on the
    // host; Setup.inf, those files and Uninstall.exe make up the product folder, which becomes the
    // current directory.
    std::string script = "\x01T\x01 1\r\nProduct\r\nGroup\r\n1 1 1\r\n";
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        script +=
            "@\x01M" + n + "\x01 1 1 1 0 0 1 0\r\n\x01m" + n + ".txt\x01 \x01(NULL)\x01 0\r\n";
        win::test::WriteHost(src / ("m" + n + ".txt"), "module " + n);
    }
    win::test::WriteHost(src / "Setup.inf", script);
    win::test::WriteHost(src / "Uninstall.exe", "stand-in");
    sys->SetCurrentDirectory(*sys->WindowsPath(src));
    std::vector<std::string> boxes;
    // Built by hand before RunSetupWithWindows, as RunWindows does.
    Autopilot pilot([&](InstallSheet& s) {
        Click(s, QWizard::NextButton);
        Named<QRadioButton>(&s, "Custom")->click();
        Click(s, QWizard::NextButton);
        boxes = VisibleBoxes(s);
        // Every box is unticked, hidden ones included.
        for (QCheckBox* c : s.page(InstallSheet::kModules)->findChildren<QCheckBox*>()) {
            c->setChecked(false);
        }
        Click(s, QWizard::NextButton);
        Click(s, QWizard::NextButton);
        Click(s, QWizard::FinishButton);
    });
    EXPECT_EQ(RunSetupWithWindows(*sys), 0);
    // Ten boxes, last module first, from M12 down to M3; M1 and M2 get none.
    EXPECT_EQ(boxes, (std::vector<std::string>{"M12", "M11", "M10", "M9", "M8", "M7", "M6", "M5",
                                               "M4", "M3"}));
    for (int i = 1; i <= 12; ++i) {
        const bool there =
            sys->GetFileAttributes("C:\\Program Files\\Product\\m" + std::to_string(i) + ".txt") !=
            INVALID_FILE_ATTRIBUTES;
        // Only m1 and m2 are installed after every box was unticked: the modules without a box go
        // in anyway, and the ten unticked ones stay out.
        EXPECT_EQ(there, i <= 2) << i;
    }
}

}  // namespace
}  // namespace folio::setup
