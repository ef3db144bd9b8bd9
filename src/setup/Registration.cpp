// Shortcuts and the registry: a program's shortcut (a Program Manager item on Windows NT 3.51),
// the registry values setup reads and writes, and the product's Uninstall registration.
#include "record/ProgmanClient.h"
#include "setup/Install.h"
#include "winsys/Registry.h"

namespace folio::setup {

using namespace folio::win;
using namespace folio::record;

namespace {

// Gives the root's name for a key's log line; a null or empty name from RootKeyName becomes
// "HKEY_USERS".
std::string RootName(HKey root) {
    const char* name = RootKeyName(root);
    return name && *name ? name : "HKEY_USERS";
}

// "A\B\C" splits into key "A\B" and name "C"; a path with no backslash gives an empty key and the
// whole path as the name.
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

}  // namespace

Dword SetupRun::CreateShellLink(std::string_view target, std::string_view shortcut,
                                std::string_view description) {
    const std::size_t slash = target.rfind('\\');
    // The working directory is the target's folder: "C:\Apps\run.exe" gives "C:\Apps". A target
    // without a backslash is used as its own working directory.
    const std::string_view dir = slash == std::string_view::npos ? target : target.substr(0, slash);
    return sys_.CreateShortcut(target, shortcut, description, dir);
}

StepResult SetupRun::InstallShortcut(const SetupFile& f, const std::string& dest) {
    if (os_ == OS_NT351) {
        // The group is checked before the item name, so the message names whichever of the two
        // fails first.
        std::string problem = PmNameProblem(groupName_, true);
        std::string_view bad = groupName_;
        if (problem.empty()) {
            problem = PmNameProblem(f.linkName, false);
            bad = f.linkName;
        }
        if (!problem.empty()) {
            sink_.Show("The Program Manager name \"" + std::string(bad) + "\" " + problem +
                       "; no item is made for " + dest + ".");
            return StepOutcome::Failed;
        }
        // On NT 3.51 the line is logged before the group and item are made, and is not announced;
        // if the log refuses it, Program Manager is never touched.
        if (const StepResult logged = record_.Log(ProgmanLine(groupName_, f.linkName)); !logged) {
            return logged;
        }
        // An item goes into the current group: without its own group shown, it would land in
        // another one.
        if (PmCreateGroup(sys_, sink_, groupName_)) PmAddItem(sys_, sink_, f.linkName, dest);
        return StepOutcome::Done;
    }
    if (!IsPlainFileName(f.linkName)) {
        sink_.Show("The shortcut name \"" + f.linkName + "\" is not a file name; no shortcut is " +
                   "made for " + dest + ".");
        return StepOutcome::Failed;
    }
    // A linkKind of 1 goes to the user's Programs folder, and any other kind goes to the common
    // one.
    const std::string folder =
        (f.linkKind == 1 ? userProgramFolderDir_ : programFolderDir_) + "\\" + groupName_;
    const auto shortcut = Compose(folder + "\\" + f.linkName + ".lnk", "the shortcut");
    if (!shortcut) return StepOutcome::Failed;
    // The folder is logged before it is made, so that it can be taken away again; the result of
    // CreateDirectory is ignored, and a folder that already exists is fine.
    if (const StepResult logged = record_.Log(DirLine(folder)); !logged) return logged;
    sys_.CreateDirectory(folder);
    JournalGuard guard;
    guard.kind = JournalGuard::Kind::Make;
    // The guard records whether something was already at the shortcut path, and its stamp, so that
    // the uninstaller can check it before taking back a shortcut that was announced but never
    // logged.
    guard.before = StampOf(sys_, *shortcut, guard.old);
    // The answer is Done whatever CreateShellLink returns; if the log refuses the line, undo
    // deletes the new .lnk.
    return record_.Change(
        {FileLine(0, 0, *shortcut), guard},
        [&] {
            CreateShellLink(dest, *shortcut, script_.productName);
            return StepOutcome::Done;
        },
        [&] { sys_.DeleteFile(*shortcut); });
}

// The last part of `path` is the value name. Only REG_SZ and REG_EXPAND_SZ count. An expandable
// value is replaced by its expansion only when the expansion succeeds and fits kMaxPath; otherwise
// the raw text is kept and true is still returned.
bool SetupRun::QueryRegistryString(HKey root, std::string_view path, std::string& out) {
    std::string keyPath, name;
    SplitAtLastBackslash(path, keyPath, name);
    HKey key;
    if (sys_.RegOpenKey(root, keyPath, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return false;
    RegValue value;
    const Dword e = sys_.RegQueryValue(key, name, value, kMaxPath + 1);
    sys_.RegCloseKey(key);
    if (e != ERROR_SUCCESS || (value.type != REG_SZ && value.type != REG_EXPAND_SZ)) return false;
    out = value.data;
    if (value.type == REG_EXPAND_SZ) {
        std::string expanded;
        if (sys_.ExpandEnvironmentStrings(value.data, expanded) == ERROR_SUCCESS &&
            expanded.size() <= kMaxPath) {
            out = expanded;
        }
    }
    return true;
}

StepResult SetupRun::CreateRegistryKey(HKey root, std::string_view path) {
    // Key by key, so that every key this run creates is logged and the uninstaller, which
    // deletes one key per line, takes all of them away again.
    std::vector<std::string> parts;
    // An empty or unsplittable path fails before any key is touched.
    if (!SplitKeyPath(path, parts) || parts.empty()) return StepOutcome::Failed;
    std::string sub;
    // "SOFTWARE\A\B" is opened as "SOFTWARE", then "SOFTWARE\A", then "SOFTWARE\A\B". Intermediate
    // keys that already exist are skipped, but the last key is always logged, and a failure to
    // open other than "not found" ends the walk.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string parentPath = sub;
        sub += (i ? "\\" : "") + parts[i];
        const bool last = i + 1 == parts.size();
        HKey key;
        const Dword open = sys_.RegOpenKey(root, sub, KEY_QUERY_VALUE, key);
        if (open == ERROR_SUCCESS) {
            sys_.RegCloseKey(key);
            if (!last) continue;
        } else if (open != ERROR_FILE_NOT_FOUND) {
            return StepOutcome::Failed;
        }
        const bool missing = open != ERROR_SUCCESS;
        RunRecord::Entry entry{KeyLine(RootName(root), sub)};
        // Only a key this run creates is announced: a stopped run's uninstaller must not take
        // back one that was there before.
        if (missing) entry.guard.emplace();
        const StepResult created = record_.Change(
            entry,
            [&] {
                if (sys_.RegCreateKey(root, sub, KEY_SET_VALUE, key) != ERROR_SUCCESS) {
                    return StepOutcome::Failed;
                }
                sys_.RegCloseKey(key);
                return StepOutcome::Done;
            },
            [&] {
                // Unrecorded, the key would outlive the uninstaller: take it back.
                HKey parent;
                if (missing &&
                    sys_.RegOpenKey(root, parentPath, KEY_WRITE, parent) == ERROR_SUCCESS) {
                    sys_.RegDeleteKey(parent, parts[i]);
                    sys_.RegCloseKey(parent);
                }
            });
        // Keys created before the failure stay logged, so the uninstaller still removes them.
        if (!created) return created;
    }
    return StepOutcome::Done;
}

StepResult SetupRun::SetRegistryString(HKey root, std::string_view path, std::string_view data) {
    std::string keyPath, name;
    SplitAtLastBackslash(path, keyPath, name);
    HKey key;
    // The key must already exist, so CreateRegistryKey has to run first. The log line carries the
    // full path, value name included.
    if (sys_.RegOpenKey(root, keyPath, KEY_WRITE, key) != ERROR_SUCCESS) return StepOutcome::Failed;
    // Not announced: a value goes with its key, which the run logs first.
    const StepResult set = record_.Change(
        {KeyLine(RootName(root), path)},
        [&] {
            return sys_.RegSetValue(key, name, RegValue::Sz(std::string(data))) == ERROR_SUCCESS
                       ? StepOutcome::Done
                       : StepOutcome::Failed;
        },
        [&] { sys_.RegDeleteValue(key, name); });
    // The key is closed only after Change returns, because both make and undo use it.
    sys_.RegCloseKey(key);
    return set;
}

StepResult SetupRun::RegisterUninstall() {
    const std::string key = std::string(kUninstallKey) + "\\" + script_.productName;
    // Only a Stopped result ends the registration early; after a Failed one the values are still
    // tried.
    if (const StepResult made = CreateRegistryKey(HKEY_LOCAL_MACHINE, key); made.Stopped()) {
        return made;
    }
    const StepResult name =
        SetRegistryString(HKEY_LOCAL_MACHINE, key + "\\" + kDisplayNameValue, script_.productName);
    if (name.Stopped()) return name;
    // For the destination "C:\Apps\Demo", the command is C:\Apps\Demo\Uninstall.exe followed by
    // the quoted path of the log inside that folder.
    return SetRegistryString(
        HKEY_LOCAL_MACHINE, key + "\\" + kUninstallStringValue,
        destDir_ + "\\Uninstall.exe \"" + destDir_ + "\\" + kLogFileName + "\"");
}

}  // namespace folio::setup
