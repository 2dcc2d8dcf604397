#pragma once
// Which address a service that receives a password may be reached at. Without a scheme the
// address is https. Plain http sends the password in clear: it is refused unless the host is
// this computer (localhost, 127.0.0.0/8, ::1) or the service's setting allows it, and then
// `aviso` holds the line that says so. Any other scheme is refused. Shared by the clients of
// the document-manager server, the SAT station and the cargo insurer.

#include <QString>

namespace platform::net {

struct EnderecoServico {
    QString url;    // the address with its scheme; empty when refused
    QString erro;   // why it was refused; empty when accepted
    QString aviso;  // a plain-http address let through by the setting
    bool aceito() const { return erro.isEmpty(); }
};

// `endereco` as the setting holds it; `permiteHttp` the service's setting that lets plain http
// reach another host.
[[nodiscard]] EnderecoServico VerificaEndereco(const QString& endereco, bool permiteHttp);

// The host names this computer by itself (no name lookup: only "localhost" and loopback
// addresses written out).
bool HostLocal(const QString& host);

}  // namespace platform::net
