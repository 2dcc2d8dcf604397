#pragma once
// The small XML helpers the fake authority's services share: a parsed document that frees
// itself, the layouts' elements by name and namespace, their texts and attributes, an element's
// text as it came, the message element of a SOAP 1.2 request, gzip and the access key's check
// digit.

#include <QByteArray>

#include <libxml/tree.h>

namespace fakes::xml {

struct Doc {
    xmlDocPtr p = nullptr;
    explicit Doc(xmlDocPtr d = nullptr) : p(d) {}
    // Parsed with no network and no messages; null when it is no XML.
    explicit Doc(const QByteArray& xml);
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    ~Doc();
    xmlNodePtr raiz() const { return p ? xmlDocGetRootElement(p) : nullptr; }
};

bool eh(xmlNodePtr n, const char* nome, const char* ns);
xmlNodePtr filho(xmlNodePtr pai, const char* nome, const char* ns);
xmlNodePtr primeiro(xmlNodePtr pai);
// Trimmed; empty for no element.
QByteArray texto(xmlNodePtr n);
QByteArray atributo(xmlNodePtr n, const char* nome);
// The element's text as it came: a copy into another document would declare namespaces on it
// and so change what its signatures cover.
QByteArray despejo(xmlDocPtr doc, xmlNodePtr n);
// The message element `nomeDados` ("cteDadosMsg") of a SOAP 1.2 request: its text, or with
// `elemento` its first child element as text; empty when there is none.
QByteArray dadosSoap(const QByteArray& corpo, const char* nomeDados, bool elemento);
// A gzip stream inflated (at most 8 MiB); empty when it is none.
QByteArray gunzip(const QByteArray& z);
// The check digit of the first 43 digits of an access key.
int digitoChave(const QByteArray& chave43);

}  // namespace fakes::xml
