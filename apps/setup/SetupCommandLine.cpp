/*
 * Declares setup's options on a CLI11 app and parses them, then turns the parsed options into
 * install choices. ParseSetupOptions must run first, because ChoicesOf reads both the options and
 * the app's record of which options were actually given.
 */
#include "SetupCommandLine.h"

#include "platform/ArgumentText.h"

namespace folio::setup {

std::optional<int> ParseSetupOptions(CLI::App& app, SetupOptions& options, int argc, char** argv) {
    app.allow_windows_style_options(false);  // on Windows too, options are --name
    app.add_flag("--unattended", options.unattended,
                 "Install without the wizard, taking its defaults");
    app.add_option("--dest", options.dest, "Destination directory (a Windows path)");
    app.add_option("--type", options.type, "Installation type")
        ->check(CLI::IsMember({"typical", "minimum", "custom"}));
    app.add_option("--select", options.select,
                   "Modules to tick for a custom installation (1 = top box)")
        ->delimiter(',')
        ->check(CLI::Range(1, static_cast<int>(kModuleBoxes)));
    app.add_option("--folder", options.folder, "Program folder or Program Manager group");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        // Help and version give 0 from app.exit; any other parse error becomes 2, the usage
        // status.
        return rc == 0 ? 0 : 2;
    }
    return std::nullopt;
}

std::optional<InstallChoices> ChoicesOf(const CLI::App& app, const SetupOptions& options,
                                        std::string& error) {
    if (!options.select.empty() && options.type != "custom") {
        error = "--select needs --type custom";
        return std::nullopt;
    }
    InstallChoices choices;
    // An empty --dest is an empty destination, as an emptied edit field would be.
    if (app.count("--dest")) {
        choices.destDir = ArgumentText(options.dest, error);
        if (!choices.destDir) return std::nullopt;
    }
    if (app.count("--folder")) {
        choices.folderName = ArgumentText(options.folder, error);
        if (!choices.folderName) return std::nullopt;
    }
    // --type is checked against its three names, so anything but minimum and custom here is
    // typical.
    choices.installType = options.type == "minimum"  ? kMinimum
                          : options.type == "custom" ? kCustom
                                                     : kTypical;
    if (!options.select.empty()) {
        ModuleTicks ticks{};
        // Example: --select 1,3 ticks entries 0 and 2; a number given twice just ticks the same
        // entry again.
        for (int n : options.select) ticks[static_cast<std::size_t>(n - 1)] = 1;
        choices.ticks = ticks;
    }
    return choices;
}

}  // namespace folio::setup
