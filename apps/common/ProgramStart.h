// Starting other programs: a program that hands its command line on to another program of the
// package (folio32 to its editor window, setup to its wizard: each window is a program of its own
// so that the command lines never load the window system's libraries), and winroot starting an
// installed program's uninstaller. The only places the command lines make processes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folio::cli {

// This program's own file (as the system knows it; else `argv0` made absolute).
std::filesystem::path OwnProgramPath(const char* argv0);

// Variables to set in a started program's environment.
using Variables = std::vector<std::pair<std::string, std::string>>;

// Runs `program` with this program's arguments and `environment` and waits for it: its exit
// status, for this program to end with. Nothing, with the reason, when it cannot be started.
// (Windows cannot replace a process by another: the same one way on every system.)
std::optional<int> RunInstead(const std::filesystem::path& program, int argc, char** argv,
                              const Variables& environment, std::string& reason);

// A program to start and wait for.
struct ProgramCall {
    std::vector<std::string> argv;  // the program's path first
    std::filesystem::path dir;      // its current folder
    std::string variable;           // set in its environment to `value`
    std::string value;
};

// Starts the program and waits for it: its exit status (128 + the signal's number when a signal
// ended it). When it cannot be started `notStarted` (a whole line) goes to standard error and
// the status is 127.
std::optional<int> StartAndWait(const ProgramCall& call, std::string_view notStarted);

}  // namespace folio::cli
