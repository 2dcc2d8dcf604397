#pragma once
// The stand-in PathFind service: a token for the configured operator, user and uuid
// (POST /auth), the loading of a route's orders confirmed (POST /routes/loading, a JSON
// array of {"idRoute", "pois"}), a route's release asked for (POST /routes/<id>/release:
// 202), queried (GET /routes/<id>/release: "PENDING" until the test grants it, then "DONE")
// and reverted (POST /routes/<id>/revert: "REVERTED" once granted). Every call but the login
// needs the bearer token; an unknown route is refused with PathFind's message (404). Other
// replies (500, a late reply) through the script of FakeRestServer.

#include "fakes/rest/FakeRestServer.h"

#include <QSet>

#include <mutex>

namespace fakes::pathfind {

class FakePathFind {
public:
    FakePathFind(QString operador, QString usuario, QString uuid, const fakes::rest::CertificadoServidor* tls = nullptr);

    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    QString url() const { return servidor_->url(); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }
    QByteArray token() const { return token_; }
    // PathFind knows this route (its POIs are free).
    void rota(const QString& id);
    // PathFind grants the release of that route.
    void libera(const QString& id);
    // Every call with a bearer token is refused (401), a freshly issued one too.
    void recusaTokens(bool recusa);

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r);
    QString operador_, usuario_, uuid_;
    QByteArray token_ = "pf-token-1";
    mutable std::mutex m_;
    QSet<QString> rotas_, pedidas_, liberadas_;
    bool recusaTokens_ = false;
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
};

}  // namespace fakes::pathfind
