// The installation run of setup: platform and folders, script, module choice, destination,
// uninstall log, the files of the selected modules, the uninstall registration and the final
// message. Its steps are defined beside it: InstallRun.cpp (the run), FileCopy.cpp (the copy
// decision and the copy of one file), SharedCounters.cpp and Registration.cpp (shortcuts, the
// registry and the uninstall registration); each answers with a StepResult.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Messages.h"
#include "record/InstallJournal.h"
#include "setup/FileCopy.h"
#include "setup/RunRecord.h"
#include "setup/SetupScript.h"
#include "setup/StepResult.h"
#include "winsys/WinSystem.h"

namespace folio::setup {

enum InstallType : int { kTypical = 0, kMinimum = 1, kCustom = 2 };

// The wizard has a box for each of the first ten modules; in a custom installation the modules
// after them are always installed.
inline constexpr std::size_t kModuleBoxes = 10;
// The tick state of each box.
using ModuleTicks = std::array<int, kModuleBoxes>;

// Whether `name` can be a file or folder of its own: not empty, not "." or "..", no separator.
bool IsPlainFileName(std::string_view name);

// What the wizard collects. Empty optionals take the wizard's defaults.
struct InstallChoices {
    std::optional<std::string> destDir;  // default: ProgramDir \ product name
    int installType = kTypical;
    std::optional<ModuleTicks> ticks;       // default: the modules' typical values
    std::optional<std::string> folderName;  // default: the script's folder name
};

// Whether a module box shows ticked for a tick state (1 and 2 tick it; anything else does not).
bool BoxTicked(int state);

// What the wizard's pages show before the user changes anything (taken after Prepare). The
// wizard checks none of it: what the user leaves there goes to the run as it stands.
struct WizardDefaults {
    std::string welcomeText;               // names the product
    std::string destDir;                   // ProgramDir \ product name
    std::vector<std::string> moduleNames;  // the modules that have a box, in list order
    ModuleTicks ticks{};                   // their typical values, as the boxes take them
    std::string folderName;                // the script's default folder name
    // The program folders of the user's Programs folder (Windows 95 and NT 4) or Program
    // Manager's groups (NT 3.51), as found; the wizard's list sorts them.
    std::vector<std::string> folders;
};

// Follows the run for a progress display. Called on the thread that calls Install, between
// the steps of the run; a display may repaint there.
class InstallObserver {
  public:
    virtual ~InstallObserver() = default;
    virtual void Status(std::string_view) {}
    virtual void File(std::string_view) {}
    virtual void Range(int) {}
    virtual void Step() {}
};

enum class InstallOutcome { Complete, Ended };

// One installation. The folders and choices are members here; the original kept them in
// process-wide buffers.
class SetupRun {
  public:
    SetupRun(win::WinSystem& sys, MessageSink& sink, InstallObserver* observer = nullptr);

    // The whole run, unattended: `choices` stand for what the wizard would have returned.
    InstallOutcome Run(const InstallChoices& choices);

    // The steps before the wizard: platform, folders, script. Failed after a message.
    StepResult Prepare();
    // What the wizard shows at first; after Prepare.
    WizardDefaults Defaults();
    // What is wrong with a destination the user typed, before anything is installed: a path
    // too long for the log beside it, a name no folder can have, a drive that does not exist.
    // The message names the path; empty when the destination can be used.
    std::string DestinationProblem(std::string_view dest);
    // The steps after it.
    InstallOutcome Install(const InstallChoices& choices);

    // Installs one file of a selected module: Done when it was installed or its replacement
    // scheduled, and logged; Kept when the installed copy is newer.
    StepResult InstallFile(const SetupModule& m, const SetupFile& f);
    // The copy decision and the copy, as the system's version installer makes them: 0 when the
    // file was copied, else VIF_ bits.
    win::Dword CopyVersionedFile(win::Dword flags, std::string_view srcName,
                                 std::string_view destName, std::string_view srcDir,
                                 std::string_view destDir, std::string_view curDir,
                                 std::string& tmpFile, win::Dword& tmpLen);
    // Raises a shared file's counter: Done when it was raised and logged; Failed (after a
    // message) when its key cannot be opened or it cannot be written.
    StepResult IncrementSharedCount(std::string_view path);
    win::Dword CreateShellLink(std::string_view target, std::string_view shortcut,
                               std::string_view description);
    // Creates a key, every missing level of it logged.
    StepResult CreateRegistryKey(win::HKey root, std::string_view path);
    // Sets a string value (`path` ends in its name) and logs it.
    StepResult SetRegistryString(win::HKey root, std::string_view path, std::string_view data);

    // State for the wizard and for tests.
    win::OsKind OsKind() const { return os_; }
    // The script as read; the run marks its selection on a copy of its own.
    const SetupScript& Script() const { return script_; }
    const std::string& ProgramDir() const { return programDir_; }
    const std::string& ProgramFolderDir() const { return programFolderDir_; }
    const std::string& UserProgramFolderDir() const { return userProgramFolderDir_; }
    const std::string& WindowsDir() const { return windowsDir_; }
    const std::string& SystemDir() const { return systemDir_; }
    const std::string& DestDir() const { return destDir_; }
    const std::string& GroupName() const { return groupName_; }
    bool RebootNeeded() const { return rebootNeeded_; }
    // The files of the selected modules, and how many of them could not be installed (a file
    // kept because the installed copy is newer is no failure).
    int FileCount() const { return fileCount_; }
    int FailedFiles() const { return failedFiles_; }
    // Whether Install was stopped because the uninstall log or its journal could not be
    // written.
    bool LogFailed() const { return endedUnrecorded_; }
    // For tests of single steps: sets what the run would have set.
    void SetFolders(std::string destDir, std::string groupName);
    void SetOsKind(win::OsKind os) { os_ = os; }
    // Opens the log in DestDir (writing its first two lines when it is new). Failed after a
    // message; Stopped when the journal beside it cannot be started afresh.
    StepResult OpenLog();

  private:
    bool FindFolders();
    bool QueryRegistryString(win::HKey root, std::string_view path, std::string& out);
    // Joins parts into a path; nothing (after a message naming the file) when it would not fit
    // 259 characters.
    std::optional<std::string> Compose(std::string_view path, std::string_view forWhat);
    struct CopyAnswer {
        win::Dword bits = 0;                  // as CopyVersionedFile answers
        StepResult step = StepOutcome::Done;  // Stopped: the journal refused the setting aside
    };
    CopyAnswer CopyVersioned(win::Dword flags, std::string_view srcName, std::string_view destName,
                             std::string_view srcDir, std::string_view destDir,
                             std::string_view curDir);
    // The installed copy of `dest` is in use: `src` replaces it at the next start. Done when
    // that is scheduled, and on Windows NT also when it could not be (after a message).
    RunRecord::Made ScheduleReplacement(const std::string& src, const std::string& dest,
                                        std::string_view what);
    // The module selection of `choices`; the number of files it selects.
    int SelectModules(const InstallChoices& choices);
    // The files of the selected modules, one step each.
    StepResult InstallFiles();
    StepResult InstallShortcut(const SetupFile& f, const std::string& dest);
    // The product's Uninstall key with its display name and command line.
    StepResult RegisterUninstall();
    // Ends Install because its record cannot be written.
    InstallOutcome EndUnrecorded();

    win::WinSystem& sys_;
    MessageSink& sink_;
    InstallObserver* observer_;
    InstallObserver noObserver_;
    RunRecord record_;
    win::OsKind os_ = win::OS_OTHER;
    SetupScript script_;
    std::string programDir_, programFolderDir_, userProgramFolderDir_, windowsDir_, systemDir_;
    std::string destDir_, groupName_;
    std::string sourceDir_, fileDir_, existingDir_;
    bool rebootNeeded_ = false;
    bool endedUnrecorded_ = false;
    int fileCount_ = 0;
    int failedFiles_ = 0;
};

}  // namespace folio::setup
