// The item's PIS/COFINS tab: the situation with the default rates from the fiscal
// classification or the situation, the credit base and type the CFOP allows, the base and rate
// exits, and the deduction of the highlighted ICMS and the poverty fund from the bases that a
// court injunction allows, with the highlighted-ICMS edit of the ICMS tab that feeds it.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Color.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace U_NotaEntradaRotinas;

// Creates the controls this tab adds in code, then wires its events. The buttons are created
// before the wiring because LigaF3 captures their pointers and the OnClick assignments need them.
void TF_NotasEntradaDetalheItem::MontaPisCofins()
{
    Edt_ValorIcmsDestacadoNfe = NovoEdit(TabSheet3, "Edt_ValorIcmsDestacadoNfe", "VALOR_ICMS_DESTACADO_NFE", 200, 134, 90,
                                         "ICMS Destacado Nota", 130);

    const auto botao = [](QWidget* p, const char* nome, int l, int t) {
        auto* b = new ui::SpeedButton(p, QString::fromLatin1(nome), QStringLiteral("..."), QString());
        ui::setBounds(b, l, t, 24, 22);
        return b;
    };
    b_base_credito = botao(TabSheet6, "b_base_credito", 60, 20);
    // The description moves right to make room for the button: it starts at 60 and is 24 wide, so
    // it ends at 84 and the text begins 4 pixels later at 88. The credit type works the same way:
    // 312 + 24 = 336, with the text at 340.
    DBText14->move(88, DBText14->y());
    DBText14->resize(166, DBText14->height());
    b_tipo_credito = botao(TabSheet6, "b_tipo_credito", 312, 20);
    DBText15->move(340, DBText15->y());
    DBText15->resize(180, DBText15->height());
    b_sit_pis_cofins = botao(TabSheet6, "b_sit_pis_cofins", 60, 62);
    DBText16 = new ui::DBText(TabSheet6, QStringLiteral("DBText16"));
    DBText16->SetDataField(QStringLiteral("DESCRICAO_SITUACAO_PIS_COFINS"));
    ui::setBounds(DBText16, 88, 64, 420, 20);
    itemControls_.push_back(DBText16);
    DBEdit55 = NovoEdit(TabSheet6, "DBEdit55", "CREDITO_PRESUMIDO_PIS_COFINS", 8, 172, 90, "Crédito Presumido", 120);

    // Each OnEnter in this block keeps the field's value before the user types, and the matching
    // exit compares against it. An edit that lost its entry handler would compare with the value
    // from an earlier visit.
    Edt_ValorIcmsDestacadoNfe->OnEnter = [this](QObject*) { Valor_Icms_Destacado_Nfe_Old = num("VALOR_ICMS_DESTACADO_NFE"); };
    Edt_ValorIcmsDestacadoNfe->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::Edt_ValorIcmsDestacadoNfeExit);
    DBEdit5->OnChange = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit5Change);
    Edt_BaseCalculoCofins->OnEnter = [this](QObject*) { Base_Calculo_Cofins_old = num("BASE_CALCULO_COFINS"); };
    Edt_BaseCalculoCofins->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::Edt_BaseCalculoCofinsExit);
    // DBEdit51Exit and DBEdit19Exit both compare with this snapshot to decide whether the
    // situation changed.
    DBEdit51->OnEnter = [this](QObject*) { sit_trib_pis_cofins_old = str("SITUACAO_TRIBUTARIA_PIS"); };
    DBEdit52->OnEnter = [this](QObject*) { base_pis_cofins_old = num("BASE_CALCULO_PIS"); };
    DBEdit52->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit52Exit);
    DBEdit53->OnEnter = [this](QObject*) { aliq_pis_old = num("ALIQUOTA_PERCENTUAL_PIS"); };
    DBEdit53->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit53Exit);
    DBEdit54->OnEnter = [this](QObject*) { aliq_cofins_old = num("ALIQUOTA_PERCENTUAL_COFINS"); };
    DBEdit54->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit54Exit);
    DBEdit49->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit49Exit);
    DBEdit50->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit50Exit);
    b_base_credito->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::b_base_creditoClick);
    b_tipo_credito->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::b_tipo_creditoClick);
    b_sit_pis_cofins->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::b_sit_pis_cofinsClick);
    LigaF3(DBEdit49, b_base_credito);
    LigaF3(DBEdit50, b_tipo_credito);
    LigaF3(DBEdit51, b_sit_pis_cofins);
}

// Ticks both credit boxes only when the situation's taxation type and its average-cost flag are
// both 1; for example, 1 and 0 leave both unticked. The boxes are also disabled, so the credit
// follows the situation and not the user. PIS and COFINS share one answer.
void TF_NotasEntradaDetalheItem::CreditoPisCofins(double Tipo, double IncideCusto)
{
    const bool credita = Tipo == 1 && IncideCusto == 1;
    cbPis->SetChecked(credita);
    cbCofins->SetChecked(credita);
    cbPis->setEnabled(false);
    cbCofins->setEnabled(false);
}

// ---- situation ------------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::DBEdit51Exit(QObject*)
{
    data::Query& item = Item();
    // An empty situation clears the description and aborts, so validation, rates and re-evaluation
    // are all skipped.
    if (DBEdit51->Text().isEmpty()) {
        PoeTexto("DESCRICAO_SITUACAO_PIS_COFINS", QString());
        throw data::Abort();
    }
    sit_trib_pis_cofins_new = str("SITUACAO_TRIBUTARIA_PIS");
    // The comparison drives the rest of the method. Only a changed situation resets the release
    // boxes, rebuilds the bases and replaces the rates, so leaving the edit without a change keeps
    // rates typed by hand.
    const bool mudou = sit_trib_pis_cofins_new != sit_trib_pis_cofins_old;
    if (mudou) {
        ReiniciaLiberacao(chkLiberadoPIS);
        ReiniciaLiberacao(chkLiberadoCOFINS);
    }
    // The release boxes are reset before this call because the validation receives them together
    // with the rate and value edits. On failure the tab is brought to the front before the edit
    // takes the focus, and Abort stops the rest of the exit.
    if (!ValidaSituacaoTributariaPisCofins(sit_trib_pis_cofins_new, false, DBEdit53, DBEdit56, DBEdit54, DBEdit57,
                                           chkLiberadoPIS, chkLiberadoCOFINS)) {
        PageControl2->SetActivePage(TabSheet6);
        SetActiveControl(DBEdit51);
        throw data::Abort();
    }
    // The description is written only when the item query carries that field. The lookup is
    // restricted to OPERACAO = 'E', the same filter as the search button uses.
    if (item.FindField(QStringLiteral("DESCRICAO_SITUACAO_PIS_COFINS")))
        PoeTexto("DESCRICAO_SITUACAO_PIS_COFINS",
                 U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"), QStringLiteral("Descricao"),
                                     QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), QStringLiteral(" OPERACAO = 'E' "),
                                     sit_trib_pis_cofins_new)
                     .toString());
    // Recomputes the PIS/COFINS bases only after a change, and each value only while its release
    // box is unticked. The boxes are read when the lambda runs, not when it is created, so every
    // call sees their current state.
    const auto reavalia = [this, mudou] {
        ReavaliaSituacao(false, false, false, false, false, mudou, false, !chkLiberadoPIS->Checked(),
                         !chkLiberadoCOFINS->Checked());
    };
    // This first pass still uses the rates already in the item. The lambda runs again below
    // whenever new rates are written, because the values are derived from them.
    reavalia();

    // The rates of the item's fiscal classification for its CFOP, situation and supplier kind.
    bool classificacao = false;
    data::Query q;
    q.SQL.SetText(QStringLiteral("select /*PRG #6775*/ id_classificacao_fiscal from norva_fis.classificacao_fiscal t"
                                 " where norva.so_numero(t.codigo_ncm) = :ncm"));
    q.ParamByName(QStringLiteral("ncm")).SetAsString(str("NCM"));
    q.Open();
    if (!q.IsEmpty()) {
        const double id = q.Fields(0).AsFloat();
        data::Query e;
        e.SQL.SetText(QStringLiteral("select /*PRG #6775*/ en.tipo_entidade from norva_ven.entidade en"
                                     "  join norva_mat.fornecedor f on f.id_entidade = en.id_entidade"
                                     " where f.codigo_fornecedor = :codigo_fornecedor"));
        // The item's own supplier wins; the invoice's supplier is used only when the item query
        // has no such field or the field is null.
        const data::Field* fornecedorItem = item.FindField(QStringLiteral("CODIGO_FORNECEDOR"));
        e.ParamByName(QStringLiteral("codigo_fornecedor"))
            .SetAsFloat(fornecedorItem && !fornecedorItem->IsNull() ? fornecedorItem->AsFloat()
                                                                    : numNota("CODIGO_FORNECEDOR"));
        e.Open();
        if (!e.IsEmpty()) {
            // True means the situation's defaults further down are skipped. With an unchanged
            // situation, finding the classification and the supplier's entity is enough; with a
            // changed one, a matching rate row is needed too.
            classificacao = true;
            if (mudou) {
                const bool juridica = e.Fields(0).AsString() == QLatin1String("J");
                data::Query r;
                // The table name cannot be a bound parameter, so it is put into the text, chosen
                // between two fixed literals. Kind 'J' reads the first table and any other kind
                // reads the _fisica one. The remaining values are bound.
                r.SQL.SetText(QStringLiteral("select /*PRG #6775*/ cf.aliquota_pis, cf.aliquota_cofins,"
                                             "       st.codigo_tipo_tributacao, st.incide_custo_medio"
                                             "  from %1 cf"
                                             "  join norva_mat.natureza_operacao op"
                                             "    on op.codigo_natureza_operacao = cf.codigo_natureza_operacao"
                                             "  left join norva_fis.situacao_tributaria_pis_cofins st"
                                             "    on st.codigo_situacao_pis_cofins = cf.codigo_situacao_pis_cofins"
                                             " where cf.id_classificacao_fiscal = :id"
                                             "   and op.codigo_natureza_operacao = :cfop"
                                             "   and cf.codigo_situacao_pis_cofins = :situacao"
                                             " order by op.codigo_natureza_operacao")
                                  .arg(juridica ? QLatin1String("norva_fis.classificacao_fiscal_pc")
                                                : QLatin1String("norva_fis.classificacao_fiscal_pc_fisica")));
                r.ParamByName(QStringLiteral("id")).SetAsFloat(id);
                r.ParamByName(QStringLiteral("cfop")).SetAsString(str("CODIGO_NATUREZA_OPERACAO"));
                r.ParamByName(QStringLiteral("situacao")).SetAsString(sit_trib_pis_cofins_new);
                r.Open();
                if (r.IsEmpty()) {
                    // No row for this CFOP and situation sends the item on to the situation's
                    // defaults below.
                    classificacao = false;
                } else {
                    // The situation is left-joined, so its two columns can be null. They then
                    // count as 0, and CreditoPisCofins(0, 0) leaves both credit boxes unticked.
                    const auto n = [&r](int i) { return r.Fields(i).IsNull() ? 0.0 : r.Fields(i).AsFloat(); };
                    CreditoPisCofins(n(2), n(3));
                    PoeValor("ALIQUOTA_PERCENTUAL_PIS", n(0));
                    PoeValor("ALIQUOTA_PERCENTUAL_COFINS", n(1));
                    // Runs again after both rates are in the item, so that the PIS and COFINS
                    // values use them. With a base of 1000 and a new rate of 2, the value becomes
                    // 20.
                    reavalia();
                }
            }
        }
    }
    if (classificacao) return;

    // The situation's defaults for the company's PIS/COFINS regime.
    data::Query s;
    // Joins one situation row with one company row, so a missing row on either side gives an empty
    // result. A company regime of 1, or a null one, selects the non-cumulative rates; any other
    // value selects the cumulative ones.
    s.SQL.SetText(QStringLiteral(
        "SELECT /*PRG #6775*/ S.CODIGO_TIPO_TRIBUTACAO, S.INCIDE_CUSTO_MEDIO,"
        "       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO"
        "            ELSE S.ALIQ_PIS_CUMULATIVO END ALIQ_PIS_DEFAULT,"
        "       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO"
        "            ELSE S.ALIQ_COFINS_CUMULATIVO END ALIQ_COFINS_DEFAULT,"
        "       NVL(S.POSSUI_EXCECAO_BASE_PIS_COFINS, 0) POSSUI_EXCECAO_BASE_PIS_COFINS,"
        "       NVL(S.DEDUZ_ICMS_BASE_PIS, 0) DEDUZ_ICMS_BASE_PIS, NVL(S.DEDUZ_ICMS_BASE_COFINS, 0) DEDUZ_ICMS_BASE_COFINS,"
        "       NVL(S.DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS, NVL(S.DEDUZ_FECP_BASE_COFINS, 0) DEDUZ_FECP_BASE_COFINS"
        "  FROM NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S, NORVA_FIS.EMPRESA E"
        " WHERE S.CODIGO_SITUACAO_PIS_COFINS = :situacao AND E.CODIGO_EMPRESA = :empresa"));
    s.ParamByName(QStringLiteral("situacao")).SetAsString(sit_trib_pis_cofins_new);
    s.ParamByName(QStringLiteral("empresa")).SetAsFloat(numNota("CODIGO_EMPRESA"));
    s.Open();
    // Without defaults the item keeps its rates, flags and credit boxes as they stand.
    if (s.IsEmpty()) return;
    const auto n = [&s](const char* f) {
        const data::Field& x = s.FieldByName(QString::fromLatin1(f));
        return x.IsNull() ? 0.0 : x.AsFloat();
    };
    CreditoPisCofins(n("CODIGO_TIPO_TRIBUTACAO"), n("INCIDE_CUSTO_MEDIO"));
    // Copies the situation's deduction flags to the item, where DeduzIcmsBasePisCofins reads them.
    // They have to be written before the last re-evaluation, or it would deduct by the previous
    // situation's flags. Fields the query lacks are skipped, since PoeValor looks them up with
    // FieldByName.
    for (const char* f : {"POSSUI_EXCECAO_BASE_PIS_COFINS", "DEDUZ_ICMS_BASE_PIS", "DEDUZ_ICMS_BASE_COFINS",
                          "DEDUZ_FECP_BASE_PIS", "DEDUZ_FECP_BASE_COFINS"})
        if (item.FindField(QString::fromLatin1(f))) PoeValor(f, n(f));
    // The credit and the deduction flags are refreshed on every pass that gets here, but the rates
    // only after a change, so typed rates survive.
    if (!mudou) return;
    PoeValor("ALIQUOTA_PERCENTUAL_PIS", n("ALIQ_PIS_DEFAULT"));
    PoeValor("ALIQUOTA_PERCENTUAL_COFINS", n("ALIQ_COFINS_DEFAULT"));
    reavalia();
}

void TF_NotasEntradaDetalheItem::b_sit_pis_cofinsClick(QObject*)
{
    SetActiveControl(DBEdit51);
    const QVariant escolha = Pesquisa5(
        QStringLiteral("select /*PRG #1757*/ s.codigo_situacao_pis_cofins \"Código\", s.descricao \"Descrição\""
                       "  from norva_fis.situacao_tributaria_pis_cofins s where s.operacao = 'E'"
                       " order by s.codigo_situacao_pis_cofins"),
        1);
    // A cancelled search gives an invalid or null value, and the item is then not even put into
    // edit mode.
    if (!escolha.isValid() || escolha.isNull()) return;
    EditaItem();
    Item().FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_PIS")).SetAsString(escolha.toString());
    // Writing the field does not validate it, so the exit handler is run by hand. The chosen code
    // then goes through the same checks and rate lookup as a typed one.
    DBEdit51Exit(b_sit_pis_cofins);
}

// ---- bases and rates ------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::CreditoPisCofinsDaSituacao()
{
    // Applies the credit of the situation shown in the edit. The callers run it after
    // ReavaliaSituacao, which sets the boxes from the CREDITA_ fields, so the situation has the
    // last word. A code that finds no row leaves the boxes alone.
    data::Query q;
    q.SQL.SetText(QStringLiteral("select /*PRG #6775*/ CODIGO_TIPO_TRIBUTACAO, INCIDE_CUSTO_MEDIO"
                                 " from NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS where CODIGO_SITUACAO_PIS_COFINS = :cst"));
    q.ParamByName(QStringLiteral("cst")).SetAsString(DBEdit51->Text());
    q.Open();
    if (!q.IsEmpty())
        CreditoPisCofins(q.Fields(0).IsNull() ? 0 : q.Fields(0).AsFloat(), q.Fields(1).IsNull() ? 0 : q.Fields(1).AsFloat());
}

// The PIS base affects both taxes here: a change resets both release boxes and both values are
// recomputed. The base flag stays false so that the typed base is not replaced by the merchandise
// total, but the injunction's deduction still runs when its conditions hold.
void TF_NotasEntradaDetalheItem::DBEdit52Exit(QObject*)
{
    base_pis_cofins_new = num("BASE_CALCULO_PIS");
    ReiniciaSeMudou(base_pis_cofins_old, base_pis_cofins_new, {chkLiberadoPIS, chkLiberadoCOFINS});
    ReavaliaSituacao(false, false, false, false, false, false, false, !chkLiberadoPIS->Checked(),
                     !chkLiberadoCOFINS->Checked());
    CreditoPisCofinsDaSituacao();
}

// A PIS rate concerns the PIS value alone, so only that release box is reset when it changes. The
// reset comes before the call because the flag passed on is read from the box.
void TF_NotasEntradaDetalheItem::DBEdit53Exit(QObject*)
{
    aliq_pis_new = num("ALIQUOTA_PERCENTUAL_PIS");
    ReiniciaSeMudou(aliq_pis_old, aliq_pis_new, {chkLiberadoPIS});
    ReavaliaSituacao(false, false, false, false, false, false, false, !chkLiberadoPIS->Checked());
    CreditoPisCofinsDaSituacao();
}

// The COFINS twin of DBEdit53Exit. The PIS value flag is passed as false, so a new COFINS rate
// leaves VALOR_PIS_NFE untouched.
void TF_NotasEntradaDetalheItem::DBEdit54Exit(QObject*)
{
    aliq_cofins_new = num("ALIQUOTA_PERCENTUAL_COFINS");
    ReiniciaSeMudou(aliq_cofins_old, aliq_cofins_new, {chkLiberadoCOFINS});
    ReavaliaSituacao(false, false, false, false, false, false, false, false, !chkLiberadoCOFINS->Checked());
    CreditoPisCofinsDaSituacao();
}

// A changed COFINS base resets only the COFINS release box, although both values are recomputed
// unless released. Unlike the PIS base, it does not reapply the situation's credit afterwards.
void TF_NotasEntradaDetalheItem::Edt_BaseCalculoCofinsExit(QObject*)
{
    Base_Calculo_Cofins_new = num("BASE_CALCULO_COFINS");
    ReiniciaSeMudou(Base_Calculo_Cofins_old, Base_Calculo_Cofins_new, {chkLiberadoCOFINS});
    ReavaliaSituacao(false, false, false, false, false, false, false, !chkLiberadoPIS->Checked(),
                     !chkLiberadoCOFINS->Checked());
}

// ---- credit base and type -------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::b_base_creditoClick(QObject*)
{
    SetActiveControl(DBEdit49);
    // The search dialog takes SQL text only: the CFOP goes in as a formatted number.
    const QVariant escolha = Pesquisa5(
        QStringLiteral("select /*PRG #6775*/ t.codigo_credito \"Código\", t.descricao \"Descrição\""
                       "  from norva_fis.base_credito_pis_cofins t, norva_fis.base_credito_cfop tc"
                       " where t.codigo_credito = tc.codigo_base_credito and tc.codigo_natureza_operacao = %1"
                       " order by t.codigo_credito")
            .arg(QString::number(num("CODIGO_NATUREZA_OPERACAO"), 'f', 0)),
        1);
    // A cancelled search leaves the current credit base in place.
    if (!escolha.isValid() || escolha.isNull()) return;
    EditaItem();
    Item().FieldByName(QStringLiteral("CODIGO_BASE_CREDITO")).SetAsVariant(escolha);
    // Runs the same check as a typed code. The list was already narrowed to the CFOP, but the exit
    // is what checks the code now stored in the item.
    DBEdit49Exit(b_base_credito);
}

// An empty credit base is accepted. A code the CFOP does not allow returns the focus to the edit,
// if it can take it, and aborts.
void TF_NotasEntradaDetalheItem::DBEdit49Exit(QObject*)
{
    if (DBEdit49->Text().isEmpty()) return;
    if (!ValidaBaseCreditoCFOP(DBText14, num("CODIGO_NATUREZA_OPERACAO"), num("CODIGO_BASE_CREDITO"))) {
        if (ui::canFocus(DBEdit49)) SetActiveControl(DBEdit49);
        throw data::Abort();
    }
}

void TF_NotasEntradaDetalheItem::b_tipo_creditoClick(QObject*)
{
    SetActiveControl(DBEdit50);
    // Lists only the credit types linked to the item's CFOP. The number is formatted with no
    // decimals, so 1102 goes into the text as 1102 and never in exponent form.
    const QVariant escolha = Pesquisa5(
        QStringLiteral("select /*PRG #1757*/ t.codigo_credito \"Código\", t.descricao \"Descrição\""
                       "  from norva_fis.tipo_credito_pis_cofins t, norva_fis.tipo_credito_cfop tc"
                       " where t.codigo_credito = tc.codigo_tipo_credito and tc.codigo_natureza_operacao = %1"
                       " order by t.codigo_credito")
            .arg(QString::number(num("CODIGO_NATUREZA_OPERACAO"), 'f', 0)),
        1);
    if (!escolha.isValid() || escolha.isNull()) return;
    EditaItem();
    Item().FieldByName(QStringLiteral("CODIGO_TIPO_CREDITO")).SetAsVariant(escolha);
    DBEdit50Exit(b_tipo_credito);
}

void TF_NotasEntradaDetalheItem::DBEdit50Exit(QObject*)
{
    // Tests the stored field rather than the text of the edit. A null code is valid and only
    // clears the description, so the text of a previous type does not stay on screen.
    if (Item().FieldByName(QStringLiteral("CODIGO_TIPO_CREDITO")).IsNull()) {
        PoeTexto("DESCRICAO_TIPO_CREDITO", QString());
        return;
    }
    if (!ValidaTipoCreditoCFOP(DBText15, num("CODIGO_NATUREZA_OPERACAO"), num("CODIGO_TIPO_CREDITO")))
        throw data::Abort();
}

// ---- the highlighted ICMS and the injunction's deduction ------------------------------------------

void TF_NotasEntradaDetalheItem::AtualizaIcmsDestacado()
{
    // The flag blocks re-entry: DBEdit5's change event leads here, and the re-evaluation below may
    // write item fields that fire it again. Outside edit mode, for a taxation type other than 1 or
    // under single-phase taxation, the highlighted value is not copied.
    if (AtualizandoIcmsDestacado || !EmEdicao() || V_CodigoTipoTributacao != 1 || V_TributacaoMonofasica) return;
    AtualizandoIcmsDestacado = true;
    try {
        // Must precede the re-evaluation, which reads the highlighted value to reduce the PIS and
        // COFINS bases.
        PoeValor("VALOR_ICMS_DESTACADO_NFE", num("VALOR_ICMS_NFE"));
        // The bases are rebuilt only when the invoice's injunction flag is 1, since only then does
        // the highlighted ICMS enter them.
        ReavaliaSituacao(false, false, false, false, false, numNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1, false,
                         !chkLiberadoPIS->Checked(), !chkLiberadoCOFINS->Checked());
    } catch (...) {
        // Clears the flag before passing the error on. If it stayed set, every later change would
        // be ignored by the guard above.
        AtualizandoIcmsDestacado = false;
        throw;
    }
    AtualizandoIcmsDestacado = false;
}

void TF_NotasEntradaDetalheItem::DBEdit5Change(QObject*) { AtualizaIcmsDestacado(); }

// Complements AtualizaIcmsDestacado: type 1 gets its value copied from the item's ICMS and stays
// locked, while the other types let the user type it. Single-phase taxation locks the field for
// every type.
void TF_NotasEntradaDetalheItem::HabilitaIcmsDestacado(int Tipo)
{
    const bool on = Tipo != 1 && !V_TributacaoMonofasica;
    Edt_ValorIcmsDestacadoNfe->setEnabled(on);
    Edt_ValorIcmsDestacadoNfe->SetReadOnly(!on);
    ui::setColor(Edt_ValorIcmsDestacadoNfe, on ? ui::clWindow : ui::clMenu);
    if (on) ui::setFontColor(Edt_ValorIcmsDestacadoNfe, ui::clBlack);
}

void TF_NotasEntradaDetalheItem::Edt_ValorIcmsDestacadoNfeExit(QObject*)
{
    Valor_Icms_Destacado_Nfe_New = num("VALOR_ICMS_DESTACADO_NFE");
    // An unchanged value skips the whole re-evaluation, unlike the base and rate exits, which
    // always run it.
    if (Valor_Icms_Destacado_Nfe_New == Valor_Icms_Destacado_Nfe_Old) return;
    ReavaliaSituacao(false, false, false, false, false, false, false, !chkLiberadoPIS->Checked(),
                     !chkLiberadoCOFINS->Checked());
}

// Sets both bases from the item's full total, less what each tax may deduct. It starts from the
// total and not from the current bases, so calling it repeatedly does not deduct twice.
void TF_NotasEntradaDetalheItem::DeduzIcmsBasePisCofins(double Mercadoria, double Despesas, double Desconto, double Extra)
{
    if (numNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") != 1) return;
    double icmsPis = 0, icmsCofins = 0, fecpPis = 0, fecpCofins = 0;
    // The item's own flags, copied from its situation, take precedence over the company's. Without
    // that exception the company row decides, and if it is not found all four flags stay 0 and
    // nothing is deducted.
    if (num("POSSUI_EXCECAO_BASE_PIS_COFINS") == 1) {
        icmsPis = num("DEDUZ_ICMS_BASE_PIS");
        icmsCofins = num("DEDUZ_ICMS_BASE_COFINS");
        fecpPis = num("DEDUZ_FECP_BASE_PIS");
        fecpCofins = num("DEDUZ_FECP_BASE_COFINS");
    } else {
        data::Query q;
        q.SQL.SetText(QStringLiteral("select /*PRG #6775*/ nvl(deduz_icms_pis, 0), nvl(deduz_icms_cofins, 0),"
                                     "       nvl(deduz_fecp_base_pis, 0), nvl(deduz_fecp_base_cofins, 0)"
                                     "  from norva_fis.empresa where codigo_empresa = :codigo_empresa"));
        q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(numNota("CODIGO_EMPRESA"));
        q.Open();
        if (!q.IsEmpty()) {
            icmsPis = q.Fields(0).AsFloat();
            icmsCofins = q.Fields(1).AsFloat();
            fecpPis = q.Fields(2).AsFloat();
            fecpCofins = q.Fields(3).AsFloat();
        }
    }
    // With goods 1000, expenses 50, discount 30 and no extra, T is 1020. A highlighted ICMS of 180
    // and a fund of 20 give a base of 840 when only the ICMS is deducted, and 820 when both are.
    const double T = Mercadoria + Despesas - Desconto + Extra;
    const double icms = num("VALOR_ICMS_DESTACADO_NFE"), fundo = num("DIFAL_VALOR_COMBATE_POBREZA");
    // Each tax has its own pair of flags, so the PIS and COFINS bases can differ after this point.
    PoeValor("BASE_CALCULO_PIS", T - (icmsPis == 1 ? icms : 0) - (fecpPis == 1 ? fundo : 0));
    PoeValor("BASE_CALCULO_COFINS", T - (icmsCofins == 1 ? icms : 0) - (fecpCofins == 1 ? fundo : 0));
}

}  // namespace invoices
