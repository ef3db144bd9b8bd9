// What the site check finds: the kinds of finding with their names and levels, a finding, and
// the two forms the command line prints them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    X(RefusedName, "refused-name", Error)                \
    X(BadImageMapLine, "bad-image-map-line", Warning)    \
    X(BannerExpired, "banner-expired", Warning)          \
    X(BannerExpiring, "banner-expiring", Warning)        \
    X(LinkWithoutAddress, "link-without-address", Error) \
    X(MissingAlt, "missing-alt", Warning)                \
    X(ExternalLink, "external-link", Error)              \
    X(ExternalNotChecked, "external-not-checked", Warning)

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

// Whether a finding is an error (exit status 1) or there are warnings only.
bool HasErrors(const std::vector<CheckFinding>& findings);

// The findings as the command line prints them: one line each, "path: level kind: message",
// in UTF-8 with control characters shown as \xNN (a terminal is the usual reader).
std::string FindingsText(const std::vector<CheckFinding>& findings);
// {"findings": [{"path": ..., "kind": ..., "level": ..., "message": ...}, ...]}, in UTF-8.
std::string FindingsJson(const std::vector<CheckFinding>& findings);

}  // namespace folio
