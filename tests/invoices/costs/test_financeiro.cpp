// The "Financeiro" tab: rows added and changed through the distribution dialog with its
// checks, the rights of changing and deleting a row, the fill from an apportionment table,
// and the distributed total checked when the invoice is saved.

#include "CostsFixture.h"

#include "invoices/U_NotasEntradaDetalheCusto.h"

#include "platform/data/Errors.h"

#include <cmath>

namespace {

using costtest::data::Value;
namespace data = costtest::data;
namespace ui = costtest::ui;
using invoices::F_NotasEntradaDetalheCusto;
using invoices::TF_NotasEntradaDetalhe;
using invoices::TF_NotasEntradaDetalheCusto;

// Tests how an invoice's value is split into cost rows, by working the invoice form and reading
// the stored rows back with SQL. The fixture's helpers pick an invoice with or without rows, sum
// its rows in cents and turn a refused save into false. A test prepares its data, registers a
// handler or an answer for the dialog it expects, then opens the form and clicks; the dialog's
// handler runs inside that click. Counts and sums read after the form is closed show what reached
// the table, not what the form displayed.
class Financeiro : public costtest::CostsFixture {
protected:
    // An invoice of company 1 after the cost-system date, without distribution rows.
    double semDistribuicao()
    {
        // Picks an invoice with neither invoice rows nor item rows, so the amount left to
        // distribute is the full VALOR_TOTAL. NOT IN matches nothing if its subquery returns a
        // null, so both tables must keep the invoice key filled.
        return key("ORIGEM = 'M' AND CODIGO_EMPRESA = 1 AND VALOR_TOTAL > 0 AND DATA_ENTRADA >= DATE '2024-01-01' "
                   "AND SEQUENCIAL_NOTA_ENTRADA NOT IN (SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA_CUSTO) "
                   "AND SEQUENCIAL_NOTA_ENTRADA NOT IN (SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA)");
    }
    // One with the seeded half of its value distributed.
    double comDistribuicao()
    {
        // Invoices with item rows are left out because a row that comes from an item may be
        // deleted but not changed, which would upset the tests that work on the row.
        return key("ORIGEM = 'M' AND CODIGO_EMPRESA = 1 AND VALOR_TOTAL > 0 AND DATA_ENTRADA >= DATE '2024-01-01' "
                   "AND SEQUENCIAL_NOTA_ENTRADA IN (SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA_CUSTO) "
                   "AND SEQUENCIAL_NOTA_ENTRADA NOT IN (SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA)");
    }
    std::int64_t distribuido(double nota)
    {
        // SUM over no rows is null, so NVL turns it into 0. The sum is returned as whole cents,
        // 12.34 becoming 1234, so that tests compare integers and not binary fractions.
        return std::llround(number("SELECT NVL(SUM(VALOR), 0) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                   {Value(nota)}) * 100);
    }
    double linhas(double nota)
    {
        return number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    }
    void valorNota(double nota, double valor)
    {
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2", {Value(valor), Value(nota)});
        reabreLista();
    }
    double titulosDe(double nota)
    {
        return number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    }
    // The change stays on the connection until the next call, so a test that takes a limited user
    // has to put the administrator back before it goes on.
    void asUser(const char* user, int uid) { conn->setUserName(user, uid); }
    // Saves the dialog; false when the save was refused.
    static bool grava(TF_NotasEntradaDetalheCusto& f)
    {
        // Only Abort counts as a refusal. Another exception, such as a database error, passes
        // through and fails the test instead of being taken for a refused save.
        try {
            f.B_Grava->Click();
            return true;
        } catch (const data::Abort&) {
            return false;
        }
    }
};

TEST_F(Financeiro, AnApportionmentTableSpreadsTheValueInCentsThatAddUpExactly)
{
    const double nota = semDistribuicao();
    ASSERT_GT(nota, 0);
    const double total = number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    // The largest case leaves 1000.01, so the total must exceed it for the stored row to have a
    // positive value.
    ASSERT_GT(total, 1000.01);
    // What is left to distribute, a row of the rest already stored.
    struct Caso { double resto; std::vector<double> partes; };
    // The last part takes what the earlier ones leave, which absorbs the rounding: 1000.01 -
    // 333.30 - 333.30 = 333.41, and 0.10 - 0.03 - 0.03 = 0.04.
    for (const Caso& c : {Caso{100.00, {33.33, 33.33, 33.34}}, Caso{0.10, {0.03, 0.03, 0.04}}, Caso{1000.01, {333.30, 333.30, 333.41}}}) {
        SCOPED_TRACE(c.resto);
        exec("DELETE FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
        // The stored row takes the total less the remainder, rounded to cents because subtracting
        // doubles can leave a tiny residue. With a total of 1500.00 and 100.00 left it is 1400.00.
        exec("INSERT INTO NORVA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, "
             "CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (90000, :1, 3102, 1, :2, 'M')",
             {Value(nota), Value(std::round((total - c.resto) * 100) / 100)});
        dialogs.Clear();
        dialogs.Answer(ui::mrYes);
        open(nota, [&](TF_NotasEntradaDetalhe& d) {
            d.Edit2->SetText("1");
            d.SpeedButton12->Click();
            EXPECT_EQ(d.Q_DistribuicaoCusto.RecordCount(), 4);
            EXPECT_EQ(std::llround(d.Q_Total_Custo.FieldByName("A_DISTRIBUIR").AsFloat() * 100), 0);
            // Cancelling ends the edit of the invoice only; the new rows are stored by then, as
            // the sum after the form is closed confirms.
            d.Nota().Cancel();
            d.Close();
        });
        EXPECT_TRUE(mostrou("Deseja incluir a Distribuição Financeira com base na Tabela "));
        EXPECT_EQ(distribuido(nota), std::llround(total * 100));
        std::vector<double> partes;
        data::Query q;
        q.SQL.SetText("SELECT VALOR FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                      "AND ID_NOTA_ENTRADA_CUSTO <> 90000 ORDER BY ID_NOTA_ENTRADA_CUSTO");
        q.ParamByName("1").SetAsFloat(nota);
        q.Open();
        // Rounding to cents and dividing by 100 gives the same double as the literal, 3333 / 100
        // being 33.33, so the vectors can be compared exactly.
        for (; !q.Eof(); q.Next()) partes.push_back(std::round(q.Fields(0).AsFloat() * 100) / 100);
        EXPECT_EQ(partes, c.partes);
    }
}

TEST_F(Financeiro, ATableOfIncompletePercentagesOrAnAnswerNoAddsNothing)
{
    const double nota = semDistribuicao();
    // Table 3 is answered with yes and fails with a database error; table 1, which works in the
    // test above, is answered with no. Both must leave the invoice without rows, not even part of
    // a spread.
    for (auto [tabela, resposta] : {std::pair{"3", ui::mrYes}, std::pair{"1", ui::mrNo}}) {
        SCOPED_TRACE(tabela);
        dialogs.Clear();
        dialogs.Answer(resposta);
        open(nota, [&](TF_NotasEntradaDetalhe& d) {
            d.Edit2->SetText(tabela);
            if (resposta == ui::mrYes) EXPECT_THROW(d.SpeedButton12->Click(), data::DatabaseError);
            else d.SpeedButton12->Click();
            d.Nota().Cancel();
            d.Close();
        });
        EXPECT_EQ(linhas(nota), 0);
    }
}

TEST_F(Financeiro, SavingTheInvoiceChecksTheDistributionWhicheverTabIsActive)
{
    const double nota = comDistribuicao();
    ASSERT_GT(nota, 0);
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.TabSheet9->TabVisible());
        EXPECT_EQ(d.PageControl1->ActivePage(), d.TabSheet1);
        // The seeded rows cover half of the value. The save shows its message, brings the
        // distribution tab to the front and aborts, and the invoice stays in edit so that it can
        // be corrected.
        EXPECT_THROW(d.B_Grava->Click(), data::Abort);
        EXPECT_TRUE(mostrou("O total do rateio custo ( "));
        EXPECT_EQ(d.PageControl1->ActivePage(), d.TabSheet9);
        EXPECT_EQ(d.Nota().State(), data::DataSetState::Edit);
        // One cent short is still short.
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA_CUSTO SET VALOR = (SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA N "
             "WHERE N.SEQUENCIAL_NOTA_ENTRADA = NOTA_ENTRADA_CUSTO.SEQUENCIAL_NOTA_ENTRADA) - 0.01 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
             {Value(nota)});
        // Back to the first tab, so the second refusal is again raised from outside the
        // distribution tab. The update above gives each row the same amount, which fits an invoice
        // with a single row.
        d.PageControl1->SetActivePage(d.TabSheet1);
        EXPECT_THROW(d.B_Grava->Click(), data::Abort);
        // Matched to the cent, the save goes through and closes the form.
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA_CUSTO SET VALOR = VALOR + 0.01 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
        // The row was changed by SQL under the open form, so this save passes only if the check
        // sums the stored rows afresh. It closes the form itself, which is why no Cancel or Close
        // follows.
        d.B_Grava->Click();
        EXPECT_EQ(d.Nota().State(), data::DataSetState::Browse);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Financeiro, AnInvoiceWithoutRowsIsSavedWithoutTheCheck)
{
    const double nota = semDistribuicao();
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        // With no rows the distributed sum is 0 against a positive total, a difference that would
        // be refused if the check ran.
        d.B_Grava->Click();
        EXPECT_FALSE(mostrou("O total do rateio custo ( "));
    });
}

TEST_F(Financeiro, ARowIsCheckedBeforeItIsPostedAndARefusedSaveKeepsWhatWasTyped)
{
    const double nota = semDistribuicao();
    const std::int64_t total =
        std::llround(number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)}) * 100);
    struct Caso { double empenho, objeto; const char* mensagem; };
    // The first two pairs fail as a combination of budget and cost object, the third because of
    // the budget's group. Budget 3102 is accepted below with object 5, so the first case fails by
    // its object.
    const std::vector<Caso> recusados = {
        {3102, 99, "Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"},
        {3101, 7, "Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"},
        {3150, 1, "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"},
    };
    bool visto = false;
    // Registered before the form opens, because the dialog is shown and finished inside the click
    // on b_AdicionaCusto. The flag visto catches a dialog that never came up, when none of these
    // checks would run.
    dialogs.OnModal("F_NotasEntradaDetalheCusto", [&](ui::Form& f) {
        visto = true;
        auto& dlg = static_cast<TF_NotasEntradaDetalheCusto&>(f);
        data::Query& linha = *dlg.MainTable;
        EXPECT_EQ(linha.State(), data::DataSetState::Insert);
        // The new row is offered what is left to distribute, here the whole total because the
        // invoice has no rows.
        EXPECT_EQ(std::llround(linha.FieldByName("VALOR").AsFloat() * 100), total);
        EXPECT_EQ(linha.FieldByName("ORIGEM").AsString(), "M");
        // The exit checks of the edits stay quiet: these are the checks of the post itself.
        dlg.vchecaFormShow = false;
        for (const Caso& c : recusados) {
            SCOPED_TRACE(c.mensagem);
            // The first two cases share one message, so without this the second could pass on the
            // text of the first.
            dialogs.Clear();
            linha.FieldByName("CODIGO_EMPENHO").SetAsFloat(c.empenho);
            linha.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(c.objeto);
            linha.FieldByName("VALOR").SetAsFloat(12.34);
            EXPECT_FALSE(grava(dlg));
            EXPECT_TRUE(mostrou(c.mensagem)) << dialogs.Texts().join("\n").toStdString();
            // A refused post leaves the row in insert with its values, so the user can correct it.
            // The next round writes to the same row and depends on this state.
            EXPECT_EQ(linha.State(), data::DataSetState::Insert);
            EXPECT_EQ(linha.FieldByName("CODIGO_EMPENHO").AsFloat(), c.empenho);
            EXPECT_EQ(linha.FieldByName("CODIGO_OBJETO_CUSTO").AsFloat(), c.objeto);
            EXPECT_DOUBLE_EQ(linha.FieldByName("VALOR").AsFloat(), 12.34);
        }
        EXPECT_EQ(linhas(nota), 0);
        linha.FieldByName("CODIGO_EMPENHO").SetAsFloat(3102);
        linha.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(5);
        linha.FieldByName("CONTA").Clear();
        EXPECT_TRUE(grava(dlg));
    });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        d.b_AdicionaCusto->Click();
        EXPECT_EQ(d.Q_DistribuicaoCusto.RecordCount(), 1);
        EXPECT_EQ(std::llround(d.Q_Total_Custo.FieldByName("VALOR_DISTRIBUIDO").AsFloat() * 100), 1234);
        d.Nota().Cancel();
        d.Close();
    });
    EXPECT_TRUE(visto);
    EXPECT_EQ(linhas(nota), 1);
    EXPECT_EQ(distribuido(nota), 1234);
}

TEST_F(Financeiro, AFullyDistributedInvoiceTakesNoFurtherRow)
{
    const double nota = comDistribuicao();
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA_CUSTO SET VALOR = (SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA N "
         "WHERE N.SEQUENCIAL_NOTA_ENTRADA = NOTA_ENTRADA_CUSTO.SEQUENCIAL_NOTA_ENTRADA) WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
         {Value(nota)});
    // Fails the test if the dialog opens, as the balance has to be checked before it is shown.
    dialogs.OnModal("F_NotasEntradaDetalheCusto", [&](ui::Form&) { ADD_FAILURE() << "dialog opened"; });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        click(d.b_AdicionaCusto);
        d.Nota().Cancel();
        d.Close();
    });
    EXPECT_TRUE(mostrou("Não há mais Saldo a ser Distribuído!!!"));
}

TEST_F(Financeiro, ChangingOrDeletingARowTakesTheUsersRights)
{
    const double nota = comDistribuicao();
    struct Caso { const char* usuario; int uid; double aprovacao; const char* situacao; const char* mensagem; };
    // The first user lacks the right itself, with approval switched off. The second is stopped by
    // the state of the title, A or V, with approval switched on.
    const std::vector<Caso> casos = {
        {"CARLOS.LIMA", 2, 0, "N", "Usuário não possui permissão para %1 a Distribuição Financeira !"},
        {"JOAO.PEREIRA", 4, 1, "A", "Usuário não possui permissão para %1 a Distribuição Financeira de Títulos Aprovados ou Vistados !"},
        {"JOAO.PEREIRA", 4, 1, "V", "Usuário não possui permissão para %1 a Distribuição Financeira de Títulos Aprovados ou Vistados !"},
    };
    dialogs.OnModal("F_NotasEntradaDetalheCusto", [&](ui::Form&) { ADD_FAILURE() << "dialog opened"; });
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + " " + c.situacao);
        exec("UPDATE NORVA.CONFIG_NORVA SET APROVACAO_PAGAMENTO = :1", {Value(c.aprovacao)});
        if (titulosDe(nota) == 0) tituloDe(nota, "M");
        exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = :1, ORIGEM = 'M' WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
             {Value(c.situacao), Value(nota)});
        open(nota, [&](TF_NotasEntradaDetalhe& d) {
            // Without a current row the clicks would prove nothing about rights. A failed ASSERT
            // leaves this lambda only, not the whole test.
            ASSERT_FALSE(d.Q_DistribuicaoCusto.IsEmpty());
            // The user changes after the form is open and changes back before it closes, so the
            // limited rights apply to the two clicks alone.
            asUser(c.usuario, c.uid);
            for (const char* acao : {"alterar", "excluir"}) {
                dialogs.Clear();
                click(QString(acao) == "alterar" ? d.b_ModificaCusto : d.b_ExcluiCusto);
                EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem).arg(acao))) << dialogs.Texts().join("\n").toStdString();
            }
            asUser("NORVA$ADMIN", 1);
            d.Nota().Cancel();
            d.Close();
        });
        EXPECT_GT(linhas(nota), 0);
    }
}

TEST_F(Financeiro, ARowMadeFromAnItemDistributionIsDeletedHereButNotChanged)
{
    const double nota = comDistribuicao();
    // Copies the invoice's row into the item table with the same budget, cost object and value,
    // which makes it count as coming from an item. The fixed id 5000 allows for one row.
    exec("INSERT INTO NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, "
         "CODIGO_OBJETO_CUSTO, VALOR) SELECT 5000, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR "
         "FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
         {Value(nota)});
    dialogs.OnModal("F_NotasEntradaDetalheCusto", [&](ui::Form&) { ADD_FAILURE() << "dialog opened"; });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        click(d.b_ModificaCusto);
        EXPECT_TRUE(mostrou("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição do item."));
        dialogs.Answer(ui::mrYes);
        d.b_ExcluiCusto->Click();
        EXPECT_TRUE(d.Q_DistribuicaoCusto.IsEmpty());
        d.Nota().Cancel();
        d.Close();
    });
    EXPECT_EQ(linhas(nota), 0);
}

TEST_F(Financeiro, AFailedInvoiceSaveBeforeAChangeKeepsTheTypedInvoiceAndStillOpensTheRow)
{
    const double nota = comDistribuicao();
    // The click on b_ModificaCusto first saves the invoice through this routine. Raising error
    // 20001 here makes that save fail, and the dialog must still open afterwards.
    replaceRoutine("NORVA_MAT.ATUALIZA_NOTA_ENTRADA", [](platform::data::RoutineCall&) {
        platform::data::DatabaseError::raise(20001, "Falha ao atualizar a nota.");
    });
    bool aberto = false;
    dialogs.OnModal("F_NotasEntradaDetalheCusto", [&](ui::Form& f) {
        aberto = true;
        f.Close();
    });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        d.Nota().Edit();
        d.Nota().FieldByName("OBSERVACOES").SetAsString("digitado pelo usuário");
        d.b_ModificaCusto->Click();
        EXPECT_EQ(d.Nota().FieldByName("OBSERVACOES").AsString(), "digitado pelo usuário");
        EXPECT_EQ(d.Nota().State(), data::DataSetState::Edit);
        d.Nota().Cancel();
        d.Close();
    });
    EXPECT_TRUE(aberto);
    const auto* m = primeiraMensagem();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->caption, "Atenção");
    EXPECT_TRUE(m->text.contains("Falha ao atualizar a nota.")) << m->text.toStdString();
}

TEST_F(Financeiro, NoRowIsAddedNorTableAppliedBeforeTheCostSystemsDate)
{
    const double nota = semDistribuicao();
    exec("UPDATE NORVA.CONFIG_NORVA SET DATA_SISTEMA_CUSTO_NE = DATE '2099-01-01'");
    dialogs.OnModal("F_NotasEntradaDetalheCusto", [&](ui::Form&) { ADD_FAILURE() << "dialog opened"; });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        click(d.b_AdicionaCusto);
        d.Edit2->SetText("1");
        click(d.SpeedButton12);
        d.Nota().Cancel();
        d.Close();
    });
    // Two equal texts are expected, one from the new row and one from the table, so neither click
    // may be refused in silence.
    EXPECT_EQ(dialogs.Texts().count("Data de Entrada menor que a Data do Sistema de Custo!!!"), 2);
    EXPECT_EQ(linhas(nota), 0);
}

TEST_F(Financeiro, AnAccountWithChildAccountsIsRefused)
{
    const double nota = semDistribuicao();
    bool visto = false;
    dialogs.OnModal("F_NotasEntradaDetalheCusto", [&](ui::Form& f) {
        visto = true;
        auto& dlg = static_cast<TF_NotasEntradaDetalheCusto&>(f);
        dlg.vchecaFormShow = false;
        data::Query& linha = *dlg.MainTable;
        linha.FieldByName("CODIGO_EMPENHO").SetAsFloat(3102);
        linha.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(5);
        // Account 3 has accounts below it and 987654 is not a known account. Each has its own
        // message, and both are refused before the row is stored.
        for (auto [conta, mensagem] : {std::pair{3.0, "Conta Contábil não é do último nível !"},
                                       std::pair{987654.0, "Conta Contábil inválida !"}}) {
            dialogs.Clear();
            linha.FieldByName("CONTA").SetAsFloat(conta);
            EXPECT_FALSE(grava(dlg));
            EXPECT_TRUE(mostrou(mensagem)) << dialogs.Texts().join("\n").toStdString();
        }
        linha.FieldByName("CONTA").SetAsFloat(3102);
        EXPECT_TRUE(grava(dlg));
    });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        d.b_AdicionaCusto->Click();
        d.Nota().Cancel();
        d.Close();
    });
    EXPECT_TRUE(visto);
    // The dialog takes the account's number, CONTA, but the row stores its key
    // CODIGO_CONTA_CONTABIL, so the expected value is looked up.
    EXPECT_EQ(number("SELECT CODIGO_CONTA_CONTABIL FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)}),
              number("SELECT CODIGO_CONTA_CONTABIL FROM NORVA_FIS.CONTA_CONTABIL WHERE CONTA = 3102"));
}

TEST_F(Financeiro, UnderTheUnifiedChartABudgetWithOneCostObjectFixesIt)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET PLANO_CONTAS_UNIFICADO = 1");
    const double nota = semDistribuicao();
    // Budget 3103's account has a cost centre and exactly one cost object; 3101's has no centre.
    const double unico = number("SELECT MIN(CO.CODIGO_OBJETO_CUSTO) FROM NORVA_FIS.CONTA_CONTABIL CC "
                                "JOIN NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO ON CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL "
                                "WHERE CC.CONTA = 3103");
    // MIN would hide a second cost object, so the test first makes sure there is exactly one.
    ASSERT_EQ(number("SELECT COUNT(*) FROM NORVA_FIS.CONTA_CONTABIL CC JOIN NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO "
                     "ON CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL WHERE CC.CONTA = 3103"),
              1);
    bool visto = false;
    dialogs.OnModal("F_NotasEntradaDetalheCusto", [&](ui::Form& f) {
        visto = true;
        auto& dlg = static_cast<TF_NotasEntradaDetalheCusto&>(f);
        EXPECT_TRUE(dlg.Panel1->isHidden());
        EXPECT_EQ(dlg.Label1->Caption(), "Conta Contábil");
        data::Query& linha = *dlg.MainTable;
        // With one possible cost object the method fills the field, then locks the edit and the
        // button so that no other can be chosen.
        dlg.verifica_conta_contabil(3103);
        EXPECT_EQ(linha.FieldByName("CODIGO_OBJETO_CUSTO").AsFloat(), unico);
        EXPECT_FALSE(dlg.b_ObjetoCusto->isEnabled());
        EXPECT_TRUE(dlg.DBEdit1->ReadOnly());
        EXPECT_EQ(linha.FieldByName("CONTA").AsFloat(), 3103);
        // Runs after 3103 so that the field is filled; it has to be emptied, not left with the
        // object of the previous account.
        dlg.verifica_conta_contabil(3101);
        EXPECT_TRUE(linha.FieldByName("CODIGO_OBJETO_CUSTO").IsNull());
        EXPECT_TRUE(dlg.DBEdit1->ReadOnly());
        linha.Cancel();
        f.Close();
    });
    open(nota, [&](TF_NotasEntradaDetalhe& d) {
        d.b_AdicionaCusto->Click();
        d.Nota().Cancel();
        d.Close();
    });
    EXPECT_TRUE(visto);
}

}  // namespace
