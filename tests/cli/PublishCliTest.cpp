// folio32 publish to a local folder, run as a user runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>
#include "CliFixture.h"
#include "platform/FileIo.h"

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

    // Pages whose templates cannot be read are empty: not published.
    fs::create_directories(Path("bare"));
    r = Run({"publish", "site.json", "--to", "www2", "--resources", "bare"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("1 page empty: its template could not be read"));
    EXPECT_THAT(r.err, HasSubstr("nothing was published"));
    EXPECT_FALSE(fs::exists(Path("www2")));

    r = Run({"publish", "site.json", "--to", "sftp://me:secret@example.org/www"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("password"));
}

// A publish killed at any moment (kill -9) leaves a manifest that lists only files that are
// there with its digests, and the rerun sends exactly what is still missing or old.
TEST_F(PublishCli, AKilledPublishLeavesTheTargetConsistentAndTheRerunSendsOnlyWhatIsMissing) {
    const auto writeSite = [&](const std::string& word) {
        std::string site = R"({"items": [{"tag": "Index", "type": 0, "name": "Home", "text": ")" +
                           word + R"(", "info": {"new": false}, "children": [)";
        for (int i = 0; i < 2000; ++i) {
            site += std::string(i ? "," : "") + R"({"tag": "p)" + std::to_string(i) +
                    R"(", "type": 0, "name": "P", "text": ")" + word + "-" + std::to_string(i) +
                    "." + R"(", "info": {"new": false}})";
        }
        Write("site.json", site + "]}]}");
    };
    writeSite("first");
    ASSERT_EQ(Publish({"--quiet"}).status, 0);
    // Killed while generating, and at pages sent early, in the middle and late (pages go in
    // the order of their names).
    const char* pages[] = {"", "p0.htm", "p1234.htm", "p1999.htm", "p8.htm"};
    for (std::size_t k = 0; k < std::size(pages); ++k) {
        const std::string word = "round" + std::to_string(k);
        writeSite(word);
        RunCommand(
            "cd " + Quote(dir_.string()) +
            " && { " FOLIO32_BIN_DIR
            "/folio32 publish site.json --to www --resources res --quiet & echo $! > pid; }");
        const pid_t pid = std::stoi(Slurp(Path("pid")));
        const std::string page = pages[k];
        for (int wait = 0; wait < 2000 && !page.empty(); ++wait) {
            const fs::path p = Path("www/" + page);
            std::string text;
            std::string error;
            if (ReadWholeFile(p, text, error) && text.find(word) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The manifest never names a file that is not there as it says.
        const nlohmann::json manifest =
            nlohmann::json::parse(Slurp(Path("www/.folio32-manifest.json")));
        for (const auto& f : manifest["files"]) {
            const fs::path p = Path("www/" + f["path"].get<std::string>());
            ASSERT_TRUE(fs::exists(p)) << pages[k] << ": " << p;
            EXPECT_EQ(fs::file_size(p), f["size"].get<std::uint64_t>()) << pages[k] << ": " << p;
        }
        int old = 0;
        for (int i = 0; i < 2000; ++i) {
            const fs::path p = Path("www/p" + std::to_string(i) + ".htm");
            if (!fs::exists(p) ||
                Slurp(p).find(word + "-" + std::to_string(i) + ".") == std::string::npos) {
                ++old;
            }
        }
        if (Slurp(Path("www/index.htm")).find(word) == std::string::npos) ++old;
        const RunResult rerun = Publish();
        ASSERT_EQ(rerun.status, 0) << rerun.err;
        EXPECT_THAT(rerun.err,
                    HasSubstr(std::to_string(old) + (old == 1 ? " file" : " files") + " sent"))
            << "killed at " << pages[k];
        for (const auto& e : fs::directory_iterator(Path("www"))) {
            EXPECT_EQ(e.path().filename().string().rfind(".folio32-part-", 0), std::string::npos)
                << e.path();
        }
    }
}

}  // namespace
}  // namespace folio
