/*
 * Turns the SITE argument into loaded contents, or into a message on standard error. The format
 * comes from the path before any file is read, so a name with an unknown format never reaches
 * LoadSite, and both failures print the command's name first.
 */
#include "SiteInput.h"

#include <iostream>
#include <optional>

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

}  // namespace folio::cli
