// The preview pane on the real engine: what it loads, when it renders, where it scrolls, where
// links go, the box its page runs in, and the browser copy. The shipped example site is the
// fixture.
#include "editor/PreviewPane.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QListWidget>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "QtTestSupport.h"
#include "qt/QtText.h"
#include "site/Clock.h"
#include "site/SiteJson.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

constexpr int kLoadWait = 30000;  // ms; the engine's first start is the slow one

// A server on this machine that answers every request and records who came and what they sent.
class Listener {
  public:
    Listener() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    received += socket->readAll();
                    socket->write(
                        "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\n"
                        "Content-Length: 2\r\n\r\nok");
                });
            }
        });
    }
    // `text` with SERVER, WS and PORT standing for this server's addresses and port.
    QString Fill(QString text) const {
        const QString port = QString::number(server_.serverPort());
        return text.replace(QStringLiteral("SERVER"), QStringLiteral("http://127.0.0.1:") + port)
            .replace(QStringLiteral("WS"), QStringLiteral("ws://127.0.0.1:") + port)
            .replace(QStringLiteral("PORT"), port);
    }

    int connections = 0;
    QByteArray received;

  private:
    QTcpServer server_;
};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class NoDialogs final : public DocumentUI {
  public:
    bool RunDocumentProperties(CDocProperties&) override { return false; }
    bool RunObjectProperties(CDocInfo&, CDocProperties&) override { return false; }
};

class PreviewPaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SiteContents site;
        std::string error;
        ASSERT_TRUE(LoadSiteJsonFile(FOLIO32_SHARE_DIR "/example/site.json", site, 0, error));
        doc.ReplaceSite(std::move(site.properties), std::move(site.tree), site.destDir, site.spare);
        PreviewPane::Hooks hooks;
        hooks.resources = [] { return fs::path(FOLIO32_SHARE_DIR); };
        hooks.sitePath = [this] { return sitePath; };
        hooks.draft = [this] { return draft; };
        hooks.openExternal = [this](const QUrl& url) { opened.push_back(url); };
        pane = std::make_unique<PreviewPane>(doc, hooks);
        QObject::connect(pane.get(), &PreviewPane::ObjectChosen,
                         [this](SiteItem* item) { doc.SelectItem(item); });
        pane->resize(640, 360);
    }
    void TearDown() override {
        pane.reset();
        std::error_code ec;
        if (!cache.empty()) fs::remove_all(cache, ec);
    }

    SiteItem* Find(const std::string& tag) {
        for (SiteItem* item = doc.Tree().Root(); item; item = SiteTree::NextInPreorder(item)) {
            if (item->Label() == tag) return item;
        }
        ADD_FAILURE() << "no object " << tag;
        return nullptr;
    }
    // Shows the pane and waits for the page of the selection to be loaded and scrolled.
    bool ShowAndWait() {
        QSignalSpy shown(pane.get(), &PreviewPane::PageShown);
        pane->show();
        return shown.wait(kLoadWait);
    }
    bool Select(const std::string& tag) {
        QSignalSpy shown(pane.get(), &PreviewPane::PageShown);
        doc.SelectItem(Find(tag));
        return shown.wait(kLoadWait);
    }
    QVariant Js(const QString& script) {
        QVariant result;
        bool done = false;
        pane->View()->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kLoadWait)) << script.toStdString();
        return result;
    }
    double ScrollY() { return Js(QStringLiteral("window.scrollY")).toDouble(); }
    // Where the engine takes the user's mouse and keys.
    QWidget* Input() { return pane->View()->focusProxy(); }
    // Moves the mouse pointer onto the first link whose address is `href` (scrolled into view)
    // and waits until the engine reports the link under it. Returns the point.
    QPoint PointAt(const QString& href) {
        if (!watchingLinks) {
            QObject::connect(pane->View()->page(), &QWebEnginePage::linkHovered,
                             pane->View()->page(), [this](const QString& url) { pointed = url; });
            watchingLinks = true;
        }
        const QVariantList link =
            Js(QStringLiteral("var a = document.querySelector('a[href=\"%1\"]');"
                              "a.scrollIntoView({block: 'center'}); var r = a.getClientRects()[0];"
                              "[r.left + r.width / 2, r.top + r.height / 2, a.href]")
                   .arg(href))
                .toList();
        const QPoint at(link.value(0).toInt(), link.value(1).toInt());
        QMouseEvent move(QEvent::MouseMove, at, Input()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Input(), &move);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pointed == link.value(2).toString(); }, kLoadWait))
            << href.toStdString();
        return at;
    }
    // Clicks the first link whose address is `href` with the mouse, as a reader does.
    void Click(const QString& href) {
        QTest::mouseClick(Input(), Qt::LeftButton, Qt::NoModifier, PointAt(href));
    }

    SystemClock clock;
    NoDialogs ui;
    test::RecordingSink sink;
    CFolio32Doc doc{clock, ui, sink};
    std::unique_ptr<PreviewPane> pane;
    std::optional<PreviewDraft> draft;
    fs::path sitePath;
    fs::path cache;
    std::vector<QUrl> opened;
    // The link the engine last reported under the pointer or the keyboard focus.
    QString pointed;
    bool watchingLinks = false;
};

TEST_F(PreviewPaneTest, TheEngineStartsOnlyWhenThePaneIsFirstShown) {
    doc.SelectItem(Find("news"));
    QTest::qWait(50);
    EXPECT_EQ(pane->View(), nullptr);
    EXPECT_EQ(pane->Renders(), 0);
    ASSERT_TRUE(ShowAndWait());
    ASSERT_NE(pane->View(), nullptr);
    EXPECT_EQ(pane->Shown().fileName, "news.htm");
    EXPECT_EQ(pane->View()->url(), PreviewPane::PageUrl("news.htm"));
}

// The bytes the engine is served for every page are what `folio32 generate` writes, and the
// preview changes neither the site nor its modified mark.
TEST_F(PreviewPaneTest, LoadsThePagesThatGenerationWrites) {
    std::random_device rd;
    const fs::path out = fs::temp_directory_path() / ("folio_preview_gen_" + std::to_string(rd()));
    const std::string command = std::string("'") + FOLIO32_BIN_DIR +
                                "/folio32' generate --quiet '" FOLIO32_SHARE_DIR
                                "/example/site.json' --dest '" +
                                out.string() + "' --resources '" FOLIO32_SHARE_DIR "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string before = SiteToJson(doc.Properties(), doc.Tree(), "", "");
    doc.SetModifiedFlag(false);

    ASSERT_TRUE(ShowAndWait());
    for (const char* tag : {"news", "juniors", "members", "links", "sitemap", "Index"}) {
        ASSERT_TRUE(Select(tag)) << tag;
        const std::string file = pane->Shown().fileName;
        const std::string written = ReadBytes(out / file);
        ASSERT_FALSE(written.empty()) << file;
        EXPECT_TRUE(pane->ServedPage().toStdString() == written) << file;
        EXPECT_EQ(pane->Notes()->count(), 0) << file;
    }
    // The home page's picture came from the resource folder.
    EXPECT_TRUE(Js(QStringLiteral("document.images[0].complete && "
                                  "document.images[0].naturalWidth > 0"))
                    .toBool());
    EXPECT_EQ(SiteToJson(doc.Properties(), doc.Tree(), "", ""), before);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(sink.texts.empty());
    fs::remove_all(out);
}

TEST_F(PreviewPaneTest, RendersAtStorePointsAndAfterTypingStops) {
    SiteItem* news = Find("news");
    doc.SelectItem(news);
    ASSERT_TRUE(ShowAndWait());
    const int afterShow = pane->Renders();

    // A store point: one render, even when a load of the views follows right away.
    QSignalSpy shown(pane.get(), &PreviewPane::PageShown);
    doc.UpdateAllViews(nullptr, HINT_STORE);
    doc.UpdateAllViews(nullptr, HINT_LOAD);
    ASSERT_TRUE(shown.wait(kLoadWait));
    EXPECT_EQ(pane->Renders(), afterShow + 1);

    // Typing: nothing while the keys come, one render 300 ms after the last, showing the draft.
    draft = PreviewDraft{news, "Club news", "<p>Typed, not stored</p>"};
    for (int i = 0; i < 5; ++i) {
        pane->Typed();
        QTest::qWait(100);
    }
    EXPECT_EQ(pane->Renders(), afterShow + 1);
    ASSERT_TRUE(shown.wait(kLoadWait));
    EXPECT_EQ(pane->Renders(), afterShow + 2);
    EXPECT_TRUE(pane->ServedPage().contains("<p>Typed, not stored</p>"));
    EXPECT_NE(news->Node()->m_strText.find("Typed"), 0u);
    EXPECT_EQ(news->Node()->m_strText.find("Typed, not stored"), std::string::npos);

    // While the pane is hidden nothing renders; showing it catches up.
    pane->hide();
    doc.UpdateAllViews(nullptr, HINT_STORE);
    QTest::qWait(50);
    EXPECT_EQ(pane->Renders(), afterShow + 2);
    ASSERT_TRUE(ShowAndWait());
    EXPECT_EQ(pane->Renders(), afterShow + 3);
}

TEST_F(PreviewPaneTest, KeepsTheScrollPositionAndScrollsToAParagraph) {
    doc.SelectItem(Find("Index"));
    ASSERT_TRUE(ShowAndWait());
    Js(QStringLiteral("window.scrollTo(0, 120); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->View()->page()->scrollPosition().y() > 100; },
                                kLoadWait));

    // The same page again (a store point): where the reader left it.
    QSignalSpy shown(pane.get(), &PreviewPane::PageShown);
    doc.UpdateAllViews(nullptr, HINT_STORE);
    ASSERT_TRUE(shown.wait(kLoadWait));
    EXPECT_NEAR(ScrollY(), 120, 1);

    // Another page starts at its top, and so does the first one selected again.
    ASSERT_TRUE(Select("news"));
    EXPECT_EQ(ScrollY(), 0);
    ASSERT_TRUE(Select("Index"));
    EXPECT_EQ(ScrollY(), 0);
    Js(QStringLiteral("window.scrollTo(0, 120); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->View()->page()->scrollPosition().y() > 100; },
                                kLoadWait));

    // A paragraph: its anchor at the top of the view.
    ASSERT_TRUE(Select("contact"));
    EXPECT_EQ(pane->Shown().anchor, "contact");
    EXPECT_GT(ScrollY(), 120);
    EXPECT_NEAR(Js(QStringLiteral("document.getElementsByName('contact')[0]"
                                  ".getBoundingClientRect().top"))
                    .toDouble(),
                0, 2);
    test::SaveScreenshot(pane.get(), "preview_pane_paragraph");
    // Its page, which holds it: from the top.
    ASSERT_TRUE(Select("Index"));
    EXPECT_EQ(ScrollY(), 0);
}

TEST_F(PreviewPaneTest, LinksOfTheSiteSelectTheirObjects) {
    doc.SelectItem(Find("Index"));
    ASSERT_TRUE(ShowAndWait());
    struct Case {
        QString href;
        const char* selects;
        const char* page;
    };
    // From the home page: a page, an anchor of another page, then from there a link back home.
    for (const Case& c : {Case{QStringLiteral("sitemap.htm"), "sitemap", "sitemap.htm"},
                          Case{QStringLiteral("index.htm#main"), "Index", "index.htm"},
                          Case{QStringLiteral("news.htm#summer"), "summer", "news.htm"}}) {
        QSignalSpy shown(pane.get(), &PreviewPane::PageShown);
        Click(c.href);
        ASSERT_TRUE(shown.wait(kLoadWait)) << c.href.toStdString();
        EXPECT_EQ(doc.Tree().Selection(), Find(c.selects)) << c.href.toStdString();
        EXPECT_EQ(pane->View()->url(), PreviewPane::PageUrl(c.page));
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(PreviewPaneTest, InternetAddressesOpenInTheDesktopsBrowser) {
    doc.SelectItem(Find("links"));
    ASSERT_TRUE(ShowAndWait());
    const QString href =
        Js(QStringLiteral("Array.from(document.links).find(a => a.href.startsWith('http')).href"))
            .toString();
    ASSERT_TRUE(href.startsWith(QStringLiteral("http")));
    Click(href);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, kLoadWait));
    EXPECT_EQ(opened.front(), QUrl(href));
    QTest::qWait(200);
    // The pane stays on the site's page, the selection where it was.
    EXPECT_EQ(pane->View()->url(), PreviewPane::PageUrl("links.htm"));
    EXPECT_EQ(doc.Tree().Selection(), Find("links"));
    // Links meant for a new window are followed the same way; no window opens.
    SiteItem* links = Find("links");
    draft = PreviewDraft{links, "Links",
                         "<a href=\"https://example.org/new\" target=\"_blank\">new</a> "
                         "<a href=\"sitemap.htm\" target=\"_blank\">map</a>"};
    QSignalSpy shown(pane.get(), &PreviewPane::PageShown);
    pane->Typed();
    ASSERT_TRUE(shown.wait(kLoadWait));
    Click(QStringLiteral("https://example.org/new"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, kLoadWait));
    EXPECT_EQ(opened.back(), QUrl(QStringLiteral("https://example.org/new")));
    Click(QStringLiteral("sitemap.htm"));
    ASSERT_TRUE(shown.wait(kLoadWait));
    EXPECT_EQ(doc.Tree().Selection(), Find("sitemap"));
    EXPECT_EQ(opened.size(), 2u);
}

// The page's scripts run, but reach only what the pane serves: no file of the user, and no
// server, not even one on this machine, which hears nothing.
TEST_F(PreviewPaneTest, ThePageReachesOnlyWhatThePaneServes) {
    Listener listener;
    doc.SelectItem(Find("Index"));
    ASSERT_TRUE(ShowAndWait());
    ASSERT_FALSE(pane->Shown().pictures.empty());
    const auto& [pictureName, pictureFile] = *pane->Shown().pictures.begin();
    struct Attempt {
        const char* name;
        const char* script;  // reports through ok() or no()
        const char* outcome;
    };
    const Attempt attempts[] = {
        {"a picture of the pane",
         "const i = new Image(); i.onload = ok; i.onerror = no; i.src = 'PICTURE'", "reached"},
        {"the same picture as a file",
         "const i = new Image(); i.onload = ok; i.onerror = no; i.src = 'PICTURE_FILE'", "failed"},
        {"fetch a file", "fetch('file:///etc/passwd').then(ok, no)", "failed"},
        {"XHR a file", "xhr('file:///etc/passwd', ok, no)", "failed"},
        {"fetch", "fetch('SERVER/fetch', {mode: 'no-cors'}).then(ok, no)", "failed"},
        {"XHR", "xhr('SERVER/xhr', ok, no)", "failed"},
        {"WebSocket", "const w = new WebSocket('WS/socket'); w.onopen = ok; w.onerror = no",
         "failed"},
        {"image", "const i = new Image(); i.onload = ok; i.onerror = no; i.src = 'SERVER/image'",
         "failed"},
        {"style sheet",
         "const l = document.createElement('link'); l.rel = 'stylesheet'; l.onload = ok;"
         "l.onerror = no; l.href = 'SERVER/css'; document.head.append(l)",
         "failed"},
        {"worker", "const w = new Worker('SERVER/worker'); w.onerror = no", "failed"},
        // The engine's own sockets: gathering ends once the relay on the server was tried.
        {"peer connection",
         "const p = new RTCPeerConnection({iceServers: [{urls: 'turn:127.0.0.1:PORT?transport=tcp',"
         "username: 'u', credential: 'c'}]}); p.createDataChannel('d');"
         "p.onicegatheringstatechange = () => p.iceGatheringState == 'complete' && no();"
         "p.createOffer().then(o => p.setLocalDescription(o))",
         "failed"},
    };
    QString script = QStringLiteral(
        "var outcome = {}; function attempt(name, make) { new Promise(make).then("
        "() => outcome[name] = 'reached', () => outcome[name] = 'failed'); }"
        "function xhr(url, ok, no) { const x = new XMLHttpRequest(); x.open('GET', url);"
        "x.onload = ok; x.onerror = no; x.send(); }"
        "navigator.sendBeacon('SERVER/beacon', 'x');");
    for (const Attempt& a : attempts) {
        script += QStringLiteral("attempt('%1', (ok, no) => { %2 });")
                      .arg(QLatin1String(a.name), QLatin1String(a.script));
    }
    // And what a page's text loads without a script.
    const QString body = listener.Fill(
        QStringLiteral("<script>%1</script><img src=\"SERVER/img\">"
                       "<link rel=\"preconnect\" href=\"SERVER\">"
                       "<div style=\"background: url(SERVER/background)\">x</div>"
                       "<iframe src=\"SERVER/frame\"></iframe>"
                       "<form action=\"SERVER/form\" method=\"post\"></form>"
                       "<script>document.forms[0].submit();</script>")
            .arg(script)
            .replace(QStringLiteral("PICTURE_FILE"),
                     QUrl::fromLocalFile(QString::fromStdString(pictureFile.string())).toString())
            .replace(QStringLiteral("PICTURE"), ToQt(pictureName)));
    draft = PreviewDraft{Find("Index"), "Club", FromQt(body)};
    QSignalSpy shown(pane.get(), &PreviewPane::PageShown);
    pane->Typed();
    ASSERT_TRUE(shown.wait(kLoadWait));
    ASSERT_TRUE(pane->ServedPage().contains(body.toLatin1()));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Js(QStringLiteral("Object.keys(outcome).length")).toInt() ==
                   static_cast<int>(std::size(attempts));
        },
        kLoadWait));
    for (const Attempt& a : attempts) {
        EXPECT_EQ(Js(QStringLiteral("outcome['%1']").arg(QLatin1String(a.name))).toString(),
                  QLatin1String(a.outcome))
            << a.name;
    }
    EXPECT_EQ(pane->View()->url(), PreviewPane::PageUrl("index.htm"));
    EXPECT_EQ(listener.connections, 0);
    EXPECT_EQ(listener.received.toStdString(), "");
}

// A script cannot send the reader anywhere: moving the page, opening a window and clicking a
// link lead nowhere, even to the link under the pointer. Only the user's own click or key on a
// link does, once, and only to that link: the window a script opens on the same click, with
// the engine's user gesture, does not open.
TEST_F(PreviewPaneTest, OnlyTheUsersOwnClickOrKeyLeavesThePane) {
    Listener listener;
    SiteItem* links = Find("links");
    const QString real = QStringLiteral("https://example.org/real");
    draft = PreviewDraft{
        links, "Links",
        FromQt(listener.Fill(QStringLiteral(
            "<a href=\"SERVER/link\">link</a> <a href=\"SERVER/new\" target=\"_blank\">new</a> "
            "<a href=\"https://example.org/real\">real</a> <a href=\"sitemap.htm\">map</a>"
            "<script>addEventListener('click', () => window.open('SERVER/raced'), "
            "true);</script>")))};
    doc.SelectItem(links);
    ASSERT_TRUE(ShowAndWait());
    const QPoint onReal = PointAt(real);
    for (const char* attack : {
             "location.href = 'SERVER/location'",
             "window.open('SERVER/open')",
             "document.querySelector('a[href$=\"/link\"]').click()",
             "document.querySelector('a[target]').click()",
             "document.querySelector('a[href=\"https://example.org/real\"]').click()",
             "location.href = 'sitemap.htm'",
         }) {
        Js(listener.Fill(QLatin1String(attack)) + QStringLiteral("; 0"));
    }
    QTest::qWait(300);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(doc.Tree().Selection(), links);

    // The user clicks: that link opens, once; the script's click right after finds it spent.
    QTest::mouseClick(Input(), Qt::LeftButton, Qt::NoModifier, onReal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, kLoadWait));
    Js(QStringLiteral("document.querySelector('a[href=\"%1\"]').click(); 0").arg(real));
    QTest::qWait(300);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl(real));
    EXPECT_EQ(pane->View()->url(), PreviewPane::PageUrl("links.htm"));

    // Enter on a link that Tab gave the keyboard focus (the engine reports the link as focused
    // only when the keyboard moved there).
    pane->View()->setFocus();
    Js(QStringLiteral("document.querySelector('a[href=\"%1\"]').focus(); 0").arg(real));
    const auto onMap = [&] { return pointed.endsWith(QStringLiteral("/sitemap.htm")); };
    for (int tab = 0; tab < 10; ++tab) {
        QTest::keyClick(Input(), Qt::Key_Tab);
        if (QTest::qWaitFor(onMap, 500)) break;
    }
    ASSERT_TRUE(onMap()) << pointed.toStdString();
    QSignalSpy shown(pane.get(), &PreviewPane::PageShown);
    QTest::keyClick(Input(), Qt::Key_Return);
    ASSERT_TRUE(shown.wait(kLoadWait));
    EXPECT_EQ(doc.Tree().Selection(), Find("sitemap"));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(listener.connections, 0);
}

// The role and name of every accessible object below `root`. The engine's objects come from
// Chromium, built without type information, which the sanitizer's vptr check cannot follow.
__attribute__((no_sanitize("vptr"))) std::vector<std::pair<QAccessible::Role, QString>>
AccessibleTree(QAccessibleInterface* root) {
    std::vector<std::pair<QAccessible::Role, QString>> found;
    std::vector<QAccessibleInterface*> todo = {root};
    while (!todo.empty() && found.size() < 5000) {
        QAccessibleInterface* i = todo.back();
        todo.pop_back();
        if (!i) continue;
        found.emplace_back(i->role(), i->text(QAccessible::Name));
        for (int k = 0; k < i->childCount(); ++k) todo.push_back(i->child(k));
    }
    return found;
}

// Screen readers get the page's own structure: its headings and links are in the pane's
// accessibility tree (Chromium builds it only with --force-renderer-accessibility).
TEST_F(PreviewPaneTest, ThePageIsInTheAccessibilityTree) {
    doc.SelectItem(Find("news"));
    ASSERT_TRUE(ShowAndWait());
    auto has = [&](QAccessible::Role role, const QString& name) {
        const auto found = AccessibleTree(QAccessible::queryAccessibleInterface(pane.get()));
        return std::any_of(found.begin(), found.end(), [&](const auto& f) {
            return f.first == role && f.second.contains(name);
        });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return has(QAccessible::Heading, QStringLiteral("News")); },
                                kLoadWait));
    EXPECT_TRUE(has(QAccessible::Link, QStringLiteral("Summer open")));
}

TEST_F(PreviewPaneTest, OpenInBrowserRefreshesTheCacheCopyAndOpensTheCurrentPage) {
    std::random_device rd;
    cache = fs::temp_directory_path() / ("folio_preview_cache_" + std::to_string(rd()));
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
    sitePath = "/sites/chess/club.fol";
    doc.SetModifiedFlag(false);
    doc.SelectItem(Find("summer"));
    ASSERT_TRUE(ShowAndWait());

    pane->OpenInBrowser();
    ASSERT_EQ(opened.size(), 1u);
    const fs::path folder = BrowserCopyFolder(cache, sitePath);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), (folder / "news.htm").string());
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("summer"));
    EXPECT_TRUE(ReadBytes(folder / "news.htm") == pane->ServedPage().toStdString());
    EXPECT_TRUE(fs::exists(folder / "plan.gif"));

    // Again: the folder is refreshed where it stands; an unchanged page keeps its time.
    const auto time = fs::last_write_time(folder / "news.htm");
    const auto inode = fs::status(folder).permissions();
    pane->OpenInBrowser();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(fs::last_write_time(folder / "news.htm"), time);
    EXPECT_EQ(fs::status(folder).permissions(), inode);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(pane->Notes()->count(), 0);
    qunsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace folio
