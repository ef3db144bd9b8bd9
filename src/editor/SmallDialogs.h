// The five small dialogs: where a new or moved object goes, what kind an object becomes, and
// the parts of a link or image tag for the body text.
#pragma once

#include <QButtonGroup>
#include <QFormLayout>
#include <QLineEdit>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "editor/DialogRecords.h"
#include "editor/RecordDialog.h"

namespace folio {

// Three radio buttons, each with its picture, enabled by the bits of an allowed mask. The
// choice is the index of the checked button, -1 when none is.
class RadioChoice final : public QWidget {
    Q_OBJECT
  public:
    enum class Pictures { Positions, Kinds };
    RadioChoice(const QStringList& texts, Pictures pictures, QWidget* parent);
    void Load(int allowed, int choice);
    int Choice() const { return group_->checkedId(); }
    QAbstractButton* Button(int index) const { return group_->button(index); }

  private:
    QButtonGroup* group_;
};

class InsertObjectDialog final : public RecordDialog {
    Q_OBJECT
  public:
    InsertObjectDialog(CInsertObjectDlg& record, QWidget* parent = nullptr);
    // Asked on OK with the tag: a message refuses it (the dialog stays open, the tag selected).
    void SetTagCheck(std::function<std::string(const std::string&)> check) {
        tagCheck_ = std::move(check);
    }

  protected:
    bool Store() override;

  private:
    void CheckTag();
    CInsertObjectDlg& record_;
    std::function<std::string(const std::string&)> tagCheck_;
    QLineEdit* tag_;
    RadioChoice* position_;
};

class ObjectTypeDialog final : public RecordDialog {
    Q_OBJECT
  public:
    ObjectTypeDialog(CObjectTypeDlg& record, QWidget* parent = nullptr);

  protected:
    bool Store() override;

  private:
    CObjectTypeDlg& record_;
    RadioChoice* type_;
};

class InsertPositionDialog final : public RecordDialog {
    Q_OBJECT
  public:
    InsertPositionDialog(CInsertPositionDlg& record, QWidget* parent = nullptr);

  protected:
    bool Store() override;

  private:
    CInsertPositionDlg& record_;
    RadioChoice* position_;
};

// An explanation over two labelled texts of a record, and OK: the dialogs that make a tag for
// the body text.
class TwoTextsDialog : public RecordDialog {
    Q_OBJECT
  protected:
    struct Text {
        QString label;
        std::string& value;
    };
    TwoTextsDialog(const QString& title, const QString& explanation, Text first, Text second,
                   QWidget* parent);
    bool Store() override;
    QLineEdit* FirstEdit() const { return firstEdit_; }
    QFormLayout* Form() const { return form_; }

  private:
    std::string& first_;
    std::string& second_;
    QFormLayout* form_;
    QLineEdit* firstEdit_;
    QLineEdit* secondEdit_;
};

class LinkDialog final : public TwoTextsDialog {
    Q_OBJECT
  public:
    LinkDialog(CLinkDlg& record, QWidget* parent = nullptr);
};

// The file name is the picture's name in the resource pictures folder. "Browse..." picks a
// picture file anywhere; its name goes into the field, and ChosenFile gives the file to bring
// into the pictures folder as long as the field still holds that name.
class ImageDialog final : public TwoTextsDialog {
    Q_OBJECT
  public:
    ImageDialog(CImageDlg& record, QWidget* parent = nullptr);
    std::optional<std::filesystem::path> ChosenFile() const;

  private:
    void Browse();
    std::filesystem::path chosen_;
    QString chosenName_;
};

}  // namespace folio
