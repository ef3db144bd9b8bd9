// The templates and pictures that ship in share/: a site using every kind of object, banner,
// picture and map generates pages that tidy accepts.
#include <cstdlib>
#include <fstream>

#include "GenFixture.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

// Fixture whose tree and props come from GenFixture. SetUp fills them before each test with
// picture names, an author and a small site that the test then generates with the shipped
// resources.
class ShippedTest : public GenFixture {
  protected:
    // Builds a four-level tree: a root page, a child page holding a paragraph with two links, a
    // paragraph under the root, and a hidden page. This puts each object kind, the construction
    // and updated banners, a bitmap icon, a map icon and a background into the output.
    void SetUp() override {
        props.m_strNewImage = "new.gif";
        props.m_strUpdatedImage = "updated.gif";
        props.m_strConstructionImage = "construction.gif";
        props.m_strUpButton = "up.gif";
        props.m_strLineImage = "rainbow.gif";
        props.m_strAuthor = "Ann \xC5sen";
        SiteItem* root = Add(nullptr, "Index", NODE_PAGE, "Welcome to \xC6r\xF8");
        root->Node()->m_nNameStyle = FONT_H1 | ALIGN_CENTER;
        // The [$i] and [$f] macros sit inside ordinary text, so what they expand to is also
        // checked by tidy.
        root->Node()->m_strText = "<P>Contents:</P>\r\n[$i]\r\n<P>Pages end in [$f].</P>";
        SiteItem* news = Add(root, "News", NODE_PAGE, "News", "<P>What is new.</P>");
        news->Node()->m_Info.m_strIcon = "logo.gif";
        news->Node()->m_Info.m_strBgBitmap = "paper.gif";
        news->Node()->m_Info.m_bConstruction = 1;
        SiteItem* sect = Add(news, "Plan", NODE_PARAGRAPH, "The plan", "<P>Click it.</P>");
        // A .map icon, unlike the .gif ones; the test later expects plan.gif among the output
        // pictures.
        sect->Node()->m_Info.m_strIcon = "plan.map";
        sect->Node()->m_nTextStyle = FONT_NORMAL;
        Add(sect, "Web", NODE_LINK, "Our site http://example.com/");
        Add(sect, "Mail", NODE_LINK, "Mail mailto:a@example.com");
        Add(root, "About", NODE_PARAGRAPH, "About us")->Node()->m_Info.m_bUpdated = 1;
        // The hidden name style is applied to a page that tidy still checks, as deep.htm.
        Add(root, "Deep", NODE_PAGE, "Deep")->Node()->m_nNameStyle = FONT_HIDDEN;
    }
};

TEST_F(ShippedTest, ExampleSitePassesTidy) {
    // Resources are read from the share folder the build names, so the checks cover exactly what
    // ships.
    const GenFiles shipped(FOLIO32_SHARE_DIR);
    PageGenerator gen({tree, props, settings, shipped, rec, rec, program});
    // ASSERT rather than EXPECT, because every later check reads files that only a finished run
    // leaves.
    ASSERT_EQ(gen.OnDogenerte(), GenerateResult::Done);
    EXPECT_TRUE(rec.messages.empty());
    // A result of Done does not rule out failures written to the log, so its text is searched as
    // well.
    EXPECT_EQ(rec.log.find("Unable"), std::string::npos) << rec.log;
    EXPECT_EQ(rec.log.find("error"), std::string::npos) << rec.log;
    // Each picture named in props or in the tree must be copied to the output folder, plus
    // folio32.jpg and bluerib.gif, which nothing in the tree names.
    for (const char* picture : {"folio32.jpg", "bluerib.gif", "logo.gif", "plan.gif", "paper.gif",
                                "rainbow.gif", "new.gif", "updated.gif"}) {
        EXPECT_TRUE(fs::exists(outDir / picture)) << picture;
    }
    // Without tidy, the checks above still count; only the validation below is skipped.
    if (std::system("tidy -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "tidy is not installed";
    for (const char* page : {"index.htm", "news.htm", "deep.htm"}) {
        // One report file is reused for every page, and each run's redirect overwrites it.
        const fs::path report = dir / "tidy.txt";
        // The -win1252 flag tells tidy to read the pages as Windows-1252 bytes. The single quotes
        // keep paths that contain spaces together for the shell.
        const std::string command = "tidy -win1252 -errors -quiet '" + (outDir / page).string() +
                                    "' >'" + report.string() + "' 2>&1";
        const int rc = std::system(command.c_str());
        std::ifstream in(report);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // Only text containing Error fails a page, so warnings pass. The exit code is compared
        // only with -1, which std::system returns when it cannot run the command, because tidy
        // exits nonzero for warnings too.
        EXPECT_EQ(text.find("Error"), std::string::npos) << page << ":\n" << text;
        EXPECT_NE(rc, -1);
    }
}

}  // namespace
}  // namespace folio::test
