// The site check on large sites.
//
//   bench_check make FILE N          writes a site document of N objects (see below)
//   bench_check run FILE RESOURCES   loads FILE and checks it: prints the load and check times
//                                    in milliseconds and the number of findings
//
// The site is a tree 10 wide (object k is a child of object (k - 1) / 10): pages, paragraphs
// and links by turns, so that every object with children is a page or a paragraph. Each has a
// title and a 200-byte text with two references, one to its parent's page and one to an anchor
// of its own page; every tenth object has an icon and a line image, every hundredth an icon that
// is missing; links have an address. The whole-process figure is `folio32 check FILE
// --resources share` timed from outside, which is what the user waits for.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check/SiteCheck.h"
#include "site/SiteFile.h"

namespace {

using namespace folio;

int Make(const char* file, long count) {
    CDocProperties props;
    props.m_bNew = 0;
    SiteTree tree;
    std::vector<SiteItem*> items;
    items.reserve(static_cast<std::size_t>(count));
    std::vector<std::string> pageOf;  // the tag of each object's page
    pageOf.reserve(static_cast<std::size_t>(count));
    const std::string filler(120, 'x');
    for (long k = 0; k < count; ++k) {
        SiteItem* parent = k == 0 ? nullptr : items[static_cast<std::size_t>((k - 1) / 10)];
        const bool hasChildren = k * 10 + 1 < count;
        std::int32_t type = static_cast<std::int32_t>(k % 3);
        if (hasChildren && type == NODE_LINK) type = NODE_PAGE;
        const std::string tag = "o" + std::to_string(k);
        auto node = std::make_unique<CNode>(props, true);
        node->m_nType = type;
        const std::string parentPage =
            k == 0 ? tag : pageOf[static_cast<std::size_t>((k - 1) / 10)];
        const std::string page = type == NODE_PAGE ? tag : parentPage;
        node->m_strName =
            type == NODE_LINK ? "Object " + tag + "\r\nhttp://example.org/" + tag : "Object " + tag;
        node->m_strText = "Up to <A HREF=\"" + parentPage + ".htm\">the page above</A>, here " +
                          "<A HREF=\"#" + page + "\">the top</A>. " + filler;
        if (k % 10 == 0) {
            node->m_Info.m_strIcon = k % 100 == 0 ? "missing" + tag + ".gif" : "logo.gif";
            node->m_Info.m_strLineImage = "blue.gif";
        }
        items.push_back(tree.Insert(parent, InsertWhere::AtLast(), tag, std::move(node)));
        pageOf.push_back(page);
    }
    std::string error;
    if (!SaveSiteFile(file, props, tree, "out", "", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The process's CPU time (user and kernel) in milliseconds: on a shared machine the wall clock
// counts the other processes' turns too.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

int Run(const char* file, const char* resources) {
    using Clock = std::chrono::steady_clock;
    const double cpuStart = CpuMs();
    const auto start = Clock::now();
    auto* site = new SiteContents;  // never freed: the process ends
    std::string error;
    if (!LoadSiteFile(file, *site, INT32_MIN, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto loaded = Clock::now();
    const double cpuLoaded = CpuMs();
    CheckOptions options;
    options.now = 1'800'000'000;
    const std::vector<CheckFinding> findings =
        CheckSite(site->tree, site->properties, GenFiles(resources), options);
    const auto checked = Clock::now();
    const double cpuChecked = CpuMs();
    using Ms = std::chrono::duration<double, std::milli>;
    std::printf("load %.1f ms (CPU %.1f ms), check %.1f ms (CPU %.1f ms), %zu findings\n",
                Ms(loaded - start).count(), cpuLoaded - cpuStart, Ms(checked - loaded).count(),
                cpuChecked - cpuLoaded, findings.size());
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) return Make(argv[2], std::atol(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "run") == 0) return Run(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s make FILE N | run FILE RESOURCES\n", argv[0]);
    return 2;
}
