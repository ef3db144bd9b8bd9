// The page that holds an object, made in memory by the generator exactly as a generation run
// writes it, for the editor's preview; and the whole site generated into a folder of the user's
// cache for a browser ("Open in Browser"). Neither ever writes into the site's destination,
// and neither changes the site.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "generator/Generator.h"

namespace folio {

// What a preview reads: the site as the editor holds it and the resource folder.
struct PreviewSite {
    const SiteTree& tree;
    const CDocProperties& properties;
    const CGenerateDlg& settings;
    const GenFiles& files;
};

// The largest page the preview shows, in bytes: 2 MB, some twenty times a long article. A
// render runs on the window's thread 300 ms after typing stops and takes time in proportion,
// and the engine takes longer than that (minutes for a page of 20 MB). A larger page is refused
// with a note; generation and "Open in Browser" still make it.
inline constexpr std::size_t kMaxPreviewPage = std::size_t{2} << 20;

// The title and body text of one object as typed, before the editors store them: the preview
// shows them while the site keeps its own until the next store.
struct PreviewDraft {
    const SiteItem* item = nullptr;
    std::string title;
    std::string text;
    // The length of typed texts left out because no preview shows them (DraftTooLong): copying
    // them out of the editors would hold the window for nothing. The page is refused.
    std::size_t leftOut = 0;
};

// Whether typed texts of this many characters are too long for any preview.
inline bool DraftTooLong(std::size_t characters) { return characters > kMaxPreviewPage; }

struct PagePreview {
    // The page shown; null when no page holds the object (nothing is rendered).
    const SiteItem* page = nullptr;
    // The page file's name as the site's links write it ("index.htm").
    std::string fileName;
    // The anchor of the object itself when it lies below its page ("history"), else empty.
    std::string anchor;
    // The page's bytes, the same as generation writes into the page file.
    std::string html;
    // The messages of the render ("caption: text") and its log lines, without the routine
    // "Generating..." and "Parsing template file:" lines; why a page too large was refused.
    std::vector<std::string> notes;
    // The pictures the page names, by the name the page uses ("logo.gif"), found in the
    // resource folder.
    std::map<std::string, std::filesystem::path> pictures;
};

// Renders the page that holds `current`. With a draft, its title and text stand in for the
// stored ones of its object during the render. A page larger than kMaxPreviewPage has no
// `html`, and a note says why: it is refused before the render when the titles and texts it is
// made of (or those of the home page, which a render expands first) pass the limit already.
PagePreview RenderPreview(const PreviewSite& site, const SiteItem* current,
                          const PreviewDraft* draft = nullptr);

// The object a link of a rendered page leads to: the page whose file is `fileName` and, below
// it, the object whose anchor is `anchor` (the page itself for "main", no anchor or an unknown
// one). Null when no page of the site has that file name.
const SiteItem* FindLinkTarget(const PreviewSite& site, std::string_view fileName,
                               std::string_view anchor);

// The folder under `cacheRoot` that one site is generated into for a browser: named after the
// site's file and a hash of its full path. A site never saved has no path to tell it from
// another's: "untitled-" and `unsavedId`, which names its document among all the editor's (of
// letters, digits and "-"), or "untitled" without one.
std::filesystem::path BrowserCopyFolder(const std::filesystem::path& cacheRoot,
                                        const std::filesystem::path& sitePath,
                                        std::string_view unsavedId = {});

struct BrowserCopy {
    bool done = false;  // the run ended with "Done..."
    // The page file of the object asked for (empty when no page holds it).
    std::filesystem::path page;
    std::string anchor;              // as in PagePreview
    std::vector<std::string> notes;  // as in PagePreview
    RunStats stats;
};

// Generates the whole site into `folder` (created when missing) with the writer that leaves
// unchanged files alone: the folder is refreshed in place, never removed, so that a browser or
// a server showing it keeps working.
BrowserCopy RefreshBrowserCopy(const PreviewSite& site, const std::filesystem::path& folder,
                               const SiteItem* current, GeneratorProgram& program);

}  // namespace folio
