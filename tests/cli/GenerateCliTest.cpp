// folio32 generate: the options, what goes to standard output and error, the exit statuses, and
// the shipped example site.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "CliFixture.h"
#include "HtmlValidator.h"

namespace folio {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// A home page with an icon, a sub-page whose tag has a Windows-1252 letter, and a section.
constexpr const char* kSite = R"({
  "items": [{
    "tag": "Index", "type": 0, "name": "Home", "info": {"icon": "LOGO.GIF"},
    "children": [
      {"tag": "Caf\u00e9", "type": 0, "name": "Caf\u00e9"},
      {"tag": "about", "type": 1, "name": "About"}
    ]
  }],
  "generate": {"destDir": "site-out"}
})";

class GenerateCli : public Folio32Cli {
  protected:
    void SetUp() override {
        Folio32Cli::SetUp();
        Write("site.json", kSite);
        Write("res/templates/Default.hdr.txt",
              "[@TAG=!][@HOME=!][@IMAGE=!][@LINKS=!]\n<P>[TAG] [HOME] [IMAGE]</P>\n[LINKBODY]");
        Write("res/templates/Default.pgh.txt", "[@TAG=!]<A NAME=\"[TAG]\"></A>\n");
        Write("res/images/logo.gif", "GIF87a\x05\x00\x07\x00"sv);
        Write("res/images/folio32.jpg", "jpeg");
        Write("res/images/bluerib.gif", "GIF87a\x01\x00\x01\x00"sv);
    }
};

TEST_F(GenerateCli, DoneRunPrintsTheLogWithLfAndExitsZero) {
    const RunResult r = Run({"generate", "site.json", "--dest", "out", "--resources", "res"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Generating... out\\index.htm\n"
              "Parsing template file: templates\\Default.hdr.txt\n"
              "Parsing template file: templates\\Default.pgh.txt\n"
              "Generating... out\\caf\xE9.htm\n"
              "Parsing template file: templates\\Default.hdr.txt\n"
              "Copying file images\\LOGO.GIF to out\\logo.gif\n"
              "Copying file images\\folio32.jpg to out\\folio32.jpg\n"
              "Copying file images\\bluerib.gif to out\\bluerib.gif\n");
    // Standard error is not a terminal: no progress bar and no beep; the summary line.
    EXPECT_EQ(r.err,
              "2 pages written, 0 pages unchanged, 3 pictures copied, 0 pictures unchanged\n");
    EXPECT_EQ(Slurp(Path("out/index.htm")),
              "<P>index index.htm#main <IMG SRC=\"logo.gif\" ALT=\"Home\" border=0  width=5 "
              "height=7 ></P>\r\n<A NAME=\"about\"></A>\r\n");
    EXPECT_TRUE(fs::exists(Path("out/caf\xE9.htm")));
    EXPECT_EQ(Slurp(Path("out/logo.gif")), Slurp(Path("res/images/logo.gif")));
}

TEST_F(GenerateCli, OptionsChooseExtensionAndCase) {
    struct Case {
        std::vector<std::string> options;
        std::string page;
        std::string home;
        std::string picture;
    };
    const std::vector<Case> cases = {
        {{}, "index.htm", "index.htm#main", "logo.gif"},
        {{"--html"}, "index.html", "index.html#main", "logo.gif"},
        {{"--keep-case"}, "Index.htm", "Index.htm#main", "LOGO.GIF"},
        {{"--keep-case", "--html"}, "Index.html", "Index.html#main", "LOGO.GIF"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dest = "out" + std::to_string(++n);
        std::vector<std::string> args = {"generate", "site.json",   "--dest",
                                         dest,       "--resources", "res"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(Path(dest))) {
            files.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(files.size(), 5u) << c.page;  // two pages, three pictures
        const std::string page = Slurp(Path(dest) / c.page);
        EXPECT_NE(page.find(" " + c.home + " "), std::string::npos) << page;
        EXPECT_NE(page.find("SRC=\"" + c.picture + "\""), std::string::npos) << page;
        EXPECT_TRUE(fs::exists(Path(dest) / c.picture)) << c.picture;
    }
}

TEST_F(GenerateCli, DestinationOfTheSiteOrOfTheCommandLine) {
    const std::string before = Slurp(Path("site.json"));

    // --dest creates what it names, however deep, and leaves the site file alone.
    RunResult r = Run({"generate", "site.json", "--dest", "new\\deeper", "--resources", "res"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(Path("new/deeper/index.htm")));
    EXPECT_EQ(Slurp(Path("site.json")), before);

    // Without --dest the site's own destination is used, and it must exist already.
    r = Run({"generate", "site.json", "--resources", "res"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(Path("site-out")));
    fs::create_directory(Path("site-out"));
    r = Run({"generate", "site.json", "--resources", "res"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(Path("site-out/index.htm")));
}

TEST_F(GenerateCli, AbortedRunExitsOneWithMessageLines) {
    // A new document's destination names a drive, which nothing on this host is.
    Write("drive.json",
          R"({"items": [{"tag": "Index"}], "generate": {"destDir": "C:\\homepage"}})");
    const RunResult r = Run({"generate", "drive.json", "--resources", "res"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Generating... C:\\homepage\\index.htm\n");
    EXPECT_EQ(r.err,
              "CreatePage() ERROR: Unable to open destination file C:\\homepage\\index.htm\n"
              "OnDogenerte(): Fatal error. Processing aborted.\n"
              "0 pages written, 0 pages unchanged, 0 pictures copied, 0 pictures unchanged, 1 "
              "page not written, 0 pictures not written\n");
}

// A picture that cannot be written fails the run (status 1) and is counted in the summary line;
// the pages and the other pictures are still written.
TEST_F(GenerateCli, APictureThatCannotBeWrittenExitsOne) {
    Write("out/folio32.jpg/in-the-way", "a folder stands where the picture goes");
    const RunResult r = Run({"generate", "site.json", "--dest", "out", "--resources", "res"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Unable to open out\\folio32.jpg for write.\n"), std::string::npos);
    EXPECT_EQ(r.err,
              "2 pages written, 0 pages unchanged, 2 pictures copied, 0 pictures unchanged, 0 "
              "pages not written, 1 picture not written\n");
    EXPECT_EQ(Slurp(Path("out/bluerib.gif")), "GIF87a\x01\x00\x01\x00"sv);
}

TEST_F(GenerateCli, PagesSharingAFileExitOneAndWriteNothing) {
    Write("twins.json", R"({"items": [{"tag": "Index", "children": [
        {"tag": "news"}, {"tag": "sitemap", "children": [{"tag": "NEWS"}]}]}]})");
    const RunResult r = Run({"generate", "twins.json", "--dest", "out", "--resources", "res"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The pages Index/news and Index/sitemap/NEWS would both be written to "
                         "out\\news.htm"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(Path("out")));
}

// A page whose template cannot be read is written empty and the run goes on, but it did not
// make the site: the summary says how many pages are empty and why, and the status is 1.
TEST_F(GenerateCli, UnreadTemplatesFailTheRunAndTheSummarySaysWhy) {
    fs::create_directory(Path("bare"));
    Write("one.json", R"({"items": [{"tag": "Index", "children": [{"tag": "news", "info": )"
                      R"({"template": "Gone"}}]}]})");
    Write("para.json", R"({"items": [{"tag": "Index", "children": [{"tag": "p", "type": 1, )"
                       R"("info": {"template": "Gone"}}]}]})");
    struct Case {
        std::vector<std::string> args;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {{"site.json", "--resources", "bare"},
         "2 pages written, 0 pages unchanged, 0 pictures copied, 0 pictures unchanged; 2 pages "
         "empty: their templates could not be read from bare\n"},
        {{"one.json", "--resources", "res"},
         "2 pages written, 0 pages unchanged, 2 pictures copied, 0 pictures unchanged; 1 page "
         "empty: its template could not be read from res\n"},
        {{"para.json", "--resources", "res"},
         "1 page written, 0 pages unchanged, 2 pictures copied, 0 pictures unchanged; 1 "
         "template could not be read from res: the objects that use it are empty\n"},
        {{"site.json", "--resources", "bare", "--quiet"}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dest = "out" + std::to_string(++n);
        std::vector<std::string> args = {"generate", "--dest", dest};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_NE(r.err.find("CreateNode() ERROR: Unable to open template file: "),
                  std::string::npos);
        EXPECT_TRUE(r.err.ends_with(c.summary)) << r.err;
        EXPECT_TRUE(fs::exists(Path(dest) / "index.htm")) << c.args[0];
    }
    EXPECT_EQ(Slurp(Path("out1/index.htm")), "");
}

// Without --resources a run reads the site's own folder when it holds templates, else the
// current folder when it does, else the templates shipped with the program: a run from any
// folder makes the site's pages, not empty ones.
TEST_F(GenerateCli, ResourcesDefaultToTheSiteFolderTheCurrentOneOrTheShippedOnes) {
    Write("elsewhere/site.json", kSite);
    Write("mine/site.json", kSite);
    Write("mine/templates/Default.hdr.txt", "the site's own");
    ASSERT_EQ(Run({"generate", "elsewhere/site.json", "--dest", "shipped", "--resources",
                   FOLIO32_SHARE_DIR})
                  .status,
              0);

    RunResult r = Run({"generate", "elsewhere/site.json", "--dest", "out1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("empty"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(Path("out1/index.htm")), Slurp(Path("shipped/index.htm")));

    r = Run({"generate", "mine/site.json", "--dest", "out2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Path("out2/index.htm")), "the site's own");

    fs::rename(Path("res/templates"), Path("templates"));
    r = Run({"generate", "elsewhere/site.json", "--dest", "out3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Slurp(Path("out3/index.htm")).find("index.htm#main"), std::string::npos);
    r = Run({"generate", "mine/site.json", "--dest", "out4"});
    EXPECT_EQ(Slurp(Path("out4/index.htm")), "the site's own");
}

// Installed, the program finds the shipped resources beside itself, wherever the prefix lies.
TEST_F(GenerateCli, AnInstalledProgramReadsItsOwnShare) {
    fs::create_directories(Path("prefix/bin"));
    fs::copy_file(FOLIO32_BIN_DIR "/folio32", Path("prefix/bin/folio32"));
    Write("prefix/share/folio32/templates/Default.hdr.txt", "installed");
    Write("elsewhere.json", kSite);
    const RunResult r = RunCommand("cd " + Quote(dir_.string()) +
                                   " && prefix/bin/folio32 generate elsewhere.json --dest out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Path("out/index.htm")), "installed");
}

TEST_F(GenerateCli, UnreadableSiteOrBadCommandLineExitsTwo) {
    Write("broken.json", "{\"items\": [\n{\"tag\": }]}");
    Write("cut.fol", "\x05\x00\x00\x00Ren"sv);
    Write("site.txt", kSite);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"broken.json"}, "broken.json: items[0].tag: parse error at line 2"},
        {{"cut.fol"}, "cut.fol: offset "},
        {{"missing.FOL"}, "missing.FOL"},
        {{"site.txt"}, "site.txt: unknown format"},
        {{}, "SITE is required"},
        {{"site.json", "--resources", "nosuch"}, "nosuch"},
        {{"site.json", "--colour"}, "--colour"},
        {{"site.json", "extra.json"}, "extra.json"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"generate", "--dest", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_FALSE(fs::exists(Path("out"))) << c.message;
    }
}

TEST_F(GenerateCli, SiteDocumentInAnyCase) {
    ASSERT_EQ(Run({"convert", "site.json", "SITE.FOL"}).status, 0);
    const RunResult r = Run({"generate", "SITE.FOL", "--dest", "out", "--resources", "res"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(Path("out/index.htm")));
}

// Run under `script`, standard error is a terminal: the bar is drawn with carriage returns and
// the run ends with a beep; --quiet turns both off. The log never gets any of it.
TEST_F(GenerateCli, ProgressBarAndBeepOnlyOnATerminal) {
    if (std::system("script --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script";
    for (const bool quiet : {false, true}) {
        std::string command =
            Command({"generate", "site.json", "--dest", "out", "--resources", "res"});
        if (quiet) command += " --quiet";
        command += " >log.txt";
        const std::string outer = "script -qec " + Quote(command) + " " +
                                  Quote(Path("terminal.txt").string()) + " >/dev/null";
        const int raw = std::system(outer.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << outer;
        const std::string terminal = Slurp(Path("terminal.txt"));
        EXPECT_EQ(terminal.find("\r[") != std::string::npos, !quiet) << terminal;
        EXPECT_EQ(terminal.find('\a') != std::string::npos, !quiet) << terminal;
        const std::string log = Slurp(Path("log.txt"));
        EXPECT_EQ(log.find_first_of("\r\a["), std::string::npos) << log;
        EXPECT_NE(log.find("Generating... out\\index.htm\n"), std::string::npos) << log;
    }
}

// The example site that ships, with the templates and pictures that ship: every page passes
// tidy, in both file types.
TEST_F(GenerateCli, ShippedExampleGeneratesPagesThatTidyAccepts) {
    const bool haveTidy = std::system("tidy -v >/dev/null 2>&1") == 0;
    for (const std::string ext : {".htm", ".html"}) {
        const std::string dest = "example" + ext;
        std::vector<std::string> args = {"generate",    FOLIO32_SHARE_DIR "/example/site.json",
                                         "--dest",      dest,
                                         "--resources", FOLIO32_SHARE_DIR};
        if (ext == ".html") args.push_back("--html");
        const RunResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err,
                  "6 pages written, 0 pages unchanged, 14 pictures copied, 0 pictures unchanged\n");
        EXPECT_EQ(r.out.find("Unable"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("macro"), std::string::npos) << r.out;
        EXPECT_TRUE(fs::exists(Path(dest) / ("index" + ext)));
        if (!haveTidy) continue;
        for (const auto& entry : fs::directory_iterator(Path(dest))) {
            if (entry.path().extension() != ext) continue;
            const fs::path report = Path("tidy.txt");
            const int raw =
                std::system(("tidy -win1252 -errors -quiet " + Quote(entry.path().string()) +
                             " >/dev/null 2>" + Quote(report.string()))
                                .c_str());
            const std::string text = Slurp(report);
            // tidy exits with 1 for warnings, 2 for errors.
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) < 2) << entry.path() << "\n" << text;
            EXPECT_EQ(text.find("Error:"), std::string::npos) << entry.path() << "\n" << text;
        }
    }
    if (!haveTidy) GTEST_SKIP() << "tidy is not installed";
}

// The example that ships, generated as `make example` does: with --accessible every page is
// valid HTML 4.01 Transitional; without it, the validator finds only what the fixed patterns
// force (pictures without ALT, unquoted map targets, empty nested contents lists).
TEST_F(GenerateCli, ShippedExampleValidatesInTheAccessibleForm) {
    const std::vector<std::string> forced = {
        "required attribute \"ALT\" not specified",
        "an attribute value must be a literal unless it contains only name characters",
        "end tag for \"UL\" which is not finished"};
    for (const bool accessible : {true, false}) {
        const std::string dest = accessible ? "accessible" : "plain";
        std::vector<std::string> args = {"generate",    FOLIO32_SHARE_DIR "/example/site.json",
                                         "--dest",      dest,
                                         "--resources", FOLIO32_SHARE_DIR};
        if (accessible) args.push_back("--accessible");
        const RunResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        int pages = 0, errors = 0;
        for (const auto& entry : fs::directory_iterator(Path(dest))) {
            if (entry.path().extension() != ".htm") continue;
            ++pages;
            const test::ValidationReport report = test::ValidateHtml401(entry.path());
            ASSERT_TRUE(report.ran) << report.problem;
            for (const std::string& e : report.errors) {
                ++errors;
                if (accessible) {
                    ADD_FAILURE() << entry.path().filename() << ":" << e;
                } else {
                    EXPECT_NE(std::find(forced.begin(), forced.end(), test::ErrorMessage(e)),
                              forced.end())
                        << entry.path().filename() << ":" << e;
                }
            }
        }
        EXPECT_EQ(pages, 6);
        if (!accessible) {
            EXPECT_GT(errors, 0);
        }
    }
}

// The command lines need no display: generate and convert run with no display named at all.
TEST_F(GenerateCli, GenerateAndConvertNeedNoDisplay) {
    const auto withoutDisplay = [this](const std::vector<std::string>& args) {
        std::string command = Command(args);
        command.insert(command.find("&& ") + 3,
                       "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ");
        return command + " >/dev/null 2>&1";
    };
    const std::string site = FOLIO32_SHARE_DIR "/example/site.json";
    EXPECT_EQ(std::system(withoutDisplay({"generate", site, "--dest", "out", "--resources",
                                          FOLIO32_SHARE_DIR, "--quiet"})
                              .c_str()),
              0);
    EXPECT_TRUE(fs::exists(Path("out") / "index.htm"));
    EXPECT_EQ(std::system(withoutDisplay({"convert", site, "copy.fol"}).c_str()), 0);
    EXPECT_TRUE(fs::exists(Path("copy.fol")));
}

// folio32 --register: the desktop entry, the Folio Document type of *.fol and the icon go into
// the user's data folder, and the entry starts this program with the file.
TEST_F(GenerateCli, RegisterWritesTheDesktopEntryTheTypeAndTheIcon) {
    if (!fs::exists(FOLIO32_BIN_DIR "/folio32-editor")) {
        GTEST_SKIP() << "the registration is the editor's, and this build has no windows "
                        "(FOLIO32_QT=OFF)";
    }
    std::string command = Command({"--register"});
    command.insert(command.find("&& ") + 3,
                   "env XDG_DATA_HOME=" + Quote(Path("data").string()) + " ");
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0);
    const std::string desktop = Slurp(Path("data/applications/folio32.desktop"));
    EXPECT_NE(desktop.find("MimeType=application/x-folio32-document;"), std::string::npos);
    EXPECT_NE(desktop.find("/folio32\" %f"), std::string::npos) << desktop;
    EXPECT_NE(Slurp(Path("data/mime/packages/folio32.xml")).find("*.fol"), std::string::npos);
    EXPECT_TRUE(fs::exists(Path("data/icons/hicolor/128x128/apps/folio32.png")));
}

}  // namespace
}  // namespace folio
