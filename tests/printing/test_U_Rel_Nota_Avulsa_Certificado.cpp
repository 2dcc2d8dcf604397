// The certificate and transit-guide print: the form's defaults from the company's parameters,
// the routine the configuration names (an unknown one ends with the error dialog and prints
// nothing), the page of each routine name, the building blocks the routines call and where
// each totals block puts its texts on the matrix grid.

#include "erp/seed/Seed.h"
#include "erp/seed/SeedCertificado.h"
#include "erp/seed/SeedImpressaoFormulario.h"
#include "support/ErpFixture.h"
#include "support/SeedTemplate.h"

#include "printing/U_Rel_Nota_Avulsa_Certificado_Rotinas.h"
#include "printing/U_Rel_Nota_Avulsa_Certificado_Sanitario.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/report/TextPrinter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;
using printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao;
using Form = TF_Rel_Nota_Avulsa_Certificado_Inspecao;

// The printer's pages as plain lines: the Epson sequences taken out, so that column n of a
// line at the base pitch is character n.
std::vector<QStringList> paginas(const report::TextPrinter& tp)
{
    // The raw job is reduced to text in a fixed order: first the page length command, then the
    // sequences without an argument, and last the split into pages and lines.
    QByteArray raw = tp.RawBytes();
    const report::TextPrinterModel m = tp.Model;
    // The page length command is followed by one argument byte, hence size() + 1. A plain replace
    // would leave that byte in the text and shift the columns of its line.
    for (int i = raw.indexOf(m.pageLength); i >= 0; i = raw.indexOf(m.pageLength)) raw.remove(i, m.pageLength.size() + 1);
    // A sequence the printer model leaves empty is skipped, as there is nothing to look for.
    for (const QByteArray& s : {m.init, m.lineSpacing6, m.lineSpacing8, m.pitch10, m.pitch12, m.pitch17, m.pitch20, m.boldOn,
                                m.boldOff, m.expandedOn, m.expandedOff, m.condensedOn, m.condensedOff})
        if (!s.isEmpty()) raw.replace(s, "");
    std::vector<QStringList> p;
    // A form feed separates pages and CR LF separates lines. A job that ends with a form feed
    // yields one more, empty entry, so the size of the result is not a page count. Latin-1 turns
    // each byte into one character, which keeps the columns true for accented letters.
    for (const QByteArray& pagina : raw.split('\f')) p.push_back(QString::fromLatin1(pagina).split(QStringLiteral("\r\n")));
    return p;
}

// The text at line l, column c (both from 1).
QString em(const QStringList& pagina, int l, int c, int largura)
{
    return pagina.value(l - 1).mid(c - 1, largura);
}

// Fixture with a seeded database, a selection query opened on one invoice and the print form built
// on that query. erros collects the exceptions that reach the application's handler, and log
// collects the messages the form reports. Tests change the configuration through configura and the
// items through produto, then drive the form by its buttons or call its methods directly.
class Certificado : public testsupport::ErpFixture {
protected:
    Certificado()
    {
        erp::SeedOptions o;
        o.invoices = 2;
        testsupport::seedDemo(*conn, o);
        erp::setSessionValue(*conn, "EMPRESA", data::Value(double(erp::kFormularioEmpresa)));
        // An exception raised behind a button goes to this handler and not to the test, which is
        // why tests that click check erros. Methods called directly throw into the test itself.
        ui::application().OnException = [this](const std::exception& e) { erros << QString::fromUtf8(e.what()); };
        selecao.SQL.Add("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id");
        selecao.ParamByName("id").SetAsFloat(erp::kNotaFormularioGrafico);
        // The query is opened on its invoice before cria() hands it to the form.
        selecao.Open();
        cria();
    }
    ~Certificado() override
    {
        // The form goes first, while the query and the log it was built with still exist; members
        // are destroyed only after this body. The handler captures this fixture, so it must not
        // stay in the application object.
        form->Free();
        ui::application().OnException = nullptr;
    }
    // Replaces the form by a new one that has not been shown. Any pointer or reference into the
    // old form, its edits and queries included, is dead afterwards.
    void cria()
    {
        if (form) form->Free();
        form = ui::CreateForm<Form>(nullptr, selecao, [this](const QString& t, ui::Color) { log << t; }, QStringLiteral("matricial"));
        // A queue program that takes the job and prints nowhere.
        form->ProgramaImpressao = QStringLiteral("true");
    }
    void configura(const char* coluna, const char* rotina)
    {
        // A column name cannot be a bound parameter, so it is joined into the statement and should
        // be a literal of the test. There is no WHERE: the value goes into every row of the table.
        exec(std::string("UPDATE NORVA.CONFIG_NORVA SET ") + coluna + " = :1", {data::Value(rotina)});
    }
    // The product of the invoice's items; 0 leaves them without one.
    void produto(int codigo)
    {
        // An empty Value is bound for 0, so the column becomes NULL. All items of the invoice get
        // the same product.
        exec("UPDATE NORVA_MAT.ITEM_NOTA_SERVICO SET CODIGO_PRODUTO = :1 WHERE SEQUENCIAL_NOTA_SAIDA = :2",
             {codigo ? data::Value(codigo) : data::Value(), data::Value(erp::kCertificadoNotaSaida)});
    }

    // Declared before scope, which is built on it: members are destroyed in reverse order, so the
    // scope ends while the dialogs still exist.
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    data::Query selecao{QStringLiteral("Data_Base")};
    // Starts as null because the constructor calls cria(), which frees a form only if there is
    // one.
    Form* form = nullptr;
    QStringList erros, log;
};

}  // namespace

// Blanks around the name are ignored, but the rest must match exactly, case included. A longer
// name with a layout suffix and a shorter one that is a mere beginning both find nothing.
TEST(RotinasCertificado, ARoutineIsFoundByItsTrimmedNameOnly)
{
    EXPECT_NE(printing::ProcuraRotinaImpressao("  ex_impressao_guia_transito "), nullptr);
    EXPECT_NE(printing::ProcuraRotinaImpressao("ex_impressao_certificado_sanitario"), nullptr);
    // Two names must lead to two routines; without this check a lookup giving the same routine for
    // both would pass.
    EXPECT_NE(printing::ProcuraRotinaImpressao("ex_impressao_guia_transito"),
              printing::ProcuraRotinaImpressao("ex_impressao_certificado_sanitario"));
    for (const char* nome : {"", "EX_IMPRESSAO_GUIA_TRANSITO", "ex_impressao_guia_transito_g01", "ex_impressao_certificado"})
        EXPECT_EQ(printing::ProcuraRotinaImpressao(nome), nullptr) << nome;
}

// Page geometry depends on the configured name and is set on a bare printer, with no form or
// database. A name with no routine in the lookup, such as the g11 guide, still gets a page here.
TEST(RotinasCertificado, EachRoutineNamePrintsOnItsPage)
{
    struct Pagina {
        int linhas, colunas, lpi, cpi;
        // The defaulted comparison lets a single EXPECT_EQ check lines, columns and both pitches
        // together.
        bool operator==(const Pagina&) const = default;
    };
    const auto pagina = [](const report::TextPrinter& t) { return Pagina{t.Lines, t.Columns, t.LinesPerInch, t.CharsPerInch}; };
    const struct {
        const char* rotina;
        int comestivel;
        Pagina guia;
    } guias[] = {
        {"ex_impressao_guia_transito_g01", 0, {51, 136, 6, 10}},
        {"ex_impressao_guia_transito_g03", 0, {57, 155, 8, 20}},
        {"ex_impressao_guia_transito_g05", 0, {44, 136, 6, 20}},
        {" ex_impressao_guia_transito_g09 ", 0, {64, 133, 8, 17}},
        {"ex_impressao_guia_transito_g11", 1, {63, 140, 8, 17}},
        {"ex_impressao_guia_transito_g11", 0, {44, 136, 6, 17}},
        {"outra", 0, {44, 136, 6, 10}},
    };
    for (const auto& c : guias) {
        SCOPED_TRACE(c.rotina);
        report::TextPrinter t;
        // No row of the guide table expects 66 lines or 80 columns, so a size the function failed
        // to set would show.
        t.Lines = 66;
        t.Columns = 80;
        int perguntas = 0;
        // Whether the products are edible is asked through a callback, so the lookup costs nothing
        // for layouts that do not depend on it. Only g11 asks, and just once: the answer 1 gives
        // 63 lines of 140 columns at 8 lines per inch, 0 gives 44 of 136 at 6.
        printing::AplicaGeometriaGuia(c.rotina, t, [&] { ++perguntas; return c.comestivel; });
        EXPECT_EQ(pagina(t), c.guia);
        EXPECT_EQ(perguntas, QString(c.rotina).contains("g11") ? 1 : 0);
    }
    const struct {
        const char* rotina;
        Pagina certificado;
    } certificados[] = {
        {"ex_impressao_certificado_sanitario_c02", {51, 80, 6, 10}},
        {"ex_impressao_certificado_sanitario_c07", {57, 155, 8, 20}},
        {"ex_impressao_certificado_sanitario_c12", {48, 136, 6, 17}},
        {"ex_impressao_certificado_sanitario", {44, 80, 6, 10}},
    };
    for (const auto& c : certificados) {
        SCOPED_TRACE(c.rotina);
        report::TextPrinter t;
        t.Lines = 66;
        t.Columns = 80;
        // No callback here: the certificate's page follows from the name alone.
        printing::AplicaGeometriaCertificado(c.rotina, t);
        EXPECT_EQ(pagina(t), c.certificado);
    }
}

// Each break character becomes one blank, so CR LF leaves two and the length is unchanged. The
// count n comes from the trimmed text but is applied from the start of the untrimmed one. In "
// X\nY  " the trimmed length is 3, the first three characters are the two blanks and X, and the
// break at index 3 stays. In "X\nY  " n is also 3, but the break sits at index 1 and is replaced.
TEST(RotinasCertificado, RemoveCharBlanksLineBreaksWithinTheTrimmedLength)
{
    const struct {
        const char* linha;
        const char* esperado;
    } casos[] = {
        {"", ""},
        {"SEM QUEBRA", "SEM QUEBRA"},
        {"LINHA 1\r\nLINHA 2", "LINHA 1  LINHA 2"},
        {"A\nB\rC", "A B C"},
        // Only the first n characters count, n the trimmed length: the trailing breaks stay.
        {"AB\r\n", "AB\r\n"},
        {"\nAB", " AB"},
        {"  X\n\n", "  X\n\n"},
        {"  X\nY  ", "  X\nY  "},
        {"X\nY  ", "X Y  "},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Form::RemoveChar(QString::fromLatin1(c.linha)), QString::fromLatin1(c.esperado)) << c.linha;
}

TEST_F(Certificado, ShowingTheFormTakesTheCompanysDefaultsAndItsSif)
{
    // The parameter decides whether the SIF field is visible, and the company's number fills it
    // only then: in the last case the company has a number, yet the field stays hidden and blank.
    // A null number is stored as NULL and shows as an empty text.
    const struct {
        int informar;
        const char* sifSessao;
        bool visivel;
        const char* sif;
    } casos[] = {
        {1, "2345", true, "2345"},
        {1, nullptr, true, ""},
        {0, "2345", false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.informar);
        exec("UPDATE NORVA_VEN.PARAMETROS SET INFORMAR_NUMERO_SIF = :1 WHERE CODIGO_EMPRESA = 5", {data::Value(c.informar)});
        exec("UPDATE NORVA_FIS.EMPRESA SET SIF = :1 WHERE CODIGO_EMPRESA = 5",
             {c.sifSessao ? data::Value(c.sifSessao) : data::Value()});
        // A new form for each case, made after the updates, so nothing carries over from an
        // earlier Show.
        cria();
        // Text put in before Show has to disappear, which proves that showing the form fills or
        // clears the field.
        form->EdtSif->SetText(QStringLiteral("typed"));
        form->Show();
        EXPECT_EQ(form->edSerie->Text(), "A");
        EXPECT_EQ(form->edGrau1->Text(), "-18");
        EXPECT_EQ(form->edGrau2->Text(), "GRAUS");
        EXPECT_EQ(form->edVias->Value(), 2);
        EXPECT_EQ(form->EdtSif->isVisible(), c.visivel);
        EXPECT_EQ(form->LblSIF->isVisible(), c.visivel);
        EXPECT_EQ(form->EdtSif->Text(), c.sif);
        // No kind is preselected; the user has to choose one before printing.
        EXPECT_EQ(form->rgTipoDocumento->ItemIndex(), -1);
        // This query stays open while the form is shown. Code that changes the parameters later
        // must close and reopen it to see them, as the totals test does.
        EXPECT_TRUE(form->Q_Verifica_Imprime_Dados.Active());
        EXPECT_FALSE(form->Q_Parametro_Impressao.Active());
        form->Hide();
    }
    // Without parameters the defaults of the query stand: series 1, 0 degrees, 3 copies.
    exec("UPDATE NORVA_VEN.PARAMETROS SET SERIE_CERTIFICADO = NULL, GRAUS_CERTIFICADO = NULL, VIAS_CERTIFICADO = NULL "
         "WHERE CODIGO_EMPRESA = 5");
    // The parameters are now NULL, and a new form is needed to read them afresh.
    cria();
    form->Show();
    EXPECT_EQ(form->edSerie->Text(), "1");
    EXPECT_EQ(form->edGrau1->Text(), "0");
    EXPECT_EQ(form->edVias->Value(), 3);
    form->Hide();
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(Certificado, NoKindChosenAsksForOneAndPrintsNothing)
{
    form->Show();
    form->B_Imprime->Click();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Informe o tipo de Documento para imprimir!"});
    // An empty job counts as one page too, the same number a printed certificate gives, so this
    // alone does not show that nothing was printed. The log check below does that.
    EXPECT_EQ(form->RDprint.PageCount(), 1);
    // The form may have logged something, but the last message must not be the one that reports a
    // finished print.
    EXPECT_TRUE(log.isEmpty() || !log.last().endsWith("impresso.")) << log.join('\n').toStdString();
}

TEST_F(Certificado, AnInvoiceWithoutProductsEndsWithTheErrorDialog)
{
    // The invoice itself remains; only its items go, so the selection still finds it.
    exec("DELETE FROM NORVA_MAT.ITEM_NOTA_SERVICO WHERE SEQUENCIAL_NOTA_SAIDA = :1", {data::Value(erp::kCertificadoNotaSaida)});
    form->Show();
    form->rgTipoDocumento->SetItemIndex(Form::Certificado);
    // The dialog tells the user the reason, and Abort then ends the work. The direct call lets the
    // exception reach the test.
    EXPECT_THROW(form->montaDocumento(), data::Abort);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Não há produtos para imprimir!"});
}

// The first row's consignee and destination, kept in the _Ini fields, are compared with the
// current row of Q_Relatorio. Both must differ for "DIVERSOS" to be printed, and ChecouDiversos
// makes the first decision final.
TEST_F(Certificado, VerificaDiversosDecidesOnceFromTheFirstRowAgainstTheCurrent)
{
    form->Show();
    form->rgTipoDocumento->SetItemIndex(Form::Certificado);
    // This opens Q_Relatorio, whose current row VerificaDiversos reads in every case below.
    ASSERT_TRUE(form->montaDocumento());
    const QString consignatario = form->Q_Relatorio.FieldByName("CONSIGNATARIO").AsString();
    const QString destino = form->Q_Relatorio.FieldByName("DESTINO").AsString();
    ASSERT_EQ(consignatario, "MERCADO BOA VISTA LTDA");
    ASSERT_FALSE(destino.isEmpty());
    // diversosAntes is the flag's value before the call. In the first case it is true and has to
    // turn false, and in the fourth it goes from false to true, so a call that left it alone would
    // fail. In the last two cases the decision is already made and the old value has to survive.
    const struct {
        const char* consignatarioIni;
        const char* destinoIni;
        bool checou;
        bool diversosAntes;
        bool diversos;
    } casos[] = {
        {nullptr, nullptr, false, true, false},          // the same consignee and destination
        {"OUTRO CLIENTE", nullptr, false, false, false},  // only the consignee differs
        {nullptr, "OUTRA CIDADE - PR", false, false, false},
        {"OUTRO CLIENTE", "OUTRA CIDADE - PR", false, false, true},
        // Once decided, later rows do not change it.
        {"OUTRO CLIENTE", "OUTRA CIDADE - PR", true, false, false},
        {nullptr, nullptr, true, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.consignatarioIni ? c.consignatarioIni : "-") + " / " + (c.destinoIni ? c.destinoIni : "-"));
        // A null in the table means the value of the current row, that is, no difference.
        form->Consignatario_Ini = c.consignatarioIni ? QString::fromLatin1(c.consignatarioIni) : consignatario;
        form->Destino_Ini = c.destinoIni ? QString::fromLatin1(c.destinoIni) : destino;
        // Cleared so that the checks below prove the call fills them. They follow the current row
        // even when the decision was already taken.
        form->Consignatario_Fim = form->Destino_Fim = QString();
        form->ChecouDiversos = c.checou;
        form->ImprimeDiversos = c.diversosAntes;
        form->VerificaDiversos();
        EXPECT_EQ(form->Consignatario_Fim, consignatario);
        EXPECT_EQ(form->Destino_Fim, destino);
        EXPECT_EQ(form->ImprimeDiversos, c.diversos);
        EXPECT_TRUE(form->ChecouDiversos);
    }
}

TEST_F(Certificado, TheEdibleFlagComesFromTheInvoicesProducts)
{
    // Another company's invoice of the same number, with edible products, does not count.
    exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO) VALUES (9950, 1, 501, 'I')");
    // Its product is one that counts as edible in the cases below, so a lookup by invoice number
    // alone could answer 1 where 0 is expected.
    exec("INSERT INTO NORVA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, DESCRICAO) "
         "VALUES (996901, 9950, 10001, 'CONTRAFILE')");
    const struct {
        int produto;
        int comestivel;   // -1: no product, the dialog
    } casos[] = {{10001, 1}, {10003, 1}, {20001, 0}, {10004, 0}, {0, -1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.produto);
        produto(c.produto);
        dialogs.Clear();
        // Items that exist but have no product end the same way as an invoice without items: the
        // dialog, then Abort.
        if (c.comestivel < 0) {
            EXPECT_THROW(form->VerificaProdutoComestivelNaoComestivel(), data::Abort);
            EXPECT_EQ(dialogs.Texts(), QStringList{"Não há produtos para imprimir!"});
        } else {
            EXPECT_EQ(form->VerificaProdutoComestivelNaoComestivel(), c.comestivel);
            EXPECT_TRUE(dialogs.Texts().isEmpty());
        }
    }
    // The guide layouts that depend on it keep the answer and take their page from it.
    configura("IMPRIME_GUIA_TRANSITO", "ex_impressao_guia_transito_g11");
    form->Show();
    form->rgTipoDocumento->SetItemIndex(Form::Guia);
    // 63 and 44 are the line counts the geometry test expects of the g11 guide for the answers 1
    // and 0.
    for (const auto& [codigo, linhas] : {std::pair{10001, 63}, std::pair{20001, 44}}) {
        produto(codigo);
        dialogs.Clear();
        EXPECT_FALSE(form->montaDocumento());   // the module has no routine of that name
        // The answer and the page size are in place although the call returned false, so a false
        // result does not mean the form was left untouched.
        EXPECT_EQ(form->layout_comestivel, codigo == 10001 ? 1 : 0);
        EXPECT_EQ(form->RDprint.Lines, linhas);
    }
}

// The configured guide layout selects the product query, even when the certificate is the kind
// being printed, as the second case shows. Blanks around the configured name do not matter.
TEST_F(Certificado, OneGuideLayoutReadsTheProductsWithTheirSifCodeForBothKinds)
{
    produto(10001);
    form->Show();
    const struct {
        const char* guia;
        int tipo;
        bool sif;
    } casos[] = {{"ex_impressao_guia_transito", Form::Certificado, false},
                 {"ex_impressao_guia_transito_g05", Form::Certificado, true},
                 {" ex_impressao_guia_transito_g05 ", Form::Guia, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guia);
        cria();
        form->Show();
        // Written after Show on purpose: the name is read when the document is put together, so a
        // change made while the form is open takes effect.
        configura("IMPRIME_GUIA_TRANSITO", c.guia);
        form->rgTipoDocumento->SetItemIndex(c.tipo);
        dialogs.Clear();
        // The result is ignored because the g05 guide need not have a routine; what counts here is
        // the query that has been opened.
        form->montaDocumento();
        ASSERT_TRUE(form->Q_Relatorio.Active());
        // FindField gives null for a column the query lacks, so the two columns tell which query
        // ran: one has the code with the SIF number after a slash, the other has the issue date.
        const data::Field* codigo = form->Q_Relatorio.FindField("CODIGO_PRODUTO_SIF");
        EXPECT_EQ(codigo != nullptr, c.sif);
        if (codigo) {
            EXPECT_EQ(codigo->AsString(), "10001/2345");
        }
        EXPECT_EQ(form->Q_Relatorio.FindField("DATA_EMISSAO") != nullptr, !c.sif);
        form->Hide();
    }
}

TEST_F(Certificado, TheProductQueryGroupsTheItemsAndNamesTheShipment)
{
    // A third item of the same description and unit adds to the first.
    exec("INSERT INTO NORVA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, DESCRICAO, UNIDADE, "
         "QUANTIDADE, PESO) VALUES (996103, :1, 'CAIXA DE PAPELAO ONDULADO 40X30', 'UN', 10, 4.2)",
         {data::Value(erp::kCertificadoNotaSaida)});
    form->Show();
    form->rgTipoDocumento->SetItemIndex(Form::Certificado);
    ASSERT_TRUE(form->montaDocumento());
    // A reference to the form's own query, which stays valid when montaDocumento runs again on the
    // same form.
    data::Query& q = form->Q_Relatorio;
    ASSERT_EQ(q.RecordCount(), 2);
    q.First();
    EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "CAIXA DE PAPELAO ONDULADO 40X30");
    EXPECT_EQ(q.FieldByName("NATUREZA_VOLUME").AsString(), "UN");
    // The first item has 250 units weighing 105 and the added one 10 weighing 4.2, so the joined
    // line shows 260 and 109.2.
    EXPECT_DOUBLE_EQ(q.FieldByName("QUANTIDADE").AsFloat(), 260);
    EXPECT_DOUBLE_EQ(q.FieldByName("PESO").AsFloat(), 109.2);
    EXPECT_EQ(q.FieldByName("NOTAS").AsString(), "501");
    EXPECT_EQ(q.FieldByName("REMETENTE").AsString(), "NORVA EMBALAGENS LTDA");
    EXPECT_EQ(q.FieldByName("CONSIGNATARIO").AsString(), "MERCADO BOA VISTA LTDA");
    EXPECT_EQ(q.FieldByName("ENDERECO_DESTINO").AsString(), "RUA BARAO DE JAGUARA, 1200");
    // The total matches the two grouped lines and is not the sum of the quantities, which would be
    // 296. The weight total is a true sum: 109.2 + 6.48 = 115.68.
    EXPECT_EQ(q.FieldByName("QUANTIDADE_TOTAL").AsInteger(), 2);
    EXPECT_DOUBLE_EQ(q.FieldByName("PESO_TOTAL").AsFloat(), 115.68);
    q.Next();
    EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "FITA ADESIVA TRANSPARENTE 48MM");
    // Items of a product: its certificate description and volume species.
    produto(10001);
    ASSERT_TRUE(form->montaDocumento());
    // Still two lines, although both now show the same description and volume: the grouping does
    // not go by these two shown texts alone.
    EXPECT_EQ(q.RecordCount(), 2);
    for (q.First(); !q.Eof(); q.Next()) {
        EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "CARNE BOVINA RESFRIADA");
        EXPECT_EQ(q.FieldByName("NATUREZA_VOLUME").AsString(), "CAIXAS");
    }
    // An invoice not yet issued has nothing to certify.
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET SITUACAO = 'D' WHERE SEQUENCIAL_NOTA_SAIDA = :1", {data::Value(erp::kCertificadoNotaSaida)});
    EXPECT_THROW(form->montaDocumento(), data::Abort);
}

namespace {

// One text of a totals block: the block, the billing method, the company-data flag, where
// and what.
struct Posicao {
    const char* bloco;
    // metodoC sets CALCULO_FATURAMENTO to METODO_C, and dados switches on
    // IMPRIME_DADOS_CERTIFICADO. Together they select which set of positions a block uses.
    bool metodoC, dados;
    // Counted from 1, as em() expects them.
    int linha, coluna;
    // May hold %dia, %ano or %embarque, which the test replaces by today's day, the year and the
    // place of shipment before comparing.
    const char* texto;
};

}  // namespace

// Each case sets the two switches, fills the form with fixed values, runs one block alone on an
// empty page and reads back one text. The product lines are not printed, so the totals they would
// add up are set by hand.
TEST_F(Certificado, EachTotalsBlockPutsItsTextsAtTheirLinesAndColumns)
{
    const QDate hoje = QDate::currentDate();
    const QString dia = hoje.toString("dd"), ano = hoje.toString("yyyy");
    // Keyed by the short names used in the table. "B" and "GB" are separate methods, though they
    // share their positions.
    const std::map<QString, std::function<void(Form&)>> blocos{
        {"A", [](Form& f) { f.ImprimeTotaisCertificadoSanitario(); }},
        {"B", [](Form& f) { f.ImprimeTotaisCertificadoSanitarioB(); }},
        {"GB", [](Form& f) { f.ImprimeTotaisGuiaTransitoB(); }},
        {"C", [](Form& f) { f.ImprimeTotaisGuiaTransitoC(); }},
        {"D", [](Form& f) { f.ImprimeTotaisGuiaTransitoD(); }},
        {"E", [](Form& f) { f.ImprimeTotaisGuiaTransitoE(); }},
    };
    // Leading blanks belong to the expected text, because numbers are right-aligned in a fixed
    // width: the weight "      1.234,500" fills the 15 columns from 66 to 80. The switches move
    // the same text: in block A the invoice number starts at column 24 with METODO_C and at 32
    // without it.
    const Posicao casos[] = {
        // Layout A
        {"A", true, false, 23, 24, "501"},
        {"A", true, false, 23, 44, "A "},
        {"A", true, false, 23, 66, "      1.234,500"},
        {"A", true, false, 23, 87, "    286,00"},
        {"A", true, false, 23, 103, "-18 GRAUS"},
        {"A", true, false, 26, 95, "NORVA EMBALAGENS LTDA"},
        {"A", true, false, 27, 99, "MERCADO BOA VISTA LTDA"},
        {"A", true, false, 29, 28, "FRIGORIFICO"},
        {"A", true, false, 30, 38, "14:35:00"},
        {"A", true, false, 30, 89, "L-778"},
        {"A", true, false, 31, 79, "02"},
        {"A", true, false, 34, 87, "%dia"},
        {"A", true, false, 34, 122, "%ano"},
        {"A", false, false, 23, 32, "501"},
        {"A", false, false, 23, 76, "      1.234,500"},
        {"A", false, false, 26, 95, "MERCADO BOA VISTA LTDA"},
        {"A", false, false, 29, 35, "FRIGORIFICO"},
        {"A", false, false, 31, 87, "02"},
        {"A", false, false, 34, 94, "%dia"},
        {"A", false, true, 28, 103, "NORVA EMBALAGENS LTDA"},
        {"A", false, true, 28, 47, "S.I.F. 2345"},
        {"A", false, true, 29, 39, "Rodoviario - FRIGORIFICO"},
        // Layout B, the certificate's and the guide's alike
        {"B", false, false, 38, 25, "501"},
        {"B", false, false, 38, 135, "-18 GRAUS"},
        {"B", false, false, 42, 103, "MERCADO BOA VISTA LTDA"},
        {"B", false, false, 43, 41, "NORVA EMBALAGENS - UNIDADE OESTE- S.I.F 2345"},
        {"B", false, false, 47, 99, "02"},
        {"B", false, false, 51, 114, "%dia"},
        {"B", false, false, 51, 151, "%ano"},
        {"B", false, true, 43, 41, "S.I.F. 2345"},
        {"GB", true, false, 38, 83, "A "},
        {"GB", true, false, 44, 33, "FRIGORIFICO"},
        {"GB", true, false, 46, 30, "L-778"},
        // Layout C
        {"C", true, false, 23, 25, "501"},
        {"C", true, false, 23, 92, "    286,00"},
        {"C", true, false, 24, 31, "%embarque"},
        {"C", true, false, 25, 98, "MERCADO BOA VISTA LTDA"},
        {"C", true, false, 27, 30, "FRIGORIFICO"},
        {"C", true, false, 29, 80, "02"},
        {"C", true, false, 32, 77, "%dia"},
        {"C", false, false, 23, 32, "501"},
        {"C", false, false, 27, 103, "MERCADO BOA VISTA LTDA"},
        {"C", false, false, 28, 35, "FRIGORIFICO"},
        {"C", false, false, 31, 87, "02"},
        {"C", false, false, 34, 135, "%ano"},
        {"C", false, true, 29, 39, "Rodoviario - FRIGORIFICO"},
        // Layout D
        {"D", true, false, 24, 55, "A "},
        {"D", true, false, 26, 87, "NORVA EMBALAGENS LTDA"},
        {"D", true, false, 30, 30, "14:35:00"},
        {"D", true, false, 31, 56, "02"},
        {"D", true, false, 34, 70, "%dia"},
        {"D", false, false, 24, 28, "A "},
        {"D", false, false, 27, 87, "MERCADO BOA VISTA LTDA"},
        {"D", false, false, 30, 50, "14:35:00"},
        {"D", false, false, 30, 87, "L-778"},
        {"D", false, false, 31, 60, "02"},
        {"D", false, false, 34, 120, "%ano"},
        // Layout E, whatever the method
        {"E", true, false, 24, 89, "    286,00"},
        {"E", false, false, 24, 89, "    286,00"},
        {"E", false, false, 28, 26, "NORVA EMBALAGENS LTDA S.I.F. 2345"},
        {"E", false, false, 28, 90, "MERCADO BOA VISTA LTDA"},
        {"E", false, false, 30, 27, "FRIGORIFICO"},
        {"E", false, false, 32, 78, "02"},
        {"E", false, false, 35, 73, "%dia"},
        {"E", false, true, 30, 39, "Rodoviario - FRIGORIFICO"},
    };
    form->Show();
    form->rgTipoDocumento->SetItemIndex(Form::Certificado);
    // Needed for the open Q_Relatorio, from which the place of shipment is read below.
    ASSERT_TRUE(form->montaDocumento());
    const QString embarque = form->Q_Relatorio.FieldByName("PONTO_EMBARQUE").AsString();
    ASSERT_FALSE(embarque.isEmpty());
    for (const Posicao& c : casos) {
        SCOPED_TRACE(std::string(c.bloco) + (c.metodoC ? " C " : " - ") + (c.dados ? "dados " : "") + std::to_string(c.linha) +
                     "/" + std::to_string(c.coluna));
        configura("CALCULO_FATURAMENTO", c.metodoC ? "METODO_C" : "METODO_A");
        exec("UPDATE NORVA_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = :1 WHERE CODIGO_EMPRESA = 5",
             {data::Value(c.dados ? 1 : 0)});
        // Open since Show, the query still holds the old flag; reopening it makes the update above
        // visible.
        form->Q_Verifica_Imprime_Dados.Close();
        form->Q_Verifica_Imprime_Dados.Open();
        form->edSerie->SetText("A");
        form->edGrau1->SetText("-18");
        form->edVias->SetValue(2);
        // Typed without seconds, the time is printed as 14:35:00; in the same way, 2 copies come
        // out as "02".
        form->VelmarDateTimeEdit3->SetText("14:35");
        form->edNumeroLacre->SetText("L-778");
        form->edMeioTransporte->SetText("FRIGORIFICO");
        form->Total_Peso = 1234.5;
        form->Total_Quantidade = 286;
        form->Consignatario_Ini = "MERCADO BOA VISTA LTDA";
        form->ImprimeDiversos = false;
        form->TextoPlanta = "NORVA EMBALAGENS LTDA";
        form->TextoInspecao = "S.I.F. 2345";
        form->Col = 0;
        // Empties the job, so page 0 holds the texts of this case's block and none from the case
        // before.
        form->RDprint.Clear();
        form->RDprint.Lines = 64;
        form->RDprint.Columns = 160;
        form->RDprint.CharsPerInch = 17;
        blocos.at(c.bloco)(*form);
        QString esperado = QString::fromLatin1(c.texto);
        // Replaced before the width is taken from the text: "%dia" has four characters, the day
        // only two.
        esperado.replace("%dia", dia).replace("%ano", ano).replace("%embarque", embarque);
        EXPECT_EQ(em(paginas(form->RDprint).at(0), c.linha, c.coluna, int(esperado.size())), esperado);
    }
    // The column offset moves every text, and "DIVERSOS" takes the consignee's place.
    configura("CALCULO_FATURAMENTO", "METODO_C");
    // The other fields, the page and the company-data flag, which is 1, remain as the last row of
    // the table left them. With an offset of 3 the invoice number moves from column 24 to 27 and
    // the number of copies from 79 to 82.
    form->Col = 3;
    form->ImprimeDiversos = true;
    form->RDprint.Clear();
    form->ImprimeTotaisCertificadoSanitario();
    const QStringList p = paginas(form->RDprint).at(0);
    EXPECT_EQ(em(p, 23, 27, 3), "501");
    EXPECT_EQ(em(p, 27, 92, 8), "DIVERSOS");
    EXPECT_EQ(em(p, 29, 99, 8), "DIVERSOS");
    EXPECT_EQ(em(p, 31, 82, 2), "02");
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(Certificado, TheModulesCertificatePrintsTheProductsAndItsTotals)
{
    form->Show();
    form->rgTipoDocumento->SetItemIndex(Form::Certificado);
    form->edMeioTransporte->SetText("CAMINHAO BAU");
    form->edPlaca->SetText("ABC1D23");
    form->Memo1->SetText("CARGA LACRADA\nNA ORIGEM");
    form->B_Imprime->Click();
    // Checked first, because an exception behind the button would show up here and not as a
    // failure of the click itself.
    ASSERT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    ASSERT_EQ(form->RDprint.PageCount(), 1);
    const QStringList p = paginas(form->RDprint).at(0);
    EXPECT_EQ(em(p, 10, 5, 31), "CAIXA DE PAPELAO ONDULADO 40X30");
    EXPECT_EQ(em(p, 10, 70, 2), "UN");
    EXPECT_EQ(em(p, 10, 95, 10), "    250,00");
    EXPECT_EQ(em(p, 10, 110, 15), "        105,000");
    EXPECT_EQ(em(p, 11, 5, 30), "FITA ADESIVA TRANSPARENTE 48MM");
    // The totals on layout A (no billing method C, no company data).
    EXPECT_EQ(em(p, 23, 32, 3), "501");
    EXPECT_EQ(em(p, 23, 60, 2), "A ");
    // The totals are the sums of the two product lines: 105 + 6.48 = 111.48 in weight and 250 + 36
    // = 286 in quantity.
    EXPECT_EQ(em(p, 23, 76, 15), "        111,480");
    EXPECT_EQ(em(p, 23, 97, 10), "    286,00");
    EXPECT_EQ(em(p, 26, 95, 22), "MERCADO BOA VISTA LTDA");
    EXPECT_EQ(em(p, 29, 35, 12), "CAMINHAO BAU");
    // The date line, the year whole at the far right.
    EXPECT_EQ(em(p, 34, 94, 2), QDate::currentDate().toString("dd"));
    EXPECT_EQ(em(p, 34, 135, 4), QDate::currentDate().toString("yyyy"));
    EXPECT_EQ(em(p, 37, 5, 14), "PLACA: ABC1D23");
    // The line break of the memo is printed as a blank, so the note stays on one line.
    EXPECT_EQ(em(p, 38, 5, 23), "CARGA LACRADA NA ORIGEM");
    // Both product lines go to the same consignee and destination, so the name is printed and not
    // "DIVERSOS".
    EXPECT_FALSE(form->ImprimeDiversos);
    EXPECT_DOUBLE_EQ(form->Total_Peso, 111.48);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "Certificado sanitário da nota 501 impresso.");
}

TEST_F(Certificado, ThePreviewShowsTheSameJob)
{
    int previas = 0;
    // Takes the place of the user at the preview: it counts the dialog and returns at once.
    dialogs.OnModal("F_Preview", [&](ui::Form&) { ++previas; });
    form->Show();
    form->rgTipoDocumento->SetItemIndex(Form::Guia);
    form->B_Visualiza->Click();
    EXPECT_EQ(previas, 1);
    // The preview lays the job out in the same RDprint that printing uses, so the product text can
    // be found in its bytes.
    EXPECT_TRUE(QString::fromLatin1(form->RDprint.RawBytes()).contains("CAIXA DE PAPELAO ONDULADO 40X30"));
    // A preview logs nothing, whereas a print ends with its "impresso." message.
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(Certificado, AnUnknownRoutineEndsWithTheErrorDialogAndPrintsNothing)
{
    // The first name has the form of a layout name but no routine; the second is only blanks,
    // which leaves an empty name once trimmed. Each kind of document has its own column and its
    // own message.
    const struct {
        const char* coluna;
        const char* rotina;
        int documento;
        const char* mensagem;
    } casos[] = {
        {"IMPRIME_CERTIFICADO_INSPECAO", "ex_impressao_certificado_sanitario_c04", Form::Certificado,
         "Não foi possível executar a impressão do(s) certificado(s) sanitário!"},
        {"IMPRIME_GUIA_TRANSITO", "   ", Form::Guia, "Não foi possível executar a impressão da(s) guia(s) de transito!"},
    };
    form->Show();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rotina);
        configura(c.coluna, c.rotina);
        form->rgTipoDocumento->SetItemIndex(c.documento);
        // Both cases use the same form, so the dialogs and the log of the first are cleared before
        // the second.
        dialogs.Clear();
        log.clear();
        form->B_Imprime->Click();
        EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(c.mensagem)});
        // Stops the test here if the log is shorter, since the second entry is read next; it is
        // the one that reports the failure.
        ASSERT_EQ(log.size(), 2);
        EXPECT_TRUE(log[1].contains("não impresso")) << log[1].toStdString();
        // Nothing was laid out for the queue.
        EXPECT_FALSE(QString::fromLatin1(form->RDprint.RawBytes()).contains("CAIXA DE PAPELAO"));
    }
    // The form deals with an unknown routine itself, through the dialog and the log; no exception
    // gets as far as the application's handler.
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}
