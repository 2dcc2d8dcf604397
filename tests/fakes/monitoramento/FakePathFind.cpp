/*
 * Answers the login, loading and release calls of a route service from sets of route ids held in
 * memory. The test fills those sets through rota() and libera(), and atende(), handed to the HTTP
 * server as its handler, reads and changes them under the mutex m_. A route has to be made known
 * before a call can name it, and its release stays pending until it is granted.
 */
#include "fakes/monitoramento/FakePathFind.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace fakes::pathfind {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

FakePathFind::FakePathFind(QString operador, QString usuario, QString uuid, const fakes::rest::CertificadoServidor* tls)
    : operador_(std::move(operador)), usuario_(std::move(usuario)), uuid_(std::move(uuid))
{
    // The handler keeps this, so the object must stay where it was built. servidor_ is the last
    // member declared and so is destroyed first, before the sets and the mutex the handler uses.
    auto tratador = [this](const Requisicao& r) { return atende(r); };
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(tratador, *tls)
                    : std::make_unique<fakes::rest::FakeRestServer>(tratador);
}

void FakePathFind::rota(const QString& id)
{
    std::lock_guard l(m_);
    rotas_.insert(id);
}

void FakePathFind::libera(const QString& id)
{
    std::lock_guard l(m_);
    liberadas_.insert(id);
}

void FakePathFind::recusaTokens(bool recusa)
{
    std::lock_guard l(m_);
    recusaTokens_ = recusa;
}

Resposta FakePathFind::atende(const Requisicao& r)
{
    const QString caminho = QString::fromUtf8(r.caminho);
    // The login is answered without the mutex: it reads only the credentials and token_, which
    // stay as they were set at construction.
    if (caminho == QLatin1String("/auth")) {
        if (r.metodo != "POST" || !r.cabecalho("Content-Type").startsWith("application/json")) return Resposta{415, R"({"message":"type"})"};
        const QJsonObject o = QJsonDocument::fromJson(r.corpo).object();
        if (o.value("operationCode").toString() != operador_ || o.value("userCode").toString() != usuario_ ||
            o.value("uuid").toString() != uuid_)
            return Resposta{401, R"({"message":"Credenciais inválidas"})"};
        return Resposta{200, R"({"token":")" + token_ + R"(","expiresIn":7200})"};
    }
    std::lock_guard l(m_);
    if (r.bearer() != token_ || recusaTokens_) return Resposta{401, R"({"message":"Token inválido"})"};
    if (caminho == QLatin1String("/routes/loading")) {
        if (r.metodo != "POST") return Resposta{405, R"({"message":"method"})"};
        const QJsonDocument d = QJsonDocument::fromJson(r.corpo);
        // Exactly one route per call: an array of two, or a bare object, becomes an empty object
        // here and falls to the 400 below.
        const QJsonObject o = d.isArray() && d.array().size() == 1 ? d.array().at(0).toObject() : QJsonObject();
        if (!o.value("idRoute").isString() || !o.value("pois").isArray() || o.value("pois").toArray().isEmpty())
            return Resposta{400, R"({"message":"Corpo inválido"})"};
        if (!rotas_.contains(o.value("idRoute").toString())) return Resposta{404, R"({"message":"Rota não encontrada"})"};
        return Resposta{200, R"({"message":"Carregamento confirmado"})"};
    }
    static const QRegularExpression rota(QStringLiteral("^/routes/([^/]+)/(release|revert)$"));
    const auto m = rota.match(caminho);
    if (!m.hasMatch()) return Resposta{404, R"({"message":"Recurso inexistente"})"};
    const QString id = m.captured(1);
    if (!rotas_.contains(id)) return Resposta{404, R"({"message":"Rota não encontrada"})"};
    if (m.captured(2) == QLatin1String("release")) {
        if (r.metodo == "POST") {
            pedidas_.insert(id);
            return Resposta{202, R"({"status":"PENDING"})"};
        }
        if (r.metodo != "GET") return Resposta{405, R"({"message":"method"})"};
        return Resposta{200, liberadas_.contains(id) ? R"({"status":"DONE"})" : R"({"status":"PENDING"})"};
    }
    if (r.metodo != "POST") return Resposta{405, R"({"message":"method"})"};
    // A revert before the grant is still a 200; only the status in the body tells the caller that
    // nothing was undone.
    if (!liberadas_.contains(id)) return Resposta{200, R"({"status":"NOT_RELEASED","message":"Viagem não liberada"})"};
    // The grant is withdrawn but the route stays in rotas_, so the next query says PENDING until
    // libera() is called again.
    liberadas_.remove(id);
    pedidas_.remove(id);
    return Resposta{200, R"({"status":"REVERTED"})"};
}

}  // namespace fakes::pathfind
