// The NF-e batch send (NFeAutorizacao4, asynchronous) and its receipt query
// (NFeRetAutorizacao4), and the nfeProc file of each note that reached a final protocol.

#include "platform/files/PastaTrabalho.h"
#include "platform/fiscal/ArquivoProc.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeituraXml.h"
#include "platform/fiscal/TextoOriginalXml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace platform::fiscal {
namespace {

const char* const kNs = "http://www.portalfiscal.inf.br/nfe";
const char* const kWsdlAutorizacao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
const char* const kWsdlRetAutorizacao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4";

// Texts this engine built, or replies the transport has already read with its refusals.
struct Doc {
    TXmlLido lido;
    explicit Doc(const QByteArray& xml) : lido(LeXmlSeguro(xml)) {}
    xmlDocPtr doc() const { return lido.doc(); }
    xmlNodePtr raiz() const { return lido.raiz(); }
};

bool eh(xmlNodePtr n, const char* nome) { return EhElemento(n, nome, kNs); }
xmlNodePtr filho(xmlNodePtr pai, const char* nome) { return FilhoElemento(pai, nome, kNs); }
QString texto(xmlNodePtr n) { return TextoElemento(n); }

QByteArray despejo(xmlDocPtr doc, xmlNodePtr n)
{
    xmlBufferPtr b = xmlBufferCreate();
    xmlNodeDump(b, doc, n, 0, 0);
    const QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(b)), xmlBufferLength(b));
    xmlBufferFree(b);
    return r;
}


}  // namespace

QString TspdNFe::DiretorioXmlDestinatario() const
{
    if (!DiretorioXml.trimmed().isEmpty()) return DiretorioXml;
    // The module's own: a private folder, never a shared path others could plant files in.
    return platform::files::SubpastaTrabalho(QStringLiteral("NFe/XmlDestinatario"));
}

QString TspdNFe::EnviarNF(const QString& aNumLote, const QString& aLoteNotas)
{
    static const QRegularExpression loteValido(QStringLiteral("^[0-9]{1,15}$"));
    if (!loteValido.match(aNumLote).hasMatch())
        throw EFiscal(QStringLiteral("Número de lote inválido: \"%1\".").arg(aNumLote));
    const Doc doc(aLoteNotas.toUtf8());
    xmlNodePtr envi = doc.raiz();
    if (!eh(envi, "enviNFe")) throw EFiscal(QStringLiteral("O lote a enviar não é um lote de NF-e (enviNFe)."));
    if (xmlNodePtr idLote = filho(envi, "idLote")) xmlNodeSetContent(idLote, BAD_CAST aNumLote.toUtf8().constData());

    QHash<QString, QByteArray> notas;
    for (xmlNodePtr n = envi->children; n; n = n->next) {
        if (!eh(n, "NFe")) continue;
        xmlNodePtr inf = filho(n, "infNFe");
        xmlChar* id = inf ? xmlGetProp(inf, BAD_CAST "Id") : nullptr;
        const QString chave = QString::fromUtf8(reinterpret_cast<const char*>(id)).mid(3);
        xmlFree(id);
        bool assinada = false;
        for (xmlNodePtr c = n->children; c; c = c->next)
            assinada = assinada || (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST "Signature") == 0);
        if (chave.size() != 44) throw EFiscal(QStringLiteral("Uma NF-e do lote não tem chave de acesso."));
        if (!assinada) throw EFiscal(QStringLiteral("A NF-e %1 do lote não está assinada.").arg(chave));
        notas.insert(chave, despejo(doc.doc(), n));
    }
    if (notas.isEmpty()) throw EFiscal(QStringLiteral("O lote a enviar não tem NF-e."));
    // One note is answered at once (its protocol in the reply); several are processed
    // asynchronously and answered through the receipt.
    if (xmlNodePtr sinc = filho(envi, "indSinc"))
        xmlNodeSetContent(sinc, BAD_CAST(notas.size() == 1 ? "1" : "0"));

    const QByteArray mensagem = despejo(doc.doc(), envi);
    // Kept before the call, also on disk: a reply lost on the way (or a program stopped
    // before the receipt) still leaves each note's nfeProc to be built from what the
    // authority answers later, to the receipt or to the note's own query.
    const QString pasta = DiretorioXmlDestinatario();
    QDir().mkpath(pasta);
    for (auto it = notas.cbegin(); it != notas.cend(); ++it) {
        QSaveFile f(QDir(pasta).filePath(it.key() + QStringLiteral("-nfe-assinada.xml")));
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size() || !f.commit())
            throw EFiscal(QStringLiteral("Não foi possível guardar a NF-e assinada %1 em %2; o lote não foi enviado.")
                              .arg(it.key(), pasta));
        notasEnviadas_.insert(it.key(), it.value());
    }
    erroXml_.clear();
    const QString resposta =
        chamarServicoNFe(QStringLiteral("NfeAutorizacao"), kWsdlAutorizacao, "nfeAutorizacaoLote", mensagem);
    gravarNfeProc(resposta.toUtf8());
    return resposta;
}

QString TspdNFe::ConsultarRecibo(const QString& aNumRecibo)
{
    static const QRegularExpression reciboValido(QStringLiteral("^[0-9]{15}$"));
    const QString recibo = aNumRecibo.trimmed();
    if (!reciboValido.match(recibo).hasMatch())
        throw EFiscal(QStringLiteral("Número de recibo inválido: \"%1\".").arg(aNumRecibo));
    const QByteArray mensagem = QByteArray("<consReciNFe xmlns=\"") + kNs + "\" versao=\"4.00\"><tpAmb>" +
                                QByteArray::number(static_cast<int>(Ambiente())) + "</tpAmb><nRec>" + recibo.toLatin1() +
                                "</nRec></consReciNFe>";
    erroXml_.clear();
    const QString resposta =
        chamarServicoNFe(QStringLiteral("NfeRetAutorizacao"), kWsdlRetAutorizacao, "nfeRetAutorizacaoLote", mensagem);
    gravarNfeProc(resposta.toUtf8());
    return resposta;
}

void TspdNFe::gravarNfeProc(const QByteArray& retorno)
{
    const Doc doc(retorno);
    xmlNodePtr raiz = doc.raiz();
    // The protocols of a processed batch (its receipt, or a note answered at once), or of a
    // note's situation query.
    const bool lote = (eh(raiz, "retConsReciNFe") || eh(raiz, "retEnviNFe")) && texto(filho(raiz, "cStat")) == QLatin1String("104");
    if (!lote && !eh(raiz, "retConsSitNFe")) return;
    for (xmlNodePtr prot = raiz->children; prot; prot = prot->next) {
        if (!eh(prot, "protNFe")) continue;
        xmlNodePtr inf = filho(prot, "infProt");
        const QString chave = texto(filho(inf, "chNFe"));
        // A protocol without its number or date is no authorisation or denial to file.
        if (!ProtocoloFinal(texto(filho(inf, "cStat"))) || texto(filho(inf, "nProt")).isEmpty() ||
            texto(filho(inf, "dhRecbto")).isEmpty())
            continue;
        const QString pasta = DiretorioXmlDestinatario();
        if (GravarProc(notasEnviadas_, pasta, chave, QStringLiteral("-nfe-assinada"), QStringLiteral("-nfe"), "nfeProc", kNs,
                       TextoOriginal(retorno, doc.doc(), prot)) == ResultadoProc::FalhaGravacao)
            // The reply still reaches the caller; the signed note stays for a later query.
            erroXml_ = QStringLiteral("Não foi possível gravar o XML da NF-e %1 em %2.").arg(chave, pasta);
    }
}

}  // namespace platform::fiscal
