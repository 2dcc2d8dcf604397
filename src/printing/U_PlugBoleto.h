#pragma once
// The client of the outside boleto registration service: registers receivable titles as
// boletos (one title per request), records each exchange in the service history, and has
// the service render each registered title's PDF, which is stored as the title's boleto.
//
// Settings (environment first, else the [PlugBoleto] section of the settings file named by
// NORVA_SETTINGS_FILE, else norva.ini beside the program):
//   NORVA_PLUGBOLETO_API_PRODUCAO / ApiProducao, NORVA_PLUGBOLETO_API_HOMOLOGACAO /
//   ApiHomologacao, NORVA_PLUGBOLETO_IMPRESSAO_PRODUCAO / ImpressaoProducao,
//   NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO / ImpressaoHomologacao: the four base addresses;
//   NORVA_PLUGBOLETO_CNPJ_SH / CnpjSoftwareHouse, NORVA_PLUGBOLETO_TOKEN_SH / TokenSoftwareHouse:
//   the software house's credentials; NORVA_PLUGBOLETO_CA_BUNDLE / CaBundle: the
//   authorities the service's TLS certificate is checked against (the system's when empty);
//   NORVA_PLUGBOLETO_TEMPO_LIMITE / TempoLimite (ms, 30000): every request's time-out;
//   NORVA_PLUGBOLETO_PAUSA_IMPRESSAO / PausaImpressao (ms, 100): the wait before each try of
//   the PDF fetch; NORVA_PLUGBOLETO_TENTATIVAS_PDF / TentativasPdf (5): how many tries the
//   fetch makes before the PDF counts as not ready; NORVA_PLUGBOLETO_PAUSA_INCLUSAO /
//   PausaInclusao (ms, 150): the managers' wait between inclusion and print;
//   NORVA_PLUGBOLETO_RESERVA / Reserva (ms, 600000): how long a run's mark on a title it is
//   registering keeps other runs off it (a mark outlives a run that stopped).
// The beneficiary's CNPJ comes from each dataset; a dataset without one is refused. The
// credentials travel in the request headers only: the history keeps bodies, addresses and
// replies, never a header, and the token is masked wherever a reply repeats it. Each title
// goes to the environment of its own account (`conta_homologada`).

#include "platform/net/HttpClient.h"
#include "platform/ui/Color.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform::data {
class DataSet;
class Query;
}

namespace printing {

class TServicosPlugBoleto {
public:
    QString Producao() const { return FProducao; }
    void setProducao(const QString& v) { FProducao = v; }

    QString IncluiServicoBoleto() const;
    QString ConsultaBoleto() const;
    QString SolicitandoPDF() const;
    QString ProtocoloPDF() const;
    QString DescartaServicoBoleto() const;

private:
    bool producao() const { return FProducao == QLatin1String("1"); }
    QString api() const;
    QString impressao() const;
    QString FProducao;
};

struct TDadosBoleto {
    double sequencialTitulo = 0;
    double valorBoleto = 0;
    QString nomeArquivo;
    QString origem;
    QString justificativa;
    QByteArray arquivoBoleto;
};

struct tLogBoleto {
    double sequencial_ttulo_receber = 0;
    QString json_envio;
    QString json_retorno;
    QString resultado;
    QString mensagem;
};

// A progress line (colour, bold unless black); empty when the caller has no progress box.
using LogBoleto = std::function<void(const QString& texto, platform::ui::Color cor)>;

// The service's replies as read, pure functions of the reply's bytes (a reply that is not
// what the service sends raises data::DataError).
struct RespostaInclusao {
    bool sucesso = false;   // "_dados"."_sucesso" is a non-empty array
    QString id;             // of the success, or of the failure that names an earlier one
    QString erro;           // the failure's error list, braces removed
};
RespostaInclusao LeRespostaInclusao(const QByteArray& corpo);
struct RespostaConsulta {
    bool encontrado = false;   // "_dados" holds the boleto
    QString situacao;          // upper-cased
    QString motivo;
};
RespostaConsulta LeRespostaConsulta(const QByteArray& corpo);
struct RespostaImpressao {
    bool falha = false;
    bool processando = false;
    QString protocolo;
};
RespostaImpressao LeRespostaImpressao(const QByteArray& corpo);
// Whether a body is a PDF file (its header), not an error page or a JSON reply.
bool CorpoEPdf(const QByteArray& corpo);
// A value from a reply as one percent-encoded path segment or query value; an empty value or
// a dot segment is refused.
QString SegmentoUrl(const QString& valor);
// The text with every occurrence of the secret masked.
QString MascaraSegredo(QString texto, const QString& segredo);

// An HTTP client of the service with its headers; a status outside 2xx is raised as
// ErroStatusPlugBoleto.
class ClientePlugBoleto {
public:
    explicit ClientePlugBoleto(platform::data::DataSet& dados);
    QByteArray Get(const QString& url);
    QByteArray Post(const QString& url, const QString& corpo);
    const platform::net::Headers& cabecalhos() const { return cabecalhos_; }
    // A reply or message with the software house's token masked, for the history.
    QString semSegredo(const QString& texto) const { return MascaraSegredo(texto, token_); }

private:
    QByteArray envia(const QByteArray& metodo, const QString& url, const QByteArray& corpo);
    platform::net::HttpClient http_;
    platform::net::Headers cabecalhos_;
    QString token_;
};

class ErroStatusPlugBoleto : public std::runtime_error {
public:
    ErroStatusPlugBoleto(long status, QByteArray corpo);
    long status() const { return status_; }
    const QByteArray& corpo() const { return corpo_; }

private:
    long status_;
    QByteArray corpo_;
};

std::unique_ptr<ClientePlugBoleto> CriaClienteHTTPBoleto(platform::data::DataSet& dados);
void IncluiBoletos(platform::data::Query& titulos, platform::data::DataSet& observacao, const LogBoleto& log);
void ImprimeBoletos(platform::data::DataSet& titulos, const QString& origem, const QString& modulo,
                    const QString& justificativa);
QString MontaJsonBoleto(platform::data::DataSet& titulos, platform::data::DataSet& observacao);
QString MontaJsonImpressao(platform::data::DataSet& titulos, const QString& idIntegracao);
void GravaHistoricoPlugBoleto(const tLogBoleto& log, double sequencialTitulo);
void AtualizaIntegracaoTitulo(const QString& idIntegracao, int sequencialTitulo, const QString& tipoRemessa);
QString TipoRemessaConta(double contaCorrente);
// Marks a title without a boleto at the service as being registered by this run; false when
// it is linked already or another run's mark is younger than NORVA_PLUGBOLETO_RESERVA /
// Reserva (ms, 600000).
bool ReservaTituloRegistro(double sequencialTitulo);
void LiberaTituloRegistro(double sequencialTitulo);
void DescartaBoleto(platform::data::DataSet& dados, const QString& idIntegracao);
bool BoletoSemRegistro(double sequencialTitulo);
void GravaBoletoTitulo(const TDadosBoleto& dados, const QString& origem, const QString& justificativa);
// Stores the boleto unless the title has one already.
void GravaBoletoSemRegistro(const TDadosBoleto& dados, const QString& origem, const QString& justificativa);
// The managers' wait between inclusion and print, in milliseconds.
int PausaInclusaoPlugBoleto();

// The managers' title query of the titles of the outgoing notes under key 9 (the boleto
// form's selection with what the service needs besides); open with OPCAO_VALOR and DATA_BASE.
QString textoTitulosRegistro();
// Its observation query: the free instruction text of the current title's account or bank,
// reopened for every title of the title query.
void preparaObservacaoRegistro(platform::data::Query& observacao, platform::data::DataSet& titulos);
// Its print query: the titles of the title query under key 12.
void preparaImpressaoRegistro(platform::data::Query& impressao, platform::data::DataSet& titulos);

}  // namespace printing
