// An NF-e of 50 items from its TX2 text: converting it to the layout's XML, signing it, and
// both, per note; the last reports the share of the time spent in signing.

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/LeiauteNFe.h"

#include "NotasTx2.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace fiscal = platform::fiscal;

namespace {

struct Nota50 {
    QTemporaryDir dir;
    QString tx2 = notas_tx2::vendaComItens(50);
    fiscal::TCertificadoPem pem;
    Nota50()
    {
        erp::CertificadoTeste c;
        notas_tx2::certificadoEmitente(dir.path(), c);
        pem = fiscal::LerCertificadoPem(c.caminho, c.senha);
    }
};

Nota50& nota()
{
    static Nota50 n;
    return n;
}

void BM_NFe50Converter(benchmark::State& state)
{
    Nota50& n = nota();
    for (auto _ : state) benchmark::DoNotOptimize(fiscal::ConverterTx2ParaXml(n.tx2));
}
BENCHMARK(BM_NFe50Converter)->Unit(benchmark::kMicrosecond);

void BM_NFe50Assinar(benchmark::State& state)
{
    Nota50& n = nota();
    const QByteArray xml = fiscal::ConverterTx2ParaXml(n.tx2);
    const fiscal::TAssinadorNFe assinador(n.pem);   // the key is read once, as the component keeps it
    for (auto _ : state) benchmark::DoNotOptimize(assinador.Assinar(xml));
}
BENCHMARK(BM_NFe50Assinar)->Unit(benchmark::kMicrosecond);

void BM_NFe50ConverterEAssinar(benchmark::State& state)
{
    Nota50& n = nota();
    const fiscal::TAssinadorNFe assinador(n.pem);
    std::chrono::nanoseconds assinando{0}, total{0};
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        const QByteArray xml = fiscal::ConverterTx2ParaXml(n.tx2);
        const auto b = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(assinador.Assinar(xml));
        const auto c = std::chrono::steady_clock::now();
        assinando += c - b;
        total += c - a;
    }
    state.counters["assinatura_%"] = total.count() ? 100.0 * double(assinando.count()) / double(total.count()) : 0;
}
BENCHMARK(BM_NFe50ConverterEAssinar)->Unit(benchmark::kMicrosecond);

}  // namespace
