// The MD-Fe closing of the stand-in document server: a registered authorised manifest is
// closed when the request names its authorisation protocol, the first event sequence and a
// closing date and place the authority would take; anything else is refused and the manifest
// stays as it was. A registered manifest's consult line has fourteen fields, the closing date
// and protocol last.

#include "fakes/manager/FakeManagerServer.h"

#include <QDateTime>
#include <QRegularExpression>

namespace fakes::manager {

// Takes an MD-Fe lot, answers the consult for a manifest's XML and closes a manifest, in that
// order of tests. The lot post registers each key through registraDFe, and the closing later works
// on the resulting line in documentos_. Requests are checked for form before m_ is taken where no
// stored data is needed. The closing runs all its refusals first and only then draws a protocol
// and writes, so a refused manifest keeps its line.
std::optional<Resposta> FakeManagerServer::enlatadaMDFe(const Requisicao& r) const
{
    const QString d = delimitador_;
    if (r.metodo == "POST" && r.caminho.endsWith("/mdfe/envia")) {
        const auto excecao = [&](const QString& motivo) {
            return Resposta{200, (QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManException") + d + motivo).toUtf8()};
        };
        static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
        const QStringList linhas = r.campo(QStringLiteral("arquivo")).split(quebra);
        // Reading through value keeps an empty file from going out of range and refuses it as
        // well.
        if (linhas.value(0) != QLatin1String("Formato=tx2")) return excecao(QStringLiteral("Formato do arquivo nao informado"));
        // Each manifest opens its own block with the lot's number and carries its key.
        static const QRegularExpression id(QStringLiteral("^ID_3=MDFe([0-9]{44})$"), QRegularExpression::CaseInsensitiveOption);
        QStringList chaves, numeros;
        for (int i = 0; i < linhas.size(); ++i) {
            // The lot number must be on the line right after the marker. If the marker is the last
            // line, value gives an empty string, which still counts as an entry.
            if (linhas[i] == QLatin1String("incluirenviMDFe")) numeros << linhas.value(i + 1).section(QLatin1Char('='), 1);
            const QRegularExpressionMatch m = id.match(linhas[i]);
            if (m.hasMatch()) chaves << m.captured(1);
        }
        if (chaves.isEmpty()) return excecao(QStringLiteral("Lote sem documentos"));
        // removeDuplicates returns how many entries it took out, so equal numbers leave exactly
        // one. Three manifests of lot 7 remove 2, and 2 + 1 = 3 passes; lots 7, 7, 8 remove 1, and
        // 2 differs from 3. The sizes must be compared first, because this call shortens the list.
        if (numeros.size() != chaves.size() || numeros.removeDuplicates() + 1 != chaves.size() || numeros.value(0).isEmpty())
            return excecao(QStringLiteral("Manifestos sem o mesmo lote"));
        std::lock_guard<std::mutex> l(m_);
        QStringList saida;
        for (const QString& k : chaves) {
            // Called with m_ held: std::mutex cannot be taken twice by one thread, so registraDFe
            // must not lock it.
            QStringList c = registraDFe(k, QStringLiteral("mdfe")).split(d);
            // Each reply line is the lot, the key, then fields 2 and 3 of the registered line.
            saida << (QStringList{numeros.value(0), k} + c.mid(2, 2)).join(d);
        }
        return Resposta{200, saida.join(QStringLiteral("\r\n")).toUtf8()};
    }
    if (r.metodo == "GET" && r.caminho.endsWith("/mdfe/consulta") && r.parametro(QStringLiteral("Campos")) == QLatin1String("xml")) {
        const QString filtro = r.parametro(QStringLiteral("Filtro"));
        // Another kind of filter leaves the key empty, which then goes through the same lookup.
        const QString chave = filtro.startsWith(QLatin1String("chave="), Qt::CaseInsensitive) ? filtro.mid(6) : QString();
        std::lock_guard<std::mutex> l(m_);
        if (!documentos_.contains(chave)) return Resposta{200, "Nenhum registro encontrado"};
        // Built from the key alone; what the stored line holds is not used.
        return Resposta{200, QStringLiteral("<mdfeProc versao=\"3.00\"><MDFe><infMDFe Id=\"MDFe%1\"/></MDFe></mdfeProc>").arg(chave).toUtf8()};
    }
    if (r.metodo != "POST" || !r.caminho.endsWith("/mdfe/encerra")) return std::nullopt;
    auto resposta = [](const QString& t) { return Resposta{200, t.toUtf8()}; };
    const auto recusa = [&](const char* cstat, const QString& motivo) {
        // The first field, where success puts the protocol, stays empty, and the code comes
        // second.
        return resposta(QString() + d + QString::fromLatin1(cstat) + d + QStringLiteral("Rejeicao: ") + motivo);
    };
    // The first empty field in this order is the one named in the reply.
    for (const char* k : {"ChaveNota", "DHEvento", "NumProtocolo", "SequenciaEvento", "DataEncerramento", "CodUfEncerramento",
                          "CodMunicipioEncerramento"})
        if (r.campo(QString::fromLatin1(k)).isEmpty())
            return resposta(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManEncerramentoException") + d +
                            QStringLiteral("Campo %1 nao informado").arg(QString::fromLatin1(k)));
    const QString chave = r.campo(QStringLiteral("ChaveNota"));
    std::lock_guard<std::mutex> l(m_);
    if (!documentos_.contains(chave))
        return resposta(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManMDFeHandleNotFoundException") + d +
                        QStringLiteral("MDF-e nao encontrado"));
    // Fourteen fields are needed because the closing writes indexes 12 and 13.
    QStringList campos = documentos_.value(chave).split(d);
    while (campos.size() < 14) campos << QString();
    // Closing and cancelling exclude each other: both require AUTORIZADA and both replace it, so a
    // second closing also ends here.
    if (campos[4] != QLatin1String("AUTORIZADA")) return recusa("609", QStringLiteral("MDF-e nao autorizado"));
    // Field 0 is not changed by a cancellation or a closing, so it still holds the authorisation
    // protocol.
    if (r.campo(QStringLiteral("NumProtocolo")) != campos[0]) return recusa("222", QStringLiteral("Protocolo de autorizacao difere"));
    // Compared as text, so "01" is refused.
    if (r.campo(QStringLiteral("SequenciaEvento")) != QLatin1String("1")) return recusa("573", QStringLiteral("Duplicidade de evento"));
    // Only the digit pattern is tested, not whether the day exists.
    if (!QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(r.campo(QStringLiteral("DataEncerramento"))).hasMatch())
        return recusa("618", QStringLiteral("Data de encerramento invalida"));
    if (!QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}[+-]\\d{2}:\\d{2}$"))
             .match(r.campo(QStringLiteral("DHEvento")))
             .hasMatch())
        return recusa("491", QStringLiteral("Data do evento invalida"));
    // Two and seven digits are required; whether the municipality belongs to the state is not
    // compared.
    if (!QRegularExpression(QStringLiteral("^\\d{2}$")).match(r.campo(QStringLiteral("CodUfEncerramento"))).hasMatch() ||
        !QRegularExpression(QStringLiteral("^\\d{7}$")).match(r.campo(QStringLiteral("CodMunicipioEncerramento"))).hasMatch())
        return recusa("614", QStringLiteral("Municipio de encerramento invalido"));
    // Handle 7 gives 950240000000007.
    const QString protocolo = QStringLiteral("95024%1").arg(proximoHandle_++, 10, 10, QLatin1Char('0'));
    // The line keeps 132 as the manifest's own code, while the reply carries 135 for the event.
    campos[2] = QStringLiteral("132");
    campos[3] = QStringLiteral("Encerramento de MDF-e homologado");
    campos[4] = QStringLiteral("ENCERRADA");
    // Uses the machine's local clock, unlike the fixed date of a cancellation, so its value
    // differs between runs.
    campos[12] = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    campos[13] = protocolo;
    documentos_[chave] = campos.join(d);
    return resposta(protocolo + d + QStringLiteral("135") + d + QStringLiteral("Evento registrado e vinculado a MDF-e"));
}

}  // namespace fakes::manager
