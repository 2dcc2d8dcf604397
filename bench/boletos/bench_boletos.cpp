// A boleto run of 500 receivable titles of one note to one merged PDF, as the managers'
// "Documentos" hands it over: each title numbered, its boleto laid out, written, stored and
// its payer notified, then the 500 PDFs merged. Reported per boleto.
// Run: bench_boletos [--benchmark_filter=...].

#include "support/ArquivosAbertos.h"

#include "erp/seed/Seed.h"
#include "erp/seed/SeedBoletos.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "printing/U_EdocImpressaoBoleto.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using platform::data::Value;

constexpr int kTitulos = 500;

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
        const bool ok = form->GerenciarGeracaoBoleto(printing::TOperacaoBoleto::opVisualizar, true, false);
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
