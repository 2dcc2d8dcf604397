#include "platform/fiscal/LeituraXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <utility>

namespace platform::fiscal {
namespace {

// One parser per thread, kept from read to read: replies are read on every exchange and a
// new parser with its name dictionary costs about a seventh of reading a short one. The
// dictionary keeps the element names it has seen, so a parser that has gathered too many
// (a peer sending ever new names) is replaced.
struct Contexto {
    xmlParserCtxtPtr p = nullptr;
    ~Contexto()
    {
        if (p) xmlFreeParserCtxt(p);
    }
};

}  // namespace

xmlParserCtxtPtr ParserDaThread()
{
    static thread_local Contexto c;
    constexpr int kMaximoNomes = 4096;
    if (c.p && c.p->dict && xmlDictSize(c.p->dict) > kMaximoNomes) {
        xmlFreeParserCtxt(c.p);
        c.p = nullptr;
    }
    if (!c.p) c.p = xmlNewParserCtxt();
    return c.p;
}

namespace {

// Stopping at the first document type keeps every entity declaration out of the parser.
void recusaDtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    *static_cast<bool*>(ctxt->_private) = true;
    xmlStopParser(ctxt);
}

}  // namespace

TXmlLido::TXmlLido(TXmlLido&& o) noexcept
    : doc_(std::exchange(o.doc_, nullptr)), recusa_(o.recusa_), motivo_(std::move(o.motivo_))
{
}

TXmlLido& TXmlLido::operator=(TXmlLido&& o) noexcept
{
    if (this != &o) {
        if (doc_) xmlFreeDoc(doc_);
        doc_ = std::exchange(o.doc_, nullptr);
        recusa_ = o.recusa_;
        motivo_ = std::move(o.motivo_);
    }
    return *this;
}

xmlNodePtr TXmlLido::raiz() const { return doc_ ? xmlDocGetRootElement(doc_) : nullptr; }

TXmlLido::~TXmlLido()
{
    if (doc_) xmlFreeDoc(doc_);
}

TXmlLido LeXmlSeguro(const QByteArray& bytes, const char* codificacao)
{
    TXmlLido r;
    if (bytes.size() > TamanhoMaximoXml) {
        r.recusa_ = RecusaXml::Tamanho;
        r.motivo_ = QStringLiteral("%1 bytes excedem o tamanho máximo aceito (%2 bytes)")
                        .arg(bytes.size())
                        .arg(TamanhoMaximoXml);
        return r;
    }
    static const bool iniciado = [] {
        xmlInitParser();
        return true;
    }();
    (void)iniciado;
    const xmlParserCtxtPtr p = ParserDaThread();
    if (!p) {
        r.recusa_ = RecusaXml::Malformado;
        r.motivo_ = QStringLiteral("memória insuficiente");
        return r;
    }
    bool temDtd = false;
    p->_private = &temDtd;
    struct Solta {
        xmlParserCtxtPtr p;
        ~Solta() { p->_private = nullptr; }
    } solta{p};
    p->sax->internalSubset = recusaDtd;
    p->sax->externalSubset = recusaDtd;
    p->sax->entityDecl = nullptr;
    // No network, no DTD loading, no entity substitution, the parser's default size limits.
    const int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // Within its last 250 bytes the parser asks its memory input for more before every token,
    // and a short reply is all last bytes: blanks after the root element (which XML allows
    // and the tree does not keep) spare it that. Only a text in a single-byte-compatible
    // encoding gets them; a long one is read as it is.
    constexpr qsizetype kCurto = 16 * 1024, kFolga = 256;
    const bool umByte = (bytes.size() > 1 && bytes[0] == '<' && bytes[1] != '\0') || bytes.startsWith("\xEF\xBB\xBF<");
    const QByteArray texto = umByte && bytes.size() < kCurto ? bytes + QByteArray(kFolga, ' ') : bytes;
    xmlDocPtr doc = xmlCtxtReadMemory(p, texto.constData(), static_cast<int>(texto.size()), nullptr, codificacao, opcoes);
    if (temDtd) {
        if (doc) xmlFreeDoc(doc);
        r.recusa_ = RecusaXml::Dtd;
        r.motivo_ = QStringLiteral("declaração de tipo de documento (DTD) não é aceita");
        return r;
    }
    if (!doc || !p->wellFormed) {
        if (doc) xmlFreeDoc(doc);
        r.recusa_ = RecusaXml::Malformado;
        r.motivo_ = QStringLiteral("documento vazio");
        const xmlError* e = xmlCtxtGetLastError(p);
        if (e && e->message) {
            r.motivo_ = QString::fromUtf8(e->message).trimmed();
            if (e->line > 0) r.motivo_ += QStringLiteral(" (linha %1)").arg(e->line);
        }
        return r;
    }
    r.doc_ = doc;
    return r;
}

bool EhElemento(xmlNodePtr n, const char* nome, const char* ns)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0 && n->ns &&
           xmlStrcmp(n->ns->href, BAD_CAST ns) == 0;
}

xmlNodePtr FilhoElemento(xmlNodePtr pai, const char* nome, const char* ns)
{
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (EhElemento(c, nome, ns)) return c;
    return nullptr;
}

QString TextoElemento(xmlNodePtr n)
{
    if (!n) return {};
    xmlChar* t = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(t)).trimmed();
    xmlFree(t);
    return r;
}

}  // namespace platform::fiscal
