// The shape of a site: an ordered tree of items, each with a tag (its label) and one owned
// CNode. The editor's tree widget mirrors this model through SiteTreeObserver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "site/Node.h"

namespace folio {

// Positions relative to a reference item, as the insert and position dialogs offer them.
inline constexpr int POS_CHILD = 0;   // as child, sorted among the reference's children
inline constexpr int POS_BEFORE = 1;  // directly before the reference
inline constexpr int POS_AFTER = 2;   // directly after the reference

// Display states of the tree images.
inline constexpr int IMAGE_NORMAL = 0;
inline constexpr int IMAGE_DRAGGED = 1;
inline constexpr int IMAGE_DROPTARGET = 2;

// The image number the tree shows for a kind of object in a state (0 for anything unknown).
int GetNodeImage(std::int32_t kind, bool selected, int state);

class SiteTree;
class SiteItem;

// The children of an item by row, built when first asked for and dropped when they change
// (appending and removing the last child keep it).
struct SiteItemRows {
    std::vector<SiteItem*> items;
    bool valid = false;
};

class SiteItem {
  public:
    SiteItem(const SiteItem&) = delete;
    SiteItem& operator=(const SiteItem&) = delete;

    const std::string& Label() const { return label_; }
    // The object. It is changed only through a SiteItem the caller may change (the document's
    // commands, a tree being built); a const item reads it.
    const CNode* Node() const { return node_; }
    CNode* Node() { return node_; }
    SiteItem* Parent() const { return parent_; }
    SiteItem* FirstChild() const { return first_; }
    SiteItem* LastChild() const { return last_; }
    SiteItem* Next() const { return next_; }
    SiteItem* Prev() const { return prev_; }
    int Image() const { return image_; }
    int SelectedImage() const { return selectedImage_; }
    bool Expanded() const { return expanded_; }

  private:
    friend class SiteTree;
    SiteItem() = default;

    std::string label_;
    CNode* node_ = nullptr;  // owned, except while a move hands it on
    SiteItem* parent_ = nullptr;
    SiteItem* first_ = nullptr;
    SiteItem* last_ = nullptr;
    SiteItem* next_ = nullptr;
    SiteItem* prev_ = nullptr;
    int image_ = 0;
    int selectedImage_ = 0;
    bool expanded_ = false;
    bool nodeInline_ = false;  // the node lives in the item's own allocation
    mutable int row_ = 0;
    mutable std::unique_ptr<SiteItemRows> rows_;  // made when the children are first asked for
};

// Whether `item` is an object of the kind `kind` (NODE_PAGE, NODE_PARAGRAPH or NODE_LINK); no
// item is of none.
inline bool IsKind(const SiteItem* item, std::int32_t kind) {
    return item && item->Node() && item->Node()->m_nType == kind;
}

// An object's title; empty for no item.
inline const std::string& NameOf(const SiteItem* item) {
    static const std::string kNone;
    return item && item->Node() ? item->Node()->m_strName : kNone;
}

// Told of every change, so that a display can mirror the tree. The structural calls come in
// pairs around the change, shaped as item models need them: a parent (null for the top level)
// and a row. Between a pair the tree is not to be read but for what the call names.
class SiteTreeObserver {
  public:
    virtual ~SiteTreeObserver() = default;
    // An item goes in at `row` under `parent`; then it is there.
    virtual void OnAboutToInsert(SiteItem* /*parent*/, int /*row*/) {}
    virtual void OnItemInserted(SiteItem* /*item*/) {}
    // The item at `row` under `parent` goes, with all its descendants; then it is gone.
    virtual void OnAboutToRemove(SiteItem* /*parent*/, int /*row*/) {}
    // Called for every removed item, deepest first, while it is still linked in. `nodeDeleted`
    // says whether its node goes with it.
    virtual void OnItemRemoving(SiteItem* /*item*/, bool /*nodeDeleted*/) {}
    virtual void OnRemoved(SiteItem* /*parent*/, int /*row*/) {}
    // `item` (at `row` under `parent`) moves with its descendants to `newParent`, in front of
    // what is now at `newRow` there (the child count: at the end). The item stays the same.
    virtual void OnAboutToMove(SiteItem* /*item*/, SiteItem* /*parent*/, int /*row*/,
                               SiteItem* /*newParent*/, int /*newRow*/) {}
    virtual void OnMoved(SiteItem* /*item*/) {}
    // The children of `parent` are put in another order (the same items).
    virtual void OnAboutToReorder(SiteItem* /*parent*/) {}
    virtual void OnReordered(SiteItem* /*parent*/) {}
    // Every item goes, and a new set may come.
    virtual void OnAboutToReset() {}
    virtual void OnReset() {}
    // Label, images or expand state changed.
    virtual void OnItemChanged(SiteItem* /*item*/) {}
    virtual void OnSelectionChanged(SiteItem* /*oldItem*/, SiteItem* /*newItem*/) {}
};

// Where an item goes among its siblings.
struct InsertWhere {
    enum Kind { First, Last, After, Sort };
    Kind kind = Last;
    SiteItem* after = nullptr;  // for After

    static InsertWhere AtFirst() { return {First, nullptr}; }
    static InsertWhere AtLast() { return {Last, nullptr}; }
    static InsertWhere Sorted() { return {Sort, nullptr}; }
    static InsertWhere AfterItem(SiteItem* item) { return {After, item}; }
};

// A place in the tree: a parent (null for the top level) and a position under it.
struct TreePlace {
    SiteItem* parent = nullptr;
    InsertWhere where;
};

// A subtree taken out of a tree with its items and nodes, as a delete that can be taken back
// keeps it. It frees them when it goes, unless they were put back (SiteTree::Attach).
class DetachedSubtree {
  public:
    DetachedSubtree() = default;
    ~DetachedSubtree();
    DetachedSubtree(DetachedSubtree&& other) noexcept;
    DetachedSubtree& operator=(DetachedSubtree&& other) noexcept;
    DetachedSubtree(const DetachedSubtree&) = delete;
    DetachedSubtree& operator=(const DetachedSubtree&) = delete;

    SiteItem* Top() const { return top_; }
    std::size_t Count() const { return count_; }

  private:
    friend class SiteTree;
    DetachedSubtree(SiteItem* top, std::size_t count) : top_(top), count_(count) {}
    SiteItem* top_ = nullptr;
    std::size_t count_ = 0;
};

// What MoveSubtree changed besides the place, so that the move can be taken back: the place it
// left, the labels it cut, the child orders it sorted and the items it collapsed. It holds only
// what changed.
struct MoveRecord {
    SiteItem* oldParent = nullptr;
    SiteItem* oldBefore = nullptr;  // the next sibling it had (null: it was last)
    std::vector<std::pair<SiteItem*, std::string>> labels;  // the subtree's own first
    std::vector<std::pair<SiteItem*, std::vector<SiteItem*>>> orders;
    std::vector<SiteItem*> collapsed;
};

class SiteTree {
  public:
    SiteTree() = default;
    ~SiteTree();
    SiteTree(const SiteTree&) = delete;
    SiteTree& operator=(const SiteTree&) = delete;
    // Moving hands over every item and node; observers and selection stay behind. The
    // observers of the tree moved into are told of a reset.
    SiteTree(SiteTree&& other) noexcept;
    SiteTree& operator=(SiteTree&& other) noexcept;

    void AddObserver(SiteTreeObserver* observer);
    void RemoveObserver(SiteTreeObserver* observer);

    SiteItem* Root() const { return first_; }
    // The top-level items in order (a valid site has exactly one).
    SiteItem* LastTopLevel() const { return last_; }
    SiteItem* Selection() const { return selection_; }
    std::size_t Count() const { return count_; }

    // Rows: the children of `parent` (null: the top level) by position. The first call for a
    // parent after its children changed takes time in proportion to their number.
    int ChildCount(const SiteItem* parent) const;
    SiteItem* ChildAt(const SiteItem* parent, int row) const;  // null when out of range
    int RowOf(const SiteItem* item) const;

    // Inserts a new item owning `node` under `parent` (null: the top level). Its images are the
    // normal pair for the node's kind. Returns the new item.
    SiteItem* Insert(SiteItem* parent, InsertWhere where, std::string label,
                     std::unique_ptr<CNode> node);
    SiteItem* Insert(const TreePlace& place, std::string label, std::unique_ptr<CNode> node) {
        return Insert(place.parent, place.where, std::move(label), std::move(node));
    }
    // The same, with the node moved into the item's own allocation: one allocation for both,
    // as the site document reader makes its items.
    SiteItem* Insert(SiteItem* parent, InsertWhere where, std::string label, CNode&& node);

    // Removes an item with all its descendants, deleting their nodes. A removed selection
    // leaves the tree without a selection.
    void Delete(SiteItem* item);
    // Removes every item and node.
    void DeleteAll();

    // Takes an item with all its descendants out of the tree, keeping them as they are (labels,
    // nodes, images, expand state). Observers see a removal with `nodeDeleted` false. A
    // selection inside it leaves the tree without a selection. Time in proportion to the
    // subtree's size, with no recursion.
    DetachedSubtree Detach(SiteItem* item);
    // Puts a detached subtree back under `parent` (null: the top level) in front of `before`
    // (null: at the end), which must be a child of `parent`. Returns its top item.
    SiteItem* Attach(DetachedSubtree subtree, SiteItem* parent, SiteItem* before);

    void SetLabel(SiteItem* item, std::string label);
    void SetImages(SiteItem* item, int image, int selectedImage);
    // Sets the images to the normal pair for the kind of the item's node.
    void RefreshImages(SiteItem* item);
    void Expand(SiteItem* item, bool expanded = true);
    // Changes the selection and tells the observer (also when it stays the same item).
    void Select(SiteItem* item);

    // Where an item placed relative to `ref` with POS_CHILD, POS_BEFORE or POS_AFTER goes.
    TreePlace ResolvePosition(SiteItem* ref, int position) const;

    // Moves `subtree` with all its descendants to `position` relative to `ref`: the item goes
    // there with its label cut to 31 characters, and at every level below it the children are
    // put in sorted order (equal labels keep theirs) and collapsed. The items stay the same.
    // Returns `subtree`; refused (null) when `ref` lies inside the subtree.
    // When `record` is given it receives what UndoMove needs.
    SiteItem* MoveSubtree(SiteItem* subtree, SiteItem* ref, int position,
                          MoveRecord* record = nullptr);
    // Takes back a move: the collapsed items open, the sorted children get their order and
    // the cut labels their text again, and the subtree goes back to the place it left.
    void UndoMove(SiteItem* subtree, const MoveRecord& record);

    // Whether `a` is `b` or one of its ancestors.
    static bool IsSameOrAncestor(const SiteItem* a, const SiteItem* b);

    // The item after `item` in a depth-first, pre-order walk of the whole tree.
    static SiteItem* NextInPreorder(const SiteItem* item);

  private:
    friend class DetachedSubtree;
    // The sibling an item with `label` goes in front of (null: at the end).
    SiteItem* FindBefore(SiteItem* parent, InsertWhere where, const std::string& label) const;
    void Link(SiteItem* item, SiteItem* parent, SiteItem* before);
    void Unlink(SiteItem* item);
    // The row list of a parent, made when missing; or null when there is none yet.
    SiteItemRows& RowsOf(const SiteItem* parent) const;
    SiteItemRows* ExistingRows(const SiteItem* parent) const {
        return parent ? parent->rows_.get() : &rows_;
    }
    SiteItem* Link(SiteItem* item, SiteItem* parent, InsertWhere where);
    static void Free(SiteItem* item);
    // Frees an unlinked item with all its descendants, deepest first.
    static void FreeSubtree(SiteItem* top);
    // Moves `item` with its descendants in front of `before` under `parent`, telling the
    // observers; nothing happens when it is there already.
    void Relocate(SiteItem* item, SiteItem* parent, SiteItem* before);
    // Gives the children of `parent` the order of `children` (the same items).
    void Reorder(SiteItem* parent, const std::vector<SiteItem*>& children);
    const SiteItemRows& ValidRows(const SiteItem* parent) const;
    // Sorts the children of `parent` by label, telling the observers when the order changes.
    void SortChildren(SiteItem* parent, MoveRecord* record);
    template <class F>
    void Tell(F&& f) {
        for (SiteTreeObserver* o : std::vector<SiteTreeObserver*>(observers_)) f(*o);
    }
    SiteItem*& FirstOf(SiteItem* parent) { return parent ? parent->first_ : first_; }
    SiteItem*& LastOf(SiteItem* parent) { return parent ? parent->last_ : last_; }

    SiteItem* first_ = nullptr;
    SiteItem* last_ = nullptr;
    SiteItem* selection_ = nullptr;
    std::size_t count_ = 0;
    mutable SiteItemRows rows_;  // the top level
    std::vector<SiteTreeObserver*> observers_;
    bool resetting_ = false;  // removals are covered by a reset, not announced one by one
};

}  // namespace folio
