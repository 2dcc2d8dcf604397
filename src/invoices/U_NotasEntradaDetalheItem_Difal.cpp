// The item's DIFAL: the rate-difference group of the ICMS tab (origin and internal rates, the
// difference, its base and value, computed by the database functions) and the DIFAL tab with
// the destination base, rates, the split between the states and the poverty fund.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace U_NotaEntradaRotinas;

// ---- shared builders of the tax units -----------------------------------------------------------

ui::DBEdit* TF_NotasEntradaDetalheItem::NovoEdit(QWidget* Pai, const char* Nome, const char* Campo, int l, int t, int w,
                                                 const char* Rotulo, int LarguraRotulo)
{
    // With a caption, t is the top of the label and the edit moves 16 down: t = 4 puts the label
    // at 4 and the edit at 20. Without one, the edit sits at t itself.
    if (Rotulo) {
        auto* x = new ui::Label(Pai, QStringLiteral("lbl_%1").arg(QLatin1String(Nome)), QString::fromUtf8(Rotulo));
        ui::setBounds(x, l, t, LarguraRotulo > 0 ? LarguraRotulo : w, 16);
        t += 16;
    }
    auto* e = new ui::DBEdit(Pai, QString::fromLatin1(Nome));
    e->SetDataField(QString::fromLatin1(Campo));
    ui::setBounds(e, l, t, w, 22);
    ui::setColor(e, kDigitavel);
    ui::setFontColor(e, ui::clBlack);
    itemControls_.push_back(e);
    return e;
}

// Binds the box to 1 and 0, the values cbxDifAliquotaClick also writes by hand. Like the edits, it
// joins itemControls_.
ui::DBCheckBox* TF_NotasEntradaDetalheItem::NovaCaixa(QWidget* Pai, const char* Nome, const char* Rotulo,
                                                      const char* Campo, int l, int t, int w)
{
    auto* c = new ui::DBCheckBox(Pai, QString::fromLatin1(Nome), QString::fromUtf8(Rotulo));
    c->SetDataField(QString::fromLatin1(Campo));
    c->ValueChecked = QStringLiteral("1");
    c->ValueUnchecked = QStringLiteral("0");
    ui::setBounds(c, l, t, w, 18);
    itemControls_.push_back(c);
    return c;
}

// Leaves the item alone when the field does not exist or already holds the text, so an unchanged
// value does not call EditaItem. Empty text is stored as NULL, and an empty text over a NULL
// counts as no change.
void TF_NotasEntradaDetalheItem::PoeTexto(const char* Campo, const QString& Valor)
{
    data::Field* f = Item().FindField(QString::fromLatin1(Campo));
    if (!f || (!f->IsNull() && f->AsString() == Valor) || (f->IsNull() && Valor.isEmpty())) return;
    // Must precede the write, which needs the item in edit state.
    EditaItem();
    if (Valor.isEmpty()) f->Clear();
    else f->SetAsString(Valor);
}

// Returns true when the calculation may go on, that is, below 100 %; from 100 % up it shows the
// message and returns false. The caller must stop on false, or its 1 - rate divisor would be zero
// or negative.
bool TF_NotasEntradaDetalheItem::RecusaDivisor(double Percentual, const QString& Mensagem)
{
    if (Percentual < 100) return true;
    ui::MessageDlg(Mensagem, ui::MsgDlgType::Error, ui::mbOK);
    return false;
}

// ---- layout ---------------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::MontaDifal()
{
    Edt_AliquotaEstadoOrigem = NovoEdit(GroupBox5, "Edt_AliquotaEstadoOrigem", "ALIQUOTA_ESTADO_ORIGEM", 6, 16, 78,
                                        "Alíq. Origem", 78);
    DBEditbasedif = NovoEdit(GroupBox5, "DBEditbasedif", "BASE_DIFERENCIAL_ALIQUOTA", 86, 58, 78, "Base DIFAL", 78);
    Edt_ValorDiferencialAliquota = NovoEdit(GroupBox5, "Edt_ValorDiferencialAliquota", "VALOR_DIFERENCIAL_ALIQUOTA", 6,
                                            100, 78, "Valor DIFAL", 78);
    // The value is a result of CalculaDiferencialAliquotaItem, so it is shown but not typed.
    Edt_ValorDiferencialAliquota->setEnabled(false);
    DBEdit45->setEnabled(false);
    cbxDifAliquota = NovaCaixa(GroupBox5, "cbxDifAliquota", "DIF(+)", "CREDITA_DIFERENCIAL_ALIQUOTA", 6, 166, 80);

    // Three columns 164 apart; labels of 156 leave a gap of 8 between them. Rows are 44 apart,
    // enough for the 16 of the label and the 22 of the edit.
    const int c1 = 8, c2 = 172, c3 = 336, w = 100, lw = 156;
    edtDifaBaseCalcUFTermino = NovoEdit(TabDifal, "edtDifaBaseCalcUFTermino", "DIFAL_BASE_ICMS_DESTINO", c1, 4, w,
                                        "Base Calc. UF Término", lw);
    edtDifaAliquotaUFDestino = NovoEdit(TabDifal, "edtDifaAliquotaUFDestino", "DIFAL_ALIQUOTA_ICMS_DESTINO", c2, 4, 60,
                                        "Alíquota UF Término", lw);
    edtAliquotaReducaoUfDest = NovoEdit(TabDifal, "edtAliquotaReducaoUfDest", "DIFAL_ALIQUOTA_REDUCAO_DESTINO", c3, 4, 60,
                                        "Alíq. Redução UF Término", lw);
    edtDifaPercentualPartilha = NovoEdit(TabDifal, "edtDifaPercentualPartilha", "DIFAL_PERCENTUAL_PARTILHA", c1, 48, 60,
                                         "Percentual Partilha", lw);
    edtDifaAliquotaInterEstadual = NovoEdit(TabDifal, "edtDifaAliquotaInterEstadual", "DIFAL_ALIQUOTA_INTERESTADUAL",
                                            c2, 48, 60, "Alíquota InterEstadual", lw);
    edtDifaPercentualPobreza = NovoEdit(TabDifal, "edtDifaPercentualPobreza", "DIFAL_PERCENTUAL_POBREZA", c3, 48, 60,
                                        "% Combate Pobreza", lw);
    edtDifaValorICMSInicio = NovoEdit(TabDifal, "edtDifaValorICMSInicio", "DIFAL_VALOR_ICMS_INICIO", c1, 92, w,
                                      "Valor ICMS Início", lw);
    edtDifaValorICMSDestino = NovoEdit(TabDifal, "edtDifaValorICMSDestino", "DIFAL_VALOR_ICMS_DESTINO", c2, 92, w,
                                       "Valor ICMS Término", lw);
    edtDifaValorCombatePobreza = NovoEdit(TabDifal, "edtDifaValorCombatePobreza", "DIFAL_VALOR_COMBATE_POBREZA", c3, 92,
                                          w, "Valor Combate Pobreza", lw);
    btnCalculoDifal = new ui::Button(TabDifal, QStringLiteral("btnCalculoDifal"), QStringLiteral("Calcular"));
    ui::setBounds(btnCalculoDifal, c1, 142, 90, 25);

    // The rate is remembered on entry so that the exit handler can tell a real change from a mere
    // pass through the edit. DBEdit37 works the same way with the internal rate.
    Edt_AliquotaEstadoOrigem->OnEnter = [this](QObject*) { aliq_estado_origem_old = num("ALIQUOTA_ESTADO_ORIGEM"); };
    Edt_AliquotaEstadoOrigem->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::Edt_AliquotaEstadoOrigemExit);
    DBEditbasedif->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEditbasedifExit);
    DBEdit37->OnEnter = [this](QObject*) { aliq_icms_interno_old = num("ALIQUOTA_ICMS_INTERNO"); };
    DBEdit37->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit37Exit);
    DBEdit45->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit45Exit);
    cbxDifAliquota->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::cbxDifAliquotaClick);
    edtDifaValorCombatePobreza->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::edtDifaValorCombatePobrezaExit);
    btnCalculoDifal->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::btnCalculoDifalClick);
    PageControl2->OnChange = [this](QObject*) {
        // OnChange fires for the other pages too, and focus is moved only if the edit can take it.
        if (PageControl2->ActivePage() == TabDifal && ui::canFocus(edtDifaBaseCalcUFTermino))
            SetActiveControl(edtDifaBaseCalcUFTermino);
    };
}

// ---- availability and the rate-difference group -----------------------------------------------

bool TF_NotasEntradaDetalheItem::DifalAplicavel()
{
    const QString cfop = str("CODIGO_NATUREZA_OPERACAO").trimmed();
    if (cfop.isEmpty() || (cfop.at(0) != QLatin1Char('2') && cfop.at(0) != QLatin1Char('3'))) return false;
    // A service taxed by the ISSQN owes the municipality, not the state's ICMS.
    return !cfop.endsWith(QLatin1String("933"));
}

void TF_NotasEntradaDetalheItem::HabilitaAbaDifal()
{
    const bool difal = DifalAplicavel();
    TabDifal->setEnabled(difal);
    TabDifal->SetTabVisible(difal);
}

// Refreshes DIFERENCIAL_ALIQUOTA from the two rates. It has to run before
// RecalculaDiferencialAliquota, whose calculation reads that field back from the item.
void TF_NotasEntradaDetalheItem::AtualizaDiferencialAliquota()
{
    if (!EmEdicao()) return;
    PoeValor("DIFERENCIAL_ALIQUOTA", CalculaDiferencialAliquota(num("ALIQUOTA_ESTADO_ORIGEM"), num("ALIQUOTA_ICMS_INTERNO")));
}

// Gathers the keys from item and invoice and returns the form of calculation without storing it;
// the callers write it to FORMA_CALCULO_DIFAL. Without an invoice or an entry date, an invalid
// date is passed on.
QString TF_NotasEntradaDetalheItem::FormaCalculoDifal()
{
    const data::DataSet* nota = Nota();
    const data::Field* entrada = nota ? nota->FindField(QStringLiteral("DATA_ENTRADA")) : nullptr;
    // The category and the establishment's nature are read as integers.
    return BuscaFormaCalculoDifal(
        str("CODIGO_SITUACAO_TRIBUTARIA"), strNota("UF_CLIENTE_FORNECEDOR"), strNota("UF_EMPRESA"),
        numNota("CODIGO_FORNECEDOR"), num("CODIGO_MATERIAL"), static_cast<int>(numNota("SEQUENCIAL_CATEGORIA_ENTRADA")),
        static_cast<int>(numNota("NATUREZA_ESTABELECIMENTO")), numNota("ENQUADRAMENTO"), num("ID_CLASSIFICACAO_FISCAL"),
        num("CODIGO_NATUREZA_OPERACAO"), entrada && !entrada->IsNull() ? entrada->AsDateTime() : QDateTime());
}

// Stores the form of calculation in every case, then has three outcomes: a code ending in 933
// zeroes value and base, an item without goods value or under single-phase taxation keeps its old
// figures, and the rest is computed. It does not check for edit state or missing keys;
// RecalculaDiferencialAliquota does that.
void TF_NotasEntradaDetalheItem::CalculaDiferencialAliquotaItem()
{
    const QString forma = FormaCalculoDifal();
    PoeTexto("FORMA_CALCULO_DIFAL", forma);
    if (str("CODIGO_NATUREZA_OPERACAO").trimmed().endsWith(QLatin1String("933"))) {
        PoeValor("VALOR_DIFERENCIAL_ALIQUOTA", 0);
        PoeValor("BASE_DIFERENCIAL_ALIQUOTA", 0);
        return;
    }
    if (!(num("VALOR_MERCADORIA") > 0) || V_TributacaoMonofasica) return;
    double valor = 0, base = 0;
    // The current base goes in together with the release flag, and the resulting base is written
    // back to the same field below, so each run starts from the previous result or from what was
    // typed.
    CalculaDifal(forma, valor, base, num("BASE_CALCULO_ICMS"), num("DIFERENCIAL_ALIQUOTA"), num("ALIQUOTA_ESTADO_ORIGEM"),
                 num("ALIQUOTA_ICMS_INTERNO"), chkliberadifaliq->Checked() ? 1 : 0, num("BASE_DIFERENCIAL_ALIQUOTA"));
    PoeValor("VALOR_DIFERENCIAL_ALIQUOTA", valor);
    PoeValor("BASE_DIFERENCIAL_ALIQUOTA", base);
}

// Makes the origin rate follow the item's ICMS rate, then refreshes the difference before the
// value that depends on it.
void TF_NotasEntradaDetalheItem::AcompanhaAliquotaOrigem()
{
    if (!EmEdicao() || !DifalAplicavel() || V_TributacaoMonofasica) return;
    PoeValor("ALIQUOTA_ESTADO_ORIGEM", num("ICMS"));
    // Old and new are set alike so that leaving the origin edit afterwards does not take this
    // copied rate for a typed change. The field is read back to compare what it really holds.
    aliq_estado_origem_old = aliq_estado_origem_new = num("ALIQUOTA_ESTADO_ORIGEM");
    AtualizaDiferencialAliquota();
    RecalculaDiferencialAliquota();
}

// The four fields tested are keys that FormaCalculoDifal sends to the look-up. While one is blank,
// the item keeps its present form, value and base.
void TF_NotasEntradaDetalheItem::RecalculaDiferencialAliquota()
{
    if (!EmEdicao()) return;
    for (const char* f : {"CODIGO_MATERIAL", "ID_CLASSIFICACAO_FISCAL", "CODIGO_NATUREZA_OPERACAO", "CODIGO_SITUACAO_TRIBUTARIA"})
        if (str(f).trimmed().isEmpty()) return;
    CalculaDiferencialAliquotaItem();
}

// ---- the DIFAL tab --------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::CalculaDifalPartilha()
{
    const auto E = [](double x) { return RedondaValores(x, 2); };
    const double destino = num("DIFAL_ALIQUOTA_ICMS_DESTINO");
    // A destination rate of 100 % leaves no share to gross up: nothing is written.
    if (!RecusaDivisor(destino, QStringLiteral("A alíquota da UF de término deve ser menor que 100%. O DIFAL não foi "
                                               "recalculado.")))
        return;

    // When the invoice asks for the occurrence bulletin, the form already stored on the item is
    // kept; otherwise it is looked up again.
    const QString forma = numNota("SOLICITAR_BOLETIM_OCORRENCIA") != 1 ? FormaCalculoDifal() : str("FORMA_CALCULO_DIFAL");
    PoeTexto("FORMA_CALCULO_DIFAL", forma);

    // A blank or non-positive share means everything goes to the destination state. Both
    // percentages are defaulted before being read below, so the calculation uses what the item
    // shows.
    if (!(num("DIFAL_PERCENTUAL_PARTILHA") > 0)) PoeValor("DIFAL_PERCENTUAL_PARTILHA", 100);
    if (!(num("DIFAL_PERCENTUAL_POBREZA") > 0)) PoeValor("DIFAL_PERCENTUAL_POBREZA", 0);
    const double interestadual = num("DIFAL_ALIQUOTA_INTERESTADUAL");
    const double partilha = num("DIFAL_PERCENTUAL_PARTILHA");
    const double pobreza = num("DIFAL_PERCENTUAL_POBREZA");
    // Without both rates there is no difference to split, so the three values are zeroed; the
    // destination base keeps its content.
    if (!(destino > 0) || !(interestadual > 0) || !(partilha > 0)) {
        PoeValor("DIFAL_VALOR_ICMS_INICIO", 0);
        PoeValor("DIFAL_VALOR_ICMS_DESTINO", 0);
        PoeValor("DIFAL_VALOR_COMBATE_POBREZA", 0);
        return;
    }
    // With no goods value the earlier results stay; only the form and the defaulted percentages
    // may have changed.
    if (!(num("VALOR_MERCADORIA") > 0)) return;

    const double Bs = num("BASE_CALCULO_ICMS");
    const double reducao = num("DIFAL_ALIQUOTA_REDUCAO_DESTINO");
    const double dif = CalculaDiferencialAliquota(destino, interestadual);
    // The base comes first because the value function takes it as its last argument.
    const double baseDif = CalculaBaseDifAliquota(forma, Bs, dif, interestadual, destino, 0, 0);
    double Q = CalculaValorDifAliquota(forma, Bs, dif, interestadual, destino, baseDif);
    // Tax already due at origin, deducted in the recalculations below: 1000 at 12 % gives 120.
    const double origem = E(Bs * interestadual / 100);

    if (forma == QLatin1String("U")) {
        PoeValor("DIFAL_BASE_ICMS_DESTINO", baseDif);
        // The reduction changes the tax but not the stored base. With base 1000, reduction 10 %,
        // destination 18 % and origin tax 120: 900 * 18 % = 162, less 120 leaves 42.
        if (reducao > 0) {
            const double base = num("DIFAL_BASE_ICMS_DESTINO");
            const double R = Redonda(base - base * reducao / 100, 2);
            Q = E(destino / 100 * R) - origem;
        }
        PoeValor("DIFAL_VALOR_ICMS_DESTINO", E(partilha / 100 * Q));
        PoeValor("DIFAL_VALOR_ICMS_INICIO", E((100 - partilha) / 100 * Q));
        // In this form the fund is charged on the unreduced destination base and comes on top of
        // the shares; it is not taken out of Q.
        PoeValor("DIFAL_VALOR_COMBATE_POBREZA", pobreza > 0 ? E(num("DIFAL_BASE_ICMS_DESTINO") * pobreza / 100) : 0.0);
        return;
    }
    // With neither reduction nor fund, the base and Q from the functions stand as they are.
    if (!(reducao > 0) && !(pobreza > 0)) {
        PoeValor("DIFAL_BASE_ICMS_DESTINO", baseDif);
    } else {
        // Removes the origin tax and grosses up by destination rate plus fund. With base 1000,
        // origin 12 %, destination 18 % and fund 2 %: 880 / 0.80 = 1100, 20 % of that is 220, less
        // 120 gives Q = 100. A 10 % reduction would turn 880 into 792 before the division.
        double R = RedondaValores(Bs - origem, 2);
        if (reducao > 0) R = RedondaValores(R - reducao * R / 100, 2);
        double F = (destino + pobreza) / 100;
        // Keeps the divisor positive: 99 % plus a 2 % fund would give a negative one, so the fund
        // is left out and F is 0.99.
        if (destino + pobreza >= 100 && destino < 100) F = destino / 100;
        PoeValor("DIFAL_BASE_ICMS_DESTINO", RedondaValores(R / (1 - F), 2));
        Q = RedondaValores(num("DIFAL_BASE_ICMS_DESTINO") * F, 2) - origem;
    }
    // The fund is taken on the item's ICMS base, not on the grossed-up one, and is deducted from Q
    // before the split: 2 % of 1000 is 20, so a Q of 100 leaves 80 to share.
    const double fundo = pobreza > 0 ? RedondaValores(Bs * pobreza / 100, 2) : 0.0;
    PoeValor("DIFAL_VALOR_COMBATE_POBREZA", fundo);
    const double destinoValor = RedondaValores((Q - fundo) * partilha / 100, 2);
    PoeValor("DIFAL_VALOR_ICMS_DESTINO", destinoValor);
    // The origin gets the remainder instead of its own percentage, so both shares add up to Q less
    // the fund whatever the rounding: 80 at 60 % gives 48 and 32.
    PoeValor("DIFAL_VALOR_ICMS_INICIO", RedondaValores((Q - fundo) - destinoValor, 2));
}

// ---- handlers -------------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::btnCalculoDifalClick(QObject*)
{
    const bool vazios = !(num("DIFAL_VALOR_ICMS_INICIO") > 0) && !(num("DIFAL_VALOR_ICMS_DESTINO") > 0) &&
                        !(num("DIFAL_VALOR_COMBATE_POBREZA") > 0);
    if (vazios ||
        ui::MessageDlg(QStringLiteral("Deseja recalcular o DIFAL? Os valores da aba DIFAL serão atualizados."),
                       ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes)
        CalculaDifalPartilha();
    // Stands outside the confirmation, so the re-evaluation also runs when the user declines the
    // recalculation. A released PIS or COFINS box passes false for its tax.
    if (numNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1 && num("VALOR_ICMS_DESTACADO_NFE") > 0)
        ReavaliaSituacao(false, false, false, false, false, true, false, !chkLiberadoPIS->Checked(),
                         !chkLiberadoCOFINS->Checked());
}

// Ticking opens the base for typing. Unticking recomputes value and base before locking the edit
// again. If the edit cannot take focus, it is locked whatever the tick and nothing is computed.
void TF_NotasEntradaDetalheItem::chkliberadifaliqClick(QObject*)
{
    if (!EmEdicao()) return;
    if (chkliberadifaliq->Checked() && ui::canFocus(DBEditbasedif)) {
        DBEditbasedif->SetReadOnly(false);
    } else {
        if (ui::canFocus(DBEditbasedif)) CalculaDiferencialAliquotaItem();
        DBEditbasedif->SetReadOnly(true);
    }
    ui::setColor(DBEditbasedif, ui::clBtnFace);
    AtualizaCampoLiberacao(DBEditbasedif, chkliberadifaliq);
}

// Has no comparison with an old value, so every exit from the base recomputes. The order matters:
// the difference first, then the value that uses it.
void TF_NotasEntradaDetalheItem::DBEditbasedifExit(QObject*)
{
    AtualizaDiferencialAliquota();
    RecalculaDiferencialAliquota();
}

void TF_NotasEntradaDetalheItem::DBEdit37Exit(QObject*)
{
    aliq_icms_interno_new = num("ALIQUOTA_ICMS_INTERNO");
    // Exact comparison works because both figures are read from the same field. Leaving without a
    // change thus keeps the base and value now on the item.
    if (aliq_icms_interno_new == aliq_icms_interno_old) return;
    AtualizaDiferencialAliquota();
    RecalculaDiferencialAliquota();
}

void TF_NotasEntradaDetalheItem::Edt_AliquotaEstadoOrigemExit(QObject*)
{
    aliq_estado_origem_new = num("ALIQUOTA_ESTADO_ORIGEM");
    if (aliq_estado_origem_new == aliq_estado_origem_old) return;
    AtualizaDiferencialAliquota();
    RecalculaDiferencialAliquota();
}

void TF_NotasEntradaDetalheItem::DBEdit45Exit(QObject*) { Valor_Unitario(this); }

// The flag is written to the item before Valor_Unitario runs, so what is read from the item there
// already reflects the new tick.
void TF_NotasEntradaDetalheItem::cbxDifAliquotaClick(QObject*)
{
    if (!EmEdicao()) return;
    PoeValor("CREDITA_DIFERENCIAL_ALIQUOTA", cbxDifAliquota->Checked() ? 1 : 0);
    Valor_Unitario(this);
}

// A fund typed by hand does not recompute the split; it only triggers the re-evaluation, and only
// under the injunction and with a positive ICMS highlighted on the invoice.
void TF_NotasEntradaDetalheItem::edtDifaValorCombatePobrezaExit(QObject*)
{
    if (numNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") != 1 || !(num("VALOR_ICMS_DESTACADO_NFE") > 0)) return;
    ReavaliaSituacao(false, false, false, false, false, true, false, !chkLiberadoPIS->Checked(),
                     !chkLiberadoCOFINS->Checked());
}

}  // namespace invoices
