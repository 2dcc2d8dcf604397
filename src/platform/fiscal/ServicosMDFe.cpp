// The MDF-e 3.00 services: conversion and signature of one manifest, its synchronous reception
// (MDFeRecepcaoSinc, the XML gzip-compressed and Base64 in mdfeDadosMsg), the cancellation,
// closing and driver inclusion events (MDFeRecepcaoEvento), the situation query (MDFeConsulta) and the service status
// (MDFeStatusServico), over the NF-e's engine like the CT-e's, and the mdfeProc file of each
// manifest that reached a final protocol.

#include "platform/fiscal/ServicosMDFe.h"

#include "platform/files/PastaTrabalho.h"
#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/LeiauteMDFe.h"
#include "platform/fiscal/RecepcaoSincrona.h"
#include "platform/fiscal/SuplementoDFe.h"

#include <QRegularExpression>

namespace platform::fiscal {

// The compiled-in address table, read when the component names no table file. Without extern this
// const would be private to its source file and would need a value here.
extern const char* const kServidoresMDFe;

namespace {

// Passed to the engine as the service's name, each with its operation; the address itself is
// looked up in the table by chamar.
const char* const kWsdlRecepcaoSinc = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc";
const char* const kWsdlEvento = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento";
const char* const kWsdlConsulta = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsulta";
const char* const kWsdlStatus = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico";

// Filled by position in the order of TFamiliaDFe. The 4 is the length of "MDFe" before the key in
// the Id: 48 characters in all, 44 of them the key.
const TFamiliaDFe kMDFe{"MDF-e", kNsMDFe, "MDFe", "infMDFe", 4, "3.00", "retMDFe", "retConsSitMDFe", "protMDFe", "chMDFe",
                        "mdfeProc", "-mdfe"};

// True for exactly n digits. A blank counts in the length and fails, so callers strip the text
// first; those that go on to build XML rely on this to insert the value without escaping.
bool digitos(const QString& s, int n)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]+$"));
    return s.size() == n && re.match(s).hasMatch();
}

// Checks the form alone, not the key's check digit. Go on with the returned text, since the
// argument may still have blanks around it.
QString chaveValida(const QString& aChave)
{
    const QString chave = aChave.trimmed();
    if (!digitos(chave, 44)) throw EFiscal(QStringLiteral("Chave de acesso inválida: \"%1\".").arg(aChave));
    return chave;
}

QByteArray protocoloValido(const QString& aNumProtocolo)
{
    if (!digitos(aNumProtocolo.trimmed(), 15))
        throw EFiscal(QStringLiteral("Protocolo de autorização inválido: \"%1\".").arg(aNumProtocolo));
    return aNumProtocolo.trimmed().toLatin1();
}

// A manifest issued in contingency (tpEmis 2) carries in its QR code the signature of its key
// by the issuer's certificate; a normal one does not.
QByteArray comQrCodeContingencia(const QByteArray& xml, const TAssinadorNFe& assinador)
{
    return ComAssinaturaNoQrCode(xml, "qrCodMDFe", "chMDFe", {"2"}, assinador);
}

// The length check comes first because it makes cpf[0] valid to read. Eleven equal digits are
// refused by hand, as they satisfy the arithmetic: for all ones the first sum is 54, and 540 % 11
// gives 1 again.
bool cpfValido(const QString& cpf)
{
    if (!digitos(cpf, 11) || cpf == QString(11, cpf[0])) return false;
    // n is both the position of the check digit and the count of digits before it, weighted from n
    // + 1 down to 2. For 123456789 the first sum is 210 and 2100 % 11 is 10, which the last % 10
    // makes 0. With that 0 added, the second sum is 255 and 2550 % 11 is 9, so the number ends in
    // 09.
    for (int n : {9, 10}) {
        int soma = 0;
        for (int i = 0; i < n; ++i) soma += cpf[i].digitValue() * (n + 1 - i);
        const int dv = (soma * 10) % 11 % 10;
        if (dv != cpf[n].digitValue()) return false;
    }
    return true;
}

}  // namespace

QString ConverterTx2ParaXmlMDFe(const QString& aTx2) { return QString::fromUtf8(ConverterTx2MDFeParaXml(aTx2)); }

// Signs without the component's engine, which a const component cannot create: the certificate is
// read from its file on each call. The member function of the same name uses the engine's signer
// instead; the steps after that are the same in both, so change them together.
QString AssinarMDFe(const TspdMDFe& componente, const QString& aXML)
{
    // Refuses an expired certificate before its key is read.
    componente.CarregarCertificado();
    const TAssinadorNFe assinador(LerCertificadoPem(componente.CaminhoCertificado, componente.SenhaCertificado));
    return QString::fromUtf8(assinador.AssinarElemento(comQrCodeContingencia(aXML.toUtf8(), assinador), "infMDFe", kNsMDFe));
}

TspdMDFe::TspdMDFe() = default;
TspdMDFe::~TspdMDFe() = default;

TspdNFe& TspdMDFe::motor() { return MotorDFe(motor_, *this); }

// Every service and event of the manifest goes out here. The table is consulted on each call, so
// changed settings take effect at the next one.
QString TspdMDFe::chamar(const QString& servico, const char* wsdl, const char* operacao, const QByteArray& mensagem)
{
    const QString url = EnderecoDFe(*this, kServidoresMDFe, QStringLiteral("servidores_mdfe.txt"), servico);
    return motor().chamarServico(url, wsdl, operacao, mensagem, QByteArrayLiteral("mdfeDadosMsg"));
}

// Receives the signed copies and the mdfeProc files alike. Changing the folder between a sending
// and its later query separates the two.
QString TspdMDFe::DiretorioXmlDestinatario() const
{
    if (!DiretorioXml.trimmed().isEmpty()) return DiretorioXml;
    return platform::files::SubpastaTrabalho(QStringLiteral("MDFe/XmlDestinatario"));
}

QString TspdMDFe::ConverterTx2ParaXml(const QString& aTx2) { return ConverterTx2ParaXmlMDFe(aTx2); }

QString TspdMDFe::AssinarMDFe(const QString& aXML)
{
    const TAssinadorNFe& assinador = motor().assinador();
    // The QR code comes first and the signature of infMDFe last, so that nothing edits the
    // document once it is signed.
    return QString::fromUtf8(assinador.AssinarElemento(comQrCodeContingencia(aXML.toUtf8(), assinador), "infMDFe", kNsMDFe));
}

QString TspdMDFe::EnviarMDFeSincrono(const QString& aXML)
{
    // Raises before any call if the manifest is of another kind, has no key or signature, or
    // cannot be kept on disk.
    const QByteArray mensagem = MensagemSincrona(kMDFe, aXML, DiretorioXmlDestinatario(), enviados_);
    erroXml_.clear();
    const QString resposta = chamar(QStringLiteral("MDFeRecepcaoSinc"), kWsdlRecepcaoSinc, "mdfeRecepcao", mensagem);
    // A failure to write the file does not raise: the service has already answered, so its reply
    // is returned and the error waits in erroXml_.
    gravarMdfeProc(resposta.toUtf8());
    return resposta;
}

QString TspdMDFe::ConsultarMDFe(const QString& aChave)
{
    const QString chave = chaveValida(aChave);
    const QByteArray mensagem = QByteArray("<consSitMDFe xmlns=\"") + kNsMDFe + "\" versao=\"3.00\"><tpAmb>" +
                                QByteArray::number(static_cast<int>(Ambiente())) +
                                "</tpAmb><xServ>CONSULTAR</xServ><chMDFe>" + chave.toLatin1() + "</chMDFe></consSitMDFe>";
    erroXml_.clear();
    const QString resposta = chamar(QStringLiteral("MDFeConsulta"), kWsdlConsulta, "mdfeConsultaMDF", mensagem);
    // The query's reply takes the same path as the sending's. If it brings a final protocol, the
    // proc can still be made for a manifest whose first reply never arrived.
    gravarMdfeProc(resposta.toUtf8());
    return resposta;
}

// Unlike the CT-e's status request, this one carries no state code; the state only takes part in
// choosing the address.
QString TspdMDFe::StatusDoServicoMDFe()
{
    const QByteArray mensagem = QByteArray("<consStatServMDFe xmlns=\"") + kNsMDFe + "\" versao=\"3.00\"><tpAmb>" +
                                QByteArray::number(static_cast<int>(Ambiente())) +
                                "</tpAmb><xServ>STATUS</xServ></consStatServMDFe>";
    return chamar(QStringLiteral("MDFeStatusServico"), kWsdlStatus, "mdfeStatusServicoMDF", mensagem);
}

QString TspdMDFe::CancelarMDFe(const QString& aChave, const QString& aNumProtocolo, const QString& aFusoHorario,
                               int aSequenciaEvento, const QString& aDataHoraEvento, const QString& aJustificativa)
{
    const QString chave = chaveValida(aChave);
    const QByteArray protocolo = protocoloValido(aNumProtocolo);
    // The layout takes no line break and no leading or trailing blank.
    const QString justificativa = aJustificativa.simplified();
    // The limits apply to the text before escaping: an ampersand counts as one character here,
    // though it goes out as five.
    if (justificativa.size() < 15 || justificativa.size() > 255)
        throw EFiscal(QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres."));
    return evento(chave, QStringLiteral("110111"), aSequenciaEvento, aDataHoraEvento, aFusoHorario,
                  "<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>" + protocolo + "</nProt><xJust>" +
                      justificativa.toHtmlEscaped().toUtf8() + "</xJust></evCancMDFe>");
}

QString TspdMDFe::EncerrarMDFe(const QString& aChave, const QString& aNumProtocolo, const QString& aIndEncPorTerceiro,
                               const QString& aFusoHorario, const QString& aCodigoMunicipio, const QString& aCodigoUF,
                               const QString& aDataEncerramento, int aSequenciaEvento, const QString& aDataHoraEvento)
{
    const QString chave = chaveValida(aChave);
    const QByteArray protocolo = protocoloValido(aNumProtocolo);
    static const QRegularExpression data(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString dtEnc = aDataEncerramento.trimmed();
    if (!data.match(dtEnc).hasMatch())
        throw EFiscal(QStringLiteral("Data do encerramento inválida: \"%1\".").arg(aDataEncerramento));
    // Pads a single digit, "5" to "05", but does not cut a longer text: "355" stays as it is and
    // fails the two-digit check below.
    const QString uf = aCodigoUF.trimmed().rightJustified(2, QLatin1Char('0'));
    const QString municipio = aCodigoMunicipio.trimmed();
    if (!digitos(uf, 2)) throw EFiscal(QStringLiteral("UF do encerramento inválida: \"%1\".").arg(aCodigoUF));
    if (!digitos(municipio, 7))
        throw EFiscal(QStringLiteral("Município do encerramento inválido: \"%1\".").arg(aCodigoMunicipio));
    const QString terceiro = aIndEncPorTerceiro.trimmed();
    // Blank and "1" are the only answers accepted. Blank leaves the indEncPorTerceiro element out
    // of the event altogether instead of sending it empty.
    if (!terceiro.isEmpty() && terceiro != QLatin1String("1"))
        throw EFiscal(QStringLiteral("Indicador de encerramento por terceiro inválido: \"%1\".").arg(aIndEncPorTerceiro));
    return evento(chave, QStringLiteral("110112"), aSequenciaEvento, aDataHoraEvento, aFusoHorario,
                  "<evEncMDFe><descEvento>Encerramento</descEvento><nProt>" + protocolo + "</nProt><dtEnc>" +
                      dtEnc.toLatin1() + "</dtEnc><cUF>" + uf.toLatin1() + "</cUF><cMun>" + municipio.toLatin1() +
                      "</cMun>" + (terceiro.isEmpty() ? QByteArray() : "<indEncPorTerceiro>1</indEncPorTerceiro>") +
                      "</evEncMDFe>");
}

QString TspdMDFe::IncluirCondutorMDFe(const QString& aChave, const QString& aNumProtocolo, const QString& aFusoHorario,
                                      int aSequenciaEvento, const QString& aDataHoraEvento, const QString& aNomeCondutor,
                                      const QString& aCPFCondutor)
{
    const QString chave = chaveValida(aChave);
    // The layout's event names no protocol, but only an authorised manifest takes a driver.
    protocoloValido(aNumProtocolo);
    const QString nome = aNomeCondutor.simplified();
    if (nome.size() < 2 || nome.size() > 60)
        throw EFiscal(QStringLiteral("O nome do condutor deve ter de 2 a 60 caracteres: \"%1\".").arg(aNomeCondutor));
    // Takes off the usual mask, so "123.456.789-09" becomes "12345678909". Any other character
    // stays in and makes cpfValido refuse the number.
    const QString cpf = QString(aCPFCondutor).remove(QRegularExpression(QStringLiteral("[.\\-\\s]")));
    if (!cpfValido(cpf)) throw EFiscal(QStringLiteral("CPF do condutor inválido: \"%1\".").arg(aCPFCondutor));
    return evento(chave, QStringLiteral("110114"), aSequenciaEvento, aDataHoraEvento, aFusoHorario,
                  "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor><xNome>" + nome.toHtmlEscaped().toUtf8() + "</xNome><CPF>" + cpf.toLatin1() +
                      "</CPF></condutor></evIncCondutorMDFe>");
}

// The common end of the cancellation, closing and driver events: wraps `detalhe` in the event,
// signs it and sends it. `chave` must already be validated and `detalhe` must be finished XML with
// its free text escaped, because both are inserted as they come. The service's reply is returned
// without writing a file or touching erroXml_.
QString TspdMDFe::evento(const QString& chave, const QString& tpEvento, int nSeq, const QString& dhEvento,
                         const QString& fuso, const QByteArray& detalhe)
{
    // The upper limit follows from the Id below, which has two digits for the sequence.
    if (nSeq < 1 || nSeq > 99) throw EFiscal(QStringLiteral("Sequência do evento inválida: %1.").arg(nSeq));
    static const QRegularExpression data(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}([-+]\\d{2}:\\d{2})?$"));
    static const QRegularExpression zona(QStringLiteral("^[-+]\\d{2}:\\d{2}$"));
    const auto m = data.match(dhEvento.trimmed());
    if (!m.hasMatch()) throw EFiscal(QStringLiteral("Data e hora do evento inválida: \"%1\".").arg(dhEvento));
    QString quando = dhEvento.trimmed();
    // The offset is optional in the date's pattern. A time ending in T08:30:00 with `fuso`
    // "-03:00" becomes T08:30:00-03:00; one that already has its offset keeps it, and `fuso` is
    // then not even checked.
    if (m.captured(1).isEmpty()) {
        if (!zona.match(fuso.trimmed()).hasMatch())
            throw EFiscal(QStringLiteral("Fuso horário do evento inválido: \"%1\".").arg(fuso));
        quando += fuso.trimmed();
    }
    // Works on a copy, so the component may hold its CNPJ with punctuation; only the digits go
    // into the event.
    const QString cnpj = QString(CNPJ).remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (!digitos(cnpj, 14)) throw EFiscal(QStringLiteral("CNPJ do emitente inválido para o evento."));
    const QByteArray seq = QByteArray::number(nSeq);
    // "ID", the 6-digit event type, the key and the sequence make 54 characters. Sequence 1 is
    // padded to "01" here only; nSeqEvento carries the plain "1".
    const QByteArray id = "ID" + tpEvento.toLatin1() + chave.toLatin1() + seq.rightJustified(2, '0');
    // cOrgao is taken from the key, whose first two digits are the issuer's state code, and not
    // from the component's UF.
    const QByteArray xml = QByteArray("<eventoMDFe xmlns=\"") + kNsMDFe + "\" versao=\"3.00\"><infEvento Id=\"" + id +
                           "\"><cOrgao>" + chave.left(2).toLatin1() + "</cOrgao><tpAmb>" +
                           QByteArray::number(static_cast<int>(Ambiente())) + "</tpAmb><CNPJ>" + cnpj.toLatin1() +
                           "</CNPJ><chMDFe>" + chave.toLatin1() + "</chMDFe><dhEvento>" + quando.toLatin1() +
                           "</dhEvento><tpEvento>" + tpEvento.toLatin1() + "</tpEvento><nSeqEvento>" + seq +
                           "</nSeqEvento><detEvento versaoEvento=\"3.00\">" + detalhe +
                           "</detEvento></infEvento></eventoMDFe>";
    // The signature covers infEvento, so all its content must be in place by now. What follows
    // removes only text outside the root element and leaves the signed part intact.
    QByteArray assinado = motor().assinador().AssinarElemento(xml, "infEvento", kNsMDFe);
    // The service takes the message without its XML declaration.
    if (assinado.startsWith("<?xml")) assinado = assinado.mid(assinado.indexOf("?>") + 2);
    return chamar(QStringLiteral("MDFeRecepcaoEvento"), kWsdlEvento, "mdfeRecepcaoEvento", assinado.trimmed());
}

void TspdMDFe::gravarMdfeProc(const QByteArray& retorno)
{
    const QString erro = GravarProcDaResposta(kMDFe, retorno, DiretorioXmlDestinatario(), enviados_);
    // Leaves an earlier message alone on success; the sending and the query clear erroXml_ before
    // their call so that it speaks of the latest one.
    if (!erro.isEmpty()) erroXml_ = erro;
}

}  // namespace platform::fiscal
