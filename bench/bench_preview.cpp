// Rendering one page for the editor's preview on a site of 100,000 objects.
//
//   bench_preview SHAPE RENDERS
//
// builds the site in memory, then renders the chosen page RENDERS times with the shipped
// templates and prints the fastest and the median render in milliseconds. Run it with 0 renders
// too: the difference of the two whole-process times, divided by the renders, is the cost of
// one render measured from outside.
//
// Shapes (100,000 objects each):
//   wide      ten children to an object (item k below item (k - 1) / 10), pages, paragraphs and
//             links by turns; the page rendered is the deepest page, the last one in the tree
//   chain     every page the only child of the one before: the page rendered lies 99,999 levels
//             down
//   contents  the wide site, the page's text holding the table of contents "[$i]" of all
//             100,000 objects
//   draft     the wide site, the page rendered for a paragraph with a typed draft
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "preview/PagePreview.h"

namespace {

using folio::SiteItem;

constexpr long kObjects = 100000;

std::string Words(long seed, std::size_t bytes) {
    static const char* kWords[] = {"club",   "board", "move", "opening", "endgame",    "rook",
                                   "bishop", "the",   "a",    "of",      "tournament", "player"};
    std::string text = "<p>";
    for (long i = seed; text.size() < bytes; ++i) {
        text += kWords[static_cast<std::size_t>(i * 7 + seed) % 12];
        text += text.size() % 70 < 8 ? "\r\n" : " ";
    }
    return text + "</p>";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_preview wide|chain|contents|draft RENDERS\n");
        return 2;
    }
    const std::string shape = argv[1];
    const long renders = std::atol(argv[2]);
    const bool chain = shape == "chain";

    folio::CDocProperties props;
    folio::SiteTree tree;
    std::vector<SiteItem*> items;
    items.reserve(kObjects);
    for (long i = 0; i < kObjects; ++i) {
        const std::int32_t kind =
            chain || i == 0 ? folio::NODE_PAGE : static_cast<std::int32_t>(i % 3);
        auto node = folio::NewObjectNode(props, kind, 0);
        node->m_strName = "Object " + std::to_string(i);
        node->m_strText = Words(i, 100 + static_cast<std::size_t>(i % 500));
        SiteItem* parent = i == 0  ? nullptr
                           : chain ? items.back()
                                   : items[static_cast<std::size_t>((i - 1) / 10)];
        items.push_back(tree.Insert(parent, folio::InsertWhere::AtLast(), "o" + std::to_string(i),
                                    std::move(node)));
    }
    SiteItem* target = items.back();
    while (target->Node()->m_nType != folio::NODE_PAGE) target = target->Parent();
    // The deepest page of the wide site: the last page among the last level's parents.
    if (!chain) {
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if ((*it)->Node()->m_nType == folio::NODE_PAGE && (*it)->FirstChild()) {
                target = *it;
                break;
            }
        }
    }
    if (shape == "contents") target->Node()->m_strText += "<p>Contents: [$i]</p>";
    folio::PreviewDraft draft;
    const SiteItem* current = target;
    if (shape == "draft") {
        for (const SiteItem* c = target->FirstChild(); c; c = c->Next()) {
            if (c->Node()->m_nType == folio::NODE_PARAGRAPH) current = c;
        }
        draft = {current, "Typed title", Words(7, 400)};
    }

    folio::CGenerateDlg settings;
    const folio::GenFiles files(FOLIO32_SHARE_DIR);
    const folio::PreviewSite site{tree, props, settings, files};
    int depth = 0;
    for (const SiteItem* p = target; p->Parent(); p = p->Parent()) ++depth;

    std::vector<double> ms;
    std::size_t bytes = 0;
    for (long i = 0; i < renders; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const folio::PagePreview page =
            folio::RenderPreview(site, current, shape == "draft" ? &draft : nullptr);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        bytes = page.html.size();
    }
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    std::printf("%s: page at depth %d, %zu bytes, %ld renders: fastest %.3f ms, median %.3f ms\n",
                shape.c_str(), depth, bytes, renders, ms.front(), ms[ms.size() / 2]);
    return 0;
}
