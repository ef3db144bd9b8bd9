/*
 * Builds and runs two dialogs over a site's records: one for the document-wide properties and the
 * defaults of new pages, one for a single object's properties. Each constructor makes its fields,
 * lays them out through the shared helpers, chains the tab order, fills the file lists from the
 * resource folder and then loads the record's values. Store writes the fields back in a fixed
 * order and stops at the first one that fails, so fields written before that point stay written in
 * the record. The object dialog also disables what does not apply to the object's kind.
 */
#include "editor/PropertiesDialogs.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>

#include "editor/ColorButton.h"
#include "editor/ComboExchange.h"
#include "editor/DialogRules.h"
#include "qt/QtText.h"

namespace folio {

namespace {

QLineEdit* MakeEdit(const QString& name, QWidget* parent) {
    // The field has no visible text of its own, so the accessible name is what a screen reader
    // announces.
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(name);
    return edit;
}

QCheckBox* MakeCheck(const QString& text, QWidget* parent) {
    // The box's own text also serves as its accessible name.
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    return box;
}

// A labelled row of a form, the label bound to its field.
void AddRow(QFormLayout* form, const QString& label, QWidget* field) {
    // The label is made without a parent; addRow puts it into the form's widget.
    auto* l = new QLabel(label);
    l->setBuddy(field);
    form->addRow(l, field);
}

// "Auto expire after" [field] "days", as one row.
QWidget* ExpireRow(QLineEdit* field, QFormLayout* form) {
    // The row is made without a parent; AddRow puts it into the form, which takes it over.
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // Room for seven digits plus 12 pixels, so the field does not stretch across the form.
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    h->addWidget(field);
    h->addWidget(new QLabel(QStringLiteral("days")));
    h->addStretch();
    AddRow(form, QStringLiteral("Auto expire after"), row);
    // AddRow bound the label to the row container, which takes no focus; binding it to the field
    // sends the label's shortcut to the edit itself. The cast finds a QLabel because AddRow made
    // one.
    qobject_cast<QLabel*>(form->labelForField(row))->setBuddy(field);
    // Replaces the name the constructors gave through MakeEdit, adding the unit that the separate
    // "days" label shows.
    field->setAccessibleName(QStringLiteral("Auto expire after (days)"));
    return row;
}

QFormLayout* Form(QWidget* parent) {
    auto* form = new QFormLayout(parent);
    // Labels line up on their right edge next to fields that take the whole width.
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

// "Banners": the three boxes in a row, and "Auto expire after" below them.
QGroupBox* BannersBox(QCheckBox* newBox, QCheckBox* updated, QCheckBox* construction,
                      QLineEdit* expire, QWidget* parent) {
    auto* banners = new QGroupBox(QStringLiteral("Banners"), parent);
    // The three check boxes go in a row pushed left by the stretch, and the expiry row sits in a
    // form below them.
    auto* bannersLayout = new QVBoxLayout(banners);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(newBox);
    boxes->addWidget(updated);
    boxes->addWidget(construction);
    boxes->addStretch();
    bannersLayout->addLayout(boxes);
    auto* expireForm = new QFormLayout;
    ExpireRow(expire, expireForm);
    bannersLayout->addLayout(expireForm);
    return banners;
}

// "Style": the background picture above the four colour buttons (text, background, link,
// visited link), two to a row. Returns the box and the background's label.
std::pair<QGroupBox*, QLabel*> StyleBox(QComboBox* background, CDocProperties& document,
                                        const std::array<COLORREF*, 4>& members,
                                        const QStringList& texts, QWidget* parent,
                                        QList<ColorButton*>& buttons) {
    // The colour buttons edit the record's members through the references in `members`, while
    // `document` goes to every button; `members` and `texts` must be in the same order.
    auto* style = new QGroupBox(QStringLiteral("Style"), parent);
    auto* layout = new QGridLayout(style);
    auto* bgLabel = new QLabel(QStringLiteral("Bg. bitmap"), style);
    bgLabel->setBuddy(background);
    layout->addWidget(bgLabel, 0, 0, Qt::AlignRight);
    // The picture list spans columns 1 to 3 of row 0.
    layout->addWidget(background, 0, 1, 1, 3);
    for (int i = 0; i < 4; ++i) {
        auto* button =
            new ColorButton(texts[i], document, *members[static_cast<std::size_t>(i)], style);
        // Two buttons to a row, each two columns wide: i = 0 goes to row 1, column 0; i = 1 to row
        // 1, column 2; i = 2 to row 2, column 0; i = 3 to row 2, column 2.
        layout->addWidget(button, 1 + i / 2, (i % 2) * 2, 1, 2);
        // Callers index the four buttons in this order for the tab chain and for disabling.
        buttons.append(button);
    }
    return {style, bgLabel};
}

// Tab order as the dialog reads: top to bottom, left column before right.
void ChainTabOrder(const QList<QWidget*>& widgets) {
    // Each widget is linked after the one before it; a list of one or none links nothing.
    for (qsizetype i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

// Any nonzero value loads as checked.
void LoadFlag(QCheckBox* box, BOOL32 value) { box->setChecked(value != 0); }
// Storing writes back only 1 or 0, so a stored value such as 2 comes back as 1.
BOOL32 StoreFlag(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

}  // namespace

DocPropertiesDialog::DocPropertiesDialog(CDocProperties& record,
                                         const std::filesystem::path& resources, QWidget* parent)
    : RecordDialog(parent), record_(record) {
    setWindowTitle(QStringLiteral("Document Properties"));
    setAccessibleName(windowTitle());

    // All fields exist before the layout and the tab chain refer to them.
    author_ = MakeEdit(QStringLiteral("Author"), this);
    email_ = MakeEdit(QStringLiteral("Email"), this);
    expire_ = MakeEdit(QStringLiteral("Auto expire after"), this);
    template_ = MakeFileCombo(QStringLiteral("Template"), this);
    bgBitmap_ = MakeFileCombo(QStringLiteral("Bg. bitmap"), this);
    image_ = MakeFileCombo(QStringLiteral("Image"), this);
    lineImage_ = MakeFileCombo(QStringLiteral("Line Image"), this);
    linkBullet_ = MakeFileCombo(QStringLiteral("Link bullet"), this);
    backButton_ = MakeFileCombo(QStringLiteral("Back button"), this);
    homeButton_ = MakeFileCombo(QStringLiteral("Home button"), this);
    upButton_ = MakeFileCombo(QStringLiteral("Up button"), this);
    constructionImage_ = MakeFileCombo(QStringLiteral("Construction image"), this);
    newImage_ = MakeFileCombo(QStringLiteral("New image"), this);
    updatedImage_ = MakeFileCombo(QStringLiteral("Updated image"), this);
    new_ = MakeCheck(QStringLiteral("New"), this);
    updated_ = MakeCheck(QStringLiteral("Updated"), this);
    construction_ = MakeCheck(QStringLiteral("Construction"), this);

    // Top: who made the site.
    auto* top = new QWidget(this);
    auto* topForm = Form(top);
    topForm->setContentsMargins(0, 0, 0, 0);
    AddRow(topForm, QStringLiteral("Author"), author_);
    AddRow(topForm, QStringLiteral("Email"), email_);

    // The defaults of new pages: template, style and banners.
    auto* defaults = new QGroupBox(QStringLiteral("Default Properties for HTML pages"), this);
    auto* defaultsLayout = new QVBoxLayout(defaults);
    auto* templateForm = new QFormLayout;
    AddRow(templateForm, QStringLiteral("Template"), template_);
    defaultsLayout->addLayout(templateForm);
    QList<ColorButton*> colourButtons;
    // The document record is both the `document` and the owner of the four colours; only the group
    // box is kept, since this dialog never disables the picture label.
    defaultsLayout->addWidget(
        StyleBox(bgBitmap_, record_,
                 {&record_.m_crText, &record_.m_crBackground, &record_.m_crLink,
                  &record_.m_crVisitedLink},
                 {QStringLiteral("Text Color"), QStringLiteral("Bg. Color"),
                  QStringLiteral("Link Color"), QStringLiteral("v. Link color")},
                 defaults, colourButtons)
            .first);
    // The expiry field is placed inside the Banners box, though the Author and Email rows sit in
    // the form above.
    defaultsLayout->addWidget(BannersBox(new_, updated_, construction_, expire_, defaults));

    // The nine picture lists.
    auto* images = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesForm = Form(images);
    AddRow(imagesForm, QStringLiteral("Image"), image_);
    AddRow(imagesForm, QStringLiteral("Line Image"), lineImage_);
    AddRow(imagesForm, QStringLiteral("Link bullet"), linkBullet_);
    AddRow(imagesForm, QStringLiteral("Back button"), backButton_);
    AddRow(imagesForm, QStringLiteral("Home button"), homeButton_);
    AddRow(imagesForm, QStringLiteral("Up button"), upButton_);
    AddRow(imagesForm, QStringLiteral("Construction"), constructionImage_);
    AddRow(imagesForm, QStringLiteral("New"), newImage_);
    AddRow(imagesForm, QStringLiteral("Updated"), updatedImage_);

    // The defaults and the pictures stand side by side with equal stretch.
    auto* columns = new QHBoxLayout;
    columns->addWidget(defaults, 1);
    columns->addWidget(images, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addLayout(columns);
    layout->addWidget(MakeButtons(QStringLiteral("OK")));

    // The chain follows the layout, column by column; colourButtons holds four entries because
    // StyleBox appends one per colour.
    ChainTabOrder({author_,
                   email_,
                   template_,
                   bgBitmap_,
                   colourButtons[0],
                   colourButtons[1],
                   colourButtons[2],
                   colourButtons[3],
                   new_,
                   updated_,
                   construction_,
                   expire_,
                   image_,
                   lineImage_,
                   linkBullet_,
                   backButton_,
                   homeButton_,
                   upButton_,
                   constructionImage_,
                   newImage_,
                   updatedImage_});

    // Fill the lists, then load the values.
    FillComboFromFiles(bgBitmap_, resources, "background\\*.gif", true, false);
    // Each list is filled from a .gif pattern and then from a .jpg pattern of the same resource
    // folder; only the first call of each list passes true as its first flag.
    FillComboFromFiles(bgBitmap_, resources, "background\\*.jpg", false, false);
    // These seven lists all draw on the one "images" folder.
    for (QComboBox* c : {image_, backButton_, homeButton_, upButton_, constructionImage_, newImage_,
                         updatedImage_}) {
        FillComboFromFiles(c, resources, "images\\*.gif", true, false);
        FillComboFromFiles(c, resources, "images\\*.jpg", false, false);
    }
    FillComboFromFiles(lineImage_, resources, "lineimages\\*.gif", true, false);
    FillComboFromFiles(lineImage_, resources, "lineimages\\*.jpg", false, false);
    FillComboFromFiles(linkBullet_, resources, "bullets\\*.gif", true, false);
    FillComboFromFiles(linkBullet_, resources, "bullets\\*.jpg", false, false);
    // The document's template list takes only the header templates, the same set an object dialog
    // offers for a page, and both flags are set.
    FillComboFromFiles(template_, resources, "templates\\*.hdr.txt", true, true);

    author_->setText(ToQt(record_.m_strAuthor));
    LoadComboString(bgBitmap_, record_.m_strBgBitmap);
    email_->setText(ToQt(record_.m_strEmail));
    // The number is shown in decimal; Store parses it back.
    expire_->setText(QString::number(record_.m_nExpireDays));
    LoadComboString(image_, record_.m_strImage);
    LoadComboString(lineImage_, record_.m_strLineImage);
    LoadFlag(new_, record_.m_bNew);
    LoadFlag(updated_, record_.m_bUpdated);
    LoadFlag(construction_, record_.m_bConstruction);
    LoadComboString(homeButton_, record_.m_strHomeButton);
    LoadComboString(template_, record_.m_strTemplate);
    LoadComboString(backButton_, record_.m_strBackButton);
    LoadComboString(linkBullet_, record_.m_strLinkBullet);
    LoadComboString(upButton_, record_.m_strUpButton);
    LoadComboString(constructionImage_, record_.m_strConstructionImage);
    LoadComboString(newImage_, record_.m_strNewImage);
    LoadComboString(updatedImage_, record_.m_strUpdatedImage);
}

bool DocPropertiesDialog::Store() {
    // The text fields come first; a refusal of any field ends the store with false.
    if (!StoreText(author_, "the author", record_.m_strAuthor)) return false;
    if (!StoreResourceName(bgBitmap_, record_.m_strBgBitmap)) return false;
    if (!StoreText(email_, "an e-mail address", record_.m_strEmail)) return false;
    // Any integer: the document dialog checks no range.
    const std::optional<std::int32_t> days = ParseDialogInteger(FromQt(expire_->text()));
    if (!days) return Refuse(expire_, kIntegerMessage);
    record_.m_nExpireDays = *days;
    if (!StoreResourceName(image_, record_.m_strImage)) return false;
    if (!StoreResourceName(lineImage_, record_.m_strLineImage)) return false;
    // Check boxes cannot fail, so they are written without a test.
    record_.m_bNew = StoreFlag(new_);
    record_.m_bUpdated = StoreFlag(updated_);
    record_.m_bConstruction = StoreFlag(construction_);
    if (!StoreResourceName(homeButton_, record_.m_strHomeButton)) return false;
    if (!StoreResourceName(template_, record_.m_strTemplate)) return false;
    if (!StoreResourceName(backButton_, record_.m_strBackButton)) return false;
    if (!StoreResourceName(linkBullet_, record_.m_strLinkBullet)) return false;
    if (!StoreResourceName(upButton_, record_.m_strUpButton)) return false;
    if (!StoreResourceName(constructionImage_, record_.m_strConstructionImage)) return false;
    if (!StoreResourceName(newImage_, record_.m_strNewImage)) return false;
    if (!StoreResourceName(updatedImage_, record_.m_strUpdatedImage)) return false;
    return true;
}

// `kind` decides which controls apply and which templates are listed; `document` goes only to the
// colour buttons, while the colours edited are the object's own.
ObjectPropertiesDialog::ObjectPropertiesDialog(CDocInfo& record, CDocProperties& document, int kind,
                                               const std::filesystem::path& resources,
                                               QWidget* parent)
    : RecordDialog(parent), record_(record) {
    setWindowTitle(QStringLiteral("Object properties"));
    setAccessibleName(windowTitle());

    expire_ = MakeEdit(QStringLiteral("Auto expire after"), this);
    template_ = MakeFileCombo(QStringLiteral("Template"), this);
    bgBitmap_ = MakeFileCombo(QStringLiteral("Bg. bitmap"), this);
    icon_ = MakeFileCombo(QStringLiteral("Icon"), this);
    lineImage_ = MakeFileCombo(QStringLiteral("Line Image"), this);
    new_ = MakeCheck(QStringLiteral("New"), this);
    updated_ = MakeCheck(QStringLiteral("Updated"), this);
    construction_ = MakeCheck(QStringLiteral("Construction"), this);

    auto* top = new QFormLayout;
    AddRow(top, QStringLiteral("Template"), template_);

    QList<ColorButton*> colourButtons;
    // The label is kept from the pair so that it can be disabled with its list below.
    const auto [style, bgLabel] = StyleBox(
        bgBitmap_, document,
        {&record_.m_crText, &record_.m_crBackground, &record_.m_crLink, &record_.m_crVisitedLink},
        {QStringLiteral("Text Color"), QStringLiteral("Bg. Color"), QStringLiteral("LinkColor"),
         QStringLiteral("v. Link Color")},
        this, colourButtons);
    QGroupBox* banners = BannersBox(new_, updated_, construction_, expire_, this);
    // Every click on a banner box counts, even one that puts it back as it was.
    for (QCheckBox* box : {new_, updated_, construction_}) {
        // clicked comes only from the user, so checking the boxes in LoadFlag below sets no
        // change; a click that leaves a box as it was still does.
        connect(box, &QCheckBox::clicked, this, [this] { record_.m_bBannerChanged = 1; });
    }

    auto* effects = new QGroupBox(QStringLiteral("Effects"), this);
    auto* effectsForm = Form(effects);
    AddRow(effectsForm, QStringLiteral("Icon"), icon_);
    AddRow(effectsForm, QStringLiteral("Line Image"), lineImage_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(style);
    layout->addWidget(banners);
    layout->addWidget(effects);
    layout->addWidget(MakeButtons(QStringLiteral("Ok")));

    ChainTabOrder({template_, bgBitmap_, colourButtons[0], colourButtons[1], colourButtons[2],
                   colourButtons[3], new_, updated_, construction_, expire_, icon_, lineImage_});

    // What applies to this kind of object.
    const bool page = kind == NODE_PAGE;
    bgBitmap_->setEnabled(page);
    bgLabel->setEnabled(page);
    colourButtons[2]->setEnabled(page);
    colourButtons[3]->setEnabled(page);
    // Only a link gets no line picture.
    lineImage_->setEnabled(kind != NODE_LINK);
    // The label is looked up rather than kept, and is left alone when none is found.
    if (QWidget* label = effectsForm->labelForField(lineImage_))
        label->setEnabled(kind != NODE_LINK);

    FillComboFromFiles(bgBitmap_, resources, "background\\*.gif", true, false);
    FillComboFromFiles(bgBitmap_, resources, "background\\*.jpg", false, false);
    FillComboFromFiles(icon_, resources, "images\\*.gif", true, false);
    FillComboFromFiles(icon_, resources, "images\\*.jpg", false, false);
    // The icon list also offers the .map files of the images folder.
    FillComboFromFiles(icon_, resources, "images\\*.map", false, false);
    FillComboFromFiles(lineImage_, resources, "lineimages\\*.gif", true, false);
    FillComboFromFiles(lineImage_, resources, "lineimages\\*.jpg", false, false);
    // A paragraph lists *.pgh.txt, a link *.lnk.txt and any other kind, a page among them,
    // *.hdr.txt.
    const char* templates = kind == NODE_PARAGRAPH ? "templates\\*.pgh.txt"
                            : kind == NODE_LINK    ? "templates\\*.lnk.txt"
                                                   : "templates\\*.hdr.txt";
    FillComboFromFiles(template_, resources, templates, true, true);

    LoadComboString(bgBitmap_, record_.m_strBgBitmap);
    // The days are shown as stored, whether or not they fall in the range Store checks.
    expire_->setText(QString::number(record_.m_nExpireDays));
    LoadComboString(icon_, record_.m_strIcon);
    LoadComboString(lineImage_, record_.m_strLineImage);
    LoadFlag(construction_, record_.m_bConstruction);
    LoadComboString(template_, record_.m_strTemplate);
    LoadFlag(updated_, record_.m_bUpdated);
    LoadFlag(new_, record_.m_bNew);
}

bool ObjectPropertiesDialog::Store() {
    // Disabled controls take part too, so their values come back unchanged.
    if (!StoreResourceName(bgBitmap_, record_.m_strBgBitmap)) return false;
    const std::optional<std::int32_t> days = ParseDialogInteger(FromQt(expire_->text()));
    if (!days) return Refuse(expire_, kIntegerMessage);
    // A number outside the range is stored before it is refused, as the exchange did.
    record_.m_nExpireDays = *days;
    // A refusal here leaves the later fields of the record as they were loaded.
    if (!ExpireDaysInRange(*days)) return Refuse(expire_, kExpireRangeMessage);
    if (!StoreResourceName(icon_, record_.m_strIcon)) return false;
    if (!StoreResourceName(lineImage_, record_.m_strLineImage)) return false;
    // The flags are written in between the lists, in the order the record fields are stored.
    record_.m_bConstruction = StoreFlag(construction_);
    if (!StoreResourceName(template_, record_.m_strTemplate)) return false;
    record_.m_bUpdated = StoreFlag(updated_);
    record_.m_bNew = StoreFlag(new_);
    return true;
}

}  // namespace folio
