#include "fakes/webhook/FakeWebhook.h"

#include <QJsonDocument>

namespace fakes::webhook {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

FakeWebhook::FakeWebhook(QString usuario, QString senha)
    : usuario_(std::move(usuario)), senha_(std::move(senha)), servidor_([this](const Requisicao& r) { return atende(r); })
{
}

Resposta FakeWebhook::atende(const Requisicao& r) const
{
    const auto credenciais = r.basic();
    if (!credenciais || credenciais->first != usuario_ || credenciais->second != senha_) return Resposta::naoAutorizado();
    if (r.metodo != "POST" && r.metodo != "PUT" && r.metodo != "DELETE") return Resposta{405, R"({"error":"method"})"};
    if (!r.cabecalho("Content-Type").startsWith("application/json")) return Resposta{415, R"({"error":"type"})"};
    QJsonParseError erro;
    QJsonDocument::fromJson(r.corpo, &erro);
    if (erro.error != QJsonParseError::NoError)
        return Resposta{400, R"({"status": "ERRO", "message": "Documento JSON invalido"})"};
    return Resposta{200, R"({"status": "OK", "message": "Documento recebido"})"};
}

}  // namespace fakes::webhook
