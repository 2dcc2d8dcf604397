#pragma once
// The one reader of the document-manager server's replies: its error line, the voiding reply,
// the consultation lines (fields by position, split by the company's delimiter, the server's
// situation word mapped to the letter the database keeps), the contingency marks of the
// emission modes and the status text. Nothing here asks the server or the database; the
// description of a letter is the caller's.

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace edoc_control {

// An error reply of the server: "<field><d><name><d><message>"; its text is the name, a
// blank and the message.
class EManagerException : public platform::data::DataError {
public:
    EManagerException(const QString& nome, const QString& mensagem)
        : DataError(nome + QLatin1Char(' ') + mensagem), nome_(nome)
    {
    }
    QString nome() const { return nome_; }

private:
    QString nome_;
};

// The fields of a line, the last one running to its end. An empty delimiter cuts nothing.
QStringList camposManager(const QString& linha, const QString& delimitador);

// The lines of a reply that lists one document per line, without the blank ones.
QStringList linhasRetornoManager(const QString& resposta);

// The server's answer to a query that found nothing.
bool nenhumRegistroManager(const QString& resposta);

// ---- the error line ----

struct TErroManager {
    QString nome;       // "EspdManNFeHandleNotFoundException" and the like; may be empty
    QString mensagem;   // the reply after the name and its delimiter
};

// The error the reply carries, read from the reply's own form: its first line begins with the
// word "EXCEPTION" (any case), or its second field is the name of the server's exception. A
// document whose text merely holds those letters (a product "CAIXA EXCEPTIONAL") is no error.
std::optional<TErroManager> erroManager(const QString& resposta, const QString& delimitador);
inline bool ehErroManager(const QString& resposta, const QString& delimitador)
{
    return erroManager(resposta, delimitador).has_value();
}
// Raises EManagerException for an error reply; does nothing for any other.
void validaExceptionManager(const QString& resposta, const QString& delimitador);

// ---- voiding ----

// "<protocol><d><code><d><motive>"; granted only with code 102, no error line and no
// rejection in the text.
struct TRetornoInutilizacao {
    QString protocolo, codigo, motivo;
    bool concedida = false;
    // Why it was not granted: the reply without its first two fields (the whole reply when it
    // has fewer).
    QString mensagem;
};
TRetornoInutilizacao lerRetornoInutilizacao(const QString& resposta, const QString& delimitador);
// Raises DataError with the reply's message unless the voiding was granted.
void validaInutilizacao(const QString& resposta, const QString& delimitador);

// ---- consultation lines ----

// The family of the tab or document that asked: the MD-Fe line carries its closing after the
// twelfth field, the CT-e line ends in a processed CT-e instead of an NF-e; NFCe is the
// point of sale's documents (its coupons and the NF-e it sends).
enum class TAbaRetorno { NFe, NFCe, NFSe, CTe, MDFe };

// One consultation line ("nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,
// dtAutorizacao,numero,serie,nprotcanc" and then the processed document, or the MD-Fe's closing)
// into `r` (the fields read here; the id and the description stay as they were). Never fails: a
// short line leaves the later fields empty.
void lerLinhaRetornoManager(const QString& linha, const QString& delimitador, TAbaRetorno aba,
                            U_NORVA::TRetornoManager& r);

// One NFS-e consultation line (the fields nprotocolo, idintegracao, motivo, situacao, envemail,
// email, dtCancelamento, dtAutorizacao, nrps, serie, nprotcanc) into `r`: the integration id in
// chaveAcesso, the RPS number in numero_documento; the server's word mapped to the letter, an
// RPS only registered or pending counting as typing. Never fails.
void lerLinhaRetornoNFSe(const QString& linha, const QString& delimitador, U_NORVA::TRetornoManager& r);

// The processed document of the line's last field: without its CDATA wrapper, from its
// declaration or root tag up to and including the closing tag (or the root closing itself);
// empty when the document does not end.
QString extrairXmlProcessado(const QString& campo, bool cte);

// The emission mode's reading of a sent document's reply: the EPEC waiting advice and, when the
// line carries the mode's contingency mark, the document left in processing in that mode (an
// NFC-e in offline contingency goes back to typing; one the server only registered keeps the
// word). `aba` names the document in the motive.
void aplicarModoContingencia(const QString& linha, const QString& modo, TAbaRetorno aba, U_NORVA::TRetornoManager& r);

// ---- the status text ----

// "AMBIENTE=<environment> MODOATUAL=<mode> SCAN=<code><d><text> NORMAL=<code><d><text>
// [Estatística]...": each value without the status code before its text, its separators
// as blanks, trimmed.
struct TStatusManager {
    QString ambiente, modo, situacaoScan, situacaoSefaz;
};
TStatusManager lerStatusManager(const QString& texto);

}  // namespace edoc_control
