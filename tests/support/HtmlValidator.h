// Validates a generated page against the HTML 4.01 DTD its DOCTYPE names, with OpenSP.
//
// Pages are Windows-1252, which OpenSP does not decode; the page is transcoded to UTF-8 first
// and parsed with a fixed UTF-8 character set, so that letters such as the euro sign are read as
// the characters they are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace folio::test {

struct ValidationReport {
    bool ran = false;                 // false: onsgmls or the DTD is not installed (see `problem`)
    std::string problem;              // why it did not run
    std::vector<std::string> errors;  // "LINE:COLUMN: message", in the validator's order
};

ValidationReport ValidateHtml401(const std::filesystem::path& page);

// The message part of a report line ("LINE:COLUMN: " cut off), for comparing kinds of errors.
std::string ErrorMessage(const std::string& line);

}  // namespace folio::test
