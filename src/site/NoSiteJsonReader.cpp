// The JSON reader in a build without simdjson: a .json site is refused, naming the file.
#include "platform/Host.h"
#include "site/SiteJson.h"

namespace folio {

namespace {

const char* const kNoReader =
    "this build of folio32 reads .fol sites only (it has no JSON reader); convert the site "
    "with a build that has one";

}  // namespace

bool SiteFromJson(std::string_view, SiteContents&, std::int32_t, std::string& error) {
    error = kNoReader;
    return false;
}

bool LoadSiteJsonFile(const std::filesystem::path& path, SiteContents&, std::int32_t,
                      std::string& error) {
    error = os::TextOfName(path) + ": " + kNoReader;
    return false;
}

}  // namespace folio
