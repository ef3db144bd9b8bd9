// The preview's engine: Qt WebEngine behind PreviewEngine.h, built as a module of its own that
// the pane opens when it is first shown.
#include "editor/PreviewEngine.h"

#include <QBuffer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>

namespace folio {

namespace {

// Serves the page and its pictures to the engine from the pane.
class SchemeHandler final : public QWebEngineUrlSchemeHandler {
  public:
    SchemeHandler(PreviewEngineHost& host, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), host_(host) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        QByteArray mime;
        const std::optional<QByteArray> bytes = host_.Serve(job->requestUrl(), mime);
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
    PreviewEngineHost& host_;
};

// Stands in for a new window: hands its first navigation to the pane and goes.
class LinkCatcher final : public QWebEnginePage {
  public:
    LinkCatcher(QWebEngineProfile* profile, PreviewEngineHost& host, QObject* parent)
        : QWebEnginePage(profile, parent), host_(host) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (!done_) host_.FollowLink(url);
        done_ = true;
        deleteLater();
        return false;
    }

  private:
    PreviewEngineHost& host_;
    bool done_ = false;
};

// Lets through only the pane's own loads; links go to the pane, which decides.
class Page final : public QWebEnginePage {
  public:
    Page(QWebEngineProfile* profile, PreviewEngineHost& host, QString scheme, QObject* parent)
        : QWebEnginePage(profile, parent), host_(host), scheme_(std::move(scheme)) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        const bool ours = url.scheme() == scheme_;
        switch (type) {
            case NavigationTypeTyped:  // the pane's own load
                return true;
            case NavigationTypeLinkClicked:
                if (mainFrame) host_.FollowLink(url);
                return false;
            case NavigationTypeReload:
            case NavigationTypeOther:
                return ours && !mainFrame;
            default:  // forms, history, redirects: nothing leaves the site
                return false;
        }
    }
    // A link meant for a new window is followed like any other; no window opens.
    QWebEnginePage* createWindow(WebWindowType) override {
        return new LinkCatcher(profile(), host_, parent());
    }
    // The page's scripts show nothing and print nothing.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

  private:
    PreviewEngineHost& host_;
    QString scheme_;
};

class WebEngine final : public PreviewEngine {
  public:
    WebEngine(PreviewEngineHost& host, QWidget* parent, const char* scheme)
        : profile_(new QWebEngineProfile(parent)),  // off the record: nothing is kept on disk
          handler_(new SchemeHandler(host, parent)),
          page_(new Page(profile_, host, QString::fromLatin1(scheme), parent)),
          view_(new QWebEngineView(parent)) {
        profile_->installUrlSchemeHandler(scheme, handler_);
        view_->setPage(page_);
        QObject::connect(page_, &QWebEnginePage::loadFinished, page_,
                         [&host](bool ok) { host.Loaded(ok); });
    }
    ~WebEngine() override {
        // The page goes before the profile it uses.
        delete view_;
        delete page_;
        delete profile_;
        delete handler_;
    }
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    QWidget* Widget() const override { return view_; }
    QWebEngineView* View() const override { return view_; }
    void Load(const QUrl& url) override { page_->load(url); }
    void ShowHtml(const QString& html) override { page_->setHtml(html); }
    QPointF ScrollPosition() const override { return page_->scrollPosition(); }
    void RunScript(const QString& script, std::function<void()> done) override {
        page_->runJavaScript(script, [done = std::move(done)](const QVariant&) { done(); });
    }

  private:
    QWebEngineProfile* profile_;
    SchemeHandler* handler_;
    Page* page_;
    QWebEngineView* view_;
};

}  // namespace

}  // namespace folio

extern "C" __attribute__((visibility("default"))) folio::PreviewEngine* folio_MakePreviewEngine(
    folio::PreviewEngineHost& host, QWidget* parent, const char* scheme) {
    // A scheme is registered once per process, before the engine starts (the first profile).
    if (QWebEngineUrlScheme::schemeByName(scheme).name().isEmpty()) {
        QWebEngineUrlScheme entry(scheme);
        entry.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        entry.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(entry);
    }
    return new folio::WebEngine(host, parent, scheme);
}
