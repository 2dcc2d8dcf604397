/*
 * Plays the tax authority's CT-e services for tests: reception of the CT-e and the CT-e OS, query
 * by key, service status and cancellation. registra must run first, as it ties the services to the
 * HTTPS server and supplies the test that decides which certificates are known. A received
 * document goes through a chain of checks, and the first to fail sets the status code; one that
 * passes gets the scripted result or 100, and a final result is stored by key and by number. Query
 * and cancellation then work on that stored state. One mutex guards it, while parsing, schema
 * validation and the signature check run outside the lock.
 */
#include "fakes/sefaz/FakeSefazCTe.h"

#include "fakes/sefaz/FakeSefazImpl.h"
#include "fakes/sefaz/FakeSefazServico.h"
#include "fakes/sefaz/FakeSefazXml.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"
#include "fakes/sefaz/VerificacaoAssinatura.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <map>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace fakes {
namespace {

const char* const kNs = "http://www.portalfiscal.inf.br/cte";
const char* const kNsDSig = "http://www.w3.org/2000/09/xmldsig#";
const char* const kSoap = "http://www.w3.org/2003/05/soap-envelope";

using xml::atributo;
using xml::despejo;
using xml::Doc;
using xml::gunzip;
using xml::primeiro;
using xml::texto;

// These wrappers fix the CT-e namespace and the cteDadosMsg wrapper, so the code below names only
// what differs.
bool eh(xmlNodePtr n, const char* nome, const char* ns = kNs) { return xml::eh(n, nome, ns); }
xmlNodePtr filho(xmlNodePtr pai, const char* nome, const char* ns = kNs) { return xml::filho(pai, nome, ns); }
// elemento selects what is taken out of the wrapper: the receptions pass false and get Base64
// text, the other services pass true and get an XML message.
QByteArray dados(const QByteArray& corpo, bool elemento) { return xml::dadosSoap(corpo, "cteDadosMsg", elemento); }
int digito(const QByteArray& chave43) { return xml::digitoChave(chave43); }

// Standard reason for a code. The cancellation's own codes 218, 220 and 222 are not listed, so
// evento supplies their texts itself.
QByteArray motivoPadrao(int cStat)
{
    switch (cStat) {
        case 100: return "Autorizado o uso do CT-e";
        case 110: return "Uso Denegado";
        case 204: return "Rejeicao: Duplicidade de CT-e";
        case 215: return "Rejeicao: Falha no schema XML";
        case 217: return "Rejeicao: CT-e nao consta na base de dados da SEFAZ";
        case 226: return "Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora";
        case 236: return "Rejeicao: Chave de Acesso com digito verificador invalido";
        case 297: return "Rejeicao: Assinatura difere do calculado";
        case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
        case 464: return "Rejeicao: QR Code do CT-e invalido";
        case 556: return "Rejeicao: Justificativa de entrada em contingencia nao deve ser informada para tipo de emissao normal";
        case 557: return "Rejeicao: A Justificativa de entrada em contingencia deve ser informada";
        case 524: return "Rejeicao: CFOP invalido para a UF de inicio e de termino da prestacao";
        case 502: return "Rejeicao: Erro na Chave de Acesso - Campo Id nao corresponde a concatenacao dos campos correspondentes";
        default: return "Rejeicao: codigo " + QByteArray::number(cStat);
    }
}

// The states' codes the key and cUF carry (IBGE).
QByteArray codigoUF(const QByteArray& uf)
{
    // Built once, on first use. An unknown abbreviation gives an empty code, which cannot equal
    // the two digits of a real cUF, so the issuer is then refused with 226.
    static const std::map<QByteArray, QByteArray> codigos = {
        {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
        {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
        {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
        {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}};
    const auto i = codigos.find(uf);
    return i == codigos.end() ? QByteArray() : i->second;
}

// The CFOP a service between these states takes: its first digit by where it begins and ends,
// 932 when it begins outside the carrier's state, 7358 when it ends abroad. Empty when any fits.
QByteArray cfopExigido(const QByteArray& cfop, const QByteArray& ufEmitente, const QByteArray& ufIni, const QByteArray& ufFim)
{
    // A service ending abroad is decided first, whatever the other states are.
    if (ufFim == "EX") return cfop == "7358" ? QByteArray() : QByteArray("7358");
    // Same state at both ends wants 5, different states want 6. For an issuer in SP: RJ to RJ must
    // be 5932 and RJ to SP must be 6932, as both begin outside SP.
    const char primeiro = ufIni == ufFim ? '5' : '6';
    if (ufIni != ufEmitente && cfop != QByteArray(1, primeiro) + "932") return QByteArray(1, primeiro) + "932";
    // "xxx" is a pattern for the refusal's text, not a CFOP: an SP issuer sending 5353 from SP to
    // RJ is told 6xxx.
    if (cfop.isEmpty() || cfop.at(0) != primeiro) return QByteArray(1, primeiro) + "xxx";
    return {};
}

// Outcomes that use up the document's number and get a protocol number, denials included. The word
// final is special to C++ only in certain places, so it is valid as a function name here.
bool final(int cStat) { return cStat == 100 || cStat == 150 || cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303; }

std::string protCTe(const QByteArray& tpAmb, const QString& chave, const FakeSefazCTe::Protocolo& p)
{
    // Unlike the NF-e's protocol it is neither signed nor given an Id. nProt is left out when
    // empty, as in a rejection.
    return "<protCTe versao=\"4.00\"><infProt><tpAmb>" + tpAmb.toStdString() +
           "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><chCTe>" + chave.toStdString() + "</chCTe><dhRecbto>" +
           p.dhRecbto.toStdString() + "</dhRecbto>" + (p.nProt.isEmpty() ? std::string() : "<nProt>" + p.nProt.toStdString() + "</nProt>") +
           "<digVal>" + p.digVal.toStdString() + "</digVal><cStat>" + p.cStat.toStdString() + "</cStat><xMotivo>" +
           p.xMotivo.toStdString() + "</xMotivo></infProt></protCTe>";
}

// Builds the operation's result element inside the SOAP envelope: elemento cteConsultaCT gives
// cteConsultaCTResult, in the namespace that ends in the wsdl name.
std::string resultado(const char* wsdl, const char* elemento, const std::string& conteudo)
{
    return envelopeSefaz(std::string("<") + elemento + "Result xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/" + wsdl + "\">" +
                         conteudo + "</" + elemento + "Result>");
}

// The reply of the CT-e's reception (retCTe) or of the CT-e OS's (retCTeOS).
std::string retCTe(bool os, const QByteArray& tpAmb, const QByteArray& cUF, int cStat, const QByteArray& xMotivo,
                   const std::string& protocolo = {})
{
    // Used for both the opening and the closing tag, so the two cannot differ.
    const std::string ret = os ? "retCTeOS" : "retCTe";
    return resultado(os ? "CTeRecepcaoOSV4" : "CTeRecepcaoSincV4", os ? "cteRecepcaoOS" : "cteRecepcaoSinc",
                     "<" + ret + " versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>" + tpAmb.toStdString() +
                         "</tpAmb><cUF>" + cUF.toStdString() + "</cUF><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cStat>" +
                         std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo.toStdString() + "</xMotivo>" + protocolo +
                         "</" + ret + ">");
}

}  // namespace

// Attaches the five services to the server. The handlers keep a pointer to this object, which must
// therefore live as long as the server may call them. confiavel receives a certificate's DER bytes
// and says whether the authority knows it.
void FakeSefazCTe::registra(httplib::SSLServer& http, AnotaSefaz anota, Manipulador depois,
                            std::function<bool(const QByteArray&)> confiavel)
{
    confiavel_ = std::move(confiavel);
    // The services share one shape, SOAP body in and reply body out, so a member pointer is enough
    // to tell them apart. The inner lambda copies f because it outlives this call; the outer one
    // may use references since it is only called here.
    const auto servico = [&](const char* caminho, QByteArray (FakeSefazCTe::*f)(const QByteArray&)) {
        registraServicoSefaz(http, caminho, anota, depois, [this, f](const QByteArray& corpo) { return (this->*f)(corpo); });
    };
    // Each pattern accepts any path before the service's name and an optional .asmx.
    servico(R"(.*/CTeRecepcaoSincV4(\.asmx)?)", &FakeSefazCTe::recepcao);
    servico(R"(.*/CTeRecepcaoOSV4(\.asmx)?)", &FakeSefazCTe::recepcaoOS);
    servico(R"(.*/CTeConsultaV4(\.asmx)?)", &FakeSefazCTe::consulta);
    servico(R"(.*/CTeStatusServicoV4(\.asmx)?)", &FakeSefazCTe::status);
    servico(R"(.*/CTeRecepcaoEventoV4(\.asmx)?)", &FakeSefazCTe::evento);
}

// Returns an empty string for a good signature, otherwise the reason. cte is the whole signed
// document, a CT-e or an event, with the Signature directly under its root; assinado names the
// element that carries the Id.
QString FakeSefazCTe::verificaAssinatura(const QByteArray& cte, const QByteArray& id, const char* assinado)
{
    Doc doc(cte);
    xmlNodePtr assinatura = filho(doc.raiz(), "Signature", kNsDSig);
    xmlNodePtr referencia = filho(filho(assinatura, "SignedInfo", kNsDSig), "Reference", kNsDSig);
    if (!assinatura) return QStringLiteral("CT-e sem assinatura");
    // The signature must cover this very Id; one that is valid for some other element would prove
    // nothing about the document.
    if (atributo(referencia, "URI") != "#" + id)
        return QStringLiteral("a assinatura nao referencia o %1").arg(QString::fromLatin1(assinado));
    const QByteArray der = QByteArray::fromBase64(
        texto(filho(filho(filho(assinatura, "KeyInfo", kNsDSig), "X509Data", kNsDSig), "X509Certificate", kNsDSig)));
    // With no confiavel_ set, that is before registra, no certificate is known.
    if (!confiavel_ || !confiavel_(der)) return QStringLiteral("certificado desconhecido");
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    CertPtr cert(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    // A directory of its own for each call, removed with its files when pasta goes out of scope.
    // Concurrent checks therefore cannot collide, and each return path cleans up.
    QTemporaryDir pasta;
    QFile xml(pasta.filePath(QStringLiteral("cte.xml"))), pem(pasta.filePath(QStringLiteral("cert.pem")));
    if (!cert || !pasta.isValid() || !xml.open(QIODevice::WriteOnly) || !pem.open(QIODevice::WriteOnly))
        return QStringLiteral("sem pasta para verificar");
    // The bytes are written as received, not re-serialised from the parsed tree, so xmlsec1 judges
    // exactly what was sent.
    xml.write(cte);
    xml.close();
    // Encoding the DER again drops line breaks or spaces the Base64 had inside the XML, and the
    // two marker lines make it a PEM file.
    pem.write("-----BEGIN CERTIFICATE-----\n" + der.toBase64() + "\n-----END CERTIFICATE-----\n");
    // Both files are closed before xmlsec1 starts, so their contents are on disk for it to read.
    pem.close();
    QProcess xmlsec;
    // The certificate was matched above; its chain is not xmlsec1's to judge.
    xmlsec.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--insecure"), QStringLiteral("--id-attr:Id"),
                                             QString::fromLatin1(assinado), QStringLiteral("--pubkey-cert-pem"), pem.fileName(),
                                             xml.fileName()});
    // A tool that does not start, crashes or takes over 30 seconds fails the check just as a wrong
    // signature does; the text from its error output, cut to 300 characters, helps tell these
    // apart.
    const bool ok = xmlsec.waitForFinished(30000) && xmlsec.exitStatus() == QProcess::NormalExit && xmlsec.exitCode() == 0;
    return ok ? QString()
              : QStringLiteral("assinatura invalida (%1)").arg(QString::fromUtf8(xmlsec.readAllStandardError()).simplified().left(300));
}

// Receives a CT-e, or a CT-e OS when os is true. The checks run from form to content: packing,
// root and version, model, schema, key, issuer's state, CFOP, signature, QR code and contingency
// fields. Only the first failure is reported, so a document meant to provoke one code must pass
// the checks before it. An empty return means the request had no message text.
QByteArray FakeSefazCTe::receber(const QByteArray& corpo, bool os)
{
    const QByteArray b64 = dados(corpo, false);
    if (b64.isEmpty()) return {};
    // The strict Base64 mode yields nothing at the first bad character instead of skipping it, so
    // a damaged message ends in the 215 below.
    const QByteArray cte = gunzip(QByteArray::fromBase64(b64, QByteArray::AbortOnBase64DecodingErrors));
    // Refuses before anything is stored: the reply carries the standard reason without a protocol,
    // and the detail is kept for ultimaRecusa. It takes the mutex itself, so it must not be called
    // once the lock further down is held; std::mutex cannot be locked twice by one thread.
    const auto recusa = [this, os](const QByteArray& tpAmb, const QByteArray& cUF, int cStat, const QString& porque) {
        std::lock_guard<std::mutex> lock(mutex_);
        ultimaRecusa_ = porque;
        return QByteArray::fromStdString(retCTe(os, tpAmb, cUF, cStat, motivoPadrao(cStat)));
    };
    Doc doc(cte);
    xmlNodePtr raiz = doc.raiz();
    xmlNodePtr inf = filho(raiz, "infCte");
    xmlNodePtr ide = filho(inf, "ide");
    // Read ahead of the checks because the refusals echo both.
    const QByteArray tpAmb = texto(filho(ide, "tpAmb")), cUF = texto(filho(ide, "cUF"));
    // Nothing could be read from the message, so fixed values stand in for the environment and the
    // state.
    if (cte.isEmpty()) return recusa("2", "", 215, QStringLiteral("mensagem nao e um gzip em Base64"));
    // Each reception takes its own document only, of its own model.
    const char* const raizEsperada = os ? "CTeOS" : "CTe";
    if (!eh(raiz, raizEsperada))
        return recusa(tpAmb, cUF, 215, QStringLiteral("raiz nao e %1 do namespace do CT-e").arg(QLatin1String(raizEsperada)));
    // The CT-e OS carries the version on its root too.
    if (!inf || atributo(inf, "versao") != "4.00" || (os && atributo(raiz, "versao") != "4.00"))
        return recusa(tpAmb, cUF, 215, QStringLiteral("%1 sem a versao 4.00").arg(QLatin1String(raizEsperada)));
    // A CT-e must say 57 and a CT-e OS 67, so a document with the right root but the other's model
    // is refused.
    if (texto(filho(ide, "mod")) != (os ? "67" : "57"))
        return recusa(tpAmb, cUF, 215, QStringLiteral("modelo %1 em %2").arg(QString::fromLatin1(texto(filho(ide, "mod"))),
                                                                           QLatin1String(raizEsperada)));
    // As the authority does, the document and its modal group against their schemas.
    if (const QStringList erros = errosDoDocumentoDFe(cte); !erros.isEmpty())
        return recusa(tpAmb, cUF, 215, QStringLiteral("schema: %1").arg(erros.join(QStringLiteral("; "))));
    const QByteArray id = atributo(inf, "Id");
    static const QRegularExpression forma(QStringLiteral("^CTe[0-9]{44}$"));
    // The key is cut by position from here on, which relies on this check for exactly 44 digits
    // after "CTe".
    if (!forma.match(QString::fromLatin1(id)).hasMatch()) return recusa(tpAmb, cUF, 215, QStringLiteral("Id mal formado: %1").arg(QString::fromLatin1(id)));
    const QByteArray chave = id.mid(3);
    // The last digit is recomputed from the first 43 and must agree with both the key and cDV.
    if (digito(chave.left(43)) != chave.right(1).toInt() || texto(filho(ide, "cDV")) != chave.right(1))
        return recusa(tpAmb, cUF, 236, QStringLiteral("digito da chave %1").arg(QString::fromLatin1(chave)));
    const QByteArray dhEmi = texto(filho(ide, "dhEmi"));
    // Rebuilds the key's first 43 digits from the fields: state 2, year and month 4, CNPJ 14,
    // model 2, series 3, number 9, emission type 1, code 8. Since dhEmi begins YYYY-MM, positions
    // 2-3 and 5-6 give year and month. Fields are padded with zeros, so nCT 12 becomes 000000012.
    const QByteArray campos = cUF.rightJustified(2, '0') + dhEmi.mid(2, 2) + dhEmi.mid(5, 2) +
                              texto(filho(filho(inf, "emit"), "CNPJ")).rightJustified(14, '0') +
                              texto(filho(ide, "mod")).rightJustified(2, '0') + texto(filho(ide, "serie")).rightJustified(3, '0') +
                              texto(filho(ide, "nCT")).rightJustified(9, '0') + texto(filho(ide, "tpEmis")) +
                              texto(filho(ide, "cCT")).rightJustified(8, '0');
    if (campos != chave.left(43))
        return recusa(tpAmb, cUF, 502, QStringLiteral("chave %1, campos %2").arg(QString::fromLatin1(chave), QString::fromLatin1(campos)));
    // The issuer's address is in the state the key names, and the CFOP follows the service's states.
    const QByteArray ufEmitente = texto(filho(filho(filho(inf, "emit"), "enderEmit"), "UF"));
    // The earlier comparison tied cUF to the key, so checking the address against cUF checks it
    // against the key too.
    if (codigoUF(ufEmitente) != cUF)
        return recusa(tpAmb, cUF, 226, QStringLiteral("emitente em %1, cUF %2").arg(QString::fromLatin1(ufEmitente), QString::fromLatin1(cUF)));
    const QByteArray cfop = texto(filho(ide, "CFOP")), ufIni = texto(filho(ide, "UFIni")), ufFim = texto(filho(ide, "UFFim"));
    // A tpCTe of 2 is exempt from the CFOP rule, and so is a document that lacks the starting or
    // the ending state, since the rule needs both.
    if (texto(filho(ide, "tpCTe")) != "2" && !ufIni.isEmpty() && !ufFim.isEmpty()) {
        if (const QByteArray exigido = cfopExigido(cfop, ufEmitente, ufIni, ufFim); !exigido.isEmpty())
            return recusa(tpAmb, cUF, 524, QStringLiteral("CFOP %1 de %2 a %3 por emitente de %4; exigido %5")
                                               .arg(QString::fromLatin1(cfop), QString::fromLatin1(ufIni), QString::fromLatin1(ufFim),
                                                    QString::fromLatin1(ufEmitente), QString::fromLatin1(exigido)));
    }
    // Left until after the cheap checks, as it starts an external process, and done before the
    // mutex is taken.
    const QString assinatura = verificaAssinatura(cte, id);
    if (!assinatura.isEmpty()) return recusa(tpAmb, cUF, 297, assinatura);
    // The QR code names this key and environment; issued offline (EPEC, FS-DA) it carries the
    // key signed by the same certificate too.
    const QByteArray tpEmis = texto(filho(ide, "tpEmis"));
    // Everything after the first "?" of the QR code's address is parsed as its query.
    const QString qr = QString::fromUtf8(texto(filho(filho(raiz, "infCTeSupl"), "qrCodCTe")));
    const QUrlQuery consulta(qr.section(QLatin1Char('?'), 1));
    if (consulta.queryItemValue(QStringLiteral("chCTe")) != QString::fromLatin1(chave) ||
        consulta.queryItemValue(QStringLiteral("tpAmb")) != QString::fromLatin1(tpAmb))
        return recusa(tpAmb, cUF, 215, QStringLiteral("QR Code sem a chave ou o ambiente: %1").arg(qr));
    // A contingency form carries its moment and reason; the normal one neither.
    const bool contingencia = tpEmis == "4" || tpEmis == "5" || tpEmis == "7" || tpEmis == "8";
    // Both fields must be present in contingency and both absent otherwise. tpEmis 5 without xJust
    // gives 557; tpEmis 1 with only dhCont filled gives 556.
    if (contingencia != !texto(filho(ide, "dhCont")).isEmpty() || contingencia != !texto(filho(ide, "xJust")).isEmpty())
        return recusa(tpAmb, cUF, contingencia ? 557 : 556,
                      QStringLiteral("tpEmis %1 com dhCont \"%2\" e xJust \"%3\"")
                          .arg(QString::fromLatin1(tpEmis), QString::fromLatin1(texto(filho(ide, "dhCont"))),
                               QString::fromLatin1(texto(filho(ide, "xJust")))));
    // Narrower than contingencia: types 7 and 8 need the moment and reason but must not have a
    // sign item in the QR code.
    const bool offline = tpEmis == "4" || tpEmis == "5";
    // The certificate of the document's own signature, accepted by verificaAssinatura above, is
    // the one the QR code's signature is checked against.
    const QByteArray der = QByteArray::fromBase64(texto(filho(
        filho(filho(filho(raiz, "Signature", kNsDSig), "KeyInfo", kNsDSig), "X509Data", kNsDSig), "X509Certificate", kNsDSig)));
    // Wrong in either direction: an offline form without sign, or another form with it. The value
    // is cut from the raw text, from "&sign=" up to the next "&", not taken from the parsed query.
    if (offline != consulta.hasQueryItem(QStringLiteral("sign")) ||
        (offline && !assinaturaQrCodeConfere(chave, qr.section(QStringLiteral("&sign="), 1).section(QLatin1Char('&'), 0, 0).toLatin1(), der)))
        return recusa(tpAmb, cUF, 464, QStringLiteral("QR Code de tpEmis %1: %2").arg(QString::fromLatin1(tpEmis), qr));

    const int nCT = texto(filho(ide, "nCT")).toInt();
    // The 28 digits from position 6 on: CNPJ, model, series and number. Two keys that differ in
    // month, emission type or code still share them.
    const QString numero = QString::fromLatin1(chave.mid(6, 28));
    xmlNodePtr sig = filho(raiz, "Signature", kNsDSig);
    Protocolo p;
    p.digVal = QString::fromUtf8(texto(filho(filho(filho(sig, "SignedInfo", kNsDSig), "Reference", kNsDSig), "DigestValue", kNsDSig)));
    p.dhRecbto = QString::fromUtf8(agoraSefaz());
    // Held to the end, so that looking for a duplicate and storing the new document are one step;
    // otherwise two simultaneous requests with the same number could both be authorised.
    std::lock_guard<std::mutex> lock(mutex_);
    ultimaRecusa_.clear();
    // Counts documents that passed the checks, including those then answered as duplicates or with
    // a scripted rejection.
    ++recebidos_;
    int cStat = 100;
    QString xMotivo;
    const auto anterior = numeros_.find(numero);
    // One code covers both a repeated key and a new key for a used number; the text names the key
    // stored earlier. A duplicate wins over a script for the same nCT.
    if (anterior != numeros_.end()) {
        cStat = 204;
        xMotivo = QString::fromUtf8(motivoPadrao(204)) + QStringLiteral(" [chCTe:%1]").arg(anterior->second);
    } else if (const auto s = resultados_.find(nCT); s != resultados_.end()) {
        cStat = s->second.first;
        xMotivo = s->second.second;
    }
    // Covers the plain 100 and a script given without a text.
    if (xMotivo.isEmpty()) xMotivo = QString::fromUtf8(motivoPadrao(cStat));
    p.cStat = QString::number(cStat);
    p.xMotivo = xMotivo;
    // Only final results are remembered, so a CT-e with a scripted rejection can be sent again
    // under the same number.
    if (final(cStat)) {
        // 15 digits: state, a 3, the year's last two digits and a 10-digit serial. State 35, year
        // ending in 25 and serial 7 give 353250000000007. evento relies on that length.
        p.nProt = QString::fromLatin1(cUF) + QStringLiteral("3") + QString::number(QDate::currentDate().year() % 100) +
                  QString::number(proximoProtocolo_++).rightJustified(10, QLatin1Char('0'));
        // The three maps are filled together: the result by key, the key by number, and the moment
        // from which the cancellation period runs.
        protocolos_[QString::fromLatin1(chave)] = p;
        numeros_[numero] = QString::fromLatin1(chave);
        autorizadoEm_[QString::fromLatin1(chave)] = QDateTime::currentMSecsSinceEpoch();
    }
    // A rejection decided here still carries a protCTe, without nProt; a refusal made through
    // recusa has none.
    return QByteArray::fromStdString(retCTe(os, tpAmb, cUF, cStat, xMotivo.toUtf8(), protCTe(tpAmb, QString::fromLatin1(chave), p)));
}

// Reports what is stored for a key. A message that is not a consSitCTe 4.00 asking CONSULTAR gets
// an empty return.
QByteArray FakeSefazCTe::consulta(const QByteArray& corpo)
{
    const QByteArray msg = dados(corpo, true);
    Doc doc(msg);
    xmlNodePtr cons = doc.raiz();
    if (!eh(cons, "consSitCTe") || atributo(cons, "versao") != "4.00" || texto(filho(cons, "xServ")) != "CONSULTAR") return {};
    const QByteArray tpAmb = texto(filho(cons, "tpAmb"));
    const QString chave = QString::fromLatin1(texto(filho(cons, "chCTe")));
    // The opening part is common to the three outcomes; the closing tag is added at the return.
    std::string conteudo = "<retConsSitCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>" +
                           tpAmb.toStdString() + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic>";
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = protocolos_.find(chave);
    // Cancellation is looked at first, because a cancelled CT-e keeps its stored 100. The 101
    // reply still carries the original authorisation protocol.
    if (it != protocolos_.end() && cancelamentos_.count(chave))
        conteudo += "<cStat>101</cStat><xMotivo>Cancelamento de CT-e homologado</xMotivo><cUF>" + chave.left(2).toStdString() +
                    "</cUF>" + protCTe(tpAmb, chave, it->second);
    else if (it == protocolos_.end())
        conteudo += "<cStat>217</cStat><xMotivo>" + motivoPadrao(217).toStdString() + "</xMotivo><cUF>" +
                    chave.left(2).toStdString() + "</cUF>";
    else
        conteudo += "<cStat>" + it->second.cStat.toStdString() + "</cStat><xMotivo>" + it->second.xMotivo.toStdString() +
                    "</xMotivo><cUF>" + chave.left(2).toStdString() + "</cUF>" + protCTe(tpAmb, chave, it->second);
    return QByteArray::fromStdString(resultado("CTeConsultaV4", "cteConsultaCT", conteudo + "</retConsSitCTe>"));
}

// Reports the service as running (107), echoing the environment and state asked for. It uses no
// stored state and so takes no lock.
QByteArray FakeSefazCTe::status(const QByteArray& corpo)
{
    const QByteArray msg = dados(corpo, true);
    Doc doc(msg);
    xmlNodePtr cons = doc.raiz();
    if (!eh(cons, "consStatServCTe") || atributo(cons, "versao") != "4.00" || texto(filho(cons, "xServ")) != "STATUS") return {};
    return QByteArray::fromStdString(resultado(
        "CTeStatusServicoV4", "cteStatusServicoCT",
        "<retConsStatServCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>" +
            texto(filho(cons, "tpAmb")).toStdString() + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cStat>107</cStat>"
            "<xMotivo>Servico em Operacao</xMotivo><cUF>" + texto(filho(cons, "cUF")).toStdString() + "</cUF><dhRecbto>" +
            agoraSefaz().toStdString() + "</dhRecbto><tMed>1</tMed></retConsStatServCTe>"));
}

// Handles the cancellation event, the one type accepted. Form, schema, Id, signature and the
// event's fields are checked without the lock; the checks against stored documents follow under
// it, ending in 135 and a recorded cancellation.
QByteArray FakeSefazCTe::evento(const QByteArray& corpo)
{
    const QByteArray msg = dados(corpo, true);
    if (msg.isEmpty()) return {};
    Doc doc(msg);
    xmlNodePtr raiz = doc.raiz();
    xmlNodePtr inf = filho(raiz, "infEvento");
    const QByteArray tpAmb = texto(filho(inf, "tpAmb")), cOrgao = texto(filho(inf, "cOrgao"));
    const QString chave = QString::fromLatin1(texto(filho(inf, "chCTe")));
    const QByteArray tpEvento = texto(filho(inf, "tpEvento")), nSeq = texto(filho(inf, "nSeqEvento"));
    // Only builds the reply and locks nothing, so it can be used with or without the mutex.
    // registro holds the extra elements of a registered event and is empty in refusals.
    const auto responde = [&](int cStat, const QByteArray& xMotivo, const QByteArray& registro = {}) {
        return QByteArray::fromStdString(resultado(
            "CTeRecepcaoEventoV4", "cteRecepcaoEvento",
            "<retEventoCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><tpAmb>" +
                tpAmb.toStdString() + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cOrgao>" + cOrgao.toStdString() +
                "</cOrgao><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo.toStdString() + "</xMotivo>" +
                registro.toStdString() + "</infEvento></retEventoCTe>"));
    };
    // For refusals before the lock below, as it takes the mutex itself; afterwards semTrava must
    // be used instead.
    const auto recusa = [&](int cStat, const QString& porque, const QByteArray& xMotivo = {}) {
        std::lock_guard<std::mutex> lock(mutex_);
        ultimaRecusa_ = porque;
        return responde(cStat, xMotivo.isEmpty() ? motivoPadrao(cStat) : xMotivo);
    };
    if (!eh(raiz, "eventoCTe") || atributo(raiz, "versao") != "4.00" || !inf)
        return recusa(215, QStringLiteral("raiz nao e eventoCTe 4.00 com infEvento"));
    if (const QStringList erros = errosDoEventoDFe(msg); !erros.isEmpty())
        return recusa(215, QStringLiteral("schema: %1").arg(erros.join(QStringLiteral("; "))));
    const QByteArray id = atributo(inf, "Id");
    // "ID", the type (6), the key (44) and the sequence padded to 3 make 55 characters. The size
    // is tested as well because fields of a wrong length could still agree with an Id built from
    // them.
    if (id != "ID" + tpEvento + chave.toLatin1() + nSeq.rightJustified(3, '0') || id.size() != 55)
        return recusa(215, QStringLiteral("Id do evento mal formado: %1").arg(QString::fromLatin1(id)));
    const QString assinatura = verificaAssinatura(msg, id, "infEvento");
    if (!assinatura.isEmpty()) return recusa(297, assinatura);
    xmlNodePtr det = filho(inf, "detEvento");
    xmlNodePtr canc = filho(det, "evCancCTe");
    const QByteArray nProt = texto(filho(canc, "nProt"));
    const QString xJust = QString::fromUtf8(texto(filho(canc, "xJust")));
    // nProt must have the 15 characters that receber gives a protocol number.
    if (tpEvento != "110111" || atributo(det, "versaoEvento") != "4.00" || !canc ||
        texto(filho(canc, "descEvento")) != "Cancelamento" || nProt.size() != 15)
        return recusa(215, QStringLiteral("evento de cancelamento mal formado"));
    // The schema's bounds of the justification.
    if (xJust.size() < 15 || xJust.size() > 255) return recusa(215, QStringLiteral("xJust com %1 caracteres").arg(xJust.size()));

    std::lock_guard<std::mutex> lock(mutex_);
    // The counterpart of recusa for code that already holds the mutex; calling recusa from here on
    // would lock it a second time.
    const auto semTrava = [&](int cStat, const QString& porque, const QByteArray& xMotivo = {}) {
        ultimaRecusa_ = porque;
        return responde(cStat, xMotivo.isEmpty() ? motivoPadrao(cStat) : xMotivo);
    };
    const auto it = protocolos_.find(chave);
    // Only a CT-e stored with 100 can be cancelled. A denied one is in protocolos_ too, but is
    // answered like an unknown key.
    if (it == protocolos_.end() || it->second.cStat != QLatin1String("100"))
        return semTrava(217, QStringLiteral("CT-e %1 nao autorizado").arg(chave));
    if (cancelamentos_.count(chave))
        return semTrava(218, QStringLiteral("CT-e %1 ja cancelado").arg(chave), "Rejeicao: CT-e ja esta cancelado na base de dados da SEFAZ");
    // The event must quote the number given at authorisation, which shows that it refers to that
    // protocol.
    if (it->second.nProt.toLatin1() != nProt)
        return semTrava(222, QStringLiteral("protocolo %1").arg(QString::fromLatin1(nProt)),
                        "Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado");
    // In milliseconds, computed as long long because an int would overflow from 597 hours on. The
    // default of 168 hours is 604800000 ms.
    const long long limite = autorizadoEm_[chave] + (long long)prazoCancelamentoHoras_ * 3600 * 1000;
    // The limit itself is already too late, so a period of 0 hours refuses a cancellation at once.
    if (QDateTime::currentMSecsSinceEpoch() >= limite)
        return semTrava(220, QStringLiteral("prazo de cancelamento de %1 h").arg(prazoCancelamentoHoras_),
                        "Rejeicao: CT-e autorizado ha mais de 7 dias (168 horas)");
    ultimaRecusa_.clear();
    // Drawn from the same serial as the authorisations, so the two kinds of protocol never share a
    // serial.
    const QString protocolo = QString::fromLatin1(cOrgao) + QStringLiteral("3") + QString::number(QDate::currentDate().year() % 100) +
                              QString::number(proximoProtocolo_++).rightJustified(10, QLatin1Char('0'));
    // The stored authorisation is left untouched; this entry alone makes consulta answer 101 and a
    // second cancellation get 218.
    cancelamentos_[chave] = protocolo;
    return responde(135, "Evento registrado e vinculado a CT-e",
                    "<chCTe>" + chave.toLatin1() + "</chCTe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>" +
                        nSeq + "</nSeqEvento><dhRegEvento>" + agoraSefaz() + "</dhRegEvento><nProt>" + protocolo.toLatin1() +
                        "</nProt>");
}

// Read when an event arrives, so it also applies to documents authorised earlier.
void FakeSefazCTe::setPrazoCancelamentoHoras(int horas)
{
    std::lock_guard<std::mutex> lock(mutex_);
    prazoCancelamentoHoras_ = horas;
}

// The protocol number of the cancellation itself, not of the authorisation; empty when the key has
// not been cancelled.
QString FakeSefazCTe::cancelamento(const QString& chave) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = cancelamentos_.find(chave);
    return it == cancelamentos_.end() ? QString() : it->second;
}

// Scripts the result by number only, for the CT-e and the CT-e OS alike, replacing an earlier
// script. It is reached only by documents that pass the checks and are not duplicates.
void FakeSefazCTe::setResultado(int nCT, int cStat, const QString& xMotivo)
{
    std::lock_guard<std::mutex> lock(mutex_);
    resultados_[nCT] = {cStat, xMotivo};
}

// Only final results are stored, so a rejected document gives nullopt, as an unknown key does. The
// caller gets a copy that later requests cannot change.
std::optional<FakeSefazCTe::Protocolo> FakeSefazCTe::protocolo(const QString& chave) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = protocolos_.find(chave);
    if (it == protocolos_.end()) return std::nullopt;
    return it->second;
}

int FakeSefazCTe::recebidos() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return recebidos_;
}

// The detail behind the last refusal by a check. It is emptied when a document passes the checks,
// even if a script then rejects it, and when a cancellation is registered.
QString FakeSefazCTe::ultimaRecusa() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ultimaRecusa_;
}

// Returns scripts, stored documents, counters and the cancellation period to their starting point.
// The protocol serial goes on, so numbers given before are not handed out again, and confiavel_
// stays, so registra need not be repeated.
void FakeSefazCTe::limpa()
{
    std::lock_guard<std::mutex> lock(mutex_);
    resultados_.clear();
    protocolos_.clear();
    numeros_.clear();
    ultimaRecusa_.clear();
    recebidos_ = 0;
    autorizadoEm_.clear();
    cancelamentos_.clear();
    prazoCancelamentoHoras_ = 168;
}

}  // namespace fakes
