// The tree pane: shows the site through SiteTreeModel, selects the current object, edits tags
// in place, deletes with the Delete key and moves subtrees by dragging them with the mouse.
#pragma once

#include <QTimer>
#include <QTreeView>
#include <functional>

#include "editor/SiteTreeModel.h"

namespace folio {

class SiteTreeView final : public QTreeView {
    Q_OBJECT
  public:
    // `askPosition` runs the "Insert Object at position" dialog: it gets the allowed mask and
    // the preset position and gives the chosen one, or -1 for Cancel.
    SiteTreeView(CFolio32Doc& document, SiteTreeModel& model, MessageSink& messages,
                 std::function<int(int allowed, int preset)> askPosition,
                 QWidget* parent = nullptr);

    // Shows the document's selection as the current row.
    void ShowSelection();
    bool Dragging() const { return dragging_; }
    // Ctrl+arrow: moves the selected object; a refused move beeps.
    void Move(TreeMove move);

  signals:
    void DeletePressed();

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Right click, the Menu key or Shift+F10: customContextMenuRequested at the item.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void MenuAtCurrent();
    void BeginDrag();
    void AutoScroll();
    void Drop(SiteItem* target);
    void EndDrag();

    CFolio32Doc& document_;
    SiteTreeModel& model_;
    MessageSink& messages_;
    std::function<int(int, int)> askPosition_;
    bool syncing_ = false;
    // Dragging: the item under the press, whether a drag runs, the 100 ms auto-scroll.
    QPoint pressPos_;
    Qt::KeyboardModifiers pressModifiers_;
    SiteItem* pressItem_ = nullptr;
    SiteItem* dragItem_ = nullptr;
    bool dragging_ = false;
    QTimer scrollTimer_;
};

}  // namespace folio
