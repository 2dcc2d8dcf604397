/*
 * Validates XML with libxml2 against schema files and returns the errors as text, an empty list
 * meaning valid. A document or event is checked in two passes: the element itself against its main
 * schema, then the modal group or event detail inside it against a schema picked by that element's
 * name. Both passes go through validaSozinho, which gives the element a document of its own, and
 * end in valida. Parsed schemas are shared by all calls through a cache guarded by a mutex.
 */
#include "fakes/sefaz/ValidacaoLeiaute.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// Each schema is read once: the fake authority checks every batch it receives with it.
xmlSchemaPtr esquema(const char* xsd)
{
    // The lock is held while a schema is parsed, so two threads asking for the same one do not
    // both read it. The cache keeps ownership: callers must not free what they get.
    static std::mutex mutex;
    static std::map<std::string, xmlSchemaPtr> lidos;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = lidos.find(xsd);
    if (it != lidos.end()) return it->second;
    // A bare name belongs to the NF-e folder: "enviNFe_v4.00.xsd" is read from xsd/nfe/, while
    // "cte/cte_v4.00.xsd" already has its folder and is read from xsd/cte/.
    const bool pasta = std::string(xsd).find('/') != std::string::npos;
    const QByteArray caminho = QByteArray(NORVA_TEST_DATA "/xsd/") + (pasta ? "" : "nfe/") + xsd;
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(caminho.constData());
    xmlSchemaPtr schema = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    // A schema that fails to parse is not cached, so the next call tries to read it again.
    if (schema) lidos.emplace(xsd, schema);
    return schema;
}

QStringList valida(xmlDocPtr doc, const char* xsd)
{
    QStringList erros;
    xmlSchemaPtr schema = esquema(xsd);
    if (!schema) return {QStringLiteral("schema %1 unreadable").arg(QString::fromUtf8(xsd))};
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    // libxml2 hands each error to this callback while it validates, with the list as its context.
    // The lambda captures nothing because it has to convert to a C function pointer.
    xmlSchemaSetValidStructuredErrors(
        vc, [](void* ctx, xmlErrorPtr e) { static_cast<QStringList*>(ctx)->append(QString::fromUtf8(e->message).trimmed()); },
        &erros);
    // A failure that produced no message still needs an entry, since an empty list would read as
    // valid.
    if (xmlSchemaValidateDoc(vc, doc) != 0 && erros.isEmpty()) erros << QStringLiteral("invalid");
    xmlSchemaFreeValidCtxt(vc);
    return erros;
}

bool eh(xmlNodePtr n, const char* nome) { return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome); }

xmlNodePtr filho(xmlNodePtr no, const char* nome)
{
    for (xmlNodePtr n = no ? no->children : nullptr; n; n = n->next)
        if (eh(n, nome)) return n;
    return nullptr;
}

xmlNodePtr primeiroElemento(xmlNodePtr no)
{
    for (xmlNodePtr n = no ? no->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

// The element alone in a document of its own, its namespace declared on it.
QStringList validaSozinho(xmlNodePtr no, const char* xsd)
{
    // Working on a copy leaves the caller's tree untouched, so it can go on to look for the inner
    // group after this returns.
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr copia = xmlDocCopyNode(no, doc, 1);
    xmlDocSetRootElement(doc, copia);
    xmlReconciliateNs(doc, copia);
    QStringList erros = valida(doc, xsd);
    // The copy is the root of this document and is freed with it.
    xmlFreeDoc(doc);
    // The prefix tells the two passes apart once their errors are joined: "cte/cte_v4.00.xsd: ..."
    // comes from the main schema, "cte/cteModalRodoviario_v4.00.xsd: ..." from the modal one.
    for (QString& e : erros) e = QString::fromUtf8(xsd) + QStringLiteral(": ") + e;
    return erros;
}

// The schemas for one kind of document, chosen by the name of its root. The file names in modais
// have no folder, so pasta must be put in front of them; its keys are the names of the elements
// found under infModal.
struct Esquemas {
    const char* raiz;
    const char* documento;
    const char* pasta;
    std::map<std::string, const char*> modais;
};

// Gives the entry whose root name matches, or null for an unknown or null root. The tables are
// static, so the pointer stays good after the call.
const Esquemas* esquemasDe(xmlNodePtr raiz)
{
    static const Esquemas cte{"CTe", "cte/cte_v4.00.xsd", "cte/",
                              {{"rodo", "cteModalRodoviario_v4.00.xsd"}, {"aereo", "cteModalAereo_v4.00.xsd"},
                               {"aquav", "cteModalAquaviario_v4.00.xsd"}, {"ferrov", "cteModalFerroviario_v4.00.xsd"},
                               {"duto", "cteModalDutoviario_v4.00.xsd"}, {"multimodal", "cteMultiModal_v4.00.xsd"}}};
    static const Esquemas os{"CTeOS", "cte/cteOS_v4.00.xsd", "cte/", {{"rodoOS", "cteModalRodoviarioOS_v4.00.xsd"}}};
    static const Esquemas mdfe{"MDFe", "mdfe/mdfe_v3.00.xsd", "mdfe/",
                               {{"rodo", "mdfeModalRodoviario_v3.00.xsd"}, {"aereo", "mdfeModalAereo_v3.00.xsd"},
                                {"aquav", "mdfeModalAquaviario_v3.00.xsd"}, {"ferrov", "mdfeModalFerroviario_v3.00.xsd"}}};
    for (const Esquemas* e : {&cte, &os, &mdfe})
        if (eh(raiz, e->raiz)) return e;
    return nullptr;
}

}  // namespace

QStringList errosDoLeiaute(const QByteArray& xml, const char* xsd)
{
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) return {QStringLiteral("not XML")};
    QStringList erros = valida(doc, xsd);
    xmlFreeDoc(doc);
    return erros;
}

QStringList errosDoDocumentoDFe(const QByteArray& xml)
{
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) return {QStringLiteral("not XML")};
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    // A proc file: the document is its first element.
    if (!esquemasDe(raiz)) raiz = primeiroElemento(raiz);
    const Esquemas* e = esquemasDe(raiz);
    QStringList erros;
    if (!e) {
        erros << QStringLiteral("neither CTe, CTeOS nor MDFe");
    } else {
        erros = validaSozinho(raiz, e->documento);
        // The information group has a different name in each family, so both are tried. If neither
        // is there, inf stays null, the lookups below pass the null on, and the modal check is
        // skipped.
        xmlNodePtr inf = filho(raiz, "infCte");
        if (!inf) inf = filho(raiz, "infMDFe");
        xmlNodePtr modal = primeiroElemento(filho(inf, "infModal"));
        if (!modal) {
            // A CT-e OS or a complement may go without one; the schema above says whether it must.
        } else if (const auto m = e->modais.find(reinterpret_cast<const char*>(modal->name)); m == e->modais.end()) {
            erros << QStringLiteral("modal group %1 unknown").arg(QString::fromUtf8(reinterpret_cast<const char*>(modal->name)));
        } else {
            // For a root CTe with a rodo element under infModal, this joins "cte/" and the mapped
            // name into "cte/cteModalRodoviario_v4.00.xsd".
            erros << validaSozinho(modal, (std::string(e->pasta) + m->second).c_str());
        }
    }
    xmlFreeDoc(doc);
    return erros;
}

QStringList errosDoEventoDFe(const QByteArray& xml)
{
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) return {QStringLiteral("not XML")};
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    // Of a proc file only the first element, the event, is checked. If the proc is empty raiz
    // becomes null, which the name tests below turn into an error.
    if (eh(raiz, "procEventoCTe") || eh(raiz, "procEventoMDFe")) raiz = primeiroElemento(raiz);
    QStringList erros;
    const bool cte = eh(raiz, "eventoCTe");
    if (!cte && !eh(raiz, "eventoMDFe")) {
        erros << QStringLiteral("neither eventoCTe nor eventoMDFe");
    } else {
        erros = validaSozinho(raiz, cte ? "cte/eventoCTe_v4.00.xsd" : "mdfe/eventoMDFe_v3.00.xsd");
        xmlNodePtr det = primeiroElemento(filho(filho(raiz, "infEvento"), "detEvento"));
        // Keyed by the name of the first element under detEvento. A new kind of event needs an
        // entry here, or it is reported as unknown whatever its content.
        static const std::map<std::string, const char*> detalhes{
            {"evCancCTe", "cte/evCancCTe_v4.00.xsd"},       {"evCCeCTe", "cte/evCCeCTe_v4.00.xsd"},
            {"evEPECCTe", "cte/evEPECCTe_v4.00.xsd"},       {"evCancMDFe", "mdfe/evCancMDFe_v3.00.xsd"},
            {"evEncMDFe", "mdfe/evEncMDFe_v3.00.xsd"},      {"evIncCondutorMDFe", "mdfe/evIncCondutorMDFe_v3.00.xsd"},
            {"evInclusaoDFeMDFe", "mdfe/evInclusaoDFeMDFe_v3.00.xsd"}};
        // A missing detail is treated as an unknown one, which also keeps a null name out of the
        // lookup.
        const auto d = det ? detalhes.find(reinterpret_cast<const char*>(det->name)) : detalhes.end();
        if (d == detalhes.end()) erros << QStringLiteral("event detail unknown");
        else erros << validaSozinho(det, d->second);
    }
    xmlFreeDoc(doc);
    return erros;
}
