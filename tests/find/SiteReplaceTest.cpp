/*
 * Tests the site-wide replace. A plan is built from a compiled pattern, a replacement parsed
 * against it and a set of fields; the tests check its skipped objects and counts, then apply it
 * either directly or as one undoable command. Each test builds its own tree, from kClub or a small
 * outline, so no case sees another's renames. Most cases are about tags: a new tag must be valid
 * and must not give a page another page's file name, and a skipped tag leaves its whole object
 * unchanged.
 */
#include "find/SiteReplace.h"

#include <gtest/gtest.h>

#include "SiteFixture.h"
#include "site/SiteFile.h"

namespace folio {
namespace {

constexpr PatternOptions kPlain{};
// The three flags are, in order, regular expression, match case and whole word, as the options
// used across these tests show.
constexpr PatternOptions kRegex{true, false, false};

// The replacement is parsed against the compiled pattern, so its group references are checked
// against the groups that pattern has.
ReplacePlan Plan(const SiteTree& tree, std::string_view pattern, const PatternOptions& options,
                 std::string_view replacement, unsigned fields) {
    std::string error;
    auto compiled = TextPattern::Compile(pattern, options, error);
    EXPECT_TRUE(compiled) << error;
    const std::optional<Replacement> r = Replacement::Parse(replacement, *compiled, error);
    EXPECT_TRUE(r) << error;
    return PlanReplace(tree, *compiled, *r, fields);
}

// Each skipped object as "path: reason".
std::vector<std::string> Skipped(const ReplacePlan& plan) {
    std::vector<std::string> out;
    for (const ObjectChange& c : plan.objects) {
        // Only objects with a skip reason are listed, each under the slash-joined tags from the
        // root, as in Index/news.
        if (!c.skipped.empty()) out.push_back(TagPath(c.item) + ": " + c.skipped);
    }
    return out;
}

// The word news lies in the tag of news, in its title and text, and in the texts of Index, summer
// and about. Plain search ignores case, so the title News matches too. The outline also mixes
// pages with a paragraph and a link, so the tag rules can tell them apart.
const std::vector<OutlineItem> kClub = {
    {0, "Index", NODE_PAGE, "Welcome", "Club news"},
    {1, "news", NODE_PAGE, "News", "All the news"},
    {2, "summer", NODE_PARAGRAPH, "Summer open", "news"},
    {1, "about", NODE_PAGE, "About us", "news"},
    {1, "events", NODE_PARAGRAPH, "Events", ""},
    {1, "mail", NODE_LINK, "Write\r\nmailto:club@example.org", ""},
};

TEST(SiteReplace, TagsFollowTheTagRules) {
    struct Case {
        const char* name;
        std::vector<OutlineItem> site;
        std::string pattern;
        PatternOptions options;
        std::string replacement;
        std::string tags;  // after the replacement
        std::vector<std::string> skipped;
    };
    // The shared tail of the invalid-tag message; each expected reason is the quoted new tag
    // followed by this text.
    const std::string bad = "\" is not a valid tag (1 to 31 letters, digits, \"_\" or \"-\").";
    // Page names collide regardless of case, while paragraphs and links may share a name. When two
    // pages want x, the first in tree order keeps it. In the x/xx/xxx case xxx is not matched, so
    // xx cannot become xxx and keeps its name, which then blocks x from becoming xx. Swapped names
    // are free because the final names differ. Since dup and DUP already clashed, dup becoming Dup
    // adds no new collision.
    const std::vector<Case> cases = {
        {"a valid tag",
         kClub,
         "news",
         kPlain,
         "club-news_2",
         "Index club-news_2 summer about events mail",
         {}},
        {"a bad character",
         kClub,
         "news",
         kPlain,
         "a b",
         "Index news summer about events mail",
         {"Index/news: Skipped: the new tag \"a b" + bad}},
        {"an empty tag",
         kClub,
         "news",
         kPlain,
         "",
         "Index news summer about events mail",
         {"Index/news: Skipped: the new tag \"" + bad}},
        {"too long",
         kClub,
         "news",
         kPlain,
         std::string(32, 'n'),
         "Index news summer about events mail",
         {"Index/news: Skipped: the new tag \"" + std::string(32, 'n') + bad}},
        {"31 characters",
         kClub,
         "news",
         kPlain,
         std::string(31, 'n'),
         "Index " + std::string(31, 'n') + " summer about events mail",
         {}},
        {"another page's name, in any case",
         kClub,
         "news",
         kPlain,
         "ABOUT",
         "Index news summer about events mail",
         {"Index/news: Skipped: the new tag \"ABOUT\" would give this page the file name of "
          "Index/about."}},
        {"a paragraph's name is free",
         kClub,
         "news",
         kPlain,
         "events",
         "Index events summer about events mail",
         {}},
        {"a paragraph may take a page's name",
         kClub,
         "summer",
         kPlain,
         "about",
         "Index news about about events mail",
         {}},
        {"two pages to one name: the first keeps it",
         kClub,
         "^(news|about)$",
         kRegex,
         "x",
         "Index x summer about events mail",
         {"Index/about: Skipped: the new tag \"x\" would give this page the file name of "
          "Index/news."}},
        {"a page giving way pushes out the one that took its name",
         {{0, "Index"}, {1, "x"}, {1, "xx"}, {1, "xxx"}},
         "^xx?$",
         kRegex,
         "$0x",
         "Index x xx xxx",
         {"Index/x: Skipped: the new tag \"xx\" would give this page the file name of Index/xx.",
          "Index/xx: Skipped: the new tag \"xxx\" would give this page the file name of "
          "Index/xxx."}},
        {"names that swap are free",
         {{0, "Index"}, {1, "ab"}, {1, "ba"}},
         "^(.)(.)$",
         kRegex,
         "$2$1",
         "Index ba ab",
         {}},
        {"a change of case makes no new collision",
         {{0, "Index"}, {1, "dup"}, {1, "DUP"}},
         "dup",
         {false, true, false},
         "Dup",
         "Index Dup DUP",
         {}},
    };
    // Skipped is checked before the plan is applied and Tags after it, so a skipped tag must leave
    // the tree's tag as it was.
    for (const Case& c : cases) {
        SiteTree tree;
        BuildSite(tree, c.site);
        const ReplacePlan plan = Plan(tree, c.pattern, c.options, c.replacement, kFieldTag);
        EXPECT_EQ(Skipped(plan), c.skipped) << c.name;
        ApplyReplacePlan(tree, plan);
        EXPECT_EQ(Tags(tree), c.tags) << c.name;
    }
}

TEST(SiteReplace, ASkippedTagLeavesTheWholeObjectAndCountsOnlyTheRest) {
    SiteTree tree;
    BuildSite(tree, kClub);
    // Replacing news with about in every field makes the tag news collide with the page about, so
    // that object is skipped whole and its title and text keep their news too.
    const ReplacePlan plan = Plan(tree, "news", kPlain, "about", kAllFields);
    EXPECT_EQ(Skipped(plan).size(), 1u);
    EXPECT_EQ(plan.matches, 3u);  // Index's text, summer's text, about's text
    EXPECT_EQ(plan.changedObjects, 3u);
    EXPECT_EQ(plan.skippedObjects, 1u);
    ApplyReplacePlan(tree, plan);
    // The root's first child is news, the first depth-1 item in kClub.
    const SiteItem* news = tree.Root()->FirstChild();
    EXPECT_EQ(news->Label(), "news");
    EXPECT_EQ(news->Node()->m_strName, "News");
    EXPECT_EQ(news->Node()->m_strText, "All the news");
    EXPECT_EQ(tree.Root()->Node()->m_strText, "Club about");
    EXPECT_EQ(news->FirstChild()->Node()->m_strText, "about");
}

TEST(SiteReplace, CountsOnlyFieldsThatChange) {
    SiteTree tree;
    BuildSite(tree, kClub);
    // "News" becomes "News" again: no change. The texts' "news" become "News".
    const ReplacePlan plan = Plan(tree, "news", kPlain, "News", kFieldTitle | kFieldText);
    // The title's match is left out of both counts because replacing it gives back the same title;
    // the four are the texts of Index, news, summer and about.
    EXPECT_EQ(plan.matches, 4u);
    EXPECT_EQ(plan.changedObjects, 4u);
    // objects[1] is the entry for news, as its text shows; it holds no title because the title did
    // not change.
    EXPECT_FALSE(plan.objects[1].title);
    EXPECT_EQ(plan.objects[1].text, "All the News");
    EXPECT_EQ(MatchCountText(plan.matches, plan.changedObjects), "4 matches in 4 objects");
    // MatchCountText uses the singular words for a count of one.
    EXPECT_EQ(MatchCountText(1, 1), "1 match in 1 object");
}

TEST(SiteReplace, TheReplacementIsOneStepThatUndoTakesBackWhole) {
    struct Case {
        std::string pattern;
        std::string replacement;
        unsigned fields;
        std::string step;
    };
    // Step names count changed objects: in the second case the tag news collides with about, so
    // news drops out and only Index, summer and about remain; in the third, summer and mail become
    // summer-2 and mail-2.
    const std::vector<Case> cases = {
        {"news", "events", kAllFields, "Replace in 4 objects"},             // tag, title and texts
        {"news", "about", kFieldTag | kFieldText, "Replace in 3 objects"},  // the tag skipped
        {"^(summer|mail)$", "$1-2", kFieldTag, "Replace in 2 objects"},     // a paragraph, a link
    };
    for (const Case& c : cases) {
        SiteContents site;
        BuildSite(site.tree, kClub);
        // The whole site is serialized, so the comparisons cover everything SiteToBytes writes,
        // not only the tags.
        auto bytes = [&site] {
            return SiteToBytes(site.properties, site.tree, site.destDir, site.spare);
        };
        const std::string before = bytes();
        const ReplacePlan plan =
            Plan(site.tree, c.pattern, {true, false, false}, c.replacement, c.fields);
        // What the step makes is what the command line's change makes.
        SiteContents direct;
        // A second site built the same way takes the plan directly and gives the bytes the command
        // must produce.
        BuildSite(direct.tree, kClub);
        ApplyReplacePlan(direct.tree, Plan(direct.tree, c.pattern, {true, false, false},
                                           c.replacement, c.fields));
        const std::string after =
            SiteToBytes(direct.properties, direct.tree, direct.destDir, direct.spare);

        CGenerateDlg generate;
        SiteState state{site.properties, site.tree, generate};
        CommandStack steps;
        // The command is made from the plan's edits, which were planned before any change to the
        // site.
        steps.Execute(MakeReplaceCommand(ReplaceEdits(plan)), state);
        EXPECT_EQ(steps.UndoStep()->Name(), c.step);
        EXPECT_EQ(bytes(), after) << c.pattern;
        // Undo must give back the exact bytes from before and Redo the directly changed bytes, so
        // the whole replacement is one step.
        steps.Undo(state);
        EXPECT_EQ(bytes(), before) << c.pattern;
        steps.Redo(state);
        EXPECT_EQ(bytes(), after) << c.pattern;
    }
}

TEST(SiteReplace, AFailingExpressionPlansNothing) {
    SiteTree tree;
    BuildSite(tree, kClub);
    // Forty a's and a ! in the text of news make (a+)+$ backtrack until the engine gives up.
    tree.Root()->FirstChild()->Node()->m_strText = std::string(40, 'a') + "!";
    const ReplacePlan plan = Plan(tree, "(a+)+$", kRegex, "b", kAllFields);
    // No objects are planned at all, and the error names the object where the engine gave up.
    EXPECT_TRUE(plan.objects.empty());
    EXPECT_EQ(plan.matches, 0u);
    EXPECT_NE(plan.error.find("gave up on the text of Index/news"), std::string::npos);
}

}  // namespace
}  // namespace folio
