// The voiding of a range of NF-e numbers (inutNFe 4.00 at NFeInutilizacao4) and the EPEC of
// a note issued in contingency (event 110140 at the national environment).

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeituraXml.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <libxml/tree.h>

namespace platform::fiscal {
namespace {

const char* const kNs = "http://www.portalfiscal.inf.br/nfe";
const char* const kWsdlInutilizacao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4";

// Accepts "0" or digits without a leading zero, up to maxDigitos of them. With a maximum of 3,
// "890" passes, while "007", "1000" and the empty string fail.
bool numeroSemZeros(const QString& s, int maxDigitos)
{
    static const QRegularExpression re(QStringLiteral("^(0|[1-9][0-9]*)$"));
    return !s.isEmpty() && s.size() <= maxDigitos && re.match(s).hasMatch();
}

// Drops the punctuation of a formatted CNPJ. The length is left to the caller to check.
QString soDigitos(const QString& s) { return QString(s).remove(QRegularExpression(QStringLiteral("[^0-9]"))); }

xmlNodePtr filho(xmlNodePtr pai, const char* nome) { return FilhoElemento(pai, nome, kNs); }
QString texto(xmlNodePtr pai, const char* nome) { return TextoElemento(filho(pai, nome)); }

}  // namespace

// The unnamed first argument is ignored, as the state comes from the component's UF. Each argument
// is normalised and checked before the message is built, so a bad one raises EFiscal before
// anything is signed or sent.
QString TspdNFe::InutilizarNF(const QString&, const QString& aAno, const QString& aCNPJ, const QString& aModelo,
                              const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                              const QString& aJustificativa)
{
    static const QRegularExpression ano(QStringLiteral("^[0-9]{2}$"));
    // A four-digit year keeps its last two digits ("2024" gives "24") and a single digit is padded
    // ("5" gives "05").
    const QString a = aAno.trimmed().right(2).rightJustified(2, QLatin1Char('0'));
    if (!ano.match(a).hasMatch()) throw EFiscal(QStringLiteral("Ano da inutilização inválido: \"%1\".").arg(aAno));
    const QString cnpj = soDigitos(aCNPJ);
    if (cnpj.size() != 14) throw EFiscal(QStringLiteral("CNPJ do emitente inválido para a inutilização."));
    const QString modelo = aModelo.trimmed();
    if (modelo != QLatin1String("55") && modelo != QLatin1String("65"))
        throw EFiscal(QStringLiteral("Modelo inválido para a inutilização: \"%1\".").arg(aModelo));
    // The layout writes numbers without leading zeros.
    const auto numero = [](const QString& s) {
        // Parsing drops the zeros, so "007" becomes "7". Text that does not parse is kept as it
        // came and fails numeroSemZeros below, as does a negative number because of its sign.
        bool ok = false;
        const qlonglong n = s.trimmed().toLongLong(&ok);
        return ok ? QString::number(n) : s.trimmed();
    };
    const QString serie = numero(aSerie), ini = numero(aNFIni), fin = numero(aNFFin);
    if (!numeroSemZeros(serie, 3)) throw EFiscal(QStringLiteral("Série inválida para a inutilização: \"%1\".").arg(aSerie));
    // Zero is accepted as a series but not as a note number, hence the two extra tests.
    if (!numeroSemZeros(ini, 9) || ini == QLatin1String("0") || !numeroSemZeros(fin, 9) || fin == QLatin1String("0"))
        throw EFiscal(QStringLiteral("Faixa de numeração inválida: %1 a %2.").arg(aNFIni, aNFFin));
    // Compared as numbers, since as text "10" would sort before "9". Equal ends are accepted and
    // void a single number.
    if (fin.toLongLong() < ini.toLongLong())
        throw EFiscal(QStringLiteral("O número inicial (%1) é maior que o final (%2).").arg(ini, fin));
    // Runs of blanks are collapsed first, so padding with spaces cannot reach the 15-character
    // minimum.
    const QString justificativa = aJustificativa.simplified();
    if (justificativa.size() < 15 || justificativa.size() > 255)
        throw EFiscal(QStringLiteral("A justificativa da inutilização deve ter de 15 a 255 caracteres."));

    const QString cUF = QString::number(CodigoUF(UF)).rightJustified(2, QLatin1Char('0'));
    // The Id has fixed widths, unlike the elements below: series 1 and range 10 to 20 enter it as
    // "001", "000000010" and "000000020", but go out as 1, 10 and 20 in their own elements. Both
    // forms must come from the same variables to agree.
    const QByteArray id = ("ID" + cUF + a + cnpj + modelo + serie.rightJustified(3, QLatin1Char('0')) +
                           ini.rightJustified(9, QLatin1Char('0')) + fin.rightJustified(9, QLatin1Char('0')))
                              .toLatin1();
    // The justification is the one free text here, so it is escaped. That happens after the length
    // check, which therefore counts "&" as one character and not as the five of its entity.
    const QByteArray xml =
        QByteArray("<inutNFe xmlns=\"") + kNs + "\" versao=\"4.00\"><infInut Id=\"" + id + "\"><tpAmb>" +
        QByteArray::number(static_cast<int>(Ambiente())) + "</tpAmb><xServ>INUTILIZAR</xServ><cUF>" + cUF.toLatin1() +
        "</cUF><ano>" + a.toLatin1() + "</ano><CNPJ>" + cnpj.toLatin1() + "</CNPJ><mod>" + modelo.toLatin1() +
        "</mod><serie>" + serie.toLatin1() + "</serie><nNFIni>" + ini.toLatin1() + "</nNFIni><nNFFin>" + fin.toLatin1() +
        "</nNFFin><xJust>" + justificativa.toHtmlEscaped().toUtf8() + "</xJust></infInut></inutNFe>";
    // The signing comes before the declaration is cut off. The declaration lies outside infInut,
    // so removing it leaves the signed element's content untouched.
    QByteArray mensagem = assinador().AssinarElemento(xml, "infInut", kNs);
    // The service takes the message without its XML declaration.
    if (mensagem.startsWith("<?xml")) mensagem = mensagem.mid(mensagem.indexOf("?>") + 2);
    return chamarServicoNFe(QStringLiteral("NfeInutilizacao"), kWsdlInutilizacao, "nfeInutilizacaoNF", mensagem);
}

// Takes the event's data from the note's own XML, so the two cannot disagree; the caller adds just
// the event's time and zone. An unreadable or unsuitable note raises EFiscal before EnviarEvento
// is called.
TspdNFe::TResultadoEvento TspdNFe::EnviarEPEC(const QString& aXmlNota, const QString& aDataHoraEvento,
                                              const QString& aFusoHorario)
{
    const TXmlLido lido = LeXmlSeguro(aXmlNota.toUtf8());
    xmlNodePtr raiz = lido.raiz();
    if (!raiz) throw EFiscal(QStringLiteral("XML da NF-e ilegível para o EPEC: %1").arg(lido.motivo()));
    // The note may be the root itself or a direct child of a wrapping root; one nested deeper is
    // not looked for.
    xmlNodePtr nfe = EhElemento(raiz, "NFe", kNs) ? raiz : filho(raiz, "NFe");
    xmlNodePtr inf = filho(nfe, "infNFe");
    if (!inf) throw EFiscal(QStringLiteral("O XML dado não traz uma NF-e (infNFe) para o EPEC."));
    // xmlGetProp hands over a copy that must be freed here. Skipping three characters drops the
    // "NFe" prefix of the Id and leaves the key.
    xmlChar* idp = xmlGetProp(inf, BAD_CAST "Id");
    const QString chave = QString::fromUtf8(reinterpret_cast<const char*>(idp)).mid(3);
    xmlFree(idp);
    xmlNodePtr ide = filho(inf, "ide");
    // The emission form is also a digit of the access key, so it cannot be changed at this point;
    // a note issued in another form is refused.
    if (texto(ide, "tpEmis") != QLatin1String("4"))
        throw EFiscal(QStringLiteral("A NF-e %1 não foi emitida em contingência EPEC (tpEmis 4).").arg(chave));
    xmlNodePtr emitente = filho(inf, "emit");
    xmlNodePtr dest = filho(inf, "dest");
    xmlNodePtr tot = filho(filho(inf, "total"), "ICMSTot");
    if (!dest || !tot) throw EFiscal(QStringLiteral("A NF-e %1 não traz destinatário e totais para o EPEC.").arg(chave));
    const auto campo = [](const char* nome, const QString& valor) {
        return "<" + QByteArray(nome) + ">" + valor.toHtmlEscaped().toUtf8() + "</" + QByteArray(nome) + ">";
    };
    // The pieces are appended in the sequence the event's layout fixes, with UF ahead of the
    // recipient's identification.
    QByteArray destino = campo("UF", texto(filho(dest, "enderDest"), "UF"));
    // Exactly one identification is written: the CNPJ if present, then the CPF, otherwise
    // idEstrangeiro, even when its value is empty.
    if (!texto(dest, "CNPJ").isEmpty()) destino += campo("CNPJ", texto(dest, "CNPJ"));
    else if (!texto(dest, "CPF").isEmpty()) destino += campo("CPF", texto(dest, "CPF"));
    else destino += campo("idEstrangeiro", texto(dest, "idEstrangeiro"));
    if (!texto(dest, "IE").isEmpty()) destino += campo("IE", texto(dest, "IE"));
    destino += campo("vNF", texto(tot, "vNF")) + campo("vICMS", texto(tot, "vICMS")) + campo("vST", texto(tot, "vST"));

    TEventoNFe e;
    e.chNFe = chave;
    e.tpEvento = QStringLiteral("110140");
    e.nSeqEvento = 1;
    e.dhEvento = aDataHoraEvento;
    e.fusoHorario = aFusoHorario;
    // The national environment receives this event, so its code 91 goes here with the flag below.
    // The issuer's state appears separately as cOrgaoAutor, read from the note's cUF.
    e.cOrgao = QStringLiteral("91");
    e.ambienteNacional = true;
    // These pairs hold flat values in layout order. The recipient's group has children of its own
    // and so travels as ready-made XML in detEventoXml.
    e.detEvento = {{QStringLiteral("descEvento"), QStringLiteral("EPEC")},
                   {QStringLiteral("cOrgaoAutor"), texto(ide, "cUF")},
                   {QStringLiteral("tpAutor"), QStringLiteral("1")},
                   {QStringLiteral("verAplic"), QStringLiteral("NORVA-1.0")},
                   {QStringLiteral("dhEmi"), texto(ide, "dhEmi")},
                   {QStringLiteral("tpNF"), texto(ide, "tpNF")},
                   {QStringLiteral("IE"), texto(emitente, "IE")}};
    e.detEventoXml = "<dest>" + destino + "</dest>";
    const TResultadoEvento r = EnviarEvento(e);
    // Without a procEventoNFe there is nothing to store, and the result still goes back to the
    // caller, who has to inspect it.
    if (!r.procEventoNFe.isEmpty()) {
        const QString pasta = DiretorioXmlDestinatario();
        QDir().mkpath(pasta);
        // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file
        // intact. The event has already been sent by now: an exception here reports a storage
        // failure, not a refusal.
        QSaveFile f(QDir(pasta).filePath(chave + QStringLiteral("-epec.xml")));
        if (!f.open(QIODevice::WriteOnly) || f.write(r.procEventoNFe.toUtf8()) < 0 || !f.commit())
            throw EFiscal(QStringLiteral("Não foi possível gravar o XML do EPEC em %1.").arg(pasta));
    }
    return r;
}

}  // namespace platform::fiscal
