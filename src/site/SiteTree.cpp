/*
 * Keeps the site's item tree as sibling lists with parent, first and last links, plus a per-parent
 * row cache that is rebuilt only when needed, so a view can ask for a child by row number. Changes
 * made through the public calls tell the observers before and after they happen: insert, remove,
 * reset, move and reorder. Deleting and freeing walk deepest-first without recursion. An item's
 * node is either a separate allocation or sits inline in the same block, and Free undoes whichever
 * was used. A detached subtree is owned by DetachedSubtree until it is attached again, and
 * MoveSubtree can fill a MoveRecord that UndoMove replays backwards.
 */
#include "site/SiteTree.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/CodePage.h"
#include "site/PageAddress.h"

namespace folio {

// The selected flag only matters in IMAGE_NORMAL, and an unknown kind or state gives 0. For
// example, a paragraph gives 8 when selected and 9 when not, 10 while dragged and 11 as a drop
// target.
int GetNodeImage(std::int32_t kind, bool selected, int state) {
    switch (state) {
        case IMAGE_NORMAL:
            switch (kind) {
                case NODE_PAGE:
                    return selected ? 0 : 1;
                case NODE_PARAGRAPH:
                    return selected ? 8 : 9;
                case NODE_LINK:
                    return selected ? 4 : 5;
                default:
                    return 0;
            }
        case IMAGE_DRAGGED:
            switch (kind) {
                case NODE_PAGE:
                    return 2;
                case NODE_PARAGRAPH:
                    return 10;
                case NODE_LINK:
                    return 6;
                default:
                    return 0;
            }
        case IMAGE_DROPTARGET:
            switch (kind) {
                case NODE_PAGE:
                    return 3;
                case NODE_PARAGRAPH:
                    return 11;
                case NODE_LINK:
                    return 7;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

// The observers are dropped first, so the Tell calls made during DeleteAll reach nobody.
SiteTree::~SiteTree() {
    observers_.clear();  // nobody is told while the tree goes away
    DeleteAll();
}

SiteTree::SiteTree(SiteTree&& other) noexcept { *this = std::move(other); }

// The old items are removed under one reset, as in DeleteAll. `other` is left empty with a cleared
// selection. Each tree keeps its own observers, and the top-level row cache is emptied on both
// sides.
SiteTree& SiteTree::operator=(SiteTree&& other) noexcept {
    if (this == &other) return *this;
    Tell([](SiteTreeObserver& o) { o.OnAboutToReset(); });
    // The old items go as in DeleteAll, inside this one reset.
    resetting_ = true;
    while (first_) Delete(first_);
    resetting_ = false;
    first_ = std::exchange(other.first_, nullptr);
    last_ = std::exchange(other.last_, nullptr);
    count_ = std::exchange(other.count_, 0);
    rows_ = {};
    other.rows_ = {};
    other.selection_ = nullptr;
    selection_ = nullptr;
    Tell([](SiteTreeObserver& o) { o.OnReset(); });
    return *this;
}

// A duplicate is ignored, so each observer hears each event once.
void SiteTree::AddObserver(SiteTreeObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void SiteTree::RemoveObserver(SiteTreeObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// A null parent means the top level, whose cache lives in the tree. An item's cache is created on
// first use, even from a const call.
SiteItemRows& SiteTree::RowsOf(const SiteItem* parent) const {
    if (!parent) return rows_;
    if (!parent->rows_) parent->rows_ = std::make_unique<SiteItemRows>();
    return *parent->rows_;
}

// Rebuilding also renumbers every child's row_, so row_ can only be trusted after this call for
// its parent. Once valid, the cache is returned as it is.
const SiteItemRows& SiteTree::ValidRows(const SiteItem* parent) const {
    SiteItemRows& rows = RowsOf(parent);
    if (!rows.valid) {
        rows.items.clear();
        int row = 0;
        for (SiteItem* c = parent ? parent->first_ : first_; c; c = c->next_) {
            c->row_ = row++;
            rows.items.push_back(c);
        }
        rows.valid = true;
    }
    return rows;
}

int SiteTree::ChildCount(const SiteItem* parent) const {
    return static_cast<int>(ValidRows(parent).items.size());
}

SiteItem* SiteTree::ChildAt(const SiteItem* parent, int row) const {
    const SiteItemRows& rows = ValidRows(parent);
    if (row < 0 || static_cast<std::size_t>(row) >= rows.items.size()) return nullptr;
    return rows.items[static_cast<std::size_t>(row)];
}

// `item` must not be null; its parent's rows are made valid first so that row_ is current.
int SiteTree::RowOf(const SiteItem* item) const {
    ValidRows(item->parent_);
    return item->row_;
}

// Returns the sibling to insert in front of, where null means append. Sort walks past every label
// that compares less or equal ignoring case, so an equal label goes after the existing ones. For
// example, with "a" and "c" present, "B" goes before "c".
SiteItem* SiteTree::FindBefore(SiteItem* parent, InsertWhere where,
                               const std::string& label) const {
    switch (where.kind) {
        case InsertWhere::First:
            return parent ? parent->first_ : first_;
        case InsertWhere::After:
            // An "after" item that is not a child of this parent appends, as the control did.
            return (where.after && where.after->parent_ == parent) ? where.after->next_ : nullptr;
        case InsertWhere::Sort: {
            SiteItem* before = parent ? parent->first_ : first_;
            while (before && CompareNoCase(before->label_, label) <= 0) before = before->next_;
            return before;
        }
        case InsertWhere::Last:
        default:
            return nullptr;
    }
}

// `item` must be unlinked. A valid cache stays valid only for an append, by pushing the item; any
// other place marks the cache invalid for a later rebuild.
void SiteTree::Link(SiteItem* item, SiteItem* parent, SiteItem* before) {
    SiteItem*& first = FirstOf(parent);
    SiteItem*& last = LastOf(parent);
    if (SiteItemRows* rows = ExistingRows(parent)) {
        if (rows->valid && !before) {
            item->row_ = static_cast<int>(rows->items.size());
            rows->items.push_back(item);
        } else {
            rows->valid = false;
        }
    }
    item->parent_ = parent;
    item->next_ = before;
    item->prev_ = before ? before->prev_ : last;
    if (item->prev_) {
        item->prev_->next_ = item;
    } else {
        first = item;
    }
    if (before) {
        before->prev_ = item;
    } else {
        last = item;
    }
}

// Removing the last child keeps a valid cache valid by popping it; removing any other child marks
// it invalid. The item's own links are cleared afterwards.
void SiteTree::Unlink(SiteItem* item) {
    SiteItem*& first = FirstOf(item->parent_);
    SiteItem*& last = LastOf(item->parent_);
    if (SiteItemRows* rows = ExistingRows(item->parent_)) {
        if (rows->valid && !item->next_) {
            rows->items.pop_back();
        } else {
            rows->valid = false;
        }
    }
    if (item->prev_) {
        item->prev_->next_ = item->next_;
    } else {
        first = item->next_;
    }
    if (item->next_) {
        item->next_->prev_ = item->prev_;
    } else {
        last = item->prev_;
    }
    item->parent_ = item->prev_ = item->next_ = nullptr;
}

// The node stays a separate allocation, which Free releases with delete.
SiteItem* SiteTree::Insert(SiteItem* parent, InsertWhere where, std::string label,
                           std::unique_ptr<CNode> node) {
    auto* item = new SiteItem;
    item->label_ = std::move(label);
    item->node_ = node.release();
    return Link(item, parent, where);
}

namespace {

// An item with its node: the item first, the node after it, suitably aligned.
constexpr std::size_t kInlineNodeOffset =
    (sizeof(SiteItem) + alignof(CNode) - 1) / alignof(CNode) * alignof(CNode);

}  // namespace

// Item and node share one block: the node starts at sizeof(SiteItem) rounded up to alignof(CNode).
// For example, with 90 and 8 that offset is 96. nodeInline_ tells Free how to release it.
SiteItem* SiteTree::Insert(SiteItem* parent, InsertWhere where, std::string label, CNode&& node) {
    void* block = ::operator new(kInlineNodeOffset + sizeof(CNode));
    auto* item = new (block) SiteItem;
    item->node_ = new (static_cast<char*>(block) + kInlineNodeOffset) CNode(std::move(node));
    item->nodeInline_ = true;
    item->label_ = std::move(label);
    return Link(item, parent, where);
}

// An inline pair is destroyed in place and its single block returned to operator delete; otherwise
// node and item are deleted separately.
void SiteTree::Free(SiteItem* item) {
    if (item->nodeInline_) {
        item->node_->~CNode();
        item->~SiteItem();
        ::operator delete(static_cast<void*>(item));
    } else {
        delete item->node_;
        delete item;
    }
}

// The row announced to observers is worked out before linking, while `before` still holds that
// row; an append announces the current child count.
SiteItem* SiteTree::Link(SiteItem* item, SiteItem* parent, InsertWhere where) {
    if (item->node_) {
        item->image_ = GetNodeImage(item->node_->m_nType, false, IMAGE_NORMAL);
        item->selectedImage_ = GetNodeImage(item->node_->m_nType, true, IMAGE_NORMAL);
    }
    SiteItem* before = FindBefore(parent, where, item->label_);
    if (!observers_.empty()) {
        const int row = before ? RowOf(before) : ChildCount(parent);
        Tell([&](SiteTreeObserver& o) { o.OnAboutToInsert(parent, row); });
    }
    Link(item, parent, before);
    ++count_;
    Tell([&](SiteTreeObserver& o) { o.OnItemInserted(item); });
    return item;
}

// While resetting_ is set, the remove-row notices are skipped, but each item still gets
// OnItemRemoving. The loop descends to a leaf, removes it, then climbs to the parent. Unlink has
// moved the parent's first_ on, so the next pass descends into the next child. For example, with A
// over B and C, the order is B, C, then A.
void SiteTree::Delete(SiteItem* item) {
    if (!item) return;
    SiteItem* const top = item->parent_;
    const bool rows = !observers_.empty() && !resetting_;
    const int topRow = rows ? RowOf(item) : 0;
    if (rows) Tell([&](SiteTreeObserver& o) { o.OnAboutToRemove(top, topRow); });
    // Deepest first, without recursion: a site may be a chain of any depth.
    SiteItem* cur = item;
    for (;;) {
        while (cur->first_) cur = cur->first_;
        SiteItem* parent = cur->parent_;
        const bool done = (cur == item);
        Tell([&](SiteTreeObserver& o) { o.OnItemRemoving(cur, true); });
        if (selection_ == cur) selection_ = nullptr;
        Unlink(cur);
        Free(cur);
        --count_;
        if (done) break;
        cur = parent;
    }
    if (rows) Tell([&](SiteTreeObserver& o) { o.OnRemoved(top, topRow); });
}

// Called only on a subtree whose top is already unlinked; it tells nobody and leaves count_ alone.
// Each leaf is unhooked from its parent's first_ by hand before it is freed.
void SiteTree::FreeSubtree(SiteItem* top) {
    SiteItem* cur = top;
    for (;;) {
        while (cur->first_) cur = cur->first_;
        SiteItem* parent = cur->parent_;
        const bool done = (cur == top);
        if (!done) {
            parent->first_ = cur->next_;
            if (cur->next_) {
                cur->next_->prev_ = nullptr;
            } else {
                parent->last_ = nullptr;
            }
        }
        Free(cur);
        if (done) break;
        cur = parent;
    }
}

// Walks the subtree in preorder to count it and announce each item as removed but not freed
// (false). Only the top is then unlinked; the items below stay linked beneath it.
DetachedSubtree SiteTree::Detach(SiteItem* item) {
    if (!item) return {};
    SiteItem* const top = item->parent_;
    const bool rows = !observers_.empty();
    const int topRow = rows ? RowOf(item) : 0;
    if (rows) Tell([&](SiteTreeObserver& o) { o.OnAboutToRemove(top, topRow); });
    std::size_t count = 0;
    for (SiteItem* cur = item;;) {
        ++count;
        Tell([&](SiteTreeObserver& o) { o.OnItemRemoving(cur, false); });
        if (selection_ == cur) selection_ = nullptr;
        if (cur->first_) {
            cur = cur->first_;
            continue;
        }
        while (cur != item && !cur->next_) cur = cur->parent_;
        if (cur == item) break;
        cur = cur->next_;
    }
    Unlink(item);
    count_ -= count;
    if (rows) Tell([&](SiteTreeObserver& o) { o.OnRemoved(top, topRow); });
    return DetachedSubtree(item, count);
}

// A `before` that is not a child of `parent` means append. The detached count is added back to
// count_.
SiteItem* SiteTree::Attach(DetachedSubtree subtree, SiteItem* parent, SiteItem* before) {
    SiteItem* item = std::exchange(subtree.top_, nullptr);
    if (!item) return nullptr;
    if (before && before->parent_ != parent) before = nullptr;
    if (!observers_.empty()) {
        const int row = before ? RowOf(before) : ChildCount(parent);
        Tell([&](SiteTreeObserver& o) { o.OnAboutToInsert(parent, row); });
    }
    Link(item, parent, before);
    count_ += subtree.count_;
    Tell([&](SiteTreeObserver& o) { o.OnItemInserted(item); });
    return item;
}

// A subtree that was never attached again is freed here.
DetachedSubtree::~DetachedSubtree() {
    if (top_) SiteTree::FreeSubtree(top_);
}

DetachedSubtree::DetachedSubtree(DetachedSubtree&& other) noexcept
    : top_(std::exchange(other.top_, nullptr)), count_(std::exchange(other.count_, 0)) {}

// Any subtree this object already holds is freed before taking over the other one.
DetachedSubtree& DetachedSubtree::operator=(DetachedSubtree&& other) noexcept {
    if (this != &other) {
        if (top_) SiteTree::FreeSubtree(top_);
        top_ = std::exchange(other.top_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

// The items go one by one under a single reset pair; the selection and the top-level row cache are
// cleared afterwards.
void SiteTree::DeleteAll() {
    Tell([](SiteTreeObserver& o) { o.OnAboutToReset(); });
    // Each item is still announced as it goes (the document forgets its node), but not as a
    // row of its own: the reset covers them.
    resetting_ = true;
    while (first_) Delete(first_);
    resetting_ = false;
    selection_ = nullptr;
    rows_ = {};
    Tell([](SiteTreeObserver& o) { o.OnReset(); });
}

void SiteTree::SetLabel(SiteItem* item, std::string label) {
    item->label_ = std::move(label);
    Tell([&](SiteTreeObserver& o) { o.OnItemChanged(item); });
}

void SiteTree::SetImages(SiteItem* item, int image, int selectedImage) {
    item->image_ = image;
    item->selectedImage_ = selectedImage;
    Tell([&](SiteTreeObserver& o) { o.OnItemChanged(item); });
}

void SiteTree::RefreshImages(SiteItem* item) {
    // An item without a node gets the page images.
    const std::int32_t kind = item->node_ ? item->node_->m_nType : NODE_PAGE;
    SetImages(item, GetNodeImage(kind, false, IMAGE_NORMAL),
              GetNodeImage(kind, true, IMAGE_NORMAL));
}

void SiteTree::Expand(SiteItem* item, bool expanded) {
    item->expanded_ = expanded;
    Tell([&](SiteTreeObserver& o) { o.OnItemChanged(item); });
}

void SiteTree::Select(SiteItem* item) {
    SiteItem* old = selection_;
    selection_ = item;
    Tell([&](SiteTreeObserver& o) { o.OnSelectionChanged(old, item); });
}

// A null ref means append at the top level. POS_CHILD sorts among ref's children. POS_BEFORE
// becomes "after the previous sibling", or first when there is none. POS_AFTER and any other value
// mean after ref.
TreePlace SiteTree::ResolvePosition(SiteItem* ref, int position) const {
    if (!ref) return {nullptr, InsertWhere::AtLast()};
    switch (position) {
        case POS_CHILD:
            return {ref, InsertWhere::Sorted()};
        case POS_BEFORE:
            if (ref->prev_) return {ref->parent_, InsertWhere::AfterItem(ref->prev_)};
            return {ref->parent_, InsertWhere::AtFirst()};
        case POS_AFTER:
        default:
            return {ref->parent_, InsertWhere::AfterItem(ref)};
    }
}

// True when a is b or one of b's ancestors.
bool SiteTree::IsSameOrAncestor(const SiteItem* a, const SiteItem* b) {
    for (; b; b = b->parent_) {
        if (a == b) return true;
    }
    return false;
}

// Preorder successor: the first child, otherwise the next sibling of the nearest item, itself or
// an ancestor, that has one; null after the last item.
SiteItem* SiteTree::NextInPreorder(const SiteItem* item) {
    if (item->first_) return item->first_;
    for (; item; item = item->parent_) {
        if (item->next_) return item->next_;
    }
    return nullptr;
}

// Both rows are read before Unlink, while they still describe the old layout.
void SiteTree::Relocate(SiteItem* item, SiteItem* parent, SiteItem* before) {
    // In front of itself or of its own next sibling it is where it goes already.
    if (before == item || (before == item->next_ && item->parent_ == parent)) return;
    if (!observers_.empty()) {
        const int newRow = before ? RowOf(before) : ChildCount(parent);
        const int row = RowOf(item);
        Tell([&](SiteTreeObserver& o) {
            o.OnAboutToMove(item, item->parent_, row, parent, newRow);
        });
    }
    Unlink(item);
    Link(item, parent, before);
    Tell([&](SiteTreeObserver& o) { o.OnMoved(item); });
}

// Fails on null input or a move into the subtree itself. The top label is cut to kMaxTagLength
// before its place is looked up, so the sort uses the cut label. The record keeps the old parent
// and next sibling as the spot to return to.
SiteItem* SiteTree::MoveSubtree(SiteItem* subtree, SiteItem* ref, int position,
                                MoveRecord* record) {
    if (!subtree || !ref || IsSameOrAncestor(subtree, ref)) return nullptr;

    const TreePlace place = ResolvePosition(ref, position);
    if (record) {
        *record = MoveRecord{};
        record->oldParent = subtree->parent_;
        record->oldBefore = subtree->next_;
        if (subtree->label_.size() > kMaxTagLength)
            record->labels.emplace_back(subtree, subtree->label_);
    }
    if (subtree->label_.size() > kMaxTagLength) subtree->label_.resize(kMaxTagLength);
    Relocate(subtree, place.parent, FindBefore(place.parent, place.where, subtree->label_));
    Tell([&](SiteTreeObserver& o) { o.OnItemChanged(subtree); });
    // Every level below is put in sorted order and collapsed, as if it had been inserted anew.
    std::vector<SiteItem*> pending{subtree};
    // Depth-first with an explicit stack: each level below has its labels cut, is sorted and
    // collapsed, and every change is appended to the record in the order it is made.
    while (!pending.empty()) {
        SiteItem* item = pending.back();
        pending.pop_back();
        if (!item->first_) continue;
        for (SiteItem* child = item->first_; child; child = child->next_) {
            if (child->label_.size() > kMaxTagLength) {
                if (record) record->labels.emplace_back(child, child->label_);
                SetLabel(child, child->label_.substr(0, kMaxTagLength));
            }
        }
        SortChildren(item, record);
        for (SiteItem* child = item->first_; child; child = child->next_) {
            if (child->expanded_) {
                if (record) record->collapsed.push_back(child);
                Expand(child, false);
            }
            pending.push_back(child);
        }
    }
    return subtree;
}

// Steps run in the reverse order of MoveSubtree: expand, restore the older orders from last to
// first, restore labels, then put the subtree back in front of its old next sibling.
void SiteTree::UndoMove(SiteItem* subtree, const MoveRecord& record) {
    for (SiteItem* item : record.collapsed) Expand(item, true);
    for (auto it = record.orders.rbegin(); it != record.orders.rend(); ++it) {
        Reorder(it->first, it->second);
    }
    for (const auto& [item, label] : record.labels) SetLabel(item, label);
    Relocate(subtree, record.oldParent, record.oldBefore);
    Tell([&](SiteTreeObserver& o) { o.OnItemChanged(subtree); });
}

// A stable sort keeps items with equal labels in their order. The old order is recorded and a
// reorder announced only when the children were not already sorted.
void SiteTree::SortChildren(SiteItem* parent, MoveRecord* record) {
    std::vector<SiteItem*> children;
    for (SiteItem* c = parent->first_; c; c = c->next_) children.push_back(c);
    auto less = [](const SiteItem* a, const SiteItem* b) {
        return CompareNoCase(a->label_, b->label_) < 0;
    };
    if (std::is_sorted(children.begin(), children.end(), less)) return;
    if (record) record->orders.emplace_back(parent, children);
    std::stable_sort(children.begin(), children.end(), less);
    Reorder(parent, children);
}

// `children` must be exactly the parent's children; they are relinked in that order and the row
// cache is marked invalid.
void SiteTree::Reorder(SiteItem* parent, const std::vector<SiteItem*>& children) {
    Tell([&](SiteTreeObserver& o) { o.OnAboutToReorder(parent); });
    parent->first_ = parent->last_ = nullptr;
    if (parent->rows_) parent->rows_->valid = false;
    SiteItem* prev = nullptr;
    for (SiteItem* c : children) {
        c->prev_ = prev;
        c->next_ = nullptr;
        if (prev) {
            prev->next_ = c;
        } else {
            parent->first_ = c;
        }
        prev = c;
    }
    parent->last_ = prev;
    Tell([&](SiteTreeObserver& o) { o.OnReordered(parent); });
}

}  // namespace folio
