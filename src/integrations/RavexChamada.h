#pragma once
// What every Ravex REST call of the trip-monitoring form shares: the column texts as Ravex reads
// them, the success rule and the "data" id, the single-statement id writes, and how a call ends
// (ChamadaRavex). Included by the form's Ravex units only.

#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/net/HttpClient.h"

#include <QDateTime>

#include <functional>
#include <stdexcept>

namespace integrations {
namespace ravex {

using platform::data::Query;

inline QString semDecimais(double v) { return QString::number(qint64(v)); }

inline QString campo(Query& q, const char* nome)
{
    if (!q.Active() || q.IsEmpty() || q.Eof()) return {};
    return q.FieldByName(QString::fromLatin1(nome)).AsString();
}

// An id or document as one segment of a URL: every byte but the unreserved ones as %XX.
inline QString emUrl(const QString& valor) { return QString::fromLatin1(platform::net::percentEncode(valor)); }

// A decimal column as Ravex reads it: the module writes decimals with a comma.
inline QString ponto(Query& q, const char* nome) { return campo(q, nome).replace(QLatin1Char(','), QLatin1Char('.')); }

// ISO 8601 with milliseconds in UTC (the Z suffix), from the local time.
inline QString dataIso(const QDateTime& momento)
{
    return momento.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char('Z');
}

inline bool sucesso(const platform::net::RestResponse& r, const QString& resposta)
{
    return r.StatusCode == 200 && TF_IntegracaoMonitoramentoViagens::getCamposJsonString(resposta, QStringLiteral("success")) ==
                                      QLatin1String("true");
}

inline QString dado(const QString& resposta) { return TF_IntegracaoMonitoramentoViagens::getCamposJsonString(resposta, QStringLiteral("data")); }

// The reason of a failed call: Ravex's reply when it answered, else the transport's error.
inline QString motivo(const platform::net::RestResponse& r, const std::exception& e)
{
    const QString resposta = r.contentText();
    return resposta.isEmpty() ? QString::fromUtf8(e.what()) : resposta;
}

// A refusal that the operation treats as a failure.
struct Recusa : std::runtime_error {
    explicit Recusa(const QString& resposta) : std::runtime_error(resposta.toStdString()) {}
};

inline void grava(const char* sql, const QString& id, double chave)
{
    Query u;
    u.SQL.Add(sql);
    if (id.isNull()) u.ParamByName("id").Clear();
    else u.ParamByName("id").SetAsString(id);
    u.ParamByName("chave").SetAsFloat(chave);
    u.ExecSQL();
}

}  // namespace ravex

// How one Ravex call ends. The refusal is a reply without success; the failure is a call that
// raised (a refusal that counts as a failure too).
struct TF_IntegracaoMonitoramentoViagens::ChamadaRavex {
    enum class SemSucesso {
        Mostra,         // Ravex's reply in red, and the send goes on
        MostraSeFalse,  // the same, only when the reply's "success" reads "false"
        Ausente,        // the row is not at Ravex: the line `ausente`, and the send goes on
        Falha,          // ends as a failure
        Ignora,         // nothing shown, and the caller goes on (true)
        Encerra,        // nothing shown, and the caller stops (false)
    };
    QString nome{};  // the step's name on the failure fields
    platform::net::RestMethod metodo = platform::net::RestMethod::Post;
    QString endereco{};
    QByteArray corpo{};  // none on a lookup, recorded as "{}"
    SemSucesso semSucesso = SemSucesso::Mostra;
    QString ausente{};
    bool marcaErro = false;  // a refusal shown and a failure set vErro
    std::function<void(const QString& resposta)> aceita{};  // the ids Ravex gave, written
    QString feito{};  // the green line
    QString identificadorLog{};
    QString identificador{};  // the row named on the integration log
    // When the log row's identifier or key is a value of Ravex's reply.
    std::function<QString(const QString& resposta)> identificadorLogDe{}, identificadorDe{};
    QString pendente{};  // the failure's pending text; none leaves the failure fields alone
    QString falha{};  // the red line's start, before the reason
    QString conselho = QStringLiteral(", verique no console de integração");
};


}  // namespace integrations
