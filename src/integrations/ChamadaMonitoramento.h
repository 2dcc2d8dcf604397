#pragma once
// The trip-monitoring form's one call pattern, for every REST peer (Ravex, PathFind, Trafegus):
// the request through the form's REST stack (its token attached, a refused stored token renewed
// once), the peer's own rule for an accepted reply, what an accepted reply writes, the success
// line and the call-log row, and how a refusal or a failure ends (the failure fields, the red
// line with the reason, false or the step stopped). Each peer keeps what it speaks: its
// addresses, bodies, acceptance rule and texts are the fields of its calls.

#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "platform/net/HttpClient.h"
#include "platform/ui/Color.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace integrations {

// The reason of a failed call: the peer's reply when it answered, else the transport's error.
inline QString motivo(const platform::net::RestResponse& r, const std::exception& e)
{
    const QString resposta = r.contentText();
    return resposta.isEmpty() ? QString::fromUtf8(e.what()) : resposta;
}

// A refusal that the operation treats as a failure.
struct Recusa : std::runtime_error {
    explicit Recusa(const QString& resposta) : std::runtime_error(resposta.toStdString()) {}
};

// Ravex's acceptance: a 200 whose "success" reads "true".
inline bool aceitaRavex(const platform::net::RestResponse& r, const QString& resposta)
{
    return r.StatusCode == 200 && TF_IntegracaoMonitoramentoViagens::getCamposJsonString(resposta, QStringLiteral("success")) ==
                                      QLatin1String("true");
}

// How one call ends. The refusal is a reply the peer's rule does not accept; the failure is a
// call that raised (a refusal that counts as a failure too).
struct TF_IntegracaoMonitoramentoViagens::Chamada {
    enum class SemSucesso {
        Mostra,         // the refusal's text in red, and the send goes on
        MostraSeFalse,  // the same, only when the reply's "success" reads "false"
        Ausente,        // the row is not at the peer: the line `ausente`, and the send goes on
        Falha,          // ends as a failure, the reply (or its HTTP status) the reason
        Ignora,         // nothing shown, and the caller goes on (true)
        Encerra,        // nothing shown, and the caller stops (false)
    };
    enum class DepoisDaFalha {
        Retorna,   // the step answers false
        Encerra,   // the step is stopped (Abort), its caller's send with it
        Relanca,   // the error itself goes on to the caller, which says it
    };
    QString nome{};  // the step's name on the failure fields
    platform::net::RestMethod metodo = platform::net::RestMethod::Post;
    QString endereco{};
    QByteArray corpo{};  // none on a lookup, recorded as "{}"
    // The peer's acceptance of a reply; it may raise, which is a failure.
    std::function<bool(const platform::net::RestResponse&, const QString& resposta)> aceito = aceitaRavex;
    SemSucesso semSucesso = SemSucesso::Mostra;
    // A lookup's "not found": what the step does then (a registration), and its answer.
    std::function<bool(const QString& resposta)> naoAceita{};
    QString ausente{};
    platform::ui::Color corAusente = platform::ui::clHighlight;
    std::function<QString(const QString& resposta)> textoRecusa{};  // the red line of a refusal; the reply itself by default
    bool marcaErro = false;  // a refusal shown and a failure set vErro
    std::function<void(const QString& resposta)> aceita{};  // what the accepted reply gave, written
    QString feito{};  // the success line
    platform::ui::Color corFeito = platform::ui::clGreen;
    QString identificadorLog{};
    QString identificador{};  // the row named on the integration log
    int tipoLog = 0;          // the log row's operation: 0 a send, 2 a lookup
    // When the log row's identifier or key is a value of the reply.
    std::function<QString(const QString& resposta)> identificadorLogDe{}, identificadorDe{};
    // The request as the log and the failure fields record it, when not the body.
    std::optional<QString> envioLog{}, envioFalha{};
    QString pendente{};  // the failure's pending text; none leaves the failure fields alone
    QString falha{};  // the red line's start, before the reason
    // The reason on the red line; by default the reply when there was one, else the error.
    std::function<QString(const platform::net::RestResponse&, const std::exception&)> motivoFalha{};
    QString conselho = QStringLiteral(", verique no console de integração");
    DepoisDaFalha depoisDaFalha = DepoisDaFalha::Retorna;
    bool registraRecusa = false;  // a refusal shown is logged too, with the reply's status or statusRecusa
    std::optional<int> statusRecusa{};
    bool marcaMensagem = false;   // vMsgRetorno "Sucesso" or "Falha": the log's message on Trafegus
};

}  // namespace integrations
