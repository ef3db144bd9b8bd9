// "Document Properties" and "Object properties": the two dialogs that edit the display
// properties of the site (CDocProperties) and of one object (CDocInfo).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "editor/RecordDialog.h"
#include "site/DocProperties.h"

namespace folio {

class ColorButton;

class DocPropertiesDialog final : public RecordDialog {
    Q_OBJECT
  public:
    DocPropertiesDialog(CDocProperties& record, const std::filesystem::path& resources,
                        QWidget* parent = nullptr);

  protected:
    bool Store() override;

  private:
    CDocProperties& record_;
    QLineEdit* author_;
    QLineEdit* email_;
    QLineEdit* expire_;
    QComboBox *template_, *bgBitmap_, *image_, *lineImage_, *linkBullet_, *backButton_,
        *homeButton_, *upButton_, *constructionImage_, *newImage_, *updatedImage_;
    QCheckBox *new_, *updated_, *construction_;
};

class ObjectPropertiesDialog final : public RecordDialog {
    Q_OBJECT
  public:
    // `document` holds the custom colours of the picker; `kind` is the object's NODE_ kind.
    ObjectPropertiesDialog(CDocInfo& record, CDocProperties& document, int kind,
                           const std::filesystem::path& resources, QWidget* parent = nullptr);

  protected:
    bool Store() override;

  private:
    CDocInfo& record_;
    QLineEdit* expire_;
    QComboBox *template_, *bgBitmap_, *icon_, *lineImage_;
    QCheckBox *new_, *updated_, *construction_;
};

}  // namespace folio
