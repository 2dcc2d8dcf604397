// Where Oracle and SQLite differ and the module relies on Oracle's behaviour: every
// difference the driver hides, declared in one place.

#include "SqliteTestSupport.h"

#include "platform/data/drivers/sqlite/OracleFunctions.h"

#include <cmath>

namespace sqlitetest {
namespace {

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

TEST_F(OracleSemantics, EmptyStringIsNull)
{
    EXPECT_EQ(scalar("SELECT CASE WHEN '' IS NULL THEN 1 ELSE 0 END FROM DUAL"), Value(1));
    exec("INSERT INTO NORVA_MAT.ITEM (NOTA, TIPO) VALUES (9, '')");
    run("INSERT INTO NORVA_MAT.ITEM (NOTA, TIPO) VALUES (8, :t)", {Value(std::string())});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.ITEM WHERE TIPO IS NULL"), Value(2));
    EXPECT_EQ(scalar("SELECT SUBSTR('abc', 5) FROM DUAL"), Value());
}

TEST_F(OracleSemantics, ConcatenationSkipsNulls)
{
    EXPECT_EQ(scalar("SELECT 'a' || NULL FROM DUAL"), Value("a"));
    EXPECT_EQ(scalar("SELECT NULL || NULL FROM DUAL"), Value());
    EXPECT_EQ(scalar("SELECT 'n=' || 5 || '/' || 2.5 FROM DUAL"), Value("n=5/2,5"));
    EXPECT_EQ(scalar("SELECT NOME || ' - ' || VALOR FROM NORVA_MAT.NOTA WHERE ID = 1"), Value("Alfa - 10"));
    // || and + share one precedence, left to right: (1 + 2) || 'x'
    EXPECT_EQ(scalar("SELECT 1 + 2 || 'x' FROM DUAL"), Value("3x"));
    EXPECT_EQ(scalar("SELECT 'x' || :p || UPPER('y') FROM DUAL", {Value()}), Value("xY"));
}

TEST_F(OracleSemantics, DivisionIsDecimal)
{
    EXPECT_EQ(scalar("SELECT 5 / 2 FROM DUAL"), Value(2.5));
    EXPECT_EQ(scalar("SELECT 1 + 7 / 2 * 2 FROM DUAL"), Value(8.0));
    EXPECT_EQ(scalar("SELECT SUM(QTD) / COUNT(*) FROM NORVA_MAT.ITEM"), Value(2.5));
}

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
        int code = 0;
        EXPECT_EQ(errorOf(c.sql, c.params, &code), "ORA-01476: divisor is equal to zero") << c.sql;
        EXPECT_EQ(code, 1476) << c.sql;
    }
    EXPECT_EQ(column("SELECT QTD FROM NORVA_MAT.ITEM ORDER BY TIPO"), (std::vector<Value>{2, 3}));
    // NULL on either side gives NULL, and a branch not taken is not evaluated.
    EXPECT_EQ(scalar("SELECT NULL / 0 FROM DUAL"), Value());
    EXPECT_EQ(scalar("SELECT 0 / :d FROM DUAL", {Value()}), Value());
    EXPECT_EQ(scalar("SELECT CASE WHEN 1 = 1 THEN -1 ELSE 1 / 0 END FROM DUAL"), Value(-1));
    EXPECT_EQ(scalar("SELECT NVL(VALOR / NULLIF(ID - 1, 0), -1) FROM NORVA_MAT.NOTA WHERE ID = 1"), Value(-1));
    EXPECT_EQ(scalar("SELECT VALOR / 4 / 5 * 2 FROM NORVA_MAT.NOTA WHERE ID = 1"), Value(1.0));
}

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
    for (const Case& c : cases) EXPECT_EQ(column(c.sql), c.ids) << c.sql;
    auto st = run("BEGIN SELECT ID INTO :id FROM (SELECT ID FROM NORVA_MAT.SALDO ORDER BY QTD DESC, ID) "
                  "WHERE ROWNUM = 1; END;",
                  {Value()});
    EXPECT_EQ(st->outValue(0), Value(2));
}

TEST_F(OracleSemantics, NumbersReadAsFloatingPoint)
{
    auto st = run("SELECT ID, VALOR FROM NORVA_MAT.NOTA WHERE ID = 1");
    ASSERT_TRUE(st->fetch());
    EXPECT_TRUE(st->value(0).isDouble());
    EXPECT_TRUE(st->value(1).isDouble());
    EXPECT_EQ(st->column(1).type, FieldType::Float);
}

TEST_F(OracleSemantics, LikeIsCaseSensitive)
{
    EXPECT_EQ(column("SELECT NOME FROM NORVA_MAT.NOTA WHERE NOME LIKE 'b%'"), std::vector<Value>{"beta"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE NOME LIKE 'A%'"), Value(1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA WHERE NOME LIKE 'a%'"), Value(0));
}

TEST_F(OracleSemantics, DatesAreDayNumbersWithDayArithmetic)
{
    auto st = run("SELECT SYSDATE - 0.125, SYSDATE, ENTRADA - EMISSAO, TRUNC(EMISSAO), EMISSAO + 1 "
                  "FROM NORVA_MAT.NOTA WHERE ID = 1");
    ASSERT_TRUE(st->fetch());
    ASSERT_TRUE(st->value(0).isDate());
    EXPECT_NEAR(st->value(1).toDate().days - st->value(0).toDate().days, 0.125, 1e-9);
    EXPECT_NEAR(st->value(1).toDate().days, sqlite::oracle::now(), 2.0 / 86400);
    EXPECT_EQ(st->value(2), Value(2.5));
    EXPECT_EQ(st->value(3), date(2026, 2, 1));
    EXPECT_EQ(st->value(4), date(2026, 2, 2, 6));
    EXPECT_EQ(st->column(2).type, FieldType::Float);
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(st->column(i).type, FieldType::DateTime) << i;
    // A bound date compares as the same day number.
    EXPECT_EQ(scalar("SELECT ID FROM NORVA_MAT.NOTA WHERE TRUNC(EMISSAO) = :d", {date(2026, 2, 1)}), Value(1));
}

TEST_F(OracleSemantics, MinusIsExcept)
{
    EXPECT_EQ(column("SELECT ID FROM NORVA_MAT.NOTA MINUS SELECT NOTA FROM NORVA_MAT.ITEM"), std::vector<Value>{2});
}

TEST_F(OracleSemantics, OldStyleOuterJoin)
{
    const auto r = rows("SELECT n.ID, i.QTD FROM NORVA_MAT.NOTA n, NORVA_MAT.ITEM i "
                        "WHERE n.ID = i.NOTA(+) AND i.TIPO(+) = 'B' ORDER BY n.ID");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (Row{1, 3}));
    EXPECT_EQ(r[1], (Row{2, Value()}));
}

TEST_F(OracleSemantics, SequencesGiveNextAndCurrentValues)
{
    exec("CREATE SEQUENCE NORVA_MAT.SEQ_NOTA START WITH 10 INCREMENT BY 5 NOCACHE");
    EXPECT_EQ(scalar("SELECT NORVA_MAT.SEQ_NOTA.NEXTVAL FROM DUAL"), Value(10));
    EXPECT_EQ(scalar("SELECT seq_nota.nextval FROM dual"), Value(15));
    EXPECT_EQ(scalar("SELECT NORVA_MAT.SEQ_NOTA.CURRVAL FROM DUAL"), Value(15));
}

TEST_F(OracleSemantics, CommitInsideABlockEndsTheCallersTransaction)
{
    conn->begin();
    exec("INSERT INTO NORVA_MAT.ITEM VALUES (5, 'C', 1)");
    exec("BEGIN UPDATE NORVA_MAT.ITEM SET QTD = 9 WHERE NOTA = 5; COMMIT; END;");
    EXPECT_FALSE(conn->inTransaction());
    conn->rollback();
    EXPECT_EQ(scalar("SELECT QTD FROM NORVA_MAT.ITEM WHERE NOTA = 5"), Value(9));
}

}  // namespace
}  // namespace sqlitetest
