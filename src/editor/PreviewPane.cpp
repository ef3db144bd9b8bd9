#include "editor/PreviewPane.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QShowEvent>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/PreviewEngine.h"
#include "platform/Host.h"
#include "qt/QtText.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScheme = kPreviewScheme;
constexpr const char* kHost = kPreviewHost;
// The engine's module, by the file name the build gives it.
constexpr char kEngineModule[] = FOLIO32_PREVIEW_ENGINE_MODULE;
constexpr int kTypingPause = 300;  // ms
// The notes list shows this many lines before it scrolls.
constexpr int kNoteLines = 4;

// A JavaScript string literal of `text`.
QString JsString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QChar('"') || c == QChar('\\')) {
            out += QChar('\\');
            out += c;
        } else if (c.unicode() < 0x20 || c == QChar('<')) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        } else {
            out += c;
        }
    }
    return out + QChar('"');
}

QByteArray PictureMime(const QString& name) {
    const QString lower = name.toLower();
    if (lower.endsWith(QStringLiteral(".gif"))) return "image/gif";
    if (lower.endsWith(QStringLiteral(".jpg")) || lower.endsWith(QStringLiteral(".jpeg"))) {
        return "image/jpeg";
    }
    if (lower.endsWith(QStringLiteral(".png"))) return "image/png";
    return "application/octet-stream";
}

PreviewAddress AddressOf(const QUrl& url) {
    return {url.scheme().toStdString(), url.host().toStdString()};
}

}  // namespace

namespace {

// The Chromium switches, read when the engine starts: set again before the first view, so that
// a program that did not call PrepareWebEngine still starts the engine as root.
void SetEngineSwitches() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QList<QByteArray> wanted = {"--disable-gpu", "--force-renderer-accessibility"};
    // The engine serves only the preview, whose page reaches nothing: all of its traffic goes
    // to a proxy that is not there (on a port only the system may open), the local servers'
    // too, and peer connections get no other way out. What a page might still send past the
    // request filter and the policy (STUN, TURN, a preconnect) reaches no one.
    wanted += {"--proxy-server=socks5://127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
               "--force-webrtc-ip-handling-policy=disable_non_proxied_udp"};
    // Chromium's sandbox refuses to start as root.
    if (os::RunsAsSuperuser()) {
        wanted.append("--no-sandbox");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    for (const QByteArray& flag : wanted) {
        if (!flags.split(' ').contains(flag)) flags += ' ' + flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

}  // namespace

void PrepareWebEngine() {
    SetEngineSwitches();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

PreviewPane::PreviewPane(CFolio32Doc& document, Hooks hooks, QWidget* parent)
    : QWidget(parent), document_(document), hooks_(std::move(hooks)) {
    if (!hooks_.openExternal) {
        hooks_.openExternal = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
    setAccessibleName(QStringLiteral("Preview"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    title_ = new QLabel(this);
    openButton_ = new QToolButton(this);
    openButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    openButton_->hide();  // an empty button until the window gives it its action
    header->addWidget(title_, 1);
    header->addWidget(openButton_);
    layout_->addLayout(header);
    // The view goes here when the pane is first shown.
    notesLabel_ = new QLabel(QStringLiteral("&Messages:"), this);
    notes_ = new QListWidget(this);
    notes_->setAccessibleName(QStringLiteral("Messages"));
    notesLabel_->setBuddy(notes_);
    notes_->setMaximumHeight(notes_->fontMetrics().height() * kNoteLines +
                             2 * notes_->frameWidth() + 4);
    layout_->addWidget(notesLabel_);
    layout_->addWidget(notes_);
    ShowNotes();

    typing_.setSingleShot(true);
    typing_.setInterval(kTypingPause);
    connect(&typing_, &QTimer::timeout, this, &PreviewPane::Render);
    // Several store points in a row (a store, then the load of the next object) make one render.
    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, &PreviewPane::Render);
    document_.AddView(this);
}

PreviewPane::~PreviewPane() {
    document_.RemoveView(this);
    engine_.reset();
}

QWebEngineView* PreviewPane::View() const { return engine_ ? engine_->View() : nullptr; }

void PreviewPane::SetOpenAction(QAction* action) {
    openButton_->setDefaultAction(action);
    openButton_->setVisible(action != nullptr);
}

QUrl PreviewPane::PageUrl(const std::string& fileName) {
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setHost(QLatin1String(kHost));
    url.setPath(QChar('/') + ToQt(fileName));
    return url;
}

PreviewSite PreviewPane::Site(const GenFiles& files) const {
    return {document_.Tree(), document_.Properties(), document_.GenerateSettings(), files};
}

void PreviewPane::OnUpdate(DocView*, int) {
    typing_.stop();
    refresh_.start();
}

void PreviewPane::Typed() { typing_.start(); }

void PreviewPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (engine_) {
        if (stale_) refresh_.start();
        return;
    }
    // The engine starts once the window has painted: a window that opens with the pane shown
    // does not wait for it.
    QTimer::singleShot(0, this, [this] {
        if (!engine_ && engineError_.empty()) CreateView();
        Render();
    });
}

void PreviewPane::CreateView() {
    SetEngineSwitches();
    // The module lies beside the program (the build's bin folder, the installed libexec one).
    const std::string module =
        (QCoreApplication::applicationDirPath() + QChar('/') + QLatin1String(kEngineModule))
            .toStdString();
    void* library = os::OpenLibrary(module.c_str(), engineError_);
    const auto make = library ? reinterpret_cast<MakePreviewEngineFunction>(
                                    os::LibrarySymbol(library, kMakePreviewEngine))
                              : nullptr;
    if (!make) {
        if (engineError_.empty()) engineError_ = module + ": no " + kMakePreviewEngine;
        engineError_ = "The preview cannot start: " + engineError_;
        ShowNotes();
        return;
    }
    engine_.reset(make(*this, this, kScheme));
    QWidget* view = engine_->Widget();
    view->setAccessibleName(QStringLiteral("Page preview"));
    view->setFocusPolicy(Qt::StrongFocus);
    layout_->insertWidget(1, view, 1);
    setFocusProxy(view);
}

void PreviewPane::Render() {
    typing_.stop();
    if (!engine_ || !isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    const SiteItem* current = document_.Tree().Selection();
    const std::optional<PreviewDraft> draft = hooks_.draft ? hooks_.draft() : std::nullopt;
    const GenFiles files(hooks_.resources ? hooks_.resources() : fs::path());
    shown_ = RenderPreview(Site(files), current, draft ? &*draft : nullptr);
    ++renders_;
    ShowNotes();
    title_->setText(ToQt(shown_.fileName));
    scroll_ = ScrollAfterRender(current == lastCurrent_, !shown_.anchor.empty());
    if (scroll_ == PreviewScroll::kKept && !loadedFile_.empty()) {
        kept_ = engine_->ScrollPosition();
    }
    lastCurrent_ = current;
    if (!shown_.page) {
        loadedFile_.clear();
        engine_->ShowHtml(QStringLiteral("<p>No page holds this object.</p>"));
        return;
    }
    loadedFile_ = shown_.fileName;
    engine_->Load(PageUrl(shown_.fileName));
}

std::optional<QByteArray> PreviewPane::Serve(const QUrl& url, QByteArray& mime) {
    if (url.host() != QLatin1String(kHost)) return std::nullopt;
    const QString path = url.path();
    const std::string name = FromQt(path.mid(1));
    if (shown_.page && name == shown_.fileName) {
        mime = "text/html";
        served_ = QByteArray(shown_.html.data(), static_cast<qsizetype>(shown_.html.size()));
        return QByteArray::fromStdString(WithPreviewPolicy(shown_.html));
    }
    const auto it = shown_.pictures.find(name);
    if (it == shown_.pictures.end()) return std::nullopt;
    QFile file(QString::fromStdString(it->second.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    mime = PictureMime(path);
    return file.readAll();
}

void PreviewPane::Loaded(bool) {
    QString script;
    switch (scroll_) {
        case PreviewScroll::kAnchor:
            script = QStringLiteral(
                         "var a = document.getElementsByName(%1)[0]; if (a) "
                         "a.scrollIntoView();")
                         .arg(JsString(ToQt(shown_.anchor)));
            break;
        case PreviewScroll::kKept:
            script = QStringLiteral("window.scrollTo(%1, %2);").arg(kept_.x()).arg(kept_.y());
            break;
        case PreviewScroll::kTop:
            // The engine may bring a page it loads again back to where it was.
            script = QStringLiteral("window.scrollTo(0, 0);");
            break;
    }
    // The pane places every page itself: the engine, left to restore a page it loads again to
    // where it was, would do so after this, on a slow machine seconds later.
    engine_->RunScript(
        QStringLiteral("history.scrollRestoration = 'manual'; ") + script + QStringLiteral("0;"),
        [this] { emit PageShown(); });
}

bool PreviewPane::MayLoad(const QUrl& url) { return PreviewMayLoad(AddressOf(url)); }

NavigationVerdict PreviewPane::Navigate(const EngineNavigation& n) {
    const NavigationVerdict verdict =
        JudgeNavigation({n.cause, n.mainFrame, AddressOf(n.url), n.toChosenLink, n.msSinceChoice});
    if (verdict == NavigationVerdict::kFollow) FollowLink(n.url);
    return verdict;
}

void PreviewPane::FollowLink(const QUrl& url) {
    switch (DestinationOf(AddressOf(url))) {
        case LinkDestination::kDesktopBrowser:
            hooks_.openExternal(url);
            return;
        case LinkDestination::kNowhere:
            return;
        case LinkDestination::kSiteObject:
            break;
    }
    const GenFiles files(hooks_.resources ? hooks_.resources() : fs::path());
    const SiteItem* target =
        FindLinkTarget(Site(files), FromQt(url.path().mid(1)), FromQt(url.fragment()));
    if (target) emit ObjectChosen(const_cast<SiteItem*>(target));
}

void PreviewPane::OpenInBrowser() {
    const fs::path cache =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString();
    const fs::path folder =
        BrowserCopyFolder(cache, hooks_.sitePath ? hooks_.sitePath() : fs::path(),
                          hooks_.unsavedId ? hooks_.unsavedId() : std::string());
    const GenFiles files(hooks_.resources ? hooks_.resources() : fs::path());
    const SiteItem* current = document_.Tree().Selection();
    const BrowserCopy copy = RefreshBrowserCopy(Site(files), folder, current, program_);
    browserNotes_ = copy.notes;
    ShowNotes();
    if (copy.page.empty()) return;
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(copy.page.string()));
    if (!copy.anchor.empty()) url.setFragment(ToQt(copy.anchor));
    hooks_.openExternal(url);
}

void PreviewPane::ShowNotes() {
    notes_->clear();
    for (const std::string& note : shown_.notes) notes_->addItem(ToQt(note));
    for (const std::string& note : browserNotes_) notes_->addItem(ToQt(note));
    // The loader's words and the module's path are the system's text, not the site's.
    if (!engineError_.empty()) notes_->addItem(QString::fromStdString(engineError_));
    const bool any = notes_->count() > 0;
    notes_->setVisible(any);
    notesLabel_->setVisible(any);
}

}  // namespace folio
