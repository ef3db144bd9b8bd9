// The dockable "Find in Site" pane: the pattern, the options, the fields to search and the list
// of results, which fills in slices so that the window stays responsive. Enter or a double click
// on a result (and F3, Shift+F3) shows the match in its object; "Replace All..." replaces across
// the site after asking. The search and the replacement are folio_find's; the pane only shows
// and forwards.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <memory>
#include <vector>

#include "find/SiteReplace.h"
#include "find/SiteSearch.h"
#include "platform/Messages.h"
#include "site/Document.h"

namespace folio {

class FindResultsModel;

// What the pane asks of the window that holds it.
class FindPaneHost {
  public:
    virtual ~FindPaneHost() = default;
    // Selects the match's object and the match in the pane that shows its field.
    virtual void ShowMatch(const SiteMatch& match) = 0;
    // The editors' texts go into the current object (before a search or a replacement).
    virtual void StoreEditors() = 0;
    // Makes the changes of `plan` as one step that can be undone; false when it was not made.
    virtual bool ApplyReplacement(const ReplacePlan& plan) = 0;
};

class FindPane final : public QDockWidget, private SiteTreeObserver {
    Q_OBJECT
  public:
    // How many objects one slice of a search looks at before the window handles its events.
    static constexpr std::size_t kSliceObjects = 20000;

    FindPane(CFolio32Doc& document, FindPaneHost& host, MessageSink& messages,
             QWidget* parent = nullptr);
    ~FindPane() override;

    // "Find in Site..." (Ctrl+Shift+F), "Find Next" (F3), "Find Previous" (Shift+F3): made once,
    // enabled here; the window puts them in its menu.
    QAction* FindInSiteAction() const { return findInSite_; }
    QAction* FindNextAction() const { return findNext_; }
    QAction* FindPreviousAction() const { return findPrevious_; }

    // Starts a new search with what the fields hold; a running one stops.
    void StartSearch();
    bool Searching() const { return search_ != nullptr; }
    // The next (`step` 1) or previous (-1) result, shown in its object.
    void GoToMatch(int step);
    // Plans the replacement, asks, and has the window make it.
    void ReplaceAll();

    QLineEdit* PatternField() const { return pattern_; }
    QLineEdit* ReplacementField() const { return replacement_; }
    QTreeView* Results() const { return results_; }
    QLabel* Status() const { return status_; }
    // The text of a result row as the list shows it: path, field, line.
    QString RowText(int row) const;

  private:
    void SearchSlice();
    void StopSearch();
    void ClearResults(const QString& status);
    void Activate(const QModelIndex& index);
    void UpdateActions();
    // Compiles the pattern with the options; a message and nothing when it cannot be.
    std::unique_ptr<TextPattern> CompilePattern();
    unsigned Fields() const;
    std::vector<QCheckBox*> RememberedBoxes() const;
    static QString SettingName(const QCheckBox* box);
    void RememberOptions() const;

    void OnAboutToRemove(SiteItem* parent, int row) override;
    void OnAboutToReset() override;

    CFolio32Doc& document_;
    FindPaneHost& host_;
    MessageSink& messages_;
    QLineEdit* pattern_ = nullptr;
    QLineEdit* replacement_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* wholeWords_ = nullptr;
    QCheckBox* regex_ = nullptr;
    QCheckBox* titles_ = nullptr;
    QCheckBox* texts_ = nullptr;
    QCheckBox* tags_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
    QTreeView* results_ = nullptr;
    QLabel* status_ = nullptr;
    QAction* findInSite_ = nullptr;
    QAction* findNext_ = nullptr;
    QAction* findPrevious_ = nullptr;
    FindResultsModel* model_ = nullptr;
    QTimer slice_;
    std::unique_ptr<TextPattern> searchPattern_;
    std::unique_ptr<SiteSearch> search_;
};

}  // namespace folio
