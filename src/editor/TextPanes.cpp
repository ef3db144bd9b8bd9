#include "editor/TextPanes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>

#include "platform/qt/QtText.h"

namespace folio {

namespace {

// Node texts break lines with CR LF; the widgets with LF.
QString FromNodeText(const std::string& text) {
    QString s = ToQt(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

std::string ToNodeText(QString text) {
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return FromQt(text);
}

}  // namespace

StyleFont FontForStyle(std::int32_t style, bool title) {
    const std::int32_t font = style & STYLE_FONT_MASK;
    // A hidden title shows in the desktop's own font ("System"), 12 points, normal weight.
    if (title && font == FONT_HIDDEN) return {QString(), 12, false};
    // Font numbers 1 to 6 (0x08 to 0x30) are bold headings; anything else is normal text.
    static constexpr int kHeadingPoints[] = {20, 16, 14, 12, 10, 8};
    const int number = font >> 3;
    if (number >= 1 && number <= 6)
        return {QStringLiteral("Times New Roman"), kHeadingPoints[number - 1], true};
    return {QStringLiteral("Times New Roman"), 12, false};
}

TextPane::TextPane(CFolio32Doc& document, std::function<void(std::int32_t)> styleButtons,
                   QWidget* parent)
    : QTextEdit(parent), document_(document), styleButtons_(std::move(styleButtons)) {
    setAcceptRichText(false);
    setTabChangesFocus(false);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (loading_) return;
        // What the user types is a change of the site.
        document_.SetModifiedFlag();
        emit Edited();
    });
}

std::int32_t TextPane::CurrentStyle() const {
    CNode* node = document_.m_pCurrent;
    return node ? Style(*node) : 0;
}

void TextPane::OnUpdate(DocView*, int hint) {
    if (hint != HINT_LOAD) {
        Store();
        return;
    }
    Reload();
}

void TextPane::Store() {
    if (CNode* node = document_.m_pCurrent) Text(*node) = ToNodeText(toPlainText());
}

void TextPane::Reload() {
    CNode* node = document_.m_pCurrent;
    loading_ = true;
    const StyleFont f = FontForStyle(node ? Style(*node) : 0, IsTitle());
    QFont font = f.face.isEmpty() ? QApplication::font() : QFont(f.face);
    font.setPointSize(f.points);
    font.setWeight(f.bold ? QFont::Bold : QFont::Normal);
    setFont(font);
    setPlainText(node ? FromNodeText(Text(*node)) : QString());
    document()->clearUndoRedoStacks();
    loading_ = false;
    styleButtons_(node ? Style(*node) : 0);
}

void TextPane::ToggleStyle(std::int32_t mask, std::int32_t value) {
    CNode* node = document_.m_pCurrent;
    if (!node) return;
    std::int32_t& style = Style(*node);
    const std::int32_t old = style & mask;
    style &= ~mask;
    if (old != value) style |= value;
    Store();
    document_.SetModifiedFlag();
    document_.UpdateAllViews(nullptr, HINT_LOAD);
    styleButtons_(style);
}

void TextPane::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    styleButtons_(CurrentStyle());
}

void TextPane::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A menu or a toolbar button taking the focus for a moment does not count.
    if (event->reason() == Qt::PopupFocusReason) return;
    Store();
    styleButtons_(0);
}

TitleEditor::TitleEditor(CFolio32Doc& document, std::function<void(std::int32_t)> styleButtons,
                         QWidget* parent)
    : TextPane(document, std::move(styleButtons), parent) {
    setLineWrapMode(QTextEdit::NoWrap);
    setAccessibleName(QStringLiteral("Title"));
}

void TitleEditor::InsertParagraph() { textCursor().insertText(QStringLiteral("</p><p>")); }

BodyEditor::BodyEditor(CFolio32Doc& document, EditorSwitches& switches,
                       std::function<void(std::int32_t)> styleButtons, QWidget* parent)
    : TextPane(document, std::move(styleButtons), parent), switches_(switches) {
    setAccessibleName(QStringLiteral("Text"));
    ApplyLayout();
}

void BodyEditor::Reload() {
    TextPane::Reload();
    ApplyLayout();
    ApplyColours();
}

void BodyEditor::ApplyLayout() {
    // Alignment shows only while the text wraps; without wrapping it is left-aligned and
    // scrolls sideways.
    const bool wrap = switches_.wordWrap;
    setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    Qt::Alignment align = Qt::AlignLeft;
    if (wrap && document_.m_pCurrent) {
        switch (document_.m_pCurrent->m_nTextStyle & STYLE_ALIGN_MASK) {
            case ALIGN_RIGHT:
                align = Qt::AlignRight;
                break;
            case ALIGN_CENTER:
                align = Qt::AlignHCenter;
                break;
            default:
                break;
        }
    }
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(align);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
    // Blocks already laid out take the new alignment too.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(align);
    const bool wasLoading = loading_;
    loading_ = true;
    all.mergeBlockFormat(format);
    document()->clearUndoRedoStacks();
    loading_ = wasLoading;
}

void BodyEditor::ApplyColours() {
    QPalette palette = QApplication::palette(this);
    CNode* page = document_.GetCurrentPage();
    if (switches_.showColors && !hasFocus() && page) {
        palette.setColor(QPalette::Base, ToQColor(page->m_Info.m_crBackground));
        palette.setColor(QPalette::Text, ToQColor(page->m_Info.m_crText));
    }
    setPalette(palette);
}

void BodyEditor::focusInEvent(QFocusEvent* event) {
    TextPane::focusInEvent(event);
    ApplyColours();
}

void BodyEditor::focusOutEvent(QFocusEvent* event) {
    TextPane::focusOutEvent(event);
    ApplyColours();
}

void BodyEditor::InsertTags(const QString& open, const QString& close) {
    QTextCursor cursor = textCursor();
    const int s = cursor.selectionStart(), e = cursor.selectionEnd();
    cursor.beginEditBlock();
    cursor.setPosition(s);
    cursor.insertText(open);
    const int l = static_cast<int>(open.size());
    if (!close.isEmpty()) {
        cursor.setPosition(e + l);
        cursor.insertText(close);
    }
    cursor.endEditBlock();
    cursor.setPosition(s + l);
    cursor.setPosition(e + l, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void BodyEditor::InsertParagraph() {
    const bool link = document_.m_pCurrent && document_.m_pCurrent->m_nType == NODE_LINK;
    InsertTags(link ? QStringLiteral("<DD>") : QStringLiteral("</p><p>"));
}

void BodyEditor::ToggleWordWrap() {
    Store();
    switches_.wordWrap = !switches_.wordWrap;
    ApplyLayout();
}

bool BodyEditor::WordWrap() const { return switches_.wordWrap; }

}  // namespace folio
