#include "uninstall/IntentScope.h"

#include <algorithm>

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

// Whether `path` lies inside `folder` (below it, not the folder itself).
bool Inside(std::string_view path, std::string_view folder) {
    while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
    return !folder.empty() && path.size() > folder.size() + 1 && path[folder.size()] == '\\' &&
           SameText(path.substr(0, folder.size()), folder);
}

std::string_view FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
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
    scope.destination = std::string(FolderOf(full));
    scope.windowsDir = sys.GetWindowsDirectory();
    scope.systemDir = sys.GetSystemDirectory();
    for (const std::string& line : log.lines) {
        if (const auto folder = record::ArgumentOf(line, LogLineKind::Directory)) {
            scope.loggedFolders.emplace_back(*folder);
        }
    }
    const std::string_view product =
        std::string_view(log.productLine).substr(0, log.productLine.find('\n'));
    scope.registration = std::string(kUninstallKey) + "\\" + std::string(product);
    scope.levelsAboveAreSetups = sys.GetOsKind() == OS_NT351;
    return scope;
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
    const std::string_view drive = std::string_view(scope.windowsDir).substr(0, 2);
    if (drive.size() != 2 || !SameText(path.substr(0, 2), drive) || SameText(drive, "Z:")) {
        return false;
    }
    const bool inDestination = Inside(path, scope.destination);
    const bool inSystem = Inside(path, scope.systemDir);
    switch (intent.guard.kind) {
        case JournalGuard::Kind::Always:  // a folder
            return inDestination || inSystem;
        case JournalGuard::Kind::Aside: {
            // Where setup looks for an existing copy of a file it installs.
            const std::string_view folder = FolderOf(path);
            return inDestination || inSystem || SameText(folder, scope.windowsDir) ||
                   SameText(folder, scope.windowsDir + "\\System") ||
                   SameText(folder, scope.windowsDir + "\\System32");
        }
        case JournalGuard::Kind::Count:
            // Raised only for a file this run copied, announced just before.
            return (inDestination || inSystem) &&
                   std::any_of(countedCopies.begin(), countedCopies.end(),
                               [&](const std::string& p) { return SameText(p, path); });
        case JournalGuard::Kind::Copy:
            return inDestination || (inSystem && !record::IsOrdinaryFile(FileArgument(line)));
        case JournalGuard::Kind::Make: {
            // A shortcut, in the program folder that the log names before it.
            const std::string_view folder = FolderOf(path);
            return path.size() > 4 && SameText(path.substr(path.size() - 4), ".lnk") &&
                   std::any_of(scope.loggedFolders.begin(), scope.loggedFolders.end(),
                               [&](const std::string& f) { return SameText(f, folder); });
        }
    }
    return false;
}

std::vector<record::PendingIntent> IntentsInScope(WinSystem& sys, Console& console,
                                                  const IntentScope& scope,
                                                  std::vector<record::PendingIntent> pending) {
    std::vector<record::PendingIntent> kept;
    std::vector<std::string> countedCopies;  // shared files whose copy may be taken back
    for (record::PendingIntent& p : pending) {
        const bool isKey = record::ArgumentOf(p.line, LogLineKind::Key).has_value();
        const std::string_view path = IntentTarget(p.line);
        bool ok = IntentInScope(scope, p, countedCopies) && (isKey || !ThroughLink(sys, path));
        if (ok && p.guard.kind == JournalGuard::Kind::Aside) {
            ok = !ThroughLink(sys, record::AsideName(path));
        }
        if (!ok) {
            console.Write(
                "A change that setup did not finish is outside the product's folders "
                "and is not taken back: " +
                p.line + "\n");
            continue;
        }
        // A counter is taken back only with the copy it was raised for, and only when that copy
        // is there.
        if (p.guard.kind == JournalGuard::Kind::Copy &&
            !record::IsOrdinaryFile(FileArgument(p.line)) && MadeByProduct(sys, p.guard, path)) {
            countedCopies.emplace_back(path);
        }
        kept.push_back(std::move(p));
    }
    return kept;
}

}  // namespace folio::uninstall
