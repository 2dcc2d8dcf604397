/*
 * Adds the QR code group to a converted document and, for offline issue, the signature inside that
 * QR code. ComSuplementoDFe works on a parsed tree and serialises it again; ComAssinaturaNoQrCode
 * edits the text through regular expressions. The second needs the CDATA section the first writes,
 * so it has to run after it.
 */
#include "platform/fiscal/SuplementoDFe.h"

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/LeiauteNFe.h"
#include "platform/fiscal/LeituraXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::fiscal {

QByteArray ComSuplementoDFe(const QByteArray& xml, const TSuplementoDFe& s, const std::function<void(xmlNodePtr)>& ajustar)
{
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS),
        xmlFreeDoc);
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNodePtr inf = raiz ? FilhoElemento(raiz, s.elementoInf, s.ns) : nullptr;
    if (!inf)
        throw EFiscal(QStringLiteral("%1 convertido sem %2.").arg(QLatin1String(s.documento), QLatin1String(s.elementoInf)));
    // Runs before the Id, tpAmb and cUF are read, so whatever it changes in them reaches the QR
    // code.
    if (ajustar) ajustar(inf);
    xmlChar* id = xmlGetProp(inf, BAD_CAST "Id");
    // With the prefix "CTe", the first three bytes of the Id are dropped and the key remains.
    const QByteArray chave = QByteArray(reinterpret_cast<const char*>(id)).mid(int(std::strlen(s.prefixoId)));
    xmlFree(id);
    const QByteArray tpAmb = TextoElemento(FilhoElemento(FilhoElemento(inf, "ide", s.ns), "tpAmb", s.ns)).toUtf8();
    const QByteArray cUF = TextoElemento(FilhoElemento(FilhoElemento(inf, "ide", s.ns), "cUF", s.ns)).toUtf8();
    // A state's address gets its parameter here, "?chCTe=" for the prefix "CTe"; the fixed portal
    // is used as it stands, so it must already end where the key goes.
    const QByteArray portal = s.portalDoEstado ? (s.portalDoEstado(cUF, tpAmb) + QStringLiteral("?ch") +
                                                  QLatin1String(s.prefixoId) + QLatin1Char('='))
                                                     .toUtf8()
                                               : QByteArray(s.portal);
    const QByteArray qr = portal + chave + "&tpAmb=" + tpAmb;
    xmlNodePtr supl = xmlNewChild(raiz, raiz->ns, BAD_CAST s.suplementar, nullptr);
    xmlNodePtr q = xmlNewChild(supl, raiz->ns, BAD_CAST s.qrCode, nullptr);
    // CDATA keeps the "&" of "&tpAmb=" unescaped, and ComAssinaturaNoQrCode looks for this very
    // form.
    xmlAddChild(q, xmlNewCDataBlock(doc.get(), BAD_CAST qr.constData(), int(qr.size())));
    return TextoXml(doc.get());
}

QByteArray ComAssinaturaNoQrCode(const QByteArray& xml, const char* qrCode, const char* parametroChave,
                                 std::initializer_list<const char*> formasOffline, const TAssinadorNFe& assinador)
{
    static const QRegularExpression tpEmis(QStringLiteral("<tpEmis>\\s*([0-9])\\s*</tpEmis>"));
    QString texto = QString::fromUtf8(xml);
    const QString forma = tpEmis.match(texto).captured(1);
    // A document without a tpEmis leaves forma empty, which matches no listed digit, so it comes
    // back unchanged.
    if (std::none_of(formasOffline.begin(), formasOffline.end(), [&](const char* f) { return forma == QLatin1String(f); }))
        return xml;
    // Group 2 is the whole address inside the CDATA and group 3 the 44 digits of the key, the only
    // part that is signed.
    const QRegularExpression qr(QStringLiteral("(<%1>\\s*<!\\[CDATA\\[)([^\\]]*%2=([0-9]{44})[^\\]]*)(\\]\\]>)")
                                    .arg(QLatin1String(qrCode), QLatin1String(parametroChave)));
    const auto m = qr.match(texto);
    if (!m.hasMatch()) throw EFiscal(QStringLiteral("Documento em contingência sem o QR Code da chave (%1).").arg(QLatin1String(qrCode)));
    if (m.captured(2).contains(QLatin1String("&sign="))) return xml;
    const QByteArray assinatura = assinador.AssinarTexto(m.captured(3).toLatin1());
    // Only group 2 is replaced, by itself plus the signature, which therefore lands just before
    // "]]>".
    texto.replace(m.capturedStart(2), m.capturedLength(2), m.captured(2) + QStringLiteral("&sign=") + QString::fromLatin1(assinatura));
    return texto.toUtf8();
}

}  // namespace platform::fiscal
