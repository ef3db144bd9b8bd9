/*
 * Runs an install: Prepare checks the Windows kind, reads folder locations from the registry and
 * loads the setup script; Install then chooses the modules, checks the destination and folder
 * name, opens the uninstall log and its journal, copies each file with its shortcut or Program
 * Manager item, and registers the uninstaller. Each change follows one order: announce it in the
 * journal with Intend, make it, then record it with Log, or withdraw the announcement with GiveUp
 * when it was not made. A failed write to the log or journal sets logFailed_, which later steps
 * check so that the run ends. At the end the journal is removed when no intent is left pending.
 */
#include "setup/Install.h"

#include <algorithm>
#include <cctype>

#include "platform/win/Registry.h"
#include "platform/win/SystemKeys.h"
#include "platform/win/VersionInfo.h"
#include "record/ProgmanClient.h"

namespace folio::setup {

using namespace folio::win;
using namespace folio::record;

namespace {

// The errors that mean a file could not be read at all, as opposed to having no version
// resource.
bool IsReadError(Dword e) {
    switch (e) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_ACCESS_DENIED:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_MORE_FILES:
        case ERROR_SHARING_VIOLATION:
        case ERROR_NETWORK_BUSY:
            return true;
        default:
            return false;
    }
}

bool IsNt(OsKind os) { return os == OS_NT4 || os == OS_NT351; }

// A root without a name, or with an empty one, is written to the log as HKEY_USERS.
std::string RootName(HKey root) {
    const char* name = RootKeyName(root);
    return name && *name ? name : "HKEY_USERS";
}

// "A\\B\\Name" gives key "A\\B" and name "Name"; a path without a backslash is all name, with an
// empty key.
void SplitAtLastBackslash(std::string_view path, std::string& key, std::string& name) {
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos) {
        key.clear();
        name = path;
    } else {
        key = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The fixed file information of a file's version resource; false when it cannot be read.
bool ReadFixedInfo(WinSystem& sys, std::string_view path, VsFixedFileInfo& info) {
    std::string block;
    return sys.GetFileVersionInfo(path, block) == ERROR_SUCCESS &&
           VerQueryFixedFileInfo(block, info);
}

}  // namespace

// A state outside 0 to 2 goes into the box as 0, and a two-state box shows the third state as
// ticked.
bool BoxTicked(int state) { return state == 1 || state == 2; }

namespace {

// A plain name is one path component: "Tools" passes, while "", ".", "..", "a\\b", "a/b" and "C:x"
// do not.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace

std::string VifBitNames(Dword bits) {
    static const std::pair<Dword, const char*> kNames[] = {
        {VIF_TEMPFILE, "VIF_TEMPFILE"},
        {VIF_MISMATCH, "VIF_MISMATCH"},
        {VIF_SRCOLD, "VIF_SRCOLD"},
        {VIF_DIFFLANG, "VIF_DIFFLANG"},
        {VIF_DIFFCODEPG, "VIF_DIFFCODEPG"},
        {VIF_DIFFTYPE, "VIF_DIFFTYPE"},
        {VIF_WRITEPROT, "VIF_WRITEPROT"},
        {VIF_FILEINUSE, "VIF_FILEINUSE"},
        {VIF_OUTOFSPACE, "VIF_OUTOFSPACE"},
        {VIF_ACCESSVIOLATION, "VIF_ACCESSVIOLATION"},
        {VIF_SHARINGVIOLATION, "VIF_SHARINGVIOLATION"},
        {VIF_CANNOTCREATE, "VIF_CANNOTCREATE"},
        {VIF_CANNOTDELETECUR, "VIF_CANNOTDELETECUR"},
        {VIF_CANNOTRENAME, "VIF_CANNOTRENAME"},
        {VIF_OUTOFMEMORY, "VIF_OUTOFMEMORY"},
        {VIF_CANNOTREADSRC, "VIF_CANNOTREADSRC"},
        {VIF_BUFFTOOSMALL, "VIF_BUFFTOOSMALL"},
        {VIF_CANNOTREADDST, "VIF_CANNOTREADDST"},
    };
    std::string text;
    for (const auto& [bit, name] : kNames) {
        if (bits & bit) text += name;
    }
    return text;
}

// A null observer is replaced by the run's own noObserver_, so observer_ is never null in the
// calls below.
SetupRun::SetupRun(WinSystem& sys, MessageSink& sink, InstallObserver* observer)
    : sys_(sys), sink_(sink), observer_(observer ? observer : &noObserver_) {}

void SetupRun::SetFolders(std::string destDir, std::string groupName) {
    destDir_ = std::move(destDir);
    groupName_ = std::move(groupName);
}

InstallOutcome SetupRun::Run(const InstallChoices& choices) {
    if (!Prepare()) return InstallOutcome::Ended;
    return Install(choices);
}

bool SetupRun::Prepare() {
    os_ = sys_.GetOsKind();
    // Only these three kinds of Windows are installed on; every other kind stops here.
    if (os_ != OS_WIN95 && os_ != OS_NT351 && os_ != OS_NT4) {
        sink_.Show("Unknown version of Windows. Install aborted.");
        return false;
    }
    if (!FindFolders()) return false;
    return LoadSetupScript(sys_, os_, script_, sink_);
}

WizardDefaults SetupRun::Defaults() {
    WizardDefaults d;
    d.welcomeText = "Lark Install for Windows95 and NT\r\n\r\nThis program will install " +
                    script_.productName + " on your PC.";
    d.destDir = programDir_ + "\\" + script_.productName;
    // Modules past the size of d.ticks get neither a name nor a tick in the wizard.
    for (std::size_t i = 0; i < script_.modules.size() && i < d.ticks.size(); ++i) {
        d.moduleNames.push_back(script_.modules[i].name);
        d.ticks[i] = script_.modules[i].typical;
    }
    d.folderName = script_.folderName;
    // On NT 3.51 the folders offered are Program Manager groups; elsewhere they are the subfolders
    // of the user's program folder, and a failed search leaves the list empty.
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

bool SetupRun::QueryRegistryString(HKey root, std::string_view path, std::string& out) {
    std::string keyPath, name;
    SplitAtLastBackslash(path, keyPath, name);
    HKey key;
    if (sys_.RegOpenKey(root, keyPath, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return false;
    RegValue value;
    // The value is read with room for kMaxPath + 1 bytes.
    const Dword e = sys_.RegQueryValue(key, name, value, kMaxPath + 1);
    sys_.RegCloseKey(key);
    if (e != ERROR_SUCCESS || (value.type != REG_SZ && value.type != REG_EXPAND_SZ)) return false;
    out = value.data;
    // Expanded text replaces the raw value only when expansion works and fits kMaxPath; otherwise
    // the unexpanded text is returned, still as success.
    if (value.type == REG_EXPAND_SZ) {
        std::string expanded;
        if (sys_.ExpandEnvironmentStrings(value.data, expanded) == ERROR_SUCCESS &&
            expanded.size() <= kMaxPath) {
            out = expanded;
        }
    }
    return true;
}

bool SetupRun::FindFolders() {
    static const char* kCv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
    const std::string cv = kCv;
    windowsDir_ = sys_.GetWindowsDirectory();
    systemDir_ = sys_.GetSystemDirectory();
    // NT 3.51 has no program files folder in the registry: "C:\\WINNT" gives programDir_ "C:", and
    // an empty Windows directory gives "C:" as well.
    if (os_ == OS_NT351) {
        programDir_ = windowsDir_.empty() ? std::string("C:") : windowsDir_.substr(0, 1) + ":";
        return true;
    }
    if (!QueryRegistryString(HKEY_LOCAL_MACHINE, cv + "ProgramFilesDir", programDir_)) {
        sink_.Show("Failed to get registery value for ProgramDir");
        return false;
    }
    // NT 4 takes the common program folder from the machine's Shell Folders and the user's from
    // User Shell Folders, whose value may need expanding.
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
    // On Windows 95 the same user value is read into both the user and the common program folder,
    // so either kind of shortcut goes to the same place.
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

std::optional<std::string> SetupRun::Compose(std::string_view path, std::string_view forWhat) {
    // A path over kMaxPath is refused with a message naming what is skipped; callers treat the
    // empty result as the end of that step.
    if (path.size() > kMaxPath) {
        sink_.Show("The path " + std::string(path) + " is longer than 259 characters; " +
                   std::string(forWhat) + " is skipped.");
        return std::nullopt;
    }
    return std::string(path);
}

void SetupRun::StopUnrecorded(const std::string& file, Dword error) {
    // Once set, Log and Intend return nothing, and Install and InstallFile end the run at their
    // next check.
    logFailed_ = true;
    sink_.Show("Failed to write the uninstall information file " + file + " (error " +
               std::to_string(error) + "). Install aborted.");
}

bool SetupRun::Log(const std::string& line) {
    // With no log open, nothing is written and false is returned.
    if (logFailed_ || !log_) return false;
    if (const Dword e = log_->WriteLine(line)) {
        StopUnrecorded(log_->Path(), e);
        return false;
    }
    return true;
}

std::optional<std::uint64_t> SetupRun::Intend(const JournalGuard& guard, const std::string& line,
                                              bool* diskFull) {
    // Without a log or journal there is no mark, so a later GiveUp does nothing.
    if (logFailed_ || !log_ || !journal_) return std::nullopt;  // a single step without a log
    std::uint64_t mark = 0;
    // The journal entry is tied to the log's current size, the place where the announced line
    // would be written.
    if (const Dword e = journal_->Intend(log_->Size(), guard, line, mark)) {
        // Only callers that pass diskFull get a full disk back as their own failure; for the
        // others it stops the run like any other journal error.
        if (diskFull && (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL)) {
            *diskFull = true;
            return std::nullopt;
        }
        StopUnrecorded(journal_->Path(), e);
        return std::nullopt;
    }
    return mark;
}

void SetupRun::GiveUp(std::optional<std::uint64_t> mark) {
    // Should this fail too, the intent stays; its guard keeps the uninstaller from taking back
    // what was never done.
    if (journal_ && mark) journal_->Cancel(*mark);
}

// Present fills stamp with size and last write time; not found or path not found mean Missing; any
// other error, such as access denied, is Unknown.
JournalGuard::Before SetupRun::StampOf(std::string_view path, FileStamp& stamp) {
    FileInfo info;
    const Dword e = sys_.GetFileAttributesEx(path, info);
    if (e == ERROR_SUCCESS) {
        stamp = {info.size, info.lastWrite};
        return JournalGuard::Before::Present;
    }
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? JournalGuard::Before::Missing
                                                                  : JournalGuard::Before::Unknown;
}

bool SetupRun::OpenLog() {
    // The journal's path is derived from the log's path, so both live in the destination folder.
    log_.emplace(sys_, destDir_ + "\\" + kLogFileName);
    journal_.emplace(sys_, JournalPathFor(log_->Path()));
    bool empty = false;
    if (log_->Open(empty) != ERROR_SUCCESS) {
        log_.reset();
        journal_.reset();
        sink_.Show("Failed to create Uninstall information file. Install aborted.");
        return false;
    }
    // A log with content is appended to, keeping the lines of earlier runs into the same folder.
    if (empty) {
        // A journal without its log belongs to a product that is gone: its records would be
        // read against the new log.
        if (const Dword e = journal_->Reset()) {
            StopUnrecorded(journal_->Path(), e);
            return false;
        }
        return Log(script_.productName) && Log(DirLine(destDir_));
    }
    return true;
}

std::string SetupRun::DestinationProblem(std::string_view dest) {
    const std::string shown(dest);
    // The destination must leave room for a backslash and the log file's name within kMaxPath.
    const std::size_t maxDest = kMaxPath - 1 - std::string_view(kLogFileName).size();
    if (dest.size() > maxDest) {
        return "The destination directory " + shown + " is longer than " + std::to_string(maxDest) +
               " characters.";
    }
    // Only a drive letter, a colon and a backslash are accepted, as in "D:\\"; "D:Apps" and
    // "\\\\server\\share" are refused.
    const bool drive = dest.size() >= 3 && std::isalpha(static_cast<unsigned char>(dest[0])) &&
                       dest[1] == ':' && dest[2] == '\\';
    if (!drive) {
        return "The destination directory " + shown +
               " is not a full path: it must begin with a drive, as C:\\Program Files does.";
    }
    // Every folder on the way: not empty (but for a closing backslash), none of the characters
    // a name cannot hold, not ending in a blank or a dot.
    std::string_view rest = dest.substr(3);
    // Each folder name is checked in turn: "C:\\Apps\\" passes with its empty last name, while
    // "C:\\Apps\\\\X" (empty middle name), "C:\\Apps." (trailing dot) and "C:\\A?b" fail.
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
    // The drive is tested through the attributes of its root, "C:\\" for "C:\\Apps".
    if (sys_.GetFileAttributesEx(dest.substr(0, 3), info) != ERROR_SUCCESS) {
        return "The drive " + std::string(dest.substr(0, 2)) + " of the destination directory " +
               shown + " does not exist.";
    }
    return {};
}

InstallOutcome SetupRun::Install(const InstallChoices& choices) {
    observer_->Status("Prepering to copy files");
    destDir_ = choices.destDir ? *choices.destDir : programDir_ + "\\" + script_.productName;
    groupName_ = choices.folderName ? *choices.folderName : script_.folderName;
    // The same limit as DestinationProblem, checked again on the directory finally chosen.
    const std::size_t maxDest = kMaxPath - 1 - std::string_view(kLogFileName).size();
    if (destDir_.size() > maxDest) {
        sink_.Show("The destination directory " + destDir_ + " is longer than " +
                   std::to_string(maxDest) + " characters. Install aborted.");
        return InstallOutcome::Ended;
    }
    int fileCount = 0;
    for (std::size_t i = 0; i < script_.modules.size(); ++i) {
        SetupModule& m = script_.modules[i];
        // Typical and minimum take the script's own flags; any other type uses the wizard's ticks,
        // or the typical flag when none were given, for the first ten modules and selects every
        // module past those.
        switch (choices.installType) {
            case kTypical:
                m.selected = m.typical != 0;
                break;
            case kMinimum:
                m.selected = m.minimum != 0;
                break;
            default:
                if (i < 10) {
                    const int tick = choices.ticks ? (*choices.ticks)[i] : m.typical;
                    m.selected = BoxTicked(tick);
                } else {
                    m.selected = 1;
                }
                break;
        }
        // fileCount is the number of progress steps, one per file of each selected module.
        if (m.selected) fileCount += static_cast<int>(m.files.size());
    }
    // On Windows 95 and NT 4 the name becomes a folder beside other programs' folders (and the
    // uninstaller removes it again), so it must be a plain name when a shortcut goes into it; on
    // NT 3.51 it only names a Program Manager group, whose items check it one by one.
    const bool makesShortcuts =
        std::any_of(script_.modules.begin(), script_.modules.end(), [](const SetupModule& m) {
            return m.selected && std::any_of(m.files.begin(), m.files.end(),
                                             [](const SetupFile& f) { return f.linkKind != 0; });
        });
    // A name over kMaxPath is refused everywhere; the plain-name check applies only when this run
    // makes at least one shortcut outside NT 3.51.
    if (groupName_.size() > kMaxPath ||
        (os_ != OS_NT351 && makesShortcuts && !IsPlainFileName(groupName_))) {
        sink_.Show("The program folder name \"" + groupName_ +
                   "\" is not a folder name of at most 259 characters. Install aborted.");
        return InstallOutcome::Ended;
    }

    const Dword e = sys_.CreateDirectory(destDir_);
    // A destination that exists already is used as it is; OpenLog logs it only when the log is
    // new.
    if (e != ERROR_SUCCESS && e != ERROR_ALREADY_EXISTS) {
        sink_.Show("Failed to create destination directory. Install aborted.");
        return InstallOutcome::Ended;
    }
    if (!OpenLog()) return InstallOutcome::Ended;

    fileCount_ = fileCount;
    failedFiles_ = 0;
    observer_->Range(static_cast<std::uint16_t>(fileCount));
    for (const SetupModule& m : script_.modules) {
        if (!m.selected) continue;
        observer_->Status("Copying files (" + m.name + ")...");
        for (const SetupFile& f : m.files) {
            observer_->File(f.target);
            skipped_ = false;
            // A file counts as failed unless InstallFile set skipped_ because the installed copy
            // was kept.
            if (!InstallFile(m, f) && !skipped_) ++failedFiles_;
            observer_->Step();
            // The run ends as soon as the log or journal could not be written, even in the middle
            // of a module.
            if (logFailed_) return InstallOutcome::Ended;
        }
    }

    observer_->File("");
    observer_->Status("Registering Uninstall program...");
    // The uninstall key is created key by key and each value is logged; each step runs only while
    // nothing has stopped the run.
    const std::string key = std::string(kUninstallKey) + "\\" + script_.productName;
    CreateRegistryKey(HKEY_LOCAL_MACHINE, key);
    if (!logFailed_)
        SetRegistryString(HKEY_LOCAL_MACHINE, key + "\\DisplayName", script_.productName);
    if (!logFailed_) {
        SetRegistryString(HKEY_LOCAL_MACHINE, key + "\\UninstallString",
                          destDir_ + "\\Uninstall.exe \"" + destDir_ + "\\" + kLogFileName + "\"");
    }
    if (logFailed_) return InstallOutcome::Ended;
    // Every intent of a complete run is logged or given up. Unless an earlier run was stopped
    // with one pending, the journal has nothing more to say.
    std::string logBytes, journalBytes;
    // Should either read fail, or an intent still be pending, the journal stays on disk for the
    // uninstaller.
    if (sys_.ReadFile(log_->Path(), logBytes) == ERROR_SUCCESS &&
        sys_.ReadFile(journal_->Path(), journalBytes) == ERROR_SUCCESS &&
        PendingIntents(logBytes, ReadJournal(journalBytes)).empty()) {
        journal_->Remove();
    }
    // Both writers are released before the final message.
    journal_.reset();
    log_.reset();
    sink_.Show(rebootNeeded_ ? "Installation complete. You must now reboot the machine."
                             : "Installation complete. You can now run the installed program.");
    return InstallOutcome::Complete;
}

int SetupRun::CreateRegistryKey(HKey root, std::string_view path) {
    // Key by key, so that every key this run creates is logged and the uninstaller, which
    // deletes one key per line, takes all of them away again.
    std::vector<std::string> parts;
    // A path that cannot be split, or has no parts, creates nothing and returns 0.
    if (!SplitKeyPath(path, parts) || parts.empty()) return 0;
    std::string sub;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Example: for parts {"A", "B", "C"} the loop visits "A", "A\\B" and "A\\B\\C", keeping
        // each one's parent for a possible deletion.
        const std::string parentPath = sub;
        sub += (i ? "\\" : "") + parts[i];
        const bool last = i + 1 == parts.size();
        HKey key;
        const Dword open = sys_.RegOpenKey(root, sub, KEY_QUERY_VALUE, key);
        if (open == ERROR_SUCCESS) {
            sys_.RegCloseKey(key);
            // An existing intermediate key is skipped; the last key is logged even when it exists,
            // though only a missing one is announced in the journal.
            if (!last) continue;
        } else if (open != ERROR_FILE_NOT_FOUND) {
            // Any open error other than not found ends the creation, leaving keys made so far
            // logged.
            return 0;
        }
        const std::string line = KeyLine(RootName(root), sub);
        std::optional<std::uint64_t> mark;
        if (open != ERROR_SUCCESS) {
            mark = Intend({}, line);
            if (logFailed_) return 0;
        }
        // A key that cannot be created withdraws its announcement.
        if (sys_.RegCreateKey(root, sub, KEY_SET_VALUE, key) != ERROR_SUCCESS) {
            GiveUp(mark);
            return 0;
        }
        sys_.RegCloseKey(key);
        if (!Log(line)) {
            // Unrecorded, the key would outlive the uninstaller: take it back.
            HKey parent;
            // Only a key this run created is deleted; an existing last key stays.
            if (open != ERROR_SUCCESS &&
                sys_.RegOpenKey(root, parentPath, KEY_WRITE, parent) == ERROR_SUCCESS) {
                sys_.RegDeleteKey(parent, parts[i]);
                sys_.RegCloseKey(parent);
            }
            return 0;
        }
    }
    return 1;
}

int SetupRun::SetRegistryString(HKey root, std::string_view path, std::string_view data) {
    std::string keyPath, name;
    SplitAtLastBackslash(path, keyPath, name);
    HKey key;
    // The key must exist already: nothing is created here.
    if (sys_.RegOpenKey(root, keyPath, KEY_WRITE, key) != ERROR_SUCCESS) return 0;
    if (sys_.RegSetValue(key, name, RegValue::Sz(std::string(data))) != ERROR_SUCCESS) {
        sys_.RegCloseKey(key);
        return 0;
    }
    // The log line holds the full path, value name included, under the key's root.
    const bool logged = Log(KeyLine(RootName(root), path));
    // A value that cannot be logged is deleted again, so nothing unlogged remains.
    if (!logged) sys_.RegDeleteValue(key, name);
    sys_.RegCloseKey(key);
    return logged ? 1 : 0;
}

Dword SetupRun::CopyVersionedFile(Dword flags, std::string_view srcName, std::string_view destName,
                                  std::string_view srcDir, std::string_view destDir,
                                  std::string_view curDir, std::string& tmpFile, Dword& tmpLen) {
    (void)tmpFile;
    tmpLen = 0;
    // A current folder without a backslash is treated as none: no existing copy is compared, set
    // aside or deleted.
    if (curDir.find('\\') == std::string_view::npos) curDir = {};
    const std::string src = std::string(srcDir) + "\\" + std::string(srcName);
    const std::string cur = std::string(curDir) + "\\" + std::string(destName);
    FileInfo srcInfo;
    if (sys_.GetFileAttributesEx(src, srcInfo) != ERROR_SUCCESS) return VIF_CANNOTREADSRC;

    FileInfo curInfo;
    // Forcing skips both the time and the version comparison.
    if (!curDir.empty() && !(flags & VIFF_FORCEINSTALL) &&
        sys_.GetFileAttributesEx(cur, curInfo) == ERROR_SUCCESS) {
        // A source no newer than the installed copy is old, whatever the versions say.
        if (srcInfo.lastWrite <= curInfo.lastWrite) return VIF_SRCOLD;
        Dword size = 0;
        Dword e = sys_.GetFileVersionInfoSize(src, size);
        const bool srcHasVersion = e == ERROR_SUCCESS && size != 0;
        // A source without a version resource is copied over a newer-dated copy; only read errors
        // stop it.
        if (!srcHasVersion && IsReadError(e)) return VIF_CANNOTREADSRC;
        if (srcHasVersion) {
            VsFixedFileInfo srcVer, curVer;
            if (!ReadFixedInfo(sys_, src, srcVer)) return VIF_CANNOTREADSRC;
            size = 0;
            e = sys_.GetFileVersionInfoSize(cur, size);
            const bool curHasVersion = e == ERROR_SUCCESS && size != 0;
            if (!curHasVersion && IsReadError(e)) return VIF_CANNOTREADDST;
            if (curHasVersion) {
                if (!ReadFixedInfo(sys_, cur, curVer)) return VIF_CANNOTREADSRC;
                const auto version = [](const VsFixedFileInfo& v) {
                    return (std::uint64_t{v.fileVersionMS} << 32) | v.fileVersionLS;
                };
                // An installed copy of the same or a higher version is kept.
                if (version(curVer) >= version(srcVer)) return VIF_MISMATCH | VIF_SRCOLD;
            }
        }
    }

    std::optional<std::string> aside;
    std::optional<std::uint64_t> asideMark;
    if (!curDir.empty() && !(flags & VIFF_DONTDELETEOLD)) {
        Dword attrError = ERROR_SUCCESS;
        const Dword attrs = sys_.GetFileAttributes(cur, &attrError);
        const bool readable = attrs != INVALID_FILE_ATTRIBUTES;
        // A copy whose attributes are missing because it, or its directory, does not exist
        // is not there to delete; the copy below reports what stands in the way.
        const bool absent =
            !readable && (attrError == ERROR_FILE_NOT_FOUND || attrError == ERROR_PATH_NOT_FOUND);
        if (readable && (attrs & FILE_ATTRIBUTE_READONLY)) {
            // A read-only copy is refused unless forced, in which case its read-only flag is
            // cleared first.
            if (!(flags & VIFF_FORCEINSTALL)) return VIF_WRITEPROT;
            sys_.SetFileAttributes(cur, attrs & ~FILE_ATTRIBUTE_READONLY);
        }
        // The existing copy is set aside rather than deleted, and dropped once the new one is
        // in place: a copy that fails puts it back, and so does the uninstaller when the run
        // is stopped in between. A deletion's errors are a move's.
        Dword e = ERROR_FILE_NOT_FOUND;
        if (!absent) {
            if (readable && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
                // A directory at the current path is treated as if its deletion were denied.
                e = ERROR_ACCESS_DENIED;
            } else {
                JournalGuard guard;
                guard.kind = JournalGuard::Kind::Aside;
                // The aside is announced before the move, so that a stopped run leaves the
                // uninstaller a record of where the old copy went.
                asideMark = Intend(guard, AsideLine(cur));
                if (logFailed_) return VIF_CANNOTDELETE;  // the run is being stopped
                aside = AsideName(cur);
                sys_.DeleteFile(*aside);  // left by a stopped run whose copy was done
                e = sys_.MoveFile(cur, *aside);
                if (e != ERROR_SUCCESS) {
                    // A failed move leaves no aside, so its announcement is withdrawn.
                    GiveUp(asideMark);
                    aside.reset();
                }
            }
        }
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) {
            // A copy whose attributes could not be read, or a system file, is reported in use,
            // which makes InstallFile schedule a replacement.
            if (!readable || (attrs & FILE_ATTRIBUTE_SYSTEM)) return VIF_FILEINUSE;
            switch (e) {
                case ERROR_PATH_NOT_FOUND:
                case ERROR_TOO_MANY_OPEN_FILES:
                case ERROR_OUTOFMEMORY:
                case ERROR_NO_MORE_FILES:
                case ERROR_SHARING_VIOLATION:
                case ERROR_NETWORK_BUSY:
                    return VIF_CANNOTDELETE;
                case ERROR_ACCESS_DENIED:
                    // With VIF_SRCOLD among these bits, InstallFile's first unforced call treats a
                    // denied or directory copy as kept and skips the file.
                    return VIF_CANNOTDELETE | VIF_FILEINUSE | VIF_SRCOLD | VIF_TEMPFILE;
                default:
                    break;
            }
        }
    }

    const std::string dest = std::string(destDir) + "\\" + std::string(destName);
    // The copy may overwrite the destination.
    const Dword e = sys_.CopyFile(src, dest, false);
    // The aside copy is deleted after a successful copy and moved back after a failed one; only
    // when that worked is the intent withdrawn, otherwise it stays for the uninstaller to restore.
    if (aside) {
        const Dword done =
            e == ERROR_SUCCESS ? sys_.DeleteFile(*aside) : sys_.MoveFile(*aside, cur);
        if (done == ERROR_SUCCESS) GiveUp(asideMark);
    }
    if (e == ERROR_SUCCESS) return 0;
    // Every failed copy shows this message before its error is turned into bits.
    sink_.Show("Copy failed.");
    switch (e) {
        case ERROR_FILE_NOT_FOUND:
            return VIF_CANNOTREADSRC;
        case ERROR_ACCESS_DENIED:
            return VIF_ACCESSVIOLATION;
        case ERROR_SHARING_VIOLATION:
            return VIF_SHARINGVIOLATION | VIF_FILEINUSE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            // As the system's version installer reports a full disk.
            return VIF_OUTOFSPACE;
        default:
            return VIF_CANNOTCREATE;
    }
}

int SetupRun::IncrementSharedCount(std::string_view path) {
    HKey key;
    const Dword e = sys_.RegOpenKey(HKEY_LOCAL_MACHINE, kSharedDllsKey,
                                    KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, key);
    if (e != ERROR_SUCCESS) {
        sink_.Show("Failed to open the registery counter for this shared file. Error = " +
                   std::to_string(e));
        return 0;
    }
    RegValue old;
    const bool hadValue = sys_.RegQueryValue(key, path, old) == ERROR_SUCCESS;
    // Example: an old count of 2 becomes 3 and the journal keeps 2; a file without a value starts
    // at 1.
    const Dword count = hadValue ? old.AsDword() + 1 : 1;
    // The value before goes into the journal: a counter raised by a run that was stopped before
    // its "inc" line is lowered by the uninstaller only when it still stands one above it.
    JournalGuard guard;
    guard.kind = JournalGuard::Kind::Count;
    if (hadValue) guard.count = old.AsDword();
    const auto mark = Intend(guard, CounterLine(path));
    // A journal that cannot be written stops the run and leaves the counter untouched.
    if (logFailed_) {
        sys_.RegCloseKey(key);
        return 0;
    }
    const bool written = sys_.RegSetValue(key, path, RegValue::Dw(count)) == ERROR_SUCCESS;
    if (!written) {
        // An "inc" line without a counter would leave the file behind at uninstall time.
        GiveUp(mark);
        sink_.Show("Failed to increment the registery counter for this shared file.");
        sys_.RegCloseKey(key);
        return 0;
    }
    // When the line cannot be logged the old count is restored, or the new value removed; 1 is
    // still returned, and callers find the failure in logFailed_.
    if (!Log(CounterLine(path))) {
        // The raise cannot be recorded: undo it.
        if (hadValue) {
            sys_.RegSetValue(key, path, old);
        } else {
            sys_.RegDeleteValue(key, path);
        }
    }
    sys_.RegCloseKey(key);
    return 1;
}

Dword SetupRun::CreateShellLink(std::string_view target, std::string_view shortcut,
                                std::string_view description) {
    const std::size_t slash = target.rfind('\\');
    // The shortcut starts in the target's folder; a target without a backslash is used as its own
    // folder.
    const std::string_view dir = slash == std::string_view::npos ? target : target.substr(0, slash);
    return sys_.CreateShortcut(target, shortcut, description, dir);
}

bool SetupRun::InstallFile(const SetupModule& m, const SetupFile& f) {
    if (logFailed_) return false;
    existingDir_.clear();
    sourceDir_ = sys_.GetCurrentDirectory();
    const std::string name(FileNamePart(f.target));
    const std::string srcName(FileNamePart(f.source));
    const std::size_t slash = f.target.rfind('\\');
    // "bin\\x.dll" gives sub "bin\\" and name "x.dll"; a target without a backslash gives an empty
    // sub.
    const std::string sub = slash == std::string::npos ? "" : f.target.substr(0, slash + 1);
    const std::string what = "the file " + f.target;

    // The existing copy is looked for in the Windows folder, System and System32, in that order;
    // the last one found becomes existingDir_, and more than one found brings a warning.
    if (m.system) {
        std::string text = "Warning. Multiple copies of the shared file " + name +
                           " is found in the following paths:";
        int count = 0;
        const std::pair<std::string, std::string> places[] = {
            {windowsDir_ + "\\" + name, windowsDir_},
            {windowsDir_ + "\\System\\" + name, windowsDir_ + "\\system"},
            {windowsDir_ + "\\System32\\" + name, windowsDir_ + "\\system32"},
        };
        for (const auto& [path, dir] : places) {
            // A place whose path is too long ends this file.
            if (!Compose(path, what)) return false;
            if (sys_.GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
                existingDir_ = dir;
                text += "\r\n" + path;
                ++count;
            }
        }
        if (count > 1) {
            text +=
                "\r\nThis can cause problems with this and other programs. Please consider "
                "appropriate actions to resolve this possible problem.";
            sink_.Show(text);
        }
    }

    fileDir_ = m.system ? systemDir_ : destDir_;
    if (!sub.empty()) {
        // With destDir_ "C:\\Prod" and sub "bin\\", fileDir_ becomes "C:\\Prod\\bin\\" and then,
        // without its last backslash, "C:\\Prod\\bin".
        if (fileDir_.empty() || fileDir_.back() != '\\') fileDir_ += '\\';
        fileDir_ += sub;
        fileDir_.pop_back();
    }
    const auto dest = Compose(fileDir_ + "\\" + name, what);
    if (!dest || !Compose(sourceDir_ + "\\" + srcName, what)) return false;
    if (!sub.empty()) {
        // A folder that is there already is not this run's to log, nor to announce: were it
        // announced and the run stopped, the uninstaller would remove it when empty.
        FileStamp unused;
        if (StampOf(fileDir_, unused) != JournalGuard::Before::Present) {
            // The folder is announced before it is made and logged after; a folder that cannot be
            // made withdraws its announcement and leaves the copy to report the error.
            const auto mark = Intend({}, DirLine(fileDir_));
            if (logFailed_) return false;
            if (sys_.CreateDirectory(fileDir_) == ERROR_SUCCESS) {
                // A folder that cannot be logged is removed again and the file stops.
                if (!Log(DirLine(fileDir_))) {
                    sys_.RemoveDirectory(fileDir_);
                    return false;
                }
            } else {
                GiveUp(mark);
            }
        }
    }
    // Without a copy found in a Windows folder, the comparison is made against the target itself.
    if (existingDir_.empty()) existingDir_ = fileDir_;

    // Only counted files on NT need to know whether the target was there before this run.
    const bool existedBefore = IsNt(os_) && (m.shared || m.system) &&
                               sys_.GetFileAttributes(*dest) != INVALID_FILE_ATTRIBUTES;
    // The copy is announced with what tells it apart from what was there: the target's stamp
    // before and the source's, which the copy keeps.
    const std::string fileLine = FileLine(m.shared, m.system, *dest);
    JournalGuard guard;
    guard.kind = JournalGuard::Kind::Copy;
    guard.before = StampOf(*dest, guard.old);
    FileStamp source;
    if (StampOf(sourceDir_ + "\\" + srcName, source) == JournalGuard::Before::Present) {
        guard.source = source;
    }
    bool diskFull = false;
    const auto mark = Intend(guard, fileLine, &diskFull);
    // The intent could not be written; nothing has been copied, so nothing is undone.
    if (diskFull) {
        // No room for a line of the journal is no room for the file either.
        sink_.Show("The file can not be copied due to insufficient disk space.");
        return false;
    }
    if (logFailed_) return false;
    std::string tmp;
    Dword tmpLen = 0;
    Dword r = CopyVersionedFile(0, srcName, name, sourceDir_, fileDir_, existingDir_, tmp, tmpLen);
    if (logFailed_) return false;
    // Example: the first call returns VIF_SRCOLD when the installed copy has the same or a higher
    // version; the file is skipped and does not count as failed.
    if (r & VIF_SRCOLD) {
        GiveUp(mark);
        skipped_ = true;  // the installed copy is newer: kept, which is no failure
        return false;
    }
    if (r & VIF_OUTOFSPACE) {
        GiveUp(mark);
        sink_.Show("The file can not be copied due to insufficient disk space.");
        return false;
    }
    // Any other refusal is retried with force, which skips the comparisons and clears a read-only
    // flag.
    if (r != 0) {
        r = CopyVersionedFile(VIFF_FORCEINSTALL, srcName, name, sourceDir_, fileDir_, existingDir_,
                              tmp, tmpLen);
        if (logFailed_) return false;
    }
    const bool copied = r == 0;
    // A copy in use, or one the forced call could not delete, is replaced at the next start
    // instead.
    if (r & (VIF_FILEINUSE | VIF_OUTOFMEMORY)) {
        const std::string src = sourceDir_ + "\\" + srcName;
        if (IsNt(os_)) {
            // On NT the move is delayed until reboot; a failed move is shown, but the file is
            // still logged below.
            if (sys_.MoveFileEx(src, *dest,
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED |
                                    MOVEFILE_DELAY_UNTIL_REBOOT) != ERROR_SUCCESS) {
                sink_.Show("MoveFileEx() failed.");
            } else {
                rebootNeeded_ = true;
            }
        } else {
            // The new copy waits beside the target; WININIT.INI renames it at the next start.
            const auto pending = Compose(*dest + ".tmp", what);
            if (!pending) {
                GiveUp(mark);
                return false;
            }
            // The renaming entry is written to the rename section of wininit.ini as target =
            // pending copy.
            if (sys_.CopyFile(src, *pending, false) != ERROR_SUCCESS ||
                sys_.WritePrivateProfileString("rename", *dest, *pending, "wininit.ini") !=
                    ERROR_SUCCESS) {
                GiveUp(mark);
                sys_.DeleteFile(*pending);
                sink_.Show("Failed to schedule the replacement of " + *dest +
                           " for the next restart.");
                return false;
            }
            rebootNeeded_ = true;
        }
    } else if (r != 0) {
        // The message lists the bits still set after the forced retry.
        GiveUp(mark);
        sink_.Show("Failed to install file: " + sourceDir_ + "\\" + srcName + " --> " + fileDir_ +
                   "\\" + name + "\r\nFlags = " + VifBitNames(r));
        return false;
    }

    int shared = m.shared;
    int system = m.system;
    if (IsNt(os_) && (m.shared || m.system)) {
        // A counter that cannot be raised, for a file that was not there before, leaves the file
        // logged as ordinary so the uninstaller still deletes it.
        if (!IncrementSharedCount(*dest) && !existedBefore) {
            // Uncounted, the file would be left behind by the uninstaller; nobody else can be
            // using a copy that this run put there first, so it is logged as an ordinary file.
            shared = system = 0;
        }
        if (logFailed_) {
            // Only a copy made now is deleted; a scheduled replacement is left as it is.
            if (copied) sys_.DeleteFile(*dest);
            return false;
        }
    }
    const std::string logged = FileLine(shared, system, *dest);
    if (!Log(logged)) {
        if (copied) sys_.DeleteFile(*dest);
        return false;
    }
    // The log holds a different line than the one announced, so the announcement is withdrawn.
    if (logged != fileLine) GiveUp(mark);  // logged as an ordinary file after all
    // A shortcut's failure does not fail the file; only a stopped run does.
    if (f.linkKind != 0) InstallShortcut(m, f, *dest);
    return !logFailed_;
}

void SetupRun::InstallShortcut(const SetupModule&, const SetupFile& f, const std::string& dest) {
    if (os_ == OS_NT351) {
        // The group's name is checked first; only a fine group lets the item's name be checked,
        // and the first problem found is reported.
        std::string problem = PmNameProblem(groupName_, true);
        std::string_view bad = groupName_;
        if (problem.empty()) {
            problem = PmNameProblem(f.linkName, false);
            bad = f.linkName;
        }
        if (!problem.empty()) {
            sink_.Show("The Program Manager name \"" + std::string(bad) + "\" " + problem +
                       "; no item is made for " + dest + ".");
            return;
        }
        // The item is logged before Program Manager is asked, so a failed request still leaves a
        // line for the uninstaller.
        if (!Log(ProgmanLine(groupName_, f.linkName))) return;
        // An item goes into the current group: without its own group shown, it would land in
        // another one.
        if (PmCreateGroup(sys_, sink_, groupName_)) PmAddItem(sys_, sink_, f.linkName, dest);
        return;
    }
    if (!IsPlainFileName(f.linkName)) {
        sink_.Show("The shortcut name \"" + f.linkName + "\" is not a file name; no shortcut is " +
                   "made for " + dest + ".");
        return;
    }
    // A link kind of 1 puts the shortcut under the user's program folder; any other kind puts it
    // under the common one.
    const std::string folder =
        (f.linkKind == 1 ? userProgramFolderDir_ : programFolderDir_) + "\\" + groupName_;
    const auto shortcut = Compose(folder + "\\" + f.linkName + ".lnk", "the shortcut");
    if (!shortcut) return;
    // The folder is logged before it is made, and whether it was made is not checked.
    if (!Log(DirLine(folder))) return;
    sys_.CreateDirectory(folder);
    JournalGuard guard;
    guard.kind = JournalGuard::Kind::Make;
    // The shortcut's stamp before this run goes into the announcement, so a stopped run tells a
    // shortcut it made from one already there.
    guard.before = StampOf(*shortcut, guard.old);
    Intend(guard, FileLine(0, 0, *shortcut));
    if (logFailed_) return;
    CreateShellLink(dest, *shortcut, script_.productName);
    // A shortcut that cannot be logged is deleted, so nothing unlogged remains.
    if (!Log(FileLine(0, 0, *shortcut))) sys_.DeleteFile(*shortcut);
}

}  // namespace folio::setup
