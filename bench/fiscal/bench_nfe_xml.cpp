// An NF-e of 50 items from its TX2 text, converted to the layout's XML and signed by the
// engine, against the same conversion followed by an in-process xmlsec signature of the
// same XML with the same template (key read once on both sides). Both signatures are
// checked to be the same bytes before anything is timed. Then batches of 1, 10 and 50 such
// notes signed in one document, each batch's signatures checked against xmlsec's too.

#include "bench_fiscal.h"

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeiauteNFe.h"

#include "NotasTx2.h"

#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fiscal = platform::fiscal;

namespace {

const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";

void infNFes(xmlNodePtr no, std::vector<xmlNodePtr>& r)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST "infNFe") && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kNsNFe)) r.push_back(n);
        else infNFes(n->children, r);
    }
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "xmlsec: %s\n", what);
    std::exit(1);
}

// The plain library's way: the Id registered, the same template, xmlSecDSigCtxSign.
class XmlsecSigner {
public:
    explicit XmlsecSigner(const fiscal::TCertificadoPem& pem)
    {
        key_ = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(pem.Chave.constData()),
                                            static_cast<xmlSecSize>(pem.Chave.size()), xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
        const QByteArray fim = "-----END CERTIFICATE-----";
        const QByteArray cert = pem.Certificado.left(pem.Certificado.indexOf(fim) + fim.size()) + '\n';
        if (!key_ || xmlSecCryptoAppKeyCertLoadMemory(key_, reinterpret_cast<const xmlSecByte*>(cert.constData()),
                                                      static_cast<xmlSecSize>(cert.size()), xmlSecKeyDataFormatPem) < 0)
            fail("the key did not load");
    }
    ~XmlsecSigner() { xmlSecKeyDestroy(key_); }

    QByteArray sign(const QByteArray& xml) const
    {
        std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
            xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            xmlFreeDoc);
        if (!doc) fail("no document");
        std::vector<xmlNodePtr> notes;
        infNFes(xmlDocGetRootElement(doc.get()), notes);
        for (xmlNodePtr inf : notes) {
            xmlAttrPtr id = xmlHasProp(inf, BAD_CAST "Id");
            xmlChar* value = xmlGetProp(inf, BAD_CAST "Id");
            if (!id || !value) fail("no Id");
            xmlAddID(nullptr, doc.get(), value, id);
            const QByteArray uri = QByteArray("#") + reinterpret_cast<const char*>(value);
            xmlFree(value);
            xmlNodePtr signature = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
            xmlAddChild(inf->parent, signature);
            xmlNodePtr ref = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
            if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
                !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
                fail("no reference");
            xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
            xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
            if (!x509 || !xmlSecTmplX509DataAddCertificate(x509)) fail("no KeyInfo");
            std::unique_ptr<xmlSecDSigCtx, void (*)(xmlSecDSigCtxPtr)> ctx(xmlSecDSigCtxCreate(nullptr), xmlSecDSigCtxDestroy);
            ctx->signKey = xmlSecKeyDuplicate(key_);
            if (!ctx->signKey || xmlSecDSigCtxSign(ctx.get(), signature) < 0) fail("the signature failed");
        }
        return fiscal::TextoXml(doc.get());
    }

private:
    xmlSecKeyPtr key_ = nullptr;
};

}  // namespace

namespace bench {

void signing(int rounds)
{
    QTemporaryDir dir;
    erp::CertificadoTeste c;
    notas_tx2::certificadoEmitente(dir.path(), c);
    const fiscal::TCertificadoPem pem = fiscal::LerCertificadoPem(c.caminho, c.senha);
    const QString tx2 = notas_tx2::vendaComItens(50);
    const fiscal::TAssinadorNFe ours(pem);   // also starts xmlsec, as the engine sets it up
    const XmlsecSigner theirs(pem);

    const QByteArray xml = fiscal::ConverterTx2ParaXml(tx2);
    if (ours.Assinar(xml) != theirs.sign(xml)) {
        std::fprintf(stderr, "the engine's signature and xmlsec's differ\n");
        std::exit(1);
    }

    volatile qsizetype sink = 0;
    const Alternated both = alternate(
        rounds, 10, [&] { sink = sink + ours.Assinar(fiscal::ConverterTx2ParaXml(tx2)).size(); },
        [&] { sink = sink + theirs.sign(fiscal::ConverterTx2ParaXml(tx2)).size(); });
    // The program's own path: the component converts and keeps the document, then signs it
    // without reading its text again.
    fiscal::TspdNFe nfe;
    nfe.CaminhoCertificado = c.caminho;
    nfe.SenhaCertificado = c.senha;
    if (nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2)).toUtf8() != theirs.sign(xml)) {
        std::fprintf(stderr, "the component's signature and xmlsec's differ\n");
        std::exit(1);
    }
    const Alternated component = alternate(
        rounds, 10, [&] { sink = sink + nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2)).size(); },
        [&] { sink = sink + theirs.sign(fiscal::ConverterTx2ParaXml(tx2)).size(); });
    const Alternated alone = alternate(
        rounds, 10, [&] { sink = sink + ours.Assinar(xml).size(); }, [&] { sink = sink + theirs.sign(xml).size(); });
    // Where the engine's time goes, over as many notes again.
    fiscal::TTemposAssinatura t;
    long long converting = 0;
    for (int i = 0; i < rounds * 10; ++i) {
        const auto t0 = Clock::now();
        const QByteArray converted = fiscal::ConverterTx2ParaXml(tx2);
        converting += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
        sink = sink + ours.Assinar(converted, t).size();
    }
    const double both100 = 100.0 / double(converting + t.Total), sign100 = 100.0 / double(t.Total);
    std::printf("where the engine's convert + sign goes (%% of convert + sign; %% of signing):\n"
                "  conversion %.1f%%; reading the XML %.1f%% (%.1f%%); canonicalisation %.1f%% (%.1f%%); SHA-1 digest %.1f%% "
                "(%.1f%%);\n  RSA signature of SignedInfo %.1f%% (%.1f%%); template, Base64 and writing out %.1f%% (%.1f%%)\n",
                converting * both100, t.Leitura * both100, t.Leitura * sign100, t.Canonicalizacao * both100,
                t.Canonicalizacao * sign100, t.Resumo * both100, t.Resumo * sign100, t.Chave * both100, t.Chave * sign100,
                (t.Total - t.Leitura - t.Canonicalizacao - t.Resumo - t.Chave) * both100,
                (t.Total - t.Leitura - t.Canonicalizacao - t.Resumo - t.Chave) * sign100);

    std::printf("50-item NF-e, median of %d alternated rounds of 10 notes (wall; CPU of the thread):\n"
                "  convert + sign: engine %.2f ms, convert + xmlsec %.2f ms, ratio %.2f (goal 1.2); CPU ratio %.2f\n"
                "  sign only:      engine %.2f ms, xmlsec %.2f ms, ratio %.2f; CPU ratio %.2f\n"
                "  the component's convert + sign, the document handed over: %.2f ms (goal 2; CPU %.2f ms), "
                "ratio to convert + xmlsec %.2f\n",
                rounds, median(both.ours), median(both.theirs), both.ratio(), both.cpuRatio(), median(alone.ours),
                median(alone.theirs), alone.ratio(), alone.cpuRatio(), median(component.ours), median(component.oursCpu),
                component.ratio());
}

void batchSigning(int rounds)
{
    QTemporaryDir dir;
    erp::CertificadoTeste c;
    notas_tx2::certificadoEmitente(dir.path(), c);
    const fiscal::TCertificadoPem pem = fiscal::LerCertificadoPem(c.caminho, c.senha);
    const fiscal::TAssinadorNFe ours(pem);
    const XmlsecSigner theirs(pem);
    const QString nota = notas_tx2::vendaComItens(50);

    std::printf("signing a batch of 50-item notes in one document, median of %d rounds (per note; CPU of the thread):\n",
                rounds);
    double alone = 0, aloneCpu = 0;
    for (const int n : {1, 10, 50}) {
        QString tx2;
        for (int i = 0; i < n; ++i)
            tx2 += QString(nota).replace(QStringLiteral("nNF_B08=2050\n"), QStringLiteral("nNF_B08=%1\n").arg(3000 + i));
        const QByteArray xml = fiscal::ConverterTx2ParaXml(tx2);
        const QByteArray signedXml = ours.Assinar(xml);
        if (xml.count("<infNFe ") != n || signedXml != theirs.sign(xml)) {
            std::fprintf(stderr, "batch of %d: the engine's signatures and xmlsec's differ\n", n);
            std::exit(1);
        }
        std::vector<double> perNote, perNoteCpu;
        volatile qsizetype sink = 0;
        const int times = std::max(1, 50 / n);
        for (int r = 0; r < rounds; ++r) {
            const auto t0 = Clock::now();
            const double c0 = threadCpuMs();
            for (int k = 0; k < times; ++k) sink = sink + ours.Assinar(xml).size();
            perNoteCpu.push_back((threadCpuMs() - c0) / (times * n));
            perNote.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / (times * n));
        }
        const double m = median(perNote), mc = median(perNoteCpu);
        if (n == 1) alone = m, aloneCpu = mc;
        std::printf("  %2d notes: %.2f ms a note, %.2f times a note alone; CPU %.2f ms, %.2f times%s\n", n, m, m / alone, mc,
                    mc / aloneCpu, n == 50 ? " (goal 1.2)" : "");
    }
}

}  // namespace bench
