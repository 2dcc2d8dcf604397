#pragma once
// The webhook transport: a JSON document sent with Basic authentication to the address of
// an API of the integration console (found by name) plus a service path, the reply checked
// for the agreed shape ("status" and "message") and the call written to the call log.

#include "integrations/ConfiguracaoRede.h"
#include "platform/json/OrderedJson.h"
#include "platform/net/RestClient.h"

#include <QString>

#include <stdexcept>

namespace integrations {

// A failed webhook call; its text is the result the caller reports.
class EWebhook : public std::runtime_error {
public:
    explicit EWebhook(const QString& texto) : std::runtime_error(texto.toStdString()) {}
    QString texto() const { return QString::fromStdString(what()); }
};

// What a webhook service's reply says. `resposta` is the reply with the first "mensagem" key
// read as "message"; `resultado` what the call returns ("OK", or the whole reply when it was
// asked for or carries no status); when `falhou`, `motivo` is the failure's text (the
// service's message, or the shape it broke).
struct RespostaWebhook {
    QString resposta, resultado, motivo;
    bool falhou = false;
};
RespostaWebhook JulgaRespostaWebhook(const QString& Resposta, const QString& AJsonRetorno);

class TConexao {
public:
    TConexao();

    // AOperacao: the request letter (I posts, U puts, D deletes carrying the body; G and the
    // others send nothing); AMetodoLog: the log letter. AJsonRetorno "N" asks for the reply's
    // status only ("OK" or a failure with its message), anything else for the whole reply.
    // An API without an address gives the error JSON; an HTTP error status comes back as the
    // server's text; every other failure is logged and raised as EWebhook.
    QString RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                        const QString& Aid_integracao, const platform::json::Object& AJson, int& AStatusCode,
                        const QString& AMetodoLog, const QString& AJsonRetorno);

    bool RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso);
    QString RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso);
    static QString RetornaOperacao(const QString& AOperacao);
    static platform::json::Object RetornaHeadJson(const QString& ADocumento, const QString& AOperacao,
                                                  const QString& Aid_integracao);

private:
    ClienteHttp idHTTP_;
};

}  // namespace integrations
