// The record-edit form: saving in one transaction, the close prompt, the read-only lock.
#include "framework/C_DetailGrid2.h"

#include "RegistroFixture.h"

#include "platform/data/DataSource.h"
#include "platform/data/Errors.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QTest>

using namespace platform;
using framework::TF_DetailGrid2;

namespace {

// Replaces the edit's text as a user would, key by key.
void type(QLineEdit* e, const QString& text) {
    // The selection makes the single Delete key empty the edit, so the typed text replaces the old
    // value instead of being added to it.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// A record form as heirs build it: an edit on the caller's row and an item grid.
class TF_Registro : public TF_DetailGrid2 {
public:
    // DS is set by its member initializer before this body runs, so the controls can be bound to
    // it here.
    explicit TF_Registro(data::Query& q) : TF_DetailGrid2(nullptr, "F_Registro") {
        DS.SetDataSet(&q);
        DBEdit1 = new ui::DBEdit(this, "DBEdit1");
        DBEdit1->SetDataSource(&DS);
        DBEdit1->SetDataField("NOME");
        DBGrid1 = new ui::DBGrid(this, "DBGrid1");
        DBGrid1->SetDataSource(&DS);
        DBGrid1->SetReadOnly(false);
        FirstTabField = DBEdit1;
    }
    data::DataSource& DS = Own<data::DataSource>("DS_Registro");
    ui::DBEdit* DBEdit1;
    ui::DBGrid* DBGrid1;
};

// Each test scripts with OnModal what the user does while F_Registro is modal, then calls the
// action that shows the form. The checks after that call see the state once the modal run is over.
class DetailGrid2 : public detailtest::RegistroFixture {
protected:
    DetailGrid2() { form = ui::CreateForm<TF_Registro>(q); }
    // Runs before the base fixture's members are destroyed, so the form and its data source go
    // while q still exists.
    ~DetailGrid2() override { form->Free(); }

    TF_Registro* form = nullptr;
};

}  // namespace

TEST_F(DetailGrid2, SavingPostsAppliesAndCommitsInOneTransaction) {
    std::vector<int> commits;
    bool inTransaction = false;
    form->OnCommit = [&](int op) {
        commits.push_back(op);
        // Read inside the handler because the transaction is already over when AlteraRegistro
        // returns, as the checks below show.
        inTransaction = db.InTransaction();
    };
    dialogs.OnModal("F_Registro", [](ui::Form& f) {
        auto& r = static_cast<TF_Registro&>(f);
        type(r.DBEdit1, "Alterado");
        r.B_Grava->Click();
    });
    form->AlteraRegistro(q);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(nome(1), "Alterado");
    // A saved edit reports 0, once; the delete in the last test reports 1.
    EXPECT_EQ(commits, std::vector<int>{0});
    EXPECT_TRUE(inTransaction);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_EQ(q.State(), data::DataSetState::Browse);
}

// OnCommit runs after the update was applied but before the commit, so its exception must take the
// database change back and leave the edit pending in q. Answering No to the close prompt then
// drops that edit too.
TEST_F(DetailGrid2, AnErrorInOnCommitUndoesTheAppliedUpdate) {
    form->OnCommit = [](int) { data::DatabaseError::raise(20001, "Falha no commit"); };
    dialogs.OnModal("F_Registro", [this](ui::Form& f) {
        auto& r = static_cast<TF_Registro&>(f);
        type(r.DBEdit1, "Nao gravado");
        // Grava is called directly so that the exception reaches the test; in the B_Novo test
        // below, the one raised during the click ends in errors.
        EXPECT_THROW(r.Grava(), data::DatabaseError);
        EXPECT_EQ(q.State(), data::DataSetState::Edit);      // back in edit to correct
        EXPECT_TRUE(q.UpdatesPending());
        // Scripted before Close, because Close is what asks the question.
        dialogs.Answer(ui::mrNo);                           // leave without saving
        r.Close();
    });
    form->AlteraRegistro(q);
    EXPECT_EQ(nome(1), "Primeiro");
    EXPECT_FALSE(db.InTransaction());
    EXPECT_FALSE(q.UpdatesPending());
    // nome checked the table; this checks q's own row, which must have lost the typed text as
    // well.
    EXPECT_EQ(q.FieldByName("NOME").AsString(), "Primeiro");
}

// Three closes: one without a change asks nothing, one answered Cancel keeps the form modal, and
// one answered Yes saves and leaves.
TEST_F(DetailGrid2, TheClosePromptAsksOnlyAfterAChangeAndCancelKeepsTheForm) {
    dialogs.OnModal("F_Registro", [](ui::Form& f) { f.Close(); });
    form->AlteraRegistro(q);
    EXPECT_TRUE(dialogs.Texts().isEmpty());

    bool stillOpen = false;
    dialogs.OnModal("F_Registro", [&](ui::Form& f) {
        auto& r = static_cast<TF_Registro&>(f);
        type(r.DBEdit1, "Talvez");
        r.SetActiveControl(nullptr);
        dialogs.Answer(ui::mrCancel);
        r.Close();                                   // a modal run closes from the message loop
        // Gives a close that was wrongly accepted the chance to take effect; without this, inModal
        // could still be true although Cancel had been ignored.
        ui::application().ProcessMessages();
        stillOpen = r.inModal();
        dialogs.Answer(ui::mrYes);
        r.Close();
    });
    form->AlteraRegistro(q);
    EXPECT_TRUE(stillOpen);
    // One question for each Close of the second run; the first run added none.
    EXPECT_EQ(dialogs.Texts(), QStringList({"Dados alterados. Deseja gravar o registro?",
                                            "Dados alterados. Deseja gravar o registro?"}));
    EXPECT_EQ(nome(1), "Talvez");
}

// The second argument of setRights denies updates. The same form object is used for both runs, so
// the second shows that NovoRegistro itself lifts the lock left by the first once the right is
// back.
TEST_F(DetailGrid2, WithoutUpdateRightsEverythingButSairIsLockedUntilTheNextNovoRegistro) {
    setRights(0, 1, 0);
    // Filled while the form is modal and checked afterwards; the second run overwrites every
    // member.
    struct Seen { bool novo, grava, sair, novo1, grava1, sair1, adiciona1, gridReadOnly; } seen{};
    dialogs.OnModal("F_Registro", [&](ui::Form& f) {
        auto& r = static_cast<TF_Registro&>(f);
        seen = {r.B_Novo->isEnabled(), r.B_Grava->isEnabled(), r.B_Sair->isEnabled(), r.Novo1->Enabled(),
                r.Grava1->Enabled(), r.Sair1->Enabled(), r.Adiciona1->Enabled(), r.DBGrid1->ReadOnly()};
        r.Close();
    });
    form->AlteraRegistro(q);
    EXPECT_FALSE(seen.novo);
    EXPECT_FALSE(seen.grava);
    EXPECT_TRUE(seen.sair);
    EXPECT_FALSE(seen.novo1);
    EXPECT_FALSE(seen.grava1);
    EXPECT_TRUE(seen.sair1);
    EXPECT_FALSE(seen.adiciona1);
    EXPECT_TRUE(seen.gridReadOnly);
    EXPECT_TRUE(dialogs.Texts().isEmpty());   // no save prompt for a read-only session
    EXPECT_EQ(q.State(), data::DataSetState::Browse);

    setRights(0, 0, 0);
    dialogs.OnModal("F_Registro", [&](ui::Form& f) {
        auto& r = static_cast<TF_Registro&>(f);
        seen = {r.B_Novo->isEnabled(), r.B_Grava->isEnabled(), r.B_Sair->isEnabled(), r.Novo1->Enabled(),
                r.Grava1->Enabled(), r.Sair1->Enabled(), r.Adiciona1->Enabled(), r.DBGrid1->ReadOnly()};
        r.Close();
    });
    form->NovoRegistro(q);
    EXPECT_TRUE(seen.novo && seen.grava && seen.novo1 && seen.grava1 && seen.adiciona1);
    EXPECT_FALSE(seen.gridReadOnly);
    EXPECT_EQ(form->SavedObjectsCount, 0);
    EXPECT_TRUE(static_cast<bool>(form->OnShow));   // the show handler is back
}

// The exit handler reads the field, not the edit, so "Digitado" there proves that the typed text
// had reached q before the check ran.
TEST_F(DetailGrid2, SavingFromInsideAnEditRunsItsExitCheckFirst) {
    QString seenAtExit;
    form->DBEdit1->OnExit = [&](QObject*) { seenAtExit = q.FieldByName("NOME").AsString(); };
    dialogs.OnModal("F_Registro", [](ui::Form& f) {
        auto& r = static_cast<TF_Registro&>(f);
        // The edit has to be the active control, otherwise the save would find no edit to run the
        // exit check for.
        r.SetActiveControl(r.DBEdit1);
        type(r.DBEdit1, "Digitado");
        r.Grava1->Click();                              // Ctrl+S without leaving the edit
    });
    form->AlteraRegistro(q);
    EXPECT_EQ(seenAtExit, "Digitado");
    EXPECT_EQ(nome(1), "Digitado");
    EXPECT_TRUE(static_cast<bool>(form->DBEdit1->OnExit));   // attached again
}

// B_Novo saves the current row before it starts a new one. Here OnCommit refuses the save, so the
// insert must not follow: the record count stays at 2 and the close prompt, answered No, discards
// the text.
TEST_F(DetailGrid2, NovoOnAFailedSaveStaysOnTheCurrentRow) {
    form->OnCommit = [](int) { throw data::DataError(QString("Registro recusado")); };
    dialogs.OnModal("F_Registro", [&](ui::Form& f) {
        auto& r = static_cast<TF_Registro&>(f);
        type(r.DBEdit1, "Recusado");
        r.B_Novo->Click();
        dialogs.Answer(ui::mrNo);
        r.Close();
    });
    form->AlteraRegistro(q);
    EXPECT_EQ(errors, QStringList({"Registro recusado"}));
    EXPECT_EQ(q.RecordCount(), 2);                       // no new row was started
    EXPECT_EQ(nome(1), "Primeiro");
}

TEST_F(DetailGrid2, NovoRegistroInsertsAndExcluiRegistroDeletesAfterConfirming) {
    dialogs.OnModal("F_Registro", [](ui::Form& f) {
        auto& r = static_cast<TF_Registro&>(f);
        // The form has no edit for the key, so it is set through the dataset; 1 and 2 are taken.
        r.MainTable->FieldByName("ID").SetAsInteger(3);
        type(r.DBEdit1, "Terceiro");
        r.B_Grava->Click();
    });
    form->NovoRegistro(q);
    EXPECT_EQ(nome(3), "Terceiro");

    std::vector<int> commits;
    // Attached only after the insert was saved, so the list holds nothing but what the deletes
    // report.
    form->OnCommit = [&](int op) { commits.push_back(op); };
    dialogs.Answer(ui::mrNo);
    // q still stands on the new row 3. No keeps it, and the second call with Yes removes it, which
    // is why commits ends with a single 1.
    form->ExcluiRegistro(q);
    EXPECT_EQ(nome(3), "Terceiro");
    dialogs.Answer(ui::mrYes);
    form->ExcluiRegistro(q);
    EXPECT_TRUE(scalar("select nome from norva_mat.registro_teste where id = 3").isNull());
    EXPECT_EQ(commits, std::vector<int>{1});
    EXPECT_EQ(dialogs.Texts().back(), "Deseja excluir registro?");
}
