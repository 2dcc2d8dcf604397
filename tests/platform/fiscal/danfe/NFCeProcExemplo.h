/*
 * Builds in memory the XML of one authorised consumer sale, as a template with four values filled
 * in: the key, the consumer, the QR code block and the protocol number. The constants are the same
 * values the XML carries, so a test can render nfceProc() and compare the result with them. The
 * two parameters only drop optional blocks; items, amounts and dates are fixed. The Signature
 * holds an empty SignedInfo, so the text serves for reading and layout, not for checking
 * signatures.
 */
#pragma once
// A hand-written nfeProc of an authorised NFC-e (model 65) with its consultation QR code.

#include <QString>

namespace danfe_test {

// The key repeats fields of the XML and has to change with them: 35 (cUF), 2612 (dhEmi),
// 12345678000195 (CNPJ), 65 (mod), 001 (serie), 000000077 (nNF), 1 (tpEmis), 62059347 (cNF) and 5
// (cDV), 44 digits in all.
inline const QString kChaveNFCe = QStringLiteral("35261212345678000195650010000000771620593475");
inline const QString kProtocoloNFCe = QStringLiteral("135260009876543");
// Built from kChaveNFCe, so it must stay below it: the variables are initialised in the order they
// are defined.
inline const QString kQrCodeNFCe =
    QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + kChaveNFCe +
    QStringLiteral("|2|2|1|3F2A9C0B7D4E1F60A5B8C3D2E1F0A9B8C7D6E5F4");

// withQr false leaves infNFeSupl out; cpf empty leaves the consumer unidentified.
inline QString nfceProc(bool withQr = true, const QString& cpf = QStringLiteral("12345678909"))
{
    // An empty cpf gives an empty string, so the place between emit and the first det closes up
    // and no dest element is left behind.
    const QString dest = cpf.isEmpty() ? QString()
                                       : QStringLiteral("<dest><CPF>%1</CPF><xNome>MARIA APARECIDA DOS SANTOS</xNome>"
                                                        "<indIEDest>9</indIEDest></dest>").arg(cpf);
    // The block goes between infNFe and Signature, outside the infNFe element. CDATA makes the
    // parser hand the address back exactly as written here.
    const QString supl = withQr ? QStringLiteral("<infNFeSupl><qrCode><![CDATA[%1]]></qrCode>"
                                                 "<urlChave>www.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>")
                                      .arg(kQrCodeNFCe)
                                : QString();
    // The amounts agree with each other: 197.00 + 49.50 = 246.50, less the discount of 6.50 gives
    // vNF 240.00; the payments of 200.00 and 50.00 exceed it by the 10.00 of vTroco. The key goes
    // in twice, as Id and as chNFe, so note and protocol match.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe%1\">"
               "<ide><cUF>35</cUF><cNF>62059347</cNF><natOp>VENDA AO CONSUMIDOR</natOp><mod>65</mod><serie>1</serie>"
               "<nNF>77</nNF><dhEmi>2026-12-11T09:15:30-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
               "<cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>5</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>"
               "<indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>Norva 1.0</verProc></ide>"
               "<emit><CNPJ>12345678000195</CNPJ><xNome>AGROPECUARIA BOA VISTA LTDA</xNome><enderEmit>"
               "<xLgr>RODOVIA SP-294 KM 12</xLgr><nro>S/N</nro><xBairro>ZONA RURAL</xBairro><cMun>3550308</cMun>"
               "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP></enderEmit><IE>110042490114</IE><CRT>3</CRT></emit>"
               "%2"
               "<det nItem=\"1\"><prod><cProd>SM0030</cProd><cEAN>SEM GTIN</cEAN><xProd>SAL MINERAL BOVINOS CORTE 30KG</xProd>"
               "<NCM>23099090</NCM><CFOP>5102</CFOP><uCom>SC</uCom><qCom>2.0000</qCom><vUnCom>98.50</vUnCom>"
               "<vProd>197.00</vProd><indTot>1</indTot></prod><imposto><vTotTrib>59.10</vTotTrib></imposto></det>"
               "<det nItem=\"2\"><prod><cProd>LU0010</cProd><cEAN>SEM GTIN</cEAN><xProd>LUVA LATEX PALMA LONGA PCT 10</xProd>"
               "<NCM>40151900</NCM><CFOP>5102</CFOP><uCom>PC</uCom><qCom>1.0000</qCom><vUnCom>49.50</vUnCom>"
               "<vProd>49.50</vProd><indTot>1</indTot></prod><imposto><vTotTrib>14.85</vTotTrib></imposto></det>"
               "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vProd>246.50</vProd><vFrete>0.00</vFrete>"
               "<vSeg>0.00</vSeg><vDesc>6.50</vDesc><vOutro>0.00</vOutro><vNF>240.00</vNF><vTotTrib>73.95</vTotTrib>"
               "</ICMSTot></total><transp><modFrete>9</modFrete></transp>"
               "<pag><detPag><tPag>17</tPag><vPag>200.00</vPag></detPag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag>"
               "<vTroco>10.00</vTroco></pag></infNFe>%3"
               "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature></NFe>"
               "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>%1</chNFe>"
               "<dhRecbto>2026-12-11T09:15:33-03:00</dhRecbto><nProt>%4</nProt><cStat>100</cStat>"
               "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>")
        .arg(kChaveNFCe, dest, supl, kProtocoloNFCe);
}

}  // namespace danfe_test
