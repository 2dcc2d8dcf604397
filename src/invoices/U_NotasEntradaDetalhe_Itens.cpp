// The invoice detail's material items: the update object of the item query, the item grid's
// actions, and the item query's handlers (formats on open, defaults on insert, the checks
// before an item is posted, the write at once after the post) with the regeneration of the
// invoice's taxes after a confirmed change.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"
#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalheItem.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QItemSelectionModel>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace U_NotaEntradaRotinas;

namespace {

// Columns written from the same-named parameter.
const char* const kDiretos[] = {
    "CODIGO_ALMOXARIFADO", "CODIGO_MATERIAL", "UTILIZACAO", "CODIGO_UNIDADE_MEDIDA", "VALOR_UNITARIO_ITEM",
    "PERCENTUAL_DESCONTO_ITEM", "VALOR_DESCONTO_ITEM", "UNIDADE_ENTRADA", "QUANTIDADE_CAIXA", "APLICACAO_DIRETA",
    "CODIGO_SITUACAO_TRIBUTARIA", "CODIGO_NATUREZA_OPERACAO", "CREDITA_PIS", "CREDITA_COFINS", "VALOR_ICMS_ST",
    "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST", "CREDITA_ICMS_ST",
    "SITUACAO_TRIBUTARIA_IPI", "BASE_CALCULO_ICMS", "VALOR_ICMS_NFE", "DIFERENCIAL_ALIQUOTA", "BASE_CALCULO_IPI",
    "VALOR_IPI_NFE", "ALIQUOTA_ICMS_INTERNO", "CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "SITUACAO_TRIBUTARIA_PIS",
    "BASE_CALCULO_PIS", "BASE_CALCULO_COFINS", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS",
    "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "CREDITO_PRESUMIDO_PIS_COFINS", "BASE_CALCULO_ISS", "ALIQUOTA_ISS",
    "VALOR_ISS", "NCM", "IVA_INCISO", "CREDITA_DIFERENCIAL_ALIQUOTA", "IVA_CAIXA", "DIFAL_BASE_ICMS_DESTINO",
    "DIFAL_ALIQUOTA_ICMS_DESTINO", "DIFAL_VALOR_ICMS_DESTINO", "DIFAL_ALIQUOTA_REDUCAO_DESTINO",
    "DIFAL_PERCENTUAL_PARTILHA", "DIFAL_PERCENTUAL_POBREZA", "DIFAL_VALOR_COMBATE_POBREZA", "DIFAL_VALOR_ICMS_INICIO",
    "DIFAL_ALIQUOTA_INTERESTADUAL", "LIBERADO_VALOR_ICMS_NFE", "LIBERADO_VALOR_IPI_NFE", "LIBERADO_VALOR_PIS_NFE",
    "LIBERADO_VALOR_COFINS_NFE", "LIBERADO_VALOR_ISS", "TRIBUTACAO_ALTERADA_MANUAL", "FORMATO_ICMS_ST_RETIDO",
    "BASE_CALCULO_ICMS_ST_RETIDO", "ALIQUOTA_RED_ICMS_ST_RETIDO", "ALIQUOTA_ICMS_ST_RETIDO", "VALOR_ICMS_ST_RETIDO",
    "SEQUENCIAL_NOTA_SAIDA", "ANULACAO_PROPORCIONAL", "OPERACAO_ST_DIEF", "BASE_DIFERENCIAL_ALIQUOTA",
    "LIBERA_BASE_DIF_ALIQUOTA", "ICMS_DIFERIDO", "FORMA_CALCULO_DIFAL", "MOTIVO_DESONERACAO_ICMS",
    "COD_AJUSTE_ICMS_DESONERADO", "QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "MOTREDADREM", "VICMSMONOOP",
    "VICMSMONODIF", "QBCMONORET", "ADREMICMSRET", "VICMSMONORET", "PERCENTUAL_DESTINO", "PERCENTUAL_INDICE_MISTURA"};
// A null parameter is written as 0 through DECODE.
const char* const kDecode[] = {
    "VALOR_TOTAL", "ICMS", "IPI", "QUANTIDADE", "QUANTIDADE_CONFERIDA", "VALOR_UNITARIO", "PERCENTUAL_DESCONTO",
    "PERCENTUAL_ACRESCIMO", "VALOR_DESCONTO", "VALOR_ACRESCIMO", "REDUCAO_ICMS", "CREDITA_ICMS", "CREDITA_IPI",
    "QUANTIDADE_CONVERSAO", "VALOR_MERCADORIA", "VALOR_IPI", "QUANTIDADE_UND"};
// A null parameter is written as 0 through NVL.
const char* const kNvl[] = {
    "ALIQUOTA_DESONERACAO", "VALOR_DESONERACAO", "LIBERA_VALOR_DESONERACAO", "VALOR_ICMS_DESTACADO_NFE",
    "ALIQUOTA_ESTADO_ORIGEM", "VALOR_DIFERENCIAL_ALIQUOTA", "LIBERA_QBCMONORETEN", "LIBERA_VICMSMONORETEN",
    "LIBERA_QBCMONORET", "LIBERA_VICMSMONORET"};

// The initializer_list only points at its elements. They live as long as kFormatos because the
// table is filled with braces in place; a Formato built from a temporary list inside a function
// would be left pointing at nothing.
struct Formato {
    const char* mascara;
    std::initializer_list<const char*> campos;
};
// One row for each mask, applied from top to bottom by Q_Item_EntradaAfterOpen, so a field listed
// twice ends up with the later mask. The decimals differ on purpose between rows: a unit price of
// 0.1234567 needs its seven places, and a two-decimal mask would show it as 0.12.
const Formato kFormatos[] = {
    {"###,###,##0.00",
     {"VALOR_TOTAL", "VALOR_IPI", "VALOR_MERCADORIA", "IPI", "PERCENTUAL_DESCONTO", "PERCENTUAL_ACRESCIMO",
      "VALOR_DESCONTO", "VALOR_ACRESCIMO", "BASE_CALCULO_ICMS_ST", "VALOR_ICMS_ST", "BASE_CALCULO_ICMS",
      "VALOR_ICMS_NFE", "VALOR_IPI_NFE", "BASE_CALCULO_IPI", "VALOR_FRETE", "BASE_CALCULO_PIS",
      "CREDITO_PRESUMIDO_PIS_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "BASE_CALCULO_ISS", "VALOR_ISS",
      "BASE_CALCULO_ICMS_ST_RETIDO", "DIFAL_BASE_ICMS_DESTINO", "DIFAL_VALOR_ICMS_INICIO", "DIFAL_VALOR_ICMS_DESTINO",
      "DIFAL_VALOR_COMBATE_POBREZA", "BASE_DIFERENCIAL_ALIQUOTA", "VALOR_DESONERACAO", "BASE_CALCULO_COFINS",
      "VALOR_ICMS_DESTACADO_NFE", "VALOR_DIFERENCIAL_ALIQUOTA"}},
    {"###,###,##0.0000", {"QUANTIDADE_CONVERSAO", "REDUCAO_ICMS", "ICMS"}},
    {",0.0000",
     {"QUANTIDADE_UND", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO", "ADREMICMSRETEN",
      "ADREMICMSRET", "PERCENTUAL_DESTINO", "CUSTO_MEDIO_1"}},
    {"###,##0.0000000", {"VALOR_UNITARIO"}},
    {",0.0000000", {"VALOR_UNITARIO_ITEM"}},
    {"###,##0.000000", {"CUSTO_MEDIO"}},
    {",0.00",
     {"PERCENTUAL_DESCONTO_ITEM", "VALOR_DESCONTO_ITEM", "ALIQUOTA_ISS", "QBCMONORETEN", "VICMSMONORETEN", "QBCMONORET",
      "VICMSMONORET"}},
    {",0", {"QUANTIDADE_CAIXA"}},
    {"#0.0000", {"ALIQUOTA_REDUCAO_ICMS_ST", "ANULACAO_PROPORCIONAL"}},
    {"#0.00",
     {"ALIQUOTA_ICMS_INTERNO", "DIFERENCIAL_ALIQUOTA", "ALIQUOTA_ICMS_ST", "ALIQUOTA_ICMS_ST_RETIDO",
      "ALIQUOTA_RED_ICMS_ST_RETIDO", "VALOR_ICMS_ST_RETIDO", "DIFAL_ALIQUOTA_ICMS_DESTINO", "DIFAL_PERCENTUAL_PARTILHA",
      "DIFAL_ALIQUOTA_REDUCAO_DESTINO", "DIFAL_ALIQUOTA_INTERESTADUAL", "DIFAL_PERCENTUAL_POBREZA",
      "ALIQUOTA_DESONERACAO", "ALIQUOTA_ESTADO_ORIGEM"}},
};

// Fields a new item starts with at 0 instead of null. It matters most for names also in kDiretos,
// such as CREDITA_PIS, whose parameters are written as they are: a null there would reach the
// table as null.
const char* const kZeraNaInclusao[] = {
    "CREDITA_PIS", "CREDITA_COFINS", "CREDITA_ICMS_ST", "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST",
    "ALIQUOTA_REDUCAO_ICMS_ST", "VALOR_ICMS_ST", "LIBERADO_VALOR_ICMS_NFE", "LIBERADO_VALOR_IPI_NFE",
    "LIBERADO_VALOR_PIS_NFE", "LIBERADO_VALOR_COFINS_NFE", "LIBERADO_VALOR_ISS", "ICMS_DIFERIDO",
    "ALIQUOTA_DESONERACAO", "VALOR_DESONERACAO", "VALOR_ICMS_DESTACADO_NFE", "QBCMONORETEN", "ADREMICMSRETEN",
    "VICMSMONORETEN", "QBCMONORET", "ADREMICMSRET", "VICMSMONORET", "PERCENTUAL_DESTINO"};

// Reads a missing field and a null one alike as 0, so a caller cannot tell them from a stored 0.
// Use vazio or IsNull where the difference counts.
double num(const data::DataSet& ds, const char* campo)
{
    const data::Field* f = ds.FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

// A field the dataset lacks reads as empty text, so comparisons such as the one with "S" simply
// fail instead of raising an error.
QString str(const data::DataSet& ds, const char* campo)
{
    const data::Field* f = ds.FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
}

// Treats a missing, null, blank or zero field as not filled in. It is meant for numeric fields,
// and the blank test stands before AsFloat so that empty text is not converted. The comparison
// with 0 is exact, so 0.0001 or a negative amount counts as filled.
bool vazio(const data::DataSet& ds, const char* campo)
{
    const data::Field* f = ds.FindField(QString::fromLatin1(campo));
    return !f || f->IsNull() || f->AsString().trimmed().isEmpty() || f->AsFloat() == 0;
}

// A rule violation of the post: the error dialog, the focus, and the post abandoned.
[[noreturn]] void recusaItem(const QString& mensagem, QWidget* foco = nullptr)
{
    // The message is answered first and the focus moved afterwards, so the user lands on the field
    // to correct once the dialog has gone.
    ui::MessageDlg(mensagem, ui::MsgDlgType::Error, ui::mbOK);
    if (foco) U_NORVA::FocaControle(foco);
    throw data::Abort();
}

// The counterpart of recusaItem for rules with no control to point at: an application message box,
// then the same Abort.
[[noreturn]] void recusaAtencao(const QString& mensagem)
{
    ui::application().MessageBox(mensagem, QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONERROR);
    throw data::Abort();
}

}  // namespace

// Builds the update from the three column lists, so a column added to one of them reaches this
// statement and the insert together. The list a name stands in decides what a null becomes:
// kDiretos keeps it, kDecode and kNvl turn it into 0.
QString TF_NotasEntradaDetalhe::SqlModificaItemEntrada()
{
    QStringList sets;
    // QString::arg replaces each occurrence of %1, so a single argument fills both sides: NCM
    // gives "NCM = :NCM".
    for (const char* c : kDiretos) sets << QStringLiteral("%1 = :%1").arg(QLatin1String(c));
    // Oracle's DECODE regards two nulls as equal, so a null parameter matches the NULL branch and
    // yields 0; an ordinary comparison with NULL would not match.
    for (const char* c : kDecode) sets << QStringLiteral("%1 = DECODE(:%1, NULL, 0, :%1)").arg(QLatin1String(c));
    for (const char* c : kNvl) sets << QStringLiteral("%1 = NVL(:%1, 0)").arg(QLatin1String(c));
    // Columns that take their value from another field's parameter. The rates are stored under two
    // names with the same value, and the COFINS code follows the PIS one.
    sets << QStringLiteral("ALIQUOTA_PIS = :ALIQUOTA_PERCENTUAL_PIS")
         << QStringLiteral("ALIQUOTA_COFINS = :ALIQUOTA_PERCENTUAL_COFINS")
         << QStringLiteral("SITUACAO_TRIBUTARIA_COFINS = :SITUACAO_TRIBUTARIA_PIS");
    // The key is not in the SET list; it serves only to find the row, by the value it had before
    // the edit.
    return QStringLiteral("UPDATE /*PRG# 6774*/ NORVA_MAT.ITEM_ENTRADA SET\n  ") + sets.join(QStringLiteral(",\n  "))
           + QStringLiteral("\nWHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA");
}

// Builds the insert with columns and values as two parallel lists. Each step must append to both
// in the same order, since the database pairs them by position alone.
QString TF_NotasEntradaDetalhe::SqlInsereItemEntrada()
{
    // These two are written on insert only. Q_Item_EntradaAfterInsert fills them when they are
    // still null.
    QStringList colunas{QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")};
    QStringList valores{QStringLiteral(":SEQUENCIAL_ITEM_ENTRADA"), QStringLiteral(":SEQUENCIAL_NOTA_ENTRADA")};
    for (const char* c : kDiretos) {
        colunas << QLatin1String(c);
        valores << QStringLiteral(":%1").arg(QLatin1String(c));
    }
    for (const char* c : kDecode) {
        colunas << QLatin1String(c);
        valores << QStringLiteral("DECODE(:%1, NULL, 0, :%1)").arg(QLatin1String(c));
    }
    for (const char* c : kNvl) {
        colunas << QLatin1String(c);
        valores << QStringLiteral("NVL(:%1, 0)").arg(QLatin1String(c));
    }
    // The order of these three names must be that of the three parameters below: both rates first,
    // then the PIS code for the COFINS column.
    colunas << QStringLiteral("ALIQUOTA_PIS") << QStringLiteral("ALIQUOTA_COFINS") << QStringLiteral("SITUACAO_TRIBUTARIA_COFINS");
    valores << QStringLiteral(":ALIQUOTA_PERCENTUAL_PIS") << QStringLiteral(":ALIQUOTA_PERCENTUAL_COFINS")
            << QStringLiteral(":SITUACAO_TRIBUTARIA_PIS");
    return QStringLiteral("INSERT /*PRG# 6774*/ INTO NORVA_MAT.ITEM_ENTRADA (") + colunas.join(QStringLiteral(", "))
           + QStringLiteral(")\nVALUES (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Connects the item query to its statements, its handlers, the two grids and the menu. The result
// is true on each normal return; a failure would leave as an exception.
bool TF_NotasEntradaDetalhe::LigaItens()
{
    Upd_Item_Entrada.ModifySQL.SetText(SqlModificaItemEntrada());
    // An item added by hand would otherwise be lost on its post: it gets the same columns.
    Upd_Item_Entrada.InsertSQL.SetText(SqlInsereItemEntrada());
    Upd_Item_Entrada.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG# 6774*/ FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA"));

    Q_Item_Entrada.AfterOpen = [this](data::DataSet& ds) { Q_Item_EntradaAfterOpen(ds); };
    Q_Item_Entrada.AfterInsert = [this](data::DataSet& ds) { Q_Item_EntradaAfterInsert(ds); };
    // A post runs through this handler first, which checks and completes the record and may throw,
    // and then through AfterPost, which writes it or leaves the writing to GravaItem.
    Q_Item_Entrada.BeforePost = [this](data::DataSet& ds) { Q_Item_EntradaBeforePost(ds); };
    Q_Item_Entrada.AfterPost = [this](data::DataSet& ds) { Q_Item_EntradaAfterPost(ds); };
    Q_Item_Entrada.AfterScroll = [this](data::DataSet& ds) { Q_Item_EntradaAfterScroll(ds); };
    // Reports changes to single fields while the user edits, which the dataset events above do not
    // cover; it keeps the item form in step with VALOR_ICMS_ST.
    DS_Item_Entrada.OnDataChange = [this](data::DataSource& s, data::Field* f) { DS_Item_EntradaDataChange(s, f); };

    // The material grid and the service grid on the same query.
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    const Coluna colunas[] = {
        {"CODIGO_MATERIAL", "Material", 60},       {"CODIGO_MATERIAL_FORNECEDOR", "Cód Fabricante", 90},
        {"NOME_MATERIAL", "Nome", 240},            {"NOTA_REMESSA", "Nota Remessa", 80},
        {"CODIGO_ALMOXARIFADO", "Almox.", 50},     {"QUANTIDADE_CONVERSAO", "Quantidade", 80},
        // The purchase quantity in its own unit, and the goods value the item form calls "Valor Total".
        {"CODIGO_UNIDADE_MEDIDA", "Und", 40},      {"VALOR_UNITARIO_ITEM", "Unitário", 90},
        {"VALOR_MERCADORIA", "Valor Total", 90},   {"ICMS", "ICMS", 60},
        {"PERCENTUAL_DESCONTO", "% Desconto", 70}, {"VALOR_DESCONTO", "Desconto", 80},
        {"PERCENTUAL_ACRESCIMO", "% Acréscimo", 78}, {"VALOR_ACRESCIMO", "Acréscimo", 80},
        {"CUSTO_MEDIO_1", "Custo Médio", 90}};
    // Both grids are built from the one table. Their columns are cleared first, so any they
    // already had are replaced and not doubled.
    for (ui::DBGrid* g : {DBGrid3, DBGrid10}) {
        g->Columns().clear();
        for (const Coluna& c : colunas) {
            const QString campo = QString::fromLatin1(c.campo);
            // The service grid leaves out the manufacturer code and the remittance note, so it
            // gets 13 of the 15 columns.
            if (g == DBGrid10 && (campo == QLatin1String("CODIGO_MATERIAL_FORNECEDOR") || campo == QLatin1String("NOTA_REMESSA")))
                continue;
            const QString titulo = g == DBGrid10 && campo == QLatin1String("CODIGO_MATERIAL") ? QStringLiteral("Serviço")
                                                                                            : QString::fromUtf8(c.titulo);
            auto& coluna = g->AddColumn(campo, titulo, c.largura);
            // Shown only where the category asks for the remittance note (see GeraItensEntrada).
            if (campo == QLatin1String("NOTA_REMESSA")) coluna.Visible = false;
        }
        g->ColumnsChanged();
        // The grids only display: an item is changed through its form, whose save goes through
        // GravaItem.
        g->SetReadOnly(true);
        // b_exclui_itemClick reads a multiple selection and B_SelecionarTodosClick creates one, so
        // both depend on this setting for DBGrid3.
        g->SetMultiSelect(true);
        g->OnDblClick = ui::method(this, &TF_NotasEntradaDetalhe::DBGrid3DblClick);
        g->OnTitleClick = [this](ui::GridColumn& c) { DBGrid3TitleClick(c); };
    }

    b_modifica_item->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_modifica_itemClick);
    SpeedButton1->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_modifica_itemClick);
    for (ui::SpeedButton* b : {b_modifica_item, SpeedButton1}) {
        b->SetCaption(QStringLiteral("Modifica"));
        b->SetHint(QStringLiteral("Modifica registro "));
    }
    Modificar2->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::Modifica3Click);
    Adiciona4 = PopupMenu4->Add(QStringLiteral("Adiciona4"), QStringLiteral("A&diciona"), QStringLiteral("Ins"),
                                ui::method(this, &TF_NotasEntradaDetalhe::b_add_itemClick));
    Exclui4 = PopupMenu4->Add(QStringLiteral("Exclui4"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"),
                              ui::method(this, &TF_NotasEntradaDetalhe::b_exclui_itemClick));
    // The two entries start hidden; they are kept in members so that they can be shown later
    // without being built again.
    Adiciona4->SetVisible(false);
    Exclui4->SetVisible(false);
    return true;
}

// ---- actions ----------------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::DBGrid3DblClick(QObject*) { b_modifica_item->Click(); }

// Goes through the button, like the double click on the grid, so that the menu meets the same
// enabled check and the same handler.
void TF_NotasEntradaDetalhe::Modifica3Click(QObject*) { b_modifica_item->Click(); }

void TF_NotasEntradaDetalhe::DBGrid3TitleClick(ui::GridColumn& Column) { framework::OrdenaGridTitulo(*DBGrid3, Column); }

// Opens the item form on the current row and clears the change flags once it returns. The saving
// happens inside the form through GravaItem, not here.
void TF_NotasEntradaDetalhe::b_modifica_itemClick(QObject*)
{
    // SpeedButton1 uses this handler too, so both buttons obey the state of b_modifica_item, which
    // is switched off when the query opens empty.
    if (!b_modifica_item->isEnabled()) return;
    if (!Q_Item_Entrada.Active() || Q_Item_Entrada.IsEmpty()) throw data::Abort();
    TF_NotasEntradaDetalheItem* item = F_NotasEntradaDetalheItem;
    if (!item) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItem: not created"));
    // The form is shared with b_add_itemClick, which sets the same four controls the other way
    // where the two modes differ. Each caller has to set all four, or it inherits the state left
    // by the other.
    item->DBEdit11->setEnabled(true);
    item->b_almoxarifado->setEnabled(true);
    item->DBEdit1->SetReadOnly(true);
    item->b_fornecedor->setEnabled(false);
    item->AlteraRegistro(Q_Item_Entrada);
    // The item form's save regenerated the taxes with the item (GravaItem); a form left
    // without saving leaves nothing to regenerate.
    v_AlterouQuery = false;
    v_ConfirmaAlteracao = false;
    regeneracaoPendente_ = false;
}

// Saves the item from its form: post, write, ICMS ST total and, if something changed, the header
// and taxes, in one transaction. On failure the database is rolled back and the running
// difference, the header total and the edit state are restored, so that the user can simply save
// again. The caller receives the exception.
void TF_NotasEntradaDetalhe::GravaItem(TF_NotasEntradaDetalheItem& Form)
{
    // Comes before the transaction and before any value is remembered, so an error raised here
    // leaves nothing to undo.
    Form.ExecutaOnExit();
    data::Query& item = Q_Item_Entrada;
    data::Query& nota = Nota();
    data::Database* db = item.database();
    if (!db) throw data::DataError(QStringLiteral("Q_Item_Entrada: no database"));

    // What a failed attempt must give back: the running goods difference and the ICMS ST
    // total the attempt worked out from items the rollback took away again.
    const double difAntes = dif_mercadoria;
    // The header may lack this field; st is then null and the restore in the catch block is
    // skipped.
    data::Field* st = nota.FindField(QStringLiteral("SUBSTITUICAO_ICMS"));
    const data::Value stAntes = st ? st->value() : data::Value();
    bool regenera = false;
    // Lowers gravandoItem_ on each way out, exceptions included. Were it left up, later posts
    // outside this method would not be written by Q_Item_EntradaAfterPost.
    struct Marca {
        bool& f;
        ~Marca() { f = false; }
    } marca{gravandoItem_};
    gravandoItem_ = true;

    // An open transaction is joined instead of nested, and the commit or rollback below then ends
    // that one as well.
    if (!db->InTransaction()) db->StartTransaction();
    try {
        // The post runs the checks of Q_Item_EntradaBeforePost; a refusal there is an exception
        // and takes the rollback path like a database error.
        if (item.State() == data::DataSetState::Edit || item.State() == data::DataSetState::Insert) item.Post();
        item.ApplyUpdates();
        // The total is summed in the table, so the item must have been applied first; inside the
        // same transaction the query sees the row before it is committed.
        SOMAICMSST();
        // Regenerates when the post found a changed record and went through, or when an earlier
        // attempt failed after reaching this point. The second condition keeps a retry from
        // skipping the taxes.
        regenera = (v_AlterouQuery && v_ConfirmaAlteracao) || regeneracaoPendente_;
        // The header, the note's update and the taxes join the item's transaction; the
        // regeneration's own COMMIT ends it.
        if (regenera) RegeneraTributacao();
        // Without a regeneration this commits the item's write. After one, the COMMIT inside its
        // block may already have ended the transaction, hence the test.
        if (db->InTransaction()) db->Commit();
    } catch (...) {
        if (db->InTransaction()) db->Rollback();
        // The next attempt adds its difference again in Q_Item_EntradaBeforePost. If a total goes
        // from 100 to 150 and the first save fails, leaving the 50 in place would make the retry
        // count 100.
        dif_mercadoria = difAntes;
        // Remembers that a regeneration is owed, without losing one still owed from an earlier
        // failure.
        regeneracaoPendente_ = regeneracaoPendente_ || regenera;
        // The user's change stays in the form, pending, for another attempt or the close prompt.
        if (item.State() == data::DataSetState::Browse) item.Edit();
        // RegeneraTributacao may have posted the header before failing, so it is put back into
        // edit before its total is restored.
        EditaNota();
        // Written only when the total really differs, so an unchanged header is not touched.
        if (st && !(st->value() == stAntes)) st->setValue(stAntes);
        throw;
    }
    // The cached change is forgotten only now that the database has it; until this point a failed
    // save could still send it again.
    item.CommitUpdates();
    // With no regeneration the header was not posted here, so its own pending changes stay as they
    // are.
    if (!regenera) return;
    // RegeneraTributacao applied the header's cached changes and the commit made them final, so
    // they are dropped and the header goes back to edit for the user to continue.
    nota.CommitUpdates();
    EditaNota();
    v_AlterouQuery = false;
    v_ConfirmaAlteracao = false;
    regeneracaoPendente_ = false;
    // Closed before its parameter changes, then reopened through ReabreNota so that the grid shows
    // the taxes just generated.
    Q_Grid_Tributacao.Close();
    Q_Grid_Tributacao.ParamByName(QStringLiteral("frete")).SetAsFloat(nota.FieldByName(QStringLiteral("eh_frete")).AsFloat());
    ReabreNota(Q_Grid_Tributacao, QStringLiteral("sequencial_nota_entrada"));
}

// Writes the header and regenerates the taxes within the transaction GravaItem has open. It
// catches nothing: the rollback belongs to the caller. The header goes first, so that the package
// works on the values the user sees.
void TF_NotasEntradaDetalhe::RegeneraTributacao()
{
    data::Query& nota = Nota();
    // The header is posted and written as the detail's save does, without its commit.
    EditaNota();
    TF_NotasEntrada* lista = F_NotasEntrada;
    // The list form takes part only when the detail is working on that form's own query; with
    // another MainTable its flag is left alone.
    const bool daLista = lista && MainTable == &lista->Q_Nota_Entrada;
    // Puts back the earlier value of the flag, not a plain false, so a postponement already in
    // force is kept. A null lista means there is nothing to restore, and the destructor also
    // covers an exception.
    struct Restaura {
        TF_NotasEntrada* lista;
        bool adiava;
        ~Restaura()
        {
            if (lista) lista->AdiaAtualizacaoNota = adiava;
        }
    } restaura{daLista ? lista : nullptr, daLista && lista->AdiaAtualizacaoNota};
    // Raised before the post so that the list's note update is held back while the header is being
    // written; it is then run explicitly after ApplyUpdates, still inside the transaction.
    if (daLista) lista->AdiaAtualizacaoNota = true;
    nota.Post();
    nota.ApplyUpdates();
    if (daLista) lista->ExecutaAtualizacaoPendente();
    // Called ahead of the COMMIT below, so an exception from the callback still undoes the item
    // and the header.
    if (OnCommit) OnCommit(0);

    data::Query q;
    q.SQL.Add(QStringLiteral("BEGIN"));
    q.SQL.Add(QStringLiteral(" norva_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota);"));
    // This ends the transaction that holds the item and the header as well, so any work that must
    // be undone with them has to come before it. If the package raises an error, the COMMIT is not
    // reached.
    q.SQL.Add(QStringLiteral("  COMMIT; "));
    q.SQL.Add(QStringLiteral("END;"));
    q.ParamByName(QStringLiteral("sequencial_nota"))
        .SetAsFloat(nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat());
    q.ExecSQL();
}

// Adds an item by hand: the invoice is saved first, the items are reloaded under its key, and the
// shared form is opened for a new record.
void TF_NotasEntradaDetalhe::b_add_itemClick(QObject*)
{
    data::Query& nota = Nota();
    EditaNota();
    Grava();
    Altera();
    // The key is read after Grava and Altera, so the reopened query follows the invoice as those
    // calls left it.
    Q_Item_Entrada.Close();
    Q_Item_Entrada.ParamByName(QStringLiteral("sequencial_nota_entrada"))
        .SetAsFloat(nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat());
    Q_Item_Entrada.Open();
    TF_NotasEntradaDetalheItem* item = F_NotasEntradaDetalheItem;
    if (!item) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItem: not created"));
    // The new-item setting of the four controls: unlike in b_modifica_itemClick, b_fornecedor is
    // enabled and DBEdit1 accepts input.
    item->DBEdit11->setEnabled(true);
    item->b_almoxarifado->setEnabled(true);
    item->b_fornecedor->setEnabled(true);
    item->DBEdit1->SetReadOnly(false);
    item->NovoRegistro(Q_Item_Entrada);
    // An abandoned new item may have left this flag up after a failed save; cleared here, it does
    // not force a regeneration on the next item.
    regeneracaoPendente_ = false;
}

// Deletes the selected items. With none or one selected the item form handles the current record
// in its own way; from two on, a single question covers them all and they are removed together.
void TF_NotasEntradaDetalhe::b_exclui_itemClick(QObject*)
{
    // The positions are taken as a copy before anything is deleted, because the selection may
    // shift once rows disappear.
    std::vector<int> linhas = DBGrid3->SelectedRows();
    if (linhas.size() < 2) {
        if (TF_NotasEntradaDetalheItem* item = F_NotasEntradaDetalheItem) item->ExcluiRegistro(Q_Item_Entrada);
        return;
    }
    if (ui::MessageDlg(QStringLiteral("Deseja excluir todos os registros selecionados?"), ui::MsgDlgType::Confirmation,
                       ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    // All rows or none: the deletes and their writes share one transaction.
    data::Database* base = Q_Item_Entrada.database();
    if (!base) throw data::DataError(QStringLiteral("Q_Item_Entrada: no database"));
    data::Database& db = *base;
    // Only a transaction started here is committed or rolled back here; one that was already open
    // is left for its owner to finish.
    const bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    try {
        // From the last row up, so that the rows still to go keep their positions.
        for (auto it = linhas.rbegin(); it != linhas.rend(); ++it) {
            // Grid rows count from 0 and record numbers from 1. Rows 2, 5 and 7 are deleted as
            // records 8, 6 and 3; going upwards instead, the row at 5 would already have moved to
            // 4 after the first delete. The loop relies on SelectedRows being in ascending order.
            Q_Item_Entrada.SetRecNo(*it + 1);
            Q_Item_Entrada.Delete();
        }
        // The deletes above are only cached; this sends them to the database together.
        Q_Item_Entrada.ApplyUpdates();
        if (propria) db.Commit();
    } catch (...) {
        if (propria && db.InTransaction()) db.Rollback();
        // Brings the deleted rows back into the dataset; otherwise the grid would lack items the
        // table still has.
        Q_Item_Entrada.CancelUpdates();
        throw;
    }
    Q_Item_Entrada.CommitUpdates();
    // The selection holds positions, and after the deletes these would point at other rows or past
    // the end.
    if (DBGrid3->selectionModel()) DBGrid3->selectionModel()->clearSelection();
}

// Walks the dataset to collect the row positions, then marks them in the grid. The cursor finishes
// on the first item, not on the one where the user was.
void TF_NotasEntradaDetalhe::B_SelecionarTodosClick(QObject*)
{
    if (!Q_Item_Entrada.Active()) return;
    std::vector<int> linhas;
    // Keeps the grid from following each step of the walk. EnableControls has to be called once
    // for it on both the normal and the failing path, hence the catch block.
    Q_Item_Entrada.DisableControls();
    try {
        for (Q_Item_Entrada.First(); !Q_Item_Entrada.Eof(); Q_Item_Entrada.Next()) linhas.push_back(Q_Item_Entrada.CurrentRow());
        Q_Item_Entrada.First();
    } catch (...) {
        Q_Item_Entrada.EnableControls();
        throw;
    }
    Q_Item_Entrada.EnableControls();
    // Marked once the grid follows the dataset again.
    QItemSelectionModel* sel = DBGrid3->selectionModel();
    // The grid may have no selection model or data model yet, and then there is nothing to mark.
    if (!sel || !DBGrid3->model()) return;
    for (int linha : linhas)
        sel->select(DBGrid3->model()->index(linha, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// ---- item query handlers ------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterOpen(data::DataSet& ds)
{
    // A name the query does not return is skipped, so the table may list fields that only some
    // versions of the select contain.
    for (const Formato& f : kFormatos)
        for (const char* campo : f.campos)
            if (data::Field* fd = ds.FindField(QString::fromLatin1(campo))) fd->DisplayFormat = QString::fromLatin1(f.mascara);
    // With no items there is nothing to modify; the grid's double click and the menu follow, as
    // they go through this button.
    b_modifica_item->setEnabled(!ds.IsEmpty());
}

// Gives a new item its starting values and its keys. The key fields are filled only when null, so
// a value already set is respected. The number comes from the sequence at once, so cancelling the
// insert leaves a gap.
void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterInsert(data::DataSet& ds)
{
    for (const char* campo : kZeraNaInclusao)
        if (data::Field* f = ds.FindField(QString::fromLatin1(campo))) f->SetAsFloat(0);
    // Starts at 9 and not at 0, which is why it is not part of kZeraNaInclusao.
    if (data::Field* f = ds.FindField(QStringLiteral("MOTREDADREM"))) f->SetAsFloat(9);
    // The key and the invoice of an item added by hand, for its insert.
    if (data::Field* f = ds.FindField(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")); f && f->IsNull())
        f->SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_MAT.SQ_ITEM_ENTRADA")));
    // The invoice key can be read only with a MainTable in place; without one the field stays
    // null.
    if (data::Field* f = ds.FindField(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")); f && f->IsNull() && MainTable)
        f->SetAsFloat(Nota().FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat());
}

// Prepares a new grade row under the current item. The item's key is copied from the row
// Q_Item_Entrada stands on, so that query must be on the right item, with its key already
// assigned, before the insert.
void TF_NotasEntradaDetalhe::Q_Item_Entrada_GradeAfterInsert(data::DataSet& ds)
{
    ds.FieldByName(QStringLiteral("id_item_entrada_grade"))
        .SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("norva_mat.sq_item_entrada_grade")));
    ds.FieldByName(QStringLiteral("sequencial_item_entrada"))
        .setValue(Q_Item_Entrada.FieldByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).value());
    // Fills the ten fields T1 to T10 with 0, so that sums over them do not meet a null.
    for (int i = 1; i <= 10; ++i) ds.FieldByName(QStringLiteral("T%1").arg(i)).SetAsFloat(0);
    for (const char* campo : {"quantidade", "quantidade_total", "quantidade_total_geral"})
        ds.FieldByName(QString::fromLatin1(campo)).SetAsFloat(0);
    ds.FieldByName(QStringLiteral("tipo")).SetAsFloat(2);
}

// Checks and completes an item before it is accepted. A step either adjusts the record or ends the
// post with Abort, and the order matters: NCM is filled from NCM_ITEM before step 11 tests it, and
// the running difference comes last. The changes that earlier steps made stay in the edit buffer
// when a later one refuses.
void TF_NotasEntradaDetalhe::Q_Item_EntradaBeforePost(data::DataSet& ds)
{
    // The form may be missing. The validations then receive null controls, and the lot check and
    // the checkbox copy are skipped.
    TF_NotasEntradaDetalheItem* item = F_NotasEntradaDetalheItem;
    data::Query& nota = Nota();
    // For fields that must exist, including those written below; num, str and vazio accept a
    // missing one.
    auto campo = [&ds](const char* c) -> data::Field& { return ds.FieldByName(QString::fromLatin1(c)); };

    // 1-2
    campo("NCM").SetAsString(str(ds, "NCM_ITEM"));
    if (!ValidaCFOPEntrada(num(ds, "CODIGO_NATUREZA_OPERACAO"))) throw data::Abort();
    // 3
    const double diferido = num(ds, "ICMS_DIFERIDO");
    // A null percentage reads as 0 and passes, as do both limits; only values beyond 0 and 100 are
    // refused.
    if (diferido > 100)
        recusaAtencao(QStringLiteral("Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"));
    if (diferido < 0)
        recusaAtencao(QStringLiteral(
            "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"));
    // 4
    const double cfop = num(ds, "CODIGO_NATUREZA_OPERACAO");
    if (!ValidaBaseCreditoCFOP(item ? item->DBText14 : nullptr, cfop, num(ds, "CODIGO_BASE_CREDITO")))
        throw data::Abort();
    if (!ValidaTipoCreditoCFOP(item ? item->DBText15 : nullptr, cfop, num(ds, "CODIGO_TIPO_CREDITO")))
        throw data::Abort();
    // 5
    if (!ValidaSituacaoTributariaICMS(str(ds, "CODIGO_SITUACAO_TRIBUTARIA"), true, item ? item->DBEdit18 : nullptr,
                                      vnotaTransferenciaICMS, item ? item->DBEdit5 : nullptr, nullptr,
                                      nota.FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).AsString(),
                                      V_PossuiRegimeEspecial))
        throw data::Abort();
    if (!ValidaSituacaoTributariaIPI(str(ds, "SITUACAO_TRIBUTARIA_IPI"), true, item ? item->DBEdit21 : nullptr,
                                     item ? item->DBEdit48 : nullptr, nullptr))
        throw data::Abort();
    // Only the PIS code is checked, because the update and insert statements write that same code
    // to the COFINS column.
    if (!ValidaSituacaoTributariaPisCofins(str(ds, "SITUACAO_TRIBUTARIA_PIS"), true, item ? item->DBEdit53 : nullptr,
                                           item ? item->DBEdit56 : nullptr, item ? item->DBEdit54 : nullptr,
                                           item ? item->DBEdit57 : nullptr, nullptr, nullptr))
        throw data::Abort();
    if (!ValidaPisCofinsPessoaFisica(str(ds, "SITUACAO_TRIBUTARIA_PIS"),
                                     nota.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsFloat()))
        throw data::Abort();
    // 6
    v_AlterouQuery = U_NORVA::RegistroAlterado(&Q_Item_Entrada);
    // Lowered here and raised again in Q_Item_EntradaAfterPost, so a post refused by a later step
    // does not count as a confirmed change. The comparison above is made before step 7 and those
    // after it write to the record, so their adjustments alone do not mark it as changed.
    v_ConfirmaAlteracao = false;
    // 7
    {
        // The stock quantity is derived again at each post from the quantity and unit of the
        // invoice, so a value typed into QUANTIDADE is replaced.
        data::Query q;
        q.SQL.Add(QStringLiteral(
            "SELECT /*PRG# 6774*/ NORVA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,:QUANTIDADE,:UNIDADE) QTDE FROM DUAL "));
        q.ParamByName(QStringLiteral("MATERIAL")).SetAsFloat(num(ds, "CODIGO_MATERIAL"));
        q.ParamByName(QStringLiteral("QUANTIDADE")).SetAsFloat(num(ds, "QUANTIDADE_UND"));
        q.ParamByName(QStringLiteral("UNIDADE")).SetAsString(str(ds, "UNIDADE_ENTRADA"));
        q.Open();
        // A select from DUAL gives one row, so the converted quantity is the normal source and
        // QUANTIDADE_CONVERSAO serves only if the result comes back empty.
        campo("QUANTIDADE").SetAsFloat(q.IsEmpty() ? num(ds, "QUANTIDADE_CONVERSAO") : q.FieldByName(QStringLiteral("QTDE")).AsFloat());
    }
    // 8
    if (item && str(ds, "UTILIZA_LOTE_VALIDADE") == QLatin1String("S") && ds.State() == data::DataSetState::Edit) {
        // Reopened for this item so that the total includes lots changed since it was last read.
        // An item still being inserted is not checked.
        item->Q_TotalLote.Close();
        item->Q_TotalLote.ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetAsFloat(num(ds, "SEQUENCIAL_ITEM_ENTRADA"));
        item->Q_TotalLote.Open();
        // The comparison is exact and a null lot total reads as 0, so an item of 10 is refused
        // both with lots adding up to 9.5 and with no lots at all.
        if (num(ds, "QUANTIDADE_UND") != num(item->Q_TotalLote, "QUANTIDADE"))
            recusaItem(QStringLiteral("Quantidade da Nota divergente da Quantidade do Lote!"));
    }
    // 9
    if (item) campo("APLICACAO_DIRETA").SetAsFloat(item->CheckBox1->Checked() ? 1 : 0);
    // 10
    {
        data::Query q;
        q.SQL.Add(QStringLiteral("select /*PRG# 6774*/ st.substituicao_tributaria from norva_fis.situacao_tributaria st"));
        q.SQL.Add(QStringLiteral(" where st.codigo_situacao_tributaria = :cst"));
        q.ParamByName(QStringLiteral("cst")).SetAsString(str(ds, "CODIGO_SITUACAO_TRIBUTARIA"));
        q.Open();
        // A code not found in the table counts as one without substitution here; step 13 refuses
        // it further down.
        const bool substituicao = !q.IsEmpty() && num(q, "SUBSTITUICAO_TRIBUTARIA") == 1;
        if (substituicao) {
            // With substitution the base, rate and value are all required and 0 does not count as
            // filled. The first one missing is reported, with the focus on its control.
            if (vazio(ds, "BASE_CALCULO_ICMS_ST"))
                recusaItem(QStringLiteral("Informe Base Calculo ICMS ST "),
                           item ? item->DbEdtBaseCalculoAproveitamentoICMSST : nullptr);
            if (vazio(ds, "ALIQUOTA_ICMS_ST"))
                recusaItem(QStringLiteral("Informe Aliquota ICMS ST "),
                           item ? item->DbEdtAliquotaAproveitamentoICMSST : nullptr);
            if (vazio(ds, "VALOR_ICMS_ST"))
                recusaItem(QStringLiteral("Informe Valor ICMS ST "), item ? item->DbEdtValorAproveitamentoICMSST : nullptr);
        } else {
            // Without substitution these three are zeroed, so figures left from an earlier tax
            // code are not stored. VALOR_ICMS_ST is kept, and the checks below decide what it
            // requires.
            campo("BASE_CALCULO_ICMS_ST").SetAsFloat(0);
            campo("ALIQUOTA_ICMS_ST").SetAsFloat(0);
            campo("ALIQUOTA_REDUCAO_ICMS_ST").SetAsFloat(0);
            // The page is brought to the front before recusaItem moves the focus, since a control
            // on a hidden page cannot take it.
            auto recusaFormato = [item](const QString& m) {
                if (item && item->PageControl2 && item->TabSheet4) item->PageControl2->SetActivePage(item->TabSheet4);
                recusaItem(m, item ? item->DBLCBFormatoICMSST : nullptr);
            };
            const double formato = num(ds, "FORMATO_ICMS_ST_RETIDO");
            // Only 1 and 2 are valid formats, so null, 0 or 3 count as none.
            const bool semFormato = vazio(ds, "FORMATO_ICMS_ST_RETIDO") || (formato != 1 && formato != 2);
            // For example, a VALOR_ICMS_ST of 50 with no format is refused here, while a value of
            // 0 needs none.
            if (num(ds, "VALOR_ICMS_ST") > 0 && semFormato)
                recusaFormato(QStringLiteral(
                    "Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é Obrigatório Informar o Formato!"));
            // Format 2 also needs the retained base and rate; the retained value is tested
            // separately below, for both formats.
            if (formato == 2 && (vazio(ds, "BASE_CALCULO_ICMS_ST_RETIDO") || vazio(ds, "ALIQUOTA_ICMS_ST_RETIDO")))
                recusaFormato(QStringLiteral(
                    "Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento da Entrada no Estabecimento, é Obrigatório Informar Base de Calculo, Aliquota e Valor!"));
            if ((formato == 1 || formato == 2) && vazio(ds, "VALOR_ICMS_ST_RETIDO"))
                recusaFormato(QStringLiteral(
                    "Quando ICMS ST Sem Aproveitamento de Crédito for informado o Formato, é Obrigatório Informar o valor de ICMS ST!"));
        }
    }
    // 11
    if (!campo("NCM").IsNull() && !campo("NCM").AsString().isEmpty()) validaNcm(campo("NCM").AsString());
    // 12
    if (vRealizaApontamentoRetornoNotaRemessa == 1) {
        // The invoice's category demands the outgoing note, and a stored 0 counts as missing.
        if (vazio(ds, "SEQUENCIAL_NOTA_SAIDA"))
            recusaItem(QStringLiteral(
                           "Operação não permitida! A Categoria Nota Entrada está configurada para Realizar apontamento de Retorno por Nota de Remessa, portanto, torna-se obrigatório o preenchimento da Nota Remessa!"),
                       item ? item->edtNotaRemessa : nullptr);
    } else {
        // Where the category does not use the remittance note, a number left in the record is
        // removed and not saved.
        campo("SEQUENCIAL_NOTA_SAIDA").Clear();
    }
    // 13
    if (!campo("CODIGO_SITUACAO_TRIBUTARIA").IsNull() && !str(ds, "CODIGO_SITUACAO_TRIBUTARIA").isEmpty()) {
        data::Query q;
        q.SQL.Add(QStringLiteral("select /*PRG# 6774*/ st.* from NORVA_FIS.Situacao_Tributaria st"));
        q.SQL.Add(QStringLiteral(" where st.codigo_situacao_tributaria = :cst"));
        q.ParamByName(QStringLiteral("cst")).SetAsString(str(ds, "CODIGO_SITUACAO_TRIBUTARIA"));
        q.Open();
        if (q.IsEmpty()) recusaItem(QStringLiteral("Código Situação Tributária ICMS inválido!"));
        // A code with a reduction type needs a reduction rate: with CODIGO_TIPO_REDUCAO at 1, a
        // REDUCAO_ICMS of 0 or null is refused and 10 passes.
        if (num(q, "CODIGO_TIPO_REDUCAO") > 0 && num(ds, "REDUCAO_ICMS") == 0)
            recusaItem(QStringLiteral(
                           "Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo, é necessário informar a Aliquota de Redução."),
                       item ? item->DBEdit20 : nullptr);
    }
    // 14
    if (nota.FindField(QStringLiteral("FORMA_CALCULO_DIFAL")) && str(nota, "FORMA_CALCULO_DIFAL") == QLatin1String("D")
        && num(ds, "DIFERENCIAL_ALIQUOTA") > 0 && num(ds, "ALIQUOTA_ICMS_INTERNO") <= 0)
        recusaItem(QStringLiteral(
                       "Atenção! Para Forma de Base Calculo Dupla é necessário Informar a Aliquota Interna referente ao Diferencial de Alíquota."),
                   item ? item->DBEdit37 : nullptr);
    // 15
    const data::Field& total = campo("VALOR_TOTAL");
    // Reached only when no check has refused the item, so a refusal leaves the running difference
    // untouched. A new item has no old value and counts in full: a total going from 100 to 130
    // adds 30, and a new item of 80 adds 80.
    const data::Value antigo = total.OldValue();
    dif_mercadoria += total.AsFloat() - (antigo.isNull() ? 0.0 : antigo.toDouble());
}

void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterPost(data::DataSet& ds)
{
    // Inside the item form's save the item is written with the header and the taxes, and
    // its cache is forgotten only once all of them are committed (GravaItem).
    if (!gravandoItem_) {
        // For a post made outside GravaItem: the item is written at once and the cache cleared,
        // and only then is the ICMS ST total summed, because the sum reads the table.
        ds.ApplyUpdates();
        ds.CommitUpdates();
        SOMAICMSST();
    }
    // Raised on both paths once the post has gone through; together with v_AlterouQuery it tells
    // GravaItem that the taxes must be regenerated.
    v_ConfirmaAlteracao = true;
}

// Edit1 is filled by hand here, so it has to be refreshed each time the query moves to another
// item.
void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterScroll(data::DataSet& ds)
{
    if (TF_NotasEntradaDetalheItem* item = F_NotasEntradaDetalheItem)
        item->Edit1->SetText(str(ds, "CODIGO_MATERIAL_FORNECEDOR"));
}

void TF_NotasEntradaDetalhe::DS_Item_EntradaDataChange(data::DataSource&, data::Field* Field)
{
    // A null field means the notice is not about a single field. Only a change to VALOR_ICMS_ST
    // matters here, and its name is compared without regard to case.
    if (!Field || Field->FieldName().compare(QLatin1String("VALOR_ICMS_ST"), Qt::CaseInsensitive) != 0) return;
    if (TF_NotasEntradaDetalheItem* item = F_NotasEntradaDetalheItem)
        item->configurarDief(str(Q_Item_Entrada, "OPERACAO"), str(Q_Item_Entrada, "TIPO_NATUREZA"),
                             num(Q_Item_Entrada, "VALOR_ICMS_ST"));
}

// Refuses a code that the fiscal classification table does not hold, by message and exception, so
// a normal return means it was accepted. Callers skip an empty code themselves; passed here, it
// would be looked up like any other.
void TF_NotasEntradaDetalhe::validaNcm(const QString& ncm)
{
    // Codes beginning with 99 are accepted without a lookup.
    if (ncm.left(2) == QLatin1String("99")) return;
    data::Query q;
    q.SQL.Add(QStringLiteral("Select /*PRG #1498*/ t.* from norva_fis.classificacao_fiscal t "));
    // so_numero is applied to the stored code but not to the parameter, so the caller must pass
    // the code in the form that function returns.
    q.SQL.Add(QStringLiteral(" where norva.so_numero(t.codigo_ncm) = :ncm "));
    q.ParamByName(QStringLiteral("ncm")).SetAsString(ncm);
    q.Open();
    if (q.IsEmpty())
        recusaItem(QStringLiteral(
            "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"));
}

// Recomputes the header's ICMS ST total from the items in the database. Changes still held in the
// item query's cache are not included, so they must be applied beforehand. The header is left in
// edit, and posting it is up to others.
void TF_NotasEntradaDetalhe::SOMAICMSST()
{
    data::Query& nota = Nota();
    data::Query q;
    // A sum without grouping returns one row even for an invoice with no items, and nvl makes that
    // 0, so the result can be read without testing for an empty query.
    q.SQL.Add(QStringLiteral("select /*PRG# 6774*/ nvl(sum(i.valor_icms_st), 0) total from norva_mat.item_entrada i"));
    q.SQL.Add(QStringLiteral(" where i.sequencial_nota_entrada = :sequencial_nota_entrada"));
    q.ParamByName(QStringLiteral("sequencial_nota_entrada"))
        .SetAsFloat(nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat());
    q.Open();
    data::Field* st = nota.FindField(QStringLiteral("SUBSTITUICAO_ICMS"));
    if (!st) return;
    // The field can be written only while the header is being edited, and a header without the
    // field has already been left alone above.
    EditaNota();
    st->SetAsFloat(q.FieldByName(QStringLiteral("TOTAL")).AsFloat());
}

}  // namespace invoices
