#include "editor/SiteDestination.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "generator/GenFiles.h"
#include "platform/CodePage.h"
#include "platform/Host.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

bool IsPageFileName(std::string_view name) {
    for (std::string_view extension : {".htm", ".html"}) {
        if (name.size() > extension.size() &&
            CompareNoCase(name.substr(name.size() - extension.size()), extension) == 0) {
            return true;
        }
    }
    return false;
}

// The page files of a folder, sorted; nothing for a folder that cannot be listed.
std::vector<std::string> PageFilesIn(const fs::path& folder) {
    std::vector<std::string> pages;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = os::TextOfName(it->path().filename());
        std::error_code typeError;
        if (IsPageFileName(name) && it->is_regular_file(typeError)) pages.push_back(name);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

bool SameFolder(const std::optional<fs::path>& a, const std::optional<fs::path>& b) {
    std::error_code ec;
    return a && b && fs::equivalent(*a, *b, ec);
}

}  // namespace

fs::path ProposedDestination(const fs::path& siteFile, const fs::path& documents) {
    if (siteFile.empty()) return documents / "homepage";
    return siteFile.parent_path() / siteFile.stem();
}

StartingDestination StartingDestinationOf(std::string_view saved, const fs::path& siteFile,
                                          const fs::path& documents) {
    const bool windowsPath = GenFiles::HasDriveLetter(saved) && !os::kDriveLetters;
    if (!saved.empty() && !windowsPath) return {std::string(saved), {}};
    const std::string proposal = os::TextOfName(ProposedDestination(siteFile, documents));
    const std::string where = siteFile.empty()
                                  ? "a folder in your documents; save the site to keep it there"
                                  : "a folder named after the site, beside its file";
    if (windowsPath) {
        return {proposal, "The saved destination " + std::string(saved) +
                              " is a Windows path, which names no folder on this system. "
                              "Proposed instead: " +
                              where + "."};
    }
    return {proposal, "This site has no destination folder yet. Proposed: " + where + "."};
}

std::string RefusedDestination(std::string_view dest, std::string_view own) {
    const GenFiles files;
    const std::optional<fs::path> folder = files.FindDestination(dest);
    if (!folder) return {};
    if (!own.empty() && SameFolder(folder, files.FindDestination(own))) return {};
    const std::vector<std::string> pages = PageFilesIn(*folder);
    if (pages.empty()) return {};
    std::string names;
    constexpr std::size_t kNamed = 3;
    for (std::size_t i = 0; i < pages.size() && i < kNamed; ++i) {
        names += (i ? ", " : "") + pages[i];
    }
    if (pages.size() > kNamed) names += " and " + std::to_string(pages.size() - kNamed) + " more";
    return "Not generated: " + std::string(dest) + " holds pages this site did not write (" +
           names +
           "), which a run would overwrite. Choose an empty folder or a new one, or remove "
           "those pages first.";
}

fs::path SaveAsPath(const fs::path& chosen, bool jsonChosen) {
    if (chosen.has_extension() || chosen.filename().empty()) return chosen;
    fs::path path = chosen;
    path += jsonChosen ? ".json" : ".fol";
    return path;
}

}  // namespace folio
