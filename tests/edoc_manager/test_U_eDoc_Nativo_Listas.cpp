// The manager's MDF-e of romaneios and trips with the MDF-e tab's ticks, and the columns of
// the selected CT-e, the CT-e list and the NFS-e list.

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "framework/U_NORVA.h"

using namespace invoicetest;
using namespace edoc_manager;

namespace {

// Checks what the manager's queries return and which tabs it shows, against rows the tests write
// themselves. Each test changes the seeded tables through `exec`, hands ids to the form through
// NORVA.CLAUSULA_IN, where a numeric key groups the ids of one selection, then builds the form
// with `create` and reads its datasets. That table is the state shared by both sides: the form
// finds its documents there, and `selecionarMDFe` writes the ticked manifests back under key 1,
// which `chave` reads.
class Lists : public SeededFixture {
protected:
    ~Lists() override { delete form; }
    TF_eDoc_Nativo* create()
    {
        // On the first call this deletes a null pointer, which does nothing; later calls drop the
        // old form, so no open query or tab state passes to the next case.
        delete form;
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        return form;
    }
    // Sorted by number, so a test can compare the result with a literal vector; a key without rows
    // gives an empty one.
    std::vector<double> chave(int c)
    {
        data::Query q("Data_Base");
        q.SQL.Add("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = :c ORDER BY NUMERO");
        q.ParamByName("c").SetAsInteger(c);
        q.Open();
        std::vector<double> r;
        for (; !q.Eof(); q.Next()) r.push_back(q.FieldByName("NUMERO").AsFloat());
        return r;
    }

    ui::ScriptedDialogs dialogs;
    // Must stay declared after `dialogs`: it holds a reference to it and is destroyed first.
    ui::DialogsScope scope{dialogs};
    TF_eDoc_Nativo* form = nullptr;
};

}  // namespace

TEST_F(Lists, TheManifestsOfTheMasterRomaneioOrOfTheTripShowTheMdfeTab)
{
    // Manifest 1 belongs to romaneio 1 and trip 1. Romaneio 2 may have romaneio 1 as master.
    const struct {
        const char* nome;
        // Each case fills one of the two and leaves the other at 0.
        double romaneio, viagem;
        bool mestre;          // romaneio 2 points to romaneio 1
        const char* fechado;  // the manifest's closing situation
        bool mostra;
    } casos[] = {
        {"the romaneio's own manifest", 1, 0, false, "F", true},
        {"a manifest not closed for editing", 1, 0, false, nullptr, false},
        {"the master romaneio's manifest", 2, 0, true, "F", true},
        {"a romaneio without a master", 2, 0, false, "F", false},
        {"the trip's manifest", 0, 1, false, "F", true},
        {"another trip", 0, 2, false, "F", false},
    };
    exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA) VALUES (2, 502, 1)");
    for (const auto& c : casos) {
        // Both columns are rewritten in every case because the previous values stay in the
        // database: the fourth case must clear the master that the third one set.
        SCOPED_TRACE(c.nome);
        exec("UPDATE NORVA_VEN.ROMANEIO SET SEQUENCIAL_ROMANEIO_MESTRE = :1 WHERE SEQUENCIAL_ROMANEIO = 2",
             {c.mestre ? data::Value(1) : data::Value()});
        exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_FECHAMENTO = :1 WHERE ID_MDFE = 1",
             {c.fechado ? data::Value(c.fechado) : data::Value()});
        create();
        // Hidden first, so a visible tab afterwards can only be the work of `verificarMDFeViagem`.
        form->TabSheetMDFe->SetTabVisible(false);
        form->verificarMDFeViagem(c.romaneio, c.viagem);
        EXPECT_EQ(form->TabSheetMDFe->TabVisible(), c.mostra);
        if (c.mostra) {
            ASSERT_EQ(form->Q_MDFe.RecordCount(), 1);
            EXPECT_EQ(form->Q_MDFe.FieldByName("ID_MDFE").AsInteger(), 1);
            EXPECT_EQ(form->Q_MDFe.FieldByName("SEL").AsInteger(), 0);   // nothing ticked yet
        }
    }
}

TEST_F(Lists, TheRomaneioEntryShowsItsManifestWhoseTicksTheSelectionTakes)
{
    // The closing situation 'F' is what lets the tab appear. The day-first date 05/03/2026
    // 14:30:15 must come back below as 2026-03-05T14:30:15.
    exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'F', NUMERO_PROTOCOLO = '941000000001', "
         "DATA_AUTORIZACAO = TO_DATE('05/03/2026 14:30:15', 'dd/mm/yyyy hh24:mi:ss') WHERE ID_MDFE = 1");
    U_NORVA::InsereClausulaIn(14, 1.0);
    create();
    // Set inside the handler and checked at the end; otherwise a form that never opened would skip
    // every check in it and still pass.
    bool shown = false;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        shown = true;
        EXPECT_TRUE(form->TabSheetMDFe->TabVisible());
        EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheetRomaneio);
        form->PageControl1->SetActivePage(form->TabSheetMDFe);
        ASSERT_EQ(form->Q_MDFe.RecordCount(), 1);   // reopened for the same romaneio

        form->b_SelecionarTodos->Click();
        EXPECT_EQ(form->Q_MDFe.FieldByName("SEL").AsInteger(), 1);
        U_NORVA::InsereClausulaIn(1, 77.0);   // an earlier selection is forgotten
        // The result is the form's own query, not a new one, and key 1 is rewritten: 77 is gone
        // and only manifest 1 remains.
        data::Query* sel = form->selecionarMDFe();
        ASSERT_EQ(sel, &form->Q_MDFeSelecionado);
        EXPECT_EQ(chave(1), std::vector<double>{1});
        ASSERT_EQ(sel->RecordCount(), 1);
        EXPECT_EQ(sel->FieldByName("DATA_HORA_EVENTO").AsString(), "2026-03-05T14:30:15");
        EXPECT_EQ(sel->FieldByName("NUMERO_PROTOCOLO").AsString(), "941000000001");

        form->b_InverterSelecao->Click();
        EXPECT_EQ(form->Q_MDFe.FieldByName("SEL").AsInteger(), 0);
        EXPECT_EQ(form->selecionarMDFe()->RecordCount(), 0);
        // Ticks the manifest again (0 to 1), so that `b_DesmarcarTodos` has a tick to clear.
        form->b_InverterSelecao->Click();
        form->b_DesmarcarTodos->Click();
        EXPECT_EQ(form->Q_MDFe.FieldByName("SEL").AsInteger(), 0);
        EXPECT_TRUE(chave(1).size() <= 1);
        EXPECT_EQ(form->selecionarMDFe()->RecordCount(), 0);
    });
    form->gerenciarRomaneio();
    EXPECT_TRUE(shown);
}

TEST_F(Lists, TheSelectedCteCarryTheMailedPartyAndTheirFreightLetter)
{
    // Each party gets its own id and name, so a mix-up between two roles shows.
    exec("UPDATE NORVA_FIS.CTE SET REMETENTE_ID_ENTIDADE = 10, REMETENTE_RAZAO_SOCIAL = 'REMETENTE', "
         "EXPEDIDOR_ID_ENTIDADE = 11, EXPEDIDOR_RAZAO_SOCIAL = 'EXPEDIDOR', RECEBEDOR_ID_ENTIDADE = 12, "
         "RECEBEDOR_RAZAO_SOCIAL = 'RECEBEDOR', DESTINATARIO_ID_ENTIDADE = 13, DESTINATARIO_RAZAO_SOCIAL = 'DESTINATARIO', "
         "TOMADOR_ID_ENTIDADE = 14, TOMADOR_RAZAO_SOCIAL = 'TOMADOR' WHERE ID_CTE = 1");
    U_NORVA::InsereClausulaIn(1, 1.0);
    create();
    data::Query& q = form->Q_CTeSelecionado;
    // Roles 0 to 4 pick entities 10 to 14 in that order; 9 matches no party and reads as entity 0
    // with an empty name, while the CT-e still comes back.
    const struct {
        int papel;
        double entidade;
        const char* nome;
    } casos[] = {{0, 10, "REMETENTE"}, {1, 11, "EXPEDIDOR"},    {2, 12, "RECEBEDOR"},
                 {3, 13, "DESTINATARIO"}, {4, 14, "TOMADOR"}, {9, 0, ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.papel);
        exec("UPDATE NORVA_FIS.CTE SET TOMADOR_PAPEL = :1 WHERE ID_CTE = 1", {data::Value(c.papel)});
        // Reopened after each change, so that the row is read from the database again.
        q.Close();
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.FieldByName("ID_ENTIDADE_EMAIL").AsFloat(), c.entidade);
        EXPECT_EQ(q.FieldByName("NOME_EMAIL").AsString(), c.nome);
    }
    EXPECT_TRUE(q.FieldByName("SEQUENCIAL_CARTA_FRETE").IsNull());
    EXPECT_EQ(q.FieldByName("IMPRESSA").AsInteger(), 0);
    // A freight letter alone does not count as printed; IMPRESSA turns 1 only with the emission
    // row added next, which points to letter 5, not to the CT-e.
    exec("INSERT INTO NORVA_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE) VALUES (5, 1)");
    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("SEQUENCIAL_CARTA_FRETE").AsInteger(), 5);
    EXPECT_EQ(q.FieldByName("IMPRESSA").AsInteger(), 0);
    exec("INSERT INTO NORVA_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, ID_CTE_CARTA_FRETE, USUARIO, DATA) "
         "VALUES (1, 5, 'NORVA$ADMIN', SYSDATE)");
    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("IMPRESSA").AsInteger(), 1);
}

TEST_F(Lists, TheCteListShowsTheFirstEndorsementOfTheTakersInsurance)
{
    // Endorsement 1 has the lowest id but another responsible party (1, not 4), so it is passed
    // over. Of the two left, id 2 wins over id 3, although 3 is inserted before it: the id
    // decides, not the insertion order.
    exec("INSERT INTO NORVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL_SEGURO, NUMERO_AVERBACAO) "
         "VALUES (1, 3, 1, 'OUTRO'), (3, 3, 4, 'SEGUNDA'), (2, 3, 4, 'PRIMEIRA')");
    U_NORVA::InsereClausulaIn(15, 3.0);
    // CT-e 1 has no endorsement and must still be listed, with the column null.
    U_NORVA::InsereClausulaIn(15, 1.0);
    create();
    form->Q_Cte.Open();
    ASSERT_EQ(form->Q_Cte.RecordCount(), 2);
    // `Locate` moves the cursor to that CT-e; without it the next line could read the other row.
    ASSERT_TRUE(form->Q_Cte.Locate("ID_CTE", {data::Value(3)}));
    EXPECT_EQ(form->Q_Cte.FieldByName("NUMERO_AVERBACAO").AsString(), "PRIMEIRA");
    ASSERT_TRUE(form->Q_Cte.Locate("ID_CTE", {data::Value(1)}));
    EXPECT_TRUE(form->Q_Cte.FieldByName("NUMERO_AVERBACAO").IsNull());
    EXPECT_NE(form->cxGridDBTCTeAvulso->ColumnByName("cxGridDBTCTeAvulsoAverbacao"), nullptr);
}

TEST_F(Lists, TheNfseListShowsTheCategoryAndTheRecipientsCode)
{
    // MIN over no rows is NULL, so the check below stops the test when the seed has no such
    // invoice.
    const int id = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE EMITENTE = 0"));
    ASSERT_GT(id, 0);
    exec("INSERT INTO NORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO) VALUES (9901, 'SERVIÇOS')");
    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (9902, 4711, 'TOMADOR SERVIÇO')");
    exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_CATEGORIA_PEDIDO) "
         "VALUES (9903, 1, 9903, 9901)");
    // Links the invoice to both values: exit note 9903 leads to category 9901, and entity 9902 to
    // code 4711. Id and code differ, so a list showing the id would fail.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA_SAIDA = 9903, ID_ENTIDADE_DEST = 9902 WHERE ID_NOTA_FISCAL = :1",
         {id});
    U_NORVA::InsereClausulaIn(30, double(id));
    create();
    // Despite its name, the parameter takes the selection key 30, under which the invoice's id was
    // stored.
    form->Q_NFSe.ParamByName("id_nota_fiscal").SetAsInteger(30);
    form->Q_NFSe.Open();
    ASSERT_EQ(form->Q_NFSe.RecordCount(), 1);
    EXPECT_EQ(form->Q_NFSe.FieldByName("CATEGORIA").AsString(), "SERVIÇOS");
    EXPECT_EQ(form->Q_NFSe.FieldByName("CODIGO_ENTIDADE_DEST").AsInteger(), 4711);
}
