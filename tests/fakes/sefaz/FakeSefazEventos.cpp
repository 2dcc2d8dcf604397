/*
 * Answers the NF-e event reception and protocol query over SOAP, from notes and events held in
 * memory. One wrapper built in registra serves both routes: it pauses, runs the service method,
 * logs the request, then sends the reply in an envelope or, when the reply is empty, a 500 fault.
 * An event is cut out of its envelope, checked against its schema and its signature, given a code
 * from the queue, the fixed result or the stored events, and kept only if registered. The query
 * then replays the stored events next to the note's protocol. Requests and the test's setters
 * share the maps, queue and log under mutex_.
 */
#include "fakes/sefaz/FakeSefazEventos.h"

#include "fakes/sefaz/FakeSefaz.h"

#include <httplib.h>

#include <QDateTime>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace fakes {
namespace {

const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const char* const kNsDsig = "http://www.w3.org/2000/09/xmldsig#";
const char* const kSoapInicio =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
const char* const kSoapFim = "</soap:Body></soap:Envelope>";

// Lets Doc own the tree. Every xmlNodePtr taken from it is borrowed, so the Doc must outlive the
// nodes.
struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// Gives a null Doc when the bytes are not well-formed XML, which callers test before use. The
// flags forbid network fetches and keep the parser from printing errors.
Doc ler(const QByteArray& xml)
{
    return Doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Depth-first search in document order over `no`, its following siblings and their descendants, so
// passing n->children looks inside n, and null finds nothing. An element in another namespace, or
// in none, does not match, but its children are still searched.
xmlNodePtr procura(xmlNodePtr no, const char* nome, const char* ns = kNsNFe)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST nome) && n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns)) return n;
        if (xmlNodePtr r = procura(n->children, nome, ns)) return r;
    }
    return nullptr;
}

// Trimmed content of the first match below `pai`. A null `pai`, a missing element and an empty one
// all give an empty string, so callers can chain it on nodes that may be absent.
QString texto(xmlNodePtr pai, const char* nome, const char* ns = kNsNFe)
{
    xmlNodePtr n = pai ? procura(pai->children, nome, ns) : nullptr;
    if (!n) return {};
    xmlChar* t = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(t)).trimmed();
    xmlFree(t);
    return r;
}

// The element as written, without the namespaces it inherits (the messages declare their own).
QByteArray elementoTexto(xmlNodePtr n)
{
    xmlBufferPtr buf = xmlBufferCreate();
    // Format 0 adds no indentation: extra whitespace inside a signed element would change its
    // digest.
    xmlNodeDump(buf, n->doc, n, 0, 0);
    const QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return r;
}

// The message alone as a document: what was signed, outside the envelope.
Doc isola(xmlNodePtr n) { return ler(elementoTexto(n)); }

bool valida(xmlDocPtr doc, const char* arquivo)
{
    // Parsed schemas are kept for the whole process, keyed by file name. The lock covers
    // validation too, so documents are validated one at a time. A schema that fails to load stays
    // null in the map and is tried again on the next call.
    static std::mutex m;
    static std::map<std::string, xmlSchemaPtr> esquemas;
    std::lock_guard<std::mutex> lock(m);
    xmlSchemaPtr& s = esquemas[arquivo];
    if (!s) {
        const std::string caminho = std::string(FAKE_SEFAZ_XSD) + "/" + arquivo;
        xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(caminho.c_str());
        s = xmlSchemaParse(p);
        xmlSchemaFreeParserCtxt(p);
        if (!s) return false;
    }
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
    // The messages are swallowed because only the verdict is used.
    xmlSchemaSetValidStructuredErrors(v, [](void*, xmlErrorPtr) {}, nullptr);
    const int r = xmlSchemaValidateDoc(v, doc);
    xmlSchemaFreeValidCtxt(v);
    // Zero means valid; a positive code is a schema error and a negative one an internal failure,
    // and both count as invalid.
    return r == 0;
}

// Node filter for xmlC14NExecute: 1 for `alvo` and whatever lies beneath it, 0 for the rest of the
// document.
int visivel(void* alvo, xmlNodePtr no, xmlNodePtr pai)
{
    // A namespace declaration is an xmlNs, not a real xmlNode, and has no parent field to follow,
    // so the climb starts from the element passed as `pai`.
    xmlNodePtr n = (no && no->type == XML_NAMESPACE_DECL) ? pai : no;
    for (; n; n = n->parent)
        if (n == alvo) return 1;
    return 0;
}

// Inclusive C14N 1.0 without comments of the subtree at `alvo`. It runs on the whole document so
// that namespaces declared on ancestors are rendered on `alvo`, as the signer's canonical form has
// them. A failure gives an empty array.
QByteArray c14n(xmlDocPtr doc, xmlNodePtr alvo)
{
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    const int r = xmlC14NExecute(doc, visivel, alvo, XML_C14N_1_0, nullptr, 0, out);
    QByteArray texto;
    // Copied before the close below, which frees the buffer.
    if (r >= 0) texto = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), int(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    return texto;
}

// The enveloped signature of infEvento, checked on its own: the digest of the element and
// the RSA-SHA1 signature of SignedInfo by the certificate it carries.
bool assinaturaValida(xmlDocPtr doc, xmlNodePtr evento)
{
    xmlNodePtr inf = procura(evento->children, "infEvento");
    xmlNodePtr sig = procura(evento->children, "Signature", kNsDsig);
    if (!inf || !sig) return false;
    xmlChar* idp = xmlGetProp(inf, BAD_CAST "Id");
    const QByteArray id = idp ? QByteArray(reinterpret_cast<const char*>(idp)) : QByteArray();
    xmlFree(idp);
    xmlNodePtr signedInfo = procura(sig->children, "SignedInfo", kNsDsig);
    xmlNodePtr ref = signedInfo ? procura(signedInfo->children, "Reference", kNsDsig) : nullptr;
    if (!ref) return false;
    xmlChar* urip = xmlGetProp(ref, BAD_CAST "URI");
    const QByteArray uri = urip ? QByteArray(reinterpret_cast<const char*>(urip)) : QByteArray();
    xmlFree(urip);
    // The reference must point at this very infEvento: an Id of "ID1" needs the URI "#ID1". An
    // absent Id is refused, otherwise a bare "#" would match it.
    if (id.isEmpty() || uri != "#" + id) return false;

    // Only the infEvento subtree is digested, so a Signature placed beside it does not enter its
    // own digest. The 20 bytes of SHA-1 become 28 Base64 characters, compared as text with
    // DigestValue.
    const QByteArray canon = c14n(doc, inf);
    unsigned char dig[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(canon.constData()), size_t(canon.size()), dig);
    const QByteArray digest = QByteArray(reinterpret_cast<const char*>(dig), SHA_DIGEST_LENGTH).toBase64();
    if (canon.isEmpty() || digest != texto(ref, "DigestValue", kNsDsig).toLatin1()) return false;

    const QByteArray der = QByteArray::fromBase64(texto(sig, "X509Certificate", kNsDsig).toLatin1());
    // d2i_X509 advances the pointer it is given, hence a separate variable instead of the array's
    // own.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    if (!cert) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(X509_get_pubkey(cert.get()), EVP_PKEY_free);
    const QByteArray valor = QByteArray::fromBase64(texto(sig, "SignatureValue", kNsDsig).toLatin1());
    // The signature covers the canonical SignedInfo, not infEvento itself; infEvento is bound to
    // it through the digest checked above.
    const QByteArray info = c14n(doc, signedInfo);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The key is tested first because X509_get_pubkey may give null. Both OpenSSL calls must
    // return exactly 1, since failures can be zero or negative.
    return chave && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(valor.constData()), size_t(valor.size()),
                            reinterpret_cast<const unsigned char*>(info.constData()), size_t(info.size())) == 1;
}

// The authority never gives one protocol twice. Every fake authority of a process draws
// from one sequence, started from the clock, so that a demo database kept from an earlier
// run (or another fake of this one) never holds the protocol of a new event.
QByteArray proximoProtocolo()
{
    // With a clock of 1712345678 seconds the seed is 12345678 * 100 = 1234567800, and the first
    // protocol is "13526" + "1234567801", 15 digits. Each second of later start moves the seed on
    // by 100 numbers. The atomic lets concurrent requests draw without mutex_.
    static std::atomic<long long> sequencia{(QDateTime::currentSecsSinceEpoch() % 100000000LL) * 100};
    return "13526" + QByteArray::number(++sequencia).rightJustified(10, '0');
}

// Local time at a fixed -03:00, whatever the machine's time zone: 15:00:00 UTC is written
// 12:00:00-03:00.
QByteArray agora()
{
    return QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "-03:00";
}

// The service name `wsdl` ends the namespace of nfeResultMsg, so each route must pass its own.
QByteArray envelope(const char* wsdl, const QByteArray& corpo)
{
    return QByteArray(kSoapInicio) + "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + wsdl + "\">" + corpo +
           "</nfeResultMsg>" + kSoapFim;
}

// Reasons for the codes evento can answer; a scripted code not listed gets the bare "Rejeicao".
// The query writes its own reasons.
const char* motivo(int cStat)
{
    switch (cStat) {
    case 135: return "Evento registrado e vinculado a NF-e";
    case 136: return "Evento registrado, mas nao vinculado a NF-e";
    case 489: return "Rejeicao: EPEC deve ser enviado ao Ambiente Nacional";
    case 573: return "Rejeicao: Duplicidade de Evento";
    case 218: return "Rejeicao: NF-e ja esta cancelada na base de dados da SEFAZ";
    case 501: return "Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao";
    case 594: return "Rejeicao: O numero de sequencia do evento informado e maior que o permitido";
    case 215: return "Rejeicao: Falha no schema XML";
    case 297: return "Rejeicao: Assinatura difere do calculado";
    case 142: return "Rejeicao: Ambiente de Contingencia EPEC bloqueado para o Emitente";
    default: return "Rejeicao";
    }
}

}  // namespace

// Holds for every later event until changed or cleared by limpa; queued results are used up before
// it.
void FakeSefazEventos::setResultado(Resultado r)
{
    std::lock_guard<std::mutex> lock(mutex_);
    resultado_ = r;
}

// Each queued result serves one event, in order. An event refused for its schema, its signature or
// an EPEC's cOrgao returns before the queue is read and consumes none.
void FakeSefazEventos::enfileira(Resultado r)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fila_.push_back(r);
}

// `assina` receives a finished retEvento or protNFe, and what it returns replaces that element in
// the reply.
void FakeSefazEventos::setAssinador(std::function<QByteArray(const QByteArray&)> assina)
{
    std::lock_guard<std::mutex> lock(mutex_);
    assina_ = std::move(assina);
}

void FakeSefazEventos::setAtrasoMs(int ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    atrasoMs_ = ms;
}

void FakeSefazEventos::setNota(const QString& chave, const Nota& nota)
{
    std::lock_guard<std::mutex> lock(mutex_);
    notas_[chave] = nota;
}

// Leaves `nota` untouched when the key is unknown.
bool FakeSefazEventos::nota(const QString& chave, Nota& nota) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = notas_.find(chave);
    if (it == notas_.end()) return false;
    nota = it->second;
    return true;
}

std::vector<FakeSefazEventos::Evento> FakeSefazEventos::registrados(const QString& chave) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = eventos_.find(chave);
    return it == eventos_.end() ? std::vector<Evento>{} : it->second;
}

std::vector<FakeSefazEventos::Requisicao> FakeSefazEventos::requisicoes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

// Returns the store and the script to their start; the signer and the stop flag are kept.
void FakeSefazEventos::limpa()
{
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
    eventos_.clear();
    notas_.clear();
    fila_.clear();
    resultado_ = Resultado::Automatico;
    atrasoMs_ = 0;
}

// Releases requests held in pausa. The flag is set under the mutex so that a waiter cannot test
// it, miss the notification and then sleep out the whole delay.
void FakeSefazEventos::para()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        parando_ = true;
    }
    parado_.notify_all();
}

void FakeSefazEventos::pausa()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for gives up the mutex while it sleeps, so other requests, the setters and para can go
    // on during the delay.
    if (atrasoMs_ > 0) parado_.wait_for(lock, std::chrono::milliseconds(atrasoMs_), [this] { return parando_; });
}

void FakeSefazEventos::registra(httplib::SSLServer& http,
                                std::function<void(const httplib::Request&, httplib::Response&)> depois)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Needed when registering again after para: with the flag still set, every scripted delay
        // would end at once.
        parando_ = false;
    }
    // Builds the handler for one service method. The handlers keep `this`, so this object must
    // outlive the server's use of them.
    const auto servico = [this, depois](auto metodo, const char* wsdl) {
        return [this, metodo, wsdl, depois](const httplib::Request& req, httplib::Response& res) {
            const QByteArray corpo = QByteArray::fromStdString(req.body);
            Requisicao r{QString::fromStdString(req.path), corpo, {}};
            pausa();
            QByteArray resposta;
            // Another content type skips the service, leaving `resposta` empty, which ends in the
            // SOAP fault below.
            if (QByteArray::fromStdString(req.get_header_value("Content-Type")).startsWith("application/soap+xml"))
                resposta = (this->*metodo)(corpo, r.cStat);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Logged after the service has run, so that r.cStat is filled in. Requests
                // answered with the fault are logged too, with an empty cStat.
                log_.push_back(r);
            }
            if (resposta.isEmpty()) {
                res.status = 500;
                res.set_content(std::string(kSoapInicio) +
                                    "<soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code><soap:Reason>"
                                    "<soap:Text xml:lang=\"pt-BR\">Requisicao invalida</soap:Text></soap:Reason></soap:Fault>" +
                                    kSoapFim,
                                "application/soap+xml; charset=utf-8");
            } else {
                res.set_content(envelope(wsdl, resposta).toStdString(), "application/soap+xml; charset=utf-8");
            }
            // Runs last and without mutex_ held, so it sees the finished response and can change
            // it.
            if (depois) depois(req, res);
        };
    };
    // Any path prefix matches, the first letter of each word may be in either case, and the .asmx
    // suffix is optional.
    http.Post(R"(.*/[Nn][Ff][Ee][Rr]ecepcao[Ee]vento4(\.asmx)?)", servico(&FakeSefazEventos::evento, "NFeRecepcaoEvento4"));
    http.Post(R"(.*/[Nn][Ff][Ee][Cc]onsulta[Pp]rotocolo4(\.asmx)?)", servico(&FakeSefazEventos::consulta, "NFeConsultaProtocolo4"));
}

// Returns the retEnvEvento without its envelope, or nothing when the body has no readable
// envEvento, which the wrapper turns into a fault. `cStat` receives the deciding code for the log.
QByteArray FakeSefazEventos::evento(const QByteArray& corpo, QString& cStat)
{
    const Doc soap = ler(corpo);
    xmlNodePtr env = soap ? procura(xmlDocGetRootElement(soap.get()), "envEvento") : nullptr;
    if (!env) return {};
    const Doc doc = isola(env);
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!raiz) return {};
    xmlNodePtr evento = procura(raiz->children, "evento");
    xmlNodePtr inf = evento ? procura(evento->children, "infEvento") : nullptr;
    const QString idLote = texto(raiz, "idLote");
    // The defaults here and for cOrgao let a message that lacks these fields still get a complete
    // 215 answer.
    const QString tpAmb = texto(inf, "tpAmb").isEmpty() ? QStringLiteral("2") : texto(inf, "tpAmb");
    const QString cOrgao = texto(inf, "cOrgao").isEmpty() ? QStringLiteral("91") : texto(inf, "cOrgao");
    const QByteArray cabeca = "<retEnvEvento xmlns=\"" + QByteArray(kNsNFe) + "\" versao=\"1.00\"><idLote>" +
                              (idLote.isEmpty() ? QByteArray("0") : idLote.toUtf8()) + "</idLote><tpAmb>" + tpAmb.toUtf8() +
                              "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cOrgao>" + cOrgao.toUtf8() + "</cOrgao>";
    // Refuses the batch as a whole: the code sits at batch level and there is no retEvento.
    const auto lote = [&](int c) {
        cStat = QString::number(c);
        return cabeca + "<cStat>" + QByteArray::number(c) + "</cStat><xMotivo>" + motivo(c) + "</xMotivo></retEnvEvento>";
    };
    const QString tpEvento = texto(inf, "tpEvento");
    // The event type picks the schema before anything is validated; an unknown or missing type
    // falls to the generic one.
    const char* xsd = tpEvento == QLatin1String("110111")   ? "envEventoCancNFe_v1.00.xsd"
                      : tpEvento == QLatin1String("110110") ? "envCCe_v1.00.xsd"
                      : tpEvento == QLatin1String("110140") ? "envEPEC_v1.00.xsd"
                                                             : "envEvento_v1.00.xsd";
    if (!inf || !valida(doc.get(), xsd)) return lote(215);
    if (!assinaturaValida(doc.get(), evento)) return lote(297);
    // The EPEC is the national environment's: registered there, tied to no note yet.
    const bool epec = tpEvento == QLatin1String("110140");
    if (epec && cOrgao != QLatin1String("91")) return lote(489);

    const QString chave = texto(inf, "chNFe");
    const int seq = texto(inf, "nSeqEvento").toInt();
    int c = 135;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Resultado r = resultado_;
        // A queued result wins over the fixed one, and is consumed even when it is Automatico.
        if (!fila_.empty()) {
            r = fila_.front();
            fila_.pop_front();
        }
        if (r != Resultado::Automatico) {
            c = int(r);
            // A scripted 135 becomes 136 for an EPEC, as in the automatic case, because it is not
            // yet linked to a note.
            if (epec && c == 135) c = 136;
        } else {
            // Same type and sequence is a duplicate; a further cancellation under another sequence
            // finds the note cancelled. With cancellation 1 stored, sending 1 again gives 573 and
            // sending 2 gives 218.
            for (const Evento& e : eventos_[chave]) {
                if (e.tpEvento == tpEvento && e.nSeqEvento == seq) c = 573;
                else if (e.tpEvento == QLatin1String("110111") && tpEvento == QLatin1String("110111")) c = 218;
            }
            if (epec && c == 135) c = 136;
        }
    }
    const bool registrado = c == 135 || c == 136;
    cStat = QString::number(c);
    const QByteArray dh = agora();
    QByteArray nProt;
    // Drawn only on registration. The empty nProt of a refusal is what leaves the Id and nProt out
    // of the reply below.
    if (registrado) nProt = proximoProtocolo();
    const QByteArray xEvento = tpEvento == QLatin1String("110111")   ? "Cancelamento registrado"
                               : tpEvento == QLatin1String("110110") ? "Carta de Correcao registrada"
                               : epec                                 ? "EPEC"
                                                                      : "Evento registrado";
    QByteArray retEvento =
        "<retEvento xmlns=\"" + QByteArray(kNsNFe) + "\" versao=\"1.00\"><infEvento" +
        (nProt.isEmpty() ? QByteArray() : " Id=\"ID" + nProt + "\"") + "><tpAmb>" + tpAmb.toUtf8() +
        "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cOrgao>" + cOrgao.toUtf8() + "</cOrgao><cStat>" +
        QByteArray::number(c) + "</cStat><xMotivo>" + motivo(c) + "</xMotivo><chNFe>" + chave.toUtf8() + "</chNFe><tpEvento>" +
        tpEvento.toUtf8() + "</tpEvento>" + (registrado ? "<xEvento>" + xEvento + "</xEvento>" : QByteArray()) +
        "<nSeqEvento>" + QByteArray::number(seq) + "</nSeqEvento><dhRegEvento>" + dh + "</dhRegEvento>" +
        (nProt.isEmpty() ? QByteArray() : "<nProt>" + nProt + "</nProt>") + "</infEvento></retEvento>";
    // Done once the element is complete and before it is stored, so the query later returns the
    // same signed bytes as this reply.
    if (assina_) retEvento = assina_(retEvento);
    // A refused event leaves no trace in the store, so the same event can be sent again and
    // accepted.
    if (registrado) {
        std::lock_guard<std::mutex> lock(mutex_);
        eventos_[chave].push_back(Evento{chave, tpEvento, QString::fromUtf8(nProt), QString::fromUtf8(dh), seq,
                                         elementoTexto(evento), retEvento});
    }
    // 128 only says that the batch was processed; the event's own result is inside retEvento, and
    // that one is logged.
    return cabeca + "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>" + retEvento + "</retEnvEvento>";
}

// Returns the retConsSitNFe for a key, or nothing when the body has no readable consSitNFe. A key
// is known if it has a note or at least one registered event.
QByteArray FakeSefazEventos::consulta(const QByteArray& corpo, QString& cStat)
{
    const Doc soap = ler(corpo);
    xmlNodePtr cons = soap ? procura(xmlDocGetRootElement(soap.get()), "consSitNFe") : nullptr;
    if (!cons) return {};
    const Doc doc = isola(cons);
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!raiz) return {};
    const QString tpAmb = texto(raiz, "tpAmb").isEmpty() ? QStringLiteral("2") : texto(raiz, "tpAmb");
    const QString chave = texto(raiz, "chNFe");
    // The key starts with the state code, so a key beginning 35 answers cUF 35, which is also the
    // fallback when fewer than two characters are given.
    const QByteArray cUF = chave.left(2).toUtf8();
    const QByteArray dh = agora();
    const QByteArray inicio = "<retConsSitNFe xmlns=\"" + QByteArray(kNsNFe) + "\" versao=\"4.00\"><tpAmb>" + tpAmb.toUtf8() +
                              "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic>";
    const auto resposta = [&](const QByteArray& c, const QByteArray& m, const QByteArray& resto) {
        cStat = QString::fromUtf8(c);
        return inicio + "<cStat>" + c + "</cStat><xMotivo>" + m + "</xMotivo><cUF>" + (cUF.size() == 2 ? cUF : "35") +
               "</cUF><dhRecbto>" + dh + "</dhRecbto><chNFe>" + chave.toUtf8() + "</chNFe>" + resto + "</retConsSitNFe>";
    };
    // The key cannot be relied on here, so the refusal carries a fixed state and a fixed 44-digit
    // key instead of echoing it.
    if (!valida(doc.get(), "consSitNFe_v4.00.xsd")) {
        cStat = QStringLiteral("215");
        return inicio + "<cStat>215</cStat><xMotivo>Rejeicao: Falha no schema XML</xMotivo><cUF>35</cUF><dhRecbto>" + dh +
               "</dhRecbto><chNFe>" + QByteArray(44, '0') + "</chNFe></retConsSitNFe>";
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const auto nota = notas_.find(chave);
    const auto eventos = eventos_.find(chave);
    // The emptiness test matters: evento looks keys up with operator[], which leaves an empty list
    // behind for an event that was then refused.
    const bool temEventos = eventos != eventos_.end() && !eventos->second.empty();
    if (nota == notas_.end() && !temEventos)
        return resposta("217", "Rejeicao: NF-e nao consta na base de dados da SEFAZ", {});
    bool cancelada = false;
    QByteArray procs;
    if (temEventos)
        for (const Evento& e : eventos->second) {
            // One cancellation among the events is enough for the answer to be 101, whatever code
            // the note holds.
            cancelada = cancelada || e.tpEvento == QLatin1String("110111");
            procs += "<procEventoNFe versao=\"1.00\">" + e.evento + e.retEvento + "</procEventoNFe>";
        }
    const Nota n = nota == notas_.end() ? Nota{} : nota->second;
    QByteArray prot;
    // Without a protocol number there is no protNFe, as for a key known only by its events. A
    // missing dhRecbto takes the time of the query, and a missing digVal is left out.
    if (!n.nProt.isEmpty())
        prot = "<protNFe versao=\"4.00\"><infProt Id=\"ID" + n.nProt.toUtf8() + "\"><tpAmb>" + tpAmb.toUtf8() +
               "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><chNFe>" + chave.toUtf8() + "</chNFe><dhRecbto>" +
               (n.dhRecbto.isEmpty() ? dh : n.dhRecbto.toUtf8()) + "</dhRecbto><nProt>" + n.nProt.toUtf8() + "</nProt>" +
               (n.digVal.isEmpty() ? QByteArray() : "<digVal>" + n.digVal.toUtf8() + "</digVal>") + "<cStat>" +
               n.cStat.toUtf8() + "</cStat><xMotivo>" + n.xMotivo.toUtf8() + "</xMotivo></infProt></protNFe>";
    // An empty string is not handed to the signer, since there is no element to sign.
    if (!prot.isEmpty() && assina_) prot = assina_(prot);
    if (cancelada) return resposta("101", "Cancelamento de NF-e homologado", prot + procs);
    return resposta(n.cStat.toUtf8(), n.xMotivo.toUtf8(), prot + procs);
}

// Loopback address with the port in use; the path must keep matching the pattern given to
// http.Post in registra.
QString FakeSefaz::urlEvento() const { return QStringLiteral("https://127.0.0.1:%1/ws/NFeRecepcaoEvento4.asmx").arg(porta()); }
QString FakeSefaz::urlConsulta() const
{
    return QStringLiteral("https://127.0.0.1:%1/ws/NFeConsultaProtocolo4.asmx").arg(porta());
}

}  // namespace fakes
