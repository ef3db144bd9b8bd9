// The seam between the preview pane and Qt WebEngine. The engine and the 40-odd libraries it
// needs live in a module of their own (PreviewEngine.cpp) that the pane opens the first time it
// is shown: a window that never shows the preview neither loads nor relocates them. Only
// virtual calls, Qt's own types and the plain enums of PreviewRules.h cross the seam, so the
// module needs nothing of the program. The module boxes the page (see WebEngine); the host
// decides what the page may load and where its navigations go.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

#include "editor/PreviewRules.h"

class QWidget;
class QWebEngineView;

namespace folio {

// What the engine saw of a navigation of its page (the host judges it, PreviewNavigation): the
// address, its cause, and whether the address is the link the user last clicked or pressed
// Enter on in the view, and how long ago that was (negative: never, or already followed).
struct EngineNavigation {
    QUrl url;
    NavigationCause cause = NavigationCause::kOther;
    bool mainFrame = true;
    bool toChosenLink = false;
    std::int64_t msSinceChoice = -1;
};

// The pane as the engine sees it.
class PreviewEngineHost {
  public:
    // The bytes of an address of the pane's scheme and their type, or nothing.
    virtual std::optional<QByteArray> Serve(const QUrl& url, QByteArray& mime) = 0;
    // Whether the page may load `url`; asked for every request that leaves the page.
    virtual bool MayLoad(const QUrl& url) = 0;
    // The verdict on a navigation. On kFollow the host has followed the link itself (it selects
    // an object or opens the desktop's browser) and the page stays.
    virtual NavigationVerdict Navigate(const EngineNavigation& navigation) = 0;
    // A load the pane asked for has ended.
    virtual void Loaded(bool ok) = 0;

  protected:
    ~PreviewEngineHost() = default;
};

// One view with its page and its off-the-record profile, which serves the pane's scheme from
// the host, lets the page load only what the host allows and navigate only where the host
// says.
class PreviewEngine {
  public:
    virtual ~PreviewEngine() = default;
    virtual QWidget* Widget() const = 0;
    virtual QWebEngineView* View() const = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual void ShowHtml(const QString& html) = 0;
    virtual QPointF ScrollPosition() const = 0;
    // Runs a script in the page; `done` follows once it has run.
    virtual void RunScript(const QString& script, std::function<void()> done) = 0;
};

// The module's one entry point, found by this name: registers `scheme` (before any profile
// exists) and makes an engine whose view is a child of `parent`.
using MakePreviewEngineFunction = PreviewEngine* (*)(PreviewEngineHost& host, QWidget* parent,
                                                     const char* scheme);
inline constexpr char kMakePreviewEngine[] = "folio_MakePreviewEngine";

}  // namespace folio
