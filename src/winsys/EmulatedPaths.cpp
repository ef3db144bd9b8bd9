// The Windows path resolver of the emulated system: Windows paths to host paths and back, the
// current directory, and the faults switched on for a path.
#include <algorithm>
#include <cctype>

#include "platform/Host.h"
#include "winsys/EmulatedInternal.h"
#include "winsys/HostFiles.h"
#include "winsys/RootState.h"

namespace fs = std::filesystem;

namespace folio::win {

using namespace emulated;

// Builds an absolute form of the path against cwd_, normalises it lexically, then walks the host
// folder part by part. The result records the host path, the Windows path with the host's own
// case, and whether the leaf and its parent exist.
EmulatedWinSystem::Resolved EmulatedWinSystem::Resolve(std::string_view path,
                                                       bool allowWildcards) const {
    Resolved r;
    // A colon may only follow the drive letter.
    std::string chars(path);
    // Only index 1 is masked, so a colon anywhere else still fails ValidNameChars.
    if (chars.size() > 1 && chars[1] == ':') chars[1] = '_';
    if (!ValidNameChars(chars, allowWildcards)) {
        r.error = ERROR_INVALID_NAME;
        return r;
    }
    if (path.empty()) {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    std::string full;
    auto isSep = [](char c) { return c == '\\' || c == '/'; };
    // A path starting with two separators (a UNC path) is refused as a network path.
    if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) {
        r.error = ERROR_BAD_NETPATH;
        return r;
    }
    if (path.size() >= 2 && path[1] == ':') {
        if (path.size() >= 3 && isSep(path[2])) {
            full = std::string(path);
        } else if (std::toupper(static_cast<unsigned char>(path[0])) == cwd_[0]) {
            full = cwd_ + "\\" + std::string(path.substr(2));
        } else {
            full = std::string(path.substr(0, 2)) + "\\" + std::string(path.substr(2));
        }
    } else if (isSep(path[0])) {
        // A rooted path such as "\x" takes the current drive, giving "C:\x".
        full = cwd_.substr(0, 2) + std::string(path);
    } else {
        full = cwd_ + "\\" + std::string(path);
    }
    r.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(full[0])));
    if (r.drive == 'C') {
        r.host = driveC_;
    } else if (r.drive == 'Z') {
        // The host's root: "/", or on Windows the root of the drive the root lives on.
        r.host = fs::absolute(driveC_).root_path();
    } else {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    // Lexical normalisation as GetFullPathName does it.
    std::vector<std::string> parts;
    std::size_t start = 3;
    // Using "<=" lets the last part be read even when the path ends without a separator.
    while (start <= full.size()) {
        std::size_t end = start;
        while (end < full.size() && !isSep(full[end])) ++end;
        std::string part = full.substr(start, end - start);
        start = end + 1;
        if (part == "..") {
            // ".." at the drive root stays at the root, so "C:\..\x" gives "C:\x".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        if (part == ".") continue;
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
        if (part.empty()) continue;
        if (part.size() > 255) {
            r.error = ERROR_FILENAME_EXCED_RANGE;
            return r;
        }
        parts.push_back(std::move(part));
    }
    r.win = std::string(1, r.drive) + ":\\";
    r.parentExists = true;
    r.exists = true;
    r.isDir = true;
    r.isDriveRoot = parts.empty();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string actual = part;
        bool found = false;
        // The host is only searched while every earlier part exists as a directory. After a
        // missing part, the rest are appended as given.
        if (r.exists && r.isDir) {
            std::error_code ec;
            const fs::path exact = r.host / HostName(part);
            // A host that ignores case finds any case: the name's own case is looked up.
            if (!os::kNamesIgnoreCase && fs::exists(fs::symlink_status(exact, ec))) {
                found = true;
            } else if (part.find_first_of("*?") == std::string::npos) {
                for (fs::directory_iterator it(r.host, ec), end; !ec && it != end;
                     it.increment(ec)) {
                    std::string name;
                    if (!FromUtf8(os::Utf8OfPath(it->path().filename()), name)) continue;
                    if (Same(name, part)) {
                        actual = name;
                        found = true;
                        break;
                    }
                }
            }
        }
        // On the last part, exists and isDir still describe the path so far, so this records
        // whether the parent folder exists.
        if (i + 1 == parts.size()) r.parentExists = r.exists && r.isDir;
        if (found) {
            r.host /= HostName(actual);
            std::error_code ec;
            // fs::status follows links, so a link to a directory counts as a directory, and a
            // broken link counts as missing.
            const auto st = fs::status(r.host, ec);
            r.exists = fs::exists(st);
            r.isDir = fs::is_directory(st);
        } else {
            r.host /= HostName(actual);
            r.exists = false;
            r.isDir = false;
        }
        // No separator is added after "C:\", and one is added between later parts.
        if (r.win.back() != '\\') r.win += '\\';
        r.win += actual;
    }
    // The fields are still filled when the whole path is too long; only the error is set.
    if (r.win.size() > 259) r.error = ERROR_FILENAME_EXCED_RANGE;
    return r;
}

// The error for a path that must name an existing file or directory; ERROR_SUCCESS when it does.
Dword EmulatedWinSystem::ErrorForExisting(const Resolved& r) const {
    // Checks run in order: resolution error, then missing parent, then missing leaf. For example,
    // "C:\nodir\f" gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
    if (r.error) return r.error;
    if (!r.parentExists) return ERROR_PATH_NOT_FOUND;
    if (!r.exists) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
}

std::optional<fs::path> EmulatedWinSystem::HostPath(std::string_view winPath) {
    const Resolved r = Resolve(winPath);
    // Only resolution errors give nullopt. A path to a file that does not exist still maps to a
    // host path.
    if (r.error) return std::nullopt;
    return r.host;
}

std::optional<std::string> EmulatedWinSystem::WindowsPath(const fs::path& hostPath) const {
    std::error_code ec;
    fs::path abs = fs::absolute(hostPath, ec).lexically_normal();
    if (ec) return std::nullopt;
    std::string out;
    fs::path rest;
    const fs::path rel = abs.lexically_relative(driveC_);
    // An empty result or a leading ".." means the path lies outside drive_c.
    if (!rel.empty() && *rel.begin() != "..") {
        out = "C:";
        rest = rel == "." ? fs::path() : rel;
    } else {
        // Paths on another host root name (another Windows drive) have no Windows name.
        if (abs.root_name() != fs::absolute(driveC_).root_name()) return std::nullopt;
        out = "Z:";
        rest = abs.relative_path();
    }
    for (const auto& part : rest) {
        if (part.empty() || part == ".") continue;
        std::string name;
        // A name that cannot be converted makes the whole path unnamed.
        if (!FromUtf8(os::Utf8OfPath(part), name)) return std::nullopt;
        out += '\\';
        out += name;
    }
    if (out.size() == 2) out += '\\';
    return out;
}

std::string EmulatedWinSystem::GetCurrentDirectory() { return cwd_; }

Dword EmulatedWinSystem::SetCurrentDirectory(std::string_view path) {
    const Resolved r = Resolve(path);
    if (const Dword e = ErrorForExisting(r)) return e;
    if (!r.isDir) return ERROR_DIRECTORY;
    cwd_ = r.win;
    return ERROR_SUCCESS;
}

bool EmulatedWinSystem::IsInUse(const RootState& state, const Resolved& r) const {
    // Compared with r.win, the normalised path in the host's case, using Same.
    return std::any_of(state.faults.inUse.begin(), state.faults.inUse.end(),
                       [&](const std::string& p) { return Same(p, r.win); });
}

bool EmulatedWinSystem::IsDenied(const RootState& state, const Resolved& r) const {
    return std::any_of(state.faults.denied.begin(), state.faults.denied.end(),
                       [&](const std::string& p) { return Same(p, r.win); });
}

}  // namespace folio::win
