// Listings built from grids and grid views: which columns, their alignment, the page turn
// and what an empty list prints.

#include "ListsFixture.h"

#include "framework/U_Listagem.h"
#include "framework/U_Listagem5.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViews.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace framework;
namespace ui = platform::ui;
namespace data = platform::data;
namespace report = platform::report;

namespace {

// Builds supplier listings from grids and grid views and checks which columns reach the report,
// how they are aligned and how many pages come out. SetUp opens the shared query; columns() binds
// a grid or view to it and describes three columns, the last one hidden. CriaRelatorio then turns
// the grid into a report, and Generate lays out its pages. Tests that need other rows close the
// query, change its text and open it again before they build anything.
class Listings : public liststest::ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        q.SQL.SetText(QString(kFornecedores) + " ORDER BY CODIGO_FORNECEDOR");
        q.Open();
    }
    // The suppliers' code, name and (hidden) state.
    template <class G>
    void columns(G& g)
    {
        g.SetDataSource(&ds);
        // Each reference is filled before the next emplace_back, since adding an element may move
        // the earlier ones and leave the reference dangling.
        auto& codigo = g.Columns().emplace_back();
        codigo.FieldName = "CODIGO_FORNECEDOR";
        codigo.Title = "Código";
        codigo.Width = 60;
        auto& razao = g.Columns().emplace_back();
        razao.FieldName = "RAZAO_SOCIAL";
        razao.Title = "Razão social";
        razao.Width = 250;
        auto& uf = g.Columns().emplace_back();
        uf.FieldName = "UF";
        uf.Title = "UF";
        uf.Visible = false;
        // The columns were edited in place, so the grid or view is told once, after the last of
        // them.
        g.ColumnsChanged();
    }
    static QStringList fields(const report::ListingReport& r)
    {
        QStringList out;
        for (const report::GridColumn& c : r.PlacedColumns())
            out << c.FieldName;
        return out;
    }
    // A field that was not placed gives empty flags, which equal neither AlignLeft nor AlignRight,
    // so a comparison with either fails.
    static Qt::Alignment alignmentOf(const report::ListingReport& r, const QString& field)
    {
        for (const report::GridColumn& c : r.PlacedColumns())
            if (c.FieldName == field)
                return c.Alignment;
        return {};
    }

    data::Query q;
    // Declared after q, whose address it takes: members are destroyed in reverse order, so the
    // query outlives its source.
    data::DataSource ds{&q};
};

TEST_F(Listings, ARealGridRendersToPdf)
{
    ui::DBGrid grid;
    columns(grid);
    TF_Listagem listagem;
    listagem.CriaRelatorio(grid);
    listagem.QRLabel1.Text = "Listagem Fornecedores";

    const report::Document doc = listagem.Generate();
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.pages[0].texts();
    for (const char* t : {"Listagem Fornecedores", "Código", "Razão social", "D'AVILA & FILHOS", "DELTA ALIMENTOS", "Emissão:"})
        EXPECT_TRUE(texts.contains(t)) << t;
    // contains compares whole entries, so this looks for the hidden column's heading and not for
    // the two letters inside a longer text.
    EXPECT_FALSE(texts.contains("UF"));
    // The footer names the system, in both frames.
    ASSERT_FALSE(TF_Relatorio_Default::TextoSistema.isEmpty());
    EXPECT_TRUE(texts.contains(TF_Relatorio_Default::TextoSistema));
    TF_Listagem5 listagem5;
    listagem5.CriaRelatorio(grid);
    const report::Document doc5 = listagem5.Generate();
    ASSERT_GE(doc5.pageCount(), 1);
    EXPECT_TRUE(doc5.pages[0].texts().contains(TF_Relatorio_Default::TextoSistema));

    // Declared before the file, so that the file is closed before the directory and its contents
    // are removed.
    QTemporaryDir dir;
    const QString path = dir.filePath("fornecedores.pdf");
    ASSERT_TRUE(listagem.ExportPdf(path));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 1000);
}

TEST_F(Listings, EachVariantTakesItsColumnsAndAlignment)
{
    const Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight;
    ui::DBGrid grid;
    columns(grid);
    ui::GridTableView view;
    columns(view);
    ui::GridBandedTableView banded;
    columns(banded);
    // The hidden UF column tells the variants apart: the plain listing and the banded view leave
    // it out, while the fifth frame keeps it for a grid and a table view. Alignment differs as
    // well: grids set the name to the left, views set both checked columns to the right.
    const struct {
        const char* variant;
        std::function<std::unique_ptr<report::ListingReport>()> build;
        QStringList fields;
        Qt::Alignment codigo, razao;
    } cases[] = {
        {"grid", [&] { auto r = std::make_unique<TF_Listagem>(); r->CriaRelatorio(grid); return r; },
         {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL"}, R, L},
        {"grid 5", [&] { auto r = std::make_unique<TF_Listagem5>(); r->CriaRelatorio(grid); return r; },
         {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL", "UF"}, R, L},
        {"view 5", [&] { auto r = std::make_unique<TF_Listagem5>(); r->CriaRelatorio(view); return r; },
         {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL", "UF"}, R, R},
        {"banded 5", [&] { auto r = std::make_unique<TF_Listagem5>(); r->CriaRelatorio(banded); return r; },
         {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL"}, R, R},
    };
    for (const auto& c : cases) {
        const auto r = c.build();
        EXPECT_EQ(fields(*r), c.fields) << c.variant;
        EXPECT_EQ(alignmentOf(*r, "CODIGO_FORNECEDOR"), c.codigo) << c.variant;
        EXPECT_EQ(alignmentOf(*r, "RAZAO_SOCIAL"), c.razao) << c.variant;
    }
}

TEST_F(Listings, AWideGridTurnsLandscapeOnceAndDropsWhatStillDoesNotFit)
{
    q.Close();
    q.SQL.SetText("SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF, NOME_FANTASIA FROM NORVA_MAT.FORNECEDOR");
    q.Open();
    ui::DBGrid grid;
    grid.SetDataSource(&ds);
    // Four columns of 300 are too wide upright. After the turn three of them fit, and
    // NOME_FANTASIA is left out.
    for (const char* f : {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL", "UF", "NOME_FANTASIA"})
        grid.AddColumn(f, f, 300);

    TF_Listagem listagem;
    // Both positions are read before CriaRelatorio, which moves these elements when it turns the
    // page.
    const double emissionBefore = listagem.QRLabel5.Geometry.left();
    const double pageBefore = listagem.QRSysData2.Geometry.left();
    listagem.CriaRelatorio(grid);
    EXPECT_EQ(listagem.GetOrientation(), report::Orientation::Landscape);
    EXPECT_EQ(fields(listagem), QStringList({"CODIGO_FORNECEDOR", "RAZAO_SOCIAL", "UF"}));
    // The two elements move by the same 87, so the distance between them stays; a second turn
    // would move them again.
    EXPECT_NEAR(listagem.QRLabel5.Geometry.left() - emissionBefore, 87, 0.5);
    EXPECT_NEAR(listagem.QRSysData2.Geometry.left() - pageBefore, 87, 0.5);
}

TEST_F(Listings, AnEmptyListPrintsNothingOnTheFirstFrameAndAPageOnTheFifth)
{
    q.Close();
    // The condition matches no row, so the query is open but empty, which is not the same as
    // having no data set.
    q.SQL.SetText(QString(kFornecedores) + " WHERE 1 = 0");
    q.Open();
    ui::DBGrid grid;
    columns(grid);
    TF_Listagem listagem;
    listagem.CriaRelatorio(grid);
    EXPECT_EQ(listagem.Generate().pageCount(), 0);
    TF_Listagem5 listagem5;
    listagem5.CriaRelatorio(grid);
    EXPECT_EQ(listagem5.Generate().pageCount(), 1);

    // A grid without a data source is accepted without an exception and leaves a report with no
    // headings and no data set.
    ui::DBGrid unbound;
    TF_Listagem none;
    none.CriaRelatorio(unbound);
    EXPECT_TRUE(none.ColumnHeaderBand1.Elements().empty());
    EXPECT_EQ(none.GetDataSet(), nullptr);
}

}  // namespace
