// The item's exemption, DIFAL split, monophasic fuel ICMS, PIS/COFINS deduction and IVA tab,
// each on a small item whose expectations are worked out by hand. Money is compared in cents.

#include "DetailFixture.h"

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "platform/data/Query.h"
#include "platform/ui/Form.h"

#include <QLabel>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalheItem;

// Rounds to the nearest whole hundredth, halves away from zero, so that two doubles can be
// compared exactly. An F2 result of 111.1111... and the expected 111.11 both become 11111. It also
// serves for quantities and percentages, where it simply means two decimal places.
long long cents(double v) { return std::llround(v * 100); }

// Holds one item row in q, the invoice row behind nota() and the form under test, which works on
// both. A test calls arrange, writes its inputs with set, runs one form method and reads the row
// back through v. Tests that loop over cases with a fresh arrange cancel the invoice edit at the
// end of each pass.
class ItemTaxes : public invoicetest::DetailFixture {
protected:
    ItemTaxes() { form = ui::CreateForm<TF_NotasEntradaDetalheItem>(nullptr); }
    ~ItemTaxes() override
    {
        // The destructor body runs before the members are destroyed, so the form goes while q and
        // ds, which it was linked to in arrange, still exist.
        form->Free();
        // Some tests end with the invoice still in edit, others have cancelled it in their loop,
        // hence the state check.
        if (nota().State() == data::DataSetState::Edit) nota().Cancel();
    }
    // The first item in edit, its boxes unticked, on an invoice in edit.
    void arrange(std::map<std::string, double> invoice = {})
    {
        // The invoice has to be in edit before its fields are written, and it stays so after
        // arrange returns, because tests go on to write fields such as SUFRAMA.
        nota().Edit();
        for (const auto& [f, v] : invoice) nota().FieldByName(QString::fromStdString(f)).SetAsFloat(v);
        // The same query is reused for each case, so it is closed before its text is set and then
        // opened again on the item row.
        q.Close();
        // The lowest key picks the same single row on each call, whatever the number of items in
        // the table.
        q.SQL.SetText("SELECT * FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = "
                      "(SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA)");
        q.CachedUpdates = true;
        q.Open();
        // ASSERT_ macros leave the function with a plain return, so arrange has to keep its void
        // return type.
        ASSERT_FALSE(q.IsEmpty());
        q.Edit();
        // The flags are found by name prefix, so a new LIBERA column is reset without a change
        // here. A ticked one can make the form keep a value instead of computing it, as the test
        // with LIBERA_QBCMONORETEN shows.
        for (int i = 0; i < q.FieldCount(); ++i) {
            data::Field& f = q.Fields(i);
            if (f.FieldName().startsWith("LIBERA") || f.FieldName() == "TRIBUTACAO_ALTERADA_MANUAL") f.SetAsFloat(0);
        }
        // MainTable and the data source lead to the same q, so what a form method writes is what v
        // reads back.
        form->MainTable = &q;
        form->LigaFonteItem(&ds);
    }
    // A std::map is walked in key order, so fields are written alphabetically and not in the order
    // a test lists them. This matters because a write can make the form change another field:
    // VALOR_ICMS_DESTACADO_NFE is written before VALOR_ICMS_NFE. A field that must come later
    // needs its own set call.
    void set(const std::map<std::string, double>& values)
    {
        for (const auto& [f, v] : values) q.FieldByName(QString::fromStdString(f)).SetAsFloat(v);
    }
    // A null field reads as 0, so an expected 0 accepts both a cleared field and a stored zero.
    double v(const char* f) { return q.FieldByName(f).IsNull() ? 0.0 : q.FieldByName(f).AsFloat(); }
    // Column and value are pasted into the statement, since a column name cannot be a bound
    // parameter; the value must therefore contain no single quote. There is no WHERE clause, so
    // the setting changes on each row of the table.
    void config(const char* column, const QString& value)
    {
        exec(QString("UPDATE NORVA.CONFIG_NORVA SET %1 = '%2'").arg(column, value).toStdString());
    }

    // Declared before ds, whose initializer takes its address; members are built in declaration
    // order.
    data::Query q;
    data::DataSource ds{&q};
    // Created in the constructor and released with Free in the destructor, not with delete.
    TF_NotasEntradaDetalheItem* form = nullptr;
};

// ---- exemption ------------------------------------------------------------------------------------

struct Desoneracao {
    const char* name;
    const char* metodo;
    // Laid over defaults of 0 for the two flags, so a case names just the ones it turns on.
    std::map<std::string, double> nota;   // invoice flags
    const char* suframa;                  // the invoice's SUFRAMA registration
    // Counted from the invoice's entry date: 0 is the entry day itself, -1 the day before, which
    // already counts as expired.
    int validadeDias;                     // SUFRAMA valid until entry + days
    bool beneficio;                       // the company holds a benefit for the situation
    // The first goes into an item field, the other three into members of the form.
    double resolucao, tipo, diferimento, tipoReducao;
    // Written in reais, such as 111.11; the test turns both sides into cents when it compares. The
    // pair 5 and 3 means the routine left the starting values alone, while 0 and 0 means it
    // cleared them.
    double valor, motivo;                 // expected exempted value (cents) and motive (0: untouched)
    const char* codigo;                   // expected adjustment code
};

// Traces of the three formulas: F1 is 800 x 0.10 = 80. F2 grosses up first, 1000 / 0.9 = 1111.11,
// and takes 10 %, 111.11. F3 lowers the rate by the reduction, 0.10 x 0.8 = 0.08, so 0.92 x
// 1111.11 = 1022.22, less the goods value 1000 leaves 22.22. In these cases the adjustment code
// comes with F2 and F3, not with F1.
TEST_F(ItemTaxes, TheExemptionFollowsTheBillingMethod)
{
    // Goods 1000, base 800, rate 10 %, reduction 20 %: F1 = 80; F2 = 1000 / 0.9 * 0.1 = 111.11;
    // F3 = (1 - 0.1 * 0.8) * 1000 / 0.9 - 1000 = 22.22. A stale exempted value of 5 with motive 3
    // and no adjustment code; the state's adjustment code for the category is "SP10090721".
    const std::vector<Desoneracao> cases = {
        {"M: public body without SUFRAMA: F1, motive 8", "METODO_M", {{"ORGAO_PUBLICO", 1}}, "", 0, false, 0, 1, 0, 0,
         80, 8, ""},
        {"M: valid SUFRAMA: motive 7 even for a public body", "METODO_M", {{"ORGAO_PUBLICO", 1}}, "200100300", 10, false,
         0, 1, 0, 0, 80, 7, ""},
        {"M: SUFRAMA valid until the entry day: motive 7", "METODO_M", {}, "200100300", 0, false, 0, 1, 0, 0, 80, 7, ""},
        {"M: SUFRAMA ended the day before the entry, no benefit: cleared", "METODO_M", {}, "200100300", -1, false, 0, 1, 0, 0,
         0, 0, ""},
        {"M: expired SUFRAMA, benefit, resolution 0: F1, motive 9, code untouched", "METODO_M",
         {{"EXIGE_BENEFICIO_FISCAL_ICMS", 1}}, "200100300", -1, true, 0, 1, 0, 0, 80, 9, ""},
        {"M: benefit, type 2, resolution 1: F2 with the code", "METODO_M", {{"EXIGE_BENEFICIO_FISCAL_ICMS", 1}}, "", 0,
         true, 1, 2, 0, 0, 111.11, 9, "SP10090721"},
        {"M: benefit, type 1, deferral 0, reduction: F3 with the code", "METODO_M",
         {{"EXIGE_BENEFICIO_FISCAL_ICMS", 1}}, "", 0, true, 1, 1, 0, 1, 22.22, 9, "SP10090721"},
        {"M: benefit, type 1, deferral 2: cleared", "METODO_M", {{"EXIGE_BENEFICIO_FISCAL_ICMS", 1}}, "", 0, true, 1, 1, 2,
         1, 0, 0, ""},
        {"M: no benefit: cleared", "METODO_M", {}, "", 0, false, 0, 1, 0, 0, 0, 0, ""},
        {"E: benefit, resolution 0: nothing changes", "METODO_E", {{"EXIGE_BENEFICIO_FISCAL_ICMS", 1}}, "", 0, true, 0, 1,
         0, 0, 5, 3, ""},
        {"E: benefit, type 1, deferral 1, resolution 1: F2", "METODO_E", {{"EXIGE_BENEFICIO_FISCAL_ICMS", 1}}, "", 0, true,
         1, 1, 1, 0, 111.11, 9, "SP10090721"},
        {"O: a SUFRAMA registration stops the method", "METODO_O", {{"EXIGE_BENEFICIO_FISCAL_ICMS", 1}}, "200100300", 10,
         true, 1, 2, 0, 0, 5, 3, ""},
        {"H: valid SUFRAMA: F1, motive 7", "METODO_H", {}, "200100300", 10, false, 0, 1, 0, 0, 80, 7, ""},
        {"unknown method: only the box is reset", "METODO_X", {{"ORGAO_PUBLICO", 1}}, "", 0, true, 1, 1, 0, 0, 5, 3, ""},
    };
    // Inserted once, since no case changes it. State and category are copied from the invoice's
    // own view row so that the lookup for this invoice can match. The key passes through long long
    // because std::to_string of a double would add six decimals.
    exec("INSERT INTO NORVA_MAT.CATEGORIA_AJUSTES_EFD (ID_CATEGORIA_AJUSTE_EFD, UF, FINALIDADE, "
         "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_AJUSTE) SELECT 1, UF_EMPRESA, 'ID', SEQUENCIAL_CATEGORIA_ENTRADA, "
         "'SP10090721' FROM NORVA_MAT.V_NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " +
         std::to_string(static_cast<long long>(nota().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat())));
    for (const Desoneracao& c : cases) {
        SCOPED_TRACE(c.name);
        // The billing method is read from the configuration table, so it has to be stored before
        // the form calculates.
        config("CALCULO_FATURAMENTO", c.metodo);
        // Removes the benefit of the preceding case; otherwise a "no benefit" case would find one.
        exec("DELETE FROM NORVA_FIS.EMPRESA_BENEFICIO_ICMS");
        if (c.beneficio)
            exec("INSERT INTO NORVA_FIS.EMPRESA_BENEFICIO_ICMS (CODIGO_EMPRESA, CODIGO_SITUACAO_TRIBUTARIA, "
                 "CODIGO_BENEFICIO) SELECT CODIGO_EMPRESA, '020', 'SP000001' FROM NORVA_MAT.NOTA_ENTRADA "
                 "WHERE SEQUENCIAL_NOTA_ENTRADA = " +
                 std::to_string(static_cast<long long>(nota().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat())));
        // Both flags start at 0 for each case, so neither the stored invoice nor an earlier case
        // can bring in the public body or benefit rule.
        std::map<std::string, double> n = {{"ORGAO_PUBLICO", 0}, {"EXIGE_BENEFICIO_FISCAL_ICMS", 0}};
        for (const auto& [f, x] : c.nota) n[f] = x;
        arrange(n);
        // Written after arrange, which puts the invoice in edit; the map given to arrange carries
        // numbers only, so text and dates are set apart.
        nota().FieldByName("SUFRAMA").SetAsString(c.suframa);
        // The limit is relative to the entry date, not to today, so the result does not depend on
        // the day the test runs. With 0 the two dates are equal and the registration still counts
        // as valid.
        nota().FieldByName("DATA_VALIDADE_SUFRAMA")
            .SetAsDateTime(nota().FieldByName("DATA_ENTRADA").AsDateTime().addDays(c.validadeDias));
        set({{"ALIQUOTA_DESONERACAO", 10}, {"VALOR_MERCADORIA", 1000}, {"BASE_CALCULO_ICMS", 800}, {"REDUCAO_ICMS", 20},
             {"POSSUI_RESOLUCAO_ICMS_SEFAZ", c.resolucao}, {"VALOR_DESONERACAO", 5}, {"MOTIVO_DESONERACAO_ICMS", 3},
             {"LIBERA_VALOR_DESONERACAO", 1}});
        // Starts without a code, so a code found afterwards was written by the routine.
        q.FieldByName("COD_AJUSTE_ICMS_DESONERADO").Clear();
        // These members are given directly because set reaches item fields only. The situation
        // must be the "020" used in the inserted benefit row, or the company's benefit would not
        // match.
        form->V_CodigoSituacaoTributaria = "020";
        form->V_CodigoTipoTributacao = static_cast<int>(c.tipo);
        form->V_Diferimento = static_cast<int>(c.diferimento);
        form->V_CodigoTipoReducao = static_cast<int>(c.tipoReducao);
        form->CalculaValorDesoneracao();
        EXPECT_EQ(cents(v("VALOR_DESONERACAO")), cents(c.valor));
        EXPECT_EQ(v("MOTIVO_DESONERACAO_ICMS"), c.motivo);
        EXPECT_EQ(q.FieldByName("COD_AJUSTE_ICMS_DESONERADO").AsString(), QString(c.codigo));
        // Checked in each case, including the unknown method and the others that keep 5 and 3: the
        // box is reset even when no value is.
        EXPECT_EQ(v("LIBERA_VALOR_DESONERACAO"), 0);
        // Ends the invoice edit so that the next case can change the tables and call arrange
        // again.
        nota().Cancel();
    }
}

// A rate of 100 % leaves only the gross-ups F2 and F3 without meaning: the rules that use them
// leave the fields as they were, the others apply; the routine never shows a message.
TEST_F(ItemTaxes, AnExemptionRateOf100LeavesTheFieldsOnlyWhereTheRuleGrossesUp)
{
    // One method suffices, because the point is the rate and not the choice of method.
    config("CALCULO_FATURAMENTO", "METODO_M");
    struct Caso {
        const char* name;
        bool beneficio;
        // The pair 5 and 3 again means unchanged, as those are the starting values written below.
        double resolucao, valor, motivo;   // expected value (reais) and motive
    } casos[] = {
        {"benefit, resolution 0: F1 = 100 % of the base 800", true, 0, 800, 9},
        {"no benefit: cleared", false, 1, 0, 0},
        {"benefit, type 2, resolution 1: F2 would divide by 0, unchanged", true, 1, 5, 3},
    };
    // Named with an underscore because nota() is the fixture's accessor. The key is read once, as
    // the three cases use the same invoice.
    const std::string nota_ = std::to_string(static_cast<long long>(nota().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat()));
    // At 100 % the divisor 1 - rate is 0, so 1000 / 0 has no result and the F2 case keeps 5 and 3.
    // F1 has no divisor: 800 x 100 % = 800. Clearing needs no rate at all.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM NORVA_FIS.EMPRESA_BENEFICIO_ICMS");
        if (c.beneficio)
            exec("INSERT INTO NORVA_FIS.EMPRESA_BENEFICIO_ICMS (CODIGO_EMPRESA, CODIGO_SITUACAO_TRIBUTARIA, "
                 "CODIGO_BENEFICIO) SELECT CODIGO_EMPRESA, '020', 'SP000001' FROM NORVA_MAT.NOTA_ENTRADA "
                 "WHERE SEQUENCIAL_NOTA_ENTRADA = " + nota_);
        arrange({{"EXIGE_BENEFICIO_FISCAL_ICMS", 1}, {"ORGAO_PUBLICO", 0}});
        nota().FieldByName("SUFRAMA").SetAsString("");
        set({{"ALIQUOTA_DESONERACAO", 100}, {"VALOR_MERCADORIA", 1000}, {"BASE_CALCULO_ICMS", 800},
             {"VALOR_DESONERACAO", 5}, {"MOTIVO_DESONERACAO_ICMS", 3}, {"LIBERA_VALOR_DESONERACAO", 1},
             {"POSSUI_RESOLUCAO_ICMS_SEFAZ", c.resolucao}});
        form->V_CodigoSituacaoTributaria = "020";
        // Type 2 stays fixed for the three cases; with a benefit, the resolution decides between
        // F1 (0) and F2 (1).
        form->V_CodigoTipoTributacao = 2;
        // Emptied just before the call, so the check that follows sees messages from this
        // calculation alone.
        dialogs.Clear();
        form->CalculaValorDesoneracao();
        EXPECT_TRUE(dialogs.Shown().empty());
        EXPECT_EQ(cents(v("VALOR_DESONERACAO")), cents(c.valor));
        EXPECT_EQ(v("MOTIVO_DESONERACAO_ICMS"), c.motivo);
        EXPECT_EQ(v("LIBERA_VALOR_DESONERACAO"), 0);
        nota().Cancel();
    }
}

// ---- DIFAL ------------------------------------------------------------------------------------------

struct Difal {
    const char* name;
    // "U" computes on a single base, "D" on a double base that is grossed up by the destination
    // rate.
    const char* forma;
    // Percentages, not fractions: 18 means 18 %. A share of 0 is taken as 100.
    double destino, interestadual, reducao, partilha, pobreza;
    // In the order the test checks them: base, destination's part, origin's part, poverty fund.
    double base, valorDestino, valorInicio, fundo;   // expected
};

// The steps are base, destination rate, less the origin's 120, then the share. In the double base
// the fund enters the gross-up and comes off the difference before the split: 100 - 20 = 80,
// shared 48 and 32. In the single base the fund stands beside the difference, which remains 60.
// The fund is 2 % of 1000 in both, not of the grossed-up 1100.
TEST_F(ItemTaxes, TheDifalSplitWithAndWithoutShareAndPovertyFund)
{
    // Goods and ICMS base 1000, interstate rate 12 %: the origin's ICMS is 120.
    const std::vector<Difal> cases = {
        // single base: base 1000, difference 6 % = 60
        {"single base, all to the destination", "U", 18, 12, 0, 0, 0, 1000, 60, 0, 0},
        {"single base, 60 % share", "U", 18, 12, 0, 60, 0, 1000, 36, 24, 0},
        // reduced base 900: 18 % = 162 - 120 = 42; the fund on the unreduced base: 20
        {"single base with reduction: the fund on the unreduced base", "U", 18, 12, 10, 100, 2, 1000, 42, 0, 20},
        // double base: (1000 - 120) / 0.82 = 1073.17; 18 % = 193.17 - 120 = 73.17
        {"double base without reduction or fund", "D", 18, 12, 0, 100, 0, 1073.17, 73.17, 0, 0},
        // 880 / (1 - 0.20) = 1100; 20 % = 220 - 120 = 100; fund 20; 80 left, 60 % = 48
        {"double base with poverty fund and share", "D", 18, 12, 0, 60, 2, 1100, 48, 32, 20},
        // 99 + 2 reaches 100 %: F = 0.99; 880 / 0.01 = 88000; 87120 - 120 = 87000; fund 20
        {"rates reaching 100 %: only the destination rate grosses up", "D", 99, 12, 0, 100, 2, 88000, 86980, 0, 20},
        // 98 + 2 reaches 100 % exactly: F = 0.98; 880 / 0.02 = 44000; 43120 - 120 = 43000; fund 20
        {"rates of exactly 100 %: only the destination rate grosses up", "D", 98, 12, 0, 100, 2, 44000, 42980, 0, 20},
        // 97.99 + 2 = 99.99 %: F = 0.9999; 880 / 0.0001 = 8800000; 8799120 - 120 = 8799000; fund 20
        {"rates of 99.99 %: both gross up", "D", 97.99, 12, 0, 100, 2, 8800000, 8798980, 0, 20},
        // (1000 - 120) less 10 % = 792; / 0.82 = 965.85; 18 % = 173.85 - 120 = 53.85
        {"double base with a reduction only", "D", 18, 12, 10, 100, 0, 965.85, 53.85, 0, 0},
        // 60 left of the single base's 60, a 100 % share: the whole of it to the destination
        {"single base, fund without reduction", "U", 18, 12, 0, 100, 2, 1000, 60, 0, 20},
        {"destination rate 0: the three values zeroed", "D", 0, 12, 0, 100, 2, 555, 0, 0, 0},
        {"interstate rate 0: the three values zeroed", "D", 18, 0, 0, 100, 2, 555, 0, 0, 0},
    };
    for (const Difal& c : cases) {
        SCOPED_TRACE(c.name);
        arrange({{"SOLICITAR_BOLETIM_OCORRENCIA", 1}});
        // A text field, which set cannot write. The results written next start at 555 and 9, so a
        // base still at 555 shows that the zero-rate cases skip it while the other three values go
        // to 0.
        q.FieldByName("FORMA_CALCULO_DIFAL").SetAsString(c.forma);
        set({{"VALOR_MERCADORIA", 1000}, {"BASE_CALCULO_ICMS", 1000}, {"DIFAL_ALIQUOTA_ICMS_DESTINO", c.destino},
             {"DIFAL_ALIQUOTA_INTERESTADUAL", c.interestadual}, {"DIFAL_ALIQUOTA_REDUCAO_DESTINO", c.reducao},
             {"DIFAL_PERCENTUAL_PARTILHA", c.partilha}, {"DIFAL_PERCENTUAL_POBREZA", c.pobreza},
             {"DIFAL_BASE_ICMS_DESTINO", 555}, {"DIFAL_VALOR_ICMS_DESTINO", 9}, {"DIFAL_VALOR_ICMS_INICIO", 9},
             {"DIFAL_VALOR_COMBATE_POBREZA", 9}});
        form->CalculaDifalPartilha();
        EXPECT_EQ(cents(v("DIFAL_BASE_ICMS_DESTINO")), cents(c.base));
        EXPECT_EQ(cents(v("DIFAL_VALOR_ICMS_DESTINO")), cents(c.valorDestino));
        EXPECT_EQ(cents(v("DIFAL_VALOR_ICMS_INICIO")), cents(c.valorInicio));
        EXPECT_EQ(cents(v("DIFAL_VALOR_COMBATE_POBREZA")), cents(c.fundo));
        // A share of 0 is not just read as 100 but stored on the item as 100, which is why the
        // first case gives the destination all 60.
        EXPECT_EQ(v("DIFAL_PERCENTUAL_PARTILHA"), c.partilha > 0 ? c.partilha : 100);
        nota().Cancel();
    }
}

// The first half checks that a refusal leaves the item alone, the second reuses the same row and
// changes nothing but the operation code.
TEST_F(ItemTaxes, ADestinationRateOf100IsRefusedAndTheTabOnlyShowsForInterstateCfops)
{
    arrange({{"SOLICITAR_BOLETIM_OCORRENCIA", 1}});
    q.FieldByName("FORMA_CALCULO_DIFAL").SetAsString("D");
    set({{"VALOR_MERCADORIA", 1000}, {"BASE_CALCULO_ICMS", 1000}, {"DIFAL_ALIQUOTA_ICMS_DESTINO", 100},
         {"DIFAL_ALIQUOTA_INTERESTADUAL", 12}, {"DIFAL_PERCENTUAL_PARTILHA", 100}, {"DIFAL_PERCENTUAL_POBREZA", 2},
         {"DIFAL_BASE_ICMS_DESTINO", 555}, {"DIFAL_VALOR_ICMS_DESTINO", 9}});
    dialogs.Clear();
    // With a destination rate of 100 the double base would be 880 / (1 - 1). A rate of 99 is still
    // accepted, as the case table above shows, so the limit is 100 itself.
    form->CalculaDifalPartilha();
    // ASSERT rather than EXPECT, because front() on the next line needs at least one text.
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_TRUE(dialogs.Texts().front().startsWith("A alíquota da UF de término deve ser menor que 100%"));
    // Base and value keep their starting 555 and 9: the refusal comes before either is written.
    EXPECT_EQ(cents(v("DIFAL_BASE_ICMS_DESTINO")), 55500);
    EXPECT_EQ(cents(v("DIFAL_VALOR_ICMS_DESTINO")), 900);

    // Codes starting with 2 or 3 show the tab and 1102 hides it, but 2933 hides it despite its
    // first digit. Hidden, shown, shown, hidden also checks that the tab comes back and goes away
    // again on one form.
    for (const auto& [cfop, shown] : std::vector<std::pair<double, bool>>{{1102, false}, {2102, true}, {3102, true}, {2933, false}}) {
        SCOPED_TRACE(cfop);
        q.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(cfop);
        form->HabilitaAbaDifal();
        EXPECT_EQ(form->TabDifal->isEnabled(), shown);
        EXPECT_EQ(form->TabDifal->TabVisible(), shown);
    }
}

// ---- monophasic fuel ICMS ---------------------------------------------------------------------------

struct Mono {
    const char* name;
    const char* situacao;
    // Written after the common values, so an entry here replaces the shared one, as with
    // ICMS_DIFERIDO or CODIGO_PRODUTO_ANP.
    std::map<std::string, double> item;
    // Written in plain units, such as 1257.10, and scaled by cents at the comparison. Fields not
    // listed are not checked for that case.
    std::map<std::string, double> esperado;   // in cents
};

// Situation 015 splits the quantity by the blend index: 1000 x 0.88 = 880 for the own base and
// 1000 x 0.12 = 120 for the retention. A share of 60 cuts the retained 60 to 36, yet a share of 1
// leaves 60, being read as the whole and not as 1 %. Situation 053 splits the value instead: 1000
// x 1.2 = 1200, of which 40 % is 480 deferred and 720 due.
TEST_F(ItemTaxes, EachMonophasicSituationComputesItsValues)
{
    // 1000 litres of a material without a product: the taxable quantity is the stock quantity.
    const std::vector<Mono> cases = {
        {"02: base the quantity, value the ad rem on it", "002", {{"ICMS", 1.2571}},
         {{"BASE_CALCULO_ICMS", 1000}, {"VALOR_ICMS_NFE", 1257.10}, {"BASE_DIFERENCIAL_ALIQUOTA", 0},
          {"VALOR_ICMS_DESTACADO_NFE", 0}}},
        // own base 880; retention base 12 % of the quantity: 120; retained 120 x 0.5 = 60
        {"15: blend index 12 %", "015", {{"ICMS", 1}, {"PERCENTUAL_INDICE_MISTURA", 12}, {"ADREMICMSRETEN", 0.5}},
         {{"BASE_CALCULO_ICMS", 880}, {"VALOR_ICMS_NFE", 880}, {"QBCMONORETEN", 120}, {"VICMSMONORETEN", 60}}},
        {"15: share 60 of an ANP product: 60 % of the retained value", "015",
         {{"ICMS", 1}, {"PERCENTUAL_INDICE_MISTURA", 12}, {"ADREMICMSRETEN", 0.5}, {"PERCENTUAL_DESTINO", 60},
          {"CODIGO_PRODUTO_ANP", 420105001}},
         {{"VICMSMONORETEN", 36}}},
        {"15: share 1 is a fraction", "015",
         {{"ICMS", 1}, {"PERCENTUAL_INDICE_MISTURA", 12}, {"ADREMICMSRETEN", 0.5}, {"PERCENTUAL_DESTINO", 1},
          {"CODIGO_PRODUTO_ANP", 420105001}},
         {{"VICMSMONORETEN", 60}}},
        {"15: another ANP code ignores the share", "015",
         {{"ICMS", 1}, {"PERCENTUAL_INDICE_MISTURA", 12}, {"ADREMICMSRETEN", 0.5}, {"PERCENTUAL_DESTINO", 60},
          {"CODIGO_PRODUTO_ANP", 320101001}},
         {{"VICMSMONORETEN", 60}}},
        {"53: 100 % deferred", "053", {{"ICMS", 1.2}, {"ICMS_DIFERIDO", 100}},
         {{"BASE_CALCULO_ICMS", 1000}, {"VICMSMONOOP", 1200}, {"VICMSMONODIF", 1200}, {"VALOR_ICMS_NFE", 0}}},
        {"53: 40 % deferred", "053", {{"ICMS", 1.2}, {"ICMS_DIFERIDO", 40}},
         {{"VICMSMONOOP", 1200}, {"VICMSMONODIF", 480}, {"VALOR_ICMS_NFE", 720}}},
        {"61: base and value 0, the retained quantity and value", "061",
         {{"ICMS", 1}, {"ADREMICMSRET", 1.1}, {"BASE_CALCULO_ICMS", 50}, {"VALOR_ICMS_NFE", 50}},
         {{"BASE_CALCULO_ICMS", 0}, {"VALOR_ICMS_NFE", 0}, {"QBCMONORET", 1000}, {"VICMSMONORET", 1100}}},
    };
    for (const Mono& c : cases) {
        SCOPED_TRACE(c.name);
        arrange();
        // The code is text with leading zeros, so it cannot go through set, which writes numbers.
        q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(c.situacao);
        q.FieldByName("CODIGO_UNIDADE_MEDIDA").SetAsString("LT");
        set({{"QUANTIDADE_UND", 1000}, {"BASE_DIFERENCIAL_ALIQUOTA", 7}, {"VALOR_ICMS_DESTACADO_NFE", 7},
             {"PERCENTUAL_DESTINO", 0}, {"CODIGO_PRODUTO_ANP", 0}, {"ICMS_DIFERIDO", 0}});
        set(c.item);
        form->CalculaIcmsMonofasico();
        // The field name is streamed into the failure, since a case can check several fields.
        for (const auto& [f, x] : c.esperado) EXPECT_EQ(cents(v(f.c_str())), cents(x)) << f;
        nota().Cancel();
    }
}

// Situation 015 loads the ad rem rate of the fuel table valid on the entry date, less the item's
// reduction: 1.2571 less 10 % is 1.13139, 1.1314 at 4 places; the own base is 88 % of 1000 litres
// (blend index 12 % of the product) and its value 1.1314 x 880 = 995.632, 995.63.
TEST_F(ItemTaxes, TheMonophasicAdRemRateLosesTheItemsReduction)
{
    struct Caso {
        const char* name;
        double reducao;
        // The rate has four decimals, and in cents 1.1314 and 1.1300 would look the same.
        long long icms;    // in 1/10000
        long long valor;   // in cents
    };
    const std::vector<Caso> cases = {
        {"no reduction: the table's rate", 0, 12571, 110625},   // 1.2571 x 880 = 1106.248
        {"10 %", 10, 11314, 99563},
        {"100 %: no rate left", 100, 0, 0},
    };
    for (const Caso& c : cases) {
        SCOPED_TRACE(c.name);
        arrange({{"SOLICITAR_BOLETIM_OCORRENCIA", 0}});
        // Material and entry date are read after arrange, because q has no row before it.
        const data::Value material = q.FieldByName("CODIGO_MATERIAL").AsFloat();
        const QDate entrada = nota().FieldByName("DATA_ENTRADA").AsDateTime().date();
        // Clears other rates for this product code, so the two inserted below are the candidates.
        exec("DELETE FROM NORVA_FIS.COMBUSTIVEIS_TRIB_MONOFASIC WHERE CODIGO_PRODUTO_ANP = 420105001");
        // the rate valid on the entry date, beside one that ended the day before
        exec("INSERT INTO NORVA_FIS.COMBUSTIVEIS_TRIB_MONOFASIC (CODIGO_PRODUTO_ANP, ADREM_ICMS, INICIO_VIGENCIA, "
             "FIM_VIGENCIA) VALUES (420105001, 1.2571, :1, NULL)",
             {data::Value(entrada)});
        // Choosing this ended rate by mistake would give 9.99 instead of 1.2571, too far off to be
        // hidden by rounding. Its start is null, so the end date alone rules it out.
        exec("INSERT INTO NORVA_FIS.COMBUSTIVEIS_TRIB_MONOFASIC (CODIGO_PRODUTO_ANP, ADREM_ICMS, INICIO_VIGENCIA, "
             "FIM_VIGENCIA) VALUES (420105001, 9.99, NULL, :1)",
             {data::Value(entrada.addDays(-1))});
        // Leaves the material with the one product inserted next, from which the product code and
        // the blend index of 12 are to be taken.
        exec("DELETE FROM NORVA_VEN.PRODUTO WHERE CODIGO_MATERIAL = :1", {material});
        // Both keys are one above the highest in use. An aggregate without GROUP BY yields one row
        // even from an empty table, and NVL then turns the null maximum into 0, so the first key
        // is 1.
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, "
             "CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL, CODIGO_PRODUTO_ANP, INDICE_MISTURA) "
             "SELECT NVL(MAX(SEQUENCIAL_PRODUTO), 0) + 1, NVL(MAX(CODIGO_PRODUTO), 0) + 1, 'ÓLEO DIESEL B S10', "
             "(SELECT CODIGO_UNIDADE_MEDIDA FROM NORVA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1), :1, 420105001, 12 "
             "FROM NORVA_VEN.PRODUTO",
             {material});
        q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("015");
        q.FieldByName("CODIGO_UNIDADE_MEDIDA").SetAsString("LT");
        set({{"QUANTIDADE_UND", 1000}, {"ICMS", 0}, {"REDUCAO_ICMS", c.reducao}, {"ADREMICMSRETEN", 0.5},
             {"PERCENTUAL_DESTINO", 0}, {"MOTREDADREM", 9}, {"ADREMICMSRET", 0}, {"PERCENTUAL_INDICE_MISTURA", 0}});
        // Has to run before the calculation: it fills the rate and the blend index, which start at
        // 0 here, and CalculaIcmsMonofasico multiplies with them.
        form->CarregaParametrosMonofasico();
        EXPECT_EQ(std::llround(v("ICMS") * 10000), c.icms);
        // The reduction is applied to the rate but stays on the item as entered.
        EXPECT_EQ(cents(v("REDUCAO_ICMS")), cents(c.reducao));
        // The item started with 0, so the 12 was loaded from the product.
        EXPECT_EQ(cents(v("PERCENTUAL_INDICE_MISTURA")), 1200);
        form->CalculaIcmsMonofasico();
        // The base depends on quantity and blend index alone: 880 in all three cases, even when
        // the full reduction leaves a rate and value of 0.
        EXPECT_EQ(cents(v("BASE_CALCULO_ICMS")), 88000);
        EXPECT_EQ(cents(v("VALOR_ICMS_NFE")), c.valor);
        nota().Cancel();
    }
}

// Two calls on one row: the first with a liberated retention base, the second with a blend index
// the form must refuse.
TEST_F(ItemTaxes, ALiberatedMonophasicValueSurvivesAndABlendIndexOf100IsRefused)
{
    arrange();
    q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("015");
    set({{"QUANTIDADE_UND", 1000}, {"ICMS", 1}, {"PERCENTUAL_INDICE_MISTURA", 12}, {"ADREMICMSRETEN", 0.5},
         {"QBCMONORETEN", 333}, {"LIBERA_QBCMONORETEN", 1}});
    form->CalculaIcmsMonofasico();
    // The computed base would be 120; with its box ticked the 333 stays, and the retained value
    // follows it: 333 x 0.5 = 166.50.
    EXPECT_EQ(cents(v("QBCMONORETEN")), 33300);
    EXPECT_EQ(cents(v("VICMSMONORETEN")), 16650);

    set({{"PERCENTUAL_INDICE_MISTURA", 100}, {"BASE_CALCULO_ICMS", 880}});
    dialogs.Clear();
    form->CalculaIcmsMonofasico();
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_TRUE(dialogs.Texts().front().startsWith("O índice de mistura deve ser menor que 100%"));
    // The 880 written just before the call is still there, so the refused calculation did not
    // touch the base.
    EXPECT_EQ(cents(v("BASE_CALCULO_ICMS")), 88000);
    EXPECT_TRUE(std::isfinite(v("QBCMONORETEN")));
}

// The PIS/COFINS credit falls on the cost only for a taxed situation that says so: each of the
// two conditions false on its own leaves both boxes unticked.
TEST_F(ItemTaxes, ThePisCofinsCreditNeedsATaxedSituationFallingOnCost)
{
    const struct {
        const char* name;
        double tipo, incide;
        bool credita;
    } cases[] = {
        {"taxed, on cost", 1, 1, true},
        {"taxed, not on cost", 1, 0, false},
        {"exempt, on cost", 2, 1, false},
        {"other, on cost", 3, 1, false},
    };
    // One arrange serves the four cases, since they differ only in the lookup table and in the two
    // boxes.
    arrange();
    // Must be the code of the row that the loop updates, as the form looks the situation up by it.
    q.FieldByName("SITUACAO_TRIBUTARIA_PIS").SetAsString("50");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The int conversion makes std::to_string give "1" and not "1.000000".
        exec("UPDATE NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET CODIGO_TIPO_TRIBUTACAO = " + std::to_string(int(c.tipo)) +
             ", INCIDE_CUSTO_MEDIO = " + std::to_string(int(c.incide)) + " WHERE CODIGO_SITUACAO_PIS_COFINS = '50'");
        // Both boxes start opposite to the expected state, so a handler that did nothing would
        // fail each case.
        form->cbPis->SetChecked(!c.credita);
        form->cbCofins->SetChecked(!c.credita);
        form->DBEdit53Exit(form->DBEdit53);
        EXPECT_EQ(form->cbPis->Checked(), c.credita);
        EXPECT_EQ(form->cbCofins->Checked(), c.credita);
    }
}

// ---- PIS/COFINS -------------------------------------------------------------------------------------

TEST_F(ItemTaxes, TheInjunctionDeductsTheHighlightedIcmsAndThePovertyFund)
{
    // The four flags pair a deduction with a base: highlighted ICMS from PIS and COFINS, then the
    // poverty fund from PIS and COFINS.
    struct Caso {
        const char* name;
        double liminar, icmsPis, icmsCofins, fecpPis, fecpCofins, pis, cofins;
    };
    // Goods 1000, highlighted ICMS 100, poverty fund 10.
    const std::vector<Caso> cases = {
        {"all four flags", 1, 1, 1, 1, 1, 890, 890},
        {"ICMS from PIS only, the fund from COFINS only", 1, 1, 0, 0, 1, 900, 990},
        {"no injunction: the bases stay", 0, 1, 1, 1, 1, 77, 77},
    };
    // With all flags the bases are 1000 - 100 - 10 = 890. In the mixed case PIS loses just the
    // ICMS, 900, and COFINS just the fund, 990, which would expose swapped flags. Without the
    // injunction both keep the starting 77, although the four flags are set.
    for (const Caso& c : cases) {
        SCOPED_TRACE(c.name);
        arrange({{"LIMINAR_EXCLUIR_ICMS_BASE_PIS", c.liminar}});
        set({{"VALOR_MERCADORIA", 1000}, {"VALOR_ICMS_DESTACADO_NFE", 100}, {"DIFAL_VALOR_COMBATE_POBREZA", 10},
             {"POSSUI_EXCECAO_BASE_PIS_COFINS", 1}, {"DEDUZ_ICMS_BASE_PIS", c.icmsPis},
             {"DEDUZ_ICMS_BASE_COFINS", c.icmsCofins}, {"DEDUZ_FECP_BASE_PIS", c.fecpPis},
             {"DEDUZ_FECP_BASE_COFINS", c.fecpCofins}, {"BASE_CALCULO_PIS", 77}, {"BASE_CALCULO_COFINS", 77}});
        form->DeduzIcmsBasePisCofins(1000, 0, 0, 0);
        EXPECT_EQ(cents(v("BASE_CALCULO_PIS")), cents(c.pis));
        EXPECT_EQ(cents(v("BASE_CALCULO_COFINS")), cents(c.cofins));
        nota().Cancel();
    }
}

// ---- IVA --------------------------------------------------------------------------------------------

TEST_F(ItemTaxes, TheIvaTabCarriesRubroIncisoAndCasillaAndARateRecomputesBaseAndValue)
{
    // Rubro, rate, base and tax share the ICMS columns of the item, so editing them here changes
    // the same values as the ICMS fields; Inciso and Casilla have columns of their own.
    const std::pair<const char*, const char*> campos[] = {
        {"DBEditRubro", "CODIGO_SITUACAO_TRIBUTARIA"}, {"DBEditAliquotaIVA", "ICMS"},
        {"DBEditBaseIVA", "BASE_CALCULO_ICMS"},       {"DBEditImpostoIVA", "VALOR_ICMS_NFE"},
        {"DBEditInciso", "IVA_INCISO"},               {"DBEditCasilla", "IVA_CAIXA"}};
    for (const auto& [nome, campo] : campos) {
        // The search covers the children of the tab at any depth, so an edit moved to another tab
        // is not found and the check below fails.
        auto* e = form->TabIVA->findChild<platform::ui::DBEdit*>(nome);
        ASSERT_NE(e, nullptr) << nome;
        EXPECT_EQ(e->DataField(), QString(campo));
    }
    // Captions are compared by text, as the labels are not looked up by name.
    QStringList captions;
    for (const QLabel* l : form->TabIVA->findChildren<QLabel*>()) captions << l->text();
    for (const char* c : {"Rubro", "Alíquota", "Base Cálculo", "Valor Imposto", "Inciso", "Casilla"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;

    // Products of 100 with no service, discount, expenses or freight leave nothing to spread over
    // the item, so its base is just the goods value of 100.
    arrange({{"TOTAL_PRODUTOS", 100}, {"VALOR_SERVICO", 0}, {"DESCONTOS", 0}, {"DESPESAS_ACESSORIAS", 0}, {"FRETE", 0}});
    q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("000");
    set({{"VALOR_MERCADORIA", 100}, {"VALOR_TOTAL", 100}, {"REDUCAO_ICMS", 0}, {"ICMS_DIFERIDO", 0}, {"ICMS", 10},
         {"BASE_CALCULO_ICMS", 40}, {"VALOR_ICMS_NFE", 4}, {"VALOR_UNITARIO_PAUTA", 0}, {"MODALIDADE_ICMS", 0}});
    // The old rate differs from the item's 10, so the exit handler sees a change. It must replace
    // the starting base 40 and tax 4 with 100 and 100 x 10 % = 10.
    form->aliq_Old = 5;
    form->DBEditAliquotaIVAExit(nullptr);
    EXPECT_EQ(cents(v("BASE_CALCULO_ICMS")), 10000);
    EXPECT_EQ(cents(v("VALOR_ICMS_NFE")), 1000);
    // The base typed by hand: only the value follows.
    set({{"BASE_CALCULO_ICMS", 50}});
    // The old base differs from the 50 on the item, which again counts as a change. The typed 50
    // stays and the tax becomes 50 x 10 % = 5.
    form->base_Old = 100;
    form->DBEditBaseIVAExit(nullptr);
    EXPECT_EQ(cents(v("BASE_CALCULO_ICMS")), 5000);
    EXPECT_EQ(cents(v("VALOR_ICMS_NFE")), 500);
}

}  // namespace

namespace {

// No form method is called between write and check: setting the field is what makes the linked
// form react, so the test depends on the links made in arrange.
TEST_F(ItemTaxes, TheHighlightedIcmsFollowsAChangedIcmsValueOfATaxedSituation)
{
    arrange();
    q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("000");
    set({{"VALOR_ICMS_NFE", 10}, {"VALOR_ICMS_DESTACADO_NFE", 10}});
    form->V_TributacaoMonofasica = false;
    // Under type 2 the new 33 is not copied and the highlighted value stays at 10; under type 1,
    // set further down, the 44 is.
    form->V_CodigoTipoTributacao = 2;
    q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(33);
    EXPECT_EQ(cents(v("VALOR_ICMS_DESTACADO_NFE")), 1000);
    form->V_CodigoTipoTributacao = 1;
    q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(44);
    EXPECT_EQ(cents(v("VALOR_ICMS_DESTACADO_NFE")), 4400);
}

}  // namespace

namespace {

// The copy goes from invoice to delivered order, to that order's items of the same material, to
// their size grids. The rows below build that chain once in full and once with another material.
TEST_F(ItemTaxes, ThePurchaseOrdersSizeGridIsCopiedIntoTheItem)
{
    arrange();
    // An invoice, order and material of their own, so that no seeded grid takes part.
    set({{"SEQUENCIAL_NOTA_ENTRADA", 990001}, {"CODIGO_MATERIAL", 990002}});
    // The item keeps its real key, which the copied rows are found by; invoice and material were
    // replaced in the row alone.
    const double item = v("SEQUENCIAL_ITEM_ENTRADA"), notaSeq = 990001, material = 990002;
    // New keys start above the highest in use, and NVL gives 0 for an empty table. The two tables
    // number their rows separately.
    const double ic = number("SELECT NVL(MAX(ID_ITEM_COMPRA), 0) FROM NORVA_MAT.ITEM_COMPRA");
    const double icg = number("SELECT NVL(MAX(ID_ITEM_COMPRA_GRADE), 0) FROM NORVA_MAT.ITEM_COMPRA_GRADE");
    exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
         "VALUES (:1, 2026, 90901)", {data::Value(notaSeq)});
    exec("INSERT INTO NORVA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, NUMERO_ORDEM_COMPRA, ANO_ORDEM_COMPRA, CODIGO_MATERIAL) "
         "VALUES (:1, 90901, 2026, :2)", {data::Value(ic + 1), data::Value(material)});
    // A purchase-order item of another material is not copied.
    exec("INSERT INTO NORVA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, NUMERO_ORDEM_COMPRA, ANO_ORDEM_COMPRA, CODIGO_MATERIAL) "
         "VALUES (:1, 90901, 2026, :2)", {data::Value(ic + 2), data::Value(material + 1)});
    exec("INSERT INTO NORVA_MAT.ITEM_COMPRA_GRADE (ID_ITEM_COMPRA_GRADE, ID_ITEM_COMPRA, T1, T2, T10, DESTINO, TIPO) "
         "VALUES (:1, :2, 3, 4, 5, 7, 1)", {data::Value(icg + 1), data::Value(ic + 1)});
    exec("INSERT INTO NORVA_MAT.ITEM_COMPRA_GRADE (ID_ITEM_COMPRA_GRADE, ID_ITEM_COMPRA, T1, DESTINO, TIPO) "
         "VALUES (:1, :2, 6, 8, 2)", {data::Value(icg + 2), data::Value(ic + 1)});
    // Belongs to the item of the other material. Copied by mistake, it would make the row count 3
    // and the T1 sum 18.
    exec("INSERT INTO NORVA_MAT.ITEM_COMPRA_GRADE (ID_ITEM_COMPRA_GRADE, ID_ITEM_COMPRA, T1, DESTINO, TIPO) "
         "VALUES (:1, :2, 9, 9, 9)", {data::Value(icg + 3), data::Value(ic + 2)});
    // Counted beforehand, so rows already in the table do not affect the difference.
    const double antes = number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA_GRADE");
    form->Verifica_Insercao_Automatica();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA_GRADE") - antes, 2);
    // T1 of the two grids: 3 + 6 = 9.
    EXPECT_EQ(number("SELECT SUM(T1) FROM NORVA_MAT.ITEM_ENTRADA_GRADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                     {data::Value(item)}),
              9);
    // T10 and T2 of the first grid: 5 + 4 = 9. Finding the row by TIPO 1 and DESTINO 7 shows that
    // those two columns were carried over as well.
    EXPECT_EQ(number("SELECT T10 + T2 FROM NORVA_MAT.ITEM_ENTRADA_GRADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1 AND TIPO = 1 "
                     "AND DESTINO = 7",
                     {data::Value(item)}),
              9);
    // Two distinct keys for two rows: each copied grid gets a key of its own.
    EXPECT_EQ(number("SELECT COUNT(DISTINCT ID_ITEM_ENTRADA_GRADE) FROM NORVA_MAT.ITEM_ENTRADA_GRADE "
                     "WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                     {data::Value(item)}),
              2);
}

}  // namespace
