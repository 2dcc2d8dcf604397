// The item form's batches of product with their validity ("Lote Validade"): the batch grid
// and its total, the rows written as each one is posted, the batches of a purchase order tied
// to the item, and the checks of the form's closing.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotasEntrada.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

#include <QItemSelectionModel>

#include <cmath>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Keeps the batches of one entry item in Q_LoteValidade, a cached dataset whose posted rows are
// written at once through Upd_LoteValidade, and reads their total again from Q_TotalLote after
// each write. MontaLote has to run first, as it sets the statements, events and controls the rest
// relies on, while the update statement comes from MontaModificaLote, which needs the invoice's
// origin. ClickAdiciona ties the add action, the change button and the check before posting
// together: while it is true the row checks are skipped. At closing, VerificaLotes compares the
// total with the item's QUANTIDADE_UND.
const QString kLotesDoItem = QStringLiteral(R"(SELECT /*PRG# 6775*/ PR.CODIGO_PRODUTO, PR.DESCRICAO, U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA,
       LV.ID_LOTE_VALIDADE, LV.SEQUENCIAL_ITEM_ENTRADA, LV.SEQUENCIAL_PRODUTO, LV.QUANTIDADE, LV.DATA_VALIDADE,
       LV.NUMERO_LOTE_FABRICA, LV.DOCUMENTO, LV.REFERENCIA, LV.ID_ITEM_COMPRA, LV.ID_DEVOLUCAO_CLIENTE_ITEM,
       LV.ETIQUETA_IMPRESSA
  FROM NORVA_VEN.PRODUTO PR, NORVA_MAT.LOTE_VALIDADE LV, NORVA_MAT.UNIDADE_MEDIDA U
 WHERE PR.SEQUENCIAL_PRODUTO = LV.SEQUENCIAL_PRODUTO
   AND U.CODIGO_UNIDADE_MEDIDA = PR.CODIGO_UNIDADE_MEDIDA
   AND LV.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA
   AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.LOTE_VALIDADE_TRANSFERENCIA T
                    WHERE T.ID_LOTE_VALIDADE = LV.ID_LOTE_VALIDADE
                      AND T.SEQUENCIAL_ITEM_ENTRADA = LV.SEQUENCIAL_ITEM_ENTRADA)
UNION ALL
SELECT PR.CODIGO_PRODUTO, PR.DESCRICAO, U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA,
       LV.ID_LOTE_VALIDADE, NVL(LV.SEQUENCIAL_ITEM_ENTRADA, LVT.SEQUENCIAL_ITEM_ENTRADA) SEQUENCIAL_ITEM_ENTRADA,
       LV.SEQUENCIAL_PRODUTO, LVT.QUANTIDADE, LV.DATA_VALIDADE, LV.NUMERO_LOTE_FABRICA, LV.DOCUMENTO, LV.REFERENCIA,
       LV.ID_ITEM_COMPRA, LV.ID_DEVOLUCAO_CLIENTE_ITEM, LV.ETIQUETA_IMPRESSA
  FROM NORVA_VEN.PRODUTO PR, NORVA_MAT.LOTE_VALIDADE LV, NORVA_MAT.UNIDADE_MEDIDA U,
       NORVA_MAT.LOTE_VALIDADE_TRANSFERENCIA LVT
 WHERE PR.SEQUENCIAL_PRODUTO = LV.SEQUENCIAL_PRODUTO
   AND U.CODIGO_UNIDADE_MEDIDA = PR.CODIGO_UNIDADE_MEDIDA
   AND LVT.ID_LOTE_VALIDADE = LV.ID_LOTE_VALIDADE
   AND LVT.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA)");

// A missing field and a null one both read as 0, so a caller cannot tell them from a stored zero.
double valor(const data::DataSet& ds, const char* campo)
{
    const data::Field* f = ds.FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

// A missing field, a null and a text of blanks all count as empty.
bool vazio(const data::DataSet& ds, const char* campo)
{
    const data::Field* f = ds.FindField(QString::fromLatin1(campo));
    return !f || f->IsNull() || f->AsString().trimmed().isEmpty();
}

bool editando(const data::DataSet& ds)
{
    return ds.State() == data::DataSetState::Edit || ds.State() == data::DataSetState::Insert;
}

// Stock quantities are compared to the thousandth the total shows.
bool diferem(double a, double b) { return std::llround(a * 1000) != std::llround(b * 1000); }

}  // namespace

void TF_NotasEntradaDetalheItem::MontaLote()
{
    // The query joins the item's own batches with those that reach it by a transfer row, which
    // show the transferred quantity: a batch of 100 with 30 transferred to this item is listed
    // with 30. UNION ALL does not drop repeats, so the NOT EXISTS in the first half keeps a batch
    // that qualifies for both from appearing twice.
    Q_LoteValidade.SQL.SetText(kLotesDoItem);
    Q_LoteValidade.CachedUpdates = true;
    Q_LoteValidade.UpdateObject = &Upd_LoteValidade;
    // Only columns of LOTE_VALIDADE are written; the product code, description and unit shown in
    // the grid come from the joined tables. The statement for changed rows is left to
    // MontaModificaLote, since it depends on the invoice.
    Upd_LoteValidade.InsertSQL.SetText(QStringLiteral(
        "insert /*PRG# 6775*/ into NORVA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, "
        "QUANTIDADE, DATA_VALIDADE, NUMERO_LOTE_FABRICA, DOCUMENTO, REFERENCIA) values (:ID_LOTE_VALIDADE, "
        ":SEQUENCIAL_ITEM_ENTRADA, :SEQUENCIAL_PRODUTO, :QUANTIDADE, :DATA_VALIDADE, :NUMERO_LOTE_FABRICA, :DOCUMENTO, "
        ":REFERENCIA)"));
    Upd_LoteValidade.DeleteSQL.SetText(QStringLiteral(
        "delete /*PRG# 6775*/ from NORVA_MAT.LOTE_VALIDADE where ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE"));
    Q_LoteValidade.AfterOpen = [this](data::DataSet& ds) { Q_LoteValidadeAfterOpen(ds); };
    Q_LoteValidade.BeforePost = [this](data::DataSet& ds) { Q_LoteValidadeBeforePost(ds); };
    Q_LoteValidade.AfterPost = [this](data::DataSet& ds) { Q_LoteValidadeAfterPost(ds); };
    // Finds batches of the purchase orders delivered with this invoice, for the item's material,
    // that are not yet tied to any entry item. b_AdicionaLoteClick offers these before it lets a
    // new batch be created.
    Q_Verifica_Lote_Compra.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6775*/ L.id_lote_validade
  FROM norva_mat.lote_validade L, norva_mat.item_compra C, norva_mat.ordem_compra_entregue O, norva_mat.item_entrada I
 WHERE I.sequencial_item_entrada = :sequencial_item_entrada
   AND L.id_item_compra = C.id_item_compra
   AND C.codigo_material = I.codigo_material
   AND O.ano_ordem_compra = C.ano_ordem_compra
   AND O.numero_ordem_compra = C.numero_ordem_compra
   AND O.sequencial_nota_entrada = I.sequencial_nota_entrada
   AND L.sequencial_item_entrada IS NULL)"));

    // The grid, the batches' total under it and the change button at its right.
    auto* direita = new ui::Panel(TabLoteValidade, QStringLiteral("Panel7"));
    ui::setAlign(direita, ui::Align::Right, 100);
    b_ModificaLote = new ui::SpeedButton(direita, QStringLiteral("b_ModificaLote"), QStringLiteral("Modifica"),
                                         QStringLiteral("Edita o registro corrente"));
    ui::setBounds(b_ModificaLote, 6, 4, 88, 26);
    b_ModificaLote->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::b_ModificaLoteClick);
    auto* rodape = new ui::Panel(TabLoteValidade, QStringLiteral("Panel8"));
    ui::setAlign(rodape, ui::Align::Bottom, 30);
    auto* rotulo = new ui::Label(rodape, QStringLiteral("Label49"), QStringLiteral("Total do Lote"));
    ui::setBounds(rotulo, 8, 7, 80, 16);
    DBText2 = new ui::DBText(rodape, QStringLiteral("DBText2"));
    DBText2->SetDataSource(&DS_TotalLote);
    DBText2->SetDataField(QStringLiteral("QUANTIDADE"));
    ui::setBounds(DBText2, 100, 7, 120, 18);
    DBGrid2 = new ui::DBGrid(TabLoteValidade, QStringLiteral("DBGrid2"));
    DBGrid2->SetDataSource(&DS_LoteValidade);
    // Quantity, validity, batch number, document and reference are typed in the grid.
    DBGrid2->SetReadOnly(false);
    ui::setAlign(DBGrid2, ui::Align::Client);
    // The order of the list below is relied on by number elsewhere: 4 is the quantity, 5 the
    // validity, 6 the factory batch number, 7 the document and 8 the reference. Moving a column
    // means changing PageControl1Change, DBGrid2ColExit and the column numbers given in the checks
    // and the add action.
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
        bool somenteLeitura;
    };
    for (const Coluna& c : {Coluna{"ID_LOTE_VALIDADE", "Nº Lote", 60, true}, Coluna{"CODIGO_PRODUTO", "Código", 60, true},
                            Coluna{"DESCRICAO", "Produto", 200, true}, Coluna{"DESCRICAO_UNIDADE_MEDIDA", "Unidade", 70, false},
                            Coluna{"QUANTIDADE", "Qtde", 70, false}, Coluna{"DATA_VALIDADE", "Validade", 80, false},
                            Coluna{"NUMERO_LOTE_FABRICA", "N° Lote Fábrica", 100, false},
                            Coluna{"DOCUMENTO", "Documento", 90, false}, Coluna{"REFERENCIA", "Referência", 90, false}})
        DBGrid2->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura).ReadOnly = c.somenteLeitura;
    DBGrid2->ColumnsChanged();
    // The column left, whenever the current cell moves to another column of the same row.
    QObject::connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentChanged, this,
                     ui::guarded([this](const QModelIndex& atual, const QModelIndex& anterior) {
                         if (anterior.isValid() && atual.row() == anterior.row() && atual.column() != anterior.column())
                             DBGrid2ColExit(anterior.column());
                     }));
    // The grid's menu is the only way a clerk has to add or remove a batch.
    PopupMenu3 = new ui::PopupMenu(this, QStringLiteral("PopupMenu3"));
    PopupMenu3->Add(QStringLiteral("Adiciona2"), QStringLiteral("Adiciona"), QStringLiteral("Ins"),
                    ui::method(this, &TF_NotasEntradaDetalheItem::b_AdicionaLoteClick));
    PopupMenu3->Add(QStringLiteral("Exclui2"), QStringLiteral("Exclui"), QStringLiteral("Ctrl+Del"),
                    ui::method(this, &TF_NotasEntradaDetalheItem::b_ExcluiLoteClick));
    ui::setPopupMenu(DBGrid2, PopupMenu3);
}

// All conditions must hold: the item is marked "S", the invoice is not a transfer, and its
// situation is neither "C" nor "R". The situation tested here is a different field from ORIGEM,
// whose own "R" limits what may be changed in a batch.
bool TF_NotasEntradaDetalheItem::UsaLoteValidade() const
{
    const QString situacao = strNota("SITUACAO");
    return str("UTILIZA_LOTE_VALIDADE") == QLatin1String("S") && numNota("TRANSFERENCIA") == 0
           && situacao != QLatin1String("C") && situacao != QLatin1String("R");
}

// Rows and total are reopened together with the same item key, so the figure under the grid
// matches the rows shown. The current row is not kept; a caller that needs it must locate it
// again.
void TF_NotasEntradaDetalheItem::ReabreLotes()
{
    const double item = num("SEQUENCIAL_ITEM_ENTRADA");
    Q_LoteValidade.Close();
    Q_LoteValidade.ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetAsFloat(item);
    Q_LoteValidade.Open();
    Q_TotalLote.Close();
    Q_TotalLote.ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetAsFloat(item);
    Q_TotalLote.Open();
}

// While the tab is hidden the batches are not queried at all.
void TF_NotasEntradaDetalheItem::AbreLotes()
{
    if (TabLoteValidade->TabVisible()) ReabreLotes();
}

// For an invoice of origin "R" the statement writes the validity date alone, so a quantity typed
// in the grid would not reach the table. The origin is read when this runs, so it must run again
// when the form moves to an invoice of another origin.
void TF_NotasEntradaDetalheItem::MontaModificaLote()
{
    QStringList l;
    if (strNota("ORIGEM") != QLatin1String("R")) {
        l << QStringLiteral("update /*PRG# 6775*/ NORVA_MAT.LOTE_VALIDADE ")
          << QStringLiteral("set                                          ")
          << QStringLiteral("  SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO,  ")
          << QStringLiteral("  QUANTIDADE = :QUANTIDADE,                  ")
          << QStringLiteral("  DATA_VALIDADE = :DATA_VALIDADE,            ")
          << QStringLiteral("  NUMERO_LOTE_FABRICA = :NUMERO_LOTE_FABRICA,")
          << QStringLiteral("  DOCUMENTO = :DOCUMENTO,                    ")
          << QStringLiteral("  REFERENCIA = :REFERENCIA                   ");
    } else {
        l << QStringLiteral("update /*PRG# 6775*/ NORVA_MAT.LOTE_VALIDADE ")
          << QStringLiteral("set                                          ")
          << QStringLiteral("  DATA_VALIDADE = :DATA_VALIDADE            ");
    }
    l << QStringLiteral("where                                        ")
      << QStringLiteral("  ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE   ");
    Upd_LoteValidade.ModifySQL.SetLines(l);
}

// ---- the tab ----------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::PageControl1Change(QObject*)
{
    if (PageControl1->ActivePage() != TabLoteValidade) return;
    if (UsaLoteValidade()) {
        DBGrid2->setEnabled(true);
        b_ModificaLote->setEnabled(strNota("ORIGEM") != QLatin1String("R"));
        ReabreLotes();
        // An item with no batches calls the database package, and the lists are then read again
        // because its work does not pass through Q_LoteValidade. The block has its own COMMIT,
        // which in Oracle makes permanent whatever else is pending in the same session.
        if (Q_LoteValidade.IsEmpty()) {
            data::Query q;
            q.SQL.Add(QStringLiteral("BEGIN"));
            q.SQL.Add(QStringLiteral(" norva_mat.pkg_lote_validade.gera_lote_validade(:sequencial_item,:codigo_material);"));
            q.SQL.Add(QStringLiteral("  COMMIT; "));
            q.SQL.Add(QStringLiteral("END;"));
            q.ParamByName(QStringLiteral("sequencial_item")).SetAsFloat(num("SEQUENCIAL_ITEM_ENTRADA"));
            q.ParamByName(QStringLiteral("codigo_material")).SetAsFloat(num("codigo_material"));
            q.ExecSQL();
            ReabreLotes();
            if (!Q_LoteValidade.IsEmpty()) {
                if (ui::canFocus(DBGrid2)) SetActiveControl(DBGrid2);
                DBGrid2->SetSelectedIndex(0);
            }
        }
    }
    // The family's setting is read even when the item does not use batches, so the visible columns
    // always follow the current material.
    data::Query q;
    q.SQL.Add(QStringLiteral("select /*PRG# 6775*/ f.lote_validade_compra  from norva_mat.familia f, norva_mat.material m"));
    q.SQL.Add(QStringLiteral(" where f.codigo_familia = m.codigo_familia and m.codigo_material = :codigo_material"));
    q.ParamByName(QStringLiteral("codigo_material")).SetAsFloat(num("codigo_material"));
    q.Open();
    // No family row, or a null setting, gives 0. Only the value 1 shows the columns from 7 on, the
    // document and the reference, and DBGrid2ColExit takes its last column from the same value.
    LoteValidadeCompra = q.IsEmpty() ? 0 : static_cast<int>(valor(q, "lote_validade_compra"));
    auto& colunas = DBGrid2->Columns();
    for (std::size_t i = 7; i < colunas.size(); ++i) colunas[i].Visible = LoteValidadeCompra == 1;
    DBGrid2->ColumnsChanged();
}

// Runs at every opening of the list, so it has the last word on the change button: an empty list
// disables it even where PageControl1Change had just enabled it.
void TF_NotasEntradaDetalheItem::Q_LoteValidadeAfterOpen(data::DataSet& DataSet)
{
    // An invoice of origin "R" keeps the button disabled whatever the rows.
    b_ModificaLote->setEnabled(!DataSet.IsEmpty() && strNota("ORIGEM") != QLatin1String("R"));
}

void TF_NotasEntradaDetalheItem::b_ModificaLoteClick(QObject*)
{
    // An edit of an existing batch must pass the row checks, so the flag that skips them is
    // lowered first.
    ClickAdiciona = false;
    if (Q_LoteValidade.Active() && !Q_LoteValidade.IsEmpty()) Q_LoteValidade.Edit();
}

// Coluna is the column just left. Leaving the last visible column ends the row: it is posted and
// the selection goes back to column 0. Leaving the quantity or the validity posts earlier, as soon
// as quantity, validity and factory number are all filled.
void TF_NotasEntradaDetalheItem::DBGrid2ColExit(int Coluna)
{
    data::Query& lote = Q_LoteValidade;
    if (!lote.Active() || lote.IsEmpty()) return;
    // With the setting at 1 the last column is 8, the reference; otherwise it is 6, the factory
    // number. So leaving column 6 posts the row in the second case and does nothing in the first.
    const int ultima = LoteValidadeCompra == 1 ? 8 : 6;
    if (Coluna == ultima) {
        if (vazio(lote, "Codigo_Produto")) {
            // A row without a product is dropped. One still being inserted was never posted and is
            // cancelled; an existing one has to be deleted and the deletion applied to the table.
            if (lote.State() == data::DataSetState::Insert) {
                lote.Cancel();
            } else {
                lote.Delete();
                lote.ApplyUpdates();
                lote.CommitUpdates();
            }
            return;
        }
        // Moving across a row that is only being viewed also gets here, and Post is meant for a
        // row in edit or insert.
        if (editando(lote)) lote.Post();
        DBGrid2->SetSelectedIndex(0);
        return;
    }
    if ((Coluna == 4 || Coluna == 5) && editando(lote) && !vazio(lote, "DATA_VALIDADE") && !vazio(lote, "QUANTIDADE")
        && !vazio(lote, "NUMERO_LOTE_FABRICA"))
        lote.Post();
}

// The total is worked out in the database before the row is written. With stored batches of 40 and
// 25 and the second being changed to 30, its stored 25 is left out by the id and 30 is added from
// DUAL, giving 70 where quantities convert one to one. Each quantity goes through
// QUANTIDADE_CONVERTIDA for its product, so batches of different products can be added up.
double TF_NotasEntradaDetalheItem::TotalLoteCom(const data::DataSet& Lote)
{
    // The stored batches of the item but this one, and this one with its new quantity.
    const double item = num("SEQUENCIAL_ITEM_ENTRADA");
    const double id = valor(Lote, "ID_LOTE_VALIDADE");
    data::Query q;
    q.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6775*/ NVL(SUM(QUANTIDADE), 0) QUANTIDADE FROM ("
        "SELECT NORVA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(LV.SEQUENCIAL_PRODUTO, LV.QUANTIDADE) QUANTIDADE"
        "  FROM NORVA_MAT.LOTE_VALIDADE LV"
        " WHERE LV.SEQUENCIAL_ITEM_ENTRADA = :ITEM AND LV.ID_LOTE_VALIDADE <> :ID"
        " UNION ALL "
        "SELECT NORVA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(LV.SEQUENCIAL_PRODUTO, LVT.QUANTIDADE) QUANTIDADE"
        "  FROM NORVA_MAT.LOTE_VALIDADE LV"
        "  JOIN NORVA_MAT.LOTE_VALIDADE_TRANSFERENCIA LVT ON LVT.ID_LOTE_VALIDADE = LV.ID_LOTE_VALIDADE"
        " WHERE LVT.SEQUENCIAL_ITEM_ENTRADA = :ITEM AND LV.ID_LOTE_VALIDADE <> :ID"
        " UNION ALL "
        "SELECT NORVA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(:PRODUTO, :QTDE) QUANTIDADE FROM DUAL)"));
    q.ParamByName(QStringLiteral("ITEM")).SetAsFloat(item);
    q.ParamByName(QStringLiteral("ID")).SetAsFloat(id);
    q.ParamByName(QStringLiteral("PRODUTO")).SetAsFloat(valor(Lote, "SEQUENCIAL_PRODUTO"));
    q.ParamByName(QStringLiteral("QTDE")).SetAsFloat(valor(Lote, "QUANTIDADE"));
    q.Open();
    return valor(q, "QUANTIDADE");
}

void TF_NotasEntradaDetalheItem::Q_LoteValidadeBeforePost(data::DataSet& DataSet)
{
    // Shows the message, selects the column at fault and throws, which stops the post before
    // AfterPost can write anything. Execution never continues past a call to it, so the checks
    // below need no return.
    auto recusa = [this](const QString& m, int coluna) {
        ui::MessageDlg(m, ui::MsgDlgType::Error, ui::mbOK);
        if (coluna >= 0) DBGrid2->SetSelectedIndex(coluna);
        throw data::Abort();
    };
    // The add action posts its row with quantity 0 and no validity or factory number, and these
    // checks would refuse it. They apply when the clerk fills the row in.
    if (!ClickAdiciona) {
        if (valor(DataSet, "QUANTIDADE") == 0) recusa(QStringLiteral("Quantidade do Lote não pode ser zero! "), 4);
        if (DataSet.FieldByName(QStringLiteral("DATA_VALIDADE")).IsNull())
            recusa(QStringLiteral("Data de Validade não pode ser nula! "), 5);
        if (DataSet.FieldByName(QStringLiteral("NUMERO_LOTE_FABRICA")).IsNull())
            recusa(QStringLiteral("Número do Lote não pode ser nulo! "), 6);
        // The date comes from the server and not from the workstation's clock, and a validity
        // equal to it is refused too.
        if (DataSet.FieldByName(QStringLiteral("DATA_VALIDADE")).AsDateTime() <= U_NORVA::RetornaDataServidor())
            recusa(QStringLiteral("Data de Validade tem que ser maior que a Data Atual !"), 5);
        // Refused before it is written: a batch may not take the item past its quantity.
        const double total = TotalLoteCom(DataSet);
        // Both tests are needed so that a difference below the thousandth passes. For an item of
        // 10, a total of 10.0004 rounds to 10000 thousandths on both sides and is accepted, while
        // 10.001 gives 10001 and is refused.
        if (total > num("QUANTIDADE_UND") && diferem(total, num("QUANTIDADE_UND")))
            recusa(QStringLiteral("Quantidade do Lote não pode ser maior que a Quantidade da Nota !"), 4);
    }
    // Checked for the add action as well, since a batch without an item key would not be found by
    // the item's list. The -1 leaves the grid's selection where it is.
    if (DataSet.FieldByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).IsNull())
        recusa(QStringLiteral("Sequencial Item Entrada não pode ser nulo !"), -1);
}

void TF_NotasEntradaDetalheItem::Q_LoteValidadeAfterPost(data::DataSet& DataSet)
{
    // A row that was posted without a product is removed again, and the throw keeps the caller
    // from going on as if a batch had been stored.
    if (vazio(DataSet, "Codigo_Produto")) {
        DataSet.Delete();
        DataSet.ApplyUpdates();
        DataSet.CommitUpdates();
        throw data::Abort();
    }
    // The row is written before the total is reopened, because Q_TotalLote is a separate query and
    // has to find the new quantity in the table.
    DataSet.ApplyUpdates();
    DataSet.CommitUpdates();
    Q_TotalLote.Close();
    Q_TotalLote.ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetAsFloat(num("SEQUENCIAL_ITEM_ENTRADA"));
    Q_TotalLote.Open();
}

bool TF_NotasEntradaDetalheItem::VerificaLotes()
{
    if (!UsaLoteValidade()) return true;
    Q_TotalLote.Close();
    Q_TotalLote.ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetAsFloat(num("SEQUENCIAL_ITEM_ENTRADA"));
    Q_TotalLote.Open();
    if (diferem(valor(Q_TotalLote, "QUANTIDADE"), num("QUANTIDADE_UND"))) {
        ui::MessageDlg(QStringLiteral("Quantidade da Nota divergente da Quantidade do Lote!"), ui::MsgDlgType::Error, ui::mbOK);
        EditaItem();
        return false;
    }
    // This post goes through the same checks and writing as one made from the grid, so a refused
    // row leaves this method by an exception and not by a false result.
    if (Q_LoteValidade.Active() && editando(Q_LoteValidade)) Q_LoteValidade.Post();
    data::Query q;
    // The add action stores its row with quantity 0, and one never filled in would stay in the
    // table. Removing such rows does not alter the total already compared.
    q.SQL.Add(QStringLiteral("DELETE /*PRG# 6775*/ FROM NORVA_MAT.LOTE_VALIDADE "));
    q.SQL.Add(QStringLiteral(" WHERE QUANTIDADE = 0 "));
    q.SQL.Add(QStringLiteral("   AND SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA "));
    q.ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetAsFloat(num("SEQUENCIAL_ITEM_ENTRADA"));
    q.ExecSQL();
    return true;
}

// ---- adding and deleting ------------------------------------------------------------------------

double TF_NotasEntradaDetalheItem::ContaProdutosCaixaUnitaria()
{
    data::Query q;
    // The count is of pairs: each product of the material is counted once for every product that
    // has the material's own unit and a box quantity of 1. With three products and one of that
    // kind the result is 3; with none of that kind it is 0, however many products there are.
    q.SQL.SetText(QStringLiteral(
        "select /*PRG# 6775*/ count(pr.sequencial_produto) \"Produto\" from norva_mat.material M, norva_ven.produto PR, "
        "norva_ven.produto P where M.codigo_unidade_medida = P.codigo_unidade_medida and p.quantidade_caixa = 1 "
        "and PR.codigo_material = M.codigo_material and P.codigo_material = M.codigo_material "
        "and M.codigo_material = :p_codigo_material"));
    q.ParamByName(QStringLiteral("p_codigo_material")).SetAsFloat(num("CODIGO_MATERIAL"));
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0).AsFloat();
}

void TF_NotasEntradaDetalheItem::b_AdicionaLoteClick(QObject*)
{
    data::Query& item = Item();
    // The action saves the item and goes back to editing it, so it only starts from an item
    // already in edit.
    if (item.State() != data::DataSetState::Edit) return;
    // Only the add action's own row skips the row checks; the rows typed afterwards are checked.
    struct Adicionando {
        bool& f;
        // The destructor lowers the flag on every way out, an exception from the save or the post
        // included; otherwise later rows would skip their checks.
        ~Adicionando() { f = false; }
    } adicionando{ClickAdiciona};
    ClickAdiciona = true;
    // The item is saved before its key is read, because the batches are written to the database at
    // once and refer to that key. EditaItem then puts the item back in edit.
    Grava();
    EditaItem();
    const double chave = num("SEQUENCIAL_ITEM_ENTRADA");
    Q_Verifica_Lote_Compra.Close();
    Q_Verifica_Lote_Compra.ParamByName(QStringLiteral("sequencial_item_entrada")).SetAsFloat(chave);
    Q_Verifica_Lote_Compra.Open();

    // One search form is created on first use and shared afterwards, so the query, the result
    // column and the search mode are set before each opening.
    if (!framework::F_PesquisaGlobal) framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    framework::TF_PesquisaGlobal& busca = *framework::F_PesquisaGlobal;
    if (!Q_Verifica_Lote_Compra.IsEmpty()) {
        // The ids are handed to the search through the table norva.clausula_in under key 0.
        // Clearing that key first keeps ids of an earlier search out of the list.
        U_NORVA::LimpaClausulaIn(0);
        for (Q_Verifica_Lote_Compra.First(); !Q_Verifica_Lote_Compra.Eof(); Q_Verifica_Lote_Compra.Next())
            U_NORVA::InsereClausulaIn(0, Q_Verifica_Lote_Compra.Fields(0).AsFloat());
        busca.Query.SQL.SetText(QStringLiteral(
            "select /*PRG# 6775*/ P.Codigo_Produto \"Código\", P.Descricao \"Descrição\", U.DESCRICAO \"Unidade Medida\", "
            "L.documento \"Documento\", L.referencia \"Referencia\", L.id_lote_validade \"Nº Lote\" "
            "from norva_ven.produto P, norva_mat.lote_validade L, norva_mat.unidade_medida U "
            "where P.sequencial_produto = L.sequencial_produto and U.codigo_unidade_medida = P.codigo_unidade_medida "
            "and L.id_lote_validade in (select numero from norva.clausula_in where chave = 0) "
            "and P.descricao like :wordsearch"));
        // Result columns count from 1: the sixth is the batch id, as the first is the product code
        // in the other search below.
        busca.ResultField = 6;
        busca.WordSearch = true;
        const QVariant escolhido = busca.Open();
        // A search closed without a choice gives an invalid or null value, and then no batch is
        // tied.
        if (escolhido.isValid() && !escolhido.isNull()) {
            // The batch already exists from the purchase, so it is only tied to the item. The
            // update does not go through Q_LoteValidade, hence the reopening after it.
            data::Query u;
            u.SQL.Add(QStringLiteral("update /*PRG# 6775*/ norva_mat.lote_validade  "));
            u.SQL.Add(QStringLiteral("   set sequencial_item_entrada = :sequencial_item_entrada "));
            u.SQL.Add(QStringLiteral(" where id_lote_validade = :id_lote_validade "));
            u.ParamByName(QStringLiteral("sequencial_item_entrada")).SetAsFloat(chave);
            u.ParamByName(QStringLiteral("id_lote_validade")).SetAsFloat(escolhido.toDouble());
            u.ExecSQL();
            ReabreLotes();
        }
    } else {
        // Up to a count of 1 every product of the material is offered. Above that, products in the
        // material's own unit are left out: for a material in units, also sold in boxes of two
        // sizes, only the boxes would be listed.
        if (ContaProdutosCaixaUnitaria() <= 1)
            busca.Query.SQL.SetText(QStringLiteral(
                "select /*PRG# 6775*/ P.Codigo_Produto \"Código\", P.Descricao \"Descrição\", U.Descricao \"Unidade Medida\" "
                "from norva_ven.produto P, norva_mat.unidade_medida U where U.codigo_unidade_medida = P.codigo_unidade_medida "
                "and P.codigo_material = :material and P.descricao like :wordsearch"));
        else
            busca.Query.SQL.SetText(QStringLiteral(
                "select /*PRG# 6775*/ pr.codigo_produto \"Codigo\", pr.descricao \"Descrição\", u.descricao \"Unidade Medida\" "
                "from norva_ven.produto pr, norva_mat.unidade_medida u, norva_mat.material m "
                "where u.codigo_unidade_medida = pr.codigo_unidade_medida and m.codigo_material = pr.codigo_material "
                "and pr.codigo_unidade_medida <> m.codigo_unidade_medida and pr.codigo_material = :material "
                "and pr.descricao like :wordsearch"));
        busca.Query.ParamByName(QStringLiteral("material")).SetAsFloat(num("CODIGO_MATERIAL"));
        busca.ResultField = 1;
        busca.WordSearch = true;
        const QVariant produto = busca.Open();
        if (produto.isValid() && !produto.isNull()) {
            data::Query p;
            // The new batch id is drawn from the sequence together with the product's data, so it
            // is known before the insert and can be used to find the row afterwards.
            p.SQL.SetText(QStringLiteral(
                "select /*PRG# 6775*/ P.Sequencial_Produto, P.Codigo_Produto, P.Descricao, U.Descricao \"Unidade Medida\", "
                "norva_mat.sq_lote_validade.nextval ID_Lote_Validade from Norva_Ven.Produto P, Norva_Mat.Unidade_Medida U "
                "where U.codigo_unidade_medida = P.codigo_unidade_medida and P.Codigo_Produto = :Codigo_Produto"));
            p.ParamByName(QStringLiteral("Codigo_Produto")).SetAsFloat(produto.toDouble());
            p.Open();
            if (!p.IsEmpty()) {
                Q_LoteValidade.Append();
                Q_LoteValidade.FieldByName(QStringLiteral("sequencial_item_entrada")).SetAsFloat(chave);
                Q_LoteValidade.FieldByName(QStringLiteral("id_lote_validade")).SetAsFloat(valor(p, "ID_Lote_Validade"));
                Q_LoteValidade.FieldByName(QStringLiteral("sequencial_produto")).SetAsFloat(valor(p, "Sequencial_Produto"));
                Q_LoteValidade.FieldByName(QStringLiteral("codigo_produto")).SetAsFloat(valor(p, "Codigo_Produto"));
                Q_LoteValidade.FieldByName(QStringLiteral("Descricao")).SetAsString(p.FieldByName(QStringLiteral("Descricao")).AsString());
                Q_LoteValidade.FieldByName(QStringLiteral("Descricao_Unidade_Medida"))
                    .SetAsString(p.FieldByName(QStringLiteral("Unidade Medida")).AsString());
                // The zero stands in until the clerk types the quantity. BeforePost accepts it
                // only because ClickAdiciona is still true here.
                Q_LoteValidade.FieldByName(QStringLiteral("Quantidade")).SetAsFloat(0);
                Q_LoteValidade.Post();
                const double novo = valor(p, "ID_Lote_Validade");
                ReabreLotes();
                // Reopening the list loses the position, so the new batch is looked up by its id
                // before the grid takes the focus.
                Q_LoteValidade.Locate(QStringLiteral("id_lote_validade"), {data::Value(novo)});
                if (ui::canFocus(DBGrid2)) SetActiveControl(DBGrid2);
            }
        }
    }
    // Reached by both ways of adding, and also when the search was given up: if there are rows,
    // the quantity column is selected, ready for typing.
    if (Q_LoteValidade.Active() && !Q_LoteValidade.IsEmpty()) {
        if (ui::canFocus(DBGrid2)) SetActiveControl(DBGrid2);
        DBGrid2->SetSelectedIndex(4);
    }
}

void TF_NotasEntradaDetalheItem::b_ExcluiLoteClick(QObject*)
{
    if (!Q_LoteValidade.Active() || Q_LoteValidade.IsEmpty()) return;
    if (ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    // A batch that came from a purchase item is not deleted but untied from the entry item. With
    // its item key null again, it can be offered by the next search of the add action.
    if (Q_LoteValidade.FieldByName(QStringLiteral("id_item_compra")).IsNull()) {
        // Written at once, as every batch row is: a deletion left in the cache would be lost
        // unless some other row happened to be applied after it.
        Q_LoteValidade.Delete();
        Q_LoteValidade.ApplyUpdates();
        Q_LoteValidade.CommitUpdates();
    } else {
        data::Query u;
        u.SQL.Add(QStringLiteral("update /*PRG# 6775*/ norva_mat.lote_validade  "));
        u.SQL.Add(QStringLiteral("   set sequencial_item_entrada = null "));
        u.SQL.Add(QStringLiteral(" where id_lote_validade = :id_lote_validade "));
        u.ParamByName(QStringLiteral("id_lote_validade")).SetAsFloat(valor(Q_LoteValidade, "id_lote_validade"));
        u.ExecSQL();
        // The untying was done by a separate statement, so the list is read again, with the item
        // key its parameter already holds, for the batch to leave the grid.
        Q_LoteValidade.Close();
        Q_LoteValidade.Open();
    }
    // AfterPost does not run for a deletion or for the update, so the total is reopened here for
    // both ways.
    Q_TotalLote.Close();
    Q_TotalLote.Open();
}

}  // namespace invoices
