/*
 * Opens a PKCS#12 file with OpenSSL and gives back either the certificate's holder and validity or
 * the certificate, chain and key as PEM text. Both readers go through abrir, which makes every
 * check and raises EFiscal with a message for each cause. OpenSSL objects pass at once into owning
 * pointers, so a throw releases them, and the error queue is emptied along the way.
 */
#include "platform/fiscal/Certificado.h"

#include <QFile>
#include <QTimeZone>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>
#include <vector>

namespace platform::fiscal {
namespace {

// The free function is a template argument, so the unique_ptr stores no function pointer and stays
// the size of a plain one.
template <class T, void (*F)(T*)> struct Deleter {
    void operator()(T* p) const { F(p); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

// Frees the stack together with any certificates still in it.
void freeChain(STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); }

QDateTime toDateTime(const ASN1_TIME* t)
{
    // std::tm counts years from 1900 and months from 0: tm_year 130 and tm_mon 0 mean January
    // 2030. ASN1_TIME_to_tm gives GMT, hence the UTC result.
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) throw EFiscal(QStringLiteral("Validade do certificado digital ilegível."));
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

}  // namespace

namespace {

// The certificate and key of the file, after every check.
struct Conteudo {
    KeyPtr chave{nullptr};
    X509Ptr certificado{nullptr};
    // The file's other certificates, without the holder's own.
    std::vector<X509Ptr> cadeia;
};

Conteudo abrir(const QString& Caminho, const QString& Senha)
{
    if (Caminho.trimmed().isEmpty()) throw EFiscal(QStringLiteral("Certificado digital não informado."));
    QFile f(Caminho);
    if (!f.exists()) throw EFiscal(QStringLiteral("Certificado digital não encontrado: %1").arg(Caminho));
    if (!f.open(QIODevice::ReadOnly))
        throw EFiscal(QStringLiteral("Não foi possível ler o certificado digital: %1").arg(Caminho));
    const QByteArray bytes = f.readAll();

    ERR_clear_error();
    // d2i_PKCS12 moves the pointer it is given past what it read, so it gets a copy, and bytes
    // stays alive during the call.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, bytes.size()));
    if (!p12) {
        ERR_clear_error();
        throw EFiscal(QStringLiteral("O arquivo não é um certificado digital PKCS#12 válido: %1").arg(Caminho));
    }
    const QByteArray senha = Senha.toUtf8();
    // Checked apart from the parse so that a wrong password gets its own message.
    if (PKCS12_verify_mac(p12.get(), senha.constData(), int(senha.size())) != 1) {
        ERR_clear_error();
        throw EFiscal(QStringLiteral("Senha do certificado digital incorreta."));
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    const int ok = PKCS12_parse(p12.get(), senha.constData(), &key, &cert, &chain);
    // Ownership is taken before ok is tested, so the throws below leak nothing. Shifting moves
    // each certificate out of the stack, leaving freeChain only the empty container.
    Conteudo c;
    c.chave.reset(key);
    c.certificado.reset(cert);
    if (chain) {
        while (X509* x = sk_X509_shift(chain)) c.cadeia.emplace_back(x);
        freeChain(chain);
    }
    ERR_clear_error();
    if (ok != 1) throw EFiscal(QStringLiteral("O certificado digital não pôde ser aberto: %1").arg(Caminho));
    // Without a key the certificate comes back among the others, not as the file's own.
    if (!key) throw EFiscal(QStringLiteral("O certificado digital não contém a chave privada: %1").arg(Caminho));
    if (!cert) throw EFiscal(QStringLiteral("O certificado digital não pôde ser aberto: %1").arg(Caminho));
    return c;
}

// Takes over the bio and frees it. The bytes belong to the bio, so they are copied first.
QByteArray textoBio(BIO* bio)
{
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    QByteArray r(dados, int(n));
    BIO_free(bio);
    return r;
}

}  // namespace

TCertificado LerCertificado(const QString& Caminho, const QString& Senha)
{
    const Conteudo conteudo = abrir(Caminho, Senha);
    X509* cert = conteudo.certificado.get();
    TCertificado c;
    // X509_NAME_oneline cuts a longer name to fit the buffer and keeps it null-terminated. The
    // dates are only reported: an expired certificate is read like any other.
    char linha[512] = {};
    X509_NAME_oneline(X509_get_subject_name(cert), linha, sizeof linha);
    c.Titular = QString::fromUtf8(linha);
    c.ValidoDesde = toDateTime(X509_get0_notBefore(cert));
    c.Vencimento = toDateTime(X509_get0_notAfter(cert));
    return c;
}

TCertificadoPem LerCertificadoPem(const QString& Caminho, const QString& Senha)
{
    const Conteudo conteudo = abrir(Caminho, Senha);
    BIO* certificados = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certificados, conteudo.certificado.get());
    // The holder's certificate goes first and the others after it, the order OpenSSL expects of a
    // PEM chain.
    for (const X509Ptr& x : conteudo.cadeia) PEM_write_bio_X509(certificados, x.get());
    BIO* chave = BIO_new(BIO_s_mem());
    // No cipher or passphrase is given, so r.Chave holds the private key unencrypted.
    PEM_write_bio_PrivateKey(chave, conteudo.chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
    TCertificadoPem r;
    r.Certificado = textoBio(certificados);
    r.Chave = textoBio(chave);
    return r;
}

}  // namespace platform::fiscal
