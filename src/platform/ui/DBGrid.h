#pragma once
// Grids over a data source. The grid's current row is the dataset's current row, both ways:
// moving in the grid scrolls the dataset (its scroll events run, a refusal puts the grid
// back), and a scroll of the dataset moves the grid.
//
// The cell-drawing hook sees each painted cell: its row, column, text and colours, and the
// drawn row's values by field name (the dataset's cursor does not move while painting, so
// read the row through the hook, not through the dataset's fields).

#include "platform/ui/Control.h"
#include "platform/ui/DataSetModel.h"

#include <QTableView>

#include <functional>

namespace platform::ui {

struct CellPaint {
    data::DataSet* DataSet = nullptr;
    int Row = -1;                   // 0-based row of the dataset
    int Column = -1;                // visible column
    const GridColumn* Col = nullptr;
    QString Text;                   // what the cell shows; the hook may change it
    Color Background = clWindow;    // the hook may change both colours
    Color FontColor = clWindowText;
    bool Bold = false;
    bool Selected = false;          // part of the selection (highlight colours preset)
    bool Focused = false;           // the grid's current cell
    bool CurrentRow = false;        // the dataset's current row

    data::Value Value(const QString& fieldName) const;        // the drawn row's value
    QString DisplayText(const QString& fieldName) const;
    data::Value CellValue() const;
};
using CellPaintEvent = std::function<void(CellPaint&)>;

class DataGridView : public QTableView, public ControlEvents {
    Q_OBJECT
public:
    explicit DataGridView(QWidget* parent = nullptr, const QString& name = {});
    ~DataGridView() override;

    void SetDataSource(data::DataSource* s) { model_->SetDataSource(s); }
    data::DataSource* DataSource() const { return model_->DataSource(); }
    DataSetModel& Model() const { return *model_; }

    // Columns: define them, then the grid follows; none defined shows every visible field. The
    // column returned holds until the next one is added.
    GridColumn& AddColumn(const QString& fieldName, const QString& title = {}, int width = 0);
    GridColumn& AddColumn(const GridColumn& c);
    std::vector<GridColumn>& Columns() { return model_->Columns(); }
    GridColumn* ColumnByField(const QString& fieldName);
    GridColumn* ColumnByName(const QString& name);
    // Call after changing columns' properties.
    void ColumnsChanged();
    int VisibleColumnCount() const { return model_->VisibleCount(); }
    const GridColumn& VisibleColumn(int i) const { return model_->VisibleColumn(i); }

    void SetReadOnly(bool r);
    bool ReadOnly() const { return model_->ReadOnly; }
    void SetMultiSelect(bool m);
    // The visible columns share the grid's width in proportion to their widths.
    void SetColumnAutoWidth(bool on);
    void SetRowSelect(bool r);

    // The current column (visible index) and its field.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    data::Field* SelectedField() const;
    // Moves to the next column; past the last one back to the first. False when the grid
    // has no columns.
    bool SelectNextColumn();
    // The selected rows, 0-based, in order (multi-select); the current row otherwise.
    std::vector<int> SelectedRows() const;

    // Display text of a cell by dataset row and visible column.
    QString CellText(int row, int column) const;

    CellPaintEvent PaintHook;                                  // see CellPaint
    std::function<void(GridColumn& column)> TitleClickHook;    // a title was clicked
    Notify DoubleClickHook;                                    // a cell was double-clicked
    // The button of the edited cell's column was pressed; the editor shows the field again
    // afterwards, so a value the hook wrote is what the editor holds.
    std::function<void(GridColumn& column)> ColumnButtonHook;

    // The open cell editor, or null. Its keys reach the grid's OnKeyDown first.
    QWidget* Editor() const;
    // Writes the open editor's text into its field and closes the editor. False when no
    // editor is open or the field (or a handler of its change) refused the text; the editor
    // then stays open with what was typed.
    bool CommitEditor();
    // Presses the column button of the current cell, as a click on it would, opening the
    // cell's editor first (a Push button has none). False when the column has no button or
    // the cell cannot be edited.
    bool ClickColumnButton();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    class Delegate;
    void columnButtonPressed(QWidget* editor, const QModelIndex& index);
    void pushButtonPressed(const QModelIndex& index);
    void followDataSet(int row);
    void applyWidths();

    DataSetModel* model_;
    Delegate* delegate_;
    bool syncing_ = false;
    bool autoWidth_ = false;
};

// The plain data grid of the screens.
class DBGrid : public DataGridView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr, const QString& name = {});
    // Aliases by the names the screens use.
    CellPaintEvent& OnDrawColumnCell = PaintHook;
    std::function<void(GridColumn&)>& OnTitleClick = TitleClickHook;
    Notify& OnDblClick = DoubleClickHook;
    std::function<void(GridColumn&)>& OnButtonClick = ColumnButtonHook;
};

}  // namespace platform::ui
