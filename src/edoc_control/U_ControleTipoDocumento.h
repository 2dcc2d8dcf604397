#pragma once
// How the screens reach a company's e-document manager, its correction-letter list and the
// NF-e event query without knowing which of the two modes the company works in: through the
// document server ("M") or through the fiscal components inside the process (anything else).
//
// The manager forms and the correction-letter and event forms belong to their own
// subsystems, which install their factories with InstalaFabricasEdoc (the module does so at
// start-up). A function whose form is not part of the module tells the user so and ends the
// action silently.

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeituraXml.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;
namespace platform::data {
class Query;
}

namespace edoc_control {

namespace fiscal = platform::fiscal;

// What gerenciarNFe tells of the note once the manager has closed.
struct TNFe {
    std::int32_t id_nota = 0;
    std::optional<QStringList> NFe;   // the note's document text; gerenciarNFe leaves it absent
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

// The e-document manager; the references CriarGerenciadorEdoc hands out keep its form alive.
class IImplementsEdoc {
public:
    virtual ~IImplementsEdoc() = default;
    // The billing-date control the sending, resolving and cancelling actions check.
    virtual void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                  int pCodigoEmpresa) = 0;
    // Show the manager modally on one page.
    virtual void gerenciarRomaneio() = 0;
    virtual void gerenciarCTe() = 0;
    virtual void gerenciarMDFe() = 0;
    virtual void gerenciarViagem() = 0;
    virtual void gerenciarNFSe(int id_nota_fiscal) = 0;
    virtual void gerenciarOrdemCompra(int id_ordem_compra) = 0;
    // Shows the manager modally on one NF-e and returns once the user has closed it.
    virtual TNFe gerenciarNFe(int id_nota_fiscal) = 0;
    // The caller's identifier; the manager adapts its functions to it.
    virtual void fncSetIdentificador(const QString& pIdentificador) = 0;
    virtual void fncSetEmitenteCTe(double pEmitente) = 0;
    // The documents ticked on the visible page, written under key 1 of NORVA.CLAUSULA_IN; the
    // query returned belongs to the manager.
    virtual platform::data::Query* selecionarNFe() = 0;
    virtual platform::data::Query* selecionarCTe() = 0;
    // The ticked MDF-e (ID_MDFE), as above; null where a manager lists none.
    virtual platform::data::Query* selecionarMDFe() { return nullptr; }
};

// The in-process manager as the factory configures it.
class IGerenciadorNativo : public virtual IImplementsEdoc {
public:
    virtual fiscal::TspdNFe& spdNFe() = 0;
    virtual fiscal::TspdCTe& spdCTe() = 0;
    virtual fiscal::TspdMDFe& spdMDFe() = 0;
};

// A correction-letter list form of either mode; its creator frees it.
class IImplementsCCe {
public:
    virtual ~IImplementsCCe() = default;
    // Shows the note's correction letters modally and sets qtdeCCe to how many the note
    // then has. A note that is not authorised is refused with a warning, and the call ends
    // the caller's action silently (data::Abort) without touching qtdeCCe.
    virtual void gerenciarCCE(std::int32_t id_nota_fiscal, std::int16_t& qtdeCCe) = 0;
    // Sends the text of the correction-letter dialog as the note's next correction letter.
    virtual void enviarCCE(QObject* Sender) = 0;
    // Has no effect on either form: both values stay as they were.
    virtual void enviarCCE(double idCTeCCe, QString& vMensagem, bool& vErro) = 0;
    virtual void EnviarXMLCCeDestinatario(bool reenviandoEmail) = 0;
    virtual void SetParametroMensageiro(const QString& vparam) = 0;
};

// The NF-e event query form; its creator frees it.
class IConsultaEventosNFe {
public:
    virtual ~IConsultaEventosNFe() = default;
    // Shows the document's stored events modally.
    virtual void ConsultaEventosNFe(double id_nota_fiscal) = 0;
};

// The company's e-document values, as the last CarregarParametrosEdoc read them (an absent
// row or a null column is empty). The certificate password is a secret: never shown.
struct TParametrosEdoc {
    QString Mensageiro;
    QString CNPJ;
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;
    QString ArquivoLogo;
};
void CarregarParametrosEdoc(double CodigoEmpresa);
const TParametrosEdoc& ParametrosEdoc();

// The MENSAGEIRO of the company's e-document parameters; empty when the company has none.
void RetornaMensageiro(int CodigoEmpresa, QString& Mensageiro);

// The manager of the company's mode. Releasing the last reference frees the form (until then
// F_eDoc_Nativo names it). The first argument is reserved and not read.
std::shared_ptr<IImplementsEdoc> CriarGerenciadorEdoc(std::uint8_t Reservado, double CodigoEmpresa);

// Apply the component's configuration file from the host program's folder and the loaded
// values. Without the file the component keeps every setting it had.
void ConfigurarComponenteNFe(fiscal::TspdNFe& c);
void ConfigurarComponenteCTe(fiscal::TspdCTe& c);
void ConfigurarComponenteMDFe(fiscal::TspdMDFe& c);
void ConfigurarComponenteNFCe(fiscal::TspdNFCe& c);
// New components configured for the company; the caller owns them.
std::unique_ptr<fiscal::TspdNFe> CriarComponenteNFe(int CodigoEmpresa);
std::unique_ptr<fiscal::TspdNFCe> CriarComponenteNFCe(int CodigoEmpresa);

// The folder of the host program, where the configuration files live: the executable's
// folder unless one was set (tests set their own).
QString PastaProgramaHospedeiro();
void DefinePastaProgramaHospedeiro(const QString& Pasta);

// The correction-letter list of a mode as RetornaMensageiro gives it.
std::unique_ptr<IImplementsCCe> CriarCartaCorrecao(const QString& Mensageiro);
std::unique_ptr<IConsultaEventosNFe> CriarConsultaEventosNFe();

// Who creates the forms. An empty member leaves that function unavailable.
struct TFabricasEdoc {
    std::function<std::shared_ptr<IGerenciadorNativo>()> GerenciadorNativo;
    // The document-server manager, for the companies whose MENSAGEIRO is "M".
    std::function<std::shared_ptr<IImplementsEdoc>()> GerenciadorServidor;
    std::function<std::unique_ptr<IImplementsCCe>(const QString& Mensageiro)> CartaCorrecao;
    std::function<std::unique_ptr<IConsultaEventosNFe>()> EventosNFe;
};
// Installs the factories and returns those in use before.
TFabricasEdoc InstalaFabricasEdoc(TFabricasEdoc Fabricas);

// Installs factories for a scope.
class FabricasEdocScope {
public:
    explicit FabricasEdocScope(TFabricasEdoc f) : previous_(InstalaFabricasEdoc(std::move(f))) {}
    ~FabricasEdocScope() { InstalaFabricasEdoc(std::move(previous_)); }
    FabricasEdocScope(const FabricasEdocScope&) = delete;
    FabricasEdocScope& operator=(const FabricasEdocScope&) = delete;

private:
    TFabricasEdoc previous_;
};

// What the user reads when a function is not available yet.
extern const char* const MsgGerenciadorIndisponivel;
extern const char* const MsgGerenciadorServidorIndisponivel;
extern const char* const MsgCartaCorrecaoIndisponivel;
extern const char* const MsgEventosIndisponivel;

// ---- the tax authority's replies ----
// Readers of the XML replies of the national layouts into the reply records. Each walks the
// root's children in document order, compares element names exactly (a prefixed name does
// not match), lets the last occurrence of an element win, converts the date elements with
// ConverteDataHoraXML and puts the reply's lines into XML / Xml. A reply without a document
// element gives the empty record.
//
// Replies are outside input: a text that is not well-formed XML, one carrying a DTD (and
// with it any entity declaration), one nested too deep, or one larger than
// TamanhoMaximoRetornoXml raises ERetornoXml; no entity is expanded and nothing is fetched.
class ERetornoXml : public platform::data::DataError {
public:
    using DataError::DataError;
};
constexpr qsizetype TamanhoMaximoRetornoXml = platform::fiscal::TamanhoMaximoXml;

using U_NORVA::TRetornoManager;
using U_NORVA::TRetornoRecibo;
using U_NORVA::TRetEventos;

TRetornoManager LeRetornoStatusServico(const QString& Retorno);
TRetornoManager LeRetornoEnvio(const QString& Retorno);
TRetornoManager LeRetornoEventoCCe(const QString& Retorno);
TRetornoManager LeRetornoConsulta(const QString& Retorno);
// protNFe holds at least QuantidadeNotas entries, filled in the order of the reply's protNFe;
// a protocol beyond that count is appended rather than dropped.
TRetornoRecibo LeRetornoRecibo(const QString& Retorno, int QuantidadeNotas);
TRetornoManager LeRetornoCancelamento(const QString& Retorno);
TRetornoManager LeRetornoInutilizacao(const QString& Retorno);
// Raises "656 - Consumo Indevido" (a DataError) when the reply's status is 656.
TRetEventos LeRetornoEventos(const QString& Retorno);

// The situation letter of a status code: authorisation, cancellation and query replies.
QString RetornaSituacaoCStat(int CStat);
// The situation letter of a correction letter: "A" for 135, else "P".
QString RetornaSituacaoCCe(int CStat);
// "2024-03-05T14:07:09-03:00" gives "05/03/2024 14:07:09": positions of the first 19
// characters, the offset dropped and the time not adjusted.
QString ConverteDataHoraXML(const QString& DataHora);
// "yyyy-mm-ddThh:mm:ss" followed by the time zone when there is one.
QString FormataDataHoraEvento(const QDateTime& DataHora, const QString& FusoHorario);
// The state's time zone as an event carries it: -4 gives "-04:00", -3.5 "-03:30"; a text
// that is no number stays as it is; none at all is the national time, "-03:00".
QString fusoHorario(const QString& valor);
// The work file of a document named by its key in `pasta`: pasta/<chave><extensao>. The key
// must be digits only, so that the name stays inside the folder.
QString arquivoDaChave(const QString& chave, const QString& extensao, const QString& pasta);
// The text after the first Abertura (and the one character closing it) up to the next
// Fechamento: ExtraiValorTag(x, "<nProt", "</nProt"). Empty when either is missing.
QString ExtraiValorTag(const QString& Texto, const QString& Abertura, const QString& Fechamento);
// "Carta de Correção", "Cancelamento", "Encerramento" or empty; a code that is not an
// integer raises a ConversionError.
QString RetornaNomeEvento(const QString& CodigoEvento);

}  // namespace edoc_control
