// The result list of the "Find in Site" pane: its rows (the matches of a search, or after a
// replacement the objects it skipped) and the delegate that paints a row's line with its match
// marked.
#pragma once

#include <QAbstractTableModel>
#include <QPoint>
#include <QString>
#include <QStyledItemDelegate>
#include <cstddef>
#include <utility>
#include <vector>

#include "find/SiteSearch.h"

namespace folio {

// The role that carries where the match lies on the line a row shows (a QPoint: begin, end).
inline constexpr int kMarkRole = Qt::UserRole + 1;

enum FindResultsColumn { kObjectColumn, kFieldColumn, kLineColumn, kColumnCount };

// The rows of the result list: the matches of a search, or after a replacement the objects it
// skipped, each with the reason. Texts are read from the site when a row is shown.
class FindResultsModel final : public QAbstractTableModel {
  public:
    struct Row {
        SiteMatch match;
        QString note;  // instead of the line: why a replacement skipped the object
    };

    explicit FindResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Clear();
    void Append(const std::vector<SiteMatch>& matches);
    void AppendNote(const SiteMatch& where, const QString& note);
    const Row& At(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    std::size_t Objects() const { return objects_; }

  private:
    // The line of the match, cut around it when it is long, and where the match lies on it.
    static std::pair<QString, QPoint> ShownLine(const SiteMatch& m);

    std::vector<Row> rows_;
    std::size_t objects_ = 0;
};

// Paints the line of a result with its match highlighted.
class MarkedLineDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace folio
