// folio32-editor: the windowed editor of folio32, and its registration with the desktop. folio32
// starts it, with its own command line, when no subcommand is given.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "EditorArguments.h"
#include "common/ProgramStart.h"
#include "common/ShippedResources.h"
#include "editor/EditorApp.h"

namespace {

// The program a desktop entry starts: folio32, which says where it is; else this one.
std::filesystem::path FrontProgram(const char* argv0) {
    if (const char* front = std::getenv(folio::cli::kProgramVariable); front && *front) {
        return front;
    }
    return folio::cli::OwnProgramPath(argv0);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Folio32's editor window (started by folio32).", "folio32"};
    folio::cli::EditorArguments args;
    folio::cli::AddEditorArguments(app, args);
    CLI11_PARSE(app, argc, argv);

    if (args.registerOnly) {
        std::string error;
        const auto written = folio::RegisterForUser(FrontProgram(argv[0]), error);
        for (const auto& file : written) std::cout << file.string() << '\n';
        if (!error.empty()) {
            std::cerr << "folio32: " << error << '\n';
            return 1;
        }
        return 0;
    }
    if (!folio::DisplayAvailable()) {
        std::cerr << folio::cli::kNoDisplayMessage;
        return 2;
    }
    folio::EditorOptions options;
    if (!args.site.empty()) options.site = args.site;
    if (!args.resources.empty()) options.resources = args.resources;
    options.shipped = folio::cli::ShippedResourceFolders(FrontProgram(argv[0]));
    return folio::RunEditor(argc, argv, options);
}
