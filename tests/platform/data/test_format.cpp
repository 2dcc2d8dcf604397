// Display formats, edit masks and value conversions.
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/FormatSettings.h"
#include "platform/data/Value.h"

#include <gtest/gtest.h>

using namespace platform::data;

// Checks the conversions between stored values and the text people see or type: number and date
// formats, edit masks, and Value read as number, date or text. The functions are called directly,
// without a dataset, and the format tests run through tables that print the failing mask. Masks
// write '.' for decimals and ',' for grouping, while the output swaps them: ",0.00" turns 1000
// into "1.000,00".
TEST(FormatFloat, DelphiMasks) {
    struct Case { const char* mask; double value; const char* expected; };
    // A 0 forces a digit and a # drops an unneeded zero, so 0.25 under "#.##" is ",25". Sections
    // split by ';' serve positive, negative and zero values, and the negative one supplies its own
    // sign: -3 becomes "(3,00)". Digits fill a mask from the right: 123456 in "00-00" puts 56 last
    // and the remaining 1234 in front.
    const Case cases[] = {
        {"###,###,##0.00", 1234567.891, "1.234.567,89"},
        {"###,###,##0.00", 0, "0,00"},
        {"###,###,##0.00", -0.004, "0,00"},       // no minus on a figure shown as zero
        {"###,###,##0.00", -1234.5, "-1.234,50"},
        {",0.00", 1000, "1.000,00"},
        {",0.00", 999.995, "1.000,00"},           // halves away from zero
        {"0.000", 2.0005, "2,001"},
        {"#.##", 2.5, "2,5"},
        {"#.##", 0.25, ",25"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"000000", 42, "000042"},
        {"R$ ,0.00", 5, "R$ 5,00"},
        {"0.00;(0.00)", -3, "(3,00)"},
        {"0.00;-0.00;zero", 0, "zero"},
        {"0.00 '%'", 12.5, "12,50 %"},
        {"000-000-0000000", 1234567, "000-000-1234567"},   // literals among the digits stay
        {"00-00", 123456, "1234-56"},                       // extra digits go first
        {"##-##", 5, "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatFloat(c.mask, c.value), QString::fromUtf8(c.expected)) << c.mask << " " << c.value;
}

TEST(FormatDateTime, DelphiMasks) {
    // Day, month, hour, minute and second are all different single digits, so a swapped part or a
    // missing leading zero shows in the result.
    const DateTime d = DateTime::fromYmd(2026, 3, 7, 9, 5, 4);
    struct Case { const char* mask; const char* expected; };
    const Case cases[] = {
        {"dd/mm/yyyy", "07/03/2026"},
        {"d/m/yy", "7/3/26"},
        {"dd/mm/yyyy hh:nn:ss", "07/03/2026 09:05:04"},
        {"hh:mm", "09:05"},                      // m after h is minutes
        {"mmm/yyyy", "mar/2026"},
        {"yyyymmdd", "20260307"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatDateTime(c.mask, d), QString::fromUtf8(c.expected)) << c.mask;
}

TEST(EditMask, LiteralsShownButNotStoredWhenTheMaskSaysSo) {
    // The part after the first ';' decides whether literals are stored: 0 strips them, 1 keeps
    // them. The last part is the character for an unfilled position.
    EXPECT_EQ(applyEditMask("99.999.999/9999-99;0;_", "12345678000195"), "12.345.678/0001-95");
    EXPECT_EQ(stripEditMask("99.999.999/9999-99;0;_", "12.345.678/0001-95"), "12345678000195");
    EXPECT_EQ(applyEditMask("99/99/9999;1;_", "01/02/2026"), "01/02/2026");
    EXPECT_EQ(stripEditMask("99/99/9999;1;_", "01/02/2026"), "01/02/2026");
    // Unfilled positions are dropped together with the hyphen, so a half-typed "12345-___" is
    // stored as "12345".
    EXPECT_EQ(stripEditMask("99999-999;0;_", "12345-___"), "12345");
    EXPECT_EQ(applyEditMask("99999-999;0;_", ""), "");
}

// tryDouble reads what toDouble reads and answers false, raising nothing, where toDouble raises.
TEST(ValueConversion, TryDoubleAgreesWithToDouble) {
    const Value cases[] = {Value("12,5"), Value("1.234,5"), Value(" 3.5 "), Value("1e3"), Value("-2E-1"), Value("abc"),
                           Value("1x"), Value("e"), Value("inf"), Value("12 kg"), Value(7), Value(2.5), Value(),
                           Value(DateTime{46000.5}), Value(Blob{QByteArray("ab")})};
    for (const Value& v : cases) {
        SCOPED_TRACE(v.toString().toStdString());
        double got = -1;
        const bool ok = v.tryDouble(got);
        try {
            const double want = v.toDouble();
            EXPECT_TRUE(ok);
            EXPECT_DOUBLE_EQ(got, want);
        } catch (const ConversionError&) {
            // Only ConversionError counts as a refusal; another exception type would leave the
            // loop and fail the test.
            EXPECT_FALSE(ok);
        }
    }
}

TEST(ValueConversion, NumbersDatesAndText) {
    EXPECT_DOUBLE_EQ(Value("12,5").toDouble(), 12.5);
    // The comma makes the point a group mark, giving 1234.5; in "3.5" the point stands alone and
    // is the decimal mark.
    EXPECT_DOUBLE_EQ(Value("1.234,5").toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(Value("3.5").toDouble(), 3.5);
    EXPECT_THROW(Value("abc").toDouble(), ConversionError);
    EXPECT_THROW(Value("1x").toInt64(), ConversionError);
    EXPECT_EQ(Value(2.5).toString(), "2,5");
    EXPECT_EQ(Value(std::int64_t(7)).toString(), "7");
    EXPECT_TRUE(Value("").isNull());                  // empty text is null
    EXPECT_TRUE(Value(QString()).isNull());
    // Day numbers since 1899-12-30, as date arithmetic in days needs.
    EXPECT_DOUBLE_EQ(DateTime::fromYmd(1899, 12, 31).days, 1);
    EXPECT_DOUBLE_EQ(DateTime::fromYmd(2026, 1, 1, 12).days - DateTime::fromYmd(2026, 1, 1).days, 0.5);
    // The fraction is the part of the day gone by: 0.75 * 24 = 18 hours.
    EXPECT_EQ(DateTime{46000.75}.toQDateTime().time(), QTime(18, 0));
    // A date at midnight is written without a time.
    EXPECT_EQ(Value(DateTime::fromYmd(2026, 2, 1)).toString(), "01/02/2026");
    EXPECT_EQ(Value("01/02/2026 10:30").toDate(), DateTime::fromYmd(2026, 2, 1, 10, 30));
}
