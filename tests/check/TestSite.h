// Building small sites for the check's tests.
#pragma once

#include <memory>
#include <string>

#include "site/DocProperties.h"
#include "site/SiteTree.h"

namespace folio::test {

// Adds an object with the document's defaults; the first one added without a parent is the root.
inline SiteItem* AddObject(SiteTree& tree, const CDocProperties& props, SiteItem* parent,
                           const std::string& tag, std::int32_t type, const std::string& name,
                           const std::string& text = "") {
    auto node = std::make_unique<CNode>(props, true);
    node->m_nType = type;
    node->m_strName = name;
    node->m_strText = text;
    return tree.Insert(parent, InsertWhere::AtLast(), tag, std::move(node));
}

}  // namespace folio::test
