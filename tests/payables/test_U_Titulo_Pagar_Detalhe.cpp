// The title detail: the computed amounts, the header rules, and a save that is all or
// nothing.
#include "TituloFixture.h"

#include "support/ui_grab.h"

#include "payables/U_Titulo_Pagar_DataPagamento.h"

#include <QAbstractButton>

using namespace titulotest;
using payables::CalculaValorLiquido;
using payables::TValoresTitulo;

TEST(ValorLiquido, HandComputedTitles)
{
    const QDate sexta(2025, 3, 14), segunda(2025, 3, 17);
    auto titulo = [](QDate vencimento) {
        TValoresTitulo t;
        t.valor = 1000;
        t.multa = 20;
        t.moraDiaria = 0.33;
        t.vencimentoOriginal = vencimento;
        t.descTipoDesconto = "%";
        return t;
    };
    struct Caso {
        const char* nome;
        TValoresTitulo t;
        QDate hoje;
        double esperado;
    };
    std::vector<Caso> casos;
    casos.push_back({"9 days late: fine and 9 days of interest", titulo(QDate(2025, 3, 5)), sexta, 1000 + 20 + 9 * 0.33});
    casos.push_back({"due today is not late", titulo(sexta), sexta, 1000});
    casos.push_back({"a Saturday due date is not late on Monday", titulo(QDate(2025, 3, 15)), segunda, 1000});
    casos.push_back({"a Sunday due date is not late on Monday", titulo(QDate(2025, 3, 16)), segunda, 1000});
    casos.push_back({"a Friday due date is 3 days late on Monday", titulo(sexta), segunda, 1000 + 20 + 3 * 0.33});
    {
        TValoresTitulo t = titulo(QDate(2025, 4, 1));
        t.valor = 200;
        t.desconto = 5;
        t.dataDesconto = sexta;
        casos.push_back({"5 % discount while it lasts", t, sexta, 190});
        casos.push_back({"no discount after its deadline", t, QDate(2025, 3, 15), 200});
        t.descTipoDesconto = "$";
        casos.push_back({"a discount in value", t, sexta, 195});
    }
    {
        TValoresTitulo t = titulo(QDate(2025, 3, 24));
        t.abatimento = 50;
        t.desconto = 10;
        t.descTipoDesconto = "$";
        t.dataDesconto = QDate(2025, 3, 20);
        t.descontoDiario = 1;
        casos.push_back({"with a rebate only the dated discount counts", t, sexta, 1000 - 50 - 10});
        t.abatimento = 0;
        casos.push_back({"without a rebate both discounts count", t, sexta, 1000 - 10 - 10 * 1});
    }
    {
        TValoresTitulo t = titulo(QDate(2025, 3, 5));
        t.dataBaixa = QDate(2025, 3, 10);
        casos.push_back({"a settled title is worth nothing", t, sexta, 0});
        TValoresTitulo u = titulo(QDate(2025, 4, 5));
        u.valorJuros = 15;
        u.taxaBoleto = 3.5;
        casos.push_back({"interest amount and boleto fee count whatever the date", u, sexta, 1018.5});
        TValoresTitulo v = titulo(QDate());
        v.valorJuros = 4;
        casos.push_back({"no due date: no charge counts but the interest amount", v, sexta, 1004});
    }
    for (const Caso& c : casos) EXPECT_NEAR(CalculaValorLiquido(c.t, c.hoje), c.esperado, 1e-9) << c.nome;
}

TEST(ValorLiquido, RoundingAndTheTitleNumber)
{
    EXPECT_DOUBLE_EQ(payables::ArredondaValor(2, 0.125), 0.12);
    EXPECT_DOUBLE_EQ(payables::ArredondaValor(2, 0.375), 0.38);
    EXPECT_DOUBLE_EQ(payables::ArredondaValor(2, 1022.9700000001), 1022.97);
    EXPECT_EQ(payables::LimpaNumeroTitulo(QString::fromUtf8("NÃO$Ç-é~º/ü")), QString::fromUtf8("NAO.Ç-e../u"));
    EXPECT_DOUBLE_EQ(payables::ValorPercentual(2, 1500), 30);
}

namespace {

class Detalhe : public TituloFixture {
protected:
    Detalhe()
    {
        create();
        d = form->F_Titulo_Pagar_Detalhe;
    }
    data::Query& q() { return form->Q_TituloPagar; }
    data::Field& f(const char* n) { return q().FieldByName(n); }
    double chaveDe(const char* numero)
    {
        return number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :1", {data::Value(numero)});
    }

    // A new title of an invoice whose distribution has rows.
    double novoTituloDeNota()
    {
        nota = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO");
        openList(1);
        q().Insert();
        f("CODIGO_FORNECEDOR").SetAsFloat(number("SELECT CODIGO_FORNECEDOR FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                                 {data::Value(nota)}));
        f("RAZAO_SOCIAL_FORNECEDOR").SetAsString("FORNECEDOR DA NOTA");
        f("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(nota);
        f("ORIGEM").SetAsString("M");
        f("NUMERO_TITULO").SetAsString("NF-1/2");
        f("VALOR").SetAsFloat(1234.56);
        f("DATA_VENCIMENTO_ORIGINAL").SetAsDate(hoje.addDays(15));
        f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(15));
        return f("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    }

    payables::TF_Titulo_Pagar_Detalhe* d = nullptr;
    double nota = 0;
};

}  // namespace

TEST_F(Detalhe, ASaveWhoseCostStepFailsLeavesNoTitleAndNoCostRow)
{
    const double chave = novoTituloDeNota();
    ASSERT_GT(number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {data::Value(nota)}), 0);
    const platform::data::Routine gera = *conn->routines().find("NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR");
    // The package writes a row and then fails.
    replaceRoutine("NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR", [](data::RoutineCall& c) {
        erp::exec(c.connection, "INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, VALOR) "
                                "VALUES (999999, :1, 1)", {c.arg(1)});
        data::DatabaseError::raise(20999, "falha na distribuição");
    });
    EXPECT_THROW(d->Grava(), data::DatabaseError);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}), 0);
    // What the user typed is still there to save again.
    EXPECT_EQ(f("NUMERO_TITULO").AsString(), "NF-1/2");
    EXPECT_DOUBLE_EQ(f("VALOR").AsFloat(), 1234.56);
    EXPECT_TRUE(q().UpdatesPending());

    replaceRoutine("NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR", gera);
    d->Grava();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND VALOR = 1234.56",
                     {data::Value(chave)}),
              1);
    EXPECT_NEAR(number("SELECT SUM(VALOR) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}),
                1234.56, 1e-6);
    EXPECT_FALSE(d->Q_Custo_Titulo_Pagar.IsEmpty());
}

TEST_F(Detalhe, AFailingApplyLeavesNothingEither)
{
    const double chave = novoTituloDeNota();
    // Another row already holds the key.
    exec("INSERT INTO NORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, VALOR) VALUES (:1, 1)", {data::Value(chave)});
    EXPECT_ANY_THROW(d->Grava());
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}), 0);
    EXPECT_EQ(f("NUMERO_TITULO").AsString(), "NF-1/2");
}

TEST_F(Detalhe, ALongObservationIsKeptWholeWhenTheTitleChanges)
{
    const double chave = chaveDe("D-1000");
    const std::string antes = scalar("SELECT OBSERVACAO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                     {data::Value(chave)}).text();
    ASSERT_GT(antes.size(), 255u);
    openList(chave);
    q().Edit();
    f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(9));
    d->Grava();
    EXPECT_EQ(scalar("SELECT OBSERVACAO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}).text(),
              antes);
    EXPECT_EQ(scalar("SELECT DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)})
                  .toDate()
                  .toQDate(),
              hoje.addDays(9));
}

TEST_F(Detalhe, ChangingTheOriginDetachesTheInvoicesOnlyWithTheSave)
{
    const double chave = 1;
    const double notaDoTitulo = number("SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1");
    ASSERT_GT(notaDoTitulo, 0);
    exec("INSERT INTO NORVA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR) VALUES (:1, 1)", {data::Value(notaDoTitulo)});
    auto escolheOutrasDespesas = [&] {
        openList(chave);
        q().Edit();
        d->Q_NotaEntrada.Close();
        d->Q_NotaEntrada.ParamByName("CHAVE").SetAsFloat(chave);
        d->Q_NotaEntrada.Open();
        ASSERT_FALSE(d->Q_NotaEntrada.IsEmpty());
        dialogs.Answer(ui::mrYes);
        d->RG_Origem->Button(3)->click();
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_TRUE(dialogs.Texts().back().startsWith(QString::fromUtf8("As notas relacionadas ao título serão excluidas!")));
        EXPECT_EQ(f("ORIGEM").AsString(), "D");
    };
    escolheOutrasDespesas();
    // Cancelling keeps the title on its invoice.
    q().Cancel();
    q().CancelUpdates();
    ui::CloseAction fecha = ui::CloseAction::Hide;
    d->FormClose(d, fecha);
    EXPECT_EQ(number("SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1"), notaDoTitulo);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 1"), 1);

    escolheOutrasDespesas();
    d->Grava();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1 AND SEQUENCIAL_NOTA_ENTRADA IS NULL "
                     "AND ORIGEM = 'D'"),
              1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 1"), 0);
}

TEST_F(Detalhe, TheChangeActionSavesThroughTheDetailAndIsAudited)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET ATIVA_LOG_AUDITORIA = 0");
    const double chave = chaveDe("D-1001");
    openList(chave);
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& detalhe) {
        EXPECT_EQ(q().State(), data::DataSetState::Edit);
        f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(33));
        testsupport::grabToPng(detalhe, testsupport::grabPath("payables-detail"));
        static_cast<payables::TF_Titulo_Pagar_Detalhe&>(detalhe).B_Grava->Click();
    });
    form->B_Altera->Click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)})
                  .toDate()
                  .toQDate(),
              hoje.addDays(33));
    const data::Value log = scalar("SELECT OBSERVACAO FROM NORVA.LOG_NORVA WHERE ACTION = 'ALTERACAO' AND FORM = 'F_Titulo_Pagar'");
    ASSERT_FALSE(log.isNull());
    EXPECT_TRUE(log.toString().startsWith("Chave: " + QString::number(chave) + "; Emissao: ")) << log.toString().toStdString();
    EXPECT_TRUE(form->Log_Norva.isEmpty());
}

TEST_F(Detalhe, AnApprovedTitleOfACompanyThatForbidsChangesOpensForViewing)
{
    // Company 2 forbids changing approved or visaed titles.
    const double chave = number("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T WHERE T.CODIGO_EMPRESA = 2 "
                                "AND EXISTS (SELECT 1 FROM NORVA_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
    if (chave == 0) GTEST_SKIP() << "no approved title of company 2 in this seed";
    openList(chave);
    bool visto = false;
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& detalhe) {
        visto = true;
        EXPECT_EQ(q().State(), data::DataSetState::Browse);
        EXPECT_FALSE(static_cast<payables::TF_Titulo_Pagar_Detalhe&>(detalhe).AtivaOuDesativa);
        detalhe.Close();
    });
    form->B_Altera->Click();
    EXPECT_TRUE(visto);
}

TEST_F(Detalhe, TheActionsCheckTheirRightsThemselves)
{
    openList(chaveDe("D-1001"));
    form->NO_Insert = true;
    form->NO_Delete = true;
    const int antes = q().RecordCount();
    EXPECT_THROW(form->B_Novo->Click(), data::Abort);
    EXPECT_THROW(form->B_Exclui->Click(), data::Abort);
    EXPECT_EQ(q().RecordCount(), antes);
    EXPECT_EQ(q().State(), data::DataSetState::Browse);
    const QStringList t = dialogs.Texts();
    EXPECT_TRUE(t.contains(QString::fromUtf8("Usuário não possui permissão para incluir registros!")));
    EXPECT_TRUE(t.contains(QString::fromUtf8("Usuário não possui permissão para excluir registros!")));
}

TEST_F(Detalhe, TheChargeExitsComputeFromThePercentages)
{
    openList(chaveDe("D-1001"));
    q().Edit();
    f("VALOR").SetAsFloat(1500);
    f("JUROS_MULTA").SetAsFloat(2);
    d->dbMultaPercExit(d->dbMultaPerc);
    EXPECT_DOUBLE_EQ(f("MULTA").AsFloat(), 30);
    f("VALOR").SetAsFloat(1000);
    f("VALOR_JUROS").SetAsFloat(7);
    f("JUROS_MORA").SetAsFloat(0.033);
    d->dbMoraPercExit(d->dbMoraPerc);
    EXPECT_NEAR(f("MORA_DIARIA").AsFloat(), 0.33, 1e-9);
    EXPECT_EQ(f("VALOR_JUROS").AsFloat(), 0);
    // The net value follows: the title is 12 days late.
    EXPECT_NEAR(f("VALOR_LIQUIDO").AsFloat(), 1000 + 30 + 12 * 0.33, 1e-9);
    f("VALOR_JUROS").SetAsFloat(5);
    d->DBEdit12Exit(d->DBEdit12);
    EXPECT_EQ(f("MORA_DIARIA").AsFloat(), 0);
    EXPECT_EQ(f("JUROS_MORA").AsFloat(), 0);
    EXPECT_NEAR(f("VALOR_LIQUIDO").AsFloat(), 1000 + 30 + 5, 1e-9);
}

TEST_F(Detalhe, ThePaymentDatePromptRefusesAnEmptyDate)
{
    payables::TF_Titulo_Pagar_DataPagamento& prompt = *form->F_Titulo_Pagar_DataPagamento;
    EXPECT_EQ(prompt.v_lista_valor_liquidado, "N");
    EXPECT_THROW(prompt.B_OKClick(prompt.B_OK), data::Abort);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Informe uma data válida !"));
    prompt.data_pagamento->SetDate(hoje);
    EXPECT_NO_THROW(prompt.B_OKClick(prompt.B_OK));
}
