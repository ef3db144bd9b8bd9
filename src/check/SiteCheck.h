// `folio32 check`: what would break a site before it is generated. The check walks the site as
// the generator does, with the generator's own tag rules, template lookup, picture lookup and
// image map reader, and reports every object that generation would lose or get wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/ExternalLinks.h"
#include "generator/GenFiles.h"
#include "site/DocProperties.h"
#include "site/SiteTree.h"

namespace folio {

enum class CheckLevel : std::uint8_t { Error, Warning };

// The kinds of finding: name, what it is called on the command line and in JSON, and its level.
#define FOLIO_CHECK_KINDS(X)                             \
    X(PageCollision, "page-collision", Error)            \
    X(DuplicateAnchor, "duplicate-anchor", Warning)      \
    X(BadTag, "bad-tag", Error)                          \
    X(BrokenLink, "broken-link", Error)                  \
    X(MissingTemplate, "missing-template", Error)        \
    X(MissingPicture, "missing-picture", Error)          \
    X(BadImageMapLine, "bad-image-map-line", Warning)    \
    X(BannerExpired, "banner-expired", Warning)          \
    X(BannerExpiring, "banner-expiring", Warning)        \
    X(LinkWithoutAddress, "link-without-address", Error) \
    X(MissingAlt, "missing-alt", Warning)                \
    X(ExternalLink, "external-link", Error)

enum class CheckKind : std::uint8_t {
#define FOLIO_CHECK_KIND_ENUM(name, text, level) name,
    FOLIO_CHECK_KINDS(FOLIO_CHECK_KIND_ENUM)
#undef FOLIO_CHECK_KIND_ENUM
};

const char* CheckKindName(CheckKind kind);
CheckLevel CheckKindLevel(CheckKind kind);
const char* CheckLevelName(CheckLevel level);

struct CheckFinding {
    const SiteItem* item = nullptr;  // the object; its path of tags (TagPath) is `path`
    std::string path;
    CheckKind kind = CheckKind::BadTag;
    std::string message;  // one line, Windows-1252 like the site's texts

    CheckLevel Level() const { return CheckKindLevel(kind); }
};

struct CheckOptions {
    bool html = false;      // pages are named .html
    bool keepCase = false;  // file names and references keep their case
    int expiringDays = 7;   // banner-expiring: a banner that expires within this many days
    std::int32_t now = 0;   // the time banners expire against (seconds, as the site stamps)
    // external-link: ask the site's http:// and https:// addresses. Off, nothing leaves the
    // machine.
    bool external = false;
    ExternalOptions externalOptions;
};

// Checks a site whose banners have not been expired at load (a site loaded with the earliest
// time), with the resource folder of `files`. Findings come in the order of the tree, the
// findings of one object in the order of the kinds above.
std::vector<CheckFinding> CheckSite(const SiteTree& tree, const CDocProperties& properties,
                                    const GenFiles& files, const CheckOptions& options);

// Whether a finding is an error (exit status 1) or there are warnings only.
bool HasErrors(const std::vector<CheckFinding>& findings);

// The findings as the command line prints them: one line each, "path: level kind: message",
// in UTF-8.
std::string FindingsText(const std::vector<CheckFinding>& findings);
// {"findings": [{"path": ..., "kind": ..., "level": ..., "message": ...}, ...]}, in UTF-8.
std::string FindingsJson(const std::vector<CheckFinding>& findings);

// A site reference of an HREF value: the page file named (empty for "#tag") and the anchor
// (empty when none), parts of the value. Nothing for addresses, pictures and anything else
// that is no page.
struct SiteReference {
    std::string_view file;
    std::string_view anchor;
    bool hasAnchor = false;
};
bool ParseSiteReference(std::string_view value, SiteReference& out);

// The values of the HREF attributes of an HTML text, in order (quoted or not, any case).
void AppendHrefValues(std::string_view html, std::vector<std::string_view>& out);

}  // namespace folio
