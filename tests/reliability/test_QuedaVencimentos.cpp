// A due date added to an invoice whose titles are stored at once ("insere_titulo_automatico_nf"),
// the process stopped before each of its commits. After each stop the invoice has its title
// with every cost row (adding up to the title) or no title; the clerk's next run leaves the
// invoice with one title and its rows.

#include "Processo.h"

#include "erp/Erp.h"
#include "invoices/ListFixture.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/SeedTemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace reliab {

namespace {

namespace data = platform::data;
namespace ui = platform::ui;

// The seeded invoice that delivers two purchase orders with budgets.
double notaDuasOrdens(data::Connection& conn)
{
    return erp::scalar(conn, "SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.ORDEM_COMPRA_ENTREGUE "
                             "WHERE ANO_ORDEM_COMPRA = 2098 AND NUMERO_ORDEM_COMPRA = 98001")
        .toDouble();
}

// The clerk opens the invoice from the list, presses "add due date" and saves the title the
// detail shows.
const RegistraModo kVencimento("nota-vencimento", [](const Contexto& c) {
    auto conn = erp::openDatabase(arquivoBanco(c.pasta).toStdString());
    data::Database db("Data_Base");
    db.AdoptHandle(conn.get());
    erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope(dialogs);
    ui::application().OnException = [](const std::exception& e) { std::printf("erro: %s\n", e.what()); };
    payables::TF_Titulo_Pagar::Hoje = [] { return invoicetest::kToday; };
    invoices::InstalaNotasEntradaDetalhe();
    auto* lista = ui::CreateForm<invoices::TF_NotasEntrada>(nullptr);
    invoices::F_NotasEntrada = lista;
    lista->Q_ConfigNorva.Open();
    lista->VelmarDateTimeEdit1->SetDate(invoicetest::kToday.addDays(-365));
    lista->VelmarDateTimeEdit2->SetDate(invoicetest::kToday);
    invoicetest::openList(lista->Q_Nota_Entrada);
    const double nota = notaDuasOrdens(*conn);
    data::Query& q = lista->Q_Nota_Entrada;
    bool achou = false;
    for (q.First(); !q.Eof() && !achou; q.Next()) achou = q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() == nota;
    if (!achou) return 3;
    q.Locate("SEQUENCIAL_NOTA_ENTRADA", {data::Value(nota)});
    invoices::TF_NotasEntradaDetalhe* detalhe = invoices::NotasEntradaDetalhe();
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [](ui::Form& f) { static_cast<payables::TF_Titulo_Pagar_Detalhe&>(f).B_Grava->Click(); });
    dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
        armaParada(c.parada);
        try {
            detalhe->b_add_vencimento->Click();
        } catch (const data::Abort&) {
        }
        detalhe->Close();
    });
    detalhe->AlteraRegistro(q);
    for (const QString& t : dialogs.Texts()) std::printf("diálogo: %s\n", qPrintable(t));
    return 0;
});

std::int64_t centavos(double v) { return std::llround(v * 100.0); }

class QuedaVencimentos : public ::testing::Test {
protected:
    QuedaVencimentos()
    {
        pasta = base.filePath(QStringLiteral("rodada"));
        modelo = base.filePath(QStringLiteral("modelo.db"));
        QDir().mkpath(pasta);
        auto conn = erp::openDatabase(modelo.toStdString());
        erp::SeedOptions o;
        o.today = invoicetest::kToday;
        o.invoices = 300;
        testsupport::seedDemo(*conn, o);
        erp::exec(*conn, "UPDATE NORVA.CONFIG_NORVA SET INSERE_TITULO_AUTOMATICO_NF = 1");
        nota = notaDuasOrdens(*conn);
        erp::exec(*conn, "DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {erp::Value(nota)});
        total = centavos(
            erp::scalar(*conn, "SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {erp::Value(nota)})
                .toDouble());
    }

    void reinicia()
    {
        const QString banco = arquivoBanco(pasta);
        for (const char* sufixo : {"", "-journal", "-wal", "-shm"}) QFile::remove(banco + QLatin1String(sufixo));
        QFile::copy(modelo, banco);
        QDir(QDir(pasta).filePath(QStringLiteral("tmp"))).removeRecursively();
    }

    struct Titulo {
        std::int64_t valor = 0, custo = 0;
        int linhas = 0;
    };
    std::vector<Titulo> titulos()
    {
        auto conn = erp::openDatabase(arquivoBanco(pasta).toStdString());
        auto st = conn->prepare(
            "SELECT T.VALOR, (SELECT SUM(C.VALOR) FROM NORVA_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = "
            "T.SEQUENCIAL_TITULO_PAGAR), (SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = "
            "T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = :1 "
            "ORDER BY T.SEQUENCIAL_TITULO_PAGAR");
        st->bind(0, erp::Value(nota));
        st->execute();
        std::vector<Titulo> out;
        while (st->fetch())
            out.push_back({centavos(st->value(0).toDouble()), centavos(st->value(1).isNull() ? 0 : st->value(1).toDouble()),
                           int(st->value(2).toDouble())});
        return out;
    }
    // The invoice's one title, of its whole value, with a cost row for each order adding up
    // to it.
    void confereTitulo(const std::vector<Titulo>& t, const std::string& contexto)
    {
        ASSERT_EQ(t.size(), 1u) << contexto;
        EXPECT_EQ(t[0].valor, total) << contexto;
        EXPECT_EQ(t[0].linhas, 2) << contexto;
        EXPECT_EQ(t[0].custo, total) << contexto;
    }

    QTemporaryDir base;
    QString pasta, modelo;
    double nota = 0;
    std::int64_t total = 0;
};

TEST_F(QuedaVencimentos, StoppedBeforeAnyCommitTheInvoiceHasItsTitleWithItsCostRowsOrNoneAndTheNextRunMakesIt)
{
    ASSERT_GT(nota, 0);
    ASSERT_GT(total, 0);
    int paradas = 0;
    for (int k = 1; k < 200; ++k) {
        SCOPED_TRACE(k);
        reinicia();
        const Fim queda = executa(QStringLiteral("nota-vencimento"), pasta, k);
        const std::vector<Titulo> depois = titulos();
        if (!queda.morto) {
            EXPECT_EQ(queda.codigo, 0) << queda.saida.toStdString();
            confereTitulo(depois, queda.saida.toStdString());
            break;
        }
        ++paradas;
        // Nothing half-made: no title, or the title with its cost rows.
        if (!depois.empty()) confereTitulo(depois, "após a parada\n" + queda.saida.toStdString());
        const Fim retomada = executa(QStringLiteral("nota-vencimento"), pasta, 0);
        EXPECT_EQ(retomada.codigo, 0) << retomada.saida.toStdString();
        // With its title already whole, the next run is refused before any title opens.
        confereTitulo(titulos(), "após a retomada\n" + retomada.saida.toStdString());
    }
    // The invoice, its title and the title's rows: the stop met them.
    EXPECT_GE(paradas, 2);
}

}  // namespace

}  // namespace reliab
