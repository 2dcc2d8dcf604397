// The invoice's due dates over the real payable-title forms: adding one filled from the
// invoice, changing, deleting and unlinking one, the title made at once with its cost rows,
// and the due-date total check.

#include "CostsFixture.h"

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "platform/data/Errors.h"

#include <cmath>

namespace {

using costtest::data::Value;
namespace data = costtest::data;
namespace ui = costtest::ui;
using invoices::TF_NotasEntradaDetalhe;
using payables::TF_Titulo_Pagar_Detalhe;

// Clicks the due-date buttons of the invoice detail, plays the title detail through scripted modal
// handlers, and then counts and sums the titles and cost rows left in the database. A test first
// prepares invoice, orders and settings, registers handlers and answers, and only then calls open,
// because the clicks need them at once. When the invoice's own row changes after the list was
// loaded, reabreLista has to come before open. DueDates also replaces a static date function of
// the title form during each test. A second fixture checks when the entry date can be edited.
class DueDates : public costtest::CostsFixture {
protected:
    // Hoje is static and so shared by the whole program: the destructor must put the real date
    // back, or later tests would keep the fixed one.
    DueDates() { payables::TF_Titulo_Pagar::Hoje = [] { return invoicetest::kToday; }; }
    ~DueDates() override { payables::TF_Titulo_Pagar::Hoje = [] { return QDate::currentDate(); }; }

    // An invoice of company 1 with a supplier and no title yet.
    double semTitulo()
    {
        // The subquery leaves out titles with no invoice because NOT IN yields no row at all once
        // its list holds a null. MIN inside key then takes the lowest matching invoice, so
        // repeated calls give the same one until it gets a title.
        return key("ORIGEM = 'M' AND CODIGO_EMPRESA = 1 AND NVL(CODIGO_FORNECEDOR, 0) > 0 AND VALOR_TOTAL > 0 "
                   "AND SEQUENCIAL_NOTA_ENTRADA NOT IN "
                   "(SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA IS NOT NULL)");
    }
    double titulos(double nota)
    {
        return number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    }
    // The change and delete buttons work on the current row of this query, so tests place the
    // cursor here before clicking.
    bool locate(TF_NotasEntradaDetalhe& d, double chave)
    {
        return d.Q_Titulo_Pagar.Locate("SEQUENCIAL_TITULO_PAGAR", {Value(chave)});
    }
    // Adds a due date to the invoice and closes the title detail as it opens; the title's key.
    double adicionaVencimento(double nota)
    {
        double chave = 0;
        dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& f) {
            chave = static_cast<TF_Titulo_Pagar_Detalhe&>(f).MainTable->FieldByName("SEQUENCIAL_TITULO_PAGAR").AsFloat();
            f.Close();
        });
        open(nota, [&](TF_NotasEntradaDetalhe& d) {
            d.b_add_vencimento->Click();
            d.Close();
        });
        return chave;
    }
};

TEST_F(DueDates, AddingADueDateOpensTheTitleWithTheInvoiceDataAndSavesIt)
{
    const double nota = semTitulo();
    ASSERT_GT(nota, 0);
    const double total = number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    // Going through qint64 writes the number without decimals: invoice 1234 is expected to give
    // title 1234-NF.
    const QString numero = QString::number(qint64(number(
        "SELECT NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)})));
    // Set inside the handler: were the title detail never shown, the checks in it would be skipped
    // without a failure.
    bool titulo = false;
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& f) {
        titulo = true;
        auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(f);
        data::Query& t = *d.MainTable;
        // Insert state means the new title is still unsaved here; B_Grava at the end of the
        // handler stores it.
        EXPECT_EQ(t.State(), data::DataSetState::Insert);
        EXPECT_EQ(t.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat(), nota);
        EXPECT_EQ(t.FieldByName("NUMERO_TITULO").AsString(), numero + "-NF");
        EXPECT_DOUBLE_EQ(t.FieldByName("VALOR").AsFloat(), total);
        EXPECT_EQ(t.FieldByName("ORIGEM").AsString(), "M");
        EXPECT_EQ(t.FieldByName("NUMERO_TITULO_BANCO").AsString(), ".");
        EXPECT_EQ(t.FieldByName("CODIGO_ESPECIE").AsString(), "DUP");
        EXPECT_FALSE(t.FieldByName("RAZAO_SOCIAL_FORNECEDOR").AsString().isEmpty());
        EXPECT_TRUE(d.AtivaOuDesativa);
        EXPECT_TRUE(payables::F_Titulo_Pagar->titulo);
        d.B_Grava->Click();
    });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        d.b_add_vencimento->Click();
        EXPECT_EQ(d.Q_Titulo_Pagar.RecordCount(), 1);
        EXPECT_EQ(d.Nota().State(), data::DataSetState::Edit);
        d.Close();
    });
    EXPECT_TRUE(titulo);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // The handler found this global form alive; it must be gone once the detail has closed.
    EXPECT_EQ(payables::F_Titulo_Pagar, nullptr);
    EXPECT_EQ(titulos(nota), 1);
    EXPECT_DOUBLE_EQ(number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)}), total);
    EXPECT_EQ(scalar("SELECT NUMERO_TITULO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)}).toString(),
              numero + "-NF");
}

// A further due date starts from what the invoice has left, under a number of its own; once
// the due dates reach the invoice's value none is added.
TEST_F(DueDates, AFurtherDueDateTakesWhatIsLeftAndNoneGoesPastTheInvoice)
{
    const double nota = semTitulo();
    const double total = number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    // 10,00 of it, under a key clear of the one the form's sequence gives next.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SEQUENCIAL_TITULO_PAGAR = 9900001 WHERE SEQUENCIAL_TITULO_PAGAR = :1",
         {Value(tituloDe(nota, "M"))});
    // The -1 could not pass for a remaining value, so it gives away a handler that never ran.
    double valor = -1;
    QString numero;
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& f) {
        auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(f);
        valor = d.MainTable->FieldByName("VALOR").AsFloat();
        numero = d.MainTable->FieldByName("NUMERO_TITULO").AsString();
        d.B_Grava->Click();
    });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        d.b_add_vencimento->Click();
        d.Close();
    });
    // Both sides are in whole cents to avoid comparing binary fractions. With an invoice of 250.00
    // and the 10.00 title, 25000 - 1000 = 24000 is expected, that is 240.00.
    EXPECT_EQ(std::llround(valor * 100), std::llround(total * 100) - 1000);
    EXPECT_TRUE(numero.endsWith("-2")) << numero.toStdString();
    EXPECT_EQ(titulos(nota), 2);
    // Now they add up to the invoice: a third is refused before any title opens.
    dialogs.Clear();
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form&) { ADD_FAILURE() << "title detail shown"; });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        click(d.b_add_vencimento);
        d.Close();
    });
    // The message goes on after the bracket, so just its fixed beginning is looked for.
    EXPECT_TRUE(mostrou("Os vencimentos desta nota já somam o seu valor total ( "));
    EXPECT_EQ(titulos(nota), 2);
}

TEST_F(DueDates, ATitleDetailClosedUnsavedLeavesNoTitle)
{
    const double nota = semTitulo();
    // Closing without saving raises a question, answered with No below, so the inserted title has
    // to be discarded.
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& f) { f.Close(); });
    dialogs.Answer(ui::mrNo);   // the title detail's "save the changes?"
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        d.b_add_vencimento->Click();
        EXPECT_TRUE(d.Q_Titulo_Pagar.IsEmpty());
        d.Close();
    });
    EXPECT_EQ(titulos(nota), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR C JOIN NORVA_FIN.TITULO_PAGAR T "
                     "ON T.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR WHERE T.SEQUENCIAL_NOTA_ENTRADA = :1",
                     {Value(nota)}),
              0);
}

TEST_F(DueDates, TheAutomaticTitleIsStoredAtOnceWithItsCostSpreadOverEveryOrder)
{
    // Turns on the mode in which the add button stores the title itself before the title detail is
    // shown, so the rows exist although the handler only closes the form.
    exec("UPDATE NORVA.CONFIG_NORVA SET INSERE_TITULO_AUTOMATICO_NF = 1");
    const double nota = notaDuasOrdens();
    ASSERT_GT(nota, 0);
    // Titles already there would lower the value left for the new one, and the sums below expect
    // it to carry the whole invoice.
    exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    const double total = number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    double chave = 0;
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& f) {
        auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(f);
        chave = d.MainTable->FieldByName("SEQUENCIAL_TITULO_PAGAR").AsFloat();
        // Stored before the user sees it.
        EXPECT_EQ(titulos(nota), 1);
        f.Close();
    });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        d.b_add_vencimento->Click();
        d.Close();
    });
    ASSERT_GT(chave, 0);
    struct Linha { double empenho, objeto, valor; };
    std::vector<Linha> linhas;
    data::Query q;
    q.SQL.SetText("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR FROM NORVA_FIN.CUSTO_TITULO_PAGAR "
                  "WHERE SEQUENCIAL_TITULO_PAGAR = :1 ORDER BY CODIGO_EMPENHO");
    q.ParamByName("1").SetAsFloat(chave);
    q.Open();
    for (; !q.Eof(); q.Next())
        linhas.push_back({q.Fields(0).AsFloat(), q.Fields(1).AsFloat(), q.Fields(2).AsFloat()});
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].empenho, 3102);
    EXPECT_EQ(linhas[1].empenho, 3103);
    EXPECT_EQ(linhas[0].objeto, 6);
    // The orders hold 60% and 40% of the invoice: the rows add up to the title to the cent.
    EXPECT_EQ(std::llround((linhas[0].valor + linhas[1].valor) * 100), std::llround(total * 100));
    // One cent of slack, because the row that evens out the rounding need not be exactly 60
    // percent. For 100.01 the share is 60.006, and either 60.00 or 60.01 would pass.
    EXPECT_NEAR(linhas[0].valor, total * 0.6, 0.011);
}

TEST_F(DueDates, TheAutomaticTitlesCostRowsAddUpToTheTitleWhereRoundingEachShareWouldNot)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET INSERE_TITULO_AUTOMATICO_NF = 1");
    const double nota = notaDuasOrdens();
    exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    const std::int64_t total =
        std::llround(number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)}) * 100);
    // Three orders sharing the invoice: equal thirds, or sevenths, whichever leaves a cent over.
    std::vector<double> pesos = {1, 1, 1};
    // Rounds each order's share by itself and adds the results, which is the method the form must
    // not use. For 10000 cents in equal thirds it gives 3333 three times, 9999 in all, one cent
    // short.
    auto ingenuo = [&](const std::vector<double>& p) {
        std::int64_t soma = 0;
        for (double w : p) soma += std::llround(double(total) * w / (p[0] + p[1] + p[2]));
        return soma;
    };
    if (ingenuo(pesos) == total) pesos = {1, 2, 4};
    // Without a remainder the test would prove nothing, so it stops rather than pass by luck.
    ASSERT_NE(ingenuo(pesos), total) << "no weights that leave a remainder for " << total;
    exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, VALOR_TOTAL, CODIGO_INDICE, "
         "CODIGO_EMPENHO) VALUES (2098, 98003, 1, 0, 1, 3104)");
    exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
         "VALUES (:1, 2098, 98003)", {Value(nota)});
    const double soma = pesos[0] + pesos[1] + pesos[2];
    // Orders 98001 to 98003 get the weighted parts of the invoice, sent unrounded, so together
    // they are worth the whole of it. For 100.00 and equal weights each gets 33.33 and a fraction.
    for (int i = 0; i < 3; ++i)
        exec("UPDATE NORVA_MAT.ORDEM_COMPRA SET VALOR_TOTAL = :1 WHERE ANO_ORDEM_COMPRA = 2098 AND NUMERO_ORDEM_COMPRA = :2",
             {Value(double(total) / 100.0 * pesos[std::size_t(i)] / soma), Value(98001.0 + i)});
    double chave = 0;
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& f) {
        chave = static_cast<TF_Titulo_Pagar_Detalhe&>(f).MainTable->FieldByName("SEQUENCIAL_TITULO_PAGAR").AsFloat();
        f.Close();
    });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        d.b_add_vencimento->Click();
        d.Close();
    });
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(chave)}), 3);
    EXPECT_EQ(std::llround(number("SELECT SUM(VALOR) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                  {Value(chave)}) * 100),
              total);
}

// The rows take the orders' share of the invoice, never more than the title: orders delivered in
// part may each be worth the whole invoice.
TEST_F(DueDates, TheAutomaticTitlesCostRowsTakeTheOrdersShareOfTheInvoiceUpToTheTitle)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET INSERE_TITULO_AUTOMATICO_NF = 1");
    const double nota = notaDuasOrdens();
    ASSERT_GT(nota, 0);
    const std::int64_t total =
        std::llround(number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)}) * 100);
    struct Caso {
        double primeira, segunda;       // each order's value as a fraction of the invoice
        std::int64_t somaEsperada;      // cents
    };
    // On an invoice of 100.00: orders of 100 and 100 total 200, so the rows are held at 100.00;
    // orders of 30 and 20 give rows of 50.00 in all; 60 and 40 give exactly 100.00.
    const Caso casos[] = {
        {1.0, 1.0, total},                  // twice the invoice: the title, half each
        {0.3, 0.2, std::llround(total * 0.5)},  // half the invoice: half the title
        {0.6, 0.4, total},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.primeira + c.segunda);
        // Cost rows go before their titles: they are found through the titles' keys, and with the
        // titles gone the subquery would match nothing and leave them behind.
        exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (SELECT SEQUENCIAL_TITULO_PAGAR "
             "FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1)", {Value(nota)});
        exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
        exec("UPDATE NORVA_MAT.ORDEM_COMPRA SET VALOR_TOTAL = :1 WHERE ANO_ORDEM_COMPRA = 2098 AND NUMERO_ORDEM_COMPRA = 98001",
             {Value(double(total) / 100.0 * c.primeira)});
        exec("UPDATE NORVA_MAT.ORDEM_COMPRA SET VALOR_TOTAL = :1 WHERE ANO_ORDEM_COMPRA = 2098 AND NUMERO_ORDEM_COMPRA = 98002",
             {Value(double(total) / 100.0 * c.segunda)});
        reabreLista();
        const double chave = adicionaVencimento(nota);
        ASSERT_GT(chave, 0);
        // Both orders get a row in each case, even when the first alone would use up the title.
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(chave)}), 2);
        EXPECT_EQ(std::llround(number("SELECT SUM(VALOR) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                      {Value(chave)}) * 100),
                  c.somaEsperada);
    }
}

TEST_F(DueDates, AnAutomaticTitleOfAnInvoiceWithoutValueGetsNoCostRow)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET INSERE_TITULO_AUTOMATICO_NF = 1");
    const double nota = notaDuasOrdens();
    exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    // With a zero value there is no invoice to take a share of. The title must still be created,
    // but without cost rows.
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    // The list was read before the update and would still hand the old value to the detail.
    reabreLista();
    const double chave = adicionaVencimento(nota);
    EXPECT_EQ(titulos(nota), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(chave)}), 0);
}

TEST_F(DueDates, ChangingADueDateSavesItThroughTheTitleDetail)
{
    const double nota = semTitulo();
    const double chave = tituloDe(nota, "M");
    const QDate novo = invoicetest::kToday.addDays(40);
    bool visto = false;
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& f) {
        visto = true;
        auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(f);
        // Opened to change one title, the detail must not offer Novo1.
        EXPECT_FALSE(d.Novo1->Visible());
        EXPECT_EQ(d.MainTable->FieldByName("SEQUENCIAL_TITULO_PAGAR").AsFloat(), chave);
        d.MainTable->FieldByName("DATA_VENCIMENTO").SetAsDate(novo);
        d.B_Grava->Click();
    });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        // A failed ASSERT inside the lambda leaves only the lambda, skipping the click and Close;
        // visto then reports that the title detail never opened.
        ASSERT_TRUE(locate(d, chave));
        d.b_modifica_vencimento->Click();
        d.Close();
    });
    EXPECT_TRUE(visto) << dialogs.Texts().join("\n").toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(chave)})
                  .toDate().toQDate(),
              novo);
}

TEST_F(DueDates, ATitleTheUserMayNotSeeIsNeitherChangedNorDeleted)
{
    const double nota = semTitulo();
    const double chave = tituloDe(nota, "M");
    // Of a species the user may not use.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SEQUENCIAL_ESPECIE_TITULO = -1 WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(chave)});
    dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form&) { ADD_FAILURE() << "title detail shown"; });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(locate(d, chave));
        d.b_modifica_vencimento->Click();
        // Located again so that the delete does not depend on where the refused change left the
        // cursor.
        ASSERT_TRUE(locate(d, chave));
        d.b_exclui_vencimento->Click();
        d.Close();
    });
    EXPECT_TRUE(mostrou("Usuário não possui direitos para alterar este vencimento !"));
    EXPECT_TRUE(mostrou("Usuário não possui direitos para excluir este vencimento !"));
    EXPECT_EQ(titulos(nota), 1);
}

TEST_F(DueDates, DeletingADueDateAsksAndDeletesTheTitle)
{
    const double nota = semTitulo();
    const double chave = tituloDe(nota, "M");
    // No comes first: the title must outlive that pass for Yes to have something to delete.
    for (int resposta : {ui::mrNo, ui::mrYes}) {
        SCOPED_TRACE(resposta);
        dialogs.Clear();
        dialogs.Answer(resposta);
        open(nota, [&](TF_NotasEntradaDetalhe& d) {
            ASSERT_TRUE(locate(d, chave));
            d.b_exclui_vencimento->Click();
            EXPECT_EQ(d.Q_Titulo_Pagar.RecordCount(), resposta == ui::mrYes ? 0 : 1);
            d.Close();
        });
        const auto* m = primeiraMensagem();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->text, "Deseja excluir registro?");
        EXPECT_EQ(titulos(nota), resposta == ui::mrYes ? 0 : 1);
    }
    // By the title's own key this time: titulos would also give 0 had the title merely lost its
    // link to the invoice.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(chave)}), 0);
}

// Deleted from the invoice as from the titles list: an approved or endorsed title is refused
// where approvals are in use, and a user without the right to delete is refused.
TEST_F(DueDates, DeletingADueDateFollowsTheTitleListsRules)
{
    const double nota = semTitulo();
    const double chave = tituloDe(nota, "M");
    exec("UPDATE NORVA.CONFIG_NORVA SET APROVACAO_PAGAMENTO = 1");
    struct Caso {
        const char* tipo;          // approval row, "" for none
        bool semDireito;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"A", false, payables::msg::ExclusaoAprovado},
        {"V", false, payables::msg::ExclusaoVistado},
        {"", true, "Usuário não possui permissão para excluir registros!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // Removes the previous case's row, which would otherwise still be a reason for refusal. It
        // also frees the id, since chave + 9000 is the same in each case.
        exec("DELETE FROM NORVA_FIN.TITULO_PAGAR_APROVACAO WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(chave)});
        if (*c.tipo)
            exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO) VALUES (:1, :2, :3)",
                 {Value(chave + 9000), Value(chave), Value(c.tipo)});
        // Null means no restriction. The last case has no approval row, so the missing right is
        // the only cause of refusal left.
        erp::setSessionValue(*conn, "NO_DELETE", c.semDireito ? Value(1.0) : Value());
        dialogs.Clear();
        dialogs.Answer(ui::mrYes);
        open(nota, [&](TF_NotasEntradaDetalhe& d) {
            ASSERT_TRUE(locate(d, chave));
            click(d.b_exclui_vencimento);
            d.Close();
        });
        EXPECT_TRUE(mostrou(c.mensagem));
        EXPECT_EQ(titulos(nota), 1);
    }
    // Cleared again so the restriction does not stay in the session after the last case.
    erp::setSessionValue(*conn, "NO_DELETE", Value());
}

TEST_F(DueDates, UnlinkingAnAdvanceOrContractTitleAsksAndNeedsTheRightToChange)
{
    for (const char* origem : {"A", "T"}) {
        SCOPED_TRACE(origem);
        // In the second round this is the same invoice again, as the first title has lost its link
        // by then.
        const double nota = semTitulo();
        const double chave = tituloDe(nota, origem);
        // A null link reads as 0, so the result can be compared both with the invoice's key and
        // with no link.
        auto vinculada = [&] {
            return number("SELECT NVL(SEQUENCIAL_NOTA_ENTRADA, 0) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                          {Value(chave)});
        };
        auto exclui = [&] {
            open(nota, [&](TF_NotasEntradaDetalhe& d) {
                ASSERT_TRUE(locate(d, chave));
                click(d.b_exclui_vencimento);
                d.Close();
            });
        };
        // Without the right to change titles nothing is asked and nothing changes.
        erp::setSessionValue(*conn, "NO_UPDATE", Value(1.0));
        dialogs.Clear();
        exclui();
        EXPECT_TRUE(mostrou("Usuário não possui permissão para alterar registros!"));
        EXPECT_EQ(vinculada(), nota);
        erp::setSessionValue(*conn, "NO_UPDATE", Value());
        // No keeps the link, yes takes it away; the title stays.
        dialogs.Clear();
        dialogs.Answer(ui::mrNo);
        exclui();
        const auto* m = primeiraMensagem();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->type, ui::MsgDlgType::Confirmation);
        EXPECT_EQ(vinculada(), nota);
        dialogs.Clear();
        dialogs.Answer(ui::mrYes);
        exclui();
        EXPECT_EQ(vinculada(), 0);
        // Still there by its own key: unlike a due date of origin M, this title is unlinked and
        // not deleted.
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(chave)}), 1);
    }
}

TEST_F(DueDates, DueDatesMustAddUpToTheInvoiceToTheCentWhereTheCategoryAsksForThem)
{
    const double nota = semTitulo();
    const double total = number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    const double chave = tituloDe(nota, "M");
    // titulos is the value given to the single title, recusa whether the check must refuse. For an
    // invoice of 100.00, a category that asks for due dates accepts 100.00 and refuses 99.99 and
    // 100.01; one that does not ask accepts 95.00 and still refuses 100.01.
    struct Caso { double obrigatorio, titulos; bool recusa; };
    // Short of the invoice only where the category does not ask for due dates; past it never.
    for (const Caso& c : {Caso{1, total, false}, Caso{1, total - 0.01, true}, Caso{1, total + 0.01, true}, Caso{0, total - 5, false},
                          Caso{0, total + 0.01, true}}) {
        SCOPED_TRACE(c.titulos);
        // With no WHERE clause all categories are set, so it does not matter which one the invoice
        // has.
        exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET OBRIGATORIO_TITULO_PAGAR = :1", {Value(c.obrigatorio)});
        exec("UPDATE NORVA_FIN.TITULO_PAGAR SET VALOR = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {Value(c.titulos), Value(chave)});
        dialogs.Clear();
        open(nota, [&](TF_NotasEntradaDetalhe& d) {
            bool recusou = false;
            try {
                // Called directly, so the result depends on this check alone and not on the other
                // rules of saving.
                d.Verifica_Vencimento();
            } catch (const data::Abort&) {
                recusou = true;
            }
            EXPECT_EQ(recusou, c.recusa);
            if (c.recusa) {
                EXPECT_TRUE(mostrou("O total dos vencimentos ( "));
                EXPECT_EQ(d.Nota().State(), data::DataSetState::Edit);
            }
            // Undoes the edit so that nothing is pending when the form closes.
            d.Nota().Cancel();
            d.Close();
        });
    }
}

}  // namespace

namespace {

// Shares the helpers but leaves the title form's date function alone, since its test never opens
// the title detail.
class EntryDate : public costtest::CostsFixture {};

TEST_F(EntryDate, TheEntryDateIsEditableOnlyWithoutDueDatesAndMaterialItems)
{
    // Two invoices of company 1 whose NF-e is not authorised; the first one loses its items.
    auto candidata = [&](double depois) {
        // The left join keeps invoices with no NF-e, and NVL turns their null situation into X so
        // that the comparison with A does not drop them. Only keys above depois count, which lets
        // a second call find the next invoice.
        return number("SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA N LEFT JOIN NORVA_NFE.NOTA_FISCAL NF "
                      "ON NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.ORIGEM = 'M' AND N.CODIGO_EMPRESA = 1 AND N.SITUACAO = 'F' "
                      "AND NVL(NF.SITUACAO, 'X') <> 'A' AND N.SEQUENCIAL_NOTA_ENTRADA > :1 AND N.SEQUENCIAL_NOTA_ENTRADA IN "
                      "(SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.ITEM_ENTRADA WHERE CODIGO_MATERIAL IS NOT NULL)",
                      {Value(depois)});
    };
    const double nota = candidata(0);
    // Starting after the first key makes this a different invoice, which keeps its material items.
    const double comMaterial = candidata(nota);
    ASSERT_GT(nota, 0);
    ASSERT_GT(comMaterial, 0);
    // With items and due dates cleared, the title added below is the only one of the tested
    // conditions that can lock the date.
    exec("DELETE FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    exec("DELETE FROM NORVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    const double chave = tituloDe(nota, "M");
    // With the title first, then without: the same invoice must change from locked to editable
    // when the title is deleted.
    for (bool comTitulo : {true, false}) {
        SCOPED_TRACE(comTitulo);
        if (!comTitulo) exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(chave)});
        open(nota, [&](TF_NotasEntradaDetalhe& d) {
            EXPECT_EQ(d.DBDateEdit3->isEnabled(), !comTitulo);
            d.Nota().Cancel();
            d.Close();
        });
    }
    // An item of a material locks it too.
    exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(comMaterial)});
    // Due dates are removed here as well, so the material item alone has to keep the field locked.
    exec("DELETE FROM NORVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(comMaterial)});
    open(comMaterial, [&](TF_NotasEntradaDetalhe& d) {
        EXPECT_FALSE(d.DBDateEdit3->isEnabled());
        d.Nota().Cancel();
        d.Close();
    });
}

}  // namespace
