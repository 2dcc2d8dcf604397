// Reports kept as data: the JSON text read and written back, a text template placed on the
// matrix grid over two pipelines (items running onto a second page with their header and
// footer again), and the errors of a template that names what is not there.

#include "ReportTestSupport.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportTemplate.h"

#include <gtest/gtest.h>

using namespace platform::report;
namespace data = platform::data;

namespace {

// The graphic test at the end edits this text by exact match, so the spacing, the widths 10 and 8,
// and "dispositivo" standing right before "principal" are part of what it relies on.
const char* const kTexto = R"({
  "nome": "NF", "dispositivo": "texto", "principal": "RBpp_NotaFiscal",
  "texto": {"linhas": 10, "colunas": 40, "cpi": 10, "lpi": 6},
  "bandas": [
    {"tipo": "cabecalho", "altura": 2, "elementos": [
      {"tipo": "campo", "x": 30, "y": 0, "largura": 10, "campo": "NUMERO", "formato": "000000", "alinhamento": "direita"},
      {"tipo": "rotulo", "x": 1, "y": 1, "largura": 5, "texto": "ITENS"}]},
    {"tipo": "itens", "altura": 1, "pipeline": "RBpp_ItemNota", "elementos": [
      {"tipo": "campo", "x": 1, "y": 0, "largura": 8, "campo": "DESCRICAO"},
      {"tipo": "campo", "x": 30, "y": 0, "largura": 10, "campo": "VALOR", "formato": "#,0.00", "alinhamento": "direita"}]},
    {"tipo": "rodape", "altura": 2, "elementos": [
      {"tipo": "pagina", "x": 1, "y": 1, "largura": 3},
      {"tipo": "campo", "x": 30, "y": 1, "largura": 10, "campo": "TOTAL", "formato": "#,0.00", "alinhamento": "direita"}]}
  ]})";

// The note (NUMERO, TOTAL) and its items (the test table's NOME and VALOR).
struct Dados {
    // Declared before the queries it makes, so it is destroyed after them.
    report_test::ReportDb db;
    std::unique_ptr<data::Query> nota, itens;
    explicit Dados(int quantos)
    {
        // The value carries the item's number, so 6.000,00 on a page means the sixth item is
        // there.
        for (int i = 1; i <= quantos; ++i) db.addItem("G", i, QStringLiteral("ITEM NUMERO %1").arg(i), i * 1000.0);
        // The literals ride on a select that returns a row just when the table holds an item with
        // CODIGO 1, so the note is empty without one.
        nota = db.query("SELECT 501 NUMERO, 1234.5 TOTAL FROM ITENS WHERE CODIGO = 1");
        itens = db.query("SELECT NOME DESCRICAO, VALOR FROM ITENS ORDER BY CODIGO");
    }
    // The names have to match the ones kTexto uses. The pointers are borrowed from the two
    // members, so this object must outlive whatever reads through the result.
    Pipelines pipelines() { return {{QStringLiteral("RBpp_NotaFiscal"), nota.get()}, {QStringLiteral("RBpp_ItemNota"), itens.get()}}; }
};

// Renders the whole document on each call and takes the texts of page n, counted from 0.
QStringList pagina(const TextPrinter& tp, int n)
{
    const Document d = tp.ToDocument();
    return d.pages.at(std::size_t(n)).texts();
}

}  // namespace

TEST(ReportTemplate, ATemplateReadsBackAsItWasWritten)
{
    const ReportTemplate t = ReportTemplate::fromJson(kTexto);
    EXPECT_EQ(t.device, ReportTemplate::Device::Text);
    ASSERT_EQ(t.bands.size(), 3u);
    EXPECT_EQ(t.bands[1].elements[1].format, "#,0.00");
    // The objects are compared, not the text, so the writer is free to order and indent the JSON
    // differently from kTexto.
    EXPECT_EQ(ReportTemplate::fromJson(t.toJson()), t);
}

TEST(ReportTemplate, WhatIsWrittenCarriesTheFormatVersionAndEveryValueComesBack)
{
    ReportTemplate t;
    t.name = "NF MODELO 2";
    t.masterPipeline = "RBpp_NotaFiscal";
    t.pageMm = {180, 180};
    t.marginsMm = {6, 7, 8, 9};
    TemplateBand b;
    b.kind = "itens";
    b.height = 4.5;
    b.pipeline = "RBpp_ItemNota";
    TemplateElement e;
    e.kind = "campo";
    e.geometry = {12.5, 1, 30, 4};
    e.pipeline = "RBpp_ItemNota";
    e.field = "DESCRICAO";
    e.format = "#,0.00";
    e.fontSize = 7.5;
    e.bold = true;
    e.align = "direita";
    b.elements = {e};
    // This element sets just its kind and geometry, so the members left at their defaults must
    // also survive the trip.
    TemplateElement l;
    l.kind = "linha";
    l.geometry = {0, 0, 168, 0};
    b.elements.push_back(l);
    t.bands = {b};
    const QByteArray json = t.toJson();
    // The match includes the space after the colon, so compact output would fail here. The value
    // matters too: an element's mask uses the same key, but there it is a string such as "#,0.00".
    EXPECT_TRUE(json.contains("\"formato\": 1")) << json.toStdString();
    EXPECT_EQ(ReportTemplate::fromJson(json), t);
    // Comparing the text as well shows that writing is stable: reading a layout and saving it
    // again changes no byte.
    EXPECT_EQ(ReportTemplate::fromJson(json).toJson(), json);
}

// Each case must fail in fromJson alone, with no pipelines at hand. The fragments check that the
// message says where the trouble is, counting bands and elements from 1: an "x" of -3 in the first
// element of the second band is reported as "elemento 1 da banda 2".
TEST(ReportTemplate, ADamagedStoredLayoutIsRefusedSayingWhy)
{
    const struct {
        QByteArray json;
        const char* mensagem;
    } casos[] = {
        {"", "vazio"},
        {"[1, 2]", "não pôde ser lido"},
        {R"({"formato": 2})", "versão 2 do formato"},
        {R"({"formato": "1"})", "\"formato\" de layout sem ser um número"},
        {R"({"bandas": {"tipo": "cabecalho"}})", "\"bandas\" de layout sem ser uma lista"},
        {R"({"bandas": ["cabecalho"]})", "a banda 1 sem ser um objeto"},
        {R"({"bandas": [{"tipo": "cabecalho", "altura": "12"}]})", "\"altura\" de banda 1 sem ser um número"},
        {R"({"bandas": [{"tipo": "detalhe"}, {"tipo": "rodape", "elementos": [{"tipo": "rotulo", "x": -3}]}]})",
         "\"x\" de elemento 1 da banda 2 negativo"},
        {R"({"bandas": [{"tipo": "detalhe", "elementos": [{"tipo": "rotulo", "texto": 12}]}]})", "\"texto\" de elemento 1"},
        {R"({"bandas": [{"tipo": "detalhe", "elementos": [{"tipo": "rotulo", "negrito": "sim"}]}]})", "negrito"},
        {R"({"pagina": {"margens": [1, 2, 3]}})", "quatro valores"},
        {R"({"texto": 80})", "texto sem ser um objeto"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.json.toStdString());
        try {
            ReportTemplate::fromJson(c.json);
            // ADD_FAILURE records the miss and lets the loop go on; FAIL would return and leave
            // the remaining cases untried.
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensagem))) << e.message().toStdString();
        }
    }
}

TEST(ReportTemplate, TextItemsRunOntoANewPageWithTheirHeaderAndFooter)
{
    // 10 lines: header 2, footer 2 from line 9: six item lines a page.
    Dados d(8);
    TextPrinter tp;
    fillTextPrinter(ReportTemplate::fromJson(kTexto), d.pipelines(), tp);
    // Eight items at six a page put items 1 to 6 on the first page and 7 and 8 on the second.
    ASSERT_EQ(tp.PageCount(), 2);
    const QString raw = QString::fromLatin1(tp.RawBytes());
    // 501 under the mask 000000 is six characters, and right alignment in 10 columns puts four
    // spaces before it. The amounts below have eight characters, hence two spaces.
    EXPECT_TRUE(raw.contains("    000501")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("ITEM NUM")) << raw.toStdString();
    EXPECT_FALSE(raw.contains("ITEM NUMERO")) << raw.toStdString();   // cut to its 8 columns
    EXPECT_TRUE(raw.contains("  6.000,00")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("  1.234,50")) << raw.toStdString();
    // The raw stream holds both pages in one run of bytes, so which page an item fell on has to be
    // checked on the rendered pages.
    const QStringList p1 = pagina(tp, 0), p2 = pagina(tp, 1);
    EXPECT_TRUE(p1.join('|').contains("6.000,00"));
    EXPECT_FALSE(p1.join('|').contains("7.000,00"));
    EXPECT_TRUE(p2.join('|').contains("7.000,00"));
    EXPECT_TRUE(p2.join('|').contains("000501"));   // the header again
    EXPECT_TRUE(p2.join('|').contains("1.234,50"));  // and the footer
}

TEST(ReportTemplate, WhatIsNotThereIsNamed)
{
    Dados d(1);
    const struct {
        QByteArray json;
        const char* mensagem;
    } casos[] = {
        {"{", "não pôde ser lido"},
        {R"({"dispositivo": "fax"})", "Dispositivo"},
        {R"({"bandas": [{"tipo": "lateral"}]})", "Banda"},
        {R"({"dispositivo": "texto", "principal": "RBpp_NotaFiscal", "bandas": [{"tipo": "cabecalho", "altura": 1,
             "elementos": [{"tipo": "campo", "campo": "PESO"}]}]})", "PESO"},
        {R"({"dispositivo": "texto", "principal": "RBpp_Outra", "bandas": [{"tipo": "cabecalho", "altura": 1,
             "elementos": [{"tipo": "campo", "campo": "NUMERO"}]}]})", "RBpp_Outra"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.json.toStdString());
        try {
            TextPrinter tp;
            fillTextPrinter(ReportTemplate::fromJson(c.json), d.pipelines(), tp);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensagem))) << e.message().toStdString();
        }
    }
}

TEST(ReportTemplate, AGraphicTemplateReadsEachFieldFromItsPipeline)
{
    Dados d(3);
    QByteArray json = kTexto;
    // Matching up to "principal" changes the device alone; the "texto" keys elsewhere in the
    // layout stay as they are.
    json.replace("\"texto\", \"principal\"", "\"relatorio\", \"principal\"");
    // Millimetres now: room for the texts.
    json.replace("\"largura\": 10", "\"largura\": 40").replace("\"largura\": 8", "\"largura\": 60");
    const ReportTemplate t = ReportTemplate::fromJson(json);
    // A replace that finds nothing leaves the text unchanged without complaint, so this stops the
    // test if the switch of device did not happen.
    ASSERT_EQ(t.device, ReportTemplate::Device::Report);
    std::unique_ptr<Report> r = buildReport(t, d.pipelines());
    const Document doc = r->Generate();
    ASSERT_FALSE(doc.isEmpty());
    const QString textos = doc.pages[0].texts().join('|');
    EXPECT_TRUE(textos.contains("000501")) << textos.toStdString();
    // The third and last item, which shows the items were read through to the end.
    EXPECT_TRUE(textos.contains("3.000,00")) << textos.toStdString();
    EXPECT_TRUE(textos.contains("1.234,50")) << textos.toStdString();
}
