/*
 * Issues X.509 certificates in memory and hands them over as PEM text. An authority is created
 * first; its PEM pair is then passed to each issue, which parses it again, so no OpenSSL object
 * outlives a call. Both paths share newCert() for the common fields, then set the issuer, add
 * extensions and sign. A failed check goes through require(), which throws, and the smart pointers
 * release what was built.
 */
#include "erp/PkiTeste.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace erp {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificado de teste: ") + what);
}

// Collects what the given writer puts into a memory BIO. The callback's untyped pointer lets
// certificates and keys share this code.
QByteArray pem(int (*write)(BIO*, void*), void* object) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    require(bio && write(bio.get(), object) == 1, "PEM");
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO, so they are copied out before it is freed on return.
    return QByteArray(data, static_cast<qsizetype>(len));
}

QByteArray certPem(X509* c) {
    return pem([](BIO* b, void* o) { return PEM_write_bio_X509(b, static_cast<X509*>(o)); }, c);
}

QByteArray keyPem(EVP_PKEY* k) {
    return pem([](BIO* b, void* o) {
        return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(o), nullptr, nullptr, 0, nullptr, nullptr);
    }, k);
}

// issuer and cert give OpenSSL the context for values it has to compute, such as "hash", which is
// derived from the key in cert; the public key must therefore be set already. For a self-signed
// certificate both are the same object.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(ext != nullptr, "extensão");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext() stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// Leaves issuer, extensions and signature to the caller, so the result is not usable as it stands.
Cert newCert(EVP_PKEY* key, const QString& nome, const QDateTime& vencimento) {
    // Shared by all certificates of the process, so authorities and the certificates they issue
    // get different numbers: 1, 2, 3 and so on.
    static std::atomic<long> serial{1};
    Cert cert(X509_new(), X509_free);
    require(cert != nullptr, "X509_new");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Starts an hour ago, so a peer whose clock runs slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    require(ASN1_TIME_set(X509_getm_notAfter(cert.get()), time_t(vencimento.toSecsSinceEpoch())) != nullptr, "validade");
    X509_set_pubkey(cert.get(), key);
    const QByteArray cn = nome.toUtf8();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    return cert;
}

Key readKey(const QByteArray& text) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.constData(), static_cast<int>(text.size())), BIO_free);
    Key k(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    require(k != nullptr, "chave da autoridade");
    return k;
}

Cert readCert(const QByteArray& text) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.constData(), static_cast<int>(text.size())), BIO_free);
    Cert c(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
    require(c != nullptr, "certificado da autoridade");
    return c;
}

}  // namespace

ParPem criaAutoridadeTeste(const QString& nome) {
    Key key(EVP_RSA_gen(2048), EVP_PKEY_free);
    require(key != nullptr, "chave");
    Cert cert = newCert(key.get(), nome, QDateTime::currentDateTimeUtc().addYears(5));
    X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
    addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers every field and extension set before it.
    require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "assinatura");
    return {certPem(cert.get()), keyPem(key.get())};
}

ParPem emiteCertificadoTeste(const ParPem& autoridade, const QString& nome, UsoCertificado uso,
                             const QDateTime& vencimento) {
    Key caKey = readKey(autoridade.chave);
    Cert caCert = readCert(autoridade.certificado);
    Key key(EVP_RSA_gen(2048), EVP_PKEY_free);
    require(key != nullptr, "chave");
    Cert cert = newCert(key.get(), nome, vencimento);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(caCert.get()));
    addExtension(cert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    if (uso == UsoCertificado::Servidor) {
        addExtension(cert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
        // TLS clients match the host they dialled against these names, not only the common name.
        addExtension(cert.get(), caCert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    } else {
        addExtension(cert.get(), caCert.get(), NID_ext_key_usage, "clientAuth");
    }
    // Signed with the authority's key, while the certificate carries the public half of its own
    // new key.
    require(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "assinatura");
    return {certPem(cert.get()), keyPem(key.get())};
}

}  // namespace erp
