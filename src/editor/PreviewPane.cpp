#include "editor/PreviewPane.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QShowEvent>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "editor/PreviewBox.h"
#include "qt/QtText.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScheme = kPreviewScheme;
constexpr const char* kHost = kPreviewHost;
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

}  // namespace

namespace {

// The Chromium switches, read when the engine starts: set again before the first view, so that
// a program that did not call PrepareWebEngine still starts the engine as root.
void SetEngineSwitches() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QList<QByteArray> wanted = {"--disable-gpu", "--force-renderer-accessibility"};
    // Chromium's sandbox refuses to start as root.
    if (geteuid() == 0) {
        wanted.append("--no-sandbox");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    wanted += PreviewEngineSwitches();
    for (const QByteArray& flag : wanted) {
        if (!flags.split(' ').contains(flag)) flags += ' ' + flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

}  // namespace

void PrepareWebEngine() {
    SetEngineSwitches();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // No flags. A local scheme could be loaded only by schemes with local access, its own pages
    // included, and local access would open the user's files to them.
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Serves the page and its pictures to the engine from the pane.
class PreviewPane::SchemeHandler final : public QWebEngineUrlSchemeHandler {
  public:
    SchemeHandler(PreviewPane& pane, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), pane_(pane) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        QByteArray mime;
        const QUrl url = job->requestUrl();
        std::optional<QByteArray> bytes;
        if (url.host() == QLatin1String(kHost)) bytes = pane_.Serve(url.path(), mime);
        if (!bytes) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(*bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(mime, buffer);
    }

  private:
    PreviewPane& pane_;
};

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
    // The view goes before its page.
    delete view_;
    delete box_;
}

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
    if (view_) {
        if (stale_) refresh_.start();
        return;
    }
    // The engine starts once the window has painted: a window that opens with the pane shown
    // does not wait for it.
    QTimer::singleShot(0, this, [this] {
        if (!view_) CreateView();
        Render();
    });
}

void PreviewPane::CreateView() {
    SetEngineSwitches();
    box_ = new PreviewBox([this](const QUrl& url) { FollowLink(url); }, this);
    handler_ = new SchemeHandler(*this, this);
    box_->Profile()->installUrlSchemeHandler(kScheme, handler_);
    page_ = box_->Page();
    view_ = new QWebEngineView(this);
    view_->setPage(page_);
    box_->Watch(view_);
    view_->setAccessibleName(QStringLiteral("Page preview"));
    view_->setFocusPolicy(Qt::StrongFocus);
    connect(page_, &QWebEnginePage::loadFinished, this, &PreviewPane::Loaded);
    layout_->insertWidget(1, view_, 1);
    setFocusProxy(view_);
}

void PreviewPane::Render() {
    typing_.stop();
    if (!view_ || !isVisible()) {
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
    if (!loadedFile_.empty()) scrolls_[loadedFile_] = page_->scrollPosition();
    // A new object scrolls to its anchor; the same one stays where the reader left it.
    scrollToAnchor_ = current != lastCurrent_ ? shown_.anchor : std::string();
    lastCurrent_ = current;
    if (!shown_.page) {
        loadedFile_.clear();
        page_->setHtml(QStringLiteral("<p>No page holds this object.</p>"));
        return;
    }
    loadedFile_ = shown_.fileName;
    page_->load(PageUrl(shown_.fileName));
}

std::optional<QByteArray> PreviewPane::Serve(const QString& path, QByteArray& mime) {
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
    if (!scrollToAnchor_.empty()) {
        script = QStringLiteral(
                     "var a = document.getElementsByName(%1)[0]; if (a) "
                     "a.scrollIntoView();")
                     .arg(JsString(ToQt(scrollToAnchor_)));
    } else if (const auto it = scrolls_.find(loadedFile_); it != scrolls_.end()) {
        script = QStringLiteral("window.scrollTo(%1, %2);").arg(it->second.x()).arg(it->second.y());
    }
    page_->runJavaScript(script + QStringLiteral("0;"),
                         [this](const QVariant&) { emit PageShown(); });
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
        BrowserCopyFolder(cache, hooks_.sitePath ? hooks_.sitePath() : fs::path());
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
    const bool any = notes_->count() > 0;
    notes_->setVisible(any);
    notesLabel_->setVisible(any);
}

}  // namespace folio
