#pragma once
// The stand-in ApisulLog SMP service (SOAP 1.1 at /ApisulLog.Integracao.SMP.svc): InsereSMP
// registers an SMP (refused with the service's messages when the token is wrong, no vehicle
// plate, no driver or fewer than two stops), BuscaSMP tells its status (as the test sets it),
// CancelaSMP cancels it. A wrong SOAP action or a body that is no envelope gets a SOAP fault;
// 500s and late replies through the script of FakeRestServer.

#include "fakes/rest/FakeRestServer.h"

#include <QHash>

#include <mutex>

namespace fakes::apisul {

class FakeApisul {
public:
    explicit FakeApisul(int token, const fakes::rest::CertificadoServidor* tls = nullptr);

    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    QString url() const { return servidor_->url(); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }
    // The status BuscaSMP reports for that SMP number from now on.
    void status(const QString& numero, const QString& status);
    // The next CancelaSMP answers TransacaoOk without cancelling.
    void naoCancelaProxima();
    // A SOAP fault reply, for the script.
    static fakes::rest::Resposta falha(const QByteArray& texto);

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r);
    int token_;
    mutable std::mutex m_;
    int proximo_ = 4101;
    bool naoCancela_ = false;
    QHash<QString, QString> status_;
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
};

}  // namespace fakes::apisul
