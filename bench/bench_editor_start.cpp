// The editor's start on a large site: from process start to the first painted window, offscreen.
//
//   bench_editor_start make N FILE   writes a site document of N objects, ten children to an
//                                    object, pages, paragraphs and links by turns
//   bench_editor_start load FILE     loads it without a window (the core's share)
//   bench_editor_start open FILE     opens it in the editor's window and paints it once
//   bench_editor_start select FILE   opens it, then selects the last object and types a letter,
//                                    then 20 more, timed on their own
//
// Prints the milliseconds since the process started and the peak resident memory in KiB.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "editor/MainWindow.h"
#include "site/SiteFile.h"

namespace {

const auto kStart = std::chrono::steady_clock::now();

double Elapsed() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStart)
        .count();
}

long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

int Make(long count, const char* file) {
    folio::CDocProperties props;
    folio::SiteTree tree;
    std::vector<folio::SiteItem*> items;
    items.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        auto node = folio::NewObjectNode(props, static_cast<std::int32_t>(i == 0 ? 0 : i % 3), 0);
        node->m_strName = "Object " + std::to_string(i);
        node->m_strText = "<p>The text of object " + std::to_string(i) + ".</p>";
        folio::SiteItem* parent = i == 0 ? nullptr : items[static_cast<std::size_t>((i - 1) / 10)];
        items.push_back(tree.Insert(parent, folio::InsertWhere::AtLast(), "o" + std::to_string(i),
                                    std::move(node)));
    }
    std::string error;
    if (!folio::SaveSiteFile(file, props, tree, "out", "", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) return Make(std::atol(argv[2]), argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s make N FILE | load|open|select FILE\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "load") {
        folio::SiteContents site;
        std::string error;
        if (!folio::LoadSiteFile(argv[2], site, 0, error)) return 1;
        std::printf("%.1f ms, peak %ld KiB\n", Elapsed(), PeakKiB());
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    folio::MainWindow window(FOLIO32_SHARE_DIR);
    if (!window.OpenSite(argv[2])) return 1;
    window.show();
    window.repaint();
    QApplication::processEvents();
    const double painted = Elapsed();
    if (mode == "select") {
        // The last object: deep in the tree, far from the root.
        folio::SiteItem* last = window.Document().Tree().Root();
        while (last->LastChild()) last = last->LastChild();
        const auto t0 = std::chrono::steady_clock::now();
        window.Document().SelectItem(last);
        window.Body().setFocus();
        QTest::keyClick(&window.Body(), Qt::Key_A);
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - t0;
        std::printf("select and type %.2f ms\n", took.count());
        // Then the keys alone, once the text is shown: what typing costs in a long text.
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(&window.Body(), Qt::Key_A);
            QApplication::processEvents();
        }
        const std::chrono::duration<double, std::milli> keys =
            std::chrono::steady_clock::now() - t1;
        std::printf("a key %.2f ms\n", keys.count() / 20);
        window.Document().SetModifiedFlag(false);
        return 0;
    }
    std::printf("%.1f ms, peak %ld KiB\n", painted, PeakKiB());
    window.Document().SetModifiedFlag(false);
    return 0;
}
