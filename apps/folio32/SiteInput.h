// Reading the SITE argument of a command: the format and the reading come from src/site
// (SiteIo.h); what is left here is the command line's way of reporting a failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "site/SiteIo.h"

namespace folio::cli {

// Loads the SITE argument of `folio32 COMMAND`: its format from its name, then the file. On
// failure prints the message ("folio32 COMMAND: ...") to standard error and returns false; the
// command then exits with its usage status. `version` (for a command that writes the site
// back) receives the version of the file that was read.
bool LoadSiteArgument(std::string_view command, const std::string& path, SiteContents& site,
                      std::int32_t now, FileVersion* version = nullptr);

// The resource folder of a command on SITE: the one --resources gives (`given`), else the
// default of a run (DefaultResourceFolder, GenFiles.h) among the folders shipped with
// `program`, folio32's own file. Empty, which is the current directory, when none holds
// templates.
std::filesystem::path ResourceFolderOf(const std::string& given, const std::string& site,
                                       const std::filesystem::path& program);
// The --resources option of a command, which ResourceFolderOf reads.
void AddResourcesOption(CLI::App& app, std::string& resources);

}  // namespace folio::cli
