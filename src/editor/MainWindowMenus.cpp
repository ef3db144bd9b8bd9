// Where the main window's actions show: the menu bar, the tree's context menu, the toolbar,
// the status bar and the "Preview" dock with its View menu items.
#include <QAction>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "editor/MainWindow.h"

namespace folio {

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

}  // namespace folio
