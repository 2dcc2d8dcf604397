#include "platform/fiscal/SuplementoDFe.h"

#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/LeiauteNFe.h"
#include "platform/fiscal/LeituraXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

namespace platform::fiscal {

QByteArray ComSuplementoDFe(const QByteArray& xml, const TSuplementoDFe& s, const std::function<void(xmlNodePtr)>& ajustar)
{
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS),
        xmlFreeDoc);
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNodePtr inf = raiz ? FilhoElemento(raiz, s.elementoInf, s.ns) : nullptr;
    if (!inf)
        throw EFiscal(QStringLiteral("%1 convertido sem %2.").arg(QLatin1String(s.documento), QLatin1String(s.elementoInf)));
    if (ajustar) ajustar(inf);
    xmlChar* id = xmlGetProp(inf, BAD_CAST "Id");
    const QByteArray chave = QByteArray(reinterpret_cast<const char*>(id)).mid(int(std::strlen(s.prefixoId)));
    xmlFree(id);
    const QByteArray tpAmb = TextoElemento(FilhoElemento(FilhoElemento(inf, "ide", s.ns), "tpAmb", s.ns)).toUtf8();
    const QByteArray qr = QByteArray(s.portal) + chave + "&tpAmb=" + tpAmb;
    xmlNodePtr supl = xmlNewChild(raiz, raiz->ns, BAD_CAST s.suplementar, nullptr);
    xmlNodePtr q = xmlNewChild(supl, raiz->ns, BAD_CAST s.qrCode, nullptr);
    xmlAddChild(q, xmlNewCDataBlock(doc.get(), BAD_CAST qr.constData(), int(qr.size())));
    return TextoXml(doc.get());
}

}  // namespace platform::fiscal
