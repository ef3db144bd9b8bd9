// Deleting a subtree of 1,000,000 objects and taking the delete back, through the document's
// commands, in a process of its own. The site is built first (a root, one page "big" with 999
// children of 1,000 children each), then the steps named run once each, in order, and each
// one's time is printed in milliseconds. The process ends without freeing the site, so that
// timing whole processes of different steps gives each step's cost by difference.
//
//   bench_undo build|delete|undo|redo
//     build: the site only; delete: then the delete; undo: then its undo; redo: then its redo
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Messages.h"
#include "site/Clock.h"
#include "site/Document.h"

namespace {

using namespace folio;

struct NoDialogs : DocumentUI {
    bool RunDocumentProperties(CDocProperties&) override { return true; }
    bool RunObjectProperties(CDocInfo&, CDocProperties&) override { return true; }
    bool ConfirmDelete(MessageSink&) override { return true; }
};

struct NoMessages : MessageSink {
    MsgAnswer Show(std::string_view, std::string_view, MsgIcon, MsgButtons) override {
        return MsgAnswer::Ok;
    }
};

constexpr int kChildren = 999;
constexpr int kGrandchildren = 1000;

double Millis(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const char* steps[] = {"build", "delete", "undo", "redo"};
    int last = -1;
    for (int i = 0; argc == 2 && i < 4; ++i) {
        if (std::strcmp(argv[1], steps[i]) == 0) last = i;
    }
    if (last < 0) {
        std::fprintf(stderr, "usage: %s build|delete|undo|redo\n", argv[0]);
        return 2;
    }
    // Never freed: see above.
    auto* clock = new FixedClock(1'700'000'000);
    auto* ui = new NoDialogs;
    auto* messages = new NoMessages;
    auto* doc = new CFolio32Doc(*clock, *ui, *messages);

    auto start = std::chrono::steady_clock::now();
    CDocProperties defaults;
    SiteTree tree;
    SiteItem* root = tree.Insert(nullptr, InsertWhere::AtLast(), "Index", CNode(defaults, false));
    tree.Insert(root, InsertWhere::AtLast(), "about", CNode(defaults, false));
    SiteItem* big = tree.Insert(root, InsertWhere::AtLast(), "big", CNode(defaults, false));
    tree.Insert(root, InsertWhere::AtLast(), "contact", CNode(defaults, false));
    for (int c = 0; c < kChildren; ++c) {
        SiteItem* child = tree.Insert(big, InsertWhere::AtLast(), "c" + std::to_string(c),
                                      CNode(defaults, false));
        for (int g = 0; g < kGrandchildren; ++g) {
            tree.Insert(child, InsertWhere::AtLast(), "g" + std::to_string(g),
                        CNode(defaults, false));
        }
    }
    doc->ReplaceSite(defaults, std::move(tree), "C:\\out", "");
    doc->SelectItem(big);
    const std::size_t before = doc->Tree().Count();
    std::printf("build %.1f ms, %zu objects\n", Millis(start), before);

    if (last >= 1) {
        start = std::chrono::steady_clock::now();
        doc->DeleteCurrent();
        std::printf("delete %.1f ms, %zu objects left\n", Millis(start), doc->Tree().Count());
    }
    if (last >= 2) {
        start = std::chrono::steady_clock::now();
        doc->Undo();
        std::printf("undo %.1f ms, %zu objects\n", Millis(start), doc->Tree().Count());
    }
    if (last >= 3) {
        start = std::chrono::steady_clock::now();
        doc->Redo();
        std::printf("redo %.1f ms, %zu objects left\n", Millis(start), doc->Tree().Count());
    }
    std::fflush(stdout);
    std::_Exit(0);
}
