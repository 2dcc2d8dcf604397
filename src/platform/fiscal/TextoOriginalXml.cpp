/*
 * Cuts an element's bytes out of the text by matching the libxml2 tree with a separate scan of
 * that text. ordem numbers the element in the tree, elementos finds the byte range with the same
 * number, and TextoOriginal slices it and adds the declarations herdados reports. The match rests
 * on both sides counting elements alike, in document order with the root as 0, so the tree must
 * come from this same text.
 */
#include "platform/fiscal/TextoOriginalXml.h"

#include <libxml/tree.h>

#include <cstring>
#include <vector>

namespace platform::fiscal {
namespace {

// Offsets into the scanned text; fim stays negative until the element's end has been seen.
struct Trecho {
    qsizetype inicio = -1, fim = -1;   // [inicio, fim)
    qsizetype fimNome = -1;            // where the start tag's name ends
};

bool comeca(const QByteArray& t, qsizetype i, const char* marca, qsizetype tamanho)
{
    return i + tamanho <= t.size() && std::memcmp(t.constData() + i, marca, size_t(tamanho)) == 0;
}

// The elements of the text in document order, with where they start and end, up to the
// end of element number `ate` (the rest of the text is not needed). The text is one libxml2
// has read well-formed; comments, CDATA, processing instructions and quoted attribute values
// are skipped over. Replies are read on every exchange, so nothing here allocates per tag.
std::vector<Trecho> elementos(const QByteArray& t, size_t ate)
{
    std::vector<Trecho> r;
    // Indices into r rather than pointers, since r may reallocate as it grows; the last one is the
    // innermost open element.
    std::vector<size_t> abertos;
    const qsizetype n = t.size();
    const char* d = t.constData();
    // Gives the position just past the marker, or the end of the text when the marker is absent,
    // which ends the scan.
    const auto pula = [&](const char* fimMarca, qsizetype desde) {
        const qsizetype f = t.indexOf(fimMarca, desde);
        return f < 0 ? n : f + qsizetype(qstrlen(fimMarca));
    };
    for (qsizetype i = 0; i < n;) {
        if (d[i] != '<') {
            const void* p = std::memchr(d + i, '<', size_t(n - i));
            if (!p) break;
            i = static_cast<const char*>(p) - d;
            continue;
        }
        // Comments and CDATA must be tested before the plain "<!", which would stop at the first
        // ">" inside them and take their content for tags.
        if (comeca(t, i, "<!--", 4)) { i = pula("-->", i + 4); continue; }
        if (comeca(t, i, "<![CDATA[", 9)) { i = pula("]]>", i + 9); continue; }
        if (comeca(t, i, "<?", 2)) { i = pula("?>", i + 2); continue; }
        if (comeca(t, i, "<!", 2)) { i = pula(">", i + 2); continue; }
        if (comeca(t, i, "</", 2)) {
            const qsizetype f = pula(">", i + 2);
            if (!abertos.empty()) {
                // An end tag closes the innermost open element without comparing names, which
                // well-formed text makes unnecessary.
                r[abertos.back()].fim = f;
                const bool pronto = abertos.back() == ate;
                abertos.pop_back();
                if (pronto) return r;
            }
            i = f;
            continue;
        }
        Trecho e;
        e.inicio = i;
        qsizetype j = i + 1;
        while (j < n && d[j] != ' ' && d[j] != '\t' && d[j] != '\r' && d[j] != '\n' && d[j] != '>' && d[j] != '/') ++j;
        e.fimNome = j;
        // Holds the quote that opened the current attribute value: a ">" is legal inside one and
        // must not end the tag.
        char aspas = 0;
        for (; j < n; ++j) {
            if (aspas) {
                if (d[j] == aspas) aspas = 0;
            } else if (d[j] == '"' || d[j] == '\'') {
                aspas = d[j];
            } else if (d[j] == '>') {
                break;
            }
        }
        // For "<a/>" starting at 10, j stops at 13, the byte before it is "/", and the element
        // ends at 14, exclusive.
        const bool vazio = j > 0 && d[j - 1] == '/';
        r.push_back(e);
        if (vazio) {
            r.back().fim = j + 1;
            if (r.size() - 1 == ate) return r;
        } else {
            abertos.push_back(r.size() - 1);
        }
        i = j + 1;
    }
    return r;
}

// The element's number in document order among the document's elements, counted in `n`.
bool ordem(xmlNodePtr no, xmlNodePtr alvo, int& n)
{
    // On a match n is left uncounted, so it equals the number of elements before the target. In
    // "<a><b/><c/></a>", looking for c, a raises n to 1, b to 2, and c is found as number 2.
    if (no == alvo) return true;
    ++n;
    for (xmlNodePtr c = no->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && ordem(c, alvo, n)) return true;
    return false;
}

bool declaradoDentro(xmlNodePtr elemento, xmlNsPtr ns)
{
    for (xmlNodePtr no = elemento; no; no = no == elemento ? nullptr : no->parent) {
        for (xmlNsPtr d = no->nsDef; d; d = d->next)
            if (d == ns) return true;
        if (no == elemento) break;
    }
    return false;
}

// The namespaces the subtree uses that are declared above it.
void herdados(xmlNodePtr topo, xmlNodePtr no, std::vector<xmlNsPtr>& r)
{
    // Declarations are compared by pointer, not by prefix: a node points at the declaration in
    // force for it, so one prefix bound twice gives two distinct entries. The walk up stops at
    // topo, and what is not found by then is inherited.
    const auto usa = [&](xmlNsPtr ns) {
        if (!ns) return;
        for (xmlNodePtr p = no; p; p = p == topo ? nullptr : p->parent) {
            for (xmlNsPtr d = p->nsDef; d; d = d->next)
                if (d == ns) return;
            if (p == topo) break;
        }
        for (xmlNsPtr x : r)
            if (x == ns) return;
        r.push_back(ns);
    };
    usa(no->ns);
    // A prefixed attribute may be the only user of a namespace, so attributes count as well as
    // element names.
    for (xmlAttrPtr a = no->properties; a; a = a->next) usa(a->ns);
    for (xmlNodePtr c = no->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) herdados(topo, c, r);
}

QByteArray escapaAtributo(const xmlChar* v)
{
    QByteArray r(reinterpret_cast<const char*>(v));
    // The ampersand goes first; later, it would escape again the ones that "&quot;" and "&lt;"
    // bring in.
    return r.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;");
}

}  // namespace

QByteArray TextoOriginal(const QByteArray& texto, xmlDocPtr doc, xmlNodePtr elemento)
{
    if (!doc || !elemento) return {};
    int k = 0;
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    if (!raiz || !ordem(raiz, elemento, k)) return {};
    const std::vector<Trecho> todos = elementos(texto, size_t(k));
    // Fails when the scan met fewer elements than the tree or never saw this one end.
    if (size_t(k) >= todos.size() || todos[size_t(k)].fim < 0) return {};
    const Trecho& e = todos[size_t(k)];
    QByteArray r = texto.mid(e.inicio, e.fim - e.inicio);
    std::vector<xmlNsPtr> ns;
    herdados(elemento, elemento, ns);
    QByteArray declaracoes;
    for (xmlNsPtr d : ns) {
        // The "xml" prefix is bound by the XML standard itself and needs no declaration.
        if (declaradoDentro(elemento, d) || !d->href || (d->prefix && xmlStrEqual(d->prefix, BAD_CAST "xml"))) continue;
        declaracoes += d->prefix ? QByteArray(" xmlns:") + reinterpret_cast<const char*>(d->prefix) + "=\""
                                 : QByteArray(" xmlns=\"");
        declaracoes += escapaAtributo(d->href) + '"';
    }
    // The offset is relative to the slice: an element starting at 100 whose name ends at 108 gets
    // the declarations at 8, between its name and its first attribute.
    r.insert(e.fimNome - e.inicio, declaracoes);
    return r;
}

}  // namespace platform::fiscal
