/*
 * Runs two forms against in-memory databases: one moves boxes between orders, the other writes an
 * observation text into selected documents. The fixture seeds a local and a master database,
 * creates the transfer form and stands in for the user through scripted dialogs. A test enters the
 * orders, then the items, queues the answer to the coming question and only then calls the
 * button's handler. Results are read back by SQL from the side concerned, and several tests also
 * check that no transaction stays open. The observation test uses a fake manager whose query
 * supplies the selected document keys.
 */
#include "edoc_control/U_ExportacaoProdutosExpedidos.h"
#include "edoc_control/U_eDocObservacao.h"

#include "erp/packages/pkg_rpl.h"
#include "erp/seed/SeedCaixas.h"
#include "support/ErpFixture.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace edoc_control;
namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Holds what each test starts from: two seeded databases, the scripted dialogs and a fresh
// transfer form. Members are initialised in the order they are declared, whatever the
// constructor's list says, so that order is part of how the fixture works.
class Caixas : public testsupport::ErpFixture {
protected:
    Caixas() : masterConn(erp::openDatabase(":memory:")), scope(dialogs) {
        // The master component works on a connection that masterConn keeps owning, which is why
        // only the raw pointer is passed and the destructor hands it back.
        master.AdoptHandle(masterConn.get());
        erp::seedCaixas(*conn);
        erp::seedCaixasMestre(*masterConn);
        form = ui::CreateForm<TF_ExportacaoProdutosExpedidos>(nullptr);
        F_ExportacaoProdutosExpedidos = form;
    }
    ~Caixas() override {
        // The form goes first, while both databases are still there for its queries. The handle is
        // released before the members are destroyed, because masterConn deletes the connection
        // itself.
        form->Free();
        master.ReleaseHandle();
    }

    double local(const std::string& sql, std::vector<data::Value> args = {}) { return scalar(sql, args).toDouble(); }
    double remoto(const std::string& sql, std::vector<data::Value> args = {}) {
        return erp::scalar(*masterConn, sql, args).toDouble();
    }
    // Counts local rows only, so a box that went to the master shows up here as one box fewer on
    // its origin item.
    double caixasDoItem(double item) {
        return local("SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = :1", {data::Value(item)});
    }
    // Both orders entered, an item code on each side (0: all items).
    void entra(double origem, double destino, double itemOrigem = 0, double itemDestino = 0) {
        // Setting a value is followed by a direct call to the field's exit handler, which does the
        // checking. Orders come before items, and the origin before the destination, because the
        // destination's handler compares itself with the origin.
        form->nedtPedOrigem->SetValue(origem);
        form->nedtPedOrigemExit(form->nedtPedOrigem);
        form->nedtPedDestino->SetValue(destino);
        form->nedtPedDestinoExit(form->nedtPedDestino);
        form->Edt_ItemOrigem->SetValue(itemOrigem);
        form->Edt_ItemOrigemExit(form->Edt_ItemOrigem);
        form->Edt_ItemDestino->SetValue(itemDestino);
        form->Edt_ItemDestinoExit(form->Edt_ItemDestino);
    }
    // Gives the message of a DataError, or a null QString when nothing was thrown, which Qt treats
    // as equal to "". Exceptions of other types pass through and fail the test.
    QString erroDe(const std::function<void()>& f) {
        try {
            f();
        } catch (const data::DataError& e) {
            return e.message();
        }
        return {};
    }

    // Declared before master, so it is destroyed after it.
    std::unique_ptr<data::Connection> masterConn;
    data::Database master{"MASTER"};
    ui::ScriptedDialogs dialogs;
    // Built from dialogs, so it has to be declared after it.
    ui::DialogsScope scope;
    TF_ExportacaoProdutosExpedidos* form = nullptr;
};

}  // namespace

TEST_F(Caixas, BoxesOfAProductTheDestinationTakesMoveTheOthersStayAndAreNamedOnce) {
    // Without item codes the whole order is offered: two boxes on item 91011 and two on 91012 give
    // the four rows expected below.
    entra(9101, 9102);
    EXPECT_EQ(form->linkPedidoOrigem(), kLocal);
    EXPECT_EQ(form->Q_Origem.RecordCount(), 4);
    EXPECT_TRUE(form->btnOrigemDestinoTodos->isEnabled());
    EXPECT_FALSE(form->btnDestinoOrigemTodos->isEnabled());   // the destination has no boxes yet
    EXPECT_EQ(form->Q_Origem.FieldByName("CODIGO_SIF").AsFloat(), 2345);
    // The answer is queued before the click, since the handler asks its question while it runs.
    dialogs.Answer(ui::mrYes);
    form->btnOrigemDestinoTodosClick(nullptr);

    // The two picanha boxes went to the destination's item; the two alcatra boxes stayed,
    // named once in the information box, and no control record was written.
    EXPECT_EQ(caixasDoItem(91021), 2);
    EXPECT_EQ(caixasDoItem(91012), 2);
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_VEN.CONTROLE_ETIQUETA"), 0);
    ASSERT_FALSE(dialogs.Shown().empty());
    const QString info = dialogs.Shown().back().text;
    EXPECT_TRUE(info.startsWith("Os seguintes produtos não estão cadastrados no pedido destino")) << info.toStdString();
    // Two alcatra boxes stayed behind, so a count of 1 shows that the message lists products and
    // not boxes.
    EXPECT_EQ(info.count("ALCATRA"), 1) << info.toStdString();
    // The destination item is shipped, with the boxes' quantity and weight.
    EXPECT_EQ(local("SELECT EXPEDIDO FROM NORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 91021"), 1);
    EXPECT_EQ(local("SELECT QUANTIDADE_EXPEDIDA FROM NORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 91021"), 2);
    // The weight is a sum of floating-point values, hence the tolerance instead of an exact
    // comparison.
    EXPECT_NEAR(local("SELECT PESO_EXPEDIDO FROM NORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 91021"), 40.15, 1e-9);
    EXPECT_EQ(local("SELECT QUANTIDADE_EXPEDIDA FROM NORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 91011"), 0);
    // Both grids show the database again.
    EXPECT_EQ(form->Q_Origem.RecordCount(), 2);
    EXPECT_EQ(form->Q_Destino.RecordCount(), 2);
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(Caixas, AMoveWritesAControlRecordAndMovingBackRemovesIt) {
    // Item code 501 on both sides narrows the move to one item pair. These are the same two boxes
    // that the whole-order move transfers without a control record; moved this way, they leave
    // two.
    entra(9101, 9102, 501, 501);
    EXPECT_EQ(form->Q_Origem.RecordCount(), 2);
    dialogs.Answer(ui::mrYes);
    form->btnOrigemDestinoTodosClick(nullptr);
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_VEN.CONTROLE_ETIQUETA WHERE SEQUENCIAL_PEDIDO_ORIGEM = 9101 "
                    "AND SEQUENCIAL_PEDIDO_DESTINO = 9102 AND USUARIO_TRANSFERENCIA IS NOT NULL"),
              2);
    // One box back: its record goes instead of a reverse one being written.
    dialogs.Answer(ui::mrYes);
    // The single-box button works on the selected row, so a row must be selected before the click.
    form->cxGridDestino->selectRow(0);
    form->btnDestinoOrigemClick(nullptr);
    EXPECT_EQ(caixasDoItem(91011), 1);
    // Two records less the one for the returned box leave 1; writing a reverse record would have
    // made it 3.
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_VEN.CONTROLE_ETIQUETA"), 1);
    // Answering No moves nothing.
    dialogs.Answer(ui::mrNo);
    form->btnDestinoOrigemTodosClick(nullptr);
    EXPECT_EQ(caixasDoItem(91021), 1);
}

TEST_F(Caixas, ABoxMovedToTheMasterGetsTheMastersIdAndLeavesTheLocalDatabase) {
    entra(9101, 9201, 501, 501);
    EXPECT_EQ(form->linkPedidoDestino(), kRemoto);
    EXPECT_EQ(form->Q_Destino.RecordCount(), 1);
    EXPECT_EQ(form->Q_Destino.FieldByName("TIPO").AsString(), kRemoto);
    // Read before the move, because afterwards the maximum would already include the new box.
    const double proximoMestre = remoto("SELECT MAX(ID_ITEM_PEDIDO_LOTE) FROM NORVA_VEN.ITEM_PEDIDO_LOTE") + 1;
    dialogs.Answer(ui::mrYes);
    form->cxGridOrigem->selectRow(0);
    form->btnOrigemDestinoClick(nullptr);

    // One of the item's two local boxes has left. The master item goes from one box to two.
    EXPECT_EQ(caixasDoItem(91011), 1);
    EXPECT_EQ(remoto("SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 92011"), 2);
    // Looks the box up by the predicted id and its box number together, so a row that kept its
    // local id would not match. The account link has to be empty on the master, and the creating
    // user filled in.
    EXPECT_EQ(remoto("SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = :1 AND LIBERADO = 1 "
                     "AND NUMERO_CAIXA = '7891000100011' AND SEQUENCIAL_CONTA_CORRENTE IS NULL AND USUARIO_CRIACAO IS NOT NULL",
                     {data::Value(proximoMestre)}),
              1);
    EXPECT_EQ(remoto("SELECT EXPEDIDO FROM NORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 92011"), 1);
    // Replication mode on both databases around the move, and off afterwards.
    EXPECT_FALSE(erp::modoReplicacao(*conn));
    EXPECT_FALSE(erp::modoReplicacao(*masterConn));
    // The whole list is compared, so a second pair of calls or a reversed order fails as well.
    EXPECT_EQ(erp::chamadasReplicacao(*masterConn), (std::vector<std::string>{"enable", "disable"}));
    EXPECT_FALSE(db.InTransaction());
    EXPECT_FALSE(master.InTransaction());
}

TEST_F(Caixas, AFailureOnTheMasterLeavesBothDatabasesAsTheyWere) {
    entra(9101, 9201, 501, 501);
    // The routine is registered on the master connection only, so the error arises there while the
    // local side of the move is also at stake.
    masterConn->routines().add("NORVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO", [](data::RoutineCall&) {
        data::DatabaseError::raise(20001, "Falha no banco mestre.");
    });
    dialogs.Answer(ui::mrYes);
    const QString e = erroDe([&] { form->btnOrigemDestinoTodosClick(nullptr); });
    EXPECT_TRUE(e.contains("Falha no banco mestre.")) << e.toStdString();
    EXPECT_EQ(caixasDoItem(91011), 2);
    // The master still has just its one seeded box: nothing inserted before the error may survive.
    EXPECT_EQ(remoto("SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO_LOTE"), 1);
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_VEN.CONTROLE_ETIQUETA"), 0);
    EXPECT_FALSE(erp::modoReplicacao(*conn));
    EXPECT_FALSE(erp::modoReplicacao(*masterConn));
    EXPECT_FALSE(db.InTransaction());
    EXPECT_FALSE(master.InTransaction());
    EXPECT_EQ(form->Q_Origem.RecordCount(), 2);   // the grids reopened after the rollback
}

TEST_F(Caixas, OnlyMovedBoxesLeaveTheirReceptionChecks) {
    // The category has its entry-check flag set and is then assigned to the origin order, so that
    // the order has reception checks to lose.
    exec("INSERT INTO NORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, GERA_CONSISTENCIA_ENTRADA) VALUES (9101, 'VENDA', 1)");
    exec("UPDATE NORVA_VEN.PEDIDO SET SEQUENCIAL_CATEGORIA_PEDIDO = 9101 WHERE SEQUENCIAL_PEDIDO = 9101");
    // The checks get ids 1 and 2: one for a box whose product the destination has, one for a box
    // whose product it lacks.
    int id = 0;
    for (const char* n : {"7891000100011", "7891000100035"})
        exec("INSERT INTO NORVA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA, NUMERO_CAIXA, SEQUENCIAL_PEDIDO) VALUES (:1, :2, 9101)",
             {data::Value(double(++id)), data::Value(n)});
    entra(9101, 9102);
    dialogs.Answer(ui::mrYes);
    form->btnOrigemDestinoTodosClick(nullptr);
    // The picanha box moved and lost its check; the alcatra box stayed and keeps it.
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = '7891000100011'"), 0);
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = '7891000100035'"), 1);
}

TEST_F(Caixas, OrdersAndItemsAreCheckedAsTheyAreEntered) {
    form->nedtPedOrigem->SetValue(9101);
    form->nedtPedOrigemExit(nullptr);
    form->nedtPedDestino->SetValue(9101);
    // The same number on both sides is refused with its own message, although 9101 is a valid
    // order.
    EXPECT_EQ(erroDe([&] { form->nedtPedDestinoExit(nullptr); }), "Pedido de Origem e Destino iguais, verifique!");
    form->nedtPedDestino->SetValue(4242);
    EXPECT_EQ(erroDe([&] { form->nedtPedDestinoExit(nullptr); }), "Pedido Inexistente, Cancelado ou já Faturado!");
    form->nedtPedDestino->SetValue(9102);
    form->nedtPedDestinoExit(nullptr);
    form->Edt_ItemDestino->SetValue(777);
    EXPECT_EQ(erroDe([&] { form->Edt_ItemDestinoExit(nullptr); }), "Item Pedido inexistente!");

    // An invoiced origin order is not found by hand; the cancellation flow finds it.
    exec("UPDATE NORVA_VEN.PEDIDO SET SITUACAO = 'F' WHERE SEQUENCIAL_PEDIDO = 9101");
    // Passing through 9102 makes 9101 a newly entered value again. The call is not wrapped in
    // erroDe, so the origin's handler must accept a number that the destination field already
    // holds.
    form->nedtPedOrigem->SetValue(9102);
    form->nedtPedOrigemExit(nullptr);
    form->nedtPedOrigem->SetValue(9101);
    EXPECT_EQ(erroDe([&] { form->nedtPedOrigemExit(nullptr); }), "Pedido Inexistente ou já Faturado!");
    form->executandoCancelamentoNFe = true;
    EXPECT_EQ(erroDe([&] { form->nedtPedOrigemExit(nullptr); }), "");
    EXPECT_EQ(form->lblPedidoOrigem->Caption(), "DISTRIBUIDORA SERRA AZUL LTDA");

    // An origin item code without a destination item: refused before anything moves.
    form->executandoCancelamentoNFe = false;
    exec("UPDATE NORVA_VEN.PEDIDO SET SITUACAO = 'A' WHERE SEQUENCIAL_PEDIDO = 9101");
    // Leaving the destination item at 0 raises nothing here; the missing item is refused only at
    // the click.
    entra(9101, 9102, 501, 0);
    dialogs.Answer(ui::mrYes);
    EXPECT_EQ(erroDe([&] { form->btnOrigemDestinoTodosClick(nullptr); }), "Selecione o item de destino!");
    // The order is invoiced after it was entered and accepted, so the refusal below shows that the
    // click checks the order's state again.
    exec("UPDATE NORVA_VEN.PEDIDO SET SITUACAO = 'F' WHERE SEQUENCIAL_PEDIDO = 9101");
    form->Edt_ItemDestino->SetValue(501);
    form->Edt_ItemDestinoExit(nullptr);
    dialogs.Answer(ui::mrYes);
    EXPECT_EQ(erroDe([&] { form->btnOrigemDestinoTodosClick(nullptr); }), "Não é permitido exportar caixas de Pedidos já Faturados!");
    EXPECT_EQ(caixasDoItem(91011), 2);
}

TEST_F(Caixas, AnOrderWithComposedProductsIsMovedItemByItem) {
    // The product belongs to an item of the origin order, and one such item is enough to refuse 0,
    // meaning all items, in the origin item field.
    exec("UPDATE NORVA_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = 1 WHERE SEQUENCIAL_PRODUTO = 9101");
    form->nedtPedOrigem->SetValue(9101);
    form->nedtPedOrigemExit(nullptr);
    form->Edt_ItemOrigem->SetValue(0);
    EXPECT_EQ(erroDe([&] { form->Edt_ItemOrigemExit(nullptr); }),
              "O Pedido Origem possui itens com produto composto! É necessário transferir item a item!");
    // Undoing such a transfer moves nothing and refuses while the destination holds boxes.
    exec("UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = 91021 WHERE NUMERO_CAIXA = '7891000100011'");
    EXPECT_FALSE(form->DesfazerTransferenciaPedidoOrigemDestino(9101, 9102));
    EXPECT_EQ(caixasDoItem(91021), 1);
}

namespace {

// The manager as the dialog sees it: a selection of documents by key.
class ManagerFalso : public IImplementsEdoc {
public:
    // Each key is SQL text: a number, or something that is none.
    explicit ManagerFalso(const QStringList& ids, const char* coluna) {
        QStringList linhas;
        for (const QString& id : ids) linhas << QString("SELECT %1 %2 FROM DUAL").arg(id, coluna);
        q.SQL.SetText(linhas.join(" UNION ALL "));
    }
    void parametroControleDataFaturamento(int, const QString&, int) override {}
    void gerenciarRomaneio() override {}
    void gerenciarCTe() override {}
    void gerenciarMDFe() override {}
    void gerenciarViagem() override {}
    void gerenciarNFSe(int) override {}
    void gerenciarOrdemCompra(int) override {}
    TNFe gerenciarNFe(int) override { return {}; }
    void fncSetIdentificador(const QString&) override {}
    void fncSetEmitenteCTe(double) override {}
    data::Query* selecionarNFe() override { return abre(); }
    data::Query* selecionarCTe() override { return abre(); }
    data::Query q;

private:
    // Reopens the query on each request, so a second run starts at the first row even if the
    // previous one read to the end. The query stays owned by this object, which must outlive the
    // dialog using it.
    data::Query* abre() {
        q.Close();
        q.Open();
        return &q;
    }
};

}  // namespace

TEST_F(Caixas, TheObservationIsWrittenIntoEverySelectedDocumentOfItsKind) {
    // The sequence numbers 1 and 2 differ from the ids 501 and 502 on purpose of the lookup: the
    // selection carries ID_NOTA_FISCAL.
    exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL) VALUES (1, 1, 1, 501)");
    exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL) VALUES (2, 1, 2, 502)");
    exec("INSERT INTO NORVA_FIS.CTE (ID_CTE, CODIGO_EMPRESA) VALUES (601, 1)");
    data::Query texto;
    texto.SQL.SetText("SELECT 'Entregar pela manhã' OBSERVACOES FROM DUAL");
    texto.Open();
    data::DataSource ds(&texto);
    // Drives the dialog without showing it: the setters come first, then FormShow is called by
    // hand, then the save button. The read-only state is copied out before Free, since the memo
    // goes away with the form.
    auto roda = [&](const char* tipo, const char* situacao, IImplementsEdoc& m) {
        auto* f = ui::CreateForm<TF_eDocObservacao>(nullptr);
        f->prc_set_situacaoDocumento(situacao);
        f->prc_set_tipoObservacao(tipo);
        f->prc_set_database(&db);
        f->prc_set_dsObservacoes(&ds);
        f->prc_set_telaEdoc(&m);
        f->FormShow(f);
        const bool readOnly = f->DBMemo1->isReadOnly();
        f->B_GravaClick(nullptr);
        f->Free();
        return readOnly;
    };
    ManagerFalso duasSaidas({"501", "502"}, "ID_NOTA_FISCAL");
    dialogs.Answer(ui::mrNo);
    roda("ns", "A", duasSaidas);
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA WHERE OBSERVACOES_CORPO IS NOT NULL"), 0);
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_TRUE(dialogs.Shown().back().text.startsWith("Atenção! Existe mais de uma NFe selecionada."));
    dialogs.Answer(ui::mrYes);
    roda("ns", "A", duasSaidas);
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA WHERE OBSERVACOES_CORPO = 'Entregar pela manhã'"), 2);

    ManagerFalso umCte({"601"}, "ID_CTE");
    // Shown() keeps the earlier dialogs of this test, so the check compares sizes instead of
    // expecting an empty list.
    const std::size_t antes = dialogs.Shown().size();
    EXPECT_TRUE(roda("ct", "C", umCte));   // cancelled: read-only, still written
    EXPECT_EQ(dialogs.Shown().size(), antes);   // one document: no question
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_FIS.CTE WHERE OBSERVACOES_GERAIS = 'Entregar pela manhã'"), 1);

    // A failure on the second document undoes the first.
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = NULL");
    // The second key is a quoted SQL text where a number is expected, so the first note is handled
    // before the error comes.
    ManagerFalso segundaFalha({"501", "'sem número'"}, "ID_NOTA_FISCAL");
    dialogs.Answer(ui::mrYes);
    // Not wrapped in erroDe: the dialog is expected to report the failure in a message and not let
    // the exception out.
    roda("ns", "A", segundaFalha);
    EXPECT_EQ(local("SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA WHERE OBSERVACOES_CORPO IS NOT NULL"), 0);
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_TRUE(dialogs.Shown().back().text.startsWith("Problemas ao gravar Observações!"));
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(Caixas, TheCancellationFlowMovesEveryBoxWithoutAskingAndTellsWhetherTheOriginIsEmpty) {
    // Gives the destination an item for the alcatra product too. Without it those two boxes would
    // stay behind, as in the whole-order test, and the origin would not end up empty.
    exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) "
         "VALUES (91022, 9102, 9102, 2)");
    exec("UPDATE NORVA_VEN.PEDIDO SET SITUACAO = 'F' WHERE SEQUENCIAL_PEDIDO = 9101");   // invoiced: being cancelled
    // Proves that the handler ran; otherwise its expectations could be skipped unnoticed.
    bool mostrado = false;
    // Registered before the call below, which opens the form modally. The handler closes the form
    // so that the call can return.
    dialogs.OnModal("F_ExportacaoProdutosExpedidos", [&](ui::Form& f) {
        mostrado = true;
        EXPECT_FALSE(form->nedtPedOrigem->isEnabled());   // nothing to do by hand: no composed products
        EXPECT_FALSE(form->btnPsqPedOrigem->isEnabled());
        f.Close();
    });
    form->SetarPedidoOrigemDestino(9101, 9102);
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(caixasDoItem(91021), 2);
    EXPECT_EQ(caixasDoItem(91022), 2);
    EXPECT_TRUE(form->vFinalizadaTransferencia);
    // The box moves were not asked about.
    for (const auto& r : dialogs.Shown()) EXPECT_NE(r.kind, ui::ScriptedDialogs::Kind::Box) << r.text.toStdString();

    // Undone: every box goes back to the origin order, again without a question.
    EXPECT_TRUE(form->DesfazerTransferenciaPedidoOrigemDestino(9101, 9102));
    EXPECT_EQ(caixasDoItem(91011), 2);
    EXPECT_EQ(caixasDoItem(91012), 2);
}

TEST_F(Caixas, ADestinationWithoutItemsIsFoundLocallyButNotOnTheMaster) {
    // One order without items on each side: 9103 locally and 9202 on the master.
    exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO) "
         "VALUES (9103, 55103, 1, 9101, 'A')");
    erp::exec(*masterConn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO) "
                           "VALUES (9202, 55202, 1, 9101, 'A')");
    form->nedtPedOrigem->SetValue(9101);
    form->nedtPedOrigemExit(nullptr);
    form->nedtPedDestino->SetValue(9103);
    form->nedtPedDestinoExit(nullptr);
    form->Edt_ItemDestino->SetValue(0);
    EXPECT_EQ(erroDe([&] { form->Edt_ItemDestinoExit(nullptr); }), "");
    EXPECT_EQ(form->Lb_ItemDestino->Caption(), "<Todos>");
    // Active is checked along with IsEmpty to tell an open query without rows from one that was
    // never opened.
    EXPECT_TRUE(form->Q_Destino.Active() && form->Q_Destino.IsEmpty());

    form->nedtPedDestino->SetValue(9202);
    // The order itself is accepted, and the link turns to the master. The item field is not filled
    // in again; leaving it is what fails here, though 0 passed for the local order.
    form->nedtPedDestinoExit(nullptr);
    EXPECT_EQ(form->linkPedidoDestino(), kRemoto);
    EXPECT_EQ(erroDe([&] { form->Edt_ItemDestinoExit(nullptr); }), "Item Pedido inexistente!");
}
