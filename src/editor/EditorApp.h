// The windowed editor's start: the application object, the resource folder, the first site and
// the shell registration for this user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qt/Display.h"

namespace folio {

struct EditorOptions {
    std::optional<std::filesystem::path> site;       // the site to open; none: a new site
    std::optional<std::filesystem::path> resources;  // --resources
    std::vector<std::filesystem::path> shipped;      // the build's and the installed share
};

// Runs the editor until its window closes. Returns the exit status: 0, or 1 when the site
// given could not be opened. Cancel in the first "Document Properties" dialog ends the program
// without a window, with status 0.
int RunEditor(int& argc, char** argv, const EditorOptions& options);

// Registers folio32 for this user: a desktop entry, the MIME type of *.fol and the icon in
// the XDG data folder. Returns the files written; `error` says what failed.
std::vector<std::filesystem::path> RegisterForUser(const std::filesystem::path& program,
                                                   std::string& error);

}  // namespace folio
