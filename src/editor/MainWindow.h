// The main window of folio32: menus, toolbar and status bar over three panes, the site tree on
// the left and the title above the body text on the right. It runs the document's commands and
// its dialogs; the site itself lives in the CFolio32Doc it owns.
#pragma once

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <array>
#include <filesystem>
#include <memory>

#include "editor/CheckPane.h"
#include "editor/EditorActions.h"
#include "editor/FindPane.h"
#include "editor/PreviewPane.h"
#include "editor/SiteTreeModel.h"
#include "editor/SiteTreeView.h"
#include "editor/TextPanes.h"
#include "generator/Generator.h"
#include "qt/MessageBoxSink.h"
#include "site/Clock.h"
#include "site/Document.h"

namespace folio {

class MainWindow final : public QMainWindow,
                         private DocumentUI,
                         private FindPaneHost,
                         private CheckPaneHost {
    Q_OBJECT
  public:
    // `resources` holds the templates and pictures; `shared` lists the folders the resources
    // are looked for in when a site is opened (see FindResourceFolder).
    explicit MainWindow(std::filesystem::path resources, QWidget* parent = nullptr);
    ~MainWindow() override;

    CFolio32Doc& Document() { return *document_; }
    SiteTreeView& Tree() { return *tree_; }
    TitleEditor& Title() { return *title_; }
    BodyEditor& Body() { return *body_; }
    PreviewPane& Preview() { return *preview_; }
    QDockWidget& PreviewDock() { return *previewDock_; }
    QAction* Action(ActionId id) const { return actions_[ActionIndex(id)]; }
    const std::filesystem::path& SitePath() const { return path_; }

    // File New: the "Document Properties" dialog, then an empty site. False on Cancel.
    bool NewSite();
    // Opens a .fol or .json site; a message names the file and the place on failure.
    bool OpenSite(const std::filesystem::path& path);
    // Saves to `path` in the format its extension names.
    bool SaveSite(const std::filesystem::path& path);
    // The editors' texts go into the current object.
    void StoreEditors() override;
    FindPane& Find() { return *find_; }
    CheckPane& Check() { return *check_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    using Pane = EditorPane;
    static constexpr int kRecentFiles = 4;

    bool RunDocumentProperties(CDocProperties& properties) override;
    bool RunObjectProperties(CDocInfo& info, CDocProperties& defaults) override;
    MsgAnswer ConfirmReferenceUpdate(std::string_view question, MessageSink& messages) override;
    void ShowMatch(const SiteMatch& match) override;
    void ShowObject(const SiteItem* item) override;
    bool ApplyReplacement(const ReplacePlan& plan) override;

    // Size, place and splitters as the last window left them (QSettings), or on the first start
    // as much of the usual size as the screen holds.
    void RestoreLayout();
    void SaveLayout() const;
    // Enables the commands for the pane that has the focus and what Undo and Redo can take.
    void UpdateActions();
    // The focused editor's own typing first, then the site's steps.
    void UndoOrRedo(bool undo);
    void UpdateStyleButtons(std::int32_t style);
    void UpdateTitle();
    void FocusChanged(QWidget* now);
    void CyclePane(int step);
    QTextEdit* FocusedEditor() const;
    void Generate();
    void InsertObject(std::int32_t kind);
    void Convert();
    // HTML > Insert Image: a chosen picture comes into the resource pictures folder (asking
    // before it replaces another), and the body text gets its tag with the picture's size.
    void InsertImage();

    // MainWindowActions.cpp: every action made once from its row of kActionRows, and what
    // it does.
    void CreateActions();
    void Run(ActionId id);
    QList<QAction*> Actions(std::initializer_list<ActionId> ids) const;

    // MainWindowMenus.cpp: where the actions show.
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    // The "Preview" dock, its two View menu items, and where it was left the last time.
    void CreatePreview();

    // MainWindowFiles.cpp. Whether the open site may be replaced: stores the editors and asks
    // to save a modified site (Yes, No, Cancel).
    bool MaybeSave();
    // After an open or a save: the message of a failure, or the new name, recent list and title.
    bool TookFile(bool ok, const std::string& error, const std::filesystem::path& path);
    void Open();
    bool Save();
    bool SaveAs();
    void AddRecent(const std::filesystem::path& path);
    void ShowRecent();

    SystemClock clock_;
    MessageBoxSink messages_;
    std::unique_ptr<CFolio32Doc> document_;
    std::filesystem::path resources_;
    std::filesystem::path path_;
    std::string unsavedId_;  // see PreviewPane::Hooks::unsavedId
    GeneratorProgram program_;
    EditorSwitches switches_;
    std::unique_ptr<SiteTreeModel> model_;
    SiteTreeView* tree_ = nullptr;
    TitleEditor* title_ = nullptr;
    BodyEditor* body_ = nullptr;
    FindPane* find_ = nullptr;
    QDockWidget* previewDock_ = nullptr;
    PreviewPane* preview_ = nullptr;
    CheckPane* check_ = nullptr;
    QSplitter* mainSplitter_ = nullptr;
    QSplitter* editSplitter_ = nullptr;
    Pane pane_ = Pane::Tree;
    std::array<QAction*, kActionCount> actions_{};
    QList<QAction*> recentActions_;
    QLabel* ready_ = nullptr;
    QMenu* treeMenu_ = nullptr;
};

}  // namespace folio
