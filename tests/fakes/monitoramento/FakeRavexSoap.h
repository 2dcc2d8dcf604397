#pragma once
// The stand-in Ravex SOAP trip service (document/literal SOAP 1.1 at /SiviraFullWebService.asmx,
// action "http://tempuri.org/" + operation): ImportarViagem accepts a Viagem for the configured
// login and password and answers its new Id; CancelarViagem cancels an open trip by its Id. A
// wrong login, a trip without identifier or deliveries, an identifier already open, an unknown
// trip or a cancellation without anomaly code answer Id 0 with the service's message. A wrong
// action or a body that is no envelope gets a SOAP fault; outages through the script of
// FakeRestServer.

#include "fakes/rest/FakeRestServer.h"

#include <QMap>
#include <QString>

#include <mutex>

namespace fakes::ravex {

class FakeRavexSoap {
public:
    FakeRavexSoap(QString login, QString senha, const fakes::rest::CertificadoServidor* tls = nullptr);

    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    QString url() const { return servidor_->url() + QStringLiteral("/SiviraFullWebService.asmx"); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }
    // The identifier of each open trip, by Id.
    QMap<qint64, QString> abertas() const;

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r);
    QString login_, senha_;
    mutable std::mutex m_;
    qint64 proximo_ = 7700;
    QMap<qint64, QString> abertas_;
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
};

}  // namespace fakes::ravex
