#pragma once
// A company's digital certificate: a PKCS#12 file protected by a password.
//
// The password is a secret: no message of this unit repeats it.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace platform::fiscal {

// Any failure of the fiscal components, with the text the user reads.
class EFiscal : public std::runtime_error {
public:
    explicit EFiscal(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

struct TCertificado {
    QString Titular;          // the subject, one line
    QDateTime ValidoDesde;    // UTC
    QDateTime Vencimento;     // UTC: the end of the validity
    bool Vencido(const QDateTime& agora = QDateTime::currentDateTimeUtc()) const { return agora > Vencimento; }
};

// Reads the certificate of a PKCS#12 file. A missing or unreadable file, a file that is no
// PKCS#12 and a wrong password raise EFiscal, each with its own text; an expired
// certificate is read (its expiry is what the caller asks for).
TCertificado LerCertificado(const QString& Caminho, const QString& Senha);

// The same file as PEM text for a TLS client certificate: the certificate (with the chain
// the file carries) and its private key. The key is a secret: it stays in memory.
struct TCertificadoPem {
    QByteArray Certificado;
    QByteArray Chave;
};
TCertificadoPem LerCertificadoPem(const QString& Caminho, const QString& Senha);

}  // namespace platform::fiscal
