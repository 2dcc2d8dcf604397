/*
 * Builds the edit form for one item of an entry invoice and keeps its dependent values in step as
 * the user leaves each field. MontaLayout gives the data controls field names only; LigaFonteItem
 * later points them at the item's data source. The exit handlers read the row through num and str,
 * recompute quantities, prices and totals, and write back after EditaItem. Their order matters,
 * because the grand total sums the line total. After a changed discount or line total,
 * PassoTributario resets the release boxes before verifica_situacao reads them. Grava hands the
 * detail form's own item query back to that form for saving.
 */
#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem = nullptr;

namespace {


// Names go through fromLatin1 and captions through fromUtf8, because captions hold accented text
// such as "Alíquota"; read as Latin-1, each accented letter would show as two characters.
ui::Label* label(QWidget* parent, const char* name, const char* caption, int l, int t, int w = 110)
{
    auto* x = new ui::Label(parent, QString::fromLatin1(name), QString::fromUtf8(caption));
    ui::setBounds(x, l, t, w, 16);
    return x;
}

ui::SpeedButton* botao(QWidget* parent, const char* name, int l, int t)
{
    auto* b = new ui::SpeedButton(parent, QString::fromLatin1(name), QStringLiteral("..."), QString());
    ui::setBounds(b, l, t, 24, 22);
    return b;
}

// The box is a plain Qt widget owned by its parent, so nobody deletes it by hand. Bounds are
// relative to that parent, and the controls placed in the box later count from the box's own
// corner.
QGroupBox* grupo(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h)
{
    auto* g = new QGroupBox(parent);
    g->setObjectName(QString::fromLatin1(name));
    ui::setCaption(g, QString::fromUtf8(caption));
    ui::setBounds(g, l, t, w, h);
    return g;
}

}  // namespace

// MontaLayout must stay the first builder: it creates the tab pages and leaves some of them, such
// as TabMonofasica, TabIVA, TabDifal and TabLoteValidade, without any control. The event handlers
// are attached last, when all the builders have run.
TF_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem(QObject* owner)
    : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaDetalheItem"))
{
    SetCaption(QStringLiteral("Detalhes Item Entrada - Suprimentos"));
    resize(760, 640);
    // The button and the menu entry for a new record are both hidden, so the form does not offer
    // them for adding an item. Hiding only one would leave the other route visible.
    B_Novo->setVisible(false);
    Novo1->SetVisible(false);
    MontaLayout();
    MontaSituacaoTributaria();
    MontaCustoMedio();
    MontaIcmsCfop();
    MontaValores();
    MontaPesquisas();
    MontaDifal();
    MontaMonofasica();
    MontaPisCofins();
    MontaIva();
    MontaLote();
    LigaDistribuicao();

    OnCreate = ui::method(this, &TF_NotasEntradaDetalheItem::FormCreate);
    OnShow = ui::method(this, &TF_NotasEntradaDetalheItem::FormShow);
    // A lambda is used here because the close event also passes a CloseAction by reference, which
    // FormClose receives and can change; the other events carry only the sender.
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
    OnDestroy = ui::method(this, &TF_NotasEntradaDetalheItem::FormDestroy);
    // Replaces the click handler on a button that the base form already owns. B_GravaClick
    // therefore has to call the base version itself, or the button would recalculate and save
    // nothing.
    B_Grava->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::B_GravaClick);
}

// The global pointer is cleared only when it refers to this instance, so destroying a second form
// does not cut off the one still in use.
TF_NotasEntradaDetalheItem::~TF_NotasEntradaDetalheItem()
{
    if (F_NotasEntradaDetalheItem == this) F_NotasEntradaDetalheItem = nullptr;
}

void TF_NotasEntradaDetalheItem::MontaLayout()
{
    // Data controls are bound to the item source when the form is shown (LigaFonteItem).
    auto edit = [this](QWidget* p, const char* name, const char* field, int l, int t, int w) {
        // Each data control made by these helpers is also added to itemControls_. A control
        // created without them must be added by hand, or LigaFonteItem will pass it over and it
        // will stay without the item's data.
        auto* e = new ui::DBEdit(p, QString::fromLatin1(name));
        e->SetDataField(QString::fromLatin1(field));
        ui::setBounds(e, l, t, w, 22);
        ui::setColor(e, kDigitavel);
        ui::setFontColor(e, ui::clBlack);
        itemControls_.push_back(e);
        return e;
    };
    // A captioned edit: the label on top, the edit under it.
    auto rotulado = [&edit](QWidget* p, const char* labelName, const char* caption, const char* name, const char* field,
                            int l, int t, int w) {
        // The label gets at least 100 pixels even over a narrow edit: "Sit. Tributária" sits above
        // an edit only 50 wide. The edit starts 16 below the given top, which is the label's
        // height, so a top of 46 puts the edit at 62.
        label(p, labelName, caption, l, t, std::max(w, 100));
        return edit(p, name, field, l, t + 16, w);
    };
    auto text = [this](QWidget* p, const char* name, const char* field, int l, int t, int w) {
        auto* x = new ui::DBText(p, QString::fromLatin1(name));
        x->SetDataField(QString::fromLatin1(field));
        ui::setBounds(x, l, t, w, 20);
        itemControls_.push_back(x);
        return x;
    };
    auto caixa = [this](QWidget* p, const char* name, const char* caption, const char* field, int l, int t, int w = 150,
                        int h = 18) {
        auto* c = new ui::DBCheckBox(p, QString::fromLatin1(name), QString::fromUtf8(caption));
        c->SetDataField(QString::fromLatin1(field));
        // The bound column holds "1" for ticked and "0" for unticked, so a field used with this
        // helper must accept these two values.
        c->ValueChecked = QStringLiteral("1");
        c->ValueUnchecked = QStringLiteral("0");
        ui::setBounds(c, l, t, w, h);
        itemControls_.push_back(c);
        return c;
    };
    auto lista = [this](QWidget* p, const char* name, const char* field, data::DataSource* src, const char* key,
                        const char* shown, int l, int t, int w) {
        auto* c = new ui::DBLookupComboBox(p, QString::fromLatin1(name));
        c->SetDataField(QString::fromLatin1(field));
        // The combo has two separate bindings. The list source set here supplies the choices,
        // while SetDataField names the item's column that receives the chosen key; LigaFonteItem
        // changes only the second one.
        c->SetListSource(src);
        c->SetKeyField(QString::fromLatin1(key));
        c->SetListField(QString::fromLatin1(shown));
        ui::setBounds(c, l, t, w, 22);
        itemControls_.push_back(c);
        return c;
    };

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(Panel1, ui::Align::Top, 120);
    Label1 = label(Panel1, "Label1", "Almoxarifado", 8, 4);
    DBEdit11 = edit(Panel1, "DBEdit11", "CODIGO_ALMOXARIFADO", 8, 20, 60);
    b_almoxarifado = botao(Panel1, "b_almoxarifado", 70, 20);
    DBText3 = text(Panel1, "DBText3", "NOME_ALMOXARIFADO", 98, 22, 300);
    GroupBox3 = grupo(Panel1, "GroupBox3", "Material", 4, 46, 750, 72);
    DBText1 = text(GroupBox3, "DBText1", "NOME_MATERIAL", 8, 16, 480);
    // Overrides the height of 20 that the text helper gives. From top 16, a height of 16 ends at
    // 32, exactly where the panels below begin; with 20 the text would run 4 pixels into them.
    ui::setBounds(DBText1, 8, 16, 480, 16);
    // This is a plain check box with no data field, so moving to another row does not change it.
    // Its click decides whether the financial distribution tab is visible.
    CheckBox1 = new ui::CheckBox(GroupBox3, QStringLiteral("CheckBox1"), QStringLiteral("Aplicação Direta"));
    ui::setBounds(CheckBox1, 600, 16, 140, 18);
    CheckBox1->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::CheckBox1Click);
    pnlCodigoMaterial = new ui::Panel(GroupBox3, QStringLiteral("pnlCodigoMaterial"));
    ui::setBounds(pnlCodigoMaterial, 8, 32, 180, 38);
    label(pnlCodigoMaterial, "Label2", "Código Material", 0, 0);
    DBEdit1 = edit(pnlCodigoMaterial, "DBEdit1", "CODIGO_MATERIAL", 0, 16, 120);
    b_fornecedor = botao(pnlCodigoMaterial, "b_fornecedor", 122, 16);
    pnlNotaSaida = new ui::Panel(GroupBox3, QStringLiteral("pnlNotaSaida"));
    ui::setBounds(pnlNotaSaida, 190, 32, 180, 38);
    label(pnlNotaSaida, "Label3", "Nota Remessa", 0, 0);
    edtNotaRemessa = edit(pnlNotaSaida, "edtNotaRemessa", "NOTA_REMESSA", 0, 16, 120);
    btnNotaRemessa = botao(pnlNotaSaida, "btnNotaRemessa", 122, 16);
    pnlFabricante = new ui::Panel(GroupBox3, QStringLiteral("pnlFabricante"));
    ui::setBounds(pnlFabricante, 372, 32, 180, 38);
    label(pnlFabricante, "Label4", "Código Fabricante", 0, 0);
    Edit1 = new ui::Edit(pnlFabricante, QStringLiteral("Edit1"));
    ui::setBounds(Edit1, 0, 16, 150, 22);

    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    ui::setAlign(PageControl1, ui::Align::Client);
    TabSheet1 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("Entrada"));
    TabSheet2 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("Distribuição Financeira"));
    TabLoteValidade = new ui::TabSheet(PageControl1, QStringLiteral("TabLoteValidade"), QStringLiteral("Lote Validade"));
    PageControl1->OnChange = ui::method(this, &TF_NotasEntradaDetalheItem::PageControl1Change);

    // "Entrada": group "Estoque"
    GroupBox2 = grupo(TabSheet1, "GroupBox2", "Estoque", 4, 4, 200, 166);
    Label6 = label(GroupBox2, "Label6", "Desconto", 8, 16, 60);
    DBEdit6 = edit(GroupBox2, "DBEdit6", "PERCENTUAL_DESCONTO", 66, 14, 50);
    Label9 = label(GroupBox2, "Label9", "%", 117, 16, 10);
    DBEdit7 = edit(GroupBox2, "DBEdit7", "VALOR_DESCONTO", 128, 14, 66);
    Label8 = label(GroupBox2, "Label8", "Acréscimo", 8, 42, 60);
    DBEdit8 = edit(GroupBox2, "DBEdit8", "PERCENTUAL_ACRESCIMO", 66, 40, 50);
    Label7 = label(GroupBox2, "Label7", "%", 117, 42, 10);
    DBEdit9 = edit(GroupBox2, "DBEdit9", "VALOR_ACRESCIMO", 128, 40, 66);
    // Three rows of check boxes above the average cost, which the opening moves up for IVA.
    cbIcms = caixa(GroupBox2, "cbIcms", "Credita ICMS", "CREDITA_ICMS", 8, 63, 90, 16);
    cbIpi = caixa(GroupBox2, "cbIpi", "Credita IPI", "CREDITA_IPI", 98, 63, 101, 16);
    cbPis = caixa(GroupBox2, "cbPis", "Credita PIS", "CREDITA_PIS", 8, 79, 90, 16);
    cbCofins = caixa(GroupBox2, "cbCofins", "Credita COFINS", "CREDITA_COFINS", 98, 79, 101, 16);
    CBICMSST = caixa(GroupBox2, "CBICMSST", "Credita ICMS ST", "CREDITA_ICMS_ST", 8, 95, 120, 16);
    Label10 = label(GroupBox2, "Label10", "Custo Médio Unitário", 8, 116, 102);
    DBEdit10 = edit(GroupBox2, "DBEdit10", "VALOR_UNITARIO", 112, 113, 84);
    // The average unit cost is for display only; disabling the edit keeps the user from typing
    // over it.
    DBEdit10->setEnabled(false);
    DBEdit6->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit6Exit);
    DBEdit7->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit7Exit);
    DBEdit8->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit8Exit);
    DBEdit9->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit9Exit);

    // "Entrada": group "Tributação" with the tax pages
    GroupBox4 = grupo(TabSheet1, "GroupBox4", "Tributação", 208, 4, 540, 300);
    label(GroupBox4, "Label11", "CFOP", 8, 16, 40);
    DBEdit22 = edit(GroupBox4, "DBEdit22", "CODIGO_NATUREZA_OPERACAO", 50, 14, 60);
    b_cfop = botao(GroupBox4, "b_cfop", 112, 14);
    DBText5 = text(GroupBox4, "DBText5", "DESCRICAO_NATUREZA_OPERACAO", 140, 16, 250);
    label(GroupBox4, "Label46", "NCM", 400, 16, 30);
    DBEdit24 = edit(GroupBox4, "DBEdit24", "NCM_ITEM", 432, 14, 100);
    PageControl2 = new ui::PageControl(GroupBox4, QStringLiteral("PageControl2"));
    ui::setBounds(PageControl2, 6, 40, 528, 254);
    TabSheet3 = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet3"), QStringLiteral("ICMS"));
    TabMonofasica = new ui::TabSheet(PageControl2, QStringLiteral("TabMonofasica"), QStringLiteral("Tributação Monofásica"));
    TabSheet4 = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet4"), QStringLiteral("ICMS ST"));
    TabSheet5 = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet5"), QStringLiteral("IPI"));
    TabSheet6 = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet6"), QStringLiteral("PIS/COFINS"));
    TabSheet7 = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet7"), QStringLiteral("ISS"));
    TabIVA = new ui::TabSheet(PageControl2, QStringLiteral("TabIVA"), QStringLiteral("IVA"));
    TabDifal = new ui::TabSheet(PageControl2, QStringLiteral("TabDifal"), QStringLiteral("DIFAL"));

    DBEdit23 = rotulado(TabSheet3, "Label13", "Sit. Tributária", "DBEdit23", "CODIGO_SITUACAO_TRIBUTARIA", 8, 4, 50);
    DBEdit4 = rotulado(TabSheet3, "Label5", "Base Cálculo", "DBEdit4", "BASE_CALCULO_ICMS", 8, 46, 90);
    DBEdit18 = rotulado(TabSheet3, "Label24", "Alíquota", "DBEdit18", "ICMS", 104, 46, 60);
    label(TabSheet3, "Label25", "%", 166, 64, 10);
    DBEdit5 = rotulado(TabSheet3, "Label12", "Valor Imposto", "DBEdit5", "VALOR_ICMS_NFE", 8, 88, 90);
    DBEdit20 = rotulado(TabSheet3, "Label27", "Redução", "DBEdit20", "REDUCAO_ICMS", 104, 88, 60);
    chkLiberadaBaseICMS = caixa(TabSheet3, "chkLiberadaBaseICMS", "Liberada Base ICMS", "TRIBUTACAO_ALTERADA_MANUAL", 8, 134);
    chkLiberadoICMS = caixa(TabSheet3, "chkLiberadoICMS", "Liberado ICMS", "LIBERADO_VALOR_ICMS_NFE", 8, 154);
    DBEdit25 = rotulado(TabSheet3, "Label14", "Desoneração", "DBEdit25", "ALIQUOTA_DESONERACAO", 200, 4, 60);
    DBEdit26 = edit(TabSheet3, "DBEdit26", "VALOR_DESONERACAO", 264, 20, 80);
    chkLiberadaValorDesoneracao =
        caixa(TabSheet3, "chkLiberadaValorDesoneracao", "Liberada Desoneração", "LIBERA_VALOR_DESONERACAO", 200, 50);
    // Like the matching box on the ICMS ST page, this one is not bound to a field and is not in
    // itemControls_, so its state has to be set by code.
    ckbBaseICMSPauta = new ui::CheckBox(TabSheet3, QStringLiteral("ckbBaseICMSPauta"),
                                        QStringLiteral("Base ICMS Calculada com Pauta"));
    ui::setBounds(ckbBaseICMSPauta, 8, 180, 220, 18);
    label(TabSheet4, "Label15", "Operação DIEF", 8, 4, 90);
    lkpcb_Dief = lista(TabSheet4, "lkpcb_Dief", "OPERACAO_ST_DIEF", &dsDief, "CODIGO", "DESCRITIVO", 8, 20, 250);
    DBLCBFormatoICMSST = lista(TabSheet4, "DBLCBFormatoICMSST", "FORMATO_ICMS_ST_RETIDO", &DS_FormatoICMSSTRetido,
                               "CODIGO", "DESCRICAO", 8, 50, 250);
    ckbBaseICMSSTPauta = new ui::CheckBox(TabSheet4, QStringLiteral("ckbBaseICMSSTPauta"),
                                          QStringLiteral("Base ICMS ST Calculada com Pauta"));
    ui::setBounds(ckbBaseICMSSTPauta, 8, 200, 220, 18);
    GBAproveitamentoCreditoICMSST = grupo(TabSheet4, "GBAproveitamentoCreditoICMSST", "Aproveitamento de Crédito", 270, 4,
                                          240, 150);
    DbEdtBaseCalculoAproveitamentoICMSST =
        rotulado(GBAproveitamentoCreditoICMSST, "Label28", "Base Cálculo",
                 "DbEdtBaseCalculoAproveitamentoICMSST", "BASE_CALCULO_ICMS_ST", 8, 16, 100);
    DbEdtAliquotaAproveitamentoICMSST =
        rotulado(GBAproveitamentoCreditoICMSST, "Label29", "Alíquota",
                 "DbEdtAliquotaAproveitamentoICMSST", "ALIQUOTA_ICMS_ST", 120, 16, 60);
    DbEdtValorAproveitamentoICMSST =
        rotulado(GBAproveitamentoCreditoICMSST, "Label30", "Valor ICMS ST",
                 "DbEdtValorAproveitamentoICMSST", "VALOR_ICMS_ST", 8, 60, 100);
    DBEdit38 = rotulado(TabSheet5, "Label16", "Sit. Tributária", "DBEdit38", "SITUACAO_TRIBUTARIA_IPI", 8, 4, 50);
    DBEdit47 = rotulado(TabSheet5, "Label31", "Base Cálculo", "DBEdit47", "BASE_CALCULO_IPI", 8, 46, 90);
    DBEdit21 = rotulado(TabSheet5, "Label32", "Alíquota", "DBEdit21", "IPI", 104, 46, 60);
    DBEdit48 = rotulado(TabSheet5, "Label33", "Valor Imposto", "DBEdit48", "VALOR_IPI_NFE", 8, 88, 90);
    chkLiberadoIPI = caixa(TabSheet5, "chkLiberadoIPI", "Liberado IPI", "LIBERADO_VALOR_IPI_NFE", 8, 134);
    DBEdit49 = rotulado(TabSheet6, "Label34", "Base de Crédito", "DBEdit49", "CODIGO_BASE_CREDITO", 8, 4, 50);
    DBText14 = text(TabSheet6, "DBText14", "DESCRICAO_BASE_CREDITO", 62, 22, 190);
    DBEdit50 = rotulado(TabSheet6, "Label35", "Tipo de Crédito", "DBEdit50", "CODIGO_TIPO_CREDITO", 260, 4, 50);
    DBText15 = text(TabSheet6, "DBText15", "DESCRICAO_TIPO_CREDITO", 314, 22, 200);
    DBEdit51 = rotulado(TabSheet6, "Label17", "Situação Tributária", "DBEdit51", "SITUACAO_TRIBUTARIA_PIS", 8, 46, 50);
    DBEdit52 = rotulado(TabSheet6, "Label36", "Base Cálculo Pis", "DBEdit52", "BASE_CALCULO_PIS", 8, 88, 90);
    DBEdit53 = rotulado(TabSheet6, "Label37", "Alíquota PIS", "DBEdit53", "ALIQUOTA_PERCENTUAL_PIS", 104, 88, 60);
    DBEdit56 = rotulado(TabSheet6, "Label38", "Valor PIS", "DBEdit56", "VALOR_PIS_NFE", 170, 88, 80);
    Edt_BaseCalculoCofins =
        rotulado(TabSheet6, "Label39", "Base Cálculo COFINS",
                 "Edt_BaseCalculoCofins", "BASE_CALCULO_COFINS", 8, 130, 90);
    DBEdit54 =
        rotulado(TabSheet6, "Label40", "Alíquota COFINS", "DBEdit54", "ALIQUOTA_PERCENTUAL_COFINS", 104, 130, 60);
    DBEdit57 = rotulado(TabSheet6, "Label41", "Valor COFINS", "DBEdit57", "VALOR_COFINS_NFE", 170, 130, 80);
    chkLiberadoPIS = caixa(TabSheet6, "chkLiberadoPIS", "Liberado PIS", "LIBERADO_VALOR_PIS_NFE", 260, 104);
    chkLiberadoCOFINS = caixa(TabSheet6, "chkLiberadoCOFINS", "Liberado COFINS", "LIBERADO_VALOR_COFINS_NFE", 260, 146);
    DBEdit58 = rotulado(TabSheet7, "Label42", "Base Cálculo", "DBEdit58", "BASE_CALCULO_ISS", 8, 4, 90);
    DBEdit59 = rotulado(TabSheet7, "Label43", "Alíquota", "DBEdit59", "ALIQUOTA_ISS", 104, 4, 60);
    DBEdit60 = rotulado(TabSheet7, "Label44", "Valor ISS", "DBEdit60", "VALOR_ISS", 170, 4, 80);
    chkLiberadoISS = caixa(TabSheet7, "chkLiberadoISS", "Liberado ISS", "LIBERADO_VALOR_ISS", 8, 50);
    GroupBox5 = grupo(TabSheet3, "GroupBox5", "Diferencial de Alíquota", 350, 0, 170, 196);
    label(GroupBox5, "Label45", "Alíq. Interna", 86, 16, 78);
    DBEdit37 = edit(GroupBox5, "DBEdit37", "ALIQUOTA_ICMS_INTERNO", 86, 32, 78);
    chkliberadifaliq = caixa(GroupBox5, "chkliberadifaliq", "Liberada Base", "LIBERA_BASE_DIF_ALIQUOTA", 6, 144, 110);

    // "Entrada": quantities and values
    Panel5 = new ui::Panel(TabSheet1, QStringLiteral("Panel5"));
    ui::setBounds(Panel5, 4, 310, 744, 120);
    Label23 = label(Panel5, "Label23", "Quantidade Caixas / Peças", 8, 2, 150);
    DBEdit19 = edit(Panel5, "DBEdit19", "QUANTIDADE_CAIXA", 8, 18, 90);
    // The box quantity and its label start hidden, yet the edit is bound and has its exit handler
    // like the others, so making both visible is enough to bring them into use.
    Label23->setVisible(false);
    DBEdit19->setVisible(false);
    label(Panel5, "Label18", "Quantidade Compra", 160, 2);
    DBEdit13 = edit(Panel5, "DBEdit13", "QUANTIDADE_CONVERSAO", 160, 18, 90);
    DBLookupComboBox1 = lista(Panel5, "DBLookupComboBox1", "CODIGO_UNIDADE_MEDIDA", &DS_Unidade, "CODIGO_UNIDADE_MEDIDA",
                              "DESCRICAO", 252, 18, 100);
    label(Panel5, "Label19", "Quantidade Estoque", 360, 2);
    DBEdit2 = edit(Panel5, "DBEdit2", "QUANTIDADE_UND", 360, 18, 90);
    DBLookupComboBox2 = lista(Panel5, "DBLookupComboBox2", "UNIDADE_ENTRADA", &DS_UndEquivalente, "CODIGO_UNIDADE_MEDIDA",
                              "DESCRICAO", 452, 18, 100);
    label(Panel5, "Label20", "Valor Unitário", 8, 44);
    DBEdit3 = edit(Panel5, "DBEdit3", "VALOR_UNITARIO_ITEM", 8, 60, 90);
    DBEdit12 = rotulado(Panel5, "Label21", "Desconto", "DBEdit12", "PERCENTUAL_DESCONTO_ITEM", 104, 44, 50);
    label(Panel5, "Label22", "%", 156, 62, 10);
    DBEdit17 = edit(Panel5, "DBEdit17", "VALOR_DESCONTO_ITEM", 168, 60, 80);
    label(Panel5, "Label47", "Valor Total", 254, 44);
    DBEdit14 = edit(Panel5, "DBEdit14", "VALOR_MERCADORIA", 254, 60, 100);
    label(Panel5, "Label48", "Valor IPI", 360, 44);
    DBEdit15 = edit(Panel5, "DBEdit15", "VALOR_IPI", 360, 60, 80);
    label(Panel5, "Label26", "Valor Frete", 446, 44);
    DBEdit16 = edit(Panel5, "DBEdit16", "VALOR_FRETE", 446, 60, 80);

    DBEdit19->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit19Exit);
    // Despite its name, DBEdit2Enter runs when the user leaves DBEdit13, the purchase quantity,
    // and not when DBEdit2 is entered. The conversion is thus done before the user moves on to the
    // stock quantity.
    DBEdit13->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit2Enter);
    DBLookupComboBox1->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBLookupComboBox1Exit);
    DBEdit2->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit2Exit);
    DBLookupComboBox2->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBLookupComboBox2Exit);
    DBEdit3->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit3Exit);
    DBEdit12->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit12Enter);
    DBEdit12->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit12Exit);
    DBEdit17->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit17Exit);
    DBEdit14->OnEnter = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit14Enter);
    DBEdit14->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit14Exit);
    DBEdit15->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit15Exit);
    // Freight shares the handler of the IPI value. Neither field enters the line total, so both
    // skip Valor_Total_Item.
    DBEdit16->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit15Exit);
    DBEdit23->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit23Exit);
    DBEdit38->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit38Exit);
    DBEdit51->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit51Exit);
    // Seven boxes share one handler, so the sender is what tells them apart. Code that calls the
    // handler directly must pass the box concerned, as PassoTributario does for
    // chkLiberadaValorDesoneracao.
    for (ui::DBCheckBox* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS,
                              chkLiberadoISS, chkLiberadaValorDesoneracao})
        c->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::chkLiberadoICMSClick);
    chkliberadifaliq->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::chkliberadifaliqClick);

    // "Distribuição Financeira"
    DBGrid1 = new ui::DBGrid(TabSheet2, QStringLiteral("DBGrid1"));
    // The grid shows the distribution rows, not the item, so it has its own source from the start
    // and stays out of itemControls_. Adding it there would make LigaFonteItem point it at the
    // item.
    DBGrid1->SetDataSource(&DS_Objeto_Custo_Empenho);
    DBGrid1->AddColumn(QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"));
    DBGrid1->AddColumn(QStringLiteral("DESCRICAO_OBJETO_CUSTO"), QStringLiteral("Descrição"));
    DBGrid1->AddColumn(QStringLiteral("CODIGO_EMPENHO"), QStringLiteral("Empenho"));
    DBGrid1->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"));
    ui::setAlign(DBGrid1, ui::Align::Client);
}

void TF_NotasEntradaDetalheItem::LigaFonteItem(data::DataSource* ds)
{
    // Controls already on this source are skipped, so calling this again with the same source does
    // nothing. Passing another source moves all the registered controls together.
    for (ui::DataControl* c : itemControls_)
        if (c->DataSource() != ds) c->SetDataSource(ds);
}

void TF_NotasEntradaDetalheItem::Grava()
{
    // The detail form saves the row only when this form is editing that form's own item query.
    // With any other table, or when the detail form does not exist, the base class does the
    // saving. GravaItem replaces the base step; the two never run for the same save.
    TF_NotasEntradaDetalhe* d = Detalhe();
    if (d && MainTable == &d->Q_Item_Entrada) {
        d->GravaItem(*this);
        return;
    }
    TF_DetailGrid2::Grava();
}

// ---- rows -----------------------------------------------------------------------------------

TF_NotasEntradaDetalhe* TF_NotasEntradaDetalheItem::Detalhe() const
{
    // Yields null both when the detail form has not been created and when the global holds a form
    // of another type, so callers must test the result.
    return dynamic_cast<TF_NotasEntradaDetalhe*>(F_NotasEntradaDetalhe);
}

// The table the form was opened on takes precedence, and the detail's item query is the fallback.
// With neither there is no row to work on, and a DataError is thrown instead of returning null, so
// callers can use the reference without a test.
data::Query& TF_NotasEntradaDetalheItem::Item() const
{
    if (MainTable) return *MainTable;
    if (TF_NotasEntradaDetalhe* d = Detalhe()) return d->Q_Item_Entrada;
    throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItem: no item"));
}

// The invoice header is optional here: without the invoice form the result is null, and numNota
// and strNota then give 0 and an empty string.
data::DataSet* TF_NotasEntradaDetalheItem::Nota() const
{
    return F_NotasEntrada ? &F_NotasEntrada->Q_Nota_Entrada : nullptr;
}

// A missing column and a null value both read as 0, which lets the calculations add up fields that
// are not filled in. A caller that must tell null from zero has to ask the field itself, as
// configurarDief does.
double TF_NotasEntradaDetalheItem::num(const char* field) const
{
    const data::Field* f = Item().FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

double TF_NotasEntradaDetalheItem::numNota(const char* field) const
{
    const data::DataSet* nota = Nota();
    const data::Field* f = nota ? nota->FindField(QString::fromLatin1(field)) : nullptr;
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

QString TF_NotasEntradaDetalheItem::strNota(const char* field) const
{
    const data::DataSet* nota = Nota();
    const data::Field* f = nota ? nota->FindField(QString::fromLatin1(field)) : nullptr;
    return f ? f->AsString() : QString();
}

QString TF_NotasEntradaDetalheItem::str(const char* field) const
{
    const data::Field* f = Item().FindField(QString::fromLatin1(field));
    return f ? f->AsString() : QString();
}

// Must come before any write to the row. A row already being edited or inserted is left as it is,
// so calling this several times in one calculation is harmless.
void TF_NotasEntradaDetalheItem::EditaItem()
{
    data::Query& q = Item();
    if (q.State() != data::DataSetState::Edit && q.State() != data::DataSetState::Insert) q.Edit();
}

// ---- roundings ------------------------------------------------------------------------------

double TF_NotasEntradaDetalheItem::Redonda(double VR, int casasDecimais)
{
    // The rounding is done by the database, so the result follows its rule and not that of C++.
    // Each call runs a query, which matters if this is ever used in a loop.
    data::Query q;
    q.SQL.Add(QStringLiteral("select /*PRG #1757*/ round(:valor,:casas_decimais) valor from dual "));
    q.ParamByName(QStringLiteral("valor")).SetAsFloat(VR);
    q.ParamByName(QStringLiteral("casas_decimais")).SetAsFloat(casasDecimais);
    q.Open();
    return q.FieldByName(QStringLiteral("valor")).AsFloat();
}

// Rounds in memory with ties going to the even digit, so it can differ from Redonda on exact
// halves. With two places, 0.125 becomes 12.5, then 12, giving 0.12, while 0.375 becomes 37.5,
// then 38, giving 0.38.
double TF_NotasEntradaDetalheItem::RedondaValores(double Vr, unsigned char Casas)
{
    const double escala = std::pow(10.0, Casas);
    // nearbyint follows the current rounding mode; ties to even is the default one.
    const int modo = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(Vr * escala);
    // The rounding mode belongs to the whole thread, not to this function. Without putting it
    // back, later floating-point work would run under the mode set here.
    std::fesetround(modo);
    return r / escala;
}

// ---- look-ups --------------------------------------------------------------------------------

double TF_NotasEntradaDetalheItem::RetornaSequencialProduto(double CodigoMaterial)
{
    data::Query q;
    q.SQL.Add(QStringLiteral(" SELECT PR.SEQUENCIAL_PRODUTO                 "));
    q.SQL.Add(QStringLiteral("   FROM NORVA_VEN.PRODUTO PR                 "));
    q.SQL.Add(QStringLiteral("  WHERE PR.CODIGO_MATERIAL = :CODIGO_MATERIAL "));
    q.ParamByName(QStringLiteral("CODIGO_MATERIAL")).SetAsFloat(CodigoMaterial);
    q.Open();
    // The result is 0 both when the material has no product row and when the sequence is null, so
    // callers can treat 0 as "no product". If several rows match, the first one returned is used.
    if (q.IsEmpty()) return 0;
    const data::Field& f = q.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO"));
    return f.IsNull() ? 0 : f.AsFloat();
}

// ---- values ---------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::Valor_Total_Item(QObject*)
{
    const double bruto = Redonda(num("QUANTIDADE_CONVERSAO") * num("VALOR_UNITARIO_ITEM"), 2);
    const double perc = num("PERCENTUAL_DESCONTO_ITEM");
    // A percentage takes precedence over the discount amount, which counts only while the
    // percentage is zero. For 10 units at 5.00 the gross is 50.00; with 10 percent the discount is
    // 5.00 and the line total 45.00, whatever the amount field says.
    const double desconto = perc != 0 ? perc * bruto / 100 : num("VALOR_DESCONTO_ITEM");
    // A zero gross writes nothing, so a line total typed before the quantity or price is known
    // survives. Valor_Unitario_Item relies on that total to work out the price.
    if (bruto != 0) {
        EditaItem();
        Item().FieldByName(QStringLiteral("VALOR_MERCADORIA")).SetAsFloat(bruto - desconto);
    }
}

// Adds the IPI, the line total and the ICMS ST: 4.50 + 45.00 + 2.00 gives 51.50. Freight is not
// part of this sum. VALOR_MERCADORIA must be up to date before the call, and the row is put into
// editing even if the total does not change.
void TF_NotasEntradaDetalheItem::Valor_Total(QObject*)
{
    EditaItem();
    Item().FieldByName(QStringLiteral("VALOR_TOTAL"))
        .SetAsFloat(num("VALOR_IPI") + num("VALOR_MERCADORIA") + num("VALOR_ICMS_ST"));
}

// Works backwards from a typed line total to the unit price, and only when the total is positive
// and there is no price yet, so an existing price is never replaced.
void TF_NotasEntradaDetalheItem::Valor_Unitario_Item(QObject*)
{
    const double mercadoria = num("VALOR_MERCADORIA");
    if (!(mercadoria > 0 && num("VALOR_UNITARIO_ITEM") <= 0)) return;
    const double qtde = num("QUANTIDADE_CONVERSAO");
    // Without a purchase quantity there is no unit price to derive (it would be infinite).
    if (qtde == 0) return;
    const double perc = num("PERCENTUAL_DESCONTO_ITEM");
    // Undoes the discount to get back to the gross. A total of 90 with 10 percent off gives 90 /
    // 0.9 = 100, and with 4 units the price is 25. Without a percentage the discount amount is
    // added instead: 90 + 10 also gives 100.
    const double g = perc > 0 ? mercadoria / ((100 - perc) / 100) : mercadoria + num("VALOR_DESCONTO_ITEM");
    EditaItem();
    Item().FieldByName(QStringLiteral("VALOR_UNITARIO_ITEM")).SetAsFloat(g / qtde);
}

// ---- quantity and value exits ---------------------------------------------------------------

void TF_NotasEntradaDetalheItem::DBEdit2Enter(QObject*)
{
    const double qtde = num("QUANTIDADE_CONVERSAO");
    // Converts only when the quantity, rounded to four places, differs from Qtde_Old, so leaving
    // the field unchanged does not overwrite a stock quantity the user corrected. A zero quantity
    // is not converted either, but the totals below are still refreshed.
    if (qtde != 0 && Redonda(qtde, 4) != Qtde_Old) {
        data::Query q;
        q.SQL.Add(QStringLiteral("SELECT /*PRG# 6775*/ norva_mat.f_fator_conversao_compra(:cod_material,:unidade) "
                                 "FATOR_CONVERSAO FROM Dual"));
        q.ParamByName(QStringLiteral("cod_material")).SetAsInteger(static_cast<int>(num("CODIGO_MATERIAL")));
        q.ParamByName(QStringLiteral("unidade")).SetAsString(str("CODIGO_UNIDADE_MEDIDA"));
        q.Open();
        // The factor comes from the database for this material and purchase unit. With a factor of
        // 12, a purchase of 3 gives 36 in stock. The result is also kept in Qtde_Conv, which
        // DBEdit2Exit compares against later.
        Qtde_Conv = q.FieldByName(QStringLiteral("FATOR_CONVERSAO")).AsFloat() * qtde;
        EditaItem();
        Item().FieldByName(QStringLiteral("QUANTIDADE_UND")).SetAsFloat(Qtde_Conv);
    }
    Valor_Total_Item(this);
    Valor_Unitario(this);
}

void TF_NotasEntradaDetalheItem::DBEdit2Exit(QObject*)
{
    double inteira = 0;
    // When the converted quantity has a fractional part, such as 1.5, the stock quantity in the
    // row takes its place. The write below then puts back the same value, so what the user typed
    // stands.
    if (std::modf(Qtde_Conv, &inteira) > 0) Qtde_Conv = num("QUANTIDADE_UND");
    // Catches a stock quantity equal to the purchase quantity after the purchase changed. With 3
    // bought, 36 converted and 3 left in the stock field, the field is set back to 36.
    if (Redonda(num("QUANTIDADE_CONVERSAO"), 4) != Qtde_Old && num("QUANTIDADE_UND") == num("QUANTIDADE_CONVERSAO")) {
        EditaItem();
        Item().FieldByName(QStringLiteral("QUANTIDADE_UND")).SetAsFloat(Qtde_Conv);
        Valor_Unitario(this);
    }
    QString tipo;
    try {
        data::Query q;
        q.SQL.Add(QStringLiteral("SELECT /*PRG #1757*/        tipo_material   FROM norva_mat.material m  WHERE "
                                 "m.codigo_material         = :codigo_material "));
        q.ParamByName(QStringLiteral("codigo_material")).SetAsFloat(num("CODIGO_MATERIAL"));
        q.Open();
        if (!q.IsEmpty()) tipo = q.Fields(0).AsString();
    } catch (const data::Abort&) {
        // An abort is passed on ahead of the general clause, so it is not swallowed as a failed
        // look-up.
        throw;
    } catch (const std::exception&) {
        // The material's type only relaxes the check below.
    }
    // Type "S" may have a stock quantity of zero or less. If the query failed or found no
    // material, tipo is still empty and the check stays strict.
    if (num("QUANTIDADE_UND") <= 0 && tipo != QStringLiteral("S")) {
        ui::MessageDlg(QStringLiteral("Quantidade de estoque deve ser maior que ZERO !"), ui::MsgDlgType::Error, ui::mbOK);
        // The focus goes to the purchase quantity, since leaving that field is what produces the
        // stock quantity. The abort then stops the handler, so no totals are calculated from a
        // refused quantity.
        SetActiveControl(DBEdit13);
        throw data::Abort();
    }
    Valor_Total_Item(this);
    Valor_Unitario(this);
}

void TF_NotasEntradaDetalheItem::DBLookupComboBox1Exit(QObject* Sender) { DBEdit2Enter(Sender); }

// The three steps depend on this order: the line total is rebuilt from quantity, price and
// discount, and then the grand total sums it. Swapped, the grand total would still hold the
// previous line total.
void TF_NotasEntradaDetalheItem::DBEdit3Exit(QObject*)
{
    Valor_Total_Item(this);
    Valor_Total(this);
    Valor_Unitario(this);
}

void TF_NotasEntradaDetalheItem::DBEdit17Exit(QObject* Sender) { DBEdit3Exit(Sender); }

void TF_NotasEntradaDetalheItem::DBEdit15Exit(QObject*)
{
    Valor_Total(this);
    Valor_Unitario(this);
}

// These four fields are the discount and surcharge of the "Estoque" group, not the item's own
// discount (PERCENTUAL_DESCONTO_ITEM and VALOR_DESCONTO_ITEM). The line total and grand total do
// not read them, so neither is recalculated here.
void TF_NotasEntradaDetalheItem::DBEdit6Exit(QObject*) { Valor_Unitario(this); }
void TF_NotasEntradaDetalheItem::DBEdit7Exit(QObject*) { Valor_Unitario(this); }
void TF_NotasEntradaDetalheItem::DBEdit8Exit(QObject*) { Valor_Unitario(this); }
void TF_NotasEntradaDetalheItem::DBEdit9Exit(QObject*) { Valor_Unitario(this); }

// Gets a release box to the unticked state and makes sure its click handler has run either way.
// semUsuario_ is raised meanwhile, marking the click as made by code and not by the user; being a
// counter, it also copes with nested calls.
void TF_NotasEntradaDetalheItem::ReiniciaLiberacao(ui::DBCheckBox* box)
{
    // A ticked box is unticked (its click runs); an unticked one has its click run directly.
    ++semUsuario_;
    try {
        if (box->Checked()) box->click();
        else if (box->OnClick) box->OnClick(box);
    } catch (...) {
        // Lowered on the error path too; otherwise one failing handler would leave later clicks by
        // the user marked as made by code.
        --semUsuario_;
        throw;
    }
    --semUsuario_;
}

// Shared last step after the discount or line total is left. If the value went from 100 to 120,
// the boxes are reset and the "changed" arguments are true; if it is still 100, the boxes keep
// their state and those arguments are false. The comparison is exact, without any tolerance.
void TF_NotasEntradaDetalheItem::PassoTributario(double Old, double New, bool desoneracao)
{
    const bool mudou = Old != New;
    if (mudou) {
        for (ui::DBCheckBox* c :
             {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoCOFINS, chkLiberadoPIS, chkLiberadoISS})
            ReiniciaLiberacao(c);
        if (desoneracao) chkLiberadoICMSClick(chkLiberadaValorDesoneracao);
    }
    // Runs even when nothing changed. The boxes are read here, after the reset, so moving this
    // call above it would pass on releases that belong to the previous value.
    verifica_situacao(str("CODIGO_SITUACAO_TRIBUTARIA"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                      mudou, !chkLiberadaBaseICMS->Checked(), !chkLiberadoICMS->Checked(), mudou,
                      !chkLiberadoIPI->Checked(), mudou, mudou, !chkLiberadoPIS->Checked(),
                      !chkLiberadoCOFINS->Checked(), !chkLiberadoISS->Checked(), false);
}

void TF_NotasEntradaDetalheItem::DBEdit12Exit(QObject*)
{
    Valor_Total_Item(this);
    Valor_Total(this);
    Valor_Unitario(this);
    // Read after the recalculation and compared with desconto_Old to decide whether the tax step
    // counts as a change. The false argument leaves the release of the desoneração value alone,
    // unlike in DBEdit14Exit.
    desconto_New = num("PERCENTUAL_DESCONTO_ITEM");
    PassoTributario(desconto_Old, desconto_New, false);
}

void TF_NotasEntradaDetalheItem::DBEdit14Exit(QObject*)
{
    // Valor_Total_Item is left out on purpose of order: with a quantity and price present it would
    // replace the total just typed with their product. The typed value stands, and a missing unit
    // price is derived from it instead.
    Valor_Total(this);
    Valor_Unitario(this);
    Valor_Unitario_Item(this);
    valor_total_New = num("VALOR_MERCADORIA");
    PassoTributario(valor_total_Old, valor_total_New, true);
}

// A category whose rows closing checks (1) keeps the tab: hidden, the form could not close.
void TF_NotasEntradaDetalheItem::CheckBox1Click(QObject*)
{
    TabSheet2->SetTabVisible(CheckBox1->Checked() || objetoCustoCategoria_ == 1);
}

void TF_NotasEntradaDetalheItem::B_GravaClick(QObject* Sender)
{
    // Totals are refreshed before the base class saves, so the row is stored with a grand total
    // that matches its fields. This matters after the quantity exits, which do not call
    // Valor_Total themselves.
    Valor_Total(this);
    Valor_Unitario(this);
    TF_DetailGrid2::B_GravaClick(Sender);
}

// ---- DIEF -----------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::configurarDief(const QString& p_operacao, const QString& p_localOperacao,
                                                double p_valorImposto)
{
    // For "EI" the operation cannot be chosen, so the combo is disabled and a value left from
    // before is cleared. A field that is already null is not touched, which avoids putting the row
    // into editing for nothing.
    const bool estrangeira = p_localOperacao == QStringLiteral("EI");
    lkpcb_Dief->setEnabled(!estrangeira);
    if (estrangeira && !Item().FieldByName(QStringLiteral("OPERACAO_ST_DIEF")).IsNull()) {
        EditaItem();
        Item().FieldByName(QStringLiteral("OPERACAO_ST_DIEF")).Clear();
    }
    // The list depends on all three parameters, so the query is closed, given the new values and
    // opened again. This also happens for "EI", where the combo is disabled but its list still
    // matches the current row.
    qryDief.Close();
    qryDief.ParamByName(QStringLiteral("P_OPERACAO")).SetAsString(p_operacao);
    qryDief.ParamByName(QStringLiteral("P_TIPO")).SetAsString(p_localOperacao);
    qryDief.ParamByName(QStringLiteral("P_VALOR")).SetAsFloat(p_valorImposto);
    qryDief.Open();
}

}  // namespace invoices
