// setup-wizard: setup with its windows. setup starts it in its own place, with its own
// arguments, when the installation is not unattended; the wizard asks for the choices itself.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <iostream>

#include "SetupCommandLine.h"
#include "common/EmulatedSystem.h"
#include "common/StderrMessages.h"
#include "qt/Display.h"
#include "setup/wizard/SetupGui.h"

using namespace folio;

int main(int argc, char** argv) {
    CLI::App app{"setup's installation wizard (started by setup)."};
    setup::SetupOptions options;
    if (auto status = setup::ParseSetupOptions(app, options, argc, argv)) return *status;
    if (!DisplayAvailable()) {
        std::cerr << setup::kNoDisplayMessage;
        return 2;
    }
    // Damaged files the system finds while the windows are up are said on standard error too.
    cli::StderrMessages sink(cli::kSetupMessages);
    const cli::OpenedSystem opened = cli::OpenEmulatedSystem({}, &sink);
    if (!opened.sys) {
        std::cerr << "setup: " << opened.error << "\n";
        return 1;
    }
    // The windows belong to setup, whichever program shows them.
    QCoreApplication::setApplicationName(QStringLiteral("setup"));
    QApplication windows(argc, argv);
    return setup::RunSetupWithWindows(*opened.sys);
}
