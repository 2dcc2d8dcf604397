// Monophasic fuel ICMS of the item (situations ending in 02, 15, 53 and 61): an ad rem value per
// unit of the taxable quantity instead of a rate on a value. The ICMS tab is re-labelled, the
// "Tributação Monofásica" tab shown, the parameters loaded from the product's ICMS group or the
// fuel table, and the values computed; its four liberation boxes free a value for typing.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/ui/Color.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Enabled state and background change together, so a disabled control shows the menu colour and an
// enabled one the window colour. Edits that follow a liberation box go through porCaixa in
// HabilitaCamposMonofasico instead, because their state depends on the box as well as on the
// situation.
void cor(QWidget* w, bool on)
{
    w->setEnabled(on);
    ui::setColor(w, on ? ui::clWindow : ui::clMenu);
}

}  // namespace

// Builds the two group boxes of the tab and binds their controls to item fields by name. The edit
// handlers work in pairs: OnEnter keeps the field's value in an _Old member, and OnExit reads the
// new one and, for values that feed a calculation, compares the two. An edit added here needs both
// halves.
void TF_NotasEntradaDetalheItem::MontaMonofasica()
{
    GB_SujeitoRetencao = new QGroupBox(TabMonofasica);
    GB_SujeitoRetencao->setObjectName(QStringLiteral("GB_SujeitoRetencao"));
    ui::setCaption(GB_SujeitoRetencao, QStringLiteral("ICMS sujeito a Retenção"));
    ui::setBounds(GB_SujeitoRetencao, 4, 2, 256, 212);
    QGroupBox* g = GB_SujeitoRetencao;
    BEdt_qBCMonoReten = NovoEdit(g, "BEdt_qBCMonoReten", "QBCMONORETEN", 8, 16, 100, "Base Cálculo", 100);
    CkB_Libera_qBCMonoReten = NovaCaixa(g, "CkB_Libera_qBCMonoReten", "Liberada", "LIBERA_QBCMONORETEN", 116, 34, 80);
    Edt_PercentualDestino = NovoEdit(g, "Edt_PercentualDestino", "PERCENTUAL_DESTINO", 8, 58, 100, "Percentual Destino",
                                     110);
    BEdt_adRemICMSReten = NovoEdit(g, "BEdt_adRemICMSReten", "ADREMICMSRETEN", 130, 58, 100, "Valor ad rem", 100);
    Edt_vICMSMonoReten = NovoEdit(g, "Edt_vICMSMonoReten", "VICMSMONORETEN", 8, 100, 100, "Valor ICMS", 100);
    // Starts disabled because the value is normally computed; HabilitaCamposMonofasico opens it
    // when its liberation box is ticked.
    Edt_vICMSMonoReten->setEnabled(false);
    CkB_LiberavICMSMonoReten = NovaCaixa(g, "CkB_LiberavICMSMonoReten", "Liberado", "LIBERA_VICMSMONORETEN", 116, 118, 80);
    RdG_MotivoReducaoAdRem = new ui::DBRadioGroup(g, QStringLiteral("RdG_MotivoReducaoAdRem"),
                                                  QStringLiteral("Motivo Redução ad rem"));
    RdG_MotivoReducaoAdRem->SetItems({QStringLiteral("Transporte coletivo de passageiros"), QStringLiteral("Outros")});
    // Paired with the items by position: the first choice stores 1 and "Outros" stores 9, the same
    // 9 that CarregaParametrosMonofasico uses as its default reason.
    RdG_MotivoReducaoAdRem->Values = {QStringLiteral("1"), QStringLiteral("9")};
    RdG_MotivoReducaoAdRem->SetDataField(QStringLiteral("MOTREDADREM"));
    ui::setBounds(RdG_MotivoReducaoAdRem, 8, 138, 240, 70);
    // Created directly rather than through NovoEdit or NovaCaixa, so it is added to the list of
    // item controls by hand.
    itemControls_.push_back(RdG_MotivoReducaoAdRem);

    GB_RetidoAnteriormente = new QGroupBox(TabMonofasica);
    GB_RetidoAnteriormente->setObjectName(QStringLiteral("GB_RetidoAnteriormente"));
    ui::setCaption(GB_RetidoAnteriormente, QStringLiteral("ICMS Retido Anteriormente"));
    ui::setBounds(GB_RetidoAnteriormente, 264, 2, 256, 212);
    g = GB_RetidoAnteriormente;
    Edt_qBCMonoRet = NovoEdit(g, "Edt_qBCMonoRet", "QBCMONORET", 8, 16, 100, "Base Cálculo", 100);
    CkB_LiberaqBCMonoRet = NovaCaixa(g, "CkB_LiberaqBCMonoRet", "Liberada", "LIBERA_QBCMONORET", 116, 34, 80);
    Edt_adRemICMSRet = NovoEdit(g, "Edt_adRemICMSRet", "ADREMICMSRET", 8, 58, 100, "Valor ad rem", 100);
    Edt_vICMSMonoRet = NovoEdit(g, "Edt_vICMSMonoRet", "VICMSMONORET", 8, 100, 100, "Valor ICMS", 100);
    Edt_vICMSMonoRet->setEnabled(false);
    CkB_LiberavICMSMonoRet = NovaCaixa(g, "CkB_LiberavICMSMonoRet", "Liberado", "LIBERA_VICMSMONORET", 116, 118, 80);

    // One handler serves the four boxes and tells them apart by their data field, so renaming a
    // field here means changing CkB_Libera_qBCMonoRetenClick too.
    for (ui::DBCheckBox* c : {CkB_Libera_qBCMonoReten, CkB_LiberavICMSMonoReten, CkB_LiberaqBCMonoRet, CkB_LiberavICMSMonoRet})
        c->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::CkB_Libera_qBCMonoRetenClick);
    // The value on entry is the reference for the exit handler. Without it the exit would compare
    // with whatever an earlier visit left behind, and could skip a needed calculation or run a
    // needless one.
    BEdt_qBCMonoReten->OnEnter = [this](QObject*) { qBCMonoReten_Old = num("QBCMONORETEN"); };
    BEdt_qBCMonoReten->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::BEdt_qBCMonoRetenExit);
    BEdt_adRemICMSReten->OnEnter = [this](QObject*) { adRemICMSReten_Old = num("ADREMICMSRETEN"); };
    BEdt_adRemICMSReten->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::BEdt_adRemICMSRetenExit);
    Edt_qBCMonoRet->OnEnter = [this](QObject*) { qBCMonoRet_Old = num("QBCMONORET"); };
    Edt_qBCMonoRet->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::Edt_qBCMonoRetExit);
    Edt_adRemICMSRet->OnEnter = [this](QObject*) { adRemICMSRet_Old = num("ADREMICMSRET"); };
    Edt_adRemICMSRet->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::Edt_adRemICMSRetExit);
    Edt_vICMSMonoRet->OnEnter = [this](QObject*) { vICMSMonoRet_Old = num("VICMSMONORET"); };
    Edt_vICMSMonoRet->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::Edt_vICMSMonoRetExit);
    Edt_vICMSMonoReten->OnEnter = [this](QObject*) { vICMSMonoReten_Old = num("VICMSMONORETEN"); };
    Edt_vICMSMonoReten->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::Edt_vICMSMonoRetenExit);
    Edt_PercentualDestino->OnEnter = [this](QObject*) { PercentualDestino_Old = num("PERCENTUAL_DESTINO"); };
    Edt_PercentualDestino->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::Edt_PercentualDestinoExit);
}

// Compares the whole three-character code, leading 0 included, unlike the computation, which looks
// at the last two characters. The result drives the labels and V_TributacaoMonofasica, not the
// amounts.
bool TF_NotasEntradaDetalheItem::SituacaoMonofasica(const QString& Situacao)
{
    return Situacao == QLatin1String("002") || Situacao == QLatin1String("015") || Situacao == QLatin1String("053") ||
           Situacao == QLatin1String("061");
}

bool TF_NotasEntradaDetalheItem::ProdutoMonofasico()
{
    return U_NORVA::ProdutoTributacaoMonofasica(QStringLiteral("P"), RetornaSequencialProduto(num("CODIGO_MATERIAL"))) == 1;
}

// ---- set-up of the tabs ---------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::ConfiguraTributacaoMonofasica(bool Monofasica)
{
    // Two separate tests meet here: the argument, which the callers in this unit take from the
    // product, decides whether the tab shows and the controls are adjusted, while the item's
    // situation decides the labels. A monophasic product under an ordinary situation therefore
    // shows the tab with the ordinary captions.
    TabMonofasica->SetTabVisible(Monofasica);
    const QString sit = str("CODIGO_SITUACAO_TRIBUTARIA");
    V_TributacaoMonofasica = SituacaoMonofasica(sit);
    AjustaRotulosMonofasico(V_TributacaoMonofasica);
    if (Monofasica) HabilitaCamposMonofasico(sit.right(2));
}

void TF_NotasEntradaDetalheItem::AjustaRotulosMonofasico(bool Monofasica)
{
    // Labels are found by object name and a missing one is skipped silently, so renaming a label
    // in the form stops its caption from changing without any error. The captions are read as
    // UTF-8 because they carry accents.
    const auto rotulo = [this](const char* nome, const char* sim, const char* nao, bool m) {
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(nome))) l->setText(QString::fromUtf8(m ? sim : nao));
    };
    rotulo("Label24", "Valor ad rem", "Alíquota", Monofasica);
    rotulo("Label5", "Base ICMS Monofásico", "Base Cálculo", Monofasica);
    rotulo("Label12", "Valor ICMS", "Valor Imposto", Monofasica);
    if (auto* l = findChild<QLabel*>(QStringLiteral("Label25"))) l->setVisible(!Monofasica);
}

// Opens and closes controls for one situation. A non-monophasic item gets its ordinary ICMS edits
// back and the edits of this tab closed; endings 02, 15, 53 and 61 each open their own set;
// another monophasic ending leaves the controls as they are.
void TF_NotasEntradaDetalheItem::HabilitaCamposMonofasico(const QString& Codigo)
{
    // Taken from the item's current situation, not from the argument, so Codigo matters only when
    // the item itself is monophasic.
    const bool mono = U_NORVA::TributacaoMonofasica(str("CODIGO_SITUACAO_TRIBUTARIA"));
    bool numero = false;
    const int lido = Codigo.toInt(&numero);
    // Here -1 stands for a non-monophasic situation and 0 for an ending that is not a number;
    // neither matches a case below. The conversion drops the leading zero, so "02" becomes 2.
    const int c = mono ? (numero ? lido : 0) : -1;
    const bool c2 = c == 2, c15 = c == 15, c53 = c == 53, c61 = c == 61;
    const bool algum = c2 || c15 || c53 || c61;
    // An edit governed by its liberation box; in the group whose boxes are open it takes the
    // liberation look.
    const auto porCaixa = [](ui::DBEdit* e, ui::DBCheckBox* b, bool aparencia) {
        const bool on = b->Checked();
        e->setEnabled(on);
        if (aparencia) {
            ui::setColor(e, on ? kDigitavel : ui::clMenu);
            ui::setFontColor(e, on ? ui::clBlack : ui::clGray);
        } else {
            ui::setColor(e, on ? ui::clWindow : ui::clMenu);
        }
    };

    if (!mono) {
        cor(DBEdit4, true);
        for (QWidget* w : std::initializer_list<QWidget*>{DBEdit25, DBEdit26, DBEditbasedif, chkliberadifaliq,
                                                          Edt_AliquotaEstadoOrigem, DBEdit37})
            cor(w, true);
        // Must come after the loop above, which has just enabled DBEdit26. The box follows the
        // edit's effective state, which in Qt is still false while a parent widget is disabled.
        cor(chkLiberadaValorDesoneracao, DBEdit26->isEnabled());
        for (QWidget* w : std::initializer_list<QWidget*>{BEdt_qBCMonoReten, BEdt_adRemICMSReten, Edt_vICMSMonoReten,
                                                          Edt_PercentualDestino, RdG_MotivoReducaoAdRem, Edt_qBCMonoRet,
                                                          Edt_adRemICMSRet, Edt_vICMSMonoRet})
            cor(w, false);
        return;
    }
    if (!algum) return;
    // Ending 61 has no own base or value: CalculaIcmsMonofasico writes zero to both, so the base
    // edit and its liberation box are closed.
    if (c61) {
        cor(DBEdit4, false);
        cor(chkLiberadaBaseICMS, false);
        cor(Edt_ValorIcmsDestacadoNfe, false);
    }
    cor(DBEdit20, c15);
    cor(edtIcmsDiferido, c53);
    cor(DBEdit25, false);
    cor(DBEdit26, false);
    // For ending 15 the box keeps the state it already had; the other three endings close it.
    if (!c15) cor(chkLiberadaValorDesoneracao, false);
    for (QWidget* w : std::initializer_list<QWidget*>{DBEditbasedif, chkliberadifaliq, Edt_AliquotaEstadoOrigem, DBEdit37,
                                                      DBEdit45, Edt_ValorDiferencialAliquota})
        cor(w, false);
    // The retention group belongs to ending 15 and the previously retained group to 61, so under
    // 02 and 53 the boxes of both groups are closed.
    cor(CkB_Libera_qBCMonoReten, c15);
    cor(CkB_LiberavICMSMonoReten, c15);
    cor(BEdt_adRemICMSReten, c15);
    cor(Edt_PercentualDestino, c15);
    cor(RdG_MotivoReducaoAdRem, c15);
    cor(CkB_LiberaqBCMonoRet, c61);
    cor(CkB_LiberavICMSMonoRet, c61);
    cor(Edt_adRemICMSRet, c61);
    // Ending 02 uses neither group, so the four edits are closed even if a box is still ticked,
    // and the box-driven rules below are not reached.
    if (c2) {
        for (QWidget* w : std::initializer_list<QWidget*>{BEdt_qBCMonoReten, Edt_vICMSMonoReten, Edt_qBCMonoRet,
                                                          Edt_vICMSMonoRet})
            cor(w, false);
        return;
    }
    // The last argument only picks the colours; whether the edit opens depends on its box alone.
    // Under ending 15 a ticked box gives the kDigitavel background with black text, while under 53
    // or 61 the same box gives the plain window colour.
    porCaixa(BEdt_qBCMonoReten, CkB_Libera_qBCMonoReten, c15);
    porCaixa(Edt_vICMSMonoReten, CkB_LiberavICMSMonoReten, c15);
    porCaixa(Edt_qBCMonoRet, CkB_LiberaqBCMonoRet, c61);
    porCaixa(Edt_vICMSMonoRet, CkB_LiberavICMSMonoRet, c61);
}

// ---- parameters and computation -------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::CarregaParametrosMonofasico()
{
    const QString destino = U_NORVA::RetornaRegiaoCliente(numNota("CODIGO_CLIENTE"));
    const QString sit = str("CODIGO_SITUACAO_TRIBUTARIA");
    const QString codigo = sit.right(2);
    // These defaults stay in force when the group query finds no row: every parameter is zero and
    // the reason is 9.
    double retencao = 0, retido = 0, reducao = 0, aliquota = 0, motivo = 9, diferimento = 0, partilha = 0, mistura = 0;
    // This flag of the note picks the source: with 1 the parameters come from the product's ICMS
    // group for the customer's region and the item's situation, otherwise the fuel table is
    // consulted by entry date and the rest is read back from the item.
    if (numNota("SOLICITAR_BOLETIM_OCORRENCIA") == 1) {
        data::Query q;
        q.SQL.SetText(QStringLiteral(
            "select nvl(i.aliquota, 0) adrem_retencao, nvl(i.adremicmsret, 0) adrem_retido, nvl(i.reducao, 0) reducao,"
            "       i.aliquota, nvl(i.motredadrem, 9) motivo, nvl(i.icms_diferido, 0) diferimento,"
            "       nvl(i.aliquota_destino, 0) destino, nvl(pr.indice_mistura, 0) mistura"
            "  from norva_ven.item_grupo_icms i, norva_ven.produto pr, norva_mat.material ma"
            " where i.sequencial_grupo_icms = pr.sequencial_grupo_icms"
            "   and ma.codigo_material = pr.codigo_material"
            "   and pr.codigo_material = :codigo_material"
            "   and i.destino = :destino"
            "   and i.codigo_situacao_tributaria = :codigo_situacao_tributaria"));
        q.ParamByName(QStringLiteral("codigo_material")).SetAsString(str("CODIGO_MATERIAL"));
        q.ParamByName(QStringLiteral("destino")).SetAsString(destino);
        q.ParamByName(QStringLiteral("codigo_situacao_tributaria")).SetAsString(sit);
        q.Open();
        if (!q.IsEmpty()) {
            // Fields are read by position, so the order of the select list must match the indexes
            // below. The aliquota column has no nvl of its own, and a null there becomes 0 here.
            const auto n = [&q](int i) { return q.Fields(i).IsNull() ? 0.0 : q.Fields(i).AsFloat(); };
            retencao = n(0);
            retido = n(1);
            reducao = n(2);
            aliquota = n(3);
            motivo = n(4);
            diferimento = n(5);
            partilha = n(6);
            mistura = n(7);
        }
    } else {
        const data::DataSet* nota = Nota();
        const data::Field* entrada = nota ? nota->FindField(QStringLiteral("DATA_ENTRADA")) : nullptr;
        U_NORVA::RetornaAdRemCombustivel(aliquota, mistura, num("CODIGO_MATERIAL"),
                                         entrada && !entrada->IsNull() ? entrada->AsDateTime() : QDateTime());
        reducao = num("REDUCAO_ICMS");
        diferimento = num("ICMS_DIFERIDO");
        // A rate already on the item wins; the loaded one fills in only when the field is not
        // above zero. With 1.20 stored and 1.50 loaded, 1.20 stays; with 0 stored, 1.50 is used.
        retido = num("ADREMICMSRET") > 0 ? num("ADREMICMSRET") : aliquota;
        motivo = num("MOTREDADREM");
        partilha = num("PERCENTUAL_DESTINO");
        retencao = num("ADREMICMSRETEN");
    }
    ConfiguraTributacaoMonofasica(ProdutoMonofasico());
    // The tab has been refreshed by now, so an item that is merely being viewed still shows the
    // right controls. Writing goes on only in the Edit state.
    if (Item().State() != data::DataSetState::Edit) return;

    // Each branch zeroes the fields its situation does not use, so amounts from a previously
    // chosen situation do not stay on the item.
    const auto zera = [this](std::initializer_list<const char*> campos) {
        for (const char* f : campos) PoeValor(f, 0);
    };
    if (!U_NORVA::TributacaoMonofasica(sit)) {
        zera({"ICMS", "QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "PERCENTUAL_INDICE_MISTURA",
              "PERCENTUAL_DESTINO", "QBCMONORET", "ADREMICMSRET", "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF"});
        PoeValor("MOTREDADREM", 9);
    } else if (codigo == QLatin1String("02")) {
        PoeValor("ICMS", aliquota);
        PoeValor("MOTREDADREM", 9);
        zera({"QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "PERCENTUAL_INDICE_MISTURA", "PERCENTUAL_DESTINO",
              "QBCMONORET", "ADREMICMSRET", "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF"});
    } else if (codigo == QLatin1String("15")) {
        // The reduction is taken from the rate just loaded, never from the ICMS field, so loading
        // twice does not reduce twice. A rate of 1.50 with a reduction of 20 gives 1.50 - 0.30 =
        // 1.20. The retention rate on the next line is stored without the reduction.
        PoeValor("ICMS", Redonda(aliquota - aliquota * reducao / 100, 4));
        PoeValor("ADREMICMSRETEN", Redonda(retencao, 4));
        PoeValor("REDUCAO_ICMS", reducao);
        PoeValor("MOTREDADREM", motivo);
        PoeValor("PERCENTUAL_INDICE_MISTURA", mistura);
        PoeValor("PERCENTUAL_DESTINO", partilha);
        // The retention base and value are left out of this list on purpose of the boxes: a value
        // typed under a ticked box survives the reload, and CalculaIcmsMonofasico rewrites the
        // others.
        zera({"QBCMONORET", "ADREMICMSRET", "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF"});
    } else if (codigo == QLatin1String("53")) {
        // The rate goes in whole here; the reduction is stored beside it but not applied, and the
        // deferral is taken off later in CalculaIcmsMonofasico.
        PoeValor("ICMS", aliquota);
        PoeValor("REDUCAO_ICMS", reducao);
        PoeValor("ICMS_DIFERIDO", diferimento);
        PoeValor("MOTREDADREM", 9);
        zera({"PERCENTUAL_INDICE_MISTURA", "PERCENTUAL_DESTINO", "QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN",
              "QBCMONORET", "ADREMICMSRET", "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF"});
    } else if (codigo == QLatin1String("61")) {
        PoeValor("ICMS", 0);
        PoeValor("ADREMICMSRET", retido);
        PoeValor("MOTREDADREM", 9);
        zera({"PERCENTUAL_INDICE_MISTURA", "PERCENTUAL_DESTINO", "QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN",
              "VICMSMONOOP", "VICMSMONODIF"});
    }
}

// Computes the amounts from the converted quantity and the parameters already on the item; it does
// not load them. Amounts are written and then read back from the fields, so the order base, value,
// retention matters: each step must see either the fresh result or the figure typed under a
// liberation box.
void TF_NotasEntradaDetalheItem::CalculaIcmsMonofasico()
{
    const QString sit = str("CODIGO_SITUACAO_TRIBUTARIA");
    if (!U_NORVA::TributacaoMonofasica(sit) || str("CODIGO_MATERIAL").isEmpty()) return;
    const QString codigo = sit.right(2);
    ConfiguraTributacaoMonofasica(ProdutoMonofasico());
    const double Qt = ConverteQuantidadeTributavel(num("CODIGO_MATERIAL"));
    if (!U_NORVA::TributacaoMonofasica(sit)) return;
    const double mistura = num("PERCENTUAL_INDICE_MISTURA");
    // The retention base grosses the own base up by the blend index: 100 % leaves no divisor.
    if (codigo == QLatin1String("15") &&
        !RecusaDivisor(mistura, QStringLiteral("O índice de mistura deve ser menor que 100%. O ICMS monofásico não foi "
                                               "recalculado.")))
        return;

    PoeValor("BASE_DIFERENCIAL_ALIQUOTA", 0);
    PoeValor("VALOR_ICMS_DESTACADO_NFE", 0);
    // A ticked box means the amount was typed: it is not overwritten, but the lines below still
    // read it. With a freed base of 900 and an ad rem of 1.50, the ICMS becomes 1350.00 whatever
    // the quantity.
    const bool base = !chkLiberadaBaseICMS->Checked(), valor = !chkLiberadoICMS->Checked();
    if (codigo == QLatin1String("02")) {
        if (base) PoeValor("BASE_CALCULO_ICMS", Qt);
        if (valor) PoeValor("VALOR_ICMS_NFE", Redonda(num("ICMS") * num("BASE_CALCULO_ICMS"), 2));
    } else if (codigo == QLatin1String("15")) {
        // With a quantity of 1000 and a blend index of 20, the own base is 1000 - 200 = 800. The
        // retention base is then 0.20 * (800 / 0.80) = 200, so the two bases add up to the
        // quantity again.
        if (base) PoeValor("BASE_CALCULO_ICMS", Redonda(Qt - Qt * mistura / 100, 4));
        if (valor) PoeValor("VALOR_ICMS_NFE", Redonda(num("ICMS") * num("BASE_CALCULO_ICMS"), 2));
        if (!CkB_Libera_qBCMonoReten->Checked())
            PoeValor("QBCMONORETEN", Redonda(mistura / 100 * (num("BASE_CALCULO_ICMS") / (1 - mistura / 100)), 2));
        const bool retencao = !CkB_LiberavICMSMonoReten->Checked();
        if (retencao) PoeValor("VICMSMONORETEN", Redonda(num("ADREMICMSRETEN") * num("QBCMONORETEN"), 2));
        const double anp = num("CODIGO_PRODUTO_ANP");
        const double destino = num("PERCENTUAL_DESTINO");
        // The share multiplies the retention value written just above, so it applies only when
        // that value was recomputed. On a freed value each recalculation would shrink the typed
        // amount again. The product code is held as a double, which represents whole numbers of
        // this size exactly, so == is reliable.
        if (destino > 0 && (anp == 420102004 || anp == 420102005 || anp == 420105001) && retencao) {
            // A share above 2 is a percentage, up to 2 a fraction.
            const double d = destino > 2 ? 100 : 1;
            PoeValor("VICMSMONORETEN", Redonda(destino / d * num("VICMSMONORETEN"), 2));
        }
    } else if (codigo == QLatin1String("53")) {
        if (base) PoeValor("BASE_CALCULO_ICMS", Qt);
        // The operation and deferred values have no liberation box and are recomputed each time. A
        // base of 1000 at 1.50 gives 1500.00; a deferral of 40 takes off 600.00 and leaves 900.00
        // as the ICMS value.
        PoeValor("VICMSMONOOP", Redonda(num("ICMS") * num("BASE_CALCULO_ICMS"), 2));
        const double diferido = num("ICMS_DIFERIDO");
        PoeValor("VICMSMONODIF", diferido > 0 ? Redonda(num("VICMSMONOOP") * diferido / 100, 2) : 0.0);
        if (valor) PoeValor("VALOR_ICMS_NFE", Redonda(num("VICMSMONOOP") - num("VICMSMONODIF"), 2));
    } else if (codigo == QLatin1String("61")) {
        // Zeroed even when the base or value box is ticked, since for this ending the amounts live
        // in the previously retained fields.
        PoeValor("BASE_CALCULO_ICMS", 0);
        PoeValor("VALOR_ICMS_NFE", 0);
        if (!CkB_LiberaqBCMonoRet->Checked()) PoeValor("QBCMONORET", Qt);
        if (!CkB_LiberavICMSMonoRet->Checked())
            PoeValor("VICMSMONORET", Redonda(num("ADREMICMSRET") * num("QBCMONORET"), 2));
    }
}

// ---- the tab's boxes and edits --------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::CkB_Libera_qBCMonoRetenClick(QObject* Sender)
{
    auto* box = qobject_cast<ui::DBCheckBox*>(Sender);
    if (!box || !EmEdicao()) return;
    const QString campo = box->DataField().toUpper();
    ui::DBEdit* edit = campo == QLatin1String("LIBERA_QBCMONORETEN")     ? BEdt_qBCMonoReten
                       : campo == QLatin1String("LIBERA_VICMSMONORETEN") ? Edt_vICMSMonoReten
                       : campo == QLatin1String("LIBERA_QBCMONORET")     ? Edt_qBCMonoRet
                       : campo == QLatin1String("LIBERA_VICMSMONORET")   ? Edt_vICMSMonoRet
                                                                         : nullptr;
    if (!edit) return;
    const bool peloUsuario = CliquePeloUsuario(box);
    PoeValor(box->DataField().toLatin1().constData(), box->Checked() ? 1 : 0);
    // Without a situation the flag is still stored, but the edit is left untouched and nothing is
    // calculated.
    if (Item().FieldByName(QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA")).IsNull()) return;
    edit->SetReadOnly(false);
    U_NotaEntradaRotinas::AtualizaCampoLiberacao(edit, box);
    if (box->Checked()) {
        edit->setEnabled(true);
        // Focus moves only when the edit can take it, for instance not while its tab is hidden.
        if (ui::canFocus(edit)) SetActiveControl(edit);
    }
    if (peloUsuario) CalculaIcmsMonofasico();
}

// A changed base recalculates the retention value from it. The typed base itself survives only
// while its box is ticked, as the calculation otherwise writes it anew.
void TF_NotasEntradaDetalheItem::BEdt_qBCMonoRetenExit(QObject*)
{
    qBCMonoReten_New = num("QBCMONORETEN");
    if (qBCMonoReten_New != qBCMonoReten_Old) CalculaIcmsMonofasico();
}

// The calculation reads this rate but does not write it, so the typed rate stays and only the
// amounts follow.
void TF_NotasEntradaDetalheItem::BEdt_adRemICMSRetenExit(QObject*)
{
    adRemICMSReten_New = num("ADREMICMSRETEN");
    if (adRemICMSReten_New != adRemICMSReten_Old) CalculaIcmsMonofasico();
}

void TF_NotasEntradaDetalheItem::Edt_qBCMonoRetExit(QObject*)
{
    qBCMonoRet_New = num("QBCMONORET");
    if (qBCMonoRet_New != qBCMonoRet_Old) CalculaIcmsMonofasico();
}

void TF_NotasEntradaDetalheItem::Edt_adRemICMSRetExit(QObject*)
{
    adRemICMSRet_New = num("ADREMICMSRET");
    if (adRemICMSRet_New != adRemICMSRet_Old) CalculaIcmsMonofasico();
}

// Unlike the other edits, a new share reloads the parameters first and then calculates; the
// reverse order would compute the amounts from the old parameters.
void TF_NotasEntradaDetalheItem::Edt_PercentualDestinoExit(QObject*)
{
    PercentualDestino_New = num("PERCENTUAL_DESTINO");
    if (PercentualDestino_New == PercentualDestino_Old) return;
    CarregaParametrosMonofasico();
    CalculaIcmsMonofasico();
}

// The two retained values are results on which no other amount here depends, so leaving their
// edits only records the new figure.
void TF_NotasEntradaDetalheItem::Edt_vICMSMonoRetExit(QObject*) { vICMSMonoRet_New = num("VICMSMONORET"); }
void TF_NotasEntradaDetalheItem::Edt_vICMSMonoRetenExit(QObject*) { vICMSMonoReten_New = num("VICMSMONORETEN"); }

}  // namespace invoices
