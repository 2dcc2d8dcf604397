// The invoice print layouts on the seeded demo database: the list and its detail, the
// designer opened on a stored layout, an element moved and resized with the mouse and saved
// into the layout's row (and read back the same), closing without changes, a layout without
// a description or with a damaged template, the VAT-withholding receipt offered to the
// designer and previewed through its layout, and the paper form set on the printer.

#include "erp/seed/Seed.h"
#include "erp/seed/SeedImpressaoFormulario.h"
#include "erp/seed/SeedRetencaoIva.h"
#include "support/ErpFixture.h"
#include "support/SeedTemplate.h"
#include "support/SessionRights.h"

#include "printing/U_LayoutNotaFiscal.h"
#include "printing/U_LayoutNotaFiscalDetalhe.h"

#include "platform/data/Errors.h"
#include "platform/report/LayoutDesigner.h"
#include "platform/report/PreviewHooks.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ReportViewer.h"
#include "platform/report/ReportError.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;
using printing::TF_LayoutNotaFiscal;
using printing::TF_LayoutNotaFiscalDetalhe;

// Shared setup for the tests below: a freshly seeded database, a scripted dialog layer and a
// record of the exceptions the application reports. A test calls abre() first, then posiciona() to
// choose a row, then noDesigner() to work on it; the last two use lista, which abre() sets.
class Layouts : public testsupport::ErpFixture {
protected:
    Layouts()
    {
        // Two invoices are seeded and the company is put in the session before a form exists, so
        // the forms open with both in place.
        erp::SeedOptions o;
        o.invoices = 2;
        testsupport::seedDemo(*conn, o);
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
        // Exceptions passed to this handler become text in erros, so a test can assert that none
        // came or check the wording of one that was expected.
        ui::application().OnException = [this](const std::exception& e) { erros << QString::fromUtf8(e.what()); };
    }
    // The body runs before the members are destroyed, so the form is freed while dialogs and scope
    // still exist. The handler captures this and has to be cleared before the fixture is gone.
    ~Layouts() override
    {
        if (lista) lista->Free();
        ui::application().OnException = nullptr;
    }

    // The form is created without an owner, and the destructor frees it through lista. Call this
    // once per test, since a second call would replace the only pointer to the first form.
    TF_LayoutNotaFiscal& abre()
    {
        lista = ui::CreateForm<TF_LayoutNotaFiscal>(nullptr);
        lista->Show();
        return *lista;
    }
    // Moves the list's dataset to the layout with this id, which is the row B_Altera then opens.
    // It returns void because the ASSERT_ macros need that. A row inserted by a test has to be
    // there before abre().
    void posiciona(int id)
    {
        ASSERT_TRUE(lista->MainTable.Locate(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), {data::Value(id)}));
    }
    // Reads the template straight from the table, not through the form's dataset, so a comparison
    // sees what was stored and not what a form still holds in memory.
    QByteArray gravado(int id)
    {
        return scalar("SELECT LAYOUT FROM NORVA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :1", {data::Value(id)}).toBytes();
    }
    // Alter the current layout, open its designer and run acao in it.
    void noDesigner(const std::function<void(TF_LayoutNotaFiscalDetalhe&, report::LayoutDesigner&)>& acao)
    {
        // Both handlers are registered before B_Altera is clicked, because that click runs the
        // whole chain: the detail opens modally, its B_AbrirArquivo opens the designer, and the
        // second handler runs inside it. The detail is then cancelled, so a template found in the
        // row afterwards was stored by the designer and not by confirming the detail.
        dialogs.OnModal("F_LayoutNotaFiscalDetalhe", [](ui::Form& f) {
            auto& d = static_cast<TF_LayoutNotaFiscalDetalhe&>(f);
            d.B_AbrirArquivo->Click();
            d.SetModalResult(ui::mrCancel);
        });
        dialogs.OnModal("RB_Designer", [&](ui::Form& janela) {
            // Counts the designers that opened. When none opens, acao is never called and its
            // expectations never run, so tests check this number to prove that they did.
            ++designers;
            auto* d = janela.findChild<report::LayoutDesigner*>();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(janela.Caption(), "Gerador de Relatórios");
            acao(*lista->F_LayoutNotaFiscalDetalhe, *d);
            // Leaves by the close button, which asks whether to save if the template was modified.
            // Answers to that question must be queued before noDesigner() is called, as it does
            // not return until the designer has closed.
            janela.findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
        });
        lista->B_Altera->Click();
    }

    // Declared before scope, which is built from a reference to it; members are destroyed in
    // reverse order, so the scope ends first.
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    TF_LayoutNotaFiscal* lista = nullptr;
    QStringList erros;
    int designers = 0;
};

// Drags with the left button from de to para, both in the widget's own pixel coordinates. What is
// dragged depends on the starting point: an element's centre moves it, its lower right corner
// resizes it, and a band's bottom edge changes the band's height.
void arrasta(QWidget* w, QPoint de, QPoint para)
{
    QTest::mousePress(w, Qt::LeftButton, {}, de);
    QTest::mouseMove(w, para);
    QTest::mouseRelease(w, Qt::LeftButton, {}, para);
}

}  // namespace

// The seed holds three layouts, so the new one is expected under id 4.
TEST_F(Layouts, TheListShowsTheLayoutsAndANewOneTakesTheNextNumber)
{
    abre();
    EXPECT_EQ(lista->Caption(), "Layout Nota Fiscal");
    EXPECT_EQ(lista->MainTable.RecordCount(), 3);
    EXPECT_FALSE(lista->B_Print->isVisibleTo(lista));
    dialogs.OnModal("F_LayoutNotaFiscalDetalhe", [](ui::Form& f) {
        auto& d = static_cast<TF_LayoutNotaFiscalDetalhe&>(f);
        // Typed in lower case on purpose: the stored description is expected in capitals, which
        // shows the conversion along with the insert.
        QTest::keyClicks(d.DBEditDescricao, "nf modelo 3");
        d.B_Grava->Click();
        d.SetModalResult(ui::mrOk);
    });
    lista->B_Novo->Click();
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT DESCRICAO FROM NORVA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 4").toString(), "NF MODELO 3");
}

TEST_F(Layouts, AnElementMovedAndResizedInTheDesignerIsSavedIntoTheLayoutAndReadsBackTheSame)
{
    abre();
    posiciona(erp::kLayoutFormularioGrafico);
    // Taken from the table before the designer opens, as the base for both the starting bands and
    // the expected geometry.
    const report::ReportTemplate antes = report::ReportTemplate::fromJson(gravado(erp::kLayoutFormularioGrafico));
    const QRectF numero = antes.bands[0].elements[1].geometry;   // NUMERO_DOCUMENTO at 140, 4
    report::ReportTemplate desenhado;
    dialogs.Answer(ui::mrYes);   // "Deseja salvar as alterações?"
    noDesigner([&](TF_LayoutNotaFiscalDetalhe& f, report::LayoutDesigner& d) {
        EXPECT_EQ(f.Pipelines.size(), 3u);
        // Checked before any drag, so a difference found later comes from the edits and not from
        // loading the template.
        EXPECT_EQ(d.layoutTemplate().bands, antes.bands);
        d.resize(1200, 800);
        d.show();
        // 3 pixels a millimetre: 12 mm left and 6 mm down, then 3 mm wider and 1 mm taller.
        const QRect r = d.elementRect(0, 1);
        arrasta(d.canvas(), r.center(), r.center() + QPoint(-36, 18));
        // The rectangle is read again because the first drag moved the element; the corner of the
        // old one would now miss it.
        const QRect r2 = d.elementRect(0, 1);
        // Two pixels inside the corner, so the press lands on the element where it can be resized.
        // The 9 by 3 pixel drag is then 3 mm by 1 mm.
        const QPoint canto = r2.bottomRight() - QPoint(2, 2);
        arrasta(d.canvas(), canto, canto + QPoint(9, 3));
        // Copied while the designer is still open, to compare with the template read back from the
        // row after it has closed.
        desenhado = d.layoutTemplate();
    });
    EXPECT_EQ(designers, 1);
    EXPECT_TRUE(dialogs.Texts().contains("Deseja salvar as alterações?")) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    const report::ReportTemplate depois = report::ReportTemplate::fromJson(gravado(erp::kLayoutFormularioGrafico));
    // From 140, 4 the field should end at 128, 10: 36 pixels left are 12 mm and 18 pixels down are
    // 6 mm. Position and size are checked together, so a resize that also shifted the element
    // would fail.
    EXPECT_EQ(depois.bands[0].elements[1].geometry, QRectF(numero.x() - 12, numero.y() + 6, numero.width() + 3, numero.height() + 1));
    EXPECT_EQ(depois, desenhado);
    EXPECT_EQ(depois.name, "NF MODELO 1 FORMULARIO 18X18");
    // Nothing else of the row changed.
    EXPECT_EQ(scalar("SELECT DESCRICAO FROM NORVA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 1").toString(),
              "NF MODELO 1 FORMULARIO 18X18");
}

// Edits bands and a font through the designer's own controls and expects the saved template to
// match. Indexes shift on the way: the new summary enters at 2, behind the detail band at 1, and
// drops to 1 once the detail band is removed, which gives the final order header, summary, items,
// footer.
TEST_F(Layouts, BandsAddedRemovedAndResizedAndAFontEditedAreSavedAndReadBack)
{
    abre();
    posiciona(erp::kLayoutFormularioGrafico);
    report::ReportTemplate desenhado;
    dialogs.Answer(ui::mrYes);   // "Deseja salvar as alterações?"
    noDesigner([&](TF_LayoutNotaFiscalDetalhe&, report::LayoutDesigner& d) {
        d.resize(1400, 900);
        d.show();
        ASSERT_EQ(d.layoutTemplate().bands.size(), 4u);   // cabecalho 52, detalhe 2, itens 5, rodape 24
        // A summary after the detail band, then 5 mm taller by its bottom edge (3 pixels a mm).
        d.select(1, -1);
        // Selecting with -1 as the element picks the band itself. The new band goes in right after
        // the selected one and becomes the selection, hence index 2.
        d.cbTipoBanda->setCurrentIndex(d.cbTipoBanda->findData(QStringLiteral("sumario")));
        d.btnNovaBanda->click();
        ASSERT_EQ(d.selectedBand(), 2);
        EXPECT_EQ(d.layoutTemplate().bands[2].kind, "sumario");
        EXPECT_EQ(d.layoutTemplate().bands[2].height, 10);
        const QRect banda = d.bandRect(2);
        // QRect::bottom() is the last row inside the rectangle, so one pixel more is the edge
        // between this band and the next. Dragging it 15 pixels adds 5 mm to the initial 10.
        const QPoint borda(banda.center().x(), banda.bottom() + 1);
        arrasta(d.canvas(), borda, borda + QPoint(0, 15));
        EXPECT_EQ(d.layoutTemplate().bands[2].height, 15);
        // The header by value, and never below what its elements take (42 + 5 mm).
        d.select(0, -1);
        d.spAlturaBanda->setValue(60);
        EXPECT_EQ(d.layoutTemplate().bands[0].height, 60);
        // Asks for less than the content needs: the lowest element ends at 47 mm, so the 5 is
        // raised to 47, which is also the height expected in the saved template.
        d.setBandHeight(0, 5);
        EXPECT_EQ(d.layoutTemplate().bands[0].height, 47);
        // The empty detail band goes.
        d.select(1, -1);
        d.btnExcluirBanda->click();
        // The sender's name: larger, not bold.
        d.select(0, 2);
        ASSERT_EQ(d.layoutTemplate().bands[0].elements[2].field, "NOME_EMITENTE");
        d.spTamanhoFonte->setValue(11);
        d.chkNegrito->setChecked(false);
        desenhado = d.layoutTemplate();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    const report::ReportTemplate depois = report::ReportTemplate::fromJson(gravado(erp::kLayoutFormularioGrafico));
    EXPECT_EQ(depois, desenhado);
    ASSERT_EQ(depois.bands.size(), 4u);
    // The expected result is written out here and not taken from desenhado, so an edit that went
    // wrong in the designer and was then saved faithfully would still be caught.
    const struct {
        const char* tipo;
        double altura;
    } bandas[] = {{"cabecalho", 47}, {"sumario", 15}, {"itens", 5}, {"rodape", 24}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(depois.bands[i].kind, bandas[i].tipo) << i;
        EXPECT_EQ(depois.bands[i].height, bandas[i].altura) << i;
    }
    EXPECT_EQ(depois.bands[0].elements[2].fontSize, 11);
    EXPECT_FALSE(depois.bands[0].elements[2].bold);
}

// Works on the designer alone, without a database or forms. It checks how a requested band height
// is rounded and limited, then how bands are added and removed.
TEST(LayoutDesigner, ABandsHeightFollowsTheGridWithinThePageAndItsElements)
{
    report::ReportTemplate texto;
    texto.device = report::ReportTemplate::Device::Text;
    texto.lines = 42;
    // Builds a header with a single label. The label's bottom edge, y plus height, is the least
    // height the band may take: 3 + 1 = 4 lines in the text layout and 4 + 5 = 9 mm in the graphic
    // one.
    const auto banda = [](double altura, const QRectF& g) {
        report::TemplateElement e;
        e.kind = "rotulo";
        e.geometry = g;
        e.text = "X";
        report::TemplateBand b;
        b.kind = "cabecalho";
        b.height = altura;
        b.elements.push_back(e);
        return b;
    };
    texto.bands = {banda(10, QRectF(1, 3, 5, 1))};
    report::ReportTemplate grafico;
    grafico.pageMm = QSizeF(180, 180);
    grafico.marginsMm = QMarginsF(6, 6, 6, 6);
    grafico.bands = {banda(20, QRectF(0, 4, 10, 5))};
    // Each layout is tried with a height off the grid, one too small and one too large. Text goes
    // by whole lines, 6.4 to 6, up to the page's 42. Graphic goes from 12.3 to 12.5, and 500 is
    // cut to 168, the 180 mm page less two 6 mm margins.
    const struct {
        const report::ReportTemplate* t;
        double pedida, altura;
    } casos[] = {
        {&texto, 6.4, 6}, {&texto, 2, 4}, {&texto, 99, 42},
        {&grafico, 12.3, 12.5}, {&grafico, 3, 9}, {&grafico, 500, 168},
    };
    for (const auto& c : casos) {
        // A new designer for each case keeps one case's height and modified flag out of the next.
        // All six results differ from the starting 10 or 20, so each case must end up modified.
        report::LayoutDesigner d;
        d.setTemplate(*c.t);
        d.setBandHeight(0, c.pedida);
        EXPECT_EQ(d.layoutTemplate().bands[0].height, c.altura) << c.pedida;
        EXPECT_EQ(d.isModified(), c.altura != c.t->bands[0].height);
    }
    // An items band added to a layout reads the first pipeline that is not the master one.
    report::LayoutDesigner d;
    grafico.masterPipeline = "RBpp_NotaFiscal";
    d.setTemplate(grafico);
    d.setPipelineFields({{"RBpp_ItemNota", {"DESCRICAO"}}, {"RBpp_NotaFiscal", {"NUMERO_DOCUMENTO"}}});
    d.addBand("itens");
    ASSERT_EQ(d.layoutTemplate().bands.size(), 2u);
    EXPECT_EQ(d.layoutTemplate().bands[1].pipeline, "RBpp_ItemNota");
    // An unknown kind of band is ignored and the count stays at two.
    d.addBand("outra");
    EXPECT_EQ(d.layoutTemplate().bands.size(), 2u);
    // Removing the header leaves the items band, which moves up to index 0.
    d.select(0, -1);
    d.removeSelectedBand();
    ASSERT_EQ(d.layoutTemplate().bands.size(), 1u);
    EXPECT_EQ(d.layoutTemplate().bands[0].kind, "itens");
}

// Two visits to the designer. The first changes nothing and must not raise the question; this is
// checked before the second visit because the dialog texts accumulate through the test. The second
// adds a text, answers No and expects the same bytes in the row.
TEST_F(Layouts, ClosingWithoutChangesAsksNothingAndNoKeepsTheStoredLayout)
{
    abre();
    posiciona(erp::kLayoutFormularioTexto);
    const QByteArray antes = gravado(erp::kLayoutFormularioTexto);
    noDesigner([](TF_LayoutNotaFiscalDetalhe&, report::LayoutDesigner&) {});
    EXPECT_FALSE(dialogs.Texts().contains("Deseja salvar as alterações?"));

    dialogs.Answer(ui::mrNo);
    noDesigner([](TF_LayoutNotaFiscalDetalhe&, report::LayoutDesigner& d) { d.btnTexto->click(); });
    EXPECT_TRUE(dialogs.Texts().contains("Deseja salvar as alterações?"));
    EXPECT_EQ(gravado(erp::kLayoutFormularioTexto), antes);
    // No queued answer is left over, so the question was really asked and took the No.
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// Without the right, both ways of saving are refused and the row keeps its bytes. The save button
// gives the first refusal. Closing asks the question, the Yes leads to the second refusal and the
// designer stays open. When noDesigner() closes it again, the No lets it go. That makes two
// refusals and two questions in all.
TEST_F(Layouts, SavingATemplateNeedsTheUpdateRight)
{
    // The rights are set before the form is opened.
    testsupport::setSessionRights(*conn, 0, 1, 0);
    abre();
    posiciona(erp::kLayoutFormularioTexto);
    const QByteArray antes = gravado(erp::kLayoutFormularioTexto);
    const QString negado = QStringLiteral("Usuário não possui permissão para alterar registros!");
    // Yes to the closing question, then No when it is asked again.
    dialogs.Answer(ui::mrYes);
    dialogs.Answer(ui::mrNo);
    noDesigner([&](TF_LayoutNotaFiscalDetalhe& f, report::LayoutDesigner& d) {
        d.btnTexto->click();
        ui::Form* janela = f.RB_Designer;
        janela->findChild<QPushButton*>(QStringLiteral("btnSalvar"))->click();
        EXPECT_EQ(dialogs.Texts().count(negado), 1) << dialogs.Texts().join('|').toStdString();
        // Refused on closing too: the designer stays open with its changes.
        janela->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
        // Lets pending events run first, so a close still waiting in the queue would show up in
        // the inModal() check.
        ui::application().ProcessMessages();
        EXPECT_EQ(dialogs.Texts().count(negado), 2) << dialogs.Texts().join('|').toStdString();
        EXPECT_TRUE(janela->inModal());
        EXPECT_TRUE(d.isModified());
    });
    EXPECT_EQ(designers, 1);
    EXPECT_EQ(dialogs.Texts().count(negado), 2) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(dialogs.Texts().count("Deseja salvar as alterações?"), 2) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(gravado(erp::kLayoutFormularioTexto), antes);
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// The row is inserted without a LAYOUT value and before abre(), so that the list can find it. The
// designer must then supply a starting template by itself, and saving it must fill the column.
TEST_F(Layouts, ALayoutNeverDesignedStartsEmptyWithTheNotesPipelines)
{
    exec("INSERT INTO NORVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) VALUES (7, 'NOVO')");
    abre();
    posiciona(7);
    dialogs.Answer(ui::mrYes);
    noDesigner([](TF_LayoutNotaFiscalDetalhe& f, report::LayoutDesigner& d) {
        EXPECT_EQ(d.layoutTemplate().masterPipeline, "RBpp_NotaFiscal");
        EXPECT_EQ(f.Pipelines.count("RBpp_ItemNota"), 1u);
        for (const report::TemplateBand& b : d.layoutTemplate().bands) EXPECT_TRUE(b.elements.empty());
        // No band was selected, and the new field still lands in the first one. It takes the first
        // field of the master pipeline, ID_NOTA_FISCAL, and the saved template takes its name from
        // the row's description.
        d.btnCampo->click();
    });
    const report::ReportTemplate t = report::ReportTemplate::fromJson(gravado(7));
    EXPECT_EQ(t.name, "NOVO");
    ASSERT_EQ(t.bands[0].elements.size(), 1u);
    EXPECT_EQ(t.bands[0].elements[0].field, "ID_NOTA_FISCAL");
}

TEST_F(Layouts, WithoutADescriptionOrWithADamagedTemplateTheDesignerDoesNotOpen)
{
    // The JSON itself is well formed, but the height is the text "40" and not a number. The reader
    // has to reject it and name the band, which it counts from 1.
    exec("INSERT INTO NORVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES (8, 'DANIFICADO', :1)",
         {data::Value(data::Blob{QByteArray(R"({"bandas": [{"tipo": "cabecalho", "altura": "40"}]})")})});
    abre();
    posiciona(8);
    // The action is empty because it is not expected to run; the designers count below confirms
    // that.
    noDesigner([](TF_LayoutNotaFiscalDetalhe&, report::LayoutDesigner&) {});
    EXPECT_EQ(designers, 0);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains("\"altura\" de banda 1 sem ser um número")) << erros[0].toStdString();

    // A handler of its own takes the place of noDesigner(), since the description has to be
    // emptied before the designer is asked for.
    dialogs.OnModal("F_LayoutNotaFiscalDetalhe", [](ui::Form& f) {
        auto& d = static_cast<TF_LayoutNotaFiscalDetalhe&>(f);
        d.DBEditDescricao->selectAll();
        QTest::keyClick(d.DBEditDescricao, Qt::Key_Backspace);
        d.B_AbrirArquivo->Click();
        d.SetModalResult(ui::mrCancel);
    });
    lista->B_Altera->Click();
    EXPECT_EQ(designers, 0);
    // Still only the template's error from before: a missing description is told to the user in a
    // dialog and not raised as an exception.
    EXPECT_EQ(erros.size(), 1) << erros.join('\n').toStdString();
    EXPECT_TRUE(dialogs.Texts().contains("É necessário preencher o campo Descrição! Por favor, verifique!"))
        << dialogs.Texts().join('|').toStdString();
}

TEST_F(Layouts, TheDesignerOffersTheWithholdingReceiptOfTheLayoutsCompany)
{
    abre();
    posiciona(erp::kLayoutComprovanteRetencao);
    noDesigner([](TF_LayoutNotaFiscalDetalhe& f, report::LayoutDesigner& d) {
        ASSERT_EQ(f.Pipelines.count("RBpp_Imprime_Comprovante_Retencao"), 1u);
        // The pipeline points at the form's own query, so the values checked on q below are those
        // the layout would print.
        EXPECT_EQ(f.Pipelines.at("RBpp_Imprime_Comprovante_Retencao"), &f.Q_Imprime_Comprovante_Retencao);
        data::Query& q = f.Q_Imprime_Comprovante_Retencao;
        ASSERT_EQ(q.RecordCount(), 1);
        const struct {
            const char* campo;
            const char* texto;
        } textos[] = {
            {"NUMERO_COMPROVANTE", "001-002-0000187"},
            {"NOME_FORNECEDOR", "DISTRIBUIDORA GUARANÍ S.A."},
            {"CNPJ_FORNECEDOR", "80010371-1"},
            {"TITULOS", "001-001-0004521/1, 001-001-0004521/2"},
            {"VALOR_EXTENSO", "cuatrocientos dos mil ciento cincuenta"},
            {"SIMBOLO_MOEDA", "G"},
        };
        for (const auto& c : textos) EXPECT_EQ(q.FieldByName(c.campo).AsString(), QString::fromUtf8(c.texto)) << c.campo;
        // The amounts agree with each other. At 5%, 2,572,500 contains 122,500 of tax, and 30% of
        // that is 36,750. At 10%, 13,398,000 contains 1,218,000, and 30% is 365,400. Together they
        // give 402,150, the sum spelled out in VALOR_EXTENSO.
        const struct {
            const char* campo;
            double valor;
        } numeros[] = {
            {"VALOR_OPERACAO_IVA_5", 2572500}, {"VALOR_OPERACAO_IVA_10", 13398000}, {"VALOR_RETIDO_IVA_5", 36750},
            {"VALOR_RETIDO_IVA_10", 365400},   {"VALOR_TOTAL_RETIDO", 402150},      {"PERCENTUAL_RETENCAO_IVA_5", 30},
            {"PERCENTUAL_RETENCAO_IVA_10", 30}, {"ID_LAYOUT_COMPROVANTE", erp::kLayoutComprovanteRetencao},
        };
        for (const auto& c : numeros) EXPECT_EQ(q.FieldByName(c.campo).AsFloat(), c.valor) << c.campo;
        EXPECT_EQ(q.FieldByName("DATA_COMPROVANTE").AsDate(), QDate(2026, 11, 20));
        EXPECT_EQ(q.FieldByName("DATA_PAGAMENTO_NOTA").AsDate(), QDate(2026, 11, 18));

        // The field box offers the three pipelines, the notes' first, and the receipt's fields.
        d.select(0, 2);
        ASSERT_EQ(d.layoutTemplate().bands[0].elements[2].field, "NUMERO_COMPROVANTE");
        QStringList fontes;
        for (int i = 0; i < d.cbFonte->count(); ++i) fontes << d.cbFonte->itemText(i);
        EXPECT_EQ(fontes, (QStringList{"RBpp_NotaFiscal", "RBpp_ItemNota", "RBpp_Imprime_Comprovante_Retencao"}));
        EXPECT_EQ(d.cbFonte->currentText(), "RBpp_Imprime_Comprovante_Retencao");
        // The field box follows the selected element's pipeline, so it must list exactly as many
        // fields as the receipt query has.
        EXPECT_EQ(d.cbCampo->count(), q.FieldCount());
        EXPECT_GE(d.cbCampo->findText("VALOR_EXTENSO"), 0);
    });
    EXPECT_EQ(designers, 1);

    // A note's layout is no company's receipt layout: the receipt is there, empty.
    posiciona(erp::kLayoutFormularioGrafico);
    noDesigner([](TF_LayoutNotaFiscalDetalhe& f, report::LayoutDesigner& d) {
        EXPECT_EQ(f.Pipelines.count("RBpp_Imprime_Comprovante_Retencao"), 1u);
        EXPECT_TRUE(f.Q_Imprime_Comprovante_Retencao.Active());
        EXPECT_TRUE(f.Q_Imprime_Comprovante_Retencao.IsEmpty());
        // A new items band still reads the note's items.
        d.select(0, -1);
        d.addBand(QStringLiteral("itens"));
        EXPECT_EQ(d.layoutTemplate().bands[1].pipeline, "RBpp_ItemNota");
        // Clears the modified flag that the added band set, so closing asks nothing; no answer is
        // queued for it.
        d.setModified(false);
    });
    EXPECT_EQ(designers, 2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// The designer's data is the latest note printed with the layout: never a cancelled one,
// nor one still in typing.
TEST_F(Layouts, TheDesignerShowsTheLatestNotePrintedWithTheLayout)
{
    // Only "A" makes a note eligible. With both at "A" the later one wins, with the later at "C"
    // the older one is shown, and with "C" and "D" the query stays empty.
    const struct {
        const char *impressa, *outra;  // situations of the printed note (the later) and the other
        double mostrada;               // -1: none
    } casos[] = {
        {"A", "D", erp::kNotaFormularioImpressa},
        {"A", "A", erp::kNotaFormularioImpressa},
        {"C", "A", erp::kNotaFormularioGrafico},
        {"C", "D", -1},
    };
    abre();
    // The list is opened once while the situations change in the table between rounds, so each
    // opening of the designer has to read the notes afresh.
    for (const auto& c : casos) {
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = :1 WHERE ID_NOTA_FISCAL = :2",
             {data::Value(QString::fromLatin1(c.impressa)), data::Value(erp::kNotaFormularioImpressa)});
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = :1 WHERE ID_NOTA_FISCAL = :2",
             {data::Value(QString::fromLatin1(c.outra)), data::Value(erp::kNotaFormularioGrafico)});
        posiciona(erp::kLayoutFormularioGrafico);
        noDesigner([&c](TF_LayoutNotaFiscalDetalhe& f, report::LayoutDesigner& d) {
            data::Query& q = f.Q_NotaFiscal;
            if (c.mostrada < 0) {
                EXPECT_TRUE(q.IsEmpty()) << c.impressa << c.outra;
            } else {
                ASSERT_EQ(q.RecordCount(), 1) << c.impressa << c.outra;
                EXPECT_EQ(q.FieldByName("ID_NOTA_FISCAL").AsFloat(), c.mostrada) << c.impressa << c.outra;
                EXPECT_EQ(q.FieldByName("SITUACAO").AsString(), "A");
                EXPECT_FALSE(f.Q_ItemNota.IsEmpty());
            }
            d.setModified(false);
        });
    }
    // One designer for each of the four cases, so the checks inside the callback ran every time.
    EXPECT_EQ(designers, 4);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(Layouts, TheReceiptsLayoutPreviewsTheReceiptAndAFieldBoundInTheDesigner)
{
    QStringList textos;
    // Takes the place of showing the preview, which would wait for a user. It collects the texts
    // of every page of the document and reports the dialog as accepted. Other dialogs may come
    // through the same hook, hence the cast.
    report::PreviewHooks::showModal = [&](QDialog& d) {
        if (auto* janela = dynamic_cast<report::PreviewWindow*>(&d))
            if (const report::Document* doc = janela->viewer()->document())
                for (const auto& pagina : doc->pages) textos << pagina.texts();
        return int(QDialog::Accepted);
    };
    // The hook outlives the test unless it is reset, and it refers to the local textos. A
    // destructor resets it even when an assertion returns early, and because restaura is declared
    // after textos it runs while the list still exists.
    struct Restaura {
        ~Restaura() { report::PreviewHooks::restoreDefaults(); }
    } restaura;
    abre();
    posiciona(erp::kLayoutComprovanteRetencao);
    noDesigner([&](TF_LayoutNotaFiscalDetalhe&, report::LayoutDesigner& d) {
        // A new field on the receipt's band reads the receipt, its first field by default.
        d.select(0, -1);
        d.btnCampo->click();
        const report::TemplateElement& novo = d.layoutTemplate().bands[0].elements.back();
        EXPECT_EQ(novo.pipeline, "RBpp_Imprime_Comprovante_Retencao");
        EXPECT_EQ(novo.field, "NUMERO_COMPROVANTE");
        // Previews the template as it stands in the designer, with the new field not yet saved.
        // The flag is then cleared, so the field is dropped on closing without a question.
        d.btnVisualizar->click();
        d.setModified(false);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    // Each text must appear exactly once, so a repeated band or receipt fails as well as a missing
    // one. The values are those of the receipt query in print form: 2572500 becomes 2.572.500 and
    // dates are written day/month/year.
    for (const char* t : {"COMPROBANTE DE RETENCIÓN - IVA", "DISTRIBUIDORA GUARANÍ S.A.", "80010371-1", "20/11/2026", "18/11/2026",
                          "001-001-0004521/1, 001-001-0004521/2", "2.572.500", "13.398.000", "36.750", "365.400", "402.150",
                          "cuatrocientos dos mil ciento cincuenta"})
        EXPECT_EQ(textos.count(QString::fromUtf8(t)), 1) << t << " in " << textos.join('|').toStdString();
    // The receipt's number printed by the layout and by the field just bound.
    EXPECT_EQ(textos.count("001-002-0000187"), 2) << textos.join('|').toStdString();
}

TEST_F(Layouts, TheCustomFormIsSetOnThePrinterAndItsNextJobPrintsOnIt)
{
    QTemporaryDir pasta;
    QPrinter impressora(QPrinter::HighResolution);
    // Printing to a PDF in a temporary folder needs no device, and the page size can be read back
    // from the file.
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(pasta.filePath("nota.pdf"));
    abre();
    lista->Printer = &impressora;
    // A "Custom" of another size is there already: redefined at 18 x 18 cm.
    lista->SetCustomForm("Custom", 10, 25);
    // The form's size is given in centimetres, width first: 10 by 25 becomes 100 by 250 mm.
    EXPECT_EQ(impressora.pageLayout().pageSize().size(QPageSize::Millimeter), QSizeF(100, 250));
    lista->SetCustomForm("Custom", 18, 18);
    const QPageLayout l = impressora.pageLayout();
    EXPECT_EQ(l.pageSize().size(QPageSize::Millimeter), QSizeF(180, 180));
    EXPECT_EQ(l.pageSize().name(), "Custom");
    // With no margins and full page on, the drawing area starts at the edge of the paper, so
    // positions on the form are measured from there.
    EXPECT_EQ(l.margins(QPageLayout::Millimeter), QMarginsF(0, 0, 0, 0));
    EXPECT_TRUE(impressora.fullPage());

    // The form stays known: back to A4 and then to "Custom" by its name.
    impressora.setPageSize(QPageSize(QPageSize::A4));
    lista->SetFormToPrinter("Custom");
    EXPECT_EQ(impressora.pageLayout().pageSize().size(QPageSize::Millimeter), QSizeF(180, 180));
    // A name that was never defined is an error and does not fall back to another size.
    EXPECT_THROW(lista->SetFormToPrinter("Outro"), report::ReportError);

    {
        // The inner block ends the painter before the file is opened below; the PDF is complete
        // only once painting has ended.
        QPainter p(&impressora);
        p.drawText(100, 100, "501");
    }
    QFile pdf(pasta.filePath("nota.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // 180 mm are 510 points.
    const QByteArray bytes = pdf.readAll();
    // 180 / 25.4 * 72 gives 510.24, which the page size holds as 510 whole points. Finding it in
    // the file proves that the job itself used the form and not just the printer's settings.
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 510.000000 510.000000]")) << bytes.mid(bytes.indexOf("MediaBox"), 60).toStdString();
}

// With nowhere to print, SetCustomForm returns quietly and leaves the page size as it was, while
// asking for the form by name still throws.
TEST_F(Layouts, WithoutAPrinterTheCustomFormDoesNothing)
{
    QPrinter semSaida(QPrinter::HighResolution);
    semSaida.setOutputFormat(QPrinter::PdfFormat);   // no file: nowhere to print
    const QSizeF antes = semSaida.pageLayout().pageSize().size(QPageSize::Millimeter);
    abre();
    lista->Printer = &semSaida;
    EXPECT_NO_THROW(lista->SetCustomForm("Custom", 18, 18));
    EXPECT_EQ(semSaida.pageLayout().pageSize().size(QPageSize::Millimeter), antes);
    EXPECT_THROW(lista->SetFormToPrinter("Custom"), report::ReportError);
}
