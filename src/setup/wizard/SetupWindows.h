// The windows of setup: the startup dialog while the system and the script are read, the
// installation wizard, and the progress dialog of the install run.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QWizard>
#include <array>
#include <functional>
#include <string>

#include "setup/Install.h"

namespace folio::setup {

// "Lark Install for Windows95 and NT": shown while the platform, the folders and the script
// are read.
class StartupDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit StartupDialog(QWidget* parent = nullptr);
};

// "Lark Install - Installing": the status, the file being installed and the progress bar,
// updated by the install run between its steps.
class ProgressDialog final : public QDialog, public InstallObserver {
    Q_OBJECT
  public:
    explicit ProgressDialog(QWidget* parent = nullptr);
    void Status(std::string_view text) override;
    void File(std::string_view text) override;
    void Range(int count) override;
    void Step() override;

  private:
    void Repaint();
    QLabel* status_;
    QLabel* file_;
    QProgressBar* progress_;
};

// "Lark Installation Wizard": five pages, one at a time, with Back, Next, Finish and Cancel.
class InstallSheet final : public QWizard {
    Q_OBJECT
  public:
    enum PageId { kWelcome, kType, kModules, kFolder, kFinish };
    // `acceptDest` is asked when the user leaves the destination page; false keeps the page
    // (it has shown why).
    explicit InstallSheet(const WizardDefaults& defaults, QWidget* parent = nullptr,
                          std::function<bool(const std::string&)> acceptDest = {});

    // What the pages hold; read after Finish.
    InstallChoices Choices() const;

  private:
    QLineEdit* dest_;
    std::array<QRadioButton*, 3> types_{};
    std::array<QCheckBox*, kModuleBoxes> boxes_{};
    QLineEdit* folder_;
    QListWidget* folders_;
};

}  // namespace folio::setup
