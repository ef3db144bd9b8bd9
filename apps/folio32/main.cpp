// The folio32 program. With a subcommand it works on the command line; without one it starts
// the windowed editor, on the site given or on a new one.
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <vector>

#include "Commands.h"
#include "editor/EditorApp.h"

namespace {

constexpr const char* kVersion = "Folio32 0.4b";

// The program's own path, for the desktop entry.
std::filesystem::path ProgramPath(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::absolute(argv0, ec) : self;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace folio::cli;
    CLI::App app{"Folio32, a page generator for the World Wide Web.", "folio32"};
    app.set_version_flag("--version", kVersion, "Print the version and exit");
    app.require_subcommand(0, 1);
    std::string site, resources;
    bool registerOnly = false;
    app.add_option("SITE", site, "Open this site (.fol or .json) in the editor");
    app.add_option("--resources", resources,
                   "The folder that holds templates, images, lineimages, background and bullets "
                   "for the editor");
    app.add_flag("--register", registerOnly,
                 "Register folio32 for this user: a menu entry, the Folio Document type (*.fol) "
                 "and the icon, then exit");

    const std::vector<Command> commands = {
        AddConvertCommand(app),
        AddGenerateCommand(app),
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end with status 0; everything else is a usage error.
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }

    try {
        for (const Command& command : commands) {
            if (command.app->parsed()) return command.run();
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "folio32: not enough memory\n";
        return kExitFailed;
    } catch (const std::exception& e) {
        std::cerr << "folio32: " << e.what() << '\n';
        return kExitFailed;
    }

    if (registerOnly) {
        std::string error;
        const auto written = folio::RegisterForUser(ProgramPath(argv[0]), error);
        for (const auto& file : written) std::cout << file.string() << '\n';
        if (!error.empty()) {
            std::cerr << "folio32: " << error << '\n';
            return kExitFailed;
        }
        return kExitOk;
    }
    if (!folio::DisplayAvailable()) {
        std::cerr << "folio32: no display is available for the editor; \"folio32 generate\" and "
                     "\"folio32 convert\" work without one (see --help)\n";
        return kExitUsage;
    }
    folio::EditorOptions options;
    if (!site.empty()) options.site = site;
    if (!resources.empty()) options.resources = resources;
    options.shipped = {FOLIO32_BUILD_SHARE_DIR, FOLIO32_INSTALLED_SHARE_DIR};
    return folio::RunEditor(argc, argv, options);
}
