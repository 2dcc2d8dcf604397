// The edit cycle: states, the order of events, refusals and handlers that re-enter.
#include "DataFixture.h"

#include "platform/data/UpdateSql.h"

using namespace testdata;

namespace {
// Drives the edit cycle of a dataset over PRODUTO: the state each call leads to, the events it
// fires, and what happens when a handler refuses or calls back into the dataset. Tests of event
// order get their query from logged(), whose handlers append names to `log`, and empty it with
// take() between steps. CachedUpdates is set before Open wherever rows are edited, because Edit
// needs a live or cached dataset; posted rows then wait in the cache until they are applied or
// cancelled.
class EditingTest : public DataFixture {
protected:
    // A cached-updates query over PRODUTO whose events write into `log`.
    std::unique_ptr<Query> logged() {
        auto q = query("select id, nome, valor from norva_mat.produto order by id");
        q->CachedUpdates = true;
        // Builds one handler per event. The name is captured by value, since the parameter is gone
        // when the event fires, and `this` is captured for the log, so the query must not fire
        // events after the fixture is destroyed.
        auto rec = [this](const char* name) { return [this, name](DataSet&) { log.push_back(name); }; };
        q->BeforeInsert = rec("BeforeInsert");
        q->AfterInsert = rec("AfterInsert");
        q->OnNewRecord = rec("OnNewRecord");
        q->BeforeEdit = rec("BeforeEdit");
        q->AfterEdit = rec("AfterEdit");
        q->BeforePost = rec("BeforePost");
        q->AfterPost = rec("AfterPost");
        q->BeforeCancel = rec("BeforeCancel");
        q->AfterCancel = rec("AfterCancel");
        q->BeforeDelete = rec("BeforeDelete");
        q->AfterDelete = rec("AfterDelete");
        q->BeforeScroll = rec("BeforeScroll");
        q->AfterScroll = rec("AfterScroll");
        q->BeforeOpen = rec("BeforeOpen");
        q->AfterOpen = rec("AfterOpen");
        return q;
    }
    // Hands the log over and leaves an empty one, so each check sees only the events since the
    // previous check.
    std::vector<std::string> take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
};
using Log = std::vector<std::string>;
}  // namespace

TEST_F(EditingTest, EventsFireInOrder) {
    auto q = logged();
    q->Open();
    // Opening lands on the first row, hence AfterScroll; there is no row to leave, hence no
    // BeforeScroll.
    EXPECT_EQ(take(), (Log{"BeforeOpen", "AfterOpen", "AfterScroll"}));
    q->Edit();
    EXPECT_EQ(q->State(), DataSetState::Edit);
    q->FieldByName("NOME").SetAsString("Picanha");
    q->Post();
    EXPECT_EQ(take(), (Log{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    q->Insert();
    EXPECT_EQ(q->State(), DataSetState::Insert);
    // OnNewRecord comes before AfterInsert, so defaults set in it are already there when
    // AfterInsert runs. The scroll pair is split around both, because the new row becomes the
    // current one.
    EXPECT_EQ(take(), (Log{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    q->Cancel();
    EXPECT_EQ(take(), (Log{"BeforeCancel", "AfterCancel"}));
    q->Next();
    EXPECT_EQ(take(), (Log{"BeforeScroll", "AfterScroll"}));
    q->Delete();
    // Deleting moves to another row, so the scroll events are interleaved with the delete events.
    // Of three rows two remain, as the cancelled insert left nothing behind.
    EXPECT_EQ(take(), (Log{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(q->RecordCount(), 2);
}

TEST_F(EditingTest, WritingOutsideEditRaisesAndReadOnlyDataSetsRefuseEdit) {
    auto q = query("select id, nome from norva_mat.produto");
    q->Open();
    EXPECT_THROW(q->FieldByName("NOME").SetAsString("x"), DataError);
    EXPECT_THROW(q->Edit(), DataError);          // neither live nor cached
    EXPECT_THROW(q->Post(), DataError);
    q->Close();
    q->CachedUpdates = true;
    q->Open();
    // The dataset is now cached and Edit succeeds, so the refusal below comes from the field
    // alone.
    q->FieldByName("ID").ReadOnly = true;
    q->Edit();
    EXPECT_THROW(q->FieldByName("ID").SetAsInteger(9), DataError);
}

TEST_F(EditingTest, AbortInBeforePostAbandonsThePostAndLeavesTheRowInEdit) {
    auto q = logged();
    // Takes the place of the recording handler that logged() installed.
    q->BeforePost = [](DataSet& ds) {
        if (ds.FieldByName("NOME").IsNull()) throw Abort();
    };
    q->Open();
    q->Edit();
    q->FieldByName("NOME").Clear();
    // Abort travels out through Post to the caller. The row stays in Edit with its cleared NOME
    // and nothing reaches the cache, so the same edit can be corrected and posted again, as
    // happens below.
    EXPECT_THROW(q->Post(), Abort);
    EXPECT_EQ(q->State(), DataSetState::Edit);
    EXPECT_TRUE(q->FieldByName("NOME").IsNull());
    EXPECT_FALSE(q->UpdatesPending());
    q->FieldByName("NOME").SetAsString("Maminha");
    q->Post();
    EXPECT_EQ(q->State(), DataSetState::Browse);
    EXPECT_TRUE(q->UpdatesPending());
}

TEST_F(EditingTest, OnValidateRefusesAValueAndOnChangeSeesTheNewOne) {
    auto q = logged();
    q->Open();
    Field& valor = q->FieldByName("VALOR");
    // The handler reads the proposed value through the field itself. Here -1 is below 0, so it
    // throws and the field is back at 10.5 afterwards.
    valor.OnValidate = [](Field& f) {
        if (f.AsFloat() < 0) throw DataError(QString("Valor negativo"));
    };
    double seen = -1;
    valor.OnChange = [&seen](Field& f) { seen = f.AsFloat(); };
    q->Edit();
    EXPECT_THROW(valor.SetAsFloat(-1), DataError);
    EXPECT_DOUBLE_EQ(valor.AsFloat(), 10.5);
    EXPECT_DOUBLE_EQ(seen, -1);
    valor.SetAsFloat(7);
    EXPECT_DOUBLE_EQ(seen, 7);
    // OldValue still gives the figure from before the edit, 10.5, while the current value is 7.
    EXPECT_DOUBLE_EQ(valor.OldValue().toDouble(), 10.5);
}

// A number is edited in its display format, digit groups included, and any way a user types
// it back (with the groups, without them, with a point that groups nothing) is read back.
TEST_F(EditingTest, ANumberIsEditedAsItIsShownAndTypedBackWithOrWithoutItsGroups) {
    auto q = query("select id, valor from norva_mat.produto order by id");
    q->CachedUpdates = true;
    q->Open();
    Field& valor = q->FieldByName("VALOR");
    valor.DisplayFormat = "###,###,##0.00";
    q->Edit();
    valor.SetAsFloat(1425395.77);
    EXPECT_EQ(valor.Text(), "1.425.395,77");
    valor.SetAsFloat(420.5);
    EXPECT_EQ(valor.Text(), "420,50");
    // With a comma present, points are group marks: "9.961,24" is 9961.24. With a point alone, the
    // digits after it decide: "1.234" has three and reads as 1234, while "1.5" and "12.34" cannot
    // be groups and read as decimals.
    const std::pair<const char*, double> typed[] = {
        {"1.425.395,77", 1425395.77}, {"1425395,77", 1425395.77}, {"9.961,24", 9961.24},
        {"1.234", 1234}, {"-1.234,5", -1234.5}, {"1.5", 1.5}, {"12.34", 12.34}, {"420,5", 420.5}};
    for (const auto& [text, expected] : typed) {
        valor.SetText(text);
        EXPECT_DOUBLE_EQ(valor.AsFloat(), expected) << text;
    }
    // Text around the number would not read back: such a number is edited plain.
    valor.DisplayFormat = "R$ ,0.00";
    // The value is the 420.5 left by the last entry of the table above, so reordering the table
    // changes what is expected here.
    EXPECT_EQ(valor.Text(), "420,5");
    // An edit format of its own wins; without a format the number stays plain.
    valor.EditFormat = "0.000";
    valor.SetAsFloat(2.5);
    EXPECT_EQ(valor.Text(), "2,500");
    valor.EditFormat.clear();
    valor.DisplayFormat.clear();
    EXPECT_EQ(valor.Text(), "2,5");
    q->Cancel();
}

TEST_F(EditingTest, CalculatedFieldsFollowEveryRowAndEdit) {
    auto q = query("select id, valor from norva_mat.produto order by id");
    // Declared before Open, and the same Field object serves afterwards, so the reference and its
    // DisplayFormat stay good.
    Field& dobro = q->AddCalculatedField("DOBRO", FieldType::Float);
    dobro.DisplayFormat = "0.00";
    q->OnCalcFields = [](DataSet& ds) {
        ds.FieldByName("DOBRO").SetAsFloat(ds.FieldByName("VALOR").AsFloat() * 2);
    };
    q->CachedUpdates = true;
    q->Open();
    EXPECT_EQ(&q->FieldByName("DOBRO"), &dobro);            // declared once, kept over the open
    EXPECT_EQ(dobro.DisplayText(), "21,00");
    q->FetchAll();
    // RowDisplayText counts rows from 0 and does not move the dataset: row 1 is the second one, 20
    // * 2 = 40. FetchAll comes first so that this row has been read.
    EXPECT_EQ(q->RowDisplayText(1, dobro.Index()), "40,00");
    q->Edit();
    q->FieldByName("VALOR").SetAsFloat(1);
    // The calculation runs as soon as VALOR is set, without waiting for Post: 1 * 2 = 2. Cancel
    // brings back 10.5 and with it 21.
    EXPECT_DOUBLE_EQ(dobro.AsFloat(), 2);
    q->Cancel();
    EXPECT_DOUBLE_EQ(dobro.AsFloat(), 21);
    // A handler may not write data fields while calculating.
    q->Close();
    q->OnCalcFields = [](DataSet& ds) { ds.FieldByName("VALOR").SetAsFloat(0); };
    // Open calculates the first row, so the handler's error comes out of Open itself.
    EXPECT_THROW(q->Open(), DataError);
}

TEST_F(EditingTest, InsertAppendAndCancelPlaceRowsWhereExpected) {
    auto q = logged();
    q->OnNewRecord = [](DataSet& ds) { ds.FieldByName("VALOR").SetAsFloat(99); };
    q->Open();
    q->Next();
    q->Insert();
    // Insert takes the place of the current row, here the second, and pushes that row down; Append
    // below goes after the last one.
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), 99);   // default from OnNewRecord
    // Defaults do not count as a change. This is what lets the Next below drop the row instead of
    // posting it.
    EXPECT_FALSE(q->Modified());
    q->Next();                                                   // unmodified insert is dropped
    EXPECT_EQ(q->RecordCount(), 3);
    q->Append();
    q->FieldByName("ID").SetAsInteger(4);
    q->Post();
    EXPECT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(q->RecNo(), 4);
    EXPECT_EQ(q->GetUpdateStatus(), UpdateStatus::Inserted);
    q->First();
    q->Edit();
    q->FieldByName("NOME").SetAsString("Fraldinha");
    q->Next();                                                   // a modified edit is posted
    EXPECT_EQ(q->State(), DataSetState::Browse);
    q->First();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Fraldinha");
}

TEST_F(EditingTest, HandlersMayReEnterTheDataSet) {
    // Declared before the query, which holds only a plain pointer to it, so that it is destroyed
    // after the query.
    auto upd = std::make_unique<UpdateSql>();
    // :old_id is the key as it was before the edit, so the row is still found if the edit changes
    // ID.
    upd->ModifySQL.SetText("update norva_mat.produto set nome = :nome where id = :old_id");
    auto q = query("select id, nome from norva_mat.produto order by id");
    q->CachedUpdates = true;
    q->UpdateObject = upd.get();
    // An AfterScroll that edits and posts its own row.
    q->AfterScroll = [](DataSet& ds) {
        // An empty dataset has no row to edit, and the star marks a row already done, so coming
        // back to it does not add a second one.
        if (ds.IsEmpty() || ds.FieldByName("NOME").AsString().endsWith('*')) return;
        ds.Edit();
        ds.FieldByName("NOME").SetAsString(ds.FieldByName("NOME").AsString() + "*");
        ds.Post();
    };
    // An AfterPost that applies and commits its own cache.
    q->AfterPost = [this](DataSet& ds) {
        // The order matters: ApplyUpdates writes the cached rows inside the transaction, Commit
        // makes them last, and only then does CommitUpdates clear the pending marks. If applying
        // raises, the cache has not been cleared.
        db.StartTransaction();
        ds.ApplyUpdates();
        db.Commit();
        ds.CommitUpdates();
    };
    // Open handles row 1 and Next handles row 2, each through AfterScroll, Post and AfterPost. Row
    // 3 is never current, so Costela gets no star.
    q->Open();
    q->Next();
    EXPECT_EQ(q->State(), DataSetState::Browse);
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(scalar("select nome from norva_mat.produto where id = 1").toString(), "Alcatra*");
    EXPECT_EQ(scalar("select nome from norva_mat.produto where id = 2").toString(), "Bisteca*");
    EXPECT_EQ(scalar("select nome from norva_mat.produto where id = 3").toString(), "Costela");
}

TEST_F(EditingTest, RequiredFieldsMustHaveAValue) {
    auto q = query("select id, nome from norva_mat.produto");
    q->CachedUpdates = true;
    q->Open();
    q->FieldByName("NOME").Required = true;
    q->Insert();
    q->FieldByName("ID").SetAsInteger(10);
    // NOME was never filled in. The refusal keeps the dataset in Insert, so the typed ID is not
    // lost.
    EXPECT_THROW(q->Post(), DataError);
    EXPECT_EQ(q->State(), DataSetState::Insert);
}
