// The routines unit: texts, numbers, check digits of published and constructed boletos,
// SHA-1 against the FIPS 180-1 vectors, the six-bit encoding and the module's path.

#include "framework/Rotinas.h"

#include "platform/data/Errors.h"
#include "platform/data/FormatSettings.h"

#include <QFileInfo>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace Rotinas;
using platform::data::ConversionError;

namespace {

// Checks the helper routines against tables of inputs and expected results: trimming and padding,
// number parsing, check digits, SHA-1, a six-bit text encoding, the module's path and due-date
// factors. The loops print the case name or the input, so a mismatch can be traced to its row. Two
// things are shared: the list of valid boletos, which three tests read as bar code and as typed
// line, and the global number format, which one test changes through a scope object that puts it
// back.
struct TextCase {
    const char* name;
    QString result;
    QString expected;
};

TEST(Rotinas, FillingAndTrimming)
{
    // The padding routines measure the text before they trim it: \" ab \" has 4 characters, so one
    // space is added for a width of 5 and the result is \" ab\", only 3 long. ApagaTrecho counts
    // positions from 1, so 2 and 3 remove bcd from abcdef, and position 0 removes nothing.
    const TextCase cases[] = {
        {"Replica three", Replica('x', 3), "xxx"},
        {"Replica zero", Replica('x', 0), ""},
        {"Replica negative", Replica('x', -2), ""},
        {"left of three spaces", RetiraEspacosEsquerda("   ab "), "ab "},
        {"left of spaces only", RetiraEspacosEsquerda("    "), ""},
        {"left keeps tabs", RetiraEspacosEsquerda("\t ab"), "\t ab"},
        {"right", RetiraEspacosDireita("  ab  "), "  ab"},
        {"right of spaces only", RetiraEspacosDireita("   "), ""},
        {"both", RetiraEspacos("  a b  "), "a b"},
        {"both of empty", RetiraEspacos(""), ""},
        {"spaces to five", CompletaEspacos("ab", 5), "   ab"},
        {"spaces counted before trimming", CompletaEspacos(" ab ", 5), " ab"},
        {"spaces never cut", CompletaEspacos("abcdef", 3), "abcdef"},
        {"zeros to seven", CompletaZeros("123", 7), "0000123"},
        {"zeros counted before trimming", CompletaZeros("12 ", 4), "012"},
        {"zeros never cut", CompletaZeros("12345678", 7), "12345678"},
        {"cut in the middle", ApagaTrecho("abcdef", 2, 3), "aef"},
        {"cut past the end", ApagaTrecho("abcdef", 5, 10), "abcd"},
        {"cut at position 0", ApagaTrecho("abc", 0, 1), "abc"},
        {"cut after the end", ApagaTrecho("abc", 4, 1), "abc"},
        {"cut nothing", ApagaTrecho("abc", 1, 0), "abc"},
        {"swap every one", TrocaCaractere("1.234.567,89", '.', ' '), "1 234 567,89"},
        {"swap none", TrocaCaractere("abc", 'x', 'y'), "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(Rotinas, DecompoeDataHora)
{
    const TDataHora p = DecompoeDataHora(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 250)));
    // The extra parentheses are needed, as the commas inside the braces would otherwise split the
    // macro's arguments.
    EXPECT_EQ(p, (TDataHora{2024, 2, 29, 13, 45, 7, 250}));
    EXPECT_EQ(DecompoeDataHora(QDateTime(QDate(1999, 12, 31), QTime(0, 0))), (TDataHora{1999, 12, 31, 0, 0, 0, 0}));
}

TEST(Rotinas, FormataNumero15)
{
    // Only the digits are kept, read as a number and filled with zeros to 15: the CNPJ has 14
    // digits and gets one zero. Fifteen is a minimum width, so 16 digits come back whole.
    const TextCase cases[] = {
        {"formatted CNPJ", FormataNumero15("12.345.678/0001-95"), "012345678000195"},
        {"no digits", FormataNumero15("abc"), "000000000000000"},
        {"empty", FormataNumero15(""), "000000000000000"},
        {"leading zeros read as a number", FormataNumero15("0000000000000000042"), "000000000000042"},
        {"zero", FormataNumero15("0"), "000000000000000"},
        {"more than fifteen digits", FormataNumero15("1234567890123456"), "1234567890123456"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

// Sets the global separators for one scope and restores the complete settings on the way out, so
// that one case cannot affect the next or another test.
class FormatScope {
public:
    // The copy is made in the initializer list, before the body overwrites the separators.
    FormatScope(QChar dec, QChar thou) : saved_(platform::data::formatSettings())
    {
        platform::data::formatSettings().decimalSeparator = dec;
        platform::data::formatSettings().thousandSeparator = thou;
    }
    ~FormatScope() { platform::data::formatSettings() = saved_; }

private:
    platform::data::FormatSettings saved_;
};

TEST(Rotinas, TextoParaRealUnderTheSessionSeparators)
{
    struct Case {
        QChar dec, thou;
        const char* text;
        double expected;
    };
    // The -1 is the fallback passed to TextoParaReal and marks texts that are no number. Thousand
    // separators are dropped wherever they stand, so 1.234.56 reads as 123456 with a decimal
    // comma, while a second decimal separator makes the text invalid.
    const Case cases[] = {
        {',', '.', "1.234,56", 1234.56},
        {',', '.', "1234,5", 1234.5},
        {',', '.', "12", 12},
        {',', '.', "-3,25", -3.25},
        {',', '.', " 7 ", 7},
        {',', '.', "1.000", 1000},
        {',', '.', "", -1},
        {',', '.', "abc", -1},
        {',', '.', "1,2,3", -1},
        {',', '.', "12,5x", -1},
        {',', '.', "inf", -1},
        {',', '.', "1.234.56", 123456},
        {'.', ',', "1,234.56", 1234.56},
        {'.', ',', "0.5", 0.5},
        {'.', ',', "1.2.3", -1},
        {'.', ',', "", -1},
    };
    for (const auto& c : cases) {
        // Created inside the loop, so each case starts from the original settings.
        FormatScope scope(c.dec, c.thou);
        EXPECT_DOUBLE_EQ(TextoParaReal(c.text, -1), c.expected) << c.text << " with decimal " << c.dec.toLatin1();
    }
}

// Published examples (Banco do Brasil and Bradesco) and bar codes built by the FEBRABAN
// layout: bank, currency, check digit, due factor, value, free field.
struct Boleto {
    // 44 digits, with the general check digit at index 4.
    const char* barras;
    // 47 digits: three fields that end in their own check digits at indexes 9, 20 and 31, then the
    // general digit at 32, the factor at 33 to 36 and the amount at 37 to 46.
    const char* linha;
};
const Boleto kBoletos[] = {
    {"00193373700000001000500940144816060680935031", "00190500954014481606906809350314337370000000100"},
    {"23799755200003700003381260007827139500006330", "23793381286000782713695000063305975520000370000"},
    {"34192100000000150001570000123412345678123000", "34191570070012341234856781230000210000000015000"},
    {"10491999900000000010000000000000000000000000", "10490000010000000000000000000000199990000000001"},
};

TEST(Rotinas, ValidaCodigoBarrasAcceptsValidBarCodesAndRefusesEveryOtherCheckDigit)
{
    for (const auto& b : kBoletos) {
        const QString code = b.barras;
        EXPECT_TRUE(ValidaCodigoBarras(code)) << b.barras;
        for (char d = '0'; d <= '9'; ++d) {
            // The right digit is skipped, which leaves nine wrong ones for each code.
            if (d == code.at(4)) continue;
            QString wrong = code;
            wrong[4] = QLatin1Char(d);
            EXPECT_FALSE(ValidaCodigoBarras(wrong)) << b.barras << " with check digit " << d;
        }
        // A digit changed elsewhere changes the sum.
        QString changed = code;
        // Raises the digit by one, with 9 going to 0. The refusal holds for these four codes but
        // not for every change, because several remainders share check digit 1: in the next test a
        // last digit of 5 and one of 6 both pass.
        changed[20] = QLatin1Char(code.at(20) == '9' ? '0' : char(code.at(20).toLatin1() + 1));
        EXPECT_FALSE(ValidaCodigoBarras(changed)) << b.barras;
    }
}

TEST(Rotinas, ValidaCodigoBarrasDigitOneForRemaindersZeroOneAndTen)
{
    // Remainders 0, 1 and 10 all give check digit 1 (sums built on purpose).
    struct Case {
        const char* code;
        bool valid;
    };
    // Apart from index 4 the only digit that is not zero is the last, whose weight is 2, so the
    // sum is twice that digit. The check digit itself adds nothing to the sum. A code of the wrong
    // length is refused without an exception.
    const Case cases[] = {
        {"00001000000000000000000000000000000000000005", true},   // 5*2 = 10: remainder 10
        {"00001000000000000000000000000000000000000000", true},   // sum 0: remainder 0
        {"00001000000000000000000000000000000000000006", true},   // 6*2 = 12: remainder 1
        {"00000000000000000000000000000000000000000006", false},  // remainder 1 is never digit 0
        {"00005000000000000000000000000000000000000000", false},
        {"0000100000000000000000000000000000000000000", false},   // 43 digits
    };
    for (const auto& c : cases) EXPECT_EQ(ValidaCodigoBarras(c.code), c.valid) << c.code;
}

TEST(Rotinas, ValidaLinhaDigitavelChecksEachFieldAndTheGeneralDigit)
{
    for (const auto& b : kBoletos) {
        const QString line = b.linha;
        EXPECT_TRUE(ValidaLinhaDigitavel(line)) << b.linha;
        // Each field digit, the general digit, and a digit of the due factor and of the amount
        // (which only the general digit covers): every one mistyped is refused.
        for (const int at : {9, 20, 31, 32, 34, 40, 46}) {
            // The digit is replaced by the next one, 9 by 0, so it is certain to differ from the
            // right one. The message adds 1 to give the position as a person counts it.
            QString wrong = line;
            wrong[at] = QLatin1Char(line.at(at) == '9' ? '0' : char(line.at(at).toLatin1() + 1));
            EXPECT_FALSE(ValidaLinhaDigitavel(wrong)) << b.linha << " digit at " << at + 1;
        }
        // One digit too few and one too many: both lengths are answered with false and not with an
        // exception.
        EXPECT_FALSE(ValidaLinhaDigitavel(line.left(46))) << b.linha;
        EXPECT_FALSE(ValidaLinhaDigitavel(line + "0")) << b.linha;
    }
}

TEST(Rotinas, TypedLineAndBarCodeAreTheSameBoleto)
{
    // The typed line reorders the bar code: bank and currency, free field in three checked
    // fields, the general check digit, factor and value.
    for (const auto& b : kBoletos) {
        const QString l = b.linha;
        // For the first boleto the pieces are 0019, 3, 37370000000100, 05009, 4014481606 and
        // 0680935031, 44 digits together. The field digits at 9, 20 and 31 are left out, because
        // the bar code does not carry them.
        const QString fromLine = l.mid(0, 4) + l.mid(32, 1) + l.mid(33, 14) + l.mid(4, 5) + l.mid(10, 10) + l.mid(21, 10);
        EXPECT_EQ(fromLine, QString(b.barras));
        EXPECT_TRUE(ValidaCodigoBarras(fromLine));
    }
}

TEST(Rotinas, CheckDigitRoutinesReadOnlyDigits)
{
    // The length is right here and only the last character is no digit, so the routine throws
    // where a wrong check digit would give false.
    EXPECT_THROW(ValidaCodigoBarras("0019337370000000100050094014481606068093503X"), ConversionError);
    EXPECT_THROW(ValidaLinhaDigitavel("0019050095401448160690680935031433737000000010A"), ConversionError);
    EXPECT_THROW(CalculaDigito7("12a"), ConversionError);
    // Eight digits are one more than the routine takes, and this too is an exception and not a
    // cut.
    EXPECT_THROW(CalculaDigito7("12345678"), ConversionError);
    // Modulo11 refuses the dot, whereas DigitoModulo below skips such characters.
    EXPECT_THROW(Modulo11("12.3", 9, false), ConversionError);
}

TEST(Rotinas, CalculaDigito7)
{
    // From the right the weights run from 2 to 7 and begin again at 2 on the seventh digit. For
    // 1234567 that is 14 + 18 + 20 + 20 + 18 + 14 + 2 = 106, remainder 7, and 11 - 7 gives 4.
    // Remainders 0 and 1 give digit 0. Leading zeros add nothing, so the padded number has the
    // same digit.
    const TextCase cases[] = {
        {"zero", CalculaDigito7("0"), "0"},
        {"sum 11, multiple of 11", CalculaDigito7("31"), "0"},
        {"remainder 1", CalculaDigito7("6"), "0"},
        {"remainder 10", CalculaDigito7("5"), "1"},
        {"remainder 2", CalculaDigito7("1"), "9"},
        {"seven digits", CalculaDigito7("1234567"), "4"},
        {"padded alike", CalculaDigito7("0001234"), CalculaDigito7("1234")},
        {"four digits", CalculaDigito7("1234"), "3"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(Rotinas, Modulo11)
{
    // The second argument is the highest weight and the third asks for the remainder instead of
    // the digit. With 7 the weights from the right are 2 to 7, then 2 to 5: 1234567890 sums to
    // 195, which leaves 8. A lone 5 has the sum 10, returned as the two characters 10 or as digit
    // 11 - 10 = 1.
    const TextCase cases[] = {
        // The NF-e manual's example key: check digit 5.
        {"published NF-e key", Modulo11("5206043300991100250655012000000780026730161", 9, false), "5"},
        {"remainder 10 as remainder", Modulo11("5", 9, true), "10"},
        {"remainder 10 as digit", Modulo11("5", 9, false), "1"},
        {"remainder 0", Modulo11("00", 9, false), "0"},
        {"remainder 1 gives 0", Modulo11("1234567890", 9, false), "0"},
        {"remainder 8", Modulo11("4", 9, true), "8"},
        {"digit of remainder 8", Modulo11("4", 9, false), "3"},
        {"weights restart after the maximum", Modulo11("1234567890", 7, true), "8"},
        {"empty", Modulo11("", 9, false), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(Rotinas, DigitoModulo)
{
    struct Case {
        const char* number;
        int modulo;
        int expected;
    };
    // Modulo 10 uses the weights 2 and 1 in turn from the right and adds the digits of each
    // product: 261533 gives 6 + 3 + 1 + 1 + 3 + 2 = 16, and 4 is missing to 20. Modulo 11 uses the
    // weights 2 to 9: the same number sums to 90, remainder 2, digit 9. A text without digits
    // gives 0.
    const Case cases[] = {
        {"0", 10, 0},
        {"001905009", 10, 5},    // first field of the published BB typed line
        {"0019.05009", 10, 5},   // the dot uses up no weight
        {"4014481606", 10, 9},
        {"0680935031", 10, 4},
        {"261533", 10, 4},
        {"abc", 10, 0},
        {"", 11, 0},
        {"5", 11, 1},            // remainder 10
        {"261533", 11, 9},
        {"123-4", 11, 3},
        {"1234", 11, 3},
        {"0680935031", 11, 8},
    };
    for (const auto& c : cases) EXPECT_EQ(DigitoModulo(c.number, c.modulo), c.expected) << c.number << " mod " << c.modulo;
}

TEST(Rotinas, Sha1AgainstStandardVectors)
{
    struct Case {
        QString text;
        const char* hex;
    };
    // A block has 64 bytes and the padding takes at least nine, one marker byte and eight for the
    // length. That is why 55 characters still fit one block and 56 do not.
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {QString(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},   // padding fits one block
        {QString(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},   // padding needs one more
        {QString(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {QString(QChar(0xE9)), "1599e9fa41ec68c80230491902786bee889f5bcb"},  // one byte per character
    };
    for (const auto& c : cases) EXPECT_EQ(Sha1Hex(Sha1Texto(c.text)), QString(c.hex)) << c.text.left(10).toStdString();
    // The euro sign lies above 0xFF and has no single byte, so the text is refused and not hashed
    // in another encoding.
    EXPECT_THROW(Sha1Texto(QString::fromUtf8("€")), ConversionError);
}

TEST(Rotinas, Sha1HexWritesHighNibbleFirst)
{
    // All 20 bytes start at zero. Those between index 1 and index 19 are 17 bytes, hence the 34
    // zeros in the expected text.
    TSha1Digest d{};
    d[0] = 0x0F;
    d[1] = 0xA0;
    d[19] = 0xFF;
    EXPECT_EQ(Sha1Hex(d), "0fa0" + QString(34, '0') + "ff");
}

TEST(Rotinas, Base64Codifica)
{
    struct Case {
        QString text;
        const char* expected;
    };
    // The six-bit values are written with digits first, then capitals, then small letters. A is
    // 01000001: the first six bits make 16, which is G, and the remaining 01 is filled with zeros
    // on the right to 16 again. Nothing pads the end, so the result is GG.
    const Case cases[] = {
        {"", ""},
        {"A", "GG"},
        {"abc", "OM9Z"},
        {"Man", "JM5k"},
        {QString(QChar(0xFF)), "/m"},
        {"a9993e364706816aba3e25717850c26c9cd0d89d", "OJavEJDbCpOqDp0sE34sOM9XCsKoDJSnDpWrC6CoDcCvOsGmP3WvP0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Base64Codifica(c.text), QString(c.expected)) << c.text.toStdString();
    // Eight bits per character are cut into groups of six and rounded up: 1 character gives 13 / 6
    // = 2, 2 give 3 and 3 give 4.
    for (int n = 0; n <= 12; ++n)
        EXPECT_EQ(Base64Codifica(QString(n, 'z')).size(), (8 * n + 5) / 6) << n << " characters";
    EXPECT_THROW(Base64Codifica(QString::fromUtf8("ą")), ConversionError);
}

TEST(Rotinas, RetornaCaminhoModuloIsTheFileThisCodeRunsFrom)
{
    // Linked statically here, so the module is this test program.
    const QString path = RetornaCaminhoModulo();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
    // Both sides are resolved to canonical paths, so a symbolic link on the way to the program
    // makes no difference. The /proc entry exists on Linux.
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo("/proc/self/exe").canonicalFilePath());
}

TEST(Rotinas, DataFatorVencimentoReadsTheFactorAroundToday)
{
    // The factor went round on 22/02/2025: 9999 was the day before, 1000 that day.
    struct Case {
        int fator;
        QDate hoje, esperada;
    };
    // Today is passed in, so the results do not depend on the clock. The same factor returns after
    // 9000 days, and the turn is picked by closeness to today: on 16/12/2026 factor 9500 would
    // fall more than 5999 days ahead in the second turn, so the first is taken and gives
    // 11/10/2023. Factors outside 1000 to 9999 give a null date.
    const Case cases[] = {
        {9999, QDate(2025, 2, 1), QDate(2025, 2, 21)},     // the last day of the first turn
        {1000, QDate(2025, 2, 1), QDate(2025, 2, 22)},     // the first of the second, seen before it
        {1000, QDate(2025, 3, 1), QDate(2025, 2, 22)},
        {9999, QDate(2025, 3, 1), QDate(2025, 2, 21)},     // a boleto due before the restart, read after it
        {1692, QDate(2026, 12, 16), QDate(2027, 1, 15)},   // after the restart
        {9500, QDate(2026, 12, 16), QDate(2023, 10, 11)},   // expired before it, still read on its side
        {1000, QDate(2000, 6, 1), QDate(2000, 7, 3)},      // the first turn seen then
        {3737, QDate(2008, 1, 1), QDate(2007, 12, 31)},
        {3737, QDate(2026, 12, 16), QDate(2032, 8, 21)},   // nine thousand days later: a date to come
        {0, QDate(2026, 12, 16), QDate()},                 // no due date
        {999, QDate(2026, 12, 16), QDate()},
        {10000, QDate(2026, 12, 16), QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataFatorVencimento(c.fator, c.hoje), c.esperada) << c.fator << " on " << c.hoje.toString(Qt::ISODate).toStdString();
    // The window: 3000 days back and 5999 ahead of today, every factor naming one date in it.
    const QDate hoje(2026, 12, 16);
    // From -3000 to 5999 there are 9000 days, as many as there are factors from 1000 to 9999,
    // which is why one factor can stand for one date.
    for (int f = 1000; f <= 9999; ++f) {
        const qint64 dias = hoje.daysTo(DataFatorVencimento(f, hoje));
        ASSERT_TRUE(dias >= -3000 && dias <= 5999) << f << ": " << dias;
    }
}

}  // namespace
