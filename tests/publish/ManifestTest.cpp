#include "publish/Manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "publish/Sha256.h"

namespace folio::publish {
namespace {

const std::string kDigest(64, 'a');

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Sha256Of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ConfinedPath, OnlyNamesInsideTheTarget) {
    struct Case {
        const char* path;
        bool confined;
    };
    const Case cases[] = {
        {"index.htm", true},    {"news/summer.htm", true},
        {"a b/ç.gif", true},    {"", false},
        {"/etc/passwd", false}, {"../x", false},
        {"a/../../x", false},   {"a/./b", false},
        {"a//b", false},        {"a/", false},
        {"C:x", false},         {"c:/x", false},
        {"a\\..\\x", false},    {"a\x01", false},
        {"a\x7f", false},       {"..", false},
        {".", false},           {".htaccess", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsConfinedPath(c.path), c.confined) << c.path;
    EXPECT_FALSE(IsConfinedPath(std::string("a\0b", 3)));
}

TEST(Manifest, RoundTripsWithPendingNames) {
    const Manifest m{{{"index.htm", 120, kDigest}, {"news/a b.htm", 0, std::string(64, '0')}},
                     {{"x.htm", kDigest}, {".folio32-part-1-y.htm", ""}}};
    std::string error;
    const std::optional<Manifest> back = ParseManifest(ManifestText(m), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, m);
}

// A damaged or crafted manifest is refused whole, with the place named: it is what allows a
// deletion, so nothing in it is half believed.
TEST(Manifest, RefusesWhatThisProgramNeverWrites) {
    const std::string d = "\"" + kDigest + "\"";
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"", "not JSON"},
        {"[]", "version"},
        {R"({"folio32-manifest": 2, "files": []})", "version 2"},
        {R"({"folio32-manifest": 1})", "files: not a list"},
        {R"({"folio32-manifest": 1, "files": [{"path": "../up", "size": 1, "sha256": )" + d + "}]}",
         "files[0]: the path is not one inside the target"},
        {R"({"folio32-manifest": 1, "files": [{"path": "/etc/passwd", "size": 1, "sha256": )" + d +
             "}]}",
         "files[0]: the path"},
        {R"({"folio32-manifest": 1, "files": [{"path": ".folio32-manifest.json", "size": 1, "sha256": )" +
             d + "}]}",
         "files[0]: the path"},
        {R"({"folio32-manifest": 1, "files": [{"path": "a", "size": -1, "sha256": )" + d + "}]}",
         "files[0]: needs"},
        {R"({"folio32-manifest": 1, "files": [{"path": "a", "size": 1, "sha256": "00"}]})",
         "files[0]: the sha256"},
        {R"({"folio32-manifest": 1, "files": [{"path": "a", "size": 1, "sha256": )" + d +
             R"(}, {"path": "a", "size": 1, "sha256": )" + d + "}]}",
         "files[1]: the path is listed twice"},
        {R"({"folio32-manifest": 1, "files": [], "pending": [{"path": "C:\\x"}]})",
         "pending[0]: the path"},
        {std::string(kMaxManifestBytes + 1, ' '), "larger than"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseManifest(c.text, error)) << c.text.substr(0, 80);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(Manifest, DeepNestingIsRefusedNotACrash) {
    std::string error;
    EXPECT_FALSE(ParseManifest(std::string(100000, '[') + std::string(100000, ']'), error));
}

}  // namespace
}  // namespace folio::publish
