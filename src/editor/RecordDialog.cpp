#include "editor/RecordDialog.h"

#include <QPushButton>

namespace folio {

RecordDialog::RecordDialog(QWidget* parent) : QDialog(parent), messages_(this) { setModal(true); }

void RecordDialog::accept() {
    if (Store()) QDialog::accept();
}

bool RecordDialog::Refuse(QLineEdit* field, const char* message) {
    Messages().Show(message, {}, MsgIcon::Exclamation, MsgButtons::Ok);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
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
