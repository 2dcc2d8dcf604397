/*
 * Collects and checks what is needed to cancel the selected notes, and hands the answers to the
 * caller through a callback. FormShow resets the state, reads the company's parameters and filters
 * the caller's selection to documents with reader items; the chosen reason then decides between a
 * physical reception and a destination order. Products already shipped can be transferred to that
 * order, and such a transfer is undone when the order or the reason changes or the dialog is left
 * without OK. OK validates everything, removes the filter, delivers the answers and closes.
 * percorrendo_ silences the grid's checks during the dialog's own walks, and okPassou_ keeps
 * confirmed transfers from being undone.
 */
#include "edoc_control/U_eDocNFeCancelamento.h"

#include "edoc_control/U_ExportacaoProdutosExpedidos.h"

#include "framework/C_PesquisaGlobal5.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QGroupBox>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

// The transfer form of the current transfer (defined beside the form).
extern TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos;

namespace {

// Shows the warning and then throws Abort, so a caller needs no return after it and none of its
// later steps run. B_SairClick catches the Abort and keeps the dialog open.
[[noreturn]] void aviso(const QString& texto)
{
    ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK);
    throw data::Abort();
}

// Rule of the hand-over: a text that is no integer counts as none.
int inteiroOuZero(const QString& texto)
{
    // Blanks around the number are ignored. " 12 " gives 12, while "12a", an empty text and a
    // number too large for int all give 0.
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// What the checks read: an integer, or a conversion error the user sees.
double inteiro(const QString& texto)
{
    // Blank text means no number and gives 0, but "12a" throws instead of passing as 0, so a
    // typing mistake is not taken for an empty field.
    if (texto.trimmed().isEmpty()) return 0;
    bool ok = false;
    const qlonglong v = texto.trimmed().toLongLong(&ok);
    if (!ok) throw data::ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return double(v);
}

double campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsFloat(); }

QString numeroDocumento(data::DataSet& q) { return q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString(); }

// Returns the first column of the first row, or 0 when there is no row. It runs on its own query,
// so the cursor of the selection does not move; every parameter is bound as a float.
double conta(const char* sql, std::initializer_list<std::pair<const char*, double>> params)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.SetText(QString::fromUtf8(sql));
    for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetAsFloat(valor);
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0).AsFloat();
}

// The dialog's own walk or write of the selection, during which the grid's checks wait.
struct Percorre {
    // A counter rather than a flag, because walks nest: FormShow holds one while
    // filtrarDocumentosComLeitor takes another, and the inner end must bring it from 2 to 1, not
    // switch the checks on again. The destructor also covers walks ended by an exception.
    explicit Percorre(int& n) : n(n) { ++n; }
    ~Percorre() { --n; }
    int& n;
};

// An order without boxes has nothing to move back (an order typed but refused has none).
bool temCaixas(double pedido)
{
    return conta("SELECT COUNT(1) FROM NORVA_VEN.ITEM_PEDIDO_LOTE L JOIN NORVA_VEN.ITEM_PEDIDO I"
                 "    ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO",
                 {{"PEDIDO", pedido}}) > 0;
}

// The global search, created on first use when the module has not made it yet.
QVariant pesquisa(const QString& sql, int campoPadrao)
{
    // The search form is shared through a global pointer and owned by the application, not by this
    // dialog, so it stays usable after the dialog is gone.
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    return framework::F_PesquisaGlobal5->Open(sql, 1, campoPadrao, 3, framework::pgWordSearch, QString());
}

// An invalid or null result means nothing was picked, and callers then leave the current value
// alone.
bool escolheu(const QVariant& v) { return v.isValid() && !v.isNull(); }

// These names both define the grid columns and identify them in the click and key handlers, so the
// two uses cannot drift apart.
const QString kCampoRecepcao = QStringLiteral("ID_RECEPCAO_PRODUTO");
const QString kCampoDestino = QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO");
const QString kColunaBotaoTransferencia = QStringLiteral("cxGrid2Level1NotasFatbotaoTranferenciaExpedicao");

// A transfer form of the dialog, released whatever happens.
struct FormTransferencia {
    // Publishes the new form through the global pointer for as long as this object lives. The end
    // sets the global to null rather than to an earlier value, so two of these must not be alive
    // at the same time.
    explicit FormTransferencia(QObject* dono) : f(ui::CreateForm<TF_ExportacaoProdutosExpedidos>(dono))
    {
        F_ExportacaoProdutosExpedidos = f;
    }
    ~FormTransferencia()
    {
        // The global is cleared before the form is freed, so that it does not point to a released
        // form.
        F_ExportacaoProdutosExpedidos = nullptr;
        f->Free();
    }
    TF_ExportacaoProdutosExpedidos* f;
};

}  // namespace

// Builds the panels once and wires the events. Which panels appear is settled later, at show and
// whenever the reason changes, from the selection and the company's parameters.
TF_eDocCancelamentoBase::TF_eDocCancelamentoBase(QObject* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    SetCaption(QStringLiteral("Cancelamento"));
    SetClientSize(620, 470);
    // The toolbar's exit button confirms; leaving is the "Sair" button beside it, and Esc.
    B_Sair->SetCaption(QStringLiteral("&OK"));
    B_Sair->SetHint(QStringLiteral("Confirma os dados"));
    SpeedButton3 = ToolBar1->AddButton(QStringLiteral("SpeedButton3"), QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"));

    // Every panel on top of the one before; the form is as high as the panels shown.
    const auto painel = [this](const char* nome, int altura) {
        auto* p = new ui::Panel(this, QString::fromLatin1(nome));
        p->SetBevelOuter(ui::BevelKind::None);
        ui::setAlign(p, ui::Align::Top, altura);
        return p;
    };
    pnlJustificativa = painel("pnlJustificativa", 122);
    auto* lbl = new ui::Label(pnlJustificativa, QStringLiteral("lblJustificativa"), QStringLiteral("Justificativa"));
    ui::setBounds(lbl, 8, 8, 300, 16);
    MemoJustificativaCancelamento = new ui::Memo(pnlJustificativa, QStringLiteral("MemoJustificativaCancelamento"));
    ui::setBounds(MemoJustificativaCancelamento, 8, 26, 604, 90);

    pnlMotivoCancelamento = painel("pnlMotivoCancelamento", 60);
    rgMotivoCancelamento = new ui::RadioGroup(pnlMotivoCancelamento, QStringLiteral("rgMotivoCancelamento"),
                                              QStringLiteral("Motivo"));
    // The order matters: index 0 is the withdrawal from the sale and index 1 the new invoicing.
    // FormShow selects 0 by number and rgMotivoCancelamentoClick goes back to 1 by number.
    rgMotivoCancelamento->SetItems({kDesistenciaVenda, kNovoFaturamento});
    rgMotivoCancelamento->SetColumns(2);
    ui::setBounds(rgMotivoCancelamento, 8, 4, 604, 52);

    pnlRecepcaoFisica = painel("pnlRecepcaoFisica", 50);
    auto* lblRec = new ui::Label(pnlRecepcaoFisica, QStringLiteral("lblRecepcao"), QStringLiteral("Recepção Física"));
    ui::setBounds(lblRec, 8, 4, 200, 16);
    edtRecepcaoFisica = new ui::Edit(pnlRecepcaoFisica, QStringLiteral("edtRecepcaoFisica"));
    ui::setBounds(edtRecepcaoFisica, 8, 22, 140, 24);
    spBtnPesquisaRecepFisica = new ui::Button(pnlRecepcaoFisica, QStringLiteral("spBtnPesquisaRecepFisica"), QStringLiteral("..."));
    ui::setBounds(spBtnPesquisaRecepFisica, 152, 22, 28, 24);

    pnlPedidoDestino = painel("pnlPedidoDestino", 50);
    auto* lblPed = new ui::Label(pnlPedidoDestino, QStringLiteral("lblPedidoDestino"), QStringLiteral("Pedido Destino"));
    ui::setBounds(lblPed, 8, 4, 200, 16);
    edtPedidoDestino = new ui::Edit(pnlPedidoDestino, QStringLiteral("edtPedidoDestino"));
    ui::setBounds(edtPedidoDestino, 8, 22, 140, 24);
    spBtnPesquisaPedidoDestino = new ui::Button(pnlPedidoDestino, QStringLiteral("spBtnPesquisaPedidoDestino"), QStringLiteral("..."));
    ui::setBounds(spBtnPesquisaPedidoDestino, 152, 22, 28, 24);
    btnTranferenciaExpedicao = new ui::Button(pnlPedidoDestino, QStringLiteral("btnTranferenciaExpedicao"),
                                            QStringLiteral("Transferir Expedição"));
    ui::setHint(btnTranferenciaExpedicao, QStringLiteral("Transferir Expedição do Pedido Origem para o Pedido Destino"));
    ui::setBounds(btnTranferenciaExpedicao, 188, 21, 170, 26);

    pnlRealizouTransferencia = painel("pnlRealizouTransferencia", 30);
    ckbRealizaTransferencia = new ui::CheckBox(pnlRealizouTransferencia, QStringLiteral("ckbRealizaTransferencia"),
                                               QStringLiteral("Realizou Transferência dos Produtos Expedidos"));
    // The user cannot tick this box. The code sets it from the result of a transfer, and
    // validaTransferenciaConcluida trusts it as proof that the transfer ended.
    ckbRealizaTransferencia->setEnabled(false);
    ui::setBounds(ckbRealizaTransferencia, 8, 4, 430, 22);

    pnlDocumentosItensLeitor = painel("pnlDocumentosItensLeitor", 140);
    auto* grpDocumentos = new QGroupBox(QStringLiteral(" Documentos com Leitor "), pnlDocumentosItensLeitor);
    grpDocumentos->setObjectName(QStringLiteral("grpBoxVariasNotasSelecionadas"));
    ui::setBounds(grpDocumentos, 8, 4, 604, 128);
    cxGrid2Level1NotasFat = new ui::DBGrid(grpDocumentos, QStringLiteral("cxGrid2Level1NotasFat"));
    ui::setBounds(cxGrid2Level1NotasFat, 8, 20, 588, 100);
    cxGrid2Level1NotasFat->SetDataSource(&dtsDocumentosComLeitor);
    cxGrid2Level1NotasFat->SetReadOnly(false);
    cxGrid2Level1NotasFat->SetMultiSelect(true);
    cxGrid2Level1NotasFat->SetColumnAutoWidth(true);
    // Other methods address these columns by position: 1 is the reception, 2 the destination
    // order, 3 the transfer mark, and 4 the button appended below. Inserting or reordering columns
    // means changing those indexes too.
    cxGrid2Level1NotasFat->Columns() = {
        {QStringLiteral("colNumero"), QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("Documento"), 90, ui::clNone, ui::clNone, {}, Qt::AlignLeft | Qt::AlignVCenter, true, true},
        {QStringLiteral("colRecepcao"), kCampoRecepcao, QStringLiteral("Recepção Física"), 110},
        {QStringLiteral("colPedidoDestino"), kCampoDestino, QStringLiteral("Pedido Destino"), 110},
        {QStringLiteral("colTransferencia"), QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO"), QStringLiteral("Transferência Expedição"), 140, ui::clNone, ui::clNone, {}, Qt::AlignLeft | Qt::AlignVCenter, true, true}};
    cxGrid2Level1NotasFat->Columns()[1].Button = ui::ColumnButton::Ellipsis;
    cxGrid2Level1NotasFat->Columns()[2].Button = ui::ColumnButton::Glyph;
    cxGrid2Level1NotasFat->Columns()[3].CheckedValue = QStringLiteral("1");
    // The transfer of each row, from a button always shown in it.
    ui::GridColumn botao;
    // The click handler recognises the transfer button by this column name and not by its field.
    botao.Name = kColunaBotaoTransferencia;
    botao.FieldName = QStringLiteral("BOTAO_TRANFERENCIA_PEDIDO");
    botao.Title = QStringLiteral(" ");
    botao.Width = 90;
    botao.ReadOnly = true;
    botao.Button = ui::ColumnButton::Push;
    botao.ButtonCaption = QStringLiteral("Transferir");
    cxGrid2Level1NotasFat->Columns().push_back(botao);
    // The columns are changed through the reference that Columns() returns, so the grid has to be
    // told once the changes are complete.
    cxGrid2Level1NotasFat->ColumnsChanged();
    ui::setAutoHeight(this);

    OnShow = [this](QObject* s) { FormShow(s); };
    OnCloseQuery = [this](QObject* s, bool& c) { FormCloseQuery(s, c); };
    SpeedButton3->OnClick = [this](QObject* s) { btnSairClick(s); };
    Sair1->OnClick = [this](QObject* s) { btnSairClick(s); };
    rgMotivoCancelamento->OnClick = [this](QObject* s) { rgMotivoCancelamentoClick(s); };
    edtRecepcaoFisica->OnExit = [this](QObject* s) { edtRecepcaoFisicaExit(s); };
    edtPedidoDestino->OnExit = [this](QObject* s) { edtPedidoDestinoExit(s); };
    spBtnPesquisaRecepFisica->OnClick = [this](QObject* s) { spBtnPesquisaRecepFisicaClick(s); };
    spBtnPesquisaPedidoDestino->OnClick = [this](QObject* s) { spBtnPesquisaPedidoDestinoClick(s); };
    btnTranferenciaExpedicao->OnClick = [this](QObject* s) { btnTranferenciaExpedicaoClick(s); };
    // Fires for row changes and value changes alike, also those caused by this class; the handler
    // therefore looks at percorrendo_ before it checks anything.
    dtsDocumentosComLeitor.OnDataChange = [this](data::DataSource&, data::Field* f) { dtsDocumentosComLeitorDataChange(f); };
    cxGrid2Level1NotasFat->OnButtonClick = [this](ui::GridColumn& c) { cxGrid2Level1NotasFatButtonClick(c); };
    // Handles keys only while a cell editor is open. The selected index counts visible columns, so
    // it is resolved through VisibleColumn and not through Columns(), where hidden columns would
    // shift it. Setting key to 0 marks it as handled.
    cxGrid2Level1NotasFat->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        const int coluna = cxGrid2Level1NotasFat->SelectedIndex();
        if (!cxGrid2Level1NotasFat->Editor() || coluna < 0 || coluna >= cxGrid2Level1NotasFat->VisibleColumnCount()) return;
        if (cxGrid2Level1NotasFatEditKeyDown(cxGrid2Level1NotasFat->Model().VisibleColumn(coluna), key)) key = 0;
    };
    // F3 in an edit runs its search while the search may be used.
    auto f3 = [](ui::Edit* e, ui::Button* b) {
        // The button pointer is captured by value, since the lambda's parameters are gone when the
        // key event arrives. Testing the button makes F3 follow the enabling done by
        // ajustarTelaMotivo.
        e->OnKeyDown = [b](QObject*, int& key, Qt::KeyboardModifiers) {
            if (key != Qt::Key_F3 || !b->isEnabled()) return;
            key = 0;
            b->Click();
        };
    };
    f3(edtRecepcaoFisica, spBtnPesquisaRecepFisica);
    f3(edtPedidoDestino, spBtnPesquisaPedidoDestino);
}

// Gives an empty text while no reason is selected, so comparisons with either reason fail and
// B_SairClick can detect the missing choice.
QString TF_eDocCancelamentoBase::motivo() const
{
    const int i = rgMotivoCancelamento->ItemIndex();
    return i < 0 ? QString() : rgMotivoCancelamento->Items().value(i);
}

bool TF_eDocCancelamentoBase::aberta()
{
    data::Query* q = selecao();
    return q && q->Active();
}

// Calls f on each row until it returns false, and leaves the cursor on that row. Without an open
// selection f is not called at all, so callers must start from the result they want in that case.
// An exception from f also leaves the cursor on the row concerned.
void TF_eDocCancelamentoBase::linhasComLeitor(const std::function<bool(data::DataSet&)>& f)
{
    data::Query* q = selecao();
    if (!q || !q->Active()) return;
    Percorre p(percorrendo_);
    // The filter set at show leaves only the documents with reader items.
    for (q->First(); !q->Eof(); q->Next())
        if (!f(*q)) return;
}

// The filter is switched off while its text changes and then switched on again. It acts on the
// caller's own query, so filtrou_ records that removerFiltro has something to restore.
void TF_eDocCancelamentoBase::filtrarDocumentosComLeitor()
{
    data::Query* q = selecao();
    if (!q || !q->Active()) return;
    Percorre p(percorrendo_);
    q->SetFiltered(false);
    q->SetFilter(QStringLiteral("qtd_itens_leitor >= 1"));
    q->SetFiltered(true);
    filtrou_ = true;
}

// May be called repeatedly: OK, the closing of the form and the destructor of
// TF_eDocNFeCancelamento all do so, and after the first call filtrou_ makes the others return at
// once.
void TF_eDocCancelamentoBase::removerFiltro()
{
    if (!filtrou_) return;
    filtrou_ = false;
    data::Query* q = selecao();
    if (!q) return;
    Percorre p(percorrendo_);
    q->SetFiltered(false);
    q->SetFilter(QString());
}

// ---- show ----

void TF_eDocCancelamentoBase::FormShow(QObject* Sender)
{
    TF_Single_Form5::FormShow(Sender);
    // Held until the end of the method, so that neither the clearing of the rows nor the filtering
    // sets off the grid's validations.
    Percorre p(percorrendo_);
    // A form shown a second time must not carry over the orders, marks or confirmation of the
    // previous showing.
    oldPedido = newPedido = 0;
    edtRecepcaoFisica->clear();
    edtPedidoDestino->clear();
    ckbRealizaTransferencia->SetChecked(false);
    vExistePedidoItensLeitor = false;
    vQtdNfeSelecComLeitor = 0;
    okPassou_ = false;
    vConfirma = false;
    transferidoPara_.clear();
    if (data::Query* q = selecao(); q && q->Active()) {
        dtsDocumentosComLeitor.SetDataSet(q);
        // This walk comes before the dialog's filter is applied, so documents without reader items
        // have their old answers cleared as well. It also counts the documents with reader items,
        // on which the whole layout depends.
        for (q->First(); !q->Eof(); q->Next()) {
            q->Edit();
            q->FieldByName(QStringLiteral("ID_RECEPCAO_PRODUTO")).Clear();
            q->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).Clear();
            q->FieldByName(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO")).SetAsInteger(0);
            q->Post();
            if (campo(*q, "QTD_ITENS_LEITOR") > 0) ++vQtdNfeSelecComLeitor;
        }
        vExistePedidoItensLeitor = vQtdNfeSelecComLeitor > 0;
        q->First();
    }
    // The order of the calls from here on matters. The parameters need the count just made and set
    // the panels; the default reason needs the reason panel's state; ajustarTelaMotivo needs the
    // reason; ajustarTransferencia needs the documents panel as ajustarTelaMotivo left it.
    carregarParametros();
    // Without the reason's panel the sale is given up ("D"); with it the user chooses.
    rgMotivoCancelamento->SetItemIndex(pnlMotivoCancelamento->isHidden() ? 0 : -1);
    ajustarTelaMotivo();
    filtrarDocumentosComLeitor();
    ajustarTransferencia();
    MemoJustificativaCancelamento->setFocus();
}

// Reads the company's rules and gives the four optional panels their first visibility.
// ajustarTelaMotivo refines the result once the reason is known.
void TF_eDocCancelamentoBase::carregarParametros()
{
    vNotaFaturamento = vExigeRecepcaoFisicaDesistencia = vRecepcaoAutomatica = vVariosDocumentosComLeitor = false;
    if (!aberta()) {
        // Without an open selection there is no company or document to ask about, so only the
        // justification remains to be filled.
        for (ui::Panel* p : {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino, pnlDocumentosItensLeitor}) p->setVisible(false);
        return;
    }
    vNotaFaturamento = notaFaturamento();
    data::Query par(QStringLiteral("Data_Base"));
    par.SQL.SetText(QStringLiteral("SELECT NVL(EXIGE_RECEPCAO_CANCELAMENTO, 0) EXIGE_RECEPCAO_CANCELAMENTO, "
                                   "NVL(REALIZA_RECEPCAO_AUTO, 0) REALIZA_RECEPCAO_AUTO FROM NORVA_VEN.PARAMETROS "
                                   "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    // The company of the first selected row decides the parameters for the whole selection.
    selecao()->First();
    par.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(campo(*selecao(), "CODIGO_EMPRESA"));
    par.Open();
    // A company without a parameter row counts as demanding no reception; the next flag is
    // likewise false for it.
    vExigeRecepcaoFisicaDesistencia = !par.IsEmpty() && par.FieldByName(QStringLiteral("EXIGE_RECEPCAO_CANCELAMENTO")).AsInteger() == 1;
    vRecepcaoAutomatica = !par.IsEmpty() && par.FieldByName(QStringLiteral("REALIZA_RECEPCAO_AUTO")).AsInteger() == 1;
    const bool L = vExistePedidoItensLeitor;
    const int N = vQtdNfeSelecComLeitor;
    const bool E = vExigeRecepcaoFisicaDesistencia;
    // With reader items and a mandatory reception, one document shows the two single edits and the
    // reason, while three documents show the grid and the reason. With three documents and an
    // optional reception, only the reason shows until ajustarTelaMotivo decides about the grid.
    pnlRecepcaoFisica->setVisible(E && L && N == 1);
    pnlRecepcaoFisica->setEnabled(E && L && N == 1);
    pnlPedidoDestino->setVisible(L && N == 1);
    pnlMotivoCancelamento->setVisible(L);
    pnlDocumentosItensLeitor->setVisible(E && N > 1);
    if (!vNotaFaturamento)
        for (ui::Panel* p : {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino, pnlDocumentosItensLeitor}) p->setVisible(false);
    // isHidden reports the panel's own setting. isVisible would also depend on whether the form is
    // already on screen, which is not certain while it is being shown.
    vVariosDocumentosComLeitor = !pnlDocumentosItensLeitor->isHidden();
}

// Starts by disabling both edits and their search buttons, so that each branch enables just what
// its reason needs and no input stays open from the previous reason.
void TF_eDocCancelamentoBase::ajustarTelaMotivo()
{
    for (QWidget* w : std::initializer_list<QWidget*>{edtRecepcaoFisica, spBtnPesquisaRecepFisica, edtPedidoDestino, spBtnPesquisaPedidoDestino})
        w->setEnabled(false);
    const bool L = vExistePedidoItensLeitor;
    const int N = vQtdNfeSelecComLeitor;
    const QString m = motivo();
    if (vNotaFaturamento && L) {
        if (N == 1 && m == kDesistenciaVenda) {
            // A withdrawal has no destination order, so the typed order goes, and the transfer
            // mark that referred to it goes with it.
            if (!edtPedidoDestino->text().isEmpty()) {
                edtPedidoDestino->clear();
                ckbRealizaTransferencia->SetChecked(false);
            }
            // The panel is shown for a single document even when the reception is optional, but
            // then its edit and search stay disabled.
            pnlRecepcaoFisica->setVisible(true);
            edtRecepcaoFisica->setEnabled(vExigeRecepcaoFisicaDesistencia);
            spBtnPesquisaRecepFisica->setEnabled(vExigeRecepcaoFisicaDesistencia);
        } else if (N == 1 && m == kNovoFaturamento) {
            edtRecepcaoFisica->clear();
            edtPedidoDestino->setEnabled(true);
            spBtnPesquisaPedidoDestino->setEnabled(true);
        } else if (N > 1) {
            // For several documents the grid always shows for new invoicing. For a withdrawal it
            // shows when the reception is automatic or mandatory, and with no reason chosen yet
            // only when it is automatic.
            pnlDocumentosItensLeitor->setVisible(vRecepcaoAutomatica || m == kNovoFaturamento ||
                                      (vExigeRecepcaoFisicaDesistencia && m == kDesistenciaVenda));
            auto& cols = cxGrid2Level1NotasFat->Columns();
            // The reason decides which answer each row asks for: the reception for a withdrawal,
            // the destination order for new invoicing. With automatic reception the reception
            // column can be read but not typed in.
            cols[1].Visible = m == kDesistenciaVenda;
            cols[1].ReadOnly = vRecepcaoAutomatica;
            cols[2].Visible = m == kNovoFaturamento;
            cxGrid2Level1NotasFat->ColumnsChanged();
        }
    }
    vVariosDocumentosComLeitor = !pnlDocumentosItensLeitor->isHidden();
}

// Transfers exist only for new invoicing. One document uses the button and the check box; the grid
// uses its own mark and button columns instead. It reads the documents panel's state, so it must
// run after ajustarTelaMotivo.
void TF_eDocCancelamentoBase::ajustarTransferencia()
{
    const bool novo = motivo() == kNovoFaturamento;
    const bool documentos = !pnlDocumentosItensLeitor->isHidden();
    btnTranferenciaExpedicao->setVisible(novo && !documentos);
    pnlRealizouTransferencia->setVisible(novo && !documentos);
    auto& cols = cxGrid2Level1NotasFat->Columns();
    cols[3].Visible = cols[4].Visible = novo && documentos;
    cxGrid2Level1NotasFat->ColumnsChanged();
}

void TF_eDocCancelamentoBase::rgMotivoCancelamentoClick(QObject*)
{
    // Choosing the withdrawal first takes back the transfers made for new invoicing. If that
    // fails, the reason returns to new invoicing and the screen stays as it was, still matching
    // where the boxes are.
    if (motivo() == kDesistenciaVenda && !desfazerTransferencias()) {
        rgMotivoCancelamento->SetItemIndex(1);
        return;
    }
    ajustarTelaMotivo();
    ajustarTransferencia();
}

// Reception and destination exclude each other. A withdrawal with reception 123 gives "D", 123 and
// 0; new invoicing to order 45 gives "N", 0 and 45. Any reason other than the withdrawal, an unset
// one included, gives "N".
void TF_eDocCancelamentoBase::atualizarDadosCancelamento()
{
    const QString m = motivo();
    vMotivoCancelamento = m == kDesistenciaVenda ? QStringLiteral("D") : QStringLiteral("N");
    vRecepcaoFisica = m == kDesistenciaVenda ? inteiroOuZero(edtRecepcaoFisica->text()) : 0;
    vPedidoDestino = m == kNovoFaturamento ? inteiroOuZero(edtPedidoDestino->text()) : 0;
}

// ---- the checks ----

void TF_eDocCancelamentoBase::validaJustificativa(const QString& justificativa)
{
    // Counted as typed, blanks and line breaks included.
    if (justificativa.size() < 15) {
        ui::MessageDlg(QStringLiteral("A justificativa deve conter mais de 15 caracteres!"), ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
}

// Checks the reception of the current row, taken from the edit in single-document mode and from
// the row's field otherwise. No reception at all passes here; whether one is mandatory is decided
// in B_SairClick.
void TF_eDocCancelamentoBase::ValidarRecepcaoFisica()
{
    data::Query* q = selecao();
    if (!q || !q->Active() || q->Eof()) return;
    const double recepcao = !vVariosDocumentosComLeitor && !edtRecepcaoFisica->text().isEmpty()
                                ? inteiro(edtRecepcaoFisica->text())
                                : campo(*q, "ID_RECEPCAO_PRODUTO");
    if (recepcao == 0) return;
    // The reception must be closed, of type 'N', have items, and belong to this very note and
    // company, and the note's order must have an item with shipping mode 'L'. sqlPesquisaRecepcao
    // applies the same conditions, so a reception picked there is accepted here; change the two
    // together.
    const double n = conta(
        "SELECT COUNT(1) FROM NORVA_VEN.RECEPCAO_PRODUTO RP"
        " WHERE RP.ID_RECEPCAO_PRODUTO = :ID_RECEPCAO AND RP.TIPO_RECEPCAO = 'N' AND RP.DATA_ENCERRAMENTO IS NOT NULL"
        "   AND RP.CODIGO_EMPRESA = :CODIGO_EMPRESA AND RP.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA"
        "   AND EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_SAIDA NS JOIN NORVA_VEN.ITEM_PEDIDO IP"
        "                 ON IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"
        "                WHERE NS.SEQUENCIAL_NOTA_SAIDA = RP.SEQUENCIAL_NOTA_SAIDA AND IP.MODO_EMBARQUE = 'L')"
        "   AND EXISTS (SELECT 1 FROM NORVA_VEN.ITEM_RECEPCAO_PRODUTO IR WHERE IR.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO)",
        {{"ID_RECEPCAO", recepcao}, {"CODIGO_EMPRESA", campo(*q, "CODIGO_EMPRESA")}, {"SEQUENCIAL_NOTA", campo(*q, "SEQUENCIAL_NOTA")}});
    if (n > 0) return;
    // With several documents the message names the one concerned, since the user cannot otherwise
    // tell which row failed.
    if (vVariosDocumentosComLeitor)
        aviso(QStringLiteral("Documento Nº ") + numeroDocumento(*q) +
              QStringLiteral(", não será possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por "
                             "favor, verifique!"));
    aviso(QStringLiteral("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, "
                         "verifique!"));
}

// Gathers the facts about a destination order on which the checks are based, without showing any
// message. The order must be approved, belong to the selection's company and have a romaneio; the
// join drops an order that has none.
TF_eDocCancelamentoBase::Figuras TF_eDocCancelamentoBase::figurasPedido(double destino)
{
    Figuras f;
    data::Query* sel = selecao();
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.SetText(QStringLiteral(
        "SELECT P.SEQUENCIAL_ROMANEIO, NVL(R.EXPEDIDO, 0) EXPEDIDO FROM NORVA_VEN.PEDIDO P"
        "  JOIN NORVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"
        " WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO AND P.SITUACAO = 'A' AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.ParamByName(QStringLiteral("PEDIDO")).SetAsFloat(destino);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(sel ? campo(*sel, "CODIGO_EMPRESA") : 0);
    q.Open();
    if (q.IsEmpty()) return f;
    f.total = 1;
    f.expedido = q.FieldByName(QStringLiteral("EXPEDIDO")).AsFloat();
    const double romaneio = q.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsFloat();
    // Counts the lots of the other orders in the same romaneio; the count after it covers the lots
    // of the order itself. Keeping them apart lets ValidaPedidoDestino give a different message
    // for each case.
    f.expedidoPedido = conta("SELECT COUNT(1) FROM NORVA_VEN.ITEM_PEDIDO_LOTE L"
                             "  JOIN NORVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO"
                             "  JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO"
                             " WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND P.SEQUENCIAL_PEDIDO <> :PEDIDO",
                             {{"ROMANEIO", romaneio}, {"PEDIDO", destino}});
    f.expedidoPedidoAtual = conta("SELECT COUNT(1) FROM NORVA_VEN.ITEM_PEDIDO_LOTE L"
                                  "  JOIN NORVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO"
                                  " WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO",
                                  {{"PEDIDO", destino}});
    return f;
}

// Clears the order where it was entered: in the edit when that is in use and filled, otherwise in
// the current row of the selection. The row is left untouched when it has no order, which avoids a
// needless edit and post.
void TF_eDocCancelamentoBase::limparDestino()
{
    if (!pnlPedidoDestino->isHidden() && ui::canFocus(edtPedidoDestino) && !edtPedidoDestino->text().isEmpty()) {
        edtPedidoDestino->clear();
        ckbRealizaTransferencia->SetChecked(false);
    } else if (data::Query* q = selecao(); q && q->Active() && !q->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).IsNull()) {
        q->Edit();
        q->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).Clear();
        q->Post();
    }
}

// Checks the destination of the edit or of the current row and throws Abort through aviso when it
// cannot be used. An empty destination passes, because B_SairClick reports it with its own
// message.
void TF_eDocCancelamentoBase::ValidaPedidoDestino()
{
    data::Query* q = selecao();
    const double destino = !vVariosDocumentosComLeitor && !edtPedidoDestino->text().isEmpty()
                               ? inteiro(edtPedidoDestino->text())
                               : (q && q->Active() && !q->Eof() ? campo(*q, "SEQUENCIAL_PEDIDO_DESTINO") : 0);
    if (destino == 0) return;
    // A finished transfer ends the checks early: the destination may by now hold the boxes moved
    // to it, and the test on its own shipping below would refuse it for that.
    if (motivo() == kNovoFaturamento &&
        ((!pnlRealizouTransferencia->isHidden() && ckbRealizaTransferencia->Checked()) ||
         (!pnlDocumentosItensLeitor->isHidden() && q && q->Active() && campo(*q, "FINALIZADA_TRANFERENCIA_PEDIDO") > 0)))
        return;
    const Figuras f = figurasPedido(destino);
    if (f.total == 0)
        aviso(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou "
                             "não está na situação de Aprovado! Por favor, verifique!"));
    // Both shipping tests need the romaneio marked as shipped. With expedido 1 and four lots in
    // other orders this one refuses; with expedido 0 neither does.
    if (f.expedido == 1 && f.expedidoPedido > 0) {
        // The order is cleared before the warning, because aviso throws and nothing after it would
        // run.
        limparDestino();
        aviso(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, "
                             "verifique!"));
    }
    if (f.expedido == 1 && f.expedidoPedidoAtual > 0) {
        limparDestino();
        aviso(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!"));
    }
    const QString similares = QStringLiteral(
        "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a transferência de "
        "produtos Expedidos manualmente!");
    // An order with grouped or substitute products, or with composition products in the next test,
    // is refused by warning alone: the typed order is not cleared as it is for the shipping tests.
    if (conta("SELECT COUNT(1) FROM NORVA_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO AND EXISTS (SELECT 1 FROM "
              "NORVA_VEN.GRUPO_PRODUTO G WHERE G.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO OR G.PRODUTO_SUBSTITUIDO = "
              "I.SEQUENCIAL_PRODUTO)",
              {{"PEDIDO", destino}}) > 0)
        aviso(similares + QLatin1Char(' '));
    // Every item of the order is examined, not only the first one returned.
    if (conta("SELECT COUNT(1) FROM NORVA_VEN.ITEM_PEDIDO I JOIN NORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = "
              "I.SEQUENCIAL_PRODUTO WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO AND (NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1 OR "
              "NVL(NORVA_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL), 0) = 1)",
              {{"PEDIDO", destino}}) > 0)
        aviso(similares);
}

// Returns false instead of throwing, so that edtPedidoDestinoExit can fall back on the previous
// order.
bool TF_eDocCancelamentoBase::ValidaPedido(double vOrigem, double vDestino, double vOldDestino)
{
    if (vDestino == vOrigem) {
        ui::MessageDlg(QStringLiteral("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    // The previous destination is exempt because a transfer may have put boxes in it. With
    // previous order 20, order 20 passes even with boxes, while order 30 with boxes is refused.
    if (vDestino != vOldDestino && figurasPedido(vDestino).expedidoPedidoAtual > 0) {
        ui::MessageDlg(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, "
                                      "verifique!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    return true;
}

QString TF_eDocCancelamentoBase::sqlPesquisaRecepcao()
{
    data::Query* q = selecao();
    // The values go into the SQL as text, so they are converted to integers first. QString::number
    // on a double would turn 1234567 into "1.23457e+06". Without an open selection the text gets
    // 0.
    const QString empresa = QString::number(q && q->Active() ? qlonglong(campo(*q, "CODIGO_EMPRESA")) : 0);
    const QString nota = QString::number(q && q->Active() ? qlonglong(campo(*q, "SEQUENCIAL_NOTA")) : 0);
    return QStringLiteral(
               "SELECT RP.ID_RECEPCAO_PRODUTO \"Nº Recepção Física\", RP.DATA_RECEPCAO \"Data Recepção\""
               "  FROM NORVA_VEN.RECEPCAO_PRODUTO RP"
               " WHERE RP.TIPO_RECEPCAO = 'N' AND RP.DATA_ENCERRAMENTO IS NOT NULL AND RP.CODIGO_EMPRESA = %1"
               "   AND RP.SEQUENCIAL_NOTA_SAIDA = %2"
               "   AND EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_SAIDA NS JOIN NORVA_VEN.ITEM_PEDIDO IP"
               "                 ON IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"
               "                WHERE NS.SEQUENCIAL_NOTA_SAIDA = RP.SEQUENCIAL_NOTA_SAIDA AND IP.MODO_EMBARQUE = 'L')"
               "   AND EXISTS (SELECT 1 FROM NORVA_VEN.ITEM_RECEPCAO_PRODUTO IR WHERE IR.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO)"
               " ORDER BY RP.ID_RECEPCAO_PRODUTO DESC")
        .arg(empresa, nota);
}

// Offers approved orders of the company that have a romaneio and no lots yet, which leaves out
// orders ValidaPedido would refuse as already shipped.
QString TF_eDocCancelamentoBase::sqlPesquisaPedidoDestino()
{
    data::Query* q = selecao();
    const QString empresa = QString::number(q && q->Active() ? qlonglong(campo(*q, "CODIGO_EMPRESA")) : 0);
    return QStringLiteral(
               "SELECT P.SEQUENCIAL_PEDIDO \"Nº Pedido Destino\", p.codigo_cliente \"Cliente\", E.FANTASIA \"Nome Fantasia\","
               "       P.DATA_EMISSAO \"Data Emissao\""
               "  FROM NORVA_VEN.PEDIDO P JOIN NORVA_VEN.ENTIDADE E ON P.CODIGO_CLIENTE = E.CODIGO_ENTIDADE"
               " WHERE P.SITUACAO = 'A' AND P.SEQUENCIAL_ROMANEIO IS NOT NULL AND P.CODIGO_EMPRESA = %1"
               "   AND NOT EXISTS (SELECT 1 FROM NORVA_VEN.ITEM_PEDIDO I JOIN NORVA_VEN.ITEM_PEDIDO_LOTE L"
               "                     ON L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"
               "                    WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)"
               " ORDER BY P.SEQUENCIAL_PEDIDO DESC")
        .arg(empresa);
}

// ---- edits and searches ----

void TF_eDocCancelamentoBase::edtRecepcaoFisicaExit(QObject*) { ValidarRecepcaoFisica(); }

// Compares the order now typed with the one accepted before, kept in oldPedido, and takes back the
// old transfer when the order changed. ValidaPedidoDestino comes first, and its Abort leaves
// oldPedido unchanged.
void TF_eDocCancelamentoBase::edtPedidoDestinoExit(QObject*)
{
    ValidaPedidoDestino();
    newPedido = inteiro(edtPedidoDestino->text());
    data::Query* q = selecao();
    const double origem = q && q->Active() ? campo(*q, "SEQUENCIAL_PEDIDO") : 0;
    if (newPedido > 0 && !ValidaPedido(origem, newPedido, oldPedido)) newPedido = oldPedido;
    if (oldPedido > 0 && oldPedido != newPedido) {
        // If the boxes cannot be brought back, the edit returns to the order that holds them.
        // Going from 20 to 30 with a refused undo shows 20 again; with a successful undo the
        // transfer mark is cleared instead.
        if (!desfazerTransferencias()) {
            edtPedidoDestino->setText(QString::number(qlonglong(oldPedido)));
            newPedido = oldPedido;
        } else {
            ckbRealizaTransferencia->SetChecked(false);
        }
    }
    oldPedido = newPedido;
}

void TF_eDocCancelamentoBase::spBtnPesquisaRecepFisicaClick(QObject*)
{
    const QVariant v = pesquisa(sqlPesquisaRecepcao(), 1);
    if (!escolheu(v)) return;
    edtRecepcaoFisica->setFocus();
    edtRecepcaoFisica->setText(v.toString());
    // The exit check is called directly because the edit has just received the focus and raises no
    // exit event for the text set by code.
    edtRecepcaoFisicaExit(edtRecepcaoFisica);
}

void TF_eDocCancelamentoBase::spBtnPesquisaPedidoDestinoClick(QObject*)
{
    const QVariant v = pesquisa(sqlPesquisaPedidoDestino(), 2);
    if (!escolheu(v)) return;
    edtPedidoDestino->setFocus();
    edtPedidoDestino->setText(v.toString());
    // Called directly for the same reason as in the reception search, so that a picked order
    // passes the same checks as a typed one.
    edtPedidoDestinoExit(edtPedidoDestino);
}

// ---- the documents' grid ----

void TF_eDocCancelamentoBase::dtsDocumentosComLeitorDataChange(data::Field* field)
{
    // A row or a value the user changed in the grid; the dialog's own walks pass unchecked.
    if (percorrendo_ > 0 || pnlDocumentosItensLeitor->isHidden() || !aberta()) return;
    // A null field means the row changed and not a value. While Enter is being handled the change
    // is ignored here, because cxGrid2Level1NotasFatEditKeyDown undoes the old transfer itself and
    // it must not be undone twice.
    if (field && !enterNaGrade_ && field->FieldName().compare(kCampoDestino, Qt::CaseInsensitive) == 0) destinoTrocado();
    if (motivo() == kDesistenciaVenda) ValidarRecepcaoFisica();
}

// Runs when a row's destination changes after a transfer was started for that row. It brings the
// boxes back from the former order, or restores that order in the row when this fails.
void TF_eDocCancelamentoBase::destinoTrocado()
{
    data::Query& q = *selecao();
    // transferidoPara_ remembers, by row position, the order to which boxes may have gone. Rows
    // without a transfer, or whose order is still the same, have nothing to undo.
    const auto it = transferidoPara_.find(q.CurrentRow());
    if (it == transferidoPara_.end() || campo(q, "SEQUENCIAL_PEDIDO_DESTINO") == it->second) return;
    const double anterior = it->second;
    // The writes below change the row again and would otherwise lead back into this handler.
    Percorre p(percorrendo_);
    if (desfazerTransferenciaDocumento(anterior, campo(q, "SEQUENCIAL_PEDIDO"))) {
        transferidoPara_.erase(it);
        q.FieldByName(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO")).SetAsInteger(0);
    } else {
        q.FieldByName(kCampoDestino).SetAsFloat(anterior);
    }
}

void TF_eDocCancelamentoBase::cxGrid2Level1NotasFatButtonClick(ui::GridColumn& coluna)
{
    if (!aberta()) return;
    // The transfer button is tested first, by name; the other two columns open a search, and a
    // click on any other column is ignored.
    if (coluna.Name == kColunaBotaoTransferencia) {
        transferirDocumento();
        return;
    }
    const bool recepcao = coluna.FieldName == kCampoRecepcao;
    if (!recepcao && coluna.FieldName != kCampoDestino) return;
    const QVariant v = pesquisa(recepcao ? sqlPesquisaRecepcao() : sqlPesquisaPedidoDestino(), 1);
    if (!escolheu(v)) return;
    data::Query& q = *selecao();
    q.Edit();
    // Written without holding a Percorre, so the picked value goes through
    // dtsDocumentosComLeitorDataChange and is treated like one the user typed.
    q.FieldByName(coluna.FieldName).SetAsString(v.toString());
}

// Handles Enter in the column that belongs to the chosen reason and reports whether the key was
// used; the caller then sets it to 0. Any other key or column is left to the grid.
bool TF_eDocCancelamentoBase::cxGrid2Level1NotasFatEditKeyDown(ui::GridColumn& coluna, int key)
{
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !aberta()) return false;
    const QString m = motivo();
    const bool destino = coluna.FieldName == kCampoDestino && m == kNovoFaturamento;
    if (!destino && !(coluna.FieldName == kCampoRecepcao && m == kDesistenciaVenda)) return false;
    data::Query& q = *selecao();
    // The editor's text is not in the row yet: the row holds its destination before this edit.
    const double antes = destino ? campo(q, "SEQUENCIAL_PEDIDO_DESTINO") : 0;
    // The flag surrounds only the commit, whose change event would otherwise start the undo in
    // destinoTrocado as well.
    enterNaGrade_ = true;
    const bool escrito = cxGrid2Level1NotasFat->CommitEditor();
    enterNaGrade_ = false;
    if (!escrito) return true;   // refused: the editor keeps what was typed
    // The old destination was read before the commit, so its transfer can still be found. Changing
    // 20 to 30 takes the boxes back from 20; if that is refused, the row is set to 20 again.
    if (antes > 0) {
        const bool desfeita = desfazerTransferenciaDocumento(antes, campo(q, "SEQUENCIAL_PEDIDO"));
        Percorre p(percorrendo_);
        q.Edit();
        if (desfeita) {
            transferidoPara_.erase(q.CurrentRow());
            q.FieldByName(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO")).SetAsInteger(0);
        } else
            q.FieldByName(kCampoDestino).SetAsFloat(antes);
    }
    // Comes after the commit and a possible restore, because it reads the destination from the
    // row. A refusal throws, and the cursor then does not move on.
    ValidaPedidoDestino();
    proximaLinhaDocumentos();
    return true;
}

void TF_eDocCancelamentoBase::proximaLinhaDocumentos()
{
    // The rows shown are the documents with reader items (the filter set at show).
    data::Query& q = *selecao();
    const int r = q.CurrentRow() + 1;
    // The next row may not have been fetched yet. On row 4 of 5 fetched rows, counted from 0, r is
    // 5 and one more row is requested; if there is none, r is still 5 and the cursor stays where
    // it is.
    if (r >= q.FetchedCount()) q.FetchMore(1);
    if (r < q.FetchedCount())
        cxGrid2Level1NotasFat->setCurrentIndex(cxGrid2Level1NotasFat->model()->index(r, std::max(0, cxGrid2Level1NotasFat->SelectedIndex())));
}

// ---- transfers ----

void TF_eDocCancelamentoBase::transferir(double origem, double destino, bool& finalizada)
{
    // The form lives just for this call, so its result is copied out before it is freed. If the
    // transfer throws, finalizada keeps the value the caller gave it.
    FormTransferencia t(this);
    t.f->SetarPedidoOrigemDestino(origem, destino);
    finalizada = t.f->vFinalizadaTransferencia;
}

void TF_eDocCancelamentoBase::btnTranferenciaExpedicaoClick(QObject*)
{
    // Refreshes vPedidoDestino from the edit and the chosen reason. Without a positive order
    // nothing happens and no message is shown.
    atualizarDadosCancelamento();
    if (vPedidoDestino <= 0 || !aberta()) return;
    bool finalizada = false;
    transferir(campo(*selecao(), "SEQUENCIAL_PEDIDO"), vPedidoDestino, finalizada);
    ckbRealizaTransferencia->SetChecked(finalizada);
    // Remembered even when the transfer is incomplete, since some boxes may have moved; a later
    // change of the order then makes edtPedidoDestinoExit undo it.
    oldPedido = vPedidoDestino;
    if (finalizada)
        ui::MessageDlg(QStringLiteral("Transferência Concluída"), ui::MsgDlgType::Information, ui::mbOK);
    else
        ui::MessageDlg(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra "
                                      "serem transferidos para o Pedido de Destino! Por favor, clique novamente em "
                                      "\"Transferência Expedição\""),
                       ui::MsgDlgType::Warning, ui::mbOK);
}

void TF_eDocCancelamentoBase::transferirDocumento()
{
    if (!aberta()) return;
    data::Query& q = *selecao();
    // Takes the order of the current row into the member that the single-document mode fills from
    // the edit. A row without a destination, or a reason other than new invoicing, stops here.
    vPedidoDestino = motivo() == kNovoFaturamento ? int(campo(q, "SEQUENCIAL_PEDIDO_DESTINO")) : 0;
    if (vPedidoDestino <= 0) return;
    bool finalizada = false;
    // Stored before the call, so that the row is also remembered when transferir throws.
    transferidoPara_[q.CurrentRow()] = vPedidoDestino;   // boxes may have moved even when some stay
    transferir(campo(q, "SEQUENCIAL_PEDIDO"), vPedidoDestino, finalizada);
    if (finalizada) ui::MessageDlg(QStringLiteral("Transferência Concluída"), ui::MsgDlgType::Information, ui::mbOK);
    // The mark is the dialog's own write, so the grid's validations stay silent while it is set
    // and posted.
    Percorre p(percorrendo_);
    q.Edit();
    q.FieldByName(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO")).SetAsInteger(finalizada ? 1 : 0);
    q.Post();
}

// Returns true when nothing is left to take back and false when the transfer form refused, in
// which case callers must keep the reason, the order or the dialog as it was. After OK it does
// nothing, so confirmed transfers remain.
bool TF_eDocCancelamentoBase::desfazerTransferencias()
{
    if (!vNotaFaturamento || !aberta() || okPassou_) return true;
    // Single-document mode, recognised by an edit that can take the focus and an order already
    // read by atualizarDadosCancelamento.
    if (ui::canFocus(edtPedidoDestino) && vPedidoDestino > 0) {
        FormTransferencia t(this);
        if (!t.f->DesfazerTransferenciaPedidoOrigemDestino(campo(*selecao(), "SEQUENCIAL_PEDIDO"), vPedidoDestino)) return false;
        ckbRealizaTransferencia->SetChecked(false);
        return true;
    }
    if (pnlDocumentosItensLeitor->isHidden()) return true;
    // One form serves all the rows of the walk and is released when the method ends.
    FormTransferencia t(this);
    bool ok = true;
    linhasComLeitor([&](data::DataSet& q) {
        // Every row's transfer, also when "Desistência da Venda" has just been chosen: its boxes
        // must not stay in the other order.
        const double destino = campo(q, "SEQUENCIAL_PEDIDO_DESTINO");
        // After the first refusal the walk goes on but undoes nothing more. With three rows and
        // the second refused, the first is undone, the third keeps its transfer and the result is
        // false.
        if (destino > 0 && ok && temCaixas(destino)) {
            ok = t.f->DesfazerTransferenciaPedidoOrigemDestino(campo(q, "SEQUENCIAL_PEDIDO"), destino);
            if (ok) {
                transferidoPara_.erase(q.CurrentRow());
                q.Edit();
                q.FieldByName(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO")).SetAsInteger(0);
                q.Post();
            }
        }
        return true;
    });
    return ok;
}

bool TF_eDocCancelamentoBase::desfazerTransferenciaDocumento(double ADestino, double AOrigem)
{
    // True means the caller may go on, so it is also the answer when there is nothing to undo: no
    // valid pair of orders, no boxes in the destination, or a dialog already confirmed.
    if (!vNotaFaturamento || !aberta() || okPassou_ || ADestino <= 0 || AOrigem <= 0 || !temCaixas(ADestino)) return true;
    FormTransferencia t(this);
    return t.f->DesfazerTransferenciaPedidoOrigemDestino(AOrigem, ADestino);
}

// In the grid the walk stops at the first row whose mark is not 1. When neither transfer control
// applies there is nothing to wait for and the answer is true; an error during the check counts as
// not concluded.
bool TF_eDocCancelamentoBase::validaTransferenciaConcluida()
{
    try {
        if (!pnlRealizouTransferencia->isHidden()) return ckbRealizaTransferencia->Checked();
        if (!pnlDocumentosItensLeitor->isHidden() && motivo() == kNovoFaturamento) {
            bool todas = true;
            linhasComLeitor([&](data::DataSet& q) {
                todas = campo(q, "FINALIZADA_TRANFERENCIA_PEDIDO") == 1;
                return todas;
            });
            return todas;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- OK and leaving ----

void TF_eDocCancelamentoBase::B_SairClick(QObject*)
{
    // Every refusal inside this block arrives as an Abort and leads to the return below. Nothing
    // has been delivered by then and the filter is still set, so the user can correct the data and
    // press OK again.
    try {
        validaJustificativa(MemoJustificativaCancelamento->toPlainText());
        if (vNotaFaturamento) {
            const QString m = motivo();
            if (m.isEmpty()) aviso(QStringLiteral("ATENÇÃO! Informe o Motivo do Cancelamento. Por favor verifique!"));
            // The reception given is checked again: a refused one never reaches the cancellation.
            if (m == kDesistenciaVenda) {
                if (!pnlDocumentosItensLeitor->isHidden())
                    linhasComLeitor([&](data::DataSet&) {
                        ValidarRecepcaoFisica();
                        return true;
                    });
                else
                    ValidarRecepcaoFisica();
            }
            // Each document needs the answer its reason asks for. The walk ends at the first row
            // without one, because aviso throws, and the message gives that document's number.
            if (!pnlDocumentosItensLeitor->isHidden()) {
                linhasComLeitor([&](data::DataSet& q) {
                    if (m == kDesistenciaVenda && vExigeRecepcaoFisicaDesistencia &&
                        q.FieldByName(QStringLiteral("ID_RECEPCAO_PRODUTO")).AsString().isEmpty())
                        aviso(QStringLiteral("ATENÇÃO!\rPara o motivo \"Desistência da Venda\" é obrigatório informar uma "
                                             "Recepção Física encerrada para Documento Nº ") +
                              numeroDocumento(q) +
                              QStringLiteral(",\r e a mesma se encontra sem preenchimento! Por favor, verifique!"));
                    if (m == kNovoFaturamento && q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).AsString().isEmpty())
                        aviso(QStringLiteral("ATENÇÃO!\rPara o motivo \"Novo Faturamento\" é obrigatório informar um Pedido "
                                             "de Destino para Documento Nº ") +
                              numeroDocumento(q) +
                              QStringLiteral(",\r e o mesmo se encontra sem preenchimento! Por favor, verifique!"));
                    return true;
                });
            } else {
                // For a single document the reception is demanded only when there are reader items
                // and the company requires it, whereas new invoicing always needs an order.
                if (m == kDesistenciaVenda && vExistePedidoItensLeitor && vExigeRecepcaoFisicaDesistencia &&
                    edtRecepcaoFisica->text().isEmpty()) {
                    // The focus is set before the warning, because aviso does not return.
                    ui::focusControl(edtRecepcaoFisica);
                    aviso(QStringLiteral("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção "
                                         "Física encerrada e a mesma se encontra sem preenchimento! Por favor, verifique!"));
                }
                if (m == kNovoFaturamento && edtPedidoDestino->text().isEmpty()) {
                    ui::focusControl(edtPedidoDestino);
                    aviso(QStringLiteral("ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório informar uma Pedido de "
                                         "Destino e o mesmo se encontra sem preenchimento! Por favor, verifique!"));
                }
            }
            // Checked last, when the destination is known to be filled, so the user is not told to
            // finish a transfer that has no order yet.
            if (!validaTransferenciaConcluida())
                aviso(QStringLiteral("ATENÇÃO!\rNão é possível prosseguir com o Cancelamento porque restaram itens da "
                                     "expedição pra serem transferidos para o Pedido de Destino! Por favor, clique novamente "
                                     "em \"Transferência Expedição."));
        }
    } catch (const data::Abort&) {
        return;
    }
    // From here on nothing is refused. The filter goes first so that the callback finds the whole
    // selection and not just the documents with reader items.
    removerFiltro();
    if (data::Query* pv = parametrosVendas(); pv && pv->Active() && !pv->IsEmpty() &&
                                               pv->FieldByName(QStringLiteral("UTILIZA_NFE")).AsInteger() == 1)
        imprime = 0;
    // entregar reads the members filled here, so they must be refreshed from the controls before
    // it.
    atualizarDadosCancelamento();
    // Must be set before Close, because closing calls desfazerTransferencias, which would
    // otherwise take back the transfers just confirmed.
    okPassou_ = true;
    entregar(true);
    // Tells FormCloseQuery that the answers were already delivered, so it does not deliver them
    // again as unconfirmed.
    vConfirma = true;
    Close();
}

void TF_eDocCancelamentoBase::btnSairClick(QObject*)
{
    // Leaving asks nothing: the user backs out.
    Close();
}

void TF_eDocCancelamentoBase::FormCloseQuery(QObject*, bool& CanClose)
{
    // The form stays open when boxes cannot be brought back, since leaving would strand them in
    // the other order without a cancellation.
    CanClose = desfazerTransferencias();
    if (!CanClose) return;
    // The manager sees all its selection again, whichever way the dialog ends.
    removerFiltro();
    // An end without OK is also reported, so that the caller can tell it from a confirmed one.
    if (!vConfirma) entregar(false);
}

// ---- the two hand-overs ----

TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(QObject* owner, data::Query* Q_NFeSelecionada, data::Query* Q_ParametrosVendas,
                                               bool pTabRomaneioVisible, std::function<void(TF_eDocNFeCancelamento&)> pProcedure)
    : TF_eDocCancelamentoBase(owner, QStringLiteral("F_eDocNFeCancelamento")),
      vQ_NFeSelecionada(Q_NFeSelecionada),
      vQ_ParametrosVendas(Q_ParametrosVendas),
      vTabRomaneioVisible(pTabRomaneioVisible),
      callback_(std::move(pProcedure))
{
}

// The callback and the caller's queries are used here, so both must still be valid when the dialog
// is destroyed.
TF_eDocNFeCancelamento::~TF_eDocNFeCancelamento()
{
    removerFiltro();
    // The manager's copy reads as not confirmed once the dialog is gone.
    atualizarDadosCancelamento();
    // After OK the callback has already run once with vCancelar true and runs a second time here
    // with false. It must therefore act on the first call and accept the second.
    vReimprime = 0;
    vCancelar = false;
    if (callback_) callback_(*this);
}

// An unconfirmed end is not delivered from here, because the destructor makes the call with
// vCancelar false in either case.
void TF_eDocNFeCancelamento::entregar(bool confirmado)
{
    if (!confirmado) return;
    vReimprime = imprime;
    vCancelar = true;
    if (callback_) callback_(*this);
}

TF_eDocCancelamento::TF_eDocCancelamento(QObject* owner, TManagerCancelamento manager)
    : TF_eDocCancelamentoBase(owner, QStringLiteral("F_eDocCancelamento")), m_(std::move(manager))
{
}

// Delivers both outcomes in a single call, with confirmado as the last argument, and does nothing
// when the manager gave no function.
void TF_eDocCancelamento::entregar(bool confirmado)
{
    if (!m_.dadosCancelamento) return;
    // On OK the members were refreshed by B_SairClick; leaving skips that method, so they are read
    // from the controls here.
    if (!confirmado) atualizarDadosCancelamento();
    m_.dadosCancelamento(MemoJustificativaCancelamento->toPlainText(), vMotivoCancelamento, confirmado ? imprime : 0,
                         vRecepcaoFisica, vPedidoDestino, confirmado);
}

}  // namespace edoc_control
