// The item tax checks against a fresh ERP database, each as a table of cases: what they
// answer, what they show, and how they leave the caller's edits and liberation boxes.

#include "invoices/U_NotaEntradaRotinas.h"

#include "support/ErpFixture.h"

#include "platform/data/DataSource.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace R = U_NotaEntradaRotinas;
namespace ui = platform::ui;
namespace data = platform::data;
using data::Value;

namespace {

// Background that destravada expects on an unlocked value edit; kCinza below is the font colour
// that travada expects on a locked one.
constexpr ui::Color kAmarelo{0xAEFFFF};
constexpr ui::Color kCinza{0x808080};

// An item row being edited, with the edits and boxes of a tax tab bound to it.
class Tela {
public:
    // Opens the row and leaves it in edit state, so set can assign fields at once; a test that
    // needs a browsed row has to post it itself.
    explicit Tela(data::Database& db)
    {
        q.SetDatabase(&db);
        q.CachedUpdates = true;
        // The row that the Rotinas constructor inserts with nothing but its ID, so that fixture
        // must exist before a Tela is built, and a field that a test does not set is null there.
        q.SQL.SetText("SELECT * FROM NORVA_MAT.TESTE_ITEM_TRIBUTO WHERE ID = 1");
        q.Open();
        q.Edit();
        // The list holds the addresses of the unique_ptr members, so assigning through *e fills
        // the members themselves and not copies.
        for (auto* e : {&base, &aliquota, &valor, &aliquotaCofins, &valorCofins}) {
            *e = std::make_unique<ui::DBEdit>();
            (*e)->SetDataSource(&ds);
        }
        // Every edit has its own column, so whatever a routine stores through the control's field
        // can be read back with get.
        base->SetDataField("BASE");
        aliquota->SetDataField("ALIQUOTA");
        valor->SetDataField("VALOR");
        aliquotaCofins->SetDataField("ALIQUOTA_COFINS");
        valorCofins->SetDataField("VALOR_COFINS");
        // The checked and unchecked values match the 1.0 and 0.0 that the tests write to the
        // LIBERA columns, which lets a test set a box through the row and read the box's answer
        // back from it.
        for (auto* c : {&libera, &liberaCofins}) {
            *c = std::make_unique<ui::DBCheckBox>();
            (*c)->ValueChecked = "1";
            (*c)->ValueUnchecked = "0";
            (*c)->SetDataSource(&ds);
        }
        libera->SetDataField("LIBERA");
        liberaCofins->SetDataField("LIBERA_COFINS");
        descricao = std::make_unique<ui::DBText>();
        descricao->SetDataSource(&ds);
        descricao->SetDataField("DESCRICAO");
    }
    // Drops the controls while ds and q still exist: the destructor body runs before the members
    // go, and the controls were given a pointer to ds.
    ~Tela()
    {
        descricao.reset();
        libera.reset();
        liberaCofins.reset();
        for (auto* e : {&base, &aliquota, &valor, &aliquotaCofins, &valorCofins})
            e->reset();
    }

    // Writes to the dataset field and not to a control, so it relies on the edit state left by the
    // constructor and on the bound control following its field.
    void set(const char* field, const Value& v) { q.FieldByName(field).setValue(v); }
    Value get(const char* field) const { return q.FieldByName(field).value(); }

    // The order of these members matters: ds is built from the address of q, and the controls
    // point to ds, so each must be declared after the one it depends on.
    data::Query q;
    data::DataSource ds{&q};
    std::unique_ptr<ui::DBEdit> base, aliquota, valor, aliquotaCofins, valorCofins;
    std::unique_ptr<ui::DBCheckBox> libera, liberaCofins;
    std::unique_ptr<ui::DBText> descricao;
};

// Typing and both colours have to agree, so an edit that accepts typing but still wears the locked
// colours fails. Whether the edit is enabled is not looked at; the tests check that on its own.
bool destravada(const ui::DBEdit& e)
{
    return !e.ReadOnly() && ui::color(&e) == kAmarelo && ui::fontColor(&e) == ui::clBlack;
}
// Not the opposite of destravada: an edit painted clRed, as some tests do beforehand, satisfies
// neither, so a routine that skipped the colours would be noticed whichever state is expected.
bool travada(const ui::DBEdit& e)
{
    return e.ReadOnly() && ui::color(&e) == ui::clBtnFace && ui::fontColor(&e) == kCinza;
}

class Rotinas : public testsupport::ErpFixture {
protected:
    // Runs for each test, after the ErpFixture base is ready, so the table exists before a test
    // body builds its first Tela.
    Rotinas()
    {
        // No column but the key carries a constraint or a default, so the insert below can name
        // the ID alone and leave the others null.
        exec("CREATE TABLE NORVA_MAT.TESTE_ITEM_TRIBUTO (ID REAL PRIMARY KEY, BASE REAL, ALIQUOTA REAL, VALOR REAL, "
             "ALIQUOTA_COFINS REAL, VALOR_COFINS REAL, LIBERA REAL, LIBERA_COFINS REAL, DESCRICAO VARCHAR2(100))");
        exec("INSERT INTO NORVA_MAT.TESTE_ITEM_TRIBUTO (ID) VALUES (1)");
    }
    // Texts of the dialogs recorded so far, in a form that compares with an expected QStringList;
    // an empty list means that nothing was shown.
    QStringList textos() const { return dialogos.Texts(); }

    // Must stay above scope, which takes a reference to it: members are destroyed in reverse, so
    // the scope ends before the object it refers to.
    ui::ScriptedDialogs dialogos;
    ui::DialogsScope scope{dialogos};
};

// ---- URL encoding ----------------------------------------------------------------------

TEST(CodificaURL, EncodesAsAForm)
{
    // A space becomes '+', so a literal '+' has to be escaped as %2B to stay distinct. Other
    // characters are escaped by UTF-8 byte in upper-case hex: "ç" gives two escapes and "€" gives
    // three. The row that comes out unchanged lists the punctuation left alone; '~' is not part of
    // it and becomes %7E.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"", ""},
        {"a b", "a+b"},
        {"&", "%26"},
        {QString::fromUtf8("ç"), "%C3%A7"},
        {"AZaz09!$'()*-.@_", "AZaz09!$'()*-.@_"},
        {"/?=#%+~,:;", "%2F%3F%3D%23%25%2B%7E%2C%3A%3B"},
        {"\n\t\"", "%0A%09%22"},
        {QString::fromUtf8("São Paulo/€"), "S%C3%A3o+Paulo%2F%E2%82%AC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(R::CodificaURL(c.in), c.out);
    }
}

// ---- ICMS exemption --------------------------------------------------------------------

TEST(CalculaDesoneracaoIcms, SplitsTheIcmsToTwoDecimalsHalvesToEven)
{
    // The full ICMS is base times rate, and the exemption percentage splits it: 1000 at 12% is
    // 120, of which 10% (12.00) is exempted and 108.00 remains. Both parts are rounded on their
    // own, so they need not add up to the whole: 10 at 12.5% is 1.25, but with 2% exempted the
    // parts are 1.22 and 0.02.
    const struct {
        double base, aliquota, desoneracao, icms, desonerado;
    } cases[] = {
        {1000, 12, 10, 108.00, 12.00},
        {1000, 12, 0, 120.00, 0},
        {1000, 12, 100, 0, 120.00},
        {0, 12, 10, 0, 0},
        {1000, 0, 10, 0, 0},
        // Ties go to the even cent: 0.125 -> 0.12, 0.225 -> 0.22.
        {12.5, 1, 0, 0.12, 0},
        {2.5, 10, 90, 0.02, 0.22},
        // The exempted part comes from the unrounded ICMS (1.225, not 1.22).
        {10, 12.5, 2, 1.22, 0.02},
        {100, 7, 12.5, 6.12, 0.88},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.aliquota << " " << c.desoneracao);
        // Starting at -1 makes an output that was never written fail, even in the rows that expect
        // zero.
        double icms = -1, desonerado = -1;
        R::CalculaDesoneracaoIcms(icms, desonerado, c.base, c.aliquota, c.desoneracao);
        EXPECT_NEAR(icms, c.icms, 1e-9);
        EXPECT_NEAR(desonerado, c.desonerado, 1e-9);
    }
}

TEST(CalculaDesoneracaoIcms, RefusesWhatCannotBeComputedInsteadOfStoringAnInfinity)
{
    // The largest finite double: multiplied by a rate of 100 it leaves the range of the type, so
    // finite arguments can also end in an infinity.
    const double big = std::numeric_limits<double>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double base, aliquota, desoneracao;
    } cases[] = {{big, 100, 10}, {nan, 12, 10}, {1000, std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases) {
        // The starting 7 shows that a refusal comes before the outputs are assigned: the caller
        // keeps the values it had.
        double icms = 7, desonerado = 7;
        EXPECT_THROW(R::CalculaDesoneracaoIcms(icms, desonerado, c.base, c.aliquota, c.desoneracao), data::DataError);
        EXPECT_EQ(icms, 7);
        EXPECT_EQ(desonerado, 7);
    }
}

// ---- DIFAL computations ----------------------------------------------------------------

TEST_F(Rotinas, CalculaDiferencialAliquotaIsTheAbsoluteDifference)
{
    // Swapping the two rates gives the same 6, so the result alone does not tell which rate is the
    // higher; a caller that needs to know must compare them itself.
    const struct {
        double icms, origem, diferencial;
    } cases[] = {{18, 12, 6}, {12, 18, 6}, {0, 0, 0}, {4, 17.5, 13.5}, {17, 0, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.icms << " " << c.origem);
        EXPECT_NEAR(R::CalculaDiferencialAliquota(c.icms, c.origem), c.diferencial, 1e-9);
    }
}

TEST_F(Rotinas, CalculaDifalBySingleAndDoubleBase)
{
    // Single base: the goods value is the base and the differential is applied to it, 1000 * 6% =
    // 60. Double base: the differential passed in plays no part. With origin 4% and a typed base
    // of 1100 the value is 1100 * 18% - 1000 * 4% = 198 - 40 = 158. A typed base of 500 with
    // origin 12% would give 90 - 120 = -30, which is answered as 0.
    const struct {
        const char* forma;
        // baseDigitada counts only while libera is 1; the rows with libera 0 take the computed
        // base.
        double valorMercadoria, diferencial, origem, interna, libera, baseDigitada;
        double base, valor;
    } cases[] = {
        {"U", 1000, 6, 12, 18, 0, 0, 1000, 60},
        {"", 1000, 6, 12, 18, 0, 0, 1000, 60},
        // (1000 - 120) / 0.82 = 1073.17; 1073.17 * 18% - 120 = 73.17
        {"D", 1000, 6, 12, 18, 0, 0, 1073.17, 73.17},
        // A typed base wins while its box is checked; the value follows it.
        {"U", 1000, 6, 12, 18, 1, 500, 500, 30},
        {"D", 1000, 6, 12, 18, 1, 500, 500, 0},
        {"D", 1000, 6, 4, 18, 1, 1100, 1100, 158},
        // Origin above the internal rate: no DIFAL, never a negative one.
        {"D", 100, 6, 18, 12, 0, 0, 93.18, 0},
        {"U", 0, 6, 12, 18, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forma << " " << c.valorMercadoria << " " << c.interna << " " << c.libera);
        double valor = -1, base = -1;
        // The two outputs come in the order value, base, the reverse of the expected columns in
        // the table. Both are doubles, so the compiler would accept a swap.
        R::CalculaDifal(c.forma, valor, base, c.valorMercadoria, c.diferencial, c.origem, c.interna, c.libera,
                        c.baseDigitada);
        EXPECT_NEAR(base, c.base, 1e-9);
        EXPECT_NEAR(valor, c.valor, 1e-9);
        // The base function called on its own must agree with the base that CalculaDifal returned
        // for the same arguments.
        EXPECT_NEAR(R::CalculaBaseDifAliquota(c.forma, c.valorMercadoria, c.diferencial, c.origem, c.interna,
                                              c.libera, c.baseDigitada),
                    c.base, 1e-9);
        // Takes the finished base instead of the flag and the typed base, because the choice
        // between typed and computed was already made when the base was found.
        EXPECT_NEAR(R::CalculaValorDifAliquota(c.forma, c.valorMercadoria, c.diferencial, c.origem, c.interna, base),
                    c.valor, 1e-9);
    }
}

// The double base divides by (1 - internal rate / 100).
TEST_F(Rotinas, DoubleBaseRefusesAnInternalRateOfAHundredPercentOrMore)
{
    // At 100 the divisor is zero, and at 120 it is 1 - 1.2 = -0.2, which would divide without an
    // error but give a negative base; both have to be refused.
    for (const double interna : {100.0, 120.0}) {
        SCOPED_TRACE(interna);
        double valor = -1, base = -1;
        // A try block is used because the code and text of the exception are checked as well as
        // its type.
        try {
            R::CalculaDifal("D", valor, base, 1000, 6, 12, interna, 0, 0);
            // Reached only if the call returned normally; without it a missing refusal would slip
            // past the checks in the catch block.
            ADD_FAILURE() << "no refusal";
        } catch (const data::DatabaseError& e) {
            EXPECT_EQ(e.code(), 20001);
            EXPECT_TRUE(e.message().contains(QStringLiteral("menor que 100%"))) << e.message().toStdString();
        }
        // The outputs go from -1 to 0 although the call throws, unlike CalculaDesoneracaoIcms,
        // which leaves the caller's values as they were.
        EXPECT_EQ(valor, 0);
        EXPECT_EQ(base, 0);
    }
    // A typed base needs no division, and neither does the single base.
    double valor = -1, base = -1;
    // The value still uses the internal rate, 800 * 100% - 1000 * 12% = 680, so only the division
    // is the obstacle and not the rate itself.
    R::CalculaDifal("D", valor, base, 1000, 6, 12, 100, 1, 800);
    EXPECT_NEAR(base, 800, 1e-9);
    EXPECT_NEAR(valor, 680, 1e-9);
    // The single base needs only the differential, 1000 * 6% = 60, so an internal rate of 100 does
    // no harm here.
    R::CalculaDifal("U", valor, base, 1000, 6, 12, 100, 0, 0);
    EXPECT_NEAR(base, 1000, 1e-9);
    EXPECT_NEAR(valor, 60, 1e-9);
}

TEST_F(Rotinas, DifalWithAServerFunctionThatReturnsNothingIsZero)
{
    // Replaces the server function behind the base with one that answers null; the next line does
    // the same for the value.
    replaceRoutine("NORVA_MAT.PKG_ITEM_ENTRADA.CALCULA_BASE_DIF_ALIQUOTA", [](data::RoutineCall& c) { c.result = Value(); });
    replaceRoutine("NORVA_MAT.PKG_ITEM_ENTRADA.CALCULA_VALOR_DIF_ALIQUOTA", [](data::RoutineCall& c) { c.result = Value(); });
    double valor = -1, base = -1;
    // With the ordinary functions these arguments give 1000 and 60, so the zeros below can only
    // come from how the null answers are handled.
    R::CalculaDifal("U", valor, base, 1000, 6, 12, 18, 0, 0);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(valor, 0);
}

// ---- DIFAL calculation form ------------------------------------------------------------

class FormaDifal : public Rotinas {
public:
    // Sets up the places a calculation form can come from other than a rule: the exception of a
    // fiscal classification and the supplier. It also switches the automatic entry tax on, since
    // rules are ignored without it. The rules themselves are left to each test.
    FormaDifal()
    {
        // Classifications 30 and 31 both name the form 'D' and differ in
        // POSSUI_EXCECAO_REGRA_DIFAL, so the form of 31 must be ignored because its flag is 0.
        exec("INSERT INTO NORVA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, DESCRICAO, "
             "POSSUI_EXCECAO_REGRA_DIFAL, FORMA_CALCULO_DIFAL) VALUES (30, '1111', 'COM EXCECAO', 1, 'D')");
        exec("INSERT INTO NORVA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, DESCRICAO, "
             "POSSUI_EXCECAO_REGRA_DIFAL, FORMA_CALCULO_DIFAL) VALUES (31, '2222', 'SEM EXCECAO', 0, 'D')");
        // Materials are tied to the classifications by these rows: 100 leads to 30, with the
        // exception, and 101 to 31, without it.
        exec("INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA, "
             "ID_CLASSIFICACAO_FISCAL) VALUES (100, 'COM EXCECAO', 'UN', 30)");
        exec("INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA, "
             "ID_CLASSIFICACAO_FISCAL) VALUES (101, 'SEM EXCECAO', 'UN', 31)");
        // Supplier 10 names no form, so a lookup that reaches it ends in the default 'U'; supplier
        // 11 below answers 'D'.
        exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, FORMA_CALCULO_DIFAL) "
             "VALUES (10, 'SEM FORMA', NULL)");
        exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, FORMA_CALCULO_DIFAL) "
             "VALUES (11, 'BASE DUPLA', 'D')");
        // The schema's own configuration row.
        EXPECT_EQ(exec("UPDATE NORVA.CONFIG_NORVA SET ATIVA_NOTA_ENTRADA_UNIFICADA = 1, "
                       "INICIO_IMPOSTO_ENTRADA_AUTO = '01/01/2024'"),
                  1);
    }
    // Adds one rule for category 5 and destination MS, the same ones that forma asks for. A zero
    // key, a null cst or a null date leaves the rule open on that point. It has to be public
    // because the tables of rules call it through a FormaDifal&, which a protected member would
    // not allow from a derived test class.
    void regra(int id, const char* forma, double natureza, double enquadramento, double classificacao, double cfop,
               const char* cst, const char* inicio = nullptr, const char* fim = nullptr, const char* origem = "SP")
    {
        // The values below follow the placeholders and not the parameters of this method: forma is
        // the second argument of regra but is bound last, as :10.
        exec("INSERT INTO NORVA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
             "UF_ORIGEM, UF_DESTINO, NATUREZA_ESTABELECIMENTO, ENQUADRAMENTO_ESTABELECIMENTO, ID_CLASSIFICACAO_FISCAL, "
             "CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, DATA_INICIAL, DATA_FINAL, DIFAL_FORMA_CALCULO) "
             "VALUES (:1, 5, :2, 'MS', :3, :4, :5, :6, :7, TO_DATE(:8, 'DD/MM/YYYY'), TO_DATE(:9, 'DD/MM/YYYY'), :10)",
             {Value(id), Value(origem), Value(natureza), Value(enquadramento), Value(classificacao), Value(cfop),
              Value(cst), Value(inicio), Value(fim), Value(forma)});
    }
    // The defaults describe one entry: nature 1, framing 2, classification 31, CST 000, CFOP 2102,
    // on 15/06/2024. A test then passes only what it varies, and its rules are written to match or
    // miss these values.
    QString forma(double fornecedor, double material, double natureza = 1, double enquadramento = 2,
                  double classificacao = 31, const QString& cst = "000", double cfop = 2102,
                  QDate entrada = QDate(2024, 6, 15))
    {
        // The entry carries a time of 14:30, so a rule whose last day is 15/06/2024 applies only
        // if the comparison disregards the time of day.
        return R::BuscaFormaCalculoDifal(cst, "SP", "MS", fornecedor, material, 5, natureza, enquadramento,
                                         classificacao, cfop, QDateTime(entrada, QTime(14, 30)));
    }
};

TEST_F(FormaDifal, WithoutRuleExceptionOrSupplierFormIsSingleBase)
{
    EXPECT_EQ(forma(10, 101), "U");
    // An unknown supplier and an unknown material are not errors; the search just finds nothing
    // and ends in the default.
    EXPECT_EQ(forma(999, 999), "U");
}

TEST_F(FormaDifal, ClassificationExceptionThenSupplier)
{
    // forma passes classification 31 in all these rows, yet material 100 gets 'D' with a supplier
    // that has no form, so the exception is found through the material's own classification and
    // not through the argument. An unknown material does not end the search either: supplier 11
    // still answers.
    const struct {
        double fornecedor, material;
        const char* forma;
    } cases[] = {{11, 101, "D"}, {10, 100, "D"}, {10, 101, "U"}, {11, 999, "D"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fornecedor << " " << c.material);
        EXPECT_EQ(forma(c.fornecedor, c.material), c.forma);
    }
}

TEST_F(FormaDifal, TheNarrowestMatchingRuleWins)
{
    // Supplier 11 says 'D'; the rules below say 'U' unless one says otherwise.
    const struct {
        // Names the case in the failure trace, since a function cannot be printed.
        const char* nome;
        // The rules are given as a function because they have to be inserted inside the loop,
        // after those of the previous case are deleted.
        std::function<void(FormaDifal&)> regras;
        // 'D' here means that the rule was passed over and the supplier decided. The rule valid
        // from 15/06/2024 to 15/06/2024 shows that both limits are inclusive, as the entry falls
        // on that very day; one day off on either side and the rule no longer counts.
        const char* esperado;
    } cases[] = {
        {"generic rule", [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 0, nullptr); }, "U"},
        {"nature and framing beat nature only",
         [](FormaDifal& f) {
             // The rule that has to lose says 'D' and is inserted first with the lower id, so an
             // answer of 'U' can come neither from taking the first row nor from the supplier.
             f.regra(1, "D", 1, 0, 0, 0, nullptr);
             f.regra(2, "U", 1, 2, 0, 0, nullptr);
         },
         "U"},
        {"all three beat nature and framing",
         [](FormaDifal& f) {
             // Nature and framing, which won the case above, now lose to a rule that also names
             // classification 31, so each further key narrows the rule.
             f.regra(1, "D", 1, 2, 0, 0, nullptr);
             f.regra(2, "U", 1, 2, 31, 0, nullptr);
         },
         "U"},
        {"classification only beats framing only",
         [](FormaDifal& f) {
             // Both rules name exactly one key, so counting the keys would give a tie: the
             // classification has to weigh more than the framing.
             f.regra(1, "D", 0, 2, 0, 0, nullptr);
             f.regra(2, "U", 0, 0, 31, 0, nullptr);
         },
         "U"},
        {"another nature does not match", [](FormaDifal& f) { f.regra(1, "U", 7, 0, 0, 0, nullptr); }, "D"},
        {"another CFOP does not match", [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 1102, nullptr); }, "D"},
        {"its CFOP matches", [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 2102, nullptr); }, "U"},
        {"another CST does not match", [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 0, "060"); }, "D"},
        {"CST '0' matches any", [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 0, "0"); }, "U"},
        {"its CST matches", [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 0, "000"); }, "U"},
        {"another origin state does not match",
         [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 0, nullptr, nullptr, nullptr, "PR"); }, "D"},
        {"within its dates", [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 0, nullptr, "15/06/2024", "15/06/2024"); }, "U"},
        {"ended before the entry", [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 0, nullptr, nullptr, "14/06/2024"); }, "D"},
        {"starts after the entry", [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 0, nullptr, "16/06/2024"); }, "D"},
        {"a rule before the classification exception",
         [](FormaDifal& f) { f.regra(1, "U", 0, 0, 0, 0, nullptr); }, "U"},
        {"a rule that names no form gives way", [](FormaDifal& f) { f.regra(1, nullptr, 1, 2, 31, 0, nullptr); }, "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        // All cases run on one database, so rules left from the previous case would compete with
        // the new ones.
        exec("DELETE FROM NORVA_FIS.PARAMETRO_IMP_ENT_ICMS");
        c.regras(*this);
        // Material 101 has no classification exception, which leaves the supplier as the only
        // source once no rule applies.
        EXPECT_EQ(forma(11, 101), c.esperado);
    }
}

TEST_F(FormaDifal, GivenZeroKeysMatchAnyRule)
{
    // This rule fills in the keys that other tests leave open, so it can match only if the zeros
    // on the caller's side are wildcards as well.
    regra(1, "U", 1, 2, 31, 2102, "000");
    EXPECT_EQ(forma(11, 101, 0, 0, 0, "", 0), "U");
    EXPECT_EQ(forma(11, 101, 0, 0, 0, "0", 0), "U");
    // A nature of 9 is a given key and differs from the rule's 1, so the rule drops out although
    // the other keys are zero, and the supplier's 'D' is used.
    EXPECT_EQ(forma(11, 101, 9, 0, 0, "", 0), "D");
}

TEST_F(FormaDifal, RulesApplyOnlyWithTheAutomaticEntryTax)
{
    // An open rule that matches this entry, so the configuration alone decides whether 'U' or the
    // supplier's 'D' comes out.
    regra(1, "U", 0, 0, 0, 0, nullptr);
    const struct {
        // Held as Value so that a row can store a null, which must count as switched off just like
        // 0.
        Value ativa;
        // The start date is text in the configuration; spaces alone count as no date, the same as
        // null.
        Value inicio;
        const char* esperado;
    } cases[] = {
        {Value(1), Value("01/01/2024"), "U"},
        {Value(0), Value("01/01/2024"), "D"},
        {Value(), Value("01/01/2024"), "D"},
        {Value(1), Value("   "), "D"},
        {Value(1), Value(), "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ativa.toString().toStdString() << "/" << c.inicio.toString().toStdString());
        // Has no WHERE clause because the configuration is a single row, as the fixture's
        // constructor checks when it updates it.
        exec("UPDATE NORVA.CONFIG_NORVA SET ATIVA_NOTA_ENTRADA_UNIFICADA = :1, INICIO_IMPOSTO_ENTRADA_AUTO = :2",
             {c.ativa, c.inicio});
        EXPECT_EQ(forma(11, 101), c.esperado);
    }
}

// ---- CFOP and credits ------------------------------------------------------------------

TEST_F(Rotinas, ValidaCFOPEntrada)
{
    // Both operations have the same TIPO_NATUREZA, so OPERACAO, 'E' here and 'S' below, is what
    // tells an entry from an exit.
    exec("INSERT INTO NORVA_MAT.NATUREZA_OPERACAO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_NATUREZA_OPERACAO, NOME, "
         "TIPO_NATUREZA, OPERACAO) VALUES (1, 1102, 'COMPRA', 'FE', 'E')");
    exec("INSERT INTO NORVA_MAT.NATUREZA_OPERACAO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_NATUREZA_OPERACAO, NOME, "
         "TIPO_NATUREZA, OPERACAO) VALUES (2, 5102, 'VENDA', 'FE', 'S')");
    const struct {
        double cfop;
        bool ok;
        // Null when no dialog may appear. The texts are compared whole, down to the trailing space
        // in one of them.
        const char* mensagem;
    } cases[] = {
        {1102, true, nullptr},
        {5102, false, "O CFOP informado não é de Entrada! Por favor, verifique! "},
        {9999, false, "É necessário informar um CFOP válido! Por favor verifique!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cfop);
        // Dialogs gather over the life of the fixture, so without this the messages of earlier
        // cases would be counted again.
        dialogos.Clear();
        EXPECT_EQ(R::ValidaCFOPEntrada(c.cfop), c.ok);
        EXPECT_EQ(textos(), c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList{});
        if (c.mensagem) {
            EXPECT_EQ(dialogos.Shown().front().type, ui::MsgDlgType::Error);
        }
    }
}

TEST_F(Rotinas, CreditTypeAndBaseAllowedForTheCfop)
{
    // CFOP 1102 is linked to credit type 1 and, further down, to credit base 2. The types and
    // bases share the codes 1 and 2 but are linked the other way round, so a routine that looked
    // in the other's table would give the wrong answer.
    exec("INSERT INTO NORVA_FIS.TIPO_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (1, 'ALIQUOTA BASICA')");
    exec("INSERT INTO NORVA_FIS.TIPO_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (2, 'ALIQUOTA DIFERENCIADA')");
    exec("INSERT INTO NORVA_FIS.TIPO_CREDITO_CFOP (CODIGO_NATUREZA_OPERACAO, CODIGO_TIPO_CREDITO) VALUES (1102, 1)");
    exec("INSERT INTO NORVA_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (1, 'BENS PARA REVENDA')");
    exec("INSERT INTO NORVA_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (2, 'INSUMOS')");
    exec("INSERT INTO NORVA_FIS.BASE_CREDITO_CFOP (CODIGO_NATUREZA_OPERACAO, CODIGO_BASE_CREDITO) VALUES (1102, 2)");

    using Fn = bool (*)(ui::DBText*, double, double);
    const struct {
        const char* nome;
        // The type check and the base check have the same signature, so a single table can drive
        // both through a pointer.
        Fn fn;
        double cfop, codigo;
        const char* descricao;
        const char* mensagem;
    } cases[] = {
        {"type allowed", &R::ValidaTipoCreditoCFOP, 1102, 1, "ALIQUOTA BASICA", nullptr},
        {"type not linked", &R::ValidaTipoCreditoCFOP, 1102, 2, nullptr, "Tipo de Crédito não permitido para o CFOP 1102! "},
        {"type of another CFOP", &R::ValidaTipoCreditoCFOP, 1403, 1, nullptr, "Tipo de Crédito não permitido para o CFOP 1403! "},
        {"base allowed", &R::ValidaBaseCreditoCFOP, 1102, 2, "INSUMOS", nullptr},
        {"base not linked", &R::ValidaBaseCreditoCFOP, 1102, 1, nullptr, "Base de Crédito não permitido para o CFOP 1102! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        dialogos.Clear();
        Tela t(db);
        // A description left from an earlier code: the routine must overwrite it when the code is
        // allowed and clear it when it is refused, not leave it beside the new code.
        t.set("DESCRICAO", Value("ANTERIOR"));
        // The expected answer is derived from the message: these checks refuse exactly when they
        // show one, unlike the ICMS check further down.
        EXPECT_EQ(c.fn(t.descricao.get(), c.cfop, c.codigo), c.mensagem == nullptr);
        // In Qt a null QString equals an empty one, so this accepts a cleared field whether it
        // holds null or empty text.
        EXPECT_EQ(t.get("DESCRICAO").toString(), c.descricao ? QString::fromUtf8(c.descricao) : QString());
        EXPECT_EQ(textos(), c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList{});
    }
    // Without a text control the answer is the same.
    EXPECT_TRUE(R::ValidaTipoCreditoCFOP(nullptr, 1102, 1));
    // The description is optional output, and the refusal must not depend on having somewhere to
    // write it.
    EXPECT_FALSE(R::ValidaBaseCreditoCFOP(nullptr, 1102, 1));
}

TEST_F(Rotinas, PisCofinsOfIndividualSuppliers)
{
    // TIPO_ENTIDADE 'F' is the individual and 'J' the company. Supplier 12 below has no entity at
    // all, so its type cannot be found out.
    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_ENTIDADE) VALUES (1, 'PESSOA', 'F')");
    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_ENTIDADE) VALUES (2, 'EMPRESA', 'J')");
    exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE) VALUES (10, 'PF', 1)");
    exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE) VALUES (11, 'PJ', 2)");
    exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE) VALUES (12, 'SEM', NULL)");
    // The three registered situations cover the flag as 0, 1 and null.
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, "
         "PERMITE_PESSOA_FISICA) VALUES ('50', 'CREDITO', 0)");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, "
         "PERMITE_PESSOA_FISICA) VALUES ('70', 'SEM CREDITO', 1)");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, "
         "PERMITE_PESSOA_FISICA) VALUES ('98', 'SEM PARAMETRO', NULL)");
    // A refusal needs a supplier known to be an individual and a registered CST whose flag is not
    // 1, so a null flag refuses just like 0. Whatever cannot be looked up passes: CST 99, supplier
    // 999 and supplier 12 without an entity.
    const struct {
        const char* cst;
        double fornecedor;
        bool ok;
    } cases[] = {
        {"50", 10, false}, {"70", 10, true}, {"98", 10, false}, {"50", 11, true},
        {"50", 12, true},  {"99", 10, true}, {"50", 999, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cst << " " << c.fornecedor);
        dialogos.Clear();
        EXPECT_EQ(R::ValidaPisCofinsPessoaFisica(c.cst, c.fornecedor), c.ok);
        if (c.ok) {
            EXPECT_TRUE(dialogos.Shown().empty());
            continue;
        }
        // An assertion that stops the test, because the next line reads the first dialog and
        // front() on an empty container is undefined.
        ASSERT_EQ(dialogos.Shown().size(), 1u);
        const auto& box = dialogos.Shown().front();
        // This check shows a message box with its own caption and flags, not the typed dialog that
        // the CFOP and tax situation checks use, so other properties are compared.
        EXPECT_EQ(box.kind, ui::ScriptedDialogs::Kind::Box);
        EXPECT_EQ(box.caption, QStringLiteral("..:: Atenção ::.."));
        EXPECT_EQ(box.buttons, ui::MB_OK | ui::MB_ICONWARNING);
        // The text carries the CST it refused and a bare \r as its line break; both are part of
        // the comparison.
        EXPECT_EQ(box.text, QStringLiteral("Situação Tributária ") + c.cst
                                + QStringLiteral(" de Pis/Cofins não permitida para pessoa física!\rVerifique o "
                                                 "parâmetro \"Permite Lançamento para Pessoa Fisica\" no cadastro de "
                                                 "Situação Tributária de Pis/Cofins."));
    }
}

// ---- Liberation boxes ------------------------------------------------------------------

TEST_F(Rotinas, AtualizaCampoLiberacao)
{
    for (const bool marcado : {true, false}) {
        SCOPED_TRACE(marcado);
        Tela t(db);
        // The box is set through the row it is bound to, the way a loaded item would set it.
        t.set("LIBERA", Value(marcado ? 1.0 : 0.0));
        // Makes sure that the box has followed the row before the routine is judged; otherwise a
        // failure of the binding would look like one of the routine.
        ASSERT_EQ(t.libera->isChecked(), marcado);
        EXPECT_TRUE(R::AtualizaCampoLiberacao(t.valor.get(), t.libera.get()));
        EXPECT_TRUE(marcado ? destravada(*t.valor) : travada(*t.valor));
    }
    Tela t(db);
    // A state the routine could undo: without a box it has to leave the edit alone and still
    // answer true.
    t.valor->SetReadOnly(true);
    EXPECT_TRUE(R::AtualizaCampoLiberacao(t.valor.get(), nullptr));
    EXPECT_TRUE(t.valor->ReadOnly());
}

TEST_F(Rotinas, AtualizaCheckLiberacao)
{
    // The box is available only while base and rate are both above zero; null and negative count
    // as not filled in. When it is not available it is also cleared, which locks the value. The
    // second row shows that an available box does not unlock the value by itself: it has to be
    // checked too.
    const struct {
        Value base, aliquota;
        bool marcado;
        bool habilitado, continuaMarcado, digitavel;
    } cases[] = {
        {Value(100.0), Value(12.0), true, true, true, true},
        {Value(100.0), Value(12.0), false, true, false, false},
        {Value(0.0), Value(12.0), true, false, false, false},
        {Value(100.0), Value(), true, false, false, false},
        {Value(), Value(12.0), true, false, false, false},
        {Value(-5.0), Value(12.0), true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base.toString().toStdString() << " " << c.aliquota.toString().toStdString()
                                        << " " << c.marcado);
        Tela t(db);
        // Base and rate are set before the call because the routine works from what the edits hold
        // at that moment.
        t.set("BASE", c.base);
        t.set("ALIQUOTA", c.aliquota);
        t.set("LIBERA", Value(c.marcado ? 1.0 : 0.0));
        EXPECT_TRUE(R::AtualizaCheckLiberacao(t.base.get(), t.aliquota.get(), t.valor.get(), t.libera.get()));
        EXPECT_EQ(t.libera->isEnabled(), c.habilitado);
        EXPECT_EQ(t.libera->isChecked(), c.continuaMarcado);
        // The flag in the row follows the box.
        EXPECT_EQ(t.get("LIBERA").toDouble(), c.continuaMarcado ? 1.0 : 0.0);
        EXPECT_TRUE(c.digitavel ? destravada(*t.valor) : travada(*t.valor));
    }
}

// ---- ICMS situation --------------------------------------------------------------------

class SituacaoIcms : public Rotinas {
protected:
    SituacaoIcms()
    {
        // Each text is spliced into the insert as code, description, taxation type and deferral
        // flag. Types 1, 2 and 3 are the ones that lead to different arrangements in the tests
        // below; 051 is of type 1 like 000 but deferred.
        for (const char* row : {"'000', 'TRIBUTADA', 1, 0", "'051', 'DIFERIDA', 1, 1", "'040', 'ISENTA', 2, 0",
                                "'090', 'OUTRAS', 3, 0"})
            exec(std::string("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                             "CODIGO_TIPO_TRIBUTACAO, DIFERIMENTO) VALUES (")
                 + row + ")");
        // Category 7 differs from category 8 in RESSARCIMENTO_ST, which turns off the demand for a
        // rate and a value above zero.
        exec("INSERT INTO NORVA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, ATIVA, "
             "UTILIZA_PERMISSAO_USUARIO, RESSARCIMENTO_ST) VALUES (7, 'RESSARCIMENTO', 1, 0, 1)");
        exec("INSERT INTO NORVA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, ATIVA, "
             "UTILIZA_PERMISSAO_USUARIO, RESSARCIMENTO_ST) VALUES (8, 'COMPRA', 1, 0, 0)");
    }
};

// The dialogs here are only advice: with a rate of zero the message appears and the answer is
// still true, so a caller cannot use the result to block such an item. Only a CST that is not
// registered answers false.
TEST_F(SituacaoIcms, MessagesNeverFailTheCheck)
{
    const char* aliquota = "A alíquota de ICMS deve ser maior que zero. Por favor verifique!";
    const char* valor = "O valor de ICMS deve ser maior que zero. Por favor verifique!";
    // The rate is looked at first and one message is enough: with rate and value both zero only
    // the one about the rate appears.
    const struct {
        const char* cst;
        bool validar;
        Value aliquota, valor;
        // The category comes as text, so the routine has to convert it before it can look it up.
        const char* categoria;
        bool ok;
        const char* mensagem;
    } cases[] = {
        {"000", true, Value(0.0), Value(10.0), "8", true, aliquota},
        {"000", true, Value(), Value(10.0), "8", true, aliquota},
        {"000", true, Value(0.0), Value(0.0), "8", true, aliquota},
        {"000", true, Value(12.0), Value(0.0), "8", true, valor},
        {"000", true, Value(12.0), Value(12.0), "8", true, nullptr},
        {"051", true, Value(12.0), Value(0.0), "8", true, nullptr},   // deferred
        {"000", true, Value(0.0), Value(0.0), "7", true, nullptr},    // ST refund category
        {"000", true, Value(0.0), Value(0.0), "x", true, aliquota},   // not a number: category 0
        {"000", false, Value(0.0), Value(0.0), "8", true, nullptr},
        {"999", true, Value(0.0), Value(0.0), "8", false,
         "Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cst << " " << c.validar << " " << c.categoria);
        dialogos.Clear();
        Tela t(db);
        t.set("ALIQUOTA", c.aliquota);
        t.set("VALOR", c.valor);
        // The two plain zeros are the indicators that the next test varies as transferencia and
        // regime.
        EXPECT_EQ(R::ValidaSituacaoTributariaICMS(c.cst, c.validar, t.aliquota.get(), 0, t.valor.get(), t.libera.get(),
                                                  c.categoria, 0),
                  c.ok);
        EXPECT_EQ(textos(), c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList{});
        if (c.mensagem) {
            EXPECT_EQ(dialogos.Shown().front().type, ui::MsgDlgType::Error);
        }
    }
}

TEST_F(SituacaoIcms, ArrangesTheRateValueAndLiberationBox)
{
    // Type 1 (000) keeps rate and box available. Type 2 (040) never offers the box and offers the
    // rate only with validar on and both indicators at zero. Type 3 (090) behaves like type 1 once
    // either indicator is set; otherwise it has no box, and its rate is available only with
    // validar on.
    const struct {
        const char* cst;
        bool validar;
        double transferencia, regime;
        bool marcado;
        bool aliquotaHabilitada, checkHabilitado, valorDigitavel;
    } cases[] = {
        {"000", false, 0, 0, true, true, true, true},
        // Taxed but not liberated: locked in colour and for typing alike.
        {"000", false, 0, 0, false, true, true, false},
        {"040", false, 0, 0, true, false, false, false},
        {"040", true, 0, 0, true, true, false, false},
        {"040", true, 1, 0, true, false, false, false},
        {"040", true, 0, 1, true, false, false, false},
        {"090", false, 0, 0, true, false, false, false},
        {"090", false, 1, 0, true, true, true, true},
        {"090", false, 0, 1, true, true, true, true},
        {"090", false, 1, 0, false, true, true, false},
        {"090", true, 0, 0, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cst << " validar " << c.validar << " ind " << c.transferencia << "/"
                                        << c.regime << " marcado " << c.marcado);
        Tela t(db);
        // Rate and value start above zero so that zeroing them can be told from leaving them
        // alone.
        t.set("ALIQUOTA", Value(12.0));
        t.set("VALOR", Value(120.0));
        t.set("LIBERA", Value(c.marcado ? 1.0 : 0.0));
        // A colour that neither outcome uses, so the check below passes only if the routine
        // painted the edit.
        ui::setColor(t.aliquota.get(), ui::clRed);
        EXPECT_TRUE(R::ValidaSituacaoTributariaICMS(c.cst, c.validar, t.aliquota.get(), c.transferencia, t.valor.get(),
                                                    t.libera.get(), "8", c.regime));
        EXPECT_EQ(t.aliquota->isEnabled(), c.aliquotaHabilitada);
        EXPECT_EQ(ui::color(t.aliquota.get()), c.aliquotaHabilitada ? ui::clWindow : ui::clMenu);
        // Turning the rate off also empties it, and the value with it: for 040 without validar, 12
        // and 120 both become 0. Otherwise a tax that no longer applies would stay in the row.
        EXPECT_EQ(t.get("ALIQUOTA").toDouble(), c.aliquotaHabilitada ? 12.0 : 0.0);
        EXPECT_EQ(t.get("VALOR").toDouble(), c.aliquotaHabilitada ? 120.0 : 0.0);
        EXPECT_EQ(t.libera->isEnabled(), c.checkHabilitado);
        // A box that becomes unavailable is cleared too, and the row's flag must follow, or the
        // liberation would remain stored with no way to undo it on the screen.
        EXPECT_EQ(t.libera->isChecked(), c.marcado && c.checkHabilitado);
        EXPECT_EQ(t.get("LIBERA").toDouble(), c.marcado && c.checkHabilitado ? 1.0 : 0.0);
        EXPECT_TRUE(c.valorDigitavel ? destravada(*t.valor) : travada(*t.valor));
    }
}

// validar is off here and the answer is still false: the lookup of the CST does not depend on it,
// and it comes before the controls are touched.
TEST_F(SituacaoIcms, UnregisteredCstLeavesTheControlsAlone)
{
    Tela t(db);
    t.set("ALIQUOTA", Value(12.0));
    t.set("LIBERA", Value(1.0));
    // Gives the box a known state, so that the last check cannot pass or fail because of how the
    // binding left it.
    t.libera->setEnabled(true);
    EXPECT_FALSE(R::ValidaSituacaoTributariaICMS("999", false, t.aliquota.get(), 0, t.valor.get(), t.libera.get(), "8", 0));
    EXPECT_TRUE(t.aliquota->isEnabled());
    EXPECT_EQ(t.get("ALIQUOTA").toDouble(), 12.0);
    EXPECT_TRUE(t.libera->isChecked());
    EXPECT_TRUE(t.libera->isEnabled());
}

TEST_F(SituacaoIcms, ABrowsedRowIsNotPutIntoEditToZeroIt)
{
    Tela t(db);
    t.set("ALIQUOTA", Value(12.0));
    // Ends the edit state that Tela began, with 12 held in the row.
    t.q.Post();
    // If the row were still in edit, the checks below would say nothing about a browsed one, so
    // the test stops here.
    ASSERT_EQ(t.q.State(), data::DataSetState::Browse);
    // On a row in edit this same CST zeroes the rate. Here the edit is still disabled, but the 12
    // stays and the state does not change, so merely viewing an item cannot modify it. A null box
    // is accepted as well.
    EXPECT_TRUE(R::ValidaSituacaoTributariaICMS("040", false, t.aliquota.get(), 0, t.valor.get(), nullptr, "8", 0));
    EXPECT_FALSE(t.aliquota->isEnabled());
    EXPECT_EQ(t.q.State(), data::DataSetState::Browse);
    EXPECT_EQ(t.get("ALIQUOTA").toDouble(), 12.0);
}

// ---- IPI situation ---------------------------------------------------------------------

class SituacaoIpi : public Rotinas {
protected:
    SituacaoIpi()
    {
        // The columns are code, description, taxation type, operation and zero-rate flag. 01 has
        // the same type as 00 and differs by that last flag; 50 is an exit and has to be refused
        // for an entry.
        for (const char* row : {"'00', 'TRIBUTADA', 1, 'E', 0", "'01', 'ALIQUOTA ZERO', 1, 'E', 1",
                                "'02', 'ISENTA', 2, 'E', 0", "'50', 'SAIDA TRIBUTADA', 1, 'S', 0"})
            exec(std::string("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, "
                             "CODIGO_TIPO_TRIBUTACAO, OPERACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES (")
                 + row + ")");
    }
};

// Unlike the ICMS check, here a message means refusal: the answer is false and the controls keep
// their state, so the user can correct the entry.
TEST_F(SituacaoIpi, Cases)
{
    const char* naoCadastrado = "Código Situação Tributária de IPI não cadastrado. Por Favor verifique!";
    const char* saida = "Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!";
    const char* aliquota = "A alíquota de IPI deve ser maior que zero. Por favor verifique!";
    const char* valor = "O valor de IPI deve ser maior que zero. Por favor verifique!";
    // The operation is checked even with validar off, as the second row for 50 shows, while the
    // rate and the value are demanded only with it on. The zero-rate flag of 01 lifts that demand,
    // so 0 and 0 pass. With validar on, the rate stays available for 02 too, although its box does
    // not.
    const struct {
        const char* cst;
        bool validar;
        double aliquota, valor;
        bool marcado;
        bool ok;
        const char* mensagem;
        int aliquotaHabilitada;   // -1: left as it was
        int checkHabilitado;
        // Follows the box and not the rate: 01 without validar has its rate turned off and its
        // value zeroed, and yet the value can be typed because the box is available and checked.
        bool valorDigitavel;
    } cases[] = {
        {"99", true, 5, 10, true, false, naoCadastrado, -1, -1, false},
        {"50", true, 5, 10, true, false, saida, -1, -1, false},
        {"50", false, 5, 10, true, false, saida, -1, -1, false},
        {"00", true, 0, 10, true, false, aliquota, -1, -1, false},
        {"00", true, 5, 0, true, false, valor, -1, -1, false},
        {"00", true, 5, 10, true, true, nullptr, 1, 1, true},
        {"00", false, 0, 0, false, true, nullptr, 1, 1, false},
        {"01", false, 5, 10, true, true, nullptr, 0, 1, true},
        {"01", true, 0, 0, true, true, nullptr, 1, 1, true},
        {"02", false, 5, 10, true, true, nullptr, 0, 0, false},
        {"02", true, 5, 10, true, true, nullptr, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cst << " validar " << c.validar << " " << c.aliquota << "/" << c.valor);
        dialogos.Clear();
        Tela t(db);
        t.set("ALIQUOTA", Value(c.aliquota));
        t.set("VALOR", Value(c.valor));
        t.set("LIBERA", Value(c.marcado ? 1.0 : 0.0));
        ui::setColor(t.aliquota.get(), ui::clRed);
        EXPECT_EQ(R::ValidaSituacaoTributariaIPI(c.cst, c.validar, t.aliquota.get(), t.valor.get(), t.libera.get()), c.ok);
        EXPECT_EQ(textos(), c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList{});
        // On a refusal the red painted before the call and the checked box must both have
        // survived; the remaining columns mean nothing for such a row.
        if (c.aliquotaHabilitada < 0) {
            EXPECT_EQ(ui::color(t.aliquota.get()), ui::clRed);
            EXPECT_EQ(t.libera->isChecked(), c.marcado);
            continue;
        }
        EXPECT_EQ(t.aliquota->isEnabled(), c.aliquotaHabilitada == 1);
        EXPECT_EQ(ui::color(t.aliquota.get()), c.aliquotaHabilitada ? ui::clWindow : ui::clMenu);
        EXPECT_EQ(t.get("ALIQUOTA").toDouble(), c.aliquotaHabilitada ? c.aliquota : 0.0);
        // The value is kept or zeroed together with the rate, so this uses the rate's column even
        // where valorDigitavel says something else.
        EXPECT_EQ(t.get("VALOR").toDouble(), c.aliquotaHabilitada ? c.valor : 0.0);
        EXPECT_EQ(t.libera->isEnabled(), c.checkHabilitado == 1);
        EXPECT_EQ(t.libera->isChecked(), c.marcado && c.checkHabilitado == 1);
        EXPECT_TRUE(c.valorDigitavel ? destravada(*t.valor) : travada(*t.valor));
    }
}

// ---- PIS/COFINS situation --------------------------------------------------------------

class SituacaoPisCofins : public Rotinas {
protected:
    SituacaoPisCofins()
    {
        // Same column order as for IPI. 50, 73 and 01 share type 1 and differ by the zero-rate
        // flag and the operation; 51, 70 and 60 bring in types 3, 2 and 4.
        for (const char* row : {"'50', 'CREDITO', 1, 'E', 0", "'51', 'CREDITO UNIDADE', 3, 'E', 0",
                                "'70', 'SEM CREDITO', 2, 'E', 0", "'73', 'ALIQUOTA ZERO', 1, 'E', 1",
                                "'01', 'SAIDA', 1, 'S', 0", "'60', 'PRESUMIDO', 4, 'E', 0"})
            exec(std::string("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, "
                             "DESCRICAO, CODIGO_TIPO_TRIBUTACAO, OPERACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES (")
                 + row + ")");
    }
};

TEST_F(SituacaoPisCofins, Cases)
{
    const char* saida = "Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!";
    const char* aliquota = "A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!";
    const char* valor = "O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!";
    // The outcomes for the rate edits: colour left as it was, available with the window colour, or
    // turned off with rates and values set to zero. Rates and values keep their amounts in the
    // first two.
    enum Edits { Intocadas, Habilitadas, Zeradas };
    // PIS and COFINS share one CST and stand or fall together: a zero in either rate or either
    // value refuses the whole and leaves all four amounts as they were. 51 is of another type and
    // passes with zeros even under validar. 60 is refused without any message, so a caller cannot
    // count on the user having been told.
    const struct {
        const char* cst;
        bool validar;
        double aliqPis, valorPis, aliqCofins, valorCofins;
        bool ok;
        const char* mensagem;
        Edits edits;
        // Separate from ok, because the boxes are arranged on a refusal too: a missing rate for 50
        // leaves them available, and so does the exit CST 01. They are turned off for 70 and for
        // 60.
        bool checksHabilitados;
    } cases[] = {
        {"50", true, 1.65, 16.5, 7.6, 76, true, nullptr, Habilitadas, true},
        {"50", true, 0, 16.5, 7.6, 76, false, aliquota, Intocadas, true},
        {"50", true, 1.65, 16.5, 0, 76, false, aliquota, Intocadas, true},
        {"50", true, 1.65, 0, 7.6, 76, false, valor, Intocadas, true},
        {"50", true, 1.65, 16.5, 7.6, 0, false, valor, Intocadas, true},
        {"50", false, 0, 0, 0, 0, true, nullptr, Habilitadas, true},
        {"51", true, 0, 0, 0, 0, true, nullptr, Habilitadas, true},
        {"70", true, 1.65, 16.5, 7.6, 76, true, nullptr, Zeradas, false},
        {"73", true, 1.65, 16.5, 7.6, 76, true, nullptr, Zeradas, true},
        {"60", true, 1.65, 16.5, 7.6, 76, false, nullptr, Intocadas, false},
        {"01", true, 1.65, 16.5, 7.6, 76, false, saida, Intocadas, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cst << " validar " << c.validar);
        dialogos.Clear();
        Tela t(db);
        t.set("ALIQUOTA", Value(c.aliqPis));
        t.set("VALOR", Value(c.valorPis));
        t.set("ALIQUOTA_COFINS", Value(c.aliqCofins));
        t.set("VALOR_COFINS", Value(c.valorCofins));
        // The two boxes start in opposite states, so a routine that arranged one of them from the
        // other's flag would be caught below.
        t.set("LIBERA", Value(1.0));
        t.set("LIBERA_COFINS", Value(0.0));
        // Paints the edits before the call, so that an edit left alone can be told from one given
        // the colour of an available or unavailable state.
        for (auto* e : {t.aliquota.get(), t.valor.get(), t.aliquotaCofins.get(), t.valorCofins.get()})
            ui::setColor(e, ui::clRed);
        EXPECT_EQ(R::ValidaSituacaoTributariaPisCofins(c.cst, c.validar, t.aliquota.get(), t.valor.get(),
                                                       t.aliquotaCofins.get(), t.valorCofins.get(), t.libera.get(),
                                                       t.liberaCofins.get()),
                  c.ok);
        EXPECT_EQ(textos(), c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList{});
        // Only the rate edits are checked for the leftover red. The value edits are repainted
        // whenever the boxes are arranged, which happens in all these rows, so their colour is
        // checked at the end.
        for (auto* e : {t.aliquota.get(), t.aliquotaCofins.get()}) {
            SCOPED_TRACE(e->DataField().toStdString());
            switch (c.edits) {
            case Intocadas: EXPECT_EQ(ui::color(e), ui::clRed); break;
            case Habilitadas: EXPECT_TRUE(e->isEnabled()); EXPECT_EQ(ui::color(e), ui::clWindow); break;
            case Zeradas: EXPECT_FALSE(e->isEnabled()); EXPECT_EQ(ui::color(e), ui::clMenu); break;
            }
        }
        const bool zeradas = c.edits == Zeradas;
        // Being enabled and being locked are separate: for 60 the value edit remains enabled but
        // is read-only, and for 73 it is disabled although its checked box leaves it unlocked.
        EXPECT_EQ(t.valor->isEnabled(), !zeradas);
        EXPECT_EQ(t.valorCofins->isEnabled(), !zeradas);
        EXPECT_EQ(t.get("ALIQUOTA").toDouble(), zeradas ? 0.0 : c.aliqPis);
        EXPECT_EQ(t.get("VALOR").toDouble(), zeradas ? 0.0 : c.valorPis);
        EXPECT_EQ(t.get("ALIQUOTA_COFINS").toDouble(), zeradas ? 0.0 : c.aliqCofins);
        EXPECT_EQ(t.get("VALOR_COFINS").toDouble(), zeradas ? 0.0 : c.valorCofins);
        // The boxes are arranged in every case that found the CST; PIS was checked, COFINS not.
        EXPECT_EQ(t.libera->isEnabled(), c.checksHabilitados);
        EXPECT_EQ(t.liberaCofins->isEnabled(), c.checksHabilitados);
        // The PIS box began checked, so it stays checked exactly when it remains available.
        EXPECT_EQ(t.libera->isChecked(), c.checksHabilitados);
        EXPECT_EQ(t.get("LIBERA").toDouble(), c.checksHabilitados ? 1.0 : 0.0);
        EXPECT_FALSE(t.liberaCofins->isChecked());
        EXPECT_TRUE(c.checksHabilitados ? destravada(*t.valor) : travada(*t.valor));
        // The COFINS box is never checked in this table, so its value is locked in all rows, also
        // where the PIS value next to it is unlocked.
        EXPECT_TRUE(travada(*t.valorCofins));
    }
}

// The one refusal that stops before the boxes: without a registered CST there is no taxation type
// to arrange them by.
TEST_F(SituacaoPisCofins, UnregisteredCstArrangesNothing)
{
    Tela t(db);
    t.set("LIBERA", Value(1.0));
    // The value edit is the one to watch, since arranging the boxes would repaint it in the locked
    // or unlocked colours even on a refusal.
    ui::setColor(t.valor.get(), ui::clRed);
    EXPECT_FALSE(R::ValidaSituacaoTributariaPisCofins("99", true, t.aliquota.get(), t.valor.get(), t.aliquotaCofins.get(),
                                                      t.valorCofins.get(), t.libera.get(), t.liberaCofins.get()));
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!")});
    EXPECT_EQ(ui::color(t.valor.get()), ui::clRed);
    EXPECT_TRUE(t.libera->isChecked());
}

}  // namespace
