// The editor's dialogs on the real widgets: loading, storing in exchange order, refusals,
// enabling, the colour picker, the small dialogs, the generate run, About and Origin.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFileDialog>

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <random>

#include "QtTestSupport.h"
#include "editor/AboutDialogs.h"
#include "editor/GenerateDialog.h"
#include "editor/PropertiesDialogs.h"
#include "editor/SmallDialogs.h"
#include "platform/Host.h"
#include "qt/QtText.h"
#include "site/SiteJson.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

// The shipped resource folder, fixed at build time. The template and picture lists the dialogs
// offer are read from it, so expectations such as "Default" and "folio32.jpg" depend on its
// contents.
const fs::path kShare = FOLIO32_SHARE_DIR;

// Returns the first descendant of type T whose accessible name, set by hand or given by its
// accessibility interface, equals name. When none matches, it records a non-fatal failure and
// returns null.
template <class T>
T* Named(QWidget* dialog, const QString& name) {
    // By what a screen reader hears, or the name given (a field is heard by its value).
    for (T* w : dialog->findChildren<T*>()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (w->accessibleName() == name || (a && a->text(QAccessible::Name) == name)) return w;
    }
    ADD_FAILURE() << "no control named " << name.toStdString();
    return nullptr;
}

QAbstractButton* ButtonNamed(QWidget* dialog, const QString& name) {
    return Named<QAbstractButton>(dialog, name);
}

// Replaces the field's whole text. Select all plus Delete empties it first, so typed characters
// never join an old value. A combo box must be editable, since its line edit is what receives the
// keys.
void Type(QWidget* field, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (!edit) edit = qobject_cast<QComboBox*>(field)->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // QTest types ASCII only; other letters arrive as an input method would give them.
    bool ascii = true;
    // A single character from U+0080 up sends the whole text through insert() instead of key
    // clicks.
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(edit, text);
    } else {
        edit->insert(text);
    }
}

// Lists the combo box entries in their shown order, so tests can check both contents and sorting.
QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

TEST(DocPropertiesDialogTest, LoadsListsAndValuesAndStoresEverythingOnOk) {
    CDocProperties record;
    record.m_strBackButton = "BACK";      // the first entry that begins with it
    record.m_strLinkBullet = "mine.gif";  // in no list: shown as typed
    DocPropertiesDialog dialog(record, kShare);
    EXPECT_EQ(dialog.windowTitle(), "Document Properties");
    auto* back = Named<QComboBox>(&dialog, "Back button");
    // "BACK" finds "back.gif" as the first entry that begins with it, ignoring case. Index 0 is
    // selected, and OK later writes the list's spelling back into the record.
    EXPECT_EQ(back->currentIndex(), 0);
    EXPECT_EQ(back->currentText(), "back.gif");
    EXPECT_EQ(Named<QComboBox>(&dialog, "Link bullet")->currentText(), "mine.gif");
    EXPECT_EQ(Items(Named<QComboBox>(&dialog, "Template")), QStringList{"Default"});
    const QStringList images = Items(Named<QComboBox>(&dialog, "Image"));
    EXPECT_TRUE(images.contains("folio32.jpg"));
    EXPECT_FALSE(images.contains("plan.map"));  // maps are for objects only
    // The picture list is sorted without regard to case, the same order SortComboEntries gives.
    EXPECT_TRUE(std::is_sorted(
        images.begin(), images.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
    // An empty result means AccessibilityProblems reported nothing for this dialog.
    EXPECT_EQ(AccessibilityProblems(&dialog), std::vector<std::string>{});

    // The letter outside ASCII goes through insert(); the record holds it in the single-byte form
    // the check below spells out.
    Type(Named<QLineEdit>(&dialog, "Author"), "Ann \u00C5sen");
    Type(Named<QLineEdit>(&dialog, "Auto expire after (days)"), "-5");
    Type(Named<QComboBox>(&dialog, "Updated image"), "upd.gif");
    Named<QCheckBox>(&dialog, "Construction")->click();
    SaveScreenshot(&dialog, "document-properties");
    ButtonNamed(&dialog, "OK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(record.m_strAuthor, "Ann \xC5sen");
    EXPECT_EQ(record.m_nExpireDays, -5);  // no range in the document dialog
    EXPECT_EQ(record.m_strUpdatedImage, "upd.gif");
    // The checkbox is stored as the integer 1.
    EXPECT_EQ(record.m_bConstruction, 1);
    EXPECT_EQ(record.m_strBackButton, "back.gif");
    EXPECT_EQ(record.m_strLinkBullet, "mine.gif");
}

TEST(DocPropertiesDialogTest, ANonIntegerStopsTheStoreAndKeepsTheDialogOpen) {
    CDocProperties record;
    DocPropertiesDialog dialog(record, kShare);
    RecordingSink sink;
    dialog.SetMessageSink(sink);
    dialog.show();
    Type(Named<QLineEdit>(&dialog, "Author"), "New author");
    Type(Named<QLineEdit>(&dialog, "Email"), "new@example.com");
    auto* expire = Named<QLineEdit>(&dialog, "Auto expire after (days)");
    Type(expire, "two");
    Type(Named<QComboBox>(&dialog, "Image"), "logo.gif");
    // OK stores the fields in exchange order and stops at the first refusal, so the fields before
    // it are already written when the message appears.
    ButtonNamed(&dialog, "OK")->click();
    EXPECT_EQ(sink.texts, std::vector<std::string>{"Please enter an integer."});
    EXPECT_TRUE(dialog.isVisible());
    // After the refusal, focus returns to the refused field with its whole text selected, ready to
    // be retyped.
    EXPECT_EQ(dialog.focusWidget(), expire);
    EXPECT_EQ(expire->selectedText(), "two");
    // Stored before the refusal: author, background, e-mail. Not after it.
    EXPECT_EQ(record.m_strAuthor, "New author");
    EXPECT_EQ(record.m_strEmail, "new@example.com");
    EXPECT_EQ(record.m_strImage, "");
    // A later Cancel undoes nothing.
    ButtonNamed(&dialog, "Cancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(record.m_strAuthor, "New author");
}

// A field that is not HTML has no reference to keep a character Windows-1252 lacks: OK refuses
// it with a message naming it and the field stays selected; nothing stands in its place.
TEST(DocPropertiesDialogTest, AFieldRefusesACharacterItCannotStoreByName) {
    // One field per case: its accessible name, whether it is a combo picker rather than a line
    // edit, and the one message OK must give.
    struct Case {
        QString field;
        bool picker;
        std::string message;
    } cases[] = {
        {"Author", false, "The character \"&#321;\" (U+0141) cannot be stored in the author."},
        {"Email", false,
         "The character \"&#321;\" (U+0141) cannot be stored in an e-mail address."},
        {"Image", true,
         "Image: The character \"&#321;\" (U+0141) cannot be stored in a file name."},
    };
    // Each case uses a new record and dialog, so a message or a stored value cannot carry from one
    // case into the next.
    for (const Case& c : cases) {
        CDocProperties record;
        DocPropertiesDialog dialog(record, kShare);
        RecordingSink sink;
        dialog.SetMessageSink(sink);
        dialog.show();
        QWidget* field = c.picker ? static_cast<QWidget*>(Named<QComboBox>(&dialog, c.field))
                                  : Named<QLineEdit>(&dialog, c.field);
        // The first letter is outside Windows-1252. The message names it as a numeric reference
        // and by code point, and a picker's message starts with the picker's name.
        Type(field, QStringLiteral(u"\u0141odz"));
        ButtonNamed(&dialog, "OK")->click();
        EXPECT_EQ(sink.texts, std::vector<std::string>{c.message});
        EXPECT_TRUE(dialog.isVisible()) << c.message;
        // A default record gives the values a field holds when nothing was stored, so all three
        // fields are compared with it.
        const CDocProperties untouched;
        EXPECT_EQ(record.m_strAuthor, untouched.m_strAuthor);
        EXPECT_EQ(record.m_strEmail, untouched.m_strEmail);
        EXPECT_EQ(record.m_strImage, untouched.m_strImage);
    }
}

TEST(DocPropertiesDialogTest, TabGoesTopToBottomLeftColumnFirst) {
    CDocProperties record;
    DocPropertiesDialog dialog(record, kShare);
    dialog.show();
    dialog.activateWindow();
    // Tab only moves focus inside an active window, so the test waits for activation before the
    // first key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Named<QLineEdit>(&dialog, "Author")->setFocus();
    QStringList order;
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // An editable combo box gives focus to its inner line edit; the combo's own name is what
        // the order records.
        if (qobject_cast<QComboBox*>(focus->parentWidget())) focus = focus->parentWidget();
        order << focus->accessibleName();
    }
    EXPECT_EQ(order, (QStringList{"Email", "Template", "Bg. bitmap", "Text Color", "Bg. Color",
                                  "Link Color", "v. Link color", "New", "Updated", "Construction",
                                  "Auto expire after (days)", "Image", "Line Image"}));
}

TEST(DocPropertiesDialogTest, CancelStoresNothing) {
    CDocProperties record;
    const CDocProperties before = record;
    DocPropertiesDialog dialog(record, kShare);
    Type(Named<QLineEdit>(&dialog, "Author"), "Someone");
    ButtonNamed(&dialog, "Cancel")->click();
    // CDocProperties is compared whole, so a write to any field on Cancel would fail here.
    EXPECT_EQ(record, before);
}

// What one node kind must enable: the background picker, both link colour buttons and the line
// image picker, plus the single template it is offered.
struct KindCase {
    const char* name;
    int kind;
    bool background, linkColours, lineImage;
    const char* templates;
};

class ObjectDialogKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ObjectDialogKinds, EnablesWhatTheKindUsesAndListsItsTemplates) {
    const KindCase& c = GetParam();
    CDocProperties document;
    CDocInfo info(document);
    // The object record starts from the document's defaults.
    info.CopyDefaults(document);
    ObjectPropertiesDialog dialog(info, document, c.kind, kShare);
    EXPECT_EQ(dialog.windowTitle(), "Object properties");
    EXPECT_EQ(Named<QComboBox>(&dialog, "Bg. bitmap")->isEnabled(), c.background);
    EXPECT_EQ(ButtonNamed(&dialog, "LinkColor")->isEnabled(), c.linkColours);
    EXPECT_EQ(ButtonNamed(&dialog, "v. Link Color")->isEnabled(), c.linkColours);
    EXPECT_TRUE(ButtonNamed(&dialog, "Text Color")->isEnabled());
    EXPECT_TRUE(ButtonNamed(&dialog, "Bg. Color")->isEnabled());
    EXPECT_EQ(Named<QComboBox>(&dialog, "Line Image")->isEnabled(), c.lineImage);
    EXPECT_EQ(Items(Named<QComboBox>(&dialog, "Template")), QStringList{c.templates});
    // The object's icon list includes map files, which the document's image list leaves out.
    EXPECT_TRUE(Items(Named<QComboBox>(&dialog, "Icon")).contains("plan.map"));
    EXPECT_EQ(AccessibilityProblems(&dialog), std::vector<std::string>{});
    SaveScreenshot(&dialog, std::string("object-properties-") + c.name);
}

// Pages use every control. Paragraphs lose the background and the link colours, and links also
// lose the line image. The last argument names each instance after its kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ObjectDialogKinds,
    ::testing::Values(KindCase{"page", NODE_PAGE, true, true, true, "Default"},
                      KindCase{"paragraph", NODE_PARAGRAPH, false, false, true, "Default"},
                      KindCase{"link", NODE_LINK, false, false, false, "Default"}),
    [](const auto& p) { return std::string(p.param.name); });

// A number out of range is still stored while the dialog stays open. A text that is no integer
// leaves the earlier 14 in place.
struct ExpireCase {
    const char* typed;
    bool accepted;
    std::int32_t stored;  // what the record holds afterwards
    const char* message;
};

class ObjectDialogExpiry : public ::testing::TestWithParam<ExpireCase> {};

TEST_P(ObjectDialogExpiry, AcceptsZeroToThirtyAndStoresARefusedNumber) {
    const ExpireCase& c = GetParam();
    CDocProperties document;
    CDocInfo info(document);
    info.m_nExpireDays = 14;
    ObjectPropertiesDialog dialog(info, document, NODE_PAGE, kShare);
    RecordingSink sink;
    dialog.SetMessageSink(sink);
    dialog.show();
    Type(Named<QLineEdit>(&dialog, "Auto expire after (days)"), c.typed);
    // The icon is stored after the expiry field, so it reaches the record only when the dialog
    // accepts.
    Type(Named<QComboBox>(&dialog, "Icon"), "logo.gif");
    // The object dialog's accept button is named "Ok", unlike the document dialog's "OK".
    ButtonNamed(&dialog, "Ok")->click();
    EXPECT_EQ(dialog.isVisible(), !c.accepted);
    EXPECT_EQ(info.m_nExpireDays, c.stored);
    EXPECT_EQ(info.m_strIcon, c.accepted ? "logo.gif" : "");
    EXPECT_EQ(sink.texts,
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Values, ObjectDialogExpiry,
    ::testing::Values(ExpireCase{"0", true, 0, nullptr}, ExpireCase{"30", true, 30, nullptr},
                      ExpireCase{"31", false, 31, "Please enter an integer between 0 and 30."},
                      ExpireCase{"-1", false, -1, "Please enter an integer between 0 and 30."},
                      ExpireCase{"x", false, 14, "Please enter an integer."}));

// A name typed into a file picker that generation would refuse keeps the dialog open on it:
// names stay inside the resource folder.
struct PickerCase {
    const char* picker;
    // Pointer to the CDocInfo member the picker stores into, so one test checks each picker's own
    // field.
    std::string CDocInfo::*field;
};

class HostilePickedName : public ::testing::TestWithParam<PickerCase> {};

TEST_P(HostilePickedName, IsRefusedWithTheDialogOpenOnIt) {
    const PickerCase& c = GetParam();
    // The names: climbs with "..", absolute paths with either separator, a drive path, a control
    // character, and an embedded NUL. The last is built with an explicit length of 6, so the NUL
    // and ".map" are kept rather than ending the string.
    for (const std::string& name :
         {std::string("..\\..\\etc\\passwd"), std::string("../secret.gif"),
          std::string("/etc/hostname"), std::string("\\etc\\passwd"), std::string("C:\\x"),
          std::string("x\x01.gif"), std::string("x\0.map", 6)}) {
        CDocProperties document;
        CDocInfo info(document);
        // Each field starts as "kept", so any write, even an empty one, would show.
        info.*c.field = "kept";
        ObjectPropertiesDialog dialog(info, document, NODE_PAGE, kShare);
        RecordingSink sink;
        dialog.SetMessageSink(sink);
        dialog.show();
        auto* picker = Named<QComboBox>(&dialog, c.picker);
        picker->setEditText(ToQt(name));
        ButtonNamed(&dialog, "Ok")->click();
        EXPECT_TRUE(dialog.isVisible()) << name;
        // Exactly one message: it starts with the picker's name and a colon and holds the common
        // refusal phrase.
        ASSERT_EQ(sink.texts.size(), 1u) << name;
        EXPECT_TRUE(sink.texts[0].starts_with(std::string(c.picker) + ": ")) << sink.texts[0];
        EXPECT_NE(sink.texts[0].find(" is refused: it "), std::string::npos) << sink.texts[0];
        // Focus lands on the picker or on its inner line edit, whichever takes it.
        EXPECT_TRUE(dialog.focusWidget() == picker || dialog.focusWidget() == picker->lineEdit())
            << name;
        EXPECT_EQ(info.*c.field, "kept") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Pickers, HostilePickedName,
                         ::testing::Values(PickerCase{"Template", &CDocInfo::m_strTemplate},
                                           PickerCase{"Bg. bitmap", &CDocInfo::m_strBgBitmap},
                                           PickerCase{"Icon", &CDocInfo::m_strIcon},
                                           PickerCase{"Line Image", &CDocInfo::m_strLineImage}),
                         [](const auto& p) {
                             std::string name = p.param.picker;
                             // Test names may hold only letters, digits and underscores. Dropping
                             // spaces and dots gives names such as "BgBitmap" and "LineImage".
                             std::erase_if(name, [](char ch) { return ch == ' ' || ch == '.'; });
                             return name;
                         });

TEST(DocPropertiesDialogTest, AHostileNameIsRefusedAndADisabledPickerKeepsItsOwn) {
    CDocProperties record;
    DocPropertiesDialog dialog(record, kShare);
    RecordingSink sink;
    dialog.SetMessageSink(sink);
    dialog.show();
    // A climb written with a backslash; the full message it gets is checked below.
    Named<QComboBox>(&dialog, "Link bullet")->setEditText("..\\ball.gif");
    ButtonNamed(&dialog, "OK")->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0],
              "Link bullet: ..\\ball.gif is refused: it climbs out of its folder with \"..\". "
              "Choose a file of the resource folder.");
    EXPECT_EQ(record.m_strLinkBullet, "");

    // A link has no line image: its picker is disabled, and what it holds comes back as it was.
    CDocInfo info(record);
    // This name would be refused if it were checked. On a link the disabled picker is not checked,
    // so OK accepts and the name stays.
    info.m_strLineImage = "..\\old.gif";
    ObjectPropertiesDialog object(info, record, NODE_LINK, kShare);
    object.SetMessageSink(sink);
    object.show();
    ButtonNamed(&object, "Ok")->click();
    EXPECT_EQ(object.result(), QDialog::Accepted);
    EXPECT_EQ(info.m_strLineImage, "..\\old.gif");
}

TEST(ObjectPropertiesDialogTest, EveryBannerClickCountsAndSurvivesCancel) {
    CDocProperties document;
    CDocInfo info(document);
    ObjectPropertiesDialog dialog(info, document, NODE_PARAGRAPH, kShare);
    dialog.show();
    auto* box = Named<QCheckBox>(&dialog, "New");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QTest::keyClick(box, Qt::Key_Space);  // back as it was
    // Each click marks the banner as changed, so two clicks that restore the box still leave the
    // mark at 1.
    EXPECT_EQ(info.m_bBannerChanged, 1);
    ButtonNamed(&dialog, "Cancel")->click();
    // The mark is written as the box is clicked, so Cancel does not take it back, while m_bNew
    // stays 0.
    EXPECT_EQ(info.m_bBannerChanged, 1);
    EXPECT_EQ(info.m_bNew, 0);
}

TEST(ObjectPropertiesDialogTest, APickedColourStaysAfterCancelAndCustomColoursGoBothWays) {
    CDocProperties document;
    // Colours are stored with red in the low byte. For example, 0x00123456 must reach the picker
    // as red 0x56, green 0x34, blue 0x12.
    document.m_crCustom[0] = 0x00123456;
    CDocInfo info(document);
    info.m_crText = 0;
    ObjectPropertiesDialog dialog(info, document, NODE_PAGE, kShare);
    dialog.show();
    QColor initial, customSeen;
    // OnNextModal runs the callback on the next modal window other than the dialog, here the
    // colour picker the button opens.
    OnNextModal(
        [&](QWidget* w) {
            auto* picker = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(picker, nullptr);
            initial = picker->currentColor();
            customSeen = QColorDialog::customColor(0);
            // A custom colour changed inside the picker must come back to the document when the
            // picker closes.
            QColorDialog::setCustomColor(1, QColor(1, 2, 3));
            picker->setCurrentColor(QColor(0x11, 0x22, 0x33));
            picker->accept();
        },
        &dialog);
    ButtonNamed(&dialog, "Text Color")->click();
    EXPECT_EQ(initial, QColor(0, 0, 0));
    EXPECT_EQ(customSeen, QColor(0x56, 0x34, 0x12));
    // The picked red 0x11, green 0x22, blue 0x33 is stored as 0x332211, red lowest.
    EXPECT_EQ(info.m_crText, 0x332211u);
    EXPECT_EQ(document.m_crCustom[0], 0x00123456u);
    // QColor(1, 2, 3) comes back as 0x030201.
    EXPECT_EQ(document.m_crCustom[1], 0x030201u);
    EXPECT_EQ(document.m_crCustom[2], 0xFFFFFFFFu);  // untouched entries keep their value

    // Cancel in the picker keeps the colour, but still takes the custom colours back.
    OnNextModal(
        [&](QWidget* w) {
            QColorDialog::setCustomColor(2, QColor(9, 9, 9));
            qobject_cast<QColorDialog*>(w)->reject();
        },
        &dialog);
    ButtonNamed(&dialog, "Bg. Color")->click();
    // The custom colour set before rejecting still reaches the document.
    EXPECT_EQ(document.m_crCustom[2], 0x090909u);
    ButtonNamed(&dialog, "Cancel")->click();
    // The text colour was written when the picker closed, so the dialog's Cancel keeps it.
    EXPECT_EQ(info.m_crText, 0x332211u);
}

TEST(InsertObjectDialogTest, TagIsCheckedAsItIsTypedAndPasted) {
    CInsertObjectDlg record;
    // Mask 3 (binary 011) enables As child and Before only; position 1 preselects Before.
    record.m_nAllowed = 3;
    record.m_nPosition = 1;
    InsertObjectDialog dialog(record);
    RecordingSink sink;
    dialog.SetMessageSink(sink);
    dialog.show();
    auto* tag = Named<QLineEdit>(&dialog, "Tag");
    EXPECT_EQ(tag->maxLength(), 63);
    EXPECT_TRUE(ButtonNamed(&dialog, "Before")->isChecked());
    EXPECT_FALSE(ButtonNamed(&dialog, "After")->isEnabled());
    QTest::keyClicks(tag, "my");
    // A space is dropped as it is typed and the sink counts one beep; the allowed characters typed
    // next add none.
    QTest::keyClick(tag, Qt::Key_Space);
    EXPECT_EQ(tag->text(), "my");
    EXPECT_EQ(sink.beeps, 1);
    QTest::keyClicks(tag, "-page_2");
    EXPECT_EQ(tag->text(), "my-page_2");
    EXPECT_EQ(sink.beeps, 1);
    // A paste of "x.y" keeps what comes before the dot.
    tag->selectAll();
    // insert() stands in for a paste. A programmatic change is no user edit, so textEdited is
    // emitted by hand to make the dialog check the pasted text.
    tag->insert("ab.c");
    emit tag->textEdited(tag->text());
    EXPECT_EQ(tag->text(), "ab");
    ButtonNamed(&dialog, "As child")->click();
    SaveScreenshot(&dialog, "insert-new-object");
    ButtonNamed(&dialog, "OK")->click();
    EXPECT_EQ(record.m_strTag, "ab");
    // As child is position 0.
    EXPECT_EQ(record.m_nPosition, 0);
    EXPECT_EQ(AccessibilityProblems(&dialog), std::vector<std::string>{});
}

TEST(SmallDialogsTest, RadioPresetsMasksAndCancel) {
    CObjectTypeDlg type;
    // Mask 1 enables only the first type, and type 0 checks New page.
    type.m_nAllowed = 1;
    type.m_nType = 0;
    {
        ObjectTypeDialog dialog(type);
        EXPECT_EQ(dialog.windowTitle(), "Select type of object");
        EXPECT_TRUE(ButtonNamed(&dialog, "New page")->isChecked());
        EXPECT_FALSE(ButtonNamed(&dialog, "Paragraph")->isEnabled());
        EXPECT_FALSE(ButtonNamed(&dialog, "Link")->isEnabled());
        SaveScreenshot(&dialog, "select-type-of-object");
        ButtonNamed(&dialog, "Cancel")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    CInsertPositionDlg position;
    // Position 2 checks After; choosing Before then stores 1.
    position.m_nPosition = 2;
    {
        InsertPositionDialog dialog(position);
        EXPECT_EQ(dialog.windowTitle(), "Insert Object at position");
        EXPECT_TRUE(ButtonNamed(&dialog, "After")->isChecked());
        SaveScreenshot(&dialog, "insert-object-at-position");
        ButtonNamed(&dialog, "Before")->click();
        ButtonNamed(&dialog, "OK")->click();
        EXPECT_EQ(position.m_nPosition, 1);
    }
    // A default record has no radio checked, and OK with none checked stores -1.
    CInsertPositionDlg none;
    {
        InsertPositionDialog dialog(none);
        for (const char* name : {"As child", "Before", "After"}) {
            EXPECT_FALSE(ButtonNamed(&dialog, name)->isChecked()) << name;
        }
        ButtonNamed(&dialog, "OK")->click();
        EXPECT_EQ(none.m_nPosition, -1);
    }
}

TEST(SmallDialogsTest, LinkAndImageDialogsStoreWhatWasTyped) {
    CLinkDlg link;
    {
        LinkDialog dialog(link);
        EXPECT_EQ(dialog.windowTitle(), "Insert Link Reference");
        Type(Named<QLineEdit>(&dialog, "Link reference"), "index.htm#myref");
        Type(Named<QLineEdit>(&dialog, "Description"), "Caf\u00E9");
        EXPECT_EQ(AccessibilityProblems(&dialog), std::vector<std::string>{});
        SaveScreenshot(&dialog, "insert-link-reference");
        ButtonNamed(&dialog, "OK")->click();
    }
    EXPECT_EQ(link.m_strReference, "index.htm#myref");
    // The accented letter exists in Windows-1252 and is stored as the single byte shown.
    EXPECT_EQ(link.m_strDescription, "Caf\xE9");
    {
        // The description goes into a body text, which is HTML and keeps any letter.
        LinkDialog dialog(link);
        Type(Named<QLineEdit>(&dialog, "Description"), QStringLiteral(u"\u0141\u00F3d\u017A"));
        ButtonNamed(&dialog, "OK")->click();
    }
    // Letters Windows-1252 lacks become decimal references, while the one it has stays a single
    // byte. The "d" is written \x64 because "\xF3d" would be read as one longer hex escape.
    EXPECT_EQ(link.m_strDescription, "&#321;\xF3\x64&#378;");
    CImageDlg image;
    image.m_strFileName = "old.gif";
    {
        ImageDialog dialog(image);
        EXPECT_EQ(Named<QLineEdit>(&dialog, "Filename")->text(), "old.gif");
        Type(Named<QLineEdit>(&dialog, "Filename"), "MyImage.gif");
        Type(Named<QLineEdit>(&dialog, "Alternative text"), "Club logo");
        EXPECT_EQ(AccessibilityProblems(&dialog), std::vector<std::string>{});
        SaveScreenshot(&dialog, "insert-an-image");
        ButtonNamed(&dialog, "Cancel")->click();
    }
    // Cancel leaves both the old file name and the empty alternative text.
    EXPECT_EQ(image.m_strFileName, "old.gif");
    EXPECT_EQ(image.m_strAltText, "");
    {
        ImageDialog dialog(image);
        Type(Named<QLineEdit>(&dialog, "Alternative text"), "Club logo");
        ButtonNamed(&dialog, "OK")->click();
    }
    EXPECT_EQ(image.m_strAltText, "Club logo");
}

// The dialog writes the same pages and shows the same log as `folio32 generate`.
TEST(GenerateDialogTest, WritesWhatTheCommandLineWrites) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("folio_gendlg_" + std::to_string(rd()));
    fs::create_directories(dir / "cli");
    fs::create_directories(dir / "dialog");
    // The command line runs through the shell, with paths in single quotes and its log redirected
    // into cli.log.
    const std::string cli = std::string(FOLIO32_BIN_DIR "/folio32 generate ") +
                            (kShare / "example" / "site.json").string() + " --dest '" +
                            (dir / "cli").string() + "' --resources '" + kShare.string() +
                            "' --quiet >'" + (dir / "cli.log").string() + "'";
    // A nonzero status from the shell stops the test before the dialog runs.
    ASSERT_EQ(std::system(cli.c_str()), 0);

    SiteContents site;
    std::string error;
    // The dialog generates the same example site, loaded from the same JSON, into a sibling
    // folder.
    ASSERT_TRUE(LoadSiteJsonFile(kShare / "example" / "site.json", site, 0, error)) << error;
    CGenerateDlg settings;
    settings.m_strDestDir = (dir / "dialog").string();
    GeneratorProgram program;
    GenerateDialog dialog(settings, site.tree, site.properties, kShare, program);
    EXPECT_EQ(dialog.windowTitle(), "Generate HTML pages");
    EXPECT_FALSE(ButtonNamed(&dialog, "Clear destination directory")->isEnabled());
    EXPECT_EQ(AccessibilityProblems(&dialog), std::vector<std::string>{});
    dialog.show();
    ButtonNamed(&dialog, "Generate")->click();
    // The status line is heard as it reads.
    EXPECT_NE(Named<QLabel>(&dialog, "Done..."), nullptr);
    // After the run, the label for the current tag is empty.
    EXPECT_EQ(dialog.findChild<QLabel*>("currentTag")->text(), "");
    EXPECT_EQ(AccessibilityProblems(&dialog), std::vector<std::string>{});
    SaveScreenshot(&dialog, "generate-html-pages");

    std::ifstream logFile(dir / "cli.log");
    std::string cliLog((std::istreambuf_iterator<char>(logFile)), {});
    // The same log, but for the folder each run wrote to.
    const std::string cliDir = (dir / "cli").string(), dialogDir = (dir / "dialog").string();
    // Every occurrence is replaced. The loop ends because the dialog folder's path does not
    // contain the cli folder's path, so a replacement never creates a new match.
    for (std::size_t at; (at = cliLog.find(cliDir)) != std::string::npos;) {
        cliLog.replace(at, cliDir.size(), dialogDir);
    }
    EXPECT_EQ(Named<QPlainTextEdit>(&dialog, "Generation log")->toPlainText().toStdString(),
              cliLog);
    // Each page the command line wrote must exist with the same bytes in the dialog's folder; the
    // count check after the loop catches extra files on the dialog side.
    for (const auto& entry : fs::directory_iterator(dir / "cli")) {
        std::ifstream a(entry.path(), std::ios::binary),
            b(dir / "dialog" / entry.path().filename(), std::ios::binary);
        const std::string x((std::istreambuf_iterator<char>(a)), {}),
            y((std::istreambuf_iterator<char>(b)), {});
        EXPECT_EQ(x, y) << entry.path().filename();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cli"), fs::directory_iterator()),
              std::distance(fs::directory_iterator(dir / "dialog"), fs::directory_iterator()));

    // Close stores the controls.
    ButtonNamed(&dialog, "File type .html")->click();
    ButtonNamed(&dialog, "Give every picture a text alternative and leave out empty lists")
        ->click();
    // Close stores the controls after a run: File type .html is stored as 1, and the accessibility
    // box as 1.
    ButtonNamed(&dialog, "Close")->click();
    EXPECT_EQ(settings.m_nFileType, 1);
    EXPECT_EQ(settings.m_bAccessible, 1);
    fs::remove_all(dir);
}

// "Browse..." chooses the destination folder; a destination that does not exist is made.
TEST(GenerateDialogTest, BrowseChoosesTheDestinationAndAMissingOneIsMade) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("folio_browse_" + std::to_string(rd()));
    fs::create_directories(dir / "chosen");
    SiteTree tree;
    CDocProperties props;
    tree.Insert(nullptr, InsertWhere::AtLast(), "index", std::make_unique<CNode>(props, true));
    CGenerateDlg settings;
    GeneratorProgram program;
    GenerateDialog dialog(settings, tree, props, kShare, program);
    dialog.show();
    OnNextModal(
        [&](QWidget* w) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(chooser, nullptr);
            // The chooser must pick folders, not files.
            EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
            // The folder shown is the one chosen when nothing is selected in it.
            chooser->setDirectory(QString::fromStdString((dir / "chosen").string()));
            QMetaObject::invokeMethod(chooser, "accept");
        },
        &dialog);
    ButtonNamed(&dialog, "Browse... for the destination directory")->click();
    // The destination field is the first line edit the dialog holds.
    auto* dest = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(dest->text().toStdString(), (dir / "chosen").string());

    dest->setText(QString::fromStdString((dir / "new" / "site").string()));
    // OnDogenerte runs the generation directly. Both missing levels, new and site, are made and
    // the index page is written.
    EXPECT_EQ(dialog.OnDogenerte(), GenerateResult::Done);
    EXPECT_TRUE(fs::exists(dir / "new" / "site" / "index.htm"));

    // A folder name has no references: a letter Windows-1252 lacks is refused by name.
    dest->setText(QString::fromStdString((dir / "").string()) +
                  QStringLiteral(u"\u0141\u00F3d\u017A"));
    QString text;
    // The refusal comes as a message box, whose text is captured and which is answered with OK.
    AnswerNextMessageBox(QMessageBox::Ok, &text, &dialog);
    EXPECT_EQ(dialog.OnDogenerte(), GenerateResult::Aborted);
    EXPECT_EQ(text, QStringLiteral(
                        u"The character \"\u0141\" (U+0141) cannot be stored in a folder name."));
    // The refused destination is not stored; settings keep the last accepted folder.
    EXPECT_EQ(settings.m_strDestDir, (dir / "new" / "site").string());
    // Only "chosen" and "new" exist in dir, so nothing was made under the refused name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}

TEST(GenerateDialogTest, AFailedRunShowsItsMessagesOverTheDialog) {
    SiteTree tree;
    CDocProperties props;
    tree.Insert(nullptr, InsertWhere::AtLast(), "index", std::make_unique<CNode>(props, true));
    CGenerateDlg settings;
    settings.m_strDestDir = "/dev/null/folder";  // a folder that cannot be made
    GeneratorProgram program;
    GenerateDialog dialog(settings, tree, props, kShare, program);
    dialog.show();
    QString first, second;
    AnswerNextMessageBox(QMessageBox::Ok, &first, &dialog);
    // The message joins folder and page with a backslash, even on this host.
    const QString expectedFirst =
        QStringLiteral("Unable to open destination file /dev/null/folder\\index.htm");
    // The second box opens once the first is answered.
    QTimer::singleShot(0, [&] {
        // Once the event loop runs, the first hook matches any modal window and only arms a second
        // one. The second records the next message box's text and clicks its OK.
        OnNextModal(
            [&](QWidget*) {
                OnNextModal(
                    [&](QWidget* w) {
                        second = qobject_cast<QMessageBox*>(w)->text();
                        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
                    },
                    &dialog);
            },
            nullptr);
    });
    // OnDogenerte runs while these hooks answer both boxes; the run ends aborted and the status
    // label says so.
    EXPECT_EQ(dialog.OnDogenerte(), GenerateResult::Aborted);
    EXPECT_EQ(first, expectedFirst);
    EXPECT_NE(Named<QLabel>(&dialog, "Processing aborted..."), nullptr);
}

// Answers the next `count` message boxes with OK, one after the other, recording their texts.
void AnswerMessageBoxes(QStringList* texts, int count, QWidget* except) {
    // With no boxes left, no hook is armed.
    if (count == 0) return;
    OnNextModal(
        [=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A modal window that is not a message box is closed and ends the chain, so no later
            // box is answered.
            if (!box) {
                w->close();
                return;
            }
            texts->append(box->text());
            // The next hook is armed before OK is clicked, so a box that opens straight after this
            // one is already covered.
            AnswerMessageBoxes(texts, count - 1, except);
            box->button(QMessageBox::Ok)->click();
        },
        except);
}

// A random folder under the temporary folder for one test. It is removed with its contents when
// the object leaves scope, including when an ASSERT returns early.
struct TempDir {
    TempDir() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("folio_gendest_" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// A saved Windows path names nothing here: the dialog starts with a folder named after the site
// and says why, without a message box. A folder that holds another site's pages is refused in
// the dialog itself and nothing is written; the folder the site generated into is its own.
TEST(GenerateDialogTest, ProposesAFolderForTheSiteAndRefusesAnotherSitesPages) {
    // Where a drive letter names a folder, C:\homepage could be real, so nothing would be
    // proposed.
    if (os::kDriveLetters) GTEST_SKIP() << "a drive letter names a folder here";
    const TempDir dir;
    SiteTree tree;
    CDocProperties props;
    tree.Insert(nullptr, InsertWhere::AtLast(), "index", std::make_unique<CNode>(props, true));
    CGenerateDlg settings;
    settings.m_strDestDir = "C:\\homepage";
    GeneratorProgram program;
    // The last argument is the site file. The proposed folder is that file's folder plus its stem,
    // so club.fol gives "club".
    GenerateDialog dialog(settings, tree, props, kShare, program, nullptr, dir.path / "club.fol");
    dialog.show();
    auto* dest = Named<QLineEdit>(&dialog, "Destination Directory");
    auto* note = dialog.findChild<QLabel*>("destinationNote");
    EXPECT_EQ(dest->text().toStdString(), (dir.path / "club").string());
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith("The saved destination C:\\homepage is a Windows path"))
        << note->text().toStdString();
    EXPECT_EQ(AccessibilityProblems(&dialog), std::vector<std::string>{});

    for (int run = 0; run < 2; ++run) {  // the second run replaces its own pages
        ButtonNamed(&dialog, "Generate")->click();
        EXPECT_TRUE(fs::exists(dir.path / "club" / "index.htm"));
        // A successful run hides the note about the saved path.
        EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
        EXPECT_NE(Named<QLabel>(&dialog, "Done..."), nullptr);
    }

    // A page this site did not write makes the folder refused: the note names the file, and the
    // page keeps its content.
    fs::create_directories(dir.path / "other");
    std::ofstream(dir.path / "other" / "index.htm") << "the other site's";
    dest->setText(QString::fromStdString((dir.path / "other").string()));
    EXPECT_EQ(dialog.OnDogenerte(), GenerateResult::Aborted);
    EXPECT_TRUE(note->isVisible());
    EXPECT_NE(note->text().indexOf("holds pages this site did not write (index.htm)"), -1)
        << note->text().toStdString();
    std::ifstream page(dir.path / "other" / "index.htm");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(page)), {}), "the other site's");
    EXPECT_NE(Named<QLabel>(&dialog, "Not generated"), nullptr);
    SaveScreenshot(&dialog, "generate-refused-destination");
}

// Every template missing: the run goes on and writes empty pages, then ends with a message
// that counts them and says why.
TEST(GenerateDialogTest, ARunWithoutTemplatesEndsSayingHowManyPagesAreEmpty) {
    const TempDir dir;
    // An empty resource folder, so no template can be read.
    fs::create_directories(dir.path / "bare");
    SiteTree tree;
    CDocProperties props;
    SiteItem* root =
        tree.Insert(nullptr, InsertWhere::AtLast(), "index", std::make_unique<CNode>(props, true));
    tree.Insert(root, InsertWhere::AtLast(), "news", std::make_unique<CNode>(props, true));
    CGenerateDlg settings;
    settings.m_strDestDir = (dir.path / "out").string();
    GeneratorProgram program;
    GenerateDialog dialog(settings, tree, props, dir.path / "bare", program);
    dialog.show();
    QStringList texts;
    // Three boxes are answered in turn: the first names the missing header template and the last
    // counts the empty pages.
    AnswerMessageBoxes(&texts, 3, &dialog);
    // The run still ends as done and writes the child page "news".
    EXPECT_EQ(dialog.OnDogenerte(), GenerateResult::Done);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], "Unable to open template file: templates\\Default.hdr.txt");
    // Two pages, index and news, both empty.
    EXPECT_TRUE(texts[2].startsWith(QString::fromStdString(
        "2 pages empty: their templates could not be read from " + (dir.path / "bare").string())))
        << texts[2].toStdString();
    EXPECT_TRUE(fs::exists(dir.path / "out" / "news.htm"));
}

TEST(AboutDialogsTest, AboutShowsNameAndVersionAndOriginShowsAPicture) {
    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), "About Folio32");
    // Heard as they read: the version, the copyright, the description.
    EXPECT_NE(Named<QLabel>(&about, "Folio32 0.4b"), nullptr);
    EXPECT_EQ(AccessibilityProblems(&about), std::vector<std::string>{});
    SaveScreenshot(&about, "about-folio32");
    ButtonNamed(&about, "OK")->click();
    // OK closes About as accepted.
    EXPECT_EQ(about.result(), QDialog::Accepted);
    OriginDialog origin;
    // The Origin picture's label is found by its accessible name and must hold a pixmap.
    EXPECT_FALSE(Named<QLabel>(&origin, "A site growing as a tree of pages")->pixmap().isNull());
    SaveScreenshot(&origin, "origin-of-this-program");
}

}  // namespace
}  // namespace folio::test
