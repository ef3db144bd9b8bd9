#include "editor/PreviewBox.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <utility>

namespace folio {

namespace {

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

}  // namespace

// The engine asks it about every request that leaves a page of the profile, WebSockets included
// (what the policy stops inside the page never comes this far).
class PreviewBox::Interceptor final : public QWebEngineUrlRequestInterceptor {
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        info.block(!PreviewMayLoad(AddressOf(info.requestUrl())));
    }
};

class PreviewBox::BoxedPage final : public QWebEnginePage {
  public:
    explicit BoxedPage(PreviewBox& box) : QWebEnginePage(box.profile_, &box), box_(box) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        return box_.Navigate(CauseOf(type), mainFrame, url);
    }
    // No window opens; newWindowRequested gets the address.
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
    PreviewBox& box_;
};

PreviewBox::PreviewBox(std::function<void(const QUrl&)> follow, QObject* parent)
    : QObject(parent), follow_(std::move(follow)) {
    profile_ = new QWebEngineProfile(this);  // off the record: nothing is kept on disk
    interceptor_ = new Interceptor(this);
    profile_->setUrlRequestInterceptor(interceptor_);
    // Scripts run; windows, files, prefetching, link auditing, dropped files and addresses of
    // unknown schemes (handed to the desktop by the engine) are off.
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

    page_ = new BoxedPage(*this);
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { pointed_ = QUrl(url); });
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                Navigate(NavigationCause::kLink, true, request.requestedUrl());
            });
}

PreviewBox::~PreviewBox() {
    // The page goes before the profile it uses.
    delete page_;
    delete profile_;
}

void PreviewBox::Watch(QWebEngineView* view) {
    view->installEventFilter(this);
    for (QObject* child : view->children()) child->installEventFilter(this);
}

// What the user did, told from what a script did: a script can click a link, move the page or
// open a window, and the engine reports that as a clicked link, but it cannot make Qt's input
// events, nor choose the link the engine reports under the pointer or the keyboard focus. So a
// link is followed only when its address is the one that was pointed at when the user's own
// (spontaneous) mouse button or Enter key went to the view, within kChoiceWindowMs, and once.
// The engine's own notion of a user gesture (QWebEngineNewWindowRequest::isUserInitiated) is
// not enough: for five seconds after a click anywhere on the page, any script has one.
bool PreviewBox::eventFilter(QObject* watched, QEvent* event) {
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

bool PreviewBox::Navigate(NavigationCause cause, bool mainFrame, const QUrl& url) {
    PreviewNavigation navigation{cause, mainFrame, AddressOf(url)};
    navigation.toChosenLink = !chosen_.isEmpty() && url == chosen_;
    navigation.msSinceChoice = sinceChoice_.isValid() ? sinceChoice_.elapsed() : -1;
    switch (JudgeNavigation(navigation)) {
        case NavigationVerdict::kLoad:
            return true;
        case NavigationVerdict::kFollow:
            sinceChoice_.invalidate();  // one click, one link
            follow_(url);
            return false;
        case NavigationVerdict::kRefuse:
            break;
    }
    return false;
}

}  // namespace folio
