/*
 * Sets one key in INI text by splitting it into lines, finding the first header whose trimmed name
 * matches the section without regard to case, then replacing the key's line within that section,
 * inserting a new line there, or appending a whole new section. The lines are then joined again,
 * each followed by "\n".
 */
#include "winsys/IniFile.h"

#include <vector>

#include "winsys/EmulatedInternal.h"

namespace folio::win {

using emulated::Same;
using emulated::SplitAt;

std::string SetIniEntry(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
    // Lines, with the section and the key found without regard to case.
    std::vector<std::string> lines = SplitAt(text, '\n');
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    const std::string entry = std::string(key) + "=" + std::string(value);
    std::size_t sectionLine = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view t = trim(lines[i]);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']' &&
            Same(trim(t.substr(1, t.size() - 2)), section)) {
            sectionLine = i;
            break;
        }
    }
    // With no matching header, a blank line goes in first only when the last line is not already
    // blank, so sections stay separated by exactly one blank line.
    if (sectionLine == lines.size()) {
        if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    } else {
        std::size_t insertAt = sectionLine + 1;
        bool replaced = false;
        for (std::size_t i = sectionLine + 1; i < lines.size(); ++i) {
            const std::string_view t = trim(lines[i]);
            if (!t.empty() && t.front() == '[') break;
            // insertAt follows the last non-blank line seen, so a new key lands before the blank
            // lines that part this section from the next. For example, header at 0, "a=1" at 1 and
            // a blank at 2 give insertAt 2.
            if (!t.empty()) insertAt = i + 1;
            const std::size_t eq = t.find('=');
            if (eq != std::string_view::npos && Same(trim(t.substr(0, eq)), key)) {
                lines[i] = std::string(trim(t.substr(0, eq))) + "=" + std::string(value);
                replaced = true;
                break;
            }
        }
        if (!replaced) lines.insert(lines.begin() + static_cast<long>(insertAt), entry);
    }
    std::string joined;
    for (const auto& l : lines) joined += l + "\n";
    return joined;
}

}  // namespace folio::win
