// Cached updates through an update object, and live queries.
#include "DataFixture.h"

#include "platform/data/UpdateSql.h"

using namespace testdata;

namespace {
// Checks that edits held in a query's cache reach the database only when applied, and that they
// can be cancelled, reverted or retried. The query reads the products in order of id, so record 1
// is product 1; Post changes the cache, and applying runs the update object's statement for each
// changed row. A parameter named after a field takes its current value, and one starting with old_
// the value as read. The helpers count and nome query the table directly, so they see only what
// was written.
class CachedUpdatesTest : public DataFixture {
protected:
    CachedUpdatesTest() {
        upd.ModifySQL.SetText("update norva_mat.produto set nome = :nome, valor = :valor where id = :old_id");
        upd.InsertSQL.SetText("insert into norva_mat.produto (id, nome, valor) values (:id, :nome, :valor)");
        upd.DeleteSQL.SetText("delete from norva_mat.produto where id = :old_id");
        q = query("select id, nome, valor from norva_mat.produto order by id");
        q->CachedUpdates = true;
        q->UpdateObject = &upd;
        q->Open();
    }
    double count() { return scalar("select count(*) from norva_mat.produto").toDouble(); }
    QString nome(int id) { return scalar(QString("select nome from norva_mat.produto where id = %1").arg(id)).toString(); }

    // Declared before the query, which points at it: members are destroyed in reverse order, so
    // the query goes first.
    UpdateSql upd;
    std::unique_ptr<Query> q;
};
}  // namespace

TEST_F(CachedUpdatesTest, PostWritesToTheCacheUntilApplied) {
    q->Edit();
    q->FieldByName("NOME").SetAsString("Acem");
    q->Post();
    q->Append();
    q->FieldByName("ID").SetAsInteger(4);
    q->FieldByName("NOME").SetAsString("Cupim");
    q->Post();
    // Record numbers start at 1, so this moves to product 2.
    q->SetRecNo(2);
    q->Delete();
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(nome(1), "Alcatra");               // nothing written yet
    EXPECT_EQ(count(), 3);

    // One call covers the edit, the insert and the delete, and clears the cache when they succeed.
    // One row in and one out leave the count at 3, which is why the rows are also checked one by
    // one.
    db.ApplyUpdates({q.get()});
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(nome(1), "Acem");
    EXPECT_EQ(nome(4), "Cupim");
    EXPECT_TRUE(scalar("select nome from norva_mat.produto where id = 2").isNull());
    EXPECT_EQ(count(), 3);
}

TEST_F(CachedUpdatesTest, OldValuesBindToOldParameters) {
    // The key itself changes from 1 to 10, so the WHERE needs the old id to find the row. The name
    // is built from both values to show that each parameter gets its own.
    upd.ModifySQL.SetText("update norva_mat.produto set id = :id, nome = :old_nome || '>' || :nome where id = :old_id");
    q->Edit();
    q->FieldByName("ID").SetAsInteger(10);
    q->FieldByName("NOME").SetAsString("Patinho");
    q->Post();
    EXPECT_EQ(q->GetUpdateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(q->FieldByName("NOME").OldValue().toString(), "Alcatra");
    db.ApplyUpdates({q.get()});
    EXPECT_EQ(nome(10), "Alcatra>Patinho");
    // Once applied, the new values are the row's original, and it no longer counts as modified.
    EXPECT_EQ(q->GetUpdateStatus(), UpdateStatus::Unmodified);
}

TEST_F(CachedUpdatesTest, ApplyPostsARowStillInEditFirst) {
    q->Edit();
    q->FieldByName("NOME").SetAsString("Lagarto");
    // Called on the query itself, this first posts the open edit. It writes the rows but leaves
    // the cache pending, unlike the call through the database.
    q->ApplyUpdates();
    EXPECT_EQ(q->State(), DataSetState::Browse);
    EXPECT_EQ(nome(1), "Lagarto");
    EXPECT_TRUE(q->UpdatesPending());            // until CommitUpdates forgets the cache
    q->CommitUpdates();
    EXPECT_FALSE(q->UpdatesPending());
}

TEST_F(CachedUpdatesTest, AFailedApplyLeavesTheCachePendingAndTheDatabaseUnchanged) {
    q->Edit();
    q->FieldByName("NOME").SetAsString("Primeiro");
    q->Post();
    q->Append();
    q->FieldByName("ID").SetAsInteger(2);          // duplicate key: the insert fails
    q->Post();
    // The change to product 1 is valid by itself. That its name stays as it was shows the rows are
    // applied as a whole, and the transaction opened for them is closed again.
    EXPECT_THROW(db.ApplyUpdates({q.get()}), DatabaseError);
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(nome(1), "Alcatra");
    EXPECT_FALSE(db.InTransaction());
    // Also outside a transaction of the caller's.
    EXPECT_THROW(q->ApplyUpdates(), DatabaseError);
    EXPECT_EQ(nome(1), "Alcatra");
    // Fixing the row lets the same cache apply.
    q->Edit();
    // The cursor is still on the appended row. Editing it leaves it an insert, now with a free
    // key, so the table ends with 3 + 1 = 4 rows.
    q->FieldByName("ID").SetAsInteger(5);
    q->Post();
    db.ApplyUpdates({q.get()});
    EXPECT_EQ(nome(1), "Primeiro");
    EXPECT_EQ(count(), 4);
}

// A row whose numbers alone change is copied once beside the rows read and patched where it
// lies from then on: the values read stay its original for OLD_ parameters, for the old
// values and for cancelling, however often it is edited; other rows are left as read.
TEST_F(CachedUpdatesTest, ANumberEditedTwiceKeepsTheRowAsReadAsItsOriginal) {
    // The statement writes the old values into the name, so the test can read back what the old_
    // parameters received.
    upd.ModifySQL.SetText("update norva_mat.produto set valor = :valor, nome = :old_nome || ':' || :old_valor "
                          "where id = :old_id");
    const double first = q->FieldByName("VALOR").AsFloat();
    ASSERT_EQ(first, 10.5);
    q->Next();
    const double second = q->FieldByName("VALOR").AsFloat();
    q->First();
    // The second round matters most: the row then already holds 111, but its old value must still
    // be 10.5.
    for (double v : {111.0, 222.0}) {
        q->Edit();
        q->FieldByName("VALOR").SetAsFloat(v);
        q->Post();
        EXPECT_EQ(q->FieldByName("VALOR").AsFloat(), v);
        EXPECT_EQ(q->FieldByName("VALOR").OldValue().toDouble(), first);
    }
    // The next row keeps its own number, so patching the first did not spill over.
    q->Next();
    EXPECT_EQ(q->FieldByName("VALOR").AsFloat(), second);
    q->First();
    q->CancelUpdates();
    EXPECT_EQ(q->FieldByName("VALOR").AsFloat(), first);
    EXPECT_FALSE(q->UpdatesPending());

    // The same double edit again after the cancel, this time applied: only the last value, 444, is
    // written.
    for (double v : {333.0, 444.0}) {
        q->Edit();
        q->FieldByName("VALOR").SetAsFloat(v);
        q->Post();
    }
    db.ApplyUpdates({q.get()});
    EXPECT_EQ(scalar("select valor from norva_mat.produto where id = 1").toDouble(), 444.0);
    EXPECT_EQ(nome(1), "Alcatra:10,5");   // the value as read, in the session's numeric characters
    // After applying, the old value moves on to what was written, so a later edit starts from 444.
    EXPECT_EQ(q->FieldByName("VALOR").OldValue().toDouble(), 444.0);
}

TEST_F(CachedUpdatesTest, CancelUpdatesAndRevertRecordRestoreWhatWasRead) {
    q->Edit();
    q->FieldByName("NOME").SetAsString("X");
    q->Post();
    q->Next();
    q->Delete();
    q->Append();
    q->FieldByName("ID").SetAsInteger(7);
    q->Post();
    // One call undoes an edit, a delete and an insert: three records again, with product 2 back in
    // its place.
    q->CancelUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(q->RecordCount(), 3);
    q->First();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Alcatra");
    q->Next();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Bisteca");

    q->Edit();
    q->FieldByName("NOME").SetAsString("Y");
    q->Post();
    // Unlike CancelUpdates this restores the current row alone, even after its edit was posted.
    q->RevertRecord();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Bisteca");
    EXPECT_EQ(q->GetUpdateStatus(), UpdateStatus::Unmodified);
}

TEST_F(CachedUpdatesTest, CommentOnlyStatementsDoNothingAndTextsMayChangeAtRunTime) {
    // A text with nothing but a comment has no statement to run. Applying succeeds, and the edit
    // is dropped without being written.
    upd.ModifySQL.SetText("/* nothing to write here */");
    q->Edit();
    q->FieldByName("NOME").SetAsString("Ignorado");
    q->Post();
    db.ApplyUpdates({q.get()});
    EXPECT_EQ(nome(1), "Alcatra");
    // The query stays open while the text changes; the next apply has to use the new one.
    upd.ModifySQL.SetText("update norva_mat.produto set nome = :nome where id = :old_id");
    q->Edit();
    q->FieldByName("NOME").SetAsString("Gravado");
    q->Post();
    db.ApplyUpdates({q.get()});
    EXPECT_EQ(nome(1), "Gravado");
}

TEST_F(CachedUpdatesTest, AnUnknownFieldInTheUpdateObjectFailsNamingIt) {
    // No field of the query is called apelido, so there is nothing to bind. This only shows when
    // the updates are applied, and the edit stays in the cache.
    upd.ModifySQL.SetText("update norva_mat.produto set nome = :apelido where id = :old_id");
    q->Edit();
    q->FieldByName("NOME").SetAsString("Z");
    q->Post();
    try {
        db.ApplyUpdates({q.get()});
        FAIL();
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("APELIDO", Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_TRUE(q->UpdatesPending());
}

TEST_F(DataFixture, LiveQueriesWriteOnlyTheirBaseTableColumns) {
    // Only id and nome come straight from produto. DOBRO is an expression, and descricao belongs
    // to the joined table.
    auto q = query("select p.id, p.nome, p.valor * 2 dobro, g.descricao from norva_mat.produto p "
                   "join norva_mat.grupo g on g.grupo = p.grupo order by p.id");
    q->RequestLive = true;
    q->Open();
    EXPECT_TRUE(q->FieldByName("DOBRO").Origin().isEmpty());
    q->Edit();
    q->FieldByName("NOME").SetAsString("Contrafile");
    q->FieldByName("DOBRO").SetAsFloat(1);          // computed: never written
    q->FieldByName("DESCRICAO").SetAsString("Outro");   // joined: never written
    // With no cache and no update object, Post writes to the table at once, through a statement
    // the query makes itself.
    q->Post();
    EXPECT_EQ(scalar("select nome from norva_mat.produto where id = 1").toString(), "Contrafile");
    EXPECT_DOUBLE_EQ(scalar("select valor from norva_mat.produto where id = 1").toDouble(), 10.5);
    EXPECT_EQ(scalar("select descricao from norva_mat.grupo where grupo = 1").toString(), "Bovinos");
    q->Delete();
    EXPECT_TRUE(scalar("select nome from norva_mat.produto where id = 1").isNull());
    // A row changed behind the query's back is not overwritten.
    exec("update norva_mat.produto set nome = 'Mudou' where id = 2");
    // The delete has left the cursor on product 2, the row just changed by the other statement.
    q->Edit();
    q->FieldByName("NOME").SetAsString("Minha");
    // The stored name is no longer the one read, so the write is refused. The query stays in edit,
    // and what was typed is not lost.
    EXPECT_THROW(q->Post(), DataError);
    EXPECT_EQ(q->State(), DataSetState::Edit);
}

// A live query prepares the statement it writes with once per text, not once per row.
TEST_F(DataFixture, LiveQueriesPrepareEachWriteOnce) {
    // Passes each call on to the real connection and only notes the text of what is prepared, so
    // the test can count statements without changing how they run.
    struct Counting : Connection {
        Connection& inner;
        std::vector<std::string> prepared;
        explicit Counting(Connection& c) : inner(c) {}
        std::unique_ptr<Statement> prepare(const std::string& sql) override {
            prepared.push_back(sql);
            return inner.prepare(sql);
        }
        void begin() override { inner.begin(); }
        void commit() override { inner.commit(); }
        void rollback() override { inner.rollback(); }
        bool inTransaction() const override { return inner.inTransaction(); }
        Routines& routines() override { return inner.routines(); }
        std::string userName() const override { return inner.userName(); }
        void setUserName(const std::string& n, std::int64_t uid) override { inner.setUserName(n, uid); }
    } counting(*conn);
    db.AdoptHandle(&counting);
    auto q = query("select id, nome, grupo from norva_mat.produto order by id");
    q->RequestLive = true;
    q->Open();
    for (; !q->Eof(); q->Next()) {
        q->Edit();
        // Each row changes the same column, so the same UPDATE text serves all three.
        q->FieldByName("GRUPO").SetAsInteger(7);
        q->Post();
    }
    // Only texts that begin with UPDATE are counted; the select and whatever else gets prepared do
    // not matter here.
    const auto updates = std::count_if(counting.prepared.begin(), counting.prepared.end(),
                                       [](const std::string& s) { return s.rfind("UPDATE", 0) == 0; });
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(scalar("select count(*) from norva_mat.produto where grupo = 7").toInt64(), 3);
    // The counting connection lives on the stack, so the query lets go of it and the database
    // gives the handle back before it goes out of scope.
    q->Close();
    db.ReleaseHandle();
}

// An edit takes the row's values as they are first needed: fields not read or set keep
// what was read, through numbers changed (the row patched), texts changed, edits repeated,
// a cancel, and a revert to what was read.
TEST_F(CachedUpdatesTest, EditsKeepTheFieldsTheyDidNotTouch) {
    const QString nome1 = q->FieldByName("NOME").AsString();
    const double valor1 = q->FieldByName("VALOR").AsFloat();
    // An empty name would let the later comparisons pass without showing anything.
    ASSERT_FALSE(nome1.isEmpty());
    q->Edit();
    q->FieldByName("VALOR").SetAsFloat(valor1 + 1);
    q->Post();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), nome1);
    EXPECT_EQ(q->FieldByName("ID").AsFloat(), 1);
    EXPECT_EQ(q->FieldByName("VALOR").OldValue().toDouble(), valor1);
    // The value climbs by one each round: it reads valor1 + 1 and sets + 2, then + 3, then + 4.
    // That last value is what the checks below expect.
    for (int i = 0; i < 3; ++i) {
        q->Edit();
        EXPECT_EQ(q->FieldByName("VALOR").AsFloat(), valor1 + 1 + i);   // read before set
        q->FieldByName("VALOR").SetAsFloat(valor1 + 2 + i);
        q->Post();
    }
    q->Edit();
    q->FieldByName("NOME").SetAsString("Acem");
    q->Post();
    q->Edit();
    q->FieldByName("VALOR").SetAsFloat(0);
    // Cancel drops only the open edit. The changes posted before it stay, so the value is still
    // valor1 + 4 and not 0.
    q->Cancel();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Acem");
    EXPECT_EQ(q->FieldByName("VALOR").AsFloat(), valor1 + 4);
    EXPECT_EQ(q->FieldByName("NOME").OldValue().toString(), nome1);
    db.ApplyUpdates({q.get()});
    EXPECT_EQ(nome(1), "Acem");
    EXPECT_EQ(scalar("select valor from norva_mat.produto where id = 1").toDouble(), valor1 + 4);

    q->Edit();
    q->FieldByName("VALOR").SetAsFloat(-1);
    q->Post();
    // The updates were applied in between, so the original is now what was written: the row goes
    // back to valor1 + 4 and Acem, not to the values first read.
    q->RevertRecord();
    EXPECT_EQ(q->FieldByName("VALOR").AsFloat(), valor1 + 4);
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Acem");
}
