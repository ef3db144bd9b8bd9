// What the checks add to the references of a text (site/PageReferences.h): whether it holds
// the macro that a reference cannot hold.
#pragma once

#include <string>
#include <string_view>

#include "site/PageReferences.h"

namespace folio {

// Whether ConvertText expands a table of contents macro ([$i]) in `text`: the whole contents of
// the site in place of each, which names no page, and grows with the site for every macro.
bool HoldsContentsMacro(std::string_view text);

// An attribute's value with its character references replaced as a browser replaces them
// ("&eacute;", "&#233;", "&#xE9;" and "&amp;"), in Windows-1252: what a link names and what
// an anchor is called once the page is read. A reference to a character Windows-1252 lacks,
// or a name not known here, stays as written.
std::string DecodeCharacterReferences(std::string_view value);

}  // namespace folio
