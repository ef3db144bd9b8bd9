// The strings of the JSON site form as the reader and the writer see them in the text itself:
// decoded straight into the site's Windows-1252 (or into UTF-8 for member names), with their
// escapes and their UTF-8 checked, and the escaping of a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folio::json {

struct StringResult {
    enum Status { Ok, Syntax, NotCp1252 } status = Ok;
    // Ok: the offset just past the closing quote; Syntax: the offset of the fault.
    std::size_t end = 0;
    const char* reason = "";      // Syntax
    std::uint32_t codePoint = 0;  // NotCp1252: the character
    std::size_t utf8Offset = 0;   // NotCp1252: its byte offset in the string's UTF-8
};

// The length of the run of plain text at the start of `text`: printable ASCII but the quote and
// the backslash, which stand in a JSON string as they are.
std::size_t PlainRun(std::string_view text);

// Decodes the JSON string whose text starts at `text` (just after its opening quote), checking
// its escapes and its UTF-8, into Windows-1252 in `out` (replaced). Offsets are from `text`.
// `references`: a character Windows-1252 cannot hold becomes a numeric character reference
// ("&#321;", as Utf8ToCp1252Html writes it) instead of failing with NotCp1252.
StringResult DecodeCp1252(std::string_view text, std::string& out, bool references = false);
// The same into UTF-8 (`out` may be null to check only); never NotCp1252.
StringResult DecodeUtf8(std::string_view text, std::string* out);

// Appends a byte as a JSON string holds it: quote, backslash and control characters escaped,
// any other byte as it is.
void AppendEscaped(std::string& out, unsigned char c);

}  // namespace folio::json
