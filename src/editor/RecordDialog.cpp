/*
 * Implements the shared base of the record dialogs and the tag check that runs as the user types.
 * OK runs the subclass's Store, and the dialog closes only when Store returns true. The store
 * helpers convert a control's text to Windows-1252 and count the characters it refuses; a refusal
 * goes through Refuse, which reports it and puts the focus back in that field. Messages go to the
 * sink set from outside when there is one, else to the dialog's own message box sink.
 */
#include "editor/RecordDialog.h"

#include <QPushButton>
#include <QToolTip>

#include "editor/ComboExchange.h"
#include "editor/DialogRules.h"
#include "platform/CodePage.h"
#include "qt/QtText.h"
#include "site/ResourceNames.h"

namespace folio {

void CheckTypedTag(QLineEdit& edit, MessageSink& messages) {
    std::uint32_t refused = 0;
    const std::string tag = FromQtField(edit.text(), refused);
    const std::optional<std::string> cut = CheckTagText(tag);
    // Nothing changes when every character converted and the tag check cut nothing. Otherwise the
    // field gets the cut text, or the converted text when only a character was refused, so it
    // shows what would be stored.
    if (refused == 0 && !cut) return;
    edit.setText(ToQt(cut ? *cut : tag));
    messages.Beep();
    // A message box would take the focus, and with it end an edit in place in the tree: the
    // words show beside the field instead.
    if (refused != 0) {
        // The tip appears at the field's bottom-left corner in global coordinates and is tied to
        // the field.
        QToolTip::showText(edit.mapToGlobal(QPoint(0, edit.height())),
                           ToQtHtml(UnstorableCharacterMessage(refused, "a tag")), &edit);
    }
}

RecordDialog::RecordDialog(QWidget* parent) : QDialog(parent), messages_(this) { setModal(true); }

void RecordDialog::accept() {
    // Without this check a refused value would still close the dialog on OK.
    if (Store()) QDialog::accept();
}

bool RecordDialog::Refuse(QLineEdit* field, std::string_view message) {
    Messages().Show(message, {}, MsgIcon::Exclamation, MsgButtons::Ok);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
}

bool RecordDialog::StoreText(QLineEdit* field, std::string_view place, std::string& value) {
    std::uint32_t refused = 0;
    std::string text = FromQtField(field->text(), refused);
    if (refused != 0) return Refuse(field, UnstorableCharacterMessage(refused, place));
    value = std::move(text);
    return true;
}

bool RecordDialog::StoreResourceName(const QComboBox* picker, std::string& field) {
    std::uint32_t refused = 0;
    std::string name = FromQtField(picker->currentText(), refused);
    // Both refusals apply only to an enabled picker, so a disabled one's name is stored even when
    // it holds refused characters or breaks the name rule.
    if (picker->isEnabled() && refused != 0) {
        return Refuse(picker->lineEdit(), FromQt(picker->accessibleName()) + ": " +
                                              UnstorableCharacterMessage(refused, "a file name"));
    }
    const ResourceNameFault fault = FindResourceNameFault(name);
    if (picker->isEnabled() && fault != ResourceNameFault::None) {
        return Refuse(picker->lineEdit(), FromQt(picker->accessibleName()) + ": " +
                                              RefusedResourceNameText(name, fault) +
                                              ". Choose a file of the resource folder.");
    }
    field = std::move(name);
    return true;
}

QDialogButtonBox* RecordDialog::MakeButtons(const QString& okText) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(okText);
    // remove('&') drops every mnemonic marker, so "&Save" is read out as "Save".
    box->button(QDialogButtonBox::Ok)->setAccessibleName(QString(okText).remove('&'));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    box->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    // QDialog::accept is virtual, so this connection reaches RecordDialog::accept, and OK always
    // goes through Store.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return box;
}

}  // namespace folio
