#pragma once
// TX2 text of a CT-e to the national layout 4.00 XML: the field table dados/leiaute_cte.txt
// walked by the engine's one TX2 walker (LeiauteTx2.h), and the CT-e's supplementary group. A
// CT-e OS (model 67) is walked by dados/leiaute_cteos.txt, which amends the CT-e's table.

#include <QByteArray>
#include <QString>

namespace platform::fiscal {

extern const char* const kNsCTe;

// One CT-e ("incluirCTe" ... "salvarCTe", after an optional "Formato=tx2" line) as its CTe
// element (CTeOS when the text's mod_10 is 67), unsigned, with infCTeSupl (the consultation QR
// code). The key is built from the fields when the text leaves it out; a given key must have
// its check digit and agree with the fields. More than one document, unknown fields or groups
// raise EFiscal naming the line.
QByteArray ConverterTx2CTeParaXml(const QString& tx2);

// Whether the TX2 text is of a CT-e OS (its mod_10 is 67).
bool Tx2EhCTeOS(const QString& tx2);

}  // namespace platform::fiscal
