// The box the preview's page runs in, on Qt WebEngine, inside the engine's module
// (PreviewEngine.h; the decisions are in PreviewRules.h): an off-the-record profile of the
// pane's own whose requests reach only the "folio:" scheme, whose pages run scripts but open no
// windows and reach no files, and whose page leaves the pane only for a link the user clicked;
// and an engine whose traffic goes nowhere (PreviewEngineSwitches).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QUrl>
#include <functional>

#include "editor/PreviewEngine.h"
#include "editor/PreviewRules.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace folio {

class PreviewBox final : public QObject {
  public:
    // `follow` gets every link the user follows (see DestinationOf).
    PreviewBox(std::function<void(const QUrl&)> follow, QObject* parent);
    ~PreviewBox() override;

    QWebEngineProfile* Profile() const { return profile_; }
    QWebEnginePage* Page() const { return page_; }
    // Watches the view that shows Page() for the user's own clicks and keys.
    void Watch(QWebEngineView* view);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Interceptor;
    class BoxedPage;

    // The verdict on a navigation of the page, acted on.
    bool Navigate(NavigationCause cause, bool mainFrame, const QUrl& url);

    std::function<void(const QUrl&)> follow_;
    QWebEngineProfile* profile_ = nullptr;
    Interceptor* interceptor_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    // The link the engine reports under the pointer or the keyboard focus, the one it was at
    // the user's last click or Enter, and the time since then (invalid once followed).
    QUrl pointed_;
    QUrl chosen_;
    QElapsedTimer sinceChoice_;
};

}  // namespace folio
