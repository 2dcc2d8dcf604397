#pragma once
// XML that comes from a peer (a web service's reply, a document server's answer) is read
// through here only: no document type declaration is accepted (and with it no entity
// declaration, so nothing is expanded), nothing is fetched, the text has a size limit and
// the parser keeps its default depth and node limits.

#include <QByteArray>
#include <QString>

struct _xmlDoc;
struct _xmlNode;
struct _xmlParserCtxt;

namespace platform::fiscal {

constexpr qsizetype TamanhoMaximoXml = 8 * 1024 * 1024;

enum class RecusaXml { Nenhuma, Tamanho, Dtd, Malformado };

// The document read, or why it was refused; owns the document.
class TXmlLido {
public:
    TXmlLido() = default;
    TXmlLido(TXmlLido&& o) noexcept;
    TXmlLido& operator=(TXmlLido&& o) noexcept;
    TXmlLido(const TXmlLido&) = delete;
    TXmlLido& operator=(const TXmlLido&) = delete;
    ~TXmlLido();

    _xmlDoc* doc() const { return doc_; }
    _xmlNode* raiz() const;
    RecusaXml recusa() const { return recusa_; }
    // The parser's own reason for a malformed text (with its line), in Portuguese otherwise.
    const QString& motivo() const { return motivo_; }

private:
    friend TXmlLido LeXmlSeguro(const QByteArray&, const char*);
    _xmlDoc* doc_ = nullptr;
    RecusaXml recusa_ = RecusaXml::Nenhuma;
    QString motivo_;
};

// Reads `bytes`; `codificacao` forces the encoding (nullptr: the declaration's or UTF-8).
TXmlLido LeXmlSeguro(const QByteArray& bytes, const char* codificacao = nullptr);

// The parser LeXmlSeguro reads with on this thread, kept from read to read (null when out of
// memory). A reader that sets its own callbacks on it puts the parser's back before it returns.
_xmlParserCtxt* ParserDaThread();

// The layouts' elements by their name in their namespace.
bool EhElemento(_xmlNode* n, const char* nome, const char* ns);
_xmlNode* FilhoElemento(_xmlNode* pai, const char* nome, const char* ns);
// The element's text, trimmed; empty for no element.
QString TextoElemento(_xmlNode* n);

}  // namespace platform::fiscal
