// What survives a power loss: a saved site document and the emulated registry reach the disk
// before they replace the previous file (the data flushed, renamed, then the folder flushed), as
// databases do; generated pages, which the next run makes again, are not flushed. Seen in the
// system calls of the real programs, traced with strace.
#include <sstream>

#include "CliFixture.h"

namespace folio {
namespace {

struct Trace {
    std::vector<std::string> lines;

    // The index of the first line that holds all of `parts`, from `from` on; -1 when none.
    int Find(std::initializer_list<std::string_view> parts, int from = 0) const {
        for (int i = from; i < static_cast<int>(lines.size()); ++i) {
            bool all = true;
            for (std::string_view p : parts) all = all && lines[i].find(p) != std::string::npos;
            if (all) return i;
        }
        return -1;
    }
    int Count(std::string_view part) const {
        int n = 0;
        for (const std::string& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
};

class Durability : public Folio32Cli {
  protected:
    // Runs `command` (a shell command) under strace; its fsync and rename calls. (In the
    // sanitizer build the leak check is off for it: it cannot work under ptrace.)
    Trace Traced(const std::string& command) {
        const std::string run = "cd " + Quote(dir_.string()) +
                                " && ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o trace.txt -e "
                                "trace=fsync,fdatasync,rename,"
                                "renameat,renameat2 " +
                                command + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(run.c_str()), 0) << run;
        Trace trace;
        std::istringstream in(Slurp(Path("trace.txt")));
        for (std::string line; std::getline(in, line);) trace.lines.push_back(line);
        return trace;
    }
    void ExpectDurableReplace(const Trace& trace, const std::string& target) {
        // The new bytes flushed, the temporary renamed over the file, the folder flushed.
        const int rename = trace.Find({"rename", "\"" + target + "\""});
        ASSERT_GE(rename, 0) << target;
        EXPECT_GE(trace.Find({"fsync("}), 0);
        EXPECT_LT(trace.Find({"fsync("}), rename) << target;
        EXPECT_GT(trace.Find({"fsync("}, rename), rename) << target;
    }
};

TEST_F(Durability, SiteDocumentsAndTheRegistryReachTheDiskPagesNeedNot) {
    ASSERT_EQ(std::system("strace -V >/dev/null 2>&1"), 0)
        << "strace is needed (tools/install-deps.sh)";
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    }
    const std::string folio32 = Quote(FOLIO32_BIN_DIR "/folio32");
    const std::string site = Quote(FOLIO32_SHARE_DIR "/example/site.json");

    ExpectDurableReplace(Traced(folio32 + " convert " + site + " " + Quote(Path("site.fol"))),
                         Path("site.fol").string());

    const Trace pages = Traced(folio32 + " generate " + site + " --dest out --resources " +
                               Quote(FOLIO32_SHARE_DIR) + " --quiet");
    EXPECT_EQ(pages.Count("fsync("), 0);

    const std::string winroot = "env FOLIO32_WINROOT=root " + Quote(FOLIO32_BIN_DIR "/winroot");
    ASSERT_EQ(std::system(
                  ("cd " + Quote(dir_.string()) + " && " + winroot + " create >/dev/null").c_str()),
              0);
    const Trace reg = Traced(winroot + " reg set 'HKEY_CURRENT_USER\\Software\\Folio' Name Demo");
    ExpectDurableReplace(reg, Path("root/registry.reg").string());
}

}  // namespace
}  // namespace folio
