// The liberation boxes through the invoice detail: a value typed by hand survives saving and
// reopening; unticking its box recomputes it.

#include "DetailFixture.h"

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "platform/data/Errors.h"

#include <cmath>
#include <functional>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalhe;
using invoices::TF_NotasEntradaDetalheItem;

class Liberation : public invoicetest::DetailFixture {
protected:
    Liberation()
    {
        // The list's first invoice with items; its first item taxed at 12 % on a base of 200.
        const bool found = moveTo([this](data::Query& n) {
            return number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                          {n.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat()}) > 0;
        });
        EXPECT_TRUE(found);
        key = nota().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        seq = number("SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                     {key});
        exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = '000', ICMS = 12, REDUCAO_ICMS = 0,"
             " BASE_CALCULO_ICMS = 200, VALOR_ICMS_NFE = 24, ICMS_DIFERIDO = 0, LIBERADO_VALOR_ICMS_NFE = 0,"
             " TRIBUTACAO_ALTERADA_MANUAL = 0 WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
             {seq});
    }

    // Opens the invoice and its item, runs `act` on the item form and saves the item.
    void onItem(const std::function<void(TF_NotasEntradaDetalheItem&, data::Query&)>& act, bool save = true)
    {
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
            detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
            ASSERT_TRUE(detail->Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {seq}));
            dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
                shown = true;
                act(*invoices::F_NotasEntradaDetalheItem, detail->Q_Item_Entrada);
                try {
                    if (save) invoices::F_NotasEntradaDetalheItem->B_Grava->Click();
                } catch (const data::Abort&) {
                }
            });
            detail->b_modifica_item->Click();
            detail->Cancela();
        });
        detail->AlteraRegistro(nota());
        ASSERT_TRUE(shown);
    }
    // A click as the user makes it: the box has the focus.
    static void userClick(TF_NotasEntradaDetalheItem& f, ui::DBCheckBox* box)
    {
        f.SetActiveControl(box);
        box->click();
    }
    double item(const char* column)
    {
        return number(std::string("SELECT ") + column + " FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                      {seq});
    }

    double key = 0, seq = 0;
};

TEST_F(Liberation, ATypedIcmsValueSurvivesSavingAndReopeningAndUntickingRecomputesIt)
{
    onItem([](TF_NotasEntradaDetalheItem& f, data::Query& q) {
        EXPECT_TRUE(f.DBEdit5->ReadOnly());
        userClick(f, f.chkLiberadoICMS);
        EXPECT_TRUE(f.chkLiberadoICMS->Checked());
        EXPECT_FALSE(f.DBEdit5->ReadOnly());
        q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(77.77);
        // a recomputation that the box does not stop would bring back 24
        f.DBEdit18Enter(nullptr);
        f.DBEdit18Exit(nullptr);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(item("LIBERADO_VALOR_ICMS_NFE"), 1);
    EXPECT_EQ(std::llround(item("VALOR_ICMS_NFE") * 100), 7777);

    onItem([](TF_NotasEntradaDetalheItem& f, data::Query& q) {
        // reopened: the box and the typed value are still there
        EXPECT_TRUE(f.chkLiberadoICMS->Checked());
        EXPECT_FALSE(f.DBEdit5->ReadOnly());
        EXPECT_EQ(std::llround(q.FieldByName("VALOR_ICMS_NFE").AsFloat() * 100), 7777);
        userClick(f, f.chkLiberadoICMS);
        EXPECT_FALSE(f.chkLiberadoICMS->Checked());
        EXPECT_TRUE(f.DBEdit5->ReadOnly());
        EXPECT_EQ(std::llround(q.FieldByName("VALOR_ICMS_NFE").AsFloat() * 100), 2400);
    });
    EXPECT_EQ(item("LIBERADO_VALOR_ICMS_NFE"), 0);
    EXPECT_EQ(std::llround(item("VALOR_ICMS_NFE") * 100), 2400);
}

TEST_F(Liberation, TheAverageCostCreditsTheIcmsValueTypedUnderItsBox)
{
    // Only the goods value and the ICMS credit make the cost: no shares of the invoice, no
    // other tax taken or added.
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, FRETE = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET VALOR_MERCADORIA = 200, QUANTIDADE_UND = 4, VALOR_IPI = 0, IPI = 0, CREDITA_IPI = 0,"
         " CREDITA_PIS = 0, CREDITA_COFINS = 0, VALOR_ICMS_ST = 0, CREDITA_ICMS_ST = 0, CREDITA_DIFERENCIAL_ALIQUOTA = 0,"
         " PERCENTUAL_DESCONTO = 0, VALOR_DESCONTO = 0, PERCENTUAL_ACRESCIMO = 0, VALOR_ACRESCIMO = 0, CREDITA_ICMS = 1"
         " WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {seq});
    nota().Close();
    nota().Open();
    ASSERT_TRUE(nota().Locate("SEQUENCIAL_NOTA_ENTRADA", {key}));
    struct Case {
        const char* name;
        bool freed;
        double typed;
        double unitCost;   // (goods 200 - ICMS credited) / 4 units
    };
    const Case cases[] = {
        {"computed: 12 % of 200", false, 0, (200 - 24) / 4.0},
        {"typed 77,77 under its box", true, 77.77, (200 - 77.77) / 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onItem([&](TF_NotasEntradaDetalheItem& f, data::Query& q) {
            if (!f.cbIcms->Checked()) userClick(f, f.cbIcms);
            if (c.freed && !f.chkLiberadoICMS->Checked()) userClick(f, f.chkLiberadoICMS);
            if (c.freed) {
                f.SetActiveControl(f.DBEdit5);
                q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(c.typed);
                f.DBEdit5Exit(f.DBEdit5);
            }
            EXPECT_NEAR(q.FieldByName("VALOR_UNITARIO").AsFloat(), c.unitCost, 1e-9);
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        EXPECT_NEAR(item("VALOR_UNITARIO"), c.unitCost, 1e-9);
    }
}

TEST_F(Liberation, TheValueBoxOfAnItemWithoutSituationCannotBeTicked)
{
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = NULL WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {seq});
    onItem(
        [](TF_NotasEntradaDetalheItem& f, data::Query& q) {
            userClick(f, f.chkLiberadoICMS);
            EXPECT_FALSE(f.chkLiberadoICMS->Checked());
            EXPECT_TRUE(f.DBEdit5->ReadOnly());
            EXPECT_EQ(q.FieldByName("LIBERADO_VALOR_ICMS_NFE").AsFloat(), 0);
        },
        false);
}

TEST_F(Liberation, UntickingTheBaseBoxByHandRecomputesBaseValueAndUnticksTheValueBox)
{
    onItem([](TF_NotasEntradaDetalheItem& f, data::Query& q) {
        userClick(f, f.chkLiberadaBaseICMS);
        userClick(f, f.chkLiberadoICMS);
        q.FieldByName("BASE_CALCULO_ICMS").SetAsFloat(1);
        q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(1);
        userClick(f, f.chkLiberadaBaseICMS);
        EXPECT_FALSE(f.chkLiberadoICMS->Checked());
        EXPECT_NE(std::llround(q.FieldByName("BASE_CALCULO_ICMS").AsFloat() * 100), 100);
        EXPECT_EQ(std::llround(q.FieldByName("VALOR_ICMS_NFE").AsFloat() * 100),
                  std::llround(q.FieldByName("BASE_CALCULO_ICMS").AsFloat() * 12));
    }, false);
}

}  // namespace
