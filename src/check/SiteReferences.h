// The references to pages of a site in an HTML text: the values of its HREF attributes, and
// what a value names of the site (a page file, an anchor).
#pragma once

#include <string_view>
#include <vector>

namespace folio {

// A site reference of an HREF value: the page file named (empty for "#tag") and the anchor
// (empty when none), parts of the value. Nothing for addresses, pictures and anything else
// that is no page.
struct SiteReference {
    std::string_view file;
    std::string_view anchor;
    bool hasAnchor = false;
};
bool ParseSiteReference(std::string_view value, SiteReference& out);

// Whether ConvertText expands a table of contents macro ([$i]) in `text`: the whole contents of
// the site in place of each, which names no page, and grows with the site for every macro.
bool HoldsContentsMacro(std::string_view text);

// The values of the HREF attributes of an HTML text, in order (quoted or not, any case).
void AppendHrefValues(std::string_view html, std::vector<std::string_view>& out);

}  // namespace folio
