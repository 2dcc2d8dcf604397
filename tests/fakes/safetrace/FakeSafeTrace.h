#pragma once
// The stand-in traceability service: POST of an order's XML under any path with Basic
// authentication of the configured user. It checks that the body is well-formed XML holding
// one "pedido", its times written in UTC and said so ("yyyy-MM-dd[ HH:mm:ss] UTC") and the
// destination's CNPJ in digits, keeps what it received and answers "OK - Pedido <number>
// recebido", or a text with "FALHA" for a refusal (a wrong login, a malformed document, or a
// scripted one). What it refuses it refuses whatever the script holds.

#include "fakes/rest/FakeRestServer.h"

namespace fakes::safetrace {

class FakeSafeTrace {
public:
    // With a certificate it speaks https only.
    FakeSafeTrace(QString usuario, QString senha, const fakes::rest::CertificadoServidor* tls = nullptr);

    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    QString url() const { return servidor_->url(); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r) const;
    QString usuario_, senha_;
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
};

}  // namespace fakes::safetrace
