/*
 * Plays the authority for the MDF-e manifest: reception, events, situation query and service
 * status, each taking the SOAP request and returning the SOAP answer, or nothing when the message
 * is not the one the service expects. Reception checks a manifest and stores the authorised or
 * denied ones by access key; events then look that key up and move the manifest to cancelled or
 * closed, or add a driver; the query reports the result. Tests script outcomes beforehand and read
 * back the manifests, the counts and the last refusal. The server's threads and the test share
 * this state, guarded by one mutex.
 */
#include "fakes/sefaz/FakeSefazMDFe.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"

#include "fakes/sefaz/FakeSefazImpl.h"
#include "fakes/sefaz/FakeSefazServico.h"
#include "fakes/sefaz/FakeSefazXml.h"
#include "fakes/sefaz/VerificacaoAssinatura.h"

#include <QDate>
#include <QRegularExpression>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>

namespace fakes {
namespace {

const char* const kNs = "http://www.portalfiscal.inf.br/mdfe";
const char* const kNsDSig = "http://www.w3.org/2000/09/xmldsig#";
// Looks in the MDF-e namespace unless told otherwise; the elements of the signature need kNsDSig
// passed explicitly.
xmlNodePtr filho(xmlNodePtr pai, const char* nome, const char* ns = kNs) { return xml::filho(pai, nome, ns); }
bool eh(xmlNodePtr n, const char* nome) { return xml::eh(n, nome, kNs); }
std::string s(const QByteArray& b) { return b.toStdString(); }
std::string s(const QString& t) { return t.toStdString(); }

// The text used when the script gives none. An unlisted code is named in the text itself, so a
// test sees which one was answered.
QByteArray motivoPadrao(int cStat)
{
    switch (cStat) {
        case 100: return "Autorizado o uso do MDF-e";
        case 101: return "Cancelamento de MDF-e homologado";
        case 110: return "Uso Denegado";
        case 132: return "Encerramento de MDF-e homologado";
        case 135: return "Evento registrado e vinculado a MDF-e";
        case 204: return "Rejeicao: Duplicidade de MDF-e";
        case 215: return "Rejeicao: Falha no schema XML";
        case 217: return "Rejeicao: MDF-e nao consta na base de dados da SEFAZ";
        case 218: return "Rejeicao: MDF-e ja esta cancelado na base de dados da SEFAZ";
        case 222: return "Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado";
        case 236: return "Rejeicao: Chave de Acesso com digito verificador invalido";
        case 297: return "Rejeicao: Assinatura difere do calculado";
        case 464: return "Rejeicao: Assinatura do QR Code difere do calculado";
        case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
        case 502: return "Rejeicao: Erro na Chave de Acesso - Campo Id nao corresponde a concatenacao dos campos correspondentes";
        case 609: return "Rejeicao: MDF-e ja esta encerrado";
        case 631: return "Rejeicao: Duplicidade de evento";
        default: return "Rejeicao: codigo " + QByteArray::number(cStat);
    }
}

// Each of the last two digits is a weighted sum of those before it, times 10, modulo 11, with 10
// read as 0. For 123456789 the weights 10 down to 2 give 210, and 2100 % 11 is 10, so the first
// digit is 0. With it included, weights 11 down to 2 give 255, and 2550 % 11 is 9, so 12345678909
// is valid.
bool cpfValido(const QString& cpf)
{
    static const QRegularExpression onze(QStringLiteral("^[0-9]{11}$"));
    // Eleven equal digits satisfy the arithmetic, so they are refused apart. The pattern is tested
    // first, which guarantees that cpf[0] exists.
    if (!onze.match(cpf).hasMatch() || cpf == QString(11, cpf[0])) return false;
    for (int n : {9, 10}) {
        int soma = 0;
        for (int i = 0; i < n; ++i) soma += cpf[i].digitValue() * (n + 1 - i);
        if ((soma * 10) % 11 % 10 != cpf[n].digitValue()) return false;
    }
    return true;
}

// The outcomes that settle a manifest: they earn a protocol, are stored and use up the number.
// After any other code the same number may be sent again.
bool final(int cStat) { return cStat == 100 || cStat == 110 || cStat == 301 || cStat == 302; }
bool autorizado(int cStat) { return cStat == 100; }

// The result element's name and its WSDL namespace differ from service to service, so both come
// from the caller.
std::string resultado(const char* wsdl, const char* elemento, const std::string& conteudo)
{
    return envelopeSefaz(std::string("<") + elemento + "Result xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/" + wsdl +
                         "\">" + conteudo + "</" + elemento + "Result>");
}

// Reception and the situation query both build the protocol here from the stored manifest, so a
// later query repeats the number, time and digest first answered.
std::string protMDFe(const QByteArray& tpAmb, const QString& chave, const FakeSefazMDFe::Manifesto& m)
{
    return "<protMDFe versao=\"3.00\"><infProt><tpAmb>" + s(tpAmb) + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><chMDFe>" +
           s(chave) + "</chMDFe><dhRecbto>" + s(m.dhRecbto) + "</dhRecbto>" +
           (m.nProt.isEmpty() ? std::string() : "<nProt>" + s(m.nProt) + "</nProt>") + "<digVal>" + s(m.digVal) +
           "</digVal><cStat>" + s(m.cStat) + "</cStat><xMotivo>" + s(m.xMotivo) + "</xMotivo></infProt></protMDFe>";
}

// A rejection passes no protocolo, and the reply then ends at the reason.
std::string retMDFe(const QByteArray& tpAmb, const QByteArray& cUF, int cStat, const QByteArray& xMotivo,
                    const std::string& protocolo = {})
{
    return resultado("MDFeRecepcaoSinc", "mdfeRecepcao",
                     "<retMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>" + s(tpAmb) +
                         "</tpAmb><cUF>" + s(cUF) + "</cUF><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cStat>" +
                         std::to_string(cStat) + "</cStat><xMotivo>" + s(xMotivo) + "</xMotivo>" + protocolo + "</retMDFe>");
}

// State, series digit, two-digit year and a ten-digit counter: state 43, series 9, year 25 and
// counter 12 give 439250000000012. The counter is advanced through the reference, so the caller
// must hold the mutex. Authorisations use series 9 and events 8, drawing on the same counter.
QString protocoloNovo(const QByteArray& cUF, char serie, long long& proximo)
{
    return QString::fromLatin1(cUF.rightJustified(2, '0')) + QLatin1Char(serie) +
           QString::number(QDate::currentDate().year() % 100) + QString::number(proximo++).rightJustified(10, QLatin1Char('0'));
}

}  // namespace

// The handlers keep a pointer to this object, so it must outlive the server's use of them.
void FakeSefazMDFe::registra(httplib::SSLServer& http, AnotaSefaz anota, DepoisSefaz depois,
                             std::function<bool(const QByteArray&)> confiavel)
{
    // Set before any handler exists, since verificaAssinatura reads it without a lock.
    confiavel_ = std::move(confiavel);
    const std::pair<const char*, QByteArray (FakeSefazMDFe::*)(const QByteArray&)> servicos[] = {
        {R"(.*/MDFeRecepcaoSinc(\.asmx)?)", &FakeSefazMDFe::recepcao},
        {R"(.*/MDFeRecepcaoEvento(\.asmx)?)", &FakeSefazMDFe::evento},
        {R"(.*/MDFeConsulta(\.asmx)?)", &FakeSefazMDFe::consulta},
        {R"(.*/MDFeStatusServico(\.asmx)?)", &FakeSefazMDFe::status}};
    // The init capture f = f is needed because C++17 does not let a lambda capture a structured
    // binding directly.
    for (const auto& [caminho, f] : servicos)
        registraServicoSefaz(http, caminho, anota, depois, [this, f = f](const QByteArray& corpo) { return (this->*f)(corpo); });
}

// Returns the reason for the refusal, or empty when the signature holds and its certificate is
// known. The output certificate is written only on success, and may be null when the caller has no
// use for it.
QString FakeSefazMDFe::verificaAssinatura(const QByteArray& documento, const char* elemento, QByteArray* certificado)
{
    QByteArray der;
    const QString porque = verificaAssinaturaDocumento(documento, elemento, kNs, &der);
    if (!porque.isEmpty()) return porque;
    // With no trust function registered, every certificate counts as unknown.
    if (!confiavel_ || !confiavel_(der)) return QStringLiteral("certificado desconhecido");
    if (certificado) *certificado = der;
    return {};
}

// The checks go from the outside in: packing, layout, key, signature, QR code. The first to fail
// decides the code, and only a manifest that passes them all reaches the duplicate check and the
// script.
QByteArray FakeSefazMDFe::recepcao(const QByteArray& corpo)
{
    const QByteArray b64 = xml::dadosSoap(corpo, "mdfeDadosMsg", false);
    if (b64.isEmpty()) return {};
    // With this option a character outside Base64 yields an empty array instead of being skipped,
    // so damaged text is not half decoded.
    const QByteArray mdfe = xml::gunzip(QByteArray::fromBase64(b64, QByteArray::AbortOnBase64DecodingErrors));
    // Takes the mutex itself, so it must not be called once the lock further down is held:
    // std::mutex is not recursive and the thread would block. The detailed reason goes to the
    // counters for the test, while the reply carries just the standard text.
    const auto recusa = [this](const QByteArray& tpAmb, const QByteArray& cUF, int cStat, const QString& porque) {
        std::lock_guard<std::mutex> lock(mutex_);
        contagem_.ultimaRecusa = porque;
        return QByteArray::fromStdString(retMDFe(tpAmb, cUF, cStat, motivoPadrao(cStat)));
    };
    xml::Doc doc(mdfe);
    xmlNodePtr raiz = doc.raiz();
    xmlNodePtr inf = filho(raiz, "infMDFe");
    xmlNodePtr ide = filho(inf, "ide");
    // Read ahead of the checks so that each refusal can echo the environment and state of the
    // manifest.
    const QByteArray tpAmb = xml::texto(filho(ide, "tpAmb")), cUF = xml::texto(filho(ide, "cUF"));
    if (mdfe.isEmpty()) return recusa("2", "", 215, QStringLiteral("mensagem nao e um gzip em Base64"));
    if (!eh(raiz, "MDFe")) return recusa(tpAmb, cUF, 215, QStringLiteral("raiz nao e MDFe do namespace do MDF-e"));
    if (!inf || xml::atributo(inf, "versao") != "3.00") return recusa(tpAmb, cUF, 215, QStringLiteral("infMDFe sem a versao 3.00"));
    // As the authority does, the manifest and its modal group against their schemas.
    if (const QStringList erros = errosDoDocumentoDFe(mdfe); !erros.isEmpty())
        return recusa(tpAmb, cUF, 215, QStringLiteral("schema: %1").arg(erros.join(QStringLiteral("; "))));
    const QByteArray id = xml::atributo(inf, "Id");
    // Fixes the length and the digits, which the cuts by position below depend on.
    static const QRegularExpression forma(QStringLiteral("^MDFe[0-9]{44}$"));
    if (!forma.match(QString::fromLatin1(id)).hasMatch())
        return recusa(tpAmb, cUF, 215, QStringLiteral("Id mal formado: %1").arg(QString::fromLatin1(id)));
    const QByteArray chave = id.mid(4);
    // The last digit must follow from the 43 before it and also agree with cDV in the manifest.
    if (xml::digitoChave(chave.left(43)) != chave.right(1).toInt() || xml::texto(filho(ide, "cDV")) != chave.right(1))
        return recusa(tpAmb, cUF, 236, QStringLiteral("digito da chave %1").arg(QString::fromLatin1(chave)));
    const QByteArray dhEmi = xml::texto(filho(ide, "dhEmi"));
    // Rebuilds the key's first 43 digits from the fields: state 2, year and month 4, CNPJ 14,
    // model 2, series 3, number 9, tpEmis 1 and cMDF 8. A dhEmi starting 2025-03 contributes 2503,
    // and series 1 becomes 001.
    const QByteArray campos = cUF.rightJustified(2, '0') + dhEmi.mid(2, 2) + dhEmi.mid(5, 2) +
                              xml::texto(filho(filho(inf, "emit"), "CNPJ")).rightJustified(14, '0') +
                              xml::texto(filho(ide, "mod")).rightJustified(2, '0') + xml::texto(filho(ide, "serie")).rightJustified(3, '0') +
                              xml::texto(filho(ide, "nMDF")).rightJustified(9, '0') + xml::texto(filho(ide, "tpEmis")) +
                              xml::texto(filho(ide, "cMDF")).rightJustified(8, '0');
    if (campos != chave.left(43))
        return recusa(tpAmb, cUF, 502,
                      QStringLiteral("chave %1, campos %2").arg(QString::fromLatin1(chave), QString::fromLatin1(campos)));
    // Kept for the contingency QR code, whose signature must come from the certificate that signed
    // the manifest.
    QByteArray certificado;
    const QString assinatura = verificaAssinatura(mdfe, "infMDFe", &certificado);
    if (!assinatura.isEmpty()) return recusa(tpAmb, cUF, 297, assinatura);
    // The QR code names this key and environment; in contingency it also carries the key signed.
    const QByteArray tpEmis = xml::texto(filho(ide, "tpEmis"));
    if (tpEmis != "1" && tpEmis != "2") return recusa(tpAmb, cUF, 215, QStringLiteral("tpEmis %1").arg(QString::fromLatin1(tpEmis)));
    const QString qr = QString::fromUtf8(xml::texto(filho(filho(raiz, "infMDFeSupl"), "qrCodMDFe")));
    // The parameters are whatever follows the first question mark; without one the query is empty
    // and the key comparison below refuses it.
    const QUrlQuery consulta(qr.section(QLatin1Char('?'), 1));
    if (consulta.queryItemValue(QStringLiteral("chMDFe")) != QString::fromLatin1(chave) ||
        consulta.queryItemValue(QStringLiteral("tpAmb")) != QString::fromLatin1(tpAmb))
        return recusa(tpAmb, cUF, 215, QStringLiteral("QR Code sem a chave ou o ambiente: %1").arg(qr));
    // The sign parameter must be there for tpEmis 2 and absent for tpEmis 1. Its value is cut from
    // the raw text, from "&sign=" to the next "&", so it has to come after another parameter.
    if ((tpEmis == "2") != consulta.hasQueryItem(QStringLiteral("sign")) ||
        (tpEmis == "2" && !assinaturaQrCodeConfere(chave, qr.section(QStringLiteral("&sign="), 1).section(QLatin1Char('&'), 0, 0).toLatin1(),
                                             certificado)))
        return recusa(tpAmb, cUF, 464, QStringLiteral("QR Code de tpEmis %1: %2").arg(QString::fromLatin1(tpEmis), qr));

    const int nMDF = xml::texto(filho(ide, "nMDF")).toInt();
    // Skips the state, year and month (6 digits) and takes CNPJ, model, series and number (14 + 2
    // + 3 + 9 = 28). Two keys that differ only in month, tpEmis or cMDF therefore count as the
    // same number.
    const QString numero = QString::fromLatin1(chave.mid(6, 28));
    xmlNodePtr sig = filho(raiz, "Signature", kNsDSig);
    Manifesto m;
    // The digest comes from the manifest's own signature, already verified, and is returned in the
    // protocol so that the issuer can match the two.
    m.digVal = QString::fromUtf8(
        xml::texto(filho(filho(filho(sig, "SignedInfo", kNsDSig), "Reference", kNsDSig), "DigestValue", kNsDSig)));
    m.dhRecbto = QString::fromUtf8(agoraSefaz());
    m.tpEmis = QString::fromLatin1(tpEmis);
    // Held to the end, so looking the number up and taking it are one step, and two copies sent
    // together cannot both be authorised.
    std::lock_guard<std::mutex> lock(mutex_);
    contagem_.ultimaRecusa.clear();
    // Counts the manifests that passed the checks above, including those then answered as
    // duplicates or with a scripted rejection.
    ++contagem_.recebidos;
    int cStat = 100;
    QString xMotivo;
    // A number already taken wins over the script, and the reason names the key that holds it.
    // Sending the very same manifest again also ends here.
    if (const auto anterior = numeros_.find(numero); anterior != numeros_.end()) {
        cStat = 204;
        xMotivo = QString::fromUtf8(motivoPadrao(204)) + QStringLiteral(" [chMDFe:%1]").arg(anterior->second);
    } else if (const auto r = resultados_.find(nMDF); r != resultados_.end()) {
        // The scripted result is not used up: a resend of this nMDF gets it again.
        cStat = r->second.first;
        xMotivo = r->second.second;
    }
    if (xMotivo.isEmpty()) xMotivo = QString::fromUtf8(motivoPadrao(cStat));
    // A rejection leaves nothing stored, so the number stays free and a query for the key answers
    // 217.
    if (!final(cStat)) return QByteArray::fromStdString(retMDFe(tpAmb, cUF, cStat, xMotivo.toUtf8()));
    m.cStat = QString::number(cStat);
    m.xMotivo = xMotivo;
    m.nProt = protocoloNovo(cUF, '9', proximoProtocolo_);
    // A is authorised and G denied. Events are accepted only in A, but a denied manifest still
    // keeps its number.
    m.situacao = autorizado(cStat) ? QLatin1Char('A') : QLatin1Char('G');
    manifestos_[QString::fromLatin1(chave)] = m;
    numeros_[numero] = QString::fromLatin1(chave);
    return QByteArray::fromStdString(retMDFe(tpAmb, cUF, cStat, xMotivo.toUtf8(), protMDFe(tpAmb, QString::fromLatin1(chave), m)));
}

// The message is checked first for form and signature, then the script may answer, and last come
// the rules on the manifest's state. The state changes only after the final check, so a refused
// event leaves the manifest as it was.
QByteArray FakeSefazMDFe::evento(const QByteArray& corpo)
{
    const QByteArray msg = xml::dadosSoap(corpo, "mdfeDadosMsg", true);
    xml::Doc doc(msg);
    xmlNodePtr raiz = doc.raiz();
    if (!eh(raiz, "eventoMDFe") || xml::atributo(raiz, "versao") != "3.00") return {};
    xmlNodePtr inf = filho(raiz, "infEvento");
    const QByteArray tpAmb = xml::texto(filho(inf, "tpAmb")), cOrgao = xml::texto(filho(inf, "cOrgao"));
    const QString chave = QString::fromLatin1(xml::texto(filho(inf, "chMDFe")));
    const QByteArray tpEvento = xml::texto(filho(inf, "tpEvento")), nSeq = xml::texto(filho(inf, "nSeqEvento"));
    xmlNodePtr det = xml::primeiro(filho(inf, "detEvento"));
    const bool cancelamento = tpEvento == "110111", encerramento = tpEvento == "110112", condutor = tpEvento == "110114";
    // An unknown type also lands on the driver's group, but the test of the three flags below
    // refuses it before this name is compared.
    const char* esperado = cancelamento ? "evCancMDFe" : encerramento ? "evEncMDFe" : "evIncCondutorMDFe";

    // Held for the whole event, because the two lambdas below read and change shared state without
    // locking.
    std::lock_guard<std::mutex> lock(mutex_);
    // Refused events are counted too.
    ++contagem_.eventos;
    // Builds the reply and, for a 135, also records the event. The key, type, sequence and time
    // are written only with a protocol number.
    const auto responde = [&](int cStat, const QString& motivo, const QString& nProt) {
        const std::string ret =
            "<retEventoMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infEvento><tpAmb>" + s(tpAmb) +
            "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cOrgao>" + s(cOrgao) + "</cOrgao><cStat>" +
            std::to_string(cStat) + "</cStat><xMotivo>" +
            s(motivo.isEmpty() ? QString::fromUtf8(motivoPadrao(cStat)) : motivo) + "</xMotivo>" +
            (nProt.isEmpty() ? std::string()
                             : "<chMDFe>" + s(chave) + "</chMDFe><tpEvento>" + s(tpEvento) + "</tpEvento><xEvento>" +
                                   (cancelamento ? "Cancelamento" : encerramento ? "Encerramento" : "Inclusao Condutor") +
                                   "</xEvento><nSeqEvento>" + s(nSeq) +
                                   "</nSeqEvento><dhRegEvento>" + s(agoraSefaz()) + "</dhRegEvento><nProt>" + s(nProt) +
                                   "</nProt>") +
            "</infEvento></retEventoMDFe>";
        if (cStat == 135) {
            // The type and sequence joined, such as 110114/2, identify the event when a repeat
            // arrives. The sequence goes through a number, so "02" and "2" are the same.
            manifestos_[chave].sequencias.push_back(s(tpEvento) + "/" + std::to_string(nSeq.toInt()));
            // The event as received and its reply are kept together, ready for the situation query
            // to append.
            manifestos_[chave].eventos.push_back("<procEventoMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">" +
                                                 s(xml::despejo(doc.p, raiz)) + ret + "</procEventoMDFe>");
        }
        return QByteArray::fromStdString(resultado("MDFeRecepcaoEvento", "mdfeRecepcaoEvento", ret));
    };
    // Unlike its namesake in recepcao it takes no lock, since the mutex is already held here.
    const auto recusa = [&](int cStat, const QString& porque) {
        contagem_.ultimaRecusa = porque;
        return responde(cStat, {}, {});
    };
    if ((!cancelamento && !encerramento && !condutor) || !eh(det, esperado))
        return recusa(215, QStringLiteral("evento %1 sem o grupo %2").arg(QString::fromLatin1(tpEvento), QLatin1String(esperado)));
    if (const QStringList erros = errosDoEventoDFe(msg); !erros.isEmpty())
        return recusa(215, QStringLiteral("schema: %1").arg(erros.join(QStringLiteral("; "))));
    // The Id is "ID", the type, the key and the sequence in two digits: sequence 1 of a
    // cancellation gives ID110111, the 44 digits and 01.
    if (xml::atributo(inf, "Id") != "ID" + tpEvento + chave.toLatin1() + nSeq.rightJustified(2, '0'))
        return recusa(215, QStringLiteral("Id do evento mal formado: %1").arg(QString::fromLatin1(xml::atributo(inf, "Id"))));
    const QString assinatura = verificaAssinatura(msg, "infEvento");
    if (!assinatura.isEmpty()) return recusa(297, assinatura);
    // The script comes after form and signature but before the lookup, so a test can script an
    // answer even for a key that was never received.
    if (const auto r = resultadosEvento_.find(QString::fromLatin1(tpEvento)); r != resultadosEvento_.end()) {
        contagem_.ultimaRecusa = QStringLiteral("resultado do roteiro");
        return responde(r->second.first, r->second.second, {});
    }
    const auto it = manifestos_.find(chave);
    if (it == manifestos_.end()) return recusa(217, QStringLiteral("chave %1 desconhecida").arg(chave));
    Manifesto& m = it->second;
    if (m.situacao == QLatin1Char('C')) return recusa(218, QStringLiteral("ja cancelado"));
    // Closing twice is a duplicate event (631); any other event on a closed manifest gets 609.
    if (m.situacao == QLatin1Char('E')) return recusa(encerramento ? 631 : 609, QStringLiteral("ja encerrado"));
    if (m.situacao != QLatin1Char('A')) return recusa(217, QStringLiteral("nao autorizado"));
    // Adding a driver leaves the manifest authorised, so the state tests above do not catch a
    // repeat; the recorded sequence does.
    if (std::find(m.sequencias.begin(), m.sequencias.end(), s(tpEvento) + "/" + std::to_string(nSeq.toInt())) !=
        m.sequencias.end())
        return recusa(631, QStringLiteral("sequencia %1 ja registrada").arg(QString::fromLatin1(nSeq)));
    if (condutor) {
        // The driver's group: the fixed description, a name of 2 to 60 characters and a valid CPF.
        xmlNodePtr c = filho(det, "condutor");
        const QString nome = QString::fromUtf8(xml::texto(filho(c, "xNome"))), cpf = QString::fromLatin1(xml::texto(filho(c, "CPF")));
        if (xml::texto(filho(det, "descEvento")) != "Inclusao Condutor" || nome.trimmed().size() < 2 || nome.size() > 60)
            return recusa(215, QStringLiteral("inclusao de condutor sem descricao ou nome validos"));
        if (!cpfValido(cpf)) return recusa(215, QStringLiteral("CPF do condutor invalido: %1").arg(cpf));
        // No check after this point can refuse a driver's event, so the list never keeps a driver
        // whose event was rejected.
        m.condutores.emplace_back(nome, cpf);
    } else if (QString::fromLatin1(xml::texto(filho(det, "nProt"))) != m.nProt) {
        // A cancellation or a closing must quote the protocol given at authorisation.
        return recusa(222, QStringLiteral("protocolo"));
    }
    if (encerramento) {
        static const QRegularExpression data(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString dtEnc = QString::fromLatin1(xml::texto(filho(det, "dtEnc")));
        const QString cMun = QString::fromLatin1(xml::texto(filho(det, "cMun"))), cUF = QString::fromLatin1(xml::texto(filho(det, "cUF")));
        // The municipality's seven digits begin with the state's two, so 4314902 goes with 43 and
        // not with 35. The date is tested here for its shape alone.
        if (!data.match(dtEnc).hasMatch() || cMun.size() != 7 || cUF.size() != 2 || !cMun.startsWith(cUF))
            return recusa(215, QStringLiteral("encerramento sem data, UF ou municipio validos"));
        m.dtEnc = dtEnc;
        m.cMunEnc = cMun;
        m.cUFEnc = cUF;
    }
    contagem_.ultimaRecusa.clear();
    // A driver's event keeps the state at A, so further drivers, a closing or a cancellation can
    // follow.
    if (!condutor) m.situacao = cancelamento ? QLatin1Char('C') : QLatin1Char('E');
    return responde(135, {}, protocoloNovo(chave.left(2).toLatin1(), '8', proximoProtocolo_));
}

// Answers from the stored manifests alone; the scripted results are not consulted.
QByteArray FakeSefazMDFe::consulta(const QByteArray& corpo)
{
    xml::Doc doc(xml::dadosSoap(corpo, "mdfeDadosMsg", true));
    xmlNodePtr cons = doc.raiz();
    if (!eh(cons, "consSitMDFe") || xml::atributo(cons, "versao") != "3.00" || xml::texto(filho(cons, "xServ")) != "CONSULTAR") return {};
    const QByteArray tpAmb = xml::texto(filho(cons, "tpAmb"));
    const QString chave = QString::fromLatin1(xml::texto(filho(cons, "chMDFe")));
    std::string conteudo = "<retConsSitMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>" + s(tpAmb) +
                           "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic>";
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = manifestos_.find(chave);
    if (it == manifestos_.end()) {
        // With nothing stored, the state can only be taken from the first two digits of the key
        // asked for.
        conteudo += "<cStat>217</cStat><xMotivo>" + s(motivoPadrao(217)) + "</xMotivo><cUF>" + s(chave.left(2)) + "</cUF>";
    } else {
        const Manifesto& m = it->second;
        // An event overrides the status at the top, 101 after a cancellation and 132 after a
        // closing, while the protocol inside still shows the original authorisation.
        const int cStat = m.situacao == QLatin1Char('C') ? 101 : m.situacao == QLatin1Char('E') ? 132 : m.cStat.toInt();
        conteudo += "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + s(motivoPadrao(cStat)) + "</xMotivo><cUF>" +
                    s(chave.left(2)) + "</cUF>" + protMDFe(tpAmb, chave, m);
        // Events follow the protocol in the order they were registered.
        for (const std::string& e : m.eventos) conteudo += e;
    }
    return QByteArray::fromStdString(resultado("MDFeConsulta", "mdfeConsultaMDF", conteudo + "</retConsSitMDFe>"));
}

// Reads no shared state and so needs no lock: the answer is 107 for state 43, whatever the test
// has scripted.
QByteArray FakeSefazMDFe::status(const QByteArray& corpo)
{
    xml::Doc doc(xml::dadosSoap(corpo, "mdfeDadosMsg", true));
    xmlNodePtr cons = doc.raiz();
    if (!eh(cons, "consStatServMDFe") || xml::atributo(cons, "versao") != "3.00" || xml::texto(filho(cons, "xServ")) != "STATUS")
        return {};
    return QByteArray::fromStdString(resultado(
        "MDFeStatusServico", "mdfeStatusServicoMDF",
        "<retConsStatServMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>" +
            s(xml::texto(filho(cons, "tpAmb"))) + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cStat>107</cStat>"
            "<xMotivo>Servico em Operacao</xMotivo><cUF>43</cUF><dhRecbto>" + s(agoraSefaz()) +
            "</dhRecbto><tMed>1</tMed></retConsStatServMDFe>"));
}

// Keyed by the number alone, so it applies to any issuer and series. An empty xMotivo falls back
// on the standard text for the code.
void FakeSefazMDFe::setResultado(int nMDF, int cStat, const QString& xMotivo)
{
    std::lock_guard<std::mutex> lock(mutex_);
    resultados_[nMDF] = {cStat, xMotivo};
}

// One result per event type, whatever the manifest, repeated until it is replaced; cStat 0 removes
// it and restores the normal rules.
void FakeSefazMDFe::setResultadoEvento(const QString& tpEvento, int cStat, const QString& xMotivo)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (cStat == 0) resultadosEvento_.erase(tpEvento);
    else resultadosEvento_[tpEvento] = {cStat, xMotivo};
}

// Returns a copy, so later events do not alter what the test is holding.
std::optional<FakeSefazMDFe::Manifesto> FakeSefazMDFe::manifesto(const QString& chave) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = manifestos_.find(chave);
    if (it == manifestos_.end()) return std::nullopt;
    return it->second;
}

FakeSefazMDFe::Contagem FakeSefazMDFe::contagem() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return contagem_;
}

// The protocol counter is left alone, so numbers issued after a reset do not repeat earlier ones.
// The trust function also stays, and the registered services go on working.
void FakeSefazMDFe::limpa()
{
    std::lock_guard<std::mutex> lock(mutex_);
    resultados_.clear();
    resultadosEvento_.clear();
    manifestos_.clear();
    numeros_.clear();
    contagem_ = {};
}

}  // namespace fakes
