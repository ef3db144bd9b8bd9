// The accessible form of the pages: every picture has a text alternative, image map areas are
// quoted and named, and the table of contents holds no empty lists. Off, nothing changes.
#include <functional>

#include "GenFixture.h"

namespace folio::test {
namespace {

// The fixture turns the accessible switch on and builds three objects: a home page, a News page
// whose name holds quotes, tags and a CR LF, and a link under News whose name ends in an address.
class AccessibleTest : public GenFixture {
  protected:
    AccessibleTest() {
        // Each test renders the accessible form first, then clears this flag to see the plain
        // form.
        settings.m_bAccessible = 1;
        root = Add(nullptr, "Index", NODE_PAGE, "Home");
        news = Add(root, "News", NODE_PAGE, "A \"quoted\" <B>bold</B>\r\ntitle");
        link = Add(news, "Lnk", NODE_LINK, "Our <I>site</I> http://example.com/");
    }
    SiteItem* root;
    SiteItem* news;
    SiteItem* link;
};

// One table row: which object is rendered, what setup changes on its node or on the document
// properties, the template, and the text expected with the switch off and on.
struct AccessibleCase {
    const char* name;
    // true renders the link object, false the News page.
    bool onLink;
    std::function<void(CNode&, CDocProperties&)> setup;
    const char* templ;
    const char* plain;       // the switch off: the patterns as they always were
    const char* accessible;  // the switch on
};

class AccessibleTable : public AccessibleTest,
                        public ::testing::WithParamInterface<AccessibleCase> {};

// Both forms come from the same item and template, so each row shows exactly what the switch
// changes.
TEST_P(AccessibleTable, PicturesGetTextAlternatives) {
    const AccessibleCase& c = GetParam();
    SiteItem* item = c.onLink ? link : news;
    c.setup(*item->Node(), props);
    EXPECT_EQ(Render(item, c.templ), c.accessible);
    // Render calls BeginRun again, so the cleared switch takes effect on the same generator
    // without making a new one.
    settings.m_bAccessible = 0;
    EXPECT_EQ(Render(item, c.templ), c.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Macros, AccessibleTable,
    ::testing::Values(
        AccessibleCase{"LineImage", false,
                       [](CNode& n, CDocProperties&) { n.m_Info.m_strLineImage = "red.gif"; },
                       "[@LINE=!][LINE]", "<IMG SRC=\"red.gif\">",
                       "<IMG SRC=\"red.gif\" ALT=\"\">"},
        AccessibleCase{"RawLineStaysRaw", false, [](CNode&, CDocProperties&) {},
                       "[@LINE=!<HR>][LINE]", "<HR>", "<HR>"},
        AccessibleCase{"Bullet", false,
                       [](CNode&, CDocProperties& d) { d.m_strLinkBullet = "dot.gif"; },
                       "[@BULLET=!][BULLET]", "<IMG SRC=\"dot.gif\" border=0 vspace=0>",
                       "<IMG SRC=\"dot.gif\" ALT=\"\" border=0 vspace=0>"},
        AccessibleCase{"BackgroundHasNoAlternative", false,
                       [](CNode& n, CDocProperties&) { n.m_Info.m_strBgBitmap = "p.jpg"; },
                       "[@BGIMAGE=!][BGIMAGE]", "background=\"p.jpg\"", "background=\"p.jpg\""},
        AccessibleCase{"Button", false, [](CNode&, CDocProperties&) {},
                       "[@BACKBUTTON=!][BACKBUTTON]",
                       "<IMG SRC=\"back.gif\" ALT=\"Back\" border=0 >",
                       "<IMG SRC=\"back.gif\" ALT=\"\" border=0 >"},
        AccessibleCase{"Banner", false,
                       [](CNode& n, CDocProperties& d) {
                           // The NEWIMAGE case sets both the document's picture and the node's new
                           // flag; the plain form keeps ALT="New", and the accessible form empties
                           // it.
                           d.m_strNewImage = "new.jpg";
                           n.m_Info.m_bNew = 1;
                       },
                       "[@NEWIMAGE=!][NEWIMAGE]", "<IMG SRC=\"new.jpg\" ALT=\"New\" border=0 >",
                       "<IMG SRC=\"new.jpg\" ALT=\"\" border=0 >"},
        // The icon tells the object's title: tags left out, quotes as references, one line.
        AccessibleCase{"IconTitle", false,
                       [](CNode& n, CDocProperties&) { n.m_Info.m_strIcon = "logo.jpg"; },
                       "[@IMAGE=!][IMAGE]",
                       "<IMG SRC=\"logo.jpg\" ALT=\"A \"quoted\" <B>bold</B>\ntitle\" border=0 >",
                       "<IMG SRC=\"logo.jpg\" ALT=\"A &quot;quoted&quot; bold title\" border=0 >"},
        AccessibleCase{"LinkIconWithoutAddress", true,
                       [](CNode& n, CDocProperties&) { n.m_Info.m_strIcon = "a.jpg"; },
                       "[@IMAGE=!][IMAGE]",
                       "<IMG SRC=\"a.jpg\" ALT=\"Our <I>site</I> \" border=0 >",
                       "<IMG SRC=\"a.jpg\" ALT=\"Our site\" border=0 >"}),
    [](const auto& p) { return std::string(p.param.name); });

// With the switch on, a map area's HREF is quoted, with " written as &quot;, and its ALT repeats
// the target. The plain map output in ImageMapTest has neither.
TEST_F(AccessibleTest, MapAreasAreQuotedAndNamedByTheirTargets) {
    WriteResource("images/plan.map",
                  "#$GIF:plan.gif\r\nrect sub.htm#top 0,0 9,9\r\n"
                  "rect http://example.com/a?b=\"c\" 1,1 2,2\r\n");
    // The template names the map with a backslash, the generator's own separator; GenFiles finds
    // it in the images folder written above.
    const std::string out = Render(root, "[@IMAGE=images\\plan.map][IMAGE]");
    EXPECT_NE(out.find("<AREA SHAPE=RECT COORDS=\"0,0,9,9\" HREF=\"sub.htm#top\" "
                       "ALT=\"sub.htm#top\">\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("HREF=\"http://example.com/a?b=&quot;c&quot;\" "
                       "ALT=\"http://example.com/a?b=&quot;c&quot;\">"),
              std::string::npos)
        << out;
}

// The contents: a tree whose excluded objects have listed children, at every level setting.
class ContentsTest : public GenFixture {
  protected:
    // Home holds a paragraph "Section" with a page and a link inside it, followed by a second
    // page, Sub.
    ContentsTest() {
        settings.m_bAccessible = 1;
        root = Add(nullptr, "Index", NODE_PAGE, "Home");
        sect = Add(root, "Sect", NODE_PARAGRAPH, "Section");
        Add(sect, "Inner", NODE_PAGE, "Inner page");
        Add(sect, "Web", NODE_LINK, "Web http://x/");
        Add(root, "Sub", NODE_PAGE, "Sub page");
    }
    // BeginRun resets the run before each build, so a setting changed between two calls is seen.
    // The expected text shows P marking page entries and S paragraph entries.
    std::string Contents(int levels) {
        Gen().BeginRun();
        return Gen().BuildContents(levels, "P", "S", "L");
    }
    SiteItem* root;
    SiteItem* sect;
};

// At one level the paragraph is left out, and its page moves up into Home's list. The link Web is
// listed at neither level.
TEST_F(ContentsTest, ExcludedObjectsOpenNoListOfTheirOwn) {
    // The section is not listed: its page joins the list of the home page.
    EXPECT_EQ(Contents(1),
              "<UL>\n<LI>P <A HREF=\"index.htm#index\">Home</A>\n<UL>\n"
              "<LI>P <A HREF=\"inner.htm#inner\">Inner page</A>\n"
              "<LI>P <A HREF=\"sub.htm#sub\">Sub page</A>\n</UL>\n</UL>\n");
    // At two levels the paragraph gets its own entry and nested list, which holds only its page.
    EXPECT_EQ(Contents(2),
              "<UL>\n<LI>P <A HREF=\"index.htm#index\">Home</A>\n<UL>\n"
              "<LI>S <A HREF=\"index.htm#sect\">Section</A>\n<UL>\n"
              "<LI>P <A HREF=\"inner.htm#inner\">Inner page</A>\n</UL>\n"
              "<LI>P <A HREF=\"sub.htm#sub\">Sub page</A>\n</UL>\n</UL>\n");
}

// At three levels no object is excluded, so the accessible and plain outputs must match byte for
// byte.
TEST_F(ContentsTest, WhereEverythingIsListedTheTextIsThePartsOwn) {
    const std::string accessible = Contents(3);
    settings.m_bAccessible = 0;
    EXPECT_EQ(Contents(3), accessible);
}

TEST_F(ContentsTest, NothingToListGivesNoListAtAll) {
    // Home becomes a link, and both of its children are deleted, leaving nothing to list.
    root->Node()->m_nType = NODE_LINK;
    tree.Delete(sect);
    // Once sect is deleted, the first child is Sub.
    tree.Delete(root->FirstChild());
    // With nothing listed, the accessible form writes no list, while the plain form still writes
    // an empty <UL></UL> pair.
    EXPECT_EQ(Contents(1), "");
    settings.m_bAccessible = 0;
    EXPECT_EQ(Contents(1), "<UL>\n</UL>\n");
}

}  // namespace
}  // namespace folio::test
