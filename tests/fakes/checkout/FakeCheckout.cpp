/*
 * Routes each request by the parts of its path after "/api/" and answers from links_, the one
 * store behind both links and orders. The token route is tried first; the others need an accepted
 * bearer token and a JSON content type. The client creates a link, the test sets its outcome, and
 * the first payments query that finds it paid, authorised or refused gives it an order number,
 * which the orders routes look up. The mutex guards this state between the handler and the test's
 * methods.
 */
#include "fakes/checkout/FakeCheckout.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace fakes::checkout {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

FakeCheckout::FakeCheckout(QString clientId, QString clientSecret, const fakes::rest::CertificadoServidor* tls)
    : clientId_(std::move(clientId)), clientSecret_(std::move(clientSecret))
{
    auto h = [this](const Requisicao& r) { return atende(r); };
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(h, *tls) : std::make_unique<fakes::rest::FakeRestServer>(h);
}

// Call it with the id of a link already created: operator[] on an unknown id adds an entry with an
// empty id and price 0.
void FakeCheckout::desfecho(const QString& idLink, Desfecho d)
{
    std::lock_guard<std::mutex> l(m_);
    links_[idLink].desfecho = d;
}

void FakeCheckout::statusCaptura(int status)
{
    std::lock_guard<std::mutex> l(m_);
    statusCaptura_ = status;
}

// Changes only the expires_in value reported with new tokens; the handler measures no age, and a
// token stays accepted until revogaTokens().
void FakeCheckout::validadeToken(int segundos)
{
    std::lock_guard<std::mutex> l(m_);
    validade_ = segundos;
}

void FakeCheckout::revogaTokens()
{
    std::lock_guard<std::mutex> l(m_);
    tokens_.clear();
}

// Leaves the counter and ultimoToken_ alone, so those keep reporting only what the token route
// issued.
QString FakeCheckout::emiteToken()
{
    std::lock_guard<std::mutex> l(m_);
    const QByteArray t = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    tokens_.insert(t);
    return QString::fromLatin1(t);
}

int FakeCheckout::tokensEmitidos() const
{
    std::lock_guard<std::mutex> l(m_);
    return emitidos_;
}

QString FakeCheckout::ultimoToken() const
{
    std::lock_guard<std::mutex> l(m_);
    return QString::fromLatin1(ultimoToken_);
}

namespace {

Resposta json(int status, const QJsonObject& o) { return Resposta{status, QJsonDocument(o).toJson(QJsonDocument::Compact)}; }

QString agoraIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

}  // namespace

Resposta FakeCheckout::atende(const Requisicao& r)
{
    std::lock_guard<std::mutex> l(m_);
    QByteArray caminho = r.caminho;
    if (!caminho.startsWith("/api/")) return Resposta{404, {}};
    // "/api/links/L1/payments" splits into links, L1 and payments. Splitting gives at least one
    // part, possibly empty, so partes[0] can be read unchecked.
    const QList<QByteArray> partes = caminho.mid(5).split('/');

    if (partes.size() == 1 && partes[0] == "token") {
        const auto c = r.basic();
        if (r.metodo != "POST" || !c || c->first != clientId_ || c->second != clientSecret_)
            return Resposta::naoAutorizado();
        ultimoToken_ = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        tokens_.insert(ultimoToken_);
        ++emitidos_;
        return json(201, {{"access_token", QString::fromLatin1(ultimoToken_)}, {"token_type", "bearer"}, {"expires_in", validade_}});
    }
    if (!tokens_.contains(r.bearer())) return Resposta::naoAutorizado();
    // Asked of every call past the token route, GET and DELETE without a body included.
    if (!r.cabecalho("Content-Type").startsWith("application/json")) return Resposta{415, {}};
    QJsonParseError erro{};
    // An empty body counts as an empty object and leaves erro at NoError; valid JSON that is not
    // an object also becomes an empty one.
    const QJsonObject corpo = r.corpo.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(r.corpo, &erro).object();
    if (erro.error != QJsonParseError::NoError) return Resposta{400, R"({"message":"invalid json"})"};

    auto respostaLink = [&](const Link& k) {
        return json(200, {{"id", k.id}, {"shortUrl", "https://pay.example/" + k.id}, {"price", double(k.preco)},
                          {"expirationDate", QDateTime::currentDateTimeUtc().addDays(10).toString(Qt::ISODate)}});
    };
    if (partes[0] == "links") {
        if (partes.size() == 1 && r.metodo == "POST") {
            for (const char* campo : {"Type", "name", "description", "price", "weight", "shipping", "SoftDescriptor"})
                if (!corpo.contains(QLatin1String(campo))) return Resposta{400, R"({"message":"missing field"})"};
            Link k;
            k.id = QStringLiteral("L%1").arg(proximoLink_++);
            // The price is expected as a JSON string: "1500" gives 1500, while a JSON number or
            // text that is no integer gives 0.
            k.preco = corpo.value("price").toString().toLongLong();
            links_[k.id] = k;
            return respostaLink(k);
        }
        if (partes.size() < 2 || !links_.contains(QString::fromLatin1(partes[1]))) return Resposta{404, {}};
        // A reference into the map, so the order number and price set below persist.
        Link& k = links_[QString::fromLatin1(partes[1])];
        if (partes.size() == 3 && partes[2] == "payments" && r.metodo == "GET") {
            if (k.desfecho == Desfecho::Expirado) return Resposta{404, {}};
            QJsonArray orders;
            if (k.desfecho != Desfecho::Pendente) {
                // Assigned on the first payments query that finds such an outcome, L7 giving O7X,
                // and kept even if the outcome changes. Until then the orders routes do not know
                // this number.
                if (k.orderNumber.isEmpty()) k.orderNumber = "O" + k.id.mid(1) + "X";
                const QString status = k.desfecho == Desfecho::Pago        ? "PAID"
                                       : k.desfecho == Desfecho::Autorizado ? "AUTHORIZED"
                                                                            : "DENIED";
                orders.append(QJsonObject{{"orderNumber", k.orderNumber},
                                          {"payment", QJsonObject{{"createdDate", agoraIso()}, {"status", status},
                                                                  {"price", double(k.preco)}}}});
            }
            return json(200, {{"productId", k.id}, {"orders", orders}});
        }
        if (partes.size() != 2) return Resposta{404, {}};
        if (r.metodo == "GET") return respostaLink(k);
        if (r.metodo == "PUT") {
            k.preco = corpo.value("price").toString().toLongLong();
            return respostaLink(k);
        }
        if (r.metodo == "DELETE") {
            // The link's order goes with it, since orders are found by searching the links.
            links_.remove(k.id);
            return Resposta{204, {}};
        }
        return Resposta{405, {}};
    }
    if (partes[0] == "orders" && partes.size() >= 2) {
        const QString numero = QString::fromLatin1(partes[1]);
        const Link* k = nullptr;
        for (const Link& x : links_)
            if (x.orderNumber == numero) k = &x;
        if (!k) return Resposta{404, {}};
        if (partes.size() == 2 && r.metodo == "GET") {
            // Unlike the payments list, this can report PENDING: the outcome may have been set
            // back to pending, or to expired, after the number was given.
            const QString status = k->desfecho == Desfecho::Pago         ? "PAID"
                                   : k->desfecho == Desfecho::Autorizado ? "AUTHORIZED"
                                   : k->desfecho == Desfecho::Recusado   ? "DENIED"
                                                                         : "PENDING";
            return json(200, {{"orderNumber", numero},
                              {"cart", QJsonObject{{"items", QJsonArray{QJsonObject{{"unitPrice", double(k->preco)}}}}}},
                              {"payment", QJsonObject{{"createdDate", agoraIso()}, {"finishedDate", agoraIso()},
                                                      {"status", status}, {"authorizationCode", "AUT123"},
                                                      {"brand", "Visa"}}}});
        }
        // Capture and void answer without changing the link: a later GET of the order still
        // reports the status its outcome gives.
        if (partes.size() == 3 && r.metodo == "PUT" && partes[2] == "capture") return json(200, {{"status", statusCaptura_}});
        if (partes.size() == 3 && r.metodo == "PUT" && partes[2] == "void") return json(200, {{"status", 5}});
    }
    return Resposta{404, {}};
}

}  // namespace fakes::checkout
