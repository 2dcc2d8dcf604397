// The certificate and transit-guide print: the routine the configuration names, looked up by
// name (an unknown one ends with the error dialog and prints nothing), the page of each
// routine name, and where the module's certificate puts each text on the matrix grid.

#include "erp/seed/Seed.h"
#include "erp/seed/SeedImpressaoFormulario.h"
#include "support/ErpFixture.h"
#include "support/SeedTemplate.h"

#include "printing/U_Rel_Nota_Avulsa_Certificado_Rotinas.h"
#include "printing/U_Rel_Nota_Avulsa_Certificado_Sanitario.h"

#include "platform/data/Query.h"
#include "platform/report/TextPrinter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;
using printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao;

// The printer's pages as plain lines: the Epson sequences taken out, so that column n of a
// line at the base pitch is character n.
std::vector<QStringList> paginas(const report::TextPrinter& tp)
{
    QByteArray raw = tp.RawBytes();
    const report::TextPrinterModel m = tp.Model;
    for (int i = raw.indexOf(m.pageLength); i >= 0; i = raw.indexOf(m.pageLength)) raw.remove(i, m.pageLength.size() + 1);
    for (const QByteArray& s : {m.init, m.lineSpacing6, m.lineSpacing8, m.pitch10, m.pitch12, m.pitch17, m.pitch20, m.boldOn,
                                m.boldOff, m.expandedOn, m.expandedOff, m.condensedOn, m.condensedOff})
        if (!s.isEmpty()) raw.replace(s, "");
    std::vector<QStringList> p;
    for (const QByteArray& pagina : raw.split('\f')) p.push_back(QString::fromLatin1(pagina).split(QStringLiteral("\r\n")));
    return p;
}

// The text at line l, column c (both from 1).
QString em(const QStringList& pagina, int l, int c, int largura)
{
    return pagina.value(l - 1).mid(c - 1, largura);
}

class Certificado : public testsupport::ErpFixture {
protected:
    Certificado()
    {
        erp::SeedOptions o;
        o.invoices = 2;
        testsupport::seedDemo(*conn, o);
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
        ui::application().OnException = [this](const std::exception& e) { erros << QString::fromUtf8(e.what()); };
        selecao.SQL.Add("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id");
        selecao.ParamByName("id").SetAsFloat(erp::kNotaFormularioGrafico);
        selecao.Open();
        form = ui::CreateForm<TF_Rel_Nota_Avulsa_Certificado_Inspecao>(
            nullptr, selecao, [this](const QString& t, ui::Color) { log << t; }, QStringLiteral("matricial"));
        // A queue program that takes the job and prints nowhere.
        form->ProgramaImpressao = QStringLiteral("true");
    }
    ~Certificado() override
    {
        form->Free();
        ui::application().OnException = nullptr;
    }
    void configura(const char* coluna, const char* rotina)
    {
        exec(std::string("UPDATE NORVA.CONFIG_NORVA SET ") + coluna + " = :1", {data::Value(rotina)});
    }

    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    data::Query selecao{QStringLiteral("Data_Base")};
    TF_Rel_Nota_Avulsa_Certificado_Inspecao* form = nullptr;
    QStringList erros, log;
};

}  // namespace

TEST(RotinasCertificado, ARoutineIsFoundByItsTrimmedNameOnly)
{
    EXPECT_NE(printing::ProcuraRotinaImpressao("  ex_impressao_guia_transito "), nullptr);
    EXPECT_NE(printing::ProcuraRotinaImpressao("ex_impressao_certificado_sanitario"), nullptr);
    EXPECT_NE(printing::ProcuraRotinaImpressao("ex_impressao_guia_transito"),
              printing::ProcuraRotinaImpressao("ex_impressao_certificado_sanitario"));
    for (const char* nome : {"", "EX_IMPRESSAO_GUIA_TRANSITO", "ex_impressao_guia_transito_g01", "ex_impressao_certificado"})
        EXPECT_EQ(printing::ProcuraRotinaImpressao(nome), nullptr) << nome;
}

TEST(RotinasCertificado, EachRoutineNamePrintsOnItsPage)
{
    struct Pagina {
        int linhas, colunas, lpi, cpi;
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
        t.Lines = 66;
        t.Columns = 80;
        int perguntas = 0;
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
        printing::AplicaGeometriaCertificado(c.rotina, t);
        EXPECT_EQ(pagina(t), c.certificado);
    }
}

TEST_F(Certificado, TheConfiguredCertificatePutsEachTextAtItsLineAndColumn)
{
    ASSERT_TRUE(form->montaDocumento());
    ASSERT_EQ(form->RDprint.PageCount(), 1);
    const QStringList p = paginas(form->RDprint).at(0);
    EXPECT_EQ(em(p, 1, 1, 21), "NORVA EMBALAGENS LTDA");
    EXPECT_EQ(em(p, 5, 1, 33), "CERTIFICADO DE INSPECAO SANITARIA");
    EXPECT_EQ(em(p, 7, 1, 24), "Nota Fiscal: 501   Serie");
    EXPECT_EQ(em(p, 10, 1, 48), "Destinatario: COMERCIAL DE EMBALAGENS OESTE LTDA");
    EXPECT_EQ(em(p, 13, 16, 9), "Descricao");
    // The items from line 14: code, description, unit, quantity ending at column 80.
    EXPECT_EQ(em(p, 14, 1, 7), "CX-4030");
    EXPECT_EQ(em(p, 14, 16, 31), "CAIXA DE PAPELAO ONDULADO 40X30");
    EXPECT_EQ(em(p, 14, 58, 2), "UN");
    EXPECT_EQ(em(p, 14, 71, 10), "   250,000");
    EXPECT_EQ(em(p, 15, 1, 5), "FT-48");
    EXPECT_EQ(em(p, 15, 71, 10), "    36,000");
    EXPECT_EQ(em(p, 17, 50, 6), "Total:");
    EXPECT_EQ(em(p, 17, 71, 10), "   286,000");
    EXPECT_EQ(em(p, 65, 41, 11), "Responsavel");
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(Certificado, TheGuidePrintsThroughItsOwnRoutine)
{
    form->rgDocumento->SetItemIndex(TF_Rel_Nota_Avulsa_Certificado_Inspecao::Guia);
    ASSERT_TRUE(form->montaDocumento());
    EXPECT_EQ(em(paginas(form->RDprint).at(0), 5, 1, 16), "GUIA DE TRANSITO");
    // Another name for the certificate leaves the guide's routine as it is.
    configura("IMPRIME_CERTIFICADO_INSPECAO", "ex_impressao_certificado_sanitario_c01");
    ASSERT_TRUE(form->montaDocumento());
}

TEST_F(Certificado, AnUnknownRoutineEndsWithTheErrorDialogAndPrintsNothing)
{
    const struct {
        const char* coluna;
        const char* rotina;
        int documento;
        const char* mensagem;
    } casos[] = {
        {"IMPRIME_CERTIFICADO_INSPECAO", "ex_impressao_certificado_sanitario_c04", TF_Rel_Nota_Avulsa_Certificado_Inspecao::Certificado,
         "Não foi possível executar a impressão do(s) certificado(s) sanitário!"},
        {"IMPRIME_GUIA_TRANSITO", "   ", TF_Rel_Nota_Avulsa_Certificado_Inspecao::Guia,
         "Não foi possível executar a impressão da(s) guia(s) de transito!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rotina);
        configura(c.coluna, c.rotina);
        form->rgDocumento->SetItemIndex(c.documento);
        dialogs.Clear();
        log.clear();
        form->btnImprimir->Click();
        EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(form->ModalResult(), ui::mrNone);
        ASSERT_EQ(log.size(), 2);
        EXPECT_TRUE(log[1].contains("não impresso")) << log[1].toStdString();
        // Nothing was laid out for the queue.
        EXPECT_FALSE(QString::fromLatin1(form->RDprint.RawBytes()).contains("NORVA EMBALAGENS"));
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}
