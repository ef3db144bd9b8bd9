// folio32 publish to a local folder, run as a user runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "CliFixture.h"

namespace folio {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class PublishCli : public Folio32Cli {
  protected:
    void SetUp() override {
        Folio32Cli::SetUp();
        // The staging folder and the trash stay inside the test's folder.
        setenv("XDG_CACHE_HOME", Path("cache").c_str(), 1);
        setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
        Write("res/templates/Default.hdr.txt", "[@TAG=!][@TEXT=!]<H1>[TAG]</H1>[TEXT]\n[LINKBODY]");
        Write("res/templates/Default.pgh.txt", "[@TAG=!]<A NAME=\"[TAG]\"></A>\n");
        Write("res/images/folio32.jpg", "jpeg");
        Write("res/images/bluerib.gif", std::string_view("GIF87a\x01\x00\x01\x00", 10));
        WriteSite("Welcome");
    }
    void WriteSite(const std::string& text, bool withNews = true) {
        std::string site = R"({"items": [{"tag": "Index", "type": 0, "name": "Home", "text": ")" +
                           text + R"(", "info": {"new": false}, "children": [)";
        if (withNews) {
            site += R"({"tag": "news", "type": 0, "name": "News", "info": {"new": false}})";
        }
        site += "]}]}";
        Write("site.json", site);
    }
    RunResult Publish(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"publish", "site.json",   "--to",
                                         "www",     "--resources", "res"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }
};

TEST_F(PublishCli, PublishesSendsOnlyWhatChangedAndKeepsWhatItDidNotPut) {
    RunResult r = Publish();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("4 files sent"));
    EXPECT_THAT(Slurp(Path("www/index.htm")), HasSubstr("Welcome"));
    EXPECT_TRUE(fs::exists(Path("www/.folio32-manifest.json")));

    // The host's and the user's own files, put there by hand.
    Write("www/CNAME", "example.org");
    Write("www/.htaccess", "Options -Indexes");
    r = Publish();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("0 files sent (0 bytes), 4 unchanged, 0 deleted, 2 left alone"));

    WriteSite("Changed", false);
    r = Publish({"--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "changed index.htm (changed since the last publish)\n"
              "unchanged bluerib.gif\nunchanged folio32.jpg\n"
              "delete news.htm (no longer generated)\n"
              "keep .htaccess (not put there by Folio32)\nkeep CNAME (not put there by Folio32)\n");
    EXPECT_THAT(Slurp(Path("www/index.htm")), HasSubstr("Welcome")) << "a dry run changes nothing";

    r = Publish({"--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"sent\":1,\"bytes\":" + std::to_string(fs::file_size(Path("www/index.htm"))) +
                  ",\"unchanged\":2,\"deleted\":1,\"kept\":2,\"failed\":0,\"cancelled\":false,"
                  "\"failures\":[]}\n");
    EXPECT_THAT(Slurp(Path("www/index.htm")), HasSubstr("Changed"));
    EXPECT_FALSE(fs::exists(Path("www/news.htm")));
    EXPECT_TRUE(fs::exists(Path("data/Trash/files/news.htm"))) << "deleted into the trash";
    EXPECT_EQ(Slurp(Path("www/CNAME")), "example.org");
    EXPECT_EQ(Slurp(Path("www/.htaccess")), "Options -Indexes");
}

TEST_F(PublishCli, RefusesWhatCouldLoseFiles) {
    Write("www/CNAME", "example.org");
    RunResult r = Publish();
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("the target holds 1 file and no manifest"));
    EXPECT_THAT(r.err, HasSubstr("CNAME"));
    EXPECT_FALSE(fs::exists(Path("www/index.htm")));

    r = Publish({"--adopt"});
    ASSERT_EQ(r.status, 0) << r.err;

    WriteSite("Home", false);
    r = Publish({"--max-deletes", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("would delete 1 files, more than --max-deletes (0)"));
    EXPECT_THAT(r.err, HasSubstr("news.htm"));
    EXPECT_TRUE(fs::exists(Path("www/news.htm")));
    r = Publish({"--max-deletes", "0", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(Path("www/news.htm")));

    Write("www/.folio32-manifest.json",
          "{\"folio32-manifest\": 1, \"files\": [{\"path\": "
          "\"../site.json\", \"size\": 1, \"sha256\": \"00\"}]}");
    r = Publish();
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("cannot be read (files[0]"));
    EXPECT_TRUE(fs::exists(Path("site.json")));

    r = Run({"publish", "site.json", "--to", "sftp://me@example.org/www"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("local folders only"));
}

}  // namespace
}  // namespace folio
