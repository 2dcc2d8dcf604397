/*
 * Checks the printed DACTE from two sides: the page model that MontarDacte returns and the PDF
 * that TspdCTe exports, read back through pdftotext. Variants of the sample documents are made by
 * replacing pieces of their XML in memory, then rendered. The order of texts on a page shows that
 * a value stands with its caption, the PDF's text shows that nothing is lost or repeated across
 * pages, and the symbols are decoded from a rendered image. Refused input has to raise EFiscal and
 * leave no PDF behind.
 */
#include "Leitura.h"
#include "TransporteExemplo.h"

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/Dacte.h"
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

// The text of the whole PDF, or of one page when pagina is 1 or more. It is empty when pdftotext
// fails, which is why a test should assert on that before searching it.
QString textoPdf(const QString& pdf, int pagina = 0)
{
    // The options have to come before the file name; the final dash sends the text to standard
    // output, where runTool reads it.
    QStringList args;
    if (pagina > 0) args << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l") << QString::number(pagina);
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdf << QStringLiteral("-");
    // Runs of spaces and line breaks become one space, so a phrase the layout wrapped between two
    // words is still found by a plain contains().
    return runTool(QStringLiteral("pdftotext"), args).simplified();
}

// The text that follows a caption on the page (the value of a labelled field or box).
QString depoisDe(const report::Page& page, const QString& rotulo)
{
    // Relies on the value being the text listed right after its caption. The caption must match a
    // whole text, and only its first occurrence counts: where a caption is repeated, the later
    // values can't be reached this way. A missing caption, or one that ends the page, gives an
    // empty string.
    const QStringList t = page.texts();
    const qsizetype i = t.indexOf(rotulo);
    return i >= 0 && i + 1 < t.size() ? t[i + 1] : QString();
}

// Each test gets its own fixture object, so print settings changed on cte and files written to dir
// don't reach the next test; the folder is deleted with the object.
class DacteTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing sample is reported once
    // as such and not as a series of absent texts.
    void SetUp() override { ASSERT_FALSE(cteProc().isEmpty()) << "fixture cteProc.xml not found"; }
    QTemporaryDir dir;
    TspdCTe cte;
    QString path(const QString& name) const { return dir.filePath(name); }
};

// The list shows only that each text is somewhere in the PDF; which value belongs to which caption
// is checked afterwards on the page model.
TEST_F(DacteTest, PdfHoldsKeyProtocolPartiesCargoServiceAndTaxes)
{
    const QString pdf = path(kChaveCTe + QStringLiteral(".pdf"));
    cte.ExportarDACTEParaPDF(cteProc(), {}, 1, pdf);
    const QString texto = textoPdf(pdf);
    ASSERT_FALSE(texto.isEmpty());
    // The values are expected as printed, not as in the XML: dates as day/month/year, amounts with
    // a decimal comma, and weights and counts with four decimals.
    for (const QString& esperado : {
             QStringLiteral("DACTE"), FormatarChaveAcesso(kChaveCTe), kProtocoloCTe + QStringLiteral(" - 14/12/2026 08:21:02"),
             kTransportadora, QStringLiteral("11.222.333/0001-81"), QStringLiteral("RODOVIÁRIO"), QStringLiteral("000.004.567"),
             QStringLiteral("14/12/2026 08:20:15"),
             QStringLiteral("6352 - PRESTACAO DE SERVICO DE TRANSPORTE A ESTABELECIMENTO INDUSTRIAL"),
             QStringLiteral("RIBEIRAO PRETO - SP"), QStringLiteral("CAMPO GRANDE - MS"),
             // the five parties
             QStringLiteral("NUTRIFORTE RACOES E SUPLEMENTOS S/A"), QStringLiteral("FRIGORIFICO VALE DO APORE S/A"),
             QStringLiteral("ARMAZENS GERAIS MOGIANA LTDA"), QStringLiteral("ENTREPOSTO LOGISTICO SAO GABRIEL LTDA"),
             QStringLiteral("TOMADOR DO SERVIÇO - OUTROS"), QStringLiteral("COOPERATIVA DOS PECUARISTAS DO PANTANAL"),
             QStringLiteral("98.765.432/0001-10"), QStringLiteral("(67) 3321-4400"),
             // cargo
             QStringLiteral("RACAO BOVINA ENGORDA"), QStringLiteral("SACARIA 40KG"), QStringLiteral("132.450,80"),
             QStringLiteral("PESO BRUTO (KG)"), QStringLiteral("27.350,5000"), QStringLiteral("SACOS (UNIDADE)"),
             QStringLiteral("680,0000"),
             // service components and totals, ICMS
             QStringLiteral("4.850,00"), QStringLiteral("00 - TRIBUTAÇÃO NORMAL DO ICMS"), QStringLiteral("582,00"),
             QStringLiteral("12,00"),
             // documents carried, observations, modal, fisco
             kNFesDoCTe[0], kNFesDoCTe[1], QStringLiteral("1/4321"), QStringLiteral("ENTREGA AGENDADA COM O SR. ANTONIO."),
             QStringLiteral("PEDIDO: OC 77120"), QStringLiteral("RNTRC DA EMPRESA 45678912"),
             QStringLiteral("ICMS DEVIDO A UF DE INICIO DA PRESTACAO."), QStringLiteral("1/1")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // The reverse of the last check of this test: without it, a warning printed on every document
    // would go unnoticed.
    EXPECT_FALSE(texto.contains(QStringLiteral("SEM VALOR FISCAL")));
    // Each service component with its value beside it.
    const report::Document doc = MontarDacte(cteProc(), {});
    // The three components add up to the service total looked for above: 4.200,00 + 385,40 +
    // 264,60 = 4.850,00.
    for (const auto& [nome, valor] : {std::pair{"FRETE PESO", "4.200,00"}, {"PEDAGIO", "385,40"}, {"GRIS", "264,60"}})
        EXPECT_EQ(depoisDe(doc.pages.front(), QString::fromLatin1(nome)), QString::fromLatin1(valor)) << nome;

    QString homologacao = cteProc();
    // The search text takes in the tpCTe line that follows, so a tpAmb elsewhere, such as in the
    // protocol, is left alone. It also depends on the line break and the eight spaces of
    // cteProc.xml: if the sample is reindented nothing is replaced, and the expectation below
    // fails.
    homologacao.replace(QStringLiteral("<tpAmb>1</tpAmb>\n        <tpCTe>"), QStringLiteral("<tpAmb>2</tpAmb>\n        <tpCTe>"));
    const QString teste = path(QStringLiteral("homologacao.pdf"));
    cte.ExportarDACTEParaPDF(homologacao, {}, 1, teste);
    EXPECT_TRUE(textoPdf(teste).contains(QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")));
}

// Reads the symbols from the rendered image, so size, quiet zone and position count as well as
// content. Exactly one of each kind may be in the top quarter of the page.
TEST_F(DacteTest, BarCodeDecodesToTheKeyAndQrCodeToTheConsultationAddress)
{
    const report::Document doc = MontarDacte(cteProc(), {});
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.format.orientation(), report::Orientation::Portrait);
    const CodigosDoTopo codigos = codigosDoTopo(doc.pages.front(), doc.format);
    // Asserted, not just expected, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(codigos.barras.size(), 1);
    EXPECT_EQ(codigos.barras.front(), kChaveCTe);
    const QStringList& qr = codigos.qr;
    ASSERT_EQ(qr.size(), 1);
    EXPECT_EQ(qr.front(), QStringLiteral("https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?chCTe=%1&tpAmb=1").arg(kChaveCTe));
}

// The sample names its taker in toma4, with the party's own data. Here toma3 replaces it, which
// holds only a code pointing to a party already in the document: 0 sender, 1 dispatcher, 2
// receiver, 3 addressee.
TEST_F(DacteTest, TakerOfToma3IsThePartyItNames)
{
    const struct { const char* toma; const char* papel; const char* nome; } casos[] = {
        {"0", "REMETENTE", "NUTRIFORTE RACOES E SUPLEMENTOS S/A"},
        {"1", "EXPEDIDOR", "ARMAZENS GERAIS MOGIANA LTDA"},
        {"2", "RECEBEDOR", "ENTREPOSTO LOGISTICO SAO GABRIEL LTDA"},
        {"3", "DESTINATÁRIO", "FRIGORIFICO VALE DO APORE S/A"},
    };
    for (const auto& c : casos) {
        QString xml = cteProc();
        // The dot has to match line breaks too, since the toma4 element may span several lines.
        xml.replace(QRegularExpression(QStringLiteral("<toma4>.*</toma4>"), QRegularExpression::DotMatchesEverythingOption),
                    QStringLiteral("<toma3><toma>%1</toma></toma3>").arg(QString::fromLatin1(c.toma)));
        const report::Document doc = MontarDacte(xml, {});
        const QString rotulo = QStringLiteral("TOMADOR DO SERVIÇO - ") + QString::fromUtf8(c.papel);
        EXPECT_EQ(depoisDe(doc.pages.front(), rotulo), QString::fromUtf8(c.nome)) << c.toma;
        // That name belongs to the toma4 just removed, so finding it would mean that the XML was
        // not changed or that the taker came from elsewhere.
        EXPECT_FALSE(doc.pages.front().texts().contains(QStringLiteral("COOPERATIVA DOS PECUARISTAS DO PANTANAL"))) << c.toma;
    }
}

TEST_F(DacteTest, DocumentsThatDoNotFitContinueOnFurtherPagesInOrder)
{
    // Far more than the first page holds. cteComNFes puts these keys in place of the sample's two.
    const int n = 120;
    const report::Document doc = MontarDacte(cteComNFes(n), {});
    ASSERT_GE(doc.pageCount(), 2);
    // Gathers the keys page by page in drawing order. The CT-e's own key starts differently and is
    // not collected. Comparing the count first, then each position, catches a key lost, repeated
    // or moved at a page break.
    QStringList chaves;
    for (const report::Page& p : doc.pages)
        for (const QString& t : p.texts())
            if (t.startsWith(QStringLiteral("3526129876543200011055001"))) chaves << t;
    ASSERT_EQ(chaves.size(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(chaves[i], chaveNumero(i + 1)) << i;
    const QStringList ultima = doc.pages.back().texts();
    // Both markers take the same number, so a document of three pages must end with 3/3.
    EXPECT_TRUE(ultima.contains(QStringLiteral("%1/%1").arg(doc.pageCount())));
    EXPECT_TRUE(ultima.contains(QStringLiteral("DOCUMENTOS ORIGINÁRIOS (CONTINUAÇÃO)")));
    // A continuation page has to carry the document's key too, so that a loose sheet can be
    // matched to its CT-e.
    EXPECT_TRUE(ultima.contains(FormatarChaveAcesso(kChaveCTe)));
}

// Caption and value of a field on the DACTE.
struct Campo {
    // Both texts are UTF-8 literals and have to be read with fromUtf8; fromLatin1 would garble the
    // accented captions.
    const char* rotulo;
    const char* valor;
};

// Each case swaps the road group of the sample for another modal's and expects that modal's
// captions and values in its place, still on one page.
TEST_F(DacteTest, OtherModalsDrawTheirOwnFieldsInTheModalArea)
{
    // Codes are expected as words: uniAP 1 prints as KG and 3 as LITROS, direc S as SUL, tpNav 0
    // as INTERIOR. Repeated groups are joined in one field, as the two peri are with a semicolon.
    // Amounts get the decimal comma (1850.75 becomes 1.850,75), but the quantities of dangerous
    // goods stay as in the XML (80.000).
    const struct {
        const char* codigo;
        const char* nome;
        // Replaces the whole rodo element, so it has to be a complete group with its own outer
        // tag.
        const char* grupo;
        std::vector<Campo> campos;
    } casos[] = {
        {"02", "AÉREO",
         "<aereo><nMinu>000123456</nMinu><nOCA>12345678901</nOCA><dPrevAereo>2026-12-16</dPrevAereo>"
         "<natCarga><xDime>120X80X60</xDime><cInfManu>01</cInfManu><cInfManu>06</cInfManu></natCarga>"
         "<tarifa><CL>G</CL><cTar>GCR01</cTar><vTar>1850.75</vTar></tarifa><peri><nONU>1845</nONU><qTotEmb>4 CAIXAS</qTotEmb>"
         "<infTotAP><qTotProd>80.000</qTotProd><uniAP>1</uniAP></infTotAP></peri><peri><nONU>3373</nONU><qTotEmb>1 CAIXA"
         "</qTotEmb><infTotAP><qTotProd>2.5</qTotProd><uniAP>3</uniAP></infTotAP></peri></aereo>",
         {{"NÚMERO OPERACIONAL DO CONHECIMENTO AÉREO", "12345678901"},
          {"NÚMERO DA MINUTA", "000123456"},
          {"DATA PREVISTA DA ENTREGA", "16/12/2026"},
          {"CLASSE DA TARIFA", "G - TARIFA GERAL"},
          {"CÓDIGO DA TARIFA", "GCR01"},
          {"VALOR DA TARIFA", "1.850,75"},
          {"DIMENSÕES (CM)", "120X80X60"},
          {"INFORMAÇÕES DE MANUSEIO", "01, 06"},
          {"PRODUTOS PERIGOSOS (NÚMERO ONU, EMBALAGENS E QUANTIDADE TOTAL)",
           "ONU 1845: 4 CAIXAS, 80.000 KG; ONU 3373: 1 CAIXA, 2.5 LITROS"}}},
        {"03", "AQUAVIÁRIO",
         "<aquav><vPrest>4850.00</vPrest><vAFRMM>1212.50</vAFRMM><xNavio>EMPURRADOR RIO PARAGUAI</xNavio>"
         "<balsa><xBalsa>BALSA PANTANAL 1</xBalsa></balsa><balsa><xBalsa>BALSA PANTANAL 2</xBalsa></balsa>"
         "<nViag>2026044</nViag><direc>S</direc><irin>PP1234</irin>"
         "<detCont><nCont>MSCU1234565</nCont><lacre><nLacre>LC-77</nLacre></lacre><lacre><nLacre>LC-78</nLacre></lacre>"
         "<infDoc><infNF><serie>1</serie><nDoc>4471</nDoc></infNF><infNFe><chave>35261233444555000172550010000007101000000011"
         "</chave></infNFe></infDoc></detCont><detCont><nCont>TGHU7654321</nCont></detCont><tpNav>0</tpNav></aquav>",
         {{"VALOR DA PRESTAÇÃO BASE DE CÁLCULO DO AFRMM", "4.850,00"},
          {"VALOR DO AFRMM", "1.212,50"},
          {"TIPO DE NAVEGAÇÃO", "INTERIOR"},
          {"DIREÇÃO", "SUL"},
          {"IDENTIFICAÇÃO DO NAVIO / REBOCADOR", "EMPURRADOR RIO PARAGUAI"},
          {"IRIN DO NAVIO", "PP1234"},
          {"NÚMERO DA VIAGEM", "2026044"},
          {"IDENTIFICAÇÃO DAS BALSAS", "BALSA PANTANAL 1, BALSA PANTANAL 2"},
          {"IDENTIFICAÇÃO DOS CONTÊINERES, SEUS LACRES E DOCUMENTOS",
           "MSCU1234565 (LACRES LC-77, LC-78) DOCUMENTOS: NF-e 35261233444555000172550010000007101000000011, NF 1/4471; "
           "TGHU7654321"}}},
        {"04", "FERROVIÁRIO",
         "<ferrov><tpTraf>1</tpTraf><trafMut><respFat>1</respFat><ferrEmi>2</ferrEmi><vFrete>3120.00</vFrete>"
         "<chCTeFerroOrigem>35261299888777000166570010000011111000000015</chCTeFerroOrigem>"
         "<ferroEnv><CNPJ>99888777000166</CNPJ><IE>110042490114</IE><xNome>FERROVIA NORTE SUL S/A</xNome></ferroEnv>"
         "</trafMut><fluxo>F-2026-0815</fluxo></ferrov>",
         {{"TIPO DE TRÁFEGO", "MÚTUO"},
          {"FLUXO FERROVIÁRIO", "F-2026-0815"},
          {"RESPONSÁVEL PELO FATURAMENTO", "FERROVIA DE ORIGEM"},
          {"FERROVIA EMITENTE", "FERROVIA DE DESTINO"},
          {"VALOR DO FRETE DO TRÁFEGO MÚTUO", "3.120,00"},
          {"CHAVE DO CT-E DA FERROVIA DE ORIGEM", "3526 1299 8887 7700 0166 5700 1000 0011 1110 0000 0015"},
          {"FERROVIAS ENVOLVIDAS", "FERROVIA NORTE SUL S/A (99.888.777/0001-66)"}}},
        {"05", "DUTOVIÁRIO", "<duto><vTar>0.125000</vTar><dIni>2026-12-14</dIni><dFim>2026-12-20</dFim></duto>",
         {{"VALOR DA TARIFA", "0,125000"},
          {"DATA DE INÍCIO DA PRESTAÇÃO", "14/12/2026"},
          {"DATA PREVISTA DE FIM DA PRESTAÇÃO", "20/12/2026"}}},
        {"06", "MULTIMODAL",
         "<multimodal><COTM>COTM-0042/2026</COTM><indNegociavel>1</indNegociavel><seg><infSeg><xSeg>SEGURADORA "
         "PANTANAL</xSeg><CNPJ>33444555000133</CNPJ></infSeg><nApol>AP-7788</nApol><nAver>AV-001</nAver></seg></multimodal>",
         {{"CERTIFICADO DO OPERADOR MULTIMODAL (COTM)", "COTM-0042/2026"},
          {"INDICADOR NEGOCIÁVEL", "NEGOCIÁVEL"},
          {"SEGURADORA", "SEGURADORA PANTANAL - 33.444.555/0001-33"},
          {"APÓLICE", "AP-7788"},
          {"AVERBAÇÃO", "AV-001"}}},
    };
    // Every case goes through both routes: first the page model, for the place of each value, then
    // the exported PDF, for the text a reader can extract.
    for (const auto& c : casos) {
        const QString xml = cteDoModal(QString::fromLatin1(c.codigo), QString::fromUtf8(c.grupo));
        const report::Document doc = MontarDacte(xml, {});
        ASSERT_EQ(doc.pageCount(), 1) << c.codigo;
        const report::Page& page = doc.pages.front();
        const QString nome = QString::fromUtf8(c.nome);
        EXPECT_EQ(depoisDe(page, QStringLiteral("MODAL")), nome) << c.codigo;
        EXPECT_TRUE(page.texts().contains(QStringLiteral("INFORMAÇÕES ESPECÍFICAS DO MODAL ") + nome)) << c.codigo;
        // This caption belongs to the road modal; finding it would mean that the road's fields
        // were still drawn beside the new ones.
        EXPECT_FALSE(page.texts().contains(QStringLiteral("RNTRC DA EMPRESA"))) << c.codigo;
        // Guards the long joined fields above all, since a list that outgrows its box would still
        // be found as text.
        const QStringList fora = foraDaCaixa(doc);
        EXPECT_TRUE(fora.isEmpty()) << c.codigo << ": " << fora.join(QLatin1Char('|')).toStdString();
        for (const Campo& f : c.campos)
            EXPECT_EQ(depoisDe(page, QString::fromUtf8(f.rotulo)), QString::fromUtf8(f.valor)) << c.codigo << " " << f.rotulo;

        // One file per case, such as modal02.pdf, so an export never reads back the text of the
        // case before it.
        const QString pdf = path(QStringLiteral("modal%1.pdf").arg(QString::fromLatin1(c.codigo)));
        cte.ExportarDACTEParaPDF(xml, {}, 1, pdf);
        const QString texto = textoPdf(pdf);
        for (const Campo& f : c.campos)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(f.valor))) << c.codigo << " " << f.valor << "\n" << texto.toStdString();
    }
}

// The containers' field has two ways to cope with a long list. With 20 containers its row grows
// and the document stays on one page; with 300 the field only refers to the observations, which
// hold the list and run on to a second page.
TEST_F(DacteTest, ManyContainersMakeATallerRowOrGoOnWithTheObservations)
{
    const struct {
        int n;
        const char* campo;   // what the containers' field shows; empty: the list itself
        int paginas;
    } casos[] = {{20, "", 1}, {300, "VER OBSERVAÇÕES", 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.n);
        QString conteineres;
        // Container and seal take the same zero-padded number: i = 1 gives MSCU0000001 with seal
        // L0000001. The fixed seven digits are what the pattern further down looks for.
        for (int i = 1; i <= c.n; ++i)
            conteineres += QStringLiteral("<detCont><nCont>MSCU%1</nCont><lacre><nLacre>L%1</nLacre></lacre></detCont>")
                               .arg(i, 7, 10, QLatin1Char('0'));
        const QString xml = cteDoModal(QStringLiteral("03"),
                                       QStringLiteral("<aquav><vPrest>4850.00</vPrest><vAFRMM>1212.50</vAFRMM><xNavio>"
                                                      "EMPURRADOR RIO PARAGUAI</xNavio><direc>S</direc><irin>PP1234</irin>%1"
                                                      "</aquav>")
                                           .arg(conteineres));
        const report::Document doc = MontarDacte(xml, {});
        ASSERT_EQ(doc.pageCount(), c.paginas);
        const QStringList fora = foraDaCaixa(doc);
        EXPECT_TRUE(fora.isEmpty()) << fora.join(QLatin1Char('|')).toStdString();
        const QString campo = depoisDe(doc.pages.front(), QStringLiteral("IDENTIFICAÇÃO DOS CONTÊINERES, SEUS LACRES E DOCUMENTOS"));
        if (*c.campo)
            EXPECT_EQ(campo, QString::fromUtf8(c.campo));
        else
            EXPECT_TRUE(campo.startsWith(QStringLiteral("MSCU0000001 (LACRES L0000001)"))) << campo.toStdString();
        // Every container once, in order, whichever box holds them.
        const QString pdf = path(QStringLiteral("conteineres.pdf"));
        cte.ExportarDACTEParaPDF(xml, {}, 1, pdf);
        const QString texto = textoPdf(pdf);
        // (a container's seals may fall on the next page)
        static const QRegularExpression conteiner(QStringLiteral("MSCU(\\d{7})"));
        // Only container numbers are collected, since the seals lack the MSCU prefix. Getting
        // exactly 1 to n shows that no container was dropped at the page break, and that none was
        // printed both in the field and in the observations.
        QList<int> lidos;
        for (auto it = conteiner.globalMatch(texto); it.hasNext();) lidos << it.next().captured(1).toInt();
        ASSERT_EQ(lidos.size(), c.n);
        for (int i = 0; i < c.n; ++i) ASSERT_EQ(lidos[i], i + 1);
        // The documents carried keep their place above the modal block.
        EXPECT_EQ(depoisDe(doc.pages.front(), QStringLiteral("NF-E")), kNFesDoCTe[0]);
    }
}

// MontarDacte and the export take this document through the same calls as a CT-e; the layout has
// to follow from the XML alone.
TEST_F(DacteTest, CteOsShowsItsTakerServiceValuesRoadFieldsAndKey)
{
    // SetUp checks only cteProc.xml, so this sample needs its own check.
    ASSERT_FALSE(cteOSProc().isEmpty()) << "fixture cteOSProc.xml not found";
    const report::Document doc = MontarDacte(cteOSProc(), {});
    ASSERT_EQ(doc.pageCount(), 1);
    const report::Page& page = doc.pages.front();
    // The components add up to the total: 5.900,00 + 400,00 = 6.300,00. The amount to receive,
    // 6.150,00, is a separate value, so the two can't be mistaken for each other.
    const struct { const char* rotulo; const char* valor; } campos[] = {
        {"MODELO", "67"},
        {"NÚMERO", "000.000.123"},
        {"TIPO DO SERVIÇO", "TRANSPORTE DE PESSOAS"},
        {"PROTOCOLO DE AUTORIZAÇÃO DE USO", "135260009870001 - 15/12/2026 07:41:09"},
        {"TOMADOR DO SERVIÇO", "COOPERATIVA DOS PECUARISTAS DO PANTANAL"},
        {"QUANTIDADE", "42,0000"},
        {"DESCRIÇÃO DO SERVIÇO PRESTADO", "FRETAMENTO EVENTUAL DE ONIBUS PARA A FEIRA AGROPECUARIA"},
        {"PERCURSO DO VEÍCULO", "SP > MG > MS"},
        {"FRETAMENTO", "5.900,00"},
        {"PEDAGIO", "400,00"},
        {"VALOR TOTAL DO SERVIÇO", "6.300,00"},
        {"VALOR A RECEBER", "6.150,00"},
        {"VALOR DO ICMS", "756,00"},
        {"TERMO DE AUTORIZAÇÃO DE FRETAMENTO", "123456789012"},
        {"PLACA DO VEÍCULO", "ONI8B42"},
        {"RENAVAM", "00987654321"},
        {"TIPO DE FRETAMENTO", "EVENTUAL"},
        {"DATA E HORA DA VIAGEM", "16/12/2026 06:00:00"},
        {"DOC", "EMISSÃO 10/12/2026 - VALOR 6.300,00"},
    };
    for (const auto& c : campos)
        EXPECT_EQ(depoisDe(page, QString::fromUtf8(c.rotulo)), QString::fromUtf8(c.valor)) << c.rotulo;
    const QStringList fora = foraDaCaixa(doc);
    EXPECT_TRUE(fora.isEmpty()) << fora.join(QLatin1Char('|')).toStdString();
    const QStringList textos = page.texts();
    EXPECT_TRUE(textos.contains(QStringLiteral("DACTE OS")));
    EXPECT_TRUE(textos.contains(QStringLiteral("DOCUMENTOS REFERENCIADOS")));
    // A service: no receipt stub, no sender or addressee.
    EXPECT_FALSE(textos.contains(QStringLiteral("REMETENTE")));
    // Matches by prefix because the stub's declaration is a whole sentence, while the other absent
    // texts are complete captions.
    EXPECT_FALSE(std::any_of(textos.begin(), textos.end(), [](const QString& t) { return t.startsWith(QStringLiteral("DECLARO")); }));

    const QString pdf = path(kChaveCTeOS + QStringLiteral(".pdf"));
    cte.ExportarDACTEParaPDF(cteOSProc(), {}, 1, pdf);
    const QString texto = textoPdf(pdf);
    for (const QString& esperado :
         {FormatarChaveAcesso(kChaveCTeOS), QStringLiteral("COOPERATIVA DOS PECUARISTAS DO PANTANAL"),
          QStringLiteral("44.555.666/0001-99"), QStringLiteral("6.300,00"), QStringLiteral("6.150,00"),
          QStringLiteral("EMBARQUE AS 06:00 NO PATIO DA COOPERATIVA."), QStringLiteral("2/5521")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();

    const CodigosDoTopo codigos = codigosDoTopo(page, doc.format);
    ASSERT_EQ(codigos.barras.size(), 1);
    EXPECT_EQ(codigos.barras.front(), kChaveCTeOS);
    const QStringList& qr = codigos.qr;
    ASSERT_EQ(qr.size(), 1);
    // Looks only for the key parameter, not for the whole address as the CT-e's test does.
    EXPECT_TRUE(qr.front().contains(QStringLiteral("chCTe=") + kChaveCTeOS));

    QString denegado = cteOSProc();
    denegado.replace(QStringLiteral("<cStat>100</cStat>"), QStringLiteral("<cStat>110</cStat>"));
    // The message has to name the CT-e OS and quote the refused status, so the caller can tell
    // which kind of document was rejected and why.
    const auto erro = erroFiscal([&] { MontarDacte(denegado, {}); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_TRUE(erro->contains(QStringLiteral("O CT-e OS não está autorizado (110"))) << erro->toStdString();
}

// Adds two policies and a substitution to the sample, then removes one at a time to show that each
// block appears only when its group is in the XML.
TEST_F(DacteTest, CteOsShowsItsInsuranceAndTheCTeOsItSubstitutes)
{
    const QString substituido = QStringLiteral("35261211222333000181670010000001221123456784");
    QString xml = cteOSProc();
    xml.replace(QStringLiteral("<infModal versaoModal=\"4.00\">"),
                QStringLiteral("<seg><respSeg>4</respSeg><xSeg>SEGURADORA CENTRAL</xSeg><nApol>AP-9902</nApol></seg>"
                               "<seg><respSeg>5</respSeg><xSeg>PROTECAO VIAGEM SEGUROS</xSeg><nApol>PV-118</nApol></seg>"
                               "<infModal versaoModal=\"4.00\">"));
    // A copy taken between the two edits: it has the insurance but not yet the substitution, and
    // serves for the comparison at the end.
    const QString segurado = xml;
    // The type is changed along with the group added below; it is what the page prints as
    // SUBSTITUTO.
    xml.replace(QStringLiteral("<tpCTe>0</tpCTe>"), QStringLiteral("<tpCTe>3</tpCTe>"));
    xml.replace(QStringLiteral("</infModal>"),
                QStringLiteral("</infModal><infCteSub><chCte>") + substituido + "</chCte><indAlteraToma>1</indAlteraToma></infCteSub>");
    const report::Document doc = MontarDacte(xml, {});
    ASSERT_EQ(doc.pageCount(), 1);
    const report::Page& page = doc.pages.front();
    // These captions of the insurance occur once per policy and depoisDe stops at the first, so
    // only the first policy is checked here: respSeg 4 gives EMITENTE DO CT-E OS.
    const struct { const char* rotulo; QString valor; } campos[] = {
        {"RESPONSÁVEL PELO SEGURO", QStringLiteral("EMITENTE DO CT-E OS")},
        {"NOME DA SEGURADORA", QStringLiteral("SEGURADORA CENTRAL")},
        {"NÚMERO DA APÓLICE", QStringLiteral("AP-9902")},
        {"CHAVE DE ACESSO DO CT-E OS SUBSTITUÍDO", FormatarChaveAcesso(substituido)},
        {"ALTERAÇÃO DO TOMADOR", QStringLiteral("SIM")},
        {"TIPO DO CT-E", QStringLiteral("SUBSTITUTO")},
    };
    for (const auto& c : campos) EXPECT_EQ(depoisDe(page, QString::fromUtf8(c.rotulo)), c.valor) << c.rotulo;
    const QStringList fora = foraDaCaixa(doc);
    EXPECT_TRUE(fora.isEmpty()) << fora.join(QLatin1Char('|')).toStdString();

    // Both policies and the substituted key reach the PDF's text.
    const QString pdf = path(QStringLiteral("os-substituto.pdf"));
    cte.ExportarDACTEParaPDF(xml, {}, 1, pdf);
    const QString texto = textoPdf(pdf);
    // The second policy's responsible is the taker: its value beside the taker's own heading.
    EXPECT_EQ(page.texts().count(QStringLiteral("TOMADOR DO SERVIÇO")), 2);
    // The second policy is looked for in the PDF, where its position among equal captions doesn't
    // matter.
    for (const QString& esperado : {QStringLiteral("PROTECAO VIAGEM SEGUROS"),
                                    QStringLiteral("PV-118"), QStringLiteral("AP-9902"), FormatarChaveAcesso(substituido)})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();

    // A CT-e OS that substitutes nothing has no such block; one without insurance none either.
    const QStringList normal = MontarDacte(segurado, {}).pages.front().texts();
    // The three combinations are now covered: both blocks above, insurance alone here, and neither
    // in the untouched sample.
    EXPECT_FALSE(normal.contains(QStringLiteral("INFORMAÇÕES DO CT-E OS SUBSTITUÍDO")));
    EXPECT_TRUE(normal.contains(QStringLiteral("INFORMAÇÕES DO SEGURO")));
    EXPECT_FALSE(MontarDacte(cteOSProc(), {}).pages.front().texts().contains(QStringLiteral("INFORMAÇÕES DO SEGURO")));
}

TEST_F(DacteTest, LongObservationsContinueWholeOnFurtherPages)
{
    // Each word is 15 characters long and followed by a space except the last, so 700 of them make
    // a text of 11199 characters.
    const int n = 700;
    // The second case makes documents and observations both overflow, so that the two
    // continuations have to share pages.
    const struct { const char* caso; QString xml; } casos[] = {
        {"observations alone", cteProc()},
        {"after 120 documents", cteComNFes(120)},
        {"CT-e OS", cteOSProc()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString xml = comObservacaoLonga(c.xml, QStringLiteral("xObs"), n);
        // An empty result means that the sample has no xObs element to lengthen, and the checks
        // below would test nothing.
        ASSERT_FALSE(xml.isEmpty());
        const QString pdf = path(QStringLiteral("obs.pdf"));
        cte.ExportarDACTEParaPDF(xml, {}, 1, pdf);
        const QString texto = textoPdf(pdf);
        // The title matters only on pages where the list of documents continues; on others that
        // check does nothing. A failed ASSERT inside the helper ends the helper alone, so the
        // check after it still runs.
        verificarObservacoesContinuadas(texto, MontarDacte(xml, {}), n, QStringLiteral("DOCUMENTOS ORIGINÁRIOS (CONTINUAÇÃO)"));
        // The text after the observations is still there.
        if (c.xml.contains(QStringLiteral("OC 77120"))) EXPECT_TRUE(texto.contains(QStringLiteral("PEDIDO: OC 77120")));
    }
}

TEST_F(DacteTest, LogoOfThePrintSettingsIsDrawnAndAMissingOneIsAnError)
{
    // The starting point for the count below. It holds although the page has a bar code and a QR
    // code, so those are not drawn as picture items.
    EXPECT_EQ(imagens(MontarDacte(cteProc(), {}).pages.front()), 0);
    QImage logo(80, 80, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(path(QStringLiteral("logo.png"))));
    cte.DacteSettings.LogotipoEmitente = path(QStringLiteral("logo.png"));
    EXPECT_EQ(imagens(MontarDacte(cteProc(), cte.DacteSettings).pages.front()), 1);

    // A logo that can't be found has to stop the export with its file name in the message, and
    // leave no PDF without the logo for the caller to pick up.
    cte.DacteSettings.LogotipoEmitente = path(QStringLiteral("sem-logo.png"));
    const auto erro = erroFiscal([&] { cte.ExportarDACTEParaPDF(cteProc(), {}, 1, path(QStringLiteral("x.pdf"))); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_TRUE(erro->contains(QStringLiteral("sem-logo.png"))) << erro->toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.pdf"))));
}

// Each case spoils one thing in the XML and expects the message for that thing, so the order of
// the checks matters as well as their result.
TEST_F(DacteTest, XmlOfACteNotAuthorisedIsRefusedWithItsReason)
{
    QString semProt = cteProc();
    // The pattern starts without the closing bracket of the tag because protCTe carries
    // attributes.
    semProt.replace(QRegularExpression(QStringLiteral("<protCTe.*</protCTe>"), QRegularExpression::DotMatchesEverythingOption),
                    QString());
    QString denegado = cteProc();
    denegado.replace(QStringLiteral("<cStat>100</cStat>"), QStringLiteral("<cStat>110</cStat>"));
    // Still 44 digits, so it gets past the check of the key's form and fails only because it
    // differs from the key of the CT-e. The short key below has to be reported as invalid instead.
    QString outraChave = cteProc();
    outraChave.replace(QStringLiteral("<chCTe>") + kChaveCTe,
                       QStringLiteral("<chCTe>35261211222333000181570010000099991123456780"));
    QString chaveCurta = cteProc();
    chaveCurta.replace(QStringLiteral("<chCTe>") + kChaveCTe, QStringLiteral("<chCTe>3526"));
    const struct { const char* caso; QString xml; const char* mensagem; } casos[] = {
        {"no protocol", semProt, "protocolo de autorização (protCTe)"},
        {"denied", denegado, "O CT-e não está autorizado (110"},
        {"protocol of another CT-e", outraChave, "não é deste CT-e"},
        {"bad key", chaveCurta, "Chave de acesso inválida"},
        {"not XML", QStringLiteral("<cteProc><CTe>"), "O XML do CT-e não pôde ser lido"},
        {"an NF-e", QStringLiteral("<nfeProc/>"), "cteProc"},
    };
    // All cases write to the same path. As none may create the file, one left by an earlier case
    // would make the later ones fail too.
    for (const auto& c : casos) {
        const QString pdf = path(QStringLiteral("r.pdf"));
        const auto erro = erroFiscal([&] { cte.ExportarDACTEParaPDF(c.xml, {}, 1, pdf); });
        ASSERT_TRUE(erro.has_value()) << c.caso;
        EXPECT_TRUE(erro->contains(QString::fromUtf8(c.mensagem))) << c.caso << ": " << erro->toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.caso;
    }
    // Status 150 counts as authorised just as 100 does; a check for 100 alone would refuse valid
    // documents.
    QString foraDePrazo = cteProc();
    foraDePrazo.replace(QStringLiteral("<cStat>100</cStat>"), QStringLiteral("<cStat>150</cStat>"));
    EXPECT_EQ(MontarDacte(foraDePrazo, {}).pageCount(), 1);
}

// Failures from the printer, the folder and the arguments all have to arrive as EFiscal, never as
// a silent return.
TEST_F(DacteTest, PrintAndExportFailuresReachTheCallerAndPreviewShowsThePages)
{
    const auto erro = erroFiscal([&] { cte.ImprimirDACTE(cteProc(), {}, QStringLiteral("Impressora-Inexistente-CTe")); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_TRUE(erro->contains(QStringLiteral("Impressora-Inexistente-CTe"))) << erro->toStdString();
    // The folder does not exist and must not be taken for success. The next call has a valid path
    // and fails only because of the 2 it passes in place of 1.
    EXPECT_THROW(cte.ExportarDACTEParaPDF(cteProc(), {}, 1, path(QStringLiteral("sem/pasta/d.pdf"))), EFiscal);
    EXPECT_THROW(cte.ExportarDACTEParaPDF(cteProc(), {}, 2, path(QStringLiteral("d.pdf"))), EFiscal);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("d.pdf"))));

    // previewDe answers the dialog itself, so no window waits for a user. When no preview window
    // is shown the page count stays at -1, which fails the check on the number of pages.
    const PreviewMostrado preview = previewDe([&] { cte.VisualizarDACTE(cteComNFes(120)); });
    EXPECT_GE(preview.paginas, 2);
    EXPECT_TRUE(preview.titulo.contains(kChaveCTe));
}

}  // namespace
