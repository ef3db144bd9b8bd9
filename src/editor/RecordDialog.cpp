#include "editor/RecordDialog.h"

#include <QPushButton>

#include "editor/ComboExchange.h"
#include "qt/QtText.h"
#include "site/ResourceNames.h"

namespace folio {

RecordDialog::RecordDialog(QWidget* parent) : QDialog(parent), messages_(this) { setModal(true); }

void RecordDialog::accept() {
    if (Store()) QDialog::accept();
}

bool RecordDialog::Refuse(QLineEdit* field, std::string_view message) {
    Messages().Show(message, {}, MsgIcon::Exclamation, MsgButtons::Ok);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
}

bool RecordDialog::StoreResourceName(const QComboBox* picker, std::string& field) {
    std::string name = StoreComboString(picker);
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
    box->button(QDialogButtonBox::Ok)->setAccessibleName(QString(okText).remove('&'));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    box->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return box;
}

}  // namespace folio
