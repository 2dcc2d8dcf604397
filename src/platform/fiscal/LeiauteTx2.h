#pragma once
// The one TX2 walker of the engine, driven by a layout's field table (dados/leiaute_*.txt):
// the table says where each field goes, how the document is wrapped and how its access key
// is made. LeiauteNFe.cpp holds the walker.

#include <QByteArray>
#include <QString>

namespace platform::fiscal {

// The TX2 text converted by the layout of `tabela` (the table's text, compiled in; read once
// per process). Bad text raises EFiscal naming the line.
QByteArray ConverterTx2PeloLeiaute(const char* tabela, const QString& lote, const QString& idLote = QStringLiteral("1"));
// The same by the layout of `tabela` as `emenda` amends it (a layout written as the differences
// from another; the words of an amending table are explained in LeiauteNFe.cpp).
QByteArray ConverterTx2PeloLeiaute(const char* tabela, const char* emenda, const QString& lote,
                                   const QString& idLote = QStringLiteral("1"));

// The table `tabela` as `emenda` amends it: the one table the walker reads for that layout.
QString TabelaEmendada(const char* tabela, const char* emenda);

}  // namespace platform::fiscal
