#include "platform/fiscal/LeiauteCTe.h"

#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/LeiauteNFe.h"
#include "platform/fiscal/LeiauteTx2.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace platform::fiscal {

extern const char* const kLeiauteCTe;
const char* const kNsCTe = "http://www.portalfiscal.inf.br/cte";

namespace {

xmlNodePtr filho(xmlNodePtr pai, const char* nome)
{
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST nome)) return c;
    return nullptr;
}

QByteArray conteudo(xmlNodePtr n)
{
    if (!n) return {};
    xmlChar* t = xmlNodeGetContent(n);
    const QByteArray r(reinterpret_cast<const char*>(t));
    xmlFree(t);
    return r;
}

}  // namespace

QByteArray ConverterTx2CTeParaXml(const QString& tx2)
{
    const QByteArray xml = ConverterTx2PeloLeiaute(kLeiauteCTe, tx2);
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS),
        xmlFreeDoc);
    xmlNodePtr cte = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNodePtr inf = filho(cte, "infCte");
    if (!inf) throw EFiscal(QStringLiteral("CT-e convertido sem infCte."));
    xmlChar* id = xmlGetProp(inf, BAD_CAST "Id");
    const QByteArray chave = QByteArray(reinterpret_cast<const char*>(id)).mid(3);
    xmlFree(id);
    const QByteArray tpAmb = conteudo(filho(filho(inf, "ide"), "tpAmb"));
    // The consultation address of the authorisers' common portal, with the key and environment.
    const QByteArray qr = "https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=" + chave + "&tpAmb=" + tpAmb;
    xmlNodePtr supl = xmlNewChild(cte, cte->ns, BAD_CAST "infCTeSupl", nullptr);
    xmlNodePtr q = xmlNewChild(supl, cte->ns, BAD_CAST "qrCodCTe", nullptr);
    xmlAddChild(q, xmlNewCDataBlock(doc.get(), BAD_CAST qr.constData(), int(qr.size())));
    return TextoXml(doc.get());
}

}  // namespace platform::fiscal
