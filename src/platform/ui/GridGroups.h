#pragma once
// Rows of a read-only grid grouped by a field, as far as a plain table shows it: the first row
// of each run of equal values is twice as high and its upper half is a header band across the
// grid reading the caption and the value ("Tipo: Linha Digitável"). No collapsing and no rows
// of its own: the dataset comes ordered by the field. The grid's own painting (its drawing
// hook, check boxes, push buttons) runs on the lower half.

#include <QStyledItemDelegate>

#include <vector>

namespace platform::ui {

class DataGridView;

class GridGroups : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Installs itself on the grid, over the grid's own cell painter; owned by the grid.
    GridGroups(DataGridView& grid, const QString& fieldName, const QString& caption = {});

    QString FieldName() const { return field_; }
    // Whether the dataset row opens a group, and its band's text.
    bool StartsGroup(int row) const;
    QString GroupText(int row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void regroup();
    QStyleOptionViewItem lowerHalf(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    DataGridView& grid_;
    QAbstractItemDelegate* cells_;
    QString field_, caption_;
    std::vector<bool> starts_;
};

}  // namespace platform::ui
