#pragma once
// The stand-in cargo insurer's endorsement service: ATMWebSvrPortType's averbaCTe20, SOAP 1.1
// RPC/encoded in ISO-8859-1, at /webservice/ATMWebSvr. As strict as the insurer: a wrong
// path, method, content type or SOAP action, a body that is no envelope of the operation, a
// parameter missing or qualified, or a wrong login (user, password, ATM code) gets a SOAP
// fault. The CT-e XML given must be an authorised cteProc (its key, series, number and
// issuer read from it, cStat 100 for that key) or the procEventoCTe of its cancellation (event
// 110111 registered); anything else is refused with the insurer's error. An authorised CT-e is
// endorsed once (a second endorsement answers error 001 with the protocol held); the
// cancellation of an endorsed CT-e answers with the endorsement's protocol. The test can have
// the next call refused with a given error or faulted, the replies given in test mode
// (<TESTE>) or without a date.

#include "fakes/rest/FakeRestServer.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <vector>

namespace fakes::averbacao {

struct Login {
    QString usuario, senha, codatm;
};

// A call as the service read it.
struct Pedido {
    QString usuario, senha, codatm, xmlCTe;
    QByteArray contentType, soapAction;
};

// The insurer's refusals of a document it cannot endorse.
inline constexpr const char* kErroXmlInvalido = "910";
inline constexpr const char* kErroNaoAutorizado = "911";
inline constexpr const char* kErroNaoAverbado = "912";

class FakeAverbacao {
public:
    explicit FakeAverbacao(Login login, const fakes::rest::CertificadoServidor* tls = nullptr);

    // The service's address (a setting of the module).
    QString url() const;
    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }
    // The calls that reached the operation, in order.
    std::vector<Pedido> pedidos() const;

    // The next call is refused with that error (ERRO, ERRODETALHE), whatever it holds.
    void recusaProxima(const QString& codigo, const QString& descricao);
    // The next call is answered with a SOAP fault of that text.
    void falhaProxima(const QString& texto);
    // Replies in test mode (<TESTE> in place of <AVERBADO>).
    void modoTeste(bool teste);
    // The next endorsement's protocol comes without date and time.
    void semDataProxima();

    // The protocol of the endorsement held for the key (empty: none) and whether it was cancelled.
    QString protocolo(const QString& chave) const;
    bool cancelada(const QString& chave) const;

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r);

    Login login_;
    mutable std::mutex m_;
    std::vector<Pedido> pedidos_;
    QHash<QString, QString> protocolos_;
    QHash<QString, bool> canceladas_;
    QString recusaCodigo_, recusaDescricao_, falha_;
    bool teste_ = false, semData_ = false;
    int proximo_ = 1;
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
};

}  // namespace fakes::averbacao
