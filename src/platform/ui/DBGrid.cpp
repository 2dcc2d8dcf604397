#include "platform/ui/DBGrid.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>

namespace platform::ui {

data::Value CellPaint::Value(const QString& fieldName) const
{
    if (!DataSet)
        return {};
    const data::Field* f = DataSet->FindField(fieldName);
    return f ? DataSet->RowValue(Row, f->Index()) : data::Value();
}

QString CellPaint::DisplayText(const QString& fieldName) const
{
    if (!DataSet)
        return {};
    const data::Field* f = DataSet->FindField(fieldName);
    return f ? DataSet->RowDisplayText(Row, f->Index()) : QString();
}

data::Value CellPaint::CellValue() const { return Col ? Value(Col->FieldName) : data::Value(); }

// Paints cells through the grid's hook. The selection highlight is given to the hook as the
// preset colours, so that what the hook chooses is what shows.
class DataGridView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DataGridView& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const DataSetModel& m = grid_.Model();
        CellPaint cp;
        cp.DataSet = m.DataSet();
        cp.Row = index.row();
        cp.Column = index.column();
        cp.Col = index.column() < m.VisibleCount() ? &m.VisibleColumn(index.column()) : nullptr;
        cp.Text = opt.text;
        cp.Selected = opt.state & QStyle::State_Selected;
        cp.Focused = grid_.currentIndex() == index;
        cp.CurrentRow = cp.DataSet && cp.DataSet->CurrentRow() == index.row();
        if (cp.Selected) {
            cp.Background = clHighlight;
            cp.FontColor = clHighlightText;
        } else if (cp.Col) {
            if (!cp.Col->Background.isNone())
                cp.Background = cp.Col->Background;
            if (!cp.Col->FontColor.isNone())
                cp.FontColor = cp.Col->FontColor;
        }
        if (grid_.PaintHook)
            run([&] { grid_.PaintHook(cp); });
        opt.text = cp.Text;
        opt.backgroundBrush = toQColor(cp.Background);
        opt.palette.setColor(QPalette::Text, toQColor(cp.FontColor));
        opt.palette.setColor(QPalette::HighlightedText, toQColor(cp.FontColor));
        opt.font.setBold(cp.Bold);
        opt.state &= ~QStyle::State_Selected;
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

private:
    DataGridView& grid_;
};

DataGridView::DataGridView(QWidget* parent, const QString& name) : QTableView(parent), model_(new DataSetModel(this))
{
    setObjectName(name);
    setModel(model_);
    setItemDelegate(new Delegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    connect(model_, &DataSetModel::currentRowMoved, this, [this](int row) { followDataSet(row); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyWidths(); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, guarded([this](int section) {
        if (TitleClickHook && section >= 0 && section < model_->VisibleCount())
            TitleClickHook(model_->VisibleColumn(section));
    }));
}

DataGridView::~DataGridView() = default;

GridColumn& DataGridView::AddColumn(const QString& fieldName, const QString& title, int width)
{
    GridColumn c;
    c.FieldName = fieldName;
    c.Title = title;
    c.Width = width;
    return AddColumn(c);
}

GridColumn& DataGridView::AddColumn(const GridColumn& c)
{
    model_->Columns().push_back(c);
    ColumnsChanged();
    return model_->Columns().back();
}

GridColumn* DataGridView::ColumnByField(const QString& fieldName)
{
    for (GridColumn& c : model_->Columns())
        if (c.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

GridColumn* DataGridView::ColumnByName(const QString& name)
{
    for (GridColumn& c : model_->Columns())
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void DataGridView::ColumnsChanged() { model_->ColumnsChanged(); }

void DataGridView::applyWidths()
{
    data::DataSet* ds = model_->DataSet();
    for (int i = 0; i < model_->VisibleCount(); ++i) {
        const GridColumn& c = model_->VisibleColumn(i);
        int w = c.Width;
        const int f = model_->FieldIndex(i);
        if (w <= 0 && ds && f >= 0)
            w = ds->Fields(f).DisplayWidth > 0 ? ds->Fields(f).DisplayWidth * fontMetrics().averageCharWidth() + 8 : 0;
        if (w <= 0)
            w = 80;
        // A column given no width shows its title whole.
        if (c.Width <= 0)
            w = std::max(w, horizontalHeader()->sectionSizeHint(i));
        horizontalHeader()->resizeSection(i, w);
    }
}

void DataGridView::SetReadOnly(bool r)
{
    model_->ReadOnly = r;
    setEditTriggers(r ? QAbstractItemView::NoEditTriggers
                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void DataGridView::SetMultiSelect(bool m)
{
    setSelectionMode(m ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (m)
        setSelectionBehavior(QAbstractItemView::SelectRows);
}

void DataGridView::SetRowSelect(bool r)
{
    setSelectionBehavior(r ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

int DataGridView::SelectedIndex() const
{
    const int c = currentIndex().column();
    return c < 0 && model_->VisibleCount() > 0 ? 0 : c;
}

void DataGridView::SetSelectedIndex(int column)
{
    if (column < 0 || column >= model_->VisibleCount())
        return;
    data::DataSet* ds = model_->DataSet();
    const int row = currentIndex().isValid() ? currentIndex().row() : ds ? ds->CurrentRow() : -1;
    if (row < 0)
        return;
    const QModelIndex i = model_->index(row, column);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

data::Field* DataGridView::SelectedField() const
{
    data::DataSet* ds = model_->DataSet();
    const int f = model_->FieldIndex(SelectedIndex());
    return ds && f >= 0 ? &ds->Fields(f) : nullptr;
}

bool DataGridView::SelectNextColumn()
{
    const int n = model_->VisibleCount();
    if (n == 0)
        return false;
    const int c = SelectedIndex();
    SetSelectedIndex(c + 1 >= n ? 0 : c + 1);
    return true;
}

std::vector<int> DataGridView::SelectedRows() const
{
    std::set<int> rows;
    if (selectionMode() == QAbstractItemView::ExtendedSelection || selectionMode() == QAbstractItemView::MultiSelection)
        for (const QModelIndex& i : selectionModel()->selectedIndexes())
            rows.insert(i.row());
    if (rows.empty()) {
        data::DataSet* ds = model_->DataSet();
        if (ds && ds->CurrentRow() >= 0)
            rows.insert(ds->CurrentRow());
    }
    return {rows.begin(), rows.end()};
}

QString DataGridView::CellText(int row, int column) const
{
    data::DataSet* ds = model_->DataSet();
    const int f = model_->FieldIndex(column);
    return ds && f >= 0 ? ds->RowDisplayText(row, f) : QString();
}

void DataGridView::followDataSet(int row)
{
    if (syncing_)
        return;
    syncing_ = true;
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clearCurrentIndex();
    } else {
        const int col = std::max(0, currentIndex().column());
        if (col < model_->VisibleCount()) {
            const QModelIndex i = model_->index(row, col);
            // A multi-selection stays as the user made it; otherwise the cell (or row) is selected.
            QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
            if (selectionMode() != QAbstractItemView::ExtendedSelection) {
                flags = QItemSelectionModel::ClearAndSelect;
                if (selectionBehavior() == SelectRows)
                    flags |= QItemSelectionModel::Rows;
            }
            selectionModel()->setCurrentIndex(i, flags);
            scrollTo(i);
        }
    }
    syncing_ = false;
}

void DataGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid())
        return;
    data::DataSet* ds = model_->DataSet();
    if (!ds || current.row() == ds->CurrentRow())
        return;
    run([&] { ds->MoveBy(current.row() - ds->CurrentRow()); });
    // A refused scroll leaves the dataset where it was; the grid goes back there.
    if (model_->DataSet() && current.row() != model_->DataSet()->CurrentRow())
        followDataSet(model_->DataSet()->CurrentRow());
}

void DataGridView::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && state() != QAbstractItemView::EditingState) {
        SelectNextColumn();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DataGridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (indexAt(e->position().toPoint()).isValid())
        run([&] { fire(DoubleClickHook, this); });
}

DBGrid::DBGrid(QWidget* parent, const QString& name) : DataGridView(parent, name) {}

}  // namespace platform::ui
