#include "editor/PreviewRules.h"

#include <algorithm>
#include <array>

#include "platform/CodePage.h"

namespace folio {

namespace {

bool Is(std::string_view text, std::string_view word) { return CompareNoCase(text, word) == 0; }

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    // The subtraction is unsigned, so `at` must not exceed text.size(); WithPreviewPolicy keeps
    // `at` within the size. At the end (at == size) any non-empty prefix gives false.
    return text.size() - at >= prefix.size() && Is(text.substr(at, prefix.size()), prefix);
}

// Where the HTML tokenizer ends a comment that starts at `at` ("<!--"): after "-->" or "--!>",
// or right after an abrupt "<!-->" or "<!--->". npos when the comment runs to the end.
std::size_t CommentEnd(std::string_view html, std::size_t at) {
    const std::size_t body = at + 4;
    // Abrupt close: for "<!-->x" at 0, body is 4, the '>' sits there and the comment ends at 5.
    if (html.substr(body, 1) == ">") return body + 1;
    if (html.substr(body, 2) == "->") return body + 2;
    const std::size_t close = html.find("-->", body);
    const std::size_t bang = html.find("--!>", body);
    if (close == std::string_view::npos && bang == std::string_view::npos) return close;
    // A missing closer is npos, the largest value, so the other one wins; for "<!-- a --!> b -->"
    // the "--!>" comes first and the comment ends just past it.
    return close < bang ? close + 3 : bang + 4;
}

// Past the first '>' from `at`, or the end.
std::size_t TagEnd(std::string_view html, std::size_t at) {
    const std::size_t end = html.find('>', at);
    return end == std::string_view::npos ? html.size() : end + 1;
}

}  // namespace

bool PreviewMayLoad(const PreviewAddress& to) {
    return (Is(to.scheme, kPreviewScheme) && Is(to.host, kPreviewHost)) || Is(to.scheme, "data");
}

LinkDestination DestinationOf(const PreviewAddress& to) {
    static constexpr std::array<std::string_view, 5> kInternet = {"http", "https", "ftp", "mailto",
                                                                  "news"};
    if (Is(to.scheme, kPreviewScheme) && Is(to.host, kPreviewHost)) {
        return LinkDestination::kSiteObject;
    }
    const bool internet =
        std::any_of(kInternet.begin(), kInternet.end(),
                    [&](std::string_view scheme) { return Is(to.scheme, scheme); });
    return internet ? LinkDestination::kDesktopBrowser : LinkDestination::kNowhere;
}

NavigationVerdict JudgeNavigation(const PreviewNavigation& n) {
    switch (n.cause) {
        case NavigationCause::kPane:
            return NavigationVerdict::kLoad;
        case NavigationCause::kFrameLoad:
            // A main frame reloading itself is refused: only the pane loads the top document.
            return !n.mainFrame && PreviewMayLoad(n.to) ? NavigationVerdict::kLoad
                                                        : NavigationVerdict::kRefuse;
        case NavigationCause::kLink: {
            // A link's own frame: the page's frames keep to the page they show.
            const bool chosen = n.mainFrame && n.toChosenLink && n.msSinceChoice >= 0 &&
                                n.msSinceChoice <= kChoiceWindowMs;
            return chosen && DestinationOf(n.to) != LinkDestination::kNowhere
                       ? NavigationVerdict::kFollow
                       : NavigationVerdict::kRefuse;
        }
        case NavigationCause::kOther:
            break;
    }
    return NavigationVerdict::kRefuse;
}

std::string PreviewPolicy() {
    return "default-src " + std::string(kPreviewScheme) + ": 'unsafe-inline' 'unsafe-eval'";
}

std::string WithPreviewPolicy(std::string_view html) {
    constexpr std::string_view kBlanks = " \t\n\f\r";
    // Blanks, comments and "<?xml ...?>"-like bogus comments may come before a doctype.
    std::size_t at = 0;
    for (;;) {
        // find_first_not_of gives npos when only blanks remain, so the minimum keeps `at` at the
        // end.
        at = std::min(html.find_first_not_of(kBlanks, at), html.size());
        const std::string_view rest = html.substr(at);
        if (rest.starts_with("<!--")) {
            // A comment that never closes takes the rest, so the next pass sees nothing and the
            // meta element goes at the very end.
            at = std::min(CommentEnd(html, at), html.size());
        } else if (rest.starts_with("<?") ||
                   (rest.starts_with("<!") && !StartsWithNoCase(html, at, "<!doctype"))) {
            // A bogus comment such as "<?xml version?>" or "<!foo>" ends at its first '>'.
            at = TagEnd(html, at);
        } else {
            break;
        }
    }
    // A doctype ends at its first '>', quoted or not.
    if (StartsWithNoCase(html, at, "<!doctype")) at = TagEnd(html, at);
    std::string out;
    out.reserve(html.size() + 128);
    out.append(html.substr(0, at));
    // For "<!DOCTYPE html><p>" `at` is 15, so the meta element lands between the doctype and
    // "<p>".
    out.append("<meta http-equiv=\"Content-Security-Policy\" content=\"" + PreviewPolicy() + "\">");
    out.append(html.substr(at));
    return out;
}

PreviewScroll ScrollAfterRender(bool sameObject, bool hasAnchor) {
    if (sameObject) return PreviewScroll::kKept;
    return hasAnchor ? PreviewScroll::kAnchor : PreviewScroll::kTop;
}

}  // namespace folio
