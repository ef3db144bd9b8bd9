// winroot's command line: what the tool that looks after an emulated Windows system is asked to
// do, checked whole (and its texts put into Windows-1252) before the system is opened. The tool
// (apps/winroot) carries the command out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/WinTypes.h"

namespace folio::win {

enum class WinrootAction {
    Create,     // lay out a fresh system
    Info,       // its kind and main folders
    Host,       // the host path of a Windows path
    Win,        // the Windows path of a host path
    RegQuery,   // a value, or a key's values and subkeys
    RegSet,     // a value (the key is created)
    RegDelete,  // a value, or a key
    Fault,      // switch a fault on or off
    Faults,     // list the faults switched on
    Restart,    // carry out pending replacements
    Programs,   // list the installed programs
    Uninstall,  // start a program's UninstallString
};

enum class WinrootFault { InUse, AccessDenied, DiskFull, ProgmanStopped };

struct WinrootCommand {
    WinrootAction action = WinrootAction::Info;
    std::filesystem::path root;    // --root, instead of FOLIO32_WINROOT; empty: not given
    OsKind kindForNew = OS_OTHER;  // create --kind, instead of FOLIO32_WINVER; OS_OTHER: not given

    std::string windowsPath;         // host, and the path of an in-use or access fault
    std::filesystem::path hostPath;  // win

    std::string keyText;    // reg: the key as given, which messages name
    HKey key{};             // reg: its root key
    std::string keyPath;    // reg: the path below the root key
    std::string valueName;  // reg: empty for the key itself (query, delete), the default (set)
    RegValue value;         // reg set

    WinrootFault fault = WinrootFault::InUse;
    bool faultOn = false;
    std::string faultText;  // the fault as given, which messages name

    std::string program;  // uninstall: the program's key under Uninstall
    bool dryRun = false;  // uninstall: only show what would be started
};

// What a command line makes: a command, or the status to exit with and what to print (help on
// standard output, what is wrong on standard error).
struct WinrootParse {
    std::optional<WinrootCommand> command;
    int status = 0;
    std::string out;
    std::string err;
};

// `args` is the whole command line in UTF-8, the program's name first.
WinrootParse ParseWinrootCommand(const std::vector<std::string>& args);

// How winroot says that something failed, as a line: "winroot: WHAT: error N".
std::string WinrootFailure(std::string_view what, Dword error);

}  // namespace folio::win
