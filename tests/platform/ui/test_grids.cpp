/*
 * Drives the data grids against small in-memory data sets and checks both what their models report
 * and what they paint. Each test binds a data set to a data source and the source to a grid
 * through makeGrid, defines columns, usually shows the form, and then opens the data. From there
 * it acts through the data set, the grid's own calls or simulated mouse and keys, and looks for
 * the effect on the other side. Model rows and columns count from 0 while RecNo counts from 1, so
 * row 1 of the grid is record 2. Tests that use pixels or cell rectangles show the form first,
 * since geometry is settled only then.
 */
#include "MemoryDataSet.h"
#include "UiTest.h"

#include "platform/data/DataSource.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridGroups.h"
#include "platform/ui/GridViews.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <numeric>

using namespace platform::ui;
using platform::data::DataSource;
using platform::data::Value;

namespace {

// Holds what the tests share: a form with a vertical layout, scripted dialogs and the list of
// reported errors. Data sets and sources are locals of each test, so they are destroyed before the
// form and its grid. dialogs must stay declared before scope, and form before box, because each is
// used to build the next.
class Grids : public ::testing::Test {
protected:
    Grids() : scope(dialogs), form(nullptr, "F_Grade"), box(new QVBoxLayout(&form))
    {
        form.resize(640, 360);
        // Errors that reach the application land in a list, which lets a test tell a silent
        // refusal from a reported one.
        application().OnException = [this](const std::exception& e) { errors << e.what(); };
    }
    // The handler captures this fixture, so it must not stay behind in the application object.
    ~Grids() override { application().OnException = nullptr; }

    // Links data set, source and grid in that order and returns a borrowed pointer, as the form is
    // the grid's parent. G can be any grid class built from a parent and a name that takes a data
    // source.
    template <class G>
    G* makeGrid(platform::data::DataSet& q, DataSource& ds)
    {
        ds.SetDataSet(&q);
        auto* g = new G(&form, "Grid1");
        g->SetDataSource(&ds);
        box->addWidget(g);
        return g;
    }
    // Runs the pending messages so that sizes and positions are final on return. A failed
    // ASSERT_TRUE leaves only this function, not the test that called it.
    void show()
    {
        ASSERT_TRUE(uitest::showActive(form));
        application().ProcessMessages();
    }
    QModelIndex cell(DataGridView& g, int row, int col) { return g.model()->index(row, col); }

    ScriptedDialogs dialogs;
    DialogsScope scope;
    Form form;
    QVBoxLayout* box;
    QStringList errors;
};

TEST_F(Grids, WithoutColumnsEveryVisibleFieldIsAColumn)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    // Field setups are registered before Open. Hiding GRUPO leaves four of the five fields, and
    // VALOR, which gets no label, falls back to its field name as title.
    q->SetFieldSetup("GRUPO", [](platform::data::Field& f) { f.Visible = false; });
    q->SetFieldSetup("NOME", [](platform::data::Field& f) { f.DisplayLabel = "Nome"; });
    show();
    q->Open();
    ASSERT_EQ(g->model()->columnCount(), 4);
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), "Nome");
    EXPECT_EQ(g->model()->headerData(2, Qt::Horizontal).toString(), "VALOR");
    EXPECT_EQ(g->model()->data(cell(*g, 1, 1)).toString(), "Bisteca");
}

TEST_F(Grids, DefinedColumnsSetTitleWidthColourAndAlignment)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->AddColumn("NOME", "Razão Social", 150);
    GridColumn& v = g->AddColumn("VALOR", "Valor Total");
    // Blue is in the high byte: 0xE1FFFF is red FF, green FF, blue E1, as the QColor expected
    // further down spells out.
    v.Background = Color{0xE1FFFF};
    g->AddColumn("INEXISTENTE", "Sem campo");
    // The colour was written straight into the returned column, so the grid is told that its
    // columns changed.
    g->ColumnsChanged();
    q->Open();
    QAbstractItemModel* m = g->model();
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Razão Social");
    EXPECT_EQ(g->horizontalHeader()->sectionSize(0), 150);
    EXPECT_EQ(m->data(cell(*g, 0, 1), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xE1));
    // No alignment was set on either column: the number goes to the right and the text to the left
    // by field type.
    EXPECT_TRUE(Qt::Alignment(m->data(cell(*g, 0, 1), Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    EXPECT_TRUE(Qt::Alignment(m->data(cell(*g, 0, 0), Qt::TextAlignmentRole).toInt()) & Qt::AlignLeft);
    EXPECT_FALSE(m->data(cell(*g, 0, 2)).isValid());   // a column without its field stays empty
}

TEST_F(Grids, AHundredThousandRowsOpenWithOnlyWhatTheViewShows)
{
    // Rows come from a function called by index, and q.produced counts those made, which shows how
    // far the grid has read.
    uitest::MemoryDataSet q({uitest::column("ID", platform::data::FieldType::Float),
                             uitest::column("NOME", platform::data::FieldType::String, 20)},
                            100000, [](int i) { return std::vector<Value>{double(i + 1), QString("Nota %1").arg(i + 1)}; });
    DataSource ds;
    auto* g = makeGrid<DBGrid>(q, ds);
    show();
    q.Open();
    application().ProcessMessages();
    EXPECT_GT(g->model()->rowCount(), 5);      // the visible rows are there
    EXPECT_LT(q.produced, 2000);               // and not many more
    // The bottom is that of the rows read so far, not of all 100000, so getting there calls for
    // one more batch.
    g->scrollToBottom();
    application().ProcessMessages();
    // At least as many rows were produced as the model counts, so the model does not announce rows
    // that were never read.
    EXPECT_GT(q.produced, g->model()->rowCount() - 1);
    const int before = g->model()->rowCount();
    EXPECT_LT(before, 5000);                    // scrolling reads a batch, not the rest
    // Going to the last record does need everything: the model now has 100000 rows, the current
    // one is 99999 counted from 0, and its ID is 100000.
    q.Last();
    EXPECT_EQ(g->model()->rowCount(), 100000);
    EXPECT_EQ(g->currentIndex().row(), 99999);
    EXPECT_EQ(g->model()->data(g->currentIndex()).toString(), "100000");
}

TEST_F(Grids, TheCurrentRowFollowsTheDataSetBothWays)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    int scrolls = 0;
    q->AfterScroll = [&](platform::data::DataSet&) { ++scrolls; };
    show();
    q->Open();
    g->setFocus();
    EXPECT_EQ(g->currentIndex().row(), 0);
    q->Next();
    EXPECT_EQ(g->currentIndex().row(), 1);
    // Open and Next have already scrolled, so the count restarts to measure the key press alone.
    scrolls = 0;
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(q->RecNo(), 3);
    // Exactly one: the grid moving the data set and then following it must not cause a second
    // scroll.
    EXPECT_EQ(scrolls, 1);

    // A refused scroll keeps the dataset, and the grid goes back to it.
    q->BeforeScroll = [](platform::data::DataSet&) { throw platform::data::Abort(); };
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(q->RecNo(), 3);
    EXPECT_EQ(g->currentIndex().row(), 2);
    // Abort is the silent exception: it stops the move without being reported to the application.
    EXPECT_TRUE(errors.isEmpty());
    // The refusal is lifted before the insert and cancel that follow.
    q->BeforeScroll = nullptr;

    // Rows inserted and cancelled come and go.
    q->Insert();
    EXPECT_EQ(g->model()->rowCount(), 4);
    // Where the new row lands is left to the data set; the grid only has to agree with CurrentRow.
    EXPECT_EQ(g->currentIndex().row(), q->CurrentRow());
    q->Cancel();
    EXPECT_EQ(g->model()->rowCount(), 3);
}

TEST_F(Grids, TitleClickAndDoubleClickReachTheirHandlers)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->AddColumn("ID", "Código");
    g->AddColumn("NOME", "Nome");
    QString clicked;
    int doubles = 0;
    g->OnTitleClick = [&](GridColumn& c) { clicked = c.FieldName; };
    g->OnDblClick = [&](QObject*) {
        ++doubles;
        EXPECT_EQ(q->RecNo(), 2);   // the clicked row is current by then
    };
    show();
    q->Open();
    QHeaderView* h = g->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    EXPECT_EQ(clicked, "NOME");
    const QRect r = g->visualRect(cell(*g, 1, 0));
    // The plain click makes record 2 current first, which is what the check inside OnDblClick
    // relies on.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(doubles, 1);
}

TEST_F(Grids, TheDrawHookReadsTheDrawnRowAndDecidesColoursAndText)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->AddColumn("NOME", "Nome", 120);
    g->AddColumn("ATIVO", "Ativo", 60);
    std::map<int, QString> seen;
    g->OnDrawColumnCell = [&](CellPaint& c) {
        // Kept by row, so that the values read while painting can be compared with the rows they
        // belong to: the cursor stays on the first row, yet row 1 must give its own "N".
        seen[c.Row] = c.Value("ATIVO").toString();
        if (c.Value("ATIVO").toString() == "N" && !c.Selected) {
            c.Background = clRed;
            c.FontColor = clWhite;
            c.Text = "Inativo";
        }
    };
    show();
    q->Open();
    const QImage img = g->viewport()->grab().toImage();
    EXPECT_EQ(q->CurrentRow(), 0);             // painting did not move the cursor
    EXPECT_EQ(seen[0], "S");
    EXPECT_EQ(seen[1], "N");
    const QRect inactive = g->visualRect(cell(*g, 1, 0));
    // Two pixels from the cell's left edge, half way down, to meet the background rather than the
    // text.
    EXPECT_EQ(img.pixelColor(inactive.left() + 2, inactive.center().y()), QColor(Qt::red));
    const QRect plain = g->visualRect(cell(*g, 2, 0));
    EXPECT_EQ(img.pixelColor(plain.left() + 2, plain.center().y()), QColor(Qt::white));
}

TEST_F(Grids, EnterMovesToTheNextColumnAndWrapsOnTheSameRow)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->AddColumn("ID");
    g->AddColumn("NOME");
    g->AddColumn("VALOR");
    show();
    q->Open();
    q->Next();
    g->setFocus();
    g->SetSelectedIndex(1);
    // The form has no key handler in this test, so it is the grid itself that answers Enter: from
    // column 1 to 2, then from the last one back to 0 on the same record.
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->SelectedIndex(), 2);
    EXPECT_EQ(g->SelectedField()->FieldName(), "VALOR");
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->SelectedIndex(), 0);
    EXPECT_EQ(q->RecNo(), 2);
}

TEST_F(Grids, AnEditableGridWritesIntoTheRowItEdits)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->AddColumn("NOME");
    g->AddColumn("ID").ReadOnly = true;
    g->ColumnsChanged();
    show();
    q->Open();
    EXPECT_FALSE(g->model()->flags(cell(*g, 0, 0)) & Qt::ItemIsEditable);   // grids start read-only
    g->SetReadOnly(false);
    // Opening the grid for editing does not override a column marked read-only.
    EXPECT_FALSE(g->model()->flags(cell(*g, 0, 1)) & Qt::ItemIsEditable);
    // The data set is on the first record when row 1 is written. The grid has to move it there
    // before starting the edit, or the text would go into Alcatra's row.
    ASSERT_TRUE(g->model()->setData(cell(*g, 1, 0), "Lagarto"));
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(q->State(), platform::data::DataSetState::Edit);
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Lagarto");
    q->Post();
    EXPECT_EQ(g->model()->data(cell(*g, 1, 0)).toString(), "Lagarto");
}

TEST_F(Grids, AColumnButtonRunsInTheOpenEditorAndCommitReportsARefusal)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->AddColumn("NOME").Button = ColumnButton::Ellipsis;
    g->AddColumn("VALOR");
    g->ColumnsChanged();
    g->SetReadOnly(false);
    show();
    q->Open();
    // Stands for what a user would pick in the handler: while empty the handler writes nothing,
    // later it writes this text to the field.
    QString escolha;
    int cliques = 0;
    g->OnButtonClick = [&](GridColumn& c) {
        ++cliques;
        EXPECT_EQ(c.FieldName, "NOME");
        if (escolha.isEmpty()) return;
        q->Edit();
        q->FieldByName("NOME").SetAsString(escolha);
    };
    // A column without a button, and a read-only grid, have none to press.
    g->setCurrentIndex(cell(*g, 0, 1));
    EXPECT_FALSE(g->ClickColumnButton());
    g->SetReadOnly(true);
    g->setCurrentIndex(cell(*g, 0, 0));
    EXPECT_FALSE(g->ClickColumnButton());
    // The refused presses must not have opened an editor as a side effect.
    EXPECT_EQ(g->Editor(), nullptr);
    g->SetReadOnly(false);
    // The button opens the editor; a handler that writes nothing leaves the typed text.
    g->edit(cell(*g, 0, 0));
    auto* e = qobject_cast<QLineEdit*>(g->Editor());
    ASSERT_NE(e, nullptr);
    e->setText("digitado");
    ASSERT_TRUE(g->ClickColumnButton());
    EXPECT_EQ(e->text(), "digitado");
    escolha = "Maminha";
    ASSERT_TRUE(g->ClickColumnButton());
    EXPECT_EQ(cliques, 2);
    // The same editor is still open; only its text was refreshed from the field the handler wrote.
    EXPECT_EQ(g->Editor(), e);
    EXPECT_EQ(e->text(), "Maminha");
    // A change handler that refuses the text keeps the editor open with it.
    ds.OnDataChange = [](DataSource&, platform::data::Field* f) {
        // The field pointer can be null, so it is tested before its text is read.
        if (f && f->AsString() == "Recusado") throw platform::data::Abort();
    };
    e->setText("Recusado");
    // The Abort thrown on the change makes the commit return false, and no error is reported, as
    // the last check of the test confirms.
    EXPECT_FALSE(g->CommitEditor());
    EXPECT_EQ(g->Editor(), e);
    e->setText("Aceito");
    EXPECT_TRUE(g->CommitEditor());
    // The editor is expected to be gone only after pending messages have run.
    application().ProcessMessages();
    EXPECT_EQ(g->Editor(), nullptr);
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Aceito");
    EXPECT_FALSE(g->CommitEditor());   // none open
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Grids, ACheckBoxColumnTicksTheRowsHoldingItsValue)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->AddColumn("ATIVO").CheckedValue = "S";
    g->AddColumn("NOME");
    g->ColumnsChanged();
    show();
    q->Open();
    EXPECT_EQ(g->model()->data(cell(*g, 0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(g->model()->data(cell(*g, 1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Unchecked is 0, and so is toInt of an invalid value. Only isValid tells an empty box from a
    // cell that has no box, such as NOME below.
    EXPECT_TRUE(g->model()->data(cell(*g, 1, 0), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(g->model()->data(cell(*g, 0, 0)).isValid());   // the box, no text
    EXPECT_FALSE(g->model()->data(cell(*g, 0, 1), Qt::CheckStateRole).isValid());
    EXPECT_EQ(g->model()->data(cell(*g, 0, 1)).toString(), "Alcatra");
    EXPECT_FALSE(g->model()->flags(cell(*g, 0, 0)) & Qt::ItemIsUserCheckable);   // shown, not ticked by hand
}

TEST_F(Grids, AYesNoColumnIsACheckBoxTickedForYesAndDrawnWithoutItsValue)
{
    using uitest::column;
    using platform::data::FieldType;
    // Each row: a number and a text flag, and whether the row counts as yes.
    const std::vector<std::vector<Value>> rows = {{1.0, "S"}, {0.0, "N"}, {Value(), Value()}, {1.0, "S"}, {2.0, "s"}};
    // Runs parallel to rows. The match is exact: 2 is not "1", "s" is not "S", and a null counts
    // as no.
    const bool yes[] = {true, false, false, true, false};
    uitest::MemoryDataSet q({column("NUM", FieldType::Float), column("TXT", FieldType::String, 1)}, rows);
    DataSource ds;
    auto* g = makeGrid<DBGrid>(q, ds);
    // The checked value is text even for a numeric field, so 1.0 has to match "1".
    g->AddColumn("NUM", "N", 40).CheckedValue = "1";
    g->AddColumn("TXT", "T", 40).CheckedValue = "S";
    g->ColumnsChanged();
    g->PaintHook = [](CellPaint& p) { p.Text = "X"; };   // a hook's text does not replace the box
    show();
    q.Open();
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_EQ(g->model()->data(cell(*g, r, c), Qt::CheckStateRole).toInt(), yes[r] ? Qt::Checked : Qt::Unchecked);
            EXPECT_FALSE(g->model()->data(cell(*g, r, c)).isValid());
        }
    // Drawn: a ticked box looks like every other ticked box and unlike an empty one.
    g->setCurrentIndex(cell(*g, 4, 1));
    // The current cell was moved to the last row and the selection is cleared, so that no
    // highlight colours rows 0 to 3, which are compared below.
    g->clearSelection();
    const QImage shot = g->viewport()->grab().toImage();
    // One pixel is trimmed on each side so that the cell's borders do not take part in the
    // comparison.
    auto at = [&](int r) { return shot.copy(g->visualRect(cell(*g, r, 0)).adjusted(1, 1, -1, -1)); };
    EXPECT_EQ(at(0), at(3));
    // Row 1 holds 0 and row 2 a null; both must look like the same empty box.
    EXPECT_EQ(at(1), at(2));
    EXPECT_NE(at(0), at(1));
}

TEST_F(Grids, MultiSelectGivesTheChosenRows)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->SetMultiSelect(true);
    show();
    q->Open();
    EXPECT_EQ(g->SelectedRows(), std::vector<int>{0});   // nothing chosen: the current row
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell(*g, 0, 0)).center());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, g->visualRect(cell(*g, 2, 0)).center());
    EXPECT_EQ(g->SelectedRows(), (std::vector<int>{0, 2}));
    // The data set follows the last click, although two rows are chosen.
    EXPECT_EQ(q->RecNo(), 3);
}

TEST_F(Grids, FooterSummariesSkipNullsAndFollowPosts)
{
    auto q = uitest::products();
    DataSource ds;
    auto* v = makeGrid<GridTableView>(*q, ds);
    v->CreateColumn("cxNome", "NOME", "Nome");
    v->CreateColumn("cxValor", "VALOR", "Valor");
    v->CreateColumn("cxGrupo", "GRUPO", "Grupo");
    v->SetShowFooter(true);
    v->SetSummary("cxNome", SummaryKind::Count);
    v->SetSummary("cxValor", SummaryKind::Sum, "0.00");
    v->SetSummary("cxGrupo", SummaryKind::Average);
    q->Open();
    EXPECT_EQ(v->SummaryValue(0).toDouble(), 3);
    // Two rows add up to 30.5 and Costela's VALOR is null, so it adds nothing; GRUPO holds 1, 1
    // and 2, whose average is 4/3. The form is not shown: the summaries need no painting.
    EXPECT_DOUBLE_EQ(v->SummaryValue(1).toDouble(), 30.5);
    EXPECT_DOUBLE_EQ(v->SummaryValue(2).toDouble(), 4.0 / 3.0);
    // The expected text comes from the same formatter, so the check does not depend on the decimal
    // separator.
    EXPECT_EQ(v->FooterText(1), platform::data::formatFloat("0.00", 30.5));
    q->Last();
    q->Edit();
    // Fills in the null, so the sum must grow by the whole 4.5, from 30.5 to 35.
    q->FieldByName("VALOR").SetAsFloat(4.5);
    q->Post();
    EXPECT_DOUBLE_EQ(v->SummaryValue(1).toDouble(), 35.0);
}

TEST_F(Grids, BandedViewKeepsBandsTogetherAndExportsWhatItShows)
{
    auto q = uitest::products();
    DataSource ds;
    auto* v = makeGrid<GridBandedTableView>(*q, ds);
    const int produto = v->CreateBand("Produto");
    const int valores = v->CreateBand("Valores");
    // Valor is created first but belongs to the second band, so it has to end up last: the order
    // of bands goes before the order of creation.
    v->CreateColumn("cxValor", "VALOR", "Valor").Band = valores;
    v->CreateColumn("cxId", "ID", "Código").Band = produto;
    v->CreateColumn("cxNome", "NOME", "Nome").Band = produto;
    // A hidden column must be missing from the export, which is why three columns are expected and
    // not four.
    v->CreateColumn("cxAtivo", "ATIVO", "Ativo").Visible = false;
    v->ColumnsChanged();
    v->SetShowFooter(true);
    v->SetSummary("cxValor", SummaryKind::Max);
    QString header;
    v->OnColumnHeaderClick = [&](GridColumn& c) { header = c.Name; };
    show();
    q->Open();

    const GridExport x = v->ExportData();
    ASSERT_EQ(x.Columns.size(), 3u);
    EXPECT_EQ(x.Columns[0].Caption, "Código");
    EXPECT_EQ(x.Columns[1].Caption, "Nome");
    EXPECT_EQ(x.Columns[2].Caption, "Valor");
    EXPECT_EQ(x.Columns[0].Band, "Produto");
    EXPECT_EQ(x.Columns[2].Band, "Valores");
    ASSERT_EQ(x.Rows.size(), 3u);
    EXPECT_EQ(x.Rows[1], (QStringList{"2", "Bisteca", "20"}));
    EXPECT_EQ(x.Rows[2][2], "");
    // The footer has one entry for each exported column, empty where no summary was set; the
    // largest VALOR is 20, as the null is skipped.
    EXPECT_EQ(x.Footer, (QStringList{"", "", "20"}));

    QHeaderView* h = v->Table().horizontalHeader();
    // Section 2 on the screen is Valor, the column created first, so the handler must receive the
    // column shown there and not the one with that creation number.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, h->height() / 2));
    EXPECT_EQ(header, "cxValor");
}

}  // namespace

TEST_F(Grids, APushButtonColumnRunsTheHandlerOnTheRowClicked)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->AddColumn("NOME");
    // This column has no field, only a name, and the handler recognises it by that name.
    GridColumn botao;
    botao.Name = "colBotao";
    botao.Button = ColumnButton::Push;
    botao.ButtonCaption = "Usar";
    g->AddColumn(botao);
    g->SetReadOnly(false);
    show();
    q->Open();
    QStringList linhas;
    g->OnButtonClick = [&](GridColumn& c) {
        EXPECT_EQ(c.Name, "colBotao");
        linhas << q->FieldByName("NOME").AsString();
    };
    // A click on the button of the second row makes that row current, and opens no editor.
    const QRect r = g->visualRect(cell(*g, 1, 1));
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    // One entry proves that the handler ran once, and its equality with the current NOME that it
    // ran after the move to the clicked row.
    EXPECT_EQ(linhas, QStringList{q->FieldByName("NOME").AsString()});
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(g->Editor(), nullptr);
    EXPECT_FALSE(g->model()->flags(cell(*g, 1, 1)) & Qt::ItemIsEditable);
    // Pressed from code on the current cell, as the click does.
    g->setCurrentIndex(cell(*g, 0, 1));
    ASSERT_TRUE(g->ClickColumnButton());
    EXPECT_EQ(linhas.size(), 2);
    EXPECT_EQ(q->RecNo(), 1);
    // A row that refuses to be left keeps the focus: the button of the other row does not run.
    q->BeforeScroll = [](platform::data::DataSet&) { throw platform::data::Abort(); };
    // Abort refuses the move from record 1 to record 3, so the click must neither change the
    // record nor add a third name.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell(*g, 2, 1)).center());
    EXPECT_EQ(linhas.size(), 2);
    EXPECT_EQ(q->RecNo(), 1);
    q->BeforeScroll = nullptr;
}

TEST_F(Grids, ColumnsFittedToTheWidthKeepTheirSharesAsTheGridAndItsColumnsChange)
{
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    // The widths act as shares once auto width is on: 100, 200 and 100 make 1:2:1.
    g->AddColumn("ID", "Código", 100);
    g->AddColumn("NOME", "Nome", 200);
    g->AddColumn("VALOR", "Valor", 100);
    g->SetColumnAutoWidth(true);
    show();
    q->Open();
    application().ProcessMessages();
    // Reads the widths anew on each call, visible columns only, so its size also shows how many
    // are left.
    const auto larguras = [&] {
        std::vector<int> w;
        for (int i = 0; i < g->VisibleColumnCount(); ++i) w.push_back(g->horizontalHeader()->sectionSize(i));
        return w;
    };
    const auto soma = [](const std::vector<int>& w) { return std::accumulate(w.begin(), w.end(), 0); };
    // The columns ask for 400 in total, so 640 makes them stretch and 333 makes them shrink.
    for (int largura : {640, 333}) {
        SCOPED_TRACE(largura);
        form.resize(largura, 360);
        application().ProcessMessages();
        const std::vector<int> w = larguras();
        ASSERT_EQ(w.size(), 3u);
        // The sum must be exact, with no gap and no scroll bar, while single widths may be off by
        // the pixels lost in rounding.
        EXPECT_EQ(soma(w), g->viewport()->width());
        EXPECT_NEAR(w[1], 2 * w[0], 2);
        EXPECT_NEAR(w[2], w[0], 2);
        EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
    }
    // A column hidden leaves its room to the others.
    g->Columns()[1].Visible = false;
    g->ColumnsChanged();
    application().ProcessMessages();
    const std::vector<int> w = larguras();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(soma(w), g->viewport()->width());
    // With NOME hidden the shares left are 100 and 100, so the two halves differ by one pixel at
    // most.
    EXPECT_NEAR(w[0], w[1], 1);
}

TEST_F(Grids, AGroupedGridOpensEachGroupWithAHeaderBand)
{
    // Groups 1 (Alcatra, Bisteca) and 2 (Costela): the first row of each is twice as high and
    // its upper half reads the caption and value on the band's colour.
    auto q = uitest::products();
    DataSource ds;
    auto* g = makeGrid<DBGrid>(*q, ds);
    g->AddColumn("NOME", "Nome", 120);
    g->AddColumn("VALOR", "Valor", 80);
    g->ColumnsChanged();
    // GRUPO is not among the grid's columns; the groups read it from the data set by field name.
    auto* grupos = new GridGroups(*g, "GRUPO", "Grupo");
    show();
    q->Open();
    application().ProcessMessages();
    // What is expected of one row: whether it opens a group and, if so, its band text; a null
    // texto means there is none to check.
    struct Linha {
        int row;
        bool inicio;
        const char* texto;
    };
    // The height of an ordinary row, against which the doubled rows are measured.
    const int base = g->verticalHeader()->defaultSectionSize();
    const QImage img = g->viewport()->grab().toImage();
    for (const Linha& l : {Linha{0, true, "Grupo: 1"}, Linha{1, false, nullptr}, Linha{2, true, "Grupo: 2"}}) {
        SCOPED_TRACE(l.row);
        EXPECT_EQ(grupos->StartsGroup(l.row), l.inicio);
        EXPECT_EQ(g->rowHeight(l.row), l.inicio ? 2 * base : base);
        // Column 1 is used, and its right edge below, to show that the band runs across the row
        // and to stay clear of its text at the left.
        const QRect r = g->visualRect(cell(*g, l.row, 1));
        // The band's colour on the upper half of a group's first row, the row's own below.
        EXPECT_EQ(img.pixelColor(r.right() - 2, r.top() + 2) == toQColor(clBtnFace), l.inicio);
        if (l.texto) EXPECT_EQ(grupos->GroupText(l.row), QString::fromLatin1(l.texto));
        // The cell keeps its text below the band.
        EXPECT_FALSE(g->CellText(l.row, 0).isEmpty());
    }
    // The grid's own painter still draws the cells, below the band.
    EXPECT_EQ(img.pixelColor(g->visualRect(cell(*g, 1, 0)).left() + 2, g->visualRect(cell(*g, 1, 0)).center().y()),
              QColor(Qt::white));
    // A new run of values opens a group as the rows change.
    q->First();
    q->Edit();
    // The groups become 3, 1, 2. Row 1 no longer equals the row above it, so it opens a group
    // although its own value did not change.
    q->FieldByName("GRUPO").SetAsFloat(3);
    q->Post();
    application().ProcessMessages();
    EXPECT_TRUE(grupos->StartsGroup(1));
    // The row heights must follow the post as well, or the new band would cover the cell's text.
    EXPECT_EQ(g->rowHeight(1), 2 * base);
    EXPECT_TRUE(errors.isEmpty());
}
