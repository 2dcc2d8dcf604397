// The e-document manager core: the form resource both managers are made of, the selection
// of the ticked documents, the progress lines and the company's parameters.

#include "U_eDoc_Gerenciador.h"

#include "edoc_control/CampoNota.h"
#include "edoc_control/SituacaoNota.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QSignalBlocker>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace edoc_manager {

using edoc_control::TNFe;

// Compared with vIdentificador to tell whether the manager was opened for an incoming note. Unless
// the two match, gerenciarNFe leaves Q_NotasDestinadas closed, obterDatasetAtivo passes over it
// and importada answers false.
const char* const IdentificadorNotaEntrada = "Ex_F_Nota_Entrada_Novo";

namespace {

// Keys of NORVA.CLAUSULA_IN the manager writes and reads.
constexpr int kChaveSelecionadas = 1;
// selecionarNFe empties this key together with the one of the ticked documents, so each new
// selection of notes starts with both lists blank.
constexpr int kChaveTitulos = 10;
// The number is also written out in the SQL of Q_Romaneio and Q_Viagem, just as the 1 of
// kChaveSelecionadas is in Q_NFeSelecionada and Q_CTeSelecionado. A changed constant has to be
// changed in those texts too, or the rows are written under one key and read under another.
constexpr int kChaveRomaneios = 14;

// Shown by gerenciarNFe and gerenciarOrdemCompra when they have no document to open the form on.
// It holds accented letters, so it must go through QString::fromUtf8.
const char* const MsgNenhumProprio = "Nenhum documento eletrônico (Próprio) a ser gerenciado";

// The columns every list of notes shows and the selection reads.
QString colunasNota()
{
    // SEL is the constant 0, so each row starts unticked and the tick has no table column behind
    // it. The text stops before FROM and names its table by the alias N: the query that uses it
    // must supply that alias, and any further column it adds must begin with a comma, as
    // Q_Romaneio does.
    return QStringLiteral("SELECT 0 SEL, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.ESPECIE, N.DATA_EMISSAO, "
                          "N.DATA_SAIDA_ENTRADA, N.NOME_DEST, N.VALOR_TOTAL, N.SITUACAO, N.FORMA_EMISSAO, N.CODIGO_EMPRESA, "
                          "N.SEQUENCIAL_ROMANEIO, ") +
           edoc_control::sqlSituacaoNota(QStringLiteral("N")) + QStringLiteral(" SITUACAO_NOTA ");
}

// The name is read as Latin-1 and the caption as UTF-8, because only captions carry accents. The
// parent matters beyond the layout: exibirFalhaComunicacao finds the buttons to switch off by
// walking the descendants of Panel1.
ui::Button* botao(QWidget* parent, const char* name, const char* caption)
{
    return new ui::Button(parent, QString::fromLatin1(name), QString::fromUtf8(caption));
}

// An empty caption is accepted: the labels that show a value, such as lblAmbiente, are made blank
// and get their text later.
ui::Label* rotulo(QWidget* parent, const char* name, const char* caption)
{
    auto* l = new ui::Label(parent, QString::fromLatin1(name));
    l->setText(QString::fromUtf8(caption));
    return l;
}

// QGroupBox takes its title and parent in the constructor but not its object name, which is
// therefore set apart to match the other widgets.
QGroupBox* grupo(QWidget* parent, const char* name, const char* caption)
{
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// Builds a list of notes that fills a tab. The query behind the data source must return the fields
// named here, which colunasNota and Q_NFSe both do. Column names are the grid's name plus a
// suffix, so two grids never share a column name and one column can be looked up later.
ui::GridTableView* gradeNotas(ui::TabSheet* tab, const QString& name, data::DataSource& ds)
{
    auto* g = new ui::GridTableView(tab, name);
    g->SetDataSource(&ds);
    // A tick is stored as 1 in SEL, the same value that marcados, selecionarNotasRomaneio and
    // marcaLinhas test for.
    g->CreateColumn(name + QStringLiteral("Sel"), QStringLiteral("SEL"), QStringLiteral("Sel."), 36).CheckedValue = QStringLiteral("1");
    // gerenciarOrdemCompra finds this column again as DBTVOrdemCompraIdNotaFiscal to hide it, so
    // the suffix cannot change on its own.
    g->CreateColumn(name + QStringLiteral("IdNotaFiscal"), QStringLiteral("ID_NOTA_FISCAL"), QStringLiteral("ID"), 70);
    g->CreateColumn(name + QStringLiteral("Documento"), QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("Documento"), 80);
    g->CreateColumn(name + QStringLiteral("Serie"), QStringLiteral("SERIE"), QStringLiteral("Série"), 45);
    g->CreateColumn(name + QStringLiteral("Emissao"), QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), 120);
    g->CreateColumn(name + QStringLiteral("Destinatario"), QStringLiteral("NOME_DEST"), QStringLiteral("Destinatário"), 220);
    g->CreateColumn(name + QStringLiteral("ValorTotal"), QStringLiteral("VALOR_TOTAL"), QStringLiteral("Valor total"), 90);
    g->CreateColumn(name + QStringLiteral("Situacao"), QStringLiteral("SITUACAO_NOTA"), QStringLiteral("Situação"), 125);
    // The constructor later casts the layout of the romaneio and purchase tabs back to QVBoxLayout
    // to put a bar of buttons under the grid, so the kind of layout made here is part of the
    // contract.
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(g);
    return g;
}

// The CT-e lists of the CT-e and trip tabs.
ui::GridTableView* gradeCte(ui::TabSheet* tab, const QString& name, data::DataSource& ds)
{
    auto* g = new ui::GridTableView(tab, name);
    g->SetDataSource(&ds);
    // Each entry holds the column's suffix, its field, its title and its width. The fields are
    // those selected by kColunasCte, aliases included: a field renamed there must be renamed here.
    const std::tuple<const char*, const char*, const char*, int> colunas[] = {
        {"Sel", "SEL", "Sel.", 36}, {"idCTe", "ID_CTE", "ID", 60}, {"Documento", "NUMERO_DOCUMENTO", "Documento", 80},
        // The document's date and state come before the columns a narrow window leaves out of sight.
        {"Serie", "SERIE", "Série", 45}, {"Especie", "ESPECIE", "Espécie", 55},
        {"Emissao", "DATA_EMISSAO", "Emissão", 125}, {"Situacao", "DESCRICAO_SITUACAO", "Situação", 110},
        {"Tipo", "TIPO", "Tipo", 120}, {"Tomador", "NOME_TOMADOR", "Tomador", 180},
        {"Valor", "VALOR_PRESTACAO_SERVICO_TOTAL", "Valor prestação", 100},
        {"Carga", "VALOR_TOTAL_CARGA", "Valor carga", 100},
        {"Modo", "MODO", "Modo", 110}, {"Protocolo", "PROTOCOLO", "Protocolo", 220},
        {"Averbacao", "NUMERO_AVERBACAO", "Averbação", 270}};
    // One loop makes tick and text columns alike: the SEL field gets the checked value 1 and the
    // others a null string. Names and fields are plain ASCII, while titles need the UTF-8
    // conversion for their accents.
    for (const auto& [sufixo, campo, titulo, largura] : colunas)
        g->CreateColumn(name + QString::fromLatin1(sufixo), QString::fromLatin1(campo), QString::fromUtf8(titulo), largura)
            .CheckedValue = QLatin1String(campo) == QLatin1String("SEL") ? QStringLiteral("1") : QString();
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(g);
    return g;
}

// The columns of the CT-e lists; the tick starts on the CT-e that may still be sent or resolved.
const char* const kColunasCte =
    "SELECT CASE WHEN C.SITUACAO IN ('P', 'D') AND NVL(C.DOCUMENTO_MANUAL, 0) = 0 THEN 1 ELSE 0 END SEL, "
    "C.ID_CTE, C.ID_CTE_VIAGEM, C.CODIGO_EMPRESA, C.ESPECIE, C.SERIE, C.NUMERO_DOCUMENTO, C.SITUACAO, C.FORMA_EMISSAO, "
    "C.TIPO_CTE, DECODE(C.TIPO_CTE, 0, 'Normal', 1, 'Complemento de Valores', 2, 'Anulação de Valores', "
    "3, 'Substitutivo') TIPO, C.DOCUMENTO_MANUAL, C.CPF_CNPJ_EMITENTE CNPJ, C.NOME_TOMADOR, C.DATA_EMISSAO, "
    "C.VALOR_PRESTACAO_SERVICO_TOTAL, C.VALOR_TOTAL_CARGA, C.CHAVE_ACESSO, "
    "SUBSTR(NORVA_NFE.DESCRICAO_SITUACAO(C.SITUACAO, 'NF'), 1, 100) DESCRICAO_SITUACAO, "
    "SUBSTR(NORVA_NFE.DESCRICAO_FORMA_EMISSAO(C.FORMA_EMISSAO), 1, 100) MODO, "
    "C.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(C.DATA_AUTORIZACAO, 'dd/mm/yyyy HH24:MI:SS') PROTOCOLO, "
    // The first endorsement of the taker's own insurance.
    "(SELECT S.NUMERO_AVERBACAO FROM NORVA_FIS.CTE_SEGURO S WHERE S.ID_CTE_SEGURO = (SELECT MIN(S2.ID_CTE_SEGURO) "
    "FROM NORVA_FIS.CTE_SEGURO S2 WHERE S2.ID_CTE = C.ID_CTE AND S2.RESPONSAVEL_SEGURO = 4)) NUMERO_AVERBACAO "
    "FROM NORVA_FIS.CTE C ";

// The trip's CT-e: through its orders, or attached to it directly; only those of its issuer.
const char* const kCteDaViagem =
    "  JOIN NORVA_FIS.CTE_VIAGEM V ON (C.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM OR C.ID_CTE IN ("
    "SELECT VP.ID_CTE FROM NORVA_FIS.CTE_VIAGEM_PEDIDO VP WHERE VP.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM)) "
    " WHERE C.FECHADO = 1 AND C.CPF_CNPJ_EMITENTE = V.CPF_CNPJ ";

// Set once the query is open: the bound controls are told again, as they read it on opening.
void formatoValores(data::Query& q, std::initializer_list<const char*> campos, const char* formato)
{
    // FindField is tested for null, so a field that the open query does not have is passed over
    // and the remaining ones still get their format.
    for (const char* c : campos)
        if (data::Field* f = q.FindField(QString::fromLatin1(c))) f->DisplayFormat = QString::fromLatin1(formato);
    q.notify([](data::DataLink& l) { l.dataSetChanged(); });
}

// A list the user ticks in memory: its edits are never written.
void emMemoria(data::Query& q)
{
    // With cached updates a Post stays in the query's own buffer until ApplyUpdates, and
    // ApplyUpdates is called here for Q_UsuarioPreferencias alone. Closing a list therefore drops
    // its ticks, and reopening it brings back the SEL its SELECT computes.
    q.CachedUpdates = true;
}

// Shared by the AfterOpen handlers of the romaneio, cattle-purchase and service-note lists, which
// all carry VALOR_TOTAL.
void displayValorTotal(data::Query& q) { formatoValores(q, {"VALOR_TOTAL"}, "#,0.00"); }

}  // namespace

// Builds the form once: first the strips and bars, then the pages with their grids, then the text
// of the queries, last the handlers. No document query is opened here; each gerenciar entry opens
// its own. Two things are left for later and must be in place before an entry runs: the transport
// given through usarTransporte, and the failure panel of criarPainelFalhaComunicacao before
// anything reports a failure.
TF_eDoc_Gerenciador::TF_eDoc_Gerenciador(QObject* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    SetCaption(QStringLiteral("Gerenciador e-Doc"));
    carregarConfiguracaoNFSe();
    KeyPreview = true;
    Position = ui::FormPosition::ScreenCenter;
    resize(960, 605);

    // Certificate strip and selection bar over the pages.
    pnlVerificaCertificado = new ui::Panel(this, QStringLiteral("pnlVerificaCertificado"));
    ui::setAlign(pnlVerificaCertificado, ui::Align::Top, 22);
    Panel4 = new ui::Panel(this, QStringLiteral("Panel4"));
    ui::setAlign(Panel4, ui::Align::Top, 30);
    {
        auto* l = new QHBoxLayout(Panel4);
        l->setContentsMargins(4, 2, 4, 2);
        b_SelecionarTodos = new ui::SpeedButton(Panel4, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Todos"),
                                                QStringLiteral("Selecionar Todos"));
        b_DesmarcarTodos = new ui::SpeedButton(Panel4, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Nenhum"),
                                               QStringLiteral("Desmarcar Todos"));
        b_InverterSelecao = new ui::SpeedButton(Panel4, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter"),
                                                QStringLiteral("Inverter Seleção"));
        btnExportaRomaneioExcel = new ui::SpeedButton(Panel4, QStringLiteral("btnExportaRomaneioExcel"),
                                                      QStringLiteral("Excel"), QStringLiteral("Exportar para Excel"));
        for (QWidget* w : {static_cast<QWidget*>(b_SelecionarTodos), static_cast<QWidget*>(b_DesmarcarTodos),
                           static_cast<QWidget*>(b_InverterSelecao), static_cast<QWidget*>(btnExportaRomaneioExcel)})
            l->addWidget(w);
        l->addStretch();
        // Hidden by default: gerenciarRomaneio shows it, while gerenciarNFe and
        // gerenciarOrdemCompra hide it again, as its click exports the romaneio grid and no other.
        btnExportaRomaneioExcel->hide();
    }

    // Printing bar of the companies without electronic notes.
    Pnl_Impressao = new ui::Panel(this, QStringLiteral("Pnl_Impressao"));
    ui::setAlign(Pnl_Impressao, ui::Align::Bottom, 40);
    {
        auto* l = new QHBoxLayout(Pnl_Impressao);
        btnImprimeNota = botao(Pnl_Impressao, "btnImprimeNota", "Imprime");
        BtnCancelaIntegral = botao(Pnl_Impressao, "BtnCancelaIntegral", "Integral");
        BtnCancelaFormulario = botao(Pnl_Impressao, "BtnCancelaFormulario", "Formulário");
        btnComprovantePy = botao(Pnl_Impressao, "btnComprovantePy", "Comprovante");
        btnDocumentosPy = botao(Pnl_Impressao, "btnDocumentosPy", "Documentos");
        for (QWidget* w : {static_cast<QWidget*>(btnImprimeNota), static_cast<QWidget*>(BtnCancelaIntegral),
                           static_cast<QWidget*>(BtnCancelaFormulario), static_cast<QWidget*>(btnComprovantePy),
                           static_cast<QWidget*>(btnDocumentosPy)})
            l->addWidget(w);
        l->addStretch();
    }
    // Takes the place of Panel1 when formaImpressao finds that the company's UTILIZA_NFE is not 1.
    // The two bars are meant to be shown one at a time.
    Pnl_Impressao->hide();

    // Operations bar with the progress box and the manager's status.
    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    // formaImpressao subtracts this panel's height from the form's when it hides the panel, so a
    // new height here also changes the size of the form with the printing bar.
    ui::setAlign(Panel1, ui::Align::Bottom, 250);
    {
        auto* l = new QHBoxLayout(Panel1);
        l->setContentsMargins(4, 4, 4, 4);
        // Columns 0 and 1 hold the operations and, from row 4 on, the printing of the document.
        // Columns 2 and 3 hold the extras.
        auto* ops = new QGridLayout();
        Label15 = rotulo(Panel1, "Label15", "Operações");
        btnEnvia = botao(Panel1, "btnEnvia", "Envia");
        btnResolve = botao(Panel1, "btnResolve", "Resolve");
        btnCancela = botao(Panel1, "btnCancela", "Cancela");
        btnInutiliza = botao(Panel1, "btnInutiliza", "Inutiliza");
        btnReenvia = botao(Panel1, "btnReenvia", "Reenvia Email");
        btnExporta = botao(Panel1, "btnExporta", "Exporta XML");
        LblDanfeDacte = rotulo(Panel1, "LblDanfeDacte", "DANFE");
        btnPreview = botao(Panel1, "btnPreview", "Preview");
        btnImprime = botao(Panel1, "btnImprime", "Imprime");
        Label17 = rotulo(Panel1, "Label17", "Extras");
        btnDocumentos = botao(Panel1, "btnDocumentos", "Documentos");
        BtnCertificados = botao(Panel1, "BtnCertificados", "Certificados");
        btnComprovante = botao(Panel1, "btnComprovante", "Comprovantes");
        btnEncerra = botao(Panel1, "btnEncerra", "Encerra");
        BtnMonitoramento = botao(Panel1, "BtnMonitoramento", "Monitoramento");
        btnTermoCompromisso = botao(Panel1, "btnTermoCompromisso", "Termo Compromisso");
        ops->addWidget(Label15, 0, 0, 1, 2);
        ops->addWidget(btnEnvia, 1, 0);
        ops->addWidget(btnResolve, 1, 1);
        ops->addWidget(btnCancela, 2, 0);
        ops->addWidget(btnInutiliza, 2, 1);
        ops->addWidget(btnReenvia, 3, 0);
        ops->addWidget(btnExporta, 3, 1);
        ops->addWidget(LblDanfeDacte, 4, 0, 1, 2);
        ops->addWidget(btnPreview, 5, 0);
        ops->addWidget(btnImprime, 5, 1);
        ops->addWidget(Label17, 0, 2, 1, 2);
        ops->addWidget(btnDocumentos, 1, 2);
        ops->addWidget(BtnCertificados, 1, 3);
        ops->addWidget(btnComprovante, 2, 2);
        ops->addWidget(btnEncerra, 2, 3);
        ops->addWidget(BtnMonitoramento, 3, 2);
        ops->addWidget(btnTermoCompromisso, 3, 3);
        // The row below the last button takes all the spare height, which keeps the buttons packed
        // at the top instead of spread over the panel.
        ops->setRowStretch(6, 1);
        l->addLayout(ops);
        // Closing applies to manifests: PageControl1Change shows this button on the MD-Fe page and
        // hides it on the trip and romaneio pages.
        btnEncerra->hide();

        // Holds the progress box and the e-Doc box side by side. criarPainelFalhaComunicacao adds
        // a third panel to this same layout, and exibirFalhaComunicacao shows either that panel or
        // these two boxes.
        pnlGerenciador = new ui::Panel(Panel1, QStringLiteral("pnlGerenciador"));
        pnlGerenciador->SetBevelOuter(ui::BevelKind::None);
        auto* g = new QHBoxLayout(pnlGerenciador);
        g->setContentsMargins(0, 0, 0, 0);
        GroupBoxProgresso = grupo(pnlGerenciador, "GroupBoxProgresso", "Progresso");
        // Receives the lines of adicionaLinhaProgresso while an operation runs and is emptied by
        // FormClose.
        RichProgresso = new ui::ProgressLog(GroupBoxProgresso, QStringLiteral("RichProgresso"));
        RichProgresso->setReadOnly(true);
        (new QVBoxLayout(GroupBoxProgresso))->addWidget(RichProgresso);
        // The stretch of 1 gives the progress box the width left over. The e-Doc box is added
        // without stretch and keeps at least the 250 pixels set below.
        g->addWidget(GroupBoxProgresso, 1);

        GroupBoxEdoc = grupo(pnlGerenciador, "GroupBoxEdoc", "Gerenciador e-Doc");
        auto* e = LayoutEdoc = new QFormLayout(GroupBoxEdoc);
        lblAmbiente = rotulo(GroupBoxEdoc, "lblAmbiente", "");
        lblSefaz = rotulo(GroupBoxEdoc, "lblSefaz", "");
        lblScan = rotulo(GroupBoxEdoc, "lblScan", "");
        comboModo = new ui::ComboBox(GroupBoxEdoc, QStringLiteral("comboModo"));
        comboModo->SetItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SCAN"), QStringLiteral("EPEC")});
        btnAtualizaStatus = botao(GroupBoxEdoc, "btnAtualizaStatus", "Atualiza");
        ui::setHint(btnAtualizaStatus, QStringLiteral("Consulta e Atualiza Status Serviço"));
        GroupBoxMotivoContingencia = grupo(GroupBoxEdoc, "GroupBoxMotivoContingencia", "Motivo Contingência");
        // Stays empty until carregarMotivosContingencia fills it from the company's parameters.
        ComboBoxMotivoContingencia = new ui::ComboBox(GroupBoxMotivoContingencia, QStringLiteral("ComboBoxMotivoContingencia"));
        (new QVBoxLayout(GroupBoxMotivoContingencia))->addWidget(ComboBoxMotivoContingencia);
        // Each value beside its caption; a status message may take two lines.
        LabelAmbiente = rotulo(GroupBoxEdoc, "LabelAmbiente", "Ambiente");
        LabelModo = rotulo(GroupBoxEdoc, "LabelModo", "Modo");
        LabelSefaz = rotulo(GroupBoxEdoc, "LabelSefaz", "Situação SEFAZ");
        Label22 = rotulo(GroupBoxEdoc, "Label22", "Situação SCAN");
        for (ui::Label* v : {lblAmbiente, lblSefaz, lblScan}) v->setWordWrap(true);
        // Reserves two text lines from the start, so the rows underneath do not jump when a longer
        // status arrives. With a line spacing of 15 pixels the label is at least 2 * 15 + 2 = 32
        // high.
        for (ui::Label* v : {lblSefaz, lblScan}) v->setMinimumHeight(2 * v->fontMetrics().lineSpacing() + 2);
        auto* modo = new QHBoxLayout();
        modo->addWidget(comboModo, 1);
        modo->addWidget(btnAtualizaStatus);
        e->addRow(LabelAmbiente, lblAmbiente);
        e->addRow(LabelModo, modo);
        e->addRow(LabelSefaz, lblSefaz);
        e->addRow(Label22, lblScan);
        // Added without a label, so the group spans both columns of the form layout.
        e->addRow(GroupBoxMotivoContingencia);
        GroupBoxEdoc->setMinimumWidth(250);
        g->addWidget(GroupBoxEdoc);
        l->addWidget(pnlGerenciador, 1);
    }

    // The pages.
    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    // Client alignment takes the room that the strips at the top and the bars at the bottom leave
    // free.
    ui::setAlign(PageControl1, ui::Align::Client);
    // All pages exist from the start. An entry chooses among them by TabVisible and ActivePage,
    // and much of the later code picks its query by comparing the active page with these pointers.
    TabSheetNFe = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetNFe"), QStringLiteral("NFe"));
    TabSheetCTe = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetCTe"), QStringLiteral("CTe"));
    TabSheetNFSe = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetNFSe"), QStringLiteral("NFSe"));
    TabSheetRomaneio = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetRomaneio"), QStringLiteral("Romaneio"));
    TabSheetOrdemCompra =
        new ui::TabSheet(PageControl1, QStringLiteral("TabSheetOrdemCompra"), QStringLiteral("Ordem de Compra"));
    TabSheetViagem = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetViagem"), QStringLiteral("Viagem"));
    TabSheetMDFe = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetMDFe"), QStringLiteral("MDFe"));
    TabSheetDFe = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetDFe"), QStringLiteral(" DFe "));
    {
        // The note's fields, and its cancellation beside them once it is cancelled.
        auto* linha = new QHBoxLayout(TabSheetNFe);
        auto* f = new QFormLayout;
        linha->addLayout(f, 1);
        // Each field name must be a column of Q_NFe. Some come from the table itself through N.*,
        // while TIPO, SITUACAO_NOTA, MODO, PROTOCOLO and LINHA_DIGITAVEL are aliases computed in
        // that query.
        const std::pair<const char*, const char*> campos[] = {
            {"NUMERO_DOCUMENTO", "Número"}, {"SERIE", "Série"}, {"TIPO", "Tipo"},
            {"DATA_EMISSAO", "Emissão"}, {"NOME_DEST", "Destinatário"}, {"CNPJ_EMIT", "CNPJ emitente"},
            {"VALOR_TOTAL", "Valor total"}, {"SITUACAO_NOTA", "Situação"}, {"MODO", "Forma de emissão"},
            {"CHAVE_ACESSO", "Chave de acesso"}, {"PROTOCOLO", "Protocolo"}, {"LINHA_DIGITAVEL", "Linha digitável"}};
        for (const auto& [campo, titulo] : campos) {
            auto* t = new ui::DBText(TabSheetNFe, QStringLiteral("DBText_") + QString::fromLatin1(campo));
            t->SetDataSource(&DS_NFe);
            t->SetDataField(QString::fromLatin1(campo));
            // Lets the user mark a value with the mouse and copy it, which is of most use for the
            // access key and the digitable line.
            t->setTextInteractionFlags(Qt::TextSelectableByMouse);
            f->addRow(QString::fromUtf8(titulo) + QLatin1Char(':'), t);
        }
        GroupCancelamento = grupo(TabSheetNFe, "GroupCancelamento", "Cancelamento");
        auto* c = new QFormLayout(GroupCancelamento);
        const std::pair<const char*, const char*> cancel[] = {{"PROTOCOLO_CANCELAMENTO", "Protocolo"},
                                                              {"USUARIO_CANCELAMENTO", "Usuário"}};
        for (const auto& [campo, titulo] : cancel) {
            auto* t = new ui::DBText(GroupCancelamento, QStringLiteral("DBText_") + QString::fromLatin1(campo));
            t->SetDataSource(&DS_NFe);
            t->SetDataField(QString::fromLatin1(campo));
            c->addRow(QString::fromUtf8(titulo) + QLatin1Char(':'), t);
        }
        linha->addWidget(GroupCancelamento, 0, Qt::AlignTop);
        // Shown again for a note in state C, by gerenciarNFe when the form is prepared and by
        // remarcarSelecionados when the note is read anew.
        GroupCancelamento->hide();
    }
    DBTVRomaneio = gradeNotas(TabSheetRomaneio, QStringLiteral("DBTVRomaneio"), DS_Romaneio);
    DBTVOrdemCompra = gradeNotas(TabSheetOrdemCompra, QStringLiteral("DBTVOrdemCompra"), DS_OrdemCompra);
    {
        // A yes/no column: a box ticked on a redelivery, not the word.
        ui::GridColumn& reentrega = DBTVRomaneio->CreateColumn(QStringLiteral("DBTVRomaneioREENTREGA"),
                                                               QStringLiteral("REENTREGA"), QStringLiteral("Reentrega"), 70);
        // Must equal the word that the CASE in Q_Romaneio returns. selecionarNotasRomaneio
        // compares with the same word when it counts the redeliveries.
        reentrega.CheckedValue = QStringLiteral("Sim");
        // The value is computed by the query from the outgoing note, so a click on the box must
        // not change it.
        reentrega.ReadOnly = true;
    }
    DBTVRomaneio->ColumnsChanged();
    {
        // The batch actions of the romaneio and cattle-purchase lists, under their grids.
        auto barra = [](ui::TabSheet* tab, std::initializer_list<ui::Button*> botoes) {
            // Puts a row of buttons below the grid of a tab. The cast is unchecked, so the tab
            // must already have the QVBoxLayout that gradeNotas gives it; the bars are made after
            // the grids for that reason.
            auto* l = new QHBoxLayout();
            for (ui::Button* b : botoes) l->addWidget(b);
            l->addStretch();
            static_cast<QVBoxLayout*>(tab->layout())->addLayout(l);
        };
        btnObservacoesRomaneio = botao(TabSheetRomaneio, "btnObservacoesRomaneio", "Observações");
        btnDesfazer = botao(TabSheetRomaneio, "btnDesfazer", "Desfazer Faturamento");
        barra(TabSheetRomaneio, {btnObservacoesRomaneio, btnDesfazer});
        btnObservacoesCompraGado = botao(TabSheetOrdemCompra, "btnObservacoesCompraGado", "Observações");
        barra(TabSheetOrdemCompra, {btnObservacoesCompraGado});
    }
    DBTVNotasDestinadas = new ui::DBGrid(TabSheetDFe, QStringLiteral("DBTVNotasDestinadas"));
    DBTVNotasDestinadas->SetDataSource(&DS_NotasDestinadas);
    DBTVNotasDestinadas->SetReadOnly(true);
    (new QVBoxLayout(TabSheetDFe))->addWidget(DBTVNotasDestinadas);
    cxGridDBTCTeAvulso = gradeCte(TabSheetCTe, QStringLiteral("cxGridDBTCTeAvulso"), DS_Cte);
    cxGridDBTViagem = gradeCte(TabSheetViagem, QStringLiteral("cxGridDBTViagem"), DS_Viagem);
    // Each handler captures its own grid pointer by value, so a click on a header sorts the grid
    // it belongs to although both run the same method.
    for (ui::GridTableView* g : {cxGridDBTCTeAvulso, cxGridDBTViagem})
        g->OnColumnHeaderClick = [this, g](ui::GridColumn& c) { ordenarGradeCTe(*g, c); };
    cxGridDBTVNFSe = gradeNotas(TabSheetNFSe, QStringLiteral("cxGridDBTVNFSe"), DS_NFSe);
    cxGridDBTVMDFe = new ui::GridTableView(TabSheetMDFe, QStringLiteral("cxGridDBTVMDFe"));
    {
        ui::GridTableView* g = cxGridDBTVMDFe;
        g->SetDataSource(&DS_MDFe);
        // These columns take the field's name itself as suffix, unlike the other grids, whose
        // suffixes are chosen words. SEL again is the one field that gets a checked value.
        const std::tuple<const char*, const char*, int> colunas[] = {
            {"SEL", "Sel.", 36}, {"MODELO_CODIGO_DOCUMENTO", "Modelo", 50}, {"ESPECIE", "Espécie", 55},
            {"SERIE", "Série", 45}, {"NUMERO_MDFE", "Número", 70}, {"ID_MDFE", "ID", 60},
            {"DATA_EMISSAO", "Emissão", 125}, {"DESCRICAO_SITUACAO", "Situação", 110}, {"MODO", "Modo", 110},
            {"DESCRICAO_TIPO_EMITENTE", "Tipo emitente", 110}, {"EMITENTE_ID_ENTIDADE", "Emitente", 70},
            {"EMITENTE_RAZAO_SOCIAL", "Razão social", 200},
            {"TOTAL_VALOR_MERCADORIA_TRANSP", "Valor mercadoria", 100}, {"USUARIO_CRIACAO", "Usuário", 90},
            {"TOTAL_QUANTIDADE_DOC", "Documentos", 84}};
        for (const auto& [campo, titulo, largura] : colunas)
            g->CreateColumn(QStringLiteral("cxGridDBTVMDFe") + QString::fromLatin1(campo), QString::fromLatin1(campo),
                            QString::fromUtf8(titulo), largura)
                .CheckedValue = QLatin1String(campo) == QLatin1String("SEL") ? QStringLiteral("1") : QString();
        auto* l = new QVBoxLayout(TabSheetMDFe);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(g);
        btnObservacaoMDFe = botao(TabSheetMDFe, "btnObservacaoMDFe", "Observações");
        btnInserirCondutor = botao(TabSheetMDFe, "btnInserirCondutor", "Inserir Condutor");
        auto* b = new QHBoxLayout();
        b->addWidget(btnObservacaoMDFe);
        b->addWidget(btnInserirCondutor);
        b->addStretch();
        l->addLayout(b);
        // PageControl1Change hides it once more on each change to this page, so it stays out of
        // sight until something else shows it.
        btnInserirCondutor->hide();
    }

    // Queries.
    Q_NFe.DatabaseName = QStringLiteral("Data_Base");
    // The page holds a single note, so SEL is the constant 1 and there is nothing for the user to
    // tick. selecionarNFe takes this note without looking at the field.
    Q_NFe.SQL.Add("SELECT N.*, V.CNPJ_EMIT, 1 SEL,");
    Q_NFe.SQL.Add("       CASE WHEN N.TIPO_DOCUMENTO = 1 THEN 'Saída' ELSE 'Entrada' END TIPO,");
    Q_NFe.SQL.Add("       " + edoc_control::sqlSituacaoNota(QStringLiteral("N")) + " SITUACAO_NOTA,");
    Q_NFe.SQL.Add("       SUBSTR(NORVA_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO,");
    // A protocol and its time, the time alone without one, nothing (not a lone " - ") without either.
    Q_NFe.SQL.Add("       CASE WHEN N.NUMERO_PROTOCOLO IS NULL THEN TO_CHAR(N.DATA_AUTORIZACAO, 'dd/mm/yyyy HH24:MI:SS')");
    // NVL2 adds the separator only when there is a time to follow it. Protocol 123 with a time
    // gives "123 - " and the time; protocol 123 without one gives just "123", since Oracle treats
    // a null in a concatenation as empty text.
    Q_NFe.SQL.Add("            ELSE N.NUMERO_PROTOCOLO || NVL2(N.DATA_AUTORIZACAO, ' - ', '') ||");
    Q_NFe.SQL.Add("                 TO_CHAR(N.DATA_AUTORIZACAO, 'dd/mm/yyyy HH24:MI:SS') END PROTOCOLO,");
    // The same rule for the cancellation. The label in GroupCancelamento reads this alias.
    Q_NFe.SQL.Add("       CASE WHEN N.NUMERO_PROTOCOLO_CANCELAMENTO IS NULL THEN TO_CHAR(N.DATA_CANCELAMENTO, 'dd/mm/yyyy HH24:MI:SS')");
    Q_NFe.SQL.Add("            ELSE N.NUMERO_PROTOCOLO_CANCELAMENTO || NVL2(N.DATA_CANCELAMENTO, ' - ', '') ||");
    Q_NFe.SQL.Add("                 TO_CHAR(N.DATA_CANCELAMENTO, 'dd/mm/yyyy HH24:MI:SS') END PROTOCOLO_CANCELAMENTO,");
    Q_NFe.SQL.Add("       NORVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.ID_NOTA_FISCAL) LINHA_DIGITAVEL,");
    Q_NFe.SQL.Add("       CASE WHEN V.MODELO = '65' THEN 1 ELSE 0 END IS_NFCE");
    Q_NFe.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    // An inner join: a note that the view does not return gives no row at all, and the entry then
    // finds Q_NFe empty.
    Q_NFe.SQL.Add("  JOIN NORVA_NFE.VW_NFE2 V ON V.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL");
    // Puts the country of the installation beside the note for the last condition. The result
    // stays at one row per note as long as the configuration table holds a single row.
    Q_NFe.SQL.Add("  CROSS JOIN NORVA.CONFIG_NORVA C");
    Q_NFe.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal");
    // Outside country 5860 only the notes the view lets the manager show.
    Q_NFe.SQL.Add("   AND (NVL(C.CODIGO_PAIS_EMPRESA, 0) = 5860 OR V.VISUALIZAR = 1)");
    emMemoria(Q_NFe);
    edoc_control::formatosNota(Q_NFe, "#,0.00", "CNPJ_EMIT");

    Q_Parametros.DatabaseName = QStringLiteral("Data_Base");
    // One row for one company, opened by abrirParametros and by abreParametrosDaEmpresa. The first
    // of them also hands the open query to the transport.
    Q_Parametros.SQL.Add("SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_SERIE_SCAN,");
    Q_Parametros.SQL.Add("       P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR,");
    // Leaves the company number without its punctuation: 11.222.333/0001-44 becomes
    // 11222333000144.
    Q_Parametros.SQL.Add("       REPLACE(REPLACE(REPLACE(E.CGC, '.', ''), '/', ''), '-', '') CNPJ, P.IMPRESSORAS_EDOC,");
    Q_Parametros.SQL.Add("       P.VERSAO_CTE_MODAL,");
    // Derives the contingency service from the state of the company. SP is in the list and gives
    // SVC-AN; PR is not and gives SVC-RS, as does a company with no state.
    Q_Parametros.SQL.Add("       CASE WHEN E.UF IN ('AC', 'AL', 'AP', 'DF', 'ES', 'MG', 'PB', 'RJ', 'RN', 'RO', 'RR', 'RS',");
    Q_Parametros.SQL.Add("                          'SC', 'SE', 'SP', 'TO') THEN 'SVC-AN' ELSE 'SVC-RS' END SVC,");
    // Blank parameters get a default in the query itself, so the code that reads them needs no
    // test for null: 50 days here, 2 for the environment and 0 for the switches wrapped in NVL.
    Q_Parametros.SQL.Add("       NVL(P.QTD_DIAS_NOTIFICACAO, 50) QTD_DIAS_NOTIFICACAO, E.ID_CIDADE CIDADE,");
    Q_Parametros.SQL.Add("       NVL(F.ENVIAR_EMAIL_BOLETO, 0) ENVIAR_EMAIL_BOLETO, P.CODIGO_EMPRESA,");
    Q_Parametros.SQL.Add("       NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2) IDENTIFICACAO_AMBIENTE_NFE, P.ID_CSRT_RESP_TECNICO,");
    Q_Parametros.SQL.Add("       NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO,");
    Q_Parametros.SQL.Add("       NVL(P.ATIVA_CONTROLE_EPEC, 0) ATIVA_CONTROLE_EPEC,");
    Q_Parametros.SQL.Add("       NVL(P.CONTROLE_EPEC_INTERVALO, 0) CONTROLE_EPEC_INTERVALO, P.ARQUIVO_LOGO, P.ARQUIVO_RTM");
    Q_Parametros.SQL.Add("  FROM NORVA_NFE.PARAMETROS P");
    Q_Parametros.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
    // The finance parameters are optional. Without them the left join still returns the company's
    // row, and NVL turns ENVIAR_EMAIL_BOLETO into 0. The join with EMPRESA is not optional.
    Q_Parametros.SQL.Add("  LEFT JOIN NORVA_FIN.PARAMETROS F ON F.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
    Q_Parametros.SQL.Add(" WHERE P.CODIGO_EMPRESA = :codigo_empresa");
    Q_email.DatabaseName = QStringLiteral("Data_Base");
    // One row per address of type FA, each repeating the sender's mail settings. The join compares
    // only with the company parameter, so an entity's addresses still come back when that company
    // has no settings, with the server columns null.
    Q_email.SQL.Add("SELECT M.EMAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP, P.USUARIO_AUT_SMTP, P.SENHA_EMAIL");
    Q_email.SQL.Add("  FROM NORVA_VEN.ENTIDADE_EMAIL M");
    Q_email.SQL.Add("  LEFT JOIN NORVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    Q_email.SQL.Add(" WHERE M.ID_ENTIDADE = :ID_ENTIDADE AND M.TIPO_MAIL = 'FA'");
    Q_email.SQL.Add(" ORDER BY M.ID_ENTIDADE_EMAIL");
    // The addressees of the manifest's CT-e and notes, the addressee named on a line that
    // carries neither, and the issuer.
    Q_MDFeEmail.DatabaseName = QStringLiteral("Data_Base");
    // UNION drops an entity that appears on several lines of the manifest, and DISTINCT drops an
    // address shared by two entities. A customer with three notes on one manifest therefore gets
    // one row per address, not three.
    Q_MDFeEmail.SQL.Add("SELECT DISTINCT EM.EMAIL, P.SERVIDOR_SMTP, P.PORTA_SMTP, P.EMAIL_REMETENTE,");
    Q_MDFeEmail.SQL.Add("       P.USUARIO_AUT_SMTP, P.SENHA_EMAIL");
    Q_MDFeEmail.SQL.Add("  FROM (SELECT C.DESTINATARIO_ID_ENTIDADE ID_ENTIDADE FROM NORVA_FIS.MDFE_DOCUMENTO D");
    Q_MDFeEmail.SQL.Add("          JOIN NORVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE WHERE D.ID_MDFE = :ID_MDFE");
    Q_MDFeEmail.SQL.Add("        UNION SELECT N.ID_ENTIDADE_DEST FROM NORVA_FIS.MDFE_DOCUMENTO D");
    Q_MDFeEmail.SQL.Add("          JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL");
    Q_MDFeEmail.SQL.Add("         WHERE D.ID_MDFE = :ID_MDFE");
    Q_MDFeEmail.SQL.Add("        UNION SELECT D.ID_ENTIDADE_DESTINATARIO FROM NORVA_FIS.MDFE_DOCUMENTO D");
    Q_MDFeEmail.SQL.Add("         WHERE D.ID_MDFE = :ID_MDFE AND NVL(D.ID_CTE, 0) = 0 AND NVL(D.ID_NOTA_FISCAL, 0) = 0");
    Q_MDFeEmail.SQL.Add("        UNION SELECT M.EMITENTE_ID_ENTIDADE FROM NORVA_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE) R");
    Q_MDFeEmail.SQL.Add("  JOIN NORVA_VEN.ENTIDADE_EMAIL EM ON EM.ID_ENTIDADE = R.ID_ENTIDADE AND EM.TIPO_MAIL = 'FA'");
    Q_MDFeEmail.SQL.Add("  LEFT JOIN NORVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    Q_MDFeEmail.SQL.Add(" ORDER BY EM.EMAIL");

    Q_ParametrosVendas.DatabaseName = QStringLiteral("Data_Base");
    // Monitoring counts as on only when the switch is 1 and the integration layout is R. With the
    // switch at 1 and any other layout the flag is 0, and so is utilizaSistemaMonitoramento, which
    // is read from it.
    Q_ParametrosVendas.SQL.Add("SELECT CASE WHEN V.UTILIZA_MONITORAMENTO_VIAGEM = 1 AND V.LAYOUT_INTEGRACAO = 'R' THEN 1");
    Q_ParametrosVendas.SQL.Add("            ELSE 0 END UTILIZA_MONITORAMENTO_VIAGEM,");
    Q_ParametrosVendas.SQL.Add("       V.IMPRIME_RECIBO_PGTO_ENTREGA, V.UTILIZA_NFE, V.INTEGRA_SAFE_TRACE,");
    Q_ParametrosVendas.SQL.Add("       V.NAO_ENVIAR_TRANSP_OP_INTERMUN, V.ID_DOCUMENTO_TERMO_COMPROMISSO, E.TIPO_PESSOA");
    Q_ParametrosVendas.SQL.Add("  FROM NORVA_VEN.PARAMETROS V");
    Q_ParametrosVendas.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = V.CODIGO_EMPRESA");
    Q_ParametrosVendas.SQL.Add(" WHERE V.CODIGO_EMPRESA = :CODIGO_EMPRESA");

    Q_NotasDestinadas.DatabaseName = QStringLiteral("Data_Base");
    Q_NotasDestinadas.SQL.Add("SELECT 1 SEL, NVL(NE.IMPORTADA, 0) IMPORTADA, NE.ID_NOTA_FISCAL, NE.ESPECIE, NE.NOTA_ENTRADA,");
    Q_NotasDestinadas.SQL.Add("       NE.CHAVE_ACESSO_NFE,");
    // The sender of an incoming note may be a supplier or a customer. A supplier found with its
    // CGC filled in wins; otherwise code and name come from the customer. Both CASE expressions
    // test the same column, so the code and the name belong to the same party.
    Q_NotasDestinadas.SQL.Add("       CASE WHEN FO.CGC IS NOT NULL THEN NE.CODIGO_FORNECEDOR ELSE NE.CODIGO_CLIENTE END CODIGO,");
    Q_NotasDestinadas.SQL.Add("       CASE WHEN FO.CGC IS NOT NULL THEN FO.RAZAO_SOCIAL ELSE CL.RAZAO_SOCIAL END NOME,");
    Q_NotasDestinadas.SQL.Add("       NE.DATA_EMISSAO, NE.VALOR_TOTAL,");
    Q_NotasDestinadas.SQL.Add("       DECODE(NE.SITUACAO, 'A', 'Aberta', 'F', 'Fechada', 'C', 'Cancelada', 'R', 'Denegada',");
    Q_NotasDestinadas.SQL.Add("              'D', 'Divergencias', 'V', 'Advertencias', 'O', 'Ag. Análise', 'L', 'Análisado',");
    Q_NotasDestinadas.SQL.Add("              'Desconhecida') SITUACAO,");
    Q_NotasDestinadas.SQL.Add("       'Importação DFe' MODO, '-' PROTOCOLO, NE.USUARIO, NE.CODIGO_EMPRESA");
    Q_NotasDestinadas.SQL.Add("  FROM NORVA_MAT.NOTA_ENTRADA NE");
    Q_NotasDestinadas.SQL.Add("  LEFT JOIN NORVA_MAT.FORNECEDOR FO ON FO.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR");
    Q_NotasDestinadas.SQL.Add("  LEFT JOIN NORVA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NE.CODIGO_CLIENTE");
    Q_NotasDestinadas.SQL.Add(" WHERE NE.ID_NOTA_FISCAL = :id_nota_fiscal");
    // A note of a company outside the permitted list gives no row, and importada then answers
    // false for it.
    Q_NotasDestinadas.SQL.Add("   AND NE.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS EP)");
    emMemoria(Q_NotasDestinadas);

    Q_Romaneio.DatabaseName = QStringLiteral("Data_Base");
    Q_Romaneio.SQL.Add(colunasNota());
    // Re-deliveries and the order each note invoiced, for undoing the invoicing.
    Q_Romaneio.SQL.Add("     , N.PESO_BRUTO, N.SEQUENCIAL_NOTA_SAIDA, S.SEQUENCIAL_PEDIDO,");
    Q_Romaneio.SQL.Add("       CASE WHEN NVL(S.REENTREGA, 0) = 1 THEN 'Sim' ELSE 'Não' END REENTREGA,");
    // Counts the redelivery notes of the whole romaneio, not of the row, so rows of the same
    // romaneio all show the same number.
    Q_Romaneio.SQL.Add("       (SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL N2");
    Q_Romaneio.SQL.Add("          JOIN NORVA_MAT.NOTA_SAIDA S2 ON S2.SEQUENCIAL_NOTA_SAIDA = N2.SEQUENCIAL_NOTA_SAIDA");
    Q_Romaneio.SQL.Add("         WHERE N2.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO AND S2.REENTREGA = 1) QTDE_REENTREGA");
    Q_Romaneio.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    Q_Romaneio.SQL.Add("  LEFT JOIN NORVA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA");
    // The list takes no parameter: the romaneios must already be in NORVA.CLAUSULA_IN under key 14
    // when the query is opened. gerenciarRomaneio removes them when it ends.
    Q_Romaneio.SQL.Add(" WHERE N.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 14)");
    Q_Romaneio.SQL.Add(" ORDER BY N.NUMERO_DOCUMENTO");
    emMemoria(Q_Romaneio);
    // The formats are put on again after each opening and not once in the constructor, since the
    // fields are reached through the open query and selecionar closes and reopens this list.
    Q_Romaneio.AfterOpen = [this](data::DataSet&) {
        displayValorTotal(Q_Romaneio);
        formatoValores(Q_Romaneio, {"PESO_BRUTO"}, "#,0.000");
    };

    Q_OrdemCompra.DatabaseName = QStringLiteral("Data_Base");
    Q_OrdemCompra.SQL.Add(colunasNota());
    Q_OrdemCompra.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    Q_OrdemCompra.SQL.Add(" WHERE N.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado");
    Q_OrdemCompra.SQL.Add(" ORDER BY N.NUMERO_DOCUMENTO");
    emMemoria(Q_OrdemCompra);
    Q_OrdemCompra.AfterOpen = [this](data::DataSet&) { displayValorTotal(Q_OrdemCompra); };

    Q_NFeSelecionada.DatabaseName = QStringLiteral("Data_Base");
    // The common form of a selection: whatever page the notes were ticked on, the operations get
    // these columns. It reads the ids that selecionarNFe has just written under key 1, so it must
    // be opened after them.
    Q_NFeSelecionada.SQL.Add("SELECT N.ID_NOTA_FISCAL, N.SERIE, N.ESPECIE, N.NUMERO_DOCUMENTO, N.SITUACAO, N.CHAVE_ACESSO,");
    Q_NFeSelecionada.SQL.Add("       N.FORMA_EMISSAO, N.TIPO_DOCUMENTO, N.CODIGO_EMPRESA, N.ID_ENTIDADE_DEST, N.NOME_DEST,");
    Q_NFeSelecionada.SQL.Add("       N.ARQUIVO_NFE, N.ARQUIVO_TX2, N.NUMERO_RECIBO, N.SEQUENCIAL_NOTA, 0 FINALIZADA_TRANFERENCIA_PEDIDO,");
    // What the cancellation dialog reads and fills per document. An order shipped with the
    // reader is one with an item of boarding mode 'L', whatever boxes it holds.
    Q_NFeSelecionada.SQL.Add("       CASE WHEN EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_SAIDA NS");
    Q_NFeSelecionada.SQL.Add("                          JOIN NORVA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO");
    Q_NFeSelecionada.SQL.Add("                         WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND IP.MODO_EMBARQUE = 'L')");
    Q_NFeSelecionada.SQL.Add("            THEN 1 ELSE 0 END QTD_ITENS_LEITOR,");
    // A scalar subquery may return one row at most. MAX keeps to that when a note has more than
    // one outgoing note, and gives null when it has none.
    Q_NFeSelecionada.SQL.Add("       (SELECT MAX(NS.SEQUENCIAL_PEDIDO) FROM NORVA_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) SEQUENCIAL_PEDIDO,");
    // A re-delivery's note is left out of the undo-invoicing check.
    Q_NFeSelecionada.SQL.Add("       (SELECT CASE WHEN MAX(NVL(NS.REENTREGA, 0)) = 1 THEN 'Sim' ELSE 'Não' END");
    Q_NFeSelecionada.SQL.Add("          FROM NORVA_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) REENTREGA,");
    // Constants with no table column behind them: a value put into these fields lives in the
    // buffer of the query and goes back to 0 when it is reopened.
    Q_NFeSelecionada.SQL.Add("       0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO");
    Q_NFeSelecionada.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    Q_NFeSelecionada.SQL.Add(" WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    // Creation date comes first, so the loop over the selection handles the oldest note before the
    // newer ones whatever their series or number.
    Q_NFeSelecionada.SQL.Add(" ORDER BY N.DATA_CRIACAO, N.SERIE, N.ESPECIE, N.NUMERO_DOCUMENTO");
    emMemoria(Q_NFeSelecionada);

    Q_Cte.DatabaseName = QStringLiteral("Data_Base");
    // kColunasCte ends with its FROM, so the conditions can follow at once.
    Q_Cte.SQL.Add(QString::fromUtf8(kColunasCte));
    Q_Cte.SQL.Add(" WHERE C.FECHADO = 1");
    // The CT-e must be written under key 15 before the list is opened. Only closed ones are shown,
    // whatever else stands under the key.
    Q_Cte.SQL.Add("   AND C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 15)");
    Q_Cte.SQL.Add(" ORDER BY C.NUMERO_DOCUMENTO");
    emMemoria(Q_Cte);
    Q_Cte.AfterOpen = [this](data::DataSet&) {
        formatoValores(Q_Cte, {"VALOR_PRESTACAO_SERVICO_TOTAL", "VALOR_TOTAL_CARGA"}, "#,0.00");
    };

    Q_Viagem.DatabaseName = QStringLiteral("Data_Base");
    // kCteDaViagem brings both the join with the trip and a WHERE, so whatever is added after it
    // has to start with AND.
    Q_Viagem.SQL.Add(QString::fromUtf8(kColunasCte));
    Q_Viagem.SQL.Add(QString::fromUtf8(kCteDaViagem));
    // Key 14 holds trip ids for this query and romaneio numbers for Q_Romaneio. The key must
    // therefore be filled for the list that is about to be opened.
    Q_Viagem.SQL.Add("   AND V.ID_CTE_VIAGEM IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 14)");
    Q_Viagem.SQL.Add(" ORDER BY C.ESPECIE, C.SERIE, C.NUMERO_DOCUMENTO");
    emMemoria(Q_Viagem);
    Q_Viagem.AfterOpen = [this](data::DataSet&) {
        formatoValores(Q_Viagem, {"VALOR_PRESTACAO_SERVICO_TOTAL", "VALOR_TOTAL_CARGA"}, "#,0.00");
    };
    // The trip of a romaneio, for the trip link.
    Q_ViagemCteNfe.DatabaseName = QStringLiteral("Data_Base");
    // habilitaEdoc_Nfe_Cte copies this text into Q_Viagem. The columns have to stay the same as
    // there, because the trip grid and the format handler of Q_Viagem go on working with them.
    Q_ViagemCteNfe.SQL.Add(QString::fromUtf8(kColunasCte));
    Q_ViagemCteNfe.SQL.Add(QString::fromUtf8(kCteDaViagem));
    Q_ViagemCteNfe.SQL.Add("   AND V.SEQUENCIAL_ROMANEIO = :sequencial_romaneio");
    Q_ViagemCteNfe.SQL.Add(" ORDER BY C.ESPECIE, C.SERIE, C.NUMERO_DOCUMENTO");

    Q_NFSe.DatabaseName = QStringLiteral("Data_Base");
    // Notes in state P or D start ticked and the rest start unticked, as for the CT-e lists, where
    // manual documents are left out too.
    Q_NFSe.SQL.Add("SELECT CASE WHEN N.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL, N.MODELO, N.ESPECIE, N.SERIE,");
    Q_NFSe.SQL.Add("       N.NUMERO_DOCUMENTO, " + edoc_control::sqlSituacaoNota(QStringLiteral("N")) + " SITUACAO_NOTA,");
    Q_NFSe.SQL.Add("       SUBSTR(NORVA_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO, N.ID_ENTIDADE_DEST,");
    Q_NFSe.SQL.Add("       N.NOME_DEST, N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.VALOR_TOTAL, N.DATA_CRIACAO CRIACAO,");
    Q_NFSe.SQL.Add("       N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO,");
    Q_NFSe.SQL.Add("       N.FORMA_EMISSAO, N.SEQUENCIAL_NOTA_SAIDA, N.USUARIO_CRIACAO, N.SEQUENCIAL_TITULO_RECEBER,");
    Q_NFSe.SQL.Add("       NORVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.ID_NOTA_FISCAL) LINHA_DIGITAVEL,");
    Q_NFSe.SQL.Add("       CP.DESCRICAO CATEGORIA, E.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST");
    Q_NFSe.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    // Outgoing note, category and addressee are all optional: a service note without them keeps
    // its row and shows those columns blank.
    Q_NFSe.SQL.Add("  LEFT JOIN NORVA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA");
    Q_NFSe.SQL.Add("  LEFT JOIN NORVA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = S.SEQUENCIAL_CATEGORIA_PEDIDO");
    Q_NFSe.SQL.Add("  LEFT JOIN NORVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = N.ID_ENTIDADE_DEST");
    // The parameter names the key of NORVA.CLAUSULA_IN the caller wrote the notes under.
    Q_NFSe.SQL.Add(" WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = :id_nota_fiscal)");
    Q_NFSe.SQL.Add(" ORDER BY N.ESPECIE, N.SERIE, N.NUMERO_DOCUMENTO");
    emMemoria(Q_NFSe);
    Q_NFSe.AfterOpen = [this](data::DataSet&) { displayValorTotal(Q_NFSe); };

    criarConsultasMDFe();
    criarEmailTransportadora();
    Q_MDFe.AfterOpen = [this](data::DataSet&) {
        // Two calls because the formats differ: the cargo value has two decimals and the document
        // count has none.
        formatoValores(Q_MDFe, {"TOTAL_VALOR_MERCADORIA_TRANSP"}, "#,0.00");
        formatoValores(Q_MDFe, {"TOTAL_QUANTIDADE_DOC"}, "#,0");
    };

    Q_CTeSelecionado.DatabaseName = QStringLiteral("Data_Base");
    // The counterpart of Q_NFeSelecionada for CT-e, read from the same key 1. selecionarCTe clears
    // the key first, so ids of notes and of CT-e do not mix in it.
    Q_CTeSelecionado.SQL.Add("SELECT C.ID_CTE, C.SERIE, C.ESPECIE, C.NUMERO_DOCUMENTO, C.SITUACAO, C.CHAVE_ACESSO,");
    Q_CTeSelecionado.SQL.Add("       SUBSTR(NORVA_NFE.DESCRICAO_SITUACAO(C.SITUACAO, 'NF'), 1, 100) DESCRICAO_SITUACAO,");
    Q_CTeSelecionado.SQL.Add("       SUBSTR(NORVA_NFE.DESCRICAO_FORMA_EMISSAO(C.FORMA_EMISSAO), 1, 100) MODO,");
    Q_CTeSelecionado.SQL.Add("       C.NOME_TOMADOR, C.FORMA_EMISSAO, C.DOCUMENTO_MANUAL, C.CTE_IMPORTADO_TERCEIRO,");
    Q_CTeSelecionado.SQL.Add("       C.DOCUMENTO_EMITIDO_FORA_SISTEMA, C.ARQUIVO_CTE, C.CODIGO_EMPRESA, C.ID_CTE_VIAGEM,");
    Q_CTeSelecionado.SQL.Add("       C.TOMADOR_PAPEL, C.REMETENTE_ID_ENTIDADE, C.REMETENTE_RAZAO_SOCIAL, C.EXPEDIDOR_ID_ENTIDADE,");
    Q_CTeSelecionado.SQL.Add("       C.EXPEDIDOR_RAZAO_SOCIAL, C.RECEBEDOR_ID_ENTIDADE, C.RECEBEDOR_RAZAO_SOCIAL,");
    Q_CTeSelecionado.SQL.Add("       C.DESTINATARIO_ID_ENTIDADE, C.DESTINATARIO_RAZAO_SOCIAL, C.TOMADOR_ID_ENTIDADE,");
    Q_CTeSelecionado.SQL.Add("       C.TOMADOR_RAZAO_SOCIAL,");
    // The party that takes the service is the one mailed.
    Q_CTeSelecionado.SQL.Add("       DECODE(C.TOMADOR_PAPEL, 0, C.REMETENTE_ID_ENTIDADE, 1, C.EXPEDIDOR_ID_ENTIDADE,");
    // Picks the entity by its role: TOMADOR_PAPEL 3 gives DESTINATARIO_ID_ENTIDADE, and a role
    // outside 0 to 4 gives 0. The DECODE for NOME_EMAIL below must keep the same order of roles,
    // or the name would belong to another party than the id.
    Q_CTeSelecionado.SQL.Add("              2, C.RECEBEDOR_ID_ENTIDADE, 3, C.DESTINATARIO_ID_ENTIDADE, 4, C.TOMADOR_ID_ENTIDADE, 0)");
    Q_CTeSelecionado.SQL.Add("       ID_ENTIDADE_EMAIL,");
    Q_CTeSelecionado.SQL.Add("       DECODE(C.TOMADOR_PAPEL, 0, C.REMETENTE_RAZAO_SOCIAL, 1, C.EXPEDIDOR_RAZAO_SOCIAL,");
    Q_CTeSelecionado.SQL.Add("              2, C.RECEBEDOR_RAZAO_SOCIAL, 3, C.DESTINATARIO_RAZAO_SOCIAL, 4, C.TOMADOR_RAZAO_SOCIAL, '')");
    Q_CTeSelecionado.SQL.Add("       NOME_EMAIL,");
    Q_CTeSelecionado.SQL.Add("       CF.SEQUENCIAL_CARTA_FRETE,");
    // A CT-e without a freight letter keeps its row through the left join. SEQUENCIAL_CARTA_FRETE
    // is then null, the comparison finds nothing and IMPRESSA is 0.
    Q_CTeSelecionado.SQL.Add("       CASE WHEN EXISTS (SELECT 1 FROM NORVA_FIS.CTE_CARTA_FRETE_EMISSAO CE");
    Q_CTeSelecionado.SQL.Add("                          WHERE CE.ID_CTE_CARTA_FRETE = CF.SEQUENCIAL_CARTA_FRETE) THEN 1 ELSE 0 END IMPRESSA");
    Q_CTeSelecionado.SQL.Add("  FROM NORVA_FIS.CTE C");
    Q_CTeSelecionado.SQL.Add("  LEFT JOIN NORVA_FIS.CTE_CARTA_FRETE CF ON CF.ID_CTE = C.ID_CTE");
    Q_CTeSelecionado.SQL.Add(" WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    emMemoria(Q_CTeSelecionado);

    Q_UsuarioPreferencias.DatabaseName = QStringLiteral("Data_Base");
    Q_UsuarioPreferencias.SQL.Add("SELECT P.ID_USUARIO_PREFERENCIAS, P.UTILIZA_IMPRESSAO_EDOC, P.IMPRESSORA, P.ID_ENTIDADE");
    Q_UsuarioPreferencias.SQL.Add("  FROM NORVA.USUARIO_PREFERENCIAS P");
    Q_UsuarioPreferencias.SQL.Add(" WHERE P.ID_ENTIDADE = :id_entidade");
    // Unlike the lists that only hold ticks, this query does write its changes: Post fills the
    // cache, and the AfterPost handler below sends it to the database through
    // Upd_UsuarioPreferencias.
    Q_UsuarioPreferencias.CachedUpdates = true;
    Q_UsuarioPreferencias.UpdateObject = &Upd_UsuarioPreferencias;
    // The OLD_ prefix stands for the value the row was read with, so the row is found by its
    // stored key even if the field has been changed in the buffer.
    Upd_UsuarioPreferencias.ModifySQL.SetText(
        QStringLiteral("UPDATE NORVA.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :UTILIZA_IMPRESSAO_EDOC, "
                       "IMPRESSORA = :IMPRESSORA WHERE ID_USUARIO_PREFERENCIAS = :OLD_ID_USUARIO_PREFERENCIAS"));
    Upd_UsuarioPreferencias.InsertSQL.SetText(
        QStringLiteral("INSERT INTO NORVA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, "
                       "IMPRESSORA, ID_ENTIDADE) VALUES (:ID_USUARIO_PREFERENCIAS, :UTILIZA_IMPRESSAO_EDOC, "
                       ":IMPRESSORA, :ID_ENTIDADE)"));
    Upd_UsuarioPreferencias.DeleteSQL.SetText(QStringLiteral(
        "DELETE FROM NORVA.USUARIO_PREFERENCIAS WHERE ID_USUARIO_PREFERENCIAS = :OLD_ID_USUARIO_PREFERENCIAS"));
    // A new row gets its key from the sequence and its owner from the parameter the query was
    // opened with. The preferences are thus saved for the employee that carregarPreferencias
    // looked up.
    Q_UsuarioPreferencias.OnNewRecord = [this](data::DataSet& ds) {
        ds.FieldByName(QStringLiteral("ID_USUARIO_PREFERENCIAS"))
            .SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA.SQ_USUARIO_PREFERENCIAS")));
        ds.FieldByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(
            Q_UsuarioPreferencias.ParamByName(QStringLiteral("id_entidade")).AsFloat());
    };
    // Writes the posted row in a transaction of its own. The order counts: ApplyUpdates sends the
    // cached change, Commit makes it permanent, and only then does CommitUpdates drop it from the
    // cache. When something fails the change is still cached and the error goes on to whoever
    // posted.
    Q_UsuarioPreferencias.AfterPost = [this](data::DataSet&) {
        data::Database* db = Q_UsuarioPreferencias.database();
        if (!db) throw data::DataError(QStringLiteral("F_eDoc_Nativo: no database"));
        db->StartTransaction();
        try {
            Q_UsuarioPreferencias.ApplyUpdates();
            db->Commit();
        } catch (...) {
            // Asked first because a failing StartTransaction or Commit may leave no transaction to
            // roll back, and a second error here would hide the one being reported.
            if (db->InTransaction()) db->Rollback();
            throw;
        }
        Q_UsuarioPreferencias.CommitUpdates();
    };

    // Buttons of the frame; the families' own actions come with their parts.
    b_SelecionarTodos->OnClick = ui::method(this, &TF_eDoc_Gerenciador::b_SelecionarTodosClick);
    b_DesmarcarTodos->OnClick = ui::method(this, &TF_eDoc_Gerenciador::b_DesmarcarTodosClick);
    b_InverterSelecao->OnClick = ui::method(this, &TF_eDoc_Gerenciador::b_InverterSelecaoClick);
    btnExportaRomaneioExcel->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnExportaRomaneioExcelClick);
    btnEncerra->OnClick = [this](QObject*) { encerrarFacade(); };
    PageControl1->OnChange = ui::method(this, &TF_eDoc_Gerenciador::PageControl1Change);
    // OnClose takes the close action by reference, so a small lambda passes both arguments on to
    // FormClose.
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
    criarValePallet();
    ligarAcoesComuns();
}

// Made apart from the constructor and needed before exibirFalhaComunicacao or
// verificarCertificadoVencido is called, since both end up using the memo and the panel without a
// test. The panel starts hidden and shares the layout of pnlGerenciador with the boxes it
// replaces.
void TF_eDoc_Gerenciador::criarPainelFalhaComunicacao()
{
    pnlStatusComunicacaoManager = new ui::Panel(pnlGerenciador, QStringLiteral("pnlStatusComunicacaoManager"));
    MemoMensagemFalhaComunicacao = new ui::Memo(pnlStatusComunicacaoManager, QStringLiteral("MemoMensagemFalhaComunicacao"));
    MemoMensagemFalhaComunicacao->setReadOnly(true);
    (new QVBoxLayout(pnlStatusComunicacaoManager))->addWidget(MemoMensagemFalhaComunicacao);
    // The constructor gives pnlGerenciador a QHBoxLayout, so the cast succeeds. With another kind
    // of layout the panel would exist but would not be placed.
    if (auto* l = qobject_cast<QBoxLayout*>(pnlGerenciador->layout())) l->addWidget(pnlStatusComunicacaoManager, 1);
    pnlStatusComunicacaoManager->setVisible(false);
}

TF_eDoc_Gerenciador::~TF_eDoc_Gerenciador() = default;

// The form takes over the transport and destroys the one it had. The entries, FormShow and
// abrirParametros use transporte_ without testing it, so this call has to come before all of them.
void TF_eDoc_Gerenciador::usarTransporte(std::unique_ptr<TTransporteEdoc> transporte) { transporte_ = std::move(transporte); }

void TF_eDoc_Gerenciador::FormClose(QObject*, ui::CloseAction&)
{
    // The form object can be shown again, so the lines of one session are removed here and do not
    // appear in the next.
    RichProgresso->Clear();
}

// Only stores the three values; validaDataFaturamento uses them later. The date is text and must
// be written as dd/MM/yyyy, and the check runs only when the first value is 1.
void TF_eDoc_Gerenciador::parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                      int pCodigoEmpresa)
{
    vParametroDataFaturamento = pParametroDataFaturamento;
    vDataFaturamento = pDataFaturamento;
    vCodigoEmpresa = pCodigoEmpresa;
}

// Turns the ticks of a CT-e list into an open query over the chosen documents. The result is a
// member of the form, so the caller must not delete it, and the next call refills it. With nothing
// ticked it comes back open and empty.
data::Query* TF_eDoc_Gerenciador::selecionarCTe()
{
    U_NORVA::LimpaClausulaIn(kChaveSelecionadas);
    // Asks whether the CT-e page is visible, not whether it is the active one: while that page is
    // on offer its list supplies the ticks, otherwise the trip list does.
    if (TabSheetCTe->TabVisible())
        marcados(Q_Cte, "ID_CTE");
    else
        marcados(Q_Viagem, "ID_CTE");
    // The text of the query does not change between calls, only the rows under key 1 do. Without
    // closing it first the old selection would stay.
    Q_CTeSelecionado.Close();
    Q_CTeSelecionado.Open();
    return &Q_CTeSelecionado;
}

// Makes the trip page list the CT-e of a romaneio's trip. It swaps the SQL of Q_Viagem instead of
// the query of the grid, so the data source, the value formats and the cached ticks go on working.
// After this call Q_Viagem no longer reads key 14.
void TF_eDoc_Gerenciador::habilitaEdoc_Nfe_Cte(double sequencial_romaneio)
{
    Q_Viagem.Close();
    // The text must be set before ParamByName, as the parameter exists only in the new text.
    Q_Viagem.SQL.SetText(Q_ViagemCteNfe.SQL.Text());
    Q_Viagem.ParamByName(QStringLiteral("sequencial_romaneio")).SetAsFloat(sequencial_romaneio);
    Q_Viagem.Open();
    // The page is only ever turned on here. With no CT-e it keeps the state the entry gave it,
    // which is hidden.
    if (!Q_Viagem.IsEmpty()) TabSheetViagem->SetTabVisible(true);
}

// Looks for a trip that carries the orders of the romaneio and, when there is one, keeps both
// numbers and offers the trip page. PageControl1Change uses the kept romaneio to read the list
// again on each visit to that page.
void TF_eDoc_Gerenciador::vincularViagemRomaneio(double sequencial_romaneio)
{
    data::Query& q = Q_VerificaFat_NFe_CTe;
    // The text is built on the first call and reused later; only the parameter changes.
    if (q.SQL.Text().isEmpty()) {
        q.DatabaseName = QStringLiteral("Data_Base");
        q.SQL.Add("SELECT DISTINCT VP.ID_CTE_VIAGEM FROM NORVA_FIS.CTE_VIAGEM_PEDIDO VP");
        q.SQL.Add("  JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA");
        q.SQL.Add("  JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL");
        q.SQL.Add(" WHERE N.SEQUENCIAL_ROMANEIO = :sequencial_romaneio ORDER BY VP.ID_CTE_VIAGEM");
    }
    q.Close();
    q.ParamByName(QStringLiteral("sequencial_romaneio")).SetAsFloat(sequencial_romaneio);
    q.Open();
    if (q.IsEmpty()) return;
    // With several trips the lowest id is kept, since the rows are ordered by it. The CT-e list is
    // not limited to that trip, as it is filtered by the romaneio.
    v_id_viagem_romaneio = q.FieldByName(QStringLiteral("ID_CTE_VIAGEM")).AsFloat();
    v_sequencial_romaneio_viagem = sequencial_romaneio;
    habilitaEdoc_Nfe_Cte(sequencial_romaneio);
}

// Opens the printing preferences of the logged-in user. The user is matched to an employee by
// name, and the employee's entity id is the key of the preferences.
void TF_eDoc_Gerenciador::carregarPreferencias()
{
    data::Query u(QStringLiteral("Data_Base"));
    u.SQL.Add("SELECT F.ID_ENTIDADE FROM NORVA_RH.FUNCIONARIO F WHERE UPPER(F.USERNAME) = :USUARIO");
    // Trimmed and upper-cased to match UPPER(F.USERNAME), so the case of the login does not
    // matter.
    u.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_NORVA::RetornaUsuario().trimmed().toUpper());
    u.Open();
    Q_UsuarioPreferencias.Close();
    // A user without an employee record searches with id 0 instead of keeping the parameter of an
    // earlier call.
    Q_UsuarioPreferencias.ParamByName(QStringLiteral("id_entidade"))
        .SetAsFloat(u.IsEmpty() ? 0 : u.FieldByName(QStringLiteral("ID_ENTIDADE")).AsFloat());
    Q_UsuarioPreferencias.Open();
    // Left in edit state for whoever fills in the choices; the Post that follows triggers the
    // AfterPost handler, which saves them.
    Q_UsuarioPreferencias.Edit();
}

// Gathers the chosen notes of the active page under key 1 and returns an open query over them. The
// query belongs to the form and is refilled by the next call. On a page that has no branch here,
// such as the trip or MD-Fe page, nothing is written and the result is empty.
data::Query* TF_eDoc_Gerenciador::selecionarNFe()
{
    U_NORVA::LimpaClausulaIn(kChaveSelecionadas);
    U_NORVA::LimpaClausulaIn(kChaveTitulos);
    ui::TabSheet* ativa = PageControl1->ActivePage();
    // The single note is taken as it is, without reading SEL, because this page has no tick to
    // set.
    if (ativa == TabSheetNFe) {
        if (Q_NFe.Active() && !Q_NFe.IsEmpty())
            U_NORVA::InsereClausulaIn(kChaveSelecionadas, Q_NFe.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
    } else if (ativa == TabSheetNFSe) {
        // Service notes have a selection of their own, and its query is returned directly. The
        // keys have already been cleared at this point.
        return selecionarNFSe();
    } else if (ativa == TabSheetRomaneio) {
        selecionarNotasRomaneio();
    } else if (ativa == TabSheetOrdemCompra) {
        selecionarNotasOrdemCompra();
    }
    // Reopened after the ids are written, so that it reads the new selection and the present state
    // of each note.
    Q_NFeSelecionada.Close();
    Q_NFeSelecionada.Open();
    return &Q_NFeSelecionada;
}

void TF_eDoc_Gerenciador::adicionaLinhaProgresso(const QString& texto, ui::Color cor)
{
    // The last argument is false for black, the ordinary line, and true for any other colour.
    RichProgresso->AddLine(texto, cor, cor != ui::clBlack);
    if (RichProgresso->isVisible()) RichProgresso->setFocus();
}

// Writes a line to the progress box and, in country 5860, repeats the text in a message box that
// stops the work until the user answers. An empty text still gives a line but no box.
void TF_eDoc_Gerenciador::exibirLog(const QString& texto, ui::Color cor)
{
    adicionaLinhaProgresso(texto, cor);
    // toInt gives 0 for a setting that is blank or not a number, so such an installation gets the
    // progress line alone.
    if (!texto.isEmpty() && U_NORVA::RetornaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860)
        ui::MessageDlg(QStringLiteral("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro "
                                      "retornado.\r") + texto,
                       ui::MsgDlgType::Warning, ui::mbOK);
    // Lets the window paint the new line while a long operation holds the thread. Other waiting
    // events run here as well, so a caller must allow for a handler running in the middle of its
    // loop.
    ui::application().ProcessMessages();
}

// Returns the first query that is open and has rows, in this fixed order, and null when there is
// none. It goes by the queries and not by the active page: with both Q_NFe and Q_Romaneio open,
// Q_NFe wins. The company whose parameters are loaded is read from this result.
data::Query* TF_eDoc_Gerenciador::obterDatasetAtivo()
{
    for (data::Query* q : {&Q_NFe, &Q_Romaneio, &Q_OrdemCompra, &Q_Cte, &Q_Viagem, &Q_NFSe, &Q_MDFe})
        if (q->Active() && !q->IsEmpty()) return q;
    // The incoming note comes last and counts only under its identifier. When the same id also
    // gives a row in Q_NFe, that row is the active one.
    if (Q_NotasDestinadas.Active() && !Q_NotasDestinadas.IsEmpty() &&
        vIdentificador == QLatin1String(IdentificadorNotaEntrada))
        return &Q_NotasDestinadas;
    return nullptr;
}

// Reads the active list again after an operation and ticks the documents of the set, so the user
// sees the new states without losing the selection. The set must be another query than the active
// one, which is closed here while the set still has to be read.
void TF_eDoc_Gerenciador::remarcarSelecionados(data::DataSet& set)
{
    data::Query* ativo = obterDatasetAtivo();
    if (!ativo) return;
    try {
        // Reopening brings fresh states but also the starting ticks: rows outside the set go back
        // to what the SELECT gives, 0 for the romaneio list.
        ativo->Close();
        ativo->Open();
        for (set.First(); !set.Eof(); set.Next()) {
            const data::Value id(set.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
            // A note that the reopened list no longer contains is skipped and the rest are still
            // ticked.
            if (!ativo->Locate(QStringLiteral("ID_NOTA_FISCAL"), {id})) continue;
            ativo->Edit();
            ativo->FieldByName(QStringLiteral("SEL")).SetAsInteger(1);
            ativo->Post();
            // The cancellation box is hidden until a note is cancelled. Here the note may have
            // become so while the form is open.
            if (PageControl1->ActivePage() == TabSheetNFe &&
                ativo->FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("C"))
                GroupCancelamento->show();
        }
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clBlack);
    }
}

void TF_eDoc_Gerenciador::btnExportaRomaneioExcelClick(QObject*)
{
    if (Q_Romaneio.Active() && !Q_Romaneio.IsEmpty()) U_NORVA::ExportaGridExcel(*DBTVRomaneio);
}

// Guards the chosen invoicing date. For each note of the romaneio with form of emission 1 the date
// must be open for the company and equal to the note's exit date. The first failure shows a
// message and throws data::Abort, so the caller's work stops there; returning normally means that
// nothing was found against it.
void TF_eDoc_Gerenciador::validaDataFaturamento()
{
    if (vParametroDataFaturamento != 1 || !Q_Romaneio.Active()) return;
    // The text must have exactly this format. Qt gives an invalid date for any other.
    const QDate faturamento = QDate::fromString(vDataFaturamento.trimmed(), QStringLiteral("dd/MM/yyyy"));
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT SITUACAO FROM NORVA_FIS.CONTROLE_DATA_FATURAMENTO");
    q.SQL.Add(" WHERE DATA_FATURAMENTO = :DATA_FATURAMENTO AND CODIGO_EMPRESA = :CODIGO_EMPRESA");
    // Shows the reason and throws, so the code after a call to it runs only when the condition
    // before it did not hold.
    const auto erro = [](const QString& texto) {
        ui::MessageDlg(texto, ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    };
    for (Q_Romaneio.First(); !Q_Romaneio.Eof(); Q_Romaneio.Next()) {
        if (Q_Romaneio.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() != 1) continue;
        q.Close();
        q.ParamByName(QStringLiteral("DATA_FATURAMENTO")).SetAsDate(faturamento);
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
        q.Open();
        // A date without a control row gives an empty state and is refused with the same message
        // as P. F is refused as closed, and any other state goes on to the comparison of dates.
        const QString situacao = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("SITUACAO")).AsString();
        if (situacao.isEmpty() || situacao == QLatin1String("P"))
            erro(QStringLiteral("Operação não permitida! A Data de Faturamento escolhida não foi aberta! "));
        if (situacao == QLatin1String("F"))
            erro(QStringLiteral("Operação não permitida! A Data de Faturamento escolhida está Fechada! "));
        const QDate nota = Q_Romaneio.FieldByName(QStringLiteral("DATA_SAIDA_ENTRADA")).AsDate();
        const QString dataNota = nota.toString(QStringLiteral("dd/MM/yyyy"));
        // With 10/05 chosen, a note of 09/05 stops here and a note of 11/05 stops at the next
        // test. Only a note of 10/05 passes both.
        if (nota < faturamento)
            erro(QStringLiteral("Operação não permitida! A nota selecionada não pertence a mesma data de faturamento "
                                "escolhida na tela principal! (Data Saída Nota: ") +
                 dataNota + QStringLiteral(" Data de Faturamento: ") + vDataFaturamento + QLatin1Char(')'));
        if (nota > faturamento)
            erro(QStringLiteral("A Data Movimento ") + dataNota + QStringLiteral(" maior que a Data do Faturamento ") +
                 vDataFaturamento);
    }
}

void TF_eDoc_Gerenciador::indisponivel(const QString& acao)
{
    exibirLog(acao + QStringLiteral(": ação ainda não disponível neste módulo."), ui::clRed);
}

// Adds the id of each ticked row to key 1. It does not clear the key, so the caller must do that
// first or the new ids join an older selection. A closed query adds nothing.
void TF_eDoc_Gerenciador::marcados(data::Query& q, const char* campo)
{
    if (!q.Active()) return;
    // The loop moves the cursor that the grid shows, so the row number is kept and restored. An
    // empty list has no row to go back to, hence the test for a number above 0.
    const int volta = q.RecNo();
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName(QStringLiteral("SEL")).AsInteger() == 1)
            U_NORVA::InsereClausulaIn(kChaveSelecionadas, q.FieldByName(QString::fromLatin1(campo)).AsFloat());
    if (volta > 0) q.SetRecNo(volta);
}

// Serves the three selection buttons on whichever page is active. Manifests have methods of their
// own, the romaneio, purchase, trip and CT-e pages use their list, and the remaining pages have no
// list here and are left alone.
void TF_eDoc_Gerenciador::selecionar(Selecao s)
{
    ui::TabSheet* ativa = PageControl1->ActivePage();
    if (ativa == TabSheetMDFe) {
        if (s == Selecao::Inverte)
            inverterSelecaoMDFe();
        else
            marcarTodosMDFe(s == Selecao::Todos ? 1 : 0);
        return;
    }
    data::Query* q = ativa == TabSheetRomaneio      ? &Q_Romaneio
                     : ativa == TabSheetOrdemCompra ? &Q_OrdemCompra
                     : ativa == TabSheetViagem      ? &Q_Viagem
                     : ativa == TabSheetCTe         ? &Q_Cte
                                                    : nullptr;
    if (!q || !q->Active()) return;
    // Ticking or unticking all starts from freshly read rows. Inverting must not reopen the list,
    // because that would throw away the very ticks it has to turn round.
    if (s != Selecao::Inverte) {
        q->Close();
        q->Open();
    }
    // A limit of -1 means all rows. With 80 notes a yes ticks the first 50 and leaves 30 unticked,
    // while a no ticks all 80. With exactly 50 notes the question is not asked.
    int limite = -1;
    if (s == Selecao::Todos && ativa == TabSheetRomaneio && q->RecordCount() > 50 &&
        ui::application().MessageBox(QStringLiteral("Deseja selecionar apenas as 50 primeiras NFe´s ?"),
                                     QStringLiteral("Atenção"), ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES)
        limite = 50;
    marcaLinhas(*q, s, limite);
}

// Ticks (only the first `limite` rows when it is not negative), unticks or inverts every row.
void TF_eDoc_Gerenciador::marcaLinhas(data::Query& q, Selecao s, int limite)
{
    // n is the number of the row counted from 0, so a limit of 50 ticks rows 0 to 49. Each row
    // needs its own Edit and Post, and the Post stays in memory because the lists use cached
    // updates.
    int n = 0;
    for (q.First(); !q.Eof(); q.Next(), ++n) {
        data::Field& sel = q.FieldByName(QStringLiteral("SEL"));
        // When inverting, anything that is not 1 counts as unticked and becomes 1. Rows past the
        // limit are written as 0 and not skipped, so an old tick there is removed.
        const int novo = s == Selecao::Inverte ? (sel.AsInteger() == 1 ? 0 : 1)
                         : s == Selecao::Nenhum ? 0
                         : (limite < 0 || n < limite) ? 1 : 0;
        q.Edit();
        sel.SetAsInteger(novo);
        q.Post();
    }
    // Leaves the user at the top of the list, where the ticked rows of a limited selection are.
    q.First();
}

// True only when the company's parameter asks for the collection guide and at least one guide
// number is recorded for the order. A company without a parameter row gives false.
bool TF_eDoc_Gerenciador::existeGuiaRecolhimento(double idOrdemCompra, double codigoEmpresa)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT NVL(P.INFORMAR_GUIA_RECOLHIMENTO, 0) INFORMAR,");
    // COUNT over the column skips rows whose guide number is null, so a guide entered without its
    // number does not count.
    q.SQL.Add("       (SELECT COUNT(G.NUMERO_GUIA) FROM NORVA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS G");
    q.SQL.Add("         WHERE G.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO) GUIAS");
    q.SQL.Add("  FROM NORVA_PEC.PARAMETRO_ORDEM_COMPRA_GADO P");
    q.SQL.Add(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    q.ParamByName(QStringLiteral("ID_ORDEM_COMPRA_GADO")).SetAsFloat(idOrdemCompra);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    q.Open();
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("INFORMAR")).AsInteger() == 1 &&
           q.FieldByName(QStringLiteral("GUIAS")).AsInteger() >= 1;
}

// Tells whether the slaughter behind a cattle purchase has a closed assessment, following
// settlement, lot and assessment. COUNT returns one row even when nothing matches, so the result
// can be read without testing for an empty query.
bool TF_eDoc_Gerenciador::apuracaoAbateFechada(double idOrdemCompra)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT COUNT(*) QTDE");
    q.SQL.Add("  FROM NORVA_PEC.ACERTO A");
    q.SQL.Add("  JOIN NORVA_PEC.ACERTO_LOTE AL ON AL.ID_ACERTO = A.ID_ACERTO");
    q.SQL.Add("  JOIN NORVA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = AL.ID_LOTE_ABATE");
    q.SQL.Add("  JOIN NORVA_PCP.SIGSIF_APURACAO_ABATE_LOTE SL ON SL.ID_LOTE_ABATE = LA.ID_LOTE_ABATE");
    q.SQL.Add("  JOIN NORVA_PCP.SIGSIF_APURACAO_ABATE S ON S.ID_SIGSIF_APURACAO_ABATE = SL.ID_SIGSIF_APURACAO_ABATE");
    q.SQL.Add(" WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO");
    // TRUNC drops the time of day: a lot slaughtered at 14:00 still matches an assessment stored
    // for midnight of the same day.
    q.SQL.Add("   AND TRUNC(S.DATA_ABATE) = TRUNC(LA.DATA_ABATE)");
    q.SQL.Add("   AND S.FECHAMENTO_DATA IS NOT NULL");
    // A null state compared directly with A would be neither true nor false, and the row would be
    // dropped. NVL turns it into a blank, which differs from A and is counted.
    q.SQL.Add("   AND NVL(S.SITUACAO, ' ') <> 'A'");
    q.ParamByName(QStringLiteral("ID_ORDEM_COMPRA_GADO")).SetAsFloat(idOrdemCompra);
    q.Open();
    return q.FieldByName(QStringLiteral("QTDE")).AsInteger() > 0;
}

// All four conditions are needed: the identifier of the incoming list, the query open, a row in
// it, and its IMPORTADA equal to 1. The tests run in this order, so the field is read only when
// there is a row.
bool TF_eDoc_Gerenciador::importada()
{
    return vIdentificador == QLatin1String(IdentificadorNotaEntrada) && Q_NotasDestinadas.Active() &&
           !Q_NotasDestinadas.IsEmpty() && Q_NotasDestinadas.FieldByName(QStringLiteral("IMPORTADA")).AsInteger() == 1;
}

// To be called before gerenciarNFe, which decides by this value whether to open the incoming note.
void TF_eDoc_Gerenciador::fncSetIdentificador(const QString& pIdentificador) { vIdentificador = pIdentificador; }

void TF_eDoc_Gerenciador::fncSetEmitenteCTe(double pEmitente) { FEmitente_CTe = pEmitente; }

// Sets the same field as fncSetEmitenteCTe, so the later of the two calls decides.
void TF_eDoc_Gerenciador::parametroControleCTe(double vEmitente_CTe) { FEmitente_CTe = vEmitente_CTe; }

// The module's private work folder: what the manager downloads or prints is never a file of
// the shared temporary folder.
QString TF_eDoc_Gerenciador::GetNomeDiretorioTemp() { return platform::files::PastaTrabalho(); }

void TF_eDoc_Gerenciador::b_SelecionarTodosClick(QObject*) { selecionar(Selecao::Todos); }
void TF_eDoc_Gerenciador::b_DesmarcarTodosClick(QObject*) { selecionar(Selecao::Nenhum); }
void TF_eDoc_Gerenciador::b_InverterSelecaoClick(QObject*) { selecionar(Selecao::Inverte); }

// Does the work of marcados for the romaneio and also counts the ticked redeliveries, which is why
// it has its own loop. selecionarNFe clears key 1 before calling it.
void TF_eDoc_Gerenciador::selecionarNotasRomaneio()
{
    // Set back before the early return, so a closed list gives 0 and not the count of an earlier
    // selection.
    V_QtdeReentradaSelecionado = 0;
    if (!Q_Romaneio.Active()) return;
    const int volta = Q_Romaneio.RecNo();
    for (Q_Romaneio.First(); !Q_Romaneio.Eof(); Q_Romaneio.Next()) {
        if (Q_Romaneio.FieldByName(QStringLiteral("SEL")).AsInteger() != 1) continue;
        U_NORVA::InsereClausulaIn(kChaveSelecionadas, Q_Romaneio.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
        if (Q_Romaneio.FieldByName(QStringLiteral("REENTREGA")).AsString() == QLatin1String("Sim"))
            ++V_QtdeReentradaSelecionado;
    }
    if (volta > 0) Q_Romaneio.SetRecNo(volta);
}

void TF_eDoc_Gerenciador::selecionarNotasOrdemCompra() { marcados(Q_OrdemCompra, "ID_NOTA_FISCAL"); }

// Loads the e-document parameters of the company that owns the active dataset. It runs again
// whenever the page changes, because another page may belong to another company. With no active
// dataset it searches for company 0.
void TF_eDoc_Gerenciador::abrirParametros()
{
    data::Query* ativo = obterDatasetAtivo();
    Q_Parametros.Close();
    Q_Parametros.ParamByName(QStringLiteral("codigo_empresa"))
        .SetAsFloat(ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0);
    Q_Parametros.Open();
    // Called after the opening, so the transport finds the values of the present company in the
    // query.
    transporte_->parametrosAbertos(Q_Parametros);
}

// Loads the e-document and the sales parameters for the same company and sets the two flags
// derived from the latter. It does not inform the transport; abrirParametros does that. The
// entries call it before formaImpressao, which reads UTILIZA_NFE from the sales parameters.
void TF_eDoc_Gerenciador::abreParametrosDaEmpresa()
{
    data::Query* ativo = obterDatasetAtivo();
    const double empresa = ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0;
    // Each query is paired with the parameter name in the spelling its own SQL uses.
    const std::pair<data::Query*, const char*> consultas[] = {{&Q_Parametros, "codigo_empresa"},
                                                              {&Q_ParametrosVendas, "CODIGO_EMPRESA"}};
    for (const auto& [q, parametro] : consultas) {
        q->Close();
        q->ParamByName(QString::fromLatin1(parametro)).SetAsFloat(empresa);
        q->Open();
    }
    utilizaSistemaMonitoramento = Q_ParametrosVendas.FieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM")).AsInteger() == 1;
    utilizaIntegracaoSafeTrace = Q_ParametrosVendas.FieldByName(QStringLiteral("INTEGRA_SAFE_TRACE")).AsInteger() == 1;
}

// Adapts the buttons, the caption of the printing group and the parameters to the page the user
// has moved to. Only the trip, romaneio and MD-Fe pages have settings of their own; on other pages
// the buttons keep their state.
void TF_eDoc_Gerenciador::PageControl1Change(QObject*)
{
    ui::TabSheet* ativa = PageControl1->ActivePage();
    if (ativa == TabSheetViagem) {
        // When a romaneio was linked to a trip the list is read again on each visit, which also
        // sets its ticks back to the starting values.
        if (v_sequencial_romaneio_viagem != 0) habilitaEdoc_Nfe_Cte(v_sequencial_romaneio_viagem);
        if (Q_Viagem.Active() && !Q_Viagem.IsEmpty()) {
            for (QWidget* w : {btnComprovante, btnTermoCompromisso, btnEncerra, BtnCertificados}) w->hide();
            for (QWidget* w : {btnDocumentos, btnPreview, btnExporta, btnInutiliza}) w->show();
            LblDanfeDacte->setText(QStringLiteral("DACTE"));
            // The parameters are opened first, so the transport already has those of this page's
            // company when it learns of the change.
            abrirParametros();
            transporte_->abaAtivada(ativa);
        }
    } else if (ativa == TabSheetRomaneio) {
        for (QWidget* w : {btnComprovante, btnDocumentos, btnTermoCompromisso, btnPreview, btnExporta, btnInutiliza})
            w->show();
        btnEncerra->hide();
        BtnCertificados->hide();
        LblDanfeDacte->setText(QStringLiteral("DAMDFE"));
        abrirParametros();
        transporte_->abaAtivada(ativa);
    } else if (ativa == TabSheetMDFe) {
        // Manifests are read again on each visit, so the list shows what was created or closed
        // while the user was on another page.
        Q_MDFe.Close();
        Q_MDFe.Open();
        for (QWidget* w : {btnInserirCondutor, btnComprovante, btnDocumentos, btnTermoCompromisso, btnPreview, btnInutiliza,
                           BtnCertificados})
            w->hide();
        btnEncerra->show();
        btnExporta->show();
        LblDanfeDacte->setText(QStringLiteral("DAMDFE"));
        // The buttons are arranged even for an empty list, but without a manifest there is no
        // company on this page to prepare the transport for.
        if (!Q_MDFe.IsEmpty()) {
            abrirParametros();
            transporte_->abaAtivada(ativa);
        }
    }
    // The EPEC panel belongs to the NF-e tabs.
    if (pnlAlerta && !abaNFeAtiva()) pnlAlerta->hide();
    else if (pnlAlerta && TimerStandBy && TimerStandBy->Enabled()) TrataIndicadoresContingencia(obterFormaEmissao());
}

// Sets what is visible each time the form is shown, after the entry has opened its queries and
// chosen its page. The base class goes first, and the transport is called before and after the
// form's own settings.
void TF_eDoc_Gerenciador::FormShow(QObject* Sender)
{
    TF_Single_Form5::FormShow(Sender);
    transporte_->prepararAoMostrar();
    // gerenciarNFe has already arranged the viewer for an imported note. Returning here keeps the
    // lines below from showing buttons it has hidden.
    if (importada()) {
        GroupBoxEdoc->hide();
        transporte_->aoMostrar(true);
        return;
    }
    const bool nfe = PageControl1->ActivePage() == TabSheetNFe;
    // Certificates are offered only for a note of origin A in state A on the NF-e page. The tests
    // for an open and non-empty query come first, so the fields are read only when there is a
    // note.
    BtnCertificados->setVisible(nfe && Q_NFe.Active() && !Q_NFe.IsEmpty() &&
                                Q_NFe.FieldByName(QStringLiteral("ORIGEM")).AsString() == QLatin1String("A") &&
                                Q_NFe.FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("A"));
    ui::TabSheet* ativa = PageControl1->ActivePage();
    btnDocumentos->setVisible(ativa == TabSheetNFe || ativa == TabSheetRomaneio || ativa == TabSheetViagem ||
                              ativa == TabSheetCTe || ativa == TabSheetNFSe);
    btnTermoCompromisso->setVisible(ativa == TabSheetRomaneio);
    transporte_->prepararAoMostrar();
    btnImprimeNota->setEnabled(true);
    // The flag comes from abreParametrosDaEmpresa, so it reflects the sales parameters as they
    // were last loaded there.
    BtnMonitoramento->setVisible(utilizaSistemaMonitoramento);
    transporte_->aoMostrar(false);
}

// ---- the entries ----

TNFe TF_eDoc_Gerenciador::gerenciarNFe(int id_nota_fiscal)
{
    // 1. Only the NF-e page.
    for (ui::TabSheet* t : {TabSheetDFe, TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetViagem,
                            TabSheetRomaneio})
        t->SetTabVisible(false);
    btnExportaRomaneioExcel->hide();
    TabSheetNFe->SetTabVisible(true);
    PageControl1->SetActivePage(TabSheetNFe);
    btnComprovante->show();
    // With a single note there is nothing to select, so the whole selection bar goes.
    Panel4->hide();

    // 2. The note.
    Q_NFe.Close();
    Q_NFe.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsInteger(id_nota_fiscal);
    Q_NFe.Open();
    // 3. What the transport makes of it (the in-process form: its NFC-e component).
    transporte_->notaAberta(Q_NFe);

    // 4. The incoming note of the invoice list, and the company's parameters.
    Q_NotasDestinadas.Close();
    // With any other identifier the query stays closed after the Close above, so a note from an
    // earlier use of the form cannot make importada true.
    if (vIdentificador == QLatin1String(IdentificadorNotaEntrada)) {
        Q_NotasDestinadas.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsInteger(id_nota_fiscal);
        Q_NotasDestinadas.Open();
    }
    // The answer when there is nothing to manage: the id that was asked for and the other members
    // empty. The normal result starts from the same value.
    const TNFe vazio{id_nota_fiscal, {}, {}, {}, {}, {}};
    // Neither query returned the note, so the method ends without a message and without showing
    // the form.
    if (!obterDatasetAtivo()) return vazio;
    abreParametrosDaEmpresa();
    // The session starts after the parameters are open and before the page is arranged.
    transporte_->iniciarSessao(QVariant());

    bool mostra = false;
    if (importada()) {
        // 5. An imported note: a read-only viewer.
        TabSheetNFe->SetTabVisible(false);
        TabSheetDFe->SetTabVisible(true);
        PageControl1->SetActivePage(TabSheetDFe);
        comboModo->setEnabled(false);
        Panel1->show();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 pnlVerificaCertificado, Pnl_Impressao, GroupCancelamento, GroupBoxEdoc, Label15, Label17, btnEnvia,
                 btnResolve, btnComprovante, btnDocumentos, btnTermoCompromisso, btnEncerra, btnInutiliza,
                 BtnCertificados, btnCancela, btnReenvia, BtnMonitoramento})
            w->hide();
        for (QWidget* w : {btnPreview, btnImprime, btnExporta}) w->show();
        // Upper-cased so that the stored spelling does not matter. A kind other than NFE and CTE
        // keeps the captions it finds.
        const QString especie = Q_NotasDestinadas.FieldByName(QStringLiteral("ESPECIE")).AsString().toUpper();
        if (especie == QLatin1String("NFE")) {
            LblDanfeDacte->setText(QStringLiteral("DANFE"));
            TabSheetDFe->SetCaption(QStringLiteral(" NFe "));
        } else if (especie == QLatin1String("CTE")) {
            LblDanfeDacte->setText(QStringLiteral("DACTE"));
            TabSheetDFe->SetCaption(QStringLiteral(" CTe "));
        }
        // Only a company that issues electronic notes has the certificate strip checked and the
        // form made lower, to 531 pixels, as most of its buttons are hidden.
        if (Q_ParametrosVendas.FieldByName(QStringLiteral("UTILIZA_NFE")).AsInteger() == 1) {
            abrirParametros();
            pnlVerificaCertificado->setVisible(transporte_->verificaCertificadoImportada());
            Pnl_Impressao->hide();
            resize(width(), 531);
        }
        mostra = true;
    } else if (!Q_NFe.IsEmpty()) {
        // 6. The company's own note.
        GroupCancelamento->setVisible(Q_NFe.FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("C"));
        formaImpressao(605);
        // Cleared first, so that only a note of origin FE whose purchase order has a guide sets it
        // to true.
        V_ExistGuiaRecolhimento = false;
        if (Q_NFe.FieldByName(QStringLiteral("ORIGEM")).AsString() == QLatin1String("FE")) {
            // A note of a cattle purchase: the order of its settlement.
            data::Query q(QStringLiteral("Data_Base"));
            q.SQL.Add("SELECT A.ID_ORDEM_COMPRA_GADO ");
            q.SQL.Add("  FROM NORVA_PEC.ACERTO_NOTA_FISCAL ANF");
            q.SQL.Add("  JOIN NORVA_PEC.ACERTO A ON A.ID_ACERTO = ANF.ID_ACERTO");
            q.SQL.Add(" WHERE ANF.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA");
            q.ParamByName(QStringLiteral("SEQUENCIAL_NOTA")).SetAsFloat(Q_NFe.FieldByName(QStringLiteral("SEQUENCIAL_NOTA")).AsFloat());
            q.Open();
            // A note that is not tied to a settlement gives no row and the flag stays false.
            // Otherwise the order of the first row is checked, for the company of the note.
            if (!q.IsEmpty())
                V_ExistGuiaRecolhimento = existeGuiaRecolhimento(q.FieldByName(QStringLiteral("ID_ORDEM_COMPRA_GADO")).AsFloat(),
                                                                 Q_NFe.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        }
        mostra = true;
    }

    // Reached when some other query is active but the note is neither imported nor found in Q_NFe.
    // The user gets the message and the form is not shown.
    if (!mostra) {
        // 9.
        ui::MessageDlg(QString::fromUtf8(MsgNenhumProprio), ui::MsgDlgType::Warning, ui::mbOK);
        V_ExistGuiaRecolhimento = false;
        return vazio;
    }

    // 7. Mode and environment.
    transporte_->modosEntradaNFe();

    // 8.
    ShowModal();
    // ShowModal returns once the form is closed. The state is read now and not before, since an
    // operation may have changed the note and read it again in the meantime.
    TNFe r = vazio;
    if (Q_NFe.Active() && !Q_NFe.IsEmpty()) {
        r.situacao = Q_NFe.FieldByName(QStringLiteral("SITUACAO")).AsString();
        r.descricao_situacao = Q_NFe.FieldByName(QStringLiteral("SITUACAO_NOTA")).AsString();
    }
    // The flag holds for this note only and is cleared so that the next entry does not inherit it.
    V_ExistGuiaRecolhimento = false;
    return r;
}

namespace {

void esconderPaginas(ui::PageControl* paginas)
{
    // Hiding the current page makes the next one current, one after the other: that is the
    // entry arranging its pages, not the user changing them, so no page's change runs (the
    // MD-Fe page's would open its list of a former entry and log in for that company).
    const QSignalBlocker quieto(paginas);
    for (int i = 0; i < paginas->PageCount(); ++i) paginas->Pages(i)->SetTabVisible(false);
}

}  // namespace

// Manages the notes of one cattle purchase. It arranges the page, opens the notes, loads
// parameters and contingency reasons, sets the two checks of the order and runs the form until it
// is closed. Without notes it gives a message and returns before the session is started.
void TF_eDoc_Gerenciador::gerenciarOrdemCompra(int id_ordem_compra)
{
    esconderPaginas(PageControl1);
    TabSheetOrdemCompra->SetTabVisible(true);
    PageControl1->SetActivePage(TabSheetOrdemCompra);
    btnExportaRomaneioExcel->hide();
    btnComprovante->hide();
    // The lookup uses the name that gradeNotas composed. The grid has to be told of the change
    // through ColumnsChanged, as Visible is only a value on the column.
    if (ui::GridColumn* c = DBTVOrdemCompra->ColumnByName(QStringLiteral("DBTVOrdemCompraIdNotaFiscal"))) {
        c->Visible = false;
        DBTVOrdemCompra->ColumnsChanged();
    }
    Panel4->show();

    Q_OrdemCompra.Close();
    Q_OrdemCompra.ParamByName(QStringLiteral("id_ordem_compra_gado")).SetAsInteger(id_ordem_compra);
    Q_OrdemCompra.Open();
    // Cleared before the test for an empty list, so that an early return cannot leave the values
    // of another order behind.
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    V_ExistGuiaRecolhimento = false;
    if (Q_OrdemCompra.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(MsgNenhumProprio), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    // The order of these calls counts: the parameters come first, because the session starts after
    // them and the reasons are read from Q_Parametros.
    abrirParametros();
    transporte_->iniciarSessao(QVariant());
    transporte_->modosEntradaNFe();
    carregarMotivosContingencia(Q_Parametros.FieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).AsString());
    // Both checks are made once before the form opens and stay as they are while it is shown. They
    // are cleared after it closes.
    V_ValidaSigSifApuracaoFechamentoAbate = apuracaoAbateFechada(id_ordem_compra);
    V_ExistGuiaRecolhimento =
        existeGuiaRecolhimento(id_ordem_compra, Q_OrdemCompra.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    ShowModal();
    if (Q_OrdemCompra.Active() && !Q_OrdemCompra.IsEmpty()) Q_OrdemCompra.Edit();
    // Tells the transport that the entry is over. It comes after ShowModal has returned, so no
    // button of the form can still ask for an operation.
    transporte_->entradaEncerrada();
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    V_ExistGuiaRecolhimento = false;
}

// Manages the notes of the romaneios that were written under key 14 beforehand, which is why it
// takes no argument. The guard object is made first, so the key is emptied on each way out,
// including the early return for an empty list and an exception.
void TF_eDoc_Gerenciador::gerenciarRomaneio()
{
    // Whatever happens, the romaneios handed over are forgotten at the end.
    struct Limpa {
        ~Limpa()
        {
            // An exception that leaves a destructor ends the program, so a failure to clear the
            // key is swallowed here.
            try {
                U_NORVA::LimpaClausulaIn(kChaveRomaneios);
            } catch (...) {
            }
        }
    } limpa;
    esconderPaginas(PageControl1);
    TabSheetRomaneio->SetTabVisible(true);
    PageControl1->SetActivePage(TabSheetRomaneio);
    btnExportaRomaneioExcel->show();
    btnComprovante->show();
    Panel4->show();

    Q_Romaneio.Close();
    Q_Romaneio.Open();
    // Returns without a message and without opening the form, but the guard still empties the key.
    if (Q_Romaneio.IsEmpty()) return;
    abreParametrosDaEmpresa();
    transporte_->iniciarSessao(QVariant());
    formaImpressao(600);
    // The same condition that formaImpressao uses: a company without electronic notes gets the
    // printing bar, where the modes of emission have no use.
    if (Q_ParametrosVendas.FieldByName(QStringLiteral("UTILIZA_NFE")).AsInteger() == 1) transporte_->modosEntradaNFe();
    // The trip and the manifest are looked up for the romaneio of the first row, even when the
    // list holds notes of several.
    Q_Romaneio.First();
    const double romaneio = Q_Romaneio.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsFloat();
    vincularViagemRomaneio(romaneio);
    verificarMDFeViagem(romaneio, 0);
    ShowModal();
    if (Q_Romaneio.Active() && !Q_Romaneio.IsEmpty()) Q_Romaneio.Edit();
    transporte_->entradaEncerrada();
}

// A company that issues no electronic notes gets the printing bar; the others the operations.
void TF_eDoc_Gerenciador::formaImpressao(int alturaNormal)
{
    // Reads Q_ParametrosVendas, so abreParametrosDaEmpresa must have run. Anything but 1 takes
    // this branch.
    if (Q_ParametrosVendas.FieldByName(QStringLiteral("UTILIZA_NFE")).AsInteger() != 1) {
        Panel1->hide();
        pnlVerificaCertificado->hide();
        Pnl_Impressao->show();
        // The form gives up the height of the hidden panel: while the panel still has its 250
        // pixels the form becomes 607 - 250 = 357 high.
        resize(width(), 607 - Panel1->height());
        BtnCancelaFormulario->setEnabled(false);
        return;
    }
    // The parameters are opened here so that the contingency reasons on the next line belong to
    // the company of the active document.
    abrirParametros();
    carregarMotivosContingencia(Q_Parametros.FieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).AsString());
    pnlVerificaCertificado->show();
    Panel1->show();
    Pnl_Impressao->hide();
    resize(width(), alturaNormal);
}


// Fills the box of contingency reasons from one text with semicolons between them.
void TF_eDoc_Gerenciador::carregarMotivosContingencia(const QString& texto)
{
    QStringList motivos;
    // Blank parts are dropped and the rest trimmed: "Falha; Queda;;" gives the two reasons "Falha"
    // and "Queda". An empty text leaves the box without items.
    for (const QString& m : texto.split(QLatin1Char(';')))
        if (!m.trimmed().isEmpty()) motivos << m.trimmed();
    ComboBoxMotivoContingencia->SetItems(motivos);
    // No reason is chosen in advance, not even when there is only one.
    ComboBoxMotivoContingencia->SetItemIndex(-1);
}

// Looks for the notice of an expired certificate in a reply, shows or removes the failure panel
// accordingly and tells the caller which it was. A reply without the notice brings the normal
// boxes and buttons back.
bool TF_eDoc_Gerenciador::verificarCertificadoVencido(const QString& retorno)
{
    // The search is made on an upper-cased copy, so the case of the reply does not matter, while
    // the text shown is cut from the reply itself.
    const qsizetype p = retorno.toUpper().indexOf(QLatin1String("CERTIFICADO VENCIDO EM"));
    const bool vencido = p >= 0;
    // The phrase is 22 characters long, so the 43 taken from its start leave 21 for what follows
    // it. QString::mid simply stops at the end of a shorter reply.
    exibirFalhaComunicacao(vencido, vencido ? QStringLiteral("Atenção! ") + retorno.mid(p, 43) : QString());
    return vencido;
}

// Switches the lower panel between its normal boxes and a message that fills their place. While
// the message is up all buttons of Panel1 are off. Calling it with false undoes this, and the text
// is then not used.
void TF_eDoc_Gerenciador::exibirFalhaComunicacao(bool exibir, const QString& texto)
{
    if (exibir) {
        QFont fonte = MemoMensagemFalhaComunicacao->font();
        // Picks the look by length: up to 99 characters the message is large, bold and centred,
        // and from 100 on it is small and left-aligned so that more of it fits.
        if (texto.size() > 99) {
            fonte.setPointSize(8);
            fonte.setBold(false);
            MemoMensagemFalhaComunicacao->setFont(fonte);
            MemoMensagemFalhaComunicacao->SetText(texto);
        } else {
            fonte.setPointSize(12);
            fonte.setBold(true);
            MemoMensagemFalhaComunicacao->setFont(fonte);
            // The two line breaks push a short message down from the top edge of the memo.
            MemoMensagemFalhaComunicacao->SetText(QStringLiteral("\n\n") + texto);
            MemoMensagemFalhaComunicacao->selectAll();
        }
        QTextCursor c = MemoMensagemFalhaComunicacao->textCursor();
        // Alignment belongs to the text blocks, so it is merged into the whole document after the
        // text is set. Setting the cursor back without a selection also removes the highlight left
        // by selectAll.
        QTextBlockFormat bloco;
        bloco.setAlignment(texto.size() > 99 ? Qt::AlignLeft : Qt::AlignHCenter);
        c.select(QTextCursor::Document);
        c.mergeBlockFormat(bloco);
        c.clearSelection();
        MemoMensagemFalhaComunicacao->setTextCursor(c);
    }
    pnlStatusComunicacaoManager->setVisible(exibir);
    GroupBoxProgresso->setVisible(!exibir);
    GroupBoxEdoc->setVisible(!exibir);
    // The search goes through all levels, so the update button inside the e-Doc box is included.
    // With exibir false every button found is enabled, whatever state it had before the failure.
    for (ui::Button* b : Panel1->findChildren<ui::Button*>()) b->setEnabled(!exibir);
}

// Tells which family of documents the operations apply to. The order of the tests decides when
// more than one could hold.
TF_eDoc_Gerenciador::TipoAba TF_eDoc_Gerenciador::tipoAba() const
{
    const auto mostrada = [this](ui::TabSheet* t) { return t->TabVisible() && PageControl1->ActivePage() == t; };
    if (mostrada(TabSheetMDFe)) return TipoAba::MDFe;
    // For the CT-e page being visible is enough, while the trip page must also be the active one.
    // The manifest is tested first, so an active MD-Fe page wins even beside a visible CT-e page.
    if (TabSheetCTe->TabVisible() || mostrada(TabSheetViagem)) return TipoAba::CTe;
    if (mostrada(TabSheetNFSe)) return TipoAba::NFSe;
    // The NF-e, romaneio, cattle-purchase and incoming-note pages all end here, as they work with
    // notes.
    return TipoAba::NFe;
}

// Blocks or frees the operations as a group, for instance around a long run. With extras set, five
// buttons that do not depend on sending are left on in any case.
void TF_eDoc_Gerenciador::habilitarBotoes(bool habilita, bool extras)
{
    for (QWidget* b : std::initializer_list<QWidget*>{btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia,
                                                      btnExporta, btnInutiliza, btnEncerra, btnAtualizaStatus,
                                                      btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso,
                                                      btnObservacoesCompraGado, btnComprovante})
        b->setEnabled(habilita);
    // Runs after the general loop and overrides it: habilitarBotoes(false, true) turns off
    // sending, cancelling and printing but leaves the observations, documents, commitment term and
    // receipts usable.
    if (extras)
        for (QWidget* b : std::initializer_list<QWidget*>{btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso,
                                                          btnObservacoesCompraGado, btnComprovante})
            b->setEnabled(true);
}

// Writes the answer to one document as a progress line whose colour tells the outcome. The failure
// text includes the return code and the success text leaves it out.
void TF_eDoc_Gerenciador::exibirRetornoDocumento(const U_NORVA::TRetornoManager& retorno, const QString& texto)
{
    const QString s = retorno.situacao.trimmed();
    const QString emContingencia = retorno.descricaoFormaEmissao.trimmed();
    const QString sucesso = texto + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : ") +
                            retorno.descricaoRetorno;
    const QString falha = texto + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : Código ") +
                          retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno;
    // A document still in state P counts as done when it was issued in one of these contingency
    // modes, where it is expected to remain pending for a while. P with EPEC is therefore green,
    // and P with Normal is red.
    const bool contingencia = s == QLatin1String("P") &&
                              QStringList{QStringLiteral("FS-DA"), QStringLiteral("DPEC"), QStringLiteral("SCAN"),
                                          QStringLiteral("EPEC")}
                                  .contains(emContingencia);
    // Green is for C, A and the contingency case, red for D, G and any other P, and black for a
    // state outside these, an empty one included.
    if (contingencia || s == QLatin1String("C") || s == QLatin1String("A"))
        exibirLog(sucesso, ui::clGreen);
    else if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
        exibirLog(falha, ui::clRed);
    else
        exibirLog(falha, ui::clBlack);
}

// Adds a line to the system log under the database user. The block contains its own commit, which
// ends whatever transaction the session has open, so it must not be called between a
// StartTransaction and its Commit.
void TF_eDoc_Gerenciador::Registra_Log_Retorno(const QString& form, const QString& action, const QString& observacao)
{
    // The texts are bound, never spliced into the statement.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("begin");
    q.SQL.Add("  insert into NORVA.LOG_NORVA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)");
    q.SQL.Add("    values (USER, SYSDATE, :form, :action, :observacao);");
    q.SQL.Add("  commit;");
    // The block swallows its own errors, so a failed insert is not reported to the program. The
    // catch below is for errors that arise before the block runs, such as a lost connection.
    q.SQL.Add("EXCEPTION WHEN others THEN");
    q.SQL.Add("  null;");
    q.SQL.Add("end;");
    q.ParamByName(QStringLiteral("form")).SetAsString(form);
    q.ParamByName(QStringLiteral("action")).SetAsString(action);
    q.ParamByName(QStringLiteral("observacao")).SetAsString(observacao);
    try {
        q.ExecSQL();
    } catch (const data::DataError&) {
        // A log line never stops its caller.
    }
}

}  // namespace edoc_manager
