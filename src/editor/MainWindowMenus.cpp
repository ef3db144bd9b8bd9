// Where the main window's actions show: the menu bar, the tree's context menu, the toolbar,
// the status bar and the "Preview" dock with its View menu items.
#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "editor/MainWindow.h"

namespace folio {

// Needs CreateActions to have run, and find_ and check_ to exist, since their actions are added
// here.
void MainWindow::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addActions(Actions({ActionId::New, ActionId::Open, ActionId::Save, ActionId::SaveAs}));
    file->addSeparator();
    file->addAction(Action(ActionId::Generate));
    file->addAction(check_->CheckSiteAction());
    file->addSeparator();
    // The recent slots sit between two separators, and hidden slots take no room in the menu.
    file->addActions(recentActions_);
    QAction* recentEnd = file->addSeparator();
    // The name lets this separator be found among the File menu's actions.
    recentEnd->setObjectName(QStringLiteral("recentSeparator"));
    file->addAction(Action(ActionId::Exit));
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addActions(Actions({ActionId::Undo, ActionId::Redo}));
    edit->addSeparator();
    edit->addActions(Actions({ActionId::Cut, ActionId::Copy, ActionId::Paste}));
    edit->addSeparator();
    edit->addActions(
        {find_->FindInSiteAction(), find_->FindNextAction(), find_->FindPreviousAction()});
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // The toolbar's and status bar's toggles are added when they exist.
    view->setObjectName(QStringLiteral("viewMenu"));
    QMenu* object = menuBar()->addMenu(QStringLiteral("Object"));
    object->addActions(Actions({ActionId::Convert, ActionId::InsertPage, ActionId::InsertLink,
                                ActionId::InsertParagraph}));
    object->addSeparator();
    object->addActions(Actions({ActionId::Rename, ActionId::Delete}));
    object->addSeparator();
    object->addActions(
        Actions({ActionId::MoveUp, ActionId::MoveDown, ActionId::MoveOut, ActionId::MoveIn}));
    object->addSeparator();
    object->addActions(Actions({ActionId::ObjectProperties, ActionId::DocumentProperties}));
    // The tree's context menu: the same actions, enabled in the same place.
    treeMenu_ = new QMenu(this);
    // Named so it can be found among the window's children.
    treeMenu_->setObjectName(QStringLiteral("treeMenu"));
    treeMenu_->addActions(Actions({ActionId::InsertPage, ActionId::InsertParagraph,
                                   ActionId::InsertLink, ActionId::Convert}));
    treeMenu_->addSeparator();
    treeMenu_->addActions(Actions({ActionId::Rename, ActionId::Delete}));
    treeMenu_->addSeparator();
    treeMenu_->addAction(Action(ActionId::ObjectProperties));
    QMenu* html = menuBar()->addMenu(QStringLiteral("HTML"));
    html->addActions(
        Actions({ActionId::Paragraph, ActionId::Bold, ActionId::Italic, ActionId::Typewriter}));
    html->addSeparator();
    html->addActions(Actions({ActionId::HtmlLink, ActionId::HtmlImage, ActionId::UnnumberedList,
                              ActionId::NumberedList, ActionId::TableOfContents}));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(Action(ActionId::About));
    // The recent slots are filled from QSettings now that they are in the File menu.
    ShowRecent();
}

void MainWindow::CreateToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    // saveState and restoreState match the toolbar by this object name, so it keeps its place
    // between runs.
    bar->setObjectName(QStringLiteral("toolbar"));
    // Icons show at 16 by 15 pixels.
    bar->setIconSize(QSize(16, 15));
    bar->addActions(Actions({ActionId::New, ActionId::Open, ActionId::Save}));
    bar->addSeparator();
    bar->addActions(
        Actions({ActionId::InsertPage, ActionId::InsertParagraph, ActionId::InsertLink}));
    bar->addSeparator();
    bar->addActions(Actions({ActionId::Cut, ActionId::Copy, ActionId::Paste}));
    bar->addSeparator();
    bar->addActions(Actions({ActionId::AlignLeft, ActionId::AlignCenter, ActionId::AlignRight}));
    bar->addSeparator();
    bar->addActions(Actions({ActionId::FontH1, ActionId::FontH2, ActionId::FontH3, ActionId::FontH4,
                             ActionId::FontNormal, ActionId::FontHidden}));
    bar->addSeparator();
    bar->addActions(Actions({ActionId::DocumentProperties, ActionId::ObjectProperties}));
    bar->addSeparator();
    bar->addActions(Actions({ActionId::About, ActionId::Origin}));
    // The toolbar's own toggle action, so the View item and the toolbar's visibility cannot
    // disagree.
    QAction* toggle = bar->toggleViewAction();
    toggle->setText(QStringLiteral("&Toolbar"));
    toggle->setStatusTip(QStringLiteral("Show or hide the toolbar"));
    // Null unless CreateMenus has run before.
    QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
    view->addAction(toggle);
}

void MainWindow::CreateStatusBar() {
    ready_ = new QLabel(QStringLiteral("Ready"));
    // Stretch 1 gives the Ready label all the width the permanent indicators leave.
    statusBar()->addWidget(ready_, 1);
    // The key indicators. This system cannot read the lock keys' state for the window, so
    // they show in grey, as the original showed an indicator that is off.
    for (const char* key : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(key));
        label->setEnabled(false);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAccessibleName(QString::fromLatin1(key));
        // Permanent widgets stay at the right and are not hidden by status tips.
        statusBar()->addPermanentWidget(label);
    }
    auto* toggle = new QAction(QStringLiteral("&Status Bar"), this);
    toggle->setCheckable(true);
    // Checked at first, as the status bar starts visible; toggling it shows or hides the bar.
    toggle->setChecked(true);
    toggle->setStatusTip(QStringLiteral("Show or hide the status bar"));
    connect(toggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
    QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
    view->addAction(toggle);
    view->addSeparator();
    // WordWrap and Colors follow in the same menu, after a separator.
    view->addActions(Actions({ActionId::WordWrap, ActionId::Colors}));
}

void MainWindow::CreatePreview() {
    PreviewPane::Hooks hooks;
    // The hooks read resources_ and path_ when called, so the preview follows a site opened or
    // saved later.
    hooks.resources = [this] { return resources_; };
    hooks.sitePath = [this] { return path_; };
    hooks.unsavedId = [this] {
        // The process and a random number: two editors, or two unsaved sites one after the
        // other, never share a folder (a stale page of one would show in the other).
        if (unsavedId_.empty()) {
            // Made once and kept until NewSite clears it; for example, process 4120 gives "4120-"
            // followed by the random number in hex.
            unsavedId_ =
                std::to_string(QCoreApplication::applicationPid()) + "-" +
                QString::number(QRandomGenerator::system()->generate64(), 16).toStdString();
        }
        return unsavedId_;
    };
    hooks.draft = [this]() -> std::optional<PreviewDraft> {
        // No draft without both a selected tree item and a current object.
        SiteItem* item = document_->Tree().Selection();
        if (!item || !document_->Current()) return std::nullopt;
        // Counting is quick where copying a long text out is not.
        const auto typed = static_cast<std::size_t>(title_->document()->characterCount() +
                                                    body_->document()->characterCount());
        // Over the limit the texts are left out and only the count goes with the item.
        if (DraftTooLong(typed)) return PreviewDraft{item, {}, {}, typed};
        // The typed texts go with the item without being stored into the document first.
        return PreviewDraft{item, title_->TypedText(), body_->TypedText()};
    };
    preview_ = new PreviewPane(*document_, std::move(hooks));
    // An object chosen in the preview becomes the document's selection and is shown in the tree.
    connect(preview_, &PreviewPane::ObjectChosen, this, [this](SiteItem* item) {
        document_->SelectItem(item);
        tree_->ShowSelection();
    });
    previewDock_ = new QDockWidget(QStringLiteral("Preview"), this);
    previewDock_->setObjectName(QStringLiteral("previewDock"));
    // The dock may be moved only to the right or the bottom.
    previewDock_->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    previewDock_->setWidget(preview_);
    addDockWidget(Qt::RightDockWidgetArea, previewDock_);
    // A page needs room: at first the pane takes about a third of the window.
    resizeDocks({previewDock_}, {width() * 2 / 5}, Qt::Horizontal);
    // Hidden at first; restoreState below may show it again as it was left.
    previewDock_->hide();

    QAction* toggle = previewDock_->toggleViewAction();
    toggle->setStatusTip(QStringLiteral("Show or hide the preview of the current page"));
    // The preview gets the same OpenInBrowser action the View menu shows.
    preview_->SetOpenAction(Action(ActionId::OpenInBrowser));
    QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
    view->addSeparator();
    view->addActions({toggle, Action(ActionId::OpenInBrowser)});
    // Last, after the toolbar and the dock have their object names, which restoreState matches
    // them by; an empty or missing setting leaves the layout as built.
    restoreState(QSettings().value(QStringLiteral("WindowState")).toByteArray());
}

}  // namespace folio
