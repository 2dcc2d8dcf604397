// The CT-e document text: each seeded CT-e's lines, the blocks in their order, the layout
// generation's rules, the stored text, and the text converted and signed by the engine.

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "erp/seed/SeedCTe.h"

#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/ComponenteFiscal.h"

#include "NotasTx2.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

// The tests follow the path of a sent CT-e: monta has the form build the text from the database,
// assinado converts and signs it, and verifica checks the signature with an outside tool.
class Tx2CTe : public SeededFixture {
protected:
    Tx2CTe() : SeededFixture(30)
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        // The form works from the parameters as they were when opened. A test that changes
        // NORVA_NFE.PARAMETROS must call this again, or the build goes on with the old values.
        form->abrirParametrosEmpresa(1);
    }
    ~Tx2CTe() override
    {
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
    }
    // Hands in the id alone, so the key has to come from the build. It is kept in chave, which
    // therefore belongs to the latest call. An exception from the build passes through to the
    // test.
    QStringList monta(int id)
    {
        TCTe cte;
        cte.id_cte = id;
        form->montarTx2CTe(cte);
        chave = cte.chave_acesso;
        // The text is held through a pointer-like member that may be unset, in which case an empty
        // list is returned.
        return cte.CTe ? *cte.CTe : QStringList();
    }
    // The block lines ("incluir..." and "salvar...") in order.
    static QStringList blocos(const QStringList& tx2)
    {
        // A field line has the form name=value, so a line without an equals sign counts as a block
        // line. A stray line, such as the tail of a value broken in two, would show up here and
        // fail the comparison.
        QStringList r;
        for (const QString& l : tx2)
            if (!l.contains(QLatin1Char('='))) r << l;
        return r;
    }
    QString empresa(const char* coluna)
    {
        return scalar(std::string("SELECT ") + coluna + " FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    }
    // The text converted and signed as the send does it.
    QString assinado(const QStringList& tx2)
    {
        // The certificate and the engine are prepared on first use and kept for the rest of the
        // test, so tests that only build text do not need them. Without a certificate the
        // exception fails the test instead of passing on an unsigned text.
        if (!spd) {
            if (!notas_tx2::certificadoEmitente(host.path(), certificado)) throw std::runtime_error("no test certificate");
            spd = std::make_unique<platform::fiscal::TspdCTe>();
            spd->CaminhoCertificado = certificado.caminho;
            spd->SenhaCertificado = certificado.senha;
        }
        // The format line must come first, ahead of the document's lines. The lines are joined by
        // a bare line feed here, while the stored text uses carriage return and line feed.
        return spd->AssinarCT(spd->GerarXMLporTX2(QStringLiteral("Formato=tx2\n") + tx2.join(QLatin1Char('\n'))));
    }

    // xmlsec1 on the signed text with the signing certificate's key: its exit code.
    int verifica(const QString& xml)
    {
        const erp::CertificadoTeste& c = certificado;
        QFile x(host.filePath("cte.xml")), p(host.filePath("cert.pem"));
        // The value -1 stands for a check that could not be made: a file that does not open here,
        // or a run longer than 60 seconds below. It differs from 0, the exit code of a valid
        // signature.
        if (!x.open(QIODevice::WriteOnly) || !p.open(QIODevice::WriteOnly)) return -1;
        x.write(xml.toUtf8());
        p.write(platform::fiscal::LerCertificadoPem(c.caminho, c.senha).Certificado);
        // Both files are closed before the tool starts, so that buffered bytes are on disk when it
        // reads them.
        x.close();
        p.close();
        QProcess v;
        // The signature refers to infCte by its Id, and without a schema the tool does not know
        // that this attribute is an identifier, so it is told. The insecure option skips the check
        // of the certificate's chain, which a test certificate need not have. The public key comes
        // from the PEM file written above.
        v.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--insecure"), QStringLiteral("--id-attr:Id"),
                                           QStringLiteral("infCte"), QStringLiteral("--pubkey-cert-pem"), p.fileName(), x.fileName()});
        return v.waitForFinished(60000) ? v.exitCode() : -1;
    }

    QTemporaryDir host;
    TF_eDoc_Nativo* form = nullptr;
    // Empty until the first call of assinado, which also fills certificado. For that reason
    // verifica may only be called after a text has been signed.
    std::unique_ptr<platform::fiscal::TspdCTe> spd;
    erp::CertificadoTeste certificado;
    // Key of the CT-e built last by monta. A check that needs it must run before the next build
    // replaces it.
    QString chave;
};

// The road CT-e line by line, as reviewed against the layout's fields.
TEST_F(Tx2CTe, RoadCTeIsWrittenLineByLine)
{
    const QString chaveDemo = erp::chaveCTeDemo(*conn, erp::kCTeRodoviario - 4000);
    // In the 44-digit key the state, year and month, CNPJ, model, series, number and emission type
    // take 2+4+14+2+3+9+1 = 35 digits, so the code cCT is the eight characters from index 35 and
    // the check digit is the last one. In a key ending in 1000012340 these are 00001234 and 0. The
    // amounts agree too: 1420.00 and 80.00 make 1500.00, and 12 percent of that is 180.00.
    const QString esperado = QStringLiteral(
        "incluirCTe\n"
        "versao_2=4.00\n"
        "id_3=CTe%1\n"
        "cUF_5=50\n"
        "cCT_6=%3\n"
        "CFOP_7=6932\n"
        "natOp_8=PRESTACAO DE SERVICO DE TRANSPORTE INICIADA EM OUTRA UF\n"
        "mod_10=57\n"
        "serie_11=1\n"
        "nCT_12=601\n"
        "dhEmi_13=2026-12-10T10:00:00-04:00\n"
        "tpImp_14=1\n"
        "tpEmis_15=1\n"
        "cDV_16=%2\n"
        "tpAmb_17=2\n"
        "tpCTE_18=0\n"
        "procEmi_19=0\n"
        "verProc_20=NORVA 1.0\n"
        "cMunEnv_672=5000001\n"
        "xMunEnv_673=CAMPO GRANDE\n"
        "UFEnv_674=MS\n"
        "modal_25=01\n"
        "tpServ_26=0\n"
        "cMunIni_27=3106200\n"
        "xMunIni_28=BELO HORIZONTE\n"
        "UFini_29=MG\n"
        "cMunFim_30=3550308\n"
        "xMunFim_31=SAO PAULO\n"
        "UFFim_32=SP\n"
        "retira_33=1\n"
        "indIEToma_1406=1\n"
        "toma_36=0\n"
        "xObs_87=CARGA REFRIGERADA MANTER A -18 GRAUS\n"
        "cnpj_95=11222333000181\n"
        "ie_96=028307919\n"
        "xNome_97=FRIGORÍFICO NORVA LTDA - MATRIZ\n"
        "xFant_98=NORVA\n"
        "xLgr_100=AVENIDA DAS INDUSTRIAS\n"
        "nro_101=1500\n"
        "xBairro_103=DISTRITO INDUSTRIAL\n"
        "cMun_104=5000001\n"
        "xMun_105=CAMPO GRANDE\n"
        "cep_106=79002000\n"
        "uf_107=MS\n"
        "fone_110=6733214000\n"
        "CRT_1573=3\n"
        "cnpj_112=33444555000172\n"
        "ie_114=0012345670012\n"
        "xNome_115=CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL\n"
        "xLgr_119=AV AMAZONAS\n"
        "nro_120=2000\n"
        "xBairro_122=PRADO\n"
        "cMun_123=3106200\n"
        "xMun_124=BELO HORIZONTE\n"
        "cep_125=30411000\n"
        "uf_126=MG\n"
        "cPais_127=1058\n"
        "xPais_128=BRASIL\n"
        "cnpj_199=44555666000133\n"
        "ie_201=111222333444\n"
        "xNome_202=CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL\n"
        "xLgr_206=RUA AUGUSTA\n"
        "nro_207=500\n"
        "xBairro_209=CONSOLACAO\n"
        "cMun_210=3550308\n"
        "xMun_211=SAO PAULO\n"
        "cep_212=01305000\n"
        "uf_213=SP\n"
        "cPais_214=1058\n"
        "xPais_215=BRASIL\n"
        "vTPrest_228=1500.00\n"
        "vRec_229=1500.00\n"
        "cst_609=00\n"
        "vBC_610=1500.00\n"
        "pICMS_611=12.00\n"
        "vICMS_612=180.00\n"
        "vCarga_671=85000.00\n"
        "proPred_271=CARNE BOVINA CONGELADA\n"
        "versaoModal_636=4.00\n"
        "nfat_637=601\n"
        "vOrig_638=1500.00\n"
        "vLiq_640=1500.00\n"
        "rntrc_305=12345678\n"
        "salvarCTe\n"
        "incluirInfNFe\n"
        "chave_156=31261233444555000172550010000007001000000010\n"
        "salvarInfNFe\n"
        "incluirInfNFe\n"
        "chave_156=31261233444555000172550010000007011000000015\n"
        "salvarInfNFe\n"
        "incluirComp\n"
        "xNome_231=FRETE PESO POR\n"
        "vComp_232=1420.00\n"
        "salvarComp\n"
        "incluirComp\n"
        "xNome_231=PEDAGIO\n"
        "vComp_232=80.00\n"
        "salvarComp\n"
        "incluirinfQ\n"
        "cUnid_274=01\n"
        "tpMed_275=PESO BRUTO\n"
        "qCarga_276=12000.0000\n"
        "salvarinfQ\n"
        "incluirinfQ\n"
        "cUnid_274=03\n"
        "tpMed_275=UNIDADE\n"
        "qCarga_276=480.0000\n"
        "salvarinfQ\n"
        "incluirObsCont\n"
        "xCampo_89=PLACA\n"
        "xTexto_90=ABC1D23\n"
        "salvarObsCont\n"
        "incluirObsCont\n"
        "xCampo_89=MOTORISTA\n"
        "xTexto_90=JOSE DA SILVA\n"
        "salvarObsCont\n"
    ).arg(chaveDemo, chaveDemo.right(1), chaveDemo.mid(35, 8));
    const QStringList tx2 = monta(erp::kCTeRodoviario);
    // The expected text ends in a line break and a joined list does not, so one is added.
    // Comparing the whole text catches a missing, extra or moved line.
    EXPECT_EQ((tx2.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString(), esperado.toStdString());
    EXPECT_EQ(chave, chaveDemo);
    // Stored as it was built.
    EXPECT_EQ(scalar("SELECT ARQUIVO_TX2 FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {data::Value(erp::kCTeRodoviario)}).toString(),
              tx2.join(QStringLiteral("\r\n")));
}

TEST_F(Tx2CTe, EachSeededCTeWritesItsBlocksInOrderAndConvertsAndSigns)
{
    // Used twice in the waterway case: in the line of the text and in the XML of its container,
    // which shows that the key passes through the conversion unchanged.
    const QString nfeConteiner = QStringLiteral("35261233444555000172550010000007101000000011");
    // One row for each seeded CT-e other than the road one. The block list must match in full and
    // in order, while linhas names only some of the lines that must be present.
    const struct {
        int id;
        QStringList blocos;
        QStringList linhas;
        // The converter places and formats values for itself: the air text ends with the cInfManu
        // blocks, but the XML has them inside natCarga, and 80.000 becomes 80.0000. An empty
        // string skips the checks of this group.
        QString modal;   // the infModal's group as the XML carries it
    } casos[] = {
        {erp::kCTeAereo,
         {"incluirCTe", "salvarCTe", "incluirInfOutros", "salvarInfOutros", "incluirInfOutros", "salvarInfOutros", "incluirComp",
          "salvarComp", "incluirinfQ", "salvarinfQ", "incluirperi", "salvarperi", "incluircInfManu", "salvarcInfManu", "incluircInfManu", "salvarcInfManu"},
         {"modal_25=02", "cst_613=20", "pRedBC_614=20.00", "vBC_615=720.00", "vICMSDeson_522=21.60", "cBenef_523=MG800001",
          "tpDoc_159=99", "descOutros_160=Outros", "tpDoc_159=10", "nMinu_1801=000123456", "nOCA_1802=12345678901",
          "dPrevAereo_1803=2026-12-12", "xDime_1804=120X080X100", "CL_1805=G", "cTar_1806=GE01", "vTar_1807=850.00",
          "nONU_1808=1845", "qTotEmb_1809=4 CAIXAS", "qTotProd_1810=80.000", "uniAP_1811=1", "qCarga_276=350.0000", "cInfManu_1812=01", "cInfManu_1812=04"},
         "<aereo><nMinu>000123456</nMinu><nOCA>12345678901</nOCA><dPrevAereo>2026-12-12</dPrevAereo><natCarga><xDime>"
         "120X080X100</xDime><cInfManu>01</cInfManu><cInfManu>04</cInfManu></natCarga><tarifa><CL>G</CL><cTar>GE01</cTar><vTar>850.00</vTar></tarifa><peri><nONU>1845"
         "</nONU><qTotEmb>4 CAIXAS</qTotEmb><infTotAP><qTotProd>80.0000</qTotProd><uniAP>1</uniAP></infTotAP></peri></aereo>"},
        {erp::kCTeAquaviario,
         {"incluirCTe", "salvarCTe", "incluirinfQ", "salvarinfQ", "incluiremiDocAnt", "incluiridDocAntEle", "salvaridDocAntEle",
          "incluiridDocAntEle", "salvaridDocAntEle", "salvaremiDocAnt", "incluirbalsa", "salvarbalsa", "incluirdetCont",
          "incluirlacre", "salvarlacre", "incluirlacre", "salvarlacre", "incluirinfNFeCont", "salvarinfNFeCont", "salvardetCont",
          "incluirdetCont", "incluirinfNFCont", "salvarinfNFCont", "salvardetCont"},
         {"modal_25=03", "cst_630=90", "pICMSOutraUF_633=7.00", "vICMSOutraUF_634=217.00", "cUnid_274=02",
          "tpMed_275=TONELADA", "qCarga_276=25.5000", "CNPJ_284=33444555000172", "xNome_288=FRIGORIFICO CLIENTE SA",
          "chCTe_1410=35261299888777000166570010000012341000012340", "vPrest_1821=3100.00", "vAFRMM_1822=248.00",
          "xNavio_1823=NAVIO ESTRELA DO SUL", "nViag_1825=4521", "direc_1826=S", "irin_1827=PP1234", "tpNav_1831=1",
          "xBalsa_1824=BALSA SANTOS I", "nCont_1828=MSCU1234565", "nLacre_1829=LAC-99871", "nLacre_1829=LAC-99872",
          "chave_1830=" + nfeConteiner, "serie_1832=1", "nDoc_1833=4471", "unidRat_1834=12.50"},
         "<aquav><vPrest>3100.00</vPrest><vAFRMM>248.00</vAFRMM><xNavio>NAVIO ESTRELA DO SUL</xNavio><balsa><xBalsa>"
         "BALSA SANTOS I</xBalsa></balsa><nViag>4521</nViag><direc>S</direc><irin>PP1234</irin><detCont><nCont>MSCU1234565"
         "</nCont><lacre><nLacre>LAC-99871</nLacre></lacre><lacre><nLacre>LAC-99872</nLacre></lacre><infDoc><infNFe><chave>" +
             nfeConteiner + "</chave></infNFe></infDoc></detCont><detCont><nCont>TGHU7654321</nCont><infDoc><infNF><serie>1</serie>"
             "<nDoc>4471</nDoc><unidRat>12.50</unidRat></infNF></infDoc></detCont><tpNav>1</tpNav></aquav>"},
        {erp::kCTeFerroviario, {"incluirCTe", "salvarCTe", "incluirinfQ", "salvarinfQ", "incluirferroEnv", "salvarferroEnv"},
         {"modal_25=04", "tpTraf_1841=2", "respFat_1842=1", "ferrEmi_1843=1", "vFrete_1844=5200.00", "fluxo_1846=FLX-0042",
          "CNPJ_1847=66777888000155", "xNome_1850=FERROVIA PARCEIRA SA"},
         "<ferrov><tpTraf>2</tpTraf><trafMut><respFat>1</respFat><ferrEmi>1</ferrEmi><vFrete>5200.00</vFrete><ferroEnv>"
         "<CNPJ>66777888000155</CNPJ><cInt>FP01</cInt><xNome>FERROVIA PARCEIRA SA</xNome><enderFerro><xLgr>AV FERROVIARIA</xLgr>"
         "<nro>10</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><CEP>01001000</CEP><UF>SP</UF>"
         "</enderFerro></ferroEnv></trafMut><fluxo>FLX-0042</fluxo></ferrov>"},
        {erp::kCTeDutoviario, {"incluirCTe", "salvarCTe", "incluirinfQ", "salvarinfQ"},
         {"modal_25=05", "vTar_1851=0.125000", "dIni_1852=2026-12-10", "dFim_1853=2026-12-14"},
         "<duto><vTar>0.125000</vTar><dIni>2026-12-10</dIni><dFim>2026-12-14</dFim></duto>"},
        {erp::kCTeMultimodal, {"incluirCTe", "salvarCTe", "incluirinfQ", "salvarinfQ", "incluirseg", "salvarseg"},
         {"modal_25=06", "COTM_1861=COTM-2026-0077", "indNegociavel_1862=0", "CNPJSeg_1863=33164021000100", "nAver_302=AV-4608"},
         "<multimodal><COTM>COTM-2026-0077</COTM><indNegociavel>0</indNegociavel><seg><infSeg><xSeg>SEGURADORA CENTRAL</xSeg>"
         "<CNPJ>33164021000100</CNPJ></infSeg><nApol>AP-7781</nApol><nAver>AV-4608</nAver></seg></multimodal>"},
        {erp::kCTeOS, {"incluirCTe", "salvarCTe", "incluirseg", "salvarseg"},
         {"mod_10=67", "tpServ_26=6", "toma_38=4", "cnpj_39=55666777000144", "IE_41=ISENTO", "indIEToma_1406=2",
          "Email_601=fretes@tomador.com.br", "indSN_635=1", "CRT_1573=1", "respSeg_299=5", "nApol_301=AP-9902"},
         {}},
        {erp::kCTeComplemento, {"incluirCTe", "salvarCTe", "incluirinfCTeComp", "salvarinfCTeComp"},
         {"tpCTE_18=1", "vTPrest_228=120.00"},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        const QStringList tx2 = monta(c.id);
        // Comparing the whole list also shows that a block is closed before or after the right
        // one, as with the seals and documents nested in a container.
        EXPECT_EQ(blocos(tx2), c.blocos) << tx2.join('\n').toStdString();
        for (const QString& l : c.linhas) EXPECT_TRUE(tx2.contains(l)) << l.toStdString();
        const QString xml = assinado(tx2);
        // The Id is the prefix CTe followed by the key. It uses the key left by the monta call of
        // this same pass.
        EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"CTe") + chave + "\"")) << xml.left(400).toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<SignatureValue>")));
        if (!c.modal.isEmpty()) {
            // The opening tag may carry attributes, so the content is taken from the first closing
            // bracket after it up to the end tag. The assertion stops the test when the group is
            // absent, since the positions would then mean nothing.
            const qsizetype de = xml.indexOf(QStringLiteral("<infModal"));
            const qsizetype ate = xml.indexOf(QStringLiteral("</infModal>"));
            ASSERT_GE(de, 0);
            // Only the CT-e's own modal, nothing of the road's.
            EXPECT_EQ(xml.mid(xml.indexOf('>', de) + 1, ate - xml.indexOf('>', de) - 1), c.modal);
        }
        // The signature holds for the certificate, and not once a modal's value is changed.
        EXPECT_EQ(verifica(xml), 0);
        if (!c.modal.isEmpty()) {
            // The first value of the group gets one more character.
            const qsizetype v = xml.indexOf(QStringLiteral("</"), xml.indexOf(c.modal));
            EXPECT_NE(verifica(QString(xml).insert(v, QLatin1Char('9'))), 0);
        }
    }
    // The complement names the road CT-e's key in its own group only (the 4.00 layout).
    const QStringList comp = monta(erp::kCTeComplemento);
    // The filter returns every line with this field, so comparing it with a list of one also rules
    // out a second copy of the key.
    EXPECT_EQ(comp.filter(QStringLiteral("chCTE_1414=")),
              QStringList{QStringLiteral("chCTE_1414=") + erp::chaveCTeDemo(*conn, erp::kCTeRodoviario - 4000)});
    EXPECT_LT(comp.indexOf(QStringLiteral("salvarCTe")), comp.indexOf(QStringLiteral("incluirinfCTeComp")));
}

// What the authority takes: every seeded CT-e and CT-e OS valid against its published schema,
// its modal group against the modal's.
TEST_F(Tx2CTe, EverySeededCTeIsValidAgainstItsSchemaAndItsModalsSchema)
{
    // Each document is built and signed afresh from the seed, with no changes to the data, so a
    // failure here points to the builder, the converter or the seed itself.
    for (int id : {erp::kCTeRodoviario, erp::kCTeAereo, erp::kCTeAquaviario, erp::kCTeOS, erp::kCTeComplemento,
                   erp::kCTeFerroviario, erp::kCTeDutoviario, erp::kCTeMultimodal}) {
        SCOPED_TRACE(id);
        const QString xml = assinado(monta(id));
        // The errors are joined and compared with an empty text, so a failing document prints what
        // is wrong with it and not just a count.
        EXPECT_EQ(errosDoDocumentoDFe(xml.toUtf8()).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// The ICMS group follows the CST, and CST 90 the start city's state against the issuer's (the
// tax owed to another state goes in ICMSOutraUF, with its own fields); each document stays
// valid. CST 45 is no code of the layout: its line is written and the converter refuses it.
TEST_F(Tx2CTe, IcmsGroupFollowsTheCstAndTheStartStateAgainstTheIssuers)
{
    const data::Value id(erp::kCTeRodoviario);
    // The issuer is in MS, as the road CT-e's text shows. So CST 90 with a start in MS gives field
    // 624 and ICMS90, and the same CST with a start in SP gives field 630 and ICMSOutraUF. A null
    // grupo marks the case that must be refused.
    const struct {
        const char *cst, *ufInicio, *linha, *grupo;
    } casos[] = {
        {"00", "MS", "cst_609=00", "<ICMS00><CST>00</CST><vBC>1500.00</vBC>"},
        {"41", "MS", "cst_618=41", "<ICMS45><CST>41</CST></ICMS45>"},
        {"51", "MS", "cst_618=51", "<ICMS45><CST>51</CST></ICMS45>"},
        {"90", "MS", "cst_624=90", "<ICMS90><CST>90</CST><vBC>1500.00</vBC>"},
        {"90", "SP", "cst_630=90", "<ICMSOutraUF><CST>90</CST><vBCOutraUF>1500.00</vBCOutraUF>"},
        {"45", "MS", "cst_618=45", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.cst) + " " + c.ufInicio);
        // Each pass sets the same three columns, so no case depends on the one before. The
        // reduction is set to zero because the check below expects no pRedBC line.
        exec("UPDATE NORVA_FIS.CTE_DADOS SET ICMS_CST = :1, CIDADE_INI_UF = :2, ICMS_ALIQUOTA_REDUCAO = 0 WHERE ID_CTE = :3",
             {data::Value(c.cst), data::Value(c.ufInicio), id});
        const QStringList tx2 = monta(erp::kCTeRodoviario);
        // The pattern is anchored at the start of the line and the result must be a single line,
        // so a second CST field left in from another group fails the test.
        EXPECT_EQ(tx2.filter(QRegularExpression(QStringLiteral("^cst_"))), QStringList{QLatin1String(c.linha)});
        EXPECT_TRUE(tx2.filter(QStringLiteral("pRedBC")).isEmpty());
        if (!c.grupo) {
            // The text is built without complaint and the refusal comes from the conversion.
            // ADD_FAILURE records a failure without throwing, so the handler below cannot hide it.
            try {
                assinado(tx2);
                ADD_FAILURE() << "converted";
            } catch (const platform::fiscal::EFiscal& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("ICMS sem grupo no leiaute: 45"))) << e.what();
            }
            // There is no XML to inspect in the refused case, so the checks below are skipped.
            continue;
        }
        const QString xml = assinado(tx2);
        EXPECT_TRUE(xml.contains(QLatin1String(c.grupo))) << xml.toStdString();
        EXPECT_EQ(errosDoDocumentoDFe(xml.toUtf8()).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// The taker's ICMS indicator: 1 a contributor with its registration, 2 exempt from it, 9 not a
// contributor; without the party's own mark its registration tells.
TEST_F(Tx2CTe, TakersIndicatorComesFromItsMarkOrItsRegistration)
{
    const data::Value id(erp::kCTeRodoviario);
    // Role 3 makes the recipient the taker, which the toma_36=3 check confirms. Without it the
    // recipient's mark and registration changed below would not decide the indicator.
    exec("UPDATE NORVA_FIS.CTE SET TOMADOR_PAPEL = 3 WHERE ID_CTE = :1", {id});
    // With no mark, the registration decides: a number gives 1, ISENTO gives 2 and none gives 9. A
    // mark of 1 wins over a valid number and gives 9. A mark of 0 goes back to the registration,
    // and the spaces around ISENTO are ignored.
    const struct {
        const char *marca, *ie, *indicador;
    } casos[] = {
        {nullptr, "112233445566", "1"}, {nullptr, "ISENTO", "2"}, {nullptr, nullptr, "9"},
        {"0", "112233445566", "1"},     {"1", "112233445566", "9"}, {"0", " ISENTO ", "2"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.marca ? c.marca : "-") + " " + (c.ie ? c.ie : "-"));
        // A null pointer is stored as a database null, which keeps a missing mark apart from a
        // mark of 0.
        exec("UPDATE NORVA_FIS.CTE_DADOS SET DEST_NAOCONTRIBUINTE_ICMS = :1, DESTINATARIO_INSCRI_ESTADUAL = :2 WHERE ID_CTE = :3",
             {c.marca ? data::Value(QString::fromLatin1(c.marca).toInt()) : data::Value(),
              c.ie ? data::Value(QString::fromLatin1(c.ie)) : data::Value(), id});
        const QStringList tx2 = monta(erp::kCTeRodoviario);
        // The filter takes the field's name without its number, so the indicator may appear once
        // only, under 1406.
        EXPECT_EQ(tx2.filter(QStringLiteral("indIEToma_")), QStringList{QStringLiteral("indIEToma_1406=") + QLatin1String(c.indicador)});
        EXPECT_TRUE(tx2.contains(QStringLiteral("toma_36=3")));
        const QString xml = assinado(tx2);
        EXPECT_EQ(errosDoDocumentoDFe(xml.toUtf8()).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// The destination's share (DIFAL) is written when its rate is above zero, whatever decimal mark
// the rate carries and the session uses; the 4.00 layout has no interstate share.
TEST_F(Tx2CTe, DestinationShareWithADecimalRateBuildsAndValidates)
{
    const data::Value id(erp::kCTeRodoviario);
    for (const char* aliquota : {"4,5", "4.5"}) {
        SCOPED_TRACE(aliquota);
        // The amounts agree with the rates on a base of 1500.00: 4.5 percent is 67.50 and 2
        // percent is 30.00. The share percentage is filled in as well, so the absence of its field
        // below comes from the layout and not from missing data.
        exec("UPDATE NORVA_FIS.CTE_DADOS SET DIFA_BASE_CALC_UF_DESTINO = '1500.00', DIFA_ALIQUOTA_UF_DESTINO = :1, "
             "DIFA_ALIQUOTA_INTERESTADUAL = '12.00', DIFA_PERCENTUAL_PARTILHA = '100', DIFA_VALOR_ICMS_UF_DESTINO = '67.50', "
             "DIFA_VALOR_ICMS_UF_INICIO = '0.00', DIFA_PERCENTUAL_COMBATE_POBRE = '2.00', DIFA_VALOR_COMBATE_POBREZA = '30.00' "
             "WHERE ID_CTE = :2",
             {data::Value(aliquota), id});
        const QStringList tx2 = monta(erp::kCTeRodoviario);
        // The text keeps the rate as it was stored, comma or point. The converter brings both to
        // 4.50, as the XML check below shows.
        EXPECT_TRUE(tx2.contains(QStringLiteral("pICMSUFFim_677=") + QLatin1String(aliquota)));
        EXPECT_TRUE(tx2.filter(QStringLiteral("pICMSInterPart_679")).isEmpty());
        const QString xml = assinado(tx2);
        EXPECT_TRUE(xml.contains(QStringLiteral("<ICMSUFFim><vBCUFFim>1500.00</vBCUFFim><pFCPUFFim>2.00</pFCPUFFim>"
                                                "<pICMSUFFim>4.50</pICMSUFFim><pICMSInter>12.00</pICMSInter>")))
            << xml.toStdString();
        EXPECT_EQ(errosDoDocumentoDFe(xml.toUtf8()).join(QLatin1Char('\n')).toStdString(), "");
    }
    exec("UPDATE NORVA_FIS.CTE_DADOS SET DIFA_ALIQUOTA_UF_DESTINO = '0,00' WHERE ID_CTE = :1", {id});
    // A zero written with a comma must still be read as zero, and then the whole group goes. The
    // filter matches names such as pICMSUFFim_677 but not UFFim_32, the end state, which is still
    // written.
    EXPECT_TRUE(monta(erp::kCTeRodoviario).filter(QStringLiteral("UFFim_6")).isEmpty());
}

// In contingency the moment it began carries the issuer state's offset, as the emission does.
TEST_F(Tx2CTe, ContingencyMomentCarriesTheIssuerStatesOffset)
{
    // The stored moment has no time zone. The build adds the offset of the issuer's state, so
    // 09:45 in the table is written as 09:45:00-04:00, with the hour itself not shifted.
    exec("UPDATE NORVA_FIS.CTE SET FORMA_EMISSAO = 5, CONTINGENCIA_DATA = TO_DATE('10/12/2026 09:45:00', "
         "'dd/mm/yyyy hh24:mi:ss'), CONTINGENCIA_JUSTIFICATIVA = 'SEFAZ FORA DO AR HA MAIS DE UMA HORA' WHERE ID_CTE = :1",
         {data::Value(erp::kCTeRodoviario)});
    const QStringList tx2 = monta(erp::kCTeRodoviario);
    EXPECT_TRUE(tx2.contains(QStringLiteral("dhCont_602=2026-12-10T09:45:00-04:00"))) << tx2.join('\n').toStdString();
    EXPECT_TRUE(tx2.contains(QStringLiteral("dhEmi_13=2026-12-10T10:00:00-04:00")));
}

// The technician's identifier and hash go together: the hash is Base64 of the SHA-1 of the CSRT
// followed by the document's own key, and without a CSRT neither is written.
TEST_F(Tx2CTe, TechnicianIdentifierAndHashGoTogether)
{
    const QString csrt = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    // The company asks for the hash and has an identifier, but the CSRT is null. This is the case
    // in which neither of the two lines may be written.
    exec("UPDATE NORVA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 1, CSRT_RESP_TECNICO = NULL, "
         "CNPJ_RESP_TECNICO = '99888777000166', CONTATO_RESP_TECNICO = 'SUPORTE NORVA', EMAIL_RESP_TECNICO = 'suporte@norva.com.br', "
         "FONE_RESP_TECNICO = '3133334444' WHERE CODIGO_EMPRESA = 1");
    form->abrirParametrosEmpresa(1);
    // Filtering by CSRT covers both field names, idCSRT and hashCSRT, so one written without the
    // other would be caught.
    EXPECT_TRUE(monta(erp::kCTeRodoviario).filter(QStringLiteral("CSRT")).isEmpty());
    exec("UPDATE NORVA_NFE.PARAMETROS SET CSRT_RESP_TECNICO = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(csrt)});
    // Opened again after the update, because the form still holds the parameters with the null
    // CSRT.
    form->abrirParametrosEmpresa(1);
    // Built from the document alone, no key handed in.
    const QStringList tx2 = monta(erp::kCTeRodoviario);
    // The order is the CSRT first and then the key. The Base64 is taken of the 20 raw bytes of the
    // digest, not of its hexadecimal form, which gives 28 characters. The key is the one the
    // latest monta call brought back.
    const QByteArray esperado =
        QCryptographicHash::hash((csrt + chave).toLatin1(), QCryptographicHash::Sha1).toBase64();
    // The identifier is stored as the number 1 and written with three digits.
    EXPECT_TRUE(tx2.contains(QStringLiteral("idCSRT_475=001")));
    EXPECT_EQ(tx2.filter(QStringLiteral("hashCSRT_476=")), QStringList{QStringLiteral("hashCSRT_476=") + QString::fromLatin1(esperado)});
    const QString xml = assinado(tx2);
    EXPECT_TRUE(xml.contains(QStringLiteral("<idCSRT>001</idCSRT><hashCSRT>") + QString::fromLatin1(esperado)))
        << xml.toStdString();
    // The published example of the rule.
    EXPECT_EQ(form->hashCSRTNFe(QStringLiteral("41180678393592000146558900000006041028190697")),
              QStringLiteral("aWv6LeEM4X6u4+qBI2OYZ8grigw="));
    EXPECT_EQ(errosDoDocumentoDFe(xml.toUtf8()).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(Tx2CTe, SeededCTeOSIsWrittenUnderItsOwnRootSignedAndVerified)
{
    // As a substitute of another CT-e OS, so that the substituted key is written too.
    const QString substituida = erp::chaveCTeDemo(*conn, 603, "67");
    // Type 3 marks the CT-e OS as a substitute. The key stored next to it is the one expected in
    // the text and later inside infCteSub.
    exec("UPDATE NORVA_FIS.CTE SET TIPO_CTE = 3 WHERE ID_CTE = :1", {data::Value(erp::kCTeOS)});
    exec("UPDATE NORVA_FIS.CTE_DADOS SET CTESUB_CH_ACESSO_CTE_ORIGINAL = :1 WHERE ID_CTE = :2",
         {data::Value(substituida), data::Value(erp::kCTeOS)});
    const QStringList tx2 = monta(erp::kCTeOS);
    EXPECT_TRUE(tx2.contains(QStringLiteral("chcte_452=") + substituida));
    // The same field that holds the main product of a cargo CT-e carries the service here, and the
    // converter writes it as xDescServ.
    EXPECT_TRUE(tx2.contains(QStringLiteral("proPred_271=FRETAMENTO EVENTUAL DE ONIBUS")));
    // The parties of a cargo the CT-e's query writes stay out of the CT-e OS.
    EXPECT_FALSE(tx2.filter(QStringLiteral("cnpj_112=")).isEmpty());
    const QString xml = assinado(tx2);
    EXPECT_TRUE(xml.contains(QStringLiteral("<CTeOS xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infCte versao=\"4.00\" "
                                            "Id=\"CTe") + chave + "\">"))
        << xml.left(300).toStdString();
    // The text still holds the sender's line, as checked above. It is the converter that leaves
    // the cargo parties out of this document and writes the taker in its own group after the
    // issuer.
    EXPECT_FALSE(xml.contains(QStringLiteral("<rem>")) || xml.contains(QStringLiteral("<dest>")) || xml.contains(QStringLiteral("<toma4>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("</emit><toma><CNPJ>55666777000144</CNPJ><IE>ISENTO</IE><xNome>TURISMO TOMADOR LTDA</xNome>")))
        << xml.toStdString();
    // The fragment runs across several groups on purpose, because their order matters: service,
    // insurance, substitution and then billing.
    EXPECT_TRUE(xml.contains(QStringLiteral("<infCTeNorm><infServico><xDescServ>FRETAMENTO EVENTUAL DE ONIBUS</xDescServ></infServico>"
                                            "<seg><respSeg>5</respSeg><xSeg>SEGURADORA CENTRAL</xSeg><nApol>AP-9902</nApol></seg>"
                                            "<infCteSub><chCte>") + substituida + "</chCte></infCteSub><cobr>"));
    EXPECT_EQ(verifica(xml), 0);
    // One changed digit in the policy number is enough to break the signature. The unchanged text
    // has just been accepted, so the refusal comes from that digit.
    EXPECT_NE(verifica(QString(xml).replace(QStringLiteral("<nApol>AP-9902</nApol>"), QStringLiteral("<nApol>AP-9903</nApol>"))), 0);
    // Its substitution group has no taker-change indicator, even with another taker.
    exec("UPDATE NORVA_FIS.CTE SET ID_CTE_SUBSTITUIDO = :1 WHERE ID_CTE = :2",
         {data::Value(erp::kCTeRodoviario), data::Value(erp::kCTeOS)});
    // Only the text is built again here. The XML validated next is the earlier one, signed before
    // the substituted CT-e was linked.
    EXPECT_TRUE(monta(erp::kCTeOS).filter(QStringLiteral("indAlteraToma")).isEmpty());
    EXPECT_EQ(errosDoDocumentoDFe(xml.toUtf8()).join(QLatin1Char('\n')).toStdString(), "");
    // Nor an ICMS charged before (CST 60): refused by the converter, naming the field.
    exec("UPDATE NORVA_FIS.CTE_DADOS SET ICMS_SIMPLES_NACIONAL = 0, ICMS_CST = '60' WHERE ID_CTE = :1", {data::Value(erp::kCTeOS)});
    try {
        // The Simples Nacional mark had to be switched off as well, because the seeded CT-e OS
        // carries it (indSN_635=1) and the CST has to be the one that decides the group here.
        assinado(monta(erp::kCTeOS));
        ADD_FAILURE() << "a CT-e OS with ICMS60 converted";
    } catch (const platform::fiscal::EFiscal& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("cst_619"))) << e.what();
    }
}

// The steps change the same row one after the other, from 4.00 to 3.00, 2.00 and back to 4.00 in
// production, so each one starts from the data the previous one left.
TEST_F(Tx2CTe, LayoutGenerationDecidesVehiclesNamesAndOlderGroups)
{
    const data::Value id(erp::kCTeRodoviario);
    // Four vehicles are added, XYZ2A00 to XYZ5A00, beside the one the road CT-e already has. That
    // makes five rows, of which four may be written.
    for (int v = 2; v <= 5; ++v)
        exec("INSERT INTO NORVA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, TIPO_PROPRIEDADE_VEICULO, UF) "
             "VALUES (:1, :2, :3, 'P', 'MG')",
             {data::Value(v), id, data::Value(QStringLiteral("XYZ%1A00").arg(v))});
    exec("INSERT INTO NORVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL_SEGURO, NOME_SEGURADORA, NUMERO_APOLICE, "
         "NUMERO_AVERBACAO, VALOR_CARGA) VALUES (1, :1, 4, 'SEGURADORA', 'AP-1', 'AV-1', 85000)",
         {id});
    // 4.00: four vehicles as observations, no insurance block. In a test environment, in every
    // layout, the sender and consignee carry the homologation text and the issuer its own name.
    const QString homologacao = QStringLiteral("=CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    const QString emitente = QStringLiteral("xNome_97=FRIGORÍFICO NORVA LTDA - MATRIZ");
    QStringList tx2 = monta(erp::kCTeRodoviario);
    EXPECT_EQ(tx2.filter(QStringLiteral("xCampo_89=PLACA")).size(), 4);
    // The insurance row inserted above exists, so the missing block is the layout's doing and not
    // a lack of data.
    EXPECT_FALSE(tx2.contains(QStringLiteral("incluirseg")));
    // The text starts with an equals sign, so the filter finds only fields whose value begins with
    // it, and the expected lines are made by putting the field name in front.
    EXPECT_EQ(tx2.filter(homologacao), (QStringList{"xNome_115" + homologacao, "xNome_202" + homologacao}));
    EXPECT_TRUE(tx2.contains(emitente));
    // 3.00 alike.
    exec("UPDATE NORVA_FIS.CTE_DADOS SET VERSAO_MODAL = '3.00' WHERE ID_CTE = :1", {id});
    tx2 = monta(erp::kCTeRodoviario);
    EXPECT_EQ(tx2.filter(homologacao).size(), 2);
    EXPECT_TRUE(tx2.contains(emitente));
    // The issuer's tax regime is a field of 4.00, as the line-by-line test shows, and must
    // disappear in 3.00.
    EXPECT_FALSE(tx2.contains(QStringLiteral("CRT_1573=3")));
    // The older layout: vehicles and drivers as their own blocks, the insurance written.
    exec("UPDATE NORVA_FIS.CTE_DADOS SET VERSAO_MODAL = '2.00' WHERE ID_CTE = :1", {id});
    tx2 = monta(erp::kCTeRodoviario);
    EXPECT_TRUE(tx2.contains(QStringLiteral("versao_2=2.00")));
    // The limit of four applies here too, now as separate blocks instead of observations.
    EXPECT_EQ(tx2.filter(QStringLiteral("incluirveic")).size(), 4);
    EXPECT_EQ(tx2.filter(QStringLiteral("incluirmoto")).size(), 1);
    EXPECT_TRUE(tx2.contains(QStringLiteral("CPF_355=12345678909")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("incluirseg")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("nAver_302=AV-1")));
    // In production every party keeps its own name.
    exec("UPDATE NORVA_FIS.CTE_DADOS SET TIPO_AMBIENTE = 1, VERSAO_MODAL = '4.00' WHERE ID_CTE = :1", {id});
    tx2 = monta(erp::kCTeRodoviario);
    // The layout is set back to 4.00 together with the environment, so the consignee's real name
    // is due to the environment alone.
    EXPECT_TRUE(tx2.contains(QStringLiteral("xNome_202=ATACADO DESTINO LTDA")));
}

// The older layout's vehicles: one without a wheel type ('00', not applicable) is a trailer
// (tpVeic 1), any other a traction vehicle (0), written first; the wheel and body codes as stored.
TEST_F(Tx2CTe, OlderLayoutVehicleTypeFollowsItsWheelTypeTractionFirst)
{
    const data::Value id(erp::kCTeRodoviario);
    // The seeded vehicle is removed, so the lists below hold exactly the three rows inserted here.
    exec("DELETE FROM NORVA_FIS.CTE_VEICULO WHERE ID_CTE = :1", {id});
    // The traction vehicle has the highest id and is inserted last, so neither order would put it
    // first by chance. One trailer has the wheel type 00 and the other has none, to show that both
    // count as trailers.
    const struct {
        int id;
        const char *placa, *rodado, *carroceria;
    } veiculos[] = {{11, "REB1A11", "00", "02"}, {12, "REB2B22", nullptr, "03"}, {13, "CAV3C33", "03", "00"}};
    for (const auto& v : veiculos)
        exec("INSERT INTO NORVA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, TIPO_PROPRIEDADE_VEICULO, TIPO_RODADO, "
             "TIPO_CARROCERIA, UF) VALUES (:1, :2, :3, 'P', :4, :5, 'MG')",
             {data::Value(v.id), id, data::Value(v.placa), v.rodado ? data::Value(v.rodado) : data::Value(),
              data::Value(v.carroceria)});
    exec("UPDATE NORVA_FIS.CTE_DADOS SET VERSAO_MODAL = '2.00' WHERE ID_CTE = :1", {id});
    const QStringList tx2 = monta(erp::kCTeRodoviario);
    EXPECT_EQ(tx2.filter(QStringLiteral("placa_334=")),
              (QStringList{"placa_334=CAV3C33", "placa_334=REB1A11", "placa_334=REB2B22"}));
    // The lists run in parallel: the first entry of each belongs to CAV3C33, the second to REB1A11
    // and the third to REB2B22.
    EXPECT_EQ(tx2.filter(QStringLiteral("tpVeic_339=")), (QStringList{"tpVeic_339=0", "tpVeic_339=1", "tpVeic_339=1"}));
    // The missing wheel type of REB2B22 is written as 00, the same as the stored code of REB1A11.
    EXPECT_EQ(tx2.filter(QStringLiteral("tpRod_340=")), (QStringList{"tpRod_340=03", "tpRod_340=00", "tpRod_340=00"}));
    EXPECT_EQ(tx2.filter(QStringLiteral("tpCar_341=")), (QStringList{"tpCar_341=00", "tpCar_341=02", "tpCar_341=03"}));
}

TEST_F(Tx2CTe, TechnicianHashOnlyWhenTheCompanySendsIt)
{
    // The seeded parameters do not ask for the hash, so this first build is the negative case,
    // before the update below turns it on.
    EXPECT_TRUE(monta(erp::kCTeRodoviario).filter(QStringLiteral("CSRT")).isEmpty());
    exec("UPDATE NORVA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 1, "
         "CSRT_RESP_TECNICO = 'G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO' WHERE CODIGO_EMPRESA = 1");
    form->abrirParametrosEmpresa(1);
    // Filled in here and not through monta, because this test hands the key in with the CT-e,
    // while monta leaves it for the build to find.
    TCTe cte;
    cte.id_cte = erp::kCTeRodoviario;
    cte.chave_acesso = erp::chaveCTeDemo(*conn, erp::kCTeRodoviario - 4000);
    form->montarTx2CTe(cte);
    EXPECT_TRUE(cte.CTe->contains(QStringLiteral("idCSRT_475=001")));
    // Just the number of hash lines is checked. Their content is compared in the test of the
    // identifier and the hash together.
    EXPECT_EQ(cte.CTe->filter(QStringLiteral("hashCSRT_476=")).size(), 1);
}

TEST_F(Tx2CTe, CTeWithoutKeyIsRefusedAndNothingIsStored)
{
    // The stored text is cleared along with the key. Otherwise an older text could not be told
    // apart from one written by the refused build.
    exec("UPDATE NORVA_FIS.CTE SET CHAVE_ACESSO = NULL, ARQUIVO_TX2 = NULL WHERE ID_CTE = :1", {data::Value(erp::kCTeAereo)});
    TCTe cte;
    cte.id_cte = erp::kCTeAereo;
    try {
        form->montarTx2CTe(cte);
        // Reached only if the build returns normally. It records the failure without throwing, so
        // the handler below does not take it for the expected refusal.
        ADD_FAILURE() << "built without a key";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Atenção! A Chave de acesso não foi gerada corretamente!");
    }
    // The refusal has to come before the text is stored, so the column must still be null.
    EXPECT_TRUE(scalar("SELECT ARQUIVO_TX2 FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {data::Value(erp::kCTeAereo)}).isNull());
}

}  // namespace
