// uninstall [LOGPATH]: removes an installation by replaying its uninstall log in Windows (on
// Windows the real system, elsewhere or with FOLIO32_WINROOT the emulated one it names). LOGPATH
// is a Windows path of that system, or (emulated) a path of the host. An argument that begins with
// "/" is an option (all are unknown, as they always were) unless it holds a second "/": then it is
// an absolute host path.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "common/EmulatedSystem.h"
#include "common/StderrMessages.h"
#include "platform/ArgumentText.h"
#include "platform/CodePage.h"
#include "uninstall/Uninstaller.h"

using namespace folio;
namespace fs = std::filesystem;

namespace {

class StdConsole : public uninstall::Console {
  public:
    void Write(std::string_view text) override { std::cout << Cp1252ToUtf8(text) << std::flush; }
    int ReadChar() override {
        const int c = std::getchar();
        return c == EOF ? -1 : c;
    }
    void DiscardInput() override {
        int c;
        do {
            c = std::getchar();
        } while (c != EOF && c != '\n');
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        auto text = ArgumentText(argv[i], error);
        if (!text) {
            // No log can have such a name: it cannot be opened.
            std::cerr << "uninstall: " << error << "\n";
            return uninstall::kExitNoLog;
        }
        args.push_back(*text);
    }
    uninstall::UninstallArguments parsed = uninstall::ParseUninstallArguments(args);

    // Messages of the system (a damaged file found) as lines of their own, as they come.
    cli::StderrMessages sink(cli::kUninstallMessages);
    const cli::InstallSystem opened = cli::OpenInstallSystem(&sink);
    if (!opened.sys) {
        std::cerr << "uninstall: " << opened.error << "\n";
        return 1;
    }
    // The real system knows a running program's files as in use by itself, and has no host
    // paths; the emulated one is told.
    win::EmulatedWinSystem* emulated = opened.emulated;
    if (parsed.hostPath && emulated) {
        const auto win = emulated->WindowsPath(fs::path(Cp1252ToUtf8(parsed.logPath)));
        if (win) parsed.windowsPath = *win;
    }
    // Like any running program, this one cannot be deleted while it runs when it was started
    // from inside the system (as Add/Remove Programs starts Uninstall.exe).
    std::error_code ec;
    std::optional<std::string> self;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && emulated) self = emulated->WindowsPath(exe);
    const bool inside = self && self->size() > 2 && (*self)[0] == 'C' && (*self)[1] == ':';
    if (inside) emulated->SetFileInUse(*self, true);
    StdConsole console;
    const int rc = uninstall::RunUninstall(*opened.sys, console, parsed);
    if (inside) emulated->SetFileInUse(*self, false);
    return rc;
}
