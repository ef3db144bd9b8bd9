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

// The tag fields' check as the user types: a character a tag refuses is taken out with a beep,
// and one Windows-1252 cannot hold with a tip beside the field that names it.
void CheckTypedTag(QLineEdit& edit, MessageSink& messages);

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
    // Stores the text of a field where a character Windows-1252 cannot hold has no reference to
    // stand as (a tag, a file name, an address); refuses one with a message that names it and
    // `place` ("the author"), and puts nothing in its place.
    bool StoreText(QLineEdit* field, std::string_view place, std::string& value);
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
