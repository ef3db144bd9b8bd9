// Where a new site's pages go: the proposed destination, the refusal of another site's pages,
// and the name Save As writes.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "editor/SiteDestination.h"
#include "platform/Host.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

// A saved destination is used as it stands, with no note. Without one, the proposal is a folder
// next to the site file named after its stem, with .fol or .json dropped. With no site file at
// all, it is homepage under the documents folder.
TEST(SiteDestination, TheDialogStartsWithTheSavedDestinationOrAProposalAndWhy) {
    struct Case {
        std::string saved;
        fs::path site;
        std::string dest;
        std::string note;  // a part of it; "" for none
    };
    std::vector<Case> cases = {
        {"/web/club", "/s/club.fol", "/web/club", ""},
        {"", "/s/club.fol", "/s/club", "no destination folder yet"},
        {"", "/s/My Club.json", "/s/My Club", "named after the site"},
        {"", "", "/home/ann/Documents/homepage", "save the site to keep it"},
    };
    // Where paths have no drive letters, a saved Windows path is not used. The proposal falls back
    // to the site's stem, and the note quotes the saved path.
    if (!os::kDriveLetters) {
        cases.push_back({"C:\\homepage", "/s/club.fol", "/s/club",
                         "The saved destination C:\\homepage is a Windows path"});
    }
    for (const Case& c : cases) {
        const StartingDestination start =
            StartingDestinationOf(c.saved, c.site, "/home/ann/Documents");
        EXPECT_EQ(start.dest, c.dest) << c.saved << " " << c.site;
        // An empty note must be exactly empty. Otherwise only the fragment is matched, so the
        // words around it may change.
        if (c.note.empty()) {
            EXPECT_EQ(start.note, "") << c.saved;
        } else {
            EXPECT_NE(start.note.find(c.note), std::string::npos) << start.note;
        }
    }
}

// Each test gets its own folder under the temporary directory, removed again in TearDown.
class RefusedDestinationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("folio_dest_" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The parent folders are made first so nested names work, then a one-byte file is written.
    void Touch(const std::string& name) const {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << "x";
    }
    std::string Text(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

// A folder is refused when it holds .htm or .html files in any letter case and it is not the
// site's own folder. Missing folders and folders of other files pass. The refusal names at most
// three pages and counts the rest: five pages give "and 2 more".
TEST_F(RefusedDestinationTest, AFolderWithPagesOfAnotherSiteIsRefused) {
    Touch("other/INDEX.HTM");
    Touch("notes/readme.txt");
    // A directory with a page's name must not count as a page.
    fs::create_directories(dir / "folders/old.htm");  // a folder, not a page
    for (const char* page : {"a.htm", "b.HTML", "c.htm", "d.htm", "e.htm"}) {
        Touch(std::string("many/") + page);
    }
    struct Case {
        std::string dest;
        std::string own;
        std::string refusal;  // a part of it; "" when accepted
    };
    const std::vector<Case> cases = {
        {Text("missing"), "", ""},
        {Text("notes"), "", ""},
        {Text("folders"), "", ""},
        {Text("other"), "", "holds pages this site did not write (INDEX.HTM)"},
        {Text("other"), Text("notes"), "(INDEX.HTM)"},
        // The folder it generated into before holds its own pages.
        {Text("other"), Text("other"), ""},
        {Text("other") + "/", Text("other"), ""},
        {Text("many"), "", "(a.htm, b.HTML, c.htm and 2 more)"},
    };
    for (const Case& c : cases) {
        const std::string refusal = RefusedDestination(c.dest, c.own);
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "") << c.dest;
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            // Every refusal opens with "Not generated: " and the destination exactly as it was
            // passed in.
            EXPECT_TRUE(refusal.starts_with("Not generated: " + c.dest)) << refusal;
        }
    }
}

// The extension is added only when the chosen name has none, and .FOL keeps its case. A name with
// another extension, .json or .old, stays as it is whichever type is chosen. The dot in the folder
// v1.2 does not count as an extension.
TEST(SiteDestination, SaveAsAddsTheChosenTypesExtensionToANameWithoutOne) {
    struct Case {
        fs::path chosen;
        bool json;
        fs::path saved;
    };
    for (const Case& c :
         {Case{"/s/club", false, "/s/club.fol"}, Case{"/s/club", true, "/s/club.json"},
          Case{"/s/club.FOL", false, "/s/club.FOL"}, Case{"/s/club.json", false, "/s/club.json"},
          Case{"/s/v1.2/club", false, "/s/v1.2/club.fol"},
          Case{"/s/club.old", true, "/s/club.old"}}) {
        EXPECT_EQ(SaveAsPath(c.chosen, c.json), c.saved) << c.chosen;
    }
}

}  // namespace
}  // namespace folio
