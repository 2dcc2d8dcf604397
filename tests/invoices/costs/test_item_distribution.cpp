// The item form's "Distribuição Financeira": the item's rows and totals opened with the form,
// the check that the rows add up to the item's value, and the checks of a row edited in the
// item cost-object dialog.

#include "CostsFixture.h"

#include "invoices/U_NotasEntradaDetalheItem.h"
#include "invoices/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

#include "platform/data/Errors.h"
#include "platform/ui/Menus.h"

#include <cmath>

namespace {

using costtest::data::Value;
namespace data = costtest::data;
namespace ui = costtest::ui;
using invoices::TF_NotasEntradaDetalhe;
using invoices::TF_NotasEntradaDetalheItem;
using invoices::TF_NotasEntradaDetalheItemObjetoCustoDetalhe;

// Tests how an item's value is split into cost rows, through the item form and the dialog that
// edits one row. The constructor picks one item and gives it a known amount, esperado, before each
// test; linha stores rows for it. abreItem then opens the invoice form, moves to the item and runs
// the test's steps inside the modal item form, with the row dialog nested one level deeper.
// Handlers are therefore registered before the click that opens their form. abreItem cancels the
// item's edit at the end, so rows found afterwards were stored on their own.
class ItemDistribution : public costtest::CostsFixture {
protected:
    // The order counts: the item is chosen first, its invoice is brought to known values, the list
    // is reopened on them, and only then is the expected amount read. The item needs a material
    // because linha copies it into the rows.
    ItemDistribution()
    {
        // The flag starts at 0 in every category, so the test that depends on it sets 1 for its
        // own invoice's category.
        exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 0");
        item = number("SELECT MIN(I.SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA I JOIN NORVA_MAT.NOTA_ENTRADA N "
                      "ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA WHERE N.ORIGEM = 'M' AND N.CODIGO_EMPRESA = 1 "
                      "AND I.CODIGO_MATERIAL IS NOT NULL AND I.VALOR_MERCADORIA > 0 AND I.VALOR_TOTAL > 0");
        nota = number("SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {Value(item)});
        // No invoice discount: the item's amount is its total, freight and expenses.
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET DESCONTOS = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
        exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET VALOR_FRETE = 10, DESPESAS_ACESSORIAS = 5 WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
             {Value(item)});
        exec("DELETE FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
        reabreLista();
        // The 15 is the freight of 10 and the expenses of 5 set above. An item with a total of
        // 200.00 thus has 215.00 to distribute.
        esperado = number("SELECT VALOR_TOTAL + 15 FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {Value(item)});
    }
    // A distribution row of the item, stored.
    void linha(double id, double empenho, double objeto, double valor)
    {
        // The key columns and the material are copied from the item itself, so the row matches it.
        // If the item were not found, the SELECT would give no row and nothing would be stored.
        exec("INSERT INTO NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
             "SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) "
             "SELECT :1, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, :2, :3, :4 "
             "FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :5",
             {Value(id), Value(empenho), Value(objeto), Value(valor), Value(item)});
    }
    // Opens the item form on the item and runs the steps while it is shown.
    void abreItem(const std::function<void(TF_NotasEntradaDetalheItem&)>& steps)
    {
        bool aberto = false;
        dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form& f) {
            aberto = true;
            steps(static_cast<TF_NotasEntradaDetalheItem&>(f));
            static_cast<TF_NotasEntradaDetalheItem&>(f).MainTable->Cancel();
        });
        open(nota, [&](TF_NotasEntradaDetalhe& d) {
            // The button works on the current record, so the cursor has to be on the item first. A
            // failed ASSERT leaves only the lambda, and the check of aberto then reports that the
            // steps never ran.
            ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {Value(item)}));
            d.b_modifica_item->Click();
            d.Nota().Cancel();
            d.Close();
        });
        ASSERT_TRUE(aberto);
    }
    static bool confere(TF_NotasEntradaDetalheItem& f)
    {
        // Abort is the refusal of the check. Other exceptions pass on, so a failing query is not
        // mistaken for rows that do not add up.
        try {
            f.Verifica_Rateio();
            return true;
        } catch (const data::Abort&) {
            return false;
        }
    }
    double item = 0, nota = 0, esperado = 0;
};

TEST_F(ItemDistribution, TheFormOpensTheItemsRowsAndTotals)
{
    linha(7001, 3102, 1, 40);
    linha(7002, 3103, 2, 2.5);
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_EQ(f.Q_Objeto_Custo_Empenho.RecordCount(), 2);
        EXPECT_EQ(f.Q_Objeto_Custo_Empenho.FieldByName("DESCRICAO_EMPENHO").AsString(), "MATERIAL DE CONSUMO");
        EXPECT_TRUE(f.b_modify_obj_custo_empenho->isEnabled());
        ASSERT_FALSE(f.Q_Total_Custo.IsEmpty());
        // 40 + 2.5 is 42.50, or 4250 cents, and the rest is esperado less 42.5. Both sides are
        // rounded to cents so that binary fractions do not matter.
        EXPECT_EQ(std::llround(f.Q_Total_Custo.FieldByName("VALOR_DISTRIBUIDO").AsFloat() * 100), 4250);
        EXPECT_EQ(std::llround(f.Q_Total_Custo.FieldByName("A_DISTRIBUIR").AsFloat() * 100), std::llround((esperado - 42.5) * 100));
        EXPECT_EQ(f.DBGrid1->Columns().size(), 6u);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(ItemDistribution, TheRowsMustAddUpToTheItemToTheCent)
{
    struct Caso { const char* nome; double diferenca; bool confere; };
    // An item without rows is refused here, unlike an invoice without rows, which is saved. A cent
    // either way is refused too, so the comparison has no tolerance.
    for (const Caso& c : {Caso{"none", 0, false}, Caso{"exact", 0, true}, Caso{"a cent short", -0.01, false},
                          Caso{"a cent over", 0.01, false}}) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
        if (std::string(c.nome) != "none") {
            linha(7001, 3102, 1, 10);
            // The second row makes up the sum: with esperado at 215.00 it is 205.00 in the exact
            // case and 204.99 a cent short. Rounding removes the residue of the subtraction.
            linha(7002, 3103, 2, std::round((esperado - 10 + c.diferenca) * 100) / 100);
        }
        dialogs.Clear();
        abreItem([&](TF_NotasEntradaDetalheItem& f) {
            EXPECT_EQ(confere(f), c.confere);
            if (!c.confere) {
                EXPECT_TRUE(mostrou("O total do rateio custo ( ")) << dialogs.Texts().join("\n").toStdString();
                EXPECT_EQ(f.MainTable->State(), data::DataSetState::Edit);
            }
        });
    }
}

// An item without rows gets its first one through the grid's menu (Ins), offered what is left
// to distribute; saved, the rows add up and the form may close.
TEST_F(ItemDistribution, AFirstRowIsAddedFromTheGridsMenuWithWhatIsLeftToDistribute)
{
    exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = "
         "(SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1)", {Value(nota)});
    double oferecido = 0;
    dialogs.OnModal("F_NotasEntradaDetalheItemObjetoCustoDetalhe", [&](ui::Form& f) {
        auto& dlg = static_cast<TF_NotasEntradaDetalheItemObjetoCustoDetalhe&>(f);
        data::Query& row = *dlg.MainTable;
        EXPECT_EQ(row.State(), data::DataSetState::Insert);
        oferecido = row.FieldByName("VALOR").AsFloat();
        row.FieldByName("CODIGO_EMPENHO").SetAsFloat(3104);
        row.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(3);
        // Setting a field by code does not leave its edit, so the exit checks are called by hand
        // before the save.
        dlg.DBEdit2->OnExit(dlg.DBEdit2);
        dlg.DBEdit1->OnExit(dlg.DBEdit1);
        dlg.B_Grava->Click();
    });
    bool confereDepois = false;
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_TRUE(f.TabSheet2->TabVisible());
        // The box of a direct application, ticked and unticked, never hides what closing checks.
        for (bool ticked : {true, false}) {
            f.CheckBox1->SetChecked(ticked);
            // The click handler is called directly, so the test does not depend on whether
            // SetChecked raises the event.
            f.CheckBox1Click(f.CheckBox1);
            EXPECT_TRUE(f.TabSheet2->TabVisible());
        }
        // Without rows the check refuses and there is nothing to modify. After the first row both
        // turn round, which shows that the form reads its rows again.
        EXPECT_FALSE(confere(f));
        EXPECT_FALSE(f.b_modify_obj_custo_empenho->isEnabled());
        // IsShortCut does more than look the key up: it runs the matching menu item, so the dialog
        // opens, saves and closes before it returns.
        ASSERT_TRUE(f.PopupMenu2->IsShortCut(ui::shortCut("Ins")));
        EXPECT_EQ(f.Q_Objeto_Custo_Empenho.RecordCount(), 1);
        EXPECT_TRUE(f.b_modify_obj_custo_empenho->isEnabled());
        confereDepois = confere(f);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // With no other rows the offer is the item's full amount, which is why saving it unchanged
    // makes the check pass.
    EXPECT_EQ(std::llround(oferecido * 100), std::llround(esperado * 100));
    EXPECT_TRUE(confereDepois);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                     "AND CODIGO_EMPENHO = 3104 AND CODIGO_OBJETO_CUSTO = 3", {Value(nota)}), 1);
}

TEST_F(ItemDistribution, AnItemWithoutGoodsValueIsNotChecked)
{
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET VALOR_MERCADORIA = 0 WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {Value(item)});
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        // The item has no rows, which the check would refuse for an item with goods value, so
        // passing shows that it is skipped. The zero is also set in the open record, so that it
        // holds whatever opening the form did to it.
        f.MainTable->FieldByName("VALOR_MERCADORIA").SetAsFloat(0);
        EXPECT_TRUE(confere(f));
    });
}

TEST_F(ItemDistribution, ARowsBudgetAndCostObjectAreCheckedAndAValidRowIsSaved)
{
    linha(7001, 3102, 1, 40);
    struct Caso { const char* calculo; double empenho, objeto; const char* mensagem; };
    const std::vector<Caso> casos = {
        // Budget 3199 is inactive and linked to no cost object of the user.
        {"", 3199, 1, "Empenho não cadastrado ou não permitido para o usuário!"},
        // Cost object 7 is not linked to budget 3101 in the company.
        {"", 3101, 7, "Objeto Custo não cadastrado ou não permitido para o usuário!"},
        // The cost method keeps the permission checks.
        {"METODO_C", 3199, 1, "Empenho não cadastrado ou não permitido para o usuário!"},
        {"METODO_C", 3101, 7, "Objeto Custo não cadastrado ou não permitido para o usuário!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.calculo) + " " + c.mensagem);
        exec("UPDATE NORVA.CONFIG_NORVA SET CALCULO_FATURAMENTO = :1", {Value(c.calculo)});
        dialogs.Clear();
        dialogs.OnModal("F_NotasEntradaDetalheItemObjetoCustoDetalhe", [&](ui::Form& f) {
            auto& dlg = static_cast<TF_NotasEntradaDetalheItemObjetoCustoDetalhe&>(f);
            data::Query& row = *dlg.MainTable;
            EXPECT_EQ(row.State(), data::DataSetState::Edit);
            row.FieldByName("CODIGO_EMPENHO").SetAsFloat(c.empenho);
            row.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(c.objeto);
            auto sai = [](ui::DBEdit* e) {
                try {
                    e->OnExit(e);
                    return true;
                } catch (const data::Abort&) {
                    return false;
                }
            };
            // Either edit may refuse. The && stops at the first refusal, so DBEdit1 is tried only
            // after DBEdit2 has passed.
            EXPECT_FALSE(sai(dlg.DBEdit2) && sai(dlg.DBEdit1));
            EXPECT_TRUE(mostrou(c.mensagem)) << dialogs.Texts().join("\n").toStdString();
            // The refused budget stays in the field for the user to correct; it is not reset to
            // the stored 3102.
            EXPECT_EQ(row.FieldByName("CODIGO_EMPENHO").AsFloat(), c.empenho);
            f.Close();
        });
        dialogs.Answer(ui::mrNo);   // the dialog's "save the changes?"
        abreItem([&](TF_NotasEntradaDetalheItem& f) { f.b_modify_obj_custo_empenho->Click(); });
    }
    // A budget and cost object the user may use are saved with the dialog.
    dialogs.OnModal("F_NotasEntradaDetalheItemObjetoCustoDetalhe", [&](ui::Form& f) {
        // This handler is registered for the same dialog name and has to take the place of the
        // loop's, which expects a refusal.
        auto& dlg = static_cast<TF_NotasEntradaDetalheItemObjetoCustoDetalhe&>(f);
        data::Query& row = *dlg.MainTable;
        row.FieldByName("CODIGO_EMPENHO").SetAsFloat(3104);
        row.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(3);
        row.FieldByName("VALOR").SetAsFloat(55.5);
        dlg.DBEdit2->OnExit(dlg.DBEdit2);
        dlg.DBEdit1->OnExit(dlg.DBEdit1);
        dlg.B_Grava->Click();
    });
    abreItem([&](TF_NotasEntradaDetalheItem& f) { f.b_modify_obj_custo_empenho->Click(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // The row keeps its id 7001, so the dialog changed it in place, and the change outlives the
    // cancelled edit of the item.
    EXPECT_EQ(number("SELECT CODIGO_EMPENHO FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 7001"), 3104);
    EXPECT_DOUBLE_EQ(number("SELECT VALOR FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 7001"), 55.5);
}

TEST_F(ItemDistribution, UnderTheUnifiedChartARowsCostObjectMustBeOneOfItsAccount)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET PLANO_CONTAS_UNIFICADO = 1");
    // Budget 3102's account takes cost objects 2 and 5 only.
    linha(7001, 3102, 1, 40);
    bool recusou = false;
    dialogs.OnModal("F_NotasEntradaDetalheItemObjetoCustoDetalhe", [&](ui::Form& f) {
        auto& dlg = static_cast<TF_NotasEntradaDetalheItemObjetoCustoDetalhe&>(f);
        data::Query& row = *dlg.MainTable;
        row.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(1);
        try {
            row.Post();
        } catch (const data::Abort&) {
            recusou = true;
        }
        // The refused post leaves the row in edit, so the second try with object 2 needs no new
        // Edit call.
        EXPECT_EQ(row.State(), data::DataSetState::Edit);
        row.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(2);
        EXPECT_NO_THROW(row.Post());
        // Drops the posted change while it is still cached, so nothing is written to the database.
        row.CancelUpdates();
        f.Close();
    });
    abreItem([&](TF_NotasEntradaDetalheItem& f) { f.b_modify_obj_custo_empenho->Click(); });
    EXPECT_TRUE(recusou);
    EXPECT_TRUE(mostrou("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "));
}

TEST_F(ItemDistribution, AnAssetOfTheCompanysGroupGivesTheRowItsCostObject)
{
    exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET INFORMAR_EQUIPAMENTO_ITEM = 1");
    // The constructor chose the invoice in company 1; it moves to company 2 here, and the list is
    // reopened so that the form sees the change.
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET CODIGO_EMPRESA = 2 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    reabreLista();
    linha(7001, 3102, 1, 40);
    struct Caso { double bem; const char* mensagem; double objeto; };
    // The invoice is of the branch (2): its head company's (1) and its own assets count.
    const std::vector<Caso> casos = {
        {501, nullptr, 4}, {502, nullptr, 4}, {504, nullptr, 5},
        {503, "ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!", 1},
        {505, "ATENÇÃO: O Bem não foi localizado !", 1},
        {0, "Objeto Custo não cadastrado ou não permitido para o usuário!", 0},
    };
    bool visto = false;
    dialogs.OnModal("F_NotasEntradaDetalheItemObjetoCustoDetalhe", [&](ui::Form& f) {
        visto = true;
        auto& dlg = static_cast<TF_NotasEntradaDetalheItemObjetoCustoDetalhe&>(f);
        EXPECT_FALSE(dlg.pnlbem->isHidden());
        data::Query& row = *dlg.MainTable;
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.bem);
            dialogs.Clear();
            // Each round starts from 1, so a kept value can be told from one taken over from the
            // asset and from the result of the round before.
            row.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(1);
            row.FieldByName("CODIGO_BEM").SetAsFloat(c.bem);
            bool recusou = false;
            try {
                dlg.DBEdit4->OnExit(dlg.DBEdit4);
            } catch (const data::Abort&) {
                recusou = true;
            }
            EXPECT_EQ(recusou, c.mensagem != nullptr);
            if (c.mensagem) EXPECT_TRUE(mostrou(c.mensagem)) << dialogs.Texts().join("\n").toStdString();
            EXPECT_EQ(row.FieldByName("CODIGO_OBJETO_CUSTO").AsFloat(), c.objeto);
        }
        // The rounds changed the row without posting it; cancelling drops those changes before the
        // dialog closes.
        row.Cancel();
        f.Close();
    });
    abreItem([&](TF_NotasEntradaDetalheItem& f) { f.b_modify_obj_custo_empenho->Click(); });
    EXPECT_TRUE(visto);
}

}  // namespace
