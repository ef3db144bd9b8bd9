// The main window's files: a new site, open and save (also by a dropped file), the question
// before a modified site is replaced, and the recent-file list in QSettings.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QSettings>

#include "editor/MainWindow.h"
#include "editor/SiteDestination.h"
#include "qt/QtText.h"

namespace folio {

namespace fs = std::filesystem;

bool MainWindow::MaybeSave() {
    StoreEditors();
    if (!document_->IsModified()) return true;
    const QString name = path_.empty() ? QStringLiteral("Untitled")
                                       : QString::fromStdString(path_.filename().string());
    switch (messages_.Show(FromQt(QStringLiteral("Save changes to %1?").arg(name)), "Folio32",
                           MsgIcon::Exclamation, MsgButtons::YesNoCancel)) {
        case MsgAnswer::Yes:
            return Save();
        case MsgAnswer::No:
            return true;
        default:
            return false;
    }
}

bool MainWindow::NewSite() {
    StoreEditors();
    if (!document_->OnNewDocument()) return false;
    path_.clear();
    unsavedId_.clear();  // a new one when the new site's browser copy is first made
    UpdateTitle();
    return true;
}

bool MainWindow::OpenSite(const fs::path& path) {
    StoreEditors();
    std::string error;
    const bool ok = document_->OnOpenDocument(path, error);
    return TookFile(ok, error, path);
}

bool MainWindow::TookFile(bool ok, const std::string& error, const fs::path& path) {
    if (!ok) {
        // The readers' and writers' messages are this host's text (UTF-8): its file names and
        // what the parser quotes of the file. The message box takes the site's code page. No
        // message: the user chose not to save, after a question.
        if (!error.empty()) {
            messages_.Show(FromQt(QString::fromUtf8(error)), "Folio32", MsgIcon::Exclamation,
                           MsgButtons::Ok);
        }
        return false;
    }
    path_ = path;
    AddRecent(path);
    UpdateTitle();
    return true;
}

bool MainWindow::SaveSite(const fs::path& path) {
    std::string error;
    const bool ok = document_->OnSaveDocument(path, error);
    return TookFile(ok, error, path);
}

void MainWindow::Open() {
    if (!MaybeSave()) return;
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open"), QString(),
        QStringLiteral("Folio Files (*.fol *.FOL);;JSON sites (*.json);;All Files (*)"));
    if (!file.isEmpty()) OpenSite(fs::path(file.toStdString()));
}

bool MainWindow::Save() { return path_.empty() ? SaveAs() : SaveSite(path_); }

bool MainWindow::SaveAs() {
    const QString json = QStringLiteral("JSON sites (*.json)");
    QFileDialog chooser(this, QStringLiteral("Save As"), QString::fromStdString(path_.string()),
                        QStringLiteral("Folio Files (*.fol);;") + json);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return false;
    // A name typed without an extension gets the chosen type's: the format follows the name.
    const fs::path chosen(chooser.selectedFiles().first().toStdString());
    return SaveSite(SaveAsPath(chosen, chooser.selectedNameFilter() == json));
}

void MainWindow::AddRecent(const fs::path& path) {
    QSettings settings;
    QStringList files = settings.value(QStringLiteral("RecentFiles")).toStringList();
    const QString file = QString::fromStdString(fs::absolute(path).lexically_normal().string());
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentFiles) files.removeLast();
    settings.setValue(QStringLiteral("RecentFiles"), files);
    ShowRecent();
}

void MainWindow::ShowRecent() {
    const QStringList files = QSettings().value(QStringLiteral("RecentFiles")).toStringList();
    for (int i = 0; i < kRecentFiles; ++i) {
        QAction* action = recentActions_[i];
        if (i < files.size()) {
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(
                QString::fromStdString(fs::path(files[i].toStdString()).filename().string())));
            action->setData(files[i]);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    if (MaybeSave()) OpenSite(fs::path(urls.first().toLocalFile().toStdString()));
}

}  // namespace folio
