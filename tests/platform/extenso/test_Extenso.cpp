// Amounts in words for reais and centavos.
#include "platform/extenso/Extenso.h"

#include <gtest/gtest.h>

using platform::extenso::TExtenso;

// The joining word depends on the last group. Below one hundred or a round hundred it takes "e"
// (1050, 1200), otherwise a comma (1234). Exact millions and billions take "de" before the
// currency, and one thousand is "mil" without "um".
TEST(Extenso, ATableOfAmounts)
{
    const TExtenso e;
    const struct {
        double valor;
        const char* texto;
    } casos[] = {
        {0.01, "um centavo"},
        {0.50, "cinquenta centavos"},
        {1.00, "um real"},
        {1.50, "um real e cinquenta centavos"},
        {2.01, "dois reais e um centavo"},
        {0.0, "zero reais"},
        {15.0, "quinze reais"},
        {21.0, "vinte e um reais"},
        {100.0, "cem reais"},
        {101.0, "cento e um reais"},
        {999.99, "novecentos e noventa e nove reais e noventa e nove centavos"},
        {1000.0, "mil reais"},
        {1001.0, "mil e um reais"},
        {1050.0, "mil e cinquenta reais"},
        {1200.0, "mil e duzentos reais"},
        {1234.0, "mil, duzentos e trinta e quatro reais"},
        {2000.0, "dois mil reais"},
        {1000000.00, "um milhão de reais"},
        {2000000.00, "dois milhões de reais"},
        {1000001.00, "um milhão e um reais"},
        {1500000.00, "um milhão e quinhentos mil reais"},
        {1000000000.00, "um bilhão de reais"},
        {2147483647.99,
         "dois bilhões, cento e quarenta e sete milhões, quatrocentos e oitenta e três mil, seiscentos e quarenta e sete reais "
         "e noventa e nove centavos"},
        {-3.0, "menos três reais"},
    };
    for (const auto& c : casos) EXPECT_EQ(e.GetExtenso(c.valor).toStdString(), c.texto) << c.valor;
}

TEST(Extenso, AmountsAreRoundedToTheCentAndTheWordsAreTheCurrencys)
{
    TExtenso e;
    // The sum is slightly above 0.3 in binary and still gives thirty cents. In the next case
    // 19.999 rounds to 2000 cents, so the carry must reach the whole part.
    EXPECT_EQ(e.GetExtenso(0.1 + 0.2).toStdString(), "trinta centavos");
    EXPECT_EQ(e.GetExtenso(19.999).toStdString(), "vinte reais");
    // Only the main unit is replaced, and the cents keep their word.
    e.MoedaSingular = "dólar";
    e.MoedaPlural = "dólares";
    EXPECT_EQ(e.GetExtenso(1.01).toStdString(), "um dólar e um centavo");
    // An amount too large to be put into words throws instead of giving a wrong text.
    EXPECT_THROW(e.GetExtenso(1e13), std::out_of_range);
}
