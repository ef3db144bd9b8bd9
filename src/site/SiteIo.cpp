#include "site/SiteIo.h"

#include "platform/CodePage.h"
#include "site/SiteJson.h"

namespace folio {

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

bool SaveSite(const std::filesystem::path& path, SiteFormat format,
              const CDocProperties& properties, const SiteTree& tree, std::string_view destDir,
              std::string_view spare, std::string& error) {
    return format == SiteFormat::Fol
               ? SaveSiteFile(path, properties, tree, destDir, spare, error)
               : SaveSiteJsonFile(path, properties, tree, destDir, spare, error);
}

bool SaveSite(const std::filesystem::path& path, SiteFormat format, const SiteContents& site,
              std::string& error) {
    return SaveSite(path, format, site.properties, site.tree, site.destDir, site.spare, error);
}

}  // namespace folio
