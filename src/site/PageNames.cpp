#include "site/PageNames.h"

#include <unordered_map>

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
    std::vector<PageCollision> collisions;
    std::unordered_map<std::string, const SiteItem*> firstByName;
    firstByName.reserve(tree.Count());
    for (const SiteItem* item = tree.Root(); item; item = SiteTree::NextInPreorder(item)) {
        if (!IsPage(item)) continue;
        const auto [it, fresh] = firstByName.emplace(PageFileNameKey(item->Label()), item);
        if (!fresh) collisions.push_back({it->second, item});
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
