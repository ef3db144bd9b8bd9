// The changes a stopped setup announced in its journal but never logged, and where the
// uninstaller may take them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winsys/WinSystem.h"
#include "record/InstallJournal.h"
#include "record/UninstallLog.h"
#include "uninstall/Console.h"

namespace folio::uninstall {

// Where the unfinished changes of a stopped setup may be taken back: only where setup itself
// writes. The journal is a file beside the log that anything may have changed; it never makes
// the uninstaller do more than the log could.
struct IntentScope {
    std::string destination;                 // the log's folder
    std::string windowsDir;                  // and its drive: never another one (Z: is the host)
    std::string systemDir;                   // counted files only
    std::vector<std::string> loggedFolders;  // the folders of "dir" lines: the program folders
    std::string registration;                // the product's Uninstall key, under HKLM
    bool levelsAboveAreSetups = false;       // the keys above it are made by setup (NT 3.51)
};
IntentScope IntentScopeFor(win::WinSystem& sys, std::string_view logFile,
                           const record::UninstallLogContents& log);
// Whether a pending intent's line is one that setup writes in `scope`: a folder inside the
// destination or the system folder; a copy in the destination, or a counted one in the system
// folder; a counter raised for one of `countedCopies` (the counted copies announced before it);
// an existing copy set aside where setup looks for one; a shortcut in a logged folder; the
// product's registration or, on Windows NT 3.51, a level above it that setup made there.
bool IntentInScope(const IntentScope& scope, const record::PendingIntent& intent,
                   const std::vector<std::string>& countedCopies);
// The intents of `pending` in scope that reach no file through a symbolic link; each other one
// is reported on the console. The counted copies are those announced that are there now with
// their source's size and time.
std::vector<record::PendingIntent> IntentsInScope(win::WinSystem& sys, Console& console,
                                                  const IntentScope& scope,
                                                  std::vector<record::PendingIntent> pending);

// Whether the file a pending intent announced is there and was put there by the product: a copy
// has the source's size and time. A target whose state before is unknown, or a copy whose
// source could not be read, is never taken for the product's.
bool MadeByProduct(win::WinSystem& sys, const record::JournalGuard& g, std::string_view path);
// The file or folder an intent's line names (the reader has checked its shape).
std::string_view IntentTarget(std::string_view line);

}  // namespace folio::uninstall
