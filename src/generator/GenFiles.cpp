/*
 * Maps the generator's Windows-style paths onto host paths. Resolve is the shared walk: it picks a
 * start (a drive, the root, the resource folder or the current directory), splits the path on
 * either separator, and for each component takes the exact name when it exists, else the smallest
 * name in that folder that matches without regard to case, else fails unless it is a last
 * component allowed to be missing. FindForRead adds the resource name rule and the
 * inside-the-folder check before the virtual loads open anything, while MapForWrite looks up only
 * the directory part. DefaultResourceFolder tries the site's folder, the current directory and the
 * shipped folders, in that order.
 */
#include "generator/GenFiles.h"

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "platform/Host.h"
#include "site/ResourceNames.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Empty components are dropped: "a\\\\b" and "\\a\\b\\" both give {"a", "b"}. The loop runs up to
// i == size so that the last component is pushed too.
std::vector<std::string_view> SplitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// The entry of `dir` whose name equals `name` without regard to case; the smallest such name
// when there are several, so that the choice does not depend on the directory order.
std::optional<std::string> FindNoCase(const fs::path& dir, std::string_view name) {
    std::error_code ec;
    // An empty folder means the current directory. A folder that cannot be listed, including one
    // that does not exist, gives nothing, so the lookup fails as it does for a missing name.
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        // An error partway through the listing ends the scan, keeping the best name found so far.
        if (ec) break;
        std::string entry = os::TextOfName(it->path().filename());
        if (CompareNoCase(entry, name) == 0 && (!best || entry < *best)) best = std::move(entry);
    }
    return best;
}

}  // namespace

GenFiles::GenFiles(fs::path resourceDir) : resourceDir_(std::move(resourceDir)) {}

bool GenFiles::CreateDestination(std::string_view dest, std::error_code& ec) {
    ec.clear();
    // An empty destination, or a drive path on a host without drives, needs nothing made and
    // counts as success.
    if (dest.empty() || (HasDriveLetter(dest) && !os::kDriveLetters)) return true;
    std::string host(dest);
    // Both separators become '/', so that on a host where "\" is an ordinary name character
    // create_directories still makes one folder per component.
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    std::filesystem::create_directories(os::PathFromText(host), ec);
    return !ec;
}

bool GenFiles::HasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::optional<fs::path> GenFiles::Resolve(std::string_view path, bool relativeToResources,
                                          bool lastMustExist) const {
    if (path.empty()) return std::nullopt;
    fs::path cur;
    const bool drive = HasDriveLetter(path);
    if (drive) {
        if (!os::kDriveLetters) return std::nullopt;
        // "C:\..." starts at the drive's root, "C:..." in its current folder.
        cur = os::PathFromText(path.substr(0, 2));
        path.remove_prefix(2);
        // Only a separator right after the drive makes the path start at the drive's root: "C:\\a"
        // gives "C:/" then "a", while "C:a" gives "C:" then "a".
        if (!path.empty() && IsSeparator(path.front())) cur /= "/";
    } else if (IsSeparator(path.front())) {
        cur = "/";
    } else if (relativeToResources) {
        cur = resourceDir_;
    }
    const std::vector<std::string_view> parts = SplitComponents(path);
    // A bare drive ("C:" or "C:\\") names the drive itself; any other path without components,
    // such as "\\", names nothing.
    if (parts.empty()) return drive ? std::optional<fs::path>(cur) : std::nullopt;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool last = i + 1 == parts.size();
        fs::path candidate = cur / os::PathFromText(part);
        // "." and ".." are joined without any lookup. An exact name that exists is preferred over
        // a case variant.
        if (part == "." || part == ".." || Exists(candidate)) {
            cur = std::move(candidate);
            continue;
        }
        if (std::optional<std::string> found = FindNoCase(cur, part)) {
            cur /= os::PathFromText(*found);
            continue;
        }
        // Only the last component may be missing, and only when lastMustExist is false. Every call
        // shown here passes true.
        if (last && !lastMustExist) {
            cur = std::move(candidate);
            continue;
        }
        return std::nullopt;
    }
    return cur;
}

std::optional<fs::path> GenFiles::FindForRead(std::string_view path) const {
    if (FindResourceNameFault(path) != ResourceNameFault::None) return std::nullopt;
    std::optional<fs::path> found = Resolve(path, true, true);
    // The rule keeps the name's own components inside; a symbolic link on the way may still
    // lead anywhere.
    if (!found || !LiesInsideFolder(resourceDir_, *found)) return std::nullopt;
    return found;
}

std::optional<fs::path> GenFiles::FindDestination(std::string_view path) const {
    return Resolve(path, false, true);
}

std::optional<fs::path> GenFiles::MapForWrite(std::string_view path) const {
    // A path ending in a separator names no file.
    if (path.empty() || (HasDriveLetter(path) && !os::kDriveLetters) || IsSeparator(path.back())) {
        return std::nullopt;
    }
    // The file itself is created under its own name: only the directory is looked up.
    const std::size_t cut = path.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    fs::path dir;
    if (cut != std::string_view::npos) {
        const std::string_view dirPart = path.substr(0, cut + 1);
        // A directory part made only of separators puts the file at the host root: "\\x.htm" gives
        // "/" and "x.htm". With no separator at all, dir stays empty and the name stays relative.
        if (SplitComponents(dirPart).empty()) {
            dir = "/";
        } else {
            std::optional<fs::path> found = Resolve(dirPart, false, true);
            if (!found) return std::nullopt;
            dir = std::move(*found);
        }
    }
    return dir / os::PathFromText(name);
}

bool GenFiles::ReadText(std::string_view path, std::string& out) const {
    // The rule is checked here, before the virtual load, so an override of LoadText never sees a
    // refused name.
    return FindResourceNameFault(path) == ResourceNameFault::None && LoadText(path, out);
}

bool GenFiles::ReadPrefix(std::string_view path, std::size_t count, std::string& out) const {
    return FindResourceNameFault(path) == ResourceNameFault::None && LoadPrefix(path, count, out);
}

bool GenFiles::LoadText(std::string_view path, std::string& out) const {
    const std::optional<fs::path> found = FindForRead(path);
    if (!found) return false;
    std::error_code ec;
    // A directory found under the name counts as no file.
    if (fs::is_directory(*found, ec)) return false;
    std::string error;
    return ReadTextFile(*found, out, error);
}

bool GenFiles::LoadPrefix(std::string_view path, std::size_t count, std::string& out) const {
    const std::optional<fs::path> found = FindForRead(path);
    if (!found) return false;
    std::error_code ec;
    if (fs::is_directory(*found, ec)) return false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(os::OpenStream(*found, "rb"),
                                                            &std::fclose);
    if (!f) return false;
    // The buffer is first sized to `count`, then cut to what fread returned, so a shorter file
    // gives fewer bytes. A read error is not told apart from the end of the file.
    out.assign(count, '\0');
    out.resize(std::fread(out.data(), 1, count, f.get()));
    return true;
}

bool HoldsTemplates(const fs::path& folder) {
    // Rooting a GenFiles at the folder puts "templates" through the same case-insensitive lookup
    // and inside-the-folder check as any read.
    const std::optional<fs::path> found = GenFiles(folder).FindForRead("templates");
    std::error_code ec;
    return found && fs::is_directory(*found, ec);
}

std::optional<fs::path> DefaultResourceFolder(const fs::path& siteFile, const fs::path& currentDir,
                                              std::span<const fs::path> shipped) {
    std::error_code ec;
    // When the site file's absolute path cannot be formed, its folder is passed over.
    const fs::path siteFolder = fs::absolute(siteFile, ec).parent_path();
    if (!ec && HoldsTemplates(siteFolder)) return siteFolder;
    if (HoldsTemplates(currentDir)) return currentDir;
    for (const fs::path& folder : shipped) {
        if (HoldsTemplates(folder)) return folder;
    }
    return std::nullopt;
}

}  // namespace folio
