/*
 * Signs XML with libxml2 and xmlsec alone, so the result does not depend on the signing code under
 * test. The constructor loads the private key and its certificate once, and each call of assinar
 * then parses a document, collects the elements to sign, signs them one after another and returns
 * the whole text. Calls share only the key, which they copy and never change. Any step that is
 * checked and fails throws std::runtime_error, so no partly signed document is returned.
 */
#pragma once
// The plain library's enveloped signature, the reference the engine's bytes are compared with:
// each element of the given name and namespace gets its Id registered and the same template
// (inclusive C14N, SHA-1, RSA-SHA1, the certificate in X509Data) last inside its parent, and
// xmlSecDSigCtxSign signs it. Used by the signing tests and the signing benchmark.

#include "platform/fiscal/Certificado.h"

#include <QByteArray>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <memory>
#include <stdexcept>
#include <vector>

class AssinaturaXmlsec {
public:
    // xmlsec must already be set up (the engine's signer does it as the program does).
    explicit AssinaturaXmlsec(const platform::fiscal::TCertificadoPem& pem)
    {
        key_ = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(pem.Chave.constData()),
                                            static_cast<xmlSecSize>(pem.Chave.size()), xmlSecKeyDataFormatPem, nullptr, nullptr,
                                            nullptr);
        // The PEM text may hold a chain. Only the part up to the first end marker is kept, so a
        // single certificate is attached to the key and later written into X509Data.
        const QByteArray fim = "-----END CERTIFICATE-----";
        const QByteArray cert = pem.Certificado.left(pem.Certificado.indexOf(fim) + fim.size()) + '\n';
        if (!key_ || xmlSecCryptoAppKeyCertLoadMemory(key_, reinterpret_cast<const xmlSecByte*>(cert.constData()),
                                                      static_cast<xmlSecSize>(cert.size()), xmlSecKeyDataFormatPem) < 0)
            throw std::runtime_error("xmlsec: the key did not load");
    }
    ~AssinaturaXmlsec() { xmlSecKeyDestroy(key_); }
    // The object owns a raw key pointer, and a copy would make two destructors free the same key.
    AssinaturaXmlsec(const AssinaturaXmlsec&) = delete;
    AssinaturaXmlsec& operator=(const AssinaturaXmlsec&) = delete;

    // The document with each element signed, written out by libxml2 in UTF-8.
    QByteArray assinar(const QByteArray& xml, const char* elemento = "infNFe",
                       const char* ns = "http://www.portalfiscal.inf.br/nfe") const
    {
        // NOBLANKS drops whitespace-only text nodes before the digest is computed, so indentation
        // in the input is neither signed nor written out. NONET keeps the parser from fetching
        // anything over the network.
        std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
            xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            xmlFreeDoc);
        if (!doc) throw std::runtime_error("xmlsec: no document");
        // The targets are collected before any signature is added, so the walk never runs over a
        // tree that is being changed.
        std::vector<xmlNodePtr> alvos;
        procurar(xmlDocGetRootElement(doc.get()), elemento, ns, alvos);
        for (xmlNodePtr alvo : alvos) {
            xmlAttrPtr id = xmlHasProp(alvo, BAD_CAST "Id");
            xmlChar* valor = xmlGetProp(alvo, BAD_CAST "Id");
            if (!id || !valor) throw std::runtime_error("xmlsec: no Id");
            // Without a DTD libxml2 does not know that this attribute is an identifier. Unless it
            // is registered, the "#..." reference built below cannot be resolved when signing.
            xmlAddID(nullptr, doc.get(), valor, id);
            const QByteArray uri = QByteArray("#") + reinterpret_cast<const char*>(valor);
            // The value can be freed here because xmlAddID keeps its own copy and uri holds
            // another.
            xmlFree(valor);
            xmlNodePtr assinatura =
                xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
            // The signature becomes a sibling after the signed element, not its child. It has to
            // be in the tree before signing, as the reference is resolved in this document and
            // canonicalization takes in the namespaces declared above.
            xmlAddChild(alvo->parent, assinatura);
            xmlNodePtr ref =
                xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
            if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
                !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
                throw std::runtime_error("xmlsec: no reference");
            xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
            xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
            if (!x509 || !xmlSecTmplX509DataAddCertificate(x509)) throw std::runtime_error("xmlsec: no KeyInfo");
            std::unique_ptr<xmlSecDSigCtx, void (*)(xmlSecDSigCtxPtr)> ctx(xmlSecDSigCtxCreate(nullptr), xmlSecDSigCtxDestroy);
            // The context destroys its signKey when it goes, so it gets a duplicate and key_ stays
            // usable for the next element and the next call.
            ctx->signKey = xmlSecKeyDuplicate(key_);
            if (!ctx->signKey || xmlSecDSigCtxSign(ctx.get(), assinatura) < 0) throw std::runtime_error("xmlsec: the signature failed");
        }
        xmlChar* texto = nullptr;
        int tamanho = 0;
        // The buffer is allocated by libxml2, so it is copied into the QByteArray and released
        // with xmlFree.
        xmlDocDumpMemoryEnc(doc.get(), &texto, &tamanho, "UTF-8");
        const QByteArray r(reinterpret_cast<const char*>(texto), tamanho);
        xmlFree(texto);
        return r;
    }

private:
    static void procurar(xmlNodePtr no, const char* elemento, const char* ns, std::vector<xmlNodePtr>& r)
    {
        // Siblings are walked by the loop and children by recursion, so the elements come out in
        // document order. A match is not searched further, so an element of the same name nested
        // inside it would not be signed.
        for (xmlNodePtr n = no; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (xmlStrEqual(n->name, BAD_CAST elemento) && n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns)) r.push_back(n);
            else procurar(n->children, elemento, ns, r);
        }
    }

    xmlSecKeyPtr key_ = nullptr;
};
