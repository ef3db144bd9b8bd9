// folio32 check: what it prints, in text and JSON, and its exit statuses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "CliFixture.h"

namespace folio {
namespace {

using ::testing::HasSubstr;
using namespace std::string_view_literals;

// A home page with a sub-page and a section; the sub-page's icon is given per test.
std::string Site(const std::string& icon, const std::string& text = "") {
    // Site builds its JSON by pasting `icon` and `text` into JSON strings without escaping them,
    // so callers write a quote as \" (in C++ source \\\"). The tree is Index → news → summer, and
    // only news carries an icon.
    return R"({"items": [{"tag": "Index", "type": 0, "name": "Home", "text": ")" + text +
           R"(", "info": {"new": false},
      "children": [{"tag": "news", "type": 0, "name": "News", "info": {"icon": ")" +
           icon +
           R"(", "new": false},
        "children": [{"tag": "summer", "type": 1, "name": "Summer", "info": {"new": false}}]}]}]})";
}

// CheckCli gives every test a resource folder holding two templates and three images. Against it,
// a site whose icon is logo.gif and whose texts hold no links passes with no findings.
class CheckCli : public Folio32Cli {
  protected:
    void SetUp() override {
        Folio32Cli::SetUp();
        // The templates are written before any test runs check. A test that needs a different
        // template overwrites the file after SetUp, as the warnings test does with
        // Default.pgh.txt.
        Write(
            "res/templates/Default.hdr.txt",
            "[@TAG=!][@IMAGE=!][@TEXT=!][@LINKS=!]<A NAME=\"[TAG]\"></A>[IMAGE][TEXT]\n[LINKBODY]");
        Write("res/templates/Default.pgh.txt", "[@TAG=!][@LINE=!]<A NAME=\"[TAG]\"></A>[LINE]\n");
        // The sv literals keep the embedded \x00 bytes: Write takes a std::string_view, and a
        // plain const char* would end at the first zero byte.
        Write("res/images/logo.gif", "GIF87a\x05\x00\x07\x00"sv);
        Write("res/images/folio32.jpg", "jpeg");
        Write("res/images/bluerib.gif", "GIF87a\x01\x00\x01\x00"sv);
    }
};

// A sound site leaves both streams empty, so the exit status alone tells "nothing found" apart
// from errors.
TEST_F(CheckCli, SoundSitePrintsNothingAndExitsZero) {
    Write("site.json", Site("logo.gif"));
    const RunResult r = Run({"check", "site.json", "--resources", "res"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(CheckCli, ErrorsExitOneWithOneLineEach) {
    // There are two errors here. Index's text links to old.htm, which is no page of the site, and
    // news names gone.gif, which res/images lacks. Each finding is one line of the form "path:
    // level kind: message". The path is the chain of tags joined by '/', and picture paths are
    // written with backslashes.
    Write("site.json", Site("gone.gif", "<A HREF=\\\"old.htm\\\">old</A>"));
    const RunResult r = Run({"check", "site.json", "--resources", "res"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Index: error broken-link: HREF=\"old.htm\" names no page of this site; generation "
              "writes the link and it leads nowhere\n"
              "Index/news: error missing-picture: images\\gone.gif is not in the resource folder "
              "(looked up without regard to case); generation refers to it and logs \"Unable to "
              "open images\\gone.gif for read.\"\n");
}

// A picture named in a body text comes from the pictures folder, as generation copies it.
TEST_F(CheckCli, APictureOfABodyTextThatTheResourcesLackIsAMissingPicture) {
    // LOGO.gif matches logo.gif only because the lookup ignores case. photo.jpg is absent, so it
    // is the only picture reported.
    Write("site.json",
          Site("logo.gif",
               "<IMG SRC=\\\"LOGO.gif\\\" ALT=\\\"\\\"><IMG SRC=\\\"photo.jpg\\\" ALT=\\\"\\\">"));
    const RunResult r = Run({"check", "site.json", "--resources", "res"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Index: error missing-picture: images\\photo.jpg is not in the resource folder "
              "(looked up without regard to case); its body text shows it, but generation has no "
              "such picture to copy, so the page shows none\n");
    // Photo.JPG differs from photo.jpg in case alone, yet it clears the finding, so the second run
    // exits 0.
    Write("res/images/Photo.JPG", "jpeg");
    EXPECT_EQ(Run({"check", "site.json", "--resources", "res"}).status, 0);
}

TEST_F(CheckCli, WarningsOnlyExitZeroAndJsonIsOneDocument) {
    // The icon is empty, and the paragraph template points LINE at rule.gif, which sits in res
    // itself rather than res/images. The one finding falls on summer, and a warning alone leaves
    // the status at 0.
    Write("site.json", Site(""));
    Write("res/templates/Default.pgh.txt", "[@LINE=rule.gif][LINE]\n");
    Write("res/rule.gif", "GIF87a");
    const RunResult r = Run({"check", "site.json", "--resources", "res", "--format", "json"});
    EXPECT_EQ(r.status, 0);
    // With --format json, the whole of stdout must parse as a single JSON document holding a
    // findings array.
    const nlohmann::json json = nlohmann::json::parse(r.out);
    ASSERT_EQ(json.at("findings").size(), 1u);
    const nlohmann::json& f = json["findings"][0];
    EXPECT_EQ(f.at("path"), "Index/news/summer");
    EXPECT_EQ(f.at("kind"), "missing-alt");
    EXPECT_EQ(f.at("level"), "warning");
    EXPECT_THAT(f.at("message").get<std::string>(), HasSubstr("rule.gif gets no ALT text"));
}

TEST_F(CheckCli, OptionsReachTheCheck) {
    // Index's text links to Index.htm. Pages are written lowercased by default, so the link is
    // broken. --keep-case makes it match, and --html changes the extension, so the link is broken
    // again and the message names Index.html.
    Write("site.json", Site("logo.gif", "<A HREF=\\\"Index.htm\\\">x</A>"));
    // Lowercased by default: the page is written as index.htm.
    EXPECT_EQ(Run({"check", "site.json", "--resources", "res"}).status, 1);
    EXPECT_EQ(Run({"check", "site.json", "--resources", "res", "--keep-case"}).status, 0);
    const RunResult html =
        Run({"check", "site.json", "--resources", "res", "--keep-case", "--html"});
    EXPECT_EQ(html.status, 1);
    EXPECT_THAT(html.out, HasSubstr("as Index.html"));
}

TEST_F(CheckCli, UsageErrorsAndUnreadableSitesExitTwo) {
    Write("site.json", Site("logo.gif"));
    // broken.json is cut off mid-array, and site.txt has an extension that names no known format.
    Write("broken.json", "{\"items\": [");
    Write("site.txt", "");
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // Every case must exit 2 with stdout empty and the given text somewhere in stderr. The last
    // argument labels a failing case.
    const Case cases[] = {
        {{"check"}, "SITE is required"},
        {{"check", "site.txt"}, "unknown format"},
        {{"check", "missing.fol"}, "cannot read"},
        {{"check", "broken.json"}, "cannot read broken.json"},
        {{"check", "site.json", "--format", "xml"}, "--format"},
        {{"check", "site.json", "--expiring", "soon"}, "--expiring"},
        {{"check", "site.json", "--resources", "nowhere"}, "nowhere"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args.back();
        EXPECT_THAT(r.err, HasSubstr(c.err)) << c.args.back();
        EXPECT_EQ(r.out, "") << c.args.back();
    }
}

TEST_F(CheckCli, TextOfTheSiteCannotDriveTheTerminal) {
    // An address that sets the window's title, rings and breaks the line: shown, not obeyed.
    Write("site.json",
          Site("logo.gif", R"(<A HREF=\"\u001b]0;owned\u0007x\r\ny\u007f.htm\">x</A>)"));
    const RunResult r = Run({"check", "site.json", "--resources", "res"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Index: error broken-link: HREF=\"\\x1b]0;owned\\x07x\\x0d\\x0ay\\x7f.htm\" names no "
              "page of this site; generation writes the link and it leads nowhere\n");
}

TEST_F(CheckCli, ExpiredBannersOfTheSavedSiteAreReported) {
    // Stamped at 0 with a 1-day expiry: long past. Generation's load drops the banner, so the
    // check reads the site without expiring it.
    Write("site.json", R"({"properties": {"newImage": "logo.gif"},
      "items": [{"tag": "Index", "type": 0, "name": "Home", "stamp": 0,
                 "info": {"new": true, "expireDays": 1}}]})");
    const RunResult r = Run({"check", "site.json", "--resources", "res"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Index: warning banner-expired: the New banner expired on 1970-01-02 and is still "
              "set; generation leaves it out\n");
}

TEST_F(CheckCli, AnAddressCutOffByTheDeadlineIsNotCheckedRatherThanBroken) {
    // A server that takes connections (the system does, for the listener) and never answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    socklen_t size = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
    Write("site.json", Site("logo.gif", "<A HREF=\\\"" + url + "\\\">x</A>"));
    const auto start = std::chrono::steady_clock::now();
    // The command is built by hand because Run cannot set the environment. It exports
    // XDG_CACHE_HOME, the standard cache location, into the test's own folder before folio32 runs.
    const RunResult r = RunCommand(
        "export XDG_CACHE_HOME=" + Quote(Path("cache").string()) + "; " +
        Command({"check", "site.json", "--resources", "res", "--external", "--deadline", "1"}));
    // The time measured covers the whole child run, start-up included, so staying under 8 seconds
    // shows the 1-second deadline cut the wait short.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(listener);
    EXPECT_LT(seconds, 8.0);  // the address alone would be given 10
    // An address cut off by the deadline is a warning, not a broken link, so the status stays 0
    // and the message quotes the URL.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Index: warning external-not-checked: " + url +
                         " was not checked: the external check's deadline passed before it "
                         "answered; generation writes the link as it stands\n");
    // Both 0 and a word are refused as usage errors, exit 2, and stderr names the option.
    for (const char* bad : {"0", "soon"}) {
        const RunResult usage = Run({"check", "site.json", "--external", "--deadline", bad});
        EXPECT_EQ(usage.status, 2) << bad;
        EXPECT_THAT(usage.err, HasSubstr("--deadline")) << bad;
    }
}

}  // namespace
}  // namespace folio
