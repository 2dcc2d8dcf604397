/*
 * Signs the infEvento elements of an event document with xmlsec and returns the whole document as
 * text. The XML is parsed into a libxml2 tree, the elements are gathered, and each gets a
 * Signature template appended to its parent, which xmlsec then fills with digest, signature value
 * and certificate. One key, loaded together with its certificate, is copied for each signature. A
 * failure raises EFiscal, so no partly signed text is returned.
 */
#include "platform/fiscal/AssinaturaEvento.h"

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/LeiauteNFe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <memory>
#include <vector>

namespace platform::fiscal {
namespace {

struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
struct CtxDeleter {
    void operator()(xmlSecDSigCtxPtr c) const { xmlSecDSigCtxDestroy(c); }
};
struct KeyDeleter {
    void operator()(xmlSecKeyPtr k) const { xmlSecKeyDestroy(k); }
};

// Matches come in document order. A match is not searched further, while other elements are
// descended into, so the depth of infEvento does not matter. A null `no` adds nothing.
void infEventos(xmlNodePtr no, std::vector<xmlNodePtr>& r, const char* ns)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST "infEvento") && n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns))
            r.push_back(n);
        else
            infEventos(n->children, r, ns);
    }
}

std::unique_ptr<xmlSecKey, KeyDeleter> chaveDe(const TCertificadoPem& c)
{
    const QByteArray fim = "-----END CERTIFICATE-----";
    const int b = int(c.Certificado.indexOf(fim));
    // Cut after the first certificate's end line, so the rest of a chain is not loaded into the
    // key. Without that line `cert` stays empty and the check below throws.
    const QByteArray cert = b < 0 ? QByteArray() : c.Certificado.left(b + fim.size()) + '\n';
    std::unique_ptr<xmlSecKey, KeyDeleter> chave(
        xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(c.Chave.constData()),
                                     static_cast<xmlSecSize>(c.Chave.size()), xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr));
    // The certificate is attached to the key because xmlsec fills X509Certificate from the key it
    // signs with.
    if (!chave || cert.isEmpty() ||
        xmlSecCryptoAppKeyCertLoadMemory(chave.get(), reinterpret_cast<const xmlSecByte*>(cert.constData()),
                                         static_cast<xmlSecSize>(cert.size()), xmlSecKeyDataFormatPem) != 0)
        throw EFiscal(QStringLiteral("A chave do certificado digital não pôde ser usada para assinar."));
    return chave;
}

}  // namespace

QByteArray AssinarInfEvento(const QByteArray& xml, const TCertificadoPem& certificado, const char* ns)
{
    // The NF-e signer sets the signature library up once for the process (and checks the key).
    TAssinadorNFe inicia(certificado);
    const auto chave = chaveDe(certificado);

    std::unique_ptr<xmlDoc, DocDeleter> doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                                                          XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                                                              XML_PARSE_NOWARNING));
    if (!doc || !xmlDocGetRootElement(doc.get())) throw EFiscal(QStringLiteral("XML do evento a assinar inválido."));
    // Gathered before the first signature, so the Signature nodes added in the loop do not disturb
    // the walk.
    std::vector<xmlNodePtr> eventos;
    infEventos(xmlDocGetRootElement(doc.get()), eventos, ns);
    if (eventos.empty()) throw EFiscal(QStringLiteral("XML do evento a assinar sem infEvento."));

    for (xmlNodePtr inf : eventos) {
        xmlAttrPtr id = xmlHasProp(inf, BAD_CAST "Id");
        xmlChar* valor = xmlGetProp(inf, BAD_CAST "Id");
        const QByteArray idTexto = valor ? QByteArray(reinterpret_cast<const char*>(valor)) : QByteArray();
        xmlFree(valor);
        if (!id || idTexto.isEmpty()) throw EFiscal(QStringLiteral("infEvento sem o atributo Id: não pode ser assinado."));
        // xmlsec resolves the reference "#Id" through the document's ID table, and a parse without
        // a DTD does not register an attribute named Id by itself.
        if (!xmlGetID(doc.get(), BAD_CAST idTexto.constData())) xmlAddID(nullptr, doc.get(), BAD_CAST idTexto.constData(), id);

        const QString erro = QStringLiteral("Não foi possível assinar o evento %1.").arg(QString::fromUtf8(idTexto));
        xmlNodePtr assinatura = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        xmlAddChild(inf->parent, assinatura);
        const QByteArray uri = "#" + idTexto;
        xmlNodePtr ref = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
        if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
            !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
            throw EFiscal(erro);
        xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
        xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
        if (!x509 || !xmlSecTmplX509DataAddCertificate(x509)) throw EFiscal(erro);

        std::unique_ptr<xmlSecDSigCtx, CtxDeleter> ctx(xmlSecDSigCtxCreate(nullptr));
        if (!ctx) throw EFiscal(erro);
        // The context destroys its signKey along with itself, so it gets a duplicate and `chave`
        // stays usable for the next event.
        ctx->signKey = xmlSecKeyDuplicate(chave.get());
        if (!ctx->signKey || xmlSecDSigCtxSign(ctx.get(), assinatura) != 0) throw EFiscal(erro);
    }
    return TextoXml(doc.get());
}

}  // namespace platform::fiscal
