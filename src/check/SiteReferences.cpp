#include "check/SiteReferences.h"

#include <string>

namespace folio {

bool HoldsContentsMacro(std::string_view text) {
    // ConvertText drops every CR before it looks for macros.
    std::string withoutCr;
    if (text.find('\r') != std::string_view::npos) {
        withoutCr.reserve(text.size());
        for (const char c : text) {
            if (c != '\r') withoutCr += c;
        }
        text = withoutCr;
    }
    for (std::size_t at = text.find("[$"); at != std::string_view::npos; at = text.find("[$", at)) {
        const char c = at + 2 < text.size() ? text[at + 2] : '\0';
        if (c == 'i' || c == 'I') return true;
        at += c == '$' ? 3 : 2;  // "[$$" is a literal "[$"
    }
    return false;
}

}  // namespace folio
