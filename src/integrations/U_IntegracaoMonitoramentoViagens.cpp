/*
 * Drives one romaneio through sending, resolving and cancelling with a trip-monitoring provider,
 * chosen by the one-letter layout in the company's parameters. The three visible buttons go
 * through dispara, which clears the fields used for recording, runs the matching operation and
 * turns an exception into a log line and an integration log record. Each operation checks the
 * stored status (layout A skips this), authenticates, and then starts the provider's steps. The
 * shared helpers preparaChamada, executa and chama work on one set of members:
 * Q_ParametrosIntegracao, restClient, restResponse and accessToken. So FormShow has to open the
 * parameters first, and Autenticacao has to set the authenticator before a step sends its request.
 */
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/ChamadaMonitoramento.h"

#include "framework/U_NORVA.h"
#include "integrations/ConfiguracaoRede.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/QuilloraCheckout.API.Conn.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <stdexcept>

namespace integrations {

using platform::data::Abort;
using platform::data::Query;
using namespace platform::ui;

// While this target's form is visible and has a callback, exibirLog sends its lines there instead
// of to this form's own log.
DestinoLogGerenciador F_eDoc;
// FormShow puts the provider's name in the caption of the form this points to, and the destructor
// clears it.
TF_IntegracaoMonitoramentoViagens* F_IntegracaoMonitoramentoViagens = nullptr;

namespace {

const QString kApiNaoParametrizada = QStringLiteral(
    "Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos Parâmetros Comerciais, aba "
    "Sistema Monitoramento");

// Drops the fraction and keeps all digits: 1234567.0 gives "1234567", where QString::number on the
// double itself would give "1.23457e+06".
QString semDecimais(double v) { return QString::number(qint64(v)); }

// The caption is read as UTF-8 so that accented letters in it survive; read as Latin-1, each would
// come out as two characters.
Label* rotulo(QWidget* pai, const char* nome, const char* texto)
{
    auto* l = new Label(pai, QString::fromLatin1(nome), QString::fromUtf8(texto));
    return l;
}

// The column is bound by name and can be changed later, as CarregaDadosRomaneio does for the
// driver's code.
DBText* texto(QWidget* pai, const char* nome, platform::data::DataSource* ds, const char* campo)
{
    auto* t = new DBText(pai, QString::fromLatin1(nome));
    t->SetDataSource(ds);
    t->SetDataField(QString::fromLatin1(campo));
    t->setMinimumWidth(120);
    return t;
}

// A button made with visivel false keeps its place in the layout but takes no room, and its click
// handler can still be called from code.
Button* botao(QWidget* pai, const char* nome, const char* caption, bool visivel)
{
    auto* b = new Button(pai, QString::fromLatin1(nome), QString::fromUtf8(caption));
    b->setMinimumWidth(110);
    b->setVisible(visivel);
    return b;
}

}  // namespace

// Builds the widgets and the SQL texts. The queries written here are not opened yet: FormShow and
// the checks do that once the company and romaneio numbers are set.
TF_IntegracaoMonitoramentoViagens::TF_IntegracaoMonitoramentoViagens(QObject* owner)
    : Form(owner, QStringLiteral("F_IntegracaoMonitoramentoViagens"))
{
    SetCaption(QStringLiteral("Integração Monioramento de Viagem"));
    SetClientSize(809, 468);
    // A child widget does not paint its own background unless this is on, so the white set in the
    // palette would not show if the form were embedded.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    // The header texts created below all read their columns from the current row of Q_Romaneio
    // through this source.
    DS_Romaneio.SetDataSet(&Q_Romaneio);
    auto* raiz = new QVBoxLayout(this);

    pnlCabecalho = new Panel(this, QStringLiteral("pnlCabecalho"));
    auto* cab = new QHBoxLayout(pnlCabecalho);
    cab->addWidget(rotulo(pnlCabecalho, "lblRomaneio", "Romaneio:"));
    cab->addWidget(txtRomaneio = texto(pnlCabecalho, "txtRomaneio", &DS_Romaneio, "sequencial_romaneio"));
    cab->addWidget(rotulo(pnlCabecalho, "lblTransportador", "Transportador:"));
    cab->addWidget(txtCodigoMotorista = texto(pnlCabecalho, "txtCodigoMotorista", &DS_Romaneio, "id_entidade_motorista"));
    cab->addWidget(txtNomeMotorista = texto(pnlCabecalho, "txtNomeMotorista", &DS_Romaneio, "nome"));
    txtNomeMotorista->setMinimumWidth(220);
    cab->addWidget(rotulo(pnlCabecalho, "lblPlaca", "Placa:"));
    cab->addWidget(txtPlaca = texto(pnlCabecalho, "txtPlaca", &DS_Romaneio, "placa_veiculo"));
    cab->addStretch();
    raiz->addWidget(pnlCabecalho);

    auto* progresso = new QGroupBox(QStringLiteral(" Progresso "), this);
    progresso->setObjectName(QStringLiteral("gbProgresso"));
    auto* lp = new QVBoxLayout(progresso);
    memoRetorno = new ProgressLog(progresso, QStringLiteral("memoRetorno"));
    memoRetorno->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lp->addWidget(memoRetorno);
    // Stays hidden and holds the text of the SOAP request that HTTPRIOBeforeExecute puts in it.
    mmRequest = new Memo(progresso, QStringLiteral("mmRequest"));
    mmRequest->setVisible(false);
    lp->addWidget(mmRequest);
    // The stretch factor gives the log the height left over by the header and the buttons.
    raiz->addWidget(progresso, 1);

    auto* operacoes = new QGroupBox(QStringLiteral("Operações"), this);
    operacoes->setObjectName(QStringLiteral("gbOperacoes"));
    auto* lo = new QHBoxLayout(operacoes);
    lo->addWidget(btn_Envia = botao(operacoes, "btn_Envia", "Envia", true));
    lo->addWidget(btnCorrige = botao(operacoes, "btnCorrige", "Resolve", true));
    lo->addWidget(btnCancela = botao(operacoes, "btnCancela", "Cancela", true));
    // From here on the buttons are hidden. The operations of layout A still use the three handlers
    // below by calling them directly, with the hidden button as the sender.
    lo->addWidget(btnApisulEnvia = botao(operacoes, "btnApisulEnvia", "Envia Apisul", false));
    lo->addWidget(btnApisulCancela = botao(operacoes, "btnApisulCancela", "Cancela Apisul", false));
    lo->addWidget(btnApisulBusca = botao(operacoes, "btnApisulBusca", "Busca Apisul", false));
    lo->addWidget(btnEnviaCarga = botao(operacoes, "btnEnviaCarga", "Envia Carga", false));
    lo->addWidget(btnEnviaPedidos = botao(operacoes, "btnEnviaPedidos", "Envia Pedidos", false));
    lo->addWidget(btnProcessaRetorno = botao(operacoes, "btnProcessaRetorno", "Processa Retorno", false));
    lo->addWidget(btnCancelaRota = botao(operacoes, "btnCancelaRota", "Cancelar Rotas", false));
    lo->addStretch();
    raiz->addWidget(operacoes);

    // Each lambda passes its own button as the sender. With this as the context object, Qt drops
    // the connections when the form is destroyed.
    QObject::connect(btn_Envia, &QPushButton::clicked, this, [this] { btn_EnviaClick(btn_Envia); });
    QObject::connect(btnCorrige, &QPushButton::clicked, this, [this] { btnCorrigeClick(btnCorrige); });
    QObject::connect(btnCancela, &QPushButton::clicked, this, [this] { btnCancelaClick(btnCancela); });
    QObject::connect(btnApisulEnvia, &QPushButton::clicked, this, [this] { btnApisulEnviaClick(btnApisulEnvia); });
    QObject::connect(btnApisulCancela, &QPushButton::clicked, this, [this] { btnApisulCancelaClick(btnApisulCancela); });
    QObject::connect(btnApisulBusca, &QPushButton::clicked, this, [this] { btnApisulBuscaClick(btnApisulBusca); });
    QObject::connect(btnEnviaCarga, &QPushButton::clicked, this, [this] { btnEnviaCargaClick(btnEnviaCarga); });
    QObject::connect(btnEnviaPedidos, &QPushButton::clicked, this, [this] { btnEnviaPedidosClick(btnEnviaPedidos); });
    QObject::connect(btnProcessaRetorno, &QPushButton::clicked, this, [this] { btnProcessaRetornoClick(btnProcessaRetorno); });
    QObject::connect(btnCancelaRota, &QPushButton::clicked, this, [this] { btnCancelaRotaClick(btnCancelaRota); });

    HTTPRIO.OnBeforeExecute = [this](const QString& m, const QByteArray& r) { HTTPRIOBeforeExecute(m, r); };

    // FormShow takes vIdApi from one of the four API id columns, picked by layout_integracao.
    // ValidaParametrizacao tests three of them, and codigo_pgr_padrao, for null.
    Q_Parametros.SQL.Add("select layout_integracao, id_api_carga_pathfind, id_api_carga_trafegus, codigo_pgr_padrao,");
    Q_Parametros.SQL.Add("       id_api_ravex, id_empresa_ravex, id_embarcador_ravex, id_api_apisul, cnpj_embarcador_apisullog");
    Q_Parametros.SQL.Add("  from norva_ven.parametros where codigo_empresa = :codigo_empresa");

    // Both sides of the name comparison are upper-cased and the name comes back in upper case,
    // which is why the callers compare it with ARecurso.toUpper(). The trims make a credential of
    // blanks count as empty in their checks. The column recurso is the full address, base URL plus
    // path.
    auto& pi = Q_ParametrosIntegracao.SQL;
    pi.Add("select a.id_integracao_api, a.nome integracao, trim(a.dominio) operador, trim(a.usuario) usuario,");
    pi.Add("       trim(a.senha) senha, trim(a.token) token, upper(r.nome_recurso) nome_recurso,");
    pi.Add("       a.url || r.stored_procedure recurso, r.id_integracao_recurso, r.ponteiro_integracao datainicial");
    pi.Add("  from norva_mat.integracao_recurso r");
    pi.Add("  join norva_mat.integracao_api a on a.id_integracao_api = r.id_integracao_api");
    pi.Add(" where a.id_integracao_api = :id_integracao_api and upper(r.nome_recurso) = upper(:nome_recurso)");
    pi.Add(" order by r.id_integracao_recurso");

    // Gives one row per order of the romaneio, with the romaneio's own columns repeated. The inner
    // joins mean that a romaneio without orders, or without a known vehicle, gives no row; a
    // missing driver only leaves the driver columns null.
    auto& r = Q_Romaneio.SQL;
    r.Add("select nvl(r.id_viagem_trafegus, 0) id_viagem_trafegus, nvl(p.rota_monitoramento_id, 0) rota_monitoramento_id,");
    // Pads the order number to 15 digits, so 12345 becomes 000000000012345.
    r.Add("       lpad(p.sequencial_pedido, 15, '0') sequencial_pedido, nvl(r.status_monitoramento, 0) status_monitoramento,");
    // This flag tells a missing route id from a stored 0, which the nvl above makes look alike.
    r.Add("       r.sequencial_romaneio, case when p.rota_monitoramento_id is null then 1 else 0 end rota_monitoramento_pendente,");
    r.Add("       r.codigo_veiculo, r.codigo_motorista, replace(e.numero_placa, ' ', '') placa_veiculo,");
    // Translates the code by a fixed table, not by its numeric value: '03' gives 2 and '01' gives
    // 3. A code outside the list gives null.
    r.Add("       decode(e.codigo_rodado, '00', 1, '03', 2, '01', 3, '04', 5, '05', 6, '02', 7) tipo_rodado,");
    r.Add("       en.cgc_cpf cpf_cnpj_motorista, f.nome, f.id_entidade id_entidade_motorista, f.id_motorista_trafegus,");
    r.Add("       f.codigo_funcionario codigo_motorista_texto, r.polyline_roteirizador");
    r.Add("  from norva_ven.romaneio r");
    r.Add("  join norva_ven.pedido p on p.sequencial_romaneio = r.sequencial_romaneio");
    r.Add("  join norva_fro.equipamento e on e.codigo_equipamento = r.codigo_veiculo");
    r.Add("  left join norva_rh.funcionario f on f.codigo_funcionario = r.codigo_motorista");
    r.Add("  left join norva_ven.entidade en on en.id_entidade = f.id_entidade");
    r.Add(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio");
    r.Add(" order by p.sequencial_pedido");

    auto& s = Q_ValidaStatusRomaneio.SQL;
    // A status never written reads as 0, the value ValidaParametrizacao treats as not sent.
    s.Add("select nvl(r.status_monitoramento, 0) status_monitoramento,");
    // The stored id holds two parts joined by a slash and is cut at the first one: '4711/25' gives
    // numerosmp 4711 and anosmp 25. Without a slash both columns are null.
    s.Add("       case when instr(r.id_integracao_apisul, '/') > 0");
    s.Add("            then substr(r.id_integracao_apisul, 1, instr(r.id_integracao_apisul, '/') - 1) end numerosmp,");
    s.Add("       case when instr(r.id_integracao_apisul, '/') > 0");
    s.Add("            then substr(r.id_integracao_apisul, instr(r.id_integracao_apisul, '/') + 1) end anosmp");
    s.Add("  from norva_ven.romaneio r");
    s.Add(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio");

    // Lists the orders that lack a route id, so an empty result is the good case. The order by
    // decides which order the error message names.
    auto& ri = Q_ValidaRotaIdRomaneio.SQL;
    ri.Add("select p.rota_monitoramento_id, p.sequencial_pedido");
    ri.Add("  from norva_ven.pedido p");
    ri.Add("  join norva_ven.romaneio r on r.sequencial_romaneio = p.sequencial_romaneio");
    ri.Add(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio");
    ri.Add("   and p.rota_monitoramento_id is null");
    ri.Add(" order by p.sequencial_pedido");

    // Works the other way round from the query before it: it lists the points that are present, so
    // an empty result is the failure and one row is enough to pass.
    auto& poi = Q_ValidaRotaMonitoramentoPOI.SQL;
    poi.Add("select distinct p.rota_monitoramento_poi, p.rota_monitoramento_id");
    poi.Add("  from norva_ven.pedido p");
    poi.Add("  join norva_ven.romaneio r on r.sequencial_romaneio = p.sequencial_romaneio");
    poi.Add(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio");
    poi.Add("   and p.rota_monitoramento_poi is not null");
    poi.Add(" order by 2, 1");
    montaConsultasTrafegus();
    montaConsultasRavex();
    montaConsultasCadastrosRavex();
}

// The pointer is cleared only when it points to this form, so destroying another instance leaves
// it intact.
TF_IntegracaoMonitoramentoViagens::~TF_IntegracaoMonitoramentoViagens()
{
    if (F_IntegracaoMonitoramentoViagens == this) F_IntegracaoMonitoramentoViagens = nullptr;
}

// Gives an empty string while the parameters are closed or the company has no row. That matches
// none of the layout letters, so no provider branch runs.
QString TF_IntegracaoMonitoramentoViagens::layoutIntegracao() const
{
    return Q_Parametros.Active() && !Q_Parametros.IsEmpty() ? Q_Parametros.FieldByName("layout_integracao").AsString() : QString();
}

// The romaneio number as text, used as the key of log records and as the identifier in validation
// failures.
QString TF_IntegracaoMonitoramentoViagens::numeroRomaneio() const { return semDecimais(vSequencialRomaneio); }

// ---- flow ----

void TF_IntegracaoMonitoramentoViagens::FormShow(QObject*)
{
    // vCodigoEmpresa and vSequencialRomaneio must be set before the form is shown. Closing first
    // makes the query run again for the current company.
    Q_Parametros.Close();
    Q_Parametros.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
    Q_Parametros.Open();
    const QString letra = layoutIntegracao();
    const struct {
        const char* letra;
        const char* coluna;
        const char* nome;
    } provedores[] = {{"P", "id_api_carga_pathfind", "PathFind"},
                      {"T", "id_api_carga_trafegus", "Trafegus"},
                      {"X", "id_api_ravex", "Ravex"},
                      {"A", "id_api_apisul", "ApisulLog"}};
    // Maps the layout letter to the column with its API id; layout X, for example, takes
    // id_api_ravex. If no letter matches, vIdApi and the caption stay as they were.
    for (const auto& p : provedores)
        if (letra == QLatin1String(p.letra)) {
            vIdApi = Q_Parametros.FieldByName(QString::fromLatin1(p.coluna)).AsInteger();
            TF_IntegracaoMonitoramentoViagens* alvo = F_IntegracaoMonitoramentoViagens ? F_IntegracaoMonitoramentoViagens : this;
            alvo->SetCaption(QStringLiteral("Integração Monioramento de Viagem - ") + QString::fromLatin1(p.nome));
        }
    // Has to come after the parameters are open, because the loading depends on the layout.
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
}

// Reruns a query for the current romaneio. The query passed in must have both parameters,
// codigo_empresa and sequencial_romaneio.
void TF_IntegracaoMonitoramentoViagens::abreConsultaRomaneio(Query& q)
{
    q.Close();
    q.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
    q.ParamByName("sequencial_romaneio").SetAsFloat(vSequencialRomaneio);
    q.Open();
}

// The company and romaneio come from the form's fields through abreConsultaRomaneio, so those
// fields decide what is loaded and the two arguments have no effect.
void TF_IntegracaoMonitoramentoViagens::CarregaDadosRomaneio(double, double)
{
    abreConsultaRomaneio(Q_Romaneio);
    // PathFind shows the driver's employee code in the header.
    txtCodigoMotorista->SetDataField(layoutIntegracao() == QLatin1String("P") ? QStringLiteral("codigo_motorista")
                                                                               : QStringLiteral("id_entidade_motorista"));
    // These two queries serve layout T alone and stay closed for the others.
    if (layoutIntegracao() == QLatin1String("T")) {
        abreConsultaRomaneio(Q_BuscaAjudanteRomaneio);
        abreConsultaRomaneio(Q_InserirViagemTrafegus);
    }
}

// The common path of the three main buttons. An operation that returns normally has already shown
// its own messages, so the code after the try handles just those that ended in an exception.
void TF_IntegracaoMonitoramentoViagens::dispara(const QString& AAcao)
{
    // Must be set before the operation starts, since ValidaParametrizacao reads it to know which
    // button's rules to apply.
    actionButton = AAcao;
    // Cleared so that a failure in this run is not recorded with the resource, body or identifier
    // of an earlier click.
    vRecurso.clear();
    vJsonEnvio.clear();
    vJsonRetorno.clear();
    vIdentificador.clear();
    QString mensagem;
    bool abortou = false;
    try {
        if (AAcao == QLatin1String("Envia")) OperacaoEnvia(vIdApi, layoutIntegracao());
        else if (AAcao == QLatin1String("Resolve")) OperacaoResolve(vIdApi, layoutIntegracao());
        else OperacaoCancela(vIdApi, layoutIntegracao());
        return;
    } catch (const Abort& e) {
        // An Abort is told apart from other exceptions because the place that raised it normally
        // has shown its message already; textoFalhaEnvio then does not repeat one.
        abortou = true;
        mensagem = QString::fromLatin1(e.what());
    } catch (const std::exception& e) {
        mensagem = QString::fromUtf8(e.what());
    }
    vJsonRetorno = mensagem;
    if (AAcao == QLatin1String("Envia")) {
        // For a send, the text shown and recorded comes from the HTTP status where that explains
        // the failure, and the exception's message is the fallback.
        const QString texto = textoFalhaEnvio(mensagem, abortou);
        exibirLog(texto, clRed);
        GravaLogIntegracao(vRecurso, 0, vIdentificador, texto, vJsonEnvio, numeroRomaneio(), vStatusCode, vIdApi);
        return;
    }
    exibirLog(vJsonRetorno, clBlack);
    // Resolve and cancel record the name from the resource row that is open now, meaning the step
    // last prepared. Without a row the name stays empty.
    const QString recurso = Q_ParametrosIntegracao.Active() && !Q_ParametrosIntegracao.IsEmpty()
                                ? Q_ParametrosIntegracao.FieldByName("nome_recurso").AsString()
                                : QString();
    GravaLogIntegracao(recurso, 0, vIdentificador, vJsonRetorno, vJsonEnvio, numeroRomaneio(), vStatusCode, vIdApi);
}

// Chooses the text for a failed send, with the HTTP status ahead of the exception. A 404 gives the
// advice about the URL whatever the message says; a 500 gives the exception's own message, or an
// empty text after an Abort.
QString TF_IntegracaoMonitoramentoViagens::textoFalhaEnvio(const QString& AMensagem, bool AAbortou) const
{
    const long status = restResponse.StatusCode;
    if (status == 404 || status == 400) return QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API");
    if (status == 403) return QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet");
    if (status == 401) return QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
    return AAbortou ? QString() : AMensagem;
}

void TF_IntegracaoMonitoramentoViagens::btn_EnviaClick(QObject*) { dispara(QStringLiteral("Envia")); }
void TF_IntegracaoMonitoramentoViagens::btnCorrigeClick(QObject*) { dispara(QStringLiteral("Resolve")); }

void TF_IntegracaoMonitoramentoViagens::btnCancelaClick(QObject*)
{
    // Asked before dispara, so declining changes neither the recorded fields nor the action name.
    if (MessageDlg(QStringLiteral("Atenção! Confirma o cancelamento?!"), MsgDlgType::Confirmation, mbYesNo) != mrYes) return;
    dispara(QStringLiteral("Cancela"));
}

// The returned string is empty on every path; the outcome is in vErro, the log lines and the
// database.
QString TF_IntegracaoMonitoramentoViagens::OperacaoEnvia(double AIdAPI, const QString& AIntegracao)
{
    vErro = false;
    vViagemFaturada = false;
    // Layout A has no rules in ValidaParametrizacao, so it goes straight to authentication, and
    // there under the resource SMP instead of Authenticate.
    if (AIntegracao != QLatin1String("A") && !ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    // False means the token request failed and has been shown and recorded already, so the
    // operation ends without raising anything. Missing settings raise Abort instead.
    if (!Autenticacao(AIdAPI, AIntegracao == QLatin1String("A") ? QStringLiteral("SMP") : QStringLiteral("Authenticate"))) return {};
    if (AIntegracao == QLatin1String("P")) {
        exibirLog(QStringLiteral("Integração Monitoramento de Viagens.."), clBlack);
        // The release is requested only if the confirmation step returned true.
        if (ConfirmarCarregamento(AIdAPI, QStringLiteral("confirmarCarregamento")))
            LiberarViagem(AIdAPI, QStringLiteral("consultarliberacaoViagem"));
    } else if (AIntegracao == QLatin1String("T")) {
        enviaTrafegus(AIdAPI);
    } else if (AIntegracao == QLatin1String("A")) {
        btnApisulEnviaClick(btnApisulEnvia);
    } else if (AIntegracao == QLatin1String("X")) {
        enviaRavex(AIdAPI);
    }
    return {};
}

// What resolving does depends on the stored status: layout P acts on 1 and 2, layout T on 1 alone,
// and layout A leaves it to its search handler. Layout X has no branch here.
QString TF_IntegracaoMonitoramentoViagens::OperacaoResolve(double AIdAPI, const QString& AIntegracao)
{
    vErro = false;
    QString estado;
    if (AIntegracao != QLatin1String("A")) {
        if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
        // Reads the row that ValidaParametrizacao has just opened, so it cannot be moved above
        // that call.
        estado = Q_ValidaStatusRomaneio.FieldByName("status_monitoramento").AsString();
    }
    if (!Autenticacao(AIdAPI, AIntegracao == QLatin1String("A") ? QStringLiteral("SMP") : QStringLiteral("Authenticate"))) return {};
    if (AIntegracao == QLatin1String("P")) {
        // Status 1 asks for the release, and status 2 asks how a release already requested stands.
        if (estado == QLatin1String("1")) {
            LiberarViagem(AIdAPI, QStringLiteral("liberarViagem"));
        } else if (estado == QLatin1String("2")) {
            ConsultarLiberacaoViagem(AIdAPI, QStringLiteral("consultaliberacaoViagem"));
        }
    } else if (AIntegracao == QLatin1String("A")) {
        btnApisulBuscaClick(btnApisulBusca);
    } else if (AIntegracao == QLatin1String("T")) {
        if (estado == QLatin1String("1")) AtualizarViagem(AIdAPI, QStringLiteral("AtualizarViagem"));
    }
    return {};
}

// Layout P is cancelled only from status 3, which ValidaParametrizacao enforces. For layout X the
// status does not decide whether the call is made.
QString TF_IntegracaoMonitoramentoViagens::OperacaoCancela(double AIdAPI, const QString& AIntegracao)
{
    vErro = false;
    QString estado;
    if (AIntegracao != QLatin1String("A")) {
        if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
        estado = Q_ValidaStatusRomaneio.FieldByName("status_monitoramento").AsString();
    }
    if (!Autenticacao(AIdAPI, AIntegracao == QLatin1String("A") ? QStringLiteral("SMP") : QStringLiteral("Authenticate"))) return {};
    if (AIntegracao == QLatin1String("P")) {
        ReverterLiberacaoViagem(AIdAPI, QStringLiteral("reverterliberacaoViagem"));
    } else if (AIntegracao == QLatin1String("A")) {
        btnApisulCancelaClick(btnApisulCancela);
    } else if (AIntegracao == QLatin1String("T")) {
        // Status 3 has been refused by the validation before this point, and status 0 makes no
        // call.
        if (estado == QLatin1String("1") || estado == QLatin1String("2")) CancelarViagem(AIdAPI, QStringLiteral("cancelarViagem"));
    } else if (AIntegracao == QLatin1String("X")) {
        cancelarViagemFaturada(AIdAPI, QStringLiteral("cancelarViagemFaturada"));
    }
    return {};
}

// Applies the rules for the pair of button and stored status, and tells whether the operation may
// go on. It also leaves Q_ValidaStatusRomaneio open for the caller. Checks do not stop at the
// first failure, so one click can show several messages.
bool TF_IntegracaoMonitoramentoViagens::ValidaParametrizacao(double, const QString& AIntegracao)
{
    abreConsultaRomaneio(Q_ValidaStatusRomaneio);
    // A romaneio that is not found is judged as status 0, not sent.
    const QString estado = Q_ValidaStatusRomaneio.IsEmpty() ? QStringLiteral("0")
                                                            : Q_ValidaStatusRomaneio.FieldByName("status_monitoramento").AsString();
    const QString numero = numeroRomaneio();
    bool ok = true;
    // Notes a failure and lets the checks continue. When several fail, each line is shown, but
    // vRecurso and vIdentificador keep the values of the last one. No request has been made at
    // this point, so vStatusCode gets 999, a value outside the HTTP range.
    const auto falha = [&](const QString& rotulo, const QString& identificador, const QString& linha) {
        vStatusCode = 999;
        vRecurso = rotulo;
        vJsonEnvio.clear();
        vIdentificador = identificador;
        exibirLog(linha, clRed);
        vErro = true;
        ok = false;
    };
    // A trip already where the button would take it: nothing to do, and no failure either.
    const auto feito = [&](const QString& linha) {
        exibirLog(linha, clGreen);
        // Returning false keeps the request from being sent again, while vErro stays false.
        ok = false;
    };
    // A company without a parameter row counts as having every column null.
    const auto nulo = [this](const char* coluna) {
        return Q_Parametros.IsEmpty() || Q_Parametros.FieldByName(QString::fromLatin1(coluna)).IsNull();
    };
    const bool p = AIntegracao == QLatin1String("P"), t = AIntegracao == QLatin1String("T"), x = AIntegracao == QLatin1String("X");
    const bool envia = actionButton == QLatin1String("Envia"), resolve = actionButton == QLatin1String("Resolve"),
               cancela = actionButton == QLatin1String("Cancela");
    const QString parametrizacao = QStringLiteral("Parametrização"), apiNaoEncontrada = QStringLiteral("API não encontrada");
    // The same status number differs by layout: 3 is a released trip for P but a cancelled one for
    // T. That is why P requires 3 to cancel while T refuses it below.
    if (p) {
        if (nulo("id_api_carga_pathfind")) falha(parametrizacao, apiNaoEncontrada, kApiNaoParametrizada);
        else if (cancela && estado.toDouble() != 3)
            falha(QStringLiteral("Validação Romaneio "), QStringLiteral("Viagem não liberada"), QStringLiteral("Atenção viagem não liberada!"));
    }
    if (t) {
        if (nulo("id_api_carga_trafegus")) {
            falha(parametrizacao, apiNaoEncontrada, kApiNaoParametrizada);
        } else if (nulo("codigo_pgr_padrao")) {
            falha(parametrizacao, QStringLiteral("Código PGR Padrão não encontrada"),
                  QStringLiteral("Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. Verifique "
                                 "nos Parâmetros Comerciais, aba Sistema Monitoramento"));
        }
        // These run even when a parameter was missing above, so the user sees both problems at
        // once.
        const QString rotulo = QStringLiteral("Validação Romaneio Trafegus");
        if (estado == QLatin1String("1") && envia) falha(rotulo, numero, QStringLiteral("Atenção Viagem Agendada, utilize a opção resolve!"));
        if (estado == QLatin1String("3") && cancela) falha(rotulo, numero, QStringLiteral("Atenção, Viagem Cancelada"));
    }
    if (x && nulo("id_api_ravex")) falha(parametrizacao, apiNaoEncontrada, kApiNaoParametrizada);
    // Rules with the same conditions but different outcomes. With status 2 and Envia, P fails and
    // points to Resolve, while T shows a green line because the trip has been sent. With status 3
    // and Resolve, P shows a green line and T fails.
    if (p || t) {
        const QString rotulo = p ? QStringLiteral("Validação Romaneio Pathfind") : QStringLiteral("Validação Romaneio Trafegus");
        if (estado == QLatin1String("0") && resolve)
            falha(rotulo, numero, QStringLiteral("Atenção, viagem não enviada, utilize o botão Envia"));
        if (estado == QLatin1String("3") && (envia || resolve)) {
            if (p) feito(QStringLiteral("Viagem Liberada"));
            else falha(rotulo, numero, QStringLiteral("Atenção Viagem Cancelada"));
        }
        if (estado == QLatin1String("2") && envia) {
            if (p) falha(rotulo, numero, QStringLiteral("Viagem em Liberação, utilize a opção Resolve"));
            else feito(QStringLiteral("Atenção Viagem Enviada!"));
        }
    }
    if (p) {
        // The route ids are checked whatever the earlier rules found. The message names the first
        // order without one, even if there are more.
        abreConsultaRomaneio(Q_ValidaRotaIdRomaneio);
        if (!Q_ValidaRotaIdRomaneio.IsEmpty())
            falha(QStringLiteral("Validação Romaneio"), QStringLiteral("Pedido sem id de monitoramento"),
                  QStringLiteral("Atenção, pedido ") + Q_ValidaRotaIdRomaneio.FieldByName("sequencial_pedido").AsString() +
                      QStringLiteral(" não possui id de monitoramento informado "));
        // Skipped once something has failed or the trip needs nothing more, so no further message
        // is added then.
        if (ok) {
            abreConsultaRomaneio(Q_ValidaRotaMonitoramentoPOI);
            if (Q_ValidaRotaMonitoramentoPOI.IsEmpty())
                falha(QStringLiteral("Validação Romaneio"), QStringLiteral("Pedido sem poi de monitoramento"),
                      QStringLiteral("Atenção, pedido ") + QStringLiteral(" não possui poi de monitoramento informado "));
        }
    }
    return ok;
}

// ---- shared ----

QStringList TF_IntegracaoMonitoramentoViagens::segredosApi(double AIdApi) const
{
    // The values handed to the log with the texts to be recorded: those of the API's own row and,
    // when there is one, the token in use now.
    QStringList s = LeApiPorId(AIdApi).segredos();
    if (!accessToken.isEmpty()) s << accessToken;
    return s;
}

// Prepares restClient for the calls that follow and ends in one of three ways: true when the
// client is ready, false when the token request failed and was recorded, and Abort when the
// settings are missing. It leaves Q_ParametrosIntegracao on the authentication resource, so a step
// has to select its own row afterwards.
bool TF_IntegracaoMonitoramentoViagens::Autenticacao(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Executando Autenticação"), clBlack);
    Q_ParametrosIntegracao.Close();
    Q_ParametrosIntegracao.ParamByName("id_integracao_api").SetAsFloat(AIdAPI);
    Q_ParametrosIntegracao.ParamByName("nome_recurso").SetAsString(ARecurso);
    Q_ParametrosIntegracao.Open();
    const bool existe = !Q_ParametrosIntegracao.IsEmpty();
    // The test for a row comes first, so that no field is read from an empty result.
    const auto vazio = [&](const char* c) { return !existe || Q_ParametrosIntegracao.FieldByName(QString::fromLatin1(c)).AsString().isEmpty(); };
    bool falhou = false;
    // Both setting checks run before the Abort. When the resource has no row at all, both messages
    // appear and vIdentificador keeps the one from the second check.
    if (vazio("usuario") || vazio("senha")) {
        vStatusCode = 999;
        vRecurso = QStringLiteral("Authenticate");
        vJsonEnvio.clear();
        vIdentificador = QStringLiteral("Autenticação Pendente");
        exibirLog(QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"), clRed);
        vErro = true;
        falhou = true;
    }
    const QString nomeRecurso = existe ? Q_ParametrosIntegracao.FieldByName("nome_recurso").AsString() : QString();
    if (nomeRecurso != ARecurso.toUpper()) {
        vStatusCode = 999;
        vRecurso = QStringLiteral("Authenticate");
        vJsonEnvio.clear();
        vIdentificador = QStringLiteral("Recurso Pendente");
        exibirLog(QStringLiteral("Atenção, recurso ") + ARecurso + QStringLiteral(" não parametrizado na API ") + semDecimais(AIdAPI) +
                      QStringLiteral(", verifique no console de Integração."),
                  clRed);
        vErro = true;
        falhou = true;
    }
    // The messages are on screen already, so this carries no text of its own.
    if (falhou) throw Abort();

    const QString letra = layoutIntegracao();
    const QString usuario = Q_ParametrosIntegracao.FieldByName("usuario").AsString();
    const QString senha = Q_ParametrosIntegracao.FieldByName("senha").AsString();
    // Layout T sends user and password with each call, so no token is requested or stored.
    if (letra == QLatin1String("T")) {
        HTTPBasicAuthenticator.ResetToDefaults();
        HTTPBasicAuthenticator.Username = usuario;
        HTTPBasicAuthenticator.Password = senha;
        restClient.Auth = &HTTPBasicAuthenticator;
        return true;
    }
    // The remaining layouts need nothing from restClient here; for them the check of the settings
    // was the whole step.
    if (letra != QLatin1String("P") && letra != QLatin1String("X")) return true;

    // The token cache of the console: a stored token while its validity lasts.
    const DadosApi api = LeApiPorId(AIdAPI);
    // Kept so that renovaToken can repeat this same authentication later.
    tokenApi_ = AIdAPI;
    tokenRecurso_ = ARecurso;
    // During a renewal the stored token is passed over even if its validity has not run out,
    // because the server has just refused it. The flag stays true only for a token taken from
    // storage, and executa renews no other kind.
    tokenGuardado_ = !renovandoToken_ && TokenVigente(api);
    if (tokenGuardado_) {
        accessToken = api.token;
    } else {
        // The request as it is recorded: without the credential that travels in it.
        QByteArray corpo, registro = "{}";
        // For layout X this stays "{}", since the form body carries the password next to the user
        // name.
        QByteArray tipo = "application/json";
        if (letra == QLatin1String("X")) {
            corpo = platform::net::formBody({{QStringLiteral("password"), senha},
                                             {QStringLiteral("username"), usuario},
                                             {QStringLiteral("grant_type"), QStringLiteral("password")}});
            tipo = "application/x-www-form-urlencoded";
        } else {
            platform::json::Object o;
            o.insert(QStringLiteral("operationCode"), Q_ParametrosIntegracao.FieldByName("operador").AsString());
            o.insert(QStringLiteral("userCode"), usuario);
            // Taken before the password goes in under uuid. Moving this line below that insert
            // would write the password to the log.
            registro = o.toJson();
            o.insert(QStringLiteral("uuid"), senha);
            corpo = o.toJson();
        }
        const QString chaveToken = letra == QLatin1String("X") ? QStringLiteral("access_token") : QStringLiteral("token");
        const QString endereco = Q_ParametrosIntegracao.FieldByName("recurso").AsString();
        // The login request must go out without the authenticator of an earlier call.
        restClient.Auth = nullptr;
        restClient.BaseURL = endereco;
        // If Execute throws, the status recorded below is then that of an empty response and not
        // of the previous call.
        restResponse = {};
        QString resposta;
        qint64 validade = 0;
        try {
            restResponse = restClient.Execute(platform::net::RestMethod::Post, QString(), corpo, tipo);
            resposta = restResponse.contentText();
            // Replies in the 4xx range are not caught here; they fail below because they bring no
            // token, and their body becomes the error text.
            if (restResponse.StatusCode >= 500) throw std::runtime_error(resposta.toStdString());
            const auto d = platform::json::parseObject(restResponse.Content);
            const platform::json::Value* v = d ? d->find(chaveToken) : nullptr;
            // Only a JSON string counts as a token. A number, an object or a missing key leaves it
            // empty and leads to the failure path.
            accessToken = v && v->isScalar() && v->scalar().isString() ? v->toText() : QString();
            if (accessToken.isEmpty()) throw std::runtime_error(resposta.toStdString());
            // The object is known to exist here, since a body that could not be read would have
            // left the token empty and thrown above.
            validade = ValidadeToken(*d);
        } catch (const std::exception& e) {
            // The reply of the server is preferred as the reason; the exception's text is used
            // when no reply came, as with a failed connection.
            if (resposta.isEmpty()) resposta = QString::fromUtf8(e.what());
            vStatusCode = int(restResponse.StatusCode);
            vRecurso = QStringLiteral("Authenticate");
            vJsonEnvio = QString::fromUtf8(registro);
            vIdentificador = QStringLiteral("Validação Token Pendente");
            exibirLog(QStringLiteral("Erro ao executar ") + resposta, clRed);
            vErro = true;
            // Recorded here because returning false lets the operation end normally, and dispara
            // then writes no record.
            GravaLogIntegracao(ARecurso, 0, QStringLiteral("Atualização Token Falha"), resposta, vJsonEnvio, numeroRomaneio(), 999, AIdAPI);
            return false;
        }
        // Stored with its validity, so that the next authentication can take the cached branch.
        GuardaToken(Q_ParametrosIntegracao.FieldByName("id_integracao_api").AsFloat(), accessToken, validade);
        GravaLogIntegracao(ARecurso, 0, QStringLiteral("Atualização Token"), resposta, QString::fromUtf8(registro), numeroRomaneio(),
                           int(restResponse.StatusCode), AIdAPI);
    }
    // Reached with a stored token and with a new one alike.
    OAuth2Authenticator.ResetToDefaults();
    OAuth2Authenticator.TokenType = QStringLiteral("bearer");
    OAuth2Authenticator.AccessToken = accessToken;
    restClient.Auth = &OAuth2Authenticator;
    return true;
}

// Gets a step ready: puts Q_ParametrosIntegracao on the step's resource row and loads its address.
// The authenticator set by Autenticacao is left alone. Unlike there, the first missing setting
// ends the check, and ANome is the name kept for the failure record.
void TF_IntegracaoMonitoramentoViagens::preparaChamada(double AIdAPI, const QString& ARecurso, const QString& ANome,
                                                       bool ALevantaRecurso)
{
    Q_ParametrosIntegracao.Close();
    Q_ParametrosIntegracao.ParamByName("id_integracao_api").SetAsFloat(AIdAPI);
    Q_ParametrosIntegracao.ParamByName("nome_recurso").SetAsString(ARecurso);
    Q_ParametrosIntegracao.Open();
    const bool existe = !Q_ParametrosIntegracao.IsEmpty();
    const auto vazio = [&](const char* c) { return !existe || Q_ParametrosIntegracao.FieldByName(QString::fromLatin1(c)).AsString().isEmpty(); };
    if (vazio("usuario") || vazio("senha")) {
        vStatusCode = 999;
        vRecurso = ANome;
        vJsonEnvio.clear();
        vIdentificador = QStringLiteral("Autenticação Pendente");
        exibirLog(QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"), clRed);
        throw Abort();
    }
    // A row is certain here, because an empty result has counted as missing credentials above.
    if (Q_ParametrosIntegracao.FieldByName("nome_recurso").AsString() != ARecurso.toUpper()) {
        vStatusCode = 999;
        vRecurso = ANome;
        vJsonEnvio.clear();
        vIdentificador = QStringLiteral("Recurso Pendente");
        const QString linha = QStringLiteral("Atenção, recurso ") + ARecurso + QStringLiteral(" não parametrizado na API ") +
                              semDecimais(AIdAPI) + QStringLiteral(", verifique no console de Integração.");
        // With ALevantaRecurso the text travels in the exception and showing it is left to whoever
        // catches it. Otherwise it is shown here, and the Abort only stops the step.
        if (ALevantaRecurso) throw std::runtime_error(linha.toStdString());
        exibirLog(linha, clRed);
        throw Abort();
    }
    restClient.BaseURL = Q_ParametrosIntegracao.FieldByName("recurso").AsString();
    // Headers added for an earlier step would otherwise go out with this one.
    restClient.ExtraHeaders.clear();
    // Keeps the status of the previous step from being read if this one fails before a reply
    // arrives.
    restResponse = {};
}

// Sends one request and returns the reply text. Only a 5xx status, or JSON that is not an object,
// raises an error; a 4xx reply goes back to the caller, which decides what it means.
QString TF_IntegracaoMonitoramentoViagens::executa(platform::net::RestMethod AMetodo, const QString& AEndereco,
                                                  const QByteArray& ACorpo)
{
    const QByteArray corpo = AMetodo == platform::net::RestMethod::Get ? QByteArray() : ACorpo;
    restClient.BaseURL = AEndereco;
    restResponse = {};
    restResponse = restClient.Execute(AMetodo, QString(), corpo, "application/json");
    // One retry, and only where it can help: the token came from storage and is the one in use. A
    // token obtained in this run is not renewed, and neither is the basic authentication of layout
    // T. renovaToken clears tokenGuardado_, so the next refusal does not start another renewal.
    if (restResponse.StatusCode == 401 && tokenGuardado_ && restClient.Auth == &OAuth2Authenticator && renovaToken()) {
        // The token request has put its own address in restClient, so the step's address is set
        // again.
        restClient.BaseURL = AEndereco;
        restResponse = restClient.Execute(AMetodo, QString(), corpo, "application/json");
        // A renewed token refused again ends here: the step fails with the reason said.
        if (restResponse.StatusCode == 401) exibirLog(TextoTokenRecusado(), clRed);
    }
    const QString resposta = restResponse.contentText();
    if (restResponse.StatusCode >= 500)
        throw std::runtime_error(QStringLiteral("HTTP %1: %2").arg(restResponse.StatusCode).arg(resposta).toStdString());
    // Text that is not JSON passes unchanged, so a plain word comes back as it is, while a JSON
    // array such as [1] is an error.
    const auto lido = platform::json::parse(restResponse.Content);
    if (lido && !lido->isObject())
        throw std::runtime_error(QStringLiteral("A resposta não é um objeto JSON: %1").arg(resposta).toStdString());
    return resposta;
}

// Runs one step as described by its Chamada. True lets the caller go on, which includes several
// kinds of refused reply; false ends the sequence. A failure is shown here and then becomes false,
// an Abort or the original exception, according to depoisDaFalha.
bool TF_IntegracaoMonitoramentoViagens::chama(const Chamada& c, double AIdAPI, const QString& ARecurso)
{
    using SemSucesso = Chamada::SemSucesso;
    // A request without a body is recorded as an empty object.
    const QString envio = c.corpo.isEmpty() ? QStringLiteral("{}") : QString::fromUtf8(c.corpo);
    try {
        const QString resposta = executa(c.metodo, c.endereco, c.corpo);
        if (!c.aceito(restResponse, resposta)) {
            // A handler given by the step replaces the whole treatment below, and its result is
            // returned as it is.
            if (c.naoAceita) return c.naoAceita(resposta);
            // Decides what a reply that arrived but was not accepted means: Falha goes to the
            // failure path below, Encerra returns false, and the others return true so that the
            // next step still runs.
            switch (c.semSucesso) {
            case SemSucesso::Falha:
                // An empty reply would leave the failure without a reason, so the status takes its
                // place, for example "HTTP 422".
                throw Recusa(resposta.isEmpty() ? QStringLiteral("HTTP %1").arg(restResponse.StatusCode) : resposta);
            case SemSucesso::Ausente: exibirLog(c.ausente, c.corAusente); return true;
            case SemSucesso::Ignora: return true;
            case SemSucesso::Encerra: return false;
            case SemSucesso::MostraSeFalse:
                // Only an explicit success of false is shown as a refusal. A reply without that
                // field, or with another value, passes silently.
                if (getCamposJsonString(resposta, QStringLiteral("success")) != QLatin1String("false")) return true;
                [[fallthrough]];
            case SemSucesso::Mostra:
                exibirLog(c.textoRecusa ? c.textoRecusa(resposta) : resposta, clRed);
                if (c.marcaErro) vErro = true;
                if (c.marcaMensagem) vMsgRetorno = QStringLiteral("Falha");
                // The record can carry a status of the step's choosing; without one, it carries
                // that of the reply.
                if (c.registraRecusa)
                    GravaLogIntegracao(ARecurso, 0, c.identificadorLog, resposta, c.envioLog.value_or(envio), c.identificador,
                                       c.statusRecusa.value_or(int(restResponse.StatusCode)), AIdAPI);
                return true;
            }
        }
        vStatusCode = int(restResponse.StatusCode);
        // Runs before the success message and the log record. If it throws, neither is written and
        // the step is treated as failed.
        if (c.aceita) c.aceita(resposta);
        if (!c.feito.isEmpty()) exibirLog(c.feito, c.corFeito);
        if (c.marcaMensagem) vMsgRetorno = QStringLiteral("Sucesso");
        GravaLogIntegracao(ARecurso, c.tipoLog, c.identificadorLogDe ? c.identificadorLogDe(resposta) : c.identificadorLog, resposta,
                           c.envioLog.value_or(envio), c.identificadorDe ? c.identificadorDe(resposta) : c.identificador, vStatusCode,
                           AIdAPI);
        return true;
    } catch (const Abort&) {
        // Passed on untouched, so that the failure text and the fields below are not applied to a
        // stop that is already dealt with.
        throw;
    } catch (const std::exception& e) {
        // Fills the fields that dispara records from if the exception reaches it. A step without a
        // pending text leaves them as they are.
        if (!c.pendente.isEmpty()) registraFalha(c.nome, c.envioFalha.value_or(envio), c.pendente);
        if (c.marcaMensagem) vMsgRetorno = QStringLiteral("Falha");
        exibirLog(c.falha + (c.motivoFalha ? c.motivoFalha(restResponse, e) : motivo(restResponse, e)) + c.conselho, clRed);
        if (c.marcaErro) vErro = true;
        // An Abort hides the original message from dispara, while rethrowing keeps it available.
        // With neither, the caller gets false and decides for itself.
        if (c.depoisDaFalha == Chamada::DepoisDaFalha::Encerra) throw Abort();
        if (c.depoisDaFalha == Chamada::DepoisDaFalha::Relanca) throw;
        return false;
    }
}

// Gets a new token in the middle of a step, for executa. It repeats the last authentication with
// renovandoToken_ set, then restores what that call changed in the resource query.
bool TF_IntegracaoMonitoramentoViagens::renovaToken()
{
    // The resource row and the address of the call are put back for the step that goes on.
    const QString recurso = Q_ParametrosIntegracao.ParamByName("nome_recurso").AsString();
    // Read before Autenticacao, which overwrites both parameters.
    const double api = Q_ParametrosIntegracao.ParamByName("id_integracao_api").AsFloat();
    renovandoToken_ = true;
    bool renovado = false;
    try {
        renovado = Autenticacao(tokenApi_, tokenRecurso_);
    } catch (...) {
        // Left set, the flag would make every later authentication ignore the stored token.
        renovandoToken_ = false;
        throw;
    }
    renovandoToken_ = false;
    tokenGuardado_ = false;   // the new token is renewed no more
    // Done also when the renewal returned false, since the code that continues reads the step's
    // own row, for instance for the name in a log record.
    Q_ParametrosIntegracao.Close();
    Q_ParametrosIntegracao.ParamByName("id_integracao_api").SetAsFloat(api);
    Q_ParametrosIntegracao.ParamByName("nome_recurso").SetAsString(recurso);
    Q_ParametrosIntegracao.Open();
    return renovado;
}

// Writes no record itself; it keeps the details of the failed step until dispara records them.
void TF_IntegracaoMonitoramentoViagens::registraFalha(const QString& ANome, const QString& AEnvio, const QString& APendente)
{
    vStatusCode = int(restResponse.StatusCode);
    vRecurso = ANome;
    vJsonEnvio = AEnvio;
    vIdentificador = APendente;
}

// Stores the status that ValidaParametrizacao reads on the next click, so the value written here
// decides which buttons will then be accepted.
void TF_IntegracaoMonitoramentoViagens::gravaStatus(const QString& AStatus)
{
    Query u;
    u.SQL.Add("update norva_ven.romaneio set status_monitoramento = :status where sequencial_romaneio = :romaneio");
    u.ParamByName("status").SetAsString(AStatus);
    u.ParamByName("romaneio").SetAsFloat(vSequencialRomaneio);
    u.ExecSQL();
}

// Shows a line in one place only: the external target if it is on screen, otherwise this form's
// log.
void TF_IntegracaoMonitoramentoViagens::exibirLog(const QString& texto, Color cor)
{
    if (F_eDoc.form && F_eDoc.form->isVisible() && F_eDoc.exibirLog) {
        F_eDoc.exibirLog(texto, cor);
        return;
    }
    // The last argument is true for every colour but black, which sets errors and successes apart
    // from ordinary progress lines.
    memoRetorno->AddLine(texto, cor, cor != clBlack);
    // The steps run on the interface thread, so without these two calls a new line would not be
    // drawn until the whole operation had ended.
    memoRetorno->repaint();
    application().ProcessMessages();
}

// Collects the values while they are current and hands the write to aposTransacao. Everything the
// lambda needs is copied and the form is not captured, so the write does not depend on the form
// still existing.
void TF_IntegracaoMonitoramentoViagens::GravaLogIntegracao(const QString& ARecurso, int ATipo, const QString& AIdentificador,
                                                          const QString& ARetorno, const QString& AEnvio, const QString& AChave,
                                                          int AStatus, double AIdApi)
{
    ChamadaLog c;
    c.indiceOperacao = ATipo;
    c.nome = AIdentificador;
    c.retorno = ARetorno;
    c.envio = AEnvio;
    c.chave = AChave;
    c.status = AStatus;
    // Set for layout T alone. A message that was never given becomes an empty string instead of a
    // null one, so the field is still filled.
    if (layoutIntegracao() == QLatin1String("T")) c.mensagemErro = vMsgRetorno.isNull() ? QStringLiteral("") : vMsgRetorno;
    // Read now because accessToken may have been replaced by the time the record is written.
    c.segredos = segredosApi(AIdApi);
    aposTransacao([AIdApi, ARecurso, c] {
        // The namespace is needed: the bare name would find the member function instead of the
        // free one.
        integrations::GravaLogIntegracao({.variante = VarianteLog::Monitoramento, .idApi = AIdApi, .recurso = ARecurso}, c);
    });
}

double TF_IntegracaoMonitoramentoViagens::Sequence(const QString& ANome_Sequence)
{
    return U_NORVA::ProximoValorSequencia(ANome_Sequence);
}

void TF_IntegracaoMonitoramentoViagens::VerificaStatusHTTP(int AStatus)
{
    // Statuses outside 400 to 499 pass without an error, and that includes the 5xx range. Within
    // it, a code without a text of its own, such as 409, gives the general message.
    if (AStatus < 400 || AStatus > 499) return;
    if (AStatus == 400 || AStatus == 404) throw std::runtime_error("Falha de Comunicação, verifique a URL no Cadastro de API");
    if (AStatus == 401) throw std::runtime_error("Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
    if (AStatus == 403) throw std::runtime_error("Falha de Comunicação, verifique as regras de Acesso a Internet");
    throw std::runtime_error("Falha de Comunicação");
}

QString TF_IntegracaoMonitoramentoViagens::getCamposJsonString(const QString& json, const QString& value)
{
    // Without the namespace this would call itself without end.
    return integrations::getCamposJsonString(json, value);
}

// Looks up the time zone stored for a state; an unknown state gives an empty string, not an error.
QString TF_IntegracaoMonitoramentoViagens::RetornaFusoHorario(const QString& AUF)
{
    Query q(QStringLiteral("data_base"));
    q.SQL.Add("select fuso_horario from norva_mat.estado where uf = :pUF");
    q.ParamByName("pUF").SetAsString(AUF);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName("fuso_horario").AsString();
}

void TF_IntegracaoMonitoramentoViagens::HTTPRIOBeforeExecute(const QString&, const QByteArray& SOAPRequest)
{
    // The text is taken as UTF-8, so accented letters in the envelope stay readable.
    mmRequest->SetText(QString::fromUtf8(SOAPRequest));
}

// ---- route planner's checks ----

int TF_IntegracaoMonitoramentoViagens::BuscaCodigoVeiculo(const QString& APlaca, double ACodigoEmpresa, double ASequencialRomaneio)
{
    // Finds the active vehicle with this plate, ignoring hyphens and spaces on both sides:
    // "ABC-1234" matches "ABC 1234", but "abc1234" does not, as case counts. If several match, the
    // lowest code wins.
    Query q;
    q.SQL.Add("select e.codigo_equipamento from norva_fro.equipamento e");
    q.SQL.Add("  left join norva_fis.bem b on b.id_bem = e.id_bem");
    q.SQL.Add("  left join norva_fro.modelo m on m.id_modelo = e.id_modelo");
    q.SQL.Add(" where e.ativo_inativo = 'A'");
    q.SQL.Add("   and replace(replace(e.numero_placa, '-', ''), ' ', '') = replace(replace(:placa, '-', ''), ' ', '')");
    q.SQL.Add(" order by e.codigo_equipamento");
    q.ParamByName("placa").SetAsString(APlaca);
    q.Open();
    if (!q.IsEmpty()) return q.FieldByName("codigo_equipamento").AsInteger();

    // The inconsistency stays for the console whatever becomes of the reading that found it;
    // the caller's transaction is never committed here.
    const QDateTime agora = U_NORVA::RetornaDataServidor();
    // The time is taken beforehand, so the row carries the moment the problem was found and not
    // that of the insert. The lambda calls Sequence through this, so the form must still exist
    // when it runs.
    aposTransacao([this, APlaca, ACodigoEmpresa, ASequencialRomaneio, agora] {
        Query i;
        i.SQL.Add("insert into norva_ven.retorno_roteirizador_inconsis (id_inconsistencia, sequencial_romaneio,");
        i.SQL.Add("       descricao_inconsistencia, codigo_empresa, data_importacao, sequencial_pedido, placa)");
        i.SQL.Add("values (:id, :romaneio, :descricao, :empresa, :data, 0, :placa)");
        // The number is drawn when the insert runs, not when the problem is found.
        i.ParamByName("id").SetAsFloat(Sequence(QStringLiteral("NORVA_VEN.SQ_RETORNO_ROTEIRIZADOR_INCON")));
        i.ParamByName("romaneio").SetAsFloat(ASequencialRomaneio);
        i.ParamByName("descricao").SetAsString(QStringLiteral("Veículo não cadastrado."));
        i.ParamByName("empresa").SetAsFloat(ACodigoEmpresa);
        i.ParamByName("data").SetAsDateTime(agora);
        i.ParamByName("placa").SetAsString(APlaca);
        i.ExecSQL();
    });
    exibirLog(QStringLiteral("Atenção! Veículo não cadastrado, verifique no console de integração"), clRed);
    // An unknown plate ends the caller's work here, so a code that is returned belongs to a
    // vehicle that was found.
    throw Abort();
}

namespace {
// Joins onde to the statement as it stands, so it must begin with a space and contain both
// parameters set below; the numbers themselves travel as parameters. It returns the query it was
// given, already open, so the caller can test IsEmpty on the call itself.
Query& pedido(Query& q, const char* onde, double empresa, double numero)
{
    q.SQL.Add("select p.sequencial_pedido from norva_ven.pedido p");
    q.SQL.Add(onde);
    q.ParamByName("codigo_empresa").SetAsFloat(empresa);
    q.ParamByName("sequencial_pedido").SetAsFloat(numero);
    q.Open();
    return q;
}
}  // namespace

bool TF_IntegracaoMonitoramentoViagens::PedidoOutraEmpresa(const QString&, double ACodigoEmpresa, double ASequencialPedido)
{
    // Here an empty result is what gives true: the order is not among those of the company. An
    // order number that does not exist anywhere gives the same answer and message.
    Query q;
    if (!pedido(q, " where p.codigo_empresa = :codigo_empresa and p.sequencial_pedido = :sequencial_pedido", ACodigoEmpresa,
                ASequencialPedido)
             .IsEmpty())
        return false;
    exibirLog(QStringLiteral("Pedido não é da empresa corrente"), clRed);
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::PedidoEmRomaneio(const QString&, double ACodigoEmpresa, double ASequencialPedido)
{
    // The inner join makes this true only when the romaneio the order refers to exists, not merely
    // when the order has a number filled in.
    Query q;
    if (pedido(q,
               "  join norva_ven.romaneio r on r.sequencial_romaneio = p.sequencial_romaneio"
               " where p.codigo_empresa = :codigo_empresa and p.sequencial_pedido = :sequencial_pedido",
               ACodigoEmpresa, ASequencialPedido)
            .IsEmpty())
        return false;
    exibirLog(QStringLiteral("Pedido já está vinculado a um romaneio"), clRed);
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::PedidoCancelado(const QString&, double ACodigoEmpresa, double ASequencialPedido,
                                                       double ASequencialRomaneio)
{
    // Both situations, C and R, count as cancelled. The romaneio number is used in the message
    // alone and plays no part in the search.
    Query q;
    if (pedido(q,
               " where p.codigo_empresa = :codigo_empresa and p.sequencial_pedido = :sequencial_pedido"
               "   and p.situacao in ('C', 'R')",
               ACodigoEmpresa, ASequencialPedido)
            .IsEmpty())
        return false;
    exibirLog(QStringLiteral("O Pedido ") + semDecimais(ASequencialPedido) + QStringLiteral(" está cancelado e não será vinculado ao Romaneio ") +
                  semDecimais(ASequencialRomaneio),
              clRed);
    return true;
}

}  // namespace integrations
