#pragma once
// What every Ravex REST call of the trip-monitoring form shares: the column texts as Ravex reads
// them, the success rule and the "data" id, the single-statement id writes. How a call ends is
// the form's one call pattern (ChamadaMonitoramento.h). Included by the form's Ravex units only.

#include "integrations/ChamadaMonitoramento.h"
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

inline QString dado(const QString& resposta) { return TF_IntegracaoMonitoramentoViagens::getCamposJsonString(resposta, QStringLiteral("data")); }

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

}  // namespace integrations
