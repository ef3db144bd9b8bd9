// INI files as WritePrivateProfileString changes them: a pure function of the file's text.
#pragma once

#include <string>
#include <string_view>

namespace folio::win {

// `text` (lines ended by "\n", the last one perhaps not) with `key` set to `value` in
// `section`. The section and the key are found without regard to case; a key found keeps its
// spelling, trimmed of blanks. A new key goes after the last non-blank line of its section, a
// new section at the end after a blank line. Every line of the result ends with "\n".
std::string SetIniEntry(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace folio::win
