// A CT-e's TX2 text through the engine's one walker with the CT-e 4.00 table: the CTe element
// with its key, its groups in the layout's order and its ICMS group by CST; the key checked
// against the fields; the infCte signed and verified by xmlsec1, a tampered one refused.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeiauteCTe.h"

#include "CTeTx2.h"
#include "NotasTx2.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;

namespace {

// Converts TX2 texts of CT-e documents to XML and compares the result with literal fragments and
// with the order of each group's children. The texts come from ctes_tx2 and are changed by
// replacing or adding lines, so each case differs from a valid document in a known place. Refusals
// run as tables: the conversion must throw EFiscal with a message that contains the given words.
// One test also signs a converted document through TspdCTe and has the xmlsec1 program verify it.
// The later tests repeat the checks for the CT-e OS, model 67, which has its own root and refuses
// cargo fields.
QString converter(const QString& tx2) { return QString::fromUtf8(ConverterTx2CTeParaXml(tx2)); }

// The names of the element's children in order, from the XML text (no nesting of equal names).
QStringList filhos(const QString& xml, const QString& pai)
{
    // The name is matched as a prefix, so a caller may end it with a blank: "CTe " finds <CTe
    // xmlns but not <CTeOS. The blank is trimmed for the closing tag, which has none.
    const int i = xml.indexOf(QLatin1Char('<') + pai);
    const int f = xml.indexOf(QStringLiteral("</") + pai.trimmed() + QLatin1Char('>'), i);
    QStringList r;
    // Depth below the parent: a tag that opens at 0 is a direct child. For <a><b/></a><c> the list
    // gets a and c, as b opens at 1.
    int profundidade = 0;
    // The lazy middle part leaves a final slash to the third group, which marks an empty element.
    // A CDATA opening does not match, since an exclamation mark follows its angle bracket.
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z0-9]+)[^>]*?(/?)>"));
    // The piece ends before the parent's closing tag, so the depth does not fall below 0 in
    // well-formed XML.
    auto it = tag.globalMatch(xml.mid(i, f - i));
    it.next();   // the parent itself
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1) == QLatin1String("/")) --profundidade;
        else {
            if (profundidade == 0) r << m.captured(2);
            // An empty element has no closing tag to bring the depth back down, so it must not
            // raise it.
            if (m.captured(3).isEmpty()) ++profundidade;
        }
    }
    return r;
}

TEST(ConversaoCTe, RoadCTeBecomesTheCTeElementWithItsKeyAndGroupsInLayoutOrder)
{
    // The 2 asks for two carried notes; they appear below as the two infNFe of infDoc.
    const QString xml = converter(ctes_tx2::rodoviario(101, 2));
    EXPECT_TRUE(xml.contains(QStringLiteral("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"4.00\" Id=\"CTe") +
                             ctes_tx2::chave(101) + "\">"))
        << xml.toStdString();
    EXPECT_EQ(filhos(xml, QStringLiteral("infCte")),
              QStringList({"ide", "compl", "emit", "rem", "dest", "vPrest", "imp", "infCTeNorm", "infRespTec"}));
    // The blank keeps the search to the root's own opening tag, which has attributes.
    EXPECT_EQ(filhos(xml, QStringLiteral("CTe ")), QStringList({"infCte", "infCTeSupl"}));
    EXPECT_EQ(filhos(xml, QStringLiteral("infCTeNorm")), QStringList({"infCarga", "infDoc", "infModal", "cobr"}));
    EXPECT_EQ(filhos(xml, QStringLiteral("infDoc")), QStringList({"infNFe", "infNFe"}));
    EXPECT_EQ(filhos(xml, QStringLiteral("compl")), QStringList({"xObs", "ObsCont", "ObsCont"}));
    EXPECT_TRUE(xml.contains(QStringLiteral("<ObsCont xCampo=\"PLACA\"><xTexto>ABC1D23</xTexto></ObsCont>")));
    // 12% of 1500.00 is 180.00; the group's name and its CST both follow from the field
    // cst_609=00.
    EXPECT_TRUE(xml.contains(QStringLiteral("<ICMS><ICMS00><CST>00</CST><vBC>1500.00</vBC><pICMS>12.00</pICMS><vICMS>180.00</vICMS></ICMS00></ICMS>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<infCarga><vCarga>85000.00</vCarga><proPred>CARNE BOVINA</proPred><infQ><cUnid>01</cUnid>"
                                            "<tpMed>PESO BRUTO</tpMed><qCarga>12000.0000</qCarga></infQ></infCarga>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<infModal versaoModal=\"4.00\"><rodo><RNTRC>12345678</RNTRC></rodo></infModal>")));
    // Inside CDATA the & of the address stays as it is, with no &amp;.
    EXPECT_TRUE(xml.contains(QStringLiteral("<qrCodCTe><![CDATA[https://cte.fazenda.mg.gov.br/portalcte/sistema/qrcode.xhtml?chCTe=") +
                             ctes_tx2::chave(101) + "&tpAmb=2]]></qrCodCTe>"));
    // Only the first four are compared, enough to see that the layout's order holds from the start
    // of the group.
    EXPECT_EQ(filhos(xml, QStringLiteral("ide")).mid(0, 4), QStringList({"cUF", "cCT", "CFOP", "natOp"}));
    EXPECT_TRUE(xml.contains(QStringLiteral("<toma3><toma>0</toma></toma3>")));
}

// The QR code is read at the consultation portal of the issuer's state's authority, in the
// document's environment (the addresses the authorities publish).
TEST(ConversaoCTe, TheQrCodeGoesToThePortalOfTheIssuersState)
{
    // cUF is the IBGE code of the state. Several states share a portal: 29 (Bahia) goes where 43
    // (Rio Grande do Sul) goes, and 26 (Pernambuco) where 35 (São Paulo) goes. For 51 (Mato
    // Grosso) both environments are listed, and their addresses differ.
    const struct {
        const char* cUF;
        const char* tpAmb;
        const char* portal;
    } casos[] = {
        {"43", "2", "https://dfe-portal.svrs.rs.gov.br/cte/qrCode"},
        {"29", "1", "https://dfe-portal.svrs.rs.gov.br/cte/qrCode"},
        {"35", "2", "https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode"},
        {"26", "1", "https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode"},
        {"50", "2", "http://www.dfe.ms.gov.br/cte/qrcode"},
        {"51", "1", "https://www.sefaz.mt.gov.br/cte/qrcode"},
        {"51", "2", "https://homologacao.sefaz.mt.gov.br/cte/qrcode"},
        {"41", "2", "http://www.fazenda.pr.gov.br/cte/qrcode"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.cUF) + "/" + c.tpAmb);
        // The bare "CTe" leaves the key to be built from the fields. With a complete key in the
        // text, changing cUF_5 would make the two disagree and the conversion would refuse the
        // document.
        const QString xml = converter(ctes_tx2::rodoviario(107, 1, QStringLiteral("CTe"))
                                          .replace(QStringLiteral("cUF_5=31"), QStringLiteral("cUF_5=") + c.cUF)
                                          .replace(QStringLiteral("tpAmb_17=2"), QStringLiteral("tpAmb_17=") + c.tpAmb));
        static const QRegularExpression id(QStringLiteral("Id=\"CTe([0-9]{44})\""));
        // The key changes with the state, so it is read back from the XML instead of taken from
        // the helper.
        const QString chave = id.match(xml).captured(1);
        // The key starts with the state's code. This also stops the test when no Id was found,
        // since the captured text is then empty.
        ASSERT_EQ(chave.left(2), QLatin1String(c.cUF));
        EXPECT_TRUE(xml.contains(QStringLiteral("<qrCodCTe><![CDATA[%1?chCTe=%2&tpAmb=%3]]></qrCodCTe>")
                                     .arg(QLatin1String(c.portal), chave, QLatin1String(c.tpAmb))))
            << xml.mid(xml.indexOf(QStringLiteral("<infCTeSupl>"))).toStdString();
    }
}

TEST(ConversaoCTe, IcmsGroupFollowsTheCstFieldTheTextGives)
{
    const QString base = ctes_tx2::rodoviario(102);
    const QString icms00 = QStringLiteral("cst_609=00\nvBC_610=1500.00\npICMS_611=12.00\nvICMS_612=180.00\n");
    // If the helper's text changed, the replacement below would do nothing and each case would
    // convert the ICMS00 document; this stops the test first.
    ASSERT_TRUE(base.contains(icms00));
    // The numbered field picks the group, not the CST value: cst_624=90 gives ICMS90 and
    // cst_630=90 gives ICMSOutraUF, both with CST 90. cst_618=40 goes into ICMS45 and keeps its
    // CST 40. indSN_635 gives ICMSSN, whose CST 90 the text does not hold. In the ICMS20 case the
    // base is 1500.00 less 10%, so 1350.00, and 12% of it is 162.00.
    struct Caso {
        const char* campos;
        const char* esperado;
    } casos[] = {
        {"cst_613=20\npRedBC_614=10.00\nvBC_615=1350.00\npICMS_616=12.00\nvICMS_617=162.00\n",
         "<ICMS20><CST>20</CST><pRedBC>10.00</pRedBC><vBC>1350.00</vBC><pICMS>12.00</pICMS><vICMS>162.00</vICMS></ICMS20>"},
        {"cst_618=40\n", "<ICMS45><CST>40</CST></ICMS45>"},
        {"cst_619=60\nvBCSTRet_620=1500.00\nvICMSSTRet_621=180.00\npICMSSTRet_622=12.00\n",
         "<ICMS60><CST>60</CST><vBCSTRet>1500.00</vBCSTRet><vICMSSTRet>180.00</vICMSSTRet><pICMSSTRet>12.00</pICMSSTRet></ICMS60>"},
        {"cst_624=90\nvBC_626=1500.00\npICMS_627=12.00\nvICMS_628=180.00\n",
         "<ICMS90><CST>90</CST><vBC>1500.00</vBC><pICMS>12.00</pICMS><vICMS>180.00</vICMS></ICMS90>"},
        {"cst_630=90\nvBCOutraUF_632=1500.00\npICMSOutraUF_633=12.00\nvICMSOutraUF_634=180.00\n",
         "<ICMSOutraUF><CST>90</CST><vBCOutraUF>1500.00</vBCOutraUF><pICMSOutraUF>12.00</pICMSOutraUF>"
         "<vICMSOutraUF>180.00</vICMSOutraUF></ICMSOutraUF>"},
        {"indSN_635=1\n", "<ICMSSN><CST>90</CST><indSN>1</indSN></ICMSSN>"},
    };
    for (const Caso& c : casos) {
        // replace changes the string it is called on, so each case works on a copy of base.
        const QString xml = converter(QString(base).replace(icms00, QString::fromLatin1(c.campos)));
        // With the ICMS tags around the expected group, a second group beside it would fail the
        // check.
        EXPECT_TRUE(xml.contains(QStringLiteral("<ICMS>") + QString::fromLatin1(c.esperado) + QStringLiteral("</ICMS>")))
            << c.campos << xml.toStdString();
    }
}

TEST(ConversaoCTe, PreviousDocumentsMultimodalAndComplementSitWhereTheLayoutPutsThem)
{
    const QString chaveAnterior = ctes_tx2::chave(90);
    // The new groups come after the whole document, with two idDocAntEle nested in one emiDocAnt.
    // %1 stands in two places, so the same earlier CT-e is both a previous document and the one
    // complemented.
    const QString tx2 = ctes_tx2::rodoviario(103) +
                        QStringLiteral("incluiremiDocAnt\nCNPJ_284=33444555000172\nIE_286=0012345670012\nUF_287=MG\n"
                                       "xNome_288=EMISSOR ANTERIOR\nincluiridDocAntEle\nchCTe_1410=%1\nsalvaridDocAntEle\n"
                                       "incluiridDocAntEle\nchCTe_1410=%2\nsalvaridDocAntEle\nsalvaremiDocAnt\n"
                                       "incluirinfCTeComp\nchCTE_1414=%1\nsalvarinfCTeComp\n")
                            .arg(chaveAnterior, ctes_tx2::chave(91));
    const QString xml = converter(tx2);
    EXPECT_TRUE(xml.contains(QStringLiteral("<docAnt><emiDocAnt><CNPJ>33444555000172</CNPJ><IE>0012345670012</IE><UF>MG</UF>"
                                            "<xNome>EMISSOR ANTERIOR</xNome><idDocAnt><idDocAntEle><chCTe>%1</chCTe></idDocAntEle>"
                                            "<idDocAntEle><chCTe>%2</chCTe></idDocAntEle></idDocAnt></emiDocAnt></docAnt>")
                                 .arg(chaveAnterior, ctes_tx2::chave(91))))
        << xml.toStdString();
    // docAnt sits between infDoc and infModal although its lines come last in the text: the layout
    // sets the order, not the text.
    EXPECT_EQ(filhos(xml, QStringLiteral("infCTeNorm")), QStringList({"infCarga", "infDoc", "docAnt", "infModal", "cobr"}));
    EXPECT_TRUE(xml.contains(QStringLiteral("</infCTeNorm><infCteComp><chCTe>%1</chCTe></infCteComp><infRespTec>").arg(chaveAnterior)));
}

TEST(ConversaoCTe, KeyIsBuiltFromTheFieldsAndAGivenOneMustAgreeWithThem)
{
    const QString chave = ctes_tx2::chave(104);
    // A bare "CTe" holds no key, so the converter builds it from the fields and must reach the
    // helper's result.
    EXPECT_TRUE(converter(ctes_tx2::rodoviario(104, 1, QStringLiteral("CTe"))).contains(QStringLiteral("Id=\"CTe") + chave + "\""));
    // The text gives the check digit in cDV_16, and it has to be the last digit of the key.
    EXPECT_TRUE(converter(ctes_tx2::rodoviario(104, 1, QStringLiteral("CTe"))).contains(QStringLiteral("<cDV>") + chave.right(1) + "</cDV>"));
    QString digitoErrado = chave;
    // Index 43 is the last of the 44 digits. One more modulo 10 is a different digit in each case:
    // 3 becomes 4 and 9 becomes 0.
    digitoErrado[43] = QChar(u'0' + (chave[43].digitValue() + 1) % 10);
    // Each row breaks one rule. The key of number 105 has a right check digit but belongs to
    // another document. The row without nCT_12 uses the bare "CTe", so the missing number is met
    // while building the key. cCT_6=104 is compared after padding to eight digits, 00000104. For
    // 33333333 the given key is made with the same code, so key and fields agree and only the rule
    // on trivial codes is left to refuse it.
    struct Caso {
        QString tx2;
        const char* motivo;
    } casos[] = {
        {ctes_tx2::rodoviario(104, 1, QStringLiteral("CTe") + digitoErrado), "dígito verificador"},
        {ctes_tx2::rodoviario(104, 1, QStringLiteral("CTe") + ctes_tx2::chave(105)), "não confere com os campos"},
        {ctes_tx2::rodoviario(104, 1, QStringLiteral("CTe123")), "mal formada"},
        {ctes_tx2::rodoviario(104).replace(QStringLiteral("cDV_16=") + chave.right(1),
                                           QStringLiteral("cDV_16=") + digitoErrado.right(1)),
         "cDV"},
        {ctes_tx2::rodoviario(104, 1, QStringLiteral("CTe")).remove(QStringLiteral("nCT_12=104\n")),
         "número ausente ou inválido em nCT_12"},
        // The numeric code the authority refuses: the number itself, or a trivial run.
        {ctes_tx2::rodoviario(104, 1, QStringLiteral("CTe")).replace(QStringLiteral("cCT_6=47182093"), QStringLiteral("cCT_6=104")),
         "cCT 00000104 igual ao número do documento"},
        {ctes_tx2::rodoviario(104, 1, QStringLiteral("CTe") + ctes_tx2::chave(104, 33333333))
             .replace(QStringLiteral("cCT_6=47182093"), QStringLiteral("cCT_6=33333333")),
         "cCT 33333333 é uma sequência trivial"},
    };
    for (const Caso& c : casos) {
        try {
            converter(c.tx2);
            // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave the
            // test.
            ADD_FAILURE() << "aceita: " << c.motivo;
        } catch (const EFiscal& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.motivo))) << e.message().toStdString();
        }
    }
}

TEST(ConversaoCTe, TextOutOfTheLayoutIsRefusedNamingTheLine)
{
    const QString base = ctes_tx2::rodoviario(106);
    // Each row is the valid text with one change. The first appends a second copy from incluirCTe
    // on. The veic group is refused at its opening line, before its fields count. An InfNFe group
    // left open at the end of the text is an error, and so is a field after the last group has
    // closed. FRETE PESO BRUTO TOTAL has 22 characters for a limit of 15: a value too long is
    // refused, not cut.
    struct Caso {
        QString tx2;
        const char* motivo;
    } casos[] = {
        {base + base.mid(base.indexOf(QStringLiteral("incluirCTe"))), "um só documento"},
        {QString(base).replace(QStringLiteral("rntrc_305="), QStringLiteral("rntrcx_305=")), "campo desconhecido: rntrcx_305"},
        {base + QStringLiteral("incluirveic\nplaca_334=ABC1D23\nsalvarveic\n"), "linha sem campo: incluirveic"},
        {base + QStringLiteral("incluirInfNFe\nchave_156=1\n"), "documento sem SALVAR"},
        {base + QStringLiteral("xObs_87=DEPOIS\n"), "campo fora de um documento"},
        {QString(base).replace(QStringLiteral("xNome_231=FRETE PESO"), QStringLiteral("xNome_231=FRETE PESO BRUTO TOTAL")),
         "o leiaute admite 15"},
        // Numbers beyond the digits the schema allows.
        {QString(base).replace(QStringLiteral("cep_106=30160011"), QStringLiteral("cep_106=301600110")),
         "cep_106 com 9 dígitos; o leiaute admite 8"},
        {QString(base).replace(QStringLiteral("CFOP_7=6353"), QStringLiteral("CFOP_7=63530")), "CFOP_7 com 5 dígitos; o leiaute admite 4"},
        // Another layout's text would go out under the 4.00 elements.
        {QString(base).replace(QStringLiteral("versao_2=4.00"), QStringLiteral("versao_2=3.00")),
         "versão 3.00 do leiaute não aceita: somente a versão 4.00"},
    };
    for (const Caso& c : casos) {
        try {
            converter(c.tx2);
            ADD_FAILURE() << "aceita: " << c.motivo;
        } catch (const EFiscal& e) {
            // The message has to name the field, line or limit, so that whoever wrote the text can
            // find the place.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.motivo))) << c.motivo << " / " << e.message().toStdString();
        }
    }
}

// xmlsec1 verifies the file with the certificate's key: its exit code.
int xmlsec1(const QString& xml, const QString& pasta, const QByteArray& certificado)
{
    // The names are fixed and WriteOnly empties the files, so a second call in the same folder
    // replaces the first one's.
    QFile x(pasta + "/cte.xml"), c(pasta + "/cert.pem");
    // -1 means that there is no exit code to report; a caller that expects 0 fails on it.
    if (!x.open(QIODevice::WriteOnly) || !c.open(QIODevice::WriteOnly)) return -1;
    x.write(xml.toUtf8());
    c.write(certificado);
    // Both files are closed before the program starts; otherwise it could read them while part of
    // the text is still buffered here.
    x.close();
    c.close();
    QProcess p;
    // Without a DTD nothing says that Id is an identifier, so --id-attr names it for infCte;
    // otherwise the signature's reference to #CTe and the key would find no element. The public
    // key comes from the PEM file, and --insecure leaves out the check of the certificate itself.
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--insecure"), QStringLiteral("--id-attr:Id"),
                                       QStringLiteral("infCte"), QStringLiteral("--pubkey-cert-pem"), c.fileName(), x.fileName()});
    // waitForFinished also returns false when the program could not be started, for instance
    // because it is not installed.
    return p.waitForFinished(60000) ? p.exitCode() : -1;
}

TEST(ConversaoCTe, SignedInfCteVerifiesWithXmlsec1AndATamperedOneDoesNot)
{
    QTemporaryDir dir;
    erp::CertificadoTeste c;
    ASSERT_TRUE(notas_tx2::certificadoEmitente(dir.path(), c));
    TspdCTe cte;
    cte.CaminhoCertificado = c.caminho;
    cte.SenhaCertificado = c.senha;
    // The conversion goes through the component here, so the whole way from text to signed
    // document is covered.
    const QString assinado = cte.AssinarCT(cte.GerarXMLporTX2(ctes_tx2::rodoviario(107)));
    // The reference names the Id of infCte, so that element is what the signature covers.
    EXPECT_TRUE(assinado.contains(QStringLiteral("<Reference URI=\"#CTe") + ctes_tx2::chave(107) + "\">"));
    // The signature closes the CTe, after the supplementary group.
    EXPECT_TRUE(assinado.contains(QStringLiteral("</infCTeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")));
    // Taken from the same PKCS#12 file that signed, so the public key fits the signature.
    const QByteArray pem = LerCertificadoPem(c.caminho, c.senha).Certificado;
    EXPECT_EQ(xmlsec1(assinado, dir.path(), pem), 0);
    // The changed value lies inside infCte. The check above has shown that the program runs with
    // this certificate, so the change is what makes this one fail. Were the fragment not in the
    // XML, the text would stay as signed, xmlsec1 would return 0 and the test would fail.
    EXPECT_NE(xmlsec1(QString(assinado).replace(QStringLiteral("<vTPrest>1500.00</vTPrest>"), QStringLiteral("<vTPrest>15.00</vTPrest>")),
                      dir.path(), pem),
              0);
    // A CTe with no infCte has nothing to sign, which is an error and not a document returned
    // unsigned.
    EXPECT_THROW(cte.AssinarCT(QStringLiteral("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"/>")), EFiscal);
}

// The text with `campos` put at the end of the CT-e's own block and `grupos` after it.
QString com(const QString& tx2, const QString& campos, const QString& grupos = {})
{
    // The fields must come before salvarCTe, since a field after it is outside the document, while
    // groups may follow it and still belong to the document. With no campos this only adds an
    // empty line, which the converter accepts.
    return QString(tx2).replace(QStringLiteral("salvarCTe\n"), campos + QStringLiteral("\nsalvarCTe\n")) + grupos;
}

TEST(ConversaoCTe, CTeOSIsItsOwnRootWithTheTakerTheServiceAndTheInsurance)
{
    // The last argument is the model, 67 for the CT-e OS. It is part of the key, so this key
    // differs from that of a CT-e of model 57 with the same number.
    const QString k = ctes_tx2::chave(301, 47182093, 1, 67);
    const QString xml = converter(ctes_tx2::servico(301));
    EXPECT_TRUE(xml.contains(QStringLiteral("<CTeOS xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infCte versao=\"4.00\" "
                                            "Id=\"CTe") + k + "\">"))
        << xml.toStdString();
    EXPECT_EQ(filhos(xml, QStringLiteral("CTeOS ")), QStringList({"infCte", "infCTeSupl"}));
    // The taker after the issuer; no parties of a cargo, no cargo.
    EXPECT_EQ(filhos(xml, QStringLiteral("infCte")),
              QStringList({"ide", "compl", "emit", "toma", "vPrest", "imp", "infCTeNorm", "infRespTec"}));
    // The service takes the place of infCarga and infDoc, and there is no infModal.
    EXPECT_EQ(filhos(xml, QStringLiteral("infCTeNorm")), QStringList({"infServico", "seg", "infCteSub", "cobr"}));
    const QStringList ide = filhos(xml, QStringLiteral("ide"));
    // indIEToma has to come right after tpServ. If both were missing, -1 would be compared with 0
    // and the check would still fail.
    EXPECT_EQ(ide.indexOf(QStringLiteral("indIEToma")), ide.indexOf(QStringLiteral("tpServ")) + 1);
    // These two belong to the ide of the cargo CT-e, where the taker can be one of the cargo's
    // parties; here the taker has a group of its own.
    EXPECT_FALSE(ide.contains(QStringLiteral("retira")) || ide.contains(QStringLiteral("toma4"))) << ide.join(' ').toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<toma><CNPJ>55666777000144</CNPJ><IE>0623079040081</IE><xNome>TURISMO TOMADOR LTDA</xNome>"
                                            "<enderToma><xLgr>RUA DOS GUAJAJARAS</xLgr>")));
    // The e-mail comes after the address, though it belongs to the taker and not to enderToma.
    EXPECT_TRUE(xml.contains(QStringLiteral("</enderToma><email>fretes@tomador.com.br</email></toma>")));
    // A sender's name, a measure type, a modal and a cargo value: parts of the cargo CT-e, none of
    // which may reach this document.
    EXPECT_FALSE(xml.contains(QStringLiteral("REMETENTE DE TESTE")) || xml.contains(QStringLiteral("<tpMed>")) ||
                 xml.contains(QStringLiteral("<infModal")) || xml.contains(QStringLiteral("<vCarga>")));
    // The quantity of a service stands alone in infQ, without the unit and measure type a cargo
    // has, and still gets four decimals. The key of the replaced document is in chCte, spelled
    // unlike the chCTe of other groups.
    EXPECT_TRUE(xml.contains(QStringLiteral("<infServico><xDescServ>FRETAMENTO DE ONIBUS</xDescServ><infQ><qCarga>42.0000</qCarga>"
                                            "</infQ></infServico><seg><respSeg>4</respSeg><xSeg>SEGURADORA CENTRAL</xSeg>"
                                            "<nApol>AP-7781</nApol></seg><infCteSub><chCte>") +
                             ctes_tx2::chave(300, 47182093, 1, 67) + "</chCte></infCteSub><cobr>"));
    // A CT-e of model 57 keeps its own root.
    EXPECT_TRUE(converter(ctes_tx2::rodoviario(302)).contains(QStringLiteral("<CTe xmlns=")));
}

TEST(ConversaoCTe, CTeOSRefusesTheCTesCargoDocumentsAndModals)
{
    const QString os = ctes_tx2::servico(303);
    // All of these fields and groups but the insurance number are for cargo. respSeg_299 is
    // accepted here, so the seg row is refused for nAver_302 alone; the CT-e of model 57 has it
    // the other way round.
    const struct {
        QString tx2;
        const char* motivo;
    } casos[] = {
        {com(os, QStringLiteral("toma_36=0")), "campo desconhecido: toma_36"},
        {com(os, QStringLiteral("nMinu_1801=000123456")), "campo desconhecido: nMinu_1801"},
        {com(os, QStringLiteral("rntrc_305=12345678")), "campo desconhecido: rntrc_305"},
        {com(os, {}, QStringLiteral("incluirInfNFe\nchave_156=31261233444555000172550010000007001000000010\nsalvarInfNFe\n")),
         "linha sem campo: incluirInfNFe"},
        {com(os, {}, QStringLiteral("incluirseg\nrespSeg_299=4\nnAver_302=AV-1\nsalvarseg\n")), "campo desconhecido: nAver_302"},
    };
    for (const auto& c : casos) {
        try {
            converter(c.tx2);
            // As a failure that does not end the test, it still lets the other rows run.
            ADD_FAILURE() << "aceita: " << c.motivo;
        } catch (const EFiscal& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.motivo))) << c.motivo << " / " << e.message().toStdString();
        }
    }
}

TEST(ConversaoCTe, HandlingCodesContainerNotesRailwaysAndMultimodalInsuranceHaveTheirPlaces)
{
    const QString base = ctes_tx2::rodoviario(304);
    // Each row adds fields to the document's own block and groups after it, and expects them
    // joined in one fragment. A cInfManu group given twice becomes two elements side by side. The
    // flat address fields of ferroEnv are gathered under enderFerro, and the insurer's name and
    // CNPJ under infSeg, apart from the policy. Values gain the layout's decimals: 12.5 becomes
    // 12.50 and 100 becomes 100.00.
    const struct {
        QString tx2;
        QString xml;
    } casos[] = {
        {com(base, QStringLiteral("xDime_1804=120X080X100"),
             QStringLiteral("incluircInfManu\ncInfManu_1812=01\nsalvarcInfManu\nincluircInfManu\ncInfManu_1812=04\nsalvarcInfManu\n")),
         QStringLiteral("<natCarga><xDime>120X080X100</xDime><cInfManu>01</cInfManu><cInfManu>04</cInfManu></natCarga>")},
        {com(base, QStringLiteral("xNavio_1823=NAVIO"),
             QStringLiteral("incluirdetCont\nnCont_1828=MSCU1234565\nincluirinfNFCont\nserie_1832=1\nnDoc_1833=4471\nunidRat_1834=12.5\n"
                            "salvarinfNFCont\nsalvardetCont\n")),
         QStringLiteral("<detCont><nCont>MSCU1234565</nCont><infDoc><infNF><serie>1</serie><nDoc>4471</nDoc><unidRat>12.50</unidRat>"
                        "</infNF></infDoc></detCont>")},
        {com(base, QStringLiteral("tpTraf_1841=1\nrespFat_1842=1\nferrEmi_1843=1\nvFrete_1844=100\nfluxo_1846=FLX-1"),
             QStringLiteral("incluirferroEnv\nCNPJ_1847=66777888000155\ncInt_1848=FP01\nxNome_1850=FERROVIA PARCEIRA SA\n"
                            "xLgr_1871=AV FERROVIARIA\ncMun_1875=3550308\nxMun_1876=SAO PAULO\nUF_1878=SP\nsalvarferroEnv\n")),
         QStringLiteral("<trafMut><respFat>1</respFat><ferrEmi>1</ferrEmi><vFrete>100.00</vFrete><ferroEnv><CNPJ>66777888000155</CNPJ>"
                        "<cInt>FP01</cInt><xNome>FERROVIA PARCEIRA SA</xNome><enderFerro><xLgr>AV FERROVIARIA</xLgr><cMun>3550308</cMun>"
                        "<xMun>SAO PAULO</xMun><UF>SP</UF></enderFerro></ferroEnv></trafMut><fluxo>FLX-1</fluxo>")},
        {com(base, QStringLiteral("COTM_1861=COTM-1\nindNegociavel_1862=0"),
             QStringLiteral("incluirseg\nxSeg_300=SEGURADORA CENTRAL\nCNPJSeg_1863=33164021000100\nnApol_301=AP-7781\nnAver_302=AV-99\n"
                            "salvarseg\n")),
         QStringLiteral("<multimodal><COTM>COTM-1</COTM><indNegociavel>0</indNegociavel><seg><infSeg><xSeg>SEGURADORA CENTRAL</xSeg>"
                        "<CNPJ>33164021000100</CNPJ></infSeg><nApol>AP-7781</nApol><nAver>AV-99</nAver></seg></multimodal>")},
    };
    for (const auto& c : casos) {
        const QString xml = converter(c.tx2);
        // The fragment is compared whole, so a wrong order or an element in between fails as much
        // as a missing one.
        EXPECT_TRUE(xml.contains(c.xml)) << c.xml.toStdString() << "\n" << xml.toStdString();
    }
    // The 4.00 CT-e's insurance is the multimodal's only: who is responsible has no place.
    try {
        // The group holds this one field, so nothing else in it can cause the refusal; the CT-e OS
        // accepts the same field.
        converter(com(base, {}, QStringLiteral("incluirseg\nrespSeg_299=4\nsalvarseg\n")));
        ADD_FAILURE() << "respSeg_299 aceito";
    } catch (const EFiscal& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("campo desconhecido: respSeg_299"))) << e.message().toStdString();
    }
}

}  // namespace
