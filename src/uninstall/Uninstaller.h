// The uninstaller: asks for confirmation on the console and replays an uninstall log in reverse,
// deleting files, lowering shared-file counters, deleting registry keys, directories and
// Program Manager items, and finally the log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"
#include "platform/win/WinSystem.h"
#include "record/InstallJournal.h"
#include "record/UninstallLog.h"

namespace folio::uninstall {

// The console the uninstaller talks through. Texts are written as they are, without a line end
// added.
class Console {
  public:
    virtual ~Console() = default;
    virtual void Write(std::string_view text) = 0;
    // One character of input; EOF (-1) when there is none.
    virtual int ReadChar() = 0;
    // Drops what is left of the line being typed.
    virtual void DiscardInput() = 0;
};

enum ExitCode : int { kExitDone = 0, kExitNoLog = 1, kExitDeclined = 2 };

struct UninstallArguments {
    std::string logPath = ".UnInst.inf";  // as given, and so named in messages
    bool hostPath = false;                // the log path is a path of the host, not of Windows
    // For a host path: the same file as a path of the Windows system, empty when it lies
    // outside that system (then it cannot be opened). Filled in by the program.
    std::string windowsPath;
    std::vector<std::string> unknown;  // "/" options, reported and ignored
};

// Reads the arguments after the program's name. One that begins with "/" is an option, which is
// unknown, unless it names a host path: it holds a second "/" ("/home/me/.UnInst.inf"). Every
// other argument replaces the log path; the last one wins.
UninstallArguments ParseUninstallArguments(const std::vector<std::string>& args);

// The whole run, on the log named by the arguments. Returns the exit code.
int RunUninstall(win::WinSystem& sys, Console& console, const UninstallArguments& args);

// Lowers a shared file's counter; at zero deletes the file and its counter. False when a step
// failed (the counter could not be read or written, or the file not deleted).
bool DecrementSharedCount(win::WinSystem& sys, std::string_view path);
// Deletes the key named by a key line's text ("HKEY_LOCAL_MACHINE SOFTWARE\...\Name"). False
// when nothing was deleted.
bool DeleteRegistryKey(win::WinSystem& sys, std::string_view text);
// Deletes a Program Manager item ("group@item"), and its group when that is then empty. False
// when the item could not be deleted.
bool RemoveProgmanItem(win::WinSystem& sys, Console& console, std::string_view text);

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

// The longest key path the uninstaller acts on.
inline constexpr std::size_t kMaxKeyPath = 263;

}  // namespace folio::uninstall
