// The invoice list screen: what it opens on, the company combo, the situation boxes, the
// mask of country 5860, the history flag, the grid's colours, and every button and key,
// with the e-document forms and the invoice detail played by doubles.

#include "FormFixture.h"

#include "invoices/U_HistoricoAlteracaoNFEntrada.h"

#include "platform/data/Errors.h"
#include "platform/ui/Color.h"
#include "platform/ui/Menus.h"
#include "support/ui_grab.h"

#include <QHeaderView>

using namespace invoicetest;
using data::Value;

namespace {

// Read once when the program starts, so every comparison in a run uses the same day.
const QDate kHoje = QDate::currentDate();

// The list over the last ten days, where the demo keeps one note of every kind.
class ListScreen : public ListForm {
protected:
    // Opens the screen, moves the start date back and only then runs the search, since a date set
    // afterwards would not affect the rows. Company 0 stands for all companies, and withDetail set
    // to false leaves the invoice detail unavailable.
    invoices::TF_NotasEntrada& openTenDays(double company = 0, bool withDetail = true)
    {
        open(withDetail);
        form->VelmarDateTimeEdit1->SetDate(kHoje.addDays(-10));
        runFor(company);
        return *form;
    }
    // Both conditions are needed: the note must have an NF-e, and the company itself must have
    // issued it.
    bool ownNfe(data::Query& q) { return !q.FieldByName("ID_NOTA_FISCAL").IsNull() && q.FieldByName("EMITENTE").AsInteger() == 0; }
    // A click as the user makes it: a silent abort ends it quietly.
    static void click(ui::SpeedButton* b) { ui::run([b] { b->Click(); }); }
    // Picks the forms shown modally out of everything the scripted dialogs recorded, in the order
    // shown. Message boxes are left out and are checked through Texts().
    QStringList modalsShown() const
    {
        QStringList names;
        for (const auto& r : dialogs.Shown())
            if (r.kind == ui::ScriptedDialogs::Kind::Modal) names << r.text;
        return names;
    }
};

}  // namespace

TEST_F(ListScreen, OpensTodayOnTheSessionsCompanyWithTheDatabasesSituationWording)
{
    open();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(form->Combo_Empresa->KeyValue(), Value(1.0));
    EXPECT_EQ(form->VelmarDateTimeEdit1->Date(), kHoje);
    EXPECT_EQ(form->VelmarDateTimeEdit2->Date(), kHoje);
    // The list must hold something, or the loop below would check no row at all.
    ASSERT_FALSE(list().IsEmpty());
    for (list().First(); !list().Eof(); list().Next()) {
        EXPECT_EQ(list().FieldByName("CODIGO_EMPRESA").AsFloat(), 1);
        EXPECT_EQ(list().FieldByName("DATA_LIVRO").AsDate(), kHoje);
    }
    // The captions and colours belong together: the grid draws its rows in the colours of these
    // three boxes.
    const std::tuple<ui::CheckBox*, const char*, ui::Color> boxes[] = {
        {form->CkbCanceladas, "Canceladas", ui::clRed},
        {form->CkbDenegadas, "Denegadas", ui::clPurple},
        {form->CkbFechadas, "Fechadas", ui::clWindowText}};
    for (const auto& [box, caption, color] : boxes) {
        EXPECT_EQ(box->Caption(), caption);
        EXPECT_EQ(ui::fontColor(box), color) << caption;
    }
    // Every column shows a field of the list, titled and centred.
    QStringList titles;
    for (int c = 0; c < form->DBGrid1->VisibleColumnCount(); ++c) {
        const ui::GridColumn& col = form->DBGrid1->VisibleColumn(c);
        titles << col.Title;
        // FindField gives null for an unknown name, so a column bound to a field the list lacks
        // shows up here with its name.
        EXPECT_NE(list().FindField(col.FieldName), nullptr) << col.FieldName.toStdString();
        EXPECT_EQ(col.TitleAlignment, Qt::AlignCenter);
    }
    EXPECT_EQ(titles, (QStringList{"Mod.", "Esp.", "Série", "Documento", "Situação", "Modo", "Categoria", "Remetente",
                                   "Razão Social", "Emissão", "Entrada", "Valor Total", "CCe", "Criação"}));
    EXPECT_EQ(form->DBGrid1->ColumnByField("CCE")->Background, ui::Color{0xC0FFFF});
    // Invoices are neither created nor deleted here.
    EXPECT_FALSE(form->B_Novo->isVisibleTo(form));
    EXPECT_FALSE(form->B_Exclui->isVisibleTo(form));
    for (ui::MenuItem* m : {form->Novo1, form->Exclui1}) {
        EXPECT_FALSE(m->Visible());
        EXPECT_FALSE(m->OnClick);   // their shortcuts do nothing
    }
    EXPECT_EQ(form->B_Print->Caption(), "&Imprimir");
    EXPECT_TRUE(form->B_Print->isEnabled());
    testsupport::grabToPng(*form, testsupport::grabPath("F_NotasEntrada"));
}

// Adds up the widths of the visible columns from the left until "Valor Total" is included. That
// sum is the column's right edge and must fit into the form's opening width.
TEST_F(ListScreen, TheInvoicesTotalIsWhollyInSightAtTheListsOpeningWidth)
{
    open();
    const int room = form->width() - 20;   // a vertical scroll bar's width
    int fim = 0;
    bool achou = false;
    for (const ui::GridColumn& c : form->DBGrid1->Columns()) {
        // A hidden column takes no room. With widths of 40, 60 and 80 and a hidden 50 between
        // them, the edge is at 180 and not 230.
        if (!c.Visible) continue;
        // Added before the title is compared, so the total column's own width is part of the sum.
        fim += c.Width;
        if (c.Title == QStringLiteral("Valor Total")) {
            achou = true;
            break;
        }
    }
    // If the title were not found, the sum would cover all the columns and the comparison below
    // would mean nothing.
    ASSERT_TRUE(achou);
    EXPECT_LE(fim, room);
}

TEST_F(ListScreen, TodasListsEveryPermittedCompanyAndReadsTheSessionCompanysParameters)
{
    // Set before the screen opens, because the company combo and the list are both filled for the
    // connected user.
    conn->setUserName("CARLOS.LIMA", 2);   // companies 1 and 2
    openTenDays(0);
    std::vector<double> offered;
    for (form->Q_Empresa.First(); !form->Q_Empresa.Eof(); form->Q_Empresa.Next())
        offered.push_back(form->Q_Empresa.FieldByName("CODIGO_EMPRESA").AsFloat());
    // The combo offers the permitted companies plus 0, the entry for all of them. The list itself
    // holds only real companies, so 0 does not appear among its rows.
    EXPECT_EQ(distinct(offered), (std::set<double>{0, 1, 2}));
    EXPECT_EQ(distinct(column(list(), "CODIGO_EMPRESA")), (std::set<double>{1, 2}));
    // No parameters belong to company 0, so the query falls back to the session's company, 1.
    EXPECT_EQ(form->Q_NotaEntradaParametro.ParamByName("codigo_empresa").AsFloat(), 1);
}

TEST_F(ListScreen, WithEverySituationUncheckedTheListIsEmptyAndItsButtonsDoNothing)
{
    open();
    for (ui::CheckBox* c : {form->CkbCanceladas, form->CkbDenegadas, form->CkbFechadas}) c->SetChecked(false);
    // Changing the boxes alone does not alter the rows; the search has to be run again.
    form->b_executa->Click();
    EXPECT_TRUE(list().IsEmpty());
    EXPECT_FALSE(form->btnHistorico->isEnabled());
    // With no current invoice the button must end quietly, with neither the detail nor a message.
    click(form->B_Altera);
    EXPECT_TRUE(modalsShown().isEmpty());
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST_F(ListScreen, Country5860NumbersShowAndEditWithTheCompanysMask)
{
    struct Case {
        double country, company;
        QString mask;
    };
    // The mask needs both country 5860 and company 4. Changing either one, as the second and third
    // cases do, leaves the number unmasked.
    const Case cases[] = {{5860, 4, "000-000-0000000"}, {5860, 1, ""}, {1058, 4, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1/%2").arg(c.country).arg(c.company).toStdString());
        // The country has to be in place before the screen opens, which is why each case builds
        // the form anew.
        exec("UPDATE NORVA.CONFIG_NORVA SET CODIGO_PAIS_EMPRESA = :1", {c.country});
        if (form) form->Free();
        openTenDays(c.company);
        ASSERT_FALSE(list().IsEmpty());
        const data::Field& numero = list().FieldByName("NOTA_ENTRADA");
        EXPECT_EQ(numero.DisplayFormat, c.mask);
        EXPECT_EQ(numero.EditMask, c.mask);
        // Column 3 is "Documento". The painted text is compared as well, since a mask set on the
        // field matters only if the grid uses it.
        EXPECT_EQ(form->DBGrid1->CellText(0, 3), data::formatFloat(c.mask, numero.AsFloat()));
        // Frees the form and clears the pointer in one step, so that the check at the start of the
        // next case does not free it again.
        form = (form->Free(), nullptr);
    }
}

TEST_F(ListScreen, TheEDocumentButtonOpensTheManagerOfTheInvoicesOwnCompany)
{
    FabricasEdocScope edoc(doubles());
    openTenDays(0);   // "<Todas>": the combo holds company 0
    // A note without an NF-e comes first: the button must give its message and create no manager.
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ID_NOTA_FISCAL").IsNull(); }));
    click(form->BtneDoc);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!"});
    EXPECT_TRUE(calls.managerCnpjs.isEmpty());

    ASSERT_TRUE(moveTo([](data::Query& q) {
        return !q.FieldByName("ID_NOTA_FISCAL").IsNull() && q.FieldByName("CODIGO_EMPRESA").AsFloat() == 2;
    }));
    // Read before the click, because the list is reopened afterwards and then stands on another
    // row.
    const int id = list().FieldByName("ID_NOTA_FISCAL").AsInteger();
    click(form->BtneDoc);
    // The combo holds 0 and the session company is 1, so the tax number of company 2 can only come
    // from the invoice's own row.
    EXPECT_EQ(calls.managerCnpjs, QStringList{scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2").toString()});
    EXPECT_EQ(calls.managersFreed, 1);   // freed once it closed
    EXPECT_EQ(calls.identifiers, QStringList{"Ex_F_Nota_Entrada_Novo"});
    EXPECT_EQ(calls.managedNotes, std::vector<int>{id});
    EXPECT_EQ(list().RecNo(), 1);   // reopened
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// No factories are installed here, unlike in the neighbouring tests, so each button must end in
// its own message.
TEST_F(ListScreen, WithoutTheManagersTheRunningModuleSaysSo)
{
    openTenDays(0);
    // An own NF-e is needed for all three buttons to get as far as creating their form; the events
    // button would otherwise refuse the row with a different text.
    ASSERT_TRUE(moveTo([this](data::Query& q) { return ownNfe(q); }));
    const struct {
        ui::SpeedButton* button;
        const char* text;
    } cases[] = {{form->BtneDoc, MsgGerenciadorIndisponivel},
                 {form->btnCartaCorrecao, MsgCartaCorrecaoIndisponivel},
                 {form->btnEventos, MsgEventosIndisponivel}};
    for (const auto& c : cases) {
        dialogs.Clear();
        click(c.button);
        EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(c.text)});
    }
    // The abort that follows each message ends the action silently and must not be reported as an
    // error.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ListScreen, CorrectionLettersFollowTheInvoicesCompanyAndStoreTheCount)
{
    FabricasEdocScope edoc(doubles());
    openTenDays(0);
    // Company 3 works in mode "M" and company 1 in mode "N". Both are reached with the combo on
    // all companies, so the mode must come from the invoice's row.
    const std::pair<double, QString> cases[] = {{3, "M"}, {1, "N"}};
    for (const auto& [company, mode] : cases) {
        SCOPED_TRACE(company);
        calls = EdocCalls{};
        ASSERT_TRUE(moveTo([&](data::Query& q) { return ownNfe(q) && q.FieldByName("CODIGO_EMPRESA").AsFloat() == company; }));
        const int id = list().FieldByName("ID_NOTA_FISCAL").AsInteger();
        // Set after the reset above, which would otherwise wipe it. This is the count the letters'
        // double hands back for the row to take over.
        calls.lettersReturned = 5;
        click(form->btnCartaCorrecao);
        EXPECT_EQ(calls.letterModes, QStringList{mode});
        EXPECT_EQ(calls.letterNotes, std::vector<int>{id});
        EXPECT_EQ(calls.lettersFreed, 1);
        EXPECT_EQ(list().FieldByName("CCE").AsInteger(), 5);
        // The count is posted and the row is not left in edit state, so the user can move on at
        // once.
        EXPECT_EQ(list().State(), data::DataSetState::Browse);
        EXPECT_EQ(list().GetUpdateStatus(), data::UpdateStatus::Modified);   // kept for the next save
    }

    // A note that is not authorised is refused by the letters' form: nothing else happens.
    calls = EdocCalls{};
    // Makes the letters' double refuse the note, as the real form does for one that is not
    // authorised.
    calls.refuseLetters = true;
    const int before = list().FieldByName("CCE").AsInteger();
    list().Next();
    list().Prior();
    click(form->btnCartaCorrecao);
    // The form is freed even when it ends with a refusal.
    EXPECT_EQ(calls.lettersFreed, 1);
    EXPECT_EQ(list().FieldByName("CCE").AsInteger(), before);
    // The dialogs were not cleared in this test, so the single text also shows that the two
    // successful runs above gave no message.
    EXPECT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ListScreen, AFailedCountPostIsReportedInTheWarningBox)
{
    FabricasEdocScope edoc(doubles());
    openTenDays(0);
    ASSERT_TRUE(moveTo([this](data::Query& q) { return ownNfe(q); }));
    const int before = list().FieldByName("CCE").AsInteger();
    // Makes every post on the list fail, which is the only way to reach the warning box here.
    list().BeforePost = [](data::DataSet&) { throw data::DataError(QStringLiteral("categoria inválida")); };
    click(form->btnCartaCorrecao);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const auto& box = dialogs.Shown()[0];
    EXPECT_EQ(box.kind, ui::ScriptedDialogs::Kind::Box);
    EXPECT_EQ(box.caption, "Atenção");
    // The heading and the error's own text are joined by a carriage return, so the reason reaches
    // the user word for word.
    EXPECT_EQ(box.text, "Problemas ao atualizar a quantidade de CCe´s!\rcategoria inválida");
    // The icon of a message box lies in bits 4 to 7 of the flags and the choice of buttons below
    // them. The mask drops the buttons: 0x31 becomes 0x30, the warning icon.
    EXPECT_EQ(box.buttons & 0xF0, ui::MB_ICONWARNING);
    // The failed edit has been cancelled: the row is out of edit state and shows its old count
    // again.
    EXPECT_EQ(list().State(), data::DataSetState::Browse);
    EXPECT_EQ(list().FieldByName("CCE").AsInteger(), before);
}

TEST_F(ListScreen, EventsAreShownOnlyForTheCompanysOwnNfe)
{
    FabricasEdocScope edoc(doubles());
    openTenDays(0);
    const char* refused = "Atenção! somente é possível visualizar eventos de NF-e com emissão própria.";
    // First refusal: an NF-e exists but the other party issued it. The second one below has no
    // NF-e at all, and both must get the same text.
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("EMITENTE").AsInteger() == 1 && !q.FieldByName("ID_NOTA_FISCAL").IsNull(); }));
    click(form->btnEventos);
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ID_NOTA_FISCAL").IsNull(); }));
    click(form->btnEventos);
    EXPECT_EQ(dialogs.Texts(), (QStringList{refused, refused}));
    EXPECT_TRUE(calls.eventNotes.empty());

    ASSERT_TRUE(moveTo([this](data::Query& q) { return ownNfe(q); }));
    click(form->btnEventos);
    EXPECT_EQ(calls.eventNotes, std::vector<double>{list().FieldByName("ID_NOTA_FISCAL").AsFloat()});
    EXPECT_EQ(calls.eventsFreed, 1);
}

TEST_F(ListScreen, HistoryWrittenAfterOpeningFlagsTheRowWhenItBecomesCurrent)
{
    openTenDays(0);
    // A row other than the first is needed, because the test leaves it with First() and has to
    // come back to it.
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.RecNo() > 1 && q.FieldByName("HISTORICO").AsInteger() == 0; }));
    const double key = list().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    EXPECT_FALSE(form->btnHistorico->isEnabled());
    // Written directly to the table while the list is open, so the loaded row still says there is
    // no history.
    exec("INSERT INTO NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA (ID_HISTORICO_ALTERACAO, SEQUENCIAL_NOTA_ENTRADA, DATA, "
         "USUARIO, NOME_TABELA, NOME_CAMPO, VALOR_ANTERIOR, VALOR_NOVO) "
         "VALUES (90001, :1, SYSDATE, 'CARLOS.LIMA', 'NOTA_ENTRADA', 'SERIE', '1', '2')",
         {key});
    // Leaving the row and returning is what refreshes the flag; the list is not reopened.
    list().First();
    ASSERT_TRUE(moveToKey(key));
    EXPECT_EQ(list().FieldByName("HISTORICO").AsInteger(), 1);
    EXPECT_TRUE(form->btnHistorico->isEnabled());
    EXPECT_TRUE(form->Histrico1->Enabled());
    // The flag is set in the loaded row itself, which leaves a pending change in the cache.
    EXPECT_TRUE(list().UpdatesPending());

    // Starts at -1 so that a history form that never opens can be told from one that opens empty.
    int rows = -1;
    // The handler runs while the form is shown and plays the user's part. The cast is valid
    // because the name identifies the form's type.
    dialogs.OnModal("F_HistoricoAlteracaoNFEntrada", [&](ui::Form& f) {
        auto& h = static_cast<invoices::TF_HistoricoAlteracaoNFEntrada&>(f);
        rows = h.Q_Historico.RecordCount();
        EXPECT_EQ(h.Q_Historico.FieldByName("NOME_CAMPO").AsString(), "SERIE");
    });
    click(form->btnHistorico);
    EXPECT_EQ(rows, 1);

    // Moving on to a row without history must disable the button and the menu item again.
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("HISTORICO").AsInteger() == 0; }));
    EXPECT_FALSE(form->btnHistorico->isEnabled());
    EXPECT_FALSE(form->Histrico1->Enabled());
}

TEST_F(ListScreen, TheDetailEditsTheListsRowAndTheListComesBackToTheSameInvoice)
{
    struct Case {
        int category;
        bool companyEditable;   // categories that keep no stock lock the company
    };
    for (const Case& c : {Case{1, true}, Case{9, false}}) {
        SCOPED_TRACE(c.category);
        if (form) form = (form->Free(), nullptr);
        openTenDays(0);
        // Skips the first row: coming back to the same invoice would otherwise look the same as a
        // list simply reopened at its start.
        ASSERT_TRUE(moveTo([&](data::Query& q) {
            return q.RecNo() > 1 && q.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger() == c.category;
        }));
        const double key = list().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        // Starts as the opposite of what is expected, so the check fails if the detail never
        // opens.
        bool editable = !c.companyEditable;
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form& f) {
            auto& d = static_cast<Detalhe&>(f);
            editable = d.DBEdit5->isEnabled() && d.b_empresa->isEnabled();
            // The text goes into the list's own row, not into a copy held by the detail, and the
            // detail's save button must then write it.
            list().FieldByName("OBSERVACOES").SetAsString("REVISADA");
            d.B_Grava->Click();
            list().Last();   // the save moved the list elsewhere
        });
        form->DBGrid1->OnDblClick(form->DBGrid1);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(editable, c.companyEditable);
        EXPECT_EQ(list().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat(), key);
        // Reads the table, because the list's row alone would not show whether the change left the
        // cache.
        EXPECT_EQ(scalar("SELECT OBSERVACOES FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}),
                  Value("REVISADA"));
    }
}

TEST_F(ListScreen, WithoutTheDetailOpeningAnInvoiceSaysSo)
{
    // Opens the screen without the detail's double, so there is nothing to show when an invoice is
    // opened.
    openTenDays(0, false);
    click(form->B_Altera);
    EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(invoices::MsgDetalheIndisponivel)});
    EXPECT_TRUE(modalsShown().isEmpty());
}

// Calls the grid's drawing handler directly with a cell filled in by hand and reads back the font
// colour, so no pixels need to be compared.
TEST_F(ListScreen, RowsAreDrawnInTheColourOfTheirSituation)
{
    openTenDays(0);
    struct Case {
        const char* name;
        std::function<bool(data::Query&)> row;
        ui::Color color;
    };
    const Case cases[] = {
        {"closed", [](data::Query& q) { return q.FieldByName("SITUACAO").AsString() == "F"; }, ui::clWindowText},
        {"cancelled", [](data::Query& q) { return q.FieldByName("SITUACAO").AsString() == "C"; }, ui::clRed},
        {"denied", [](data::Query& q) { return q.FieldByName("SITUACAO").AsString() == "R"; }, ui::clPurple},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(moveTo(c.row));
        ui::CellPaint cell;
        cell.DataSet = &list();
        cell.Row = list().CurrentRow();
        // None of the expected colours is green, so the handler must set the colour itself, even
        // for a closed note in the plain window colour.
        cell.FontColor = ui::clGreen;
        form->DBGrid1->OnDrawColumnCell(cell);
        EXPECT_EQ(cell.FontColor, c.color);
    }
    // A written-off note counts as closed whatever its situation.
    exec("UPDATE NORVA.CONFIG_NORVA SET CODIGO_PAIS_EMPRESA = CODIGO_PAIS_EMPRESA");
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("SITUACAO").AsString() == "C"; }));
    // The write-off date goes only into the loaded row, which is enough because the handler judges
    // the row it is given.
    list().Edit();
    list().FieldByName("DATA_BAIXA_DIVERGENCIA").SetAsDate(kHoje);
    list().Post();
    ui::CellPaint cell;
    cell.DataSet = &list();
    cell.Row = list().CurrentRow();
    form->DBGrid1->OnDrawColumnCell(cell);
    EXPECT_EQ(cell.FontColor, ui::fontColor(form->CkbFechadas));

    // A closed note whose own NF-e was cancelled (or denied) afterwards reads as such in its
    // situation column and is drawn in that situation's colour.
    list().CancelUpdates();
    struct Nfe {
        const char* situacao;
        ui::Color color;
    };
    // The entry note stays at "F" throughout and only its NF-e changes. Case "A" shows that the
    // ordinary colour remains when nothing was cancelled or denied.
    for (const Nfe& n : {Nfe{"C", ui::clRed}, Nfe{"R", ui::clPurple}, Nfe{"A", ui::clWindowText}}) {
        SCOPED_TRACE(n.situacao);
        ASSERT_TRUE(moveTo([this](data::Query& q) { return q.FieldByName("SITUACAO").AsString() == "F" && ownNfe(q); }));
        const Value nota = list().FieldByName("ID_NOTA_FISCAL").value();
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = :1 WHERE ID_NOTA_FISCAL = :2", {Value(n.situacao), nota});
        // The situation was changed in the NF-e's table, so the list must be read again before the
        // row can show it.
        list().Close();
        list().Open();
        // Reopening loses the position, so the same note is found again by its NF-e.
        ASSERT_TRUE(list().Locate("ID_NOTA_FISCAL", {nota}));
        ui::CellPaint proprio;
        proprio.DataSet = &list();
        proprio.Row = list().CurrentRow();
        proprio.FontColor = ui::clGreen;
        form->DBGrid1->OnDrawColumnCell(proprio);
        EXPECT_EQ(proprio.FontColor, n.color);
        // Puts the NF-e back to "A" before the next case looks for a row.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {nota});
    }
    list().Close();
    list().Open();

    // The selected cell of the focused grid is white.
    form->activateWindow();
    // A widget holds the keyboard focus only in an active window, and the white text depends on
    // the grid being focused.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->DBGrid1->setFocus();
    // Reuses the cell drawn for the written-off note, so selection has to win over the colour of
    // the row's situation.
    cell.Selected = true;
    form->DBGrid1->OnDrawColumnCell(cell);
    EXPECT_EQ(cell.FontColor, ui::clWhite);
}

// Sends real key presses to the grid and judges each by what its button leaves behind: a call
// logged by a double, a modal form, or a changed list.
TEST_F(ListScreen, KeysRunTheirButtons)
{
    FabricasEdocScope edoc(doubles());
    const double key = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE ORIGEM = 'F'");
    // The note needs a history entry before the list opens, since the history button is disabled
    // for a row without one.
    exec("INSERT INTO NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA (ID_HISTORICO_ALTERACAO, SEQUENCIAL_NOTA_ENTRADA, DATA) "
         "VALUES (90002, :1, SYSDATE)",
         {key});
    openTenDays(0);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->DBGrid1->setFocus();
    ASSERT_TRUE(moveToKey(key));

    QTest::keyClick(form->DBGrid1, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(calls.managedNotes.size(), 1u);
    ASSERT_TRUE(moveToKey(key));   // the manager reopened the list
    QTest::keyClick(form->DBGrid1, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(calls.letterNotes.size(), 1u);
    QTest::keyClick(form->DBGrid1, Qt::Key_H, Qt::ControlModifier);
    QTest::keyClick(form->DBGrid1, Qt::Key_Return, Qt::ControlModifier);
    // Only the history and the detail count as modal forms here, in the order of their keys; the
    // doubles behind Ctrl+E and Ctrl+R are checked through calls.
    EXPECT_EQ(modalsShown(), (QStringList{"F_HistoricoAlteracaoNFEntrada", "F_NotasEntradaDetalhe"}));
    // F9 runs the list again with what the panel says now.
    form->CkbFechadas->SetChecked(false);
    QTest::keyClick(form->DBGrid1, Qt::Key_F9);
    EXPECT_EQ(distinct(column<QString>(list(), "SITUACAO")), (std::set<QString>{"C", "R"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ListScreen, ATitleClickSortsTheList)
{
    openTenDays(0);
    QHeaderView* header = form->DBGrid1->horizontalHeader();
    // Clicks a few pixels inside the header of column 3, "Documento". The viewport is the target
    // because it is the part of a header view that receives mouse events.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(3) + 5, 5));
    const auto numbers = column(list(), "NOTA_ENTRADA");
    // A list of one or no rows counts as sorted whatever happened, so more are required.
    ASSERT_GT(numbers.size(), 2u);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // The order comes from the statement itself, so it holds for the whole result and not just for
    // rows rearranged in the grid.
    EXPECT_TRUE(list().SQL.Text().contains("ORDER BY \"NOTA_ENTRADA\""));
}
