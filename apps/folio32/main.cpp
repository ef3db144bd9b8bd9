// The folio32 program. With a subcommand it works on the command line; without one it starts
// the windowed editor, on the site given or on a new one. The window is a program of its own,
// folio32-editor, started in this one's place: the command line never loads the window system's
// libraries.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "Commands.h"
#include "EditorArguments.h"
#include "common/CommandFailure.h"
#include "common/ProgramStart.h"
#include "platform/Host.h"
#include "qt/Display.h"

namespace {

constexpr const char* kVersion = "Folio32 0.4b";

// Runs folio32-editor with the same arguments, beside this program (the build) or in its
// libexec folder (installed), and ends with its status.
int StartEditor(int argc, char** argv) {
    const std::filesystem::path self = folio::cli::OwnProgramPath(argv[0]);
    const std::filesystem::path dir = self.parent_path();
    std::filesystem::path editor = dir / "folio32-editor";
    std::error_code ec;
    if (!std::filesystem::exists(editor, ec)) {
        editor = dir.parent_path() / "libexec" / "folio32" / "folio32-editor";
    }
    std::string reason;
    const std::optional<int> status = folio::cli::RunInstead(
        editor, argc, argv, {{folio::cli::kProgramVariable, folio::os::TextOfName(self)}}, reason);
    if (status) return *status;
    std::cerr << "folio32: cannot start the editor " << folio::os::TextOfName(editor) << ": "
              << reason << '\n';
    return folio::cli::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace folio::cli;
    CLI::App app{"Folio32, a page generator for the World Wide Web.", "folio32"};
    // Options are --name on every system: on Windows too "/site.fol" is a file.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", kVersion, "Print the version and exit");
    app.require_subcommand(0, 1);
    EditorArguments editorArgs;
    AddEditorArguments(app, editorArgs);

    const std::filesystem::path program = OwnProgramPath(argv[0]);
    std::vector<Command> commands = {
        AddConvertCommand(app),
        AddGenerateCommand(app, program),
        AddCheckCommand(app, program),
    };
#ifdef FOLIO32_FIND_COMMANDS
    commands.push_back(AddFindCommand(app));
    commands.push_back(AddReplaceCommand(app));
#endif
    commands.push_back(AddRenameCommand(app));
#ifdef FOLIO32_PUBLISH_COMMAND
    commands.push_back(AddPublishCommand(app, program));
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end with status 0; everything else is a usage error.
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }

    for (const Command& command : commands) {
        // Out of memory is no finding: check and find give 1 for what they found.
        if (command.app->parsed()) {
            return RunReportingFailure(command.run, "folio32", std::cerr,
                                       {.noMemory = kExitUsage, .other = kExitFailed});
        }
    }

    if (!editorArgs.registerOnly && !folio::DisplayAvailable()) {
        std::cerr << folio::cli::kNoDisplayMessage;
        return kExitUsage;
    }
    return StartEditor(argc, argv);
}
