// The transfer of shipped boxes from one sales order to another, on the local database, the
// master database or between the two.

#include "edoc_control/U_ExportacaoProdutosExpedidos.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <QDateTime>

#include <set>
#include <vector>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// The target order's items that take a box's product: the product itself, or a composition
// whose child, or whose child's child, is that product.
const char kItemDestino[] = R"(SELECT I.SEQUENCIAL_ITEM_PEDIDO
  FROM NORVA_VEN.ITEM_PEDIDO I
 WHERE I.SEQUENCIAL_PEDIDO = :sequencial_pedido
   AND I.SEQUENCIAL_PRODUTO = :sequencial_produto_expedido
   AND (:sequencial_item_pedido = 0 OR I.SEQUENCIAL_ITEM_PEDIDO = :sequencial_item_pedido)
UNION
SELECT I.SEQUENCIAL_ITEM_PEDIDO
  FROM NORVA_VEN.ITEM_PEDIDO I, NORVA_VEN.COMPOSICAO C
 WHERE I.SEQUENCIAL_PEDIDO = :sequencial_pedido
   AND C.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
   AND C.SEQUENCIAL_PRODUTO_FILHO = :sequencial_produto_expedido
   AND (:sequencial_item_pedido = 0 OR I.SEQUENCIAL_ITEM_PEDIDO = :sequencial_item_pedido)
UNION
SELECT I.SEQUENCIAL_ITEM_PEDIDO
  FROM NORVA_VEN.ITEM_PEDIDO I, NORVA_VEN.COMPOSICAO C1, NORVA_VEN.COMPOSICAO C2
 WHERE I.SEQUENCIAL_PEDIDO = :sequencial_pedido
   AND C1.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
   AND C2.SEQUENCIAL_PRODUTO = C1.SEQUENCIAL_PRODUTO_FILHO
   AND C2.SEQUENCIAL_PRODUTO_FILHO = :sequencial_produto_expedido
   AND (:sequencial_item_pedido = 0 OR I.SEQUENCIAL_ITEM_PEDIDO = :sequencial_item_pedido))";

// The list serves as SELECT columns, INSERT columns and, split on comma plus space, as parameter
// names, so the separator must stay exactly ", " also where two literals join. A column left out
// here is not carried over when a box crosses databases.
const char kColunasCopiadas[] =
    "ID_LOTE, PESO, NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_MOVIMENTACAO, "
    "PESO_EMBALAGEM, DISTRIBUIDO, ID_LOTE_VALIDADE, ID_ITEM_PRATELEIRA, CODIGO_ALMOXARIFADO";

// Looks the connection up by name at each call and throws where none is registered, so callers can
// use the reference without a null check.
data::Database& local() {
    data::Database* db = data::Database::find(QStringLiteral("Data_Base"));
    if (!db) throw data::DataError(QStringLiteral("Banco de dados não encontrado."));
    return *db;
}

// Turns the null of an unconfigured master into an error, so a statement meant for the master
// can't go on without its connection.
data::Database& mestre() {
    data::Database* db = bancoMestre();
    if (!db) throw data::DataError(QStringLiteral("O banco de dados mestre não está configurado."));
    return *db;
}

// Any link other than "REMOTO", the empty one included, selects the local database.
data::Database& banco(const QString& link) { return link == kRemoto ? mestre() : local(); }

// Runs one statement in the current transaction of `db`, with no commit of its own. The values are
// bound by name, so a parameter that occurs twice in the text needs one entry in `params`.
void executa(data::Database& db, const QString& sql, const std::vector<std::pair<QString, data::Value>>& params = {}) {
    data::Query q;
    q.SetDatabase(&db);
    q.SQL.SetText(sql);
    for (const auto& [nome, valor] : params) q.ParamByName(nome).setValue(valor);
    q.ExecSQL();
}

// The mode is switched by a package call on the given connection, so each database taking part
// needs its own call.
void replicacao(data::Database& db, bool liga) {
    executa(db, liga ? QStringLiteral("BEGIN NORVA.PKG_RPL.ENABLE_REPLICATION_MODE; END;")
                     : QStringLiteral("BEGIN NORVA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
}

// Runs `corpo` between the replication mode switched on and off on each database, switching
// it off also when `corpo` fails.
template <class F>
void emReplicacao(std::vector<data::Database*> bancos, F&& corpo) {
    // The mode goes on for the whole list before `corpo` runs, because a copy between databases
    // writes to both.
    for (data::Database* db : bancos) replicacao(*db, true);
    try {
        corpo();
    } catch (...) {
        for (data::Database* db : bancos) {
            // An error while switching off is swallowed here, so that the remaining databases are
            // still switched off and the caller gets the failure of `corpo` rather than a later
            // one.
            try {
                replicacao(*db, false);
            } catch (...) {
            }
        }
        throw;
    }
    for (data::Database* db : bancos) replicacao(*db, false);
}

// The box copied into the other database under a new id of that database's sequence.
void copiaCaixa(data::Database& de, data::Database& para, double idLote, double itemDestino) {
    // Reads the box on `de`, inserts it on `para` and then deletes it on `de`. The steps lie in
    // two separate transactions, so the box is in one place only once the caller has committed
    // both.
    data::Query caixa;
    caixa.SetDatabase(&de);
    caixa.SQL.SetText(QStringLiteral("SELECT %1 FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = :id")
                          .arg(QString::fromLatin1(kColunasCopiadas)));
    caixa.ParamByName(QStringLiteral("id")).SetAsFloat(idLote);
    caixa.Open();
    // A box that is no longer in the source table stops the whole transfer: the exception reaches
    // the rollback in transferirCaixas.
    if (caixa.Eof()) throw data::DataError(QStringLiteral("Caixa %1 não encontrada.").arg(idLote, 0, 'f', 0));
    const QStringList colunas = QString::fromLatin1(kColunasCopiadas).split(QStringLiteral(", "));
    QStringList valores;
    // Each column becomes a parameter of the same name, for instance PESO gives :PESO, so the
    // value list lines up with the column list by construction.
    for (const QString& c : colunas) valores << ':' + c;
    data::Query insere;
    insere.SetDatabase(&para);
    // %1 takes the column names and %2 the matching parameters. The links to account, return,
    // reception and issue are written as NULL instead of being copied, and LIBERADO is set to 1.
    insere.SQL.SetText(QStringLiteral(
                           "INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, %1, "
                           "SEQUENCIAL_CONTA_CORRENTE, DATA_DEVOLUCAO, ID_ITEM_RECEPCAO_PRODUTO, ID_ITEM_SAIDA_PRODUTO, "
                           "CONTA_CORRENTE_CANCELADA, LIBERADO, USUARIO_CRIACAO) "
                           "VALUES (NORVA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL, :item_destino, %2, NULL, NULL, NULL, NULL, NULL, 1, USER)")
                           .arg(QString::fromLatin1(kColunasCopiadas), valores.join(QStringLiteral(", "))));
    insere.ParamByName(QStringLiteral("item_destino")).SetAsFloat(itemDestino);
    // Values go across as they were read, without passing through text, so nulls, dates and
    // decimals need no handling of their own.
    for (const QString& c : colunas) insere.ParamByName(c).setValue(caixa.FieldByName(c).value());
    insere.ExecSQL();
    // Deleted only after the insert has succeeded; in the reverse order the source row would be
    // gone before its copy existed.
    executa(de, QStringLiteral("DELETE FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = :id"),
            {{QStringLiteral("id"), data::Value(idLote)}});
}

// Picks the way by where the two orders live. Within one database the row keeps its id and only
// its item changes; between databases the box is copied under a new id and the old row is deleted.
void moveCaixa(const QString& linkOrigem, const QString& linkDestino, double idLote, double itemDestino) {
    const data::Value id(idLote), item(itemDestino);
    if (linkOrigem == kLocal && linkDestino == kLocal) {
        // The update and the package call share one block, so the call sees the box already under
        // its new item.
        executa(local(),
                QStringLiteral("BEGIN UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = :seq_item_pedido_destino "
                               "WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote; "
                               "NORVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO(:id_item_pedido_lote); END;"),
                {{QStringLiteral("seq_item_pedido_destino"), item}, {QStringLiteral("id_item_pedido_lote"), id}});
    } else if (linkOrigem == kRemoto && linkDestino == kRemoto) {
        // The same block as for two local orders, but on the master connection and with its
        // replication mode on while it runs.
        emReplicacao({&mestre()}, [&] {
            executa(mestre(),
                    QStringLiteral("BEGIN UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = :seq_item_pedido_destino "
                                   "WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote; "
                                   "NORVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO(:id_item_pedido_lote); END;"),
                    {{QStringLiteral("seq_item_pedido_destino"), item}, {QStringLiteral("id_item_pedido_lote"), id}});
        });
    } else {
        // Reached when the links differ. The direction comes from the links alone, so local to
        // master and master to local use the same code.
        data::Database& de = banco(linkOrigem);
        data::Database& para = banco(linkDestino);
        emReplicacao({&local(), &mestre()}, [&] { copiaCaixa(de, para, idLote, itemDestino); });
    }
}

// Reads back the item numbers collected under `chave`. DISTINCT reduces several boxes of one item
// to one entry: three boxes moved into item 7 give a single 7, and so a single refresh.
std::vector<double> numerosClausula(int chave) {
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT DISTINCT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = :1 ORDER BY NUMERO"));
    q.ParamByName(QStringLiteral("1")).SetAsFloat(chave);
    std::vector<double> n;
    for (q.Open(); !q.Eof(); q.Next()) n.push_back(q.Fields(0).AsFloat());
    return n;
}

}  // namespace

// Compares the orders in both directions. With a record from order 100 to order 200, a call with
// 200 and 100 matches as well, which is how a box sent back loses its record. On false nothing was
// deleted, and transferirCaixas then writes a new record.
bool TF_ExportacaoProdutosExpedidos::removerControleEtiqueta(const QString& numeroCaixa, double pedidoA, double pedidoB) {
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT ID_CONTROLE_ETIQUETA, SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO "
                                 "FROM NORVA_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = :numero_caixa"));
    q.ParamByName(QStringLiteral("numero_caixa")).SetAsString(numeroCaixa);
    q.Open();
    if (q.Eof()) return false;
    const double origem = q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_ORIGEM")).AsFloat();
    const double destino = q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).AsFloat();
    if (!((origem == pedidoA && destino == pedidoB) || (origem == pedidoB && destino == pedidoA))) return false;
    executa(local(), QStringLiteral("DELETE FROM NORVA_VEN.CONTROLE_ETIQUETA WHERE ID_CONTROLE_ETIQUETA = :id"),
            {{QStringLiteral("id"), q.FieldByName(QStringLiteral("ID_CONTROLE_ETIQUETA")).value()}});
    return true;
}

// Runs in fixed stages: checks that throw before a transaction is started here, a snapshot of the
// boxes, the moves, the refresh of the touched items, the control records and the commits. A
// failure after the snapshot rolls back, reopens both queries and leaves as a DataError.
void TF_ExportacaoProdutosExpedidos::transferirCaixas(ui::DBGrid& origem, ui::DBGrid& destino, double pedidoOrigem,
                                                      double pedidoDestino, double itemDestino, const QString& linkOrigem,
                                                      const QString& linkDestino, bool todas) {
    // Key 1 gathers the items the boxes leave and key 2 the items they enter. Both are cleared
    // first, so that numbers of an earlier transfer are not refreshed again.
    U_NORVA::LimpaClausulaIn(1);
    U_NORVA::LimpaClausulaIn(2);
    // The boxes are read through the grid's own query; a grid without a data source, or with
    // another kind of data set, yields null and is refused below.
    auto* fonte = dynamic_cast<data::Query*>(origem.DataSource() ? origem.DataSource()->GetDataSet() : nullptr);
    auto* alvo = dynamic_cast<data::Query*>(destino.DataSource() ? destino.DataSource()->GetDataSet() : nullptr);
    if (!fonte || !alvo) throw data::DataError(QStringLiteral("Grade de caixas sem consulta."));

    if (!fonte->Active() || fonte->IsEmpty()) {
        // While a transfer is being undone, an empty source grid just means there is nothing to
        // move back, so it ends quietly instead of raising an error.
        if (vDesfazerTransferenciaPedido) return;
        throw data::DataError(QStringLiteral("Nenhum Registro encontrado para transferir !"));
    }
    // Once the source is narrowed to one item, the target item must be named too; without this
    // check, item 0 would let the boxes go to any fitting item.
    if (Edt_ItemOrigem->Value() != 0 && Edt_ItemDestino->Value() == 0)
        throw data::DataError(QStringLiteral("Selecione o item de destino!"));

    std::vector<int> linhas;
    if (todas) {
        // Rows not yet fetched have to be brought in first, since the loop runs up to the number
        // fetched so far.
        fonte->FetchAll();
        for (int i = 0; i < fonte->FetchedCount(); ++i) linhas.push_back(i);
    } else {
        linhas = origem.SelectedRows();
    }
    if (linhas.empty())
        throw data::DataError(
            QStringLiteral("Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !"));
    if (pedidoOrigem == 0) throw data::DataError(QStringLiteral("É necessário selecionar o pedido onde se encontram as etiquetas !"));
    if (pedidoDestino == 0)
        throw data::DataError(QStringLiteral("É necessário selecionar o pedido para onde serão movidas as etiquetas !"));
    // Status "F" blocks the transfer, except in the return and invoice cancellation flows, which
    // have to move boxes of such orders. An order the query does not find passes.
    if (!executandoDevolucao && !executandoCancelamentoNFe) {
        data::Query s;
        s.SQL.SetText(QStringLiteral("SELECT SITUACAO FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :1"));
        s.ParamByName(QStringLiteral("1")).SetAsFloat(pedidoOrigem);
        s.Open();
        if (!s.Eof() && s.Fields(0).AsString() == QStringLiteral("F"))
            throw data::DataError(QStringLiteral("Não é permitido exportar caixas de Pedidos já Faturados!"));
    }

    // The boxes as the grid shows them, read before anything moves.
    struct Caixa {
        // `item` is the order item the box leaves and `produto` the shipped product that is
        // matched against the target order; `produtoTexto` serves only the message about products
        // that are missing there.
        double id, item, produto;
        QString numero, produtoTexto;
    };
    std::vector<Caixa> caixas;
    // RowValue addresses columns by position, so the positions are resolved once by field name and
    // don't depend on the column order of the query.
    const int fId = fonte->FieldByName(QStringLiteral("ID_ITEM_PEDIDO_LOTE")).Index();
    const int fItem = fonte->FieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).Index();
    const int fNumero = fonte->FieldByName(QStringLiteral("NUMERO_CAIXA")).Index();
    const int fExpedido = fonte->FieldByName(QStringLiteral("PRODUTO_EXPEDIDO")).Index();
    const int fProduto = fonte->FieldByName(QStringLiteral("PRODUTO")).Index();
    for (int r : linhas)
        caixas.push_back({fonte->RowValue(r, fId).toDouble(), fonte->RowValue(r, fItem).toDouble(),
                          fonte->RowValue(r, fExpedido).toDouble(), QString::fromStdString(fonte->RowValue(r, fNumero).text()),
                          QString::fromStdString(fonte->RowValue(r, fProduto).text())});

    data::Database& bancoLocal = local();
    // The master is asked for only when one side lives there, so a transfer between two local
    // orders also works where no master is configured.
    const bool usaMestre = linkOrigem == kRemoto || linkDestino == kRemoto;
    data::Database* bancoMaster = usaMestre ? &mestre() : nullptr;
    fonte->DisableControls();
    bool controlesDesligados = true;
    // Both the failure path and the normal one call this; the flag keeps EnableControls paired
    // with the single DisableControls.
    auto religa = [&] {
        if (controlesDesligados) fonte->EnableControls();
        controlesDesligados = false;
    };
    try {
        // A transaction that is already open is joined instead of started a second time, and the
        // commit or rollback below then ends that one.
        if (!bancoLocal.InTransaction()) bancoLocal.StartTransaction();
        if (bancoMaster && !bancoMaster->InTransaction()) bancoMaster->StartTransaction();

        data::Query itemDestinoQ;
        // The items are looked up where the target order lives, because the item number found is
        // written into the box row of that same database.
        itemDestinoQ.SetDatabase(&banco(linkDestino));
        itemDestinoQ.SQL.SetText(QString::fromUtf8(kItemDestino));

        bool geraConsistencia = false;
        {
            data::Query c;
            c.SQL.SetText(QStringLiteral("SELECT NVL(C.GERA_CONSISTENCIA_ENTRADA, 0) FROM NORVA_VEN.PEDIDO P, NORVA_VEN.CATEGORIA_PEDIDO C "
                                         "WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO "
                                         "AND P.SEQUENCIAL_PEDIDO = :1"));
            c.ParamByName(QStringLiteral("1")).SetAsFloat(pedidoOrigem);
            c.Open();
            // True only when the category of the source order carries the flag 1; a null flag
            // counts as 0, and an order without a row gives false.
            geraConsistencia = !c.Eof() && c.Fields(0).AsFloat() == 1;
        }

        QString faltantes;
        QString ultimoFaltante;
        int movidas = 0;
        for (const Caixa& cx : caixas) {
            // The query is closed before the new product is bound and opened again for each box.
            // An `itemDestino` of 0 switches the item filter off in all three branches of the
            // statement.
            itemDestinoQ.Close();
            itemDestinoQ.ParamByName(QStringLiteral("sequencial_produto_expedido")).SetAsFloat(cx.produto);
            itemDestinoQ.ParamByName(QStringLiteral("sequencial_pedido")).SetAsFloat(pedidoDestino);
            itemDestinoQ.ParamByName(QStringLiteral("sequencial_item_pedido")).SetAsFloat(itemDestino);
            itemDestinoQ.Open();
            if (itemDestinoQ.Eof()) {
                // Boxes of one product that follow each other are named once: products A, A, B
                // give A and B in the message.
                if (cx.produtoTexto != ultimoFaltante) {
                    faltantes += faltantes.isEmpty()
                                     ? QStringLiteral("Os seguintes produtos não estão cadastrados no pedido destino e não puderam "
                                                      "ser transferidos.\r") + cx.produtoTexto
                                     : QStringLiteral("\r") + cx.produtoTexto;
                }
                ultimoFaltante = cx.produtoTexto;
                // A box without a fitting item is skipped, not treated as a failure: it stays in
                // its order while the others go on.
                continue;
            }
            // Where several items fit the product, the first row the query returns is taken.
            const double item = itemDestinoQ.Fields(0).AsFloat();
            moveCaixa(linkOrigem, linkDestino, cx.id, item);
            // Recorded only after the move has succeeded, so the refresh below touches just the
            // items that lost or gained a box.
            U_NORVA::InsereClausulaIn(1, cx.item);
            U_NORVA::InsereClausulaIn(2, item);
            ++movidas;
            // Only a box that moved leaves its order's reception checks.
            if (geraConsistencia)
                executa(bancoLocal,
                        QStringLiteral("DELETE FROM NORVA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = :numero_caixa "
                                       "AND SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                        {{QStringLiteral("numero_caixa"), data::Value(cx.numero.toStdString())},
                         {QStringLiteral("sequencial_pedido"), data::Value(pedidoOrigem)}});
        }

        if (movidas > 0) {
            // The items left behind are refreshed only for a local source, and not during a return
            // or a cancellation.
            if (linkOrigem == kLocal && !executandoDevolucao && !executandoCancelamentoNFe)
                for (double item : numerosClausula(1))
                    executa(bancoLocal, QStringLiteral("BEGIN NORVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(:item); END;"),
                            {{QStringLiteral("item"), data::Value(item)}});
            data::Database& alvoDb = banco(linkDestino);
            // These items have just received a box, so they are marked as shipped before the
            // package recalculates them, on the database of the target order.
            for (double item : numerosClausula(2))
                executa(alvoDb,
                        QStringLiteral("BEGIN UPDATE NORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = :item; "
                                       "NORVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(:item); END;"),
                        {{QStringLiteral("item"), data::Value(item)}});
        }

        if (!faltantes.isEmpty()) {
            ui::MessageDlg(faltantes, ui::MsgDlgType::Information, ui::mbOK);
        } else {
            // Reached only when no product was missing, so each box in the list has moved. A box
            // going back between the same two orders loses its record; otherwise a new one is
            // written to the local database, also when the master takes part.
            for (const Caixa& cx : caixas) {
                if (removerControleEtiqueta(cx.numero, pedidoOrigem, pedidoDestino)) continue;
                executa(bancoLocal,
                        QStringLiteral("BEGIN INSERT INTO NORVA_VEN.CONTROLE_ETIQUETA (ID_CONTROLE_ETIQUETA, NUMERO_CAIXA, "
                                       "SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO, DATA_TRANSFERENCIA, "
                                       "USUARIO_TRANSFERENCIA) VALUES (:id, :numero_caixa, :origem, :destino, :data, USER); END;"),
                        {{QStringLiteral("id"), data::Value(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_VEN.SQ_CONTROLE_ETIQUETA")))},
                         {QStringLiteral("numero_caixa"), data::Value(cx.numero.toStdString())},
                         {QStringLiteral("origem"), data::Value(pedidoOrigem)},
                         {QStringLiteral("destino"), data::Value(pedidoDestino)},
                         {QStringLiteral("data"), data::Value(QDateTime::currentDateTime())}});
            }
        }

        // The master first: should it refuse, the local side is still open to roll back.
        if (bancoMaster && bancoMaster->InTransaction()) bancoMaster->Commit();
        if (bancoLocal.InTransaction()) bancoLocal.Commit();
    } catch (const std::exception& e) {
        // Each rollback asks first whether its transaction is open, because the failure may have
        // come before one of them was started.
        if (bancoMaster && bancoMaster->InTransaction()) bancoMaster->Rollback();
        if (bancoLocal.InTransaction()) bancoLocal.Rollback();
        religa();
        // Reopened after the rollback, so the grids show what the database really holds and not
        // rows read before the attempt.
        for (data::Query* q : {fonte, alvo}) {
            q->Close();
            q->Open();
        }
        // Other exception types leave here as a DataError with their text kept, so a caller has
        // one type to handle.
        throw data::DataError(QString::fromUtf8(e.what()));
    }
    religa();
    // Both queries are read again after the commit, since boxes left one grid and entered the
    // other.
    for (data::Query* q : {fonte, alvo}) {
        q->Close();
        q->Open();
    }
}

}  // namespace edoc_control
