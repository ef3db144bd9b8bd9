/*
 * Tests SiteTree, the tree of SiteItems that each hold a CNode. It covers insert positions, sorted
 * insertion, per-kind images, deletion, moving subtrees and the observer notifications. The
 * fixture's Add builds a fresh node from default properties for each insertion. RemovalLog records
 * which items went and whether their nodes were deleted. Mirror rebuilds the child lists from
 * notifications alone, and a random 600-step run compares it with the tree after every change.
 * Chains 100,000 deep show that moving, deleting and destroying do not recurse on depth.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "site/DocProperties.h"
#include "site/SiteTree.h"

namespace folio {
namespace {

// Records removals, so tests can tell which nodes went with their items.
struct RemovalLog : SiteTreeObserver {
    // Labels in the order the items were reported removed.
    std::vector<std::string> removed;
    // Nodes reported deleted together with their items.
    std::set<const CNode*> deletedNodes;
    // Removals that kept the node.
    int keptNodes = 0;
    void OnItemRemoving(SiteItem* item, bool nodeDeleted) override {
        removed.push_back(item->Label());
        if (nodeDeleted) {
            deletedNodes.insert(item->Node());
        } else {
            ++keptNodes;
        }
    }
};

class SiteTreeTest : public ::testing::Test {
  protected:
    // Inserts a new node of the given kind under parent, or at top level when parent is null.
    SiteItem* Add(SiteItem* parent, const std::string& label,
                  InsertWhere where = InsertWhere::AtLast(), std::int32_t type = NODE_PAGE) {
        return tree.Insert(parent, where, label, NewObjectNode(defaults, type, 0));
    }
    // Labels of parent's direct children in sibling order.
    static std::vector<std::string> Children(const SiteItem* parent) {
        std::vector<std::string> labels;
        for (const SiteItem* c = parent->FirstChild(); c; c = c->Next())
            labels.push_back(c->Label());
        return labels;
    }
    using Labels = std::vector<std::string>;

    // Properties every new node is built from.
    CDocProperties defaults;
    SiteTree tree;
};

TEST_F(SiteTreeTest, InsertPositions) {
    SiteItem* root = Add(nullptr, "Index");
    SiteItem* b = Add(root, "b");
    Add(root, "d");
    // AtFirst puts "a" before "b", and AfterItem(b) puts "c" between "b" and "d".
    Add(root, "a", InsertWhere::AtFirst());
    Add(root, "c", InsertWhere::AfterItem(b));
    EXPECT_EQ(Children(root), (Labels{"a", "b", "c", "d"}));
    // The count includes the root.
    EXPECT_EQ(tree.Count(), 5u);
    EXPECT_EQ(root->FirstChild()->Label(), "a");
    EXPECT_EQ(root->LastChild()->Label(), "d");
    EXPECT_EQ(root->LastChild()->Prev()->Label(), "c");
    EXPECT_EQ(b->Parent(), root);
    EXPECT_EQ(root->Parent(), nullptr);
}

// "Bravo" and "bravo" compare equal when case is ignored, so they stay in arrival order. The label
// starting with a byte above 0x7F sorts after every ASCII label.
TEST_F(SiteTreeTest, SortedInsertionIgnoresCaseAndKeepsEqualLabelsInArrivalOrder) {
    SiteItem* root = Add(nullptr, "Index");
    for (const char* label : {"delta", "Bravo", "alpha", "Charlie", "bravo", "\xC9t\xE9", "echo"}) {
        Add(root, label, InsertWhere::Sorted());
    }
    EXPECT_EQ(Children(root),
              (Labels{"alpha", "Bravo", "bravo", "Charlie", "delta", "echo", "\xC9t\xE9"}));
}

// Images depend only on the kind; type 7, not a named kind, gets 0 for both.
TEST_F(SiteTreeTest, ImagesFollowTheKind) {
    struct Case {
        std::int32_t type;
        int image, selected;
    } cases[] = {{NODE_PAGE, 1, 0}, {NODE_PARAGRAPH, 9, 8}, {NODE_LINK, 5, 4}, {7, 0, 0}};
    for (const Case& c : cases) {
        SiteItem* item = Add(nullptr, "x", InsertWhere::AtLast(), c.type);
        EXPECT_EQ(item->Image(), c.image) << c.type;
        EXPECT_EQ(item->SelectedImage(), c.selected) << c.type;
    }
    // Other states also take part in the choice, and state 3 yields 0.
    EXPECT_EQ(GetNodeImage(NODE_PAGE, false, IMAGE_DRAGGED), 2);
    EXPECT_EQ(GetNodeImage(NODE_LINK, true, IMAGE_DROPTARGET), 7);
    EXPECT_EQ(GetNodeImage(NODE_PARAGRAPH, false, 3), 0);
}

// POS_CHILD adds a sorted child, so "c" lands between "b" and "d". POS_BEFORE and POS_AFTER place
// beside the target whatever the label, as "z-first" and "a-last" show.
TEST_F(SiteTreeTest, ResolvePositionPlacesBeforeAfterAndAsSortedChild) {
    SiteItem* root = Add(nullptr, "Index");
    SiteItem* b = Add(root, "b");
    SiteItem* d = Add(root, "d");
    tree.Insert(tree.ResolvePosition(root, POS_CHILD), "c", NewObjectNode(defaults, 0, 0));
    EXPECT_EQ(Children(root), (Labels{"b", "c", "d"}));
    tree.Insert(tree.ResolvePosition(b, POS_BEFORE), "z-first", NewObjectNode(defaults, 0, 0));
    tree.Insert(tree.ResolvePosition(d, POS_AFTER), "a-last", NewObjectNode(defaults, 0, 0));
    tree.Insert(tree.ResolvePosition(d, POS_BEFORE), "y-before-d", NewObjectNode(defaults, 0, 0));
    EXPECT_EQ(Children(root), (Labels{"z-first", "b", "c", "y-before-d", "d", "a-last"}));
}

// Deleting a subtree reports children before their parents, deleting every node. A selection
// inside the subtree is cleared.
TEST_F(SiteTreeTest, DeleteRemovesTheSubtreeWithItsNodesDeepestFirst) {
    RemovalLog log;
    tree.AddObserver(&log);
    SiteItem* root = Add(nullptr, "Index");
    SiteItem* page = Add(root, "page");
    SiteItem* child = Add(page, "child");
    Add(child, "grandchild");
    Add(page, "child2");
    Add(root, "other");
    tree.Select(child);
    tree.Delete(page);
    EXPECT_EQ(log.removed, (Labels{"grandchild", "child", "child2", "page"}));
    EXPECT_EQ(log.deletedNodes.size(), 4u);
    EXPECT_EQ(log.keptNodes, 0);
    EXPECT_EQ(tree.Count(), 2u);
    EXPECT_EQ(tree.Selection(), nullptr);
    EXPECT_EQ(Children(root), (Labels{"other"}));
    tree.RemoveObserver(&log);
}

// A move keeps the same items and nodes and sends no removals. It sorts every level of the moved
// subtree, cuts labels to 31 bytes (40 'x' become 31) and leaves the items collapsed.
TEST_F(SiteTreeTest, MoveSortsEveryLevelCutsLabelsAndKeepsItemsAndNodes) {
    RemovalLog log;
    SiteItem* root = Add(nullptr, "Index");
    SiteItem* s = Add(root, "moved");
    SiteItem* target = Add(root, "target");
    const std::string longLabel(40, 'x');
    Add(s, "b");
    SiteItem* a = Add(s, "a");
    Add(s, longLabel);
    Add(a, "a2");
    Add(a, "a1");
    std::set<const CNode*> nodes;
    // Preorder from s, stopping at the first item outside s, collects the subtree's nodes.
    for (SiteItem* i = s; i && SiteTree::IsSameOrAncestor(s, i); i = SiteTree::NextInPreorder(i)) {
        nodes.insert(i->Node());
    }
    tree.AddObserver(&log);

    SiteItem* moved = tree.MoveSubtree(s, target, POS_CHILD);
    ASSERT_EQ(moved, s);  // the same item, not a copy
    EXPECT_EQ(moved->Parent(), target);
    EXPECT_EQ(Children(moved), (Labels{"a", "b", std::string(31, 'x')}));
    EXPECT_EQ(Children(moved->FirstChild()), (Labels{"a1", "a2"}));
    EXPECT_EQ(Children(root), (Labels{"target"}));
    EXPECT_TRUE(log.deletedNodes.empty());
    EXPECT_TRUE(log.removed.empty());
    std::set<const CNode*> after;
    for (SiteItem* i = moved; i && SiteTree::IsSameOrAncestor(moved, i);
         i = SiteTree::NextInPreorder(i)) {
        after.insert(i->Node());
        EXPECT_FALSE(i->Expanded());
    }
    EXPECT_EQ(after, nodes);
    // Root, target, moved, its three children and a's two children make 8.
    EXPECT_EQ(tree.Count(), 8u);
    tree.RemoveObserver(&log);
}

// Moving onto itself or into its own subtree returns nullptr and changes nothing. After a valid
// move the selection still points at the moved node.
TEST_F(SiteTreeTest, MoveRefusesATargetInsideTheSubtreeAndFollowsTheSelection) {
    SiteItem* root = Add(nullptr, "Index");
    SiteItem* s = Add(root, "s");
    SiteItem* inner = Add(s, "inner");
    SiteItem* other = Add(root, "other");
    EXPECT_EQ(tree.MoveSubtree(s, s, POS_AFTER), nullptr);
    EXPECT_EQ(tree.MoveSubtree(s, inner, POS_CHILD), nullptr);
    EXPECT_EQ(tree.Count(), 4u);

    CNode* innerNode = inner->Node();
    tree.Select(inner);
    SiteItem* moved = tree.MoveSubtree(s, other, POS_AFTER);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Children(root), (Labels{"other", "s"}));
    ASSERT_NE(tree.Selection(), nullptr);
    EXPECT_EQ(tree.Selection()->Node(), innerNode);
    EXPECT_EQ(tree.Selection()->Parent(), moved);
}

// Every item counts as its own ancestor.
TEST_F(SiteTreeTest, IsSameOrAncestor) {
    SiteItem* root = Add(nullptr, "Index");
    SiteItem* a = Add(root, "a");
    SiteItem* a1 = Add(a, "a1");
    SiteItem* b = Add(root, "b");
    EXPECT_TRUE(SiteTree::IsSameOrAncestor(a, a));
    EXPECT_TRUE(SiteTree::IsSameOrAncestor(root, a1));
    EXPECT_TRUE(SiteTree::IsSameOrAncestor(a, a1));
    EXPECT_FALSE(SiteTree::IsSameOrAncestor(a1, a));
    EXPECT_FALSE(SiteTree::IsSameOrAncestor(b, a1));
}

// 100,000 levels under "top", moved under "other" and then deleted. This passes only if neither
// step recurses on depth.
TEST_F(SiteTreeTest, DeepChainsNeedNoStack) {
    constexpr int kDepth = 100'000;
    SiteItem* root = Add(nullptr, "Index");
    SiteItem* parent = Add(root, "top");
    for (int i = 0; i < kDepth; ++i) parent = Add(parent, "p" + std::to_string(i));
    SiteItem* other = Add(root, "other");
    SiteItem* moved = tree.MoveSubtree(root->FirstChild(), other, POS_CHILD);
    ASSERT_NE(moved, nullptr);
    // Root, top, the kDepth chain and other give kDepth + 3.
    EXPECT_EQ(tree.Count(), static_cast<std::size_t>(kDepth) + 3);
    int depth = 0;
    for (SiteItem* i = moved; i->FirstChild(); i = i->FirstChild()) ++depth;
    EXPECT_EQ(depth, kDepth);
    tree.Delete(other);
    EXPECT_EQ(tree.Count(), 1u);
    // On the first pass the chain is started under root, since parent was deleted with "other".
    for (int i = 0; i < kDepth; ++i) parent = Add(i ? parent : root, "q");
    // The destructor deletes what is left without recursion too.
}

// A display that knows the tree only from the notifications, as an item model does: after any
// sequence of changes it holds the same children in the same rows as the tree.
class Mirror final : public SiteTreeObserver {
  public:
    // Starts from a full read of the tree, then follows only notifications.
    explicit Mirror(SiteTree& tree) : tree_(tree) { Rebuild(); }

    // Inserts come in two calls: the parent and row are held here until OnItemInserted, and only
    // one may be pending at a time.
    void OnAboutToInsert(SiteItem* parent, int row) override {
        EXPECT_FALSE(pending_);
        pendingParent_ = parent;
        pendingRow_ = row;
        pending_ = true;
    }
    void OnItemInserted(SiteItem* item) override {
        ASSERT_TRUE(pending_);
        pending_ = false;
        EXPECT_EQ(item->Parent(), pendingParent_);
        auto& rows = children_[pendingParent_];
        ASSERT_LE(pendingRow_, static_cast<int>(rows.size()));
        rows.insert(rows.begin() + pendingRow_, item);
    }
    // The removed item's row is dropped, along with the child lists of its whole subtree, so no
    // stale entries stay behind.
    void OnAboutToRemove(SiteItem* parent, int row) override {
        auto& rows = children_[parent];
        ASSERT_LT(row, static_cast<int>(rows.size()));
        Forget(rows[static_cast<std::size_t>(row)]);
        rows.erase(rows.begin() + row);
    }
    // newRow counts rows before the item is taken out. Moving row 1 to newRow 3 under the same
    // parent therefore inserts at index 2, before the item that was at row 3.
    void OnAboutToMove(SiteItem* item, SiteItem* parent, int row, SiteItem* newParent,
                       int newRow) override {
        auto& from = children_[parent];
        ASSERT_LT(row, static_cast<int>(from.size()));
        EXPECT_EQ(from[static_cast<std::size_t>(row)], item);
        from.erase(from.begin() + row);
        if (parent == newParent && newRow > row) --newRow;
        auto& to = children_[newParent];
        ASSERT_LE(newRow, static_cast<int>(to.size()));
        to.insert(to.begin() + newRow, item);
    }
    // Only the order may change, so the old and new children are compared as sorted sets before
    // the order is replaced.
    void OnReordered(SiteItem* parent) override {
        // The same items in a new order: read them again.
        std::vector<SiteItem*> now;
        for (SiteItem* c = parent->FirstChild(); c; c = c->Next()) now.push_back(c);
        auto before = children_[parent];
        std::sort(before.begin(), before.end());
        auto sortedNow = now;
        std::sort(sortedNow.begin(), sortedNow.end());
        EXPECT_EQ(before, sortedNow);
        children_[parent] = now;
    }
    void OnReset() override { Rebuild(); }

    // Compares with the tree, and the tree's row functions with its links.
    void Check() {
        std::vector<SiteItem*> parents{nullptr};
        while (!parents.empty()) {
            SiteItem* parent = parents.back();
            parents.pop_back();
            std::vector<SiteItem*> real;
            for (SiteItem* c = parent ? parent->FirstChild() : tree_.Root(); c; c = c->Next()) {
                real.push_back(c);
                parents.push_back(c);
            }
            EXPECT_EQ(children_[parent], real) << (parent ? parent->Label() : "(top)");
            ASSERT_EQ(tree_.ChildCount(parent), static_cast<int>(real.size()));
            for (std::size_t i = 0; i < real.size(); ++i) {
                EXPECT_EQ(tree_.ChildAt(parent, static_cast<int>(i)), real[i]);
                EXPECT_EQ(tree_.RowOf(real[i]), static_cast<int>(i));
            }
        }
    }

  private:
    // Drops item's child list and, recursively, those of its descendants.
    void Forget(SiteItem* item) {
        auto it = children_.find(item);
        if (it == children_.end()) return;
        const std::vector<SiteItem*> kids = it->second;
        children_.erase(it);
        for (SiteItem* k : kids) Forget(k);
    }
    // Preorder visits siblings in order, so appending each item to its parent's list rebuilds the
    // rows correctly.
    void Rebuild() {
        children_.clear();
        for (SiteItem* i = tree_.Root(); i; i = SiteTree::NextInPreorder(i)) {
            children_[i->Parent()].push_back(i);
        }
    }

    SiteTree& tree_;
    // Child rows per parent as the notifications describe them; nullptr keys the top level.
    std::map<SiteItem*, std::vector<SiteItem*>> children_;
    SiteItem* pendingParent_ = nullptr;
    int pendingRow_ = 0;
    bool pending_ = false;
};

// A fixed seed makes the 600 steps repeatable. About half insert, a fifth delete, a fifth move,
// and a tenth add an AtFirst child so that later moves have unsorted children to sort.
TEST_F(SiteTreeTest, NotificationsLetADisplayFollowEveryChange) {
    SiteItem* root = Add(nullptr, "Index");
    Mirror mirror(tree);
    tree.AddObserver(&mirror);
    std::mt19937 rng(7);
    // Picks uniformly among all items, found in preorder.
    auto pick = [&]() {
        std::vector<SiteItem*> all;
        for (SiteItem* i = tree.Root(); i; i = SiteTree::NextInPreorder(i)) all.push_back(i);
        return all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng)];
    };
    for (int step = 0; step < 600; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 9)(rng);
        SiteItem* a = pick();
        const int position = std::uniform_int_distribution<int>(0, 2)(rng);
        const std::string label(1, static_cast<char>('a' + step % 7));
        if (op < 5) {
            // The root may only gain children, never siblings.
            if (a == root && position != POS_CHILD) continue;
            tree.Insert(tree.ResolvePosition(a, position), label, NewObjectNode(defaults, 0, 0));
        } else if (op < 7) {
            if (a != root) tree.Delete(a);
        } else if (op < 9) {
            SiteItem* b = pick();
            // The root is never moved, and nothing is placed beside it.
            if (a == root || (b == root && position != POS_CHILD)) continue;
            tree.MoveSubtree(a, b, position);
        } else {
            // Items in a custom order, so that a move has children to sort.
            tree.Insert(a, InsertWhere::AtFirst(), "z" + label, NewObjectNode(defaults, 0, 0));
        }
        mirror.Check();
        // Stops at the first step where the mirror differs, and names that step.
        if (HasFailure()) FAIL() << "after step " << step;
    }
    // After DeleteAll the mirror must be empty as well.
    tree.DeleteAll();
    mirror.Check();
    tree.RemoveObserver(&mirror);
}

}  // namespace
}  // namespace folio
