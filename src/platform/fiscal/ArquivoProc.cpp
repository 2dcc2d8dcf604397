/*
 * Joins a sent document and its protocol under one root by plain byte concatenation, with no XML
 * parser. The document comes from the caller's hash, or from the signed copy on disk when the hash
 * has none. Both are dropped only after the new file is committed.
 */
#include "platform/fiscal/ArquivoProc.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace platform::fiscal {

bool ProtocoloFinal(const QString& cStat)
{
    static const QStringList codigos = {QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("110"),
                                        QStringLiteral("301"), QStringLiteral("302"), QStringLiteral("303")};
    return codigos.contains(cStat);
}

ResultadoProc GravarProc(QHash<QString, QByteArray>& enviados, const QString& pasta, const QString& chave,
                         const QString& sufixoAssinado, const QString& sufixo, const char* raiz, const char* ns,
                         const QByteArray& protocolo, const char* versao)
{
    const QString assinado = QDir(pasta).filePath(chave + sufixoAssinado + QStringLiteral(".xml"));
    QByteArray documento = enviados.value(chave);
    if (documento.isEmpty()) {
        QFile f(assinado);
        if (f.open(QIODevice::ReadOnly)) documento = f.readAll();
    }
    if (documento.isEmpty() || protocolo.isEmpty()) return ResultadoProc::SemDocumento;
    const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + raiz + " xmlns=\"" + ns +
                           "\" versao=\"" + versao + "\">" + documento + protocolo + "</" + raiz + ">";
    QDir().mkpath(pasta);
    QSaveFile f(QDir(pasta).filePath(chave + sufixo + QStringLiteral(".xml")));
    // QSaveFile writes to a temporary file that commit() renames, so a failure leaves an older
    // file of that name as it was and the kept document available for another try.
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit()) return ResultadoProc::FalhaGravacao;
    enviados.remove(chave);
    QFile::remove(assinado);
    return ResultadoProc::Gravado;
}

}  // namespace platform::fiscal
