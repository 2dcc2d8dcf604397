// The generation-5 browse form: its buttons under the session's rights and the empty-list
// rule, the rights checked where the shortcuts lead, the criteria kept between filterings,
// and sorting by the markers.
#include "framework/C_EntryGrid5.h"
#include "framework/U_Listagem5.h"

#include "ListsFixture.h"
#include "support/SessionRights.h"

#include "platform/data/Errors.h"
#include "platform/report/PreviewHooks.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/Application.h"
#include "platform/ui/GridViews.h"

#include <gtest/gtest.h>

using namespace platform;
using framework::TF_EntryGrid5;

namespace {

// The list form under test. Its own buttons for new and delete only count their clicks, so a test
// can tell whether a menu click got past the rights check of the base form and reached the heir's
// handler.
class TF_Lista5 : public TF_EntryGrid5 {
public:
    TF_Lista5() : TF_EntryGrid5(nullptr, "F_Lista5")
    {
        SetCaption("Fornecedores");
        // Each marker is a line of its own, and filtering and sorting find their place in the text
        // by it: condition lines come after the first marker, and the line after the second is the
        // one a title click replaces. The list starts unfiltered, so nothing stands between the
        // two.
        MainTable.SQL.SetLines({"SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF FROM NORVA_MAT.FORNECEDOR",
                                framework::kClausulaWhere, framework::kClausulaOrderBy, "ORDER BY \"CODIGO_FORNECEDOR\""});
        // An insert text is enough here: the rights test posts a new row, while the rows it
        // removes go through plain SQL and not through the form.
        UPD_MainTable.InsertSQL.SetText(
            "insert into norva_mat.fornecedor (codigo_fornecedor, razao_social, uf) values (:codigo_fornecedor, :razao_social, :uf)");
        DBGrid1 = new ui::DBGrid(this, "DBGrid1");
        DBGrid1->SetDataSource(&DS_MainTable);
        // Printing works from this pointer, not from DBGrid1, which is why the print test can set
        // it to null and put it back.
        Grid = DBGrid1;
        B_Novo->OnClick = [this](QObject*) { ++novos; };
        B_Exclui->OnClick = [this](QObject*) { ++exclusoes; };
    }
    ui::DBGrid* DBGrid1;
    int novos = 0, exclusoes = 0;
};

// Opens the form with every right granted unless the test says otherwise, and gathers the
// exceptions that reach the application so that a test can end by asserting there were none.
class EntryGrid5 : public liststest::ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        setRights(0, 0, 0);
        // The handler captures the fixture, so TearDown has to take it off again before the
        // fixture is destroyed.
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    }
    void TearDown() override
    {
        // A test that frees the form itself must set the pointer to null, or the form would be
        // freed a second time here.
        if (form)
            form->Free();
        // The print test installs a hook that refers to its own local variables, so the hook must
        // not outlive that test.
        report::PreviewHooks::restoreDefaults();
        ui::application().OnException = nullptr;
    }
    // The arguments are denials: 1 takes the right away and 0 grants it. The tests set them before
    // opening the form.
    void setRights(int noInsert, int noUpdate, int noDelete) { testsupport::setSessionRights(*conn, noInsert, noUpdate, noDelete); }
    // Overwrites the pointer without freeing an earlier form, so a second call within one test
    // needs a Free first.
    TF_Lista5* abre()
    {
        form = ui::CreateForm<TF_Lista5>();
        form->Show();
        return form;
    }
    // The expected values are written as bare brace lists, so the order matters: first the four
    // buttons, then the four menu items in the same sequence.
    struct Estado {
        bool novo, altera, exclui, print, novo1, altera1, exclui1, imprime1;
        bool operator==(const Estado&) const = default;
    };
    Estado estado() const
    {
        return {form->B_Novo->isEnabled(), form->B_Altera->isEnabled(), form->B_Exclui->isEnabled(),
                form->B_Print->isEnabled(), form->Novo1->Enabled(), form->Altera1->Enabled(),
                form->Exclui1->Enabled(), form->Imprime1->Enabled()};
    }

    TF_Lista5* form = nullptr;
    QStringList errors;
};

}  // namespace

TEST_F(EntryGrid5, TheButtonsFollowTheRightsAndWhetherTheListHasRows)
{
    setRights(1, 1, 1);
    abre();
    // With all three rights denied, new and delete go off but change stays on: a denied update
    // right does not disable it.
    EXPECT_EQ(estado(), (Estado{false, true, false, true, false, true, false, true}));

    // The shortcuts lead through the menu items, which refuse a denied right even when
    // an heir enables them.
    form->Novo1->SetEnabled(true);
    form->Exclui1->SetEnabled(true);
    EXPECT_THROW(form->Novo1->Click(), data::Abort);
    EXPECT_THROW(form->Exclui1->Click(), data::Abort);
    // Both counters at zero show that the refusal comes before the heir's own handlers run.
    EXPECT_EQ(form->novos + form->exclusoes, 0);
    EXPECT_EQ(dialogs.Texts(), QStringList({"Usuário não possui permissão para incluir registros!",
                                            "Usuário não possui permissão para excluir registros!"}));
    form->Free();
    form = nullptr;

    exec("DELETE FROM NORVA_MAT.FORNECEDOR");
    setRights(0, 0, 0);
    abre();
    // On an empty list with full rights only new remains, as button and as menu item; change,
    // delete and print need a row.
    EXPECT_EQ(estado(), (Estado{true, false, false, false, true, false, false, false}));
    form->MainTable.Append();
    form->MainTable.FieldByName("CODIGO_FORNECEDOR").SetAsInteger(9);
    form->MainTable.FieldByName("RAZAO_SOCIAL").SetAsString("NOVO");
    form->MainTable.Post();
    // The first posted row switches the other buttons on without the form being reopened.
    EXPECT_EQ(estado(), (Estado{true, true, true, true, true, true, true, true}));
    // The same menu item that was refused above now leads to the handler of B_Novo.
    form->Novo1->Click();
    EXPECT_EQ(form->novos, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(EntryGrid5, TheCriteriaOfAConfirmedFilterStartTheNextOneACancelledOneKeepsThem)
{
    abre();
    // No record count can be -1, so the 0 expected below also proves that the dialog really ran.
    int linhasAoAbrir = -1;
    dialogs.OnModal("F_FiltroGlobal2", [&](ui::Form& f) {
        auto& d = static_cast<framework::TF_FiltroGlobal2&>(f);
        linhasAoAbrir = d.Q_Criterio.RecordCount();
        d.Q_Criterio.Append();
        // Connector and operator are left to the defaults the dialog gives a new row, E and IGUAL,
        // so this row means UF = 'SP'.
        d.Q_Criterio.FieldByName("CAMPO").SetAsString("UF");
        d.Q_Criterio.FieldByName("VALOR1").SetAsString("SP");
        d.Q_Criterio.Post();
        d.B_OK->Click();
    });
    form->B_Filtro->Click();
    EXPECT_EQ(linhasAoAbrir, 0);
    EXPECT_EQ(column(form->MainTable, "RAZAO_SOCIAL"), QStringList({"ALFA LTDA", "D'AVILA & FILHOS"}));
    EXPECT_EQ(form->Q_Criterio_Filtro2.RecordCount(), 1);
    // The form's pointer to the dialog is back to null after the filtering; what survives is the
    // copy of the rows in Q_Criterio_Filtro2.
    EXPECT_EQ(form->F_FiltroGlobal2, nullptr);

    // The next dialog starts from the kept row; cancelling after a change keeps them.
    dialogs.OnModal("F_FiltroGlobal2", [&](ui::Form& f) {
        auto& d = static_cast<framework::TF_FiltroGlobal2&>(f);
        linhasAoAbrir = d.Q_Criterio.RecordCount();
        d.Q_Criterio.First();
        EXPECT_EQ(d.Q_Criterio.FieldByName("VALOR1").AsString().trimmed(), "SP");
        d.Q_Criterio.Append();
        d.Q_Criterio.FieldByName("CAMPO").SetAsString("UF");
        // This second row is posted in the dialog's own table only. After the cancel the form must
        // still hold one row, and the list must still show the two suppliers from SP.
        d.Q_Criterio.Post();
        d.B_Cancela->Click();
    });
    form->B_Filtro->Click();
    EXPECT_EQ(linhasAoAbrir, 1);
    EXPECT_EQ(form->Q_Criterio_Filtro2.RecordCount(), 1);
    EXPECT_EQ(column(form->MainTable, "RAZAO_SOCIAL").size(), 2);

    form->Close();   // closing forgets them
    EXPECT_FALSE(form->Q_Criterio_Filtro2.Active());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(EntryGrid5, SortingATextWithAWhereMarkerAddsNoSecondOne)
{
    abre();
    // This text has a condition but no sort marker, so sorting must add the marker and its ORDER
    // BY line at the end, after the condition.
    form->MainTable.SQL.SetLines({"SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF FROM NORVA_MAT.FORNECEDOR",
                                  framework::kClausulaWhere, "WHERE ", "  \"UF\" = 'SP'"});
    form->MainTable.Open();
    ui::GridColumn coluna;
    coluna.FieldName = "RAZAO_SOCIAL";
    form->CliqueTitulo(coluna);
    EXPECT_EQ(form->MainTable.SQL.Lines(),
              QStringList({"SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF FROM NORVA_MAT.FORNECEDOR", framework::kClausulaWhere,
                           "WHERE ", "  \"UF\" = 'SP'", framework::kClausulaOrderBy, "ORDER BY \"RAZAO_SOCIAL\""}));
    // The two suppliers from SP in order of name: ALFA LTDA is 1 and D'AVILA & FILHOS is 3.
    EXPECT_EQ(column(form->MainTable, "CODIGO_FORNECEDOR"), QStringList({"1", "3"}));

    // A name that is not one of the list's columns changes nothing.
    coluna.FieldName = "UF\" DESC, (SELECT 1)--";
    // Put between the quotes of the ORDER BY line, this name would end the quoted identifier and
    // add SQL of its own, so the name has to be matched against the list's columns first.
    form->CliqueTitulo(coluna);
    EXPECT_EQ(form->MainTable.SQL.Lines().back(), "ORDER BY \"RAZAO_SOCIAL\"");
}

TEST_F(EntryGrid5, PrintingListsTheGridUnderTheTitleOfTheLanguageAndWithoutAGridDoesNothing)
{
    int previews = 0;
    QStringList texts;
    // Stands in for the modal preview, which would wait for a user. The texts are read here
    // because the window exists only during the call, and a dialog of another type makes the cast
    // throw.
    report::PreviewHooks::showModal = [&](QDialog& d) {
        ++previews;
        texts = dynamic_cast<report::PreviewWindow&>(d).viewer()->document()->pages.at(0).texts();
        return int(QDialog::Accepted);
    };
    abre();
    form->Grid = nullptr;
    form->B_Print->Click();
    EXPECT_EQ(previews, 0);

    form->Grid = form->DBGrid1;
    // The language belongs to the whole application, so it is set back right after the click,
    // before any assertion.
    ui::application().Languages().SetActiveLanguage(ui::LangEnglish);
    form->B_Print->Click();
    ui::application().Languages().SetActiveLanguage(ui::LangPortuguese);
    EXPECT_EQ(previews, 1);
    // The English title word is joined to the form's caption, Fornecedores, with no space between
    // them.
    EXPECT_TRUE(texts.contains("ReportFornecedores")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("GAMA ALFA"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(EntryGrid5, AGridViewTitleTogglesTheOrderOfItsFocusedColumn)
{
    abre();
    auto* view = new ui::GridTableView(form, "cxGridTV1");
    view->SetDataSource(&form->DS_MainTable);
    view->CreateColumn("cxRazao", "RAZAO_SOCIAL", "Razão Social", 200);
    view->CreateColumn("cxUF", "UF", "UF", 40);
    view->ColumnsChanged();
    // Column numbers follow the order of creation above: 0 is RAZAO_SOCIAL and 1 is UF. The click
    // handler gets a null second argument and goes by this focus.
    auto foca = [&](int coluna) { view->Table().setCurrentIndex(view->Table().model()->index(0, coluna)); };

    foca(0);
    form->CliqueTituloCxGrid(*view, nullptr);
    EXPECT_EQ(form->MainTable.SQL.Lines().back(), "ORDER BY \"RAZAO_SOCIAL\" ASC");
    // The focus is set again before each click, so the test does not depend on it surviving the
    // sort before.
    foca(0);
    form->CliqueTituloCxGrid(*view, nullptr);
    EXPECT_EQ(form->MainTable.SQL.Lines().back(), "ORDER BY \"RAZAO_SOCIAL\" DESC");
    EXPECT_EQ(column(form->MainTable, "CODIGO_FORNECEDOR").value(0), "4");   // GAMA ALFA first
    // Another column starts at ASC again, although the last sort was DESC.
    foca(1);
    form->CliqueTituloCxGrid(*view, nullptr);
    EXPECT_EQ(form->MainTable.SQL.Lines().back(), "ORDER BY \"UF\" ASC");
    EXPECT_EQ(form->MainTable.SQL.Lines().count(framework::kClausulaWhere), 1);
}

TEST_F(EntryGrid5, CopiaRegistrosCopiesEveryRowByPosition)
{
    data::Query origem, destino;
    data::UpdateSql u1, u2;
    framework::PreparaCriterios(origem, u1);
    framework::PreparaCriterios(destino, u2);
    origem.Open();
    destino.Open();
    // The old row in the target shows that the copy replaces what is there: only A and B may
    // remain.
    destino.Append();
    destino.FieldByName("CAMPO").SetAsString("VELHO");
    destino.Post();
    for (const char* campo : {"A", "B"}) {
        origem.Append();
        origem.FieldByName("CAMPO").SetAsString(campo);
        // VALOR1 is left unset, so a value landing one column off would show up in the comparison.
        origem.FieldByName("VALOR2").SetAsString(QString(campo) + "2");
        origem.Post();
    }
    framework::CopiaRegistros(destino, origem);
    EXPECT_EQ(column(destino, "CAMPO"), QStringList({"A", "B"}));
    EXPECT_EQ(column(destino, "VALOR2"), QStringList({"A2", "B2"}));
}
