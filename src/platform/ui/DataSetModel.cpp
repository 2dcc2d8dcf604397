/*
 * Keeps a cached column layout and row count in step with a dataset, and answers the view from
 * them. Notifications arrive as DataLink calls: a change of dataset or columns goes through
 * reset(), which rebuilds everything, while scrolls, edits and fetches go through syncRows(),
 * which announces only the difference in rows. A cell read turns the view's column into a column
 * definition through visible_ and into a dataset field through fieldIndex_, so both are rebuilt
 * together. An edit first moves the dataset to the cell's row, then writes through the field.
 */
#include "platform/ui/DataSetModel.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/Guard.h"

#include <algorithm>

namespace platform::ui {

namespace {

bool isNumeric(data::FieldType t)
{
    return t == data::FieldType::Float || t == data::FieldType::Integer;
}

}  // namespace

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel()
{
    // sourceDestroyed() sets source_ to null, so a source that was destroyed first is not touched
    // here.
    if (source_)
        source_->removeLink(this);
}

void DataSetModel::SetDataSource(data::DataSource* s)
{
    if (s == source_)
        return;
    // The link leaves the old source before joining the new one, so the model never listens to two
    // at once.
    if (source_)
        source_->removeLink(this);
    source_ = s;
    if (source_)
        source_->addLink(this);
    reset();
}

// A disabled source counts as a closed dataset: the result is null, and the model shows no rows
// even if the dataset is open.
data::DataSet* DataSetModel::DataSet() const
{
    data::DataSet* ds = source_ ? source_->GetDataSet() : nullptr;
    return ds && ds->Active() && source_->Enabled() ? ds : nullptr;
}

void DataSetModel::ColumnsChanged() { reset(); }

void DataSetModel::SetBandOrder(bool byBand)
{
    byBand_ = byBand;
    reset();
}

void DataSetModel::rebuild()
{
    data::DataSet* ds = DataSet();
    // Default columns are made afresh on each rebuild, so a change made to one through
    // VisibleColumn() lasts only until the next reset.
    defaults_.clear();
    if (columns_.empty() && ds) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const data::Field& f = ds->Fields(i);
            if (!f.Visible)
                continue;
            GridColumn c;
            c.FieldName = f.FieldName();
            defaults_.push_back(c);
        }
    }
    const std::vector<GridColumn>& cols = columns_.empty() ? defaults_ : columns_;
    visible_.clear();
    for (int i = 0; i < int(cols.size()); ++i)
        if (cols[std::size_t(i)].Visible)
            visible_.push_back(i);
    // The sort is stable, so columns of one band keep their definition order: bands 1, 0, 1, 0
    // give visible_ = 1, 3, 0, 2.
    if (byBand_)
        std::stable_sort(visible_.begin(), visible_.end(),
                         [&](int a, int b) { return cols[std::size_t(a)].Band < cols[std::size_t(b)].Band; });
    fieldIndex_.clear();
    for (int i : visible_) {
        // A missing field is stored as -1 rather than skipped, which keeps fieldIndex_ the same
        // length as visible_; the column stays, with blank cells.
        const data::Field* f = ds ? ds->FindField(cols[std::size_t(i)].FieldName) : nullptr;
        fieldIndex_.push_back(f ? f->Index() : -1);
    }
}

// at() throws when i is outside the visible columns, or when the columns were shortened without a
// call to ColumnsChanged().
const GridColumn& DataSetModel::VisibleColumn(int i) const
{
    const std::vector<GridColumn>& cols = columns_.empty() ? defaults_ : columns_;
    return cols.at(std::size_t(visible_.at(std::size_t(i))));
}

GridColumn& DataSetModel::VisibleColumn(int i)
{
    std::vector<GridColumn>& cols = columns_.empty() ? defaults_ : columns_;
    return cols.at(std::size_t(visible_.at(std::size_t(i))));
}

int DataSetModel::VisibleIndexOf(const GridColumn* c) const
{
    // Columns are matched by address, so a copy of a column gives -1, as does a hidden one.
    for (int i = 0; i < VisibleCount(); ++i)
        if (&VisibleColumn(i) == c)
            return i;
    return -1;
}

int DataSetModel::FieldIndex(int visibleColumn) const
{
    return visibleColumn >= 0 && visibleColumn < int(fieldIndex_.size()) ? fieldIndex_[std::size_t(visibleColumn)] : -1;
}

void DataSetModel::reset()
{
    beginResetModel();
    rebuild();
    data::DataSet* ds = DataSet();
    rows_ = ds ? ds->FetchedCount() : 0;
    endResetModel();
    // Sent after endResetModel(), because a Qt view drops its current index on a reset and has to
    // be given the row again.
    emit currentRowMoved(ds ? ds->CurrentRow() : -1);
}

void DataSetModel::syncRows()
{
    data::DataSet* ds = DataSet();
    const int n = ds ? ds->FetchedCount() : 0;
    if (n > rows_) {
        // The new rows are announced as a range with both ends included: going from 256 rows to
        // 512 inserts 256 to 511.
        beginInsertRows({}, rows_, n - 1);
        rows_ = n;
        endInsertRows();
    } else if (n < rows_) {
        // A smaller count does not tell which rows went, so the whole model is reset.
        reset();
    }
}

void DataSetModel::recordChanged(data::Field*)
{
    syncRows();
    data::DataSet* ds = DataSet();
    const int r = ds ? ds->CurrentRow() : -1;
    // The whole row is repainted whichever field changed. The row must already be announced, and
    // with no visible column there would be no valid last index.
    if (r >= 0 && r < rows_ && VisibleCount() > 0)
        emit dataChanged(index(r, 0), index(r, VisibleCount() - 1));
}

void DataSetModel::scrolled()
{
    syncRows();
    data::DataSet* ds = DataSet();
    emit currentRowMoved(ds ? ds->CurrentRow() : -1);
}

void DataSetModel::stateChanged() { recordChanged(nullptr); }

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : VisibleCount(); }

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    data::DataSet* ds = DataSet();
    if (!ds || !index.isValid() || index.row() >= rows_)
        return {};
    const int f = FieldIndex(index.column());
    const GridColumn& c = VisibleColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A check box cell shows no text; its tick comes from CheckStateRole below.
        if (!c.CheckedValue.isEmpty())
            return QVariant();
        return f < 0 ? QVariant() : QVariant(ds->RowDisplayText(index.row(), f));
    case Qt::CheckStateRole:
        if (c.CheckedValue.isEmpty() || f < 0)
            return {};
        // The match is on the exact text, case included: with CheckedValue "S", a value of "s" is
        // unticked.
        return int(ds->RowValue(index.row(), f).toString() == c.CheckedValue ? Qt::Checked : Qt::Unchecked);
    case Qt::EditRole:
        return f < 0 ? QVariant() : QVariant(ds->RowValue(index.row(), f).toString());
    case Qt::BackgroundRole:
        return c.Background.isNone() ? QVariant() : QVariant(toQColor(c.Background));
    case Qt::ForegroundRole:
        return c.FontColor.isNone() ? QVariant() : QVariant(toQColor(c.FontColor));
    case Qt::TextAlignmentRole: {
        if (c.Alignment)
            return int(c.Alignment | Qt::AlignVCenter);
        const bool right = f >= 0 && isNumeric(ds->Fields(f).DataType());
        return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default: return {};
    }
}

QString DataSetModel::title(const GridColumn& c, int field) const
{
    if (!c.Title.isEmpty())
        return c.Title;
    data::DataSet* ds = DataSet();
    if (ds && field >= 0) {
        const data::Field& f = ds->Fields(field);
        return f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel;
    }
    return c.FieldName;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    // Vertical headers fall to Qt's default, the row number counted from 1.
    if (o != Qt::Horizontal || section < 0 || section >= VisibleCount())
        return QAbstractTableModel::headerData(section, o, role);
    const GridColumn& c = VisibleColumn(section);
    if (role == Qt::DisplayRole)
        return title(c, FieldIndex(section));
    if (role == Qt::TextAlignmentRole)
        return int(c.TitleAlignment);
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!ReadOnly && !VisibleColumn(index.column()).ReadOnly && FieldIndex(index.column()) >= 0)
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    data::DataSet* ds = DataSet();
    // An invalid index has column -1, which gives field -1 and is refused below.
    const int f = FieldIndex(index.column());
    if (!ds || role != Qt::EditRole || f < 0 || ReadOnly)
        return false;
    bool written = false;
    run([&] {
        if (index.row() != ds->CurrentRow())
            ds->MoveBy(index.row() - ds->CurrentRow());
        // The move may not have reached the row, so the position is checked again before editing;
        // otherwise the text would land in another record.
        if (index.row() != ds->CurrentRow() || !source_->Edit())
            return;
        ds->Fields(f).SetText(value.toString());
        // Set only after SetText() returns, so the result stays false when the write does not
        // complete.
        written = true;
    });
    return written;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    data::DataSet* ds = DataSet();
    return !parent.isValid() && ds && !ds->AllFetched();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    data::DataSet* ds = DataSet();
    if (parent.isValid() || !ds)
        return;
    run([&] { ds->FetchMore(FetchBatch); });
    // If rowsFetched() has already announced the rows during the fetch, the counts agree and this
    // does nothing.
    syncRows();
}

}  // namespace platform::ui
