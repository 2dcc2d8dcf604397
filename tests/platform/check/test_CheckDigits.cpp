// CPF and CNPJ check digits, with or without their masks.
#include "platform/check/CheckDigits.h"

#include "platform/data/Errors.h"

#include <gtest/gtest.h>

using namespace platform::check;

// Every row goes through both validators, so an 11-digit CPF must also fail as a CNPJ and a
// 14-digit CNPJ must fail as a CPF. The repeated-digit CPF needs a rule of its own: 111111111 sums
// to 54, remainder 10, digit 1, and the second digit is 1 again, so the arithmetic alone would
// accept it.
TEST(CheckDigits, CpfAndCnpjByTheTable)
{
    struct Caso {
        const char* nome;
        const char* documento;
        bool cpf, cnpj;
    };
    const Caso casos[] = {
        {"CPF digits only", "52998224725", true, false},
        {"CPF with its mask", "529.982.247-25", true, false},
        {"CPF with blanks around", " 111.444.777-35 ", true, false},
        {"CPF whose digits are 0 after a remainder of 0 or 1", "00000000191", true, false},
        {"CPF first check digit wrong", "52998224735", false, false},
        {"CPF second check digit wrong", "52998224726", false, false},
        {"CPF one digit short", "5299822472", false, false},
        {"CPF one digit repeated", "111.111.111-11", false, false},
        {"CPF zeros", "00000000000", false, false},
        {"CPF with a letter", "5299822472X", false, false},
        {"CNPJ digits only", "11222333000181", false, true},
        {"CNPJ with its mask", "11.444.777/0001-61", false, true},
        {"CNPJ first check digit wrong", "11222333000191", false, false},
        {"CNPJ second check digit wrong", "11222333000182", false, false},
        {"CNPJ one digit repeated", "22222222222222", false, false},
        {"CNPJ with a comma", "11,222,333/0001-81", false, false},
        {"empty", "", false, false},
    };
    TCheckCPF cpf;
    TCheckCGC cnpj;
    for (const Caso& c : casos) {
        EXPECT_EQ(cpf.Valida(QString::fromLatin1(c.documento)), c.cpf) << c.nome;
        EXPECT_EQ(cnpj.Valida(QString::fromLatin1(c.documento)), c.cnpj) << c.nome;
    }
}

TEST(CheckDigits, TheDigitsOfABaseAndTheModulo11Weights)
{
    // The first sum is 295, remainder 9, giving 11 - 9 = 2; with that 2 appended the next sum is
    // 347, remainder 6, giving 5.
    EXPECT_EQ(TCheckCPF::Digitos("529982247"), "25");
    // Here the first sum is 210, remainder 1, and 11 - 1 would not fit one digit, so the digit is
    // 0.
    EXPECT_EQ(TCheckCPF::Digitos("123456789"), "09");
    EXPECT_EQ(TCheckCGC::Digitos("112223330001"), "81");
    // Weights 2..9 from the right, then 2 again for the leading 9: 174, remainder 9.
    EXPECT_EQ(Modulo11Resto("912345678", 9), 9);
    EXPECT_EQ(DigitoModulo11("912345678", 9), 2);
    // Weights up to 10 give the leading 9 the weight 10: 246, remainder 4.
    EXPECT_EQ(Modulo11Resto("912345678", 10), 4);
    EXPECT_THROW(Modulo11Resto("12.3", 9), platform::data::ConversionError);
    EXPECT_EQ(SomenteDigitosDocumento("12.345-6/7 8"), "12345678");
    // A character outside the mask empties the whole result instead of being skipped, so "12" is
    // not returned.
    EXPECT_EQ(SomenteDigitosDocumento("12a"), "");
}
