#include "uninstall/IntentScope.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/CodePage.h"

namespace folio::uninstall {

using namespace folio::win;
using record::FileStamp;
using record::JournalGuard;
using record::LogLineKind;

namespace {

bool SameText(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// A file line's argument (empty for any other line).
std::string_view FileArgument(std::string_view line) {
    return record::ArgumentOf(line, LogLineKind::File).value_or(std::string_view{});
}

// A path as Windows reads it: a run of backslashes is one, and none closes it. Setup writes
// "C:\Dest\\a.txt" for a destination given as "C:\Dest\".
std::string Collapsed(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        if (c == '\\' && !out.empty() && out.back() == '\\') continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// Whether a path begins with the letter of a drive of the Windows system. Z: is the host's own
// disk, seen from the emulated system; "\\server\share" names another machine's.
bool OnWindowsDrive(std::string_view path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && (path.size() == 2 || path[2] == '\\') &&
           std::toupper(static_cast<unsigned char>(path[0])) != 'Z';
}

// Whether `path` lies inside `folder` (below it, not the folder itself). Both are collapsed.
bool Inside(std::string_view path, std::string_view folder) {
    return !folder.empty() && path.size() > folder.size() + 1 && path[folder.size()] == '\\' &&
           SameText(path.substr(0, folder.size()), folder);
}

std::string_view FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

bool IsShortcut(std::string_view path) {
    return path.size() > 4 && SameText(path.substr(path.size() - 4), ".lnk");
}

bool AnySame(const std::vector<std::string>& paths, std::string_view path) {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& p) { return SameText(p, path); });
}

// Whether a path reaches through a symbolic link: one of its components, from the drive's root
// down, is a link. A component whose attributes cannot be read counts as one.
bool ThroughLink(WinSystem& sys, std::string_view path) {
    for (std::size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
        Dword error = ERROR_SUCCESS;
        const Dword attrs = sys.GetFileAttributes(path.substr(0, at), &error);
        if (attrs == INVALID_FILE_ATTRIBUTES) {
            // Nothing below a missing component exists.
            return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        }
        if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return true;
        if (at == std::string_view::npos) return false;
    }
}

// A folder named by a "dir" line or announced by setup. Setup announces only the folders of its
// copies; the program folders it logs unannounced.
bool FolderInScope(const IntentScope& scope, std::string_view path, bool programFolders) {
    switch (PlaceOf(scope, path)) {
        case Place::None:
        case Place::Destination:
            return true;
        case Place::ProgramFolder:
            return programFolders;
        case Place::SystemFolder:
            // Setup makes one there only for a system file it counts.
            return std::any_of(scope.counted.begin(), scope.counted.end(),
                               [&](const std::string& file) { return Below(file, path); });
        case Place::Elsewhere:
            break;
    }
    return false;
}

// The file a log line acts on: a folder, an ordinary file, a counter's file; empty for others.
std::string_view ActedPath(std::string_view line) {
    const record::LogLine l = record::ClassifyLogLine(line);
    switch (l.kind) {
        case LogLineKind::Directory:
        case LogLineKind::Counter:
            return l.argument;
        case LogLineKind::File:
            return record::OrdinaryFilePath(l.argument);
        default:
            return {};
    }
}

// The Programs folders setup puts its program folders in, read where setup reads them.
struct ProgramsValue {
    OsKind os;
    HKey root;
    const char* key;
    const char* name;
};
constexpr ProgramsValue kProgramsValues[] = {
    {OS_NT4, HKEY_LOCAL_MACHINE,
     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Common Programs"},
    {OS_NT4, HKEY_CURRENT_USER,
     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", "Programs"},
    {OS_WIN95, HKEY_CURRENT_USER,
     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs"},
};

std::optional<std::string> FolderValue(WinSystem& sys, const ProgramsValue& v) {
    HKey key;
    if (sys.RegOpenKey(v.root, v.key, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return std::nullopt;
    RegValue value;
    const Dword e = sys.RegQueryValue(key, v.name, value, record::kMaxPath + 1);
    sys.RegCloseKey(key);
    if (e != ERROR_SUCCESS) return std::nullopt;
    if (value.type == REG_SZ) return value.data;
    std::string expanded;
    if (value.type != REG_EXPAND_SZ ||
        sys.ExpandEnvironmentStrings(value.data, expanded) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return expanded;
}

}  // namespace

bool MadeByProduct(WinSystem& sys, const JournalGuard& g, std::string_view path) {
    FileInfo info;
    if (sys.GetFileAttributesEx(path, info) != ERROR_SUCCESS) return false;
    const FileStamp now{info.size, info.lastWrite};
    if (g.before == JournalGuard::Before::Unknown) return false;
    if (g.kind == JournalGuard::Kind::Make) {
        return g.before == JournalGuard::Before::Missing || now != g.old;
    }
    if (g.kind != JournalGuard::Kind::Copy || !g.source || now != *g.source) return false;
    // A copy that was there before with the source's very stamp would never have been replaced.
    return g.before == JournalGuard::Before::Missing || g.old != *g.source;
}

std::string_view IntentTarget(std::string_view line) {
    if (const auto file = record::ArgumentOf(line, LogLineKind::File)) {
        return record::FilePathPlace(*file);
    }
    const std::size_t space = line.find(' ');
    return space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
}

IntentScope IntentScopeFor(WinSystem& sys, std::string_view logFile,
                           const record::UninstallLogContents& log) {
    IntentScope scope;
    // The log's folder as a full path: the log may be named from the current directory.
    std::string full(logFile);
    if (!(full.size() >= 3 && full[1] == ':' && full[2] == '\\')) {
        const std::string cwd = sys.GetCurrentDirectory();
        if (full.starts_with("\\")) {
            full = cwd.substr(0, 2) + full;
        } else if (full.size() >= 2 && full[1] == ':') {
            full = std::string();  // relative to another drive's directory: no folder of ours
        } else {
            full = cwd + (cwd.ends_with("\\") ? "" : "\\") + full;
        }
    }
    scope.destination = Collapsed(FolderOf(full));
    scope.windowsDir = Collapsed(sys.GetWindowsDirectory());
    scope.systemDir = Collapsed(sys.GetSystemDirectory());
    const OsKind os = sys.GetOsKind();
    for (const ProgramsValue& v : kProgramsValues) {
        if (v.os != os) continue;
        const std::optional<std::string> folder = FolderValue(sys, v);
        // A value that names no folder of a drive would make a whole disk the product's.
        if (folder && record::IsWindowsPath(Collapsed(*folder)) && OnWindowsDrive(*folder)) {
            scope.programFolders.push_back(Collapsed(*folder));
        }
    }
    for (const std::string& line : log.lines) {
        if (const auto folder = record::ArgumentOf(line, LogLineKind::Directory)) {
            scope.loggedFolders.push_back(Collapsed(*folder));
        } else if (const auto file = record::ArgumentOf(line, LogLineKind::Counter)) {
            scope.counted.push_back(Collapsed(*file));
        }
    }
    const std::string_view product =
        std::string_view(log.productLine).substr(0, log.productLine.find('\n'));
    scope.registration = std::string(kUninstallKey) + "\\" + std::string(product);
    scope.levelsAboveAreSetups = os == OS_NT351;
    return scope;
}

Place PlaceOf(const IntentScope& scope, std::string_view path) {
    if (path.empty()) return Place::None;
    const std::string p = Collapsed(path);
    if (!OnWindowsDrive(p)) return Place::Elsewhere;
    if (SameText(p, scope.destination)) return Place::Destination;
    // What Windows would read otherwise than it is written: ".." and the like.
    if (!record::IsWindowsPath(p)) return Place::Elsewhere;
    Place place = Place::Elsewhere;
    std::size_t depth = 0;
    // Of folders of the same depth, the later, stricter one wins.
    auto consider = [&](std::string_view folder, Place kind) {
        if (Inside(p, folder) && folder.size() >= depth) {
            place = kind;
            depth = folder.size();
        }
    };
    consider(scope.destination, Place::Destination);
    for (const std::string& folder : scope.programFolders) consider(folder, Place::ProgramFolder);
    consider(scope.systemDir, Place::SystemFolder);
    return place;
}

bool Below(std::string_view path, std::string_view folder) {
    return Inside(Collapsed(path), Collapsed(folder));
}

bool LogCounts(const IntentScope& scope, std::string_view path) {
    return AnySame(scope.counted, Collapsed(path));
}

bool LogLineInScope(const IntentScope& scope, std::string_view line) {
    const record::LogLine l = record::ClassifyLogLine(line);
    switch (l.kind) {
        case LogLineKind::Directory:
            return FolderInScope(scope, l.argument, true);
        case LogLineKind::File: {
            // A shared or system file goes through its counter: its line acts on nothing.
            if (!record::IsOrdinaryFile(l.argument)) return true;
            const std::string_view path = record::OrdinaryFilePath(l.argument);
            const Place place = PlaceOf(scope, path);
            return place == Place::None || place == Place::Destination ||
                   (place == Place::ProgramFolder && IsShortcut(path));
        }
        case LogLineKind::Counter: {
            const Place place = PlaceOf(scope, l.argument);
            return place == Place::None || place == Place::Destination ||
                   place == Place::SystemFolder;
        }
        default:
            return true;
    }
}

bool IntentInScope(const IntentScope& scope, const record::PendingIntent& intent,
                   const std::vector<std::string>& countedCopies) {
    const std::string_view line = intent.line;
    if (const auto keyArgument = record::ArgumentOf(line, LogLineKind::Key)) {
        const std::string_view key = *keyArgument;
        const std::string_view machine = "HKEY_LOCAL_MACHINE ";
        if (!key.starts_with(machine)) return false;
        const std::string_view path = key.substr(machine.size());
        if (SameText(path, scope.registration)) return true;
        // The levels above the registration that setup makes on Windows NT 3.51, which has none
        // of them: elsewhere they were there before, and a deletion may take subkeys with it.
        return scope.levelsAboveAreSetups && Inside(scope.registration, path) &&
               Inside(path, "SOFTWARE\\Microsoft");
    }
    const std::string_view path = IntentTarget(line);
    const Place place = PlaceOf(scope, path);
    const bool inDestination = place == Place::Destination;
    const bool inSystem = place == Place::SystemFolder;
    switch (intent.guard.kind) {
        case JournalGuard::Kind::Always:  // a folder
            return FolderInScope(scope, path, false);
        case JournalGuard::Kind::Aside: {
            // Where setup looks for an existing copy of a file it installs.
            const std::string copy = Collapsed(path);
            const std::string_view folder = FolderOf(copy);
            return inDestination || inSystem ||
                   (OnWindowsDrive(copy) && record::IsWindowsPath(copy) &&
                    (SameText(folder, scope.windowsDir) ||
                     SameText(folder, scope.windowsDir + "\\System") ||
                     SameText(folder, scope.windowsDir + "\\System32")));
        }
        case JournalGuard::Kind::Count:
            // Raised only for a file this run copied, announced just before.
            return (inDestination || inSystem) && AnySame(countedCopies, path);
        case JournalGuard::Kind::Copy:
            return inDestination || (inSystem && !record::IsOrdinaryFile(FileArgument(line)));
        case JournalGuard::Kind::Make: {
            // A shortcut, in the program folder that the log names before it.
            const std::string shortcut = Collapsed(path);
            return inDestination || (place == Place::ProgramFolder && IsShortcut(shortcut) &&
                                     AnySame(scope.loggedFolders, FolderOf(shortcut)));
        }
    }
    return false;
}

ScopeVerdicts VerdictsOf(WinSystem& sys, const IntentScope& scope,
                         const record::UninstallLogContents& log,
                         const std::vector<record::PendingIntent>& pending) {
    ScopeVerdicts verdicts;
    verdicts.lines.reserve(log.lines.size());
    for (const std::string& line : log.lines) {
        const std::string_view path = ActedPath(line);
        verdicts.lines.push_back(LogLineInScope(scope, line) &&
                                 (path.empty() || !ThroughLink(sys, Collapsed(path))));
    }
    verdicts.intents.reserve(pending.size());
    std::vector<std::string> countedCopies;  // shared files whose copy may be taken back
    for (const record::PendingIntent& p : pending) {
        const bool isKey = record::ArgumentOf(p.line, LogLineKind::Key).has_value();
        const std::string_view path = IntentTarget(p.line);
        bool ok = IntentInScope(scope, p, countedCopies) && (isKey || !ThroughLink(sys, path));
        if (ok && p.guard.kind == JournalGuard::Kind::Aside) {
            ok = !ThroughLink(sys, record::AsideName(path));
        }
        // A counter is taken back only with the copy it was raised for, and only when that copy
        // is there.
        if (ok && p.guard.kind == JournalGuard::Kind::Copy &&
            !record::IsOrdinaryFile(FileArgument(p.line)) && MadeByProduct(sys, p.guard, path)) {
            countedCopies.emplace_back(Collapsed(path));
        }
        verdicts.intents.push_back(ok);
    }
    return verdicts;
}

}  // namespace folio::uninstall
