// The fake authority's NFeAutorizacao4 (a batch received for asynchronous processing) and
// NFeRetAutorizacao4 (the receipt query), scripted by note number.

#include "fakes/sefaz/AssinaturaSefaz.h"
#include "fakes/sefaz/FakeSefazEventos.h"
#include "fakes/sefaz/FakeSefazImpl.h"
#include "fakes/sefaz/FakeSefazXml.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/pem.h>

#include <atomic>

namespace fakes {
namespace {

const char* const kNs = "http://www.portalfiscal.inf.br/nfe";
const char* const kNsDSig = "http://www.w3.org/2000/09/xmldsig#";
const char* const kTipo = "application/soap+xml; charset=utf-8";

using xml::atributo;
using xml::despejo;
using xml::Doc;
using xml::eh;
using xml::primeiro;
using xml::texto;

// Defaults the namespace to the NF-e's, so lookups inside a note need only the element's name;
// lookups in the signature or the SOAP envelope pass their own.
xmlNodePtr filho(xmlNodePtr pai, const char* nome, const char* ns = kNs) { return xml::filho(pai, nome, ns); }

// The message of the SOAP body (the root inside nfeDadosMsg), as a document of its own; empty
// when that root is not the element the service takes.
QByteArray mensagem(const QByteArray& corpo, const char* nome)
{
    // Network access is barred, and libxml2's messages are silenced because a body that does not
    // parse is an expected input here, answered by the caller.
    Doc env(xmlReadMemory(corpo.constData(), int(corpo.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!env.p) return {};
    const char* soap = "http://www.w3.org/2003/05/soap-envelope";
    xmlNodePtr raiz = xmlDocGetRootElement(env.p);
    if (!eh(raiz, "Envelope", soap)) return {};
    xmlNodePtr dados = primeiro(filho(raiz, "Body", soap));
    // Only the local name of the wrapper is compared, not its namespace, so the same function
    // serves both the batch and the receipt query.
    if (!dados || xmlStrcmp(dados->name, BAD_CAST "nfeDadosMsg") != 0) return {};
    xmlNodePtr msg = primeiro(dados);
    // Serialised before env goes out of scope, so the caller gets bytes that no longer depend on
    // the parsed envelope.
    return eh(msg, nome, kNs) ? despejo(env.p, msg) : QByteArray();
}

// The reason used when a test scripts a code without a text. A code not listed still gives a
// usable text: 999 becomes "Rejeicao: codigo 999".
QByteArray motivoPadrao(int cStat)
{
    switch (cStat) {
        case 100: return "Autorizado o uso da NF-e";
        case 110: return "Uso Denegado";
        case 150: return "Autorizado o uso da NF-e, autorizacao fora de prazo";
        case 204: return "Rejeicao: Duplicidade de NF-e";
        case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
        case 302: return "Uso Denegado: Irregularidade fiscal do destinatario";
        case 303: return "Uso Denegado: Destinatario nao habilitado a operar na UF";
        case 468: return "Rejeicao: NF-e com Tipo Emissao = 4, sem EPEC correspondente";
        case 452: return "Rejeicao: Solicitada resposta sincrona para Lote com mais de uma NF-e (indSinc=1)";
        case 539: return "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso";
        default: return "Rejeicao: codigo " + QByteArray::number(cStat);
    }
}

// The outcomes that settle a note for good. decide gives a protocol number and marks the note's
// number as taken for these codes alone; a note with another code can be sent again under the same
// number.
bool denegacaoOuAutorizacao(int cStat)
{
    return cStat == 100 || cStat == 150 || cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
}

// One note's protocol: key, dhRecbto, nProt (none when empty), digVal, cStat, xMotivo; one
// with its number is signed by the authority.
std::string protNFe(const QByteArray& tpAmb, const QString& chave, int cStat, const QByteArray& xMotivo,
                    const QByteArray& nProt, const QByteArray& dhRecbto, const QByteArray& digVal, X509* certificado,
                    EVP_PKEY* chaveAssinatura)
{
    // Id and nProt appear together or not at all: with nProt 351250000000012 the Id is
    // ID351250000000012, and a rejected note has neither. digVal goes out in both cases.
    const QByteArray prot = "<protNFe versao=\"4.00\"><infProt" + (nProt.isEmpty() ? QByteArray() : " Id=\"ID" + nProt + "\"") +
                            "><tpAmb>" + tpAmb + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><chNFe>" + chave.toUtf8() +
                            "</chNFe><dhRecbto>" + dhRecbto + "</dhRecbto>" +
                            (nProt.isEmpty() ? QByteArray() : "<nProt>" + nProt + "</nProt>") + "<digVal>" + digVal +
                            "</digVal><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + xMotivo +
                            "</xMotivo></infProt></protNFe>";
    return assinaSefaz(prot, certificado, chaveAssinatura).toStdString();
}

// The callers pass a receipt (103), a protocol (104) or neither (a refusal), never both. The
// protocol is ready-made XML and is inserted as it is, after the optional infRec.
std::string retEnviNFe(const QByteArray& tpAmb, const QByteArray& cUF, int cStat, const QByteArray& xMotivo,
                       const QByteArray& recibo, const std::string& protocolo = {})
{
    std::string r = "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">"
                    "<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>" +
                    tpAmb.toStdString() + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cStat>" +
                    std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo.toStdString() + "</xMotivo><cUF>" +
                    cUF.toStdString() + "</cUF><dhRecbto>" + agoraSefaz().toStdString() + "</dhRecbto>";
    if (!recibo.isEmpty()) r += "<infRec><nRec>" + recibo.toStdString() + "</nRec><tMed>1</tMed></infRec>";
    return r + protocolo + "</retEnviNFe></nfeResultMsg>";
}

// Numbers the temporary files of verificaAssinatura. It is atomic because requests may be handled
// on several threads at once and the signature check runs without the mutex; two checks sharing a
// file name would overwrite each other's note.
std::atomic<int> arquivos{0};

}  // namespace

// Gives code outside this anonymous namespace the same unwrapping of the SOAP body.
QByteArray mensagemSefaz(const QByteArray& corpo, const char* nome) { return mensagem(corpo, nome); }

void FakeSefaz::Impl::registraAutorizacao()
{
    // The patterns take any path before the service name, some variation in case and an optional
    // .asmx. They cannot both match, since the first wants "utorizacao4" to follow NFe and its A
    // directly, with no "Ret" between. In both routes depois runs last, when the response is
    // already filled in.
    http->Post(R"(.*/[Nn][Ff][Ee][Aa]utorizacao4(\.asmx)?)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   autorizacao(req, res);
                   depois(req, res);
               });
    http->Post(R"(.*/[Nn][Ff][Ee][Rr]et[Aa]utorizacao4(\.asmx)?)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   retAutorizacao(req, res);
                   depois(req, res);
               });
}

// Checks each NFe directly under the batch's root and joins the complaints with "; ", so one wrong
// note is enough to have the whole batch refused. An empty result means no complaint was found.
QString FakeSefaz::Impl::verificaAssinaturas(const QByteArray& lote)
{
    Doc doc(xmlReadMemory(lote.constData(), int(lote.size()), nullptr, nullptr, XML_PARSE_NONET));
    if (!doc.p) return QStringLiteral("lote ilegivel");
    QStringList erros;
    for (xmlNodePtr nfe = xmlDocGetRootElement(doc.p)->children; nfe; nfe = nfe->next) {
        // The batch's other children, such as idLote and indSinc, and the whitespace between
        // elements are passed over.
        if (!eh(nfe, "NFe", kNs)) continue;
        const QString erro = verificaAssinatura(doc.p, nfe, "infNFe");
        if (!erro.isEmpty()) erros << erro;
    }
    return erros.join(QStringLiteral("; "));
}

// Three checks from cheap to costly: the signature points at the element named by assinado, its
// certificate is one of confiaveis, and xmlsec1 confirms digest and signature. Returns an empty
// string when all pass, otherwise a reason that begins with the document's Id. It takes no lock,
// so a slow xmlsec1 does not hold up other requests.
QString FakeSefaz::Impl::verificaAssinatura(xmlDocPtr doc, xmlNodePtr pai, const char* assinado)
{
    const QByteArray id = atributo(filho(pai, assinado), "Id");
    xmlNodePtr assinatura = filho(pai, "Signature", kNsDSig);
    xmlNodePtr referencia = filho(filho(assinatura, "SignedInfo", kNsDSig), "Reference", kNsDSig);
    // The empty Id is refused explicitly, because a URI of just "#" would otherwise match it.
    if (id.isEmpty() || atributo(referencia, "URI") != "#" + id)
        return QStringLiteral("%1: a assinatura nao referencia o documento").arg(QString::fromUtf8(id));
    // The certificate the document carries must be one the authority knows.
    const QByteArray der = QByteArray::fromBase64(
        texto(filho(filho(filho(assinatura, "KeyInfo", kNsDSig), "X509Data", kNsDSig), "X509Certificate", kNsDSig)));
    // d2i_X509 moves the pointer it is given past what it read, hence a separate p instead of
    // der's own. It returns null for bytes that are not a certificate.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    CertPtr cert(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    bool conhecido = false;
    // X509_cmp gives 0 for equal certificates. A certificate that could not be read never
    // compares, so conhecido stays false and cert is not null after the next check.
    for (const CertPtr& c : confiaveis) conhecido = conhecido || (cert && X509_cmp(c.get(), cert.get()) == 0);
    if (!conhecido) return QStringLiteral("%1: certificado desconhecido").arg(QString::fromUtf8(id));
    // Each document on its own, checked by xmlsec1 with that certificate's key.
    const QString base = pasta.filePath(QStringLiteral("nota-%1").arg(arquivos++));
    QFile xml(base + QStringLiteral(".xml")), pem(base + QStringLiteral(".pem"));
    if (!xml.open(QIODevice::WriteOnly) || !pem.open(QIODevice::WriteOnly))
        return QStringLiteral("%1: sem pasta").arg(QString::fromUtf8(id));
    // Only this note is written, not the whole batch, so xmlsec1 finds a single signature in the
    // file.
    xml.write(despejo(doc, pai));
    // Closing flushes the file, which xmlsec1 opens from another process; without it the tool
    // could read a truncated note. The same holds for the PEM below.
    xml.close();
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert.get());
    char* dados = nullptr;
    // dados points into the BIO's own memory, so it must be written out before BIO_free.
    const long n = BIO_get_mem_data(bio, &dados);
    pem.write(dados, n);
    BIO_free(bio);
    pem.close();
    // With no DTD at hand, xmlsec1 does not know that Id is an identifier; the --id-attr option
    // tells it so for the element named by assinado. Without that the "#..." reference would not
    // resolve.
    QProcess xmlsec;
    xmlsec.start(QStringLiteral("xmlsec1"),
                 // The certificate was matched above; its chain is not xmlsec1's to judge.
                 {QStringLiteral("--verify"), QStringLiteral("--insecure"), QStringLiteral("--id-attr:Id"),
                  QString::fromLatin1(assinado), QStringLiteral("--pubkey-cert-pem"), pem.fileName(), xml.fileName()});
    // A missing xmlsec1, a crash, more than 30 seconds and a non-zero exit all count as an invalid
    // signature, so on a machine without the tool every batch that gets this far is refused with
    // 297.
    const bool ok = xmlsec.waitForFinished(30000) && xmlsec.exitStatus() == QProcess::NormalExit && xmlsec.exitCode() == 0;
    QFile::remove(xml.fileName());
    QFile::remove(pem.fileName());
    if (!ok)
        return QStringLiteral("%1: assinatura invalida (%2)")
            .arg(QString::fromUtf8(id), QString::fromUtf8(xmlsec.readAllStandardError()).simplified().left(300));
    return {};
}

// Answers a batch. The first check that fails decides the reply: no valid SOAP message gives HTTP
// 500, the schema 225, a signature 297, a synchronous request with several notes 452. Past these,
// decide settles each note and the reply carries either the protocol (104) or a receipt (103) for
// retAutorizacao to look up.
void FakeSefaz::Impl::autorizacao(const httplib::Request& req, httplib::Response& res)
{
    const Requisicao r = anota(req);
    const QByteArray lote = mensagem(r.corpo, "enviNFe");
    if (!r.contentType.startsWith("application/soap+xml") || lote.isEmpty()) {
        res.status = 500;
        res.set_content(falhaSefaz("Requisicao invalida"), kTipo);
        return;
    }
    // Read before the schema check because the refusals echo them too.
    const QByteArray tpAmb = elementoSefaz(lote, "tpAmb");
    const QByteArray cUF = elementoSefaz(lote, "cUF");
    const QStringList esquema = errosDoLeiaute(lote, "enviNFe_v4.00.xsd");
    if (!esquema.isEmpty()) {
        // The lock covers only the shared refusal text and the reply; schema validation and
        // xmlsec1 have already run without it. ultimaRecusa keeps the detail that the reply's
        // fixed text leaves out.
        std::lock_guard<std::mutex> lock(mutex);
        ultimaRecusa = esquema.join(QStringLiteral("; "));
        res.set_content(envelopeSefaz(retEnviNFe(tpAmb, cUF, 225, "Rejeicao: Falha no Schema XML do lote de NFe", {})),
                        kTipo);
        return;
    }
    const QString assinaturas = verificaAssinaturas(lote);
    if (!assinaturas.isEmpty()) {
        std::lock_guard<std::mutex> lock(mutex);
        ultimaRecusa = assinaturas;
        res.set_content(envelopeSefaz(retEnviNFe(tpAmb, cUF, 297, "Rejeicao: Assinatura difere do calculado", {})), kTipo);
        return;
    }

    // The batch is built in a local variable, so the parsing needs no lock.
    Lote l;
    l.tpAmb = tpAmb;
    l.cUF = cUF;
    Doc doc(xmlReadMemory(lote.constData(), int(lote.size()), nullptr, nullptr, XML_PARSE_NONET));
    for (xmlNodePtr nfe = xmlDocGetRootElement(doc.p)->children; nfe; nfe = nfe->next) {
        if (!eh(nfe, "NFe", kNs)) continue;
        xmlNodePtr inf = filho(nfe, "infNFe");
        NotaRecebida n;
        // Drops the "NFe" prefix of the Id, leaving the 44 digits of the access key.
        n.chave = QString::fromUtf8(atributo(inf, "Id").mid(3));
        n.nNF = texto(filho(filho(inf, "ide"), "nNF")).toInt();
        xmlNodePtr assinatura = filho(nfe, "Signature", kNsDSig);
        // The digest is copied from the note's signature and returned in its protocol, which ties
        // the protocol to that exact content.
        n.digVal = texto(filho(filho(filho(assinatura, "SignedInfo", kNsDSig), "Reference", kNsDSig), "DigestValue", kNsDSig));
        l.notas.push_back(n);
    }
    const bool pedeSincrono = elementoSefaz(lote, "indSinc") == "1";
    // Refused before a receipt number is drawn, so such a batch neither uses up a receipt nor
    // counts in lotesRecebidos.
    if (pedeSincrono && l.notas.size() > 1) {
        res.set_content(envelopeSefaz(retEnviNFe(tpAmb, cUF, 452, motivoPadrao(452), {})), kTipo);
        return;
    }
    QByteArray recibo;
    std::string protocolo;
    bool sincrono = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // An authority "still processing" answers even a synchronous request with a receipt.
        sincrono = pedeSincrono && consultasEmProcessamento == 0;
        // A batch that got this far was not refused as a whole, so the earlier reason no longer
        // applies. Rejections of single notes are not recorded here.
        ultimaRecusa.clear();
        // 15 digits: the state's two, a 1 and a 12-digit serial. State 35 with serial 1 gives
        // 351000000000001.
        recibo = cUF.rightJustified(2, '0').right(2) + "1" + QByteArray::number(proximoRecibo++).rightJustified(12, '0');
        // Outcomes are fixed at reception, not when the receipt is queried: a script changed
        // afterwards does not alter a batch already received. The call needs the mutex held, as it
        // reads the scripts and updates autorizadas.
        decide(l, recibo);
        ++lotesRecebidos;
        // A synchronous batch has no second note, so the front one stands for all. It is not
        // stored in lotes: its receipt number is drawn, and may show in a duplicate's text, but
        // cannot be queried.
        if (sincrono) {
            const NotaRecebida& n = l.notas.front();
            protocolo = protNFe(tpAmb, n.chave, n.cStat, n.xMotivo, n.nProt, n.dhRecbto, n.digVal, servidor.get(), chaveServidor.get());
        }
        else lotes[QString::fromLatin1(recibo)] = l;
    }
    if (sincrono)
        res.set_content(envelopeSefaz(retEnviNFe(tpAmb, cUF, 104, "Lote processado", {}, protocolo)), kTipo);
    else
        res.set_content(envelopeSefaz(retEnviNFe(tpAmb, cUF, 103, "Lote recebido com sucesso", recibo)), kTipo);
}

// True when the events fake holds an event of type 110140 for this key. With no events fake
// attached, no EPEC is found, and a note of emission type 4 is rejected with 468.
bool FakeSefaz::Impl::epecRegistrado(const QString& chave) const
{
    if (!eventos) return false;
    for (const FakeSefazEventos::Evento& e : eventos->registrados(chave))
        if (e.tpEvento == QLatin1String("110140")) return true;
    return false;
}

// Settles each note in order, and the order of the cases matters: duplicates come first, then a
// missing EPEC, and the test's script only last, so a script cannot override the first two.
// Entries are added to autorizadas inside the loop, so a second note with the same number in one
// batch is already a duplicate.
void FakeSefaz::Impl::decide(Lote& l, const QByteArray& recibo)
{
    // Of the key's 44 digits, positions 6 to 33 are the CNPJ (14), model (2), series (3) and
    // number (9); position 34 is the emission type. State, month, emission type and random code
    // are left out of numero, so changing one of them yields 539 instead of a new note.
    for (NotaRecebida& n : l.notas) {
        // The issuer, model, series and number of the key: one note, whatever its key.
        const QString numero = n.chave.mid(6, 28);
        // Scripts are looked up by the note's number alone, so one script applies to that number
        // in whatever series or issuer.
        const auto script = resultadosNota.find(n.nNF);
        const auto anterior = autorizadas.find(numero);
        n.dhRecbto = agoraSefaz();
        if (anterior != autorizadas.end() && anterior->second == n.chave) {
            n.cStat = 204;
            n.xMotivo = "Rejeicao: Duplicidade de NF-e [nRec:" + recibo + "]";
        } else if (anterior != autorizadas.end()) {
            n.cStat = 539;
            n.xMotivo = "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso [chNFe:" + anterior->second.toUtf8() +
                        "][nRec:" + recibo + "]";
        } else if (n.chave.mid(34, 1) == QLatin1String("4") && !epecRegistrado(n.chave)) {
            // A note issued in EPEC is authorised only once its EPEC stands.
            n.cStat = 468;
            n.xMotivo = motivoPadrao(468);
        } else {
            // Without a script the note is authorised. A script with an empty text keeps its code
            // and takes the standard reason.
            n.cStat = script == resultadosNota.end() ? 100 : script->second.first;
            n.xMotivo = script == resultadosNota.end() || script->second.second.isEmpty() ? motivoPadrao(n.cStat)
                                                                                           : script->second.second.toUtf8();
        }
        // Rejected notes stop here, without a protocol or an entry in autorizadas. A note refused
        // with 468 can thus be sent again once its EPEC is registered, and then pass.
        if (!denegacaoOuAutorizacao(n.cStat)) continue;
        // The protocol number: the receipt's state, the year and the note's number.
        n.nProt = l.cUF + "1" + QByteArray::number(QDate::currentDate().year() % 100) +
                  QByteArray::number(n.nNF).rightJustified(10, '0');
        // Denied notes are recorded too, so their number is as used up as an authorised one.
        autorizadas[numero] = n.chave;
        // The events fake gets its own copy of the result under the same key, so that it knows the
        // note when an event for it arrives.
        FakeSefazEventos::Nota nota;
        nota.cStat = QString::number(n.cStat);
        nota.xMotivo = QString::fromUtf8(n.xMotivo);
        nota.nProt = QString::fromUtf8(n.nProt);
        nota.dhRecbto = QString::fromUtf8(n.dhRecbto);
        nota.digVal = QString::fromUtf8(n.digVal);
        if (eventos) eventos->setNota(n.chave, nota);
    }
}

// Answers a receipt query from the batches stored by autorizacao. A malformed or schema-invalid
// query gets HTTP 500 with a fault, not a status code in a normal reply.
void FakeSefaz::Impl::retAutorizacao(const httplib::Request& req, httplib::Response& res)
{
    int extra;
    {
        // The delay is copied under the lock and the lock released before anota receives it, so
        // the mutex is not held during that call.
        std::lock_guard<std::mutex> lock(mutex);
        extra = atrasoRetAutorizacaoMs;
    }
    const Requisicao r = anota(req, extra);
    const QByteArray consulta = mensagem(r.corpo, "consReciNFe");
    if (!r.contentType.startsWith("application/soap+xml") || consulta.isEmpty() ||
        !errosDoLeiaute(consulta, "consReciNFe_v4.00.xsd").isEmpty()) {
        res.status = 500;
        res.set_content(falhaSefaz("Requisicao invalida"), kTipo);
        return;
    }
    const QByteArray tpAmb = elementoSefaz(consulta, "tpAmb");
    const QByteArray nRec = elementoSefaz(consulta, "nRec");
    std::string corpo;
    // Starts corpo afresh and leaves retConsReciNFe open, so that protocols can be appended; the
    // closing tags are added once, after the branches.
    const auto cabecalho = [&](int cStat, const char* xMotivo, const QByteArray& cUF) {
        corpo = "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4\">"
                "<retConsReciNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>" +
                tpAmb.toStdString() + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><nRec>" + nRec.toStdString() +
                "</nRec><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" +
                cUF.toStdString() + "</cUF><dhRecbto>" + agoraSefaz().toStdString() + "</dhRecbto>";
    };
    // Held to the end: the branches use a reference into lotes and advance the batch's query
    // count.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = lotes.find(QString::fromLatin1(nRec));
    if (it == lotes.end()) {
        // With no batch to take the state from, the receipt's first two digits serve, as
        // autorizacao put them there.
        cabecalho(106, "Lote nao localizado", nRec.left(2));
    } else if (Lote& l = it->second; consultasEmProcessamento < 0 || l.consultas++ < consultasEmProcessamento) {
        // The count is raised after the comparison: with consultasEmProcessamento at 2, the first
        // and second queries get 105 and the third gets 104. A negative value answers 105 without
        // end and leaves the count alone.
        cabecalho(105, "Lote em processamento", l.cUF);
    } else {
        cabecalho(104, "Lote processado", l.cUF);
        // One protocol per note, in the batch's order. The batch stays stored, so the query can be
        // repeated.
        for (const NotaRecebida& n : l.notas)
            corpo += protNFe(l.tpAmb, n.chave, n.cStat, n.xMotivo, n.nProt, n.dhRecbto, n.digVal, servidor.get(), chaveServidor.get());
    }
    corpo += "</retConsReciNFe></nfeResultMsg>";
    res.set_content(envelopeSefaz(corpo), kTipo);
}

QString FakeSefaz::urlAutorizacao() const
{
    // The path must keep matching the pattern in registraAutorizacao. The port is the one held in
    // d->porta.
    return QStringLiteral("https://127.0.0.1:%1/ws/NFeAutorizacao4.asmx").arg(d->porta);
}

QString FakeSefaz::urlRetAutorizacao() const
{
    return QStringLiteral("https://127.0.0.1:%1/ws/NFeRetAutorizacao4.asmx").arg(d->porta);
}

// Replaces an earlier script for the number and affects batches received from now on. An empty
// xMotivo takes the standard reason; a duplicate or a missing EPEC still wins over the script.
void FakeSefaz::setResultadoNota(int nNF, int cStat, const QString& xMotivo)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->resultadosNota[nNF] = {cStat, xMotivo};
}

// Zero lets synchronous requests be answered at once; a positive number is how many queries of
// each batch get 105; a negative one keeps batches in processing. Except at zero, synchronous
// requests get a receipt.
void FakeSefaz::setConsultasEmProcessamento(int vezes)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->consultasEmProcessamento = vezes;
}

// Affects receipt queries only; the reception of batches does not read it.
void FakeSefaz::setAtrasoRetAutorizacaoMs(int ms)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->atrasoRetAutorizacaoMs = ms;
}

// Counts the batches that reached decide, even if their notes were rejected; those refused as a
// whole are left out.
int FakeSefaz::lotesRecebidos() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->lotesRecebidos;
}

// Makes used numbers free again, so a key once authorised can be authorised anew. Scripts, stored
// batches and counters stay. The lock is released before the events fake is cleared.
void FakeSefaz::esqueceNotas()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->autorizadas.clear();
    }
    eventos_->limpa();
}

// Schema or signature detail of the last batch refused for one of them; empty after a batch that
// passed.
QString FakeSefaz::ultimaRecusa() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->ultimaRecusa;
}

}  // namespace fakes
