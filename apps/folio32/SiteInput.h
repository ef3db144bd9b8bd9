// Reading and writing the site that a command works on: a .fol site document or a .json site,
// chosen by the file name's extension in any case (the original's files are often SITE.FOL).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "site/SiteFile.h"

namespace folio::cli {

enum class SiteFormat { Fol, Json };

std::optional<SiteFormat> SiteFormatOf(const std::filesystem::path& path);

// The message for a file name whose extension names no format, without the program's prefix.
std::string UnknownFormatMessage(const std::string& name);

// Loads `path` in `format` (a load: banners expired at `now` are cleared). On failure `error`
// names the file and the place.
bool LoadSite(const std::filesystem::path& path, SiteFormat format, SiteContents& site,
              std::int32_t now, std::string& error);

// Loads the SITE argument of `folio32 COMMAND`: its format from its name, then the file. On
// failure prints the message ("folio32 COMMAND: ...") to standard error and returns false; the
// command then exits with its usage status.
bool LoadSiteArgument(std::string_view command, const std::string& path, SiteContents& site,
                      std::int32_t now);

// Saves `site` to `path` in `format`, atomically (the file is whole or as it was).
bool SaveSite(const std::filesystem::path& path, SiteFormat format, const SiteContents& site,
              std::string& error);

}  // namespace folio::cli
