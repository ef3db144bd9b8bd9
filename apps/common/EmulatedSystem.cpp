#include "common/EmulatedSystem.h"

#include <cstdlib>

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

}  // namespace folio::cli
