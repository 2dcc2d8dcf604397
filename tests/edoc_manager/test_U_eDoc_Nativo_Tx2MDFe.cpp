// The MDF-e document text: each seeded manifest's lines, the groups in their order, the
// technical notes' fields, the technician's hash, the stored text and a manifest without key.

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "erp/seed/SeedCTe.h"
#include "erp/seed/SeedMDFe.h"
#include "erp/seed/SeedTx2.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"
#include "fakes/sefaz/VerificacaoAssinatura.h"

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeiauteMDFe.h"
#include "platform/fiscal/ServicosMDFe.h"

#include "NotasTx2.h"

#include <QTemporaryDir>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

// Fixture shared by the tests: a form opened for company 1 writes a seeded manifest as tx2 lines,
// and the tests change database rows first to steer what it writes. monta() produces the lines and
// keeps the key, blocos() reduces them to their group skeleton, and assinado() takes them on to
// signed XML. Most of what a test compares the lines with is literal; keys and company data are
// read from the same database.
class Tx2MDFe : public SeededFixture {
protected:
    Tx2MDFe() : SeededFixture(30)
    {
        // The folder must be set before the form is created, and the destructor clears it after
        // the form is gone, so the form lives entirely with the temporary folder in place. host is
        // a member, so it already exists when this body runs.
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        // The company's parameters are opened once here. A test that changes them in the database
        // has to call this again, as the technician's hash test does.
        form->abrirParametrosEmpresa(1);
    }
    ~Tx2MDFe() override
    {
        // The form was created with a null owner, so the fixture deletes it. This body runs before
        // the base class is destroyed, so the form goes while the fixture's database side still
        // stands.
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
    }
    // Runs the form's writer for one manifest and returns a copy of its lines, or an empty list
    // when no text object came back. Each call overwrites chave, so a test that compares the key
    // must do so before building another manifest. The batch number is a double but is expected
    // without decimals: 7 gives idLote=7.
    QStringList monta(int id, double lote = 7)
    {
        TMDFe mdfe;
        mdfe.id_mdfe = id;
        form->montarTx2MDFe(mdfe, lote);
        chave = mdfe.chave_acesso;
        return mdfe.MDFe ? *mdfe.MDFe : QStringList();
    }
    // Keeps just the lines without an equals sign, which are the ones that open and close groups.
    // For example incluirRodo stays and RNTRC_RODO_2=00012345 is dropped, so the nesting and order
    // can be compared without the values.
    static QStringList blocos(const QStringList& tx2)
    {
        QStringList r;
        for (const QString& l : tx2)
            if (!l.contains(QLatin1Char('='))) r << l;
        return r;
    }
    // First value of a query as text, with the arguments bound in the order of :1, :2 and so on.
    QString texto(const std::string& sql, std::vector<data::Value> args = {})
    {
        return scalar(sql, std::move(args)).toString();
    }
    // The text converted and signed as the send does it.
    QString assinado(const QStringList& tx2)
    {
        // The certificate and the component are prepared on the first call and reused for the rest
        // of the test. The component is created after the certificate check, so a failed
        // certificate leaves spd null and raises an error instead of signing with an empty path.
        if (!spd) {
            if (!notas_tx2::certificadoEmitente(host.path(), certificado)) throw std::runtime_error("no test certificate");
            spd = std::make_unique<platform::fiscal::TspdMDFe>();
            spd->CaminhoCertificado = certificado.caminho;
            spd->SenhaCertificado = certificado.senha;
        }
        // The form's text starts at incluirenviMDFe, so the format header is put in front here,
        // for the converter alone. The lines are joined with a plain line feed, unlike the stored
        // text, which uses CR LF.
        return platform::fiscal::AssinarMDFe(
            *spd, platform::fiscal::ConverterTx2ParaXmlMDFe(QStringLiteral("Formato=tx2\n") + tx2.join(QLatin1Char('\n'))));
    }
    // The session's offset as the database gives it.
    QString fuso() { return texto("SELECT SESSIONTIMEZONE FROM DUAL"); }

    // Declared before the certificate and the component, so it is destroyed after them: the
    // certificate call is given this folder to work in.
    QTemporaryDir host;
    TF_eDoc_Nativo* form = nullptr;
    // Key of the manifest built by the latest monta() call; empty until then.
    QString chave;
    erp::CertificadoTeste certificado;
    // Null until assinado() is first called.
    std::unique_ptr<platform::fiscal::TspdMDFe> spd;
};

// The road manifest line by line, as reviewed against the layout's fields.
TEST_F(Tx2MDFe, RoadManifestIsWrittenLineByLine)
{
    // The access key has 44 digits, and the expected text takes two fields out of it: the last
    // digit is CDV_12, and the eight digits from index 35 (35 to 42) are CMDF_11. Before them
    // stand state, year and month, CNPJ, model, series, number and emission type: 2+4+14+2+3+9+1 =
    // 35.
    const QString chaveDemo = erp::chaveMDFeDemo(*conn, 401);
    const QString cnpj = texto("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
    // Two templates are filled and joined; each has its own numbering, starting at %1. All
    // arguments go in one arg() call, so a percent sign inside a company name cannot be mistaken
    // for another placeholder. The amounts agree with each other: components 187.30 + 3012.70 make
    // the contract's 3200.00, and so do the advance of 800.00 and two instalments of 1200.00.
    // QCTE_69=1 and QNFE_71=2 match the one CT-e and two NF-e groups under the unloading cities.
    const QString esperado =
        QStringLiteral(
            "incluirenviMDFe\n"
            "idLote=7\n"
            "versao=3.00\n"
            "VERSAO_2=3.00\n"
            "ID_3=MDFe%1\n"
            "CUF_5=50\n"
            "TPAMB_6=2\n"
            "TPEMIT_7=2\n"
            "MOD_8=58\n"
            "SERIE_9=1\n"
            "NMDF_10=401\n"
            "CMDF_11=%8\n"
            "CDV_12=%2\n"
            "MODAL_13=1\n"
            "DHEMI_14=2026-12-10T10:00:00%3\n"
            "TPEMIS_15=1\n"
            "PROCEMI_16=0\n"
            "VERPROC_17=NORVA 1.0\n"
            "UFINI_18=MS\n"
            "UFFIM_19=SP\n"
            "CNPJ_26=%4\n"
            "IE_27=%5\n"
            "XNOME_28=%6\n"
            "XFANT_29=NORVA\n"
            "XLGR_31=AVENIDA DAS INDUSTRIAS\n"
            "NRO_32=1500\n"
            "XCPL_33=SALA 2\n"
            "XBAIRRO_34=DISTRITO INDUSTRIAL\n"
            "CMUN_35=5000001\n"
            "XMUN_36=Campo Grande\n"
            "CEP_37=79002000\n"
            "UF_38=MS\n"
            "FONE_39=6733214000\n"
            "EMAIL_40=fiscal@norva.com.br\n"
            "VERSAOMODAL_42=NORVA 1.0\n"
            "QCTE_69=1\n"
            "QNFE_71=2\n"
            "VCARGA_73=41010.50\n"
            "CUNID_74=01\n"
            "QCARGA_75=1500.0001\n"
            "INFADFISCO_79=REGIME ESPECIAL 123\n"
            "INFCPL_80=CARGA REFRIGERADA MANTER A -18 GRAUS\n"
            "TPCARGA_200=05\n"
            "XPROD_201=CARNE BOVINA CONGELADA\n"
            "CEAN_202=SEM GTIN\n"
            "NCM_203=%7\n"
            "CEP_204=79002000\n"
            "CEP_207=01001000\n")
            .arg(chaveDemo, chaveDemo.right(1), fuso(), cnpj,
                 texto("SELECT INSCRICAO_ESTADUAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"),
                 texto("SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"),
                 texto("SELECT CODIGO_NCM FROM NORVA_FIS.CLASSIFICACAO_FISCAL WHERE ID_CLASSIFICACAO_FISCAL = "
                       "(SELECT MIN(ID_CLASSIFICACAO_FISCAL) FROM NORVA_FIS.CLASSIFICACAO_FISCAL)")
                     .remove(QLatin1Char('.')),
                 chaveDemo.mid(35, 8)) +
        QStringLiteral(
            "%1"   // no responsible technician in the demo
            "salvarenviMDFe\n"
            "incluirinfMunCarrega\n"
            "CMUNCARREGA_21=5000001\n"
            "XMUNCARREGA_22=Campo Grande\n"
            "salvarinfMunCarrega\n"
            "incluirinfPercurso\n"
            "UFPER_24=PR\n"
            "salvarinfPercurso\n"
            "incluirinfMunDescarga\n"
            "CMUNDESCARGA_46=3500006\n"
            "XMUNDESCARGA_47=São Paulo\n"
            "incluirinfCTe\n"
            "CHCTE_49=%2\n"
            "salvarinfCTe\n"
            "incluirinfNFe\n"
            "CHNFE_58=%3\n"
            "salvarinfNFe\n"
            "salvarinfMunDescarga\n"
            "incluirinfMunDescarga\n"
            "CMUNDESCARGA_46=3500007\n"
            "XMUNDESCARGA_47=Campinas\n"
            "incluirinfNFe\n"
            "CHNFE_58=%4\n"
            "salvarinfNFe\n"
            "salvarinfMunDescarga\n"
            "incluirlacres\n"
            "NLACRE_77=LAC-0001\n"
            "salvarlacres\n"
            "incluirlacres\n"
            "NLACRE_77=LAC-0002\n"
            "salvarlacres\n"
            "incluirRodo\n"
            "RNTRC_RODO_2=00012345\n"
            "CINT_RODO_5=CAV01\n"
            "PLACA_RODO_6=ABC1D23\n"
            "TARA_RODO_7=14500\n"
            "CAPKG_RODO_8=30000\n"
            "CAPM3_RODO_9=90\n"
            "TPROD_RODO_34=03\n"
            "TPCAR_RODO_35=02\n"
            "UF_RODO_36=MS\n"
            "CATEGCOMBVEIC_RODO_213=06\n"
            "salvarRodo\n"
            "incluircondutor\n"
            "XNOME_RODO_13=JOAO DA SILVA\n"
            "CPF_RODO_14=12345678909\n"
            "salvarcondutor\n"
            "incluircondutor\n"
            "XNOME_RODO_13=PEDRO SOUZA\n"
            "CPF_RODO_14=98765432100\n"
            "salvarcondutor\n"
            "incluirveicReboque\n"
            "CINT_RODO_16=REB01\n"
            "PLACA_RODO_17=XYZ9A87\n"
            "TARA_RODO_18=7000\n"
            "CAPKG_RODO_19=25000\n"
            "CAPM3_RODO_20=80\n"
            "CNPJ_RODO_38=44555666000154\n"
            "RNTRC_RODO_22=00778899\n"
            "XNOME_RODO_39=LOCADORA DE REBOQUES LTDA\n"
            "IE_RODO_40=283456789\n"
            "UF_RODO_41=MS\n"
            "TPPROP_42=2\n"
            "TPCAR_RODO_43=02\n"
            "UF_RODO_44=MS\n"
            "salvarveicReboque\n"
            "incluirveicReboque\n"
            "CINT_RODO_16=REB02\n"
            "PLACA_RODO_17=QWE4R56\n"
            "TARA_RODO_18=6500\n"
            "CAPKG_RODO_19=24000\n"
            "CAPM3_RODO_20=75\n"
            "TPCAR_RODO_43=02\n"
            "UF_RODO_44=MS\n"
            "salvarveicReboque\n"
            "incluirdisp\n"
            "CNPJFORN_RODO_25=11444777000161\n"
            "CNPJPG_RODO_26=%5\n"
            "NCOMPRA_RODO_27=2026120001\n"
            "VVALEPED_RODO_71=187.30\n"
            "TPVALEPED_RODO_212=01\n"
            "salvardisp\n"
            "incluirseg\n"
            "RESPSEG_153=1\n"
            "CNPJ_154=%5\n"
            "XSEG_156=SEGURADORA CENTRAL\n"
            "CNPJ_157=33164021000100\n"
            "NAPOL_158=AP-7781\n"
            "INCLUIRNAVER\n"
            "NAVER_159=AV-0001\n"
            "SALVARNAVER\n"
            "INCLUIRNAVER\n"
            "NAVER_159=AV-0002\n"
            "SALVARNAVER\n"
            "salvarseg\n"
            "incluirinfPag\n"
            "XNOME_185=%6\n"
            "CNPJ_187=%7\n"
            "VCONTRATO_189=3200.00\n"
            "INDALTODESEMP_214=1\n"
            "INDPAG_190=1\n"
            "PIX_215=fretes@norva.com.br\n"
            "VADIANT_216=800.00\n"
            "INDANTECIPAADIANT_217=1\n"
            "TPANTECIP_218=0\n"
            "salvarinfPag\n"
            "incluirComp\n"
            "TPCOMP_194=01\n"
            "VCOMP_195=187.30\n"
            "XCOMP_196=VALE PEDAGIO\n"
            "salvarComp\n"
            "incluirComp\n"
            "TPCOMP_194=99\n"
            "VCOMP_195=3012.70\n"
            "XCOMP_196=OUTROS\n"
            "salvarComp\n"
            "incluirinfPrazo\n"
            "NPARCELA_197=001\n"
            "DVENC_198=2026-12-26\n"
            "VPARCELA_199=1200.00\n"
            "salvarinfPrazo\n"
            "incluirinfPrazo\n"
            "NPARCELA_197=002\n"
            "DVENC_198=2027-01-10\n"
            "VPARCELA_199=1200.00\n"
            "salvarinfPrazo\n")
            .arg(QString(), erp::chaveCTeDemo(*conn, erp::kCTeRodoviario - 4000),
                 texto("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2Venda)}),
                 texto("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2VendaST)}),
                 cnpj, texto("SELECT NOME FROM NORVA_VEN.ENTIDADE WHERE ID_ENTIDADE = 995001"),
                 texto("SELECT CGC_CPF FROM NORVA_VEN.ENTIDADE WHERE ID_ENTIDADE = 995001"));
    // Built with the default batch, which is the idLote=7 expected above.
    const QStringList tx2 = monta(erp::kMDFeRodoviario);
    // join() puts no break after the last line while the expected text ends with one, so one is
    // added before comparing.
    EXPECT_EQ(tx2.join(QLatin1Char('\n')) + QLatin1Char('\n'), esperado);
    EXPECT_EQ(chave, chaveDemo);
    // Building also stores the text in the manifest's row: the same lines, but separated by CR LF
    // and with no break at the end.
    EXPECT_EQ(texto("SELECT ARQUIVO_TX2 FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", {data::Value(erp::kMDFeRodoviario)}),
              tx2.join(QStringLiteral("\r\n")));
}

// The second manifest covers branches the road one does not reach: a contracting party with a
// contract, a transporter type and a payment in cash.
TEST_F(Tx2MDFe, ContractingPartyCTeAndCashFreight)
{
    // A batch other than the default shows that the number passed in is the one written.
    const QStringList tx2 = monta(erp::kMDFeContratante, 12);
    // The whole skeleton is compared, so an extra group fails as surely as a missing one. There is
    // no route, seal, trailer, toll voucher or instalment group here, all of which the road
    // manifest has. Upper and lower case count too: the contracting party's markers are in
    // capitals.
    EXPECT_EQ(blocos(tx2),
              (QStringList{"incluirenviMDFe", "salvarenviMDFe", "incluirinfMunCarrega", "salvarinfMunCarrega",
                           "incluirinfMunDescarga", "incluirinfCTe", "salvarinfCTe", "incluirinfNFe", "salvarinfNFe",
                           "salvarinfMunDescarga", "incluirRodo", "salvarRodo", "incluircondutor", "salvarcondutor",
                           "INCLUIRINFCONTRATANTE", "SALVARINFCONTRATANTE", "incluirseg", "salvarseg", "incluirinfPag",
                           "salvarinfPag", "incluirComp", "salvarComp"}))
        << tx2.join('\n').toStdString();
    // Each entry must equal a whole line, not just part of one. Component 02 carries the tax label
    // here, where the road manifest has 01 for the toll voucher and 99 for OUTROS.
    for (const QString& l : {QStringLiteral("idLote=12"), QStringLiteral("TPTRANSP_20=1"), QStringLiteral("QCTE_69=1"),
                             QStringLiteral("QNFE_71=1"), QStringLiteral("QCARGA_75=800.2501"), QStringLiteral("UFFIM_19=MS"),
                             QStringLiteral("CHCTE_49=") + erp::chaveCTeDemo(*conn, erp::kCTeAereo - 4000),
                             QStringLiteral("CNPJ_RODO_173=44555666000154"), QStringLiteral("XNOME_210=POSTO ESTRADA REAL LTDA"),
                             QStringLiteral("NROCONTRATO_219=CT-2026/15"), QStringLiteral("VCONTRATOGLOBAL_220=15000.00"),
                             QStringLiteral("RESPSEG_153=2"), QStringLiteral("VCONTRATO_189=0.00"), QStringLiteral("INDPAG_190=0"),
                             QStringLiteral("CODBANCO_191=237"), QStringLiteral("CODAGENCIA_192=04567"),
                             QStringLiteral("TPANTECIP_218=0"), QStringLiteral("TPCOMP_194=02"),
                             QStringLiteral("XCOMP_196=IMPOSTOS, TAXAS E CONTRIBUICOES")})
        EXPECT_TRUE(tx2.contains(l)) << l.toStdString();
    // Paid in cash: no advance and no instalments; nothing for the seals nor the empty counts.
    for (const char* ausente : {"VADIANT_216=", "QCT_", "QNF_", "CATEGCOMBVEIC_RODO_213=", "CIOT_RODO_3="})
        EXPECT_TRUE(tx2.filter(QLatin1String(ausente)).isEmpty()) << ausente;
}

// The 3.00 layout carries no paper CT or NF, and the authority refuses a manifest carrying a
// cancelled CT-e or NF-e: each is refused before any text is written, the document named.
TEST_F(Tx2MDFe, PaperDocumentsAndCancelledDocumentsAreRefusedBeforeTheTextIsWritten)
{
    const data::Value m(erp::kMDFeContratante);
    // The stored text is emptied first. Otherwise a text already in the row would make the NULL
    // check after each refusal say nothing about whether that attempt wrote something.
    exec("UPDATE NORVA_FIS.MDFE SET ARQUIVO_TX2 = NULL WHERE ID_MDFE = :1", {m});
    // The electronic documents are named in the refusal by their access key, so both keys are read
    // before any row is changed; the paper ones are named by number, and by series where there is
    // one.
    const QString cte = erp::chaveCTeDemo(*conn, erp::kCTeAereo - 4000);
    const QString nfe = texto("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                              {data::Value(erp::kTx2Combustivel)});
    const std::string idCTe = std::to_string(erp::kCTeAereo), idNFe = std::to_string(erp::kTx2Combustivel);
    // The current situations are read now because the undo statements below are built from them;
    // once the cancelling UPDATE has run, the old value is gone from the row.
    const std::string sitCTe = texto("SELECT SITUACAO FROM NORVA_FIS.CTE WHERE ID_CTE = " + idCTe).toStdString();
    const std::string sitNFe = texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " + idNFe).toStdString();
    // One row per reason for refusal: the statement that causes it, the one that takes it back,
    // and how the document must be named. The paper cases turn an electronic entry into its paper
    // counterpart (type 1 to 2 for the CT, 3 to 4 for the NF), drop the link to the electronic
    // document and give a number instead.
    const struct {
        const char* nome;
        std::string sql, desfaz;
        QString nomeado;
    } casos[] = {
        {"CT em papel",
         "UPDATE NORVA_FIS.MDFE_DOCUMENTO SET MODELO_TIPO = 2, ID_CTE = NULL, NUMERO_DOCUMENTO = 7702, SERIE = '1' "
         "WHERE ID_MDFE_DOCUMENTO = 58021",
         "UPDATE NORVA_FIS.MDFE_DOCUMENTO SET MODELO_TIPO = 1, ID_CTE = " + idCTe +
             ", NUMERO_DOCUMENTO = NULL, SERIE = NULL WHERE ID_MDFE_DOCUMENTO = 58021",
         QStringLiteral("CT 7702 série 1")},
        {"NF em papel",
         "UPDATE NORVA_FIS.MDFE_DOCUMENTO SET MODELO_TIPO = 4, ID_NOTA_FISCAL = NULL, NUMERO_DOCUMENTO = 881 "
         "WHERE ID_MDFE_DOCUMENTO = 58022",
         "UPDATE NORVA_FIS.MDFE_DOCUMENTO SET MODELO_TIPO = 3, ID_NOTA_FISCAL = " + idNFe +
             ", NUMERO_DOCUMENTO = NULL WHERE ID_MDFE_DOCUMENTO = 58022",
         QStringLiteral("NF 881")},
        {"CT-e cancelado", "UPDATE NORVA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = " + idCTe,
         "UPDATE NORVA_FIS.CTE SET SITUACAO = '" + sitCTe + "' WHERE ID_CTE = " + idCTe, QStringLiteral("CT-e ") + cte},
        {"NF-e cancelada", "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = " + idNFe,
         "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = '" + sitNFe + "' WHERE ID_NOTA_FISCAL = " + idNFe, QStringLiteral("NF-e ") + nfe},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(c.sql);
        // The refusal is checked from two sides: here the list of refused documents is asked for
        // directly, and below the writer itself has to stop with the same document in its message.
        EXPECT_TRUE(form->documentosRecusadosMDFe(erp::kMDFeContratante).contains(c.nomeado))
            << form->documentosRecusadosMDFe(erp::kMDFeContratante).toStdString();
        TMDFe mdfe;
        mdfe.id_mdfe = erp::kMDFeContratante;
        try {
            form->montarTx2MDFe(mdfe, 1);
            // Reached only if the writer raised nothing. ADD_FAILURE records the failure and lets
            // the loop go on, so the undo at its end still runs.
            ADD_FAILURE() << "written";
        } catch (const std::exception& e) {
            // The message holds accented letters, so its bytes are decoded as UTF-8 before being
            // compared with the expected opening.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Atenção! O MDF-e"))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.nomeado)) << e.what();
        }
        EXPECT_TRUE(scalar("SELECT ARQUIVO_TX2 FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", {m}).isNull());
        // Undone at the end of each round so that the next case has a single document to be
        // refused. The check after the loop also depends on it: the list is empty again only if
        // all four undo statements restored their rows.
        exec(c.desfaz);
    }
    // As seeded: nothing to refuse.
    EXPECT_EQ(form->documentosRecusadosMDFe(erp::kMDFeContratante), QString());
}

// With the CNPJ responsible for the CIOT filled in, the manifest that otherwise writes a
// contracting party group writes the CIOT group in its place.
TEST_F(Tx2MDFe, CompleteCiotHidesTheContractingPartyAndIsWritten)
{
    exec("UPDATE NORVA_FIS.MDFE_CIOT SET CNPJ_RESPONSAVEL_CIOT = '11444777000161' WHERE ID_MDFE = :1",
         {data::Value(erp::kMDFeContratante)});
    const QStringList tx2 = monta(erp::kMDFeContratante);
    EXPECT_FALSE(tx2.contains(QStringLiteral("INCLUIRINFCONTRATANTE")));
    const int ciot = tx2.indexOf(QStringLiteral("INCLUIRINFCIOT"));
    // indexOf() gives -1 for a missing line, so this one comparison proves both that the CIOT
    // group exists and that it comes after the road group. It is an ASSERT because the slice taken
    // next needs a valid position.
    ASSERT_GT(ciot, tx2.indexOf(QStringLiteral("salvarRodo")));
    EXPECT_EQ(tx2.mid(ciot, 4), (QStringList{"INCLUIRINFCIOT", "CIOT_RODO_3=123456789012", "CNPJ_RODO_161=11444777000161",
                                             "SALVARINFCIOT"}));
    // The CIOT group sits between the road group and the first driver, whereas the contracting
    // party group it replaces comes after the drivers.
    EXPECT_LT(ciot, tx2.indexOf(QStringLiteral("incluircondutor")));
}

// Covers both sides of the technical note's start date: not yet in force, exactly on the limit,
// one day past it, and then the text once it applies.
TEST_F(Tx2MDFe, BeforeTheTechnicalNotesTheirFieldsAreLeftOutAndTheBankIsWritten)
{
    // Twelve months ahead of the database's own clock, so the note is still in the future whenever
    // the test runs. Model 58 is the MDF-e, the same number the text writes in MOD_8.
    exec("UPDATE NORVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = ADD_MONTHS(SYSDATE, 12) WHERE MODELO = '58'");
    QStringList tx2 = monta(erp::kMDFeRodoviario);
    for (const char* ausente : {"TPVALEPED_RODO_212=", "CATEGCOMBVEIC_RODO_213=", "INDALTODESEMP_214=", "PIX_215=",
                                "VADIANT_216=", "INDANTECIPAADIANT_217=", "TPANTECIP_218="})
        EXPECT_TRUE(tx2.filter(QLatin1String(ausente)).isEmpty()) << ausente;
    // A PIX key is stored, but without the note the bank is what identifies the payment.
    EXPECT_TRUE(tx2.contains(QStringLiteral("CODBANCO_191=001")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("CODAGENCIA_192=12345")));
    // A note of exactly 01/01/2021 is not in force either.
    exec("UPDATE NORVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = TO_DATE('01/01/2021', 'dd/mm/yyyy') WHERE MODELO = '58'");
    // The limit is exclusive: 1 January 2021 does not count and 2 January does. The dates are
    // written day first, so 02/01/2021 is one day later, not one month.
    EXPECT_FALSE(form->notaTecnica2021001Vigente(erp::kMDFeRodoviario));
    exec("UPDATE NORVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = TO_DATE('02/01/2021', 'dd/mm/yyyy') WHERE MODELO = '58'");
    EXPECT_TRUE(form->notaTecnica2021001Vigente(erp::kMDFeRodoviario));
    // In force: with the PIX key the bank fields go.
    tx2 = monta(erp::kMDFeRodoviario);
    // The PIX key and the bank fields exclude each other once the note applies. Both are stored
    // for this manifest, and the same row gave CODBANCO_191=001 before the date was changed.
    EXPECT_TRUE(tx2.filter(QStringLiteral("CODBANCO_191=")).isEmpty());
    EXPECT_TRUE(tx2.contains(QStringLiteral("PIX_215=fretes@norva.com.br")));
}

TEST_F(Tx2MDFe, SecurityPaperNoteCarriesItsContingencyCode)
{
    // Emission form 5 is set on the only NF-e this manifest carries, which is why exactly one code
    // line is expected below.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 5 WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2Combustivel)});
    const QStringList tx2 = monta(erp::kMDFeContratante);
    const QStringList codigo = tx2.filter(QStringLiteral("SEGCODBARRA_59="));
    ASSERT_EQ(codigo.size(), 1);
    // The code is 36 characters long, counted after the field name and its equals sign. It opens
    // with 505: state 50, as in CUF_5=50, followed by emission form 5 set above.
    EXPECT_EQ(codigo.front().size(), QStringLiteral("SEGCODBARRA_59=").size() + 36) << codigo.front().toStdString();
    EXPECT_TRUE(codigo.front().startsWith(QStringLiteral("SEGCODBARRA_59=505"))) << codigo.front().toStdString();
}

// The transporter's type by its code: 1 a transport company (ETC), 2 an independent carrier
// (TAC), 3 a cooperative (CTC); without a type none is written.
TEST_F(Tx2MDFe, TransporterTypeByItsCode)
{
    // The last row has no type at all: it stores NULL and expects no line, and its null pointers
    // are tested before each use.
    const struct {
        const char *tipo, *linha;
    } casos[] = {{"ETC", "TPTRANSP_20=1"}, {"TAC", "TPTRANSP_20=2"}, {"CTC", "TPTRANSP_20=3"}, {nullptr, nullptr}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo ? c.tipo : "-");
        // The same manifest is changed in each round and built again, so each text reflects the
        // type just stored.
        exec("UPDATE NORVA_FIS.MDFE SET TIPO_TRANSPORTADOR = :1 WHERE ID_MDFE = :2",
             {c.tipo ? data::Value(c.tipo) : data::Value(), data::Value(erp::kMDFeRodoviario)});
        const QStringList tx2 = monta(erp::kMDFeRodoviario);
        // The search ignores case and compares the full list, so a second line for the type, even
        // in another spelling, would fail.
        EXPECT_EQ(tx2.filter(QStringLiteral("tpTransp_"), Qt::CaseInsensitive),
                  c.linha ? QStringList{QLatin1String(c.linha)} : QStringList());
        // Each variant is also converted, signed and checked against the layout, which shows that
        // a manifest without the type is accepted there as well.
        const QString xml = assinado(tx2);
        EXPECT_EQ(errosDoDocumentoDFe(xml.toUtf8()).join(QLatin1Char('\n')).toStdString(), "");
    }
}

TEST_F(Tx2MDFe, TechnicianHashOnlyWhenTheCompanySendsIt)
{
    // As seeded, no line mentions the CSRT; this covers both the identifier and the hash.
    EXPECT_TRUE(monta(erp::kMDFeRodoviario).filter(QStringLiteral("CSRT")).isEmpty());
    exec("UPDATE NORVA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 1, "
         "CSRT_RESP_TECNICO = 'G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO', CNPJ_RESP_TECNICO = '99888777000166', "
         "CONTATO_RESP_TECNICO = 'SUPORTE NORVA' WHERE CODIGO_EMPRESA = 1");
    // The fixture opened the parameters before the UPDATE, so they are opened again for the form
    // to work with the new values.
    form->abrirParametrosEmpresa(1);
    const QStringList tx2 = monta(erp::kMDFeRodoviario);
    // The identifier is stored as 1 and written padded to three digits, 001.
    EXPECT_TRUE(tx2.contains(QStringLiteral("IDCSRT_183=001")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("CNPJ_179=99888777000166")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("XCONTATO_180=SUPORTE NORVA")));
    const QStringList hash = tx2.filter(QStringLiteral("HASHCSRT_184="));
    ASSERT_EQ(hash.size(), 1);
    // The size alone is compared: more than 20 characters must follow the field name, which rules
    // out an empty or cut value.
    EXPECT_GT(hash.front().size(), QStringLiteral("HASHCSRT_184=").size() + 20);
}

TEST_F(Tx2MDFe, ManifestWithoutKeyIsRefusedAndNothingIsStored)
{
    // The key and the stored text are cleared together, so that the NULL found at the end can be
    // tied to this refused attempt.
    exec("UPDATE NORVA_FIS.MDFE SET CHAVE_ACESSO = NULL, ARQUIVO_TX2 = NULL WHERE ID_MDFE = :1",
         {data::Value(erp::kMDFeContratante)});
    TMDFe mdfe;
    mdfe.id_mdfe = erp::kMDFeContratante;
    try {
        form->montarTx2MDFe(mdfe, 1);
        ADD_FAILURE() << "built without a key";
    } catch (const std::exception& e) {
        // The whole message is compared, byte for byte, since no document has to be named in it.
        EXPECT_STREQ(e.what(), "Atenção! A Chave de acesso não foi gerada corretamente!");
    }
    EXPECT_TRUE(scalar("SELECT ARQUIVO_TX2 FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", {data::Value(erp::kMDFeContratante)}).isNull());
}

TEST_F(Tx2MDFe, EachSeededManifestConvertsInTheLayoutsOrderAndItsSignatureHolds)
{
    for (int id : {erp::kMDFeRodoviario, erp::kMDFeContratante}) {
        SCOPED_TRACE(id);
        // monta() runs inside this call and sets chave, which the checks below look for in the
        // XML.
        const QString xml = assinado(monta(id));
        QByteArray der;
        // The verifier returns a description of what is wrong, so an empty text means that the
        // signature over infMDFe holds.
        EXPECT_EQ(fakes::verificaAssinaturaDocumento(xml.toUtf8(), "infMDFe", platform::fiscal::kNsMDFe, &der), QString());
        EXPECT_FALSE(der.isEmpty());
        EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"MDFe") + chave + "\"")) << xml.left(400).toStdString();
        // The road text carries NORVA 1.0 in VERSAOMODAL_42, yet the XML must state layout version
        // 3.00 for the modal group.
        EXPECT_TRUE(xml.contains(QStringLiteral("<infModal versaoModal=\"3.00\">"))) << xml.toStdString();
        // Here the key appears as a query parameter, apart from its use in the Id attribute.
        EXPECT_TRUE(xml.contains(QStringLiteral("chMDFe=") + chave));
        // The batch number belongs to the envelope used for sending. It is in the tx2 text but
        // must not end up inside the signed manifest.
        EXPECT_FALSE(xml.contains(QStringLiteral("idLote")));
        // What the authority takes: the manifest and its modal group valid against their schemas.
        EXPECT_EQ(errosDoDocumentoDFe(xml.toUtf8()).join(QLatin1Char('\n')).toStdString(), "");
    }
    // The road modal in the layout's order, one traction vehicle holding its drivers.
    const QString xml = assinado(monta(erp::kMDFeRodoviario));
    // Position of the first occurrence, or -1 when the text is absent; the order checks below rely
    // on both.
    const auto em = [&](const char* a) { return xml.indexOf(QLatin1String(a)); };
    EXPECT_EQ(xml.count(QStringLiteral("<infANTT>")), 1);
    EXPECT_EQ(xml.count(QStringLiteral("<veicTracao>")), 1);
    EXPECT_EQ(xml.count(QStringLiteral("<valePed>")), 1);
    EXPECT_EQ(xml.count(QStringLiteral("<condutor>")), 2);
    // The text's order is not the XML's, so these pairs check what the conversion rearranges. In
    // the text the insurance comes before the payment and the drivers follow the closed road
    // group; in the XML the payment is inside the modal group, ahead of the insurance, and the
    // drivers sit within the traction vehicle, between capM3 and tpRod.
    for (const auto& [antes, depois] :
         {std::pair{"<RNTRC>00012345", "<valePed>"}, std::pair{"<disp>", "<categCombVeic>06"}, std::pair{"<valePed>", "<infPag>"},
          std::pair{"<infPag>", "<veicTracao>"}, std::pair{"<Comp>", "<vContrato>3200.00"},
          std::pair{"<indPag>1", "<infPrazo>"}, std::pair{"<infPrazo>", "<tpAntecip>"}, std::pair{"<tpAntecip>", "<infBanc>"},
          std::pair{"<capM3>90", "<condutor>"}, std::pair{"<condutor>", "<tpRod>03"}, std::pair{"</veicTracao>", "<veicReboque>"},
          std::pair{"<infMunCarrega>", "<infPercurso>"}, std::pair{"</ide>", "<emit>"}, std::pair{"</infModal>", "<infDoc>"},
          std::pair{"</infDoc>", "<seg>"}, std::pair{"<nApol>AP-7781", "<nAver>AV-0001"}, std::pair{"</seg>", "<prodPred>"},
          std::pair{"</prodPred>", "<tot>"}, std::pair{"</tot>", "<lacres>"}, std::pair{"</lacres>", "<infAdic>"},
          std::pair{"</infMDFe>", "<infMDFeSupl>"}, std::pair{"</infMDFeSupl>", "<Signature"}}) {
        // Needed beside the next check: a missing first element gives -1, which would count as
        // lying before anything. A missing second element already fails there, since -1 is not
        // greater than a valid position.
        EXPECT_GE(em(antes), 0) << antes;
        EXPECT_LT(em(antes), em(depois)) << antes << " / " << depois;
    }
    EXPECT_TRUE(xml.contains(QStringLiteral("<qCarga>1500.0001</qCarga>")));
    // Each endorsement of the insurance, in its order.
    EXPECT_TRUE(xml.contains(QStringLiteral("<nAver>AV-0001</nAver><nAver>AV-0002</nAver></seg>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<dVenc>2026-12-26</dVenc>")));
}

// The key must be the manifest's own, and its numeric code one the authority takes: neither
// the manifest's number nor a trivial run, whether the key is given or built from the fields.
TEST_F(Tx2MDFe, KeyThatDisagreesWithTheFieldsOrAnUntakenCodeIsRefused)
{
    // Builds the road manifest afresh and replaces the values of the named fields, leaving the
    // other lines as written. The equals sign is part of the match, so a field whose name merely
    // begins the same way is not touched.
    const auto com = [&](std::initializer_list<std::pair<const char*, const char*>> trocas) {
        QStringList tx2 = monta(erp::kMDFeRodoviario);
        for (const auto& [campo, valor] : trocas)
            for (QString& l : tx2)
                if (l.startsWith(QLatin1String(campo) + QLatin1Char('='))) l = QLatin1String(campo) + QLatin1Char('=') + valor;
        // A dash given for CDV_12 is this helper's mark for removing the line. The check digit was
        // worked out for the old code and would not belong to a key built from the changed fields.
        tx2.removeIf([](const QString& l) { return l == QLatin1String("CDV_12=-"); });
        return tx2;
    };
    // The first case keeps the key and changes just the number, so 401 in the key meets 402 in the
    // document, both shown with nine digits. The other two empty the key, leaving ID_3 with its
    // MDFe prefix, so that it is built from the fields: code 401 padded to eight digits, 00000401,
    // equals the number 401, and 76543210 is a plain descending run.
    const struct {
        const char* caso;
        QStringList tx2;
        const char* texto;
    } casos[] = {
        {"another number", com({{"NMDF_10", "402"}}), "número (chave 000000401, documento 000000402)"},
        {"a code equal to the number", com({{"ID_3", "MDFe"}, {"CMDF_11", "401"}, {"CDV_12", "-"}}),
         "cMDF 00000401 igual ao número do documento"},
        {"a trivial code", com({{"ID_3", "MDFe"}, {"CMDF_11", "76543210"}, {"CDV_12", "-"}}), "cMDF 76543210 é uma sequência trivial"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            // Conversion is expected to raise EFiscal. Another kind of error, such as the missing
            // certificate reported by assinado(), is not caught here and fails the test instead of
            // passing for a refusal.
            assinado(c.tx2);
            ADD_FAILURE() << "converted";
        } catch (const platform::fiscal::EFiscal& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.texto))) << e.what();
        }
    }
}

}  // namespace
