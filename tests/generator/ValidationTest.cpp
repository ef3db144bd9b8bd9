// The pages of the shipped templates checked by a real validator against HTML 4.01
// Transitional: in the accessible form they are valid, on the example site and on random ones;
// in the plain form the only errors are those that the macros' fixed patterns force.
#include <random>
#include <set>

#include "GenFixture.h"
#include "HtmlValidator.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

// What the fixed patterns of the plain form cannot avoid: line images, bullets and area tags
// without ALT, area targets that are not quoted, and the nested lists of a table of contents
// that leaves out objects with children (empty, or opened where no item is).
const std::set<std::string> kForcedByThePatterns = {
    "required attribute \"ALT\" not specified",
    "an attribute value must be a literal unless it contains only name characters",
    "end tag for \"UL\" which is not finished",
    "start tag for \"LI\" omitted, but its declaration does not permit this",
};

// Validates every page of a folder; returns the report lines, each naming its page.
std::vector<std::string> ValidateFolder(const fs::path& folder, bool& ran, std::string& problem) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".htm") continue;
        const ValidationReport report = ValidateHtml401(entry.path());
        if (!report.ran) {
            ran = false;
            problem = report.problem;
            return {};
        }
        for (const std::string& e : report.errors) {
            lines.push_back(entry.path().filename().string() + ":" + e);
        }
    }
    ran = true;
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

class ValidationTest : public GenFixture {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the HTML 4.01 validator (onsgmls) is a tool of the Linux host; the "
                        "Linux build validates the same pages";
#endif
    }
    // Generates the site of `tree` with the shipped resources into a fresh folder.
    fs::path Generate(const SiteTree& site, bool accessible, const std::string& name) {
        const fs::path out = dir / name;
        fs::create_directories(out);
        CGenerateDlg s;
        s.m_strDestDir = out.string();
        s.m_bAccessible = accessible ? 1 : 0;
        const GenFiles shipped(FOLIO32_SHARE_DIR);
        Recorder r;
        PageGenerator gen({site, props, s, shipped, r, r, program});
        EXPECT_EQ(gen.OnDogenerte(), GenerateResult::Done);
        EXPECT_TRUE(r.messages.empty());
        return out;
    }

    // Every page of the folder validates; the errors otherwise.
    void ExpectValid(const fs::path& out, const std::string& what) {
        bool ran = false;
        std::string problem;
        const std::vector<std::string> errors = ValidateFolder(out, ran, problem);
        ASSERT_TRUE(ran) << problem;
        EXPECT_TRUE(errors.empty()) << what << ":\n" << Join(errors);
    }
};

// A site with every kind of object, every banner, a picture and a map icon, and a table of
// contents, generated with and without a picture bullet.
void ShippedSite(SiteTree& tree, CDocProperties& props, bool pictureBullet) {
    props.m_strNewImage = "new.gif";
    props.m_strUpdatedImage = "updated.gif";
    props.m_strConstructionImage = "construction.gif";
    props.m_strUpButton = "up.gif";
    props.m_strLineImage = "rainbow.gif";
    props.m_strLinkBullet = pictureBullet ? "ball.gif" : "";
    auto add = [&](SiteItem* parent, const char* tag, std::int32_t type, const char* name) {
        auto node = std::make_unique<CNode>(props, true);
        node->m_nType = type;
        node->m_strName = name;
        return tree.Insert(parent, InsertWhere::AtLast(), tag, std::move(node));
    };
    SiteItem* root = add(nullptr, "Index", NODE_PAGE, "Welcome to \xC6r\xF8 \x80 5");
    root->Node()->m_nNameStyle = FONT_H1 | ALIGN_CENTER;
    root->Node()->m_strText = "<P>Contents:</P>\r\n[$i,levels=1]\r\n<P>Pages end in [$f].</P>";
    SiteItem* news = add(root, "News", NODE_PAGE, "News");
    news->Node()->m_Info.m_strIcon = "logo.gif";
    news->Node()->m_Info.m_bConstruction = 1;
    news->Node()->m_Info.m_bUpdated = 1;
    SiteItem* sect = add(news, "Plan", NODE_PARAGRAPH, "The plan");
    sect->Node()->m_Info.m_strIcon = "plan.map";
    sect->Node()->m_Info.m_bNew = 1;
    add(sect, "Web", NODE_LINK, "Our site http://example.com/");
    add(sect, "Mail", NODE_LINK, "Mail mailto:a@example.com");
    add(news, "Old", NODE_PARAGRAPH, "Old news");
    add(root, "About", NODE_PARAGRAPH, "About us")->Node()->m_Info.m_bUpdated = 1;
    add(root, "Deep", NODE_PAGE, "Deep")->Node()->m_nNameStyle = FONT_HIDDEN;
}

TEST_F(ValidationTest, ShippedTemplatesAreValidInTheAccessibleForm) {
    for (const bool bullet : {false, true}) {
        ShippedSite(tree, props, bullet);
        ExpectValid(Generate(tree, true, bullet ? "bullet" : "plain"),
                    bullet ? "picture bullet" : "round bullet");
        tree.DeleteAll();
    }
}

TEST_F(ValidationTest, PlainFormHasOnlyTheErrorsItsPatternsForce) {
    for (const bool bullet : {false, true}) {
        ShippedSite(tree, props, bullet);
        bool ran = false;
        std::string problem;
        const std::vector<std::string> errors =
            ValidateFolder(Generate(tree, false, bullet ? "bullet" : "plain"), ran, problem);
        ASSERT_TRUE(ran) << problem;
        // The errors exist (the patterns do force them), and they are all of the kept kinds.
        EXPECT_FALSE(errors.empty());
        for (const std::string& e : errors) {
            EXPECT_EQ(kForcedByThePatterns.count(ErrorMessage(e)), 1u) << e;
        }
        tree.DeleteAll();
    }
}

// Random sites over the shipped resources: any tree shape, every kind, style, picture, banner,
// colour and contents option that the editor offers.
class RandomSite {
  public:
    explicit RandomSite(unsigned seed) : rng_(seed) {}

    void Build(SiteTree& tree, CDocProperties& props) {
        props.m_strLinkBullet = Pick({"", "ball.gif", "square.gif"});
        props.m_strUpButton = Pick({"", "up.gif"});
        props.m_strHomeButton = Pick({"home.gif", ""});
        props.m_strBackButton = Pick({"back.gif", ""});
        props.m_strNewImage = Pick({"", "new.gif"});
        props.m_strUpdatedImage = Pick({"", "updated.gif"});
        props.m_strConstructionImage = Pick({"", "construction.gif"});
        props.m_strAuthor = Title();
        std::vector<SiteItem*> items;
        const int count = Number(1, 25);
        for (int i = 0; i < count; ++i) {
            auto node = std::make_unique<CNode>(props, true);
            node->m_nType = i == 0 ? NODE_PAGE : Number(0, 2);
            node->m_strName =
                node->m_nType == NODE_LINK
                    ? Title() + Pick({" ", "\r\n"}) + "http://example.com/p" + std::to_string(i)
                    : Title();
            node->m_strText = Text();
            node->m_nNameStyle = Style(true);
            node->m_nTextStyle = Style(false);
            CDocInfo& info = node->m_Info;
            info.m_strIcon = Pick({"", "", "logo.gif", "plan.map", "new.gif"});
            info.m_strLineImage = Pick({"", "rainbow.gif", "blue.gif"});
            info.m_strBgBitmap = Pick({"", "paper.gif"});
            info.m_bNew = Number(0, 1);
            info.m_bUpdated = Number(0, 1);
            info.m_bConstruction = Number(0, 1);
            info.m_crText = static_cast<COLORREF>(rng_() & 0xFFFFFF);
            info.m_crBackground = static_cast<COLORREF>(rng_() & 0xFFFFFF);
            SiteItem* parent = items.empty() ? nullptr : items[Number(0, items.size() - 1)];
            items.push_back(tree.Insert(parent, InsertWhere::AtLast(), "t" + std::to_string(i),
                                        std::move(node)));
        }
    }

  private:
    int Number(std::size_t low, std::size_t high) {
        return static_cast<int>(std::uniform_int_distribution<std::size_t>(low, high)(rng_));
    }
    std::string Pick(std::initializer_list<const char*> choices) {
        return *(choices.begin() + Number(0, choices.size() - 1));
    }
    std::string Title() {
        std::string t;
        for (int n = Number(1, 4); n > 0; --n) {
            t += Pick({"Chess", "\xC6r\xF8", "caf\xE9", "\x80 5", "\"quoted\"", "Tom & Jerry",
                       "na\xEFve", "100%"});
            if (n > 1) t += ' ';
        }
        return t;
    }
    std::string Text() {
        std::string t;
        for (int n = Number(0, 5); n > 0; --n) {
            t += Pick({"Words and words.", "<B>bold</B>", "<A HREF=\"x.htm\">a link</A>", "\r\n",
                       "\xE5 \xE6 \xF8", "[$f]", "[$$i]"});
            t += ' ';
        }
        return t;
    }
    // The styles the editor sets: no alignment or centred, a heading, normal or hidden. (The
    // left and right alignments write <LEFT> and <RIGHT>, which no HTML has.)
    std::int32_t Style(bool title) {
        const std::int32_t align = Number(0, 1) ? ALIGN_CENTER : ALIGN_NONE;
        std::vector<std::int32_t> fonts = {0, FONT_H1, FONT_H2, FONT_H3, FONT_H4, FONT_NORMAL};
        if (title) fonts.push_back(FONT_HIDDEN);
        return align | fonts[Number(0, fonts.size() - 1)];
    }

    std::mt19937 rng_;
};

TEST_F(ValidationTest, RandomSitesAreValidInTheAccessibleForm) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        CDocProperties fresh;
        props = fresh;
        RandomSite(seed).Build(tree, props);
        // Contents in text whose style allows a list: of the home page, at every level.
        CNode& home = *tree.Root()->Node();
        home.m_nTextStyle = FONT_NORMAL;
        home.m_strText += "[$i,levels=" + std::to_string(seed % 3 + 1) + "]";
        ExpectValid(Generate(tree, true, "site" + std::to_string(seed)),
                    "seed " + std::to_string(seed));
        tree.DeleteAll();
    }
}

}  // namespace
}  // namespace folio::test
