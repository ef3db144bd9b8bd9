// The tree pane: shows the site through SiteTreeModel, selects the current object, edits tags
// in place, deletes with the Delete key and moves subtrees by dragging them with the mouse.
//
// Qt's tree view lays out the items it holds open by recursion, some hundred bytes of stack a
// level, so a crafted site of 100,000 nested objects would overflow the stack if they were all
// open at once. The tree therefore holds items open only down to kOpenLevels levels below its
// top: the whole site, or for a selection deeper than that an ancestor of it, whose children
// are then the first rows (its root index). No site a person makes comes near: generation
// itself cuts objects more than 200 levels below their page.
#pragma once

#include <QTimer>
#include <QTreeView>
#include <functional>

#include "editor/SiteTreeModel.h"

namespace folio {

class SiteTreeView final : public QTreeView {
    Q_OBJECT
  public:
    // The levels below its top that the tree holds open (see above).
    static constexpr int kOpenLevels = 1000;
    // When the selection lies deeper than the tree reaches, the new top is this many levels
    // above it: its parents stay in view, and a few indents keep it in the pane's width.
    static constexpr int kLevelsAboveSelection = 8;

    // `askPosition` runs the "Insert Object at position" dialog: it gets the allowed mask and
    // the preset position and gives the chosen one, or -1 for Cancel.
    SiteTreeView(CFolio32Doc& document, SiteTreeModel& model, MessageSink& messages,
                 std::function<int(int allowed, int preset)> askPosition,
                 QWidget* parent = nullptr);

    // Shows the document's selection as the current row, moving the top when the selection
    // lies out of reach.
    void ShowSelection();
    // "*": opens the current item and everything below it, down to kOpenLevels below the top;
    // beeps when it had to leave deeper items closed.
    void OpenAllBelowCurrent();
    // The item whose children are the first rows; null for the whole site.
    SiteItem* Top() const { return SiteTreeModel::ItemOf(rootIndex()); }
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
    // Whether `item` lies 1 to kOpenLevels levels below the top.
    bool WithinReach(const SiteItem* item) const;
    // Makes the whole site, or if `item` lies too deep for that an ancestor of it, the top, and
    // closes every item.
    void MoveTopAbove(const SiteItem* item);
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
