// The open site: its defaults, its tree, the current object, the generate settings, and the
// commands the editor runs on them. No window code: the editor's views register as DocView and
// its dialogs answer through DocumentUI.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"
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
    virtual bool RunObjectProperties(CDocInfo& info) = 0;
    // The question before a delete: true to delete. Asked as a Yes/No message box unless a
    // front end asks otherwise.
    virtual bool ConfirmDelete(MessageSink& messages) {
        return messages.Show(kDeleteQuestion, {}, MsgIcon::Question, MsgButtons::YesNo) ==
               MsgAnswer::Yes;
    }
    static constexpr const char* kDeleteQuestion =
        "Delete the current object and all it's sub-objects?";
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

class CFolio32Doc final : private SiteTreeObserver {
  public:
    CFolio32Doc(const Clock& clock, DocumentUI& ui, MessageSink& messages);
    ~CFolio32Doc() override;
    CFolio32Doc(const CFolio32Doc&) = delete;
    CFolio32Doc& operator=(const CFolio32Doc&) = delete;

    BOOL32 m_bBusy = 0;
    CDocProperties m_Properties;
    SiteTree m_Tree;
    CNode* m_pCurrent = nullptr;
    CGenerateDlg m_GenerateDlg;

    // Views. The tree view is the sender of the updates that a selection change causes.
    void AddView(DocView* view);
    void RemoveView(DocView* view);
    void SetTreeView(DocView* view) { treeView_ = view; }
    void UpdateAllViews(DocView* sender, int hint);

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    const Clock& GetClock() const { return clock_; }

    // File New. Runs the "Document Properties" dialog first; Cancel keeps the open site as it
    // is and fails. On OK the tree is emptied and a new root "Index" becomes current. The
    // defaults and the generate settings carry over from the previous site.
    bool OnNewDocument();
    // Opens a site document. On failure the open site is untouched and `error` names the file
    // and the byte offset.
    bool OnOpenDocument(const std::filesystem::path& path, std::string& error);
    // Saves to a temporary file beside `path` and renames it over `path`.
    bool OnSaveDocument(const std::filesystem::path& path, std::string& error);
    // Takes over a site read elsewhere (a load): the previous tree is deleted, the root becomes
    // current.
    void ReplaceSite(CDocProperties properties, SiteTree tree, std::string destDir,
                     std::string spare);

    // "Document default properties".
    void OnDocumentProperties();
    // "Properties of the current object".
    void OnObjectProperties();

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

    // Delete key: refuses the root, asks, deletes and moves the selection. Marks the document
    // modified only when something was deleted.
    void DeleteCurrent();

    // A tag edited in place: accepted when 1 to 31 characters long and, for a page, when no
    // other page has its file name.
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

  private:
    void OnSelectionChanged(SiteItem* oldItem, SiteItem* newItem) override;
    void CreateRoot();
    // The move of a drop or a key: `item` with its subtree to `position` relative to `ref`,
    // where the position dialog would offer it. Null when refused.
    SiteItem* MoveItem(SiteItem* item, SiteItem* ref, int position);

    const Clock& clock_;
    DocumentUI& ui_;
    MessageSink& messages_;
    std::vector<DocView*> views_;
    DocView* treeView_ = nullptr;
    bool modified_ = false;
};

}  // namespace folio
