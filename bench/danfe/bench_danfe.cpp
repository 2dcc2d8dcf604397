// The DANFE of a 50-item NF-e: laid out from its XML, and laid out and written as PDF, per
// document; the same for the DACTE of a CT-e and the DAMDFE of an MDF-e (the sample ones).
// Run: bench_danfe [--benchmark_filter=...].

#include "NFeProcExemplo.h"
#include "TransporteExemplo.h"

#include "platform/fiscal/Dacte.h"
#include "platform/fiscal/Damdfe.h"
#include "platform/fiscal/Danfe.h"
#include "platform/report/Devices.h"

#include <QApplication>
#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

const QString& xml50()
{
    static const QString x = danfe_test::nfeProc(50);
    return x;
}

void BM_DanfeLayout(benchmark::State& state)
{
    for (auto _ : state) {
        auto doc = platform::fiscal::MontarDanfe(xml50(), {});
        benchmark::DoNotOptimize(doc.pages.data());
    }
}

void BM_DanfeToPdf(benchmark::State& state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        platform::report::writePdf(platform::fiscal::MontarDanfe(xml50(), {}), out);
        bytes = out.size();
    }
    state.counters["pdf_bytes"] = double(bytes);
}

// One auxiliary document laid out and written as PDF.
using Montar = platform::report::Document (*)(const QString&, const platform::fiscal::TPrintSettings&);

void BM_ParaPdf(benchmark::State& state, Montar montar, const QString& xml)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        platform::report::writePdf(montar(xml, {}), out);
        bytes = out.size();
    }
    state.counters["pdf_bytes"] = double(bytes);
}

BENCHMARK_CAPTURE(BM_ParaPdf, DacteToPdf, &platform::fiscal::MontarDacte, danfe_test::cteProc())
    ->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_ParaPdf, DamdfeToPdf, &platform::fiscal::MontarDamdfe, danfe_test::mdfeProc())
    ->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_DanfeLayout)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_DanfeToPdf)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
