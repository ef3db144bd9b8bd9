// Where a JSON text goes wrong: when the parser has refused a site's text, the place of the
// first fault, with the path of the value it sits in, and the message that names its line and
// column.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace folio::json {

// Appends a member name to a JSON path: ".name", or ["name"] for a name that is not a plain
// identifier.
void AppendKey(std::string& path, std::string_view key);

struct SyntaxError {
    std::size_t offset = 0;
    std::string path;  // the value the fault sits in; empty at the top level
    std::string reason;
};

// The first place where `text` is not one JSON value with nothing but white space around it.
std::optional<SyntaxError> FindSyntaxError(std::string_view text);

// "parse error at line L, column C: reason" for a fault at `offset` of `text`.
std::string ParseErrorMessage(std::string_view text, std::size_t offset, std::string_view reason);

}  // namespace folio::json
