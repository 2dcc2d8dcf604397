#pragma once
// The file of a document that reached its final protocol, shared by the NF-e and the CT-e:
// the signed document as it was sent and the protocol as it came, byte for byte, under one
// root (a copy between documents would change what their signatures cover).

#include <QByteArray>
#include <QHash>
#include <QString>

namespace platform::fiscal {

// The codes after which a document's XML is final: authorised (also out of time) or denied.
bool ProtocoloFinal(const QString& cStat);

enum class ResultadoProc { Gravado, SemDocumento, FalhaGravacao };

// Writes `<chave><sufixo>.xml` in `pasta`: `raiz` (in `ns`) around the signed document kept in
// `enviados` (or its signed copy `<chave><sufixoAssinado>.xml` on disk) and `protocolo`, the root
// of layout `versao`. When
// written, the kept document and the signed copy are dropped.
ResultadoProc GravarProc(QHash<QString, QByteArray>& enviados, const QString& pasta, const QString& chave,
                         const QString& sufixoAssinado, const QString& sufixo, const char* raiz, const char* ns,
                         const QByteArray& protocolo, const char* versao = "4.00");

}  // namespace platform::fiscal
