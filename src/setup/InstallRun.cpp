// The run: platform and folders, script, what the wizard shows, the destination, the module
// selection, then the steps in their order.
#include <algorithm>
#include <cctype>

#include "record/ProgmanClient.h"
#include "setup/Install.h"

namespace folio::setup {

using namespace folio::win;
using namespace folio::record;

// A state outside 0 to 2 goes into the box as 0, and a two-state box shows the third state as
// ticked.
bool BoxTicked(int state) { return state == 1 || state == 2; }

// True for a non-empty name other than "." and ".." that has no backslash, slash or colon, so it
// names one entry inside a folder and cannot reach outside it: "Demo" passes, while "..\x", "a/b"
// and "C:x" fail. Other characters are not checked here.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string_view::npos;
}

// A null observer is replaced by the member noObserver_, so observer_ is never null and Install
// calls it without checks; record_ writes through the same system and sink.
SetupRun::SetupRun(WinSystem& sys, MessageSink& sink, InstallObserver* observer)
    : sys_(sys), sink_(sink), observer_(observer ? observer : &noObserver_), record_(sys, sink) {}

void SetupRun::SetFolders(std::string destDir, std::string groupName) {
    destDir_ = std::move(destDir);
    groupName_ = std::move(groupName);
}

// Prepare fills os_, the folders and script_, all of which Install reads, so it must succeed
// first; when it fails, Install is not reached and the run ends.
InstallOutcome SetupRun::Run(const InstallChoices& choices) {
    if (!Prepare()) return InstallOutcome::Ended;
    return Install(choices);
}

// os_ is set first because FindFolders branches on it and LoadSetupScript takes it; any kind but
// the three listed stops the run before anything is read.
StepResult SetupRun::Prepare() {
    os_ = sys_.GetOsKind();
    if (os_ != OS_WIN95 && os_ != OS_NT351 && os_ != OS_NT4) {
        sink_.Show("Unknown version of Windows. Install aborted.");
        return StepOutcome::Failed;
    }
    if (!FindFolders()) return StepOutcome::Failed;
    return LoadSetupScript(sys_, os_, script_, sink_) ? StepOutcome::Done : StepOutcome::Failed;
}

// Needs a successful Prepare. The default destination is programDir_ plus the product name:
// "C:\Program Files" and "Demo" give "C:\Program Files\Demo", the same default Install uses when
// no destination is chosen.
WizardDefaults SetupRun::Defaults() {
    WizardDefaults d;
    d.welcomeText = "Lark Install for Windows95 and NT\r\n\r\nThis program will install " +
                    script_.productName + " on your PC.";
    d.destDir = programDir_ + "\\" + script_.productName;
    // Modules beyond the size of d.ticks get no name and no box in the wizard.
    for (std::size_t i = 0; i < script_.modules.size() && i < d.ticks.size(); ++i) {
        d.moduleNames.push_back(script_.modules[i].name);
        d.ticks[i] = script_.modules[i].typical;
    }
    d.folderName = script_.folderName;
    // The folder list holds Program Manager groups on NT 3.51, and otherwise the subfolders of the
    // user's Programs folder; a failed search leaves the list empty.
    if (os_ == OS_NT351) {
        PmListGroups(sys_, d.folders);
    } else {
        std::vector<FindData> found;
        if (sys_.FindFiles(userProgramFolderDir_ + "\\*", found) == ERROR_SUCCESS) {
            for (const FindData& f : found) {
                if ((f.attributes & FILE_ATTRIBUTE_DIRECTORY) && f.name != "." && f.name != "..") {
                    d.folders.push_back(f.name);
                }
            }
        }
    }
    return d;
}

bool SetupRun::FindFolders() {
    static const char* kCv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
    const std::string cv = kCv;
    windowsDir_ = sys_.GetWindowsDirectory();
    systemDir_ = sys_.GetSystemDirectory();
    if (os_ == OS_NT351) {
        // On NT 3.51 programDir_ is only the drive of the Windows directory: "C:\WINNT" gives
        // "C:", so the default destination becomes "C:\Demo". An empty Windows directory falls
        // back to "C:". The two program folder paths stay unset here.
        programDir_ = windowsDir_.empty() ? std::string("C:") : windowsDir_.substr(0, 1) + ":";
        return true;
    }
    if (!QueryRegistryString(HKEY_LOCAL_MACHINE, cv + "ProgramFilesDir", programDir_)) {
        sink_.Show("Failed to get registery value for ProgramDir");
        return false;
    }
    // NT 4 reads the common Programs folder from the machine's Shell Folders and the user's from
    // User Shell Folders, whose value may be REG_EXPAND_SZ and is expanded by QueryRegistryString.
    if (os_ == OS_NT4) {
        if (!QueryRegistryString(HKEY_LOCAL_MACHINE,
                                 cv + "Explorer\\Shell Folders\\Common Programs",
                                 programFolderDir_)) {
            sink_.Show("Failed to get registery value for ProgramFolderDir");
            return false;
        }
        if (!QueryRegistryString(
                HKEY_CURRENT_USER,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell "
                "Folders\\Programs",
                userProgramFolderDir_)) {
            sink_.Show("Failed to get registery value for UserProgramFolderDir");
            return false;
        }
        return true;
    }
    // On Windows 95 both program folder paths come from the same per-user value, so every shortcut
    // kind lands in the same folder.
    const char* userPrograms =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Programs";
    if (!QueryRegistryString(HKEY_CURRENT_USER, userPrograms, userProgramFolderDir_)) {
        sink_.Show("Failed to get registery value for UserProgramFolderDir");
        return false;
    }
    if (!QueryRegistryString(HKEY_CURRENT_USER, userPrograms, programFolderDir_)) {
        sink_.Show("Failed to get registery value for ProgramFolderDir");
        return false;
    }
    return true;
}

// Returns the path unchanged unless it is longer than kMaxPath; then the user is told that
// `forWhat` is skipped, and the caller skips only that one item.
std::optional<std::string> SetupRun::Compose(std::string_view path, std::string_view forWhat) {
    if (path.size() > kMaxPath) {
        sink_.Show("The path " + std::string(path) + " is longer than 259 characters; " +
                   std::string(forWhat) + " is skipped.");
        return std::nullopt;
    }
    return std::string(path);
}

// The log goes into destDir_, so the destination must be set and created before this is called.
StepResult SetupRun::OpenLog() { return record_.Open(destDir_, script_.productName); }

// Returns an empty string for an acceptable destination, otherwise the message to show. The checks
// run in order: length, drive prefix, each folder name, then whether the drive exists.
std::string SetupRun::DestinationProblem(std::string_view dest) {
    const std::string shown(dest);
    // The bound leaves room for a backslash and the log file name, so that dest + "\" + log name
    // still fits in kMaxPath.
    const std::size_t maxDest = kMaxPath - 1 - std::string_view(kLogFileName).size();
    if (dest.size() > maxDest) {
        return "The destination directory " + shown + " is longer than " + std::to_string(maxDest) +
               " characters.";
    }
    // Only "X:\" starts a full path: "C:", "C:Apps" and "\\server\share" are all rejected.
    const bool drive = dest.size() >= 3 && std::isalpha(static_cast<unsigned char>(dest[0])) &&
                       dest[1] == ':' && dest[2] == '\\';
    if (!drive) {
        return "The destination directory " + shown +
               " is not a full path: it must begin with a drive, as C:\\Program Files does.";
    }
    // Every folder on the way: not empty (but for a closing backslash), none of the characters
    // a name cannot hold, not ending in a blank or a dot.
    std::string_view rest = dest.substr(3);
    // Walks the names between backslashes. An empty name is allowed only at the end, so "C:\Apps\"
    // passes while "C:\Apps\\x" fails; for "C:\" the loop does not run at all.
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\\');
        const std::string_view name = rest.substr(0, cut);
        const bool last = cut == std::string_view::npos;
        const bool bad = (name.empty() && !last) || name == "." || name == ".." ||
                         (!name.empty() && (name.back() == ' ' || name.back() == '.')) ||
                         std::any_of(name.begin(), name.end(), [](char c) {
                             return static_cast<unsigned char>(c) < 0x20 ||
                                    std::string_view("<>:\"/|?*").find(c) != std::string_view::npos;
                         });
        if (bad) {
            return "The destination directory " + shown + " is not a name a folder can have.";
        }
        if (last) break;
        rest.remove_prefix(cut + 1);
    }
    win::FileInfo info;
    // Only the root of the drive is queried, so folders that do not exist yet are accepted.
    if (sys_.GetFileAttributesEx(dest.substr(0, 3), info) != ERROR_SUCCESS) {
        return "The drive " + std::string(dest.substr(0, 2)) + " of the destination directory " +
               shown + " does not exist.";
    }
    return {};
}

InstallOutcome SetupRun::Install(const InstallChoices& choices) {
    observer_->Status("Prepering to copy files");
    // Unset choices fall back to the same defaults that Defaults offers.
    destDir_ = choices.destDir ? *choices.destDir : programDir_ + "\\" + script_.productName;
    groupName_ = choices.folderName ? *choices.folderName : script_.folderName;
    const std::size_t maxDest = kMaxPath - 1 - std::string_view(kLogFileName).size();
    // Only the length is checked here; the drive and the folder names are not checked again.
    if (destDir_.size() > maxDest) {
        sink_.Show("The destination directory " + destDir_ + " is longer than " +
                   std::to_string(maxDest) + " characters. Install aborted.");
        return InstallOutcome::Ended;
    }
    // Must come before the group check, which reads each module's `selected` flag.
    const int fileCount = SelectModules(choices);
    // On Windows 95 and NT 4 the name becomes a folder beside other programs' folders (and the
    // uninstaller removes it again), so it must be a plain name when a shortcut goes into it; on
    // NT 3.51 it only names a Program Manager group, whose items check it one by one.
    const bool makesShortcuts =
        std::any_of(script_.modules.begin(), script_.modules.end(), [](const SetupModule& m) {
            return m.selected && std::any_of(m.files.begin(), m.files.end(),
                                             [](const SetupFile& f) { return f.linkKind != 0; });
        });
    // The length limit applies on every system. Plainness is required only off NT 3.51, and only
    // when a selected module has a file with a non-zero linkKind.
    if (groupName_.size() > kMaxPath ||
        (os_ != OS_NT351 && makesShortcuts && !IsPlainFileName(groupName_))) {
        sink_.Show("The program folder name \"" + groupName_ +
                   "\" is not a folder name of at most 259 characters. Install aborted.");
        return InstallOutcome::Ended;
    }

    const Dword e = sys_.CreateDirectory(destDir_);
    // An existing directory is accepted, so a run can install into a folder that is already there.
    if (e != ERROR_SUCCESS && e != ERROR_ALREADY_EXISTS) {
        sink_.Show("Failed to create destination directory. Install aborted.");
        return InstallOutcome::Ended;
    }
    if (const StepResult opened = OpenLog(); !opened) {
        // Stopped means the log was created but the journal or the first lines could not be
        // written; Failed means the log could not be created at all. A message has been shown in
        // both cases.
        return opened.Stopped() ? EndUnrecorded() : InstallOutcome::Ended;
    }

    fileCount_ = fileCount;
    failedFiles_ = 0;
    // The progress range is the selected file count, truncated to 16 bits.
    observer_->Range(static_cast<std::uint16_t>(fileCount));
    // Only a Stopped file ends the run here; Failed files are counted in failedFiles_ and copying
    // goes on.
    if (InstallFiles().Stopped()) return EndUnrecorded();

    observer_->File("");
    observer_->Status("Registering Uninstall program...");
    // Failed registration steps do not end the run. record_ is closed only when the run reaches
    // this point, so only a run that gets this far can remove its journal.
    if (RegisterUninstall().Stopped()) return EndUnrecorded();
    record_.Close();
    sink_.Show(rebootNeeded_ ? "Installation complete. You must now reboot the machine."
                             : "Installation complete. You can now run the installed program.");
    return InstallOutcome::Complete;
}

// Typical and minimum installs follow the module's flags. Otherwise the wizard's ticks decide,
// falling back to the typical flag when there are none, and modules beyond kModuleBoxes are always
// selected. Returns the total file count of the selected modules.
int SetupRun::SelectModules(const InstallChoices& choices) {
    int fileCount = 0;
    for (std::size_t i = 0; i < script_.modules.size(); ++i) {
        SetupModule& m = script_.modules[i];
        switch (choices.installType) {
            case kTypical:
                m.selected = m.typical != 0;
                break;
            case kMinimum:
                m.selected = m.minimum != 0;
                break;
            default:
                if (i < kModuleBoxes) {
                    const int tick = choices.ticks ? (*choices.ticks)[i] : m.typical;
                    // A typical value of 2 with no ticks selects the module, while 3 does not: the
                    // value is read just as the box reads it.
                    m.selected = BoxTicked(tick);
                } else {
                    m.selected = 1;
                }
                break;
        }
        if (m.selected) fileCount += static_cast<int>(m.files.size());
    }
    return fileCount;
}

// Works through the selected modules in script order. Step is called even for a failed file, so
// progress reaches the range given to Range; a Stopped file returns at once and leaves the
// remaining files uncopied.
StepResult SetupRun::InstallFiles() {
    for (const SetupModule& m : script_.modules) {
        if (!m.selected) continue;
        observer_->Status("Copying files (" + m.name + ")...");
        for (const SetupFile& f : m.files) {
            observer_->File(f.target);
            const StepResult r = InstallFile(m, f);
            if (r.Outcome() == StepOutcome::Failed || r.Stopped()) ++failedFiles_;
            observer_->Step();
            if (r.Stopped()) return r;
        }
    }
    return StepOutcome::Done;
}

// record_ is not closed on this path, so the journal is not removed and keeps its pending
// announcements.
InstallOutcome SetupRun::EndUnrecorded() {
    endedUnrecorded_ = true;
    return InstallOutcome::Ended;
}

}  // namespace folio::setup
