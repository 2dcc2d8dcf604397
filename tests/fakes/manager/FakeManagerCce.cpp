// The correction-letter and event paths of the stand-in document server.

#include "fakes/manager/FakeManagerServer.h"

#include <QDateTime>

#include <atomic>

namespace fakes::manager {

// Keeps, per document key, a list of delimited event lines in eventos_ and answers the consult
// that lists them. Lines get there in two ways: a direct call supplies the fields after the
// handle, and a posted correction letter builds its own line. Both put a handle from the shared
// counter first, and both work under m_. The consult returns the lines in the order they were
// added.
void FakeManagerServer::evento(const QString& chave, const QString& camposSemHandle)
{
    std::lock_guard<std::mutex> l(m_);
    // The caller's text must start at the second field, since the handle and its delimiter are
    // added here. A key without events gets its list created by the index operator.
    eventos_[chave].append(QString::number(proximoHandle_++) + delimitador_ + camposSemHandle);
}

std::optional<Resposta> FakeManagerServer::enlatadaCce(const Requisicao& r) const
{
    const QString d = delimitador_;
    if (r.caminho.endsWith("/nfe/envia") && r.campo(QStringLiteral("DOCUMENTO")) == QLatin1String("CCE")) {
        const QString chave = r.campo(QStringLiteral("chavenota"));
        // The key is not looked up in documentos_, so a letter is accepted for a document that was
        // not registered.
        std::lock_guard<std::mutex> l(m_);
        const int handle = proximoHandle_++;
        // No two letters share a protocol, not even across servers or runs of the demo.
        static std::atomic<long long> sequencia{(QDateTime::currentSecsSinceEpoch() % 100000000LL) * 100};
        // The sequence is static and so shared by server objects that each lock their own m_,
        // which is why it is atomic. Seeded at second 1709650000 it starts from 965000000, and the
        // first protocol is 135240965000001. The seed can reach 9999999900, too big for 32 bits.
        const QString protocolo = QStringLiteral("13524%1").arg(++sequencia, 10, 10, QLatin1Char('0'));
        // Registered now, in the issuer's time (-03:00).
        const QString agora =
            QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString xml = QStringLiteral("<![CDATA[<procEventoNFe><evento><infEvento><chNFe>%1</chNFe>"
                                           "<tpEvento>110110</tpEvento><nSeqEvento>%2</nSeqEvento><detEvento>"
                                           "<xCorrecao>%3</xCorrecao></detEvento></infEvento></evento>"
                                           "</procEventoNFe>]]>")
                                .arg(chave, r.campo(QStringLiteral("SeqEvento")), r.campo(QStringLiteral("correcao")));
        // Seven fields: handle, time, event name, protocol, code, message and XML. The reply below
        // carries the protocol, code and message but not the handle.
        eventos_[chave].append(QString::number(handle) + d + agora + d
                               + QStringLiteral("Carta de Correção") + d + protocolo + d + QStringLiteral("135") + d
                               + QStringLiteral("Evento registrado e vinculado a NF-e") + d + xml);
        return Resposta{200, (QStringLiteral("AUTORIZADA") + d + protocolo + d + QStringLiteral("135") + d
                              + QStringLiteral("Evento registrado e vinculado a NF-e"))
                                 .toUtf8()};
    }
    if (r.caminho.endsWith("/nfe/consulta") && r.parametro(QStringLiteral("Visao")) == QLatin1String("TspdVWEventos")) {
        const QString filtro = r.parametro(QStringLiteral("Filtro"));
        // Takes all that follows the first equals sign.
        const QString chave = filtro.section(QLatin1Char('='), 1);
        std::lock_guard<std::mutex> l(m_);
        // The prefix is matched with its case, and a key without events gets the same answer as a
        // wrong filter.
        if (!filtro.startsWith(QLatin1String("chavenota=")) || eventos_.value(chave).isEmpty())
            return Resposta{200, "Nenhum registro encontrado"};
        QString out;
        // A blank line closes each event, the last one included.
        for (const QString& linha : eventos_.value(chave)) out += linha + QStringLiteral("\r\n\r\n");
        return Resposta{200, out.toUtf8()};
    }
    return std::nullopt;
}

}  // namespace fakes::manager
