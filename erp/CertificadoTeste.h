#pragma once
// Test certificates for the demo and the tests: a self-signed certificate with its key in a
// PKCS#12 file, as a certification authority would hand a company.

#include <QDateTime>
#include <QString>

namespace erp {

struct CertificadoTeste {
    QString caminho;
    QString senha;
    QString cnpj;                  // written into the subject, as the e-CNPJ certificates do
    QString razaoSocial = QStringLiteral("EMPRESA DE TESTE");
    QDateTime validoDesde = QDateTime::currentDateTimeUtc().addDays(-1);
    QDateTime vencimento = QDateTime::currentDateTimeUtc().addYears(1);
    bool semChave = false;         // the certificate alone, as an export without the key gives
};

// Writes the PKCS#12 file; false when OpenSSL or the file refuses.
bool criaCertificadoTeste(const CertificadoTeste& c);

}  // namespace erp
