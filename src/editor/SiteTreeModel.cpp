#include "editor/SiteTreeModel.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>

#include "editor/Pictures.h"
#include "qt/QtText.h"
#include "site/PageAddress.h"

namespace folio {

namespace {

const char* KindName(const SiteItem* item) {
    switch (item->Node() ? item->Node()->m_nType : NODE_PAGE) {
        case NODE_PARAGRAPH:
            return "paragraph";
        case NODE_LINK:
            return "link";
        default:
            return "page";
    }
}

}  // namespace

SiteTreeModel::SiteTreeModel(CFolio32Doc& document, QObject* parent)
    : QAbstractItemModel(parent), document_(document) {
    document_.AddTreeObserver(this);
}

SiteTreeModel::~SiteTreeModel() { document_.RemoveTreeObserver(this); }

QModelIndex SiteTreeModel::IndexOf(const SiteItem* item) const {
    if (!item) return {};
    return createIndex(document_.Tree().RowOf(item), 0, const_cast<SiteItem*>(item));
}

SiteItem* SiteTreeModel::ItemOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<SiteItem*>(index.internalPointer()) : nullptr;
}

void SiteTreeModel::SetDropTarget(SiteItem* item) {
    if (item == dropTarget_) return;
    SiteItem* old = dropTarget_;
    dropTarget_ = item;
    for (SiteItem* changed : {old, item}) {
        if (changed) {
            const QModelIndex i = IndexOf(changed);
            emit dataChanged(i, i);
        }
    }
}

QModelIndex SiteTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0) return {};
    SiteItem* item = document_.Tree().ChildAt(ItemOf(parent), row);
    return item ? createIndex(row, 0, item) : QModelIndex();
}

QModelIndex SiteTreeModel::parent(const QModelIndex& child) const {
    const SiteItem* item = ItemOf(child);
    return item ? IndexOf(item->Parent()) : QModelIndex();
}

int SiteTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return document_.Tree().ChildCount(ItemOf(parent));
}

int SiteTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool SiteTreeModel::hasChildren(const QModelIndex& parent) const {
    const SiteItem* item = ItemOf(parent);
    return item ? item->FirstChild() != nullptr : document_.Tree().Root() != nullptr;
}

QVariant SiteTreeModel::data(const QModelIndex& index, int role) const {
    const SiteItem* item = ItemOf(index);
    if (!item) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ToQt(item->Label());
        case Qt::DecorationRole: {
            const bool selected = item == document_.Tree().Selection();
            const int image = selected ? item->SelectedImage() : item->Image();
            if (image < 0 || image >= static_cast<int>(icons_.size())) return {};
            QIcon& icon = icons_[static_cast<std::size_t>(image)];
            if (icon.isNull()) icon = QIcon(TreeImage(image, qApp->devicePixelRatio()));
            return icon;
        }
        case Qt::AccessibleTextRole:
            return ToQt(item->Label()) + QStringLiteral(", ") + QString::fromLatin1(KindName(item));
        case Qt::BackgroundRole:
            if (item == dropTarget_) return QApplication::palette().highlight();
            return {};
        case Qt::ForegroundRole:
            if (item == dropTarget_) return QApplication::palette().highlightedText();
            return {};
        default:
            return {};
    }
}

bool SiteTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    SiteItem* item = ItemOf(index);
    if (!item || role != Qt::EditRole) return false;
    // A tag of 1 to 31 characters that the tag field takes is taken; anything else leaves the
    // old one.
    std::uint32_t refused = 0;
    const std::string tag = FromQtField(value.toString(), refused);
    if (refused != 0 || !CheckTag(tag, TagUse::Renamed).Ok()) return false;
    return document_.RenameItem(item, tag);
}

Qt::ItemFlags SiteTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void SiteTreeModel::OnAboutToInsert(SiteItem* parent, int row) {
    beginInsertRows(IndexOf(parent), row, row);
}

void SiteTreeModel::OnItemInserted(SiteItem*) { endInsertRows(); }

void SiteTreeModel::OnAboutToRemove(SiteItem* parent, int row) {
    beginRemoveRows(IndexOf(parent), row, row);
}

void SiteTreeModel::OnItemRemoving(SiteItem* item, bool) {
    if (item == dropTarget_) dropTarget_ = nullptr;
}

void SiteTreeModel::OnRemoved(SiteItem*, int) { endRemoveRows(); }

void SiteTreeModel::OnAboutToMove(SiteItem*, SiteItem* parent, int row, SiteItem* newParent,
                                  int newRow) {
    moving_ = beginMoveRows(IndexOf(parent), row, row, IndexOf(newParent), newRow);
    if (!moving_) {
        // A move the model cannot describe: the layout is read again afterwards.
        emit layoutAboutToBeChanged();
    }
}

void SiteTreeModel::OnMoved(SiteItem*) {
    if (moving_) {
        endMoveRows();
    } else {
        emit layoutChanged();
    }
    moving_ = false;
}

void SiteTreeModel::OnAboutToReorder(SiteItem* parent) {
    emit layoutAboutToBeChanged({QPersistentModelIndex(IndexOf(parent))});
}

void SiteTreeModel::OnReordered(SiteItem* parent) {
    // The same items in new rows: every index keeps its item.
    const QModelIndexList old = persistentIndexList();
    QModelIndexList now;
    now.reserve(old.size());
    for (const QModelIndex& i : old) {
        SiteItem* item = ItemOf(i);
        now.append(item && item->Parent() == parent ? IndexOf(item) : i);
    }
    changePersistentIndexList(old, now);
    emit layoutChanged({QPersistentModelIndex(IndexOf(parent))});
}

void SiteTreeModel::OnAboutToReset() {
    dropTarget_ = nullptr;
    beginResetModel();
}

void SiteTreeModel::OnReset() { endResetModel(); }

void SiteTreeModel::OnItemChanged(SiteItem* item) {
    const QModelIndex i = IndexOf(item);
    emit dataChanged(i, i);
}

void SiteTreeModel::OnSelectionChanged(SiteItem* oldItem, SiteItem* newItem) {
    if (oldItem && oldItem != newItem) OnItemChanged(oldItem);
    if (newItem) OnItemChanged(newItem);
    emit SelectionMoved(IndexOf(newItem));
}

}  // namespace folio
