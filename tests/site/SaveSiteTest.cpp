// What a save refuses before it writes: a site its format cannot hold, and a file that another
// program changed since it was read. The limits are the writer's parameters here, so that a
// text too long for a 32-bit length field is a text of a hundred bytes.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "site/SiteIo.h"
#include "site/SiteRecords.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

SiteItem* Add(SiteContents& site, SiteItem* parent, const std::string& label) {
    return site.tree.Insert(parent, InsertWhere::AtLast(), label,
                            std::make_unique<CNode>(site.properties, false));
}

// Index with the pages news and about.
SiteContents SmallSite() {
    SiteContents site;
    SiteItem* root = Add(site, nullptr, "Index");
    Add(site, root, "news");
    Add(site, root, "about");
    return site;
}

SiteItem* News(SiteContents& site) { return site.tree.Root()->FirstChild(); }

// Every string of the record empty, every number as wide as it gets in JSON.
template <class Fields, class Record>
void Widest(const Fields& fields, Record& record) {
    for (const auto& f : fields) {
        switch (f.kind) {
            case FieldKind::String:
                (record.*f.str).clear();
                break;
            case FieldKind::Int:
                record.*f.num = INT_MIN;
                break;
            case FieldKind::Flag:
                record.*f.num = 0;  // "false"
                break;
            case FieldKind::Colour:
                record.*f.colour = 0xFFFFFFFF;
                break;
            case FieldKind::Colours:
                (record.*f.colours).fill(0xFFFFFFFF);
                break;
        }
    }
}

std::optional<std::string> WhyNot(SiteFormat format, const SiteContents& site,
                                  const FormatLimits& limits) {
    return WhyFormatCannotHold(format, site.properties, site.tree, site.destDir, site.spare,
                               limits);
}

TEST(FormatLimits, AFolStringLongerThanItsLengthFieldNamesTheObjectAndTheField) {
    constexpr std::size_t kLimit = 100;
    struct Case {
        const char* place;
        std::function<std::string&(SiteContents&)> field;
    } cases[] = {
        {"Index/news: text",
         [](SiteContents& s) -> std::string& { return News(s)->Node()->m_strText; }},
        {"Index/news: name",
         [](SiteContents& s) -> std::string& { return News(s)->Node()->m_strName; }},
        {"Index/news: info.template",
         [](SiteContents& s) -> std::string& { return News(s)->Node()->m_Info.m_strTemplate; }},
        {"document defaults: author",
         [](SiteContents& s) -> std::string& { return s.properties.m_strAuthor; }},
        {"generate settings: destDir", [](SiteContents& s) -> std::string& { return s.destDir; }},
        {"generate settings: spare", [](SiteContents& s) -> std::string& { return s.spare; }},
    };
    const FormatLimits limits{kLimit, kMaxJsonText};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        SiteContents site = SmallSite();
        c.field(site).assign(kLimit, 'x');
        EXPECT_EQ(WhyNot(SiteFormat::Fol, site, limits), std::nullopt);  // exactly full
        c.field(site) += 'x';
        EXPECT_EQ(WhyNot(SiteFormat::Fol, site, limits),
                  std::string(c.place) +
                      ": 101 bytes, more than the 100 a string of a .fol site "
                      "can hold");
        EXPECT_EQ(WhyNot(SiteFormat::Json, site, limits), std::nullopt);  // no such field there
    }
}

// A tag is a string like any other; a message shows the start of a long path.
TEST(FormatLimits, ATagTooLongIsNamedByItsPathShortened) {
    SiteContents site = SmallSite();
    const std::string tag(300, 't');
    site.tree.SetLabel(site.tree.Root()->LastChild(), tag);
    const std::optional<std::string> why = WhyNot(SiteFormat::Fol, site, {100, kMaxJsonText});
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, "Index/" + tag.substr(0, 194) +
                        "...: tag: 300 bytes, more than the 100 a string of a .fol site can hold");
}

// The JSON reader takes a text of at most kMaxJsonText bytes. A site whose text is exactly as
// long as the limit passes, one byte more is refused naming its longest field. The check starts
// with a cheap bound of the text's length, which these sites come closest to: one of deep
// nesting (below where the indentation stops) and the widest numbers, one of text that is
// escaped to six times its length.
TEST(FormatLimits, AJsonTextLongerThanTheReaderTakesNamesItsLongestField) {
    struct Case {
        const char* what;
        std::function<void(SiteContents&)> make;
        std::string longest;
    } cases[] = {
        {"deep",
         [](SiteContents& site) {
             Widest(kPropertyFields, site.properties);
             site.destDir.clear();
             SiteItem* item = News(site);
             for (int depth = 0; depth < 300; ++depth) {
                 item = Add(site, item, "d");
                 Widest(kNodeFields, *item->Node());
                 Widest(kInfoFields, item->Node()->m_Info);
             }
             item->Node()->m_strName = "the deepest object";
         },
         "Index/news/d/d"},
        {"escaped",
         [](SiteContents& site) { News(site)->Node()->m_strText.assign(100000, '\x01'); },
         "Index/news: text: 100000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteContents site = SmallSite();
        c.make(site);
        const std::uint64_t size =
            SiteToJson(site.properties, site.tree, site.destDir, site.spare).size();
        EXPECT_EQ(WhyNot(SiteFormat::Json, site, {kMaxFolString, size}), std::nullopt);
        const std::optional<std::string> why =
            WhyNot(SiteFormat::Json, site, {kMaxFolString, size - 1});
        ASSERT_TRUE(why);
        EXPECT_EQ(why->rfind(c.longest, 0), 0u) << *why;
        EXPECT_NE(why->find(" bytes, the longest field of a JSON text of " + std::to_string(size) +
                            " bytes, more than the " + std::to_string(size - 1) +
                            " a .json site can hold"),
                  std::string::npos)
            << *why;
    }
}

TEST(FormatLimits, ASiteWithoutItemsIsRefusedInEitherFormat) {
    const SiteContents empty;
    for (const SiteFormat format : {SiteFormat::Fol, SiteFormat::Json}) {
        EXPECT_EQ(WhyNot(format, empty, {}),
                  "the site has no items; a site needs at least its root page");
    }
}

class SaveSiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("folio32-save-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(SaveSiteTest, ASiteTheFormatCannotHoldIsRefusedBeforeAnythingIsWritten) {
    for (const char* name : {"site.fol", "site.json"}) {
        SCOPED_TRACE(name);
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << "the user's file";
        SiteContents site = SmallSite();
        News(site)->Node()->m_strText.assign(5000, 'x');
        SaveChecks checks;
        checks.limits = {1000, 1000};
        std::string error;
        EXPECT_EQ(SaveSite(path, *SiteFormatOf(path), site, checks, error), SaveOutcome::Failed);
        EXPECT_EQ(error.rfind(path.string() + ": Index/news: text: 5000 bytes", 0), 0u) << error;
        EXPECT_EQ(Read(path), "the user's file");
        fs::remove(path);
        EXPECT_EQ(Entries(), 0u);  // no temporary either
    }
}

// The version a save reports is the one a load of that file gives, so that a site saved and
// saved again is not taken for another program's change; a file changed since is not replaced.
TEST_F(SaveSiteTest, ASaveOverTheFileItReadStopsWhenAnotherProgramChangedIt) {
    for (const char* name : {"site.fol", "site.json"}) {
        SCOPED_TRACE(name);
        const fs::path path = dir / name;
        const SiteFormat format = *SiteFormatOf(path);
        SiteContents site = SmallSite();
        std::string error;
        FileVersion saved;
        ASSERT_EQ(SaveSite(path, format, site, {}, error, &saved), SaveOutcome::Saved) << error;
        SiteContents loaded;
        FileVersion read;
        ASSERT_TRUE(LoadSite(path, format, loaded, 0, error, &read)) << error;
        EXPECT_EQ(read, saved);

        // Another program's save; then this one's, over what it read.
        SiteContents other = SmallSite();
        other.properties.m_strAuthor = "another program";
        ASSERT_EQ(SaveSite(path, format, other, {}, error), SaveOutcome::Saved) << error;
        const std::string theirs = Read(path);
        SaveChecks checks;
        checks.expected = read;
        EXPECT_EQ(SaveSite(path, format, site, checks, error), SaveOutcome::FileChanged);
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_EQ(Read(path), theirs);
        EXPECT_EQ(Entries(), 1u);

        // Read again, it is this program's to replace.
        ASSERT_TRUE(LoadSite(path, format, loaded, 0, error, &*checks.expected)) << error;
        FileVersion written;
        ASSERT_EQ(SaveSite(path, format, site, checks, error, &written), SaveOutcome::Saved)
            << error;
        ASSERT_TRUE(ReadFileVersion(path, read, error)) << error;
        EXPECT_EQ(written, read);
        fs::remove(path);
    }
}

}  // namespace
}  // namespace folio
