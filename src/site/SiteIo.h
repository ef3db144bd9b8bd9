// The one route by which a site is read from and written to a file: the format comes from the
// file name's extension, in any case (the original's files are often SITE.FOL).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "site/SiteFile.h"

namespace folio {

enum class SiteFormat { Fol, Json };

// The format a file name names, or none when its extension is neither .fol nor .json.
std::optional<SiteFormat> SiteFormatOf(const std::filesystem::path& path);

// The message for a file name whose extension names no format.
std::string UnknownFormatMessage(const std::string& name);

// Loads `path` in `format` (a load: banners expired at `now` are cleared). On failure `error`
// names the file and the place, and `site` is to be thrown away.
bool LoadSite(const std::filesystem::path& path, SiteFormat format, SiteContents& site,
              std::int32_t now, std::string& error);

// Saves through a temporary file renamed over `path`; on failure `error` names the file.
bool SaveSite(const std::filesystem::path& path, SiteFormat format,
              const CDocProperties& properties, const SiteTree& tree, std::string_view destDir,
              std::string_view spare, std::string& error);
bool SaveSite(const std::filesystem::path& path, SiteFormat format, const SiteContents& site,
              std::string& error);

}  // namespace folio
