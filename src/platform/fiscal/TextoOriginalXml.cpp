#include "platform/fiscal/TextoOriginalXml.h"

#include <libxml/tree.h>

#include <vector>

namespace platform::fiscal {
namespace {

struct Trecho {
    qsizetype inicio = -1, fim = -1;   // [inicio, fim)
    qsizetype fimNome = -1;            // where the start tag's name ends
};

// Every element of the text in document order, with where it starts and ends. The text is
// one libxml2 has read well-formed; comments, CDATA, processing instructions and quoted
// attribute values are skipped over.
std::vector<Trecho> elementos(const QByteArray& t)
{
    std::vector<Trecho> r;
    std::vector<size_t> abertos;
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n;) {
        if (t[i] != '<') {
            ++i;
            continue;
        }
        const auto pula = [&](const char* fimMarca, qsizetype desde) {
            const qsizetype f = t.indexOf(fimMarca, desde);
            return f < 0 ? n : f + qsizetype(qstrlen(fimMarca));
        };
        if (t.mid(i, 4) == "<!--") { i = pula("-->", i + 4); continue; }
        if (t.mid(i, 9) == "<![CDATA[") { i = pula("]]>", i + 9); continue; }
        if (t.mid(i, 2) == "<?") { i = pula("?>", i + 2); continue; }
        if (t.mid(i, 2) == "<!") { i = pula(">", i + 2); continue; }
        if (t.mid(i, 2) == "</") {
            const qsizetype f = pula(">", i + 2);
            if (!abertos.empty()) {
                r[abertos.back()].fim = f;
                abertos.pop_back();
            }
            i = f;
            continue;
        }
        Trecho e;
        e.inicio = i;
        qsizetype j = i + 1;
        while (j < n && t[j] != ' ' && t[j] != '\t' && t[j] != '\r' && t[j] != '\n' && t[j] != '>' && t[j] != '/') ++j;
        e.fimNome = j;
        char aspas = 0;
        for (; j < n; ++j) {
            if (aspas) {
                if (t[j] == aspas) aspas = 0;
            } else if (t[j] == '"' || t[j] == '\'') {
                aspas = t[j];
            } else if (t[j] == '>') {
                break;
            }
        }
        const bool vazio = j > 0 && t[j - 1] == '/';
        r.push_back(e);
        if (vazio) r.back().fim = j + 1;
        else abertos.push_back(r.size() - 1);
        i = j + 1;
    }
    return r;
}

// The element's number in document order among the document's elements.
int ordem(xmlNodePtr raiz, xmlNodePtr alvo)
{
    int n = 0;
    std::vector<xmlNodePtr> pilha{raiz};
    while (!pilha.empty()) {
        xmlNodePtr no = pilha.back();
        pilha.pop_back();
        if (no == alvo) return n;
        ++n;
        std::vector<xmlNodePtr> filhos;
        for (xmlNodePtr c = no->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) filhos.push_back(c);
        for (auto it = filhos.rbegin(); it != filhos.rend(); ++it) pilha.push_back(*it);
    }
    return -1;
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
    for (xmlAttrPtr a = no->properties; a; a = a->next) usa(a->ns);
    for (xmlNodePtr c = no->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) herdados(topo, c, r);
}

QByteArray escapaAtributo(const xmlChar* v)
{
    QByteArray r(reinterpret_cast<const char*>(v));
    return r.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;");
}

}  // namespace

QByteArray TextoOriginal(const QByteArray& texto, xmlDocPtr doc, xmlNodePtr elemento)
{
    if (!doc || !elemento) return {};
    const int k = ordem(xmlDocGetRootElement(doc), elemento);
    const std::vector<Trecho> todos = elementos(texto);
    if (k < 0 || size_t(k) >= todos.size() || todos[size_t(k)].fim < 0) return {};
    const Trecho& e = todos[size_t(k)];
    QByteArray r = texto.mid(e.inicio, e.fim - e.inicio);
    std::vector<xmlNsPtr> ns;
    herdados(elemento, elemento, ns);
    QByteArray declaracoes;
    for (xmlNsPtr d : ns) {
        if (declaradoDentro(elemento, d) || !d->href || (d->prefix && xmlStrEqual(d->prefix, BAD_CAST "xml"))) continue;
        declaracoes += d->prefix ? QByteArray(" xmlns:") + reinterpret_cast<const char*>(d->prefix) + "=\""
                                 : QByteArray(" xmlns=\"");
        declaracoes += escapaAtributo(d->href) + '"';
    }
    r.insert(e.fimNome - e.inicio, declaracoes);
    return r;
}

}  // namespace platform::fiscal
