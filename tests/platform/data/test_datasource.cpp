// Data sources: what bound controls are told, and master-detail.
#include "DataFixture.h"

#include "platform/data/DataSource.h"

using namespace testdata;

namespace {
// Checks what a DataSource passes on from its dataset to links and handlers, and how a detail
// query follows a master through one. The recording link turns each callback into a word in
// `events`, so one comparison covers both the order and the number of notices. Links and sources
// are attached by address, so the last test looks at what remains on the other side once a source
// is destroyed.
struct RecordingLink : DataLink {
    std::vector<std::string> events;
    void activeChanged() override { events.push_back("active"); }
    void dataSetChanged() override { events.push_back("dataset"); }
    // A null field means the record as a whole: setting NOME records "field:NOME", a post records
    // "record".
    void recordChanged(Field* f) override { events.push_back(f ? "field:" + f->FieldName().toStdString() : "record"); }
    void scrolled() override { events.push_back("scrolled"); }
    void stateChanged() override { events.push_back("state"); }
    void updateData() override { events.push_back("update"); }
};
}  // namespace

TEST_F(DataFixture, DataSourceTellsLinksAndHandlers) {
    auto q = query("select id, nome from norva_mat.produto order by id");
    q->CachedUpdates = true;
    DataSource ds(q.get());
    RecordingLink link;
    ds.addLink(&link);
    int dataChanges = 0, stateChanges = 0;
    ds.OnDataChange = [&](DataSource&, Field*) { ++dataChanges; };
    ds.OnStateChange = [&](DataSource&) { ++stateChanges; };
    q->Open();
    q->Next();
    EXPECT_TRUE(ds.Edit());
    q->FieldByName("NOME").SetAsString("Novo");
    q->Post();
    // Open gives active, dataset and state; Next gives scrolled; Edit gives state; setting NOME
    // gives its field event. Post first asks the links for "update", so that a control can hand
    // over what it still holds, and then tells record and state. The three "state" entries match
    // the three OnStateChange calls.
    EXPECT_EQ(link.events, (std::vector<std::string>{"active", "dataset", "state", "scrolled", "state", "field:NOME",
                                                     "update", "record", "state"}));
    EXPECT_GT(dataChanges, 0);
    EXPECT_EQ(stateChanges, 3);

    // While controls are disabled nothing is told; enabling tells once: a scroll when only
    // the current row moved, the whole set when rows changed.
    link.events.clear();
    q->DisableControls();
    q->First();
    q->Next();
    q->Next();
    EXPECT_TRUE(link.events.empty());
    q->EnableControls();
    EXPECT_EQ(link.events, (std::vector<std::string>{"scrolled"}));
    link.events.clear();
    q->DisableControls();
    q->First();
    q->Refresh();
    q->Next();
    EXPECT_TRUE(link.events.empty());
    q->EnableControls();
    // The Refresh between the two moves turns the single notice into dataset plus state, and the
    // moves add no "scrolled" of their own.
    EXPECT_EQ(link.events, (std::vector<std::string>{"dataset", "state"}));

    ds.AutoEdit = false;
    // With AutoEdit off the refusal is an answer of false, not an exception, so a caller has to
    // look at the result.
    EXPECT_FALSE(ds.Edit());
    ds.removeLink(&link);
    link.events.clear();
    q->First();
    EXPECT_TRUE(link.events.empty());
}

TEST_F(DataFixture, DetailFollowsItsMaster) {
    auto master = query("select grupo, descricao from norva_mat.grupo order by grupo");
    DataSource ms(master.get());
    auto detail = query("select id, nome from norva_mat.produto where grupo = :grupo order by id");
    // :grupo takes its value from the master's field of that name. On group 1 the detail holds
    // Alcatra and Bisteca; moving the master to group 2 reads it again and leaves Costela alone.
    detail->SetDataSource(&ms);
    master->Open();
    detail->Open();
    EXPECT_EQ(detail->RecordCount(), 2);
    master->Next();
    EXPECT_TRUE(detail->Active());
    EXPECT_EQ(detail->RecordCount(), 1);
    EXPECT_EQ(detail->FieldByName("NOME").AsString(), "Costela");
    master->Close();
    EXPECT_FALSE(detail->Active());
}

TEST_F(DataFixture, ALinkOutlivingItsSourceIsToldTheSourceWentAway) {
    struct Link : DataLink {
        DataSource* gone = nullptr;
        void sourceDestroyed(DataSource* s) override { gone = s; }
    } link;
    auto q = query("select id from norva_mat.produto");
    auto master = query("select grupo from norva_mat.grupo");
    DataSource* addr;
    {
        // Both sources die at the closing brace while link, q and master live on. The link is told
        // the address of the one that went, which is only compared, and q must have dropped its
        // pointer to ms before master opens.
        DataSource ds(q.get());
        DataSource ms(master.get());
        ds.addLink(&link);
        q->SetDataSource(&ms);
        addr = &ds;
    }
    EXPECT_EQ(link.gone, addr);
    master->Open();      // the detail no longer follows a master that is gone
    q->Open();
    EXPECT_EQ(q->GetDataSource(), nullptr);
}
