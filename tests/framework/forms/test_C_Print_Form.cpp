// The report-parameter forms: the double-click guard around the heir's handlers, the
// preview and print buttons by the session's right, and the exports of a query to a
// spreadsheet and of a report to PDF through the export dialog.

#include "FormsTest.h"
#include "XlsxReader.h"

#include "framework/C_Print_Form.h"
#include "framework/C_Print_Form5.h"
#include "framework/U_NORVA.h"
#include "framework/U_RelatorioExportar.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace framework;
namespace ui = platform::ui;
namespace data = platform::data;
namespace report = platform::report;

namespace {

// An heir whose preview clicks the button again while it runs, as an impatient user does
// while the preview is open; its print fails.
template <class Base>
class TRelatorioTeste : public Base {
public:
    // Both handlers are assigned after the base constructor has run, so the guard has to work for
    // handlers that did not exist at that point.
    TRelatorioTeste() : Base(nullptr, QStringLiteral("F_RelatorioTeste"))
    {
        this->B_Visualiza->OnClick = [this](QObject*) {
            ++visualizacoes;
            // Only the first run clicks again. Without a guard the count would then end at 2 and
            // fail the test; without this condition it would recurse without end.
            if (visualizacoes == 1)
                this->B_Visualiza->Click();
        };
        this->B_Imprime->OnClick = [this](QObject*) {
            // Counted before the throw, so the count shows that the handler ran even though the
            // click failed.
            ++impressoes;
            throw data::DataError(QStringLiteral("impressora indisponível"));
        };
    }
    int visualizacoes = 0;
    int impressoes = 0;
};

template <class T>
class DoubleClickGuard : public formstest::FormsFixture {};
using Geracoes = ::testing::Types<TF_Print_Form, TF_Print_Form5>;
TYPED_TEST_SUITE(DoubleClickGuard, Geracoes);

TYPED_TEST(DoubleClickGuard, ASecondClickWhileTheFirstRunsIsIgnored)
{
    // The heir is built over each generation in turn, so both take the same checks.
    std::unique_ptr<TRelatorioTeste<TypeParam>> f(ui::CreateForm<TRelatorioTeste<TypeParam>>());
    f->B_Visualiza->Click();
    EXPECT_EQ(f->visualizacoes, 1);
    EXPECT_FALSE(f->BotaoClicado);
    f->B_Visualiza->Click();   // once the first has ended the button works again
    EXPECT_EQ(f->visualizacoes, 2);

    // A failing handler frees the button as well.
    EXPECT_THROW(f->B_Imprime->Click(), data::DataError);
    EXPECT_FALSE(f->BotaoClicado);
    // Raises again only if the handler really runs: a guard left set would ignore the click and
    // nothing would be thrown.
    EXPECT_THROW(f->B_Imprime->Click(), data::DataError);
    EXPECT_EQ(f->impressoes, 2);
}

// ---- the print right ----

class DireitoImprimir : public formstest::FormsFixture {};

TEST_F(DireitoImprimir, ShowEnablesPrintAndPreviewOnlyWithTheSessionsPrintRight)
{
    // A null value and 0 both leave the right in place; 1 takes it away.
    const struct {
        data::Value noPrint;
        bool pode;
    } cases[] = {{data::Value(), true}, {data::Value(0.0), true}, {data::Value(1.0), false}};
    for (const auto& c : cases) {
        erp::setSessionValue(*conn, "NO_PRINT", c.noPrint);
        // The other denials do not take the print right away.
        erp::setSessionValue(*conn, "NO_UPDATE", data::Value(1.0));
        // A new form for each case, so that no button state is carried over from the one before.
        std::unique_ptr<TRelatorioTeste<TF_Print_Form>> f(ui::CreateForm<TRelatorioTeste<TF_Print_Form>>());
        // Called directly, so the buttons are set without opening a window.
        f->FormShow(nullptr);
        EXPECT_EQ(f->B_Imprime->isEnabled(), c.pode) << c.noPrint.toString().toStdString();
        EXPECT_EQ(f->B_Visualiza->isEnabled(), c.pode) << c.noPrint.toString().toStdString();
        // The routine has to give the same answer as the buttons for the same form name.
        EXPECT_EQ(U_NORVA::VerificaPermissao(QStringLiteral("print"), f->Name()), c.pode);
    }
    // An action that names no right is never allowed.
    EXPECT_FALSE(U_NORVA::VerificaPermissao(QStringLiteral("exportar"), QStringLiteral("F_Print_Form")));
    EXPECT_FALSE(U_NORVA::VerificaPermissao(QString(), QString()));
}

// ---- export ----

class Exportacao : public formstest::FormsFixture {
protected:
    // One row with a code that looks like a number, a fraction, a plain text and an integer, so
    // that an export which guesses types from the text is found out. The report needs only one
    // label to give a page.
    Exportacao()
    {
        q.SQL.Add("SELECT '00123' AS CODIGO, 1234.5 AS VALOR, 'Alcatra' AS NOME, 7 AS QTDE FROM DUAL");
        q.Open();
        rel.Detail().Height = 6;
        rel.Detail().AddLabel({0, 0, 80, 6}, "Relatório de teste");
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Each test has a folder of its own, removed with its contents at the end, so file names may
    // repeat between tests.
    QTemporaryDir dir;
    data::Query q;
    report::Report rel;
};

TEST_F(Exportacao, TextStaysTextAndNumbersBecomeNumbers)
{
    std::unique_ptr<TF_Print_Form5> f(ui::CreateForm<TF_Print_Form5>());
    // The question comes from inside the export call, so its answer has to be waiting beforehand.
    dialogs.Answer(ui::mrNo);   // do not open the spreadsheet
    f->exportar_excel2(q, path("dados.xlsx"));
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), "Exportação concluída! \nDeseja visualizar a planilha?");

    const auto cells = formstest::XlsxReader(path("dados.xlsx")).sheet();
    ASSERT_TRUE(cells.count("A2"));
    EXPECT_EQ(cells.at("A1").text, "CODIGO");
    EXPECT_EQ(cells.at("A2").text, "00123");
    // The leading zeros survive only in a text cell; as a number, 00123 would read back as 123.
    EXPECT_FALSE(cells.at("A2").number);
    ASSERT_TRUE(cells.count("B2"));
    EXPECT_TRUE(cells.at("B2").number);
    EXPECT_DOUBLE_EQ(cells.at("B2").text.toDouble(), 1234.5);
    EXPECT_FALSE(cells.at("C2").number);
    EXPECT_TRUE(cells.at("D2").number);
}

TEST_F(Exportacao, TheColumnCountLimitsTheFieldsAndAnExistingFileIsKeptOnNo)
{
    std::unique_ptr<TF_Print_Form5> f(ui::CreateForm<TF_Print_Form5>());
    // Two of the four fields are asked for, so column B is the last and not even the heading C1
    // may exist.
    f->exportar_excel(q, path("dois.xlsx"), 2);
    const auto cells = formstest::XlsxReader(path("dois.xlsx")).sheet();
    EXPECT_TRUE(cells.count("B2"));
    EXPECT_FALSE(cells.count("C1"));
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), "Relatório exportado com sucesso");

    {
        // The inner block closes the file, so its six bytes are on disk before the export looks at
        // it.
        QFile antigo(path("antigo.xlsx"));
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
    }
    // Answers the question about the existing file; the old contents must then be found unchanged.
    dialogs.Answer(ui::mrNo);
    f->exportar_excel(q, path("antigo.xlsx"), 0);
    QFile antigo(path("antigo.xlsx"));
    ASSERT_TRUE(antigo.open(QIODevice::ReadOnly));
    EXPECT_EQ(antigo.readAll(), "antigo");
}

TEST_F(Exportacao, TheDialogSavesThePdfOnceSuffixedAndAsksForAPath)
{
    // A plain pointer, since Free() ends the form's life below.
    TF_RelatorioExportar* f = ui::CreateForm<TF_RelatorioExportar>();
    f->Q_Registro = &q;
    f->ppRelatorio = &rel;
    // Creating the export dialog has to set the global F_Print_Form5, and freeing the dialog has
    // to clear it again; both ends are checked.
    ASSERT_NE(F_Print_Form5, nullptr);
    // Three tries in one showing: without a path, which only brings a message; with a name that
    // already ends in .pdf, which must not get a second suffix; and with "outra", which has to
    // become outra.pdf.
    dialogs.OnModal("F_RelatorioExportar", [&](ui::Form&) {
        EXPECT_EQ(f->cxComboFormaExportar->Text(), "Excel");
        f->B_Localiza->Click();
        f->cxComboFormaExportar->SetItemIndex(1);
        f->caminho->SetText(path("nota.pdf"));
        f->B_Localiza->Click();
        f->caminho->SetText(path("outra"));
        f->B_Localiza->Click();
    });
    f->ShowModal();
    const QStringList texts = dialogs.Texts();
    ASSERT_GE(texts.size(), 2);
    // Other messages may come before or after this one, so the list is searched rather than
    // compared.
    EXPECT_TRUE(texts.contains("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
    EXPECT_TRUE(QFile::exists(path("nota.pdf")));
    EXPECT_FALSE(QFile::exists(path("nota.pdf.pdf")));
    EXPECT_TRUE(QFile::exists(path("outra.pdf")));
    f->Free();
    EXPECT_EQ(F_Print_Form5, nullptr);
}

}  // namespace
