// The preview's engine: Qt WebEngine behind PreviewEngine.h, built as a module of its own that
// the pane opens when it is first shown. The page in it is a program written by someone else
// and runs in a box: an off-the-record profile whose requests the host filters, without
// windows, files or unknown schemes, and whose navigations the host judges with what the user
// did (ChoiceWatcher). The policy it is served with and the engine's switches are the host's.
#include "editor/PreviewEngine.h"

#include <QBuffer>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>
#include <utility>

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

// The host's answer to every request that leaves a page of the profile, WebSockets included
// (what the policy the page is served with stops inside the page never comes this far).
class Interceptor final : public QWebEngineUrlRequestInterceptor {
  public:
    Interceptor(PreviewEngineHost& host, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), host_(host) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        info.block(!host_.MayLoad(info.requestUrl()));
    }

  private:
    PreviewEngineHost& host_;
};

// What the user did, told from what a script did. A script can click a link, move the page or
// open a window, and the engine reports that as a clicked link; but it cannot make Qt's input
// events, nor choose the link the engine reports under the pointer or the keyboard focus. So a
// link counts as the user's choice when its address is the one that was pointed at when the
// user's own (spontaneous) mouse button or Enter key went to the view; the host judges how long
// ago that may be, and a followed choice is spent. The engine's own notion of a user gesture
// (QWebEngineNewWindowRequest::isUserInitiated) is not enough: for five seconds after a click
// anywhere on the page, any script has one.
class ChoiceWatcher final : public QObject {
  public:
    ChoiceWatcher(QWebEngineView* view, QWebEnginePage* page) : QObject(page) {
        view->installEventFilter(this);
        for (QObject* child : view->children()) child->installEventFilter(this);
        connect(page, &QWebEnginePage::linkHovered, this,
                [this](const QString& url) { pointed_ = QUrl(url); });
    }
    EngineNavigation Facts(const QUrl& url, NavigationCause cause, bool mainFrame) const {
        return {url, cause, mainFrame, !chosen_.isEmpty() && url == chosen_,
                sinceChoice_.isValid() ? sinceChoice_.elapsed() : -1};
    }
    void Spend() { sinceChoice_.invalidate(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool chose = false;
        switch (event->type()) {
            case QEvent::ChildAdded:  // the engine makes its widget again when the page changes
                static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
                break;
            case QEvent::MouseButtonRelease:
                chose = event->spontaneous();
                break;
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                chose = event->spontaneous() && (key == Qt::Key_Return || key == Qt::Key_Enter);
                break;
            }
            default:
                break;
        }
        if (chose) {
            chosen_ = pointed_;
            sinceChoice_.start();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // The link the engine reports under the pointer or the keyboard focus, and the one it
    // reported at the user's last click or Enter.
    QUrl pointed_;
    QUrl chosen_;
    QElapsedTimer sinceChoice_;
};

NavigationCause CauseOf(QWebEnginePage::NavigationType type) {
    switch (type) {
        case QWebEnginePage::NavigationTypeTyped:  // load() and setHtml(); a page cannot start one
            return NavigationCause::kPane;
        case QWebEnginePage::NavigationTypeLinkClicked:  // a script's click and location= too
            return NavigationCause::kLink;
        case QWebEnginePage::NavigationTypeReload:
        case QWebEnginePage::NavigationTypeOther:
            return NavigationCause::kFrameLoad;
        default:
            return NavigationCause::kOther;
    }
}

// Its navigations go where the host says; no window opens.
class Page final : public QWebEnginePage {
  public:
    Page(QWebEngineProfile* profile, PreviewEngineHost& host, QObject* parent)
        : QWebEnginePage(profile, parent), host_(host) {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) {
                    Navigate(request.requestedUrl(), NavigationCause::kLink, true);
                });
    }
    void Watch(QWebEngineView* view) { choices_ = new ChoiceWatcher(view, this); }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        return Navigate(url, CauseOf(type), mainFrame);
    }
    // The request goes to newWindowRequested, which judges its address.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // The page's scripts show nothing and print nothing.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

  private:
    bool Navigate(const QUrl& url, NavigationCause cause, bool mainFrame) {
        const EngineNavigation facts = choices_ ? choices_->Facts(url, cause, mainFrame)
                                                : EngineNavigation{url, cause, mainFrame};
        switch (host_.Navigate(facts)) {
            case NavigationVerdict::kLoad:
                return true;
            case NavigationVerdict::kFollow:
                if (choices_) choices_->Spend();  // one click, one link
                return false;
            case NavigationVerdict::kRefuse:
                break;
        }
        return false;
    }

    PreviewEngineHost& host_;
    ChoiceWatcher* choices_ = nullptr;
};

class WebEngine final : public PreviewEngine {
  public:
    WebEngine(PreviewEngineHost& host, QWidget* parent, const char* scheme)
        : profile_(new QWebEngineProfile(parent)),  // off the record: nothing is kept on disk
          handler_(new SchemeHandler(host, parent)),
          interceptor_(new Interceptor(host, parent)),
          view_(new QWebEngineView(parent)) {
        profile_->installUrlSchemeHandler(scheme, handler_);
        profile_->setUrlRequestInterceptor(interceptor_);
        // Scripts run; windows, files, prefetching, link auditing, dropped files and addresses
        // of unknown schemes (which the engine would hand to the desktop) are off.
        QWebEngineSettings* settings = profile_->settings();
        for (const auto& [attribute, on] : {
                 std::pair{QWebEngineSettings::JavascriptEnabled, true},
                 std::pair{QWebEngineSettings::JavascriptCanOpenWindows, false},
                 std::pair{QWebEngineSettings::LocalContentCanAccessFileUrls, false},
                 std::pair{QWebEngineSettings::LocalContentCanAccessRemoteUrls, false},
                 std::pair{QWebEngineSettings::NavigateOnDropEnabled, false},
                 std::pair{QWebEngineSettings::DnsPrefetchEnabled, false},
                 std::pair{QWebEngineSettings::HyperlinkAuditingEnabled, false},
             }) {
            settings->setAttribute(attribute, on);
        }
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        page_ = new Page(profile_, host, parent);
        view_->setPage(page_);
        page_->Watch(view_);
        QObject::connect(page_, &QWebEnginePage::loadFinished, page_,
                         [&host](bool ok) { host.Loaded(ok); });
    }
    ~WebEngine() override {
        // The page goes before the profile it uses.
        delete view_;
        delete page_;
        delete profile_;
        delete handler_;
        delete interceptor_;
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
    Interceptor* interceptor_;
    QWebEngineView* view_;
    Page* page_ = nullptr;
};

}  // namespace

}  // namespace folio

extern "C" __attribute__((visibility("default"))) folio::PreviewEngine* folio_MakePreviewEngine(
    folio::PreviewEngineHost& host, QWidget* parent, const char* scheme) {
    // A scheme is registered once per process, before the engine starts (the first profile).
    if (QWebEngineUrlScheme::schemeByName(scheme).name().isEmpty()) {
        QWebEngineUrlScheme entry(scheme);
        entry.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // No flags: a local scheme could be loaded only by schemes with local access, its own
        // pages included, and local access would open the user's files to them.
        entry.setFlags({});
        QWebEngineUrlScheme::registerScheme(entry);
    }
    return new folio::WebEngine(host, parent, scheme);
}
