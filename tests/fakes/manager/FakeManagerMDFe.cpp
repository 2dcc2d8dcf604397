// The MD-Fe closing of the stand-in document server: a registered authorised manifest is
// closed when the request names its authorisation protocol, the first event sequence and a
// closing date and place the authority would take; anything else is refused and the manifest
// stays as it was. A registered manifest's consult line has fourteen fields, the closing date
// and protocol last.

#include "fakes/manager/FakeManagerServer.h"

#include <QDateTime>
#include <QRegularExpression>

namespace fakes::manager {

std::optional<Resposta> FakeManagerServer::enlatadaMDFe(const Requisicao& r) const
{
    if (r.metodo != "POST" || !r.caminho.endsWith("/mdfe/encerra")) return std::nullopt;
    const QString d = delimitador_;
    auto resposta = [](const QString& t) { return Resposta{200, t.toUtf8()}; };
    const auto recusa = [&](const char* cstat, const QString& motivo) {
        return resposta(QString() + d + QString::fromLatin1(cstat) + d + QStringLiteral("Rejeicao: ") + motivo);
    };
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
    QStringList campos = documentos_.value(chave).split(d);
    while (campos.size() < 14) campos << QString();
    if (campos[4] != QLatin1String("AUTORIZADA")) return recusa("609", QStringLiteral("MDF-e nao autorizado"));
    if (r.campo(QStringLiteral("NumProtocolo")) != campos[0]) return recusa("222", QStringLiteral("Protocolo de autorizacao difere"));
    if (r.campo(QStringLiteral("SequenciaEvento")) != QLatin1String("1")) return recusa("573", QStringLiteral("Duplicidade de evento"));
    if (!QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(r.campo(QStringLiteral("DataEncerramento"))).hasMatch())
        return recusa("618", QStringLiteral("Data de encerramento invalida"));
    if (!QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}[+-]\\d{2}:\\d{2}$"))
             .match(r.campo(QStringLiteral("DHEvento")))
             .hasMatch())
        return recusa("491", QStringLiteral("Data do evento invalida"));
    if (!QRegularExpression(QStringLiteral("^\\d{2}$")).match(r.campo(QStringLiteral("CodUfEncerramento"))).hasMatch() ||
        !QRegularExpression(QStringLiteral("^\\d{7}$")).match(r.campo(QStringLiteral("CodMunicipioEncerramento"))).hasMatch())
        return recusa("614", QStringLiteral("Municipio de encerramento invalido"));
    const QString protocolo = QStringLiteral("95024%1").arg(proximoHandle_++, 10, 10, QLatin1Char('0'));
    campos[2] = QStringLiteral("132");
    campos[3] = QStringLiteral("Encerramento de MDF-e homologado");
    campos[4] = QStringLiteral("ENCERRADA");
    campos[12] = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    campos[13] = protocolo;
    documentos_[chave] = campos.join(d);
    return resposta(protocolo + d + QStringLiteral("135") + d + QStringLiteral("Evento registrado e vinculado a MDF-e"));
}

}  // namespace fakes::manager
