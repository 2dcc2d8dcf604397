/*
 * Signs chosen elements of an XML document with RSA-SHA1, using xmlsec for the Signature's
 * skeleton and OpenSSL for the digest and the signature itself. A signer is built once from a PEM
 * certificate and key, which also sets up the libraries, and can then sign one document after
 * another. The public entry points for XML lead to assinarNos, which appends a Signature beside
 * each element, digests the element's canonical bytes, puts the digest into SignedInfo and signs
 * the canonical bytes of that. Canonical bytes come from a direct writer, with libxml2 as the
 * fallback for what it declines.
 */
#include "platform/fiscal/AssinaturaNFe.h"

#include "platform/fiscal/LeiauteNFe.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::fiscal {
namespace {

const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";

// The outcome of the single set-up is kept in `ok`, so a failure is not retried: later calls in
// the same process throw as well.
void iniciarXmlsec()
{
    static std::once_flag uma;
    static bool ok = false;
    std::call_once(uma, [] {
        xmlInitParser();
        ok = xmlSecInit() == 0 && xmlSecCheckVersion() == 1 && xmlSecCryptoAppInit(nullptr) == 0 && xmlSecCryptoInit() == 0;
        // The library's own messages go nowhere: the caller gets EFiscal.
        xmlSecErrorsSetCallback([](const char*, int, const char*, const char*, const char*, int, const char*) {});
        // Base64 on one line (longer than any certificate): the authorities refuse line
        // breaks inside the signature.
        xmlSecBase64SetDefaultLineSize(1 << 20);
        // Nor line breaks between the signature's elements.
        xmlSecSetDefaultLineFeed(BAD_CAST "");
    });
    if (!ok) throw EFiscal(QStringLiteral("Não foi possível iniciar a biblioteca de assinatura digital."));
}

// The first certificate of a PEM chain: the signer's own.
QByteArray primeiroCertificado(const QByteArray& pem)
{
    const QByteArray fim = "-----END CERTIFICATE-----";
    const int b = int(pem.indexOf(fim));
    // Keeps the text up to and including the first end line. Without one the result is empty, no
    // X509 can be read from it, and the signer's constructor throws.
    return b < 0 ? QByteArray() : pem.left(b + fim.size()) + '\n';
}

struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};

// Gathers the matching elements in document order, at whatever depth they stand. A matched element
// is not searched for further matches inside it.
void infNFes(xmlNodePtr no, std::vector<xmlNodePtr>& r, const char* elemento, const char* ns)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST elemento) && n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns)) r.push_back(n);
        else infNFes(n->children, r, elemento, ns);
    }
}

// Inclusive C14N of the subtree under a node (the node set the reference's enveloped and C14N
// transforms give: the Signature lies outside the signed infNFe), streamed to a sink.
struct Subarvore {
    xmlNodePtr raiz;
    static int visivel(void* dados, xmlNodePtr no, xmlNodePtr pai)
    {
        const xmlNodePtr raiz = static_cast<Subarvore*>(dados)->raiz;
        // A namespace declaration is an xmlNs, which has no parent field where a node has one, so
        // the climb starts from the element libxml2 passes as `pai`. Other nodes are in the set
        // when `raiz` is the node itself or one of its ancestors.
        for (xmlNodePtr n = no->type == XML_NAMESPACE_DECL ? pai : no; n; n = n->parent)
            if (n == raiz) return 1;
        return 0;
    }
};

// While it lives, every ancestor of `raiz` (the document node included) has only the child on
// the way down to it: C14N walks the whole document and asks of each node whether it is in the
// node set, so in a batch each note's walk would cross every other note. The ancestors stay,
// with their namespaces and xml: attributes, so the canonical bytes are the same.
class SoOCaminho {
public:
    // Climbs from `raiz` until a node has no parent, which is the document. With three NFe in a
    // batch and the infNFe of the second as `raiz`, the batch element is left with the second NFe
    // as its first and last child, and that NFe with its infNFe alone. Nothing may add or remove
    // children of these ancestors while the object lives, since the saved links would no longer
    // fit.
    explicit SoOCaminho(xmlNodePtr raiz)
    {
        for (xmlNodePtr n = raiz; n && n->parent; n = n->parent) {
            xmlNodePtr pai = n->parent;
            guardados_.push_back({pai, n, pai->children, pai->last, n->prev, n->next});
            pai->children = pai->last = n;
            n->prev = n->next = nullptr;
        }
    }
    // The hidden siblings kept their own links to the node on the path, so putting back these four
    // pointers at each level makes the lists whole again. It also runs when canonicalisation
    // fails.
    ~SoOCaminho()
    {
        for (auto it = guardados_.rbegin(); it != guardados_.rend(); ++it) {
            it->pai->children = it->primeiro;
            it->pai->last = it->ultimo;
            it->no->prev = it->anterior;
            it->no->next = it->proximo;
        }
    }
    // A copy would write the saved links back a second time, over whatever the tree had become
    // since.
    SoOCaminho(const SoOCaminho&) = delete;
    SoOCaminho& operator=(const SoOCaminho&) = delete;

private:
    struct Guardado {
        xmlNodePtr pai, no, primeiro, ultimo, anterior, proximo;
    };
    std::vector<Guardado> guardados_;
};

template <typename Destino>
bool canonicoLibxml(xmlDocPtr doc, xmlNodePtr raiz, Destino& destino)
{
    // libxml2 hands the bytes over in pieces. A sink that refuses one returns -1, which turns into
    // an error of the buffer. With no encoder given the bytes stay UTF-8.
    xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(
        [](void* d, const char* b, int n) { return static_cast<Destino*>(d)->escrever(b, n) ? n : -1; },
        [](void*) { return 0; }, &destino, nullptr);
    if (!saida) return false;
    const SoOCaminho caminho(raiz);
    Subarvore s{raiz};
    const int r = xmlC14NExecute(doc, &Subarvore::visivel, &s, XML_C14N_1_0, nullptr, 0, saida);
    // The close comes first in the condition so that it runs whatever `r` is: it flushes the last
    // bytes into the sink and frees the buffer. Both results must be good, as an error of the sink
    // may show only at the flush.
    return xmlOutputBufferClose(saida) >= 0 && r >= 0;
}

// Inclusive C14N 1.0 without comments of the subtree under an element, written straight
// into a string: the bytes xmlC14NExecute gives for the same node set, without its walk that
// looks every namespace up again at each element and writes a few bytes at a time. A subtree
// holding what this writer does not render as libxml2 would (an entity reference, an xml:
// attribute above the apex, a namespace not bound where its prefix says, a relative namespace
// URI) answers false, and the caller asks libxml2.
class C14NSubarvore {
public:
    explicit C14NSubarvore(std::string& saida) : s_(saida) {}

    bool escrever(xmlNodePtr raiz)
    {
        // An apex directly under the document node is declined too, so a signed root element goes
        // through libxml2.
        if (!raiz || raiz->type != XML_ELEMENT_NODE || !raiz->parent || raiz->parent->type != XML_ELEMENT_NODE)
            return false;
        std::vector<xmlNodePtr> acima;
        for (xmlNodePtr n = raiz->parent; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
            for (xmlAttrPtr a = n->properties; a; a = a->next)
                if (ehXml(a->ns)) return false;   // inherited by the apex: left to libxml2
            acima.push_back(n);
        }
        // The ancestors were collected from the inside out. They are bound from the outermost in,
        // which keeps the nearest binding last in `escopo_`, as ligado expects.
        for (auto it = acima.rbegin(); it != acima.rend(); ++it)
            if (!ligar(*it)) return false;
        return elemento(raiz, true);
    }

private:
    struct Ligacao {
        const xmlChar* prefixo;
        xmlNsPtr ns;
    };

    static bool ehXml(xmlNsPtr ns)
    {
        return ns && xmlStrEqual(ns->prefix, BAD_CAST "xml") && xmlStrEqual(ns->href, XML_XML_NAMESPACE);
    }

    // The nearest binding of a prefix (nullptr: the default namespace).
    xmlNsPtr ligado(const xmlChar* prefixo, size_t ate) const
    {
        // Searching backwards lets an inner declaration win over an outer one. `ate` limits the
        // search to a part of the scope: with the default namespace bound to A and then to B,
        // `ate` 2 gives B and `ate` 1 gives A, the view of the parent.
        for (size_t i = ate; i-- > 0;)
            if (xmlStrEqual(escopo_[i].prefixo, prefixo)) return escopo_[i].ns;
        return nullptr;
    }

    // The element's declarations into the scope; its own namespace must be the one its
    // prefix is bound to there.
    bool ligar(xmlNodePtr e)
    {
        for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next) {
            if (xmlStrEqual(ns->prefix, BAD_CAST "xml")) continue;
            // Namespaces 1.0 allows an empty URI only for the default namespace, where it
            // undeclares it.
            if (!ns->href || (ns->prefix && !*ns->href)) return false;
            escopo_.push_back({ns->prefix, ns});
        }
        // Compares the xmlNs pointers, not the URIs. An element that points at another declaration
        // than the nearest one for its prefix is declined, even if the URI is the same.
        return !e->ns || (!xmlStrEqual(e->ns->prefix, BAD_CAST "xml") && ligado(e->ns->prefix, escopo_.size()) == e->ns);
    }

    static bool uriAbsoluta(const xmlChar* href)
    {
        if (!*href) return true;
        xmlURIPtr uri = xmlParseURI(reinterpret_cast<const char*>(href));
        const bool ok = uri && uri->scheme && *uri->scheme;
        xmlFreeURI(uri);
        return ok;
    }

    void nome(xmlNodePtr e)
    {
        if (e->ns && e->ns->prefix && *e->ns->prefix) {
            s_ += reinterpret_cast<const char*>(e->ns->prefix);
            s_ += ':';
        }
        s_ += reinterpret_cast<const char*>(e->name);
    }

    void declaracao(xmlNsPtr ns)
    {
        if (ns->prefix) {
            s_ += " xmlns:";
            s_ += reinterpret_cast<const char*>(ns->prefix);
            s_ += "=\"";
        } else {
            s_ += " xmlns=\"";
        }
        s_ += reinterpret_cast<const char*>(ns->href);
        s_ += '"';
    }

    // What C14N escapes in text (`atributo` false) or in an attribute's value.
    void escapado(const xmlChar* t, bool atributo)
    {
        // Copies unchanged runs in one append and breaks them only at a character to replace. For
        // the text "a<b" it appends "a", then "&lt;", moves `inicio` to the "b", and the append
        // after the loop adds that. Tab and line feed are replaced only in attributes, where a
        // parser would otherwise read them back as spaces; a carriage return is replaced in both,
        // since a parser would turn it into a line feed.
        const char* p = reinterpret_cast<const char*>(t);
        const char* inicio = p;
        for (; *p; ++p) {
            const char* troca = nullptr;
            switch (*p) {
            case '&': troca = "&amp;"; break;
            case '<': troca = "&lt;"; break;
            case '>': troca = atributo ? nullptr : "&gt;"; break;
            case '"': troca = atributo ? "&quot;" : nullptr; break;
            case '\t': troca = atributo ? "&#x9;" : nullptr; break;
            case '\n': troca = atributo ? "&#xA;" : nullptr; break;
            case '\r': troca = "&#xD;"; break;
            default: break;
            }
            if (!troca) continue;
            s_.append(inicio, size_t(p - inicio));
            s_ += troca;
            inicio = p + 1;
        }
        s_.append(inicio, size_t(p - inicio));
    }

    // Canonical attribute order: those without a namespace first, by name, then the others by
    // namespace URI and, within one URI, by name. The prefix text does not decide the order.
    static int compararAtributos(xmlAttrPtr a, xmlAttrPtr b)
    {
        if (a->ns == b->ns) return xmlStrcmp(a->name, b->name);
        if (!a->ns) return -1;
        if (!b->ns) return 1;
        if (!a->ns->prefix) return -1;
        if (!b->ns->prefix) return 1;
        const int r = xmlStrcmp(a->ns->href, b->ns->href);
        return r ? r : xmlStrcmp(a->name, b->name);
    }

    // Writes one element and, by recursion, what it holds. `antes` marks the scope on entry, and
    // the element's own declarations lie above it until they are popped at the end. On false
    // neither the text nor the scope is tidied up; canonico builds a new writer for each subtree
    // and does not use the partial text.
    bool elemento(xmlNodePtr e, bool apice)
    {
        const size_t antes = escopo_.size();
        for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next)
            if (ns->href && !uriAbsoluta(ns->href)) return false;
        if (!ligar(e)) return false;
        s_ += '<';
        nome(e);
        if (apice) {
            // Every namespace in scope, the nearest binding of each prefix, by prefix.
            std::vector<xmlNsPtr> lista;
            // The apex must carry the declarations it inherits, since its ancestors are not in the
            // output. For a SignedInfo, the scope holds the NF-e default namespace from above and
            // then the Signature's own default. Only the second is what ligado returns for the
            // empty prefix, so only that one is written.
            for (size_t i = escopo_.size(); i-- > 0;) {
                xmlNsPtr ns = escopo_[i].ns;
                if (ligado(ns->prefix, escopo_.size()) != ns) continue;
                if (!ns->prefix && !*ns->href) continue;   // xmlns="" with nothing above in the output
                lista.push_back(ns);
            }
            // xmlStrcmp puts a null prefix before other strings, so the default namespace comes
            // first, as C14N orders it.
            std::sort(lista.begin(), lista.end(), [](xmlNsPtr a, xmlNsPtr b) { return xmlStrcmp(a->prefix, b->prefix) < 0; });
            for (xmlNsPtr ns : lista) declaracao(ns);
        } else if (e->nsDef) {
            // Only what differs from the parent's scope.
            std::vector<xmlNsPtr> lista;
            for (size_t i = antes; i < escopo_.size(); ++i) {
                xmlNsPtr ns = escopo_[i].ns;
                const xmlNsPtr pai = ligado(ns->prefix, antes);
                // Compares URIs with what the parent sees. A child that repeats its parent's xmlns
                // writes nothing, and one that changes it writes the new value. xmlns="" is
                // written only when the parent has a default namespace that is not empty, as there
                // is otherwise nothing to undo.
                const bool mostra = !ns->prefix && !*ns->href ? pai && *pai->href : !pai || !xmlStrEqual(pai->href, ns->href);
                if (mostra) lista.push_back(ns);
            }
            std::sort(lista.begin(), lista.end(), [](xmlNsPtr a, xmlNsPtr b) { return xmlStrcmp(a->prefix, b->prefix) < 0; });
            for (xmlNsPtr ns : lista) declaracao(ns);
        }
        if (e->properties) {
            std::vector<xmlAttrPtr> atributos;
            for (xmlAttrPtr a = e->properties; a; a = a->next) {
                // An attribute value may be split over several text nodes, which are written one
                // after another below. A child of another type, such as an entity reference, makes
                // the writer decline the subtree.
                for (xmlNodePtr t = a->children; t; t = t->next)
                    if (t->type != XML_TEXT_NODE) return false;
                atributos.push_back(a);
            }
            if (atributos.size() > 1)
                std::stable_sort(atributos.begin(), atributos.end(),
                                 [](xmlAttrPtr a, xmlAttrPtr b) { return compararAtributos(a, b) < 0; });
            for (xmlAttrPtr a : atributos) {
                s_ += ' ';
                if (a->ns && a->ns->prefix && *a->ns->prefix) {
                    s_ += reinterpret_cast<const char*>(a->ns->prefix);
                    s_ += ':';
                }
                s_ += reinterpret_cast<const char*>(a->name);
                s_ += "=\"";
                for (xmlNodePtr t = a->children; t; t = t->next)
                    if (t->content) escapado(t->content, true);
                s_ += '"';
            }
        }
        s_ += '>';
        for (xmlNodePtr c = e->children; c; c = c->next) {
            // CDATA comes out as ordinary escaped text and comments are left out, as canonical
            // form without comments demands. In a processing instruction only the carriage return
            // is replaced. An unlisted node type hands the whole subtree to libxml2.
            switch (c->type) {
            case XML_ELEMENT_NODE:
                if (!elemento(c, false)) return false;
                break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (c->content) escapado(c->content, false);
                break;
            case XML_COMMENT_NODE:
                break;
            case XML_PI_NODE:
                s_ += "<?";
                s_ += reinterpret_cast<const char*>(c->name);
                if (c->content && *c->content) {
                    s_ += ' ';
                    for (const xmlChar* p = c->content; *p; ++p)
                        if (*p == '\r') s_ += "&#xD;";
                        else s_ += char(*p);
                }
                s_ += "?>";
                break;
            default:
                return false;
            }
        }
        s_ += "</";
        nome(e);
        s_ += '>';
        // Drops this element's declarations, so the next sibling sees the parent's scope again.
        escopo_.resize(antes);
        return true;
    }

    std::string& s_;
    std::vector<Ligacao> escopo_;   // the bindings in scope, nearest last
};

// The canonical bytes of the subtree under `raiz` into `destino` in one write (`texto` is
// room the caller keeps from one subtree to the next).
template <typename Destino>
bool canonico(xmlDocPtr doc, xmlNodePtr raiz, Destino& destino, std::string& texto)
{
    texto.clear();
    // The sink gets nothing until the whole subtree has been written. If the writer gives up
    // halfway, the fallback therefore starts on a sink still untouched; feeding it piece by piece
    // would leave the abandoned bytes in the digest. clear() keeps the string's memory for the
    // next subtree.
    if (C14NSubarvore(texto).escrever(raiz)) return destino.escrever(texto.data(), int(texto.size()));
    return canonicoLibxml(doc, raiz, destino);
}

using Relogio = std::chrono::steady_clock;

long long desde(Relogio::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Relogio::now() - t0).count();
}

// Where the canonical bytes go; `ns`, when given, adds up the time spent there.
struct Resumo {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    long long* ns = nullptr;
    bool escrever(const char* b, int n)
    {
        // The clock is read only when a counter is attached, so an untimed signature does not pay
        // for it.
        const auto t0 = ns ? Relogio::now() : Relogio::time_point();
        const bool ok = EVP_DigestUpdate(ctx.get(), b, size_t(n)) == 1;
        if (ns) *ns += desde(t0);
        return ok;
    }
};

// Offers the same `escrever` as Resumo but feeds a signing context, so canonico can serve both the
// digest and the signature. The context must be initialised before the first write.
struct Assinatura {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    long long* ns = nullptr;
    bool escrever(const char* b, int n)
    {
        const auto t0 = ns ? Relogio::now() : Relogio::time_point();
        const bool ok = EVP_DigestSignUpdate(ctx.get(), b, size_t(n)) == 1;
        if (ns) *ns += desde(t0);
        return ok;
    }
};

// Looks at direct children only and ignores their namespace. A null `no` gives null, which lets
// calls be nested and checked once at the end.
xmlNodePtr filho(xmlNodePtr no, const char* nome)
{
    for (xmlNodePtr n = no ? no->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome)) return n;
    return nullptr;
}

}  // namespace

// Read once by the constructor and then shared by all signatures of the signer, so a batch does
// not parse the PEM text again for each document.
struct TAssinadorNFe::Chave {
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> chave{nullptr, EVP_PKEY_free};
    QByteArray certificado;   // the signer's certificate, DER in Base64 on one line
};

// Refuses, before anything is signed, a key that is not RSA or does not belong to the first
// certificate of the chain. The set-up of the libraries comes first; AssinarInfEvento builds a
// signer for that effect.
TAssinadorNFe::TAssinadorNFe(const TCertificadoPem& certificado) : chave_(std::make_unique<Chave>())
{
    iniciarXmlsec();
    const QByteArray cert = primeiroCertificado(certificado.Certificado);
    std::unique_ptr<BIO, int (*)(BIO*)> bioChave(BIO_new_mem_buf(certificado.Chave.constData(), int(certificado.Chave.size())), BIO_free);
    std::unique_ptr<BIO, int (*)(BIO*)> bioCert(BIO_new_mem_buf(cert.constData(), int(cert.size())), BIO_free);
    chave_->chave.reset(bioChave ? PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr) : nullptr);
    std::unique_ptr<X509, void (*)(X509*)> x509(bioCert ? PEM_read_bio_X509(bioCert.get(), nullptr, nullptr, nullptr) : nullptr,
                                                X509_free);
    // With a null `der`, i2d_X509 allocates the buffer itself. It has to be released with
    // OPENSSL_free, on the error path as well, where a null pointer is harmless.
    unsigned char* der = nullptr;
    const int tamanho = x509 ? i2d_X509(x509.get(), &der) : -1;
    // The order matters: a certificate that could not be read leaves `tamanho` at -1, so
    // X509_check_private_key is not reached with a null X509.
    if (!chave_->chave || EVP_PKEY_base_id(chave_->chave.get()) != EVP_PKEY_RSA || tamanho <= 0 ||
        X509_check_private_key(x509.get(), chave_->chave.get()) != 1) {
        OPENSSL_free(der);
        throw EFiscal(QStringLiteral("A chave do certificado digital não pôde ser usada para assinar."));
    }
    chave_->certificado = QByteArray(reinterpret_cast<const char*>(der), tamanho).toBase64();
    OPENSSL_free(der);
}

// Defined here because destroying the unique_ptr needs the complete type Chave.
TAssinadorNFe::~TAssinadorNFe() = default;

QByteArray AssinarInfNFe(const QByteArray& xml, const TCertificadoPem& certificado)
{
    return TAssinadorNFe(certificado).Assinar(xml);
}

QByteArray TAssinadorNFe::Assinar(const QByteArray& xml) const { return assinar(xml, nullptr, "infNFe", kNsNFe); }

// Works on the caller's tree: the Signatures are added to `doc` itself, which stays the caller's
// to free.
QByteArray TAssinadorNFe::Assinar(xmlDocPtr doc) const
{
    if (!doc || !xmlDocGetRootElement(doc)) throw EFiscal(QStringLiteral("XML a assinar inválido."));
    return assinarDocumento(doc, nullptr, "infNFe", kNsNFe);
}

QByteArray TAssinadorNFe::AssinarElemento(const QByteArray& xml, const char* elemento, const char* ns) const
{
    return assinar(xml, nullptr, elemento, ns);
}

QByteArray TAssinadorNFe::AssinarElemento(const QByteArray& xml, const char* elemento, const char* ns,
                                          TTemposAssinatura& tempos) const
{
    const auto t0 = Relogio::now();
    QByteArray r = assinar(xml, &tempos, elemento, ns);
    // The times are added to what `tempos` already holds, so one object can sum up a batch. Total
    // covers the call from end to end, including work that belongs to no single phase.
    tempos.Total += desde(t0);
    return r;
}

QByteArray TAssinadorNFe::Assinar(const QByteArray& xml, TTemposAssinatura& tempos) const
{
    const auto t0 = Relogio::now();
    QByteArray r = assinar(xml, &tempos, "infNFe", kNsNFe);
    tempos.Total += desde(t0);
    return r;
}

QByteArray TAssinadorNFe::assinar(const QByteArray& xml, TTemposAssinatura* tempos, const char* elemento,
                                  const char* ns) const
{
    // Each phase is timed only when asked for.
    const auto agora = [tempos] { return tempos ? Relogio::now() : Relogio::time_point(); };
    auto inicio = agora();
    // Blank text nodes are dropped at the parse. Digest and output both come from this one tree,
    // so the signature covers the text without them.
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (tempos) tempos->Leitura += desde(inicio);
    if (!doc || !xmlDocGetRootElement(doc.get())) throw EFiscal(QStringLiteral("XML a assinar inválido."));
    return assinarDocumento(doc.get(), tempos, elemento, ns);
}

QByteArray TAssinadorNFe::assinarDocumento(xmlDocPtr doc, TTemposAssinatura* tempos, const char* elemento,
                                          const char* ns) const
{
    assinarNos(doc, tempos, elemento, ns);
    return TextoXml(doc);
}

// Signs the tree but returns `texto` with the Signatures spliced in, which spares writing the
// whole document out. `texto` must be the text of `doc` as it was before signing, because only the
// number of end tags and the place of each Signature are checked.
QString TAssinadorNFe::Assinar(xmlDocPtr doc, const QString& texto) const
{
    if (!doc || !xmlDocGetRootElement(doc)) throw EFiscal(QStringLiteral("XML a assinar inválido."));
    const std::vector<xmlNodePtr> assinaturas = assinarNos(doc, nullptr, "infNFe", kNsNFe);
    // Each Signature went last into its NFe, so its text goes just before that NFe's end tag:
    // the n-th "</NFe>" of the text when there are as many as signatures (no other element,
    // comment or section holds one). Anything else is written out whole.
    const QLatin1String fim("</NFe>");
    bool emenda = texto.count(fim) == qsizetype(assinaturas.size());
    xmlNodePtr anterior = nullptr;
    for (xmlNodePtr s : assinaturas) {
        xmlNodePtr nfe = s->parent;
        // Each Signature needs an NFe of its own, without prefix, and must be its last child. Two
        // signed elements in one NFe would break the pairing of the n-th Signature with the n-th
        // end tag.
        emenda = emenda && nfe != anterior && nfe->type == XML_ELEMENT_NODE && xmlStrEqual(nfe->name, BAD_CAST "NFe") &&
                 (!nfe->ns || !nfe->ns->prefix) && nfe->last == s;
        anterior = nfe;
    }
    if (!emenda) return QString::fromUtf8(TextoXml(doc));
    QString r;
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(), xmlBufferFree);
    qsizetype de = 0;
    for (xmlNodePtr s : assinaturas) {
        xmlBufferEmpty(buffer.get());
        if (xmlNodeDump(buffer.get(), doc, s, 0, 0) < 0) return QString::fromUtf8(TextoXml(doc));
        // For "<NFe>A</NFe><NFe>B</NFe>" the first end tag is at 6: characters 0 to 5 are copied,
        // then the first Signature. The next search starts at 12 and finds 18, so 6 to 17 follow,
        // beginning with the end tag left over, then the second Signature. The rest from 18 is
        // added after the loop.
        const qsizetype ate = texto.indexOf(fim, de == 0 ? 0 : de + fim.size());
        r += QStringView(texto).mid(de, ate - de);
        // Written alone, a character outside ASCII (only an odd Id would bring one) comes out
        // as a reference, unlike in the whole document: then the whole is written.
        const char* t = reinterpret_cast<const char*>(xmlBufferContent(buffer.get()));
        const int n = xmlBufferLength(buffer.get());
        // A view into the buffer without a copy, so it must be appended before the buffer is
        // emptied for the next Signature.
        const QLatin1String assinatura(t, n);
        if (assinatura.contains(QLatin1String("&#x"))) return QString::fromUtf8(TextoXml(doc));
        r += assinatura;
        de = ate;
    }
    r += QStringView(texto).mid(de);
    return r;
}

// Adds one finished Signature for each matching element and returns them in document order. The
// pointers belong to `doc` and are valid as long as it is. The elements are listed before the
// first change to the tree.
std::vector<xmlNodePtr> TAssinadorNFe::assinarNos(xmlDocPtr doc, TTemposAssinatura* tempos, const char* elemento,
                                                  const char* ns) const
{
    const auto agora = [tempos] { return tempos ? Relogio::now() : Relogio::time_point(); };
    auto inicio = agora();
    std::vector<xmlNodePtr> notas;
    infNFes(xmlDocGetRootElement(doc), notas, elemento, ns);
    std::string texto;
    std::vector<xmlNodePtr> assinaturas;
    if (notas.empty()) throw EFiscal(QStringLiteral("XML a assinar sem %1.").arg(QString::fromLatin1(elemento)));

    for (xmlNodePtr inf : notas) {
        xmlAttrPtr id = xmlHasProp(inf, BAD_CAST "Id");
        xmlChar* valor = xmlGetProp(inf, BAD_CAST "Id");
        const QByteArray idTexto = valor ? QByteArray(reinterpret_cast<const char*>(valor)) : QByteArray();
        xmlFree(valor);
        if (!id || idTexto.isEmpty())
            throw EFiscal(QStringLiteral("%1 sem o atributo Id: não pode ser assinada.").arg(QString::fromLatin1(elemento)));

        xmlNodePtr assinatura =
            xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        // Appended after the signed element, as its sibling, so it does not alter the bytes
        // digested below. SignedInfo must already be in the tree when it is canonicalised, since
        // it takes its namespaces from the ancestors.
        xmlAddChild(inf->parent, assinatura);
        // The reference is only written out for whoever verifies. The digest is taken from the
        // node `inf` directly, so the Id need not be registered with the document.
        const QByteArray uri = "#" + idTexto;
        xmlNodePtr ref = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                         BAD_CAST uri.constData(), nullptr);
        if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
            !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
            throw EFiscal(QStringLiteral("Não foi possível montar a assinatura do documento %1.").arg(QString::fromUtf8(idTexto)));
        xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
        xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
        if (!x509 || !xmlSecTmplX509DataAddCertificate(x509))
            throw EFiscal(QStringLiteral("Não foi possível montar a assinatura do documento %1.").arg(QString::fromUtf8(idTexto)));

        // The digest of the signed subtree, then the signature over the canonical SignedInfo.
        const QString falha = QStringLiteral("Falha ao assinar o documento %1.").arg(QString::fromUtf8(idTexto));
        xmlNodePtr signedInfo = filho(assinatura, "SignedInfo");
        xmlNodePtr digestValue = filho(filho(signedInfo, "Reference"), "DigestValue");
        xmlNodePtr signatureValue = filho(assinatura, "SignatureValue");
        xmlNodePtr certificadoNo = filho(x509, "X509Certificate");
        if (!digestValue || !signatureValue || !certificadoNo) throw EFiscal(falha);
        Resumo resumo;
        long long resumindo = 0;
        if (tempos) resumo.ns = &resumindo;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int tamanhoDigest = 0;
        inicio = agora();
        if (!resumo.ctx || EVP_DigestInit_ex(resumo.ctx.get(), EVP_sha1(), nullptr) != 1 || !canonico(doc, inf, resumo, texto))
            throw EFiscal(falha);
        // The digest is fed during canonicalisation, so its share is taken off here and counted
        // under Resumo: of 10 units with 3 spent hashing, 7 go here and 3 there.
        if (tempos) tempos->Canonicalizacao += desde(inicio) - resumindo;
        inicio = agora();
        if (EVP_DigestFinal_ex(resumo.ctx.get(), digest, &tamanhoDigest) != 1) throw EFiscal(falha);
        if (tempos) tempos->Resumo += resumindo + desde(inicio);
        // Must precede the signature, which covers SignedInfo with this value inside. A SHA-1
        // digest of 20 bytes gives 28 Base64 characters. xmlNodeSetContent expects escaped text,
        // and Base64 has no character that needs escaping.
        xmlNodeSetContent(digestValue, BAD_CAST QByteArray(reinterpret_cast<const char*>(digest), int(tamanhoDigest)).toBase64().constData());

        Assinatura assina;
        long long assinando = 0;
        if (tempos) assina.ns = &assinando;
        size_t tamanhoAssinatura = 0;
        inicio = agora();
        if (!assina.ctx || EVP_DigestSignInit(assina.ctx.get(), nullptr, EVP_sha1(), nullptr, chave_->chave.get()) != 1 ||
            !canonico(doc, signedInfo, assina, texto))
            throw EFiscal(falha);
        if (tempos) tempos->Canonicalizacao += desde(inicio) - assinando;
        inicio = agora();
        // The first call, without a buffer, only asks for the largest size. The second signs and
        // sets the real length, to which the array is cut. An RSA key of 2048 bits gives 256
        // bytes, or 344 characters in Base64.
        if (EVP_DigestSignFinal(assina.ctx.get(), nullptr, &tamanhoAssinatura) != 1) throw EFiscal(falha);
        QByteArray assinado(qsizetype(tamanhoAssinatura), Qt::Uninitialized);
        if (EVP_DigestSignFinal(assina.ctx.get(), reinterpret_cast<unsigned char*>(assinado.data()), &tamanhoAssinatura) != 1)
            throw EFiscal(falha);
        if (tempos) tempos->Chave += assinando + desde(inicio);
        assinado.resize(qsizetype(tamanhoAssinatura));
        xmlNodeSetContent(signatureValue, BAD_CAST assinado.toBase64().constData());
        // KeyInfo lies outside SignedInfo, so filling in the certificate after signing does not
        // affect the signature.
        xmlNodeSetContent(certificadoNo, BAD_CAST chave_->certificado.constData());
        assinaturas.push_back(assinatura);
    }
    return assinaturas;
}

// Signs the bytes exactly as given, with no XML and no canonicalisation, using the same key and
// RSA-SHA1 and the same two calls for size and value as assinarNos. The result is the signature in
// Base64 on one line.
QByteArray TAssinadorNFe::AssinarTexto(const QByteArray& dados) const
{
    const QString falha = QStringLiteral("Falha ao assinar o texto.");
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    size_t tamanho = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave_->chave.get()) != 1 ||
        EVP_DigestSignUpdate(ctx.get(), dados.constData(), size_t(dados.size())) != 1 ||
        EVP_DigestSignFinal(ctx.get(), nullptr, &tamanho) != 1)
        throw EFiscal(falha);
    QByteArray assinado(qsizetype(tamanho), Qt::Uninitialized);
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(assinado.data()), &tamanho) != 1) throw EFiscal(falha);
    assinado.resize(qsizetype(tamanho));
    return assinado.toBase64();
}

}  // namespace platform::fiscal
