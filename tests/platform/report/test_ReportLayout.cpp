/*
 * Builds reports band by band over a small database, generates them, and compares the resulting
 * pages item by item: which texts appear, in what order, on which page and how far down. Band and
 * element sizes are in millimetres, with element positions relative to their band, while positions
 * in the document are on the page and include the margins, 10 mm unless a test sets others. The
 * fixture's database starts empty, so each test adds its rows before it generates. Much of what is
 * expected is plain arithmetic on an A4 page of 210 by 297 mm.
 */
#include "ReportTestSupport.h"

#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextMetrics.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::report;
using platform::data::formatFloat;
using report_test::findText;
using report_test::pageTexts;

namespace {

QString money(double v) { return formatFloat(QStringLiteral("0.00"), v); }

// The lines of every text item that starts at x, in order.
QStringList textsAt(const Document& doc, double x) {
    // The position is on the page, so a caller adds the left margin to the element's own x.
    // Wrapped lines are appended one by one, which lets a text spread over several pages be
    // compared as one list.
    QStringList out;
    for (const auto& p : doc.pages)
        for (const auto& item : p.items)
            if (const auto* t = std::get_if<TextItem>(&item); t && std::abs(t->rect.left() - x) < 1e-6)
                out << t->lines;
    return out;
}

class ReportLayout : public ::testing::Test {
protected:
    report_test::ReportDb data;
};

}  // namespace

// Follows the records through one level of grouping: a change of GRUPO prints the footer of the
// old group and then the header of the new one, and the end of the data closes the last group
// before the summary.
TEST_F(ReportLayout, GroupsBreakOnValueChangeWithTotalsAndSummary) {
    data.addItems(5, 2);   // G1: 1, 2; G2: 3, 4; G3: 5
    auto q = data.query(QStringLiteral("select grupo, nome, valor from itens order by codigo"));
    Report r;
    r.SetDataSet(q.get());
    r.PageHeader().Height = 8;
    r.PageHeader().AddLabel({0, 0, 60, 5}, QStringLiteral("Cabeçalho"));
    // The group is held by reference and filled in afterwards; its bands are the ones that
    // Generate prints.
    Group& g = r.AddGroup(QStringLiteral("GRUPO"));
    g.Header.Height = 6;
    g.Header.AddCalcText({0, 0, 60, 5}, [](const PrintContext& c) { return "Grupo " + c.displayText("GRUPO"); });
    g.Footer.Height = 6;
    g.Footer.AddLabel({0, 0, 20, 5}, QStringLiteral("Total"));
    g.Footer.AddAggregate({20, 0, 30, 5}, Aggregate::Function::Sum, QStringLiteral("VALOR")).DisplayFormat =
        QStringLiteral("0.00");
    // Count gets no field and counts records: 2, 2 and 1 in the group footers, 5 in the summary.
    g.Footer.AddAggregate({50, 0, 10, 5}, Aggregate::Function::Count, QString());
    r.Detail().Height = 5;
    r.Detail().AddDataText({0, 0, 60, 5}, QStringLiteral("NOME"));
    r.Detail().AddDataText({60, 0, 30, 5}, QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("0.00");
    r.Summary().Height = 6;
    r.Summary().AddLabel({0, 0, 20, 5}, QStringLiteral("Geral"));
    r.Summary().AddAggregate({20, 0, 30, 5}, Aggregate::Function::Sum, QStringLiteral("VALOR")).DisplayFormat =
        QStringLiteral("0.00");
    r.Summary().AddAggregate({50, 0, 10, 5}, Aggregate::Function::Count, QString());
    r.Summary().AddAggregate({60, 0, 30, 5}, Aggregate::Function::Maximum, QStringLiteral("VALOR"));

    const Document doc = r.Generate();
    ASSERT_EQ(doc.pageCount(), 1);
    // Item n is worth 1.5 * n, so the groups add up to 1.5 + 3 = 4.5, 4.5 + 6 = 10.5 and 7.5. The
    // sums start again with each group, while the summary's own runs over the five records to
    // 22.5. The maximum has no display format and prints as 7.5.
    const QStringList expected{
        "Cabeçalho",
        "Grupo G1", "Item 001", money(1.5), "Item 002", money(3), "Total", money(4.5), "2",
        "Grupo G2", "Item 003", money(4.5), "Item 004", money(6), "Total", money(10.5), "2",
        "Grupo G3", "Item 005", money(7.5), "Total", money(7.5), "1",
        "Geral", money(22.5), "5", "7.5"};
    EXPECT_EQ(doc.pages[0].texts(), expected);
    // Bands follow each other down the page.
    const auto g2 = findText(doc.pages[0], "Grupo G2");
    ASSERT_EQ(g2.size(), 1u);
    // The margin of 10, the page header of 8, then G1 with its header of 6, two rows of 5 and its
    // footer of 6 put this header at 40 mm.
    EXPECT_NEAR(g2[0]->rect.top(), 10 + 8 + 6 + 2 * 5 + 6, 1e-6);
}

// From record 2 to record 3 both groups change at once. The inner footer must come before the
// outer one, and then the headers open in the opposite order, outer first.
TEST_F(ReportLayout, NestedGroupsCloseInnermostFirst) {
    data.addItems(4, 1);   // G1..G4, one item each
    auto q = data.query(QStringLiteral("select grupo, codigo from itens order by codigo"));
    Report r;
    r.SetDataSet(q.get());
    // A group can break on a computed value: records 1 and 2 give A, the rest B. The order of the
    // AddGroup calls sets the nesting, the first being the outermost. This reference is still used
    // after the second call, so adding a group must not move the earlier ones.
    Group& outer = r.AddGroup([](platform::data::DataSet& ds) {
        return platform::data::Value(ds.FieldByName("CODIGO").AsInteger() <= 2 ? "A" : "B");
    });
    Group& inner = r.AddGroup(QStringLiteral("GRUPO"));
    outer.Header.AddCalcText({0, 0, 20, 4}, [&](const PrintContext&) {
        return q->FieldByName("CODIGO").AsInteger() <= 2 ? QStringLiteral("<A") : QStringLiteral("<B");
    });
    outer.Footer.AddLabel({0, 0, 20, 4}, QStringLiteral("A>"));
    // When A closes, the query already stands on record 3; when B closes, it is at its end. Both
    // give the text closed, and a question mark would mean that the footer ran before the query
    // had moved on.
    outer.Footer.BeforePrint = [&](Band& b, bool&) {
        // The footer prints for the group it closes, while the dataset already shows the next record.
        static_cast<Label*>(b.Elements()[0].get())->Text = q->Eof() || q->FieldByName("CODIGO").AsInteger() > 2
                                                               ? QStringLiteral("closed")
                                                               : QStringLiteral("?");
    };
    inner.Header.AddDataText({0, 0, 20, 4}, QStringLiteral("GRUPO"));
    inner.Footer.AddAggregate({0, 0, 20, 4}, Aggregate::Function::Count, QString());
    // The detail band gets no elements here, so the expected texts come from these four bands
    // alone.
    for (Band* b : {&outer.Header, &outer.Footer, &inner.Header, &inner.Footer}) b->Height = 4;

    const Document doc = r.Generate();
    EXPECT_EQ(doc.pages[0].texts(),
              (QStringList{"<A", "G1", "1", "G2", "1", "closed", "<B", "G3", "1", "G4", "1", "closed"}));
}

TEST_F(ReportLayout, DetailsFlowOverPagesBetweenHeadersAndFooters) {
    data.addItems(60, 100);
    auto q = data.query(QStringLiteral("select nome from itens order by codigo"));
    struct Case { bool headerFirst, footerLast; };
    // A page header left out of the first page gives its 20 mm to the rows, whereas a footer left
    // out of the last page must not change where rows break.
    for (Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        Report r;
        r.SetDataSet(q.get());
        r.PageHeaderOnFirstPage = c.headerFirst;
        r.PageFooterOnLastPage = c.footerLast;
        r.PageHeader().Height = 20;
        r.PageHeader().AddLabel({0, 0, 50, 5}, QStringLiteral("Relatório"));
        r.ColumnHeader().Height = 5;
        r.ColumnHeader().AddLabel({0, 0, 50, 5}, QStringLiteral("Nome"));
        r.Detail().Height = 10;
        r.Detail().AddDataText({0, 0, 50, 5}, QStringLiteral("NOME"));
        // The total goes into %2 although the first pages are laid out before it is known, so it
        // has to be filled in once the last page is done.
        r.PageFooter().Height = 10;
        r.PageFooter().AddSystemVariable({0, 2, 50, 5}, SystemVariable::Kind::PageNumberOfCount).Format =
            QStringLiteral("Página %1 de %2");

        const Document doc = r.Generate();
        const auto texts = pageTexts(doc);
        // 242 mm between the column header and the footer hold 24 rows of 10 mm.
        const int firstPageRows = c.headerFirst ? 24 : 26;
        // The 60 rows split into 24 + 24 + 12. Without the header on page 1 there are 262 mm for
        // rows there, which makes 26 + 24 + 10, again three pages.
        ASSERT_EQ(doc.pageCount(), 3) << c.headerFirst << c.footerLast;
        EXPECT_EQ(r.PageCount(), 3);
        QStringList details;
        for (int p = 0; p < 3; ++p) {
            const bool header = p > 0 || c.headerFirst;
            const bool footer = p < 2 || c.footerLast;
            // Where the page header is left out, the column header is the first thing on the page.
            EXPECT_EQ(texts[p].first(), header ? "Relatório" : "Nome");
            // Compares two truths: the footer text must be last on a page that should have it, and
            // must not be on one that should not.
            EXPECT_EQ(texts[p].last() == QStringLiteral("Página %1 de 3").arg(p + 1), footer) << p;
            for (const QString& t : texts[p])
                if (t.startsWith("Item")) details << t;
            for (const auto& item : doc.pages[p].items) {
                // This report has text elements and nothing else, so get finds a TextItem; another
                // kind of item would make it throw.
                const auto& t = std::get<TextItem>(item);
                if (t.text().startsWith("Item")) {
                    // The footer starts at 297 - 10 - 10 = 277 mm, and a row 10 mm high must end
                    // by then.
                    EXPECT_LE(t.rect.top() + 10, 277 + 1e-6);
                }
            }
        }
        EXPECT_EQ(findText(doc.pages[0], "Item 001").size(), 1u);
        // The number is padded to three digits, so 24 is looked for as Item 024, the last row on
        // page 1, and Item 025 has to open page 2.
        EXPECT_EQ(findText(doc.pages[0], QStringLiteral("Item %1").arg(firstPageRows, 3, 10, QChar('0'))).size(), 1u);
        EXPECT_EQ(findText(doc.pages[1], QStringLiteral("Item %1").arg(firstPageRows + 1, 3, 10, QChar('0'))).size(), 1u);
        ASSERT_EQ(details.size(), 60);
        // With the count of 60 above, this shows that no row is lost, repeated or out of order at
        // a page break.
        for (int i = 0; i < 60; ++i) EXPECT_EQ(details[i], QStringLiteral("Item %1").arg(i + 1, 3, 10, QChar('0')));
    }
}

// One long note among three rows: its row must grow by as many lines as the wrapping gives, and
// the rows around it must keep the height of 6.
TEST_F(ReportLayout, MemoWrapsAndStretchesItsBand) {
    const QString longText = QStringLiteral("A observação desta nota é longa o bastante para quebrar em várias "
                                            "linhas dentro da coluna estreita do relatório de itens.");
    data.addItem("G", 1, "Item 1", 1, "curta");
    data.addItem("G", 2, "Item 2", 2, longText);
    data.addItem("G", 3, "Item 3", 3);
    auto q = data.query(QStringLiteral("select nome, obs from itens order by codigo"));
    Report r;
    r.SetDataSet(q.get());
    r.Detail().Height = 6;
    r.Detail().AddDataText({0, 0, 40, 5}, QStringLiteral("NOME"));
    Memo& memo = r.Detail().AddMemo({45, 0, 60, 5}, QStringLiteral("OBS"));
    Shape& frame = r.Detail().AddShape({0, 0, 190, 6});
    frame.StretchWithBand = true;

    const Document doc = r.Generate();
    // Wrapping here with the same font and width as the memo gives the lines to expect, so the
    // test does not depend on which fonts are installed.
    const QStringList lines = TextMetrics::wrap(memo.Font, longText, 60);
    ASSERT_GT(lines.size(), 2);
    for (const QString& l : lines) EXPECT_LE(TextMetrics::width(memo.Font, l), 60 + 1e-6);
    // Joining the lines with spaces gives the text back, so a break takes the place of a space and
    // no word is cut or dropped.
    EXPECT_EQ(lines.join(' '), longText);

    const auto item2 = findText(doc.pages[0], "Item 2");
    const auto item3 = findText(doc.pages[0], "Item 3");
    ASSERT_EQ(item2.size(), 1u);
    ASSERT_EQ(item3.size(), 1u);
    const double stretched = lines.size() * TextMetrics::lineHeight(memo.Font) + 1;   // 1 mm below the memo stays
    // The distance between the tops of rows 2 and 3 is the full height of row 2.
    EXPECT_NEAR(item3[0]->rect.top() - item2[0]->rect.top(), stretched, 1e-6);
    const auto memoItem = findText(doc.pages[0], lines.join('\n'));
    ASSERT_EQ(memoItem.size(), 1u);
    // The frame grows with the band; the other rows keep the band's own height.
    std::vector<double> frames;
    for (const auto& item : doc.pages[0].items)
        if (const auto* rect = std::get_if<RectItem>(&item)) frames.push_back(rect->rect.height());
    // One frame for each row, in row order, so index 1 is the row with the long note.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NEAR(frames[0], 6, 1e-6);
    EXPECT_NEAR(frames[1], stretched, 1e-6);
    EXPECT_NEAR(frames[2], 6, 1e-6);
}

// A text too long for one page is cut between lines and carried on. The rows before and after it,
// and the footer with the page number, must still come out in their places.
TEST_F(ReportLayout, MemoLongerThanAPageGoesOnOverThePages) {
    QStringList words;
    for (int i = 0; i < 1500; ++i) words << QStringLiteral("palavra%1").arg(i);
    data.addItem("G", 1, "Antes", 1);
    data.addItem("G", 2, "Longo", 2, words.join(' '));
    data.addItem("G", 3, "Depois", 3);
    auto q = data.query(QStringLiteral("select nome, obs from itens order by codigo"));
    Report r;
    r.SetDataSet(q.get());
    r.PageFooter().Height = 10;
    r.PageFooter().AddSystemVariable({0, 0, 20, 5}, SystemVariable::Kind::PageNumber);
    r.Detail().Height = 6;
    r.Detail().AddDataText({0, 0, 40, 5}, QStringLiteral("NOME"));
    Memo& memo = r.Detail().AddMemo({45, 0, 100, 5}, QStringLiteral("OBS"));

    const Document doc = r.Generate();
    const QStringList lines = TextMetrics::wrap(memo.Font, words.join(' '), 100);
    const double lh = TextMetrics::lineHeight(memo.Font);
    const double footerTop = 297 - 10 - 10;
    // From the top margin to the footer there are 277 - 10 = 267 mm, so the text has to be higher
    // than 534 mm. A shorter one would not have a middle page filled by the memo alone.
    ASSERT_GT(lines.size() * lh, 2 * (footerTop - 10)) << "the memo must need more than two pages";
    // No line lost or repeated.
    EXPECT_EQ(textsAt(doc, 10 + 45), lines);
    // It starts next to its own row on the first page and fills every page down to the footer.
    ASSERT_GE(doc.pageCount(), 3);
    for (int p = 0; p < doc.pageCount(); ++p) {
        // The bottom of the lowest memo line on this page; 55 is the margin of 10 plus the memo's
        // own 45.
        double lowest = 0;
        for (const auto& item : doc.pages[p].items)
            if (const auto* t = std::get_if<TextItem>(&item); t && std::abs(t->rect.left() - 55) < 1e-6)
                lowest = std::max(lowest, t->rect.bottom());
        EXPECT_LE(lowest, footerTop + 1e-6) << p;
        if (p + 1 < doc.pageCount()) {
            // Less than one line of room may be left above the footer, otherwise another line
            // would have fitted. The last page is left out, since the memo ends there.
            EXPECT_GT(lowest, footerTop - lh) << p;
        }
    }
    // The row Antes takes 6 mm below the margin of 10, so the long row starts at 16 on the first
    // page and is not moved to a new one.
    EXPECT_EQ(findText(doc.pages[0], "Longo")[0]->rect.top(), 16);
    EXPECT_EQ(findText(doc.pages.back(), "Depois").size(), 1u);
    EXPECT_EQ(doc.pages.back().texts().last(), QString::number(doc.pageCount()));
}

TEST_F(ReportLayout, HandlersChangeTextsAndLeaveBandsOut) {
    data.addItems(4, 2);
    auto q = data.query(QStringLiteral("select grupo, nome, valor from itens order by codigo"));
    Report r;
    r.SetDataSet(q.get());
    Label& company = r.PageHeader().AddLabel({0, 0, 80, 5}, QStringLiteral("Empresa:"));
    company.Name = QStringLiteral("pplbEmpresa");
    r.PageHeader().Height = 6;
    // Runs before the bands are printed, so the new text is in place for the page header. The
    // label is found by its Name, which has to be set by then.
    r.BeforePrint = [](Report& rep) { rep.Find<Label>("pplbEmpresa")->Text = QStringLiteral("Empresa: Norva Alimentos"); };
    Group& g = r.AddGroup(QStringLiteral("GRUPO"));
    g.Header.Height = 5;
    Label& groupLabel = g.Header.AddLabel({0, 0, 50, 5}, QString());
    // By the time a group header prints, the query stands on the first record of the new group, so
    // its field gives the right name.
    g.Header.BeforePrint = [&](Band&, bool&) { groupLabel.Text = "Grupo " + q->FieldByName("GRUPO").AsString(); };
    r.Detail().Height = 5;
    r.Detail().AddDataText({0, 0, 50, 5}, QStringLiteral("NOME"));
    // Clearing print leaves this one band out. Item 001 is worth 1.5 and goes, while Item 002 is
    // worth 3 and stays. The header of G1 prints all the same, although the record that opened the
    // group is left out.
    r.Detail().BeforePrint = [&](Band&, bool& print) { print = q->FieldByName("VALOR").AsFloat() >= 3; };
    r.Summary().Height = 5;
    r.Summary().AddLabel({0, 0, 50, 5}, QStringLiteral("Fim"));
    r.Summary().Visible = false;

    const Document doc = r.Generate();
    EXPECT_EQ(doc.pages[0].texts(), (QStringList{"Empresa: Norva Alimentos", "Grupo G1", "Item 002", "Grupo G2",
                                                 "Item 003", "Item 004"}));
}

// Notes 1 and 3 have items and note 2 has none. The subreport prints after the master's own row
// and must start anew for each master record.
TEST_F(ReportLayout, SubReportFollowsTheMasterRecord) {
    data.exec("create table notas (numero integer, cliente varchar2(30))");
    data.exec("create table itens_nota (numero integer, item integer, descricao varchar2(30))");
    for (auto [n, c] : {std::pair{1, "Ana"}, std::pair{2, "Bruno"}, std::pair{3, "Carla"}})
        data.exec("insert into notas values (:n, :c)", {n, c});
    for (auto [n, i, d] : {std::tuple{1, 1, "Boi"}, std::tuple{1, 2, "Vaca"}, std::tuple{3, 1, "Novilho"}})
        data.exec("insert into itens_nota values (:n, :i, :d)", {n, i, d});
    auto master = data.query("select numero, cliente from notas order by numero");
    platform::data::DataSource masterSource(master.get());

    // The detail query follows the master through its data source, or a handler reopens it.
    for (bool throughSource : {true, false}) {
        platform::data::Query detail;
        detail.SetDatabase(&data.db());
        detail.SQL.Add("select item, descricao from itens_nota where numero = :numero order by item");
        if (throughSource) {
            // The data source gives the parameter numero its value from the master's field of that
            // name, so it is set before the query is opened.
            detail.SetDataSource(&masterSource);
            detail.Open();
        }
        Report r;
        r.SetDataSet(master.get());
        r.Detail().Height = 5;
        r.Detail().AddDataText({0, 0, 20, 5}, "NUMERO");
        r.Detail().AddDataText({20, 0, 40, 5}, "CLIENTE");
        SubReport& items = r.AddSubReport(&detail);
        if (!throughSource)
            items.BeforePrint = [&](SubReport&) {
                // The parameter changes while the query is closed, and opening it again fetches
                // the items of the current master record.
                detail.Close();
                detail.ParamByName("numero").setValue(master->FieldByName("NUMERO").value());
                detail.Open();
            };
        items.Header.Height = 4;
        items.Header.AddLabel({5, 0, 20, 4}, "Itens:");
        items.Detail.Height = 4;
        items.Detail.AddDataText({10, 0, 10, 4}, "ITEM");
        items.Detail.AddDataText({20, 0, 40, 4}, "DESCRICAO");
        items.Footer.Height = 4;
        items.Footer.AddAggregate({5, 0, 20, 4}, Aggregate::Function::Count, QString());
        r.Summary().Height = 4;
        r.Summary().AddAggregate({0, 0, 20, 4}, Aggregate::Function::Count, QString());

        const Document doc = r.Generate();
        // Bruno has no items, so neither the heading nor the count of the subreport appears for
        // him. The counts 2 and 1 are for one note at a time, and the final 3 counts master
        // records without the items between them.
        EXPECT_EQ(doc.pages[0].texts(), (QStringList{"1", "Ana", "Itens:", "1", "Boi", "2", "Vaca", "2",
                                                     "2", "Bruno",
                                                     "3", "Carla", "Itens:", "1", "Novilho", "1",
                                                     "3"}))
            << (throughSource ? "data source" : "handler");
    }
}

TEST_F(ReportLayout, PicturesFromFilesBytesAndBlobFields) {
    // Makes real image files in memory, so that the format has to be recognised from the bytes.
    auto encode = [](QColor color, QSize size, const char* format) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return bytes;
    };
    const QByteArray png = encode(Qt::red, {40, 20}, "PNG");
    const QByteArray jpeg = encode(Qt::blue, {20, 40}, "JPEG");
    data.addItem("G", 1, "png", 1, {}, png);
    data.addItem("G", 2, "jpeg", 2, {}, jpeg);
    data.addItem("G", 3, "none", 3);
    // Bytes that are no picture must be passed over in silence, just like the empty field of the
    // row before.
    data.addItem("G", 4, "broken", 4, {}, QByteArray("not a picture"));
    auto q = data.query("select nome, foto from itens order by codigo");

    QTemporaryDir dir;
    const QString logoPath = dir.filePath("logo.png");
    QFile f(logoPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encode(Qt::green, {10, 10}, "PNG"));
    f.close();

    Report r;
    r.SetDataSet(q.get());
    r.PageHeader().Height = 20;
    Picture& logo = r.PageHeader().AddPicture({0, 0, 40, 15});
    // Stretch gives up the proportions: the square logo of 10 by 10 fills the whole box of 40 by
    // 15.
    logo.Mode = Picture::Fit::Stretch;
    ASSERT_TRUE(logo.LoadFromFile(logoPath));
    EXPECT_FALSE(Picture().LoadFromData("garbage"));
    r.Detail().Height = 30;
    r.Detail().AddPicture({0, 0, 30, 30}).FieldName = "FOTO";

    const Document doc = r.Generate();
    std::vector<const ImageItem*> images;
    for (const auto& item : doc.pages[0].items)
        if (const auto* i = std::get_if<ImageItem>(&item)) images.push_back(i);
    ASSERT_EQ(images.size(), 3u) << "the logo and the two readable pictures";
    EXPECT_EQ(images[0]->rect, QRectF(10, 10, 40, 15));
    EXPECT_EQ(images[0]->image.pixelColor(5, 5), QColor(Qt::green));
    // Kept aspect, centred in the 30 x 30 box of each row.
    EXPECT_EQ(images[1]->rect, QRectF(10, 30 + 7.5, 30, 15));
    // The picture of 40 by 20 is scaled to 30 by 15, which leaves 15 mm of height and so 7.5 above
    // it. The row starts at 30, below the margin and the page header.
    EXPECT_EQ(images[1]->image.pixelColor(10, 10), QColor(Qt::red));
    // The upright picture of 20 by 40 becomes 15 by 30, so here the 7.5 mm are on the left. Its
    // row is the second, 30 mm further down.
    EXPECT_EQ(images[2]->rect, QRectF(10 + 7.5, 60, 15, 30));
    // JPEG does not keep colours exactly, so the blue is checked within limits.
    EXPECT_LT(images[2]->image.pixelColor(10, 20).red(), 40);
    EXPECT_GT(images[2]->image.pixelColor(10, 20).blue(), 200);
}

TEST_F(ReportLayout, EmptyDataSetGivesNoPageOrAnEmptyOne) {
    auto q = data.query("select nome, valor from itens");
    QTemporaryDir dir;
    for (bool printIfEmpty : {false, true}) {
        Report r;
        r.SetDataSet(q.get());
        r.PrintIfEmpty = printIfEmpty;
        r.PageHeader().Height = 5;
        r.PageHeader().AddLabel({0, 0, 40, 5}, "Lista");
        r.Detail().Height = 5;
        r.Detail().AddDataText({0, 0, 40, 5}, "NOME");
        r.Summary().Height = 5;
        r.Summary().AddAggregate({0, 0, 40, 5}, Aggregate::Function::Count, QString());
        const QString path = dir.filePath(QStringLiteral("empty%1.pdf").arg(printIfEmpty));
        // The result tells whether anything was printed, and no file may be left behind when it is
        // false.
        EXPECT_EQ(r.ExportPdf(path), printIfEmpty);
        EXPECT_EQ(QFile::exists(path), printIfEmpty);
        const Document doc = r.Generate();
        if (printIfEmpty) {
            ASSERT_EQ(doc.pageCount(), 1);
            // With no records the page header and the summary still print, the count as 0, and the
            // detail band does not appear.
            EXPECT_EQ(doc.pages[0].texts(), (QStringList{"Lista", "0"}));
        } else {
            EXPECT_EQ(doc.pageCount(), 0);
        }
    }
}

TEST_F(ReportLayout, SystemVariablesAndTheTwoPassPageCount) {
    data.addItems(30, 100);
    auto q = data.query("select nome from itens order by codigo");
    for (bool twoPass : {false, true}) {
        Report r;
        r.TwoPass = twoPass;
        r.SetDataSet(q.get());
        // A fixed moment in place of the clock, so that the date and time texts can be compared.
        r.SetPrintDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
        Band& h = r.PageHeader();
        h.Height = 5;
        h.AddSystemVariable({0, 0, 30, 5}, SystemVariable::Kind::PrintDate);
        h.AddSystemVariable({30, 0, 30, 5}, SystemVariable::Kind::PrintTime);
        // In this format nn stands for the minutes, as mm is taken by the month.
        h.AddSystemVariable({60, 0, 40, 5}, SystemVariable::Kind::PrintDateTime).Format = "dd/mm/yyyy hh:nn";
        h.AddSystemVariable({100, 0, 20, 5}, SystemVariable::Kind::PageNumber);
        h.AddSystemVariable({120, 0, 20, 5}, SystemVariable::Kind::PageCount);
        // Asks the report for its page count while the pages are being laid out. In a single pass
        // the count is not known yet and reads 0; with TwoPass the first pass has found it. The
        // PageCount variable above gives 3 either way.
        h.AddCalcText({140, 0, 20, 5}, [&](const PrintContext&) { return QString::number(r.PageCount()); });
        // Below the page header 272 mm are left, room for 13 rows of 20, so 30 rows make 13 + 13 +
        // 4 on three pages.
        r.Detail().Height = 20;
        r.Detail().AddDataText({0, 0, 40, 5}, "NOME");

        const Document doc = r.Generate();
        ASSERT_EQ(doc.pageCount(), 3);
        for (int p = 0; p < 3; ++p) {
            // The header's six elements are the first texts on the page; the rows come after them.
            const QStringList t = doc.pages[p].texts().mid(0, 6);
            EXPECT_EQ(t, (QStringList{"05/03/2024", "14:30:15", "05/03/2024 14:30", QString::number(p + 1), "3",
                                      twoPass ? "3" : "0"}))
                << "page " << p + 1 << (twoPass ? " two passes" : " one pass");
        }
    }
}

TEST_F(ReportLayout, OrientationAndMarginsPlaceThePage) {
    Report r;
    r.SetOrientation(Orientation::Landscape);
    r.Margins = QMarginsF(15, 12, 15, 12);
    r.TitleBand().Height = 10;
    r.TitleBand().AddLabel({0, 0, 50, 5}, "Título");
    r.PageFooter().Height = 8;
    r.PageFooter().AddLabel({0, 0, 50, 5}, "Rodapé");
    // The page is 297 mm wide in landscape, less 15 on both sides.
    EXPECT_DOUBLE_EQ(r.BandWidth(), 267);

    const Document doc = r.Generate();
    EXPECT_EQ(doc.format, PageFormat::a4(Orientation::Landscape));
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(findText(doc.pages[0], "Título")[0]->rect.topLeft(), QPointF(15, 12));
    // The footer sits on the bottom margin however little is printed above it: 210 - 12 - 8 = 190.
    EXPECT_EQ(findText(doc.pages[0], "Rodapé")[0]->rect.topLeft(), QPointF(15, 210 - 12 - 8));
}

TEST_F(ReportLayout, GroupHeadersKeepWithTheirRowsAndRepeatOnNewPages) {
    // 277 mm of body: a header of 5 and rows of 10.
    data.addItems(35, 30);   // G1: 30 rows, G2: 5 rows
    auto q = data.query("select grupo, nome from itens order by codigo");
    // The group comes back through a reference to a pointer, so that each block below can set its
    // own option before generating.
    auto build = [&](Report& r, Group*& g) {
        r.SetDataSet(q.get());
        g = &r.AddGroup("GRUPO");
        g->Header.Height = 5;
        g->Header.AddDataText({0, 0, 40, 5}, "GRUPO");
        r.Detail().Height = 10;
        r.Detail().AddDataText({0, 0, 40, 5}, "NOME");
    };
    // Gives the zero-based page for each time the text occurs, so a header printed twice on a page
    // would show up as a repeated number.
    auto pageOf = [](const Document& doc, const QString& text) {
        std::vector<int> pages;
        for (int p = 0; p < doc.pageCount(); ++p)
            for (std::size_t i = 0; i < findText(doc.pages[p], text).size(); ++i) pages.push_back(p);
        return pages;
    };
    {
        Report r;
        Group* g;
        build(r, g);
        g->ReprintHeaderOnNewPage = true;
        const Document doc = r.Generate();
        // 27 rows on page 1, the other three under a repeated header on page 2.
        EXPECT_EQ(pageOf(doc, "G1"), (std::vector<int>{0, 1}));
        EXPECT_EQ(doc.pages[1].texts().first(), "G1");
        EXPECT_EQ(pageOf(doc, "Item 028"), (std::vector<int>{1}));
        // The rest of G1 takes 35 mm of page 2, so G2 with its five rows fits below it.
        EXPECT_EQ(pageOf(doc, "G2"), (std::vector<int>{1}));
    }
    {
        Report r;
        Group* g;
        build(r, g);
        g->StartNewPage = true;
        const Document doc = r.Generate();
        // G1 fills page 1 and part of page 2, and G2 then opens page 3. The first group must not
        // ask for a new page as well, or an empty one would come first and this index would be 3.
        EXPECT_EQ(pageOf(doc, "G2"), (std::vector<int>{2}));
        EXPECT_EQ(doc.pages[2].texts().first(), "G2");
    }
}

TEST_F(ReportLayout, GroupHeaderIsNotLeftAloneAtTheFootOfAPage) {
    data.addItems(30, 26);   // G1: 26 rows (265 mm with its header), G2: 4 rows
    auto q = data.query("select grupo, nome from itens order by codigo");
    for (bool keep : {true, false}) {
        Report r;
        r.SetDataSet(q.get());
        Group& g = r.AddGroup("GRUPO");
        g.KeepWithFirstDetail = keep;
        g.Header.Height = 5;
        g.Header.AddDataText({0, 0, 40, 5}, "GRUPO");
        r.Detail().Height = 10;
        r.Detail().AddDataText({0, 0, 40, 5}, "NOME");
        const Document doc = r.Generate();
        ASSERT_EQ(doc.pageCount(), 2);
        // After G1 there are 277 - 265 = 12 mm left. The header of 5 would fit, but not a row of
        // 10 after it, so with the option set it moves to page 2 along with Item 027.
        EXPECT_EQ(findText(doc.pages[keep ? 1 : 0], "G2").size(), 1u) << keep;
        EXPECT_EQ(findText(doc.pages[1], "Item 027").size(), 1u);
    }
}

TEST_F(ReportLayout, PrintingLeavesTheCursorWhereItWasAndNamesAMissingField) {
    data.addItems(5, 5);
    auto q = data.query("select nome from itens order by codigo");
    // Starting in the middle shows two things: the report goes back to the first record by itself,
    // and it returns here afterwards.
    q->SetRecNo(3);
    Report r;
    r.SetDataSet(q.get());
    r.Detail().Height = 5;
    r.Detail().AddDataText({0, 0, 40, 5}, "NOME");
    EXPECT_EQ(r.Generate().pages[0].texts().size(), 5);
    EXPECT_EQ(q->RecNo(), 3);

    r.Detail().AddDataText({40, 0, 40, 5}, "NAO_EXISTE");
    try {
        r.Generate();
        FAIL() << "a missing field must raise";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains("NAO_EXISTE")) << e.what();
    }
    // The cursor has to be put back on the way out of a failed run too.
    EXPECT_EQ(q->RecNo(), 3);
}
