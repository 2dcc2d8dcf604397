// The invoice detail's NF-e items, the purchase orders the invoice delivers and the
// divergences between the invoice and its purchase: their handlers, the "Conferência" tab
// and the writing off of the divergences.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_Consulta_Divergencia_Baixar.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Prepares three data sets of the invoice detail, the NF-e items, the delivered purchase orders
// and the divergences, and handles their events. LigaConferencia builds the item write statements
// from one column list, hooks the handlers and lays out the write-off panel, so it must run before
// the data sets are opened or edited. The insert handler fills a new item, and the before-post
// handlers derive values or refuse the row by throwing through recusa. The handlers share the
// header record returned by Nota(); b_baixarClick changes that record but does not post it.
const char* const kColunasItemNFe[] = {
    "ID_ITEM_NOTA", "CODIGO_PRODUTO", "DESCRICAO", "NCM", "CFOP", "UNIDADE_MEDIDA", "QUANTIDADE", "VALOR_UNITARIO",
    "TOTAL_ITEM", "VALOR_FRETE", "VALOR_SEGURO", "VALOR_DESCONTO", "CST_ICMS", "ORIGEM", "MODALIDADE_ICMS",
    "BASE_CALCULO_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS", "MODALIDADE_ICMS_ST", "REDUCAO_BASE_CALCULO_ST",
    "BASE_CALCULO_ST", "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST", "ALIQUOTA_REDUCAO_ST", "CST_IPI", "VALOR_IPI",
    "BASE_CALCULO_IPI", "ALIQUOTA_IPI", "CST_PIS", "BASE_CALCULO_PIS", "ALIQUOTA_PIS", "VALOR_PIS", "CST_COFINS",
    "BASE_CALCULO_COFINS", "ALIQUOTA_COFINS", "VALOR_COFINS", "INFORMACOES_ADICIONAIS", "ID_NOTA_FISCAL",
    "ALIQUOTA_REDUCAO", "CODIGO_MATERIAL"};

// Columns that a new freight item starts with at 0. The ICMS and IPI bases are absent because the
// insert handler gives them the invoice total, and CST_ICMS is absent because it starts empty and
// must be filled in before the post.
const char* const kZeradosItemNFe[] = {
    "ORIGEM", "MODALIDADE_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS", "BASE_CALCULO_ST", "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST",
    "ALIQUOTA_REDUCAO_ST", "VALOR_IPI", "ALIQUOTA_IPI", "BASE_CALCULO_PIS", "ALIQUOTA_PIS", "VALOR_PIS",
    "BASE_CALCULO_COFINS", "ALIQUOTA_COFINS", "VALOR_COFINS", "ALIQUOTA_REDUCAO"};

// A missing field and a null both read as 0, so the arithmetic below needs no null checks, but a
// caller cannot tell either case from a stored zero.
double num(const data::DataSet& ds, const char* campo)
{
    const data::Field* f = ds.FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

// A field the data set does not have reads as an empty string, just like a blank one, so the
// callers test only for emptiness.
QString str(const data::DataSet& ds, const char* campo)
{
    const data::Field* f = ds.FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
}

// Shows the message and then throws, so control never comes back to the caller. The before-post
// handlers depend on this: the exception leaves them before the row is posted, and the lines after
// a call may assume that the check passed.
[[noreturn]] void recusa(const QString& mensagem)
{
    ui::MessageDlg(mensagem, ui::MsgDlgType::Error, ui::mbOK);
    throw data::Abort();
}

}  // namespace

bool TF_NotasEntradaDetalhe::LigaConferencia()
{
    QStringList sets, valores;
    QStringList colunas;
    // Each name yields three pieces, for example CFOP, "CFOP = :CFOP" and ":CFOP". Building them
    // in one pass keeps the insert's columns and values in the same order. A column added to the
    // list is written by both the insert and the update, so it must exist in the table and in the
    // data set.
    for (const char* c : kColunasItemNFe) {
        colunas << QLatin1String(c);
        sets << QStringLiteral("%1 = :%1").arg(QLatin1String(c));
        valores << QStringLiteral(":%1").arg(QLatin1String(c));
    }
    // ID_ITEM_NOTA is also in the SET list, so the row is found by its value from before the edit,
    // carried by the OLD_ parameter. The descriptions that Q_ItemNFe joins in are not in the
    // column list and are never written.
    UPD_itemNFe.ModifySQL.SetText(QStringLiteral("UPDATE /*PRG# 6774*/ norva_nfe.item_nota SET ") + sets.join(QStringLiteral(", "))
                                  + QStringLiteral(" WHERE ID_ITEM_NOTA = :OLD_ID_ITEM_NOTA"));
    UPD_itemNFe.InsertSQL.SetText(QStringLiteral("INSERT /*PRG# 6774*/ INTO norva_nfe.item_nota (") + colunas.join(QStringLiteral(", "))
                                  + QStringLiteral(") VALUES (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')'));
    UPD_itemNFe.DeleteSQL.SetText(QStringLiteral("DELETE /*PRG# 6774*/ FROM norva_nfe.item_nota WHERE ID_ITEM_NOTA = :OLD_ID_ITEM_NOTA"));

    // The lambdas hold a plain pointer to the form, so the data sets must not raise events after
    // the form is gone.
    Q_ItemNFe.AfterOpen = [this](data::DataSet& ds) { Q_ItemNFeAfterOpen(ds); };
    Q_ItemNFe.AfterInsert = [this](data::DataSet& ds) { Q_ItemNFeAfterInsert(ds); };
    Q_ItemNFe.BeforePost = [this](data::DataSet& ds) { Q_ItemNFeBeforePost(ds); };
    Q_Ordem_Compra_Entregue.AfterOpen = [this](data::DataSet& ds) { Q_Ordem_Compra_EntregueAfterOpen(ds); };
    Q_Ordem_Compra_Entregue.BeforePost = [this](data::DataSet& ds) { Q_Ordem_Compra_EntregueBeforePost(ds); };

    // "Conferência": who wrote the divergences off, when and why, above the divergences.
    Panel14 = new ui::Panel(TabSheet6, QStringLiteral("Panel14"));
    // The height has to hold the tallest control, the justification memo, which starts at 20 and
    // is 70 high and so ends at 90.
    ui::setAlign(Panel14, ui::Align::Top, 96);
    // A label placed at 4 with height 16 ends at 20, exactly where the values below it start.
    auto rotulo = [this](const char* caption, int l, int t) {
        auto* x = new ui::Label(Panel14, QString(), QString::fromUtf8(caption));
        ui::setBounds(x, l, t, 100, 16);
    };
    // The texts are bound to the header record, the same one b_baixarClick fills, so they need no
    // refresh code of their own.
    auto texto = [this](const char* name, const char* campo, int l, int t, int w) {
        auto* x = new ui::DBText(Panel14, QString::fromLatin1(name));
        x->SetDataSource(&DS_Nota_Entrada);
        x->SetDataField(QString::fromLatin1(campo));
        ui::setBounds(x, l, t, w, 18);
    };
    rotulo("Data da Baixa", 4, 4);
    texto("DBText24", "DATA_BAIXA_DIVERGENCIA", 4, 20, 150);
    rotulo("Usuário", 170, 4);
    texto("DBText25", "USUARIO_BAIXA_DIVERGENCIA", 170, 20, 200);
    rotulo("Justificativa", 390, 4);
    DBMemoJustificativa = new ui::DBMemo(Panel14, QStringLiteral("DBMemoJustificativa"));
    DBMemoJustificativa->SetDataSource(&DS_Nota_Entrada);
    DBMemoJustificativa->SetDataField(QStringLiteral("JUSTIFICATIVA_BAIXA_DIVERGEN"));
    // The justification is typed in the write-off dialog; this memo only displays it.
    DBMemoJustificativa->SetReadOnly(true);
    ui::setBounds(DBMemoJustificativa, 390, 20, 380, 70);
    DBGrid7->SetReadOnly(true);
    // The column names must match those selected by Q_Compra, where OCORRENCIA is an alias of
    // DESCRICAO. TIPO also decides the text colour in DBGrid7DrawColumnCell, so it has to stay in
    // the query even if the column is removed from the grid.
    DBGrid7->AddColumn(QStringLiteral("TIPO"), QStringLiteral("Tipo"), 40).Alignment = Qt::AlignCenter;
    DBGrid7->AddColumn(QStringLiteral("OCORRENCIA"), QStringLiteral("Ocorrência"), 420);
    DBGrid7->AddColumn(QStringLiteral("VALOR_A"), QStringLiteral("Valor A"), 130).Background = ui::Color{15916655};
    DBGrid7->AddColumn(QStringLiteral("VALOR_B"), QStringLiteral("Valor B"), 130).Background = ui::Color{15916655};
    DBGrid7->ColumnsChanged();
    DBGrid7->OnDrawColumnCell = [this](ui::CellPaint& c) { DBGrid7DrawColumnCell(c); };
    return true;
}

// ---- NF-e items -------------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::Q_ItemNFeAfterOpen(data::DataSet& ds)
{
    // Only the display changes; the stored value keeps all its decimals. Absent fields are
    // skipped. ALIQUOTA_REDUCAO gets three decimals where these get two.
    for (const char* c : {"BASE_CALCULO_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS", "BASE_CALCULO_IPI", "ALIQUOTA_IPI", "VALOR_IPI"})
        if (data::Field* f = ds.FindField(QString::fromLatin1(c))) f->DisplayFormat = QStringLiteral("#,###,###,##0.00");
    if (data::Field* f = ds.FindField(QStringLiteral("ALIQUOTA_REDUCAO"))) f->DisplayFormat = QStringLiteral("#,###,###,##0.000");
}

// A freight invoice's freight-service item.
void TF_NotasEntradaDetalhe::Q_ItemNFeAfterInsert(data::DataSet& ds)
{
    // The two values below are read from the database by the header's key, so header edits that
    // are not saved yet do not count here.
    data::Query& nota = Nota();
    const double chave = nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat();
    // Stays 0 when no invoice row is found, and is then written to the item as 0.
    int idNotaFiscal = 0;
    QString cfop;
    {
        data::Query q;
        q.SQL.SetText(QStringLiteral(
            "SELECT /*PRG# 6774*/ ID_NOTA_FISCAL FROM norva_mat.nota_entrada WHERE sequencial_nota_entrada = :chave"));
        q.ParamByName(QStringLiteral("chave")).SetAsFloat(chave);
        q.Open();
        if (!q.IsEmpty()) idNotaFiscal = q.Fields(0).AsInteger();
        q.Close();
        // Tax type 1 is the ICMS row. TRUNC drops the decimals of the operation code, so 1353.01
        // becomes 1353 and the product code CTRC1353. Without a row, or with a null code, the
        // product code is plain CTRC.
        q.SQL.SetText(QStringLiteral(
            "SELECT /*PRG# 6774*/ trunc(codigo_natureza_operacao) cfop FROM norva_mat.tributacao_Entrada "
            "WHERE codigo_tipo_imposto = 1 AND sequencial_nota_entrada = :chave"));
        q.ParamByName(QStringLiteral("chave")).SetAsFloat(chave);
        q.Open();
        if (!q.IsEmpty() && !q.Fields(0).IsNull()) cfop = QString::number(q.Fields(0).AsFloat(), 'f', 0);
    }
    auto campo = [&ds](const char* c) -> data::Field& { return ds.FieldByName(QString::fromLatin1(c)); };
    // The key is drawn as soon as the row is inserted, so cancelling the insert leaves a gap in
    // the sequence.
    campo("ID_ITEM_NOTA").SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_NFE.SQ_ITEM_NOTA")));
    campo("CODIGO_PRODUTO").SetAsString(QStringLiteral("CTRC") + cfop);
    campo("DESCRICAO").SetAsString(QStringLiteral("SERVICOS FRETE"));
    campo("NCM").Clear();
    campo("UNIDADE_MEDIDA").SetAsString(QStringLiteral("UN"));
    // With a quantity of 1 the unit price equals the item total, which is how Q_ItemNFeBeforePost
    // sets them both.
    campo("QUANTIDADE").SetAsFloat(1);
    campo("VALOR_FRETE").SetAsFloat(num(nota, "FRETE"));
    // Both bases start from the invoice total and can still be edited; the price, total and IPI
    // value are derived from them at post time.
    campo("BASE_CALCULO_ICMS").SetAsFloat(num(nota, "VALOR_TOTAL"));
    campo("BASE_CALCULO_IPI").SetAsFloat(num(nota, "VALOR_TOTAL"));
    for (const char* c : kZeradosItemNFe) campo(c).SetAsFloat(0);
    campo("CST_IPI").SetAsString(QStringLiteral("52"));
    campo("CST_PIS").SetAsString(QStringLiteral("7"));
    campo("CST_COFINS").SetAsString(QStringLiteral("7"));
    campo("INFORMACOES_ADICIONAIS").Clear();
    campo("ID_NOTA_FISCAL").SetAsFloat(idNotaFiscal);
}

// Derives the amounts from the bases on every post, replacing whatever was typed in them. A base
// of 1000 gives a unit price and total of 1000, and an IPI rate of 5 on an IPI base of 1000 gives
// 5 * 1000 / 100 = 50. Blank rates or bases count as 0.
void TF_NotasEntradaDetalhe::Q_ItemNFeBeforePost(data::DataSet& ds)
{
    const double base = num(ds, "BASE_CALCULO_ICMS");
    ds.FieldByName(QStringLiteral("VALOR_UNITARIO")).SetAsFloat(base);
    ds.FieldByName(QStringLiteral("TOTAL_ITEM")).SetAsFloat(base);
    ds.FieldByName(QStringLiteral("VALOR_IPI")).SetAsFloat(num(ds, "ALIQUOTA_IPI") * num(ds, "BASE_CALCULO_IPI") / 100);
    // Q_ItemNFe joins the tax situation with an inner join, so an item saved without one would
    // disappear from the list at the next open.
    if (str(ds, "CST_ICMS").trimmed().isEmpty()) recusa(QStringLiteral("Informe uma situação tributária válida"));
}

// ---- delivered purchase orders ----------------------------------------------------------------

void TF_NotasEntradaDetalhe::Q_Ordem_Compra_EntregueAfterOpen(data::DataSet& ds)
{
    if (data::Field* f = ds.FindField(QStringLiteral("VALOR_TOTAL"))) f->DisplayFormat = QStringLiteral("###,###,##0.00");
}

// Tells whether the invoice's category demands the issue date check. An unknown category, an empty
// category on the invoice and a null flag all give false, so the check applies only where the flag
// is exactly 1.
bool TF_NotasEntradaDetalhe::validar_emissao_compra()
{
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG# 6774*/ validar_emissao_ordem_compra FROM norva_mat.categoria_nota_entrada "
                                 "WHERE sequencial_categoria_entrada = :categoria"));
    q.ParamByName(QStringLiteral("categoria")).SetAsFloat(num(Nota(), "SEQUENCIAL_CATEGORIA_ENTRADA"));
    q.Open();
    return !q.IsEmpty() && num(q, "validar_emissao_ordem_compra") == 1;
}

// Turns the order number typed in NUMERO_ORDEM into the number and year that key the delivered
// order, which are the values Upd_Ordem_Compra_Entregue writes. The row is refused if the order is
// not found for the supplier's group, or if the category demands the date check and the order was
// issued after the invoice.
void TF_NotasEntradaDetalhe::Q_Ordem_Compra_EntregueBeforePost(data::DataSet& ds)
{
    data::Query& nota = Nota();
    // The head office's CGC takes precedence; the supplier's own is used only when the head office
    // is blank.
    const QString matriz = str(nota, "CGC_Matriz").trimmed();
    const QString fornecedor = matriz.isEmpty() ? str(nota, "CGC_Fornecedor") : matriz;
    data::Query q;
    // The four branches accept an order from any supplier of the same group: the CGC itself, those
    // sharing its head office, its head office, and those that have it as head office. For head
    // office H with branches B and C, searching by B finds B, C and H, and searching by H finds B
    // and C through the last branch. Both sides of the order number are trimmed, so padding does
    // not prevent a match.
    q.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ O.NUMERO_ORDEM_COMPRA, O.ANO_ORDEM_COMPRA, O.CODIGO_EMPENHO, O.DATA_EMISSAO
  FROM NORVA_MAT.Ordem_Compra O
 WHERE RTRIM(LTRIM(O.Numero_Ordem)) = RTRIM(LTRIM(:numero_ordem))
   AND O.codigo_fornecedor IN (
       SELECT F.codigo_fornecedor FROM norva_mat.fornecedor F
        WHERE F.CGC IN (SELECT X.CGC FROM norva_mat.fornecedor X WHERE X.cgc = :fornecedor)
       UNION
       SELECT F.codigo_fornecedor FROM norva_mat.fornecedor F
        WHERE F.CGC_Matriz IN (SELECT X.cgc_matriz FROM norva_mat.fornecedor X WHERE X.cgc = :fornecedor)
       UNION
       SELECT F.codigo_fornecedor FROM norva_mat.fornecedor F
        WHERE F.cgc IN (SELECT X.cgc_matriz FROM norva_mat.fornecedor X WHERE X.cgc = :fornecedor)
       UNION
       SELECT F.codigo_fornecedor FROM norva_mat.fornecedor F
        WHERE F.CGC_Matriz = :fornecedor))"));
    q.ParamByName(QStringLiteral("numero_ordem")).SetAsString(str(ds, "NUMERO_ORDEM"));
    q.ParamByName(QStringLiteral("fornecedor")).SetAsString(fornecedor);
    q.Open();
    if (q.IsEmpty()) recusa(QStringLiteral("Ordem compra inexistente ou não pertence ao mesmo fornecedor da nota !"));
    ds.FieldByName(QStringLiteral("NUMERO_ORDEM_COMPRA")).SetAsInteger(q.FieldByName(QStringLiteral("NUMERO_ORDEM_COMPRA")).AsInteger());
    ds.FieldByName(QStringLiteral("ANO_ORDEM_COMPRA")).SetAsInteger(q.FieldByName(QStringLiteral("ANO_ORDEM_COMPRA")).AsInteger());
    // The budget is copied only if the open data set has that field; it is for display, as the
    // write statements do not include it.
    if (data::Field* e = ds.FindField(QStringLiteral("CODIGO_EMPENHO")))
        e->setValue(q.FieldByName(QStringLiteral("CODIGO_EMPENHO")).value());
    // The keys are already filled in at this point, so a category without the check accepts the
    // order here.
    if (!validar_emissao_compra()) return;
    const QDateTime emissaoNota = nota.FieldByName(QStringLiteral("data_emissao")).AsDateTime();
    const QDateTime emissaoOrdem = q.FieldByName(QStringLiteral("data_emissao")).AsDateTime();
    // A missing date on either side skips the check. An invoice of 10/03 against an order of 12/03
    // is refused; equal dates pass.
    if (emissaoNota.isValid() && emissaoOrdem.isValid() && emissaoNota < emissaoOrdem)
        recusa(QStringLiteral("A emissão da ordem compra (") + emissaoOrdem.toString(QStringLiteral("dd/MM/yyyy"))
               + QStringLiteral(") não pode ser maior que a emissão da nota (")
               + emissaoNota.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(") !"));
}

// ---- divergences ------------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::DBGrid7DrawColumnCell(ui::CellPaint& Cell)
{
    // The selected row of a focused grid keeps white text to stay readable on the highlight.
    // Returning here stops the type colour from replacing it; without focus the selected row is
    // coloured like the others.
    if (Cell.Selected && DBGrid7->hasFocus()) {
        Cell.FontColor = ui::clWhite;
        return;
    }
    Cell.FontColor = Cell.Value(QStringLiteral("TIPO")).toString() == QLatin1String("O") ? ui::clRed : ui::clBlack;
}

// Asks for a justification, then stamps the user, time and reason on the header and closes the
// invoice.
void TF_NotasEntradaDetalhe::b_baixarClick(QObject*)
{
    auto* dialogo = ui::CreateForm<TF_Consulta_Divergencia_Baixar>(&ui::application());
    // Frees the dialog on every way out, including an exception from the query or the field
    // assignments. It is destroyed at the end of the method, so the memo can still be read below.
    struct Libera {
        TF_Consulta_Divergencia_Baixar* f;
        ~Libera() { f->Free(); }
    } libera{dialogo};
    // Any answer but OK leaves the invoice untouched, since nothing has been put in edit yet.
    if (dialogo->ShowModal() != ui::mrOk) return;
    data::Query q;
    // The user and the time come from the database session, so the stamp does not depend on the
    // workstation's clock or login.
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 6774*/ user,"));
    q.SQL.Add(QStringLiteral("       sysdate"));
    q.SQL.Add(QStringLiteral("  FROM DUAL"));
    q.Open();
    data::Query& nota = Nota();
    // The header must be in edit before its fields are assigned.
    EditaNota();
    nota.FieldByName(QStringLiteral("USUARIO_BAIXA_DIVERGENCIA")).SetAsString(q.Fields(0).AsString());
    nota.FieldByName(QStringLiteral("DATA_BAIXA_DIVERGENCIA")).SetAsDateTime(q.Fields(1).AsDateTime());
    nota.FieldByName(QStringLiteral("JUSTIFICATIVA_BAIXA_DIVERGEN")).SetAsString(dialogo->Memo1->toPlainText());
    // The description and the code state the same situation and must be changed together.
    nota.FieldByName(QStringLiteral("DESCRICAO_SITUACAO")).SetAsString(QStringLiteral("FECHADA"));
    nota.FieldByName(QStringLiteral("SITUACAO")).SetAsString(QStringLiteral("F"));
}

}  // namespace invoices
