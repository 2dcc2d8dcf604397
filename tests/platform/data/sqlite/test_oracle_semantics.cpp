// Where Oracle and SQLite differ and the module relies on Oracle's behaviour: every
// difference the driver hides, declared in one place.

#include "SqliteTestSupport.h"

#include "platform/data/drivers/sqlite/OracleFunctions.h"

#include <QDateTime>

#include <cmath>

namespace sqlitetest {
namespace {

// The rows are chosen so that the tests can tell cases apart. Note 1 has a value of 10, both dates
// and two items; note 2 has a value of 20, no dates and no items. The dates of note 1 lie two and
// a half days apart and carry times, which lets tests check truncation and day fractions. Tests
// add their own rows and tables on top, and since the connection is new for each test, those
// changes need no cleaning up.
class OracleSemantics : public SqliteTest {
protected:
    OracleSemantics()
    {
        script(R"(
            CREATE TABLE NORVA_MAT.NOTA (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(30), VALOR NUMBER(15,2),
                                         EMISSAO DATE, ENTRADA DATE);
            CREATE TABLE NORVA_MAT.ITEM (NOTA NUMBER(10), TIPO VARCHAR2(1), QTD NUMBER(10,3));
            INSERT INTO NORVA_MAT.NOTA VALUES (1, 'Alfa', 10, TO_DATE('01/02/2026 06:00', 'DD/MM/YYYY HH24:MI'),
                                               TO_DATE('03/02/2026 18:00', 'DD/MM/YYYY HH24:MI'));
            INSERT INTO NORVA_MAT.NOTA VALUES (2, 'beta', 20, NULL, NULL);
            INSERT INTO NORVA_MAT.ITEM VALUES (1, 'A', 2);
            INSERT INTO NORVA_MAT.ITEM VALUES (1, 'B', 3);
        )");
    }
};

// SQLite keeps '' and NULL apart, so the conversion has to happen wherever an empty text can
// arise: in a literal, in a bound value and in a function's result.
TEST_F(OracleSemantics, EmptyStringIsNull)
{
    EXPECT_EQ(scalar("SELECT CASE WHEN '' IS NULL THEN 1 ELSE 0 END FROM DUAL"), Value(1));
    exec("INSERT INTO NORVA_MAT.ITEM (NOTA, TIPO) VALUES (9, '')");
    run("INSERT INTO NORVA_MAT.ITEM (NOTA, TIPO) VALUES (8, :t)", {Value(std::string())});
    // Counts the row written with a literal and the row written with a bound value. Both fixture
    // items have a TIPO, so they add nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.ITEM WHERE TIPO IS NULL"), Value(2));
    EXPECT_EQ(scalar("SELECT SUBSTR('abc', 5) FROM DUAL"), Value());
}

// In plain SQLite one NULL operand makes the whole concatenation NULL. Here it counts as empty
// text, and the result is NULL only when nothing is left.
TEST_F(OracleSemantics, ConcatenationSkipsNulls)
{
    EXPECT_EQ(scalar("SELECT 'a' || NULL FROM DUAL"), Value("a"));
    EXPECT_EQ(scalar("SELECT NULL || NULL FROM DUAL"), Value());
    EXPECT_EQ(scalar("SELECT 'n=' || 5 || '/' || 2.5 FROM DUAL"), Value("n=5/2,5"));
    // VALOR is read as floating point, yet its text must be "10" and not "10.0".
    EXPECT_EQ(scalar("SELECT NOME || ' - ' || VALOR FROM NORVA_MAT.NOTA WHERE ID = 1"), Value("Alfa - 10"));
    // || and + share one precedence, left to right: (1 + 2) || 'x'
    EXPECT_EQ(scalar("SELECT 1 + 2 || 'x' FROM DUAL"), Value("3x"));
    EXPECT_EQ(scalar("SELECT 'x' || :p || UPPER('y') FROM DUAL", {Value()}), Value("xY"));
}

TEST_F(OracleSemantics, DivisionIsDecimal)
{
    EXPECT_EQ(scalar("SELECT 5 / 2 FROM DUAL"), Value(2.5));
    // Shows that the quotient keeps its fraction inside a longer expression: 7 / 2 * 2 is 7, plus
    // 1 is 8. Integer division would give 3 * 2 + 1 = 7.
    EXPECT_EQ(scalar("SELECT 1 + 7 / 2 * 2 FROM DUAL"), Value(8.0));
    EXPECT_EQ(scalar("SELECT SUM(QTD) / COUNT(*) FROM NORVA_MAT.ITEM"), Value(2.5));
}

// SQLite gives NULL for a division by zero, so an error must be raised instead, wherever the
// division stands: in a select list, a condition, an update or a block.
TEST_F(OracleSemantics, DivisionByZeroRaisesOra01476)
{
    struct Case {
        const char* sql;
        std::vector<Value> params;
    } cases[] = {
        {"SELECT 1 / 0 FROM DUAL", {}},
        {"SELECT VALOR / (ID - 1) FROM NORVA_MAT.NOTA WHERE ID = 1", {}},
        {"SELECT ID FROM NORVA_MAT.NOTA WHERE VALOR / :d > 1", {0}},
        {"SELECT 'x' || VALOR / 0 FROM NORVA_MAT.NOTA", {}},
        {"SELECT 2 * 3 / 0.0 + 1 FROM DUAL", {}},
        {"SELECT 1 / (SELECT COUNT(*) FROM NORVA_MAT.ITEM WHERE NOTA = 9) FROM DUAL", {}},
        {"UPDATE NORVA_MAT.ITEM SET QTD = QTD / :d", {0}},
        {"BEGIN :x := 10 / :d; END;", {Value(), 0}},
    };
    for (const Case& c : cases) {
        // Reset for each case, because errorOf writes the code only when an error is raised.
        int code = 0;
        EXPECT_EQ(errorOf(c.sql, c.params, &code), "ORA-01476: divisor is equal to zero") << c.sql;
        EXPECT_EQ(code, 1476) << c.sql;
    }
    // The refused UPDATE must have left both items as the fixture wrote them.
    EXPECT_EQ(column("SELECT QTD FROM NORVA_MAT.ITEM ORDER BY TIPO"), (std::vector<Value>{2, 3}));
    // NULL on either side gives NULL, and a branch not taken is not evaluated.
    EXPECT_EQ(scalar("SELECT NULL / 0 FROM DUAL"), Value());
    EXPECT_EQ(scalar("SELECT 0 / :d FROM DUAL", {Value()}), Value());
    EXPECT_EQ(scalar("SELECT CASE WHEN 1 = 1 THEN -1 ELSE 1 / 0 END FROM DUAL"), Value(-1));
    // NULLIF turns the divisor 0 into NULL, so the quotient is NULL and NVL supplies -1. This
    // common guard must keep working and not raise the error.
    EXPECT_EQ(scalar("SELECT NVL(VALOR / NULLIF(ID - 1, 0), -1) FROM NORVA_MAT.NOTA WHERE ID = 1"), Value(-1));
    // Division and multiplication group from the left: 10 / 4 = 2.5, / 5 = 0.5, * 2 = 1. Grouping
    // 5 * 2 first would give 0.25.
    EXPECT_EQ(scalar("SELECT VALOR / 4 / 5 * 2 FROM NORVA_MAT.NOTA WHERE ID = 1"), Value(1.0));
}

// Binary floating point makes 0.1 + 0.2 slightly more than 0.3, so these comparisons would fail
// without decimal rounding after the arithmetic. The whole-number case starts at 2^53 + 1, which a
// double cannot hold, so integers must not take the same path.
TEST_F(OracleSemantics, NumbersAreDecimalToFifteenDigits)
{
    struct Case {
        const char* sql;
        Value expected;
    } cases[] = {
        {"SELECT CASE WHEN 0.1 + 0.2 = 0.3 THEN 1 ELSE 0 END FROM DUAL", 1},
        {"SELECT CASE WHEN 0.1 * 3 = 0.3 THEN 1 ELSE 0 END FROM DUAL", 1},
        {"SELECT CASE WHEN 1.1 * 1.1 = 1.21 THEN 1 ELSE 0 END FROM DUAL", 1},
        {"SELECT CASE WHEN 0.3 - 0.1 = 0.2 THEN 1 ELSE 0 END FROM DUAL", 1},
        {"SELECT CASE WHEN 0.3 / 0.1 = 3 THEN 1 ELSE 0 END FROM DUAL", 1},
        {"SELECT 0.1 + 0.2 FROM DUAL", 0.3},
        {"SELECT (0.1 + 0.2) * 10 - 3 FROM DUAL", 0.0},
        {"SELECT VALOR * 1.1 - 1 FROM NORVA_MAT.NOTA WHERE ID = 1", 10.0},
        {"SELECT 'total ' || (0.1 + 0.2) FROM DUAL", "total ,3"},
        // Integers stay exact, past what a double holds.
        {"SELECT 9007199254740993 + 2 FROM DUAL", Value(std::int64_t(9007199254740995))},
        {"SELECT 3 * 4 - 2 FROM DUAL", 10},
        {"SELECT NULL + 1 FROM DUAL", Value()},
    };
    for (const Case& c : cases) EXPECT_EQ(scalar(c.sql), c.expected) << c.sql;
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the message free. The same form is used in later tests.
    EXPECT_EQ(errorOf("SELECT 'x' + 1 FROM DUAL").rfind("ORA-01722", 0), 0u);
}

// Adding 0.01 ten thousand times in binary leaves a small error, which would break an equality
// such as HAVING SUM(VALOR) = 100. The aggregates must therefore add in decimal, also when a
// window slides and earlier rows have to be subtracted again.
TEST_F(OracleSemantics, SumAndAverageAddDecimalsExactly)
{
    script(R"(
        CREATE TABLE NORVA_FIN.PARCELA (ID NUMBER(10), VALOR NUMBER(15,2), GRUPO NUMBER(3));
    )");
    // One transaction around the loop spares SQLite a separate commit for each of the 10000
    // inserts.
    conn->begin();
    auto ins = conn->prepare("INSERT INTO NORVA_FIN.PARCELA VALUES (:i, :v, :g)");
    for (int i = 0; i < 10000; ++i) {
        ins->bind(0, Value(double(i)));
        ins->bind(1, Value(0.01));
        // Even and odd IDs split the rows into two groups of 5000, so group 1 sums to 50. The IDs
        // run from 0 to 9999 and sum to 49995000.
        ins->bind(2, Value(double(i % 2)));
        ins->execute();
    }
    conn->commit();
    struct Case {
        const char* sql;
        Value expected;
    } cases[] = {
        {"SELECT SUM(VALOR) FROM NORVA_FIN.PARCELA", 100.0},
        {"SELECT AVG(VALOR) FROM NORVA_FIN.PARCELA", 0.01},
        {"SELECT TO_CHAR(SUM(VALOR)) FROM NORVA_FIN.PARCELA", "100"},
        {"SELECT COUNT(*) FROM NORVA_FIN.PARCELA HAVING SUM(VALOR) = 100", 10000},
        {"SELECT SUM(VALOR) FROM NORVA_FIN.PARCELA WHERE GRUPO = 1", 50.0},
        {"SELECT SUM(ID) FROM NORVA_FIN.PARCELA", Value(std::int64_t(49995000))},
        {"SELECT SUM(VALOR) FROM NORVA_FIN.PARCELA WHERE ID < 0", Value()},
        {"SELECT AVG(VALOR) FROM NORVA_FIN.PARCELA WHERE ID < 0", Value()},
        {"SELECT SUM(VALOR - 0.005) FROM NORVA_FIN.PARCELA WHERE ID < 3", 0.015},
        // Over a window, rows leaving the frame are taken out exactly too.
        {"SELECT MAX(S) FROM (SELECT SUM(VALOR) OVER (ORDER BY ID ROWS BETWEEN 999 PRECEDING AND CURRENT ROW) S "
         "FROM NORVA_FIN.PARCELA)",
         10.0},
        {"SELECT COUNT(*) FROM (SELECT SUM(VALOR) OVER (ORDER BY ID ROWS BETWEEN 999 PRECEDING AND CURRENT ROW) S "
         "FROM NORVA_FIN.PARCELA) WHERE S = 10",
         9001},
    };
    // A full window holds 1000 rows and sums to 10. The first 999 rows have shorter windows, which
    // leaves 10000 - 999 = 9001 rows where the sum is 10. A sum or average over no rows is NULL,
    // not 0.
    for (const Case& c : cases) EXPECT_EQ(scalar(c.sql), c.expected) << c.sql;
    // The client's fields stay floating-point.
    auto st = run("SELECT SUM(VALOR) FROM NORVA_FIN.PARCELA");
    ASSERT_TRUE(st->fetch());
    // Exact addition is internal to the aggregate: the result still reaches the caller as a
    // double, in a column typed Float.
    EXPECT_TRUE(st->value(0).isDouble());
    EXPECT_EQ(st->column(0).type, FieldType::Float);
}

// SQLite orders values of different storage classes by class, so without a conversion '01' = 1 is
// false and any text is greater than any number. Here the text side is converted instead, with a
// decimal comma and with surrounding blanks allowed. Two texts, as in the SUBSTR case, are
// compared as they are.
TEST_F(OracleSemantics, TextMeetingANumberIsConvertedToANumber)
{
    struct Case {
        const char* sql;
        Value expected;
    } cases[] = {
        {"SELECT CASE WHEN '01' = 1 THEN 1 ELSE 0 END FROM DUAL", 1},
        {"SELECT CASE WHEN 1.5 = ' 1,5 ' THEN 1 ELSE 0 END FROM DUAL", 1},
        {"SELECT CASE WHEN '10' > 9 THEN 1 ELSE 0 END FROM DUAL", 1},
        {"SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE ID = '01'", 1},
        {"SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE VALOR > '15'", 1},
        {"SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE SUBSTR(NOME, 1, 1) = 'A'", 1},
        // Against a date a text is read as a date.
        {"SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE TRUNC(EMISSAO) = '01/02/2026'", 1},
        {"SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE ENTRADA > '2026-02-03'", 1},
        {"SELECT NVL(NULL, 'x') FROM DUAL", "x"},
        {"SELECT NVL(VALOR, '0') FROM NORVA_MAT.NOTA WHERE ID = 2", 20.0},
    };
    for (const Case& c : cases) EXPECT_EQ(scalar(c.sql), c.expected) << c.sql;
    // A bound text is a text too; a bound number or date passes through.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE ID = :id", {Value(" 01")}), Value(1));
    // The text becomes 12.5, so note 2 with 20 matches and note 1 with 10 does not.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE :v < VALOR", {Value("12,5")}), Value(1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE ID = :id", {Value(2.0)}), Value(1));
    // The text means midnight of that day, and note 1 was issued at 06:00, so it matches. Note 2
    // has no date and drops out.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE EMISSAO >= :d", {Value("01/02/2026")}), Value(1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE EMISSAO >= :d", {date(2026, 2, 1)}), Value(1));
    EXPECT_EQ(errorOf("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE ID = :id", {Value("um")}), "ORA-01722: invalid number");
    // '1.5' is refused because the session's decimal character is the comma. NVL(1, 'x') fails
    // although its first argument is not null: the second is converted to the type of the first
    // whether or not it is needed.
    for (const char* sql : {"SELECT CASE WHEN 'abc' = 1 THEN 1 ELSE 0 END FROM DUAL",
                            "SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE ID = 'um'",
                            "SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE '1.5' = VALOR",
                            "SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE NOME = 1",
                            "SELECT NVL(1, 'x') FROM DUAL",
                            "SELECT NVL(VALOR, 'x') FROM NORVA_MAT.NOTA"}) {
        int code = 0;
        EXPECT_EQ(errorOf(sql, {}, &code), "ORA-01722: invalid number") << sql;
        EXPECT_EQ(code, 1722) << sql;
    }
}

// SQLite would by default store a text it cannot convert in a numeric column as text. The driver
// must convert it before the write or refuse the statement, whether the text is a literal, a bound
// value or the result of a SELECT.
TEST_F(OracleSemantics, TextWrittenToNumberAndDateColumnsIsConvertedOrRefused)
{
    exec("INSERT INTO NORVA_MAT.NOTA (ID, VALOR, EMISSAO) VALUES ('3', '12,5', '05/03/2026')");
    run("INSERT INTO NORVA_MAT.NOTA VALUES (:id, :nome, :valor, :emissao, NULL)",
        {Value("4"), Value("x"), Value(" -7 "), Value("2026-03-06 10:00:00")});
    // Note 2 starts without dates, so the ENTRADA read back below can come only from this update.
    run("UPDATE NORVA_MAT.NOTA SET VALOR = :v, ENTRADA = :d WHERE ID = 2", {Value("1,25"), Value("07/03/2026 08:30")});
    // The texts come from a branch of a UNION ALL here, so the conversion must apply to the
    // selected rows and not just to a VALUES list.
    exec("INSERT INTO NORVA_MAT.NOTA (ID, VALOR) SELECT '6', '0,5' FROM DUAL UNION ALL SELECT 7, NULL FROM DUAL");
    EXPECT_EQ(rows("SELECT ID, VALOR FROM NORVA_MAT.NOTA WHERE ID >= 6 ORDER BY ID"), (std::vector<Row>{{6.0, 0.5}, {7.0, Value()}}));
    // Removes rows 6 and 7 so that the next query sees just notes 2, 3 and 4.
    exec("DELETE FROM NORVA_MAT.NOTA WHERE ID >= 6");
    // TYPEOF shows the storage class in the table. Comparing values alone could hide a text that
    // was converted on reading.
    const auto r = rows("SELECT ID, VALOR, EMISSAO, ENTRADA, TYPEOF(VALOR) FROM NORVA_MAT.NOTA WHERE ID >= 2 ORDER BY ID");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], (Row{2.0, 1.25, Value(), date(2026, 3, 7, 8, 30), "real"}));
    EXPECT_EQ(r[1], (Row{3.0, 12.5, date(2026, 3, 5), Value(), "real"}));
    EXPECT_EQ(r[2], (Row{4.0, -7.0, date(2026, 3, 6, 10), Value(), "real"}));
    struct Case {
        const char* sql;
        std::vector<Value> params;
        // Compared as a prefix. The case with a word for a date gives just "ORA-018", so it
        // accepts more than one date error.
        const char* error;
    } cases[] = {
        {"INSERT INTO NORVA_MAT.NOTA (ID, VALOR) VALUES (5, '12.5')", {}, "ORA-01722"},
        {"INSERT INTO NORVA_MAT.NOTA (ID, VALOR) VALUES (5, :v)", {Value("abc")}, "ORA-01722"},
        {"INSERT INTO NORVA_MAT.NOTA (ID, VALOR) SELECT 5, NOME FROM NORVA_MAT.NOTA WHERE ID = 1", {}, "ORA-01722"},
        {"UPDATE NORVA_MAT.NOTA n SET n.VALOR = :v WHERE ID = 1", {Value("1.234,5")}, "ORA-01722"},
        {"INSERT INTO NORVA_MAT.NOTA (ID, EMISSAO) VALUES (5, :d)", {Value("31/02/2026")}, "ORA-01839"},
        {"UPDATE NORVA_MAT.NOTA SET EMISSAO = 'amanhã' WHERE ID = 1", {}, "ORA-018"},
        {"BEGIN UPDATE NORVA_MAT.NOTA SET VALOR = :v WHERE ID = 1; END;", {Value("x")}, "ORA-01722"},
        {"BEGIN INSERT INTO NORVA_MAT.ITEM (NOTA, QTD) SELECT 8, '2' FROM DUAL; "
         "INSERT INTO NORVA_MAT.NOTA (ID, VALOR) SELECT 5, :v FROM DUAL; END;",
         {Value("x")},
         "ORA-01722"},
    };
    for (const Case& c : cases) {
        const std::string err = errorOf(c.sql, c.params);
        EXPECT_EQ(err.rfind(c.error, 0), 0u) << c.sql << " gave: " << err;
    }
    // The refused statements must not have left a text behind in either column, in any row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE TYPEOF(VALOR) = 'text' OR TYPEOF(EMISSAO) = 'text'"),
              Value(0));
    // Several refused updates aimed at note 1, whose value must still be the fixture's 10.
    EXPECT_EQ(scalar("SELECT VALOR FROM NORVA_MAT.NOTA WHERE ID = 1"), Value(10.0));
}

// One prepared write run row after row with numbers, dates, nulls and texts in turn: a text is
// converted or refused on every run, whatever the runs before it were bound to.
TEST_F(OracleSemantics, APreparedWriteConvertsTheTextsOfEachRunWhateverTheRunBefore)
{
    // Prepared once and kept for all the runs, so anything the statement remembers from an earlier
    // binding would show up in a later case.
    auto st = conn->prepare("UPDATE NORVA_MAT.NOTA SET VALOR = :v, EMISSAO = :d WHERE ID = :id");
    struct Case {
        Value v, d, id;
        Value valor, emissao;   // what row 1 holds afterwards
        // The cases depend on their order, since a refused run must leave what the run before it
        // stored. The run with "abc" therefore expects 7 and a null date, written by the third
        // case.
        const char* error;      // or the error the run gives, the row left as it was
    } cases[] = {
        {Value(5.5), Value(DateTime{46000}), Value(1.0), Value(5.5), Value(DateTime{46000}), nullptr},
        {Value("1,25"), Value("07/03/2026"), Value("1"), Value(1.25), date(2026, 3, 7), nullptr},
        {Value(std::int64_t(7)), Value(), Value(std::int64_t(1)), Value(7.0), Value(), nullptr},
        {Value("abc"), Value(), Value(1.0), Value(7.0), Value(), "ORA-01722"},
        {Value(8.0), Value(), Value("x"), Value(7.0), Value(), "ORA-01722"},   // the key compared as a number
        {Value(9.0), Value(46001.0), Value(1.0), Value(9.0), Value(DateTime{46001}), nullptr},
        {Value("2,5"), Value(DateTime{46002}), Value(1.0), Value(2.5), Value(DateTime{46002}), nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Parameters are numbered by their first place in the SQL: value, date, then key.
        st->bind(0, c.v);
        st->bind(1, c.d);
        st->bind(2, c.id);
        std::string err;
        try {
            st->execute();
        } catch (const std::exception& e) {
            err = e.what();
        }
        // Done after failures as well as successes, so that the statement can be bound and
        // executed again.
        st->reset();
        if (c.error) EXPECT_EQ(err.rfind(c.error, 0), 0u) << i << ": " << err;
        else EXPECT_EQ(err, "") << i;
        // Row 1 is read back after each run, also after a refused one. Its storage class must be
        // real, or null when no value is expected, so a number kept as text would fail here.
        EXPECT_EQ(rows("SELECT VALOR, EMISSAO, TYPEOF(VALOR) FROM NORVA_MAT.NOTA WHERE ID = 1"),
                  (std::vector<Row>{{c.valor, c.emissao, c.valor.isNull() ? "null" : "real"}}))
            << i;
    }
}

// The decimal and group characters belong to the session and affect both directions, number to
// text and text to number. A format with G and D follows the setting, while a literal point in a
// format stays a point, so that case gives "1234.50" under both.
TEST_F(OracleSemantics, NumericCharactersAreTheSessions)
{
    struct Case {
        const char* sql;
        // A null expectation means that the conversion must fail with ORA-01722 under that
        // setting. '2,5', for example, is 2.5 with a decimal comma and an error with a decimal
        // point.
        Value brazil, english;
    } cases[] = {
        {"SELECT TO_CHAR(1234.5) FROM DUAL", "1234,5", "1234.5"},
        {"SELECT TO_CHAR(1234.5, 'FM9G990D00') FROM DUAL", "1.234,50", "1,234.50"},
        {"SELECT TO_CHAR(1234.5, 'FM9990.00') FROM DUAL", "1234.50", "1234.50"},
        {"SELECT 'N' || 1.5 FROM DUAL", "N1,5", "N1.5"},
        {"SELECT 'N' || VALOR / 4 FROM NORVA_MAT.NOTA WHERE ID = 1", "N2,5", "N2.5"},
        {"SELECT TO_NUMBER('2,5') FROM DUAL", 2.5, Value()},
        {"SELECT TO_NUMBER('2.5') FROM DUAL", Value(), 2.5},
        {"SELECT TO_NUMBER('1.234,5', '9G999D9') FROM DUAL", 1234.5, Value()},
        {"SELECT TO_NUMBER('1,234.5', '9G999D9') FROM DUAL", Value(), 1234.5},
        {"SELECT LENGTH(0.25) FROM DUAL", 3, 3},
    };
    auto check = [&](bool brazil) {
        for (const Case& c : cases) {
            const Value& want = brazil ? c.brazil : c.english;
            if (want.isNull()) EXPECT_EQ(errorOf(c.sql).rfind("ORA-01722", 0), 0u) << c.sql << (brazil ? " ,." : " .,");
            else EXPECT_EQ(scalar(c.sql), want) << c.sql << (brazil ? " ,." : " .,");
        }
    };
    // Runs before any ALTER SESSION, so it also fixes the default: a new connection starts with
    // the decimal comma.
    check(true);
    exec("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'");
    check(false);
    // Going back on the same connection shows that results do not stick to the setting under which
    // the same SQL ran before.
    exec("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'");
    check(true);
    // The decimal and group characters must differ, or a number's text could not be read back.
    EXPECT_EQ(errorOf("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',,'").rfind("ORA-12705", 0), 0u);
}

// A quoted alias keeps its spelling through nested SELECT *, while an unquoted name is put in
// upper case. That includes accented letters, which SQLite's own UPPER leaves alone: código must
// become CÓDIGO.
TEST_F(OracleSemantics, QuotedAliasesKeepTheirCaseThroughInlineViews)
{
    struct Case {
        const char* sql;
        std::vector<std::string> names;
    } cases[] = {
        {"SELECT 1 \"Descrição\", NOME \"Razão Social\" FROM NORVA_MAT.NOTA", {"Descrição", "Razão Social"}},
        {"SELECT * FROM (SELECT 1 \"Descrição\" FROM DUAL)", {"Descrição"}},
        {"SELECT * FROM (SELECT * FROM (SELECT ID \"Código\", nome FROM NORVA_MAT.NOTA)) X", {"Código", "NOME"}},
        {"SELECT X.* FROM (SELECT ID \"Código\" FROM NORVA_MAT.NOTA) X", {"Código"}},
        {"SELECT \"Código\" FROM (SELECT ID \"Código\" FROM NORVA_MAT.NOTA)", {"Código"}},
        {"SELECT id código, nome AS razão FROM NORVA_MAT.NOTA", {"CÓDIGO", "RAZÃO"}},
        {"SELECT * FROM (SELECT id código FROM NORVA_MAT.NOTA)", {"CÓDIGO"}},
    };
    for (const Case& c : cases) {
        auto st = run(c.sql);
        std::vector<std::string> names;
        // The names come from the column descriptions, so no row has to be fetched.
        for (int i = 0; i < st->columnCount(); ++i) names.push_back(st->column(i).name);
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

// The first branch is all NULL and says nothing about types, so taking the types from it alone
// would leave the columns untyped. They have to come from whichever branch has a typed expression,
// here the middle one.
TEST_F(OracleSemantics, UnionTypesAColumnFromEveryBranch)
{
    auto st = run("SELECT NULL ID, NULL VALOR, NULL EMISSAO, NULL NOME FROM DUAL UNION ALL "
                  "SELECT ID, VALOR * 2, EMISSAO + 1, NOME FROM NORVA_MAT.NOTA WHERE ID = 1 UNION ALL "
                  "SELECT NULL, NULL, NULL, NULL FROM DUAL");
    const std::vector<FieldType> types{FieldType::Float, FieldType::Float, FieldType::DateTime, FieldType::String};
    // Checked before the first fetch, so the types cannot depend on the values of the current row.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st->column(i).type, types[std::size_t(i)]) << i;
    ASSERT_TRUE(st->fetch());
    EXPECT_TRUE(st->value(0).isNull());
    ASSERT_TRUE(st->fetch());
    EXPECT_TRUE(st->value(0).isDouble());
    EXPECT_EQ(st->value(1), Value(20.0));
    // Adding 1 to a date moves it a day and keeps the time: 1 February 06:00 becomes 2 February
    // 06:00.
    EXPECT_EQ(st->value(2), date(2026, 2, 2, 6));
    EXPECT_EQ(st->value(3), Value("Alfa"));
}

// ROWNUM is counted as rows are found, before ORDER BY. Turning it into a plain LIMIT would cut
// after sorting and return other rows.
TEST_F(OracleSemantics, RownumNumbersTheRowsBeforeTheyAreSorted)
{
    // Rows written out of the key's order, with an index on the key that SQLite would
    // rather read in order.
    script(R"(
        CREATE TABLE NORVA_MAT.FILA (ID NUMBER(10) PRIMARY KEY, GRUPO NUMBER(3));
        INSERT INTO NORVA_MAT.FILA VALUES (3, 1);
        INSERT INTO NORVA_MAT.FILA VALUES (1, 2);
        INSERT INTO NORVA_MAT.FILA VALUES (4, 1);
        INSERT INTO NORVA_MAT.FILA VALUES (2, 2);
    )");
    struct Case {
        const char* sql;
        std::vector<Value> ids;
    } cases[] = {
        {"SELECT ID FROM NORVA_MAT.FILA WHERE ROWNUM <= 2 ORDER BY ID", {1, 3}},
        {"SELECT ID FROM NORVA_MAT.FILA WHERE ROWNUM < 3 ORDER BY ID DESC", {3, 1}},
        {"SELECT f.ID FROM NORVA_MAT.FILA f WHERE ROWNUM <= 3 ORDER BY f.ID", {1, 3, 4}},
        {"SELECT ID FROM NORVA_MAT.FILA WHERE GRUPO = 1 AND ROWNUM = 1 ORDER BY ID", {3}},
        {"SELECT MAX(ID) FROM NORVA_MAT.FILA WHERE ROWNUM <= 2", {3}},
        {"SELECT GRUPO FROM NORVA_MAT.FILA WHERE ROWNUM <= 3 GROUP BY GRUPO ORDER BY GRUPO", {1, 2}},
        // Sorting first is written with an inline view, as in Oracle.
        {"SELECT ID FROM (SELECT ID FROM NORVA_MAT.FILA ORDER BY ID) WHERE ROWNUM <= 2", {1, 2}},
    };
    // The rows are found in the order written: 3, 1, 4, 2. ROWNUM <= 2 takes 3 and 1, which sort
    // to 1, 3; a limit applied after sorting would give 1, 2. For the same reason MAX(ID) is 3
    // there and not 4.
    for (const Case& c : cases) EXPECT_EQ(column(c.sql), c.ids) << c.sql;
}

// SQLite treats NULL as the smallest value, so the default order has to be changed in both
// directions. An explicit NULLS FIRST or NULLS LAST must still win. The cases cover the places an
// ORDER BY can stand: queries, unions, inline views, views, window functions and blocks.
TEST_F(OracleSemantics, NullsSortAsTheLargestValue)
{
    script(R"(
        CREATE TABLE NORVA_MAT.SALDO (ID NUMBER(10), QTD NUMBER(10), LOCAL VARCHAR2(10));
        INSERT INTO NORVA_MAT.SALDO VALUES (1, 20, 'B');
        INSERT INTO NORVA_MAT.SALDO VALUES (2, NULL, NULL);
        INSERT INTO NORVA_MAT.SALDO VALUES (3, 10, 'a');
        INSERT INTO NORVA_MAT.SALDO VALUES (4, NULL, 'c');
        CREATE VIEW NORVA_MAT.V_SALDO AS SELECT ID, QTD FROM NORVA_MAT.SALDO ORDER BY QTD DESC, ID;
    )");
    // By QTD going up, NULLs last, and going down, NULLs first; ties by ID.
    const std::vector<Value> up{3, 1, 2, 4}, down{2, 4, 1, 3};
    struct Case {
        const char* sql;
        std::vector<Value> ids;
    } cases[] = {
        {"SELECT ID FROM NORVA_MAT.SALDO ORDER BY QTD, ID", up},
        {"SELECT ID FROM NORVA_MAT.SALDO ORDER BY QTD ASC, ID", up},
        {"select id from norva_mat.saldo order by qtd desc, id", down},
        {"SELECT ID FROM NORVA_MAT.SALDO ORDER BY QTD NULLS FIRST, ID", {2, 4, 3, 1}},
        {"SELECT ID FROM NORVA_MAT.SALDO ORDER BY QTD DESC NULLS LAST, ID", {1, 3, 2, 4}},
        {"SELECT ID, QTD FROM NORVA_MAT.SALDO ORDER BY 2, 1", up},
        {"SELECT ID, QTD FROM NORVA_MAT.SALDO ORDER BY 2 DESC, 1 DESC", {4, 2, 1, 3}},
        {"SELECT ID FROM NORVA_MAT.SALDO ORDER BY QTD * 2 + 1, ID", up},
        {"SELECT ID FROM NORVA_MAT.SALDO ORDER BY CASE WHEN ID > 2 THEN QTD END DESC, ID", {1, 2, 4, 3}},
        {"SELECT ID FROM NORVA_MAT.SALDO ORDER BY LOCAL COLLATE NOCASE, ID", {3, 1, 4, 2}},
        {"SELECT ID FROM NORVA_MAT.SALDO ORDER BY LOCAL COLLATE NOCASE DESC", {2, 4, 1, 3}},
        {"SELECT ID FROM (SELECT ID FROM NORVA_MAT.SALDO ORDER BY QTD DESC, ID) WHERE ROWNUM <= 2", {2, 4}},
        {"SELECT ID FROM NORVA_MAT.SALDO WHERE ROWNUM <= 4 ORDER BY QTD DESC, ID", down},
        {"SELECT ID FROM NORVA_MAT.SALDO ORDER BY QTD, ID FOR UPDATE", up},
        {"SELECT ID, QTD FROM NORVA_MAT.SALDO WHERE ID < 3 UNION ALL "
         "SELECT ID, QTD FROM NORVA_MAT.SALDO WHERE ID >= 3 ORDER BY 2, 1",
         up},
        {"SELECT ID, QTD FROM NORVA_MAT.SALDO WHERE ID < 3 UNION "
         "SELECT ID, QTD FROM NORVA_MAT.SALDO WHERE ID >= 3 ORDER BY QTD DESC, ID",
         down},
        {"SELECT ID FROM (SELECT ID, ROW_NUMBER() OVER (ORDER BY QTD, ID) RN FROM NORVA_MAT.SALDO) ORDER BY RN", up},
        {"SELECT ID FROM (SELECT ID, RANK() OVER (PARTITION BY 1 ORDER BY QTD DESC) R FROM NORVA_MAT.SALDO) "
         "WHERE R = 1 ORDER BY ID",
         {2, 4}},
        // A running total: the NULL rows come after 10 and 20.
        {"SELECT SUM(QTD) OVER (ORDER BY QTD, ID ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) "
         "FROM NORVA_MAT.SALDO ORDER BY ID",
         {30, 30, 10, 30}},
        {"SELECT ID FROM NORVA_MAT.V_SALDO", down},
        {"SELECT QTD FROM NORVA_MAT.SALDO GROUP BY QTD ORDER BY QTD", {10, 20, Value()}},
    };
    // In the running total, ID 3 comes first with 10 and ID 1 brings it to 30; the null rows
    // follow and add nothing, so they show 30 too. Had the nulls come first, their totals would be
    // NULL.
    for (const Case& c : cases) EXPECT_EQ(column(c.sql), c.ids) << c.sql;
    auto st = run("BEGIN SELECT ID INTO :id FROM (SELECT ID FROM NORVA_MAT.SALDO ORDER BY QTD DESC, ID) "
                  "WHERE ROWNUM = 1; END;",
                  {Value()});
    // The single row taken is the first in descending order, a null one, and the tie between IDs 2
    // and 4 goes to the lower ID.
    EXPECT_EQ(st->outValue(0), Value(2));
}

TEST_F(OracleSemantics, NumbersReadAsFloatingPoint)
{
    auto st = run("SELECT ID, VALOR FROM NORVA_MAT.NOTA WHERE ID = 1");
    ASSERT_TRUE(st->fetch());
    // ID is declared NUMBER(10) and holds a whole number, yet it is still read as a double, as the
    // column's declared type decides here and not the stored value.
    EXPECT_TRUE(st->value(0).isDouble());
    EXPECT_TRUE(st->value(1).isDouble());
    EXPECT_EQ(st->column(1).type, FieldType::Float);
}

// SQLite's LIKE ignores case for ASCII letters by default, so 'a%' would also find "Alfa" and the
// last count would be 1.
TEST_F(OracleSemantics, LikeIsCaseSensitive)
{
    EXPECT_EQ(column("SELECT NOME FROM NORVA_MAT.NOTA WHERE NOME LIKE 'b%'"), std::vector<Value>{"beta"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE NOME LIKE 'A%'"), Value(1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE NOME LIKE 'a%'"), Value(0));
}

// Dates are stored as day numbers, so their arithmetic is plain addition, but the driver must
// still work out the result's type: a date plus or minus a number is a date, and a date minus a
// date is a number.
TEST_F(OracleSemantics, DatesAreDayNumbersWithDayArithmetic)
{
    auto st = run("SELECT SYSDATE - 0.125, SYSDATE, ENTRADA - EMISSAO, TRUNC(EMISSAO), EMISSAO + 1 "
                  "FROM NORVA_MAT.NOTA WHERE ID = 1");
    ASSERT_TRUE(st->fetch());
    ASSERT_TRUE(st->value(0).isDate());
    // 0.125 of a day is three hours. The narrow tolerance requires both SYSDATEs of one statement
    // to come from the same reading of the clock.
    EXPECT_NEAR(st->value(1).toDate().days - st->value(0).toDate().days, 0.125, 1e-9);
    // The clock is read again here, after the query, so up to two seconds of difference are
    // allowed.
    EXPECT_NEAR(st->value(1).toDate().days, sqlite::oracle::now(), 2.0 / 86400);
    // From 1 February 06:00 to 3 February 18:00 is two and a half days.
    EXPECT_EQ(st->value(2), Value(2.5));
    EXPECT_EQ(st->value(3), date(2026, 2, 1));
    EXPECT_EQ(st->value(4), date(2026, 2, 2, 6));
    EXPECT_EQ(scalar("SELECT SYSDATE + 1 - SYSDATE FROM DUAL"), Value(1.0));
    // The type changes along the way: the date less 1 is a date, less another date is the number
    // 1.5, and plus 0.5 is 2.
    EXPECT_EQ(scalar("SELECT ENTRADA - 1 - EMISSAO + 0.5 FROM NORVA_MAT.NOTA WHERE ID = 1"), Value(2.0));
    EXPECT_EQ(st->column(2).type, FieldType::Float);
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(st->column(i).type, FieldType::DateTime) << i;
    // A bound date compares as the same day number.
    EXPECT_EQ(scalar("SELECT ID FROM NORVA_MAT.NOTA WHERE TRUNC(EMISSAO) = :d", {date(2026, 2, 1)}), Value(1));
}

TEST_F(OracleSemantics, MinusIsExcept)
{
    // Note 1 has items and is removed, which leaves note 2.
    EXPECT_EQ(column("SELECT ID FROM NORVA_MAT.NOTA MINUS SELECT NOTA FROM NORVA_MAT.ITEM"), std::vector<Value>{2});
}

// The (+) on the TIPO condition makes it part of the join. As an ordinary filter it would run
// after the join and drop note 2, whose item columns are all NULL. Note 1 keeps just its item of
// type B, with a quantity of 3.
TEST_F(OracleSemantics, OldStyleOuterJoin)
{
    const auto r = rows("SELECT n.ID, i.QTD FROM NORVA_MAT.NOTA n, NORVA_MAT.ITEM i "
                        "WHERE n.ID = i.NOTA(+) AND i.TIPO(+) = 'B' ORDER BY n.ID");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (Row{1, 3}));
    EXPECT_EQ(r[1], (Row{2, Value()}));
}

// The expected numbers run on through the whole test: 10, 15, then 20 for the query with three
// uses, 25 for the first insert, 30 and 35 for the two rows of the second, and 40 and 45 in the
// block. Adding a NEXTVAL anywhere shifts all that follow.
TEST_F(OracleSemantics, SequencesGiveNextAndCurrentValues)
{
    exec("CREATE SEQUENCE NORVA_MAT.SEQ_NOTA START WITH 10 INCREMENT BY 5 NOCACHE");
    EXPECT_EQ(scalar("SELECT NORVA_MAT.SEQ_NOTA.NEXTVAL FROM DUAL"), Value(10));
    // The name is found without its schema and in lower case, and it advances the same sequence.
    EXPECT_EQ(scalar("SELECT seq_nota.nextval FROM dual"), Value(15));
    EXPECT_EQ(scalar("SELECT NORVA_MAT.SEQ_NOTA.CURRVAL FROM DUAL"), Value(15));
    // NEXTVAL twice in a row is one value; each row and each statement takes the next.
    EXPECT_EQ(rows("SELECT SEQ_NOTA.NEXTVAL, NORVA_MAT.SEQ_NOTA.NEXTVAL, SEQ_NOTA.NEXTVAL + 1 FROM DUAL"),
              (std::vector<Row>{{20, 20, 21}}));
    exec("INSERT INTO NORVA_MAT.ITEM (NOTA, QTD) VALUES (SEQ_NOTA.NEXTVAL, SEQ_NOTA.NEXTVAL * 2)");
    EXPECT_EQ(rows("SELECT NOTA, QTD FROM NORVA_MAT.ITEM WHERE NOTA = 25"), (std::vector<Row>{{25.0, 50.0}}));
    exec("INSERT INTO NORVA_MAT.ITEM (NOTA, QTD) SELECT SEQ_NOTA.NEXTVAL, SEQ_NOTA.NEXTVAL FROM NORVA_MAT.NOTA");
    EXPECT_EQ(rows("SELECT NOTA, QTD FROM NORVA_MAT.ITEM WHERE NOTA >= 30 ORDER BY NOTA"),
              (std::vector<Row>{{30.0, 30.0}, {35.0, 35.0}}));
    // Each assignment in a block counts as a statement of its own, so b gets a new value instead
    // of sharing the one in a.
    auto st = run("BEGIN :a := SEQ_NOTA.NEXTVAL; :b := SEQ_NOTA.NEXTVAL; END;", {Value(), Value()});
    EXPECT_EQ(st->outValue(0), Value(40));
    EXPECT_EQ(st->outValue(1), Value(45));
}

TEST_F(OracleSemantics, CommitInsideABlockEndsTheCallersTransaction)
{
    conn->begin();
    exec("INSERT INTO NORVA_MAT.ITEM VALUES (5, 'C', 1)");
    // The COMMIT must end the transaction opened through the connection, outside the block, and
    // keep the insert made before the block as well as the update in it.
    exec("BEGIN UPDATE NORVA_MAT.ITEM SET QTD = 9 WHERE NOTA = 5; COMMIT; END;");
    EXPECT_FALSE(conn->inTransaction());
    // Nothing is left to undo by now, so this must neither fail nor remove the row.
    conn->rollback();
    EXPECT_EQ(scalar("SELECT QTD FROM NORVA_MAT.ITEM WHERE NOTA = 5"), Value(9));
}

TEST_F(OracleSemantics, SessionTimeZoneIsTheLocalOffset)
{
    const QString fuso = scalar("SELECT SESSIONTIMEZONE FROM DUAL").toString();
    const int segundos = QDateTime::currentDateTime().offsetFromUtc();
    // The sign is taken off before dividing and written separately. An offset of -12600 seconds
    // becomes 210 minutes and then "-03:30"; dividing the negative number would put a sign in both
    // parts.
    const int minutos = std::abs(segundos) / 60;
    EXPECT_EQ(fuso, QStringLiteral("%1%2:%3")
                        .arg(segundos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                        .arg(minutos / 60, 2, 10, QLatin1Char('0'))
                        .arg(minutos % 60, 2, 10, QLatin1Char('0')));
    // A text, so that it is joined to a date's text as Oracle joins it.
    EXPECT_EQ(scalar("SELECT '2026-12-10T10:00:00' || SESSIONTIMEZONE FROM DUAL").toString(),
              QStringLiteral("2026-12-10T10:00:00") + fuso);
}

// The server's clock is a setting apart from this machine's: a fixed day and time, or seconds
// from this machine's clock; TO_DATE's missing year and month are the server's too, as in Oracle.
TEST_F(OracleSemantics, SysdateIsTheServersClockTheSettingNames)
{
    // The variable belongs to the whole process, so it is cleared by a destructor, which also runs
    // when an exception leaves the test. Otherwise later tests would read a fixed clock.
    struct Limpa {
        ~Limpa() { qunsetenv("NORVA_RELOGIO_SERVIDOR"); }
    } limpa;
    // Changes the setting and queries at once on the open connection, so the driver must read the
    // variable anew and not keep the value it first saw.
    auto relogio = [&](const char* ajuste) {
        qputenv("NORVA_RELOGIO_SERVIDOR", ajuste);
        return scalar("SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS') FROM DUAL").toString();
    };
    // A date alone means midnight, missing seconds are 0, and blanks or a line end around the
    // setting are ignored.
    const struct {
        const char* ajuste;
        const char* esperado;
    } fixos[] = {
        {"2030-06-15", "2030-06-15 00:00:00"},
        {"2030-06-15 10:30", "2030-06-15 10:30:00"},
        {" 2030-06-15 10:30:45 \n", "2030-06-15 10:30:45"},
        {"2028-02-29 23:59:59", "2028-02-29 23:59:59"},
    };
    for (const auto& c : fixos) EXPECT_EQ(relogio(c.ajuste), QString::fromLatin1(c.esperado)) << c.ajuste;
    // Relies on the last case of the table still being set, and shows that SYSTIMESTAMP follows
    // the same clock as SYSDATE.
    EXPECT_EQ(scalar("SELECT TO_CHAR(SYSTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS') FROM DUAL").toString(), "2028-02-29 23:59:59");
    qputenv("NORVA_RELOGIO_SERVIDOR", "2030-03-10 08:00");
    EXPECT_EQ(scalar("SELECT TO_DATE('15/06', 'DD/MM') FROM DUAL"), date(2030, 6, 15));
    // A year alone takes its month from the server's clock, March, and its day is the first, not
    // the server's 10th.
    EXPECT_EQ(scalar("SELECT TO_DATE('2031', 'YYYY') FROM DUAL"), date(2031, 3, 1));

    // An offset moves this machine's clock: read between two readings of it.
    for (const auto& [ajuste, dias] : {std::pair{"+86400", 1.0}, std::pair{"-3600", -1.0 / 24}, std::pair{"+0", 0.0}}) {
        // Cleared before each plain reading, as the offset set by the previous turn would
        // otherwise move it.
        qunsetenv("NORVA_RELOGIO_SERVIDOR");
        const double antes = scalar("SELECT SYSDATE FROM DUAL").toDate().days;
        qputenv("NORVA_RELOGIO_SERVIDOR", ajuste);
        const double servidor = scalar("SELECT SYSDATE FROM DUAL").toDate().days;
        qunsetenv("NORVA_RELOGIO_SERVIDOR");
        const double depois = scalar("SELECT SYSDATE FROM DUAL").toDate().days;
        // The clock keeps running between the queries, so the shifted reading is held between the
        // two plain ones plus the offset instead of compared for equality. An offset of -3600
        // seconds is -1/24 of a day; the 1e-9 covers rounding.
        EXPECT_GE(servidor, antes + dias - 1e-9) << ajuste;
        EXPECT_LE(servidor, depois + dias + 1e-9) << ajuste;
    }

    // A setting that is neither is refused, never read as this machine's clock.
    for (const char* ajuste : {"15/06/2030", "2030-13-01", "2030-02-30", "2030-06-15 24:00", "2030-06-15 10", "+", "+12x", "amanha"}) {
        qputenv("NORVA_RELOGIO_SERVIDOR", ajuste);
        try {
            scalar("SELECT SYSDATE FROM DUAL");
            // Reached only when the query raised nothing, which would mean that the setting was
            // silently accepted.
            ADD_FAILURE() << ajuste << " was taken";
        } catch (const DatabaseError& e) {
            // The message must name the variable, so that whoever set it can tell where the error
            // comes from.
            EXPECT_TRUE(e.message().contains("NORVA_RELOGIO_SERVIDOR")) << ajuste << ": " << e.message().toStdString();
        }
    }
}

}  // namespace
}  // namespace sqlitetest
