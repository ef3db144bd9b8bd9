// Where the templates and pictures shipped with folio32 lie: the one lookup that the command line
// and the editor window share.
#pragma once

#include <filesystem>
#include <vector>

namespace folio::cli {

// The folders that may hold the shipped resources, in the order they are tried: the installed
// layout beside `program` (PREFIX/bin/folio32 reads PREFIX/share/folio32, wherever PREFIX was
// moved), then the source tree's share folder that a build in it runs from, then the share
// folder of the prefix the build was configured for. `program` is folio32's own file; the
// editor window is given it by folio32. Whether a folder exists is for the caller to ask.
std::vector<std::filesystem::path> ShippedResourceFolders(const std::filesystem::path& program);

}  // namespace folio::cli
