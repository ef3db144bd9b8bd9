#include "site/PageNames.h"

#include <cstdint>

#include "platform/CodePage.h"

namespace folio {

namespace {

bool IsPage(const SiteItem* item) { return item->Node() && item->Node()->m_nType == NODE_PAGE; }

}  // namespace

std::string PageFileNameKey(std::string_view tag) {
    std::string key(tag);
    for (char& c : key) c = static_cast<char>(Cp1252ToLower(static_cast<unsigned char>(c)));
    return key;
}

bool SamePageFileName(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

std::string TagPath(const SiteItem* item) {
    std::vector<const SiteItem*> path;
    for (; item; item = item->Parent()) path.push_back(item);
    std::string text;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (!text.empty()) text += '/';
        text += (*it)->Label();
    }
    return text;
}

std::vector<PageCollision> FindPageCollisions(const SiteTree& tree) {
    // The first page of each file name, in a table open-addressed by the folded name's hash:
    // every run asks this before its first page, so nothing is allocated for each page. The
    // table has at least twice as many slots as the tree has objects, so it never fills.
    struct Slot {
        std::uint64_t hash = 0;
        const SiteItem* first = nullptr;  // null: free
    };
    std::size_t slots = 16;
    while (slots < 2 * tree.Count()) slots *= 2;
    std::vector<Slot> table(slots);
    std::vector<PageCollision> collisions;
    for (const SiteItem* item = tree.Root(); item; item = SiteTree::NextInPreorder(item)) {
        if (!IsPage(item)) continue;
        const std::uint64_t hash = HashNoCase(item->Label());
        for (std::size_t i = hash & (slots - 1);; i = (i + 1) & (slots - 1)) {
            Slot& slot = table[i];
            if (!slot.first) {
                slot = {hash, item};
                break;
            }
            if (slot.hash == hash && SamePageFileName(slot.first->Label(), item->Label())) {
                collisions.push_back({slot.first, item});
                break;
            }
        }
    }
    return collisions;
}

const SiteItem* FindPageUsingName(const SiteTree& tree, std::string_view tag,
                                  const SiteItem* except) {
    for (const SiteItem* item = tree.Root(); item; item = SiteTree::NextInPreorder(item)) {
        if (item != except && IsPage(item) && SamePageFileName(item->Label(), tag)) return item;
    }
    return nullptr;
}

std::string PageCollisionMessage(const PageCollision& collision, std::string_view fileName) {
    return "The pages " + TagPath(collision.first) + " and " + TagPath(collision.second) +
           " would both be written to " + std::string(fileName) + ": give one of them another tag.";
}

}  // namespace folio
