// The main window's actions: each made once from its row of kActionRows (EditorActions.h) and
// joined to what it does, and their enabled and checked states, decided in one place each.
#include <QAction>
#include <QKeySequence>
#include <algorithm>

#include "editor/AboutDialogs.h"
#include "editor/DialogRecords.h"
#include "editor/DialogRules.h"
#include "editor/MainWindow.h"
#include "editor/Pictures.h"
#include "editor/ResourceFiles.h"
#include "editor/SmallDialogs.h"
#include "qt/QtText.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

// What a style button toggles in the style word of the focused editor.
struct StyleButton {
    // The id a button answers to; Run and UpdateStyleButtons find the button's row by this id.
    ActionId id;
    std::int32_t mask, value;
};
// The alignment buttons share one mask and the font buttons another, so each button looks only at
// its own group's bits; for example AlignCenter is checked when style & STYLE_ALIGN_MASK equals
// ALIGN_CENTER, whatever the font bits hold.
constexpr StyleButton kStyleButtons[] = {
    {ActionId::AlignLeft, STYLE_ALIGN_MASK, ALIGN_LEFT},
    {ActionId::AlignCenter, STYLE_ALIGN_MASK, ALIGN_CENTER},
    {ActionId::AlignRight, STYLE_ALIGN_MASK, ALIGN_RIGHT},
    {ActionId::FontH1, STYLE_FONT_MASK, FONT_H1},
    {ActionId::FontH2, STYLE_FONT_MASK, FONT_H2},
    {ActionId::FontH3, STYLE_FONT_MASK, FONT_H3},
    {ActionId::FontH4, STYLE_FONT_MASK, FONT_H4},
    {ActionId::FontNormal, STYLE_FONT_MASK, FONT_NORMAL},
    {ActionId::FontHidden, STYLE_FONT_MASK, FONT_HIDDEN},
};

// Where each move takes the current object in the tree.
struct TreeMoveRow {
    ActionId id;
    TreeMove move;
};
// Run looks up the triggered id here and passes the row's move to the tree view's Move; these four
// ids are exactly the four move cases of Run.
constexpr TreeMoveRow kTreeMoves[] = {
    {ActionId::MoveUp, TreeMove::Up},
    {ActionId::MoveDown, TreeMove::Down},
    {ActionId::MoveOut, TreeMove::Out},
    {ActionId::MoveIn, TreeMove::In},
};

// The tags a body text command puts around the selection.
struct TagPair {
    ActionId id;
    const char* open;
    const char* close;
};
// The open tag goes before the selection and the close tag after it through
// BodyEditor::InsertTags; the list tags start on new lines, and TableOfContents inserts only its
// marker, with an empty close.
constexpr TagPair kTagPairs[] = {
    {ActionId::Bold, "<b>", "</b>"},
    {ActionId::Italic, "<i>", "</i>"},
    {ActionId::Typewriter, "<tt>", "</tt>"},
    {ActionId::UnnumberedList, "\n<UL>\n<LI>", "\n</UL>"},
    {ActionId::NumberedList, "\n<OL>\n<LI>", "\n</OL>"},
    {ActionId::TableOfContents, "[$i]", ""},
};

// A linear search of a small table; the find_if result is dereferenced as it is, so the id must
// have a row, as it does for every case of Run that calls this.
template <class Row, std::size_t N>
const Row& RowOf(const Row (&rows)[N], ActionId id) {
    return *std::find_if(std::begin(rows), std::end(rows),
                         [id](const Row& r) { return r.id == id; });
}

// A menu text: an ampersand of a tag shows as itself.
QString MenuText(const QString& accelerated, const std::string& name) {
    QString text = ToQt(name);
    // Qt reads a single ampersand as the mnemonic marker, so each one in the step's name is
    // doubled; for example "&Undo" and a step named "Q&A" give "&Undo Q&&A", shown as "Undo Q&A"
    // with U underlined.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return accelerated + QLatin1Char(' ') + text;
}

}  // namespace

// The list keeps the order of the ids, which is the order menus and the toolbar show them in; each
// slot is null until CreateActions has filled it.
QList<QAction*> MainWindow::Actions(std::initializer_list<ActionId> ids) const {
    QList<QAction*> list;
    for (const ActionId id : ids) list.append(Action(id));
    return list;
}

void MainWindow::CreateActions() {
    for (const ActionRow& row : kActionRows) {
        // The window is the parent, so the actions are deleted with it.
        auto* action = new QAction(QString::fromLatin1(row.text), this);
        const QString prompt = QString::fromLatin1(row.prompt);
        action->setStatusTip(prompt);
        // A row without a tooltip of its own uses its prompt for both the status bar and the
        // tooltip.
        action->setToolTip(row.toolTip ? QString::fromLatin1(row.toolTip) : prompt);
        action->setObjectName(QString::fromLatin1(row.name));
        if (row.keys) {
            // One row may give several key sequences in its keys text; listFromString splits them
            // apart.
            action->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(row.keys)));
        }
        if (row.icon) action->setIcon(ToolbarIcon(QString::fromLatin1(row.icon)));
        action->setCheckable((row.flags & kCheckable) != 0);
        // An action added to the window itself has its shortcut work while the window is active,
        // even where no menu or toolbar holds it.
        if ((row.flags & kWindowKeys) != 0) addAction(action);
        // The id is captured by value, so each action runs its own case of Run.
        connect(action, &QAction::triggered, this, [this, id = row.id] { Run(id); });
        actions_[ActionIndex(row.id)] = action;
    }
    // The check marks start from the switches; Run keeps them in step afterwards.
    Action(ActionId::WordWrap)->setChecked(switches_.wordWrap);
    Action(ActionId::Colors)->setChecked(switches_.showColors);

    // A fixed set of kRecentFiles hidden slots; ShowRecent later gives as many of them as the list
    // holds a text and a path and shows only those.
    for (int i = 0; i < kRecentFiles; ++i) {
        auto* recent = new QAction(this);
        recent->setStatusTip(QStringLiteral("Open this document"));
        recent->setVisible(false);
        // The path is read from the action's data when it is triggered, so it is the one
        // ShowRecent stored last, and a modified site is offered for saving first.
        connect(recent, &QAction::triggered, this, [this, recent] {
            if (MaybeSave()) OpenSite(fs::path(recent->data().toString().toStdString()));
        });
        recentActions_.append(recent);
    }
}

void MainWindow::Run(ActionId id) {
    switch (id) {
        case ActionId::New:
            if (MaybeSave()) NewSite();
            break;
        case ActionId::Open:
            Open();
            break;
        case ActionId::Save:
            Save();
            break;
        case ActionId::SaveAs:
            SaveAs();
            break;
        case ActionId::Generate:
            Generate();
            break;
        case ActionId::Exit:
            close();
            break;

        // Undo and Redo take back the focused editor's own typing first, then the steps of the
        // site; cut, copy and paste are the focused editor's.
        case ActionId::Undo:
        case ActionId::Redo:
            UndoOrRedo(id == ActionId::Undo);
            break;
        case ActionId::Cut:
            if (QTextEdit* e = FocusedEditor()) e->cut();
            break;
        case ActionId::Copy:
            if (QTextEdit* e = FocusedEditor()) e->copy();
            break;
        case ActionId::Paste:
            if (QTextEdit* e = FocusedEditor()) e->paste();
            break;

        // The check mark is set from the editor's state after the toggle, not flipped on its own,
        // so the two cannot drift apart.
        case ActionId::WordWrap:
            body_->ToggleWordWrap();
            Action(id)->setChecked(body_->WordWrap());
            break;
        case ActionId::Colors:
            switches_.showColors = !switches_.showColors;
            Action(id)->setChecked(switches_.showColors);
            // HINT_STORE goes to every view before HINT_LOAD, so what the views hold goes into the
            // document before they are filled again under the new switch.
            document_->UpdateAllViews(nullptr, HINT_STORE);
            document_->UpdateAllViews(nullptr, HINT_LOAD);
            break;
        case ActionId::OpenInBrowser:
            // The typed texts go into the document first, so the browser gets what is on screen.
            StoreEditors();
            preview_->OpenInBrowser();
            break;

        case ActionId::Convert:
            Convert();
            break;
        case ActionId::InsertPage:
            InsertObject(NODE_PAGE);
            break;
        case ActionId::InsertLink:
            InsertObject(NODE_LINK);
            break;
        case ActionId::InsertParagraph:
            InsertObject(NODE_PARAGRAPH);
            break;
        case ActionId::Rename:
            // Starts in-place editing of the current row's name in the tree.
            tree_->edit(tree_->currentIndex());
            break;
        case ActionId::Delete:
            document_->DeleteCurrent();
            // The object that follows is shown, wherever it is.
            tree_->ShowSelection();
            tree_->scrollTo(tree_->currentIndex());
            UpdateTitle();
            break;
        case ActionId::MoveUp:
        case ActionId::MoveDown:
        case ActionId::MoveOut:
        case ActionId::MoveIn:
            tree_->Move(RowOf(kTreeMoves, id).move);
            UpdateTitle();
            break;

        case ActionId::Paragraph:
            // Only a focused title pane takes the paragraph; from any other pane, the tree
            // included, it goes to the body.
            if (pane_ == Pane::Title) {
                title_->InsertParagraph();
            } else {
                body_->InsertParagraph();
            }
            break;
        case ActionId::Bold:
        case ActionId::Italic:
        case ActionId::Typewriter:
        case ActionId::UnnumberedList:
        case ActionId::NumberedList:
        case ActionId::TableOfContents: {
            const TagPair& tags = RowOf(kTagPairs, id);
            body_->InsertTags(QString::fromLatin1(tags.open), QString::fromLatin1(tags.close));
            break;
        }
        case ActionId::HtmlLink: {
            CLinkDlg record;
            LinkDialog dialog(record, this);
            // On Cancel nothing is inserted.
            if (dialog.exec() != QDialog::Accepted) return;
            // The whole link tag is built from the dialog's reference and description and passed
            // as one piece.
            body_->InsertTags(ToQtHtml(LinkTag(record.m_strReference, record.m_strDescription)));
            break;
        }
        case ActionId::HtmlImage:
            InsertImage();
            break;

        case ActionId::AlignLeft:
        case ActionId::AlignCenter:
        case ActionId::AlignRight:
        case ActionId::FontH1:
        case ActionId::FontH2:
        case ActionId::FontH3:
        case ActionId::FontH4:
        case ActionId::FontNormal:
        case ActionId::FontHidden: {
            const StyleButton& button = RowOf(kStyleButtons, id);
            // As with Paragraph, the title's style changes only when the title pane has the focus,
            // and the body's otherwise.
            TextPane* editor = pane_ == Pane::Title ? static_cast<TextPane*>(title_)
                                                    : static_cast<TextPane*>(body_);
            editor->ToggleStyle(button.mask, button.value);
            UpdateTitle();
            break;
        }

        case ActionId::DocumentProperties:
            document_->OnDocumentProperties();
            UpdateTitle();
            break;
        case ActionId::ObjectProperties:
            document_->OnObjectProperties();
            UpdateTitle();
            break;
        case ActionId::About: {
            AboutDialog dialog(this);
            dialog.exec();
            break;
        }
        case ActionId::Origin: {
            OriginDialog dialog(this);
            dialog.exec();
            break;
        }

        case ActionId::NextPane:
            CyclePane(1);
            break;
        case ActionId::PreviousPane:
            CyclePane(-1);
            break;
    }
}

void MainWindow::InsertImage() {
    CImageDlg record;
    ImageDialog dialog(record, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Without a chosen file, the name typed in the dialog is used as it stands.
    std::string name = record.m_strFileName;
    MessageSink& messages = messages_;
    // A chosen file is checked and copied into the resources before its tag is written; a refusal,
    // a declined replacement or a failed copy each return before the body text changes.
    if (const std::optional<fs::path> source = dialog.ChosenFile()) {
        const PictureImport plan = PlanPictureImport(resources_, *source);
        if (!plan.refusal.empty()) {
            messages.Show(plan.refusal, "Insert Image", MsgIcon::Exclamation);
            return;
        }
        // No question when no picture of that name is in the folder, or when plan.same marks the
        // one there as the same.
        if (plan.exists && !plan.same &&
            messages.Show("The pictures folder holds a picture named " + plan.name +
                              " already. Replace it with the chosen one?",
                          "Insert Image", MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) {
            return;
        }
        if (const std::string error = ImportPicture(plan, *source); !error.empty()) {
            messages.Show("The picture could not be copied into the pictures folder: " + error,
                          "Insert Image", MsgIcon::Exclamation);
            return;
        }
        // The tag then names the picture as it is in the folder.
        name = plan.name;
    }
    // The size comes from the picture found under this name in the resources.
    body_->InsertTags(
        ToQtHtml(ImageTag(name, record.m_strAltText, BodyPictureSize(resources_, name))));
}

void MainWindow::UpdateActions() {
    const QTextEdit* editor = FocusedEditor();
    // The focused editor's own typing is read from its QTextDocument's undo stack; with no focused
    // editor both are false.
    const bool typedUndo = editor && editor->document()->isUndoAvailable();
    const bool typedRedo = editor && editor->document()->isRedoAvailable();
    const SiteCommand* undo = document_->UndoStep();
    const SiteCommand* redo = document_->RedoStep();
    // Undo is enabled when either the editor or the site has a step; for example, with nothing
    // typed but a site step to undo, Undo is enabled and named after that step.
    const ActionState state{pane_, typedUndo || undo, typedRedo || redo};
    // Every row's enabled state comes from its rule and this one state, so the menus, the toolbar
    // and the tree's context menu agree.
    for (const ActionRow& row : kActionRows) {
        Action(row.id)->setEnabled(IsEnabled(row.enabled, state));
    }
    // Undo and Redo name the step they take back or make again.
    Action(ActionId::Undo)
        ->setText(typedUndo || !undo ? QStringLiteral("&Undo")
                                     : MenuText(QStringLiteral("&Undo"), undo->Name()));
    // Same rule as Undo: typing to redo leaves the plain text, otherwise the site step's name is
    // added.
    Action(ActionId::Redo)
        ->setText(typedRedo || !redo ? QStringLiteral("&Redo")
                                     : MenuText(QStringLiteral("&Redo"), redo->Name()));
}

// style is the focused editor's style word; each button is checked when the bits under its mask
// equal its value.
void MainWindow::UpdateStyleButtons(std::int32_t style) {
    for (const StyleButton& button : kStyleButtons) {
        Action(button.id)->setChecked((style & button.mask) == button.value);
    }
}

}  // namespace folio
