#pragma once
// TX2 text of NF-e to the national layout 4.00 XML. Where each field goes is the table of
// dados/leiaute_nfe.txt (compiled in); this unit only walks it.

#include <QByteArray>
#include <QString>

#include <memory>

struct _xmlDoc;

namespace platform::fiscal {

// The document as UTF-8 text with its declaration, without added line breaks.
QByteArray TextoXml(_xmlDoc* doc);

struct LiberaDocumentoXml {
    void operator()(_xmlDoc* doc) const;
};
using TDocumentoXml = std::unique_ptr<_xmlDoc, LiberaDocumentoXml>;

// The check digit of an access key from its first 43 digits (modulo 11, weights 2 to 9 from
// the right; remainders 0 and 1 give 0). Anything but 43 digits raises EFiscal.
int DigitoChaveAcesso(const QString& chave43);

// The batch of TX2 documents (each "INCLUIR" ... "SALVAR") as one enviNFe with an NFe per
// document, unsigned. The access key and its check digit are made from the document's fields
// when the text leaves them out; a key or digit that is given must agree with them. Unknown
// fields or groups, missing key parts and malformed numbers or dates raise EFiscal naming the
// line.
QByteArray ConverterTx2ParaXml(const QString& lote, const QString& idLote = QStringLiteral("1"));
// The same batch as the document itself, for a signer that takes it as it is.
TDocumentoXml ConverterTx2ParaDocumento(const QString& lote, const QString& idLote = QStringLiteral("1"));

}  // namespace platform::fiscal
