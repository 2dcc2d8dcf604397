#pragma once
// What the CT-e and the MDF-e share around their synchronous reception, over the NF-e's engine:
// the engine given the component's settings, the address of a service from the component's
// table, the signed document checked and kept before it goes (gzip-compressed, in Base64), and
// the document's proc file once a reply carries its final protocol.

#include "platform/fiscal/ComponenteFiscal.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace platform::fiscal {

// The names one family gives the same things.
struct TFamiliaDFe {
    const char* documento;      // how errors name it: "CT-e"
    const char* ns;             // the layout's namespace
    const char* raiz;           // "CTe"
    const char* inf;            // "infCte"
    int prefixoId;              // characters before the key in the Id ("CTe": 3)
    const char* versao;         // of the proc file: "4.00"
    const char* retEnvio;       // "retCTe"
    const char* retConsulta;    // "retConsSitCTe"
    const char* protocolo;      // "protCTe"
    const char* campoChave;     // "chCTe"
    const char* proc;           // "cteProc"
    const char* sufixo;         // the proc file's: "-cte"; the signed copy's adds "-assinado"
};

// The engine, made on first use, with the component's certificate, state, environment, mode
// and time-outs.
TspdNFe& MotorDFe(std::unique_ptr<TspdNFe>& motor, const TspdComponente& componente);

// The address of `servico`: from the table the component's configuration names, else from the
// compiled-in `tabela` (its file name `origem` in the messages). The mode is the component's.
QString EnderecoDFe(const TspdComponente& componente, const char* tabela, const QString& origem, const QString& servico);

// The signed document of `aXML` (root, its inf element's Id, its Signature) as the message of a
// synchronous reception. Kept before the call, in `enviados` and on disk in `pasta` (a reply
// lost on the way leaves the proc to be built from what the query answers later). A document
// of another kind, without key or unsigned raises EFiscal; so does a copy that cannot be kept
// (then nothing is sent).
QByteArray MensagemSincrona(const TFamiliaDFe& f, const QString& aXML, const QString& pasta,
                            QHash<QString, QByteArray>& enviados);

// The proc file of the document a reception or query reply gives a final protocol, when this
// component sent it; the error text when it could not be written, empty otherwise.
QString GravarProcDaResposta(const TFamiliaDFe& f, const QByteArray& retorno, const QString& pasta,
                             QHash<QString, QByteArray>& enviados);

}  // namespace platform::fiscal
