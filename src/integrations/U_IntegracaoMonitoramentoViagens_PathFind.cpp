// PathFind: the load's orders confirmed on their monitoring route, the trip's release asked
// for and queried, and a release reverted. The trip state follows each success (1 confirmed,
// 2 release asked for, 3 released, 0 reverted).

#include "integrations/ChamadaMonitoramento.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/json/OrderedJson.h"


#include <stdexcept>

namespace integrations {

using platform::net::RestMethod;
using namespace platform::ui;

namespace {

// The reply's "status"; a reply without it is an error.
QString statusResposta(const QString& resposta)
{
    // A body that does not parse as a JSON object and an object without "status" both leave the
    // pointer null, so they end in the same throw below and the caller never compares a missing
    // value.
    const auto d = platform::json::parseObject(resposta.toUtf8());
    const platform::json::Value* status = d ? d->find(QStringLiteral("status")) : nullptr;
    // The error carries the whole reply, so a page or text sent in place of JSON can be read from
    // the message. It is thrown from inside the acceptance test of the two methods that read a
    // status from the body.
    if (!status) throw std::runtime_error(QStringLiteral("Resposta sem status: %1").arg(resposta).toStdString());
    return status->toText();
}

}  // namespace

// Gives the text put in place of ":idRoute". A closed or empty Q_Romaneio gives "0" instead of
// reading a field without a row. The cast to qint64 matters: a double of 1234567 printed directly
// by QString::number would come out as "1.23457e+06", while the integer gives "1234567".
QString TF_IntegracaoMonitoramentoViagens::rotaId()
{
    if (!Q_Romaneio.Active() || Q_Romaneio.IsEmpty()) return QStringLiteral("0");
    return QString::number(qint64(Q_Romaneio.FieldByName("rota_monitoramento_id").AsFloat()));
}

// Sends one object holding the route and its points, read from Q_ValidaRotaMonitoramentoPOI. This
// method positions that query but does not open it, so it has to be open for the right load
// beforehand.
bool TF_IntegracaoMonitoramentoViagens::ConfirmarCarregamento(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Carregamento dos Pedidos"), clBlack);
    preparaChamada(AIdAPI, ARecurso, QStringLiteral("confirmarCarregamento"));
    platform::json::Array pois;
    QString idRota;
    Q_ValidaRotaMonitoramentoPOI.First();
    // The route id comes from the first row alone, so the rows are expected to belong to one
    // route. The Eof test keeps an empty list from being read as a row.
    if (!Q_ValidaRotaMonitoramentoPOI.Eof())
        idRota = QString::number(qint64(Q_ValidaRotaMonitoramentoPOI.FieldByName("rota_monitoramento_id").AsFloat()));
    // The loop has no First of its own: it goes on from the row that gave the route id, so that
    // row's point is in the list too. Points are added as text, not as numbers.
    for (; !Q_ValidaRotaMonitoramentoPOI.Eof(); Q_ValidaRotaMonitoramentoPOI.Next())
        pois.append(Q_ValidaRotaMonitoramentoPOI.FieldByName("rota_monitoramento_poi").AsString());
    platform::json::Object carga;
    carga.insert(QStringLiteral("idRoute"), idRota);
    carga.insert(QStringLiteral("pois"), pois);
    // The service gets an array with a single object, hence the brackets around it: route 512 with
    // points 7 and 9 goes out as [{"idRoute":"512","pois":["7","9"]}]. Exactly 200 counts as
    // accepted; another 2xx code does not.
    return chama({.nome = QStringLiteral("confirmarCarregamento"),
                  .endereco = restClient.BaseURL,
                  .corpo = "[" + carga.toJson() + "]",
                  .aceito = [](const platform::net::RestResponse& r, const QString&) { return r.StatusCode == 200; },
                  .semSucesso = Chamada::SemSucesso::Falha,
                  .aceita = [this](const QString&) { gravaStatus(QStringLiteral("1")); },
                  .feito = QStringLiteral("Carregamento de Pedidos confirmado"),
                  .identificadorLog = QStringLiteral("Confirmação de Careregamento Concluído"),
                  .identificador = numeroRomaneio(),
                  .pendente = QStringLiteral("Confirmação de Careregamento Pendente"),
                  .falha = QStringLiteral("Atenção! Falha na Confirmação do Carregamento de Pedidos - "),
                  .depoisDaFalha = Chamada::DepoisDaFalha::Encerra},
                 AIdAPI, ARecurso);
}

// The trip's release steps: the route's id in the address, the address itself on the log.
bool TF_IntegracaoMonitoramentoViagens::LiberarViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Liberação de Viagem"), clBlack);
    preparaChamada(AIdAPI, ARecurso, QStringLiteral("liberarViagem"));
    // QString::replace changes the string it is called on, so it works on a copy and
    // restClient.BaseURL keeps its placeholder. With route 512 the ":idRoute" part becomes "512".
    const QString endereco = QString(restClient.BaseURL).replace(QStringLiteral(":idRoute"), rotaId());
    // Acceptance is 202, which in HTTP means taken in but not yet carried out. That is why the
    // state becomes 2 and not 3, and why the message sends the user to a later check, the one made
    // by ConsultarLiberacaoViagem.
    return chama({.nome = QStringLiteral("liberarViagem"),
                  .endereco = endereco,
                  .corpo = "{}",
                  .aceito = [](const platform::net::RestResponse& r, const QString&) { return r.StatusCode == 202; },
                  .semSucesso = Chamada::SemSucesso::Falha,
                  .aceita = [this](const QString&) { gravaStatus(QStringLiteral("2")); },
                  .feito = QStringLiteral("Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem foi Liberada pelo "
                                          "sistema de monitoramento"),
                  .corFeito = clHighlight,
                  .identificadorLog = QStringLiteral("Liberação de Viagem Concluído"),
                  .identificador = numeroRomaneio(),
                  .envioLog = endereco,
                  .envioFalha = QStringLiteral("Apenas url: ") + endereco,
                  .pendente = QStringLiteral("Liberação de Viagem Pendente"),
                  .falha = QStringLiteral("Atenção! Falha na Liberação da Viagem - "),
                  .conselho = QString(),
                  .depoisDaFalha = Chamada::DepoisDaFalha::Encerra},
                 AIdAPI, ARecurso);
}

// Second half of the release: LiberarViagem asks, this method reads the outcome and moves the trip
// to 3. It can be repeated while the release is pending, since an answer other than "DONE" writes
// no state.
bool TF_IntegracaoMonitoramentoViagens::ConsultarLiberacaoViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Consultando Liberação de Viagem"), clBlack);
    preparaChamada(AIdAPI, ARecurso, QStringLiteral("ConsultarLiberacaoViagem"));
    const QString endereco = QString(restClient.BaseURL).replace(QStringLiteral(":idRoute"), rotaId());
    // The test looks at the body's status and not at the HTTP code. A status other than "DONE" is
    // reported through the `ausente` text as still pending, whereas a reply without a status
    // throws in statusResposta.
    return chama({.nome = QStringLiteral("ConsultarLiberacaoViagem"),
                  .metodo = RestMethod::Get,
                  .endereco = endereco,
                  .aceito = [](const platform::net::RestResponse&, const QString& r) { return statusResposta(r) == QLatin1String("DONE"); },
                  .semSucesso = Chamada::SemSucesso::Ausente,
                  .ausente = QStringLiteral("Processo de Liberação Viagem pendente no Pathfind"),
                  .aceita = [this](const QString&) { gravaStatus(QStringLiteral("3")); },
                  .feito = QStringLiteral("Processo de Liberação de Viagem Concluído"),
                  .identificadorLog = QStringLiteral("Processo de Liberação de Viagem Concluído"),
                  .identificador = numeroRomaneio(),
                  .envioLog = endereco,
                  .envioFalha = QStringLiteral("Apenas url: ") + endereco,
                  .pendente = QStringLiteral("Processo de Liberação de Viagem Pendente"),
                  .falha = QStringLiteral("Atenção! Falha na Liberação da Viagem - "),
                  .conselho = QString(),
                  .depoisDaFalha = Chamada::DepoisDaFalha::Encerra},
                 AIdAPI, ARecurso);
}

// Puts the trip back to state 0 once the reply's status reads "REVERTED". The comparison is case
// sensitive, so "reverted" would be taken as a refusal.
bool TF_IntegracaoMonitoramentoViagens::ReverterLiberacaoViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Cancelando Liberação de Viagem"), clBlack);
    preparaChamada(AIdAPI, ARecurso, QStringLiteral("ReverterLiberacaoViagem"));
    const QString endereco = QString(restClient.BaseURL).replace(QStringLiteral(":idRoute"), rotaId());
    return chama({.nome = QStringLiteral("ReverterLiberacaoViagem"),
                  .endereco = endereco,
                  .corpo = "{}",
                  .aceito = [](const platform::net::RestResponse&, const QString& r) { return statusResposta(r) == QLatin1String("REVERTED"); },
                  .textoRecusa = [this](const QString& r) {
                      // The code is read from restResponse when this lambda runs, after the reply
                      // has come, not when the call is described. A refusal can arrive with an
                      // ordinary HTTP code, so the line shows both the code and the body.
                      return QStringLiteral("statuscode: ") + QString::number(restResponse.StatusCode) + QStringLiteral(" error: ") + r;
                  },
                  .aceita = [this](const QString&) { gravaStatus(QStringLiteral("0")); },
                  .feito = QStringLiteral("Liberação de Viagem Cancelada"),
                  .identificadorLog = QStringLiteral("Processo de Cancelamento da Liberação de Viagem Concluído"),
                  .identificador = numeroRomaneio(),
                  .envioLog = endereco,
                  .envioFalha = QStringLiteral("Apenas url: ") + endereco,
                  .pendente = QStringLiteral("Processo de Cancelamento da Liberação de Viagem Pendente"),
                  .falha = QStringLiteral("Atenção! Falha no Cancelamento da Liberação da Viagem - "),
                  .conselho = QString()},
                 AIdAPI, ARecurso);
}

}  // namespace integrations
