// "Generate HTML pages": the generate settings of the document and the run itself, with its
// status lines, progress bar and log.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "generator/Generator.h"
#include "qt/MessageBoxSink.h"

namespace folio {

// The setting of the dialog that the check's findings about missing ALT texts suggest.
inline constexpr const char* kAccessibleSettingText =
    "Give every picture a text alternative and leave out empty lists";

class GenerateDialog final : public QDialog {
    Q_OBJECT
  public:
    // The run reads `tree` and `properties`; `settings` is the dialog's record; `program` keeps
    // what lives as long as the program (the image map counter). `siteFile` is the site's file
    // (empty for a site not saved yet): a site without a usable destination is offered a folder
    // named after it (SiteDestination.h).
    GenerateDialog(CGenerateDlg& settings, const SiteTree& tree, const CDocProperties& properties,
                   const std::filesystem::path& resources, GeneratorProgram& program,
                   QWidget* parent = nullptr, const std::filesystem::path& siteFile = {});

    // "&Generate": stores the controls into the record and runs the generator. A destination
    // that names a character Windows-1252 cannot hold, or that holds another site's pages, is
    // refused, and nothing is written (Aborted). A run that could not read a template ends with
    // a message that counts the pages left empty.
    GenerateResult OnDogenerte();
    // "&Close" stores the controls, as OK does.
    void accept() override;

  private:
    class Reporter;
    void Load();
    // False, with a message over the dialog, when the destination was refused.
    bool Store();
    // "Browse...": a folder chooser for the destination.
    void Browse();
    // The line above the settings that says why the destination is what it is, or why a run
    // was refused; hidden when there is nothing to say.
    void ShowNote(const std::string& text);

    CGenerateDlg& settings_;
    const SiteTree& tree_;
    const CDocProperties& properties_;
    std::filesystem::path resources_;
    GeneratorProgram& program_;
    MessageBoxSink messages_;
    // The folder whose pages are this site's own: the saved destination, then each folder the
    // dialog generated into.
    std::string ownDest_;

    QLabel* note_;
    QLineEdit* dest_;
    QCheckBox* lowercase_;
    QRadioButton* htm_;
    QRadioButton* html_;
    QCheckBox* clear_;
    QCheckBox* accessible_;
    QPlainTextEdit* log_;
    QLabel* currentFile_;
    QLabel* currentTag_;
    QProgressBar* progress_;
    QPushButton* generate_;
    QPushButton* close_;
    QPushButton* browse_;
};

}  // namespace folio
