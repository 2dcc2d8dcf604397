// The cancellation dialog's per-document grid and its searches: Enter in the editor of the
// reason's column, the column buttons' searches, and F3 in the reception and destination
// edits, and the selection's filter to the documents with reader items. The selection is an
// in-memory query of three notes, the middle one without reader items; the orders and boxes
// are the shipped-box seed's.

#include "edoc_control/U_eDocNFeCancelamento.h"
#include "edoc_control/U_ExportacaoProdutosExpedidos.h"

#include "erp/seed/SeedCaixas.h"
#include "framework/C_PesquisaGlobal5.h"
#include "support/ErpFixture.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace edoc_control;
namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Positions count visible columns only, with the document number at 0. Hiding the reception column
// moves the destination to its place, so 1 means a different field for each reason, and a test
// must choose the reason before using these.
constexpr int kColRecepcao = 1;   // visible columns of the grid
constexpr int kColDestino = 1;    // with "Novo Faturamento" the reception column is hidden
constexpr int kColBotao = 3;      // the row's transfer button, with "Novo Faturamento"

// The number in the text is the first note's, so this message fits only checks made on row 0.
const QString kNaoEncerrada = QStringLiteral(
    "Documento Nº 9001, não será possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por "
    "favor, verifique!");
const QString kInvalido = QStringLiteral(
    "Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou não está na situação "
    "de Aprovado! Por favor, verifique!");

// Two databases stand behind the dialog: the fixture's connection with orders, boxes and
// receptions, and a master one in memory. The selection is a third source, held by the query
// itself. Changes to the tables last for the whole test, while changes to the selection last until
// it is reopened.
class CancelamentoGrade : public testsupport::ErpFixture {
protected:
    CancelamentoGrade() : masterConn(erp::openDatabase(":memory:")), scope(dialogs)
    {
        // masterConn keeps ownership and master only gets the raw pointer, which the destructor
        // releases before the members go.
        master.AdoptHandle(masterConn.get());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        erp::seedCaixas(*conn);
        erp::seedCaixasMestre(*masterConn);
        // Orders 9101 (the first note's, boxes shipped with the reader), 9102 and 9103 (no
        // boxes) approved in romaneio 91, not shipped.
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (91, 91, 1, 0)");
        exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
             "DATA_EMISSAO) VALUES (9103, 55103, 1, 9101, 'A', TRUNC(SYSDATE))");
        // Being approved in a romaneio that is not shipped is what makes 9102 and 9103 acceptable
        // as destinations; an order without this gets the "não é valido" notice.
        exec("UPDATE NORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 91 WHERE SEQUENCIAL_PEDIDO IN (9101, 9102, 9103)");
        exec("UPDATE NORVA_VEN.ITEM_PEDIDO SET MODO_EMBARQUE = 'L' WHERE SEQUENCIAL_PEDIDO = 9101");
        // Inserted only when the seeds have not brought this client, so that it is not there
        // twice.
        if (scalar("SELECT COUNT(*) FROM NORVA_VEN.ENTIDADE WHERE CODIGO_ENTIDADE = 9101").toDouble() == 0)
            exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, FANTASIA) VALUES (9101, 9101, "
                 "'DISTRIBUIDORA SERRA AZUL LTDA', 'SERRA AZUL')");
        // 900001 is the link between the sources: the selection's first row, this note and both
        // receptions carry it.
        exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
             "VALUES (900001, 1, 9001, 9101)");
        // Receptions of the first note: 501 closed, 502 still open.
        exec("INSERT INTO NORVA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, DATA_RECEPCAO, "
             "DATA_ENCERRAMENTO, SEQUENCIAL_NOTA_SAIDA) VALUES (501, 1, 'N', SYSDATE, SYSDATE, 900001)");
        // DATA_ENCERRAMENTO is left out and so stays NULL, which is what makes reception 502 an
        // open one.
        exec("INSERT INTO NORVA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, DATA_RECEPCAO, "
             "SEQUENCIAL_NOTA_SAIDA) VALUES (502, 1, 'N', SYSDATE, 900001)");
        exec("INSERT INTO NORVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) VALUES (1, 501)");
        exec("INSERT INTO NORVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) VALUES (2, 502)");
        // exec returns the number of rows changed; 0 means that the company has no row yet and one
        // is inserted.
        if (exec("UPDATE NORVA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1 WHERE CODIGO_EMPRESA = 1") == 0)
            exec("INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, EXIGE_RECEPCAO_CANCELAMENTO) VALUES (1, 1)");

        // The SELECT reads constants from no table, so edits to its rows can live only in the
        // query's cache.
        selecao.CachedUpdates = true;
        // The first SELECT names the columns and the others follow by position, so a new column
        // needs a value in all three. dialogo() cuts the text at " UNION ALL", which must
        // therefore stay the separator.
        selecao.SQL.SetText(QStringLiteral(
            "SELECT 9001 NUMERO_DOCUMENTO, 1 CODIGO_EMPRESA, 900001 SEQUENCIAL_NOTA, 9101 SEQUENCIAL_PEDIDO, "
            "1 QTD_ITENS_LEITOR, 0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO, 0 FINALIZADA_TRANFERENCIA_PEDIDO "
            "UNION ALL SELECT 9002, 1, 900002, 9105, 0, 0, 0, 0 "
            "UNION ALL SELECT 9003, 1, 900003, 9106, 1, 0, 0, 0"));
    }
    ~CancelamentoGrade() override
    {
        ui::application().OnException = nullptr;
        master.ReleaseHandle();
    }

    // Shows the dialog on the selection (the first `linhas` notes) and chooses the reason
    // (0 "Desistência da Venda", 1 "Novo Faturamento"); `acao` runs while it is shown.
    void dialogo(int motivoEscolhido, const std::function<void(TF_eDocNFeCancelamento&)>& acao, int linhas = 3)
    {
        // Reopening brings back the constants of the SELECT, so a case does not inherit the
        // previous one's edits. Anything a test wants in the rows has to be written inside acao,
        // once the dialog is shown.
        selecao.Close();
        dialogs.Clear();
        // Section 0 is the text before the first " UNION ALL", that is the row of 9001 alone. The
        // shortened text stays in the query, so a later call with three lines does not bring the
        // others back.
        if (linhas == 1) selecao.SQL.SetText(selecao.SQL.Text().section(QStringLiteral(" UNION ALL"), 0, 0));
        selecao.Open();
        auto* d = ui::CreateForm<TF_eDocNFeCancelamento>(nullptr, &selecao, nullptr, true, [](TF_eDocNFeCancelamento&) {});
        // The checks of a test sit in acao, inside the handler. If the dialog never came up they
        // would be skipped in silence, and this flag turns that into a failure.
        bool mostrado = false;
        dialogs.OnModal("F_eDocNFeCancelamento", [&](ui::Form&) {
            mostrado = true;
            motivo(*d, motivoEscolhido);
            acao(*d);
            // Ends the dialog after acao. An ASSERT that fails inside acao returns from that
            // lambda only, so the click still happens and ShowModal does not hang.
            d->SpeedButton3->Click();
        });
        d->ShowModal();
        d->Free();
        EXPECT_TRUE(mostrado);
    }
    // The handler is called as a click would call it, with the group as sender, so the panels and
    // columns follow the reason without depending on what SetItemIndex triggers.
    static void motivo(TF_eDocNFeCancelamento& d, int i)
    {
        d.rgMotivoCancelamento->SetItemIndex(i);
        d.rgMotivoCancelamento->OnClick(d.rgMotivoCancelamento);
    }
    // Opens the editor of a cell of the grid and types into it.
    QLineEdit* digita(TF_eDocNFeCancelamento& d, int linha, int coluna, const QString& texto)
    {
        ui::DBGrid& g = *d.cxGrid2Level1NotasFat;
        g.setFocus();
        g.setCurrentIndex(g.model()->index(linha, coluna));
        g.edit(g.currentIndex());
        auto* e = qobject_cast<QLineEdit*>(g.Editor());
        if (!e) return nullptr;
        e->setFocus();
        e->setText(texto);
        return e;
    }
    void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    // A click on the transfer button of a row of the grid (with "Novo Faturamento").
    static void clicaTransferir(TF_eDocNFeCancelamento& d, int linha)
    {
        ui::DBGrid& g = *d.cxGrid2Level1NotasFat;
        // These checks guard the fixed position: were a column added or moved, the click would
        // land on another cell and the test would fail for a reason hard to find.
        ASSERT_EQ(g.VisibleColumnCount(), 4);
        ASSERT_EQ(g.VisibleColumn(kColBotao).Name, "cxGrid2Level1NotasFatbotaoTranferenciaExpedicao");
        const QRect r = g.visualRect(g.model()->index(linha, kColBotao));
        ASSERT_FALSE(r.isEmpty());
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the grid itself.
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, r.center());
    }
    // Reads the row by position without moving the current record, which several tests check right
    // beside it. With the filter on, row 1 is 9003, not 9002.
    QString valor(const char* campo, int linha)
    {
        return selecao.RowValue(linha, selecao.FieldByName(QString::fromLatin1(campo)).Index()).toString();
    }
    // A box refers to an order item, so the order is reached through the join. Order 9101 starts
    // with 4 boxes, 2 of them on item 91011; once those have moved to item 91021, this gives 2 for
    // 9101 and 2 for 9102.
    double caixasDoPedido(double pedido)
    {
        return scalar("SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO_LOTE L JOIN NORVA_VEN.ITEM_PEDIDO I ON "
                      "I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO WHERE I.SEQUENCIAL_PEDIDO = :1",
                      {data::Value(pedido)})
            .toDouble();
    }
    // A finished transfer of the first note's picanha boxes to 9102, as the row button leaves it.
    void transferidoPara9102(TF_eDocNFeCancelamento&)
    {
        // Item 91011 belongs to order 9101 and 91021 to 9102, so changing the item is all it takes
        // to move the boxes.
        exec("UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = 91021 WHERE SEQUENCIAL_ITEM_PEDIDO = 91011");
        selecao.First();
        selecao.Edit();
        // The destination is written while the row still counts as not transferred. With the flag
        // already 1, a new destination makes the dialog move the boxes back.
        selecao.FieldByName("SEQUENCIAL_PEDIDO_DESTINO").SetAsFloat(9102);
        selecao.FieldByName("FINALIZADA_TRANFERENCIA_PEDIDO").SetAsInteger(1);
        selecao.Post();
    }

    std::unique_ptr<data::Connection> masterConn;
    data::Database master{"MASTER"};
    ui::ScriptedDialogs dialogs;
    // Declared after dialogs, to which the constructor binds it.
    ui::DialogsScope scope;
    data::Query selecao{QStringLiteral("Data_Base")};
    QStringList errors;
};

}  // namespace

TEST_F(CancelamentoGrade, EnterInTheDestinationEditorChecksTheOrderAndGoesToTheNextDocument)
{
    // Two rules meet here. A refused order keeps the row current (linha 0), while a failed undo
    // restores the old destination and still goes on to the next document (linha 1). In that last
    // case the boxes stay where the transfer put them, so 9101 keeps 2 of its 4 and the flag
    // remains 1.
    const struct {
        const char* nome;
        bool transferido;     // a finished transfer to 9102 stands on the first row
        bool similares;       // the origin order has similar products: the undo fails
        const char* digitado;
        QStringList avisos;
        const char* destino;  // the first row's destination afterwards
        int finalizada;
        int linha;            // the current row afterwards
        double caixas9101;    // boxes left in the origin order
    } casos[] = {
        {"a valid order", false, false, "9102", {}, "9102", 0, 1, 4},
        {"an order not approved in a romaneio", false, false, "123456", {kInvalido}, "123456", 0, 0, 4},
        {"an order with similar products", false, true, "9102",
         {QStringLiteral("O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a "
                         "transferência de produtos Expedidos manualmente! ")},
         "9102", 0, 0, 4},
        {"a finished transfer is undone for the new order", true, false, "9103", {}, "9103", 0, 1, 4},
        {"a failed undo puts the previous order back", true, true, "9103",
         {QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                         "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência Expedição\" de "
                         "todos os Pedidos de Destino")},
         "9102", 1, 1, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The tables outlive a case, so boxes moved by an earlier one go back to item 91011 and
        // the product groups are emptied before the next.
        exec("UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = 91011 WHERE SEQUENCIAL_ITEM_PEDIDO = 91021");
        exec("DELETE FROM NORVA_VEN.GRUPO_PRODUTO");
        // Putting product 9101 into a group is what makes the origin order count as one with
        // similar products.
        if (c.similares) exec("INSERT INTO NORVA_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO) VALUES (1, 9101)");
        dialogo(1, [&](TF_eDocNFeCancelamento& d) {
            ASSERT_FALSE(d.pnlDocumentosItensLeitor->isHidden());
            // Done after the dialog is up, because dialogo() reopens the selection and would drop
            // these edits.
            if (c.transferido) transferidoPara9102(d);
            dialogs.Clear();
            QLineEdit* e = digita(d, 0, kColDestino, QString::fromLatin1(c.digitado));
            ASSERT_NE(e, nullptr);
            enter(e);
            EXPECT_EQ(dialogs.Texts(), c.avisos) << dialogs.Texts().join("|").toStdString();
            EXPECT_EQ(valor("SEQUENCIAL_PEDIDO_DESTINO", 0), QString::fromLatin1(c.destino));
            EXPECT_EQ(valor("FINALIZADA_TRANFERENCIA_PEDIDO", 0).toInt(), c.finalizada);
            // The next document with reader items (9003: 9002 has none and is not shown), in the same column.
            EXPECT_EQ(selecao.CurrentRow(), c.linha);
            if (c.linha == 1) EXPECT_EQ(selecao.FieldByName("NUMERO_DOCUMENTO").AsString(), "9003");
            EXPECT_EQ(d.cxGrid2Level1NotasFat->currentIndex().row(), c.linha);
            // The move goes down a row and not across: the column stays the destination's.
            EXPECT_EQ(d.cxGrid2Level1NotasFat->SelectedIndex(), kColDestino);
            EXPECT_EQ(caixasDoPedido(9101), c.caixas9101);
        });
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(CancelamentoGrade, ADestinationOrderShippedWithOneBoxIsRefusedAsOneWithSeveral)
{
    const QString expedicao =
        QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!");
    const QString romaneioExpedido = QStringLiteral(
        "Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, verifique!");
    // Romaneio 92, shipped, with orders 9201 and 9202 approved in it.
    exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (92, 92, 1, 1)");
    // The item number is the order times ten plus one: 9201 gets item 92011 and 9202 gets 92021.
    // The boxes below go to 92011, so order 9202 never has one of its own.
    for (int pedido : {9201, 9202}) {
        exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
             "DATA_EMISSAO, SEQUENCIAL_ROMANEIO) VALUES (:1, :1, 1, 9101, 'A', TRUNC(SYSDATE), 92)",
             {data::Value(pedido)});
        exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
             "VALUES (:1, :2, 1)",
             {data::Value(pedido * 10 + 1), data::Value(pedido)});
    }
    // A shipped romaneio alone does not refuse the order: with no box the first case passes. One
    // box must already be enough, which a check for more than one would miss. In the last case
    // 9202 is refused for the box of 9201, with the romaneio's message instead of the order's.
    const struct {
        const char* nome;
        int caixas9201;        // boxes of order 9201
        const char* digitado;
        QStringList avisos;
    } casos[] = {
        {"a shipped romaneio, no box yet", 0, "9201", {}},
        {"one box of its own", 1, "9201", {expedicao}},
        {"two boxes of its own", 2, "9201", {expedicao}},
        {"one box of another order of its romaneio", 1, "9202", {romaneioExpedido}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Takes away the previous case's boxes, so caixas9201 is the exact number and the ids from
        // 920110 on can be used again.
        exec("DELETE FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 92011");
        for (int i = 0; i < c.caixas9201; ++i)
            exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
                 "SEQUENCIAL_PRODUTO) VALUES (:1, 92011, :2, 1)",
                 {data::Value(920110 + i), data::Value(QStringLiteral("CX-92-%1").arg(i))});
        dialogo(1, [&](TF_eDocNFeCancelamento& d) {
            dialogs.Clear();
            QLineEdit* e = digita(d, 0, kColDestino, QString::fromLatin1(c.digitado));
            ASSERT_NE(e, nullptr);
            enter(e);
            EXPECT_EQ(dialogs.Texts(), c.avisos) << dialogs.Texts().join("|").toStdString();
            // A refused destination is cleared from the row.
            if (c.avisos.isEmpty()) EXPECT_EQ(valor("SEQUENCIAL_PEDIDO_DESTINO", 0), QString::fromLatin1(c.digitado));
            else EXPECT_NE(valor("SEQUENCIAL_PEDIDO_DESTINO", 0), QString::fromLatin1(c.digitado));
        });
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(CancelamentoGrade, EnterInTheReceptionEditorChecksTheReceptionOfThatDocument)
{
    const struct {
        const char* digitado;
        QStringList avisos;
        int linha;
        bool editorAberto;
    } casos[] = {
        {"501", {}, 1, false},
        {"502", {kNaoEncerrada}, 0, true},   // still open: the row keeps the editor and what was typed
        {"", {}, 1, false},                  // none given: nothing to check
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        dialogo(0, [&](TF_eDocNFeCancelamento& d) {
            ASSERT_FALSE(d.pnlDocumentosItensLeitor->isHidden());
            QLineEdit* e = digita(d, 0, kColRecepcao, QString::fromLatin1(c.digitado));
            ASSERT_NE(e, nullptr);
            enter(e);
            EXPECT_EQ(dialogs.Texts(), c.avisos) << dialogs.Texts().join("|").toStdString();
            EXPECT_EQ(selecao.CurrentRow(), c.linha);
            EXPECT_EQ(d.cxGrid2Level1NotasFat->Editor() != nullptr, c.editorAberto);
            // The refused 502 is also found in the field: the check stops the move to the next
            // row, but does not clear the number. With nothing typed the field reads as empty, not
            // as the 0 of the SELECT.
            EXPECT_EQ(valor("ID_RECEPCAO_PRODUTO", 0), QString::fromLatin1(c.digitado));
        });
    }
}

TEST_F(CancelamentoGrade, EnterOutsideTheReasonsColumnEditorIsNotTheGridsRule)
{
    dialogo(1, [&](TF_eDocNFeCancelamento& d) {
        // On the destination's cell with no editor open, Enter goes to the next column: the
        // row stays and nothing is checked.
        ui::DBGrid& g = *d.cxGrid2Level1NotasFat;
        g.setFocus();
        g.setCurrentIndex(g.model()->index(0, kColDestino));
        // The key goes to the grid and not to an editor; with the editor open it would check the
        // destination and change the row.
        enter(&g);
        EXPECT_EQ(g.SelectedIndex(), kColDestino + 1);
        EXPECT_EQ(selecao.CurrentRow(), 0);
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
    });
}

TEST_F(CancelamentoGrade, TheColumnButtonsSearchAndWriteTheChosenNumberIntoTheRow)
{
    // Reception 502 is missing from the offered list because it is still open, and the origin
    // order 9101 is not offered as its own destination. The lists are compared in order, 9103
    // before 9102. After a cancelled search the row is expected to read as empty, although the
    // SELECT starts it at 0.
    const struct {
        const char* nome;
        int motivo;
        int coluna;
        const char* campo;
        QString escolha;      // empty: the search is cancelled
        QStringList oferecidos;
        QString campoPadrao;
        const char* valor;
    } casos[] = {
        {"reception chosen", 0, kColRecepcao, "ID_RECEPCAO_PRODUTO", QStringLiteral("501"), {QStringLiteral("501")},
         QStringLiteral("Nº Recepção Física"), "501"},
        {"reception cancelled", 0, kColRecepcao, "ID_RECEPCAO_PRODUTO", QString(), {QStringLiteral("501")},
         QStringLiteral("Nº Recepção Física"), ""},
        {"destination chosen", 1, kColDestino, "SEQUENCIAL_PEDIDO_DESTINO", QStringLiteral("9103"),
         {QStringLiteral("9103"), QStringLiteral("9102")}, QStringLiteral("Nº Pedido Destino"), "9103"},
        {"destination cancelled", 1, kColDestino, "SEQUENCIAL_PEDIDO_DESTINO", QString(),
         {QStringLiteral("9103"), QStringLiteral("9102")}, QStringLiteral("Nº Pedido Destino"), ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogo(c.motivo, [&](TF_eDocNFeCancelamento& d) {
            QStringList oferecidos;
            QString padrao, operador;
            dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) {
                auto* s = framework::F_PesquisaGlobal5;
                // The walk ends past the last row, so the Locate below is needed to put the search
                // back on the chosen one before OK takes it.
                for (s->Query.First(); !s->Query.Eof(); s->Query.Next()) oferecidos << s->Query.Fields(0).AsString();
                padrao = s->ComboBox1->Text();
                operador = s->ComboBox2->Text();
                if (c.escolha.isEmpty()) {
                    s->B_Cancela->Click();
                    // Returns here so that a cancelled search does not go on to Locate and OK.
                    return;
                }
                ASSERT_TRUE(s->Query.Locate(s->Query.Fields(0).FieldName(), {data::Value(c.escolha.toDouble())}));
                s->B_OK->Click();
            });
            // Something typed first: a chosen number replaces it, a cancelled search keeps it.
            ui::DBGrid& g = *d.cxGrid2Level1NotasFat;
            // Typed and not committed: 77 is in the editor only, which is how the later checks
            // tell a kept text from a written value.
            ASSERT_NE(digita(d, 0, c.coluna, QStringLiteral("77")), nullptr);
            ASSERT_TRUE(g.ClickColumnButton());
            // The search form opens and closes inside ClickColumnButton, so the lists are already
            // filled here.
            EXPECT_EQ(oferecidos, c.oferecidos);
            EXPECT_EQ(padrao, c.campoPadrao);
            EXPECT_EQ(operador, QStringLiteral("Contendo"));
            EXPECT_EQ(valor(c.campo, 0), QString::fromLatin1(c.valor));
            // The editor stays open and shows what the search wrote; a cancelled search leaves
            // the row as it was and the typed text where it was.
            ASSERT_NE(qobject_cast<QLineEdit*>(g.Editor()), nullptr);
            EXPECT_EQ(qobject_cast<QLineEdit*>(g.Editor())->text(),
                      c.escolha.isEmpty() ? QStringLiteral("77") : QString::fromLatin1(c.valor));
            // A chosen number is written and not yet posted, so the query is in edit state; a
            // cancelled search must not even have started an edit.
            EXPECT_EQ(selecao.State() == data::DataSetState::Edit, !c.escolha.isEmpty());
            EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
        });
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(CancelamentoGrade, AReceptionWrittenIntoTheGridIsCheckedAtOnce)
{
    // An open reception the user types while giving up the sale is refused before the row is left.
    dialogo(0, [&](TF_eDocNFeCancelamento& d) {
        QLineEdit* e = digita(d, 0, kColRecepcao, QStringLiteral("502"));
        ASSERT_NE(e, nullptr);
        // CommitEditor reports the refusal by returning false, with the row still current and the
        // notice already shown.
        EXPECT_FALSE(d.cxGrid2Level1NotasFat->CommitEditor());
        EXPECT_EQ(dialogs.Texts(), QStringList{kNaoEncerrada});
        // With "Novo Faturamento" the reception is not the reason's: nothing is checked.
        dialogs.Clear();
        motivo(d, 1);
        // The same open reception, 502, written straight into the field now passes, because only
        // the reason has changed.
        selecao.Edit();
        selecao.FieldByName("ID_RECEPCAO_PRODUTO").SetAsFloat(502);
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
    });
}

TEST_F(CancelamentoGrade, F3RunsTheEditsSearchOnlyWhileItsButtonIsEnabled)
{
    const struct {
        const char* nome;
        int motivo;
        bool recepcao;        // which edit
        bool botaoHabilitado;
        int pesquisas;
    } casos[] = {
        {"reception, button enabled", 0, true, true, 1},
        {"reception, button disabled", 0, true, false, 0},
        {"destination, button enabled", 1, false, true, 1},
        {"destination, button disabled", 1, false, false, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Called with a single note, since the panels holding these two edits are shown only for
        // one document; with several the grid takes their place.
        dialogo(c.motivo, [&](TF_eDocNFeCancelamento& d) {
            ui::Edit* edit = c.recepcao ? d.edtRecepcaoFisica : d.edtPedidoDestino;
            ui::Button* botao = c.recepcao ? d.spBtnPesquisaRecepFisica : d.spBtnPesquisaPedidoDestino;
            ASSERT_TRUE(edit->isEnabled());
            ASSERT_TRUE(botao->isEnabled());
            // Both are enabled at first, as asserted above, so the missing search in the disabled
            // cases comes from this line alone.
            botao->setEnabled(c.botaoHabilitado);
            int pesquisas = 0;
            QString padrao;
            // The handler only counts, notes the proposed field and cancels. The edit must
            // therefore still be empty at the end, whichever case ran.
            dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) {
                ++pesquisas;
                padrao = framework::F_PesquisaGlobal5->ComboBox1->Text();
                framework::F_PesquisaGlobal5->B_Cancela->Click();
            });
            edit->setFocus();
            // F3 belongs to the edit with the focus, so without it a count of 0 would prove
            // nothing about the button.
            ASSERT_EQ(d.focusWidget(), edit);
            QTest::keyClick(edit, Qt::Key_F3);
            EXPECT_EQ(pesquisas, c.pesquisas);
            // The destination edit's search opens on its second column.
            if (pesquisas) EXPECT_EQ(padrao, c.recepcao ? QStringLiteral("Nº Recepção Física") : QStringLiteral("Cliente"));
            EXPECT_TRUE(edit->text().isEmpty());
        }, 1);
    }
}

TEST_F(CancelamentoGrade, GivingUpTheSaleMovesBackTheBoxesOfEveryRowsTransfer)
{
    dialogo(1, [&](TF_eDocNFeCancelamento& d) {
        transferidoPara9102(d);
        // Makes sure the transfer really moved 2 of the 4 boxes; otherwise the 4 expected below
        // would hold without any undo.
        ASSERT_EQ(caixasDoPedido(9101), 2);
        // Changing the reason starts the undo by itself: the 2 boxes return to 9101, 9102 is left
        // with none, and the row's flag goes back to 0.
        motivo(d, 0);
        EXPECT_EQ(d.rgMotivoCancelamento->ItemIndex(), 0);
        EXPECT_EQ(caixasDoPedido(9101), 4);
        EXPECT_EQ(caixasDoPedido(9102), 0);
        EXPECT_EQ(valor("FINALIZADA_TRANFERENCIA_PEDIDO", 0).toInt(), 0);
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(CancelamentoGrade, ANewDestinationWrittenIntoARowMovesItsTransferredBoxesBackFirst)
{
    // The undo comes before the new destination is accepted. If it works, the row has 9103, flag 0
    // and all 4 boxes back in 9101. If it fails, the row must still name 9102, the order that
    // holds 2 of the boxes, with flag 1; naming 9103 would lose track of where they are.
    const struct {
        const char* nome;
        bool pelaPesquisa;   // the column's search, or the editor left without Enter
        bool similares;      // the origin has similar products: the undo fails
        const char* destino;
        int finalizada;
        double caixas9101;
    } casos[] = {
        {"chosen in the search", true, false, "9103", 0, 4},
        {"typed and left", false, false, "9103", 0, 4},
        {"typed, the undo fails", false, true, "9102", 1, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec("UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = 91011 WHERE SEQUENCIAL_ITEM_PEDIDO = 91021");
        exec("DELETE FROM NORVA_VEN.GRUPO_PRODUTO");
        dialogo(1, [&](TF_eDocNFeCancelamento& d) {
            // The row's transfer to 9102 through its button: the picanha boxes move, the alcatra ones stay.
            selecao.First();
            selecao.Edit();
            selecao.FieldByName("SEQUENCIAL_PEDIDO_DESTINO").SetAsFloat(9102);
            selecao.Post();
            // Registered before the click, because the transfer form opens inside it; its button
            // moves what can be moved from origin to destination.
            dialogs.OnModal("F_ExportacaoProdutosExpedidos", [&](ui::Form& f) {
                static_cast<TF_ExportacaoProdutosExpedidos&>(f).btnOrigemDestinoTodos->Click();
            });
            clicaTransferir(d, 0);
            ASSERT_EQ(caixasDoPedido(9101), 2);
            ASSERT_EQ(caixasDoPedido(9102), 2);
            if (c.similares) {
                // Inserted only after the transfer, so that the transfer runs as for an order
                // without similar products and the undo alone meets them.
                exec("INSERT INTO NORVA_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO) VALUES (1, 9101)");
                // As the transfer form leaves it for an origin with similar products.
                selecao.Edit();
                selecao.FieldByName("FINALIZADA_TRANFERENCIA_PEDIDO").SetAsInteger(1);
                selecao.Post();
            }
            dialogs.Clear();
            ui::DBGrid& g = *d.cxGrid2Level1NotasFat;
            if (c.pelaPesquisa) {
                // Handlers are kept by form name, so this one answers the search while the
                // dialog's own handler is still running.
                dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) {
                    auto* s = framework::F_PesquisaGlobal5;
                    ASSERT_TRUE(s->Query.Locate(s->Query.Fields(0).FieldName(), {data::Value(9103.0)}));
                    s->B_OK->Click();
                });
                g.setFocus();
                g.setCurrentIndex(g.model()->index(0, kColDestino));
                ASSERT_TRUE(g.ClickColumnButton());
            } else {
                ASSERT_NE(digita(d, 0, kColDestino, QStringLiteral("9103")), nullptr);
                g.CommitEditor();   // as leaving the cell does
            }
            EXPECT_EQ(caixasDoPedido(9101), c.caixas9101);
            EXPECT_EQ(valor("SEQUENCIAL_PEDIDO_DESTINO", 0), QString::fromLatin1(c.destino));
            EXPECT_EQ(valor("FINALIZADA_TRANFERENCIA_PEDIDO", 0).toInt(), c.finalizada);
            // One notice when the undo fails, none otherwise; the success of an undo is not
            // announced.
            EXPECT_EQ(dialogs.Texts().size(), c.similares ? 1 : 0) << dialogs.Texts().join("|").toStdString();
        });
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(CancelamentoGrade, TheGridAndTheWalksSeeOnlyTheDocumentsWithReaderItems)
{
    dialogo(1, [&](TF_eDocNFeCancelamento& d) {
        ASSERT_FALSE(d.pnlDocumentosItensLeitor->isHidden());
        ui::DBGrid& g = *d.cxGrid2Level1NotasFat;
        QStringList mostrados;
        for (int r = 0; r < g.model()->rowCount(); ++r) mostrados << g.model()->index(r, 0).data().toString();
        // 9002 has QTD_ITENS_LEITOR 0 and is missing from the grid.
        EXPECT_EQ(mostrados, (QStringList{"9001", "9003"}));
        // The filter sits on the query itself, not on the grid, so code that walks the selection
        // skips 9002 too.
        EXPECT_EQ(selecao.RecordCount(), 2);
        // OK names the first document without a destination: 9003, never 9002.
        selecao.First();
        selecao.Edit();
        selecao.FieldByName("SEQUENCIAL_PEDIDO_DESTINO").SetAsFloat(9102);
        selecao.Post();
        // Filled in so that an empty justification is not what OK stops at.
        d.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Cliente desistiu da compra"));
        dialogs.Clear();
        d.B_Sair->Click();
        // Asserted first, because first() needs a list that is not empty.
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_TRUE(dialogs.Texts().first().contains(QStringLiteral("Documento Nº 9003,")))
            << dialogs.Texts().join("|").toStdString();
        EXPECT_TRUE(d.isVisible());
    });
}

TEST_F(CancelamentoGrade, TheFilterGoesWhicheverWayTheDialogEnds)
{
    // The dialog puts its filter on a query that belongs to the caller, so every way out has to
    // take it off again, the destructor included when the form was never closed.
    enum Fim { Ok, Sair, FechaJanela, Destruido };
    const struct {
        const char* nome;
        Fim fim;
    } casos[] = {{"OK", Ok}, {"Sair", Sair}, {"close box", FechaJanela}, {"destroyed while shown", Destruido}};
    // Walks the query from the first row and leaves it past the last one. It shows the filter's
    // effect, where Filtered() and Filter() show only its settings.
    const auto documentos = [&] {
        QStringList n;
        for (selecao.First(); !selecao.Eof(); selecao.Next()) n << selecao.FieldByName("NUMERO_DOCUMENTO").AsString();
        return n;
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // OK passes on "Desistência da Venda" when no reception is required.
        exec("UPDATE NORVA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = :1 WHERE CODIGO_EMPRESA = 1",
             {data::Value(c.fim == Ok ? 0 : 1)});
        // This test creates the form itself instead of using dialogo(), which always ends with the
        // same button and passes a callback that does nothing.
        selecao.Close();
        selecao.Open();
        dialogs.Clear();
        // The manager takes the confirmed answers with its whole selection back.
        int confirmacoesFiltradas = 0;
        // Counts confirmed calls that still find the filter on, so 0 means that it was gone before
        // the callback ran.
        auto* d = ui::CreateForm<TF_eDocNFeCancelamento>(nullptr, &selecao, nullptr, true, [&](TF_eDocNFeCancelamento& x) {
            if (x.vCancelar && selecao.Filtered()) ++confirmacoesFiltradas;
        });
        QStringList durante;
        if (c.fim == Destruido) {
            // Shown without ShowModal, so that Free can destroy it while it is still visible.
            d->Show();
            durante = documentos();
            d->Free();
        } else {
            dialogs.OnModal("F_eDocNFeCancelamento", [&](ui::Form&) {
                motivo(*d, 0);
                // Taken while the dialog is open, to compare the filtered list with the full one
                // after the end.
                durante = documentos();
                d->MemoJustificativaCancelamento->setPlainText(QStringLiteral("Cliente desistiu da compra"));
                if (c.fim == Ok) d->B_Sair->Click();
                else if (c.fim == Sair) d->SpeedButton3->Click();
                else d->close();
            });
            d->ShowModal();
            EXPECT_FALSE(d->isVisible());
            // Only OK confirms; leaving by the button or by the close box must not look like a
            // confirmation.
            EXPECT_EQ(d->vConfirma, c.fim == Ok) << dialogs.Texts().join("|").toStdString();
            EXPECT_EQ(confirmacoesFiltradas, 0);
        }
        // Checked before a closed dialog is destroyed: the close itself took the filter away.
        EXPECT_EQ(durante, (QStringList{"9001", "9003"}));
        EXPECT_FALSE(selecao.Filtered());
        EXPECT_TRUE(selecao.Filter().isEmpty());
        EXPECT_EQ(documentos(), (QStringList{"9001", "9002", "9003"}));
        // The destroyed case has already freed its form, and d must not be used again there.
        if (c.fim != Destruido) d->Free();
    }
}

TEST_F(CancelamentoGrade, TheGridsColumnsFillItsWidthAndShowTheirTitlesWhole)
{
    for (int m : {0, 1}) {
        SCOPED_TRACE(m);
        dialogo(m, [&](TF_eDocNFeCancelamento& d) {
            // Delivers the queued layout events first; before that the column widths may still be
            // the old ones.
            QCoreApplication::sendPostedEvents();
            ui::DBGrid& g = *d.cxGrid2Level1NotasFat;
            ASSERT_FALSE(d.pnlDocumentosItensLeitor->isHidden());
            // Giving up the sale shows the document and the reception; "Novo Faturamento" shows
            // four columns, the transfer button among them.
            ASSERT_EQ(g.VisibleColumnCount(), m == 0 ? 2 : 4);
            int soma = 0;
            for (int i = 0; i < g.VisibleColumnCount(); ++i) {
                const int w = g.horizontalHeader()->sectionSize(i);
                // The size hint is the width the header needs for its title, so a smaller section
                // would cut it.
                EXPECT_GE(w, g.horizontalHeader()->sectionSizeHint(i)) << g.VisibleColumn(i).Title.toStdString();
                soma += w;
            }
            // An exact sum means no empty strip at the right and no column pushed out of view.
            EXPECT_EQ(soma, g.viewport()->width());
        });
    }
}

TEST_F(CancelamentoGrade, TheFormIsAsHighAsThePanelsItShows)
{
    const struct {
        const char* nome;
        int linhas;
        int motivo;
        QStringList paineis;   // shown, top to bottom
    } casos[] = {
        // The selection keeps to one note once a case asked for one.
        {"several documents", 3, 1, {"pnlJustificativa", "pnlMotivoCancelamento", "pnlDocumentosItensLeitor"}},
        {"one document, giving up the sale", 1, 0, {"pnlJustificativa", "pnlMotivoCancelamento", "pnlRecepcaoFisica", "pnlPedidoDestino"}},
        {"one document, invoiced again", 1, 1,
         {"pnlJustificativa", "pnlMotivoCancelamento", "pnlRecepcaoFisica", "pnlPedidoDestino", "pnlRealizouTransferencia"}},
    };
    // Listed in layout order from top to bottom, because the loop below adds up the heights in
    // this order and expects each shown panel where the previous one ended.
    const QStringList todos{"pnlJustificativa", "pnlMotivoCancelamento", "pnlRecepcaoFisica", "pnlPedidoDestino", "pnlRealizouTransferencia",
                            "pnlDocumentosItensLeitor"};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogo(c.motivo, [&](TF_eDocNFeCancelamento& d) {
            QCoreApplication::sendPostedEvents();
            QStringList mostrados;
            // y is where the next shown panel must begin. With a toolbar 40 high and panels of 100
            // and 60, the panels must start at 40 and 140, and the form must end at 200.
            int y = d.Panel_ToolBar->height();
            for (const QString& nome : todos) {
                auto* p = d.findChild<QWidget*>(nome);
                ASSERT_NE(p, nullptr) << nome.toStdString();
                // A hidden panel adds nothing to y, so a gap left in its place would make the next
                // position check fail.
                if (p->isHidden()) continue;
                mostrados << nome;
                EXPECT_EQ(p->y(), y) << nome.toStdString();   // right under the one before
                EXPECT_EQ(p->width(), d.width()) << nome.toStdString();
                y += p->height();
            }
            EXPECT_EQ(mostrados, c.paineis) << mostrados.join(',').toStdString();
            EXPECT_EQ(d.height(), y);
            // Hiding a panel takes its height off the form.
            const int antes = d.height();
            // Both heights are read before the panel is hidden, since the form's changes as a
            // result.
            const int altura = d.pnlMotivoCancelamento->height();
            d.pnlMotivoCancelamento->setVisible(false);
            // The form's new height is checked only after the queued events have been delivered.
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(d.height(), antes - altura);
        }, c.linhas);
    }
}
