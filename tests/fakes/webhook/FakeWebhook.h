#pragma once
// The stand-in webhook receiver: POST, PUT and DELETE under any path with Basic
// authentication of the configured user; it answers {"status": "OK", "message": ...} and
// keeps every document it received. 401 without the right credentials; anything else
// (500, a malformed body, a late reply) through the script of FakeRestServer.

#include "fakes/rest/FakeRestServer.h"

namespace fakes::webhook {

class FakeWebhook {
public:
    FakeWebhook(QString usuario, QString senha);

    fakes::rest::FakeRestServer& servidor() { return servidor_; }
    QString url() const { return servidor_.url(); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_.requisicoes(); }

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r) const;
    QString usuario_, senha_;
    fakes::rest::FakeRestServer servidor_;
};

}  // namespace fakes::webhook
