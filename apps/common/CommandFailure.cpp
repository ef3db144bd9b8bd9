/*
 * Runs a command and turns an escaping std::exception into one line on err and the status the
 * caller chose for it.
 */
#include "common/CommandFailure.h"

#include <exception>
#include <new>

namespace folio::cli {

int RunReportingFailure(const std::function<int()>& run, std::string_view program,
                        std::ostream& err, FailureStatus statuses) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught before its base std::exception, so it gets a fixed message rather
        // than its what() text.
        err << program << ": not enough memory\n";
        return statuses.noMemory;
    } catch (const std::exception& e) {
        err << program << ": " << e.what() << '\n';
        return statuses.other;
    }
}

}  // namespace folio::cli
