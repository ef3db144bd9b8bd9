// Text given on a command line, which arrives in UTF-8, as the system's Windows-1252. Every
// program takes its arguments through this one check, so each refuses the same texts with the
// same words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folio {

// The argument in Windows-1252; nothing, with `message` set ("\"ARG\" has characters
// Windows-1252 lacks"), when it holds a character Windows-1252 cannot hold or is not UTF-8.
std::optional<std::string> ArgumentText(std::string_view utf8, std::string& message);

// The same for a text that becomes part of the site's texts (a pattern to find, its
// replacement), whose message names the argument by `what` and the character by its number,
// since the message is Windows-1252 too: "The pattern holds U+2192, a character that ...", or
// "The pattern is not valid UTF-8 text (at byte 3)."
std::optional<std::string> ArgumentText(std::string_view utf8, std::string_view what,
                                        std::string& message);

}  // namespace folio
