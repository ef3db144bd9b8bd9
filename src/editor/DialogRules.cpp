/*
 * Window-free rules for the editor's dialogs: combo matching, tag checking, integer parsing,
 * building link and image tags, and sorting entries. Each function works only on its arguments and
 * keeps no state. Case-insensitive comparisons go through CompareNoCase.
 */
#include "editor/DialogRules.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/CodePage.h"
#include "site/PageAddress.h"

namespace folio {

// "ab" against {"Xy", "ABC.gif"} gives 1.
int FindComboString(const std::vector<std::string>& entries, std::string_view stored) {
    if (stored.empty()) return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view entry = entries[i];
        if (entry.size() >= stored.size() &&
            CompareNoCase(entry.substr(0, stored.size()), stored) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::optional<std::string> CheckTagText(std::string_view text) {
    const TagVerdict verdict = CheckTag(text, TagUse::Typing);
    if (verdict.Ok()) return std::nullopt;
    // verdict.at is the position of the first character that fails, so the text is cut there.
    return std::string(text.substr(0, verdict.at));
}

std::optional<std::int32_t> ParseDialogInteger(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // More than 10 characters after the sign are refused even when the value would fit:
    // "00000000001" is refused. A second sign or a blank after the sign fails the digit test.
    if (text.empty() || text.size() > 10 || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    // The value is parsed as 64 bits, so any 10 digits fit before the range test.
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // "-2147483648" parses to 2147483648 and negates to the 32-bit minimum, which is accepted;
    // "2147483648" without a sign is out of range.
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

namespace {

// Only "&", "\"" and "<" are escaped, since the value sits between double quotes; ">" and "'" pass
// through unchanged.
std::string AttributeValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '<':
                out += "&lt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string LinkTag(std::string_view reference, std::string_view description) {
    // The description goes in as written, so markup in it stays markup.
    return "<A HREF=\"" + AttributeValue(reference) + "\">" + std::string(description) + "</A>";
}

std::string ImageTag(std::string_view fileName, std::string_view altText,
                     std::optional<PictureSize> size) {
    std::string tag =
        "<IMG SRC=\"" + AttributeValue(fileName) + "\" ALT=\"" + AttributeValue(altText) + "\"";
    if (size) {
        tag += " WIDTH=\"" + std::to_string(size->width) + "\" HEIGHT=\"" +
               std::to_string(size->height) + "\"";
    }
    return tag + ">";
}

void SortComboEntries(std::vector<std::string>& entries) {
    // stable_sort keeps the order of names that compare equal without regard to case.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
}

}  // namespace folio
