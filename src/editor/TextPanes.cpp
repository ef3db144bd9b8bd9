#include "editor/TextPanes.h"

#include <QAbstractUndoItem>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>
#include <algorithm>

#include "qt/QtText.h"

namespace folio {

namespace {

// Node texts break lines with CR LF; the widgets with LF. Titles and body texts are HTML: a
// character Windows-1252 lacks is kept as a numeric reference ("&#321;") and shown as itself
// while it is edited. Only references in the form the editor writes, to characters outside
// Windows-1252, are shown decoded; a typed "&" stays "&", so a reference typed as text ("&#65;",
// "&#x141;", or "&#321;", which shows as the letter it names) is stored again byte for byte.
QString FromNodeText(const std::string& text) {
    QString s = ToQtHtml(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

std::string ToNodeText(QString text) {
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return FromQtHtml(text);
}

// A line longer than kWholeLine is shown as several blocks of kShownLine characters: the text
// layout takes time that grows faster than the length of a line, so a text of one long line (a
// pasted page, a data URL) would keep the window from showing. A line up to kWholeLine, which
// the layout still takes in a moment, shows whole. Each cut is a line break after an invisible
// word joiner, a character no Windows-1252 text holds; both are taken out again when the text is
// stored. Being text, the cuts survive undo and redo.
constexpr qsizetype kWholeLine = 32768;
constexpr qsizetype kShownLine = 1024;
constexpr char16_t kCutMark = 0x2060;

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
        document_.MarkEdited();
        emit Edited();
    });
}

void TextPane::OnUpdate(DocView*, int hint) {
    if (hint != HINT_LOAD) {
        Store();
        return;
    }
    Reload();
}

std::string TextPane::TypedText() const { return ToNodeText(PlainText()); }

void TextPane::Store() { document_.StoreText(IsTitle(), TypedText(), style_); }

QString TextPane::PlainText() const {
    QString text = toPlainText();
    const QChar cut[] = {QChar(kCutMark), QChar('\n')};
    text.replace(QString(cut, 2), QString());
    text.remove(QChar(kCutMark));
    return text;
}

void TextPane::ShowText(const QString& text) {
    // Lines up to the limit go in as they are; longer ones are cut.
    QString shown;
    shown.reserve(text.size() + text.size() / kShownLine * 2);
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        const qsizetype lineBreak = text.indexOf(QChar('\n'), lineStart);
        const qsizetype lineEnd = lineBreak < 0 ? text.size() : lineBreak + 1;
        const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
        if ((lineBreak < 0 ? text.size() : lineBreak) - lineStart <= kWholeLine) {
            shown += line;
        } else {
            for (qsizetype at = 0; at < line.size(); at += kShownLine) {
                if (at > 0 && line[at] != '\n') {
                    shown += QChar(kCutMark);
                    shown += '\n';
                }
                shown += line.sliced(at, std::min(kShownLine, line.size() - at));
            }
        }
        lineStart = lineEnd;
    }
    setPlainText(shown);
}

void TextPane::Reload() {
    const CNode* node = document_.Current();
    loading_ = true;
    style_ = node ? Style(*node) : 0;
    ApplyStyle(style_);
    ShowText(node ? FromNodeText(Text(*node)) : QString());
    document()->clearUndoRedoStacks();
    loading_ = false;
    styleButtons_(style_);
}

namespace {

// A style change as a step of the editor's undo history: undo and redo set the style word the
// editor holds for the object it shows (stored with the text). The history is cleared whenever
// another object is loaded.
class StyleStep final : public QAbstractUndoItem {
  public:
    StyleStep(TextPane& pane, std::int32_t before, std::int32_t after)
        : pane_(pane), before_(before), after_(after) {}
    void undo() override { pane_.ShowStyle(before_); }
    void redo() override { pane_.ShowStyle(after_); }

  private:
    TextPane& pane_;
    std::int32_t before_, after_;
};

}  // namespace

void TextPane::ToggleStyle(std::int32_t mask, std::int32_t value) {
    if (!document_.Current()) return;
    const std::int32_t before = style_;
    std::int32_t after = before & ~mask;
    if ((before & mask) != value) after |= value;
    // One edit of the text: what the style shows (the block alignment) and the style word
    // itself, undone together by the editor's Undo.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    ShowStyle(after);
    AlignBlocks();
    document()->appendUndoItem(new StyleStep(*this, before, after));
    cursor.endEditBlock();
}

void TextPane::ShowStyle(std::int32_t style) {
    if (!document_.Current()) return;
    style_ = style;
    document_.MarkEdited();
    ApplyStyle(style);
    styleButtons_(style);
    emit Edited();
}

void TextPane::ApplyStyle(std::int32_t style) {
    const StyleFont f = FontForStyle(style, IsTitle());
    QFont font = f.face.isEmpty() ? QApplication::font() : QFont(f.face);
    font.setPointSize(f.points);
    font.setWeight(f.bold ? QFont::Bold : QFont::Normal);
    setFont(font);
}

bool TextPane::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            pressed == QKeySequence(QStringLiteral("Ctrl+Y")) ||
            pressed == QKeySequence(QStringLiteral("Ctrl+Shift+Z")) ||
            pressed == QKeySequence(QStringLiteral("Alt+Backspace"))) {
            event->ignore();
            return true;
        }
    }
    return QTextEdit::event(event);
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
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Alignment());
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Windows-1252 has no right-to-left letter, and a direction given spares the layout looking
    // for one in every line after an edit: half of a key's time in a long text.
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    const bool wasLoading = loading_;
    loading_ = true;
    AlignBlocks();
    document()->clearUndoRedoStacks();
    loading_ = wasLoading;
}

Qt::Alignment BodyEditor::Alignment() const {
    // Alignment shows only while the text wraps; without wrapping it is left-aligned and
    // scrolls sideways.
    if (!switches_.wordWrap || !document_.Current()) return Qt::AlignLeft;
    switch (CurrentStyle() & STYLE_ALIGN_MASK) {
        case ALIGN_RIGHT:
            return Qt::AlignRight;
        case ALIGN_CENTER:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

void BodyEditor::AlignBlocks() {
    // Blocks already laid out take the alignment too; an edit of the text.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(Alignment());
    all.mergeBlockFormat(format);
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
    const bool link = document_.Current() && document_.Current()->m_nType == NODE_LINK;
    InsertTags(link ? QStringLiteral("<DD>") : QStringLiteral("</p><p>"));
}

void BodyEditor::ToggleWordWrap() {
    Store();
    switches_.wordWrap = !switches_.wordWrap;
    ApplyLayout();
}

bool BodyEditor::WordWrap() const { return switches_.wordWrap; }

}  // namespace folio
