// What the command line's writers do to the site they read and write back: the file keeps its
// permissions, a read-only one is refused, and one that another program changed after the
// read is not overwritten.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CliFixture.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

// Every writer that replaces the site it read, and its status for a site it cannot write.
struct InPlaceWriter {
    const char* file;
    std::vector<std::string> args;
    int cannotWrite;
};
const InPlaceWriter kWriters[] = {
    {"site.json", {"replace", "site.json", "Chess Club", "Club of Chess"}, 2},
    {"site.fol", {"replace", "site.fol", "Chess Club", "Club", "--output", "./site.fol"}, 2},
    {"site.fol", {"rename", "site.fol", "Index/news", "events"}, 2},
    {"site.fol", {"convert", "site.fol", "site.fol"}, 1},
    {"site.json", {"convert", "site.json", "site.json"}, 1},
};

class SaveSafetyCli : public Folio32Cli {
  protected:
    void SetUp() override {
        Folio32Cli::SetUp();
        const std::string json = Slurp(FOLIO32_SHARE_DIR "/example/site.json");
        Write("site.json", json);
        ASSERT_EQ(Run({"convert", "site.json", "site.fol"}).status, 0);
        originals_ = {{"site.json", json}, {"site.fol", Slurp(Path("site.fol"))}};
    }
    // The site as it was at the start, writable.
    void Restore(const std::string& file) const {
        fs::permissions(Path(file), fs::perms(0644));
        Write(file, originals_.at(file));
    }
    mode_t Mode(const std::string& file) const {
        struct stat st {};
        EXPECT_EQ(::stat(Path(file).c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    std::map<std::string, std::string> originals_;
};

TEST_F(SaveSafetyCli, TheSiteKeepsItsPermissionsAndAReadOnlyOneIsRefused) {
    for (const InPlaceWriter& w : kWriters) {
        SCOPED_TRACE(w.args[0] + " " + w.file);
        Restore(w.file);
        fs::permissions(Path(w.file), fs::perms(0640));
        const RunResult r = Run(w.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Mode(w.file), 0640u);

        Restore(w.file);
        fs::permissions(Path(w.file), fs::perms(0444));
        const RunResult refused = Run(w.args);
        EXPECT_EQ(refused.status, w.cannotWrite);
        EXPECT_NE(
            refused.err.find(std::string(w.file) + ": the file is read-only; it was not changed"),
            std::string::npos)
            << refused.err;
        EXPECT_EQ(Slurp(Path(w.file)), originals_.at(w.file));
        EXPECT_EQ(Mode(w.file), 0444u);
    }
}

// Another program appends to the site while folio32 writes it (see ChangeOnSync.cpp): a writer
// that replaces the site stops with status 2 and leaves that program's change; a writer whose
// output is another file goes on.
TEST_F(SaveSafetyCli, AnInPlaceSaveStopsWhenAnotherProgramChangedTheSite) {
    struct Case {
        const char* file;
        std::vector<std::string> args;
        int status;
    };
    std::vector<Case> cases;
    for (const InPlaceWriter& w : kWriters) cases.push_back({w.file, w.args, 2});
    cases.push_back(
        {"site.json", {"replace", "site.json", "Chess", "Go", "--output", "out.json"}, 0});
    cases.push_back({"site.fol", {"convert", "site.fol", "out.fol"}, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        Restore(c.file);
        const RunResult r = RunCommand("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" +
                                       Quote(FOLIO32_CHANGE_ON_SYNC_LIB) +
                                       " FOLIO32_CHANGE_ON_SYNC=" + Quote(Path(c.file).string()) +
                                       " sh -c " + Quote(Command(c.args)));
        EXPECT_EQ(r.status, c.status) << r.err;
        // The other program's change stays whole.
        EXPECT_EQ(Slurp(Path(c.file)), originals_.at(c.file) + "\n");
        if (c.status == 2) {
            EXPECT_NE(r.err.find(c.file + std::string(": another program changed the file since "
                                                      "it was read or saved here; it was not "
                                                      "overwritten")),
                      std::string::npos)
                << r.err;
        }
    }
}

}  // namespace
}  // namespace folio
