/*
 * Builds SOAP 1.1 requests, posts them and turns the replies into trees of XmlElemento. Invoke
 * wraps the caller's parameters with Envelope, shows the body to OnBeforeExecute, sends it and
 * hands status and body to LeResposta. Parameters travel as ready-made bytes, normally from
 * ParametroTexto, which escapes them and encodes them for the interface. Envelope, ParametroTexto
 * and LeResposta are static and use no connection.
 */
#include "platform/soap/SOAPHTTPClient.h"

#include "platform/fiscal/LeituraXml.h"

#include <libxml/tree.h>

namespace platform::soap {
namespace {

const char* const kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kSoapEncoding = "http://schemas.xmlsoap.org/soap/encoding/";

// Decides how ParametroTexto writes characters beyond ASCII: under these names as single bytes,
// under any other encoding name as UTF-8.
bool latin1(const QString& encoding)
{
    const QString e = encoding.trimmed().toLower();
    return e == QLatin1String("iso-8859-1") || e == QLatin1String("latin1") || e == QLatin1String("latin-1");
}

// Copies the node and its descendants, so the result does not depend on the libxml2 document. Text
// is kept only for elements without child elements; text mixed among children is left out.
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

// Skips white space and comments between the tags; a null parent gives null.
xmlNodePtr primeiroElemento(xmlNodePtr pai)
{
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

}  // namespace

// Gives the first of several children with that name. The pointer leads into filhos and lasts only
// as long as this element is neither changed nor destroyed.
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

// The pieces are joined as they are: parametros must already be escaped and in the interface's
// encoding, and the operation name and namespace are not escaped here.
QByteArray THTTPRIO::Envelope(const InterfaceInfo& i, const QString& operacao, const QByteArray& parametros)
{
    if (i.rpcEncoded) {
        // The prefix puts only the operation's element in the namespace, so the parameters inside
        // stay unqualified. The document form below uses a default namespace instead, which the
        // parameters inherit.
        const QByteArray op = "NS1:" + operacao.toUtf8();
        return QByteArray("<?xml version=\"1.0\" encoding=\"") + i.encoding.toUtf8() + "\"?><soap:Envelope xmlns:soap=\"" +
               kSoap11 + "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:SOAP-ENC=\"" +
               kSoapEncoding + "\"><soap:Body soap:encodingStyle=\"" + kSoapEncoding + "\"><" + op + " xmlns:NS1=\"" +
               i.namespaceUri.toUtf8() + "\">" + parametros + "</" + op + "></soap:Body></soap:Envelope>";
    }
    return QByteArray("<?xml version=\"1.0\" encoding=\"") + i.encoding.toUtf8() +
           "\"?><soap:Envelope xmlns:soap=\"" + kSoap11 + "\"><soap:Body><" + operacao.toUtf8() + " xmlns=\"" +
           i.namespaceUri.toUtf8() + "\">" + parametros + "</" + operacao.toUtf8() + "></soap:Body></soap:Envelope>";
}

QByteArray THTTPRIO::ParametroTexto(const InterfaceInfo& i, const QString& nome, const QString& valor)
{
    const bool umByte = latin1(i.encoding);
    QByteArray texto;
    texto.reserve(valor.size() + valor.size() / 8);
    // Walks whole code points, so a character stored as a surrogate pair becomes one reference and
    // not two.
    for (const char32_t c : valor.toUcs4()) {
        switch (c) {
        case '&': texto += "&amp;"; break;
        case '<': texto += "&lt;"; break;
        case '>': texto += "&gt;"; break;
        // Kept as written: a parser would turn a bare CR into a line feed.
        case '\r': texto += "&#13;"; break;
        default:
            // In Latin-1, "é" is the single byte E9 and "€" (U+20AC) does not fit, so it becomes
            // "&#8364;"; in UTF-8 both are written as their own byte sequences.
            if (c < 0x80) texto += char(c);
            else if (umByte && c <= 0xFF) texto += char(uchar(c));
            else if (umByte) texto += "&#" + QByteArray::number(uint(c)) + ';';
            else texto += QString::fromUcs4(&c, 1).toUtf8();
        }
    }
    const QByteArray n = nome.toUtf8();
    if (i.rpcEncoded) return '<' + n + " xsi:type=\"xsd:string\">" + texto + "</" + n + '>';
    return '<' + n + '>' + texto + "</" + n + '>';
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
    // Runs before anything is sent, so an exception thrown by the handler stops the request.
    if (OnBeforeExecute) OnBeforeExecute(operacao, r.body);
    const net::HttpResponse resposta = http_->send(r);
    // The status goes along with the body because a SOAP fault usually comes with HTTP 500 and
    // still has to be read.
    return LeResposta(resposta.status, resposta.body);
}

XmlElemento THTTPRIO::LeResposta(long status, const QByteArray& corpoResposta)
{
    const platform::fiscal::TXmlLido doc = platform::fiscal::LeXmlSeguro(corpoResposta);
    xmlNodePtr envelope = doc.raiz();
    xmlNodePtr corpo = platform::fiscal::EhElemento(envelope, "Envelope", kSoap11)
                           ? platform::fiscal::FilhoElemento(envelope, "Body", kSoap11)
                           : nullptr;
    // Without an envelope the status picks the message: an error page with status 503 is reported
    // as an HTTP error, while status 200 means the service answered with something else.
    if (!corpo) {
        if (status != 200)
            throw ESoapFault(QStringLiteral("HTTP"), QStringLiteral("O serviço respondeu com o erro HTTP %1.").arg(status));
        throw ESoapFault(QStringLiteral("Client"), QStringLiteral("Resposta inválida do serviço (não é um envelope SOAP)."));
    }
    xmlNodePtr elemento = primeiroElemento(corpo);
    // Tested before the status, so that the service's own fault code and text win over a general
    // HTTP message.
    if (platform::fiscal::EhElemento(elemento, "Fault", kSoap11)) {
        const XmlElemento falha = converte(elemento);
        throw ESoapFault(falha.textoFilho(QStringLiteral("faultcode")), falha.textoFilho(QStringLiteral("faultstring")));
    }
    // An empty Body is refused even with status 200, so a normal return has a response element
    // behind it.
    if (!elemento || status != 200)
        throw ESoapFault(QStringLiteral("Client"), QStringLiteral("Resposta inválida do serviço (HTTP %1).").arg(status));
    return converte(elemento);
}

}  // namespace platform::soap
