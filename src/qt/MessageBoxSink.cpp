#include "qt/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

#include "qt/QtText.h"

namespace folio {

MsgAnswer MessageBoxSink::Show(std::string_view text, std::string_view caption, MsgIcon icon,
                               MsgButtons buttons) {
    QMessageBox box(parent_);
    // A message without a caption of its own shows the program's name, as the system did.
    box.setWindowTitle(caption.empty() ? caption_ : ToQt(caption));
    // Messages quote the site's texts, which are HTML: a character they hold as a reference
    // shows as itself, as in the editor's panes.
    box.setText(ToQtHtml(text));
    switch (icon) {
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Stop:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::None:
            break;
    }
    switch (buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MsgButtons::RetryCancel:
            box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            break;
    }
    box.setAccessibleName(box.windowTitle());
    switch (box.exec()) {
        case QMessageBox::Cancel:
            return MsgAnswer::Cancel;
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        case QMessageBox::Retry:
            return MsgAnswer::Retry;
        default:
            return MsgAnswer::Ok;
    }
}

void MessageBoxSink::Beep() { QApplication::beep(); }

}  // namespace folio
