#include "platform/fiscal/TransporteSoap.h"

#include "platform/fiscal/LeituraXml.h"
#include "platform/fiscal/TextoOriginalXml.h"
#include "platform/net/HttpClient.h"

#include <QUrl>

#include <algorithm>
#include <cstring>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

namespace platform::fiscal {
namespace {

const char* const kSoap12 = "http://www.w3.org/2003/05/soap-envelope";

struct Doc {
    xmlDocPtr p = nullptr;
    ~Doc() { xmlFreeDoc(p); }
};

bool eh(xmlNodePtr n, const char* nome, const char* ns = nullptr)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0 &&
           (!ns || (n->ns && xmlStrcmp(n->ns->href, BAD_CAST ns) == 0));
}

xmlNodePtr primeiroElemento(xmlNodePtr pai)
{
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

xmlNodePtr filho(xmlNodePtr pai, const char* nome, const char* ns = nullptr)
{
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (eh(c, nome, ns)) return c;
    return nullptr;
}

QString texto(xmlNodePtr n)
{
    xmlChar* t = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(t)).simplified();
    xmlFree(t);
    return r;
}

// The element as a document of its own, its namespaces declared on it: its own bytes, so a
// signature inside it still holds (a copy of the nodes could rename their prefixes).
QString comoDocumento(xmlDocPtr doc, const QByteArray& corpo, xmlNodePtr n)
{
    const bool utf8 = !doc->encoding || xmlStrcasecmp(doc->encoding, BAD_CAST "UTF-8") == 0;
    const QByteArray original = utf8 ? TextoOriginal(corpo, doc, n) : QByteArray();
    if (!original.isEmpty())
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + QString::fromUtf8(original);

    Doc d;
    d.p = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr copia = xmlDocCopyNode(n, d.p, 1);
    xmlDocSetRootElement(d.p, copia);
    xmlReconciliateNs(d.p, copia);
    xmlChar* buf = nullptr;
    int n2 = 0;
    xmlDocDumpMemoryEnc(d.p, &buf, &n2, "UTF-8");
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(buf), n2);
    xmlFree(buf);
    return r;
}

// ---- The reply read without its tree ------------------------------------------------------
// Nearly every exchange gets the same shape of reply: a SOAP 1.2 envelope in UTF-8 whose body
// holds a result message around the reply element. Such a reply is read in one pass of the
// parser with callbacks of its own (the same well-formedness checks, no tree built): what it
// keeps is where the reply element lies in the text and the namespaces it takes from above.
// Anything else (a fault, a document type, another encoding, a reply without its element, a
// malformed text) leaves the reading to LerResposta's full one, which has the messages.

bool declaraUtf8(const QByteArray& t)
{
    qsizetype i = t.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (t.mid(i, 5) != "<?xml") return true;   // no declaration: UTF-8
    const qsizetype fim = t.indexOf("?>", i);
    if (fim < 0) return false;
    const QByteArray decl = t.mid(i, fim - i);
    const qsizetype e = decl.indexOf("encoding");
    if (e < 0) return true;
    qsizetype a = decl.indexOf('=', e);
    if (a < 0) return false;
    ++a;
    while (a < decl.size() && (decl[a] == ' ' || decl[a] == '\t' || decl[a] == '\r' || decl[a] == '\n')) ++a;
    if (a >= decl.size() || (decl[a] != '"' && decl[a] != '\'')) return false;
    const qsizetype b = decl.indexOf(decl[a], a + 1);
    if (b < 0) return false;
    const QByteArray nome = decl.mid(a + 1, b - a - 1).toLower();
    return nome == "utf-8" || nome == "utf8";
}

struct LeituraRapida {
    const QByteArray* texto = nullptr;
    int profundidade = 0;   // elements open
    bool desiste = false;
    bool corpoAberto = false, corpoVisto = false;
    bool resultadoAberto = false, resultadoVisto = false;
    bool retornoAberto = false, retornoLido = false;
    int profRetorno = 3;
    qsizetype inicio = -1, fimNome = -1, fim = -1;
    struct Ns {
        const xmlChar* prefixo;   // null: the default namespace
        const xmlChar* uri;
        int prof;                 // of the element declaring it
    };
    std::vector<Ns> escopo;       // the declarations in scope, outermost first
    std::vector<Ns> herdados;     // those the reply element uses from above it, in order of first use
};

qsizetype posicao(xmlParserCtxtPtr c)
{
    return qsizetype(c->input->consumed) + qsizetype(c->input->cur - c->input->base);
}

bool mesmoPrefixo(const xmlChar* a, const xmlChar* b) { return (!a && !b) || (a && b && xmlStrEqual(a, b)); }

// A name of the reply element's subtree in namespace `uri` with `prefixo`: declared inside the
// subtree, or taken from above (noted once).
void usa(LeituraRapida& l, const xmlChar* prefixo, const xmlChar* uri)
{
    if (!uri) return;
    for (auto it = l.escopo.rbegin(); it != l.escopo.rend(); ++it) {
        if (!mesmoPrefixo(it->prefixo, prefixo)) continue;
        if (it->prof >= l.profRetorno) return;
        for (const auto& h : l.herdados)
            if (mesmoPrefixo(h.prefixo, prefixo)) return;
        l.herdados.push_back(*it);
        return;
    }
    // A prefix bound nowhere (the parser only warns): the full reading decides.
    if (prefixo && !xmlStrEqual(prefixo, BAD_CAST "xml")) l.desiste = true;
}

void abreRapido(void* ctx, const xmlChar* nome, const xmlChar* prefixo, const xmlChar* uri, int nNs, const xmlChar** ns,
                int nAtributos, int, const xmlChar** atributos)
{
    auto* c = static_cast<xmlParserCtxtPtr>(ctx);
    auto& l = *static_cast<LeituraRapida*>(c->_private);
    const int prof = l.profundidade++;
    for (int i = 0; i < nNs; ++i) l.escopo.push_back({ns[2 * i], ns[2 * i + 1], prof});
    if (l.desiste) return;
    const auto eh = [&](const char* n, const char* u) {
        return xmlStrEqual(nome, BAD_CAST n) && uri && xmlStrEqual(uri, BAD_CAST u);
    };
    if (l.retornoAberto) {
        usa(l, prefixo, uri);
        for (int i = 0; i < nAtributos; ++i) usa(l, atributos[5 * i + 1], atributos[5 * i + 2]);
        return;
    }
    if (prof == 0) {
        if (!eh("Envelope", kSoap12) || (c->input->buf && c->input->buf->encoder)) l.desiste = true;
    } else if (prof == 1) {
        if (!l.corpoVisto && eh("Body", kSoap12)) l.corpoAberto = l.corpoVisto = true;
    } else if (prof == 2 && l.corpoAberto) {
        if (eh("Fault", kSoap12)) l.desiste = true;
        else if (!l.resultadoVisto) l.resultadoAberto = l.resultadoVisto = true;
    } else if (prof == 3 && l.resultadoAberto && !l.retornoLido && l.inicio < 0) {
        // The parser stands at the end of the start tag, which holds no '<'.
        const QByteArray& t = *l.texto;
        qsizetype i = std::min(posicao(c), t.size() - 1);
        while (i > 0 && t[i] != '<') --i;
        qsizetype j = i + 1;
        while (j < t.size() && t[j] != ' ' && t[j] != '\t' && t[j] != '\r' && t[j] != '\n' && t[j] != '>' && t[j] != '/') ++j;
        l.inicio = i;
        l.fimNome = j;
        l.retornoAberto = true;
        usa(l, prefixo, uri);
        for (int k = 0; k < nAtributos; ++k) usa(l, atributos[5 * k + 1], atributos[5 * k + 2]);
    }
}

void fechaRapido(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* c = static_cast<xmlParserCtxtPtr>(ctx);
    auto& l = *static_cast<LeituraRapida*>(c->_private);
    const int prof = --l.profundidade;
    while (!l.escopo.empty() && l.escopo.back().prof == prof) l.escopo.pop_back();
    if (l.retornoAberto && prof == l.profRetorno) {
        l.fim = posicao(c);   // just past the end tag
        l.retornoAberto = false;
        l.retornoLido = true;
    } else if (prof == 2) {
        l.resultadoAberto = false;
    } else if (prof == 1) {
        l.corpoAberto = false;
    }
}

void desisteDtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* c = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<LeituraRapida*>(c->_private)->desiste = true;
    xmlStopParser(c);
}

// The commonest replies need not even the parser: a strict scanner reads the plainest shape
// of XML (ASCII names, attributes in quotes without references, text whose only references
// are the five named ones, well-formed UTF-8) and checks it is well formed and namespace
// well formed as it goes. Anything outside that shape (comments, sections, instructions, a
// document type, character references, an unbound prefix...) gives up and the parser reads
// the reply: what is accepted here is read as the parser's pass would read it.
struct Varredura {
    const char* t;
    qsizetype n, i = 0;

    struct Ns {
        QByteArrayView prefixo;   // empty: the default namespace
        QByteArrayView uri;       // empty: undeclared
        int prof;
    };
    struct Aberto {
        QByteArrayView nome;
    };
    std::vector<Ns> escopo;
    std::vector<Aberto> abertos;
    // What the reading keeps, as in LeituraRapida.
    bool corpoAberto = false, corpoVisto = false;
    bool resultadoAberto = false, resultadoVisto = false;
    bool retornoAberto = false, retornoLido = false;
    qsizetype inicio = -1, fimNome = -1, fim = -1;
    std::vector<std::pair<QByteArrayView, QByteArrayView>> herdados;

    static bool espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool inicioNome(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool letraNome(char c) { return inicioNome(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    void brancos()
    {
        while (i < n && espaco(t[i])) ++i;
    }
    // An ASCII name with at most one prefix.
    bool nome(QByteArrayView& prefixo, QByteArrayView& local)
    {
        const qsizetype a = i;
        if (i >= n || !inicioNome(t[i])) return false;
        while (i < n && letraNome(t[i])) ++i;
        prefixo = {};
        if (i < n && t[i] == ':') {
            prefixo = QByteArrayView(t + a, i - a);
            ++i;
            const qsizetype b = i;
            if (i >= n || !inicioNome(t[i])) return false;
            while (i < n && letraNome(t[i])) ++i;
            local = QByteArrayView(t + b, i - b);
        } else {
            local = QByteArrayView(t + a, i - a);
        }
        return true;
    }
    // One well-formed UTF-8 character of XML at i (not a control character), ASCII included.
    bool caractere()
    {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++i;
            return true;
        }
        int k;
        unsigned v;
        if (c >= 0xC2 && c <= 0xDF) k = 1, v = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) k = 2, v = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) k = 3, v = c & 0x07;
        else return false;
        if (i + k >= n) return false;
        for (int j = 1; j <= k; ++j) {
            const auto d = static_cast<unsigned char>(t[i + j]);
            if ((d & 0xC0) != 0x80) return false;
            v = (v << 6) | (d & 0x3F);
        }
        if ((k == 2 && v < 0x800) || (k == 3 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF) ||
            v == 0xFFFE || v == 0xFFFF)
            return false;
        i += k + 1;
        return true;
    }
    bool valor(QByteArrayView& v)
    {
        if (i >= n || (t[i] != '"' && t[i] != '\'')) return false;
        const char aspa = t[i++];
        const qsizetype a = i;
        while (i < n && t[i] != aspa) {
            if (t[i] == '<' || t[i] == '&') return false;
            if (!caractere()) return false;
        }
        if (i >= n) return false;
        v = QByteArrayView(t + a, i - a);
        ++i;
        return true;
    }
    bool texto()
    {
        while (i < n && t[i] != '<') {
            if (t[i] == '&') {
                static const char* const nomes[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
                bool ok = false;
                for (const char* e : nomes)
                    if (QByteArrayView(t + i, n - i).startsWith(QByteArrayView(e))) {
                        i += qsizetype(std::strlen(e));
                        ok = true;
                        break;
                    }
                if (!ok) return false;
            } else if (t[i] == '>' && i >= 2 && t[i - 1] == ']' && t[i - 2] == ']') {
                return false;   // "]]>" outside a section
            } else if (!caractere()) {
                return false;
            }
        }
        return true;
    }
    // The binding of a prefix in scope; false when it is bound nowhere.
    bool ligado(QByteArrayView prefixo, QByteArrayView& uri, int& prof) const
    {
        for (auto it = escopo.rbegin(); it != escopo.rend(); ++it)
            if (it->prefixo == prefixo) {
                uri = it->uri;
                prof = it->prof;
                return true;
            }
        uri = {};
        prof = -1;
        return prefixo.isEmpty();
    }
    void usa(QByteArrayView prefixo, QByteArrayView uri, int prof)
    {
        if (uri.isEmpty() || prof >= 3) return;
        for (const auto& h : herdados)
            if (h.first == prefixo) return;
        herdados.push_back({prefixo, uri});
    }

    bool elemento();
    bool ler();
};

bool Varredura::elemento()
{
    // At '<' of a start tag.
    const qsizetype abre = i++;
    QByteArrayView prefixo, local;
    if (!nome(prefixo, local)) return false;
    const qsizetype depoisDoNome = i;
    const int prof = int(abertos.size());
    if (prof >= 64) return false;
    struct Atributo {
        QByteArrayView prefixo, local, valor;
    };
    Atributo atributos[32];
    int nAtributos = 0;
    const size_t escopoAntes = escopo.size();
    bool vazio = false;
    for (;;) {
        const qsizetype antes = i;
        brancos();
        if (i >= n) return false;
        if (t[i] == '>') {
            ++i;
            break;
        }
        if (t[i] == '/') {
            if (i + 1 >= n || t[i + 1] != '>') return false;
            i += 2;
            vazio = true;
            break;
        }
        if (i == antes || nAtributos == 32) return false;   // attributes are apart
        Atributo a;
        if (!nome(a.prefixo, a.local)) return false;
        brancos();
        if (i >= n || t[i] != '=') return false;
        ++i;
        brancos();
        if (!valor(a.valor)) return false;
        for (int k = 0; k < nAtributos; ++k)
            if (atributos[k].prefixo == a.prefixo && atributos[k].local == a.local) return false;
        if (a.prefixo.isEmpty() && a.local == "xmlns") {
            escopo.push_back({{}, a.valor, prof});
        } else if (a.prefixo == "xmlns") {
            // No rebinding of xml or xmlns, no undeclaring a prefix.
            if (a.local == "xml" || a.local == "xmlns" || a.valor.isEmpty()) return false;
            escopo.push_back({a.local, a.valor, prof});
        } else {
            atributos[nAtributos++] = a;
        }
    }
    QByteArrayView uri;
    int profNs;
    if (prefixo == "xml" || !ligado(prefixo, uri, profNs)) return false;
    // Attributes' prefixes bound, no two with the same namespace and name.
    QByteArrayView uris[32];
    for (int k = 0; k < nAtributos; ++k) {
        int p;
        if (atributos[k].prefixo.isEmpty()) continue;
        if (atributos[k].prefixo == "xml") {
            uris[k] = "http://www.w3.org/XML/1998/namespace";
            continue;
        }
        if (!ligado(atributos[k].prefixo, uris[k], p) || uris[k].isEmpty()) return false;
        for (int j = 0; j < k; ++j)
            if (!atributos[j].prefixo.isEmpty() && uris[j] == uris[k] && atributos[j].local == atributos[k].local) return false;
    }
    const auto eh = [&](const char* nomeLocal) { return local == nomeLocal && uri == kSoap12; };
    const auto usaTudo = [&] {
        usa(prefixo, uri, profNs);
        for (int k = 0; k < nAtributos; ++k) {
            if (atributos[k].prefixo.isEmpty() || atributos[k].prefixo == "xml") continue;
            QByteArrayView u;
            int p;
            ligado(atributos[k].prefixo, u, p);
            usa(atributos[k].prefixo, u, p);
        }
    };
    if (retornoAberto) {
        usaTudo();
    } else if (prof == 0) {
        if (!eh("Envelope")) return false;
    } else if (prof == 1) {
        if (!corpoVisto && eh("Body")) corpoAberto = corpoVisto = true;
    } else if (prof == 2 && corpoAberto) {
        if (eh("Fault")) return false;
        if (!resultadoVisto) resultadoAberto = resultadoVisto = true;
    } else if (prof == 3 && resultadoAberto && !retornoLido && inicio < 0) {
        inicio = abre;
        fimNome = depoisDoNome;
        retornoAberto = true;
        usaTudo();
    }
    const auto fecha = [&] {
        escopo.resize(escopoAntes);
        if (retornoAberto && prof == 3) {
            fim = i;
            retornoAberto = false;
            retornoLido = true;
        } else if (prof == 2) {
            resultadoAberto = false;
        } else if (prof == 1) {
            corpoAberto = false;
        }
    };
    if (vazio) {
        fecha();
        return true;
    }
    // The content, then the end tag of the same name.
    const QByteArrayView qnome(t + abre + 1, depoisDoNome - abre - 1);
    abertos.push_back({qnome});
    for (;;) {
        if (!texto() || i >= n) return false;
        if (i + 1 < n && t[i + 1] == '/') {
            i += 2;
            if (n - i < qnome.size() || QByteArrayView(t + i, qnome.size()) != qnome) return false;
            i += qnome.size();
            brancos();
            if (i >= n || t[i] != '>') return false;
            ++i;
            break;
        }
        if (i + 1 >= n || !inicioNome(t[i + 1]) || !elemento()) return false;
    }
    abertos.pop_back();
    fecha();
    return true;
}

bool Varredura::ler()
{
    // The declaration, in its plainest form, then the root and nothing but blanks.
    if (QByteArrayView(t, n).startsWith("<?xml")) {
        i = 5;
        const char* const partes[] = {"version", "encoding", "standalone"};
        int parte = 0;
        for (;;) {
            const qsizetype antes = i;
            brancos();
            if (i + 1 < n && t[i] == '?' && t[i + 1] == '>') {
                if (parte == 0) return false;
                i += 2;
                break;
            }
            if (i == antes) return false;
            QByteArrayView prefixo, local, v;
            if (!nome(prefixo, local) || !prefixo.isEmpty()) return false;
            while (parte < 3 && local != partes[parte]) {
                if (parte == 0) return false;   // the version comes first
                ++parte;
            }
            if (parte == 3) return false;
            brancos();
            if (i >= n || t[i] != '=') return false;
            ++i;
            brancos();
            if (!valor(v)) return false;
            if ((parte == 0 && v != "1.0") || (parte == 1 && v.compare("utf-8", Qt::CaseInsensitive) != 0) ||
                (parte == 2 && v != "yes" && v != "no"))
                return false;
            ++parte;
        }
    }
    brancos();
    if (i >= n || t[i] != '<' || i + 1 >= n || !inicioNome(t[i + 1]) || !elemento()) return false;
    brancos();
    return i == n;
}

bool leRespostaVarrida(const QByteArray& resposta, QString& retorno)
{
    Varredura v{resposta.constData(), resposta.size()};
    if (!v.ler() || !v.retornoLido || v.inicio < 0 || v.fim <= v.inicio) return false;
    QByteArray r = resposta.mid(v.inicio, v.fim - v.inicio);
    QByteArray declaracoes;
    for (const auto& [prefixo, uri] : v.herdados) {
        declaracoes += prefixo.isEmpty() ? QByteArray(" xmlns=\"") : QByteArray(" xmlns:") + prefixo.toByteArray() + "=\"";
        declaracoes += uri.toByteArray().replace('"', "&quot;") + '"';
    }
    r.insert(v.fimNome - v.inicio, declaracoes);
    retorno = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + QString::fromUtf8(r);
    return true;
}

bool leRespostaRapida(const QByteArray& resposta, QString& retorno)
{
    constexpr qsizetype kCurto = 16 * 1024, kFolga = 256;
    if (resposta.size() >= kCurto || resposta.isEmpty() || resposta[0] != '<' || !declaraUtf8(resposta)) return false;
    const xmlParserCtxtPtr c = ParserDaThread();
    if (!c) return false;
    LeituraRapida l;
    l.texto = &resposta;
    // The parser's own callbacks come back whatever happens.
    struct Troca {
        xmlParserCtxtPtr c;
        xmlSAXHandler salvo;
        ~Troca()
        {
            *c->sax = salvo;
            c->_private = nullptr;
        }
    } troca{c, *c->sax};
    xmlSAXHandler& h = *c->sax;
    h = xmlSAXHandler{};
    h.initialized = XML_SAX2_MAGIC;
    h.startElementNs = abreRapido;
    h.endElementNs = fechaRapido;
    h.internalSubset = desisteDtd;
    h.externalSubset = desisteDtd;
    c->_private = &l;
    // As LeXmlSeguro reads: no network, no DTD, blanks after a short text (see there).
    const QByteArray texto = resposta + QByteArray(kFolga, ' ');
    xmlDocPtr doc = xmlCtxtReadMemory(c, texto.constData(), static_cast<int>(texto.size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc) xmlFreeDoc(doc);
    if (l.desiste || !c->wellFormed || !l.retornoLido || l.inicio < 0 || l.fim <= l.inicio || l.fim > resposta.size() ||
        resposta[l.inicio] != '<' || resposta[l.fim - 1] != '>')
        return false;
    QByteArray r = resposta.mid(l.inicio, l.fim - l.inicio);
    QByteArray declaracoes;
    for (const auto& d : l.herdados) {
        if (d.prefixo && xmlStrEqual(d.prefixo, BAD_CAST "xml")) continue;
        declaracoes += d.prefixo ? QByteArray(" xmlns:") + reinterpret_cast<const char*>(d.prefixo) + "=\"" : QByteArray(" xmlns=\"");
        declaracoes += QByteArray(reinterpret_cast<const char*>(d.uri)).replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;") + '"';
    }
    r.insert(l.fimNome - l.inicio, declaracoes);
    retorno = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + QString::fromUtf8(r);
    return true;
}

}  // namespace

TTransporteSoap::TTransporteSoap() : http_(std::make_unique<platform::net::HttpClient>()) {}
TTransporteSoap::~TTransporteSoap() = default;

QByteArray TTransporteSoap::Envelope(const QString& wsdl, const QByteArray& mensagem, const QByteArray& dados)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<soap12:Envelope xmlns:soap12=\"") + kSoap12 +
           "\"><soap12:Body><" + dados + " xmlns=\"" + wsdl.toUtf8() + "\">" + mensagem +
           "</" + dados + "></soap12:Body></soap12:Envelope>";
}

QString TTransporteSoap::Enviar(const QString& url, const QString& wsdl, const QString& operacao,
                                const QByteArray& mensagem, const TCertificadoPem& certificado,
                                const TOpcoesTransporte& opcoes, const QByteArray& dados)
{
    // The header and the envelope around the message are the same from call to call of a
    // service: made once.
    if (!servico_.valido || wsdl != servico_.wsdl || operacao != servico_.operacao || dados != servico_.dados) {
        const QByteArray vazio = Envelope(wsdl, QByteArray(), dados);
        const qsizetype meio = vazio.lastIndexOf("</" + dados + "></soap12:Body>");
        servico_ = {true, wsdl, operacao, dados, vazio.left(meio), vazio.mid(meio),
                    {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" +
                                          (wsdl + QLatin1Char('/') + operacao).toUtf8() + '"'}}};
    }
    platform::net::HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = servico_.cabecalhos;
    r.body.reserve(servico_.antes.size() + mensagem.size() + servico_.depois.size());
    r.body.append(servico_.antes).append(mensagem).append(servico_.depois);
    r.connectTimeoutMs = opcoes.TempoLimiteConexaoMs;
    r.timeoutMs = opcoes.TempoLimiteMs;
    r.replyTimeoutMs = opcoes.TempoLimiteRespostaMs;
    // The reply is read whole into memory: no larger than any reply reader accepts.
    r.maxBodyBytes = TamanhoMaximoXml;
    r.tls.verifyPeer = true;
    r.tls.caBundle = opcoes.CaBundle;
    r.tls.clientCertPem = certificado.Certificado;
    r.tls.clientKeyPem = certificado.Chave;
    const platform::net::HttpResponse resposta = http_->send(r);
    if (url != url_) {
        host_ = QUrl(url).host();
        url_ = url;
    }
    return LerResposta(host_, resposta.status, resposta.body);
}

QString TTransporteSoap::LerResposta(const QString& host, long status, const QByteArray& resposta)
{
    if (status == 200) {
        if (QString r; resposta.size() < 16 * 1024 && leRespostaVarrida(resposta, r)) return r;
        if (QString r; leRespostaRapida(resposta, r)) return r;
    }
    // A fault is read as warily as a result: its reason is the peer's text too.
    const TXmlLido doc = LeXmlSeguro(resposta);
    if (doc.recusa() == RecusaXml::Dtd || doc.recusa() == RecusaXml::Tamanho)
        throw EFiscal(QStringLiteral("Resposta recusada do serviço da SEFAZ em %1: %2.").arg(host, doc.motivo()));
    xmlNodePtr envelope = doc.raiz();
    xmlNodePtr corpo = eh(envelope, "Envelope", kSoap12) ? filho(envelope, "Body", kSoap12) : nullptr;
    if (!corpo) {
        if (status != 200)
            throw EFiscal(QStringLiteral("O serviço da SEFAZ em %1 respondeu com o erro HTTP %2.").arg(host).arg(status));
        throw EFiscal(QStringLiteral("Resposta inválida do serviço da SEFAZ em %1.").arg(host));
    }
    if (xmlNodePtr falha = filho(corpo, "Fault", kSoap12)) {
        xmlNodePtr motivo = filho(filho(falha, "Reason", kSoap12), "Text", kSoap12);
        throw EFiscal(QStringLiteral("O serviço da SEFAZ em %1 recusou a requisição: %2")
                          .arg(host, motivo ? texto(motivo) : texto(falha)));
    }
    xmlNodePtr resultado = primeiroElemento(corpo);
    xmlNodePtr retorno = primeiroElemento(resultado);
    if (status != 200 || !retorno)
        throw EFiscal(QStringLiteral("Resposta inválida do serviço da SEFAZ em %1 (HTTP %2).").arg(host).arg(status));
    return comoDocumento(doc.doc(), resposta, retorno);
}

}  // namespace platform::fiscal
