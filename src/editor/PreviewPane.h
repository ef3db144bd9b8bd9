// The "Preview" pane: the page that holds the current object, as generation writes it, shown by
// Qt WebEngine. The page and its pictures come from memory and the resource folder through the
// "folio:" scheme, so nothing is written for it. It follows the store points and, 300 ms after
// typing stops, the typed texts; where it scrolls to is ScrollAfterRender's (PreviewRules.h). A
// link the user clicks selects its object when it is one of the site's and opens an Internet
// address in the desktop's browser; nothing navigates the pane away from the site, and the page
// reaches nothing but what the pane serves (PreviewRules.h). The engine is a module of its own
// (PreviewEngine.h), opened and started the first time the pane is shown.
#pragma once

#include <QPointF>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/PreviewEngine.h"
#include "editor/PreviewRules.h"
#include "generator/Generator.h"
#include "preview/PagePreview.h"
#include "site/Document.h"

class QLabel;
class QListWidget;
class QToolButton;
class QAction;
class QVBoxLayout;
class QWebEngineView;

namespace folio {

// What the engine needs before the application object exists: shared OpenGL contexts, and the
// Chromium switches for software rendering, the accessibility tree for screen readers, the
// preview's network (none) and no sandbox when running as root (where it cannot start). The
// "folio:" scheme is registered when the engine's module is opened.
void PrepareWebEngine();

class PreviewPane final : public QWidget, public DocView, private PreviewEngineHost {
    Q_OBJECT
  public:
    // What the pane asks its window for.
    struct Hooks {
        std::function<std::filesystem::path()> resources;  // the templates and pictures
        std::function<std::filesystem::path()> sitePath;   // empty for a site never saved
        // For a site never saved: what tells its browser copy from another unsaved site's, in
        // this editor or another one running (BrowserCopyFolder's `unsavedId`).
        std::function<std::string()> unsavedId;
        // The typed texts of the current object.
        std::function<std::optional<PreviewDraft>()> draft;
        // Opens an address in the desktop's browser (QDesktopServices::openUrl by default).
        std::function<void(const QUrl&)> openExternal;
    };

    PreviewPane(CFolio32Doc& document, Hooks hooks, QWidget* parent = nullptr);
    ~PreviewPane() override;

    // The window's "Open in Browser" action, shown as the pane's button.
    void SetOpenAction(QAction* action);
    // Where Internet addresses and the browser copy are opened (tests answer it themselves).
    void SetExternalOpener(std::function<void(const QUrl&)> open) {
        hooks_.openExternal = std::move(open);
    }

    void OnUpdate(DocView* sender, int hint) override;
    // The user typed: the page follows once typing has stopped for 300 ms.
    void Typed();
    // Generates the site into its folder of the cache and opens the current page there.
    void OpenInBrowser();

    // Follows a link of the shown page: selects its object when it is one of the site's, opens
    // an Internet address in the desktop's browser.
    void FollowLink(const QUrl& url);

    // What the pane shows: the last render, how many there were, the view (null until the pane
    // is first shown), the page the engine was last served, as generation writes it (the engine
    // gets it behind the preview's policy line, WithPreviewPolicy).
    const PagePreview& Shown() const { return shown_; }
    int Renders() const { return renders_; }
    QWebEngineView* View() const;
    const QByteArray& ServedPage() const { return served_; }
    QListWidget* Notes() const { return notes_; }

    // The page's address in the pane.
    static QUrl PageUrl(const std::string& fileName);

  signals:
    // A link of the site was clicked: the window selects the object.
    void ObjectChosen(SiteItem* item);
    // A page was loaded and scrolled to where it belongs.
    void PageShown();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Opens the engine's module and makes the view; on failure the notes say why.
    void CreateView();
    void Render();
    void Loaded(bool ok) override;
    void ShowNotes();
    PreviewSite Site(const GenFiles& files) const;
    // The bytes the scheme serves for an address of the pane, or nothing.
    std::optional<QByteArray> Serve(const QUrl& url, QByteArray& mime) override;
    bool MayLoad(const QUrl& url) override;
    // Judges a navigation of the page (JudgeNavigation) and follows the user's link.
    NavigationVerdict Navigate(const EngineNavigation& navigation) override;

    CFolio32Doc& document_;
    Hooks hooks_;
    QVBoxLayout* layout_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QLabel* notesLabel_ = nullptr;
    QListWidget* notes_ = nullptr;
    std::unique_ptr<PreviewEngine> engine_;  // null until the pane is first shown
    std::string engineError_;                // why the engine's module could not be opened
    QTimer typing_;
    QTimer refresh_;
    PagePreview shown_;
    QByteArray served_;
    std::vector<std::string> browserNotes_;
    int renders_ = 0;
    bool stale_ = true;
    // The page in the view, the object last shown, where the view goes once the page is loaded,
    // and where the reader left the object that is rendered again.
    std::string loadedFile_;
    const SiteItem* lastCurrent_ = nullptr;
    PreviewScroll scroll_ = PreviewScroll::kTop;
    QPointF kept_;
    GeneratorProgram program_;
};

}  // namespace folio
