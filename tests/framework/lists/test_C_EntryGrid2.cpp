// The browse form through a small heir over the suppliers: rights, sorting, the filter
// dialog, the refresh of one cached row and the print of its grid.

#include "ListsFixture.h"

#include "framework/C_EntryGrid2.h"
#include "framework/C_FiltroGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/UpdateSql.h"
#include "platform/report/PreviewHooks.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/AlignLayout.h"

#include <QHeaderView>

using namespace framework;
namespace ui = platform::ui;
namespace data = platform::data;
namespace report = platform::report;

namespace {

// Has a WHERE and a parameter of its own but no ORDER BY, so the tests can see sorting and
// filtering wrap it as a subquery while its condition and parameter stay intact.
const QString kLista = "SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF, NOME_FANTASIA FROM NORVA_MAT.FORNECEDOR "
                       "WHERE CODIGO_FORNECEDOR >= :MINIMO";

// A browse form over one cached query, with two probes for the row refresh test: a counter of
// posts and an update statement that leaves a visible mark.
class TF_Fornecedores : public TF_EntryGrid2 {
public:
    TF_Fornecedores() : TF_EntryGrid2(nullptr, "F_Fornecedores")
    {
        SetCaption("Fornecedores");
        Q_Fornecedor.SQL.SetText(kLista);
        // Leaves out supplier 1, ALFA LTDA. The tests therefore see four of the five rows, and
        // each of the four has a different UF, so a sort by UF has no ties.
        Q_Fornecedor.ParamByName("MINIMO").SetAsFloat(2);
        Q_Fornecedor.CachedUpdates = true;
        Q_Fornecedor.UpdateObject = &Upd_Fornecedor;
        // The literal GRAVADO is the mark: if this statement ever reached the database,
        // NOME_FANTASIA would no longer be null.
        Upd_Fornecedor.ModifySQL.SetText("UPDATE NORVA_MAT.FORNECEDOR SET RAZAO_SOCIAL = :RAZAO_SOCIAL, "
                                         "NOME_FANTASIA = 'GRAVADO' WHERE CODIGO_FORNECEDOR = :OLD_CODIGO_FORNECEDOR");
        Q_Fornecedor.BeforePost = [this](data::DataSet&) { ++posts; };
        DBGrid1 = new ui::DBGrid(this, "DBGrid1");
        ui::setAlign(DBGrid1, ui::Align::Client);
        DBGrid1->SetDataSource(&DS_Fornecedor);
        DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { OnCliqueTitulo(c); };
        MainTable = &Q_Fornecedor;
        Grid = DBGrid1;
    }
    // Must stay above DS_Fornecedor, whose initializer takes the address of this query.
    data::Query& Q_Fornecedor = Own<data::Query>("Q_Fornecedor");
    data::DataSource& DS_Fornecedor = Own<data::DataSource>("DS_Fornecedor", &Q_Fornecedor);
    data::UpdateSql& Upd_Fornecedor = Own<data::UpdateSql>("Upd_Fornecedor");
    ui::DBGrid* DBGrid1;
    int posts = 0;
};

class BrowseForm : public liststest::ListsFixture {
protected:
    // Frees the form here so that a test left early by a failed ASSERT still cleans up. A test
    // that frees its form itself has to set the pointer back to null, or it would be freed twice.
    void TearDown() override
    {
        if (form)
            form->Free();
        report::PreviewHooks::restoreDefaults();
    }
    // Overwrites the form pointer without freeing what it held, so a second call in one test needs
    // the first form freed beforehand.
    TF_Fornecedores& shown()
    {
        form = ui::CreateForm<TF_Fornecedores>();
        form->Show();
        return *form;
    }
    // Walks the data set to its end and leaves the cursor there. Position the query after this
    // call, not before it.
    QStringList names() { return column(form->Q_Fornecedor, "RAZAO_SOCIAL"); }
    // Emits the header's own signal, so the click takes the real path through the grid to
    // OnTitleClick. Columns count from 0: 1 is RAZAO_SOCIAL and 2 is UF.
    void clickTitle(int visibleColumn) { emit form->DBGrid1->horizontalHeader()->sectionClicked(visibleColumn); }
    // Runs the filter dialog: types the criterion and confirms, or cancels.
    void filterWith(const QString& criterion, bool confirm)
    {
        // Captures by value, so the stored handler doesn't refer to this method's parameters. It
        // has to be registered before the click that opens the dialog.
        dialogs.OnModal("F_FiltroGlobal", [criterion, confirm](ui::Form& f) {
            auto& dlg = static_cast<TF_FiltroGlobal&>(f);
            dlg.MemoWhere->SetText(criterion);
            (confirm ? dlg.B_OK : dlg.B_Cancela)->Click();
        });
        form->B_Filtro->Click();
    }

    TF_Fornecedores* form = nullptr;
};

// The session flags are denials: 1 takes the right away. Without the update right the button stays
// but turns from "&Altera" into "&Visualiza", while the insert and delete rights disable their
// button and menu item.
TEST_F(BrowseForm, ShowReadsTheSessionRights)
{
    const struct {
        double noInsert, noUpdate, noDelete;
        bool novo;
        const char* altera;
        bool exclui;
    } cases[] = {
        {0, 0, 0, true, "&Altera", true},
        {0, 1, 0, true, "&Visualiza", true},
        {1, 0, 1, false, "&Altera", false},
    };
    for (const auto& c : cases) {
        // Set before the form is created and shown, because the form picks the rights up on its
        // way to being visible.
        erp::setSessionValue(*conn, "NO_INSERT", data::Value(c.noInsert));
        erp::setSessionValue(*conn, "NO_UPDATE", data::Value(c.noUpdate));
        erp::setSessionValue(*conn, "NO_DELETE", data::Value(c.noDelete));
        TF_Fornecedores& f = shown();
        EXPECT_EQ(f.B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(f.Novo1->Enabled(), c.novo);
        EXPECT_EQ(f.B_Altera->Caption(), c.altera);
        EXPECT_EQ(f.B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(f.Exclui1->Enabled(), c.exclui);
        EXPECT_EQ(f.NO_Update, c.noUpdate == 1);
        EXPECT_TRUE(f.Q_Fornecedor.Active());
        EXPECT_EQ(U_NORVA::FormAtivo, "F_Fornecedores");
        // Freed inside the loop so that the next case starts with a new form, and because the
        // active form name is expected to clear once the form is gone.
        form->Free();
        form = nullptr;
        EXPECT_TRUE(U_NORVA::FormAtivo.isEmpty());
    }
}

TEST_F(BrowseForm, SortingWrapsOnceAndReplacesOnlyTheSort)
{
    TF_Fornecedores& f = shown();
    // Bare columns with just a field name: the sort function is called directly here, without the
    // direction switching that title clicks bring.
    ui::GridColumn razao, uf;
    razao.FieldName = "RAZAO_SOCIAL";
    uf.FieldName = "UF";

    OrdenaGridPorColuna(*f.DBGrid1, razao);
    // The second sort is compared with the same prefix as the first. A sort that wrapped the query
    // again would nest a second SELECT * FROM ( and fail the comparison.
    const QString wrapped = "SELECT * FROM (" + kLista + ") X\n/* Clausula ORDER BY */\n";
    EXPECT_EQ(f.Q_Fornecedor.SQL.Text(), wrapped + "ORDER BY \"RAZAO_SOCIAL\"");
    EXPECT_EQ(names(), QStringList({"BETA COMERCIO", "D'AVILA & FILHOS", "DELTA ALIMENTOS", "GAMA ALFA"}));
    OrdenaGridPorColuna(*f.DBGrid1, uf);
    EXPECT_EQ(f.Q_Fornecedor.SQL.Text(), wrapped + "ORDER BY \"UF\"");
    EXPECT_EQ(f.ULTIMO_ORDER_BY_Filtro, "\"UF\"");

    // After a filter the sort keeps the filter's WHERE and replaces only its ORDER BY.
    filterWith("UF <> 'RJ'", true);
    // The filter starts again from the original query instead of wrapping the sorted one, and
    // carries the last sort over as order by UF. Its spacing differs from the sort's, and the
    // exact comparisons depend on that.
    const QString filtered = "SELECT * FROM ( " + kLista + ") X where (UF <> 'RJ')";
    EXPECT_EQ(f.Q_Fornecedor.SQL.Text(), filtered + "/* Clausula ORDER BY */ order by UF");
    OrdenaGridPorColuna(*f.DBGrid1, razao);
    EXPECT_EQ(f.Q_Fornecedor.SQL.Text(), filtered + "\n/* Clausula ORDER BY */\nORDER BY \"RAZAO_SOCIAL\"");
    EXPECT_EQ(names(), QStringList({"BETA COMERCIO", "D'AVILA & FILHOS", "DELTA ALIMENTOS"}));
}

TEST_F(BrowseForm, TitleClicksAlternateTheDirection)
{
    TF_Fornecedores& f = shown();
    const QStringList asc = {"BETA COMERCIO", "D'AVILA & FILHOS", "DELTA ALIMENTOS", "GAMA ALFA"};
    const QStringList desc(asc.rbegin(), asc.rend());
    const struct {
        int column;
        const char* lastLine;
        QStringList rows;
    } clicks[] = {
        {1, "ORDER BY \"RAZAO_SOCIAL\" ASC /* ORDER ASC */", asc},
        {1, "ORDER BY \"RAZAO_SOCIAL\" DESC /* ORDER DESC */", desc},
        {1, "ORDER BY \"RAZAO_SOCIAL\" ASC /* ORDER ASC */", asc},
        {1, "ORDER BY \"RAZAO_SOCIAL\" DESC /* ORDER DESC */", desc},
        {2, "ORDER BY \"UF\" ASC /* ORDER ASC */", {"BETA COMERCIO", "DELTA ALIMENTOS", "GAMA ALFA", "D'AVILA & FILHOS"}},
    };
    for (const auto& c : clicks) {
        clickTitle(c.column);
        EXPECT_EQ(f.Q_Fornecedor.SQL.Lines().last(), c.lastLine);
        EXPECT_EQ(names(), c.rows) << c.lastLine;
    }
    // Five clicks still leave one wrapper around the query.
    EXPECT_EQ(f.Q_Fornecedor.SQL.Text().count("SELECT * FROM ("), 1);
}

// A second grid on a query of its own, its titles wired to the same handler.
class TF_FornecedoresDuasGrades : public TF_Fornecedores {
public:
    // The base constructor has already set MainTable and Grid to the first grid, and they stay so.
    // A handler that relied on them would sort the wrong query when a title of DBGrid2 is clicked.
    TF_FornecedoresDuasGrades()
    {
        Q_Outro.SQL.SetText("SELECT CODIGO_FORNECEDOR, UF FROM NORVA_MAT.FORNECEDOR");
        DBGrid2 = new ui::DBGrid(this, "DBGrid2");
        ui::setAlign(DBGrid2, ui::Align::Bottom, 120);
        DBGrid2->SetDataSource(&DS_Outro);
        DBGrid2->OnTitleClick = [this](ui::GridColumn& c) { OnCliqueTitulo(c); };
    }
    data::Query& Q_Outro = Own<data::Query>("Q_Outro");
    data::DataSource& DS_Outro = Own<data::DataSource>("DS_Outro", &Q_Outro);
    ui::DBGrid* DBGrid2;
};

TEST_F(BrowseForm, ATitleClickSortsTheGridThatWasClicked)
{
    auto* f = ui::CreateForm<TF_FornecedoresDuasGrades>();
    // Stored in the fixture so that TearDown frees it; shown() can't be used because it creates
    // the base form.
    form = f;
    f->Show();
    // Opened by hand, since this query is not the form's MainTable.
    f->Q_Outro.Open();
    const QString lista = f->Q_Fornecedor.SQL.Text();
    emit f->DBGrid2->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(f->Q_Outro.SQL.Lines().last(), "ORDER BY \"CODIGO_FORNECEDOR\" ASC /* ORDER ASC */");
    EXPECT_TRUE(f->Q_Outro.Active());
    EXPECT_EQ(f->Q_Fornecedor.SQL.Text(), lista);
    emit f->DBGrid1->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(f->Q_Fornecedor.SQL.Lines().last(), "ORDER BY \"UF\" ASC /* ORDER ASC */");
    EXPECT_EQ(f->Q_Outro.SQL.Lines().last(), "ORDER BY \"CODIGO_FORNECEDOR\" ASC /* ORDER ASC */");
}

TEST_F(BrowseForm, FilterAppliesAndACancelledOneChangesNothing)
{
    TF_Fornecedores& f = shown();
    filterWith("UF <> 'RJ'", true);
    EXPECT_EQ(names(), QStringList({"BETA COMERCIO", "D'AVILA & FILHOS", "DELTA ALIMENTOS"}));
    EXPECT_EQ(f.ULTIMO_CRITERIO_Filtro, "UF <> 'RJ'");
    // The filter replaced the SQL text, and the parameter value has to survive that; without it
    // the inner WHERE would lose its lower bound.
    EXPECT_EQ(f.Q_Fornecedor.ParamByName("MINIMO").AsFloat(), 2.0);

    const QString sql = f.Q_Fornecedor.SQL.Text();
    // Row 2 is away from the start, so a reopened query would show in the position as well as in
    // the bookmark.
    f.Q_Fornecedor.SetRecNo(2);
    const data::Bookmark where = f.Q_Fornecedor.GetBookmark();
    filterWith("UF = 'MG'", false);
    EXPECT_EQ(f.Q_Fornecedor.SQL.Text(), sql);
    EXPECT_TRUE(f.Q_Fornecedor.Active());
    EXPECT_TRUE(f.Q_Fornecedor.BookmarkValid(where));   // not reopened
    EXPECT_EQ(f.Q_Fornecedor.RecNo(), 2);
    EXPECT_EQ(f.ULTIMO_CRITERIO_Filtro, "UF <> 'RJ'");

    // A criterion that tries a second statement is refused; the list stays as it was.
    dialogs.OnModal("F_FiltroGlobal", [](ui::Form& dlgForm) {
        auto& dlg = static_cast<TF_FiltroGlobal&>(dlgForm);
        dlg.MemoWhere->SetText("1=1; DELETE FROM NORVA_MAT.FORNECEDOR");
        EXPECT_THROW(dlg.B_OK->Click(), data::Abort);
        // The refusal leaves the dialog open without a result, so the handler still has to cancel
        // it to end the modal run.
        EXPECT_EQ(dlg.ModalResult(), ui::mrNone);
        dlg.B_Cancela->Click();
    });
    f.B_Filtro->Click();
    EXPECT_EQ(f.Q_Fornecedor.SQL.Text(), sql);
    EXPECT_EQ(f.ULTIMO_CRITERIO_Filtro, "UF <> 'RJ'");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.FORNECEDOR").toInt64(), 5);

    // The last filter again, silently, with an extra condition.
    f.AplicaFiltro("CODIGO_FORNECEDOR > 2");
    // Three conditions meet: codes from 2, UF not RJ, and codes above 2. Codes 3, 4 and 5 pass the
    // last, and 4 (GAMA ALFA, RJ) falls to the criterion, leaving 3 and 5.
    EXPECT_EQ(names(), QStringList({"D'AVILA & FILHOS", "DELTA ALIMENTOS"}));
    EXPECT_EQ(f.ULTIMA_CONDICAO_EXTRA, "CODIGO_FORNECEDOR > 2");
    // The extra condition is kept apart from the user's criterion, which stays unchanged.
    EXPECT_EQ(f.ULTIMO_CRITERIO_Filtro, "UF <> 'RJ'");
}

TEST_F(BrowseForm, AtualizaValueFieldsRefreshesTheCachedRowWithoutWriting)
{
    TF_Fornecedores& f = shown();
    const QString modify = f.Upd_Fornecedor.ModifySQL.Text();
    ASSERT_TRUE(f.Q_Fornecedor.Locate("CODIGO_FORNECEDOR", {data::Value(3.0)}));
    // Changes the row behind the form's back: the open query still holds the old name, so the new
    // one can only appear through the refresh.
    exec("UPDATE NORVA_MAT.FORNECEDOR SET RAZAO_SOCIAL = 'NOVO NOME' WHERE CODIGO_FORNECEDOR = 3");

    f.AtualizaValueFields("codigo_fornecedor");
    EXPECT_EQ(f.Q_Fornecedor.FieldByName("RAZAO_SOCIAL").AsString(), "NOVO NOME");
    EXPECT_EQ(f.Q_Fornecedor.FieldByName("CODIGO_FORNECEDOR").AsFloat(), 3.0);
    // The refresh goes through one Post on the cached row, yet must leave no pending update;
    // otherwise a later apply would write the row back to the database.
    EXPECT_FALSE(f.Q_Fornecedor.UpdatesPending());
    EXPECT_EQ(f.posts, 1);
    EXPECT_TRUE(scalar("SELECT NOME_FANTASIA FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 3").isNull());
    EXPECT_EQ(f.Upd_Fornecedor.ModifySQL.Text(), modify);
    EXPECT_THROW(f.AtualizaValueFields("NAO_EXISTE"), data::DataError);
}

TEST_F(BrowseForm, PrintPreviewsTheGridAndWithoutOneDoesNothing)
{
    int previews = 0;
    QStringList texts;
    // Stands in for showing the preview modally and reports it as accepted. The texts are copied
    // out here, while the window and its document are certain to exist. The cast to a reference
    // throws if some other dialog arrives.
    report::PreviewHooks::showModal = [&](QDialog& d) {
        ++previews;
        auto& w = dynamic_cast<report::PreviewWindow&>(d);
        texts = w.viewer()->document()->pages.at(0).texts();
        return int(QDialog::Accepted);
    };
    TF_Fornecedores& f = shown();
    // With no grid set, printing must return before it builds a preview, so the counter stays at
    // 0. Setting the grid again then makes the same call show one.
    f.Grid = nullptr;
    f.B_PrintClick(nullptr);
    EXPECT_EQ(previews, 0);

    f.Grid = f.DBGrid1;
    f.B_PrintClick(nullptr);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(texts.contains("Listagem Fornecedores"));
    EXPECT_TRUE(texts.contains("GAMA ALFA"));
}

}  // namespace
