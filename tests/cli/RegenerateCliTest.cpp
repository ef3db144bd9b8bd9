// Generating again: pages and pictures whose bytes would not change are not touched, changed
// ones are replaced, new ones created, a new page that cannot be written completely leaves
// nothing, and --dry-run writes nothing but says what a run would do.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "CliFixture.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

class RegenerateCli : public Folio32Cli {
  protected:
    RunResult Generate(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"generate", "site.json",   "--dest",
                                         "out",      "--resources", FOLIO32_SHARE_DIR};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }
    void CopyExample() {
        fs::copy_file(FOLIO32_SHARE_DIR "/example/site.json", Path("site.json"),
                      fs::copy_options::overwrite_existing);
    }
    // Every file of the output with its modification time and inode.
    std::map<std::string, std::pair<fs::file_time_type, ino_t>> Files() {
        std::map<std::string, std::pair<fs::file_time_type, ino_t>> files;
        for (const auto& e : fs::directory_iterator(Path("out"))) {
            struct stat st {};
            ::stat(e.path().c_str(), &st);
            files[e.path().filename().string()] = {fs::last_write_time(e.path()), st.st_ino};
        }
        return files;
    }
};

TEST_F(RegenerateCli, AnUnchangedSiteTouchesNothingAndAChangedObjectRewritesItsPagesOnly) {
    CopyExample();
    RunResult r = Generate();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "6 pages written, 0 pages unchanged, 14 pictures copied, 0 pictures unchanged\n");
    // Back-date everything, so that a rewrite shows.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& e : fs::directory_iterator(Path("out"))) fs::last_write_time(e.path(), old);
    const auto before = Files();

    const std::string firstLog = r.out;
    r = Generate();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "0 pages written, 6 pages unchanged, 0 pictures copied, 14 pictures unchanged\n");
    EXPECT_EQ(r.out, firstLog);  // the log is the same
    EXPECT_EQ(Files(), before);

    // The text of one section of the members page changes: that page alone is replaced.
    std::string site = Slurp(Path("site.json"));
    const std::size_t at = site.find("Treasurer");
    ASSERT_NE(at, std::string::npos);
    site.replace(at, 9, "Treasurer and archivist");
    Write("site.json", site);
    r = Generate();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "1 page written, 5 pages unchanged, 0 pictures copied, 14 pictures unchanged\n");
    const auto after = Files();
    for (const auto& [name, stamp] : before) {
        EXPECT_EQ(after.at(name) != stamp, name == "members.htm") << name;
    }
    EXPECT_NE(Slurp(Path("out/members.htm")).find("archivist"), std::string::npos);
}

TEST_F(RegenerateCli, DryRunWritesNothingAndSaysWhatWouldChange) {
    CopyExample();
    RunResult r = Generate({"--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(Path("out")));  // not even the folder
    EXPECT_NE(r.out.find("new out\\index.htm\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("new out\\logo.gif\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "Would be: 6 pages written, 0 pages unchanged, 14 pictures copied, 0 "
              "pictures unchanged\n");

    ASSERT_EQ(Generate().status, 0);
    Write("out/news.htm", "edited by hand");
    const std::string edited = Slurp(Path("out/news.htm"));
    r = Generate({"--dry-run"});
    EXPECT_NE(r.out.find("changed out\\news.htm\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unchanged out\\index.htm\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unchanged out\\logo.gif\n"), std::string::npos) << r.out;
    EXPECT_EQ(Slurp(Path("out/news.htm")), edited);
}

TEST_F(RegenerateCli, ANewPageThatCannotBeWrittenWhollyLeavesNothing) {
    CopyExample();
    // Files of at most 1 KiB: the home page is larger.
    const std::string command = "cd " + Quote(dir_.string()) +
                                " && sh -c \"trap '' XFSZ; ulimit -f 1; exec " FOLIO32_BIN_DIR
                                "/folio32 generate site.json --dest out --resources " +
                                std::string(FOLIO32_SHARE_DIR) + " --quiet\" >/dev/null 2>&1";
    fs::create_directories(Path("out"));
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_FALSE(fs::exists(Path("out/index.htm")));
    for (const auto& e : fs::directory_iterator(Path("out"))) {
        EXPECT_LE(fs::file_size(e.path()), 1024u) << e.path();
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace folio
