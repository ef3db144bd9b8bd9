// The dockable "Check Site" pane: the findings of folio_check for the open site, one row each
// with its level icon, kind, path and message. Enter or a double click on a row selects its
// object in the tree. The pane shows and forwards; the check is folio_check's.
#pragma once

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QTreeWidget>
#include <filesystem>
#include <vector>

#include "check/SiteCheck.h"
#include "site/Clock.h"
#include "site/Document.h"

namespace folio {

// What the pane asks of the window that holds it.
class CheckPaneHost {
  public:
    virtual ~CheckPaneHost() = default;
    // The editors' texts go into the current object (before a check).
    virtual void StoreEditors() = 0;
    // Selects the object in the tree and gives the tree the focus.
    virtual void ShowObject(const SiteItem* item) = 0;
};

class CheckPane final : public QDockWidget, private SiteTreeObserver {
    Q_OBJECT
  public:
    CheckPane(CFolio32Doc& document, CheckPaneHost& host, const std::filesystem::path& resources,
              const Clock& clock, QWidget* parent = nullptr);
    ~CheckPane() override;

    // "Check Site" (Ctrl+K): made once here; the window puts it in its File menu.
    QAction* CheckSiteAction() const { return checkSite_; }
    // Checks the site as generation would see it with the document's settings, and lists the
    // findings; shows the pane.
    void RunCheck();

    QTreeWidget* Findings() const { return list_; }
    QLabel* Status() const { return status_; }

  private:
    void Activate(QTreeWidgetItem* row);
    void Clear(const QString& status);
    void OnAboutToRemove(SiteItem* parent, int row) override;
    void OnAboutToReset() override;

    CFolio32Doc& document_;
    CheckPaneHost& host_;
    const std::filesystem::path& resources_;
    const Clock& clock_;
    QTreeWidget* list_ = nullptr;
    QLabel* status_ = nullptr;
    QAction* checkSite_ = nullptr;
    std::vector<const SiteItem*> items_;  // the object of each row
};

}  // namespace folio
