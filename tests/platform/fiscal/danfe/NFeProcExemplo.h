/*
 * Builds in memory the XML of an authorised sale whose length the caller chooses. nfeProc() walks
 * the item table, starting over when more items are asked for than it has, writes one det per item
 * and adds up the amounts as it goes. The totals, the invoice and its two instalments are then
 * derived from that sum, so they follow the number of items. The constants are inserted into the
 * XML and can be compared with what is printed from it.
 */
#pragma once
// A hand-written nfeProc of an authorised sale with enough items for two DANFE pages.

#include <QString>
#include <QStringList>

#include <iterator>

namespace danfe_test {

// Its digits repeat fields of the XML below and must change with them: 35 (cUF), 2612 (dhEmi), the
// issuer's CNPJ, 55 (mod), 001 (serie), 000001234 (nNF), 1 (tpEmis), 30718254 (cNF) and 8 (cDV).
inline const QString kChave = QStringLiteral("35261212345678000195550010000012341307182548");
inline const QString kProtocolo = QStringLiteral("135260004567891");
// This name and the next go into the XML unescaped, as do the item texts, so none of them may hold
// an ampersand or a less-than sign.
inline const QString kEmitente = QStringLiteral("AGROPECUARIA BOA VISTA LTDA");
inline const QString kDestinatario = QStringLiteral("FAZENDA SANTA HELENA AGRO PASTORIL S/A");

// The texts are read as Latin-1, one character per byte, so they are kept to plain ASCII; an
// accented letter saved as UTF-8 would come out as two characters. The quantities are whole
// numbers and the prices have at most two decimals, which makes each item's amount a whole number
// of cents.
struct ItemExemplo { const char* codigo; const char* descricao; const char* ncm; const char* un; double qtd; double preco; };

// 34 items: more than the first page holds.
inline const ItemExemplo kItens[] = {
    {"SM0030", "SAL MINERAL BOVINOS CORTE 30KG", "23099090", "SC", 40, 98.5},
    {"SM0025", "SAL MINERAL PROTEINADO SECA 25KG", "23099090", "SC", 25, 112.9},
    {"RC0040", "RACAO ENGORDA CONFINAMENTO 40KG", "23099010", "SC", 60, 84.75},
    {"RC0041", "RACAO BEZERRO INICIAL 40KG", "23099010", "SC", 12, 96.2},
    {"NU1010", "NUCLEO MINERAL 10% CONFINAMENTO", "23099090", "SC", 8, 210.0},
    {"MI0500", "MILHO MOIDO GRANEL", "11042300", "KG", 5000, 1.32},
    {"FS0050", "FARELO DE SOJA 46% PROTEINA 50KG", "23040010", "SC", 30, 165.4},
    {"UR0025", "UREIA PECUARIA 45% N 25KG", "31021010", "SC", 10, 139.0},
    {"VC0050", "VACINA CONTRA FEBRE AFTOSA 50 DOSES", "30023090", "FR", 20, 87.3},
    {"VC0100", "VACINA CLOSTRIDIOSES POLIVALENTE 100ML", "30023090", "FR", 15, 64.9},
    {"VM0500", "VERMIFUGO IVERMECTINA 1% 500ML", "30049099", "FR", 18, 58.45},
    {"CR0250", "CARRAPATICIDA POUR ON 250ML", "38089199", "FR", 24, 42.8},
    {"BR0010", "BRINCO IDENTIFICACAO BOVINO AMARELO PCT 10", "39269090", "PC", 50, 19.9},
    {"AP0001", "APLICADOR DE BRINCO UNIVERSAL", "82055900", "UN", 2, 145.0},
    {"SE0010", "SERINGA PISTOLA 50ML REGULAVEL", "90183119", "UN", 4, 132.5},
    {"AG0012", "AGULHA VETERINARIA 15X18 CX 12", "90183219", "CX", 10, 16.4},
    {"AR0500", "ARAME FARPADO 500M 1,6MM", "73130000", "RL", 12, 389.9},
    {"AL1000", "ARAME LISO OVALADO 1000M 15X17", "72172090", "RL", 6, 455.0},
    {"GR0001", "GRAMPO PARA CERCA 1X9 KG", "73170090", "KG", 25, 14.6},
    {"ES2200", "ESTICADOR DE ARAME CATRACA", "73269090", "UN", 10, 12.8},
    {"IS0100", "ISOLADOR CERCA ELETRICA CASTANHA PCT 100", "85469000", "PC", 5, 38.9},
    {"EL0001", "ELETRIFICADOR RURAL 60KM BIVOLT", "85437099", "UN", 1, 1290.0},
    {"CO0250", "COCHO PLASTICO BOVINO 250L", "39259090", "UN", 6, 268.0},
    {"BB1000", "BEBEDOURO AUTOMATICO BOIA 1000L", "39259090", "UN", 2, 1150.0},
    {"LO0500", "LONA PLASTICA SILAGEM 8X50M 200 MICRAS", "39201099", "UN", 3, 890.0},
    {"IN0040", "INOCULANTE SILAGEM MILHO 40T", "30029099", "FR", 4, 175.0},
    {"SM1001", "SEMENTE CAPIM MOMBACA VC 60% 20KG", "12092990", "SC", 15, 310.0},
    {"SM1002", "SEMENTE BRACHIARIA BRIZANTHA MARANDU 20KG", "12092990", "SC", 20, 275.5},
    {"AD2000", "ADUBO NPK 20-05-20 50KG", "31052000", "SC", 80, 189.0},
    {"CA0050", "CALCARIO DOLOMITICO FILLER GRANEL T", "25210000", "T", 20, 145.0},
    {"HE0020", "HERBICIDA PASTAGEM 2,4-D 20L", "38089329", "GL", 4, 610.0},
    {"BO0007", "BOTA PVC CANO LONGO BRANCA N 42", "64019290", "PR", 6, 69.9},
    {"LU0010", "LUVA LATEX PALMA LONGA PCT 10", "40151900", "PC", 10, 49.5},
    {"CB0030", "CORDA SISAL TRANCADA 12MM ROLO 30M", "56074900", "RL", 5, 78.0},
};
// Taken from the table itself, so adding or removing an item also changes the default size of
// nfeProc().
inline constexpr int kNumItens = int(std::size(kItens));

// Always writes a point as the decimal separator and no thousands separator, whatever the locale,
// as the XML needs: numero(98.5, 10) gives 98.5000000000 and numero(3940) gives 3940.00.
inline QString numero(double v, int casas = 2) { return QString::number(v, 'f', casas); }

// The nfeProc with n items (the first n of the list, repeated when n is larger), tpAmb and
// the protocol status given.
inline QString nfeProc(int n = kNumItens, const QString& cStat = QStringLiteral("100"))
{
    QString dets;
    // Sums the amounts before they are rounded to text. Since each is a whole number of cents, the
    // printed vProd values still add up to the printed total. With n = 0 there is no det and the
    // totals are 0.00.
    double total = 0;
    for (int i = 0; i < n; ++i) {
        // The index wraps round: with n = 35 the last item is the first of the table again.
        const ItemExemplo& it = kItens[i % kNumItens];
        const double v = it.qtd * it.preco;
        total += v;
        // Once the table repeats, every code gets its position, so no two items share one: with n
        // = 35 the first is SM0030-1 and the last SM0030-35. Up to 34 items the codes stay as in
        // the table.
        const QString codigo = n > kNumItens ? QStringLiteral("%1-%2").arg(QLatin1String(it.codigo)).arg(i + 1)
                                             : QLatin1String(it.codigo);
        // The calls fill %1, then %2 to %9, then %10, and each later call scans the text already
        // inserted. A description may therefore hold a percent sign only when no digit follows it
        // directly: "10% CONFINAMENTO" passes, while "%5" would be taken for a marker. The first
        // item gives 40 x 98.5 = 3940.00, with 1182.00 (30%) as vTotTrib and 709.20 (18%) as
        // vICMS.
        dets += QStringLiteral(
                    "<det nItem=\"%1\"><prod><cProd>%2</cProd><cEAN>SEM GTIN</cEAN><xProd>%3</xProd><NCM>%4</NCM>"
                    "<CFOP>5102</CFOP><uCom>%5</uCom><qCom>%6</qCom><vUnCom>%7</vUnCom><vProd>%8</vProd>"
                    "<cEANTrib>SEM GTIN</cEANTrib><uTrib>%5</uTrib><qTrib>%6</qTrib><vUnTrib>%7</vUnTrib>"
                    "<indTot>1</indTot></prod><imposto><vTotTrib>%9</vTotTrib><ICMS><ICMS00><orig>0</orig>"
                    "<CST>00</CST><modBC>3</modBC><vBC>%8</vBC><pICMS>18.00</pICMS><vICMS>%10</vICMS></ICMS00></ICMS>"
                    "<PIS><PISAliq><CST>01</CST><vBC>%8</vBC><pPIS>1.65</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"
                    "<COFINS><COFINSAliq><CST>01</CST><vBC>%8</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>0.00</vCOFINS>"
                    "</COFINSAliq></COFINS></imposto></det>")
                    .arg(i + 1)
                    .arg(codigo, QLatin1String(it.descricao), QLatin1String(it.ncm), QLatin1String(it.un),
                         numero(it.qtd, 4), numero(it.preco, 10), numero(v), numero(v * 0.3))
                    .arg(numero(v * 0.18));
    }
    const QString t = numero(total);
    // The first call fills %1 to %9 and the second %10 and %11, again scanning the items inserted
    // at %4. With all 34 items the total is 83000.40 and each instalment 41500.20. Only the items
    // and cStat vary: tpAmb stays 2 and xMotivo keeps its text whatever status is given.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe%1\">"
               "<ide><cUF>35</cUF><cNF>30718254</cNF><natOp>VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS</natOp>"
               "<mod>55</mod><serie>1</serie><nNF>1234</nNF><dhEmi>2026-12-10T14:32:05-03:00</dhEmi>"
               "<dhSaiEnt>2026-12-10T16:05:00-03:00</dhSaiEnt><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
               "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>8</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal>"
               "<indPres>1</indPres><procEmi>0</procEmi><verProc>Norva 1.0</verProc></ide>"
               "<emit><CNPJ>12345678000195</CNPJ><xNome>%2</xNome><xFant>BOA VISTA AGRO</xFant><enderEmit>"
               "<xLgr>RODOVIA SP-294 KM 12</xLgr><nro>S/N</nro><xBairro>ZONA RURAL</xBairro><cMun>3550308</cMun>"
               "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
               "<fone>1133224455</fone></enderEmit><IE>110042490114</IE><CRT>3</CRT></emit>"
               "<dest><CNPJ>98765432000110</CNPJ><xNome>%3</xNome><enderDest><xLgr>ESTRADA MUNICIPAL MRL-040</xLgr>"
               "<nro>1500</nro><xCpl>SEDE</xCpl><xBairro>BAIRRO DOS PIRES</xBairro><cMun>3529005</cMun><xMun>MARILIA</xMun>"
               "<UF>SP</UF><CEP>17500000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>1434551020</fone></enderDest>"
               "<indIEDest>1</indIEDest><IE>438011223114</IE><email>compras@santahelena.agr.br</email></dest>"
               "%4"
               "<total><ICMSTot><vBC>%5</vBC><vICMS>%6</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
               "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>%5</vProd>"
               "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
               "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
               "<vNF>%5</vNF><vTotTrib>%7</vTotTrib></ICMSTot></total>"
               "<transp><modFrete>0</modFrete><transporta><CNPJ>11222333000181</CNPJ><xNome>TRANSPORTES RIO FEIO LTDA</xNome>"
               "<IE>582011445117</IE><xEnder>AV. DAS INDUSTRIAS, 800</xEnder><xMun>TUPA</xMun><UF>SP</UF></transporta>"
               "<veicTransp><placa>FRT4B21</placa><UF>SP</UF><RNTC>045678912</RNTC></veicTransp>"
               "<vol><qVol>412</qVol><esp>VOLUMES</esp><marca>BOA VISTA</marca><nVol>1/412</nVol>"
               "<pesoL>18450.000</pesoL><pesoB>18730.500</pesoB></vol></transp>"
               "<cobr><fat><nFat>1234</nFat><vOrig>%5</vOrig><vDesc>0.00</vDesc><vLiq>%5</vLiq></fat>"
               "<dup><nDup>001</nDup><dVenc>2027-01-09</dVenc><vDup>%8</vDup></dup>"
               "<dup><nDup>002</nDup><dVenc>2027-02-08</dVenc><vDup>%9</vDup></dup></cobr>"
               "<pag><detPag><tPag>15</tPag><vPag>%5</vPag></detPag></pag>"
               "<infAdic><infCpl>PEDIDO 88231. ENTREGA NA SEDE DA FAZENDA, HORARIO COMERCIAL. "
               "VALOR APROXIMADO DOS TRIBUTOS CONFORME LEI 12.741/2012.</infCpl></infAdic>"
               "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature></NFe>"
               "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
               "<chNFe>%1</chNFe><dhRecbto>2026-12-10T14:33:41-03:00</dhRecbto><nProt>%10</nProt>"
               "<digVal>q3ZzK0pL8aQhF1bS4mW8r0xYc2E=</digVal><cStat>%11</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
               "</infProt></protNFe></nfeProc>")
        .arg(kChave, kEmitente, kDestinatario, dets, t, numero(total * 0.18), numero(total * 0.3),
             numero(total / 2), numero(total - total / 2))
        .arg(kProtocolo, cStat);
}

}  // namespace danfe_test
