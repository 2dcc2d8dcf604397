// A boleto run of 500 receivable titles of one note to one merged PDF, as the managers'
// "Documentos" hands it over: each title numbered, its boleto laid out, written, stored and
// its payer notified, then the 500 PDFs merged. Reported per boleto. Beside it one boleto
// page to PDF through the report layer and the same page drawn straight on a QPainter, with
// their ratio (goal: within 1.3x of the direct drawing, under 3 ms a page), and what any
// document with the form's two faces costs the PDF writer before its first line is drawn.
// Run: bench_boletos [--benchmark_filter=Page] [--benchmark_repetitions=5]; with repetitions
// the last line gives the best run of each.

#include "support/ArquivosAbertos.h"
#include "support/SegredosTeste.h"

#include "erp/seed/Seed.h"
#include "erp/seed/SeedBoletos.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "printing/U_EdocImpressaoBoleto.h"
#include "platform/boleto/gbCobLayout.h"
#include "platform/boleto/gbCobranca.h"
#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <vector>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using platform::data::Value;

// Seconds of CPU the calling thread has used (steadier than wall time on a shared machine).
double cpuDaThread()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The best run of each side: wall and CPU seconds per boleto or page.
std::map<std::string, std::pair<double, double>> porBoleto;

void melhor(const char* lado, double parede, double cpu)
{
    auto [it, novo] = porBoleto.emplace(lado, std::make_pair(parede, cpu));
    if (!novo) it->second = {std::min(it->second.first, parede), std::min(it->second.second, cpu)};
}

// NORVA_BENCH_TITULOS makes the run shorter, for a profiler.
const int kTitulos = qEnvironmentVariableIsSet("NORVA_BENCH_TITULOS") ? qEnvironmentVariableIntValue("NORVA_BENCH_TITULOS") : 500;

void BM_RunOf500Boletos(benchmark::State& state)
{
    QTemporaryDir temp;
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    auto conn = erp::openDatabase(":memory:");
    platform::data::Database db("Data_Base");
    db.AdoptHandle(conn.get());
    erp::SeedOptions o;
    o.invoices = 20;
    erp::seedDemo(*conn, o);
    erp::setSessionValue(*conn, "EMPRESA", Value(1.0));
    // 500 titles of the boleto note, alternating the two banks.
    const int nota = 700000 + erp::kBoletoNota;
    erp::exec(*conn, "DELETE FROM NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_NOTA_SAIDA = :1", {Value(nota)});
    for (int i = 0; i < kTitulos; ++i) {
        const int seq = 910000 + i;
        const bool caixa = i % 2 == 1;
        erp::exec(*conn,
                  "INSERT INTO NORVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
                  "NUMERO_TITULO, PARCELA, CODIGO_CLIENTE, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, MULTA, MORA_DIARIA, CODIGO_BANCO, "
                  "ID_ESPECIE_COBRANCA, SITUACAO_APROVACAO) VALUES (:1, 1, 1, :2, :3, :4, TRUNC(SYSDATE), TRUNC(SYSDATE) + :3, "
                  "100 + :3, 2, 0.1, :5, :6, 'A')",
                  {Value(seq), Value(QStringLiteral("10901/%1").arg(i + 1)), Value(i + 1), Value(erp::kBoletoCliente),
                   Value(caixa ? 104 : 237), Value(caixa ? 2 : 1)});
        erp::exec(*conn, "INSERT INTO NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
                         "VALUES (:1, :2)",
                  {Value(seq), Value(nota)});
    }
    ArquivosAbertos abertos;
    for (auto _ : state) {
        state.PauseTiming();
        erp::exec(*conn, "DELETE FROM NORVA_FIN.TITULO_RECEBER_BOLETO");
        erp::exec(*conn, "DELETE FROM NORVA.NOTIFICACAO_ANEXO");
        erp::exec(*conn, "UPDATE NORVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL, LINHA_DIGITAVEL_BOLETO = NULL");
        U_NORVA::LimpaClausulaIn(9);
        U_NORVA::InsereClausulaIn(9, double(nota));
        auto* form = platform::ui::CreateForm<printing::TF_eDocImpressaoBoleto>(nullptr);
        form->Empresa = 1;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuDaThread();
        const bool ok = form->GerenciarGeracaoBoleto(printing::TOperacaoBoleto::opVisualizar, true, false);
        melhor("run", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kTitulos,
               (cpuDaThread() - c0) / kTitulos);
        state.PauseTiming();
        form->Free();
        const double gerados = erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA_FIN.TITULO_RECEBER_BOLETO").toDouble();
        if (!ok || gerados != kTitulos || abertos.arquivos.isEmpty()) state.SkipWithError("the run did not produce every boleto");
        state.ResumeTiming();
    }
    state.counters["boleto"] = benchmark::Counter(kTitulos, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    db.ReleaseHandle();
}

BENCHMARK(BM_RunOf500Boletos)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

std::map<std::string, double> segundosPorPagina;

// Keeps the best run of each side.
void anota(const char* lado, std::chrono::steady_clock::time_point inicio, const benchmark::State& state)
{
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count() /
                     double(std::max<benchmark::IterationCount>(1, state.iterations()));
    auto [it, novo] = segundosPorPagina.emplace(lado, s);
    if (!novo) it->second = std::min(it->second, s);
}

// A page on the PDF writer's painter, A4 without margins, the form's origin 10 mm in.
template <class Desenho>
void paginaDireta(QBuffer& saida, Desenho desenha)
{
    QPdfWriter w(&saida);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    const double pxPorMm = w.resolution() / 25.4;
    platform::boleto::PincelPainter pincel(p, pxPorMm, QPointF(10 * pxPorMm, 10 * pxPorMm));
    desenha(pincel);
}

// A Bradesco title as the form fills it.
platform::boleto::TgbTitulo tituloDaPagina()
{
    platform::boleto::TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.setCodigo(QStringLiteral("237"));
    t.Cedente.ContaBancaria.CodigoAgencia = QStringLiteral("3381");
    t.Cedente.ContaBancaria.NumeroConta = QStringLiteral("0012345");
    t.Cedente.Nome = QStringLiteral("Norva Alimentos S.A.");
    t.Cedente.NumeroCPFCGC = QStringLiteral("61585865000151");
    t.Cedente.TipoInscricao = platform::boleto::TTipoInscricao::tiPessoaJuridica;
    t.Sacado.Nome = QStringLiteral("Mercado Boa Vista Ltda");
    t.Sacado.NumeroCPFCGC = QStringLiteral("11222333000181");
    t.Sacado.TipoInscricao = platform::boleto::TTipoInscricao::tiPessoaJuridica;
    t.Sacado.Endereco = {QStringLiteral("Av. Brasil, 2000"), QString(), QStringLiteral("Centro"), QStringLiteral("Maringá"),
                         QStringLiteral("PR"), QStringLiteral("87000000")};
    t.Carteira = QStringLiteral("09");
    t.NossoNumero = QStringLiteral("1000");
    t.NumeroDocumento = QStringLiteral("10901/1");
    t.DataDocumento = QDate::currentDate();
    t.DataProcessamento = QDateTime::currentDateTime();
    t.DataVencimento = QDate::currentDate().addDays(30);
    t.ValorDocumento = 1234.56;
    t.Instrucoes << QStringLiteral("Após o vencimento cobrar multa de 2,00% (R$ 24,69) e mora de R$ 1,23 ao dia.")
                 << QStringLiteral("Sujeito a protesto após 5 dias do vencimento.");
    return t;
}

// Through the report layer: the form laid into a band, the page generated and written.
void BM_BoletoPageToPdfThroughTheReport(benchmark::State& state)
{
    const platform::boleto::TgbTitulo t = tituloDaPagina();
    const double c0 = cpuDaThread();
    const auto inicio = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QBuffer saida;
        saida.open(QIODevice::WriteOnly);
        platform::report::writePdf(t.Relatorio()->Generate(), saida);
        benchmark::DoNotOptimize(saida.size());
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    melhor("page", std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count() / n,
           (cpuDaThread() - c0) / n);
    anota("report", inicio, state);
}

// The same form drawn straight on the PDF writer's painter.
void BM_BoletoPageToPdfStraightOnQPainter(benchmark::State& state)
{
    const platform::boleto::TgbTitulo t = tituloDaPagina();
    const auto inicio = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QBuffer saida;
        saida.open(QIODevice::WriteOnly);
        paginaDireta(saida, [&](platform::boleto::Pincel& pincel) { t.Desenhar(pincel); });
        benchmark::DoNotOptimize(saida.size());
    }
    anota("direct", inicio, state);
}

// One letter in each of the form's faces: what every such document costs the PDF writer
// whatever it shows (each face embedded anew, its whole cmap walked for the text map, the
// streams compressed).
void BM_PdfWithTheFormsTwoFacesOnly(benchmark::State& state)
{
    const auto inicio = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QBuffer saida;
        saida.open(QIODevice::WriteOnly);
        paginaDireta(saida, [](platform::boleto::Pincel& pincel) {
            pincel.texto(QRectF(0, 0, 20, 5), QStringLiteral("B"), 8, false, Qt::AlignLeft, false);
            pincel.texto(QRectF(0, 5, 20, 5), QStringLiteral("B"), 8, true, Qt::AlignLeft, false);
        });
        benchmark::DoNotOptimize(saida.size());
    }
    anota("faces", inicio, state);
}

BENCHMARK(BM_BoletoPageToPdfThroughTheReport)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PdfWithTheFormsTwoFacesOnly)->Unit(benchmark::kMillisecond)->MinTime(2);

// The direct drawing runs in a process of its own, so that neither side finds the fonts, the
// glyph caches or the heap as the other left them.
constexpr const char* kSoDireto = "NORVA_BENCH_BOLETO_DIRETO";

double paginaDiretaEmOutroProcesso(int argc, char** argv)
{
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSoDireto), QStringLiteral("1"));
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral("--benchmark_filter=StraightOnQPainter")};
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--benchmark_repetitions")) args << QString::fromLocal8Bit(argv[i]);
    filho.start(QCoreApplication::applicationFilePath(), args);
    if (!filho.waitForFinished(-1) || filho.exitCode() != 0) return -1;
    const QByteArray saida = filho.readAllStandardOutput();
    std::fwrite(saida.constData(), 1, size_t(saida.size()), stdout);
    const int i = int(saida.lastIndexOf("direct="));
    return i < 0 ? -1 : saida.mid(i + 7).trimmed().split('\n').first().toDouble();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The seed seals its homologated accounts' keys with the tests' secrets.
    testsupport::segredosDeTeste();
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty(kSoDireto)) {
        benchmark::RegisterBenchmark("BM_BoletoPageToPdfStraightOnQPainter", BM_BoletoPageToPdfStraightOnQPainter)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        std::fflush(stdout);
        std::printf("direct=%.9f\n", segundosPorPagina.count("direct") ? segundosPorPagina["direct"] : -1.0);
        return 0;
    }
    const int argcInicial = argc;
    std::vector<char*> argvInicial(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    const auto r = segundosPorPagina.find("report");
    const double direto = paginaDiretaEmOutroProcesso(argcInicial, argvInicial.data());
    if (r != segundosPorPagina.end() && direto > 0)
        std::printf("boleto page: report %.2f ms, direct QPainter %.2f ms (in a process of its own), ratio %.2f "
                    "(goal 1.30, under 3 ms)\n",
                    r->second * 1000, direto * 1000, r->second / direto);
    if (porBoleto.count("run") && porBoleto.count("page")) {
        const auto [rp, rc] = porBoleto["run"];
        const auto [pp, pc] = porBoleto["page"];
        std::printf("run of %d boletos: %.2f ms a boleto, %.2f times the page through the report; CPU of the thread "
                    "%.2f ms against %.2f ms, %.2f times (goal 1.5)\n",
                    kTitulos, rp * 1000, rp / pp, rc * 1000, pc * 1000, rc / pc);
    }
    if (const auto f = segundosPorPagina.find("faces"); f != segundosPorPagina.end())
        std::printf("a PDF with the form's two faces only: %.2f ms\n", f->second * 1000);
    return 0;
}
