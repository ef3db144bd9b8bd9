/*
 * Tests the conversion between a site and its JSON text: the document properties, the item tree of
 * nodes, the destination directory and the spare string. The byte form written by SiteToBytes and
 * read by ReadSite serves as the reference, so a site can go from bytes to JSON and back and its
 * bytes can be compared. For every kind of bad input the reader's exact error is pinned: the JSON
 * path of the offending value, then the reason. This covers wrong types, numbers out of range,
 * unknown or doubled members, characters Windows-1252 cannot hold and malformed grammar. Other
 * tests pin the defaults for missing members, banner expiry at load time, loading and saving
 * files, texts cut short, and chains deep enough that no step may recurse.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "site/GenerateSettings.h"
#include "site/JsonText.h"
#include "site/SiteJson.h"

namespace folio {
namespace {

constexpr std::int32_t kNow = 900'000'000;  // 1998-07-09
// One day in seconds, used to place stamps relative to kNow, e.g. kNow - 3 * kDay is three days
// before the load time.
constexpr std::int32_t kDay = kSecondsPerDay;

// Records a test failure with the reader's error text when parsing fails, but still returns the
// site, so the calling test carries on.
SiteContents FromJson(std::string_view json, std::int32_t now = kNow) {
    SiteContents site;
    std::string error;
    EXPECT_TRUE(SiteFromJson(json, site, now, error)) << error;
    return site;
}

// The reverse of FromJson: the parse must fail, and the message it gives is returned for
// comparison; a failure prints the JSON that was wrongly accepted.
std::string JsonError(std::string_view json) {
    SiteContents site;
    std::string error;
    EXPECT_FALSE(SiteFromJson(json, site, kNow, error)) << json;
    return error;
}

// Reads the byte form at time now, so banner expiry is applied just as on a JSON load.
SiteContents FromFol(std::string_view bytes, std::int32_t now = kNow) {
    SiteContents site;
    ArchiveReader ar(bytes);
    ReadSite(ar, site, now);
    return site;
}

// Both writers take the same four parts of a site, so comparing ToFol outputs compares everything
// the byte form holds.
std::string ToJson(const SiteContents& s) {
    return SiteToJson(s.properties, s.tree, s.destDir, s.spare);
}
std::string ToFol(const SiteContents& s) {
    return SiteToBytes(s.properties, s.tree, s.destDir, s.spare);
}

// A site in which every value differs from its default: odd strings, negative numbers,
// colours with the high bit set, several top-level items, a link with a child.
SiteContents RichSite() {
    SiteContents s;
    CDocProperties& p = s.properties;
    // Bytes above 0x7F, so the Windows-1252 to UTF-8 conversion is exercised in the author string.
    p.m_strAuthor = "Ren\xE9 M\xFCller \xA9 1997";
    p.m_strBgBitmap = "paper.bmp";
    p.m_strEmail = "rene@club.example";
    p.m_nExpireDays = 30;
    p.m_strImage = "dot.gif";
    p.m_strLineImage = "line.gif";
    p.m_bNew = 0;
    p.m_bUpdated = 1;
    p.m_bConstruction = 1;
    p.m_strHomeButton = "h.gif";
    p.m_strTemplate = "Club";
    p.m_strBackButton = "b.gif";
    p.m_strLinkBullet = "bullet.gif";
    p.m_strUpButton = "up.gif";
    p.m_strConstructionImage = "c.gif";
    p.m_strNewImage = "n.gif";
    p.m_strUpdatedImage = "u.gif";
    p.m_crText = 0x00112233;
    p.m_crBackground = 0x00FFEEDD;
    // Written as 2147483648, not as a negative number; checked at the linkColor assertion in the
    // format test.
    p.m_crLink = 0x80000000;
    p.m_crVisitedLink = 0;
    // Counts up from 0xFFFFFFF0, so the last of the sixteen slots is 0xFFFFFFFF, the largest
    // colour value.
    for (std::size_t i = 0; i < p.m_crCustom.size(); ++i) {
        p.m_crCustom[i] = static_cast<COLORREF>(0xFFFFFFF0u + i);
    }
    // Backslashes and, on the next line, quotes must be escaped in JSON and restored on reading.
    s.destDir = "D:\\web\\club";
    s.spare = "spare \"quoted\" \\ text";

    // Every node is built from the properties above, stamped three days before kNow, and given a
    // negative name style and an all-ones info colour.
    auto node = [&](std::int32_t type, const char* name, const char* text) {
        auto n = NewObjectNode(p, type, kNow - 3 * kDay);
        n->m_strName = name;
        n->m_strText = text;
        n->m_nTextStyle = ALIGN_CENTER | FONT_H2;
        n->m_nNameStyle = -7;
        n->m_Info.m_nExpireDays = 0;  // nothing expires on the way
        n->m_Info.m_crLink = 0xFFFFFFFF;
        return n;
    };
    // A null parent makes a top-level item; this first one is the root page the reader requires.
    SiteItem* root = s.tree.Insert(nullptr, InsertWhere::AtLast(), "Index",
                                   node(NODE_PAGE, "Welcome", "<p>Hello\r\n\tworld</p>"));
    SiteItem* a = s.tree.Insert(root, InsertWhere::AtLast(), "news",
                                node(NODE_PAGE, "News \x80 5", "caf\xE9"));
    s.tree.Insert(a, InsertWhere::AtLast(), "p1", node(NODE_PARAGRAPH, "First", ""));
    // A CR LF pair inside a name must survive both directions.
    SiteItem* link = s.tree.Insert(root, InsertWhere::AtLast(), "home",
                                   node(NODE_LINK, "Home\r\nhttp://example.com/", ""));
    // Type 7 is none of the named kinds, and it is placed under a link, so unusual shapes must
    // also round-trip.
    s.tree.Insert(link, InsertWhere::AtLast(), "odd", node(7, "a child of a link", ""));
    // A second top-level item, a sibling of the root; the first round-trip test checks that it
    // survives.
    s.tree.Insert(nullptr, InsertWhere::AtLast(), "second root", node(NODE_PARAGRAPH, "", ""));
    return s;
}

// Bytes to site to JSON to site to bytes must give the original bytes, so the JSON form loses
// nothing the byte form holds.
TEST(SiteJsonRoundTrip, FolThroughJsonIsByteIdentical) {
    const std::string fol = ToFol(RichSite());
    const SiteContents fromJson = FromJson(ToJson(FromFol(fol)));
    EXPECT_EQ(ToFol(fromJson), fol);
    // The sibling of the root must come back as a sibling, not as a child.
    ASSERT_NE(fromJson.tree.Root()->Next(), nullptr);
    EXPECT_EQ(fromJson.tree.Root()->Next()->Label(), "second root");
}

// Each of the 256 byte values goes through every string slot: document, generate, node text, node
// name, item tag and info.
TEST(SiteJsonRoundTrip, EveryByteSurvivesInEveryKindOfString) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    SiteContents s;
    s.properties.m_strAuthor = all;
    s.destDir = all;
    // A root node stamped 0, with the default properties.
    auto n = NewRootNode(s.properties, 0);
    n->m_strText = all;
    n->m_Info.m_strTemplate = all;
    // A tag and a title hold every byte but NUL (which the reader refuses there, below).
    const std::string tag = all.substr(1);
    n->m_strName = tag;
    s.tree.Insert(nullptr, InsertWhere::AtLast(), tag, std::move(n));

    const std::string json = ToJson(s);
    EXPECT_NE(json.find("\\u0000\\u0001"), std::string::npos);
    EXPECT_NE(json.find("\xE2\x82\xAC\xC2\x81"), std::string::npos);  // 0x80 is U+20AC, 0x81 U+0081

    const SiteContents back = FromJson(json);
    EXPECT_EQ(back.properties.m_strAuthor, all);
    EXPECT_EQ(back.destDir, all);
    EXPECT_EQ(back.tree.Root()->Label(), tag);
    EXPECT_EQ(back.tree.Root()->Node()->m_strName, tag);
    EXPECT_EQ(back.tree.Root()->Node()->m_strText, all);
    EXPECT_EQ(back.tree.Root()->Node()->m_Info.m_strTemplate, all);
}

TEST(SiteJsonErrorsTest, ANulInATagOrANameIsRefusedWithItsPath) {
    for (const auto& [json, path] :
         {std::pair<const char*, const char*>{R"({"items":[{"tag":"a\u0000b"}]})", "items[0].tag"},
          {R"({"items":[{"tag":"Index","children":[{"tag":"x","name":"\u0000"}]}]})",
           "items[0].children[0].name"}}) {
        SiteContents site;
        std::string error;
        EXPECT_FALSE(SiteFromJson(json, site, 0, error)) << json;
        // rfind(prefix, 0) == 0 means the error starts with the prefix; the rest of the message is
        // not pinned.
        EXPECT_EQ(error.rfind(std::string(path) + ": the character U+0000", 0), 0u) << error;
    }
    // In a text it is only a byte.
    SiteContents site;
    std::string error;
    // The same escape in a text member loads without error.
    EXPECT_TRUE(SiteFromJson(R"({"items":[{"tag":"Index","text":"a\u0000"}]})", site, 0, error))
        << error;
}

// Flags are stored as integers: any nonzero value, here 7 or -1, is written as true and read back
// as 1.
TEST(SiteJsonRoundTrip, NonzeroFlagOfAFileBecomesTrueAndIsWrittenAsOne) {
    SiteContents s = RichSite();
    s.tree.Root()->Node()->m_Info.m_bNew = 7;
    s.properties.m_bUpdated = -1;
    const std::string json = ToJson(s);
    const SiteContents back = FromJson(json);
    EXPECT_EQ(back.tree.Root()->Node()->m_Info.m_bNew, 1);
    EXPECT_EQ(back.properties.m_bUpdated, 1);
}

// The text is what a standard pretty-printer makes of it, and its member names and order are
// fixed: other tools write and diff these files.
TEST(SiteJsonFormat, FixedMembersInFixedOrderWithTwoSpaceIndent) {
    const std::string json = ToJson(RichSite());
    const auto doc = nlohmann::ordered_json::parse(json);
    // A reparse and a dump with indent 2, plus one final newline, must reproduce the text exactly.
    // The writer must therefore match that layout, escaping and member order.
    EXPECT_EQ(doc.dump(2) + "\n", json);
    // Line ends are LF only, whatever the platform.
    EXPECT_EQ(json.find('\r'), std::string::npos);

    // Lists member names in the order they stand in the text; ordered_json keeps insertion order,
    // so this is the file order.
    auto keys = [](const nlohmann::ordered_json& object) {
        std::vector<std::string> names;
        for (const auto& [name, value] : object.items()) names.push_back(name);
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(keys(doc), (Names{"properties", "items", "generate"}));
    EXPECT_EQ(keys(doc["properties"]), (Names{"author",
                                              "bgBitmap",
                                              "email",
                                              "expireDays",
                                              "image",
                                              "lineImage",
                                              "new",
                                              "updated",
                                              "construction",
                                              "homeButton",
                                              "template",
                                              "backButton",
                                              "linkBullet",
                                              "upButton",
                                              "constructionImage",
                                              "newImage",
                                              "updatedImage",
                                              "textColor",
                                              "backgroundColor",
                                              "linkColor",
                                              "visitedLinkColor",
                                              "customColors"}));
    const auto& root = doc["items"][0];
    EXPECT_EQ(keys(root), (Names{"tag", "type", "name", "text", "textStyle", "nameStyle", "stamp",
                                 "info", "children"}));
    EXPECT_EQ(
        keys(root["info"]),
        (Names{"bgBitmap", "expireDays", "icon", "lineImage", "new", "textColor", "backgroundColor",
               "linkColor", "visitedLinkColor", "template", "construction", "updated"}));
    EXPECT_EQ(keys(doc["generate"]), (Names{"destDir", "spare"}));

    // The high-bit colour is a plain unsigned number in the text.
    EXPECT_EQ(doc["properties"]["linkColor"], 2147483648u);
    EXPECT_EQ(doc["properties"]["customColors"].size(), 16u);
    EXPECT_EQ(root["nameStyle"], -7);
    EXPECT_EQ(root["info"]["construction"], true);
    // Both top-level items of RichSite appear in the item array.
    EXPECT_EQ(doc["items"].size(), 2u);
}

TEST(SiteJsonFormat, EmptyTreeIsAnEmptyItemListThatDoesNotReadBack) {
    // A site document cannot hold a site without its root, so neither can its JSON form.
    SiteContents s;
    const std::string json = ToJson(s);
    EXPECT_EQ(nlohmann::json::parse(json)["items"], nlohmann::json::array());
    // An empty item array and a missing "items" member are refused with the same message.
    EXPECT_EQ(JsonError(json), "items: a site needs at least one item, its root page");
    EXPECT_EQ(JsonError("{}"), "items: a site needs at least one item, its root page");
}

// One refused input paired with the full error text it must give.
struct BadJson {
    const char* json;
    const char* error;
};

// gtest uses this to show a failing case as its JSON text.
void PrintTo(const BadJson& c, std::ostream* os) { *os << c.json; }

// The fixture exists only to carry BadJson parameters.
class SiteJsonErrors : public ::testing::TestWithParam<BadJson> {};

TEST_P(SiteJsonErrors, NameThePathAndTheReason) {
    EXPECT_EQ(JsonError(GetParam().json), GetParam().error);
}

// The range message that follows a path for any signed 32-bit member; joined to the file path and
// member path in the file test.
constexpr const char* kIntError = ": expected an integer from -2147483648 to 2147483647";

// Each case pins the whole message. Paths use dots for members and brackets for indices, as in
// items[0].children[2].stamp. A member name that is not a plain word is written as ["my key"]. A
// whole value such as 1.0 is still refused where an integer is expected. Windows-1252 errors give
// the byte offset of the character in the decoded string: "C:\\" takes bytes 0 to 2, so U+1F600 is
// reported at byte 3.
INSTANTIATE_TEST_SUITE_P(
    , SiteJsonErrors,
    ::testing::Values(
        // Wrong types.
        BadJson{R"({"items":[{"children":[{},{},{"stamp":"0"}]}]})",
                "items[0].children[2].stamp: expected an integer from -2147483648 to 2147483647"},
        BadJson{R"({"items":[{"type":1.0}]})",
                "items[0].type: expected an integer from "
                "-2147483648 to 2147483647"},
        BadJson{R"({"properties":{"new":1}})", "properties.new: expected true or false"},
        BadJson{R"({"properties":{"author":null}})", "properties.author: expected a string"},
        BadJson{R"({"items":[{"tag":["Index"]}]})", "items[0].tag: expected a string"},
        BadJson{R"({"items":[{"info":[]}]})", "items[0].info: expected an object"},
        BadJson{R"({"items":{}})", "items: expected an array"},
        BadJson{R"({"items":[{"children":[{}, 3]}]})", "items[0].children[1]: expected an object"},
        BadJson{R"({"properties":{"customColors":[0,"red"]}})",
                "properties.customColors[1]: expected a colour, an integer from 0 to 4294967295"},
        BadJson{R"([])", "top level: expected an object"},
        // Numbers out of range.
        BadJson{R"({"items":[{"stamp":2147483648}]})",
                "items[0].stamp: expected an integer from -2147483648 to 2147483647"},
        BadJson{R"({"items":[{"textStyle":-2147483649}]})",
                "items[0].textStyle: expected an integer from -2147483648 to 2147483647"},
        BadJson{R"({"items":[{"nameStyle":18446744073709551616}]})",
                "items[0].nameStyle: expected an integer from -2147483648 to 2147483647"},
        BadJson{R"({"items":[{"info":{"textColor":-1}}]})",
                "items[0].info.textColor: expected a colour, an integer from 0 to 4294967295"},
        BadJson{R"({"properties":{"linkColor":4294967296}})",
                "properties.linkColor: expected a colour, an integer from 0 to 4294967295"},
        // The custom colours are exactly sixteen.
        BadJson{R"({"properties":{"customColors":[1,2,3]}})",
                "properties.customColors: expected 16 colours, found 3"},
        BadJson{R"({"properties":{"customColors":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}})",
                "properties.customColors: expected 16 colours, found 17"},
        // Members outside the shape, or given twice.
        BadJson{R"({"version":1})", "version: unknown member"},
        BadJson{R"({"properties":{"Author":""}})", "properties.Author: unknown member"},
        BadJson{R"({"items":[{"info":{"icon":"","tag":""}}]})",
                "items[0].info.tag: unknown member"},
        BadJson{R"({"generate":{"lowercase":true}})", "generate.lowercase: unknown member"},
        BadJson{R"({"items":[{"my key":1}]})", R"(items[0]["my key"]: unknown member)"},
        BadJson{R"({"items":[{"tag":"a","tag":"b"}]})", "items[0].tag: member given twice"},
        // Text that Windows-1252 cannot hold.
        BadJson{"{\"items\":[{\"tag\":\"\xE4\xB8\xAD\"}]}",
                "items[0].tag: character U+4E2D cannot be held in Windows-1252 (at byte 0 of "
                "the string)"},
        BadJson{R"({"generate":{"destDir":"C:\\\ud83d\ude00"}})",
                "generate.destDir: character U+1F600 cannot be held in Windows-1252 (at byte 3 "
                "of the string)"}));

// Titles and body texts are HTML: a character Windows-1252 lacks is kept as its reference, and
// the site is written back with the reference. Tags and file names have no such way and refuse it.
TEST(SiteJsonText, TitlesAndTextsKeepOtherCharactersAsReferences) {
    // One case: the JSON string's content and the bytes expected in the node.
    struct Case {
        std::string value;  // the JSON string's text between its quotes
        std::string stored;
    } cases[] = {
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "&#321;\xF3\x64&#378;"},
        {"\\u0141\\u00f3d\\u017a", "&#321;\xF3\x64&#378;"},
        {"smile \xF0\x9F\x98\x80", "smile &#128512;"},
        {"smile \\ud83d\\ude00", "smile &#128512;"},
        {"typed &#321; stays", "typed &#321; stays"},
    };
    for (const Case& c : cases) {
        // Each value is tried both as a page title and as its body text.
        for (const char* member : {"name", "text"}) {
            const SiteContents site = FromJson(std::string(R"({"items":[{"tag":"Index",")") +
                                               member + "\":\"" + c.value + "\"}]}");
            const CNode& node = *site.tree.Root()->Node();
            EXPECT_EQ(std::string(member) == "name" ? node.m_strName : node.m_strText, c.stored)
                << member << " " << c.value;
            // The stored reference is plain ASCII, so writing and rereading must leave both
            // members unchanged.
            const SiteContents again = FromJson(ToJson(site));
            EXPECT_EQ(again.tree.Root()->Node()->m_strName, node.m_strName);
            EXPECT_EQ(again.tree.Root()->Node()->m_strText, node.m_strText);
        }
    }
    // A tag, an icon file name and the author have no reference form, so the same character is an
    // error there.
    for (const char* json : {
             R"({"items":[{"tag":"\u0141odz"}]})",
             R"({"items":[{"tag":"Index","info":{"icon":"\u0141.gif"}}]})",
             R"({"properties":{"author":"\u0141"},"items":[{"tag":"Index"}]})",
         }) {
        // Only the reason is matched, because the path differs from one case to the next.
        EXPECT_NE(JsonError(json).find(": character U+0141 cannot be held in Windows-1252"),
                  std::string::npos)
            << json;
    }
}

// For a malformed text the error names the innermost value that holds the fault, plus its line.
// The cases include invalid UTF-8, a lone surrogate, a trailing comma in an array, an unclosed
// object, two top-level values and an empty text.
TEST(SiteJsonMalformed, NamesThePathAndTheLine) {
    struct Case {
        std::string json;
        std::string prefix;
    };
    const std::vector<Case> cases = {
        {"{\"items\":[{\"name\":\"caf\xC3\x28\"}]}", "items[0].name: parse error at line 1"},
        {"{\"items\":[{\"text\":\"\\ud800\"}]}", "items[0].text: parse error at line 1"},
        {"{\"items\":[{\"tag\":\"a\"}\n,]}", "items: parse error at line 2"},
        {"{\"items\":[{\"tag\":\"a\"}]", "top level: parse error at line 1"},
        {"{} {}", "top level: parse error at line 1"},
        {"", "top level: parse error at line 1"},
    };
    for (const Case& c : cases) {
        const std::string error = JsonError(c.json);
        // Only the prefix is pinned; the column and the parser's own wording may follow.
        EXPECT_EQ(error.substr(0, c.prefix.size()), c.prefix) << error;
    }
}

// What the grammar forbids is refused, wherever the parser would have let it pass, and the fault
// is placed in the value it sits in; a fault of the site's shape earlier in the text comes first.
TEST(SiteJsonMalformed, GrammarFaultsAreRefusedAtTheirPlace) {
    struct Case {
        std::string json;
        std::string prefix;
    };
    // Each case places the fault in the object, member or array that contains it. In the last two
    // cases the earliest fault in the text wins: the wrong type before the later "tru", and the
    // lone surrogate in spare before the unknown member "x".
    const std::vector<Case> cases = {
        {R"({"items":[{"tag":"a",}]})", "items[0]: parse error at line 1, column 22"},
        {R"({"items":[{"tag":"a" "type":1}]})", "items[0]: parse error at line 1"},
        {R"({"items":[{"tag" "a"}]})", "items[0].tag: parse error at line 1"},
        {R"({"items":[{"type":01}]})", "items[0]: parse error at line 1"},
        {R"({"items":[{"type":-}]})", "items[0].type: parse error at line 1"},
        {R"({"properties":{"new":tru}})", "properties.new: parse error at line 1"},
        {R"({"properties":{"customColors":[1,,2]}})",
         "properties.customColors: parse error at line 1"},
        {R"({"items":[{"tag":"a\q"}]})", "items[0].tag: parse error at line 1"},
        {R"({"items":[{"tag":"\u12"}]})", "items[0].tag: parse error at line 1"},
        {"{\"items\":[{\"tag\":\"a\tb\"}]}", "items[0].tag: parse error at line 1"},
        {"{\"items\":[{\"tag\":\"x\"}]}\n\n  x", "top level: parse error at line 3, column 3"},
        {R"({"items":[{"type":"0"}], "x":tru})",
         "items[0].type: expected an integer from -2147483648 to 2147483647"},
        {R"({"items":[{"type":0}], "generate":{"spare":"\ud800"}, "x":1})",
         "generate.spare: parse error at line 1"},
    };
    for (const Case& c : cases) {
        const std::string error = JsonError(c.json);
        // The JSON and the full error are both printed, since only a prefix is compared.
        EXPECT_EQ(error.substr(0, c.prefix.size()), c.prefix) << c.json << "\n" << error;
    }
}

// A member missing from an item takes what an object of that kind inserted into this document
// would have, stamped 0 with no children; the document's properties apply wherever they stand.
TEST(SiteJsonDefaults, MissingItemMembersTakeAnInsertedObjectsValues) {
    // Repeated for each named kind, so every kind's defaults are checked.
    for (const std::int32_t type : {NODE_PAGE, NODE_PARAGRAPH, NODE_LINK}) {
        SCOPED_TRACE(type);
        // The properties member comes after the items, yet its values still shape the defaults of
        // the item before it.
        const std::string json = R"({"items":[{"type":)" + std::to_string(type) + R"(}],
            "properties":{"image":"dot.gif","expireDays":0,"template":"Club","textColor":255}})";
        const SiteContents site = FromJson(json);
        CDocProperties props;
        props.m_strImage = "dot.gif";
        props.m_nExpireDays = 0;
        props.m_strTemplate = "Club";
        props.m_crText = 255;
        // Only the four given document members differ from a default CDocProperties.
        EXPECT_EQ(site.properties, props);

        const SiteItem* item = site.tree.Root();
        ASSERT_NE(item, nullptr);
        // The item's node must equal a fresh node of that kind built from those properties with
        // stamp 0.
        EXPECT_EQ(*item->Node(), *NewObjectNode(props, type, 0));
        EXPECT_EQ(item->Label(), "");
        EXPECT_EQ(item->FirstChild(), nullptr);
        // Tree images come from the kind, in the normal state, selected and not selected.
        EXPECT_EQ(item->Image(), GetNodeImage(type, false, IMAGE_NORMAL));
        EXPECT_EQ(item->SelectedImage(), GetNodeImage(type, true, IMAGE_NORMAL));
    }
    // An item of type 2 given no name takes kNewLinkName.
    EXPECT_EQ(FromJson(R"({"items":[{"type":2}]})").tree.Root()->Node()->m_strName, kNewLinkName);
}

// An info object with only some members keeps those values; every other member takes the default
// of a new node.
TEST(SiteJsonDefaults, GivenInfoMembersKeepTheirValuesAndTheRestAreDefaults) {
    const SiteContents site =
        FromJson(R"({"items":[{"tag":"Index","stamp":5,"info":{"icon":"me.gif","new":false}}]})");
    const CNode& node = *site.tree.Root()->Node();
    // The item has no type, and it must match a page built from default properties.
    CNode expected = *NewObjectNode(CDocProperties{}, NODE_PAGE, 0);
    expected.m_tStamp = 5;
    expected.m_Info.m_strIcon = "me.gif";
    expected.m_Info.m_bNew = 0;
    EXPECT_EQ(node, expected);
}

// With only the author given, the other properties, destDir and spare take the values of a new
// document.
TEST(SiteJsonDefaults, MissingDocumentMembersTakeANewDocumentsValues) {
    const SiteContents site = FromJson(R"({"properties":{"author":"Ann"},"items":[{}]})");
    CDocProperties props;
    props.m_strAuthor = "Ann";
    EXPECT_EQ(site.properties, props);
    EXPECT_EQ(site.destDir, kDefaultDestDir);
    EXPECT_EQ(site.spare, "");
    // An item written as {} is enough to make the root.
    EXPECT_EQ(site.tree.Count(), 1u);
}

// Banners expire on load from the stamp, expireDays and kNow. At 6 days old with expireDays 5 all
// three flags are cleared; at exactly 5 days they are kept.
TEST(SiteJsonLoad, BannerExpiryApplies) {
    struct Case {
        std::int32_t age;
        bool kept;
    };
    for (const Case c : {Case{6 * kDay, false}, Case{5 * kDay, true}}) {
        const std::string json = R"({"items":[{"stamp":)" + std::to_string(kNow - c.age) +
                                 R"(,"info":{"expireDays":5,"new":true,"construction":true,
                                 "updated":true}}]})";
        const SiteContents site = FromJson(json);
        const CDocInfo& info = site.tree.Root()->Node()->m_Info;
        EXPECT_EQ(info.m_bNew, c.kept ? 1 : 0) << c.age;
        EXPECT_EQ(info.m_bConstruction, c.kept ? 1 : 0) << c.age;
        EXPECT_EQ(info.m_bUpdated, c.kept ? 1 : 0) << c.age;
    }
}

// Load errors are the file path, then ": ", then the usual JSON path and reason.
TEST(SiteJsonFiles, LoadErrorsNameTheFile) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "site_json_files";
    std::filesystem::create_directories(dir);
    const auto path = dir / "bad.json";
    std::string error;
    // A string where an integer is expected gives the integer range error for items[0].type.
    ASSERT_TRUE(WriteWholeFile(path, R"({"items":[{"type":"page"}]})", error)) << error;
    SiteContents site;
    EXPECT_FALSE(LoadSiteJsonFile(path, site, kNow, error));
    EXPECT_EQ(error, path.string() + ": items[0].type" + kIntError);

    const SiteContents rich = RichSite();
    // Saving to the same path and loading again gives the same bytes as the site that was saved.
    ASSERT_TRUE(SaveSiteJsonFile(path, rich.properties, rich.tree, rich.destDir, rich.spare, error))
        << error;
    SiteContents back;
    ASSERT_TRUE(LoadSiteJsonFile(path, back, kNow, error)) << error;
    EXPECT_EQ(ToFol(back), ToFol(rich));
}

// Integers as the writer writes them are read in place, and any other form is left to the
// parser: each form reads, or is refused, exactly as the parser alone would.
TEST(SiteJsonNumbers, EveryFormOfAnIntegerReadsAsTheParserReadsIt) {
    // A token with the value it must yield as a signed stamp and as an unsigned colour; nullopt
    // means it must be refused.
    struct Case {
        const char* token;
        std::optional<std::int64_t> stamp;   // a signed member; nullopt: refused
        std::optional<std::int64_t> colour;  // an unsigned member
    };
    // "-0" is 0 as a signed value but is refused as a colour. 2147483648 up to 4294967295 fits
    // only a colour. 9999999999999999999 is over the int64 maximum yet fits in 64 unsigned bits,
    // and it is still refused for both. Trailing whitespace before the next token is accepted.
    const Case cases[] = {
        {"0", 0, 0},
        {"7", 7, 7},
        {"-0", 0, std::nullopt},
        {"-7", -7, std::nullopt},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483648LL, std::nullopt},
        {"2147483648", std::nullopt, 2147483648LL},
        {"4294967295", std::nullopt, 4294967295LL},
        {"4294967296", std::nullopt, std::nullopt},
        {"999999999999999999", std::nullopt, std::nullopt},
        {"9999999999999999999", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"1e2", std::nullopt, std::nullopt},
        {"1E2", std::nullopt, std::nullopt},
        {"01", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"- 1", std::nullopt, std::nullopt},
        {"1x", std::nullopt, std::nullopt},
        {"12 ", 12, 12},
        {"12\r\n  ", 12, 12},
        {"12\t", 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        // Each token is tried as the last member and again before a comma, so the in-place read
        // must stop at either kind of following byte.
        for (const char* after : {"}", ",\"nameStyle\":0}"}) {
            const std::string stamp =
                std::string(R"({"items":[{"stamp":)") + c.token + after + "]}";
            SiteContents site;
            std::string error;
            const bool ok = SiteFromJson(stamp, site, kNow, error);
            EXPECT_EQ(ok, c.stamp.has_value()) << error;
            if (ok && c.stamp) {
                EXPECT_EQ(site.tree.Root()->Node()->m_tStamp, *c.stamp);
            }
        }
        const std::string colour =
            std::string(R"({"items":[{"info":{"linkColor":)") + c.token + "}}]}";
        SiteContents site;
        std::string error;
        const bool ok = SiteFromJson(colour, site, kNow, error);
        EXPECT_EQ(ok, c.colour.has_value()) << error;
        if (ok && c.colour) {
            EXPECT_EQ(site.tree.Root()->Node()->m_Info.m_crLink, static_cast<COLORREF>(*c.colour));
        }
    }
}

// Member names are matched in place where they stand as the writer puts them; a name that only
// starts like the one expected, or one spelt with escapes, is looked up by what it says.
TEST(SiteJsonNames, NamesAreMatchedByWhatTheySay) {
    EXPECT_EQ(FromJson(R"({"items":[{"t\u0061g":"a","\u0074ype":1}]})").tree.Root()->Label(), "a");
    // Members may come in any order.
    EXPECT_EQ(FromJson(R"({"items":[{"type":1,"tag":"b"}]})").tree.Root()->Label(), "b");
    EXPECT_EQ(
        FromJson(R"({"properties":{"\u0061uthor":"Ann"},"items":[{}]})").properties.m_strAuthor,
        "Ann");
    // Names that are a prefix or an extension of a known name are unknown, not matched by their
    // first bytes.
    EXPECT_EQ(JsonError(R"({"items":[{"ta":"a"}]})"), "items[0].ta: unknown member");
    EXPECT_EQ(JsonError(R"({"items":[{"tags":"a"}]})"), "items[0].tags: unknown member");
    EXPECT_EQ(JsonError(R"({"items":[{"tag":"a","typ":1}]})"), "items[0].typ: unknown member");
    EXPECT_EQ(JsonError(R"({"properties":{"authorx":""}})"), "properties.authorx: unknown member");
    // The twice-given check also applies inside info.
    EXPECT_EQ(JsonError(R"({"items":[{"info":{"bgBitmap":"","bgBitmap":""}}]})"),
              "items[0].info.bgBitmap: member given twice");
}

// Names and integers are read in place, a few bytes past where they start: a text cut anywhere,
// in a name or in a number above all, is refused without reading beyond its padding. In memory
// every prefix is tried; on disk, texts that end exactly at the end of a page of the mapping.
TEST(SiteJsonMalformed, ATextCutAnywhereIsRefused) {
    // A valid text with names, integers at the edges of their ranges, a bool and an empty array,
    // so that cuts fall inside each kind of token.
    const std::string whole = R"({"items":[{"tag":"a","type":0,"name":"N","stamp":123456789,)"
                              R"("info":{"textColor":4294967295,"new":false},"children":[]}]})";
    ASSERT_EQ(FromJson(whole).tree.Count(), 1u);
    // Every proper prefix, from the empty text up, must fail with a non-empty message.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SiteContents site;
        std::string error;
        EXPECT_FALSE(SiteFromJson(std::string_view(whole).substr(0, n), site, kNow, error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }

    const auto dir = std::filesystem::path(::testing::TempDir()) / "site_json_cut";
    std::filesystem::create_directories(dir);
    const auto path = dir / "cut.json";
    for (const std::string tail : {R"(","ty)", R"(","stamp":1234567)", R"(","t\u00)"}) {
        std::string text = R"({"items":[{"tag":")";
        // The prefix is 18 bytes, so with the 5-byte tail ","ty the tag gets 4073 'a's and the
        // file is exactly 4096 bytes.
        text.append(4096 - text.size() - tail.size(), 'a');
        text += tail;
        ASSERT_EQ(text.size(), 4096u);
        std::string error;
        ASSERT_TRUE(WriteWholeFile(path, text, error)) << error;
        SiteContents site;
        EXPECT_FALSE(LoadSiteJsonFile(path, site, kNow, error)) << tail;
        // The error must start with the file path.
        EXPECT_EQ(error.rfind(path.string() + ": ", 0), 0u) << error;
    }
}

// 100,000 nested pages: no step may recurse on the depth, and the text must not grow with the
// square of the depth.
TEST(SiteJsonDeep, ChainOfPagesConvertsBothWays) {
    constexpr int kDepth = 100'000;
    SiteContents s;
    SiteItem* item = nullptr;
    for (int i = 0; i < kDepth; ++i) {
        // Each new page is the last child of the one before, so the chain is kDepth levels deep.
        item = s.tree.Insert(item, InsertWhere::AtLast(), "p", NewRootNode(s.properties, 0));
    }
    const std::string fol = ToFol(s);
    const std::string json = ToJson(FromFol(fol));
    // At most 2000 bytes per level; indentation that grew with depth would exceed this.
    EXPECT_LT(json.size(), std::size_t{kDepth} * 2000);
    const SiteContents back = FromJson(json);
    EXPECT_EQ(back.tree.Count(), std::size_t{kDepth});
    // The deep tree must come back byte for byte.
    EXPECT_EQ(ToFol(back), fol);
}

}  // namespace
// The run of plain text is found sixteen and eight bytes at a time and then byte by byte: every
// byte that ends it must be found at every place, and every byte that does not must be passed.
TEST(JsonPlainRun, EndsAtTheFirstByteThatNeedsDecodingWhereverItStands) {
    const std::string plain =
        " !#/09AZ[]az~\x7f";  // the plain bytes next to the ones that end a run
    // Quote and backslash end a run, as do control bytes and bytes of 0x80 and above, which need
    // decoding.
    const std::string enders = {'"', '\\', '\0', '\x1f', '\n', '\x80', '\xc3', '\xff'};
    // Lengths up to 40 cover each stage and the boundaries between them, e.g. 40 is two 16-byte
    // steps and one 8-byte step.
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += plain[i % plain.size()];
        // With no ending byte, the whole text is one run.
        EXPECT_EQ(json::PlainRun(text), length) << "all plain, length " << length;
        for (const char ender : enders) {
            // An ending byte placed at each position must stop the run exactly there.
            for (std::size_t at = 0; at < length; ++at) {
                std::string t = text;
                t[at] = ender;
                EXPECT_EQ(json::PlainRun(t), at)
                    << "byte " << static_cast<int>(static_cast<unsigned char>(ender)) << " at "
                    << at << " of " << length;
            }
        }
    }
}

}  // namespace folio
