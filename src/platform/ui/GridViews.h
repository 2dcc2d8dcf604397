#pragma once
// The grid library's views: a table view with a footer of summaries (count, sum, minimum,
// maximum, average per column), and a banded table view whose columns sit under bands.
// Both share the data grid's model, so they open at once on large datasets; the footer
// reads every row when it is shown, as its totals need them.

#include "platform/ui/DBGrid.h"

#include <QWidget>

class QLabel;

namespace platform::ui {

// What an export takes from a view: its visible columns in order, every row as shown, and
// the footer.
struct GridExport {
    struct Column {
        QString Caption;
        QString FieldName;
        int Width = 0;
        Qt::Alignment Alignment;
        QString Band;
    };
    std::vector<Column> Columns;
    std::vector<QStringList> Rows;
    QStringList Footer;   // empty when the footer is hidden
};

class GridTableView : public QWidget {
    Q_OBJECT
    DataGridView* table_;   // first: the handler aliases below refer into it

public:
    explicit GridTableView(QWidget* parent = nullptr, const QString& name = {});
    ~GridTableView() override;

    DataGridView& Table() const { return *table_; }
    void SetDataSource(data::DataSource* s) { table_->SetDataSource(s); }
    data::DataSource* DataSource() const { return table_->DataSource(); }

    GridColumn& CreateColumn(const QString& name, const QString& fieldName, const QString& caption = {}, int width = 0);
    std::vector<GridColumn>& Columns() { return table_->Columns(); }
    GridColumn* ColumnByName(const QString& name) { return table_->ColumnByName(name); }
    GridColumn* ColumnByField(const QString& field) { return table_->ColumnByField(field); }
    // Call after changing columns' properties.
    void ColumnsChanged();

    void SetShowFooter(bool show);
    bool ShowFooter() const { return showFooter_; }
    // The summary of a column in the footer.
    void SetSummary(const QString& columnName, SummaryKind kind, const QString& format = {});
    // The footer's text and value for a visible column (computed when stale).
    QString FooterText(int visibleColumn);
    data::Value SummaryValue(int visibleColumn);

    // The rows, columns and footer as shown, for a spreadsheet or a listing.
    GridExport ExportData();

    // The text an empty view shows over its rows (the localiser's, or the built-in one);
    // empty while the view has rows.
    QString NoDataText() const;

    CellPaintEvent& OnCustomDrawCell;
    std::function<void(GridColumn&)>& OnColumnHeaderClick;
    Notify& OnCellDblClick;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // Heirs add their header rows above the table.
    void insertAboveTable(QWidget* w);
    virtual QString bandCaption(int band) const { return {}; }
    // Left edge and width of a visible column, in this widget's coordinates.
    std::pair<int, int> columnSpan(int visibleColumn) const;

private:
    class Footer;
    void markStale();
    void computeSummaries();

    void showNoData();
    void placeNoData();

    Footer* footer_;
    QLabel* noData_;
    bool showFooter_ = false;
    bool stale_ = true;
    bool computing_ = false;
    bool queued_ = false;
    std::vector<data::Value> summaries_;   // per visible column
};

class GridBandedTableView : public GridTableView {
    Q_OBJECT
public:
    explicit GridBandedTableView(QWidget* parent = nullptr, const QString& name = {});

    struct Band {
        QString Caption;
        bool Visible = true;
    };
    // Adds a band; returns its index for the columns' Band.
    int CreateBand(const QString& caption);
    std::vector<Band>& Bands() { return bands_; }
    void BandsChanged();

protected:
    QString bandCaption(int band) const override;

private:
    class Header;
    std::vector<Band> bands_;
    Header* header_;
};

}  // namespace platform::ui
