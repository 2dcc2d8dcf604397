/*
 * Adapts the shared document manager to work through a server reached over HTTP. The constructor
 * trims the shared queries, replaces the action handlers and adds the printing preference.
 * Choosing a tab runs habilitaAbaAtiva, which first has setarParametrosEDoc read the company's row
 * and configure IdHTTP1, and only then loads modes and status. A failure in carregarModoManager
 * sets FSemControle, after which sending, resolving and cancelling are refused. The preference
 * lives in Q_UsuarioPreferencias: loaded into the two controls, edited through them and posted
 * when the form closes.
 */
#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"

#include "framework/U_NORVA.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "platform/data/Errors.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>

namespace edoc_manager {

namespace report = platform::report;

namespace {

const char* const MsgFalhaParametros = "Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.";

// The columns only the in-process form reads, taken out of the shared query text.
void semColunas(data::Query& q, std::initializer_list<const char*> trechos)
{
    // The fragments are matched character for character, line breaks included. One that is not
    // found throws, so a change to the shared SQL shows up when the form is created. The new text
    // is set only after all were found, so a failure leaves the query as it was.
    QString texto = q.SQL.Text();
    for (const char* t : trechos) {
        const QString trecho = QString::fromUtf8(t);
        if (!texto.contains(trecho)) throw data::DataError(QStringLiteral("F_eDoc: consulta sem ") + trecho);
        texto.remove(trecho);
    }
    q.SQL.SetText(texto);
}

// The action buttons are on again when the action ends, however it ends.
class BotoesReligados {
public:
    explicit BotoesReligados(TF_eDoc_Gerenciador& f) : f_(f) {}
    // Runs on a plain return and during an exception alike, which is why the handlers below can
    // return from the middle without touching the buttons.
    ~BotoesReligados() { f_.habilitarBotoes(true, false); }

private:
    // Held by reference: the guard must not outlive the form. It is used only as a local of the
    // form's own handlers.
    TF_eDoc_Gerenciador& f_;
};

// The column of the list's first row, null when the list or the column has none.
QVariant primeiro(data::Query& q, const char* coluna)
{
    if (!q.Active() || q.IsEmpty()) return {};
    // The list may be on the user's screen, so its position is remembered and restored after the
    // first row has been read.
    const int volta = q.RecNo();
    q.First();
    data::Field* f = q.FindField(QString::fromLatin1(coluna));
    // A missing column and a null value both give a null QVariant, which setarParametrosEDoc takes
    // as "use the company's own CNPJ".
    const QVariant v = f && !f->IsNull() ? QVariant(f->AsString()) : QVariant();
    // A record number of zero or less is no row to go back to.
    if (volta > 0) q.SetRecNo(volta);
    return v;
}

// "name=value" lines of a server reply.
QString valorConfig(const QString& resposta, const QString& nome)
{
    // Splitting at runs of CR and LF drops blank lines. "ModoOperacao = NORMAL" gives NORMAL for
    // "modooperacao", since case and surrounding blanks do not count. Only the first equals sign
    // divides, so a value may contain others; the first matching line wins, and without one the
    // result is a null string.
    for (const QString& linha : resposta.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual > 0 && linha.left(igual).trimmed().compare(nome, Qt::CaseInsensitive) == 0) return linha.mid(igual + 1).trimmed();
    }
    return {};
}

QString campo(data::DataSet& q, const char* nome)
{
    // A column the query does not have gives an empty string instead of an error.
    data::Field* f = q.FindField(QString::fromLatin1(nome));
    return f ? f->AsString() : QString();
}

}  // namespace

// The base constructor has already built the shared controls and queries, and the body changes
// them. Its order matters where one step uses another's result, such as the printer controls,
// which need to exist before their handlers are attached.
TF_eDoc::TF_eDoc(QObject* owner) : TF_eDoc_Gerenciador(owner, QStringLiteral("F_eDoc"))
{
    usarTransporte(CriarTransporteManager(*this));

    // The user's printing preference, in the status group.
    Label16 = new ui::Label(GroupBoxEdoc, QStringLiteral("Label16"));
    Label16->setText(QStringLiteral("Impressão"));
    CheckUtilizaImpressaoEdoc = new ui::CheckBox(GroupBoxEdoc, QStringLiteral("CheckUtilizaImpressaoEdoc"),
                                                 QStringLiteral("Utilizar Gerenciador eDoc"));
    ComboBoxImpressoras = new ui::ComboBox(GroupBoxEdoc, QStringLiteral("ComboBoxImpressoras"));
    // Only a first entry: carregarPreferenciasUsuario empties the list and fills it from the
    // company's parameters.
    ComboBoxImpressoras->SetItems({QStringLiteral("Impressora Padrão eDoc")});
    auto* impressao = new QHBoxLayout();
    impressao->addWidget(CheckUtilizaImpressaoEdoc);
    impressao->addWidget(ComboBoxImpressoras, 1);
    LayoutEdoc->addRow(Label16, impressao);
    for (ui::Label* l : {lblAmbiente, lblSefaz, lblScan}) l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    CheckUtilizaImpressaoEdoc->OnClick = ui::method(this, &TF_eDoc::CheckUtilizaImpressaoEdocClick);
    ComboBoxImpressoras->OnChange = ui::method(this, &TF_eDoc::ComboBoxImpressorasCloseUp);

    // The queries read fewer columns than the in-process form's.
    semColunas(Q_NFe, {",\n       CASE WHEN V.MODELO = '65' THEN 1 ELSE 0 END IS_NFCE"});
    // Each fragment takes its own comma along, trailing inside a column list and leading at its
    // end, so the remaining SELECT stays valid.
    semColunas(Q_NFeSelecionada, {" N.ARQUIVO_NFE, N.ARQUIVO_TX2, N.NUMERO_RECIBO,"});
    semColunas(Q_CTeSelecionado, {" C.ARQUIVO_CTE, C.CODIGO_EMPRESA,"});
    semColunas(Q_Parametros, {", P.ARQUIVO_LOGO, P.ARQUIVO_RTM"});
    semColunas(Q_email, {", P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP, P.USUARIO_AUT_SMTP, P.SENHA_EMAIL"});

    // The pallet voucher: the note's number beside its caption, the bar-code text below.
    report::Band& d = ValePallet->Detail();
    // The cast gives null both for an element that is absent and for one of another type, and the
    // layout is then left as it is.
    if (auto* l = dynamic_cast<report::Label*>(d.FindElement(QStringLiteral("ppLabel575")))) l->Text = QStringLiteral("Nota Fiscal: ");
    if (auto* t = dynamic_cast<report::DataText*>(d.FindElement(QStringLiteral("ppDBText535")))) t->FieldName = QStringLiteral("CODBARRA");
    if (auto* l = dynamic_cast<report::Label*>(d.FindElement(QStringLiteral("ppLabel608"))))
        l->Text = QStringLiteral("TERMO DE RESPOMSABILIDADE");

    // The actions that go through the server.
    btnEnvia->OnClick = ui::method(this, &TF_eDoc::btnEnviaClick);
    btnResolve->OnClick = ui::method(this, &TF_eDoc::btnResolveClick);
    btnCancela->OnClick = ui::method(this, &TF_eDoc::btnCancelaClick);
    btnInutiliza->OnClick = ui::method(this, &TF_eDoc::btnInutilizaClick);
    criarConferencias();
    ligarImpressaoEmail();
    OnCloseQuery = [this](QObject* s, bool& pode) { FormCloseQuery(s, pode); };
    criarPainelComunicacao();
    criarAlertaEPEC();
    criarControlesStatus();
    // While this form is shown, the trip-monitoring forms write their progress into its box.
    integrations::F_eDoc.form = this;
    // The callback holds this form's address, so the destructor has to clear it.
    integrations::F_eDoc.exibirLog = [this](const QString& texto, ui::Color cor) { exibirLog(texto, cor); };
    // The boleto form reads this form's pages and writes into its progress box.
    RegistraGerenciadorBoletos(this, true);
}

TF_eDoc::~TF_eDoc()
{
    // Another form may have registered itself since; its entry must stay, so only this form's own
    // is cleared.
    if (integrations::F_eDoc.form == this) integrations::F_eDoc = {};
    RetiraGerenciadorBoletos(this);
}

// The server form lists its CT-e by the ids it is given, whoever issued them: nothing to keep.
void TF_eDoc::fncSetEmitenteCTe(double) {}

void TF_eDoc::gerenciarRomaneio()
{
    // Closes the queries however the base method ends. The exceptions are swallowed because one
    // leaving a destructor would terminate the program.
    struct Fecha {
        TF_eDoc& f;
        ~Fecha()
        {
            try {
                U_NORVA::FechaConsultas(f);
            } catch (...) {
            }
        }
    } fecha{*this};
    TF_eDoc_Gerenciador::gerenciarRomaneio();
}

void TF_eDoc::FormCreate(QObject* Sender)
{
    TF_Single_Form5::FormCreate(Sender);
    // The billing-date values and the cattle flags start cleared with the form.
    FSemControle = false;
    TabSheetDFe->SetTabVisible(false);
}

void TF_eDoc::FormCloseQuery(QObject*, bool& CanClose)
{
    // Saved before the close is allowed: if posting throws, CanClose keeps the value the caller
    // gave it.
    gravarPreferenciasUsuario();
    CanClose = true;
}

// ---- the actions ----

void TF_eDoc::recusaSemControle(const QString& evento)
{
    // The text names the refused action inside a fixed message. The Abort then ends the click
    // handler before any document is touched.
    ui::MessageDlg(QStringLiteral("Atenção! \"") + evento + QStringLiteral("\"! Processo sem Controle."), ui::MsgDlgType::Warning,
                   ui::mbOK);
    throw data::Abort();
}

void TF_eDoc::btnEnviaClick(QObject*)
{
    // Both refusals come before the guard is created, so they leave the buttons exactly as they
    // were.
    validaDataFaturamento();
    if (FSemControle) recusaSemControle(QStringLiteral("Não poder ser efetuado o Envio do Documento Fiscal"));
    const BotoesReligados religa(*this);
    // The NFS-e send resets the status display first and turns the buttons off after it.
    if (tipoAba() == TipoAba::NFSe) {
        enviarNFSeFacade(*selecionarNFSe());
        return;
    }
    habilitarBotoes(false, false);
    // The selection is made with the buttons already off. If it throws, the guard still turns them
    // on again.
    switch (tipoAba()) {
    case TipoAba::CTe: enviarCTeFacade(*selecionarCTe()); return;
    case TipoAba::MDFe: enviarMDFeFacade(*selecionarMDFe()); return;
    case TipoAba::NFSe: indisponivel(QStringLiteral("Envia pelo Manager e-Doc")); return;
    case TipoAba::NFe: enviarNFeFacade(*selecionarNFe()); return;
    }
}

void TF_eDoc::btnResolveClick(QObject*)
{
    validaDataFaturamento();
    if (FSemControle) recusaSemControle(QStringLiteral("Não poder ser efetuado o Evento de Resolver"));
    // As in btnEnviaClick, the guard exists only once both checks have passed, and it covers each
    // return below.
    const BotoesReligados religa(*this);
    if (tipoAba() == TipoAba::NFSe) {
        resolverNFSeFacade(*selecionarNFSe());
        return;
    }
    habilitarBotoes(false, false);
    // Read once, so that the selection and the operation chosen from it concern the same kind of
    // document.
    const TipoAba aba = tipoAba();
    if (aba == TipoAba::NFSe) {
        indisponivel(QStringLiteral("Resolve pelo Manager e-Doc"));
        return;
    }
    // NF-e is what remains after CT-e, MDF-e and NFS-e have been tested, so a new kind of tab
    // would fall into it.
    data::Query& selecao = aba == TipoAba::CTe ? *selecionarCTe() : aba == TipoAba::MDFe ? *selecionarMDFe() : *selecionarNFe();
    // The operation receives the selection standing on its first row.
    selecao.First();
    if (aba == TipoAba::CTe) resolverCTeFacade(selecao);
    else if (aba == TipoAba::MDFe) resolverMDFeFacade(selecao);
    else resolverNFeFacade(selecao);
}

void TF_eDoc::btnCancelaClick(QObject*)
{
    // The same two checks in the same order as for sending and resolving, but this handler does
    // not switch the buttons itself.
    validaDataFaturamento();
    if (FSemControle) recusaSemControle(QStringLiteral("Não poder ser efetuado o Evento de Cancelamento"));
    cancelarFacade();
}

// ---- the session ----

void TF_eDoc::setarParametrosEDoc(const QVariant& cnpj)
{
    // Reads the company's parameters and logs in with them. Failures other than Abort are reported
    // here and not thrown on, so a caller continues after one and cannot tell from the call that
    // it happened.
    try {
        data::Query* ativo = obterDatasetAtivo();
        if (!ativo) throw data::DataError(QStringLiteral("Atenção! Nenhum documento a gerenciar: empresa não identificada!"));
        // The company is that of the active list's current row. The reopened Q_Parametros is also
        // what the printer list and the contingency reasons are read from later.
        Q_Parametros.Close();
        Q_Parametros.ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        Q_Parametros.Open();
        // Only a missing value is refused: blanks are the administrator's to mend.
        const std::pair<const char*, const char*> exigidos[] = {
            {"EDOC_HOST", "Atenção! Host não configurado!"},       {"EDOC_PORTA", "Atenção! Porta não configurada!"},
            {"EDOC_GRUPO", "Atenção! Grupo não configurado!"},     {"EDOC_USUARIO", "Atenção! Usuario não configurado!"},
            {"EDOC_SENHA", "Atenção! Senha não configurada!"},     {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"}};
        // The first missing value ends the check with its own message. A company without a
        // parameter row counts as missing the first one, so the message is about the host.
        for (const auto& [coluna, mensagem] : exigidos)
            if (Q_Parametros.IsEmpty() || Q_Parametros.FieldByName(QString::fromLatin1(coluna)).IsNull())
                throw data::DataError(QString::fromUtf8(mensagem));
        // A null argument means the company's own CNPJ. That also covers an empty trip or MDF-e
        // list, for which primeiro returns null.
        const QString doc = cnpj.isNull() ? campo(Q_Parametros, "CNPJ") : cnpj.toString();
        // The values are positional: their order has to follow the structure that configura takes.
        IdHTTP1.configura({campo(Q_Parametros, "EDOC_HOST"), campo(Q_Parametros, "EDOC_PORTA"), doc,
                           campo(Q_Parametros, "EDOC_GRUPO"), campo(Q_Parametros, "EDOC_USUARIO"),
                           campo(Q_Parametros, "EDOC_SENHA"), campo(Q_Parametros, "EDOC_DELIMITADOR")});
        // A notice from the session is only logged; it does not stop the login.
        if (!IdHTTP1.Aviso().isEmpty()) exibirLog(IdHTTP1.Aviso(), ui::clRed);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        const QString erro = QString::fromUtf8(e.what());
        exibirLog(QString::fromUtf8(MsgFalhaParametros) + QLatin1Char(' ') + erro, ui::clRed);
        ui::application().MessageBox(QString::fromUtf8(MsgFalhaParametros) + QLatin1Char('\r') + erro, Caption(),
                                     ui::MB_OK | ui::MB_ICONERROR);
    }
}

void TF_eDoc::carregarModoManager()
{
    try {
        // A visible CT-e tab decides by itself, while the trip tab counts only when it is also the
        // active page.
        const bool cte = TabSheetCTe->TabVisible() || (TabSheetViagem->TabVisible() && PageControl1->ActivePage() == TabSheetViagem);
        QString modo;
        if (cte) {
            modo = retornaModoCTe();
        } else {
            const bool mdfe = TabSheetMDFe->TabVisible() && PageControl1->ActivePage() == TabSheetMDFe;
            // The MDF-e mode is asked for only on its active tab; every other case left here asks
            // for the NF-e mode.
            const QString r = IdHTTP1.get(mdfe ? QStringLiteral("/ManagerAPIWeb/mdfe/modo?getconfig")
                                               : QStringLiteral("/ManagerAPIWeb/nfe/modo?getconfig"));
            IdHTTP1.validaException(r);
            // A reply without this name gives an empty mode, which matches none of the cases
            // below.
            modo = valorConfig(r, QStringLiteral("ModoOperacao"));
        }
        modo = modo.toUpper();
        // The positions must agree with the order of the combo's entries. FSDA and FS share 1,
        // SVCAN and SVCRS share 2, and an unknown mode leaves the combo as it was.
        if (modo == QLatin1String("NORMAL"))
            comboModo->SetItemIndex(0);
        else if (modo == QLatin1String("FSDA") || modo == QLatin1String("FS"))
            comboModo->SetItemIndex(1);
        else if (modo == QLatin1String("SVCAN") || modo == QLatin1String("SVCRS"))
            comboModo->SetItemIndex(2);
        else if (modo == QLatin1String("EPEC"))
            comboModo->SetItemIndex(3);
        // Any position but the first shows the box, including -1 when nothing is selected.
        GroupBoxMotivoContingencia->setVisible(comboModo->ItemIndex() != 0);
        exibirFalhaComunicacao(false, QString());
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // This is the flag tested by the send, resolve and cancel handlers. The error is shown but
        // not thrown on, so the form stays open for looking at documents.
        FSemControle = true;
        const QString texto = QStringLiteral("Atenção! Falha de comunicação com o Zirired aDiz! Verifique se ele está ativo. [") +
                              QString::fromUtf8(e.what()) + QLatin1Char(']');
        exibirLog(texto, ui::clRed);
        exibirFalhaComunicacao(true, texto);
        MemoMensagemFalhaComunicacao->setStyleSheet(QStringLiteral("color: red;"));
    }
}

void TF_eDoc::modosNFe()
{
    // Q_Parametros must be open for the right company by now, so setarParametrosEDoc has to run
    // first.
    carregarModosNFe();
    carregarMotivosContingencia(campo(Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA"));
}

// ---- the load tabs ----

void TF_eDoc::rotuloSobreImprime()
{
    // On this form the print label stands over "Imprime"; "Preview" keeps its place.
    for (auto* grade : Panel1->findChildren<QGridLayout*>()) {
        // indexOf gives -1 for a widget the grid does not hold, so only the grid with both the
        // button and the label is changed.
        const int iImprime = grade->indexOf(btnImprime), iRotulo = grade->indexOf(LblDanfeDacte);
        if (iImprime < 0 || iRotulo < 0) continue;
        int linha = 0, coluna = 0, linhaRotulo = 0, colunaRotulo = 0, n = 0;
        // n only receives the row and column spans, which are not used.
        grade->getItemPosition(iImprime, &linha, &coluna, &n, &n);
        grade->getItemPosition(iRotulo, &linhaRotulo, &colunaRotulo, &n, &n);
        // The label keeps its row and takes the button's column: with the button at row 1, column
        // 2 and the label at row 0, column 1, it moves to row 0, column 2. Repeating the call puts
        // it in the same cell again.
        grade->removeWidget(LblDanfeDacte);
        grade->addWidget(LblDanfeDacte, linhaRotulo, coluna, 1, 1);
        return;
    }
}

// Prepares the server session for the page just chosen. Each branch logs in first, because the
// modes, reasons and status that follow depend on that session and on Q_Parametros. Pages other
// than the three tested are left alone.
void TF_eDoc::habilitaAbaAtiva()
{
    ui::TabSheet* aba = PageControl1->ActivePage();
    if (aba == TabSheetViagem || aba == TabSheetRomaneio || aba == TabSheetMDFe) rotuloSobreImprime();
    // An entry choosing its page before the form shows only logs in: it reads its own modes.
    const bool usuario = isVisible();
    if (aba == TabSheetViagem) {
        // The trip's issuer, its CT-e modes and the server's current one.
        setarParametrosEDoc(primeiro(Q_Viagem, "CNPJ"));
        if (!usuario) return;
        carregarModosCTe();
        atualizarStatusCTe();
    } else if (aba == TabSheetRomaneio && obterDatasetAtivo()) {
        // The romaneio entry shows its tab before any list is open, with no company to log in
        // for; it logs in itself once its list is. No service status here.
        setarParametrosEDoc(QVariant());
        if (usuario) modosNFe();
    } else if (aba == TabSheetMDFe) {
        // The issuer comes from the list's first row; when the list is empty, the company's own
        // CNPJ is used.
        setarParametrosEDoc(primeiro(Q_MDFe, "EMITENTE_CNPJ"));
        if (!usuario) return;
        // The reasons come from the parameters that the login above has just reopened.
        carregarMotivosContingencia(campo(Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA"));
        carregarModosMDFe();
        atualizarStatusMDFe();
    }
}

// ---- the printing preference ----

void TF_eDoc::carregarPreferenciasUsuario()
{
    ComboBoxImpressoras->SetItems({});
    carregarPreferencias();
    const bool usa = Q_UsuarioPreferencias.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).AsInteger() != 0;
    // Without the block, setting the box from the stored value could run its click handler and put
    // the dataset into edit mode although the user changed nothing.
    CheckUtilizaImpressaoEdoc->blockSignals(true);
    CheckUtilizaImpressaoEdoc->SetChecked(usa);
    CheckUtilizaImpressaoEdoc->blockSignals(false);
    // The printers are offered, and loaded, only while the preference is on.
    ComboBoxImpressoras->setVisible(usa);
    if (usa)
        carregarImpressorasEdoc(campo(Q_Parametros, "IMPRESSORAS_EDOC"),
                                Q_UsuarioPreferencias.FieldByName(QStringLiteral("IMPRESSORA")).AsString());
}

void TF_eDoc::carregarImpressorasEdoc(const QString& lista, const QString& impressora)
{
    QStringList nomes;
    // Blank entries are dropped and names trimmed: "Sala 1; ;Sala 2 " gives "Sala 1" and "Sala 2".
    for (const QString& n : lista.split(QLatin1Char(';')))
        if (!n.trimmed().isEmpty()) nomes << n.trimmed();
    // Blocked so that filling the list does not reach the change handler, which would write the
    // combo's text into the preference.
    ComboBoxImpressoras->blockSignals(true);
    ComboBoxImpressoras->SetItems(nomes);
    const int i = int(nomes.indexOf(impressora));
    // A stored printer that is no longer in the list gives -1, raised to 0, so the first one is
    // selected. An empty list selects nothing.
    ComboBoxImpressoras->SetItemIndex(nomes.isEmpty() ? -1 : std::max(0, i));
    ComboBoxImpressoras->blockSignals(false);
}

void TF_eDoc::CheckUtilizaImpressaoEdocClick(QObject*)
{
    // Edit is called only from Browse, so a row already being edited or inserted is left in that
    // state.
    if (Q_UsuarioPreferencias.State() == data::DataSetState::Browse) Q_UsuarioPreferencias.Edit();
    if (CheckUtilizaImpressaoEdoc->Checked()) {
        ComboBoxImpressoras->show();
        Q_UsuarioPreferencias.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).SetAsInteger(1);
        carregarImpressorasEdoc(campo(Q_Parametros, "IMPRESSORAS_EDOC"),
                                Q_UsuarioPreferencias.FieldByName(QStringLiteral("IMPRESSORA")).AsString());
    } else {
        ComboBoxImpressoras->SetItems({});
        ComboBoxImpressoras->hide();
        // The change stays in the dataset's edit buffer; it is posted by gravarPreferenciasUsuario
        // when the form closes.
        Q_UsuarioPreferencias.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).SetAsInteger(0);
    }
}

void TF_eDoc::ComboBoxImpressorasCloseUp(QObject*)
{
    // The same rule as for the check box: editing starts at the first change and is not restarted
    // by later ones.
    if (Q_UsuarioPreferencias.State() == data::DataSetState::Browse) Q_UsuarioPreferencias.Edit();
    Q_UsuarioPreferencias.FieldByName(QStringLiteral("IMPRESSORA")).SetAsString(ComboBoxImpressoras->Text());
}

void TF_eDoc::gravarPreferenciasUsuario()
{
    // Preferences that were never loaded have nothing to save, so the form can close without them.
    if (!Q_UsuarioPreferencias.Active()) return;
    if (Q_UsuarioPreferencias.State() == data::DataSetState::Browse) Q_UsuarioPreferencias.Edit();
    // The user's key comes from the query's parameter, not from the row, so a row being inserted
    // also receives its owner below.
    const double entidade = Q_UsuarioPreferencias.ParamByName(QStringLiteral("id_entidade")).AsFloat();
    if (CheckUtilizaImpressaoEdoc->Checked()) {
        Q_UsuarioPreferencias.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).SetAsInteger(1);
        // An empty combo keeps the printer already stored instead of erasing it.
        if (!ComboBoxImpressoras->Text().isEmpty())
            Q_UsuarioPreferencias.FieldByName(QStringLiteral("IMPRESSORA")).SetAsString(ComboBoxImpressoras->Text());
    } else {
        Q_UsuarioPreferencias.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).SetAsInteger(0);
        // With the preference off no printer is kept, so turning it on in a later session starts
        // from the first one in the list.
        Q_UsuarioPreferencias.FieldByName(QStringLiteral("IMPRESSORA")).SetAsString(QString());
    }
    Q_UsuarioPreferencias.FieldByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(entidade);
    Q_UsuarioPreferencias.Post();
}

void InstalaGerenciadorServidor()
{
    // The first call is made for the set of factories it returns. One entry is replaced and the
    // whole set installed again, so the other factories survive. In between an empty set is in
    // place, so nothing may ask for a factory there.
    edoc_control::TFabricasEdoc f = edoc_control::InstalaFabricasEdoc({});
    f.GerenciadorServidor = &CriarFormGerenciador<TF_eDoc, edoc_control::IImplementsEdoc>;
    edoc_control::InstalaFabricasEdoc(std::move(f));
}

}  // namespace edoc_manager
