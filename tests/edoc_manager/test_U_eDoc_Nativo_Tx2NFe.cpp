// The NF-e document text: the field writer, and the text of each seeded note line by line.

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "erp/seed/SeedTx2.h"

#include "platform/data/Errors.h"
#include "platform/fiscal/ComponenteFiscal.h"

#include "NotasTx2.h"
#include "ValidacaoLeiaute.h"

#include <QTemporaryDir>

#include <QCryptographicHash>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

// Builds a note's text through a real form over seeded rows and gives tests what they need to
// judge it: the lines themselves, the stored row, the refusal raised, and the signed XML checked
// against the layout. A test usually changes rows first, then calls monta, which builds from the
// database again, so later steps in a test see the changes of the earlier ones.
class Tx2 : public SeededFixture {
protected:
    Tx2() : SeededFixture(30)
    {
        // The host folder is set before the form is created and cleared after the form is deleted,
        // so the form does not exist without it. The folder itself outlives both, since members
        // are destroyed after the destructor's body.
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        // The label's text is an input, not decoration: the form reads the environment from it.
        // With this text the rows marked 'P' apply; the MDF-e test changes it and gets the 'H' row
        // instead.
        form->lblAmbiente->setText(QStringLiteral("Produção"));
    }
    ~Tx2() override
    {
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
    }
    // Hands over only the note's id and leaves the builder to fill the rest. If no text was set
    // the result is an empty list, so a test that only looks for absent lines would pass on it;
    // pair such checks with one that expects something. Exceptions pass through, which is what
    // erroDe relies on.
    QStringList monta(int id)
    {
        edoc_control::TNFe nfe;
        nfe.id_nota = id;
        form->montarTx2NFe(nfe);
        return nfe.NFe ? *nfe.NFe : QStringList();
    }

    // The column name is joined into the SQL because a bind variable can stand for a value but not
    // for an identifier. Pass literals from the tests; the id is bound.
    QString coluna(const char* c, int id)
    {
        return scalar(std::string("SELECT ") + c + " FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                      {data::Value(id)}).toString();
    }
    // Turns the three ways a build can end into one comparable string: a marker for Abort, the
    // message of another exception, or a marker for success. Handlers are tried in order, so Abort
    // stands first to keep its own marker. Its explanation goes to the form's progress text, where
    // the payment code test looks for it. Messages are decoded as UTF-8 because they hold accents.
    static QString erroDe(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const data::Abort&) {
            return QStringLiteral("<abandonado>");
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<sem erro>");
    }

    // The text converted and signed as the send does it.
    QByteArray assinada(const QString& tx2)
    {
        // The signer is made on first use and kept for the rest of the test, so tests that only
        // compare text need no certificate. The throw comes before spd is assigned, so a failure
        // leaves no half-configured signer behind for the next call.
        if (!spd) {
            erp::CertificadoTeste c;
            if (!notas_tx2::certificadoEmitente(host.path(), c)) throw std::runtime_error("no test certificate");
            spd = std::make_unique<platform::fiscal::TspdNFe>();
            spd->CaminhoCertificado = c.caminho;
            spd->SenhaCertificado = c.senha;
        }
        // Conversion has to come first, because the signature is computed over the XML and not
        // over the field text. The argument may hold one note or several joined by line breaks, as
        // the batch test passes it.
        return spd->AssinarNota(spd->ConverterLoteParaXml(tx2)).toUtf8();
    }
    // An empty result means valid. Returning the joined errors rather than a bool lets EXPECT_EQ
    // print what the layout rejected. A single note is checked against the same batch schema as
    // several.
    static std::string erros(const QByteArray& xml)
    {
        return errosDoLeiaute(xml, "enviNFe_v4.00.xsd").join("\n").toStdString();
    }

    QTemporaryDir host;
    TF_eDoc_Nativo* form = nullptr;
    std::unique_ptr<platform::fiscal::TspdNFe> spd;
};

// The blocks appear in the text in this order, each as consecutive lines.
::testing::AssertionResult contemEmOrdem(const QStringList& texto, const std::vector<QStringList>& blocos)
{
    // The first line not yet taken by a block. Take the text INCLUIR, X, Y, SALVAR and the blocks
    // {INCLUIR} and {Y, SALVAR}: the first matches at 0 and moves this to 1; the second fails at 1
    // against X, Y, matches at 2 and moves it to 4. Gaps between blocks are allowed, gaps inside
    // one are not.
    int de = 0;
    for (const QStringList& b : blocos) {
        int achou = -1;
        // The bound keeps the slice inside the text, so a block longer than what remains is simply
        // not found. Stopping at the earliest match leaves the most lines for later blocks, so an
        // order that exists is not missed.
        for (int i = de; i + b.size() <= texto.size() && achou < 0; ++i)
            if (texto.mid(i, b.size()) == b) achou = i;
        if (achou < 0)
            return ::testing::AssertionFailure() << "block not found in order: " << qPrintable(b.join(" | ")) << "\nin:\n"
                                                 << qPrintable(texto.join('\n'));
        // Moving past the whole block stops one line from serving two blocks, so a group expected
        // twice must really be there twice.
        de = achou + int(b.size());
    }
    return ::testing::AssertionSuccess();
}

// Compares whole lines, value included: "nDup_Y08=001" counts, but "nDup_Y08" alone would give 0.
// To look for a field whatever its value, the tests use startsWith or a regular expression
// instead.
int conta(const QStringList& texto, const QString& linha) { return int(texto.count(linha)); }

// Used as one block of consecutive lines, so the order here is part of what is expected, and a new
// issuer field in the builder breaks each test that uses it.
const QStringList kEmitente = {
    "CNPJ_C02=11222333000181", "xNome_C03=FRIGORÍFICO NORVA LTDA - MATRIZ", "xFant_C04=NORVA",
    "xLgr_C06=AVENIDA DAS INDUSTRIAS", "nro_C07=1500", "xBairro_C09=DISTRITO INDUSTRIAL", "cMun_C10=5000001",
    "xMun_C11=Campo Grande", "UF_C12=MS", "CEP_C13=79002000", "cPais_C14=1058", "xPais_C15=BRASIL",
    "fone_C16=6733214000", "IE_C17=028307919", "CRT_C21=3"};

// Gives the totals as one run of lines, with the parameters in the order they appear in the text.
// The fixed zeros fit notes without relief, FCP, freight or import tax; a note that has them needs
// its lines written out, as the transport test does. Values are text on purpose: "0" and "0.00"
// differ, and the export and fuel notes expect "0" for the ICMS base and value.
QStringList totais(const char* bc, const char* icms, const char* bcst, const char* st, const char* prod, const char* pis,
                   const char* cofins, const char* nf)
{
    return {QString("vBC_W03=") + bc, QString("vICMS_W04=") + icms, "vICMSDeson_W04a=0.00",
            QString("vBCST_W05=") + bcst, QString("vST_W06=") + st, "vFCPST_W06a=0.00", "vFCPSTRet_W06b=0.00",
            QString("vProd_W07=") + prod, "vFrete_W08=0.00", "vSeg_W09=0.00", "vDesc_W10=0.00", "vII_W11=0.00",
            "vIPI_W12=0.00", "vIPIDevol_W12a=0.00", QString("vPIS_W13=") + pis, QString("vCOFINS_W14=") + cofins,
            "vOutro_W15=0.00", QString("vNF_W16=") + nf, "vFCP_W04h=0.00", "modFrete_X02=0"};
}

// Calls the static writer on small queries, without a note. The cases show that the last column is
// the key and that its position decides this, not its name or value: "id_nota", "k" and "B_2" are
// each left out when they come last, and a query of one column has nothing but its key.
TEST_F(Tx2, TheFieldWriterWritesEveryFieldButTheKeyOnOneLineEach)
{
    struct Case {
        const char* nome;
        const char* select;
        QStringList linhas;
    };
    // The aliases are quoted because Oracle folds unquoted names to upper case, and the field
    // names depend on their case. The value with line breaks matters because the text holds one
    // field per line: a break kept inside a value would begin a line with no field name. There,
    // two breaks and their surrounding blanks shrink to "PEDIDO 1 ENTREGA MANHA".
    const Case cases[] = {
        {"names keep their case, values as the SQL gives them",
         "SELECT 'a' \"cUF_B02\", TO_CHAR(12.5, 'FM990.00') \"vBC_W03\", 7 \"id_nota\"",
         {"cUF_B02=a", "vBC_W03=12.50"}},
        {"a null field writes no line", "SELECT 'x' \"A_1\", NULL \"B_2\", 'y' \"C_3\", 1 \"k\"", {"A_1=x", "C_3=y"}},
        {"lines of a value joined by single blanks and trimmed",
         "SELECT '  PEDIDO 1  ' || CHR(13) || CHR(10) || '   ENTREGA   ' || CHR(10) || ' MANHA ' \"infCpl_Z03\", 1 \"k\"",
         {"infCpl_Z03=PEDIDO 1 ENTREGA MANHA"}},
        {"the key column is never written, not null either", "SELECT 'v' \"A_1\", 'chave' \"B_2\"", {"A_1=v"}},
        {"a query of one field writes nothing", "SELECT 'v' \"A_1\"", {}},
        {"an empty text counts as null", "SELECT '' \"A_1\", 'w' \"B_2\", 1 \"k\"", {"B_2=w"}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure, since the expectation below does not stop the loop.
        SCOPED_TRACE(c.nome);
        data::Query q;
        q.SQL.Add(QString::fromUtf8(c.select) + " FROM DUAL");
        q.Open();
        // The list starts with a line of its own to show that the writer appends and leaves
        // earlier lines alone. For the query of one field the result must be this line and nothing
        // more.
        QStringList lista = {"INCLUIR"};
        TF_eDoc_Nativo::escreverCamposTx2(lista, q);
        EXPECT_EQ(lista, QStringList{"INCLUIR"} + c.linhas);
    }
}

// The one test that compares a complete text, so a field added, dropped or moved in the plain sale
// shows up here even if the block checks elsewhere still match.
TEST_F(Tx2, APlainSaleWritesItsWholeTextAndStoresIt)
{
    // The figures hang together: 18% of 1200.00 is 216.00, 1.65% is 19.80, 7.60% is 91.20, and
    // three instalments of 400.00, thirty days apart, make up the invoice. The key is built from
    // fields that also appear alone: 50, then 2612 for year and month, the issuer's CNPJ, 55, 001,
    // 000010001, 1, the code 60259736 and the check digit 5. Changing one of those in the seed
    // changes the key too.
    const QStringList esperado =
        QStringList{"INCLUIR", "versao_A02=4.00", "ID_A03=NFe50261211222333000181550010000100011602597365", "cUF_B02=50",
                    "cNF_B03=60259736", "natOp_B04=VENDA DE MERCADORIA", "mod_B06=55", "serie_B07=1", "nNF_B08=10001",
                    // The issuer is in MS: its state's time zone, not the national one.
                    "dhEmi_B09=2026-12-10T10:00:00-04:00", "dhSaiEnt_B10=2026-12-10T11:30:00-04:00", "tpNF_B11=1",
                    "idDest_B11a=2", "cMunFG_B12=5000001", "tpImp_B21=1", "tpEmis_B22=1", "cDV_B23=5", "tpAmb_B24=1",
                    "finNFe_B25=1", "indFinal_B25a=0", "indPres_B25b=1", "indIntermed_b25c=0", "procEmi_B26=0",
                    "verProc_B27=NORVA"} +
        kEmitente +
        QStringList{"CNPJ_E02=61585865000151", "xNome_E04=MERCADO BOA VISTA LTDA", "indIEDest_E16a=1",
                    "xLgr_E06=RUA DO COMERCIO", "nro_E07=200", "xBairro_E09=CENTRO", "cMun_E10=3509502",
                    "xMun_E11=CAMPINAS", "UF_E12=SP", "CEP_E13=13010000", "cPais_E14=1058", "xPais_E15=BRASIL",
                    "IE_E17=244555666111"} +
        totais("1200.00", "216.00", "0.00", "0.00", "1200.00", "19.80", "91.20", "1200.00") +
        QStringList{"qVol_X27=4", "esp_X28=CAIXAS", "pesoL_X31=80.000", "pesoB_X32=85.500",
                    "infCpl_Z03=PEDIDO 4471 ENTREGA NO PERIODO DA MANHA",
                    "INCLUIRCOBRANCA", "nFat_Y03=10001", "vOrig_Y04=1200.00", "vDesc_Y05=0.00", "vLiq_Y06=1200.00",
                    "SALVARCOBRANCA",
                    "INCLUIRCOBRANCA", "nDup_Y08=001", "dVenc_Y09=2027-01-09", "vDup_Y10=400.00", "SALVARCOBRANCA",
                    "INCLUIRCOBRANCA", "nDup_Y08=002", "dVenc_Y09=2027-02-08", "vDup_Y10=400.00", "SALVARCOBRANCA",
                    "INCLUIRCOBRANCA", "nDup_Y08=003", "dVenc_Y09=2027-03-10", "vDup_Y10=400.00", "SALVARCOBRANCA",
                    "INCLUIRPARTE=AUTXML", "CNPJ_GA02=55666777000145", "SALVARPARTE=AUTXML",
                    "INCLUIRITEM", "nItem_H02=1", "cProd_I02=CX-100", "cEAN_I03=SEM GTIN",
                    "xProd_I04=CAIXA DE PAPELAO 40X30", "NCM_I05=48191000", "CFOP_I08=6102", "uCom_I09=UN",
                    "qCom_I10=100.0000", "vUnCom_I10a=12.0000", "vProd_I11=1200.00", "cEANTrib_I12=SEM GTIN",
                    "uTrib_I13=UN", "qTrib_I14=100.0000", "vUnTrib_I14a=12.0000", "indTot_I17b=1", "orig_N11=0",
                    "CST_N12=00", "modBC_N13=3", "vBC_N15=1200.00", "pICMS_N16=18.00", "vICMS_N17=216.00",
                    "CST_Q06=01", "vBC_Q07=1200.00", "pPis_Q08=1.65", "vPIS_Q09=19.80", "CST_S06=01",
                    "vBC_S07=1200.00", "pcofins_S08=7.60", "vcofins_S11=91.20", "SALVARITEM",
                    "INCLUIRPARTE=YA", "TPAG_YA02=15", "VPAG_YA03=1200.00", "SALVARPARTE=YA", "SALVAR"};
    // Calls the builder directly instead of through monta, because the access key it writes back
    // into the structure is checked as well.
    edoc_control::TNFe nfe;
    nfe.id_nota = erp::kTx2Venda;
    form->montarTx2NFe(nfe);
    // An assertion rather than an expectation, since the next line dereferences the optional and
    // doing so on an empty one is undefined.
    ASSERT_TRUE(nfe.NFe.has_value());
    EXPECT_EQ(*nfe.NFe, esperado);
    // The key comes back as its 44 digits alone, while the ID_A03 line carries the same digits
    // behind the prefix "NFe".
    EXPECT_EQ(nfe.chave_acesso, "50261211222333000181550010000100011602597365");
    // The stored copy is the same lines joined by CR LF with no break after the last one, so it
    // can be compared with the list directly.
    EXPECT_EQ(coluna("ARQUIVO_TX2", erp::kTx2Venda), esperado.join("\r\n"));
}

// Here the substitution tax enters the total: 18% of the 3300.00 base is 594.00, less the item's
// own 264.00 leaves 330.00, and 2200.00 plus 330.00 gives the 2530.00 that the card payment must
// repeat. The intermediary's group follows the payment directly.
TEST_F(Tx2, ASaleWithStPaidByCardThroughAnIntermediary)
{
    const QStringList t = monta(erp::kTx2VendaST);
    EXPECT_TRUE(contemEmOrdem(
        t, {{"INCLUIR", "versao_A02=4.00", "ID_A03=NFe50261211222333000181550010000100021146954978"},
            {"indPres_B25b=2", "indIntermed_b25c=1"},
            kEmitente,
            {"CNPJ_E02=22333444000172", "xNome_E04=DISTRIBUIDORA PARANA S.A.", "indIEDest_E16a=1"},
            {"cMun_E10=4106902", "xMun_E11=CURITIBA", "UF_E12=PR"},
            totais("2200.00", "264.00", "3300.00", "330.00", "2200.00", "36.30", "167.20", "2530.00"),
            {"INCLUIRITEM", "nItem_H02=1", "cProd_I02=TN-20"},
            {"NCM_I05=32091010", "CEST_I05c=2400500", "CFOP_I08=6401"},
            {"orig_N11=0", "CST_N12=10", "modBC_N13=3", "vBC_N15=2200.00", "pICMS_N16=12.00", "vICMS_N17=264.00",
             "modBCST_N18=4", "vBCST_N21=3300.00", "pICMSST_N22=18.00", "vICMSST_N23=330.00", "CST_Q06=01"},
            {"SALVARITEM", "INCLUIRPARTE=YA", "TPAG_YA02=03", "VPAG_YA03=2530.00", "CNPJ_YA05=01027058000191",
             "TBAND_YA06=01", "CAUT_YA07=A12345", "SALVARPARTE=YA", "INCLUIRPARTE=YB", "CNPJ_YB02=66777888000136",
             "idCadIntTran_YB03=LOJA-NORVA-01", "SALVARPARTE=YB", "SALVAR"}}));
    // This note is paid by card and must have neither invoice nor instalment groups.
    EXPECT_EQ(conta(t, "INCLUIRCOBRANCA"), 0);
    // The block check above finds SALVAR after the intermediary's group but would accept more
    // lines behind it; this makes sure the text ends there.
    EXPECT_EQ(t.last(), "SALVAR");
}

// The foreign buyer is identified by idEstrangeiro_E03a in the place of a CNPJ. Inside the item,
// ExportInd is nested in detExport and must close first. The payment is written with 0.00 although
// the note totals 5000.00, so payment and total are not tied together for this code.
TEST_F(Tx2, AnExportWritesItsShippingPlaceAndTheItemsExportDetail)
{
    const QStringList t = monta(erp::kTx2Exportacao);
    EXPECT_TRUE(contemEmOrdem(
        t, {{"tpNF_B11=1", "idDest_B11a=3"},
            {"idEstrangeiro_E03a=US-778899", "xNome_E04=GLOBAL FOODS INC.", "indIEDest_E16a=9"},
            {"cMun_E10=9999999", "xMun_E11=EXTERIOR", "UF_E12=EX", "cPais_E14=2496", "xPais_E15=ESTADOS UNIDOS"},
            totais("0", "0", "0.00", "0.00", "5000.00", "0.00", "0.00", "5000.00"),
            {"UFSaidaPais_ZA02=SP", "xLocExporta_ZA03=PORTO DE SANTOS", "INCLUIRITEM"},
            {"orig_N11=0", "CST_N12=41", "CST_Q06=08", "CST_S06=08", "INCLUIRPARTE=detExport", "nDraw_I51=20260012345",
             "INCLUIRPARTE=ExportInd", "nRE_I53=261234567890",
             "chNFe_I54=50261211222333000181550010000070011529767365", "qExport_I55=50.0000",
             "SALVARPARTE=ExportInd", "SALVARPARTE=detExport", "SALVARITEM"},
            {"INCLUIRPARTE=YA", "TPAG_YA02=90", "VPAG_YA03=0.00", "SALVARPARTE=YA", "SALVAR"}}));
    // Never written: the shipping fields the query leaves null, and the recipient's CNPJ and IE.
    for (const QString& l : t) {
        // Prefixes are compared because a line with any value would be wrong here, not just one
        // particular value.
        EXPECT_FALSE(l.startsWith("UFEmbarq_ZA02") || l.startsWith("xLocEmbarq_ZA03")) << qPrintable(l);
        EXPECT_FALSE(l.startsWith("CNPJ_E02") || l.startsWith("IE_E17") || l.startsWith("CEP_E13")) << qPrintable(l);
    }
}

// The reference and the first item are in one block, so nothing may stand between them. Both
// e-mail addresses go on one line, joined by a comma without a blank, just before the closing
// SALVAR.
TEST_F(Tx2, AReturnRefersToTheBoughtNoteBeforeItsItems)
{
    const QStringList t = monta(erp::kTx2Devolucao);
    EXPECT_TRUE(contemEmOrdem(
        t, {{"natOp_B04=DEVOLUCAO DE COMPRA"},
            {"finNFe_B25=4"},
            {"CNPJ_E02=33444555000163", "xNome_E04=INDUSTRIA DE EMBALAGENS SUL LTDA"},
            totais("300.00", "54.00", "0.00", "0.00", "300.00", "4.95", "22.80", "300.00"),
            {"INCLUIRPARTE=Nref", "refNFe_BA02=35261133444555000163550010000456781000045670", "SALVARPARTE=Nref",
             "INCLUIRITEM", "nItem_H02=1", "cProd_I02=BOB-7"},
            {"CFOP_I08=6202"},
            // The recipient's invoice addresses come between the payment and the end.
            {"SALVARITEM", "INCLUIRPARTE=YA", "TPAG_YA02=90", "VPAG_YA03=0.00", "SALVARPARTE=YA"},
            {"EmailDestinatario=faturamento@embalagenssul.com.br,logistica@embalagenssul.com.br"},
            {"SALVAR"}}));
    // The ordered check is content with the first match, so a reference written twice would pass
    // it; the count rules that out.
    EXPECT_EQ(conta(t, "INCLUIRPARTE=Nref"), 1);
}

// Each origin gets an LA18 group of its own, one after the other inside the item, and their shares
// of 70.0000 and 30.0000 add up to 100. The ICMS totals are "0" for this CST 60 item, while PIS
// and COFINS are still computed on 6100.00: 100.65 and 463.60.
TEST_F(Tx2, AFuelItemWritesItsProductCodeAndEachOrigin)
{
    const QStringList t = monta(erp::kTx2Combustivel);
    EXPECT_TRUE(contemEmOrdem(
        t, {totais("0", "0", "0.00", "0.00", "6100.00", "100.65", "463.60", "6100.00"),
            {"INCLUIRITEM", "nItem_H02=1", "cProd_I02=OD-S10"},
            {"uCom_I09=L", "qCom_I10=1000.0000", "vUnCom_I10a=6.1000", "vProd_I11=6100.00"},
            {"orig_N11=0", "CST_N12=60", "CST_Q06=01"},
            {"vcofins_S11=463.60", "cProdANP_LA02=820101034", "descANP_LA03=OLEO DIESEL B S10 - COMUM",
             "UFCons_LA06=SP", "INCLUIRPARTE=LA18", "indImport_LA19=0", "cUFOrig_LA20=35", "pOrig_LA21=70.0000",
             "SALVARPARTE=LA18", "INCLUIRPARTE=LA18", "indImport_LA19=1", "cUFOrig_LA20=41", "pOrig_LA21=30.0000",
             "SALVARPARTE=LA18", "SALVARITEM"},
            {"INCLUIRPARTE=YA", "TPAG_YA02=01", "VPAG_YA03=6100.00", "SALVARPARTE=YA", "SALVAR"}}));
}

TEST_F(Tx2, InstalmentsAreWrittenOnlyUnderAnInvoiceAndOnlyAboveZero)
{
    // A fourth instalment with a value of zero, beside the three seeded ones.
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL_DUPLICATA VALUES (:1, 4, TO_DATE('10/06/2027', 'dd/mm/yyyy'), 0)",
         {data::Value(erp::kTx2Venda)});
    // One group for the invoice and one for each of the three instalments above zero make 4; the
    // new row would have made it 5.
    EXPECT_EQ(conta(monta(erp::kTx2Venda), "INCLUIRCOBRANCA"), 4);
    // Only the invoice row goes; the instalment rows stay in their table, so the zero counts below
    // come from the missing invoice and not from missing instalments.
    exec("DELETE FROM NORVA_NFE.NOTA_FISCAL_FATURA WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2Venda)});
    const QStringList t = monta(erp::kTx2Venda);
    EXPECT_EQ(conta(t, "INCLUIRCOBRANCA"), 0);
    EXPECT_EQ(conta(t, "nDup_Y08=001"), 0);
}

TEST_F(Tx2, AnImportDeclarationHoldsItsAdditionsAndNoDeclarationWritesNeither)
{
    // The additions are inserted before any declaration exists, so the first check sees rows that
    // have no group to belong to.
    exec("INSERT INTO NORVA_NFE.ITEM_NOTA_DI_ADICAO VALUES (9950011, 1, 1, 'FAB-A', 0)");
    exec("INSERT INTO NORVA_NFE.ITEM_NOTA_DI_ADICAO VALUES (9950011, 2, 1, 'FAB-B', 10.5)");
    EXPECT_EQ(conta(monta(erp::kTx2Venda), "INCLUIRPARTE=ADI"), 0);
    exec("INSERT INTO NORVA_NFE.ITEM_NOTA_DI (ID_ITEM_NOTA, NUMERO_DI, DATA_DI, LOCAL_DESEMBARACO, UF_DESEMBARACO, "
         "DATA_DESEMBARACO, VIA_TRANSPORTE, FORMA_INTERMEDIO, CODIGO_EXPORTADOR) VALUES (9950011, '2612345678', "
         "TO_DATE('01/12/2026', 'dd/mm/yyyy'), 'SANTOS', 'SP', TO_DATE('03/12/2026', 'dd/mm/yyyy'), 1, 1, 'EXP-9')");
    // Both additions sit inside the DI group, which itself closes before the item does. A discount
    // of zero is a value and not a null, so it is written as 0.00, and 10.5 becomes 10.50.
    EXPECT_TRUE(contemEmOrdem(
        monta(erp::kTx2Venda),
        {{"vcofins_S11=91.20", "INCLUIRPARTE=DI", "nDI_I19=2612345678", "dDI_I20=2026-12-01", "xLocDesemb_I21=SANTOS",
          "UFDesemb_I22=SP", "dDesemb_I23=2026-12-03", "tpViaTransp_I23a=1", "tpIntermedio_I23c=1",
          "cExportador_I24=EXP-9", "INCLUIRPARTE=ADI", "nAdicao_I26=1", "nSeqAdic_I27=1", "cFabricante_I28=FAB-A",
          "vDescDI_I29=0.00", "SALVARPARTE=ADI", "INCLUIRPARTE=ADI", "nAdicao_I26=2", "nSeqAdic_I27=1",
          "cFabricante_I28=FAB-B", "vDescDI_I29=10.50", "SALVARPARTE=ADI", "SALVARPARTE=DI", "SALVARITEM"}}));
}

TEST_F(Tx2, ADrawbackWithoutExportDetailIsAGroupOfItsOwn)
{
    // With the item's export rows gone the drawback number is still written, so it does not come
    // from them. The group then holds that number alone, without an ExportInd.
    exec("DELETE FROM NORVA_NFE.ITEM_NOTA_EXPORTACAO WHERE ID_ITEM_NOTA = 9950031");
    EXPECT_TRUE(contemEmOrdem(monta(erp::kTx2Exportacao),
                              {{"CST_S06=08", "INCLUIRPARTE=detExport", "nDraw_I51=20260012345",
                                "SALVARPARTE=detExport", "SALVARITEM"}}));
    // Two export rows give two detExport groups, each repeating the item's drawback number beside
    // its own ExportInd, so all three counts below are 2.
    exec("INSERT INTO NORVA_NFE.ITEM_NOTA_EXPORTACAO VALUES (9950031, 1, 1, '1', NULL, 10)");
    exec("INSERT INTO NORVA_NFE.ITEM_NOTA_EXPORTACAO VALUES (9950031, 2, 1, '2', NULL, 40)");
    const QStringList t = monta(erp::kTx2Exportacao);
    EXPECT_EQ(conta(t, "INCLUIRPARTE=detExport"), 2);
    EXPECT_EQ(conta(t, "nDraw_I51=20260012345"), 2);
    EXPECT_EQ(conta(t, "INCLUIRPARTE=ExportInd"), 2);
}

// The cases pin the range from both sides: 919 and 970 are refused, 920 and 969 pass, so both ends
// belong to it.
TEST_F(Tx2, TheChecksRefuseTheNoteWithTheirMessages)
{
    struct Case {
        const char* nome;
        const char* sql;
        const char* erro;   // null: passes
    };
    const char* serie = "Atenção! Série %1 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize "
                        "série entre 920 e 969";
    // The cases run in order on the same row and nothing is restored between them. The last one
    // sets series 920 so that the series check lets the note through to the key check, and it
    // clears the key, so a case added after it must set a key again.
    const Case cases[] = {
        {"individual issuer, series 919", "UPDATE NORVA_NFE.NOTA_FISCAL SET SERIE = '919' WHERE ID_NOTA_FISCAL = :1", serie},
        {"individual issuer, series 970", "UPDATE NORVA_NFE.NOTA_FISCAL SET SERIE = '970' WHERE ID_NOTA_FISCAL = :1", serie},
        {"individual issuer, series 920", "UPDATE NORVA_NFE.NOTA_FISCAL SET SERIE = '920' WHERE ID_NOTA_FISCAL = :1", nullptr},
        {"individual issuer, series 969", "UPDATE NORVA_NFE.NOTA_FISCAL SET SERIE = '969' WHERE ID_NOTA_FISCAL = :1", nullptr},
        {"no access key", "UPDATE NORVA_NFE.NOTA_FISCAL SET SERIE = '920', CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = :1",
         "Atenção! A Chave de acesso não foi gerada corretamente!"},
    };
    // Makes the issuer an individual once for the whole loop; the series range is expected to bind
    // for that kind of issuer.
    exec("UPDATE NORVA_FIS.EMPRESA SET TIPO_PESSOA = 'F' WHERE CODIGO_EMPRESA = 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        exec(c.sql, {data::Value(erp::kTx2Venda)});
        // Read back from the row, so the number in the expected message is the one the builder
        // saw.
        const QString s = coluna("SERIE", erp::kTx2Venda);
        // Three outcomes: no message means the note passes, a message with a placeholder gets the
        // series, and one without is taken as it stands, because QString::arg warns at run time
        // when there is nothing to replace.
        const QString esperado = !c.erro ? QStringLiteral("<sem erro>")
                                       : QString::fromUtf8(c.erro).contains("%1") ? QString::fromUtf8(c.erro).arg(s)
                                                                                  : QString::fromUtf8(c.erro);
        EXPECT_EQ(erroDe([&] { monta(erp::kTx2Venda); }), esperado);
    }
}

TEST_F(Tx2, AnEntryNoteOfACategoryWithoutReversalIsRefused)
{
    // Takes the lowest category there is, so the test does not depend on particular seeded
    // numbers, and leaves it without a movement type for the reversal.
    exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET ATUALIZA_ESTOQUE_ENTRADA = 'N', "
         "TIPO_MOVIMENTACAO_CANCELAMENTO = NULL WHERE SEQUENCIAL_CATEGORIA_ENTRADA = "
         "(SELECT MIN(SEQUENCIAL_CATEGORIA_ENTRADA) FROM NORVA_MAT.CATEGORIA_NOTA_ENTRADA)");
    const QString categoria = scalar("SELECT MIN(SEQUENCIAL_CATEGORIA_ENTRADA) FROM NORVA_MAT.CATEGORIA_NOTA_ENTRADA").toString();
    const QString descricao = scalar("SELECT DESCRICAO FROM NORVA_MAT.CATEGORIA_NOTA_ENTRADA WHERE "
                                     "SEQUENCIAL_CATEGORIA_ENTRADA = :1", {data::Value(categoria)}).toString();
    // Without a category the update below would leave the note with none, and the expected message
    // would name nothing, so the test stops here.
    ASSERT_FALSE(categoria.isEmpty());
    // Turns the seeded return into an entry note of that category: the document type, the origin
    // and the category are set together to bring it to this check.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 0, ORIGEM = 'ES', CATEGORIA = :1 WHERE ID_NOTA_FISCAL = :2",
         {data::Value(categoria), data::Value(erp::kTx2Devolucao)});
    // The message and the category's number and description are separated by a bare carriage
    // return, which the comparison must keep.
    EXPECT_EQ(erroDe([&] { monta(erp::kTx2Devolucao); }),
              "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de Estorno(Saída) na "
              "Categoria da Nota!\rCategoria de Entrada: " + categoria + "-" + descricao);
    // Giving the category a movement type is enough to lift the refusal, even though its stock
    // flag is still 'N'.
    exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET TIPO_MOVIMENTACAO_CANCELAMENTO = 5 WHERE "
         "SEQUENCIAL_CATEGORIA_ENTRADA = :1", {data::Value(categoria)});
    EXPECT_EQ(erroDe([&] { monta(erp::kTx2Devolucao); }), "<sem erro>");
    EXPECT_TRUE(form->RichProgresso->toPlainText().contains("Categoria da Nota de Entrada Validada!!"));
}

TEST_F(Tx2, BeforeTheIntermediaryNoteIsInForceItsIndicatorLineIsRemoved)
{
    // Version 1 decides; the inline field follows version 1.10, still in force.
    exec("UPDATE NORVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = SYSDATE + 30 WHERE CODIGO = '2020.006' AND VERSAO = 1");
    // The plain sale has no card, so it takes the path that drops the line. The block below wants
    // its two neighbours side by side, which shows that the line is gone altogether rather than
    // left empty.
    const QStringList t = monta(erp::kTx2Venda);
    EXPECT_EQ(conta(t, "indIntermed_b25c=0"), 0);
    EXPECT_TRUE(contemEmOrdem(t, {{"indPres_B25b=1", "procEmi_B26=0"}}));
    // The card payment keeps it: only the path without card rows drops the line.
    EXPECT_EQ(conta(monta(erp::kTx2VendaST), "indIntermed_b25c=1"), 1);
}

TEST_F(Tx2, APaymentCodeNotYetInForceSendsTheNoteBackToTyping)
{
    // Puts the note in a known state first, so that the 'D' read back later can only come from the
    // build.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2Combustivel)});
    exec("UPDATE NORVA_NFE.NOTA_FISCAL_PAGAMENTO SET TIPO_PAGAMENTO = 17 WHERE ID_NOTA_FISCAL = :1",
         {data::Value(erp::kTx2Combustivel)});
    // Every version of the technical note is moved, so none already in force can let the code
    // through. TRUNC sets the time to midnight, which is what the message is expected to show.
    exec("UPDATE NORVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = TRUNC(SYSDATE) + 10 WHERE CODIGO = '2020.006'");
    // The same midnight ten days ahead, in the format the message uses for the date.
    const QString data = QDateTime(QDate::currentDate().addDays(10), QTime(0, 0)).toString("dd/MM/yyyy hh:mm:ss");
    // The build ends through Abort, so the reason is not in the exception; the test looks for it
    // in the form's progress text.
    EXPECT_EQ(erroDe([&] { monta(erp::kTx2Combustivel); }), "<abandonado>");
    // The refusal has an effect of its own: the status moves from 'P' to 'D'. No text is left in
    // the row, as the next check shows.
    EXPECT_EQ(coluna("SITUACAO", erp::kTx2Combustivel), "D");
    EXPECT_TRUE(coluna("ARQUIVO_TX2", erp::kTx2Combustivel).isEmpty());
    EXPECT_TRUE(form->RichProgresso->toPlainText().contains(
        "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia " + data +
        " para o ambiente de Produção."))
        << qPrintable(form->RichProgresso->toPlainText());
}

// A boleto payment names where it is paid once its note is in force; a card payment its
// beneficiary; both reach a valid XML.
TEST_F(Tx2, ABoletoPaymentNamesWhereItIsPaidAndACardItsBeneficiary)
{
    // The seeded sale already pays with code 15, so what matters here is the CNPJ and the state
    // where the boleto is paid.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL_PAGAMENTO SET TIPO_PAGAMENTO = 15, CNPJ_PAGAMENTO = '33000167000101', "
         "UF_PAGAMENTO = 'RJ' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2Venda)});
    exec("UPDATE NORVA_NFE.NOTA_FISCAL_PAGAMENTO SET CNPJ_RECEBEDOR = '44555666000154' WHERE ID_NOTA_FISCAL = :1",
         {data::Value(erp::kTx2VendaST)});
    const QStringList boleto = monta(erp::kTx2Venda);
    EXPECT_TRUE(contemEmOrdem(boleto, {{"INCLUIRPARTE=YA", "TPAG_YA02=15", "VPAG_YA03=1200.00",
                                        "CNPJPag_YA03c=33000167000101", "UFPag_YA03d=RJ", "SALVARPARTE=YA"}}));
    const QStringList cartao = monta(erp::kTx2VendaST);
    EXPECT_TRUE(contemEmOrdem(cartao, {{"CAUT_YA07=A12345", "CNPJReceb_YA07a=44555666000154", "SALVARPARTE=YA"}}));
    // Both texts are also converted and checked, since the right lines alone do not prove that the
    // converter knows these fields and puts them where the layout wants them.
    for (const QStringList* t : {&boleto, &cartao}) {
        const QByteArray xml = assinada(t->join("\r\n"));
        EXPECT_EQ(erros(xml), "") << xml.toStdString();
    }
    EXPECT_TRUE(assinada(boleto.join("\r\n")).contains("<CNPJPag>33000167000101</CNPJPag><UFPag>RJ</UFPag>"));

    // With the technical note moved thirty days ahead, the two place fields disappear but the
    // payment stays with its code 15: the date holds back the fields, not the payment.
    exec("UPDATE NORVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = SYSDATE + 30 WHERE CODIGO = '2023.004'");
    const QString antes = monta(erp::kTx2Venda).join("|");
    EXPECT_TRUE(antes.contains("TPAG_YA02=15"));
    EXPECT_FALSE(antes.contains("CNPJPag_YA03c") || antes.contains("UFPag_YA03d")) << qPrintable(antes);
}

TEST_F(Tx2, TheTechniciansHashIsSentOnlyWithItsCodeConfigured)
{
    // Builds the note anew on each call and keeps the lines of the technician's group, so each
    // comparison sees the parameters as they are at that moment and also catches extra lines in
    // the group.
    const auto linhas = [&] {
        QStringList zd;
        for (const QString& l : monta(erp::kTx2Venda))
            if (l.contains("_ZD")) zd << l;
        return zd;
    };
    // The hash is switched on and the code's number is set, but the code itself is not, which is
    // not enough: just the four contact lines are expected.
    exec("UPDATE NORVA_NFE.PARAMETROS SET ID_CSRT_RESP_TECNICO = 1, CNPJ_RESP_TECNICO = '99888777000166', "
         "CONTATO_RESP_TECNICO = 'SUPORTE', EMAIL_RESP_TECNICO = 'fiscal@norva.test', FONE_RESP_TECNICO = '6733334444', "
         "ENVIA_HASH_RESP_TECNICO = 1 WHERE CODIGO_EMPRESA = 1");
    const QStringList tecnico = {"CNPJ_ZD02=99888777000166", "XCONTATO_ZD04=SUPORTE", "EMAIL_ZD05=fiscal@norva.test",
                                 "FONE_ZD06=6733334444"};
    EXPECT_EQ(linhas(), tecnico);   // no code configured
    exec("UPDATE NORVA_NFE.PARAMETROS SET CSRT_RESP_TECNICO = 'G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO' WHERE CODIGO_EMPRESA = 1");
    // SHA-1 over the code followed directly by the note's access key, in base64. The two literals
    // are joined by the compiler with nothing between them. The raw digest is encoded, not its
    // hexadecimal form, so the result is 28 characters long.
    const QByteArray hash = QCryptographicHash::hash("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"
                                                     "50261211222333000181550010000100011602597365",
                                                     QCryptographicHash::Sha1).toBase64();
    // The number stored as 1 is written with two digits, "01", and both lines follow the contact
    // data.
    const QStringList comHash = tecnico + QStringList{"idCSRT_ZD08=01", "hashCSRT_ZD09=" + QString::fromLatin1(hash)};
    EXPECT_EQ(linhas(), comHash);
    // Closed so that the next build cannot reuse the row fetched while the switch was still on.
    form->Q_Parametros.Close();
    exec("UPDATE NORVA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 0 WHERE CODIGO_EMPRESA = 1");
    EXPECT_EQ(linhas(), tecnico);
}

TEST_F(Tx2, TheValidityDateOfATechnicalNote)
{
    // The date that applies before company 1 has a row of its own in the table.
    EXPECT_EQ(TF_eDoc_Nativo::dataVigenciaNotaTecnica("2020.006", "55", "P", 1, 1),
              QDateTime(QDate(2021, 4, 1), QTime(0, 0)));
    // A row for company 1 takes the place of the common date for that company, while company 2,
    // asked below, still gets the common one.
    exec("INSERT INTO NORVA_PDV.NOTA_TECNICA_VIGENCIA VALUES ('2020.006', 1, '55', 'P', 1, TO_DATE('02/05/2022', 'dd/mm/yyyy'))");
    EXPECT_EQ(TF_eDoc_Nativo::dataVigenciaNotaTecnica("2020.006", "55", "P", 1, 1),
              QDateTime(QDate(2022, 5, 2), QTime(0, 0)));
    EXPECT_EQ(TF_eDoc_Nativo::dataVigenciaNotaTecnica("2020.006", "55", "P", 1, 2),
              QDateTime(QDate(2021, 4, 1), QTime(0, 0)));
    // An unknown technical note gives an invalid date rather than a default, so callers must check
    // isValid before comparing.
    EXPECT_FALSE(TF_eDoc_Nativo::dataVigenciaNotaTecnica("2099.001", "55", "P", 1, 1).isValid());

    // An MDF-e: its company and model 58, the form's environment; an unknown manifest, 01/01/2021.
    exec("INSERT INTO NORVA_PDV.NOTA_TECNICA_VIGENCIA VALUES ('2021.001', 1.01, '58', 'H', 1, TO_DATE('15/03/2022', 'dd/mm/yyyy'))");
    // The two rows differ only in environment and date, so the date returned shows which one was
    // chosen.
    exec("INSERT INTO NORVA_PDV.NOTA_TECNICA_VIGENCIA VALUES ('2021.001', 1.01, '58', 'P', 1, TO_DATE('20/06/2022', 'dd/mm/yyyy'))");
    EXPECT_EQ(form->dataVigenciaNotaTecnicaMDFe("2021.001", 1.01, 1), QDateTime(QDate(2022, 6, 20), QTime(0, 0)));
    // Nothing but the label changes between the two calls, so the environment is read again on
    // each call and not kept from before.
    form->lblAmbiente->setText(QStringLiteral("Homologação"));
    EXPECT_EQ(form->dataVigenciaNotaTecnicaMDFe("2021.001", 1.01, 1), QDateTime(QDate(2022, 3, 15), QTime(0, 0)));
    // Unlike the lookup by company above, this one falls back to a fixed valid date when it does
    // not find the manifest.
    EXPECT_EQ(form->dataVigenciaNotaTecnicaMDFe("2021.001", 1.01, 999999), QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
}

TEST_F(Tx2, CarrierObservationPresumedCreditAndPrinterLinesWhenTheNoteHasThem)
{
    // The carrier is given a name, CNPJ and state but no registration, address or city, so in the
    // text UF_X10 must follow the name directly.
    exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF) "
         "VALUES (995001, 'TRANSPORTES RAPIDO LTDA', '77888999500127', 'MS')");
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = 995001 WHERE ID_NOTA_FISCAL = :1",
         {data::Value(erp::kTx2Venda)});
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL_OBS_CONTRIBUINTE VALUES (:1, 'Filial', 'CAMPO GRANDE')",
         {data::Value(erp::kTx2Venda)});
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL_OBS_CONTRIBUINTE VALUES (:1, 'ValorContainer', '1500')",
         {data::Value(erp::kTx2Venda)});
    exec("INSERT INTO NORVA_NFE.ITEM_NOTA_CREDITO_PRESUMIDO VALUES (9950011, 'MS800001', 5, 60)");
    // Preferences are loaded before their fields are set, because the two assignments below need a
    // current row. They change the form's dataset and not the table.
    form->carregarPreferencias();
    form->Q_UsuarioPreferencias.FieldByName("UTILIZA_IMPRESSAO_EDOC").SetAsInteger(1);
    form->Q_UsuarioPreferencias.FieldByName("IMPRESSORA").SetAsString("DANFE-EXPEDICAO");
    const QStringList t = monta(erp::kTx2Venda);
    // The four blocks also fix where each addition goes: carrier after the freight mode, printer
    // after the free text, observation after the billing groups, and the presumed credit as the
    // last group of the item. The credit agrees with its rate: 5% of 1200.00 is 60.00.
    EXPECT_TRUE(contemEmOrdem(
        t, {{"modFrete_X02=0", "CNPJ_X04=77888999500127", "xNome_X06=TRANSPORTES RAPIDO LTDA", "UF_X10=MS"},
            {"infCpl_Z03=PEDIDO 4471 ENTREGA NO PERIODO DA MANHA", "impressora=DANFE-EXPEDICAO", "INCLUIRCOBRANCA"},
            {"SALVARCOBRANCA", "xCampo_Z05=Filial", "xTexto_Z06=CAMPO GRANDE", "INCLUIRPARTE=AUTXML"},
            {"vcofins_S11=91.20", "INCLUIRPARTE=I05G", "cCredPresumido_I05h=MS800001", "pCredPresumido_I05i=5.0000",
             "vCredPresumido_I05j=60.00", "SALVARPARTE=I05G", "SALVARITEM"}}));
    EXPECT_EQ(conta(t, "xCampo_Z05=ValorContainer"), 0);   // only the first row
    // The printer's name is still set, so the switch alone decides whether the line is sent.
    form->Q_UsuarioPreferencias.FieldByName("UTILIZA_IMPRESSAO_EDOC").SetAsInteger(0);
    for (const QString& l : monta(erp::kTx2Venda)) EXPECT_FALSE(l.startsWith("impressora=")) << qPrintable(l);
}

// The rest of the totals, the carrier's address and retention, vehicle, trailer and seal; the
// vehicle stays out of a note between municipalities when the sales switch says so.
TEST_F(Tx2, TotalsAndTransportFieldsAndTheSwitchThatKeepsTheVehicleOut)
{
    // This carrier has all its fields. The registration is stored with dots and a dash and must
    // come out as digits only, 281234567.
    exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, INSCRICAO_ESTADUAL, "
         "ENDERECO, MUNICIPIO) VALUES (995001, 'TRANSPORTES RAPIDO LTDA', '77888999500127', 'MS', '28.123.456-7', "
         "'RUA DAS CARRETAS 10', 'CAMPO GRANDE')");
    // Sets the optional totals and transport fields in one go. The retention is consistent: 12% of
    // 150 is 18. The city is stored as an internal id and comes out as the municipality code
    // 3509502. The destination-state value is set to zero on purpose, to show further down that
    // such a total is left out.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = 995001, VALOR_ICMS_DESONERADO = 12.5, "
         "VALOR_FCP = 3, VALOR_FCP_ST = 1.25, VALOR_II = 7, VALOR_IPI_DEVOLVIDO = 2, VALOR_TOTAL_TRIBUTOS = 350.4, "
         "VALOR_ICMS_UF_DEST = 0, VALOR_SERVICO_TRANSPORTE = 150, BASE_RETENCAO_TRANSPORTE = 150, "
         "ALIQUOTA_RETENCAO_TRANSPORTE = 12, VALOR_ICMS_RETIDO_TRANSPORTE = 18, CFOP_TRANSPORTE = 5352, "
         "ID_CIDADE_FATO_GERADOR_TRANSPORTE = 995001, PLACA_VEICULO = 'ABC1D23', UF_VEICULO = 'MS', "
         "RNTC_VEICULO = '12345678', PLACA_REBOQUE = 'XYZ9K87', UF_REBOQUE = 'MS', MARCA_VOLUMES = 'NORVA', "
         "LACRE = 'L-0001' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2Venda)});
    const QStringList t = monta(erp::kTx2Venda);
    EXPECT_TRUE(contemEmOrdem(
        t, {{"vICMS_W04=216.00", "vICMSDeson_W04a=12.50", "vBCST_W05=0.00", "vST_W06=0.00", "vFCPST_W06a=1.25",
             "vFCPSTRet_W06b=0.00", "vProd_W07=1200.00"},
            {"vII_W11=7.00", "vIPI_W12=0.00", "vIPIDevol_W12a=2.00"},
            {"vNF_W16=1200.00", "vTotTrib_W16a=350.40", "vFCP_W04h=3.00", "modFrete_X02=0", "CNPJ_X04=77888999500127",
             "xNome_X06=TRANSPORTES RAPIDO LTDA", "IE_X07=281234567", "xEnder_X08=RUA DAS CARRETAS 10",
             "xMun_X09=CAMPO GRANDE", "UF_X10=MS", "vServ_X12=150.00", "vBCRet_X13=150.00", "pICMSRet_X14=12.00",
             "vICMSRet_X15=18.00", "CFOP_X16=5352", "cMunFG_X17=3509502", "placa_X19=ABC1D23", "UF_X20=MS",
             "RNTC_X21=12345678", "placa_X23=XYZ9K87", "UF_X24=MS", "qVol_X27=4", "esp_X28=CAIXAS",
             "marca_X29=NORVA", "pesoL_X31=80.000", "pesoB_X32=85.500", "nLacre_X34=L-0001"}}));
    // Order and presence in the text do not prove that the layout accepts the combination, so the
    // full set of fields is converted and validated too.
    const QByteArray xml = assinada(t.join("\r\n"));
    EXPECT_EQ(erros(xml), "") << xml.toStdString();
    EXPECT_TRUE(xml.contains("<veicTransp><placa>ABC1D23</placa><UF>MS</UF><RNTC>12345678</RNTC></veicTransp>"
                             "<reboque><placa>XYZ9K87</placa><UF>MS</UF></reboque>"));
    // A zero destination-state total is not sent; no monophasic item, no monophasic totals.
    for (const QString& l : t) {
        // This total is dropped at zero, whereas others such as vII_W11 appear as 0.00 in the
        // plain sale, so dropping zeros is not a general rule.
        EXPECT_FALSE(l.startsWith("vICMSUFDest_W04e=")) << qPrintable(l);
        EXPECT_FALSE(l.startsWith("qBCMono_W06b1=")) << qPrintable(l);
    }

    // The recipient is in another state: with the switch on, no vehicle or trailer.
    exec("UPDATE NORVA_VEN.PARAMETROS SET NAO_ENVIAR_TRANSP_OP_INTERMUN = 1 WHERE CODIGO_EMPRESA = 1");
    // The block that follows wants the volumes right after the transport's municipality, which
    // leaves no room for a vehicle or trailer line.
    const QStringList semVeiculo = monta(erp::kTx2Venda);
    EXPECT_TRUE(contemEmOrdem(semVeiculo, {{"cMunFG_X17=3509502", "qVol_X27=4"}}));
    // ... and in the issuer's own municipality, the vehicle again.
    exec("UPDATE NORVA_VEN.ENTIDADE SET ID_CIDADE = (SELECT ID_CIDADE FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1) "
         "WHERE ID_ENTIDADE = 995001");
    // The switch is still on here; only the recipient's city has changed, so it is the comparison
    // of the two municipalities that brings the vehicle back.
    EXPECT_TRUE(contemEmOrdem(monta(erp::kTx2Venda), {{"cMunFG_X17=3509502", "placa_X19=ABC1D23", "UF_X20=MS"}}));

    // A monophasic item: its totals, and no ICMS base.
    exec("UPDATE NORVA_NFE.ITEM_NOTA SET CST_ICMS = '002' WHERE ID_ITEM_NOTA = 9950011");
    // Only some of the monophasic totals are given. Once the note has such an item the whole run
    // is written, and those not set appear as 0.00. The retained value of 5 must land in
    // vICMSMonoRet_W06e and not in the similarly named vICMSMonoReten_W06d.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET QUANTIDADE_BC_MONO = 100, VALOR_ICMS_MONO = 112, "
         "VALOR_ICMS_MONO_RETIDO = 5 WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2Venda)});
    EXPECT_TRUE(contemEmOrdem(monta(erp::kTx2Venda),
                              {{"vBC_W03=0", "vICMS_W04=0"},
                               {"vFCPSTRet_W06b=0.00", "qBCMono_W06b1=100.00", "vICMSMono_W06c=112.00",
                                "qBCMonoReten_W06c1=0.00", "vICMSMonoReten_W06d=0.00", "qBCMonoRet_W06d1=0.00",
                                "vICMSMonoRet_W06e=5.00", "vProd_W07=1200.00"}}));
}

// The item's further tax fields reach the text where the item has them, and the note stays
// valid: retained ST with FCP and a customer's order; monophasic diesel; an import with its
// tax; an interstate sale to a consumer with the destination state's share; the simple
// regime's CSOSN with its credit.
// The base reduction belongs to the groups that have one (CST 20, 51, 70, 90, CSOSN 900): a CST
// 00 item whose reduction is stored as zero is written without it and stays valid.
TEST_F(Tx2, TheBaseReductionOnlyInTheGroupsThatHaveOne)
{
    // The stored code has three digits and the text carries the last two, so '020' becomes CST 20.
    // A reduction of zero is not null, so the rule that nulls write no line does not keep it out;
    // the CST has to.
    const struct {
        const char *cst, *reducao, *linha, *grupo;
    } casos[] = {
        {"000", "0", nullptr, "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>1200.00</vBC>"},
        {"020", "10", "pRedBC_N14=10.00", "<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>10.00</pRedBC>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cst);
        exec("UPDATE NORVA_NFE.ITEM_NOTA SET CST_ICMS = :1, ALIQUOTA_REDUCAO = :2 WHERE ID_ITEM_NOTA = 9950011",
             {data::Value(c.cst), data::Value(QString::fromLatin1(c.reducao).toDouble())});
        const QStringList t = monta(erp::kTx2Venda);
        // Expects the complete list of reduction lines, so both a missing and a repeated line
        // fail; for CST 00 the list must be empty.
        EXPECT_EQ(t.filter(QRegularExpression(QStringLiteral("^pRedBC_N14="))),
                  c.linha ? QStringList{QLatin1String(c.linha)} : QStringList());
        const QByteArray xml = assinada(t.join("\r\n"));
        // The expected fragment runs from the group's opening tag without a break, so for CST 00
        // the base must follow the modality directly, with no reduction between them.
        EXPECT_TRUE(xml.contains(c.grupo)) << xml.toStdString();
        EXPECT_EQ(erros(xml), "") << xml.toStdString();
    }
}

TEST_F(Tx2, TheItemsFurtherTaxFieldsAreWrittenWhereTheItemHasThem)
{
    // Joins a list of assignments into the update and binds the item's id. Columns not named keep
    // what an earlier call set, and several steps below build on that.
    const auto item = [this](int id, const char* set) {
        exec(std::string("UPDATE NORVA_NFE.ITEM_NOTA SET ") + set + " WHERE ID_ITEM_NOTA = :1", {data::Value(id)});
    };
    struct Caso {
        const char* nome;
        int nota;
        int item;
        const char* set;
        QStringList linhas;
    };
    // Cases on the same item add up. Monophasic diesel follows the retained ST case on item
    // 9950051 and so has to null the ST base and the FCP value left by it. The figures agree: 18%
    // of 6100 is 1098 and 2% is 122; 1000 at 1.12 is 1120; on 1200, the 11 points between 18% and
    // 7% give 132.
    const Caso casos[] = {
        {"retained ST, FCP, order, relief", erp::kTx2Combustivel, 9950051,
         "BASE_CALCULO_ST_RETIDO = 6100, ALIQUOTA_ST_RETIDO = 18, VALOR_ICMS_SUBSTITUTO = 0, VALOR_ICMS_ST_RETIDO = 1098, "
         "PEDIDO_CLIENTE = 'PC-9', ITEM_PEDIDO_CLIENTE = 3, VALOR_OUTRAS = 0, CODIGO_BENEFICIO = 'SP811111', "
         "VALOR_TOTAL_TRIBUTOS = 1500.5, PERCENTUAL_BIODIESEL = 14, CODIGO_BARRAS = 'ABC-123', INDICADOR_ESCALA = 'S', "
         "CEST = '0600500', "
         "BASE_CALCULO_FCP_ST_RETIDO = 6100, ALIQUOTA_FCP_ST_RETIDO = 2, VALOR_FCP_ST_RETIDO = 122",
         {"cBarra_I03a=ABC-123", "indEscala_I05d=S", "cBenef_I05f=SP811111", "xPED_I60=PC-9", "nItemPed_I61=3",
          "vBCSTRet_N26=6100.00", "pST_N26a=18.0000", "vICMSSubstituto_N26b=0.00", "vICMSSTRet_N27=1098.00",
          "vBCFCPSTRet_N27a=6100.00", "pFCPSTRet_N27b=2.0000", "vFCPSTRet_N27d=122.00", "vTotTrib_M02=1500.50",
          "cProdANP_LA02=820101034",
          "descANP_LA03=OLEO DIESEL B S10 - COMUM", "UFCons_LA06=SP", "pBio_LA17=14.0000"}},
        {"monophasic diesel", erp::kTx2Combustivel, 9950051,
         "CST_ICMS = '061', BASE_CALCULO_ST_RETIDO = NULL, VALOR_FCP_ST_RETIDO = NULL, QUANTIDADE_BC_MONO_RETIDO = 1000, "
         "ALIQUOTA_AD_REM_MONO_RETIDO = 1.12, VALOR_ICMS_MONO_RETIDO = 1120",
         {"orig_N11=0", "CST_N12=61", "qBCMonoRet_N43a=1000.0000", "adRemICMSRet_N44=1.1200", "vICMSMonoRet_N45=1120.00"}},
        {"import tax, FCP without its base under CST 00", erp::kTx2Venda, 9950011,
         "CFOP = 3102, BASE_CALCULO_II = 1200, DESPESAS_ADUANEIRAS = 30, VALOR_II = 144, VALOR_IOF = 0, "
         "VALOR_FCP = 12, BASE_CALCULO_FCP = 1200, ALIQUOTA_FCP = 1",
         {"pFCP_N17b=1.0000", "vFCP_N17c=12.00", "vBC_P02=1200.00", "vDespAdu_P03=30.00",
          "vII_P04=144.00", "vIOF_P05=0.00"}},
        {"interstate sale to a consumer", erp::kTx2Venda, 9950011,
         "BASE_CALCULO_UF_DEST = 1200, BASE_CALCULO_FCP_UF_DEST = 1200, ALIQUOTA_FCP_UF_DEST = 2, "
         "ALIQUOTA_ICMS_UF_DEST = 18, ALIQUOTA_INTERESTADUAL = 7, PERCENTUAL_PARTILHA = 100, VALOR_FCP_UF_DEST = 24, "
         "VALOR_ICMS_UF_DEST = 132, VALOR_ICMS_UF_REMET = 0",
         {"vBCUFDest_NA03=1200.00", "vBCFCPUfDest_NA04=1200.00", "pFCPUFDest_NA05=2.0000", "pICMSUFDest_NA07=18.0000",
          "pICMSInter_NA09=7.00", "pICMSInterPart_NA11=100.0000", "vFCPUFDest_NA13=24.00", "vICMSUFDest_NA15=132.00",
          "vICMSUFRemet_NA17=0.00"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        item(c.item, c.set);
        const QStringList t = monta(c.nota);
        // Each line must appear exactly once. Order is not compared here; the layout check below
        // covers what becomes of it in the XML.
        for (const QString& l : c.linhas) EXPECT_EQ(conta(t, l), 1) << qPrintable(l) << "\n" << qPrintable(t.join('\n'));
        const QByteArray xml = assinada(t.join("\r\n"));
        EXPECT_EQ(erros(xml), "") << xml.toStdString();
    }

    // The simple regime: CSOSN with the origin, no CST, and the credit.
    exec("UPDATE NORVA_FIS.EMPRESA SET REGIME_TRIBUTARIO = 1 WHERE CODIGO_EMPRESA = 1");
    // The credit is 2.5% of the item's 300.00, which is 7.50.
    item(9950041, "CSOSN = '101', ORIGEM = 0, ALIQUOTA_CREDITO_SN = 2.5, VALOR_CREDITO_SN = 7.5");
    const QStringList sn = monta(erp::kTx2Devolucao);
    EXPECT_TRUE(contemEmOrdem(sn, {{"orig_N11=0", "CSOSN_N12a=101", "CST_Q06=01"}, {"pCredSN_N29=2.5000",
                                                                                     "vCredICMSSN_N30=7.50"}}));
    // None of the normal regime's ICMS fields may appear beside a CSOSN. The prefixes include the
    // field's suffix and the equals sign, so CST_Q06, which belongs to PIS and is expected, does
    // not match.
    for (const QString& l : sn)
        for (const char* fora : {"CST_N12=", "modBC_N13=", "vBC_N15=", "vICMS_N17=", "vBCFCP_N17a="})
            EXPECT_FALSE(l.startsWith(fora)) << qPrintable(l);
    const QByteArray xml = assinada(sn.join("\r\n"));
    // The rate has four decimals in the text and two in the XML, so the converter formats it
    // again; compare each side with its own form.
    EXPECT_TRUE(xml.contains("<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.50</pCredSN>"
                             "<vCredICMSSN>7.50</vCredICMSSN></ICMSSN101>")) << xml.toStdString();
    EXPECT_EQ(erros(xml), "") << xml.toStdString();

    // CSOSN 900, "others": the item's own ICMS (modality, base, rate, value) beside the credit.
    item(9950041, "CSOSN = '900', MODALIDADE_ICMS = 3, ALIQUOTA_REDUCAO = NULL, BASE_CALCULO_ICMS = 300, "
                  "ALIQUOTA_ICMS = 12, VALOR_ICMS = 36");
    // The credit fields were not set again for CSOSN 900: they keep the values of the step before,
    // which is why 2.5000 and 7.50 are expected once more. The item's own ICMS is 12% of 300.00,
    // or 36.00.
    const QStringList sn900 = monta(erp::kTx2Devolucao);
    EXPECT_TRUE(contemEmOrdem(sn900, {{"orig_N11=0", "CSOSN_N12a=900", "modBC_N13=3", "vBC_N15=300.00", "pICMS_N16=12.00",
                                       "vICMS_N17=36.00"},
                                      {"pCredSN_N29=2.5000", "vCredICMSSN_N30=7.50"}}))
        << qPrintable(sn900.join('\n'));
    EXPECT_TRUE(sn900.filter(QRegularExpression(QStringLiteral("^CST_N12="))).isEmpty());
    const QByteArray xml900 = assinada(sn900.join("\r\n"));
    // With the reduction nulled, the base must follow the modality directly in the group.
    EXPECT_TRUE(xml900.contains("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>300.00</vBC>"))
        << xml900.toStdString();
    EXPECT_TRUE(xml900.contains("<vICMS>36.00</vICMS><pCredSN>2.50</pCredSN><vCredICMSSN>7.50</vCredICMSSN></ICMSSN900>"))
        << xml900.toStdString();
    EXPECT_EQ(erros(xml900), "") << xml900.toStdString();
}

// What the builder writes for each seeded note, converted and signed as the send does it, is
// valid against the published layout, alone and as one batch.
TEST_F(Tx2, EachSeededNoteConvertsAndSignsIntoAValidNFe)
{
    // Collects the five texts into one, so that the same notes can also be converted and signed
    // together.
    QString lote;
    QMap<int, QByteArray> xmls;
    for (int id : {erp::kTx2Venda, erp::kTx2VendaST, erp::kTx2Exportacao, erp::kTx2Devolucao, erp::kTx2Combustivel}) {
        SCOPED_TRACE(id);
        const QStringList tx2 = monta(id);
        // Stops the test, because an empty text would add nothing but a line break to the batch
        // and make the later counts misleading.
        ASSERT_FALSE(tx2.isEmpty());
        // The break at the end keeps one note's SALVAR and the next note's INCLUIR on separate
        // lines.
        lote += tx2.join("\r\n") + "\r\n";
        xmls[id] = assinada(tx2.join("\r\n"));
        EXPECT_EQ(erros(xmls[id]), "") << xmls[id].toStdString();
        EXPECT_EQ(xmls[id].count("<Signature "), 1);
    }
    // Signing the batch signs each note in it, so five signatures are expected rather than one
    // around the whole.
    const QByteArray todas = assinada(lote);
    EXPECT_EQ(todas.count("<Signature "), 5);
    EXPECT_EQ(erros(todas), "");

    // The groups each note is there for reach the XML.
    EXPECT_EQ(xmls[erp::kTx2Venda].count("<dup>"), 3);
    // The text has no line for tpIntegra, so this element is supplied by the conversion; the CNPJ
    // after it comes from the CNPJ_YA05 line.
    EXPECT_TRUE(xmls[erp::kTx2VendaST].contains("<card><tpIntegra>2</tpIntegra><CNPJ>01027058000191</CNPJ>"));
    EXPECT_TRUE(xmls[erp::kTx2VendaST].contains(
        "<infIntermed><CNPJ>66777888000136</CNPJ><idCadIntTran>LOJA-NORVA-01</idCadIntTran></infIntermed>"));
    // The group is called ExportInd in the text and exportInd in the XML, so the names of the two
    // forms are not interchangeable.
    EXPECT_TRUE(xmls[erp::kTx2Exportacao].contains("<detExport><nDraw>20260012345</nDraw><exportInd><nRE>261234567890</nRE>"));
    EXPECT_TRUE(xmls[erp::kTx2Exportacao].contains("<exporta><UFSaidaPais>SP</UFSaidaPais>"));
    EXPECT_TRUE(xmls[erp::kTx2Devolucao].contains("<NFref><refNFe>35261133444555000163550010000456781000045670</refNFe></NFref>"));
    // One element for each LA18 group of the fuel item.
    EXPECT_EQ(xmls[erp::kTx2Combustivel].count("<origComb>"), 2);
    EXPECT_TRUE(xmls[erp::kTx2Combustivel].contains("<comb><cProdANP>820101034</cProdANP>"));
}

}  // namespace
