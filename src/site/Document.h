// The open site: its defaults, its tree, the current object, the generate settings, and the
// commands the editor runs on them, each a step that can be undone. No window code: the
// editor's views register as DocView and its dialogs answer through DocumentUI.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Messages.h"
#include "site/Commands.h"
#include "site/DocProperties.h"
#include "site/GenerateSettings.h"
#include "site/SiteTree.h"

namespace folio {

class Clock;

// Update hints sent to the views.
inline constexpr int HINT_LOAD = 0;   // reload from the current node
inline constexpr int HINT_STORE = 1;  // store into the current node

class DocView {
  public:
    virtual ~DocView() = default;
    virtual void OnUpdate(DocView* sender, int hint) = 0;
};

// The dialogs the document runs. Each edits the record it is given in place when it ends with
// OK (and returns true); Cancel leaves the record as it was.
class DocumentUI {
  public:
    virtual ~DocumentUI() = default;
    virtual bool RunDocumentProperties(CDocProperties& properties) = 0;
    // `defaults` is a copy of the document's defaults, whose custom colours the colour picker
    // may change.
    virtual bool RunObjectProperties(CDocInfo& info, CDocProperties& defaults) = 0;
    // The question before a delete: true to delete. Asked as a Yes/No message box unless a
    // front end asks otherwise.
    virtual bool ConfirmDelete(MessageSink& messages) {
        return messages.Show(kDeleteQuestion, {}, MsgIcon::Question, MsgButtons::YesNo) ==
               MsgAnswer::Yes;
    }
    static constexpr const char* kDeleteQuestion =
        "Delete the current object and all it's sub-objects?";
    // The question before a save replaces a file that another program changed since the site
    // was read from it or saved to it: true to overwrite that program's change. `name` is the
    // file's name as a message shows it.
    virtual bool ConfirmOverwriteChanged(std::string_view name, MessageSink& messages) {
        return messages.Show(ChangedFileQuestion(name), {}, MsgIcon::Exclamation,
                             MsgButtons::YesNo) == MsgAnswer::Yes;
    }
    // The question before a rename when other texts reference the object by its tag:
    // `question` names the count. Yes updates them with the rename as one step, No renames
    // alone, Cancel keeps the old tag. Asked as a Yes/No/Cancel message box unless a front end
    // asks otherwise.
    virtual MsgAnswer ConfirmReferenceUpdate(std::string_view question, MessageSink& messages) {
        return messages.Show(question, kRenameCaption, MsgIcon::Question, MsgButtons::YesNoCancel);
    }
    static constexpr const char* kRenameCaption = "Rename";
    // "Update 3 links in 2 objects?"
    static std::string ReferenceUpdateQuestion(std::size_t links, std::size_t objects);
    static std::string ChangedFileQuestion(std::string_view name) {
        return std::string(name) +
               " was changed by another program after it was opened or saved here.\n\n"
               "Overwrite it, losing that program's changes?";
    }
};

// The keyboard moves of the selected object: among its siblings (Up, Down), out to follow its
// parent (Out) and in as the last child of the sibling above it (In).
enum class TreeMove { Up, Down, Out, In };

// What the insert and position dialogs offer: bit 0 "As child", bit 1 "Before", bit 2 "After",
// and the position chosen at first.
struct PositionChoice {
    int allowed = 7;
    int position = POS_CHILD;
};

// Every change to the site goes through the document as a command that can be undone; the
// views and the tree model only read the site.
class CFolio32Doc final : private SiteTreeObserver {
  public:
    CFolio32Doc(const Clock& clock, DocumentUI& ui, MessageSink& messages);
    ~CFolio32Doc() override;
    CFolio32Doc(const CFolio32Doc&) = delete;
    CFolio32Doc& operator=(const CFolio32Doc&) = delete;

    // The site, to read.
    const SiteTree& Tree() const { return tree_; }
    const CDocProperties& Properties() const { return properties_; }
    const CGenerateDlg& GenerateSettings() const { return generate_; }
    // The current object (the selection's node) and its item.
    CNode* Current() const { return current_ ? current_->Node() : nullptr; }
    SiteItem* CurrentItem() const { return current_; }

    // The tree's observers (a display of it).
    void AddTreeObserver(SiteTreeObserver* observer) { tree_.AddObserver(observer); }
    void RemoveTreeObserver(SiteTreeObserver* observer) { tree_.RemoveObserver(observer); }
    // What a display shows that is not part of the site: expand state and drag images.
    void SetExpanded(SiteItem* item, bool expanded) { tree_.Expand(item, expanded); }
    void ShowImages(SiteItem* item, int image) { tree_.SetImages(item, image, image); }
    void RefreshImages(SiteItem* item) { tree_.RefreshImages(item); }

    // Views. The tree view is the sender of the updates that a selection change causes.
    void AddView(DocView* view);
    void RemoveView(DocView* view);
    void SetTreeView(DocView* view) { treeView_ = view; }
    // A store from every view (the tree view's or no sender) also ends the typing that
    // MarkEdited announced: what was typed is a step now, or nothing changed.
    void UpdateAllViews(DocView* sender, int hint);

    // Modified: a step was done or undone since the site was read or saved, or typing has not
    // been stored yet. Undoing back to the saved state clears it.
    bool IsModified() const { return typing_ || !steps_.IsClean(); }
    // Typing in a view that is not stored yet.
    void MarkEdited();
    // The site as it is counts as saved (false) or typing is pending (true).
    void SetModifiedFlag(bool modified = true);
    const Clock& GetClock() const { return clock_; }

    // File New. Runs the "Document Properties" dialog first; Cancel keeps the open site as it
    // is and fails. On OK the tree is emptied and a new root "Index" becomes current. The
    // defaults and the generate settings carry over from the previous site.
    bool OnNewDocument();
    // Opens a site in the format its name names (.json, else a site document). On failure
    // the open site is untouched and `error` names the file and the place.
    bool OnOpenDocument(const std::filesystem::path& path, std::string& error);
    // Saves in the format the name names, to a temporary file renamed over `path`. When `path`
    // is the file the site was read from or saved to last, and another program changed that
    // file since, the save asks first (ConfirmOverwriteChanged); false with an empty `error`
    // when the answer is no.
    bool OnSaveDocument(const std::filesystem::path& path, std::string& error);
    // Takes over a site read elsewhere (a load): the previous tree is deleted, the root becomes
    // current, no step is left to undo.
    void ReplaceSite(CDocProperties properties, SiteTree tree, std::string destDir,
                     std::string spare);

    // "Document default properties".
    void OnDocumentProperties();
    // "Properties of the current object".
    void OnObjectProperties();
    // The generate dialog's settings: the destination and the spare string are saved with
    // the site (a step), the others are not.
    void SetGenerateSettings(const CGenerateDlg& settings);

    // Selection and the current node.
    void SelectItem(SiteItem* item);
    // The nearest page at or above the selection, or null.
    CNode* GetCurrentPage() const;

    // The page whose file an object of `type` tagged `tag` would overwrite, leaving out
    // `except` (the object being renamed or converted); null when the name is free. Only pages
    // are written to files.
    const SiteItem* PageNameTakenBy(std::int32_t type, std::string_view tag,
                                    const SiteItem* except = nullptr) const;
    // "The page Index/news uses the file name of NEWS already."
    static std::string PageNameTakenMessage(const SiteItem* page, std::string_view tag);

    // Insert: what the dialog offers for the selected item, then the insertion after OK.
    // An empty tag inserts nothing (null), nor does a page tag that another page's file has.
    // The new item is not selected.
    PositionChoice PrepareInsert() const;
    SiteItem* InsertObject(std::int32_t type, std::string tag, int position);

    // Convert: bit 0 page, bit 1 paragraph, bit 2 link. Refused (false) when not allowed or
    // when a page would take another page's file.
    int ConvertAllowedMask() const;
    bool ConvertCurrent(std::int32_t type);

    // Delete key: refuses the root, asks, moves the selection and deletes.
    void DeleteCurrent();

    // A tag edited in place: accepted when 1 to 31 characters long and, for a page, when no
    // other page has its file name. When texts reference the object by its old tag (as pages
    // are named with the generate settings' extension), the user is asked whether to update
    // them too; false when the rename is cancelled there.
    bool RenameItem(SiteItem* item, std::string label);

    // Moves the selected object as the keyboard asks, by the drag's move and its rules: the
    // root stays, nothing goes beside the root or below a link. The moved item, or null when
    // the move is refused (nothing changes then).
    SiteItem* MoveCurrent(TreeMove move);

    // Drag and drop: whether a drop is accepted, what the position dialog offers, the move.
    // A refused drop changes nothing.
    bool CanDrop(const SiteItem* dragged, const SiteItem* target) const;
    PositionChoice PrepareDrop(const SiteItem* target) const;
    SiteItem* DropItem(SiteItem* dragged, SiteItem* target, int position);

    // The text or the title of the current object, and its style word when given, as a view
    // stores them; one step when they differ from the stored ones.
    void StoreText(bool title, std::string text, std::optional<std::int32_t> style = {});
    // The style word of the text or the title of the current object.
    void SetStyle(bool title, std::int32_t style);

    // Does a command as one step (for example MakeReplaceCommand's): the views are stored
    // before and reloaded after.
    void Execute(std::unique_ptr<SiteCommand> command);

    // Undo and redo: the views are stored first (so typing becomes a step of its own), then
    // the step is taken back or made again, its object selected and the views reloaded.
    bool Undo();
    bool Redo();
    const SiteCommand* UndoStep() const { return steps_.UndoStep(); }
    const SiteCommand* RedoStep() const { return steps_.RedoStep(); }
    CommandStack& Steps() { return steps_; }
    // Called after every step done, undone or redone and whenever the saved state or the
    // typing mark changes: the window updates its title and its Undo and Redo.
    void SetStepsListener(std::function<void()> listener) { stepsListener_ = std::move(listener); }

  private:
    void OnSelectionChanged(SiteItem* oldItem, SiteItem* newItem) override;
    void CreateRoot();
    // The move of a drop or a key: `item` with its subtree to `position` relative to `ref`,
    // where the position dialog would offer it, as one step. Null when refused.
    SiteItem* MoveItem(SiteItem* item, SiteItem* ref, int position);
    // Selects without storing or reloading the views.
    void SelectQuietly(SiteItem* item);
    bool Step(bool undo);
    // Does a command as one step, leaving the views alone.
    void Run(std::unique_ptr<SiteCommand> command);
    SiteState State() { return {properties_, tree_, generate_}; }
    void StepsChanged() {
        if (stepsListener_) stepsListener_();
    }

    CDocProperties properties_;
    SiteTree tree_;
    CGenerateDlg generate_;
    SiteItem* current_ = nullptr;
    bool busy_ = false;
    CommandStack steps_;
    const Clock& clock_;
    DocumentUI& ui_;
    MessageSink& messages_;
    std::vector<DocView*> views_;
    DocView* treeView_ = nullptr;
    bool typing_ = false;
    std::function<void()> stepsListener_;
    // The file the site was read from or saved to last, as it was then: none for a new site.
    struct SiteFileVersion {
        std::filesystem::path path;
        FileVersion version;
    };
    std::optional<SiteFileVersion> file_;
};

}  // namespace folio
