// What the checks add to the references of a text (site/PageReferences.h): whether it holds
// the macro that a reference cannot hold.
#pragma once

#include <string_view>

#include "site/PageReferences.h"

namespace folio {

// Whether ConvertText expands a table of contents macro ([$i]) in `text`: the whole contents of
// the site in place of each, which names no page, and grows with the site for every macro.
bool HoldsContentsMacro(std::string_view text);

}  // namespace folio
