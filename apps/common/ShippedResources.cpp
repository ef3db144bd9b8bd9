/*
 * Lists the candidate folders for the shipped resources: PREFIX/share/folio32 beside the program
 * first, then two paths fixed at build time.
 */
#include "common/ShippedResources.h"

namespace folio::cli {

std::vector<std::filesystem::path> ShippedResourceFolders(const std::filesystem::path& program) {
    return {program.parent_path().parent_path() / "share" / "folio32", FOLIO32_BUILD_SHARE_DIR,
            FOLIO32_INSTALLED_SHARE_DIR};
}

}  // namespace folio::cli
