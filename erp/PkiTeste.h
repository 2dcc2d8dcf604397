#pragma once
// A small certification authority for the tests and the demo: loopback TLS servers (the fake
// peers) and client certificates issued by it, all in PEM, made at run time.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace erp {

struct ParPem {
    QByteArray certificado;   // PEM
    QByteArray chave;         // PEM, unencrypted: test material only
};

// A self-signed authority that may sign certificates.
ParPem criaAutoridadeTeste(const QString& nome);

enum class UsoCertificado { Servidor, Cliente };

// A certificate signed by `autoridade`. A server certificate names 127.0.0.1 and localhost;
// `nome` is its subject's common name. Throws std::runtime_error when OpenSSL refuses.
ParPem emiteCertificadoTeste(const ParPem& autoridade, const QString& nome, UsoCertificado uso,
                             const QDateTime& vencimento = QDateTime::currentDateTimeUtc().addYears(1));

}  // namespace erp
