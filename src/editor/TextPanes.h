// The two editors of the right-hand panes: the title of the current object above its body
// text. Each is a view of the document: update hint 1 stores its text into the current node,
// hint 0 reloads text, font and alignment from it.
#pragma once

#include <QTextEdit>
#include <functional>

#include "site/Document.h"

namespace folio {

// What the window keeps for both editors while the program runs (the original's program-wide
// switches), both on at start.
struct EditorSwitches {
    bool wordWrap = true;
    bool showColors = true;
};

// The font an editor shows a style word's font field in: its face, size and weight.
struct StyleFont {
    QString face;  // empty: the desktop's own font
    int points = 12;
    bool bold = false;
};
StyleFont FontForStyle(std::int32_t style, bool title);

class TextPane : public QTextEdit, public DocView {
    Q_OBJECT
  public:
    // `styleButtons` shows a style word on the toolbar (0 clears the nine buttons).
    TextPane(CFolio32Doc& document, std::function<void(std::int32_t)> styleButtons,
             QWidget* parent);

    void OnUpdate(DocView* sender, int hint) override;
    // Clears the field of the style word, then sets it to `value` unless it held that value.
    // One undoable edit of the editor.
    void ToggleStyle(std::int32_t mask, std::int32_t value);
    // Sets the style word the editor holds for the current object and shows it (font and
    // toolbar buttons); it goes into the object with the text, at the next store.
    void ShowStyle(std::int32_t style);
    std::int32_t CurrentStyle() const { return style_; }
    // The text as it goes into the object: the blocks of a long line joined again.
    QString PlainText() const;
    // The text as a store would put it into the object, CR LF line breaks and Windows-1252.
    std::string TypedText() const;

  signals:
    void Edited();

  protected:
    virtual const std::string& Text(const CNode& node) const = 0;
    virtual std::int32_t Style(const CNode& node) const = 0;
    virtual bool IsTitle() const { return false; }
    virtual void Reload();
    // The style's alignment as formats of the text's blocks (an edit); the title has none.
    virtual void AlignBlocks() {}
    void ApplyStyle(std::int32_t style);
    void Store();
    // Shows the object's text; a line longer than the layout handles quickly is shown as
    // several blocks.
    void ShowText(const QString& text);
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The undo and redo keys go to the window's Undo and Redo, which take back this pane's
    // typing first and then the site's steps.
    bool event(QEvent* event) override;

    CFolio32Doc& document_;
    std::function<void(std::int32_t)> styleButtons_;
    bool loading_ = false;
    std::int32_t style_ = 0;  // the current object's style word as edited here
};

// The title editor: no wrapping, always left-aligned, no colours.
class TitleEditor final : public TextPane {
    Q_OBJECT
  public:
    TitleEditor(CFolio32Doc& document, std::function<void(std::int32_t)> styleButtons,
                QWidget* parent = nullptr);
    // The paragraph command: the selection becomes "</p><p>".
    void InsertParagraph();

  protected:
    const std::string& Text(const CNode& node) const override { return node.m_strName; }
    std::int32_t Style(const CNode& node) const override { return node.m_nNameStyle; }
    bool IsTitle() const override { return true; }
};

// The body-text editor: wraps and aligns as chosen, shows the page's colours while it does not
// have the focus, and inserts HTML tags around the selection.
class BodyEditor final : public TextPane {
    Q_OBJECT
  public:
    BodyEditor(CFolio32Doc& document, EditorSwitches& switches,
               std::function<void(std::int32_t)> styleButtons, QWidget* parent = nullptr);

    // Inserts `open` before and `close` after the selection, which stays selected between
    // them (with no selection the caret ends between the two). One undoable edit.
    void InsertTags(const QString& open, const QString& close = {});
    void InsertParagraph();
    void ToggleWordWrap();
    bool WordWrap() const;

  protected:
    const std::string& Text(const CNode& node) const override { return node.m_strText; }
    std::int32_t Style(const CNode& node) const override { return node.m_nTextStyle; }
    void Reload() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void AlignBlocks() override;

  private:
    Qt::Alignment Alignment() const;
    void ApplyLayout();
    void ApplyColours();
    EditorSwitches& switches_;
};

}  // namespace folio
