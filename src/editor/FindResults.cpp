/*
 * Serves a search's matches, and the skip notes a replacement leaves, as a flat three-column
 * table, and paints the Line column with the match set apart. Append and AppendNote grow the row
 * list inside Qt's insert signals, and Clear resets it. data() reads each row's text from the site
 * only when a view asks for it. It goes through ShownLine, which cuts a long line around its match
 * and gives the match's begin and end within the cut text. The delegate reads those two offsets
 * back through kMarkRole and draws the line in three pieces, the middle one bold.
 */
#include "editor/FindResults.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "qt/QtText.h"
#include "site/PageAddress.h"

namespace folio {

namespace {

// How much of a long line a row shows around its match: some context before it, and more
// after it than a window is wide, so that only the window's edge cuts what a row shows.
constexpr std::size_t kContextBefore = 40;
constexpr std::size_t kShownLength = 2000;

}  // namespace

// A flat table: only the invisible root has children, so any valid parent reports none.
int FindResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FindResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[] = {"Object", "Field", "Line"};
    // The section indexes the titles in FindResultsColumn order: Object, Field, Line.
    return QString::fromLatin1(kTitles[section]);
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const {
    // A row past the end of rows_ gets an empty value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const SiteMatch& m = row.match;
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        QString text;
        switch (index.column()) {
            case kObjectColumn:
                text = ToQt(TagPath(m.item));
                break;
            case kFieldColumn:
                text = QString::fromLatin1(FieldName(m.field));
                break;
            default:
                // A note row shows its note in the Line column in place of the matched line.
                text = row.note.isEmpty() ? ShownLine(m).first : row.note;
        }
        return role == Qt::ToolTipRole ? WrappedToolTip(text) : text;
    }
    // Only matched rows with no note carry the mark, so the delegate paints note rows and the
    // other columns the ordinary way.
    if (role == kMarkRole && index.column() == kLineColumn && row.note.isEmpty()) {
        return ShownLine(m).second;
    }
    return {};
}

void FindResultsModel::Clear() {
    beginResetModel();
    rows_.clear();
    objects_ = 0;
    endResetModel();
}

void FindResultsModel::Append(const std::vector<SiteMatch>& matches) {
    if (matches.empty()) return;
    const int first = rowCount();
    // Qt takes the last row inclusively: two matches appended to five rows announce rows 5 to 6.
    beginInsertRows({}, first, first + static_cast<int>(matches.size()) - 1);
    for (const SiteMatch& m : matches) {
        // objects_ counts runs of consecutive matches on the same item. It equals the number of
        // distinct objects only while each object's matches arrive together.
        if (rows_.empty() || rows_.back().match.item != m.item) ++objects_;
        rows_.push_back({m, {}});
    }
    endInsertRows();
}

void FindResultsModel::AppendNote(const SiteMatch& where, const QString& note) {
    // One row at the end, first and last being the same index.
    beginInsertRows({}, rowCount(), rowCount());
    rows_.push_back({where, note});
    endInsertRows();
}

std::pair<QString, QPoint> FindResultsModel::ShownLine(const SiteMatch& m) {
    const MatchLine line = LineOfMatch(FieldText(*m.item, m.field), m.span);
    std::size_t from = 0;
    QString prefix;
    // The line is cut only when more than the three dots it adds would be dropped. A match
    // beginning at 100 gives from 60: the row opens with "..." and then the 40 characters before
    // the match. A match at 43 is not cut.
    if (line.mark.begin > kContextBefore + 3) {
        from = line.mark.begin - kContextBefore;
        prefix = QStringLiteral("...");
    }
    std::string_view shown = line.text.substr(from, kShownLength);
    QString text = prefix + ToQt(shown);
    // The closing dots show that the line goes on past the 2000 characters shown.
    if (from + shown.size() < line.text.size()) text += QStringLiteral("...");
    // Maps an offset on the full line to one on the shown text: subtract from, cap at the shown
    // end, and add the prefix's length. For the match at 100 that is 100 - 60 + 3 = 43.
    const auto at = [&](std::size_t offset) {
        return static_cast<int>(std::min(offset - from, shown.size()) +
                                static_cast<std::size_t>(prefix.size()));
    };
    return {text, QPoint(at(line.mark.begin), at(line.mark.end))};
}

void MarkedLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // A row without a mark (a note, or another column) is painted by the base delegate.
    const QVariant mark = index.data(kMarkRole);
    if (!mark.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The style draws the background, selection and focus with no text. The text is drawn piece by
    // piece below.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QPoint m = mark.toPoint();
    const QRect r =
        style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
    // The mark's x and y are the match's begin and end, which split the text into before, match
    // and after.
    const QString parts[] = {text.left(m.x()), text.mid(m.x(), m.y() - m.x()), text.mid(m.y())};
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    painter->setClipRect(r);
    int x = r.left();
    // The loop stops once the pieces have reached the right edge.
    for (int i = 0; i < 3 && x <= r.right(); ++i) {
        QFont font = opt.font;
        font.setBold(i == 1);
        painter->setFont(font);
        const QFontMetrics metrics(font);
        // What reaches past the column's edge ends in an ellipsis there, as the other columns do.
        const QString shown = metrics.horizontalAdvance(parts[i]) > r.right() + 1 - x
                                  ? metrics.elidedText(parts[i], Qt::ElideRight, r.right() + 1 - x)
                                  : parts[i];
        const int width = metrics.horizontalAdvance(shown);
        const QRect part(x, r.top(), width, r.height());
        // In an unselected row the match gets a highlight fill. In a selected row the whole row is
        // already highlighted, so only the bold sets the match apart.
        if (i == 1 && !selected) {
            painter->fillRect(part, opt.palette.brush(QPalette::Highlight));
            painter->setPen(opt.palette.color(QPalette::HighlightedText));
        } else {
            painter->setPen(
                opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        }
        painter->drawText(part, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        // The next piece starts where this one ended.
        x += width;
    }
    painter->restore();
}

}  // namespace folio
