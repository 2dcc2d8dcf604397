// The arrangement of the payment-modality form: which sub-tab, panels, options and account
// fields of the row's bank show for its payment-form code, and the favoured party, drawer and
// payer a new row starts with. Only what is named here changes: whatever a code does not
// touch keeps what an earlier row left in the same form.

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "framework/U_NORVA.h"

#include "platform/data/Query.h"
#include "platform/ui/Color.h"

#include <QAbstractButton>

#include <initializer_list>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Captions in the source hold accented letters as UTF-8, so they go through fromUtf8. Payment
// codes are plain digits and are compared as Latin-1 in em.
QString L(const char* s) { return QString::fromUtf8(s); }

// The match is exact text, so leading zeros count: "1" does not match "01". An empty code matches
// only a list that holds "".
bool em(const QString& c, std::initializer_list<const char*> codigos)
{
    for (const char* x : codigos)
        if (c == QLatin1String(x)) return true;
    return false;
}

// X becomes the active page of its control, the only one with a visible tab.
void mostra(ui::PageControl* pc, ui::TabSheet* x)
{
    // X must be a page of pc. It is skipped here, so its own tab is not hidden on the way. A
    // caller that wants a second tab beside X has to show it after this call, as the FGTS cases
    // do, or this loop hides it again.
    for (int i = 0; i < pc->PageCount(); ++i)
        if (pc->Pages(i) != x) pc->Pages(i)->SetTabVisible(false);
    x->SetTabVisible(true);
    pc->SetActivePage(x);
}

void visivel(QWidget* w, bool v)
{
    // Null is accepted because callers pass the results of findChild and of panel lookups, which
    // may come back empty.
    if (w) w->setVisible(v);
}

void habilita(std::initializer_list<QWidget*> ws, bool v)
{
    // Null entries are skipped, so one list can mix controls that a given bank may not have.
    for (QWidget* w : ws)
        if (w) w->setEnabled(v);
}

// The tax panels a row shows, the bank's others hidden, and the exercise caption.
void tributo(TAbaBanco& b, std::initializer_list<const char*> mostrados, const char* exercicio = nullptr)
{
    // Each panel is set on every call, shown or hidden, so nothing remains from an earlier code.
    // An empty list hides them all, and a word with no panel at this bank has no effect.
    for (auto& [palavra, p] : b.paineisTributo) {
        bool v = false;
        for (const char* m : mostrados) v = v || palavra == QLatin1String(m);
        p->setVisible(v);
    }
    // Without an exercise text the label keeps the one it had.
    if (exercicio && b.lblExercicio) b.lblExercicio->SetCaption(L(exercicio));
}

// These two panels do more than change the look: padroesFavorecido later reads whether they are
// hidden to decide which favoured-party fields a new row is given or loses.
void favorecido(TAbaBanco& b, bool nome, bool documento)
{
    b.favorecido->setVisible(nome);
    b.dadosFavorecido->setVisible(documento);
}

// The account fields: agency, its digit, account, its digit, with their labels.
void conta(TAbaBanco& b, bool v)
{
    habilita({b.agencia, b.digitoAgencia, b.conta, b.digitoConta}, v);
    for (ui::Label* l : b.rotulosConta) habilita({l}, v);
}

// The options of a group enabled for the codes listed with each; the others keep their state.
void opcoes(ui::RadioGroup* g, const QString& c, std::initializer_list<std::pair<std::initializer_list<int>, std::initializer_list<const char*>>> regras)
{
    // The indices count options from 1 while Button counts from 0, hence i - 1. A listed option is
    // both enabled and disabled here: with {{1, 6}, {"01"}}, code "01" enables buttons 0 and 5 and
    // any other code disables them. An index without a button is skipped.
    for (const auto& [indices, codigos] : regras)
        for (int i : indices)
            if (QAbstractButton* b = g->Button(i - 1)) b->setEnabled(em(c, codigos));
    g->update();
}

}  // namespace

// Runs in three steps that depend on each other: reset what is shared, arrange the bank's controls
// for the code, then fill the party fields from what the arrangement left visible.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraTelaModalidade()
{
    // Both start hidden even when there is no row to arrange. The bank's method shows them again
    // where its code calls for it, so they do not carry over from an earlier row.
    TabPix->SetTabVisible(false);
    pnlObservacao->setVisible(false);
    // All that follows reads fields of the current row, so it needs an open table.
    if (!MainTable || !MainTable->Active()) return;
    const double banco = campo("CODIGO_BANCO_MODALIDADE").AsFloat();
    const QString c = codigo();
    // The descriptor holds a pointer to the bank's own arrangement method, so a bank with an entry
    // needs no branch here. Bradesco takes this path only with the CNAB 240 layout; with another
    // layout the lookup gives null and the 237 branch below arranges the Pagfor pages.
    if (TAbaBanco* b = AbaBancoModalidade()) {
        (this->*(b->descritor->arruma))(c);
        // After the bank's method, since that may caption the credit page itself and the cheque
        // caption has to win.
        arrumaCheque(*b, c);
    } else if (banco == 237) arrumaPagfor(c, false);
    else if (banco == 41) MostraFormaLancamentoBanrisul(), AjustaCamposBanrisul();
    else if (banco == 422) MostraFormaLancamentoSafra(), AjustaCamposSafra();
    else if (banco == 637) MostraFormaLancamentoSofisa(), AjustaCamposSofisa();
    else if (banco == 756) MostraFormaLancamentoSicoob(), AjustaCamposSicoob();
    // Has to come after the arrangement, because it tests which tabs and panels are showing.
    padroesFavorecido();
    // Santander's and Bradesco's bar-code sheets start from the bar code; the database-list
    // banks follow their own layout choice.
    if (banco == 33 || banco == 237)
        if (TAbaContas* a = AbaContasModalidade(); a && a->aba->TabVisible()) AlternaCodBarraLinhaDigitavel(QStringLiteral("B"));
}

TAbaBanco* TF_Titulo_Pagar_Detalhe_Modalidade::AbaBancoModalidade()
{
    // Null means that no tab in this list serves the row: no open table, the Pagfor layout, or a
    // bank without an entry. Callers must test for it.
    if (!MainTable || !MainTable->Active()) return nullptr;
    const double banco = campo("CODIGO_BANCO_MODALIDADE").AsFloat();
    // Bradesco's built-in list is its CNAB 240 layout's; the Pagfor layout has a tab of its own.
    if (banco == 237 && leiaute_pagfor != "CNAB 240") return nullptr;
    for (TAbaBanco* b : AbasBanco)
        if (b->descritor->banco == banco) return b;
    return nullptr;
}

// A cheque pays no account: the credit page it shows is the cheque's, without the clearing
// channels (DOC, TED, PIX) of a credit.
void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaCheque(TAbaBanco& b, const QString& c)
{
    // Which codes are cheques is set per bank in its descriptor, since the same code can mean
    // different things at different banks.
    const bool cheque = b.descritor->cheques.contains(c);
    if (cheque) {
        const QString descricao = campo("DESCRICAO_MODALIDADE").AsString().trimmed();
        // The page takes the modality's own description, and a blank one falls back to a fixed
        // word so the tab is not left without a caption.
        b.credito->SetCaption(descricao.isEmpty() ? QStringLiteral("Cheque") : descricao);
        b.camaraCompensacao->setVisible(false);
    } else if (b.chequeNoCredito) {
        // Back from a cheque: the page is the credit's again.
        b.credito->SetCaption(L("Crédito em Conta"));
        b.camaraCompensacao->setVisible(true);
    }
    // Remembered for the next call, so the credit caption is restored once, on leaving a cheque.
    // Going cheque, "01", "03": the second call restores the page and the third leaves the caption
    // as the bank's method set it.
    b.chequeNoCredito = cheque;
}

namespace {

// The HSBC payment forms: the sheet and its caption, and which account fields are locked.
struct TFormaHSBC {
    const char* codigo;
    bool credito;   // TabSheet1, else TabSheet2
    const char* caption;
    // The first covers DBEdit7 and DBEdit9, the second DBEdit8 and DBEdit10, the third the service
    // radio group. These locks are applied just for forms on TabSheet1; inss is applied for either
    // sheet.
    bool agenciaTravada, contaTravada, servicoTravado, inss;
};
// Codes are unique here, and one that is absent leaves the HSBC pages as they are. Read a row as,
// for example, "02": credit sheet, agency free, account locked; "34" locks all three and shows the
// INSS panel.
const TFormaHSBC kFormasHSBC[] = {
    {"01", true, "Crédito em Conta Corrente", false, false, false, false},
    {"02", true, "Crédito Administrativo", false, true, false, false},
    {"03", true, "DOC - Documento de Ordem de Crédito", false, false, false, false},
    {"05", true, "Crédito em Conta Poupança", true, false, false, false},
    {"07", true, "Emissão de Cheque Salário", true, true, false, false},
    {"34", true, "Arrecadação de Tributos Federeais", true, true, true, true},
    {"30", false, "Liquidação de Títulos em Carteira de Cobrança no HSBC", false, false, false, false},
    {"31", false, "Liquidação de Títulos em Carteira em outros Bancos", false, false, false, false},
};

// A locked edit also takes the menu colour so the user can tell it from a free one; a radio group
// just stops accepting changes. Null or another kind of widget is ignored, as qobject_cast then
// gives null.
void trava(QWidget* w, bool travado)
{
    if (auto* e = qobject_cast<ui::DBEdit*>(w)) {
        e->SetReadOnly(travado);
        ui::setColor(e, travado ? ui::clMenu : ui::clWindow);
    } else if (auto* g = qobject_cast<ui::DBRadioGroup*>(w)) {
        g->SetReadOnly(travado);
    }
}

}  // namespace

// HSBC is arranged when the form shows: its one sheet for the code, the account fields locked
// as the payment form needs them.
void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaHSBC(const QString& c)
{
    const TFormaHSBC* f = nullptr;
    for (const TFormaHSBC& x : kFormasHSBC)
        if (c == QLatin1String(x.codigo)) f = &x;
    // An unlisted code returns before anything is touched.
    if (!f) return;
    PageControl3->setVisible(true);
    ui::TabSheet* folha = f->credito ? TabSheet1 : TabSheet2;
    folha->SetCaption(L(f->caption));
    mostra(PageControl3, folha);
    if (f->credito) {
        // The fields are looked up by object name inside TabSheet1, so renaming one in the form
        // would silently end its locking. Both branches of trava are used, so fields locked by an
        // earlier code are freed again.
        for (const char* n : {"DBEdit7", "DBEdit9"}) trava(TabSheet1->findChild<QWidget*>(QLatin1String(n)), f->agenciaTravada);
        for (const char* n : {"DBEdit8", "DBEdit10"}) trava(TabSheet1->findChild<QWidget*>(QLatin1String(n)), f->contaTravada);
        trava(TabSheet1->findChild<QWidget*>(QStringLiteral("VelmarDBRadioGroup12")), f->servicoTravado);
    }
    // Set for every listed form, so moving from "34" to "30" hides it again.
    visivel(TabSheet1->findChild<QWidget*>(QStringLiteral("pnlCodigoPagamentoINSSHSBC")), f->inss);
    // A title form whose supplier bank is already filled runs the supplier-bank handler on the 399
    // bar-code entry, so that sheet matches the bank without the user visiting the field.
    if (!f->credito && campo("CODIGO_BANCO_FORNECEDOR").AsFloat() > 0)
        for (TAbaCodBar& a : AbasCodBar)
            if (a.banco == 399) BancoFornecedorBoletoExit(a);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaBanco1(const QString& c)
{
    TAbaBanco& b = BB;
    // Matters for code "11" only: it decides between the tax tab with the FGTS panel and the plain
    // bar-code page.
    const bool fgts = campo("PAGAMENTO_FGTS").AsFloat() == 1;
    if (em(c, {"01", "02", "03", "04", "05", "10"})) {
        mostra(b.paginas, b.credito);
        favorecido(b, true, true);
    } else if (c == "11") {
        mostra(b.paginas, b.boleto);
        // Must follow mostra, which has just hidden this tab. The bar-code page stays the active
        // one and the tax tab is offered beside it.
        if (fgts) b.tributo->SetTabVisible(true);
        favorecido(b, true, false);
        // The list type is spelled out on both sides because a conditional expression cannot take
        // bare braces. The empty list hides all the tax panels.
        tributo(b, fgts ? std::initializer_list<const char*>{"FGTS"} : std::initializer_list<const char*>{});
        // Written each time such a row is arranged, new or not, replacing the purpose it held.
        if (!fgts) campo("FINALIDADE_DOC").SetAsString(QStringLiteral("98"));
    } else if (em(c, {"30", "31"})) {
        mostra(b.paginas, b.boleto);
        favorecido(b, true, true);
    } else if (em(c, {"16", "17", "18", "21", "22", "23", "24"})) {
        mostra(b.paginas, b.tributo);
        // With both panels hidden, padroesFavorecido clears the favoured party's name and document
        // from a new row.
        favorecido(b, false, false);
        if (c == "16") tributo(b, {"Exercicio", "Outras"}, "Exercício (DDMMAAAA)");
        else if (c == "17") tributo(b, {"Exercicio", "Outras"}, "Exercício (MMAAAA)");
        else if (c == "18") tributo(b, {"Exercicio", "Receita", "Outras"}, "Exercício (MMAAAA)");
        else if (c == "21") tributo(b, {"Exercicio", "IE"}, "Exercício (MMAAAA) / N° Parcela");
        else tributo(b, {"Exercicio", "Parcela", "Outras", "IE", "Divida"}, "Exercício (MMAAAA)");
    }
    // From here on the settings apply whichever branch ran, and each one sets both states. For
    // "02" the bank stays open and the account is locked; for "10" both are locked.
    habilita({b.bancoFornecedor}, c != "10");
    conta(b, !em(c, {"02", "10"}));
    if (QAbstractButton* o = b.tipoServico->Button(0)) o->setEnabled(c != "05");
    b.tipoServicoDup->setEnabled(!em(c, {"30", "31"}));
    pnlTipoServPagBB->setVisible(c != "04");
    b.pagamentoFgts->setVisible(c == "11");
}

void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaSantander(const QString& c)
{
    TAbaBanco& b = Santander;
    // The modality's description serves as the caption of the page shown, so each code names its
    // own page.
    QString texto = campo("DESCRICAO_MODALIDADE").AsString();
    PageControl1->SetActivePage(b.aba);
    auto* tipoConta = b.aba->findChild<QWidget*>(QStringLiteral("rgCamaraCompensacaoSantander"));
    auto* servico = b.tipoServico;
    const QString semCodigo = L("Tributos e Impostos SEM código de barras - ") + texto;
    if (em(c, {"01", "05", "10", "20", "35"})) {
        mostra(b.paginas, b.credito);
        b.credito->SetCaption(texto);
        favorecido(b, true, true);
        // Among the credit-page codes only "03" shows this group, and it must be hidden again for
        // the others because they share the page.
        visivel(tipoConta, false);
        visivel(servico, true);
    } else if (c == "03") {
        mostra(b.paginas, b.credito);
        b.credito->SetCaption(texto);
        favorecido(b, true, true);
        visivel(tipoConta, true);
        visivel(servico, true);
    } else if (c == "11") {
        mostra(b.paginas, b.contas);
        b.contas->SetCaption(texto);
        favorecido(b, true, true);
        campo("FINALIDADE_DOC").SetAsString(QStringLiteral("98"));
    } else if (em(c, {"16", "17", "18", "22", "23", "24"})) {
        mostra(b.paginas, b.tributo);
        b.tributo->SetCaption(semCodigo);
        favorecido(b, false, false);
        if (c == "16") tributo(b, {"Exercicio", "Outras", "Servico"}, "Exercício (\"DDMMAAAA\")");
        else if (c == "17") tributo(b, {"Exercicio", "Outras", "Servico"}, "Exercício (\"MMAAAA\")");
        else if (c == "18") tributo(b, {"Exercicio", "Receita", "Outras", "Servico"}, "Exercício (\"DDMMAAAA\")");
        else tributo(b, {"Exercicio", "Parcela", "IE", "Divida", "Servico"}, "Exercício (\"MMAAAA\")");
        // The reference is open for "16" and locked for "17". The other tax codes leave it as it
        // was.
        if (em(c, {"16", "17"})) habilita({b.lblReferencia, b.dbeReferencia}, c == "16");
    } else if (em(c, {"25", "26", "27"})) {
        mostra(b.paginas, b.ipva);
        b.ipva->SetCaption(semCodigo);
        favorecido(b, false, false);
    } else if (em(c, {"30", "31"})) {
        mostra(b.paginas, b.boleto);
        b.boleto->SetCaption(texto);
        favorecido(b, true, true);
    }
    // "35" uses the credit page too, but without the observation panel.
    pnlObservacao->setVisible(em(c, {"01", "03", "05", "10", "20"}));
    // The supplier's bank can be edited only when the title names no favoured party. When it names
    // one, padroesFavorecido copies that party's bank into a new row.
    const bool livre = c != "01" && Detalhe()->Lista()->Q_TituloPagar.FieldByName(QStringLiteral("CODIGO_FAVORECIDO")).AsFloat() == 0;
    habilita({b.bancoFornecedor, psqBancoSantander1}, livre);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaItau(const QString& c)
{
    TAbaBanco& b = Itau;
    if (em(c, {"01", "02", "03", "05", "06", "07", "10", "41", "43", "60"})) {
        mostra(b.paginas, b.credito);
        favorecido(b, true, true);
    } else if (em(c, {"13", "19", "28", "30", "31"})) {
        mostra(b.paginas, b.boleto);
        favorecido(b, true, true);
        // Set for the title codes only: shown for "30" and "31", hidden for "13", "19" and "28".
        pnlPagadorItau->setVisible(em(c, {"30", "31"}));
    } else if (em(c, {"16", "17", "18", "22"})) {
        // The tax sub-tab; the credit sub-tab's tab keeps its state.
        const bool credito = b.credito->TabVisible();
        mostra(b.paginas, b.tributo);
        // mostra has hidden this tab along with the others, so the state saved before the call is
        // put back.
        b.credito->SetTabVisible(credito);
        // The name stays and the document goes, so a new row keeps the favoured party's name and
        // loses its person type and document number.
        favorecido(b, true, false);
        if (c == "16") tributo(b, {"Exercicio", "Outras", "Codigo", "Referencia", "Servico"}, "Exercício (DDMMAAAA)");
        else if (c == "17") tributo(b, {"Exercicio", "Outras", "Servico"}, "Exercício (MMAAAA)");
        else if (c == "18") tributo(b, {"Exercicio", "Receita", "Outras", "Servico"}, "Exercício (DDMMAAAA)");
        else tributo(b, {"Exercicio", "Parcela", "IE", "Divida", "Honorario", "Servico"}, "Exercício (MMAAAA)");
    } else if (em(c, {"25", "27"})) {
        mostra(b.paginas, b.ipva);
        favorecido(b, true, false);
    } else if (em(c, {"45", "47"})) {
        // PIX: its tab joins the others; the active page stays.
        tbPIX->SetTabVisible(true);
        // The credit tab is not in this list and keeps its state.
        for (ui::TabSheet* t : {b.boleto, b.tributo, b.ipva}) t->SetTabVisible(false);
        const bool chave = c == "45";
        cxTipoChave->setEnabled(chave);
        memoChave->setEnabled(chave);
        memoQRCode->setEnabled(!chave);
        // The purpose comes from the third entry of the PIX group's values, counted from 0.
        campo("FINALIDADE_DOC").SetAsString(cxDBRG_itau_pix->Values.value(2));
    }
    if (em(c, {"01", "02", "03", "05", "06", "07", "10", "41", "43", "60"})) tbPIX->SetTabVisible(false);
    conta(b, !em(c, {"02", "10"}));
    // Every option from 1 to 9 is covered, so none keeps an earlier state. Code "60" appears in
    // the last rule alone and leaves just option 5 enabled; "16" leaves just option 4; the PIX
    // codes appear in none, which disables all nine.
    opcoes(b.tipoServico, c,
           {{{1, 6}, {"01", "02", "03", "05", "10", "41"}},
            {{2, 7, 8}, {"01", "02", "03", "10", "41"}},
            {{3, 9}, {"01", "02", "03", "05", "06", "07", "10", "13", "30", "31", "41", "43"}},
            {{4}, {"16", "17", "18", "19", "21", "22", "25", "27", "28", "29"}},
            {{5}, {"01", "02", "03", "10", "41", "60"}}});
    // "30" opens options 1 and 2, "28" opens option 3, and a credit code disables all three.
    opcoes(b.tipoServicoDup, c, {{{1, 2}, {"13", "30", "31"}}, {{3}, {"19", "28"}}});
}

void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaReal(const QString& c)
{
    TAbaBanco& b = Real;
    const bool fgts = campo("PAGAMENTO_FGTS").AsFloat() == 1;
    if (em(c, {"01", "02", "03", "10", "20", "41", "43"})) {
        mostra(b.paginas, b.credito);
        favorecido(b, true, true);
        // Codes "20", "41" and "43" share the credit page but leave these two panels as they were.
        if (em(c, {"01", "02", "03", "10"})) {
            visivel(b.paineisTributo["Exercicio"], false);
            visivel(b.paineisTributo["FGTS"], false);
        }
    } else if (c == "11") {
        mostra(b.paginas, b.boleto);
        // After mostra, which hides every tab but the bar-code one.
        if (fgts) b.tributo->SetTabVisible(true);
        favorecido(b, true, false);
        tributo(b, fgts ? std::initializer_list<const char*>{"FGTS"} : std::initializer_list<const char*>{});
        if (!fgts) campo("FINALIDADE_DOC").SetAsString(QStringLiteral("98"));
    } else if (em(c, {"30", "31"})) {
        mostra(b.paginas, b.boleto);
        favorecido(b, true, true);
    } else if (em(c, {"16", "17", "18", "19", "22", "23", "24"})) {
        mostra(b.paginas, b.tributo);
        favorecido(b, false, false);
        // Further down the chain, "19" passes no exercise text, as its only panel is the service
        // one; the label keeps its earlier caption.
        if (c == "16") tributo(b, {"Exercicio", "Outras", "Servico"}, "Exercício (\"DDMMAAAA\")");
        else if (c == "17") tributo(b, {"Exercicio", "Outras", "Servico"}, "Exercício (\"MMAAAA\")");
        else if (c == "18") tributo(b, {"Exercicio", "Receita", "Outras", "Servico"}, "Exercício (\"DDMMAAAA\")");
        else if (c == "19") tributo(b, {"Servico"});
        else tributo(b, {"Exercicio", "Parcela", "IE", "Divida", "Servico"}, "Exercício (\"MMAAAA\")");
        if (em(c, {"16", "17"})) habilita({b.lblReferencia, b.dbeReferencia}, c == "16");
    } else if (em(c, {"25", "26", "27"})) {
        mostra(b.paginas, b.ipva);
        favorecido(b, false, false);
    }
    // Hidden for "27" alone and shown for all other codes, even those that do not open the IPVA
    // page.
    pnlParcelaIpvaReal->setVisible(c != "27");
    habilita({b.bancoFornecedor, psqBancoReal1}, c != "01");
    // Narrower than conta: the agency and its digit are not touched, only the account and its
    // digit are locked.
    habilita({b.conta, b.digitoConta}, !em(c, {"02", "10"}));
    b.tipoServicoDup->setEnabled(!em(c, {"30", "31"}));
    b.pagamentoFgts->setVisible(c == "11");
}

// Codes are per bank: here "05", "06" and "07" are taxes, while "05" is a credit for several of
// the other banks. Lists must not be copied between these methods without checking.
void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaUnibanco(const QString& c)
{
    TAbaBanco& b = Unb;
    if (em(c, {"01", "02", "03", "04"})) {
        mostra(b.paginas, b.credito);
        favorecido(b, true, true);
    } else if (em(c, {"30", "31"})) {
        mostra(b.paginas, b.boleto);
        favorecido(b, true, true);
    } else if (em(c, {"05", "06", "07"})) {
        mostra(b.paginas, b.tributo);
        favorecido(b, true, false);
        if (c == "05") tributo(b, {"Exercicio", "Receita", "Outras", "Servico"}, "Exercício (AAAAMMDD)");
        else if (c == "06") tributo(b, {"Exercicio", "Outras", "Servico"}, "Exercício (AAAAMMDD)");
        else tributo(b, {"Exercicio", "Outras", "Servico", "Documento"}, "Exercício (AAAAMM)");
        // Locked for "05" and open for "06" and "07"; codes outside the tax group do not change
        // it.
        habilita({b.lblReferencia, b.dbeReferencia}, c != "05");
    }
    // Repeated outside the tax branch so that the panel is also hidden for codes that never reach
    // tributo.
    visivel(b.paineisTributo["Receita"], c == "05");
    psqCodPagGPSUnb->setVisible(c == "07");
    // Button counts from 0, so this is the third clearing option, open for "01" alone.
    if (QAbstractButton* o = b.camaraCompensacao->Button(2)) o->setEnabled(c == "01");
    // Options 5 and 6 are also open while the row has no code yet, which is what the empty entry
    // stands for. Code "03" matches neither rule and disables all six.
    opcoes(b.tipoServico, c, {{{1, 2, 3, 4}, {"01", "02"}}, {{5, 6}, {"04", ""}}});
}

// AbaBancoModalidade leads here only for the CNAB 240 layout; arrumaPagfor handles the other one
// on separate pages.
void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaBradesco(const QString& c)
{
    TAbaBanco& b = Bradesco;
    if (em(c, {"01", "02", "03", "04", "05", "10", "41", "43"})) {
        mostra(b.paginas, b.credito);
        favorecido(b, true, true);
    } else if (c == "11") {
        // Once this page is showing, ConfiguraTelaModalidade may go on to switch its entry to the
        // bar code, so it has to be arranged first.
        mostra(b.paginas, b.contas);
        favorecido(b, true, true);
    } else if (em(c, {"19", "30", "31"})) {
        mostra(b.paginas, b.boleto);
        favorecido(b, true, true);
    } else if (em(c, {"16", "17", "18", "22"})) {
        mostra(b.paginas, b.tributo);
        favorecido(b, true, false);
        if (c == "16") tributo(b, {"Exercicio", "Outras", "Codigo", "Referencia", "Servico"}, "Exercício (DDMMAAAA)");
        else if (c == "17") tributo(b, {"Exercicio", "Outras", "Servico"}, "Exercício (MMAAAA)");
        else if (c == "18") tributo(b, {"Exercicio", "Receita", "Outras", "Servico"}, "Exercício (DDMMAAAA)");
        else tributo(b, {"Exercicio", "Parcela", "IE", "Divida", "Honorario", "Servico"}, "Exercício (MMAAAA)");
    } else if (em(c, {"25", "27"})) {
        mostra(b.paginas, b.ipva);
        favorecido(b, true, false);
    } else if (em(c, {"45", "47"})) {
        // PIX: its tab alone; the active page stays as it was.
        ui::TabSheet* ativa = b.paginas->ActivePage();
        for (int i = 0; i < b.paginas->PageCount(); ++i) b.paginas->Pages(i)->SetTabVisible(b.paginas->Pages(i) == TabPix);
        // Changing tab visibility can move the active page, so the one noted before the loop is
        // put back. If it was TabPix there is nothing to restore.
        if (ativa && ativa != TabPix) b.paginas->SetActivePage(ativa);
        // "45" pays to a key and "47" by QR code, so exactly one of the two inputs is open at a
        // time.
        const bool chave = c == "45";
        cxDBRG_tipo_chave_pix->setEnabled(chave);
        DBM_chave_pix->setEnabled(chave);
        DBM_pix_qrcode->setEnabled(!chave);
        // The purpose is the first entry of the payment-type group, where the Itaú method takes
        // its third.
        campo("FINALIDADE_DOC").SetAsString(cxDBRG_tipo_do_pagamento->Values.value(0));
    }
    conta(b, !em(c, {"02", "10"}));
    // All nine options are set on every call. Code "04" is listed for option 5 alone, so it
    // disables the other eight; "30" opens options 3 and 9.
    opcoes(b.tipoServico, c,
           {{{1, 6}, {"01", "02", "03", "05", "10", "41"}},
            {{2, 7, 8}, {"01", "02", "03", "10", "41"}},
            {{3}, {"01", "02", "03", "05", "10", "30", "31", "41", "43"}},
            {{4}, {"16", "17", "18", "19", "21", "22", "25", "27"}},
            {{5}, {"01", "02", "03", "04", "10", "41"}},
            {{9}, {"01", "02", "03", "05", "06", "10", "30", "31", "41", "43"}}});
    // The first two options have separate rules because "13" opens the second without the first.
    opcoes(b.tipoServicoDup, c, {{{1}, {"30", "31"}}, {{2}, {"13", "30", "31"}}, {{3}, {"19", "28"}}});
}

// The Pagfor pages; ajustaValor: as the payment-form selection shows them (instruction,
// value locked or free).
void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaPagfor(const QString& c, bool ajustaValor)
{
    ui::PageControl* pc = PageControl2;
    // Some pages serve several codes, such as TabSheet_doc for "03", "07" and "08", so the caption
    // is set again each time. A null caption keeps the page's own.
    auto pagina = [&](ui::TabSheet* t, const char* caption) {
        if (caption) t->SetCaption(L(caption));
        mostra(pc, t);
    };
    // Values are preset on new rows only, so opening a stored row does not overwrite its document
    // type or free field.
    const bool insercao = emInsercao();
    if (c == "01") {
        pagina(TabSheet_cc, "Crédito em Conta Corrente");
        if (insercao) campo("TIPO_DOCUMENTO").SetAsString(QStringLiteral("05"));
        if (ajustaValor) campo("INSTRUCAO").Clear();
    } else if (c == "02") pagina(TabSheet_ChequeOp, nullptr);
    else if (c == "03") pagina(TabSheet_doc, "DOC - Documento de Ordem de Crédito");
    else if (c == "05") pagina(TabSheet_cc, "Crédito em Conta Corrente Real Time");
    else if (c == "07") {
        pagina(TabSheet_doc, "TED CIP");
        if (insercao) campo("CAMPO_LIVRE").SetAsString(QStringLiteral("C"));
    } else if (c == "08") pagina(TabSheet_doc, "TED STR");
    else if (c == "30") {
        pagina(TabDDA, "Rastreamento de Titulos (DDA)");
        // Shown only when a supplier bank is filled in and it is not 237; an empty field hides the
        // panel.
        const data::Field& f = campo("CODIGO_BANCO_FORNECEDOR");
        Panel14->setVisible(!f.IsNull() && f.AsFloat() != 237);
    } else if (c == "31") {
        // The tabs are switched one by one here, not through pagina, so this branch does not set
        // the active page.
        TabSheet_terceiro->SetTabVisible(true);
        for (ui::TabSheet* t : {TabSheet_cc, TabSheet_doc, TabSheet_ChequeOp}) t->SetTabVisible(false);
    }
    // A code outside this list neither shows nor hides the control.
    if (em(c, {"01", "02", "03", "05", "07", "08", "30", "31"})) pc->setVisible(true);
    // Left alone while the form is merely being arranged. On a payment-form selection the value is
    // locked for "02", "07" and "31" and freed for every other code.
    if (ajustaValor) DBEditValor->SetReadOnly(em(c, {"02", "07", "31"}));
}

// This bank's codes have three digits, so none of the two-digit lists used for the others would
// match.
void TF_Titulo_Pagar_Detalhe_Modalidade::arrumaCitibank(const QString& c)
{
    TAbaBanco& b = Ctb;
    if (em(c, {"071", "072", "073", "083"})) {
        mostra(b.paginas, b.credito);
        favorecido(b, true, true);
    } else if (c == "081") {
        mostra(b.paginas, b.boleto);
        favorecido(b, true, true);
    }
    pnlFilialCCCtb->setVisible(c == "073");
    // Runs the branch handler directly whenever the credit tab shows, so its result is in place
    // without the user leaving the field.
    if (b.credito->TabVisible()) dbeFilialCitiBankExit(dbeFilialCitiBank);
}

// The favoured party, drawer and payer of the row: from the title's supplier or favoured
// party when new, from the company for the payer.
void TF_Titulo_Pagar_Detalhe_Modalidade::padroesFavorecido()
{
    // Here t reads the title selected in the list, while campo reads and writes the modality row.
    // copia goes from the first to the second.
    data::Query& titulo = Detalhe()->Lista()->Q_TituloPagar;
    auto t = [&titulo](const char* n) -> data::Field& { return titulo.FieldByName(QString::fromLatin1(n)); };
    auto vazio = [this](const char* n) { return campo(n).AsString().isEmpty(); };
    auto copia = [this, &t](const char* destino, const char* origem) { campo(destino).SetAsVariant(t(origem).AsVariant()); };
    const bool insercao = emInsercao();
    const double banco = campo("CODIGO_BANCO_MODALIDADE").AsFloat();
    // Both helpers read flags and not what is on screen: Qt's isVisible would be false for a panel
    // on a page that is not in front, even if the arrangement has shown it.
    auto aba = [](ui::TabSheet* a) { return a->TabVisible(); };
    // The control's own visible flag, whatever its tab shows.
    auto v = [](QWidget* w) { return w && !w->isHidden(); };

    // Any one of these showing is enough. A name already in the row is kept.
    if (insercao && vazio("RAZAO_SOCIAL_FAVORECIDO")
        && (v(Bradesco.favorecido) || v(BB.favorecido) || v(Real.favorecido) || v(Santander.favorecido) || v(Unb.favorecido)
            || v(Ctb.favorecido) || v(Sicoob.favorecido) || aba(TabBradesco) || aba(Bradesco.aba) || aba(TabHSBC)))
        copia("RAZAO_SOCIAL_FAVORECIDO", "RAZAO_SOCIAL_FORNECEDOR");

    data::Query empresa;
    empresa.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ cgc, razao_social, tipo_pessoa FROM norva_fis.empresa "
                                       "WHERE codigo_empresa = :codigo_empresa"));
    empresa.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(t("CODIGO_EMPRESA_LOCAL").AsFloat());
    empresa.Open();
    // Drawer and payer are filled whenever they are empty, on stored rows too. The order counts:
    // the drawer takes the favoured name as it stands here, before a separate favoured party
    // replaces it and before a hidden panel clears it.
    if (vazio("RAZAO_SOCIAL_SACADOR")) campo("RAZAO_SOCIAL_SACADOR").SetAsVariant(campo("RAZAO_SOCIAL_FAVORECIDO").AsVariant());
    // The three payer fields go together, and the name alone decides. If the company is not found
    // they stay as they are.
    if (!empresa.IsEmpty() && vazio("RAZAO_SOCIAL_PAGADOR")) {
        campo("RAZAO_SOCIAL_PAGADOR").SetAsVariant(empresa.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsVariant());
        campo("TIPO_PESSOA_PAGADOR").SetAsVariant(empresa.FieldByName(QStringLiteral("TIPO_PESSOA")).AsVariant());
        campo("CNPJ_CPF_PAGADOR").SetAsVariant(empresa.FieldByName(QStringLiteral("CGC")).AsVariant());
    }

    // Person type and document number are copied as a pair, and an empty number is the test for
    // both.
    if (insercao && vazio("CNPJ_CPF_FAVORECIDO")
        && (aba(TabHSBC) || aba(TabBradesco) || v(BB.dadosFavorecido) || v(Real.dadosFavorecido) || v(Unb.dadosFavorecido)
            || v(Ctb.dadosFavorecido) || v(Santander.favorecido) || v(Bradesco.favorecido) || v(Sicoob.favorecido))) {
        copia("TIPO_PESSOA_FAVORECIDO", "TIPO_PESSOA_FORNECEDOR");
        copia("CNPJ_CPF_FAVORECIDO", "CGC_FORNECEDOR");
    }
    if (vazio("CNPJ_CPF_SACADOR")) {
        campo("TIPO_PESSOA_SACADOR").SetAsVariant(campo("TIPO_PESSOA_FAVORECIDO").AsVariant());
        campo("CNPJ_CPF_SACADOR").SetAsVariant(campo("CNPJ_CPF_FAVORECIDO").AsVariant());
    }
    // A title with its own favoured party overrides the supplier's data just copied, bank account
    // included, without testing for empty fields. It must therefore come after the supplier
    // defaults.
    if (insercao && t("CODIGO_FAVORECIDO").AsFloat() != 0) {
        copia("TIPO_PESSOA_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO_CCE");
        copia("CNPJ_CPF_FAVORECIDO", "CGC_FAVORECIDO");
        copia("CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO_FAVORECIDO_CCE");
        copia("CODIGO_AGENCIA_FORNECEDOR", "AGENCIA_FAVORECIDO_CCE");
        copia("CONTA_CORRENTE_FORNECEDOR", "CONTA_FAVORECIDO_CCE");
        copia("DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_CCE");
        copia("DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_FAVORECIDO_CCE");
        copia("RAZAO_SOCIAL_FAVORECIDO", "RAZAO_FAVORECIDO");
    }
    // Nothing below touches a stored row, so opening one never erases its favoured party.
    if (!insercao) return;
    // A bank that hides the favoured party's name or document leaves the row without it.
    auto oculto = [&](bool documento) -> bool {
        // HSBC and the Pagfor layout have no separate panels to test, so their whole tab stands
        // for both name and document.
        const bool h399 = !aba(TabHSBC), hPagfor = !aba(TabBradesco);
        // With code "11" the name panel shows and the document panel does not, so the row keeps
        // the name and loses person type and number. With "17" both are hidden and all three
        // fields are cleared.
        if (banco == 1) return !v(documento ? BB.dadosFavorecido : BB.favorecido);
        if (banco == 33) return !v(documento ? Santander.dadosFavorecido : Santander.favorecido);
        if (banco == 356) return !v(documento ? Real.dadosFavorecido : Real.favorecido);
        if (banco == 409) return !v(documento ? Unb.dadosFavorecido : Unb.favorecido);
        if (banco == 745) return !v(documento ? Ctb.dadosFavorecido : Ctb.favorecido);
        // For Itaú the name is never cleared, only the document.
        if (banco == 341) return documento && !v(Itau.dadosFavorecido);
        if (banco == 399) return h399;
        if (banco == 237) return leiaute_pagfor == "CNAB 240" ? !v(Bradesco.dadosFavorecido) : hPagfor;
        // The database-list banks keep name and document on one panel.
        if (TAbaLista* b = AbaListaModalidade()) return !v(b->favorecido);
        // A bank without a rule above keeps both.
        return false;
    };
    if (!campo("RAZAO_SOCIAL_FAVORECIDO").IsNull() && oculto(false)) campo("RAZAO_SOCIAL_FAVORECIDO").Clear();
    // The person type describes the document, so the two are cleared together.
    if (!campo("CNPJ_CPF_FAVORECIDO").IsNull() && oculto(true)) {
        campo("TIPO_PESSOA_FAVORECIDO").Clear();
        campo("CNPJ_CPF_FAVORECIDO").Clear();
    }
}

}  // namespace payables
