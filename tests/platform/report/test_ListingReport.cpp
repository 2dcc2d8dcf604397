/*
 * Builds listings from grid columns over a small item table, then checks the bands that Build lays
 * out and the pages that Generate makes from them. Build has to run before the placed columns, the
 * orientation or the elements are read, as it is what fills them. Expected positions are reckoned
 * in grid pixels and turned into millimetres with ListingReport::px.
 */
#include "ReportTestSupport.h"

#include "platform/data/DataSource.h"
#include "platform/report/ListingReport.h"

#include <gtest/gtest.h>

using namespace platform::report;
using report_test::findText;

namespace {

// The one align goes to the heading and to the values, which is why the tests expect a
// right-aligned column to have its title on the right too.
GridColumn column(const QString& title, const QString& field, int width, Qt::Alignment align = Qt::AlignLeft,
                  bool visible = true) {
    GridColumn c;
    c.Title = title;
    c.FieldName = field;
    c.Width = width;
    c.TitleAlignment = align;
    c.Alignment = align;
    c.Visible = visible;
    return c;
}

std::vector<double> lefts(const Band& b) {
    std::vector<double> out;
    for (const auto& e : b.Elements()) out.push_back(e->Geometry.left());
    return out;
}

class Listing : public ::testing::Test {
protected:
    void SetUp() override {
        data.addItems(3, 10);
        q = data.query("select grupo, codigo, nome, valor from itens order by codigo");
    }
    // Declared before the query so that it is destroyed after it: members go in reverse order, and
    // the query reads from this database.
    report_test::ReportDb data;
    std::unique_ptr<platform::data::Query> q;
};

}  // namespace

TEST_F(Listing, ColumnsGoLeftToRightAsTheGridHasThem) {
    std::vector<GridColumn> cols{column("Código", "CODIGO", 60, Qt::AlignRight),
                                 column("Grupo", "GRUPO", 50, Qt::AlignLeft, false),
                                 column("Nome", "NOME", 200), column("Valor", "VALOR", 80, Qt::AlignRight)};
    cols[3].DisplayFormat = ",0.00";
    for (bool includeHidden : {false, true}) {
        ListingReport r;
        r.SetTitle("Itens");
        r.Build(q.get(), cols, includeHidden);
        const double p = ListingReport::px(1);
        // The first column starts at 1 px and the next ones 10 px after the end of the one before:
        // 1 + 60 + 10 = 71, then 71 + 50 + 10 = 131 with the hidden column in. Without it Nome
        // takes 71 and Valor follows at 71 + 200 + 10 = 281.
        const std::vector<double> expected = includeHidden
                                                 ? std::vector<double>{1 * p, 71 * p, 131 * p, 341 * p}
                                                 : std::vector<double>{1 * p, 71 * p, 281 * p};
        ASSERT_EQ(lefts(r.ColumnHeader()).size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(lefts(r.ColumnHeader())[i], expected[i], 1e-9);
            const QRectF text = r.Detail().Elements()[i]->Geometry;
            const QRectF title = r.ColumnHeader().Elements()[i]->Geometry;
            EXPECT_EQ(text.left(), title.left());
            EXPECT_EQ(text.width(), title.width());
        }
        EXPECT_EQ(r.PlacedColumns().size(), expected.size());
        EXPECT_EQ(r.GetOrientation(), Orientation::Portrait);

        const Document doc = r.Generate();
        ASSERT_EQ(doc.pageCount(), 1);
        const Page& page = doc.pages[0];
        EXPECT_EQ(findText(page, "Itens").size(), 1u);
        EXPECT_EQ(findText(page, "Grupo").size(), includeHidden ? 1u : 0u);
        // 4.5 is the value of the third row, so a single match shows that the column's display
        // format reached the detail band.
        const auto value = findText(page, platform::data::formatFloat(",0.00", 4.5));
        ASSERT_EQ(value.size(), 1u);
        EXPECT_EQ(value[0]->align, Qt::AlignRight);
        const auto title = findText(page, "Código");
        ASSERT_EQ(title.size(), 1u);
        EXPECT_TRUE(title[0]->font.bold);
        EXPECT_EQ(title[0]->align, Qt::AlignRight);
    }
}

TEST_F(Listing, AWideGridTurnsTheListingToLandscapeOnceAndDropsWhatStillDoesNotFit) {
    // Portrait holds 718 px between the margins, landscape 1046.
    std::vector<GridColumn> cols{column("A", "CODIGO", 200), column("B", "NOME", 200), column("C", "GRUPO", 200),
                                 column("D", "VALOR", 200), column("E", "NOME", 500), column("F", "CODIGO", 150),
                                 column("G", "NOME", 100)};
    ListingReport r;
    const QRectF emissionBefore = r.EmissionLabel().Geometry;
    const QRectF pageBefore = r.PageNumberVariable().Geometry;
    r.Build(q.get(), cols);

    // D ends at 831 px, past the portrait limit, and that is what turns the page.
    EXPECT_EQ(r.GetOrientation(), Orientation::Landscape);
    QStringList placed;
    for (const GridColumn& c : r.PlacedColumns()) placed << c.Title;
    // E (841..1341) is dropped; F still fits after D; G no longer does.
    EXPECT_EQ(placed, (QStringList{"A", "B", "C", "D", "F"}));
    EXPECT_EQ(r.ColumnHeader().Elements().size(), 5u);
    EXPECT_EQ(r.Detail().Elements().size(), 5u);
    // A dropped column uses up no room: F starts at 841, where E would have been, and ends at 991.
    // G would then run from 1001 to 1101, past 1046.
    EXPECT_NEAR(r.ColumnHeader().Elements()[4]->Geometry.left(), ListingReport::px(841), 1e-9);
    // A4 is 297 - 210 = 87 mm wider in landscape. A second turn would shift these two again.
    EXPECT_EQ(r.EmissionLabel().Geometry, emissionBefore.translated(87, 0));
    EXPECT_EQ(r.PageNumberVariable().Geometry, pageBefore.translated(87, 0));
    EXPECT_DOUBLE_EQ(r.TitleLabel().Geometry.width(), 277);

    const Document doc = r.Generate();
    EXPECT_EQ(doc.format, PageFormat::a4(Orientation::Landscape));
    const auto pageNo = findText(doc.pages[0], "1");
    ASSERT_FALSE(pageNo.empty());
    // Columns A and F print the code 1 as well, so the page number is taken as the last match.
    EXPECT_NEAR(pageNo.back()->rect.right(), 297 - 10, 1e-9);
}

TEST_F(Listing, NoDataSetGivesAListingWithoutColumns) {
    ListingReport r;
    r.SetTitle("Sem dados");
    r.Build(nullptr, {column("A", "CODIGO", 100)});
    EXPECT_TRUE(r.PlacedColumns().empty());
    EXPECT_TRUE(r.ColumnHeader().Elements().empty());
    const Document doc = r.Generate();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(findText(doc.pages[0], "Sem dados").size(), 1u);
    EXPECT_TRUE(findText(doc.pages[0], "A").empty());
}

TEST_F(Listing, AnEmptyDataSetPrintsNothingUnlessAskedTo) {
    auto empty = data.query("select codigo from itens where codigo < 0");
    for (bool printIfEmpty : {false, true}) {
        ListingReport r;
        r.PrintIfEmpty = printIfEmpty;
        r.Build(empty.get(), {column("Código", "CODIGO", 60)});
        const Document doc = r.Generate();
        // With PrintIfEmpty the headings alone make a page; without it the document has none.
        EXPECT_EQ(doc.pageCount(), printIfEmpty ? 1 : 0);
        if (printIfEmpty) {
            EXPECT_EQ(findText(doc.pages[0], "Código").size(), 1u);
        }
    }
}

// The listing walks the dataset's own cursor: the controls bound to it hear of nothing but
// one scroll at the end, and the row they showed is current again.
TEST_F(Listing, WalkingTheRowsLeavesBoundControlsAlone) {
    struct Counting : platform::data::DataLink {
        int scrolls = 0, resets = 0;
        void scrolled() override { ++scrolls; }
        void dataSetChanged() override { ++resets; }
    } control;
    platform::data::DataSource source(q.get());
    source.addLink(&control);
    q->Open();
    q->SetRecNo(2);
    // Opening the query and moving to row 2 can notify the link too, so the counts start afresh
    // here.
    control.scrolls = control.resets = 0;
    ListingReport r;
    r.Build(q.get(), {column("Código", "CODIGO", 60), column("Nome", "NOME", 200)});
    const Document doc = r.Generate();
    ASSERT_FALSE(doc.pages.empty());
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_LE(control.scrolls, 1);
    EXPECT_EQ(control.resets, 0);
    // Whatever holds the controls back during the walk has to be released by the time Generate
    // returns.
    EXPECT_FALSE(q->ControlsDisabled());
    source.removeLink(&control);
}
