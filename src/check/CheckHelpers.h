// Small tests and texts that the site check's walk and its expansion share.
#pragma once

#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace folio::check {

inline bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           CompareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

inline bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

inline std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace folio::check
