#include "editor/ResourceFiles.h"

#include <system_error>

#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "site/ResourceNames.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

bool HasTemplates(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder / "templates", ec);
}

// A folder below `base` named `name` in any case; the exact name first.
std::optional<fs::path> FindFolder(const fs::path& base, const std::string& name) {
    std::error_code ec;
    if (fs::is_directory(base / name, ec)) return base / name;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        if (CompareNoCase(it->path().filename().string(), name) == 0 && it->is_directory(ec)) {
            return it->path();
        }
    }
    return std::nullopt;
}

// Whether a file's name may be given to a site: generation would look it up as it stands.
bool IsOfferedName(std::string_view name) {
    return FindResourceNameFault(name) == ResourceNameFault::None &&
           name.find_first_of("\\/") == std::string_view::npos;
}

}  // namespace

fs::path FindResourceFolder(const ResourceCandidates& c) {
    if (c.commandLine) return *c.commandLine;
    if (HasTemplates(c.currentDir)) return c.currentDir;
    if (c.siteDocument) {
        const fs::path folder = c.siteDocument->parent_path();
        if (HasTemplates(folder)) return folder;
    }
    for (const fs::path& shipped : c.shipped) {
        std::error_code ec;
        if (fs::is_directory(shipped, ec)) return shipped;
    }
    return {};
}

bool IsHiddenOrTemporaryName(std::string_view name) {
    return name.starts_with('.') || name.ends_with('~') ||
           (name.size() >= 4 && CompareNoCase(name.substr(name.size() - 4), ".tmp") == 0);
}

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
    if (!pattern.starts_with('*')) return CompareNoCase(name, pattern) == 0;
    const std::string_view suffix = pattern.substr(1);
    return name.size() >= suffix.size() &&
           CompareNoCase(name.substr(name.size() - suffix.size()), suffix) == 0;
}

std::vector<std::string> ListResourceFiles(const fs::path& resources, std::string_view pattern,
                                           bool cutExtension) {
    std::vector<std::string> names;
    const std::size_t sep = pattern.find_last_of("\\/");
    const std::string folderName(sep == std::string_view::npos ? "" : pattern.substr(0, sep));
    const std::string_view filePattern =
        sep == std::string_view::npos ? pattern : pattern.substr(sep + 1);
    const fs::path base = resources.empty() ? fs::path(".") : resources;
    const std::optional<fs::path> folder =
        folderName.empty() ? std::optional<fs::path>(base) : FindFolder(base, folderName);
    if (!folder) return names;
    std::error_code ec;
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Host names are UTF-8; a site spells its names in Windows-1252, and a name it cannot
        // spell is not offered.
        const std::optional<std::string> spelled = Utf8ToCp1252(it->path().filename().string());
        std::error_code typeError;
        if (!spelled || !it->is_regular_file(typeError) || IsHiddenOrTemporaryName(*spelled) ||
            !MatchesFilePattern(*spelled, filePattern) || !IsOfferedName(*spelled) ||
            !LiesInsideFolder(base, it->path())) {
            continue;
        }
        std::string name = *spelled;
        if (cutExtension) name = name.substr(0, name.find('.'));
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace folio
