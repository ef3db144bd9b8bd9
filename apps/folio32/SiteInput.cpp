#include "SiteInput.h"

#include <iostream>

#include "platform/CodePage.h"
#include "site/SiteJson.h"

namespace folio::cli {

std::optional<SiteFormat> SiteFormatOf(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    LowerAscii(ext);
    if (ext == ".json") return SiteFormat::Json;
    if (ext == ".fol") return SiteFormat::Fol;
    return std::nullopt;
}

std::string UnknownFormatMessage(const std::string& name) {
    return name + ": unknown format; the file name must end in .fol or .json";
}

bool LoadSite(const std::filesystem::path& path, SiteFormat format, SiteContents& site,
              std::int32_t now, std::string& error) {
    return format == SiteFormat::Fol ? LoadSiteFile(path, site, now, error)
                                     : LoadSiteJsonFile(path, site, now, error);
}

bool LoadSiteArgument(std::string_view command, const std::string& path, SiteContents& site,
                      std::int32_t now) {
    const std::optional<SiteFormat> format = SiteFormatOf(path);
    if (!format) {
        std::cerr << "folio32 " << command << ": " << UnknownFormatMessage(path) << '\n'
                  << "Run with --help for more information.\n";
        return false;
    }
    std::string error;
    if (!LoadSite(path, *format, site, now, error)) {
        std::cerr << "folio32 " << command << ": cannot read " << error << '\n';
        return false;
    }
    return true;
}

bool SaveSite(const std::filesystem::path& path, SiteFormat format, const SiteContents& site,
              std::string& error) {
    return format == SiteFormat::Fol
               ? SaveSiteFile(path, site.properties, site.tree, site.destDir, site.spare, error)
               : SaveSiteJsonFile(path, site.properties, site.tree, site.destDir, site.spare,
                                  error);
}

}  // namespace folio::cli
