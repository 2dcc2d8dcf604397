// The item's tax situation: which tax edits are writable, which values are recomputed and
// which are forced to zero, decided again each time a tax field changes. Also the ICMS rate,
// reduction, box-quantity, IPI and ISS edits that feed it, the IPI situation and the panel
// order of the material group.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/U_NORVA.h"
#include "framework/C_PesquisaGlobal5.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {


void habilita(QWidget* w, bool on) { U_NotaEntradaRotinas::HabilitaCampoTributo(w, on); }

using Situacao = U_NotaEntradaRotinas::SituacaoTributaria;

// Every query passed here names its parameter codigo, and colunas is the number of columns it
// selects: 4 for the ICMS situation, 1 for the IPI and PIS/COFINS ones. Changing a select list
// means changing that number too.
Situacao leSituacao(const QString& sql, const QString& codigo, int colunas)
{
    return U_NotaEntradaRotinas::LeSituacaoTributaria(sql, QStringLiteral("codigo"), codigo, colunas);
}

}  // namespace

// Creates the remaining tax edits in code and connects the entry and exit handlers that lead to
// verifica_situacao. Each entry handler stores an old value that the field's exit compares with
// the new one.
void TF_NotasEntradaDetalheItem::MontaSituacaoTributaria()
{
    // Every edit made here is also added to itemControls_, together with its field name, so a new
    // edit should go through this lambda.
    auto edit = [this](QWidget* p, const char* name, const char* field, int l, int t, int w) {
        auto* e = new ui::DBEdit(p, QString::fromLatin1(name));
        e->SetDataField(QString::fromLatin1(field));
        ui::setBounds(e, l, t, w, 22);
        itemControls_.push_back(e);
        return e;
    };
    auto label = [](QWidget* p, const char* name, const char* caption, int l, int t, int w) {
        auto* x = new ui::Label(p, QString::fromLatin1(name), QString::fromUtf8(caption));
        ui::setBounds(x, l, t, w, 16);
    };
    label(TabSheet3, "Label49", "Diferimento", 200, 88, 80);
    edtIcmsDiferido = edit(TabSheet3, "edtIcmsDiferido", "ICMS_DIFERIDO", 200, 104, 60);
    label(GroupBox5, "Label50", "Diferença", 6, 58, 78);
    DBEdit45 = edit(GroupBox5, "DBEdit45", "DIFERENCIAL_ALIQUOTA", 6, 74, 78);
    label(GBAproveitamentoCreditoICMSST, "Label51", "Redução", 120, 60, 60);
    DbEdtAliquotaRedAproveitamentoICMSST = edit(GBAproveitamentoCreditoICMSST, "DbEdtAliquotaRedAproveitamentoICMSST",
                                                "ALIQUOTA_REDUCAO_ICMS_ST", 120, 76, 60);
    label(GBAproveitamentoCreditoICMSST, "Label52", "Anulação Proporcional", 8, 104, 130);
    DBEdtANULACAO_PROPORCIONAL =
        edit(GBAproveitamentoCreditoICMSST, "DBEdtANULACAO_PROPORCIONAL", "ANULACAO_PROPORCIONAL", 8, 120, 100);
    // This group and GBAproveitamentoCreditoICMSST are alternatives: step 10 of verifica_situacao
    // enables the one that fits the ICMS situation and disables the other.
    GBSemAproveitamentoCreditoICMSST = new QGroupBox(TabSheet4);
    GBSemAproveitamentoCreditoICMSST->setObjectName(QStringLiteral("GBSemAproveitamentoCreditoICMSST"));
    ui::setCaption(GBSemAproveitamentoCreditoICMSST, QStringLiteral("Sem Aproveitamento de Crédito"));
    ui::setBounds(GBSemAproveitamentoCreditoICMSST, 8, 78, 256, 118);
    QGroupBox* g = GBSemAproveitamentoCreditoICMSST;
    label(g, "Label53", "Base Cálculo", 8, 16, 90);
    DbEdtBaseCalculoSAproveitamentoICMSST = edit(g, "DbEdtBaseCalculoSAproveitamentoICMSST",
                                                 "BASE_CALCULO_ICMS_ST_RETIDO", 8, 32, 100);
    label(g, "Label54", "Alíquota", 120, 16, 60);
    DbEdtAliquotaSAproveitamentoICMSST = edit(g, "DbEdtAliquotaSAproveitamentoICMSST", "ALIQUOTA_ICMS_ST_RETIDO", 120,
                                              32, 60);
    label(g, "Label55", "Redução", 184, 16, 60);
    DbEdtAliquotaRedSAproveitamentoICMSST = edit(g, "DbEdtAliquotaRedSAproveitamentoICMSST",
                                                 "ALIQUOTA_RED_ICMS_ST_RETIDO", 184, 32, 60);
    label(g, "Label56", "Valor ICMS ST", 8, 60, 90);
    DbEdtValorSAproveitamentoICMSST = edit(g, "DbEdtValorSAproveitamentoICMSST", "VALOR_ICMS_ST_RETIDO", 8, 76, 100);
    SpeedButton11 = new ui::SpeedButton(TabSheet5, QStringLiteral("SpeedButton11"), QStringLiteral("..."), QString());
    ui::setBounds(SpeedButton11, 60, 20, 24, 22);

    DBEdit18->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit18Enter);
    DBEdit18->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit18Exit);
    DBEdit20->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit20Enter);
    DBEdit20->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit20Exit);
    DBEdit19->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit19Enter);
    DBEdit21->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit21Enter);
    DBEdit21->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit21Exit);
    DBEdit47->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit47Enter);
    DBEdit47->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit47Exit);
    DBEdit58->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit58Enter);
    DBEdit58->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit58Exit);
    DBEdit59->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit59Enter);
    DBEdit59->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit59Exit);
    DBEdit38->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit38Enter);
    LigaF3(DBEdit38, SpeedButton11);
    SpeedButton11->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::SpeedButton11Click);
    // Both ICMS-ST value edits share one exit, which looks at the retention format to decide
    // whether the retained value is copied.
    DbEdtValorAproveitamentoICMSST->OnExit =
        ui::method(this, &TF_NotasEntradaDetalheItem::DbEdtValorAproveitamentoICMSSTExit);
    DbEdtValorSAproveitamentoICMSST->OnExit =
        ui::method(this, &TF_NotasEntradaDetalheItem::DbEdtValorAproveitamentoICMSSTExit);
}

// Decides the whole tax state of the item again, and is reached through ReavaliaSituacao. The
// flags say which bases and values may be overwritten; rates, locks and credit boxes are decided
// on each run. The order matters: reductions and rates come before bases, bases before values, and
// the PIS/COFINS deduction between its base and its values. PoeValor skips unchanged values, so a
// run that alters nothing does not by itself mark the item as changed.
void TF_NotasEntradaDetalheItem::verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi,
                                                   const QString& situacao_pis_cofins, bool pergunta, bool atualiza_base,
                                                   bool atualiza_valor_imposto, bool atualiza_base_ipi,
                                                   bool atualiza_valor_ipi, bool atualiza_base_pis_cofins,
                                                   bool atualiza_base_iss, bool atualiza_valor_pis,
                                                   bool atualiza_valor_cofins, bool atualiza_valor_iss,
                                                   bool atualiza_valor_desoneracao)
{
    data::Query& item = Item();
    auto poe = [this](const char* campo, double v) { PoeValor(campo, v); };
    TF_NotasEntradaDetalhe* detalhe = Detalhe();
    // Without a detail form both settings count as 0, so neither the transfer nor the
    // special-regime branches apply.
    const double transferencia = detalhe ? detalhe->vnotaTransferenciaICMS : 0;
    const double regimeEspecial = detalhe ? detalhe->V_PossuiRegimeEspecial : 0;

    // 1. the three situations
    const Situacao icms = leSituacao(
        QStringLiteral("select /*PRG #6775*/ codigo_tipo_tributacao, substituicao_tributaria, codigo_tipo_reducao,"
                       " diferimento from NORVA_FIS.SITUACAO_TRIBUTARIA where codigo_situacao_tributaria = :codigo"),
        situacao_icms, 4);
    const Situacao ipi = leSituacao(
        QStringLiteral("select /*PRG #6775*/ codigo_tipo_tributacao from NORVA_FIS.SITUACAO_TRIBUTARIA_IPI"
                       " where codigo_situacao_ipi = :codigo"),
        situacao_ipi, 1);
    const Situacao pis = leSituacao(
        QStringLiteral("select /*PRG #6775*/ codigo_tipo_tributacao from NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"
                       " where codigo_situacao_pis_cofins = :codigo"),
        situacao_pis_cofins, 1);
    // Kept in members because the steps below and other methods of the form need them after this
    // call. They must be set before step 5 and step 7, which read them.
    V_Diferimento = static_cast<int>(icms.diferimento);
    V_CodigoTipoReducao = static_cast<int>(icms.reducao);
    V_CodigoSituacaoTributaria = situacao_icms;

    // 2.
    V_TributacaoMonofasica = situacao_icms == QLatin1String("002") || situacao_icms == QLatin1String("015") ||
                             situacao_icms == QLatin1String("053") || situacao_icms == QLatin1String("061");

    // 3. the CFOP kind
    if (!item.FieldByName(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).IsNull()) {
        data::Query q;
        q.SQL.SetText(QStringLiteral("select /*PRG #6775*/ TIPO_NATUREZA from NORVA_MAT.NATUREZA_OPERACAO"
                                     " where CODIGO_NATUREZA_OPERACAO = :cfop"));
        q.ParamByName(QStringLiteral("cfop")).SetAsFloat(num("CODIGO_NATUREZA_OPERACAO"));
        q.Open();
        // DBEdit37 opens only for a CFOP of kind "FE"; an unknown CFOP locks it. With a null CFOP
        // this block is skipped and the edit keeps its state.
        habilita(DBEdit37, !q.IsEmpty() && q.Fields(0).AsString() == QLatin1String("FE"));
    }
    // The rate difference is never typed here: RecalculaDiferencialAliquota is called after the
    // ICMS steps to bring it up to date.
    habilita(DBEdit45, false);

    // 4. the list-price value
    const double P = num("VALOR_UNITARIO_PAUTA") > 0
                         ? Redonda(num("VALOR_UNITARIO_PAUTA") * num("QUANTIDADE_CONVERSAO"), 2)
                         : 0.0;

    // 5.
    U_NORVA::HabilitaDiferimento(str("CODIGO_SITUACAO_TRIBUTARIA"), edtIcmsDiferido, V_Diferimento);

    // 6. the invoice's discount, expenses and freight apportioned to the item; an invoice whose
    // shares are all empty apportions nothing (instead of dividing by zero).
    const double mercadoria = num("VALOR_MERCADORIA");
    const double produtosServicos = numNota("TOTAL_PRODUTOS") + numNota("VALOR_SERVICO");
    // The item's percentage of products plus services. With goods of 200 on an invoice of 1000 it
    // is 20, so expenses of 50 add 10 to A and a discount of 30 puts 6 in D.
    const double parte = produtosServicos != 0 ? mercadoria * 100 / produtosServicos : 0.0;
    const double descontos = numNota("DESCONTOS");
    const double despesas = numNota("DESPESAS_ACESSORIAS");
    const double frete = numNota("FRETE");
    const double D = descontos > 0 ? descontos * parte / 100 : 0.0;
    double A = despesas > 0 ? despesas * parte / 100 : 0.0;
    // Freight is shared over the products alone, without the services. With 800 in products, the
    // same goods of 200 carry 25 percent, so a freight of 40 adds 10 and brings A to 20.
    if (frete > 0) {
        const double produtos = numNota("TOTAL_PRODUTOS");
        A += frete * (produtos != 0 ? mercadoria * 100 / produtos : 0.0) / 100;
    }

    // Reads the fields when it is called, so REDUCAO_ICMS has to be settled first. The list price
    // replaces the merchandise value only when the modality is 1 and a list price was entered.
    const auto baseIcms = [&]() {
        const double reducao = num("REDUCAO_ICMS");
        if (num("MODALIDADE_ICMS") == 1 && P > 0) {
            const double C = P + A - D;
            // With P 300, A 20 and D 6, C is 314, and a reduction of 10 percent leaves a base of
            // 282.60.
            return C - reducao * C / 100;
        }
        return (mercadoria + A - D) - reducao * (num("VALOR_TOTAL") + A - D) / 100;
    };
    // Takes the rate on the base and then removes the deferred share. A rate of 18 on 1000 gives
    // 180, and a deferral of 50 percent leaves 90. It must be called after the base and the rate
    // have been written.
    const auto valorIcms = [&]() {
        return num("ICMS") * num("BASE_CALCULO_ICMS") / 100 * (1 - num("ICMS_DIFERIDO") / 100);
    };
    // Evaluated before any ICMS field is written. A null or zero base is filled in even when the
    // caller did not ask for a new base.
    const bool baseVazia = item.FieldByName(QStringLiteral("BASE_CALCULO_ICMS")).IsNull() || num("BASE_CALCULO_ICMS") == 0;
    const bool transferenciaOuRegime = transferencia == 1 || regimeEspecial == 1;

    if (icms.tipo == 1) {
        // 7. taxed
        if (V_CodigoTipoReducao != 0) {
            habilita(DBEdit20, true);
        } else {
            habilita(DBEdit20, false);
            // Without a reduction type the old percentage must go before baseIcms reads it, or it
            // would still lower the base.
            poe("REDUCAO_ICMS", 0);
        }
        // Single-phase situations skip the ordinary base and value here and in step 8;
        // CalculaIcmsMonofasico handles them in the last step, once the other fields are settled.
        if (!V_TributacaoMonofasica) {
            // An empty base or an explicit request recomputes without asking. The question appears
            // only when the caller passed pergunta and there is a base that would otherwise be
            // kept.
            if (baseVazia || atualiza_base) {
                poe("BASE_CALCULO_ICMS", baseIcms());
            } else if (pergunta &&
                       ui::MessageDlg(QStringLiteral("Este item sofreu alterações que poderão refletir nos campos Base de "
                                                     "Cálculo de ICMS e Valor Imposto! Deseja reprocessar o valor destes "
                                                     "campos? "),
                                      ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes) {
                const double B = mercadoria + A - D;
                poe("BASE_CALCULO_ICMS", B - num("REDUCAO_ICMS") * B / 100);
            }
            // Comes after the base because the value is computed from the stored base. When the
            // release box is ticked the callers pass false, and the existing value stays.
            if (atualiza_valor_imposto) poe("VALOR_ICMS_NFE", valorIcms());
        }
    } else {
        // 8. not taxed
        habilita(DBEdit20, false);
        // Code 090 under a transfer or special regime is the one untaxed case that keeps a rate.
        // It is put back from aliq_New, which is why DBEdit18Exit updates that member before
        // re-evaluating.
        const bool aliquotaDigitada = transferenciaOuRegime && situacao_icms == QLatin1String("090");
        if (aliquotaDigitada) {
            poe("ICMS", aliq_New);
            habilita(DBEdit4, true);
            habilita(DBEdit18, true);
        } else {
            poe("ICMS", 0);
        }
        // Cleared before baseIcms runs, so an untaxed item gets its base without reduction.
        poe("REDUCAO_ICMS", 0);
        if (!V_TributacaoMonofasica) {
            if (baseVazia || atualiza_base) poe("BASE_CALCULO_ICMS", baseIcms());
            if (!aliquotaDigitada) poe("VALOR_ICMS_NFE", 0);
            // Only the 090 case can give an amount here. For other codes the rate was set to 0 a
            // few lines above, so the formula yields 0.
            if (atualiza_valor_imposto && transferenciaOuRegime) poe("VALOR_ICMS_NFE", valorIcms());
        }
    }

    // 7.3 and 8.3: the rate difference follows the new ICMS values
    RecalculaDiferencialAliquota();

    // 9. IPI
    if (ipi.tipo == 1) {
        // Goods of 1000 with 50 of expenses and 30 of discount give a base of 1020, and an IPI
        // rate of 5 then gives 51. The value is computed second because it reads that base.
        if (atualiza_base_ipi) poe("BASE_CALCULO_IPI", mercadoria + A - D);
        if (atualiza_valor_ipi) poe("VALOR_IPI_NFE", num("IPI") * num("BASE_CALCULO_IPI") / 100);
    } else {
        // An untaxed situation drops the rate whatever the flags say. Its base follows a different
        // formula that also adds VALOR_IPI, so a change of situation needs the base recomputed as
        // well.
        poe("IPI", 0);
        if (atualiza_base_ipi) poe("BASE_CALCULO_IPI", num("VALOR_IPI") + mercadoria + A - D);
        if (atualiza_valor_ipi) poe("VALOR_IPI_NFE", 0);
    }

    // 10. ICMS-ST, with or without credit
    const bool comCredito = icms.st == 1;
    // The group box is switched together with its edits, so the panel for use with credit is
    // either fully open or fully closed.
    for (QWidget* w : std::initializer_list<QWidget*>{GBAproveitamentoCreditoICMSST, DbEdtBaseCalculoAproveitamentoICMSST,
                                                      DbEdtAliquotaAproveitamentoICMSST,
                                                      DbEdtAliquotaRedAproveitamentoICMSST,
                                                      DbEdtValorAproveitamentoICMSST, DBEdtANULACAO_PROPORCIONAL})
        habilita(w, comCredito);
    if (comCredito) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 GBSemAproveitamentoCreditoICMSST, DBLCBFormatoICMSST, DbEdtBaseCalculoSAproveitamentoICMSST,
                 DbEdtAliquotaSAproveitamentoICMSST, DbEdtAliquotaRedSAproveitamentoICMSST,
                 DbEdtValorSAproveitamentoICMSST})
            habilita(w, false);
        // Tested first because EditaItem followed by Clear would mark the item as changed even
        // when the format is already null.
        if (!item.FieldByName(QStringLiteral("FORMATO_ICMS_ST_RETIDO")).IsNull()) {
            EditaItem();
            item.FieldByName(QStringLiteral("FORMATO_ICMS_ST_RETIDO")).Clear();
        }
        // The fields of the group being closed are zeroed, so figures from the previous situation
        // do not stay in the item behind disabled edits. The other branch does the same for its
        // opposite group.
        poe("BASE_CALCULO_ICMS_ST_RETIDO", 0);
        poe("ALIQUOTA_ICMS_ST_RETIDO", 0);
        poe("ALIQUOTA_RED_ICMS_ST_RETIDO", 0);
    } else {
        poe("BASE_CALCULO_ICMS_ST", 0);
        poe("ALIQUOTA_ICMS_ST", 0);
        poe("ALIQUOTA_REDUCAO_ICMS_ST", 0);
        poe("ANULACAO_PROPORCIONAL", 0);
        for (QWidget* w : std::initializer_list<QWidget*>{GBSemAproveitamentoCreditoICMSST, DBLCBFormatoICMSST,
                                                          DbEdtValorSAproveitamentoICMSST})
            habilita(w, true);
        const data::Field& formato = item.FieldByName(QStringLiteral("FORMATO_ICMS_ST_RETIDO"));
        const int f = formato.IsNull() ? 0 : formato.AsInteger();
        // Formats 1 and 2 are the ones with figures to type. With another format, or none, only
        // the format list and its group stay enabled.
        const bool informado = f == 1 || f == 2;
        for (QWidget* w : std::initializer_list<QWidget*>{DbEdtBaseCalculoSAproveitamentoICMSST,
                                                          DbEdtAliquotaSAproveitamentoICMSST,
                                                          DbEdtAliquotaRedSAproveitamentoICMSST})
            habilita(w, informado);
        if (informado) {
            DbEdtValorSAproveitamentoICMSST->SetDataField(QStringLiteral("VALOR_ICMS_ST_RETIDO"));
            // Format 1 without a retained value also means no ICMS-ST value, so an old amount is
            // removed.
            if (f == 1 && num("VALOR_ICMS_ST_RETIDO") == 0) poe("VALOR_ICMS_ST", 0);
        } else {
            // Takes back the enabling done by the loop above for this one edit.
            habilita(DbEdtValorSAproveitamentoICMSST, false);
        }
    }

    // 11. PIS/COFINS bases, less the highlighted ICMS under an injunction
    if (atualiza_base_pis_cofins) {
        // Writes the full base first; the COFINS base then copies the PIS one, so both start
        // equal. The deduction must follow, because this would overwrite its result.
        poe("BASE_CALCULO_PIS", mercadoria + A - D);
        poe("BASE_CALCULO_COFINS", num("BASE_CALCULO_PIS"));
    }
    // Does not depend on the base flag: with a highlighted value present, the bases follow the
    // injunction's rules on every run. The method itself returns early when the invoice has no
    // injunction.
    if (num("VALOR_ICMS_DESTACADO_NFE") > 0) DeduzIcmsBasePisCofins(mercadoria, A, D, 0);

    // 12.
    if (pis.tipo == 1 || pis.tipo == 3) {
        // Types 1 and 3 have their values computed from the bases just settled, after any
        // deduction: a rate of 2 on a base of 840 gives 16.80. For other types this step leaves
        // the stored values alone.
        if (atualiza_valor_pis) poe("VALOR_PIS_NFE", num("ALIQUOTA_PERCENTUAL_PIS") * num("BASE_CALCULO_PIS") / 100);
        if (atualiza_valor_cofins)
            poe("VALOR_COFINS_NFE", num("ALIQUOTA_PERCENTUAL_COFINS") * num("BASE_CALCULO_COFINS") / 100);
    }

    // 13. ISS
    if (atualiza_base_iss) poe("BASE_CALCULO_ISS", mercadoria + A - D);
    if (atualiza_valor_iss) poe("VALOR_ISS", num("ALIQUOTA_ISS") * num("BASE_CALCULO_ISS") / 100);

    // 14. the credit boxes follow their flags, then their clicks run in this order
    const std::pair<ui::DBCheckBox*, const char*> creditos[] = {{cbIcms, "CREDITA_ICMS"},
                                                                {CBICMSST, "CREDITA_ICMS_ST"},
                                                                {cbIpi, "CREDITA_IPI"},
                                                                {cbPis, "CREDITA_PIS"},
                                                                {cbCofins, "CREDITA_COFINS"}};
    for (const auto& [box, campo] : creditos) {
        // Silences the box while it is set, so a handler attached to its signals does not run
        // while the remaining boxes still show old states. The blocker lasts for one turn of the
        // loop.
        const QSignalBlocker quieto(box);
        box->SetChecked(num(campo) == 1);
    }
    // The handlers are called directly, so they run on every pass, even for a box whose state did
    // not change. All five boxes already match their flags at this point.
    cbIcmsClick(cbIcms);
    CBICMSSTClick(CBICMSST);
    cbIpiClick(cbIpi);
    cbPisClick(cbPis);
    cbCofinsClick(cbCofins);

    // 15.
    sit_trib_Old = sit_trib_New;

    // 16. the exemption split
    const auto estado = item.State();
    if (atualiza_valor_desoneracao && regimeEspecial == 1 &&
        (estado == data::DataSetState::Edit || estado == data::DataSetState::Insert)) {
        // Both results start at 0 and are filled by the calculation. It has to run after the ICMS
        // steps because it takes the final base and rate, and its result replaces the
        // VALOR_ICMS_NFE they wrote.
        V_Valor_ICMS = 0;
        V_Valor_Desonerado = 0;
        if (num("ALIQUOTA_DESONERACAO") > 0) {
            U_NotaEntradaRotinas::CalculaDesoneracaoIcms(V_Valor_ICMS, V_Valor_Desonerado, num("BASE_CALCULO_ICMS"),
                                                         num("ICMS"), num("ALIQUOTA_DESONERACAO"));
            poe("VALOR_ICMS_NFE", V_Valor_ICMS);
            poe("VALOR_DESONERACAO", V_Valor_Desonerado);
        } else if (num("VALOR_DESONERACAO") > 0) {
            // Without an exemption rate, an amount left over from an earlier one is removed.
            poe("VALOR_DESONERACAO", 0);
        }
    }

    // 17.
    if (V_TributacaoMonofasica) CalculaIcmsMonofasico();
}

// Makes F3 in the edit act as a click on its search button, and does nothing while the button is
// disabled. Setting key to 0 marks the key as handled. The lambda keeps the raw button pointer, so
// the button must live as long as the edit can receive keys.
void TF_NotasEntradaDetalheItem::LigaF3(ui::DBEdit* Edit, ui::SpeedButton* Botao)
{
    Edit->OnKeyDown = [Botao](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3 || !Botao->isEnabled()) return;
        key = 0;
        Botao->Click();
    };
}

// The search form is created on first use and shared afterwards through the global pointer, with
// the application as its owner. Coluna counts from 1 and picks the column to return: the callers
// pass 1 when the code comes first in the select and 2 when it comes second. They treat an invalid
// or null result as no choice.
QVariant TF_NotasEntradaDetalheItem::Pesquisa5(const QString& Sql, int Coluna)
{
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    return framework::F_PesquisaGlobal5->Open(Sql, Coluna, 1, 1, framework::pgWordSearch, QString());
}

void TF_NotasEntradaDetalheItem::PoeValor(const char* Campo, double Valor)
{
    // The field must exist in the query; callers with optional fields test FindField first. Since
    // null counts as 0, writing 0 to a null field leaves it null, so code that checks for an empty
    // value has to accept both.
    data::Field& f = Item().FieldByName(QString::fromLatin1(Campo));
    // Writing an unchanged value (null counts as 0) would count as a change of the item.
    if ((f.IsNull() ? 0.0 : f.AsFloat()) == Valor) return;
    EditaItem();
    f.SetAsFloat(Valor);
}

// ---- the tax edits that feed it ---------------------------------------------------------------

void TF_NotasEntradaDetalheItem::ReiniciaSeMudou(double Old, double New, std::initializer_list<ui::DBCheckBox*> boxes)
{
    // The comparison is exact. Callers run this before ReavaliaSituacao because they derive its
    // flags from the boxes, and a reset made afterwards would come too late for that run.
    if (Old == New) return;
    for (ui::DBCheckBox* b : boxes) ReiniciaLiberacao(b);
}

// Fills in the three situation codes from the item, so a new code must already be in its field
// before this call. The flags are positional booleans: base before value for ICMS and IPI, then
// the PIS/COFINS and ISS bases, then the PIS, COFINS and ISS values, and last the exemption.
void TF_NotasEntradaDetalheItem::ReavaliaSituacao(bool pergunta, bool atualiza_base, bool atualiza_valor_imposto,
                                                  bool atualiza_base_ipi, bool atualiza_valor_ipi,
                                                  bool atualiza_base_pis_cofins, bool atualiza_base_iss,
                                                  bool atualiza_valor_pis, bool atualiza_valor_cofins,
                                                  bool atualiza_valor_iss, bool atualiza_valor_desoneracao)
{
    verifica_situacao(str("CODIGO_SITUACAO_TRIBUTARIA"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                      pergunta, atualiza_base, atualiza_valor_imposto, atualiza_base_ipi, atualiza_valor_ipi,
                      atualiza_base_pis_cofins, atualiza_base_iss, atualiza_valor_pis, atualiza_valor_cofins,
                      atualiza_valor_iss, atualiza_valor_desoneracao);
}

void TF_NotasEntradaDetalheItem::DBEdit18Enter(QObject*) { aliq_Old = num("ICMS"); }
// Recomputes the ICMS value but not the base, which does not depend on the rate. aliq_New is set
// before the re-evaluation because the 090 case writes it back to the item.
// AcompanhaAliquotaOrigem runs last and only after a real change.
void TF_NotasEntradaDetalheItem::DBEdit18Exit(QObject*)
{
    Valor_Unitario(this);
    aliq_New = num("ICMS");
    const bool mudou = aliq_New != aliq_Old;
    ReiniciaSeMudou(aliq_Old, aliq_New, {chkLiberadoICMS});
    ReavaliaSituacao(false, false, !chkLiberadoICMS->Checked());
    if (mudou) AcompanhaAliquotaOrigem();
}

void TF_NotasEntradaDetalheItem::DBEdit20Enter(QObject*) { aliq_red_Old = num("REDUCAO_ICMS"); }
void TF_NotasEntradaDetalheItem::DBEdit20Exit(QObject*)
{
    // The totals are refreshed first because the base formula in verifica_situacao reads
    // VALOR_TOTAL.
    Valor_Total_Item(this);
    Valor_Total(this);
    Valor_Unitario(this);
    aliq_red_New = num("REDUCAO_ICMS");
    ReiniciaSeMudou(aliq_red_Old, aliq_red_New, {chkLiberadoICMS});
    // A reduction alters the base as well as the value, so both are requested, each unless its own
    // release box is ticked.
    ReavaliaSituacao(false, !chkLiberadaBaseICMS->Checked(), !chkLiberadoICMS->Checked());
    // The exemption and the single-phase calculation below are repeated only when the reduction
    // really changed.
    if (aliq_red_New == aliq_red_Old) return;
    CalculaValorDesoneracao();
    if (V_TributacaoMonofasica) {
        // The parameters are loaded again before the calculation that follows them.
        CarregaParametrosMonofasico();
        CalculaIcmsMonofasico();
    }
}

void TF_NotasEntradaDetalheItem::DBEdit19Enter(QObject*) { qtde_caixas_Old = num("QUANTIDADE_CAIXA"); }
void TF_NotasEntradaDetalheItem::DBEdit19Exit(QObject*)
{
    qtde_caixas_New = num("QUANTIDADE_CAIXA");
    // Reacts only to a change from an earlier quantity above zero. Going from 0 to 10 is the first
    // entry and skips the block; going from 10 to 12 resets every release box and recomputes all
    // the taxes.
    if (qtde_caixas_New != qtde_caixas_Old && qtde_caixas_Old > 0) {
        for (ui::DBCheckBox* b :
             {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoCOFINS, chkLiberadoPIS, chkLiberadoISS})
            ReiniciaLiberacao(b);
        // The first flag allows the question about the ICMS base, which is asked only if that base
        // is not already being recomputed. The IPI, PIS/COFINS and ISS bases have no release box
        // in this call and are always rebuilt.
        ReavaliaSituacao(true, !chkLiberadaBaseICMS->Checked(), !chkLiberadoICMS->Checked(), true,
                         !chkLiberadoIPI->Checked(), true, true, !chkLiberadoPIS->Checked(),
                         !chkLiberadoCOFINS->Checked(), !chkLiberadoISS->Checked());
    }
    data::Query q;
    q.SQL.SetText(QStringLiteral("select /*PRG #6775*/ CODIGO_TIPO_TRIBUTACAO, INCIDE_CUSTO_MEDIO"
                                 " from NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS where CODIGO_SITUACAO_PIS_COFINS = :cst"));
    q.ParamByName(QStringLiteral("cst")).SetAsString(str("SITUACAO_TRIBUTARIA_PIS"));
    q.Open();
    // The credit boxes follow the situation again only if it differed from the snapshot at the
    // last visit to the situation edit. The rule is the one in CreditoPisCofins, both columns
    // equal to 1, but the boxes are not disabled here.
    if (!q.IsEmpty() && sit_trib_pis_cofins_new != sit_trib_pis_cofins_old) {
        const bool credita = q.Fields(0).AsFloat() == 1 && q.Fields(1).AsFloat() == 1;
        cbPis->SetChecked(credita);
        cbCofins->SetChecked(credita);
    }
}

void TF_NotasEntradaDetalheItem::DBEdit21Enter(QObject*) { aliq_IPI_Old = num("IPI"); }
// Only the IPI value depends on the rate, so the base flag stays false and a typed base is kept.
void TF_NotasEntradaDetalheItem::DBEdit21Exit(QObject*)
{
    aliq_IPI_New = num("IPI");
    ReiniciaSeMudou(aliq_IPI_Old, aliq_IPI_New, {chkLiberadoIPI});
    ReavaliaSituacao(false, false, false, false, !chkLiberadoIPI->Checked());
}

void TF_NotasEntradaDetalheItem::DBEdit47Enter(QObject*) { base_ipi_old = num("BASE_CALCULO_IPI"); }
// The typed base stands because the IPI base flag is false; only the value is worked out from it,
// unless it is released.
void TF_NotasEntradaDetalheItem::DBEdit47Exit(QObject*)
{
    base_ipi_New = num("BASE_CALCULO_IPI");
    ReiniciaSeMudou(base_ipi_old, base_ipi_New, {chkLiberadoIPI});
    ReavaliaSituacao(false, false, false, false, !chkLiberadoIPI->Checked());
}

void TF_NotasEntradaDetalheItem::DBEdit58Enter(QObject*) { base_iss_old = num("BASE_CALCULO_ISS"); }
// All flags before the tenth are false, so the run recomputes the ISS value and keeps the base
// just typed.
void TF_NotasEntradaDetalheItem::DBEdit58Exit(QObject*)
{
    base_iss_new = num("BASE_CALCULO_ISS");
    ReiniciaSeMudou(base_iss_old, base_iss_new, {chkLiberadoISS});
    ReavaliaSituacao(false, false, false, false, false, false, false, false, false, !chkLiberadoISS->Checked());
}

void TF_NotasEntradaDetalheItem::DBEdit59Enter(QObject*) { aliq_iss_old = num("ALIQUOTA_ISS"); }
// Same path as the ISS base: a new rate resets the ISS release box, and the value is then taken on
// the unchanged base. A rate of 5 on 200 gives 10.
void TF_NotasEntradaDetalheItem::DBEdit59Exit(QObject*)
{
    aliq_iss_new = num("ALIQUOTA_ISS");
    ReiniciaSeMudou(aliq_iss_old, aliq_iss_new, {chkLiberadoISS});
    ReavaliaSituacao(false, false, false, false, false, false, false, false, false, !chkLiberadoISS->Checked());
}

// ---- IPI situation ----------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::DBEdit38Enter(QObject*) { sitTribIPIOld = str("SITUACAO_TRIBUTARIA_IPI"); }

void TF_NotasEntradaDetalheItem::DBEdit38Exit(QObject*)
{
    data::Query& item = Item();
    sitTribIPINew = str("SITUACAO_TRIBUTARIA_IPI");
    // An empty IPI situation is not accepted. The description is cleared, only if it holds
    // something so the item is not touched needlessly, and Abort ends the exit.
    if (DBEdit38->Text().isEmpty()) {
        if (data::Field* d = item.FindField(QStringLiteral("DESCRICAO_SITUACAO_IPI")); d && !d->IsNull()) {
            EditaItem();
            d->Clear();
        }
        throw data::Abort();
    }
    const bool mudou = sitTribIPINew != sitTribIPIOld;
    // The reset has to come before the validation, which receives the box, and before the flags of
    // the final call are read from it.
    if (mudou) ReiniciaLiberacao(chkLiberadoIPI);
    // On failure the IPI tab is shown before the edit is focused, and the abort keeps the
    // description and the tax values from being updated.
    if (!U_NotaEntradaRotinas::ValidaSituacaoTributariaIPI(sitTribIPINew, false, DBEdit21, DBEdit48, chkLiberadoIPI)) {
        PageControl2->SetActivePage(TabSheet5);
        SetActiveControl(DBEdit38);
        throw data::Abort();
    }
    if (data::Field* d = item.FindField(QStringLiteral("DESCRICAO_SITUACAO_IPI"))) {
        EditaItem();
        d->SetAsString(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.SITUACAO_TRIBUTARIA_IPI"), QStringLiteral("DESCRICAO"),
                                           QStringLiteral("CODIGO_SITUACAO_IPI"), QString(), sitTribIPINew)
                           .toString());
    }
    // The base is rebuilt only when the situation changed, because taxed and untaxed situations
    // use different base formulas. Otherwise a typed base is kept and just the value is
    // recomputed.
    ReavaliaSituacao(false, false, false, mudou, !chkLiberadoIPI->Checked());
}

void TF_NotasEntradaDetalheItem::SpeedButton11Click(QObject*)
{
    SetActiveControl(DBEdit38);
    const QString sql = QStringLiteral(
        "select /*PRG #1757*/ Descricao \"Descrição\", Codigo_situacao_ipi \"Código\""
        "  from NORVA_FIS.Situacao_Tributaria_ipi where OPERACAO = 'E' order by Descricao");
    // The code is the second column of this select, hence 2. Swapping the columns without changing
    // it would store the description as the situation.
    const QVariant escolha = Pesquisa5(sql, 2);
    if (!escolha.isValid() || escolha.isNull()) return;
    EditaItem();
    Item().FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_IPI")).SetAsString(escolha.toString());
    // Passes the chosen code through the same validation and recalculation as a typed one.
    DBEdit38Exit(SpeedButton11);
}

// ---- ICMS-ST value and the panels -------------------------------------------------------------

void TF_NotasEntradaDetalheItem::DbEdtValorAproveitamentoICMSSTExit(QObject*)
{
    // Serves the value edits of both ICMS-ST groups. With retention format 1 or 2 the retained
    // value becomes the item's ICMS-ST value; with any other format, or none, VALOR_ICMS_ST stays
    // as it is.
    const data::Field& formato = Item().FieldByName(QStringLiteral("FORMATO_ICMS_ST_RETIDO"));
    const int f = formato.IsNull() ? 0 : formato.AsInteger();
    if (f == 1 || f == 2) {
        EditaItem();
        Item().FieldByName(QStringLiteral("VALOR_ICMS_ST")).SetAsFloat(num("VALOR_ICMS_ST_RETIDO"));
    }
    // Runs after the copy so that the unit value and DBEdit22's exit work from the updated item.
    Valor_Unitario(this);
    DBEdit22Exit(this);
}

// Places the manufacturer panel directly after the material code, or after the outgoing-invoice
// panel when the detail form works with returns of remittance notes. Without a detail form the
// extra panel is hidden.
void TF_NotasEntradaDetalheItem::PosicionaPaineisMaterial()
{
    TF_NotasEntradaDetalhe* d = Detalhe();
    const bool remessa = d && d->vRealizaApontamentoRetornoNotaRemessa == 1;
    const int depoisCodigo = pnlCodigoMaterial->x() + pnlCodigoMaterial->width();
    pnlNotaSaida->setVisible(remessa);
    if (remessa) {
        // The outgoing-invoice panel must move first, since its new position sets the next one. If
        // the code panel ends at 100 and this panel is 80 wide, the manufacturer starts at 180;
        // without it, at 100.
        pnlNotaSaida->move(depoisCodigo, pnlNotaSaida->y());
        pnlFabricante->move(pnlNotaSaida->x() + pnlNotaSaida->width(), pnlFabricante->y());
    } else {
        pnlFabricante->move(depoisCodigo, pnlFabricante->y());
    }
}

}  // namespace invoices
