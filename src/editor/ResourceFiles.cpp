/*
 * Finds the resource folder and answers the file questions the dialogs ask of it: which names a
 * picker may list, where a chosen picture would be copied, and how large a body picture is. Host
 * names are UTF-8 and are converted to Windows-1252 before they are checked or compared. Folders
 * and files are matched without regard to case, with the exact spelling tried first. Filesystem
 * errors come back through error codes and count as an absent entry, never as an exception.
 * PlanPictureImport must run before ImportPicture, which acts on the plan's target and same flag
 * without checking them again.
 */
#include "editor/ResourceFiles.h"

#include <system_error>

#include "generator/GenFiles.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "site/ResourceNames.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

bool HasTemplates(const fs::path& folder) {
    std::error_code ec;
    // An error reading the folder counts the same as a missing one: no templates.
    return fs::is_directory(folder / "templates", ec);
}

// A folder below `base` named `name` in any case; the exact name first.
std::optional<fs::path> FindFolder(const fs::path& base, const std::string& name) {
    std::error_code ec;
    if (fs::is_directory(base / name, ec)) return base / name;
    // The scan stops at the first error, so a folder that cannot be read finds nothing.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        // A failed type check sets ec, which also ends the loop.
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

// The file of a folder whose name equals `name` without regard to case; the exact name first.
std::optional<fs::path> FindFileNoCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // Any entry of that exact name counts, a folder too; PlanPictureImport then refuses one that
    // is not a regular file.
    if (fs::exists(folder / name, ec)) return folder / name;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // An entry whose name Windows-1252 cannot spell is skipped rather than compared.
        const std::optional<std::string> spelled = Utf8ToCp1252(it->path().filename().string());
        if (spelled && CompareNoCase(*spelled, name) == 0) return it->path();
    }
    return std::nullopt;
}

}  // namespace

PictureImport PlanPictureImport(const fs::path& resources, const fs::path& source) {
    PictureImport plan;
    const std::optional<std::string> spelled = Utf8ToCp1252(source.filename().string());
    // Each refusal returns at once, and the fields not yet reached stay empty or false.
    if (!spelled) {
        plan.refusal = "The name of " + source.filename().string() +
                       " holds a character that a site cannot spell.";
        return plan;
    }
    plan.name = *spelled;
    const ResourceNameFault fault = FindResourceNameFault(plan.name);
    if (fault != ResourceNameFault::None) {
        plan.refusal = "The picture " + RefusedResourceNameText(plan.name, fault) + ".";
        return plan;
    }
    if (!IsOfferedName(plan.name) || IsHiddenOrTemporaryName(plan.name)) {
        plan.refusal = "The picture " + ShownResourceName(plan.name) +
                       " is refused: generation would not read a file of that name.";
        return plan;
    }
    // An empty resource path stands for the current directory.
    const fs::path base = resources.empty() ? fs::path(".") : resources;
    const fs::path folder =
        FindFolder(base, std::string(kBodyPictureFolder)).value_or(base / kBodyPictureFolder);
    const std::optional<fs::path> existing = FindFileNoCase(folder, source.filename().string());
    // An existing file keeps its spelling on disk, so importing "Logo.GIF" over "logo.gif"
    // overwrites that file instead of adding a second one.
    plan.target = existing.value_or(folder / source.filename());
    std::error_code ec;
    plan.exists = existing.has_value();
    if (plan.exists && !fs::is_regular_file(plan.target, ec)) {
        plan.refusal =
            "The pictures folder holds " + ShownResourceName(plan.name) + ", which is not a file.";
        return plan;
    }
    // An existing entry whose path leads out of the resource folder is refused, so the import
    // never writes through it.
    if (plan.exists && !LiesInsideFolder(base, plan.target)) {
        plan.refusal = "The picture " + ShownResourceName(plan.name) +
                       " of the pictures folder leads out of the resource folder.";
        return plan;
    }
    // same spares the copy: either the two paths name one file, or the bytes already match.
    plan.same = plan.exists &&
                (NamesSameFile(source, plan.target) || SameFileContents(source, plan.target));
    return plan;
}

std::string ImportPicture(const PictureImport& plan, const fs::path& source) {
    // Skipping the copy here also avoids reading a file and writing it back onto itself.
    if (plan.same) return {};
    std::string bytes, error;
    if (!ReadWholeFile(source, bytes, error)) return error;
    std::error_code ec;
    // create_directories leaves ec clear when the folder already exists, so only a real failure
    // returns an error.
    fs::create_directories(plan.target.parent_path(), ec);
    if (ec) return FileErrorMessage(plan.target.parent_path(), ec.value());
    // The whole source is read before anything is written, so a failed read leaves the target
    // untouched.
    if (!WriteWholeFile(plan.target, bytes, error)) return error;
    return {};
}

std::optional<PictureSize> BodyPictureSize(const fs::path& resources, std::string_view name) {
    const std::optional<std::string> path = ResourcePictureOf(name);
    std::string header;
    // Only the first kPictureHeaderBytes are read. A name that maps to no picture path, or a
    // header that cannot be read, gives no size.
    if (!path || !GenFiles(resources).ReadPrefix(*path, kPictureHeaderBytes, header)) {
        return std::nullopt;
    }
    return ReadPictureSize(header);
}

fs::path FindResourceFolder(const ResourceCandidates& c) {
    // The first candidate that applies wins; a command-line folder is taken as given, without
    // checking that it exists.
    if (c.commandLine) return *c.commandLine;
    if (HasTemplates(c.currentDir)) return c.currentDir;
    if (c.siteDocument) {
        const fs::path folder = c.siteDocument->parent_path();
        if (HasTemplates(folder)) return folder;
    }
    // A shipped folder only has to exist; unlike the earlier candidates, it need not hold
    // templates.
    for (const fs::path& shipped : c.shipped) {
        std::error_code ec;
        if (fs::is_directory(shipped, ec)) return shipped;
    }
    return {};
}

bool IsHiddenOrTemporaryName(std::string_view name) {
    // The size guard keeps substr in range. Because the suffix is compared without case, "pic.TMP"
    // counts as temporary, and ".tmp" itself is both hidden and temporary.
    return name.starts_with('.') || name.ends_with('~') ||
           (name.size() >= 4 && CompareNoCase(name.substr(name.size() - 4), ".tmp") == 0);
}

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
    // Only a leading "*" is a wildcard; any other pattern must equal the whole name, without
    // regard to case.
    if (!pattern.starts_with('*')) return CompareNoCase(name, pattern) == 0;
    const std::string_view suffix = pattern.substr(1);
    // For "Logo.GIF" and "*.gif" the suffix is ".gif", and the name's last four characters ".GIF"
    // compare equal.
    return name.size() >= suffix.size() &&
           CompareNoCase(name.substr(name.size() - suffix.size()), suffix) == 0;
}

std::vector<std::string> ListResourceFiles(const fs::path& resources, std::string_view pattern,
                                           bool cutExtension) {
    std::vector<std::string> names;
    // "images\*.gif" splits at its last separator into folder "images" and pattern "*.gif"; a
    // pattern without a separator lists the resource folder itself.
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
        // A failed type check counts as not a regular file, so that entry is skipped.
        if (!spelled || !it->is_regular_file(typeError) || IsHiddenOrTemporaryName(*spelled) ||
            !MatchesFilePattern(*spelled, filePattern) || !IsOfferedName(*spelled) ||
            !LiesInsideFolder(base, it->path())) {
            continue;
        }
        std::string name = *spelled;
        // A name with no dot stays whole, because find returns npos and substr then takes
        // everything.
        if (cutExtension) name = name.substr(0, name.find('.'));
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace folio
