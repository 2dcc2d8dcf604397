// The database functions of the VAT-withholding receipt: amounts in Spanish words (and the
// Portuguese words that share their frame), and the titles a withholding relationship covers
// on the demo's receipt.

#include "ErpTestSupport.h"
#include "erp/seed/Seed.h"
#include "erp/seed/SeedRetencaoIva.h"

#include "platform/data/Errors.h"

#include <gtest/gtest.h>

using namespace erptest;

namespace {

// Calls a one-argument database function and returns its text, with null shown as "<null>" so that
// it cannot be confused with an empty result.
std::string palavras(Connection& conn, const char* funcao, const Value& v)
{
    // A function name cannot be a bound parameter, so it is joined into the SQL; the value itself
    // is bound.
    const auto r = query(conn, std::string("SELECT ") + funcao + "(:v) T FROM DUAL", {{"v", v}});
    return r.at(0).at("T").isNull() ? "<null>" : str(r.at(0), "T");
}

}  // namespace

// Cents appear as a two-digit fraction and only when they are not zero. Rounding comes first:
// 100.999 becomes 101.00 and so reads "ciento uno" with no fraction. Before a scale word the final
// "uno" is shortened, as in 21000, "veintiún mil", against 21, "veintiuno".
TEST(ExtensoEspanhol, WritesAmountsInSpanishWordsWithTheCentsAsAFraction)
{
    auto conn = erp::openDatabase(":memory:");
    const struct {
        double valor;
        const char* texto;
    } casos[] = {
        {0, "cero"},
        {1, "uno"},
        {15, "quince"},
        {16, "dieciséis"},
        {21, "veintiuno"},
        {22, "veintidós"},
        {30, "treinta"},
        {31, "treinta y uno"},
        {100, "cien"},
        {101, "ciento uno"},
        {500, "quinientos"},
        {777, "setecientos setenta y siete"},
        {999, "novecientos noventa y nueve"},
        {1000, "un mil"},
        {1001, "un mil uno"},
        {1200, "un mil doscientos"},
        {21000, "veintiún mil"},
        {31000, "treinta y un mil"},
        {101000, "ciento un mil"},
        {402150, "cuatrocientos dos mil ciento cincuenta"},
        {1000000, "un millón"},
        {2000000, "dos millones"},
        {21000000, "veintiún millones"},
        {1234567.89, "un millón doscientos treinta y cuatro mil quinientos sesenta y siete con 89/100"},
        {2500000000.0, "dos mil quinientos millones"},
        {0.5, "cero con 50/100"},
        {1.01, "uno con 01/100"},
        {100.999, "ciento uno"},
        {-15.5, "menos quince con 50/100"},
    };
    for (const auto& c : casos) EXPECT_EQ(palavras(*conn, "NORVA.EXTENSO_ESPANHOL", Value(c.valor)), c.texto) << c.valor;
    EXPECT_EQ(palavras(*conn, "NORVA.EXTENSO_ESPANHOL", Value()), "<null>");
    // An amount of 1e12 must raise a database error rather than return some text, whereas null
    // simply gives null.
    EXPECT_THROW(palavras(*conn, "NORVA.EXTENSO_ESPANHOL", Value(1e12)), platform::data::DatabaseError);
}

// The joining "e" after the thousands depends on the last group: 1100 gives "mil e cem", but 2120
// gives "dois mil cento e vinte". Exact millions take "de" before the currency, and an amount
// below one real names only the centavos.
TEST(ExtensoEspanhol, ThePortugueseWordsOnTheSameFrameKeepTheirJoins)
{
    auto conn = erp::openDatabase(":memory:");
    const struct {
        double valor;
        const char* texto;
    } casos[] = {
        {0, "zero real"},
        {1, "um real"},
        {1001.5, "mil e um reais e cinquenta centavos"},
        {1100, "mil e cem reais"},
        {2120, "dois mil cento e vinte reais"},
        {21000, "vinte e um mil reais"},
        {1000000, "um milhão de reais"},
        {2300000000.0, "dois bilhões trezentos milhões de reais"},
        {0.01, "um centavo"},
    };
    for (const auto& c : casos) EXPECT_EQ(palavras(*conn, "NORVA.EXTENSO", Value(c.valor)), c.texto) << c.valor;
}

TEST(ComprovanteRetencaoIva, TheReceiptsTitlesComeInOneTextByDueDate)
{
    auto conn = erp::openDatabase(":memory:");
    erp::SeedOptions o;
    o.invoices = 2;
    erp::seedDemo(*conn, o);
    const char* const funcao = "NORVA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE";
    EXPECT_EQ(palavras(*conn, funcao, Value(erp::kRelacionamentoRetencaoIva)), "001-001-0004521/1, 001-001-0004521/2");
    // A third title joins the relationship, due before the others; another relationship has none.
    execute(*conn, "UPDATE NORVA_FIN.TITULO_PAGAR SET ID_RELACIONAMENTO_RETENCAO_IVA = :r, DATA_VENCIMENTO = DATA_VENCIMENTO - 400 "
                   "WHERE SEQUENCIAL_TITULO_PAGAR = 1",
            {{"r", Value(erp::kRelacionamentoRetencaoIva)}});
    // The number is read from the seeded title instead of being written here. Its due date moved
    // back 400 days, so it must now lead the list.
    const std::string primeiro = str(query(*conn, "SELECT NUMERO_TITULO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1")[0],
                                     "NUMERO_TITULO");
    EXPECT_EQ(palavras(*conn, funcao, Value(erp::kRelacionamentoRetencaoIva)), primeiro + ", 001-001-0004521/1, 001-001-0004521/2");
    // A relationship that covers no title gives null, not an empty text, and so does a null
    // relationship.
    EXPECT_EQ(palavras(*conn, funcao, Value(erp::kRelacionamentoRetencaoIva + 1)), "<null>");
    EXPECT_EQ(palavras(*conn, funcao, Value()), "<null>");
}
