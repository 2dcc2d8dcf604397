/*
 * Builds the dialog that edits one item of a returned invoice, and keeps the row's totals,
 * descriptions and tax data in step with what is typed. Controls are created first, wired to their
 * handlers next, and bound to a data source when LigaFonte is called. For most fields an Enter
 * handler remembers the old value and the Exit handler checks the new one, writes derived fields
 * through poe and asks for a new tax calculation if it changed. A lookup button writes the chosen
 * code into the row and then runs the Exit handler of its field, so typed and picked codes take
 * the same path. A refused value ends the handler with data::Abort, which also skips the steps
 * queued behind it.
 */
#include "invoices/U_NotasEntradaDetalheItemDevolucao.h"

#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheItem.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <cmath>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
namespace rotinas = U_NotaEntradaRotinas;

// Null until code outside this class assigns it; the constructor does not register the new dialog
// here, but the destructor clears the pointer if it refers to the dialog being destroyed.
TF_NotasEntradaDetalheItemDevolucao* F_NotasEntradaDetalheItemDevolucao = nullptr;

namespace {

// Captions are decoded as UTF-8 because several carry accents, as in "Alíquota", while the object
// and field names in this file are plain Latin-1. Each label is 100 by 16 whatever its text, so
// neighbouring columns have to leave room for it.
ui::Label* rotulo(QWidget* parent, const char* caption, int l, int t)
{
    auto* x = new ui::Label(parent, QString(), QString::fromUtf8(caption));
    ui::setBounds(x, l, t, 100, 16);
    return x;
}

// Callers place the button two pixels right of its edit: the CFOP edit starts at 110 and is 50
// wide, so its button sits at 162. The height matches the edits' 22.
ui::SpeedButton* botao(QWidget* parent, const char* name, int l, int t)
{
    auto* b = new ui::SpeedButton(parent, QString::fromLatin1(name), QStringLiteral("..."));
    ui::setBounds(b, l, t, 24, 22);
    return b;
}

// F3 in a code edit runs its search button, and only while the button is enabled.
void ligaF3(ui::DBEdit* edit, ui::SpeedButton* button)
{
    // The handler keeps the raw button pointer, so the button must live as long as the edit can
    // receive keys. The key is zeroed before the click, so it no longer reads as F3 when the
    // search returns.
    edit->OnKeyDown = [button](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3 || !button->isEnabled()) return;
        key = 0;
        button->Click();
    };
}

}  // namespace

TF_NotasEntradaDetalheItemDevolucao::TF_NotasEntradaDetalheItemDevolucao(QObject* owner)
    : TF_DetailGrid5(owner, QStringLiteral("F_NotasEntradaDetalheItemDevolucao"))
{
    SetCaption(QStringLiteral("Detalhes Item Entrada - Devolução"));
    resize(664, 436);
    // The dialog only changes rows.
    B_Novo->setVisible(false);
    // Hiding alone would leave the button enabled, so it is disabled too; the menu entry Novo1
    // gets the same pair of calls.
    B_Novo->setEnabled(false);
    Novo1->SetVisible(false);
    Novo1->SetEnabled(false);

    // MIN leaves one base and one type per CFOP, so the joins cannot multiply the row: a CFOP with
    // bases 2 and 5 gives 2. The left joins keep a CFOP that has just one of the two codes, with
    // the other null, and DBEditCFOPExit then refuses it because it needs both.
    Q_BaseCreditoCFOP.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 7815*/ B.CODIGO_BASE_CREDITO, BC.DESCRICAO DESCRICAO_BASE_CREDITO,\n"
        "       T.CODIGO_TIPO_CREDITO, TC.DESCRICAO DESCRICAO_TIPO_CREDITO\n"
        "  FROM NORVA_MAT.NATUREZA_OPERACAO N\n"
        "  LEFT JOIN (SELECT CODIGO_NATUREZA_OPERACAO, MIN(CODIGO_BASE_CREDITO) CODIGO_BASE_CREDITO\n"
        "               FROM NORVA_FIS.BASE_CREDITO_CFOP GROUP BY CODIGO_NATUREZA_OPERACAO) B\n"
        "         ON B.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO\n"
        "  LEFT JOIN (SELECT CODIGO_NATUREZA_OPERACAO, MIN(CODIGO_TIPO_CREDITO) CODIGO_TIPO_CREDITO\n"
        "               FROM NORVA_FIS.TIPO_CREDITO_CFOP GROUP BY CODIGO_NATUREZA_OPERACAO) T\n"
        "         ON T.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO\n"
        "  LEFT JOIN NORVA_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = B.CODIGO_BASE_CREDITO\n"
        "  LEFT JOIN NORVA_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = T.CODIGO_TIPO_CREDITO\n"
        " WHERE N.CODIGO_NATUREZA_OPERACAO = :codigo_natureza_operacao\n"
        "   AND (B.CODIGO_BASE_CREDITO IS NOT NULL OR T.CODIGO_TIPO_CREDITO IS NOT NULL)"));
    // Per tax type, the company's own notes of the CFOP when it has any, else those without a
    // company; only for a final consumer or a product not exempt from PIS/COFINS.
    Q_AliquotaPisCofins.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 8732*/ X.CODIGO_TIPO_IMPOSTO, X.CODIGO_EMPRESA, X.CODIGO_TIPO_TRIBUTACAO, X.CONT\n"
        "  FROM (SELECT IMP.CODIGO_TIPO_IMPOSTO, IMP.CODIGO_EMPRESA, IMP.CODIGO_TIPO_TRIBUTACAO, EMP.CODIGO_EMPRESA EMPRESA,\n"
        "               (SELECT COUNT(*) FROM NORVA_MAT.OBSERVACAO_IMPOSTO I2\n"
        "                 WHERE I2.SEQUENCIAL_NATUREZA_OPERACAO = IMP.SEQUENCIAL_NATUREZA_OPERACAO\n"
        "                   AND I2.CODIGO_TIPO_IMPOSTO = IMP.CODIGO_TIPO_IMPOSTO\n"
        "                   AND I2.CODIGO_EMPRESA = :codigo_empresa) CONT\n"
        "          FROM NORVA_MAT.OBSERVACAO_IMPOSTO IMP, NORVA_FIS.EMPRESA EMP\n"
        "         WHERE IMP.SEQUENCIAL_NATUREZA_OPERACAO = :sequencial_natureza_operacao\n"
        "           AND IMP.CODIGO_TIPO_IMPOSTO IN (3, 4)\n"
        "           AND EMP.CODIGO_EMPRESA = :codigo_empresa\n"
        "           AND (EXISTS (SELECT 1 FROM NORVA_FIN.CLIENTE C\n"
        "                         WHERE C.CODIGO_CLIENTE = :codigo_cliente AND C.CONSUMIDOR_FINAL = 1)\n"
        "                OR EXISTS (SELECT 1 FROM NORVA_FIS.CLASSIFICACAO_FISCAL CF\n"
        "                            WHERE CF.ID_CLASSIFICACAO_FISCAL = :id_classificacao_fiscal\n"
        "                              AND CF.ISENCAO_PIS_COFINS = 0))) X\n"
        " WHERE (X.CONT > 0 AND X.CODIGO_EMPRESA = X.EMPRESA) OR (X.CONT = 0 AND X.CODIGO_EMPRESA IS NULL)\n"
        " ORDER BY X.CODIGO_TIPO_IMPOSTO"));
    // The freight per unit of the returned sales invoices; sales without quantities give 0
    // instead of dividing by zero.
    Q_RateioFrete.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 8732*/ CASE WHEN NVL(SUM(X.QUANTIDADE), 0) = 0 THEN 0\n"
        "                          ELSE SUM(X.FRETE) / SUM(X.QUANTIDADE) END V_FRETE\n"
        "  FROM (SELECT NS.SEQUENCIAL_NOTA_SAIDA, NVL(NS.FRETE, 0) FRETE,\n"
        "               SUM(CASE WHEN IP.TIPO_UNIDADE_MEDIDA = 'U' THEN IP.QUANTIDADE ELSE IP.PESO END) QUANTIDADE\n"
        "          FROM NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN\n"
        "          JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = DN.SEQUENCIAL_NOTA_SAIDA\n"
        "          JOIN NORVA_VEN.ITEM_SAIDA_PRODUTO IP ON IP.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
        "         WHERE DN.ID_DEVOLUCAO_CLIENTE = :p_Id_devolucao_cliente\n"
        "         GROUP BY NS.SEQUENCIAL_NOTA_SAIDA, NS.FRETE) X"));
    // NVL covers a null column only. A company without a row in the table still gives an empty
    // result, which a reader of this query has to handle apart from a 0.
    Q_parametros_empresa.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 8732*/ NVL(p.soma_frete_nota,0) SOMA_FRETE_NOTA\n"
        "  FROM NORVA_VEN.PARAMETROS p WHERE p.codigo_empresa = :p_codigo_empresa"));

    // The order matters: LigaEventos dereferences the control pointers that MontaLayout fills.
    MontaLayout();
    LigaEventos();
    OnShow = ui::method(this, &TF_NotasEntradaDetalheItemDevolucao::FormShow);
}

TF_NotasEntradaDetalheItemDevolucao::~TF_NotasEntradaDetalheItemDevolucao()
{
    // The test keeps the global pointer intact when a different instance than the registered one
    // is destroyed.
    if (F_NotasEntradaDetalheItemDevolucao == this) F_NotasEntradaDetalheItemDevolucao = nullptr;
}

// Each data control gets its field name here but no data source; LigaFonte supplies that later.
// The names must match the row's fields, and many of them are read again by name in the handlers,
// so renaming one means changing both places.
void TF_NotasEntradaDetalheItemDevolucao::MontaLayout()
{
    // Gives each edit the same height, colour and font, so a caller that wants another colour has
    // to set it after this returns.
    auto edit = [](QWidget* parent, const char* name, const char* field, int l, int t, int w) {
        auto* e = new ui::DBEdit(parent, QString::fromLatin1(name));
        e->SetDataField(QString::fromLatin1(field));
        ui::setBounds(e, l, t, w, 22);
        ui::setColor(e, kDigitavel);
        ui::setFontColor(e, ui::clBlack);
        return e;
    };
    auto texto = [](QWidget* parent, const char* name, const char* field, int l, int t, int w) {
        auto* x = new ui::DBText(parent, QString::fromLatin1(name));
        x->SetDataField(QString::fromLatin1(field));
        ui::setBounds(x, l, t, w, 18);
        return x;
    };

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(Panel1, ui::Align::Top, 96);
    rotulo(Panel1, "Produto", 8, 4);
    DBEdit1 = edit(Panel1, "DBEdit1", "CODIGO_PRODUTO", 8, 20, 70);
    b_produto = botao(Panel1, "b_produto", 80, 20);
    DBText2 = texto(Panel1, "DBText2", "DESCRICAO_PRODUTO", 108, 22, 520);
    rotulo(Panel1, "Quantidade", 8, 48);
    DBEdit3 = edit(Panel1, "DBEdit3", "QUANTIDADE", 8, 64, 110);
    // The colours of quantity, weight and unit price hold just until the dialog opens, because
    // FormShow repaints those three according to the user's authorisation.
    ui::setColor(DBEdit3, ui::clWhite);
    rotulo(Panel1, "Peso", 126, 48);
    DBEdit2 = edit(Panel1, "DBEdit2", "PESO", 126, 64, 104);
    ui::setColor(DBEdit2, ui::clSilver);
    rotulo(Panel1, "Unidade", 238, 48);
    DBEdit7 = edit(Panel1, "DBEdit7", "CODIGO_UNIDADE_MEDIDA", 238, 64, 56);
    ui::setColor(DBEdit7, ui::clSilver);
    // The unit is shown for reference and cannot be typed here, yet it matters: Valor_Total reads
    // it to decide between weight and quantity.
    DBEdit7->setEnabled(false);
    rotulo(Panel1, "Valor Unitário", 302, 48);
    DBEdit4 = edit(Panel1, "DBEdit4", "VALOR_UNITARIO", 302, 64, 110);
    rotulo(Panel1, "Valor Total", 420, 48);
    DBText1 = texto(Panel1, "DBText1", "VALOR_TOTAL", 420, 66, 140);

    Panel2 = new ui::Panel(this, QStringLiteral("Panel2"));
    // Client alignment takes what the 96 pixel top panel leaves, so Panel1 is aligned first.
    ui::setAlign(Panel2, ui::Align::Client);
    GroupBox4 = new QGroupBox(Panel2);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    ui::setCaption(GroupBox4, QStringLiteral("Tributação"));
    ui::setAlign(GroupBox4, ui::Align::Client);
    rotulo(GroupBox4, "NCM", 8, 18);
    DBEdit5 = edit(GroupBox4, "DBEdit5", "NCM", 8, 34, 94);
    rotulo(GroupBox4, "CFOP", 110, 18);
    DBEditCFOP = edit(GroupBox4, "DBEditCFOP", "CODIGO_NATUREZA_OPERACAO", 110, 34, 50);
    btn_cfop = botao(GroupBox4, "btn_cfop", 162, 34);
    DBText5 = texto(GroupBox4, "DBText5", "DESCRICAO_NATUREZA_OPERACAO", 190, 36, 266);
    rotulo(GroupBox4, "Seguro", 462, 18);
    DBEditSeguro = edit(GroupBox4, "DBEditSeguro", "VALOR_SEGURO", 462, 34, 90);
    rotulo(GroupBox4, "Frete", 558, 18);
    DBEditFrete = edit(GroupBox4, "DBEditFrete", "VALOR_FRETE", 558, 34, 90);

    // The pages have fixed bounds because they share the group box with the NCM and CFOP row above
    // them. RecusaNaAba switches these pages to bring a refused edit into view.
    PageControl2 = new ui::PageControl(GroupBox4, QStringLiteral("PageControl2"));
    ui::setBounds(PageControl2, 8, 62, 640, 212);
    TabSheet3 = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet3"), QStringLiteral("ICMS"));
    TabSheet4 = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet4"), QStringLiteral("ICMS ST"));
    TabSheet5 = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet5"), QStringLiteral("IPI"));
    TabSheet6 = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet6"), QStringLiteral("PIS/COFINS"));

    rotulo(TabSheet3, "Sit. Tributária", 4, 4);
    DBEdtSTributariaICMS = edit(TabSheet3, "DBEdtSTributariaICMS", "SITUACAO_TRIBUTARIA_ICMS", 4, 20, 44);
    btn_STributaria = botao(TabSheet3, "btn_STributaria", 50, 20);
    DBText6 = texto(TabSheet3, "DBText6", "DESCRICAO_SITUACAO_TRIBUTARIA", 78, 22, 540);
    rotulo(TabSheet3, "Alíquota", 4, 48);
    // FormShow and the handlers of this edit read the same field through num, so the name has to
    // stay equal in all of them.
    DBEdtAliquotaICMS = edit(TabSheet3, "DBEdtAliquotaICMS", "ALIQUOTA_ICMS_NFE", 4, 64, 80);
    rotulo(TabSheet3, "Base Cálculo", 92, 48);
    DBEdtBCICMS = edit(TabSheet3, "DBEdtBCICMS", "BASE_CALCULO_ICMS", 92, 64, 110);
    rotulo(TabSheet3, "Alíquota Redução", 210, 48);
    DBEdtReducaoICMS = edit(TabSheet3, "DBEdtReducaoICMS", "REDUCAO_BASE_ICMS", 210, 64, 110);
    rotulo(TabSheet3, "ICMS Diferido", 328, 48);
    edtIcmsDiferido = edit(TabSheet3, "edtIcmsDiferido", "ICMS_DIFERIDO", 328, 64, 100);
    rotulo(TabSheet3, "Valor Imposto", 436, 48);
    DBEdtValorICMS = edit(TabSheet3, "DBEdtValorICMS", "VALOR_ICMS_NFE", 436, 64, 110);
    ui::setColor(DBEdtValorICMS, ui::clWhite);

    rotulo(TabSheet4, "Base Cálculo", 4, 4);
    DBEdtBCICMSST = edit(TabSheet4, "DBEdtBCICMSST", "BASE_CALCULO_ICMS_ST", 4, 20, 110);
    rotulo(TabSheet4, "Alíquota", 122, 4);
    DBEdtAliquotaICMSST = edit(TabSheet4, "DBEdtAliquotaICMSST", "ALIQUOTA_ICMS_ST", 122, 20, 80);
    rotulo(TabSheet4, "Alíquota Redução", 210, 4);
    DBEdtReducaoICMSST = edit(TabSheet4, "DBEdtReducaoICMSST", "ALIQUOTA_REDUCAO_ICMS_ST", 210, 20, 110);
    rotulo(TabSheet4, "Valor", 328, 4);
    DBEdtValorICMSST = edit(TabSheet4, "DBEdtValorICMSST", "VALOR_ICMS_ST", 328, 20, 110);
    // The four ICMS ST edits start disabled and in the menu colour, so the tab shows the row's
    // values without taking focus until something enables them.
    for (ui::DBEdit* e : {DBEdtBCICMSST, DBEdtAliquotaICMSST, DBEdtReducaoICMSST, DBEdtValorICMSST}) {
        e->setEnabled(false);
        ui::setColor(e, ui::clMenu);
    }

    rotulo(TabSheet5, "Sit. Tributária", 4, 4);
    DBEditSTributariaIPI = edit(TabSheet5, "DBEditSTributariaIPI", "SITUACAO_TRIBUTARIA_IPI", 4, 20, 44);
    Btn_STributariaIPI = botao(TabSheet5, "Btn_STributariaIPI", 50, 20);
    DBText13 = texto(TabSheet5, "DBText13", "DESCRICAO_SITUACAO_IPI", 78, 22, 540);
    rotulo(TabSheet5, "Alíquota", 4, 48);
    DBEdtAliquotaIPI = edit(TabSheet5, "DBEdtAliquotaIPI", "ALIQUOTA_IPI_NFE", 4, 64, 80);
    rotulo(TabSheet5, "Base Cálculo", 92, 48);
    DBEdtBCIPI = edit(TabSheet5, "DBEdtBCIPI", "BASE_CALCULO_IPI", 92, 64, 110);
    rotulo(TabSheet5, "Valor Imposto", 210, 48);
    DBEdtValorImpostoIPI = edit(TabSheet5, "DBEdtValorImpostoIPI", "VALOR_IPI_NFE", 210, 64, 110);
    ui::setColor(DBEdtValorImpostoIPI, ui::clWhite);

    rotulo(TabSheet6, "Base de Crédito", 4, 4);
    DBEdit49 = edit(TabSheet6, "DBEdit49", "CODIGO_BASE_CREDITO", 4, 20, 44);
    b_base_credito = botao(TabSheet6, "b_base_credito", 50, 20);
    DBText14 = texto(TabSheet6, "DBText14", "DESCRICAO_BASE_CREDITO", 78, 22, 540);
    rotulo(TabSheet6, "Tipo de Crédito", 4, 46);
    DBEdit50 = edit(TabSheet6, "DBEdit50", "CODIGO_TIPO_CREDITO", 4, 62, 44);
    b_tipo_credito = botao(TabSheet6, "b_tipo_credito", 50, 62);
    DBText15 = texto(TabSheet6, "DBText15", "DESCRICAO_TIPO_CREDITO", 78, 64, 540);
    rotulo(TabSheet6, "Situação Tributária", 4, 88);
    // The tab has a single situation edit for both taxes. It is bound to the PIS field, and
    // DBEdit51Exit passes its code on for PIS and COFINS alike.
    DBEdit51 = edit(TabSheet6, "DBEdit51", "SITUACAO_TRIBUTARIA_PIS", 4, 104, 44);
    b_sit_pis_cofins = botao(TabSheet6, "b_sit_pis_cofins", 50, 104);
    DBText16 = texto(TabSheet6, "DBText16", "DESCRICAO_SITUACAO_PIS", 78, 106, 540);
    rotulo(TabSheet6, "Base Cálculo", 4, 130);
    DBEdit52 = edit(TabSheet6, "DBEdit52", "BASE_CALCULO_PIS", 4, 146, 100);
    rotulo(TabSheet6, "Alíquota PIS", 112, 130);
    DBEdit53 = edit(TabSheet6, "DBEdit53", "ALIQUOTA_PERCENTUAL_PIS", 112, 146, 90);
    rotulo(TabSheet6, "Valor PIS", 210, 130);
    DBEdit56 = edit(TabSheet6, "DBEdit56", "VALOR_PIS_NFE", 210, 146, 100);
    rotulo(TabSheet6, "Alíquota COFINS", 318, 130);
    DBEdit54 = edit(TabSheet6, "DBEdit54", "ALIQUOTA_PERCENTUAL_COFINS", 318, 146, 96);
    rotulo(TabSheet6, "Valor COFINS", 422, 130);
    DBEdit57 = edit(TabSheet6, "DBEdit57", "VALOR_COFINS_NFE", 422, 146, 110);

    FirstTabField = DBEdit3;
}

// Pairs each edit with its handlers. Where both exist, the Enter handler must run before the Exit
// handler, since it stores the value that the exit compares with.
void TF_NotasEntradaDetalheItemDevolucao::LigaEventos()
{
    using F = TF_NotasEntradaDetalheItemDevolucao;
    // A null member pointer leaves that event as it was, so an edit can have just one of the two
    // handlers.
    auto liga = [this](ui::DBEdit* e, void (F::*enter)(QObject*), void (F::*exit)(QObject*)) {
        if (enter) e->OnEnter = ui::method(this, enter);
        if (exit) e->OnExit = ui::method(this, exit);
    };
    // The product needs no Enter handler because DBEdit1Exit looks the code up on each exit
    // instead of comparing it with an earlier one.
    liga(DBEdit1, nullptr, &F::DBEdit1Exit);
    liga(DBEdit3, &F::DBEdit3Enter, &F::DBEdit3Exit);
    liga(DBEdit2, &F::DBEdit2Enter, &F::DBEdit2Exit);
    liga(DBEdit7, nullptr, &F::DBEdit2Exit);
    liga(DBEdit4, nullptr, &F::DBEdit4Exit);
    liga(DBEdit5, &F::DBEditCFOPEnter, &F::DBEditCFOPExit);
    liga(DBEditCFOP, &F::DBEditCFOPEnter, &F::DBEditCFOPExit);
    liga(DBEditSeguro, &F::DBEditSeguroEnter, &F::DBEditSeguroExit);
    liga(DBEditFrete, &F::DBEditFreteEnter, &F::DBEditFreteExit);
    liga(DBEdtSTributariaICMS, &F::DBEdtSTributariaICMSEnter, &F::DBEdtSTributariaICMSExit);
    liga(DBEdtAliquotaICMS, &F::DBEdtAliquotaICMSEnter, &F::DBEdtAliquotaICMSExit);
    liga(DBEdtBCICMS, &F::DBEdtBCICMSEnter, nullptr);
    liga(DBEdtReducaoICMS, &F::DBEdtReducaoICMSEnter, &F::DBEdtReducaoICMSExit);
    liga(edtIcmsDiferido, nullptr, &F::edtIcmsDiferidoExit);
    liga(DBEdtAliquotaICMSST, &F::DBEdtAliquotaICMSSTEnter, &F::DBEdtAliquotaICMSSTExit);
    liga(DBEdtReducaoICMSST, &F::DBEdtReducaoICMSSTEnter, &F::DBEdtReducaoICMSSTExit);
    liga(DBEditSTributariaIPI, &F::DBEditSTributariaIPIEnter, &F::DBEditSTributariaIPIExit);
    liga(DBEdtAliquotaIPI, &F::DBEdtAliquotaIPIEnter, &F::DBEdtAliquotaIPIExit);
    liga(DBEdit49, nullptr, &F::DBEdit49Exit);
    liga(DBEdit50, nullptr, &F::DBEdit50Exit);
    liga(DBEdit51, nullptr, &F::DBEdit51Exit);
    liga(DBEdit53, nullptr, &F::DBEdit53Exit);
    liga(DBEdit54, nullptr, &F::DBEdit54Exit);

    // The lookups; F3 runs a button only while it is enabled (a locked edit's search stays shut).
    const std::pair<ui::SpeedButton*, void (F::*)(QObject*)> botoes[] = {
        {b_produto, &F::b_produtoClick},           {btn_cfop, &F::btn_cfopClick},
        {btn_STributaria, &F::btn_STributariaClick}, {Btn_STributariaIPI, &F::Btn_STributariaIPIClick},
        {b_base_credito, &F::b_base_creditoClick}, {b_tipo_credito, &F::b_tipo_creditoClick},
        {b_sit_pis_cofins, &F::b_sit_pis_cofinsClick}};
    // ui::method binds each member pointer to this dialog. The F3 handlers below go through the
    // button's Click, so they need no knowledge of which search it runs.
    for (const auto& [b, click] : botoes) b->OnClick = ui::method(this, click);
    ligaF3(DBEdit1, b_produto);
    ligaF3(DBEdit5, btn_cfop);
    ligaF3(DBEditCFOP, btn_cfop);
    ligaF3(DBEdtSTributariaICMS, btn_STributaria);
    ligaF3(DBEditSTributariaIPI, Btn_STributariaIPI);
    ligaF3(DBEdit49, b_base_credito);
    ligaF3(DBEdit50, b_tipo_credito);
    ligaF3(DBEdit51, b_sit_pis_cofins);
}

// Walks the dialog's components and binds the data-aware ones; plain labels, buttons and panels
// fail the cast and are passed over. A control added after this call stays unbound until a
// different source is given.
void TF_NotasEntradaDetalheItemDevolucao::LigaFonte(data::DataSource* Fonte)
{
    // Repeated calls with the same source cost nothing and leave the bindings as they are.
    if (fonte_ == Fonte) return;
    fonte_ = Fonte;
    for (QObject* c : Components())
        if (auto* d = dynamic_cast<ui::DataControl*>(c)) d->SetDataSource(Fonte);
}

// ---- helpers ----------------------------------------------------------------------------------

data::Query& TF_NotasEntradaDetalheItemDevolucao::Item() const
{
    // The row reads and writes of this class pass through here, so a dialog used before a row is
    // attached ends in a named error instead of a null dereference.
    if (!MainTable) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItemDevolucao: no return item"));
    return *MainTable;
}

// The invoice header is not held here but taken from the invoice detail dialog at each call, so
// that dialog has to exist whenever a check needs header data such as the states of the two
// parties.
data::Query& TF_NotasEntradaDetalheItemDevolucao::Nota() const
{
    TF_NotasEntradaDetalhe* detalhe = NotasEntradaDetalhe();
    if (!detalhe) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItemDevolucao: no invoice detail"));
    return detalhe->Nota();
}

// A field that is absent and one that is null both read as 0. Code that must tell an empty field
// from a real 0 therefore asks IsNull itself, as DBEditCFOPExit does for the CFOP.
double TF_NotasEntradaDetalheItemDevolucao::num(const char* Campo) const
{
    const data::Field* f = Item().FindField(QString::fromLatin1(Campo));
    return !f || f->IsNull() ? 0.0 : f->AsFloat();
}

// Null reads as empty text, while a stored 0 does not. This is why several numeric fields are
// compared as text: clearing a freight of 0 still counts as a change.
QString TF_NotasEntradaDetalheItemDevolucao::str(const char* Campo) const
{
    const data::Field* f = Item().FindField(QString::fromLatin1(Campo));
    return !f || f->IsNull() ? QString() : f->AsString();
}

// Same rule as num, applied to the invoice header: absent or null gives 0. For eh_frete this means
// that a header without the value is treated as not being a freight note.
double TF_NotasEntradaDetalheItemDevolucao::numNota(const char* Campo) const
{
    const data::Field* f = Nota().FindField(QString::fromLatin1(Campo));
    return !f || f->IsNull() ? 0.0 : f->AsFloat();
}

QString TF_NotasEntradaDetalheItemDevolucao::strNota(const char* Campo) const
{
    const data::Field* f = Nota().FindField(QString::fromLatin1(Campo));
    return !f || f->IsNull() ? QString() : f->AsString();
}

// Single way for the handlers to write to the row. It leaves the change pending in the row and
// does not post it.
void TF_NotasEntradaDetalheItemDevolucao::poe(const char* Campo, const QVariant& Valor)
{
    data::Query& item = Item();
    const auto st = item.State();
    // A browsed row has to enter edit mode before a field can be assigned. A row already in Edit
    // or Insert is left alone, so changes pending in it stay together.
    if (st != data::DataSetState::Edit && st != data::DataSetState::Insert) item.Edit();
    data::Field& f = item.FieldByName(QString::fromLatin1(Campo));
    // An invalid or null variant clears the field, so a null from a lookup query stays null in the
    // row rather than turning into 0 or empty text. Handlers pass an empty QVariant to blank a
    // description.
    if (!Valor.isValid() || Valor.isNull()) f.Clear();
    else f.SetAsVariant(Valor);
}

// Stores the new value even when nothing changed, and leaves Old untouched. Old moves on the next
// Enter, so leaving a field twice without entering it again reports the same change twice. The
// comparison is on exact text.
bool TF_NotasEntradaDetalheItemDevolucao::Mudou(const QString& Old, QString& New, const QString& Valor)
{
    New = Valor;
    return New != Old;
}

// Never returns: after the message and the focus it throws, and callers rely on that by using
// their query result straight after the check without an else.
void TF_NotasEntradaDetalheItemDevolucao::Recusa(QWidget* Edit, const QString& Mensagem)
{
    ui::MessageDlg(Mensagem, ui::MsgDlgType::Error, ui::mbOK);
    if (Edit) U_NORVA::FocaControle(Edit);
    throw data::Abort();
}

// Shows no message of its own and is used after a Valida routine has returned false. The page is
// switched before the focus call, so that the edit is on the visible page by then. Like Recusa, it
// never returns.
void TF_NotasEntradaDetalheItemDevolucao::RecusaNaAba(ui::TabSheet* Aba, QWidget* Edit)
{
    PageControl2->SetActivePage(Aba);
    if (Edit) U_NORVA::FocaControle(Edit);
    throw data::Abort();
}

// Writes the chosen code to Campo and returns true, or returns false and leaves the row untouched
// when nothing was chosen. Resultado is the position of the code column counted from 1: callers
// pass 2 when the description comes first in the SELECT and 1 when the code does. ComoTexto stores
// the choice as text, as the product code needs.
bool TF_NotasEntradaDetalheItemDevolucao::Pesquisa(QWidget* Edit, const QString& Sql, int Resultado, int Padrao,
                                                   const char* Campo, bool ComoTexto, double CFOP)
{
    // Focus moves to the edit before the search opens, while the row still holds the old code, so
    // that an Enter handler can remember it before poe overwrites it.
    if (Edit && ui::canFocus(Edit)) SetActiveControl(Edit);
    // One search dialog is created on first use, owned by the application and shared afterwards.
    // Whatever is changed on it here must be put back for the next user.
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    framework::TF_PesquisaGlobal5& dlg = *framework::F_PesquisaGlobal5;
    // The row's CFOP goes into the search as a bound value, also when a search re-opens it.
    struct Devolve {
        // Holds a reference to the shared query's event and a copy of the handler it had. The
        // destructor restores that copy on each way out, including a cancelled search or an
        // exception; otherwise this row's CFOP handler would run in a later, unrelated search.
        data::DataSet::Event& evento;
        data::DataSet::Event antes;
        ~Devolve() { evento = std::move(antes); }
    } devolve{dlg.Query.BeforeOpen, dlg.Query.BeforeOpen};
    // The parameter is set just for SQL that names it, since the other searches have no cfop to
    // bind. CFOP is captured by value, while dlg is a reference to the shared dialog.
    if (Sql.contains(QLatin1String(":cfop")))
        dlg.Query.BeforeOpen = [&dlg, CFOP](data::DataSet&) { dlg.Query.ParamByName(QStringLiteral("cfop")).SetAsFloat(CFOP); };
    const QVariant escolha = dlg.Open(Sql, Resultado, Padrao, 1, framework::pgWordSearch, QString());
    if (!escolha.isValid() || escolha.isNull()) return false;
    // The code has to be in the row before this returns true, because the caller's Exit handler
    // reads it from there with str or num.
    poe(Campo, ComoTexto ? QVariant(escolha.toString()) : escolha);
    return true;
}

// ---- opening and values -----------------------------------------------------------------------

void TF_NotasEntradaDetalheItemDevolucao::FormShow(QObject* Sender)
{
    TF_DetailGridBase::FormShow(Sender);
    PageControl2->SetActivePage(TabSheet3);

    // The whole panel is handled first and the loop after it, so the read-only state and colours
    // chosen by authorisation are the last ones applied. Without an invoice detail dialog the user
    // counts as not authorised.
    U_NORVA::HabilitaControles(Panel1, false);
    TF_NotasEntradaDetalhe* detalhe = NotasEntradaDetalhe();
    const bool autorizado = detalhe && detalhe->usuario_autorizado_alterar_notas();
    for (ui::DBEdit* e : {DBEdit3, DBEdit2, DBEdit4}) {
        e->SetReadOnly(!autorizado);
        ui::setColor(e, autorizado ? ui::clWindow : ui::clMenu);
    }

    // Old and new start equal, so the ICMS exit called further down finds no changed situation and
    // does not recalculate an item merely because it was opened.
    base_Old = base_New = num("BASE_CALCULO_ICMS");
    aliq_Old = aliq_New = num("ALIQUOTA_ICMS_NFE");
    aliq_red_Old = aliq_red_New = num("REDUCAO_BASE_ICMS");
    sit_trib_Old = sit_trib_New = str("SITUACAO_TRIBUTARIA_ICMS");
    PageControl2->SetActivePage(TabSheet3);
    ramoAtividade = U_NORVA::RetornaRamoAtividade(U_NORVA::RetornaEmpresa().toDouble());

    // The stored situations are applied before the exits below validate them.
    AplicaSituacaoTributaria(str("SITUACAO_TRIBUTARIA_ICMS"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                             str("SITUACAO_TRIBUTARIA_COFINS"), true);
    // A refusal of one of them ends the opening there; the dialog shows all the same.
    try {
        // The order decides what is skipped. An item with an empty IPI situation aborts in the
        // second call, so the PIS/COFINS check does not run for it. Exceptions other than
        // data::Abort still leave this method.
        DBEdtSTributariaICMSExit(this);
        DBEditSTributariaIPIExit(this);
        DBEdit51Exit(this);
    } catch (const data::Abort&) {
    }
}

// Recomputes the row's total from price and weight or quantity, to two decimals. It has to run
// after any change to those fields, and after DBEdit3Exit has adjusted the weight.
void TF_NotasEntradaDetalheItemDevolucao::Valor_Total()
{
    data::Query& item = Item();
    // Without this test poe would put a merely browsed row into edit mode just because the focus
    // left a field.
    if (item.State() != data::DataSetState::Edit) return;
    // The rule of the return grid's own value, whatever the company's sector: a product sold by
    // the kilo is worth its weight, or its quantity while it has none.
    const bool porPeso = str("CODIGO_UNIDADE_MEDIDA") == QLatin1String("KG") && num("PESO") > 0;
    // At a price of 8.00, 2 units weighing 12.5 in KG give 100.00. With another unit, or with no
    // weight, the same item gives 16.00.
    const double total = num("VALOR_UNITARIO") * (porPeso ? num("PESO") : num("QUANTIDADE"));
    poe("VALOR_TOTAL", TF_NotasEntradaDetalheItem::RedondaValores(total, 2));
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit1Exit(QObject*)
{
    const QString codigo = DBEdit1->Text().trimmed();
    const auto st = Item().State();
    // An empty code and "0" both mean that no product was entered, so they pass without a message
    // and without touching the description already in the row.
    if (codigo.isEmpty() || codigo == QLatin1String("0")) return;
    // Leaving the field of a browsed row must not start an edit through the poe calls below.
    if (st != data::DataSetState::Edit && st != data::DataSetState::Insert) return;
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 6775*/ SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_ALMOXARIFADO "));
    q.SQL.Add(QStringLiteral("  FROM NORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :codigo_produto"));
    q.ParamByName(QStringLiteral("codigo_produto")).SetAsString(str("CODIGO_PRODUTO"));
    q.Open();
    if (q.IsEmpty()) {
        // The code is cleared before Recusa because Recusa throws; nothing after it would run.
        poe("CODIGO_PRODUTO", QVariant());
        Recusa(DBEdit1, QStringLiteral("Produto inexistente !"));
    }
    // The internal sequence, description and warehouse are copied together, so the row never
    // combines the new product's code with data of the previous one.
    poe("SEQUENCIAL_PRODUTO", q.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsVariant());
    poe("DESCRICAO_PRODUTO", q.FieldByName(QStringLiteral("DESCRICAO")).AsVariant());
    poe("CODIGO_ALMOXARIFADO", q.FieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).AsVariant());
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit3Enter(QObject*)
{
    // The quantity is kept twice: as text to see whether it changed, and as a number for the ratio
    // that scales the weight.
    qtde_Old = str("QUANTIDADE");
    quantidadeAntes_ = num("QUANTIDADE");
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit3Exit(QObject*)
{
    // The weight of each unit returned stays what it was: 10 boxes of 120 kg become 11 of 132 kg.
    const double quantidade = num("QUANTIDADE");
    // A previous quantity of 0 gives no weight per unit and would divide by zero, so the weight is
    // then left alone, as it is when it is 0. The result is rounded to three decimals: 100 kg for
    // 3 units becomes 133.333 kg for 4.
    if (quantidadeAntes_ > 0 && quantidade != quantidadeAntes_ && num("PESO") > 0 && Item().State() == data::DataSetState::Edit)
        poe("PESO", std::round(num("PESO") * quantidade / quantidadeAntes_ * 1000) / 1000);
    // Moving the base forward stops a second exit without a new Enter from scaling the weight
    // again.
    quantidadeAntes_ = quantidade;
    // Comes after the weight, because a KG item is priced by it: 10 boxes of 120 kg changed to 11
    // give 132 kg, and at 2.00 a total of 264.00 rather than the old 240.00.
    Valor_Total();
    qtde_New = str("QUANTIDADE");
    // All five flags are set because a new quantity changes the item's value. The last two stand
    // for PIS and COFINS, as the call in SaidaSituacaoPisCofins shows.
    if (qtde_New != qtde_Old) CalculaImpostos(true, true, true, true, true);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit2Enter(QObject*) { peso_Old = str("PESO"); }
// The total is refreshed on each exit, the taxes just when the weight's text differs from the one
// noted on entry. The quantity is not touched, so changing the weight here changes the weight per
// unit that DBEdit3Exit later preserves.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit2Exit(QObject*)
{
    Valor_Total();
    peso_New = str("PESO");
    if (peso_New != peso_Old) CalculaImpostos(true, true, true, true, true);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit4Exit(QObject*) { Valor_Total(); }

void TF_NotasEntradaDetalheItemDevolucao::DBEditSeguroEnter(QObject*) { valor_seguro_Old = str("VALOR_SEGURO"); }
void TF_NotasEntradaDetalheItemDevolucao::DBEditSeguroExit(QObject*)
{
    // Insurance, like freight below, asks for all the taxes including PIS and COFINS, whereas the
    // ICMS and IPI rate handlers leave those two out.
    if (Mudou(valor_seguro_Old, valor_seguro_New, str("VALOR_SEGURO"))) CalculaImpostos(true, true, true, true, true);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEditFreteEnter(QObject*) { valor_frete_Old = str("VALOR_FRETE"); }
void TF_NotasEntradaDetalheItemDevolucao::DBEditFreteExit(QObject*)
{
    if (Mudou(valor_frete_Old, valor_frete_New, str("VALOR_FRETE"))) CalculaImpostos(true, true, true, true, true);
}

// ---- CFOP -------------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItemDevolucao::DBEditCFOPEnter(QObject*) { CFOP_Old = num("CODIGO_NATUREZA_OPERACAO"); }

// Checks the CFOP, then its fit with the states of the two parties, then its credit settings, and
// at the end runs the three situation exits again. Any refusal on the way aborts, so the
// situations are not re-evaluated against a rejected CFOP.
void TF_NotasEntradaDetalheItemDevolucao::DBEditCFOPExit(QObject*)
{
    data::Query& item = Item();
    // An empty CFOP skips the checks but not the situation exits at the end.
    if (!item.FieldByName(QStringLiteral("codigo_natureza_operacao")).IsNull()) {
        const double cfop = num("CODIGO_NATUREZA_OPERACAO");
        // The name is blanked on refusal, so the description of an earlier CFOP does not stay
        // beside a code that failed.
        if (!rotinas::ValidaCFOPEntrada(cfop)) {
            U_NORVA::FocaControle(DBEditCFOP);
            poe("DESCRICAO_NATUREZA_OPERACAO", QVariant());
            throw data::Abort();
        }
        data::Query q;
        q.SQL.Add(QStringLiteral("SELECT /*PRG# 8732*/ TIPO_NATUREZA, NOME "));
        q.SQL.Add(QStringLiteral("  FROM NORVA_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :cfop"));
        q.ParamByName(QStringLiteral("cfop")).SetAsFloat(cfop);
        q.Open();
        if (q.IsEmpty()) Recusa(DBEditCFOP, QStringLiteral("CFOP inexistente !"));
        // Freight notes are exempt from the state rule. For the others the type must be DE when
        // both states are equal, EI when the other party's state is EX, and FE otherwise: SP with
        // SP needs DE, SP with RJ needs FE.
        if (numNota("eh_frete") == 0) {
            const QString tipo = q.FieldByName(QStringLiteral("TIPO_NATUREZA")).AsString();
            const QString ufEmpresa = strNota("uf_empresa");
            const QString ufCliente = strNota("uf_cliente_fornecedor");
            if (ufEmpresa == ufCliente && tipo != QLatin1String("DE"))
                Recusa(DBEditCFOP, QStringLiteral("Não pode utilizar este CFOP, pois não é de Dentro do Estado!"));
            if (ufCliente == QLatin1String("EX") && tipo != QLatin1String("EI"))
                Recusa(DBEditCFOP, QStringLiteral("Não pode utilizar esta CFOP, pois não é Exportação/Importação !"));
            // The last condition is needed because a party in EX also differs from the company's
            // state; without it a valid EI code that passed the test above would be refused here
            // for not being FE.
            if (ufEmpresa != ufCliente && tipo != QLatin1String("FE") && ufCliente != QLatin1String("EX"))
                Recusa(DBEditCFOP, QStringLiteral("Não pode utilizar este CFOP, pois não é Fora do Estado!"));
        }
        poe("DESCRICAO_NATUREZA_OPERACAO", q.FieldByName(QStringLiteral("NOME")).AsVariant());

        // The query may still be open from an earlier CFOP, so it is closed before the parameter
        // changes and then read afresh.
        Q_BaseCreditoCFOP.Close();
        Q_BaseCreditoCFOP.ParamByName(QStringLiteral("codigo_natureza_operacao")).SetAsFloat(cfop);
        Q_BaseCreditoCFOP.Open();
        // Reads the open query at the moment of each call, so the query has to stay open and on
        // its row until the copies below are done.
        const auto credito = [this](const char* f) { return Q_BaseCreditoCFOP.FieldByName(QString::fromLatin1(f)).AsVariant(); };
        // Both codes are required. The SQL also returns a row when just one exists, so the null
        // tests are needed beside IsEmpty; a CFOP with a base but no type is refused as well.
        if (Q_BaseCreditoCFOP.IsEmpty() || Q_BaseCreditoCFOP.FieldByName(QStringLiteral("codigo_base_credito")).IsNull()
            || Q_BaseCreditoCFOP.FieldByName(QStringLiteral("codigo_tipo_credito")).IsNull()) {
            // The codes and descriptions are cleared together before the message, so credit data
            // of a previous CFOP does not remain in the row.
            for (const char* f : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "DESCRICAO_TIPO_CREDITO"})
                poe(f, QVariant());
            ui::MessageDlg(QStringLiteral("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de "
                                          "Natureza de Operação, para o CFOP ")
                               + QString::number(cfop, 'f', 0) + QStringLiteral("! Por favor, verifique!"),
                           ui::MsgDlgType::Error, ui::mbOK);
            throw data::Abort();
        }
        // A changed CFOP replaces whatever credit base and type the row had. With the same CFOP
        // just an empty code is filled, so a base the user picked by hand survives leaving the
        // field again.
        const bool mudou = cfop != CFOP_Old;
        if (mudou || item.FieldByName(QStringLiteral("CODIGO_BASE_CREDITO")).IsNull()) {
            poe("CODIGO_BASE_CREDITO", credito("CODIGO_BASE_CREDITO"));
            poe("DESCRICAO_BASE_CREDITO", credito("DESCRICAO_BASE_CREDITO"));
        }
        if (mudou || item.FieldByName(QStringLiteral("CODIGO_TIPO_CREDITO")).IsNull()) {
            poe("CODIGO_TIPO_CREDITO", credito("CODIGO_TIPO_CREDITO"));
            poe("DESCRICAO_TIPO_CREDITO", credito("DESCRICAO_TIPO_CREDITO"));
        }
    }
    // The handlers ignore their sender, so null will do. They run in this order, and an abort in
    // one of them keeps the following ones from running.
    DBEdtSTributariaICMSExit(nullptr);
    DBEditSTributariaIPIExit(nullptr);
    DBEdit51Exit(nullptr);
}

// ---- situations -------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItemDevolucao::DBEdtSTributariaICMSEnter(QObject*) { sit_trib_Old = str("SITUACAO_TRIBUTARIA_ICMS"); }

// Validates the code, refreshes its description and, if the situation differs from the one noted
// on entry, applies it and recalculates.
void TF_NotasEntradaDetalheItemDevolucao::DBEdtSTributariaICMSExit(QObject*)
{
    const QString situacao = str("SITUACAO_TRIBUTARIA_ICMS");
    // The rate and value edits go along to the validator with the code. A false result brings the
    // ICMS page forward and aborts before the description is looked up.
    if (!rotinas::ValidaSituacaoTributariaICMS(situacao, false, DBEdtAliquotaICMS, 0, DBEdtValorICMS, nullptr, QString(), 0))
        RecusaNaAba(TabSheet3, DBEdtSTributariaICMS);
    if (!situacao.trimmed().isEmpty())
        poe("descricao_situacao_tributaria",
            U_NORVA::BuscaValor(QStringLiteral("Norva_fis.Situacao_tributaria"), QStringLiteral("descricao"),
                                QStringLiteral("codigo_situacao_tributaria"), QString(), QVariant(situacao))
                .toString());
    if (DBEdtSTributariaICMS->Text().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Informe uma situação tributária válida"), ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEdtSTributariaICMS);
    }
    sit_trib_New = situacao;
    // A row that had no situation before is not recalculated here; just a change from one code to
    // another is.
    if (sit_trib_New != sit_trib_Old && !sit_trib_Old.isEmpty()) {
        // The situation is applied before the calculation, so CalculaImpostos runs on a row that
        // already reflects the new code. PIS and COFINS are left out, since an ICMS situation was
        // what changed.
        AplicaSituacaoTributaria(str("SITUACAO_TRIBUTARIA_ICMS"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                                 str("SITUACAO_TRIBUTARIA_COFINS"), true);
        CalculaImpostos(true, true, true, false, false);
    }
}

void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaIPIEnter(QObject*) { sit_trib_IPI_Old = str("SITUACAO_TRIBUTARIA_IPI"); }

void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaIPIExit(QObject*)
{
    // An empty IPI code blanks its description and aborts silently. When called from FormShow or
    // DBEditCFOPExit this also keeps the PIS/COFINS step after it from running.
    if (DBEditSTributariaIPI->Text().isEmpty()) {
        poe("DESCRICAO_SITUACAO_IPI", QVariant());
        throw data::Abort();
    }
    const QString situacao = str("SITUACAO_TRIBUTARIA_IPI");
    if (!rotinas::ValidaSituacaoTributariaIPI(situacao, false, DBEdtAliquotaIPI, DBEdtValorImpostoIPI, nullptr))
        RecusaNaAba(TabSheet5, DBEditSTributariaIPI);
    if (situacao.trimmed().isEmpty()) return;
    data::Query q;
    q.SQL.Add(QStringLiteral(" SELECT /*PRG# 7815*/ CODIGO_SITUACAO_IPI,"));
    q.SQL.Add(QStringLiteral("        DESCRICAO, "));
    q.SQL.Add(QStringLiteral("        CODIGO_TIPO_TRIBUTACAO "));
    q.SQL.Add(QStringLiteral("   FROM NORVA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = :situacao"));
    q.ParamByName(QStringLiteral("situacao")).SetAsString(situacao);
    q.Open();
    // A code missing from the table is reported without an abort, so a caller such as
    // DBEditCFOPExit goes on to its next step. Description and taxation type keep their earlier
    // values.
    if (q.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Informe uma situação tributária válida"), ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEditSTributariaIPI);
        return;
    }
    poe("descricao_situacao_ipi", q.FieldByName(QStringLiteral("descricao")).AsVariant());
    // The taxation type is stored before the situation is applied and the taxes are calculated, so
    // both work on a row that matches the new code.
    poe("codigo_tipo_tributacao_ipi", q.FieldByName(QStringLiteral("CODIGO_TIPO_TRIBUTACAO")).AsVariant());
    sit_trib_IPI_New = situacao;
    if (sit_trib_IPI_New != sit_trib_IPI_Old) {
        AplicaSituacaoTributaria(str("SITUACAO_TRIBUTARIA_ICMS"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                                 str("SITUACAO_TRIBUTARIA_PIS"), true);
        CalculaImpostos(true, true, true, false, false);
    }
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit51Exit(QObject*)
{
    // Same rule as for IPI: no code means no description, and the abort ends the caller's sequence
    // too.
    if (DBEdit51->Text().isEmpty()) {
        poe("DESCRICAO_SITUACAO_PIS", QVariant());
        throw data::Abort();
    }
    const QString situacao = str("SITUACAO_TRIBUTARIA_PIS");
    // The rate and value edits of both taxes are passed, because one code governs the pair.
    if (!rotinas::ValidaSituacaoTributariaPisCofins(situacao, false, DBEdit53, DBEdit56, DBEdit54, DBEdit57, nullptr, nullptr))
        RecusaNaAba(TabSheet6, DBEdit51);
    // The extra condition limits the lookup to rows of operation E, the same set that
    // b_sit_pis_cofinsClick offers.
    poe("DESCRICAO_SITUACAO_PIS",
        U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"), QStringLiteral("Descricao"),
                            QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), QStringLiteral(" OPERACAO = 'E' "), QVariant(situacao)));
    // Runs on each exit, without comparing old and new, and hands the one code over for PIS and
    // for COFINS.
    AplicaSituacaoTributaria(str("SITUACAO_TRIBUTARIA_ICMS"), str("SITUACAO_TRIBUTARIA_IPI"), situacao, situacao, true);
}

// ---- rates ------------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaICMSEnter(QObject*) { aliq_Old = num("ALIQUOTA_ICMS_NFE"); }
void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaICMSExit(QObject*)
{
    aliq_New = num("ALIQUOTA_ICMS_NFE");
    // Exact comparison of floating values works here because both were read from the same field;
    // an untouched rate gives an identical number.
    if (aliq_New == aliq_Old) return;
    // The situations are applied again with the new rate already in the row, and the calculation
    // follows.
    AplicaSituacaoTributaria(str("SITUACAO_TRIBUTARIA_ICMS"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                             str("SITUACAO_TRIBUTARIA_COFINS"), true);
    CalculaImpostos(true, true, true, false, false);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtReducaoICMSEnter(QObject*) { aliq_red_Old = num("REDUCAO_BASE_ICMS"); }
void TF_NotasEntradaDetalheItemDevolucao::DBEdtReducaoICMSExit(QObject*)
{
    aliq_red_New = num("REDUCAO_BASE_ICMS");
    // A new reduction leads straight to the calculation, without applying the situations again as
    // the rate handler does.
    if (aliq_red_New != aliq_red_Old) CalculaImpostos(true, true, true, false, false);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtBCICMSEnter(QObject*) { base_Old = num("BASE_CALCULO_ICMS"); }

void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaIPIEnter(QObject*) { aliq_IPI_Old = str("ALIQUOTA_IPI_NFE"); }
void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaIPIExit(QObject*)
{
    if (Mudou(aliq_IPI_Old, aliq_IPI_New, str("ALIQUOTA_IPI_NFE"))) CalculaImpostos(true, true, true, false, false);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaICMSSTEnter(QObject*) { aliq_icms_st_Old = str("ALIQUOTA_ICMS_ST"); }
void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaICMSSTExit(QObject*)
{
    if (Mudou(aliq_icms_st_Old, aliq_icms_st_New, str("ALIQUOTA_ICMS_ST"))) CalculaImpostos(true, true, true, false, false);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtReducaoICMSSTEnter(QObject*) { aliq_red_icms_st_Old = str("ALIQUOTA_REDUCAO_ICMS_ST"); }
void TF_NotasEntradaDetalheItemDevolucao::DBEdtReducaoICMSSTExit(QObject*)
{
    if (Mudou(aliq_red_icms_st_Old, aliq_red_icms_st_New, str("ALIQUOTA_REDUCAO_ICMS_ST"))) CalculaImpostos(true, true, true, false, false);
}

// There is no Enter handler to compare with, so each exit applies the situations and recalculates,
// even when the deferred value is unchanged.
void TF_NotasEntradaDetalheItemDevolucao::edtIcmsDiferidoExit(QObject*)
{
    AplicaSituacaoTributaria(str("SITUACAO_TRIBUTARIA_ICMS"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                             str("SITUACAO_TRIBUTARIA_COFINS"), true);
    CalculaImpostos(true, true, true, false, false);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit53Exit(QObject*)
{
    AplicaSituacaoTributaria(str("SITUACAO_TRIBUTARIA_ICMS"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                             str("SITUACAO_TRIBUTARIA_PIS"), true);
}

// Both rate edits lead to the same step, which depends on the situation codes and not on which
// rate was left.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit54Exit(QObject* Sender) { DBEdit53Exit(Sender); }

// ---- credit base and type ---------------------------------------------------------------------

void TF_NotasEntradaDetalheItemDevolucao::DBEdit49Exit(QObject*)
{
    // An empty base is accepted here without a check; DBEditCFOPExit fills it from the CFOP's
    // settings when it next runs.
    if (DBEdit49->Text().isEmpty()) return;
    // The base is checked against the row's CFOP and not alone, so a code that suits one CFOP can
    // be refused under another. DBText14 is handed over as the description control.
    if (rotinas::ValidaBaseCreditoCFOP(DBText14, num("CODIGO_NATUREZA_OPERACAO"), num("codigo_base_credito"))) return;
    // The focus call is skipped when the edit cannot take focus, for instance on a disabled
    // control, but the abort is thrown either way.
    if (ui::canFocus(DBEdit49)) U_NORVA::FocaControle(DBEdit49);
    throw data::Abort();
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit50Exit(QObject*)
{
    // The test is on the field and not on the edit's text. An empty type is allowed: it clears the
    // description and returns without an abort.
    if (Item().FieldByName(QStringLiteral("CODIGO_TIPO_CREDITO")).IsNull()) {
        poe("descricao_tipo_credito", QVariant());
        return;
    }
    if (!rotinas::ValidaTipoCreditoCFOP(DBText15, num("CODIGO_NATUREZA_OPERACAO"), num("CODIGO_TIPO_CREDITO")))
        throw data::Abort();
}

// ---- searches ---------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItemDevolucao::b_produtoClick(QObject* Sender)
{
    // The product code is requested as text. The exit handler then looks the product up and fills
    // in its sequence, description and warehouse.
    if (Pesquisa(DBEdit1,
                 QStringLiteral("SELECT /*PRG #7815*/ descricao \"Descrição\", Codigo_Produto \"Código\" FROM NORVA_VEN.Produto"),
                 2, 2, "CODIGO_PRODUTO", true))
        DBEdit1Exit(Sender);
}

void TF_NotasEntradaDetalheItemDevolucao::btn_cfopClick(QObject* Sender)
{
    QString filtro;
    // The search applies the same state rule as DBEditCFOPExit, so a CFOP it offers will not be
    // refused for its type. Freight notes get the unfiltered list.
    if (numNota("eh_frete") != 1) {
        const QString ufEmpresa = strNota("uf_empresa");
        const QString ufCliente = strNota("uf_cliente_fornecedor");
        // Equal states are tested first, as in the exit handler. The result is one of three
        // literals, so it is placed in the SQL text directly rather than bound.
        const char* tipo = ufEmpresa == ufCliente ? "DE" : ufCliente == QLatin1String("EX") ? "EI" : "FE";
        filtro = QStringLiteral(" WHERE TIPO_NATUREZA = '%1'").arg(QLatin1String(tipo));
    }
    if (Pesquisa(DBEditCFOP,
                 QStringLiteral("SELECT /*PRG# 6775*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\" "
                                "FROM NORVA_MAT.NATUREZA_OPERACAO")
                     + filtro + QStringLiteral(" ORDER BY NOME"),
                 2, 1, "CODIGO_NATUREZA_OPERACAO"))
        DBEditCFOPExit(Sender);
}

void TF_NotasEntradaDetalheItemDevolucao::btn_STributariaClick(QObject* Sender)
{
    // The exit handler runs just after a choice; a cancelled search leaves code, description and
    // taxes as they were.
    if (Pesquisa(DBEdtSTributariaICMS,
                 QStringLiteral("SELECT /*PRG# 6775*/ Descricao \"Descrição\", Codigo_situacao_tributaria \"Código\" "
                                "FROM NORVA_FIS.Situacao_Tributaria ORDER BY Descricao"),
                 2, 1, "SITUACAO_TRIBUTARIA_ICMS"))
        DBEdtSTributariaICMSExit(Sender);
}

void TF_NotasEntradaDetalheItemDevolucao::Btn_STributariaIPIClick(QObject* Sender)
{
    // Operation E restricts the list to the entry side, but DBEditSTributariaIPIExit looks a typed
    // code up without that condition.
    if (Pesquisa(DBEditSTributariaIPI,
                 QStringLiteral("SELECT /*PRG #1757*/ Descricao \"Descrição\", Codigo_situacao_ipi \"Código\" "
                                "FROM NORVA_FIS.Situacao_Tributaria_ipi WHERE OPERACAO = 'E' ORDER BY Descricao"),
                 2, 1, "SITUACAO_TRIBUTARIA_IPI"))
        DBEditSTributariaIPIExit(Sender);
}

void TF_NotasEntradaDetalheItemDevolucao::b_base_creditoClick(QObject* Sender)
{
    // Lists the bases linked to the row's CFOP, which travels as a bound value through Pesquisa.
    // With no CFOP in the row, num passes 0. The code is the first column, hence a Resultado of 1.
    if (Pesquisa(DBEdit49,
                 QStringLiteral("SELECT /*PRG #6775*/ t.codigo_credito \"Código\", t.descricao \"Descrição\" "
                                "FROM NORVA_FIS.BASE_CREDITO_PIS_COFINS t, NORVA_FIS.BASE_CREDITO_CFOP tc "
                                "WHERE t.codigo_credito = tc.codigo_base_credito AND tc.codigo_natureza_operacao = :cfop "
                                "ORDER BY t.codigo_credito"),
                 1, 2, "CODIGO_BASE_CREDITO", false, num("CODIGO_NATUREZA_OPERACAO")))
        DBEdit49Exit(Sender);
}

void TF_NotasEntradaDetalheItemDevolucao::b_tipo_creditoClick(QObject* Sender)
{
    // Works like the base search, with the types linked to the CFOP, and leaves the final check to
    // DBEdit50Exit.
    if (Pesquisa(DBEdit50,
                 QStringLiteral("SELECT /*PRG #7815*/ t.codigo_credito \"Código\", t.descricao \"Descrição\" "
                                "FROM NORVA_FIS.TIPO_CREDITO_PIS_COFINS t, NORVA_FIS.TIPO_CREDITO_CFOP tc "
                                "WHERE t.codigo_credito = tc.codigo_tipo_credito AND tc.codigo_natureza_operacao = :cfop "
                                "ORDER BY t.codigo_credito"),
                 1, 2, "CODIGO_TIPO_CREDITO", false, num("CODIGO_NATUREZA_OPERACAO")))
        DBEdit50Exit(Sender);
}

void TF_NotasEntradaDetalheItemDevolucao::b_sit_pis_cofinsClick(QObject* Sender)
{
    // Writes the PIS field; DBEdit51Exit then validates that code and uses it for both taxes.
    if (Pesquisa(DBEdit51,
                 QStringLiteral("SELECT /*PRG #1757*/ s.codigo_situacao_pis_cofins \"Código\", s.descricao \"Descrição\" "
                                "FROM NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS s WHERE s.operacao = 'E' "
                                "ORDER BY s.codigo_situacao_pis_cofins"),
                 1, 2, "SITUACAO_TRIBUTARIA_PIS"))
        DBEdit51Exit(Sender);
}

// ---- separate PIS and COFINS actions ----------------------------------------------------------

QString TF_NotasEntradaDetalheItemDevolucao::SqlSituacaoPisCofins()
{
    // The description comes first, so callers pass 2 as the result column. Unlike the list of
    // b_sit_pis_cofinsClick, this one is not limited to operation E.
    return QStringLiteral("SELECT /*PRG# 8732*/ Descricao \"Descrição\", Codigo_situacao_pis_cofins \"Código\" "
                          "FROM NORVA_FIS.Situacao_Tributaria_pis_cofins ORDER BY Descricao");
}

// One of the two taxes' own situation read by its code: its description and taxation type
// into the row; a changed situation recomputes that tax alone.
void TF_NotasEntradaDetalheItemDevolucao::SaidaSituacaoPisCofins(bool Cofins)
{
    const QString situacao = str(Cofins ? "SITUACAO_TRIBUTARIA_COFINS" : "SITUACAO_TRIBUTARIA_PIS");
    // A blank code is left alone: no message, no abort, and the description stays as it is.
    if (situacao.trimmed().isEmpty()) return;
    data::Query q;
    q.SQL.Add(QStringLiteral(" SELECT /*PRG# 8732*/ CODIGO_SITUACAO_PIS_COFINS,"));
    q.SQL.Add(QStringLiteral("        DESCRICAO, "));
    q.SQL.Add(QStringLiteral("        CODIGO_TIPO_TRIBUTACAO "));
    // The placeholder's name is built from the same choice as the ParamByName call below; the two
    // have to stay equal or the value would not reach the query.
    q.SQL.Add(QStringLiteral("   FROM NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :%1")
                  .arg(QLatin1String(Cofins ? "CODIGO_SITUACAO_COFINS" : "CODIGO_SITUACAO_PIS")));
    q.ParamByName(QLatin1String(Cofins ? "CODIGO_SITUACAO_COFINS" : "CODIGO_SITUACAO_PIS")).SetAsString(situacao);
    q.Open();
    // An unknown code is reported and focused, and the return leaves the description and taxation
    // type of the row unchanged.
    if (q.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Informe uma situação tributária válida"), ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEdit51);
        return;
    }
    poe(Cofins ? "descricao_situacao_cofins" : "descricao_situacao_pis", q.FieldByName(QStringLiteral("DESCRICAO")).AsVariant());
    poe(Cofins ? "codigo_tipo_tributacao_cofins" : "codigo_tipo_tributacao_pis",
        q.FieldByName(QStringLiteral("CODIGO_TIPO_TRIBUTACAO")).AsVariant());
    if (!Mudou(Cofins ? sit_trib_COFINS_Old : sit_trib_PIS_Old, Cofins ? sit_trib_COFINS_New : sit_trib_PIS_New, DBEdit51->Text()))
        return;
    AplicaSituacaoTributaria(str("SITUACAO_TRIBUTARIA_ICMS"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                             str("SITUACAO_TRIBUTARIA_COFINS"), true);
    // The first three flags stay off. With Cofins true the last two are false and true, with
    // Cofins false they are true and false, so one tax is recalculated at a time.
    CalculaImpostos(false, false, false, !Cofins, Cofins);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaPISEnter(QObject*) { sit_trib_PIS_Old = DBEdit51->Text(); }
void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaPISExit(QObject*) { SaidaSituacaoPisCofins(false); }

void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaPISKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    // Same behaviour as ligaF3: a disabled button means no search, and the key is consumed before
    // the click. The COFINS variant calls this method, as both share the button.
    if (Key != Qt::Key_F3 || !b_sit_pis_cofins->isEnabled()) return;
    Key = 0;
    b_sit_pis_cofins->Click();
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaPISEnter(QObject*) { aliq_PIS_Old = DBEdit53->Text(); }
void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaPISExit(QObject*)
{
    // The rate is compared as the text shown in the edit, and a change recalculates PIS alone
    // through the fourth flag; the COFINS counterpart uses the fifth.
    if (Mudou(aliq_PIS_Old, aliq_PIS_New, DBEdit53->Text())) CalculaImpostos(false, false, false, true, false);
}

void TF_NotasEntradaDetalheItemDevolucao::Btn_STributariaPISClick(QObject* Sender)
{
    if (Pesquisa(DBEdit51, SqlSituacaoPisCofins(), 2, 1, "SITUACAO_TRIBUTARIA_PIS")) DBEdit51Exit(Sender);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaCOFINSEnter(QObject*) { sit_trib_COFINS_Old = DBEdit51->Text(); }
void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaCOFINSExit(QObject*) { SaidaSituacaoPisCofins(true); }

void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaCOFINSKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    DBEditSTributariaPISKeyDown(Sender, Key, Shift);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaCOFINSEnter(QObject*) { aliq_COFINS_Old = DBEdit54->Text(); }
void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaCOFINSExit(QObject*)
{
    if (Mudou(aliq_COFINS_Old, aliq_COFINS_New, DBEdit54->Text())) CalculaImpostos(false, false, false, false, true);
}

void TF_NotasEntradaDetalheItemDevolucao::Btn_STributariaCofinsClick(QObject* Sender)
{
    if (Pesquisa(DBEdit51, SqlSituacaoPisCofins(), 2, 1, "SITUACAO_TRIBUTARIA_COFINS")) DBEdit51Exit(Sender);
}

}  // namespace invoices
