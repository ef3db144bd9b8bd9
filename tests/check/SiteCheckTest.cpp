// The site check: each kind of finding on a small site, the text and JSON forms, and a run of
// generation on faulty sites that shows the check reports exactly what generation gets wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "HostileNames.h"
#include "TestSite.h"
#include "check/SiteCheck.h"
#include "generator/Generator.h"
#include "site/PageAddress.h"

namespace folio {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The fixed time of every check. Each object is stamped 100 days before it, and the banner test
// counts from that stamp.
constexpr std::int32_t kNow = 1'800'000'000;

// Templates that use what the checks look at: tags as anchors, the icon, the line image, the
// background, the New banner, the texts, the children, and a link's address.
constexpr const char* kPageTemplate =
    "[@TAG=!][@BGIMAGE=!][@IMAGE=!][@LINE=!][@NEWIMAGE=!][@TITLE=!][@TEXT=!]\n"
    "<BODY [BGIMAGE]><A NAME=\"main\"></A><A NAME=\"[TAG]\"></A>[IMAGE][LINE][NEWIMAGE]\n"
    "<H1>[TITLE]</H1>[TEXT]\n"
    "[@LINKS=!]\n[LINKS][LINKBODY]</BODY>\n";
// Paragraphs write their tag as an anchor, so the anchors of a page are its own tag, main and the
// tags of its paragraphs.
constexpr const char* kParagraphTemplate =
    "[@TAG=!][@IMAGE=!][@LINE=!][@TITLE=!][@TEXT=!]\n"
    "<A NAME=\"[TAG]\"></A>[IMAGE][LINE]<H2>[TITLE]</H2>[TEXT]\n"
    "[@LINKS=!][LINKBODY]\n";
// A link writes its tag as an anchor, its picture and an HREF to the link's address.
constexpr const char* kLinkTemplate =
    "[@TAG=!][@LINK=!][@IMAGE=!]<A NAME=\"[TAG]\"></A>[IMAGE]<A HREF=\"[LINK]\">[TITLE]</A>\n";

class SiteCheckTest : public ::testing::Test {
  protected:
    // Each test gets its own folder, named from a random number and the test name. It holds three
    // default templates, three pictures and the tree Index, news, summer.
    SiteCheckTest() {
        std::random_device rd;
        // A parameterized test's name holds a "/", which would make a folder within a folder.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("folio_check_" + std::to_string(rd()) + "_" + name);
        Write("templates/Default.hdr.txt", kPageTemplate);
        Write("templates/Default.pgh.txt", kParagraphTemplate);
        Write("templates/Default.lnk.txt", kLinkTemplate);
        Write("images/folio32.jpg", "jpeg");
        Write("images/bluerib.gif", "GIF89a");
        Write("images/logo.gif", "GIF89a");
        fs::create_directories(dir / "out");
        // The New and Updated banners name logo.gif, which exists, so banners give no missing
        // picture unless a test changes them.
        props.m_strNewImage = props.m_strUpdatedImage = "logo.gif";
        props.m_bNew = 0;
        root = Add(nullptr, "Index", NODE_PAGE, "Home");
        news = Add(root, "news", NODE_PAGE, "News");
        summer = Add(news, "summer", NODE_PARAGRAPH, "Summer");
    }
    ~SiteCheckTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Creates the parent folders first, then writes the bytes unchanged in binary mode.
    void Write(const std::string& relative, const std::string& bytes) const {
        const fs::path path = dir / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Stamps each object 100 days before kNow, so an expiry of 30 days has passed and one of 103
    // days leaves 3.
    SiteItem* Add(SiteItem* parent, const std::string& tag, std::int32_t type,
                  const std::string& name, const std::string& text = "") {
        SiteItem* item = test::AddObject(tree, props, parent, tag, type, name, text);
        item->Node()->m_tStamp = kNow - 100 * kSecondsPerDay;
        return item;
    }

    // Sets options.now on every call, so no result depends on the real clock.
    std::vector<CheckFinding> Check() {
        options.now = kNow;
        return CheckSite(tree, props, GenFiles(dir), options);
    }

    // "path kind" of each finding.
    std::vector<std::string> Found() {
        std::vector<std::string> out;
        // The message is left out, so the lists name only where and what.
        for (const CheckFinding& f : Check()) out.push_back(f.path + " " + CheckKindName(f.kind));
        return out;
    }

    fs::path dir;
    SiteTree tree;
    CDocProperties props;
    CheckOptions options;
    SiteItem* root = nullptr;
    SiteItem* news = nullptr;
    SiteItem* summer = nullptr;
};

// None of these gives a finding: a link with an address, a link to another page's paragraph
// anchor, one to the template's main anchor, and an icon spelled in other case.
TEST_F(SiteCheckTest, SoundSiteHasNoFindings) {
    Add(root, "web", NODE_LINK, "Our club\r\nhttp://example.org/");
    root->Node()->m_strText =
        "See <A HREF=\"news.htm#summer\">summer</A> and <a href=#main>top</a>";
    root->Node()->m_Info.m_strIcon = "LOGO.GIF";  // found without regard to case
    EXPECT_THAT(Found(), IsEmpty());
}

TEST_F(SiteCheckTest, TagsThatNameNoFileOrAnchor) {
    // A slash is refused in a page tag, which names a file, and any empty tag is refused. In a
    // paragraph tag, which names only an anchor, a slash is allowed. Findings follow preorder, so
    // the empty paragraph under news comes before the pages added to Index.
    Add(root, "a/b", NODE_PAGE, "Slash");
    Add(news, "", NODE_PARAGRAPH, "No tag");
    Add(root, "", NODE_PAGE, "No tag either");
    Add(news, "a/b", NODE_PARAGRAPH, "An anchor may hold a slash");
    EXPECT_THAT(Found(), ElementsAre("Index/news/ bad-tag", "Index/a/b bad-tag", "Index/ bad-tag"));
}

// NEWS under sitemap collides with news in both case modes, since the files would be one where
// case is not told apart. It is reported because it comes later in preorder. A paragraph of the
// same name writes no file and is ignored.
TEST_F(SiteCheckTest, PagesThatWouldShareAFile) {
    SiteItem* sitemap = Add(root, "sitemap", NODE_PAGE, "Map");
    Add(sitemap, "NEWS", NODE_PAGE, "Shouting");
    Add(sitemap, "News", NODE_PARAGRAPH, "A paragraph writes no file");
    for (const bool keepCase : {false, true}) {
        options.keepCase = keepCase;
        const std::vector<CheckFinding> found = Check();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].path, "Index/sitemap/NEWS");
        EXPECT_EQ(found[0].kind, CheckKind::PageCollision);
        EXPECT_THAT(found[0].message, HasSubstr("The pages Index/news and Index/sitemap/NEWS"));
    }
}

TEST_F(SiteCheckTest, MessagesNameEachPagesFileAsGenerationSpellsIt) {
    // Lowercasing leaves accented capitals: the two pages get two spellings of one file name.
    SiteItem* upper = Add(root, "CAF\xC9", NODE_PAGE, "Upper");
    SiteItem* lower = Add(news, "Caf\xE9", NODE_PAGE, "Lower");
    root->Node()->m_strText = "<A HREF=\"caf\xC9.htm\">x</A> <A HREF=\"CAF\xC9.htm#gone\">y</A>";
    // PageAddress gives the file name generation writes. The asserts show the two tags become two
    // different spellings.
    const PageAddress address;
    ASSERT_EQ(address.FileName(upper), "caf\xC9.htm");
    ASSERT_EQ(address.FileName(lower), "caf\xE9.htm");
    std::vector<std::string> messages;
    for (const CheckFinding& f : Check()) messages.push_back(f.path + ": " + f.message);
    // The first HREF spells the upper page's file exactly and passes; the second matches neither
    // spelling and is reported. Both messages name the files as generation spells them.
    EXPECT_THAT(
        messages,
        ElementsAre("Index: HREF=\"CAF\xC9.htm#gone\" names no page file: generation "
                    "writes the page Index/news/Caf\xE9 as caf\xE9.htm, and the link "
                    "leads nowhere on a server that tells case apart",
                    "Index/CAF\xC9: The pages Index/news/Caf\xE9 and Index/CAF\xC9 would be "
                    "written to caf\xE9.htm and caf\xC9.htm, one file where case is not "
                    "told apart: give one of them another tag. Generation refuses the run "
                    "before it writes a page."));
}

TEST_F(SiteCheckTest, PagesWhosePathIsTooLongForTheDestination) {
    // The path length adds folder, separator, tag and ".htm". "out" with 300 gives 4 + 300 + 4 =
    // 308, over 263. "C:\homepage" with 248 gives 12 + 248 + 4 = 264, one over, while 247 gives
    // exactly 263.
    const struct {
        const char* destination;
        std::size_t tagLength;
        const char* says;  // nothing when the page can be written
    } cases[] = {
        {"out", 300, "Destination path too long (308 characters, at most 263): out\\aaa"},
        {"out", 255, "the page's file name is 259 characters, more than the 255"},
        {"out", 252, "generation stops the run at this page: Unable to open destination file out"},
        {"out", 251, nullptr},
        {"C:\\homepage", 248, "Destination path too long (264 characters, at most 263)"},
        {"C:\\homepage", 247, nullptr},
    };
    SiteItem* page = nullptr;
    for (const auto& c : cases) {
        // Deletes the previous long page, so each case checks one page only.
        if (page) tree.Delete(page);
        page = Add(root, std::string(c.tagLength, 'a'), NODE_PAGE, "Long");
        options.destination = c.destination;
        const std::vector<CheckFinding> found = Check();
        if (!c.says) {
            EXPECT_THAT(found, IsEmpty()) << c.tagLength;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.tagLength;
        EXPECT_EQ(found[0].kind, CheckKind::BadTag);
        EXPECT_THAT(found[0].message, HasSubstr(c.says)) << c.tagLength;
    }
}

// Summer and summer become one anchor on news.htm once names are lowercased, so the later one is
// reported. A winter on another page is no clash. Keeping case removes the finding.
TEST_F(SiteCheckTest, DuplicateAnchorsOfOnePageFollowTheLowercasing) {
    Add(news, "Summer", NODE_PARAGRAPH, "Again");
    Add(news, "winter", NODE_PARAGRAPH, "Winter");
    Add(root, "winter", NODE_PARAGRAPH, "Another page's anchor");
    EXPECT_THAT(Found(), ElementsAre("Index/news/Summer duplicate-anchor"));
    options.keepCase = true;
    EXPECT_THAT(Found(), IsEmpty());
}

// One case: the body text of Index, the page suffix, and whether exactly one BrokenLink is
// expected.
struct LinkCase {
    const char* text;  // the body text of Index
    bool html;         // pages named .html
    bool broken;
    const char* says;  // part of the message when broken
};

class BrokenLinkTest : public SiteCheckTest, public ::testing::WithParamInterface<LinkCase> {};

// A broken case must give exactly one BrokenLink finding, at Index, with the given text in its
// message.
TEST_P(BrokenLinkTest, ReferenceToAPageOrAnchorOfThisSite) {
    const LinkCase& c = GetParam();
    root->Node()->m_strText = c.text;
    options.html = c.html;
    const std::vector<CheckFinding> found = Check();
    if (!c.broken) {
        EXPECT_THAT(Found(), IsEmpty()) << c.text;
        return;
    }
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_EQ(found[0].path, "Index");
    EXPECT_EQ(found[0].kind, CheckKind::BrokenLink);
    EXPECT_THAT(found[0].message, HasSubstr(c.says));
}

// "#summer" on Index is broken because summer's anchor is written on news.htm, while #main is on
// every page through the template. Outside addresses and mailto are not checked, and an IMG SRC is
// no link.
INSTANTIATE_TEST_SUITE_P(
    Links, BrokenLinkTest,
    ::testing::Values(LinkCase{"<A HREF=\"news.htm\">x</A>", false, false, ""},
                      LinkCase{"<A HREF=\"gone.htm\">x</A>", false, true, "names no page"},
                      LinkCase{"<A HREF=\"news.htm#summer\">", false, false, ""},
                      LinkCase{"<A HREF=\"news.htm#winter\">", false, true, "no object \"winter\""},
                      LinkCase{"<A HREF='#summer'>", false, true, "on the page index.htm"},
                      LinkCase{"<A HREF=#news>", false, true, "no object \"news\""},
                      LinkCase{"<A HREF=\"#main\">", false, false, ""},
                      LinkCase{"<A HREF=\"News.htm\">", false, true, "as news.htm"},
                      LinkCase{"<A HREF=\"news.htm\">", true, true, "as news.html"},
                      LinkCase{"<A HREF=\"news.html#summer\">", true, false, ""},
                      LinkCase{"<A HREF=\"news[$f]#summer\">", true, false, ""},
                      LinkCase{"<A HREF=\"news[$F]#autumn\">", false, true, "\"autumn\""},
                      LinkCase{"<A HREF=\"[$i]news.htm\">", false, true, "contents macro [$i]"},
                      LinkCase{"<A HREF=\"news[$$i].htm\">", false, true, "names no page"},
                      LinkCase{"<A HREF=\"http://x.example/gone.htm\">", false, false, ""},
                      LinkCase{"<A HREF=\"mailto:me@x.example\">", false, false, ""},
                      LinkCase{"<IMG SRC=\"gone.htm\"><A href = \"gone.htm\">", false, true,
                               "HREF=\"gone.htm\""}));

// Only what a browser follows is a link: an HREF attribute of a start tag.
INSTANTIATE_TEST_SUITE_P(
    AsABrowserReads, BrokenLinkTest,
    ::testing::Values(LinkCase{"<A HREF=\"#\">top</A>", false, false, ""},
                      LinkCase{"<A HREF=\"news.htm#\">top</A>", false, false, ""},
                      LinkCase{"<A DATA-HREF=\"gone.htm\" HREF=\"news.htm\">", false, false, ""},
                      LinkCase{"<A TITLE=\"see HREF=gone.htm\" HREF=news.htm>", false, false, ""},
                      LinkCase{"<A TITLE='a > b' HREF=\"gone.htm\">", false, true, "gone.htm"},
                      LinkCase{"Type HREF=\"gone.htm\" into the page.", false, false, ""},
                      LinkCase{"a <b> c HREF=gone.htm", false, false, ""},
                      LinkCase{"<!-- <A HREF=\"gone.htm\"> -->", false, false, ""},
                      LinkCase{"</A HREF=\"gone.htm\">", false, false, ""},
                      LinkCase{"<SCRIPT>w('<a href=\"gone.htm\">')</script>", false, false, ""},
                      LinkCase{"<A\r\nhref\r\n=\r\ngone.htm>", false, true, "gone.htm"},
                      // Character references are read before the link is followed.
                      LinkCase{"<A HREF=\"ne&#119;s.htm#su&#x6D;mer\">", false, false, ""},
                      LinkCase{"<A HREF=\"#m&#x61;in\">", false, false, ""},
                      LinkCase{"<A HREF=\"news.htm#summer&amp;\">", false, true,
                               "no object \"summer&\""}));

// Tags and HREFs are both read with their character references resolved. Thus fish&amp;chips and
// fish&chips both reach the anchor, but a doubly escaped amp does not. A named reference must
// match its case exactly.
TEST_F(SiteCheckTest, CharacterReferencesOfAnchorsAreReadAsABrowserReadsThem) {
    Add(news, "caf\xE9", NODE_PARAGRAPH, "Accented");
    Add(news, "fish&amp;chips", NODE_PARAGRAPH, "Its anchor is fish&chips");
    const struct {
        const char* href;
        bool broken;
    } cases[] = {
        {"news.htm#caf&eacute;", false},
        {"news.htm#caf&#233;", false},
        {"news.htm#caf&#xE9;", false},
        {"news.htm#caf&#XE9", false},    // a number needs no ";"
        {"news.htm#caf&eacute", false},  // nor does a Latin-1 name
        {"news.htm#caf\xE9", false},
        {"news.htm#caf&eacutex", true},
        {"news.htm#caf&Eacute;", true},
        {"news.htm#caf&#201;", true},
        {"news.htm#fish&amp;chips", false},
        {"news.htm#fish&chips", false},
        {"news.htm#fish&amp;amp;chips", true},
    };
    for (const auto& c : cases) {
        root->Node()->m_strText = std::string("<A HREF=\"") + c.href + "\">x</A>";
        const std::vector<CheckFinding> found = Check();
        if (!c.broken) {
            EXPECT_THAT(Found(), IsEmpty()) << c.href;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.href;
        EXPECT_EQ(found[0].kind, CheckKind::BrokenLink) << c.href;
        // The message shows the reference as written.
        EXPECT_THAT(found[0].message, HasSubstr(std::string("HREF=\"") + c.href)) << c.href;
    }
}

TEST_F(SiteCheckTest, ContentsMacrosInAReferenceAreNotExpanded) {
    // Expanded, each would be a copy of the contents of a site of two hundred objects.
    for (int i = 0; i < 200; ++i) Add(news, "s" + std::to_string(i), NODE_PARAGRAPH, "S");
    std::string href;
    // 20000 macros of four characters make an 80000-character HREF. The check must report it once
    // without expanding any macro.
    for (int i = 0; i < 20000; ++i) href += "[$i]";
    root->Node()->m_strText = "<A HREF=\"" + href + ".htm\">x</A>";
    const std::vector<CheckFinding> found = Check();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, CheckKind::BrokenLink);
    EXPECT_THAT(found[0].message, HasSubstr("table of contents macro"));
}

// A page's title and a link object's address are searched for links too. news.htm has no object
// tagged nothing.
TEST_F(SiteCheckTest, BrokenLinksInTitlesAndLinkAddresses) {
    news->Node()->m_strName = "News <A HREF=\"gone.htm\">gone</A>";
    Add(root, "inside", NODE_LINK, "Inside\r\nnews.htm#nothing");
    EXPECT_THAT(Found(), ElementsAre("Index/news broken-link", "Index/inside broken-link"));
}

// Only the two objects whose named template has no file are reported. The message gives the file
// as the name plus the suffix of the object's type, .pgh.txt or .lnk.txt.
TEST_F(SiteCheckTest, MissingTemplatesOfObjectsThatAreExpanded) {
    summer->Node()->m_Info.m_strTemplate = "Fancy";
    Add(summer, "deep", NODE_PARAGRAPH, "Below a paragraph whose template is missing");
    Add(root, "web", NODE_LINK, "Web\r\nhttp://x.example/")->Node()->m_Info.m_strTemplate = "Plain";
    const std::vector<CheckFinding> found = Check();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, "Index/news/summer");
    EXPECT_THAT(found[0].message, HasSubstr("templates\\Fancy.pgh.txt"));
    EXPECT_EQ(found[1].path, "Index/web");
    EXPECT_THAT(found[1].message, HasSubstr("templates\\Plain.lnk.txt"));
}

// Bare writes only the anchor and nothing of the children, so summer's child is never expanded and
// its missing template is not reported.
TEST_F(SiteCheckTest, ChildrenNotRenderedByTheirParentsTemplateAreNotLookedAt) {
    Write("templates/Bare.pgh.txt", "[@TAG=!]<A NAME=\"[TAG]\"></A>\n");
    summer->Node()->m_Info.m_strTemplate = "Bare";
    Add(summer, "hidden", NODE_PARAGRAPH, "Never rendered")->Node()->m_Info.m_strTemplate =
        "Missing";
    EXPECT_THAT(Found(), IsEmpty());
}

// The icon and line image given to summer, the resource files written first, and the expected
// findings in order.
struct PictureCase {
    const char* name;
    const char* icon;
    const char* lineImage;
    std::vector<std::pair<std::string, std::string>> files;  // resource files to write
    std::vector<std::string> found;                          // "path kind"
};

class PictureTest : public SiteCheckTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTest, PicturesGenerationLooksFor) {
    const PictureCase& c = GetParam();
    for (const auto& [name, bytes] : c.files) Write(name, bytes);
    summer->Node()->m_Info.m_strIcon = c.icon;
    summer->Node()->m_Info.m_strLineImage = c.lineImage;
    EXPECT_EQ(Found(), c.found);
}

// An image map whose #$ lines name its folder and picture, with one valid rect line.
const std::string kMap = "#$PATH:images\\\n#$GIF:plan.gif\nrect news.htm 0,0 9,9\n";

// A missing line image also gives a missing-alt warning, and a folder is never a picture. A map
// needs both its own file and the picture its #$GIF line names. In MapLinesSkipped, the comment
// and the empty line pass and the four other added lines are each reported.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureTest,
    ::testing::Values(
        PictureCase{"FoundWithoutRegardToCase", "Logo.Gif", "", {}, {}},
        PictureCase{"IconMissing", "nosuch.gif", "", {}, {"Index/news/summer missing-picture"}},
        PictureCase{"LineImageMissing",
                    "",
                    "rule.gif",
                    {},
                    {"Index/news/summer missing-picture", "Index/news/summer missing-alt"}},
        PictureCase{"AFolderIsNoPicture",
                    "sub",
                    "",
                    {{"images/sub/x", ""}},
                    {"Index/news/summer missing-picture"}},
        PictureCase{"MapAndItsPicture",
                    "plan.map",
                    "",
                    {{"images/plan.map", kMap}, {"images/plan.gif", "GIF89a"}},
                    {}},
        PictureCase{"MapMissing", "plan.map", "", {}, {"Index/news/summer missing-picture"}},
        PictureCase{"MapPictureMissing",
                    "plan.map",
                    "",
                    {{"images/plan.map", kMap}},
                    {"Index/news/summer missing-picture"}},
        PictureCase{
            "MapLinesSkipped",
            "plan.map",
            "",
            {{"images/plan.map",
              kMap + "# a comment\n\ncircle a.htm 1,1 5\r\nRECT b.htm 0,0 1,1\nrect\n"
                     "#$Path:images\\\n"},
             {"images/plan.gif", "GIF89a"}},
            {"Index/news/summer bad-image-map-line", "Index/news/summer bad-image-map-line",
             "Index/news/summer bad-image-map-line", "Index/news/summer bad-image-map-line"}}),
    [](const auto& param) { return std::string(param.param.name); });

// The same missing file is reported only once, at the first object in preorder, Index.
TEST_F(SiteCheckTest, APictureMissingForManyObjectsIsReportedOnceAtTheFirst) {
    root->Node()->m_Info.m_strIcon = "nosuch.gif";
    news->Node()->m_Info.m_strIcon = "nosuch.gif";
    summer->Node()->m_Info.m_strIcon = "nosuch.gif";
    EXPECT_THAT(Found(), ElementsAre("Index missing-picture"));
}

// A picture a body text or a template names by its file name is one generation copies from the
// pictures folder; addresses and paths are not the resources' to hold.
TEST_F(SiteCheckTest, PicturesNamedInBodyTextsAndTemplates) {
    // Framed shows frame.gif as a table background and logo.gif on BODY, plus an IMG SRC built
    // from a macro.
    Write("templates/Framed.pgh.txt",
          "[@TEXT=!]<TABLE BACKGROUND=\"frame.gif\"><TR><TD>[TEXT]</TD></TR></TABLE>"
          "<IMG SRC=\"[$x].gif\"><BODY BACKGROUND=\"logo.gif\">");
    summer->Node()->m_Info.m_strTemplate = "Framed";
    Add(news, "winter", NODE_PARAGRAPH, "Winter")->Node()->m_Info.m_strTemplate = "Framed";
    // Of Index's pictures only gone.gif is missing. Logo.GIF matches in other case, an empty ALT
    // changes nothing, and the last three SRC values are not looked for in the folder.
    root->Node()->m_strText =
        "<IMG SRC=\"Logo.GIF\" ALT=\"\"><img src=gone.gif><IMG SRC=\"http://x.example/a.gif\">"
        "<IMG SRC=\"pics/b.gif\"><IMG SRC=\"c\x01.gif\">";
    // GONE.gif is not reported again here, being gone.gif in other case; away.png is reported.
    news->Node()->m_strText = "<IMG SRC=\"GONE.gif\"> <img src=\"away.png\">";
    const std::vector<CheckFinding> found = Check();
    // summer is reported and winter, with the same template, is not: the missing frame.gif counts
    // once, at its first object.
    EXPECT_THAT(Found(), ElementsAre("Index missing-picture", "Index/news missing-picture",
                                     "Index/news/summer missing-picture"));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_THAT(found[0].message, HasSubstr("images\\gone.gif is not in the resource folder"));
    EXPECT_THAT(found[0].message, HasSubstr("its body text shows it"));
    EXPECT_THAT(found[1].message, HasSubstr("images\\away.png"));
    EXPECT_THAT(found[2].message, HasSubstr("images\\frame.gif"));
    EXPECT_THAT(found[2].message, HasSubstr("its template shows it"));

    Write("images/gone.gif", "GIF89a");
    Write("images/away.png", "png");
    Write("images/frame.gif", "GIF89a");
    EXPECT_THAT(Found(), IsEmpty());
}

// bluerib.gif is named by no object, yet its absence is reported at Index.
TEST_F(SiteCheckTest, FixedPicturesAreLookedForOnEveryRun) {
    fs::remove(dir / "images/bluerib.gif");
    const std::vector<CheckFinding> found = Check();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, "Index");
    EXPECT_THAT(found[0].message, HasSubstr("images\\bluerib.gif"));
}

// Against a stamp 100 days old, 30 days has expired and 103 leaves 3, inside the default warning
// window. An expiry of 0 never ends, and a flag with no picture in the document gives nothing.
TEST_F(SiteCheckTest, BannersPastOrNearTheirExpiry) {
    CNode& expired = *news->Node();
    expired.m_Info.m_bNew = 1;
    expired.m_Info.m_nExpireDays = 30;  // stamped 100 days ago
    CNode& soon = *summer->Node();
    soon.m_Info.m_bNew = soon.m_Info.m_bUpdated = 1;
    soon.m_Info.m_nExpireDays = 103;  // 3 days left
    CNode& never = *root->Node();
    never.m_Info.m_bNew = 1;
    never.m_Info.m_nExpireDays = 0;  // never expires
    CNode& hidden = *Add(root, "old", NODE_PARAGRAPH, "No picture")->Node();
    hidden.m_Info.m_bConstruction = 1;  // the document has no picture for it
    hidden.m_Info.m_nExpireDays = 1;
    EXPECT_THAT(Found(),
                ElementsAre("Index/news banner-expired", "Index/news/summer banner-expiring"));
    EXPECT_THAT(Check()[1].message, HasSubstr("New and Updated banners expire on"));
    EXPECT_THAT(Check()[1].message, HasSubstr("in 3 days"));
    // A window of 2 days no longer covers the 3 days left, so only the expired banner remains.
    options.expiringDays = 2;
    EXPECT_THAT(Found(), ElementsAre("Index/news banner-expired"));
}

// A link's address is the line after its title. A one-line name, or the default name of a new
// link, has no address, while a lone "\n" is enough to separate title and address.
TEST_F(SiteCheckTest, LinksWithoutAnAddress) {
    Add(root, "bare", NODE_LINK, "Address");
    Add(root, "fresh", NODE_LINK, kNewLinkName);
    Add(root, "fine", NODE_LINK, "A title\nhttp://x.example/");
    EXPECT_THAT(Found(),
                ElementsAre("Index/bare link-without-address", "Index/fresh link-without-address"));
}

// An icon's text alternative is its object's title. With an empty title, summer's icon has none;
// news keeps its title.
TEST_F(SiteCheckTest, IconOfAnObjectWithoutTitleHasNoText) {
    summer->Node()->m_Info.m_strIcon = "logo.gif";
    summer->Node()->m_strName = "";
    news->Node()->m_Info.m_strIcon = "logo.gif";  // titled: its text is the title
    EXPECT_THAT(Found(), ElementsAre("Index/news/summer missing-alt"));
}

// ---- Names that aim outside the resource folder ---------------------------------------------

class HostileNameCheck : public SiteCheckTest,
                         public ::testing::WithParamInterface<std::tuple<int, int>> {
  protected:
    // Clears the document's back button picture and creates every folder the hostile names aim at.
    // It also puts the bullet and back button macros in the page template, so names given to those
    // are read too.
    HostileNameCheck() : decoys(dir) {
        props.m_strBackButton.clear();
        for (const char* folder : test::kHostileFolders) fs::create_directories(dir / folder);
        Write("templates/Default.hdr.txt",
              std::string("[@BULLET=!][@BACKBUTTON=!][BULLET][BACKBUTTON]") + kPageTemplate);
    }
    test::Decoys decoys;
};

// Each hostile kind in each spelling is given to news. The check must report exactly one
// RefusedName, at Index for kinds first read on the home page, and show nothing of a decoy in
// either output form.
TEST_P(HostileNameCheck, IsARefusedNameAndNothingOutsideIsRead) {
    const test::HostileKind& kind = test::kHostileKinds[std::get<0>(GetParam())];
    const test::HostileName hostile = test::HostileNames(
        decoys, kind.decoy, kind.appended)[static_cast<std::size_t>(std::get<1>(GetParam()))];
    kind.give(*news->Node(), props, hostile.name);
    const std::vector<CheckFinding> found = Check();
    const std::string text = FindingsText(found);
    EXPECT_FALSE(decoys.SeenIn(text)) << text;
    EXPECT_FALSE(decoys.SeenIn(FindingsJson(found)));
    std::vector<std::string> refused;
    for (const CheckFinding& f : found) {
        if (f.kind == CheckKind::RefusedName) refused.push_back(f.path);
        // What the decoy would give: lines of a map, a missing picture it names.
        EXPECT_NE(f.kind, CheckKind::BadImageMapLine) << f.message;
    }
    EXPECT_THAT(refused, ElementsAre(kind.firstOnHome ? "Index" : "Index/news")) << text;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindEverySpelling, HostileNameCheck,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(test::kHostileKinds))),
                       ::testing::Range(0, static_cast<int>(std::size(test::kHostileSpellings)))),
    [](const auto& p) {
        return std::string(test::kHostileKinds[std::get<0>(p.param)].label) +
               test::kHostileSpellings[std::get<1>(p.param)];
    });

TEST_F(HostileNameCheck, TheFindingSaysWhyAndWhatGenerationDoes) {
    // The length 13 keeps the literal whole past its NUL: "..\x.gif" is 8 characters, the NUL
    // makes 9 and ".map" brings it to 13.
    news->Node()->m_Info.m_strIcon = std::string("..\\x.gif\0.map", 13);
    summer->Node()->m_Info.m_strTemplate = "C:\\Fancy";
    // A map in the folder may name a picture outside it.
    Write("images/plan.map", "#$PATH:\n#$GIF:\\etc\\passwd\nrect x.htm 0,0 1,1\n");
    // Index's map is inside the folder, but its #$GIF line names a rooted path, so the first
    // refusal is at Index in preorder.
    root->Node()->m_Info.m_strIcon = "plan.map";
    const std::vector<CheckFinding> found = Check();
    ASSERT_EQ(found.size(), 3u) << FindingsText(found);
    EXPECT_EQ(found[0].path, "Index");
    EXPECT_EQ(found[0].message,
              "the picture \\etc\\passwd is refused: it begins with a separator, so it names a "
              "path from the root; generation reads nothing, refers to it and logs \"Unable to "
              "open \\etc\\passwd for read.\"");
    EXPECT_EQ(found[1].path, "Index/news");
    EXPECT_THAT(found[1].message,
                HasSubstr("images\\..\\x.gif\\x00.map is refused: it holds a NUL character"));
    EXPECT_EQ(found[2].path, "Index/news/summer");
    EXPECT_THAT(found[2].message, HasSubstr("the template templates\\C:\\Fancy.pgh.txt is "
                                            "refused: it names a drive; generation reads nothing"));
}

// A symbolic link in the resource folder that leads out of it finds nothing.
TEST_F(HostileNameCheck, ALinkOutOfTheFolderIsAMissingPicture) {
    // Skipped where symbolic links cannot be made. Otherwise the link's target outside the folder
    // is not read, and the icon counts as missing.
    std::error_code ec;
    fs::create_symlink(decoys.Dir() / "decoy.map", dir / "images" / "plan.map", ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    news->Node()->m_Info.m_strIcon = "plan.map";
    EXPECT_THAT(Found(), ElementsAre("Index/news missing-picture"));
}

TEST_F(SiteCheckTest, TextAndJsonForms) {
    // An icon with a non-ASCII name and a missing line image give two errors and one warning. The
    // text form writes the name in other bytes than the tree holds.
    summer->Node()->m_Info.m_strIcon = "caf\xE9.gif";
    summer->Node()->m_Info.m_strLineImage = "rule.gif";
    const std::vector<CheckFinding> found = Check();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_TRUE(HasErrors(found));
    // The warning alone gives false, so HasErrors goes by level.
    EXPECT_FALSE(HasErrors({found[2]}));
    const std::string text = FindingsText(found);
    EXPECT_THAT(text,
                HasSubstr("Index/news/summer: error missing-picture: images\\caf\xC3\xA9.gif"));
    EXPECT_THAT(text, HasSubstr("Index/news/summer: warning missing-alt: the line image"));

    const nlohmann::json json = nlohmann::json::parse(FindingsJson(found));
    ASSERT_EQ(json.size(), 1u);
    const nlohmann::json& list = json.at("findings");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0],
              (nlohmann::json{{"path", "Index/news/summer"},
                              {"kind", "missing-picture"},
                              {"level", "error"},
                              {"message", text.substr(text.find("images"),
                                                      text.find('\n') - text.find("images"))}}));
    EXPECT_EQ(list[2].at("level"), "warning");
    // An empty list still gives an object holding an empty findings array.
    EXPECT_EQ(nlohmann::json::parse(FindingsJson({})),
              (nlohmann::json{{"findings", nlohmann::json::array()}}));
}

// ---- Check and generation agree ---------------------------------------------------------------

class Quiet final : public GenerateReporter, public MessageSink {
  public:
    // Keeps only the last log text shown.
    void ShowLog(std::string_view text) override { log = text; }
    MsgAnswer Show(std::string_view text, std::string_view, MsgIcon, MsgButtons) override {
        messages.emplace_back(text);
        return MsgAnswer::Ok;
    }
    std::string log;
    std::vector<std::string> messages;
};

// Reads the whole file in binary; used for the generated pages.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class AgreementTest : public SiteCheckTest {
  protected:
    // Generates the site into dir/out; the messages and the log of the run.
    Quiet Generate() {
        // The generator's settings mirror the check's options: lowercasing is off when case is
        // kept, and file type 1 means .html.
        CGenerateDlg settings;
        settings.m_strDestDir = (dir / "out").string();
        settings.m_bLowercase = options.keepCase ? 0 : 1;
        settings.m_nFileType = options.html ? 1 : 0;
        Quiet quiet;
        GeneratorProgram program;
        const GenFiles files(dir);
        // Runs a whole generation, with Quiet as both the log reporter and the message sink.
        PageGenerator(GenerateEnv{tree, props, settings, files, quiet, quiet, program})
            .OnDogenerte();
        return quiet;
    }

    // The references of the generated pages that lead nowhere: to no file, or to no anchor of
    // the file they name.
    std::set<std::string> DeadReferences() {
        std::set<std::string> dead;
        // Every file in out is read as a page and searched for HREFs. A reference with no file
        // part points back at the same page.
        for (const auto& entry : fs::directory_iterator(dir / "out")) {
            const std::string page = ReadAll(entry.path());
            std::vector<std::string_view> hrefs;
            AppendHrefValues(page, hrefs);
            for (const std::string_view href : hrefs) {
                SiteReference ref;
                // References that ParseSiteReference does not take, such as outside addresses, are
                // skipped.
                if (!ParseSiteReference(href, ref)) continue;
                const fs::path file = ref.file.empty() ? entry.path() : dir / "out" / ref.file;
                if (!fs::exists(file) ||
                    (ref.hasAnchor && ReadAll(file).find("NAME=\"" + std::string(ref.anchor) +
                                                         "\"") == std::string::npos)) {
                    dead.emplace(href);
                }
            }
        }
        return dead;
    }
};

// Builds a site with one fault of each kind. The check's findings are sorted by kind and compared
// with what the run reported and with the references of the pages it wrote.
TEST_F(AgreementTest, CheckReportsWhatGenerationGetsWrong) {
    root->Node()->m_strText =
        "<A HREF=\"news.htm#summer\">fine</A> <A HREF=\"News.htm\">case</A> "
        "<A HREF=\"gone.htm\">gone</A> <A HREF=\"#autumn\">anchor</A>";
    summer->Node()->m_strText = "<A HREF=\"index.htm#main\">top</A> <A HREF=\"#Summer\">self</A>";
    summer->Node()->m_Info.m_strIcon = "nosuch.gif";
    news->Node()->m_Info.m_strIcon = "plan.map";
    Write("images/plan.map", kMap);  // its plan.gif is missing
    news->Node()->m_Info.m_strBgBitmap = "paper.gif";
    Add(news, "odd", NODE_PARAGRAPH, "Odd")->Node()->m_Info.m_strTemplate = "Odd";
    Add(root, "away", NODE_LINK, "Away\r\nnews.htm#nowhere");
    Add(news, "Summer", NODE_PARAGRAPH, "Twice");

    const std::vector<CheckFinding> found = Check();
    const Quiet run = Generate();

    std::set<std::string> missingTemplates, missingPictures, brokenLinks, duplicates;
    for (const CheckFinding& f : found) {
        // Messages quote the name they concern, so the text between the first pair of quotes is
        // the template or the HREF.
        const std::size_t quote = f.message.find('"');
        switch (f.kind) {
            case CheckKind::MissingTemplate:
                missingTemplates.insert(
                    f.message.substr(quote + 1, f.message.find('"', quote + 1) - quote - 1));
                break;
            case CheckKind::MissingPicture:
                // A missing picture's message begins with the path, up to the first space.
                missingPictures.insert(f.message.substr(0, f.message.find(' ')));
                break;
            case CheckKind::BrokenLink:
                brokenLinks.insert(
                    f.message.substr(quote + 1, f.message.find('"', quote + 1) - quote - 1));
                break;
            case CheckKind::DuplicateAnchor:
                duplicates.insert(f.path);
                break;
            default:
                // Any other kind would be something the check reports that generation does not get
                // wrong.
                ADD_FAILURE() << f.path << " " << CheckKindName(f.kind) << " " << f.message;
        }
    }
    // Every template message of the run, and no other.
    EXPECT_EQ(missingTemplates, std::set<std::string>(run.messages.begin(), run.messages.end()));
    // Every picture the copy step could not read.
    std::set<std::string> unread;
    // The log may end lines with CRLF. getline leaves the \r in place, and the pattern allows it.
    const std::regex unreadLine("Unable to open (.*) for read\\.\r?");
    std::istringstream log(run.log);
    for (std::string line; std::getline(log, line);) {
        std::smatch m;
        if (std::regex_match(line, m, unreadLine)) unread.insert(m[1]);
    }
    EXPECT_EQ(missingPictures, unread);
    // The icon, the picture the map names, and the background, each under its own folder.
    EXPECT_EQ(missingPictures, (std::set<std::string>{"images\\nosuch.gif", "images\\plan.gif",
                                                      "background\\paper.gif"}));
    // Every reference of the pages that leads nowhere: the texts' and the link's, and the list
    // entry of the object whose template is missing (it writes no anchor).
    std::set<std::string> dead = brokenLinks;
    // The paragraph whose template is missing writes no anchor, so news.htm's list entry to it
    // leads nowhere. The check reports this as the missing template, not as a broken link.
    dead.insert("news.htm#odd");
    EXPECT_EQ(DeadReferences(), dead);
    // Five: News.htm, gone.htm and #autumn from Index, #Summer from summer, and the link's
    // news.htm#nowhere.
    EXPECT_EQ(brokenLinks.size(), 5u);
    // The page holds the anchor twice.
    EXPECT_EQ(duplicates, std::set<std::string>{"Index/news/Summer"});
    const std::string page = ReadAll(dir / "out/news.htm");
    // The first and last positions differ, so the anchor occurs at least twice.
    EXPECT_NE(page.find("NAME=\"summer\""), page.rfind("NAME=\"summer\""));
}

// A tag of kMaxPagePath characters must give the check the same message as the run's first message
// box, which is followed by the abort message.
TEST_F(AgreementTest, APathTooLongStopsGenerationWithTheCheckedMessage) {
    options.destination = (dir / "out").string();
    Add(root, std::string(kMaxPagePath, 'a'), NODE_PAGE, "Long");
    const std::vector<CheckFinding> found = Check();
    const Quiet run = Generate();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_THAT(run.messages.front(), HasSubstr("Destination path too long"));
    EXPECT_THAT(found[0].message, HasSubstr(run.messages.front()));
    EXPECT_THAT(run.messages.back(), HasSubstr("Processing aborted"));
}

// A backslash in a page tag and a page colliding with news each stop the run before any file is
// written to out. The check reports each as its only finding.
TEST_F(AgreementTest, TheErrorsThatStopGenerationBeforeAnyPage) {
    struct Case {
        const char* tag;
        CheckKind kind;
    };
    for (const Case c : {Case{"a\\b", CheckKind::BadTag}, Case{"NEWS", CheckKind::PageCollision}}) {
        SiteItem* page = Add(summer, c.tag, NODE_PAGE, "Stops the run");
        const std::vector<CheckFinding> found = Check();
        ASSERT_EQ(found.size(), 1u) << c.tag;
        EXPECT_EQ(found[0].kind, c.kind);
        const Quiet run = Generate();
        EXPECT_THAT(run.messages.back(), HasSubstr("Processing aborted")) << c.tag;
        EXPECT_TRUE(fs::is_empty(dir / "out")) << c.tag;
        // Removes the page so the next case has only its own fault.
        tree.Delete(page);
    }
}

}  // namespace
}  // namespace folio
