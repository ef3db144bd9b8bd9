/*
 * Finds the folder of templates and pictures for a command. A --resources value always wins.
 * Otherwise DefaultResourceFolder chooses among the site's folder, the current directory and the
 * folders shipped beside the program, and an empty path comes back when none of them fits.
 * AddResourcesOption declares the option and accepts only an existing directory.
 */
#include "ResourceFolder.h"

#include <system_error>

#include "common/ShippedResources.h"
#include "generator/GenFiles.h"

namespace folio::cli {

std::filesystem::path ResourceFolderOf(const std::string& given, const std::string& site,
                                       const std::filesystem::path& program) {
    if (!given.empty()) return given;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return DefaultResourceFolder(site, here, ShippedResourceFolders(program))
        .value_or(std::filesystem::path());
}

void AddResourcesOption(CLI::App& app, std::string& resources) {
    app.add_option("--resources", resources,
                   "The folder that holds templates, images, lineimages, background and bullets "
                   "(default: the site file's folder when it holds templates, else the current "
                   "directory when it holds templates, else the shipped ones)")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
}

}  // namespace folio::cli
