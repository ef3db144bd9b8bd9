// Where pages are written and how objects name one another: file names under each setting, the
// addresses links write, the tag rule of each use with its reasons, and how the file names of
// colliding pages meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/DocProperties.h"
#include "site/PageAddress.h"

namespace folio {
namespace {

class PageAddressTest : public ::testing::Test {
  protected:
    SiteItem* Add(SiteItem* parent, const std::string& label, std::int32_t type = NODE_PAGE) {
        return tree.Insert(parent, InsertWhere::AtLast(), label, NewObjectNode(defaults, type, 0));
    }

    CDocProperties defaults;
    SiteTree tree;
};

struct FileNameCase {
    const char* tag;
    bool html;
    bool keepCase;
    const char* fileName;
};

TEST_F(PageAddressTest, APageIsWrittenToItsTagAndTheExtensionLowercasedUnlessCaseIsKept) {
    for (const FileNameCase c : {
             FileNameCase{"News", false, false, "news.htm"},
             {"News", true, false, "news.html"},
             {"News", false, true, "News.htm"},
             {"News", true, true, "News.html"},
             {"my-Page_2", false, false, "my-page_2.htm"},
             // Only A to Z are lowercased: accented capitals stay as they are.
             {"CAF\xC9", false, false, "caf\xC9.htm"},
             {"\xC9t\xC9", true, true, "\xC9t\xC9.html"},
             {"", false, false, ".htm"},  // the bare extension
         }) {
        CGenerateDlg settings;
        settings.m_nFileType = c.html ? 1 : 0;
        settings.m_bLowercase = c.keepCase ? 0 : 1;
        const PageAddress address(settings);
        const SiteItem* page = Add(nullptr, c.tag);
        EXPECT_EQ(address.FileName(page), c.fileName) << c.tag;
        EXPECT_EQ(PageAddress(c.html ? ".html" : ".htm", c.keepCase).FileName(page), c.fileName);
    }
    // No page at all: the extension alone, as a link to an object above every page writes it.
    EXPECT_EQ(PageAddress().FileName(nullptr), ".htm");
}

TEST(PageAddress, ANewSiteWritesLowercasedHtmFiles) {
    const PageAddress address(CGenerateDlg{});
    EXPECT_EQ(address.Extension(), ".htm");
    EXPECT_FALSE(address.KeepsCase());
    EXPECT_EQ(PageAddress().Extension(), address.Extension());
    EXPECT_EQ(PageAddress().KeepsCase(), address.KeepsCase());
}

struct FolderCase {
    const char* folder;
    const char* path;
};

TEST_F(PageAddressTest, APathInAFolderHasOneSeparatorBeforeTheFile) {
    const SiteItem* index = Add(nullptr, "Index");
    for (const FolderCase c : {FolderCase{"C:\\homepage", "C:\\homepage\\index.htm"},
                               {"C:\\homepage\\", "C:\\homepage\\index.htm"},
                               {"/tmp/site/", "/tmp/site/index.htm"},
                               {"", "\\index.htm"}}) {
        EXPECT_EQ(PageAddress().PathIn(c.folder, index), c.path) << c.folder;
    }
}

TEST_F(PageAddressTest, AnAddressIsThePageFileAndTheObjectsAnchor) {
    SiteItem* index = Add(nullptr, "Index");
    SiteItem* news = Add(index, "News");
    SiteItem* item = Add(news, "Item", NODE_PARAGRAPH);
    const PageAddress lower;
    const PageAddress kept(".html", true);
    struct Case {
        const PageAddress& address;
        const SiteItem* page;
        const SiteItem* object;
        const char* text;
    };
    for (const Case& c : {Case{lower, index, index, "index.htm#index"},
                          {lower, news, item, "news.htm#item"},
                          {kept, news, item, "News.html#Item"},
                          {lower, nullptr, item, ".htm#item"}}) {
        std::string out = "HREF=";
        c.address.AppendAddress(out, c.page, c.object);
        EXPECT_EQ(out, std::string("HREF=") + c.text);
    }
    std::string home;
    kept.AppendAddress(home, index, "main");
    EXPECT_EQ(home, "Index.html#main");
    EXPECT_EQ(lower.Tag(item), "item");
    EXPECT_EQ(lower.Tag(nullptr), "");
}

TEST(PageAddress, OtherFileNamesAreSpelledAsPagesAreFromWhereTheyBegin) {
    std::string name = "Images\\PIC\xC9.GIF";
    PageAddress(".htm", true).Spell(name);
    EXPECT_EQ(name, "Images\\PIC\xC9.GIF");
    PageAddress().Spell(name, 7);
    EXPECT_EQ(name, "Images\\pic\xC9.gif");
}

struct TagCase {
    std::string tag;
    TagUse use;
    TagFault fault;
    std::size_t at;
};

TEST(TagRule, EachUseAsksItsOwnQuestionsAndSaysWhyATagIsRefused) {
    const std::string a31(31, 'a'), a32(32, 'a'), a63(63, 'a'), a64(64, 'a');
    const TagCase cases[] = {
        // A field as it is typed: the editor's characters among the first 32, any length.
        {"my-Page_2", TagUse::Typing, TagFault::None, 0},
        {"ab.c", TagUse::Typing, TagFault::RefusedCharacter, 2},
        {" x", TagUse::Typing, TagFault::RefusedCharacter, 0},
        {"caf\xE9", TagUse::Typing, TagFault::RefusedCharacter, 3},
        {a31 + "!", TagUse::Typing, TagFault::RefusedCharacter, 31},
        {a32 + " b.c/d", TagUse::Typing, TagFault::None, 0},
        {a64 + a64, TagUse::Typing, TagFault::None, 0},
        {"", TagUse::Typing, TagFault::None, 0},
        // The insert dialog on OK: 63 characters, whatever they are.
        {a63, TagUse::Inserted, TagFault::None, 0},
        {a64, TagUse::Inserted, TagFault::TooLong, 0},
        {"a b.c", TagUse::Inserted, TagFault::None, 0},
        {"", TagUse::Inserted, TagFault::None, 0},
        // What an object keeps: 1 to 31 characters, whatever they are.
        {a31, TagUse::Kept, TagFault::None, 0},
        {a32, TagUse::Kept, TagFault::TooLong, 0},
        {"", TagUse::Kept, TagFault::Empty, 0},
        {"a b/c\\\"", TagUse::Kept, TagFault::None, 0},
        // A new tag from the editor: 1 to 31 of the editor's characters.
        {a31, TagUse::Renamed, TagFault::None, 0},
        {a32, TagUse::Renamed, TagFault::TooLong, 0},
        {"", TagUse::Renamed, TagFault::Empty, 0},
        {"new.tag", TagUse::Renamed, TagFault::RefusedCharacter, 3},
        {"Caf\xC9", TagUse::Renamed, TagFault::RefusedCharacter, 3},
        // A page's file: a file name in the destination folder, any length.
        {"Caf\xC9 page!", TagUse::PageFile, TagFault::None, 0},
        {a64 + a64, TagUse::PageFile, TagFault::None, 0},
        {"", TagUse::PageFile, TagFault::None, 0},
        {"...", TagUse::PageFile, TagFault::None, 0},
        {".", TagUse::PageFile, TagFault::DotName, 0},
        {"..", TagUse::PageFile, TagFault::DotName, 0},
        {"up/down", TagUse::PageFile, TagFault::Separator, 2},
        {"up\\down", TagUse::PageFile, TagFault::Separator, 2},
        {std::string("cut\0here", 8), TagUse::PageFile, TagFault::ControlCharacter, 3},
        {"line\nbreak", TagUse::PageFile, TagFault::ControlCharacter, 4},
        {"del\x7F", TagUse::PageFile, TagFault::ControlCharacter, 3},
    };
    for (const TagCase& c : cases) {
        const TagVerdict verdict = CheckTag(c.tag, c.use);
        EXPECT_EQ(verdict.fault, c.fault) << c.tag << " as use " << static_cast<int>(c.use);
        EXPECT_EQ(verdict.Ok(), c.fault == TagFault::None) << c.tag;
        EXPECT_EQ(verdict.at, c.at) << c.tag;
    }
}

// The editor's characters are chosen so that a tag it gives is always one generation can write.
TEST(TagRule, EveryCharacterTheEditorTakesNamesAFile) {
    for (int c = 0; c < 256; ++c) {
        const std::string tag(2, static_cast<char>(c));
        if (CheckTag(tag, TagUse::Renamed).Ok()) {
            EXPECT_TRUE(IsFileNameTag(tag)) << c;
        }
    }
}

// Pages collide where a folder that ignores case would merge their files, under every setting:
// lowercasing leaves accented capitals alone, so it cannot keep such pages apart by itself.
TEST_F(PageAddressTest, CollidingPagesShareAFileInAFolderThatIgnoresCase) {
    SiteItem* index = Add(nullptr, "Index");
    Add(index, "\xC9t\xC9");
    Add(index, "news");
    Add(index, "\xE9t\xE9");
    Add(index, "NEWS");
    Add(index, "news2");
    const std::vector<PageCollision> collisions = FindPageCollisions(tree);
    ASSERT_EQ(collisions.size(), 2u);
    for (const PageAddress& address :
         {PageAddress(), PageAddress(".html", false), PageAddress(".htm", true)}) {
        for (const PageCollision& c : collisions) {
            const std::string first = address.FileName(c.first);
            const std::string second = address.FileName(c.second);
            EXPECT_TRUE(SamePageFileName(first, second)) << first << " / " << second;
        }
    }
    EXPECT_EQ(TagPath(collisions[0].second), "Index/\xE9t\xE9");
    EXPECT_NE(PageAddress().FileName(collisions[0].first),
              PageAddress().FileName(collisions[0].second));
    EXPECT_EQ(TagPath(collisions[1].second), "Index/NEWS");
}

}  // namespace
}  // namespace folio
