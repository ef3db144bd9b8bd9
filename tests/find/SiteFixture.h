// Small sites for the search and replace tests, written as an outline.
#pragma once

#include <string>
#include <vector>

#include "site/DocProperties.h"
#include "site/PageNames.h"
#include "site/SiteTree.h"

namespace folio {

struct OutlineItem {
    int depth;  // 0 for the root
    std::string tag;
    std::int32_t type = NODE_PAGE;
    std::string title = {};
    std::string text = {};
};

// Builds the items in order, each under the last item one level up.
inline void BuildSite(SiteTree& tree, const std::vector<OutlineItem>& outline) {
    const CDocProperties defaults;
    std::vector<SiteItem*> parents;
    for (const OutlineItem& o : outline) {
        parents.resize(static_cast<std::size_t>(o.depth));
        auto node = NewObjectNode(defaults, o.type, 0);
        node->m_strName = o.title;
        node->m_strText = o.text;
        SiteItem* parent = parents.empty() ? nullptr : parents.back();
        parents.push_back(tree.Insert(parent, InsertWhere::AtLast(), o.tag, std::move(node)));
    }
}

// Every tag in the order of the tree, joined by spaces.
inline std::string Tags(const SiteTree& tree) {
    std::string tags;
    for (const SiteItem* i = tree.Root(); i; i = SiteTree::NextInPreorder(i)) {
        tags += (tags.empty() ? "" : " ") + i->Label();
    }
    return tags;
}

}  // namespace folio
