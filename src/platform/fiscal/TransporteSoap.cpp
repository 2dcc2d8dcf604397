#include "platform/fiscal/TransporteSoap.h"

#include "platform/fiscal/LeituraXml.h"
#include "platform/fiscal/TextoOriginalXml.h"
#include "platform/net/HttpClient.h"

#include <QUrl>

#include <libxml/parser.h>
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
    platform::net::HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + (wsdl + QLatin1Char('/') + operacao).toUtf8() + '"'}};
    r.body = Envelope(wsdl, mensagem, dados);
    r.connectTimeoutMs = opcoes.TempoLimiteConexaoMs;
    r.timeoutMs = opcoes.TempoLimiteMs;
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
