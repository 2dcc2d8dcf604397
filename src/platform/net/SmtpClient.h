#pragma once
// Mail over SMTP (libcurl): one message with its attachments per call. The connection is
// encrypted unless the settings say otherwise: implicit TLS ("smtps") or STARTTLS required,
// the server's certificate verified. The password travels only to the server; no error
// text, log or file ever holds it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace platform::net {

enum class TlsSmtp {
    Implicita,    // smtps: TLS from the first byte
    Exigida,      // STARTTLS, refused when the server does not offer it
    Nenhuma       // plain text: only without a password
};

struct ConfiguracaoSmtp {
    QString servidor;
    int porta = 587;
    TlsSmtp tls = TlsSmtp::Exigida;
    QString caBundle;            // PEM of the trusted authorities; empty: the system's
    bool autenticacao = true;
    QString usuario;
    QString senha;               // a secret
    int tempoConexaoMs = 10000;
    int tempoLimiteMs = 60000;
};

struct AnexoEmail {
    QString nome;                // the file name the recipient sees
    QByteArray tipo = "application/octet-stream";
    QByteArray conteudo;
};

struct MensagemEmail {
    QString remetente;
    QStringList destinatarios, cc, cco;
    QString assunto;
    QString texto;
    std::vector<AnexoEmail> anexos;
};

// A refused or failed delivery; the text names the server (host and port) and the cause,
// never a credential.
class SmtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message was handed over whole but the server's acceptance never came (a time-out or a
// dropped connection after the end of DATA): it may have been delivered, so it is not sent again.
class SmtpResultadoIncerto : public SmtpError {
public:
    using SmtpError::SmtpError;
};

// An address as a mail address: an optional display name and the address proper.
struct EnderecoEmail {
    QString nome;
    QString endereco;   // local@domain, plain ASCII, nothing an SMTP command could split on
};

// A list of addresses split at the commas and semicolons outside quotes and angle brackets
// ("Silva, Maria" <m@x.com>; j@y.com is two addresses).
QStringList separaEnderecos(const QString& lista);
// One address ("Nome" <a@b>, Nome <a@b>, <a@b> or a@b); nullopt when it is not one.
std::optional<EnderecoEmail> analisaEndereco(const QString& texto);

// The message as it goes over the wire (RFC 5322 with MIME parts). An address that is not one
// or a subject with a line break is refused: it would add headers of its own.
QByteArray montaMensagem(const MensagemEmail& m);

// Sends the message; tries up to `tentativas` times when the server cannot be reached or fails
// before the message was handed over, never after (SmtpResultadoIncerto). Every try is bounded
// by tempoLimiteMs, each of the server's replies too. A
// recipient that is not a mail address is left out and the others get the message; the
// SmtpError raised afterwards names the ones left out.
void enviaEmail(const ConfiguracaoSmtp& c, const MensagemEmail& m, int tentativas = 1);

}  // namespace platform::net
