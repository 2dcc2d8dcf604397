// The layout designer: the mouse moves an element by its body and resizes it by its corner,
// snapped to the template's grid and kept inside its band; elements added from the toolbar;
// the value boxes edit the same element; the preview gets the template as it stands.

#include "platform/report/LayoutDesigner.h"
#include "platform/report/ReportTemplate.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace platform::report;

namespace {

ReportTemplate grafico()
{
    return ReportTemplate::fromJson(R"({"nome": "NF", "principal": "RBpp_NotaFiscal",
      "pagina": {"largura": 180, "altura": 180, "margens": [6, 6, 6, 6]},
      "bandas": [
        {"tipo": "cabecalho", "altura": 40, "elementos": [
          {"tipo": "campo", "x": 10, "y": 5, "largura": 30, "altura": 5, "campo": "NUMERO_DOCUMENTO"}]},
        {"tipo": "itens", "altura": 6, "pipeline": "RBpp_ItemNota", "elementos": []}]})");
}

ReportTemplate texto()
{
    return ReportTemplate::fromJson(R"({"dispositivo": "texto", "principal": "RBpp_NotaFiscal",
      "texto": {"linhas": 42, "colunas": 80},
      "bandas": [{"tipo": "cabecalho", "altura": 10, "elementos": [
          {"tipo": "rotulo", "x": 5, "y": 2, "largura": 10, "texto": "X"}]}]})");
}

void arrasta(QWidget* w, QPoint de, QPoint para)
{
    QTest::mousePress(w, Qt::LeftButton, {}, de);
    QTest::mouseMove(w, (de + para) / 2);
    QTest::mouseMove(w, para);
    QTest::mouseRelease(w, Qt::LeftButton, {}, para);
}

}  // namespace

TEST(LayoutDesigner, DraggingAnElementsBodyMovesItAndItsCornerResizesIt)
{
    LayoutDesigner d;
    d.setTemplate(grafico());
    d.resize(1000, 700);
    d.show();
    int mudancas = 0;
    QObject::connect(&d, &LayoutDesigner::changed, [&] { ++mudancas; });

    // 3 pixels a millimetre: 30 px right and 15 px down are 10 and 5 mm.
    const QRect r = d.elementRect(0, 0);
    arrasta(d.canvas(), r.center(), r.center() + QPoint(30, 15));
    EXPECT_EQ(d.layoutTemplate().bands[0].elements[0].geometry, QRectF(20, 10, 30, 5));
    EXPECT_TRUE(d.isModified());
    EXPECT_GT(mudancas, 0);
    EXPECT_EQ(d.spX->value(), 20);

    const QRect r2 = d.elementRect(0, 0);
    arrasta(d.canvas(), r2.bottomRight() - QPoint(2, 2), r2.bottomRight() - QPoint(2, 2) + QPoint(-15, 6));
    EXPECT_EQ(d.layoutTemplate().bands[0].elements[0].geometry, QRectF(20, 10, 25, 7));

    // Past the band's bottom and the page's right edge it stops at them (168 mm of width).
    const QRect r3 = d.elementRect(0, 0);
    arrasta(d.canvas(), r3.center(), r3.center() + QPoint(900, 600));
    EXPECT_EQ(d.layoutTemplate().bands[0].elements[0].geometry, QRectF(143, 33, 25, 7));

    // Through the template's own text, as the layout is stored.
    const ReportTemplate lido = ReportTemplate::fromJson(d.layoutTemplate().toJson());
    EXPECT_EQ(lido.bands[0].elements[0].geometry, QRectF(143, 33, 25, 7));
}

TEST(LayoutDesigner, ATextLayoutMovesByWholeColumnsAndLines)
{
    LayoutDesigner d;
    d.setTemplate(texto());
    d.resize(1000, 500);
    d.show();
    // 8 pixels a column, 16 a line: 21 px and 20 px round to 3 columns and 1 line.
    const QRect r = d.elementRect(0, 0);
    arrasta(d.canvas(), r.center(), r.center() + QPoint(21, 20));
    EXPECT_EQ(d.layoutTemplate().bands[0].elements[0].geometry, QRectF(8, 3, 10, 0));
    // Column 1 is the leftmost one.
    const QRect r2 = d.elementRect(0, 0);
    arrasta(d.canvas(), r2.center(), r2.center() - QPoint(400, 0));
    EXPECT_EQ(d.layoutTemplate().bands[0].elements[0].geometry.x(), 1);
}

TEST(LayoutDesigner, TheToolbarAddsAndRemovesElementsAndTheBoxesEditThem)
{
    LayoutDesigner d;
    d.setPipelineFields({{"RBpp_ItemNota", {"DESCRICAO", "QUANTIDADE"}}, {"RBpp_NotaFiscal", {"NUMERO_DOCUMENTO", "NOME_DEST"}}});
    d.setTemplate(grafico());
    d.resize(1000, 700);
    d.show();
    // A click on the item band's empty space chooses it; the field goes there, on its pipeline.
    const QRect banda = d.elementRect(0, 0);
    QTest::mouseClick(d.canvas(), Qt::LeftButton, {}, QPoint(banda.left() + 2, 40 * 3 + 18 + 18 + 6));
    ASSERT_EQ(d.selectedBand(), 1);
    d.btnCampo->click();
    ASSERT_EQ(d.layoutTemplate().bands[1].elements.size(), 1u);
    TemplateElement e = d.layoutTemplate().bands[1].elements[0];
    EXPECT_EQ(e.kind, "campo");
    EXPECT_EQ(e.pipeline, "RBpp_ItemNota");
    EXPECT_EQ(e.field, "DESCRICAO");
    d.cbCampo->setCurrentText("QUANTIDADE");
    d.edFormato->setText("#,0.000");
    emit d.edFormato->textEdited("#,0.000");
    d.spLargura->setValue(22);
    e = d.layoutTemplate().bands[1].elements[0];
    EXPECT_EQ(e.field, "QUANTIDADE");
    EXPECT_EQ(e.format, "#,0.000");
    EXPECT_EQ(e.geometry.width(), 22);

    d.btnTexto->click();
    d.btnLinha->click();
    ASSERT_EQ(d.layoutTemplate().bands[1].elements.size(), 3u);
    EXPECT_EQ(d.layoutTemplate().bands[1].elements[1].kind, "rotulo");
    EXPECT_EQ(d.layoutTemplate().bands[1].elements[2].kind, "linha");
    d.btnExcluir->click();
    EXPECT_EQ(d.layoutTemplate().bands[1].elements.size(), 2u);

    std::vector<ReportTemplate> vistos;
    d.OnPreview = [&](const ReportTemplate& t) { vistos.push_back(t); };
    d.btnVisualizar->click();
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0], d.layoutTemplate());
}
