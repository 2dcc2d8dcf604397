// What the driver rewrites before SQLite sees the statement, checked by what the
// statements then do.

#include "SqliteTestSupport.h"

namespace sqlitetest {
namespace {

// Feeds Oracle-style SQL to a SQLite connection and compares the rows, values and error codes that
// come back. Google Test builds the fixture anew for each test, and the constructor creates its
// tables without IF NOT EXISTS, so it counts on a database that lacks them. The notes have IDs 1
// to 5 with values 10 to 50; the titles point at notes 1, 1 and 3, which leaves note 2 without a
// partner in the join tests. Tests change data through run, exec or script and read it back
// through scalar, column or rows.
class SqliteRewrite : public SqliteTest {
protected:
    SqliteRewrite()
    {
        script(R"(
            CREATE TABLE NORVA_MAT.NOTA_ENTRADA (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(30), VALOR NUMBER(15,2));
            CREATE TABLE NORVA_FIN.TITULO (ID NUMBER(10), NOTA NUMBER(10), TIPO CHAR(1));
            INSERT INTO NORVA_MAT.NOTA_ENTRADA VALUES (1, 'um', 10);
            INSERT INTO NORVA_MAT.NOTA_ENTRADA VALUES (2, 'dois', 20);
            INSERT INTO NORVA_MAT.NOTA_ENTRADA VALUES (3, 'tres', 30);
            INSERT INTO NORVA_MAT.NOTA_ENTRADA VALUES (4, 'quatro', 40);
            INSERT INTO NORVA_MAT.NOTA_ENTRADA VALUES (5, 'cinco', 50);
            INSERT INTO NORVA_FIN.TITULO VALUES (100, 1, 'P');
            INSERT INTO NORVA_FIN.TITULO VALUES (101, 1, 'R');
            INSERT INTO NORVA_FIN.TITULO VALUES (102, 3, 'P');
        )");
    }
};

TEST_F(SqliteRewrite, SchemaQualifiedNamesAreOneTable)
{
    // Every way the module writes a table of a schema reaches the same table.
    const char* queries[] = {
        "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA",
        "select count(*) from norva_mat.nota_entrada",
        "SELECT COUNT(*) FROM \"NORVA_MAT\".\"NOTA_ENTRADA\"",
        "SELECT COUNT(nota_entrada.id) FROM norva_mat.nota_entrada",
        "SELECT COUNT(norva_mat.nota_entrada.id) FROM norva_mat.nota_entrada",
        "SELECT COUNT(n.id) FROM norva_mat.nota_entrada n",
        "SELECT COUNT(*) FROM norva_mat.nota_entrada@master",
    };
    for (const char* q : queries) EXPECT_EQ(scalar(q), Value(5)) << q;
    // The schema is part of the stored name, dot included: one entry in SQLite's catalogue, in
    // upper case, answers to every spelling above.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'NORVA_MAT.NOTA_ENTRADA'"), Value(1));
    auto st = conn->prepare("SELECT n.NOME FROM NORVA_MAT.NOTA_ENTRADA n");
    // The description gives the full table name even though the query only speaks of it as n.
    EXPECT_EQ(st->column(0).table, "NORVA_MAT.NOTA_ENTRADA");
}

TEST_F(SqliteRewrite, DmlOnQualifiedTablesWithAliases)
{
    // SQLite takes no qualifier on a column to the left of SET, so n.VALOR has to lose its alias
    // there while n.ID in the WHERE keeps a meaning.
    run("UPDATE NORVA_MAT.NOTA_ENTRADA n SET n.VALOR = :v, NOME = 'x' WHERE n.ID = :id", {Value(99), Value(1)});
    run("UPDATE norva_mat.nota_entrada SET valor = valor + 1 WHERE nota_entrada.id = :id", {Value(2)});
    // Oracle lets DELETE go without FROM and SQLite does not. The bare table name must also still
    // qualify the column.
    run("DELETE NORVA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA.ID = 5");
    run("DELETE FROM norva_mat.nota_entrada x WHERE x.id = 4");
    // Row 1 has both new values, row 2 went from 20 to 21, row 3 is as inserted, and 4 and 5 are
    // gone.
    EXPECT_EQ(rows("SELECT ID, VALOR, NOME FROM NORVA_MAT.NOTA_ENTRADA ORDER BY ID"),
              (std::vector<Row>{{1, 99, "x"}, {2, 21, "dois"}, {3, 30, "tres"}}));
}

TEST_F(SqliteRewrite, DualSysdateUserAndUid)
{
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUAL"), Value(1));
    EXPECT_EQ(scalar("SELECT DUMMY FROM dual"), Value("X"));
    EXPECT_EQ(scalar("SELECT USER FROM DUAL"), Value("NORVA$ADMIN"));
    // USER and UID follow what the connection was last told, so the same query text has to give
    // the new name after this call.
    conn->setUserName("JOAO", 42);
    EXPECT_EQ(rows("SELECT USER, UID FROM DUAL"), (std::vector<Row>{{"JOAO", 42}}));
    EXPECT_EQ(conn->userName(), "JOAO");
    const Value now = scalar("SELECT SYSDATE FROM DUAL");
    ASSERT_TRUE(now.isDate());
    // Date arithmetic counts in days. The tolerance is far below one second (about 0.00001 of a
    // day), so both SYSDATEs in a statement must read practically the same moment.
    EXPECT_NEAR(scalar("SELECT (SYSDATE + 1) - SYSDATE FROM DUAL").toDouble(), 1.0, 1e-9);
    // 1/24 has to be a fraction. With SQLite's integer division it would be 0, the comparison
    // would become SYSDATE < SYSDATE and the count 0.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUAL WHERE SYSDATE - 1/24 < SYSDATE"), Value(1));
}

TEST_F(SqliteRewrite, Sequences)
{
    script("CREATE SEQUENCE NORVA_MAT.SEQ_NOTA START WITH 100 INCREMENT BY 10;"
           "CREATE SEQUENCE NORVA_FIN.SEQ_TITULO;");
    // The first NEXTVAL gives the START WITH value itself, 100, not 110.
    run("INSERT INTO NORVA_MAT.NOTA_ENTRADA (ID, NOME) VALUES (NORVA_MAT.SEQ_NOTA.NEXTVAL, 'seq')");
    // Without its schema the name still finds the same sequence, so this row gets 100 + 10 = 110.
    run("INSERT INTO NORVA_MAT.NOTA_ENTRADA (ID, NOME) VALUES (SEQ_NOTA.NEXTVAL, 'seq')");
    EXPECT_EQ(column("SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE NOME = 'seq' ORDER BY ID"), (std::vector<Value>{100, 110}));
    // CURRVAL repeats the last number handed out and does not advance the sequence.
    EXPECT_EQ(scalar("SELECT NORVA_MAT.SEQ_NOTA.CURRVAL FROM DUAL"), Value(110));
    // With no options a sequence starts at 1, and its counter is independent of the other one.
    EXPECT_EQ(scalar("SELECT NORVA_FIN.SEQ_TITULO.NEXTVAL FROM DUAL"), Value(1));

    int code = 0;
    script("CREATE SEQUENCE NORVA_MAT.SEQ_NOVA");
    // CURRVAL has nothing to repeat until NEXTVAL has been called, so a new sequence answers with
    // Oracle's error 8002.
    EXPECT_NE(errorOf("SELECT NORVA_MAT.SEQ_NOVA.CURRVAL FROM DUAL", {}, &code), "");
    EXPECT_EQ(code, 8002);
    // A sequence that does not exist gives 2289, and the message has to name it.
    EXPECT_NE(errorOf("SELECT NORVA_MAT.NAO_HA.NEXTVAL FROM DUAL", {}, &code).find("NORVA_MAT.NAO_HA"), std::string::npos);
    EXPECT_EQ(code, 2289);
    EXPECT_THROW(exec("CREATE SEQUENCE NORVA_MAT.SEQ_NOTA"), DatabaseError);
    exec("DROP SEQUENCE NORVA_MAT.SEQ_NOVA");
    EXPECT_THROW(scalar("SELECT NORVA_MAT.SEQ_NOVA.NEXTVAL FROM DUAL"), DatabaseError);
}

TEST_F(SqliteRewrite, RownumLimitsTheRows)
{
    // ROWNUM counts rows as they are accepted. ROWNUM = 2 therefore gives nothing: the first
    // candidate is number 1, is refused, and no row ever becomes the second. The limit applies
    // before an aggregate, so MAX over the first row with ID > 2 is 3; a limit put after MAX would
    // give 5. It belongs to its own SELECT, so each branch of the UNION ALL yields one row, 1 and
    // 4, and the descending subquery is sorted before the outer limit takes 5.
    struct Case {
        const char* sql;
        std::vector<Value> params;
        std::vector<Value> ids;
    } cases[] = {
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ROWNUM <= 3 ORDER BY ID", {}, {1, 2, 3}},
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ROWNUM < 3 ORDER BY ID", {}, {1, 2}},
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ROWNUM = 1", {}, {1}},
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ROWNUM = 2", {}, {}},
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE 2 >= ROWNUM", {}, {1, 2}},
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ROWNUM <= :n", {4}, {1, 2, 3, 4}},
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ID > 1 AND ROWNUM <= 2 AND VALOR < 100", {}, {2, 3}},
        {"SELECT ID FROM (SELECT ID FROM NORVA_MAT.NOTA_ENTRADA ORDER BY ID DESC) WHERE ROWNUM = 1", {}, {5}},
        {"SELECT (SELECT MAX(n.ID) FROM NORVA_MAT.NOTA_ENTRADA n WHERE ROWNUM = 1 AND n.ID > 2) FROM DUAL", {}, {3}},
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ROWNUM = 1 "
         "UNION ALL SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ID > 3 AND ROWNUM < 2", {}, {1, 4}},
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ID BETWEEN 2 AND 4 AND ROWNUM <= 5 ORDER BY ID", {}, {2, 3, 4}},
        {"SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ROWNUM > 0 AND ID = 2", {}, {2}},
    };
    for (const Case& c : cases) EXPECT_EQ(column(c.sql, c.params), c.ids) << c.sql;
    // SQLite has no FOR UPDATE clause; the whole tail, column list and NOWAIT included, must
    // vanish without changing the result.
    EXPECT_EQ(column("SELECT ID FROM NORVA_MAT.NOTA_ENTRADA WHERE ID = 2 FOR UPDATE OF VALOR NOWAIT"), std::vector<Value>{2});
    // In the select list ROWNUM is a running number rather than a limit.
    EXPECT_EQ(rows("SELECT ROWNUM, NOME FROM NORVA_MAT.NOTA_ENTRADA WHERE ID < 3 ORDER BY ID"),
              (std::vector<Row>{{1, "um"}, {2, "dois"}}));
}

TEST_F(SqliteRewrite, OuterJoinMarkerBecomesLeftJoin)
{
    // Note 1 has two titles and gives two rows; note 2 has none and still appears, with a null. In
    // the second case the TIPO test must go into the join: note 3 has only a 'P' title, so it
    // comes out with a null, whereas the same test in the WHERE would remove the note altogether.
    struct Case {
        const char* sql;
        std::vector<Row> rows;
    } cases[] = {
        {"SELECT n.ID, t.ID FROM NORVA_MAT.NOTA_ENTRADA n, NORVA_FIN.TITULO t "
         "WHERE n.ID = t.NOTA(+) AND n.ID <= 3 ORDER BY 1, 2",
         {{1, 100}, {1, 101}, {2, Value()}, {3, 102}}},
        // The optional table written first, its extra condition inside the join.
        {"SELECT n.ID, t.ID FROM NORVA_FIN.TITULO t, NORVA_MAT.NOTA_ENTRADA n "
         "WHERE t.NOTA(+) = n.ID AND t.TIPO(+) = 'R' AND n.ID IN (1, 3) ORDER BY 1",
         {{1, 101}, {3, Value()}}},
        // Without aliases the table names qualify the columns.
        {"SELECT nota_entrada.id, titulo.tipo FROM norva_mat.nota_entrada, norva_fin.titulo "
         "WHERE nota_entrada.id = titulo.nota (+) AND nota_entrada.id = 2",
         {{2, Value()}}},
    };
    for (const Case& c : cases) EXPECT_EQ(rows(c.sql), c.rows) << c.sql;

    // One condition marks both t and u as optional, which no single left join can express, so it
    // is refused with Oracle's own error number.
    EXPECT_NE(errorOf("SELECT 1 FROM NORVA_MAT.NOTA_ENTRADA n, NORVA_FIN.TITULO t, NORVA_FIN.TITULO u "
                      "WHERE n.ID = t.NOTA(+) + u.ID(+)")
                  .find("ORA-01468"),
              std::string::npos);
    // A marker on an unqualified column with only one table in the FROM is an error that quotes
    // the marker, not something dropped silently.
    EXPECT_NE(errorOf("SELECT 1 FROM NORVA_MAT.NOTA_ENTRADA n WHERE n.ID = ID(+)").find("(+)"), std::string::npos);
}

TEST_F(SqliteRewrite, ConcatenationAndDivisionKeepOracleMeaning)
{
    // NULL joins as empty text, yet NULL || NULL is still null, so NVL replaces it. Numbers print
    // the Oracle way: 10 rather than SQLite's 10.0, and 0.25 as ,25. Precedence differs too, since
    // SQLite binds || tighter than arithmetic: 'a' || ID / 4 must mean 'a' || (1 / 4), and ID - 1
    // || '' must mean (1 - 1) || '', the text "0".
    struct Case {
        const char* expr;
        Value expected;
    } cases[] = {
        {"NOME || '/' || VALOR", "um/10"},
        {"'[' || CASE WHEN ID = 1 THEN 'a' || NULL END || ']'", "[a]"},
        {"NVL(NULL || NULL, 'vazio')", "vazio"},
        {"LENGTH(NOME || 'xy')", 4},
        {"-ID || 'x'", "-1x"},
        {"VALOR / 4", 2.5},
        {"VALOR / 4 / 5", 0.5},
        {"(VALOR + 5) / 2 * 2", 15.0},
        {"'a' || ID / 4", "a,25"},
        {"ID - 1 || ''", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar(std::string("SELECT ") + c.expr + " FROM NORVA_MAT.NOTA_ENTRADA WHERE ID = 1"), c.expected) << c.expr;
    // Comment marks inside a literal are text; taking them for comments would cut the statement
    // off in the middle of the string.
    EXPECT_EQ(scalar("SELECT 'it''s' || ' -- not a comment /* */' FROM DUAL"), Value("it's -- not a comment /* */"));
    // In q'[...]' the apostrophe needs no doubling. The literal has to end at ]' for :p after it
    // to be seen as a parameter.
    EXPECT_EQ(scalar("SELECT q'[a'b]' || :p FROM DUAL", {"c"}), Value("a'bc"));
}

TEST_F(SqliteRewrite, ParametersAreBoundByPositionOfFirstAppearance)
{
    // Names match whatever their case, so :Id and :id share slot 0 under the spelling seen first,
    // and the name inside the comment takes no slot.
    auto st = conn->prepare("SELECT NOME FROM NORVA_MAT.NOTA_ENTRADA WHERE ID = :Id OR (ID = :outro AND :id > 0) "
                            "-- :comentario\n ORDER BY ID");
    ASSERT_EQ(st->parameters(), (std::vector<std::string>{"Id", "outro"}));
    // Slot 0 fills both places: ID = 2, or ID = 3 while 2 > 0, which gives two rows.
    st->bind(0, 2);
    st->bind(1, 3);
    st->execute();
    std::vector<Value> names;
    while (st->fetch()) names.push_back(st->value(0));
    EXPECT_EQ(names, (std::vector<Value>{"dois", "tres"}));
    // Re-executed with new values after reset.
    st->reset();
    st->bind(0, 5);
    // No row has ID 0, so only the first half of the OR can match.
    st->bind(1, 0);
    st->execute();
    ASSERT_TRUE(st->fetch());
    EXPECT_EQ(st->value(0), Value("cinco"));
    // Colons inside a literal start no parameter, so the single value goes to :x.
    EXPECT_EQ(scalar("SELECT 'a::b' || :x FROM DUAL", {"c"}), Value("a::bc"));
}

TEST_F(SqliteRewrite, RewritesOnceForEachDistinctText)
{
    const std::string sql = "SELECT NOME FROM NORVA_MAT.NOTA_ENTRADA WHERE ID = :id";
    // This first use pays for the rewrite, so the count taken next is the baseline for the
    // repeats.
    conn->prepare(sql);
    const std::uint64_t before = sqlite::rewriteCount(*conn);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scalar(sql, {1}), Value("um"));
    EXPECT_EQ(sqlite::rewriteCount(*conn), before);
    // The lookup goes by exact text: one trailing space makes it another statement and costs one
    // more rewrite.
    conn->prepare(sql + " ");
    EXPECT_EQ(sqlite::rewriteCount(*conn), before + 1);
}

TEST_F(SqliteRewrite, StatementsCutShortFailClearly)
{
    // Each text stops before it names an object, some with a comment where the name would be. The
    // parser must notice the end instead of reading past it.
    for (const char* sql : {"DROP", "DROP -- nothing more", "DROP /* x */", "TRUNCATE", "TRUNCATE TABLE", "DROP TABLE",
                            "DROP SEQUENCE", "DROP TABLE IF EXISTS"}) {
        int code = 0;
        const std::string err = errorOf(sql, {}, &code);
        // rfind with position 0 only matches at the start, so the message has to begin with the
        // Oracle number.
        EXPECT_EQ(err.rfind("ORA-00900", 0), 0u) << sql << " gave: " << err;
        EXPECT_EQ(code, 900) << sql;
    }
    // None of the failed statements touched the data.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA").toInt64(), 5);
}

TEST_F(SqliteRewrite, ScriptsWithOracleDdl)
{
    // Semicolons inside the comment and the quoted text must not split the script, SET and PROMPT
    // are SQL*Plus commands rather than SQL, and a slash alone on its line ends what stands before
    // it. The foreign key refers to a table this test never creates, and the rows must still go
    // in.
    script(R"(
        -- a comment; with a semicolon
        SET DEFINE OFF
        PROMPT creating tables
        CREATE TABLE NORVA_NFE.PARAMETROS (
            EMPRESA   NUMBER(5)          NOT NULL ENABLE,
            SERIE     VARCHAR2(3 BYTE)   DEFAULT '1',
            OBS       VARCHAR2(200 CHAR),
            CRIADO    DATE               DEFAULT SYSDATE NOT NULL,
            CRIADOR   VARCHAR2(30)       DEFAULT USER,
            XML       CLOB,
            LOGO      BLOB,
            ANTIGO    LONG,
            ATIVO     CHAR(1)            DEFAULT 'S' CHECK (ATIVO IN ('S', 'N')),
            CONSTRAINT PK_PARAMETROS PRIMARY KEY (EMPRESA) USING INDEX TABLESPACE NORVA_IDX
        ) TABLESPACE NORVA_DADOS PCTFREE 10;
        COMMENT ON TABLE NORVA_NFE.PARAMETROS IS 'it''s; parameters';
        CREATE UNIQUE INDEX NORVA_NFE.IX_PARAMETROS ON NORVA_NFE.PARAMETROS (SERIE) TABLESPACE NORVA_IDX;
        ALTER TABLE NORVA_NFE.PARAMETROS ADD (VERSAO NUMBER(3), MODELO VARCHAR2(2));
        ALTER TABLE NORVA_NFE.PARAMETROS ADD CONSTRAINT FK_X FOREIGN KEY (EMPRESA) REFERENCES NORVA.EMPRESA (ID);
        CREATE OR REPLACE VIEW NORVA_NFE.V_PARAMETROS AS SELECT EMPRESA, SERIE || '-' || MODELO SERIE_MODELO
            FROM NORVA_NFE.PARAMETROS WITH READ ONLY;
        CREATE OR REPLACE VIEW NORVA_NFE.V_PARAMETROS AS SELECT EMPRESA, SERIE || '/' || MODELO SERIE_MODELO
            FROM NORVA_NFE.PARAMETROS;
        CREATE SEQUENCE NORVA_NFE.SEQ_LOTE START WITH 1 INCREMENT BY 1 NOCACHE NOCYCLE;
        BEGIN
            INSERT INTO NORVA_NFE.PARAMETROS (EMPRESA, MODELO) VALUES (1, '55');
        END;
        /
        INSERT INTO NORVA_NFE.PARAMETROS (EMPRESA, SERIE, MODELO, VERSAO) VALUES (2, '2', '65', 4)
        /
    )");
    // The slash shows that the second CREATE OR REPLACE won over the first, which used a dash. Row
    // 1 gave no SERIE, so its 1 is the column default.
    EXPECT_EQ(rows("SELECT EMPRESA, SERIE_MODELO FROM NORVA_NFE.V_PARAMETROS ORDER BY 1"),
              (std::vector<Row>{{1, "1/55"}, {2, "2/65"}}));
    // Three defaults at work: the literal, the connection's user, and today's date, which is 0
    // days from SYSDATE once both are truncated.
    EXPECT_EQ(rows("SELECT ATIVO, CRIADOR, TRUNC(CRIADO) - TRUNC(SYSDATE) FROM NORVA_NFE.PARAMETROS WHERE EMPRESA = 1"),
              (std::vector<Row>{{"S", "NORVA$ADMIN", 0}}));
    EXPECT_THROW(exec("INSERT INTO NORVA_NFE.PARAMETROS (EMPRESA, ATIVO) VALUES (3, 'X')"), DatabaseError);
    // Company 1 already holds SERIE '1' by default, so it is the unique index that refuses this
    // row.
    EXPECT_THROW(exec("INSERT INTO NORVA_NFE.PARAMETROS (EMPRESA, SERIE) VALUES (3, '1')"), DatabaseError);

    // These are the types as SQLite stores them: NUMBER becomes REAL, LONG becomes CLOB, and the
    // BYTE or CHAR after a length is dropped. VERSAO and MODELO at the end come from a single ADD
    // with a list, where SQLite's ALTER TABLE adds one column at a time.
    std::vector<Row> types = rows("SELECT name, type FROM pragma_table_info('NORVA_NFE.PARAMETROS') ORDER BY cid");
    EXPECT_EQ(types, (std::vector<Row>{{"EMPRESA", "REAL"}, {"SERIE", "VARCHAR2(3)"}, {"OBS", "VARCHAR2(200)"},
                                       {"CRIADO", "DATE"}, {"CRIADOR", "VARCHAR2(30)"}, {"XML", "CLOB"},
                                       {"LOGO", "BLOB"}, {"ANTIGO", "CLOB"}, {"ATIVO", "CHAR(1)"},
                                       {"VERSAO", "REAL"}, {"MODELO", "VARCHAR2(2)"}}));
    EXPECT_EQ(scalar("SELECT NORVA_NFE.SEQ_LOTE.NEXTVAL FROM DUAL"), Value(1));
    // SQLite has no TRUNCATE statement; what counts is that the table stays and its rows go.
    exec("TRUNCATE TABLE NORVA_NFE.PARAMETROS");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_NFE.PARAMETROS"), Value(0));
    exec("DROP TABLE NORVA_NFE.PARAMETROS CASCADE CONSTRAINTS PURGE");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'NORVA_NFE.PARAMETROS'"), Value(0));
    // SQLite's own spellings pass too.
    for (int i = 0; i < 2; ++i) exec("CREATE TEMP TABLE IF NOT EXISTS SESSAO (NOME VARCHAR2(60) PRIMARY KEY, VALOR)");
    exec("DROP TABLE IF EXISTS NORVA_NFE.NAO_HA");
}

}  // namespace
}  // namespace sqlitetest
