// The whole generation run: page files, log, messages, status lines, copied pictures.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "GenFixture.h"
#include "HostFacts.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

class RunTest : public GenFixture {
  protected:
    RunTest() {
        root = Add(nullptr, "Index", NODE_PAGE, "H\xE6m");
        news = Add(root, "News", NODE_PAGE, "News");
        sect = Add(news, "Sect", NODE_PARAGRAPH, "S");
        Template(".hdr.txt",
                 "[@TAG=!][@TITLE=!]<P>[TITLE]</P>\n[@LINKS=!][LINKS][LINKBODY][@IMAGE=!][IMAGE]");
        Template(".pgh.txt", "[@TITLE=!]<H2>[TITLE]</H2>\n");
        WriteResource("images/folio32.jpg", "JPEGDATA");
        WriteResource("images/bluerib.gif", GifHeader(1, 1));
    }
    GenerateResult Run() { return Gen().OnDogenerte(); }
    std::string Dest(const std::string& name) const { return settings.m_strDestDir + "\\" + name; }
    // Copied pictures go to the lowercased target path, directory included.
    std::string LowerDest(const std::string& name) const {
        std::string path = Dest(name);
        for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return path;
    }

    SiteItem* root;
    SiteItem* news;
    SiteItem* sect;
};

// The page directory is looked up once per run: a later run of the same generator writes to its
// own destination, and a destination given with "/" or a doubled separator is the same folder.
TEST_F(RunTest, EachRunWritesToItsOwnDestination) {
    ASSERT_EQ(Run(), GenerateResult::Done);
    const fs::path second = dir / "second";
    fs::create_directories(second);
    settings.m_strDestDir = second.string() + "\\\\";
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_TRUE(fs::exists(second / "index.htm"));
    EXPECT_TRUE(fs::exists(second / "news.htm"));
    fs::remove(outDir / "news.htm");
    settings.m_strDestDir = outDir.string() + "/";
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_TRUE(fs::exists(outDir / "news.htm"));
}

TEST_F(RunTest, WritesPagesAndCopiesPictures) {
    news->Node()->m_Info.m_strIcon = "Pic.GIF";
    WriteResource("images/pic.gif", GifHeader(2, 3) + std::string(200000, 'p'));
    ASSERT_EQ(Run(), GenerateResult::Done);

    EXPECT_EQ(ReadOut("index.htm"),
              "<P>H&aelig;m</P>\r\n  <A HREF=\"news.htm#news\"> [News]</A>\r\n");
    EXPECT_EQ(ReadOut("news.htm"),
              "<P>News</P>\r\n  <A HREF=\"news.htm#sect\"> S</A>\r\n<H2>S</H2>\r\n"
              "<IMG SRC=\"pic.gif\" ALT=\"News\" border=0  width=2 height=3 >");
    EXPECT_EQ(ReadOut("pic.gif").size(), 200010u);
    EXPECT_EQ(ReadOut("folio32.jpg"), "JPEGDATA");
    EXPECT_EQ(ReadOut("bluerib.gif"), GifHeader(1, 1));

    EXPECT_EQ(rec.log, "Generating... " + Dest("index.htm") +
                           "\r\n"
                           "Parsing template file: templates\\Default.hdr.txt\r\n"
                           "Generating... " +
                           Dest("news.htm") +
                           "\r\n"
                           "Parsing template file: templates\\Default.hdr.txt\r\n"
                           "Parsing template file: templates\\Default.pgh.txt\r\n"
                           "Copying file images\\Pic.GIF to " +
                           LowerDest("pic.gif") +
                           "\r\n"
                           "Copying file images\\folio32.jpg to " +
                           LowerDest("folio32.jpg") +
                           "\r\n"
                           "Copying file images\\bluerib.gif to " +
                           LowerDest("bluerib.gif") + "\r\n");
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(rec.files, (std::vector<std::string>{Dest("index.htm"), Dest("news.htm"),
                                                   "Copying image files...", "Done..."}));
    EXPECT_EQ(rec.tags.back(), "");
    EXPECT_EQ(rec.rangeHigh, 3);
    EXPECT_EQ(rec.steps, 3);
    EXPECT_EQ(rec.position, 0);
    EXPECT_EQ(rec.beeps, 1);
    // The run leaves nothing behind for the next one.
    EXPECT_EQ(Gen().Log(), "");
    EXPECT_TRUE(Gen().CopyEntries().empty());
}

TEST_F(RunTest, EachPictureCopiedOnceInFirstUseOrder) {
    Add(root, "Two", NODE_PAGE, "Two")->Node()->m_Info.m_strIcon = "a.jpg";
    news->Node()->m_Info.m_strIcon = "a.jpg";
    root->Node()->m_Info.m_strIcon = "b.jpg";
    WriteResource("images/a.jpg", "a");
    Template(".hdr.txt", "[@IMAGE=!]");
    Gen().BeginRun();
    for (SiteItem* i = tree.Root(); i; i = SiteTree::NextInPreorder(i)) Gen().CreateNode(i);
    EXPECT_EQ(Gen().CopyListText(), "[images\\b.jpg][images\\a.jpg]");
}

TEST_F(RunTest, TemplateReadOncePerRunButLoggedPerObject) {
    ASSERT_EQ(Run(), GenerateResult::Done);
    // Changing the template during a run would not show; between runs it does.
    Template(".hdr.txt", "second");
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_EQ(ReadOut("index.htm"), "second");
}

TEST_F(RunTest, MissingTemplateReportedForEveryObject) {
    fs::remove(dir / "templates" / "Default.pgh.txt");
    Add(news, "Sect2", NODE_PARAGRAPH, "S2");
    ASSERT_EQ(Run(), GenerateResult::Done);
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[1].text, "Unable to open template file: templates\\Default.pgh.txt");
    EXPECT_EQ(rec.messages[1].caption, "CreateNode() ERROR");
}

// A body text's picture of the resources goes with the pages; an address, a path, and a name
// the resources do not hold are the author's own, left as they are and not logged.
TEST_F(RunTest, PicturesOfBodyTextsAreCopiedWhenTheResourcesHoldThem) {
    WriteResource("images/Photo.JPG", "photo");
    WriteResource("images/map.png", "map");
    sect->Node()->m_strText =
        "<IMG SRC=\"photo.jpg\" ALT=\"\"> <img src=elsewhere.gif> <IMG SRC=\"pics/map.png\">"
        "<IMG SRC=\"http://x.example/map.png\"><IMG SRC=\"folio32.jpg\">";
    root->Node()->m_strText = "<IMG SRC=\"photo.jpg\">";  // not in its template: not shown
    Template(".pgh.txt", "[@TITLE=!]<H2>[TITLE]</H2>\n[@TEXT=!][TEXT]");
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_EQ(ReadOut("photo.jpg"), "photo");
    EXPECT_FALSE(fs::exists(outDir / "map.png"));
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), '\n'), 8) << rec.log;
    EXPECT_NE(rec.log.find("Copying file images\\photo.jpg to " + LowerDest("photo.jpg") +
                           "\r\nCopying file images\\folio32.jpg"),
              std::string::npos)
        << rec.log;
    EXPECT_EQ(rec.log.find("elsewhere"), std::string::npos);

    // A page made for the preview copies nothing, and the next run starts afresh.
    sect->Node()->m_strText.clear();
    fs::remove(outDir / "photo.jpg");
    Gen().BeginRun();
    Gen().PageBytes(news);
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_FALSE(fs::exists(outDir / "photo.jpg"));
}

TEST_F(RunTest, MissingPicturesAreLoggedAndTheRunEndsDone) {
    fs::remove(dir / "images" / "folio32.jpg");
    fs::remove(dir / "images" / "bluerib.gif");
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_NE(rec.log.find("Unable to open images\\folio32.jpg for read.\r\n"
                           "Unable to open images\\bluerib.gif for read.\r\n"),
              std::string::npos);
    EXPECT_EQ(rec.files.back(), "Done...");
}

TEST_F(RunTest, UncreatablePageAbortsWithoutCopying) {
    settings.m_strDestDir = (dir / "nowhere").string();
    ASSERT_EQ(Run(), GenerateResult::Aborted);
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[0].text, "Unable to open destination file " + Dest("index.htm"));
    EXPECT_EQ(rec.messages[0].caption, "CreatePage() ERROR");
    EXPECT_EQ(rec.messages[1].text, "OnDogenerte(): Fatal error. Processing aborted.");
    EXPECT_EQ(rec.messages[1].caption, "");
    EXPECT_EQ(rec.messages[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(rec.log, "Generating... " + Dest("index.htm") + "\r\n");
    EXPECT_EQ(rec.files.back(), "Processing aborted...");
    EXPECT_EQ(rec.beeps, 1);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// A page whose file cannot be written stops the run at that page: no later page is made, the
// log ends with the failed page's lines, and nothing is copied.
TEST_F(RunTest, PageThatCannotBeWrittenStopsTheRunAtThatPage) {
    Add(root, "Late", NODE_PAGE, "L");
    fs::create_directories(outDir / "news.htm" / "inside");  // a folder where the page goes
    ASSERT_EQ(Run(), GenerateResult::Aborted);
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[0].text.rfind("Unable to write destination file ", 0), 0u)
        << rec.messages[0].text;
    EXPECT_EQ(rec.messages[0].caption, "CreatePage() ERROR");
    EXPECT_EQ(rec.messages[1].text, "OnDogenerte(): Fatal error. Processing aborted.");
    EXPECT_EQ(rec.log, "Generating... " + Dest("index.htm") +
                           "\r\nParsing template file: templates\\Default.hdr.txt\r\n"
                           "Generating... " +
                           Dest("news.htm") +
                           "\r\nParsing template file: templates\\Default.hdr.txt\r\n"
                           "Parsing template file: templates\\Default.pgh.txt\r\n");
    EXPECT_EQ(rec.files.back(), "Processing aborted...");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(outDir)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"index.htm", "news.htm"}));
    EXPECT_TRUE(fs::is_directory(outDir / "news.htm"));
}

// Message boxes come as in a run that makes each page before it expands the next, although
// later pages are expanded while a page is written: a box of a page after the failed one is
// never shown.
TEST_F(RunTest, NoBoxOfAPageAfterTheOneThatFailed) {
    fs::remove(dir / "templates" / "Default.pgh.txt");
    SiteItem* late = Add(root, "Late", NODE_PAGE, "L");
    Add(late, "LateText", NODE_PARAGRAPH, "LT");
    fs::create_directories(outDir / "news.htm" / "inside");  // a folder where the page goes
    ASSERT_EQ(Run(), GenerateResult::Aborted);
    std::vector<std::string> texts;
    for (const Message& m : rec.messages) texts.push_back(m.text.substr(0, 33));
    EXPECT_EQ(texts, (std::vector<std::string>{"Unable to open template file: tem",
                                               "Unable to write destination file ",
                                               "OnDogenerte(): Fatal error. Proce"}));
    EXPECT_FALSE(fs::exists(outDir / "late.htm"));
}

struct BadDestCase {
    const char* name;
    std::string dest;
    const char* messageStart;
};

class BadDest : public RunTest, public ::testing::WithParamInterface<BadDestCase> {};

TEST_P(BadDest, AbortsWithClearMessage) {
    settings.m_strDestDir = GetParam().dest;
    ASSERT_EQ(Run(), GenerateResult::Aborted);
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[0].text.rfind(GetParam().messageStart, 0), 0u) << rec.messages[0].text;
    EXPECT_EQ(rec.messages[0].caption, "CreatePage() ERROR");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDest,
    ::testing::Values(BadDestCase{"Empty", "", "No destination directory given"},
                      BadDestCase{"TooLong", "/tmp/" + std::string(300, 'd'),
                                  "Destination path too long (315"},
                      BadDestCase{"DriveLetter", "C:\\homepage",
                                  "Unable to open destination file C:\\homepage\\"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RunTest, TagThatIsAPathIsRefused) {
    tree.SetLabel(news, "..\\evil");
    ASSERT_EQ(Run(), GenerateResult::Aborted);
    EXPECT_EQ(rec.messages[0].text, "Unable to open destination file " + Dest("..\\evil.htm") +
                                        " (the tag \"..\\evil\" is not a file name)");
    EXPECT_FALSE(fs::exists(dir / "evil.htm"));
}

// A tag that cannot name a file stops the run before any page is written: the pages of an
// earlier run stay as they were.
TEST_F(RunTest, TagsThatAreNoFileNamesStopTheRunBeforeAnythingIsWritten) {
    for (const auto& [tag, shown] :
         {std::pair<std::string, std::string>{std::string("a\0b", 3), "a\\x00b"},
          {"tab\there", "tab\\x09here"},
          {"..", ".."},
          {"x/y", "x/y"}}) {
        std::error_code ec;
        fs::remove_all(outDir, ec);
        fs::create_directories(outDir);
        tree.SetLabel(news, "News");
        ASSERT_EQ(Run(), GenerateResult::Done);
        const std::string before = ReadOut("index.htm");
        fs::last_write_time(outDir / "index.htm",
                            fs::file_time_type::clock::now() - std::chrono::hours(1));
        const auto stamp = fs::last_write_time(outDir / "index.htm");
        tree.SetLabel(news, tag);
        root->Node()->m_strText = "changed";  // the home page would change
        rec.messages.clear();
        ASSERT_EQ(Run(), GenerateResult::Aborted) << shown;
        ASSERT_EQ(rec.messages.size(), 2u);
        EXPECT_EQ(rec.messages[0].text, "Unable to open destination file " + Dest(tag + ".htm") +
                                            " (the tag \"" + shown + "\" is not a file name)");
        EXPECT_EQ(ReadOut("index.htm"), before) << shown;
        EXPECT_EQ(fs::last_write_time(outDir / "index.htm"), stamp) << shown;
        root->Node()->m_strText.clear();
    }
}

// Two pages that would share a file stop the run before any page is written, whether or not
// the names are lowercased: with their case kept they still differ only in case.
TEST_F(RunTest, PagesSharingAFileStopTheRunBeforeAnythingIsWritten) {
    SiteItem* deep = Add(sect, "NEWS", NODE_PAGE, "Deep");
    for (const int lowercase : {1, 0}) {
        settings.m_bLowercase = lowercase;
        rec.messages.clear();
        ASSERT_EQ(Run(), GenerateResult::Aborted) << lowercase;
        ASSERT_EQ(rec.messages.size(), 2u);
        const std::string file = Dest(lowercase ? "news.htm" : "NEWS.htm");
        EXPECT_EQ(rec.messages[0].text,
                  "The pages Index/News and Index/News/Sect/NEWS would both "
                  "be written to " +
                      file + ": give one of them another tag.");
        EXPECT_EQ(rec.messages[1].text, "OnDogenerte(): Fatal error. Processing aborted.");
        EXPECT_EQ(rec.files.back(), "Processing aborted...");
        EXPECT_NE(rec.log.find(rec.messages[0].text), std::string::npos);
        EXPECT_TRUE(fs::is_empty(outDir)) << lowercase;
    }
    tree.SetLabel(deep, "news2");
    EXPECT_EQ(Run(), GenerateResult::Done);
}

// A run clears what a killed run left in the page folder: temporaries of processes that are
// gone (here a process id far above any in use).
TEST_F(RunTest, StaleTemporariesInThePageFolderGo) {
    const std::string stale = "index.htm.~2147483646-7.tmp";
    std::ofstream(outDir / stale) << "half a page";
    std::ofstream(outDir / "notes.txt") << "mine";
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_FALSE(fs::exists(outDir / stale));
    EXPECT_TRUE(fs::exists(outDir / "notes.txt"));
}

TEST_F(RunTest, LowercaseTargetAndTrailingSeparator) {
    fs::create_directories(dir / "Site");
    settings.m_strDestDir = (dir / "Site").string() + "\\";
    root->Node()->m_Info.m_strIcon = "Logo.GIF";
    WriteResource("images/Logo.GIF", GifHeader(4, 4));
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_TRUE(fs::exists(dir / "Site" / "index.htm"));
    EXPECT_TRUE(fs::exists(dir / "Site" / "logo.gif"));
    std::string lowered = (dir / "Site").string() + "\\\\logo.gif";
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(rec.log.find("Copying file images\\Logo.GIF to " + lowered + "\r\n"),
              std::string::npos);
}

// Pictures go where the pages go, even when a lowercase twin of the destination exists.
TEST_F(RunTest, PicturesFollowThePagesFolderPastACaseTwin) {
    FOLIO32_SKIP_WITHOUT_CASE_TWINS(dir);
    fs::create_directories(dir / "Site");
    fs::create_directories(dir / "site");
    settings.m_strDestDir = (dir / "Site").string();
    root->Node()->m_Info.m_strIcon = "logo.gif";
    WriteResource("images/logo.gif", GifHeader(4, 4));
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_TRUE(fs::exists(dir / "Site" / "index.htm"));
    EXPECT_TRUE(fs::exists(dir / "Site" / "logo.gif"));
    EXPECT_TRUE(fs::is_empty(dir / "site"));
}

TEST_F(RunTest, PagesBelowParagraphsAndDeepPagesAreGenerated) {
    SiteItem* p = Add(sect, "Deep0", NODE_PAGE, "D");
    for (int i = 1; i < 3000; ++i) p = Add(p, "Deep" + std::to_string(i), NODE_PAGE, "D");
    Template(".hdr.txt", "[@UP=!][UP]");
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_EQ(ReadOut("deep0.htm"), "#deep0");
    EXPECT_EQ(ReadOut("deep2999.htm"), "#deep2999");
}

TEST_F(RunTest, SecondRunStartsAFreshLog) {
    ASSERT_EQ(Run(), GenerateResult::Done);
    const std::string first = rec.log;
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_EQ(rec.log, first);
    EXPECT_EQ(rec.beeps, 2);
}

TEST_F(RunTest, ExistingPageIsReplaced) {
    std::ofstream(outDir / "index.htm") << std::string(5000, 'o');
    ASSERT_EQ(Run(), GenerateResult::Done);
    EXPECT_EQ(ReadOut("index.htm").rfind("<P>H&aelig;m</P>", 0), 0u);
}

// Unread templates: which pages come out empty, each unread file once, and the summary's words.
TEST_F(RunTest, UnreadTemplatesAreCountedWithThePagesTheyLeaveEmpty) {
    SiteItem* sect2 = Add(news, "Sect2", NODE_PARAGRAPH, "S2");
    struct Case {
        const char* name;
        std::vector<std::string> remove;  // template files taken away
        std::string newsTemplate;         // "" keeps Default
        std::string sectTemplate;
        int pagesEmpty;
        std::vector<std::string> unread;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"all read", {}, "", "", 0, {}, ""},
        {"paragraphs",
         {"Default.pgh.txt"},
         "",
         "",
         0,
         {"templates\\Default.pgh.txt"},
         "1 template could not be read from res: the objects that use it are empty"},
        {"two paragraph templates",
         {"Default.pgh.txt"},
         "",
         "Gone",
         0,
         {"templates\\Gone.pgh.txt", "templates\\Default.pgh.txt"},
         "2 templates could not be read from res: the objects that use them are empty"},
        {"one page",
         {},
         "Gone",
         "",
         1,
         {"templates\\Gone.hdr.txt"},
         "1 page empty: its template could not be read from res"},
        // A page without its template expands nothing below it: the paragraphs' is not asked.
        {"every page",
         {"Default.hdr.txt", "Default.pgh.txt"},
         "",
         "",
         2,
         {"templates\\Default.hdr.txt"},
         "2 pages empty: their templates could not be read from res"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Template(".hdr.txt", "[@TITLE=!]<P>[TITLE]</P>\n[@LINKS=!][LINKBODY]");
        Template(".pgh.txt", "[@TITLE=!]<H2>[TITLE]</H2>\n");
        for (const std::string& file : c.remove) fs::remove(dir / "templates" / file);
        news->Node()->m_Info.m_strTemplate = c.newsTemplate.empty() ? "Default" : c.newsTemplate;
        sect->Node()->m_Info.m_strTemplate = c.sectTemplate.empty() ? "Default" : c.sectTemplate;
        ASSERT_EQ(Run(), GenerateResult::Done);
        EXPECT_EQ(Gen().Stats().pagesEmpty, c.pagesEmpty);
        EXPECT_EQ(Gen().Stats().unreadTemplates, c.unread);
        EXPECT_EQ(UnreadTemplatesText(Gen().Stats(), "res"), c.text);
        EXPECT_EQ(ReadOut("news.htm").empty(), c.newsTemplate == "Gone" || c.pagesEmpty == 2);
    }
    (void)sect2;
}

}  // namespace
}  // namespace folio::test
