// The references to pages of a site in an HTML text: the values of its HREF attributes, and
// what a value names of the site (a page file, an anchor).
#pragma once

#include <string>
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

// The values of the HREF attributes of an HTML text's tags, in order (quoted or not, any case),
// as a browser finds them: an attribute only inside a tag, and a tag only where "<" and a letter
// open one outside comments and outside the text of script, style, textarea and title elements.
// Text, other attributes (DATA-HREF, or TITLE="HREF=x.htm") and end tags hold none.
void AppendHrefValues(std::string_view html, std::vector<std::string_view>& out);

// An attribute's value with its character references replaced as a browser replaces them
// ("&eacute;", "&#233;", "&#xE9;" and "&amp;"), in Windows-1252: what a link names and what
// an anchor is called once the page is read. A reference to a character Windows-1252 lacks,
// or a name not known here, stays as written.
std::string DecodeCharacterReferences(std::string_view value);

}  // namespace folio
