// A search through a large site in a process of its own: builds a site of N objects in memory
// (1,000 pages of 999 paragraphs by default: 1,000,000 objects with titles, tags and body texts
// of about 130 characters), then runs one search over all three fields and prints the search's
// own time in milliseconds and the number of matches. With `none` it only builds the site, so
// that a pair of whole-process timings (search against none) gives the search's cost too.
//
//   bench_find none|plain|regex [OBJECTS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "find/SiteSearch.h"
#include "site/DocProperties.h"

namespace {

// Body texts cycle through these sentences, with the object's number in each.
constexpr const char* kSentences[] = {
    "<p>Round %d of the club championship is played on Tuesday in the back room.</p>\r\n",
    "<p>Meet us at the Caf\xE9 Zentral for game %d; beginners are welcome.</p>\r\n",
    "<p>Problem %d: White to move and mate in two. Send your answer by Friday.</p>\r\n",
    "<p>The junior group analysed opening %d on Saturday morning.</p>\r\n",
    "<p>League match %d: our second team drew 4-4 away at Hauptstra\xDF" "e.</p>\r\n",
    "<p>Board %d of the simultaneous exhibition ended in a quick draw.</p>\r\n",
    "<p>Entry fee for tournament %d is \x80 10, juniors \x80 5.</p>\r\n",
};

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
        folio::SiteItem* p = tree.Insert(root, folio::InsertWhere::AtLast(),
                                         "page" + std::to_string(page), node(folio::NODE_PAGE, n++));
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
    if (argc < 2 || argc > 3 || (!none && !regex && std::strcmp(mode, "plain") != 0)) {
        std::fprintf(stderr, "usage: %s none|plain|regex [OBJECTS]\n", argv[0]);
        return 2;
    }
    const int objects = argc == 3 ? std::atoi(argv[2]) : 1000000;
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
    const auto start = std::chrono::steady_clock::now();
    const folio::SiteSearchResult result = folio::FindInSite(*tree, *pattern, folio::kAllFields);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%s: %.1f ms, %zu matches in %d objects\n", mode, took.count(),
                result.matches.size(), objects);
    std::fflush(stdout);
    std::_Exit(0);
}
