#pragma once
// The document-manager server's consultation lines read into the reply record: the fields by
// their position in the request's Campos, split by the company's delimiter, the values the
// access key tells, the server's situation word mapped to the letter the database keeps, and
// the contingency marks of the NF-e emission modes. Nothing here asks the server or the
// database; the description of a letter is the caller's.

#include "framework/U_NORVA.h"

#include <QString>

namespace edoc_manager {

// The family of the tab that asked: the MD-Fe line carries its closing after the twelfth
// field, the CT-e line ends in a processed CT-e instead of an NF-e.
enum class TAbaRetorno { NFe, NFSe, CTe, MDFe };

// One consultation line into `r` (the fields read here; the id and the description stay
// as they were). Never fails: a short line leaves the later fields empty.
void lerLinhaRetornoManager(const QString& linha, const QString& delimitador, TAbaRetorno aba,
                            U_NORVA::TRetornoManager& r);

// One NFS-e consultation line (the fields nprotocolo, idintegracao, motivo, situacao, envemail,
// email, dtCancelamento, dtAutorizacao, nrps, serie, nprotcanc) into `r`: the integration id in
// chaveAcesso, the RPS number in numero_documento; the server's word mapped to the letter, an
// RPS only registered or pending counting as typing. Never fails.
void lerLinhaRetornoNFSe(const QString& linha, const QString& delimitador, U_NORVA::TRetornoManager& r);

// The processed document of the line's last field: its first nine characters dropped, kept up
// to and including the closing tag; empty when the tag is not there.
QString extrairXmlProcessado(const QString& campo, bool cte);

// The emission mode's reading of an NF-e reply: the EPEC waiting advice and, when the line
// carries the mode's contingency mark, the note left in processing in that mode.
void aplicarModoContingencia(const QString& linha, const QString& modo, U_NORVA::TRetornoManager& r);

// The lines of a reply that lists one document per line.
QStringList linhasRetornoManager(const QString& resposta);

}  // namespace edoc_manager
