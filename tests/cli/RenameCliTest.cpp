// folio32 rename, and folio32 replace on tags, on the shipped example site: the links to a
// renamed object follow it.
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

// Each test starts from a fresh copy of the shipped example site, and original_ keeps its text. A
// test can then check that a command left the file byte for byte as it was, or changed only the
// spots it expects.
class RenameCli : public Folio32Cli {
  protected:
    void SetUp() override {
        Folio32Cli::SetUp();
        fs::copy_file(FOLIO32_SHARE_DIR "/example/site.json", Path("site.json"));
        original_ = Slurp(Path("site.json"));
    }
    // The original site with each `from` replaced once by its `to`.
    std::string Edited(const std::vector<std::pair<std::string, std::string>>& edits) const {
        // Edits are applied to original_, not to the file on disk, so the expected text never
        // depends on what the command under test wrote.
        std::string site = original_;
        // The edits run in order and each replaces only the first match in the text as the earlier
        // edits left it. A `from` that occurs several times therefore changes only its first
        // occurrence.
        for (const auto& [from, to] : edits) {
            const std::size_t at = site.find(from);
            // A missing `from` fails the test, but the loop goes on: replacing at npos would make
            // std::string::replace throw std::out_of_range and hide the other edits.
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) site.replace(at, from.size(), to);
        }
        return site;
    }

    std::string original_;
};

TEST_F(RenameCli, ThePageAndTheLinksToItAreRenamedInPlace) {
    const RunResult dry = Run({"rename", "site.json", "Index/news", "events", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out,
              "Index: 1 link\n"
              "Would rename Index/news to events and update 1 link in 1 object.\n");
    EXPECT_EQ(Slurp(Path("site.json")), original_);

    const RunResult r = Run({"rename", "site.json", "Index/news", "events"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Index: 1 link\nRenamed Index/news to events and updated 1 link in 1 object.\n");
    // The word "news" in the texts stays; the other link of the home page too.
    EXPECT_EQ(Slurp(Path("site.json")), Edited({{"\"tag\": \"news\"", "\"tag\": \"events\""},
                                                {"news[$f]#summer", "events[$f]#summer"}}));

    // The path now goes through the renamed page "events". The link "events[$f]#summer" gets
    // "#open" in lower case, while the paragraph's tag keeps the spelling "Open" it was given.
    const RunResult paragraph = Run({"rename", "site.json", "Index/events/summer", "Open"});
    EXPECT_EQ(paragraph.status, 0) << paragraph.err;
    EXPECT_EQ(Slurp(Path("site.json")), Edited({{"\"tag\": \"news\"", "\"tag\": \"events\""},
                                                {"\"tag\": \"summer\"", "\"tag\": \"Open\""},
                                                {"news[$f]#summer", "events[$f]#open"}}));
}

TEST_F(RenameCli, AnObjectWithoutLinksIsRenamedAlone) {
    const RunResult r = Run({"rename", "site.json", "Index/contact", "write"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Even with nothing to update, the summary is printed, with the plural "0 links in 0 objects".
    EXPECT_EQ(r.out, "Renamed Index/contact to write and updated 0 links in 0 objects.\n");
    EXPECT_EQ(Slurp(Path("site.json")), Edited({{"\"tag\": \"contact\"", "\"tag\": \"write\""}}));
}

TEST_F(RenameCli, WhatCannotBeRenamedChangesNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // in standard error, or for status 1 in standard output
    };
    // A 32-character tag is refused as too long, and "SITEMAP" is refused because the page's file
    // name would clash with Index/sitemap even though the case differs.
    const std::vector<Case> cases = {
        {{"rename", "site.json", "Index/nothing", "x"}, 2, "no object Index/nothing in the site"},
        {{"rename", "site.json", "news", "x"}, 2, "no object news in the site"},
        {{"rename", "site.json", "Index/news", "a b"}, 2, "the new tag \"a b\" is not a valid tag"},
        {{"rename", "site.json", "Index/news", std::string(32, 'n')}, 2, "is not a valid tag"},
        {{"rename", "site.json", "Index/news", "SITEMAP"},
         2,
         "would give the page the file name of Index/sitemap"},
        {{"rename", "site.txt", "Index/news", "x"}, 2, "site.txt: unknown format"},
        {{"rename", "site.json", "Index/news"}, 2, "NEW-TAG is required"},
        {{"rename", "site.json", "Index/news", "news"},
         1,
         "Index/news has the tag news already; nothing changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE((c.status == 1 ? r.out : r.err).find(c.message), std::string::npos)
            << r.out << r.err;
        EXPECT_EQ(Slurp(Path("site.json")), original_);
    }
}

TEST_F(RenameCli, ReplacingTagsUpdatesTheLinksToo) {
    // Replacing in tags finds one match, the tag of Index/news. It also updates the one link to
    // the object whose tag changed.
    const RunResult dry =
        Run({"replace", "site.json", "news", "events", "--in", "tags", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out,
              "Index: 1 link to a new tag\nIndex/news: 1 match\n"
              "Would replace 1 match in 1 object; would update 1 link in 1 object.\n");
    EXPECT_EQ(Slurp(Path("site.json")), original_);

    const RunResult r = Run({"replace", "site.json", "news", "events", "--in", "tags"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Replacing in tags leaves the file exactly as the rename in the first test did.
    EXPECT_EQ(Slurp(Path("site.json")), Edited({{"\"tag\": \"news\"", "\"tag\": \"events\""},
                                                {"news[$f]#summer", "events[$f]#summer"}}));
}

TEST_F(RenameCli, HelpListsRename) {
    const RunResult r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    // Only checks that the word appears somewhere in the help text.
    EXPECT_NE(r.out.find("rename"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace folio
