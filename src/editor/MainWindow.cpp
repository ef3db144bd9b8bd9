#include "editor/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "editor/AboutDialogs.h"
#include "editor/DialogRecords.h"
#include "editor/DialogRules.h"
#include "editor/GenerateDialog.h"
#include "editor/Pictures.h"
#include "editor/PropertiesDialogs.h"
#include "editor/SmallDialogs.h"
#include "platform/CodePage.h"
#include "platform/qt/QtText.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

constexpr int kRecentFiles = 4;

// A menu text: an ampersand of a tag shows as itself.
QString MenuText(const QString& accelerated, const std::string& name) {
    QString text = ToQt(name);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return accelerated + QLatin1Char(' ') + text;
}

}  // namespace

MainWindow::MainWindow(fs::path resources, QWidget* parent)
    : QMainWindow(parent), messages_(this), resources_(std::move(resources)) {
    document_ = std::make_unique<CFolio32Doc>(clock_, static_cast<DocumentUI&>(*this), messages_);
    model_ = std::make_unique<SiteTreeModel>(*document_);
    // Once the window is built (the status bar comes last), every step updates the title and
    // the Undo and Redo actions.
    document_->SetStepsListener([this] {
        if (ready_) UpdateTitle();
    });
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);

    auto styleButtons = [this](std::int32_t style) { UpdateStyleButtons(style); };
    tree_ = new SiteTreeView(*document_, *model_, messages_, [this](int allowed, int preset) {
        CInsertPositionDlg record;
        record.m_nAllowed = allowed;
        record.m_nPosition = preset;
        InsertPositionDialog dialog(record, this);
        return dialog.exec() == QDialog::Accepted ? record.m_nPosition : -1;
    });
    title_ = new TitleEditor(*document_, styleButtons);
    body_ = new BodyEditor(*document_, switches_, styleButtons);
    // The views join the document in this order, so that after a reload the toolbar shows the
    // body text's style.
    document_->AddView(title_);
    document_->AddView(body_);

    editSplitter_ = new QSplitter(Qt::Vertical);
    editSplitter_->addWidget(title_);
    editSplitter_->addWidget(body_);
    editSplitter_->setStretchFactor(1, 1);
    editSplitter_->setSizes({60, 400});
    mainSplitter_ = new QSplitter(Qt::Horizontal);
    mainSplitter_->addWidget(tree_);
    mainSplitter_->addWidget(editSplitter_);
    mainSplitter_->setStretchFactor(1, 1);
    mainSplitter_->setSizes({300, 500});
    setCentralWidget(mainSplitter_);
    find_ = new FindPane(*document_, *this, messages_, this);
    addDockWidget(Qt::BottomDockWidgetArea, find_);
    find_->hide();
    check_ = new CheckPane(*document_, *this, resources_, clock_, this);
    addDockWidget(Qt::BottomDockWidgetArea, check_);
    check_->hide();

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreatePreview();

    connect(tree_, &SiteTreeView::DeletePressed, Action("delete"), &QAction::trigger);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { treeMenu_->popup(tree_->viewport()->mapToGlobal(pos)); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
    for (TextPane* pane : {static_cast<TextPane*>(title_), static_cast<TextPane*>(body_)}) {
        connect(pane, &TextPane::Edited, this, &MainWindow::UpdateTitle);
        connect(pane, &TextPane::Edited, preview_, &PreviewPane::Typed);
        connect(pane, &QTextEdit::undoAvailable, this, &MainWindow::UpdateActions);
        connect(pane, &QTextEdit::redoAvailable, this, &MainWindow::UpdateActions);
    }
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model_.get(), signal, this, &MainWindow::UpdateTitle);
    }
    connect(model_.get(), &QAbstractItemModel::dataChanged, this, &MainWindow::UpdateTitle);
    RestoreLayout();
    UpdateActions();
    UpdateTitle();
}

MainWindow::~MainWindow() {
    document_->RemoveView(title_);
    document_->RemoveView(body_);
    delete previewDock_;
    // The panes go before the document and the model they show.
    delete takeCentralWidget();
    delete find_;
    delete check_;
}

void MainWindow::ShowObject(const SiteItem* item) {
    document_->SelectItem(const_cast<SiteItem*>(item));
    tree_->ShowSelection();
    tree_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::ShowMatch(const SiteMatch& match) {
    document_->SelectItem(const_cast<SiteItem*>(match.item));
    tree_->ShowSelection();
    TextPane* pane = match.field == kFieldTitle  ? static_cast<TextPane*>(title_)
                     : match.field == kFieldText ? static_cast<TextPane*>(body_)
                                                 : nullptr;
    if (!pane) {
        tree_->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::string_view text = FieldText(*match.item, match.field);
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(static_cast<int>(EditorOffset(text, match.span.begin)));
    cursor.setPosition(static_cast<int>(EditorOffset(text, match.span.end)),
                       QTextCursor::KeepAnchor);
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
    pane->setFocus(Qt::OtherFocusReason);
}

bool MainWindow::ApplyReplacement(const ReplacePlan& plan) {
    // One step that Undo takes back whole.
    std::vector<ObjectEdit> edits = ReplaceEdits(plan);
    if (!edits.empty()) document_->Execute(MakeReplaceCommand(std::move(edits)));
    UpdateTitle();
    return true;
}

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

void MainWindow::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addActions({Action("new"), Action("open"), Action("save"), Action("saveas")});
    file->addSeparator();
    file->addAction(Action("generate"));
    file->addAction(check_->CheckSiteAction());
    file->addSeparator();
    file->addActions(recentActions_);
    QAction* recentEnd = file->addSeparator();
    recentEnd->setObjectName(QStringLiteral("recentSeparator"));
    file->addAction(Action("exit"));
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addActions({Action("undo"), Action("redo")});
    edit->addSeparator();
    edit->addActions({Action("cut"), Action("copy"), Action("paste")});
    edit->addSeparator();
    edit->addActions(
        {find_->FindInSiteAction(), find_->FindNextAction(), find_->FindPreviousAction()});
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // The toolbar's and status bar's toggles are added when they exist.
    view->setObjectName(QStringLiteral("viewMenu"));
    QMenu* object = menuBar()->addMenu(QStringLiteral("Object"));
    object->addActions(
        {Action("convert"), Action("insertpage"), Action("insertlink"), Action("insertparagraph")});
    object->addSeparator();
    object->addActions({Action("rename"), Action("delete")});
    object->addSeparator();
    object->addActions({Action("moveup"), Action("movedown"), Action("moveout"), Action("movein")});
    object->addSeparator();
    object->addActions({Action("objprops"), Action("docprops")});
    // The tree's context menu: the same actions, enabled in the same place.
    treeMenu_ = new QMenu(this);
    treeMenu_->setObjectName(QStringLiteral("treeMenu"));
    treeMenu_->addActions(
        {Action("insertpage"), Action("insertparagraph"), Action("insertlink"), Action("convert")});
    treeMenu_->addSeparator();
    treeMenu_->addActions({Action("rename"), Action("delete")});
    treeMenu_->addSeparator();
    treeMenu_->addAction(Action("objprops"));
    QMenu* html = menuBar()->addMenu(QStringLiteral("HTML"));
    html->addActions({Action("paragraph"), Action("bold"), Action("italic"), Action("typewriter")});
    html->addSeparator();
    html->addActions(
        {Action("htmllink"), Action("htmlimage"), Action("ul"), Action("ol"), Action("toc")});
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(Action("about"));
    ShowRecent();
}

void MainWindow::CreateToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setIconSize(QSize(16, 15));
    bar->addActions({Action("new"), Action("open"), Action("save")});
    bar->addSeparator();
    bar->addActions({Action("insertpage"), Action("insertparagraph"), Action("insertlink")});
    bar->addSeparator();
    bar->addActions({Action("cut"), Action("copy"), Action("paste")});
    bar->addSeparator();
    bar->addActions({Action("left"), Action("center"), Action("right")});
    bar->addSeparator();
    bar->addActions(
        {Action("h1"), Action("h2"), Action("h3"), Action("h4"), Action("normal"), Action("hide")});
    bar->addSeparator();
    bar->addActions({Action("docprops"), Action("objprops")});
    bar->addSeparator();
    bar->addActions({Action("about"), Action("origin")});
    QAction* toggle = bar->toggleViewAction();
    toggle->setText(QStringLiteral("&Toolbar"));
    toggle->setStatusTip(QStringLiteral("Show or hide the toolbar"));
    actions_["toolbar"] = toggle;
    QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
    view->addAction(toggle);
}

void MainWindow::CreateStatusBar() {
    ready_ = new QLabel(QStringLiteral("Ready"));
    statusBar()->addWidget(ready_, 1);
    // The key indicators. This system cannot read the lock keys' state for the window, so
    // they show in grey, as the original showed an indicator that is off.
    for (const char* key : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(key));
        label->setEnabled(false);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAccessibleName(QString::fromLatin1(key));
        statusBar()->addPermanentWidget(label);
    }
    auto* toggle = new QAction(QStringLiteral("&Status Bar"), this);
    toggle->setCheckable(true);
    toggle->setChecked(true);
    toggle->setStatusTip(QStringLiteral("Show or hide the status bar"));
    connect(toggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
    actions_["statusbar"] = toggle;
    QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
    view->addAction(toggle);
    view->addSeparator();
    view->addActions({Action("wordwrap"), Action("colors")});
}

void MainWindow::CreatePreview() {
    PreviewPane::Hooks hooks;
    hooks.resources = [this] { return resources_; };
    hooks.sitePath = [this] { return path_; };
    hooks.draft = [this]() -> std::optional<PreviewDraft> {
        SiteItem* item = document_->Tree().Selection();
        if (!item || !document_->Current()) return std::nullopt;
        return PreviewDraft{item, title_->TypedText(), body_->TypedText()};
    };
    preview_ = new PreviewPane(*document_, std::move(hooks));
    connect(preview_, &PreviewPane::ObjectChosen, this, [this](SiteItem* item) {
        document_->SelectItem(item);
        tree_->ShowSelection();
    });
    previewDock_ = new QDockWidget(QStringLiteral("Preview"), this);
    previewDock_->setObjectName(QStringLiteral("previewDock"));
    previewDock_->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    previewDock_->setWidget(preview_);
    addDockWidget(Qt::RightDockWidgetArea, previewDock_);
    // A page needs room: at first the pane takes about a third of the window.
    resizeDocks({previewDock_}, {width() * 2 / 5}, Qt::Horizontal);
    previewDock_->hide();

    QAction* toggle = previewDock_->toggleViewAction();
    toggle->setStatusTip(QStringLiteral("Show or hide the preview of the current page"));
    actions_["preview"] = toggle;
    Make("openbrowser", "Open in Browser",
         "Generate the site into the cache folder and open the current page in the browser");
    connect(Action("openbrowser"), &QAction::triggered, this, [this] {
        StoreEditors();
        preview_->OpenInBrowser();
    });
    preview_->SetOpenAction(Action("openbrowser"));
    QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
    view->addSeparator();
    view->addActions({toggle, Action("openbrowser")});
    restoreState(QSettings().value(QStringLiteral("WindowState")).toByteArray());
}

void MainWindow::FocusChanged(QWidget* now) {
    for (QWidget* w = now; w; w = w->parentWidget()) {
        if (w == tree_) {
            pane_ = Pane::Tree;
        } else if (w == title_) {
            pane_ = Pane::Title;
        } else if (w == body_) {
            pane_ = Pane::Body;
        } else if (w == preview_) {
            pane_ = Pane::Preview;
        } else {
            continue;
        }
        UpdateActions();
        return;
    }
}

void MainWindow::CyclePane(int step) {
    // The preview takes its turn while it is shown.
    QWidget* panes[] = {tree_, title_, body_, preview_};
    const int count = previewDock_->isVisible() ? 4 : 3;
    const int now = std::min(static_cast<int>(pane_), count - 1);
    panes[(now + step + count) % count]->setFocus(Qt::ShortcutFocusReason);
}

QTextEdit* MainWindow::FocusedEditor() const {
    if (pane_ == Pane::Title) return title_;
    if (pane_ == Pane::Body) return body_;
    return nullptr;
}

void MainWindow::UpdateActions() {
    const bool tree = pane_ == Pane::Tree, titlePane = pane_ == Pane::Title,
               bodyPane = pane_ == Pane::Body, editor = titlePane || bodyPane;
    for (const char* name : {"convert", "insertpage", "insertlink", "insertparagraph", "rename",
                             "delete", "moveup", "movedown", "moveout", "movein"}) {
        Action(name)->setEnabled(tree);
    }
    for (const char* name : {"left", "center", "right", "h1", "h2", "h3", "h4", "normal",
                             "paragraph", "cut", "copy", "paste"}) {
        Action(name)->setEnabled(editor);
    }
    UpdateUndoActions();
    Action("hide")->setEnabled(titlePane);
    for (const char* name : {"bold", "italic", "typewriter", "htmllink", "htmlimage", "ul", "ol",
                             "toc", "wordwrap", "colors"}) {
        Action(name)->setEnabled(bodyPane);
    }
}

void MainWindow::UpdateUndoActions() {
    const QTextEdit* editor = FocusedEditor();
    const bool typedUndo = editor && editor->document()->isUndoAvailable();
    const bool typedRedo = editor && editor->document()->isRedoAvailable();
    const SiteCommand* undo = document_->UndoStep();
    const SiteCommand* redo = document_->RedoStep();
    QAction* undoAction = Action("undo");
    QAction* redoAction = Action("redo");
    undoAction->setEnabled(typedUndo || undo);
    undoAction->setText(typedUndo || !undo ? QStringLiteral("&Undo")
                                           : MenuText(QStringLiteral("&Undo"), undo->Name()));
    redoAction->setEnabled(typedRedo || redo);
    redoAction->setText(typedRedo || !redo ? QStringLiteral("&Redo")
                                           : MenuText(QStringLiteral("&Redo"), redo->Name()));
}

void MainWindow::UndoOrRedo(bool undo) {
    QTextEdit* editor = FocusedEditor();
    if (editor &&
        (undo ? editor->document()->isUndoAvailable() : editor->document()->isRedoAvailable())) {
        undo ? editor->undo() : editor->redo();
    } else if (!(undo ? document_->Undo() : document_->Redo())) {
        return;
    }
    UpdateTitle();
}

void MainWindow::UpdateStyleButtons(std::int32_t style) {
    const std::int32_t font = style & STYLE_FONT_MASK, align = style & STYLE_ALIGN_MASK;
    Action("h1")->setChecked(font == FONT_H1);
    Action("h2")->setChecked(font == FONT_H2);
    Action("h3")->setChecked(font == FONT_H3);
    Action("h4")->setChecked(font == FONT_H4);
    Action("normal")->setChecked(font == FONT_NORMAL);
    Action("hide")->setChecked(font == FONT_HIDDEN);
    Action("left")->setChecked(align == ALIGN_LEFT);
    Action("right")->setChecked(align == ALIGN_RIGHT);
    Action("center")->setChecked(align == ALIGN_CENTER);
}

void MainWindow::UpdateTitle() {
    const QString name = path_.empty() ? QStringLiteral("Untitled")
                                       : QString::fromStdString(path_.filename().string());
    setWindowTitle(name + QStringLiteral("[*] - Folio32"));
    setWindowModified(document_->IsModified());
    UpdateUndoActions();
}

bool MainWindow::RunDocumentProperties(CDocProperties& properties) {
    DocPropertiesDialog dialog(properties, resources_, this);
    return dialog.exec() == QDialog::Accepted;
}

bool MainWindow::RunObjectProperties(CDocInfo& info, CDocProperties& defaults) {
    const int kind = document_->Current() ? document_->Current()->m_nType : NODE_PAGE;
    ObjectPropertiesDialog dialog(info, defaults, kind, resources_, this);
    return dialog.exec() == QDialog::Accepted;
}

void MainWindow::StoreEditors() { document_->UpdateAllViews(nullptr, HINT_STORE); }

bool MainWindow::MaybeSave() {
    StoreEditors();
    if (!document_->IsModified()) return true;
    const QString name = path_.empty() ? QStringLiteral("Untitled")
                                       : QString::fromStdString(path_.filename().string());
    switch (messages_.Show(FromQt(QStringLiteral("Save changes to %1?").arg(name)), "Folio32",
                           MsgIcon::Exclamation, MsgButtons::YesNoCancel)) {
        case MsgAnswer::Yes:
            return Save();
        case MsgAnswer::No:
            return true;
        default:
            return false;
    }
}

bool MainWindow::NewSite() {
    StoreEditors();
    if (!document_->OnNewDocument()) return false;
    path_.clear();
    UpdateTitle();
    return true;
}

bool MainWindow::OpenSite(const fs::path& path) {
    StoreEditors();
    std::string error;
    const bool ok = document_->OnOpenDocument(path, error);
    return TookFile(ok, error, path);
}

bool MainWindow::TookFile(bool ok, const std::string& error, const fs::path& path) {
    if (!ok) {
        // The readers' and writers' messages are this host's text (UTF-8): its file names and
        // what the parser quotes of the file. The message box takes the site's code page.
        messages_.Show(FromQt(QString::fromUtf8(error)), "Folio32", MsgIcon::Exclamation,
                       MsgButtons::Ok);
        return false;
    }
    path_ = path;
    AddRecent(path);
    UpdateTitle();
    return true;
}

bool MainWindow::SaveSite(const fs::path& path) {
    std::string error;
    const bool ok = document_->OnSaveDocument(path, error);
    return TookFile(ok, error, path);
}

void MainWindow::Open() {
    if (!MaybeSave()) return;
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open"), QString(),
        QStringLiteral("Folio Files (*.fol *.FOL);;JSON sites (*.json);;All Files (*)"));
    if (!file.isEmpty()) OpenSite(fs::path(file.toStdString()));
}

bool MainWindow::Save() { return path_.empty() ? SaveAs() : SaveSite(path_); }

bool MainWindow::SaveAs() {
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save As"), QString::fromStdString(path_.string()),
        QStringLiteral("Folio Files (*.fol);;JSON sites (*.json)"));
    return !file.isEmpty() && SaveSite(fs::path(file.toStdString()));
}

void MainWindow::Generate() {
    StoreEditors();
    CGenerateDlg settings = document_->GenerateSettings();
    GenerateDialog dialog(settings, document_->Tree(), document_->Properties(), resources_,
                          program_, this);
    dialog.exec();
    document_->SetGenerateSettings(settings);
    UpdateTitle();
}

void MainWindow::InsertObject(std::int32_t kind) {
    const PositionChoice choice = document_->PrepareInsert();
    CInsertObjectDlg record;
    record.m_nAllowed = choice.allowed;
    record.m_nPosition = choice.position;
    InsertObjectDialog dialog(record, this);
    dialog.SetTagCheck([this, kind](const std::string& tag) {
        const SiteItem* page = document_->PageNameTakenBy(kind, tag);
        return page ? CFolio32Doc::PageNameTakenMessage(page, tag) : std::string();
    });
    if (dialog.exec() != QDialog::Accepted || record.m_strTag.empty()) return;
    document_->InsertObject(kind, record.m_strTag, record.m_nPosition);
    UpdateTitle();
}

void MainWindow::Convert() {
    if (!document_->Current()) return;
    CObjectTypeDlg record;
    record.m_nType = document_->Current()->m_nType;
    record.m_nAllowed = document_->ConvertAllowedMask();
    ObjectTypeDialog dialog(record, this);
    if (dialog.exec() != QDialog::Accepted) return;
    SiteItem* selected = document_->Tree().Selection();
    if (const SiteItem* page =
            selected ? document_->PageNameTakenBy(record.m_nType, selected->Label(), selected)
                     : nullptr) {
        messages_.Show(CFolio32Doc::PageNameTakenMessage(page, selected->Label()), "Folio32",
                       MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    document_->ConvertCurrent(record.m_nType);
    UpdateTitle();
}

void MainWindow::AddRecent(const fs::path& path) {
    QSettings settings;
    QStringList files = settings.value(QStringLiteral("RecentFiles")).toStringList();
    const QString file = QString::fromStdString(fs::absolute(path).lexically_normal().string());
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentFiles) files.removeLast();
    settings.setValue(QStringLiteral("RecentFiles"), files);
    ShowRecent();
}

void MainWindow::ShowRecent() {
    const QStringList files = QSettings().value(QStringLiteral("RecentFiles")).toStringList();
    for (int i = 0; i < kRecentFiles; ++i) {
        QAction* action = recentActions_[i];
        if (i < files.size()) {
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(
                QString::fromStdString(fs::path(files[i].toStdString()).filename().string())));
            action->setData(files[i]);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void MainWindow::RestoreLayout() {
    QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("MainWindow/geometry")).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        // The first start: the usual size, but never more than the screen holds with the
        // window's frame around it.
        const QRect area = screen()->availableGeometry();
        const QSize frame(16, 48);
        resize(QSize(900, 600).boundedTo(area.size() - frame));
        move(area.topLeft());
    }
    mainSplitter_->restoreState(
        settings.value(QStringLiteral("MainWindow/treeSplitter")).toByteArray());
    editSplitter_->restoreState(
        settings.value(QStringLiteral("MainWindow/textSplitter")).toByteArray());
}

void MainWindow::SaveLayout() const {
    QSettings settings;
    settings.setValue(QStringLiteral("MainWindow/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("MainWindow/treeSplitter"), mainSplitter_->saveState());
    settings.setValue(QStringLiteral("MainWindow/textSplitter"), editSplitter_->saveState());
    settings.setValue(QStringLiteral("WindowState"), saveState());  // the preview dock
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (MaybeSave()) {
        SaveLayout();
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    if (MaybeSave()) OpenSite(fs::path(urls.first().toLocalFile().toStdString()));
}

}  // namespace folio
