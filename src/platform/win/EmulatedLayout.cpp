// The layout of a fresh system of each kind: its folders, its registry and its environment.
#include <algorithm>

#include "platform/win/EmulatedInternal.h"
#include "platform/win/ProgMan.h"
#include "platform/win/Registry.h"
#include "platform/win/RootState.h"
#include "platform/win/SystemKeys.h"

namespace fs = std::filesystem;

namespace folio::win {

using namespace emulated;

namespace {

// The Windows and system folders of each kind, as fresh installations had them.
const char* WindowsDirOf(OsKind kind) {
    // Only OS_WIN95 and OS_NT351 have folders of their own; OS_NT4 and any other kind fall to the
    // default and get C:\WINNT.
    switch (kind) {
        case OS_WIN95:
            return "C:\\WINDOWS";
        case OS_NT351:
            return "C:\\WINNT35";
        default:
            return "C:\\WINNT";
    }
}

// The same three-way choice as WindowsDirOf, so for each kind the system folder lies inside the
// Windows folder returned for that kind.
const char* SystemDirOf(OsKind kind) {
    switch (kind) {
        case OS_WIN95:
            return "C:\\WINDOWS\\SYSTEM";
        case OS_NT351:
            return "C:\\WINNT35\\system32";
        default:
            return "C:\\WINNT\\system32";
    }
}

}  // namespace

// Builds a fresh root for `kind` in two stages: it first collects the folders and a registry tree
// in memory, then creates drive C:, each folder in order, the registry file and finally the state
// file. The first failure stops it with that error, and folders already made stay on disk.
Dword EmulatedWinSystem::Layout(OsKind kind) {
    RootState state;
    state.kind = kind;
    // Windows 95 has no user name; the NT kinds get Administrator, whose name the NT4 profile
    // folder below is built from.
    state.user = kind == OS_WIN95 ? "" : "Administrator";
    kind_ = kind;
    // user_ is set here and not after the layout, because the NT4 branch builds the profile path
    // `mine` from it.
    user_ = state.user;
    const std::string win = WindowsDirOf(kind);
    std::vector<std::string> dirs = {win, SystemDirOf(kind)};
    RegistryTree reg;
    // Both helpers create every missing key along the path (Find with true); `set` then stores one
    // value in the last key, `key` only makes the key exist.
    auto set = [&](HKey root, const char* path, const char* name, RegValue v) {
        std::vector<std::string> parts;
        SplitKeyPath(path, parts);
        reg.Find(root, parts, true)->SetValue(name, std::move(v));
    };
    auto key = [&](HKey root, const char* path) {
        std::vector<std::string> parts;
        SplitKeyPath(path, parts);
        reg.Find(root, parts, true);
    };
    const char* cv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    const std::string hkcuShell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
    const std::string shellFolders = hkcuShell + "\\Shell Folders";
    const std::string userShellFolders = hkcuShell + "\\User Shell Folders";
    const std::string hklmShell = std::string(cv) + "\\Explorer\\Shell Folders";
    const std::string hklmUserShell = std::string(cv) + "\\Explorer\\User Shell Folders";
    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes");
    key(HKEY_LOCAL_MACHINE, kSessionManager);
    // Program Files, its registry values and the two empty keys belong to Windows 95 and NT4 only,
    // not to NT 3.51.
    if (kind == OS_WIN95 || kind == OS_NT4) {
        dirs.insert(dirs.end(), {"C:\\Program Files", "C:\\Program Files\\Common Files"});
        set(HKEY_LOCAL_MACHINE, cv, "ProgramFilesDir", RegValue::Sz("C:\\Program Files"));
        set(HKEY_LOCAL_MACHINE, cv, "CommonFilesDir",
            RegValue::Sz("C:\\Program Files\\Common Files"));
        key(HKEY_LOCAL_MACHINE, kSharedDllsKey);
        key(HKEY_LOCAL_MACHINE, kUninstallKey);
    }
    if (kind == OS_WIN95) {
        const std::string menu = win + "\\Start Menu";
        dirs.insert(dirs.end(), {win + "\\COMMAND", win + "\\TEMP", win + "\\Desktop", menu,
                                 menu + "\\Programs", menu + "\\Programs\\StartUp"});
        set(HKEY_LOCAL_MACHINE, cv, "SystemRoot", RegValue::Sz(win));
        set(HKEY_LOCAL_MACHINE, cv, "VersionNumber", RegValue::Sz("4.00.950"));
        set(HKEY_LOCAL_MACHINE, cv, "Version", RegValue::Sz("Windows 95"));
        for (const auto& [name, dir] : std::vector<std::pair<const char*, std::string>>{
                 {"Desktop", win + "\\Desktop"},
                 {"Programs", menu + "\\Programs"},
                 {"Start Menu", menu},
                 {"Startup", menu + "\\Programs\\StartUp"}}) {
            set(HKEY_CURRENT_USER, shellFolders.c_str(), name, RegValue::Sz(dir));
        }
    } else {
        // Reached for NT4 and NT 3.51 only, so the version and build pairs are ("4.0", "1381") and
        // ("3.51", "1057").
        const char* version = kind == OS_NT4 ? "4.0" : "3.51";
        const char* build = kind == OS_NT4 ? "1381" : "1057";
        const char* nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
        set(HKEY_LOCAL_MACHINE, nt, "CurrentVersion", RegValue::Sz(version));
        set(HKEY_LOCAL_MACHINE, nt, "CurrentBuildNumber", RegValue::Sz(build));
        set(HKEY_LOCAL_MACHINE, nt, "SystemRoot", RegValue::Sz(win));
    }
    if (kind == OS_NT4) {
        const std::string profiles = win + "\\Profiles";
        const std::string all = profiles + "\\All Users";
        const std::string mine = profiles + "\\" + user_;
        dirs.insert(dirs.end(), {win + "\\system", "C:\\TEMP", profiles});
        // Each of the three profiles gets the same five folders, e.g.
        // C:\WINNT\Profiles\Administrator\Start Menu\Programs\Startup; a parent always comes
        // before its children, as CreateDirectory needs.
        for (const std::string& p : {all, mine, profiles + "\\Default User"}) {
            dirs.insert(dirs.end(),
                        {p, p + "\\Desktop", p + "\\Start Menu", p + "\\Start Menu\\Programs",
                         p + "\\Start Menu\\Programs\\Startup"});
        }
        // The shell folders of the user's profile, and the same of All Users as "Common ...".
        const std::pair<const char*, const char*> folders[] = {
            {"Desktop", "\\Desktop"},
            {"Programs", "\\Start Menu\\Programs"},
            {"Start Menu", "\\Start Menu"},
            {"Startup", "\\Start Menu\\Programs\\Startup"}};
        // Each of the four folders writes four values: "Common <name>" under both HKLM keys,
        // pointing at All Users, and "<name>" under both HKCU keys, pointing at the user's
        // profile; the "User Shell Folders" ones are unexpanded %SystemRoot% or %USERPROFILE%
        // strings.
        for (const auto& [name, sub] : folders) {
            const std::string common = std::string("Common ") + name;
            set(HKEY_LOCAL_MACHINE, hklmShell.c_str(), common.c_str(), RegValue::Sz(all + sub));
            set(HKEY_LOCAL_MACHINE, hklmUserShell.c_str(), common.c_str(),
                RegValue::ExpandSz("%SystemRoot%\\Profiles\\All Users" + std::string(sub)));
            set(HKEY_CURRENT_USER, shellFolders.c_str(), name, RegValue::Sz(mine + sub));
            set(HKEY_CURRENT_USER, userShellFolders.c_str(), name,
                RegValue::ExpandSz("%USERPROFILE%" + std::string(sub)));
        }
    }
    if (kind == OS_NT351) {
        dirs.push_back("C:\\TEMP");
        // Only NT 3.51 starts with Program Manager groups; the other kinds keep an empty
        // ProgmanState.
        state.progman = DefaultProgmanGroups(win);
    }
    std::error_code ec;
    // The host folder of drive C: must exist first, since CreateDirectory resolves every C: path
    // under it.
    fs::create_directories(driveC_, ec);
    if (ec) {
        Problem(driveC_.string() + ": " + ec.message());
        return ERROR_ACCESS_DENIED;
    }
    for (const auto& d : dirs) {
        const Dword e = CreateDirectory(d);
        // A folder that is already there is accepted, so laying out over existing folders still
        // succeeds; any other error names the folder and stops.
        if (e != ERROR_SUCCESS && e != ERROR_ALREADY_EXISTS) {
            Problem(driveC_.string() + ": cannot create " + d);
            return e;
        }
    }
    // The cached tree is dropped before the write so that the next LoadRegistry reads the file
    // just written instead of an older cache.
    ForgetRegistry();
    if (const Dword e = WriteRegistry(reg)) return e;
    return SaveState(state);
}

std::string EmulatedWinSystem::GetWindowsDirectory() { return WindowsDirOf(kind_); }
std::string EmulatedWinSystem::GetSystemDirectory() { return SystemDirOf(kind_); }

// Expands %NAME% references against a fixed table built from the kind and user, never from the
// host's environment, and always returns ERROR_SUCCESS.
Dword EmulatedWinSystem::ExpandEnvironmentStrings(std::string_view text, std::string& out) {
    const std::string win = WindowsDirOf(kind_);
    std::vector<std::pair<std::string, std::string>> env = {
        {"windir", win}, {"TEMP", kind_ == OS_WIN95 ? win + "\\TEMP" : "C:\\TEMP"}};
    // TMP copies the value of TEMP, which is env[1] at this point.
    env.emplace_back("TMP", env[1].second);
    if (kind_ == OS_WIN95) {
        env.insert(env.end(), {{"COMSPEC", win + "\\COMMAND.COM"},
                               {"PATH", win + ";" + win + "\\COMMAND"},
                               {"PROMPT", "$p$g"}});
    } else {
        env.insert(env.end(), {{"SystemRoot", win},
                               {"SystemDrive", "C:"},
                               {"ComSpec", win + "\\system32\\cmd.exe"},
                               {"OS", "Windows_NT"},
                               {"USERNAME", user_},
                               {"COMPUTERNAME", "FOLIO32"},
                               {"HOMEDRIVE", "C:"},
                               {"HOMEPATH", "\\"}});
        // USERPROFILE exists only on NT4, matching the profile folders Layout creates there.
        if (kind_ == OS_NT4) env.emplace_back("USERPROFILE", win + "\\Profiles\\" + user_);
    }
    out.clear();
    std::size_t i = 0;
    // Each round copies the text before the next %, then either the expansion or the unknown
    // reference kept as it stands.
    while (i < text.size()) {
        const std::size_t open = text.find('%', i);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('%', open + 1);
        // A % without a partner ends the scan; the rest of the text, that % included, is appended
        // unchanged by the last line.
        if (close == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto it = std::find_if(env.begin(), env.end(),
                                     [&](const auto& e) { return Same(e.first, name); });
        // An empty name (%%) is never looked up as a reference, so it takes the unknown branch and
        // the first % is kept.
        if (it != env.end() && !name.empty()) {
            out += it->second;
            i = close + 1;
        } else {
            // Unknown: kept as it stands; the closing % may open the next reference.
            out.append(text.substr(open, close - open));
            // Stopping on the closing % lets it open the next reference: in "%X%windir%" with X
            // unknown, "%X" is copied and "%windir%" still expands.
            i = close;
        }
    }
    // Appends whatever follows the last reference handled, or the whole text when it holds no
    // complete reference.
    out.append(text.substr(std::min(i, text.size())));
    return ERROR_SUCCESS;
}

}  // namespace folio::win
