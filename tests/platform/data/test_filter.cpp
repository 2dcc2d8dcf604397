// A dataset's filter: which rows navigation, counts and Locate see, and what comes back
// when the filter goes.
#include "DataFixture.h"

#include <QStringList>

using namespace testdata;

namespace {
// Each test sets an expression with SetFilter and turns it on with SetFiltered, before or after
// Open, then compares the ids that walk() collects. The constructor leaves the query closed, so a
// test decides when its rows and fields become known. Cached updates allow rows to be edited and
// then hidden with their changes pending. Expected ids rest on the fixture's data: rows 1 and 2
// are in group 1, and row 3 is in group 2 with a null VALOR.
class FilterTest : public DataFixture {
protected:
    FilterTest() {
        q = query("select id, nome, valor, grupo from norva_mat.produto order by id");
        q->CachedUpdates = true;
    }
    // The ids a walk from the first row sees.
    QStringList walk() {
        QStringList ids;
        // Ends at Eof, so anything about the current row has to be checked before a walk or after
        // moving again.
        for (q->First(); !q->Eof(); q->Next()) ids << q->FieldByName("ID").AsString();
        return ids;
    }
    std::unique_ptr<Query> q;
};

struct Case {
    const char* expression;
    // Ids joined by commas, the form the test gives to walk(); an empty string expects no rows.
    const char* ids;
};
}  // namespace

TEST_F(FilterTest, ExpressionsPickTheMatchingRows) {
    // For "VALOR <> 20", row 1 matches with 10.5, row 2 is equal, and row 3 is left out because
    // its null matches no comparison.
    const Case cases[] = {
        {"ID >= 2", "2,3"},
        {"ID <= 2", "1,2"},
        {"GRUPO = 1", "1,2"},
        {"GRUPO <> 1", "3"},
        {"VALOR > 10.5", "2"},
        {"VALOR < 20", "1"},                         // a null value never matches
        {"VALOR <> 20", "1"},
        {"NOME = 'Bisteca'", "2"},
        {"NOME > 'B'", "2,3"},
        {"nome <> 'Bisteca' and grupo = 1", "1"},
        {"ID >= 1 AND ID <= 3 AND GRUPO = 2", "3"},
        {"ID > -1", "1,2,3"},
        {"NOME = \"Costela\"", "3"},
        {"ID > 3", ""},
        {"  ", "1,2,3"},                              // no expression: every row
    };
    q->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        q->SetFiltered(false);
        q->SetFilter(c.expression);
        q->SetFiltered(true);
        const QString want = QString::fromLatin1(c.ids);
        EXPECT_EQ(walk().join(','), want);
        // Splitting an empty text yields one empty piece, not none, so zero rows need their own
        // case.
        EXPECT_EQ(q->RecordCount(), want.isEmpty() ? 0 : int(want.split(',').size()));
        EXPECT_EQ(q->IsEmpty(), want.isEmpty());
    }
}

TEST_F(FilterTest, AnUnreadableExpressionRaisesAndKeepsTheFilter) {
    q->Open();
    q->SetFilter("GRUPO = 1");
    q->SetFiltered(true);
    // Conditions can be joined by AND only. XPTO is refused at once here because the dataset is
    // open and its fields are known.
    for (const char* bad : {"ID >", "ID => 1", "ID = abc", "= 1", "ID = 1 OR GRUPO = 2", "NOME = 'Alc",
                            "ID = 1 AND", "ID 1", "ID = 1 GRUPO = 2", "XPTO = 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(q->SetFilter(bad), DataError);
        EXPECT_EQ(q->Filter(), "GRUPO = 1");
        EXPECT_EQ(walk().join(','), "1,2");
    }
}

TEST_F(FilterTest, AMissingFieldRaisesWhenTheFilterIsApplied) {
    q->SetFilter("XPTO = 1");   // closed: the fields are not known yet
    q->SetFiltered(true);
    EXPECT_THROW(q->Open(), DataError);
    EXPECT_FALSE(q->Active());
    q->SetFiltered(false);
    q->Open();
    // On an open dataset the check happens in SetFiltered itself, which raises, stays off and
    // leaves every row visible.
    EXPECT_THROW(q->SetFiltered(true), DataError);
    EXPECT_FALSE(q->Filtered());
    EXPECT_EQ(walk().join(','), "1,2,3");
}

TEST_F(FilterTest, AFilterSetBeforeOpeningReadsPastTheRowsThatDoNotMatch) {
    q->SetFilter("ID >= 2");
    q->SetFiltered(true);
    q->Open();
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 2);
    // Record numbers count only matching rows: id 2 is record 1.
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_EQ(walk().join(','), "2,3");
    q->Close();
    q->SetFilter("ID > 5");
    q->Open();
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 0);
}

TEST_F(FilterTest, RemovingTheFilterBringsEveryRowBackInPlaceWithItsChanges) {
    q->Open();
    q->Next();   // Bisteca, about to be set aside
    q->Edit();
    q->FieldByName("NOME").SetAsString("Bisteca suina");
    q->Post();
    q->SetFilter("ID <> 2");
    q->SetFiltered(true);
    EXPECT_EQ(walk().join(','), "1,3");
    // Locate searches only the rows the filter lets through, so id 2 is not found although it is
    // still held.
    EXPECT_FALSE(q->Locate("ID", {Value(2)}));
    ASSERT_TRUE(q->Locate("ID", {Value(3)}));
    q->Edit();
    q->FieldByName("NOME").SetAsString("Costelinha");
    q->Post();
    q->SetFiltered(false);
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);   // the current row stays current
    EXPECT_EQ(walk().join(','), "1,2,3");
    // Without the filter, record numbers count every row again, so id 2 is back at record 2.
    q->SetRecNo(2);
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Bisteca suina");
    EXPECT_EQ(q->GetUpdateStatus(), UpdateStatus::Modified);
    q->SetRecNo(3);
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Costelinha");
    EXPECT_EQ(q->RecordCount(), 3);
}

TEST_F(FilterTest, PendingChangesOfRowsSetAsideStayPendingAndCancellable) {
    q->Open();
    q->Edit();
    q->FieldByName("NOME").SetAsString("Picanha");
    q->Post();
    q->SetFilter("GRUPO = 2");
    q->SetFiltered(true);
    EXPECT_TRUE(q->UpdatesPending());   // row 1 is aside, its change is not lost
    // Cancelling reaches hidden rows too: row 1 gets Alcatra back while only group 2 is showing.
    q->CancelUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    q->SetFiltered(false);
    q->First();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Alcatra");
}

TEST_F(FilterTest, ReopeningFiltersTheNewRead) {
    q->Open();
    q->SetFilter("GRUPO = 1");
    q->SetFiltered(true);
    // These rows go straight into the table, so the dataset sees them only once it is reopened.
    // The last column is GRUPO: 4 joins the filtered group, and 5 is held back until the filter
    // goes.
    exec("INSERT INTO NORVA_MAT.PRODUTO VALUES (4, 'Cupim', 30, NULL, 1)");
    exec("INSERT INTO NORVA_MAT.PRODUTO VALUES (5, 'Lombo', 30, NULL, 2)");
    q->Close();
    q->Open();
    EXPECT_EQ(walk().join(','), "1,2,4");
    q->SetFiltered(false);
    EXPECT_EQ(walk().join(','), "1,2,3,4,5");
}
