#pragma once
// The stand-in Ravex REST service: a bearer token for the configured user and password
// (POST /token, form-encoded password grant), invoiced trips looked up by identifier
// (GET /viagens-faturadas/identificador/<id>), sent (POST /viagens-faturadas) and cancelled
// (PUT /viagens-faturadas/<trip>/cancelar with a "motivoId"), deliveries looked up by reference
// point (GET .../<trip>/entregas/ponto-referencia/<point>) and sent (POST .../<trip>/entregas),
// NF-e sent under a delivery (POST .../<trip>/entregas/<delivery>/notas-fiscais) and their items
// (POST .../notas-fiscais/<nfe>/itens). Every call but the login needs the token; an unknown
// trip, delivery or NF-e is refused with a 404; a body without Ravex's required members with a
// 400. Replies carry {"success", "message", "data"}, "data" holding the new id. The test can
// make one operation refuse ("success": false) through recusa(); outages through the script
// of FakeRestServer.

#include "fakes/rest/FakeRestServer.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <mutex>

namespace fakes::ravex {

class FakeRavex {
public:
    FakeRavex(QString usuario, QString senha, const fakes::rest::CertificadoServidor* tls = nullptr);

    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    QString url() const { return servidor_->url(); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }
    QByteArray token() const { return token_; }
    // The operation ("viagem", "entrega", "nota", "item", "cancela") answers "success": false
    // with that message and status (500 and above: an outage) `vezes` times, after letting
    // the next `depois` calls of it through.
    void recusa(const QString& operacao, const QString& mensagem, int vezes = 1000, int status = 400, int depois = 0);
    // Ravex already knows a trip under that identifier (found by the lookup).
    void conhecida(const QString& identificador, const QString& id);
    // Trips open at Ravex (not cancelled), by id.
    QStringList viagensAbertas() const;

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r);
    fakes::rest::Resposta recusada(const QString& operacao);
    QString novoId();
    QString usuario_, senha_;
    QByteArray token_ = "rvx-token-1";
    mutable std::mutex m_;
    int proximo_ = 5000;
    QMap<QString, QString> viagens_;                  // id -> identificador
    QSet<QString> canceladas_;
    QMap<QString, QString> entregas_;                 // delivery id -> trip id
    QMap<QString, QString> pontos_;                   // trip id + "/" + point -> delivery id
    QMap<QString, QString> notas_;                    // nfe id -> delivery id
    struct Recusa { QString mensagem; int vezes = 0, status = 400, depois = 0; };
    QMap<QString, Recusa> recusas_;                   // by operation
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
};

}  // namespace fakes::ravex
