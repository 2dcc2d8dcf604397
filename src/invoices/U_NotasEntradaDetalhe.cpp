/*
 * Builds the invoice detail form in code and ties it to the invoice list. The constructor prepares
 * the data sets first, then creates a header panel, a set of pages and popup menus over them, and
 * attaches the handlers; the create event makes the dialogs for the single rows, and the destroy
 * event frees them. Header controls share one data source, while the helpers near the end work on
 * MainTable: they reach the invoice, put it into edit mode, or refuse an input by message and
 * exception. The list never names this class: it gets the form through a creator registered when
 * the program starts.
 */
#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_Consulta_Divergencia_Detalhe.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalheCusto.h"
#include "invoices/U_NotasEntradaDetalheItem.h"
#include "invoices/U_NotasEntradaDetalheItemDevolucao.h"
#include "invoices/U_NotasEntradaDetalheItemGado.h"
#include "invoices/U_NotasEntradaDetalheItemNota.h"
#include "invoices/U_NotasEntradaDetalheOutraTributacao.h"
#include "invoices/U_NotasEntradaDetalheTributacao.h"
#include "invoices/U_NotasEntradaFrete.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QEvent>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {


// A data edit on the header row, typed by the user.
ui::DBEdit* edit(QWidget* parent, const char* name, data::DataSource* ds, const char* field, int l, int t, int w)
{
    // Field and control names go through fromLatin1 because they are plain ASCII; captions
    // elsewhere use fromUtf8 because they carry accents. The height is fixed at 22, so a caller
    // that wants a different look, such as a read-only field, has to change the control after this
    // returns.
    auto* e = new ui::DBEdit(parent, QString::fromLatin1(name));
    e->SetDataSource(ds);
    e->SetDataField(QString::fromLatin1(field));
    ui::setBounds(e, l, t, w, 22);
    ui::setColor(e, kDigitavel);
    ui::setFontColor(e, ui::clBlack);
    return e;
}

// A display-only field for descriptions that belong to a code typed next to it. It is 20 high
// against the 22 of an edit, so callers place it 2 lower than the edit it explains: DBEdit5 has
// top 20 and DBText2 has top 22.
ui::DBText* text(QWidget* parent, const char* name, data::DataSource* ds, const char* field, int l, int t, int w)
{
    auto* x = new ui::DBText(parent, QString::fromLatin1(name));
    x->SetDataSource(ds);
    x->SetDataField(QString::fromLatin1(field));
    ui::setBounds(x, l, t, w, 20);
    return x;
}

// The default width of 120 suits a caption with free space to its right; pass a width where
// another control follows closely. A label is 16 high, so a caption at top 4 ends exactly where
// its edit at top 20 begins.
ui::Label* label(QWidget* parent, const char* name, const char* caption, int l, int t, int w = 120)
{
    auto* x = new ui::Label(parent, QString::fromLatin1(name), QString::fromUtf8(caption));
    ui::setBounds(x, l, t, w, 16);
    return x;
}

// The small search button beside a code field. It is 24 wide, and callers put it 2 to the right of
// its edit: DBEdit5 runs from 8 to 58, so b_empresa starts at 60 and the description follows at
// 88.
ui::SpeedButton* botao(QWidget* parent, const char* name, int l, int t, const char* hint = "")
{
    auto* b = new ui::SpeedButton(parent, QString::fromLatin1(name), QStringLiteral("..."), QString::fromUtf8(hint));
    ui::setBounds(b, l, t, 24, 22);
    return b;
}

// Two sources meet here: ds and field are the invoice column that holds the choice, while list,
// key and shown describe the rows offered. The key is what gets stored and shown is what the user
// reads: cmbGrupoTensao keeps a CODIGO in CODIGO_GRUPO_TENSAO and displays its DESCRICAO. Swapping
// the last two would bind the column to the text.
ui::DBLookupComboBox* lookup(QWidget* parent, const char* name, data::DataSource* ds, const char* field,
                             data::DataSource* list, const char* key, const char* shown, int l, int t, int w)
{
    auto* c = new ui::DBLookupComboBox(parent, QString::fromLatin1(name));
    c->SetDataSource(ds);
    c->SetDataField(QString::fromLatin1(field));
    c->SetListSource(list);
    c->SetKeyField(QString::fromLatin1(key));
    c->SetListField(QString::fromLatin1(shown));
    ui::setBounds(c, l, t, w, 22);
    return c;
}

// Sets no position, because some boxes get fixed bounds and one is aligned to fill its page; the
// caller must do one or the other. An ampersand in the caption marks the shortcut letter. The Qt
// parent owns the box and deletes it.
QGroupBox* grupo(QWidget* parent, const char* name, const char* caption)
{
    auto* g = new QGroupBox(parent);
    g->setObjectName(QString::fromLatin1(name));
    ui::setCaption(g, QString::fromUtf8(caption));
    return g;
}

// Grids made here are read-only: rows are changed through the buttons and menus beside them, not
// by typing into a cell. No columns are defined, so a caller that wants its own set adds them and
// then calls ColumnsChanged.
ui::DBGrid* grade(QWidget* parent, const char* name, data::DataSource* ds)
{
    auto* g = new ui::DBGrid(parent, QString::fromLatin1(name));
    g->SetDataSource(ds);
    g->SetReadOnly(true);
    return g;
}

}  // namespace

// The order of the steps matters. MontaLayout fills the control pointers, which are not usable
// before it, so anything that touches a control has to come after it. The row dialogs do not exist
// yet when the constructor ends; they are made in FormCreate, so nothing here may use them.
TF_NotasEntradaDetalhe::TF_NotasEntradaDetalhe(QObject* owner) : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaDetalhe"))
{
    SetCaption(QStringLiteral("Detalhes Nota Entrada"));
    resize(792, 720);
    // Both ways to start a new record are hidden, the toolbar button and the menu entry, so this
    // form offers no command for a new invoice. Showing only one of them again would leave the two
    // out of step.
    B_Novo->setVisible(false);
    Novo1->SetVisible(false);
    ToolButton1 = ToolBar1->AddDivider(QStringLiteral("ToolButton1"));
    PreparaDataSets();
    MontaLayout();
    LigaItens();
    LigaAbas();
    MontaDevolucao();
    LigaEspecie();
    LigaConferencia();
    LigaFinanceiro();

    OnCreate = ui::method(this, &TF_NotasEntradaDetalhe::FormCreate);
    OnShow = ui::method(this, &TF_NotasEntradaDetalhe::FormShow);
    // Written as a lambda because this handler takes a second argument. The close action is passed
    // on by reference, so whatever FormClose sets in it reaches the caller.
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
    OnDestroy = ui::method(this, &TF_NotasEntradaDetalhe::FormDestroy);
}

// The global is cleared only when it still points at this form. If another detail has taken its
// place, destroying the old one must not wipe the pointer to the live one.
TF_NotasEntradaDetalhe::~TF_NotasEntradaDetalhe()
{
    if (F_NotasEntradaDetalhe == this) F_NotasEntradaDetalhe = nullptr;
}

// Creates the controls from top to bottom, then the menus, and last the table that joins search
// buttons to their fields. The table has to come last because it copies the pointers by value: a
// row built before its control was created would hold no usable pointer.
void TF_NotasEntradaDetalhe::MontaLayout()
{
    data::DataSource* ds = &DS_Nota_Entrada;

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    // The panel height has to cover its lowest row. The access key field ends at 126 + 22 = 148
    // and PnlControleTimbrado at 120 + 28 = 148, which leaves 2 of the 150. A further row needs a
    // taller panel; the pages below take whatever height is left.
    ui::setAlign(Panel1, ui::Align::Top, 150);
    Label2 = label(Panel1, "Label2", "Empresa", 8, 4);
    DBEdit5 = edit(Panel1, "DBEdit5", ds, "CODIGO_EMPRESA", 8, 20, 50);
    b_empresa = botao(Panel1, "b_empresa", 60, 20);
    DBText2 = text(Panel1, "DBText2", ds, "RAZAO_SOCIAL_EMPRESA", 88, 22, 250);
    Label4 = label(Panel1, "Label4", "Categoria", 350, 4);
    DBEdit28 = edit(Panel1, "DBEdit28", ds, "SEQUENCIAL_CATEGORIA_ENTRADA", 350, 20, 50);
    b_categoria = botao(Panel1, "b_categoria", 402, 20);
    DBText3 = text(Panel1, "DBText3", ds, "NOME_CATEGORIA", 430, 22, 240);
    Label5 = label(Panel1, "Label5", "Nota Entrada", 8, 46);
    DBEdit4 = edit(Panel1, "DBEdit4", ds, "NOTA_ENTRADA", 8, 62, 160);
    DBEdit25 = edit(Panel1, "DBEdit25", ds, "DOCUMENTO", 240, 62, 60);
    Label29 = label(Panel1, "Label29", "a", 265, 66, 12);
    DBEdit30 = edit(Panel1, "DBEdit30", ds, "NUMERO_COMPLEMENTO", 331, 62, 60);
    Label1 = label(Panel1, "Label1", "Fornecedor", 8, 88);
    DBEdit1 = edit(Panel1, "DBEdit1", ds, "CGC_FORNECEDOR", 8, 104, 130);
    b_fornecedor = botao(Panel1, "b_fornecedor", 140, 104);
    DBText1 = text(Panel1, "DBText1", ds, "RAZAO_SOCIAL_FORNECEDOR", 168, 106, 260);
    Label6 = label(Panel1, "Label6", "Propriedade Rural", 440, 88);
    DBEdit32 = edit(Panel1, "DBEdit32", ds, "ID_PROPRIEDADE_RURAL", 440, 104, 60);
    SpeedButton5 = botao(Panel1, "SpeedButton5", 502, 104, "Consulta Propriedade Rural");
    DBText11 = text(Panel1, "DBText11", ds, "PROPRIEDADE_RURAL", 530, 106, 150);
    Label7 = label(Panel1, "Label7", "Chave de acesso NFe", 8, 128, 130);
    DBEdit_ChaveAcessoNFe = edit(Panel1, "DBEdit_ChaveAcessoNFe", ds, "CHAVE_ACESSO_NFE", 140, 126, 330);
    GroupBox5 = grupo(Panel1, "GroupBox5", "Situação");
    ui::setBounds(GroupBox5, 690, 4, 96, 70);
    DBText6 = text(GroupBox5, "DBText6", ds, "DESCRICAO_SITUACAO", 6, 18, 86);
    // The bounds are set again because text() makes fields 20 high, while the three lines of this
    // box are only 16 apart, at 18, 34 and 50. With 20 the first would reach 38 and cover the top
    // of the line at 34.
    ui::setBounds(DBText6, 6, 18, 86, 16);
    label(GroupBox5, "Label8", "Senha", 6, 34, 40);
    DBText7 = text(GroupBox5, "DBText7", ds, "SEQUENCIAL_NOTA_ENTRADA", 6, 50, 86);
    ui::setBounds(DBText7, 6, 50, 86, 16);
    PnlControleTimbrado = new ui::Panel(Panel1, QStringLiteral("PnlControleTimbrado"));
    ui::setBounds(PnlControleTimbrado, 480, 120, 310, 28);
    label(PnlControleTimbrado, "Label9", "Nº Timbrado", 0, 6, 70);
    DBETimbrado = edit(PnlControleTimbrado, "DBETimbrado", ds, "NUMERO_TIMBRADO", 70, 2, 80);
    // The number is shown but not typed, so the colour that edit() gives to typed fields is
    // replaced by the menu grey as well. Keep the two settings together, or the field will look
    // editable when it is not.
    DBETimbrado->SetReadOnly(true);
    ui::setColor(DBETimbrado, ui::clMenu);
    DBText17 = text(PnlControleTimbrado, "DBText17", ds, "DATA_VALIDADE", 154, 6, 70);
    DBComboBox1 = new ui::DBComboBox(PnlControleTimbrado, QStringLiteral("DBComboBox1"));
    DBComboBox1->SetDataSource(ds);
    DBComboBox1->SetDataField(QStringLiteral("FORMA_PAGAMENTO"));
    DBComboBox1->addItems({QStringLiteral("CONTADO"), QStringLiteral("CREDITO")});
    ui::setBounds(DBComboBox1, 226, 2, 84, 22);

    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    ui::setAlign(PageControl1, ui::Align::Client);
    // Five of these pages share the caption "Itens", and their grids read different sources or
    // show different columns. Code that looks for a page has to go by the pointer or the object
    // name, since the caption does not tell them apart.
    TabSheet1 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("Dados"));
    TabSheet2 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("Itens"));
    TabSheet7 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet7"), QStringLiteral("Itens"));
    TabSheet8 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet8"), QStringLiteral("Itens"));
    TabSheet4 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet4"), QStringLiteral("Itens"));
    TabSheet10 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet10"), QStringLiteral("Itens"));
    TabSheet3 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet3"), QStringLiteral("Impostos"));
    TabSheet5 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet5"), QStringLiteral("Rateio de Frete"));
    TabSheet6 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet6"), QStringLiteral("Conferência"));
    TabSheet9 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet9"), QStringLiteral("Financeiro"));
    // This page starts without a tab; code that wants the user to see it has to turn the tab on.
    TabSheet6->SetTabVisible(false);
    PageControl1->OnChange = ui::method(this, &TF_NotasEntradaDetalhe::PageControl1Change);

    // "Dados"
    Panel3 = new ui::Panel(TabSheet1, QStringLiteral("Panel3"));
    // The blocks of this page are stacked by fixed positions with a gap of 2: this panel ends at 4
    // + 92 = 96 and pnlEmpenho starts at 98, ends at 144, and the next starts at 146, then 190,
    // then 282. Making one block taller means moving down every block below it, as nothing reflows
    // by itself.
    ui::setBounds(Panel3, 4, 4, 780, 92);
    label(Panel3, "Label10", "Valor Produtos", 4, 2);
    DBEdit37 = edit(Panel3, "DBEdit37", ds, "TOTAL_PRODUTOS", 4, 18, 100);
    label(Panel3, "Label11", "Descontos", 110, 2);
    DBEdit39 = edit(Panel3, "DBEdit39", ds, "DESCONTOS", 110, 18, 84);
    label(Panel3, "Label12", "Frete", 200, 2);
    DBEdit40 = edit(Panel3, "DBEdit40", ds, "FRETE", 200, 18, 84);
    label(Panel3, "Label13", "Despesas Acessórias", 290, 2);
    DBEdit41 = edit(Panel3, "DBEdit41", ds, "DESPESAS_ACESSORIAS", 290, 18, 112);
    label(Panel3, "Label14", "Valor Total", 408, 2);
    DBEdit42 = edit(Panel3, "DBEdit42", ds, "VALOR_TOTAL", 408, 18, 100);
    label(Panel3, "Label15", "Valor IPI", 514, 2);
    DBEdit45 = edit(Panel3, "DBEdit45", ds, "VALOR_IPI", 514, 18, 80);
    label(Panel3, "Label16", "Subst. ICMS", 600, 2);
    DBEdit48 = edit(Panel3, "DBEdit48", ds, "SUBSTITUICAO_ICMS", 600, 18, 80);
    label(Panel3, "Label17", "Valor Serviço", 686, 2);
    DBEdit49 = edit(Panel3, "DBEdit49", ds, "VALOR_SERVICO", 686, 18, 86);
    label(Panel3, "Label18", "Espécie", 4, 46);
    DBEdit43 = edit(Panel3, "DBEdit43", ds, "ESPECIE", 4, 62, 60);
    label(Panel3, "Label19", "Série", 70, 46);
    DBEdit44 = edit(Panel3, "DBEdit44", ds, "SERIE", 70, 62, 40);
    // The entry date shows its time too.
    label(Panel3, "Label21", "Entrada", 116, 46);
    DBDateEdit3 = edit(Panel3, "DBDateEdit3", ds, "DATA_ENTRADA", 116, 62, 116);
    label(Panel3, "Label22", "Emissão", 238, 46);
    DBDateEdit5 = edit(Panel3, "DBDateEdit5", ds, "DATA_EMISSAO", 238, 62, 80);
    label(Panel3, "Label23", "Moeda", 324, 46);
    DBEdit50 = edit(Panel3, "DBEdit50", ds, "CODIGO_INDICE", 324, 62, 30);
    SpeedButton8 = botao(Panel3, "SpeedButton8", 356, 62);
    DBText15 = text(Panel3, "DBText15", ds, "DESCRICAO_INDICE", 382, 64, 86);
    label(Panel3, "Label24", "UF", 474, 46);
    DBLookupComboBox2 = lookup(Panel3, "DBLookupComboBox2", ds, "UF", &DS_UF, "UF", "UF", 474, 62, 44);
    label(Panel3, "Label25", "Modelo Documento", 522, 46);
    DBEdtModeloDocumento = edit(Panel3, "DBEdtModeloDocumento", ds, "CODIGO_MODELO_DOCUMENTO", 522, 62, 30);
    B_ModeloDocumento = botao(Panel3, "B_ModeloDocumento", 554, 62);
    TxtModeloDocumento = text(Panel3, "TxtModeloDocumento", ds, "DESCRICAO_MODELO_DOCUMENTO", 582, 64, 130);
    Label3 = label(Panel3, "Label3", "UF Destino", 716, 46, 50);
    DBLookupComboBox1 = lookup(Panel3, "DBLookupComboBox1", ds, "UF_DESTINO", &DS_UF_Destino, "UF", "UF", 716, 62, 50);

    pnlEmpenho = new ui::Panel(TabSheet1, QStringLiteral("pnlEmpenho"));
    ui::setBounds(pnlEmpenho, 4, 98, 780, 46);
    Label52 = label(pnlEmpenho, "Label52", "Empenho", 4, 2);
    DBEdit46 = edit(pnlEmpenho, "DBEdit46", ds, "CODIGO_EMPENHO", 4, 18, 70);
    SpeedButton6 = botao(pnlEmpenho, "SpeedButton6", 76, 18);
    DBText12 = text(pnlEmpenho, "DBText12", ds, "DESCRICAO_EMPENHO", 104, 20, 250);
    Label53 = label(pnlEmpenho, "Label53", "Código Objeto Custo", 390, 2);
    DBEdit47 = edit(pnlEmpenho, "DBEdit47", ds, "CODIGO_OBJETO_CUSTO", 390, 18, 70);
    SpeedButton7 = botao(pnlEmpenho, "SpeedButton7", 462, 18);
    DBText14 = text(pnlEmpenho, "DBText14", ds, "DESCRICAO_OBJETO_CUSTO", 490, 20, 250);

    pnlNotaEnergiaEletrica = new ui::Panel(TabSheet1, QStringLiteral("pnlNotaEnergiaEletrica"));
    ui::setBounds(pnlNotaEnergiaEletrica, 4, 146, 780, 42);
    label(pnlNotaEnergiaEletrica, "Label26", "Tipo Ligação", 4, 2);
    cmbTipoLigacao = lookup(pnlNotaEnergiaEletrica, "cmbTipoLigacao", ds, "CODIGO_TIPO_LIGACAO", &dsTipoLigacao, "CODIGO",
                            "DESCRICAO", 4, 18, 200);
    label(pnlNotaEnergiaEletrica, "Label27", "Grupo Tensão", 220, 2);
    cmbGrupoTensao = lookup(pnlNotaEnergiaEletrica, "cmbGrupoTensao", ds, "CODIGO_GRUPO_TENSAO", &dsGrupoTensao, "CODIGO",
                            "DESCRICAO", 220, 18, 260);

    GroupBoxObs = grupo(TabSheet1, "GroupBoxObs", "O&bservação");
    ui::setBounds(GroupBoxObs, 4, 190, 386, 90);
    DBMemo1 = new ui::DBMemo(GroupBoxObs, QStringLiteral("DBMemo1"));
    DBMemo1->SetDataSource(ds);
    DBMemo1->SetDataField(QStringLiteral("OBSERVACOES"));
    ui::setBounds(DBMemo1, 6, 18, 374, 66);
    GroupBoxObsLivro = grupo(TabSheet1, "GroupBoxObsLivro", "Observação &Livro Fiscal");
    ui::setBounds(GroupBoxObsLivro, 396, 190, 386, 90);
    DBMemoOBSLivro = new ui::DBMemo(GroupBoxObsLivro, QStringLiteral("DBMemoOBSLivro"));
    DBMemoOBSLivro->SetDataSource(ds);
    DBMemoOBSLivro->SetDataField(QStringLiteral("OBSERVACAO_MANUAL_LIVRO"));
    ui::setBounds(DBMemoOBSLivro, 6, 18, 374, 66);
    // The Tab key leaves the memo instead of being typed into it; both columns hold 512.
    for (ui::DBMemo* m : {DBMemo1, DBMemoOBSLivro}) {
        m->MaxLength = 512;
        m->setTabChangesFocus(true);
        m->OnKeyPress = [this](QObject*, QChar& k) {
            if (k == QChar('\t')) {
                k = QChar();
                SelectNext();
            }
        };
    }

    GroupBox2 = grupo(TabSheet1, "GroupBox2", "Complemento");
    ui::setBounds(GroupBox2, 4, 282, 780, 200);
    PnlComplemento = new ui::Panel(GroupBox2, QStringLiteral("PnlComplemento"));
    ui::setBounds(PnlComplemento, 4, 16, 772, 67);
    Label57 = label(PnlComplemento, "Label57", "Ordem Compra", 4, 2);
    DBEdit51 = edit(PnlComplemento, "DBEdit51", ds, "ID_ORDEM_COMPRA_GADO", 4, 18, 80);
    SpeedButton9 = botao(PnlComplemento, "SpeedButton9", 86, 18);
    label(PnlComplemento, "Label59", "Peso Bruto", 130, 2);
    DBEdit54 = edit(PnlComplemento, "DBEdit54", ds, "PESO_BRUTO", 130, 18, 90);
    label(PnlComplemento, "Label60", "Líquido", 226, 2);
    DBEdit56 = edit(PnlComplemento, "DBEdit56", ds, "PESO_LIQUIDO", 226, 18, 90);
    label(PnlComplemento, "Label61", "Espécie Volumes", 322, 2);
    DBEdit53 = edit(PnlComplemento, "DBEdit53", ds, "ESPECIE_VOLUMES", 322, 18, 150);
    DBEdit53->SetCharCase(ui::CharCase::Upper);

    PnlTransportadora = new ui::Panel(GroupBox2, QStringLiteral("PnlTransportadora"));
    // Positions are relative to GroupBox2, not to the page. This panel ends at 86 + 110 = 196,
    // inside the 200 given to the box, and starts 3 below PnlComplemento, which ends at 16 + 67 =
    // 83.
    ui::setBounds(PnlTransportadora, 4, 86, 772, 110);
    Label38 = label(PnlTransportadora, "Label38", "Modalidade Frete", 4, 2);
    DBLookupComboBox3 = lookup(PnlTransportadora, "DBLookupComboBox3", ds, "TIPO_FRETE", &DS_ModalidadeFrete, "CODIGO",
                               "DESCRICAO", 4, 18, 262);   // its longest modality whole
    Label20 = label(PnlTransportadora, "Label20", "Modalidade Transporte", 274, 2, 140);
    DBEdit17 = edit(PnlTransportadora, "DBEdit17", ds, "CODIGO_MODALIDADE_TRANSPORTE", 274, 18, 40);
    b_modalidade = botao(PnlTransportadora, "b_modalidade", 316, 18);
    DBText19 = text(PnlTransportadora, "DBText19", ds, "DESCRICAO_MODALIDADE_TRANSP", 344, 20, 150);
    Label58 = label(PnlTransportadora, "Label58", "Transportadora", 4, 42);
    DBEdit52 = edit(PnlTransportadora, "DBEdit52", ds, "SEQUENCIAL_TRANSPORTADORA", 4, 58, 60);
    SpeedButton10 = botao(PnlTransportadora, "SpeedButton10", 66, 58, "Consulta Transportadora");
    DBText16 = text(PnlTransportadora, "DBText16", ds, "RAZAO_SOCIAL_TRANSPORTADORA", 94, 60, 200);
    Label62 = label(PnlTransportadora, "Label62", "Placa Veículo / UF", 500, 2);
    DBEdit55 = edit(PnlTransportadora, "DBEdit55", ds, "PLACA_VEICULO", 500, 18, 80);
    DBEdit55->SetCharCase(ui::CharCase::Upper);
    DBEdit15 = edit(PnlTransportadora, "DBEdit15", ds, "UF_PLACA", 584, 18, 36);
    DBEdit15->SetCharCase(ui::CharCase::Upper);
    Label63 = label(PnlTransportadora, "Label63", "Município Origem", 300, 42);
    DBEdit19 = edit(PnlTransportadora, "DBEdit19", ds, "ORIGEM_FRETE", 300, 58, 60);
    btnCidadeOrigem = botao(PnlTransportadora, "btnCidadeOrigem", 362, 58);
    DBText4 = text(PnlTransportadora, "DBText4", ds, "CID_ORIG_DESC", 390, 60, 130);
    Label64 = label(PnlTransportadora, "Label64", "Município Destino", 530, 42);
    DBEdit22 = edit(PnlTransportadora, "DBEdit22", ds, "DESTINO_FRETE", 530, 58, 60);
    btnCidadeDestino = botao(PnlTransportadora, "btnCidadeDestino", 592, 58);
    DBText20 = text(PnlTransportadora, "DBText20", ds, "CID_DEST_DESC", 620, 60, 140);

    // item tabs
    auto itemTab = [](ui::TabSheet* tab, ui::DBGrid*& grid, const char* gridName, data::DataSource* source,
                      ui::SpeedButton*& button, const char* buttonName) {
        // grid and button are references to the form's own pointers, so these assignments fill the
        // members named in the calls below. The grid ends at 4 + 360 = 364 and the button starts
        // at 368; change both numbers together.
        grid = grade(tab, gridName, source);
        ui::setBounds(grid, 4, 4, 776, 360);
        button = new ui::SpeedButton(tab, QString::fromLatin1(buttonName), QStringLiteral("&Modifica"));
        ui::setBounds(button, 4, 368, 90, 26);
    };
    itemTab(TabSheet2, DBGrid3, "DBGrid3", &DS_Item_Entrada, b_modifica_item, "b_modifica_item");
    DBGrid3->AddColumn(QStringLiteral("MATERIAL"), QStringLiteral("Material"), 240);
    DBGrid3->AddColumn(QStringLiteral("ALMOXARIFADO"), QStringLiteral("Almoxarifado"), 140);
    DBGrid3->AddColumn(QStringLiteral("QUANTIDADE_UND"), QStringLiteral("Quantidade"), 80);
    // The column takes its place in the sequence now but starts hidden, so showing it later needs
    // only its Visible flag and puts it between quantity and value.
    DBGrid3->AddColumn(QStringLiteral("NOTA_REMESSA"), QStringLiteral("Nota Remessa"), 80).Visible = false;
    DBGrid3->AddColumn(QStringLiteral("VALOR_MERCADORIA"), QStringLiteral("Valor Total"), 90);
    DBGrid3->AddColumn(QStringLiteral("ALIQUOTA_ICMS"), QStringLiteral("ICMS"), 60);
    DBGrid3->ColumnsChanged();
    // The page has no show event of its own to assign here, so the form watches it: eventFilter
    // sees the page being shown and runs TabSheet2Show. Without this line that method would not be
    // reached through the filter.
    TabSheet2->installEventFilter(this);
    itemTab(TabSheet7, DBGrid1, "DBGrid1", &DS_ItemNotaServico, SpeedButton2, "SpeedButton2");
    itemTab(TabSheet8, DBGrid2, "DBGrid2", &DS_ItemEspecieNota, SpeedButton3, "SpeedButton3");
    // This page reads the same source as TabSheet2 but with columns worded for services. Both
    // grids therefore share one current row: moving in one moves the other, and an action on the
    // current item works the same from either page.
    itemTab(TabSheet10, DBGrid10, "DBGrid10", &DS_Item_Entrada, SpeedButton1, "SpeedButton1");
    DBGrid10->AddColumn(QStringLiteral("MATERIAL"), QStringLiteral("Serviço"), 300);
    DBGrid10->AddColumn(QStringLiteral("VALOR_MERCADORIA"), QStringLiteral("Valor Total"), 90);
    DBGrid10->ColumnsChanged();

    // "Impostos"
    GrIcmsIpi = grupo(TabSheet3, "GrIcmsIpi", "ICMS/IPI/PIS/COFINS/ISS");
    ui::setBounds(GrIcmsIpi, 4, 4, 776, 200);
    DBGrid4 = grade(GrIcmsIpi, "DBGrid4", &ds_grid_tributacao);
    ui::setBounds(DBGrid4, 6, 18, 680, 176);
    // The grid above offers only a change, in line with the hidden add and delete entries of its
    // menu further down. The grid for other taxes offers all three actions, with buttons 30 apart
    // (18, 48, 78), which leaves 4 between buttons 26 high.
    b_update_tributacao = new ui::SpeedButton(GrIcmsIpi, QStringLiteral("b_update_tributacao"), QStringLiteral("&Modifica"));
    ui::setBounds(b_update_tributacao, 690, 18, 80, 26);
    GrOutrosImpostos = grupo(TabSheet3, "GrOutrosImpostos", "Outros Impostos");
    ui::setBounds(GrOutrosImpostos, 4, 206, 776, 190);
    DBGrid5 = grade(GrOutrosImpostos, "DBGrid5", &DS_Outra_Tributacao);
    ui::setBounds(DBGrid5, 6, 18, 680, 166);
    b_adiciona_outros_impostos =
        new ui::SpeedButton(GrOutrosImpostos, QStringLiteral("b_adiciona_outros_impostos"), QStringLiteral("&Adiciona"));
    ui::setBounds(b_adiciona_outros_impostos, 690, 18, 80, 26);
    b_modifica_outros_impostos =
        new ui::SpeedButton(GrOutrosImpostos, QStringLiteral("b_modifica_outros_impostos"), QStringLiteral("M&odifica"));
    ui::setBounds(b_modifica_outros_impostos, 690, 48, 80, 26);
    b_del_tributacao = new ui::SpeedButton(GrOutrosImpostos, QStringLiteral("b_del_tributacao"), QStringLiteral("E&xclui"));
    ui::setBounds(b_del_tributacao, 690, 78, 80, 26);

    DBGrid6 = grade(TabSheet5, "DBGrid6", &DS_Frete_Nota);
    ui::setAlign(DBGrid6, ui::Align::Client);
    DBGrid7 = grade(TabSheet6, "DBGrid7", &DS_Compra);
    ui::setAlign(DBGrid7, ui::Align::Client);

    // "Financeiro"
    auto* grFin = grupo(TabSheet9, "GroupBox9", "Distribuição Financeira");
    ui::setAlign(grFin, ui::Align::Client);
    DBGrid9 = grade(grFin, "DBGrid9", &DS_DistribuicaoCusto);
    ui::setBounds(DBGrid9, 6, 18, 770, 280);
    DBGrid9->AddColumn(QStringLiteral("CODIGO_EMPENHO"), QStringLiteral("Cód."), 50);
    DBGrid9->AddColumn(QStringLiteral("DESCRICAO_EMPENHO"), QStringLiteral("Empenho"), 170);
    DBGrid9->AddColumn(QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("Cód."), 50);
    DBGrid9->AddColumn(QStringLiteral("DESCRICAO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"), 150);
    DBGrid9->AddColumn(QStringLiteral("CONTA"), QStringLiteral("Cód."), 60).Background = ui::Color{14680062};
    DBGrid9->AddColumn(QStringLiteral("DESCRICAO_CONTA_CONTABIL"), QStringLiteral("Conta Contábil"), 150).Background =
        ui::Color{14680062};
    DBGrid9->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 90);
    DBGrid9->ColumnsChanged();
    Panel18 = new ui::Panel(grFin, QStringLiteral("Panel18"));
    ui::setBounds(Panel18, 6, 302, 500, 40);
    label(Panel18, "Label40", "Valor Nota", 4, 2);
    text(Panel18, "DBText21", ds, "VALOR_TOTAL", 4, 18, 100);
    label(Panel18, "Label41", "Distribuído", 150, 2);
    // The invoice total beside it is read from the header row, while this figure and the amount
    // still to distribute come from another source, DS_Total_Custo. Refreshing one source does not
    // refresh the other, so keep both current when the three are to be compared.
    text(Panel18, "DBText22", &DS_Total_Custo, "VALOR_DISTRIBUIDO", 150, 18, 100);
    label(Panel18, "Label42", "A Distribuir", 300, 2);
    text(Panel18, "DBText23", &DS_Total_Custo, "A_DISTRIBUIR", 300, 18, 100);
    Panel19 = new ui::Panel(grFin, QStringLiteral("Panel19"));
    ui::setBounds(Panel19, 510, 302, 266, 40);
    label(Panel19, "Label43", "Tabela", 4, 2, 50);

    // grid menus
    PopupMenu4 = new ui::PopupMenu(this, QStringLiteral("PopupMenu4"));
    Modificar2 = PopupMenu4->Add(QStringLiteral("Modificar2"), QStringLiteral("&Modifica"), QStringLiteral("Return"));
    // One menu object serves two grids, which works because both show the same item source.
    // Enabling or disabling its entry therefore affects both pages at once.
    ui::setPopupMenu(DBGrid3, PopupMenu4);
    ui::setPopupMenu(DBGrid10, PopupMenu4);
    // The tax-line menu's add and delete entries are hidden and do nothing; the enabling
    // rule still switches them.
    PopupMenu9 = new ui::PopupMenu(this, QStringLiteral("PopupMenu9"));
    Adicionar1 = PopupMenu9->Add(QStringLiteral("Adicionar1"), QStringLiteral("Adicionar"));
    Modificar1 = PopupMenu9->Add(QStringLiteral("Modificar1"), QStringLiteral("&Modifica"), QStringLiteral("Return"));
    Excluir1 = PopupMenu9->Add(QStringLiteral("Excluir1"), QStringLiteral("Excluir"));
    Adicionar1->SetVisible(false);
    Excluir1->SetVisible(false);
    ui::setPopupMenu(DBGrid4, PopupMenu9);
    PopupMenu7 = new ui::PopupMenu(this, QStringLiteral("PopupMenu7"));
    // The entry clicks the button instead of repeating its work, so menu, shortcut and button run
    // the same handler. The button is looked up when the entry is chosen, so its handler may be
    // attached after the menu is built.
    Adiciona5 = PopupMenu7->Add(QStringLiteral("Adiciona5"), QStringLiteral("&Adiciona"), QStringLiteral("Ins"),
                                [this](QObject*) { b_adiciona_outros_impostos->Click(); });
    Modifica5 = PopupMenu7->Add(QStringLiteral("Modifica5"), QStringLiteral("&Modifica"), QStringLiteral("Return"));
    Exclui5 = PopupMenu7->Add(QStringLiteral("Exclui5"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"),
                              [this](QObject*) { b_del_tributacao->Click(); });
    ui::setPopupMenu(DBGrid5, PopupMenu7);
    PopupMenu10 = new ui::PopupMenu(this, QStringLiteral("PopupMenu10"));
    MenuItem6 = PopupMenu10->Add(QStringLiteral("MenuItem6"), QStringLiteral("A&diciona"), QStringLiteral("Ins"));
    MenuItem7 = PopupMenu10->Add(QStringLiteral("MenuItem7"), QStringLiteral("&Modifica"), QStringLiteral("Return"));
    MenuItem8 = PopupMenu10->Add(QStringLiteral("MenuItem8"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"));
    ui::setPopupMenu(DBGrid9, PopupMenu10);
    PopupMenu6 = new ui::PopupMenu(this, QStringLiteral("PopupMenu6"));
    PopupMenu6->Add(QStringLiteral("ModificaFrete"), QStringLiteral("&Modifica"), QStringLiteral("Return"));
    ui::setPopupMenu(DBGrid6, PopupMenu6);
    // The descriptive items take the base form's item menu with only a disabled change entry.
    Adiciona1->SetVisible(false);
    Exclui1->SetVisible(false);
    Modifica1->SetEnabled(false);
    ui::setPopupMenu(DBGrid1, PopupMenu2);

    // ---- header searches, F3 and exit checks ----
    struct Par {
        // One row joins a search button to the field it fills. click runs the search and exit
        // checks the field when the user leaves it; exit may be null for a field without such a
        // check, but click may not, because the loop attaches it untested.
        ui::SpeedButton* botao;
        ui::DBEdit* edit;
        void (TF_NotasEntradaDetalhe::*click)(QObject*);
        void (TF_NotasEntradaDetalhe::*exit)(QObject*);
    };
    // To add a searchable header field, add a row here after creating both controls; the loop
    // below does the wiring. Example: the row of SpeedButton9 has a null exit, so its button gets
    // a click handler and DBEdit51 gets the F3 key, but no exit check.
    const Par pares[] = {
        {b_empresa, DBEdit5, &TF_NotasEntradaDetalhe::b_empresaClick, &TF_NotasEntradaDetalhe::DBEdit5Exit},
        {b_categoria, DBEdit28, &TF_NotasEntradaDetalhe::b_categoriaClick, &TF_NotasEntradaDetalhe::DBEdit28Exit},
        {b_fornecedor, DBEdit1, &TF_NotasEntradaDetalhe::b_fornecedorClick, &TF_NotasEntradaDetalhe::DBEdit1Exit},
        {SpeedButton5, DBEdit32, &TF_NotasEntradaDetalhe::SpeedButton5Click, &TF_NotasEntradaDetalhe::DBEdit32Exit},
        {SpeedButton9, DBEdit51, &TF_NotasEntradaDetalhe::SpeedButton9Click, nullptr},
        {SpeedButton10, DBEdit52, &TF_NotasEntradaDetalhe::SpeedButton10Click, &TF_NotasEntradaDetalhe::DBEdit52Exit},
        {SpeedButton8, DBEdit50, &TF_NotasEntradaDetalhe::SpeedButton8Click, &TF_NotasEntradaDetalhe::DBEdit50Exit},
        {SpeedButton6, DBEdit46, &TF_NotasEntradaDetalhe::SpeedButton6Click, &TF_NotasEntradaDetalhe::DBEdit46Exit},
        {SpeedButton7, DBEdit47, &TF_NotasEntradaDetalhe::SpeedButton7Click, &TF_NotasEntradaDetalhe::DBEdit47Exit},
        {b_modalidade, DBEdit17, &TF_NotasEntradaDetalhe::b_modalidadeClick, &TF_NotasEntradaDetalhe::DBEdit17Exit},
        {B_ModeloDocumento, DBEdtModeloDocumento, &TF_NotasEntradaDetalhe::B_ModeloDocumentoClick,
         &TF_NotasEntradaDetalhe::DBEdtModeloDocumentoExit},
        {btnCidadeOrigem, DBEdit19, &TF_NotasEntradaDetalhe::btnCidadeOrigemClick, &TF_NotasEntradaDetalhe::DBEdit19Exit},
        {btnCidadeDestino, DBEdit22, &TF_NotasEntradaDetalhe::btnCidadeDestinoClick, &TF_NotasEntradaDetalhe::DBEdit22Exit},
    };
    // The rows live only as long as this method, but the handlers stay valid: they are built from
    // copies of the pointers and not from references into the table.
    for (const Par& p : pares) {
        p.botao->OnClick = ui::method(this, p.click);
        if (p.exit) p.edit->OnExit = ui::method(this, p.exit);
        // F3 normally works only while the search button is enabled. The document model passes
        // false, so its key clicks the button even when that is disabled. DBEdit22 is left out of
        // the key wiring here and gets only its click and exit handlers.
        if (p.edit == DBEdtModeloDocumento) LigaF3(p.edit, p.botao, false);
        else if (p.edit != DBEdit22) LigaF3(p.edit, p.botao);
    }
    // Wired by hand because this field has no search button and so cannot be a row of the table.
    DBETimbrado->OnExit = ui::method(this, &TF_NotasEntradaDetalhe::DBETimbradoExit);
    FirstTabField = DBEdit28;
}

// Adds a reaction to the page being shown and never consumes the event: the base class still
// decides the result, so the page shows as usual. Qt can send a show event many times in the life
// of a page, so TabSheet2Show must bear being repeated. Qt does not support exceptions leaving an
// event handler, so keep the call inside ui::run.
bool TF_NotasEntradaDetalhe::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == TabSheet2 && e->type() == QEvent::Show) ui::run([this] { TabSheet2Show(TabSheet2); });
    return TF_DetailGrid2::eventFilter(watched, e);
}

// The base class runs first, then the dialogs for items, taxes, freight and costs are created once
// and kept in global pointers for the whole life of this form. Whatever is created here must also
// be released in FormDestroy, or its pointer outlives the form that its read-only rule refers to.
void TF_NotasEntradaDetalhe::FormCreate(QObject* Sender)
{
    TF_DetailGrid2::FormCreate(Sender);
    // Eight of the dialogs are owned by the application, so destroying this form does not remove
    // them by itself. Only F_NotasEntradaDetalheTributacao is owned by this form.
    QObject* app = &ui::application();
    F_NotasEntradaDetalheItem = ui::CreateForm<TF_NotasEntradaDetalheItem>(app);
    F_NotasEntradaDetalheOutraTributacao = ui::CreateForm<TF_NotasEntradaDetalheOutraTributacao>(app);
    F_NotasEntradaFrete = ui::CreateForm<TF_NotasEntradaFrete>(app);
    F_NotasEntradaDetalheCusto = ui::CreateForm<TF_NotasEntradaDetalheCusto>(app);
    F_Consulta_Divergencia_Detalhe = ui::CreateForm<TF_Consulta_Divergencia_Detalhe>(app);
    F_NotasEntradaDetalheItemNota = ui::CreateForm<TF_NotasEntradaDetalheItemNota>(app);
    F_NotasEntradaDetalheItemEspecie = ui::CreateForm<TF_NotasEntradaDetalheItemEspecie>(app);
    F_NotasEntradaDetalheItemDevolucao = ui::CreateForm<TF_NotasEntradaDetalheItemDevolucao>(app);
    F_NotasEntradaDetalheTributacao = ui::CreateForm<TF_NotasEntradaDetalheTributacao>(this);
    // A cancelled invoice is shown, never changed: neither it nor any of its rows.
    SomenteLeitura = [this] { return NotaCancelada(); };
    // Takes any number of dialogs of different classes and gives each the same rule, one
    // assignment per argument. The rule is a function and not a stored value, so it follows the
    // invoice current at the moment of asking. It captures this form, so the dialogs must not ask
    // it after the form is gone. A new dialog that edits rows has to be added to the call below.
    const auto somenteLeitura = [this](auto*... f) { ((f->SomenteLeitura = [this] { return NotaCancelada(); }), ...); };
    somenteLeitura(F_NotasEntradaDetalheItem, F_NotasEntradaDetalheOutraTributacao, F_NotasEntradaFrete, F_NotasEntradaDetalheCusto,
                   F_NotasEntradaDetalheItemNota, F_NotasEntradaDetalheItemEspecie,
                   F_NotasEntradaDetalheItemDevolucao, F_NotasEntradaDetalheTributacao);
}

// The tests run from left to right and stop at the first that fails, so the field is read only
// when there is an open table with a row. With no invoice the answer is false, meaning not
// cancelled. The comparison is exact: "C" gives true, while "c" or any other value gives false.
bool TF_NotasEntradaDetalhe::NotaCancelada() const
{
    return MainTable && MainTable->Active() && !MainTable->IsEmpty()
           && MainTable->FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("C");
}

// Undoes FormCreate: the dialogs go while this form still exists, because their read-only rule
// calls back into it. SetarNotaSuprimento(false) comes before that, while the dialogs are still
// there.
void TF_NotasEntradaDetalhe::FormDestroy(QObject*)
{
    SetarNotaSuprimento(false);
    auto libera = [](auto*& f) {
        // f refers to the global pointer itself. It is cleared before the object is freed, so code
        // that runs during the freeing finds null and not a form halfway through its destruction.
        // A pointer that is already null is skipped, which makes a second pass harmless.
        if (!f) return;
        auto* x = f;
        f = nullptr;
        x->Free();
    };
    libera(F_NotasEntradaDetalheItem);
    libera(F_NotasEntradaDetalheOutraTributacao);
    libera(F_NotasEntradaFrete);
    libera(F_NotasEntradaDetalheCusto);
    libera(F_Consulta_Divergencia_Detalhe);
    libera(F_NotasEntradaDetalheItemNota);
    libera(F_NotasEntradaDetalheItemEspecie);
    libera(F_NotasEntradaDetalheItemDevolucao);
    libera(F_NotasEntradaDetalheTributacao);
}

// ---- helpers ----------------------------------------------------------------------------------

data::Query& TF_NotasEntradaDetalhe::Nota() const
{
    // Turns a missing invoice into a data error with a message, so callers can use the result
    // without testing it. Use it where an invoice is required; code that may run without one
    // should test MainTable itself, as EmEdicao does.
    if (!MainTable) throw data::DataError(QStringLiteral("F_NotasEntradaDetalhe: no invoice"));
    return *MainTable;
}

// Insert counts as editing too, since the row can be changed in both states. Without an invoice
// the answer is false and not an error, so this may be asked at any time.
bool TF_NotasEntradaDetalhe::EmEdicao() const
{
    if (!MainTable) return false;
    const auto st = MainTable->State();
    return st == data::DataSetState::Edit || st == data::DataSetState::Insert;
}

// Call this before writing a field from code. A row already in edit or insert state is left as it
// is; otherwise it is put into edit mode. With no invoice EmEdicao gives false, so the call goes
// on to Nota(), which throws.
void TF_NotasEntradaDetalhe::EditaNota()
{
    if (!EmEdicao()) Nota().Edit();
}

// Never returns normally: it shows the message, puts the cursor back in the field and throws
// Abort, so the lines after a call do not run and the caller's action stops. The focus is set
// after the message, not before, so that the message box does not take it away again. Edit may be
// null when no field is to blame. Tipo must hold a value of MsgDlgType, as it is cast without a
// check.
void TF_NotasEntradaDetalhe::Recusa(QWidget* Edit, const QString& Mensagem, int Tipo)
{
    ui::MessageDlg(Mensagem, static_cast<ui::MsgDlgType>(Tipo), ui::mbOK);
    if (Edit) U_NORVA::FocaControle(Edit);
    throw data::Abort();
}

// Makes F3 in a field press its search button. Other keys pass untouched, and so does F3 when the
// button is disabled and ExigeHabilitado is true. The key is cleared before the click, so it
// counts as used even if the search throws. The handler keeps the button's pointer, so the button
// must live as long as the field, and assigning it replaces a key handler set earlier.
void TF_NotasEntradaDetalhe::LigaF3(ui::DBEdit* Edit, ui::SpeedButton* Botao, bool ExigeHabilitado)
{
    Edit->OnKeyDown = [Botao, ExigeHabilitado](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3) return;
        if (ExigeHabilitado && !Botao->isEnabled()) return;
        key = 0;
        Botao->Click();
    };
}

// Runs a field's exit check without the focus moving, for code that has just changed the value
// itself. A field with no check is skipped: DBEdit51 gets none from the header table. If the check
// refuses the value, its exception goes on to the caller.
void TF_NotasEntradaDetalhe::ExecutaSaida(ui::DBEdit* Edit)
{
    if (Edit->OnExit) Edit->OnExit(Edit);
}

// ---- the list's detail ------------------------------------------------------------------------

TF_NotasEntradaDetalhe* NotasEntradaDetalhe()
{
    // The global is typed as the base form, so the cast is needed to reach the members of this
    // class. The result is null when no detail exists or when the registered one is of another
    // class; callers have to test it.
    return dynamic_cast<TF_NotasEntradaDetalhe*>(F_NotasEntradaDetalhe);
}

// Hands the list a function and not a form: nothing is created until the list calls it with the
// owner it wants. The creator registered before is dropped, so calling this again only sets the
// same one anew. The constant below runs it during static initialisation, before any form exists,
// so it must not depend on the application object.
void InstalaNotasEntradaDetalhe()
{
    RegistraNotasEntradaDetalhe(
        [](QObject* owner) -> framework::TF_DetailGrid2* { return ui::CreateForm<TF_NotasEntradaDetalhe>(owner); });
}

namespace {
// Linked with the detail, the list opens it.
const bool registrado = (InstalaNotasEntradaDetalhe(), true);
}  // namespace

}  // namespace invoices
