#include "SiteInput.h"

#include <iostream>
#include <optional>

#include "Commands.h"
#include "platform/FileIo.h"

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

int SaveSiteArgument(std::string_view command, const std::string& target,
                     const std::string& sitePath, SiteFormat format, const SiteContents& site,
                     const FileVersion& version) {
    SaveChecks checks;
    // Written back over the site it read: only while no other program changed that file.
    if (NamesSameFile(target, sitePath)) checks.expected = version;
    std::string error;
    switch (SaveSite(target, format, site, checks, error)) {
        case SaveOutcome::Saved:
            return kExitOk;
        case SaveOutcome::FileChanged:
            std::cerr << "folio32 " << command << ": " << error << '\n';
            return kExitUsage;
        case SaveOutcome::Failed:
            break;
    }
    std::cerr << "folio32 " << command << ": cannot write " << error << '\n';
    return kExitUsage;
}

}  // namespace folio::cli
