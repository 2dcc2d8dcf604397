// The CT-e 4.00 services: conversion and signature of one CT-e, its synchronous reception
// (CTeRecepcaoSincV4, the XML gzip-compressed and Base64 in cteDadosMsg; a CT-e OS goes to
// CTeRecepcaoOSV4 the same way), its protocol query
// (CTeConsultaV4) and the service status (CTeStatusServicoV4), over the NF-e's engine (the
// certificate, the signer and the SOAP 1.2 transport over mutual TLS), and the cteProc file of
// each CT-e that reached a final protocol.

#include "platform/files/PastaTrabalho.h"
#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/RecepcaoSincrona.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeiauteCTe.h"
#include "platform/fiscal/TextoOriginalXml.h"
#include "platform/fiscal/LeituraXml.h"
#include "platform/fiscal/ServidoresNFe.h"
#include "platform/fiscal/SuplementoDFe.h"
#include "platform/fiscal/ArquivoProc.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>


namespace platform::fiscal {

// The compiled-in address table, used when the component names no table file of its own. The
// extern is needed because a const at namespace scope is otherwise private to its source file.
extern const char* const kServidoresCTe;

namespace {

// These name the service and go to the engine beside the operation's name; the address called
// comes from the table, so a change of server does not touch them.
const char* const kWsdlRecepcaoSinc = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4";
const char* const kWsdlRecepcaoOS = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoOSV4";
const char* const kWsdlConsulta = "http://www.portalfiscal.inf.br/cte/wsdl/CTeConsultaV4";
const char* const kWsdlStatus = "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4";
const char* const kWsdlEvento = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4";

// One eventoCTe on its own, no batch; its Id carries the sequence in three digits.
const TspdNFe::TLeiauteEvento kLeiauteEventoCTe{
    kNsCTe, "4.00", "eventoCTe", nullptr, "chCTe", 3, 999, nullptr, "versaoEvento", "retEventoCTe", "procEventoCTe"};

// The values fill TFamiliaDFe by position, and nearly all are plain strings, so two of them
// swapped would still compile: keep the order of the struct.
const TFamiliaDFe kCTe{"CT-e", kNsCTe, "CTe", "infCte", 3, "4.00", "retCTe", "retConsSitCTe", "protCTe", "chCTe",
                      "cteProc", "-cte"};
// The CT-e OS: its own root, reply and proc; its file is named like a CT-e's.
const TFamiliaDFe kCTeOS{"CT-e OS", kNsCTe, "CTeOS", "infCte", 3, "4.00", "retCTeOS", "retConsSitCTe", "protCTe", "chCTe",
                        "cteOSProc", "-cte"};

// Text the reader refuses has no root and gives false; it then goes on as a CT-e, and
// MensagemSincrona raises the error for it.
bool ehCTeOS(const QString& xml)
{
    const TXmlLido lido = LeXmlSeguro(xml.toUtf8());
    return EhElemento(lido.raiz(), "CTeOS", kNsCTe);
}

// The family of a reply by the model its key names (a query answers both).
const TFamiliaDFe& familiaDaResposta(const QByteArray& retorno)
{
    static const QRegularExpression chave(QStringLiteral("<chCTe>([0-9]{44})</chCTe>"));
    // In the key, the state (2 digits), year and month (4) and CNPJ (14) take the first 20 digits,
    // so the model is at positions 20 and 21: 67 for a CT-e OS. A reply with no such key captures
    // an empty text and falls to kCTe.
    return chave.match(QString::fromUtf8(retorno)).captured(1).mid(20, 2) == QLatin1String("67") ? kCTeOS : kCTe;
}

}  // namespace

TspdCTe::TspdCTe() = default;
TspdCTe::~TspdCTe() = default;

TspdNFe& TspdCTe::motor() { return MotorDFe(motor_, *this); }

// The path of every service here, events included. The address is looked up on each call, so a
// changed state, environment, mode or table file counts from the next one.
QString TspdCTe::chamar(const QString& servico, const char* wsdl, const char* operacao, const QByteArray& mensagem)
{
    const QString url = EnderecoDFe(*this, kServidoresCTe, QStringLiteral("servidores_cte.txt"), servico);
    return motor().chamarServico(url, wsdl, operacao, mensagem, QByteArrayLiteral("cteDadosMsg"));
}

// The folder of the signed copies as well as of the finished files. A query that completes an
// earlier sending has to find the same folder here.
QString TspdCTe::DiretorioXmlTomadorServico() const
{
    if (!DiretorioXml.trimmed().isEmpty()) return DiretorioXml;
    return platform::files::SubpastaTrabalho(QStringLiteral("CTe/XmlTomador"));
}

QString TspdCTe::GerarXMLporTX2(const QString& aTx2) { return QString::fromUtf8(ConverterTx2CTeParaXml(aTx2)); }

QString TspdCTe::AssinarCT(const QString& aXML)
{
    // Issued offline (EPEC, FS-DA), the CT-e's QR code carries its key signed as well.
    const TAssinadorNFe& assinador = motor().assinador();
    // The QR code is completed before infCte is signed, so no edit follows the signature. Codes 4
    // (EPEC) and 5 (FS-DA) are the emission types that get the key's signature there.
    return QString::fromUtf8(
        assinador.AssinarElemento(ComAssinaturaNoQrCode(aXML.toUtf8(), "qrCodCTe", "chCTe", {"4", "5"}, assinador), "infCte", kNsCTe));
}

QString TspdCTe::EnviarCTSincrono(const QString& aXML)
{
    const bool os = ehCTeOS(aXML);
    // Checks the document and stores its copy before anything goes out; an exception here means
    // that no call was made.
    const QByteArray mensagem = MensagemSincrona(os ? kCTeOS : kCTe, aXML, DiretorioXmlTomadorServico(), enviados_);
    erroXml_.clear();
    const QString resposta = os ? chamar(QStringLiteral("CTeRecepcaoOS"), kWsdlRecepcaoOS, "cteRecepcaoOS", mensagem)
                                : chamar(QStringLiteral("CTeRecepcaoSinc"), kWsdlRecepcaoSinc, "cteRecepcao", mensagem);
    // A proc file that cannot be written raises nothing, because the service has already answered:
    // the reply is still returned and the failure is left in erroXml_.
    gravarCteProc(resposta.toUtf8());
    return resposta;
}

QString TspdCTe::ConsultarCT(const QString& aChave)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]{44}$"));
    const QString chave = aChave.trimmed();
    // Once only 44 digits can pass, the key goes into the XML below without escaping.
    if (!forma.match(chave).hasMatch()) throw EFiscal(QStringLiteral("Chave de acesso inválida: \"%1\".").arg(aChave));
    const QByteArray mensagem = QByteArray("<consSitCTe xmlns=\"") + kNsCTe + "\" versao=\"4.00\"><tpAmb>" +
                                QByteArray::number(static_cast<int>(Ambiente())) +
                                "</tpAmb><xServ>CONSULTAR</xServ><chCTe>" + chave.toLatin1() + "</chCTe></consSitCTe>";
    erroXml_.clear();
    const QString resposta = chamar(QStringLiteral("CTeConsulta"), kWsdlConsulta, "cteConsultaCT", mensagem);
    // A CT-e and a CT-e OS are both answered with retConsSitCTe, so the root does not tell them
    // apart; the family is taken from the key in the reply.
    gravarCteProc(resposta.toUtf8());
    return resposta;
}

// Sends the state's code in the body, next to the environment. No document is involved, so neither
// the stored copies nor erroXml_ are touched.
QString TspdCTe::StatusDoServico()
{
    const QByteArray mensagem = QByteArray("<consStatServCTe xmlns=\"") + kNsCTe + "\" versao=\"4.00\"><tpAmb>" +
                                QByteArray::number(static_cast<int>(Ambiente())) +
                                "</tpAmb><cUF>" + QByteArray::number(CodigoUF(UF)) +
                                "</cUF><xServ>STATUS</xServ></consStatServCTe>";
    return chamar(QStringLiteral("CTeStatusServico"), kWsdlStatus, "cteStatusServicoCT", mensagem);
}

QString TspdCTe::CancelarCTEvento(const QString& aChave, const QString& aNumProtocolo, const QString& aSequenciaEvento,
                                  const QString& aDataHoraEvento, const QString& aJustificativa)
{
    static const QRegularExpression protocolo(QStringLiteral("^[0-9]{15}$"));
    if (!protocolo.match(aNumProtocolo.trimmed()).hasMatch())
        throw EFiscal(QStringLiteral("Protocolo de autorização inválido: \"%1\".").arg(aNumProtocolo));
    // The layout takes no line break and no leading or trailing blank.
    const QString justificativa = aJustificativa.simplified();
    // Measured after simplified(), which trims the ends and turns each run of blanks or line
    // breaks into one space: " Erro  de emissão " counts as "Erro de emissão", 15 characters, and
    // just passes.
    if (justificativa.size() < 15 || justificativa.size() > 255)
        throw EFiscal(QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres."));
    bool ok = false;
    TspdNFe::TEventoNFe e;
    e.nSeqEvento = aSequenciaEvento.trimmed().toInt(&ok);
    if (!ok) throw EFiscal(QStringLiteral("Sequência do evento inválida: \"%1\".").arg(aSequenciaEvento));
    // The event structure is the NF-e's, so the CT-e's key travels in chNFe; kLeiauteEventoCTe
    // gives the engine the chCTe name for it.
    e.chNFe = aChave.trimmed();
    e.tpEvento = QStringLiteral("110111");
    e.dhEvento = aDataHoraEvento;
    e.grupoDetEvento = QStringLiteral("evCancCTe");
    e.detEvento = {{QStringLiteral("descEvento"), QStringLiteral("Cancelamento")},
                   {QStringLiteral("nProt"), aNumProtocolo.trimmed()},
                   {QStringLiteral("xJust"), justificativa}};
    erroXml_.clear();
    // The engine prepares the event and hands the finished message to this function, which sends
    // it to the CT-e's own service. Inside, chamar goes through motor() again and copies the
    // settings into the engine already at work, so they must not change meanwhile.
    const TspdNFe::TResultadoEvento r = motor().EnviarEvento(e, kLeiauteEventoCTe, [this](const QByteArray& mensagem) {
        return chamar(QStringLiteral("CTeRecepcaoEvento"), kWsdlEvento, "cteRecepcaoEvento", mensagem);
    });
    // Only an event for which the engine returned a proc text gets a file. Its name has the key
    // but not the sequence, so a later one for the same CT-e replaces it. A failed write goes to
    // erroXml_ and the reply is still returned.
    if (!r.procEventoNFe.isEmpty()) {
        const QString pasta = DiretorioXmlTomadorServico();
        QDir().mkpath(pasta);
        QSaveFile f(QDir(pasta).filePath(e.chNFe + QStringLiteral("-caneve.xml")));
        const QByteArray xml = r.procEventoNFe.toUtf8();
        if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit())
            erroXml_ = QStringLiteral("Não foi possível gravar o XML do cancelamento do CT-e %1 em %2.").arg(e.chNFe, pasta);
    }
    return r.retEnvEvento;
}

void TspdCTe::gravarCteProc(const QByteArray& retorno)
{
    const QString erro = GravarProcDaResposta(familiaDaResposta(retorno), retorno, DiretorioXmlTomadorServico(), enviados_);
    // Only a failure is stored; a success does not wipe an older message. That is why the sending
    // and the query clear erroXml_ before they call the service.
    if (!erro.isEmpty()) erroXml_ = erro;
}

}  // namespace platform::fiscal
