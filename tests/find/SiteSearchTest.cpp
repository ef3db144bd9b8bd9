/*
 * Tests the site search on a four-object tree built in SetUp. FindInSite lists matches in tree
 * order, each with its field and byte span. A SiteSearch run in slices must find the same matches,
 * and a regular expression that backtracks too much stops with an error naming the object. It also
 * tests the helpers that parse a field list, find the line a match lies on, and turn byte offsets
 * into editor positions.
 */
#include "find/SiteSearch.h"

#include <gtest/gtest.h>

#include "SiteFixture.h"

namespace folio {
namespace {

class SiteSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The root's text holds news twice, either side of a CR LF, so the spans show that a line
        // end counts as two bytes.
        BuildSite(tree_, {
                             {0, "Index", NODE_PAGE, "Welcome", "Club news\r\nMore news here"},
                             {1, "news", NODE_PAGE, "News", "All the news"},
                             {2, "summer", NODE_PARAGRAPH, "Summer open", ""},
                             {1, "about", NODE_PAGE, "About us", "news"},
                         });
    }

    // Each match as "path field begin-end".
    static std::vector<std::string> Describe(const std::vector<SiteMatch>& matches) {
        std::vector<std::string> out;
        for (const SiteMatch& m : matches) {
            out.push_back(TagPath(m.item) + " " + FieldName(m.field) + " " +
                          std::to_string(m.span.begin) + "-" + std::to_string(m.span.end));
        }
        return out;
    }

    // Default options mean a plain, case-ignoring search, so News matches news; any search error
    // fails the test.
    std::vector<std::string> Find(std::string_view pattern, unsigned fields) {
        std::string error;
        auto compiled = TextPattern::Compile(pattern, {}, error);
        EXPECT_TRUE(compiled) << error;
        const SiteSearchResult result = FindInSite(tree_, *compiled, fields);
        EXPECT_EQ(result.error, "");
        return Describe(result.matches);
    }

    SiteTree tree_;
};

TEST_F(SiteSearchTest, LooksAtTheChosenFieldsInTreeOrder) {
    struct Case {
        unsigned fields;
        std::vector<std::string> expected;
    };
    // Within an object the tag comes before the title and the title before the text. In the root
    // text, Club news starts at byte 5, and after "Club news" (9 bytes) plus CR LF, "More " puts
    // the second news at 16.
    const std::vector<Case> cases = {
        {kAllFields,
         {"Index text 5-9", "Index text 16-20", "Index/news tag 0-4", "Index/news title 0-4",
          "Index/news text 8-12", "Index/about text 0-4"}},
        {kFieldTitle, {"Index/news title 0-4"}},
        {kFieldTag | kFieldText,
         {"Index text 5-9", "Index text 16-20", "Index/news tag 0-4", "Index/news text 8-12",
          "Index/about text 0-4"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Find("news", c.fields), c.expected) << c.fields;
    // A pattern found nowhere gives an empty list, not an error.
    EXPECT_EQ(Find("nothing", kAllFields), std::vector<std::string>{});
}

TEST_F(SiteSearchTest, ASearchInSlicesFindsWhatOneRunFinds) {
    std::string error;
    auto pattern = TextPattern::Compile("e", {}, error);
    const std::vector<SiteMatch> whole = FindInSite(tree_, *pattern, kAllFields).matches;
    SiteSearch search(tree_, *pattern, kAllFields);
    std::vector<SiteMatch> sliced;
    int steps = 0;
    while (search.Step(1, sliced)) ++steps;
    EXPECT_TRUE(search.Done());
    EXPECT_EQ(steps, 3);  // four objects, one a step; the last step says it is done
    EXPECT_EQ(Describe(sliced), Describe(whole));
}

TEST_F(SiteSearchTest, AFailingExpressionStopsTheSearchAndSaysWhere) {
    // Forty a's and a ! make (a+)+$ backtrack until the engine gives up, here on the root's text.
    tree_.Root()->Node()->m_strText = std::string(40, 'a') + "!";
    std::string error;
    auto pattern = TextPattern::Compile("(a+)+$", {true, false, false}, error);
    const SiteSearchResult result = FindInSite(tree_, *pattern, kAllFields);
    EXPECT_EQ(result.error,
              "The regular expression gave up on the text of Index: it backtracks too much. Make "
              "it more specific.");
}

// A list is comma-separated field names, singular or plural and in lower case; duplicates are
// allowed, but an empty name, as after a trailing comma, or a capitalised one is refused.
TEST(FieldList, NamesTheFieldsToSearch) {
    struct Case {
        std::string list;
        std::optional<unsigned> fields;
    };
    const std::vector<Case> cases = {
        {"titles,texts,tags", kAllFields}, {"title", kFieldTitle}, {"tags,tag", kFieldTag},
        {"texts,", std::nullopt},          {"", std::nullopt},     {"Titles", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ParseFieldList(c.list, error), c.fields) << c.list;
        if (!c.fields) {
            EXPECT_NE(error.find("is not a field to search"), std::string::npos);
        }
    }
}

TEST(LineOfMatch, GivesTheLineAndWhereTheMatchLiesOnIt) {
    struct Case {
        std::string text;
        TextSpan span;
        std::string line;
        std::size_t number;
        TextSpan mark;
    };
    const std::vector<Case> cases = {
        {"one", {0, 3}, "one", 1, {0, 3}},
        {"ab\r\ncd news\r\nef", {7, 11}, "cd news", 2, {3, 7}},
        {"ab\ncd\nef", {7, 8}, "ef", 3, {1, 2}},
        {"ab news\r\nef", {3, 11}, "ab news", 1, {3, 7}},  // over two lines: cut at the end
    };
    for (const Case& c : cases) {
        const MatchLine line = LineOfMatch(c.text, c.span);
        EXPECT_EQ(line.text, c.line);
        EXPECT_EQ(line.number, c.number);
        EXPECT_EQ(line.mark.begin, c.mark.begin) << c.text;
        EXPECT_EQ(line.mark.end, c.mark.end) << c.text;
    }
}

TEST(EditorOffset, CountsEachLineEndAsOneCharacter) {
    const std::string text = "ab\r\ncd\r\ne";
    // CR LF counts as one place, so offset 4, just past the first CR LF, gives 3; offsets past the
    // end, like 99, give the text's length in places, 7.
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {{0, 0}, {2, 2}, {4, 3}, {6, 5},
                                                                    {8, 6}, {9, 7}, {99, 7}};
    for (const auto& [offset, expected] : cases) {
        EXPECT_EQ(EditorOffset(text, offset), expected) << offset;
    }
}

TEST(EditorOffset, CountsAShownReferenceAsItsCharacter) {
    // Shown as "\u0141a\r\n&#65;b\U0001F600c": the reference to "A" stays as typed, and the emoji
    // takes two places.
    const std::string text = "&#321;a\r\n&#65;b&#128512;c";
    // An offset inside a reference maps to where it starts: 3 lies in the first reference and
    // gives 0, like 0 does. The typed-out reference at 9 to 14 takes five places, 3 to 8, and the
    // last reference, at 15 to 24, takes the two places 9 to 11.
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {0, 0}, {3, 0}, {6, 1}, {7, 2}, {9, 3}, {14, 8}, {15, 9}, {24, 11}, {25, 12}};
    for (const auto& [offset, expected] : cases) {
        EXPECT_EQ(EditorOffset(text, offset), expected) << offset;
    }
}

}  // namespace
}  // namespace folio
