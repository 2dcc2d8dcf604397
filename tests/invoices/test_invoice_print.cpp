// The list's print actions on the demo database: the print routine found in the module's
// table or refused, the cancellation with and without the change right, the one-invoice
// report's text, and the destination company of its dialog.

#include "FormFixture.h"

#include "invoices/U_Nota_Entrada_Impressao.h"
#include "invoices/U_RelNotasEntradaUnica.h"
#include "invoices/U_Relatorio_Nota_Entrada_Unica.h"

#include "support/SessionRights.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace invoicetest;
using data::Value;

namespace {

// Exercises the invoice list's print and cancel actions, the PDF of one invoice and the dialog
// that asks for its destination company. The constructor opens the list and puts its date box ten
// days back; each test then walks to a row that meets its conditions, so no key of the demo data
// is fixed in the code. The actions work on the list's current row, which is why tests save its
// key before they reopen or show the list again. The table of print routines outlives a test, so
// the destructor empties the entry used here.
class InvoicePrint : public ListForm {
protected:
    InvoicePrint()
    {
        open();
        form->VelmarDateTimeEdit1->SetDate(QDate::currentDate().addDays(-10));
        runFor(1);
    }
    ~InvoicePrint() override { invoices::RegistraRotinaImpressaoNota("IMPRIME_NOTA_TESTE", nullptr); }

    // Reads the current row, so the result changes whenever the list moves.
    double key() { return list().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat(); }
    // A closed invoice of company 1 with items.
    void moveToClosedWithItems()
    {
        // The item count is queried only for rows whose status is F, as the && stops at the
        // others. A failed ASSERT returns from this method only, not from the test that called it.
        ASSERT_TRUE(moveTo([this](data::Query& q) {
            return q.FieldByName("SITUACAO").AsString() == "F"
                   && number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                             {Value(q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat())})
                          > 0;
        }));
    }
    // Sets the print routine's name for every row of the configuration, as the UPDATE has no
    // WHERE. A null pointer becomes an empty Value, which stands for no routine configured.
    void configure(const char* routine)
    {
        exec("UPDATE NORVA.CONFIG_NORVA SET IMPRIME_NOTA_ENTRADA = :1, CALCULO_FATURAMENTO = 'METODO_C'",
             {routine ? Value(routine) : Value()});
    }
    // Needs the pdftotext program on the path. The option -layout keeps the columns of the page
    // side by side and the final "-" sends the text to standard output. If it takes more than 20
    // seconds the check fails and whatever was written so far is returned.
    QString pdfText(const QString& pdf)
    {
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// One configured name, whether it must be found, and the label that ends the test's name.
struct RoutineCase {
    const char* configured;
    bool found;
    const char* name;
};
// GoogleTest finds this by argument-dependent lookup and prints the label instead of the bytes of
// the struct.
void PrintTo(const RoutineCase& c, std::ostream* os) { *os << c.name; }

// InvoicePrint is already a test fixture, so only the parameter interface is added to it.
class PrintRoutine : public InvoicePrint, public ::testing::WithParamInterface<RoutineCase> {};

TEST_P(PrintRoutine, IsLookedUpInTheModulesTable)
{
    const RoutineCase c = GetParam();
    moveToClosedWithItems();
    const double nota = key();
    std::vector<double> printed;
    // Registered in lower case while the configuration holds the name in capitals between blanks;
    // the Known case passes only if the lookup ignores both differences. The lambda records into a
    // local of this test, which is why the entry must not outlive it.
    invoices::RegistraRotinaImpressaoNota("imprime_nota_teste",
                                          [&](invoices::TF_NotasEntrada& l, platform::report::TextPrinter& rd, double seq) {
                                              // Compared by address: the routine must receive the
                                              // very list that was clicked and that list's own
                                              // printer.
                                              EXPECT_EQ(&l, form);
                                              EXPECT_EQ(&rd, &form->RDprint);
                                              printed.push_back(seq);
                                          });
    configure(c.configured);
    // The click opens this dialog, so its answer has to be scripted beforehand.
    dialogs.OnModal("F_Nota_Entrada_Impressao", [](ui::Form& f) {
        static_cast<invoices::TF_Nota_Entrada_Impressao&>(f).B_OK->Click();
    });
    form->b_imprime_notaClick(form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    if (c.found) {
        // A single element with the current invoice's key: the routine ran once, for the right
        // invoice.
        EXPECT_EQ(printed, std::vector<double>{nota});
        EXPECT_FALSE(dialogs.Texts().contains("Não foi possível executar a impressão da nota!"));
    } else {
        EXPECT_TRUE(printed.empty());
        EXPECT_TRUE(dialogs.Texts().contains("Não foi possível executar a impressão da nota!"));
    }
    // The global pointer must be null again once the dialog is done, whether or not a routine was
    // found.
    EXPECT_EQ(invoices::F_Nota_Entrada_Impressao, nullptr);
    EXPECT_NE(list().State(), data::DataSetState::Edit);
}

// "dlsym" is the name of a real library function but not an entry of the table, so it must be
// refused like an empty setting. The labels are plain words because GoogleTest accepts only
// letters, digits and underscores in a parameter's name.
INSTANTIATE_TEST_SUITE_P(Names, PrintRoutine,
                         ::testing::Values(RoutineCase{" IMPRIME_NOTA_TESTE ", true, "Known"},
                                           RoutineCase{"dlsym", false, "Unknown"},
                                           RoutineCase{nullptr, false, "Empty"}),
                         [](const ::testing::TestParamInfo<RoutineCase>& i) { return std::string(i.param.name); });

TEST_F(InvoicePrint, CancellingNeedsTheChangeRightAndWritesC)
{
    moveToClosedWithItems();
    const double nota = key();
    // Reads the status from the table and not from the list, so it shows what was really written.
    auto situacao = [&] {
        return scalar("SELECT SITUACAO FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)})
            .toString();
    };

    // The 1 in the middle takes the change right away; the second half of the test gives it back
    // with 0.
    testsupport::setSessionRights(*conn, 0, 1, 0);
    form->FormShow(form);   // the list reads the rights when it shows
    moveToKey(nota);
    ui::run([&] { form->b_cancela_notaClick(form); });
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), "Usuário não possui permissão para alterar registros!");
    EXPECT_EQ(situacao(), "F");

    testsupport::setSessionRights(*conn, 0, 0, 0);
    form->FormShow(form);
    ASSERT_TRUE(moveToKey(nota));
    // The answer to the confirmation is queued before the click that asks for it.
    dialogs.Answer(ui::mrYes);
    form->b_cancela_notaClick(form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(situacao(), "C");
    // The list must show the new status without the test reopening it.
    EXPECT_EQ(list().FieldByName("DESCRICAO_SITUACAO").AsString(), "CANCELADA");
}

TEST_F(InvoicePrint, TheReportShowsTheInvoiceItsSupplierAndItsMaterials)
{
    // A supplier's closed invoice with its access key.
    ASSERT_TRUE(moveTo([this](data::Query& q) {
        return q.FieldByName("SITUACAO").AsString() == "F" && q.FieldByName("DESC_ORIGEM").IsNull()
               && q.FieldByName("CGC_FORNECEDOR").AsString().size() == 14 && !q.FieldByName("CHAVE_ACESSO_NFE").IsNull()
               && number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_ALMOXARIFADO > 0",
                         {Value(q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat())}) > 0;
    }));
    // Saved now, because the list is closed and opened again below.
    const double nota = key();
    // One material left: 1.011,47 of goods and 68,78 of ICMS-ST (1.080,25 with it), entering
    // stock at 0,0778 a unit, as its item form computed; the invoice's products total its goods.
    const double item = number("SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                               "AND CODIGO_ALMOXARIFADO > 0", {Value(nota)});
    // With a single item left, the items' total and its row must print the same value.
    exec("DELETE FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND SEQUENCIAL_ITEM_ENTRADA <> :2",
         {Value(nota), Value(item)});
    // The figures agree with each other: 1011.47 + 68.78 = 1080.25, and 1011.47 / 13000 is 0.0778
    // when rounded to four places.
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET VALOR_MERCADORIA = 1011.47, VALOR_ICMS_ST = 68.78, VALOR_IPI = 0,"
         " VALOR_TOTAL = 1080.25, VALOR_UNITARIO = 0.0778, QUANTIDADE_UND = 13000 WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
         {Value(item)});
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 1011.47 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)});
    // The open query does not see rows changed by direct SQL. Opening it again loses the position,
    // so the test returns to the invoice by its key.
    list().Close();
    list().Open();
    ASSERT_TRUE(moveToKey(nota));
    const QString numero = list().FieldByName("NOTA_ENTRADA").AsString();
    const QString material =
        scalar("SELECT M.NOME_MATERIAL FROM NORVA_MAT.ITEM_ENTRADA I JOIN NORVA_MAT.MATERIAL M "
               "ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL WHERE I.SEQUENCIAL_ITEM_ENTRADA = :1",
               {Value(item)})
            .toString();
    const QString total = data::formatFloat("###,##0.00", list().FieldByName("VALOR_TOTAL").AsFloat());
    // The supplier's CNPJ punctuated, the key in its groups.
    const QString cnpj = list().FieldByName("CGC_FORNECEDOR").AsString();
    // Cuts the 14 digits into 2, 3, 3, 4 and 2: 12345678000195 would become 12.345.678/0001-95.
    const QString cnpjPontuado = cnpj.left(2) + "." + cnpj.mid(2, 3) + "." + cnpj.mid(5, 3) + "/" + cnpj.mid(8, 4) + "-" + cnpj.mid(12);
    const QString chave = list().FieldByName("CHAVE_ACESSO_NFE").AsString();
    // Cuts the 44 digits into 2, 4, 2, 3, 3, 4, 2, 2, 3, 9, 9 and 1. The 14 digits from position 6
    // are punctuated like a CNPJ, and the other groups are joined by hyphens.
    const QString chaveAgrupada = chave.left(2) + "-" + chave.mid(2, 4) + "-" + chave.mid(6, 2) + "." + chave.mid(8, 3) + "."
                                  + chave.mid(11, 3) + "/" + chave.mid(14, 4) + "-" + chave.mid(18, 2) + "-" + chave.mid(20, 2)
                                  + "-" + chave.mid(22, 3) + "-" + chave.mid(25, 9) + "-" + chave.mid(34, 9) + "-" + chave.mid(43);

    QTemporaryDir dir;
    // Built on the list's query, so it reports the row the list stands on.
    invoices::TF_Relatorio_Nota_Entrada_Unica rel(list());
    rel.SetEmpresaDestino("2");
    ASSERT_TRUE(rel.ExportPdf(dir.filePath("nota.pdf")));
    const QString text = pdfText(dir.filePath("nota.pdf"));
    EXPECT_TRUE(text.contains("Nota de Entrada"));
    EXPECT_TRUE(text.contains(numero)) << text.toStdString();
    // Only the first 20 characters are compared, so a longer name may be cut by its column.
    EXPECT_TRUE(text.contains(material.left(20))) << text.toStdString();
    EXPECT_TRUE(text.contains(total)) << total.toStdString() << "\n" << text.toStdString();
    // Blanks are removed first, so the heading is found even if its letters come out spaced apart.
    EXPECT_TRUE(QString(text).remove(' ').contains("MATERIAIS"));
    EXPECT_TRUE(text.contains("C.Médio (R$)"));
    // The items' total and its one row agree: the goods value, without the ICMS-ST.
    EXPECT_EQ(text.count("1.011,47"), 2) << text.toStdString();
    EXPECT_FALSE(text.contains("1.080,25")) << text.toStdString();
    EXPECT_TRUE(text.contains("0,0778")) << text.toStdString();
    // Who sold it, its series, category and key.
    EXPECT_TRUE(text.contains("Fornecedor:")) << text.toStdString();
    EXPECT_TRUE(text.contains(cnpjPontuado)) << cnpjPontuado.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(list().FieldByName("RAZAO_SOCIAL_FORNECEDOR").AsString().left(20))) << text.toStdString();
    EXPECT_TRUE(text.contains("Série:")) << text.toStdString();
    EXPECT_TRUE(text.contains(list().FieldByName("NOME_CATEGORIA").AsString().left(20))) << text.toStdString();
    EXPECT_TRUE(text.contains(chaveAgrupada)) << chaveAgrupada.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(rel.Q_Item_Entrada.RecordCount(), 1);
}

TEST_F(InvoicePrint, TheDestinationCompanyIsCheckedInTheDialog)
{
    moveToClosedWithItems();
    auto* dlg = ui::CreateForm<invoices::TF_RelNotasEntradaUnica>(form);
    // Frees the dialog on every way out of the test, including the early return of a failed
    // ASSERT.
    struct Libera {
        ui::Form* f;
        ~Libera() { f->Free(); }
    } libera{dlg};
    dialogs.OnModal("F_RelNotasEntradaUnica", [&](ui::Form&) {
        EXPECT_EQ(dlg->NotaEntradaID->Text(), list().FieldByName("NOTA_ENTRADA").AsString());
        EXPECT_EQ(dlg->EmpresaOrigemID->Text(), "1");
        dlg->EmpresaDestinoID->SetText("1a");
        // The exit handler is called directly, so the check does not depend on the focus moving.
        dlg->EmpresaDestinoIDExit(dlg->EmpresaDestinoID);
        EXPECT_FALSE(dlg->EmpresaDestinoOK);
        dlg->EmpresaDestinoID->SetText("2");
        dlg->EmpresaDestinoIDExit(dlg->EmpresaDestinoID);
        // A valid code after a refused one must set the flag again and bring the company's name.
        EXPECT_TRUE(dlg->EmpresaDestinoOK);
        EXPECT_FALSE(dlg->EmpresaDestinoRazaoSocial->Text().isEmpty());
    });
    dlg->ShowModal();
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    // The refusal of "1a" must be the first message raised.
    EXPECT_EQ(dialogs.Texts().front(), "1a não é um código válido.");
}

}  // namespace
