/*
 * Draws group headers in a grid by standing in front of the grid's own cell delegate. Changes in
 * the model lead to regroup, which marks the rows that open a group and doubles their height.
 * Painting and mouse handling consult those marks, keep the upper half for the band and pass the
 * lower half to the original delegate.
 */
#include "platform/ui/GridGroups.h"

#include "platform/ui/Color.h"
#include "platform/ui/DBGrid.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QHeaderView>
#include <QPainter>

#include <algorithm>

namespace platform::ui {

// cells_ has to pick up the grid's delegate before setItemDelegate replaces it. The view does not
// delete the old one, so it stays usable for the forwarded calls.
GridGroups::GridGroups(DataGridView& grid, const QString& fieldName, const QString& caption)
    : QStyledItemDelegate(&grid), grid_(grid), cells_(grid.itemDelegate()), field_(fieldName), caption_(caption)
{
    grid.setItemDelegate(this);
    QAbstractItemModel* m = &grid.Model();
    connect(m, &QAbstractItemModel::modelReset, this, [this] { regroup(); });
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { regroup(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { regroup(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { regroup(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { regroup(); });
    regroup();
}

// Row -1 from an invalid index, or a row beyond the last regroup, counts as not opening a group.
bool GridGroups::StartsGroup(int row) const { return row >= 0 && row < int(starts_.size()) && starts_[std::size_t(row)]; }

QString GridGroups::GroupText(int row) const
{
    data::DataSet* ds = grid_.Model().DataSet();
    const data::Field* f = ds && ds->Active() ? ds->FindField(field_) : nullptr;
    if (!f)
        return {};
    const QString caption = !caption_.isEmpty() ? caption_ : !f->DisplayLabel.isEmpty() ? f->DisplayLabel : f->FieldName();
    return caption + QStringLiteral(": ") + ds->RowDisplayText(row, f->Index());
}

// Compares the display text of neighbouring rows. With a default height of 20, the values A, A, B
// give heights 40, 20, 40; unsorted values A, B, A would open three groups. Without an active
// dataset or the field, every row returns to the default height.
void GridGroups::regroup()
{
    const DataSetModel& m = grid_.Model();
    starts_.assign(std::size_t(m.Rows()), false);
    data::DataSet* ds = m.DataSet();
    const data::Field* f = ds && ds->Active() ? ds->FindField(field_) : nullptr;
    QHeaderView* vh = grid_.verticalHeader();
    const int base = vh->defaultSectionSize();
    QString anterior;
    for (int r = 0; r < m.Rows(); ++r) {
        const QString v = f ? ds->RowDisplayText(r, f->Index()) : QString();
        // The first row needs its own test, since an empty first value equals the initial empty
        // text.
        const bool inicio = f && (r == 0 || v != anterior);
        starts_[std::size_t(r)] = inicio;
        anterior = v;
        vh->resizeSection(r, inicio ? 2 * base : base);
    }
}

QStyleOptionViewItem GridGroups::lowerHalf(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem o = option;
    // Moving the top keeps the bottom edge: a cell at top 40 with height 40 becomes top 60 with
    // height 20. An odd height of 41 splits into 20 for the band and 21 for the cell.
    if (StartsGroup(index.row()))
        o.rect.setTop(o.rect.top() + o.rect.height() / 2);
    return o;
}

void GridGroups::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (StartsGroup(index.row())) {
        // The band's share of this cell: every cell writes the whole text clipped to itself,
        // so a cell repainted alone shows its part of it.
        const int h = option.rect.height() / 2;
        const QRect band(option.rect.left(), option.rect.top(), option.rect.width(), h);
        painter->save();
        // Intersecting keeps the clip the view has already set, so the band cannot paint outside
        // it.
        painter->setClipRect(band, Qt::IntersectClip);
        painter->fillRect(band, toQColor(clBtnFace));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(toQColor(clWindowText));
        // The text starts from the first column's position in whichever cell is painted, so the
        // pieces line up, also when the grid is scrolled sideways.
        const int left = grid_.columnViewportPosition(0) + 4;
        painter->drawText(QRect(left, band.top(), std::max(grid_.viewport()->width(), band.right()) - left, h),
                          Qt::AlignLeft | Qt::AlignVCenter, GroupText(index.row()));
        painter->drawLine(band.bottomLeft(), band.bottomRight());
        painter->restore();
    }
    cells_->paint(painter, lowerHalf(option, index), index);
}

QSize GridGroups::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // This is the height without the band; regroup adds the band through the row's section size.
    return cells_->sizeHint(option, index);
}

bool GridGroups::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    // Clicks are tested against the same lower half that paint uses, so a check box responds where
    // it is drawn.
    return cells_->editorEvent(event, model, lowerHalf(option, index), index);
}

}  // namespace platform::ui
