/*
 * Checks a resource name in a fixed order and reports the first fault it finds. The order is a
 * NUL, then any other control character, then a separator at the start, then each component
 * between "\" or "/" separators. The messages come from the same X-macro list that defines the
 * enum, so each enumerator has its own case. ShownResourceName escapes control bytes so that a
 * refusal message prints the name readably.
 */
#include "site/ResourceNames.h"

#include <algorithm>

namespace folio {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:x" gives Drive. ". ." (only dots and spaces, two dots) gives Parent. A lone "." passes, and
// so does an empty part, as in "a//b", because it has no dots.
ResourceNameFault ComponentFault(std::string_view part) {
    if (part.size() >= 2 && part[1] == ':' && IsAsciiLetter(part[0])) {
        return ResourceNameFault::Drive;
    }
    const bool dotsAndSpaces =
        std::all_of(part.begin(), part.end(), [](char c) { return c == '.' || c == ' '; });
    if (dotsAndSpaces && std::count(part.begin(), part.end(), '.') >= 2) {
        return ResourceNameFault::Parent;
    }
    return ResourceNameFault::None;
}

}  // namespace

ResourceNameFault FindResourceNameFault(std::string_view name) {
    // A NUL is also below 0x20, so it is tested before the general control check to get its own
    // message.
    if (name.find('\0') != std::string_view::npos) return ResourceNameFault::Nul;
    if (std::any_of(name.begin(), name.end(), IsControl)) return ResourceNameFault::Control;
    if (!name.empty() && IsSeparator(name.front())) return ResourceNameFault::Root;
    std::size_t start = 0;
    // i runs up to name.size() so the last component, which has no separator after it, is checked
    // too. For "a\..", the split at i=1 checks "a" and the one at i=4 checks "..".
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsSeparator(name[i])) continue;
        const ResourceNameFault fault = ComponentFault(name.substr(start, i - start));
        if (fault != ResourceNameFault::None) return fault;
        start = i + 1;
    }
    return ResourceNameFault::None;
}

const char* ResourceNameFaultText(ResourceNameFault fault) {
    switch (fault) {
#define FOLIO_RESOURCE_NAME_FAULT_TEXT(name, text) \
    case ResourceNameFault::name:                  \
        return text;
        FOLIO_RESOURCE_NAME_FAULTS(FOLIO_RESOURCE_NAME_FAULT_TEXT)
#undef FOLIO_RESOURCE_NAME_FAULT_TEXT
    }
    // Reached only for a value that matches none of the listed enumerators.
    return "";
}

std::string ShownResourceName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        if (IsControl(c)) {
            const auto u = static_cast<unsigned char>(c);
            // Byte 0x1B gives kHex[1] and kHex[11], so it shows as "\x1B".
            shown.append("\\x").append(1, kHex[u >> 4]).append(1, kHex[u & 15]);
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string RefusedResourceNameText(std::string_view name, ResourceNameFault fault) {
    return ShownResourceName(name) + " is refused: it " + ResourceNameFaultText(fault);
}

}  // namespace folio
