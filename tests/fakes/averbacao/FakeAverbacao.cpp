/*
 * Parses each HTTP request as a SOAP envelope, then the CT-e or event carried in it as text, and
 * answers from an in-memory register of endorsements. The checks run from the outside in:
 * transport, envelope, login, scripted fault, document, scripted refusal, register; the first to
 * object decides the reply. Faults travel as HTTP 500, refusals of a document as HTTP 200 with an
 * error XML. The handler and the methods the test calls share their state under one mutex.
 */
#include "fakes/averbacao/FakeAverbacao.h"

#include <QDateTime>
#include <QStringList>
#include <QXmlStreamReader>

namespace fakes::averbacao {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

namespace {

const char* const kCaminho = "/webservice/ATMWebSvr";
const char* const kServico = "urn:ATMWebSvr";
const char* const kSoap = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kCTe = "http://www.portalfiscal.inf.br/cte";

// The texts and attributes of a document by their path of local names ("a/b/c", "a/b@Id"),
// first occurrence; the namespace of each path too.
struct Lido {
    // espacos gets an entry for each element met, even one without text or namespace, so it serves
    // as the presence test; textos has one only where characters or an attribute were found.
    QHash<QString, QString> textos, espacos;
    QString raiz, erro;
};

Lido le(QXmlStreamReader& x)
{
    Lido l;
    QStringList pilha;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            pilha << x.name().toString();
            const QString caminho = pilha.join(QLatin1Char('/'));
            if (pilha.size() == 1) l.raiz = pilha.first();
            if (!l.espacos.contains(caminho)) l.espacos.insert(caminho, x.namespaceUri().toString());
            for (const QXmlStreamAttribute& a : x.attributes())
                if (!l.textos.contains(caminho + QLatin1Char('@') + a.name().toString()))
                    l.textos.insert(caminho + QLatin1Char('@') + a.name().toString(), a.value().toString());
        } else if (x.isCharacters() && !pilha.isEmpty()) {
            const QString caminho = pilha.join(QLatin1Char('/'));
            // Appended because the reader can report one element's text in pieces, for instance
            // around a CDATA section; siblings that share a path have their texts joined too.
            l.textos[caminho] += x.text().toString();
        } else if (x.isEndElement()) {
            pilha.removeLast();
        }
    }
    if (x.hasError()) l.erro = x.errorString();
    // Whitespace between child elements lands on the parent's path, hence the trim. It also lets
    // the XML inside xmlCTe begin with its declaration, which is an error after leading blanks.
    for (QString& t : l.textos) t = t.trimmed();
    return l;
}

Lido le(const QByteArray& bytes)
{
    QXmlStreamReader x(bytes);
    return le(x);
}

// The text is already decoded, so the reader ignores the encoding its declaration names; the
// overload for bytes decodes by that declaration.
Lido le(const QString& texto)
{
    QXmlStreamReader x(texto);
    return le(x);
}

QString escapa(const QString& t) { return t.toHtmlEscaped(); }

// Characters up to U+00FF become one byte of the same value, the rest numeric references: "ã" is
// byte E3, "€" is "&#8364;". Run it after escapa, or the ampersand of a reference would be escaped
// in turn.
QByteArray latin1(const QString& t)
{
    QByteArray r;
    for (const QChar c : t) r += c.unicode() <= 0xFF ? QByteArray(1, char(c.unicode())) : "&#" + QByteArray::number(c.unicode()) + ';';
    return r;
}

// The operation's response: the insurer's XML as the one string part.
Resposta resposta(const QString& xml)
{
    // The XML is escaped whole because it travels as a string: the client parses the envelope,
    // then the text of return. Filling all placeholders in one arg call keeps a %1 inside xml from
    // being substituted.
    const QString corpo = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
                                         "xmlns:SOAP-ENV=\"%1\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                         "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
                                         "<ns1:averbaCTe20Response xmlns:ns1=\"%2\"><return xsi:type=\"xsd:string\">%3</return>"
                                         "</ns1:averbaCTe20Response></SOAP-ENV:Body></SOAP-ENV:Envelope>")
                              .arg(QLatin1String(kSoap), QLatin1String(kServico), escapa(xml));
    return Resposta{200, latin1(corpo), "text/xml; charset=ISO-8859-1"};
}

Resposta falha(const QString& texto)
{
    const QString corpo = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"%1\">"
                                         "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                                         "<faultstring>%2</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>")
                              .arg(QLatin1String(kSoap), escapa(texto));
    return Resposta{500, latin1(corpo), "text/xml; charset=ISO-8859-1"};
}

struct Documento {
    QString numero, serie, filial, cnpj;
};

QString documento(const Documento& d)
{
    return QStringLiteral("<NUMDOC>%1</NUMDOC><SERIEDOC>%2</SERIEDOC><FILIALDOC>%3</FILIALDOC><CNPJEMISSOR>%4</CNPJEMISSOR>")
        .arg(escapa(d.numero), escapa(d.serie), escapa(d.filial), escapa(d.cnpj));
}

QString protocoloXml(const QString& numero, bool comData)
{
    const QDateTime agora = QDateTime::currentDateTime();
    return QStringLiteral("<PROTOCOLO>%1<PROTOCOLONUMERO>%2</PROTOCOLONUMERO></PROTOCOLO>")
        .arg(comData ? QStringLiteral("<DATA>%1</DATA><HORA>%2</HORA>")
                           .arg(agora.toString(QStringLiteral("dd/MM/yyyy")), agora.toString(QStringLiteral("HH:mm:ss")))
                     : QString(),
             numero);
}

// protocoloTexto is inserted as ready XML, not escaped like the other values; the duplicate
// refusal passes a whole PROTOCOLO element in it.
QString erro(const Documento& d, const QString& codigo, const QString& descricao, const QString& protocoloTexto = {})
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><RETORNO><ERRO>%1<ERRODETALHE><CODIGO>%2</CODIGO>"
                          "<VALORENVIADO></VALORENVIADO><VALORESPERADO></VALORESPERADO><LIMITE></LIMITE>"
                          "<DESCCOMPLETA>%3</DESCCOMPLETA>%4</ERRODETALHE></ERRO></RETORNO>")
        .arg(documento(d), escapa(codigo), escapa(descricao), protocoloTexto);
}

}  // namespace

FakeAverbacao::FakeAverbacao(Login login, const fakes::rest::CertificadoServidor* tls) : login_(std::move(login))
{
    auto tratador = [this](const Requisicao& r) { return atende(r); };
    // The handler works on the other members, so the server is created once they exist; being
    // declared last in the class, it is also destroyed first.
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(tratador, *tls)
                    : std::make_unique<fakes::rest::FakeRestServer>(tratador);
}

QString FakeAverbacao::url() const { return servidor_->url() + QLatin1String(kCaminho); }

std::vector<Pedido> FakeAverbacao::pedidos() const
{
    std::lock_guard l(m_);
    return pedidos_;
}

// Only a call that passes the login and document checks uses this up; one stopped earlier leaves
// it pending. An empty codigo arms nothing, since the code is what atende tests.
void FakeAverbacao::recusaProxima(const QString& codigo, const QString& descricao)
{
    std::lock_guard l(m_);
    recusaCodigo_ = codigo;
    recusaDescricao_ = descricao;
}

// Taken by the next call with a valid login, before its document is parsed. An empty text arms
// nothing.
void FakeAverbacao::falhaProxima(const QString& texto)
{
    std::lock_guard l(m_);
    falha_ = texto;
}

void FakeAverbacao::modoTeste(bool teste)
{
    std::lock_guard l(m_);
    teste_ = teste;
}

void FakeAverbacao::semDataProxima()
{
    std::lock_guard l(m_);
    semData_ = true;
}

// A cancelled endorsement keeps its number here, as cancelling only sets a flag.
QString FakeAverbacao::protocolo(const QString& chave) const
{
    std::lock_guard l(m_);
    return protocolos_.value(chave);
}

bool FakeAverbacao::cancelada(const QString& chave) const
{
    std::lock_guard l(m_);
    return canceladas_.value(chave);
}

Resposta FakeAverbacao::atende(const Requisicao& r)
{
    if (r.caminho != kCaminho) return Resposta{404, "Not found", "text/plain"};
    const QByteArray tipo = r.cabecalho("Content-Type").toLower().replace(' ', "");
    if (r.metodo != "POST" || !tipo.startsWith("text/xml") || !tipo.contains("charset=iso-8859-1"))
        return Resposta{415, "Unsupported Media Type", "text/plain"};
    if (r.cabecalho("SOAPAction") != "\"urn:ATMWebSvr#averbaCTe20\"") return falha(QStringLiteral("Operation not supported"));
    const Lido env = le(r.corpo);
    const QString op = QStringLiteral("Envelope/Body/averbaCTe20");
    // Paths hold local names, so the client may choose any prefix; the namespace identifies the
    // element. A missing element yields an empty namespace and fails the same comparison.
    if (!env.erro.isEmpty() || env.raiz != QLatin1String("Envelope") || env.espacos.value("Envelope") != QLatin1String(kSoap) ||
        env.espacos.value("Envelope/Body") != QLatin1String(kSoap) || env.espacos.value(op) != QLatin1String(kServico))
        return falha(QStringLiteral("Requisição inválida: não é um envelope de averbaCTe20."));
    Pedido p;
    for (const char* parte : {"usuario", "senha", "codatm", "xmlCTe"}) {
        const QString caminho = op + QLatin1Char('/') + QLatin1String(parte);
        // RPC parts are unqualified.
        if (!env.espacos.contains(caminho) || !env.espacos.value(caminho).isEmpty())
            return falha(QStringLiteral("Parâmetro %1 ausente ou inválido.").arg(QLatin1String(parte)));
    }
    p.usuario = env.textos.value(op + "/usuario");
    p.senha = env.textos.value(op + "/senha");
    p.codatm = env.textos.value(op + "/codatm");
    p.xmlCTe = env.textos.value(op + "/xmlCTe");
    p.contentType = r.cabecalho("Content-Type");
    p.soapAction = r.cabecalho("SOAPAction");

    // Held to the end, so the one-shot settings and the register change as one step per call.
    // std::mutex is not recursive: do not call the methods that lock it, such as protocolo(), from
    // here on.
    std::lock_guard g(m_);
    // Recorded before the login check, so pedidos() includes calls with a wrong login but not
    // those refused above.
    pedidos_.push_back(p);
    if (p.usuario != login_.usuario || p.senha != login_.senha || p.codatm != login_.codatm)
        return falha(QStringLiteral("Usuário, senha ou código ATM inválidos."));
    if (!falha_.isEmpty()) {
        const QString texto = falha_;
        falha_.clear();
        return falha(texto);
    }

    const Lido doc = le(p.xmlCTe);
    Documento d;
    // d is captured by reference, so a refusal carries what has been read by then: empty fields
    // for broken XML, the document's own numbers later on.
    const auto recusa = [&](const QString& codigo, const QString& descricao, const QString& protocoloTexto = {}) {
        return resposta(erro(d, codigo, descricao, protocoloTexto));
    };
    if (!doc.erro.isEmpty()) return recusa(QString::fromLatin1(kErroXmlInvalido), QStringLiteral("XML do documento inválido."));
    const bool cte = doc.raiz == QLatin1String("cteProc");
    const bool evento = doc.raiz == QLatin1String("procEventoCTe");
    if ((!cte && !evento) || doc.espacos.value(doc.raiz) != QLatin1String(kCTe))
        return recusa(QString::fromLatin1(kErroXmlInvalido), QStringLiteral("O documento não é um CT-e nem um evento de CT-e."));
    QString chave;
    if (cte) {
        const QString inf = QStringLiteral("cteProc/CTe/infCte");
        chave = doc.textos.value(inf + "@Id").mid(3);
        d.numero = doc.textos.value(inf + "/ide/nCT");
        d.serie = doc.textos.value(inf + "/ide/serie");
        d.cnpj = doc.textos.value(inf + "/emit/CNPJ");
        // Characters 9 to 12 of the CNPJ are the branch: 12345678000195 gives 0001.
        d.filial = d.cnpj.mid(8, 4);
        if (chave.size() != 44 || doc.textos.value("cteProc/protCTe/infProt/chCTe") != chave)
            return recusa(QString::fromLatin1(kErroXmlInvalido), QStringLiteral("Chave do CT-e inválida."));
        if (doc.textos.value("cteProc/protCTe/infProt/cStat") != QLatin1String("100"))
            return recusa(QString::fromLatin1(kErroNaoAutorizado), QStringLiteral("CT-e sem autorização de uso."));
    } else {
        const QString inf = QStringLiteral("procEventoCTe/eventoCTe/infEvento");
        chave = doc.textos.value(inf + "/chCTe");
        // Number, series and issuer are cut from the key by position. toInt drops leading zeros,
        // 000000123 giving 123; zero or unreadable digits leave the number empty.
        d.numero = chave.mid(25, 9).toInt() ? QString::number(chave.mid(25, 9).toInt()) : QString();
        d.serie = QString::number(chave.mid(22, 3).toInt());
        d.cnpj = chave.mid(6, 14);
        d.filial = d.cnpj.mid(8, 4);
        const QString cStat = doc.textos.value("procEventoCTe/retEventoCTe/infEvento/cStat");
        if (doc.textos.value(inf + "/tpEvento") != QLatin1String("110111") ||
            (cStat != QLatin1String("135") && cStat != QLatin1String("136") && cStat != QLatin1String("101")))
            return recusa(QString::fromLatin1(kErroNaoAutorizado), QStringLiteral("Evento de cancelamento não registrado."));
    }
    // Comes after the document is read so that the error names it, and before the register so that
    // nothing is stored. semData_ stays set for a later call.
    if (!recusaCodigo_.isEmpty()) {
        const QString codigo = recusaCodigo_, descricao = recusaDescricao_;
        recusaCodigo_.clear();
        recusaDescricao_.clear();
        return recusa(codigo, descricao);
    }
    const bool comData = !semData_;
    // Used up by this call even if it then ends in a refusal for an unendorsed or duplicate CT-e.
    semData_ = false;
    const QString kind = teste_ ? QStringLiteral("TESTE") : QStringLiteral("AVERBADO");
    const auto averbado = [&](const QString& numero) {
        return resposta(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><RETORNO><%1>%2%3</%1></RETORNO>")
                            .arg(kind, documento(d), protocoloXml(numero, comData)));
    };
    if (evento) {
        // A second cancellation gets the same refusal as a key never endorsed.
        if (!protocolos_.contains(chave) || canceladas_.value(chave))
            return recusa(QString::fromLatin1(kErroNaoAverbado), QStringLiteral("CT-e não averbado."));
        canceladas_.insert(chave, true);
        return averbado(protocolos_.value(chave));
    }
    // A cancelled key falls through and is endorsed anew under a fresh number.
    if (protocolos_.contains(chave) && !canceladas_.value(chave))
        return recusa(QStringLiteral("001"), QStringLiteral("Documento já averbado."), protocoloXml(protocolos_.value(chave), comData));
    // Padding gives 14 + 3 + 9 + 14 = 40 characters: issuer 12345678000195, series 1, number 123
    // and the first sequence number give 12345678000195, 001, 000000123 and 00000000000001,
    // joined. Only a new endorsement advances proximo_.
    const QString numero = d.cnpj.rightJustified(14, QLatin1Char('0')) + d.serie.rightJustified(3, QLatin1Char('0')) +
                           d.numero.rightJustified(9, QLatin1Char('0')) + QString::number(proximo_++).rightJustified(14, QLatin1Char('0'));
    protocolos_.insert(chave, numero);
    // Clears the flag of an earlier cancellation, or the new endorsement would read as cancelled
    // and could not be cancelled.
    canceladas_.remove(chave);
    return averbado(numero);
}

}  // namespace fakes::averbacao
