/*
 * Adds an enveloped XML signature to an element given as text. The information child is
 * canonicalised through libxml2, its SHA-1 digest goes into a SignedInfo, and the Signature is
 * spliced into the original text as the root's last child. That text is parsed again so that
 * SignedInfo is canonicalised in its final place and signed, and the value is written over a
 * placeholder. Each failure tested on the way returns the element as it came.
 */
#include "fakes/sefaz/AssinaturaSefaz.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <openssl/sha.h>

#include <memory>

namespace fakes {
namespace {

const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const char* const kNsDsig = "http://www.w3.org/2000/09/xmldsig#";

struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// The element as a document; one that leaves its namespace to its parent gets the NF-e one.
Doc ler(const QByteArray& elemento)
{
    QByteArray t = elemento;
    const qsizetype fimTag = t.indexOf('>');
    // Only the first tag is looked at, so the text must begin with the root's own start tag. For
    // protNFe with a versao attribute the name ends at index 8, where the declaration is inserted.
    if (fimTag > 0 && !t.left(fimTag).contains("xmlns=")) {
        qsizetype nome = 1;
        while (nome < fimTag && t[nome] != ' ' && t[nome] != '>' && t[nome] != '/') ++nome;
        t.insert(nome, QByteArray(" xmlns=\"") + kNsNFe + "\"");
    }
    return Doc(xmlReadMemory(t.constData(), int(t.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Compares local names only, so it finds the NF-e children and the Signature in its own namespace
// alike. A null parent gives null, which lets calls be chained.
xmlNodePtr filho(xmlNodePtr pai, const char* nome)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome)) return n;
    return nullptr;
}

int visivel(void* alvo, xmlNodePtr no, xmlNodePtr pai)
{
    // A namespace declaration has no parent link of its own, so the walk starts at the element
    // libxml2 passes with it. This keeps an xmlns inherited from outside the target in its
    // canonical form.
    for (xmlNodePtr n = (no && no->type == XML_NAMESPACE_DECL) ? pai : no; n; n = n->parent)
        if (n == alvo) return 1;
    return 0;
}

// Gives the inclusive form without comments, or empty bytes when libxml2 fails. The content is
// copied before closing the buffer frees it.
QByteArray canonico(xmlDocPtr doc, xmlNodePtr alvo)
{
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    QByteArray r;
    if (xmlC14NExecute(doc, visivel, alvo, XML_C14N_1_0, nullptr, 0, out) >= 0)
        r = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), int(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    return r;
}

QByteArray atributo(xmlNodePtr no, const char* nome)
{
    xmlChar* v = xmlGetProp(no, BAD_CAST nome);
    const QByteArray r = v ? QByteArray(reinterpret_cast<const char*>(v)) : QByteArray();
    xmlFree(v);
    return r;
}

}  // namespace

QByteArray assinaSefaz(const QByteArray& elemento, X509* certificado, EVP_PKEY* chave)
{
    if (!certificado || !chave) return elemento;
    const Doc doc = ler(elemento);
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNodePtr inf = filho(raiz, "infProt");
    if (!inf) inf = filho(raiz, "infEvento");
    if (!inf) inf = filho(raiz, "infInut");
    const QByteArray id = inf ? atributo(inf, "Id") : QByteArray();
    // The last closing tag is the root's, so the Signature lands beside the signed child, not
    // inside it, and the child's digest still holds.
    const qsizetype fim = elemento.lastIndexOf("</");
    if (id.isEmpty() || fim < 0) return elemento;

    const QByteArray canon = canonico(doc.get(), inf);
    unsigned char resumo[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(canon.constData()), size_t(canon.size()), resumo);
    int tamanho = i2d_X509(certificado, nullptr);
    QByteArray der(tamanho > 0 ? tamanho : 0, '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(der.data());
    if (tamanho <= 0 || i2d_X509(certificado, &p) != tamanho) return elemento;

    const QByteArray c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    const QByteArray signedInfo =
        "<SignedInfo><CanonicalizationMethod Algorithm=\"" + c14n + "\"/><SignatureMethod Algorithm=\"" + kNsDsig +
        "rsa-sha1\"/><Reference URI=\"#" + id + "\"><Transforms><Transform Algorithm=\"" + kNsDsig +
        "enveloped-signature\"/><Transform Algorithm=\"" + c14n + "\"/></Transforms><DigestMethod Algorithm=\"" + kNsDsig +
        "sha1\"/><DigestValue>" + QByteArray(reinterpret_cast<const char*>(resumo), SHA_DIGEST_LENGTH).toBase64() +
        "</DigestValue></Reference></SignedInfo>";
    const QByteArray marca = "<SignatureValue></SignatureValue>";
    QByteArray assinado = elemento;
    assinado.insert(fim, "<Signature xmlns=\"" + QByteArray(kNsDsig) + "\">" + signedInfo + marca +
                             "<KeyInfo><X509Data><X509Certificate>" + der.toBase64() +
                             "</X509Certificate></X509Data></KeyInfo></Signature>");

    // SignedInfo signed in its canonical form where it now stands.
    const Doc comAssinatura = ler(assinado);
    xmlNodePtr sig = filho(comAssinatura ? xmlDocGetRootElement(comAssinatura.get()) : nullptr, "Signature");
    xmlNodePtr si = filho(sig, "SignedInfo");
    if (!si) return elemento;
    // Canonicalising expands the empty-element tags written above and adds the inherited xmlns to
    // SignedInfo, so a signature over the string as built would not verify.
    const QByteArray info = canonico(comAssinatura.get(), si);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t n = 0;
    // Without an output buffer the first EVP_DigestSign only reports the largest size; the second
    // sets the real length, to which valor is cut.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(info.constData()), size_t(info.size())) != 1)
        return elemento;
    QByteArray valor(qsizetype(n), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(valor.data()), &n,
                       reinterpret_cast<const unsigned char*>(info.constData()), size_t(info.size())) != 1)
        return elemento;
    valor.resize(qsizetype(n));
    // SignatureValue lies outside SignedInfo, so filling it in leaves the signed bytes unchanged.
    return assinado.replace(marca, "<SignatureValue>" + valor.toBase64() + "</SignatureValue>");
}

}  // namespace fakes
