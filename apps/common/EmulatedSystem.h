// The emulated Windows system that setup, uninstall and winroot work on: the folder
// FOLIO32_WINROOT names, a new one laid out as the kind FOLIO32_WINVER names; winroot's options
// may name others.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Messages.h"
#include "winsys/EmulatedWinSystem.h"

namespace folio::cli {

struct SystemChoice {
    std::filesystem::path root;              // instead of FOLIO32_WINROOT; empty: not given
    win::OsKind kindForNew = win::OS_OTHER;  // instead of FOLIO32_WINVER; OS_OTHER: not given
    bool fresh = false;                      // only a folder that holds no system yet
};

struct OpenedSystem {
    enum class Failure {
        None,
        Environment,  // FOLIO32_WINVER names no kind, or no folder can be derived
        NotFresh,     // `fresh` was asked and the folder already holds a system
        Unusable,     // the folder or one of its files cannot be used
    };
    std::unique_ptr<win::EmulatedWinSystem> sys;
    Failure failure = Failure::None;
    std::string error;  // names the variable, the folder or the file
};

// Opens (and, when the folder is new or empty, lays out) the chosen system. `sink` is told
// about damaged files the system finds later.
OpenedSystem OpenEmulatedSystem(const SystemChoice& choice, MessageSink* sink);

// The system setup and uninstall change: on Windows the real one (the Win32 backend), unless
// FOLIO32_WINROOT names an emulated one, as tests do; elsewhere the emulated one
// OpenEmulatedSystem opens. `emulated` is the same system when it is the emulated one.
struct InstallSystem {
    std::unique_ptr<win::WinSystem> sys;  // null when it cannot be opened
    win::EmulatedWinSystem* emulated = nullptr;
    std::string error;
};
InstallSystem OpenInstallSystem(MessageSink* sink);

}  // namespace folio::cli
