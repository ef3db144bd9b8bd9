// The main window's actions: each made once, with its text, prompt, keys and icon, and joined
// to what it does. Their enabled state is decided in MainWindow::UpdateActions.
#include <QAction>
#include <QKeySequence>

#include "editor/AboutDialogs.h"
#include "editor/DialogRecords.h"
#include "editor/DialogRules.h"
#include "editor/MainWindow.h"
#include "editor/Pictures.h"
#include "editor/SmallDialogs.h"
#include "qt/QtText.h"

namespace folio {

namespace fs = std::filesystem;

QAction* MainWindow::Make(const QString& name, const QString& text, const QString& prompt,
                          const QString& tooltip) {
    auto* action = new QAction(text, this);
    action->setStatusTip(prompt);
    action->setToolTip(tooltip.isEmpty() ? prompt : tooltip);
    action->setObjectName(name);
    actions_[name] = action;
    return action;
}

QAction* MainWindow::Action(const QString& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::CreateActions() {
    // File.
    Make("new", "&New", "Create a new document", "New")->setShortcut(QKeySequence("Ctrl+N"));
    Make("open", "&Open...", "Open an existing document", "Open")
        ->setShortcut(QKeySequence("Ctrl+O"));
    Make("save", "&Save", "Save the active document", "Save")->setShortcut(QKeySequence("Ctrl+S"));
    Make("saveas", "Save &As...", "Save the active document with a new name");
    Make("generate", "Generate", "Generate your HTML pages")->setShortcut(QKeySequence("Ctrl+G"));
    Make("exit", "E&xit", "Quit the application; prompts to save documents");
    connect(Action("new"), &QAction::triggered, this, [this] {
        if (MaybeSave()) NewSite();
    });
    connect(Action("open"), &QAction::triggered, this, &MainWindow::Open);
    connect(Action("save"), &QAction::triggered, this, &MainWindow::Save);
    connect(Action("saveas"), &QAction::triggered, this, &MainWindow::SaveAs);
    connect(Action("generate"), &QAction::triggered, this, &MainWindow::Generate);
    connect(Action("exit"), &QAction::triggered, this, &QWidget::close);
    for (int i = 0; i < kRecentFiles; ++i) {
        auto* recent = new QAction(this);
        recent->setStatusTip(QStringLiteral("Open this document"));
        recent->setVisible(false);
        connect(recent, &QAction::triggered, this, [this, recent] {
            if (MaybeSave()) OpenSite(fs::path(recent->data().toString().toStdString()));
        });
        recentActions_.append(recent);
    }

    // Edit: Undo and Redo take back the focused editor's own typing first, then the steps of
    // the site; cut, copy and paste are the focused editor's.
    Make("undo", "&Undo", "Undo the last action")
        ->setShortcuts({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")});
    Make("redo", "&Redo", "Redo the previously undone action")
        ->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
    Make("cut", "Cu&t", "Cut the selection and put it on the Clipboard", "Cut")
        ->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")});
    Make("copy", "&Copy", "Copy the selection and put it on the Clipboard", "Copy")
        ->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    Make("paste", "&Paste", "Insert Clipboard contents", "Paste")
        ->setShortcuts({QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")});
    connect(Action("undo"), &QAction::triggered, this, [this] { UndoOrRedo(true); });
    connect(Action("redo"), &QAction::triggered, this, [this] { UndoOrRedo(false); });
    connect(Action("cut"), &QAction::triggered, this, [this] {
        if (QTextEdit* e = FocusedEditor()) e->cut();
    });
    connect(Action("copy"), &QAction::triggered, this, [this] {
        if (QTextEdit* e = FocusedEditor()) e->copy();
    });
    connect(Action("paste"), &QAction::triggered, this, [this] {
        if (QTextEdit* e = FocusedEditor()) e->paste();
    });

    // View.
    Make("wordwrap", "WordWrap", "Enable/Disable WordWrap in edit-mode")->setCheckable(true);
    Make("colors", "Colors", "Show the selected colors on text and background")->setCheckable(true);
    Action("wordwrap")->setChecked(switches_.wordWrap);
    Action("colors")->setChecked(switches_.showColors);
    connect(Action("wordwrap"), &QAction::triggered, this, [this] {
        body_->ToggleWordWrap();
        Action("wordwrap")->setChecked(body_->WordWrap());
    });
    connect(Action("colors"), &QAction::triggered, this, [this] {
        switches_.showColors = !switches_.showColors;
        Action("colors")->setChecked(switches_.showColors);
        document_->UpdateAllViews(nullptr, HINT_STORE);
        document_->UpdateAllViews(nullptr, HINT_LOAD);
    });

    // Object (the tree's commands).
    Make("convert", "Convert", "Convert a object to an other type");
    Make("insertpage", "Insert Page", "Insert a new page, linked to the current item");
    Make("insertlink", "Insert Link", "Insert a new link to the Internet");
    Make("insertparagraph", "Insert Paragraph", "Insert a new section on the current page");
    Make("rename", "Rename", "Edit the tag of the current object")->setShortcut(QKeySequence("F2"));
    Make("delete", "Delete", "Delete the current object and all its sub-objects")
        ->setShortcut(QKeySequence::Delete);
    Make("moveup", "Move Up", "Move the current object before its previous sibling")
        ->setShortcut(QKeySequence("Ctrl+Up"));
    Make("movedown", "Move Down", "Move the current object after its next sibling")
        ->setShortcut(QKeySequence("Ctrl+Down"));
    Make("moveout", "Move Out", "Make the current object the next sibling of its parent")
        ->setShortcut(QKeySequence("Ctrl+Left"));
    Make("movein", "Move In", "Make the current object the last child of the object above it")
        ->setShortcut(QKeySequence("Ctrl+Right"));
    connect(Action("convert"), &QAction::triggered, this, &MainWindow::Convert);
    connect(Action("rename"), &QAction::triggered, this,
            [this] { tree_->edit(tree_->currentIndex()); });
    connect(Action("delete"), &QAction::triggered, this, [this] {
        document_->DeleteCurrent();
        // The object that follows is shown, wherever it is.
        tree_->ShowSelection();
        tree_->scrollTo(tree_->currentIndex());
        UpdateTitle();
    });
    const std::pair<const char*, TreeMove> moves[] = {{"moveup", TreeMove::Up},
                                                      {"movedown", TreeMove::Down},
                                                      {"moveout", TreeMove::Out},
                                                      {"movein", TreeMove::In}};
    for (const auto& [name, move] : moves) {
        connect(Action(name), &QAction::triggered, this, [this, move] {
            tree_->Move(move);
            UpdateTitle();
        });
    }
    connect(Action("insertpage"), &QAction::triggered, this, [this] { InsertObject(NODE_PAGE); });
    connect(Action("insertlink"), &QAction::triggered, this, [this] { InsertObject(NODE_LINK); });
    connect(Action("insertparagraph"), &QAction::triggered, this,
            [this] { InsertObject(NODE_PARAGRAPH); });

    // HTML (the body text's commands; the paragraph also in the title).
    Make("paragraph", "Paragraph ", "Insert a paragraph tag")
        ->setShortcuts({QKeySequence("Ctrl+Return"), QKeySequence("Ctrl+Enter")});
    Make("bold", "Bold text", "Insert the Bold text HTML tag")->setShortcut(QKeySequence("Ctrl+B"));
    Make("italic", "Italic Text", "Insert the Italic text HTML tag")
        ->setShortcut(QKeySequence("Ctrl+I"));
    Make("typewriter", "Typewriter font", "Insert the typewriter font HTML tag");
    Make("htmllink", "Insert Link", "Insert a link to another resource in the text");
    Make("htmlimage", "Insert Image", "Insert an image into the text at the current position");
    Make("ul", "Insert unnumbered List", "Insert an unnumbered HTML list in the text");
    Make("ol", "Insert numbered List", "Insert an numbered HTML list in the text");
    Make("toc", "Insert Table Of Contents macro", "Insert the table of contents macro");
    connect(Action("paragraph"), &QAction::triggered, this, [this] {
        if (pane_ == Pane::Title) {
            title_->InsertParagraph();
        } else {
            body_->InsertParagraph();
        }
    });
    const std::pair<const char*, std::pair<const char*, const char*>> tags[] = {
        {"bold", {"<b>", "</b>"}},           {"italic", {"<i>", "</i>"}},
        {"typewriter", {"<tt>", "</tt>"}},   {"ul", {"\n<UL>\n<LI>", "\n</UL>"}},
        {"ol", {"\n<OL>\n<LI>", "\n</OL>"}}, {"toc", {"[$i]", ""}},
    };
    for (const auto& [name, pair] : tags) {
        const QString open = QString::fromLatin1(pair.first),
                      close = QString::fromLatin1(pair.second);
        connect(Action(name), &QAction::triggered, this,
                [this, open, close] { body_->InsertTags(open, close); });
    }
    connect(Action("htmllink"), &QAction::triggered, this, [this] {
        CLinkDlg record;
        LinkDialog dialog(record, this);
        if (dialog.exec() != QDialog::Accepted) return;
        body_->InsertTags(ToQt(LinkTag(record.m_strReference, record.m_strDescription)));
    });
    connect(Action("htmlimage"), &QAction::triggered, this, [this] {
        CImageDlg record;
        ImageDialog dialog(record, this);
        if (dialog.exec() != QDialog::Accepted) return;
        body_->InsertTags(ToQt(ImageTag(record.m_strFileName, record.m_strAltText)));
    });

    // Styles (toolbar only): alignment and font of whichever editor has the focus.
    const struct {
        const char* name;
        const char* prompt;
        std::int32_t mask, value;
        const char* key;
    } styles[] = {
        {"left", "Left alignment", STYLE_ALIGN_MASK, ALIGN_LEFT, "Ctrl+L"},
        {"center", "Center aligmnent", STYLE_ALIGN_MASK, ALIGN_CENTER, "Ctrl+E"},
        {"right", "Right alignment", STYLE_ALIGN_MASK, ALIGN_RIGHT, "Ctrl+R"},
        {"h1", "H1 - Large, bold fomt for page headline", STYLE_FONT_MASK, FONT_H1, "Ctrl+1"},
        {"h2", "H2, Large, bold font, used for seaction headlines", STYLE_FONT_MASK, FONT_H2,
         "Ctrl+2"},
        {"h3", "H3 - Smaller but still large, bold font. Used for section headlines and paragraphs",
         STYLE_FONT_MASK, FONT_H3, "Ctrl+3"},
        {"h4", "H4 - Normal sized bold font", STYLE_FONT_MASK, FONT_H4, "Ctrl+4"},
        {"normal", "Normal text", STYLE_FONT_MASK, FONT_NORMAL, "Ctrl+0"},
        {"hide", "Hide the text. Use when you only want to show an image.", STYLE_FONT_MASK,
         FONT_HIDDEN, "Ctrl+H"},
    };
    for (const auto& s : styles) {
        QAction* action =
            Make(s.name, QString::fromLatin1(s.prompt), QString::fromLatin1(s.prompt));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(QString::fromLatin1(s.key)));
        // The toolbar holds them; the window holds their keys.
        addAction(action);
        const std::int32_t mask = s.mask, value = s.value;
        connect(action, &QAction::triggered, this, [this, mask, value] {
            TextPane* editor = pane_ == Pane::Title ? static_cast<TextPane*>(title_)
                                                    : static_cast<TextPane*>(body_);
            editor->ToggleStyle(mask, value);
            UpdateTitle();
        });
    }

    // Properties, About and Origin.
    Make("docprops", "Document default properties", "Document default properties");
    Make("objprops", "Properties of the current object", "Properties of the current object")
        ->setShortcuts({QKeySequence("Alt+Return"), QKeySequence("Alt+Enter")});
    Action("docprops")->setShortcut(QKeySequence("Ctrl+Shift+D"));
    Make("about", "&About Folio32...", "Display program information, version number and copyright",
         "About");
    Make("origin", "Origin of this program", "Origin of this program");
    connect(Action("docprops"), &QAction::triggered, this, [this] {
        document_->OnDocumentProperties();
        UpdateTitle();
    });
    connect(Action("objprops"), &QAction::triggered, this, [this] {
        document_->OnObjectProperties();
        UpdateTitle();
    });
    connect(Action("about"), &QAction::triggered, this, [this] {
        AboutDialog dialog(this);
        dialog.exec();
    });
    connect(Action("origin"), &QAction::triggered, this, [this] {
        OriginDialog dialog(this);
        dialog.exec();
    });

    // F6 and Shift+F6 go to the next and the previous pane.
    Make("nextpane", "Next Pane", "Switch to the next window pane")
        ->setShortcut(QKeySequence("F6"));
    Make("prevpane", "Previous Pane", "Switch back to the previous window pane")
        ->setShortcut(QKeySequence("Shift+F6"));
    connect(Action("nextpane"), &QAction::triggered, this, [this] { CyclePane(1); });
    connect(Action("prevpane"), &QAction::triggered, this, [this] { CyclePane(-1); });
    addAction(Action("nextpane"));
    addAction(Action("prevpane"));

    for (const char* icon :
         {"new", "open", "save", "cut", "copy", "paste", "left", "center", "right", "h1", "h2",
          "h3", "h4", "normal", "hide", "docprops", "objprops", "about", "origin"}) {
        Action(icon)->setIcon(ToolbarIcon(QString::fromLatin1(icon)));
    }
    Action("insertpage")->setIcon(ToolbarIcon(QStringLiteral("page")));
    Action("insertparagraph")->setIcon(ToolbarIcon(QStringLiteral("paragraph")));
    Action("insertlink")->setIcon(ToolbarIcon(QStringLiteral("link")));
}

}  // namespace folio
