// setup's command line, shared by setup and by setup-wizard, the program setup starts with the
// same arguments to show its windows (so that an unattended run never loads Qt).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "setup/Install.h"

namespace folio::setup {

struct SetupOptions {
    bool unattended = false;
    std::string dest;
    std::string type = "typical";
    std::vector<int> select;
    std::string folder;
};

// Parses the command line into `options`. The status to exit with when the program ends here:
// 0 after --help, 2 after a usage error (said on standard error).
std::optional<int> ParseSetupOptions(CLI::App& app, SetupOptions& options, int argc, char** argv);

// The choices of an unattended run as the parsed options make them; nothing, with `error` set,
// when they contradict each other or hold text Windows-1252 cannot spell.
std::optional<InstallChoices> ChoicesOf(const CLI::App& app, const SetupOptions& options,
                                        std::string& error);

// Said, with exit status 2, when the wizard is asked for and no window can be shown.
inline constexpr const char* kNoDisplayMessage =
    "setup: no display is available for the installation wizard; setup --unattended installs "
    "without windows\n";

// The wizard, beside setup.
inline constexpr const char* kWizardProgram = "setup-wizard";

}  // namespace folio::setup
