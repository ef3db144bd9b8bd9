#include "editor/SiteTreeView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <utility>
#include <vector>

#include "editor/DialogRules.h"
#include "editor/RecordDialog.h"
#include "platform/CodePage.h"
#include "qt/QtText.h"
#include "site/PageAddress.h"

namespace folio {

namespace {

// The in-place tag editor: the characters, the length and the beep of the "Tag" field of the
// insert dialog, and a page's tag refused with a message when another page has its file name.
class TagDelegate final : public QStyledItemDelegate {
  public:
    TagDelegate(CFolio32Doc& document, MessageSink& messages, QObject* parent)
        : QStyledItemDelegate(parent), document_(document), messages_(messages) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(static_cast<int>(kMaxTagLength));
        edit->setAccessibleName(QStringLiteral("Tag"));
        connect(edit, &QLineEdit::textEdited, edit,
                [this, edit] { CheckTypedTag(*edit, messages_); });
        return edit;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        const auto* edit = static_cast<QLineEdit*>(editor);
        std::uint32_t refused = 0;
        const std::string tag = FromQtField(edit->text(), refused);
        if (refused != 0) {
            messages_.Show(UnstorableCharacterMessage(refused, "a tag"), {}, MsgIcon::Exclamation,
                           MsgButtons::Ok);
            return;
        }
        SiteItem* item = SiteTreeModel::ItemOf(index);
        const std::int32_t kind = item && item->Node() ? item->Node()->m_nType : NODE_PAGE;
        if (const SiteItem* page = document_.PageNameTakenBy(kind, tag, item)) {
            messages_.Show(CFolio32Doc::PageNameTakenMessage(page, tag), {}, MsgIcon::Exclamation,
                           MsgButtons::Ok);
            return;
        }
        model->setData(index, edit->text(), Qt::EditRole);
    }

  private:
    CFolio32Doc& document_;
    MessageSink& messages_;
};

// How many levels `item` lies below `top` (null: the whole site, whose first items lie one
// below), or -1 when it does not lie below it within `most` levels.
int LevelBelow(const SiteItem* item, const SiteItem* top, int most) {
    int level = 0;
    for (const SiteItem* up = item; up != top; up = up->Parent()) {
        if (!up || ++level > most) return -1;
    }
    return level;
}

}  // namespace

SiteTreeView::SiteTreeView(CFolio32Doc& document, SiteTreeModel& model, MessageSink& messages,
                           std::function<int(int, int)> askPosition, QWidget* parent)
    : QTreeView(parent),
      document_(document),
      model_(model),
      messages_(messages),
      askPosition_(std::move(askPosition)) {
    setModel(&model_);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setIndentation(16);
    setIconSize(QSize(14, 12));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(false);  // the drag below is the tree's own, as the Part's tree control had
    setAccessibleName(QStringLiteral("Site"));
    setItemDelegate(new TagDelegate(document_, messages_, this));
    scrollTimer_.setInterval(100);
    connect(&scrollTimer_, &QTimer::timeout, this, &SiteTreeView::AutoScroll);
    connect(&model_, &SiteTreeModel::SelectionMoved, this, [this] { ShowSelection(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        if (SiteItem* root = document_.Tree().Root()) expand(model_.IndexOf(root));
        ShowSelection();
    });
    // The expand state lives in the site tree too: what the user opens or closes is kept
    // there, and an item the document opens (the one an insert went under) opens here.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        SiteItem* item = SiteTreeModel::ItemOf(index);
        if (!item) return;
        if (!WithinReach(item)) {
            // Deeper than the tree holds open (a click on the branch of the last level, the
            // document opening an item out of view): it stays closed.
            collapse(index);
            return;
        }
        if (!item->Expanded()) document_.SetExpanded(item, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (SiteItem* item = SiteTreeModel::ItemOf(index); item && item->Expanded()) {
            document_.SetExpanded(item, false);
        }
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex&) {
                // The tree's expand state shows: an item the document expands opens.
                if (SiteItem* item = SiteTreeModel::ItemOf(from)) {
                    if (item->Expanded() && !isExpanded(from)) expand(from);
                }
            });
}

bool SiteTreeView::WithinReach(const SiteItem* item) const {
    return LevelBelow(item, Top(), kOpenLevels) > 0;
}

void SiteTreeView::MoveTopAbove(const SiteItem* item) {
    const SiteItem* top = nullptr;
    if (LevelBelow(item, nullptr, kOpenLevels) < 0) {
        top = item;
        for (int i = 0; i < kLevelsAboveSelection; ++i) top = top->Parent();
    }
    // Nothing stays open that would lie out of reach below the new top; the site hears of it
    // as of any closing.
    collapseAll();
    setRootIndex(model_.IndexOf(top));
}

void SiteTreeView::ShowSelection() {
    SiteItem* selected = document_.Tree().Selection();
    if (selected && !WithinReach(selected)) MoveTopAbove(selected);
    // The selection is never hidden inside a collapsed branch.
    const SiteItem* top = Top();
    for (SiteItem* up = selected ? selected->Parent() : nullptr; up && up != top;
         up = up->Parent()) {
        const QModelIndex index = model_.IndexOf(up);
        if (!isExpanded(index)) expand(index);
    }
    const QModelIndex current = model_.IndexOf(selected);
    if (current == currentIndex()) return;
    syncing_ = true;
    setCurrentIndex(current);
    syncing_ = false;
    if (current.isValid()) scrollTo(current);
}

void SiteTreeView::OpenAllBelowCurrent() {
    SiteItem* from = SiteTreeModel::ItemOf(currentIndex());
    const int fromLevel = LevelBelow(from, Top(), kOpenLevels);
    if (fromLevel <= 0) return;
    // Opening only records the items until the layout that follows.
    scheduleDelayedItemsLayout();
    bool cut = false;
    std::vector<std::pair<SiteItem*, int>> pending{{from, fromLevel}};
    while (!pending.empty()) {
        const auto [item, level] = pending.back();
        pending.pop_back();
        if (!item->FirstChild()) continue;
        if (level > kOpenLevels) {
            cut = true;
            continue;
        }
        expand(model_.IndexOf(item));
        for (SiteItem* child = item->FirstChild(); child; child = child->Next()) {
            pending.emplace_back(child, level + 1);
        }
    }
    if (cut) messages_.Beep();
}

void SiteTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (syncing_ || dragging_) return;
    SiteItem* item = SiteTreeModel::ItemOf(current);
    if (item && item != document_.Tree().Selection()) document_.SelectItem(item);
}

void SiteTreeView::keyPressEvent(QKeyEvent* event) {
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            emit DeletePressed();
            return;
        }
        // Qt's own "*" opens every level, which its layout then walks by recursion.
        if (event->key() == Qt::Key_Asterisk) return OpenAllBelowCurrent();
        // Left on a first row below a top of the tree goes up to the top, which then shows.
        if (event->key() == Qt::Key_Left && event->modifiers() == Qt::NoModifier) {
            SiteItem* item = SiteTreeModel::ItemOf(currentIndex());
            SiteItem* top = Top();
            if (top && item && item->Parent() == top && !isExpanded(currentIndex())) {
                document_.SelectItem(top);
                return;
            }
        }
        // Shift+F10 and the Menu key open the context menu at the current item.
        if ((event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) ||
            (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier)) {
            return MenuAtCurrent();
        }
        if (event->modifiers() == Qt::ControlModifier) {
            switch (event->key()) {
                case Qt::Key_Up:
                    return Move(TreeMove::Up);
                case Qt::Key_Down:
                    return Move(TreeMove::Down);
                case Qt::Key_Left:
                    return Move(TreeMove::Out);
                case Qt::Key_Right:
                    return Move(TreeMove::In);
                default:
                    break;
            }
        }
    }
    QTreeView::keyPressEvent(event);
}

void SiteTreeView::MenuAtCurrent() {
    const QRect rect = visualRect(currentIndex());
    emit customContextMenuRequested(rect.isValid() ? rect.center() : QPoint(0, 0));
}

void SiteTreeView::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key opens it at the current item, a click at the item clicked.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        return MenuAtCurrent();
    }
    if (SiteItem* item = SiteTreeModel::ItemOf(indexAt(event->pos()))) {
        document_.SelectItem(item);
        ShowSelection();
    }
    emit customContextMenuRequested(event->pos());
}

void SiteTreeView::mousePressEvent(QMouseEvent* event) {
    pressItem_ = nullptr;
    if (event->button() == Qt::LeftButton) {
        pressPos_ = event->position().toPoint();
        pressItem_ = SiteTreeModel::ItemOf(indexAt(pressPos_));
        if (pressItem_) {
            // A press on an item may start a drag, which leaves the selection where it is; the
            // press is handed on when the button comes up without one.
            pressModifiers_ = event->modifiers();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void SiteTreeView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (!dragging_) {
        if ((event->buttons() & Qt::LeftButton) && pressItem_ &&
            (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            BeginDrag();
        } else if (!pressItem_) {
            QTreeView::mouseMoveEvent(event);
        }
        return;
    }
    // Over an item it becomes the target; over empty space the last target stays.
    if (SiteItem* item = SiteTreeModel::ItemOf(indexAt(pos))) model_.SetDropTarget(item);
}

void SiteTreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        Drop(model_.DropTarget());
        return;
    }
    if (pressItem_ && event->button() == Qt::LeftButton) {
        pressItem_ = nullptr;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pressPos_),
                          viewport()->mapToGlobal(QPointF(pressPos_)), Qt::LeftButton,
                          Qt::LeftButton, pressModifiers_);
        QTreeView::mousePressEvent(&press);
    }
    QTreeView::mouseReleaseEvent(event);
}

void SiteTreeView::BeginDrag() {
    dragging_ = true;
    dragItem_ = pressItem_;
    pressItem_ = nullptr;
    model_.SetDropTarget(nullptr);
    scrollTo(model_.IndexOf(dragItem_));
    const std::int32_t kind = dragItem_->Node() ? dragItem_->Node()->m_nType : NODE_PAGE;
    const int dragged = GetNodeImage(kind, false, IMAGE_DRAGGED);
    document_.ShowImages(dragItem_, dragged);
    viewport()->setCursor(Qt::DragMoveCursor);
    scrollTimer_.start();
}

void SiteTreeView::AutoScroll() {
    SiteItem* target = model_.DropTarget();
    if (!dragging_ || !target) return;
    const QModelIndex index = model_.IndexOf(target);
    scrollTo(index);
    const QRect area = viewport()->rect();
    auto show = [this](const SiteItem* item) {
        if (item) scrollTo(model_.IndexOf(item));
    };
    if (indexAt(QPoint(area.left() + 1, area.top() + 1)) == index) {
        // The first row shown: show the one above it.
        show(target->Prev() ? target->Prev() : target->Parent());
    } else {
        const QModelIndex below = indexBelow(index);
        if (!below.isValid() || !area.intersects(visualRect(below))) {
            show(target->Next() ? target->Next() : target->FirstChild());
        }
    }
}

void SiteTreeView::Drop(SiteItem* target) {
    SiteItem* dragged = dragItem_;
    EndDrag();
    if (!document_.CanDrop(dragged, target)) {
        model_.SetDropTarget(nullptr);
        messages_.Beep();
        document_.RefreshImages(dragged);
        return;
    }
    const std::int32_t kind = target->Node() ? target->Node()->m_nType : NODE_PAGE;
    const int dropImage = GetNodeImage(kind, false, IMAGE_DROPTARGET);
    document_.ShowImages(target, dropImage);
    const PositionChoice choice = document_.PrepareDrop(target);
    model_.SetDropTarget(nullptr);
    const int position = askPosition_(choice.allowed, choice.position);
    document_.RefreshImages(dragged);
    document_.RefreshImages(target);
    if (position >= 0) {
        document_.DropItem(dragged, target, position);
        ShowSelection();
    }
}

void SiteTreeView::Move(TreeMove move) {
    if (!document_.MoveCurrent(move)) {
        messages_.Beep();
        return;
    }
    ShowSelection();
    scrollTo(currentIndex());
}

void SiteTreeView::EndDrag() {
    dragging_ = false;
    dragItem_ = nullptr;
    scrollTimer_.stop();
    viewport()->unsetCursor();
}

}  // namespace folio
