#include "platform/fiscal/AssinaturaNFe.h"

#include "platform/fiscal/LeiauteNFe.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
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

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::fiscal {
namespace {

const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";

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
    return b < 0 ? QByteArray() : pem.left(b + fim.size()) + '\n';
}

struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};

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
    explicit SoOCaminho(xmlNodePtr raiz)
    {
        for (xmlNodePtr n = raiz; n && n->parent; n = n->parent) {
            xmlNodePtr pai = n->parent;
            guardados_.push_back({pai, n, pai->children, pai->last, n->prev, n->next});
            pai->children = pai->last = n;
            n->prev = n->next = nullptr;
        }
    }
    ~SoOCaminho()
    {
        for (auto it = guardados_.rbegin(); it != guardados_.rend(); ++it) {
            it->pai->children = it->primeiro;
            it->pai->last = it->ultimo;
            it->no->prev = it->anterior;
            it->no->next = it->proximo;
        }
    }
    SoOCaminho(const SoOCaminho&) = delete;
    SoOCaminho& operator=(const SoOCaminho&) = delete;

private:
    struct Guardado {
        xmlNodePtr pai, no, primeiro, ultimo, anterior, proximo;
    };
    std::vector<Guardado> guardados_;
};

template <typename Destino>
bool canonico(xmlDocPtr doc, xmlNodePtr raiz, Destino& destino)
{
    xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(
        [](void* d, const char* b, int n) { return static_cast<Destino*>(d)->escrever(b, n) ? n : -1; },
        [](void*) { return 0; }, &destino, nullptr);
    if (!saida) return false;
    const SoOCaminho caminho(raiz);
    Subarvore s{raiz};
    const int r = xmlC14NExecute(doc, &Subarvore::visivel, &s, XML_C14N_1_0, nullptr, 0, saida);
    return xmlOutputBufferClose(saida) >= 0 && r >= 0;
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
        const auto t0 = ns ? Relogio::now() : Relogio::time_point();
        const bool ok = EVP_DigestUpdate(ctx.get(), b, size_t(n)) == 1;
        if (ns) *ns += desde(t0);
        return ok;
    }
};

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

xmlNodePtr filho(xmlNodePtr no, const char* nome)
{
    for (xmlNodePtr n = no ? no->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome)) return n;
    return nullptr;
}

}  // namespace

struct TAssinadorNFe::Chave {
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> chave{nullptr, EVP_PKEY_free};
    QByteArray certificado;   // the signer's certificate, DER in Base64 on one line
};

TAssinadorNFe::TAssinadorNFe(const TCertificadoPem& certificado) : chave_(std::make_unique<Chave>())
{
    iniciarXmlsec();
    const QByteArray cert = primeiroCertificado(certificado.Certificado);
    std::unique_ptr<BIO, int (*)(BIO*)> bioChave(BIO_new_mem_buf(certificado.Chave.constData(), int(certificado.Chave.size())), BIO_free);
    std::unique_ptr<BIO, int (*)(BIO*)> bioCert(BIO_new_mem_buf(cert.constData(), int(cert.size())), BIO_free);
    chave_->chave.reset(bioChave ? PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr) : nullptr);
    std::unique_ptr<X509, void (*)(X509*)> x509(bioCert ? PEM_read_bio_X509(bioCert.get(), nullptr, nullptr, nullptr) : nullptr,
                                                X509_free);
    unsigned char* der = nullptr;
    const int tamanho = x509 ? i2d_X509(x509.get(), &der) : -1;
    if (!chave_->chave || EVP_PKEY_base_id(chave_->chave.get()) != EVP_PKEY_RSA || tamanho <= 0 ||
        X509_check_private_key(x509.get(), chave_->chave.get()) != 1) {
        OPENSSL_free(der);
        throw EFiscal(QStringLiteral("A chave do certificado digital não pôde ser usada para assinar."));
    }
    chave_->certificado = QByteArray(reinterpret_cast<const char*>(der), tamanho).toBase64();
    OPENSSL_free(der);
}

TAssinadorNFe::~TAssinadorNFe() = default;

QByteArray AssinarInfNFe(const QByteArray& xml, const TCertificadoPem& certificado)
{
    return TAssinadorNFe(certificado).Assinar(xml);
}

QByteArray TAssinadorNFe::Assinar(const QByteArray& xml) const { return assinar(xml, nullptr, "infNFe", kNsNFe); }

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
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (tempos) tempos->Leitura += desde(inicio);
    if (!doc || !xmlDocGetRootElement(doc.get())) throw EFiscal(QStringLiteral("XML a assinar inválido."));
    return assinarDocumento(doc.get(), tempos, elemento, ns);
}

QByteArray TAssinadorNFe::assinarDocumento(xmlDocPtr doc, TTemposAssinatura* tempos, const char* elemento,
                                          const char* ns) const
{
    const auto agora = [tempos] { return tempos ? Relogio::now() : Relogio::time_point(); };
    auto inicio = agora();
    std::vector<xmlNodePtr> notas;
    infNFes(xmlDocGetRootElement(doc), notas, elemento, ns);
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
        xmlAddChild(inf->parent, assinatura);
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
        if (!resumo.ctx || EVP_DigestInit_ex(resumo.ctx.get(), EVP_sha1(), nullptr) != 1 || !canonico(doc, inf, resumo))
            throw EFiscal(falha);
        if (tempos) tempos->Canonicalizacao += desde(inicio) - resumindo;
        inicio = agora();
        if (EVP_DigestFinal_ex(resumo.ctx.get(), digest, &tamanhoDigest) != 1) throw EFiscal(falha);
        if (tempos) tempos->Resumo += resumindo + desde(inicio);
        xmlNodeSetContent(digestValue, BAD_CAST QByteArray(reinterpret_cast<const char*>(digest), int(tamanhoDigest)).toBase64().constData());

        Assinatura assina;
        long long assinando = 0;
        if (tempos) assina.ns = &assinando;
        size_t tamanhoAssinatura = 0;
        inicio = agora();
        if (!assina.ctx || EVP_DigestSignInit(assina.ctx.get(), nullptr, EVP_sha1(), nullptr, chave_->chave.get()) != 1 ||
            !canonico(doc, signedInfo, assina))
            throw EFiscal(falha);
        if (tempos) tempos->Canonicalizacao += desde(inicio) - assinando;
        inicio = agora();
        if (EVP_DigestSignFinal(assina.ctx.get(), nullptr, &tamanhoAssinatura) != 1) throw EFiscal(falha);
        QByteArray assinado(qsizetype(tamanhoAssinatura), Qt::Uninitialized);
        if (EVP_DigestSignFinal(assina.ctx.get(), reinterpret_cast<unsigned char*>(assinado.data()), &tamanhoAssinatura) != 1)
            throw EFiscal(falha);
        if (tempos) tempos->Chave += assinando + desde(inicio);
        assinado.resize(qsizetype(tamanhoAssinatura));
        xmlNodeSetContent(signatureValue, BAD_CAST assinado.toBase64().constData());
        xmlNodeSetContent(certificadoNo, BAD_CAST chave_->certificado.constData());
    }

    return TextoXml(doc);
}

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
