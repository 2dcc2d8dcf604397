// Queries: SQL lines, parameters, fields and navigation.
#include "DataFixture.h"

#include "platform/data/Params.h"

using namespace testdata;

using QueryTest = DataFixture;

// Grupo 1 holds ids 1 and 2 of the three products, so id >= 2 leaves Bisteca alone. Parameters are
// matched by name when the text changes: those still present keep their values, and the second
// Open needs no new assignment.
TEST_F(QueryTest, SettingTheSqlClosesTheQueryAndKeepsValuesOfParametersThatStay) {
    auto q = query("select * from norva_mat.produto where grupo = :grupo and id >= :id");
    q->ParamByName("grupo").SetAsFloat(1);
    q->ParamByName("id").SetAsFloat(2);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1);
    // Changing the text closes the query by itself, because the open rows belong to the old
    // statement. The caller has to open it again.
    q->SQL.Add("order by id");
    EXPECT_FALSE(q->Active());
    ASSERT_EQ(q->ParamCount(), 2);
    // Parameter names are found without regard to case. The kept value of id shows only in the
    // reopened result: with a bound below 2, the order by id would put Alcatra first.
    EXPECT_DOUBLE_EQ(q->ParamByName("GRUPO").AsFloat(), 1);
    q->Open();
    EXPECT_EQ(q->FieldByName("nome").AsString(), "Bisteca");
}

// Names come back without the colon, in order of first appearance. A repeat that differs only in
// case is folded into the first spelling, so :A adds nothing after :a.
TEST_F(QueryTest, ParameterNames) {
    EXPECT_EQ(parameterNames("select :a, :b, :A from dual"), QStringList({"a", "b"}));
    // Colons inside literals, block comments and line comments are plain text. The line comment
    // ends at the \n, so the scan has to resume there to find :w.
    EXPECT_EQ(parameterNames("select ':x' /* :y */ from t -- :z\n where c = :w and d = '::'"), QStringList({"w"}));
    // A doubled colon outside a literal does not start a parameter either, so x::y yields no name.
    EXPECT_EQ(parameterNames("select 'a::b', x::y from t"), QStringList());
    EXPECT_EQ(parameterNames("select norva.pkg_erro.mensagem_erro(:1) from dual"), QStringList({"1"}));
}

// One parameter object feeds both places in the text. With 1, grupo = 1 matches ids 1 and 2, and
// id = 1 matches a row already counted, so the count is 2.
TEST_F(QueryTest, ANameUsedTwiceTakesOneValue) {
    auto q = query("select count(*) n from norva_mat.produto where grupo = :g or id = :g");
    ASSERT_EQ(q->ParamCount(), 1);
    q->GetParams()[0].SetAsInteger(1);      // by position
    q->Open();
    EXPECT_EQ(q->Fields(0).AsInteger(), 2);
}

// A parameter that was never given a value stops Open with an error carrying its name, and the
// query stays closed instead of being left half open.
TEST_F(QueryTest, AMissingParameterFailsNamingIt) {
    auto q = query("select * from norva_mat.produto where id = :codigo");
    try {
        q->Open();
        // FAIL records the failure and returns from the test, so reaching it does not run the
        // handler below.
        FAIL() << "opened without a parameter value";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("codigo")) << e.what();
    }
    EXPECT_FALSE(q->Active());
}

// The rows at the two ends serve different checks: the first has a value in each column tested,
// while the last, Costela, has null in valor and cadastro.
TEST_F(QueryTest, FieldsByNameOrPositionWithTypedGetters) {
    auto q = query("select id, nome, valor, cadastro from norva_mat.produto order by id");
    q->Open();
    EXPECT_EQ(q->FieldCount(), 4);
    // The addresses are compared, not the values: both lookups must give the same Field object, so
    // a change made through one is seen through the other.
    EXPECT_EQ(&q->FieldByName("Nome"), &q->Fields(1));
    EXPECT_EQ(q->FieldByName("ID").DataType(), FieldType::Float);
    EXPECT_EQ(q->FieldByName("NOME").DataType(), FieldType::String);
    EXPECT_EQ(q->FieldByName("NOME").Size(), 30);
    EXPECT_EQ(q->FieldByName("CADASTRO").DataType(), FieldType::DateTime);
    EXPECT_DOUBLE_EQ(q->FieldByName("valor").AsFloat(), 10.5);
    EXPECT_EQ(q->FieldByName("valor").AsString(), "10,5");
    EXPECT_EQ(q->FieldByName("cadastro").AsDate(), QDate(2026, 2, 1));
    // FindField is the way to probe for a column, since it answers null. FieldByName throws for
    // the same missing name.
    EXPECT_EQ(q->FindField("nao_existe"), nullptr);
    EXPECT_THROW(q->FieldByName("nao_existe"), DataError);
    q->Last();
    EXPECT_TRUE(q->FieldByName("valor").IsNull());
    // A null reads as 0 through the number getter and as an empty text through AsString, so only
    // IsNull tells it from a stored zero.
    EXPECT_DOUBLE_EQ(q->FieldByName("valor").AsFloat(), 0);
    EXPECT_EQ(q->FieldByName("cadastro").AsString(), "");
    EXPECT_THROW(q->FieldByName("nome").AsFloat(), ConversionError);   // "Costela"
}

TEST_F(QueryTest, DisplayFormatAndEditMaskApplyToFieldTexts) {
    exec("CREATE TABLE EMPRESA (CNPJ VARCHAR2(14), TOTAL NUMBER)");
    exec("INSERT INTO EMPRESA VALUES ('12345678000195', 1234.5)");
    auto q = query("select cnpj, total from empresa");
    // The setups are registered before Open, and what they set is in force on the fields of the
    // opened query. They are matched to columns by name.
    q->SetFieldSetup("TOTAL", [](Field& f) { f.DisplayFormat = "###,###,##0.00"; });
    // The 0 in the mask's second part keeps the punctuation out of the stored value: fourteen
    // plain digits are shown with dots, slash and dash, and text typed with them is stored as
    // digits again.
    q->SetFieldSetup("CNPJ", [](Field& f) { f.EditMask = "99.999.999/9999-99;0;_"; });
    q->CachedUpdates = true;
    q->Open();
    EXPECT_EQ(q->FieldByName("TOTAL").DisplayText(), "1.234,50");
    EXPECT_EQ(q->FieldByName("CNPJ").DisplayText(), "12.345.678/0001-95");
    // Row and column both count from zero here, unlike RecNo, which counts from one. Column 1 is
    // total.
    EXPECT_EQ(q->RowDisplayText(0, 1), "1.234,50");
    q->Edit();
    q->FieldByName("CNPJ").SetText("98.765.432/0001-10");
    EXPECT_EQ(q->FieldByName("CNPJ").AsString(), "98765432000110");
    // SetText reads numbers the way they are displayed, with a point between thousands and a
    // decimal comma, so "2.000,25" becomes 2000.25. Text that is no number throws.
    q->FieldByName("TOTAL").SetText("2.000,25");
    EXPECT_DOUBLE_EQ(q->FieldByName("TOTAL").AsFloat(), 2000.25);
    EXPECT_THROW(q->FieldByName("TOTAL").SetText("abc"), ConversionError);
}

TEST_F(QueryTest, NavigationFlagsAndPositions) {
    auto q = query("select id from norva_mat.produto order by id");
    q->Open();
    EXPECT_TRUE(q->Bof());
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->RecNo(), 1);
    std::vector<int> seen;
    // Eof turns true only when Next is called on the last row, not on arriving there. That is why
    // this loop also visits row 3 and why RecNo still says 3 afterwards.
    while (!q->Eof()) {
        seen.push_back(q->Fields(0).AsInteger());
        q->Next();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q->RecNo(), 3);                    // stays on the last row
    q->Prior();
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->RecNo(), 2);
    q->First();
    q->Prior();
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->RecNo(), 1);
    // MoveBy returns the rows really moved: from row 1 a move of 5 stops at row 3, which gives 2,
    // and running into the end sets Eof.
    EXPECT_EQ(q->MoveBy(5), 2);
    EXPECT_TRUE(q->Eof());
    q->SetRecNo(2);
    EXPECT_EQ(q->Fields(0).AsInteger(), 2);

    // With no rows both flags are true at once and RecNo is 0, so a loop on Eof runs no pass.
    auto empty = query("select id from norva_mat.produto where id < 0");
    empty->Open();
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->Bof());
    EXPECT_EQ(empty->RecNo(), 0);
    EXPECT_EQ(empty->RecordCount(), 0);
}

TEST_F(QueryTest, RowsAreReadOnDemand) {
    exec("CREATE TABLE NUMEROS (N NUMBER)");
    exec("INSERT INTO NUMEROS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) SELECT x FROM c");
    auto q = query("select n from numeros order by n");
    q->Open();
    // Open reads only a first batch, well short of the 5000 rows.
    EXPECT_LT(q->FetchedCount(), 100);
    EXPECT_FALSE(q->AllFetched());
    EXPECT_EQ(q->FetchMore(10), 10);
    // Counting has to read whatever is still unread, so RecordCount gives the full total and
    // leaves AllFetched true. On a large result it costs a complete read.
    EXPECT_EQ(q->RecordCount(), 5000);
    EXPECT_TRUE(q->AllFetched());
    q->Last();
    EXPECT_EQ(q->Fields(0).AsInteger(), 5000);
}

TEST_F(QueryTest, AWriteLetsOpenQueriesReadTheirRowsFirst) {
    exec("CREATE TABLE NUMEROS (N NUMBER)");
    exec("INSERT INTO NUMEROS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 500) SELECT x FROM c");
    auto q = query("select n from numeros order by n");
    q->Open();
    // 500 rows are more than Open reads at once, so some are still unread here. They must be
    // brought in before the delete runs, or the count would fall short.
    exec("DELETE FROM NUMEROS");
    // The rows as they were when the query opened, as the server's read consistency gives.
    EXPECT_EQ(q->RecordCount(), 500);
}

// A write lets finish only the queries still reading a table it changes; the others go on
// reading as rows are asked for.
TEST_F(QueryTest, AWriteFinishesOnlyTheQueriesReadingWhatItChanges) {
    exec("CREATE TABLE NUMEROS (N NUMBER)");
    exec("CREATE TABLE OUTRA (X NUMBER)");
    exec("INSERT INTO OUTRA VALUES (1)");
    exec("CREATE VIEW V_NUMEROS AS SELECT N FROM NUMEROS");
    // The field finishes tells whether the write must leave the reader fully fetched.
    struct Case {
        const char* reader;
        const char* write;
        bool finishes;
    };
    // The table must be recognised behind a view, without any of its columns being selected, in a
    // join and inside a subquery. Each reader gives 500 rows: the join multiplies by the single
    // row of outra, and n > 0 holds for every number.
    const Case cases[] = {
        {"select n from numeros order by n", "update outra set x = x + 1", false},
        {"select n from numeros order by n", "delete from numeros where n > 250", true},
        {"select n from v_numeros", "delete from numeros where n > 250", true},
        {"select 1 from numeros", "delete from numeros where n > 250", true},
        {"select o.x, n.n from outra o, numeros n", "update outra set x = x + 1", true},
        {"select n from numeros where n in (select x from outra) or n > 0", "update outra set x = x + 1", true},
        {"select n from numeros", "begin update outra set x = x + 1; end;", true},   // a block: any table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " / " + c.write);
        // The table is refilled on each pass because some writes leave only 250 of its rows.
        exec("DELETE FROM NUMEROS");
        exec("INSERT INTO NUMEROS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 500) SELECT x FROM c");
        auto q = query(c.reader);
        q->Open();
        // The case proves nothing unless rows are still unread here, since AllFetched would then
        // be true whatever the write did.
        ASSERT_FALSE(q->AllFetched());
        auto w = query(c.write);
        w->ExecSQL();
        EXPECT_EQ(q->AllFetched(), c.finishes);
        EXPECT_EQ(q->RecordCount(), 500);
    }
}

// A rollback finishes the queries reading what the transaction wrote, so they keep what
// they saw; a commit finishes none.
TEST_F(QueryTest, RollbackAndCommitKeepWhatOpenQueriesSaw) {
    exec("CREATE TABLE NUMEROS (N NUMBER)");
    exec("CREATE TABLE OUTRA (X NUMBER)");
    exec("INSERT INTO NUMEROS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 500) SELECT x FROM c");
    exec("INSERT INTO OUTRA WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 500) SELECT x FROM c");
    // This query reads a table the transaction never writes, so it serves as the control that must
    // stay partly read.
    auto outra = query("select x from outra order by x");
    outra->Open();
    db.StartTransaction();
    exec("INSERT INTO NUMEROS WITH RECURSIVE c(x) AS (SELECT 501 UNION ALL SELECT x + 1 FROM c WHERE x < 600) SELECT x FROM c");
    auto numeros = query("select n from numeros order by n");
    numeros->Open();                                 // sees the transaction's rows
    EXPECT_FALSE(outra->AllFetched());
    // The undo would take rows 501 to 600 away from a query that has already seen them, so its
    // remaining rows are read before it happens.
    db.Rollback();
    EXPECT_TRUE(numeros->AllFetched());
    EXPECT_EQ(numeros->RecordCount(), 600);
    EXPECT_FALSE(outra->AllFetched());               // nothing of its table went back
    EXPECT_EQ(outra->RecordCount(), 500);
    outra->Last();
    EXPECT_EQ(outra->Fields(0).AsInteger(), 500);

    db.StartTransaction();
    // The value does not change, but the statement still counts as a write to the table that
    // numeros reads.
    exec("UPDATE NUMEROS SET N = N WHERE N = 1");
    // It still holds the 600 rows from before the rollback. Reopening starts a new, partly read
    // result inside the second transaction.
    numeros->Close();
    numeros->Open();
    db.Commit();
    EXPECT_FALSE(numeros->AllFetched());
    EXPECT_EQ(numeros->RecordCount(), 500);
}

TEST_F(QueryTest, LocateLookupAndBookmarks) {
    auto q = query("select id, nome, grupo from norva_mat.produto order by id");
    q->Open();
    // Locate moves the current row only on a match, and without options it compares text exactly,
    // case included.
    EXPECT_TRUE(q->Locate("NOME", {Value("Costela")}));
    EXPECT_EQ(q->RecNo(), 3);
    EXPECT_FALSE(q->Locate("NOME", {Value("costela")}));
    EXPECT_EQ(q->RecNo(), 3);                            // unchanged when not found
    EXPECT_TRUE(q->Locate("NOME", {Value("bis")}, {.caseInsensitive = true, .partialKey = true}));
    EXPECT_EQ(q->RecNo(), 2);
    // Names separated by semicolons pair with the values in order, and all of them must match.
    EXPECT_TRUE(q->Locate("GRUPO;NOME", {Value(1), Value("Alcatra")}));
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_TRUE(q->Locate("ID", {Value("3")}));          // text against a number
    EXPECT_EQ(q->Lookup("ID", {Value(2)}, "NOME").toString(), "Bisteca");
    EXPECT_EQ(q->RecNo(), 3);                            // Lookup does not move
    // A lookup that finds no row gives a null value and does not throw, unlike a column name that
    // does not exist.
    EXPECT_TRUE(q->Lookup("ID", {Value(9)}, "NOME").isNull());
    const Bookmark b = q->GetBookmark();
    q->First();
    q->GotoBookmark(b);
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);
    EXPECT_THROW(q->Locate("NAO_EXISTE", {Value(1)}), DataError);
}

TEST_F(QueryTest, ExecSqlReportsRowsAffectedAndRunsBlocksWithOutParameters) {
    auto q = query("update norva_mat.produto set valor = valor * 2 where grupo = :g");
    q->ParamByName("g").SetAsInteger(1);
    q->ExecSQL();
    // Grupo 1 has two rows, and the 10.5 of product 1 doubles to 21.
    EXPECT_EQ(q->RowsAffected(), 2);
    EXPECT_DOUBLE_EQ(scalar("select valor from norva_mat.produto where id = 1").toDouble(), 21);

    // The routine reads its first argument and writes the second. Arguments are counted from zero
    // in the order of the call.
    conn->routines().add("NORVA.PKG_TESTE.DOBRO", [](RoutineCall& c) { c.args[1] = Value(c.arg(0).toDouble() * 2); });
    auto b = query("BEGIN NORVA.PKG_TESTE.DOBRO(:entrada, :saida); END;");
    b->ParamByName("entrada").SetAsFloat(21);
    // This parameter gets no value before the call. Marked as output, it receives what the routine
    // left in args[1], 21 * 2 = 42.
    b->ParamByName("saida").Type = ParamType::Output;
    b->ExecSQL();
    EXPECT_DOUBLE_EQ(b->ParamByName("saida").AsFloat(), 42);
}

// The kind of statement is checked before anything runs: the delete is refused and the three
// products are still there. An empty text is refused with the same error type, while an unknown
// table gives a DatabaseError.
TEST_F(QueryTest, OpeningAStatementThatIsNotAQueryFails) {
    auto q = query("delete from norva_mat.produto");
    EXPECT_THROW(q->Open(), DataError);
    EXPECT_EQ(scalar("select count(*) from norva_mat.produto").toInt64(), 3);
    auto bad = query("select nada from lugar_nenhum");
    EXPECT_THROW(bad->Open(), DatabaseError);
    auto none = query("");
    EXPECT_THROW(none->Open(), DataError);
}
