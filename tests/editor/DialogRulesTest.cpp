// The dialogs' decisions that need no window: combo strings, the tag check, numbers, radio
// masks, the file lists and the resource folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "editor/DialogRules.h"
#include "editor/ResourceFiles.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

// One lookup: the text as a record stores it, and the index FindComboString must return for it,
// with -1 meaning no entry.
struct ComboCase {
    const char* stored;
    int index;
};

// Matching is a prefix test that ignores case and takes the earliest entry. "BACK" and "b" both
// give 0, although "back.jpg" also begins with them. A text longer than every entry
// ("home.gif.bak") finds none. The empty text gives -1 rather than the first entry.
TEST(DialogRules, ComboStringFindsTheFirstEntryThatBeginsWithTheTextIgnoringCase) {
    const std::vector<std::string> entries = {"Back.gif", "back.jpg", "home.gif", "Home2.gif"};
    for (const ComboCase c : {ComboCase{"back.gif", 0}, ComboCase{"BACK", 0}, ComboCase{"home", 2},
                              ComboCase{"Home2", 3}, ComboCase{"b", 0}, ComboCase{"up.gif", -1},
                              ComboCase{"home.gif.bak", -1}, ComboCase{"", -1}}) {
        EXPECT_EQ(FindComboString(entries, c.stored), c.index) << c.stored;
    }
    // An empty list gives -1 whatever the text.
    EXPECT_EQ(FindComboString({}, "x"), -1);
}

struct TagCase {
    const char* typed;
    const char* result;  // null: unchanged
};

TEST(DialogRules, TagCheckCutsAtTheFirstRefusedCharacterOfTheFirst32) {
    // Thirty-two letters and then a space. Every refused character lies past the first 32, so the
    // check leaves this text unchanged rather than cutting it.
    const std::string long40 = std::string(32, 'a') + " b.c/d";
    for (const TagCase c :
         {TagCase{"my-page_2", nullptr}, TagCase{"ab.c", "ab"}, TagCase{"my page", "my"},
          TagCase{" x", ""}, TagCase{"caf\xE9", "caf"}, TagCase{"", nullptr},
          TagCase{long40.c_str(), nullptr}, TagCase{"Index", nullptr}}) {
        // CheckTagText gives no value when the text may stand as typed. Otherwise it gives the
        // part before the first refused character, which is the empty string when the first
        // character is refused, as " x" shows.
        const std::optional<std::string> cut = CheckTagText(c.typed);
        if (c.result) {
            ASSERT_TRUE(cut) << c.typed;
            EXPECT_EQ(*cut, c.result) << c.typed;
        } else {
            EXPECT_FALSE(cut) << c.typed;
        }
    }
    // The 32nd character is still read.
    EXPECT_EQ(CheckTagText(std::string(31, 'a') + "!"), std::string(31, 'a'));
}

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// The accepted range is exactly that of a 32-bit signed integer: 2147483647 and the negative
// minimum pass, and 2147483648 is refused rather than wrapped. Blanks before and after are
// skipped. A text of blanks only, a blank inside the number, a second sign, a lone sign, a decimal
// point, a hex prefix or trailing letters all give no value.
TEST(DialogRules, IntegersAreDecimalWithOneSignAndBlanksAround) {
    for (const IntegerCase c :
         {IntegerCase{"14", 14}, IntegerCase{" 7 ", 7}, IntegerCase{"-5", -5},
          IntegerCase{"+30", 30}, IntegerCase{"0", 0}, IntegerCase{"2147483647", 2147483647},
          IntegerCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
          IntegerCase{"2147483648", std::nullopt}, IntegerCase{"", std::nullopt},
          IntegerCase{" ", std::nullopt}, IntegerCase{"1.5", std::nullopt},
          IntegerCase{"12x", std::nullopt}, IntegerCase{"--5", std::nullopt},
          IntegerCase{"-", std::nullopt}, IntegerCase{"0x10", std::nullopt},
          IntegerCase{"1 2", std::nullopt}}) {
        EXPECT_EQ(ParseDialogInteger(c.text), c.value) << "'" << c.text << "'";
    }
}

// ExpireDaysInRange takes 0 to 30, with both ends included.
TEST(DialogRules, ExpireRangeAndRadioMasks) {
    EXPECT_TRUE(ExpireDaysInRange(0));
    EXPECT_TRUE(ExpireDaysInRange(30));
    EXPECT_FALSE(ExpireDaysInRange(31));
    EXPECT_FALSE(ExpireDaysInRange(-1));
    struct MaskCase {
        int allowed;
        bool child, before, after;
    };
    // RadioEnabled reads bit n of the allowed mask for radio n (0 child, 1 before, 2 after). For
    // example, 6 is binary 110: child is off while before and after are on. A mask of 0 enables
    // none.
    for (const MaskCase c : {MaskCase{7, true, true, true}, MaskCase{1, true, false, false},
                             MaskCase{3, true, true, false}, MaskCase{6, false, true, true},
                             MaskCase{0, false, false, false}}) {
        EXPECT_EQ(RadioEnabled(c.allowed, 0), c.child) << c.allowed;
        EXPECT_EQ(RadioEnabled(c.allowed, 1), c.before) << c.allowed;
        EXPECT_EQ(RadioEnabled(c.allowed, 2), c.after) << c.allowed;
    }
}

// The inserted tags keep their attribute values whole: a query string, a quote or a "<" in an
// address or a file name does not end the attribute.
TEST(DialogRules, InsertedTagsWriteAttributeValuesWithEntities) {
    // A "#" in an address needs no entity and is written as it stands.
    EXPECT_EQ(LinkTag("index.htm#myref", "Home"), "<A HREF=\"index.htm#myref\">Home</A>");
    // In the address, "&", the double quote and "<" become entities. The link text "A & B" goes
    // out as given, so only the attribute value is escaped.
    EXPECT_EQ(LinkTag("a.cgi?x=1&y=\"2\"<", "A & B"),
              "<A HREF=\"a.cgi?x=1&amp;y=&quot;2&quot;&lt;\">A & B</A>");
    // An image tag is valid HTML 4.01: ALT always, no end tag, and the size when it is known.
    EXPECT_EQ(ImageTag("logo.gif", ""), "<IMG SRC=\"logo.gif\" ALT=\"\">");
    // Inside ALT, "&", the double quote and "<" are escaped while ">" stays as typed. A known
    // PictureSize adds WIDTH and then HEIGHT after ALT.
    EXPECT_EQ(ImageTag("a&b.gif", "Club \"logo\" <1>", PictureSize{88, 31}),
              "<IMG SRC=\"a&amp;b.gif\" ALT=\"Club &quot;logo&quot; &lt;1>\" WIDTH=\"88\" "
              "HEIGHT=\"31\">");
}

// The order ignores case, so "a.gif" comes before "A.jpg" because g sorts before j, and both
// copies of a duplicate are kept.
TEST(DialogRules, ComboEntriesSortWithoutRegardToCase) {
    std::vector<std::string> entries = {"b.gif", "A.jpg", "a.gif", "C.gif", "b.gif"};
    SortComboEntries(entries);
    EXPECT_EQ(entries, (std::vector<std::string>{"a.gif", "A.jpg", "b.gif", "b.gif", "C.gif"}));
}

// Each test gets its own folder under the system temporary folder, named with a random number.
// TearDown removes it with everything inside.
class ResourceFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("folio_res_" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Creates the file with any missing parent folders and one byte of content, so each listed
    // file exists and is not empty.
    void Touch(const std::string& relative) {
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative) << "x";
    }
    // The listing's own order is not relied on; sorting makes the comparisons exact.
    std::vector<std::string> List(const char* pattern, bool cut) {
        std::vector<std::string> names = ListResourceFiles(dir_, pattern, cut);
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

TEST_F(ResourceFilesTest, ListsMatchingFilesOnly) {
    for (const char* f :
         {"images/logo.gif", "images/LOGO2.GIF", "images/logo.jpg", "images/plan.map",
          "images/.hidden.gif", "images/logo.gif~", "images/page.gif.~123-4.tmp", "images/x.tmp"}) {
        Touch(f);
    }
    fs::create_directories(dir_ / "images" / "folder.gif");
    // The pattern uses a backslash yet names a subfolder of dir_. The extension matches without
    // regard to case (LOGO2.GIF). Left out are a dot file, a "~" backup, names with more after
    // ".gif", and the directory named folder.gif.
    EXPECT_EQ(List("images\\*.gif", false), (std::vector<std::string>{"LOGO2.GIF", "logo.gif"}));
    EXPECT_EQ(List("images\\*.map", false), (std::vector<std::string>{"plan.map"}));
    // A pattern whose folder does not exist gives an empty list, not an error.
    EXPECT_TRUE(List("nothing\\*.gif", false).empty());
}

// A host file name may hold what a site's name may not; a link may lead out of the folder.
// Neither is offered, since generation would read neither.
TEST_F(ResourceFilesTest, ListsNoNameGenerationWouldRefuse) {
    // Each of these names holds a backslash, a control character or a colon, all of which the host
    // file system accepts inside one name.
    for (const char* f : {"images/fine.gif", "images/..\\..\\up.gif", "images/sub\\x.gif",
                          "images/bell\x07.gif", "images/C:x.gif"}) {
        Touch(f);
    }
    // The outside file sits next to dir_, not in it, so TearDown would not remove it; it is
    // removed by hand once the listing is taken.
    const fs::path outside = dir_.string() + "-outside.gif";
    std::ofstream(outside) << "x";
    std::error_code ec;
    // The host may refuse links. The second link is only tried when the first was made, so one
    // error code tells whether both exist.
    fs::create_symlink(outside, dir_ / "images" / "out.gif", ec);
    if (!ec) fs::create_symlink(dir_ / "images" / "fine.gif", dir_ / "images" / "in.gif", ec);
    const std::vector<std::string> listed = List("images\\*.gif", false);
    fs::remove(outside);
    // Without links only fine.gif is listed. With them, the link inside the folder counts as a
    // file while the one leading out does not.
    if (ec) {
        EXPECT_EQ(listed, std::vector<std::string>{"fine.gif"});
    } else {
        EXPECT_EQ(listed, (std::vector<std::string>{"fine.gif", "in.gif"}));
    }
}

TEST_F(ResourceFilesTest, TemplatesAreCutAtTheFirstDotAndTheFolderIsFoundInAnyCase) {
    for (const char* f : {"Templates/Default.hdr.txt", "Templates/My.Page.hdr.txt",
                          "Templates/Default.pgh.txt", "Templates/Fancy.Blue.HDR.TXT"}) {
        Touch(f);
    }
    // With cut set, each name ends at its first dot: "My.Page.hdr.txt" gives "My" and
    // "Fancy.Blue.HDR.TXT" gives "Fancy". The folder "Templates" is found through the pattern's
    // "templates", and the suffix matches in either case.
    EXPECT_EQ(List("templates\\*.hdr.txt", true),
              (std::vector<std::string>{"Default", "Fancy", "My"}));
    EXPECT_EQ(List("templates\\*.pgh.txt", true), (std::vector<std::string>{"Default"}));
}

// The order these checks trace is as follows. A command-line folder is taken as it stands. Next
// comes the working folder if it holds "templates", then the site file's folder if it does, then
// the first shipped folder that exists. If none applies, the result is an empty path.
TEST_F(ResourceFilesTest, ResourceFolderOrder) {
    const fs::path cwd = dir_ / "cwd", site = dir_ / "site", shipped = dir_ / "share";
    fs::create_directories(cwd);
    fs::create_directories(site / "templates");
    fs::create_directories(shipped);
    // The fields, in order: no command-line folder, the working folder, the site file, and the
    // shipped candidates, the first of which does not exist.
    ResourceCandidates c{std::nullopt, cwd, site / "my.fol", {dir_ / "missing", shipped}};
    // The working folder has no templates folder yet, so the site's folder wins.
    EXPECT_EQ(FindResourceFolder(c), site);
    fs::create_directories(cwd / "templates");
    EXPECT_EQ(FindResourceFolder(c), cwd);
    c.commandLine = dir_ / "given";
    // A command-line folder comes first even though nothing was made there.
    EXPECT_EQ(FindResourceFolder(c), dir_ / "given");
    // The working folder here does not exist, and the site's folder (dir_) has no templates. That
    // leaves the shipped list: "missing" does not exist, so "share" is taken although it holds no
    // templates folder.
    c = {std::nullopt, dir_ / "empty", dir_ / "other.fol", {dir_ / "missing", shipped}};
    EXPECT_EQ(FindResourceFolder(c), shipped);
    c.shipped.clear();
    EXPECT_EQ(FindResourceFolder(c), fs::path());
}

// A chosen picture comes into the pictures folder under its own name; one of that name in any
// case is the one it would replace, and the same bytes are not copied again.
TEST_F(ResourceFilesTest, AChosenPictureComesIntoThePicturesFolder) {
    const fs::path source = dir_ / "camera" / "Photo.gif";
    fs::create_directories(source.parent_path());
    // A GIF signature followed by four bytes of size fields; the 320 by 240 read back below comes
    // from them.
    std::ofstream(source, std::ios::binary) << "GIF89a" << std::string("\x40\x01\xF0\x00", 4);

    // No pictures folder yet: it is made.
    PictureImport plan = PlanPictureImport(dir_, source);
    // An empty refusal means the import may go ahead; the pictures folder does not exist yet and
    // is made by ImportPicture.
    EXPECT_EQ(plan.refusal, "");
    EXPECT_EQ(plan.name, "Photo.gif");
    EXPECT_EQ(plan.target, dir_ / "images" / "Photo.gif");
    EXPECT_FALSE(plan.exists);
    EXPECT_EQ(ImportPicture(plan, source), "");
    // BodyPictureSize finds the picture in the pictures folder without regard to case and reads
    // its size from the header. A missing name, or one that climbs out of the folder, gives no
    // value.
    EXPECT_EQ(BodyPictureSize(dir_, "PHOTO.GIF"), (PictureSize{320, 240}));
    EXPECT_EQ(BodyPictureSize(dir_, "gone.gif"), std::nullopt);
    EXPECT_EQ(BodyPictureSize(dir_, "../camera/Photo.gif"), std::nullopt);

    // The same file chosen again: a picture of that name now exists with the same bytes, so
    // nothing needs copying.
    plan = PlanPictureImport(dir_, source);
    EXPECT_TRUE(plan.exists);
    EXPECT_TRUE(plan.same);
    plan = PlanPictureImport(dir_, dir_ / "images" / "Photo.gif");  // chosen in the folder
    EXPECT_TRUE(plan.same);

    // A different source whose name differs only in case and whose size fields differ.
    const fs::path other = dir_ / "camera" / "PHOTO.GIF";
    std::ofstream(other, std::ios::binary) << "GIF89a" << std::string("\x01\x00\x02\x00", 4);
    plan = PlanPictureImport(dir_, other);
    // The target keeps the spelling of the picture already in the folder, while plan.name holds
    // the source's. The import writes the new bytes over the old file, so no second file in the
    // other case appears.
    EXPECT_EQ(plan.target, dir_ / "images" / "Photo.gif");
    EXPECT_TRUE(plan.exists);
    EXPECT_FALSE(plan.same);
    EXPECT_EQ(plan.name, "PHOTO.GIF");
    EXPECT_EQ(ImportPicture(plan, other), "");
    EXPECT_EQ(BodyPictureSize(dir_, "photo.gif"), (PictureSize{1, 2}));
    EXPECT_FALSE(fs::exists(dir_ / "images" / "PHOTO.GIF"));
}

TEST_F(ResourceFilesTest, APictureWhoseNameGenerationWouldNotReadIsRefused) {
    for (const char* name : {"bell\x07.gif", ".hidden.gif", "back\\slash.gif", "C:x.gif",
                             "caf\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80.gif"}) {
        Touch(std::string("camera/") + name);
        // Planning alone refuses each of these names and reports why in refusal.
        const PictureImport plan = PlanPictureImport(dir_, dir_ / "camera" / name);
        EXPECT_NE(plan.refusal, "") << name;
    }
    // A directory already standing at the target name makes the plan refuse even a valid source.
    fs::create_directories(dir_ / "images" / "folder.gif");
    Touch("camera/folder.gif");
    EXPECT_NE(PlanPictureImport(dir_, dir_ / "camera" / "folder.gif").refusal, "");
    // Refusals happen while planning and write nothing into the pictures folder.
    EXPECT_FALSE(fs::exists(dir_ / "images" / ".hidden.gif"));
}

}  // namespace
}  // namespace folio
