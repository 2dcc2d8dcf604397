#pragma once
// A SOAP 1.1 client over the module's HTTP client: the operation's element goes into an
// envelope, is posted with its SOAP action, and the reply's body element comes back as a
// small tree of local names and texts. The reply is read through the module's guarded XML
// reader (no DTD, size-limited). A SOAP fault raises ESoapFault with the peer's fault string;
// a reply that is no envelope raises ESoapFault too; a transport failure is a NetError.

#include "platform/net/HttpClient.h"
#include "platform/soap/InvokeRegistry.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform::soap {

class ESoapFault : public std::runtime_error {
public:
    ESoapFault(const QString& codigo, const QString& texto)
        : std::runtime_error(texto.toStdString()), codigo_(codigo) {}
    QString codigo() const { return codigo_; }
    QString texto() const { return QString::fromStdString(what()); }

private:
    QString codigo_;
};

// An element of a reply: its local name, its text (trimmed) and its child elements.
struct XmlElemento {
    QString nome;
    QString texto;
    std::vector<XmlElemento> filhos;

    const XmlElemento* filho(const QString& nome) const;
    QString textoFilho(const QString& nome) const;   // empty when absent
    std::vector<const XmlElemento*> filhosChamados(const QString& nome) const;
};

class THTTPRIO {
public:
    THTTPRIO();
    ~THTTPRIO();
    THTTPRIO(const THTTPRIO&) = delete;
    THTTPRIO& operator=(const THTTPRIO&) = delete;

    QString URL;
    InterfaceInfo Interface;
    int TempoLimiteConexaoMs = 10000;
    int TempoLimiteMs = 30000;
    net::TlsOptions Tls;   // peers verified
    // Sees every request before it goes out (the whole envelope, as it will be sent).
    std::function<void(const QString& MethodName, const QByteArray& SOAPRequest)> OnBeforeExecute;

    // Sends `operacao` with its parameters (the elements inside the operation's element,
    // in the interface's namespace) and returns the operation's response element.
    XmlElemento Invoke(const QString& operacao, const QByteArray& parametros);

    // A reply as Invoke reads it: the operation's response element of the envelope, or the
    // fault or the malformed reply raised as ESoapFault.
    static XmlElemento LeResposta(long status, const QByteArray& corpo);

    // The envelope of one operation.
    static QByteArray Envelope(const InterfaceInfo& i, const QString& operacao, const QByteArray& parametros);
    // A text parameter in the interface's encoding: markup characters escaped, and in a
    // single-byte encoding every character it cannot hold as a character reference; an RPC
    // interface's parameter carries its xsi:type.
    static QByteArray ParametroTexto(const InterfaceInfo& i, const QString& nome, const QString& valor);

private:
    std::unique_ptr<net::HttpClient> http_;
};

}  // namespace platform::soap
