/*
 * Checks signatures in two ways. For an XML document it first confirms by hand that the root's
 * Signature points at the expected element, then writes the document and the certificate taken
 * from it to temporary files and lets xmlsec1 do the cryptography. For a QR code it verifies the
 * bytes in memory with OpenSSL. The XML check answers with a reason, empty for success, and stops
 * at the first step that fails.
 */
#include "fakes/sefaz/VerificacaoAssinatura.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace fakes {

namespace {

const char* const kNsDSig = "http://www.w3.org/2000/09/xmldsig#";

xmlNodePtr filho(xmlNodePtr pai, const char* nome, const char* ns)
{
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST nome) && c->ns &&
            xmlStrEqual(c->ns->href, BAD_CAST ns))
            return c;
    return nullptr;
}

QByteArray atributo(xmlNodePtr n, const char* nome)
{
    xmlChar* v = n ? xmlGetProp(n, BAD_CAST nome) : nullptr;
    const QByteArray r(v ? reinterpret_cast<const char*>(v) : "");
    xmlFree(v);
    return r;
}

QByteArray texto(xmlNodePtr n)
{
    xmlChar* v = n ? xmlNodeGetContent(n) : nullptr;
    const QByteArray r(v ? reinterpret_cast<const char*>(v) : "");
    xmlFree(v);
    return r.trimmed();
}

}  // namespace

QString verificaAssinaturaDocumento(const QByteArray& documento, const char* elementoAssinado, const char* ns,
                                    QByteArray* derSaida)
{
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(documento.constData(), int(documento.size()), nullptr, nullptr, XML_PARSE_NONET), xmlFreeDoc);
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!raiz) return QStringLiteral("documento ilegivel");
    // A missing element and a missing Id both give an empty string here, which the comparison with
    // the reference below refuses.
    const QByteArray id = atributo(filho(raiz, elementoAssinado, ns), "Id");
    xmlNodePtr assinatura = filho(raiz, "Signature", kNsDSig);
    if (!assinatura) return QStringLiteral("documento sem assinatura");
    xmlNodePtr referencia = filho(filho(assinatura, "SignedInfo", kNsDSig), "Reference", kNsDSig);
    // The reference must name this very element: an Id of "X1" needs the URI "#X1". Without this,
    // a signature over some other element could pass for one over this one. The test for empty
    // stops a bare "#" from matching an absent Id.
    if (id.isEmpty() || atributo(referencia, "URI") != "#" + id)
        return QStringLiteral("a assinatura nao referencia o %1").arg(QLatin1String(elementoAssinado));
    const QByteArray der = QByteArray::fromBase64(
        texto(filho(filho(filho(assinatura, "KeyInfo", kNsDSig), "X509Data", kNsDSig), "X509Certificate", kNsDSig)));
    // Given out before the signature is verified, so the caller may hold a certificate even when a
    // reason is returned.
    if (derSaida) *derSaida = der;
    if (der.isEmpty()) return QStringLiteral("assinatura sem certificado");
    // The folder and both files are removed when this goes out of scope, on each way out.
    QTemporaryDir pasta;
    QFile xml(pasta.filePath(QStringLiteral("documento.xml"))), pem(pasta.filePath(QStringLiteral("cert.pem")));
    if (!pasta.isValid() || !xml.open(QIODevice::WriteOnly) || !pem.open(QIODevice::WriteOnly))
        return QStringLiteral("sem pasta para verificar");
    xml.write(documento);
    // Both files are closed before xmlsec1 starts, so that what was buffered is on disk when it
    // reads them.
    xml.close();
    pem.write("-----BEGIN CERTIFICATE-----\n" + der.toBase64() + "\n-----END CERTIFICATE-----\n");
    pem.close();
    QProcess xmlsec;
    // The id-attr option tells xmlsec1 that Id is an identifier on the signed element; with no DTD
    // loaded it could not resolve the "#" reference otherwise.
    xmlsec.start(QStringLiteral("xmlsec1"),
                 {QStringLiteral("--verify"), QStringLiteral("--insecure"), QStringLiteral("--id-attr:Id"),
                  QLatin1String(elementoAssinado), QStringLiteral("--pubkey-cert-pem"), pem.fileName(), xml.fileName()});
    // A program that cannot be started, crashes or runs past 30 seconds counts as a failed
    // verification, the same as a non-zero exit code.
    const bool ok = xmlsec.waitForFinished(30000) && xmlsec.exitStatus() == QProcess::NormalExit && xmlsec.exitCode() == 0;
    return ok ? QString()
              : QStringLiteral("assinatura invalida (%1)").arg(QString::fromUtf8(xmlsec.readAllStandardError()).simplified().left(300));
}

bool assinaturaQrCodeConfere(const QByteArray& dados, const QByteArray& assinatura, const QByteArray& der)
{
    // d2i_X509 moves the pointer it is given, so it gets a local one.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    if (!x509) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(X509_get_pubkey(x509.get()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Decoding is strict: one bad character gives an empty result, and the check for empty below
    // turns that into false.
    const QByteArray bruta = QByteArray::fromBase64(assinatura, QByteArray::AbortOnBase64DecodingErrors);
    // The key and the context are tested before they are used, and the comparisons with 1 matter
    // because OpenSSL may also report errors as negative values, which would read as true.
    return chave && ctx && !bruta.isEmpty() && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(bruta.constData()), size_t(bruta.size()),
                            reinterpret_cast<const unsigned char*>(dados.constData()), size_t(dados.size())) == 1;
}

}  // namespace fakes
