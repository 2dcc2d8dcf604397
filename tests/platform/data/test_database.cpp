// The database object: connecting, adopting a handle, transactions and stored procedures.
#include "DataFixture.h"

#include "platform/data/StoredProc.h"

using namespace testdata;

using DatabaseTest = DataFixture;

// Exercises Database: lookup by name, the life of its connection, transactions, and the routines
// run through it. Tests on the fixture use its db and conn, with exec to change PRODUTO and scalar
// to read it back, while the connect test builds Database objects of its own over in-memory SQLite
// so that it controls the factory and the handle. Routines are C++ lambdas registered on the
// connection, which has to happen before a block or a StoredProc calls them by their full name.
TEST_F(DatabaseTest, FoundByNameAndParametersAsLines) {
    EXPECT_EQ(Database::find("data_base"), &db);
    EXPECT_EQ(Database::find("outro"), nullptr);
    // One "name=value" text per entry. Asking for "language" finds LANGUAGE=3, so case is ignored
    // in names, and a name may hold a space. An entry with no value and a name not listed both
    // answer "", so a caller cannot tell them apart.
    db.Params = {"LANGUAGE=3", "DEFAULT COMPANY=12", "VAZIO="};
    EXPECT_EQ(db.ParamValue("language"), "3");
    EXPECT_EQ(db.ParamValue("DEFAULT COMPANY"), "12");
    EXPECT_EQ(db.ParamValue("VAZIO"), "");
    EXPECT_EQ(db.ParamValue("NADA"), "");
}

TEST(DatabaseConnect, ConnectsByItselfAndRunsAfterConnectOnlyThen) {
    Database db("Proprio");
    int connects = 0;
    db.ConnectionFactory = [](Database&) { return sqlite::open(":memory:"); };
    // The connection is already usable when this runs. The query below depends on it: without the
    // table created here its select would fail.
    db.AfterConnect = [&connects](Database& d) {
        ++connects;
        d.connection().execute("CREATE TABLE T (X NUMBER)");
    };
    Query q("Proprio");
    q.SQL.Add("select count(*) from t");
    q.Open();                                        // the first query connects
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(db.Connected());
    q.Close();
    db.Close();
    EXPECT_FALSE(db.Connected());

    auto host = sqlite::open(":memory:");
    host->execute("CREATE TABLE T (X NUMBER)");
    // The host keeps ownership through its own pointer and db only borrows the handle. Since
    // AfterConnect does not run for it, the table had to be created on the host first.
    db.AdoptHandle(host.get());
    q.Open();
    EXPECT_EQ(connects, 1);                          // not for an adopted handle
    db.ReleaseHandle();
    EXPECT_FALSE(q.Active());                        // its datasets close with the handle
    EXPECT_FALSE(db.Connected());
    host->execute("INSERT INTO T VALUES (1)");       // the host's connection lives on

    Database failing("Falha");
    failing.ConnectionFactory = [](Database&) { return sqlite::open(":memory:"); };
    // The factory has already opened a connection when this throws. Open passes the error on and
    // db is left disconnected, not half set up.
    failing.AfterConnect = [](Database&) { throw DatabaseError("ORA-01031: insufficient privileges", 1031); };
    EXPECT_THROW(failing.Open(), DatabaseError);
    EXPECT_FALSE(failing.Connected());

    // With neither a factory nor an adopted handle there is nothing to connect with.
    Database none("Nenhum");
    EXPECT_THROW(none.Open(), DataError);
}

TEST_F(DatabaseTest, TransactionsCommitRollbackAndAutoCommitOutside) {
    EXPECT_FALSE(db.InTransaction());
    exec("update norva_mat.produto set nome = 'Auto' where id = 1");
    db.Rollback();                                   // nothing to undo outside a transaction
    EXPECT_EQ(scalar("select nome from norva_mat.produto where id = 1").toString(), "Auto");

    db.StartTransaction();
    EXPECT_TRUE(db.InTransaction());
    // Transactions do not nest. The refused call leaves the first one open, as the rollback below
    // still undoes 'Desfeito'.
    EXPECT_THROW(db.StartTransaction(), DataError);
    exec("update norva_mat.produto set nome = 'Desfeito' where id = 1");
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(scalar("select nome from norva_mat.produto where id = 1").toString(), "Auto");

    db.StartTransaction();
    exec("update norva_mat.produto set nome = 'Feito' where id = 1");
    db.Commit();
    EXPECT_EQ(scalar("select nome from norva_mat.produto where id = 1").toString(), "Feito");
}

TEST_F(DatabaseTest, ACommitInsideABlockEndsTheCallersTransaction) {
    conn->routines().add("NORVA.PKG_TESTE.GRAVA", [](RoutineCall& c) {
        c.connection.execute("UPDATE NORVA_MAT.PRODUTO SET NOME = 'Bloco' WHERE ID = 1");
    });
    db.StartTransaction();
    auto q = query("BEGIN NORVA.PKG_TESTE.GRAVA; COMMIT; END;");
    q->ExecSQL();
    EXPECT_FALSE(db.InTransaction());
    db.Rollback();                                   // too late: the block committed
    EXPECT_EQ(scalar("select nome from norva_mat.produto where id = 1").toString(), "Bloco");
    db.Commit();                                     // and a commit after it is harmless
}

TEST_F(DatabaseTest, StoredProcedureWithInOutAndInOutParameters) {
    conn->routines().add("NORVA_MAT.PKG_TESTE.CALCULA", [](RoutineCall& c) {
        const double base = c.arg(0).toDouble();
        // Arguments are numbered from 0 in the order of the AddParam calls. With base 100, P_ICMS
        // becomes 100 * 0.18 = 18 and P_TOTAL becomes 5 + 100 = 105, and P_BASE keeps its 100.
        c.args[1] = Value(base * 0.18);                         // out
        c.args[2] = Value(c.arg(2).toDouble() + base);          // in/out
    });
    StoredProc sp;
    sp.StoredProcName = "NORVA_MAT.PKG_TESTE.CALCULA";
    sp.AddParam("P_BASE", ParamType::Input).SetAsFloat(100);
    sp.AddParam("P_ICMS", ParamType::Output);
    sp.AddParam("P_TOTAL", ParamType::InputOutput).SetAsFloat(5);
    sp.ExecProc();
    EXPECT_DOUBLE_EQ(sp.ParamByName("P_ICMS").AsFloat(), 18);
    EXPECT_DOUBLE_EQ(sp.ParamByName("P_TOTAL").AsFloat(), 105);
    EXPECT_DOUBLE_EQ(sp.ParamByName("P_BASE").AsFloat(), 100);

    conn->routines().add("NORVA_MAT.PKG_TESTE.FALHA", [](RoutineCall&) {
        DatabaseError::raise(20001, "Nota fiscal bloqueada");
    });
    StoredProc failing;
    failing.StoredProcName = "NORVA_MAT.PKG_TESTE.FALHA";
    try {
        failing.ExecProc();
        FAIL();
    } catch (const DatabaseError& e) {
        // The code stays the bare number given to raise, while the message gains the "ORA-20001: "
        // prefix.
        EXPECT_EQ(e.code(), 20001);
        EXPECT_TRUE(e.message().startsWith("ORA-20001: Nota fiscal bloqueada")) << e.what();
    }
    StoredProc injected;
    injected.StoredProcName = "X; DROP TABLE NORVA_MAT.PRODUTO";
    // The name is refused when the procedure is run; assigning it raises nothing.
    EXPECT_THROW(injected.ExecProc(), DataError);
}
