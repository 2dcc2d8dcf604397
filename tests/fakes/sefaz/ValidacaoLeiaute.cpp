#include "fakes/sefaz/ValidacaoLeiaute.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// Each schema is read once: the fake authority checks every batch it receives with it.
xmlSchemaPtr esquema(const char* xsd)
{
    static std::mutex mutex;
    static std::map<std::string, xmlSchemaPtr> lidos;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = lidos.find(xsd);
    if (it != lidos.end()) return it->second;
    const QByteArray caminho = QByteArray(NORVA_TEST_DATA "/xsd/nfe/") + xsd;
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(caminho.constData());
    xmlSchemaPtr schema = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    if (schema) lidos.emplace(xsd, schema);
    return schema;
}

}  // namespace

QStringList errosDoLeiaute(const QByteArray& xml, const char* xsd)
{
    QStringList erros;
    xmlSchemaPtr schema = esquema(xsd);
    if (!schema) return {QStringLiteral("schema %1 unreadable").arg(QString::fromUtf8(xsd))};
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) {
        erros << QStringLiteral("not XML");
    } else {
        xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(
            vc, [](void* ctx, xmlErrorPtr e) { static_cast<QStringList*>(ctx)->append(QString::fromUtf8(e->message).trimmed()); },
            &erros);
        if (xmlSchemaValidateDoc(vc, doc) != 0 && erros.isEmpty()) erros << QStringLiteral("invalid");
        xmlSchemaFreeValidCtxt(vc);
        xmlFreeDoc(doc);
    }
    return erros;
}
