// The layout of a fresh system of each kind: its folders, its registry and its environment.
#include <algorithm>

#include "winsys/EmulatedInternal.h"
#include "winsys/ProgMan.h"
#include "winsys/Registry.h"
#include "winsys/RootState.h"
#include "winsys/SystemKeys.h"

namespace fs = std::filesystem;

namespace folio::win {

using namespace emulated;

namespace {

// The Windows and system folders of each kind, as fresh installations had them.
const char* WindowsDirOf(OsKind kind) {
    // Every kind other than OS_WIN95 and OS_NT351 falls to the default, so NT 4 and any further
    // kind get C:\WINNT.
    switch (kind) {
        case OS_WIN95:
            return "C:\\WINDOWS";
        case OS_NT351:
            return "C:\\WINNT35";
        default:
            return "C:\\WINNT";
    }
}

// Each system folder lies inside the same kind's Windows folder. So "{sys}" always names a child
// of "{win}", which is why kFreshFolders lists "{win}" before "{sys}".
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

// The kinds a line of the layout below is for.
constexpr unsigned kWin95 = 1u << OS_WIN95, kNt351 = 1u << OS_NT351, kNt4 = 1u << OS_NT4;
// A line is kept for a kind when its mask holds that kind's bit. For example, kNt keeps a line for
// NT 3.51 and NT 4 but not for Windows 95, and kAll keeps it for all three.
constexpr unsigned kNt = kNt351 | kNt4, kAll = kWin95 | kNt;

// Gives the one-bit mask that Layout tests against each line's kinds. It matches the constants
// above because both shift 1u by the kind's value.
unsigned KindBit(OsKind kind) { return 1u << kind; }

// In the texts of the layout, "{win}", "{sys}" and "{user}" stand for the Windows folder, the
// system folder and the user's name.
std::string Fill(std::string_view pattern, const std::string& win, const std::string& sys,
                 const std::string& user) {
    // The pattern is copied piece by piece, text between placeholders verbatim. A pattern without
    // braces comes back whole.
    std::string out;
    std::size_t i = 0;
    // Each pass handles one "{...}" and moves i past its closing brace.
    for (std::size_t open; (open = pattern.find('{', i)) != std::string_view::npos;) {
        const std::size_t close = pattern.find('}', open);
        // An unclosed '{' stops substitution, and the rest of the pattern, brace included, is
        // copied unchanged.
        if (close == std::string_view::npos) break;
        out.append(pattern.substr(i, open - i));
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        // Any name other than "win" or "sys" yields the user's name. For example,
        // Fill("{win}\\Profiles\\{user}", "C:\\WINNT", sys, "Administrator") gives
        // "C:\\WINNT\\Profiles\\Administrator".
        out += name == "win" ? win : name == "sys" ? sys : user;
        i = close + 1;
    }
    out.append(pattern.substr(i));
    return out;
}

// The folders of a fresh system, parents first.
struct FreshFolder {
    // Mask of the kinds that get this folder.
    unsigned kinds;
    // Pattern passed through Fill, so it may hold "{win}", "{sys}" or "{user}".
    const char* path;
};
// Layout calls CreateDirectory once per kept line, in array order, so a parent's line must precede
// its children's. C:\TEMP appears twice, once for NT 4 and once for NT 3.51, and no kind takes
// both.
constexpr FreshFolder kFreshFolders[] = {
    {kAll, "{win}"},
    {kAll, "{sys}"},
    {kWin95 | kNt4, "C:\\Program Files"},
    {kWin95 | kNt4, "C:\\Program Files\\Common Files"},
    {kWin95, "{win}\\COMMAND"},
    {kWin95, "{win}\\TEMP"},
    {kWin95, "{win}\\Desktop"},
    {kWin95, "{win}\\Start Menu"},
    {kWin95, "{win}\\Start Menu\\Programs"},
    {kWin95, "{win}\\Start Menu\\Programs\\StartUp"},
    {kNt4, "{win}\\system"},
    {kNt4, "C:\\TEMP"},
    {kNt4, "{win}\\Profiles"},
    {kNt4, "{win}\\Profiles\\All Users"},
    {kNt4, "{win}\\Profiles\\All Users\\Desktop"},
    {kNt4, "{win}\\Profiles\\All Users\\Start Menu"},
    {kNt4, "{win}\\Profiles\\All Users\\Start Menu\\Programs"},
    {kNt4, "{win}\\Profiles\\All Users\\Start Menu\\Programs\\Startup"},
    {kNt4, "{win}\\Profiles\\{user}"},
    {kNt4, "{win}\\Profiles\\{user}\\Desktop"},
    {kNt4, "{win}\\Profiles\\{user}\\Start Menu"},
    {kNt4, "{win}\\Profiles\\{user}\\Start Menu\\Programs"},
    {kNt4, "{win}\\Profiles\\{user}\\Start Menu\\Programs\\Startup"},
    {kNt4, "{win}\\Profiles\\Default User"},
    {kNt4, "{win}\\Profiles\\Default User\\Desktop"},
    {kNt4, "{win}\\Profiles\\Default User\\Start Menu"},
    {kNt4, "{win}\\Profiles\\Default User\\Start Menu\\Programs"},
    {kNt4, "{win}\\Profiles\\Default User\\Start Menu\\Programs\\Startup"},
    {kNt351, "C:\\TEMP"},
};

// The registry of a fresh system, in the order keys and values are made (the order they keep in
// registry.reg): a key, with a value when `name` is given (REG_EXPAND_SZ when `expand`, else
// REG_SZ).
struct FreshValue {
    // Mask of the kinds that get this line.
    unsigned kinds;
    // Hive the key path is taken from.
    HKey root;
    // Key path, split on its separators by SplitKeyPath before the lookup.
    const char* key;
    // Null means the line only makes the key and sets no value.
    const char* name = nullptr;
    // Passed through Fill. Fill replaces only "{...}", so "%SystemRoot%" and "%USERPROFILE%" in
    // the REG_EXPAND_SZ lines are stored unexpanded.
    const char* data = "";
    // Chooses RegValue::ExpandSz over RegValue::Sz when the value is set.
    bool expand = false;
};
constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kNtCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kMachineShell =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kMachineUserShell =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// Has the same text as kMachineShell but a different case, and is used only under
// HKEY_CURRENT_USER.
constexpr const char* kUserShell =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kUserUserShell =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// Short aliases that keep the table lines below readable.
constexpr HKey kHklm = HKEY_LOCAL_MACHINE, kHkcu = HKEY_CURRENT_USER;
// Worked example for OS_NT351 (mask kNt351): the kept lines make SOFTWARE\Classes and the session
// manager key, then set CurrentVersion "3.51", CurrentBuildNumber "1057" and SystemRoot
// "C:\WINNT35". The NT 4 and Windows 95 lines are skipped. Per-kind pairs such as the two
// CurrentVersion lines give each kind a single value per name.
constexpr FreshValue kFreshRegistry[] = {
    {kAll, kHklm, "SOFTWARE\\Classes"},
    {kAll, kHklm, kSessionManager},
    {kWin95 | kNt4, kHklm, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files"},
    {kWin95 | kNt4, kHklm, kCurrentVersion, "CommonFilesDir", "C:\\Program Files\\Common Files"},
    {kWin95 | kNt4, kHklm, kSharedDllsKey},
    {kWin95 | kNt4, kHklm, kUninstallKey},
    {kWin95, kHklm, kCurrentVersion, "SystemRoot", "{win}"},
    {kWin95, kHklm, kCurrentVersion, "VersionNumber", "4.00.950"},
    {kWin95, kHklm, kCurrentVersion, "Version", "Windows 95"},
    {kWin95, kHkcu, kUserShell, "Desktop", "{win}\\Desktop"},
    {kWin95, kHkcu, kUserShell, "Programs", "{win}\\Start Menu\\Programs"},
    {kWin95, kHkcu, kUserShell, "Start Menu", "{win}\\Start Menu"},
    {kWin95, kHkcu, kUserShell, "Startup", "{win}\\Start Menu\\Programs\\StartUp"},
    {kNt4, kHklm, kNtCurrentVersion, "CurrentVersion", "4.0"},
    {kNt351, kHklm, kNtCurrentVersion, "CurrentVersion", "3.51"},
    {kNt4, kHklm, kNtCurrentVersion, "CurrentBuildNumber", "1381"},
    {kNt351, kHklm, kNtCurrentVersion, "CurrentBuildNumber", "1057"},
    {kNt, kHklm, kNtCurrentVersion, "SystemRoot", "{win}"},
    // Windows NT 4: the shell folders of the user's profile, and the same of All Users as
    // "Common ...".
    {kNt4, kHklm, kMachineShell, "Common Desktop", "{win}\\Profiles\\All Users\\Desktop"},
    {kNt4, kHklm, kMachineShell, "Common Programs",
     "{win}\\Profiles\\All Users\\Start Menu\\Programs"},
    {kNt4, kHklm, kMachineShell, "Common Start Menu", "{win}\\Profiles\\All Users\\Start Menu"},
    {kNt4, kHklm, kMachineShell, "Common Startup",
     "{win}\\Profiles\\All Users\\Start Menu\\Programs\\Startup"},
    {kNt4, kHklm, kMachineUserShell, "Common Desktop", "%SystemRoot%\\Profiles\\All Users\\Desktop",
     true},
    {kNt4, kHklm, kMachineUserShell, "Common Programs",
     "%SystemRoot%\\Profiles\\All Users\\Start Menu\\Programs", true},
    {kNt4, kHklm, kMachineUserShell, "Common Start Menu",
     "%SystemRoot%\\Profiles\\All Users\\Start Menu", true},
    {kNt4, kHklm, kMachineUserShell, "Common Startup",
     "%SystemRoot%\\Profiles\\All Users\\Start Menu\\Programs\\Startup", true},
    {kNt4, kHkcu, kUserShell, "Desktop", "{win}\\Profiles\\{user}\\Desktop"},
    {kNt4, kHkcu, kUserShell, "Programs", "{win}\\Profiles\\{user}\\Start Menu\\Programs"},
    {kNt4, kHkcu, kUserShell, "Start Menu", "{win}\\Profiles\\{user}\\Start Menu"},
    {kNt4, kHkcu, kUserShell, "Startup", "{win}\\Profiles\\{user}\\Start Menu\\Programs\\Startup"},
    {kNt4, kHkcu, kUserUserShell, "Desktop", "%USERPROFILE%\\Desktop", true},
    {kNt4, kHkcu, kUserUserShell, "Programs", "%USERPROFILE%\\Start Menu\\Programs", true},
    {kNt4, kHkcu, kUserUserShell, "Start Menu", "%USERPROFILE%\\Start Menu", true},
    {kNt4, kHkcu, kUserUserShell, "Startup", "%USERPROFILE%\\Start Menu\\Programs\\Startup", true},
};

}  // namespace

// The registry is built in memory first, then drive_c and the folders are made on the host. The
// registry file is written after the folders, and the state file is saved last. A failure at any
// step returns before the later steps run.
Dword EmulatedWinSystem::Layout(OsKind kind) {
    RootState state;
    state.kind = kind;
    // Windows 95 gets an empty user name, and the NT kinds get "Administrator". No Windows 95 line
    // uses "{user}".
    state.user = kind == OS_WIN95 ? "" : "Administrator";
    // Set on the object as well as on the state, because the Fill calls below read user_.
    kind_ = kind;
    user_ = state.user;
    const unsigned mine = KindBit(kind);
    const std::string win = WindowsDirOf(kind), sys = SystemDirOf(kind);
    RegistryTree reg;
    for (const FreshValue& v : kFreshRegistry) {
        if (!(v.kinds & mine)) continue;
        std::vector<std::string> parts;
        SplitKeyPath(v.key, parts);
        // Passing true is relied on to yield a node for the whole path, since node is used below
        // without a null check. Key-only lines end after this step.
        RegKeyNode* node = reg.Find(v.root, parts, true);
        if (!v.name) continue;
        std::string data = Fill(v.data, win, sys, user_);
        node->SetValue(
            v.name, v.expand ? RegValue::ExpandSz(std::move(data)) : RegValue::Sz(std::move(data)));
    }
    // Only NT 3.51 gets Program Manager groups, which matches DdeConnect refusing every other
    // kind.
    if (kind == OS_NT351) state.progman = DefaultProgmanGroups(win);
    std::error_code ec;
    // drive_c and any missing parents are made on the host. Any failure here is reported as
    // ERROR_ACCESS_DENIED, whatever the host error was.
    fs::create_directories(driveC_, ec);
    if (ec) {
        Problem(driveC_.string() + ": " + ec.message());
        return ERROR_ACCESS_DENIED;
    }
    for (const FreshFolder& f : kFreshFolders) {
        if (!(f.kinds & mine)) continue;
        const std::string d = Fill(f.path, win, sys, user_);
        const Dword e = CreateDirectory(d);
        // ERROR_ALREADY_EXISTS is accepted, so folders already present on the host do not stop the
        // layout.
        if (e != ERROR_SUCCESS && e != ERROR_ALREADY_EXISTS) {
            Problem(driveC_.string() + ": cannot create " + d);
            return e;
        }
    }
    // Drops any cached tree so the next LoadRegistry reads the file written just below.
    ForgetRegistry();
    // A nonzero error ends the layout before the state is saved.
    if (const Dword e = WriteRegistry(reg)) return e;
    return SaveState(state);
}

OsKind EmulatedWinSystem::GetOsKind() { return kind_; }
// Read from the table by kind_, not from the registry, so a changed SystemRoot value does not
// affect it.
std::string EmulatedWinSystem::GetWindowsDirectory() { return WindowsDirOf(kind_); }
std::string EmulatedWinSystem::GetSystemDirectory() { return SystemDirOf(kind_); }

// Builds a fixed environment for the current kind, then replaces each %name% reference whose name
// matches an entry under Same. The call always returns ERROR_SUCCESS.
Dword EmulatedWinSystem::ExpandEnvironmentStrings(std::string_view text, std::string& out) {
    const std::string win = WindowsDirOf(kind_);
    std::vector<std::pair<std::string, std::string>> env = {
        {"windir", win}, {"TEMP", kind_ == OS_WIN95 ? win + "\\TEMP" : "C:\\TEMP"}};
    // TMP copies TEMP's value through env[1], so the two always agree. This relies on TEMP being
    // the second entry.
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
        // Only NT 4 has USERPROFILE, so on NT 3.51 a "%USERPROFILE%" reference stays as written.
        if (kind_ == OS_NT4) env.emplace_back("USERPROFILE", win + "\\Profiles\\" + user_);
    }
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('%', i);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        // Example: "%FOO%BAR%windir%" on Windows 95 keeps "%FOO" and "%BAR" as unknown, then
        // expands windir, giving "%FOO%BAR" followed by "C:\WINDOWS".
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto it = std::find_if(env.begin(), env.end(),
                                     [&](const auto& e) { return Same(e.first, name); });
        // An empty name ("%%") counts as unknown. For example, "%%windir%" gives "%" followed by
        // the Windows folder.
        if (it != env.end() && !name.empty()) {
            out += it->second;
            i = close + 1;
        } else {
            // Unknown: kept as it stands; the closing % may open the next reference.
            out.append(text.substr(open, close - open));
            i = close;
        }
    }
    // Copies whatever follows the last handled reference.
    out.append(text.substr(std::min(i, text.size())));
    return ERROR_SUCCESS;
}

}  // namespace folio::win
