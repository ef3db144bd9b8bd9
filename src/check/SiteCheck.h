// `folio32 check`: what would break a site before it is generated. The check walks the site as
// the generator does, with the generator's own tag rules, template lookup, picture lookup and
// image map reader, and reports every object that generation would lose or get wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/CheckFindings.h"
#include "check/ExternalLinks.h"
#include "check/SiteReferences.h"
#include "generator/GenFiles.h"
#include "site/DocProperties.h"
#include "site/GenerateSettings.h"
#include "site/SiteTree.h"

namespace folio {

struct CheckOptions {
    bool html = false;      // pages are named .html
    bool keepCase = false;  // file names and references keep their case
    int expiringDays = 7;   // banner-expiring: a banner that expires within this many days
    std::int32_t now = 0;   // the time banners expire against (seconds, as the site stamps)
    // The folder generation writes the pages into, as generation is given it: a page's path
    // there may be longer than generation writes.
    std::string destination = kDefaultDestDir;
    // external-link: ask the site's http:// and https:// addresses. Off, nothing leaves the
    // machine.
    bool external = false;
    ExternalOptions externalOptions;
    // How the front end names the setting that gives every picture a text alternative, for the
    // findings that suggest it: "generate with " and this.
    std::string accessibleSetting = "--accessible";
};

// Checks a site whose banners have not been expired at load (a site loaded with the earliest
// time), with the resource folder of `files`. Findings come in the order of the tree, the
// findings of one object in the order of the kinds (CheckFindings.h).
std::vector<CheckFinding> CheckSite(const SiteTree& tree, const CDocProperties& properties,
                                    const GenFiles& files, const CheckOptions& options);

}  // namespace folio
