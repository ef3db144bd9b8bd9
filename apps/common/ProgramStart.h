// Starting other programs: a program that hands its command line on to another program of the
// package (folio32 to its editor window, setup to its wizard: each window is a program of its own
// so that the command lines never load the window system's libraries), and winroot starting an
// installed program's uninstaller. The only places the command lines make processes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::cli {

// This program's own file (as the system knows it; else `argv0` made absolute).
std::filesystem::path OwnProgramPath(const char* argv0);

// Replaces this process by `program` with the same arguments (`argv[0]` becomes the program's
// path), so that its exit status is this program's. Returns only when the program cannot be
// started, with the reason. (Where a process cannot be replaced, this is the one place that
// starts the program, waits for it and passes its status on.)
std::string RunInstead(const std::filesystem::path& program, int argc, char** argv);

// A program to start and wait for.
struct ProgramCall {
    std::vector<std::string> argv;  // the program's path first
    std::filesystem::path dir;      // its current folder
    std::string variable;           // set in its environment to `value`
    std::string value;
};

// Starts the program and waits for it: its exit status, or 1 when it did not end by itself.
// When it cannot be started its process writes `notStarted` (a whole line) on standard error
// and ends with 127. Nothing when no process can be made.
std::optional<int> StartAndWait(const ProgramCall& call, std::string_view notStarted);

}  // namespace folio::cli
