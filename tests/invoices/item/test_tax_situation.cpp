// The item's tax situation: by situation codes, CFOP kind and liberation boxes, which edits
// are writable and which values are recomputed or zeroed, on a small item whose expectations
// are worked out by hand. Money is compared in cents.

#include "DetailFixture.h"

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Form.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalheItem;

// Runs the item form's tax, cost and checking routines directly on one prepared item row, without
// opening the form as a dialog. A test first has the fixture fill the invoice row and the item
// row, then sets the codes or boxes of its case, calls a form method or an edit's exit handler,
// and reads the outcome back from the item row, the controls and the recorded dialogs. The form
// works on the fixture's query, so the row has to be arranged before any handler is called. The
// cost tests add a chain of complementary invoices to the same arrangement, and refusals show up
// as a dialog followed by an Abort.
long long cents(double v) { return std::llround(v * 100); }

// Holds the form together with the query and data source it works on. Nearly every expected figure
// in the tests follows from the numbers written by arrange(), so changing one of them there means
// working out the expectations again.
class TaxSituation : public invoicetest::DetailFixture {
protected:
    TaxSituation()
    {
        // Taxed situations with a reduction and with a deferral, which the seed does not have.
        exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO,"
             " SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('T20', 'REDUCAO', 1, 0, 1, 0)");
        // T51 differs from T20 in having the deferral mark and no reduction type, so each code
        // exercises one of the two rules alone.
        exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO,"
             " SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('T51', 'DIFERIDA', 1, 0, 0, 1)");
        // The lowest code of each kind is read from the table instead of being written here, so
        // the tests depend on the kind of the CFOP and not on a particular code.
        cfopFE = number("SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO WHERE TIPO_NATUREZA = 'FE'");
        cfopDE = number("SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO WHERE TIPO_NATUREZA = 'DE'");
        // Created without an owner, which is why the destructor frees it.
        form = ui::CreateForm<TF_NotasEntradaDetalheItem>(nullptr);
    }
    // The form is freed in the body, before the members are destroyed, because it still points at
    // q and ds until then. An invoice row left in edit by arrange() is cancelled so that its
    // invented totals are not kept.
    ~TaxSituation() override
    {
        form->Free();
        if (nota().State() == data::DataSetState::Edit) nota().Cancel();
    }

    // Goods 100, total 110, ICMS 12 %, IPI 5 % on a purchase IPI of 10, PIS 1.65 %, COFINS 7.6 %,
    // ISS 2 %; the invoice: products 400, services 100, discounts 50, expenses 20, freight 40.
    // Goods share 20 %: discount D = 10, expenses 4; freight share 25 %: 10, so A = 14 and
    // goods + A - D = 104.
    void arrange(double produtos = 400, double servicos = 100)
    {
        // The totals are only typed into the open invoice row; nothing here posts them. Both
        // parameters exist for the tests that need a different divisor for the shares.
        nota().Edit();
        const std::pair<const char*, double> n[] = {{"TOTAL_PRODUTOS", produtos}, {"VALOR_SERVICO", servicos},
                                                    {"DESCONTOS", 50}, {"DESPESAS_ACESSORIAS", 20}, {"FRETE", 40}};
        for (const auto& [f, v] : n) nota().FieldByName(f).SetAsFloat(v);
        // A test may arrange several times, so the query is closed before its text is set and the
        // row is read afresh, without what the previous case wrote.
        q.Close();
        // The lowest key gives the same item on every run. The row is not looked up through the
        // invoice; the amounts that matter are overwritten below.
        q.SQL.SetText("SELECT * FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = "
                      "(SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA)");
        q.CachedUpdates = true;
        q.Open();
        ASSERT_FALSE(q.IsEmpty());
        q.Edit();
        // Clears the liberation, credit and manual-change flags by prefix, whatever the stored row
        // holds. A liberation flag left on would keep a typed value from being recomputed, and a
        // credit flag left on would change the cost.
        for (int i = 0; i < q.FieldCount(); ++i) {
            data::Field& f = q.Fields(i);
            const QString name = f.FieldName();
            if (name.startsWith("LIBERA") || name.startsWith("CREDITA") || name == "TRIBUTACAO_ALTERADA_MANUAL")
                f.SetAsFloat(0);
        }
        // Several of these are deliberately wrong starting values: an ICMS base of 50 and tax
        // values of 1 match no formula result. A value that is still 1 afterwards was left alone,
        // while 1.72 for the PIS shows it was recomputed.
        const std::pair<const char*, double> it[] = {
            {"VALOR_MERCADORIA", 100}, {"VALOR_TOTAL", 110}, {"ICMS", 12}, {"REDUCAO_ICMS", 0}, {"ICMS_DIFERIDO", 0},
            {"BASE_CALCULO_ICMS", 50}, {"VALOR_ICMS_NFE", 1}, {"IPI", 5}, {"VALOR_IPI", 10}, {"BASE_CALCULO_IPI", 1},
            {"VALOR_IPI_NFE", 1}, {"ALIQUOTA_PERCENTUAL_PIS", 1.65}, {"ALIQUOTA_PERCENTUAL_COFINS", 7.6},
            {"VALOR_PIS_NFE", 1}, {"VALOR_COFINS_NFE", 1}, {"ALIQUOTA_ISS", 2}, {"VALOR_ISS", 1},
            {"VALOR_ICMS_ST", 3}, {"VALOR_ICMS_ST_RETIDO", 0}, {"VALOR_ICMS_DESTACADO_NFE", 0},
            {"VALOR_UNITARIO_PAUTA", 0}, {"MODALIDADE_ICMS", 0}, {"ALIQUOTA_DESONERACAO", 0}};
        for (const auto& [f, v] : it) q.FieldByName(f).SetAsFloat(v);
        // Left null so that only the test about the retained ST chooses a format.
        q.FieldByName("FORMATO_ICMS_ST_RETIDO").Clear();
        // The form gets the row twice: as the table its methods work on and, through ds, as the
        // source linked to its controls. Both links are needed before a handler runs.
        form->MainTable = &q;
        form->LigaFonteItem(&ds);
    }
    // Only writes the four codes into the row. The recomputation is a separate call, so a test can
    // still change percentages in between.
    void situations(const char* icms, const char* ipi, const char* pis, double cfop)
    {
        q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(icms);
        q.FieldByName("SITUACAO_TRIBUTARIA_IPI").SetAsString(ipi);
        q.FieldByName("SITUACAO_TRIBUTARIA_PIS").SetAsString(pis);
        q.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(cfop);
    }
    // Every flag set: the ICMS base and value, IPI, PIS/COFINS and ISS are all recomputed.
    void everything(bool pergunta = false)
    {
        // The codes are taken from the row, so situations() has to come first. The last argument
        // stays false in spite of the method's name.
        form->verifica_situacao(q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString(),
                                q.FieldByName("SITUACAO_TRIBUTARIA_IPI").AsString(),
                                q.FieldByName("SITUACAO_TRIBUTARIA_PIS").AsString(), pergunta, true, true, true, true,
                                true, true, true, true, true, false);
    }
    // Reads the item row and not the control, so it sees what the form wrote to the data.
    double v(const char* f) { return q.FieldByName(f).AsFloat(); }

    data::Query q;
    // Built from the address of q, so it has to stay declared after it.
    data::DataSource ds{&q};
    TF_NotasEntradaDetalheItem* form = nullptr;
    double cfopFE = 0, cfopDE = 0;
};

// One row of the decision table: the codes and percentages put into the item, then the expected
// values and the state of the controls.
struct Case {
    const char* name;
    const char* icms;
    const char* ipi;
    const char* pis;
    bool fora;            // CFOP of kind "FE" (else "DE")
    double transferencia; // the detail's ICMS-transfer flag
    // Percentages typed into the row before the recomputation. A case that starts with a reduction
    // of 10 and expects 0 proves that the form cleared it.
    double reducao, diferido;
    // Only the columns listed are checked, so a case names just the values its rule is about.
    std::map<std::string, double> valores;   // expected, compared in cents
    // These stand for DBEdit20, DBEdit37 and the ST group with credit. The group without credit is
    // expected to be in the opposite state of the one with credit.
    bool reducaoEditavel, internaEditavel, stComCredito;
};

TEST_F(TaxSituation, SituationsCfopKindAndCategoryDecideTheValues)
{
    // The plain case shows the rounding: 104 x 1.65 % = 1.716 is compared as 1.72 and 104 x 7.6 %
    // = 7.904 as 7.90. DBEdit37 is expected open in exactly the cases with an "FE" CFOP. In the
    // "040" case the PIS and COFINS values stay at the 1 set by arrange(), since situation "70"
    // does not have them recomputed.
    const std::vector<Case> cases = {
        {"taxed, no reduction type: reduction zeroed, base 104, ICMS 12.48", "000", "00", "50", false, 0, 10, 0,
         {{"REDUCAO_ICMS", 0}, {"BASE_CALCULO_ICMS", 104}, {"VALOR_ICMS_NFE", 12.48}, {"ICMS", 12},
          {"BASE_CALCULO_IPI", 104}, {"VALOR_IPI_NFE", 5.2}, {"BASE_CALCULO_PIS", 104}, {"BASE_CALCULO_COFINS", 104},
          {"VALOR_PIS_NFE", 1.72}, {"VALOR_COFINS_NFE", 7.90}, {"BASE_CALCULO_ISS", 104}, {"VALOR_ISS", 2.08}},
         false, false, false},
        // 104 - 10 % of (110 + 14 - 10) = 104 - 11.40 = 92.60; 12 % = 11.112
        {"taxed with reduction: the reduction is taken on the item total", "T20", "00", "50", true, 0, 10, 0,
         {{"REDUCAO_ICMS", 10}, {"BASE_CALCULO_ICMS", 92.6}, {"VALOR_ICMS_NFE", 11.11}},
         true, true, false},
        {"taxed and 100 % deferred: no ICMS", "T51", "00", "50", false, 0, 0, 100,
         {{"BASE_CALCULO_ICMS", 104}, {"VALOR_ICMS_NFE", 0}, {"ICMS", 12}}, false, false, false},
        {"not taxed: rate, reduction and value zeroed, base still computed", "040", "02", "70", true, 0, 10, 0,
         {{"ICMS", 0}, {"REDUCAO_ICMS", 0}, {"BASE_CALCULO_ICMS", 104}, {"VALOR_ICMS_NFE", 0}, {"IPI", 0},
          {"BASE_CALCULO_IPI", 114}, {"VALOR_IPI_NFE", 0}, {"VALOR_PIS_NFE", 1}, {"VALOR_COFINS_NFE", 1}},
         false, true, false},
        {"unknown situation counts as untaxed", "999", "00", "50", false, 0, 10, 0,
         {{"ICMS", 0}, {"REDUCAO_ICMS", 0}, {"VALOR_ICMS_NFE", 0}}, false, false, false},
        {"\"090\" on an ICMS transfer: the typed rate 7 % is kept and applied", "090", "00", "50", false, 1, 0, 0,
         {{"ICMS", 7}, {"BASE_CALCULO_ICMS", 104}, {"VALOR_ICMS_NFE", 7.28}}, false, false, false},
        {"\"090\" outside a transfer: no ICMS", "090", "00", "50", false, 0, 0, 0,
         {{"ICMS", 0}, {"VALOR_ICMS_NFE", 0}}, false, false, false},
        {"ST situation: the credit group opens and the retained ST is zeroed", "010", "00", "50", false, 0, 0, 0,
         {{"BASE_CALCULO_ICMS_ST_RETIDO", 0}, {"ALIQUOTA_ICMS_ST_RETIDO", 0}, {"VALOR_ICMS_NFE", 12.48}},
         false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrange();
        // The transfer flag belongs to the detail form and not to the item, so it is set there for
        // the case and put back to 0 at the end of the pass.
        detail->vnotaTransferenciaICMS = c.transferencia;
        // Set in every case, while the row's own rate is 12. Only the \"090\" transfer may end at
        // 7, which shows that its rate came from here: 7 % of 104 = 7.28.
        form->aliq_New = 7;
        situations(c.icms, c.ipi, c.pis, c.fora ? cfopFE : cfopDE);
        q.FieldByName("REDUCAO_ICMS").SetAsFloat(c.reducao);
        q.FieldByName("ICMS_DIFERIDO").SetAsFloat(c.diferido);
        // A non-zero start, so that the 0 expected in the ST case can only come from the form
        // clearing it.
        q.FieldByName("BASE_CALCULO_ICMS_ST_RETIDO").SetAsFloat(9);
        // Has to follow the percentages above, because the results are computed from what the row
        // holds at this moment.
        everything();
        // The column name is printed on failure, since one case checks many columns in the same
        // loop.
        for (const auto& [f, expected] : c.valores) EXPECT_EQ(cents(v(f.c_str())), cents(expected)) << f;
        EXPECT_EQ(form->DBEdit20->isEnabled(), c.reducaoEditavel);
        EXPECT_EQ(form->DBEdit37->isEnabled(), c.internaEditavel);
        // Expected closed whatever the situation, so it has no column in the table.
        EXPECT_FALSE(form->DBEdit45->isEnabled());
        EXPECT_EQ(form->GBAproveitamentoCreditoICMSST->isEnabled(), c.stComCredito);
        EXPECT_EQ(form->GBSemAproveitamentoCreditoICMSST->isEnabled(), !c.stComCredito);
        // Drops the edit, so that the next arrange() starts from the stored row.
        q.Cancel();
        detail->vnotaTransferenciaICMS = 0;
    }
}

TEST_F(TaxSituation, WithEveryFlagOffOnlyTheExcludedValuesAreZeroed)
{
    arrange();
    situations("040", "02", "50", cfopDE);
    // The question and all the recompute flags are off. Zeroing still happens because "040"
    // excludes the ICMS and "02" the IPI, regardless of the flags; PIS situation "50" excludes
    // nothing.
    form->verifica_situacao("040", "02", "50", false, false, false, false, false, false, false, false, false, false,
                            false);
    // excluded by the situations
    EXPECT_EQ(cents(v("ICMS")), 0);
    EXPECT_EQ(cents(v("VALOR_ICMS_NFE")), 0);
    EXPECT_EQ(cents(v("IPI")), 0);
    // left as they were: a filled base is not recomputed, nor are the PIS/COFINS and ISS values
    EXPECT_EQ(cents(v("BASE_CALCULO_ICMS")), 5000);
    // Still the 1 written by arrange(); a recomputation would have brought something above 100.
    EXPECT_EQ(cents(v("BASE_CALCULO_IPI")), 100);
    EXPECT_EQ(cents(v("VALOR_PIS_NFE")), 100);
    EXPECT_EQ(cents(v("VALOR_ISS")), 100);
}

TEST_F(TaxSituation, TheBaseQuestionRecomputesFromTheGoodsValueOnlyOnYes)
{
    // Both answers run on the same row, so the difference in the base comes from the answer alone.
    for (int answer : {ui::mrNo, ui::mrYes}) {
        SCOPED_TRACE(answer);
        arrange();
        situations("T20", "00", "50", cfopDE);
        q.FieldByName("REDUCAO_ICMS").SetAsFloat(10);
        dialogs.Clear();
        // The answer has to be prepared before the call, because the question is asked inside it.
        dialogs.Answer(answer);
        // Only the question and the second flag after it are on. That is why the ICMS value is
        // recomputed with either answer, while the base changes only on a yes.
        form->verifica_situacao("T20", "00", "50", true, false, true, false, false, false, false, false, false, false,
                                false);
        // Stops the test here when no question was asked, since front() on an empty list would be
        // invalid.
        ASSERT_FALSE(dialogs.Shown().empty());
        EXPECT_TRUE(dialogs.Texts().front().startsWith("Este item sofreu alterações"));
        // Yes: 104 less 10 % of 104 itself = 93.60; No keeps 50. The value follows the base standing.
        const double base = answer == ui::mrYes ? 93.6 : 50;
        // The 93.60 also tells the two ways of reducing apart: with every flag set the same
        // situation gives 92.60, because there the 10 % is taken on the item total.
        EXPECT_EQ(cents(v("BASE_CALCULO_ICMS")), cents(base));
        // Worked out: 93.60 x 12 % = 11.23 after a yes and 50 x 12 % = 6.00 after a no.
        EXPECT_EQ(cents(v("VALOR_ICMS_NFE")), cents(base * 0.12));
        q.Cancel();
    }
}

TEST_F(TaxSituation, RetainedStFormatOneZeroesTheStValueFormatTwoKeepsIt)
{
    for (int formato : {1, 2}) {
        SCOPED_TRACE(formato);
        arrange();
        situations("000", "00", "50", cfopDE);
        q.FieldByName("FORMATO_ICMS_ST_RETIDO").SetAsFloat(formato);
        everything();
        // arrange() starts the ST value at 3, hence 300 cents when format 2 keeps it.
        EXPECT_EQ(cents(v("VALOR_ICMS_ST")), formato == 1 ? 0 : 300);
        EXPECT_TRUE(form->DbEdtBaseCalculoSAproveitamentoICMSST->isEnabled());
        q.Cancel();
    }
}

TEST_F(TaxSituation, AnInvoiceWithoutProductsOrServicesApportionsNothing)
{
    // The second row worked out: the goods of 100 are the whole of the 100 in services, so they
    // carry all 50 of discount and all 20 of expenses, 100 - 50 + 20 = 70. The 40 of freight is
    // shared over products, of which there are none, and drops out.
    struct Share { double produtos, servicos, base; } shares[] = {
        {0, 0, 100},     // nothing to share: goods value alone, no division by zero
        {0, 100, 70},    // discounts and expenses over the services (100 %); no products for the freight
    };
    for (const Share& s : shares) {
        SCOPED_TRACE(s.base);
        arrange(s.produtos, s.servicos);
        situations("000", "00", "50", cfopDE);
        everything();
        EXPECT_EQ(cents(v("BASE_CALCULO_ICMS")), cents(s.base));
        // Dividing a double by zero gives an infinity or a NaN instead of stopping the program, so
        // a bad share could sit unnoticed in a column that has no expectation of its own. Every
        // field of the row that converts to a number is therefore examined.
        for (int i = 0; i < q.FieldCount(); ++i) {
            const data::Field& f = q.Fields(i);
            if (f.IsNull() || f.DataType() == data::FieldType::String) continue;
            bool ok = false;
            // The conversion reports failure for values that are not numbers, and those fields are
            // passed over.
            const double x = f.AsVariant().toDouble(&ok);
            if (ok) EXPECT_TRUE(std::isfinite(x)) << f.FieldName().toStdString();
        }
        q.Cancel();
    }
}

TEST_F(TaxSituation, ATickedValueBoxSurvivesTheRateExitAndAChangedRateFreesIt)
{
    arrange();
    situations("000", "00", "50", cfopDE);
    everything();
    // Ticked from code after the full recomputation, so the row already holds a computed value for
    // the typed 33.33 to replace.
    form->chkLiberadoICMS->SetChecked(true);
    q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(33.33);
    // the rate left unchanged: the typed value stays
    form->DBEdit18Enter(nullptr);
    // Enter and exit are called in the order the focus would bring them. Whether the rate changed
    // between the two decides if the typed value is kept.
    form->DBEdit18Exit(nullptr);
    EXPECT_EQ(cents(v("VALOR_ICMS_NFE")), 3333);
    EXPECT_EQ(v("LIBERADO_VALOR_ICMS_NFE"), 1);
    // a new rate unticks the box and recomputes: 10 % of 104
    form->DBEdit18Enter(nullptr);
    // Changed between enter and exit, as a user would do it. The recomputed value is 104 x 10 % =
    // 10.40, so neither 33.33 nor the first 12.48 can pass for it.
    q.FieldByName("ICMS").SetAsFloat(10);
    form->DBEdit18Exit(nullptr);
    EXPECT_FALSE(form->chkLiberadoICMS->Checked());
    // The box and its column are checked separately, because the column is what the row carries.
    EXPECT_EQ(v("LIBERADO_VALOR_ICMS_NFE"), 0);
    EXPECT_EQ(cents(v("VALOR_ICMS_NFE")), 1040);
}

// ---- average cost over the complement chain ------------------------------------------------

class AverageCost : public TaxSituation {
protected:
    // Invoice A (the list's row, products 400, discounts 50, expenses 20, freight 40) with the
    // item: goods 100, IPI 10, ICMS-ST 3, quantity 10. B complements A and C complements B, same
    // supplier; each has one row of the material. With `ciclo` A also complements C.
    void chain(bool ciclo)
    {
        // The edited item and the open invoice row become A; B and C exist only in the database.
        arrange();
        const double a = nota().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        const data::Value fornecedor = scalar("SELECT CODIGO_FORNECEDOR FROM NORVA_MAT.NOTA_ENTRADA "
                                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {a});
        const data::Value categoria = scalar("SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA "
                                             "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {a});
        // All three invoices share this category, so clearing its return mark keeps each of them
        // from counting as a return.
        exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
             {categoria});
        // Only A's number, series and complement link are written. Its totals stay as arrange()
        // typed them into the open row. Without a cycle the complement is an empty value, which
        // ends the chain at A.
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 7001, SERIE = '1', NOTA_COMPLEMENTO = :1,"
             " SERIE_COMPLEMENTO = :2 WHERE SEQUENCIAL_NOTA_ENTRADA = :3",
             {ciclo ? data::Value(7003.0) : data::Value(), ciclo ? data::Value("1") : data::Value(), a});
        const double material = q.FieldByName("CODIGO_MATERIAL").AsFloat();
        // Each row reads key, number, number complemented, goods value: 7002 complements 7001 (A)
        // and 7003 complements 7002. With the cycle A points back to 7003, which closes the loop.
        struct Nota { double seq, numero, complemento, mercadoria; } notas[] = {
            {990001, 7002, 7001, 50}, {990002, 7003, 7002, 30}};
        for (const Nota& n : notas) {
            exec("INSERT INTO NORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE,"
                 " SITUACAO, ORIGEM, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_FORNECEDOR, TOTAL_PRODUTOS, DESCONTOS,"
                 " DESPESAS_ACESSORIAS, FRETE, NOTA_COMPLEMENTO, SERIE_COMPLEMENTO)"
                 " VALUES (:1, 1, :2, '1', 'F', 'M', :3, :4, :5, 0, 0, 0, :6, '1')",
                 {n.seq, n.numero, categoria, fornecedor, n.mercadoria, n.complemento});
            // The invoice's key serves as the item's key too, as there is one item per invoice.
            // Quantity 5 and no IPI or ST mean that each complement adds its goods value and 5
            // units, nothing else.
            exec("INSERT INTO NORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL,"
                 " QUANTIDADE_UND, VALOR_MERCADORIA, VALOR_IPI, VALOR_ICMS_ST, CREDITA_ICMS_ST)"
                 " VALUES (:1, :2, :3, 5, :4, 0, 0, 0)",
                 {n.seq, n.seq, material, n.mercadoria});
        }
        // The rows above were inserted with company 1; here they take A's company, so that the
        // whole chain belongs to one company.
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET CODIGO_EMPRESA = (SELECT CODIGO_EMPRESA FROM NORVA_MAT.NOTA_ENTRADA"
             " WHERE SEQUENCIAL_NOTA_ENTRADA = :1) WHERE SEQUENCIAL_NOTA_ENTRADA IN (990001, 990002)", {a});
        // Leaves the item without a discount or surcharge of its own, so only its share of the
        // invoice's amounts enters the cost.
        const std::pair<const char*, double> it[] = {{"QUANTIDADE_UND", 10}, {"PERCENTUAL_DESCONTO", 0},
                                                     {"VALOR_DESCONTO", 0}, {"PERCENTUAL_ACRESCIMO", 0},
                                                     {"VALOR_ACRESCIMO", 0}};
        for (const auto& [f, x] : it) q.FieldByName(f).SetAsFloat(x);
    }
};

TEST_F(AverageCost, TheChainAddsEveryComplementAndACycleStopsWithAMessage)
{
    // A: 10 + 100 - 12.50 + 5 + 10 = 112.50 (share 25 %); B: 50; C: 30; over 10 + 5 + 5
    for (bool ciclo : {false, true}) {
        SCOPED_TRACE(ciclo);
        chain(ciclo);
        dialogs.Clear();
        form->Valor_Unitario(nullptr);
        // 112.50 + 50 + 30 = 192.50 over 20 units is 9.625. Thousandths are compared because that
        // figure lies halfway between two cents. The cost is the same with the cycle, so each
        // invoice is counted once before the walk stops.
        EXPECT_EQ(std::llround(v("VALOR_UNITARIO") * 1000), 9625);
        if (ciclo) {
            ASSERT_FALSE(dialogs.Shown().empty());
            EXPECT_TRUE(dialogs.Texts().front().startsWith("A cadeia de notas complementares volta"));
        } else {
            EXPECT_TRUE(dialogs.Shown().empty());
        }
        q.Cancel();
        // The next pass inserts the same keys again, so the rows have to go first; items are
        // removed before their invoices.
        exec("DELETE FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA IN (990001, 990002)");
        exec("DELETE FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN (990001, 990002)");
    }
}

TEST_F(AverageCost, TheIcmsStEntersTheCostOnlyWhileItsBoxIsTicked)
{
    chain(false);
    // Changing the box is enough to bring the new cost: no call to Valor_Unitario is made here, so
    // the test also covers the link between the two.
    form->CBICMSST->SetChecked(true);
    EXPECT_EQ(v("CREDITA_ICMS_ST"), 1);
    // Only A's item has an ICMS-ST value, so the total goes from 192.50 to 195.50, and over 20
    // units that is 9.775.
    EXPECT_EQ(std::llround(v("VALOR_UNITARIO") * 1000), 9775);   // + 3 / 20
    form->CBICMSST->SetChecked(false);
    EXPECT_EQ(v("CREDITA_ICMS_ST"), 0);
    EXPECT_EQ(std::llround(v("VALOR_UNITARIO") * 1000), 9625);
}

// The DIFAL added to the cost is recomputed from the item's values first: a stale stored value
// (999) never reaches the cost. Single base: 100 x 6 % = 6.00 over the chain's 20 units.
TEST_F(AverageCost, TheDifalEntersTheCostRecomputedFromTheItemsValues)
{
    chain(false);
    form->V_TributacaoMonofasica = false;
    for (const auto& [f, x] : std::initializer_list<std::pair<const char*, double>>{
             {"BASE_CALCULO_ICMS", 100}, {"DIFERENCIAL_ALIQUOTA", 6}, {"VALOR_DIFERENCIAL_ALIQUOTA", 999},
             {"CREDITA_DIFERENCIAL_ALIQUOTA", 1}})
        q.FieldByName(f).SetAsFloat(x);
    // Written into the item row, which is where this test chooses the single base method.
    q.FieldByName("FORMA_CALCULO_DIFAL").SetAsString("U");
    form->Valor_Unitario(nullptr);
    EXPECT_EQ(cents(v("VALOR_DIFERENCIAL_ALIQUOTA")), 600);
    EXPECT_EQ(std::llround(v("VALOR_UNITARIO") * 1000), 9925);   // (192.50 + 6) / 20
    // With the credit flag off the cost returns to 9.625, although the row has just been given a
    // DIFAL of 6.00.
    q.FieldByName("CREDITA_DIFERENCIAL_ALIQUOTA").SetAsFloat(0);
    form->Valor_Unitario(nullptr);
    EXPECT_EQ(std::llround(v("VALOR_UNITARIO") * 1000), 9625);
}

// ---- ICMS situation kind and CFOP checks ------------------------------------------------------

TEST_F(TaxSituation, AMonophasicItemKeepsItsKindAndA015StaysA015)
{
    // Each row is the code the item had, the code now typed and the start of the refusal, null
    // when the change is accepted. Going from "015" to "053" is refused although both are
    // monophasic, which shows that "015" has a rule of its own.
    struct Kind { const char* antes; const char* depois; const char* message; } kinds[] = {
        {"053", "061", nullptr},
        {"053", "020", "Não é possível gravar! A Situação Tributária de ICMS deste item é de Tributação Monofásica"},
        {"020", "015", "Não é possível gravar! A Situação Tributária de ICMS deste item NÃO é de Tributação Monofásica"},
        {"015", "053", "Não é permitido alterar a situação Tributária do item quando ela reflete no Valor Total"},
        {"020", "090", nullptr},
    };
    // Arranging once is enough, because every pass overwrites the code and both form flags.
    arrange();
    for (const Kind& k : kinds) {
        SCOPED_TRACE(std::string(k.antes) + " -> " + k.depois);
        const QString antes = k.antes;
        // The row holds only the new code, so the form learns the previous one through these two
        // flags. They are filled in here by hand, as the check is called on its own.
        form->V_TributacaoMonofasica = antes == "002" || antes == "015" || antes == "053" || antes == "061";
        form->Old_SituacaoTributariaIcms_015 = antes == "015";
        q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(k.depois);
        dialogs.Clear();
        bool abandoned = false;
        // A refusal is a message followed by an Abort. It is caught so that the loop can go on and
        // compare it with what the case expects.
        try {
            form->VerificaAlteracaoSituacaoMonofasica();
        } catch (const data::Abort&) {
            abandoned = true;
        }
        EXPECT_EQ(abandoned, k.message != nullptr);
        if (k.message) {
            ASSERT_FALSE(dialogs.Shown().empty());
            // The expected text contains accented letters and has to be decoded as UTF-8 before it
            // is compared.
            EXPECT_TRUE(dialogs.Texts().front().startsWith(QString::fromUtf8(k.message)));
        }
    }
}

TEST_F(TaxSituation, TheCfopMustFitTheStatesOfCompanyAndParty)
{
    const double ei = number("SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO "
                             "WHERE TIPO_NATUREZA = 'EI' AND OPERACAO = 'E'");
    // This CFOP must also have a credit base and a credit type, because the exit handler checks
    // for them too and the last case is meant to be accepted.
    const double de = number("SELECT MIN(N.CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO N "
                             "JOIN NORVA_FIS.BASE_CREDITO_CFOP B ON B.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO "
                             "JOIN NORVA_FIS.TIPO_CREDITO_CFOP T ON T.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO "
                             "WHERE N.TIPO_NATUREZA = 'DE' AND N.OPERACAO = 'E'");
    const double fe = number("SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO "
                             "WHERE TIPO_NATUREZA = 'FE' AND OPERACAO = 'E'");
    // Stops when any of the three codes came back as 0, since the cases would then be testing no
    // real CFOP.
    ASSERT_GT(ei * de * fe, 0);
    // "EX" stands for a party abroad. With the company in SP, a party in SP needs a CFOP of kind
    // "DE", one in MG needs "FE", and neither of these rules holds once the freight flag is 1.
    struct Fit { const char* ufEmpresa; const char* ufParte; double frete; double cfop; const char* message; } fits[] = {
        {"SP", "SP", 0, fe, "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
        {"SP", "EX", 0, fe, "Não pode utilizar esta CFOP, pois não é Exportação/Importação !"},
        {"SP", "MG", 0, de, "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
        {"SP", "SP", 1, ei, nullptr},   // a freight invoice takes any CFOP
        {"SP", "SP", 0, de, nullptr},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::string(f.ufParte) + " " + std::to_string(f.cfop));
        arrange();
        nota().FieldByName("UF_EMPRESA").SetAsString(f.ufEmpresa);
        nota().FieldByName("UF_CLIENTE_FORNECEDOR").SetAsString(f.ufParte);
        nota().FieldByName("EH_FRETE").SetAsFloat(f.frete);
        q.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(f.cfop);
        dialogs.Clear();
        bool abandoned = false;
        try {
            form->DBEdit22Exit(nullptr);
        } catch (const data::Abort&) {
            abandoned = true;
        }
        if (f.message) {
            EXPECT_TRUE(abandoned);
            ASSERT_FALSE(dialogs.Shown().empty());
            EXPECT_EQ(dialogs.Texts().front(), QString::fromUtf8(f.message));
        } else {
            // An accepted case only has to be free of the state messages. Whether the handler
            // stopped for some other reason is not judged here.
            EXPECT_FALSE(dialogs.Texts().join("|").contains("Não pode utilizar esta CFOP"));
        }
        q.Cancel();
        // The states and the freight flag were typed into the invoice row, so this edit is dropped
        // as well before the next case.
        nota().Cancel();
    }
}

TEST_F(TaxSituation, ACfopWithoutCreditTypeLosesTheItemsCreditBaseAndType)
{
    // A CFOP made for this test. It is of kind "DE" and the states below are equal, so it passes
    // the state check and the handler reaches the credit check.
    exec("INSERT INTO NORVA_MAT.NATUREZA_OPERACAO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_NATUREZA_OPERACAO, NOME,"
         " TIPO_NATUREZA, OPERACAO) VALUES (99999, 1999, 'SEM TIPO DE CREDITO', 'DE', 'E')");
    // Gives the CFOP a credit base but no credit type, so the missing type alone has to cause the
    // refusal.
    exec("INSERT INTO NORVA_FIS.BASE_CREDITO_CFOP (CODIGO_NATUREZA_OPERACAO, CODIGO_BASE_CREDITO) "
         "SELECT 1999, MIN(CODIGO_CREDITO) FROM NORVA_FIS.BASE_CREDITO_PIS_COFINS");
    arrange();
    nota().FieldByName("UF_EMPRESA").SetAsString("SP");
    nota().FieldByName("UF_CLIENTE_FORNECEDOR").SetAsString("SP");
    nota().FieldByName("EH_FRETE").SetAsFloat(0);
    q.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(1999);
    // Both columns are filled beforehand; otherwise finding them null at the end would prove
    // nothing.
    q.FieldByName("CODIGO_BASE_CREDITO").SetAsFloat(1);
    q.FieldByName("CODIGO_TIPO_CREDITO").SetAsFloat(1);
    EXPECT_THROW(form->DBEdit22Exit(nullptr), data::Abort);
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("É necessário parametrizar a Base de Crédito e o Tipo de Crédito "
                                                        "no cadastro de Natureza de Operação, para o CFOP 1999! Por "
                                                        "favor, verifique!"));
    EXPECT_TRUE(q.FieldByName("CODIGO_BASE_CREDITO").IsNull());
    EXPECT_TRUE(q.FieldByName("CODIGO_TIPO_CREDITO").IsNull());
}

// ---- look-ups --------------------------------------------------------------------------------

TEST_F(TaxSituation, ABlockedMaterialIsDrawnRedUnlessSelectedInTheFocusedGrid)
{
    const double bloqueado = number("SELECT MIN(CODIGO_MATERIAL) FROM NORVA_MAT.MATERIAL");
    const double livre = number("SELECT MAX(CODIGO_MATERIAL) FROM NORVA_MAT.MATERIAL");
    // With a single material in the table the two updates below would hit the same row and the
    // second would undo the first.
    ASSERT_NE(bloqueado, livre);
    exec("UPDATE NORVA_MAT.MATERIAL SET BLOQUEADO = 'S' WHERE CODIGO_MATERIAL = :1", {bloqueado});
    exec("UPDATE NORVA_MAT.MATERIAL SET BLOQUEADO = NULL WHERE CODIGO_MATERIAL = :1", {livre});
    struct Cell { double material; bool selecionada; ui::Color cor; } cells[] = {
        {bloqueado, false, ui::clRed}, {livre, false, ui::clWindowText}, {bloqueado, true, ui::clWhite}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.material);
        data::Query grade;
        // Stands in for a row of the search grid. It carries a name and a code but no blocked
        // mark, so the form has to find out by the code whether the material is blocked.
        grade.SQL.SetText("SELECT 'X' \"Nome\", :c \"Código\" FROM DUAL");
        grade.ParamByName("c").SetAsFloat(c.material);
        grade.Open();
        ui::CellPaint cell;
        cell.DataSet = &grade;
        // Both marks are switched together, so the white text is checked only for a cell that is
        // selected and focused at once.
        cell.Selected = cell.Focused = c.selecionada;
        form->CorGridPesquisa(cell);
        EXPECT_EQ(cell.FontColor, c.cor);
    }
}

TEST_F(TaxSituation, AnUnknownWarehouseIsRefusedAndCleared)
{
    arrange();
    q.FieldByName("CODIGO_ALMOXARIFADO").SetAsFloat(987654);
    // The refusal both warns and aborts, and the code is cleared as well, so the unknown warehouse
    // does not stay in the row.
    EXPECT_THROW(form->DBEdit11Exit(nullptr), data::Abort);
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Almoxarifado não cadastrado ou inativo no Sistema !"));
    EXPECT_TRUE(q.FieldByName("CODIGO_ALMOXARIFADO").IsNull());
    // a code of 0 is left alone
    dialogs.Clear();
    // Zero takes the other path: no message, no Abort.
    q.FieldByName("CODIGO_ALMOXARIFADO").SetAsFloat(0);
    EXPECT_NO_THROW(form->DBEdit11Exit(nullptr));
    EXPECT_TRUE(dialogs.Shown().empty());
}

TEST_F(TaxSituation, AChosenMaterialBringsItsEntryAndPurchaseUnits)
{
    arrange();
    // The label of 104 is stocked by the unit and bought by the thousand: its purchase unit
    // is the one it is bought in, and the two unit combos show the two units. A material
    // never bought in another unit is bought in its own (that one has no conversions for the
    // combos to list).
    const double semCompra = number("SELECT MAX(CODIGO_MATERIAL) FROM NORVA_MAT.MATERIAL");
    // For a material without another purchase unit the expected result is its own unit, read from
    // the table.
    const QString propria = scalar("SELECT CODIGO_UNIDADE_MEDIDA FROM NORVA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1",
                                   {semCompra}).toString();
    // An empty combo text means that the combos are not checked for that material.
    struct Caso {
        double material;
        QString entrada, compra, textoCompra, textoEntrada;
    };
    const Caso casos[] = {
        {104, "UN", "MIL", "MILHEIRO", "UNIDADE"},
        {semCompra, propria, propria, QString(), QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.material);
        q.FieldByName("CODIGO_MATERIAL").SetAsFloat(c.material);
        // Both units start with a code that neither case expects, so the handler must have written
        // them for the comparison to succeed.
        q.FieldByName("UNIDADE_ENTRADA").SetAsString("XX");
        q.FieldByName("CODIGO_UNIDADE_MEDIDA").SetAsString("XX");
        form->DBEdit1Exit(nullptr);
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        EXPECT_EQ(q.FieldByName("UNIDADE_ENTRADA").AsString(), c.entrada);
        EXPECT_EQ(q.FieldByName("CODIGO_UNIDADE_MEDIDA").AsString(), c.compra);
        if (!c.textoCompra.isEmpty()) {
            EXPECT_EQ(form->DBLookupComboBox1->currentText(), c.textoCompra);
            EXPECT_EQ(form->DBLookupComboBox2->currentText(), c.textoEntrada);
        }
    }
}

}  // namespace
