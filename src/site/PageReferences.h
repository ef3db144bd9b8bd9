// The references to pages of a site in its texts: the values of the HREF attributes of titles
// and bodies and a link's address, what a value names of the site (a page file, an anchor), and
// the updates of those references when objects take new tags, so that a renamed page or
// paragraph is still reached by every link that reached it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CountText.h"
#include "site/PageAddress.h"
#include "site/SiteTree.h"

namespace folio {

// ---- Reading references ------------------------------------------------------------------------

// A site reference of an HREF value: the page file named (empty for "#tag") and the anchor
// (empty when none), parts of the value. Nothing for addresses, pictures and anything else
// that is no page.
struct SiteReference {
    std::string_view file;
    std::string_view anchor;
    bool hasAnchor = false;
};
bool ParseSiteReference(std::string_view value, SiteReference& out);

// The values of the HREF attributes of an HTML text's tags, in order (quoted or not, any case),
// as a browser finds them: an attribute only inside a tag, and a tag only where "<" and a letter
// open one outside comments and outside the text of script, style, textarea and title elements.
// Text, other attributes (DATA-HREF, or TITLE="HREF=x.htm") and end tags hold none.
void AppendHrefValues(std::string_view html, std::vector<std::string_view>& out);

// The address a link's LINK macro takes from its title: after the last space or line break,
// when a character other than a CR comes before that break. Empty when there is none.
std::string_view LinkAddressOf(std::string_view title);

// ---- Updating references when tags change ------------------------------------------------------

// An object that takes a new tag.
struct TagChange {
    const SiteItem* item = nullptr;
    std::string tag;
};

// The title and body an object will have, which the updates start from: a replacement across
// the site plans its own texts first.
struct ObjectTexts {
    std::string_view title;
    std::string_view text;
};
using ObjectTextsOf = std::function<ObjectTexts(const SiteItem*)>;

// The new texts of one object whose references change (only the fields that change).
struct ReferenceUpdate {
    SiteItem* item = nullptr;
    std::size_t references = 0;
    std::optional<std::string> title;
    std::optional<std::string> text;
};

struct ReferencePlan {
    std::vector<ReferenceUpdate> objects;  // in the order of the tree
    std::size_t references = 0;
};

// Every reference in the titles and bodies (`textsOf`, else the stored ones) that names a page
// or an anchor of `changes` by its current tag, rewritten to name it by its new one. A page is
// named "tag.htm" (and "tag.html" when `address` writes .html) or "tag[$f]", with or without
// "#anchor"; an anchor is an object's tag on the page that shows it, and "#anchor" alone is one
// on the page of the text. Names are compared without regard to case; a new name is spelled as
// `address` spells page files and anchors. Addresses of other sites and words outside
// references are left as they are.
ReferencePlan PlanReferenceUpdates(const SiteTree& tree, const PageAddress& address,
                                   const std::vector<TagChange>& changes,
                                   const ObjectTextsOf& textsOf = {});

// "3 links in 2 objects", the counts written out.
std::string LinkCountText(std::size_t links, std::size_t objects);

}  // namespace folio
