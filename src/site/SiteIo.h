// The one route by which a site is read from and written to a file: the format comes from the
// file name's extension, in any case (the original's files are often SITE.FOL). Every save
// checks first that the format holds the site, and can check that the file it replaces is
// still the one that was read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileIo.h"
#include "site/SiteFile.h"
#include "site/SiteJson.h"

namespace folio {

enum class SiteFormat { Fol, Json };

// The format a file name names, or none when its extension is neither .fol nor .json.
std::optional<SiteFormat> SiteFormatOf(const std::filesystem::path& path);

// The message for a file name whose extension names no format.
std::string UnknownFormatMessage(const std::string& name);

// Loads `path` in `format` (a load: banners expired at `now` are cleared). On failure `error`
// names the file and the place, and `site` is to be thrown away. `version`, when given,
// receives the version of the file that was read, for a save that replaces it later; a file
// that changed while it was read gets a version that matches no later state of it.
bool LoadSite(const std::filesystem::path& path, SiteFormat format, SiteContents& site,
              std::int32_t now, std::string& error, FileVersion* version = nullptr);

// The most a format holds, where it has a limit. Saves use these; tests give smaller ones.
struct FormatLimits {
    std::uint64_t folString = kMaxFolString;  // one string of a .FOL file
    std::uint64_t jsonText = kMaxJsonText;    // the whole JSON text
};

// Why a file in `format` cannot hold the site, or none when it can: a site without items (no
// reader takes one back), a string longer than a .FOL length field says, a JSON text longer
// than the reader takes. The reason names the object (its path of tags, or "document defaults",
// "generate settings") and the field: "Index/news: text: 4294967296 bytes, more than ...".
std::optional<std::string> WhyFormatCannotHold(SiteFormat format, const CDocProperties& properties,
                                               const SiteTree& tree, std::string_view destDir,
                                               std::string_view spare,
                                               const FormatLimits& limits = {});

// What a save checks beyond writing the bytes.
struct SaveChecks {
    // The version of the file at the save's path as this program read or last saved it, when
    // the save replaces that file: the save stops when another program changed it since. None:
    // whatever file is there is replaced.
    std::optional<FileVersion> expected;
    FormatLimits limits;
};

enum class SaveOutcome {
    Saved,
    Failed,       // the format cannot hold the site, or the file cannot be written
    FileChanged,  // not the expected file any more: nothing was written over it
};

// Saves through a temporary file renamed over `path`, once WhyFormatCannotHold found nothing
// (else nothing at all is written). `error` names the file. `written`, when given, receives
// the version of the file made.
SaveOutcome SaveSite(const std::filesystem::path& path, SiteFormat format,
                     const CDocProperties& properties, const SiteTree& tree,
                     std::string_view destDir, std::string_view spare, const SaveChecks& checks,
                     std::string& error, FileVersion* written = nullptr);
SaveOutcome SaveSite(const std::filesystem::path& path, SiteFormat format, const SiteContents& site,
                     const SaveChecks& checks, std::string& error, FileVersion* written = nullptr);

}  // namespace folio
