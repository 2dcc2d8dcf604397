// The title detail: the computed amounts, the header rules, and a save that is all or
// nothing.
#include "TituloFixture.h"

#include "support/ui_grab.h"

#include "payables/U_Titulo_Pagar_DataPagamento.h"

#include <QAbstractButton>

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal5.h"

using namespace titulotest;
using payables::CalculaValorLiquido;
using payables::TValoresTitulo;

// Each case gives CalculaValorLiquido a title and its own "today", so the amounts do not depend on
// the day the tests run. The cases are collected first and run together at the end, and each
// expected value is written as the sum done by hand.
TEST(ValorLiquido, HandComputedTitles)
{
    // Friday 14 and Monday 17 March 2025; real weekdays matter because a due date on a weekend is
    // treated differently.
    const QDate sexta(2025, 3, 14), segunda(2025, 3, 17);
    // The base title: value 1000, fine 20, interest 0.33 a day, discounts read as percentages.
    // Cases change a copy and leave the rest alone.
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
    // From the 5th to the 14th is 9 days: 1000 + 20 + 2.97 = 1022.97.
    casos.push_back({"9 days late: fine and 9 days of interest", titulo(QDate(2025, 3, 5)), sexta, 1000 + 20 + 9 * 0.33});
    casos.push_back({"due today is not late", titulo(sexta), sexta, 1000});
    // A title due on a weekend may still be paid on Monday without charges.
    casos.push_back({"a Saturday due date is not late on Monday", titulo(QDate(2025, 3, 15)), segunda, 1000});
    casos.push_back({"a Sunday due date is not late on Monday", titulo(QDate(2025, 3, 16)), segunda, 1000});
    // Once a title is late the weekend counts too: from Friday 14 to Monday 17 is 3 days.
    casos.push_back({"a Friday due date is 3 days late on Monday", titulo(sexta), segunda, 1000 + 20 + 3 * 0.33});
    // The weekend only postpones the moment of being late. On Tuesday 18 the days are counted from
    // Saturday 15 itself, which gives 3 and not 1.
    casos.push_back({"a Saturday due date is 3 days late on Tuesday", titulo(QDate(2025, 3, 15)), segunda.addDays(1), 1000 + 20 + 3 * 0.33});
    {
        // Due in April, so no fine or interest mixes with the discounts: 5 % of 200 is 10, leaving
        // 190.
        TValoresTitulo t = titulo(QDate(2025, 4, 1));
        t.valor = 200;
        t.desconto = 5;
        t.dataDesconto = sexta;
        casos.push_back({"5 % discount while it lasts", t, sexta, 190});
        // The percentage is of the title's value, not of what the rebate leaves: 200 - 50 - 10.
        TValoresTitulo r = t;
        r.abatimento = 50;
        casos.push_back({"5 % of the value, with a rebate", r, sexta, 140});
        casos.push_back({"no discount after its deadline", t, QDate(2025, 3, 15), 200});
        // The cases already added hold copies of t, so changing it here leaves them as they are.
        // With "$" the 5 is an amount, and 200 becomes 195.
        t.descTipoDesconto = "$";
        casos.push_back({"a discount in value", t, sexta, 195});
    }
    {
        // Due on the 24th, 10 days after the Friday, so a daily discount of 1 would be worth 10.
        // With the rebate it is left out, giving 940; without the rebate both discounts apply,
        // giving 980.
        TValoresTitulo t = titulo(QDate(2025, 3, 24));
        t.abatimento = 50;
        t.desconto = 10;
        t.descTipoDesconto = "$";
        t.dataDesconto = QDate(2025, 3, 20);
        t.descontoDiario = 1;
        casos.push_back({"with a rebate only the dated discount counts", t, sexta, 1000 - 50 - 10});
        t.abatimento = 0;
        casos.push_back({"without a rebate both discounts count", t, sexta, 1000 - 10 - 10 * 1});
        // The daily discount counts the days left to the original due date.
        TValoresTitulo u = titulo(QDate(2025, 3, 15));
        u.descontoDiario = 1;
        casos.push_back({"a daily discount the day before the due date", u, sexta, 999});
        // No days are left on the due date, so the daily discount comes to 0.
        u.vencimentoOriginal = sexta;
        casos.push_back({"no daily discount on the due date", u, sexta, 1000});
    }
    {
        // The dated discount holds up to its deadline, both sides of it.
        TValoresTitulo t = titulo(QDate(2025, 4, 1));
        t.desconto = 10;
        t.descTipoDesconto = "$";
        t.dataDesconto = sexta;
        casos.push_back({"a discount the day before its deadline", t, QDate(2025, 3, 13), 990});
        casos.push_back({"no discount the day after its deadline", t, QDate(2025, 3, 15), 1000});
    }
    {
        // Late on the 14th and so otherwise worth 1022.97, but a settlement date brings the net
        // value to 0.
        TValoresTitulo t = titulo(QDate(2025, 3, 5));
        t.dataBaixa = QDate(2025, 3, 10);
        casos.push_back({"a settled title is worth nothing", t, sexta, 0});
        TValoresTitulo u = titulo(QDate(2025, 4, 5));
        // Not due yet, so fine and daily interest stay out, while the interest amount and the fee
        // are added: 1000 + 15 + 3.5.
        u.valorJuros = 15;
        u.taxaBoleto = 3.5;
        casos.push_back({"interest amount and boleto fee count whatever the date", u, sexta, 1018.5});
        // A null date can be neither late nor early, so fine, daily interest and discounts stay
        // out and only the 4 is added.
        TValoresTitulo v = titulo(QDate());
        v.valorJuros = 4;
        casos.push_back({"no due date: no charge counts but the interest amount", v, sexta, 1004});
    }
    // The tolerance absorbs binary rounding in sums such as 9 * 0.33; the case name tells which
    // title failed.
    for (const Caso& c : casos) EXPECT_NEAR(CalculaValorLiquido(c.t, c.hoje), c.esperado, 1e-9) << c.nome;
}

TEST(ValorLiquido, RoundingAndTheTitleNumber)
{
    // Both values are exact halves in binary and show rounding to the even digit: 12.5 hundredths
    // go down to 12, 37.5 go up to 38.
    EXPECT_DOUBLE_EQ(payables::ArredondaValor(2, 0.125), 0.12);
    EXPECT_DOUBLE_EQ(payables::ArredondaValor(2, 0.375), 0.38);
    EXPECT_DOUBLE_EQ(payables::ArredondaValor(2, 1022.9700000001), 1022.97);
    // Accented vowels lose their accent, and $, ~ and º each become a dot, while Ç, the hyphen and
    // the slash stay.
    EXPECT_EQ(payables::LimpaNumeroTitulo(QString::fromUtf8("NÃO$Ç-é~º/ü")), QString::fromUtf8("NAO.Ç-e../u"));
    // The percentage comes first and the base second: 2 % of 1500 is 30.
    EXPECT_DOUBLE_EQ(payables::ValorPercentual(2, 1500), 30);
}

namespace {

// Tests the detail form on top of the list form. Both work on the list's Q_TituloPagar, so what a
// test sets through f() is what d->Grava() saves, and the database is then read separately to see
// what was stored.
class Detalhe : public TituloFixture {
protected:
    Detalhe()
    {
        // The detail belongs to the list form, so create() must have run before its pointer is
        // taken.
        create();
        d = form->F_Titulo_Pagar_Detalhe;
    }
    data::Query& q() { return form->Q_TituloPagar; }
    data::Field& f(const char* n) { return q().FieldByName(n); }
    // Looks up the key of a title by its number, so the tests can name the titles they rely on.
    double chaveDe(const char* numero)
    {
        return number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :1", {data::Value(numero)});
    }

    // A new title of an invoice whose distribution has rows.
    double novoTituloDeNota()
    {
        // Chosen from the distribution table itself, which guarantees that the invoice has rows to
        // generate costs from.
        nota = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO");
        openList(1);
        q().Insert();
        // The supplier is read from the same invoice, so title and invoice agree.
        f("CODIGO_FORNECEDOR").SetAsFloat(number("SELECT CODIGO_FORNECEDOR FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                                 {data::Value(nota)}));
        f("RAZAO_SOCIAL_FORNECEDOR").SetAsString("FORNECEDOR DA NOTA");
        f("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(nota);
        f("ORIGEM").SetAsString("M");
        f("NUMERO_TITULO").SetAsString("NF-1/2");
        f("VALOR").SetAsFloat(1234.56);
        f("DATA_VENCIMENTO_ORIGINAL").SetAsDate(hoje.addDays(15));
        f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(15));
        // The key is given at the insert, so a test knows it before the save and can check that a
        // failed save left no row under it.
        return f("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    }

    // What a search dialog listed and how often one was shown.
    struct Busca {
        // Filled by the dialog handler while the search runs, so it must stay alive until the
        // button has been clicked.
        QStringList valores;
        int vezes = 0;
    };
    // The next search dialog of that name: records column `coluna` of its rows, then picks
    // the row holding `escolha`, or gives up when `escolha` is null. A first-generation
    // dialog with word search is searched with `palavra` first.
    void responde(const char* dialogo, const QString& coluna, const data::Value& escolha, Busca& b, const QString& palavra = {})
    {
        // The handler runs after responde has returned. The column, choice and word are therefore
        // captured by value, and only the caller's Busca by reference.
        dialogs.OnModal(dialogo, [&b, coluna, escolha, palavra](ui::Form& f) {
            auto& dlg = static_cast<framework::TF_PesquisaBase&>(f);
            ++b.vezes;
            // The cast is valid only for the first-generation dialog, so a word may be passed only
            // with that one.
            if (!palavra.isEmpty()) {
                auto& g1 = static_cast<framework::TF_PesquisaGlobal&>(f);
                g1.Word_Search->SetText(palavra);
                g1.B_Pesquisa->Click();
            }
            // The word search may already have opened the query; opening it here covers the
            // dialogs that have not loaded their rows yet.
            if (!dlg.Query.Active()) dlg.Query.Open();
            // All the rows are read before one is picked, so a test can check what the search
            // offered and not just what it returned.
            for (dlg.Query.First(); !dlg.Query.Eof(); dlg.Query.Next()) b.valores << dlg.Query.FieldByName(coluna).AsString();
            if (escolha.isNull()) {
                dlg.B_Cancela->Click();
                return;
            }
            // A failed assertion leaves the handler at once, without pressing OK, and names the
            // column in its message.
            ASSERT_TRUE(dlg.Query.Locate(coluna, {escolha})) << coluna.toStdString();
            dlg.B_OK->Click();
        });
    }
    QString texto(const std::string& sql, const std::vector<data::Value>& args = {}) { return scalar(sql, args).toString(); }

    payables::TF_Titulo_Pagar_Detalhe* d = nullptr;
    double nota = 0;
};

}  // namespace

// What was paid outside modalities: reversals subtract, payments of a modality or of a later
// day do not count; the history stays open on the row the user was on.
TEST_F(Detalhe, ThePaymentsOutsideModalitiesLeaveTheHistoryOnItsRow)
{
    // Five payments, of which three count: 100.10, less the reversal of 30.05, plus 20.00, makes
    // 90.05. The one of modality 7 and the one dated two days ahead are left out. A modality of 0
    // in the table is stored as null.
    const double chave = chaveDe("D-1001");
    ASSERT_GT(chave, 0);
    const struct { double id, modalidade; int dias; double valor, estorno; } pagamentos[] = {
        {9101, 0, -5, 100.10, 0}, {9102, 7, -4, 50, 0}, {9103, 0, -3, 30.05, 1}, {9104, 0, -2, 20, 0}, {9105, 0, 2, 999, 0}};
    for (const auto& p : pagamentos)
        exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, ID_TITULO_PAGAR_MODALIDADE, "
             "DATA_PAGAMENTO, VALOR_BRUTO, ESTORNO) VALUES (:1, :2, :3, :4, :5, :6)",
             {p.id, chave, p.modalidade == 0 ? data::Value() : data::Value(p.modalidade), hoje.addDays(p.dias), p.valor, p.estorno});
    openList(chave);
    ASSERT_EQ(f("SEQUENCIAL_TITULO_PAGAR").AsFloat(), chave);
    data::Query& baixa = d->Q_Baixa;
    baixa.Close();
    // Uses the form's own statement for the history, with the key and the day it expects as
    // parameters.
    baixa.SQL.SetText(d->sql_baixa);
    baixa.ParamByName("SEQUENCIAL").SetAsFloat(chave);
    baixa.ParamByName("HOJE").SetAsDate(hoje);
    baixa.Open();
    // Parked on the second row, so that a total which moved the cursor or closed the query would
    // show.
    baixa.SetRecNo(2);
    // Compared in whole cents, which avoids differences of binary fractions: 10010 - 3005 + 2000 =
    // 9005.
    EXPECT_EQ(std::llround(d->TotalBaixadoSemModalidade() * 100), 10010 - 3005 + 2000);
    EXPECT_TRUE(baixa.Active());
    EXPECT_EQ(baixa.RecNo(), 2);
}

TEST_F(Detalhe, ASaveWhoseCostStepFailsLeavesNoTitleAndNoCostRow)
{
    const double chave = novoTituloDeNota();
    ASSERT_GT(number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {data::Value(nota)}), 0);
    // A copy of the real routine, put back below for the second save.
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
    // The title must still be pending after the failure, or the second Grava would have nothing to
    // send.
    EXPECT_TRUE(q().UpdatesPending());

    replaceRoutine("NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR", gera);
    d->Grava();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND VALOR = 1234.56",
                     {data::Value(chave)}),
              1);
    // The generated cost rows must add up to the value of the title, not merely exist.
    EXPECT_NEAR(number("SELECT SUM(VALOR) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}),
                1234.56, 1e-6);
    EXPECT_FALSE(d->Q_Custo_Titulo_Pagar.IsEmpty());
}

TEST_F(Detalhe, AFailingApplyLeavesNothingEither)
{
    const double chave = novoTituloDeNota();
    // Another row already holds the key.
    exec("INSERT INTO NORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, VALOR) VALUES (:1, 1)", {data::Value(chave)});
    // Any exception will do: the point is what remains in the database, not how the key error is
    // reported.
    EXPECT_ANY_THROW(d->Grava());
    // The one row is the one inserted above; the title of the form must not have been added or
    // have replaced it.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}), 0);
    EXPECT_EQ(f("NUMERO_TITULO").AsString(), "NF-1/2");
}

TEST_F(Detalhe, ALongObservationIsKeptWholeWhenTheTitleChanges)
{
    const double chave = chaveDe("D-1000");
    const std::string antes = scalar("SELECT OBSERVACAO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                     {data::Value(chave)}).text();
    // The test proves something only with a text longer than 255 characters, so a shorter one
    // stops it here.
    ASSERT_GT(antes.size(), 255u);
    openList(chave);
    q().Edit();
    // Only the due date changes, yet the update must not cut the observation.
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
    // Links the invoice to the title in a second table, so the test sees whether both places are
    // detached together.
    exec("INSERT INTO NORVA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR) VALUES (:1, 1)", {data::Value(notaDoTitulo)});
    // Repeats the user's change of origin up to the confirmed question, without saving. It is run
    // twice, once to be cancelled and once to be saved.
    auto escolheOutrasDespesas = [&] {
        openList(chave);
        q().Edit();
        // Loads the invoices of this title, because the warning under test concerns a title that
        // has some.
        d->Q_NotaEntrada.Close();
        d->Q_NotaEntrada.ParamByName("SEQUENCIAL_TITULO_PAGAR").SetAsFloat(chave);
        d->Q_NotaEntrada.Open();
        ASSERT_FALSE(d->Q_NotaEntrada.IsEmpty());
        // The answer is queued before the click, since the question is asked during it.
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
    // The window was never shown, so its close step is called by hand to check that it detaches
    // nothing either.
    d->FormClose(d, fecha);
    EXPECT_EQ(number("SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1"), notaDoTitulo);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 1"), 1);

    // The same steps, this time saved: only now may the title lose its invoice and the link row
    // disappear.
    escolheOutrasDespesas();
    d->Grava();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1 AND SEQUENCIAL_NOTA_ENTRADA IS NULL "
                     "AND ORIGEM = 'D'"),
              1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 1"), 0);
}

TEST_F(Detalhe, TheChangeActionSavesThroughTheDetailAndIsAudited)
{
    // The log row is expected below even with this setting at 0.
    exec("UPDATE NORVA.CONFIG_NORVA SET ATIVA_LOG_AUDITORIA = 0");
    const double chave = chaveDe("D-1001");
    openList(chave);
    // Runs while the click on B_Altera is still waiting for the modal detail, so the checks see
    // the title as the action handed it over, already in edit.
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& detalhe) {
        EXPECT_EQ(q().State(), data::DataSetState::Edit);
        f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(33));
        testsupport::grabToPng(detalhe, testsupport::grabPath("payables-detail"));
        static_cast<payables::TF_Titulo_Pagar_Detalhe&>(detalhe).B_Grava->Click();
    });
    form->B_Altera->Click();
    // Failures reported while the modal detail was open are collected in errors, so they are
    // looked at once the click has returned.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)})
                  .toDate()
                  .toQDate(),
              hoje.addDays(33));
    const data::Value log = scalar("SELECT OBSERVACAO FROM NORVA.LOG_NORVA WHERE ACTION = 'ALTERACAO' AND FORM = 'F_Titulo_Pagar'");
    ASSERT_FALSE(log.isNull());
    EXPECT_TRUE(log.toString().startsWith("Chave: " + QString::number(chave) + "; Emissao: ")) << log.toString().toStdString();
    // The text prepared for the log must not remain on the form, where a later action could pick
    // it up.
    EXPECT_TRUE(form->Log_Norva.isEmpty());
}

TEST_F(Detalhe, AnApprovedTitleOfACompanyThatForbidsChangesOpensForViewing)
{
    // Company 2 forbids changing approved or visaed titles.
    const double chave = number("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T WHERE T.CODIGO_EMPRESA = 2 "
                                "AND EXISTS (SELECT 1 FROM NORVA_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
    // A key of 0 means that the data holds no such title, and the test is skipped instead of
    // failing.
    if (chave == 0) GTEST_SKIP() << "no approved title of company 2 in this seed";
    openList(chave);
    // The checks stand inside the handler, so this flag proves that the detail was opened and that
    // they ran.
    bool visto = false;
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& detalhe) {
        visto = true;
        EXPECT_EQ(q().State(), data::DataSetState::Browse);
        EXPECT_FALSE(static_cast<payables::TF_Titulo_Pagar_Detalhe&>(detalhe).AtivaOuDesativa);
        // The modal call returns only when the detail closes, and there is nothing to save here.
        detalhe.Close();
    });
    form->B_Altera->Click();
    EXPECT_TRUE(visto);
}

TEST_F(Detalhe, TheActionsCheckTheirRightsThemselves)
{
    openList(chaveDe("D-1001"));
    // The rights are withdrawn after the list is open and the buttons are then clicked directly,
    // so the refusal has to come from the actions themselves.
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
    // The fine's exit turns the percentage into an amount: 2 % of 1500 is 30.
    f("VALOR").SetAsFloat(1500);
    f("JUROS_MULTA").SetAsFloat(2);
    d->dbMultaPercExit(d->dbMultaPerc);
    EXPECT_DOUBLE_EQ(f("MULTA").AsFloat(), 30);
    // The value drops to 1000 but the fine stays 30, because only the interest's exit runs next.
    // 0.033 % of 1000 is 0.33 a day.
    f("VALOR").SetAsFloat(1000);
    // Set beforehand to show that daily interest and an interest amount exclude each other: typing
    // the percentage clears the 7.
    f("VALOR_JUROS").SetAsFloat(7);
    f("JUROS_MORA").SetAsFloat(0.033);
    d->dbMoraPercExit(d->dbMoraPerc);
    EXPECT_NEAR(f("MORA_DIARIA").AsFloat(), 0.33, 1e-9);
    EXPECT_EQ(f("VALOR_JUROS").AsFloat(), 0);
    // The net value follows: the title is 12 days late.
    EXPECT_NEAR(f("VALOR_LIQUIDO").AsFloat(), 1000 + 30 + 12 * 0.33, 1e-9);
    // The other direction: an amount of 5 clears the daily interest and its percentage, and the
    // net value becomes 1035 whatever the delay.
    f("VALOR_JUROS").SetAsFloat(5);
    d->DBEdit12Exit(d->DBEdit12);
    EXPECT_EQ(f("MORA_DIARIA").AsFloat(), 0);
    EXPECT_EQ(f("JUROS_MORA").AsFloat(), 0);
    EXPECT_NEAR(f("VALOR_LIQUIDO").AsFloat(), 1000 + 30 + 5, 1e-9);
}

// The server's clock set apart from this workstation's: a Wednesday at least 30 days ahead.
// A new title is emitted on the server's day, the loose-title window ends there, and a title
// due a week before it is a week late although it is not due yet here.
TEST_F(Detalhe, TheServersDateNotTheWorkstationsDrivesTheTitlesDatesAndNetValue)
{
    // The title due a week earlier then falls on a Wednesday too, so the weekend rule does not
    // disturb the count of 7 days.
    QDate servidor = hoje.addDays(30);
    while (servidor.dayOfWeek() != Qt::Wednesday) servidor = servidor.addDays(1);
    // Sets the server's clock through the environment and removes it in the destructor, so it does
    // not leak into later tests even when an assertion ends this one early.
    struct Relogio {
        explicit Relogio(const QDate& d) { qputenv("NORVA_RELOGIO_SERVIDOR", d.toString("yyyy-MM-dd 14:00:00").toLatin1()); }
        ~Relogio() { qunsetenv("NORVA_RELOGIO_SERVIDOR"); }
    } relogio(servidor);
    // Installs hojeDoPrograma as the source of today's date for the form, so the clock set above
    // takes effect.
    payables::TF_Titulo_Pagar::Hoje = hojeDoPrograma;

    openList(1);
    q().Insert();
    EXPECT_EQ(f("DATA_EMISSAO").AsDate(), servidor);
    f("CODIGO_FORNECEDOR").SetAsFloat(number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR"));
    f("RAZAO_SOCIAL_FORNECEDOR").SetAsString("FORNECEDOR");
    f("NUMERO_TITULO").SetAsString("NOVO-1");
    f("VALOR").SetAsFloat(500);
    f("DATA_VENCIMENTO_ORIGINAL").SetAsDate(servidor.addDays(20));
    f("DATA_VENCIMENTO").SetAsDate(servidor.addDays(20));
    // Emitted today by this workstation's clock: outside the five days up to the server's day.
    f("DATA_EMISSAO").SetAsDate(hoje);
    // The count before the post is the index of its first message; value() gives an empty string
    // if none was shown, so the comparison fails without reading past the end.
    const int antes = dialogs.Texts().size();
    EXPECT_THROW(q().Post(), data::Abort);
    EXPECT_EQ(dialogs.Texts().value(antes), QString::fromUtf8("Data de Emissão não permitida!\n Informe uma data entre ")
                                                + servidor.addDays(-5).toString("dd/MM/yyyy") + " e " + servidor.toString("dd/MM/yyyy"));
    q().Cancel();

    openList(chaveDe("D-1001"));
    q().Edit();
    // The amounts are fixed by hand so that only the delay remains to be found: 1000 + 30 + 7 *
    // 0.33 = 1032.31.
    f("VALOR").SetAsFloat(1000);
    f("MULTA").SetAsFloat(30);
    f("VALOR_JUROS").SetAsFloat(0);
    f("DESCONTO").SetAsFloat(0);
    f("ABATIMENTO").SetAsFloat(0);
    // By the workstation's clock this day is still at least 23 days ahead, so the late charges can
    // come only from the server's date.
    f("DATA_VENCIMENTO_ORIGINAL").SetAsDate(servidor.addDays(-7));
    f("JUROS_MORA").SetAsFloat(0.033);
    // This exit works out the daily interest and refreshes the net value as well.
    d->dbMoraPercExit(d->dbMoraPerc);
    EXPECT_NEAR(f("MORA_DIARIA").AsFloat(), 0.33, 1e-9);
    EXPECT_NEAR(f("VALOR_LIQUIDO").AsFloat(), 1000 + 30 + 7 * 0.33, 1e-9);
    q().Cancel();
}

TEST_F(Detalhe, ThePaymentDatePromptRefusesAnEmptyDate)
{
    payables::TF_Titulo_Pagar_DataPagamento& prompt = *form->F_Titulo_Pagar_DataPagamento;
    EXPECT_EQ(prompt.v_lista_valor_liquidado, "N");
    // The prompt has no date yet, so OK must end in Abort instead of accepting it.
    EXPECT_THROW(prompt.B_OKClick(prompt.B_OK), data::Abort);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Informe uma data válida !"));
    prompt.data_pagamento->SetDate(hoje);
    EXPECT_NO_THROW(prompt.B_OKClick(prompt.B_OK));
}

TEST_F(Detalhe, RereadingTheTitleTakesTheStoredRowAndWritesNothing)
{
    const double chave = chaveDe("D-1001");
    openList(chave);
    q().Edit();
    // Unsaved entries that the re-read has to throw away in favour of the stored row.
    f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(50));
    f("VALOR").SetAsFloat(1.23);
    // Meanwhile an occurrence changed the stored title.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET VALOR = 777.7, DESPESAS = 12.5, OBSERVACAO = 'relido' WHERE SEQUENCIAL_TITULO_PAGAR = :1",
         {data::Value(chave)});
    // Any write-back of the title would leave a row here.
    data::UpdateSql& upd = form->UpdateSQL1;
    const QString modifica = upd.ModifySQL.Text();
    const QString espiao = "INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (99, :SEQUENCIAL_TITULO_PAGAR)";
    // The update statement is replaced by an insert into a side table. If the re-read sent the
    // title back, a row with key 99 would give it away.
    upd.ModifySQL.SetText(espiao);
    d->RecarregaTitulo();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 99"), 0);
    // The re-read must leave the statement it found, which at this point is the replaced one.
    EXPECT_EQ(upd.ModifySQL.Text(), espiao);
    EXPECT_FALSE(q().UpdatesPending());
    EXPECT_DOUBLE_EQ(f("VALOR").AsFloat(), 777.7);
    EXPECT_DOUBLE_EQ(f("DESPESAS").AsFloat(), 12.5);
    EXPECT_EQ(f("OBSERVACAO").AsString(), "relido");
    // The expected date is read from the table, so it shows that the date set 50 days ahead is
    // gone.
    EXPECT_EQ(f("DATA_VENCIMENTO").AsDate(), scalar("SELECT DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                                    {data::Value(chave)}).toDate().toQDate());
    EXPECT_EQ(f("CODIGO_ESPECIE").AsString(), texto("SELECT E.CODIGO_ESPECIE FROM NORVA_FIN.ESPECIE_TITULO E JOIN NORVA_FIN.TITULO_PAGAR T "
                                                    "ON T.SEQUENCIAL_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO "
                                                    "WHERE T.SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}));
    EXPECT_NEAR(f("VALOR_ATUALIZADO").AsFloat(),
                number("SELECT NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(:1, TRUNC(SYSDATE)) FROM DUAL", {data::Value(chave)}), 1e-9);
    // The header is locked as after an occurrence.
    for (QWidget* w : std::initializer_list<QWidget*>{d->RG_Origem, d->DBEdit20, d->DBEdit15, d->DBEdit1, d->DBEdit2, d->DBDateEdit2,
                                                      d->DBDateEdit3, d->DBEdit4, d->DBEdit7})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d->TabSheet6->TabVisible() == false);

    // A re-read the title's checks refuse still puts the title's own statement back.
    upd.ModifySQL.SetText(modifica);
    // An inactive supplier makes the checks of the title refuse, which interrupts the re-read
    // halfway.
    exec("UPDATE NORVA_MAT.FORNECEDOR SET SITUACAO = 'I' WHERE CODIGO_FORNECEDOR = (SELECT CODIGO_FORNECEDOR FROM NORVA_FIN.TITULO_PAGAR "
         "WHERE SEQUENCIAL_TITULO_PAGAR = :1)", {data::Value(chave)});
    EXPECT_THROW(d->RecarregaTitulo(), data::Abort);
    EXPECT_EQ(upd.ModifySQL.Text(), modifica);
}

TEST_F(Detalhe, TheSalesOrderPanelShowsOnlyForTitlesSettledAgainstReceivables)
{
    const struct {
        const char* numero;
        bool painel;
    } casos[] = {{"D-1002", true}, {"T-1006", false}, {"D-1001", false}};
    for (const auto& c : casos) {
        openList(chaveDe(c.numero));
        // The panel starts in the opposite state, so ExibeOrdemVenda has to change it both ways to
        // pass.
        d->pnlOrdemVenda->setVisible(!c.painel);
        d->ExibeOrdemVenda();
        // isHidden is asked because isVisible is false for a widget whose window is not shown,
        // whatever its own setting.
        EXPECT_EQ(!d->pnlOrdemVenda->isHidden(), c.painel) << c.numero;
    }
    // The show step asks too.
    openList(chaveDe("D-1002"));
    bool mostrado = false;
    // The panel is looked at from within the modal detail, after the show step has run, and
    // mostrado carries the result out.
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& detalhe) {
        mostrado = !d->pnlOrdemVenda->isHidden();
        testsupport::grabToPng(detalhe, testsupport::grabPath("payables-detail-sales-order"));
        detalhe.Close();
    });
    form->B_Altera->Click();
    EXPECT_TRUE(mostrado);
}

// The supplier's state comes from the server: a blocked one is refused with its box and the
// exit abandoned; an unblocked one fills the supplier's name.
TEST_F(Detalhe, ABlockedSupplierIsRefusedOnTheTitle)
{
    // Both suppliers are active in the table. The blocked one is blocked only by the replaced
    // routine below, so a refusal proves that the routine was asked.
    const double bloqueado = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR WHERE SITUACAO = 'A'");
    const double livre = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR WHERE SITUACAO = 'A' AND CODIGO_FORNECEDOR > :1",
                                {data::Value(bloqueado)});
    ASSERT_GT(livre, 0);
    // Neither tied to an entity, whose own state is another refusal.
    exec("UPDATE NORVA_MAT.FORNECEDOR SET ID_ENTIDADE = NULL WHERE CODIGO_FORNECEDOR IN (:1, :2)", {data::Value(bloqueado), data::Value(livre)});
    replaceRoutine("NORVA_MAT.SITUACAO_FORNECEDOR", [bloqueado](data::RoutineCall& c) {
        c.result = data::Value(c.arg(0).toDouble() == bloqueado ? "B" : "A");
    });
    openList(chaveDe("D-1001"));
    q().Edit();
    const struct {
        double fornecedor;
        bool recusado;
    } casos[] = {{bloqueado, true}, {livre, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fornecedor);
        dialogs.Clear();
        f("CODIGO_FORNECEDOR").SetAsFloat(c.fornecedor);
        // Cleared for each supplier, so a name found afterwards was filled by the exit and is not
        // left over.
        f("RAZAO_SOCIAL_FORNECEDOR").Clear();
        if (c.recusado) {
            EXPECT_THROW(d->DBEdit2Exit(d->DBEdit2), data::Abort);
            EXPECT_TRUE(dialogs.Texts().join("\n").contains(QString::fromUtf8("Não é possível realizar esta operação com um fornecedor bloqueado")))
                << dialogs.Texts().join(" | ").toStdString();
        } else {
            EXPECT_NO_THROW(d->DBEdit2Exit(d->DBEdit2));
            EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join(" | ").toStdString();
            EXPECT_EQ(f("RAZAO_SOCIAL_FORNECEDOR").AsString(),
                      texto("SELECT RAZAO_SOCIAL FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1", {data::Value(livre)}));
        }
    }
}

TEST_F(Detalhe, TheHeaderSearchesFillTheirFieldAndRunTheirExit)
{
    const double f1 = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR");
    const double f2 = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR > :1", {data::Value(f1)});
    const double inativo = number("SELECT MAX(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR WHERE SITUACAO = 'I'");
    ASSERT_GT(inativo, 0);
    openList(chaveDe("D-1001"));
    q().Edit();
    // The contract search below needs a title of origin T with a known supplier.
    f("CODIGO_FORNECEDOR").SetAsFloat(f1);
    f("ORIGEM").SetAsString("T");
    // Writes a code without decimals or exponent, so it can be compared with the texts gathered
    // from a dialog.
    auto num = [](double v) { return QString::number(v, 'f', 0); };

    Busca empresa;
    // The answer is registered before the click, which waits on the dialog.
    responde("F_PesquisaGlobal5", "Código Empresa", data::Value(2.0), empresa);
    d->b_Empresa->Click();
    EXPECT_EQ(empresa.vezes, 1);
    EXPECT_EQ(f("CODIGO_EMPRESA").AsFloat(), 2);
    // The search returns the code; the name beside it shows that the exit of the field has run
    // too.
    EXPECT_EQ(f("RAZAO_SOCIAL_EMPRESA").AsString(), texto("SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2"));

    // Only the species the user may use, by description.
    exec("DELETE FROM NORVA_FIN.ESPECIE_TITULO_USUARIO WHERE USUARIO = :1 AND ID_ESPECIE_TITULO = 3",
         {data::Value(QString::fromStdString(conn->userName()).toUpper())});
    Busca especie;
    responde("F_PesquisaGlobal", "Código", data::Value("TIT"), especie);
    d->B_Especie->Click();
    EXPECT_EQ(especie.valores, QStringList({"DUP", "REC", "TIT"}));
    EXPECT_EQ(f("CODIGO_ESPECIE").AsString(), "TIT");
    EXPECT_EQ(f("DESCRICAO_ESPECIE_TITULO").AsString(), texto("SELECT DESCRICAO FROM NORVA_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = 'TIT'"));

    // Active suppliers only.
    Busca fornecedor;
    responde("F_PesquisaGlobal5", "Código", data::Value(f2), fornecedor);
    d->b_Fornecedor->Click();
    EXPECT_FALSE(fornecedor.valores.contains(num(inativo)));
    EXPECT_TRUE(fornecedor.valores.contains(num(f1)));
    EXPECT_EQ(f("CODIGO_FORNECEDOR").AsFloat(), f2);
    EXPECT_EQ(f("RAZAO_SOCIAL_FORNECEDOR").AsString(), texto("SELECT RAZAO_SOCIAL FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                                             {data::Value(f2)}));
    // Back to the first supplier, on whom the contract and favoured-party searches below depend.
    f("CODIGO_FORNECEDOR").SetAsFloat(f1);

    // Supply contracts of the title's supplier or of none; a lease is no supply contract.
    Busca contrato;
    responde("F_PesquisaGlobal5", "Contrato", data::Value(1.0), contrato);
    d->B_Contrato->Click();
    EXPECT_EQ(contrato.valores, QStringList({"1"}));
    EXPECT_EQ(f("ID_CONTRATO").AsFloat(), 1);

    Busca moeda;
    responde("F_PesquisaGlobal", "Código", data::Value(2.0), moeda);
    d->b_indice->Click();
    EXPECT_EQ(f("CODIGO_INDICE").AsFloat(), 2);
    EXPECT_EQ(f("DESCRICAO_INDICE").AsString(), texto("SELECT DESCRICAO FROM NORVA_FIN.INDICE WHERE CODIGO_INDICE = 2"));

    // The bank list follows the typed word.
    Busca banco;
    // Typing "ita" must narrow the banks to code 341 alone.
    responde("F_PesquisaGlobal", "Código", data::Value(341.0), banco, "ita");
    d->b_Banco->Click();
    EXPECT_EQ(banco.valores, QStringList({"341"}));
    EXPECT_EQ(f("CODIGO_BANCO").AsFloat(), 341);
    EXPECT_EQ(f("NOME_BANCO").AsString(), QString::fromUtf8("ITAÚ UNIBANCO S.A."));

    // Enrolments of the title's company.
    f("CODIGO_EMPRESA").SetAsFloat(1);
    Busca matricula;
    responde("F_PesquisaGlobal5", "Matricula", data::Value(1.0), matricula);
    d->b_Matricula->Click();
    EXPECT_EQ(f("DOCUMENTO").AsString(), "1");

    Busca ordem;
    responde("F_PesquisaGlobal5", QString::fromUtf8("Nº Orden de Venda"), data::Value(1.0), ordem);
    d->btnOrdemVenda->Click();
    // The sales order goes into an edit and a label of the form, so those are read instead of the
    // fields of the title.
    EXPECT_EQ(d->edtOrdemExp->Text(), "1");
    EXPECT_EQ(d->lblOrdemVenda->Caption(), texto("SELECT DESCRICAO FROM NORVA_VEN.ORDEM_VENDA WHERE ID_ORDEM_VENDA = 1"));

    // The favoured parties registered for the supplier, with their account.
    Busca favorecido;
    responde("F_PesquisaGlobal5", "Código", data::Value(f2), favorecido);
    d->btnFavorecido->Click();
    EXPECT_EQ(favorecido.valores, QStringList({num(f2)}));
    EXPECT_EQ(f("CODIGO_FAVORECIDO").AsFloat(), f2);
    EXPECT_EQ(f("BANCO_FAV").AsString(), QString::fromUtf8("341-ITAÚ UNIBANCO S.A."));
    EXPECT_EQ(f("CONTA_CORRENTE_FAV").AsString(), "778899-3");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Detalhe, ASearchGivenUpChangesNothingAndF3NeedsAnEnabledButton)
{
    openList(chaveDe("D-1001"));
    q().Edit();
    const QString especie = f("CODIGO_ESPECIE").AsString();
    Busca desistida;
    // A null choice presses Cancel. The recorded rows show that the list was loaded and that
    // giving up, not an empty list, left the field alone.
    responde("F_PesquisaGlobal", "Código", data::Value(), desistida);
    d->B_Especie->Click();
    EXPECT_EQ(desistida.vezes, 1);
    EXPECT_FALSE(desistida.valores.isEmpty());
    EXPECT_EQ(f("CODIGO_ESPECIE").AsString(), especie);

    // The favoured-party search needs a supplier first.
    Busca favorecido;
    // Registered only to be counted: the click must stop at the missing supplier before a dialog
    // opens.
    responde("F_PesquisaGlobal5", "Código", data::Value(), favorecido);
    f("CODIGO_FORNECEDOR").Clear();
    EXPECT_THROW(d->btnFavorecido->Click(), data::Abort);
    EXPECT_EQ(favorecido.vezes, 0);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), "Informe o Fornecedor!");

    Busca matricula;
    responde("F_PesquisaGlobal5", "Matricula", data::Value(1.0), matricula);
    // F3 stands for a click on the button, so while the button is disabled the key must not open
    // the search.
    d->b_Matricula->setEnabled(false);
    int tecla = Qt::Key_F3;
    d->dbdtDocumento->OnKeyDown(d->dbdtDocumento, tecla, {});
    EXPECT_EQ(matricula.vezes, 0);
    d->b_Matricula->setEnabled(true);
    // Set again because the key is handed over as a variable and the handler could have changed
    // it.
    tecla = Qt::Key_F3;
    d->dbdtDocumento->OnKeyDown(d->dbdtDocumento, tecla, {});
    EXPECT_EQ(matricula.vezes, 1);
    EXPECT_EQ(f("DOCUMENTO").AsString(), "1");
}

TEST_F(Detalhe, NewSavesTheTitleWithItsCostRowsAndStartsTheNextOne)
{
    const double chave = novoTituloDeNota();
    // Puts the controls in the state of a locked title, so the checks at the end show that New
    // unlocks them for the next one.
    d->DBEdit20->setEnabled(false);
    d->DBEdit20->SetReadOnly(true);
    d->b_parcela->setEnabled(false);
    d->B_Novo->Click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND NUMERO_TITULO = 'NF-1/2'",
                     {data::Value(chave)}),
              1);
    EXPECT_NEAR(number("SELECT SUM(VALOR) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}),
                1234.56, 1e-6);
    // The next title is on its way, from its defaults.
    EXPECT_EQ(q().State(), data::DataSetState::Insert);
    // A different key shows that a new row was begun, not that the saved one is being shown again.
    EXPECT_NE(f("SEQUENCIAL_TITULO_PAGAR").AsFloat(), chave);
    EXPECT_DOUBLE_EQ(f("VALOR").AsFloat(), 0);
    EXPECT_TRUE(d->b_parcela->isEnabled());
    EXPECT_TRUE(d->DBEdit20->isEnabled());
    EXPECT_FALSE(d->DBEdit20->ReadOnly());
    EXPECT_TRUE(d->VelmarDBCalcEdit4->isEnabled());
    EXPECT_TRUE(d->DBDateEdit4->isEnabled());
}

TEST_F(Detalhe, ClosingAfterInstalmentsSearchesTheListAgainFromAnEmptySearch)
{
    // Moves the filters away from their defaults and closes the detail with or without instalments
    // generated, so a reset of the search is visible.
    auto prepara = [&](int gerou) {
        openList(chaveDe("D-1001"));
        form->CheckBox2->SetChecked(true);
        form->CheckBox3->SetChecked(true);
        form->ComboBox1->SetItemIndex(2);
        form->ComboBox2->SetItemIndex(1);
        form->Word_Search->SetText("D-1001");
        d->gerou_parcela = gerou;
        ui::CloseAction fecha = ui::CloseAction::Hide;
        d->FormClose(d, fecha);
        EXPECT_EQ(fecha, ui::CloseAction::Hide);
    };
    // Without instalments the list and the typed word must stay as the user left them.
    prepara(0);
    EXPECT_EQ(keys(), std::set<double>({chaveDe("D-1001")}));
    EXPECT_EQ(form->Word_Search->Text(), "D-1001");

    prepara(1);
    EXPECT_TRUE(form->Q_TituloPagar.Active());
    // The search was on one title; a CHAVE of 0 together with the reset filters opens it to the
    // others.
    EXPECT_EQ(form->Q_TituloPagar.ParamByName("CHAVE").AsFloat(), 0);
    EXPECT_TRUE(form->CheckBox1->Checked());
    EXPECT_FALSE(form->CheckBox2->Checked());
    EXPECT_FALSE(form->CheckBox3->Checked());
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(form->ComboBox2->ItemIndex(), 0);
    EXPECT_TRUE(form->Word_Search->Text().isEmpty());
    // Open titles not yet due, of every company: neither overdue nor liquidated ones.
    const std::set<double> lista = keys();
    EXPECT_GT(lista.size(), 1u);
    EXPECT_TRUE(lista.count(chaveDe("D-1000")));
    EXPECT_FALSE(lista.count(chaveDe("D-1001")));
    EXPECT_FALSE(lista.count(chaveDe("D-1002")));
}

// The discount's deadline may be the due date itself but not a day later; the due date's exit
// and the fine's exit both check it.
TEST_F(Detalhe, TheDiscountDeadlineMayReachTheDueDateButNotPassIt)
{
    const QString aviso =
        QString::fromUtf8("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!");
    // Days relative to the due date; with it 30 days ahead, a deadline at day 31 is the one
    // refused.
    const struct {
        const char* nome;
        int dias;
        bool recusa;
    } casos[] = {{"the day before the due date", -1, false}, {"the due date", 0, false}, {"the day after", 1, true}};
    // The two exits that must apply the same check, kept as calls so that each runs through the
    // same three dates.
    const std::pair<const char*, std::function<void()>> saidas[] = {
        {"due date", [this] { d->DBDateEdit3Exit(d->DBDateEdit3); }},
        {"fine", [this] { d->DBEdit8Exit(d->DBEdit8); }},
    };
    openList(chaveDe("D-1001"));
    q().Edit();
    const QDate vencimento = hoje.addDays(30);
    f("DATA_VENCIMENTO").SetAsDate(vencimento);
    for (const auto& [saida, sai] : saidas) {
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(saida) + ", " + caso.nome);
            // Both fields are written again each round, because a refusal clears the deadline.
            f("DESCONTO").SetAsFloat(5);
            f("DATA_DESCONTO").SetAsDate(vencimento.addDays(caso.dias));
            dialogs.Clear();
            sai();
            // The refusal here is a warning and an emptied deadline, with no exception, so text
            // and field are checked together.
            EXPECT_EQ(dialogs.Texts().contains(aviso), caso.recusa) << dialogs.Texts().join(" | ").toStdString();
            EXPECT_EQ(f("DATA_DESCONTO").IsNull(), caso.recusa);
        }
    }
}

// A contract title takes a supply, deposit or consignment contract of its supplier or of none;
// the contract's exit and its search agree on that.
TEST_F(Detalhe, TheContractOfATitleIsOfASupplyDepositOrConsignmentKind)
{
    const double f1 = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR");
    const double f2 = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR > :1", {data::Value(f1)});
    // Adds two accepted kinds and one that is not, beside the kinds already used by contracts 1
    // and 2.
    exec("INSERT INTO NORVA_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, DESCRICAO, TIPO) VALUES (3, 'DEPÓSITO', 'DP')");
    exec("INSERT INTO NORVA_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, DESCRICAO, TIPO) VALUES (4, 'CONSIGNAÇÃO', 'CG')");
    exec("INSERT INTO NORVA_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, DESCRICAO, TIPO) VALUES (5, 'SERVIÇOS', 'SE')");
    // Separates the two conditions: contract 5 fails by its kind, 6 and 7 by their supplier, and 4
    // shows that a contract without a supplier is accepted.
    const struct {
        double id, tipo;
        const char* fornecedor;   // "f1", "f2" or null
        bool aceito;
    } contratos[] = {
        {3, 3, "f1", true},     // deposit of the supplier
        {4, 4, nullptr, true},  // consignment of no supplier
        {5, 5, "f1", false},    // another kind
        {6, 1, "f2", false},    // supply of another supplier
        {7, 4, "f2", false},    // consignment of another supplier
    };
    for (const auto& c : contratos)
        exec("INSERT INTO NORVA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, ID_TIPO_CONTRATO, CODIGO_FORNECEDOR, DATA_EMISSAO, "
             "DATA_VENCIMENTO, VALOR) VALUES (:1, 1, :2, :3, SYSDATE, SYSDATE + 100, 1000)",
             {data::Value(c.id), data::Value(c.tipo),
              c.fornecedor ? data::Value(std::string(c.fornecedor) == "f1" ? f1 : f2) : data::Value()});
    openList(chaveDe("D-1001"));
    q().Edit();
    f("CODIGO_FORNECEDOR").SetAsFloat(f1);
    f("ORIGEM").SetAsString("T");
    // The seeded supply contract of the supplier, and the lease of none.
    QStringList aceitos{"1"};
    for (const auto& c : contratos)
        if (c.aceito) aceitos << QString::number(c.id);
    std::vector<std::pair<double, bool>> casos = {{1, true}, {2, false}};
    for (const auto& c : contratos) casos.push_back({c.id, c.aceito});
    for (const auto& [id, aceito] : casos) {
        SCOPED_TRACE(id);
        f("ID_CONTRATO").SetAsFloat(id);
        dialogs.Clear();
        bool recusado = false;
        try {
            d->DBEdit18Exit(d->DBEdit18);
        } catch (const data::Abort&) {
            recusado = true;
        }
        // A refusal must raise Abort and also show its message; an accepted contract must do
        // neither.
        EXPECT_EQ(recusado, !aceito);
        EXPECT_EQ(dialogs.Texts().contains(QString::fromUtf8(payables::msg::ContratoOutroFornecedor)), !aceito);
    }
    Busca contrato;
    responde("F_PesquisaGlobal5", "Contrato", data::Value(4.0), contrato);
    d->B_Contrato->Click();
    // The search must offer exactly the contracts that the exit accepts, so a user cannot pick one
    // that is then refused.
    EXPECT_EQ(contrato.valores, aceitos);
    EXPECT_EQ(f("ID_CONTRATO").AsFloat(), 4);
    // Outside a contract title the contract is not checked.
    f("ORIGEM").SetAsString("D");
    // Contract 5 was refused above under origin T; with origin D the same exit lets it pass.
    f("ID_CONTRATO").SetAsFloat(5);
    EXPECT_NO_THROW(d->DBEdit18Exit(d->DBEdit18));
}
