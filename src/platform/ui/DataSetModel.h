#pragma once
// A table model over a data source's dataset, for the grids. Rows are the dataset's rows
// read so far; the view asks for more as it scrolls (canFetchMore / fetchMore), and cells
// are read by position without moving the dataset's cursor, so a grid over 100,000 rows
// opens as fast as the dataset does and costs only the rows it shows.

#include "platform/data/DataSource.h"
#include "platform/ui/Color.h"

#include <QAbstractTableModel>

#include <vector>

namespace platform::ui {

enum class SummaryKind { None, Count, Sum, Min, Max, Average };
// A button inside the cell's editor: an ellipsis ("...") or a glyph.
enum class ColumnButton { None, Ellipsis, Glyph };

struct GridColumn {
    QString Name;              // the column's component name, when it has one
    QString FieldName;
    QString Title;             // empty: the field's display label
    int Width = 0;             // pixels; 0: from the field's display width
    Color Background = clNone; // clNone: the grid's colour
    Color FontColor = clNone;
    Qt::Alignment Alignment;   // empty: numbers right, the rest left
    Qt::Alignment TitleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool Visible = true;
    bool ReadOnly = false;
    int Band = 0;              // banded views: the band it sits in
    SummaryKind Summary = SummaryKind::None;   // grid views: the footer
    QString SummaryFormat;     // a number mask such as ",0.00"
    ColumnButton Button = ColumnButton::None;   // shown while the cell is edited
    QString CheckedValue;      // not empty: the cell is a check box, ticked when the value is this
};

class DataSetModel : public QAbstractTableModel, public data::DataLink {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    void SetDataSource(data::DataSource* s);
    data::DataSource* DataSource() const { return source_; }
    data::DataSet* DataSet() const;

    // Columns in definition order; none defined: one per visible field.
    std::vector<GridColumn>& Columns() { return columns_; }
    const std::vector<GridColumn>& Columns() const { return columns_; }
    // Call after changing Columns().
    void ColumnsChanged();
    // Banded views keep the columns of one band together, bands in order.
    void SetBandOrder(bool byBand);

    // Visible columns, in the order the view shows them.
    int VisibleCount() const { return int(visible_.size()); }
    const GridColumn& VisibleColumn(int i) const;
    GridColumn& VisibleColumn(int i);
    int VisibleIndexOf(const GridColumn* c) const;
    // The dataset field index behind a visible column; -1 when the field is missing.
    int FieldIndex(int visibleColumn) const;

    bool ReadOnly = true;
    // Rows read so far.
    int Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // DataLink
    void activeChanged() override { reset(); }
    void sourceDestroyed(data::DataSource* s) override
    {
        if (s == source_) {
            source_ = nullptr;
            reset();
        }
    }
    void dataSetChanged() override { reset(); }
    void recordChanged(data::Field* field) override;
    void scrolled() override;
    void stateChanged() override;
    void rowsFetched(int first, int count) override { syncRows(); }

    static constexpr int FetchBatch = 256;

signals:
    // The dataset's current row, after a scroll or a change of rows; -1 when none.
    void currentRowMoved(int row);

private:
    void reset();
    void syncRows();
    void rebuild();
    QString title(const GridColumn& c, int field) const;

    data::DataSource* source_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<GridColumn> defaults_;   // one per field when no columns are defined
    std::vector<int> visible_;           // indexes into the columns in use
    std::vector<int> fieldIndex_;        // per visible column
    bool byBand_ = false;
    int rows_ = 0;
};

}  // namespace platform::ui
