// How every message says a count: "1 page", "3 pages".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folio {

// A count and its word, in the singular for exactly one.
inline std::string CountText(std::size_t n, std::string_view one, std::string_view many) {
    std::string text = std::to_string(n);
    text += ' ';
    text += n == 1 ? one : many;
    return text;
}

}  // namespace folio
