// The search dialogs of the three generations and the title sort of the oldest one.

#include "ListsFixture.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace framework;
namespace ui = platform::ui;
namespace data = platform::data;

namespace {

// Drives the three search dialogs and the grid-title sort against the fixture's suppliers and
// checks the rows, the SQL text and the returned value. A test creates a form, registers with
// dialogs.OnModal a handler that plays the user, and then calls Open, which runs the handler while
// the dialog is modal; the handler therefore has to be registered before each Open. The wrapper
// frees its form on leaving the scope, so this also happens when an ASSERT returns early. Some
// tests open the same form twice to show what is reset and what is kept between two uses.
template <class F>
struct Owned {
    F* form;
    explicit Owned(F* f) : form(f) {}
    ~Owned() { form->Free(); }
    F* operator->() const { return form; }
};

class SearchDialogs : public liststest::ListsFixture {};

// ---- generation 5 -------------------------------------------------------------------------

TEST_F(SearchDialogs, Gen5SingleHitWithQuoteConfirmsAtOnce)
{
    Owned dlg(ui::CreateForm<TF_PesquisaGlobal5>());
    QString whereLine;
    // The handler runs inside Open further down, so whereLine is filled only once Open has
    // returned. A failed ASSERT in here leaves the handler, not the whole test.
    dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) {
        dlg->ComboBox1->SetText("RAZAO_SOCIAL");
        dlg->ComboBox2->SetText("Contendo");
        dlg->Word_Search->SetText("d'avila");
        ASSERT_TRUE(dlg->B_Localiza->isEnabled());
        // One supplier matches, so this click alone confirms: no B_OK follows, and Open still
        // hands back the code of supplier 3.
        dlg->B_Localiza->Click();
        // The condition stands on the line right after its marker comment, hence the + 1.
        whereLine = dlg->Query.SQL[dlg->Query.SQL.IndexOf("/* Clausula WHERE */") + 1];
    });
    const QVariant chosen = dlg->Open(kFornecedores, 1, 2, 3, pgWordSearch, "");
    EXPECT_EQ(chosen.toDouble(), 3.0);
    // The typed text went as a bound value, not into the statement.
    EXPECT_EQ(whereLine, "WHERE Upper(\"RAZAO_SOCIAL\") LIKE :" + TF_PesquisaPorColuna::ParametroPesquisa + " ");
    // The query is already closed when Open returns, so rows have to be read inside the handler.
    EXPECT_FALSE(dlg->Query.Active());
}

TEST_F(SearchDialogs, Gen5SearchAndSortReplaceOnlyTheirOwnSection)
{
    Owned dlg(ui::CreateForm<TF_PesquisaGlobal5>());
    dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) {
        dlg->ComboBox1->SetText("RAZAO_SOCIAL");
        dlg->ComboBox2->SetText("Contendo");
        dlg->Word_Search->SetText("alfa");
        // ALFA LTDA and GAMA ALFA both contain the word, so the click cannot settle on one row and
        // ends by throwing Abort. It has to be caught here, or the steps below would not run.
        EXPECT_THROW(dlg->B_Localiza->Click(), data::Abort);   // two hits: stays open on the first row
        EXPECT_EQ(dlg->ModalResult(), ui::mrNone);
        EXPECT_EQ(dlg->Query.RecordCount(), 2);
        EXPECT_EQ(dlg->Query.RecNo(), 1);

        // Sections count from 0, so 1 is the second column. Emitting the signal directly takes the
        // place of a mouse click on the header.
        emit dlg->DBGrid1->horizontalHeader()->sectionClicked(1);   // sort by RAZAO_SOCIAL, keeps the search
        EXPECT_EQ(column(dlg->Query, "RAZAO_SOCIAL"), QStringList({"ALFA LTDA", "GAMA ALFA"}));
        EXPECT_EQ(dlg->Query.SQL.Lines().last(), "ORDER BY \"RAZAO_SOCIAL\"");

        dlg->ComboBox1->SetText("UF");
        dlg->ComboBox2->SetText("=");
        dlg->Word_Search->SetText("sp");
        // The typed sp finds the stored SP, so letter case does not matter with = either.
        // Suppliers 1 and 3 match: two rows, and Abort again.
        EXPECT_THROW(dlg->B_Localiza->Click(), data::Abort);   // replaces the first condition, keeps the sort
        EXPECT_EQ(column(dlg->Query, "RAZAO_SOCIAL"), QStringList({"ALFA LTDA", "D'AVILA & FILHOS"}));
        EXPECT_EQ(dlg->Query.SQL.Lines().filter(QRegularExpression("^WHERE ")).size(), 1);
        EXPECT_EQ(dlg->Query.SQL.Lines().last(), "ORDER BY \"RAZAO_SOCIAL\"");

        dlg->Word_Search->SetText("");
        EXPECT_FALSE(dlg->B_Localiza->isEnabled());
        dlg->B_Cancela->Click();
    });
    // A cancelled search gives an invalid QVariant, which is how a caller tells it from a chosen
    // value.
    EXPECT_FALSE(dlg->Open(kFornecedores, 1, 2, 3, pgWordSearch, "").isValid());
}

TEST_F(SearchDialogs, Gen5OpensWithOrderFieldAndHidesRowid)
{
    Owned dlg(ui::CreateForm<TF_PesquisaGlobal5>());
    dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) {
        // The order argument is trimmed and wins over the order in the statement: by descending
        // code supplier 5 would come first, but the current row is ALFA LTDA.
        EXPECT_EQ(dlg->Query.SQL.Lines().last(), "ORDER BY \"RAZAO_SOCIAL\"");
        EXPECT_EQ(dlg->ComboBox1->Items(), QStringList({"CODIGO_FORNECEDOR", "RAZAO_SOCIAL"}));
        EXPECT_EQ(dlg->ComboBox1->Text(), "CODIGO_FORNECEDOR");   // the default counts ROWID
        EXPECT_EQ(dlg->ComboBox2->Text(), "Contendo");
        EXPECT_EQ(dlg->DBGrid1->VisibleColumnCount(), 2);
        EXPECT_EQ(dlg->Tag, 1);
        EXPECT_EQ(dlg->Query.FieldByName("RAZAO_SOCIAL").AsString(), "ALFA LTDA");
        dlg->B_OK->Click();
    });
    // The first 2 picks the returned column and counts ROWID as 1, so it means CODIGO_FORNECEDOR,
    // and confirming on ALFA LTDA gives 1.
    const QVariant chosen = dlg->Open("SELECT ROWID, CODIGO_FORNECEDOR, RAZAO_SOCIAL FROM NORVA_MAT.FORNECEDOR "
                                      "ORDER BY CODIGO_FORNECEDOR DESC",
                                      2, 2, 3, pgWordSearch, "  RAZAO_SOCIAL ");
    EXPECT_EQ(chosen.toDouble(), 1.0);

    // With pgSingle the search is off: the panel is hidden, its action disabled and Tag is 0
    // instead of 1. A blank order argument counts as none, so the marker line stays last. Nothing
    // is clicked, and Open returns an invalid value.
    dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) {
        EXPECT_EQ(dlg->Query.SQL.Lines().last(), "/* Clausula ORDER BY */");
        EXPECT_FALSE(dlg->Panel1->isVisibleTo(dlg.form));
        EXPECT_FALSE(dlg->Pesquisar1->Enabled());
        EXPECT_EQ(dlg->Tag, 0);
    });
    EXPECT_FALSE(dlg->Open(kFornecedores, 1, 2, 1, pgSingle, " ").isValid());
}

// These aliases hold accents, mixed case and a space, so the dialog has to quote them exactly as
// written; in upper case they would name no column.
TEST_F(SearchDialogs, Gen5OffersQuotedAccentedColumnsAsWritten)
{
    Owned dlg(ui::CreateForm<TF_PesquisaGlobal5>());
    dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) {
        EXPECT_EQ(dlg->ComboBox1->Items(), QStringList({"Código", "Razão Social"}));
        dlg->ComboBox1->SetText("Razão Social");
        dlg->ComboBox2->SetText("Contendo");
        dlg->Word_Search->SetText("gama");
        dlg->B_Localiza->Click();
    });
    const QVariant chosen = dlg->Open("SELECT codigo_fornecedor \"Código\", razao_social \"Razão Social\" "
                                      "FROM NORVA_MAT.FORNECEDOR",
                                      1, 1, 2, pgWordSearch, "Razão Social");
    EXPECT_EQ(chosen.toDouble(), 4.0);
}

// ---- generation 2 -------------------------------------------------------------------------

TEST_F(SearchDialogs, Gen2KeysSearchConfirmAndCancel)
{
    Owned dlg(ui::CreateForm<TF_PesquisaGlobal2>());
    dialogs.OnModal("F_PesquisaGlobal2", [&](ui::Form& f) {
        // Key presses and focusWidget depend on an active window, so the handler waits up to five
        // seconds for that before it types.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 5000));
        EXPECT_EQ(dlg->ComboBox2->Text(), "Finalizado");
        EXPECT_EQ(f.focusWidget(), dlg->Word_Search);
        dlg->ComboBox1->SetText("RAZAO_SOCIAL");
        // Finalizado asks for texts that end in the word, so ALFA LTDA drops out and one row is
        // left. Unlike in generation 5, a single hit does not confirm by itself; that takes the
        // second Return, on the grid.
        QTest::keyClicks(dlg->Word_Search, "alfa");
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);   // searches, then the grid takes the focus
        EXPECT_EQ(column(dlg->Query, "RAZAO_SOCIAL"), QStringList({"GAMA ALFA"}));
        EXPECT_EQ(f.focusWidget(), dlg->DBGrid1);
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Return);       // confirms
    });
    EXPECT_EQ(dlg->Open(kFornecedores, 1, 2, 3, pgWordSearch).toDouble(), 4.0);

    dialogs.OnModal("F_PesquisaGlobal2", [&](ui::Form& f) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 5000));
        ui::focusControl(dlg->DBGrid1);
        dlg->ComboBox1->SetText("UF");
        dlg->ComboBox2->SetText("=");
        dlg->Word_Search->SetText("MG");
        // Return on the grid would confirm the current row, so F3 is the key that searches while
        // the focus is there.
        QTest::keyClick(dlg->DBGrid1, Qt::Key_F3);
        EXPECT_EQ(column(dlg->Query, "RAZAO_SOCIAL"), QStringList({"BETA COMERCIO"}));
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Escape);
    });
    EXPECT_FALSE(dlg->Open(kFornecedores, 1, 2, 1, pgWordSearch).isValid());
}

TEST(Predicado, WritesTheValueAsOneLiteral)
{
    // The value is trimmed, its quotes are doubled and one pair of quotes goes around it, so
    // D'AVILA becomes 'D''AVILA'. In the last case the OR stays inside the literal and cannot
    // become part of the condition.
    const struct {
        const char* op;
        const char* value;
        const char* expected;
    } cases[] = {
        {"Contendo", "  ab ", "LIKE '%ab%' "},
        {"Iniciado", "ab", "LIKE 'ab%' "},
        {"Finalizado", "ab", "LIKE '%ab' "},
        {"=", "D'AVILA", "= 'D''AVILA' "},
        {"<>", "x' OR '1'='1", "<> 'x'' OR ''1''=''1' "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TF_PesquisaPorColuna::Predicado(c.op, c.value), c.expected) << c.op << " " << c.value;
    // The operator is written without quotes, so one that is not recognised raises DataError
    // instead of reaching the statement.
    EXPECT_THROW(TF_PesquisaPorColuna::Predicado("= 1 OR 1 =", "x"), data::DataError);
}

// ---- generation 1 and OrdenaGridTitulo ----------------------------------------------------

TEST_F(SearchDialogs, Gen1WordSearchReturnsTheChosenRow)
{
    Owned dlg(ui::CreateForm<TF_PesquisaGlobal>());
    // This dialog takes its whole statement from the caller, who names the parameter WordSearch
    // and sets ResultField and WordSearch before Open.
    dlg->Query.SQL.SetText("SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL FROM NORVA_MAT.FORNECEDOR "
                           "WHERE UPPER(RAZAO_SOCIAL) LIKE :WordSearch ORDER BY CODIGO_FORNECEDOR");
    dlg->ResultField = 1;
    dlg->WordSearch = true;
    dialogs.OnModal("F_PesquisaGlobal", [&](ui::Form&) {
        EXPECT_EQ(dlg->Query.RecordCount(), 5);   // the empty word shows everything
        dlg->RadioButton2->setChecked(true);
        // The statement compares in upper case, so the word has to be trimmed and uppercased
        // before it is bound; as typed it would match no row.
        dlg->Word_Search->SetText(" d'av ");
        dlg->B_Pesquisa->Click();
        EXPECT_EQ(column(dlg->Query, "RAZAO_SOCIAL"), QStringList({"D'AVILA & FILHOS"}));
        dlg->B_OK->Click();
    });
    EXPECT_EQ(dlg->Open().toDouble(), 3.0);
    // Positions count from 1. The query is closed by now, so these values were kept at
    // confirmation, and the cancelled Open below leaves them as they were.
    EXPECT_EQ(dlg->GetResults(1).toDouble(), 3.0);
    EXPECT_EQ(dlg->GetResults(2).toString(), "D'AVILA & FILHOS");
    EXPECT_FALSE(dlg->Query.Active());

    dialogs.OnModal("F_PesquisaGlobal", [&](ui::Form&) { dlg->B_Cancela->Click(); });
    EXPECT_FALSE(dlg->Open().isValid());
    EXPECT_EQ(dlg->GetResults(2).toString(), "D'AVILA & FILHOS");
}

TEST_F(SearchDialogs, OrdenaGridTituloTogglesAndKeepsTheCondition)
{
    data::Query q;
    data::DataSource ds(&q);
    // A literal holding the words must not be taken for the clauses.
    q.SQL.SetText("SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF FROM NORVA_MAT.FORNECEDOR\n"
                  "WHERE UF <> 'where x order by y' AND UF <> :UF\nORDER BY CODIGO_FORNECEDOR\n");
    q.ParamByName("UF").SetAsString("MG");
    q.Open();
    ui::DBGrid grid;
    grid.SetDataSource(&ds);
    ui::GridColumn razao;
    // Given in lower case, yet the ORDER BY carries the quoted name in upper case, because a
    // quoted lower-case name would not match the column.
    razao.FieldName = "razao_social";
    ui::GridColumn codigo;
    codigo.FieldName = "CODIGO_FORNECEDOR";

    // The part that each sort has to keep: WHERE is rewritten in lower case, while the literal and
    // :UF stay untouched.
    const QString kept = "SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF FROM NORVA_MAT.FORNECEDOR\n"
                         " where UF <> 'where x order by y' AND UF <> :UF";
    // BETA COMERCIO is missing because its state is MG, so the bound value has to survive each
    // rewrite of the statement.
    const QStringList asc = {"ALFA LTDA", "D'AVILA & FILHOS", "DELTA ALIMENTOS", "GAMA ALFA"};
    QStringList desc = asc;
    std::reverse(desc.begin(), desc.end());

    OrdenaGridTitulo(grid, razao);
    EXPECT_EQ(q.SQL.Text(), kept + " order by \"RAZAO_SOCIAL\" ASC /* ORDER ASC */");
    EXPECT_EQ(column(q, "RAZAO_SOCIAL"), asc);
    OrdenaGridTitulo(grid, razao);
    EXPECT_EQ(q.SQL.Text(), kept + " order by \"RAZAO_SOCIAL\" DESC /* ORDER DESC */");
    EXPECT_EQ(column(q, "RAZAO_SOCIAL"), desc);
    OrdenaGridTitulo(grid, razao);
    EXPECT_EQ(q.SQL.Text(), kept + " order by \"RAZAO_SOCIAL\" ASC /* ORDER ASC */");
    // Changing the column starts again at ASC, although the same column would have gone to DESC at
    // this point.
    OrdenaGridTitulo(grid, codigo);
    EXPECT_EQ(q.SQL.Text(), kept + " order by \"CODIGO_FORNECEDOR\" ASC /* ORDER ASC */");
    EXPECT_EQ(column(q, "CODIGO_FORNECEDOR"), QStringList({"1", "3", "4", "5"}));
}

TEST_F(SearchDialogs, OrdenaGridTituloPutsTheOldTextBackWhenTheSortFails)
{
    int calls = 0;
    bool failNext = false;
    replaceRoutine("NORVA.PKG_TESTE.VALOR", [&](data::RoutineCall& c) {
        ++calls;
        if (failNext) {
            // Cleared before raising, so that a single call fails. The query is then reopened with
            // the old text, and that run has to go through.
            failNext = false;
            data::DatabaseError::raise(20001, "falhou");
        }
        c.result = c.arg(0);
    });
    data::Query q;
    data::DataSource ds(&q);
    const QString sql = "SELECT CODIGO_FORNECEDOR, NORVA.PKG_TESTE.VALOR(UF) V FROM NORVA_MAT.FORNECEDOR";
    q.SQL.SetText(sql);
    q.Open();
    ui::DBGrid grid;
    grid.SetDataSource(&ds);
    ui::GridColumn v;
    v.FieldName = "V";

    // Set after the first Open, which calls the same routine; set earlier, the failure would come
    // there and not in the sort.
    failNext = true;
    EXPECT_THROW(OrdenaGridTitulo(grid, v), data::Abort);
    EXPECT_EQ(dialogs.Texts(), QStringList({"Erro no filtro!"}));
    EXPECT_EQ(q.SQL.Text(), sql);
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.FieldByName("V").AsString(), "SP");
    // Shows that the statement really went through the replaced routine, without which the failure
    // above would prove nothing.
    EXPECT_GT(calls, 0);
}

}  // namespace
