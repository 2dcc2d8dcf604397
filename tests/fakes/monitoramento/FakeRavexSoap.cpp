/*
 * Answers SOAP 1.1 trip requests from memory, in place of the Ravex service. A request goes
 * through atende, which checks path, method and content type, has le reduce the XML to a few
 * fields, compares SOAPAction with the operation found, checks the login and then imports or
 * cancels. A business refusal leaves as status 200 with Id 0; an unrecognized envelope, action or
 * operation becomes a fault with status 500. The mutex m_ guards the open trips and the Id
 * counter.
 */
#include "fakes/monitoramento/FakeRavexSoap.h"

#include <QHash>
#include <QXmlStreamReader>

namespace fakes::ravex {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

namespace {

const char* const kSoap = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kServico = "http://tempuri.org/";

// What the service reads of a request: the operation, its direct parameters, the trip's
// identifier and how many deliveries it carries.
struct Lido {
    bool envelope = false;
    QString operacao, operacaoNs;
    QHash<QString, QString> parametros;
    QString identificadorViagem;
    int entregas = 0;
};

// Walks the XML once, with pilha holding the names of the open elements and profundidade their
// number: 1 is Envelope, 2 Body, 3 the operation, 4 its parameters. Broken or empty XML comes back
// with envelope false.
Lido le(const QByteArray& corpo)
{
    Lido l;
    QXmlStreamReader x(corpo);
    int profundidade = 0;
    bool noCorpo = false;
    QString caminho;
    QStringList pilha;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++profundidade;
            pilha << x.name().toString();
            if (profundidade == 1) l.envelope = x.name() == QLatin1String("Envelope") && x.namespaceUri() == QLatin1String(kSoap);
            if (profundidade == 2) noCorpo = x.name() == QLatin1String("Body") && x.namespaceUri() == QLatin1String(kSoap);
            if (profundidade == 3 && noCorpo) {
                l.operacao = x.name().toString();
                l.operacaoNs = x.namespaceUri().toString();
            }
            // readElementText consumes the end tag too, so the isEndElement branch does not see
            // it; depth and stack are stepped back by hand, or later elements would count one
            // level too deep. Viagem is left out because readElementText raises an error on child
            // elements.
            if (profundidade == 4 && noCorpo && x.name() != QLatin1String("Viagem") && x.namespaceUri() == QLatin1String(kServico))
                l.parametros.insert(x.name().toString(), x.readElementText()), --profundidade, pilha.removeLast();
            else if (profundidade == 5 && pilha.value(3) == QLatin1String("Viagem") && x.name() == QLatin1String("Identificador"))
                l.identificadorViagem = x.readElementText(), --profundidade, pilha.removeLast();
            else if (profundidade == 6 && pilha.value(4) == QLatin1String("Entregas") && x.name() == QLatin1String("Entrega"))
                ++l.entregas;
        } else if (x.isEndElement()) {
            --profundidade;
            pilha.removeLast();
        }
    }
    if (x.hasError()) l.envelope = false;
    return l;
}

// Serves both outcomes: id 0 for a refusal, the trip's Id for success. CancelarViagem, for
// example, yields CancelarViagemResult inside CancelarViagemResponse. The identifier comes from
// the request, hence the escaping.
Resposta envelope(const QString& operacao, qint64 id, const QString& mensagem, const QString& identificador)
{
    const QByteArray op = operacao.toUtf8();
    return Resposta{200,
                    QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kSoap + "\"><soap:Body><" + op +
                        "Response xmlns=\"" + kServico + "\"><" + op + "Result><Id>" + QByteArray::number(id) + "</Id><Mensagem>" +
                        mensagem.toHtmlEscaped().toUtf8() + "</Mensagem><Identificador>" + identificador.toHtmlEscaped().toUtf8() +
                        "</Identificador></" + op + "Result></" + op + "Response></soap:Body></soap:Envelope>",
                    "text/xml; charset=utf-8"};
}

// The text goes into the XML unescaped, so callers must pass it without markup characters.
Resposta falha(const QByteArray& texto)
{
    return Resposta{500,
                    QByteArray("<soap:Envelope xmlns:soap=\"") + kSoap + "\"><soap:Body><soap:Fault><faultcode>soap:Client</faultcode>"
                                                                         "<faultstring>" + texto + "</faultstring></soap:Fault></soap:Body></soap:Envelope>",
                    "text/xml; charset=utf-8"};
}

}  // namespace

FakeRavexSoap::FakeRavexSoap(QString login, QString senha, const fakes::rest::CertificadoServidor* tls) : login_(std::move(login)), senha_(std::move(senha))
{
    // The handler keeps this, so the object must stay where it was built; the mutex member already
    // rules out copies and moves.
    auto tratador = [this](const Requisicao& r) { return atende(r); };
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(tratador, *tls)
                    : std::make_unique<fakes::rest::FakeRestServer>(tratador);
}

QMap<qint64, QString> FakeRavexSoap::abertas() const
{
    std::lock_guard l(m_);
    return abertas_;
}

Resposta FakeRavexSoap::atende(const Requisicao& r)
{
    if (r.caminho != "/SiviraFullWebService.asmx") return Resposta{404, "Not found", "text/plain"};
    if (r.metodo != "POST" || !r.cabecalho("Content-Type").startsWith("text/xml")) return Resposta{415, "Unsupported", "text/plain"};
    const Lido l = le(r.corpo);
    if (!l.envelope || l.operacaoNs != QLatin1String(kServico)) return falha("Server did not recognize the request.");
    QByteArray acao = r.cabecalho("SOAPAction");
    // SOAP 1.1 clients send the action in quotes; it is compared without them, and a bare value
    // passes too.
    if (acao.startsWith('"') && acao.endsWith('"')) acao = acao.mid(1, acao.size() - 2);
    if (acao != QByteArray(kServico) + l.operacao.toUtf8()) return falha("Server did not recognize the value of HTTP Header SOAPAction.");
    std::lock_guard g(m_);
    // Credentials come before the operation, so an unknown operation with a wrong password gets Id
    // 0 and not a fault.
    if (l.parametros.value("Login") != login_ || l.parametros.value("Senha") != senha_)
        return envelope(l.operacao, 0, QStringLiteral("Usuário ou senha inválidos"), l.identificadorViagem);
    if (l.operacao == QLatin1String("ImportarViagem")) {
        if (l.identificadorViagem.trimmed().isEmpty()) return envelope(l.operacao, 0, QStringLiteral("Identificador obrigatório"), {});
        if (l.entregas == 0) return envelope(l.operacao, 0, QStringLiteral("Viagem sem entregas"), l.identificadorViagem);
        // The map is keyed by Id, hence the scan over its values. Cancelling removes the entry, so
        // the same identifier can be imported again afterwards.
        for (const QString& id : abertas_)
            if (id == l.identificadorViagem) return envelope(l.operacao, 0, QStringLiteral("Viagem já importada"), l.identificadorViagem);
        // Counts up from 7700, so the first trip gets 7701; a refused import uses up no number.
        const qint64 id = ++proximo_;
        abertas_.insert(id, l.identificadorViagem);
        return envelope(l.operacao, id, QStringLiteral("Viagem importada com sucesso"), l.identificadorViagem);
    }
    if (l.operacao == QLatin1String("CancelarViagem")) {
        // A missing or non-numeric IdViagem becomes 0, which is never an open trip because Ids
        // start at 7701, so it ends as not found.
        const qint64 id = l.parametros.value("IdViagem").toLongLong();
        if (l.parametros.value("Anomalia").trimmed().isEmpty())
            return envelope(l.operacao, 0, QStringLiteral("Anomalia obrigatória"), l.parametros.value("Identificador"));
        if (!abertas_.contains(id)) return envelope(l.operacao, 0, QStringLiteral("Viagem não encontrada"), l.parametros.value("Identificador"));
        abertas_.remove(id);
        return envelope(l.operacao, id, QStringLiteral("Viagem cancelada"), l.parametros.value("Identificador"));
    }
    return falha("Operação não suportada");
}

}  // namespace fakes::ravex
