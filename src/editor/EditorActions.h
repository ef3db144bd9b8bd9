// The editor window's commands, each declared once: what the menus and the toolbar show, its
// keys, its picture, its prompt in the status bar, and the state of the window that enables it.
// The window makes one QAction per row and asks IsEnabled; nothing here needs a widget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace folio {

// In the order of the rows of kActionRows.
enum class ActionId : std::uint8_t {
    // File.
    New,
    Open,
    Save,
    SaveAs,
    Generate,
    Exit,
    // Edit.
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    // View.
    WordWrap,
    Colors,
    OpenInBrowser,
    // Object: the tree's commands.
    Convert,
    InsertPage,
    InsertLink,
    InsertParagraph,
    Rename,
    Delete,
    MoveUp,
    MoveDown,
    MoveOut,
    MoveIn,
    // HTML: the body text's commands (the paragraph also in the title).
    Paragraph,
    Bold,
    Italic,
    Typewriter,
    HtmlLink,
    HtmlImage,
    UnnumberedList,
    NumberedList,
    TableOfContents,
    // Styles (toolbar only): alignment and font of the focused editor.
    AlignLeft,
    AlignCenter,
    AlignRight,
    FontH1,
    FontH2,
    FontH3,
    FontH4,
    FontNormal,
    FontHidden,
    // Properties, About and Origin.
    DocumentProperties,
    ObjectProperties,
    About,
    Origin,
    // F6 and Shift+F6.
    NextPane,
    // This must stay the last enumerator: the second static_assert checks that its index plus one
    // equals the row count, so a new id goes before it, with its row at the same position.
    PreviousPane,
};

// The pane that has the focus, in the order F6 goes round them.
enum class EditorPane : std::uint8_t { Tree, Title, Body, Preview };

// What the enabled state of the commands depends on, taken from the window in one place.
struct ActionState {
    // The defaults describe the tree focused with nothing to undo or redo; then only the Always
    // and TreeFocused rows are enabled.
    EditorPane focus = EditorPane::Tree;
    bool canUndo = false;  // the focused editor's typing or a step of the site
    // Read only by rows whose condition is CanRedo; a window that leaves it false keeps Redo
    // disabled.
    bool canRedo = false;
};

// Each row names exactly one of these conditions, and IsEnabled maps it onto an ActionState;
// conditions cannot be combined within a row.
enum class EnabledWhen : std::uint8_t {
    Always,
    TreeFocused,
    EditorFocused,  // the title or the body text
    TitleFocused,
    BodyFocused,
    CanUndo,
    CanRedo,
};

// With the title focused, EditorFocused and TitleFocused give true and BodyFocused gives false, so
// Paste and the hide button are enabled but Bold is not. Being constexpr, it can be evaluated at
// compile time.
constexpr bool IsEnabled(EnabledWhen when, const ActionState& state) {
    switch (when) {
        case EnabledWhen::Always:
            return true;
        case EnabledWhen::TreeFocused:
            return state.focus == EditorPane::Tree;
        case EnabledWhen::EditorFocused:
            return state.focus == EditorPane::Title || state.focus == EditorPane::Body;
        case EnabledWhen::TitleFocused:
            return state.focus == EditorPane::Title;
        case EnabledWhen::BodyFocused:
            return state.focus == EditorPane::Body;
        case EnabledWhen::CanUndo:
            return state.canUndo;
        case EnabledWhen::CanRedo:
            return state.canRedo;
    }
    // Reached only for a value outside the enumerators, such as a cast byte; a row with such a
    // value stays disabled.
    return false;
}

// Flags of a row.
inline constexpr std::uint8_t kCheckable = 1;
// The window itself holds the keys: the action shows only on the toolbar, which may be hidden,
// or nowhere.
inline constexpr std::uint8_t kWindowKeys = 2;

// The fixed description of one command. Every string in the table is a literal with static
// lifetime, so the window can keep the pointers. In the table, text and prompt are never null,
// while toolTip, keys and icon may be.
struct ActionRow {
    ActionId id;
    const char* name;     // the QAction's object name
    const char* text;     // in the menu, with its accelerator
    const char* prompt;   // in the status bar
    const char* toolTip;  // null: the prompt
    const char* keys;     // null, or key sequences with "; " between them
    const char* icon;     // the toolbar picture (ToolbarIcon), or null
    // kCheckable, kWindowKeys, both OR-ed together, or 0.
    std::uint8_t flags;
    EnabledWhen enabled;
};

// Each row sits at the position of its ActionId, so adding or moving a row without its enumerator
// trips the static_asserts below. The style rows repeat their prompt as their text.
inline constexpr ActionRow kActionRows[] = {
    {ActionId::New, "new", "&New", "Create a new document", "New", "Ctrl+N", "new", 0,
     EnabledWhen::Always},
    {ActionId::Open, "open", "&Open...", "Open an existing document", "Open", "Ctrl+O", "open", 0,
     EnabledWhen::Always},
    {ActionId::Save, "save", "&Save", "Save the active document", "Save", "Ctrl+S", "save", 0,
     EnabledWhen::Always},
    {ActionId::SaveAs, "saveas", "Save &As...", "Save the active document with a new name", nullptr,
     nullptr, nullptr, 0, EnabledWhen::Always},
    {ActionId::Generate, "generate", "Generate", "Generate your HTML pages", nullptr, "Ctrl+G",
     nullptr, 0, EnabledWhen::Always},
    {ActionId::Exit, "exit", "E&xit", "Quit the application; prompts to save documents", nullptr,
     nullptr, nullptr, 0, EnabledWhen::Always},

    {ActionId::Undo, "undo", "&Undo", "Undo the last action", nullptr, "Ctrl+Z; Alt+Backspace",
     nullptr, 0, EnabledWhen::CanUndo},
    {ActionId::Redo, "redo", "&Redo", "Redo the previously undone action", nullptr,
     "Ctrl+Y; Ctrl+Shift+Z", nullptr, 0, EnabledWhen::CanRedo},
    {ActionId::Cut, "cut", "Cu&t", "Cut the selection and put it on the Clipboard", "Cut",
     "Ctrl+X; Shift+Del", "cut", 0, EnabledWhen::EditorFocused},
    {ActionId::Copy, "copy", "&Copy", "Copy the selection and put it on the Clipboard", "Copy",
     "Ctrl+C; Ctrl+Ins", "copy", 0, EnabledWhen::EditorFocused},
    {ActionId::Paste, "paste", "&Paste", "Insert Clipboard contents", "Paste", "Ctrl+V; Shift+Ins",
     "paste", 0, EnabledWhen::EditorFocused},

    {ActionId::WordWrap, "wordwrap", "WordWrap", "Enable/Disable WordWrap in edit-mode", nullptr,
     nullptr, nullptr, kCheckable, EnabledWhen::BodyFocused},
    {ActionId::Colors, "colors", "Colors", "Show the selected colors on text and background",
     nullptr, nullptr, nullptr, kCheckable, EnabledWhen::BodyFocused},
    {ActionId::OpenInBrowser, "openbrowser", "Open in Browser",
     "Generate the site into the cache folder and open the current page in the browser", nullptr,
     nullptr, nullptr, 0, EnabledWhen::Always},

    {ActionId::Convert, "convert", "Convert", "Convert a object to an other type", nullptr, nullptr,
     nullptr, 0, EnabledWhen::TreeFocused},
    {ActionId::InsertPage, "insertpage", "Insert Page",
     "Insert a new page, linked to the current item", nullptr, nullptr, "page", 0,
     EnabledWhen::TreeFocused},
    {ActionId::InsertLink, "insertlink", "Insert Link", "Insert a new link to the Internet",
     nullptr, nullptr, "link", 0, EnabledWhen::TreeFocused},
    {ActionId::InsertParagraph, "insertparagraph", "Insert Paragraph",
     "Insert a new section on the current page", nullptr, nullptr, "paragraph", 0,
     EnabledWhen::TreeFocused},
    {ActionId::Rename, "rename", "Rename", "Edit the tag of the current object", nullptr, "F2",
     nullptr, 0, EnabledWhen::TreeFocused},
    {ActionId::Delete, "delete", "Delete", "Delete the current object and all its sub-objects",
     nullptr, "Del", nullptr, 0, EnabledWhen::TreeFocused},
    {ActionId::MoveUp, "moveup", "Move Up", "Move the current object before its previous sibling",
     nullptr, "Ctrl+Up", nullptr, 0, EnabledWhen::TreeFocused},
    {ActionId::MoveDown, "movedown", "Move Down", "Move the current object after its next sibling",
     nullptr, "Ctrl+Down", nullptr, 0, EnabledWhen::TreeFocused},
    {ActionId::MoveOut, "moveout", "Move Out",
     "Make the current object the next sibling of its parent", nullptr, "Ctrl+Left", nullptr, 0,
     EnabledWhen::TreeFocused},
    {ActionId::MoveIn, "movein", "Move In",
     "Make the current object the last child of the object above it", nullptr, "Ctrl+Right",
     nullptr, 0, EnabledWhen::TreeFocused},

    {ActionId::Paragraph, "paragraph", "Paragraph ", "Insert a paragraph tag", nullptr,
     "Ctrl+Return; Ctrl+Enter", nullptr, 0, EnabledWhen::EditorFocused},
    {ActionId::Bold, "bold", "Bold text", "Insert the Bold text HTML tag", nullptr, "Ctrl+B",
     nullptr, 0, EnabledWhen::BodyFocused},
    {ActionId::Italic, "italic", "Italic Text", "Insert the Italic text HTML tag", nullptr,
     "Ctrl+I", nullptr, 0, EnabledWhen::BodyFocused},
    {ActionId::Typewriter, "typewriter", "Typewriter font", "Insert the typewriter font HTML tag",
     nullptr, nullptr, nullptr, 0, EnabledWhen::BodyFocused},
    {ActionId::HtmlLink, "htmllink", "Insert Link", "Insert a link to another resource in the text",
     nullptr, nullptr, nullptr, 0, EnabledWhen::BodyFocused},
    {ActionId::HtmlImage, "htmlimage", "Insert Image",
     "Insert an image into the text at the current position", nullptr, nullptr, nullptr, 0,
     EnabledWhen::BodyFocused},
    {ActionId::UnnumberedList, "ul", "Insert unnumbered List",
     "Insert an unnumbered HTML list in the text", nullptr, nullptr, nullptr, 0,
     EnabledWhen::BodyFocused},
    {ActionId::NumberedList, "ol", "Insert numbered List",
     "Insert an numbered HTML list in the text", nullptr, nullptr, nullptr, 0,
     EnabledWhen::BodyFocused},
    {ActionId::TableOfContents, "toc", "Insert Table Of Contents macro",
     "Insert the table of contents macro", nullptr, nullptr, nullptr, 0, EnabledWhen::BodyFocused},

    // The style buttons show their prompt as their text.
    {ActionId::AlignLeft, "left", "Left alignment", "Left alignment", nullptr, "Ctrl+L", "left",
     kCheckable | kWindowKeys, EnabledWhen::EditorFocused},
    {ActionId::AlignCenter, "center", "Center aligmnent", "Center aligmnent", nullptr, "Ctrl+E",
     "center", kCheckable | kWindowKeys, EnabledWhen::EditorFocused},
    {ActionId::AlignRight, "right", "Right alignment", "Right alignment", nullptr, "Ctrl+R",
     "right", kCheckable | kWindowKeys, EnabledWhen::EditorFocused},
    {ActionId::FontH1, "h1", "H1 - Large, bold fomt for page headline",
     "H1 - Large, bold fomt for page headline", nullptr, "Ctrl+1", "h1", kCheckable | kWindowKeys,
     EnabledWhen::EditorFocused},
    {ActionId::FontH2, "h2", "H2, Large, bold font, used for seaction headlines",
     "H2, Large, bold font, used for seaction headlines", nullptr, "Ctrl+2", "h2",
     kCheckable | kWindowKeys, EnabledWhen::EditorFocused},
    {ActionId::FontH3, "h3",
     "H3 - Smaller but still large, bold font. Used for section headlines and paragraphs",
     "H3 - Smaller but still large, bold font. Used for section headlines and paragraphs", nullptr,
     "Ctrl+3", "h3", kCheckable | kWindowKeys, EnabledWhen::EditorFocused},
    {ActionId::FontH4, "h4", "H4 - Normal sized bold font", "H4 - Normal sized bold font", nullptr,
     "Ctrl+4", "h4", kCheckable | kWindowKeys, EnabledWhen::EditorFocused},
    {ActionId::FontNormal, "normal", "Normal text", "Normal text", nullptr, "Ctrl+0", "normal",
     kCheckable | kWindowKeys, EnabledWhen::EditorFocused},
    {ActionId::FontHidden, "hide", "Hide the text. Use when you only want to show an image.",
     "Hide the text. Use when you only want to show an image.", nullptr, "Ctrl+H", "hide",
     kCheckable | kWindowKeys, EnabledWhen::TitleFocused},

    {ActionId::DocumentProperties, "docprops", "Document default properties",
     "Document default properties", nullptr, "Ctrl+Shift+D", "docprops", 0, EnabledWhen::Always},
    {ActionId::ObjectProperties, "objprops", "Properties of the current object",
     "Properties of the current object", nullptr, "Alt+Return; Alt+Enter", "objprops", 0,
     EnabledWhen::Always},
    {ActionId::About, "about", "&About Folio32...",
     "Display program information, version number and copyright", "About", nullptr, "about", 0,
     EnabledWhen::Always},
    {ActionId::Origin, "origin", "Origin of this program", "Origin of this program", nullptr,
     nullptr, "origin", 0, EnabledWhen::Always},

    {ActionId::NextPane, "nextpane", "Next Pane", "Switch to the next window pane", nullptr, "F6",
     nullptr, kWindowKeys, EnabledWhen::Always},
    {ActionId::PreviousPane, "prevpane", "Previous Pane", "Switch back to the previous window pane",
     nullptr, "Shift+F6", nullptr, kWindowKeys, EnabledWhen::Always},
};

// Counted from the table, not from the enum, so the asserts below can compare the two.
inline constexpr std::size_t kActionCount = std::size(kActionRows);

// The enumerators start at 0 and have no gaps, so the value is also the row's position; for
// example Undo is 6.
constexpr std::size_t ActionIndex(ActionId id) { return static_cast<std::size_t>(id); }

// Walks every row and fails on the first whose id differs from its position; together with the
// second assert, this makes rows and ids match one to one.
constexpr bool RowsFollowTheIds() {
    for (std::size_t i = 0; i < kActionCount; ++i) {
        if (ActionIndex(kActionRows[i].id) != i) return false;
    }
    return true;
}
static_assert(RowsFollowTheIds(), "kActionRows lists the actions in the order of ActionId");
// PreviousPane is 47, so the table must hold exactly 48 rows; a table with a row missing would
// count 47 and fail.
static_assert(ActionIndex(ActionId::PreviousPane) + 1 == kActionCount,
              "every ActionId has its row in kActionRows");

// Constant-time lookup resting on the asserts above; id must be one of the enumerators, or the
// index runs past the table.
constexpr const ActionRow& RowOf(ActionId id) { return kActionRows[ActionIndex(id)]; }

}  // namespace folio
