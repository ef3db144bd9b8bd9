// The preview's box without a window: what its page may load, where a navigation goes, and
// where the policy line lands in the page.
#include <gtest/gtest.h>

#include "editor/PreviewRules.h"

namespace folio {
namespace {

struct AddressCase {
    const char* scheme;
    const char* host;
    bool mayLoad;
    LinkDestination destination;
};

// The rows show that only the folio scheme with host site loads, in either letter case, and that
// data loads but leads nowhere. http, https, ftp, mailto and news are never loaded but go to the
// desktop browser. file, ws, wss, javascript, blob, about and an empty scheme neither load nor
// lead anywhere.
TEST(PreviewRules, ThePageLoadsOnlyWhatThePaneServesAndLinksLeadToTheSiteOrTheBrowser) {
    using enum LinkDestination;
    // Each row is copied out of the initializer list by value, which is cheap because it holds
    // only pointers, a bool and an enum.
    for (const AddressCase c : {
             AddressCase{"folio", "site", true, kSiteObject},
             AddressCase{"FOLIO", "Site", true, kSiteObject},
             AddressCase{"folio", "other", false, kNowhere},
             AddressCase{"folio", "", false, kNowhere},
             AddressCase{"data", "", true, kNowhere},
             AddressCase{"file", "", false, kNowhere},
             AddressCase{"file", "site", false, kNowhere},
             AddressCase{"http", "127.0.0.1", false, kDesktopBrowser},
             AddressCase{"https", "example.org", false, kDesktopBrowser},
             AddressCase{"ws", "127.0.0.1", false, kNowhere},
             AddressCase{"wss", "example.org", false, kNowhere},
             AddressCase{"ftp", "example.org", false, kDesktopBrowser},
             AddressCase{"mailto", "", false, kDesktopBrowser},
             AddressCase{"news", "", false, kDesktopBrowser},
             AddressCase{"javascript", "", false, kNowhere},
             AddressCase{"blob", "", false, kNowhere},
             AddressCase{"about", "", false, kNowhere},
             AddressCase{"", "", false, kNowhere},
         }) {
        const PreviewAddress to{c.scheme, c.host};
        EXPECT_EQ(PreviewMayLoad(to), c.mayLoad) << c.scheme << "://" << c.host;
        EXPECT_EQ(DestinationOf(to), c.destination) << c.scheme << "://" << c.host;
    }
}

// An msSinceChoice of -1 marks no user input at all. toChosenLink tells whether the target is the
// link the user chose.
struct NavigationCase {
    const char* what;
    NavigationCause cause;
    bool mainFrame;
    const char* scheme;
    const char* host;
    bool toChosenLink;
    std::int64_t msSinceChoice;
    NavigationVerdict verdict;
};

// A follow needs all of these: cause kLink, the main frame, the chosen link as target,
// msSinceChoice from 0 to kChoiceWindowMs inclusive, and a site or browser destination. Pane loads
// pass, and frame loads pass only for the site in a subframe. A main-frame frame load, such as a
// reload, is refused, and kOther is refused in every row.
TEST(PreviewRules, OnlyTheUsersChoiceOfALinkLeavesThePage) {
    using enum NavigationCause;
    using enum NavigationVerdict;
    const NavigationCase cases[] = {
        {"the pane's page", kPane, true, "folio", "site", false, -1, kLoad},
        {"the pane's message", kPane, true, "data", "", false, -1, kLoad},
        {"a frame of the site", kFrameLoad, false, "folio", "site", false, -1, kLoad},
        {"a frame of a server", kFrameLoad, false, "http", "127.0.0.1", false, -1, kRefuse},
        {"a frame of a file", kFrameLoad, false, "file", "", false, -1, kRefuse},
        {"the page reloaded", kFrameLoad, true, "folio", "site", false, -1, kRefuse},
        {"a clicked site link", kLink, true, "folio", "site", true, 0, kFollow},
        {"a clicked Internet link", kLink, true, "https", "example.org", true, 300, kFollow},
        {"at the end of the window", kLink, true, "https", "example.org", true, kChoiceWindowMs,
         kFollow},
        {"after the window", kLink, true, "https", "example.org", true, kChoiceWindowMs + 1,
         kRefuse},
        {"a script's move, no input", kLink, true, "https", "example.org", false, -1, kRefuse},
        {"a script's move to the pointed link, no input", kLink, true, "https", "example.org", true,
         -1, kRefuse},
        {"a script's move right after a click elsewhere", kLink, true, "https", "example.org",
         false, 10, kRefuse},
        {"a script's move to a site page", kLink, true, "folio", "site", false, -1, kRefuse},
        {"a clicked file link", kLink, true, "file", "", true, 0, kRefuse},
        {"a clicked script link", kLink, true, "javascript", "", true, 0, kRefuse},
        {"a link clicked in a frame", kLink, false, "https", "example.org", true, 0, kRefuse},
        {"a form", kOther, true, "folio", "site", true, 0, kRefuse},
        {"a form in a frame", kOther, false, "http", "127.0.0.1", false, -1, kRefuse},
    };
    for (const NavigationCase& c : cases) {
        // The inner braces build the PreviewAddress from the row's scheme and host.
        const PreviewNavigation navigation{
            c.cause, c.mainFrame, {c.scheme, c.host}, c.toChosenLink, c.msSinceChoice};
        EXPECT_EQ(JudgeNavigation(navigation), c.verdict) << c.what;
    }
}

struct PolicyCase {
    const char* what;
    const char* html;
    // This is a byte offset into html. A value equal to its size means the policy is appended at
    // the end.
    std::size_t at;  // where the policy goes
};

// The meta goes after any leading blanks, comments, XML declaration and doctype, and before
// anything else. Text first puts it at 0. For example, " \r\n<!doctype html>" is 3 blanks plus 15
// characters, giving 18. A comment that hides a doctype ends at 24, and the meta goes there.
TEST(PreviewRules, ThePolicyComesBeforeThePageButAfterItsDoctype) {
    // The meta is built from PreviewPolicy() itself, so the rows stay right whatever the policy
    // text is.
    const std::string meta =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" + PreviewPolicy() + "\">";
    const PolicyCase cases[] = {
        {"a page of the templates", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<HTML>",
         50},
        {"a lower-case doctype after blanks", " \r\n<!doctype html><p>", 18},
        {"no doctype", "<HTML><HEAD><TITLE>x</TITLE>", 0},
        {"text first", "Hello <!DOCTYPE html>", 0},
        {"a comment first", "<!-- made by hand --><!DOCTYPE html><p>", 36},
        {"a comment that hides a doctype", "<!-- <!DOCTYPE html> --><p>", 24},
        {"an abrupt comment", "<!--><!DOCTYPE html><p>", 20},
        {"an abrupt comment with a dash", "<!---><!doctype html><p>", 21},
        {"a comment closed with a bang", "<!-- x --!><!DOCTYPE html><p>", 26},
        {"an XML declaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE html><p>", 37},
        {"a comment to the end", "<!-- <p>", 8},
        {"a doctype to the end", "<!DOCTYPE html", 14},
        {"an empty page", "", 0},
    };
    for (const PolicyCase& c : cases) {
        const std::string html = c.html;
        // substr would throw on an offset past the end, so a mistyped row stops here with its
        // name.
        ASSERT_LE(c.at, html.size()) << c.what;
        // The only change allowed is the meta spliced in at the offset.
        EXPECT_EQ(WithPreviewPolicy(html), html.substr(0, c.at) + meta + html.substr(c.at))
            << c.what;
    }
}

// A newly selected object shows from its anchor, or from the top for a page; the one shown
// again (typing, a store point) stays where the reader left it.
TEST(PreviewRules, WhereARenderedPageIsShown) {
    // A true first argument gives kKept whatever the second. Only a false one lets the second
    // choose between the anchor and the top.
    EXPECT_EQ(ScrollAfterRender(false, false), PreviewScroll::kTop);
    EXPECT_EQ(ScrollAfterRender(false, true), PreviewScroll::kAnchor);
    EXPECT_EQ(ScrollAfterRender(true, false), PreviewScroll::kKept);
    EXPECT_EQ(ScrollAfterRender(true, true), PreviewScroll::kKept);
}

}  // namespace
}  // namespace folio
