#pragma once
// The stand-in card acquirer's payment-link checkout, under "/api/" on loopback:
//   POST   token                      Basic client id and secret -> an OAuth2 bearer token
//   POST   links, PUT/GET/DELETE links/<id>   the payment link of an order
//   GET    links/<id>/payments        the payment made through the link (404 without a body
//                                     once the link expired and is gone)
//   GET    orders/<orderNumber>       the checkout order's payment
//   PUT    orders/<n>/capture[?amount=cents], orders/<n>/void   capture or void it
// Every call but the token needs a bearer token the fake issued and has not revoked (401
// otherwise). A link's outcome (pending, paid, refused, expired) is set by the test. Scripted
// replies (401, 500, a malformed body, a late reply) come from FakeRestServer.

#include "fakes/rest/FakeRestServer.h"

#include <QMap>
#include <QSet>

namespace fakes::checkout {

// Autorizado: the card authorised, the capture still to come.
enum class Desfecho { Pendente, Pago, Autorizado, Recusado, Expirado };

class FakeCheckout {
public:
    // With a certificate it speaks https only.
    FakeCheckout(QString clientId, QString clientSecret, const fakes::rest::CertificadoServidor* tls = nullptr);

    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    QString url() const { return servidor_->url() + QStringLiteral("/api"); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }

    void desfecho(const QString& idLink, Desfecho d);
    // The status the next captures answer with (2 captured; 1, 3, 4, 5, 6 or 8 for a refusal).
    void statusCaptura(int status);
    void validadeToken(int segundos);
    // Every token issued so far stops being accepted.
    void revogaTokens();
    // A token accepted from now on, as if issued earlier.
    QString emiteToken();
    int tokensEmitidos() const;
    QString ultimoToken() const;

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r);

    struct Link {
        QString id;
        qint64 preco = 0;
        QString orderNumber;
        Desfecho desfecho = Desfecho::Pendente;
    };

    QString clientId_, clientSecret_;
    mutable std::mutex m_;
    QSet<QByteArray> tokens_;
    QByteArray ultimoToken_;
    int emitidos_ = 0;
    int validade_ = 1200;
    int statusCaptura_ = 2;
    int proximoLink_ = 1;
    QMap<QString, Link> links_;
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
};

}  // namespace fakes::checkout
