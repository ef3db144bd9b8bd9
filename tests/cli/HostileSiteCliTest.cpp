// A crafted site whose every template and picture name aims outside the resource folder:
// `generate` and `check` refuse each name, say so, go on, and nothing outside the folder shows.
#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "CliFixture.h"
#include "HostileNames.h"

namespace folio {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A name as a JSON string (the names here are ASCII).
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 15];
            out += kHex[c & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

class HostileSiteCli : public Folio32Cli, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        Folio32Cli::SetUp();
        Write("res/templates/Default.hdr.txt",
              "[@TAG=!][@IMAGE=!][@LINE=!][@BGIMAGE=!][@BULLET=!][@BACKBUTTON=!][@NEWIMAGE=!]"
              "[@LINKS=!]<BODY [BGIMAGE]>[IMAGE][LINE][BULLET][BACKBUTTON][NEWIMAGE]\n"
              "[LINKS][LINKBODY]");
        Write("res/templates/Default.pgh.txt", "[@TAG=!][@IMAGE=!]<A NAME=\"[TAG]\"></A>[IMAGE]\n");
        Write("res/images/folio32.jpg", "jpeg");
        Write("res/images/bluerib.gif", "GIF87a");
        for (const char* folder : test::kHostileFolders) {
            std::filesystem::create_directories(Path("res") / folder);
        }
        decoys_.emplace(Path("res"));
        auto name = [&](const char* file, std::string_view appended = {}) {
            return Json(
                test::HostileNames(*decoys_, file, appended)[static_cast<std::size_t>(GetParam())]
                    .name);
        };
        // Every kind of name a site gives, on the objects and in the document's defaults.
        Write("site.json",
              R"({"properties": {"linkBullet": )" + name("decoy.gif") + R"(, "backButton": )" +
                  name("decoy.map") + R"(, "newImage": )" + name("decoy.gif") + R"(},
  "items": [{"tag": "Index", "type": 0, "name": "Home", "info": {"new": false},
    "children": [{"tag": "news", "type": 0, "name": "News", "info": {"icon": )" +
                  name("decoy.map") + R"(, "lineImage": )" + name("decoy.gif") +
                  R"(, "bgBitmap": )" + name("decoy.gif") + R"(, "new": true, "expireDays": 0},
      "children": [{"tag": "summer", "type": 1, "name": "Summer", "info": {"new": false,
        "template": )" +
                  name("decoy", ".pgh.txt") + R"(}}]}]}]})");
    }
    void TearDown() override { decoys_.reset(); }

    std::optional<test::Decoys> decoys_;
};

TEST_P(HostileSiteCli, GenerateRefusesEachNameAndWritesThePages) {
    const RunResult r = Run({"generate", "site.json", "--dest", "out", "--resources", "res"});
    // The refused template is one that could not be read: the run fails, its pages are written.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(decoys_->SeenIn(r.out)) << r.out;
    EXPECT_FALSE(decoys_->SeenIn(r.err)) << r.err;
    EXPECT_FALSE(decoys_->SeenBelow(Path("out")));
    EXPECT_TRUE(std::filesystem::exists(Path("out") / "news.htm"));
    // One line for each refused name, naming its object; the document's pictures show first
    // on the home page.
    std::istringstream lines(r.err);
    int refusals = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" is refused: it ") == std::string::npos) continue;
        ++refusals;
        EXPECT_TRUE(line.starts_with("CreateNode() ERROR: Index")) << line;
    }
    EXPECT_GE(refusals, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("CreateNode() ERROR: Index/news/summer: the template "));
}

TEST_P(HostileSiteCli, CheckReportsEachNameAndReadsNothingOutside) {
    const RunResult r = Run({"check", "site.json", "--resources", "res"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(decoys_->SeenIn(r.out)) << r.out;
    EXPECT_FALSE(decoys_->SeenIn(r.err)) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Index: error refused-name: the picture "));
    EXPECT_THAT(r.out, HasSubstr("Index/news/summer: error refused-name: the template "));
    EXPECT_THAT(r.out, Not(HasSubstr("bad-image-map-line")));
}

INSTANTIATE_TEST_SUITE_P(EverySpelling, HostileSiteCli,
                         ::testing::Range(0, static_cast<int>(std::size(test::kHostileSpellings))),
                         [](const auto& p) { return test::kHostileSpellings[p.param]; });

}  // namespace
}  // namespace folio
