// A command that ends by an exception: one line on standard error and an exit status, chosen so
// that a status a command gives for what it found (such as "errors found") never stands for a
// run that broke off.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

namespace folio::cli {

struct FailureStatus {
    int noMemory = 0;  // std::bad_alloc: "not enough memory"
    int other = 0;     // any other exception: its text
};

// Runs `run` and returns its status; an exception that escapes it is written to `err` as
// "program: text" and ends with the status `statuses` gives it.
int RunReportingFailure(const std::function<int()>& run, std::string_view program,
                        std::ostream& err, FailureStatus statuses);

}  // namespace folio::cli
