// A 1,000-row listing to PDF against painting the same texts straight into QPdfWriter.
// Run: bench_report [--benchmark_filter=...]; the ratio of the two is printed at the end.

#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/report/Devices.h"
#include "platform/report/ListingReport.h"
#include "platform/report/TextMetrics.h"

#include <QBuffer>
#include <QGuiApplication>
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

constexpr int kRows = 1000;

struct Fixture {
    Fixture() : conn(data::sqlite::open(":memory:")) {
        db.AdoptHandle(conn.get());
        db.Execute("create table itens (codigo integer, nome varchar2(40), grupo varchar2(10), valor real, "
                   "data_livro date)");
        db.StartTransaction();
        for (int i = 1; i <= kRows; ++i)
            db.Execute("insert into itens values (:c, :n, :g, :v, :d)",
                       {i, QStringLiteral("Material de consumo %1").arg(i), QStringLiteral("G%1").arg(i % 7),
                        1.25 * i, data::DateTime::fromYmd(2024, 1 + i % 12, 1 + i % 28)});
        db.Commit();
        q.SetDatabase(&db);
        q.SQL.Add("select codigo, nome, grupo, valor, data_livro from itens order by codigo");
        q.SetFieldSetup("VALOR", [](data::Field& f) { f.DisplayFormat = "#,##0.00"; });
        q.Open();
        q.RecordCount();
    }
    std::vector<GridColumn> columns() const {
        return {{"Código", "CODIGO", 60, Qt::AlignRight, Qt::AlignRight, {}, true},
                {"Nome", "NOME", 260, Qt::AlignLeft, Qt::AlignLeft, {}, true},
                {"Grupo", "GRUPO", 60, Qt::AlignLeft, Qt::AlignLeft, {}, true},
                {"Valor", "VALOR", 100, Qt::AlignRight, Qt::AlignRight, {}, true},
                {"Data", "DATA_LIVRO", 90, Qt::AlignLeft, Qt::AlignLeft, "dd/mm/yyyy", true}};
    }
    std::unique_ptr<data::Connection> conn;
    data::Database db{"Data_Base"};
    data::Query q;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

std::map<std::string, double> secondsPerIteration;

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

void BM_ListingToPdf(benchmark::State& state) {
    Fixture& f = fixture();
    timed(state, "listing", [&] {
        ListingReport r;
        r.SetTitle("Listagem de materiais");
        r.Build(&f.q, f.columns());
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        const Document doc = r.Generate();
        writePdf(doc, buf);
        benchmark::DoNotOptimize(out.size());
        return doc.pageCount();
    });
}

// The same texts at the same places, painted with no report layer in between.
void BM_DirectQPainter(benchmark::State& state) {
    Fixture& f = fixture();
    ListingReport r;
    r.SetTitle("Listagem de materiais");
    r.Build(&f.q, f.columns());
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
        const double s = 600 / 25.4;
        QFont font("DejaVu Sans");
        font.setPointSizeF(8 * s * 25.4 / writer.logicalDpiY());
        p.setFont(font);
        const double ascent = QFontMetricsF(font, &writer).ascent();
        for (int i = 0; i < doc.pageCount(); ++i) {
            if (i) writer.newPage();
            for (const DrawItem& item : doc.pages[i].items)
                if (const auto* t = std::get_if<TextItem>(&item))
                    p.drawText(QPointF(t->rect.left() * s, t->rect.top() * s + ascent), t->lines.value(0));
        }
        p.end();
        benchmark::DoNotOptimize(out.size());
        return doc.pageCount();
    });
}

BENCHMARK(BM_ListingToPdf)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DirectQPainter)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto listing = secondsPerIteration.find("listing");
    auto direct = secondsPerIteration.find("direct");
    if (listing != secondsPerIteration.end() && direct != secondsPerIteration.end()) {
        std::printf("listing %.1f ms, direct QPainter %.1f ms, ratio %.2f (must stay under 2.00)\n",
                    listing->second * 1000, direct->second * 1000, listing->second / direct->second);
    }
    return 0;
}
