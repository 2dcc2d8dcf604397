// The item's ICMS situation, exemption rate, CFOP and NCM edits: their searches, the guard
// that keeps a monophasic (and a "015") item within its kind, the checks of the CFOP against
// the invoice's states, and what follows from the CFOP (credit boxes, DIEF operation, PIS/COFINS
// credit base and type).

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;


// Creates the controls of this part, sets the credit query and connects the edits. The enter
// handlers matter as much as the exit ones: they keep the old value that the exit handler compares
// with to tell whether the user changed anything.
void TF_NotasEntradaDetalheItem::MontaIcmsCfop()
{
    b_STributaria = new ui::SpeedButton(TabSheet3, QStringLiteral("b_STributaria"), QStringLiteral("..."), QString());
    ui::setBounds(b_STributaria, 60, 20, 24, 22);
    DBText6 = new ui::DBText(TabSheet3, QStringLiteral("DBText6"));
    DBText6->SetDataField(QStringLiteral("DESCRICAO_SITUACAO_TRIBUTARIA"));
    ui::setBounds(DBText6, 8, 44, 180, 0);
    DBText6->setVisible(false);
    itemControls_.push_back(DBText6);

    // MIN with GROUP BY reduces each operation to one base and one type, so the joins cannot
    // multiply the rows: an operation with bases 2 and 5 yields 2. A row comes back if at least
    // one of the two is set up, and DBEdit22Exit then insists on both.
    Q_BaseCreditoCFOP.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6775*/ B.CODIGO_BASE_CREDITO, BC.DESCRICAO DESCRICAO_BASE_CREDITO,"
        "       T.CODIGO_TIPO_CREDITO, TC.DESCRICAO DESCRICAO_TIPO_CREDITO"
        "  FROM NORVA_MAT.NATUREZA_OPERACAO N"
        "  LEFT JOIN (SELECT CODIGO_NATUREZA_OPERACAO, MIN(CODIGO_BASE_CREDITO) CODIGO_BASE_CREDITO"
        "               FROM NORVA_FIS.BASE_CREDITO_CFOP GROUP BY CODIGO_NATUREZA_OPERACAO) B"
        "         ON B.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO"
        "  LEFT JOIN (SELECT CODIGO_NATUREZA_OPERACAO, MIN(CODIGO_TIPO_CREDITO) CODIGO_TIPO_CREDITO"
        "               FROM NORVA_FIS.TIPO_CREDITO_CFOP GROUP BY CODIGO_NATUREZA_OPERACAO) T"
        "         ON T.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO"
        "  LEFT JOIN NORVA_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = B.CODIGO_BASE_CREDITO"
        "  LEFT JOIN NORVA_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = T.CODIGO_TIPO_CREDITO"
        " WHERE N.CODIGO_NATUREZA_OPERACAO = :codigo_natureza_operacao"
        "   AND (B.CODIGO_BASE_CREDITO IS NOT NULL OR T.CODIGO_TIPO_CREDITO IS NOT NULL)"
        " ORDER BY B.CODIGO_BASE_CREDITO, T.CODIGO_TIPO_CREDITO"));

    // Remembers the situation before it is edited. DBEdit23Exit sets it against the new one and
    // does the costly or destructive steps only when they differ.
    DBEdit23->OnEnter = [this](QObject*) { sit_trib_Old = str("CODIGO_SITUACAO_TRIBUTARIA"); };
    LigaF3(DBEdit23, b_STributaria);
    b_STributaria->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::b_STributariaClick);
    DBEdit25->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit25Enter);
    DBEdit25->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit25Exit);
    // Both edits share the handlers, and with them Cfop_Old, so the same checks run whichever of
    // them is left.
    for (ui::DBEdit* e : {DBEdit22, DBEdit24}) {
        e->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit22Enter);
        e->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit22Exit);
        LigaF3(e, b_cfop);
    }
    b_cfop->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::b_cfopClick);
}

// ---- ICMS situation -----------------------------------------------------------------------------

bool TF_NotasEntradaDetalheItem::EscolheSituacaoIcms(QWidget* Edit)
{
    // The focus moves to the edit before the search. If the edit did not have it yet, its enter
    // handler then stores the old situation while the field still holds it.
    SetActiveControl(Edit);
    const QVariant escolha = Pesquisa5(
        QStringLiteral("select /*PRG# 6775*/ Descricao \"Descrição\", Codigo_situacao_tributaria \"Código\""
                       "  from NORVA_FIS.Situacao_Tributaria order by Descricao"),
        2);
    // A search closed without a choice leaves the item untouched, and the false tells the caller
    // not to run the exit handler.
    if (!escolha.isValid() || escolha.isNull()) return false;
    EditaItem();
    Item().FieldByName(QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA")).SetAsString(escolha.toString());
    return true;
}

void TF_NotasEntradaDetalheItem::b_STributariaClick(QObject*)
{
    // The choice is written by code and not typed, so the exit handler is called directly to put
    // it through the same checks and recalculations.
    if (EscolheSituacaoIcms(DBEdit23)) DBEdit23Exit(b_STributaria);
}

// Refuses a situation that would move the item to another kind. Monophasic to ordinary and
// ordinary to monophasic are both refused. Between two monophasic situations the change is refused
// when exactly one of them is "015". Ordinary to ordinary passes, as does monophasic to monophasic
// without "015" on either side.
void TF_NotasEntradaDetalheItem::VerificaAlteracaoSituacaoMonofasica()
{
    const QString nova = str("CODIGO_SITUACAO_TRIBUTARIA");
    const bool agora = SituacaoMonofasica(nova);
    QString recusa;
    if (V_TributacaoMonofasica && !agora)
        recusa = QStringLiteral("Não é possível gravar! A Situação Tributária de ICMS deste item é de Tributação "
                                "Monofásica e não pode ser modificada para outra que não seja do mesmo tipo!");
    else if (!V_TributacaoMonofasica && agora)
        recusa = QStringLiteral("Não é possível gravar! A Situação Tributária de ICMS deste item NÃO é de Tributação "
                                "Monofásica e não pode ser modificada para uma que seja do tipo Monofásico. A alteração "
                                "deve ser feita para uma situação tributária do mesmo tipo.");
    else if (agora && Old_SituacaoTributariaIcms_015 != (nova == QLatin1String("015")))
        recusa = QStringLiteral("Não é permitido alterar a situação Tributária do item quando ela reflete no Valor Total "
                                "da Nota!.");
    // An empty text means that no case applied. Otherwise the message comes first, then the focus
    // returns to the situation, and the Abort keeps the calling exit handler from going on.
    if (recusa.isEmpty()) return;
    ui::MessageDlg(recusa, ui::MsgDlgType::Information, ui::mbOK);
    U_NORVA::FocaControle(DBEdit23);
    throw data::Abort();
}

// Checks the new ICMS situation and carries it through the item. The guard and the validation come
// first and abort before any amount is touched. Then come description and tax type, the monophasic
// fields, the recalculation and the exemption value. Steps that reset values run only when the
// situation differs from the one stored on entering.
void TF_NotasEntradaDetalheItem::DBEdit23Exit(QObject*)
{
    data::Query& item = Item();
    data::Field* descricao = item.FindField(QStringLiteral("DESCRICAO_SITUACAO_TRIBUTARIA"));
    // An emptied edit only loses its description. It is not checked or recalculated, and the item
    // goes into edit only if there is a description to clear.
    if (DBEdit23->Text().isEmpty()) {
        if (descricao && !descricao->IsNull()) {
            EditaItem();
            descricao->Clear();
        }
        return;
    }
    VerificaAlteracaoSituacaoMonofasica();
    sit_trib_New = str("CODIGO_SITUACAO_TRIBUTARIA");
    const bool mudou = sit_trib_New != sit_trib_Old;
    // Comes before the validation because that receives the same release box, so a changed
    // situation is validated with the box as it stands after this call.
    if (mudou) ReiniciaLiberacao(chkLiberadoICMS);

    TF_NotasEntradaDetalhe* d = Detalhe();
    // Without the invoice form, transfer and special regime are passed as 0. On a refusal the tab
    // page is activated before the focus is set, so that the user lands on the field in question.
    if (!U_NotaEntradaRotinas::ValidaSituacaoTributariaICMS(sit_trib_New, false, DBEdit18,
                                                            d ? d->vnotaTransferenciaICMS : 0, DBEdit5, chkLiberadoICMS,
                                                            QString(), d ? d->V_PossuiRegimeEspecial : 0)) {
        PageControl2->SetActivePage(TabSheet3);
        SetActiveControl(DBEdit23);
        throw data::Abort();
    }
    const QString codigo = DBEdit23->Text().trimmed();
    if (!codigo.isEmpty()) {
        const QString tabela = QStringLiteral("Norva_fis.Situacao_tributaria");
        const QString chave = QStringLiteral("codigo_situacao_tributaria");
        if (descricao) {
            EditaItem();
            descricao->SetAsString(
                U_NORVA::BuscaValor(tabela, QStringLiteral("descricao"), chave, QString(), codigo).toString());
        }
        // Kept for HabilitaIcmsDestacado further down. A code that is not in the table gives an
        // invalid variant, which toInt turns into 0.
        V_CodigoTipoTributacao =
            U_NORVA::BuscaValor(tabela, QStringLiteral("codigo_tipo_tributacao"), chave, QString(), codigo).toInt();
    }
    if (sit_trib_New.isEmpty()) {
        ui::MessageDlg(QStringLiteral("Informe uma situação tributária válida"), ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEdit23);
    }
    if (mudou) {
        EditaItem();
        // The flag still describes the new situation, because VerificaAlteracaoSituacaoMonofasica
        // has already refused a change from one kind to the other.
        if (V_TributacaoMonofasica) {
            // The parameters are loaded for the new situation, and the four LIBERA_ marks are then
            // set to 0, so none of them carries over from the previous one.
            CarregaParametrosMonofasico();
            for (const char* f : {"LIBERA_QBCMONORETEN", "LIBERA_VICMSMONORETEN", "LIBERA_QBCMONORET", "LIBERA_VICMSMONORET"})
                item.FieldByName(QString::fromLatin1(f)).SetAsFloat(0);
        } else {
            // An ordinary situation has no use for the monophasic quantities, rates and values, so
            // they are zeroed and leave no remains in the item.
            for (const char* f : {"QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "QBCMONORET", "ADREMICMSRET",
                                  "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF", "PERCENTUAL_INDICE_MISTURA",
                                  "PERCENTUAL_DESTINO"})
                item.FieldByName(QString::fromLatin1(f)).SetAsFloat(0);
            // This field gets 9 and not 0, which is why it is not in the list above.
            item.FieldByName(QStringLiteral("MOTREDADREM")).SetAsFloat(9);
            AjustaRotulosMonofasico(V_TributacaoMonofasica);
        }
    }
    HabilitaDesoneracao(DBEdit25, DBEdit26, d ? d->V_PossuiRegimeEspecial : 0);
    // The release box is passed inverted: a ticked box gives false. The second argument tells
    // whether the situation changed, so leaving the edit without a change still re-evaluates the
    // item.
    ReavaliaSituacao(false, mudou, !chkLiberadoICMS->Checked());
    if (mudou) AcompanhaAliquotaOrigem();
    Valor_Unitario(this);
    if (ui::canFocus(DBEdit18)) SetActiveControl(DBEdit18);
    if (mudou) {
        EditaItem();
        // The highlighted ICMS belongs to the former situation, so a change sets it to 0. This is
        // done before HabilitaIcmsDestacado is called for the new tax type.
        item.FieldByName(QStringLiteral("VALOR_ICMS_DESTACADO_NFE")).SetAsFloat(0);
    }
    HabilitaIcmsDestacado(V_CodigoTipoTributacao);
    // When the invoice excludes ICMS from the PIS base, a changed situation calls for a second
    // pass aimed at PIS and COFINS. It follows the ICMS pass above, and each tax is passed as
    // false if its release box is ticked.
    if (mudou && numNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1)
        ReavaliaSituacao(false, false, false, false, false, true, false, !chkLiberadoPIS->Checked(),
                         !chkLiberadoCOFINS->Checked());
    // Comes last, so that the exemption is worked out after the passes above have dealt with the
    // item's taxes.
    if (mudou) CalculaValorDesoneracao();
}

// ---- exemption rate -------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::DBEdit25Enter(QObject*) { aliq_Desoneracao_Old = num("ALIQUOTA_DESONERACAO"); }

// The steps depend on their order. The release box is handled first, because the re-evaluation
// reads it, and the exemption value is calculated again only if the rate really differs from the
// one stored on entering.
void TF_NotasEntradaDetalheItem::DBEdit25Exit(QObject*)
{
    aliq_Desoneracao_New = num("ALIQUOTA_DESONERACAO");
    ReiniciaSeMudou(aliq_Desoneracao_Old, aliq_Desoneracao_New, {chkLiberadaValorDesoneracao});
    ReavaliaSituacao(false, false, false, false, false, false, false, false, false, false,
                     !chkLiberadaValorDesoneracao->Checked());
    if (aliq_Desoneracao_New != aliq_Desoneracao_Old) CalculaValorDesoneracao();
}

// ---- CFOP and NCM ---------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::DBEdit22Enter(QObject*) { Cfop_Old = num("CODIGO_NATUREZA_OPERACAO"); }

// Offers only the operations that fit the invoice's states, by the same rule that DBEdit22Exit
// enforces, so a choice from the list is not turned down for its kind.
void TF_NotasEntradaDetalheItem::b_cfopClick(QObject*)
{
    // Moving the focus here lets DBEdit22Enter store the old CFOP before the choice overwrites it.
    SetActiveControl(DBEdit22);
    QString sql = QStringLiteral("SELECT /*PRG# 6775*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\""
                                 "  FROM NORVA_MAT.NATUREZA_OPERACAO");
    // A freight invoice is not tied to the states, so its list has no filter. DBEdit22Exit leaves
    // out the state checks for it as well.
    if (numNota("EH_FRETE") == 1) {
        sql += QStringLiteral(" ORDER BY Nome");
    } else {
        const QString ufParte = strNota("UF_CLIENTE_FORNECEDOR");
        // Same state gives DE, another state FE and a party in EX gives EI. A company in SP sees
        // DE for a party in SP, FE for one in RJ and EI for one in EX.
        const char* tipo = strNota("UF_EMPRESA") == ufParte ? "DE" : ufParte != QLatin1String("EX") ? "FE" : "EI";
        sql += QStringLiteral(" WHERE TIPO_NATUREZA = '%1' ORDER BY NOME").arg(QLatin1String(tipo));
    }
    const QVariant escolha = Pesquisa5(sql, 2);
    if (!escolha.isValid() || escolha.isNull()) return;
    EditaItem();
    Item().FieldByName(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).SetAsVariant(escolha);
    // Setting the field by code does not leave the edit, so its exit handler is called to check
    // the CFOP and fill in what depends on it.
    DBEdit22Exit(b_cfop);
}

// Tells whether a tax observation exists for the CFOP and tax type. NVL makes a row without a
// company count for whichever company is asked for, while a row with a company counts for that one
// alone.
bool TF_NotasEntradaDetalheItem::ExisteObservacaoImposto(double Empresa, double CFOP, double TipoImposto)
{
    try {
        data::Query q;
        q.SQL.SetText(QStringLiteral(
            "SELECT 1 existe   FROM norva_mat.observacao_imposto obs  WHERE obs.sequencial_natureza_operacao         = "
            ":sequencial_natureza_operacao    AND obs.codigo_tipo_imposto                  = :tipo_imposto    AND "
            "nvl(obs.codigo_empresa, :codigo_empresa) = :codigo_empresa"));
        q.ParamByName(QStringLiteral("sequencial_natureza_operacao")).SetAsFloat(CFOP);
        q.ParamByName(QStringLiteral("tipo_imposto")).SetAsFloat(TipoImposto);
        q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(Empresa);
        q.Open();
        return !q.IsEmpty();
    } catch (const data::Abort&) {
        // Abort is caught ahead of the general handler and passed on, so a cancelled operation
        // stays cancelled. Other standard exceptions are answered as if there were no observation.
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// Looks up the DIEF operation for the item's CFOP and returns it through the parameter, empty if
// the CFOP is not found. It reads the CFOP and the ST amounts from the item, so these must be in
// place before the call.
void TF_NotasEntradaDetalheItem::RetornaOperacaoDief(QString& Operacao)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT N.OPERACAO_ST_DIEF,                 "));
    q.SQL.Add(QStringLiteral("       N.OPERACAO_ST_DIEF_SEM              "));
    q.SQL.Add(QStringLiteral("FROM NORVA_MAT.NATUREZA_OPERACAO N         "));
    q.SQL.Add(QStringLiteral("WHERE N.CODIGO_NATUREZA_OPERACAO = :CFOP   "));
    q.ParamByName(QStringLiteral("CFOP")).SetAsFloat(num("CODIGO_NATUREZA_OPERACAO"));
    q.Open();
    if (q.IsEmpty()) {
        Operacao.clear();
        return;
    }
    // Either ST amount is enough to choose OPERACAO_ST_DIEF. With VALOR_ICMS_ST 0 and
    // VALOR_ICMS_ST_RETIDO 12.50 that column is used, and OPERACAO_ST_DIEF_SEM only when neither
    // is above zero.
    const bool semSt = num("VALOR_ICMS_ST") <= 0 && num("VALOR_ICMS_ST_RETIDO") <= 0;
    Operacao = q.FieldByName(semSt ? QStringLiteral("OPERACAO_ST_DIEF_SEM") : QStringLiteral("OPERACAO_ST_DIEF")).AsString();
}

// Checks the CFOP and fills in what follows from it: description, PIS and COFINS boxes, DIEF
// operation, credit base and credit type. The stages write to the item as they go, so an abort at
// the credit stage comes after the earlier ones have already been set.
void TF_NotasEntradaDetalheItem::DBEdit22Exit(QObject*)
{
    // The destructor calls HabilitaAbaDifal on every way out, be it an early return, an Abort or
    // the normal end. As it may run while an exception is passing through, HabilitaAbaDifal must
    // not let another one escape, since that would end the program.
    struct AoFim {
        TF_NotasEntradaDetalheItem* f;
        ~AoFim() { f->HabilitaAbaDifal(); }
    } aoFim{this};

    data::Query& item = Item();
    const auto recusa = [this](const QString& m) {
        ui::MessageDlg(m, ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEdit22);
        throw data::Abort();
    };
    // No CFOP is allowed at this point. Both boxes are unticked and the handler returns without a
    // message.
    if (item.FieldByName(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).IsNull()) {
        cbPis->SetChecked(false);
        cbCofins->SetChecked(false);
        return;
    }
    const double cfop = num("CODIGO_NATUREZA_OPERACAO");
    data::Field* descricao = item.FindField(QStringLiteral("DESCRICAO_NATUREZA_OPERACAO"));
    // A CFOP refused here loses its description, so the old name does not stay beside a code it
    // does not belong to. No message is shown at this spot before the abort.
    if (!U_NotaEntradaRotinas::ValidaCFOPEntrada(cfop)) {
        if (descricao) {
            EditaItem();
            descricao->Clear();
        }
        throw data::Abort();
    }
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 6775*/ TIPO_NATUREZA, NOME, OPERACAO "));
    q.SQL.Add(QStringLiteral("  FROM NORVA_MAT.NATUREZA_OPERACAO"));
    q.SQL.Add(QStringLiteral(" WHERE CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO"));
    q.ParamByName(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).SetAsFloat(cfop);
    q.Open();
    if (q.IsEmpty()) recusa(QStringLiteral("CFOP inexistente !"));
    const QString tipo = q.FieldByName(QStringLiteral("TIPO_NATUREZA")).AsString();
    // The operation must suit the states of company and party. With a company in SP, a party in SP
    // needs DE, one in RJ needs FE and one in EX needs EI.
    if (numNota("EH_FRETE") == 0) {
        const QString ufEmpresa = strNota("UF_EMPRESA");
        const QString ufParte = strNota("UF_CLIENTE_FORNECEDOR");
        if (ufEmpresa == ufParte && tipo != QLatin1String("DE"))
            recusa(QStringLiteral("Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"));
        if (ufParte == QLatin1String("EX") && tipo != QLatin1String("EI"))
            recusa(QStringLiteral("Não pode utilizar esta CFOP, pois não é Exportação/Importação !"));
        // EX is left out because the test before it has already dealt with a foreign party.
        // Otherwise a correct EI operation would be refused here for not being FE.
        if (ufEmpresa != ufParte && tipo != QLatin1String("FE") && ufParte != QLatin1String("EX"))
            recusa(QStringLiteral("Não pode utilizar esta CFOP, pois não é Fora do Estado!"));
    }
    EditaItem();
    if (descricao) descricao->SetAsString(q.FieldByName(QStringLiteral("NOME")).AsString());

    const double empresa = numNota("CODIGO_EMPRESA");
    // Each box is ticked when the CFOP has an observation for its tax, type 3 for PIS and type 4
    // for COFINS, so a new CFOP replaces whatever was ticked before.
    cbPis->SetChecked(ExisteObservacaoImposto(empresa, cfop, 3));
    cbCofins->SetChecked(ExisteObservacaoImposto(empresa, cfop, 4));

    // Runs before RetornaOperacaoDief, and the code fetched there is what is finally written to
    // OPERACAO_ST_DIEF.
    configurarDief(q.FieldByName(QStringLiteral("OPERACAO")).AsString(), tipo, num("VALOR_ICMS_ST"));
    QString operacao;
    RetornaOperacaoDief(operacao);
    EditaItem();
    data::Field& dief = item.FieldByName(QStringLiteral("OPERACAO_ST_DIEF"));
    bool numerica = false;
    const double codigoDief = operacao.toDouble(&numerica);
    // The code is stored according to its form: empty clears the field, "12" goes in as the number
    // 12 and "1A" as text.
    if (operacao.isEmpty()) dief.Clear();
    else if (numerica) dief.SetAsFloat(codigoDief);
    else dief.SetAsString(operacao);

    Q_BaseCreditoCFOP.Close();
    Q_BaseCreditoCFOP.ParamByName(QStringLiteral("codigo_natureza_operacao")).SetAsFloat(cfop);
    Q_BaseCreditoCFOP.Open();
    const auto limpa = [&item](const char* f) {
        if (data::Field* x = item.FindField(QString::fromLatin1(f))) x->Clear();
    };
    const auto copia = [&item, this](const char* f) {
        if (data::Field* x = item.FindField(QString::fromLatin1(f)))
            x->SetAsVariant(Q_BaseCreditoCFOP.FieldByName(QString::fromLatin1(f)).AsVariant());
    };
    // Both base and type are required. The query also returns a row with only one of them, so an
    // empty result and a null in either column are tested alike.
    if (Q_BaseCreditoCFOP.IsEmpty() || Q_BaseCreditoCFOP.FieldByName(QStringLiteral("CODIGO_BASE_CREDITO")).IsNull() ||
        Q_BaseCreditoCFOP.FieldByName(QStringLiteral("CODIGO_TIPO_CREDITO")).IsNull()) {
        EditaItem();
        // All four fields are cleared before the refusal, so that no credit data of an earlier
        // CFOP stays with the new one.
        for (const char* f : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "DESCRICAO_TIPO_CREDITO"})
            limpa(f);
        ui::MessageDlg(QStringLiteral("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de "
                                      "Natureza de Operação, para o CFOP ") +
                           QString::number(cfop, 'f', 0) + QStringLiteral("! Por favor, verifique!"),
                       ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
    EditaItem();
    const bool mudouCfop = cfop != Cfop_Old;
    // A base already in the item is kept as long as the CFOP stays the same. Leaving the edit with
    // an unchanged 1102 fills in an empty base but does not overwrite one that is there, while
    // going from 1102 to 1556 replaces it.
    if (mudouCfop || item.FieldByName(QStringLiteral("CODIGO_BASE_CREDITO")).IsNull()) {
        copia("CODIGO_BASE_CREDITO");
        copia("DESCRICAO_BASE_CREDITO");
    }
    // Tested apart from the base, so an item that lacks only its type gets the type and keeps its
    // base.
    if (mudouCfop || item.FieldByName(QStringLiteral("CODIGO_TIPO_CREDITO")).IsNull()) {
        copia("CODIGO_TIPO_CREDITO");
        copia("DESCRICAO_TIPO_CREDITO");
    }
}

}  // namespace invoices
