/*
 * Makes an RSA key and a certificate signed with that same key, packs them under the given
 * password and writes the DER bytes to the requested path. Everything is built in memory first, so
 * the file is opened, and an older one truncated, only once the package exists.
 */
#include "erp/CertificadoTeste.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace erp {
namespace {

bool setTime(ASN1_TIME* t, const QDateTime& when)
{
    return ASN1_TIME_set(t, time_t(when.toSecsSinceEpoch())) != nullptr;
}

}  // namespace

bool criaCertificadoTeste(const CertificadoTeste& c)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) return false;
    // The field counts from zero: 2 means X.509 v3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    if (!setTime(X509_getm_notBefore(cert.get()), c.validoDesde) || !setTime(X509_getm_notAfter(cert.get()), c.vencimento))
        return false;
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = (c.razaoSocial + QLatin1Char(':') + c.cnpj).toUtf8();
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // Copies the name, so it has to follow the entries added above.
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return false;

    const QByteArray senha = c.senha.toUtf8();
    // With semChave the key still signs the certificate but is left out of the package.
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        PKCS12_create(senha.constData(), "certificado", c.semChave ? nullptr : key.get(), cert.get(), nullptr, 0, 0, 0, 0, 0), PKCS12_free);
    if (!p12) return false;
    unsigned char* der = nullptr;
    // Given a null pointer, OpenSSL allocates the buffer itself; it is released below whether or
    // not the write succeeds.
    const int len = i2d_PKCS12(p12.get(), &der);
    if (len <= 0) return false;
    QFile f(c.caminho);
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    f.write(reinterpret_cast<const char*>(der), len) == len;
    OPENSSL_free(der);
    return ok;
}

}  // namespace erp
