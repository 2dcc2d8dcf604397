// Oracle's built-in functions as the connection registers them: each a table of
// expression and expected value, evaluated through SELECT ... FROM DUAL.

#include "SqliteTestSupport.h"

#include "platform/data/drivers/sqlite/OracleFunctions.h"

#include <cmath>

namespace sqlitetest {
namespace {

// The type of the expected value matters as well: it decides how check() compares.
struct Case {
    std::string expr;
    Value expected;
};

// Evaluates each expression on its own query, so a broken one does not hide the results of the
// others.
class SqliteFunctions : public SqliteTest {
protected:
    // An exception is reported as a failure of its case and the loop moves on to the next.
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expr);
            Value got;
            try {
                got = scalar("SELECT " + c.expr + " FROM DUAL");
            } catch (const std::exception& e) {
                ADD_FAILURE() << "raised " << e.what();
                continue;
            }
            // Dates may differ by 1e-6 days, about 0.09 seconds, because times are fractions of a
            // day. An expected double accepts any numeric result within 1e-9. Everything else,
            // including a null or a result of the wrong type, must be equal.
            if (c.expected.isDate() && got.isDate())
                EXPECT_NEAR(got.toDate().days, c.expected.toDate().days, 1e-6);
            else if (c.expected.isDouble() && got.isNumber())
                EXPECT_NEAR(got.toDouble(), c.expected.toDouble(), 1e-9);
            else
                EXPECT_EQ(got, c.expected);
        }
    }

    void checkErrors(const std::vector<std::pair<std::string, std::string>>& cases)
    {
        for (const auto& [expr, ora] : cases) {
            const std::string err = errorOf("SELECT " + expr + " FROM DUAL");
            // Finding the code at position 0 means that the message starts with it. An empty
            // message, when nothing was raised, fails here too.
            EXPECT_EQ(err.rfind(ora, 0), 0u) << expr << " gave: " << err;
        }
    }
};

// 2026-03-05 is a Thursday.
const std::string kDate = "TO_DATE('05/03/2026 14:07:09', 'DD/MM/YYYY HH24:MI:SS')";

TEST_F(SqliteFunctions, NullHandling)
{
    // An empty string counts as null, as in Oracle, hence NVL('', 5) gives 5. DECODE treats two
    // nulls as equal, unlike the = operator; a last unpaired argument is the default, and without
    // one the result is null.
    check({
        {"NVL(NULL, 'x')", "x"},
        {"NVL('a', 'x')", "a"},
        {"NVL('', 5)", 5},
        {"NVL2(NULL, 1, 2)", 2},
        {"NVL2('a', 1, 2)", 1},
        {"DECODE(2, 1, 'um', 2, 'dois', 'outro')", "dois"},
        {"DECODE(3, 1, 'um', 'outro')", "outro"},
        {"DECODE(3, 1, 'um')", Value()},
        {"DECODE(NULL, 1, 'um', NULL, 'nulo', 'x')", "nulo"},
        {"DECODE('2', 2, 'ok', 'no')", "ok"},
        {"COALESCE(NULL, '', 'c')", "c"},
    });
}

TEST_F(SqliteFunctions, NumberFormats)
{
    // G and D follow the session, '.' for groups and ',' for decimals, while a literal '.' in the
    // format stays a point. Without FM a column is reserved for the sign, so 42 in '999' is four
    // characters wide and an overflowing 12 in '9' fills two with '#'. 1.005 has to round to 1,01
    // although its binary value lies slightly below.
    check({
        {"TO_CHAR(1234.5, 'FM999G990D00')", "1.234,50"},
        {"TO_CHAR(0.5, 'FM999G990D00')", "0,50"},
        {"TO_CHAR(-1234.567, 'FM999G999D99')", "-1.234,57"},
        {"TO_CHAR(1234567.891, 'FM9G999G999D00')", "1.234.567,89"},
        {"TO_CHAR(1.005, 'FM990D00')", "1,01"},
        {"TO_CHAR(7, 'FM999D99')", "7,"},
        {"TO_CHAR(42, '999')", "  42"},
        {"TO_CHAR(-42, '999')", " -42"},
        {"TO_CHAR(5, '000')", " 005"},
        {"TO_CHAR(12, '9')", "##"},
        {"TO_CHAR(1234.5, '9999.99')", " 1234.50"},
        {"TO_CHAR(-5, 'FM990MI')", "5-"},
        {"TO_CHAR(2.5)", "2,5"},
        {"TO_CHAR(0.25)", ",25"},
        {"TO_CHAR(100)", "100"},
        {"TO_CHAR(NULL, 'FM990')", Value()},
    });
}

TEST_F(SqliteFunctions, DateFormats)
{
    // Month and day names are Portuguese. Without FM, Month is padded to nine characters, so
    // "Março" gets four blanks; FM also drops leading zeros, turning 05/03 into 5/3. D counts from
    // Sunday as 1, which makes Thursday 5.
    check({
        {"TO_CHAR(" + kDate + ", 'DD/MM/YYYY')", "05/03/2026"},
        {"TO_CHAR(" + kDate + ", 'HH24:MI:SS')", "14:07:09"},
        {"TO_CHAR(" + kDate + ", 'YYYY')", "2026"},
        {"TO_CHAR(" + kDate + ", 'MM')", "03"},
        {"TO_CHAR(" + kDate + ", 'DD')", "05"},
        {"TO_CHAR(" + kDate + ", 'YYYYMMDD')", "20260305"},
        {"TO_CHAR(" + kDate + ", 'MON')", "MAR"},
        {"TO_CHAR(" + kDate + ", 'FMMonth')", "Março"},
        {"TO_CHAR(" + kDate + ", 'Month')", "Março    "},
        {"TO_CHAR(" + kDate + ", 'DY')", "QUI"},
        {"TO_CHAR(" + kDate + ", 'D')", "5"},
        {"TO_CHAR(" + kDate + ", 'HH:MI AM')", "02:07 PM"},
        {"TO_CHAR(" + kDate + ", 'FMDD/MM')", "5/3"},
        {"TO_CHAR(" + kDate + ", 'DD \"de\" fmmonth')", "05 de março"},
    });
}

TEST_F(SqliteFunctions, DatesBeyondOraclesRangeFailClearly)
{
    // Oracle's calendar ends with the year 9999. Adding 3000000 days, some 8200 years, passes it
    // by little, while the huge values would overflow a careless conversion to integer.
    checkErrors({
        {"TO_CHAR(" + kDate + " + 1e15, 'DD DAY MONTH YYYY')", "ORA-01841"},
        {"TO_CHAR(" + kDate + " - 1e300, 'DY MON')", "ORA-01841"},
        {"TO_CHAR(" + kDate + " + 3000000, 'DD')", "ORA-01841"},
    });
    // Called directly, so that a day count that is not a number reaches the formatter without
    // going through SQL.
    EXPECT_THROW(platform::data::sqlite::oracle::formatDate(std::nan(""), "DAY MONTH"), DatabaseError);
    EXPECT_THROW(platform::data::sqlite::oracle::formatDate(-1e18, "DAY MONTH"), DatabaseError);
    // The last day Oracle knows still formats.
    check({{"TO_CHAR(TO_DATE('31/12/9999', 'DD/MM/YYYY'), 'DD/MM/YYYY DY')", "31/12/9999 SEX"}});
}

TEST_F(SqliteFunctions, DatesFromText)
{
    // RR picks the century: 25 becomes 2025 and 75 becomes 1975. Month names are accepted in
    // English and Portuguese and in either case. Without a format, both the ISO order and
    // day/month/year are understood, with or without a time. With PM, 02:07 becomes 14:07.
    check({
        {"TO_DATE('31/12/2025', 'DD/MM/YYYY')", date(2025, 12, 31)},
        {"TO_DATE('2025-12-31 23:59:58', 'YYYY-MM-DD HH24:MI:SS')", date(2025, 12, 31, 23, 59, 58)},
        {"TO_DATE('1/2/25', 'DD/MM/RR')", date(2025, 2, 1)},
        {"TO_DATE('1/2/75', 'DD/MM/RR')", date(1975, 2, 1)},
        {"TO_DATE('15-JAN-2024', 'DD-MON-YYYY')", date(2024, 1, 15)},
        {"TO_DATE('15/fev/2024', 'DD/MON/YYYY')", date(2024, 2, 15)},
        {"TO_DATE('05/03/2026 02:07 PM', 'DD/MM/YYYY HH:MI AM')", date(2026, 3, 5, 14, 7)},
        {"TO_DATE('2024-03-01')", date(2024, 3, 1)},
        {"TO_DATE('01/03/2024 10:30')", date(2024, 3, 1, 10, 30)},
        {"TO_DATE(NULL, 'DD/MM/YYYY')", Value()},
        {"DATE '2024-02-29'", date(2024, 2, 29)},
    });
    // The code depends on what is wrong: day 32 fits no month (01847), while 31 February is a
    // possible day in the wrong month (01839). Leftover text after a complete match is an error of
    // its own.
    checkErrors({
        {"TO_DATE('31/02/2024', 'DD/MM/YYYY')", "ORA-01839"},
        {"TO_DATE('29/02/2023', 'DD/MM/YYYY')", "ORA-01839"},
        {"TO_DATE('32/01/2024', 'DD/MM/YYYY')", "ORA-01847"},
        {"TO_DATE('01/13/2024', 'DD/MM/YYYY')", "ORA-01843"},
        {"TO_DATE('01/01/2024 x', 'DD/MM/YYYY')", "ORA-01830"},
        {"TO_DATE('aa/01/2024', 'DD/MM/YYYY')", "ORA-01858"},
    });
}

TEST_F(SqliteFunctions, NumbersFromText)
{
    // Group marks are read only with a format that has G: '1.234,56' works here with '9G999D99'
    // and fails below without it.
    check({
        {"TO_NUMBER('12,5')", 12.5},
        {"TO_NUMBER(' -3 ')", -3.0},
        {"TO_NUMBER('1.234,56', '9G999D99')", 1234.56},
        {"TO_NUMBER(NULL)", Value()},
        {"TO_NUMBER(7)", 7},
    });
    // The session's decimal mark is ','; a '.' is no decimal mark.
    checkErrors({{"TO_NUMBER('abc')", "ORA-01722"}, {"ABS('x1')", "ORA-01722"}, {"TO_NUMBER('12.5')", "ORA-01722"},
                 {"TO_NUMBER('1.234,56')", "ORA-01722"}, {"TO_NUMBER('1,2,3')", "ORA-01722"}});
}

TEST_F(SqliteFunctions, TruncAndRound)
{
    // Halves move away from zero, so -2.5 rounds to -3. A negative digit count works left of the
    // decimal mark: 1599 at -2 truncates to 1500. Dates round up from noon, so 14:07 on the 5th
    // becomes the 6th, and to the next month from day 16 on.
    check({
        {"TRUNC(15.79)", 15.0},
        {"TRUNC(15.79, 1)", 15.7},
        {"TRUNC(-15.79)", -15.0},
        {"TRUNC(1599, -2)", 1500.0},
        {"ROUND(2.5)", 3.0},
        {"ROUND(-2.5)", -3.0},
        {"ROUND(1.235, 2)", 1.24},
        {"ROUND(1250, -2)", 1300.0},
        {"TRUNC(" + kDate + ")", date(2026, 3, 5)},
        {"TRUNC(" + kDate + ", 'MM')", date(2026, 3, 1)},
        {"TRUNC(" + kDate + ", 'YYYY')", date(2026, 1, 1)},
        {"TRUNC(" + kDate + ", 'HH24')", date(2026, 3, 5, 14)},
        {"ROUND(" + kDate + ")", date(2026, 3, 6)},
        {"ROUND(" + kDate + ", 'MM')", date(2026, 3, 1)},
        {"ROUND(TO_DATE('16/03/2026', 'DD/MM/YYYY'), 'MM')", date(2026, 4, 1)},
    });
}

TEST_F(SqliteFunctions, MonthArithmetic)
{
    // The last day of a month maps to the last day of the target month, so 30 April plus one month
    // is 31 May. MONTHS_BETWEEN gives a whole number when the days match or both are month ends;
    // otherwise each day counts as 1/31. NEXT_DAY looks strictly ahead: from Thursday the 5th,
    // Monday is the 9th.
    check({
        {"ADD_MONTHS(TO_DATE('31/01/2024', 'DD/MM/YYYY'), 1)", date(2024, 2, 29)},
        {"ADD_MONTHS(TO_DATE('29/02/2024', 'DD/MM/YYYY'), 12)", date(2025, 2, 28)},
        {"ADD_MONTHS(TO_DATE('30/04/2024', 'DD/MM/YYYY'), 1)", date(2024, 5, 31)},
        {"ADD_MONTHS(TO_DATE('15/01/2024 10:00', 'DD/MM/YYYY HH24:MI'), -1)", date(2023, 12, 15, 10)},
        {"LAST_DAY(TO_DATE('10/02/2024', 'DD/MM/YYYY'))", date(2024, 2, 29)},
        {"MONTHS_BETWEEN(TO_DATE('31/03/2024', 'DD/MM/YYYY'), TO_DATE('29/02/2024', 'DD/MM/YYYY'))", 1.0},
        {"MONTHS_BETWEEN(TO_DATE('15/03/2024', 'DD/MM/YYYY'), TO_DATE('15/01/2024', 'DD/MM/YYYY'))", 2.0},
        {"MONTHS_BETWEEN(TO_DATE('16/03/2024', 'DD/MM/YYYY'), TO_DATE('15/03/2024', 'DD/MM/YYYY'))", 1.0 / 31},
        {"NEXT_DAY(TO_DATE('05/03/2026', 'DD/MM/YYYY'), 'SEGUNDA')", date(2026, 3, 9)},
        {"EXTRACT(YEAR FROM " + kDate + ")", 2026},
    });
}

TEST_F(SqliteFunctions, Text)
{
    // Positions and lengths count characters, not UTF-8 bytes, so 'ação' has length 4. Results
    // with no characters are null. SUBSTR treats start 0 as 1, and a negative start counts from
    // the end; INSTR with a negative start searches backwards, so the second hit of 'an' is at 2.
    // LENGTH(12.50) measures the text "12,5". TRANSLATE deletes characters without a counterpart,
    // here '-'.
    check({
        {"LPAD('7', 3, '0')", "007"},
        {"LPAD('abcdef', 3)", "abc"},
        {"LPAD('ab', 5)", "   ab"},
        {"LPAD('x', 0)", Value()},
        {"LPAD('ç', 3, '*')", "**ç"},
        {"RPAD('ab', 5, 'xy')", "abxyx"},
        {"RPAD(5, 3, '0')", "500"},
        {"INSTR('banana', 'an')", 2},
        {"INSTR('banana', 'an', 3)", 4},
        {"INSTR('banana', 'an', 1, 2)", 4},
        {"INSTR('banana', 'an', -1)", 4},
        {"INSTR('banana', 'an', -1, 2)", 2},
        {"INSTR('banana', 'x')", 0},
        {"INSTR('ação', 'o')", 4},
        {"SUBSTR('abcdef', 0, 2)", "ab"},
        {"SUBSTR('abcdef', 2, 3)", "bcd"},
        {"SUBSTR('abcdef', -2)", "ef"},
        {"SUBSTR('abcdef', 10)", Value()},
        {"SUBSTR('abc', 2, 0)", Value()},
        {"SUBSTR('ação', 2, 2)", "çã"},
        {"LENGTH('')", Value()},
        {"LENGTH('ação')", 4},
        {"LENGTH(12.50)", 4},
        {"UPPER('ação')", "AÇÃO"},
        {"LOWER('ÀB')", "àb"},
        {"INITCAP('joão da silva')", "João Da Silva"},
        {"TRIM('  a  ')", "a"},
        {"TRIM('   ')", Value()},
        {"LTRIM('xxa', 'x')", "a"},
        {"RTRIM('a  ')", "a"},
        {"TRIM(LEADING '0' FROM '0012')", "12"},
        {"TRIM(TRAILING 'x' FROM 'axx')", "a"},
        {"TRIM(BOTH '*' FROM '*a*')", "a"},
        {"REPLACE('a-b-c', '-', '')", "abc"},
        {"REPLACE('a-b', '-')", "ab"},
        {"REPLACE('abc', 'b', 'xy')", "axyc"},
        {"TRANSLATE('a.b-c', '.-', '/')", "a/bc"},
        {"CHR(65)", "A"},
        {"CHR(231)", "ç"},
        {"ASCII('A')", 65},
    });
}

TEST_F(SqliteFunctions, Arithmetic)
{
    // MOD takes the sign of its first argument and returns it unchanged for a divisor of 0 instead
    // of failing. One null argument makes GREATEST null. FLOOR goes down and not towards zero, so
    // -1.5 gives -2.
    check({
        {"GREATEST(1, 3, 2)", 3},
        {"LEAST('b', 'a', 'c')", "a"},
        {"GREATEST(1, NULL)", Value()},
        {"ABS(-2.5)", 2.5},
        {"MOD(11, 4)", 3},
        {"MOD(-11, 4)", -3},
        {"MOD(5, 0)", 5},
        {"MOD(5.5, 0)", 5.5},
        {"MOD(-7, 0)", -7},
        {"MOD(NULL, 0)", Value()},
        {"MOD(5.5, 2)", 1.5},
        {"FLOOR(-1.5)", -2.0},
        {"CEIL(1.2)", 2.0},
        {"SIGN(-3)", -1},
        {"SIGN(0)", 0},
        {"CASE WHEN 1 = 1 THEN 'sim' ELSE 'nao' END", "sim"},
    });
}

}  // namespace
}  // namespace sqlitetest
