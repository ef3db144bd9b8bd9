// A search through a large site in a process of its own: builds a site of N objects in memory
// (1,000 pages of 999 paragraphs by default: 1,000,000 objects with tags, titles of about 15
// characters and body texts of about 75), then searches all three fields and prints the number
// of matches and the search's own time in milliseconds (the fastest and the median of SEARCHES
// searches, 1 by default). With `none` it only builds the site, so that a pair of
// whole-process timings (a search against none) gives the search's cost too.
//
//   bench_find none|plain|regex [OBJECTS [SEARCHES]]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "find/SiteSearch.h"
#include "site/DocProperties.h"

namespace {

// Body texts cycle through these sentences, with the object's number in each.
constexpr const char* kSentences[] = {
    "<p>Round %d of the club championship is played on Tuesday in the back room.</p>\r\n",
    "<p>Meet us at the Caf\xE9 Zentral for game %d; beginners are welcome.</p>\r\n",
    "<p>Problem %d: White to move and mate in two. Send your answer by Friday.</p>\r\n",
    "<p>The junior group analysed opening %d on Saturday morning.</p>\r\n",
    "<p>League match %d: our second team drew 4-4 away at Hauptstra\xDF"
    "e.</p>\r\n",
    "<p>Board %d of the simultaneous exhibition ended in a quick draw.</p>\r\n",
    "<p>Entry fee for tournament %d is \x80 10, juniors \x80 5.</p>\r\n",
};

double CpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BuildSite(folio::SiteTree& tree, int objects) {
    const folio::CDocProperties defaults;
    auto node = [&defaults](std::int32_t type, int n) {
        auto made = folio::NewObjectNode(defaults, type, 0);
        char text[200];
        const int k = n % 7;
        std::snprintf(text, sizeof text, kSentences[k], n);
        made->m_strText = text;
        std::snprintf(text, sizeof text, "%s %d", k == 1 ? "Caf\xE9 evening" : "Club news", n);
        made->m_strName = text;
        return made;
    };
    folio::SiteItem* root =
        tree.Insert(nullptr, folio::InsertWhere::AtLast(), "Index", node(folio::NODE_PAGE, 0));
    int n = 1;
    for (int page = 0; n < objects; ++page) {
        folio::SiteItem* p =
            tree.Insert(root, folio::InsertWhere::AtLast(), "page" + std::to_string(page),
                        node(folio::NODE_PAGE, n++));
        for (int child = 0; child < 999 && n < objects; ++child) {
            tree.Insert(p, folio::InsertWhere::AtLast(), "p" + std::to_string(child),
                        node(folio::NODE_PARAGRAPH, n++));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc >= 2 ? argv[1] : "";
    const bool none = std::strcmp(mode, "none") == 0;
    const bool regex = std::strcmp(mode, "regex") == 0;
    if (argc < 2 || argc > 4 || (!none && !regex && std::strcmp(mode, "plain") != 0)) {
        std::fprintf(stderr, "usage: %s none|plain|regex [OBJECTS [SEARCHES]]\n", argv[0]);
        return 2;
    }
    const int objects = argc >= 3 ? std::atoi(argv[2]) : 1000000;
    const int repeats = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 1;
    auto* tree = new folio::SiteTree;  // never freed: the process ends after the search
    BuildSite(*tree, objects);
    if (none) std::_Exit(0);

    std::string error;
    // Both find the café (in 1 object in 7, in title and text); the expression has to try
    // every "C" of every text.
    auto pattern = regex ? folio::TextPattern::Compile("Caf. Z\\w+|Caf\xE9 e\\w+", {true}, error)
                         : folio::TextPattern::Compile("caf\xE9", {}, error);
    if (!pattern) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Each search timed by the wall clock and by the process's CPU time (which other programs
    // on a shared machine disturb least); the fastest and the median are printed.
    std::vector<double> wall;
    std::vector<double> cpu;
    std::size_t matches = 0;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuMilliseconds();
        const folio::SiteSearchResult result =
            folio::FindInSite(*tree, *pattern, folio::kAllFields);
        cpu.push_back(CpuMilliseconds() - cpuStart);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        matches = result.matches.size();
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf(
        "%s: %zu matches in %d objects; wall %.1f ms fastest, %.1f median; cpu %.1f ms "
        "fastest, %.1f median (%d searches)\n",
        mode, matches, objects, wall.front(), wall[wall.size() / 2], cpu.front(),
        cpu[cpu.size() / 2], repeats);
    std::fflush(stdout);
    std::_Exit(0);
}
