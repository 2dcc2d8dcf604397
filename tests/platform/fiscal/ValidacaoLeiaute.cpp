/*
 * Checks an XML text against an XSD from the test data folder with libxml2 and returns the
 * messages found, so an empty list means that the document is valid.
 */
#include "ValidacaoLeiaute.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

QStringList errosDoLeiaute(const QByteArray& xml, const char* xsd)
{
    QStringList erros;
    const QByteArray caminho = QByteArray(NORVA_TEST_DATA "/xsd/nfe/") + xsd;
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(caminho.constData());
    xmlSchemaPtr schema = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    if (!schema) return {QStringLiteral("schema %1 unreadable").arg(QString::fromUtf8(caminho))};
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) {
        erros << QStringLiteral("not XML");
    } else {
        xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(
            vc, [](void* ctx, xmlErrorPtr e) { static_cast<QStringList*>(ctx)->append(QString::fromUtf8(e->message).trimmed()); },
            &erros);
        // A nonzero result also covers libxml2's internal errors, which may come without a
        // message. The fallback text keeps such a failure from looking like a valid document.
        if (xmlSchemaValidateDoc(vc, doc) != 0 && erros.isEmpty()) erros << QStringLiteral("invalid");
        xmlSchemaFreeValidCtxt(vc);
        xmlFreeDoc(doc);
    }
    xmlSchemaFree(schema);
    return erros;
}
