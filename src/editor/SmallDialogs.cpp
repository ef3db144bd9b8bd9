/*
 * Builds the small record dialogs in Qt: each constructor lays out its widgets, adds the OK
 * buttons from MakeButtons and then fills the widgets from the record it was given. Store, an
 * override of RecordDialog's, copies the widget values back into that record, and returning false
 * refuses the entry. RadioChoice turns a list of texts into picture-and-button rows whose ids are
 * their list indices, so a record's position or kind number is simply a button id. TwoTextsDialog
 * binds two of the record's strings by reference and shows them through the HTML text conversion;
 * LinkDialog and ImageDialog only supply titles and labels, and ImageDialog also keeps the file
 * picked with Browse.
 */
#include "editor/SmallDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/DialogRules.h"
#include "editor/Pictures.h"
#include "qt/QtText.h"
#include "site/PageAddress.h"

namespace folio {

namespace {

// Word wrap lets the long explanations break into several lines, and the minimum width keeps such
// a label from being laid out narrow and tall.
QLabel* Explanation(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setMinimumWidth(360);
    return label;
}

// The label is the edit's buddy, so its mnemonic moves the focus to the edit; the edit also gets
// the label's text as its accessible name, and both are owned by `parent`.
QLineEdit* LabelledEdit(QFormLayout* form, const QString& label, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(label);
    auto* l = new QLabel(label, parent);
    l->setBuddy(edit);
    form->addRow(l, edit);
    return edit;
}

// The index in this list is the button id, the record's position number and the index passed to
// PositionPicture, so 0 is "As child", 1 "Before" and 2 "After".
const QStringList kPositions = {QStringLiteral("As child"), QStringLiteral("Before"),
                                QStringLiteral("After")};

}  // namespace

// Row i holds the picture for index i and the radio button with id i, so Load and Choice work with
// list indices and never with button pointers.
RadioChoice::RadioChoice(const QStringList& texts, Pictures pictures, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The ratio is read once, so the pictures are drawn for the screen the widget had when it was
    // built.
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < texts.size(); ++i) {
        auto* row = new QHBoxLayout;
        auto* picture = new QLabel(this);
        picture->setPixmap(pictures == Pictures::Positions ? PositionPicture(i, dpr)
                                                           : KindPicture(i, dpr));
        picture->setAccessibleName(texts[i]);
        auto* button = new QRadioButton(texts[i], this);
        button->setAccessibleName(texts[i]);
        group_->addButton(button, i);
        row->addWidget(picture);
        row->addWidget(button);
        row->addStretch();
        layout->addLayout(row);
    }
}

// The button is checked before the buttons are enabled, so a checked button that the mask does not
// allow stays checked but disabled; a `choice` with no button checks nothing, and Choice then
// gives -1.
void RadioChoice::Load(int allowed, int choice) {
    if (QAbstractButton* button = group_->button(choice)) button->setChecked(true);
    for (QAbstractButton* button : group_->buttons()) {
        button->setEnabled(RadioEnabled(allowed, group_->id(button)));
    }
}

InsertObjectDialog::InsertObjectDialog(CInsertObjectDlg& record, QWidget* parent)
    : RecordDialog(parent), record_(record) {
    setWindowTitle(QStringLiteral("Insert new object"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Explanation(
        QStringLiteral("You are about to insert a new object. Please enter a short name. This name "
                       "will be used for HTML filename and HTML \"tag\"-names"),
        this));
    auto* form = new QFormLayout;
    tag_ = LabelledEdit(form, QStringLiteral("Tag"), this);
    // setMaxLength takes an int, so the limit is cast to one.
    tag_->setMaxLength(static_cast<int>(kInsertTagLimit));
    layout->addLayout(form);
    auto* box = new QGroupBox(QStringLiteral("Insert"), this);
    auto* boxLayout = new QVBoxLayout(box);
    position_ = new RadioChoice(kPositions, RadioChoice::Pictures::Positions, box);
    boxLayout->addWidget(position_);
    layout->addWidget(box);
    layout->addWidget(MakeButtons(QStringLiteral("OK")));

    // The fields are filled after all widgets exist; textEdited fires only on the user's typing
    // and not on setText, so CheckTag does not run for the loaded tag.
    tag_->setText(ToQt(record_.m_strTag));
    position_->Load(record_.m_nAllowed, record_.m_nPosition);
    connect(tag_, &QLineEdit::textEdited, this, &InsertObjectDialog::CheckTag);
}

// Runs on every keystroke in the tag field and reports through Messages(), while the checks that
// can refuse the tag wait for Store.
void InsertObjectDialog::CheckTag() { CheckTypedTag(*tag_, Messages()); }

// The checks run in order (text stored, tag rules for an inserted object, then the caller's
// check), and the record changes only after all of them pass, so a refused tag leaves it
// untouched.
bool InsertObjectDialog::Store() {
    std::string tag;
    if (!StoreText(tag_, "a tag", tag)) return false;
    if (!folio::CheckTag(tag, TagUse::Inserted).Ok()) return Refuse(tag_, kTagLengthMessage);
    if (tagCheck_) {
        // An empty string from the check accepts the tag, and any other string is shown as the
        // refusal.
        if (const std::string refused = tagCheck_(tag); !refused.empty()) {
            return Refuse(tag_, refused.c_str());
        }
    }
    record_.m_strTag = tag;
    // Choice gives -1 when no button is checked, and that value goes into the record as it is.
    record_.m_nPosition = position_->Choice();
    return true;
}

ObjectTypeDialog::ObjectTypeDialog(CObjectTypeDlg& record, QWidget* parent)
    : RecordDialog(parent), record_(record) {
    setWindowTitle(QStringLiteral("Select type of object"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    // The ids follow the list: 0 is a new page, 1 a paragraph and 2 a link.
    type_ = new RadioChoice(
        {QStringLiteral("New page"), QStringLiteral("Paragraph"), QStringLiteral("Link")},
        RadioChoice::Pictures::Kinds, this);
    layout->addWidget(type_);
    layout->addWidget(MakeButtons(QStringLiteral("OK")));
    type_->Load(record_.m_nAllowed, record_.m_nType);
}

// This dialog never refuses; the checked id goes straight into the record.
bool ObjectTypeDialog::Store() {
    record_.m_nType = type_->Choice();
    return true;
}

InsertPositionDialog::InsertPositionDialog(CInsertPositionDlg& record, QWidget* parent)
    : RecordDialog(parent), record_(record) {
    setWindowTitle(QStringLiteral("Insert Object at position"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    position_ = new RadioChoice(kPositions, RadioChoice::Pictures::Positions, this);
    layout->addWidget(position_);
    layout->addWidget(MakeButtons(QStringLiteral("OK")));
    position_->Load(record_.m_nAllowed, record_.m_nPosition);
}

// Like ObjectTypeDialog::Store, this never refuses and may store -1 when no button is checked.
bool InsertPositionDialog::Store() {
    record_.m_nPosition = position_->Choice();
    return true;
}

// first_ and second_ bind to the record's own strings through Text::value, so Store writes
// straight into the record, which must outlive the dialog.
TwoTextsDialog::TwoTextsDialog(const QString& title, const QString& explanation, Text first,
                               Text second, QWidget* parent)
    : RecordDialog(parent), first_(first.value), second_(second.value) {
    setWindowTitle(title);
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Explanation(explanation, this));
    form_ = new QFormLayout;
    firstEdit_ = LabelledEdit(form_, first.label, this);
    secondEdit_ = LabelledEdit(form_, second.label, this);
    layout->addLayout(form_);
    layout->addWidget(MakeButtons(QStringLiteral("OK")));
    firstEdit_->setText(ToQtHtml(first_));
    secondEdit_->setText(ToQtHtml(second_));
}

bool TwoTextsDialog::Store() {
    // Both go into a body text, which is HTML.
    first_ = FromQtHtml(firstEdit_->text());
    second_ = FromQtHtml(secondEdit_->text());
    return true;
}

// The record's reference and description become the first and second texts.
LinkDialog::LinkDialog(CLinkDlg& record, QWidget* parent)
    : TwoTextsDialog(
          QStringLiteral("Insert Link Reference"),
          QStringLiteral(
              "Insert a link into the text. Please note that Folio32 by default will use "
              "lowercase names on all filenames. To make a link to an item on the "
              "index-page, the link would look like \"index.htm#myref\" where \"myref\" "
              "is the name of the node you refere to."),
          {QStringLiteral("Link reference"), record.m_strReference},
          {QStringLiteral("Description"), record.m_strDescription}, parent) {}

ImageDialog::ImageDialog(CImageDlg& record, QWidget* parent)
    : TwoTextsDialog(
          QStringLiteral("Insert an Image into the text"),
          QStringLiteral(
              "Please choose the image to insert with \"Browse...\", or give the filename "
              "of an image of the pictures folder. Folio32 copies a chosen image into the "
              "pictures folder, and generation copies it to the HTML destination dir. Also "
              "note that most WWW servers look at the character caps, so the file "
              "\"MyImage.gif\" will not be found if the actual filename is \"myimage.gif\"."),
          {QStringLiteral("Filename"), record.m_strFileName},
          {QStringLiteral("Alternative text"), record.m_strAltText}, parent) {
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setAccessibleName(QStringLiteral("Browse..."));
    // Row 1 places Browse between the filename row (row 0) and the alternative text row.
    Form()->insertRow(1, QString(), browse);
    connect(browse, &QPushButton::clicked, this, &ImageDialog::Browse);
}

// A cancelled picker or an empty selection leaves the field and the remembered file unchanged; a
// later call starts in the folder of the file chosen before.
void ImageDialog::Browse() {
    QFileDialog picker(this, QStringLiteral("Choose an image"), QString(),
                       QStringLiteral("Images (*.gif *.jpg *.jpeg *.png);;All files (*)"));
    picker.setObjectName(QStringLiteral("imagePicker"));
    picker.setFileMode(QFileDialog::ExistingFile);
    if (!chosen_.empty())
        picker.setDirectory(QString::fromStdString(chosen_.parent_path().string()));
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return;
    chosen_ = std::filesystem::path(picker.selectedFiles().front().toStdString());
    // Only the bare file name goes into the field, and it is kept so that ChosenFile can tell
    // whether the user has since typed something else.
    chosenName_ = QFileInfo(picker.selectedFiles().front()).fileName();
    FirstEdit()->setText(chosenName_);
}

// For example, after picking "/shots/a.gif" the field holds "a.gif" and this returns that path; if
// the field is edited to "b.gif" (or "A.gif", since the comparison is case-sensitive) it returns
// nothing.
std::optional<std::filesystem::path> ImageDialog::ChosenFile() const {
    if (chosen_.empty() || FirstEdit()->text() != chosenName_) return std::nullopt;
    return chosen_;
}

}  // namespace folio
