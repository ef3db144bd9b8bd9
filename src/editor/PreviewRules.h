// The box a page of the preview runs in, decided without a window. The page is a program
// written by someone else (a site file may come from anywhere): its scripts run, but it loads
// only what the pane's "folio:" scheme serves, never the user's files or a server, and it leaves
// the pane only when the user clicks one of its links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folio {

// The pane's scheme and the one host it serves.
inline constexpr char kPreviewScheme[] = "folio";
inline constexpr char kPreviewHost[] = "site";

// The parts of an address the rules read.
struct PreviewAddress {
    std::string scheme;
    std::string host;
};

// Whether the page may load `to`: only what the pane serves, and a "data:" address, which is
// its own content and reaches nothing (the pane's message for an object without a page is one).
bool PreviewMayLoad(const PreviewAddress& to);

// Where a link the user follows leads: an object of the site, the desktop's browser for an
// Internet address, or nowhere (files, scripts, anything else).
enum class LinkDestination { kSiteObject, kDesktopBrowser, kNowhere };
LinkDestination DestinationOf(const PreviewAddress& to);

// What started a navigation.
enum class NavigationCause {
    kPane,       // the pane's own load of a page
    kLink,       // a link, a script that moves the page, a new window
    kFrameLoad,  // a frame of the page loading or reloading its document
    kOther,      // forms, history, redirects
};

// The longest a click or key of the user may come before the navigation it causes (the engine
// takes half a second on a busy machine). Scripts cannot fake the input and the address must be
// the link the user pointed at, so the window only bounds how long an unused choice lasts; it
// is as long as the engine's own user activation.
inline constexpr std::int64_t kChoiceWindowMs = 5000;

struct PreviewNavigation {
    NavigationCause cause = NavigationCause::kOther;
    bool mainFrame = true;  // a new window counts as a main frame
    PreviewAddress to;
    // Whether `to` is the link under the pointer (or with the keyboard focus) at the user's
    // last click or Enter in the view, and how long ago that was; negative when there is none.
    bool toChosenLink = false;
    std::int64_t msSinceChoice = -1;
};

// kLoad: the engine loads it. kFollow: the pane follows the link (DestinationOf) and the page
// stays. kRefuse: nothing happens.
enum class NavigationVerdict { kLoad, kFollow, kRefuse };
NavigationVerdict JudgeNavigation(const PreviewNavigation& navigation);

// The Content-Security-Policy the page is served with, a second wall behind the engine's
// request filter: the page's own scripts and styles run, everything else comes from the pane.
std::string PreviewPolicy();
// The page's bytes as the engine gets them: the policy as a <meta> element where the parser
// takes it before anything of the page, after the comments and doctype that may open it (so
// the page keeps its rendering mode).
std::string WithPreviewPolicy(std::string_view html);

// Where the pane shows a page it has rendered once the page is loaded: an object the user has
// just selected shows from its anchor when it lies below its page (a paragraph, a link) and from
// the top when it is the page; a render of the object already shown (typing, a store point)
// keeps the view where the reader left it.
enum class PreviewScroll : std::uint8_t { kTop, kAnchor, kKept };
PreviewScroll ScrollAfterRender(bool sameObject, bool hasAnchor);

}  // namespace folio
