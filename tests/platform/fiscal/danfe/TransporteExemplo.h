#pragma once
// The hand-written cteProc and mdfeProc of dados/ (DANFE_TEST_DADOS names the folder) and
// what they carry.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace danfe_test {

inline const QString kChaveCTe = QStringLiteral("35261211222333000181570010000045671123456782");
inline const QString kProtocoloCTe = QStringLiteral("135260009876543");
inline const QString kChaveMDFe = QStringLiteral("35261211222333000181580010000000891876543211");
inline const QString kProtocoloMDFe = QStringLiteral("935260000123456");
inline const QString kTransportadora = QStringLiteral("TRANSPORTADORA CAMPO LARGO LTDA");
// The NF-e the CT-e carries; the MDF-e carries the first and kNFeDourados.
inline const QStringList kNFesDoCTe = {QStringLiteral("35261298765432000110550010000043211123456784"),
                                       QStringLiteral("35261298765432000110550010000043221123456790")};
inline const QString kNFeDourados = QStringLiteral("35261244555666000199550010000077771000000019");

inline QString lerDados(const char* nome)
{
    QFile f(QStringLiteral(DANFE_TEST_DADOS "/") + QString::fromLatin1(nome));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

inline QString cteProc() { return lerDados("cteProc.xml"); }
inline QString mdfeProc() { return lerDados("mdfeProc.xml"); }
inline QString cteOSProc() { return lerDados("cteOSProc.xml"); }

inline const QString kChaveCTeOS = QStringLiteral("35261211222333000181670010000001231123456789");

// The document of another modal: its code in ide/modal and its group in place of the road's.
inline QString trocarModal(QString xml, const QString& modalRodoviario, const QString& modal, const QString& grupo)
{
    xml.replace(QStringLiteral("<modal>%1</modal>").arg(modalRodoviario), QStringLiteral("<modal>%1</modal>").arg(modal));
    xml.replace(QRegularExpression(QStringLiteral("<rodo>.*</rodo>"), QRegularExpression::DotMatchesEverythingOption), grupo);
    return xml;
}
inline QString cteDoModal(const QString& modal, const QString& grupo) { return trocarModal(cteProc(), QStringLiteral("01"), modal, grupo); }
inline QString mdfeDoModal(const QString& modal, const QString& grupo) { return trocarModal(mdfeProc(), QStringLiteral("1"), modal, grupo); }

// n words "OBS0001" ... with some text between: observations far longer than their box.
inline QString observacaoLonga(int n)
{
    QStringList palavras;
    for (int i = 1; i <= n; ++i) palavras << QStringLiteral("OBS%1 ENTREGA").arg(i, 4, 10, QLatin1Char('0'));
    return palavras.join(QLatin1Char(' '));
}

// The XML with the text of its element `elemento` (xObs, infCpl) replaced by n such words;
// empty when the XML has no such element.
inline QString comObservacaoLonga(const QString& xml, const QString& elemento, int n)
{
    const QRegularExpression e(QStringLiteral("<%1>[^<]*</%1>").arg(elemento));
    if (!xml.contains(e)) return {};
    return QString(xml).replace(e, QStringLiteral("<%1>%2</%1>").arg(elemento, observacaoLonga(n)));
}

// 44 digits that differ by n: keys enough for lists longer than a page.
inline QString chaveNumero(int n)
{
    return QStringLiteral("3526129876543200011055001%1").arg(n, 19, 10, QLatin1Char('0'));
}

// The CT-e carrying n NF-e in place of its two.
inline QString cteComNFes(int n)
{
    QString docs;
    for (int i = 1; i <= n; ++i) docs += QStringLiteral("<infNFe><chave>%1</chave></infNFe>").arg(chaveNumero(i));
    QString xml = cteProc();
    xml.replace(QRegularExpression(QStringLiteral("<infDoc>.*</infDoc>"), QRegularExpression::DotMatchesEverythingOption),
                QStringLiteral("<infDoc>") + docs + QStringLiteral("</infDoc>"));
    return xml;
}

// The MDF-e unloading n NF-e in each of its two towns.
inline QString mdfeComNFes(int n)
{
    QString xml = mdfeProc();
    int k = 0;
    for (const char* municipio : {"CAMPO GRANDE", "DOURADOS"}) {
        QString docs;
        for (int i = 0; i < n; ++i) docs += QStringLiteral("<infNFe><chNFe>%1</chNFe></infNFe>").arg(chaveNumero(++k));
        const QString marca = QStringLiteral("<xMunDescarga>%1</xMunDescarga>").arg(QString::fromLatin1(municipio));
        xml.replace(marca, marca + docs);
    }
    return xml;
}

}  // namespace danfe_test
