// A 1,000-row listing to PDF against painting the same texts straight into QPdfWriter, and
// the same listing over a dataset that a shown grid is bound to against an unbound one.
// Run: bench_report [--benchmark_filter=...]; the ratios are printed at the end.

#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/report/Devices.h"
#include "platform/report/ListingReport.h"
#include "platform/report/TextMetrics.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace platform::report;
namespace data = platform::data;

namespace {

// Enough rows for a listing of several pages; it is also the last codigo inserted.
constexpr int kRows = 1000;

// Two queries read the same rows over one connection. q stays unattached while bound feeds a
// visible grid, so listing each in turn shows what the attached grid adds.
struct Fixture {
    Fixture() : conn(data::sqlite::open(":memory:")) {
        db.AdoptHandle(conn.get());
        db.Execute("create table itens (codigo integer, nome varchar2(40), grupo varchar2(10), valor real, "
                   "data_livro date)");
        db.StartTransaction();
        // The values follow from the row number: row 500 gets group G3 (500 % 7), value 625.0 and
        // date 2024-09-25 (month 1 + 8, day 1 + 24). Days stop at 28, so every month accepts them.
        for (int i = 1; i <= kRows; ++i)
            db.Execute("insert into itens values (:c, :n, :g, :v, :d)",
                       {i, QStringLiteral("Material de consumo %1").arg(i), QStringLiteral("G%1").arg(i % 7),
                        1.25 * i, data::DateTime::fromYmd(2024, 1 + i % 12, 1 + i % 28)});
        db.Commit();
        for (data::Query* d : {&q, &bound}) {
            d->SetDatabase(&db);
            d->SQL.Add("select codigo, nome, grupo, valor, data_livro from itens order by codigo");
            d->SetFieldSetup("VALOR", [](data::Field& f) { f.DisplayFormat = "#,##0.00"; });
            d->Open();
            d->RecordCount();
        }
        boundSource.SetDataSet(&bound);
        grid.SetDataSource(&boundSource);
        grid.resize(800, 600);
        grid.show();
        QCoreApplication::processEvents();
    }
    std::vector<GridColumn> columns() const {
        return {{"Código", "CODIGO", 60, Qt::AlignRight, Qt::AlignRight, {}, true},
                {"Nome", "NOME", 260, Qt::AlignLeft, Qt::AlignLeft, {}, true},
                {"Grupo", "GRUPO", 60, Qt::AlignLeft, Qt::AlignLeft, {}, true},
                {"Valor", "VALOR", 100, Qt::AlignRight, Qt::AlignRight, {}, true},
                {"Data", "DATA_LIVRO", 90, Qt::AlignLeft, Qt::AlignLeft, "dd/mm/yyyy", true}};
    }
    // Declared first and so destroyed last: db, which was given its raw pointer, the queries and
    // the grid all go before it.
    std::unique_ptr<data::Connection> conn;
    data::Database db{"Data_Base"};
    data::Query q;
    data::Query bound;   // the same rows, shown in a grid
    data::DataSource boundSource;
    platform::ui::DBGrid grid;
};

// Made on first use and gone before the application is: it holds a widget.
std::unique_ptr<Fixture> g_fixture;

// Benchmarks call this before entering timed(), which keeps the building of the table and the grid
// out of their figures.
Fixture& fixture() {
    if (!g_fixture) g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The library may call a benchmark function several times with a growing iteration count; each
// call overwrites its entry, so main() reads the last run.
std::map<std::string, double> secondsPerIteration;

// Runs body once per iteration and adds up the page counts it returns. It keeps a clock of its own
// because main() needs the seconds after the benchmarks have finished.
template <class Body>
void timed(benchmark::State& state, const char* name, Body body) {
    int pages = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) pages += body();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["pages"] = double(pages) / double(state.iterations());
    secondsPerIteration[name] = secs / double(state.iterations());
}

int listingToPdf(Fixture& f, data::DataSet& ds) {
    ListingReport r;
    r.SetTitle("Listagem de materiais");
    r.Build(&ds, f.columns());
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    const Document doc = r.Generate();
    writePdf(doc, buf);
    benchmark::DoNotOptimize(out.size());
    return doc.pageCount();
}

// Generating the pages only, where the walk over the rows weighs most.
int listingPages(Fixture& f, data::DataSet& ds) {
    ListingReport r;
    r.SetTitle("Listagem de materiais");
    r.Build(&ds, f.columns());
    return r.Generate().pageCount();
}

void BM_ListingPages(benchmark::State& state) {
    Fixture& f = fixture();
    timed(state, "pages", [&] {
        const int pages = listingPages(f, f.q);
        // Run here too, although q has no grid, so that both page benchmarks carry the same
        // event-loop step.
        QCoreApplication::processEvents();
        return pages;
    });
}

void BM_ListingPagesBoundToShownGrid(benchmark::State& state) {
    Fixture& f = fixture();
    // A row away from both ends, so a listing that leaves the cursor at the first or last row
    // fails the check below.
    f.bound.SetRecNo(500);
    timed(state, "pages bound", [&] {
        const int pages = listingPages(f, f.bound);
        QCoreApplication::processEvents();
        if (f.bound.RecNo() != 500) state.SkipWithError("the position was not restored");
        return pages;
    });
}

void BM_ListingToPdf(benchmark::State& state) {
    Fixture& f = fixture();
    timed(state, "listing", [&] { return listingToPdf(f, f.q); });
}

// The same texts at the same places, painted with no report layer in between.
void BM_DirectQPainter(benchmark::State& state) {
    Fixture& f = fixture();
    ListingReport r;
    r.SetTitle("Listagem de materiais");
    r.Build(&f.q, f.columns());
    // Built once outside the loop: the baseline pays for painting and PDF output but not for
    // reading rows or laying out pages.
    const Document doc = r.Generate();
    timed(state, "direct", [&] {
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buf);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        // Dots per millimetre at 600 dpi, about 23.6: an item 10 mm from the left edge is drawn at
        // x = 236. With zero margins the origin is the corner of the sheet.
        const double s = 600 / 25.4;
        QFont font("DejaVu Sans");
        // s * 25.4 is 600 again, so the font's size in dots is 8 * 600 / 72, about 67, whatever
        // logical dpi the writer reports.
        font.setPointSizeF(8 * s * 25.4 / writer.logicalDpiY());
        p.setFont(font);
        // drawText() with a point takes the baseline, while the item's rectangle gives the top,
        // hence the ascent added below.
        const double ascent = QFontMetricsF(font, &writer).ascent();
        for (int i = 0; i < doc.pageCount(); ++i) {
            if (i) writer.newPage();
            for (const DrawItem& item : doc.pages[i].items)
                if (const auto* t = std::get_if<TextItem>(&item))
                    p.drawText(QPointF(t->rect.left() * s, t->rect.top() * s + ascent), t->lines.value(0));
        }
        // Finishes the PDF before out.size() is read; left to the destructor, the closing part
        // would be written after it.
        p.end();
        benchmark::DoNotOptimize(out.size());
        return doc.pageCount();
    });
}

BENCHMARK(BM_ListingToPdf)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DirectQPainter)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ListingPages)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ListingPagesBoundToShownGrid)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    auto listing = secondsPerIteration.find("listing");
    auto direct = secondsPerIteration.find("direct");
    // A filter may have left out one of the pair, and then there is no ratio to print.
    if (listing != secondsPerIteration.end() && direct != secondsPerIteration.end()) {
        std::printf("listing %.1f ms, direct QPainter %.1f ms, ratio %.2f (must stay under 2.00)\n",
                    listing->second * 1000, direct->second * 1000, listing->second / direct->second);
    }
    auto pages = secondsPerIteration.find("pages");
    auto bound = secondsPerIteration.find("pages bound");
    if (pages != secondsPerIteration.end() && bound != secondsPerIteration.end()) {
        // 60 ms bound against 50 ms unbound prints 1.20. The ratio is only reported: the exit
        // status is 0 either way.
        std::printf("pages over a dataset a shown grid is bound to %.1f ms, unbound %.1f ms, ratio %.2f (goal 1.20)\n",
                    bound->second * 1000, pages->second * 1000, bound->second / pages->second);
    }
    return 0;
}
