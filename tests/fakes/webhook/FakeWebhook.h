#pragma once
// The stand-in webhook receiver: POST, PUT and DELETE under any path with Basic
// authentication of the configured user and a JSON document (Content-Type application/json,
// UTF-8) carrying its head: "documento", "operacao" (insert, update, delete), a numeric
// "id_integracao", "dados" an object. It answers {"status": "OK", "message": ...} and keeps
// every document it received. 401 without the right credentials, 415 for another content
// type, 400 for a document without its head, whatever the script holds; anything else (500,
// a malformed body, a late reply) through the script of FakeRestServer.

#include "fakes/rest/FakeRestServer.h"

namespace fakes::webhook {

class FakeWebhook {
public:
    FakeWebhook(QString usuario, QString senha);

    fakes::rest::FakeRestServer& servidor() { return servidor_; }
    QString url() const { return servidor_.url(); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_.requisicoes(); }

private:
    std::optional<fakes::rest::Resposta> recusa(const fakes::rest::Requisicao& r) const;
    QString usuario_, senha_;
    fakes::rest::FakeRestServer servidor_;
};

}  // namespace fakes::webhook
