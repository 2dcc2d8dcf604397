// Instalments of a payable title generated and the process stopped before each of its
// commits. After each stop the title has either every instalment with its cost rows or none;
// the clerk's next run generates what is missing once (no number twice, each instalment's
// cost rows adding up to it).

#include "Processo.h"

#include "erp/Erp.h"
#include "erp/seed/Seed.h"
#include "framework/U_NORVA.h"
#include "payables/U_GerarParcelasContasPagar.h"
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

// Key of the source title. The constructor inserts it, the child process opens it, and the query
// in parcelas() excludes it by the literal 880001, so the two values must change together.
constexpr double kFonte = 880001;
// The suffix decides what the tests expect: starting from 12345-1 the generated titles are 12345-2
// to 12345-4, and parcelas() finds them by the prefix 12345-.
const char* const kNumero = "12345-1";

// The instalment button of the title's detail, three instalments 30 days apart.
const RegistraModo kGera("parcelas-gera", [](const Contexto& c) {
    auto conn = erp::openDatabase(arquivoBanco(c.pasta).toStdString());
    data::Database db("Data_Base");
    // The handle is passed as a raw pointer and conn keeps the ownership. Since conn is declared
    // first it is destroyed after db, so db does not outlive the connection it uses.
    db.AdoptHandle(conn.get());
    erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope(dialogs);
    ui::application().OnException = [](const std::exception& e) { std::printf("erro: %s\n", e.what()); };
    auto* form = ui::CreateForm<payables::TF_Titulo_Pagar>(nullptr);
    payables::F_Titulo_Pagar = form;
    data::Query& q = form->Q_TituloPagar;
    form->Q_Empresa.Open();
    q.ParamByName("CHAVE").SetAsFloat(kFonte);
    q.ParamByName("EMPRESA").SetAsFloat(0);
    q.ParamByName("USUARIO").SetAsString(QString::fromStdString(conn->userName()));
    for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(p).SetAsString("S");
    q.ParamByName("RETORNO_PAGFOR").SetAsFloat(0);
    q.Open();
    payables::TF_Titulo_Pagar_Detalhe* d = form->F_Titulo_Pagar_Detalhe;
    // Both modal handlers are registered before AlteraRegistro starts the run. They nest: the
    // detail's handler clicks b_parcela, and that click brings up this form, whose handler fills
    // it in and confirms.
    dialogs.OnModal("F_GerarParcelasContasPagar", [&](ui::Form& f) {
        auto& g = static_cast<payables::TF_GerarParcelasContasPagar&>(f);
        g.Edit1->SetText("3");
        g.VelmarRadioGroup1->SetItemIndex(2);
        // Queued before the click, because the question is asked while Click() is still running.
        dialogs.Answer(ui::mrYes);
        // Armed only now, so commits made while the forms were being opened are not counted and k
        // = 1 is the first commit after the OK click. The resumed run passes 0 and must finish.
        armaParada(c.parada);
        try {
            // An Abort ends the generation without ending the process. It is caught so that a
            // refused run still closes both forms and returns 0, the exit code the test expects of
            // a resumed run.
            g.B_OK->Click();
        } catch (const data::Abort&) {
        }
        f.SetModalResult(ui::mrOk);
    });
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form&) {
        try {
            d->b_parcela->Click();
        } catch (const data::Abort&) {
        }
        d->Close();
    });
    d->AtivaOuDesativa = true;
    d->AlteraRegistro(q);
    for (const QString& t : dialogs.Texts()) std::printf("diálogo: %s\n", qPrintable(t));
    return 0;
});

// Rounds to whole cents so that amounts compare exactly: 250.33 gives 25033 even if the product or
// a SUM of doubles falls a hair beside it.
std::int64_t centavos(double v) { return std::llround(v * 100.0); }

class QuedaParcelas : public ::testing::Test {
protected:
    // Builds the seeded database once as a model file; reinicia() copies it for each stop instead
    // of seeding again. The connection is local, so it is closed before the first copy is taken.
    QuedaParcelas()
    {
        pasta = base.filePath(QStringLiteral("rodada"));
        modelo = base.filePath(QStringLiteral("modelo.db"));
        QDir().mkpath(pasta);
        auto conn = erp::openDatabase(modelo.toStdString());
        erp::SeedOptions o;
        o.invoices = 30;
        testsupport::seedDemo(*conn, o);
        // A stored title of 250.33 with two cost rows, copied from a seeded one.
        erp::exec(*conn,
                  "INSERT INTO NORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
                  "CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, DATA_EMISSAO, "
                  "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, CODIGO_INDICE) SELECT :1, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
                  "CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, :2, 250.33, 'D', DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, "
                  "DATA_VENCIMENTO, CODIGO_INDICE FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1001'",
                  {erp::Value(kFonte), erp::Value(kNumero)});
        // Starts 500 above the highest existing key, or at 500 in an empty table, so the two rows
        // inserted below cannot collide with seeded ones.
        double id = erp::scalar(*conn, "SELECT NVL(MAX(ID_CUSTO_TITULO_PAGAR), 0) + 500 FROM NORVA_FIN.CUSTO_TITULO_PAGAR").toDouble();
        // 100.00 + 150.33 = 250.33, the value of the title above. Two unequal rows let the test
        // see a missing or miscopied row in the sum as well as in the count.
        for (double v : {100.0, 150.33})
            erp::exec(*conn,
                      "INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
                      "VALOR) VALUES (:1, :2, 10, :3)",
                      {erp::Value(id++), erp::Value(kFonte), erp::Value(v)});
    }

    // Puts the working folder back to the model. The old file must go first because QFile::copy
    // does not overwrite, and the journal files must go with it, or what a killed process left
    // there could be applied to the fresh copy.
    void reinicia()
    {
        const QString banco = arquivoBanco(pasta);
        for (const char* sufixo : {"", "-journal", "-wal", "-shm"}) QFile::remove(banco + QLatin1String(sufixo));
        QFile::copy(modelo, banco);
        QDir(QDir(pasta).filePath(QStringLiteral("tmp"))).removeRecursively();
    }

    struct Parcela {
        QString numero;
        std::int64_t valor = 0, custo = 0;
        int linhasCusto = 0;
    };
    // The titles generated from the source: same supplier, numbered 12345-2 and on.
    std::vector<Parcela> parcelas()
    {
        auto conn = erp::openDatabase(arquivoBanco(pasta).toStdString());
        // The order is by text, which matches the expected sequence only while the suffix has one
        // digit: 12345-10 would sort before 12345-2.
        auto st = conn->prepare(
            "SELECT T.NUMERO_TITULO, T.VALOR, (SELECT SUM(C.VALOR) FROM NORVA_FIN.CUSTO_TITULO_PAGAR C "
            "WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), (SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR C "
            "WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T "
            "WHERE T.NUMERO_TITULO LIKE '12345-%' AND T.SEQUENCIAL_TITULO_PAGAR <> 880001 ORDER BY T.NUMERO_TITULO");
        st->execute();
        std::vector<Parcela> out;
        while (st->fetch())
            out.push_back({st->value(0).toString(), centavos(st->value(1).toDouble()),
                           centavos(st->value(2).toDouble()), int(st->value(3).toDouble())});
        return out;
    }
    // Every instalment with both cost rows adding up to it, and the numbers expected.
    void conferePlano(const std::vector<Parcela>& p, const std::string& contexto)
    {
        // A fatal assertion leaves this function, so the loop below never indexes past the three
        // expected numbers.
        ASSERT_EQ(p.size(), 3u) << contexto;
        const char* numeros[] = {"12345-2", "12345-3", "12345-4"};
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].numero, numeros[i]) << contexto;
            // Each instalment repeats the source's whole 250.33 rather than a third of it, so its
            // cost rows must again add up to 25033.
            EXPECT_EQ(p[i].valor, 25033) << contexto;
            EXPECT_EQ(p[i].linhasCusto, 2) << p[i].numero.toStdString() << contexto;
            EXPECT_EQ(p[i].custo, 25033) << p[i].numero.toStdString() << contexto;
        }
    }

    // Owns the folder that holds both paths below and removes it with the fixture.
    QTemporaryDir base;
    QString pasta, modelo;
};

TEST_F(QuedaParcelas, StoppedBeforeAnyCommitTheTitleHasAllItsInstalmentsOrNoneAndTheNextRunMakesThemOnce)
{
    int paradas = 0;
    // Each k starts from a fresh copy and stops one commit later than the last. The first run that
    // survives had fewer than k commits to make, so every stop has been tried and the loop ends;
    // 200 is only a ceiling.
    for (int k = 1; k < 200; ++k) {
        SCOPED_TRACE(k);
        reinicia();
        const Fim queda = executa(QStringLiteral("parcelas-gera"), pasta, k);
        const std::vector<Parcela> depois = parcelas();
        if (!queda.morto) {
            EXPECT_EQ(queda.codigo, 0) << queda.saida.toStdString();
            conferePlano(depois, queda.saida.toStdString());
            break;
        }
        ++paradas;
        // Nothing half-made: no instalment, or all of them with their costs.
        if (!depois.empty()) conferePlano(depois, "após a parada\n" + queda.saida.toStdString());
        // No reinicia() here: the second run must start from exactly what the stop left in the
        // database.
        const Fim retomada = executa(QStringLiteral("parcelas-gera"), pasta, 0);
        EXPECT_EQ(retomada.codigo, 0) << retomada.saida.toStdString();
        // After an empty stop the full plan is checked again. After a complete one its contents
        // were checked above, so only the count matters: still 3, not 6.
        const std::vector<Parcela> fim = parcelas();
        if (depois.empty()) conferePlano(fim, "após a retomada\n" + retomada.saida.toStdString());
        else EXPECT_EQ(fim.size(), 3u) << "a second run stops at the existing number\n" << retomada.saida.toStdString();
    }
    // The generation commits at least once: the stop met it.
    EXPECT_GE(paradas, 1);
}

}  // namespace

}  // namespace reliab
