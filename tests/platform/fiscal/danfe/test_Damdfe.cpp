#include "Leitura.h"
#include "TransporteExemplo.h"

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/Damdfe.h"
#include "platform/fiscal/Danfe.h"
#include "platform/report/PageRenderer.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using namespace danfe_test;
namespace report = platform::report;

namespace {

const QString kQrCodeMDFe =
    QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=%1&tpAmb=1").arg(kChaveMDFe);

class DamdfeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(mdfeProc().isEmpty()) << "fixture mdfeProc.xml not found"; }
    QTemporaryDir dir;
    TspdMDFe mdfe;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(DamdfeTest, PdfHoldsKeyProtocolIssuerRoadModalTotalsAndDocumentsByTown)
{
    const QString pdf = path(kChaveMDFe + QStringLiteral(".pdf"));
    mdfe.ExportarMDFe(mdfeProc(), pdf);
    const QString texto =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                              QStringLiteral("-")})
            .simplified();
    ASSERT_FALSE(texto.isEmpty());
    for (const QString& esperado : {
             QStringLiteral("DAMDFE - Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"),
             FormatarChaveAcesso(kChaveMDFe), kProtocoloMDFe + QStringLiteral(" - 14/12/2026 09:06:12"), kTransportadora,
             QStringLiteral("CNPJ: 11.222.333/0001-81"), QStringLiteral("58 1 000.000.089 1/1 14/12/2026 09:05:40 SP MS"),
             QStringLiteral("MODAL RODOVIÁRIO DE CARGA"),
             // totals: CT-e, NF-e, MDF-e, weight, value
             QStringLiteral("1 2 0 28.410,7500 187.320,45"), QStringLiteral("PESO TOTAL (KG)"),
             // vehicles with their RNTRC, drivers, toll voucher, CIOT, route
             QStringLiteral("BRA2E19 SP 45678912"), QStringLiteral("RIO4F21 SP 45678912"),
             QStringLiteral("123.456.789-09 JOSE APARECIDO DA SILVA"), QStringLiteral("987.654.321-00 MARCOS VINICIUS PEREIRA"),
             QStringLiteral("VP2026-3310"), QStringLiteral("385,40"), QStringLiteral("123456789012"),
             QStringLiteral("SP > MG > MS"), QStringLiteral("APÓLICE APL-558877"),
             // additional data
             QStringLiteral("MOTORISTA COM EPI. CARGA LONADA."), QStringLiteral("LACRES: LC-00981"),
             QStringLiteral("AJUSTE SINIEF 21/10."),
             // the keys under their unloading town
             QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO: CAMPO GRANDE (5002704) CT-e ") + FormatarChaveAcesso(kChaveCTe) +
                 QStringLiteral(" NF-e ") + FormatarChaveAcesso(kNFesDoCTe[0]),
             QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO: DOURADOS (5003702) NF-e ") + FormatarChaveAcesso(kNFeDourados)})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("SEM VALOR FISCAL")));

    QString homologacao = mdfeProc();
    homologacao.replace(QStringLiteral("<tpAmb>1</tpAmb>\n        <tpEmit>"), QStringLiteral("<tpAmb>2</tpAmb>\n        <tpEmit>"));
    EXPECT_TRUE(MontarDamdfe(homologacao, {}).pages.front().texts().contains(
        QStringLiteral("MDF-E EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")));
}

TEST_F(DamdfeTest, BarCodeDecodesToTheKeyAndQrCodeToQrCodMDFe)
{
    const report::Document doc = MontarDamdfe(mdfeProc(), {});
    ASSERT_EQ(doc.pageCount(), 1);
    const QImage img = report::renderPageImage(doc.pages.front(), doc.format, 300);
    const QImage topo = img.copy(0, 0, img.width(), img.height() / 4);
    const QStringList barras = decode(topo, zbar::ZBAR_CODE128);
    ASSERT_EQ(barras.size(), 1);
    EXPECT_EQ(barras.front(), kChaveMDFe);
    const QStringList qr = decode(topo, zbar::ZBAR_QRCODE);
    ASSERT_EQ(qr.size(), 1);
    EXPECT_EQ(qr.front(), kQrCodeMDFe);
}

TEST_F(DamdfeTest, KeysThatDoNotFitContinueOnFurtherPagesUnderTheirTown)
{
    const int porMunicipio = 80;
    const report::Document doc = MontarDamdfe(mdfeComNFes(porMunicipio), {});
    ASSERT_GE(doc.pageCount(), 2);
    QStringList linhas;
    for (const report::Page& p : doc.pages)
        for (const QString& t : p.texts())
            if (t.startsWith(QStringLiteral("NF-e ")) || t.startsWith(QStringLiteral("CT-e ")) ||
                t.startsWith(QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO")))
                linhas << t;
    // Every key once, in order, the towns' headings before their own keys.
    const int douradosEm = int(linhas.indexOf(QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO: DOURADOS (5003702)")));
    ASSERT_GT(douradosEm, 0);
    int k = 0;
    for (int i = 1; i <= 2 * porMunicipio; ++i) {
        const QString chave = QStringLiteral("NF-e  ") + FormatarChaveAcesso(chaveNumero(i));
        const int em = int(linhas.indexOf(chave));
        ASSERT_GE(em, 0) << i;
        EXPECT_EQ(linhas.count(chave), 1) << i;
        EXPECT_GT(em, k) << i;
        EXPECT_EQ(em > douradosEm, i > porMunicipio) << i;
        k = em;
    }
    const QStringList ultima = doc.pages.back().texts();
    EXPECT_TRUE(ultima.contains(QStringLiteral("%1/%1").arg(doc.pageCount())));
    EXPECT_TRUE(ultima.contains(QStringLiteral("DOCUMENTOS VINCULADOS (CONTINUAÇÃO)")));
    // A continuation page names its town before its first key.
    for (std::size_t i = 1; i < doc.pages.size(); ++i) {
        QString primeira;
        for (const QString& t : doc.pages[i].texts())
            if (t.startsWith(QStringLiteral("NF-e ")) || t.startsWith(QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO"))) {
                primeira = t;
                break;
            }
        EXPECT_TRUE(primeira.startsWith(QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO"))) << i << " " << primeira.toStdString();
    }
    EXPECT_TRUE(ultima.contains(FormatarChaveAcesso(kChaveMDFe)));
}

TEST_F(DamdfeTest, LogoIsDrawnAndRefusalsNameTheirCause)
{
    EXPECT_EQ(imagens(MontarDamdfe(mdfeProc(), {}).pages.front()), 0);
    QImage logo(90, 60, QImage::Format_RGB32);
    logo.fill(Qt::darkRed);
    ASSERT_TRUE(logo.save(path(QStringLiteral("logo.png"))));
    mdfe.DAMDFESettings.LogotipoEmitente = path(QStringLiteral("logo.png"));
    EXPECT_EQ(imagens(MontarDamdfe(mdfeProc(), mdfe.DAMDFESettings).pages.front()), 1);
    mdfe.DAMDFESettings.LogotipoEmitente.clear();

    QString semProt = mdfeProc();
    semProt.replace(QRegularExpression(QStringLiteral("<protMDFe.*</protMDFe>"), QRegularExpression::DotMatchesEverythingOption),
                    QString());
    QString rejeitado = mdfeProc();
    rejeitado.replace(QStringLiteral("<cStat>100</cStat>"), QStringLiteral("<cStat>150</cStat>"));
    QString outraChave = mdfeProc();
    outraChave.replace(QStringLiteral("<chMDFe>") + kChaveMDFe,
                       QStringLiteral("<chMDFe>35261211222333000181580010000000991876543210"));
    QString semQr = mdfeProc();
    semQr.replace(QRegularExpression(QStringLiteral("<infMDFeSupl>.*</infMDFeSupl>"),
                                     QRegularExpression::DotMatchesEverythingOption),
                  QString());
    const struct { const char* caso; QString xml; const char* mensagem; } casos[] = {
        {"no protocol", semProt, "protocolo de autorização (protMDFe)"},
        {"status other than 100", rejeitado, "O MDF-e não está autorizado (150"},
        {"protocol of another MDF-e", outraChave, "não é deste MDF-e"},
        {"no QR code", semQr, "qrCodMDFe"},
        {"not XML", QStringLiteral("mdfeProc"), "O XML do MDF-e não pôde ser lido"},
        {"a CT-e", cteProc(), "mdfeProc"},
    };
    for (const auto& c : casos) {
        const QString pdf = path(QStringLiteral("r.pdf"));
        const auto erro = erroFiscal([&] { mdfe.ExportarMDFe(c.xml, pdf); });
        ASSERT_TRUE(erro.has_value()) << c.caso;
        EXPECT_TRUE(erro->contains(QString::fromUtf8(c.mensagem))) << c.caso << ": " << erro->toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.caso;
    }
}

TEST_F(DamdfeTest, PrintAndExportFailuresReachTheCallerAndPreviewShowsThePages)
{
    const auto erro = erroFiscal([&] { mdfe.ImprimirMDFe(mdfeProc(), {}, QStringLiteral("Impressora-Inexistente-MDFe")); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_TRUE(erro->contains(QStringLiteral("Impressora-Inexistente-MDFe"))) << erro->toStdString();
    EXPECT_THROW(mdfe.ExportarMDFe(mdfeProc(), path(QStringLiteral("sem/pasta/m.pdf"))), EFiscal);
    EXPECT_THROW(mdfe.ExportarMDFe(mdfeProc(), QStringLiteral(" ")), EFiscal);

    const PreviewMostrado preview = previewDe([&] { mdfe.VisualizarMDFe(mdfeProc()); });
    EXPECT_EQ(preview.paginas, 1);
    EXPECT_TRUE(preview.titulo.contains(kChaveMDFe));
}

}  // namespace
