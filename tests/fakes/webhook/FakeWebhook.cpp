/*
 * Turns the scripted REST server into a webhook receiver. The constructor gives it a fixed 200
 * answer and installs recusa as its gatekeeper, which checks credentials, method, content type and
 * JSON body in that order. The first failed check decides the answer; an empty optional means
 * there is nothing to object to.
 */
#include "fakes/webhook/FakeWebhook.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace fakes::webhook {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

FakeWebhook::FakeWebhook(QString usuario, QString senha)
    : usuario_(std::move(usuario)), senha_(std::move(senha)),
      servidor_([](const Requisicao&) { return Resposta{200, R"({"status": "OK", "message": "Documento recebido"})"}; })
{
    servidor_.porteiro([this](const Requisicao& r) { return recusa(r); });
}

std::optional<Resposta> FakeWebhook::recusa(const Requisicao& r) const
{
    const auto credenciais = r.basic();
    if (!credenciais || credenciais->first != usuario_ || credenciais->second != senha_) return Resposta::naoAutorizado();
    if (r.metodo != "POST" && r.metodo != "PUT" && r.metodo != "DELETE") return Resposta{405, R"({"error":"method"})"};
    // With case and spaces gone, "Application/JSON; charset=UTF-8" becomes
    // "application/json;charset=utf-8" and passes; another charset or parameter gets 415.
    const QByteArray tipo = r.cabecalho("Content-Type").toLower().replace(' ', "");
    if (tipo != "application/json" && tipo != "application/json;charset=utf-8") return Resposta{415, R"({"error":"type"})"};
    const auto invalido = [](const char* motivo) {
        return Resposta{400, QByteArray(R"({"status": "ERRO", "message": ")") + motivo + "\"}"};
    };
    QJsonParseError erro;
    const QJsonDocument d = QJsonDocument::fromJson(r.corpo, &erro);
    // A top-level array parses without error, so the object check is needed as well.
    if (erro.error != QJsonParseError::NoError || !d.isObject()) return invalido("Documento JSON invalido");
    // The document's head: what it is, the operation, the integration's numeric id.
    const QJsonObject o = d.object();
    if (!o.value("documento").isString() || o.value("documento").toString().isEmpty()) return invalido("documento obrigatorio");
    static const QStringList operacoes{"insert", "update", "delete"};
    if (!operacoes.contains(o.value("operacao").toString())) return invalido("operacao invalida");
    // Quotes make it a string: 12 passes, "12" or a missing key gets 400.
    if (!o.value("id_integracao").isDouble()) return invalido("id_integracao numerico obrigatorio");
    if (o.contains("dados") && !o.value("dados").isObject()) return invalido("dados deve ser um objeto");
    return std::nullopt;
}

}  // namespace fakes::webhook
