// A modal dialog that edits a record of the core: it loads the record into its controls when it
// opens and stores them back on OK only, field by field in its exchange order. A refused value
// stops the storing there and keeps the dialog open with that field selected; what was stored
// before it stays stored.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <string>
#include <string_view>

#include "qt/MessageBoxSink.h"

namespace folio {

class RecordDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RecordDialog(QWidget* parent);

    void accept() override;
    // Where the dialog's messages and beeps go; a message box over the dialog unless set.
    void SetMessageSink(MessageSink& sink) { sink_ = &sink; }

  protected:
    // Stores the controls into the record in exchange order; false when a value was refused.
    virtual bool Store() = 0;
    // Shows `message`, then focuses `field` with its text selected. Returns false.
    bool Refuse(QLineEdit* field, std::string_view message);
    // Stores the name a file picker holds into `field`; refuses a name that the resource name
    // rule refuses (ResourceNames.h), since generation would not read it. A disabled picker's
    // name comes back unchanged and is stored as it is.
    bool StoreResourceName(const QComboBox* picker, std::string& field);
    // OK and Cancel, with OK's text as the dialog names it.
    QDialogButtonBox* MakeButtons(const QString& okText);

    MessageSink& Messages() { return sink_ ? *sink_ : messages_; }

  private:
    MessageBoxSink messages_;
    MessageSink* sink_ = nullptr;
};

}  // namespace folio
