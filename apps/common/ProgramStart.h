// A program that hands its command line on to another program of the package: folio32 to its
// editor window, setup to its wizard. Each window is a program of its own so that the command
// lines never load the window system's libraries.
#pragma once

#include <filesystem>
#include <string>

namespace folio::cli {

// This program's own file (as the system knows it; else `argv0` made absolute).
std::filesystem::path OwnProgramPath(const char* argv0);

// Replaces this process by `program` with the same arguments (`argv[0]` becomes the program's
// path), so that its exit status is this program's. Returns only when the program cannot be
// started, with the reason. (Where a process cannot be replaced, this is the one place that
// starts the program, waits for it and passes its status on.)
std::string RunInstead(const std::filesystem::path& program, int argc, char** argv);

}  // namespace folio::cli
