// PathFind: the load's orders confirmed on their monitoring route, the trip's release asked
// for and queried, and a release reverted. The trip state follows each success (1 confirmed,
// 2 release asked for, 3 released, 0 reverted).

#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/json/OrderedJson.h"


#include <stdexcept>

namespace integrations {

using platform::data::Abort;
using platform::net::RestMethod;
using namespace platform::ui;

namespace {

// The reply's "status"; a reply without it is an error.
QString statusResposta(const QString& resposta)
{
    const auto d = platform::json::parseObject(resposta.toUtf8());
    const platform::json::Value* status = d ? d->find(QStringLiteral("status")) : nullptr;
    if (!status) throw std::runtime_error(QStringLiteral("Resposta sem status: %1").arg(resposta).toStdString());
    return status->toText();
}

// The reason of a failed step: the reply when there was one, else the error itself.
QString motivo(const platform::net::RestResponse& r, const std::exception& e)
{
    const QString resposta = r.contentText();
    return resposta.isEmpty() ? QString::fromUtf8(e.what()) : resposta;
}

}  // namespace

QString TF_IntegracaoMonitoramentoViagens::rotaId()
{
    if (!Q_Romaneio.Active() || Q_Romaneio.IsEmpty()) return QStringLiteral("0");
    return QString::number(qint64(Q_Romaneio.FieldByName("rota_monitoramento_id").AsFloat()));
}

bool TF_IntegracaoMonitoramentoViagens::ConfirmarCarregamento(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Carregamento dos Pedidos"), clBlack);
    preparaChamada(AIdAPI, ARecurso, QStringLiteral("confirmarCarregamento"));
    const QString endereco = restClient.BaseURL;
    platform::json::Array pois;
    QString idRota;
    Q_ValidaRotaMonitoramentoPOI.First();
    if (!Q_ValidaRotaMonitoramentoPOI.Eof())
        idRota = QString::number(qint64(Q_ValidaRotaMonitoramentoPOI.FieldByName("rota_monitoramento_id").AsFloat()));
    for (; !Q_ValidaRotaMonitoramentoPOI.Eof(); Q_ValidaRotaMonitoramentoPOI.Next())
        pois.append(Q_ValidaRotaMonitoramentoPOI.FieldByName("rota_monitoramento_poi").AsString());
    platform::json::Object carga;
    carga.insert(QStringLiteral("idRoute"), idRota);
    carga.insert(QStringLiteral("pois"), pois);
    const QByteArray corpo = "[" + carga.toJson() + "]";
    try {
        const QString resposta = executa(RestMethod::Post, endereco, corpo);
        if (restResponse.StatusCode != 200)
            throw std::runtime_error(QStringLiteral("HTTP %1").arg(restResponse.StatusCode).toStdString());
        vStatusCode = int(restResponse.StatusCode);
        gravaStatus(QStringLiteral("1"));
        exibirLog(QStringLiteral("Carregamento de Pedidos confirmado"), clGreen);
        GravaLogIntegracao(ARecurso, 0, QStringLiteral("Confirmação de Careregamento Concluído"), resposta, QString::fromUtf8(corpo),
                           numeroRomaneio(), vStatusCode, AIdAPI);
        return true;
    } catch (const Abort&) {
        throw;
    } catch (const std::exception& e) {
        registraFalha(QStringLiteral("confirmarCarregamento"), QString::fromUtf8(corpo), QStringLiteral("Confirmação de Careregamento Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Confirmação do Carregamento de Pedidos - ") + motivo(restResponse, e) +
                      QStringLiteral(", verique no console de integração"),
                  clRed);
        throw Abort();
    }
}

bool TF_IntegracaoMonitoramentoViagens::LiberarViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Liberação de Viagem"), clBlack);
    preparaChamada(AIdAPI, ARecurso, QStringLiteral("liberarViagem"));
    const QString endereco = QString(restClient.BaseURL).replace(QStringLiteral(":idRoute"), rotaId());
    try {
        const QString resposta = executa(RestMethod::Post, endereco, "{}");
        if (restResponse.StatusCode != 202)
            throw std::runtime_error(QStringLiteral("HTTP %1").arg(restResponse.StatusCode).toStdString());
        vStatusCode = int(restResponse.StatusCode);
        gravaStatus(QStringLiteral("2"));
        exibirLog(QStringLiteral("Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem foi Liberada pelo "
                                 "sistema de monitoramento"),
                  clHighlight);
        GravaLogIntegracao(ARecurso, 0, QStringLiteral("Liberação de Viagem Concluído"), resposta, endereco, numeroRomaneio(),
                           vStatusCode, AIdAPI);
        return true;
    } catch (const Abort&) {
        throw;
    } catch (const std::exception& e) {
        registraFalha(QStringLiteral("liberarViagem"), QStringLiteral("Apenas url: ") + endereco,
                      QStringLiteral("Liberação de Viagem Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Liberação da Viagem - ") + motivo(restResponse, e), clRed);
        throw Abort();
    }
}

bool TF_IntegracaoMonitoramentoViagens::ConsultarLiberacaoViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Consultando Liberação de Viagem"), clBlack);
    preparaChamada(AIdAPI, ARecurso, QStringLiteral("ConsultarLiberacaoViagem"));
    const QString endereco = QString(restClient.BaseURL).replace(QStringLiteral(":idRoute"), rotaId());
    try {
        const QString resposta = executa(RestMethod::Get, endereco, QByteArray());
        if (statusResposta(resposta) != QLatin1String("DONE")) {
            exibirLog(QStringLiteral("Processo de Liberação Viagem pendente no Pathfind"), clHighlight);
            return true;
        }
        vStatusCode = int(restResponse.StatusCode);
        gravaStatus(QStringLiteral("3"));
        exibirLog(QStringLiteral("Processo de Liberação de Viagem Concluído"), clGreen);
        GravaLogIntegracao(ARecurso, 0, QStringLiteral("Processo de Liberação de Viagem Concluído"), resposta, endereco,
                           numeroRomaneio(), vStatusCode, AIdAPI);
        return true;
    } catch (const Abort&) {
        throw;
    } catch (const std::exception& e) {
        registraFalha(QStringLiteral("ConsultarLiberacaoViagem"), QStringLiteral("Apenas url: ") + endereco,
                      QStringLiteral("Processo de Liberação de Viagem Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Liberação da Viagem - ") + motivo(restResponse, e), clRed);
        throw Abort();
    }
}

bool TF_IntegracaoMonitoramentoViagens::ReverterLiberacaoViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Cancelando Liberação de Viagem"), clBlack);
    preparaChamada(AIdAPI, ARecurso, QStringLiteral("ReverterLiberacaoViagem"));
    const QString endereco = QString(restClient.BaseURL).replace(QStringLiteral(":idRoute"), rotaId());
    try {
        const QString resposta = executa(RestMethod::Post, endereco, "{}");
        if (statusResposta(resposta) != QLatin1String("REVERTED")) {
            exibirLog(QStringLiteral("statuscode: ") + QString::number(restResponse.StatusCode) + QStringLiteral(" error: ") + resposta,
                      clRed);
            return true;
        }
        vStatusCode = int(restResponse.StatusCode);
        gravaStatus(QStringLiteral("0"));
        exibirLog(QStringLiteral("Liberação de Viagem Cancelada"), clGreen);
        GravaLogIntegracao(ARecurso, 0, QStringLiteral("Processo de Cancelamento da Liberação de Viagem Concluído"), resposta, endereco,
                           numeroRomaneio(), vStatusCode, AIdAPI);
        return true;
    } catch (const Abort&) {
        throw;
    } catch (const std::exception& e) {
        registraFalha(QStringLiteral("ReverterLiberacaoViagem"), QStringLiteral("Apenas url: ") + endereco,
                      QStringLiteral("Processo de Cancelamento da Liberação de Viagem Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Cancelamento da Liberação da Viagem - ") + motivo(restResponse, e), clRed);
        return false;
    }
}

}  // namespace integrations
