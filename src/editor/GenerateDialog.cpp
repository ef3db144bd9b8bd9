/*
 * Runs the Generate HTML pages dialog. It loads the generate record into its controls and lets the
 * user pick a destination folder. On Generate it stores the controls back, checks the destination
 * and runs a PageGenerator to the end inside the click handler. The nested Reporter passes the
 * generator's file, tag, progress and log updates to the dialog's widgets and lets the event loop
 * repaint between steps. ownDest_ follows the folder that holds this site's own pages, and every
 * new destination is checked against it before a run.
 */
#include "editor/GenerateDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "editor/SiteDestination.h"
#include "platform/CodePage.h"
#include "platform/Host.h"
#include "qt/QtText.h"

namespace folio {

// Shows the run in the dialog. The run goes on in the button's handler, as the original's did;
// the dialog repaints between steps while user input waits until the run has ended.
class GenerateDialog::Reporter final : public GenerateReporter {
  public:
    // The clock starts with the run, so the first throttled repaint waits until 30 ms have passed.
    explicit Reporter(GenerateDialog& d) : d_(d) { clock_.start(); }

    void SetCurrentFile(std::string_view text) override {
        d_.currentFile_->setText(ToQt(text));
        Repaint();
    }
    void SetCurrentTag(std::string_view text) override {
        d_.currentTag_->setText(ToQt(text));
        Repaint();
    }
    void SetProgressRange(int low, int high) override { d_.progress_->setRange(low, high); }
    void StepProgress() override {
        // Clamped at the maximum, so steps beyond the announced range leave the bar full.
        d_.progress_->setValue(std::min(d_.progress_->value() + 1, d_.progress_->maximum()));
        Repaint();
    }
    void SetProgressPos(int pos) override {
        d_.progress_->setValue(pos);
        // A position set outright repaints at once, bypassing the 30 ms wait.
        Repaint(true);
    }
    void ShowLog(std::string_view log) override {
        QString text = ToQt(log);
        // Windows line ends become single newlines before the log is shown.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        d_.log_->setPlainText(text);
    }

  private:
    // At most every 30 ms, so that a large site is not slowed down by painting.
    void Repaint(bool now = false) {
        // Between repaints the calls only change the widgets' values. The latest values appear at
        // the next repaint that passes.
        if (!now && clock_.elapsed() < 30) return;
        clock_.restart();
        // Clicks and keys stay queued during the run. The Generate and Close buttons are disabled
        // as well.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    GenerateDialog& d_;
    QElapsedTimer clock_;
};

// ownDest_ starts as the saved destination, before StartingDestinationOf may propose a different
// folder for the field.
GenerateDialog::GenerateDialog(CGenerateDlg& settings, const SiteTree& tree,
                               const CDocProperties& properties,
                               const std::filesystem::path& resources, GeneratorProgram& program,
                               QWidget* parent, const std::filesystem::path& siteFile)
    : QDialog(parent),
      settings_(settings),
      tree_(tree),
      properties_(properties),
      resources_(resources),
      program_(program),
      messages_(this),
      ownDest_(settings.m_strDestDir) {
    setWindowTitle(QStringLiteral("Generate HTML pages"));
    setAccessibleName(windowTitle());
    setModal(true);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("destinationNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->hide();
    auto* destLabel = new QLabel(QStringLiteral("Destination Directory"), this);
    dest_ = new QLineEdit(this);
    dest_->setAccessibleName(destLabel->text());
    destLabel->setBuddy(dest_);
    lowercase_ = new QCheckBox(
        QStringLiteral("Convert all filenames and file references to lowercase"), this);
    lowercase_->setAccessibleName(lowercase_->text());
    auto* fileType = new QGroupBox(QStringLiteral("File type"), this);
    htm_ = new QRadioButton(QStringLiteral(".htm"), fileType);
    html_ = new QRadioButton(QStringLiteral(".html"), fileType);
    htm_->setAccessibleName(QStringLiteral("File type .htm"));
    html_->setAccessibleName(QStringLiteral("File type .html"));
    auto* fileTypeLayout = new QHBoxLayout(fileType);
    fileTypeLayout->addWidget(htm_);
    fileTypeLayout->addWidget(html_);
    fileTypeLayout->addStretch();
    clear_ = new QCheckBox(QStringLiteral("Clear destination directory"), this);
    clear_->setAccessibleName(clear_->text());
    clear_->setEnabled(false);
    accessible_ = new QCheckBox(QString::fromLatin1(kAccessibleSettingText), this);
    accessible_->setAccessibleName(accessible_->text());
    accessible_->setToolTip(QStringLiteral(
        "Pages that validate as HTML 4.01: decoration pictures get an empty ALT, icons their "
        "object's title, image map areas their target"));
    auto* explanation = new QLabel(
        QStringLiteral("This action will create your actual HTML files from the information you "
                       "have provided. Please use a dedicated destination directory. The HTML "
                       "generator will create all the pages, and copy the images you have used "
                       "into the destination directory."),
        this);
    explanation->setWordWrap(true);
    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    log_->setAccessibleName(QStringLiteral("Generation log"));
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setMinimumHeight(60);
    // The status lines are heard by what they show: the file, the tag, "Done...".
    currentFile_ = new QLabel(QStringLiteral("Current file"), this);
    currentFile_->setObjectName(QStringLiteral("currentFile"));
    currentTag_ = new QLabel(QStringLiteral("Current tag"), this);
    currentTag_->setObjectName(QStringLiteral("currentTag"));
    for (QLabel* line : {currentFile_, currentTag_}) {
        line->setTextFormat(Qt::PlainText);
        line->setMinimumWidth(200);
        // The Ignored horizontal policy keeps long file names and tags from widening the dialog.
        // The labels are cut off instead, down to 200 wide.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(QStringLiteral("Progress"));
    browse_ = new QPushButton(QStringLiteral("Browse..."), this);
    browse_->setAccessibleName(QStringLiteral("Browse... for the destination directory"));
    progress_->setTextVisible(false);
    progress_->setValue(0);
    generate_ = new QPushButton(QStringLiteral("&Generate"), this);
    generate_->setAccessibleName(QStringLiteral("Generate"));
    generate_->setDefault(true);
    close_ = new QPushButton(QStringLiteral("&Close"), this);
    close_->setAccessibleName(QStringLiteral("Close"));

    auto* destRow = new QHBoxLayout;
    destRow->addWidget(destLabel);
    destRow->addWidget(dest_, 1);
    destRow->addWidget(browse_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(generate_);
    buttons->addWidget(close_);
    buttons->addStretch();
    // One column of settings, so that the dialog fits a small screen (640 by 512 points: a
    // 1280 by 1024 screen at twice the scale).
    auto* settingsColumn = new QVBoxLayout;
    settingsColumn->addWidget(note_);
    settingsColumn->addLayout(destRow);
    settingsColumn->addWidget(lowercase_);
    settingsColumn->addWidget(clear_);
    settingsColumn->addWidget(accessible_);
    settingsColumn->addWidget(fileType);
    settingsColumn->addWidget(explanation);
    auto* top = new QHBoxLayout;
    top->addLayout(settingsColumn, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(log_, 1);
    layout->addWidget(currentFile_);
    layout->addWidget(currentTag_);
    layout->addWidget(progress_);

    connect(generate_, &QPushButton::clicked, this, [this] { OnDogenerte(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(browse_, &QPushButton::clicked, this, &GenerateDialog::Browse);
    // Load sets every control, the destination field included. The field is then set again from
    // StartingDestinationOf, which may replace the saved folder.
    Load();
    // A saved destination that names no folder here is replaced by a proposal, and said why,
    // rather than left for the run to fail on.
    const std::filesystem::path documents =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    const StartingDestination start =
        StartingDestinationOf(settings_.m_strDestDir, siteFile, documents);
    dest_->setText(ToQt(start.dest));
    // An empty note hides the line.
    ShowNote(start.note);
    resize(560, 420);
}

void GenerateDialog::ShowNote(const std::string& text) {
    note_->setText(ToQt(text));
    note_->setVisible(!text.empty());
}

void GenerateDialog::Load() {
    dest_->setText(ToQt(settings_.m_strDestDir));
    lowercase_->setChecked(settings_.m_bLowercase != 0);
    clear_->setChecked(settings_.m_bClearDestDir != 0);
    // File type 0 checks .htm and 1 checks .html. Any other value leaves both unchecked.
    htm_->setChecked(settings_.m_nFileType == 0);
    html_->setChecked(settings_.m_nFileType == 1);
    accessible_->setChecked(settings_.m_bAccessible != 0);
}

bool GenerateDialog::Store() {
    // FromQtField counts in refused the characters it could not store. On any refusal the record
    // stays unchanged, and the field is focused with its text selected for correction.
    std::uint32_t refused = 0;
    std::string dest = FromQtField(dest_->text(), refused);
    if (refused != 0) {
        messages_.Show(UnstorableCharacterMessage(refused, "a folder name"), {},
                       MsgIcon::Exclamation, MsgButtons::Ok);
        dest_->setFocus(Qt::OtherFocusReason);
        dest_->selectAll();
        return false;
    }
    settings_.m_strDestDir = std::move(dest);
    settings_.m_bLowercase = lowercase_->isChecked() ? 1 : 0;
    settings_.m_bClearDestDir = clear_->isChecked() ? 1 : 0;
    // With neither button checked, -1 is stored, which Load turns back into both unchecked.
    settings_.m_nFileType = html_->isChecked() ? 1 : htm_->isChecked() ? 0 : -1;
    settings_.m_bAccessible = accessible_->isChecked() ? 1 : 0;
    return true;
}

void GenerateDialog::Browse() {
    QFileDialog chooser(this, QStringLiteral("Destination Directory"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // The chooser opens at the destination only when FindDestination finds that folder. Otherwise
    // it keeps the dialog's default folder.
    const GenFiles files(resources_);
    if (const std::optional<std::filesystem::path> now =
            files.FindDestination(FromQt(dest_->text()))) {
        chooser.setDirectory(QString::fromStdString(now->string()));
    }
    // Cancelling, or a selection with no entries, leaves the field as it was.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    dest_->setText(chooser.selectedFiles().first());
}

GenerateResult GenerateDialog::OnDogenerte() {
    // Store has already shown its message.
    if (!Store()) return GenerateResult::Aborted;
    // The destination is checked against ownDest_. A refused run writes nothing, and its reason
    // takes the note line.
    if (const std::string refusal = RefusedDestination(settings_.m_strDestDir, ownDest_);
        !refusal.empty()) {
        ShowNote(refusal);
        // What an earlier run showed is not this one's.
        log_->clear();
        currentFile_->setText(QStringLiteral("Not generated"));
        currentTag_->clear();
        return GenerateResult::Aborted;
    }
    // A run that gets this far clears the note of an earlier refusal.
    ShowNote({});
    // A missing destination folder is made, as `folio32 generate --dest` makes it; what cannot
    // be made the run reports.
    std::error_code ignored;
    GenFiles::CreateDestination(settings_.m_strDestDir, ignored);
    // Both buttons stay off for the whole run and come back whatever it returns.
    generate_->setEnabled(false);
    close_->setEnabled(false);
    // The Reporter lives for this run only.
    Reporter reporter(*this);
    const GenFiles files(resources_);
    PageGenerator generator({tree_, properties_, settings_, files, reporter, messages_, program_});
    const GenerateResult result = generator.OnDogenerte();
    // Its pages are there now: the next run may replace them.
    ownDest_ = settings_.m_strDestDir;
    generate_->setEnabled(true);
    close_->setEnabled(true);
    generate_->setFocus();
    // With no resource folder given, the message names the current directory as the place the
    // templates were looked for.
    const std::string unread = UnreadTemplatesText(
        generator.Stats(),
        resources_.empty() ? std::string("the current directory") : os::TextOfName(resources_));
    if (!unread.empty()) {
        messages_.Show(unread +
                           ".\nPages are made from the templates of the resource folder: start "
                           "folio32 with --resources FOLDER, or keep the site beside a "
                           "templates folder.",
                       "Generate HTML pages", MsgIcon::Exclamation, MsgButtons::Ok);
    }
    return result;
}

void GenerateDialog::accept() {
    // When Store refuses, the dialog stays open with its message shown.
    if (Store()) QDialog::accept();
}

}  // namespace folio
