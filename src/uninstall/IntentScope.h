// Where the uninstaller may take back what the log and the journal beside it name: only where
// setup itself writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "record/InstallJournal.h"
#include "record/UninstallLog.h"
#include "winsys/WinSystem.h"

namespace folio::uninstall {

// The folders setup writes to. The log and the journal are files that anything may have
// changed: a line of either acts only where setup could have written it, never on another drive
// reached from them (Z: is the host's, \\server\share a network's), never through a symbolic
// link. Inside the destination and the program folders the product is at home; in the system
// folder a file goes only when the log says setup counted it and its counter reaches zero. A
// file setup could not count there stays (Windows 95 and NT 3.51 have no counters): the log
// names it as a shared or system file, never as an ordinary one.
struct IntentScope {
    std::string destination;                  // the log's folder
    std::vector<std::string> programFolders;  // the Programs folders of the Start menu
    std::string systemDir;                    // counted files (and see below)
    std::string windowsDir;                   // setup looks for an existing copy there too
    std::vector<std::string> loggedFolders;   // the folders of the log's "dir" lines
    std::vector<std::string> counted;         // the files of the log's "inc" lines
    std::string registration;                 // the product's Uninstall key, under HKLM
    bool levelsAboveAreSetups = false;        // the keys above it are made by setup (NT 3.51)
};
IntentScope IntentScopeFor(win::WinSystem& sys, std::string_view logFile,
                           const record::UninstallLogContents& log);

// Which of the folders setup writes holds a path; the deepest one wins (a destination of C:\ does
// not hold the system folder). `None` for an empty path, which names nothing.
enum class Place { None, Destination, ProgramFolder, SystemFolder, Elsewhere };
Place PlaceOf(const IntentScope& scope, std::string_view path);

// Whether `path` lies below `folder`, as Windows reads both.
bool Below(std::string_view path, std::string_view folder);
// Whether the log has an "inc" line for `path`.
bool LogCounts(const IntentScope& scope, std::string_view path);

// Whether a log line acts only where setup writes its kind: a folder in the destination or a
// program folder, or in the system folder with a counted file below it; a file in the
// destination or a shortcut in a program folder; a counter of a file in the destination or the
// system folder. Keys, Program Manager items and
// lines that act on nothing are not files: always.
bool LogLineInScope(const IntentScope& scope, std::string_view line);
// Whether a pending intent's line is one that setup writes in `scope`: a folder as a log line's,
// but for the program folders (setup logs those unannounced); a copy in the destination, or a
// counted one in the system folder; a counter raised for one of `countedCopies` (the counted copies
// announced before it); an existing copy set aside where setup looks for one; a shortcut in the
// destination, or in a program folder that the log names; the product's registration or, on Windows
// NT 3.51, a level above it that setup made there.
bool IntentInScope(const IntentScope& scope, const record::PendingIntent& intent,
                   const std::vector<std::string>& countedCopies);

// The verdicts on a whole replay, one for each line of `log.lines` and each of `pending`: true
// for a line in scope that reaches no file through a symbolic link. The counted copies are those
// announced that are there now with their source's size and time.
struct ScopeVerdicts {
    std::vector<bool> lines;
    std::vector<bool> intents;
};
ScopeVerdicts VerdictsOf(win::WinSystem& sys, const IntentScope& scope,
                         const record::UninstallLogContents& log,
                         const std::vector<record::PendingIntent>& pending);

// Whether the file a pending intent announced is there and was put there by the product: a copy
// has the source's size and time. A target whose state before is unknown, or a copy whose
// source could not be read, is never taken for the product's. The journal can copy any file's
// stamp: this tells a change made from one never made, not the product's file from another's.
bool MadeByProduct(win::WinSystem& sys, const record::JournalGuard& g, std::string_view path);
// The file or folder an intent's line names (the reader has checked its shape).
std::string_view IntentTarget(std::string_view line);

}  // namespace folio::uninstall
