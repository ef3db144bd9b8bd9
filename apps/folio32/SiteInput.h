// Reading the SITE argument of a command: the format and the reading come from src/site
// (SiteIo.h); what is left here is the command line's way of reporting a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "site/SiteIo.h"

namespace folio::cli {

// Loads the SITE argument of `folio32 COMMAND`: its format from its name, then the file. On
// failure prints the message ("folio32 COMMAND: ...") to standard error and returns false; the
// command then exits with its usage status. `version` (for a command that writes the site
// back) receives the version of the file that was read.
bool LoadSiteArgument(std::string_view command, const std::string& path, SiteContents& site,
                      std::int32_t now, FileVersion* version = nullptr);

}  // namespace folio::cli
