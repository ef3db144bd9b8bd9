// setup: installs the product described by Setup.inf in the current directory into Windows (on
// Windows the real system, elsewhere or with FOLIO32_WINROOT the emulated one it names), with
// the wizard or, with --unattended, without windows. The wizard is a program of its own,
// setup-wizard, started in this one's place: an unattended run never loads the window system's
// libraries.
#include <CLI/CLI.hpp>
#include <iostream>

#include "SetupCommandLine.h"
#include "common/EmulatedSystem.h"
#include "common/ProgramStart.h"
#include "common/StderrMessages.h"
#include "platform/CountText.h"
#include "platform/Host.h"
#include "qt/Display.h"

using namespace folio;

namespace {

// Runs the wizard beside this program with the same arguments and ends with its status.
int StartWizard(int argc, char** argv) {
    const auto wizard = cli::OwnProgramPath(argv[0]).parent_path() / setup::kWizardProgram;
    std::string reason;
    if (const std::optional<int> status = cli::RunInstead(wizard, argc, argv, {}, reason)) {
        return *status;
    }
    std::cerr << "setup: cannot start the installation wizard " << os::TextOfName(wizard) << ": "
              << reason << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Installs the product described by Setup.inf in the current directory."};
    setup::SetupOptions options;
    if (auto status = setup::ParseSetupOptions(app, options, argc, argv)) return *status;
    if (!options.unattended && !DisplayAvailable()) {
        std::cerr << setup::kNoDisplayMessage;
        return 2;
    }
    std::string error;
    const std::optional<setup::InstallChoices> choices = setup::ChoicesOf(app, options, error);
    if (!choices) {
        std::cerr << "setup: " << error << "\n";
        return 2;
    }
    if (!options.unattended) return StartWizard(argc, argv);

    cli::StderrMessages sink(cli::kSetupMessages);
    const cli::InstallSystem opened = cli::OpenInstallSystem(&sink);
    if (!opened.sys) {
        std::cerr << "setup: " << opened.error << "\n";
        return 1;
    }
    setup::SetupRun run(*opened.sys, sink);
    const bool complete = run.Run(*choices) == setup::InstallOutcome::Complete;
    if (run.FailedFiles() > 0) {
        std::cerr << run.FailedFiles() << " of "
                  << CountText(static_cast<std::size_t>(run.FileCount()), "file", "files")
                  << " could not be installed.\n";
        return 1;
    }
    return complete ? 0 : 1;
}
