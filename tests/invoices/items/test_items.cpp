// The invoice detail's items: the item form opened on the detail's item, a changed item
// written at once and the invoice's taxes regenerated, a failing regeneration, the checks
// before an item is posted and the multi-row delete.

#include "DetailFixture.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheItem.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>

#include <sqlite3.h>

#include <cstdio>

#include <functional>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalhe;
using invoices::TF_NotasEntradaDetalheItem;
using invoicetest::kToday;

// Fixture for the item tests. The constructor places the list on one invoice, arrangeItems swaps
// its items for two known rows, open runs a test's steps while the detail form is up, and
// changeItem nests the item form inside that. Expected values are read back with SQL, so a change
// still waiting in a dataset is not mistaken for a stored one.
class Items : public invoicetest::DetailFixture {
public:
    using DetailFixture::exec;   // for the case tables
    // The path reaches DetailFixture unchanged. The default keeps the database in memory, and
    // ItemsOnFile passes a file name so that a second connection can open the same data.
    explicit Items(const std::string& path = ":memory:") : DetailFixture(path)
    {
        // A manual-entry invoice of a supplier that has items.
        EXPECT_TRUE(moveTo([this](data::Query& n) {
            // The invoice must already own items, because some tests, such as
            // TheItemFormShowsTheDetailsItem, read the seeded rows and do not call arrangeItems.
            // The search fails the fixture through EXPECT_TRUE when no invoice fits.
            return n.FieldByName("ORIGEM").AsString() == "M" && n.FieldByName("DESC_ORIGEM").IsNull()
                   && !n.FieldByName("CGC_FORNECEDOR").IsNull()
                   && number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                             {n.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat()}) > 0;
        }));
        // Taken once, while nota() stands on the chosen invoice. A test that later moves the list
        // elsewhere still reads this first invoice through key, so key and nota() can then speak
        // of two different invoices.
        key = nota().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
    }

    // Dereferences the global form pointer, so the form has to exist already. It does even outside
    // a showing: TheItemFormAsksAboutTheMaterialsProduct calls a method on it before opening the
    // detail.
    TF_NotasEntradaDetalheItem& itemForm() { return *invoices::F_NotasEntradaDetalheItem; }

    // Two items the post checks accept: entry CFOP, ICMS situation without substitution or
    // reduction, an NCM of the "99" family.
    void arrangeItems()
    {
        // Joined to both credit tables so that the chosen CFOP has at least one credit base and
        // one credit type. Without the joins the two lookups below could find nothing for it, and
        // the credit checks would have no permitted pair to accept. MIN makes the pick the same on
        // every run over the same seed.
        const double cfop = number("SELECT MIN(N.CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO N "
                                   "JOIN NORVA_FIS.BASE_CREDITO_CFOP B ON B.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO "
                                   "JOIN NORVA_FIS.TIPO_CREDITO_CFOP T ON T.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO "
                                   "WHERE N.OPERACAO = 'E'");
        // The base and the type come from rows of this same CFOP, which is what the post checks
        // compare. The refusal cases later put 999 in their place.
        const double base = number("SELECT MIN(CODIGO_BASE_CREDITO) FROM NORVA_FIS.BASE_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = :1", {cfop});
        const double tipo = number("SELECT MIN(CODIGO_TIPO_CREDITO) FROM NORVA_FIS.TIPO_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = :1", {cfop});
        // NVL counts a null mark as zero, so a situation with unset substitution, reduction or
        // deferral also qualifies. Leaving out kind 1 keeps the arranged item away from the
        // demands made of a taxed situation.
        cst = scalar("SELECT MIN(CODIGO_SITUACAO_TRIBUTARIA) FROM NORVA_FIS.SITUACAO_TRIBUTARIA "
                                   "WHERE NVL(SUBSTITUICAO_TRIBUTARIA, 0) = 0 AND NVL(CODIGO_TIPO_REDUCAO, 0) = 0 "
                                   "AND NVL(DIFERIMENTO, 0) = 0 AND CODIGO_TIPO_TRIBUTACAO <> 1").toString();
        // A substitution situation outside the taxed kind, whose rate the ICMS check asks for.
        cstSt = "T60";
        // Inserted only when absent, because arrangeItems can run more than once on the same
        // database, as in the multi-row delete, and a second insert would double the code.
        if (number("SELECT COUNT(*) FROM NORVA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = 'T60'") == 0)
            exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO,"
                 " SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('T60', 'ST DE TESTE', 3, 1, 0, 0)");
        // MIN over no rows gives null, which toString turns into an empty text. The insert below
        // binds a null in that case instead of storing an empty code; the PIS situation is treated
        // the same way.
        const QString ipi = scalar("SELECT MIN(CODIGO_SITUACAO_IPI) FROM NORVA_FIS.SITUACAO_TRIBUTARIA_IPI "
                                   "WHERE OPERACAO = 'E' AND CODIGO_TIPO_TRIBUTACAO <> 1").toString();
        const QString pis = scalar("SELECT MIN(CODIGO_SITUACAO_PIS_COFINS) FROM NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
                                   "WHERE CODIGO_TIPO_TRIBUTACAO = 3 AND PERMITE_PESSOA_FISICA = 1").toString();
        // Marks the chosen PIS/COFINS situation as an entry one, so that it suits an entry invoice
        // whatever the seed says. When no situation was found the update touches no row.
        exec("UPDATE NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET OPERACAO = 'E' WHERE CODIGO_SITUACAO_PIS_COFINS = :1", {pis});
        // These checks stand before the deletes: if the seed has no usable CFOP or situation, the
        // helper returns with the invoice's own items still in place. An ASSERT leaves only the
        // function it is in, so the calling test goes on from there.
        ASSERT_GT(cfop, 0);
        ASSERT_FALSE(cst.isEmpty());
        cfopOk = cfop;
        baseOk = base;
        tipoOk = tipo;
        // Both the items and the invoice's tax summary go, so that later counts and sums start
        // from the two rows inserted below. With an old summary left behind, icmsSummary could not
        // be compared with a fixed number.
        exec("DELETE FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
        exec("DELETE FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
        // Fixed keys let the tests name a row directly. Each item has goods and an ICMS base of
        // 100, a rate of 12 and a value of 12, so a regeneration over both untouched items gives a
        // summary of 12 + 12 = 24, the starting point of later sums.
        for (double seq : {900001.0, 900002.0})
            exec("INSERT INTO NORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_NATUREZA_OPERACAO,"
                 " CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, NCM, QUANTIDADE_UND,"
                 " QUANTIDADE_CONVERSAO, VALOR_MERCADORIA, VALOR_TOTAL, BASE_CALCULO_ICMS, ICMS, VALOR_ICMS_NFE,"
                 " CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, VALOR_UNITARIO_ITEM, VALOR_UNITARIO, QUANTIDADE, VALOR_IPI,"
                 " VALOR_ICMS_ST, UTILIZACAO, ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS, VALOR_PIS_NFE,"
                 " VALOR_COFINS_NFE)"
                 " VALUES (:1, :2, :3, :4, :5, :6, '99000000', 1, 1, 100, 100, 100, 12, 12, :7, :8, 100, 100, 1, 0, 0, 'C',"
                 " 0, 0, 0, 0)",
                 {seq, key, cfop, cst, ipi.isEmpty() ? data::Value() : data::Value(ipi),
                  pis.isEmpty() ? data::Value() : data::Value(pis), base, tipo});
    }
    // The column name is pasted into the statement and only the key is bound, so column has to be
    // a literal from the tests. The result goes through number(), so text columns and checks for
    // null use scalar() instead.
    double item(double seq, const char* column)
    {
        return number("SELECT " + std::string(column) + " FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {seq});
    }
    // In these tests type 1 is the ICMS row and type 2 the IPI row. The value comes from the
    // per-item tax table, which the regeneration fills, and not from the item's own columns.
    double itemTax(double seq, int tipo)
    {
        return number("SELECT VALOR_IMPOSTO FROM NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1 "
                      "AND CODIGO_TIPO_IMPOSTO = :2", {seq, double(tipo)});
    }
    // Counts across the whole invoice. The two arranged items give 2 after one run of the package,
    // and the direct inserts of arrangeItems create no tax rows by themselves.
    double taxRows()
    {
        return number("SELECT COUNT(*) FROM NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    }
    // Sums every ICMS line of the invoice's summary, whatever its kind of taxation. With items of
    // 12 and 30 it gives 42.
    double icmsSummary()
    {
        return number("SELECT SUM(IMPOSTO_CREDITADO) FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                      "AND CODIGO_TIPO_IMPOSTO = 1", {key});
    }

    // Runs act while the detail form is shown modally on the current invoice. The handler must be
    // registered before AlteraRegistro, which shows the form and comes back once the handler is
    // done. The handler refers to act and shown by reference, which is sound because both outlive
    // that call.
    void open(const std::function<void(TF_NotasEntradaDetalhe&)>& act)
    {
        // Without this flag a form that did not open would skip every expectation inside act, and
        // the test would pass having checked nothing.
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
            shown = true;
            // The constructor did this too; it is repeated at each showing because opening the
            // form may set the state of its controls again.
            detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
            act(*detail);
        });
        detail->AlteraRegistro(nota());
        ASSERT_TRUE(shown);
    }
    // Changes the current item in the item form, as its save button does.
    void changeItem(TF_NotasEntradaDetalhe& d, const std::function<void(data::Query&)>& change)
    {
        // The change is made on the detail's Q_Item_Entrada, the dataset the item form works on,
        // and then the form's own save button is clicked. So the checks, the item's write and the
        // tax regeneration run as they do for a user.
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
            shown = true;
            change(d.Q_Item_Entrada);
            try {
                // An Abort is a refusal that has already told the user why in a dialog, so it is
                // dropped here and the test looks at dialogs.Texts(). Other exceptions go into
                // errors, which the tests examine at the end.
                itemForm().B_Grava->Click();
            } catch (const data::Abort&) {
            } catch (const std::exception& e) {
                errors << QString::fromUtf8(e.what());
            }
        });
        // A second guard around the opening click, since something may also be raised before the
        // form shows or after it closes. Both places feed the same errors list, so a test that
        // expects errors.size() to be 1 also proves that the failure was not reported twice.
        try {
            d.b_modifica_item->Click();
        } catch (const data::Abort&) {
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
        ASSERT_TRUE(shown);
    }
    // False means a check refused the post through Abort. A database error is not caught, so it
    // ends the test instead of passing for an expected refusal.
    bool post(data::Query& q)
    {
        try {
            q.Post();
            return true;
        } catch (const data::Abort&) {
            return false;
        }
    }

    // The invoice that the helpers' SQL refers to, set by the constructor.
    double key = 0;
    // cst is the plain ICMS situation of the arranged items and cstSt one with substitution. Both
    // stay empty until arrangeItems has run.
    QString cst, cstSt;
    // A CFOP with a credit base and a credit type permitted for it, kept so that the post-check
    // cases can put the item back to accepted values. They are zero until arrangeItems has run.
    double cfopOk = 0, baseOk = 0, tipoOk = 0;
};

// Runs on the seeded items. The expected values are read from the database by the item's key, so
// the form is compared with stored data and not with the dataset that feeds it.
TEST_F(Items, TheItemFormShowsTheDetailsItem)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Active());
        ASSERT_FALSE(d.Q_Item_Entrada.IsEmpty());
        // Moves off the first row, so that on an invoice with several items the form is shown to
        // follow the current row and not simply the first.
        d.Q_Item_Entrada.Last();
        const double seq = d.Q_Item_Entrada.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat();
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
            shown = true;
            EXPECT_EQ(itemForm().DBEdit1->Text().toDouble(), item(seq, "CODIGO_MATERIAL"));
            EXPECT_DOUBLE_EQ(itemForm().DBEdit11->Text().toDouble(), item(seq, "CODIGO_ALMOXARIFADO"));
            // The supplier's material code is expected from the view V_ITEM_ENTRADA, while the
            // other two values come from the item table through item().
            EXPECT_EQ(itemForm().Edit1->Text(),
                      scalar("SELECT CODIGO_MATERIAL_FORNECEDOR FROM NORVA_MAT.V_ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {seq}).toString());
            EXPECT_TRUE(itemForm().DBEdit1->ReadOnly());
            EXPECT_FALSE(itemForm().b_fornecedor->isEnabled());
        });
        d.b_modifica_item->Click();
        EXPECT_TRUE(shown);
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Changes one of two items and checks the item, its tax row, its neighbour and the summary. The
// detail form is then cancelled, so whatever is found afterwards was committed by the item form's
// save and not by a later save of the invoice.
TEST_F(Items, AChangedItemIsWrittenAtOnceAndTheTaxesRegeneratedAndCommitted)
{
    arrangeItems();
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900002.0}));
        changeItem(d, [](data::Query& q) {
            q.Edit();
            // 30 differs on purpose from 12% of the base of 100. The tax row must then carry the
            // value typed on the item; a recalculation from base and rate would give 12.
            q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(30);
            q.FieldByName("VALOR_ICMS_ST").SetAsFloat(0);
        });
        // Nothing may be left for the invoice's own save: no cached row, and neither of the
        // detail's two change flags. Otherwise cancelling below would concern a change that is
        // already stored.
        EXPECT_FALSE(d.Q_Item_Entrada.UpdatesPending());
        EXPECT_FALSE(d.v_AlterouQuery);
        EXPECT_FALSE(d.v_ConfirmaAlteracao);
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_DOUBLE_EQ(item(900002, "VALOR_ICMS_NFE"), 30);
    EXPECT_DOUBLE_EQ(item(900001, "VALOR_ICMS_NFE"), 12);
    // Each item's ICMS row and the invoice's summary follow the stored items.
    EXPECT_DOUBLE_EQ(itemTax(900002, 1), 30);
    // The item that was not touched also gets its tax row, since the regeneration covers the whole
    // invoice. The summary is therefore 30 + 12 = 42.
    EXPECT_DOUBLE_EQ(itemTax(900001, 1), 12);
    EXPECT_DOUBLE_EQ(icmsSummary(), 42);
}

// One form object serves one invoice after another, so the read-only state set for a cancelled
// invoice has to be lifted for the next. The test opens a cancelled invoice first and a finished
// one second to cover that return.
TEST_F(Items, ACancelledInvoiceOpensReadOnlyAndTheNextInvoiceIsWritableAgain)
{
    arrangeItems();
    // Read before anything is typed, to prove at the end that the text entered on the cancelled
    // invoice did not reach the table.
    const QString stored = scalar("SELECT OBSERVACOES FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}).toString();
    // Cancelled from the list, as the clerk does it.
    dialogs.Answer(ui::mrYes);
    // The handler asks for confirmation and takes the answer queued just above. Both the table and
    // the list's own dataset must then show C, because the detail opens from the dataset.
    list->b_cancela_notaClick(nullptr);
    ASSERT_EQ(scalar("SELECT SITUACAO FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}).toString(), "C");
    ASSERT_EQ(nota().FieldByName("SITUACAO").AsString(), "C");
    // Drops the text of the cancel confirmation; the later check that closing asked nothing needs
    // an empty list.
    dialogs.Clear();

    // The handler is there to notice an opening that must not happen. If the form did appear it
    // would be recorded and closed, and the test would fail below instead of being stuck in a
    // modal form.
    bool itemShown = false;
    dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form& f) {
        itemShown = true;
        f.Close();
    });
    open([&](TF_NotasEntradaDetalhe& d) {
        EXPECT_FALSE(d.B_Grava->isEnabled());
        EXPECT_FALSE(d.Grava1->Enabled());
        EXPECT_TRUE(d.B_Sair->isEnabled());
        EXPECT_FALSE(d.b_modifica_item->isEnabled());
        // Neither the item's button nor a double click on its row opens it for a change.
        d.b_modifica_item->Click();
        // The double click's handler is called directly, so the disabled button does not stand in
        // its way. The handler has to refuse by itself.
        d.DBGrid3DblClick(nullptr);
        // What is typed is left behind: closing asks nothing and saves nothing.
        if (nota().State() == data::DataSetState::Browse) nota().Edit();
        // The typed text makes the invoice's dataset differ from the table. Close is used here and
        // not Cancela, because closing is the path that would ask whether to save changed data.
        nota().FieldByName("OBSERVACOES").SetAsString("Alterada depois de cancelada");
        d.Close();
    });
    EXPECT_FALSE(itemShown);
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT OBSERVACOES FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}).toString(), stored);
    EXPECT_DOUBLE_EQ(item(900002, "VALOR_ICMS_NFE"), 12);

    // An invoice that is not cancelled, opened next, is changed and saved as before.
    ASSERT_TRUE(moveTo([](data::Query& n) {
        return n.FieldByName("ORIGEM").AsString() == "M" && n.FieldByName("SITUACAO").AsString() == "F"
               && n.FieldByName("DESC_ORIGEM").IsNull();
    }));
    // nota() is now another invoice while key still names the cancelled one, so this step looks at
    // the form's controls and reads nothing through key.
    open([&](TF_NotasEntradaDetalhe& d) {
        EXPECT_TRUE(d.B_Grava->isEnabled());
        EXPECT_TRUE(d.Grava1->Enabled());
        EXPECT_TRUE(d.b_modifica_item->isEnabled());
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The numbers are chosen so that the possible mix-ups show: 13 bought against 13000 in stock, and
// goods of 1011.47 against a total of 1080.25. 13 x 77.805014 is 1011.465182, rounded to 1011.47,
// and adding 68.78 gives 1080.25.
TEST_F(Items, TheItemGridShowsTheUnitAndTotalTheItemFormShows)
{
    arrangeItems();
    // 13 thousands bought, 13.000 units in stock; 68,78 of ICMS-ST on top of the goods.
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET CODIGO_UNIDADE_MEDIDA = 'MIL', UNIDADE_ENTRADA = 'UN', QUANTIDADE_CONVERSAO = 13,"
         " QUANTIDADE_UND = 13000, VALOR_UNITARIO_ITEM = 77.805014, VALOR_MERCADORIA = 1011.47, VALOR_ICMS_ST = 68.78,"
         " VALOR_TOTAL = 1080.25 WHERE SEQUENCIAL_ITEM_ENTRADA = 900001");
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        // RecNo counts from one and the grid model's rows from zero, so the first record is row 0.
        const int row = d.Q_Item_Entrada.RecNo() - 1;
        // Finds the column by its title, so that moving columns does not break the test. An
        // unknown title yields a text naming it, which then appears in the failed comparison.
        const auto cell = [&](const QString& title) {
            const QAbstractItemModel* m = d.DBGrid3->model();
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal).toString() == title) return m->index(row, c).data().toString();
            return QStringLiteral("(no column %1)").arg(title);
        };
        EXPECT_EQ(cell("Quantidade"), "13,0000");
        EXPECT_EQ(cell("Und"), "MIL");
        // Despite its title the column shows the goods value, VALOR_MERCADORIA, and not
        // VALOR_TOTAL, which would read 1.080,25. The item form's DBEdit14 must agree with it.
        EXPECT_EQ(cell("Valor Total"), "1.011,47");
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form& f) {
            shown = true;
            EXPECT_EQ(itemForm().DBEdit13->Text(), "13,0000");
            EXPECT_EQ(itemForm().DBLookupComboBox1->KeyValue().toString(), "MIL");
            EXPECT_EQ(itemForm().DBEdit14->Text(), "1.011,47");
            f.Close();
        });
        d.b_modifica_item->Click();
        EXPECT_TRUE(shown);
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Gives one item a substitution situation and leaves the other plain, then looks for a separate
// summary line of ICMS with taxation kind 5. The 6 is what 18% of 100, which is 18, leaves above
// the item's own ICMS of 12.
TEST_F(Items, TheRegeneratedTaxesCarryTheItemsIcmsStOnALineOfItsOwn)
{
    arrangeItems();
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900002.0}));
        // A situation with substitution is accepted only with base, rate and value together;
        // EachPostCheckRefusesWithItsMessage shows the refusal when one of the three is zero.
        changeItem(d, [this](data::Query& q) {
            q.Edit();
            q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(cstSt);
            q.FieldByName("BASE_CALCULO_ICMS_ST").SetAsFloat(100);
            q.FieldByName("ALIQUOTA_ICMS_ST").SetAsFloat(18);
            q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6);
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Reads one column of the substitution line. It relies on there being a single such line,
    // which the count just below confirms before the values are compared.
    const auto linha = [&](const char* coluna) {
        return number(std::string("SELECT ") + coluna + " FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                      "AND CODIGO_TIPO_IMPOSTO = 1 AND CODIGO_TIPO_TRIBUTACAO = 5", {key});
    };
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                     "AND CODIGO_TIPO_IMPOSTO = 1 AND CODIGO_TIPO_TRIBUTACAO = 5", {key}), 1);
    EXPECT_DOUBLE_EQ(linha("BASE_CALCULO"), 100);
    EXPECT_DOUBLE_EQ(linha("ALIQUOTA"), 18);
    EXPECT_DOUBLE_EQ(linha("IMPOSTO_CREDITADO"), 6);
    // The header's ICMS-ST follows the items.
    EXPECT_DOUBLE_EQ(number("SELECT SUBSTITUICAO_ICMS FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}), 6);
}

// Opens the item in edit and saves it with no field changed. The arranged rows were inserted
// straight into the table without tax rows, so even one row found at the end would mean that a
// regeneration had run.
TEST_F(Items, AConfirmedItemWithoutChangesRegeneratesNothing)
{
    arrangeItems();
    // Opening re-evaluates the tax situations, which zero the ICMS, deferral and IPI rate that
    // untaxed situations exclude:
    // an item already in line with its situation opens unchanged.
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET ICMS = 0, VALOR_ICMS_NFE = 0, ICMS_DIFERIDO = 0, IPI = 0, VALOR_IPI_NFE = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    open([&](TF_NotasEntradaDetalhe& d) {
        changeItem(d, [](data::Query& q) { q.Edit(); });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(taxRows(), 0);
}

// The edited item is valid and passes its own checks; the failure comes afterwards from the
// package, which goes through the whole invoice. That is the point where the item's write has to
// be undone together with the taxes.
TEST_F(Items, AFailingRegenerationLeavesTheTaxRowsAsTheyWere)
{
    arrangeItems();
    // Builds the tax rows that must survive: 12 for each item and 24 in the summary. The other
    // item is spoiled after this run, because with a missing ICMS situation the package would
    // refuse this run as well.
    exec("BEGIN NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(:1); END;", {key});
    ASSERT_EQ(taxRows(), 2);
    // The other item lost its ICMS situation: the package refuses the invoice.
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = NULL WHERE SEQUENCIAL_ITEM_ENTRADA = 900001");
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900002.0}));
        changeItem(d, [](data::Query& q) {
            q.Edit();
            q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(30);
        });
        d.Cancela();
    });
    // The error reaches changeItem once, and nothing may remain of the attempt: 30 would show in
    // the item or its tax row, and 42 in the summary, if part of it had stayed.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("sem situação tributária de ICMS")) << errors.front().toStdString();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(taxRows(), 2);
    EXPECT_DOUBLE_EQ(itemTax(900002, 1), 12);
    EXPECT_DOUBLE_EQ(icmsSummary(), 24);
    // The item went back with its taxes.
    EXPECT_DOUBLE_EQ(item(900002, "VALOR_ICMS_NFE"), 12);
}

}  // namespace

namespace {

// ---- the multi-row delete ---------------------------------------------------------------------

TEST_F(Items, DeletingSelectedRowsWritesAllOfThemOrNone)
{
    // The same steps run twice. The failing write comes first, and the second pass shows that the
    // delete goes through once the cause is gone.
    struct Case {
        const char* name;
        bool failOnSecond;
    };
    for (const Case& c : {Case{"failing write", true}, Case{"success", false}}) {
        SCOPED_TRACE(c.name);
        // Puts the two items back at each pass, so that both cases start from the same rows and
        // counts.
        arrangeItems();
        errors.clear();
        // The second row's write fails through a function of its own.
        replaceRoutine("NORVA_MAT.TESTE_PODE_EXCLUIR", [fail = c.failOnSecond](data::RoutineCall& call) {
            // The failure is tied to the second item, so it is raised after the first one's delete
            // has been carried out. Keeping both rows then requires the first delete to be undone.
            // The flag is copied into the function, which stays registered after this pass.
            if (fail && call.arg(0).toDouble() == 900002) data::DatabaseError::raise(20003, "não pode");
            call.result = data::Value(1.0);
        });
        open([&](TF_NotasEntradaDetalhe& d) {
            // The form's delete statement is replaced by one that also calls the routine above, so
            // the failure arises while the row is being written. The routine returns 1 for a row
            // that may go; the OLD_ parameter is the key as it was read.
            d.Upd_Item_Entrada.DeleteSQL.SetText(
                "DELETE FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA "
                "AND NORVA_MAT.TESTE_PODE_EXCLUIR(:OLD_SEQUENCIAL_ITEM_ENTRADA) = 1");
            d.B_SelecionarTodosClick(nullptr);
            ASSERT_EQ(d.DBGrid3->SelectedRows().size(), 2u);
            dialogs.Answer(ui::mrYes);
            try {
                d.b_exclui_itemClick(nullptr);
            } catch (const std::exception& e) {
                errors << QString::fromUtf8(e.what());
            }
            EXPECT_FALSE(d.Q_Item_Entrada.UpdatesPending());
            // The rows must come back in the grid's dataset as well as in the table, so after the
            // failing pass the form again shows both items and has nothing pending.
            EXPECT_EQ(d.Q_Item_Entrada.RecordCount(), c.failOnSecond ? 2 : 0);
            d.Cancela();
        });
        EXPECT_TRUE(dialogs.Texts().contains("Deseja excluir todos os registros selecionados?"));
        // The handler lets the database error through instead of hiding it, hence one entry in the
        // failing pass. The table is then counted outside the form.
        EXPECT_EQ(errors.size(), c.failOnSecond ? 1 : 0);
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}),
                  c.failOnSecond ? 2 : 0);
        dialogs.Clear();
    }
}

// No row is selected by the test, so the delete button acts on the current item and asks its own
// question, worded differently from the one for several rows. Answering No leaves both items
// stored.
TEST_F(Items, OneSelectedRowUsesTheSingleRecordDelete)
{
    arrangeItems();
    open([&](TF_NotasEntradaDetalhe& d) {
        dialogs.Answer(ui::mrNo);
        d.b_exclui_itemClick(nullptr);
        d.Cancela();
    });
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().front(), "Deseja excluir registro?");
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}), 2);
}

// ---- checks before an item is posted ----------------------------------------------------------

struct PostCase {
    const char* name;
    // Changes one thing on an item that would otherwise be accepted. It also receives the fixture,
    // for the cases whose condition lies on the invoice header or in a flag of the detail form and
    // not on the item.
    std::function<void(Items&, data::Query&)> arrange;
    QString message;   // empty: the post goes through
};

// A table of small changes to one good item, each posted directly on the dataset without the item
// form. Every refusal is compared by its full text, blanks at the end included, so changing a
// message in the form means changing it here too.
TEST_F(Items, EachPostCheckRefusesWithItsMessage)
{
    const QString formato = "Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é Obrigatório Informar o Formato!";
    const QString formato2 = "Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento da Entrada no Estabecimento, é Obrigatório Informar Base de Calculo, Aliquota e Valor!";
    const QString semRetido = "Quando ICMS ST Sem Aproveitamento de Crédito for informado o Formato, é Obrigatório Informar o valor de ICMS ST!";
    const QString difal = "Atenção! Para Forma de Base Calculo Dupla é necessário Informar a Aliquota Interna referente ao Diferencial de Alíquota.";
    // Filled after arrangeItems, because the two messages contain the CFOP and cfopOk is still
    // zero before that.
    QString baseRecusada, tipoRecusado;
    arrangeItems();
    ASSERT_FALSE(cstSt.isEmpty());
    // A CFOP that exists but is marked S, so that the item fails the entry check and not the check
    // for a missing code.
    exec("INSERT INTO NORVA_MAT.NATUREZA_OPERACAO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_NATUREZA_OPERACAO, NOME,"
         " TIPO_NATUREZA, OPERACAO) VALUES (995999, 5999, 'SAIDA DE TESTE', 'DE', 'S')");
    // A situation with a base reduction and no substitution, so that a refusal can come only from
    // the reduction check and not from those on ICMS-ST.
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO,"
         " SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('T20', 'REDUCAO DE TESTE', 3, 0, 1, 0)");
    baseRecusada = "Base de Crédito não permitido para o CFOP " + QString::number(cfopOk) + "! ";
    tipoRecusado = "Tipo de Crédito não permitido para o CFOP " + QString::number(cfopOk) + "! ";
    const std::vector<PostCase> cases = {
        {"deferred ICMS of 100", [](Items&, data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(100); }, {}},
        {"deferred ICMS over 100", [](Items&, data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(100.01); },
         "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        {"negative deferred ICMS", [](Items&, data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(-1); },
         "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"},
        {"substitution complete",
         [](Items& t, data::Query& q) {
             // The accepted form of the substitution cases. The three that follow this pattern
             // leave out the rate, the base or the value in turn, and each gets a message of its
             // own.
             q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(t.cstSt);
             q.FieldByName("BASE_CALCULO_ICMS_ST").SetAsFloat(100);
             q.FieldByName("ALIQUOTA_ICMS_ST").SetAsFloat(18);
             q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6);
         },
         {}},
        {"substitution without rate",
         [](Items& t, data::Query& q) {
             q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(t.cstSt);
             q.FieldByName("BASE_CALCULO_ICMS_ST").SetAsFloat(100);
             q.FieldByName("ALIQUOTA_ICMS_ST").SetAsFloat(0);
             q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6);
         },
         "Informe Aliquota ICMS ST "},
        {"ST value without format", [](Items&, data::Query& q) { q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6); }, formato},
        {"remittance note required", [](Items& t, data::Query&) { t.detail->vRealizaApontamentoRetornoNotaRemessa = 1; },
         "Operação não permitida! A Categoria Nota Entrada está configurada para Realizar apontamento de Retorno por Nota de Remessa, portanto, torna-se obrigatório o preenchimento da Nota Remessa!"},
        {"unknown NCM", [](Items&, data::Query& q) { q.FieldByName("NCM_ITEM").SetAsString("12345678"); },
         "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        {"no CFOP", [](Items&, data::Query& q) { q.FieldByName("CODIGO_NATUREZA_OPERACAO").Clear(); },
         "É necessário informar um CFOP válido! Por favor verifique!"},
        {"exit CFOP", [](Items&, data::Query& q) { q.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(5999); },
         "O CFOP informado não é de Entrada! Por favor, verifique! "},
        {"credit base outside the CFOP", [](Items&, data::Query& q) { q.FieldByName("CODIGO_BASE_CREDITO").SetAsFloat(999); },
         baseRecusada},
        {"credit type outside the CFOP", [](Items&, data::Query& q) { q.FieldByName("CODIGO_TIPO_CREDITO").SetAsFloat(999); },
         tipoRecusado},
        {"unknown ICMS situation",
         [](Items&, data::Query& q) { q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("ZZZ"); },
         "Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!"},
        {"substitution without base",
         [](Items& t, data::Query& q) {
             // The base is not mentioned because the reset before each case has set it to zero,
             // and zero counts as not given.
             q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(t.cstSt);
             q.FieldByName("ALIQUOTA_ICMS_ST").SetAsFloat(18);
             q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6);
         },
         "Informe Base Calculo ICMS ST "},
        {"substitution without value",
         [](Items& t, data::Query& q) {
             q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(t.cstSt);
             q.FieldByName("BASE_CALCULO_ICMS_ST").SetAsFloat(100);
             q.FieldByName("ALIQUOTA_ICMS_ST").SetAsFloat(18);
         },
         "Informe Valor ICMS ST "},
        {"format 1 with its retained value",
         [](Items&, data::Query& q) {
             // Format 1 asks for the retained value alone; the retained base and rate stay at zero
             // and the post still goes through.
             q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6);
             q.FieldByName("FORMATO_ICMS_ST_RETIDO").SetAsFloat(1);
             q.FieldByName("VALOR_ICMS_ST_RETIDO").SetAsFloat(6);
         },
         {}},
        {"format 1 without a retained value",
         [](Items&, data::Query& q) {
             q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6);
             q.FieldByName("FORMATO_ICMS_ST_RETIDO").SetAsFloat(1);
         },
         semRetido},
        {"format 2 complete",
         [](Items&, data::Query& q) {
             // Format 2 asks for base, rate and value, here 18% of 100 = 18. When the value is
             // absent the message is the same as for format 1; when the rate is absent the longer
             // message of format 2 appears.
             q.FieldByName("FORMATO_ICMS_ST_RETIDO").SetAsFloat(2);
             q.FieldByName("BASE_CALCULO_ICMS_ST_RETIDO").SetAsFloat(100);
             q.FieldByName("ALIQUOTA_ICMS_ST_RETIDO").SetAsFloat(18);
             q.FieldByName("VALOR_ICMS_ST_RETIDO").SetAsFloat(18);
         },
         {}},
        {"format 2 without a retained value",
         [](Items&, data::Query& q) {
             q.FieldByName("FORMATO_ICMS_ST_RETIDO").SetAsFloat(2);
             q.FieldByName("BASE_CALCULO_ICMS_ST_RETIDO").SetAsFloat(100);
             q.FieldByName("ALIQUOTA_ICMS_ST_RETIDO").SetAsFloat(18);
         },
         semRetido},
        {"format 2 without a retained rate",
         [](Items&, data::Query& q) {
             q.FieldByName("FORMATO_ICMS_ST_RETIDO").SetAsFloat(2);
             q.FieldByName("BASE_CALCULO_ICMS_ST_RETIDO").SetAsFloat(100);
             q.FieldByName("VALOR_ICMS_ST_RETIDO").SetAsFloat(18);
         },
         formato2},
        {"reduction given",
         [](Items&, data::Query& q) {
             q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("T20");
             q.FieldByName("REDUCAO_ICMS").SetAsFloat(33.33);
         },
         {}},
        {"reduction missing", [](Items&, data::Query& q) { q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("T20"); },
         "Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo, é necessário informar a Aliquota de Redução."},
        {"double DIFAL base with its internal rate",
         [](Items& t, data::Query& q) {
             // The form of calculation is a field of the invoice header, not of the item, so it
             // outlasts the case. The loop sets it back to U before the next one.
             t.nota().FieldByName("FORMA_CALCULO_DIFAL").SetAsString("D");
             q.FieldByName("DIFERENCIAL_ALIQUOTA").SetAsFloat(6);
             q.FieldByName("ALIQUOTA_ICMS_INTERNO").SetAsFloat(18);
         },
         {}},
        {"double DIFAL base without an internal rate",
         [](Items& t, data::Query& q) {
             t.nota().FieldByName("FORMA_CALCULO_DIFAL").SetAsString("D");
             q.FieldByName("DIFERENCIAL_ALIQUOTA").SetAsFloat(6);
         },
         difal},
        {"single DIFAL base needs no internal rate",
         [](Items&, data::Query& q) { q.FieldByName("DIFERENCIAL_ALIQUOTA").SetAsFloat(6); }, {}},
    };
    open([&](TF_NotasEntradaDetalhe& d) {
        for (const PostCase& c : cases) {
            SCOPED_TRACE(c.name);
            dialogs.Clear();
            // The remittance case sets this flag to 1. Left so, the cases after it would be
            // refused for the missing remittance note before reaching the check they are about.
            d.vRealizaApontamentoRetornoNotaRemessa = 0;
            data::Query& q = d.Q_Item_Entrada;
            ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
            q.Edit();
            // Each case from the arranged item.
            q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(cst);
            // The reset is needed because accepted cases are really written: the next case starts
            // from whatever the previous one stored. All fields that the cases touch on the item
            // are put back here and in the loop below.
            q.FieldByName("NCM_ITEM").SetAsString("99000000");
            q.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(cfopOk);
            q.FieldByName("CODIGO_BASE_CREDITO").SetAsFloat(baseOk);
            q.FieldByName("CODIGO_TIPO_CREDITO").SetAsFloat(tipoOk);
            for (const char* f : {"ICMS_DIFERIDO", "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST", "REDUCAO_ICMS",
                                  "DIFERENCIAL_ALIQUOTA", "ALIQUOTA_ICMS_INTERNO", "BASE_CALCULO_ICMS_ST_RETIDO",
                                  "ALIQUOTA_ICMS_ST_RETIDO", "VALOR_ICMS_ST_RETIDO"})
                q.FieldByName(f).SetAsFloat(0);
            // Cleared to null and not set to zero like the amounts, so that the item has no format
            // at all; the case of an ST value without a format depends on it.
            q.FieldByName("FORMATO_ICMS_ST_RETIDO").Clear();
            if (nota().State() == data::DataSetState::Browse) nota().Edit();
            nota().FieldByName("FORMA_CALCULO_DIFAL").SetAsString("U");
            c.arrange(*this, q);
            const bool posted = post(q);
            EXPECT_EQ(posted, c.message.isEmpty());
            if (c.message.isEmpty()) {
                EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
            } else {
                // Exactly one message is expected, so the first check that fails must also stop
                // the ones after it.
                EXPECT_EQ(dialogs.Texts(), QStringList{c.message});
            }
            // This refusal also turns the item form to the tab where the format is entered, even
            // though the form is not being shown at this moment.
            if (c.message == formato) {
                EXPECT_EQ(itemForm().PageControl2->ActivePage(), itemForm().TabSheet4);
            }
            // A refused post leaves the dataset in edit. Cancelling returns it to browsing, so
            // that the next Locate and Edit start clean and nothing is pending.
            if (!posted) q.Cancel();
            EXPECT_FALSE(q.UpdatesPending());
        }
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The opposite of the remittance case above: with the flag off, a note reference on the item is
// removed by the post itself. The item is edited without changing a field, so the null found
// afterwards comes from the checks and not from the test.
TEST_F(Items, ARemittanceNoteIsClearedWhenTheCategoryDoesNotAskForIt)
{
    arrangeItems();
    // Any existing exit note will do; the reference only has to be filled before the post for its
    // clearing to be visible.
    const double saida = number("SELECT MIN(SEQUENCIAL_NOTA_SAIDA) FROM NORVA_MAT.NOTA_SAIDA");
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET SEQUENCIAL_NOTA_SAIDA = :1 WHERE SEQUENCIAL_ITEM_ENTRADA = 900001", {saida});
    open([&](TF_NotasEntradaDetalhe& d) {
        d.vRealizaApontamentoRetornoNotaRemessa = 0;
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        d.Q_Item_Entrada.Edit();
        EXPECT_TRUE(post(d.Q_Item_Entrada));
        d.Cancela();
    });
    EXPECT_TRUE(scalar("SELECT SEQUENCIAL_NOTA_SAIDA FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 900001").isNull());
}

}  // namespace

namespace {

// Appends on the dataset directly, without the item form. The test does not set the invoice's key,
// so the count rising by one on this invoice shows that the detail's own insert handling filled it
// in.
TEST_F(Items, AnItemAddedByHandIsWrittenWithItsInvoiceAndDefaults)
{
    arrangeItems();
    const double before = number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    open([&](TF_NotasEntradaDetalhe& d) {
        data::Query& q = d.Q_Item_Entrada;
        ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        // The fields the post checks look at. Copying them from an accepted item lets the new one
        // pass without repeating the choice of CFOP, situations and credit codes.
        const char* copied[] = {"CODIGO_NATUREZA_OPERACAO", "CODIGO_SITUACAO_TRIBUTARIA", "SITUACAO_TRIBUTARIA_IPI",
                                "SITUACAO_TRIBUTARIA_PIS", "CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "NCM_ITEM"};
        std::vector<data::Value> values;
        // Read before Append, which moves the fields on to the new row; afterwards the source
        // item's values could no longer be reached through them.
        for (const char* f : copied) values.push_back(q.FieldByName(f).value());
        q.Append();
        for (std::size_t i = 0; i < values.size(); ++i) q.FieldByName(copied[i]).setValue(values[i]);
        // 55 also serves as a mark: no arranged item has that total, so the new row can be found
        // by it below.
        q.FieldByName("VALOR_TOTAL").SetAsFloat(55);
        EXPECT_TRUE(post(q));
        EXPECT_FALSE(q.UpdatesPending());
        d.Cancela();
    });
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}), before + 1);
    const double added = number("SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                                "AND VALOR_TOTAL = 55", {key});
    ASSERT_GT(added, 0);
    EXPECT_DOUBLE_EQ(item(added, "MOTREDADREM"), 9);
    // A null also converts to zero, so this check alone would accept an unset column. The next one
    // rules that out: the default has to be stored as a real zero.
    EXPECT_TRUE(scalar("SELECT VALOR_ICMS_ST FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {added}).toDouble() == 0);
    EXPECT_FALSE(scalar("SELECT VALOR_ICMS_ST FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {added}).isNull());
}

}  // namespace

namespace {

// Connects the detail's insert handler to a query built here and appends two rows through it. The
// handler has to supply the key, the item and the zero quantities, because the test fills in
// nothing.
TEST_F(Items, ASizeGridRowStartsEmptyForTheCurrentItem)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        d.Q_Item_Entrada.Last();
        const double seq = d.Q_Item_Entrada.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat();
        data::Query grade;
        grade.SQL.Add("SELECT * FROM NORVA_MAT.ITEM_ENTRADA_GRADE WHERE SEQUENCIAL_ITEM_ENTRADA = :seq");
        grade.ParamByName("seq").SetAsFloat(seq);
        // Makes the result editable, so that the rows appended below can be posted back to the
        // table.
        grade.RequestLive = true;
        grade.AfterInsert = [&d](data::DataSet& ds) { d.Q_Item_Entrada_GradeAfterInsert(ds); };
        grade.Open();
        double ids[2] = {0, 0};
        // Two rows, because one could not show that the handler takes a new key for every insert.
        for (double& id : ids) {
            grade.Append();
            id = grade.FieldByName("ID_ITEM_ENTRADA_GRADE").AsFloat();
            grade.Post();
        }
        EXPECT_GT(ids[0], 0);
        EXPECT_NE(ids[0], ids[1]);
        // In SQL a sum with a null in it is null and not equal to zero, so a row is counted only
        // when every one of these columns was filled. Finding 2 proves that for both rows at once.
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA_GRADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1 AND TIPO = 2 "
                         "AND T1 + T2 + T3 + T4 + T5 + T6 + T7 + T8 + T9 + T10 + QUANTIDADE + QUANTIDADE_TOTAL "
                         "+ QUANTIDADE_TOTAL_GERAL = 0", {seq}),
                  2);
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

}  // namespace

namespace {

// The add action as a user runs it: the invoice is saved, the item form opens on a new row,
// its save computes the total and writes the row.
TEST_F(Items, AnItemAddedThroughTheItemFormIsWrittenWithItsTotal)
{
    // The arranged items supply the codes that the post checks accept; the amounts of the new item
    // are typed inside the form.
    arrangeItems();
    const char* copied[] = {"CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "CODIGO_NATUREZA_OPERACAO",
                            "CODIGO_SITUACAO_TRIBUTARIA", "SITUACAO_TRIBUTARIA_IPI", "SITUACAO_TRIBUTARIA_PIS",
                            "CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "NCM_ITEM"};
    std::vector<data::Value> values;
    double added = 0;
    open([&](TF_NotasEntradaDetalhe& d) {
        data::Query& q = d.Q_Item_Entrada;
        ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        for (const char* f : copied) values.push_back(q.FieldByName(f).value());
        bool shown = false;
        // The whole entry takes place in the form's modal handler, between its opening on the
        // appended row and its save. The Insert state shows that the add button made the row
        // before showing the form.
        dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
            shown = true;
            EXPECT_EQ(q.State(), data::DataSetState::Insert);
            for (std::size_t i = 0; i < values.size(); ++i) q.FieldByName(copied[i]).setValue(values[i]);
            q.FieldByName("QUANTIDADE_CONVERSAO").SetAsFloat(2);
            q.FieldByName("QUANTIDADE_UND").SetAsFloat(2);
            q.FieldByName("VALOR_UNITARIO_ITEM").SetAsFloat(20);
            q.FieldByName("VALOR_MERCADORIA").SetAsFloat(40);
            q.FieldByName("VALOR_IPI").SetAsFloat(2.5);
            // The key is already given out when the row is inserted, so it can be read before the
            // save. The later check that it is above zero also catches a handler that did not run.
            added = q.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat();
            itemForm().B_Grava->Click();
        });
        d.b_add_itemClick(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(q.UpdatesPending());
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
    ASSERT_GT(added, 0);
    EXPECT_DOUBLE_EQ(item(added, "SEQUENCIAL_NOTA_ENTRADA"), key);
    // 40 of goods, which is 2 x 20, plus 2.50 of IPI and no ICMS-ST. The total was not typed, so
    // the save worked it out; the same holds for QUANTIDADE below.
    EXPECT_DOUBLE_EQ(item(added, "VALOR_TOTAL"), 42.5);   // goods + IPI + ICMS ST
    EXPECT_DOUBLE_EQ(item(added, "QUANTIDADE"), 2);
    EXPECT_DOUBLE_EQ(item(added, "CODIGO_MATERIAL"), values[0].toDouble());
    EXPECT_FALSE(db.InTransaction());
}

}  // namespace

namespace {

// The item form's own tax edits feed the post checks: a taxed IPI needs its rate and value.
TEST_F(Items, ATaxedIpiIsCheckedAgainstTheItemFormsRateAndValue)
{
    arrangeItems();
    // The test depends on situation 00 being of the taxed kind in the seed. If it were not, the
    // first save would go through and the failure below would be hard to explain.
    ASSERT_EQ(number("SELECT CODIGO_TIPO_TRIBUTACAO FROM NORVA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = '00'"), 1);
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        // Returns a change for changeItem with rate and value copied into it, so that the same
        // edit can be made once with zeros and once with 10% of a base of 100.
        auto ipi = [](double rate, double value) {
            return [rate, value](data::Query& q) {
                q.Edit();
                q.FieldByName("SITUACAO_TRIBUTARIA_IPI").SetAsString("00");
                q.FieldByName("IPI").SetAsFloat(rate);
                q.FieldByName("BASE_CALCULO_IPI").SetAsFloat(100);
                q.FieldByName("VALOR_IPI_NFE").SetAsFloat(value);
            };
        };
        changeItem(d, ipi(0, 0));
        // The refusal, then the close prompt of the form left with the change.
        EXPECT_EQ(dialogs.Texts().value(0), "A alíquota de IPI deve ser maior que zero. Por favor verifique!");
        // The refused item must not be stored, whatever becomes of the close prompt. The dialogs
        // are emptied next, because the second save has to pass without a word.
        EXPECT_TRUE(scalar("SELECT SITUACAO_TRIBUTARIA_IPI FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 900001")
                        .toString() != "00");
        dialogs.Clear();
        changeItem(d, ipi(10, 10));
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_DOUBLE_EQ(item(900001, "IPI"), 10);
    // Type 2 is the IPI row. It appears after the accepted save, which shows that the corrected
    // item went on to the tax regeneration.
    EXPECT_DOUBLE_EQ(itemTax(900001, 2), 10);
}

}  // namespace

namespace {

// What the item form's opening makes of the configuration, the country, the invoice's origin
// and the item's direct-application mark.
struct Opening {
    const char* name;
    // arrange runs with the detail form up and the item form not yet open; check runs once the
    // item form is shown. Anything the opening reads must therefore be set by arrange.
    std::function<void(Items&, TF_NotasEntradaDetalhe&)> arrange;
    std::function<void(TF_NotasEntradaDetalheItem&)> check;
};

TEST_F(Items, TheItemFormOpensByConfigurationCountryOriginAndDirectUse)
{
    arrangeItems();
    // Read while nota() stands on the arranged invoice; the direct-use part at the end changes
    // this category.
    const double categoria = nota().FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat();
    const std::vector<Opening> cases = {
        {"defaults",
         [](Items&, TF_NotasEntradaDetalhe&) {},
         [](TF_NotasEntradaDetalheItem& f) {
             EXPECT_TRUE(f.DBEdit1->isEnabled());
             EXPECT_TRUE(f.DBEdit1->ReadOnly());   // a changed item keeps its material
             EXPECT_EQ(f.FirstTabField, f.DBEdit13);
             EXPECT_TRUE(f.TabSheet3->TabVisible());
             EXPECT_FALSE(f.TabIVA->TabVisible());
             EXPECT_EQ(f.GroupBox2->height(), 166);
             EXPECT_TRUE(f.Panel1->isEnabled());
             // Read-only and disabled are separate states here: the panel stays enabled while the
             // quantity field in it refuses typing.
             EXPECT_TRUE(f.DBEdit13->ReadOnly());   // quantities are shown, not changed, here
             // the ICMS value is typed only while its liberation box is ticked
             EXPECT_EQ(f.DBEdit5->ReadOnly(), !f.chkLiberadoICMS->Checked());
         }},
        {"material locked by the size-grid purchase",
         [](Items& t, TF_NotasEntradaDetalhe&) { t.exec("UPDATE NORVA.CONFIG_NORVA SET COMPRA_GRADE = 1"); },
         [](TF_NotasEntradaDetalheItem& f) {
             // The material field is disabled altogether in this case, and not merely read-only as
             // in the defaults. The field that receives the focus first changes with it, from
             // DBEdit13 to DBEdit11.
             EXPECT_FALSE(f.DBEdit1->isEnabled());
             EXPECT_FALSE(f.b_fornecedor->isEnabled());
             EXPECT_EQ(f.FirstTabField, f.DBEdit11);
         }},
        {"country 5860",
         [](Items& t, TF_NotasEntradaDetalhe&) {
             // Q_ConfigNorva keeps the row it has read, so changing the table is not enough; it is
             // reopened for the form to see the new country.
             t.exec("UPDATE NORVA.CONFIG_NORVA SET CODIGO_PAIS_EMPRESA = 5860");
             t.list->Q_ConfigNorva.Close();
             t.list->Q_ConfigNorva.Open();
         },
         [](TF_NotasEntradaDetalheItem& f) {
             EXPECT_TRUE(f.TabIVA->TabVisible());
             // The IVA tab takes the place of these five tabs and has to become the active page,
             // since the page that was active before may be among the hidden ones.
             for (auto* tab : {f.TabSheet3, f.TabSheet4, f.TabSheet5, f.TabSheet6, f.TabSheet7}) EXPECT_FALSE(tab->TabVisible());
             EXPECT_EQ(f.PageControl2->ActivePage(), f.TabIVA);
             // isVisibleTo asks whether the control would show within the form. isVisible would
             // also depend on the form itself being on screen.
             EXPECT_FALSE(f.DBEdit6->isVisibleTo(&f));
             EXPECT_FALSE(f.cbIcms->isVisibleTo(&f));
             EXPECT_EQ(f.GroupBox2->height(), 45);
         }},
        {"return invoice",
         [](Items&, TF_NotasEntradaDetalhe& d) { d.MainTable->FieldByName("ORIGEM").SetAsString("R"); },
         [](TF_NotasEntradaDetalheItem& f) {
             // Disabling the panel and the two tabs blocks the controls inside them as well. The
             // origin was changed on the open invoice's dataset and not in the table, so arrange
             // needs the detail form.
             EXPECT_FALSE(f.Panel1->isEnabled());
             EXPECT_FALSE(f.TabSheet1->isEnabled());
             EXPECT_FALSE(f.TabSheet2->isEnabled());
         }},
    };
    for (const Opening& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts both settings back before each case, since the form and the database are shared.
        // Otherwise the locked material of one case would carry over into the next.
        exec("UPDATE NORVA.CONFIG_NORVA SET COMPRA_GRADE = 0, CODIGO_PAIS_EMPRESA = 1058");
        list->Q_ConfigNorva.Close();
        list->Q_ConfigNorva.Open();
        open([&](TF_NotasEntradaDetalhe& d) {
            c.arrange(*this, d);
            bool shown = false;
            dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
                shown = true;
                c.check(itemForm());
            });
            d.b_modifica_item->Click();
            EXPECT_TRUE(shown);
            d.Cancela();
        });
    }

    // Direct use shows the distribution tab; the next item without it hides the tab again,
    // even though the category asks for the tab.
    exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 2 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
         {categoria});
    // Marks the first item for direct use and clears the mark on the rest, so that one invoice
    // holds both kinds.
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET APLICACAO_DIRETA = CASE SEQUENCIAL_ITEM_ENTRADA WHEN 900001 THEN 1 ELSE 0 END "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    open([&](TF_NotasEntradaDetalhe& d) {
        // The order matters: the item with the mark shows the tab first, and the same form must
        // then hide it for the item without it. The other way round, a tab that stays visible
        // would go unnoticed.
        for (double seq : {900001.0, 900002.0}) {
            SCOPED_TRACE(seq);
            ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {seq}));
            dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
                EXPECT_EQ(itemForm().CheckBox1->Checked(), seq == 900001.0);
                EXPECT_EQ(itemForm().TabSheet2->TabVisible(), seq == 900001.0);
            });
            d.b_modifica_item->Click();
        }
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

}  // namespace

namespace {

// ---- batches and the product of a material ------------------------------------------------------

struct BatchCase {
    const char* name;
    const char* flag;                 // the item's batch mark
    // Batches that belong to the item itself. Their quantities are in the product's unit, which
    // may differ from the stock unit.
    std::vector<std::pair<double, double>> own;          // product, quantity
    // Parts of another item's batches that were passed on to this one; they count together with
    // its own.
    std::vector<std::pair<double, double>> transferred;  // product, quantity passed on
    double stock;                     // the item's stock quantity
    bool posts;
};

// Sets up batches in the tables, then posts the item with a stock quantity and compares. The
// batches have to add up to it in the stock unit: 3 own plus 2 passed on make 5, and one box makes
// 12.
TEST_F(Items, ABatchControlledItemPostsOnlyWhenItsBatchesMakeItsStockQuantity)
{
    arrangeItems();
    const double material = number("SELECT MIN(CODIGO_MATERIAL) FROM NORVA_MAT.MATERIAL");
    ASSERT_GT(material, 0);
    exec("UPDATE NORVA_MAT.MATERIAL SET UTILIZA_LOTE_VALIDADE = 'S' WHERE CODIGO_MATERIAL = :1", {material});
    // Both items get the same material, so that a batch of the second can sensibly be passed on to
    // the first.
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET CODIGO_MATERIAL = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2", {material, key});
    // A product in the material's own unit and one in boxes of 12.
    exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, CODIGO_UNIDADE_MEDIDA,"
         " CODIGO_MATERIAL) SELECT 990001, 990001, 'UNIDADE', CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL FROM NORVA_MAT.MATERIAL"
         " WHERE CODIGO_MATERIAL = :1", {material});
    exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, CODIGO_UNIDADE_MEDIDA,"
         " CODIGO_MATERIAL) VALUES (990002, 990002, 'CAIXA', 'CXT', :1)", {material});
    // One CXT counts as 12 stock units. A single box therefore fits a stock quantity of 12 and is
    // refused for 1, which is what a count without conversion would give.
    exec("INSERT INTO NORVA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) VALUES (:1, 'CXT', 12)",
         {material});
    const std::vector<BatchCase> cases = {
        {"one batch of the whole quantity", "S", {{990001, 5}}, {}, 5, true},
        {"own and transferred batches", "S", {{990001, 3}}, {{990001, 2}}, 5, true},
        {"batches short of the quantity", "S", {{990001, 4}}, {}, 5, false},
        {"transferred quantity short", "S", {{990001, 3}}, {{990001, 1}}, 5, false},
        {"boxes in the stock unit", "S", {{990002, 1}}, {}, 12, true},
        {"boxes counted as units", "S", {{990002, 1}}, {}, 1, false},
        {"no batches", "S", {}, {}, 5, false},
        {"an item without the mark", "N", {}, {}, 5, true},
    };
    open([&](TF_NotasEntradaDetalhe& d) {
        data::Query& q = d.Q_Item_Entrada;
        for (const BatchCase& c : cases) {
            SCOPED_TRACE(c.name);
            dialogs.Clear();
            // Transfers go before the batches they point to. Both tables are emptied completely,
            // so the keys can start again from 1 in every case.
            exec("DELETE FROM NORVA_MAT.LOTE_VALIDADE_TRANSFERENCIA");
            exec("DELETE FROM NORVA_MAT.LOTE_VALIDADE");
            double id = 0;
            for (const auto& [produto, quantidade] : c.own)
                exec("INSERT INTO NORVA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE)"
                     " VALUES (:1, 900001, :2, :3)", {++id, produto, quantidade});
            // A batch of the other item, part of which was passed on to this one.
            for (const auto& [produto, quantidade] : c.transferred) {
                // The batch holds 10, but only the part in the transfer row belongs to the item
                // being posted. If the whole batch were counted, 3 + 10 would not make 5 and the
                // second case would be refused.
                exec("INSERT INTO NORVA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE)"
                     " VALUES (:1, 900002, :2, 10)", {++id, produto});
                exec("INSERT INTO NORVA_MAT.LOTE_VALIDADE_TRANSFERENCIA (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE)"
                     " VALUES (:1, 900001, :2)", {id, quantidade});
            }
            ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
            q.Edit();
            // The mark on the item decides, not the one on the material: with N the item posts
            // without batches even though its material uses them.
            q.FieldByName("UTILIZA_LOTE_VALIDADE").SetAsString(c.flag);
            q.FieldByName("QUANTIDADE_UND").SetAsFloat(c.stock);
            const bool posted = post(q);
            EXPECT_EQ(posted, c.posts);
            if (c.posts) {
                EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
                EXPECT_DOUBLE_EQ(item(900001, "QUANTIDADE_UND"), c.stock);
            } else {
                // A refused item stays in edit with the wrong quantity. It is cancelled so that
                // the next case can move to the row and edit it again.
                EXPECT_EQ(dialogs.Texts(), QStringList{"Quantidade da Nota divergente da Quantidade do Lote!"});
                q.Cancel();
            }
        }
        EXPECT_EQ(itemForm().Q_TotalLote.FieldByName("QUANTIDADE").DisplayFormat, "###,###,##0.000");
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// One material has a product and the other has none. On opening, the form must pass the product's
// key to the tax routine in the first case and 0 in the second, without stopping.
TEST_F(Items, TheItemFormAsksAboutTheMaterialsProduct)
{
    arrangeItems();
    const double material = number("SELECT MIN(CODIGO_MATERIAL) FROM NORVA_MAT.MATERIAL");
    const double outro = number("SELECT MAX(CODIGO_MATERIAL) FROM NORVA_MAT.MATERIAL");
    ASSERT_NE(material, outro);
    // Removes seeded products of both materials, so that the product inserted next is the single
    // answer for the first and there is none for the second.
    exec("DELETE FROM NORVA_VEN.PRODUTO WHERE CODIGO_MATERIAL IN (:1, :2)", {material, outro});
    exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, CODIGO_MATERIAL)"
         " VALUES (990005, 990005, 'PRODUTO', :1)", {material});
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET CODIGO_MATERIAL = CASE SEQUENCIAL_ITEM_ENTRADA WHEN 900001 THEN :1 ELSE :2 END"
         " WHERE SEQUENCIAL_NOTA_ENTRADA = :3", {material, outro, key});
    std::vector<double> asked;
    // Stands in for the database routine, noting the product it is asked about and answering 0.
    // The argument shows what the form looked up.
    replaceRoutine("NORVA_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL.PRODUTO_TRIBUTACAO_MONOFASICA", [&](data::RoutineCall& c) {
        asked.push_back(c.arg(0).toDouble());
        c.result = data::Value(0.0);
    });
    EXPECT_DOUBLE_EQ(itemForm().RetornaSequencialProduto(material), 990005);
    EXPECT_DOUBLE_EQ(itemForm().RetornaSequencialProduto(outro), 0);
    // Forgets whatever the two direct calls above may have recorded, so that the list holds only
    // what opening the form asks.
    asked.clear();
    open([&](TF_NotasEntradaDetalhe& d) {
        for (double seq : {900001.0, 900002.0}) {
            ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {seq}));
            dialogs.OnModal("F_NotasEntradaDetalheItem", [](ui::Form&) {});
            d.b_modifica_item->Click();
        }
        d.Cancela();
    });
    // The comparison covers number and order: one question per opening, first for the item with a
    // product, then for the one without.
    EXPECT_EQ(asked, (std::vector<double>{990005, 0}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

}  // namespace

namespace {

// ---- the item, the header and the taxes saved as one --------------------------------------------

// The seeded database in a file, so that a second connection can hold a lock on it or add a
// trigger to it.
class ItemsOnFile : public Items {
public:
    using Items::replaceRoutine;   // for the case table
    // The base is built before path_ exists, so the new name cannot be stored in the member first.
    // novoArquivo leaves it in a static that ultimo returns, and path_ copies it from there once
    // the base is ready.
    ItemsOnFile() : Items(novoArquivo()), path_(ultimo()) {}
    ~ItemsOnFile() override
    {
        // This destructor runs before those of the base classes, so it has to close the second
        // connection and then release the fixture's own. A file still held open could not be
        // removed on every platform.
        if (other_) sqlite3_close(other_);
        // Closed before the file goes, with its write-ahead log.
        db.ReleaseHandle();
        conn.reset();
        for (const char* sufixo : {"", "-journal", "-wal", "-shm"}) std::remove((path_ + sufixo).c_str());
    }
    // A second connection to the same file, outside the data layer.
    void raw(const std::string& sql)
    {
        // Opened on first use and kept until the destructor. The lock case depends on this: its
        // BEGIN IMMEDIATE and its COMMIT arrive in two calls and must meet on the same connection.
        if (!other_) {
            ASSERT_EQ(sqlite3_open(path_.c_str(), &other_), SQLITE_OK);
            sqlite3_busy_timeout(other_, 2000);
        }
        db.beforeWrite();   // the readers of this connection finish their rows first
        char* erro = nullptr;
        ASSERT_EQ(sqlite3_exec(other_, sql.c_str(), nullptr, nullptr, &erro), SQLITE_OK) << (erro ? erro : "");
    }

private:
    // A static inside a function, so that it exists by the time a constructor's argument list
    // needs it.
    static std::string& ultimo()
    {
        static std::string p;
        return p;
    }
    static std::string novoArquivo()
    {
        // The lock case holds its lock until it is undone: the save must fail, not wait 5 s.
        data::sqlite::setBusyTimeout(200);
        static int n = 0;
        // The process number keeps test programs running side by side apart, and the counter
        // separates the fixtures within one process. A leftover file of the same name is removed
        // before use.
        ultimo() = (QDir::tempPath() + QStringLiteral("/norva_itens_%1_%2.db").arg(QCoreApplication::applicationPid()).arg(++n))
                       .toStdString();
        std::remove(ultimo().c_str());
        return ultimo();
    }
    std::string path_;
    sqlite3* other_ = nullptr;
};

struct Falha {
    const char* name;
    // arma sets up the failure just before the first save, and desarma takes it away before the
    // second. Both run inside the item form's showing.
    std::function<void(ItemsOnFile&)> arma, desarma;
};

// Each step of the save fails once: nothing of the attempt stays in the database, the form
// keeps the change pending (and asks about it on closing), and saving again does it all.
TEST_F(ItemsOnFile, AnItemItsHeaderAndItsTaxesAreSavedAllOrNothing)
{
    // A copy of the real routine, taken before any case replaces it; the case that makes it fail
    // puts this copy back.
    const data::Routine atualiza = *conn->routines().find("NORVA_MAT.ATUALIZA_NOTA_ENTRADA");
    const std::vector<Falha> falhas = {
        {"the item's write refused",
         [](ItemsOnFile& t) {
             // SQLite sees the owner and the table as one quoted name. ABORT fails the statement
             // that fired the trigger and leaves the transaction open, so undoing the earlier
             // writes remains the job of the save.
             t.raw("CREATE TRIGGER FALHA_ITEM BEFORE UPDATE ON \"NORVA_MAT.ITEM_ENTRADA\" BEGIN SELECT RAISE(ABORT, 'item recusado'); END");
         },
         [](ItemsOnFile& t) { t.raw("DROP TRIGGER FALHA_ITEM"); }},
        {"the header refused by its checks",
         [](ItemsOnFile& t) { t.nota().FieldByName("CODIGO_MODELO_DOCUMENTO").Clear(); },
         [](ItemsOnFile& t) { t.nota().FieldByName("CODIGO_MODELO_DOCUMENTO").SetAsString("55"); }},
        {"the note's update failing",
         [](ItemsOnFile& t) {
             t.replaceRoutine("NORVA_MAT.ATUALIZA_NOTA_ENTRADA",
                              [](data::RoutineCall&) { data::DatabaseError::raise(20005, "atualização recusada"); });
         },
         [atualiza](ItemsOnFile& t) { t.replaceRoutine("NORVA_MAT.ATUALIZA_NOTA_ENTRADA", atualiza); }},
        {"a trigger refusing the tax insert",
         [](ItemsOnFile& t) {
             t.raw("CREATE TRIGGER FALHA_TRIBUTO BEFORE INSERT ON \"NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA\" "
                   "BEGIN SELECT RAISE(ABORT, 'tributo recusado'); END");
         },
         [](ItemsOnFile& t) { t.raw("DROP TRIGGER FALHA_TRIBUTO"); }},
        {"the commit refused while another connection holds the write lock",
         [](ItemsOnFile& t) { t.raw("BEGIN IMMEDIATE; SELECT COUNT(*) FROM \"NORVA_MAT.ITEM_ENTRADA\";"); },
         [](ItemsOnFile& t) { t.raw("COMMIT"); }},
    };
    arrangeItems();
    // Gives the invoice tax rows before the first attempt, so that a failed save has old values to
    // keep: 12 per item and 24 in total.
    exec("BEGIN NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(:1); END;", {key});
    ASSERT_EQ(taxRows(), 2);
    auto observacao = [this] {
        return scalar("SELECT OBSERVACOES FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}).toString();
    };
    // The ICMS value currently stored for the edited item. It grows by 10 with every case, 12, 22,
    // 32 and so on, because each case ends with a successful save on the same database.
    double valor = 12;
    for (const Falha& f : falhas) {
        SCOPED_TRACE(f.name);
        errors.clear();
        dialogs.Clear();
        const QString antes = observacao();
        // Different for each case, so that the header's stored text tells whether this attempt was
        // written or an earlier one.
        const QString texto = QStringLiteral("observação de ") + f.name;
        const double novo = valor + 10;
        open([&](TF_NotasEntradaDetalhe& d) {
            nota().FieldByName("CODIGO_MODELO_DOCUMENTO").SetAsString("55");
            nota().FieldByName("OBSERVACOES").SetAsString(texto);
            data::Query& q = d.Q_Item_Entrada;
            ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", {900002.0}));
            // Both figures are taken before the change, to compare how far the goods difference
            // and the item's total move by the end.
            const double dif = d.dif_mercadoria;
            const double total = item(900002, "VALOR_TOTAL");
            // A stale ICMS ST total, which only a written item may replace.
            nota().FieldByName("SUBSTITUICAO_ICMS").SetAsFloat(7);
            bool shown = false;
            dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
                shown = true;
                q.Edit();
                q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(novo);
                // Raises the goods by 5 so that the item's total changes. Without this, counting
                // the difference twice or not at all would look the same.
                q.FieldByName("VALOR_MERCADORIA").SetAsFloat(q.FieldByName("VALOR_MERCADORIA").AsFloat() + 5);
                f.arma(*this);
                bool falhou = false;
                try {
                    // Clicked directly and not through changeItem, because the state after the
                    // failure has to be examined and the save repeated in the same showing of the
                    // form. A refusal by the checks arrives as Abort and a database failure as
                    // another exception; either counts.
                    itemForm().B_Grava->Click();
                } catch (const data::Abort&) {
                    falhou = true;
                } catch (const std::exception& e) {
                    falhou = true;
                    errors << QString::fromUtf8(e.what());
                }
                EXPECT_TRUE(falhou);
                EXPECT_FALSE(db.InTransaction());
                // The database as before the change.
                EXPECT_DOUBLE_EQ(item(900002, "VALOR_ICMS_NFE"), valor);
                EXPECT_DOUBLE_EQ(itemTax(900002, 1), valor);
                EXPECT_DOUBLE_EQ(icmsSummary(), valor + 12);
                EXPECT_EQ(observacao(), antes);
                // The form with the change, still to be saved.
                EXPECT_EQ(q.State(), data::DataSetState::Edit);
                EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_ICMS_NFE").AsFloat(), novo);
                EXPECT_TRUE(U_NORVA::RegistroAlterado(&q));
                EXPECT_EQ(nota().FieldByName("OBSERVACOES").AsString(), texto);
                // The failed save must undo its work in memory too. A 0 here would mean that the
                // header had already taken the recalculated total although nothing was stored, and
                // the same goes for the goods difference below.
                EXPECT_DOUBLE_EQ(nota().FieldByName("SUBSTITUICAO_ICMS").AsFloat(), 7);
                EXPECT_DOUBLE_EQ(d.dif_mercadoria, dif);
                // Closing asks about the change; Cancel keeps the form open.
                dialogs.Answer(ui::mrCancel);
                // Starts as Hide, so None can only come from the close handler. Calling the
                // handler directly leaves the form open and allows the second save below.
                ui::CloseAction fecha = ui::CloseAction::Hide;
                itemForm().OnClose(&itemForm(), fecha);
                EXPECT_EQ(fecha, ui::CloseAction::None);
                EXPECT_TRUE(dialogs.Texts().contains("Dados alterados. Deseja gravar o registro?"));
                f.desarma(*this);
                // Not guarded by a try: with the cause removed, a further failure is a real one.
                // The change is not typed again, so the save must still hold it from the first
                // attempt.
                itemForm().B_Grava->Click();
            });
            d.b_modifica_item->Click();
            EXPECT_TRUE(shown);
            EXPECT_FALSE(q.UpdatesPending());
            // The goods difference counts the saved change once.
            EXPECT_DOUBLE_EQ(d.dif_mercadoria - dif, item(900002, "VALOR_TOTAL") - total);
            EXPECT_GT(item(900002, "VALOR_TOTAL"), total);
            // The stale 7 gives way to the sum over the items, which is 0 because neither arranged
            // item has ICMS-ST.
            EXPECT_DOUBLE_EQ(nota().FieldByName("SUBSTITUICAO_ICMS").AsFloat(), 0);
            d.Cancela();
        });
        EXPECT_FALSE(db.InTransaction());
        EXPECT_DOUBLE_EQ(item(900002, "VALOR_ICMS_NFE"), novo);
        EXPECT_DOUBLE_EQ(itemTax(900002, 1), novo);
        EXPECT_DOUBLE_EQ(icmsSummary(), novo + 12);
        EXPECT_EQ(observacao(), texto);
        // The next case starts from what this one stored, so its expected values are built on it.
        valor = novo;
    }
}

}  // namespace

namespace {

// An item added by hand whose save fails once is still written with its taxes when saved again.
TEST_F(Items, AnAddedItemWhoseSaveFailsOnceGetsItsTaxesOnTheRetry)
{
    arrangeItems();
    // Kept so that the retry runs the real routine after the failing one has been in its place.
    const data::Routine atualiza = *conn->routines().find("NORVA_MAT.ATUALIZA_NOTA_ENTRADA");
    const char* copied[] = {"CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "CODIGO_NATUREZA_OPERACAO",
                            "CODIGO_SITUACAO_TRIBUTARIA", "SITUACAO_TRIBUTARIA_IPI", "SITUACAO_TRIBUTARIA_PIS",
                            "CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "NCM_ITEM"};
    double added = 0;
    open([&](TF_NotasEntradaDetalhe& d) {
        data::Query& q = d.Q_Item_Entrada;
        ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        std::vector<data::Value> values;
        for (const char* f : copied) values.push_back(q.FieldByName(f).value());
        dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
            for (std::size_t i = 0; i < values.size(); ++i) q.FieldByName(copied[i]).setValue(values[i]);
            for (const char* f : {"QUANTIDADE_CONVERSAO", "QUANTIDADE_UND"}) q.FieldByName(f).SetAsFloat(1);
            q.FieldByName("VALOR_MERCADORIA").SetAsFloat(50);
            q.FieldByName("BASE_CALCULO_ICMS").SetAsFloat(50);
            q.FieldByName("ICMS").SetAsFloat(10);
            q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(5);
            // The key is read before the first attempt and used for all later checks, so the retry
            // must write the row under the same key and not insert it under a new one.
            added = q.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat();
            replaceRoutine("NORVA_MAT.ATUALIZA_NOTA_ENTRADA",
                           [](data::RoutineCall&) { data::DatabaseError::raise(20005, "atualização recusada"); });
            // The error has to reach the caller of the button, and the count after it shows that
            // the insert was undone. The row's values remain in the dataset for the second click.
            EXPECT_THROW(itemForm().B_Grava->Click(), data::DatabaseError);
            EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {added}), 0);
            replaceRoutine("NORVA_MAT.ATUALIZA_NOTA_ENTRADA", atualiza);
            itemForm().B_Grava->Click();
        });
        d.b_add_itemClick(nullptr);
        d.Cancela();
    });
    ASSERT_GT(added, 0);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_DOUBLE_EQ(item(added, "VALOR_ICMS_NFE"), 5);
    EXPECT_DOUBLE_EQ(itemTax(added, 1), 5);
    // The two arranged items bring 12 each and the new one 5, which is 10% of 50: 12 + 12 + 5 =
    // 29. The retry therefore regenerated the whole invoice and counted the new item once.
    EXPECT_DOUBLE_EQ(icmsSummary(), 29);
}

}  // namespace
