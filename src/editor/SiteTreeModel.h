// The site tree as a Qt item model: a thin layer over the document's SiteTree that keeps no copy
// of it. Rows are asked of the tree when the view needs them, so a large site opens quickly.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <array>

#include "site/Document.h"

namespace folio {

class SiteTreeModel final : public QAbstractItemModel, private SiteTreeObserver {
    Q_OBJECT
  public:
    explicit SiteTreeModel(CFolio32Doc& document, QObject* parent = nullptr);
    ~SiteTreeModel() override;

    QModelIndex IndexOf(const SiteItem* item) const;
    static SiteItem* ItemOf(const QModelIndex& index);
    // The item shown with the drop highlight while a drag is over it (null: none).
    void SetDropTarget(SiteItem* item);
    SiteItem* DropTarget() const { return dropTarget_; }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    bool hasChildren(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    // The document selected another item (after a delete, a new site, a load).
    void SelectionMoved(const QModelIndex& current);

  private:
    void OnAboutToInsert(SiteItem* parent, int row) override;
    void OnItemInserted(SiteItem* item) override;
    void OnAboutToRemove(SiteItem* parent, int row) override;
    void OnRemoved(SiteItem* parent, int row) override;
    void OnAboutToMove(SiteItem* item, SiteItem* parent, int row, SiteItem* newParent,
                       int newRow) override;
    void OnMoved(SiteItem* item) override;
    void OnAboutToReorder(SiteItem* parent) override;
    void OnReordered(SiteItem* parent) override;
    void OnAboutToReset() override;
    void OnReset() override;
    void OnItemChanged(SiteItem* item) override;
    void OnSelectionChanged(SiteItem* oldItem, SiteItem* newItem) override;
    void OnItemRemoving(SiteItem* item, bool nodeDeleted) override;

    CFolio32Doc& document_;
    mutable std::array<QIcon, 12> icons_;  // the tree images, drawn when first shown
    SiteItem* dropTarget_ = nullptr;
    bool moving_ = false;
};

}  // namespace folio
