/*
 * Shows a dataset in a table and keeps the two on the same row. The dataset's moves arrive through
 * the model's currentRowMoved and followDataSet, the user's go out through currentChanged and
 * MoveBy; syncing_ keeps the first from setting off the second. The delegate paints from the
 * CellPaint that paintedCell fills and PaintHook may change. It also makes the editors, whose
 * buttons come back to the view and end in ColumnButtonHook. The delegate remembers the open
 * editor and its cell, and CommitEditor and the button methods ask it for them.
 */
#include "platform/ui/DBGrid.h"

#include "platform/ui/CellPainting.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>
#include <set>

namespace platform::ui {

// Reads the row being painted, which need not be the dataset's current one. Without a dataset or a
// field of that name the result is a default value.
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
        // Push columns are drawn as buttons and leave here, so PaintHook is not called for them.
        if (index.column() < m.VisibleCount() && m.VisibleColumn(index.column()).Button == ColumnButton::Push) {
            paintPush(painter, opt, m.VisibleColumn(index.column()));
            return;
        }
        const CellPaint cp = paintedCell(grid_, index, opt.state & QStyle::State_Selected);
        opt.text = cp.Text;
        opt.backgroundBrush = toQColor(cp.Background);
        opt.palette.setColor(QPalette::Text, toQColor(cp.FontColor));
        opt.palette.setColor(QPalette::HighlightedText, toQColor(cp.FontColor));
        opt.font.setBold(cp.Bold);
        // With the selected state left on, the style would paint its own highlight over the hook's
        // colours. Nothing is lost, as paintedCell has already put the highlight colours into cp
        // as presets.
        opt.state &= ~QStyle::State_Selected;
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        if (cp.Col && !cp.Col->CheckedValue.isEmpty()) {
            paintCheck(painter, opt, style);
            return;
        }
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

    // A column with a button gets it inside its line editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        const DataSetModel& m = grid_.Model();
        auto* line = qobject_cast<QLineEdit*>(w);
        // The base class picks the editor by the type of the value; one that is no line edit gets
        // no button.
        if (line && index.column() < m.VisibleCount() && m.VisibleColumn(index.column()).Button != ColumnButton::None) {
            QAction* a = line->addAction(buttonIcon(m.VisibleColumn(index.column()).Button, *line), QLineEdit::TrailingPosition);
            a->setObjectName(QStringLiteral("columnButton"));
            // Rows can be inserted or removed while the editor is open, so the cell is kept as a
            // persistent index, which Qt moves along with its row. With the editor as context, the
            // connection ends when it is destroyed.
            const QPersistentModelIndex at(index);
            connect(a, &QAction::triggered, line, [this, line, at] { grid_.columnButtonPressed(line, at); });
        }
        editor_ = w;
        index_ = index;
        return w;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // Forgotten at once because the base class deletes the editor later, from the event loop;
        // until then the QPointer would still point at it and editor() would report it as open.
        if (editor_ == editor)
            editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // While a column button's handler runs (a search dialog, say), the editor losing the
    // focus neither writes nor closes it: it stays with what was typed until the handler ends.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Returning false skips the base class's commit and close but still lets the editor handle
        // its own focus loss.
        if (holding && object == editor_ && event->type() == QEvent::FocusOut)
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // A click on a Push button presses it.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const DataSetModel& m = grid_.Model();
        if (index.column() < m.VisibleCount() && m.VisibleColumn(index.column()).Button == ColumnButton::Push) {
            if (event->type() == QEvent::MouseButtonRelease) {
                auto* me = static_cast<QMouseEvent*>(event);
                if (me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint()))
                    grid_.pushButtonPressed(index);
            }
            // Release and double click are reported as handled, so the view does not go on to open
            // an editor for them; a press is left to the view.
            return event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    QWidget* editor() const { return editor_; }
    bool holding = false;
    QModelIndex editedIndex() const { return index_; }

private:
    // A yes/no cell: its box in the middle of the cell, on the colours the hook chose.
    static void paintCheck(QPainter* painter, const QStyleOptionViewItem& opt, QStyle* style)
    {
        painter->fillRect(opt.rect, opt.backgroundBrush);
        QStyleOptionButton b;
        b.initFrom(opt.widget);
        const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, &b, opt.widget);
        const int high = style->pixelMetric(QStyle::PM_IndicatorHeight, &b, opt.widget);
        // Half of the spare room goes on either side: a 13 pixel box in a cell 60 wide starts (60
        // - 13) / 2 = 23 pixels in.
        b.rect = QRect(opt.rect.x() + (opt.rect.width() - side) / 2, opt.rect.y() + (opt.rect.height() - high) / 2, side, high);
        b.state = (opt.state & QStyle::State_Enabled) | (opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        b.palette = opt.palette;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &b, painter, opt.widget);
    }

    static void paintPush(QPainter* painter, const QStyleOptionViewItem& opt, const GridColumn& col)
    {
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        painter->fillRect(opt.rect, opt.palette.base());
        QStyleOptionButton b;
        b.rect = opt.rect.adjusted(1, 1, -1, -1);
        b.text = col.ButtonCaption;
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        b.palette = opt.palette;
        b.fontMetrics = opt.fontMetrics;
        style->drawControl(QStyle::CE_PushButton, &b, painter, w);
    }

    static QIcon buttonIcon(ColumnButton kind, const QWidget& w)
    {
        if (kind == ColumnButton::Glyph)
            return w.style()->standardIcon(QStyle::SP_FileDialogContentsView);
        const int h = w.fontMetrics().height();
        QPixmap p(h, h);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setPen(w.palette().color(QPalette::Text));
        painter.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("..."));
        return QIcon(p);
    }

    DataGridView& grid_;
    mutable QPointer<QWidget> editor_;
    mutable QPersistentModelIndex index_;
};

DataGridView::DataGridView(QWidget* parent, const QString& name)
    : QTableView(parent), model_(new DataSetModel(this)), delegate_(new Delegate(*this))
{
    setObjectName(name);
    setModel(model_);
    setItemDelegate(delegate_);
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
    // Connected after setModel, so the view and its header have dealt with the reset by the time
    // the widths are set.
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
    // The model is told before the reference is handed back, so what the caller then sets on the
    // column comes after this notice.
    ColumnsChanged();
    return model_->Columns().back();
}

// Searches the whole column list, not just the visible ones. When two columns share a field, the
// first is returned.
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

// Widths are tried in order: the column's own, the field's DisplayWidth in average characters plus
// 8, then 80. A column without its own width is also widened to its title: DisplayWidth 10 at 7
// pixels a character gives 78, and a title needing 95 makes it 95.
void DataGridView::applyWidths()
{
    data::DataSet* ds = model_->DataSet();
    std::vector<int> widths;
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
        widths.push_back(w);
    }
    // Fitted to the width: each column keeps its share, the last one takes what rounding leaves.
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    const int room = viewport()->width();
    // Widths 100, 50 and 50 in a room of 301 become 150 and 75, and the last takes 301 - 225 = 76,
    // so the columns fill the room exactly. The product is taken in 64 bits so that it cannot
    // overflow an int. With no room yet, the widths stay as computed above.
    if (autoWidth_ && total > 0 && room > 0) {
        int used = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            widths[i] = i + 1 < widths.size() ? int(qint64(widths[i]) * room / total) : room - used;
            used += widths[i];
        }
    }
    for (std::size_t i = 0; i < widths.size(); ++i)
        horizontalHeader()->resizeSection(int(i), widths[i]);
}

void DataGridView::SetColumnAutoWidth(bool on)
{
    autoWidth_ = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    applyWidths();
}

// The viewport's width changes with the grid's and with its vertical scroll bar.
bool DataGridView::viewportEvent(QEvent* e)
{
    const bool r = QTableView::viewportEvent(e);
    if (autoWidth_ && e->type() == QEvent::Resize)
        applyWidths();
    return r;
}

void DataGridView::SetReadOnly(bool r)
{
    // Both are set because the triggers cover just the user's keys and clicks: ClickColumnButton
    // opens an editor by code, where the model's flags decide.
    model_->ReadOnly = r;
    setEditTriggers(r ? QAbstractItemView::NoEditTriggers
                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void DataGridView::SetMultiSelect(bool m)
{
    setSelectionMode(m ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Turning multi-selection off leaves whole rows selected; SetRowSelect(false) goes back to
    // cells.
    if (m)
        setSelectionBehavior(QAbstractItemView::SelectRows);
}

void DataGridView::SetRowSelect(bool r)
{
    setSelectionBehavior(r ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

// With no current cell the answer is column 0, or -1 when there is no visible column.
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
    // The move stays within one row: that of the current cell or, without one, the dataset's. With
    // neither, nothing happens.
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
    // After the last column comes the first of the same row: with three columns, 2 is followed by
    // 0.
    SetSelectedIndex(c + 1 >= n ? 0 : c + 1);
    return true;
}

// The selection lists one index per cell, so two rows of three columns give six; the set reduces
// them to two rows in ascending order. In single selection, or with nothing selected, the
// dataset's current row stands in, and without a current row the result is empty.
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

// Selection colours outrank the column's, and a column colour applies just when one is set. The
// hook runs last, so it finds these presets in place and has the final word.
CellPaint paintedCell(const DataGridView& grid, const QModelIndex& index, bool selected)
{
    const DataSetModel& m = grid.Model();
    CellPaint cp;
    cp.DataSet = m.DataSet();
    cp.Row = index.row();
    cp.Column = index.column();
    cp.Col = index.column() >= 0 && index.column() < m.VisibleCount() ? &m.VisibleColumn(index.column()) : nullptr;
    cp.Text = m.data(index, Qt::DisplayRole).toString();
    cp.Selected = selected;
    cp.Focused = grid.currentIndex() == index;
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
    if (grid.PaintHook)
        run([&] { grid.PaintHook(cp); });
    return cp;
}

QWidget* DataGridView::Editor() const { return delegate_->editor(); }

// Writes through the model what the editor holds in its user property, which for a line edit is
// its text. A refusal leaves the editor open with what was typed; false also covers the case of no
// open editor.
bool DataGridView::CommitEditor()
{
    QWidget* ed = delegate_->editor();
    const QModelIndex at = delegate_->editedIndex();
    if (!ed || !at.isValid())
        return false;
    const QMetaProperty user = ed->metaObject()->userProperty();
    const QVariant typed = user.isValid() ? user.read(ed) : QVariant();
    if (!model_->setData(at, typed, Qt::EditRole))
        return false;
    closeEditor(ed, QAbstractItemDelegate::NoHint);
    return true;
}

// Presses the current cell's button by code. A Push button needs no editor; the other kinds live
// inside one, so an editor is opened first unless it is already on this cell. The button is then
// found by the object name createEditor gives it. True means it was triggered, even with no hook
// set.
bool DataGridView::ClickColumnButton()
{
    const QModelIndex at = currentIndex();
    if (!at.isValid() || at.column() >= model_->VisibleCount() || model_->VisibleColumn(at.column()).Button == ColumnButton::None)
        return false;
    if (model_->VisibleColumn(at.column()).Button == ColumnButton::Push) {
        pushButtonPressed(at);
        return true;
    }
    if (!delegate_->editor() || delegate_->editedIndex() != at) {
        if (!(model_->flags(at) & Qt::ItemIsEditable))
            return false;
        edit(at);
    }
    QWidget* ed = delegate_->editor();
    QAction* a = ed ? ed->findChild<QAction*>(QStringLiteral("columnButton")) : nullptr;
    if (!a)
        return false;
    a->trigger();
    return true;
}

void DataGridView::pushButtonPressed(const QModelIndex& index)
{
    if (!index.isValid() || index.column() >= model_->VisibleCount())
        return;
    // The button's row becomes current first; a row that refuses to be left keeps it.
    if (currentIndex() != index)
        setCurrentIndex(index);
    data::DataSet* ds = model_->DataSet();
    // Making the cell current runs currentChanged, which moves the dataset. If that move was
    // refused the dataset is still on another row, and the hook would act on the wrong record.
    if (!ds || ds->CurrentRow() != index.row())
        return;
    run([&] {
        if (ColumnButtonHook)
            ColumnButtonHook(model_->VisibleColumn(index.column()));
    });
}

void DataGridView::columnButtonPressed(QWidget* editor, const QModelIndex& index)
{
    if (!index.isValid() || index.column() >= model_->VisibleCount())
        return;
    // The handler may close or replace the editor, so it is watched through a QPointer and
    // compared with the delegate's after the call.
    const QPointer<QWidget> ed(editor);
    // Shows afterwards whether the handler wrote to the field: with "12" typed, a handler that
    // stores 1207 makes the editor show that, while a cancelled search leaves "12".
    const QVariant before = model_->data(index, Qt::EditRole);
    delegate_->holding = true;
    run([&] {
        if (ColumnButtonHook)
            ColumnButtonHook(model_->VisibleColumn(index.column()));
    });
    delegate_->holding = false;
    if (!ed || delegate_->editor() != ed)
        return;
    // What the handler wrote is what the editor holds; otherwise the typed text stays.
    if (model_->data(index, Qt::EditRole) != before)
        delegate_->setEditorData(ed, index);
    if (!ed->hasFocus())
        ed->setFocus();
}

void DataGridView::followDataSet(int row)
{
    if (syncing_)
        return;
    // setCurrentIndex below calls currentChanged, which could send the dataset a move of its own;
    // the flag makes it return at once.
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

// The dataset moves by distance: from row 4 to row 7 is MoveBy(3). A change of column within the
// row returns before that. The dataset is fetched anew after the call, since handlers run during
// the move may have given the grid another one.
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
    // Enter on the number pad carries KeypadModifier, so that is masked out before testing for no
    // modifiers. While a cell is being edited the key goes to the base class instead.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && state() != QAbstractItemView::EditingState) {
        SelectNextColumn();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DataGridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The base class acts first, so an editor opened by the double click is already there when the
    // hook runs. The empty area beyond the cells does not fire it.
    QTableView::mouseDoubleClickEvent(e);
    if (indexAt(e->position().toPoint()).isValid())
        run([&] { fire(DoubleClickHook, this); });
}

DBGrid::DBGrid(QWidget* parent, const QString& name) : DataGridView(parent, name) {}

}  // namespace platform::ui
