// A Windows command line, such as a product's registered UninstallString, taken apart the way
// the system starts it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/WinSystem.h"

namespace folio::win {

struct CommandLineParts {
    std::string program;            // a Windows path
    std::vector<std::string> args;  // without the program
};

// The program is found the way CreateProcess finds it: a quoted one is taken as it stands; an
// unquoted one may contain spaces, so ever longer prefixes (each also with ".exe") are tried
// until one names a file of `sys`. The arguments are split as the C run-time splits them:
// blanks separate, quotes group. Nothing when no program is found or a quote is not closed.
std::optional<CommandLineParts> SplitCommandLine(WinSystem& sys, std::string_view line);

}  // namespace folio::win
