// The generation-5 record-edit form: what differs from generation 2 (the delete's further
// arguments, the questions in three languages, Novo and Grava not virtual), the rights
// checked where the actions start, and sorting a grid by the SQL's marker lines.
#include "framework/C_DetailGrid2.h"
#include "framework/C_DetailGrid5.h"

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
using framework::TF_DetailGrid5;

namespace {

// A heir as the invoice dialogs are written, with a Grava and a Novo of its own: they hide
// the base's, and the base's buttons keep running the base's.
class TF_Registro5 : public TF_DetailGrid5 {
public:
    // The form is created without a dataset; the fixture connects q afterwards.
    TF_Registro5() : TF_DetailGrid5(nullptr, "F_Registro5") {
        DS.SetDataSet(nullptr);
        DBEdit1 = new ui::DBEdit(this, "DBEdit1");
        DBEdit1->SetDataSource(&DS);
        DBEdit1->SetDataField("NOME");
        DBGrid1 = new ui::DBGrid(this, "DBGrid1");
        DBGrid1->SetDataSource(&DS);
        DBGrid1->AddColumn("ID", "Código", 60);
        DBGrid1->AddColumn("NOME", "Nome", 160);
        FirstTabField = DBEdit1;
    }
    void Grava() { ++gravasDoHerdeiro; }
    void Novo() { ++novosDoHerdeiro; }
    data::DataSource& DS = Own<data::DataSource>("DS_Registro");
    ui::DBEdit* DBEdit1;
    ui::DBGrid* DBGrid1;
    int gravasDoHerdeiro = 0;
    int novosDoHerdeiro = 0;
};

// Works like the generation-2 fixture: the scripted steps run while F_Registro5 is modal, and the
// form is freed while q still exists.
class DetailGrid5 : public detailtest::RegistroFixture {
protected:
    DetailGrid5() {
        form = ui::CreateForm<TF_Registro5>();
        form->DS.SetDataSet(&q);
    }
    ~DetailGrid5() override {
        form->Free();
        // The language belongs to the application and would carry over to the next test, where the
        // expected texts are Portuguese.
        ui::application().Languages().SetActiveLanguage(ui::LangPortuguese);
    }
    // Counts in the table itself, so a delete that is only cached in q does not show.
    int count() { return int(scalar("select count(*) from norva_mat.registro_teste").toDouble()); }

    TF_Registro5* form = nullptr;
};

}  // namespace

// With pergunta false, retorno decides alone and only mrYes deletes. With pergunta true the user's
// answer decides: retorno mrYes answered with No keeps both rows, retorno mrNo answered with Yes
// leaves one.
TEST_F(DetailGrid5, ExcluiRegistroWithoutTheQuestionTakesRetornoAsTheAnswer) {
    struct Caso {
        bool pergunta;
        int retorno;
        int resposta;   // the scripted answer when asked
        int linhas;     // rows left
        bool perguntou;
    };
    const Caso casos[] = {
        {false, ui::mrYes, ui::mrNone, 1, false},
        {false, ui::mrNo, ui::mrNone, 2, false},
        {false, 0, ui::mrNone, 2, false},
        {true, ui::mrYes, ui::mrNo, 2, true},    // the answer replaces Retorno
        {true, ui::mrNo, ui::mrYes, 1, true},
    };
    for (const Caso& c : casos) {
        // Each case starts again from two rows. q is closed and reopened because it would
        // otherwise keep the rows, or the gap, of the case before; dialogs is cleared so that
        // Texts holds only this case's question.
        exec("DELETE FROM NORVA_MAT.REGISTRO_TESTE");
        exec("INSERT INTO NORVA_MAT.REGISTRO_TESTE VALUES (1, 'Primeiro')");
        exec("INSERT INTO NORVA_MAT.REGISTRO_TESTE VALUES (2, 'Segundo')");
        q.Close();
        q.Open();
        dialogs.Clear();
        std::vector<int> commits;
        form->OnCommit = [&](int op) { commits.push_back(op); };
        // mrNone marks a case in which no question is expected, so nothing is scripted for it.
        if (c.resposta != ui::mrNone) dialogs.Answer(c.resposta);
        form->ExcluiRegistro(q, c.pergunta, c.retorno);
        SCOPED_TRACE(testing::Message() << "pergunta " << c.pergunta << " retorno " << c.retorno);
        EXPECT_EQ(count(), c.linhas);
        // The handler must run for a delete that happened and stay silent for a refused one: one
        // row left means one call, two rows mean none.
        EXPECT_EQ(commits.size(), c.linhas == 1 ? 1u : 0u);
        EXPECT_EQ(!dialogs.Texts().isEmpty(), c.perguntou);
        EXPECT_FALSE(q.UpdatesPending());
    }
}

// Each round asks both questions, first the delete's and then the close prompt's after a change.
// Both are answered No, so row 1 is still "Primeiro" when the next language starts.
TEST_F(DetailGrid5, TheTwoQuestionsFollowTheActiveLanguage) {
    struct Caso {
        int lingua;
        QString exclui, grava;
    };
    const Caso casos[] = {
        {ui::LangPortuguese, "Deseja excluir registro?", "Dados alterados. Deseja gravar o registro?"},
        {ui::LangSpanish, "Desea borrar el registro?", "Desea gravar el registro?"},
        {ui::LangEnglish, "Do you delete record?", "Do you save record?"},
    };
    for (const Caso& c : casos) {
        ui::application().Languages().SetActiveLanguage(c.lingua);
        dialogs.Clear();
        dialogs.Answer(ui::mrNo);
        // The 0 has no effect here, since the question is asked and its answer replaces it.
        form->ExcluiRegistro(q, true, 0);
        dialogs.OnModal("F_Registro5", [&](ui::Form& f) {
            auto& r = static_cast<TF_Registro5&>(f);
            r.MainTable->FieldByName("NOME").SetAsString("Mudado");
            dialogs.Answer(ui::mrNo);
            r.Close();
        });
        form->AlteraRegistro(q);
        EXPECT_EQ(dialogs.Texts(), QStringList({c.exclui, c.grava})) << c.lingua;
        EXPECT_EQ(nome(1), "Primeiro");
    }
    // The loop ends on English, and the form was created before the first switch, so its caption
    // has followed the change.
    EXPECT_EQ(form->Novo1->Caption(), "&New");
}

TEST_F(DetailGrid5, TheButtonsSaveAndInsertThroughTheBaseWhateverAHeirDeclares) {
    dialogs.OnModal("F_Registro5", [](ui::Form& f) {
        auto& r = static_cast<TF_Registro5&>(f);
        r.MainTable->FieldByName("NOME").SetAsString("Gravado pelo botao");
        // Row 1 is committed by this click, before the form is left; B_Grava below then saves only
        // the new row.
        r.B_Novo->Click();   // saves, then starts a new row
        EXPECT_EQ(r.MainTable->State(), data::DataSetState::Insert);
        r.MainTable->FieldByName("ID").SetAsInteger(3);
        r.MainTable->FieldByName("NOME").SetAsString("Terceiro");
        r.B_Grava->Click();
    });
    form->AlteraRegistro(q);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(nome(1), "Gravado pelo botao");
    EXPECT_EQ(nome(3), "Terceiro");
    // The base's Grava and Novo are not virtual, so its buttons never reach the versions that
    // count.
    EXPECT_EQ(form->gravasDoHerdeiro, 0);
    EXPECT_EQ(form->novosDoHerdeiro, 0);
}

// Novo is disabled beforehand and Grava is not. Viewing locks Grava for the run, and afterwards
// Grava must be enabled again while Novo stays disabled; a restore that simply enabled everything
// would fail the last two checks.
TEST_F(DetailGrid5, ConsultaRegistroGivesEachControlItsOwnEarlierState) {
    form->B_Novo->setEnabled(false);
    form->Novo1->SetEnabled(false);
    // Starts as true so that the test fails if the form is never shown.
    bool gravaDuring = true;
    dialogs.OnModal("F_Registro5", [&](ui::Form& f) {
        gravaDuring = static_cast<TF_Registro5&>(f).B_Grava->isEnabled();
        f.Close();
    });
    form->ConsultaRegistro(q);
    EXPECT_FALSE(gravaDuring);
    EXPECT_TRUE(form->B_Grava->isEnabled());
    EXPECT_TRUE(form->Grava1->Enabled());
    EXPECT_FALSE(form->B_Novo->isEnabled());
    EXPECT_FALSE(form->Novo1->Enabled());
}

// The rights the browse form only shows are checked where each action starts, in both
// generations.
TEST_F(DetailGrid5, ADeniedInsertOrDeleteStopsAtTheStartWithTheMessage) {
    // Not covered by the fixture, so the test frees it at its end.
    auto* gen2 = ui::CreateForm<framework::TF_DetailGrid2>(nullptr, "F_Registro2");
    int abertos = 0;
    // Should a form open after all, it is counted and closed at once.
    dialogs.OnModal("F_Registro5", [&](ui::Form& f) { ++abertos; f.Close(); });
    dialogs.OnModal("F_Registro2", [&](ui::Form& f) { ++abertos; f.Close(); });

    // Inserts and deletes are denied, updates stay allowed.
    setRights(1, 0, 1);
    // The Abort ends the action silently at the button or menu item that started it.
    EXPECT_THROW(form->NovoRegistro(q), data::Abort);
    EXPECT_THROW(gen2->NovoRegistro(q), data::Abort);
    // With no question and mrYes as the answer, only the rights check stands between this call and
    // the delete.
    EXPECT_THROW(form->ExcluiRegistro(q, false, ui::mrYes), data::Abort);
    EXPECT_THROW(gen2->ExcluiRegistro(q), data::Abort);   // refused before its question
    EXPECT_EQ(abertos, 0);
    EXPECT_EQ(dialogs.Texts(), QStringList({"Usuário não possui permissão para incluir registros!",
                                            "Usuário não possui permissão para incluir registros!",
                                            "Usuário não possui permissão para excluir registros!",
                                            "Usuário não possui permissão para excluir registros!"}));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(q.State(), data::DataSetState::Browse);

    // Save-and-new from inside an edit opened with the right taken away meanwhile.
    setRights(0, 0, 0);
    dialogs.Clear();
    dialogs.OnModal("F_Registro5", [&](ui::Form& f) {
        auto& r = static_cast<TF_Registro5&>(f);
        // Set on the open form while the session itself still allows inserts, so the check must
        // look at the form's flag at the moment of the click.
        r.NO_Insert = true;
        r.MainTable->FieldByName("NOME").SetAsString("Sem inclusao");
        EXPECT_THROW(r.Novo1->Click(), data::Abort);   // what the Ins shortcut runs
        // Still in Edit: the refusal comes before the save that normally precedes a new row, so
        // nothing was written.
        EXPECT_EQ(r.MainTable->State(), data::DataSetState::Edit);
        dialogs.Answer(ui::mrNo);
        r.Close();
    });
    form->AlteraRegistro(q);
    EXPECT_EQ(nome(1), "Primeiro");
    // Only the first text is compared, as the close prompt adds its own after it.
    EXPECT_EQ(dialogs.Texts().value(0), "Usuário não possui permissão para incluir registros!");
    gen2->Free();
}

TEST_F(DetailGrid5, ATitleClickSortsByTheMarkersAndReplacesOnlyTheSort) {
    // Replaces the fixture's statement, which ends in an order by, with one that has neither a
    // sort nor marker lines.
    q.SQL.SetText("select id, nome from norva_mat.registro_teste");
    q.Open();
    form->DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { form->CliqueTitulo(c); };
    ui::GridColumn* nomeCol = form->DBGrid1->ColumnByField("NOME");
    ASSERT_NE(nomeCol, nullptr);
    form->CliqueTitulo(*nomeCol);
    // The first click adds both marker lines and puts the sort under the second, which makes four
    // lines.
    EXPECT_EQ(q.SQL.Lines(), QStringList({"select id, nome from norva_mat.registro_teste", "/* Clausula WHERE */",
                                          "/* Clausula ORDER BY */", "ORDER BY \"NOME\""}));
    EXPECT_TRUE(q.Active());
    q.First();
    EXPECT_EQ(q.FieldByName("NOME").AsString(), "Primeiro");

    form->CliqueTitulo(*form->DBGrid1->ColumnByField("ID"));
    // The next click swaps the fourth line and leaves the other three as they were.
    EXPECT_EQ(q.SQL.Lines(), QStringList({"select id, nome from norva_mat.registro_teste", "/* Clausula WHERE */",
                                          "/* Clausula ORDER BY */", "ORDER BY \"ID\""}));
    form->CliqueTitulo(*form->DBGrid1->ColumnByField("ID"));   // always ascending
    EXPECT_EQ(q.SQL.Lines().back(), "ORDER BY \"ID\"");
    // A repeated click on the same column adds no second sort line.
    EXPECT_EQ(q.SQL.Count(), 4);
}

// The exit handler counts its runs and OnCommit copies the count, so the test knows how many
// checks came before the commit. A later run, when the form closes, would not disturb that number.
TEST_F(DetailGrid5, SavingFromInsideAnEditRunsItsExitCheckOnceWithTheTypedText) {
    // A checksAtCommit still at -1 would show that OnCommit never ran.
    int checks = 0, checksAtCommit = -1;
    QString seenAtExit;
    form->OnCommit = [&](int) { checksAtCommit = checks; };
    form->DBEdit1->OnExit = [&](QObject*) {
        ++checks;
        seenAtExit = q.FieldByName("NOME").AsString();
    };
    dialogs.OnModal("F_Registro5", [](ui::Form& f) {
        auto& r = static_cast<TF_Registro5&>(f);
        r.SetActiveControl(r.DBEdit1);
        r.DBEdit1->selectAll();
        QTest::keyClick(r.DBEdit1, Qt::Key_Delete);
        QTest::keyClicks(r.DBEdit1, "Digitado");
        r.Grava1->Click();   // Ctrl+S without leaving the edit
    });
    form->AlteraRegistro(q);
    EXPECT_EQ(checksAtCommit, 1);   // once, before the save
    EXPECT_EQ(seenAtExit, "Digitado");
    EXPECT_EQ(nome(1), "Digitado");
    EXPECT_TRUE(static_cast<bool>(form->DBEdit1->OnExit));   // attached again
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}
