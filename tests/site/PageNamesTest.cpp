// Two pages must never share a file: the name rule, the pairs it finds and how it names them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "site/DocProperties.h"
#include "site/PageNames.h"

namespace folio {
namespace {

class PageNamesTest : public ::testing::Test {
  protected:
    SiteItem* Add(SiteItem* parent, const std::string& label, std::int32_t type = NODE_PAGE) {
        return tree.Insert(parent, InsertWhere::AtLast(), label, NewObjectNode(defaults, type, 0));
    }
    std::vector<std::pair<std::string, std::string>> Pairs() const {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const PageCollision& c : FindPageCollisions(tree))
            pairs.emplace_back(TagPath(c.first), TagPath(c.second));
        return pairs;
    }

    CDocProperties defaults;
    SiteTree tree;
};

TEST(PageFileNameRule, CaseIsIgnoredAndNothingElse) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Case& c : {Case{"news", "NEWS", true},
                          {"News", "news", true},
                          {"Caf\xE9", "CAF\xC9", true},  // accented capitals fold too
                          {"news", "news ", false},
                          {"news", "news2", false},
                          {"a.b", "a_b", false}}) {
        EXPECT_EQ(SamePageFileName(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST_F(PageNamesTest, PagesAnywhereCollideParagraphsAndLinksDoNot) {
    SiteItem* index = Add(nullptr, "Index");
    Add(index, "news");
    SiteItem* sitemap = Add(index, "sitemap");
    Add(sitemap, "NEWS");
    Add(sitemap, "index", NODE_PARAGRAPH);  // an anchor, no file
    Add(sitemap, "Sitemap", NODE_LINK);
    SiteItem* section = Add(sitemap, "section", NODE_PARAGRAPH);
    Add(section, "News");  // a page below a paragraph is written too
    using TagPairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Pairs(), (TagPairs{{"Index/news", "Index/sitemap/NEWS"},
                                 {"Index/news", "Index/sitemap/section/News"}}));
    EXPECT_EQ(PageCollisionMessage(FindPageCollisions(tree).front(), "out\\news.htm"),
              "The pages Index/news and Index/sitemap/NEWS would both be written to "
              "out\\news.htm: give one of them another tag.");
}

// Many pages, so that names share slots of the lookup: each collision is still paired with the
// first page of its name, in the order the pages are written.
TEST_F(PageNamesTest, CollisionsAmongManyPagesKeepTheirOrder) {
    SiteItem* index = Add(nullptr, "Index");
    for (int i = 0; i < 3000; ++i) Add(index, "p" + std::to_string(i));
    SiteItem* last = Add(index, "P2999");
    Add(last, "p0");
    Add(index, "INDEX");
    Add(index, "P17", NODE_LINK);  // not a page
    using TagPairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Pairs(), (TagPairs{{"Index/p2999", "Index/P2999"},
                                 {"Index/p0", "Index/P2999/p0"},
                                 {"Index", "Index/INDEX"}}));
}

TEST_F(PageNamesTest, DistinctSiteHasNoCollision) {
    SiteItem* index = Add(nullptr, "Index");
    Add(index, "news");
    Add(index, "news2");
    Add(index, "Index", NODE_PARAGRAPH);
    EXPECT_TRUE(FindPageCollisions(tree).empty());
}

TEST_F(PageNamesTest, FindPageUsingNameSkipsTheObjectItself) {
    SiteItem* index = Add(nullptr, "Index");
    SiteItem* news = Add(index, "News");
    SiteItem* para = Add(index, "about", NODE_PARAGRAPH);
    EXPECT_EQ(FindPageUsingName(tree, "NEWS"), news);
    EXPECT_EQ(FindPageUsingName(tree, "news", news), nullptr);  // renaming News to news
    EXPECT_EQ(FindPageUsingName(tree, "About"), nullptr);       // only pages have files
    EXPECT_EQ(FindPageUsingName(tree, "index", para), index);
}

}  // namespace
}  // namespace folio
