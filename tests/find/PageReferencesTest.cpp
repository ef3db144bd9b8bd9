// The references that follow an object to its new tag: which spellings of a page and an anchor
// are references, how the new name is written, and a replacement of tags that brings them along.
#include "site/PageReferences.h"

#include <gtest/gtest.h>

#include "SiteFixture.h"
#include "find/SiteReplace.h"

namespace folio {
namespace {

SiteItem* Find(const SiteTree& tree, std::string_view tag) {
    for (SiteItem* i = tree.Root(); i; i = SiteTree::NextInPreorder(i)) {
        if (i->Label() == tag) return i;
    }
    return nullptr;
}

// A page with a paragraph, a link on it and a page beside it; `body` is the text of `holder`.
std::vector<OutlineItem> Club(std::string_view holder, const std::string& body) {
    std::vector<OutlineItem> site = {
        {0, "Index", NODE_PAGE, "Welcome", ""},
        {1, "news", NODE_PAGE, "News", ""},
        {2, "summer", NODE_PARAGRAPH, "Summer open", ""},
        {2, "cup", NODE_LINK, "Cup\r\nhttp://example.org/cup.htm", ""},
        {1, "about", NODE_PAGE, "About", ""},
    };
    for (OutlineItem& o : site) {
        if (o.tag == holder) o.text = body;
    }
    return site;
}

TEST(PageReferences, EverySpellingOfAReferenceFollowsAndNothingElse) {
    struct Case {
        const char* renamed;
        const char* tag;     // the new one
        const char* holder;  // the object whose body holds the text
        std::string text;
        std::string expected;  // the text afterwards: the same when nothing is a reference
    };
    const std::vector<Case> cases = {
        // A page by its file, quoted or not, in any case, with the extension macro.
        {"news", "events", "about", "<A HREF=\"news.htm\">", "<A HREF=\"events.htm\">"},
        {"news", "events", "about", "<a href=news.htm>x</a>", "<a href=events.htm>x</a>"},
        {"news", "events", "about", "<a href='NEWS.HTM'>", "<a href='events.HTM'>"},
        {"news", "events", "about", "<a href=\"news[$f]#summer\">",
         "<a href=\"events[$f]#summer\">"},
        {"news", "events", "about", "<a href=\"News[$F\">", "<a href=\"events[$F\">"},
        // The page's own anchor is its tag.
        {"news", "events", "about", "<a href=\"news.htm#news\">", "<a href=\"events.htm#events\">"},
        {"news", "events", "summer", "<a href=\"#news\">", "<a href=\"#events\">"},
        // Several in one text; the words between them stay.
        {"news", "events", "Index", "news: <a href=news.htm>1</a> <a href=\"news.htm\">2</a>",
         "news: <a href=events.htm>1</a> <a href=\"events.htm\">2</a>"},
        // Not references to the page: prose, other sites, other pages, other extensions, a query.
        {"news", "events", "about", "news.htm and news[$f] in prose", ""},
        {"news", "events", "about", "<a href=\"http://x/news.htm\">", ""},
        {"news", "events", "about", "<a href=\"sub/news.htm\">", ""},
        {"news", "events", "about", "<a href=\"news.html\">", ""},
        {"news", "events", "about", "<a href=\"news.htm?page=2\">", ""},
        {"news", "events", "about", "<a href=\"newsletter.htm\">", ""},
        {"news", "events", "about", "<a href=\"about.htm#news\">", ""},
        {"news", "events", "about", "<a href=\"#news\">", ""},  // about has no object "news"
        {"news", "events", "about", "<a href=\"[$i]news[$f]\">", ""},
        // A paragraph is an anchor on the page that shows it.
        {"summer", "autumn", "about", "<a href=\"news[$f]#summer\">",
         "<a href=\"news[$f]#autumn\">"},
        {"summer", "autumn", "about", "<a href=\"news.htm#SUMMER\">",
         "<a href=\"news.htm#autumn\">"},
        {"summer", "autumn", "news", "<a href=\"#summer\">", "<a href=\"#autumn\">"},
        {"summer", "autumn", "about", "<a href=\"#summer\">", ""},
        {"summer", "autumn", "about", "<a href=\"about.htm#summer\">", ""},
        // A new tag is spelled as generation spells page files and anchors: in lower case.
        {"news", "Events", "about", "<a href=\"news.htm\">", "<a href=\"events.htm\">"},
        {"summer", "Autumn", "about", "<a href=\"news.htm#Summer\">",
         "<a href=\"news.htm#autumn\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renamed) + " in " + c.holder + ": " + c.text);
        SiteTree tree;
        BuildSite(tree, Club(c.holder, c.text));
        SiteItem* holder = Find(tree, c.holder);
        const ReferencePlan plan =
            PlanReferenceUpdates(tree, PageAddress(), {{Find(tree, c.renamed), c.tag}});
        if (c.expected.empty()) {
            EXPECT_TRUE(plan.objects.empty());
            continue;
        }
        ASSERT_EQ(plan.objects.size(), 1u);
        EXPECT_EQ(plan.objects[0].item, holder);
        ASSERT_TRUE(plan.objects[0].text);
        EXPECT_EQ(*plan.objects[0].text, c.expected);
        EXPECT_FALSE(plan.objects[0].title);
    }
}

TEST(PageReferences, TitlesLinkAddressesAndCountsAcrossTheSite) {
    SiteTree tree;
    BuildSite(tree, {
                        {0, "Index", NODE_PAGE, "<b>Welcome</b>", "See <a href=news.htm>news</a>"},
                        {1, "news", NODE_PAGE, "News", "<a href=\"#summer\">open</a>"},
                        {2, "summer", NODE_PARAGRAPH, "Summer open", ""},
                        {1, "about", NODE_PAGE, "<a href=\"news[$f]#summer\">About</a>",
                         "<a href=\"news.htm\">x</a> <a href='news.htm#summer'>y</a>"},
                        {2, "cup", NODE_LINK, "Summer cup\r\nnews.htm#summer", ""},
                        {2, "far", NODE_LINK, "Far away\r\nhttp://x/news.htm", ""},
                    });
    // Both at once: a reference to the page and its paragraph names both new tags.
    const ReferencePlan plan = PlanReferenceUpdates(
        tree, PageAddress(), {{Find(tree, "news"), "events"}, {Find(tree, "summer"), "autumn"}});
    EXPECT_EQ(plan.references, 6u);
    ASSERT_EQ(plan.objects.size(), 4u);
    EXPECT_EQ(*plan.objects[0].text, "See <a href=events.htm>news</a>");
    EXPECT_EQ(*plan.objects[1].text, "<a href=\"#autumn\">open</a>");
    EXPECT_EQ(plan.objects[2].references, 3u);
    EXPECT_EQ(*plan.objects[2].title, "<a href=\"events[$f]#autumn\">About</a>");
    EXPECT_EQ(*plan.objects[2].text,
              "<a href=\"events.htm\">x</a> <a href='events.htm#autumn'>y</a>");
    EXPECT_EQ(plan.objects[3].item, Find(tree, "cup"));
    EXPECT_EQ(*plan.objects[3].title, "Summer cup\r\nevents.htm#autumn");
    EXPECT_EQ(LinkCountText(plan.references, plan.objects.size()), "6 links in 4 objects");
    EXPECT_EQ(LinkCountText(1, 1), "1 link in 1 object");
}

TEST(PageReferences, NamesKeepTheirCaseWhenGenerationKeepsIt) {
    SiteTree tree;
    BuildSite(tree, {{0, "Index", NODE_PAGE, "", "<a href=\"news[$f]#summer\">"},
                     {1, "news", NODE_PAGE, "", ""},
                     {2, "summer", NODE_PARAGRAPH, "", ""}});
    const ReferencePlan plan =
        PlanReferenceUpdates(tree, PageAddress(".htm", true),
                             {{Find(tree, "news"), "Events"}, {Find(tree, "summer"), "Autumn"}});
    ASSERT_EQ(plan.references, 1u);
    EXPECT_EQ(*plan.objects[0].text, "<a href=\"Events[$f]#Autumn\">");
}

TEST(PageReferences, HtmlPagesAreNamedByTheirExtensionToo) {
    SiteTree tree;
    BuildSite(tree, {{0, "Index", NODE_PAGE, "", "<a href=news.html>a</a> <a href=news.htm>b</a>"},
                     {1, "news", NODE_PAGE, "", ""}});
    const std::vector<TagChange> change = {{Find(tree, "news"), "events"}};
    const ReferencePlan htm = PlanReferenceUpdates(tree, PageAddress(), change);
    ASSERT_EQ(htm.references, 1u);
    EXPECT_EQ(*htm.objects[0].text, "<a href=news.html>a</a> <a href=events.htm>b</a>");
    const ReferencePlan html = PlanReferenceUpdates(tree, PageAddress(".html", false), change);
    ASSERT_EQ(html.references, 2u);
    EXPECT_EQ(*html.objects[0].text, "<a href=events.html>a</a> <a href=events.htm>b</a>");
}

ReplacePlan PlanTags(const SiteTree& tree, std::string_view pattern, std::string_view replacement,
                     unsigned fields) {
    std::string error;
    auto compiled = TextPattern::Compile(pattern, {}, error);
    EXPECT_TRUE(compiled) << error;
    const std::optional<Replacement> r = Replacement::Parse(replacement, *compiled, error);
    EXPECT_TRUE(r) << error;
    return PlanReplace(tree, *compiled, *r, fields);
}

// A replacement of tags updates the references in the texts it leaves; an object whose new tag
// is refused is left whole, and no reference follows it.
TEST(PageReferences, AReplacementOfTagsBringsTheReferencesAlong) {
    const std::vector<OutlineItem> site = {
        {0, "Index", NODE_PAGE, "Welcome", "<a href=\"news[$f]#summer\">news</a>"},
        {1, "news", NODE_PAGE, "News", "<a href=\"#news\">top</a>"},
        {2, "summer", NODE_PARAGRAPH, "Summer open", ""},
        {1, "about", NODE_PAGE, "About", "no links"},
    };
    SiteTree tree;
    BuildSite(tree, site);
    ReplacePlan plan = PlanTags(tree, "news", "events", kFieldTag);
    EXPECT_EQ(plan.matches, 1u);
    EXPECT_EQ(plan.changedObjects, 1u);
    EXPECT_EQ(plan.references, 2u);
    EXPECT_EQ(plan.referenceObjects, 2u);
    ASSERT_EQ(plan.objects.size(), 2u);
    EXPECT_EQ(plan.objects[0].item, tree.Root());  // in the order of the tree
    EXPECT_EQ(plan.objects[0].matches, 0u);
    ApplyReplacePlan(tree, plan);
    EXPECT_EQ(Tags(tree), "Index events summer about");
    EXPECT_EQ(tree.Root()->Node()->m_strText, "<a href=\"events[$f]#summer\">news</a>");
    EXPECT_EQ(Find(tree, "events")->Node()->m_strText, "<a href=\"#events\">top</a>");

    // Texts replaced too: the references are found in what the replacement leaves.
    SiteTree all;
    BuildSite(all, site);
    plan = PlanTags(all, "news", "events", kFieldTag | kFieldText);
    EXPECT_EQ(plan.references, 0u);
    ApplyReplacePlan(all, plan);
    EXPECT_EQ(all.Root()->Node()->m_strText, "<a href=\"events[$f]#summer\">events</a>");

    SiteTree refused;
    BuildSite(refused, site);
    plan = PlanTags(refused, "news", "no news", kFieldTag);
    EXPECT_EQ(plan.references, 0u);
    EXPECT_EQ(plan.skippedObjects, 1u);
    ASSERT_EQ(plan.objects.size(), 1u);
}

}  // namespace
}  // namespace folio
