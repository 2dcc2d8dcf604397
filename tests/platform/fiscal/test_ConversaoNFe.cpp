// TX2 text of NF-e to the layout's XML: every hand-written note converted, signed and valid
// against the published XSD; the access key; what the converter refuses.

#include "platform/fiscal/ChaveAcesso.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeiauteNFe.h"

#include "NotasTx2.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"
#include "erp/CertificadoTeste.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;

namespace {

// Runs TX2 texts through conversion and signing on one component, with a fresh certificate and
// folder for each test. The tests on this fixture compare the XML with the layout, both by XSD
// validation and by exact fragments. The plain tests further down need no certificate: they call
// the key functions and ConverterTx2ParaXml directly and look at what is refused.
class ConversaoNFe : public ::testing::Test {
protected:
    // Must run before a note is signed, since it gives nfe the certificate path and password that
    // AssinarNota works with.
    void SetUp() override
    {
        erp::CertificadoTeste c;
        // A fatal assertion here makes GoogleTest skip the test body, so a certificate that could
        // not be made does not show up as a row of signing failures.
        ASSERT_TRUE(notas_tx2::certificadoEmitente(dir.path(), c));
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
    }
    // Takes the two steps in the order the component needs: TX2 to batch XML, then the signature
    // over that XML. The result is UTF-8 bytes, the form errosDoLeiaute is given throughout.
    QByteArray convertidaEAssinada(const QString& tx2)
    {
        return nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2)).toUtf8();
    }
    // Declared before nfe, so it is destroyed after it: the folder that holds the certificate is
    // removed only once the component is gone.
    QTemporaryDir dir;
    TspdNFe nfe;
};

// Returns the text of the first element with this name, so in a note with several items it reads
// the first item that has it. The pattern takes neither attributes nor child elements, and
// entities stay escaped. With no match the result is an empty string, which compares unequal to
// any expected value.
QString elemento(const QString& xml, const QString& nome)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(nome)).match(xml);
    return m.captured(1);
}

// Converts the notes one at a time, each in a batch of its own, so a layout error is traced to a
// note by its name.
TEST_F(ConversaoNFe, EachNoteConvertedAndSignedIsValid)
{
    for (const notas_tx2::Nota& n : notas_tx2::todas()) {
        SCOPED_TRACE(n.nome);
        const QByteArray xml = convertidaEAssinada(n.tx2);
        // The error list is joined and compared as text, so a failure prints the validator's
        // messages and the whole XML instead of a bare false.
        EXPECT_EQ(errosDoLeiaute(xml, "enviNFe_v4.00.xsd").join("\n").toStdString(), "") << xml.toStdString();
        // Counts the opening tag with its namespace: exactly one note per text, still declaring
        // the namespace itself after signing.
        EXPECT_EQ(xml.count("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"), 1);
        // Looks only from the enviNFe element on, so a line break before it does not matter, and
        // trimmed() forgives one at the end. Any break inside the batch fails.
        EXPECT_FALSE(xml.mid(xml.indexOf("<enviNFe")).trimmed().contains('\n'));
    }
    // The check does catch a note the layout refuses: a required field left out.
    const QByteArray semTotal = convertidaEAssinada(QString(notas_tx2::vendaSimples()).remove("vNF_W16=110\n"));
    // Conversion and signing accept the note without vNF, so only the schema check can notice the
    // gap. If the removed line no longer matched the sample text, the note would stay valid and
    // this would fail.
    EXPECT_FALSE(errosDoLeiaute(semTotal, "enviNFe_v4.00.xsd").isEmpty());
}

// Joins the texts of the sample notes into one and converts them in a single call, to show that
// notes neither get lost nor change places and that signing reaches every one of them.
TEST_F(ConversaoNFe, TheBatchHoldsEveryNoteInOrder)
{
    QString lote;
    for (const notas_tx2::Nota& n : notas_tx2::todas()) lote += n.tx2;
    // The extra line stands after the last document, outside any note, and must be passed over
    // without an error.
    const QString xml = nfe.ConverterLoteParaXml(lote + QStringLiteral("ignorarmodo=true\n"));
    EXPECT_TRUE(xml.contains(QLatin1String("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                           "<idLote>1</idLote><indSinc>0</indSinc><NFe")));
    // Requiring dhEmi right after nNF picks the note's own number. A referenced paper note also
    // carries an nNF, but there no dhEmi follows it.
    const QRegularExpression numero(QStringLiteral("<nNF>(\\d+)</nNF><dhEmi>"));
    QStringList numeros;
    for (auto it = numero.globalMatch(xml); it.hasNext();) numeros << it.next().captured(1);
    // The order is that of the text, not of the numbers: 2050 stands between 1007 and 1009 and
    // would move to the end if the converter sorted.
    EXPECT_EQ(numeros, QStringList({"1001", "1002", "1003", "1004", "1005", "1006", "1007", "2050", "1009", "1010"}));
    const QByteArray assinado = nfe.AssinarNota(xml).toUtf8();
    // One signature for each of the ten notes. Signing only the first NFe of the batch would give
    // 1 here.
    EXPECT_EQ(assinado.count("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), 10);
    EXPECT_EQ(errosDoLeiaute(assinado, "enviNFe_v4.00.xsd").join("\n").toStdString(), "");
}

// Compares exact fragments, because the order of sibling elements is part of the layout: a right
// value in the wrong place must fail too.
TEST_F(ConversaoNFe, FieldsReachTheirElementsInTheLayoutsForms)
{
    const QString venda = nfe.ConverterLoteParaXml(notas_tx2::vendaSimples());
    // The key from its parts, and its digit in cDV.
    const QString base = QStringLiteral("3126121122233300018155001000001001130718254");
    // The 43 digits are state 31, month 2612, the issuer's CNPJ, model 55, series 001, number
    // 000001001, emission form 1 and code 30718254. The check digit makes the 44th.
    const QString chave = base + QString::number(DigitoChaveAcesso(base));
    EXPECT_TRUE(venda.contains(QStringLiteral("<infNFe versao=\"4.00\" Id=\"NFe%1\">").arg(chave))) << venda.toStdString();
    EXPECT_EQ(elemento(venda, "cDV"), chave.right(1));
    // Dates with their offset, numbers with the layout's places, text on one line.
    EXPECT_EQ(elemento(venda, "dhEmi"), "2026-12-01T10:00:00-03:00");
    // Only the local time is compared here; the offset is covered by dhEmi above.
    EXPECT_TRUE(elemento(venda, "dhSaiEnt").startsWith("2026-12-01T11:30:00"));
    // Quantity and unit price keep the decimals they need, with no padding: 10 and 5.5. Money
    // takes two places, so 10 x 5.5 is written 55.00, and weights take three, as in 10.500.
    EXPECT_EQ(elemento(venda, "qCom"), "10");
    EXPECT_EQ(elemento(venda, "vUnCom"), "5.5");
    EXPECT_EQ(elemento(venda, "vProd"), "55.00");
    EXPECT_EQ(elemento(venda, "pICMS"), "12.00");
    EXPECT_EQ(elemento(venda, "vPIS"), "0.91");   // 0.9075 rounded
    EXPECT_EQ(elemento(venda, "pesoL"), "10.500");
    EXPECT_EQ(elemento(venda, "xCpl"), "SALA 12");
    // The ampersand of the TX2 text has to be escaped, or the XML would not parse.
    EXPECT_TRUE(venda.contains("<xProd>PARAFUSO SEXTAVADO 10MM &amp; PORCA</xProd>"));
    // The note gives CST_N12=000: the first digit is the origin and the last two the CST. Here
    // that makes orig 0 and CST 00, and the CST chooses the ICMS00 group.
    EXPECT_TRUE(venda.contains("<ICMS><ICMS00><orig>0</orig><CST>00</CST>"));
    // The CST also chooses the IPI group: 53 goes to IPINT, which holds the CST alone, without
    // base or value.
    EXPECT_TRUE(venda.contains("<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"));
    EXPECT_EQ(venda.count("<det nItem="), 2);
    // The two instalments of 55.00 add up to the invoice's 110.00, and each keeps its own dup in
    // text order. Dates turn from day/month/year, 31/12/2026 in the text, to 2026-12-31.
    EXPECT_TRUE(venda.contains("<cobr><fat><nFat>1001</nFat><vOrig>110.00</vOrig><vDesc>0.00</vDesc><vLiq>110.00</vLiq></fat>"
                               "<dup><nDup>001</nDup><dVenc>2026-12-31</dVenc><vDup>55.00</vDup></dup>"
                               "<dup><nDup>002</nDup><dVenc>2027-01-31</dVenc><vDup>55.00</vDup></dup></cobr>"));
    // The manager's own lines are not layout fields.
    EXPECT_FALSE(venda.contains("compras@cliente.com.br</email><") && venda.contains("Segue"));
    EXPECT_FALSE(venda.contains("servidor"));

    const QString st = nfe.ConverterLoteParaXml(notas_tx2::vendaComST());
    // CST 10 and 20 each name their own group, and in ICMS20 the reduction pRedBC comes directly
    // after modBC, before the base.
    EXPECT_TRUE(st.contains("<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC>"));
    EXPECT_TRUE(st.contains("<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>41.67</pRedBC>"));
    // Nine decimals of a unit price must survive. Rounding to the two places of money would leave
    // 48.12 and break quantity times price.
    EXPECT_EQ(elemento(st, "vUnCom"), "48.123456789");
    EXPECT_TRUE(st.contains("<PISNT><CST>04</CST></PISNT>"));
    // The change stands beside detPag, inside pag, not within the payment it belongs to.
    EXPECT_TRUE(st.contains("<pag><detPag><tPag>01</tPag><vPag>1200.00</vPag></detPag><vTroco>45.24</vTroco></pag>"));

    // ICMS 90 and CSOSN 900 take the reduction after the base (ICMS 20 above, before it).
    const QString reduzida = nfe.ConverterLoteParaXml(notas_tx2::vendaComReducaoBase());
    // The reduced base is already in the note: 80.00 at 18.00 percent gives 14.40, and pRedBC does
    // not reduce it a second time.
    EXPECT_TRUE(reduzida.contains("<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>80.00</vBC><pRedBC>20.00</pRedBC>"
                                  "<pICMS>18.00</pICMS><vICMS>14.40</vICMS></ICMS90>"))
        << reduzida.toStdString();
    EXPECT_TRUE(reduzida.contains("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>80.00</vBC>"
                                  "<pRedBC>20.00</pRedBC><pICMS>18.00</pICMS>"));

    const QString devolucao = nfe.ConverterLoteParaXml(notas_tx2::devolucao());
    // A reference by access key becomes refNFe, and one to a paper note becomes refNF with its
    // separate parts. Each has an NFref of its own, and the order is kept.
    EXPECT_TRUE(devolucao.contains("<NFref><refNFe>31261155666777000188550010000045671123456780</refNFe></NFref>"
                                   "<NFref><refNF><cUF>31</cUF><AAMM>2611</AAMM>"));
}

// Follows groups nested inside an item. The fragments take in the neighbouring elements on both
// sides where the place matters, since the schema fixes the sequence.
TEST_F(ConversaoNFe, NestedGroupsReachTheirPlacesInTheItem)
{
    const QString imp = nfe.ConverterLoteParaXml(notas_tx2::importacao());
    // The presumed credit after cBenef's place and before CFOP; the declaration after indTot
    // with its two additions inside it.
    EXPECT_TRUE(imp.contains("<NCM>84821010</NCM><gCred><cCredPresumido>MG800001</cCredPresumido>"
                             "<pCredPresumido>2.50</pCredPresumido><vCredPresumido>75.00</vCredPresumido></gCred>"
                             "<CFOP>3101</CFOP>")) << imp.toStdString();
    // The second addition has no discount, and its vDescDI is left out instead of being written
    // empty. Ending the fragment with the close of prod shows that nothing follows the
    // declaration.
    EXPECT_TRUE(imp.contains("<indTot>1</indTot><DI><nDI>2612345678</nDI><dDI>2026-11-20</dDI>"
                             "<xLocDesemb>PORTO DE SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb><dDesemb>2026-11-25</dDesemb>"
                             "<tpViaTransp>1</tpViaTransp><vAFRMM>120.50</vAFRMM><tpIntermedio>1</tpIntermedio>"
                             "<cExportador>MB-GMBH</cExportador>"
                             "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>MB-GMBH</cFabricante><vDescDI>12.50</vDescDI></adi>"
                             "<adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>MB-WERK2</cFabricante></adi></DI></prod>"))
        << imp.toStdString();

    // The item's own export fields make the first detExport; a detail without drawback
    // still opens its own.
    const QString exp = nfe.ConverterLoteParaXml(notas_tx2::exportacaoIndireta());
    // The last detail starts directly with exportInd because it has no nDraw. If it did not open a
    // group of its own, its data would fall into the second detail. The three quantities, 40, 35.5
    // and 24.5, add up to 100.
    EXPECT_TRUE(exp.contains(
        "<indTot>1</indTot>"
        "<detExport><nDraw>20260012345</nDraw><exportInd><nRE>261234567890</nRE>"
        "<chNFe>31261155666777000188550010000045671123456780</chNFe><qExport>40</qExport></exportInd></detExport>"
        "<detExport><nDraw>20260054321</nDraw><exportInd><nRE>261234567891</nRE>"
        "<chNFe>31261155666777000188550010000045681123456785</chNFe><qExport>35.5</qExport></exportInd></detExport>"
        "<detExport><exportInd><nRE>261234567892</nRE>"
        "<chNFe>31261155666777000188550010000045691123456781</chNFe><qExport>24.5</qExport></exportInd></detExport>"
        "</prod>")) << exp.toStdString();

    // PIS and COFINS by substitution after their own groups, by rate or by quantity.
    const QString st = nfe.ConverterLoteParaXml(notas_tx2::substituicaoPisCofins());
    // The fragments below prove places and formats only, so the same note is also signed and held
    // against the whole schema.
    EXPECT_EQ(errosDoLeiaute(convertidaEAssinada(notas_tx2::substituicaoPisCofins()), "enviNFe_v4.00.xsd").join("\n").toStdString(), "");
    // By rate: 55.00 at 0.65 percent is 0.3575, written as 0.36. The group is a sibling that
    // follows PIS and comes before COFINS, not a child of PIS.
    EXPECT_TRUE(st.contains("</PISAliq></PIS><PISST><vBC>55.00</vBC><pPIS>0.65</pPIS><vPIS>0.36</vPIS>"
                            "<indSomaPISST>0</indSomaPISST></PISST><COFINS>"))
        << st.toStdString();
    // 55.00 at 3.00 percent gives 1.65. Here the indSomaCOFINSST indicator is absent and the group
    // closes right after the value.
    EXPECT_TRUE(st.contains("</COFINSAliq></COFINS><COFINSST><vBC>55.00</vBC><pCOFINS>3.00</pCOFINS><vCOFINS>1.65</vCOFINS>"
                            "</COFINSST></imposto>"));
    // By quantity: 10 x 0.1 gives 1.00. Quantity and unit rate take four places in this group, so
    // the 0.1 of the text becomes 0.1000.
    EXPECT_TRUE(st.contains("<COFINSST><qBCProd>10.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vCOFINS>1.00</vCOFINS>"
                            "<indSomaCOFINSST>1</indSomaCOFINSST></COFINSST>"));

    const QString comb = nfe.ConverterLoteParaXml(notas_tx2::combustivel());
    // Each origin of the fuel opens its own origComb, here 70 and 30 percent, and they stay inside
    // comb as its last children.
    EXPECT_TRUE(comb.contains("<indTot>1</indTot><comb><cProdANP>820101034</cProdANP>"
                              "<descANP>OLEO DIESEL B S10 - COMUM</descANP><UFCons>MG</UFCons><pBio>14</pBio>"
                              "<origComb><indImport>0</indImport><cUFOrig>35</cUFOrig><pOrig>70</pOrig></origComb>"
                              "<origComb><indImport>1</indImport><cUFOrig>41</cUFOrig><pOrig>30</pOrig></origComb></comb></prod>"))
        << comb.toStdString();
    // The old names of the fuel fields fill the same elements.
    EXPECT_TRUE(comb.contains("<comb><cProdANP>820101034</cProdANP><descANP>OLEO DIESEL B S10</descANP><UFCons>MG</UFCons></comb>"));
    // 1000 units at 1.12 each give 1120.00. The tax is per unit of quantity, so there is no
    // percentage and no vBC in these groups.
    EXPECT_TRUE(comb.contains("<ICMS02><orig>0</orig><CST>02</CST><qBCMono>1000</qBCMono><adRemICMS>1.12</adRemICMS>"
                              "<vICMSMono>1120.00</vICMSMono></ICMS02>"));
    // CST 15 adds the retained part after the own one: 200 x 1.12 = 224.00. The reduction and its
    // reason close the group.
    EXPECT_TRUE(comb.contains("<ICMS15><orig>0</orig><CST>15</CST><qBCMono>1000</qBCMono><adRemICMS>1.12</adRemICMS>"
                              "<vICMSMono>1120.00</vICMSMono><qBCMonoReten>200</qBCMonoReten><adRemICMSReten>1.12</adRemICMSReten>"
                              "<vICMSMonoReten>224.00</vICMSMonoReten><pRedAdRem>10.00</pRedAdRem><motRedAdRem>1</motRedAdRem></ICMS15>"));
    // With deferral the full tax moves to vICMSMonoOp, and vICMSMono holds what is left: 1120.00
    // less 560.00 deferred is 560.00. In ICMS02 the same element carries the full amount.
    EXPECT_TRUE(comb.contains("<ICMS53><orig>0</orig><CST>53</CST><qBCMono>1000</qBCMono><adRemICMS>1.12</adRemICMS>"
                              "<vICMSMonoOp>1120.00</vICMSMonoOp><vICMSMonoDif>560.00</vICMSMonoDif><vICMSMono>560.00</vICMSMono></ICMS53>"));
    EXPECT_TRUE(comb.contains("<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>1000</qBCMonoRet><adRemICMSRet>1.12</adRemICMSRet>"
                              "<vICMSMonoRet>1120.00</vICMSMonoRet></ICMS61>"));
    // CST 60 with the ST passed on takes the ST group, not ICMS60.
    EXPECT_TRUE(comb.contains("<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>6100.00</vBCSTRet>"));
    EXPECT_TRUE(comb.contains("<vBCSTDest>6100.00</vBCSTDest><vICMSSTDest>732.00</vICMSSTDest></ICMSST>"));
    // A card without its integration type is not integrated.
    EXPECT_TRUE(comb.contains("<card><tpIntegra>2</tpIntegra><CNPJ>01027058000191</CNPJ><tBand>01</tBand>"));
    // The intermediary named twice is written once, after the payment.
    EXPECT_TRUE(comb.contains("</pag><infIntermed><CNPJ>66777888000136</CNPJ><idCadIntTran>LOJA-NORVA-01</idCadIntTran>"
                              "</infIntermed>")) << comb.toStdString();
    // The single-phase totals belong between vFCPSTRet and vProd, and they take two places even
    // for the quantity.
    EXPECT_TRUE(comb.contains("<vFCPSTRet>0.00</vFCPSTRet><qBCMono>2000.00</qBCMono><vICMSMono>2800.00</vICMSMono><vProd>30500.00</vProd>"));
}

// The digit is a modulo 11 sum: weights 2 to 9 run from the right and start over, and the digit is
// 11 less the remainder, or 0 for remainders 0 and 1. For the second case the sum is 467, the
// remainder 5 and the digit 6. A last digit of 6 alone sums to 12, remainder 1, which would give
// 10 and so becomes 0.
TEST(ChaveAcesso, CheckDigit)
{
    const struct {
        const char* base;
        int digito;
    } casos[] = {
        {"5206043300991100250655012000000780026730161", 5},   // the layout manual's example
        {"3126121122233300018155001000001001130718254", 6},
        {"0000000000000000000000000000000000000000000", 0},   // remainder 0
        {"0000000000000000000000000000000000000000006", 0},   // remainder 1
        {"0000000000000000000000000000000000000000001", 9},
        {"0000000000000000000000000000000000000000005", 1},   // remainder 10
    };
    for (const auto& c : casos) EXPECT_EQ(DigitoChaveAcesso(QString::fromLatin1(c.base)), c.digito) << c.base;
    // The function wants exactly 43 digits: a short text and a letter in the last place both
    // throw, instead of yielding a digit for a key that cannot exist.
    EXPECT_THROW(DigitoChaveAcesso(QStringLiteral("123")), EFiscal);
    EXPECT_THROW(DigitoChaveAcesso(QStringLiteral("520604330099110025065501200000078002673016X")), EFiscal);
}

// ProblemaCodigoNumerico returns the reason for a refusal, or an empty text when the code is
// accepted. Runs of one digit and unbroken runs up or down are refused, while 12345679 passes
// because its last step skips a digit. The comparison with the note's number ignores leading
// zeros, so 1001 equals 000001001.
TEST(ChaveAcesso, TheNumericCodeIsNoneOfTheTrivialOnesNorTheNumber)
{
    const struct {
        const char* cNF;
        const char* nNF;
        const char* problema;   // empty: taken
    } casos[] = {
        {"00000000", "1001", "sequência trivial"}, {"77777777", "1001", "sequência trivial"},
        {"12345678", "1001", "sequência trivial"}, {"23456789", "1001", "sequência trivial"},
        {"01234567", "1001", "sequência trivial"}, {"87654321", "1001", "sequência trivial"},
        {"98765432", "1001", "sequência trivial"}, {"76543210", "1001", "sequência trivial"},
        {"00001001", "1001", "igual ao número do documento"}, {"1001", "000001001", "igual ao número do documento"},
        {"1234567X", "1001", "não é numérico"}, {"123456789", "1001", "de 1 a 8 dígitos"},
        {"30718254", "1001", ""}, {"12345679", "1001", ""}, {"00001002", "1001", ""}, {"98765431", "1001", ""},
    };
    for (const auto& c : casos) {
        const QString p = ProblemaCodigoNumerico(QString::fromLatin1(c.cNF), QString::fromLatin1(c.nNF));
        if (*c.problema) EXPECT_TRUE(p.contains(QString::fromUtf8(c.problema))) << c.cNF << ": " << p.toStdString();
        else EXPECT_TRUE(p.isEmpty()) << c.cNF << ": " << p.toStdString();
    }
    // Drawn codes keep the rule and are not one fixed value.
    QSet<QString> vistos;
    // The draw is random, so the test asks for properties, not values. More than 150 distinct
    // codes in 200 draws leaves room for chance repeats, yet fails a generator that picks from a
    // small set.
    for (int i = 0; i < 200; ++i) {
        const QString c = SortearCodigoNumerico(QStringLiteral("1001"));
        // Eight characters even when the drawn number is small: the key's parts have fixed widths,
        // and a lost zero would shift the digit after it.
        EXPECT_EQ(c.size(), 8);
        EXPECT_TRUE(ProblemaCodigoNumerico(c, QStringLiteral("1001")).isEmpty()) << c.toStdString();
        vistos.insert(c);
    }
    EXPECT_GT(vistos.size(), 150);
}

// A key given in ID_A03 is compared part by part with the document's fields, and the refusal names
// the part with both values.
TEST(ChaveAcesso, AGivenKeyMustBeTheNotesOwn)
{
    const QString venda = notas_tx2::vendaSimples();
    // The parts are given without padding. MontarChaveAcesso widens series 1 to 001 and number
    // 1001 to 000001001, then appends the check digit.
    const TPartesChave daNota{"31", "2612", "11222333000181", "55", "1", "1001", "1", "30718254"};
    // Fatal on purpose: the cases below are built from this key, so with a wrong one their results
    // would mean nothing.
    ASSERT_EQ(MontarChaveAcesso(daNota), "31261211222333000181550010000010011307182546");
    // Inserts a key as the first line after INCLUIR, in a copy of the note, because replace
    // changes the string it is called on. MontarChaveAcesso gives the altered key its proper
    // digit, so the refusal comes from the differing part and not from the check digit.
    const auto com = [&](const TPartesChave& p) {
        return QString(venda).replace("INCLUIR\n", "INCLUIR\nID_A03=NFe" + MontarChaveAcesso(p) + "\n");
    };
    // Takes a pointer to a member, so one helper can change any single part and leave the rest as
    // the note has them.
    const auto parte = [&](QString TPartesChave::*campo, const char* valor) {
        TPartesChave p = daNota;
        p.*campo = QString::fromLatin1(valor);
        return p;
    };
    const struct {
        const char* caso;
        QString tx2;
        // Only a piece of the expected message, so several parts can be reported in one text. In
        // the case with two parts, both the model and the series must appear, separated by a
        // comma.
        const char* texto;
    } casos[] = {
        {"state", com(parte(&TPartesChave::cUF, "35")), "não confere com os campos do documento: UF (chave 35, documento 31)"},
        {"month", com(parte(&TPartesChave::AAMM, "2611")), "ano e mês de emissão (chave 2611, documento 2612)"},
        {"issuer", com(parte(&TPartesChave::emitente, "11222333000262")),
         "CNPJ ou CPF do emitente (chave 11222333000262, documento 11222333000181)"},
        {"model", com(parte(&TPartesChave::mod, "65")), "modelo (chave 65, documento 55)"},
        {"series", com(parte(&TPartesChave::serie, "2")), "série (chave 002, documento 001)"},
        {"number", com(parte(&TPartesChave::nNF, "1002")), "número (chave 000001002, documento 000001001)"},
        {"emission form", com(parte(&TPartesChave::tpEmis, "4")), "forma de emissão (chave 4, documento 1)"},
        {"numeric code", com(parte(&TPartesChave::cNF, "30718255")), "código numérico (chave 30718255, documento 30718254)"},
        {"two parts at once", com(parte(&TPartesChave::serie, "3")).replace("mod_B06=55", "mod_B06=65"),
         "modelo (chave 55, documento 65), série (chave 003, documento 001)"},
        // The code itself, given in the key and in cNF alike, or only in cNF.
        {"trivial code", com(parte(&TPartesChave::cNF, "12345678")).replace("cNF_B03=30718254", "cNF_B03=12345678"),
         "cNF 12345678 é uma sequência trivial"},
        {"code equal to the number", QString(venda).replace("cNF_B03=30718254", "cNF_B03=00001001"),
         "cNF 00001001 igual ao número do documento"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            ConverterTx2ParaXml(c.tx2);
            // Reached only when the conversion did not throw. It is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "converted";
        } catch (const EFiscal& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.texto))) << e.message().toStdString();
        }
    }
    // The counterpart of the refusals: the same insertion with the unchanged key is accepted, so
    // the inserted line itself is not what is refused.
    EXPECT_NO_THROW(ConverterTx2ParaXml(com(daNota)));
}

// Changing the emission form alone would not do: the code is drawn anew and the digit depends on
// both, so the three change together.
TEST(ChaveAcesso, AnotherEmissionFormGivesANewCodeAndDigit)
{
    const QString normal = QStringLiteral("31261211222333000181550010000010011307182546");
    const QString contingencia = ChaveEmOutraForma(normal, 4);
    ASSERT_EQ(contingencia.size(), 44);
    // The first 34 digits, from state to number, still identify the same note. After them come the
    // form at position 34, the code at 35 to 42 and the digit at 43, counting from 0.
    EXPECT_EQ(contingencia.left(34), normal.left(34));
    EXPECT_EQ(contingencia.mid(34, 1), "4");
    EXPECT_NE(contingencia.mid(35, 8), normal.mid(35, 8));
    EXPECT_TRUE(ProblemaCodigoNumerico(contingencia.mid(35, 8), "1001").isEmpty());
    EXPECT_EQ(contingencia.right(1), QString::number(DigitoChaveAcesso(contingencia.left(43))));
    // The note in contingency converts with its new key, not with the old one.
    const QString venda = QString(notas_tx2::vendaSimples())
                              .replace("tpEmis_B22=1", "tpEmis_B22=4")
                              .replace("cNF_B03=30718254", "cNF_B03=" + contingencia.mid(35, 8));
    EXPECT_NO_THROW(ConverterTx2ParaXml(QString(venda).replace("INCLUIR\n", "INCLUIR\nID_A03=NFe" + contingencia + "\n")));
    // The old key still has form 1 and the old code, while the document now says 4 and the new
    // code.
    EXPECT_THROW(ConverterTx2ParaXml(QString(venda).replace("INCLUIR\n", "INCLUIR\nID_A03=NFe" + normal + "\n")), EFiscal);
    EXPECT_THROW(ChaveEmOutraForma(QStringLiteral("123"), 4), EFiscal);
}

// Calls the converter directly, since a refusal has to come before signing. Most cases make one
// edit to a note that converts, so the message can be tied to that edit.
TEST(ConversaoNFeRecusa, BadTextIsRefusedNamingTheLine)
{
    const QString venda = notas_tx2::vendaSimples();
    // Carries its own line break, so it can be put after INCLUIR as a complete line. The case with
    // a wrong digit changes the final 6 to 7.
    const QString chaveBoa = QStringLiteral("ID_A03=NFe31261211222333000181550010000010011307182546\n");
    // The replacements depend on the exact lines of the sample notes. If a sample changes and the
    // searched text is gone, the note stays good and the case reports "accepted". Length cases go
    // one past the limit, such as 121 characters where 120 are allowed.
    const struct {
        const char* caso;
        QString tx2;
        const char* texto;
    } casos[] = {
        {"unknown field", QString(venda).replace("natOp_B04=", "natOperacao_B04="), "linha 5: campo desconhecido: natOperacao_B04"},
        {"item field at document level", QString(venda).replace("CRT_C21=3\n", "CRT_C21=3\ncProd_I02=X\n"), "fora do seu grupo"},
        {"repeated field", QString(venda).replace("mod_B06=55\n", "mod_B06=55\nmod_B06=65\n"), "campo repetido: mod_B06"},
        {"unsupported group", QString(venda).replace("SALVARITEM", "INCLUIRPARTE=rastro\nSALVARPARTE=rastro\nSALVARITEM"),
         "grupo não suportado: rastro"},
        {"group out of its place", QString(venda).replace("SALVARITEM", "INCLUIRPARTE=ADI\nnAdicao_I26=1\nSALVARPARTE=ADI\nSALVARITEM"),
         "grupo ADI fora do seu lugar"},
        {"a group's field outside it", QString(venda).replace("SALVARITEM", "nDI_I19=123\nSALVARITEM"), "campo nDI_I19 fora do seu grupo"},
        {"group closed by another name", QString(venda).replace("SALVARPARTE=YA", "SALVARPARTE=YB"), "SALVARPARTE=YB sem a abertura"},
        {"no SALVAR", QString(venda).replace("SALVAR\n", ""), "documento sem SALVAR"},
        {"no document", QStringLiteral("ignorarmodo=true\n"), "TX2 sem documento"},
        {"bad number", QString(venda).replace("vNF_W16=110", "vNF_W16=1l0"), "número inválido em vNF_W16: 1l0"},
        {"bad date", QString(venda).replace("dVenc_Y09=31/12/2026", "dVenc_Y09=31/13/2026"), "data inválida em dVenc_Y09"},
        {"key part missing", QString(venda).replace("cNF_B03=30718254\n", ""), "código numérico ausente"},
        {"given key with a wrong digit", QString(venda).replace("INCLUIR\n", "INCLUIR\n" + QString(chaveBoa).replace("546\n", "547\n")),
         "dígito verificador da chave de acesso incorreto"},
        {"given digit against the key", QString(venda).replace("tpAmb_B24=2\n", "cDV_B23=7\ntpAmb_B24=2\n"), "cDV 7 não confere"},
        {"CST without a group", QString(venda).replace("CST_N12=000", "CST_N12=045"), "ICMS sem grupo no leiaute: 045"},
        // A substitution group the schema would refuse: without its value, or a base without its rate.
        {"PIS ST without its value", QString(notas_tx2::substituicaoPisCofins()).replace("vPIS_R06=0.36\n", ""),
         "campo obrigatório ausente: vPIS_R06 (com vBC_R02)"},
        {"COFINS ST quantity without its value", QString(notas_tx2::substituicaoPisCofins()).replace("vAliqProd_T05=0.1\n", ""),
         "campo obrigatório ausente: vAliqProd_T05 (com qBCProd_T04)"},
        // What the layout's schema would refuse, refused before anything is sent.
        {"a batch without its expiry date", QString(notas_tx2::grupos()).replace("dVal_I84=2027-10-01\n", ""),
         "campo obrigatório ausente: dVal_I84 (com nLote_I81)"},
        {"a batch quantity without its number", QString(notas_tx2::grupos()).replace("nLote_I81=L-002\n", ""),
         "campo obrigatório ausente: nLote_I81 (com qLote_I82)"},
        {"a 9-digit CEP", QString(notas_tx2::vendaComST()).replace("CEP_E13=30111060", "CEP_E13=301110600"),
         "CEP_E13 com 9 dígitos; o leiaute admite 8"},
        {"a seal over 60 characters", QString(notas_tx2::grupos()).replace("nLacre_X34=L100", "nLacre_X34=" + QString(61, 'L')),
         "nLacre_X34 com 61 caracteres; o leiaute admite 60"},
        {"a batch number over 20 characters", QString(notas_tx2::grupos()).replace("nLote_I81=L-001", "nLote_I81=" + QString(21, '1')),
         "nLote_I81 com 21 caracteres; o leiaute admite 20"},
        {"a volume's kind over 60 characters", QString(venda).replace("esp_X28=CAIXA", "esp_X28=" + QString(61, 'C')),
         "esp_X28 com 61 caracteres; o leiaute admite 60"},
        {"a product text over 120 characters",
         QString(venda).replace("xProd_I04=PARAFUSO SEXTAVADO 10MM & PORCA", "xProd_I04=" + QString(121, 'P')),
         "xProd_I04 com 121 caracteres; o leiaute admite 120"},
        {"a character beyond Latin-1", QString(venda).replace("natOp_B04=VENDA", QStringLiteral("natOp_B04=VENDA \u201cESPECIAL\u201d")),
         "caractere fora do leiaute em natOp_B04: U+201c"},
        {"a control character", QString(venda).replace("xNome_C03=EMPRESA", QStringLiteral("xNome_C03=EMPRESA\u0001")),
         "caractere fora do leiaute em xNome_C03: U+0001"},
        {"a 991st item", notas_tx2::vendaComItens(991), "a NF-e admite no máximo 990 itens"},
    };
    for (const auto& c : casos) {
        try {
            ConverterTx2ParaXml(c.tx2);
            ADD_FAILURE() << c.caso << ": accepted";
        } catch (const EFiscal& e) {
            // The expected pieces hold accented Portuguese, so they are read as UTF-8. Decoding
            // them as Latin-1 would make the comparison fail.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.texto))) << c.caso << ": " << e.message().toStdString();
        }
    }
    // 120 characters and accented Latin-1 text pass; 990 items pass.
    EXPECT_NO_THROW(ConverterTx2ParaXml(QString(venda).replace("xProd_I04=PARAFUSO SEXTAVADO 10MM & PORCA",
                                                               "xProd_I04=" + QString(120, 'P'))));
    // Ç and Ã lie within Latin-1 and pass, while the curly quotes refused above, U+201C, lie
    // beyond it.
    EXPECT_NO_THROW(ConverterTx2ParaXml(QString(venda).replace("natOp_B04=VENDA", QStringLiteral("natOp_B04=OPERA\u00c7\u00c3O"))));
    // The exact limit: 990 items convert, and the table above has 991 refused.
    EXPECT_NO_THROW(ConverterTx2ParaXml(notas_tx2::vendaComItens(990)));
    // A key given with its right digit is kept, and cDV follows it.
    const QString xml = QString::fromUtf8(ConverterTx2ParaXml(QString(venda).replace("INCLUIR\n", "INCLUIR\n" + chaveBoa)));
    EXPECT_TRUE(xml.contains("Id=\"NFe31261211222333000181550010000010011307182546\"")) << xml.toStdString();
    // The note gives no cDV, so the 6 can only come from the key.
    EXPECT_EQ(elemento(xml, "cDV"), "6");
}

}  // namespace
