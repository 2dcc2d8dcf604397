/*
 * Plays a SOAP service over a FakeRestServer: each request is parsed into a flat summary, checked,
 * and answered from a table of SMP numbers and their statuses. Requests that break the protocol
 * get an HTTP error or a SOAP fault, while refusals by the service's own rules come back as a
 * normal 200 envelope with TransacaoOk false. InsereSMP adds the entries that BuscaSMP reads and
 * CancelaSMP changes, and a test can set them directly. One mutex guards that table, the number
 * counter and the one-shot cancel flag, since the tests and the request handler share them.
 */
#include "fakes/monitoramento/FakeApisul.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace fakes::apisul {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

namespace {

const char* const kServico = "http://tempuri.org/";
const char* const kTipos = "http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.SMP.Modelo";
const char* const kSoap = "http://schemas.xmlsoap.org/soap/envelope/";

// A request flattened by local element name, without nesting or prefixes, so the checks need not
// know where in the operation a field sits.
struct Lido {
    QString operacao;            // the Body's element
    QString operacaoNs;
    QHash<QString, QString> textos;   // first text of each local name
    QHash<QString, int> contagem;
    bool envelope = false;
};

// Walks the XML once, with pilha holding the names of the open elements; its size is the depth
// that tells Envelope (1), Body (2) and operation (3) apart.
Lido le(const QByteArray& corpo)
{
    Lido l;
    QXmlStreamReader x(corpo);
    QStringList pilha;
    bool corpoSoap = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString nome = x.name().toString();
            pilha << nome;
            if (pilha.size() == 1) l.envelope = nome == QLatin1String("Envelope") && x.namespaceUri() == QLatin1String(kSoap);
            // Set again at each second-level element, so a child of a SOAP Header is not taken for
            // the operation.
            if (pilha.size() == 2) corpoSoap = nome == QLatin1String("Body") && x.namespaceUri() == QLatin1String(kSoap);
            if (pilha.size() == 3 && corpoSoap) {
                l.operacao = nome;
                l.operacaoNs = x.namespaceUri().toString();
            }
            l.contagem[nome] += 1;
        } else if (x.isCharacters() && !x.isWhitespace() && pilha.size() > 3) {
            // The first text wins: with two Nome elements, the later one is ignored. Blank text is
            // not stored, so such a field reads as empty, like a missing one.
            if (!l.textos.contains(pilha.last())) l.textos.insert(pilha.last(), x.text().toString());
        } else if (x.isEndElement()) {
            pilha.removeLast();
        }
    }
    // A cut-off or malformed body may already have passed the root check, so a parse error
    // withdraws it.
    if (x.hasError()) l.envelope = false;
    return l;
}

// Only texto is escaped; lista becomes a tag name as it is. The "a" prefix is declared by
// envelope(), so the result is valid only inside it.
QByteArray mensagens(const char* lista, int codigo, const QString& texto)
{
    return QByteArray("<a:") + lista + "><a:MensagemRetorno><a:Codigo>" + QByteArray::number(codigo) + "</a:Codigo><a:Mensagem>" +
           texto.toHtmlEscaped().toUtf8() + "</a:Mensagem></a:MensagemRetorno></a:" + lista + ">";
}

// Derives the wrapper names from the operation: BuscaSMP gives BuscaSMPResponse around
// BuscaSMPResult. resultado is inserted as ready markup.
Resposta envelope(const QString& operacao, const QByteArray& resultado)
{
    const QByteArray op = operacao.toUtf8();
    return Resposta{200,
                    QByteArray("<s:Envelope xmlns:s=\"") + kSoap + "\"><s:Body><" + op + "Response xmlns=\"" + kServico + "\"><" + op +
                        "Result xmlns:a=\"" + kTipos + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">" + resultado +
                        "</" + op + "Result></" + op + "Response></s:Body></s:Envelope>",
                    "text/xml; charset=utf-8"};
}

}  // namespace

FakeApisul::FakeApisul(int token, const fakes::rest::CertificadoServidor* tls) : token_(token)
{
    // The handler keeps this, so the object must stay in place while the server runs. The server
    // is created after the other members are ready and, being declared last, is destroyed before
    // them.
    auto tratador = [this](const Requisicao& r) { return atende(r); };
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(tratador, *tls)
                    : std::make_unique<fakes::rest::FakeRestServer>(tratador);
}

// Also registers a number that InsereSMP never gave out, so a test can consult an SMP without
// sending one first.
void FakeApisul::status(const QString& numero, const QString& status)
{
    std::lock_guard l(m_);
    status_.insert(numero, status);
}

void FakeApisul::naoCancelaProxima()
{
    std::lock_guard l(m_);
    naoCancela_ = true;
}

// texto goes in unescaped, so it must already be fit for XML content.
Resposta FakeApisul::falha(const QByteArray& texto)
{
    return Resposta{500,
                    QByteArray("<s:Envelope xmlns:s=\"") + kSoap + "\"><s:Body><s:Fault><faultcode>s:Server</faultcode><faultstring>" +
                        texto + "</faultstring></s:Fault></s:Body></s:Envelope>",
                    "text/xml; charset=utf-8"};
}

Resposta FakeApisul::atende(const Requisicao& r)
{
    if (r.caminho != "/ApisulLog.Integracao.SMP.svc") return Resposta{404, "Not found", "text/plain"};
    if (r.metodo != "POST" || !r.cabecalho("Content-Type").startsWith("text/xml")) return Resposta{415, "Unsupported", "text/plain"};
    const Lido l = le(r.corpo);
    if (!l.envelope || l.operacaoNs != QLatin1String(kServico)) return falha("O corpo não é um envelope SOAP do serviço.");
    if (r.cabecalho("SOAPAction") != '"' + QByteArray(kServico) + "ISMP/" + l.operacao.toUtf8() + '"')
        return falha("ActionNotSupported");
    std::lock_guard g(m_);
    const auto erro = [&](int codigo, const QString& texto) {
        QByteArray res = mensagens("MensagensErro", codigo, texto) + "<a:TransacaoOk>false</a:TransacaoOk>";
        return envelope(l.operacao, res);
    };
    // Compared as text, so a missing token or one with leading zeros is refused.
    if (l.textos.value("token") != QString::number(token_)) return erro(401, QStringLiteral("Token inválido"));
    if (l.operacao == QLatin1String("InsereSMP")) {
        if (l.textos.value("Placa").isEmpty()) return erro(20, QStringLiteral("Veículo sem placa"));
        if (l.textos.value("Nome").isEmpty()) return erro(21, QStringLiteral("Motorista não informado"));
        if (l.contagem.value("PontoModeloIntegracao2") < 2) return erro(22, QStringLiteral("SMP precisa de origem e destino"));
        // Taken only after the checks pass, so a refused request uses up no number. The first SMP
        // is 4101, with IdSMP 94101.
        const QString numero = QString::number(proximo_++);
        status_.insert(numero, QStringLiteral("Em aprovação"));
        return envelope(l.operacao, "<a:AnoSMP>2026</a:AnoSMP><a:IdSMP>9" + numero.toUtf8() + "</a:IdSMP>" +
                                        mensagens("MensagensAviso", 5, QStringLiteral("Rastreador sem posição recente")) +
                                        mensagens("MensagensSucesso", 1, QStringLiteral("SMP cadastrada")) + "<a:NumeroSMP>" +
                                        numero.toUtf8() + "</a:NumeroSMP><a:TransacaoOk>true</a:TransacaoOk>");
    }
    // Applies to whatever is not InsereSMP, so an unsupported operation reaches the fault at the
    // end only if it names a known SMP.
    const QString numero = l.textos.value("NumeroSMP");
    if (!status_.contains(numero) || l.textos.value("AnoSMP") != QLatin1String("2026"))
        return erro(30, QStringLiteral("SMP não encontrada"));
    if (l.operacao == QLatin1String("BuscaSMP"))
        return envelope(l.operacao, "<a:SMP><a:NumeroSMP>" + numero.toUtf8() + "</a:NumeroSMP><a:Status>" +
                                        status_.value(numero).toUtf8() + "</a:Status></a:SMP><a:TransacaoOk>true</a:TransacaoOk>");
    if (l.operacao == QLatin1String("CancelaSMP")) {
        const bool cancela = !naoCancela_;
        // Cleared by the first cancellation that finds its SMP; one refused earlier leaves the
        // flag waiting. The status then stays as it was, with SMPCancelada false but TransacaoOk
        // true.
        naoCancela_ = false;
        if (cancela) status_.insert(numero, QStringLiteral("Cancelada"));
        return envelope(l.operacao, QByteArray("<a:SMPCancelada>") + (cancela ? "true" : "false") +
                                        "</a:SMPCancelada><a:TransacaoOk>true</a:TransacaoOk>");
    }
    return falha("Operação não suportada");
}

}  // namespace fakes::apisul
