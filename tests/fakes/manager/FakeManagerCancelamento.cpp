// The NF-e, NFC-e, CT-e and MD-Fe cancellation paths of the stand-in document server: a
// registered authorised key becomes CANCELADA with a protocol and a date, its cancellation XML
// is then consulted; any other registered key is refused and stays as it was.

#include "fakes/manager/FakeManagerServer.h"

#include <QRegularExpression>

namespace fakes::manager {

// Answers the cancellation posts and the consults that read a cancellation back, returning no
// reply when the path, the filter or an NF-e/NFC-e key is not its concern. Each branch takes m_
// before it touches documentos_, whose value is one delimited line per key. A post checks the
// request, then rewrites fields 4, 7 and 11 of that line; a later consult tests field 4 and puts
// field 11 in the XML. Refusals return before the line or the counter changes. The method is
// const, yet it changes both, so those members have to be mutable.
std::optional<Resposta> FakeManagerServer::enlatadaCancelamento(const Requisicao& r) const
{
    const QString d = delimitador_;
    // Refusals also travel with status 200, so a client has to read the body to tell them from
    // success.
    auto resposta = [](const QString& t) { return Resposta{200, t.toUtf8()}; };
    if (r.metodo == "POST" && (r.caminho.endsWith("/nfce/cancela") || r.caminho.endsWith("/nfe/cancela"))) {
        const QString chave = r.campo(QStringLiteral("ChaveNota"));
        const QString especie = r.caminho.endsWith("/nfce/cancela") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
        // Held until the return, so that the state check, the protocol number and the rewritten
        // line form one step for concurrent requests.
        std::lock_guard<std::mutex> l(m_);
        auto& docs = documentos_;
        // Keys the server was never sent get the canned reply.
        if (!docs.contains(chave)) return std::nullopt;
        // The manager form names the issuer and the group it cancels for: they are the login's.
        const bool emitente = !r.campo(QStringLiteral("CNPJ")).isEmpty() || !r.campo(QStringLiteral("Grupo")).isEmpty();
        // Naming either field triggers the check of both: a request with the right CNPJ and no
        // Grupo is refused unless the login's group is empty too. A request naming neither skips
        // this check and the next one.
        if (emitente && (r.campo(QStringLiteral("CNPJ")) != login_.cnpj || r.campo(QStringLiteral("Grupo")) != login_.grupo))
            return resposta(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManCancelamentoException") + d
                            + QStringLiteral("CNPJ ou grupo diferente do login"));
        // Spaces at the ends do not count: 14 letters and a trailing space are refused, 15 letters
        // pass.
        if (emitente && r.campo(QStringLiteral("Justificativa")).trimmed().size() < 15)
            return resposta(QString() + d + QStringLiteral("218") + d
                            + QStringLiteral("Rejeicao: Justificativa com menos de 15 caracteres"));
        // Padding to 13 fields keeps the writes to indexes 4, 7 and 11 in range for a short line.
        // If the text in the last field holds the delimiter, split gives more parts and join puts
        // them back unchanged.
        QStringList campos = docs.value(chave).split(d);
        while (campos.size() < 13) campos << QString();
        // This also refuses a second cancellation, because the first one leaves CANCELADA here.
        if (campos[4] != QLatin1String("AUTORIZADA"))
            return resposta(QString() + d + QStringLiteral("539") + d + QStringLiteral("Rejeicao: ") + especie + QStringLiteral(" nao autorizada"));
        // The counter is padded to ten digits, so handle 7 gives 135240000000007, fifteen digits
        // in all. The same counter numbers events and RPS handles, so protocols need not be
        // consecutive.
        const QString protocolo = QStringLiteral("13524%1").arg(proximoHandle_++, 10, 10, QLatin1Char('0'));
        campos[4] = QStringLiteral("CANCELADA");
        campos[7] = QStringLiteral("05/03/2024 15:00:00");
        // Field 0, the authorisation protocol, is left alone; the cancellation's protocol has its
        // own place, where the XML consult looks for it.
        campos[11] = protocolo;
        docs[chave] = campos.join(d);
        return resposta(protocolo + d + QStringLiteral("135") + d + QStringLiteral("Evento registrado e vinculado a ") + especie);
    }
    // CT-e and MD-Fe: the event's own fields; the code comes in the second field of the reply.
    if (r.metodo == "POST" && (r.caminho.endsWith("/cte/cancela") || r.caminho.endsWith("/mdfe/cancela"))) {
        const bool cte = r.caminho.endsWith("/cte/cancela");
        const QString chave = r.campo(QStringLiteral("ChaveNota"));
        std::lock_guard<std::mutex> l(m_);
        auto& docs = documentos_;
        // An unknown key is an error reply here, whereas the NF-e and NFC-e branch returns no
        // reply for it.
        if (!docs.contains(chave))
            return resposta(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManHandleNotFoundException") + d
                            + QStringLiteral("Documento nao encontrado"));
        // For a CT-e both fields are compared even when absent; an MD-Fe request is not compared
        // with the login at all.
        if (cte && (r.campo(QStringLiteral("CNPJ")) != login_.cnpj || r.campo(QStringLiteral("Grupo")) != login_.grupo))
            return resposta(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManCancelamentoException") + d
                            + QStringLiteral("CNPJ ou grupo diferente do login"));
        if (cte && r.campo(QStringLiteral("fuso")).isEmpty())
            return resposta(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManCancelamentoException") + d
                            + QStringLiteral("Fuso horario nao informado"));
        // Tests the shape and not the calendar: 2024-03-05T14:00:00-03:00 passes, while the same
        // time without an offset, or with Z, is refused.
        if (!cte && !QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}[+-]\\d{2}:\\d{2}$"))
                         .match(r.campo(QStringLiteral("DHEvento"))).hasMatch())
            return resposta(QString() + d + QStringLiteral("491") + d + QStringLiteral("Rejeicao: Data do evento invalida"));
        // Unlike the NF-e branch, the length is checked whether or not the request names the
        // issuer.
        if (r.campo(QStringLiteral("Justificativa")).trimmed().size() < 15)
            return resposta(QString() + d + QStringLiteral("218") + d
                            + QStringLiteral("Rejeicao: Justificativa com menos de 15 caracteres"));
        QStringList campos = docs.value(chave).split(d);
        while (campos.size() < 14) campos << QString();
        const QString especie = cte ? QStringLiteral("CT-e") : QStringLiteral("MDF-e");
        if (campos[4] != QLatin1String("AUTORIZADA"))
            return resposta(QString() + d + QStringLiteral("539") + d + QStringLiteral("Rejeicao: ") + especie + QStringLiteral(" nao autorizado"));
        const QString protocolo = QStringLiteral("13524%1").arg(proximoHandle_++, 10, 10, QLatin1Char('0'));
        campos[4] = QStringLiteral("CANCELADA");
        campos[7] = QStringLiteral("05/03/2024 15:00:00");
        campos[11] = protocolo;
        docs[chave] = campos.join(d);
        return resposta(protocolo + d + QStringLiteral("135") + d + QStringLiteral("Evento registrado e vinculado a ") + especie);
    }
    if (r.metodo == "GET" && r.caminho.endsWith("/cte/consulta")
        && r.parametro(QStringLiteral("Campos")) == QLatin1String("xmlctecancelamento")) {
        // Drops six characters, the length of "chave="; this branch does not look at what they
        // are.
        const QString chave = r.parametro(QStringLiteral("Filtro")).mid(6);
        std::lock_guard<std::mutex> l(m_);
        const QStringList campos = documentos_.value(chave).split(d);
        // An unknown key gives an empty line, whose field 4 reads as empty, so it gets the same
        // answer as a document that is not cancelled.
        if (campos.value(4) != QLatin1String("CANCELADA")) return resposta(QStringLiteral("Nenhum registro encontrado"));
        return resposta(QStringLiteral("<![CDATA[<procEventoCTe versao=\"4.00\"><eventoCTe><infEvento><chCTe>%1</chCTe>"
                                       "</infEvento></eventoCTe><retEventoCTe><infEvento><nProt>%2</nProt></infEvento>"
                                       "</retEventoCTe></procEventoCTe>]]>")
                            .arg(chave, campos.value(11)));
    }
    // The NF-e's and the MD-Fe's cancellation XML, asked by key.
    const bool nfe = r.caminho.endsWith("/nfe/consulta"), mdfe = r.caminho.endsWith("/mdfe/consulta");
    if (r.metodo == "GET" && (nfe || mdfe) && r.parametro(QStringLiteral("Campos")) == QLatin1String("xmlcancdestinatario")) {
        const QString filtro = r.parametro(QStringLiteral("Filtro"));
        // Filters of another kind, such as "lote=", are left without a reply here; enlatadaLote
        // answers that one on the same NF-e path.
        if (!filtro.startsWith(QLatin1String("chave="), Qt::CaseInsensitive)) return std::nullopt;
        const QString chave = filtro.mid(6);
        std::lock_guard<std::mutex> l(m_);
        const QStringList campos = documentos_.value(chave).split(d);
        if (campos.value(4) != QLatin1String("CANCELADA")) return resposta(QStringLiteral("Nenhum registro encontrado"));
        const QString tipo = nfe ? QStringLiteral("NFe") : QStringLiteral("MDFe");
        // Passing the strings in one arg call fills the places in a single pass, so a percent sign
        // inside a value is not taken for a place. For an NF-e, %1 builds procCancNFe, retCancNFe
        // and chNFe with version 1.00.
        return resposta(QStringLiteral("<![CDATA[<procCanc%1 versao=\"%2\"><retCanc%1><infCanc><ch%1>%3</ch%1>"
                                       "<nProt>%4</nProt></infCanc></retCanc%1></procCanc%1>]]>")
                            .arg(tipo, nfe ? QStringLiteral("1.00") : QStringLiteral("3.00"), chave, campos.value(11)));
    }
    return std::nullopt;
}

}  // namespace fakes::manager
