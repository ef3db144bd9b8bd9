// folio32 find and folio32 replace on the shipped example site.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixture.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

// Every test works on its own copy of the shipped example, so a replace may change it freely.
// original_ keeps the copy's bytes so tests can prove a run wrote nothing.
class FindCli : public Folio32Cli {
  protected:
    void SetUp() override {
        Folio32Cli::SetUp();
        fs::copy_file(FOLIO32_SHARE_DIR "/example/site.json", Path("site.json"));
        original_ = Slurp(Path("site.json"));
    }

    std::string original_;
};

TEST_F(FindCli, FindPrintsOneLinePerMatch) {
    const RunResult r = Run({"find", "site.json", "chess club", "--in", "titles"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Index:title:1:11: B\xC3\xA4renfels Chess Club\n");

    // A link's title is its name and its address, on two lines.
    const RunResult link = Run({"find", "site.json", "twic/", "--in", "title"});
    // The singular "title" is accepted as a field name too. The address is the second line of the
    // link's title, and the match starts at column 28.
    EXPECT_EQ(link.out, "Index/links/twic:title:2:28: http://www.chesscenter.com/twic/twic.html\n");

    // The JSON form writes one object per line, so each line is parsed on its own. With --case and
    // --word, exactly three matches remain.
    const RunResult json = Run(
        {"find", "site.json", "Caf(\xC3\xA9)", "--regex", "--case", "--word", "--format", "json"});
    EXPECT_EQ(json.status, 0) << json.err;
    std::istringstream lines(json.out);
    std::vector<nlohmann::json> records;
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["path"], "Index");
    EXPECT_EQ(records[0]["field"], "text");
    EXPECT_EQ(records[0]["line"], 1);
    EXPECT_EQ(records[0]["match"], "Caf\xC3\xA9");
    EXPECT_EQ(records[0]["column"], 116);  // in characters: "\xC3\xA4" before it is one

    // With --case and only tags searched nothing matches, which gives status 1 and empty output.
    const RunResult none = Run({"find", "site.json", "Chess Club", "--case", "--in", "tags"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
}

TEST_F(FindCli, TextOfTheSiteCannotDriveTheTerminal) {
    Write("evil.json", R"({"items": [{"tag": "In\u001b[8mdex", "type": 0, "name": "Home",
      "text": "\u0000bell\u0007 and \u001b[2Jclear\r\nnext"}]})");
    // Columns count the site's own characters, one per control byte, and not the escaped width.
    // The \x00 is 1, "bell" is 2 to 5, \x07 is 6, the space is 7, "and" is 8 to 10, the space is
    // 11, ESC is 12 and "[2J" is 13 to 15, which puts "clear" at 16.
    const RunResult r = Run({"find", "evil.json", "clear", "--in", "texts"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The line ends before its line break.
    EXPECT_EQ(r.out, "In\\x1b[8mdex:text:1:16: \\x00bell\\x07 and \\x1b[2Jclear\n");
}

TEST_F(FindCli, BadArgumentsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each case is refused with status 2 before anything is written. c.args[2] (the pattern or the
    // missing name) labels a failure.
    const std::vector<Case> cases = {
        {{"find", "site.json", "a(", "--regex"},
         "folio32 find: The regular expression is not valid"},
        {{"find", "site.json", "a", "--in", "bodies"}, "\"bodies\" is not a field to search"},
        {{"find", "site.json", "\xE2\x86\x92"}, "The pattern holds U+2192, a character"},
        {{"find", "site.htm", "a"}, "site.htm: unknown format"},
        {{"find", "missing.json", "a"}, "folio32 find: cannot read"},
        {{"replace", "site.json", "(a)", "$2", "--regex"}, "refers to group 2"},
        {{"replace", "site.json", "a", "\xE2\x86\x92"}, "The replacement holds"},
        {{"replace", "site.json", "a", "b", "--output", "out.txt"}, "out.txt: unknown format"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[2];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // After all the refusals, the input is byte for byte as copied and no --output file exists.
    EXPECT_EQ(Slurp(Path("site.json")), original_);
    EXPECT_FALSE(fs::exists(Path("out.txt")));
}

TEST_F(FindCli, ReplaceChangesOnlyTheMatchesAndSavesInPlace) {
    // $1 and $2 name the regex groups. A dry run lists the matches per object and then a total,
    // and it leaves the file untouched.
    const RunResult dry =
        Run({"replace", "site.json", "(Chess) (Club)", "$2 of $1", "--regex", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out,
              "Index: 2 matches\nIndex/contact: 1 match\n"
              "Would replace 3 matches in 2 objects.\n");
    EXPECT_EQ(Slurp(Path("site.json")), original_);

    const RunResult r = Run({"replace", "site.json", "(Chess) (Club)", "$2 of $1", "--regex"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The summary is searched for anywhere in stdout rather than compared with the whole of it.
    EXPECT_NE(r.out.find("Replaced 3 matches in 2 objects.\n"), std::string::npos);
    // Everything else stays as it was, the expired "New" banners included.
    std::string expected = original_;
    // The expected file replaces every "Chess Club" (10 bytes) with "Club of Chess". Equality then
    // proves that only the matches changed and that the rest of the file is written back byte for
    // byte.
    for (std::size_t at; (at = expected.find("Chess Club")) != std::string::npos;) {
        expected.replace(at, 10, "Club of Chess");
    }
    EXPECT_EQ(Slurp(Path("site.json")), expected);
    std::set<std::string> files;  // no temporary file stays behind
    // Path("") is the test folder. Only the input and the two capture files may remain, so no
    // temporary file used for the in-place save is left behind.
    for (const auto& entry : fs::directory_iterator(Path(""))) {
        files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(files, (std::set<std::string>{"site.json", "stderr.txt", "stdout.txt"}));

    // After the first replace no "Chess Club" is left. Zero matches give status 1 together with a
    // zero summary.
    const RunResult again = Run({"replace", "site.json", "Chess Club", "x"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "Replaced 0 matches in 0 objects.\n");
}

// Titles and body texts are HTML, where a character Windows-1252 lacks is kept as its
// reference: searched there alone, a pattern or a replacement with one means that reference. A
// tag cannot hold one, and a regular expression would take a reference apart.
TEST_F(FindCli, OtherCharactersStandAsReferencesInTitlesAndTexts) {
    const std::string city = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // as the terminal gives it
    // Only titles and texts are searched, so the characters Windows-1252 lacks are accepted and
    // stored as references.
    const RunResult r =
        Run({"replace", "site.json", "Chess Club", city + " Club", "--in", "titles,texts"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected = original_;
    for (std::size_t at; (at = expected.find("Chess Club")) != std::string::npos;) {
        // In the expected text, each character Windows-1252 lacks appears as a decimal reference,
        // and the others stay as UTF-8 bytes.
        expected.replace(at, 10, "&#321;\xC3\xB3\x64&#378; Club");
    }
    EXPECT_EQ(Slurp(Path("site.json")), expected);

    // A find for the same UTF-8 text in titles matches the stored references, and the output line
    // shows them as references.
    const RunResult found = Run({"find", "site.json", city, "--in", "title"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("Index:title:1:"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("&#321;\xC3\xB3\x64&#378; Club"), std::string::npos) << found.out;

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The default fields include tags, so a plain pattern or replacement holding such a character
    // is refused. So are a search in tags alone and any regex. Each refusal exits 2.
    const std::vector<Case> refused = {
        {{"find", "site.json", city}, "The pattern holds U+0141,"},
        {{"find", "site.json", city, "--in", "tags"}, "in titles and texts alone, not in tags"},
        {{"find", "site.json", city + "+", "--regex", "--in", "texts"},
         "A plain text (not a regular expression) searched in titles and texts alone"},
        {{"replace", "site.json", "Club", city}, "The replacement holds U+0141,"},
    };
    for (const Case& c : refused) {
        const RunResult no = Run(c.args);
        EXPECT_EQ(no.status, 2) << c.args.back();
        EXPECT_NE(no.err.find(c.message), std::string::npos) << no.err;
    }
    // The refused runs leave the file as the replace above wrote it.
    EXPECT_EQ(Slurp(Path("site.json")), expected);
}

// A JSON site's tags and file names cannot hold such a character: the site is refused with the
// file and the place named, its titles and texts keep it as a reference.
TEST_F(FindCli, AJsonSiteKeepsOtherCharactersOnlyWhereReferencesServe) {
    Write("titles.json", R"({"items": [{"tag": "Index", "name": "\u0141\u00f3d\u017a",
      "text": "\ud83d\ude00"}]})");
    EXPECT_EQ(Run({"convert", "titles.json", "titles.fol"}).status, 0);
    EXPECT_EQ(Run({"convert", "titles.fol", "back.json"}).status, 0);
    const nlohmann::json back = nlohmann::json::parse(Slurp(Path("back.json")));
    EXPECT_EQ(back["items"][0]["name"], "&#321;\xC3\xB3\x64&#378;");
    EXPECT_EQ(back["items"][0]["text"], "&#128512;");

    // A tag holding such a character is refused. The message names the file, the JSON path and the
    // code point, and no output file is created.
    Write("tags.json", R"({"items": [{"tag": "Index", "children": [{"tag": "\u0141odz"}]}]})");
    const RunResult r = Run({"convert", "tags.json", "tags.fol"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("tags.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("items[0].children[0].tag: character U+0141"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("tags.fol")));
}

TEST_F(FindCli, ReplaceWritesAnotherFileAndKeepsTheTagRules) {
    // "news" -> "a b" is no tag; "juniors" -> "members" is the name of another page.
    const RunResult r = Run({"replace", "site.json", "^(news|juniors)$", "a b", "--regex", "--in",
                             "tags", "--output", "out.fol"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Index/news: Skipped: the new tag \"a b\" is not a valid tag"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(Path("out.fol")));

    const RunResult moved = Run({"replace", "site.json", "juniors", "members", "--in", "tags,texts",
                                 "--output", "out.fol"});
    EXPECT_NE(moved.out.find("Index/juniors: Skipped: the new tag \"members\" would give this "
                             "page the file name of Index/members."),
              std::string::npos)
        << moved.out;
    // With --output, the input is never rewritten, whether the run succeeds or not.
    EXPECT_EQ(Slurp(Path("site.json")), original_);

    const RunResult ok =
        Run({"replace", "site.json", "news", "events", "--in", "tags", "--output", "out.fol"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(Slurp(Path("site.json")), original_);
    const RunResult found = Run({"find", "out.fol", "events", "--in", "tags", "--word"});
    EXPECT_EQ(found.out, "Index/events:tag:1:1: events\n");
}

}  // namespace
}  // namespace folio
