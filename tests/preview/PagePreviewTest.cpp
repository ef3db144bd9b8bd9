// The preview's page made in memory: the same bytes as generation writes, the draft of the
// object being typed, the notes, the pictures, the links, and the browser copy in the cache.
#include "preview/PagePreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "GenFixture.h"
#include "HostileNames.h"
#include "site/SiteJson.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string, which
// the example-site test takes to mean that generation wrote no such page.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The parent folders are made first, so a test can drop a file into a cache folder that no
    // refresh has created yet.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path NewTempDir(const char* what) {
    // A random number in the name keeps runs that start together out of each other's folders.
    // Nothing here removes the folder; the caller does that when it is done.
    std::random_device rd;
    fs::path dir =
        fs::temp_directory_path() / ("folio_preview_" + std::to_string(rd()) + "_" + what);
    fs::create_directories(dir);
    return dir;
}

// A site in memory over a resource folder of its own.
class PreviewFixture : public test::GenFixture {
  protected:
    // The site is Index (a page) holding History (a paragraph) and News (a page), and News holds
    // Summer (a paragraph). The header and paragraph templates print tags, titles, texts, links
    // and home links, so each test can search the HTML for plain markers.
    PreviewFixture() : files(dir) {
        settings.m_strDestDir = (dir / "dest").string();
        Template(".hdr.txt",
                 "[@TAG=!][@TITLE=!][@TEXT=!][@IMAGE=!][@LINKS=!][@HOMELINKS=!]\n"
                 "<H1>[IMAGE][TITLE]</H1>[TEXT]\n<P>[LINKS]</P>[LINKBODY]<P>[HOMELINKS]</P>\n");
        Template(".pgh.txt",
                 "[@TAG=!][@TITLE=!][@TEXT=!][@LINKS=!]\n<A NAME=\"[TAG]\"></A><H2>[TITLE]</H2>"
                 "[TEXT]\n[LINKBODY]");
        WriteResource("images/logo.gif", "GIF87a");
        root = Add(nullptr, "Index", NODE_PAGE, "Home", "Welcome");
        // The icon is written in capitals, but the resource on disk is images/logo.gif. The
        // picture test expects it to appear on the page and in the pictures as logo.gif.
        root->Node()->m_Info.m_strIcon = "LOGO.GIF";
        history = Add(root, "History", NODE_PARAGRAPH, "Our history", "Since 1921");
        news = Add(root, "News", NODE_PAGE, "News", "What is new");
        summer = Add(news, "Summer", NODE_PARAGRAPH, "Summer open", "In July");
    }

    // Builds a new view on each call over the fixture's live tree, properties and settings, so a
    // setting a test changes shows in its next render.
    PreviewSite Site() const { return {tree, props, settings, files}; }

    GenFiles files;
    // These point into the fixture's tree and are null until the constructor has added the
    // objects.
    SiteItem* root = nullptr;
    SiteItem* history = nullptr;
    SiteItem* news = nullptr;
    SiteItem* summer = nullptr;
};

TEST_F(PreviewFixture, ShowsThePageThatHoldsTheObjectAndTheObjectsAnchor) {
    // A page previews as itself, with no anchor.
    const PagePreview forPage = RenderPreview(Site(), news);
    EXPECT_EQ(forPage.page, news);
    EXPECT_EQ(forPage.fileName, "news.htm");
    EXPECT_EQ(forPage.anchor, "");

    // A paragraph previews as the page that holds it, with its own tag as the anchor. The HTML is
    // the same bytes as for the page.
    const PagePreview forParagraph = RenderPreview(Site(), summer);
    EXPECT_EQ(forParagraph.page, news);
    EXPECT_EQ(forParagraph.anchor, "summer");
    EXPECT_EQ(forParagraph.html, forPage.html);
    EXPECT_NE(forPage.html.find("<A NAME=\"summer\"></A><H2>Summer open</H2>In July"),
              std::string::npos);

    // File type 1 with lowercasing off turns the name into "News.html", in the case the object was
    // written with.
    settings.m_nFileType = 1;
    settings.m_bLowercase = 0;
    EXPECT_EQ(RenderPreview(Site(), summer).fileName, "News.html");
}

TEST_F(PreviewFixture, NothingWithoutAPage) {
    // The tree is emptied and only a paragraph is added, so no page holds it. A null object and
    // this loose paragraph each give no page and no HTML.
    tree.DeleteAll();
    auto node = std::make_unique<CNode>(props, true);
    node->m_nType = NODE_PARAGRAPH;
    SiteItem* loose = tree.Insert(nullptr, InsertWhere::AtLast(), "loose", std::move(node));
    for (const SiteItem* item :
         {static_cast<const SiteItem*>(nullptr), static_cast<const SiteItem*>(loose)}) {
        const PagePreview p = RenderPreview(Site(), item);
        EXPECT_EQ(p.page, nullptr);
        EXPECT_TRUE(p.html.empty());
    }
}

// A run writes the home page first; its list of children is what HOMELINKS shows on every
// other page. A preview of a lower page must show it too.
TEST_F(PreviewFixture, LowerPagesShowTheHomePagesLinks) {
    const PagePreview p = RenderPreview(Site(), summer);
    // The home page's children are listed with CRLF line ends, and each link carries its target's
    // anchor, also when the target is a page.
    EXPECT_NE(p.html.find("<P><A HREF=\"index.htm#history\"> [Our history]</A>\r\n"
                          "<A HREF=\"news.htm#news\"> [News]</A>\r\n</P>"),
              std::string::npos)
        << p.html;
}

TEST_F(PreviewFixture, ADraftShowsWhileTheSiteKeepsItsStoredTexts) {
    const PreviewDraft draft{summer, "Summer blitz", "In August"};
    const PagePreview p = RenderPreview(Site(), summer, &draft);
    // The drafted title and text reach the page, but the stored node keeps "Summer open" and "In
    // July".
    EXPECT_NE(p.html.find("<H2>Summer blitz</H2>In August"), std::string::npos);
    EXPECT_EQ(summer->Node()->m_strName, "Summer open");
    EXPECT_EQ(summer->Node()->m_strText, "In July");
    // A drafted title shows wherever the site lists it, as a store would show it: here in the
    // home page's links on another page.
    const PreviewDraft other{history, "Old days", "Long ago"};
    // The draft of History is previewed on the News page. Its title shows through the home links,
    // but its text does not, because History's text only shows on the home page.
    const std::string html = RenderPreview(Site(), news, &other).html;
    EXPECT_NE(html.find("[Old days]"), std::string::npos);
    EXPECT_EQ(html.find("Long ago"), std::string::npos);
    EXPECT_EQ(history->Node()->m_strName, "Our history");
}

// Every place a page reads a title or a text reads the draft: each page shows what it would
// show with the draft stored, whichever object is drafted, and the site keeps its own texts.
TEST_F(PreviewFixture, ADraftReadsAsIfStoredWhereverAPageReadsATitleOrText) {
    // These templates also print the home, parent, up and referring names, so a draft is read in
    // every place a page takes a title from.
    Template(".hdr.txt",
             "[@TAG=!][@TITLE=!][@TEXT=!][@IMAGE=!][@HOME=!][@PARENT=!][@UP=!][@REFTITLE=!]"
             "[@LINKS=!][@HOMELINKS=!]\n<H1>[IMAGE][TITLE]</H1>[TEXT] [HOMENAME] [PARENTNAME] "
             "[UPNAME] [REFTITLE]\n<P>[LINKS]</P>[LINKBODY]<P>[HOMELINKS]</P>\n");
    Template(".pgh.txt",
             "[@TAG=!][@TITLE=!][@TEXT=!][@PARENT=!][@UP=!][@LINKS=!]\n<A NAME=\"[TAG]\"></A>"
             "<H2>[TITLE]</H2>[TEXT] [PARENTNAME] [UPNAME]\n[LINKBODY]");
    Template(".lnk.txt", "[@LINK=!]<A HREF=\"[LINK]\">[TITLE]</A>\n");
    // A link object keeps its title and its address on two lines of its name. For this reason the
    // draft title below also carries a CRLF and an address.
    SiteItem* club = Add(summer, "Club", NODE_LINK, "Club\r\nhttp://example.org/club");
    // This text holds "[$i]", so the test also covers a text that the template engine expands.
    SiteItem* results = Add(news, "Results", NODE_PAGE, "Results", "All of them: [$i]");

    for (SiteItem* drafted : {root, history, news, summer, club, results}) {
        const PreviewDraft draft{drafted, "Drafted\r\nhttp://example.org/draft",
                                 "Drafted text [$i]"};
        for (const SiteItem* shown : {root, summer, results}) {
            // For each drafted object and each shown page, the node is copied, rendered with the
            // draft, checked for being untouched, then given the draft for real and rendered
            // again. The copy is put back before the checks, so a failing check cannot leak into
            // the next iteration.
            const CNode before = *drafted->Node();
            const PagePreview withDraft = RenderPreview(Site(), shown, &draft);
            EXPECT_EQ(*drafted->Node(), before);

            drafted->Node()->m_strName = draft.title;
            drafted->Node()->m_strText = draft.text;
            const PagePreview stored = RenderPreview(Site(), shown);
            *drafted->Node() = before;
            EXPECT_EQ(withDraft.html, stored.html)
                << "draft of " << drafted->Label() << ", page of " << shown->Label();
            EXPECT_EQ(withDraft.notes, stored.notes);
        }
    }
}

// A page larger than the preview shows is refused with a note: before the render when the
// titles and texts it is made of (or the home page's, made first) pass the limit, after it when
// the page it became does.
TEST_F(PreviewFixture, APageTooLargeToPreviewIsRefusedWithANote) {
    SiteItem* lower = Add(news, "Lower", NODE_PAGE, "Lower", "Below");
    // 3 << 20 bytes is 3 MiB, which the note gives as "3.0 MB".
    const std::string big(std::size_t{3} << 20, 'x');
    // Seven bytes each on the page ("&aring;"): too large only once made.
    const std::string accents(std::size_t{1} << 20, '\xE5');
    const PreviewDraft typed{summer, "Summer open", big};
    // The fourth member gives 20 << 20 bytes with an empty title and text, and the note reports
    // "20.0 MB". The size counts even though no text is given.
    const PreviewDraft leftOut{summer, {}, {}, std::size_t{20} << 20};
    const std::string tooLarge = "The page news.htm is too large to preview (";
    struct Case {
        const char* what;
        std::string* field;  // set to `value` for the case
        const std::string* value;
        const PreviewDraft* draft;
        std::string note;  // how the note starts; empty: the page is shown
    };
    // Lower is a page of its own, so its text is not on news.htm and that case is shown without a
    // note. Its title, though, does appear there through News's links.
    const Case cases[] = {
        {"a paragraph's text", &summer->Node()->m_strText, &big, nullptr, tooLarge + "3.0 MB;"},
        {"a lower page's title, which the links show", &lower->Node()->m_strName, &big, nullptr,
         tooLarge + "3.0 MB;"},
        {"a lower page's text, on a page of its own", &lower->Node()->m_strText, &big, nullptr, ""},
        {"the home page's text", &root->Node()->m_strText, &big, nullptr,
         "The home page index.htm, made first for its links, is too large to preview (3.0 MB;"},
        {"a typed text", nullptr, nullptr, &typed, tooLarge + "3.0 MB;"},
        {"a typed text left out", nullptr, nullptr, &leftOut, tooLarge + "20.0 MB;"},
        {"a text whose entities make the page too large", &summer->Node()->m_strText, &accents,
         nullptr, tooLarge + "7.0 MB;"},
    };
    for (const Case& c : cases) {
        std::string kept;
        if (c.field) {
            // The stored value is swapped in for one case only and put back at the end of the
            // loop, so the cases do not add up.
            kept = *c.field;
            *c.field = *c.value;
        }
        const PagePreview p = RenderPreview(Site(), summer, c.draft);
        EXPECT_EQ(p.page, news) << c.what;
        EXPECT_EQ(p.fileName, "news.htm") << c.what;
        EXPECT_EQ(p.anchor, "summer") << c.what;
        if (c.note.empty()) {
            EXPECT_NE(p.html.find("<H1>News</H1>"), std::string::npos) << c.what;
            // gtest streams the message only when the check fails, that is, only when notes is not
            // empty, so calling front() here has a value to read.
            EXPECT_TRUE(p.notes.empty()) << c.what << ": " << p.notes.front();
        } else {
            EXPECT_TRUE(p.html.empty()) << c.what;
            ASSERT_EQ(p.notes.size(), 1u) << c.what;
            // rfind with position 0 returns 0 only when the note starts with the expected text.
            EXPECT_EQ(p.notes[0].rfind(c.note, 0), 0u) << c.what << ": " << p.notes[0];
        }
        if (c.field) *c.field = kept;
    }
    EXPECT_EQ(summer->Node()->m_strText, "In July");  // a draft leaves the site as it is
}

TEST_F(PreviewFixture, MessagesAndLogLinesBecomeNotesWithoutTheRoutineLines) {
    // Without the paragraph template, the render reports the missing file by name. This shows that
    // messages pass through as notes while the "Generating..." and "Parsing template file:" lines
    // are dropped.
    fs::remove(dir / "templates/Default.pgh.txt");
    const PagePreview p = RenderPreview(Site(), news);
    ASSERT_FALSE(p.notes.empty());
    for (const std::string& note : p.notes) {
        EXPECT_EQ(note.find("Generating... "), std::string::npos) << note;
        EXPECT_EQ(note.find("Parsing template file: "), std::string::npos) << note;
    }
    bool namesTemplate = false;
    for (const std::string& note : p.notes) {
        namesTemplate = namesTemplate || note.find("Default.pgh.txt") != std::string::npos;
    }
    EXPECT_TRUE(namesTemplate);
    // The home page holds the History paragraph, so it also needs the missing template and gets at
    // least one note.
    EXPECT_TRUE(RenderPreview(Site(), root).notes.size() >= 1);
}

TEST_F(PreviewFixture, PicturesAreFoundInTheResourceFolderByThePagesName) {
    WriteResource("images/folio32.jpg", "jpeg");
    const PagePreview p = RenderPreview(Site(), history);
    EXPECT_NE(p.html.find("<IMG SRC=\"logo.gif\""), std::string::npos);
    // pictures maps each name on the page to its file in the resource folder. The bytes read back
    // prove that the map points at images/logo.gif itself.
    ASSERT_EQ(p.pictures.count("logo.gif"), 1u);
    EXPECT_EQ(ReadBytes(p.pictures.at("logo.gif")), "GIF87a");
    EXPECT_EQ(p.pictures.count("folio32.jpg"), 1u);
    // A name whose file is missing from the folder gets no entry at all.
    EXPECT_EQ(p.pictures.count("bluerib.gif"), 0u);  // missing from the folder
}

TEST_F(PreviewFixture, LinksLeadToTheirObjects) {
    // With lowercasing off, the file names are Index.htm and News.htm as written. The "index.htm"
    // case shows that the names are compared by exact case.
    settings.m_bLowercase = 0;
    struct Case {
        const char* file;
        const char* anchor;
        const SiteItem* want;
    };
    const Case cases[] = {
        {"Index.htm", "main", root},       {"Index.htm", "", root},
        {"Index.htm", "History", history}, {"News.htm", "News", news},
        {"News.htm", "Summer", summer},    {"News.htm", "unknown", news},
        {"News.htm", "History", news},   // an anchor of another page
        {"index.htm", "main", nullptr},  // names are compared as written
        {"Nowhere.htm", "", nullptr},      {"Index.html", "", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindLinkTarget(Site(), c.file, c.anchor), c.want) << c.file << "#" << c.anchor;
    }
}

// A page rendered alone answers a template's level test by a short walk up for small levels
// and by the run's placements for large ones; both must agree with the page's depth.
TEST_F(PreviewFixture, LevelTestsHoldAtEveryDepth) {
    SiteItem* page = news;  // level 1
    // News is at level 1, so this chain of pages p2 to p20 puts the last page at level 20.
    for (int i = 2; i <= 20; ++i) page = Add(page, "p" + std::to_string(i), NODE_PAGE, "P", "");
    struct Case {
        int level;
        bool kept;
    };
    // Every level up to the page's depth of 20 keeps the line, including zero and negative levels.
    // The levels 21 and 1000 drop it.
    for (const Case c : {Case{-1, true}, Case{0, true}, Case{1, true}, Case{16, true},
                         Case{17, true}, Case{20, true}, Case{21, false}, Case{1000, false}}) {
        // The header template is rewritten for each case, so each render tests just one level.
        Template(".hdr.txt", "[?LEVEL=" + std::to_string(c.level) + "]kept\nend\n");
        const std::string html = RenderPreview(Site(), page).html;
        EXPECT_EQ(html.find("kept") != std::string::npos, c.kept) << c.level << ": " << html;
    }
}

TEST(BrowserCopyFolderTest, OneFolderPerSite) {
    const fs::path cache = "/home/u/.cache";
    // Preview folders sit under folio32/preview in the cache, one "site-" folder for each site
    // file.
    const fs::path a = BrowserCopyFolder(cache, "/sites/club/site.fol");
    EXPECT_EQ(a.parent_path(), cache / "folio32" / "preview");
    EXPECT_TRUE(a.filename().string().starts_with("site-"));
    // "./" in the path leads to the same folder, and another site file leads to a different one. A
    // site without a path goes to "untitled".
    EXPECT_EQ(a, BrowserCopyFolder(cache, "/sites/club/./site.fol"));
    EXPECT_NE(a, BrowserCopyFolder(cache, "/sites/other/site.fol"));
    EXPECT_EQ(BrowserCopyFolder(cache, {}), cache / "folio32" / "preview" / "untitled");
}

TEST(BrowserCopyFolderTest, UnsavedSitesApartByTheirDocument) {
    const fs::path cache = "/home/u/.cache";
    // An unsaved site's folder is "untitled-" followed by the given document text. A change in
    // either part of that text gives a different folder.
    const fs::path a = BrowserCopyFolder(cache, {}, "412-9f3c");
    EXPECT_EQ(a, cache / "folio32" / "preview" / "untitled-412-9f3c");
    EXPECT_NE(a, BrowserCopyFolder(cache, {}, "412-77aa"));
    EXPECT_NE(a, BrowserCopyFolder(cache, {}, "413-9f3c"));
    // A saved site goes by its path alone.
    EXPECT_EQ(BrowserCopyFolder(cache, "/sites/site.fol", "412-9f3c"),
              BrowserCopyFolder(cache, "/sites/site.fol"));
}

TEST_F(PreviewFixture, BrowserCopyIsRefreshedInPlaceAndNeverTouchesTheDestination) {
    WriteResource("images/folio32.jpg", "jpeg");
    WriteResource("images/bluerib.gif", "GIF87a");
    const fs::path folder = dir / "cache" / "site-1";
    // The first refresh writes index.htm and news.htm, the page and the home page it needs. It
    // also copies logo.gif, and the destination folder is never created.
    const BrowserCopy first = RefreshBrowserCopy(Site(), folder, summer, program);
    EXPECT_TRUE(first.done);
    EXPECT_EQ(first.page, folder / "news.htm");
    EXPECT_EQ(first.anchor, "summer");
    EXPECT_EQ(first.stats.pagesWritten, 2);
    EXPECT_EQ(ReadBytes(folder / "news.htm"), RenderPreview(Site(), news).html);
    EXPECT_EQ(ReadBytes(folder / "logo.gif"), "GIF87a");
    EXPECT_FALSE(fs::exists(settings.m_strDestDir));

    // A file a server put there and the unchanged page stay as they are.
    WriteBytes(folder / "server.log", "x");
    const auto indexTime = fs::last_write_time(folder / "index.htm");
    // The pause gives a rewritten index.htm a later time than the one saved above, so an unchanged
    // time shows the file was left alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    summer->Node()->m_strText = "In August";
    const BrowserCopy second = RefreshBrowserCopy(Site(), folder, root, program);
    EXPECT_TRUE(second.done);
    EXPECT_EQ(second.page, folder / "index.htm");
    // Only News changed, so News is written and the home page is counted as unchanged. The
    // pictures are already in the folder, so none is copied again. A file the refresh did not make
    // stays.
    EXPECT_EQ(second.stats.pagesWritten, 1);
    EXPECT_EQ(second.stats.pagesUnchanged, 1);
    EXPECT_EQ(second.stats.picturesCopied, 0);
    EXPECT_EQ(fs::last_write_time(folder / "index.htm"), indexTime);
    EXPECT_TRUE(fs::exists(folder / "server.log"));
    EXPECT_NE(ReadBytes(folder / "news.htm").find("In August"), std::string::npos);
    EXPECT_EQ(settings.m_strDestDir, (dir / "dest").string());
}

TEST_F(PreviewFixture, BrowserCopyInAFolderThatCannotBeMadeSaysSo) {
    // A plain file stands where a parent folder would have to go, so the folder cannot be made.
    // The refresh then reports failure with a single note.
    WriteBytes(dir / "blocker", "a file where the folder would go");
    const BrowserCopy copy = RefreshBrowserCopy(Site(), dir / "blocker" / "site", root, program);
    EXPECT_FALSE(copy.done);
    ASSERT_EQ(copy.notes.size(), 1u);
    EXPECT_NE(copy.notes[0].find("Unable to create the folder"), std::string::npos);
}

// ---- Names that aim outside the resource folder ---------------------------------------------

class HostilePreview : public PreviewFixture, public ::testing::WithParamInterface<int> {
  protected:
    HostilePreview() : decoys(dir) {}
    // The parameter picks one spelling from the hostile names made for the given file against the
    // decoys in the fixture's folder.
    test::HostileName Name(const char* file, std::string_view appended = {}) const {
        return test::HostileNames(decoys, file, appended)[static_cast<std::size_t>(GetParam())];
    }
    // Whether one of the notes says that `object`'s name was refused.
    static bool Refused(const std::vector<std::string>& notes, const std::string& object) {
        return std::any_of(notes.begin(), notes.end(), [&](const std::string& note) {
            // A refusal note starts with "CreateNode() ERROR:", then the object's path and ": the
            // ", and then says " is refused: it ".
            return note.starts_with("CreateNode() ERROR: " + object + ": the ") &&
                   note.find(" is refused: it ") != std::string::npos;
        });
    }
    bool DecoySeen(const PagePreview& p) const {
        // A decoy counts as seen if it is in the HTML, in any note, or in any picture's name or
        // bytes.
        bool seen = decoys.SeenIn(p.html);
        for (const std::string& note : p.notes) seen = seen || decoys.SeenIn(note);
        for (const auto& [name, path] : p.pictures) {
            seen = seen || decoys.SeenIn(name) || decoys.SeenIn(ReadBytes(path));
        }
        return seen;
    }
    test::Decoys decoys;
};

TEST_P(HostilePreview, APictureOrImageMapIsRefusedAndNothingOutsideIsShown) {
    for (const char* decoy : {"decoy.gif", "decoy.map"}) {
        // The same hostile name is tried as a GIF and as an image map. The name is refused and
        // reported for News, while the paragraph is still shown.
        news->Node()->m_Info.m_strIcon = Name(decoy).name;
        const PagePreview p = RenderPreview(Site(), summer);
        EXPECT_FALSE(DecoySeen(p)) << decoy;
        EXPECT_TRUE(Refused(p.notes, "Index/News")) << decoy;
        EXPECT_NE(p.html.find("<H2>Summer open</H2>"), std::string::npos) << p.html;
    }
}

TEST_P(HostilePreview, ATemplateIsRefusedAndNothingOutsideIsShown) {
    // A hostile template on Summer is refused and reported for that paragraph. The page is still
    // made, and its own text is still there.
    summer->Node()->m_Info.m_strTemplate = Name("decoy", ".pgh.txt").name;
    const PagePreview p = RenderPreview(Site(), news);
    EXPECT_FALSE(DecoySeen(p));
    EXPECT_TRUE(Refused(p.notes, "Index/News/Summer"));
    EXPECT_NE(p.html.find("What is new"), std::string::npos) << p.html;
}

TEST_P(HostilePreview, TheBrowserCopyHoldsNothingFromOutside) {
    news->Node()->m_Info.m_strIcon = Name("decoy.gif").name;
    props.m_strBackButton = Name("decoy.map").name;
    summer->Node()->m_Info.m_strTemplate = Name("decoy", ".pgh.txt").name;
    // This header prints the icon, the back button and the links, so all three hostile names come
    // into play. Each owning object, from Index down to Summer, must get its own refusal note.
    Template(".hdr.txt", "[@TAG=!][@IMAGE=!][@BACKBUTTON=!][@LINKS=!][IMAGE][BACKBUTTON][LINKS]");
    const fs::path folder = dir / "cache" / "site-1";
    const BrowserCopy copy = RefreshBrowserCopy(Site(), folder, summer, program);
    EXPECT_TRUE(copy.done);
    EXPECT_TRUE(fs::exists(folder / "news.htm"));
    EXPECT_FALSE(decoys.SeenBelow(folder));
    for (const std::string& note : copy.notes) EXPECT_FALSE(decoys.SeenIn(note)) << note;
    EXPECT_TRUE(Refused(copy.notes, "Index"));
    EXPECT_TRUE(Refused(copy.notes, "Index/News"));
    EXPECT_TRUE(Refused(copy.notes, "Index/News/Summer"));
}

// There is one instance for each hostile spelling, and each is named by its spelling.
INSTANTIATE_TEST_SUITE_P(EverySpelling, HostilePreview,
                         ::testing::Range(0, static_cast<int>(std::size(test::kHostileSpellings))),
                         [](const auto& p) { return test::kHostileSpellings[p.param]; });

#ifndef _WIN32
// The cache may be readable by others: a picture readable by its group only stays so there.
TEST_F(PreviewFixture, TheBrowserCopysPicturesGetNoPermissionTheirSourcesLack) {
    // umask can only be read by setting it, so 022 is set here and the old mask is put back at
    // once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    fs::permissions(dir / "images" / "logo.gif", fs::perms(0640));
    const fs::path folder = dir / "cache" / "site-1";
    ASSERT_TRUE(RefreshBrowserCopy(Site(), folder, root, program).done);
    // The copy keeps the group-only 0640 of its source, lessened only by the process's mask, and
    // never gains read access for others.
    EXPECT_EQ(static_cast<mode_t>(fs::status(folder / "logo.gif").permissions()) & 0777,
              0640 & ~mask);
}
#endif

// What the pane loads is what `folio32 generate` writes, for every page of the shipped example
// site (its one image map lies on the home page, so even the map's number agrees).
TEST(PreviewOfExampleSite, EveryPageIsByteIdenticalToGeneration) {
    const fs::path out = NewTempDir("generated");
    // The command-line program generates the example site into a new folder, with each path in
    // single quotes. The test only checks that the exit status is 0.
    const std::string command = std::string("'") + FOLIO32_BIN_DIR +
                                "/folio32' generate --quiet '" FOLIO32_SHARE_DIR
                                "/example/site.json' --dest '" +
                                out.string() + "' --resources '" FOLIO32_SHARE_DIR "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    SiteContents site;
    std::string error;
    ASSERT_TRUE(LoadSiteJsonFile(FOLIO32_SHARE_DIR "/example/site.json", site, 0, error)) << error;
    CGenerateDlg settings;
    settings.m_strDestDir = site.destDir;
    const GenFiles files(FOLIO32_SHARE_DIR);
    const PreviewSite preview{site.tree, site.properties, settings, files};
    int pages = 0;
    // Each page of the loaded site is visited in preorder. Each preview must be byte for byte the
    // file that generation wrote under the same name, and must come with no notes.
    for (const SiteItem* item = site.tree.Root(); item; item = SiteTree::NextInPreorder(item)) {
        if (item->Node()->m_nType != NODE_PAGE) continue;
        ++pages;
        const PagePreview p = RenderPreview(preview, item);
        const std::string written = ReadBytes(out / p.fileName);
        ASSERT_FALSE(written.empty()) << p.fileName;
        EXPECT_TRUE(p.html == written) << p.fileName;
        EXPECT_TRUE(p.notes.empty()) << p.fileName << ": " << p.notes.front();
    }
    EXPECT_GE(pages, 5);
    // Removal errors are ignored, so the test's result does not depend on how the folder is
    // cleaned up.
    std::error_code ec;
    fs::remove_all(out, ec);
}

}  // namespace
}  // namespace folio
