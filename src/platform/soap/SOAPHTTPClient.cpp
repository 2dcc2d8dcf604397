#include "platform/soap/SOAPHTTPClient.h"

#include "platform/fiscal/LeituraXml.h"

#include <libxml/tree.h>

namespace platform::soap {
namespace {

const char* const kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

XmlElemento converte(xmlNodePtr n)
{
    XmlElemento e;
    e.nome = QString::fromUtf8(reinterpret_cast<const char*>(n->name));
    bool temFilhos = false;
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) {
            e.filhos.push_back(converte(c));
            temFilhos = true;
        }
    if (!temFilhos) e.texto = platform::fiscal::TextoElemento(n);
    return e;
}

xmlNodePtr primeiroElemento(xmlNodePtr pai)
{
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

}  // namespace

const XmlElemento* XmlElemento::filho(const QString& n) const
{
    for (const XmlElemento& f : filhos)
        if (f.nome == n) return &f;
    return nullptr;
}

QString XmlElemento::textoFilho(const QString& n) const
{
    const XmlElemento* f = filho(n);
    return f ? f->texto : QString();
}

std::vector<const XmlElemento*> XmlElemento::filhosChamados(const QString& n) const
{
    std::vector<const XmlElemento*> r;
    for (const XmlElemento& f : filhos)
        if (f.nome == n) r.push_back(&f);
    return r;
}

THTTPRIO::THTTPRIO() : http_(std::make_unique<net::HttpClient>()) {}
THTTPRIO::~THTTPRIO() = default;

QByteArray THTTPRIO::Envelope(const InterfaceInfo& i, const QString& operacao, const QByteArray& parametros)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"") + i.encoding.toUtf8() +
           "\"?><soap:Envelope xmlns:soap=\"" + kSoap11 + "\"><soap:Body><" + operacao.toUtf8() + " xmlns=\"" +
           i.namespaceUri.toUtf8() + "\">" + parametros + "</" + operacao.toUtf8() + "></soap:Body></soap:Envelope>";
}

XmlElemento THTTPRIO::Invoke(const QString& operacao, const QByteArray& parametros)
{
    net::HttpRequest r;
    r.method = "POST";
    r.url = URL;
    r.body = Envelope(Interface, operacao, parametros);
    r.headers = {{"Content-Type", "text/xml; charset=" + Interface.encoding.toUtf8()},
                 {"SOAPAction", '"' + Interface.acao(operacao).toUtf8() + '"'}};
    r.connectTimeoutMs = TempoLimiteConexaoMs;
    r.timeoutMs = TempoLimiteMs;
    r.maxBodyBytes = platform::fiscal::TamanhoMaximoXml;
    r.tls = Tls;
    if (OnBeforeExecute) OnBeforeExecute(operacao, r.body);
    const net::HttpResponse resposta = http_->send(r);

    const platform::fiscal::TXmlLido doc = platform::fiscal::LeXmlSeguro(resposta.body);
    xmlNodePtr envelope = doc.raiz();
    xmlNodePtr corpo = platform::fiscal::EhElemento(envelope, "Envelope", kSoap11)
                           ? platform::fiscal::FilhoElemento(envelope, "Body", kSoap11)
                           : nullptr;
    if (!corpo) {
        if (resposta.status != 200)
            throw ESoapFault(QStringLiteral("HTTP"), QStringLiteral("O serviço respondeu com o erro HTTP %1.").arg(resposta.status));
        throw ESoapFault(QStringLiteral("Client"), QStringLiteral("Resposta inválida do serviço (não é um envelope SOAP)."));
    }
    xmlNodePtr elemento = primeiroElemento(corpo);
    if (platform::fiscal::EhElemento(elemento, "Fault", kSoap11)) {
        const XmlElemento falha = converte(elemento);
        throw ESoapFault(falha.textoFilho(QStringLiteral("faultcode")), falha.textoFilho(QStringLiteral("faultstring")));
    }
    if (!elemento || resposta.status != 200)
        throw ESoapFault(QStringLiteral("Client"), QStringLiteral("Resposta inválida do serviço (HTTP %1).").arg(resposta.status));
    return converte(elemento);
}

}  // namespace platform::soap
