// Mapping the generator's Windows-style paths to this host.
#include <fstream>

#include "GenFixture.h"
#include "HostFacts.h"
#include "platform/Host.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

class GenFilesTest : public GenFixture {
  protected:
    GenFilesTest() : files(dir) {
        WriteResource("Images/Logo.GIF", "x");
        WriteResource("templates/Default.hdr.txt", "a\r\nb");
    }
    GenFiles files;
};

TEST_F(GenFilesTest, FindsExactAndCaseVariants) {
    FOLIO32_SKIP_WITHOUT_CASE_TWINS(dir);
    EXPECT_EQ(files.FindForRead("Images\\Logo.GIF"), dir / "Images" / "Logo.GIF");
    EXPECT_EQ(files.FindForRead("images\\logo.gif"), dir / "Images" / "Logo.GIF");
    EXPECT_EQ(files.FindForRead("images//LOGO.gif"), dir / "Images" / "Logo.GIF");
    EXPECT_EQ(files.FindForRead("images\\nologo.gif"), std::nullopt);
    EXPECT_EQ(files.FindForRead(""), std::nullopt);
    EXPECT_EQ(files.FindForRead("C:\\images\\logo.gif"), std::nullopt);
    // A name is one of the resource folder: from the root it names nothing, even a file there.
    const std::string abs = (dir / "images" / "logo.gif").string();
    EXPECT_EQ(files.FindForRead(abs), std::nullopt);
}

TEST_F(GenFilesTest, ReadsTextMode) {
    std::string text;
    ASSERT_TRUE(files.ReadText("TEMPLATES\\default.HDR.txt", text));
    EXPECT_EQ(text, "a\nb");
    EXPECT_FALSE(files.ReadText("templates", text));  // a directory
}

TEST_F(GenFilesTest, WritesUnderExistingDirectoryOnly) {
    FOLIO32_SKIP_WITHOUT_CASE_TWINS(dir);
    const std::string upper = dir.string() + "\\OUT\\Index.htm";
    EXPECT_EQ(files.MapForWrite(upper), outDir / "Index.htm");
    EXPECT_EQ(files.MapForWrite(dir.string() + "\\missing\\x.htm"), std::nullopt);
    EXPECT_EQ(files.MapForWrite("C:\\homepage\\index.htm"), std::nullopt);
    EXPECT_EQ(files.MapForWrite(outDir.string() + "\\"), std::nullopt);
}

TEST_F(GenFilesTest, RelativeReadsUseTheResourceFolder) {
    FOLIO32_SKIP_WITHOUT_CASE_TWINS(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir / "templates");
    GenFiles here;
    EXPECT_EQ(here.FindForRead("default.hdr.txt"), fs::path("Default.hdr.txt"));
    EXPECT_EQ(files.FindForRead("images\\logo.gif"), dir / "Images" / "Logo.GIF");
    fs::current_path(old);
}

// "C:\homepage" is a folder of drive C: on Windows; on a host without drives it names nothing
// and nothing is made for it.
TEST_F(GenFilesTest, DriveLettersArePathsWhereThereAreDrives) {
    std::error_code ec;
    if (!os::kDriveLetters) {
        EXPECT_EQ(files.FindForRead("C:\\images\\logo.gif"), std::nullopt);
        EXPECT_EQ(files.MapForWrite("C:\\homepage\\index.htm"), std::nullopt);
        EXPECT_TRUE(GenFiles::CreateDestination("C:\\homepage", ec));
        EXPECT_FALSE(fs::exists("C:", ec));
        return;
    }
    std::string root = os::TextOfName(fs::absolute(dir));  // "C:\users\...\folio_gen_..."
    ASSERT_TRUE(GenFiles::HasDriveLetter(root)) << root;
    for (char& c : root) {
        if (c == '/') c = '\\';
    }
    // A name read from the resource folder takes no drive.
    EXPECT_EQ(files.FindForRead(root + "\\IMAGES\\logo.gif"), std::nullopt);
    EXPECT_TRUE(GenFiles::CreateDestination(root + "\\made\\here", ec)) << ec.message();
    EXPECT_TRUE(fs::is_directory(dir / "made" / "here"));
    const std::optional<fs::path> page = files.MapForWrite(root + "\\made\\here\\index.htm");
    ASSERT_TRUE(page);
    EXPECT_TRUE(fs::equivalent(page->parent_path(), dir / "made" / "here"));
    EXPECT_EQ(page->filename(), "index.htm");
    EXPECT_EQ(files.MapForWrite(root.substr(0, 2) + "\\no such folder\\index.htm"), std::nullopt);
}

// Templates, image maps and picture sizes are read only through GenFiles, so that another file
// source (the fuzz targets serve files from memory) sees every read. Nothing is on disk here.
class MemoryFiles final : public GenFiles {
  public:
    using GenFiles::GenFiles;
    bool LoadText(std::string_view path, std::string& out) const override {
        reads.emplace_back(path);
        if (path == "templates\\Default.hdr.txt")
            out = "[@TAG=!][@IMAGE=!][TAG] [IMAGE]\n";
        else if (path == "images\\plan.map")
            out = "#$PATH:images\\\n#$GIF:plan.gif\nrect index.htm 1,2 3,4\n";
        else
            return false;
        return true;
    }
    bool LoadPrefix(std::string_view path, std::size_t count, std::string& out) const override {
        reads.emplace_back(path);
        out = GifHeader(7, 9).substr(0, count);
        return true;
    }
    mutable std::vector<std::string> reads;
};

TEST(GenFilesSource, GeneratorReadsThroughTheGivenFiles) {
    CDocProperties props;
    SiteTree tree;
    auto node = std::make_unique<CNode>(props, true);
    node->m_Info.m_strIcon = "plan.map";
    const SiteItem* home = tree.Insert(nullptr, InsertWhere::AtLast(), "Index", std::move(node));
    CGenerateDlg settings;
    MemoryFiles files(fs::path("/nonexistent"));
    Recorder rec;
    GeneratorProgram program;
    PageGenerator gen(GenerateEnv{tree, props, settings, files, rec, rec, program});
    gen.BeginRun();

    const std::string out = gen.CreateNode(home)->m_strOutput;
    EXPECT_NE(out.find("index "), std::string::npos) << out;
    EXPECT_NE(out.find("<AREA SHAPE=RECT COORDS=\"1,2,3,4\" HREF=index.htm>"), std::string::npos)
        << out;
    EXPECT_NE(out.find("width=7 height=9"), std::string::npos) << out;
    EXPECT_EQ(files.reads, (std::vector<std::string>{"templates\\Default.hdr.txt",
                                                     "images\\plan.map", "images\\plan.gif"}));
    EXPECT_TRUE(rec.messages.empty());
}

// A run given no resource folder: the site's own folder, the current one, the shipped ones, in
// that order, each only when it holds templates.
TEST_F(GenFixture, DefaultResourceFolderTakesTheFirstThatHoldsTemplates) {
    for (const char* folder : {"site", "here", "shipped1", "shipped2", "bare"}) {
        fs::create_directories(dir / folder);
    }
    struct Case {
        std::vector<std::string> withTemplates;
        std::string expected;  // "" for none
    };
    const std::vector<Case> cases = {
        {{"site", "here", "shipped1"}, "site"},
        {{"here", "shipped1"}, "here"},
        {{"shipped2"}, "shipped2"},
        {{"shipped1", "shipped2"}, "shipped1"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        for (const char* folder : {"site", "here", "shipped1", "shipped2"}) {
            fs::remove_all(dir / folder / "templates");
            fs::remove_all(dir / folder / "Templates");
        }
        for (const std::string& folder : c.withTemplates) {
            // A folder named in another case counts, as every resource name does.
            fs::create_directories(dir / folder / (folder == "here" ? "Templates" : "templates"));
        }
        // "bare" holds a file named templates, which is no folder of them.
        std::ofstream(dir / "bare" / "templates") << "x";
        const std::vector<fs::path> shipped = {dir / "bare", dir / "missing", dir / "shipped1",
                                               dir / "shipped2"};
        const std::optional<fs::path> found =
            DefaultResourceFolder(dir / "site" / "site.json", dir / "here", shipped);
        if (c.expected.empty()) {
            EXPECT_FALSE(found) << found->string();
        } else {
            EXPECT_EQ(found, dir / c.expected);
        }
    }
}

}  // namespace
}  // namespace folio::test
