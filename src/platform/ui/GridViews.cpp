#include "platform/ui/GridViews.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/Localizer.h"

#include <QHeaderView>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace platform::ui {

namespace {

QString formatSummary(const data::Value& v, const QString& format)
{
    if (v.isNull())
        return {};
    if (!format.isEmpty() && v.isNumber())
        return data::formatFloat(format, v.toDouble());
    return v.toString();
}

// Paints header-like cells over spans of the table's columns.
void paintCell(QWidget* w, QPainter& p, const QRect& r, const QString& text, Qt::Alignment align)
{
    QStyleOptionHeader opt;
    opt.initFrom(w);
    opt.rect = r;
    opt.text = text;
    opt.textAlignment = align;
    opt.position = QStyleOptionHeader::Middle;
    w->style()->drawControl(QStyle::CE_Header, &opt, &p, w);
}

// A strip one line of text high along a view, on the button face; heirs paint its cells.
class CellStrip : public QWidget {
public:
    explicit CellStrip(QWidget& view) : QWidget(&view) { setFixedHeight(fontMetrics().height() + 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), toQColor(clBtnFace));
        paintCells(p);
    }
    virtual void paintCells(QPainter& p) = 0;
};

}  // namespace

class GridTableView::Footer : public CellStrip {
public:
    explicit Footer(GridTableView& view) : CellStrip(view), view_(view) {}

protected:
    void paintCells(QPainter& p) override
    {
        const DataGridView& t = view_.Table();
        for (int i = 0; i < t.VisibleColumnCount(); ++i) {
            auto [x, w] = view_.columnSpan(i);
            const QRect r(x - this->x(), 0, w, height());
            if (!r.intersects(rect()))
                continue;
            const QString text = view_.summaries_.size() > std::size_t(i)
                ? formatSummary(view_.summaries_[std::size_t(i)], t.VisibleColumn(i).SummaryFormat)
                : QString();
            paintCell(this, p, r, text, Qt::AlignRight | Qt::AlignVCenter);
        }
    }

private:
    GridTableView& view_;
};

GridTableView::GridTableView(QWidget* parent, const QString& name)
    : QWidget(parent),
      table_(new DataGridView(this)),
      OnCustomDrawCell(table_->PaintHook),
      OnColumnHeaderClick(table_->TitleClickHook),
      OnCellDblClick(table_->DoubleClickHook),
      footer_(new Footer(*this)),
      noData_(new QLabel(table_->viewport()))
{
    setObjectName(name);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(table_, 1);
    box->addWidget(footer_);
    footer_->hide();
    setFocusProxy(table_);

    // An empty view says so over its rows, in the localiser's words.
    noData_->setObjectName(QStringLiteral("NoDataInfo"));
    noData_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    noData_->setAttribute(Qt::WA_TransparentForMouseEvents);
    noData_->setContentsMargins(0, 6, 0, 0);
    table_->viewport()->installEventFilter(this);

    DataSetModel* m = &table_->Model();
    connect(m, &QAbstractItemModel::modelReset, this, [this] { markStale(); showNoData(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { showNoData(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { showNoData(); });
    showNoData();
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { markStale(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { markStale(); });
    auto repaint = [this] {
        footer_->update();
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w != table_)
                w->update();
    };
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

QString GridTableView::NoDataText() const { return noData_->isHidden() ? QString() : noData_->text(); }

void GridTableView::showNoData()
{
    const bool empty = table_->Model().rowCount() == 0;
    if (empty)
        noData_->setText(GridLocalizer::Translate(QLatin1String(gridtexts::NoDataInfoText),
                                                  QStringLiteral("<No data to display>")));
    placeNoData();
    noData_->setVisible(empty);
}

// One line at the top of the rows, as wide as they are.
void GridTableView::placeNoData()
{
    noData_->setGeometry(0, 0, table_->viewport()->width(), noData_->sizeHint().height());
}

bool GridTableView::eventFilter(QObject* o, QEvent* e)
{
    if (o == table_->viewport() && e->type() == QEvent::Resize)
        placeNoData();
    return QWidget::eventFilter(o, e);
}

GridTableView::~GridTableView() = default;

GridColumn& GridTableView::CreateColumn(const QString& name, const QString& fieldName, const QString& caption, int width)
{
    GridColumn c;
    c.Name = name;
    c.FieldName = fieldName;
    c.Title = caption;
    c.Width = width;
    return table_->AddColumn(c);
}

void GridTableView::ColumnsChanged() { table_->ColumnsChanged(); }

void GridTableView::insertAboveTable(QWidget* w)
{
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, w);
}

std::pair<int, int> GridTableView::columnSpan(int visibleColumn) const
{
    const QHeaderView* h = table_->horizontalHeader();
    const int x = table_->x() + table_->viewport()->x() + h->sectionViewportPosition(visibleColumn);
    return {x, h->sectionSize(visibleColumn)};
}

void GridTableView::SetShowFooter(bool show)
{
    showFooter_ = show;
    footer_->setVisible(show);
    markStale();
}

void GridTableView::SetSummary(const QString& columnName, SummaryKind kind, const QString& format)
{
    if (GridColumn* c = table_->ColumnByName(columnName)) {
        c->Summary = kind;
        c->SummaryFormat = format;
    }
    markStale();
}

void GridTableView::markStale()
{
    if (computing_)
        return;
    stale_ = true;
    // The footer reads every row: only when it shows, and after the current change is done.
    if (showFooter_ && !queued_) {
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            if (stale_ && showFooter_)
                run([this] { computeSummaries(); });
            footer_->update();
        });
    }
}

void GridTableView::computeSummaries()
{
    computing_ = true;
    const DataSetModel& m = table_->Model();
    summaries_.assign(std::size_t(m.VisibleCount()), data::Value());
    data::DataSet* ds = m.DataSet();
    bool any = false;
    for (int i = 0; i < m.VisibleCount(); ++i)
        any = any || m.VisibleColumn(i).Summary != SummaryKind::None;
    if (ds && any) {
        try {
            ds->FetchAll();
        } catch (...) {
            computing_ = false;
            throw;
        }
        const int rows = ds->FetchedCount();
        for (int i = 0; i < m.VisibleCount(); ++i) {
            const SummaryKind kind = m.VisibleColumn(i).Summary;
            const int f = m.FieldIndex(i);
            if (kind == SummaryKind::None)
                continue;
            if (kind == SummaryKind::Count) {
                summaries_[std::size_t(i)] = data::Value(rows);
                continue;
            }
            if (f < 0)
                continue;
            double sum = 0, lo = 0, hi = 0;
            int n = 0;
            for (int r = 0; r < rows; ++r) {
                const data::Value v = ds->RowValue(r, f);
                if (v.isNull() || !v.isNumber())
                    continue;
                const double d = v.toDouble();
                lo = n == 0 ? d : std::min(lo, d);
                hi = n == 0 ? d : std::max(hi, d);
                sum += d;
                ++n;
            }
            data::Value out;
            switch (kind) {
            case SummaryKind::Sum: out = data::Value(sum); break;
            case SummaryKind::Min: out = n ? data::Value(lo) : data::Value(); break;
            case SummaryKind::Max: out = n ? data::Value(hi) : data::Value(); break;
            case SummaryKind::Average: out = n ? data::Value(sum / n) : data::Value(); break;
            default: break;
            }
            summaries_[std::size_t(i)] = out;
        }
    }
    stale_ = false;
    computing_ = false;
}

data::Value GridTableView::SummaryValue(int visibleColumn)
{
    if (stale_)
        computeSummaries();
    return std::size_t(visibleColumn) < summaries_.size() ? summaries_[std::size_t(visibleColumn)] : data::Value();
}

QString GridTableView::FooterText(int visibleColumn)
{
    const data::Value v = SummaryValue(visibleColumn);
    if (visibleColumn < 0 || visibleColumn >= table_->VisibleColumnCount())
        return {};
    return formatSummary(v, table_->VisibleColumn(visibleColumn).SummaryFormat);
}

GridExport GridTableView::ExportData()
{
    GridExport out;
    const DataSetModel& m = table_->Model();
    const QHeaderView* h = table_->horizontalHeader();
    for (int i = 0; i < m.VisibleCount(); ++i) {
        const GridColumn& c = m.VisibleColumn(i);
        GridExport::Column col;
        col.Caption = m.headerData(i, Qt::Horizontal).toString();
        col.FieldName = c.FieldName;
        col.Width = h->sectionSize(i);
        col.Alignment = Qt::Alignment(m.data(m.index(0, i), Qt::TextAlignmentRole).toInt());
        col.Band = bandCaption(c.Band);
        out.Columns.push_back(col);
    }
    if (data::DataSet* ds = m.DataSet()) {
        ds->FetchAll();
        out.Rows.reserve(std::size_t(ds->FetchedCount()));
        for (int r = 0; r < ds->FetchedCount(); ++r) {
            QStringList cells;
            for (int i = 0; i < m.VisibleCount(); ++i)
                cells << table_->CellText(r, i);
            out.Rows.push_back(cells);
        }
    }
    if (showFooter_)
        for (int i = 0; i < m.VisibleCount(); ++i)
            out.Footer << FooterText(i);
    return out;
}

// ---- banded view ----

class GridBandedTableView::Header : public CellStrip {
public:
    explicit Header(GridBandedTableView& view) : CellStrip(view), view_(view) {}

protected:
    void paintCells(QPainter& p) override
    {
        const DataGridView& t = view_.Table();
        // Columns come band by band; each band spans its visible columns.
        int i = 0;
        const int n = t.VisibleColumnCount();
        while (i < n) {
            const int band = t.VisibleColumn(i).Band;
            auto [x, w] = view_.columnSpan(i);
            int j = i + 1;
            for (; j < n && t.VisibleColumn(j).Band == band; ++j)
                w += view_.columnSpan(j).second;
            paintCell(this, p, QRect(x - this->x(), 0, w, height()), view_.bandCaption(band), Qt::AlignCenter);
            i = j;
        }
    }

private:
    GridBandedTableView& view_;
};

GridBandedTableView::GridBandedTableView(QWidget* parent, const QString& name)
    : GridTableView(parent, name), header_(new Header(*this))
{
    insertAboveTable(header_);
    Table().Model().SetBandOrder(true);
}

int GridBandedTableView::CreateBand(const QString& caption)
{
    bands_.push_back({caption, true});
    BandsChanged();
    return int(bands_.size()) - 1;
}

void GridBandedTableView::BandsChanged()
{
    // Columns of a hidden band are not shown.
    for (GridColumn& c : Columns())
        if (c.Band >= 0 && c.Band < int(bands_.size()) && !bands_[std::size_t(c.Band)].Visible)
            c.Visible = false;
    ColumnsChanged();
    header_->update();
}

QString GridBandedTableView::bandCaption(int band) const
{
    return band >= 0 && band < int(bands_.size()) ? bands_[std::size_t(band)].Caption : QString();
}

}  // namespace platform::ui
