// The statement protocol, column descriptions, errors and transactions.

#include "SqliteTestSupport.h"

namespace sqlitetest {
namespace {

// Checks how prepared statements, column descriptions, errors, transactions, database files and
// copies behave on a SQLite connection. The constructor leaves a single note, number 000123 dated
// 1 February 2026 with value 10, and leaves SERIE, OBS and XML null. A statement goes through
// prepare, bind, execute and fetch, with reset before it is bound again; run does the first steps
// in one call. The view adds a date computed by NVL, which has no declared column type to go by.
class SqliteStatements : public SqliteTest {
protected:
    SqliteStatements()
    {
        script(R"(
            CREATE TABLE NORVA_MAT.NOTA (ID NUMBER(10) PRIMARY KEY, NUMERO VARCHAR2(9) NOT NULL, SERIE CHAR(3),
                                         EMISSAO DATE, VALOR NUMBER(15,2), OBS CLOB, XML BLOB);
            CREATE VIEW NORVA_MAT.V_NOTA AS SELECT n.ID, n.EMISSAO, NVL(n.EMISSAO, SYSDATE) DT_REF FROM NORVA_MAT.NOTA n;
            INSERT INTO NORVA_MAT.NOTA (ID, NUMERO, EMISSAO, VALOR) VALUES (1, '000123', TO_DATE('01/02/2026', 'DD/MM/YYYY'), 10);
        )");
    }
};

TEST_F(SqliteStatements, ExecutePositionsBeforeTheFirstRow)
{
    auto st = conn->prepare("SELECT ID FROM NORVA_MAT.NOTA WHERE ID >= :id ORDER BY ID");
    EXPECT_TRUE(st->returnsRows());
    st->bind(0, 1);
    st->execute();
    ASSERT_TRUE(st->fetch());
    EXPECT_EQ(st->value(0), Value(1));
    EXPECT_FALSE(st->fetch());
    // Fetching past the end must go on saying there is nothing. SQLite's own step call would start
    // a finished statement over and return the row again.
    EXPECT_FALSE(st->fetch());
    st->reset();
    st->bind(0, 2);
    st->execute();
    EXPECT_FALSE(st->fetch());

    // The one row has ID 1 > 0, so exactly one row counts as affected.
    auto dml = run("UPDATE NORVA_MAT.NOTA SET VALOR = VALOR * 2 WHERE ID > :id", {0});
    EXPECT_FALSE(dml->returnsRows());
    EXPECT_EQ(dml->rowsAffected(), 1);
    // For a plain input parameter the out value is simply what was bound.
    EXPECT_EQ(dml->outValue(0), Value(0));
}

TEST_F(SqliteStatements, ValuesKeepTheirKinds)
{
    // The length is given because the first byte is zero, where a C string would end. The bytes
    // also cover a value that is not valid UTF-8.
    const QByteArray bytes("\x00\x01\xff", 3);
    run("UPDATE NORVA_MAT.NOTA SET OBS = :o, XML = :x, SERIE = :s WHERE ID = 1",
        {Value("ação ✓"), Value(Blob{bytes}), Value(std::string())});
    const Row r = rows("SELECT OBS, XML, SERIE, EMISSAO, VALOR, NUMERO FROM NORVA_MAT.NOTA").at(0);
    EXPECT_EQ(r[0], Value("ação ✓"));
    EXPECT_EQ(r[1], Value(Blob{bytes}));
    // The empty string was bound to SERIE and reads back as null, as Oracle treats it.
    EXPECT_TRUE(r[2].isNull());
    EXPECT_EQ(r[3], date(2026, 2, 1));
    EXPECT_EQ(r[4], Value(10.0));
    EXPECT_EQ(r[5], Value("000123"));   // text stays text, leading zeros and all
    // The bound text has to be compared as text; turned into the number 123 it would no longer
    // equal the stored value.
    EXPECT_EQ(scalar("SELECT ID FROM NORVA_MAT.NOTA WHERE NUMERO = :n", {"000123"}), Value(1));
}

TEST_F(SqliteStatements, ColumnsDescribeTypesSizesAndOrigins)
{
    auto st = conn->prepare("SELECT n.ID, n.NUMERO, SERIE, EMISSAO, VALOR, OBS, XML FROM NORVA_MAT.NOTA n");
    // Only the character columns report a size, their declared length. Numbers, dates, CLOB and
    // BLOB report 0, whatever precision the table declares.
    struct Expect {
        const char* name;
        FieldType type;
        int size;
    } expected[] = {
        {"ID", FieldType::Float, 0},   {"NUMERO", FieldType::String, 9}, {"SERIE", FieldType::String, 3},
        {"EMISSAO", FieldType::DateTime, 0}, {"VALOR", FieldType::Float, 0}, {"OBS", FieldType::Memo, 0},
        {"XML", FieldType::Blob, 0},
    };
    ASSERT_EQ(st->columnCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const ColumnInfo& c = st->column(i);
        EXPECT_EQ(c.name, expected[i].name);
        EXPECT_EQ(c.type, expected[i].type) << c.name;
        EXPECT_EQ(c.size, expected[i].size) << c.name;
        // Table and origin come from the real column, whether or not the query qualified it with
        // the alias.
        EXPECT_EQ(c.table, "NORVA_MAT.NOTA") << c.name;
        EXPECT_EQ(c.originColumn, expected[i].name);
    }
}

TEST_F(SqliteStatements, DateFunctionsAndDateColumnNamesTypeColumnsAsDates)
{
    // SQLite has no date type, so the kind of a computed column must follow from its expression.
    // TRUNC takes the kind of its argument, a date plus a number is a date, and a date minus a
    // date is a number of days.
    struct Case {
        const char* expr;
        FieldType type;
    } cases[] = {
        {"SYSDATE", FieldType::DateTime},
        {"TO_DATE('01/01/2026', 'DD/MM/YYYY')", FieldType::DateTime},
        {"TRUNC(EMISSAO)", FieldType::DateTime},
        {"TRUNC(SYSDATE, 'MM')", FieldType::DateTime},
        {"TRUNC(VALOR)", FieldType::Float},
        {"ADD_MONTHS(EMISSAO, 1)", FieldType::DateTime},
        {"LAST_DAY(EMISSAO)", FieldType::DateTime},
        {"EMISSAO + 30", FieldType::DateTime},
        {"EMISSAO - SYSDATE", FieldType::Float},
        {"NVL(EMISSAO, SYSDATE)", FieldType::DateTime},
        {"MAX(EMISSAO)", FieldType::DateTime},
        {"CASE WHEN ID = 1 THEN SYSDATE END", FieldType::DateTime},
        {"DECODE(ID, 1, EMISSAO)", FieldType::DateTime},
        {"TO_CHAR(EMISSAO, 'DD/MM/YYYY')", FieldType::String},
        {"NUMERO || SERIE", FieldType::String},
        {"COUNT(*)", FieldType::Float},
        {"(SELECT MAX(EMISSAO) FROM NORVA_MAT.NOTA) EMISSAO", FieldType::DateTime},   // by the DATE column's name
    };
    for (const Case& c : cases) {
        // Grouping by ID lets aggregates and plain columns share one query. The table has one row,
        // hence one group and one fetch.
        auto st = run(std::string("SELECT ") + c.expr + " FROM NORVA_MAT.NOTA GROUP BY ID");
        EXPECT_EQ(st->column(0).type, c.type) << c.expr;
        ASSERT_TRUE(st->fetch());
        // The described type is not enough: the value fetched must be a date as well. ID is 1, so
        // the CASE and DECODE cases yield a date and not null.
        if (c.type == FieldType::DateTime) {
            EXPECT_TRUE(st->value(0).isDate()) << c.expr;
        }
    }
    // Through a view the declared DATE of the base column holds, and NVL(...) DT_REF is a date.
    auto v = run("SELECT ID, EMISSAO, DT_REF FROM NORVA_MAT.V_NOTA");
    EXPECT_EQ(v->column(1).type, FieldType::DateTime);
    // The origin is the table under the view, not the view itself.
    EXPECT_EQ(v->column(1).table, "NORVA_MAT.NOTA");
    ASSERT_TRUE(v->fetch());
    EXPECT_EQ(v->value(1), date(2026, 2, 1));
    EXPECT_TRUE(v->value(2).isDate());
}

TEST_F(SqliteStatements, ColumnNamesAsOracleReportsThem)
{
    auto st = run("SELECT id, numero Num, valor AS \"Valor Total\", COUNT(*), SYSDATE, nvl(valor, 0) FROM norva_mat.nota GROUP BY id");
    // Unquoted names go to upper case, and an expression is named by its own text in upper case
    // without spaces. Only the quoted alias keeps its case and its blank.
    const std::vector<std::string> names = {"ID", "NUM", "Valor Total", "COUNT(*)", "SYSDATE", "NVL(VALOR,0)"};
    ASSERT_EQ(st->columnCount(), int(names.size()));
    for (int i = 0; i < st->columnCount(); ++i) EXPECT_EQ(st->column(i).name, names[std::size_t(i)]);
    // A computed column belongs to no table.
    EXPECT_TRUE(st->column(3).table.empty());
}

TEST_F(SqliteStatements, ErrorsCarryTheMessageAndTheFirstLine)
{
    // The statement opens with an empty line on purpose: the line quoted in the message must be
    // the first one with text, and the WHERE line must not follow it.
    const std::string err = errorOf("\n  SELECT * FROM NORVA_MAT.NAO_EXISTE\n  WHERE 1 = 1");
    // What failed, in Portuguese, and the engine's own words after it.
    EXPECT_EQ(err.rfind("Falha no banco de dados: no such table: NORVA_MAT.NAO_EXISTE", 0), 0u) << err;
    EXPECT_NE(err.find("SELECT * FROM NORVA_MAT.NAO_EXISTE"), std::string::npos) << err;
    EXPECT_EQ(err.find("WHERE"), std::string::npos) << err;
    EXPECT_NE(errorOf("SELEC 1 FROM DUAL").find("SELEC 1 FROM DUAL"), std::string::npos);

    auto st = conn->prepare("SELECT :a, :Esquecido FROM DUAL");
    // The second parameter is left without a value. Preparing is fine; the failure comes at
    // execute, with Oracle's number 1008 and the parameter's name as written.
    st->bind(0, 1);
    try {
        st->execute();
        ADD_FAILURE() << "ran without a value for :Esquecido";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Esquecido"), std::string::npos) << e.what();
        EXPECT_EQ(e.code(), 1008);
    }
    // Two parameters mean slots 0 and 1. A slot out of range is a DataError, since the database is
    // not involved.
    EXPECT_THROW(st->bind(2, 1), DataError);
}

TEST_F(SqliteStatements, ConstraintViolationsUseOracleNumbers)
{
    int code = 0;
    errorOf("INSERT INTO NORVA_MAT.NOTA (ID, NUMERO) VALUES (1, 'x')", {}, &code);
    EXPECT_EQ(code, 1);
    errorOf("INSERT INTO NORVA_MAT.NOTA (ID, NUMERO) VALUES (2, NULL)", {}, &code);
    EXPECT_EQ(code, 1400);
    // SQLite itself would accept '' in a NOT NULL column. It has to count as null here, so it
    // gives the same 1400 as the line before.
    errorOf("INSERT INTO NORVA_MAT.NOTA (ID, NUMERO) VALUES (2, '')", {}, &code);
    EXPECT_EQ(code, 1400);
}

TEST_F(SqliteStatements, TransactionsAndAutocommit)
{
    EXPECT_FALSE(conn->inTransaction());
    conn->begin();
    EXPECT_TRUE(conn->inTransaction());
    // Transactions do not nest; the second begin fails and leaves the first one open, as the
    // insert and rollback after it rely on.
    EXPECT_THROW(conn->begin(), DatabaseError);
    exec("INSERT INTO NORVA_MAT.NOTA (ID, NUMERO) VALUES (2, 'a')");
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA"), Value(1));

    conn->begin();
    exec("INSERT INTO NORVA_MAT.NOTA (ID, NUMERO) VALUES (3, 'b')");
    conn->commit();
    exec("INSERT INTO NORVA_MAT.NOTA (ID, NUMERO) VALUES (4, 'c')");   // commits by itself
    // With no transaction open this rollback does nothing, so row 4 stays. Rows 1, 3 and 4 make
    // the count of 3.
    conn->rollback();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA"), Value(3));

    conn->begin();
    // COMMIT sent as plain SQL ends the transaction just as commit() does, and inTransaction has
    // to notice.
    exec("COMMIT");
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(SqliteStatements, AStatementMayOutliveItsConnection)
{
    auto st = conn->prepare("SELECT NUMERO FROM NORVA_MAT.NOTA");
    // The statement has not run yet when the connection goes, so it must itself keep the database
    // open until it is destroyed.
    conn.reset();
    st->execute();
    ASSERT_TRUE(st->fetch());
    EXPECT_EQ(st->value(0), Value("000123"));
}

// A file that cannot be opened is named in Portuguese, the engine's reason after it.
TEST_F(SqliteStatements, AFileThatCannotBeOpenedIsToldInPortuguese)
{
    // SQLite creates a missing file but not a missing folder, which makes this path certain to
    // fail.
    const std::string path = ::testing::TempDir() + "/pasta-que-nao-existe/erp.db";
    try {
        sqlite::open(path);
        ADD_FAILURE() << "opened";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Não foi possível abrir o banco de dados " + path + ": ", 0), 0u) << e.what();
    }
}

TEST_F(SqliteStatements, DatabaseFilesKeepSequences)
{
    const std::string path = ::testing::TempDir() + "/norva_sqlite_driver_test.db";
    // A file left by an earlier run would already hold the sequence, and creating it would fail.
    std::remove(path.c_str());
    {
        auto file = sqlite::open(path);
        file->execute("CREATE SEQUENCE NORVA.SEQ_A START WITH 5");
        auto st = file->prepare("SELECT NORVA.SEQ_A.NEXTVAL FROM DUAL");
        st->execute();
        ASSERT_TRUE(st->fetch());
        EXPECT_EQ(st->value(0), Value(5));
    }
    // The block above has closed the file, so the 6 can only come from a position saved in it.
    auto file = sqlite::open(path);
    auto st = file->prepare("SELECT NORVA.SEQ_A.NEXTVAL FROM DUAL");
    st->execute();
    ASSERT_TRUE(st->fetch());
    EXPECT_EQ(st->value(0), Value(6));
    // Both go before the file is removed: a statement can hold the database open after its
    // connection, and some systems refuse to delete an open file.
    st.reset();
    file.reset();
    std::remove(path.c_str());
}

// A copy into a database that already has the schema takes the rows, the dates and each
// sequence where the source left it, and changes made to it stay its own.
TEST_F(SqliteStatements, ACopiedDatabaseGoesOnFromTheSourcesRowsAndSequences)
{
    const std::string ddl = "CREATE SEQUENCE NORVA_MAT.SEQ_NOTA START WITH 10 INCREMENT BY 5";
    exec(ddl);
    EXPECT_EQ(scalar("SELECT NORVA_MAT.SEQ_NOTA.NEXTVAL FROM DUAL"), Value(10));
    // The source has handed out 10 and 15, so 20 is the next number wherever it is asked.
    EXPECT_EQ(scalar("SELECT NORVA_MAT.SEQ_NOTA.NEXTVAL FROM DUAL"), Value(15));
    auto copia = sqlite::open(":memory:");
    // Table and sequence are made here but the view is not; that it can be queried after the copy
    // shows that views come over too.
    sqlite::executeScript(*copia, "CREATE TABLE NORVA_MAT.NOTA (ID NUMBER(10) PRIMARY KEY, NUMERO VARCHAR2(9) NOT NULL, "
                                  "SERIE CHAR(3), EMISSAO DATE, VALOR NUMBER(15,2), OBS CLOB, XML BLOB);" + ddl);
    const auto valor = [&copia](const std::string& sql) {
        auto st = copia->prepare(sql);
        st->execute();
        return st->fetch() ? st->value(0) : Value();
    };
    // The target has used its own 10. Left alone it would go on to 15, so the 20 after the copy
    // proves that its position was replaced.
    EXPECT_EQ(valor("SELECT NORVA_MAT.SEQ_NOTA.NEXTVAL FROM DUAL"), Value(10));
    sqlite::copyDatabase(*conn, *copia);
    EXPECT_EQ(valor("SELECT NORVA_MAT.SEQ_NOTA.NEXTVAL FROM DUAL"), Value(20));
    // Adding a day only works if EMISSAO arrived as a date: 1 February plus 1.
    EXPECT_EQ(valor("SELECT TO_CHAR(EMISSAO + 1, 'DD/MM/YYYY') FROM NORVA_MAT.V_NOTA WHERE ID = 1"), Value("02/02/2026"));
    copia->execute("DELETE FROM NORVA_MAT.NOTA");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM NORVA_MAT.NOTA"), Value(0));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA"), Value(1));
    // The copy has already taken its own 20 and the source still gives 20, so the two counters are
    // separate.
    EXPECT_EQ(scalar("SELECT NORVA_MAT.SEQ_NOTA.NEXTVAL FROM DUAL"), Value(20));
    // Not inside a transaction of the target: its work would be lost.
    copia->begin();
    EXPECT_THROW(sqlite::copyDatabase(*conn, *copia), DatabaseError);
    copia->rollback();
}

}  // namespace
}  // namespace sqlitetest
