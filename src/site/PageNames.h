// The rule that keeps two pages out of one file. A page is written to its tag plus the
// extension; generation lowercases the tag unless told to keep its case, and the site may be
// published on a file system that ignores case. So two pages whose tags differ only in case
// would overwrite each other: generation refuses such a site and the editor refuses to make one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "site/SiteTree.h"

namespace folio {

// Whether two page tags give the same file name, lowercased or not (case folded as Windows-1252
// letters are, the accented capitals included).
bool SamePageFileName(std::string_view a, std::string_view b);
// The tag folded so that two tags give the same file name exactly when their keys are equal:
// what a lookup of many names at once uses.
std::string PageFileNameKey(std::string_view tag);

// The tags from the top of the tree down to `item`, joined by "/": "Index/sitemap/NEWS".
std::string TagPath(const SiteItem* item);

// Two pages that would be written to one file: `first` comes before `second` in the order
// generation writes them (depth first, from the top).
struct PageCollision {
    const SiteItem* first = nullptr;
    const SiteItem* second = nullptr;
};

// Every page that collides with an earlier one, paired with the first page that uses its name,
// in the order generation writes them. Empty when every page has a file of its own.
std::vector<PageCollision> FindPageCollisions(const SiteTree& tree);

// The page other than `except` whose file name `tag` would take (the first in generation
// order), or null. What the editor asks before it gives an object a page's tag.
const SiteItem* FindPageUsingName(const SiteTree& tree, std::string_view tag,
                                  const SiteItem* except = nullptr);

// "The pages Index/news and Index/sitemap/NEWS would both be written to out\news.htm: ..."
// The generator and the checks name a collision this way.
std::string PageCollisionMessage(const PageCollision& collision, std::string_view fileName);

}  // namespace folio
