// The invoice detail's cattle-species items: the species tab, the update object of the
// species query, the dialog that changes one row, and the checks and writes of its post with
// the regeneration of the invoice's tax summary.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_NotasEntradaDetalheItemGado.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Written from the same-named parameter by the modify statement; the insert takes them too.
const char* const kColunasEspecie[] = {
    "ID_ESPECIE_GADO", "QUANTIDADE", "VALOR_UNITARIO", "VALOR_TOTAL", "ALIQUOTA_ICMS", "CODIGO_SITUACAO_TRIBUTARIA",
    "CODIGO_UNIDADE_MEDIDA", "Codigo_Natureza_Operacao", "Base_Calculo_Icms", "Reducao_Base_Icms", "Valor_Icms_Nfe",
    "Base_Calculo_Icms_St", "Aliquota_Icms_St", "Valor_Icms_St", "Situacao_Tributaria_Ipi", "Base_Calculo_Ipi",
    "Aliquota_Ipi_Nfe", "Valor_Ipi_Nfe", "Codigo_Base_Credito_Piscofins", "Codigo_Tipo_Credito_Piscofins",
    "Situacao_Tributaria_Pis", "Base_Calculo_Pis", "Aliquota_Percentual_Pis", "Aliquota_Percentual_Cofins",
    "Valor_Pis_Nfe", "Valor_Cofins_Nfe", "Cred_Presumido_Piscofins", "ICMS_DIFERIDO"};

// Fields shown with four decimals, one tax-base reduction and two percentage rates. The names are
// matched against the opened query in Q_ItemEspecieNotaAfterOpen, so a rate such as 1.65 keeps
// four places on screen instead of the two used for amounts.
const char* const kFormato4[] = {"REDUCAO_BASE_ICMS", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS"};
// Amounts, quantities and the remaining rates, shown with two decimals. A field belongs in one of
// the two lists, because the two-decimal loop runs last and would override the other format.
const char* const kFormato2[] = {"VALOR_UNITARIO",   "VALOR_TOTAL",      "QUANTIDADE",          "ALIQUOTA_ICMS",
                                 "ICMS_DIFERIDO",    "BASE_CALCULO_ICMS", "VALOR_ICMS_NFE",      "BASE_CALCULO_ICMS_ST",
                                 "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST",    "ALIQUOTA_IPI_NFE",    "VALOR_IPI_NFE",
                                 "BASE_CALCULO_IPI", "BASE_CALCULO_PIS", "CRED_PRESUMIDO_PISCOFINS", "VALOR_PIS_NFE",
                                 "VALOR_COFINS_NFE"};

// Shows the message first and then throws Abort, so the caller's post stops at that point. It is
// marked noreturn because control does not come back, which is why the range checks need no return
// after calling it.
[[noreturn]] void recusaAtencao(const QString& mensagem)
{
    ui::application().MessageBox(mensagem, QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONERROR);
    throw data::Abort();
}

}  // namespace

// Builds the UPDATE from kColunasEspecie, so a column added to that list enters both this
// statement and the insert made in LigaEspecie. The row is picked by its key through the OLD_
// parameter, and the key itself is not among the columns set.
QString TF_NotasEntradaDetalhe::SqlModificaItemEspecie()
{
    QStringList sets;
    // Both %1 markers are replaced by the one argument, so QUANTIDADE becomes "QUANTIDADE =
    // :QUANTIDADE".
    for (const char* c : kColunasEspecie) sets << QStringLiteral("%1 = :%1").arg(QLatin1String(c));
    // Two of these columns take their value from a parameter with another name: the ICMS situation
    // repeats CODIGO_SITUACAO_TRIBUTARIA, and the Cofins situation repeats the Pis one. They stay
    // out of the shared list because the same-name pattern does not fit them.
    sets << QStringLiteral("NCM = :NCM") << QStringLiteral("SITUACAO_TRIBUTARIA_ICMS = :CODIGO_SITUACAO_TRIBUTARIA")
         << QStringLiteral("Situacao_Tributaria_Cofins = :Situacao_Tributaria_Pis");
    return QStringLiteral("UPDATE /*PRG# 6774*/ NORVA_PEC.ITEM_ESPECIE_NOTA SET\n  ") + sets.join(QStringLiteral(",\n  "))
           + QStringLiteral("\nWHERE ID_ITEM_ESPECIE_NOTA = :OLD_ID_ITEM_ESPECIE_NOTA");
}

// Prepares the species query and its tab in one go: SQL texts, data events, layout and menu.
// DBGrid2, SpeedButton3 and TabSheet8 must already exist, since they are only arranged here, while
// Panel6 and PopupMenu5 are created.
bool TF_NotasEntradaDetalhe::LigaEspecie()
{
    Upd_ItemEspecieNota.ModifySQL.SetText(SqlModificaItemEspecie());
    QStringList colunas{QStringLiteral("ID_ITEM_ESPECIE_NOTA"), QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")};
    for (const char* c : kColunasEspecie) colunas << QLatin1String(c);
    QStringList valores;
    // The values are derived from the column names while both lists still match one to one.
    // SITUACAO_TRIBUTARIA_COFINS is added afterwards, with its own value, because it is filled
    // from the Pis parameter. Columns and values must keep the same order and length.
    for (const QString& c : colunas) valores << QLatin1Char(':') + c;
    colunas << QStringLiteral("SITUACAO_TRIBUTARIA_COFINS");
    valores << QStringLiteral(":Situacao_Tributaria_Pis");
    Upd_ItemEspecieNota.InsertSQL.SetText(QStringLiteral("INSERT /*PRG# 6774*/ INTO NORVA_PEC.ITEM_ESPECIE_NOTA (")
                                          + colunas.join(QStringLiteral(", ")) + QStringLiteral(")\nVALUES (")
                                          + valores.join(QStringLiteral(", ")) + QLatin1Char(')'));
    Upd_ItemEspecieNota.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG# 6774*/ FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = :OLD_ID_ITEM_ESPECIE_NOTA"));

    // The events hang on the query and not on the dialog, so the checks and the summary
    // regeneration run for a post of this dataset wherever it is made.
    Q_ItemEspecieNota.AfterOpen = [this](data::DataSet& ds) { Q_ItemEspecieNotaAfterOpen(ds); };
    Q_ItemEspecieNota.BeforePost = [this](data::DataSet& ds) { Q_ItemEspecieNotaBeforePost(ds); };
    Q_ItemEspecieNota.AfterPost = [this](data::DataSet& ds) { Q_ItemEspecieNotaAfterPost(ds); };

    // The tab: the grid, and the change button on a panel at its right.
    Panel6 = new ui::Panel(TabSheet8, QStringLiteral("Panel6"));
    ui::setAlign(Panel6, ui::Align::Right, 100);
    // The button moves onto the panel before its bounds are set, so they count from the panel's
    // corner: 6 plus a width of 88 ends at 94, inside the panel's width of 100.
    SpeedButton3->setParent(Panel6);
    ui::setBounds(SpeedButton3, 6, 4, 88, 26);
    SpeedButton3->SetCaption(QStringLiteral("Modifica"));
    SpeedButton3->SetHint(QStringLiteral("Modifica registro "));
    SpeedButton3->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::SpeedButton3Click);
    ui::setAlign(DBGrid2, ui::Align::Client);
    DBGrid2->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Produto"), 260);
    DBGrid2->AddColumn(QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade"), 90);
    DBGrid2->AddColumn(QStringLiteral("VALOR_UNITARIO"), QStringLiteral("Valor Unitário"), 100);
    DBGrid2->AddColumn(QStringLiteral("VALOR_TOTAL"), QStringLiteral("Valor Total"), 100).Background = ui::Color{14286077};
    DBGrid2->AddColumn(QStringLiteral("ALIQUOTA_ICMS"), QStringLiteral("Alíquota ICMS"), 90);
    DBGrid2->ColumnsChanged();
    PopupMenu5 = new ui::PopupMenu(this, QStringLiteral("PopupMenu5"));
    // The add and delete entries are hidden and have no handler, which leaves changing a row as
    // the one action this menu offers.
    PopupMenu5->Add(QStringLiteral("Adiciona6"), QStringLiteral("A&diciona"), QStringLiteral("Ins"))->SetVisible(false);
    Modifica6 = PopupMenu5->Add(QStringLiteral("Modifica6"), QStringLiteral("Modifica"), QStringLiteral("Return"),
                                ui::method(this, &TF_NotasEntradaDetalhe::Modifica6Click));
    PopupMenu5->Add(QStringLiteral("Exclui6"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"))->SetVisible(false);
    ui::setPopupMenu(DBGrid2, PopupMenu5);
    return true;
}

// Goes through the button rather than calling its handler, so the menu and the button share one
// path and the same checks.
void TF_NotasEntradaDetalhe::Modifica6Click(QObject*) { SpeedButton3->Click(); }

void TF_NotasEntradaDetalhe::SpeedButton3Click(QObject*)
{
    if (!SpeedButton3->isEnabled()) return;
    // With no row to change the action ends in Abort, whereas a dialog that was not created is
    // reported as a DataError.
    if (!Q_ItemEspecieNota.Active() || Q_ItemEspecieNota.IsEmpty()) throw data::Abort();
    TF_NotasEntradaDetalheItemEspecie* dialogo = F_NotasEntradaDetalheItemEspecie;
    if (!dialogo) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItemEspecie: not created"));
    // The dialog receives the query itself, so what it posts passes through the BeforePost and
    // AfterPost handlers bound in LigaEspecie.
    dialogo->AlteraRegistro(Q_ItemEspecieNota);
}

// Sets the formats each time the query opens. FindField is used with a null test, so a listed name
// that the query does not return is passed over without an error.
void TF_NotasEntradaDetalhe::Q_ItemEspecieNotaAfterOpen(data::DataSet& ds)
{
    for (const char* c : kFormato4)
        if (data::Field* f = ds.FindField(QString::fromLatin1(c))) f->DisplayFormat = QStringLiteral("##,###,##0.0000");
    for (const char* c : kFormato2)
        if (data::Field* f = ds.FindField(QString::fromLatin1(c))) f->DisplayFormat = QStringLiteral("##,###,##0.00");
}

// Checks the row in a fixed order: NCM, deferred ICMS percentage, then CFOP. The first failure
// throws, so the user sees one problem at a time and the row is not posted.
void TF_NotasEntradaDetalhe::Q_ItemEspecieNotaBeforePost(data::DataSet& ds)
{
    validaNcm(ds.FieldByName(QStringLiteral("NCM")).AsString());
    const data::Field& diferido = ds.FieldByName(QStringLiteral("ICMS_DIFERIDO"));
    // A null percentage counts as 0 and passes. Both limits are accepted: 0 and 100 go through,
    // while 100.01 and -0.01 are refused.
    const double d = diferido.IsNull() ? 0.0 : diferido.AsFloat();
    if (d > 100)
        recusaAtencao(QStringLiteral("Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"));
    if (d < 0)
        recusaAtencao(QStringLiteral(
            "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"));
    if (ds.FieldByName(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).IsNull()) {
        ui::MessageDlg(QStringLiteral("Atenção! Não é possível gravar sem informar o \"CFOP\", verifique. !"),
                       ui::MsgDlgType::Error, ui::mbOK);
        // The focus moves to the dialog's field only when the dialog exists; the post is refused
        // either way.
        if (TF_NotasEntradaDetalheItemEspecie* dialogo = F_NotasEntradaDetalheItemEspecie)
            U_NORVA::FocaControle(dialogo->DBEdit18);
        throw data::Abort();
    }
}

// Runs after a species row is posted, in the order write, regenerate, forget the cache. The
// procedure gets nothing but the invoice key, so the changed row has to be in the database before
// the block is called.
void TF_NotasEntradaDetalhe::Q_ItemEspecieNotaAfterPost(data::DataSet& ds)
{
    // The row is written inside the dialog's transaction; the block's COMMIT then stores it
    // with the regenerated summary. Should the block fail, the dialog's save rolls both back
    // and the change stays pending in the cache for another attempt, so the cache is only
    // forgotten once the block has run.
    ds.ApplyUpdates();
    data::Query q;
    q.SQL.Add(QStringLiteral(" begin "));
    q.SQL.Add(QStringLiteral("   norva_mat.pkg_tributacao_entrada.gera_tributacao_resumida(:p_sequencial_nota_entrada);"));
    q.SQL.Add(QStringLiteral("   commit; "));
    q.SQL.Add(QStringLiteral(" end; "));
    // The key comes from the invoice header, not from the item row, because the summary is
    // regenerated for the whole invoice.
    q.ParamByName(QStringLiteral("p_sequencial_nota_entrada"))
        .SetAsFloat(Nota().FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat());
    q.ExecSQL();
    ds.CommitUpdates();
}

}  // namespace invoices
