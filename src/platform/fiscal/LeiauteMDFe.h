#pragma once
// TX2 text of an MDF-e to the national layout 3.00 XML: the field table dados/leiaute_mdfe.txt
// walked by the engine's one TX2 walker (LeiauteTx2.h), the road modal put in the layout's
// order, and the MDF-e's supplementary group.

#include <QByteArray>
#include <QString>

namespace platform::fiscal {

extern const char* const kNsMDFe;

// One MDF-e ("incluirenviMDFe" ... "salvarenviMDFe" and its groups, after an optional
// "Formato=tx2" line) as its MDFe element, unsigned, with infMDFeSupl (the consultation QR
// code). The batch lines of the text (idLote, versao) do not go into the manifest, which is
// sent on its own. The key is built from the fields when the text leaves it out; a given key
// must have its check digit and agree with the fields. Bad text raises EFiscal naming the line.
QByteArray ConverterTx2MDFeParaXml(const QString& tx2);

}  // namespace platform::fiscal
