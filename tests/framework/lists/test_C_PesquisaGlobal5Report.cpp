// The multi-select search of report filters: several ticked rows come back as texts, the
// active-flag filter, and the parameters reset after every use.
#include "framework/C_PesquisaGlobal5Report.h"

#include "ListsFixture.h"

#include "platform/ui/Application.h"

#include <QHeaderView>

#include <gtest/gtest.h>

using namespace platform;
using framework::TF_PesquisaGlobal5Report;

namespace {

// Runs the report search dialog against a table of five people, four of them active, which is
// created for each test. A test fills parametrosPesquisa, registers a handler that acts as the
// user and calls Open, which gives the chosen texts as a list, or null after a cancel or a failed
// query. Open also resets those parameters, so they have to be filled again before the next call.
// The exception hook installed in SetUp writes into the fixture's own list and is removed in
// TearDown.
class PesquisaGlobal5Report : public liststest::ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        exec("CREATE TABLE NORVA_MAT.PESSOA_TESTE (ID NUMBER PRIMARY KEY, NOME VARCHAR2(40), ATIVO NUMBER)");
        const char* linhas[][3] = {{"1", "ANA", "1"}, {"2", "BRUNO", "0"}, {"3", "CARLA", "1"}, {"4", "DANIEL", "1"},
                                   {"5", "ELISA", "1"}};
        for (const auto& l : linhas)
            exec("INSERT INTO NORVA_MAT.PESSOA_TESTE VALUES (:1, :2, :3)",
                 {data::Value(QString(l[0]).toDouble()), data::Value(QString(l[1])), data::Value(QString(l[2]).toDouble())});
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        f = ui::CreateForm<TF_PesquisaGlobal5Report>(nullptr);
    }
    void TearDown() override
    {
        f->Free();
        // The hook captures this, so it must not stay installed once the fixture it writes into is
        // gone.
        ui::application().OnException = nullptr;
    }
    // Ticks one row by its position among the rows now shown, counting from 1, and leaves that row
    // current. The statement has to select a SEL column, and the change is stored only by Post.
    static void marca(data::DataSet& q, int linha)
    {
        q.SetRecNo(linha);
        q.Edit();
        q.FieldByName("SEL").SetAsInteger(1);
        q.Post();
    }

    TF_PesquisaGlobal5Report* f = nullptr;
    QStringList errors;
};

}  // namespace

TEST_F(PesquisaGlobal5Report, SeveralTickedRowsComeBackAsTextsInRowOrder)
{
    f->parametrosPesquisa.Sql = "SELECT 0 SEL, ID, NOME, ATIVO FROM NORVA_MAT.PESSOA_TESTE ORDER BY ID";
    // Position 2 gives NOME although SEL is selected first, so SEL is not counted.
    f->parametrosPesquisa.ResultField = 2;
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QStringList mostrados;
    bool painelAtivo = false, painelMultiplo = false;
    dialogs.OnModal("F_PesquisaGlobal5Report", [&](ui::Form& form) {
        auto& d = static_cast<TF_PesquisaGlobal5Report&>(form);
        painelAtivo = d.pnlAtivo->isVisibleTo(&d);
        painelMultiplo = d.pnlMultiplasSelecao->isVisibleTo(&d);
        mostrados = column(d.Query, "NOME");   // only the active ones at first
        // BRUNO is filtered out, so row 4 is ELISA and not DANIEL. Ticking 4, 1 and 3 marks ELISA,
        // ANA and DANIEL, and the result still follows the order of the rows.
        marca(d.Query, 4);
        marca(d.Query, 1);
        marca(d.Query, 3);
        d.B_OK->Click();
    });
    std::unique_ptr<QStringList> r = f->Open();
    // The list is dereferenced next, so a null result has to end the test here.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*r, QStringList({"ANA", "DANIEL", "ELISA"}));
    EXPECT_EQ(mostrados, QStringList({"ANA", "CARLA", "DANIEL", "ELISA"}));
    EXPECT_TRUE(painelAtivo);
    EXPECT_TRUE(painelMultiplo);
    // Reset for the next caller.
    EXPECT_TRUE(f->parametrosPesquisa.Sql.isEmpty());
    EXPECT_FALSE(f->parametrosPesquisa.utilizaMultiplasSelecao);
    EXPECT_EQ(f->parametrosPesquisa.ResultField, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(PesquisaGlobal5Report, TheSelectionButtonsAndTheActiveFilter)
{
    f->parametrosPesquisa.Sql = "SELECT 0 SEL, ID, NOME, ATIVO FROM NORVA_MAT.PESSOA_TESTE ORDER BY ID";
    f->parametrosPesquisa.ResultField = 2;
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QStringList inativos;
    dialogs.OnModal("F_PesquisaGlobal5Report", [&](ui::Form& form) {
        auto& d = static_cast<TF_PesquisaGlobal5Report&>(form);
        // The order of these two ticks matters: clearing chkAtivos first would leave neither box
        // ticked and show the message a second time, while one message is expected at the end.
        d.chkInativos->SetChecked(true);   // each tick searches again
        d.chkAtivos->SetChecked(false);    // only "Inativos" now
        inativos = column(d.Query, "NOME");
        d.chkInativos->SetChecked(false);   // neither: told, the rows stay
        d.chkAtivos->SetChecked(true);
        d.btnSelecionarTodos->Click();
        // A row other than the first is made current, so that a walk over the rows that did not
        // come back would be noticed.
        d.Query.SetRecNo(2);
        d.btnInverterSelecao->Click();
        EXPECT_EQ(d.Query.RecNo(), 2);   // back on the row that was current
        d.B_OK->Click();
    });
    std::unique_ptr<QStringList> r = f->Open();
    ASSERT_NE(r, nullptr);
    // Confirming without a tick among several rows gives an empty list, which is not the same as
    // the null of a cancel.
    EXPECT_EQ(*r, QStringList());   // every row ticked, then every tick inverted
    EXPECT_EQ(inativos, QStringList({"BRUNO"}));
    EXPECT_EQ(dialogs.Texts(), QStringList({"Informe uma das situações, \"Ativo\" ou \"Inativo\" !"}));
}

TEST_F(PesquisaGlobal5Report, SingleSelectionCancelAndFailureGiveNothingOrOneText)
{
    f->parametrosPesquisa.Sql = "SELECT ID, NOME FROM NORVA_MAT.PESSOA_TESTE ORDER BY ID";
    f->parametrosPesquisa.ResultField = 2;
    dialogs.OnModal("F_PesquisaGlobal5Report", [&](ui::Form& form) {
        auto& d = static_cast<TF_PesquisaGlobal5Report&>(form);
        // The statement has no ATIVO column, so the panel has nothing to filter and stays hidden.
        EXPECT_FALSE(d.pnlAtivo->isVisibleTo(&d));
        // Without multiple selection the current row is the choice, and the third by ID is CARLA.
        d.Query.SetRecNo(3);
        d.B_OK->Click();
    });
    std::unique_ptr<QStringList> r = f->Open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*r, QStringList({"CARLA"}));

    f->parametrosPesquisa.Sql = "SELECT ID, NOME FROM NORVA_MAT.PESSOA_TESTE";
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialogs.OnModal("F_PesquisaGlobal5Report", [&](ui::Form& form) { static_cast<TF_PesquisaGlobal5Report&>(form).B_Cancela->Click(); });
    EXPECT_EQ(f->Open(), nullptr);
    EXPECT_FALSE(f->parametrosPesquisa.utilizaMultiplasSelecao);

    // This statement fails when it is opened, so no handler is registered. Open returns null,
    // shows no message through dialogs and still resets the parameters.
    f->parametrosPesquisa.Sql = "SELECT NADA FROM NORVA_MAT.TABELA_QUE_NAO_EXISTE";
    EXPECT_EQ(f->Open(), nullptr);
    EXPECT_TRUE(f->parametrosPesquisa.Sql.isEmpty());
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST_F(PesquisaGlobal5Report, FewSearchableColumnsShareTheWidthManyAreFittedToTheirContent)
{
    struct Caso {
        QString sql;
        QHeaderView::ResizeMode modo;
    };
    // Two columns are stretched over the width and five are fitted to their content; these cases
    // do not pin down at which number in between the mode changes.
    const Caso casos[] = {
        {"SELECT ID, NOME FROM NORVA_MAT.PESSOA_TESTE", QHeaderView::Stretch},
        {"SELECT ID, NOME, ID * 2 DOBRO, ID * 3 TRIPLO, NOME || '!' GRITO FROM NORVA_MAT.PESSOA_TESTE",
         QHeaderView::ResizeToContents},
    };
    for (const Caso& c : casos) {
        f->parametrosPesquisa.Sql = c.sql;
        // Neither case expects Interactive or a count of 0, so a handler that did not run would
        // fail the checks below.
        QHeaderView::ResizeMode modo = QHeaderView::Interactive;
        int visiveis = 0;
        dialogs.OnModal("F_PesquisaGlobal5Report", [&](ui::Form& form) {
            auto& d = static_cast<TF_PesquisaGlobal5Report&>(form);
            modo = d.cxGrid1DBTableView1->Table().horizontalHeader()->sectionResizeMode(0);
            visiveis = d.cxGrid1DBTableView1->Table().VisibleColumnCount();
            d.B_Cancela->Click();
        });
        EXPECT_EQ(f->Open(), nullptr);
        EXPECT_EQ(modo, c.modo) << c.sql.toStdString();
        // Commas in these statements only separate columns: one comma means 2 columns, four mean
        // 5. A function call with its own comma would upset this count.
        EXPECT_EQ(visiveis, c.sql.count(',') + 1);
    }
}

TEST_F(PesquisaGlobal5Report, ASingleRowIsReturnedWhetherTickedOrNot)
{
    // One row leaves nothing to choose between, so B_OK takes it without a tick, whereas several
    // unticked rows give an empty list.
    f->parametrosPesquisa.Sql = "SELECT 0 SEL, ID, NOME FROM NORVA_MAT.PESSOA_TESTE WHERE ID = 4";
    f->parametrosPesquisa.ResultField = 2;
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Starts as true, so the last check passes only if the handler ran and saw the row unticked.
    bool tickedAtConfirm = true;
    dialogs.OnModal("F_PesquisaGlobal5Report", [&](ui::Form& form) {
        auto& d = static_cast<TF_PesquisaGlobal5Report&>(form);
        tickedAtConfirm = d.Query.FieldByName("SEL").AsInteger() == 1;
        d.B_OK->Click();
    });
    std::unique_ptr<QStringList> r = f->Open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*r, QStringList({"DANIEL"}));
    EXPECT_FALSE(tickedAtConfirm);
}
