// Where a site's pages go when the user has not said so yet, and where they may not go: the
// decisions behind the Generate dialog's destination and the file name of Save As.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace folio {

// The folder proposed to a site without a usable destination: a folder named after the site's
// file, beside it (club.fol gives club/). A site not saved yet has no name to give: it is
// offered "homepage" in the user's documents folder, and the destination is kept with the site
// once it is saved.
std::filesystem::path ProposedDestination(const std::filesystem::path& siteFile,
                                          const std::filesystem::path& documents);

// What the Generate dialog starts with: the site's saved destination when it names a folder
// here, else the proposal and why the saved one was not taken (no destination yet, or a
// Windows path such as C:\homepage, which names nothing on a system without drives).
struct StartingDestination {
    std::string dest;  // the site's text (Windows-1252)
    std::string note;  // empty when the saved destination is kept
};
StartingDestination StartingDestinationOf(std::string_view saved,
                                          const std::filesystem::path& siteFile,
                                          const std::filesystem::path& documents);

// Why a run into `dest` is refused, or nothing. A site may write over the pages of the folder
// it generated into before (`own`, its saved destination), but a page file (.htm or .html, in
// any case) in any other folder is another site's, or someone's: pages carry no mark of the
// site that made them, so every page there counts as foreign, and a run there would overwrite
// them without a word. A folder that does not exist yet, or holds no page, is accepted.
std::string RefusedDestination(std::string_view dest, std::string_view own);

// The file Save As writes: the name as chosen, with ".fol" (or ".json" when that type was
// chosen) added when it has no extension at all.
std::filesystem::path SaveAsPath(const std::filesystem::path& chosen, bool jsonChosen);

}  // namespace folio
