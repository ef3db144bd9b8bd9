#include "site/PageAddress.h"

#include <algorithm>
#include <array>
#include <limits>

namespace folio {

namespace {

// What each use of a tag asks of it, one row per use in the order of TagUse.
struct TagRule {
    TagUse use;
    std::size_t minLength;
    std::size_t maxLength;
    std::size_t checkedPrefix;  // how many characters must be the editor's (0: none)
    bool fileName;
};
constexpr std::size_t kAnyLength = std::numeric_limits<std::size_t>::max();
constexpr std::array<TagRule, 5> kTagRules = {{
    {TagUse::Typing, 0, kAnyLength, kTagCheckedPrefix, false},
    {TagUse::Inserted, 0, kInsertTagLimit, 0, false},
    {TagUse::Kept, 1, kMaxTagLength, 0, false},
    {TagUse::Renamed, 1, kMaxTagLength, kTagCheckedPrefix, false},
    {TagUse::PageFile, 0, kAnyLength, 0, true},
}};
constexpr bool RulesInOrder() {
    for (std::size_t i = 0; i < kTagRules.size(); ++i) {
        if (static_cast<std::size_t>(kTagRules[i].use) != i) return false;
    }
    return static_cast<std::size_t>(TagUse::PageFile) + 1 == kTagRules.size();
}
static_assert(RulesInOrder());

bool IsEditorTagCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool IsPage(const SiteItem* item) { return item->Node() && item->Node()->m_nType == NODE_PAGE; }

}  // namespace

TagVerdict CheckTag(std::string_view tag, TagUse use) {
    const TagRule& rule = kTagRules[static_cast<std::size_t>(use)];
    if (tag.size() < rule.minLength) return {TagFault::Empty};
    if (tag.size() > rule.maxLength) return {TagFault::TooLong};
    const std::size_t checked = std::min(tag.size(), rule.checkedPrefix);
    for (std::size_t i = 0; i < checked; ++i) {
        if (!IsEditorTagCharacter(tag[i])) return {TagFault::RefusedCharacter, i};
    }
    if (!rule.fileName) return {};
    if (tag == "." || tag == "..") return {TagFault::DotName};
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const auto u = static_cast<unsigned char>(tag[i]);
        if (u == '\\' || u == '/') return {TagFault::Separator, i};
        if (u < 0x20 || u == 0x7F) return {TagFault::ControlCharacter, i};
    }
    return {};
}

std::string PageAddress::PathIn(std::string_view folder, const SiteItem* page) const {
    std::string path(folder);
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    AppendFileName(path, page);
    return path;
}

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

std::string PageCollisionMessage(const PageCollision& collision, std::string_view firstFile,
                                 std::string_view secondFile) {
    const std::string pages =
        "The pages " + TagPath(collision.first) + " and " + TagPath(collision.second);
    const std::string end = ": give one of them another tag.";
    // Where the names differ in A to Z alone (names that keep their case) the later page's name
    // stands for both. Lowercasing leaves accented capitals, so pages whose tags differ in one
    // get two names whatever the settings, and each page is named with its own.
    std::string first(firstFile);
    std::string second(secondFile);
    LowerAscii(first);
    LowerAscii(second);
    if (first == second)
        return pages + " would both be written to " + std::string(secondFile) + end;
    return pages + " would be written to " + std::string(firstFile) + " and " +
           std::string(secondFile) + ", one file where case is not told apart" + end;
}

std::string PageCollisionMessage(const PageCollision& collision, std::string_view fileName) {
    return PageCollisionMessage(collision, fileName, fileName);
}

}  // namespace folio
