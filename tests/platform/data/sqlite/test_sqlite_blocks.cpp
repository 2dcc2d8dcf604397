// Anonymous PL/SQL blocks and package functions dispatched to C++ routines.

#include "SqliteTestSupport.h"

namespace sqlitetest {
namespace {

// Each test gets an empty LOG table and a set of C++ routines that record their calls, compute,
// fail or commit. The tests then look at the recorded calls, the out values and the rows left in
// LOG.
class SqliteBlocks : public SqliteTest {
protected:
    // Routines are registered under their full upper case names; the tests also call them in lower
    // case and without the schema. The lambdas that capture this write to the fixture's fields, so
    // they must not outlive it.
    SqliteBlocks()
    {
        script("CREATE TABLE NORVA_MAT.LOG (ID NUMBER(10) PRIMARY KEY, TEXTO VARCHAR2(100))");
        Routines& r = conn->routines();
        r.add("NORVA.PKG_NORVA.SET_EMPRESA", [this](RoutineCall& c) { empresa = c.arg(0); });
        r.add("NORVA.SET_NLS_PARAMETERS", [this](RoutineCall&) { ++nlsCalls; });
        r.add("NORVA.PKG_CALC.SOMA", [](RoutineCall& c) { c.result = c.arg(0).toDouble() + c.arg(1).toDouble(); });
        r.add("NORVA.PKG_CALC.DIVIDE", [](RoutineCall& c) {
            // Writing to c.args is how a routine hands back out values: 17 and 5 give 3 in the
            // third argument and 2 in the fourth. A call with fewer than four arguments makes at()
            // throw.
            const auto a = c.arg(0).toInt64(), b = c.arg(1).toInt64();
            c.args.at(2) = a / b;
            c.args.at(3) = a % b;
        });
        r.add("NORVA.PKG_LOG.REGISTRA", [this](RoutineCall& c) { logged.push_back(c.args); });
        r.add("NORVA.PKG_ERRO.MENSAGEM_ERRO", [](RoutineCall& c) { c.result = "Erro " + c.arg(0).toString().toStdString(); });
        // The positive number 20001 reaches the caller as "ORA-20001: ..." with code() 20001.
        r.add("NORVA.PKG_ERRO.FALHA", [](RoutineCall&) { DatabaseError::raise(20001, "texto da falha"); });
        r.add("NORVA.PKG_ERRO.ABORTA", [](RoutineCall&) { throw Abort(); });
        // Commits through the connection of the call itself, which ends the transaction while the
        // calling block is still running.
        r.add("NORVA.PKG_TX.FECHA", [](RoutineCall& c) { c.connection.commit(); });
    }

    // The index counts parameters from zero in order of first appearance, in and out ones alike.
    Value out(const std::string& sql, const std::vector<Value>& params, std::size_t index)
    {
        return run(sql, params)->outValue(index);
    }

    Value count() { return scalar("SELECT COUNT(*) FROM NORVA_MAT.LOG"); }
    // Sorted by ID, so expected lists are in key order and not in the order of insertion.
    std::vector<Value> ids() { return column("SELECT ID FROM NORVA_MAT.LOG ORDER BY ID"); }

    Value empresa;
    int nlsCalls = 0;
    std::vector<std::vector<Value>> logged;
};

TEST_F(SqliteBlocks, CallsAProcedure)
{
    run("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;", {7});
    EXPECT_EQ(empresa, Value(7));
    // The schema may be left out and case does not matter: this must reach the same routine as the
    // full name above.
    run("begin pkg_norva.set_empresa(8); end;");
    EXPECT_EQ(empresa, Value(8));
    run("CALL NORVA.PKG_NORVA.SET_EMPRESA(9)");
    EXPECT_EQ(empresa, Value(9));
    // A procedure without arguments is called without parentheses.
    run("BEGIN NORVA.SET_NLS_PARAMETERS; END;");
    EXPECT_EQ(nlsCalls, 1);
}

TEST_F(SqliteBlocks, SeveralCallsAndDmlInOneBlock)
{
    // :empresa appears three times but is bound once, so the single value 3 must serve the calls
    // and the INSERT alike. The arguments of REGISTRA are SQL expressions that have to be
    // evaluated before the routine sees them.
    auto st = run(R"(
        BEGIN
          NORVA.PKG_NORVA.SET_EMPRESA(:empresa);
          INSERT INTO NORVA_MAT.LOG (ID, TEXTO) VALUES (1, 'empresa ' || :empresa);
          NULL;
          UPDATE NORVA_MAT.LOG SET TEXTO = UPPER(TEXTO) WHERE ID = 1;
          NORVA.PKG_LOG.REGISTRA('n=' || :empresa, SYSDATE, NULL, TO_DATE('01/02/2026', 'DD/MM/YYYY'));
        END;)",
                  {3});
    EXPECT_EQ(empresa, Value(3));
    // One row inserted plus one row updated; the procedure calls and NULL add nothing.
    EXPECT_EQ(st->rowsAffected(), 2);
    // UPPER has run on the row inserted two statements earlier, so statements of a block see each
    // other's work.
    EXPECT_EQ(scalar("SELECT TEXTO FROM NORVA_MAT.LOG"), Value("EMPRESA 3"));
    ASSERT_EQ(logged.size(), 1u);
    ASSERT_EQ(logged[0].size(), 4u);
    EXPECT_EQ(logged[0][0], Value("n=3"));
    EXPECT_TRUE(logged[0][1].isDate());
    EXPECT_TRUE(logged[0][2].isNull());
    EXPECT_EQ(logged[0][3], date(2026, 2, 1));
}

TEST_F(SqliteBlocks, OutParametersAndAssignments)
{
    auto st = run("BEGIN NORVA.PKG_CALC.DIVIDE(:a, :b, :q, :r); END;", {17, 5, Value(), Value()});
    EXPECT_EQ(st->outValue(2), Value(3));
    EXPECT_EQ(st->outValue(3), Value(2));
    // An argument the routine leaves alone keeps the value that was bound.
    EXPECT_EQ(st->outValue(0), Value(17));
    // A literal in an out position is simply not written back.
    EXPECT_EQ(out("BEGIN NORVA.PKG_CALC.DIVIDE(7, 2, :q, 0); END;", {Value()}, 0), Value(3));

    // The parameters are numbered res 0, a 1, dobro 2. The second assignment reads what the first
    // one wrote: 3 + 2 = 5, then 5 * 2 = 10, although :res was bound as null.
    st = run("BEGIN :res := NORVA.PKG_CALC.SOMA(:a, 2); :dobro := :res * 2; END;", {Value(), 3, Value()});
    EXPECT_EQ(st->outValue(0), Value(5.0));
    EXPECT_EQ(st->outValue(2), Value(10.0));
    // Named arguments are matched to the routine's positions here: 1 + 10 = 11.
    EXPECT_EQ(out("BEGIN :res := norva.pkg_calc.soma(a => :a, b => 10); END;", {Value(), 1}, 0), Value(11.0));
    // Adding a number to a date must still give a date, not a plain number of days.
    EXPECT_EQ(out("BEGIN :d := TRUNC(SYSDATE) + 1; END;", {Value()}, 0).isDate(), true);
}

TEST_F(SqliteBlocks, PackageFunctionsInQueries)
{
    auto st = run("select norva.pkg_erro.mensagem_erro(:1) mensagem from dual", {5});
    ASSERT_TRUE(st->fetch());
    // The alias was written in lower case; column names are reported in upper case.
    EXPECT_EQ(st->column(0).name, "MENSAGEM");
    EXPECT_EQ(st->value(0), Value("Erro 5"));
    // LOG has no rows in this test, so the first branch yields nothing and the one value comes
    // from DUAL: 1 + 1 = 2. The call must still resolve in both branches, with and without the
    // schema.
    EXPECT_EQ(scalar("SELECT PKG_CALC.SOMA(ID, 0.5) FROM NORVA_MAT.LOG UNION ALL SELECT NORVA.PKG_CALC.SOMA(1, 1) FROM DUAL"),
              Value(2.0));
}

TEST_F(SqliteBlocks, OracleErrorsReachTheCallerUnchanged)
{
    // The same failure raised from a block, from a select list and from a WHERE clause, with and
    // without parentheses, must give the same text and code.
    for (const char* sql : {"BEGIN NORVA.PKG_ERRO.FALHA; END;", "SELECT NORVA.PKG_ERRO.FALHA FROM DUAL",
                            "SELECT 1 FROM DUAL WHERE NORVA.PKG_ERRO.FALHA() IS NULL"}) {
        try {
            rows(sql);
            // Reached only when the statement ran through; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error from " << sql;
        } catch (const DatabaseError& e) {
            EXPECT_STREQ(e.what(), "ORA-20001: texto da falha") << sql;
            EXPECT_EQ(e.code(), 20001);
        }
    }
    // The SQL side passes a negative number, while code() reports it without the sign. The message
    // is an expression, joined with the bound value before the error is raised.
    int code = 0;
    EXPECT_EQ(errorOf("BEGIN RAISE_APPLICATION_ERROR(-20002, 'sem saldo: ' || :x); END;", {"C1"}, &code),
              "ORA-20002: sem saldo: C1");
    EXPECT_EQ(code, 20002);
    // Any exception of a routine keeps its type, the silent one included.
    EXPECT_THROW(rows("SELECT NORVA.PKG_ERRO.ABORTA() FROM DUAL"), Abort);
    EXPECT_THROW(run("BEGIN NORVA.PKG_ERRO.ABORTA; END;"), Abort);
}

TEST_F(SqliteBlocks, UnknownRoutinesAreNamed)
{
    int code = 0;
    // The message names the routine in upper case and quotes; 6550 is Oracle's code for a block
    // that does not compile.
    EXPECT_NE(errorOf("BEGIN NORVA.PKG_X.Y(1); END;", {}, &code).find("'NORVA.PKG_X.Y' must be declared"), std::string::npos);
    EXPECT_EQ(code, 6550);
    EXPECT_NE(errorOf("SELECT norva.pkg_x.y(1) FROM DUAL").find("NORVA.PKG_X.Y"), std::string::npos);
}

TEST_F(SqliteBlocks, CommitOrRollbackInsideABlockEndsTheTransaction)
{
    conn->begin();
    exec("INSERT INTO NORVA_MAT.LOG VALUES (1, 'a')");
    run("BEGIN NORVA.PKG_TX.FECHA; END;");
    EXPECT_FALSE(conn->inTransaction());
    // The routine has already committed, so this rollback has nothing to undo and row 1 must still
    // be counted below.
    conn->rollback();
    EXPECT_EQ(count(), Value(1));

    conn->begin();
    exec("INSERT INTO NORVA_MAT.LOG VALUES (2, 'b')");
    // ROLLBACK takes back row 3 from the block and also row 2, which the caller inserted before
    // it. Only row 1 from the first part remains.
    run("BEGIN INSERT INTO NORVA_MAT.LOG VALUES (3, 'c'); ROLLBACK; END;");
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(count(), Value(1));

    // Without a transaction a block commits as it ends.
    run("BEGIN INSERT INTO NORVA_MAT.LOG VALUES (4, 'd'); END;");
    EXPECT_FALSE(conn->inTransaction());
    // A late rollback shows that row 4 was really committed; rows 1 and 4 make the count of 2.
    conn->rollback();
    EXPECT_EQ(count(), Value(2));
}

TEST_F(SqliteBlocks, AFailingBlockLeavesNothingHalfApplied)
{
    // Both inserts succeed before the routine fails, so there is work to undo.
    const std::string failing = "BEGIN INSERT INTO NORVA_MAT.LOG VALUES (1, 'a'); INSERT INTO NORVA_MAT.LOG VALUES (2, 'b'); "
                                "NORVA.PKG_ERRO.FALHA; END;";
    EXPECT_THROW(run(failing), DatabaseError);
    EXPECT_EQ(count(), Value(0));
    EXPECT_FALSE(conn->inTransaction());

    // In the caller's transaction: the block's part goes, the caller's stays.
    conn->begin();
    exec("INSERT INTO NORVA_MAT.LOG VALUES (10, 'antes')");
    EXPECT_THROW(run(failing), DatabaseError);
    // The failure must not end a transaction that the block did not open; the caller still decides
    // on row 10.
    EXPECT_TRUE(conn->inTransaction());
    EXPECT_EQ(column("SELECT ID FROM NORVA_MAT.LOG"), std::vector<Value>{10});
    // Row 11 goes in, then the second 10 breaks the primary key. An error from a statement must
    // undo the block just as one from a routine does.
    EXPECT_THROW(run("BEGIN INSERT INTO NORVA_MAT.LOG VALUES (11, 'x'); INSERT INTO NORVA_MAT.LOG VALUES (10, 'dup'); END;"),
                 DatabaseError);
    EXPECT_EQ(column("SELECT ID FROM NORVA_MAT.LOG"), std::vector<Value>{10});
    // The error text has to quote the statement that failed, not merely the start of the block.
    const std::string dup = errorOf("BEGIN NULL;\n INSERT INTO NORVA_MAT.LOG VALUES (10, 'dup'); END;");
    EXPECT_NE(dup.find("INSERT INTO NORVA_MAT.LOG VALUES (10, 'dup')"), std::string::npos) << dup;
    conn->commit();

    // What the block committed stays; what it did after the COMMIT goes.
    EXPECT_THROW(run("BEGIN INSERT INTO NORVA_MAT.LOG VALUES (20, 'a'); COMMIT; INSERT INTO NORVA_MAT.LOG VALUES (21, 'b'); "
                     "NORVA.PKG_ERRO.FALHA; END;"),
                 DatabaseError);
    // Row 20 was committed inside the block, so the later failure can only take row 21.
    EXPECT_EQ(column("SELECT ID FROM NORVA_MAT.LOG ORDER BY ID"), (std::vector<Value>{10, 20}));
}

TEST_F(SqliteBlocks, SelectIntoLocalsAndOthersHandler)
{
    exec("INSERT INTO NORVA_MAT.LOG VALUES (1, 'a')");
    exec("INSERT INTO NORVA_MAT.LOG VALUES (2, 'b')");
    // The query reads v and then writes it: 2 rows + 1 = 3, and 3 * 10 = 30.
    EXPECT_EQ(out("DECLARE v NUMBER := 1; BEGIN SELECT COUNT(*) + v INTO v FROM NORVA_MAT.LOG; :n := v * 10; END;",
                  {Value()}, 0),
              Value(30));
    // INTO targets are parameters too and take positions 0 and 1, which puts :id at 2.
    auto st = run("BEGIN SELECT TEXTO, ID INTO :t, :i FROM NORVA_MAT.LOG WHERE ID = :id; END;", {Value(), Value(), 2});
    EXPECT_EQ(st->outValue(0), Value("b"));
    EXPECT_EQ(st->outValue(1), Value(2));
    int code = 0;
    // SELECT INTO needs exactly one row: none gives 1403, and the two rows of the next query give
    // 1422.
    errorOf("BEGIN SELECT TEXTO INTO :t FROM NORVA_MAT.LOG WHERE ID = 0; END;", {Value()}, &code);
    EXPECT_EQ(code, 1403);
    errorOf("BEGIN SELECT TEXTO INTO :t FROM NORVA_MAT.LOG; END;", {Value()}, &code);
    EXPECT_EQ(code, 1422);

    EXPECT_EQ(out("BEGIN NORVA.PKG_ERRO.FALHA; EXCEPTION WHEN OTHERS THEN :msg := 'tratado'; END;", {Value()}, 0),
              Value("tratado"));
    // A bare RAISE passes on the error being handled, with its text unchanged.
    EXPECT_EQ(errorOf("BEGIN NORVA.PKG_ERRO.FALHA; EXCEPTION WHEN OTHERS THEN RAISE; END;"), "ORA-20001: texto da falha");
}

// The spaces on both sides let the pieces be joined with keywords such as BEGIN and END. ID is the
// primary key, so inserting the same id twice is also a way to make a block fail.
std::string insert(int id) { return " INSERT INTO NORVA_MAT.LOG VALUES (" + std::to_string(id) + ", 'x'); "; }

const std::string kFail = " NORVA.PKG_ERRO.FALHA; ";

TEST_F(SqliteBlocks, NestedBlocksUndoOnlyTheirOwnWork)
{
    // A failure undoes the block it happens in, back to that block's own start, and then its
    // handler runs. In the first case 2 goes, 1 stays and 3 is still inserted, giving {1, 3}. A
    // block without a handler passes the failure outwards, and there the enclosing block loses its
    // work as well. COMMIT sets a new floor: nothing before it can be undone, so {1, 2, 4} keeps
    // both rows inserted before it.
    struct Case {
        const char* what;
        std::string block;
        std::vector<Value> ids;
        int code;   // what the block raises, 0 when it runs
    } cases[] = {
        {"the inner handler takes the failure and the outer block goes on",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + kFail + "EXCEPTION WHEN OTHERS THEN NULL; END;" + insert(3) + "END;",
         {1, 3}, 0},
        {"what the handler does stays",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + kFail + "EXCEPTION WHEN OTHERS THEN" + insert(4) + "END;" + insert(3) + "END;",
         {1, 3, 4}, 0},
        {"a failing statement",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + insert(1) + "EXCEPTION WHEN OTHERS THEN NULL; END;" + insert(3) + "END;",
         {1, 3}, 0},
        {"a division by zero",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + insert(0) + "UPDATE NORVA_MAT.LOG SET ID = 1 / ID; "
         "EXCEPTION WHEN OTHERS THEN NULL; END;" + insert(3) + "END;",
         {1, 3}, 0},
        {"a block that succeeds, with its name after END",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + "EXCEPTION WHEN OTHERS THEN" + insert(4) + "END interno;" + insert(3) + "END;",
         {1, 2, 3}, 0},
        {"no inner handler: the outer handler takes it",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + kFail + "END;" + insert(3) + "EXCEPTION WHEN OTHERS THEN" + insert(5) + "END;",
         {1, 5}, 0},
        {"RAISE in the inner handler undoes the handler too",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + kFail + "EXCEPTION WHEN OTHERS THEN" + insert(4) + "RAISE; END;" + insert(3)
             + "EXCEPTION WHEN OTHERS THEN" + insert(5) + "END;",
         {1, 5}, 0},
        {"no handler anywhere: nothing stays",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + kFail + "END;" + insert(3) + "END;", {}, 20001},
        {"three levels",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + "BEGIN" + insert(3) + kFail + "END; EXCEPTION WHEN OTHERS THEN NULL; END;"
             + insert(4) + "END;",
         {1, 4}, 0},
        {"a block inside a handler",
         "BEGIN" + kFail + "EXCEPTION WHEN OTHERS THEN BEGIN" + insert(6) + kFail + "EXCEPTION WHEN OTHERS THEN NULL; END;"
             + insert(7) + "END;",
         {7}, 0},
        {"a COMMIT in the inner block keeps what came before it",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + "COMMIT;" + insert(3) + kFail + "EXCEPTION WHEN OTHERS THEN NULL; END;"
             + insert(4) + "END;",
         {1, 2, 4}, 0},
        {"a COMMIT in the inner block, then an unhandled failure",
         "BEGIN" + insert(1) + "BEGIN" + insert(2) + "COMMIT;" + insert(3) + kFail + "END;" + insert(4) + "END;", {1, 2}, 20001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows committed by one case would otherwise clash with the ids of the next.
        exec("DELETE FROM NORVA_MAT.LOG");
        // Stays 0 when the block runs without an error, which is what the table expects for
        // handled failures.
        int code = 0;
        const std::string err = errorOf(c.block, {}, &code);
        if (c.code == 0) {
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(ids(), c.ids);
        // Holds for failing blocks and for those with a COMMIT too: a transaction left open would
        // leak into the next case.
        EXPECT_FALSE(conn->inTransaction());
    }
}

TEST_F(SqliteBlocks, NestedBlocksInTheCallersTransactionAndInScripts)
{
    conn->begin();
    exec("INSERT INTO NORVA_MAT.LOG VALUES (10, 'antes')");
    auto st = run("BEGIN" + insert(1) + "BEGIN" + insert(2) + kFail + "EXCEPTION WHEN OTHERS THEN NULL; END;" + insert(3) + "END;");
    // Rows 1 and 3 count; the insert of 2 was undone and must not be included.
    EXPECT_EQ(st->rowsAffected(), 2);
    EXPECT_TRUE(conn->inTransaction());
    EXPECT_EQ(ids(), (std::vector<Value>{1, 3, 10}));
    // The block ran inside the caller's transaction, so its rows disappear along with row 10.
    conn->rollback();
    EXPECT_EQ(count(), Value(0));

    // The script must be split at the END that closes the outer block, not at an inner END or
    // semicolon. The first block is followed directly by a statement, the second by a slash on its
    // own line. Row 1 is undone by its handler, leaving 2 and 3.
    script("BEGIN BEGIN" + insert(1) + kFail + "EXCEPTION WHEN OTHERS THEN NULL; END; END;\n" + insert(2) + "\n"
           "BEGIN\n  BEGIN" + insert(3) + "END;\nEND;\n/\n");
    EXPECT_EQ(ids(), (std::vector<Value>{2, 3}));

    // A handled failure inside a block: the out values set before it stay set.
    EXPECT_EQ(out("BEGIN :n := 1; BEGIN :n := 2; :n := 10 / 0; EXCEPTION WHEN OTHERS THEN :m := :n; END; END;",
                  {Value(), Value()}, 1),
              Value(2));
}

TEST_F(SqliteBlocks, BlocksNotUnderstoodFailWithTheirFirstLine)
{
    // Unsupported constructs must be refused with an error that quotes the block's first line, so
    // that the caller can find it. The later cases show that this also holds for loops, for a
    // nested DECLARE and for an IF inside an inner block.
    const std::string err = errorOf("BEGIN IF :x = 1 THEN\n NULL;\n END IF; END;", {1});
    EXPECT_NE(err.find("not supported"), std::string::npos) << err;
    EXPECT_NE(err.find("BEGIN IF :x = 1 THEN"), std::string::npos) << err;
    EXPECT_NE(errorOf("BEGIN FOR r IN (SELECT 1 FROM DUAL) LOOP NULL; END LOOP; END;").find("not supported"), std::string::npos);
    EXPECT_NE(errorOf("BEGIN DECLARE v NUMBER; BEGIN NULL; END; END;").find("not supported"), std::string::npos);
    EXPECT_NE(errorOf("BEGIN BEGIN IF 1 = 1 THEN NULL; END IF; END; END;").find("not supported"), std::string::npos);
    int code = 0;
    // One END is missing for the two BEGINs, which counts as a compile error and not as an
    // unsupported block.
    errorOf("BEGIN BEGIN NULL; END;", {}, &code);
    EXPECT_EQ(code, 6550);
}

}  // namespace
}  // namespace sqlitetest
