// The "Impostos" tab of the invoice detail: the tax lines the packages generate from the items
// (only their observation is changed by hand) and the other taxes and withholdings, added,
// changed and deleted through their dialog. Also binds the columns and handlers of the
// freight and descriptive-item tabs, whose routines have units of their own.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_NotasEntradaDetalheOutraTributacao.h"
#include "invoices/U_NotasEntradaDetalheTributacao.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Sets one display mask on the listed fields. A name for which the data set yields no field is
// skipped, so the same call works with a query that leaves a column out.
void formatos(data::DataSet& ds, const QString& mascara, std::initializer_list<const char*> campos)
{
    for (const char* c : campos)
        if (data::Field* f = ds.FindField(QString::fromLatin1(c))) f->DisplayFormat = mascara;
}

// Shows the message and then throws Abort, so nothing after the call runs. Inside a BeforePost
// handler this is how a failed check leaves without reaching the assignments that follow it.
[[noreturn]] void recusa(const QString& mensagem, ui::MsgDlgType tipo)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    throw data::Abort();
}

}  // namespace

// Binds columns, captions, events and update statements for both tax grids. It has to run before
// the two queries are first opened: their AfterOpen handlers set the display masks and, for the
// other taxes, the enabled state of the modify controls, and an earlier opening would miss them.
void TF_NotasEntradaDetalhe::LigaAbas()
{
    // Tax lines.
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    // Titles carry accented letters and are read as UTF-8, while field names are plain ASCII and
    // go through Latin-1. ColumnsChanged is called once, after the last column has been added.
    auto colunas = [](ui::DBGrid* g, std::initializer_list<Coluna> cs) {
        for (const Coluna& c : cs) g->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
        g->ColumnsChanged();
    };
    colunas(DBGrid4, {{"TIPO_IMPOSTO", "Tipo Imposto", 82}, {"CODIGO_NATUREZA_OPERACAO", "Natureza", 56},
                      {"DESCRICAO_NATUREZA_OPERACAO", "Descrição", 90}, {"TRIBUTACAO", "Tipo", 124},
                      {"BASE_CALCULO", "Base Cálculo", 84}, {"ALIQUOTA", "Aliquota", 62},
                      {"IMPOSTO_CREDITADO", "Valor Imposto", 86}, {"OBSERVACOES", "Observações", 90}});
    DBGrid4->setSelectionBehavior(QAbstractItemView::SelectRows);
    b_update_tributacao->SetCaption(QStringLiteral("M&odifica"));
    b_update_tributacao->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_update_tributacaoClick);
    DBGrid4->OnDblClick = ui::method(this, &TF_NotasEntradaDetalhe::DBGrid4DblClick);
    Modificar1->SetCaption(QStringLiteral("Modifica"));
    Modificar1->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::Modificar1Click);
    Q_Grid_Tributacao.AfterOpen = [this](data::DataSet& ds) { Q_Grid_TributacaoAfterOpen(ds); };
    Q_Grid_Tributacao.BeforePost = [this](data::DataSet& ds) { Q_Grid_TributacaoBeforePost(ds); };

    // Other taxes.
    colunas(DBGrid5, {{"NOME_IMPOSTO", "Imposto", 200}, {"CODIGO_NATUREZA_OPERACAO", "Natureza", 70},
                      {"BASE_CALCULO", "Base Cálculo", 110}, {"ALIQUOTA", "Alíquota", 80},
                      {"IMPOSTO_CREDITADO", "Valor", 110}});
    b_adiciona_outros_impostos->SetCaption(QStringLiteral("A&diciona"));
    b_adiciona_outros_impostos->setToolTip(QStringLiteral("Adiciona registro "));
    b_modifica_outros_impostos->SetCaption(QStringLiteral("Modifica"));
    b_modifica_outros_impostos->setToolTip(QStringLiteral("Modifica registro "));
    b_del_tributacao->SetCaption(QStringLiteral("Exclui   "));
    b_del_tributacao->setToolTip(QStringLiteral("Exclui registro "));
    // Both buttons share one handler, which tells add from modify by comparing Sender with the
    // button pointers. The lambdas therefore pass the button itself, whatever object the event
    // delivers.
    b_adiciona_outros_impostos->OnClick = [this](QObject*) { b_adiciona_outros_impostosClick(b_adiciona_outros_impostos); };
    b_modifica_outros_impostos->OnClick = [this](QObject*) { b_adiciona_outros_impostosClick(b_modifica_outros_impostos); };
    b_del_tributacao->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_del_tributacaoClick);
    DBGrid5->OnDblClick = ui::method(this, &TF_NotasEntradaDetalhe::DBGrid5DblClick);
    Modifica5->SetCaption(QStringLiteral("Modifica"));
    Modifica5->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::Modifica5Click);
    Adiciona5->SetCaption(QStringLiteral("Adiciona"));
    Exclui5->SetCaption(QStringLiteral("Exclui"));
    Q_Outra_Tributacao.AfterOpen = [this](data::DataSet& ds) { Q_Outra_TributacaoAfterOpen(ds); };
    Q_Outra_Tributacao.AfterInsert = [this](data::DataSet& ds) { Q_Outra_TributacaoAfterInsert(ds); };
    Q_Outra_Tributacao.BeforePost = [this](data::DataSet& ds) { Q_Outra_TributacaoBeforePost(ds); };
    // CODIGO_TIPO_TRIBUTACAO is the constant 1 for rows added here, and null amounts are stored as
    // 0. CODIGO_RETENCAO is not written: only ID_TIPO_RETENCAO_IRRF is, which
    // Q_Outra_TributacaoBeforePost derives from it.
    Upd_Outra_Tributacao.InsertSQL.SetText(QStringLiteral(
        "INSERT /*PRG# 6774*/ INTO NORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
        "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, CODIGO_NATUREZA_OPERACAO, "
        "DESTACADO, ID_TIPO_RETENCAO_IRRF) VALUES (:SEQUENCIAL_TRIBUTACAO_ENTRADA, :SEQUENCIAL_NOTA_ENTRADA, "
        ":CODIGO_TIPO_IMPOSTO, 1, NVL(:BASE_CALCULO, 0), NVL(:ALIQUOTA, 0), NVL(:IMPOSTO_CREDITADO, 0), "
        ":CODIGO_NATUREZA_OPERACAO, :DESTACADO, :ID_TIPO_RETENCAO_IRRF)"));
    // The row is found by the OLD_ parameter of its key, and the key itself is not in the SET
    // list. CODIGO_TIPO_TRIBUTACAO is not there either, so an update leaves the stored value
    // alone. Null amounts become 0, as in the insert.
    Upd_Outra_Tributacao.ModifySQL.SetText(QStringLiteral(
        "UPDATE /*PRG# 6774*/ NORVA_MAT.TRIBUTACAO_ENTRADA SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA, "
        "CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO, BASE_CALCULO = NVL(:BASE_CALCULO, 0), ALIQUOTA = NVL(:ALIQUOTA, 0), "
        "IMPOSTO_CREDITADO = NVL(:IMPOSTO_CREDITADO, 0), DESTACADO = :DESTACADO, "
        "CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO, ID_TIPO_RETENCAO_IRRF = :ID_TIPO_RETENCAO_IRRF "
        "WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"));
    Upd_Outra_Tributacao.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG# 6774*/ FROM NORVA_MAT.TRIBUTACAO_ENTRADA "
        "WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"));

    LigaFrete();
    LigaItemNota();
}

// ---- tax lines --------------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::b_update_tributacaoClick(QObject* Sender)
{
    TF_NotasEntradaDetalheTributacao* dlg = F_NotasEntradaDetalheTributacao;
    // The dialog is a global pointer that this routine does not create, so a missing one is
    // reported as an error instead of being dereferenced.
    if (!dlg) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheTributacao: not created"));
    // Tells the dialog whether TabSheet4 is showing. It is set before AlteraRegistro so that the
    // value is in place when the record is opened.
    dlg->nota_devolucao = TabSheet4->TabVisible() ? 1 : 0;
    // With the query closed or standing at its end there is no line to change and the dialog is
    // skipped. PageControl1Change below runs in either case.
    if (Q_Grid_Tributacao.Active() && !Q_Grid_Tributacao.Eof()) {
        dlg->Vincula(ds_grid_tributacao);
        dlg->cxDBRadioGroup1->setEnabled(false);
        dlg->PnlTributacao->setVisible(true);
        // Keeps the width and fits the height to the tax panel plus 80 for the rest of the form: a
        // panel 200 high gives a dialog 280 high.
        dlg->resize(dlg->width(), dlg->PnlTributacao->height() + 80);
        dlg->AlteraRegistro(Q_Grid_Tributacao);
    }
    PageControl1Change(Sender);
}

void TF_NotasEntradaDetalhe::DBGrid4DblClick(QObject* Sender)
{
    // The grid can still be double-clicked while the button is disabled, so the button's state is
    // checked here. Calling the handler directly would otherwise bypass it.
    if (b_update_tributacao->isEnabled()) b_update_tributacaoClick(Sender);
}

void TF_NotasEntradaDetalhe::Modificar1Click(QObject* Sender) { b_update_tributacaoClick(Sender); }

void TF_NotasEntradaDetalhe::Q_Grid_TributacaoAfterOpen(data::DataSet& ds)
{
    // Rates show four decimals and amounts two.
    formatos(ds, QStringLiteral("##,###,##0.0000"), {"ALIQUOTA", "ALIQUOTA_ICMS_CORRESP"});
    formatos(ds, QStringLiteral("#,###,###,##0.00"), {"base_calculo", "IMPOSTO_CREDITADO"});
}

void TF_NotasEntradaDetalhe::Q_Grid_TributacaoBeforePost(data::DataSet& ds)
{
    // Set on each post of a tax line, before the field lookups below.
    alterou_tributacao = true;
    static const char* const tipos[] = {"ICMS", "IPI", "PIS", "COFINS"};
    static const char* const kinds[] = {"Tributado", "Isentas", "Outras", "Diferença"};
    const int tipo = ds.FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).AsInteger();
    // The codes start at 1 and the array at 0, hence the subtraction: code 3 takes tipos[2],
    // "PIS". A code outside 1 to 4 leaves the text as it was and never reaches the array.
    if (tipo >= 1 && tipo <= 4) ds.FieldByName(QStringLiteral("TIPO_IMPOSTO")).SetAsString(QString::fromLatin1(tipos[tipo - 1]));
    const int kind = ds.FieldByName(QStringLiteral("CODIGO_TIPO_TRIBUTACAO")).AsInteger();
    // Same scheme for the kind of taxation: code 4 takes kinds[3], "Diferença". The accent is why
    // this text is read as UTF-8 and the tax names above are not. Adding an entry to either array
    // means widening its range check too.
    if (kind >= 1 && kind <= 4) ds.FieldByName(QStringLiteral("TRIBUTACAO")).SetAsString(QString::fromUtf8(kinds[kind - 1]));
}

QVariant TF_NotasEntradaDetalhe::Observacao_Imposto(double CFOP, double Tipo_Imposto, double Tipo_Tributacao, double Codigo_empresa)
{
    data::Query q;
    // The NVL makes a row with no company fit whichever company is asked for, while a row with a
    // company fits only that one. The parameter called CFOP is compared with
    // SEQUENCIAL_NATUREZA_OPERACAO, so callers must pass that sequence number.
    q.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ OBSERVACAO FROM NORVA_MAT.OBSERVACAO_IMPOSTO WHERE SEQUENCIAL_NATUREZA_OPERACAO = :CFOP "
        "AND CODIGO_TIPO_IMPOSTO = :TIPO_IMPOSTO AND CODIGO_TIPO_TRIBUTACAO = :TIPO_TRIBUTACAO "
        "AND NVL(CODIGO_EMPRESA, :CODIGO_EMPRESA) = :CODIGO_EMPRESA"));
    q.ParamByName(QStringLiteral("CFOP")).SetAsFloat(CFOP);
    q.ParamByName(QStringLiteral("TIPO_IMPOSTO")).SetAsFloat(Tipo_Imposto);
    q.ParamByName(QStringLiteral("TIPO_TRIBUTACAO")).SetAsFloat(Tipo_Tributacao);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(Codigo_empresa);
    q.Open();
    // When no row matches, the result is a variant holding a null string, not an invalid variant.
    // A caller must test the text for emptiness, because isValid() is true in both cases.
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("OBSERVACAO")).AsString();
}

void TF_NotasEntradaDetalhe::b_gera_tributacaoClick(QObject*)
{
    // An exception in either of the first two steps ends the handler, so the closing EditaNota is
    // reached only after Grava has returned normally.
    EditaNota();
    Grava();
    EditaNota();
}

// ---- other taxes ------------------------------------------------------------------------------

QString TF_NotasEntradaDetalhe::SqlTipoImpostoEntrada()
{
    // Yields a row only if the tax type is marked for entry, is linked to the country and is open
    // to the invoice's category. A null PERMITIR_TODAS_CATEGORIAS counts as 1, meaning all
    // categories; with 0 the category must be listed in TIPO_IMPOSTO_CATEGORIA_ENTRADA. The text
    // ends inside its WHERE clause, with the OR group closed, so a caller can append further AND
    // conditions, as Q_Outra_TributacaoBeforePost does.
    return QStringLiteral(R"(SELECT /*PRG# 6774*/ T.CODIGO_TIPO_IMPOSTO
  FROM NORVA_FIS.PAIS PA
  JOIN NORVA_FIS.PAIS_TIPO_IMPOSTO PT ON PT.ID_PAIS = PA.ID_PAIS
  JOIN NORVA_FIS.TIPO_IMPOSTO T ON T.CODIGO_TIPO_IMPOSTO = PT.CODIGO_TIPO_IMPOSTO
 WHERE T.ENTRADA = 1
   AND PA.CODIGO_PAIS = :CODIGO_PAIS
   AND T.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO
   AND (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 1
        OR (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 0
            AND EXISTS (SELECT 1 FROM NORVA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA TC
                         WHERE TC.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO
                           AND TC.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA))))");
}

QString TF_NotasEntradaDetalhe::SqlRetencaoPermitida()
{
    // Turns a withholding code into its id, but only when the link table allows that withholding
    // for the given tax type. No row therefore means either an unknown code or one not allowed for
    // this tax.
    return QStringLiteral(R"(SELECT /*PRG# 6774*/ TRI.ID_TIPO_RETENCAO_IRRF, TRI.DESCRICAO
  FROM NORVA_FIS.TIPO_RETENCAO_IRRF TRI
  JOIN NORVA_FIS.TIPO_IMPOSTO_RET_PERMITIDO TIRP ON TIRP.ID_TIPO_RETENCAO_IRRF = TRI.ID_TIPO_RETENCAO_IRRF
 WHERE TRI.CODIGO_RETENCAO = :CODIGO_RETENCAO
   AND TIRP.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO)");
}

void TF_NotasEntradaDetalhe::b_adiciona_outros_impostosClick(QObject* Sender)
{
    // While the group of other taxes is hidden the request is dropped without a message.
    if (!GrOutrosImpostos->isVisible()) return;
    TF_NotasEntradaDetalheOutraTributacao* dlg = F_NotasEntradaDetalheOutraTributacao;
    if (!dlg) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheOutraTributacao: not created"));
    // The dialog is bound to this detail first, since both record calls below work on its query. A
    // Sender that is neither of the two buttons opens no record.
    dlg->Vincula(*this);
    if (Sender == b_adiciona_outros_impostos) dlg->NovoRegistro(Q_Outra_Tributacao);
    else if (Sender == b_modifica_outros_impostos) dlg->AlteraRegistro(Q_Outra_Tributacao);
}

void TF_NotasEntradaDetalhe::b_del_tributacaoClick(QObject*)
{
    if (!GrOutrosImpostos->isVisible()) return;
    TF_NotasEntradaDetalheOutraTributacao* dlg = F_NotasEntradaDetalheOutraTributacao;
    if (!dlg) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheOutraTributacao: not created"));
    // Nothing to delete in an empty list.
    if (!Q_Outra_Tributacao.Active() || Q_Outra_Tributacao.IsEmpty()) return;
    // Binding comes before the deletion, as it does for adding and modifying.
    dlg->Vincula(*this);
    dlg->ExcluiRegistro(Q_Outra_Tributacao);
}

void TF_NotasEntradaDetalhe::DBGrid5DblClick(QObject*)
{
    // Goes through the button's Click so that the shared handler receives the button as Sender.
    // Called directly with the grid as Sender, it would match neither branch and do nothing.
    if (b_modifica_outros_impostos->isEnabled()) b_modifica_outros_impostos->Click();
}

void TF_NotasEntradaDetalhe::Modifica5Click(QObject*) { b_modifica_outros_impostos->Click(); }

void TF_NotasEntradaDetalhe::Q_Outra_TributacaoAfterOpen(data::DataSet& ds)
{
    formatos(ds, QStringLiteral("##,###,##0.00"), {"BASE_CALCULO", "IMPOSTO_CREDITADO"});
    formatos(ds, QStringLiteral("##,###,##0.0000"), {"ALIQUOTA"});
    // An empty list has no row to modify, so the button and the menu item are switched off
    // together. DBGrid5DblClick relies on the button's state set here.
    const bool linhas = !ds.IsEmpty();
    b_modifica_outros_impostos->setEnabled(linhas);
    Modifica5->SetEnabled(linhas);
}

void TF_NotasEntradaDetalhe::Q_Outra_TributacaoAfterInsert(data::DataSet& ds)
{
    // The key is drawn when the row is created, not when it is posted, so the INSERT can send it
    // like the other fields. The link to the current invoice is filled in at the same point.
    ds.FieldByName(QStringLiteral("SEQUENCIAL_TRIBUTACAO_ENTRADA"))
        .SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_MAT.SQ_TRIBUTACAO_ENTRADA")));
    ds.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))
        .SetAsFloat(Nota().FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat());
    ds.FieldByName(QStringLiteral("DESTACADO")).SetAsFloat(1);
}

void TF_NotasEntradaDetalhe::Q_Outra_TributacaoBeforePost(data::DataSet& ds)
{
    // Checks run in order: tax type, withholding code, operation nature. Each refusal throws out
    // of the handler, so a later check can count on the earlier ones having passed.
    data::Query& nota = Nota();
    const double pais = Q_Outra_Tributacao.ParamByName(QStringLiteral("codigo_pais")).AsFloat();
    const data::Field& tipo = ds.FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO"));

    data::Query q;
    q.SQL.SetText(SqlTipoImpostoEntrada());
    // For this country code the types 1 to 4, the ones named in the tax lines grid, are not
    // accepted here. Type 11 is accepted only on an invoice with EH_FRETE set: with EH_FRETE at 0
    // it finds no row and is refused below. The condition must be added before the query is
    // opened.
    if (pais == 55)
        q.SQL.Add(nota.FieldByName(QStringLiteral("EH_FRETE")).AsFloat() != 0
                      ? QStringLiteral("   AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)")
                      : QStringLiteral("   AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11)"));
    q.ParamByName(QStringLiteral("CODIGO_PAIS")).SetAsFloat(pais);
    // A null type is looked up as -1 instead of whatever number a null field would convert to.
    q.ParamByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).SetAsFloat(tipo.IsNull() ? -1 : tipo.AsFloat());
    q.ParamByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"))
        .SetAsFloat(nota.FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).AsFloat());
    q.Open();
    if (q.IsEmpty()) recusa(QStringLiteral("Tipo imposto inválido !"), ui::MsgDlgType::Error);

    data::Field& codigo = ds.FieldByName(QStringLiteral("CODIGO_RETENCAO"));
    const TF_NotasEntradaDetalheOutraTributacao* dlg = F_NotasEntradaDetalheOutraTributacao;
    // The code is compulsory only while the dialog shows its panel. With the panel hidden, or with
    // no dialog, a blank code passes and goes on to the branch below.
    if (dlg && dlg->PanelCodigoRetencao->isVisible() && codigo.AsString().trimmed().isEmpty())
        recusa(QStringLiteral("Atenção! É obrigatório informar o Código de Retenção. Por favor verifique."),
               ui::MsgDlgType::Warning);
    if (codigo.AsString().trimmed().isEmpty()) {
        // Without this, a row whose code has been blanked would keep the id of its former
        // withholding and store it.
        ds.FieldByName(QStringLiteral("id_tipo_retencao_irrf")).Clear();
    } else {
        data::Query r;
        r.SQL.SetText(SqlRetencaoPermitida());
        r.ParamByName(QStringLiteral("CODIGO_RETENCAO")).SetAsFloat(codigo.AsFloat());
        r.ParamByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).SetAsFloat(tipo.AsFloat());
        r.Open();
        if (r.IsEmpty())
            recusa(QStringLiteral("Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de "
                                  "Tipo Imposto!"),
                   ui::MsgDlgType::Warning);
        // This id is what the insert and update statements save; the typed code serves only to
        // find it.
        ds.FieldByName(QStringLiteral("ID_TIPO_RETENCAO_IRRF"))
            .SetAsFloat(r.FieldByName(QStringLiteral("ID_TIPO_RETENCAO_IRRF")).AsFloat());
    }
    if (ds.FieldByName(QStringLiteral("codigo_natureza_operacao")).IsNull())
        recusa(QStringLiteral("É obrigatório informar a Natureza de Operação! Por favor Verifique!"), ui::MsgDlgType::Warning);
}

}  // namespace invoices
