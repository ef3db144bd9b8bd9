// What folio32 takes on its command line for the windowed editor, shared by the program and by
// folio32-editor, which folio32 starts for the window (so that the command line never loads Qt).
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace folio::cli {

struct EditorArguments {
    std::string site;
    std::string resources;
    bool registerOnly = false;
};

inline void AddEditorArguments(CLI::App& app, EditorArguments& args) {
    app.add_option("SITE", args.site, "Open this site (.fol or .json) in the editor");
    app.add_option("--resources", args.resources,
                   "The folder that holds templates, images, lineimages, background and bullets "
                   "for the editor");
    app.add_flag("--register", args.registerOnly,
                 "Register folio32 for this user: a menu entry, the Folio Document type (*.fol) "
                 "and the icon, then exit");
}

// Said, with exit status 2, when the editor is asked for and no window can be shown.
inline constexpr const char* kNoDisplayMessage =
    "folio32: no display is available for the editor; \"folio32 generate\" and \"folio32 "
    "convert\" work without one (see --help)\n";

// Set by folio32 for folio32-editor: the program a desktop entry starts.
inline constexpr const char* kProgramVariable = "FOLIO32_PROGRAM";

}  // namespace folio::cli
