/*
 * Keeps the open site (defaults, tree, generate settings, current item) together with its undo
 * stack, and turns every editor action into a SiteCommand run through Run, which executes it on
 * the CommandStack and notifies the steps listener. The views are told to store (HINT_STORE)
 * before a change so pending typing reaches the nodes, and to reload (HINT_LOAD) after it.
 * Selections made by the document itself go through SelectQuietly, whose busy_ flag makes
 * OnSelectionChanged skip that store/load pair. The modified state combines the stack's clean
 * index with typing_, and file_ remembers the file version that guards a save against another
 * program's changes.
 */
#include "site/Document.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "site/Clock.h"
#include "site/PageAddress.h"
#include "site/PageReferences.h"
#include "site/SiteIo.h"

namespace folio {

// Clock, UI and message sink are held by reference and must outlive the document; registering as
// observer is what routes tree selection changes to OnSelectionChanged.
CFolio32Doc::CFolio32Doc(const Clock& clock, DocumentUI& ui, MessageSink& messages)
    : clock_(clock), ui_(ui), messages_(messages) {
    tree_.AddObserver(this);
}

CFolio32Doc::~CFolio32Doc() {
    // The steps hold items of the tree; they go first.
    steps_.Clear();
    // Unregistered last, after the steps that point into the tree are gone.
    tree_.RemoveObserver(this);
}

void CFolio32Doc::AddView(DocView* view) {
    // A view added twice stays in the list once, so it gets one OnUpdate per update.
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CFolio32Doc::RemoveView(DocView* view) {
    // Clearing treeView_ as well keeps later selection updates from naming a removed view as
    // sender.
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    if (treeView_ == view) treeView_ = nullptr;
}

void CFolio32Doc::UpdateAllViews(DocView* sender, int hint) {
    // Loops over a copy, so a view that adds or removes views inside OnUpdate leaves the loop
    // valid; the sender itself is skipped.
    for (DocView* view : std::vector<DocView*>(views_)) {
        if (view != sender) view->OnUpdate(sender, hint);
    }
    // Any other sender was skipped and its own typing not stored, so the typing mark stays set
    // then.
    if (hint == HINT_STORE && (!sender || sender == treeView_) && typing_) {
        typing_ = false;
        StepsChanged();
    }
}

void CFolio32Doc::MarkEdited() {
    // Makes IsModified true without a step and tells the listener so the title can show it at
    // once.
    typing_ = true;
    StepsChanged();
}

void CFolio32Doc::SetModifiedFlag(bool modified) {
    typing_ = modified;
    // Marks the current stack position as saved: saved at 3 done steps, undo to 2 is modified,
    // redo to 3 is clean again; true only sets typing_.
    if (!modified) steps_.SetClean();
    StepsChanged();
}

void CFolio32Doc::SelectQuietly(SiteItem* item) {
    // With busy_ set, OnSelectionChanged returns at once, so current_ is assigned here instead and
    // the views neither store nor reload.
    busy_ = true;
    tree_.Select(item);
    busy_ = false;
    current_ = item;
}

void CFolio32Doc::CreateRoot() {
    // Inserted straight into the tree, not as a command, so the root can never be undone; every
    // caller clears or has cleared the steps first.
    SiteItem* root = tree_.Insert(nullptr, InsertWhere::AtFirst(), "Index",
                                  NewRootNode(properties_, clock_.Now()));
    SelectQuietly(root);
    UpdateAllViews(treeView_, HINT_LOAD);
}

bool CFolio32Doc::OnNewDocument() {
    // The dialog comes first, so that Cancel leaves the open site whole (the original emptied
    // the tree before asking and left a site with no root).
    if (!ui_.RunDocumentProperties(properties_)) return false;
    // Steps go before the tree is emptied, since commands hold pointers to its items.
    steps_.Clear();
    busy_ = true;
    // current_ is nulled before DeleteAll so Current() never reads a deleted item, and busy_ keeps
    // the selection changes of the deletion from storing views into dying nodes.
    current_ = nullptr;
    tree_.DeleteAll();
    busy_ = false;
    // A new site has no file, so its first save is not checked against the previous site's file.
    file_.reset();
    // The properties stay as the user's defaults (author, e-mail, templates), but the
    // destination and the spare string belong to the last site's file: a new site that took
    // them over would write its pages over that site's.
    generate_.m_strDestDir.clear();
    generate_.m_strSpare.clear();
    CreateRoot();
    SetModifiedFlag(false);
    return true;
}

void CFolio32Doc::ReplaceSite(CDocProperties properties, SiteTree tree, std::string destDir,
                              std::string spare) {
    // Same order as OnNewDocument: steps cleared and current_ nulled before the old tree is
    // replaced.
    steps_.Clear();
    busy_ = true;
    current_ = nullptr;
    file_.reset();
    properties_ = std::move(properties);
    tree_ = std::move(tree);
    generate_.m_strDestDir = std::move(destDir);
    generate_.m_strSpare = std::move(spare);
    busy_ = false;
    if (SiteItem* root = tree_.Root()) {
        SelectQuietly(root);
        UpdateAllViews(treeView_, HINT_LOAD);
    } else {
        // A file with an empty tree: the editor always needs a root.
        CreateRoot();
    }
    // The loaded site is the saved state: index 0 becomes clean and typing ends.
    SetModifiedFlag(false);
}

bool CFolio32Doc::OnOpenDocument(const std::filesystem::path& path, std::string& error) {
    // Read into a site of its own and take it over only when the whole file was read.
    SiteContents site{properties_, SiteTree{}, generate_.m_strDestDir, generate_.m_strSpare};
    FileVersion version;
    // A name with no known format falls back to SiteFormat::Fol.
    if (!LoadSite(path, SiteFormatOf(path).value_or(SiteFormat::Fol), site, clock_.Now(), error,
                  &version)) {
        return false;
    }
    ReplaceSite(std::move(site.properties), std::move(site.tree), std::move(site.destDir),
                std::move(site.spare));
    // Set after ReplaceSite, which resets file_.
    file_ = SiteFileVersion{path, version};
    return true;
}

bool CFolio32Doc::OnSaveDocument(const std::filesystem::path& path, std::string& error) {
    // Stores every view first so the file holds what is on screen, not only what was stored
    // before.
    UpdateAllViews(nullptr, HINT_STORE);
    const SiteFormat format = SiteFormatOf(path).value_or(SiteFormat::Fol);
    SaveChecks checks;
    // Another file is the user's choice to replace (Save As asked); this site's own file is
    // replaced only as it was left here.
    if (file_ && NamesSameFile(path, file_->path)) checks.expected = file_->version;
    FileVersion written;
    SaveOutcome outcome = SaveSite(path, format, properties_, tree_, generate_.m_strDestDir,
                                   generate_.m_strSpare, checks, error, &written);
    // Only this outcome asks; on yes the save is retried with no expected version, which replaces
    // the file regardless of its state.
    if (outcome == SaveOutcome::FileChanged) {
        // The message box shows Windows-1252; a name it cannot show keeps the host's bytes.
        const std::string name = Utf8ToCp1252(os::Utf8OfPath(path)).value_or(os::TextOfName(path));
        if (!ui_.ConfirmOverwriteChanged(name, messages_)) {
            // An empty error with false tells the caller the user declined, not that writing
            // failed.
            error.clear();
            return false;
        }
        checks.expected.reset();
        outcome = SaveSite(path, format, properties_, tree_, generate_.m_strDestDir,
                           generate_.m_strSpare, checks, error, &written);
    }
    // On any failure file_ and the saved state are left as they were.
    if (outcome != SaveOutcome::Saved) return false;
    // The version just written is what the next save to the same path expects to find.
    file_ = SiteFileVersion{path, written};
    SetModifiedFlag(false);
    return true;
}

void CFolio32Doc::Run(std::unique_ptr<SiteCommand> command) {
    // Leaves the views alone: callers that change what views show send the store and load hints
    // themselves.
    SiteState site = State();
    steps_.Execute(std::move(command), site);
    StepsChanged();
}

void CFolio32Doc::Execute(std::unique_ptr<SiteCommand> command) {
    // The store runs first, so typing pending in a view becomes its own step before this command.
    UpdateAllViews(nullptr, HINT_STORE);
    Run(std::move(command));
    UpdateAllViews(nullptr, HINT_LOAD);
}

void CFolio32Doc::OnDocumentProperties() {
    CDocProperties properties = properties_;
    // Cancel or identical properties add no step.
    if (!ui_.RunDocumentProperties(properties) || properties == properties_) return;
    Run(std::make_unique<SiteSettingsCommand>("Document properties",
                                              SiteSettingsChange{std::move(properties), {}, {}}));
}

void CFolio32Doc::OnObjectProperties() {
    CNode* node = Current();
    if (!node) return;
    // The dialog edits copies, so Cancel leaves the node as it was, and the change goes in as a
    // command that can be undone.
    CDocInfo info = node->m_Info;
    CDocProperties defaults = properties_;
    if (!ui_.RunObjectProperties(info, defaults)) return;
    UpdateAllViews(nullptr, HINT_STORE);
    NodeChange change;
    // A changed banner stamps the object with the current time.
    if (info.m_bBannerChanged) change.stamp = clock_.Now();
    if (!(info == node->m_Info)) change.info = std::move(info);
    std::vector<std::unique_ptr<SiteCommand>> parts;
    const std::string name = StepName("Properties of", current_->Label());
    if (change.info || change.stamp) {
        parts.push_back(std::make_unique<NodeCommand>(name, current_, std::move(change)));
    }
    // The colour picker's custom colours are saved with the site.
    if (defaults.m_crCustom != properties_.m_crCustom) {
        CDocProperties properties = properties_;
        properties.m_crCustom = defaults.m_crCustom;
        parts.push_back(std::make_unique<SiteSettingsCommand>(
            name, SiteSettingsChange{std::move(properties), {}, {}}));
    }
    // No change adds nothing; one change runs alone; node and colour changes together form one
    // compound step, so a single undo takes back both.
    if (parts.empty()) return;
    if (parts.size() == 1) {
        Run(std::move(parts.front()));
    } else {
        Run(std::make_unique<CompoundCommand>(name, std::move(parts)));
    }
    UpdateAllViews(nullptr, HINT_LOAD);
}

void CFolio32Doc::SetGenerateSettings(const CGenerateDlg& settings) {
    SiteSettingsChange change;
    if (settings.m_strDestDir != generate_.m_strDestDir) change.destDir = settings.m_strDestDir;
    if (settings.m_strSpare != generate_.m_strSpare) change.spare = settings.m_strSpare;
    // These four settings change directly: no step, no undo, and IsModified stays as it was.
    generate_.m_bLowercase = settings.m_bLowercase;
    generate_.m_nFileType = settings.m_nFileType;
    generate_.m_bClearDestDir = settings.m_bClearDestDir;
    generate_.m_bAccessible = settings.m_bAccessible;
    if (change.destDir || change.spare) {
        Run(std::make_unique<SiteSettingsCommand>("Generate settings", std::move(change)));
    }
}

// The tree reports the change back through OnSelectionChanged, which stores and reloads the views.
void CFolio32Doc::SelectItem(SiteItem* item) { tree_.Select(item); }

void CFolio32Doc::OnSelectionChanged(SiteItem* /*oldItem*/, SiteItem* newItem) {
    if (busy_) return;
    // Stores into the old current object before current_ moves, then loads from the new one.
    UpdateAllViews(treeView_, HINT_STORE);
    current_ = newItem;
    UpdateAllViews(treeView_, HINT_LOAD);
}

CNode* CFolio32Doc::GetCurrentPage() const {
    // Walks up from the selection: a paragraph under page Index yields Index's node; an item with
    // no node ends the search with null.
    for (SiteItem* item = tree_.Selection(); item; item = item->Parent()) {
        CNode* node = item->Node();
        if (!node) return nullptr;
        if (node->m_nType == NODE_PAGE) return node;
    }
    return nullptr;
}

PositionChoice CFolio32Doc::PrepareInsert() const {
    PositionChoice choice;
    const SiteItem* selected = tree_.Selection();
    // Clearing bits 1 and 2 leaves the root only "As child"; a link loses "As child" and defaults
    // to "After".
    if (selected && selected == tree_.Root()) choice.allowed &= ~6;
    if (Current() && Current()->m_nType == NODE_LINK) {
        choice.allowed &= ~1;
        choice.position = POS_AFTER;
    }
    return choice;
}

const SiteItem* CFolio32Doc::PageNameTakenBy(std::int32_t type, std::string_view tag,
                                             const SiteItem* except) const {
    return type == NODE_PAGE ? FindPageUsingName(tree_, tag, except) : nullptr;
}

std::string CFolio32Doc::PageNameTakenMessage(const SiteItem* page, std::string_view tag) {
    return "The page " + TagPath(page) + " uses the file name of " + std::string(tag) +
           " already. Please choose another tag.";
}

SiteItem* CFolio32Doc::InsertObject(std::int32_t type, std::string tag, int position) {
    SiteItem* selected = tree_.Selection();
    if (tag.empty() || !selected || PageNameTakenBy(type, tag)) return nullptr;
    // The choices the dialog did not offer are refused here too: nothing beside the root,
    // nothing under a link.
    const PositionChoice allowed = PrepareInsert();
    // The position is the bit index into PrepareInsert's mask, so a position the dialog would not
    // offer is refused.
    if (position < POS_CHILD || position > POS_AFTER || !(allowed.allowed & (1 << position))) {
        return nullptr;
    }
    auto command = std::make_unique<InsertCommand>(
        selected, tree_.ResolvePosition(selected, position), std::move(tag),
        NewObjectNode(properties_, type, clock_.Now()));
    // The raw pointer is taken before the command moves into the stack, which keeps it alive so
    // Item() is still valid after Run.
    InsertCommand* insert = command.get();
    Run(std::move(command));
    UpdateAllViews(nullptr, HINT_LOAD);
    return insert->Item();
}

int CFolio32Doc::ConvertAllowedMask() const {
    const SiteItem* selected = tree_.Selection();
    int mask = 7;
    if (!selected) return 0;
    // The root can only be a page; an item with children cannot become a link, so a paragraph with
    // children below the root gets 3.
    if (!selected->Parent()) mask = 1;
    if (selected->FirstChild()) mask &= ~4;
    return mask;
}

bool CFolio32Doc::ConvertCurrent(std::int32_t type) {
    SiteItem* selected = tree_.Selection();
    // The range check comes before the shift; passing the selection as `except` lets a page keep
    // its own file name.
    if (!selected || !Current() || type < NODE_PAGE || type > NODE_LINK ||
        !(ConvertAllowedMask() & (1 << type)) ||
        PageNameTakenBy(type, selected->Label(), selected)) {
        return false;
    }
    // Converting to the type it already has succeeds with no step.
    if (Current()->m_nType == type) return true;
    NodeChange change;
    change.type = type;
    Run(std::make_unique<NodeCommand>(StepName("Convert", selected->Label()), selected,
                                      std::move(change)));
    UpdateAllViews(nullptr, HINT_LOAD);
    return true;
}

void CFolio32Doc::DeleteCurrent() {
    SiteItem* selected = tree_.Selection();
    if (!selected) return;
    if (selected == tree_.Root()) {
        messages_.Show("You can't delete the root object.", {}, MsgIcon::Exclamation);
        return;
    }
    if (!ui_.ConfirmDelete(messages_)) return;
    // The next selection is the next sibling, else the previous one, else the parent, else the
    // root.
    SiteItem* next = selected->Next();
    if (!next) next = selected->Prev();
    if (!next) next = selected->Parent();
    if (!next) next = tree_.Root();
    // Selected before the delete, so the views store into the item while it still exists and load
    // from `next`.
    tree_.Select(next);
    Run(std::make_unique<DeleteCommand>(selected, next));
}

bool CFolio32Doc::RenameItem(SiteItem* item, std::string label) {
    if (!item || !CheckTag(label, TagUse::Kept).Ok()) return false;
    if (PageNameTakenBy(item->Node() ? item->Node()->m_nType : NODE_PAGE, label, item)) {
        return false;
    }
    // An unchanged tag is accepted without a step.
    if (label == item->Label()) return true;
    const PageAddress address(generate_);
    const std::vector<TagChange> change = {{item, label}};
    // This first plan reads the nodes as stored; without references the rename runs with no store
    // and no question.
    if (PlanReferenceUpdates(tree_, address, change).objects.empty()) {
        Run(std::make_unique<RenameCommand>(item, std::move(label)));
        return true;
    }
    // The texts being typed may hold references too: they are stored, then planned on.
    UpdateAllViews(nullptr, HINT_STORE);
    ReferencePlan plan = PlanReferenceUpdates(tree_, address, change);
    MsgAnswer answer = MsgAnswer::No;
    // The plan after the store may be empty; the answer then stays No and the rename runs alone.
    if (!plan.objects.empty()) {
        const std::string question =
            DocumentUI::ReferenceUpdateQuestion(plan.references, plan.objects.size());
        answer = ui_.ConfirmReferenceUpdate(question, messages_);
    }
    if (answer == MsgAnswer::Cancel) return false;
    if (answer != MsgAnswer::Yes) {
        Run(std::make_unique<RenameCommand>(item, std::move(label)));
        return true;
    }
    std::vector<ObjectEdit> edits;
    // Each object's new title and text from the plan become one edit; MakeRenameCommand joins them
    // with the rename into one step.
    for (ReferenceUpdate& u : plan.objects) {
        ObjectEdit& edit = edits.emplace_back();
        edit.item = u.item;
        edit.change.name = std::move(u.title);
        edit.change.text = std::move(u.text);
    }
    Run(MakeRenameCommand(item, std::move(label), std::move(edits)));
    UpdateAllViews(nullptr, HINT_LOAD);
    return true;
}

std::string DocumentUI::ReferenceUpdateQuestion(std::size_t links, std::size_t objects) {
    return "Update " + LinkCountText(links, objects) + "?";
}

bool CFolio32Doc::CanDrop(const SiteItem* dragged, const SiteItem* target) const {
    // Refuses a drop on itself, on any item inside its own subtree, on its own parent, and any
    // drag of the root.
    return dragged && target && dragged != target && !SiteTree::IsSameOrAncestor(dragged, target) &&
           target != dragged->Parent() && dragged != tree_.Root();
}

PositionChoice CFolio32Doc::PrepareDrop(const SiteItem* target) const {
    PositionChoice choice;
    // Same bit rules as PrepareInsert, applied to the drop target instead of the selection.
    if (target == tree_.Root()) choice.allowed &= ~6;
    if (target && target->Node() && target->Node()->m_nType == NODE_LINK) {
        choice.allowed &= ~1;
        choice.position = POS_AFTER;
    }
    return choice;
}

SiteItem* CFolio32Doc::DropItem(SiteItem* dragged, SiteItem* target, int position) {
    if (!CanDrop(dragged, target)) return nullptr;
    return MoveItem(dragged, target, position);
}

SiteItem* CFolio32Doc::MoveItem(SiteItem* item, SiteItem* ref, int position) {
    // A null ref stands for a move past the end of a sibling list, such as Up on a first child.
    if (!item || !ref || item == tree_.Root() || SiteTree::IsSameOrAncestor(item, ref)) {
        return nullptr;
    }
    const PositionChoice allowed = PrepareDrop(ref);
    if (position < POS_CHILD || position > POS_AFTER || !(allowed.allowed & (1 << position))) {
        return nullptr;
    }
    Run(std::make_unique<MoveCommand>(item, ref, position));
    return item;
}

SiteItem* CFolio32Doc::MoveCurrent(TreeMove move) {
    SiteItem* item = tree_.Selection();
    if (!item) return nullptr;
    switch (move) {
        case TreeMove::Up:
            return MoveItem(item, item->Prev(), POS_BEFORE);
        case TreeMove::Down:
            return MoveItem(item, item->Next(), POS_AFTER);
        case TreeMove::Out:
            // For a child of the root, Out means after the root, which PrepareDrop forbids, so it
            // is refused.
            return MoveItem(item, item->Parent(), POS_AFTER);
        case TreeMove::In: {
            // The last child of the sibling above: after its last child, or its first one.
            SiteItem* above = item->Prev();
            // A link takes no children, so moving in under one is refused.
            if (!above || (above->Node() && above->Node()->m_nType == NODE_LINK)) return nullptr;
            if (above->LastChild()) return MoveItem(item, above->LastChild(), POS_AFTER);
            return MoveItem(item, above, POS_CHILD);
        }
    }
    return nullptr;
}

void CFolio32Doc::StoreText(bool title, std::string text, std::optional<std::int32_t> style) {
    CNode* node = Current();
    if (!node) return;
    NodeChange change;
    // Only fields that differ go into the change; equal text and style make no step.
    if ((title ? node->m_strName : node->m_strText) != text) {
        (title ? change.name : change.text) = std::move(text);
    }
    if (style && (title ? node->m_nNameStyle : node->m_nTextStyle) != *style) {
        (title ? change.nameStyle : change.textStyle) = *style;
    }
    const bool edited = change.name || change.text;
    if (!edited && !change.nameStyle && !change.textStyle) return;
    // Named by text change if there is one, else by style only.
    const char* verb = edited ? (title ? "Edit title of" : "Edit") : "Style of";
    Run(std::make_unique<NodeCommand>(StepName(verb, current_->Label()), current_,
                                      std::move(change)));
}

void CFolio32Doc::SetStyle(bool title, std::int32_t style) {
    CNode* node = Current();
    if (!node || (title ? node->m_nNameStyle : node->m_nTextStyle) == style) return;
    NodeChange change;
    (title ? change.nameStyle : change.textStyle) = style;
    Run(std::make_unique<NodeCommand>(StepName("Style of", current_->Label()), current_,
                                      std::move(change)));
}

bool CFolio32Doc::Undo() { return Step(true); }

bool CFolio32Doc::Redo() { return Step(false); }

bool CFolio32Doc::Step(bool undo) {
    // What the views hold goes in first, so that no typing is lost: it becomes a step.
    UpdateAllViews(nullptr, HINT_STORE);
    // Undo and redo take the same path; only the stack call differs.
    SiteState site = State();
    const SiteCommand* step = undo ? steps_.Undo(site) : steps_.Redo(site);
    if (!step) return false;
    // Prefers the command's own choice, then the current selection, then the root, so something is
    // always selected.
    SiteItem* select = step->SelectionAfter(undo);
    if (!select) select = tree_.Selection();
    if (!select) select = tree_.Root();
    // Quiet, because the views were stored already and reload just below; a store now would write
    // into the nodes the step just set.
    SelectQuietly(select);
    UpdateAllViews(nullptr, HINT_LOAD);
    StepsChanged();
    return true;
}

}  // namespace folio
