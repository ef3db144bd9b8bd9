#include "SiteInput.h"

#include <iostream>
#include <optional>
#include <system_error>

#include "common/ShippedResources.h"
#include "generator/GenFiles.h"

namespace folio::cli {

bool LoadSiteArgument(std::string_view command, const std::string& path, SiteContents& site,
                      std::int32_t now, FileVersion* version) {
    const std::optional<SiteFormat> format = SiteFormatOf(path);
    if (!format) {
        std::cerr << "folio32 " << command << ": " << UnknownFormatMessage(path) << '\n'
                  << "Run with --help for more information.\n";
        return false;
    }
    std::string error;
    if (!LoadSite(path, *format, site, now, error, version)) {
        std::cerr << "folio32 " << command << ": cannot read " << error << '\n';
        return false;
    }
    return true;
}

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
