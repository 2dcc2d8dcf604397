// The item form's roundings and money values, on an item row built by hand.

#include "support/ErpFixture.h"

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "platform/data/Query.h"
#include "platform/ui/Form.h"

#include <initializer_list>
#include <utility>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalheItem;

class Item : public testsupport::ErpFixture {
protected:
    Item() { form = ui::CreateForm<TF_NotasEntradaDetalheItem>(nullptr); }
    ~Item() override { form->Free(); }

    // The form's item: one row selected from DUAL with the given numbers.
    void abre(const char* select, std::initializer_list<std::pair<const char*, double>> valores)
    {
        q.Close();
        q.SQL.SetText(select);
        for (const auto& [nome, valor] : valores) q.ParamByName(nome).SetAsFloat(valor);
        q.CachedUpdates = true;
        q.Open();
        form->MainTable = &q;
    }
    // One item row with the given quantity, unit price, discount %, discount value, goods value.
    void row(double qtde, double unit, double perc, double desc, double mercadoria)
    {
        abre("SELECT :q QUANTIDADE_CONVERSAO, :u VALOR_UNITARIO_ITEM, :p PERCENTUAL_DESCONTO_ITEM, :d VALOR_DESCONTO_ITEM,"
             " :m VALOR_MERCADORIA, 2.0 VALOR_IPI, 0.5 VALOR_ICMS_ST, 0.0 VALOR_TOTAL FROM DUAL",
             {{"q", qtde}, {"u", unit}, {"p", perc}, {"d", desc}, {"m", mercadoria}});
    }
    double val(const char* f) { return q.FieldByName(f).AsFloat(); }

    data::Query q;
    TF_NotasEntradaDetalheItem* form = nullptr;
};

struct Tie {
    double v;
    int casas;
    double banco;    // halves away from zero
    double cliente;  // ties to even
};

TEST_F(Item, BothRoundingsAtTies)
{
    const Tie ties[] = {
        {0.125, 2, 0.13, 0.12},     // 12.5 hundredths: away -> 13, even -> 12
        {-0.125, 2, -0.13, -0.12},  // the same below zero
        {2.5, 0, 3, 2},             // away -> 3, even -> 2
        {3.5, 0, 4, 4},             // both -> 4
        {0.375, 2, 0.38, 0.38},     // 37.5 hundredths: both -> 38
        {10.125, 2, 10.13, 10.12},  // 1012.5 hundredths
    };
    for (const Tie& t : ties) {
        SCOPED_TRACE(t.v);
        EXPECT_NEAR(form->Redonda(t.v, t.casas), t.banco, 1e-12);
        EXPECT_NEAR(TF_NotasEntradaDetalheItem::RedondaValores(t.v, static_cast<unsigned char>(t.casas)), t.cliente, 1e-12);
    }
}

struct Goods {
    const char* name;
    double qtde, unit, perc, desc, before;
    double mercadoria;  // expected goods value
};

TEST_F(Item, GoodsValueFromQuantityPriceAndDiscount)
{
    const Goods cases[] = {
        // 2 x 5.0625 = 10.125 -> 10.13 in the database; 10 % of it is 1.013 -> 9.117
        {"percentage", 2, 5.0625, 10, 99, 0, 9.117},
        // no percentage: the discount value 1.13 -> 10.13 - 1.13 = 9.00
        {"discount value", 2, 5.0625, 0, 1.13, 0, 9.0},
        // a negative percentage still applies: -10 % of 10.13 is -1.013 -> 11.143
        {"negative percentage", 2, 5.0625, -10, 99, 0, 11.143},
        // a gross value of 0 leaves the goods value alone
        {"no quantity", 0, 5.0625, 10, 0, 7, 7},
        {"no price", 2, 0, 10, 0, 7, 7},
    };
    for (const Goods& c : cases) {
        SCOPED_TRACE(c.name);
        q.Close();
        row(c.qtde, c.unit, c.perc, c.desc, c.before);
        form->Valor_Total_Item(nullptr);
        EXPECT_NEAR(val("VALOR_MERCADORIA"), c.mercadoria, 1e-9);
        form->Valor_Total(nullptr);
        // IPI 2 + goods + ICMS ST 0.5
        EXPECT_NEAR(val("VALOR_TOTAL"), 2 + c.mercadoria + 0.5, 1e-9);
    }
}

struct Unit {
    const char* name;
    double qtde, unit, perc, desc, mercadoria;
    double expected;
};

TEST_F(Item, UnitPriceFromTheGoodsValueOnlyWhenMissing)
{
    const Unit cases[] = {
        // 90 / ((100 - 10) / 100) = 100, over 4 -> 25
        {"percentage", 4, 0, 10, 0, 90, 25},
        // no percentage: (90 + 10) / 4 = 25
        {"discount value", 4, 0, 0, 10, 90, 25},
        {"price already set", 4, 5, 10, 0, 90, 5},
        {"no goods value", 4, 0, 10, 0, 0, 0},
        // no quantity to divide by: the price stays 0 instead of becoming infinite
        {"no quantity", 0, 0, 10, 0, 90, 0},
    };
    for (const Unit& c : cases) {
        SCOPED_TRACE(c.name);
        q.Close();
        row(c.qtde, c.unit, c.perc, c.desc, c.mercadoria);
        form->Valor_Unitario_Item(nullptr);
        EXPECT_NEAR(val("VALOR_UNITARIO_ITEM"), c.expected, 1e-9);
    }
}

}  // namespace

namespace {

TEST_F(Item, DiefChoicesFollowTheCfopAndTheStValue)
{
    row(1, 1, 0, 0, 0);
    struct Case { const char* op; const char* tipo; double st; const char* codes; } cases[] = {
        {"E", "DE", 0, "3,4,5"}, {"E", "DE", 10, "1"}, {"E", "FE", 0, "2,3,4,5"}, {"E", "FE", 10, "1"}, {"S", "DE", 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + c.tipo);
        form->configurarDief(c.op, c.tipo, c.st);
        QStringList codes;
        bool empty = false;
        for (form->qryDief.First(); !form->qryDief.Eof(); form->qryDief.Next()) {
            if (form->qryDief.FieldByName("CODIGO").IsNull()) empty = form->qryDief.FieldByName("DESCRITIVO").AsString() == "NULL";
            else codes << form->qryDief.FieldByName("CODIGO").AsString();
        }
        EXPECT_EQ(codes.join(","), QString::fromLatin1(c.codes));
        EXPECT_EQ(empty, QString(c.op) == "E");  // the empty row reads "NULL"
    }
}

}  // namespace

#include "platform/data/Errors.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

class Quantities : public Item {
protected:
    Quantities()
    {
        exec("INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA, TIPO_MATERIAL) "
             "VALUES (9001, 'PARAFUSO', 'UN', 'P')");
        exec("INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA, TIPO_MATERIAL) "
             "VALUES (9002, 'MANUTENCAO', 'UN', 'S')");
        exec("INSERT INTO NORVA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
             "VALUES (9001, 'CX', 12)");
    }
    // An item of `material` bought in boxes: purchase quantity, stock quantity, unit price.
    void item(double material, double compra, double estoque, double unitario)
    {
        abre("SELECT :m CODIGO_MATERIAL, 'CX' CODIGO_UNIDADE_MEDIDA, :c QUANTIDADE_CONVERSAO, :e QUANTIDADE_UND,"
             " :u VALOR_UNITARIO_ITEM, 0.0 PERCENTUAL_DESCONTO_ITEM, 0.0 VALOR_DESCONTO_ITEM, 0.0 VALOR_MERCADORIA FROM DUAL",
             {{"m", material}, {"c", compra}, {"e", estoque}, {"u", unitario}});
    }
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
};

TEST_F(Quantities, APurchaseQuantityChangeConvertsToStockAndRevaluesTheGoods)
{
    item(9001, 3, 36, 10.005);
    form->Qtde_Old = 3;
    q.Edit();
    q.FieldByName("QUANTIDADE_CONVERSAO").SetAsFloat(5);
    form->DBEdit2Enter(nullptr);
    EXPECT_DOUBLE_EQ(val("QUANTIDADE_UND"), 60);        // 5 boxes of 12
    EXPECT_DOUBLE_EQ(val("VALOR_MERCADORIA"), 50.03);   // 50.025 rounded by the database

    // The same quantity as at opening converts nothing.
    item(9001, 3, 36, 10);
    form->Qtde_Old = 3;
    form->Qtde_Conv = 0;
    form->DBEdit2Enter(nullptr);
    EXPECT_DOUBLE_EQ(val("QUANTIDADE_UND"), 36);
    EXPECT_DOUBLE_EQ(val("VALOR_MERCADORIA"), 30);
}

TEST_F(Quantities, AnEmptyStockQuantityIsRefusedExceptForAService)
{
    for (double material : {9001.0, 9002.0}) {
        SCOPED_TRACE(material);
        dialogs.Clear();
        item(material, 1, 0, 10);
        form->Qtde_Old = 1;
        form->Qtde_Conv = 0;
        const bool servico = material == 9002.0;
        if (servico) {
            EXPECT_NO_THROW(form->DBEdit2Exit(nullptr));
            EXPECT_TRUE(dialogs.Texts().isEmpty());
            EXPECT_DOUBLE_EQ(val("VALOR_MERCADORIA"), 10);
        } else {
            EXPECT_THROW(form->DBEdit2Exit(nullptr), data::Abort);
            EXPECT_EQ(dialogs.Texts(), QStringList{"Quantidade de estoque deve ser maior que ZERO !"});
            EXPECT_DOUBLE_EQ(val("VALOR_MERCADORIA"), 0);
        }
    }
}

}  // namespace

namespace {

TEST(TaxableQuantity, ConvertsToTheProductsTaxableUnit)
{
    struct Case { const char* u; const char* t; double qtde, expected; } cases[] = {
        {"KG", "TON", 2500, 2.5}, {"KG", "TON", 0, 0}, {"kg", "G", 2, 2000}, {"MC", "KG", 3, 3}, {"MC", "KG", -1, 0},
        {"UN", "KG", 7, 7},
        // already in the taxable unit: the quantity itself, not 0
        {"KG", "KG", 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.u) + "->" + c.t);
        EXPECT_DOUBLE_EQ(TF_NotasEntradaDetalheItem::QuantidadeTributavel(c.u, c.t, c.qtde), c.expected);
    }
}

}  // namespace
