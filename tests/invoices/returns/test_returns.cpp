// A customer-return invoice on the seeded database: the return tab's rows of a return of two
// sales invoices, the checks before a return item is posted, a changed quantity recomputing
// every tax of the item, a cancelled dialog, and F3 on the dialog's searches.

#include "DetailFixture.h"

#include "erp/seed/SeedDevolucao.h"

#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheItemDevolucao.h"

#include "framework/C_PesquisaGlobal5.h"

#include "platform/data/Errors.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/ScriptedDialogs.h"

#include <cmath>
#include <functional>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalhe;
using invoices::TF_NotasEntradaDetalheItemDevolucao;

// Rounds to the nearest cent, a half going away from zero: 17.2062 gives 17.21 and 19.5525 gives
// 19.55. EXPECT_DOUBLE_EQ tolerates just a few units in the last binary place, so an amount the
// program keeps unrounded has to pass through here before it meets a hand-written figure.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

// Fixture for the return invoice. The constructor fixes the tax settings and puts the list on the
// invoice; open() shows the detail form and change(), called inside it, shows the item dialog over
// it. A test's checks run as callbacks while those windows are up, and stored() and invoice() read
// back from the tables what was really written.
class Returns : public invoicetest::DetailFixture {
public:
    // Order matters here: the key is looked up first, then the customer and company rows are
    // changed, and after that the list query is reopened and moved to the invoice, so that the
    // forms start from the changed settings.
    Returns()
    {
        // The assignment survives because the initializer of key runs before the constructor's
        // body. Later on moveTo and invoice() find the invoice by this value.
        key = number("SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_VEN.DEVOLUCAO_CLIENTE WHERE ID_DEVOLUCAO_CLIENTE = :1",
                     {erp::kDevolucaoDemo});
        // A customer without Suframa or PIS/COFINS benefit, a company that deducts no ICMS
        // from PIS/COFINS: the hand-computed cases below count on it.
        exec("UPDATE NORVA_FIN.CLIENTE SET SUFRAMA = NULL, DATA_VALIDADE_SUFRAMA = NULL, BENEFICIO_PIS_COFINS = 0, "
             "CONSUMIDOR_FINAL = 0 WHERE CODIGO_CLIENTE = (SELECT CODIGO_CLIENTE FROM NORVA_VEN.DEVOLUCAO_CLIENTE "
             "WHERE ID_DEVOLUCAO_CLIENTE = :1)",
             {erp::kDevolucaoDemo});
        // No WHERE clause: each company row gets both switches off. The tests of the deduction
        // turn them on again case by case.
        exec("UPDATE NORVA_FIS.EMPRESA SET DEDUZ_ICMS_PIS = 0, DEDUZ_ICMS_COFINS = 0");
        // The list was opened before these updates, so it is closed and opened again to fetch the
        // rows anew. Without this the forms would work from the values read earlier.
        list->Q_Nota_Entrada.Close();
        list->Q_Nota_Entrada.Open();
        // Reopening loses the position on the invoice, so it is searched again. This is an EXPECT
        // because the ASSERT macros return from the function, which a constructor cannot do; on a
        // failure the test body still runs, and its later failures follow from this one.
        EXPECT_TRUE(moveTo([this](data::Query& n) { return n.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() == key; }));
        detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
        // Posts outside the dialog read the dialog's rate and value edits too.
        dialog().LigaFonte(&detail->DS_Item_Devolucao);
    }

    // Gives the program's global form, the same object at each call. It has to exist by the time
    // the constructor above binds its data source, and a property changed on it by a test stays
    // changed on that object.
    TF_NotasEntradaDetalheItemDevolucao& dialog() { return *invoices::F_NotasEntradaDetalheItemDevolucao; }

    // Shows the detail form on the current invoice in edit and runs act while it is up; the call
    // returns once the form has closed. What act captures by reference may therefore live in the
    // test's own frame. A failing ASSERT inside act leaves act alone, not the test.
    void open(const std::function<void(TF_NotasEntradaDetalhe&)>& act)
    {
        // Records that the callback ran. If the form did not come up, none of the checks in act
        // would be executed and the test would pass empty; the assertion on this flag turns that
        // into a failure.
        bool shown = false;
        // Registered before AlteraRegistro, since that call does not come back until the modal
        // form is closed.
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
            shown = true;
            act(*detail);
        });
        detail->AlteraRegistro(nota());
        ASSERT_TRUE(shown);
    }
    // The return-item dialog on the current row of the tab; act runs while it is shown.
    void change(TF_NotasEntradaDetalhe& d, const std::function<void(TF_NotasEntradaDetalheItemDevolucao&)>& act)
    {
        // Same guard as in open(): a dialog that did not appear must fail the test instead of
        // skipping its checks.
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalheItemDevolucao", [&](ui::Form&) {
            shown = true;
            act(dialog());
        });
        // The button may end in an Abort, which is swallowed so that the test can look at the
        // state left behind. An Abort raised before the dialog shows is still caught by the
        // assertion on shown, and other exceptions pass through. Where act itself expects an Abort
        // it catches it on the spot, so that its remaining checks run.
        try {
            d.b_modifica_item_devolucao->Click();
        } catch (const data::Abort&) {
        }
        ASSERT_TRUE(shown);
    }
    // The soap line of the second returned sales invoice: sold by the box, so its total is
    // the quantity times the price.
    double soapItem()
    {
        // MAX picks one row, the highest item id, when the return holds the product more than
        // once. The tests count on this line holding 12 boxes at 118.50, that is 1422.00.
        return number("SELECT MAX(I.ID_DEVOLUCAO_CLIENTE_ITEM) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I "
                      "JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA "
                      "WHERE DN.ID_DEVOLUCAO_CLIENTE = :1 AND I.SEQUENCIAL_PRODUTO = 4",
                      {erp::kDevolucaoDemo});
    }
    // Reads one value of a return item from the table, not from the open dataset, so an edit that
    // was not written does not show here.
    double stored(double item, const char* column)
    {
        // The column text is joined into the SELECT, which lets callers pass an expression such as
        // "NVL(ICMS_DIFERIDO, -1)" or "QUANTIDADE * VALOR_UNITARIO"; the item id is bound as a
        // parameter.
        return number(std::string("SELECT ") + column + " FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                      {item});
    }
    double invoice(const char* column)
    {
        // Works as stored() does, on the row of the entry invoice: a column or an expression over
        // its columns, read from the table at the moment of the call.
        return number(std::string("SELECT ") + column + " FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    }
    // Quantity typed into the dialog as a user leaves the edit.
    void typeQuantity(TF_NotasEntradaDetalheItemDevolucao& f, double quantity)
    {
        // Setting the field alone would recompute nothing; the work hangs on the edit's exit
        // handler. The enter handler has to come first, because leaving the edit with the quantity
        // it was entered with recomputes nothing, as the unit value test further down checks.
        f.DBEdit3Enter(f.DBEdit3);
        detail->Q_Item_Devolucao.FieldByName("QUANTIDADE").SetAsFloat(quantity);
        f.DBEdit3Exit(f.DBEdit3);
    }

    // Stays 0 when no return is found, which the first test asserts against. Ids are compared as
    // doubles with ==, which is exact for whole numbers of this size.
    double key = 0;
};

// Compares the tab with counts and products worked out apart from its query, then checks the
// grid's captions and which menu items are offered.
TEST_F(Returns, TheTabListsTheItemsOfBothReturnedSalesInvoices)
{
    ASSERT_GT(key, 0);
    // The expected row count comes straight from the two return tables, so a join in the tab's
    // query that drops or doubles an item shows up as a difference.
    const double rows = number("SELECT COUNT(*) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN "
                               "ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA WHERE DN.ID_DEVOLUCAO_CLIENTE = :1",
                               {erp::kDevolucaoDemo});
    open([&](TF_NotasEntradaDetalhe& d) {
        EXPECT_TRUE(d.TabSheet4->TabVisible());
        data::Query& q = d.Q_Item_Devolucao;
        ASSERT_TRUE(q.Active());
        EXPECT_EQ(q.RecordCount(), int(rows));
        // Keeps the loop below from passing on an empty or nearly empty tab.
        EXPECT_GE(rows, 4);
        // Two distinct sales invoice numbers among the rows prove that the tab covers both
        // returned invoices and not just the first one.
        EXPECT_EQ(invoicetest::distinct(invoicetest::column(q, "NOTA_SAIDA")).size(), 2u);
        for (q.First(); !q.Eof(); q.Next()) {
            SCOPED_TRACE(q.FieldByName("DESCRICAO_PRODUTO").AsString().toStdString());
            const bool kilo = q.FieldByName("CODIGO_UNIDADE_MEDIDA").AsString() == "KG";
            // A line in KG is valued by its weight, but by its quantity when the weight is 0: 48.6
            // kg at 61.90 is 3008.34, while 48 units without weight make 2971.20. Other units
            // ignore the weight.
            const double basis = kilo && q.FieldByName("PESO").AsFloat() != 0 ? q.FieldByName("PESO").AsFloat()
                                                                               : q.FieldByName("QUANTIDADE").AsFloat();
            // Only the expected side is rounded, so the tab's own total must already be in whole
            // cents.
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_TOTAL").AsFloat(), cents(basis * q.FieldByName("VALOR_UNITARIO").AsFloat()));
            EXPECT_EQ(q.FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").AsString(), "TRIBUTADA INTEGRALMENTE");
            EXPECT_EQ(q.FieldByName("CODIGO_TIPO_TRIBUTACAO_ICMS").AsFloat(), 1);
            EXPECT_FALSE(q.FieldByName("DESCRICAO_NATUREZA_OPERACAO").AsString().isEmpty());
            EXPECT_FALSE(q.FieldByName("DESCRICAO_BASE_CREDITO").AsString().isEmpty());
            EXPECT_EQ(q.FieldByName("DESCRICAO_SITUACAO_PIS").AsString(), q.FieldByName("DESCRICAO_SITUACAO_COFINS").AsString());
        }
        EXPECT_EQ(q.FieldByName("VALOR_TOTAL").DisplayFormat, ",0.00");
        EXPECT_EQ(q.FieldByName("QUANTIDADE").DisplayFormat, "###,###,##0.0000");
        EXPECT_EQ(q.FieldByName("PESO").DisplayFormat, ",0.000");

        QStringList titles;
        // The titles are gathered into one list, so a missing, added or reordered column fails as
        // well as a changed caption.
        for (const ui::GridColumn& c : d.DBGrid8->Columns()) titles << c.Title;
        EXPECT_EQ(titles, QStringList({"Produto", "Descrição", "Quantidade", "Peso", "Unid", "Valor Unitário", "Valor Total"}));
        // Guards back() on the next line, which needs at least one column.
        ASSERT_FALSE(d.DBGrid8->Columns().empty());
        EXPECT_EQ(d.DBGrid8->Columns().back().Background, ui::Color{14286077});
        EXPECT_TRUE(d.MenuItem4->Visible());
        // Hidden is not enough: both items must be disabled too.
        EXPECT_FALSE(d.MenuItem3->Visible() || d.MenuItem3->Enabled() || d.MenuItem5->Visible() || d.MenuItem5->Enabled());
        d.Cancela();
    });
    // Checked after the form has closed, so errors collected while closing count as well.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Checks that the dialog opens on the tab's current row, already in edit, and that no caption or
// value is cut off on the detail form or on the dialog's pages.
TEST_F(Returns, TheDialogShowsTheRowWithEveryCaptionAndValueFitting)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        EXPECT_TRUE(ui::layoutFaults(d).empty());
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            EXPECT_EQ(f.Caption(), "Detalhes Item Entrada - Devolução");
            EXPECT_FALSE(f.B_Novo->isVisible() || f.B_Novo->isEnabled());
            data::Query& q = d.Q_Item_Devolucao;
            // The dialog puts the row in edit by itself, which is why the other tests can set
            // fields inside change() without calling Edit().
            EXPECT_EQ(q.State(), data::DataSetState::Edit);
            EXPECT_EQ(f.DBText2->text(), q.FieldByName("DESCRICAO_PRODUTO").AsString());
            EXPECT_EQ(f.DBText6->text(), "TRIBUTADA INTEGRALMENTE");
            EXPECT_FALSE(f.DBText16->text().isEmpty());
            // The product is locked; quantity, weight and price follow the user's right.
            EXPECT_TRUE(f.DBEdit1->ReadOnly());
            // The expectation follows the right of the user the test runs as, so it holds whether
            // or not that user may alter invoices.
            EXPECT_EQ(f.DBEdit3->ReadOnly(), !d.usuario_autorizado_alterar_notas());
            for (ui::TabSheet* t : {f.TabSheet3, f.TabSheet4, f.TabSheet5, f.TabSheet6}) {
                // Each page is brought to the front before the layout is examined, so that its
                // controls are checked as they are shown.
                f.PageControl2->SetActivePage(t);
                for (const ui::LayoutFault& fault : ui::layoutFaults(f))
                    ADD_FAILURE() << t->objectName().toStdString() << ": " << fault.control.toStdString() << " "
                                  << fault.fault.toStdString();
            }
            // The question about saving comes when the dialog closes, after this callback has
            // returned, so the answer has to be set beforehand.
            dialogs.Answer(ui::mrNo);
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// With no item under the cursor, both the button and the menu item must leave the item dialog
// closed.
TEST_F(Returns, AnEmptyTabOpensNothing)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        // Done while the form is open, since the tab's query has to be reopened on the emptied
        // table afterwards.
        exec("DELETE FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM");
        d.Q_Item_Devolucao.Close();
        d.Q_Item_Devolucao.Open();
        // Forgets the windows shown so far, the detail form among them, so that the check below
        // looks only at what the two clicks bring up.
        dialogs.Clear();
        // Clicked directly and not through change(), which would swallow the Abort expected here
        // and demand that the dialog appear.
        EXPECT_THROW(d.b_modifica_item_devolucao->Click(), data::Abort);
        d.MenuItem4->Click();
        for (const auto& r : dialogs.Shown()) EXPECT_NE(r.text, "F_NotasEntradaDetalheItemDevolucao");
        d.Cancela();
    });
}

// Each case changes the posted row; the post stops with the message, or goes through.
struct PostCase {
    const char* name;
    // Called between Edit() and Post(), so it may set fields freely but must leave the posting to
    // the loop.
    std::function<void(data::Query&)> arrange;
    const char* message;   // null: the post goes through
};

// Posts straight on the tab's query without opening the dialog. The refusals come from checks on
// the post itself, and both limits are tried just outside and exactly at the edge: 100.01 and
// -0.01 are refused, 100 and 0 pass.
TEST_F(Returns, ThePostChecksStopWithTheirMessages)
{
    // The order carries over: the accepted cases write to the row, so the last one starts with the
    // deferral of 0 stored by the case before it.
    const std::vector<PostCase> cases = {
        {"deferral above 100", [](data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(100.01); },
         "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        {"deferral below 0", [](data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(-0.01); },
         "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"},
        {"no NCM", [](data::Query& q) { q.FieldByName("NCM").Clear(); },
         "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        {"unregistered NCM", [](data::Query& q) { q.FieldByName("NCM").SetAsString("12345678"); },
         "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        {"unknown CFOP", [](data::Query& q) { q.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(9999); },
         "É necessário informar um CFOP válido! Por favor verifique!"},
        {"deferral of exactly 100", [](data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(100); }, nullptr},
        {"deferral of exactly 0", [](data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(0); }, nullptr},
        {"a product code without a product", [](data::Query& q) { q.FieldByName("CODIGO_PRODUTO").SetAsFloat(999999); }, nullptr},
    };
    open([&](TF_NotasEntradaDetalhe& d) {
        data::Query& q = d.Q_Item_Devolucao;
        ASSERT_FALSE(q.IsEmpty());
        for (const PostCase& c : cases) {
            SCOPED_TRACE(c.name);
            const double item = q.FieldByName("ID_DEVOLUCAO_CLIENTE_ITEM").AsFloat();
            // Read anew for each case because accepted cases change it. NVL gives a null deferral
            // the value -1, which the checks do not accept as a deferral, so a null stays distinct
            // from a stored 0.
            const double deferral = stored(item, "NVL(ICMS_DIFERIDO, -1)");
            const double product = stored(item, "SEQUENCIAL_PRODUTO");
            dialogs.Clear();
            q.Edit();
            c.arrange(q);
            if (c.message) {
                EXPECT_THROW(q.Post(), data::Abort);
                // After a refused post the row is still in edit, so the user can correct it
                // without losing what was typed.
                EXPECT_EQ(q.State(), data::DataSetState::Edit);
                ASSERT_FALSE(dialogs.Texts().isEmpty());
                // The last text is compared, since other messages may have come before the one
                // that stopped the post.
                EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8(c.message));
                EXPECT_EQ(stored(item, "NVL(ICMS_DIFERIDO, -1)"), deferral);
                // Drops the refused values; otherwise the next case would start from them and
                // could fail for the wrong reason.
                q.Cancel();
            } else {
                EXPECT_NO_THROW(q.Post()) << dialogs.Texts().join("\n").toStdString();
                // Written at once, nothing left pending for the save.
                EXPECT_FALSE(q.UpdatesPending());
                EXPECT_EQ(stored(item, "ICMS_DIFERIDO"), q.FieldByName("ICMS_DIFERIDO").AsFloat());
                // Matters for the last case: product code 999999 names no product, yet the post
                // goes through and the item keeps the product it had.
                EXPECT_EQ(stored(item, "SEQUENCIAL_PRODUTO"), product);
            }
        }
        d.Cancela();
    });
}

// Follows one change all the way: typed in the dialog, recomputed in the dataset, saved to the
// item row and carried into the invoice's totals.
TEST_F(Returns, AChangedQuantityRecomputesEveryTaxAndTheInvoice)
{
    const double item = soapItem();
    ASSERT_GT(item, 0);
    // The invoice's goods without the soap line. It has to be taken before the change, while the
    // row still holds 12 boxes: the total less 1422.00. Afterwards the new total must be this
    // remainder plus 1185.00.
    const double otherGoods = invoice("TOTAL_PRODUTOS") - cents(stored(item, "QUANTIDADE * VALOR_UNITARIO"));
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Devolucao.Locate("ID_DEVOLUCAO_CLIENTE_ITEM", {item}));
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            typeQuantity(f, 10);
            data::Query& q = d.Q_Item_Devolucao;
            // 12 boxes of 10 kg (50 bars of 200 g) were 120 kg: 10 boxes weigh 100 kg.
            EXPECT_DOUBLE_EQ(q.FieldByName("PESO").AsFloat(), 100.0);
            // 10 boxes at 118.50, ICMS 12 %, PIS 1.65 %, COFINS 7.6 %, no IPI.
            EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_TOTAL").AsFloat()), 1185.00);
            EXPECT_DOUBLE_EQ(cents(q.FieldByName("BASE_CALCULO_ICMS").AsFloat()), 1185.00);
            // 1185.00 x 0.12 = 142.20. The PIS below is 1185.00 x 0.0165 = 19.5525, so 19.55, and
            // the COFINS 1185.00 x 0.076 = 90.06.
            EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_ICMS_NFE").AsFloat()), 142.20);
            EXPECT_DOUBLE_EQ(cents(q.FieldByName("BASE_CALCULO_IPI").AsFloat()), 1185.00);
            EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_IPI_NFE").AsFloat()), 0.00);
            EXPECT_DOUBLE_EQ(cents(q.FieldByName("BASE_CALCULO_PIS").AsFloat()), 1185.00);
            EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_PIS_NFE").AsFloat()), 19.55);
            EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_COFINS_NFE").AsFloat()), 90.06);
            // In the hand-computed cases further down this is 1 when the reference price sets the
            // base and 3 otherwise; here the price of the sale does.
            EXPECT_DOUBLE_EQ(q.FieldByName("MODALIDADE_ICMS").AsFloat(), 3);
            // Saves through the dialog's own button, so the checks after open() can read the
            // result from the tables.
            f.B_Grava->Click();
        });
        // The dialog's save has already written the item; the detail form is not left with a
        // pending row of its own.
        EXPECT_FALSE(d.Q_Item_Devolucao.UpdatesPending());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_DOUBLE_EQ(stored(item, "QUANTIDADE"), 10);
    EXPECT_DOUBLE_EQ(stored(item, "PESO"), 100.0);
    EXPECT_DOUBLE_EQ(cents(stored(item, "VALOR_ICMS_NFE")), 142.20);
    EXPECT_DOUBLE_EQ(cents(stored(item, "VALOR_PIS_NFE")), 19.55);
    EXPECT_DOUBLE_EQ(cents(stored(item, "VALOR_COFINS_NFE")), 90.06);
    // One base serves both taxes, and the save rounds the ICMS-free base to the cent.
    EXPECT_DOUBLE_EQ(stored(item, "BASE_CALCULO_COFINS"), stored(item, "BASE_CALCULO_PIS"));
    EXPECT_DOUBLE_EQ(stored(item, "BASE_ICMS_ISENTAS_OUTRAS"), 1185.00);
    // The invoice recalculated with the saved item: 2 boxes fewer at 118.50.
    EXPECT_DOUBLE_EQ(cents(invoice("TOTAL_PRODUTOS")), cents(otherGoods + 1185.00));
    // Checked as a relation between the invoice's own columns and not as a fixed figure, so it
    // does not depend on what the other items add up to. NVL counts an empty charge or discount as
    // 0.
    EXPECT_DOUBLE_EQ(cents(invoice("VALOR_TOTAL")),
                     cents(invoice("TOTAL_PRODUTOS") - invoice("NVL(DESCONTOS, 0)") + invoice("NVL(VALOR_IPI, 0)")
                           + invoice("NVL(SUBSTITUICAO_ICMS, 0)") + invoice("NVL(FRETE, 0)")
                           + invoice("NVL(DESPESAS_ACESSORIAS, 0)")));
}

// Each tax's deduction of the ICMS on its own: 1185.00 - 142.20 ICMS = 1042.80, the ICMS
// before its deferral.
TEST_F(Returns, ACompanyDeductingIcmsTakesItOffThatTaxsBaseOnly)
{
    // The switches and the deferral go in, the two bases and values come out. Switching one tax on
    // while the other stays off shows that neither deduction leaks into the other's base.
    const struct {
        const char* name;
        int pis, cofins;
        double deferral;
        double pisBase, pisValue, cofinsBase, cofinsValue;
    } cases[] = {
        // 1042.80 x 1.65 % = 17.2062; 1185 x 7.6 % = 90.06
        {"PIS only", 1, 0, 0, 1042.80, 17.21, 1185.00, 90.06},
        // 1185 x 1.65 % = 19.5525; 1042.80 x 7.6 % = 79.2528
        {"COFINS only", 0, 1, 0, 1185.00, 19.55, 1042.80, 79.25},
        {"both, the ICMS all deferred", 1, 1, 100, 1042.80, 17.21, 1042.80, 79.25},
    };
    const double item = soapItem();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overrides the switches the fixture turned off, for each company row, and must come
        // before the list is reopened below.
        exec("UPDATE NORVA_FIS.EMPRESA SET DEDUZ_ICMS_PIS = :1, DEDUZ_ICMS_COFINS = :2", {double(c.pis), double(c.cofins)});
        list->Q_Nota_Entrada.Close();
        list->Q_Nota_Entrada.Open();
        // The reopened list is no longer on the return invoice, and open() edits whichever invoice
        // is current.
        ASSERT_TRUE(moveTo([this](data::Query& n) { return n.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() == key; }));
        open([&](TF_NotasEntradaDetalhe& d) {
            ASSERT_TRUE(d.Q_Item_Devolucao.Locate("ID_DEVOLUCAO_CLIENTE_ITEM", {item}));
            change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
                data::Query& q = d.Q_Item_Devolucao;
                // Set before the quantity, because leaving the quantity edit is what computes the
                // taxes; a deferral set later would not be in the figures. With 100 deferred the
                // PIS base is still 1042.80 and not 1185.00.
                q.FieldByName("ICMS_DIFERIDO").SetAsFloat(c.deferral);
                // The stored quantity is 12, so 10 counts as a change in each case and triggers
                // the computation.
                typeQuantity(f, 10);
                EXPECT_DOUBLE_EQ(cents(q.FieldByName("BASE_CALCULO_PIS").AsFloat()), c.pisBase);
                EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_PIS_NFE").AsFloat()), c.pisValue);
                EXPECT_DOUBLE_EQ(cents(q.FieldByName("BASE_CALCULO_COFINS").AsFloat()), c.cofinsBase);
                EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_COFINS_NFE").AsFloat()), c.cofinsValue);
                // Refusing the save keeps the stored row at 12 boxes, so the next case starts from
                // the same item.
                dialogs.Answer(ui::mrNo);
            });
            d.Cancela();
        });
    }
}

// Undoes a real change: the dialog first recomputes the item, then is closed with No, and neither
// the item's row nor the invoice's stored total may move.
TEST_F(Returns, ACancelledDialogLeavesTheDatabaseAndTheInvoiceUntouched)
{
    const double item = soapItem();
    // A stored total that no recalculation would keep.
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 12345.67 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    const double quantity = stored(item, "QUANTIDADE");
    const double icms = stored(item, "VALOR_ICMS_NFE");
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Devolucao.Locate("ID_DEVOLUCAO_CLIENTE_ITEM", {item}));
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            typeQuantity(f, 3);
            // 3 x 118.50 = 355.50. This proves the edit had taken effect in the dataset, so there
            // is something for the cancel to take back.
            EXPECT_DOUBLE_EQ(cents(d.Q_Item_Devolucao.FieldByName("VALOR_TOTAL").AsFloat()), 355.50);
            // Closed without saving: "Dados alterados. Deseja gravar o registro?" No.
            dialogs.Answer(ui::mrNo);
        });
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_EQ(dialogs.Texts().back(), "Dados alterados. Deseja gravar o registro?");
        // The open dataset has to return to the stored quantity too, or a later save of the
        // invoice could still carry the 3.
        EXPECT_DOUBLE_EQ(d.Q_Item_Devolucao.FieldByName("QUANTIDADE").AsFloat(), quantity);
        EXPECT_FALSE(d.Q_Item_Devolucao.UpdatesPending());
        EXPECT_NE(nota().State(), data::DataSetState::Browse);   // the invoice still in its own edit
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_DOUBLE_EQ(stored(item, "QUANTIDADE"), quantity);
    EXPECT_DOUBLE_EQ(stored(item, "VALOR_ICMS_NFE"), icms);
    // The odd total planted at the start is still there, so the cancelled dialog did not set off a
    // recalculation of the invoice.
    EXPECT_DOUBLE_EQ(invoice("VALOR_TOTAL"), 12345.67);
}

// The shortcut has to obey the same lock as the button beside the edit: three key presses, of
// which just the one with an enabled button may open the search.
TEST_F(Returns, F3RunsASearchOnlyWhenItsButtonIsEnabled)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            // The product panel is locked while a row is changed.
            ASSERT_FALSE(f.b_produto->isEnabled());
            int searches = 0;
            // The callback counts the search window and chooses nothing, which is the same as the
            // user cancelling it.
            dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) { ++searches; });
            // A local key code, not the fixture's invoice key. The handler can change the variable
            // to mark the key as used, so it is set to F3 again before each later call.
            int key = Qt::Key_F3;
            f.DBEdit1->OnKeyDown(f.DBEdit1, key, Qt::NoModifier);
            EXPECT_EQ(searches, 0);
            EXPECT_EQ(key, Qt::Key_F3);   // left to the edit
            // The CFOP search is open: F3 shows it (cancelled, nothing written).
            ASSERT_TRUE(f.btn_cfop->isEnabled());
            const double cfop = d.Q_Item_Devolucao.FieldByName("CODIGO_NATUREZA_OPERACAO").AsFloat();
            key = Qt::Key_F3;
            f.DBEditCFOP->OnKeyDown(f.DBEditCFOP, key, Qt::NoModifier);
            EXPECT_EQ(searches, 1);
            EXPECT_EQ(d.Q_Item_Devolucao.FieldByName("CODIGO_NATUREZA_OPERACAO").AsFloat(), cfop);
            // Same edit and same key as a moment ago; just the button differs, so the count
            // staying at 1 shows that the button's state decides.
            f.btn_cfop->setEnabled(false);
            key = Qt::Key_F3;
            f.DBEditCFOP->OnKeyDown(f.DBEditCFOP, key, Qt::NoModifier);
            EXPECT_EQ(searches, 1);
            // The form is a shared object, so the button is given back the state it had.
            f.btn_cfop->setEnabled(true);
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Returns, TheCreditBaseSearchOffersTheBasesOfTheRowsCfop)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            const double cfop = d.Q_Item_Devolucao.FieldByName("CODIGO_NATUREZA_OPERACAO").AsFloat();
            // Counted from the table for the CFOP on the row, apart from the search's own query.
            const double bases = number("SELECT COUNT(*) FROM NORVA_FIS.BASE_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = :1", {cfop});
            // Starts at -1, a count no search can give, so a search that did not open is told
            // apart from one that offered no rows.
            int offered = -1;
            dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form& s) {
                // The cast is valid because this callback is registered under the name of that
                // form alone.
                offered = static_cast<framework::TF_PesquisaGlobal5&>(s).Query.RecordCount();
            });
            f.b_base_credito->Click();
            // Without at least one base in the table, an empty search would equal an empty count
            // and the test would prove nothing.
            EXPECT_GT(bases, 0);
            EXPECT_EQ(offered, int(bases));
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Leaving the CFOP edit checks the CFOP's territory against the invoice's two states.
TEST_F(Returns, TheCfopTerritoryChecksFollowTheStates)
{
    // Any entry CFOP of each kind will do; MIN just makes the choice repeatable. The loop asserts
    // that both were found before using them.
    const double de = number("SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO WHERE OPERACAO = 'E' AND TIPO_NATUREZA = 'DE'");
    const double fe = number("SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO WHERE OPERACAO = 'E' AND TIPO_NATUREZA = 'FE'");
    struct Case {
        const char* name;
        double cfop;
        const char* ufCliente;   // null: the company's own state
        double frete;
        const char* message;
    };
    // The freight case repeats the first one with a single field changed, which shows that freight
    // invoices are exempt from that check. "EX" gets the message about import and export, while
    // any other code that differs from the company's state, here "XX", gets the one about another
    // state.
    const std::vector<Case> cases = {
        {"outside CFOP, same state", fe, nullptr, 0, "Não pode utilizar este CFOP, pois não é de Dentro do Estado!"},
        {"outside CFOP, same state, freight invoice", fe, nullptr, 1, nullptr},
        {"inside CFOP, customer abroad", de, "EX", 0, "Não pode utilizar esta CFOP, pois não é Exportação/Importação !"},
        {"inside CFOP, other state", de, "XX", 0, "Não pode utilizar este CFOP, pois não é Fora do Estado!"},
    };
    open([&](TF_NotasEntradaDetalhe& d) {
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            data::Query& n = nota();
            const QString ufEmpresa = n.FieldByName("UF_EMPRESA").AsString();
            data::Query& q = d.Q_Item_Devolucao;
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                ASSERT_GT(c.cfop, 0);
                // The customer's state is set on the open invoice for each case; a null takes the
                // company's own state, whatever the seed has there.
                n.FieldByName("UF_CLIENTE_FORNECEDOR").SetAsString(c.ufCliente ? QString(c.ufCliente) : ufEmpresa);
                n.FieldByName("EH_FRETE").SetAsFloat(c.frete);
                dialogs.Clear();
                f.DBEditCFOPEnter(f.DBEditCFOP);
                q.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(c.cfop);
                // A refused CFOP may end the exit handler with an Abort. It is caught here so that
                // the message can be checked and the next case can run.
                try {
                    f.DBEditCFOPExit(f.DBEditCFOP);
                } catch (const data::Abort&) {
                }
                if (c.message) {
                    ASSERT_FALSE(dialogs.Texts().isEmpty());
                    // The first text is compared, since further messages may follow the territory
                    // one.
                    EXPECT_EQ(dialogs.Texts().front(), QString::fromUtf8(c.message));
                } else {
                    // Other messages are allowed in this case; it is enough that none of them is a
                    // territory refusal.
                    for (const QString& t : dialogs.Texts()) EXPECT_FALSE(t.startsWith("Não pode utilizar")) << t.toStdString();
                }
            }
            // Drops the last CFOP tried, so the dialog closes without a changed row to ask about.
            q.Cancel();
        });
        d.Cancela();
    });
}

}  // namespace

namespace {

// The separate COFINS situation action, which no control of the layout is bound to: it names
// the row's own COFINS situation, and refuses an unknown one.
TEST_F(Returns, TheSeparateCofinsSituationActionNamesItsSituation)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            data::Query& q = d.Q_Item_Devolucao;
            // The handlers get no sender because no edit is bound to them, so they have to work
            // from the dataset's field alone.
            f.DBEditSTributariaCOFINSEnter(nullptr);
            q.FieldByName("SITUACAO_TRIBUTARIA_COFINS").SetAsString("98");
            // Clears earlier texts so that the empty check below speaks for the valid situation
            // only; the unknown "ZZ" afterwards must then add the message.
            dialogs.Clear();
            f.DBEditSTributariaCOFINSExit(nullptr);
            EXPECT_EQ(q.FieldByName("DESCRICAO_SITUACAO_COFINS").AsString(), "OUTRAS OPERAÇÕES DE ENTRADA");
            EXPECT_EQ(q.FieldByName("CODIGO_TIPO_TRIBUTACAO_COFINS").AsFloat(), 2);
            EXPECT_TRUE(dialogs.Texts().isEmpty());
            q.FieldByName("SITUACAO_TRIBUTARIA_COFINS").SetAsString("ZZ");
            f.DBEditSTributariaCOFINSExit(nullptr);
            ASSERT_FALSE(dialogs.Texts().isEmpty());
            EXPECT_EQ(dialogs.Texts().back(), "Informe uma situação tributária válida");
            q.Cancel();
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

}  // namespace

namespace {

// The soap line recomputed at 10 boxes of 118.50 (ICMS 12 %), each case changing one rule's
// input; amounts in cents.
struct TaxCase {
    const char* name;
    // Receives both rows because the rules read from both: prices, discounts and rates from the
    // item, the PIS/COFINS benefit and the Suframa registration from the invoice.
    std::function<void(data::Query& item, data::Query& invoice)> arrange;
    // Expected results in the order the case tables list them. The rate is compared as it stands,
    // the amounts after rounding to cents.
    double icmsRate, icmsBase, icmsValue, ipiBase, ipiValue, modalidade;
    // Default to 0, so that a case without substitution also checks that no substitution amounts
    // appear.
    double stBase = 0, stValue = 0;
    // 10 x 118.50. The discounts change the tax bases but not this total, so just the line priced
    // by 12.5 kg gives a value of its own.
    double total = 1185.00;
};

// A day relative to a date field of the row.
QDateTime dayOf(data::Query& q, const char* field, int days)
{
    // Drops the time of day: a QDateTime built from a valid date and an empty QTime stands at
    // midnight. Negative days go back, so -1 on the 10th gives the 9th at midnight.
    return QDateTime(q.FieldByName(field).AsDateTime().date().addDays(days), QTime());
}

// Adds a table-driven runner to the fixture. Each case alters the item or the invoice in memory,
// has the dialog's computation run and compares the results, and nothing is saved.
class ReturnTaxes : public Returns {
protected:
    // Runs the cases on the soap line with the company of `sector`, one after the other on
    // the same row, each from the row as stored.
    void run(const char* sector, const std::vector<TaxCase>& cases)
    {
        // Has to be done before the form opens, because the dialog takes the sector over into
        // ramoAtividade; the assertion further down confirms that it did.
        exec("UPDATE NORVA_FIS.EMPRESA SET RAMO_ATIVIDADE = '" + std::string(sector) + "'");
        const double item = soapItem();
        open([&](TF_NotasEntradaDetalhe& d) {
            ASSERT_TRUE(d.Q_Item_Devolucao.Locate("ID_DEVOLUCAO_CLIENTE_ITEM", {item}));
            change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
                data::Query& q = d.Q_Item_Devolucao;
                ASSERT_EQ(f.ramoAtividade, sector);
                ASSERT_FALSE(nota().FieldByName("DATA_EMISSAO").IsNull());
                ASSERT_FALSE(q.FieldByName("DATA_EMISSAO").IsNull());
                // The item's date is its sale's, before the return's own.
                ASSERT_LT(q.FieldByName("DATA_EMISSAO").AsDateTime(), nota().FieldByName("DATA_EMISSAO").AsDateTime());
                for (const TaxCase& c : cases) {
                    SCOPED_TRACE(c.name);
                    // Cancelling the item row does not undo changes to the invoice, so the three
                    // invoice fields a case may touch are kept here and put back at the end of the
                    // round.
                    const data::Value beneficio = nota().FieldByName("BENEFICIO_PIS_COFINS").value();
                    const data::Value suframa = nota().FieldByName("SUFRAMA").value();
                    const data::Value validade = nota().FieldByName("DATA_VALIDADE_SUFRAMA").value();
                    // A validity date far ahead, but without a registration number. The cases that
                    // leave the number empty thus show that the date alone grants nothing.
                    nota().FieldByName("DATA_VALIDADE_SUFRAMA").SetAsDateTime(QDateTime(QDate(2099, 12, 31), QTime()));
                    // Set before arrange, so a case may still override it. No edit handler runs
                    // here, which is why the computation is called explicitly afterwards.
                    q.FieldByName("QUANTIDADE").SetAsFloat(10);
                    c.arrange(q, nota());
                    f.CalculaImpostos(true, true, true, true, true);
                    EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_TOTAL").AsFloat()), c.total);
                    EXPECT_DOUBLE_EQ(q.FieldByName("ALIQUOTA_ICMS_NFE").AsFloat(), c.icmsRate);
                    EXPECT_DOUBLE_EQ(cents(q.FieldByName("BASE_CALCULO_ICMS").AsFloat()), c.icmsBase);
                    EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_ICMS_NFE").AsFloat()), c.icmsValue);
                    EXPECT_DOUBLE_EQ(cents(q.FieldByName("BASE_CALCULO_IPI").AsFloat()), c.ipiBase);
                    EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_IPI_NFE").AsFloat()), c.ipiValue);
                    EXPECT_DOUBLE_EQ(q.FieldByName("MODALIDADE_ICMS").AsFloat(), c.modalidade);
                    EXPECT_DOUBLE_EQ(cents(q.FieldByName("BASE_CALCULO_ICMS_ST").AsFloat()), c.stBase);
                    EXPECT_DOUBLE_EQ(cents(q.FieldByName("VALOR_ICMS_ST").AsFloat()), c.stValue);
                    // Only the exempt kind fills the exemption discount.
                    EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_DESCONTO_ICMS_ISENTO").AsFloat(), 0);
                    // Throws the case's changes away and returns to the stored 12 boxes; the
                    // Edit() after it is needed because the next case sets fields at once.
                    q.Cancel();
                    q.Edit();
                    nota().FieldByName("BENEFICIO_PIS_COFINS").setValue(beneficio);
                    nota().FieldByName("SUFRAMA").setValue(suframa);
                    nota().FieldByName("DATA_VALIDADE_SUFRAMA").setValue(validade);
                }
                q.Cancel();
            });
            d.Cancela();
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    }
    static void set(data::Query& q, std::initializer_list<std::pair<const char*, double>> values)
    {
        for (const auto& [f, v] : values) q.FieldByName(f).SetAsFloat(v);
    }
    // Gives the invoice n a registration number and an end date counted from the issue date of the
    // row passed as on, which is either the item or the invoice itself. With 0 the registration
    // still holds on that date, with -1 it ended the day before.
    static void suframaUntil(data::Query& n, data::Query& on, int days)
    {
        n.FieldByName("SUFRAMA").SetAsString("200123456");
        n.FieldByName("DATA_VALIDADE_SUFRAMA").SetAsDateTime(dayOf(on, "DATA_EMISSAO", days));
    }
};

TEST_F(ReturnTaxes, EachRuleOfTheSlaughteringCompanysComputationGivesItsHandComputedAmounts)
{
    using Q = data::Query;
    // In this sector the ICMS base is the quantity times the higher of the net price and the
    // reference price: with 120 against 118.50 it is 10 x 120 = 1200.00, and the ICMS 144.00. The
    // IPI base keeps to the net price, 1185.00, and a base reduction does not lower it either.
    run("FRIG", {
        {"as sold", [](Q&, Q&) {}, 12, 1185.00, 142.20, 1185.00, 0, 3},
        {"net price below the reference price", [](Q& i, Q&) { set(i, {{"VALOR_UNITARIO_PAUTA", 120}}); }, 12, 1200.00, 144.00,
         1185.00, 0, 1},
        {"net price at the reference price", [](Q& i, Q&) { set(i, {{"VALOR_UNITARIO_PAUTA", 118.5}}); }, 12, 1185.00, 142.20,
         1185.00, 0, 3},
        // 118.50 x 0.9 = 106.65 net, above the reference price of 100: 1066.50.
        {"granted discount of 10 %",
         [](Q& i, Q&) { set(i, {{"DESCONTO_CONCEDIDO", 10}, {"VALOR_UNITARIO_PAUTA", 100}}); }, 12, 1066.50, 127.98, 1066.50, 0,
         3},
        {"promotional discount of 10 %",
         [](Q& i, Q&) { set(i, {{"DESCONTO_PROMOCIONAL", 10}, {"VALOR_UNITARIO_PAUTA", 100}}); }, 12, 1066.50, 127.98, 1066.50,
         0, 3},
        // 118.50 x 0.9 x 0.9 = 95.985 net, below the reference price of 100: 10 x 100 = 1000;
        // the IPI base the net 959.85.
        {"both discounts, below the reference price",
         [](Q& i, Q&) { set(i, {{"DESCONTO_CONCEDIDO", 10}, {"DESCONTO_PROMOCIONAL", 10}, {"VALOR_UNITARIO_PAUTA", 100}}); }, 12,
         1000.00, 120.00, 959.85, 0, 1},
        // 20 % of 1185 = 237 off the base: 948.
        {"base reduction of 20 %", [](Q& i, Q&) { set(i, {{"REDUCAO_BASE_ICMS", 20}}); }, 12, 948.00, 113.76, 1185.00, 0, 3},
        {"all of it deferred", [](Q& i, Q&) { set(i, {{"ICMS_DIFERIDO", 100}}); }, 12, 1185.00, 0, 1185.00, 0, 3},
        // 142.20 x 0.6 = 85.32
        {"40 % deferred", [](Q& i, Q&) { set(i, {{"ICMS_DIFERIDO", 40}}); }, 12, 1185.00, 85.32, 1185.00, 0, 3},
        {"insurance", [](Q& i, Q&) { set(i, {{"VALOR_SEGURO", 15}}); }, 12, 1200.00, 144.00, 1200.00, 0, 3},
        {"sale to a public body", [](Q& i, Q&) { set(i, {{"VENDA_ORGAO_PUBLICO", 1}}); }, 0, 1185.00, 0, 1185.00, 0, 3},
        // 1185 x (1 - 0.0165 - 0.076) = 1075.3875
        {"public body, PIS/COFINS benefit",
         [](Q& i, Q& n) {
             set(i, {{"VENDA_ORGAO_PUBLICO", 1}});
             set(n, {{"BENEFICIO_PIS_COFINS", 1}});
         },
         0, 1075.39, 0, 1075.39, 0, 3},
        {"public body, promotional discount of 10 %",
         [](Q& i, Q&) { set(i, {{"VENDA_ORGAO_PUBLICO", 1}, {"DESCONTO_PROMOCIONAL", 10}}); }, 0, 1066.50, 0, 1066.50, 0, 3},
        {"taxed IPI added to the ICMS base",
         [](Q& i, Q&) { set(i, {{"CODIGO_TIPO_TRIBUTACAO_IPI", 1}, {"ALIQUOTA_IPI_NFE", 10}, {"AGREGAR_IPI_ICMS", 1}}); }, 12,
         1303.50, 156.42, 1185.00, 118.50, 3},
        {"taxed IPI not added", [](Q& i, Q&) { set(i, {{"CODIGO_TIPO_TRIBUTACAO_IPI", 1}, {"ALIQUOTA_IPI_NFE", 10}}); }, 12,
         1185.00, 142.20, 1185.00, 118.50, 3},
        // (1185 + 0 freight + 0 IPI) x 1.40 = 1659; 18 % of it less 12 % of 1185.
        {"substitution with a 40 % margin",
         [](Q& i, Q&) { set(i, {{"SUBSTITUICAO_TRIBUTARIA", 1}, {"ALIQUOTA_ICMS_ST", 18}, {"MARGEM_LUCRO", 40}}); }, 12, 1185.00,
         142.20, 1185.00, 0, 3, 1659.00, 156.42},
        // (1185 + 50) x 1.40 = 1729; 311.22 - 142.20
        {"substitution with freight",
         [](Q& i, Q&) {
             set(i, {{"SUBSTITUICAO_TRIBUTARIA", 1}, {"ALIQUOTA_ICMS_ST", 18}, {"MARGEM_LUCRO", 40}, {"VALOR_FRETE", 50}});
         },
         12, 1185.00, 142.20, 1185.00, 0, 3, 1729.00, 169.02},
        // 1659 x 0.9 = 1493.10; 268.758 - 142.20
        {"substitution with a proportional annulment of 10 %",
         [](Q& i, Q&) {
             set(i, {{"SUBSTITUICAO_TRIBUTARIA", 1}, {"ALIQUOTA_ICMS_ST", 18}, {"MARGEM_LUCRO", 40}, {"ANULACAO_PROPORCIONAL", 10}});
         },
         12, 1185.00, 142.20, 1185.00, 0, 3, 1493.10, 126.56},
        // 1659 x 0.9 = 1493.10; 268.758 - 12 % of (1185 - 118.50) = 127.98
        {"substitution with its own reduction of 10 %",
         [](Q& i, Q&) {
             set(i, {{"SUBSTITUICAO_TRIBUTARIA", 1}, {"ALIQUOTA_ICMS_ST", 18}, {"MARGEM_LUCRO", 40}, {"ALIQUOTA_REDUCAO_ICMS_ST", 10}});
         },
         12, 1185.00, 142.20, 1185.00, 0, 3, 1493.10, 140.78},
        // 10 x 118.50 x 0.9 = 1066.50; x 1.40 = 1493.10; 268.758 - 12 % of 1066.50 = 127.98
        {"substitution on the granted discount",
         [](Q& i, Q&) {
             set(i, {{"SUBSTITUICAO_TRIBUTARIA", 1}, {"ALIQUOTA_ICMS_ST", 18}, {"MARGEM_LUCRO", 40}, {"DESCONTO_CONCEDIDO", 10}});
         },
         12, 1066.50, 127.98, 1066.50, 0, 3, 1493.10, 140.78},
        // A kilo-priced line without weight is priced by its quantity; with a weight, by it.
        {"by the kilo without weight",
         [](Q& i, Q&) {
             // The soap is sold by the box, so the unit is switched to reach the rule for kilo
             // prices. The weight has to be cleared as well, because the row still carries the one
             // stored for 12 boxes.
             i.FieldByName("CODIGO_UNIDADE_MEDIDA").SetAsString("KG");
             set(i, {{"PESO", 0}});
         },
         12, 1185.00, 142.20, 1185.00, 0, 3},
        // 12.5 x 118.50 = 1481.25; 12 % = 177.75
        {"by the kilo with 12.5 kg",
         [](Q& i, Q&) {
             // The weight now replaces the quantity of 10. The two zeros before the last figure
             // fill the substitution amounts, since the members are given by position and the
             // total comes last.
             i.FieldByName("CODIGO_UNIDADE_MEDIDA").SetAsString("KG");
             set(i, {{"PESO", 12.5}});
         },
         12, 1481.25, 177.75, 1481.25, 0, 3, 0, 0, 1481.25},
        {"by the box, the weight ignored", [](Q& i, Q&) { set(i, {{"PESO", 12.5}}); }, 12, 1185.00, 142.20, 1185.00, 0, 3},
        // A Suframa registration valid on the invoice's date leaves the IPI as the row holds it
        // (the stored 12 boxes); one that ended the day before does not.
        {"Suframa valid until the invoice's date", [](Q&, Q& n) { suframaUntil(n, n, 0); }, 12, 1185.00, 142.20, 1422.00, 0, 3},
        {"Suframa ended the day before the invoice's date", [](Q&, Q& n) { suframaUntil(n, n, -1); }, 12, 1185.00, 142.20,
         1185.00, 0, 3},
        {"Suframa valid the day after the invoice's date", [](Q&, Q& n) { suframaUntil(n, n, 1); }, 12, 1185.00, 142.20, 1422.00,
         0, 3},
        // An untaxed IPI (rate 10, value 50 on the row) is zeroed only without a registration
        // valid on the item's own date.
        {"untaxed IPI, Suframa valid until the item's date",
         [](Q& i, Q& n) {
             set(i, {{"ALIQUOTA_IPI_NFE", 10}, {"VALOR_IPI_NFE", 50}});
             // Valid on the item's date but expired on the invoice's: the value of 50.00 stays,
             // while the IPI base is recomputed to 1185.00 and does not keep the stored 1422.00.
             suframaUntil(n, i, 0);
         },
         12, 1185.00, 142.20, 1185.00, 50.00, 3},
        {"untaxed IPI, Suframa ended the day before the item's date",
         [](Q& i, Q& n) {
             set(i, {{"ALIQUOTA_IPI_NFE", 10}, {"VALOR_IPI_NFE", 50}});
             // One day less than the case before, and the 50.00 is zeroed.
             suframaUntil(n, i, -1);
         },
         12, 1185.00, 142.20, 1185.00, 0, 3},
        {"untaxed IPI without Suframa", [](Q& i, Q&) { set(i, {{"ALIQUOTA_IPI_NFE", 10}, {"VALOR_IPI_NFE", 50}}); }, 12, 1185.00,
         142.20, 1185.00, 0, 3},
        {"public body, Suframa valid until the invoice's date: the base less the ICMS rate",
         [](Q& i, Q& n) {
             set(i, {{"VENDA_ORGAO_PUBLICO", 1}});
             // 1185.00 x (1 - 0.12) = 1042.80, although the rate on the row becomes 0. The IPI
             // base keeps the 12 x 118.50 = 1422.00 of the stored row.
             suframaUntil(n, n, 0);
         },
         0, 1042.80, 0, 1422.00, 0, 3},
        {"public body, Suframa ended the day before the invoice's date",
         [](Q& i, Q& n) {
             set(i, {{"VENDA_ORGAO_PUBLICO", 1}});
             // One day earlier the registration no longer counts, and both bases are back at the
             // full 1185.00.
             suframaUntil(n, n, -1);
         },
         0, 1185.00, 0, 1185.00, 0, 3},
    });
}

// Outside slaughtering and soap companies the ICMS base is the operation value itself.
TEST_F(ReturnTaxes, EachRuleOfAnotherCompanysComputationGivesItsHandComputedAmounts)
{
    using Q = data::Query;
    // Here the IPI base moves with the ICMS base: a reduction of 20 % gives 948.00 for both, where
    // the slaughtering company keeps 1185.00 for the IPI. Insurance is added after the reduction,
    // 948.00 + 15.00 = 963.00, and is not reduced itself.
    run("COM", {
        {"as sold", [](Q&, Q&) {}, 12, 1185.00, 142.20, 1185.00, 0, 3},
        // 1185 x 0.8 = 948
        {"base reduction of 20 %", [](Q& i, Q&) { set(i, {{"REDUCAO_BASE_ICMS", 20}}); }, 12, 948.00, 113.76, 948.00, 0, 3},
        {"promotional discount of 10 %", [](Q& i, Q&) { set(i, {{"DESCONTO_PROMOCIONAL", 10}}); }, 12, 1066.50, 127.98, 1066.50,
         0, 3},
        // 1185 x 0.8 x 0.9 = 853.20; 12 % = 102.384
        {"reduction and promotional discount",
         [](Q& i, Q&) { set(i, {{"REDUCAO_BASE_ICMS", 20}, {"DESCONTO_PROMOCIONAL", 10}}); }, 12, 853.20, 102.38, 853.20, 0, 3},
        // 948 + 15
        {"reduction and insurance", [](Q& i, Q&) { set(i, {{"REDUCAO_BASE_ICMS", 20}, {"VALOR_SEGURO", 15}}); }, 12, 963.00,
         115.56, 963.00, 0, 3},
        {"the granted discount does not enter", [](Q& i, Q&) { set(i, {{"DESCONTO_CONCEDIDO", 10}}); }, 12, 1185.00, 142.20,
         1185.00, 0, 3},
        {"the reference price does not enter", [](Q& i, Q&) { set(i, {{"VALOR_UNITARIO_PAUTA", 200}}); }, 12, 1185.00, 142.20,
         1185.00, 0, 3},
        {"the IPI never enters the ICMS base",
         [](Q& i, Q&) { set(i, {{"CODIGO_TIPO_TRIBUTACAO_IPI", 1}, {"ALIQUOTA_IPI_NFE", 10}, {"AGREGAR_IPI_ICMS", 1}}); }, 12,
         1185.00, 142.20, 1185.00, 118.50, 3},
        // A sale to a public body takes no reduction.
        {"public body with a reduction", [](Q& i, Q&) { set(i, {{"VENDA_ORGAO_PUBLICO", 1}, {"REDUCAO_BASE_ICMS", 20}}); }, 0,
         1185.00, 0, 1185.00, 0, 3},
    });
}

// The freight per unit of the returned sales invoices, which the slaughtering company's branch
// reads: sales whose items carry no quantity give 0 instead of a division by zero.
TEST_F(Returns, ReturnedSalesWithoutQuantitiesDivideNothingByZero)
{
    // Empties quantity and weight on the items of the returned sales, not on the return's own
    // items, so the divisor of the freight share is 0 while the line itself can still be priced.
    exec("UPDATE NORVA_VEN.ITEM_SAIDA_PRODUTO SET QUANTIDADE = 0, PESO = 0 WHERE SEQUENCIAL_NOTA_SAIDA IN "
         "(SELECT SEQUENCIAL_NOTA_SAIDA FROM NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA WHERE ID_DEVOLUCAO_CLIENTE = :1)",
         {erp::kDevolucaoDemo});
    open([&](TF_NotasEntradaDetalhe& d) {
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            EXPECT_NO_THROW(f.CalculaImpostos(true, true, true, true, true));
            // An open query shows that the branch reading the freight was really taken; without
            // this the test could pass without touching the division.
            ASSERT_TRUE(f.Q_RateioFrete.Active());
            EXPECT_DOUBLE_EQ(f.Q_RateioFrete.FieldByName("V_FRETE").AsFloat(), 0);
            // Dividing doubles by zero raises no exception but gives an infinity or a NaN, which
            // would spread into the taxes. EXPECT_NO_THROW alone would not notice that.
            for (const char* c : {"BASE_CALCULO_ICMS", "VALOR_ICMS_NFE", "VALOR_PIS_NFE"})
                EXPECT_TRUE(std::isfinite(d.Q_Item_Devolucao.FieldByName(c).AsFloat())) << c;
            d.Q_Item_Devolucao.Cancel();
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

}  // namespace

namespace {

// Leaving the unit value edit refreshes the line's total and nothing else; the taxes wait for a
// change such as that of the quantity.
TEST_F(Returns, TheUnitValueChangesOnlyTheTotalRoundedToCents)
{
    const double item = soapItem();
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Devolucao.Locate("ID_DEVOLUCAO_CLIENTE_ITEM", {item}));
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            data::Query& q = d.Q_Item_Devolucao;
            const double icms = q.FieldByName("VALOR_ICMS_NFE").AsFloat();
            const double pis = q.FieldByName("VALOR_PIS_NFE").AsFloat();
            // Four decimals make the product fall between two cents, so a total that was not
            // rounded, or was cut off, would show.
            q.FieldByName("VALOR_UNITARIO").SetAsFloat(118.5555);
            f.DBEdit4Exit(f.DBEdit4);
            // 12 x 118.5555 = 1422.666
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_TOTAL").AsFloat(), 1422.67);
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_ICMS_NFE").AsFloat(), icms);
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_PIS_NFE").AsFloat(), pis);
            // The same quantity typed again recomputes nothing either.
            typeQuantity(f, q.FieldByName("QUANTIDADE").AsFloat());
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_ICMS_NFE").AsFloat(), icms);
            q.Cancel();
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A product sold by the kilo is worth its weight, whatever the company's sector, as the tab's
// own value reckons it; without a weight its quantity.
TEST_F(Returns, AKiloProductsValueIsItsWeightTimesItsPriceInTheDialogAsOnTheTab)
{
    // The highest id among the return's lines of this product. The line has 48 units at 61.90 and
    // is sold by the kilo.
    const double picanha = number("SELECT MAX(I.ID_DEVOLUCAO_CLIENTE_ITEM) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I "
                                  "JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA "
                                  "WHERE DN.ID_DEVOLUCAO_CLIENTE = :1 AND I.SEQUENCIAL_PRODUTO = 2",
                                  {erp::kDevolucaoDemo});
    ASSERT_GT(picanha, 0);
    struct Case {
        const char* name;
        const char* ramo;
        double peso;
        double total;
    };
    // The first two cases differ in the sector alone and must give the same total, 48.6 x 61.90 =
    // 3008.34. The third has no weight and falls back on the quantity, 48 x 61.90 = 2971.20.
    const Case cases[] = {
        {"slaughterhouse: 48,600 kg x 61,90", "FRIG", 48.6, 3008.34},
        {"another sector: 48,600 kg x 61,90", "COM", 48.6, 3008.34},
        {"no weight: 48 x 61,90", "COM", 0, 2971.20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE NORVA_FIS.EMPRESA SET RAMO_ATIVIDADE = :1", {c.ramo});
        open([&](TF_NotasEntradaDetalhe& d) {
            ASSERT_TRUE(d.Q_Item_Devolucao.Locate("ID_DEVOLUCAO_CLIENTE_ITEM", {picanha}));
            change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
                data::Query& q = d.Q_Item_Devolucao;
                // Enter, write, exit, as typeQuantity does for the quantity; the exit handler
                // recomputes the total from the new weight.
                f.DBEdit2Enter(f.DBEdit2);
                q.FieldByName("PESO").SetAsFloat(c.peso);
                f.DBEdit2Exit(f.DBEdit2);
                // Compared without rounding: the dialog must already hold whole cents, as the tab
                // does.
                EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_TOTAL").AsFloat(), c.total);
                // Nothing is saved, so each case begins with the stored weight.
                q.Cancel();
            });
            d.Cancela();
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    }
}

// A changed ICMS situation switches the dialog's edits and zeroes what it does not tax.
TEST_F(Returns, TheIcmsSituationSwitchesTheEditsItTaxes)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        change(d, [&](TF_NotasEntradaDetalheItemDevolucao& f) {
            data::Query& q = d.Q_Item_Devolucao;
            // Goes through the edit's handlers as a user would, and catches an Abort so that the
            // checks after it still run. The situations are applied one after the other to the
            // same row, so each also has to undo what the one before it set.
            const auto situacao = [&](const char* cst) {
                f.DBEdtSTributariaICMSEnter(f.DBEdtSTributariaICMS);
                q.FieldByName("SITUACAO_TRIBUTARIA_ICMS").SetAsString(cst);
                try {
                    f.DBEdtSTributariaICMSExit(f.DBEdtSTributariaICMS);
                } catch (const data::Abort&) {
                }
            };
            // An exempt situation clears the rate and the value that the row brought along, and
            // the reduction and substitution rate edits are closed to typing.
            situacao("040");
            EXPECT_EQ(q.FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").AsString(), "ISENTA");
            EXPECT_EQ(q.FieldByName("ALIQUOTA_ICMS_NFE").AsFloat(), 0);
            EXPECT_EQ(q.FieldByName("VALOR_ICMS_NFE").AsFloat(), 0);
            EXPECT_FALSE(f.DBEdtReducaoICMS->isEnabled());
            EXPECT_FALSE(f.DBEdtAliquotaICMSST->isEnabled());
            // Turns substitution on in the row and opens its four edits, one of which the exempt
            // situation had just disabled.
            situacao("010");
            EXPECT_EQ(q.FieldByName("SUBSTITUICAO_TRIBUTARIA").AsFloat(), 1);
            // The casts give the list one element type; the edits would otherwise have to share
            // the same class for it to be deduced.
            for (QWidget* w : {static_cast<QWidget*>(f.DBEdtBCICMSST), static_cast<QWidget*>(f.DBEdtAliquotaICMSST),
                               static_cast<QWidget*>(f.DBEdtReducaoICMSST), static_cast<QWidget*>(f.DBEdtValorICMSST)})
                EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
            // Comes after "010" on purpose of order: substitution is on at this point, so the 0
            // and the disabled edit below show that it is switched off again.
            situacao("020");
            EXPECT_FALSE(f.DBEdtReducaoICMS->isEnabled());   // its kind is not the taxed one
            EXPECT_EQ(q.FieldByName("SUBSTITUICAO_TRIBUTARIA").AsFloat(), 0);
            EXPECT_FALSE(f.DBEdtValorICMSST->isEnabled());
            q.Cancel();
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

}  // namespace
