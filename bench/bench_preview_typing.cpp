// Typing into the body of an object with a very long text while the preview is shown,
// offscreen: whether the window stays responsive.
//
//   bench_preview_typing [MB [LINE [hidden]]]
//
// makes a site whose second page has a body of MB megabytes (20 by default) in lines of about
// LINE characters (80 by default; the editor shows a line over 32,768 as blocks of 1,024), opens
// it in the editor's window with the preview shown, then types ten letters at the start of the
// body, each followed by a second of the event loop, in which the preview follows the typing
// (300 ms after it). Prints the time the body took to show (2 MB of one line, "2 2097152", is
// the text whose open the blocks keep quick; "2 32000" shows lines as long as are shown whole),
// the time until the preview first showed the page, then for the
// median and the slowest key: its own time, its processor time (which a busy machine does not
// inflate), and the longest the event loop was held in the second after it (the largest gap
// between the ticks of a 5 ms timer, less the 5 ms). With "hidden" the preview stays hidden:
// the editor's own share.
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/MainWindow.h"
#include "site/SiteFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 10;
constexpr int kTick = 5;  // ms

std::string LongText(std::size_t bytes, std::size_t line) {
    static const char* kWords[] = {"club",   "board", "move", "opening", "endgame",    "rook",
                                   "bishop", "the",   "a",    "of",      "tournament", "player"};
    std::string text;
    text.reserve(bytes + 16);
    std::size_t lineStart = 0;
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += kWords[(i * 7) % 12];
        if (text.size() - lineStart >= line) {
            text += "\r\n";
            lineStart = text.size();
        } else {
            text += ' ';
        }
    }
    return text;
}

bool MakeSite(const fs::path& file, std::size_t bytes, std::size_t line) {
    folio::SiteContents site;
    auto home = folio::NewRootNode(site.properties, 0);
    home->m_strName = "Home";
    folio::SiteItem* root =
        site.tree.Insert(nullptr, folio::InsertWhere::AtLast(), "Index", std::move(home));
    auto big = folio::NewObjectNode(site.properties, folio::NODE_PAGE, 0);
    big->m_strName = "Big";
    big->m_strText = LongText(bytes, line);
    site.tree.Insert(root, folio::InsertWhere::AtLast(), "big", std::move(big));
    std::string error;
    if (!folio::SaveSiteFile(file, site.properties, site.tree, site.destDir, site.spare, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

struct Key {
    double own = 0;    // ms
    double cpu = 0;    // ms of this thread's processor time in the key: the key's own cost
                       // however busy the machine is
    double stall = 0;  // ms
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 20;
    const long line = argc > 2 ? std::atol(argv[2]) : 80;
    const fs::path file = fs::temp_directory_path() / "bench_preview_typing.fol";
    if (megabytes < 0 || line < 1 ||
        !MakeSite(file, static_cast<std::size_t>(megabytes) << 20,
                  static_cast<std::size_t>(line))) {
        std::fprintf(stderr, "usage: bench_preview_typing [MB [LINE [hidden]]]\n");
        return 2;
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    folio::PrepareWebEngine();
    QApplication app(argc, argv);
    folio::MainWindow window(FOLIO32_SHARE_DIR);
    if (!window.OpenSite(file)) return 1;
    window.resize(1200, 700);
    window.show();
    QApplication::processEvents();
    folio::SiteItem* big = window.Document().Tree().Root()->FirstChild();
    QElapsedTimer clock;
    clock.start();
    window.Document().SelectItem(big);
    QApplication::processEvents();
    std::printf("body shown after %lld ms, %d blocks\n", clock.elapsed(),
                window.Body().document()->blockCount());

    clock.restart();
    if (!(argc > 3 && std::strcmp(argv[3], "hidden") == 0)) {
        QSignalSpy shown(&window.Preview(), &folio::PreviewPane::PageShown);
        window.PreviewDock().toggleViewAction()->trigger();
        if (!shown.wait(600000)) {
            std::fprintf(stderr, "the preview did not show the page\n");
            return 1;
        }
        std::printf("preview shown after %lld ms, %zu notes\n", clock.elapsed(),
                    window.Preview().Shown().notes.size());
    }

    // The event loop's longest hold: the largest gap between ticks.
    QTimer ticker;
    ticker.setInterval(kTick);
    qint64 lastTick = 0;
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    ticker.start();

    std::vector<Key> keys;
    window.Body().setFocus();
    for (int i = 0; i < kKeys; ++i) {
        QElapsedTimer own;
        own.start();
        const double cpu = ThreadCpuMs();
        QTest::keyClick(&window.Body(), Qt::Key_A);
        QApplication::processEvents();
        Key key{static_cast<double>(own.nsecsElapsed()) / 1e6, ThreadCpuMs() - cpu, 0};
        lastTick = clock.elapsed();
        longest = 0;
        QTest::qWait(1000);
        key.stall = static_cast<double>(std::max<qint64>(longest - kTick, 0));
        keys.push_back(key);
    }
    const auto print = [&](const char* what, double Key::*field) {
        std::vector<double> values;
        for (const Key& k : keys) values.push_back(k.*field);
        std::sort(values.begin(), values.end());
        std::printf("%s: median %.1f ms, slowest %.1f ms\n", what, values[values.size() / 2],
                    values.back());
    };
    print("a key", &Key::own);
    print("a key's processor time", &Key::cpu);
    print("the event loop held after it", &Key::stall);
    std::printf("renders %d\n", window.Preview().Renders());
    window.Document().SetModifiedFlag(false);
    fs::remove(file);
    return 0;
}
