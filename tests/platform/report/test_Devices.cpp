/*
 * Checks that report pages come out right as an image, through the PDF writer and through the
 * printer path. The PageRenderer tests put items on a Page by hand and read single pixels at 254
 * dpi, where a millimetre is 10 pixels. The Devices tests write PDFs into a temporary directory
 * and read them back with poppler's tools, two of them from a listing over the fixture's database.
 * GroupedListing fills that database itself, so it takes a fresh ReportDb.
 */
#include "ReportTestSupport.h"

#include "platform/report/Devices.h"
#include "platform/report/ListingReport.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/ReportError.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// The limit of 100 on a scale of 0 to 255 leaves out the pale pixels that smoothing puts along
// edges.
bool dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 100; }

// A listing of 70 items in two groups with group totals and a grand total: two pages.
struct GroupedListing {
    // Inserts its own 70 rows, so a second listing on the same database would double the totals.
    // Codes 1 to 35 are G1 and 36 to 70 G2, and sorting by code therefore keeps each group's rows
    // together.
    explicit GroupedListing(report_test::ReportDb& data) {
        data.addItems(70, 35);
        q = data.query("select grupo, codigo, nome, valor from itens order by codigo");
        r.SetTitle("Relação de Itens");
        r.SystemCaption().Text = "Norva ERP";
        // A fixed moment, so that the printed issue date can be compared as text.
        r.SetPrintDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 15)));
        std::vector<GridColumn> cols(3);
        cols[0] = {"Código", "CODIGO", 60, Qt::AlignRight, Qt::AlignRight, {}, true};
        cols[1] = {"Nome", "NOME", 250, Qt::AlignLeft, Qt::AlignLeft, {}, true};
        cols[2] = {"Valor", "VALOR", 90, Qt::AlignRight, Qt::AlignRight, "#,##0.00", true};
        r.Build(q.get(), cols);
        Group& g = r.AddGroup("GRUPO");
        g.Header.Height = 6;
        g.Header.AddCalcText({0, 1, 80, 4}, [](const PrintContext& c) { return "Grupo: " + c.displayText("GRUPO"); })
            .Font.bold = true;
        g.Footer.Height = 6;
        g.Footer.AddLabel({0, 1, 60, 4}, "Total do grupo");
        // The same sum stands in the group footer and in the summary; the band decides its reach.
        // The groups give 945 and 2782.5, the summary 3727.5.
        g.Footer.AddAggregate({100, 1, 30, 4}, Aggregate::Function::Sum, "VALOR").DisplayFormat = "#,##0.00";
        r.Summary().Height = 8;
        r.Summary().AddLabel({0, 2, 60, 4}, "Total geral");
        r.Summary().AddAggregate({100, 2, 30, 4}, Aggregate::Function::Sum, "VALOR").DisplayFormat = "#,##0.00";
    }
    // Declared before r and so destroyed after it, since r was given only the raw pointer.
    std::unique_ptr<platform::data::Query> q;
    ListingReport r;
};

class Devices : public ::testing::Test {
protected:
    report_test::ReportDb data;
    QTemporaryDir dir;
};

}  // namespace

TEST(PageRenderer, PaintsItemsAtTheirMillimetres) {
    Page page;
    RectItem box;
    box.rect = QRectF(10, 20, 30, 10);
    box.fill = Qt::black;
    page.items.emplace_back(box);
    LineItem line;
    line.p1 = QPointF(50, 5);
    line.p2 = QPointF(50, 45);
    line.width = 1;
    page.items.emplace_back(line);
    TextItem text;
    text.rect = QRectF(60, 10, 40, 10);
    text.font.pointSize = 20;
    text.lines = QStringList{"MMMM"};
    text.lineHeight = 10;
    page.items.emplace_back(text);

    const QImage img = renderPageImage(page, PageFormat::a4(), 254);   // 10 px per mm
    ASSERT_EQ(img.size(), QSize(2100, 2970));
    // The box spans pixels 100 to 400 across and 200 to 300 down. The first two points lie 5
    // pixels inside opposite corners, the next two 5 pixels beyond the left and right edges.
    EXPECT_TRUE(dark(img, 105, 205));
    EXPECT_TRUE(dark(img, 395, 295));
    EXPECT_FALSE(dark(img, 95, 205));
    EXPECT_FALSE(dark(img, 405, 250));
    // The stroke is centred on its line: 1 mm at x = 50 covers pixels 495 to 505, so 500 is inked
    // and 520 is not.
    EXPECT_TRUE(dark(img, 500, 250));
    EXPECT_FALSE(dark(img, 520, 250));
    // Counts dark pixels inside the text's rectangle and in a margin round it. The window starts
    // at 550 to miss the line at 500. The amount of ink depends on the font, hence only a low
    // minimum, but none may fall outside.
    int ink = 0, outside = 0;
    for (int y = 50; y < 300; ++y)
        for (int x = 550; x < 1100; ++x) (QRect(600, 100, 400, 100).contains(x, y) ? ink : outside) += dark(img, x, y);
    EXPECT_GT(ink, 1000);
    EXPECT_EQ(outside, 0);
}

// Like fills in a row and like strokes in a row are painted together, and still in the page's
// order: a later item covers an earlier one whatever their colours.
TEST(PageRenderer, RunsOfLikeItemsKeepThePagesOrder) {
    Page page;
    auto fill = [&](QRectF r, QColor c) {
        RectItem box;
        box.rect = r;
        box.fill = c;
        // No outline, so the box is a plain fill that can join a run.
        box.penWidth = 0;
        page.items.emplace_back(box);
    };
    auto line = [&](QPointF a, QPointF b, double w, QColor c) {
        LineItem l;
        l.p1 = a;
        l.p2 = b;
        l.width = w;
        l.color = c;
        page.items.emplace_back(l);
    };
    fill({0, 0, 20, 20}, Qt::red);
    fill({10, 10, 20, 20}, Qt::blue);       // over the first red
    fill({20, 20, 20, 20}, Qt::red);        // over the blue
    fill({25, 25, 5, 5}, Qt::red);          // a run of reds, one inside the other
    // Bars 2 mm wide every 4 mm: the first covers 50 to 52, the next starts at 54.
    for (int i = 0; i < 5; ++i) fill({50 + i * 4.0, 0, 2, 20}, Qt::black);   // bars and their gaps
    line({0, 50}, {60, 50}, 2, Qt::green);
    line({30, 40}, {30, 60}, 2, Qt::green);
    line({0, 52}, {60, 52}, 1, Qt::blue);   // another pen: its own stroke
    RectItem outlined;                      // an outlined box ends a run of fills
    outlined.rect = QRectF(0, 70, 20, 20);
    outlined.fill = Qt::red;
    outlined.penWidth = 1;
    outlined.pen = Qt::black;
    page.items.emplace_back(outlined);
    fill({10, 80, 20, 20}, Qt::yellow);

    const QImage img = renderPageImage(page, PageFormat::a4(), 254);   // 10 px per mm
    auto at = [&](double xMm, double yMm) { return img.pixelColor(int(xMm * 10), int(yMm * 10)); };
    EXPECT_EQ(at(5, 5), QColor(Qt::red));
    // This point and (22, 22) guard the order together. Painting all reds before the blue would
    // leave (22, 22) blue; painting them all after it would turn (15, 15) red.
    EXPECT_EQ(at(15, 15), QColor(Qt::blue));
    EXPECT_EQ(at(25, 15), QColor(Qt::blue));
    EXPECT_EQ(at(22, 22), QColor(Qt::red));
    // Lies in two reds of one run. Were they filled as one path under the odd-even rule, the
    // overlap would be a hole.
    EXPECT_EQ(at(27, 27), QColor(Qt::red));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(at(51 + i * 4.0, 10), QColor(Qt::black)) << i;
        // The gaps must stay white, which fails if a run is painted as one rectangle round its
        // bars.
        EXPECT_EQ(at(53 + i * 4.0, 10), QColor(Qt::white)) << i;
    }
    EXPECT_EQ(at(10, 49.8), QColor(Qt::green));
    EXPECT_EQ(at(30, 45), QColor(Qt::green));
    EXPECT_EQ(at(10, 52), QColor(Qt::blue));
    EXPECT_EQ(at(10, 75), QColor(Qt::red));
    // 0.02 mm truncates to pixel 0. The 1 mm pen is centred on the box's left edge at x = 0, so
    // its inner half covers the first 5 pixels.
    EXPECT_EQ(at(0.02, 75), QColor(Qt::black));
    EXPECT_EQ(at(15, 85), QColor(Qt::yellow));
}

TEST_F(Devices, GroupedListingGivesTwoPdfPagesWithItsTexts) {
    GroupedListing l(data);
    const QString path = dir.filePath("listagem.pdf");
    ASSERT_TRUE(l.r.ExportPdf(path));

    EXPECT_EQ(report_test::pdfPageCount(path), 2);
    EXPECT_TRUE(report_test::pdfPageSize(path).contains("A4")) << report_test::pdfPageSize(path).toStdString();
    const QString text = report_test::pdfText(path);
    // pdftotext ends each page with a form feed; skipping empty parts drops what follows the last
    // one.
    const QStringList pages = text.split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(pages[p].contains("Relação de Itens")) << p;
        // Layout mode pads the columns with a varying number of blanks, hence \s+ between the
        // titles.
        EXPECT_TRUE(pages[p].contains(QRegularExpression("Código\\s+Nome\\s+Valor"))) << p;
        EXPECT_TRUE(pages[p].contains(QRegularExpression(QStringLiteral("Página:\\s+%1").arg(p + 1)))) << p;
        EXPECT_TRUE(pages[p].contains(QRegularExpression("Emissão:\\s+05/03/2024 09:15"))) << pages[p].toStdString();
        EXPECT_TRUE(pages[p].contains("Norva ERP"));
    }
    const QString f = "#,##0.00";
    using platform::data::formatFloat;
    EXPECT_TRUE(pages[0].contains("Grupo: G1"));
    // The formatted number is escaped because its decimal point would otherwise match any
    // character.
    EXPECT_TRUE(pages[0].contains(QRegularExpression("1\\s+Item 001\\s+" + QRegularExpression::escape(formatFloat(f, 1.5)))));
    // Group 1 sums 1.5 * (1 + ... + 35), both groups 1.5 * (1 + ... + 70).
    EXPECT_TRUE(text.contains(QRegularExpression("Total do grupo\\s+" + QRegularExpression::escape(formatFloat(f, 945)))));
    // The second group begins on the first page: a new group does not force a new page.
    EXPECT_TRUE(pages[0].contains("Grupo: G2"));
    EXPECT_TRUE(pages[1].contains("Item 070"));
    EXPECT_FALSE(pages[1].contains("Item 001"));
    EXPECT_TRUE(pages[1].contains(QRegularExpression("Total geral\\s+" + QRegularExpression::escape(formatFloat(f, 3727.5)))));
    EXPECT_FALSE(pages[0].contains("Total geral"));
}

TEST_F(Devices, ThePrinterPathGivesTheSamePagesAsThePdfWriter) {
    GroupedListing l(data);
    // Both outputs come from this one Document, so a difference between them can only arise in the
    // device. Page count and text are compared, not bytes.
    const Document doc = l.r.Generate();
    const QString direct = dir.filePath("direct.pdf");
    const QString printed = dir.filePath("printed.pdf");
    ASSERT_TRUE(writePdf(doc, direct));
    PrintOptions options;
    options.outputPdf = printed;
    options.copies = 1;
    ASSERT_TRUE(printDocument(doc, options));
    EXPECT_EQ(report_test::pdfPageCount(printed), report_test::pdfPageCount(direct));
    EXPECT_EQ(report_test::pdfText(printed), report_test::pdfText(direct));

    PrintOptions missing;
    missing.printerName = "nao-existe-esta-impressora";
    // An unknown printer is an error and throws, while a document without pages just returns
    // false.
    EXPECT_THROW(printDocument(doc, missing), ReportError);
    EXPECT_FALSE(printDocument(Document{}, options)) << "an empty document prints nothing";
}

TEST_F(Devices, LandscapePagesAreA4Landscape) {
    Document doc;
    doc.format = PageFormat::a4(Orientation::Landscape);
    doc.pages.resize(1);
    TextItem t;
    t.rect = QRectF(10, 10, 100, 5);
    t.lines = QStringList{"deitado"};
    t.lineHeight = 5;
    doc.pages[0].items.emplace_back(t);
    const QString path = dir.filePath("landscape.pdf");
    ASSERT_TRUE(writePdf(doc, path));
    const QString size = report_test::pdfPageSize(path);
    // A4 on its side is 297 x 210 mm, or 841.89 x 595.28 points, expected here as whole points.
    // Width comes first, so a portrait page would start with 595.
    EXPECT_TRUE(size.startsWith("842 x 595") && size.contains("A4")) << size.toStdString();
    EXPECT_TRUE(report_test::pdfText(path).contains("deitado"));
}
