#include "platform/fiscal/AssinaturaNFe.h"

#include "platform/fiscal/LeiauteNFe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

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

struct ChaveDeleter {
    void operator()(xmlSecKeyPtr k) const { xmlSecKeyDestroy(k); }
};
struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
struct CtxDeleter {
    void operator()(xmlSecDSigCtxPtr c) const { xmlSecDSigCtxDestroy(c); }
};

void infNFes(xmlNodePtr no, std::vector<xmlNodePtr>& r)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST "infNFe") && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kNsNFe)) r.push_back(n);
        else infNFes(n->children, r);
    }
}

}  // namespace

struct TAssinadorNFe::Chave {
    std::unique_ptr<xmlSecKey, ChaveDeleter> chave;
};

TAssinadorNFe::TAssinadorNFe(const TCertificadoPem& certificado) : chave_(std::make_unique<Chave>())
{
    iniciarXmlsec();
    const QByteArray cert = primeiroCertificado(certificado.Certificado);
    std::unique_ptr<xmlSecKey, ChaveDeleter> chave(
        xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(certificado.Chave.constData()),
                                     static_cast<xmlSecSize>(certificado.Chave.size()), xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr));
    if (!chave || cert.isEmpty() ||
        xmlSecCryptoAppKeyCertLoadMemory(chave.get(), reinterpret_cast<const xmlSecByte*>(cert.constData()),
                                         static_cast<xmlSecSize>(cert.size()), xmlSecKeyDataFormatPem) != 0)
        throw EFiscal(QStringLiteral("A chave do certificado digital não pôde ser usada para assinar."));
    chave_->chave = std::move(chave);
}

TAssinadorNFe::~TAssinadorNFe() = default;

QByteArray AssinarInfNFe(const QByteArray& xml, const TCertificadoPem& certificado)
{
    return TAssinadorNFe(certificado).Assinar(xml);
}

QByteArray TAssinadorNFe::Assinar(const QByteArray& xml) const
{
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !xmlDocGetRootElement(doc.get())) throw EFiscal(QStringLiteral("XML a assinar inválido."));
    std::vector<xmlNodePtr> notas;
    infNFes(xmlDocGetRootElement(doc.get()), notas);
    if (notas.empty()) throw EFiscal(QStringLiteral("XML a assinar sem infNFe."));

    for (xmlNodePtr inf : notas) {
        xmlAttrPtr id = xmlHasProp(inf, BAD_CAST "Id");
        xmlChar* valor = xmlGetProp(inf, BAD_CAST "Id");
        const QByteArray idTexto = valor ? QByteArray(reinterpret_cast<const char*>(valor)) : QByteArray();
        xmlFree(valor);
        if (!id || idTexto.isEmpty()) throw EFiscal(QStringLiteral("infNFe sem o atributo Id: não pode ser assinada."));
        if (!xmlGetID(doc.get(), BAD_CAST idTexto.constData())) xmlAddID(nullptr, doc.get(), BAD_CAST idTexto.constData(), id);

        xmlNodePtr assinatura =
            xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        xmlAddChild(inf->parent, assinatura);
        const QByteArray uri = "#" + idTexto;
        xmlNodePtr ref = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                         BAD_CAST uri.constData(), nullptr);
        if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
            !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
            throw EFiscal(QStringLiteral("Não foi possível montar a assinatura da NF-e %1.").arg(QString::fromUtf8(idTexto)));
        xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
        xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
        if (!x509 || !xmlSecTmplX509DataAddCertificate(x509))
            throw EFiscal(QStringLiteral("Não foi possível montar a assinatura da NF-e %1.").arg(QString::fromUtf8(idTexto)));

        std::unique_ptr<xmlSecDSigCtx, CtxDeleter> ctx(xmlSecDSigCtxCreate(nullptr));
        if (!ctx) throw EFiscal(QStringLiteral("Não foi possível iniciar a assinatura digital."));
        ctx->signKey = xmlSecKeyDuplicate(chave_->chave.get());
        if (!ctx->signKey || xmlSecDSigCtxSign(ctx.get(), assinatura) != 0)
            throw EFiscal(QStringLiteral("Falha ao assinar a NF-e %1.").arg(QString::fromUtf8(idTexto)));
    }

    return TextoXml(doc.get());
}

}  // namespace platform::fiscal
