#pragma once
// The trip-monitoring form: sends one load list (a row of norva_ven.romaneio) to the
// trip-monitoring provider of its company (norva_ven.parametros.layout_integracao: "P"
// PathFind, "T" Trafegus and "X" Ravex over REST, "A" ApisulLog over SOAP) and follows the trip
// there, keeping the trip state in status_monitoramento (not for Ravex, whose stored ids alone
// say what is integrated) and the provider's ids on the rows sent. Addresses,
// credentials and tokens come from the integration console; every call is logged there with
// its secrets masked. The e-document managers create one per load and call FormShow and
// btn_EnviaClick without showing it; its progress goes to the web-API manager's box while
// that one is visible, else to its own.

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "integrations/ConfiguracaoRede.h"
#include "platform/net/RestClient.h"
#include "platform/soap/SOAPHTTPClient.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"

#include <QDateTime>
#include "platform/json/OrderedJson.h"
#include <QPointer>

#include <functional>
#include <vector>

namespace integrations {

// The web-API e-document manager's progress box: the manager sets it when it is created.
struct DestinoLogGerenciador {
    QPointer<QWidget> form;
    std::function<void(const QString& texto, platform::ui::Color cor)> exibirLog;
};
extern DestinoLogGerenciador F_eDoc;

class TF_IntegracaoMonitoramentoViagens : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_IntegracaoMonitoramentoViagens(QObject* owner = nullptr);
    ~TF_IntegracaoMonitoramentoViagens() override;

    // ---- components ----
    platform::ui::Panel* pnlCabecalho = nullptr;
    platform::ui::DBText *txtRomaneio = nullptr, *txtCodigoMotorista = nullptr, *txtNomeMotorista = nullptr,
                         *txtPlaca = nullptr;
    platform::ui::ProgressLog* memoRetorno = nullptr;
    platform::ui::Memo* mmRequest = nullptr;
    platform::ui::Button *btn_Envia = nullptr, *btnCorrige = nullptr, *btnCancela = nullptr;
    platform::ui::Button *btnApisulEnvia = nullptr, *btnApisulCancela = nullptr, *btnApisulBusca = nullptr;
    // The route planner's exchange with Ravex (hidden: the planning form starts them).
    platform::ui::Button *btnEnviaCarga = nullptr, *btnEnviaPedidos = nullptr, *btnProcessaRetorno = nullptr,
                         *btnCancelaRota = nullptr;

    ClienteRest restClient;
    platform::net::RestResponse restResponse;   // the last REST reply
    platform::net::HTTPBasicAuthenticator HTTPBasicAuthenticator;
    platform::net::OAuth2Authenticator OAuth2Authenticator;
    platform::soap::THTTPRIO HTTPRIO;

    platform::data::Query Q_Parametros, Q_ParametrosIntegracao, Q_Romaneio, Q_ValidaStatusRomaneio,
        Q_ValidaRotaIdRomaneio, Q_ValidaRotaMonitoramentoPOI;
    platform::data::DataSource DS_Romaneio;
    // Trafegus: the load's delivery assistants and trip, and what the trip insertion is built from.
    platform::data::Query Q_BuscaAjudanteRomaneio, Q_InserirViagemTrafegus, Q_VeiculoTrafegus, Q_MotoristaTrafegus,
        Q_OrigemEmpresaTrafegus, Q_LocalEntregaTrafegus, Q_ConhecimentosTrafegus, Q_NFeConhecimentosTrafegus,
        Q_ClienteUltimaEntregaTrafegus;
    // Ravex: the invoiced trip, its deliveries (one per order), the load's authorised NF-e and
    // the items of one NF-e, each with the Ravex id kept for it.
    platform::data::Query Q_ViagemFaturada, Q_Entregas, Q_NotasFiscais, Q_ItensNotasFiscais;
    // Ravex registers and route planning: the vehicle with its fleet type and owner, the order
    // with its customer and place, the customer's ids, the order's items and weights, and its
    // integration record.
    platform::data::Query Q_TipoVeiculo, Q_Veiculo, Q_Pedido, Q_ValidaClienteRavex, Q_ItemPedido, Q_Peso,
        Q_PedidoIntegracao;

    // ---- state ----
    int vCodigoEmpresa = 0;
    double vSequencialRomaneio = 0;
    int vIdApi = 0;
    QString actionButton, accessToken;
    int vStatusCode = 0;
    QString vRecurso, vJsonEnvio, vJsonRetorno, vIdentificador, vMsgRetorno;
    bool vErro = false, vViagemFaturada = false;
    int token = 0;   // ApisulLog's integer token
    // Ravex: the order, NF-e and NF-e item being sent.
    double vSequencialPedido = 0, vSequencialNota = 0, vSequencialItemNota = 0;
    // Ravex registers and routes: the customer, its type, the product and order item being sent;
    // whether the last carrier lookup found it; the route being read and the one to cancel.
    double vCodigoCliente = 0, vSequencialTipoCliente = 0, vSequencialProduto = 0, vSequencialItemPedido = 0;
    bool vExisteTransportadora = false;
    QString vIdRota;
    double vidRetornoRoteirizador = 0;

    // ---- flow ----
    void FormShow(QObject* Sender);
    void CarregaDadosRomaneio(double CodigoEmpresa, double SequencialRomaneio);
    void btn_EnviaClick(QObject* Sender);
    void btnCorrigeClick(QObject* Sender);
    void btnCancelaClick(QObject* Sender);
    QString OperacaoEnvia(double AIdAPI, const QString& AIntegracao);
    QString OperacaoResolve(double AIdAPI, const QString& AIntegracao);
    QString OperacaoCancela(double AIdAPI, const QString& AIntegracao);
    bool ValidaParametrizacao(double AIdAPI, const QString& AIntegracao);

    // ---- shared ----
    bool Autenticacao(double AIdAPI, const QString& ARecurso);
    void exibirLog(const QString& texto, platform::ui::Color cor);
    void GravaLogIntegracao(const QString& ARecurso, int ATipo, const QString& AIdentificador, const QString& ARetorno,
                            const QString& AEnvio, const QString& AChave, int AStatus, double AIdApi);
    double Sequence(const QString& ANome_Sequence);
    static void VerificaStatusHTTP(int AStatus);
    static QString getCamposJsonString(const QString& json, const QString& value);
    QString RetornaFusoHorario(const QString& AUF);
    void HTTPRIOBeforeExecute(const QString& MethodName, const QByteArray& SOAPRequest);

    // ---- PathFind ----
    bool ConfirmarCarregamento(double AIdAPI, const QString& ARecurso);
    bool LiberarViagem(double AIdAPI, const QString& ARecurso);
    bool ConsultarLiberacaoViagem(double AIdAPI, const QString& ARecurso);
    bool ReverterLiberacaoViagem(double AIdAPI, const QString& ARecurso);

    // ---- Trafegus ----
    bool BuscarVeiculoTrafegus(double AIdAPI, const QString& ARecurso);
    bool EnviarVeiculoTrafegus(double AIdAPI, const QString& ARecurso);
    bool BuscarMotorista(double AIdAPI, const QString& ARecurso);
    bool EnviarMotorista(double AIdAPI, const QString& ARecurso);
    bool BuscarAjudante(double AIdAPI, const QString& ARecurso);
    bool EnviarAjudante(double AIdAPI, const QString& ARecurso);
    bool BuscarTransportador(double AIdAPI, const QString& ARecurso);
    bool EnviarTransportador(double AIdAPI, const QString& ARecurso);
    bool InserirViagem(double AIdAPI, const QString& ARecurso);
    bool AtualizarViagem(double AIdAPI, const QString& ARecurso);
    bool CancelarViagem(double AIdAPI, const QString& ARecurso);

    // ---- Ravex ----
    void openQuerys(const QString& vProcesso);
    bool localizarViagemFaturadaIdentificador(double AIdAPI, const QString& ARecurso);
    bool enviarViagemFaturada(double AIdAPI, const QString& ARecurso);
    bool localizarEntrega(double AIdAPI, const QString& ARecurso);
    bool enviarEntrega(double AIdAPI, const QString& ARecurso);
    bool enviarNotasFiscais(double AIdAPI, const QString& ARecurso);
    bool enviarItensNotasFiscais(double AIdAPI, const QString& ARecurso);
    bool cancelarViagemFaturada(double AIdAPI, const QString& ARecurso);

    // ---- Ravex registers ----
    bool enviarTipoVeiculo(double AIdAPI, const QString& ARecurso);
    bool localizarTransportadora(double AIdAPI, const QString& ARecurso);
    bool enviarVeiculoRavex(double AIdAPI, const QString& ARecurso);
    bool alterarVeiculoRavex(double AIdAPI, const QString& ARecurso);
    bool enviarGrupoReferencia(double AIdAPI, const QString& ARecurso);
    bool ObterEstado(double AIdAPI, const QString& ARecurso);
    bool ObterCidade(double AIdAPI, const QString& ARecurso);
    bool enviarPontoReferencia(double AIdAPI, const QString& ARecurso);
    bool alterarPontoReferencia(double AIdAPI, const QString& ARecurso);
    bool enviarProdutos(double AIdAPI, const QString& ARecurso);

    // ---- route planner ----
    void btnEnviaCargaClick(QObject* Sender);
    void btnEnviaPedidosClick(QObject* Sender);
    void btnProcessaRetornoClick(QObject* Sender);
    void btnCancelaRotaClick(QObject* Sender);
    QString OperacaoEnviaCarga(const QString& AIntegracao, double AIdAPI);
    QString OperacaoEnviaPedido(const QString& AIntegracao, double AIdAPI);
    QString OperacaoRoteirizadorRetorno(const QString& AIntegracao, double AIdAPI);
    QString OperacaoRoteirizadorCancelaRotas(const QString& AIntegracao, double AIdAPI);
    QString OperacaoRoteirizadorCancelaPedidos(const QString& AIntegracao, double AIdAPI);
    bool enviarPedido(double AIdAPI, const QString& ARecurso);
    bool enviarItensPedido(double AIdAPI, const QString& ARecurso);
    bool obterRotas(double AIdAPI, const QString& ARecurso);
    bool obterItensRota(double AIdAPI, const QString& ARecurso, const QString& APlaca, double idRetornoRoterizador);
    bool cancelarRota(double AIdAPI, const QString& ARecurso);
    bool cancelarPedido(double AIdAPI, const QString& ARecurso);

    // ---- route planner's order checks ----
    int BuscaCodigoVeiculo(const QString& APlaca, double ACodigoEmpresa, double ASequencialRomaneio);
    bool PedidoOutraEmpresa(const QString&, double ACodigoEmpresa, double ASequencialPedido);
    bool PedidoEmRomaneio(const QString&, double ACodigoEmpresa, double ASequencialPedido);
    bool PedidoCancelado(const QString&, double ACodigoEmpresa, double ASequencialPedido, double ASequencialRomaneio);

    // ---- ApisulLog ----
    void btnApisulEnviaClick(QObject* Sender);
    void btnApisulBuscaClick(QObject* Sender);
    void btnApisulCancelaClick(QObject* Sender);

    QString layoutIntegracao() const;
    QString numeroRomaneio() const;

private:
    // Call pattern steps 2 to 6: the console row of the resource checked (a silent stop when
    // it is not usable, after its red line; the unknown-resource text raised instead when
    // asked) and the REST stack reset onto its address.
    void preparaChamada(double AIdAPI, const QString& ARecurso, const QString& ANome, bool ALevantaRecurso = false);
    // Steps 8 and 9: the request sent; a reply of 500 or more raises; the reply kept.
    // A stored token refused with 401 is renewed once and the request made once more.
    QString executa(platform::net::RestMethod AMetodo, const QString& AEndereco, const QByteArray& ACorpo);
    bool renovaToken();
    // The failure fields of a step that raised.
    void registraFalha(const QString& ANome, const QString& AEnvio, const QString& APendente);
    void abreConsultaRomaneio(platform::data::Query& q);
    // What the "Envia" button shows of a failure: a communication text for the HTTP status of
    // the last reply, nothing for a silent stop, else the error itself.
    QString textoFalhaEnvio(const QString& AMensagem, bool AAbortou) const;
    void gravaStatus(const QString& AStatus);
    QStringList segredosApi(double AIdApi) const;
    void dispara(const QString& AAcao);
    void montaConsultasTrafegus();
    void enviaTrafegus(double AIdAPI);
    // Trafegus: call pattern steps 2 to 7, the application's access code on the request.
    void preparaTrafegus(double AIdAPI, const QString& ARecurso, const QString& ANome, bool ALevantaRecurso = false);
    // One call of a REST peer and how its refusal, success and failure end (ChamadaMonitoramento.h);
    // false after a failure the call does not stop the step on.
    struct Chamada;
    // The call that changes the trip's status at Trafegus (activated 1, cancelled 2).
    Chamada mudaStatusViagem(const QString& ANome, int ANovoStatus);
    QString rotaId();
    void montaConsultasRavex();
    void enviaRavex(double AIdAPI);
    // Both configuration checks of a Ravex lookup, trip or delivery send: false (with vErro
    // set, after their red lines) when the console row cannot be used.
    bool checaRecursoRavex(double AIdAPI, const QString& ARecurso, const QString& ANome);
    void abreItensNota(double AIdNotaFiscal);
    bool chama(const Chamada& c, double AIdAPI, const QString& ARecurso);
    // A lookup of one row (`oQue`, as the lines name it): absent is no error, a failure is.
    Chamada localizacao(const QString& nome, const QString& endereco, const QString& oQue) const;
    void montaConsultasCadastrosRavex();
    // The route-planning form's inputs: its vehicle, the customer type of the order being sent, the default
    // freight modality of its company (an error when no planning form is open).
    double codigoEquipamentoRoteirizacao() const;
    QString descricaoTipoClienteRoteirizacao() const;
    QString fretePadraoRoteirizacao() const;
    void abreConsultaVeiculo(platform::data::Query& q);
    void abreConsultaPedido(platform::data::Query& q);
    // The Ravex state or city id written where the order's place rule says.
    void gravaLocalRavex(const char* coluna, const QString& id);
    // The route planner's actions: validation and login, then the dispatcher; what leaves it
    // reported and recorded as the buttons do.
    void disparaRoteirizacao(const QString& AAcao, QString (TF_IntegracaoMonitoramentoViagens::*AOperacao)(const QString&, double));
    bool preparaRoteirizacao(const QString& AIntegracao, double AIdAPI);
    // One route of the routes read: its load and its orders; false when an order of it could
    // not be linked (the load keeps the others and a later reading completes it).
    bool processaRota(double AIdAPI, const platform::json::Object& ARota);
    // The routes planned in [AInicio, AFim] made loads, with the pointer moved to AFim, in one
    // transaction; false when a route was left incomplete (the pointer then stays).
    bool leJanelaRotas(double AIdAPI, const QString& ARecurso, const QString& ABase, double AIdRecurso, const QDateTime& AInicio,
                       const QDateTime& AFim);
    // The route planner's business writes of one reading go in one transaction; what the
    // console keeps whatever becomes of them (the call log, a vehicle's inconsistency) is
    // written once it has ended, so that a rollback never takes it along.
    void iniciaTransacao();
    void confirmaTransacao();
    void desfazTransacao();
    void aposTransacao(std::function<void()> registro);
    void gravaAdiados();
    std::vector<std::function<void()>> adiados_;
    bool emTransacao_ = false;
    // The token in use: its API and login resource, and whether it came from the cache (only
    // such a token is renewed on a 401).
    double tokenApi_ = 0;
    QString tokenRecurso_;
    bool tokenGuardado_ = false, renovandoToken_ = false;
};

extern TF_IntegracaoMonitoramentoViagens* F_IntegracaoMonitoramentoViagens;

}  // namespace integrations
