#pragma once
// The traceability service's client library, "DLLSafeTrace.dll" on the system's first
// platform, reduced to its one export: envioXML hands an order's XML to the service at the
// given address and returns the service's reply text. A reply holding "FALHA" (in any case)
// is a refusal; this layer also answers that way for an HTTP error status, so the sender
// sees one kind of refusal. A failure to reach the service raises EDLLSafeTrace.
//
// Here the library speaks HTTP: a POST of the XML (Windows-1252, as the library received it)
// to the address, with Basic authentication; the reply body is the reply text.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace platform::safetrace {

class EDLLSafeTrace : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Configuracao {
    int tempoLimiteConexaoMs = 10000;
    int tempoLimiteMs = 60000;
    QString caBundle;   // PEM of the trusted authorities; empty: the system's
};

// The library's settings (its own configuration file on the system's first platform).
void configura(const Configuracao& c);

// envioXML(url, xml, usuario, senha): the texts as the library takes them, zero-terminated
// ANSI (Windows-1252). The reply is copied out before the call returns.
QByteArray envioXML(const QByteArray& url, const QByteArray& xml, const QByteArray& usuario, const QByteArray& senha);

// Windows-1252 conversions of the texts handed to and received from the library.
QByteArray paraAnsi(const QString& texto);
QString deAnsi(const QByteArray& texto);

}  // namespace platform::safetrace
