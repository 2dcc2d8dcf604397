#pragma once
// Signatures of a document checked by xmlsec with a certificate's public key: those of the
// notes (infNFe), of the authority's protocols (infProt) and of events and their
// registrations (infEvento).

#include <QByteArray>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <utility>
#include <vector>

namespace verificacao_assinatura {

inline void elementos(xmlNodePtr no, const char* nome, std::vector<xmlNodePtr>& r)
{
    for (xmlNodePtr n = no; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) {
            if (xmlStrEqual(n->name, BAD_CAST nome)) r.push_back(n);
            elementos(n->children, nome, r);
        }
}

}  // namespace verificacao_assinatura

// How many Signature elements the document has, and how many of them verify with the
// certificate's key (xmlsec was set up by a signing that came before).
inline std::pair<int, int> verificar(const QByteArray& xml, const QByteArray& certificadoPem)
{
    using verificacao_assinatura::elementos;
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) return {-1, -1};
    std::vector<xmlNodePtr> infs, assinaturas;
    for (const char* assinado : {"infNFe", "infProt", "infEvento", "infInut"}) elementos(xmlDocGetRootElement(doc), assinado, infs);
    elementos(xmlDocGetRootElement(doc), "Signature", assinaturas);
    for (xmlNodePtr inf : infs) {
        xmlChar* id = xmlGetProp(inf, BAD_CAST "Id");
        if (id) xmlAddID(nullptr, doc, id, xmlHasProp(inf, BAD_CAST "Id"));
        xmlFree(id);
    }
    int validas = 0;
    for (xmlNodePtr s : assinaturas) {
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(certificadoPem.constData()),
                                                    static_cast<xmlSecSize>(certificadoPem.size()),
                                                    xmlSecKeyDataFormatCertPem, nullptr, nullptr, nullptr);
        if (ctx->signKey && xmlSecDSigCtxVerify(ctx, s) == 0 && ctx->status == xmlSecDSigStatusSucceeded) ++validas;
        xmlSecDSigCtxDestroy(ctx);
    }
    const int total = int(assinaturas.size());
    xmlFreeDoc(doc);
    return {total, validas};
}
