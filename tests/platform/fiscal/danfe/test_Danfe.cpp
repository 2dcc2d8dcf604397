/*
 * Exercises the DANFE of sample NF-e notes at two levels. Tests of the caller's view go through
 * TspdNFe and read the exported PDF back with pdftotext, while tests of placement and content call
 * MontarDanfe and inspect the drawn items of the document, or decode its painted bar code. Most
 * inputs are the sample XML from nfeProc with one fragment replaced, so those tests depend on the
 * exact spelling of that sample. Smaller checks cover the Code 128 widths and the state
 * registration masks directly. The fixture gives the tests a component and a temporary directory.
 */
#include "Leitura.h"
#include "NFeProcExemplo.h"

#include "platform/fiscal/Code128.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/Danfe.h"
#include "platform/fiscal/DocumentoAuxiliar.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/PreviewHooks.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ReportViewer.h"

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using namespace danfe_test;
namespace report = platform::report;

namespace {

// Returns the text of the whole file with its line breaks as pdftotext wrote them, so callers
// apply simplified() before they search for phrases that may wrap.
QString pdfText(const QString& path)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
}

// The text of one page with every run of white space made one space.
QString pdfPageText(const QString& path, int page)
{
    // -f and -l get the same number, which limits the output to that page. The two-page test also
    // asks for page 3 and counts on empty text there.
    const QString n = QString::number(page);
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-enc"),
                                                 QStringLiteral("UTF-8"), path, QStringLiteral("-")})
        .simplified();
}

// GoogleTest builds a new fixture for each test, so a logo path set in DanfeSettings or a file
// written to dir does not reach the next test. The directory is deleted with the fixture.
class DanfeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TspdNFe nfe;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(DanfeTest, ExportedPdfHoldsKeyProtocolPartiesAndEveryItemOverTwoPages)
{
    const QString pdf = path(kChave + QStringLiteral(".pdf"));
    nfe.ExportarDanfe(QStringLiteral("1"), nfeProc(), 0, pdf, 1, QStringLiteral("Danfe/retrato.rtm"));
    ASSERT_TRUE(QFile::exists(pdf));

    const QString texto = pdfText(pdf).simplified();
    ASSERT_FALSE(texto.isEmpty());
    EXPECT_TRUE(texto.contains(FormatarChaveAcesso(kChave))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(kProtocolo + QStringLiteral(" - 10/12/2026 14:33:41")));
    EXPECT_TRUE(texto.contains(kEmitente));
    EXPECT_TRUE(texto.contains(kDestinatario));
    EXPECT_TRUE(texto.contains(QStringLiteral("VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS")));
    EXPECT_TRUE(texto.contains(QStringLiteral("98.765.432/0001-10")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Nº 000.001.234")));
    EXPECT_TRUE(texto.contains(QStringLiteral("TRANSPORTES RIO FEIO LTDA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("PEDIDO 88231.")));

    // Reading the pages apart shows where a text landed, which the joined text above cannot tell.
    const QString p1 = pdfPageText(pdf, 1), p2 = pdfPageText(pdf, 2);
    EXPECT_TRUE(pdfPageText(pdf, 3).isEmpty());
    EXPECT_TRUE(p1.contains(QStringLiteral("FOLHA 1/2")));
    EXPECT_TRUE(p2.contains(QStringLiteral("FOLHA 2/2")));
    // The header with the key repeats on the continuation page; the parties do not.
    EXPECT_TRUE(p2.contains(FormatarChaveAcesso(kChave)));
    EXPECT_FALSE(p2.contains(kDestinatario));
    int naPrimeira = 0, naSegunda = 0;
    for (const ItemExemplo& it : kItens) {
        const QString descricao = QString::fromLatin1(it.descricao);
        // An item lost, or with its description cut by the page break, counts 0 and one printed on
        // both pages counts 2; both fail.
        const int vezes = int(p1.count(descricao) + p2.count(descricao));
        EXPECT_EQ(vezes, 1) << it.descricao;
        naPrimeira += int(p1.contains(descricao));
        naSegunda += int(p2.contains(descricao));
    }
    // Without these two checks the count above would also pass with all the items on a single
    // page.
    EXPECT_GT(naPrimeira, 0);
    EXPECT_GT(naSegunda, 0);
    // Items stay in order: the first page holds a head of the list.
    EXPECT_TRUE(p1.contains(QString::fromLatin1(kItens[0].descricao)));
    EXPECT_TRUE(p2.contains(QString::fromLatin1(kItens[kNumItens - 1].descricao)));
    EXPECT_TRUE(texto.contains(QStringLiteral("3.940,00")));   // 40 x 98,50 in Brazilian form
}

TEST_F(DanfeTest, BarCodeOfEveryPageDecodesToTheAccessKey)
{
    const report::Document doc = MontarDanfe(nfeProc(), {});
    // The loop below would pass on a document without pages, so the count is fixed first.
    ASSERT_EQ(doc.pageCount(), 2);
    for (const report::Page& page : doc.pages) {
        const QImage img = report::renderPageImage(page, doc.format, 300);
        // Only the top third of the page is searched, so this also ties the bar code to the
        // header: one drawn lower down gives an empty list and stops the test before front().
        const QStringList codes = decode(img.copy(0, 0, img.width(), img.height() / 3), zbar::ZBAR_CODE128);
        ASSERT_EQ(codes.size(), 1);
        EXPECT_EQ(codes.front(), kChave);
    }
}

TEST(Code128, SetCWithItsCheckSymbol)
{
    // Start C 105, then 12 and 34: (105 + 12 * 1 + 34 * 2) mod 103 = 82.
    EXPECT_EQ(Code128CheckSymbol({12, 34}), 82);
    // "1234" becomes the pairs 12 and 34. With the start and check symbols that makes four symbols
    // of six widths, and the stop has seven: 24 + 7 = 31.
    const QVector<int> barras = Code128C(QStringLiteral("1234"));
    ASSERT_EQ(barras.size(), 6 * 4 + 7);
    // The widths must add up to 11 modules for each of the four symbols and 13 for the stop: 44 +
    // 13 = 57.
    int modulos = 0;
    for (int w : barras) modulos += w;
    EXPECT_EQ(modulos, 11 * 4 + 13);
    // Symbol 82 ("121241") just before the stop.
    EXPECT_EQ(barras.mid(18, 6), (QVector<int>{1, 2, 1, 2, 4, 1}));
    // Refused are no digits, an odd count, a letter, and two full-width digits. The last pair
    // would pass QChar::isDigit, so the check has to be for ASCII digits; fromUtf8 is needed to
    // read them as two characters.
    for (const char* bad : {"", "123", "12a4", "１２"})
        EXPECT_THROW(Code128C(QString::fromUtf8(bad)), EFiscal) << bad;
}

TEST_F(DanfeTest, LogoOfThePrintSettingsIsDrawnAndAMissingOneIsAnError)
{
    const report::Document semLogo = MontarDanfe(nfeProc(3), {});
    // Counts the image items of a page. The result of 0 without a logo shows that the bar code is
    // not drawn as an image, so the single image found later can only be the logo.
    auto imagens = [](const report::Page& p) {
        return std::count_if(p.items.begin(), p.items.end(),
                             [](const report::DrawItem& i) { return std::holds_alternative<report::ImageItem>(i); });
    };
    EXPECT_EQ(imagens(semLogo.pages.front()), 0);

    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(path(QStringLiteral("logo.png"))));
    nfe.DanfeSettings.LogotipoEmitente = path(QStringLiteral("logo.png"));
    const QString pdf = path(QStringLiteral("logo.pdf"));
    // This export only has to succeed with the logo set; the image itself is counted in the
    // document built from the same settings.
    nfe.ExportarDanfe(QStringLiteral("1"), nfeProc(3), 0, pdf, 1, {});
    const report::Document comLogo = MontarDanfe(nfeProc(3), nfe.DanfeSettings);
    ASSERT_EQ(comLogo.pageCount(), 1);
    EXPECT_EQ(imagens(comLogo.pages.front()), 1);

    nfe.DanfeSettings.LogotipoEmitente = path(QStringLiteral("nao-existe.png"));
    try {
        nfe.ExportarDanfe(QStringLiteral("1"), nfeProc(3), 0, path(QStringLiteral("x.pdf")), 1, {});
        // FAIL leaves the test at once, unlike ADD_FAILURE, so the file check below is reached
        // only after the expected error.
        FAIL() << "no error";
    } catch (const EFiscal& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nao-existe.png"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.pdf"))));
}

TEST_F(DanfeTest, FiftyItemsContinueOnFurtherPagesInOrder)
{
    const report::Document doc = MontarDanfe(nfeProc(50), {});
    ASSERT_GE(doc.pageCount(), 2);
    // Item codes are picked out by their form, such as AB1234-7, and collected in page and drawing
    // order. The number after the hyphen is the item's position, which makes a lost, repeated or
    // misplaced item visible.
    QStringList codigos;
    for (const report::Page& p : doc.pages)
        for (const QString& t : p.texts())
            if (QRegularExpression(QStringLiteral("^[A-Z]{2}\\d{4}-\\d+$")).match(t).hasMatch()) codigos << t;
    ASSERT_EQ(codigos.size(), 50);
    // The hyphen belongs to the compared ending: without it, a code ending in -11 would pass for
    // item 1.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(codigos[i].endsWith(QStringLiteral("-%1").arg(i + 1))) << i;
    // arg() replaces both %1 markers, so three pages give "FOLHA 3/3".
    const QString ultima = QStringLiteral("FOLHA %1/%1").arg(doc.pageCount());
    EXPECT_TRUE(doc.pages.back().texts().contains(ultima));
}

TEST_F(DanfeTest, LongAdditionalDataContinuesOnAPageOfItsOwn)
{
    // One entry a line, so that none is split by the page break.
    QStringList linhas;
    // The number is padded to three digits, giving LOTE 001 up to LOTE 100.
    for (int i = 1; i <= 100; ++i) linhas << QStringLiteral("LOTE %1 VALIDADE 12/2027 FABRICACAO PROPRIA.").arg(i, 3, 10, QLatin1Char('0'));
    QString xml = nfeProc(3);
    // The new lines go in front of the sample's own text, so finding "PEDIDO 88231." afterwards
    // proves that the end of the long text was printed too.
    xml.replace(QStringLiteral("<infCpl>PEDIDO 88231."), QStringLiteral("<infCpl>") + linhas.join(QLatin1Char('\n')) + QStringLiteral("\nPEDIDO 88231."));
    const QString pdf = path(QStringLiteral("adicionais.pdf"));
    nfe.ExportarDanfe(QStringLiteral("1"), xml, 0, pdf, 1, {});
    const QString texto = pdfText(pdf).simplified();
    // A count of 0 means a line lost at the page break, 2 a line printed on both sides of it.
    for (const QString& l : linhas) EXPECT_EQ(texto.count(l), 1) << l.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("PEDIDO 88231.")));
    EXPECT_TRUE(pdfPageText(pdf, 2).contains(QStringLiteral("DADOS ADICIONAIS (CONTINUAÇÃO)")));
    EXPECT_TRUE(pdfPageText(pdf, 2).contains(QStringLiteral("FOLHA 2/")));
}

// One refused input: caso labels the failure output, and mensagem is a UTF-8 fragment that the
// error text must contain.
struct XmlRuim { const char* caso; QString xml; const char* mensagem; };

// Every text the first page draws, one entry per text item.
QStringList textosDaPrimeiraPagina(const QString& xml)
{
    // Keeps the drawing order, which the tests use to find a value right after its label. Items
    // other than texts are skipped because get_if gives null for them.
    QStringList out;
    const report::Document doc = MontarDanfe(xml, {});
    for (const report::DrawItem& i : doc.pages.at(0).items)
        if (const auto* t = std::get_if<report::TextItem>(&i)) out << t->text();
    return out;
}

// The tax block as layout 4.00 lays it out: PIS and COFINS printed; the approximate taxes only
// when the note states them; the freight modality in the schema's words; phones in their mask.
TEST_F(DanfeTest, TaxTransportAndPartyFieldsFollowTheLayoutOf400)
{
    QString xml = nfeProc(3);
    // The match needs both elements directly followed by vOutro, so PIS and COFINS amounts
    // standing elsewhere in the note stay as they are.
    xml.replace(QStringLiteral("<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>"),
                QStringLiteral("<vPIS>19.80</vPIS><vCOFINS>91.20</vCOFINS><vOutro>"));
    QStringList t = textosDaPrimeiraPagina(xml);
    // Returns the text drawn right after the label: with "VALOR DO PIS" at i, entry i + 1 is
    // "19,80". A missing label gives "(sem ...)", which fails with a readable message. It holds t
    // by reference and so reads the new page whenever t is assigned again.
    const auto ao = [&](const QString& rotulo) {
        const qsizetype i = t.indexOf(rotulo);
        return i < 0 ? QStringLiteral("(sem %1)").arg(rotulo) : t.value(i + 1);
    };
    EXPECT_EQ(ao(QStringLiteral("VALOR DO PIS")), "19,80");
    EXPECT_EQ(ao(QStringLiteral("VALOR DA COFINS")), "91,20");
    EXPECT_TRUE(t.contains(QStringLiteral("V. APROX. DOS TRIBUTOS")));
    EXPECT_TRUE(t.filter(QStringLiteral("Fone: (11) 3322-4455")).size() == 1) << t.join('|').toStdString();
    EXPECT_EQ(ao(QStringLiteral("FONE / FAX")), "(14) 3455-1020");

    // Ending the pattern with </ICMSTot> removes the value from the totals only; a vTotTrib inside
    // an item remains.
    xml.replace(QRegularExpression(QStringLiteral("<vTotTrib>[^<]*</vTotTrib></ICMSTot>")), QStringLiteral("</ICMSTot>"));
    t = textosDaPrimeiraPagina(xml);
    EXPECT_FALSE(t.contains(QStringLiteral("V. APROX. DOS TRIBUTOS")));
    EXPECT_EQ(ao(QStringLiteral("VALOR DA COFINS")), "91,20");

    // modFrete as the 4.00 schema describes it.
    const std::pair<const char*, const char*> modalidades[] = {
        {"0", "0-Por conta do Remetente"},          {"1", "1-Por conta do Destinatário"},
        {"2", "2-Por conta de Terceiros"},          {"3", "3-Próprio por conta do Remetente"},
        {"4", "4-Próprio por conta do Destinatário"}, {"9", "9-Sem Ocorrência de Transporte"}};
    for (const auto& [codigo, texto] : modalidades) {
        // Each pass starts from a fresh copy, because the replacement looks for the value 0 and
        // would find nothing once another code had been written.
        QString x = xml;
        x.replace(QStringLiteral("<modFrete>0</modFrete>"), QStringLiteral("<modFrete>%1</modFrete>").arg(QLatin1String(codigo)));
        t = textosDaPrimeiraPagina(x);
        // simplified() lets the words wrap inside their box without failing the comparison.
        EXPECT_EQ(ao(QStringLiteral("FRETE POR CONTA")).simplified(), QString::fromUtf8(texto)) << codigo;
    }
}

// Every state registration in its state's mask: the issuer's, the recipient's and the carrier's.
TEST_F(DanfeTest, StateRegistrationsArePrintedInTheirStatesMask)
{
    const QStringList t = textosDaPrimeiraPagina(nfeProc(3));
    // contains() on a list compares whole entries, so each masked number has to be a text item by
    // itself.
    for (const char* ie : {"110.042.490.114", "438.011.223.114", "582.011.445.117"})
        EXPECT_TRUE(t.contains(QLatin1String(ie))) << ie << "\n" << t.join('|').toStdString();
    for (const char* cru : {"110042490114", "438011223114", "582011445117"}) EXPECT_FALSE(t.contains(QLatin1String(cru))) << cru;

    // Masks as the states publish them (SP, AC and BA as the published examples read).
    const struct {
        const char *uf, *ie, *impressa;
    } casos[] = {{"SP", "110042490114", "110.042.490.114"}, {"AC", "0170771888403", "01.707.718/884-03"},
                 {"BA", "533778692", "5337786-92"},         {"MS", "283456789", "28.345.678-9"},
                 {"MG", "0623079040081", "062.307.904/00-81"}, {"RS", "0960012345", "096/001.234-5"},
                 {"SC", "251040852", "251.040.852"},        {"RJ", "12345678", "12.345.67-8"},
                 {"sp", "110042490114", "110.042.490.114"},
                 // Not fitting the state's mask, or no state's: as it stands.
                 {"SP", "ISENTO", "ISENTO"},                {"SP", "11004249011", "11004249011"},
                 {"MS", "28.345.678-9", "28.345.678-9"},    {"EX", "12345", "12345"},
                 {"", "283456789", "283456789"}};
    // A mask applies only when the registration fits it: nine plain digits for MS become
    // 28.345.678-9, but that printed form passed in again comes back unchanged, as does an SP
    // number one digit short. The lower-case "sp" row shows that the state's letter case does not
    // matter.
    for (const auto& c : casos)
        EXPECT_EQ(auxiliar::inscricaoEstadual(QLatin1String(c.ie), QLatin1String(c.uf)), QLatin1String(c.impressa)) << c.uf << " " << c.ie;
}

// A note sold on instalments prints its bill and each instalment's number, due date and value;
// one without a bills group prints no such block.
TEST_F(DanfeTest, TheBillsGroupPrintsTheBillAndEachInstalment)
{
    QString xml = nfeProc(3);
    // The dot does not match a line break here, so the sample must hold the whole cobr group on
    // one line for it to be replaced.
    xml.replace(QRegularExpression(QStringLiteral("<cobr>.*</cobr>")),
                QStringLiteral("<cobr><fat><nFat>10901</nFat><vOrig>240.00</vOrig><vDesc>0.00</vDesc><vLiq>240.00</vLiq></fat>"
                               "<dup><nDup>001</nDup><dVenc>2027-01-17</dVenc><vDup>120.00</vDup></dup>"
                               "<dup><nDup>002</nDup><dVenc>2027-02-16</dVenc><vDup>120.00</vDup></dup></cobr>"));
    QStringList t = textosDaPrimeiraPagina(xml);
    EXPECT_TRUE(t.contains(QStringLiteral("FATURA / DUPLICATAS")));
    EXPECT_TRUE(t.contains(QStringLiteral("Fatura: 10901   Valor original: R$ 240,00   Desconto: R$ 0,00   Valor líquido: R$ 240,00")))
        << t.join('|').toStdString();
    // Number, due date and value share one text item split by line breaks, hence the single
    // string. The date 2027-01-17 is turned into 17/01/2027.
    EXPECT_TRUE(t.contains(QStringLiteral("Número: 001\nVenc.: 17/01/2027\nValor: R$ 120,00"))) << t.join('|').toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Número: 002\nVenc.: 16/02/2027\nValor: R$ 120,00"))) << t.join('|').toStdString();

    xml.replace(QRegularExpression(QStringLiteral("<cobr>.*</cobr>")), QString());
    t = textosDaPrimeiraPagina(xml);
    EXPECT_FALSE(t.contains(QStringLiteral("FATURA / DUPLICATAS")));
    // Looks for due dates as well as the title, so that instalments left without their heading
    // would be noticed.
    EXPECT_TRUE(t.filter(QStringLiteral("Venc.:")).isEmpty());
}

// In homologation the mark "SEM VALOR FISCAL" is drawn where it hides nothing: no item text and
// no grid line crosses it, whether the items leave room on the page or fill it.
TEST_F(DanfeTest, TheHomologationMarkLiesOverNoItemAndNoGridLine)
{
    // Three items leave free space below the grid; the full list runs on to a second page and so
    // fills the first.
    for (int itens : {3, kNumItens}) {
        SCOPED_TRACE(itens);
        const report::Document doc = MontarDanfe(nfeProc(itens), {});
        const report::Page& p = doc.pages.at(0);
        // Points into doc, which is const and lives until the end of the pass. It also serves
        // below to leave the mark out of the comparison with the other texts.
        const report::TextItem* marca = nullptr;
        for (const report::DrawItem& i : p.items)
            if (const auto* t = std::get_if<report::TextItem>(&i); t && t->text().contains(QStringLiteral("SEM VALOR FISCAL")))
                marca = t;
        ASSERT_NE(marca, nullptr);
        // Trimmed slightly at top and bottom, so that a neighbour which merely touches the mark's
        // box is not taken for an overlap.
        const QRectF m = marca->rect.adjusted(0, 0.2, 0, -0.2);
        for (const report::DrawItem& i : p.items) {
            if (const auto* t = std::get_if<report::TextItem>(&i); t && t != marca && !t->text().isEmpty())
                EXPECT_FALSE(t->rect.intersects(m)) << t->text().toStdString();
            if (const auto* l = std::get_if<report::LineItem>(&i)) {
                // A horizontal or vertical line has a rectangle without height or width, and
                // QRectF::intersects is false for those. Growing it by 0.01 on each side gives it
                // an area, and normalized() first puts reversed end points in order.
                const QRectF linha = QRectF(l->p1, l->p2).normalized().adjusted(-0.01, -0.01, 0.01, 0.01);
                EXPECT_FALSE(linha.intersects(m)) << l->p1.x() << "," << l->p1.y() << " " << l->p2.x() << "," << l->p2.y();
            }
        }
    }
}

TEST_F(DanfeTest, XmlOfANoteNotAuthorisedIsRefusedWithItsReason)
{
    QString semProt = nfeProc(2);
    semProt.replace(QRegularExpression(QStringLiteral("<protNFe.*</protNFe>")), QString());
    QString outraChave = nfeProc(2);
    // Only the key inside the protocol changes; the note keeps its own, so the two no longer
    // agree.
    outraChave.replace(QStringLiteral("<chNFe>") + kChave, QStringLiteral("<chNFe>35261212345678000195550010000099991123456780"));
    // Each input is broken in a single respect, and the expected fragment differs from case to
    // case, so a refusal for the wrong reason fails too.
    const XmlRuim casos[] = {
        {"rejected", nfeProc(2, QStringLiteral("302")), "não está autorizada (302"},
        {"no protocol", semProt, "protocolo de autorização"},
        {"not XML", QStringLiteral("<nfeProc><NFe>"), "não pôde ser lido"},
        {"bare NF-e", QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"), "nfeProc"},
        {"protocol of another note", outraChave, "não é desta NF-e"},
    };
    for (const XmlRuim& c : casos) {
        try {
            nfe.ExportarDanfe(QStringLiteral("1"), c.xml, 0, path(QStringLiteral("r.pdf")), 1, {});
            ADD_FAILURE() << c.caso << ": no error";
        } catch (const EFiscal& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensagem))) << c.caso << ": " << e.what();
        }
        // The cases share one file name, which works because none of them may create it.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("r.pdf")))) << c.caso;
    }
}

// A note authorised out of time (150) is as authorised as one with 100, and its DANFE the same;
// a denied one (110, 301) has none.
TEST_F(DanfeTest, NoteAuthorisedOutOfTimePrintsAsOneAuthorisedInTime)
{
    for (const char* cStat : {"100", "150", "110", "301"}) {
        SCOPED_TRACE(cStat);
        // A file name for each status keeps the PDF of an authorised note from being found when a
        // denied one is checked.
        const QString pdf = path(QStringLiteral("n%1.pdf").arg(QLatin1String(cStat)));
        const bool autorizada = QLatin1String(cStat) == QLatin1String("100") || QLatin1String(cStat) == QLatin1String("150");
        // Either way out is judged: returning normally is right only for an authorised note, and
        // EFiscal only for a denied one.
        try {
            nfe.ExportarDanfe(QStringLiteral("1"), nfeProc(2, QLatin1String(cStat)), 0, pdf, 1, {});
            EXPECT_TRUE(autorizada);
        } catch (const EFiscal& e) {
            EXPECT_FALSE(autorizada) << e.what();
        }
        EXPECT_EQ(QFile::exists(pdf), autorizada);
        if (autorizada) EXPECT_TRUE(pdfText(pdf).simplified().contains(FormatarChaveAcesso(kChave)));
    }
}

TEST_F(DanfeTest, PrintAndExportFailuresReachTheCallerWithTheirCause)
{
    try {
        nfe.ImprimirDanfe(QStringLiteral("1"), nfeProc(2), QStringLiteral("Impressora-Que-Nao-Existe"));
        ADD_FAILURE() << "no error";
    } catch (const EFiscal& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Impressora-Que-Nao-Existe"))) << e.what();
    }
    // The folders do not exist, and the export has to report that instead of creating them.
    const QString fora = path(QStringLiteral("sem-pasta/sub/d.pdf"));
    EXPECT_THROW(nfe.ExportarDanfe(QStringLiteral("1"), nfeProc(2), 0, fora, 1, {}), EFiscal);
    // The same kind of path works in other tests with 1 in the fifth argument; here 2 must be
    // refused.
    EXPECT_THROW(nfe.ExportarDanfe(QStringLiteral("1"), nfeProc(2), 0, path(QStringLiteral("d.pdf")), 2, {}), EFiscal);
}

TEST_F(DanfeTest, PreviewShowsTheDanfePages)
{
    // Stays -1 if the hook is not called or the dialog is not a PreviewWindow, so neither can pass
    // for a page count.
    int paginas = -1;
    QString titulo;
    // Stands in for the modal display: it reads the window and returns at once, so the test does
    // not wait for a user.
    report::PreviewHooks::showModal = [&](QDialog& d) {
        auto* janela = dynamic_cast<report::PreviewWindow*>(&d);
        if (janela) paginas = janela->viewer()->pageCount();
        titulo = d.windowTitle();
        return int(QDialog::Accepted);
    };
    nfe.VisualizarDanfe(QStringLiteral("1"), nfeProc());
    // The hook is shared by the whole program and refers to this test's local variables, so it
    // must be put back before they go out of scope.
    report::PreviewHooks::restoreDefaults();
    EXPECT_EQ(paginas, 2);
    EXPECT_TRUE(titulo.contains(kChave));
}

}  // namespace
