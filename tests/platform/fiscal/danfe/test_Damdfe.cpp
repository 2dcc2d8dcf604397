/*
 * Tests the printed form of the MDF-e from two sides. ExportarMDFe writes a PDF that pdftotext
 * reads back, which shows what a reader of the file gets. MontarDamdfe returns the page model,
 * whose texts, images and codes can be examined without a file. XML variants are made from the
 * mdfeProc fixture by text replacement or by helpers, so their expected values depend on the data
 * in that fixture. The fixture class gives each test a fresh temporary folder and a fresh
 * TspdMDFe, so a setting changed in one test does not reach the next.
 */
#include "Leitura.h"
#include "TransporteExemplo.h"

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/Damdfe.h"
#include "platform/fiscal/Danfe.h"
#include "platform/report/PageRenderer.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using namespace danfe_test;
namespace report = platform::report;

namespace {

// Built from the same key constant as the bar code check. The decoded QR text is compared with it
// whole, so the environment parameter at the end matters as much as the key.
const QString kQrCodeMDFe =
    QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=%1&tpAmb=1").arg(kChaveMDFe);

// The text that follows a caption on the page (the value of a labelled field).
QString depoisDe(const report::Page& page, const QString& rotulo)
{
    // Relies on drawing order: a field's caption must be added to the page directly before its
    // value. The match is on the whole text, not a part of it, and the first occurrence wins.
    const QStringList t = page.texts();
    const qsizetype i = t.indexOf(rotulo);
    // A caption that is missing, or that is the last text on the page, gives a null string, which
    // fails the comparison with any non-empty expected value.
    return i >= 0 && i + 1 < t.size() ? t[i + 1] : QString();
}

QString textoPdf(const QString& pdf)
{
    // The final "-" sends the text to standard output. simplified() then turns column gaps and
    // line breaks into single spaces, so one expected string can span several columns or even
    // neighbouring rows.
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
        .simplified();
}

class DamdfeTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a fixture that cannot be
    // read is reported once here and not as a series of missing texts.
    void SetUp() override { ASSERT_FALSE(mdfeProc().isEmpty()) << "fixture mdfeProc.xml not found"; }
    // Created anew for each test and deleted with its contents when the test object is destroyed.
    QTemporaryDir dir;
    TspdMDFe mdfe;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(DamdfeTest, PdfHoldsKeyProtocolIssuerRoadModalTotalsAndDocumentsByTown)
{
    const QString pdf = path(kChaveMDFe + QStringLiteral(".pdf"));
    mdfe.ExportarMDFe(mdfeProc(), pdf);
    const QString texto =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                              QStringLiteral("-")})
            .simplified();
    ASSERT_FALSE(texto.isEmpty());
    // Strings that cover several columns also pin the column order: the totals row must read 1
    // CT-e, 2 NF-e, 0 MDF-e, then weight and value, with the weight keeping its four decimals as
    // 28.410,7500.
    for (const QString& esperado : {
             QStringLiteral("DAMDFE - Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"),
             FormatarChaveAcesso(kChaveMDFe), kProtocoloMDFe + QStringLiteral(" - 14/12/2026 09:06:12"), kTransportadora,
             QStringLiteral("CNPJ: 11.222.333/0001-81"), QStringLiteral("58 1 000.000.089 1/1 14/12/2026 09:05:40 SP MS"),
             QStringLiteral("MODAL RODOVIÁRIO DE CARGA"),
             // totals: CT-e, NF-e, MDF-e, weight, value
             QStringLiteral("1 2 0 28.410,7500 187.320,45"), QStringLiteral("PESO TOTAL (KG)"),
             // vehicles with their RNTRC, drivers, toll voucher, CIOT, route
             QStringLiteral("BRA2E19 SP 45678912"), QStringLiteral("RIO4F21 SP 45678912"),
             QStringLiteral("123.456.789-09 JOSE APARECIDO DA SILVA"), QStringLiteral("987.654.321-00 MARCOS VINICIUS PEREIRA"),
             QStringLiteral("VP2026-3310"), QStringLiteral("385,40"), QStringLiteral("123456789012"),
             QStringLiteral("SP > MG > MS"), QStringLiteral("APÓLICE APL-558877"),
             // additional data
             QStringLiteral("MOTORISTA COM EPI. CARGA LONADA."), QStringLiteral("LACRES: LC-00981"),
             QStringLiteral("AJUSTE SINIEF 21/10."),
             // the keys under their unloading town
             QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO: CAMPO GRANDE (5002704) CT-e ") + FormatarChaveAcesso(kChaveCTe) +
                 QStringLiteral(" NF-e ") + FormatarChaveAcesso(kNFesDoCTe[0]),
             QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO: DOURADOS (5003702) NF-e ") + FormatarChaveAcesso(kNFeDourados)})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("SEM VALOR FISCAL")));

    QString homologacao = mdfeProc();
    // The pattern includes the line break and the eight spaces before tpEmit, so only the tpAmb
    // placed right before that element changes. Reindenting the XML fixture would stop the match,
    // and the expectation below would fail.
    homologacao.replace(QStringLiteral("<tpAmb>1</tpAmb>\n        <tpEmit>"), QStringLiteral("<tpAmb>2</tpAmb>\n        <tpEmit>"));
    EXPECT_TRUE(MontarDamdfe(homologacao, {}).pages.front().texts().contains(
        QStringLiteral("MDF-E EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")));
}

TEST_F(DamdfeTest, BarCodeDecodesToTheKeyAndQrCodeToQrCodMDFe)
{
    const report::Document doc = MontarDamdfe(mdfeProc(), {});
    ASSERT_EQ(doc.pageCount(), 1);
    // The codes are read back from the page, so this covers the drawn symbols and not just the
    // strings handed to the drawing code. Exactly one of each kind must be found.
    const CodigosDoTopo codigos = codigosDoTopo(doc.pages.front(), doc.format);
    ASSERT_EQ(codigos.barras.size(), 1);
    EXPECT_EQ(codigos.barras.front(), kChaveMDFe);
    const QStringList& qr = codigos.qr;
    ASSERT_EQ(qr.size(), 1);
    EXPECT_EQ(qr.front(), kQrCodeMDFe);
}

TEST_F(DamdfeTest, KeysThatDoNotFitContinueOnFurtherPagesUnderTheirTown)
{
    // Chosen to overflow one page: two towns with 80 keys each, numbered 1 to 80 for the first and
    // 81 to 160 for Dourados.
    const int porMunicipio = 80;
    const report::Document doc = MontarDamdfe(mdfeComNFes(porMunicipio), {});
    ASSERT_GE(doc.pageCount(), 2);
    QStringList linhas;
    // Walking pages and then texts keeps the drawing order, so an index in linhas can stand for a
    // position in the document.
    for (const report::Page& p : doc.pages)
        for (const QString& t : p.texts())
            if (t.startsWith(QStringLiteral("NF-e ")) || t.startsWith(QStringLiteral("CT-e ")) ||
                t.startsWith(QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO")))
                linhas << t;
    // Every key once, in order, the towns' headings before their own keys.
    const int douradosEm = int(linhas.indexOf(QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO: DOURADOS (5003702)")));
    // Zero is refused as well as -1, because the first town's lines have to come before this
    // heading. indexOf takes the first occurrence, which matters since a heading can be repeated
    // on a continuation page.
    ASSERT_GT(douradosEm, 0);
    int k = 0;
    for (int i = 1; i <= 2 * porMunicipio; ++i) {
        // Two spaces follow "NF-e" here because the page's own text is compared. The PDF checks
        // see a single space, since simplified() has collapsed the gap.
        const QString chave = QStringLiteral("NF-e  ") + FormatarChaveAcesso(chaveNumero(i));
        const int em = int(linhas.indexOf(chave));
        ASSERT_GE(em, 0) << i;
        EXPECT_EQ(linhas.count(chave), 1) << i;
        // k holds the previous key's position, so positions must strictly rise. Starting from 0
        // also means that key 1 cannot be the very first line: a heading has to precede it.
        EXPECT_GT(em, k) << i;
        // Compares two conditions in one check: key 80 must lie before the Dourados heading and
        // key 81 after it.
        EXPECT_EQ(em > douradosEm, i > porMunicipio) << i;
        k = em;
    }
    const QStringList ultima = doc.pages.back().texts();
    // Both %1 markers take the same number, so a three-page document must show "3/3" on its last
    // page.
    EXPECT_TRUE(ultima.contains(QStringLiteral("%1/%1").arg(doc.pageCount())));
    EXPECT_TRUE(ultima.contains(QStringLiteral("DOCUMENTOS VINCULADOS (CONTINUAÇÃO)")));
    // A continuation page names its town before its first key.
    for (std::size_t i = 1; i < doc.pages.size(); ++i) {
        QString primeira;
        for (const QString& t : doc.pages[i].texts())
            if (t.startsWith(QStringLiteral("NF-e ")) || t.startsWith(QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO"))) {
                primeira = t;
                break;
            }
        // If a page has neither a key nor a heading, primeira stays null and this fails too, so
        // each further page must carry linked documents.
        EXPECT_TRUE(primeira.startsWith(QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO"))) << i << " " << primeira.toStdString();
    }
    // The last page must also repeat the manifest's own key, not only those of the linked
    // documents.
    EXPECT_TRUE(ultima.contains(FormatarChaveAcesso(kChaveMDFe)));
}

TEST_F(DamdfeTest, AirWaterAndRailDrawTheirOwnBlockInPlaceOfTheRoadOne)
{
    struct Campo { const char* rotulo; const char* valor; };
    // Each case gives the modal code, the block's title, the XML group to insert, and what must be
    // printed. The values also show the formatting: 2026-12-15 becomes 15/12/2026, 60.000 becomes
    // 60,000, and the train's release time loses its -03:00 offset without being shifted. With
    // three wagons, two share the first row and the third starts a new one.
    const struct {
        const char* codigo;
        const char* titulo;
        const char* grupo;
        std::vector<Campo> campos;
        std::vector<const char*> linhas;   // table rows as pdftotext -layout reads them
    } casos[] = {
        {"2", "MODAL AÉREO DE CARGA",
         "<aereo><nac>PR</nac><matr>GUJ</matr><nVoo>LA3391</nVoo><cAerEmb>SBRP</cAerEmb><cAerDes>SBCG</cAerDes>"
         "<dVoo>2026-12-15</dVoo></aereo>",
         {{"MARCA DE NACIONALIDADE", "PR"}, {"MARCA DE MATRÍCULA", "GUJ"}, {"NÚMERO DO VOO", "LA3391"},
          {"AERÓDROMO DE EMBARQUE", "SBRP"}, {"AERÓDROMO DE DESTINO", "SBCG"}, {"DATA DO VOO", "15/12/2026"}},
         {}},
        {"3", "MODAL AQUAVIÁRIO DE CARGA",
         "<aquav><irin>PP1234</irin><tpEmb>07</tpEmb><cEmbar>EMB-99</cEmbar><xEmbar>EMPURRADOR RIO PARAGUAI</xEmbar>"
         "<nViag>2026044</nViag><cPrtEmb>BRCGR</cPrtEmb><cPrtDest>BRCMG</cPrtDest>"
         "<infTermCarreg><cTermCarreg>TC0001</cTermCarreg><xTermCarreg>TERMINAL PORTO GERAL</xTermCarreg></infTermCarreg>"
         "<infTermDescarreg><cTermDescarreg>TD0002</cTermDescarreg><xTermDescarreg>TERMINAL LADARIO</xTermDescarreg>"
         "</infTermDescarreg><infEmbComb><cEmbComb>B01</cEmbComb><xBalsa>BALSA PANTANAL 1</xBalsa></infEmbComb>"
         "<infEmbComb><cEmbComb>B02</cEmbComb><xBalsa>BALSA PANTANAL 2</xBalsa></infEmbComb></aquav>",
         {{"IRIN DA EMBARCAÇÃO", "PP1234"}, {"TIPO DE EMBARCAÇÃO", "07"}, {"CÓDIGO DA EMBARCAÇÃO", "EMB-99"},
          {"NOME DA EMBARCAÇÃO", "EMPURRADOR RIO PARAGUAI"}, {"NÚMERO DA VIAGEM", "2026044"},
          {"PORTO DE EMBARQUE", "BRCGR"}, {"PORTO DE DESTINO", "BRCMG"}},
         {"TC0001 TERMINAL PORTO GERAL TD0002 TERMINAL LADARIO", "B01 BALSA PANTANAL 1 B02 BALSA PANTANAL 2"}},
        {"4", "MODAL FERROVIÁRIO DE CARGA",
         "<ferrov><trem><xPref>PMS0815</xPref><dhTrem>2026-12-15T05:30:00-03:00</dhTrem><xOri>ARARAQUARA</xOri>"
         "<xDest>CAMPO GRANDE</xDest><qVag>3</qVag></trem>"
         "<vag><pesoBC>60.000</pesoBC><pesoR>62.100</pesoR><tpVag>HFE</tpVag><serie>HFE</serie><nVag>1234561</nVag>"
         "<nSeq>1</nSeq><TU>58.000</TU></vag>"
         "<vag><pesoBC>61.000</pesoBC><pesoR>62.200</pesoR><tpVag>HFE</tpVag><serie>HFE</serie><nVag>1234562</nVag>"
         "<nSeq>2</nSeq><TU>58.500</TU></vag>"
         "<vag><pesoBC>59.000</pesoBC><pesoR>62.300</pesoR><tpVag>GDT</tpVag><serie>GDT</serie><nVag>7654321</nVag>"
         "<nSeq>3</nSeq><TU>57.000</TU></vag></ferrov>",
         {{"PREFIXO DO TREM", "PMS0815"}, {"DATA E HORA DE LIBERAÇÃO DO TREM", "15/12/2026 05:30:00"},
          {"ORIGEM DO TREM", "ARARAQUARA"}, {"DESTINO DO TREM", "CAMPO GRANDE"}, {"QTD. DE VAGÕES", "3"}},
         {"HFE 1234561 HFE 1 60,000 62,100 58,000 HFE 1234562 HFE 2 61,000 62,200 58,500",
          "GDT 7654321 GDT 3 59,000 62,300 57,000"}},
    };
    for (const auto& c : casos) {
        // The codes are plain ASCII, while the group, captions and values go through fromUtf8
        // because the literals contain accented letters.
        const QString xml = mdfeDoModal(QString::fromLatin1(c.codigo), QString::fromUtf8(c.grupo));
        const report::Document doc = MontarDamdfe(xml, {});
        ASSERT_EQ(doc.pageCount(), 1) << c.codigo;
        const report::Page& page = doc.pages.front();
        const QStringList textos = page.texts();
        EXPECT_TRUE(textos.contains(QString::fromUtf8(c.titulo))) << c.codigo;
        const QStringList fora = foraDaCaixa(doc);
        EXPECT_TRUE(fora.isEmpty()) << c.codigo << ": " << fora.join(QLatin1Char('|')).toStdString();
        for (const Campo& f : c.campos)
            EXPECT_EQ(depoisDe(page, QString::fromUtf8(f.rotulo)), QString::fromUtf8(f.valor)) << c.codigo << " " << f.rotulo;
        // No road block, and what every modal has is still there.
        EXPECT_FALSE(textos.contains(QStringLiteral("VEÍCULOS"))) << c.codigo;
        EXPECT_FALSE(textos.contains(QStringLiteral("CIOT"))) << c.codigo;
        EXPECT_EQ(depoisDe(page, QStringLiteral("PERCURSO (UF)")), QStringLiteral("SP > MG > MS")) << c.codigo;
        EXPECT_EQ(depoisDe(page, QStringLiteral("MUNICÍPIOS DE CARREGAMENTO")), QStringLiteral("RIBEIRAO PRETO")) << c.codigo;

        // The modal code is part of the name, so each case writes and reads its own file.
        const QString pdf = path(QStringLiteral("modal%1.pdf").arg(QString::fromLatin1(c.codigo)));
        mdfe.ExportarMDFe(xml, pdf);
        const QString texto = textoPdf(pdf);
        for (const char* linha : c.linhas)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(linha))) << c.codigo << " " << linha << "\n" << texto.toStdString();
        EXPECT_TRUE(texto.contains(FormatarChaveAcesso(kNFeDourados))) << c.codigo;
    }
}

TEST_F(DamdfeTest, WagonsOfALongTrainContinueOnFurtherPagesBeforeTheDocuments)
{
    // Enough wagons to need a second page, as the page count check further down requires.
    const int n = 150;
    QString vagoes;
    // Numbers are padded to seven digits, 1 becoming 0000001, to suit the pattern that reads them
    // back. tpVag is left out, so HFE comes only from serie and each wagon yields one match.
    for (int i = 1; i <= n; ++i)
        vagoes += QStringLiteral("<vag><pesoBC>60.000</pesoBC><pesoR>62.100</pesoR><serie>HFE</serie><nVag>%1</nVag>"
                                 "<nSeq>%2</nSeq><TU>58.000</TU></vag>")
                      .arg(i, 7, 10, QLatin1Char('0'))
                      .arg(i);
    const QString trem = mdfeDoModal(QStringLiteral("4"),
                                     QStringLiteral("<ferrov><trem><xPref>PMS0815</xPref><xOri>ARARAQUARA</xOri>"
                                                    "<xDest>CAMPO GRANDE</xDest><qVag>%1</qVag></trem>%2</ferrov>")
                                         .arg(n)
                                         .arg(vagoes));
    // The second case lengthens the observations, so the wagons must still break correctly when
    // that box takes up more of the page.
    const struct { const char* caso; QString xml; } casos[] = {
        {"short observations", trem},
        {"observations filling their box", comObservacaoLonga(trem, QStringLiteral("infCpl"), 200)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString pdf = path(QStringLiteral("trem.pdf"));
        mdfe.ExportarMDFe(c.xml, pdf);
        // Read row by row, two wagons a row: 1 2, 3 4 ... each once, in the order of the XML.
        QList<int> lidos;
        static const QRegularExpression vagao(QStringLiteral("HFE (\\d{7})"));
        for (auto it = vagao.globalMatch(textoPdf(pdf)); it.hasNext();) lidos << it.next().captured(1).toInt();
        // Must be fatal, because the loop below indexes lidos up to n - 1. Together the two checks
        // rule out lost, repeated and reordered wagons: position 0 must read 1 and position 149
        // must read 150.
        ASSERT_EQ(lidos.size(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(lidos[i], i + 1) << i;
        const report::Document doc = MontarDamdfe(c.xml, {});
        ASSERT_GE(doc.pageCount(), 2);
        EXPECT_TRUE(doc.pages[1].texts().contains(QStringLiteral("VAGÕES (CONTINUAÇÃO)")));
        EXPECT_TRUE(foraDaCaixa(doc).isEmpty());
        // Nothing is drawn below the page's foot, and the documents are all there after the wagons.
        for (const report::Page& p : doc.pages)
            for (const auto& item : p.items)
                if (const auto* t = std::get_if<report::TextItem>(&item))
                    EXPECT_LE(t->rect.bottom(), 292.5) << t->text().toStdString();
        // The pages are joined so that a key counts wherever the page breaks happen to fall.
        QString todos;
        for (const report::Page& p : doc.pages) todos += p.texts().join(QLatin1Char('\n'));
        for (const QString& chave : {kChaveCTe, kNFesDoCTe[0], kNFeDourados})
            EXPECT_TRUE(todos.contains(FormatarChaveAcesso(chave))) << chave.toStdString();
    }
}

TEST_F(DamdfeTest, LongObservationsContinueWholeAfterTheDocuments)
{
    const int n = 900;
    // The text must continue both when it is what overflows the page and when 160 keys, 80 in each
    // of two towns, have already forced further pages.
    const struct { const char* caso; QString xml; } casos[] = {
        {"observations alone", mdfeProc()},
        {"after 160 keys", mdfeComNFes(80)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString xml = comObservacaoLonga(c.xml, QStringLiteral("infCpl"), n);
        ASSERT_FALSE(xml.isEmpty());
        const QString pdf = path(QStringLiteral("obs.pdf"));
        mdfe.ExportarMDFe(xml, pdf);
        const QString texto = textoPdf(pdf);
        // The helper gets both views of the same XML, the text extracted from the PDF and the page
        // model, plus the heading used for continued documents.
        verificarObservacoesContinuadas(texto, MontarDamdfe(xml, {}), n, QStringLiteral("DOCUMENTOS VINCULADOS (CONTINUAÇÃO)"));
        // The seals and the fisco's text come after the complement, still whole.
        EXPECT_TRUE(texto.contains(QStringLiteral("LACRES: LC-00981")));
        EXPECT_TRUE(texto.contains(QStringLiteral("AJUSTE SINIEF 21/10.")));
    }
}

TEST_F(DamdfeTest, LogoIsDrawnAndRefusalsNameTheirCause)
{
    // The baseline without a logo is zero images, so the single image counted below can only be
    // the logo.
    EXPECT_EQ(imagens(MontarDamdfe(mdfeProc(), {}).pages.front()), 0);
    QImage logo(90, 60, QImage::Format_RGB32);
    logo.fill(Qt::darkRed);
    ASSERT_TRUE(logo.save(path(QStringLiteral("logo.png"))));
    mdfe.DAMDFESettings.LogotipoEmitente = path(QStringLiteral("logo.png"));
    EXPECT_EQ(imagens(MontarDamdfe(mdfeProc(), mdfe.DAMDFESettings).pages.front()), 1);
    // Cleared so that the exports below depend on the XML alone.
    mdfe.DAMDFESettings.LogotipoEmitente.clear();

    QString semProt = mdfeProc();
    // The dot must match line breaks because the element can span several lines. The pattern
    // leaves the opening tag unclosed so that attributes in it are accepted.
    semProt.replace(QRegularExpression(QStringLiteral("<protMDFe.*</protMDFe>"), QRegularExpression::DotMatchesEverythingOption),
                    QString());
    QString rejeitado = mdfeProc();
    rejeitado.replace(QStringLiteral("<cStat>100</cStat>"), QStringLiteral("<cStat>150</cStat>"));
    QString outraChave = mdfeProc();
    // Only the key inside the chMDFe element changes. The QR code address keeps the original key,
    // as it holds chMDFe as a parameter and not as a tag.
    outraChave.replace(QStringLiteral("<chMDFe>") + kChaveMDFe,
                       QStringLiteral("<chMDFe>35261211222333000181580010000000991876543210"));
    QString semQr = mdfeProc();
    semQr.replace(QRegularExpression(QStringLiteral("<infMDFeSupl>.*</infMDFeSupl>"),
                                     QRegularExpression::DotMatchesEverythingOption),
                  QString());
    // mensagem is a fragment that tells one cause from another. Text that is not XML must fail as
    // unreadable, while a CT-e, which is readable, must be refused by naming the expected
    // mdfeProc.
    const struct { const char* caso; QString xml; const char* mensagem; } casos[] = {
        {"no protocol", semProt, "protocolo de autorização (protMDFe)"},
        {"status other than 100", rejeitado, "O MDF-e não está autorizado (150"},
        {"protocol of another MDF-e", outraChave, "não é deste MDF-e"},
        {"no QR code", semQr, "qrCodMDFe"},
        {"not XML", QStringLiteral("mdfeProc"), "O XML do MDF-e não pôde ser lido"},
        {"a CT-e", cteProc(), "mdfeProc"},
    };
    for (const auto& c : casos) {
        const QString pdf = path(QStringLiteral("r.pdf"));
        const auto erro = erroFiscal([&] { mdfe.ExportarMDFe(c.xml, pdf); });
        ASSERT_TRUE(erro.has_value()) << c.caso;
        EXPECT_TRUE(erro->contains(QString::fromUtf8(c.mensagem))) << c.caso << ": " << erro->toStdString();
        // A refusal must leave no file behind. The cases share one path, so a leftover would also
        // make the later cases fail.
        EXPECT_FALSE(QFile::exists(pdf)) << c.caso;
    }
}

TEST_F(DamdfeTest, PrintAndExportFailuresReachTheCallerAndPreviewShowsThePages)
{
    // The printer's name has to appear in the message, so the user can tell which one was not
    // found.
    const auto erro = erroFiscal([&] { mdfe.ImprimirMDFe(mdfeProc(), {}, QStringLiteral("Impressora-Inexistente-MDFe")); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_TRUE(erro->contains(QStringLiteral("Impressora-Inexistente-MDFe"))) << erro->toStdString();
    // Two distinct bad targets: a folder that does not exist, and a name made only of a space.
    EXPECT_THROW(mdfe.ExportarMDFe(mdfeProc(), path(QStringLiteral("sem/pasta/m.pdf"))), EFiscal);
    EXPECT_THROW(mdfe.ExportarMDFe(mdfeProc(), QStringLiteral(" ")), EFiscal);

    // previewDe runs the call and reports what was shown, so the page count and the key in the
    // title can be checked afterwards.
    const PreviewMostrado preview = previewDe([&] { mdfe.VisualizarMDFe(mdfeProc()); });
    EXPECT_EQ(preview.paginas, 1);
    EXPECT_TRUE(preview.titulo.contains(kChaveMDFe));
}

}  // namespace
