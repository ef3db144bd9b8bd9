// What a command line does when a command ends by an exception.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/CommandFailure.h"

namespace folio::cli {
namespace {

// One call can end three ways. A normal return passes its value through and writes nothing.
// std::bad_alloc maps to noMemory with a fixed message. Any other exception maps to other and
// prints its what() text. Each line starts with the program name and a colon.
TEST(CommandFailure, EachEndHasItsStatusAndLine) {
    struct Case {
        const char* name;
        std::function<int()> run;
        int status;
        std::string err;
    } cases[] = {
        {"ends normally", [] { return 1; }, 1, ""},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, 2,
         "folio32: not enough memory\n"},
        {"another failure", []() -> int { throw std::runtime_error("disk on fire"); }, 3,
         "folio32: disk on fire\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(RunReportingFailure(c.run, "folio32", err, {.noMemory = 2, .other = 3}), c.status)
            << c.name;
        EXPECT_EQ(err.str(), c.err) << c.name;
    }
}

}  // namespace
}  // namespace folio::cli
