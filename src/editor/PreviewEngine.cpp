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

#include "editor/PreviewBox.h"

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

class WebEngine final : public PreviewEngine {
  public:
    WebEngine(PreviewEngineHost& host, QWidget* parent, const char* scheme)
        : box_(new PreviewBox([&host](const QUrl& url) { host.FollowLink(url); }, parent)),
          handler_(new SchemeHandler(host, parent)),
          view_(new QWebEngineView(parent)) {
        box_->Profile()->installUrlSchemeHandler(scheme, handler_);
        view_->setPage(box_->Page());
        box_->Watch(view_);
        QObject::connect(box_->Page(), &QWebEnginePage::loadFinished, box_,
                         [&host](bool ok) { host.Loaded(ok); });
    }
    ~WebEngine() override {
        // The view goes before its page, the page (in the box) before its profile.
        delete view_;
        delete box_;
        delete handler_;
    }
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    QWidget* Widget() const override { return view_; }
    QWebEngineView* View() const override { return view_; }
    void Load(const QUrl& url) override { box_->Page()->load(url); }
    void ShowHtml(const QString& html) override { box_->Page()->setHtml(html); }
    QPointF ScrollPosition() const override { return box_->Page()->scrollPosition(); }
    void RunScript(const QString& script, std::function<void()> done) override {
        box_->Page()->runJavaScript(script, [done = std::move(done)](const QVariant&) { done(); });
    }

  private:
    PreviewBox* box_;
    SchemeHandler* handler_;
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
        // No flags. A local scheme could be loaded only by schemes with local access, its own
        // pages included, and local access would open the user's files to them.
        entry.setFlags({});
        QWebEngineUrlScheme::registerScheme(entry);
    }
    return new folio::WebEngine(host, parent, scheme);
}
