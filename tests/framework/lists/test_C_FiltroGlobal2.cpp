// The criteria filter: the WHERE text a table of criterion rows produces, the rows it
// refuses, and a filtering of a list as a user confirms it.
#include "framework/C_FiltroGlobal2.h"

#include "ListsFixture.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

using namespace platform;
using framework::TF_FiltroGlobal2;

namespace {

// One criterion row, as text the way a user types it. The tests fill it with brace lists, so the
// order of the fields matters.
struct Criterio {
    QString conector, campo, operador, valor1, valor2;
};

// Works on a table of its own with a text, a date and a number column, since the type of a field
// decides how its value is written. Tests either build the clause directly from criterion rows or
// run the whole dialog on the list.
class FiltroGlobal2 : public liststest::ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        exec("CREATE TABLE NORVA_MAT.LISTA_TESTE (ID NUMBER PRIMARY KEY, NOME VARCHAR2(40), EMISSAO DATE, VALOR NUMBER)");
        exec("INSERT INTO NORVA_MAT.LISTA_TESTE VALUES (1, 'ALFA', TO_DATE('05/01/2026','DD/MM/YYYY'), 10.5)");
        exec("INSERT INTO NORVA_MAT.LISTA_TESTE VALUES (2, 'D''AVILA', TO_DATE('20/01/2026','DD/MM/YYYY'), 99)");
        exec("INSERT INTO NORVA_MAT.LISTA_TESTE VALUES (3, 'GAMA', TO_DATE('10/02/2026','DD/MM/YYYY'), NULL)");
        lista.SQL.SetLines({"SELECT ID, NOME, EMISSAO, VALOR FROM NORVA_MAT.LISTA_TESTE", framework::kClausulaWhere,
                            framework::kClausulaOrderBy, "ORDER BY \"ID\""});
        lista.Open();
        // The query has no SQL of its own; this call sets it up, so it must come before Open.
        framework::PreparaCriterios(criterios, upd);
        criterios.Open();
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    }
    void TearDown() override { ui::application().OnException = nullptr; }

    // Takes the base type, so it fills both the fixture's table and the one inside the dialog. It
    // writes all five columns, which replaces any default of a new row, even with an empty text.
    static void preenche(data::DataSet& q, const std::vector<Criterio>& linhas)
    {
        for (const Criterio& c : linhas) {
            q.Append();
            q.FieldByName("CONECTOR").SetAsString(c.conector);
            q.FieldByName("CAMPO").SetAsString(c.campo);
            q.FieldByName("OPERADOR").SetAsString(c.operador);
            q.FieldByName("VALOR1").SetAsString(c.valor1);
            q.FieldByName("VALOR2").SetAsString(c.valor2);
            q.Post();
        }
    }
    QStringList where(const std::vector<Criterio>& linhas)
    {
        // Closing and opening again drops the rows of the call before, so each case starts from an
        // empty table.
        criterios.Close();
        criterios.Open();
        preenche(criterios, linhas);
        return framework::MontaClausulaWhere(criterios, lista);
    }
    // Runs the dialog on the list with these rows confirmed.
    TF_FiltroGlobal2* filtra(const std::vector<Criterio>& linhas, int resultado = ui::mrOk)
    {
        // The form is returned alive so that the test can read OK and ParametersValues; the caller
        // has to free it.
        auto* f = ui::CreateForm<TF_FiltroGlobal2>(nullptr);
        // The handler refers to local variables of this function, which holds because the dialog
        // runs and closes before the return.
        dialogs.OnModal("F_FiltroGlobal2", [&, resultado](ui::Form& form) {
            auto& d = static_cast<TF_FiltroGlobal2&>(form);
            preenche(d.Q_Criterio, linhas);
            (resultado == ui::mrOk ? d.B_OK : d.B_Cancela)->Click();
        });
        ui::run([&] { f->Filtro(lista); });
        return f;
    }

    data::Query lista;
    data::UpdateSql upd;
    data::Query criterios;
    QStringList errors;
};

}  // namespace

TEST_F(FiltroGlobal2, EachRowBecomesOneLineOfTheWhereClause)
{
    struct Caso {
        std::vector<Criterio> linhas;
        QStringList esperado;
    };
    const QString w = framework::kClausulaWhere;
    // The first row's connector is not written, two blanks take its place; later ones turn E into
    // AND and OU into OR. Values are normalised on the way: 10,5 becomes 10.5, 31/1/2026 becomes
    // 31/01/2026, and the list 1, 3 becomes (1,3). Without rows there is no clause and no marker.
    const Caso casos[] = {
        {{}, {}},
        {{{"E", "NOME", "IGUAL", "ALFA", ""}}, {w, "WHERE ", "  \"NOME\" = 'ALFA'"}},
        {{{"E", "NOME", "IGUAL", "D'AVILA", ""}}, {w, "WHERE ", "  \"NOME\" = 'D''AVILA'"}},
        {{{"E", "NOME", "CONTENDO", "x' OR '1'='1", ""}}, {w, "WHERE ", "  \"NOME\" LIKE '%x'' OR ''1''=''1%'"}},
        {{{"E", "ID", "MAIOR IGUAL", "2", ""}, {"OU", "VALOR", "MENOR", "10,5", ""}},
         {w, "WHERE ", "  \"ID\" >= 2", "OR  \"VALOR\" < 10.5"}},
        {{{"E", "EMISSAO", "ENTRE", "01/01/2026", "31/1/2026"}},
         {w, "WHERE ", "  \"EMISSAO\" BETWEEN TO_DATE('01/01/2026', 'DD-MM-YYYY') AND TO_DATE('31/01/2026', 'DD-MM-YYYY')"}},
        {{{"E", "NOME", "INICIADO", "AL", ""}, {"E", "NOME", "FINALIZADO", "FA", ""}, {"E", "VALOR", "NULO", "", ""}},
         {w, "WHERE ", "  \"NOME\" LIKE 'AL%'", "AND  \"NOME\" LIKE '%FA'", "AND  \"VALOR\" IS NULL "}},
        {{{"E", "ID", "DENTRO", "1, 3", ""}, {"E", "NOME", "DIFERENTE", " GAMA ", ""}},
         {w, "WHERE ", "  \"ID\" IN (1,3)", "AND  \"NOME\" <> 'GAMA'"}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(where(c.linhas), c.esperado);
}

TEST_F(FiltroGlobal2, ARowThatIsNotAPlainCriterionIsRefused)
{
    struct Caso {
        Criterio linha;
        // Tells a bad date from the other refusals; the dialog has a separate message for it.
        bool dataInvalida;
    };
    // The decimal separator here is the comma, so 1.5 is refused although 10,5 passes in the test
    // above. 31/02/2026 has the right form but is no day of the calendar.
    const Caso casos[] = {
        {{"E", "SENHA", "IGUAL", "1", ""}, false},                 // no field of the list
        {{"E", "NOME) OR (1=1", "IGUAL", "1", ""}, false},
        {{"E", "NOME", "= 'A' OR 1=1 --", "1", ""}, false},        // no operator of the dialog
        {{"E", "ID", "IGUAL", "1 OR 1=1", ""}, false},             // no number
        {{"E", "ID", "IGUAL", "1.5", ""}, false},                  // not the session's separator
        {{"E", "EMISSAO", "IGUAL", "31/02/2026", ""}, true},
        {{"E", "EMISSAO", "INICIADO", "01/01/2026", ""}, true},    // the wildcard is no date
    };
    for (const Caso& c : casos) {
        // Caught by hand rather than with EXPECT_THROW, because the flag inside the exception has
        // to be read.
        try {
            where({c.linha});
            ADD_FAILURE() << "accepted " << c.linha.campo.toStdString() << " " << c.linha.operador.toStdString();
        } catch (const framework::TCriterioInvalido& e) {
            EXPECT_EQ(e.DataInvalida, c.dataInvalida) << c.linha.valor1.toStdString();
        }
    }
    // A second row needs a connector of the list.
    EXPECT_THROW(where({{"", "ID", "IGUAL", "1", ""}, {"XOR", "ID", "IGUAL", "2", ""}}), framework::TCriterioInvalido);
}

TEST_F(FiltroGlobal2, FilteringReplacesTheOldFilterKeepsTheSortAndTheParameters)
{
    // The list's own WHERE sits inside a subselect, so the filter can add one outside it.
    const QString base = "SELECT * FROM (SELECT ID, NOME, EMISSAO, VALOR FROM NORVA_MAT.LISTA_TESTE WHERE ID >= :MINIMO) X";
    lista.SQL.SetLines({base, framework::kClausulaWhere, "WHERE ", "  \"ID\" = 1", framework::kClausulaOrderBy,
                        "ORDER BY \"ID\" DESC"});
    lista.ParamByName("MINIMO").SetAsInteger(2);
    lista.Open();
    // The old filter asks for ID 1 and the parameter for 2 or more, so the list is empty. Rows
    // appearing later show that the old filter is gone.
    ASSERT_EQ(column(lista, "ID"), QStringList());

    TF_FiltroGlobal2* f = filtra({{"E", "NOME", "CONTENDO", "A", ""}});
    EXPECT_TRUE(f->OK);
    EXPECT_TRUE(f->ParametersValues.empty());
    f->Free();
    EXPECT_EQ(lista.SQL.Lines(), QStringList({base, framework::kClausulaWhere, "WHERE ", "  \"NOME\" LIKE '%A%'",
                                              framework::kClausulaOrderBy, "ORDER BY \"ID\" DESC"}));
    // The parameter keeps its value although the SQL text was replaced.
    EXPECT_EQ(lista.ParamByName("MINIMO").value().toDouble(), 2);
    // All three names contain an A; the minimum of 2 drops the first row, and the kept sort puts 3
    // before 2.
    EXPECT_EQ(column(lista, "ID"), QStringList({"3", "2"}));

    // A value with an apostrophe filters; the earlier criterion is replaced, not extended.
    filtra({{"E", "NOME", "IGUAL", "D'AVILA", ""}})->Free();
    // Six lines again: base, marker, WHERE, one condition, marker and sort. A condition added to
    // the old one would make seven.
    EXPECT_EQ(lista.SQL.Count(), 6);
    EXPECT_EQ(column(lista, "NOME"), QStringList({"D'AVILA"}));

    // Cancelled: nothing changes.
    const QStringList antes = lista.SQL.Lines();
    // The row is filled in before the cancel, so there is a change to throw away.
    f = filtra({{"E", "ID", "IGUAL", "3", ""}}, ui::mrCancel);
    EXPECT_FALSE(f->OK);
    f->Free();
    EXPECT_EQ(lista.SQL.Lines(), antes);

    // No rows: the filter and its marker are gone, the sort stays.
    filtra({})->Free();
    EXPECT_EQ(lista.SQL.Lines(), QStringList({base, framework::kClausulaOrderBy, "ORDER BY \"ID\" DESC"}));
    EXPECT_EQ(column(lista, "ID"), QStringList({"3", "2"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST_F(FiltroGlobal2, ABadDateOrAStatementThatDoesNotRunLeavesTheListAsItWas)
{
    const QStringList antes = lista.SQL.Lines();
    TF_FiltroGlobal2* f = filtra({{"E", "EMISSAO", "IGUAL", "32/01/2026", ""}});
    EXPECT_FALSE(f->OK);
    f->Free();
    // The wording and the line break differ from those of the free-text filter's date message, so
    // the two texts are not interchangeable.
    EXPECT_EQ(dialogs.Texts(), QStringList({"Data Inválida!\n\rFormato válido : DD/MM/AAAA"}));
    EXPECT_EQ(lista.SQL.Lines(), antes);
    // The refusal must also leave the list open, not just its text unchanged.
    EXPECT_TRUE(lista.Active());

    // A list text with its own WHERE before the marker cannot take another: the trial fails.
    dialogs.Clear();
    // With a criterion this text would hold two WHERE words in one SELECT, which the database
    // rejects.
    lista.SQL.SetLines({"SELECT ID, NOME FROM NORVA_MAT.LISTA_TESTE WHERE ID > 0", framework::kClausulaWhere,
                        framework::kClausulaOrderBy, "ORDER BY \"ID\""});
    lista.Open();
    f = filtra({{"E", "NOME", "IGUAL", "ALFA", ""}});
    EXPECT_FALSE(f->OK);
    f->Free();
    EXPECT_EQ(dialogs.Texts(), QStringList({"Erro no Critério de Seleção!"}));
    // The four lines set above are back and the list shows its three rows, so the failed statement
    // has been undone.
    EXPECT_EQ(lista.SQL.Count(), 4);
    EXPECT_EQ(column(lista, "ID"), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(FiltroGlobal2, TheRowEditorsFollowTheOperator)
{
    auto* f = ui::CreateForm<TF_FiltroGlobal2>(nullptr);
    // Set before Append, because the new row takes its field from here at that moment.
    f->CampoDefault = "NOME";
    f->Q_Criterio.Append();
    EXPECT_EQ(f->Q_Criterio.FieldByName("CONECTOR").AsString(), "E");
    EXPECT_EQ(f->Q_Criterio.FieldByName("OPERADOR").AsString(), "IGUAL");
    EXPECT_EQ(f->Q_Criterio.FieldByName("CAMPO").AsString(), "NOME");
    f->Q_Criterio.FieldByName("VALOR1").SetAsString("A");
    f->Q_Criterio.FieldByName("VALOR2").SetAsString("B");
    f->DBComboBox2->SetText("NULO");
    // The handler is called directly, as the form is never shown. NULO compares with nothing, so
    // both values must be cleared, or they would stay behind in the row.
    f->DBComboBox2Change(f->DBComboBox2);
    EXPECT_TRUE(f->Q_Criterio.FieldByName("VALOR1").IsNull());
    EXPECT_TRUE(f->Q_Criterio.FieldByName("VALOR2").IsNull());
    // Whether an editor can be typed in is decided on the click, from the operator of that moment:
    // none for NULO, both for ENTRE, and for IGUAL the second is locked.
    f->DBEdit1Click(f->DBEdit1);
    EXPECT_TRUE(f->DBEdit1->ReadOnly());
    f->DBComboBox2->SetText("ENTRE");
    f->DBEdit1Click(f->DBEdit1);
    f->DBEdit2Click(f->DBEdit2);
    EXPECT_FALSE(f->DBEdit1->ReadOnly());
    EXPECT_FALSE(f->DBEdit2->ReadOnly());
    f->DBComboBox2->SetText("IGUAL");
    f->DBEdit2Click(f->DBEdit2);
    EXPECT_TRUE(f->DBEdit2->ReadOnly());
    f->Free();
}
