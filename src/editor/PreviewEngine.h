// The seam between the preview pane and Qt WebEngine. The engine and the 40-odd libraries it
// needs live in a module of their own (PreviewEngine.cpp) that the pane opens the first time it
// is shown: a window that never shows the preview neither loads nor relocates them. Only
// virtual calls and Qt's own types cross the seam, so the module needs nothing of the program.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;
class QWebEngineView;

namespace folio {

// The pane as the engine sees it.
class PreviewEngineHost {
  public:
    // The bytes of an address of the pane's scheme and their type, or nothing.
    virtual std::optional<QByteArray> Serve(const QUrl& url, QByteArray& mime) = 0;
    // A link the reader followed (the pane decides where it goes).
    virtual void FollowLink(const QUrl& url) = 0;
    // A load the pane asked for has ended.
    virtual void Loaded(bool ok) = 0;

  protected:
    ~PreviewEngineHost() = default;
};

// One view with its page and its off-the-record profile, which serves the pane's scheme from
// the host and lets through only the host's own loads.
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
