/*
 * Chooses which emulated Windows system to open, opens it, and returns it with a failure kind and
 * a message. OpenEmulatedSystem starts from the environment's settings, lets a non-empty root and
 * a kind other than OS_OTHER in the SystemChoice replace them, and refuses a folder that already
 * holds winroot.json when `fresh` is set. OpenInstallSystem uses it too, except on Windows when
 * FOLIO32_WINROOT is unset or empty, where it opens the real Win32 system.
 */
#include "common/EmulatedSystem.h"

#include <cstdlib>

#ifdef _WIN32
#include "winsys/win32/Win32WinSystem.h"
#endif

namespace folio::cli {

OpenedSystem OpenEmulatedSystem(const SystemChoice& choice, MessageSink* sink) {
    OpenedSystem opened;
    win::WinRootSettings settings;
    auto lookup = [](const char* name) -> const char* { return std::getenv(name); };
    if (!win::WinRootSettings::FromEnvironment(lookup, settings, opened.error)) {
        opened.failure = OpenedSystem::Failure::Environment;
        return opened;
    }
    if (!choice.root.empty()) settings.root = choice.root;
    if (choice.kindForNew != win::OS_OTHER) settings.kindForNew = choice.kindForNew;
    if (choice.fresh && std::filesystem::exists(settings.root / "winroot.json")) {
        opened.failure = OpenedSystem::Failure::NotFresh;
        opened.error = settings.root.string() + " is already a system";
        return opened;
    }
    opened.sys =
        win::EmulatedWinSystem::Open(settings.root, settings.kindForNew, opened.error, sink);
    if (!opened.sys) opened.failure = OpenedSystem::Failure::Unusable;
    return opened;
}

InstallSystem OpenInstallSystem(MessageSink* sink) {
    InstallSystem opened;
#ifdef _WIN32
    const char* root = std::getenv("FOLIO32_WINROOT");
    if (!root || !*root) {
        opened.sys = win::Win32WinSystem::Open(opened.error);
        return opened;
    }
#endif
    OpenedSystem emulated = OpenEmulatedSystem({}, sink);
    // The raw pointer is taken before the move, and stays valid: the move hands the object to
    // opened.sys and does not destroy it.
    opened.emulated = emulated.sys.get();
    opened.sys = std::move(emulated.sys);
    opened.error = std::move(emulated.error);
    return opened;
}

}  // namespace folio::cli
