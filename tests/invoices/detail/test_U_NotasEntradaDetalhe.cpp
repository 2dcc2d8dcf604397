// The invoice detail opened from the list on the seeded database: its data sets, the tabs
// and panels each kind of invoice shows, the header's exit checks and searches, and the
// budget account rules.

#include "DetailFixture.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/C_PesquisaGlobal.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/ScriptedDialogs.h"

#include <functional>

#include <QApplication>
#include <QTabBar>
#include <QTableView>
#include <QTextCursor>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalhe;
using invoicetest::kToday;

// Adds shorthands to the fixture, which supplies the detail, the scripted dialogs and the list's
// invoice data set. The tests move nota() to a row first and then open the detail on it.
class Detail : public invoicetest::DetailFixture {
protected:

    // Opens the detail on the current row and runs the check while it is shown.
    void open(const std::function<void(TF_NotasEntradaDetalhe&)>& check)
    {
        // Set by the handler and asserted afterwards. If the form were never shown, the
        // expectations in check would be skipped and the test would pass without testing anything.
        bool shown = false;
        // Registered before AlteraRegistro, because the check has to run while that call is still
        // showing the form. The assertion on shown comes right after the call returns, so a
        // handler that runs later counts as a failure.
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
            shown = true;
            check(*detail);
        });
        detail->AlteraRegistro(nota());
        // A fatal assertion returns only from the function it stands in. Here it leaves open(),
        // and inside a check it leaves only that lambda, so the statements after open() in the
        // test still run.
        ASSERT_TRUE(shown);
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    }
    // Reads the current row of the list's data set. Inside a check this includes edits not yet
    // posted, which is how the tests see what a handler wrote.
    QString str(const char* f) { return nota().FieldByName(f).AsString(); }
    double num(const char* f) { return nota().FieldByName(f).AsFloat(); }

};

TEST_F(Detail, TheListCreatesTheDetailWithItsDialogsOnce)
{
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Caption(), "Detalhes Nota Entrada");
    EXPECT_NE(detail->F_Consulta_Divergencia_Detalhe, nullptr);
    EXPECT_EQ(detail->FindComponentAs<ui::Form>("F_NotasEntradaDetalheTributacao")->parent(), detail);
}

TEST_F(Detail, EveryDataSetOpensOnAnInvoice)
{
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M"; }));
    const double key = num("SEQUENCIAL_NOTA_ENTRADA");
    int opened = 0;
    // Each query found on the form gets the invoice key in all its parameters, whatever they stand
    // for. The loop therefore proves only that the statements open, not that they return the right
    // rows.
    for (data::Query* q : detail->ComponentsOf<data::Query>()) {
        // Closed first because a query may already be open, and the new parameter values must take
        // part in a fresh execution.
        q->Close();
        for (data::Param& p : q->GetParams()) p.SetAsFloat(key);
        EXPECT_NO_THROW(q->Open()) << q->Name.toStdString();
        ++opened;
    }
    // Without this floor, a component search that found nothing would leave the loop empty and the
    // test would still pass.
    EXPECT_GE(opened, 20);
    // The state lists offer the empty entry first.
    detail->Q_UF.Open();
    detail->Q_UF.First();
    EXPECT_TRUE(detail->Q_UF.FieldByName("UF").IsNull());
}

TEST_F(Detail, CompanyWithoutSalesParametersLeavesThemEmpty)
{
    // Relies on the seed holding no sales parameters for company 4. An empty result must open
    // normally rather than raise.
    detail->Q_Parametros.ParamByName("codigo_empresa").SetAsFloat(4);
    detail->Q_Parametros.Open();
    EXPECT_TRUE(detail->Q_Parametros.IsEmpty());
}

// ---- tabs and panels by origin, category and country ------------------------------------------

struct Kind {
    const char* name;
    // Handed to moveTo to choose the invoice. The predicates below capture the local helper
    // lambdas by reference, so the table must not outlive the test body.
    std::function<bool(data::Query&)> pick;
    std::vector<const char*> shown;    // item tabs visible
    // Expected caption of Label1. A null pointer skips that check for the kind.
    const char* party;
};

TEST_F(Detail, EachKindOfInvoiceShowsItsItemTabs)
{
    auto origem = [](data::Query& q) { return q.FieldByName("ORIGEM").AsString(); };
    auto cat = [](data::Query& q) { return q.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger(); };
    // The kinds are opened one after another on the same form, so tabs left visible or hidden by
    // the previous kind would show up as failures. The supply entry also asks for an empty
    // DESC_ORIGEM, which keeps a customer return from being picked in its place.
    const std::vector<Kind> kinds = {
        {"supply with stock", [&](data::Query& q) { return origem(q) == "M" && cat(q) == 1 && q.FieldByName("DESC_ORIGEM").IsNull(); },
         {"TabSheet2"}, "Fornecedor"},
        {"services category", [&](data::Query& q) { return origem(q) == "M" && cat(q) == 3; }, {"TabSheet10"}, "Fornecedor"},
        {"customer return", [](data::Query& q) { return q.FieldByName("DESC_ORIGEM").AsString() == "DEVOLUCAO"; },
         {"TabSheet4"}, "Cliente"},
        {"cattle with species", [&](data::Query& q) { return (origem(q) == "F" || origem(q) == "E") && q.FieldByName("AUTOMATICA").AsFloat() != 0; },
         {"TabSheet8"}, nullptr},
        {"cattle descriptive", [&](data::Query& q) { return (origem(q) == "F" || origem(q) == "E") && q.FieldByName("AUTOMATICA").AsFloat() == 0; },
         {"TabSheet7"}, nullptr},
    };
    // The complete set compared for each kind. A tab named in a kind's shown list has to appear
    // here too, or its visibility is never checked.
    const char* itemTabs[] = {"TabSheet2", "TabSheet7", "TabSheet8", "TabSheet4", "TabSheet10"};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // Reported as a plain failure followed by continue, so that one kind missing from the seed
        // does not stop the others from being tested.
        if (!moveTo(k.pick)) {
            ADD_FAILURE() << "no seeded invoice of this kind";
            continue;
        }
        open([&](TF_NotasEntradaDetalhe& d) {
            for (const char* t : itemTabs) {
                // True when the tab is in the kind's list. For the customer return only TabSheet4
                // gives true, so the other four must be hidden.
                const bool want = std::find_if(k.shown.begin(), k.shown.end(), [&](const char* s) { return QString(s) == t; }) != k.shown.end();
                EXPECT_EQ(d.FindComponentAs<ui::TabSheet>(t)->TabVisible(), want) << t;
            }
            // The tabs shown stand one after the other on the bar, each with room for its caption
            // (the kind opened before this one had others).
            const QTabBar* bar = d.PageControl1->tabBar();
            // The left edge expected for the next visible tab. Hidden tabs are skipped and must
            // take up no width, so the first visible one has to start at 0.
            int x = 0;
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i)) continue;
                const QRect r = bar->tabRect(i);
                EXPECT_EQ(r.left(), x) << bar->tabText(i).toStdString() << " " << i;
                EXPECT_GT(r.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << bar->tabText(i).toStdString() << " " << i;
                // QRect::right() is the last pixel inside the rectangle, so the next tab starts
                // one further on: a tab at 0 that is 80 wide has right() 79, and the next must
                // start at 80.
                x = r.right() + 1;
            }
            if (k.party) {
                EXPECT_EQ(d.Label1->Caption(), k.party);
            }
            // Picks out the customer return, the one kind whose first tab is TabSheet4. Reading
            // shown[0] needs each kind to list at least one tab.
            if (QString(k.shown[0]) == "TabSheet4") {
                EXPECT_FALSE(d.b_adiciona_outros_impostos->isEnabled());
                EXPECT_FALSE(d.b_del_tributacao->isEnabled());
                // For a return the party edit is bound to the customer's document; a supply
                // invoice binds the same edit to CGC_FORNECEDOR.
                EXPECT_EQ(d.DBEdit1->DataField(), "CGC_CLIENTE");
            }
        });
    }
}

// Each lookup of the header shows every row of its list whole when that row is the current one
// (the longest seeded state, modality, connection type and voltage group included).
TEST_F(Detail, EachLookupShowsEveryRowOfItsListWhole)
{
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M"; }));
    open([&](TF_NotasEntradaDetalhe& d) {
        int linhas = 0;
        const QList<ui::DBLookupComboBox*> lookups = d.findChildren<ui::DBLookupComboBox*>();
        EXPECT_GE(lookups.size(), 5);
        for (ui::DBLookupComboBox* c : lookups) {
            SCOPED_TRACE(c->objectName().toStdString());
            EXPECT_GT(c->count(), 0);
            // Remembered and put back after the loop, so that trying out the rows leaves the
            // lookup on the entry it started with.
            const int antes = c->currentIndex();
            for (int i = 0; i < c->count(); ++i) {
                c->setCurrentIndex(i);
                // The check runs over the whole parent, so faults of neighbouring controls turn up
                // as well. Only those whose control name starts with this lookup's name count
                // here.
                for (const ui::LayoutFault& f : ui::layoutFaults(*c->parentWidget()))
                    EXPECT_FALSE(f.control.startsWith(c->objectName()))
                        << f.control.toStdString() << " \"" << f.text.toStdString() << "\": " << f.fault.toStdString();
                ++linhas;
            }
            c->setCurrentIndex(antes);
        }
        EXPECT_GT(linhas, 27);   // the states alone
    });
}

// The item grids (materials and services) show the longest material name of the seed whole.
TEST_F(Detail, TheItemGridsShowTheLongestMaterialNameWhole)
{
    // Several names can share the greatest length. The outer MAX reduces them to one, so the
    // scalar is a single definite name.
    const QString nome = scalar("SELECT MAX(NOME_MATERIAL) FROM NORVA_MAT.MATERIAL WHERE LENGTH(NOME_MATERIAL) = "
                                "(SELECT MAX(LENGTH(NOME_MATERIAL)) FROM NORVA_MAT.MATERIAL)").toString();
    ASSERT_FALSE(nome.isEmpty());
    // The predicate asks the database for each row it is given whether one of the invoice's items
    // uses that material, because the invoice row itself does not carry the item names.
    ASSERT_TRUE(moveTo([&](data::Query& q) {
        return number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA I JOIN NORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                      "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :1 AND M.NOME_MATERIAL = :2",
                      {data::Value(q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat()), data::Value(nome)}) > 0;
    }));
    open([&](TF_NotasEntradaDetalhe& d) {
        // The invoice found may be of either kind, so the grid to measure is on the materials tab
        // when that is visible and otherwise on the services tab.
        ui::TabSheet* pagina = d.TabSheet2->TabVisible() ? d.TabSheet2 : d.TabSheet10;
        ASSERT_TRUE(pagina->TabVisible());
        d.PageControl1->SetActivePage(pagina);
        // Lets pending layout and resize events run after the tab change, so that the grids are
        // measured at their final size.
        QApplication::processEvents();
        // Looks for the name in the grids' models. Without this proof, the layout check could pass
        // on a page that does not hold the long name at all.
        bool visto = false;
        for (const QTableView* g : pagina->findChildren<QTableView*>())
            for (int r = 0; r < g->model()->rowCount(); ++r)
                for (int c = 0; c < g->model()->columnCount(); ++c) visto = visto || g->model()->index(r, c).data().toString() == nome;
        EXPECT_TRUE(visto);
        const std::vector<ui::LayoutFault> f = ui::layoutFaults(*pagina);
        EXPECT_TRUE(f.empty()) << ui::describe(f).toStdString();
    });
}

TEST_F(Detail, CountryWithIvaShowsTheStampPanelAndLocksTaxLines)
{
    for (double pais : {1058.0, 5860.0}) {
        SCOPED_TRACE(pais);
        exec("UPDATE NORVA.CONFIG_NORVA SET CODIGO_PAIS_EMPRESA = :1", {data::Value(pais)});
        // The list's configuration query keeps the row it read earlier. Reopening it makes the new
        // country visible before the detail is opened.
        list->Q_ConfigNorva.Close();
        list->Q_ConfigNorva.Open();
        // Not a cancelled invoice: that one opens read-only whatever the country.
        ASSERT_TRUE(moveTo([](data::Query& q) {
            return q.FieldByName("ORIGEM").AsString() == "M" && q.FieldByName("SITUACAO").AsString() != "C"
                   && q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() <= 60;
        }));
        open([&](TF_NotasEntradaDetalhe& d) {
            const bool iva = pais == 5860;
            // isHidden() reports the widget's own hidden state. isVisible() would also be false
            // when just a parent is not showing, which would confuse a hidden panel with one on an
            // inactive tab.
            EXPECT_EQ(!d.PnlControleTimbrado->isHidden(), iva);
            EXPECT_EQ(ui::caption(d.GrIcmsIpi), iva ? "IVA" : "ICMS/IPI/PIS/COFINS/ISS");
            // The change button goes the opposite way to the stamp panel: disabled for 5860,
            // enabled for 1058. Running both countries on the same form also shows that the state
            // is set each time it opens.
            EXPECT_EQ(d.b_update_tributacao->isEnabled(), !iva);
            EXPECT_EQ(d.DBGrid3->ColumnByField("ICMS")->Title, iva ? "IVA" : "ICMS");
        });
    }
}

TEST_F(Detail, OpeningKeepsStoredTransportDataAndAChangedCategoryClearsIt)
{
    // A supply invoice whose category keeps no transport data, but which carries a carrier.
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M" && q.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger() == 2; }));
    const double key = num("SEQUENCIAL_NOTA_ENTRADA");
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET SEQUENCIAL_TRANSPORTADORA = 1, PESO_BRUTO = 120 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
         {data::Value(key)});
    // The update went straight to the table, so the list is reopened on this key to bring the
    // carrier and the weight into the row the detail will use.
    invoicetest::openList(nota(), {{"CHAVE", key}});
    open([&](TF_NotasEntradaDetalhe& d) {
        // The group is hidden for this category, yet the next two lines expect carrier 1 and
        // weight 120 to survive. Merely opening an invoice must not alter its data.
        EXPECT_TRUE(d.GroupBox2->isHidden());
        EXPECT_EQ(num("SEQUENCIAL_TRANSPORTADORA"), 1);
        EXPECT_EQ(num("PESO_BRUTO"), 120);
        nota().FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(10);
        // The handler is called directly, as if the user had left the category edit. With category
        // 10 in the row it clears the carrier and the weight and fetches the category name.
        d.DBEdit28Exit(d.DBEdit28);
        EXPECT_TRUE(nota().FieldByName("SEQUENCIAL_TRANSPORTADORA").IsNull());
        EXPECT_TRUE(nota().FieldByName("PESO_BRUTO").IsNull());
        EXPECT_EQ(str("NOME_CATEGORIA"), "RETORNO DE REMESSA");
        // Drops the unposted edits before the form closes, so the changes made by the test are not
        // saved.
        nota().Cancel();
    });
}

// ---- exit checks ----------------------------------------------------------------------------

struct Refusal {
    // Component name of the edit whose exit handler is run; the next member is the column it works
    // on. The test sets both the row's value and the edit's text, so they agree when the handler
    // runs.
    const char* edit;
    const char* field;
    QVariant value;
    const char* message;
};

TEST_F(Detail, ExitChecksRefuseWithTheirMessageAndKeepTheFocus)
{
    // The two budget accounts must be refused for different reasons: 3199 as deactivated, 3107 as
    // not enabled for finance. A check that merged them would fail on the message text.
    const std::vector<Refusal> cases = {
        {"DBEdit46", "CODIGO_EMPENHO", 3199, "Empenho Desativado!!"},
        {"DBEdit46", "CODIGO_EMPENHO", 3107, "Empenho não ativado para Financeiro!!"},
        {"DBEdit47", "CODIGO_OBJETO_CUSTO", 999, "Objeto de Custo não esta Ativo!!"},
        {"DBEdit47", "CODIGO_OBJETO_CUSTO", 99, "Objeto de Custo não esta Ativo!!"},
        {"DBEdit17", "CODIGO_MODALIDADE_TRANSPORTE", 77, "Modalidade de Transporte não encontrada!"},
        {"DBEdtModeloDocumento", "CODIGO_MODELO_DOCUMENTO", "ZZ", "Modelo do Documento inválido ou não cadastrado!"},
        {"DBEdit28", "SEQUENCIAL_CATEGORIA_ENTRADA", 13, "Categoria inativa ou não permitida para o usuário!"},
        {"DBEdit5", "CODIGO_EMPRESA", 77, "Empresa não cadastrada ou não permitida para o usuário!"},
    };
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M"; }));
    open([&](TF_NotasEntradaDetalhe& d) {
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.message);
            // Starts each case away from the first tab, so that an edit lying there shows whether
            // the refusal really brings its page back.
            d.PageControl1->SetActivePage(d.TabSheet3->TabVisible() ? d.TabSheet3 : d.TabSheet9);
            auto* edit = d.FindComponentAs<ui::DBEdit>(c.edit);
            ASSERT_NE(edit, nullptr);
            // The transport edits show as for an import category (leaving the category
            // edit lays the tab out again).
            for (QWidget* w = edit; w && w != d.TabSheet1 && w != d.Panel1; w = w->parentWidget()) w->setVisible(true);
            nota().FieldByName(c.field).SetAsVariant(c.value);
            edit->setText(c.value.toString());
            // Taken before the exit, so the test can demand exactly one new message. A handler
            // that warned twice, or threw silently, would fail.
            const int before = dialogs.Texts().size();
            // The refusal is an Abort exception thrown after the message, so code that follows the
            // exit check in the caller does not run.
            EXPECT_THROW(edit->OnExit(edit), data::Abort);
            ASSERT_EQ(dialogs.Texts().size(), before + 1);
            // The expected texts contain accented letters, so they are decoded explicitly as UTF-8
            // before the comparison.
            EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8(c.message));
            if (d.TabSheet1->isAncestorOf(edit)) {   // back across tabs
                EXPECT_EQ(d.PageControl1->ActivePage(), d.TabSheet1);
            }
            EXPECT_EQ(d.ActiveControl(), edit);
            EXPECT_EQ(nota().FieldByName(c.field).AsString(), c.value.toString());   // the typed value stays
            // Left empty, so that moving on does not refuse it again.
            nota().FieldByName(c.field).Clear();
            edit->setText("");
        }
        // The unknown model also loses its description and id.
        EXPECT_TRUE(nota().FieldByName("ID_MODELO_DOCUMENTO_EFD").IsNull());
        nota().Cancel();
    });
}

TEST_F(Detail, EmptyModalityClearsItWithoutHidingThePlate)
{
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M"; }));
    open([&](TF_NotasEntradaDetalhe& d) {
        // The flag and the plate edit are switched on first. Otherwise a handler that touched
        // neither could not be told from one that clears the flag and leaves the edit showing.
        nota().FieldByName("UTILIZA_PLACA").SetAsFloat(1);
        d.DBEdit55->setVisible(true);
        d.DBEdit17->setText("");
        d.DBEdit17->OnExit(d.DBEdit17);
        EXPECT_EQ(num("UTILIZA_PLACA"), 0);
        EXPECT_TRUE(nota().FieldByName("ID_MODALIDADE_TRANSPORTE").IsNull());
        EXPECT_FALSE(d.DBEdit55->isHidden());
        nota().Cancel();
    });
}

TEST_F(Detail, SupplierByCgcFillsItAndClearsTheCustomer)
{
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M" && q.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger() == 2; }));
    // Takes any supplier that has a document, so the test does not depend on a particular seeded
    // code. The lookup is then expected to lead from that document back to this code.
    const double fornecedor = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR WHERE CGC IS NOT NULL");
    const QString cgc = scalar("SELECT CGC FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1", {data::Value(fornecedor)}).toString();
    open([&](TF_NotasEntradaDetalhe& d) {
        nota().FieldByName("CGC_FORNECEDOR").SetAsString(cgc);
        d.DBEdit1->OnExit(d.DBEdit1);
        EXPECT_EQ(num("CODIGO_FORNECEDOR"), fornecedor);
        EXPECT_FALSE(str("RAZAO_SOCIAL_FORNECEDOR").isEmpty());
        EXPECT_TRUE(nota().FieldByName("CODIGO_CLIENTE").IsNull());
        // Relies on no supplier having this document. It runs after the successful lookup, so the
        // code and name are filled at this point and finding them null proves that the failed
        // search cleared them.
        nota().FieldByName("CGC_FORNECEDOR").SetAsString("00000000000000");
        d.DBEdit1->OnExit(d.DBEdit1);
        EXPECT_TRUE(nota().FieldByName("CODIGO_FORNECEDOR").IsNull());
        EXPECT_TRUE(nota().FieldByName("RAZAO_SOCIAL_FORNECEDOR").IsNull());
        nota().Cancel();
    });
}

// The supplier's document is shown punctuated by its length and typed as it is stored.
TEST_F(Detail, TheSuppliersDocumentIsShownPunctuatedAndTypedAsStored)
{
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M" && q.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger() == 2; }));
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_EQ(d.DBEdit1->DataField(), "CGC_FORNECEDOR");
        // The length decides the pattern: 14 digits are grouped 2.3.3/4-2 and 11 digits 3.3.3-2.
        const std::pair<const char*, const char*> casos[] = {{"11222333000181", "11.222.333/0001-81"}, {"52998224725", "529.982.247-25"}};
        for (const auto& [guardado, mostrado] : casos) {
            nota().FieldByName("CGC_FORNECEDOR").SetAsString(guardado);
            EXPECT_EQ(d.DBEdit1->text(), mostrado);
        }
        // Focus switches the edit to the bare digits. The row still holds the last value of the
        // loop, which is why the 11-digit document is expected.
        d.SetActiveControl(d.DBEdit1);
        EXPECT_EQ(d.DBEdit1->text(), "52998224725");
        nota().Cancel();
    });
}

// ---- F3 -------------------------------------------------------------------------------------

TEST_F(Detail, F3InTheCompanyEditRunsItsSearchOnlyWhileTheButtonIsEnabled)
{
    // Starts from company 1, so that finding company 2 afterwards can only come from the search.
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M" && q.FieldByName("CODIGO_EMPRESA").AsInteger() == 1; }));
    int searches = 0;
    dialogs.OnModal("F_PesquisaGlobal", [&](ui::Form&) {
        ++searches;
        auto* dlg = framework::F_PesquisaGlobal;
        // Puts the search dialog on company 2 before it is confirmed; the selected row is what the
        // header takes over.
        ASSERT_TRUE(dlg->Query.Locate("Código Empresa", {data::Value(2.0)}));
        dlg->B_OK->Click();
    });
    open([&](TF_NotasEntradaDetalhe& d) {
        d.b_empresa->setEnabled(true);
        int key = Qt::Key_F3;
        d.DBEdit5->OnKeyDown(d.DBEdit5, key, {});
        EXPECT_EQ(searches, 1);
        EXPECT_EQ(num("CODIGO_EMPRESA"), 2);
        EXPECT_EQ(str("RAZAO_SOCIAL_EMPRESA"), scalar("SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2").toString());
        d.b_empresa->setEnabled(false);
        // Set again before the second call, so that it also receives F3 even if the first handler
        // changed the variable.
        key = Qt::Key_F3;
        d.DBEdit5->OnKeyDown(d.DBEdit5, key, {});
        // The count staying at 1 shows that the disabled button blocks the shortcut as well, not
        // just the mouse click.
        EXPECT_EQ(searches, 1);
        nota().Cancel();
    });
}

// ---- budget account ---------------------------------------------------------------------------

struct Account {
    // Passed straight to verifica_conta_contabil instead of being typed into the header.
    double budget;
    QVariant object;     // the header's cost object after the check
    bool locked;
};

TEST_F(Detail, BudgetAccountFixesOrFreesTheCostObject)
{
    // 3101: no cost centre; 3102: cost centre, two objects; 3103: cost centre, one object (3).
    const std::vector<Account> cases = {{3103, 3.0, true}, {3102, 5.0, false}, {3101, QVariant(), true}, {9999, QVariant(), true}};
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M" && q.FieldByName("CODIGO_EMPRESA").AsInteger() == 1; }));
    open([&](TF_NotasEntradaDetalhe& d) {
        for (const Account& c : cases) {
            SCOPED_TRACE(c.budget);
            // Put back to 5 for each case. Otherwise the object set or cleared by the previous
            // account would be taken for the result of this one.
            nota().FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(5);
            d.verifica_conta_contabil(c.budget);
            EXPECT_EQ(nota().FieldByName("CODIGO_OBJETO_CUSTO").AsVariant(), c.object);
            EXPECT_EQ(d.SpeedButton7->isEnabled(), !c.locked);
            // Locking covers both ways of changing the object: the search button is disabled and
            // the edit becomes read-only.
            EXPECT_EQ(d.DBEdit47->isReadOnly(), c.locked);
        }
        // The last case cleared the object, so its description must have gone with it.
        EXPECT_EQ(str("DESCRICAO_OBJETO_CUSTO"), "");
        nota().Cancel();
    });
}

TEST_F(Detail, OpeningChecksTheBudgetAccountOnlyWithTheUnifiedChart)
{
    for (int unificado : {0, 1}) {
        SCOPED_TRACE(unificado);
        // Written before the detail opens, since the form takes the setting over into
        // plano_contas_unificado on opening, as the first expectation below confirms.
        exec("UPDATE NORVA.CONFIG_NORVA SET PLANO_CONTAS_UNIFICADO = :1", {data::Value(unificado)});
        ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M" && q.FieldByName("CODIGO_EMPRESA").AsInteger() == 1; }));
        const double key = num("SEQUENCIAL_NOTA_ENTRADA");
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET CODIGO_EMPENHO = 3103, CODIGO_OBJETO_CUSTO = 5 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
             {data::Value(key)});
        invoicetest::openList(nota(), {{"CHAVE", key}});
        open([&](TF_NotasEntradaDetalhe& d) {
            EXPECT_EQ(d.plano_contas_unificado, unificado);
            // The invoice is stored with account 3103 and object 5. With the setting at 1 the
            // opening check replaces 5 with the account's only object, 3; at 0 no check runs and 5
            // stays.
            EXPECT_EQ(num("CODIGO_OBJETO_CUSTO"), unificado == 1 ? 3 : 5);
            EXPECT_EQ(d.Label52->Caption(), unificado == 1 ? "Conta Contábil" : "Empenho");
            EXPECT_EQ(d.DBGrid9->Columns()[1].Title, unificado == 1 ? "Conta Contábil" : "Empenho");
            EXPECT_EQ(d.DBGrid9->Columns()[4].Visible, unificado != 1);
            nota().Cancel();
        });
        // Reopens the list without the key filter, so that the next pass can search all the
        // invoices again.
        invoicetest::openList(nota());
    }
}

// ---- closing --------------------------------------------------------------------------------

TEST_F(Detail, ClosingFromFinanceWithAnUnmatchedDistributionStaysOpen)
{
    // The predicate keeps only invoices with at least one cost distribution row, since the check
    // needs something to compare.
    ASSERT_TRUE(moveTo([this](data::Query& q) {
        return q.FieldByName("ORIGEM").AsString() == "M"
               && number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                         {q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").value()}) > 0;
    }));
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.TabSheet9->TabVisible());
        d.PageControl1->SetActivePage(d.TabSheet9);
        // The outcome depends on the active page. With the distribution tab in front the mismatch
        // aborts and the page stays; a few lines below, the same data passes from the first tab.
        EXPECT_THROW(d.VerificaRateioCusto(), data::Abort);
        EXPECT_TRUE(dialogs.Texts().back().startsWith("O total do rateio custo ( "));
        EXPECT_EQ(d.PageControl1->ActivePage(), d.TabSheet9);
        d.PageControl1->SetActivePage(d.TabSheet1);
        EXPECT_NO_THROW(d.VerificaRateioCusto());
        nota().Cancel();
    });
}

}  // namespace

TEST_F(Detail, TheItemsTabMakesTheItemsOfAnInvoiceWithoutAnyFromItsNfe)
{
    // An invoice with an NF-e of two items and no items of its own.
    erp::exec(*conn, "UPDATE NORVA.CONFIG_NORVA SET GERAR_ITEM_ENTRADA = 1");
    ASSERT_TRUE(moveTo([this](data::Query& q) {
        return !q.FieldByName("ID_NOTA_FISCAL").IsNull() && q.FieldByName("ORIGEM").AsString() == "M";
    }));
    const data::Value seq = nota().FieldByName("SEQUENCIAL_NOTA_ENTRADA").value();
    const data::Value nfe = nota().FieldByName("ID_NOTA_FISCAL").value();
    // Removes the invoice's own items, so that entering the tab has something to create.
    erp::exec(*conn, "DELETE FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {seq});
    const auto nfeItems = erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1", {nfe}).toInt64();
    // With no items in the NF-e, the later comparisons would be 0 against 0 and prove nothing.
    ASSERT_GT(nfeItems, 0);
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.IsEmpty());
        // Activating the tab is the trigger: the items are generated on entry, and the form's
        // query must already show them when the call returns.
        d.PageControl1->SetActivePage(d.TabSheet2);
        EXPECT_EQ(d.Q_Item_Entrada.RecordCount(), nfeItems);
        EXPECT_FALSE(db.InTransaction());                          // the block committed them
        // A second visit adds nothing.
        d.PageControl1->SetActivePage(d.TabSheet1);
        d.PageControl1->SetActivePage(d.TabSheet2);
        EXPECT_EQ(d.Q_Item_Entrada.RecordCount(), nfeItems);
        // The answer is prepared before Close, so that a question raised while closing is met with
        // No.
        dialogs.Answer(ui::mrNo);
        d.Close();
    });
    // Counted in the table after the form has closed. The generated items must remain although the
    // closing question is answered with No, because they were committed on entering the tab.
    EXPECT_EQ(erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {seq}).toInt64(),
              nfeItems);
}

namespace {

// The tax-line menu's hidden add and delete entries follow the invoice's kind, the material
// tab and the current line's origin; the change action stays as the country left it, with
// or without lines, whatever tab is entered.
TEST_F(Detail, TheTaxLineMenuFollowsTheMaterialTabAndTheLinesOrigin)
{
    ASSERT_TRUE(moveTo([this](data::Query& q) {
        return q.FieldByName("ORIGEM").AsString() == "M" && q.FieldByName("DESC_ORIGEM").AsString() != "DEVOLUCAO"
               && number("SELECT ESTOQUE FROM NORVA_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                         {q.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()}) == 1;
    }));
    const double key = num("SEQUENCIAL_NOTA_ENTRADA");
    // Clears the tax lines so that the first opening runs with an empty grid. The second opening
    // then adds its own two lines.
    exec("DELETE FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.TabSheet2->TabVisible());
        EXPECT_FALSE(d.Adicionar1->isVisible());
        EXPECT_FALSE(d.Excluir1->isVisible());
        EXPECT_EQ(ui::popupMenu(d.DBGrid4), d.PopupMenu9);
        // Visits the tax tab twice with another tab in between, so that the change action is
        // checked on first entry, on leaving and on return.
        for (ui::TabSheet* tab : {d.TabSheet3, d.TabSheet1, d.TabSheet3}) {
            d.PageControl1->SetActivePage(tab);
            EXPECT_TRUE(d.b_update_tributacao->isEnabled());
            EXPECT_TRUE(d.Modificar1->Enabled());
        }
        ASSERT_TRUE(d.Q_Grid_Tributacao.IsEmpty());
        d.Cancela();
    });
    // Two lines that differ only in key and origin: A gets 990001 and M gets 990002. Both carry a
    // base of 100 at 12 percent, which gives the credited tax of 12.
    for (const char* origem : {"A", "M"})
        exec("INSERT INTO NORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO,"
             " CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, ORIGEM)"
             " VALUES (:1, :2, 1, 1, 100, 12, 12, :3)", {origem[0] == 'A' ? 990001.0 : 990002.0, key, origem});
    open([&](TF_NotasEntradaDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet3);
        ASSERT_EQ(d.Q_Grid_Tributacao.RecordCount(), 2);
        // Going from A to M and back to A shows that the delete entry is switched on and off as
        // the current line changes, not set once on opening.
        for (const char* origem : {"A", "M", "A"}) {
            SCOPED_TRACE(origem);
            // Locate moves the grid's current line, and that move alone must update the menu
            // entry.
            ASSERT_TRUE(d.Q_Grid_Tributacao.Locate("ORIGEM", {data::Value(origem)}));
            EXPECT_EQ(d.Excluir1->Enabled(), QString(origem) != "A");
        }
        d.Cancela();
    });
}

TEST_F(Detail, WithoutTheMaterialTabTheTaxLineMenuOffersAddAndDelete)
{
    ASSERT_TRUE(moveTo([](data::Query& q) {
        const QString o = q.FieldByName("ORIGEM").AsString();
        return (o == "F" || o == "E") && q.FieldByName("DESC_ORIGEM").AsString() != "DEVOLUCAO";
    }));
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_FALSE(d.TabSheet2->TabVisible());
        // Both entries are switched off by hand first, so that finding them enabled afterwards can
        // only come from entering the tax tab.
        d.Adicionar1->SetEnabled(false);
        d.Excluir1->SetEnabled(false);
        d.PageControl1->SetActivePage(d.TabSheet3);
        EXPECT_TRUE(d.Adicionar1->Enabled());
        EXPECT_TRUE(d.Excluir1->Enabled());
        d.Cancela();
    });
}

TEST_F(Detail, ACustomerReturnKeepsTheTaxLineAddAndDeleteOff)
{
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("DESC_ORIGEM").AsString() == "DEVOLUCAO"; }));
    open([&](TF_NotasEntradaDetalhe& d) {
        // Both tabs are entered because a tab change recalculates the menu, and neither change may
        // turn the entries on for a return.
        for (ui::TabSheet* tab : {d.TabSheet3, d.TabSheet1}) {
            d.PageControl1->SetActivePage(tab);
            EXPECT_FALSE(d.Adicionar1->Enabled());
            EXPECT_FALSE(d.Excluir1->Enabled());
        }
        d.Cancela();
    });
}

TEST_F(Detail, TheDescriptiveItemsOfferOnlyADisabledChange)
{
    // Checked on the form as created, without opening an invoice, so these are the menu's initial
    // states.
    EXPECT_EQ(ui::popupMenu(detail->DBGrid1), detail->PopupMenu2);
    EXPECT_FALSE(detail->Adiciona1->isVisible());
    EXPECT_FALSE(detail->Exclui1->isVisible());
    EXPECT_FALSE(detail->Modifica1->Enabled());
}

// Each observation memo takes 512 characters, typed or pasted, and keeps what fits.
TEST_F(Detail, TheObservationMemosStopAt512Characters)
{
    ASSERT_TRUE(moveTo([](data::Query& q) { return q.FieldByName("ORIGEM").AsString() == "M"; }));
    open([&](TF_NotasEntradaDetalhe& d) {
        for (ui::DBMemo* m : {d.DBMemo1, d.DBMemoOBSLivro}) {
            SCOPED_TRACE(m->objectName().toStdString());
            m->SetText(QString(510, 'a'));
            QTextCursor c = m->textCursor();
            // Inserts in the middle of the text. At the end, dropping the last typed character
            // would look the same as cutting the tail.
            c.setPosition(5);
            m->setTextCursor(c);
            // The 510 characters plus 3 make 513, one over the limit. Z is dropped and the text
            // behind the cursor stays, so positions 5 to 7 read X, Y and the old a.
            m->insertPlainText("XYZ");   // one character too many: the last typed one goes
            EXPECT_EQ(m->Text().size(), 512);
            EXPECT_EQ(m->Text().mid(5, 3), "XYa");
            // The memo is already full, so nothing of the new input fits: the length stays at 512
            // and the Q does not appear.
            m->insertPlainText("Q");
            EXPECT_EQ(m->Text().size(), 512);
            EXPECT_FALSE(m->Text().contains('Q'));
            // Moves the memo's text into the field, so that the limit is also checked on the value
            // that would be stored.
            m->commitEdit();
            EXPECT_EQ(nota().FieldByName(m->DataField()).AsString().size(), 512);
        }
        d.Cancela();
    });
}

}  // namespace
