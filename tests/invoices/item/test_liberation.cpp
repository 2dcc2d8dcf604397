// The item form through the invoice detail: a value typed by hand under its liberation box
// survives saving and reopening, unticking its box recomputes it; the average cost and the
// DIFAL follow what the clerk types.

#include "DetailFixture.h"

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "platform/data/Errors.h"

#include <cmath>
#include <cstdio>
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
    // The invoice without discount, expenses or freight to share among its items, listed again.
    void semRateiosDaNota()
    {
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, FRETE = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
             {key});
        nota().Close();
        nota().Open();
        ASSERT_TRUE(nota().Locate("SEQUENCIAL_NOTA_ENTRADA", {key}));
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
    semRateiosDaNota();
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET VALOR_MERCADORIA = 200, QUANTIDADE_UND = 4, VALOR_IPI = 0, IPI = 0, CREDITA_IPI = 0,"
         " CREDITA_PIS = 0, CREDITA_COFINS = 0, VALOR_ICMS_ST = 0, CREDITA_ICMS_ST = 0, CREDITA_DIFERENCIAL_ALIQUOTA = 0,"
         " PERCENTUAL_DESCONTO = 0, VALOR_DESCONTO = 0, PERCENTUAL_ACRESCIMO = 0, VALOR_ACRESCIMO = 0, CREDITA_ICMS = 1"
         " WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {seq});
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

struct DifalCase {
    const char* name;
    double cfop;
    bool tab;                               // the DIFAL tab shown
    double origem, diferencial, valor;      // origin rate, rate difference, DIFAL value
};

TEST_F(Liberation, TheDifalFollowsTheIcmsSituationAndRateTypedAndAnIssqnServiceOwesNone)
{
    // Single base: the DIFAL is the ICMS base times the internal rate less the origin's; the
    // base is the goods value alone.
    semRateiosDaNota();
    exec("UPDATE NORVA_MAT.FORNECEDOR SET FORMA_CALCULO_DIFAL = 'U' WHERE CODIGO_FORNECEDOR = :1",
         {nota().FieldByName("CODIGO_FORNECEDOR").AsFloat()});
    exec("UPDATE NORVA_FIS.CLASSIFICACAO_FISCAL SET POSSUI_EXCECAO_REGRA_DIFAL = 0");
    const DifalCase cases[] = {
        // 17 % here, 12 % charged by the origin: 5 % of 1.000,00
        {"interstate purchase", 2102, true, 12, 5, 50},
        {"service taxed by the ISSQN", 2933, false, 0, 17, 0},
    };
    for (const DifalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Bought untaxed (040), so the whole 17 % was owed.
        exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET CODIGO_NATUREZA_OPERACAO = :1, CODIGO_SITUACAO_TRIBUTARIA = '040', ICMS = 0,"
             " CODIGO_BASE_CREDITO = (SELECT MIN(CODIGO_BASE_CREDITO) FROM NORVA_FIS.BASE_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = :1),"
             " CODIGO_TIPO_CREDITO = (SELECT MIN(CODIGO_TIPO_CREDITO) FROM NORVA_FIS.TIPO_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = :1),"
             " VALOR_ICMS_NFE = 0, VALOR_MERCADORIA = 1000, BASE_CALCULO_ICMS = 1000, ALIQUOTA_ESTADO_ORIGEM = 0,"
             " ALIQUOTA_ICMS_INTERNO = 17, DIFERENCIAL_ALIQUOTA = 17, BASE_DIFERENCIAL_ALIQUOTA = 1000,"
             " VALOR_DIFERENCIAL_ALIQUOTA = 170, LIBERA_BASE_DIF_ALIQUOTA = 0, TRIBUTACAO_ALTERADA_MANUAL = 0,"
             " ID_CLASSIFICACAO_FISCAL = NVL(ID_CLASSIFICACAO_FISCAL, (SELECT MIN(ID_CLASSIFICACAO_FISCAL) FROM NORVA_FIS.CLASSIFICACAO_FISCAL))"
             " WHERE SEQUENCIAL_ITEM_ENTRADA = :2",
             {c.cfop, seq});
        onItem([&](TF_NotasEntradaDetalheItem& f, data::Query& q) {
            EXPECT_EQ(f.TabDifal->TabVisible(), c.tab);
            // The clerk corrects the situation to 000 at 12 % (typing puts the row in edit).
            if (q.State() == data::DataSetState::Browse) q.Edit();
            f.SetActiveControl(f.DBEdit23);
            q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("000");
            f.DBEdit23Exit(f.DBEdit23);
            f.DBEdit18Enter(f.DBEdit18);
            q.FieldByName("ICMS").SetAsFloat(12);
            f.DBEdit18Exit(f.DBEdit18);
            EXPECT_NEAR(q.FieldByName("ALIQUOTA_ESTADO_ORIGEM").AsFloat(), c.origem, 1e-9);
            EXPECT_NEAR(q.FieldByName("DIFERENCIAL_ALIQUOTA").AsFloat(), c.diferencial, 1e-9);
            EXPECT_EQ(std::llround(q.FieldByName("VALOR_DIFERENCIAL_ALIQUOTA").AsFloat() * 100), std::llround(c.valor * 100));
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        EXPECT_EQ(std::llround(item("VALOR_DIFERENCIAL_ALIQUOTA") * 100), std::llround(c.valor * 100));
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
