// The main window itself: its panes and how they are wired, the focus, the title, the
// dialogs the document asks for, the commands that ask first, and the
// window's size and place. Its actions, menus and files are in MainWindowActions.cpp,
// MainWindowMenus.cpp and MainWindowFiles.cpp.
#include "editor/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "editor/DialogRecords.h"
#include "editor/GenerateDialog.h"
#include "editor/Pictures.h"
#include "editor/PropertiesDialogs.h"
#include "editor/SmallDialogs.h"
#include "qt/QtText.h"

namespace folio {

namespace fs = std::filesystem;

MainWindow::MainWindow(fs::path resources, QWidget* parent)
    : QMainWindow(parent), messages_(this), resources_(std::move(resources)) {
    // The document gets the clock, this window as its DocumentUI, and the message sink. The model
    // is built on the document, so it has to come second.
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
    // The tree asks for an insert position through this callback. The callback returns the chosen
    // position, or -1 when the dialog is cancelled.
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
    // Starting sizes, which RestoreLayout may replace with the saved ones.
    editSplitter_->setSizes({60, 400});
    mainSplitter_ = new QSplitter(Qt::Horizontal);
    mainSplitter_->addWidget(tree_);
    mainSplitter_->addWidget(editSplitter_);
    mainSplitter_->setStretchFactor(1, 1);
    mainSplitter_->setSizes({300, 500});
    setCentralWidget(mainSplitter_);
    find_ = new FindPane(*document_, *this, messages_, this);
    addDockWidget(Qt::BottomDockWidgetArea, find_);
    // The find and check panes share the bottom dock area and start hidden.
    find_->hide();
    check_ = new CheckPane(*document_, *this, resources_, clock_, this);
    addDockWidget(Qt::BottomDockWidgetArea, check_);
    check_->hide();

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreatePreview();

    // Delete pressed in the tree fires the same action as the menu command.
    connect(tree_, &SiteTreeView::DeletePressed, Action(ActionId::Delete), &QAction::trigger);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { treeMenu_->popup(tree_->viewport()->mapToGlobal(pos)); });
    // Only the widget that gains focus matters for tracking the pane.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
    for (TextPane* pane : {static_cast<TextPane*>(title_), static_cast<TextPane*>(body_)}) {
        connect(pane, &TextPane::Edited, this, &MainWindow::UpdateTitle);
        connect(pane, &TextPane::Edited, preview_, &PreviewPane::Typed);
        connect(pane, &QTextEdit::undoAvailable, this, &MainWindow::UpdateActions);
        connect(pane, &QTextEdit::redoAvailable, this, &MainWindow::UpdateActions);
    }
    // Objects added, removed or changed in the tree update the title's modified mark and the
    // actions.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model_.get(), signal, this, &MainWindow::UpdateTitle);
    }
    connect(model_.get(), &QAbstractItemModel::dataChanged, this, &MainWindow::UpdateTitle);
    // Runs after the splitters and panes exist. Actions and title follow, so that they match the
    // first state.
    RestoreLayout();
    UpdateActions();
    UpdateTitle();
}

MainWindow::~MainWindow() {
    // The editors leave the document's views before they are deleted.
    document_->RemoveView(title_);
    document_->RemoveView(body_);
    delete previewDock_;
    // The panes go before the document and the model they show.
    delete takeCentralWidget();
    delete find_;
    delete check_;
}

void MainWindow::ShowObject(const SiteItem* item) {
    // SelectItem takes a non-const item, hence the cast.
    document_->SelectItem(const_cast<SiteItem*>(item));
    tree_->ShowSelection();
    tree_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::ShowMatch(const SiteMatch& match) {
    document_->SelectItem(const_cast<SiteItem*>(match.item));
    tree_->ShowSelection();
    // Only the title and body fields have an editor. A match in any other field selects its object
    // and focuses the tree.
    TextPane* pane = match.field == kFieldTitle  ? static_cast<TextPane*>(title_)
                     : match.field == kFieldText ? static_cast<TextPane*>(body_)
                                                 : nullptr;
    if (!pane) {
        tree_->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::string_view text = FieldText(*match.item, match.field);
    QTextCursor cursor = pane->textCursor();
    // EditorOffset turns the span's offsets in the field text into editor positions. Setting the
    // end with KeepAnchor then selects the match.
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
    // A plan with no edits adds no step to the document. The method returns true in either case.
    if (!edits.empty()) document_->Execute(MakeReplaceCommand(std::move(edits)));
    UpdateTitle();
    return true;
}

void MainWindow::FocusChanged(QWidget* now) {
    // Walks up from the newly focused widget to the pane that holds it. Focus outside every pane,
    // such as in the find pane, keeps pane_ and the actions as they were.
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
    // pane_'s value indexes panes. While the preview is hidden, Preview counts as Body. Example:
    // from Body (2), a step of 1 with 3 panes gives (2 + 1 + 3) % 3 = 0, the tree.
    const int count = previewDock_->isVisible() ? 4 : 3;
    const int now = std::min(static_cast<int>(pane_), count - 1);
    panes[(now + step + count) % count]->setFocus(Qt::ShortcutFocusReason);
}

QTextEdit* MainWindow::FocusedEditor() const {
    if (pane_ == Pane::Title) return title_;
    if (pane_ == Pane::Body) return body_;
    return nullptr;
}

void MainWindow::UndoOrRedo(bool undo) {
    // The focused editor's own undo history goes first. When it has nothing to give, the
    // document's step is used. If that also fails, the title is left alone.
    QTextEdit* editor = FocusedEditor();
    if (editor &&
        (undo ? editor->document()->isUndoAvailable() : editor->document()->isRedoAvailable())) {
        undo ? editor->undo() : editor->redo();
    } else if (!(undo ? document_->Undo() : document_->Redo())) {
        return;
    }
    UpdateTitle();
}

void MainWindow::UpdateTitle() {
    // An unsaved site is Untitled. Qt replaces [*] with a mark only while the window is set as
    // modified.
    const QString name = path_.empty() ? QStringLiteral("Untitled")
                                       : QString::fromStdString(path_.filename().string());
    setWindowTitle(name + QStringLiteral("[*] - Folio32"));
    setWindowModified(document_->IsModified());
    UpdateActions();
}

bool MainWindow::RunDocumentProperties(CDocProperties& properties) {
    DocPropertiesDialog dialog(properties, resources_, this);
    return dialog.exec() == QDialog::Accepted;
}

MsgAnswer MainWindow::ConfirmReferenceUpdate(std::string_view question, MessageSink& messages) {
    // The base class asks the question. This override only restores the window's activation
    // afterwards.
    const MsgAnswer answer = DocumentUI::ConfirmReferenceUpdate(question, messages);
    // The question comes while the tree's editor commits: the keyboard goes back to the window
    // it was typed into, as after any rename.
    activateWindow();
    return answer;
}

bool MainWindow::RunObjectProperties(CDocInfo& info, CDocProperties& defaults) {
    // With no current object the dialog is given NODE_PAGE.
    const int kind = document_->Current() ? document_->Current()->m_nType : NODE_PAGE;
    ObjectPropertiesDialog dialog(info, defaults, kind, resources_, this);
    return dialog.exec() == QDialog::Accepted;
}

// Broadcast to every view with HINT_STORE. Generate calls it before it reads the document.
void MainWindow::StoreEditors() { document_->UpdateAllViews(nullptr, HINT_STORE); }

void MainWindow::Generate() {
    StoreEditors();
    // The dialog works on a copy of the record. The copy is written back however the dialog
    // closed, since Close stores the controls too.
    CGenerateDlg settings = document_->GenerateSettings();
    GenerateDialog dialog(settings, document_->Tree(), document_->Properties(), resources_,
                          program_, this, path_);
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
    // The check returns the taken-name message when another page already has the tag, and an empty
    // string otherwise.
    dialog.SetTagCheck([this, kind](const std::string& tag) {
        const SiteItem* page = document_->PageNameTakenBy(kind, tag);
        return page ? CFolio32Doc::PageNameTakenMessage(page, tag) : std::string();
    });
    // A cancelled dialog, or an empty tag, inserts nothing.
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
    // The conversion is refused, with the same message an insert gets, when the new type's page
    // name is already taken.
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

void MainWindow::RestoreLayout() {
    QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("MainWindow/geometry")).toByteArray();
    // This runs when no geometry is saved or the saved one cannot be restored.
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        // The first start: the usual size, but never more than the screen holds with the
        // window's frame around it.
        const QRect area = screen()->availableGeometry();
        // Room for the frame: 16 wide, 48 tall. On an area of 1024 by 600 the window becomes 900
        // by 552.
        const QSize frame(16, 48);
        resize(QSize(900, 600).boundedTo(area.size() - frame));
        move(area.topLeft());
    }
    // An empty or unreadable state leaves the splitter sizes set in the constructor.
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
    // When MaybeSave returns false the window stays open and the layout is not saved.
    if (MaybeSave()) {
        SaveLayout();
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace folio
