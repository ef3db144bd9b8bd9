// The resource folder of a command that reads templates and pictures (generate, check): the
// --resources option and its default.
#pragma once

#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

namespace folio::cli {

// The resource folder of a command on SITE: the one --resources gives (`given`), else the
// default of a run (DefaultResourceFolder, GenFiles.h) among the folders shipped with
// `program`, folio32's own file. Empty, which is the current directory, when none holds
// templates.
std::filesystem::path ResourceFolderOf(const std::string& given, const std::string& site,
                                       const std::filesystem::path& program);

// The --resources option of a command, which ResourceFolderOf reads.
void AddResourcesOption(CLI::App& app, std::string& resources);

}  // namespace folio::cli
