#include "Leitura.h"
#include "TransporteExemplo.h"

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/Dacte.h"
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

QString textoPdf(const QString& pdf, int pagina = 0)
{
    QStringList args;
    if (pagina > 0) args << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l") << QString::number(pagina);
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdf << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args).simplified();
}

// The text that follows a caption on the page (the value of a labelled field or box).
QString depoisDe(const report::Page& page, const QString& rotulo)
{
    const QStringList t = page.texts();
    const qsizetype i = t.indexOf(rotulo);
    return i >= 0 && i + 1 < t.size() ? t[i + 1] : QString();
}

class DacteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(cteProc().isEmpty()) << "fixture cteProc.xml not found"; }
    QTemporaryDir dir;
    TspdCTe cte;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(DacteTest, PdfHoldsKeyProtocolPartiesCargoServiceAndTaxes)
{
    const QString pdf = path(kChaveCTe + QStringLiteral(".pdf"));
    cte.ExportarDACTEParaPDF(cteProc(), {}, 1, pdf);
    const QString texto = textoPdf(pdf);
    ASSERT_FALSE(texto.isEmpty());
    for (const QString& esperado : {
             QStringLiteral("DACTE"), FormatarChaveAcesso(kChaveCTe), kProtocoloCTe + QStringLiteral(" - 14/12/2026 08:21:02"),
             kTransportadora, QStringLiteral("11.222.333/0001-81"), QStringLiteral("RODOVIÁRIO"), QStringLiteral("000.004.567"),
             QStringLiteral("14/12/2026 08:20:15"),
             QStringLiteral("6352 - PRESTACAO DE SERVICO DE TRANSPORTE A ESTABELECIMENTO INDUSTRIAL"),
             QStringLiteral("RIBEIRAO PRETO - SP"), QStringLiteral("CAMPO GRANDE - MS"),
             // the five parties
             QStringLiteral("NUTRIFORTE RACOES E SUPLEMENTOS S/A"), QStringLiteral("FRIGORIFICO VALE DO APORE S/A"),
             QStringLiteral("ARMAZENS GERAIS MOGIANA LTDA"), QStringLiteral("ENTREPOSTO LOGISTICO SAO GABRIEL LTDA"),
             QStringLiteral("TOMADOR DO SERVIÇO - OUTROS"), QStringLiteral("COOPERATIVA DOS PECUARISTAS DO PANTANAL"),
             QStringLiteral("98.765.432/0001-10"), QStringLiteral("(67) 3321-4400"),
             // cargo
             QStringLiteral("RACAO BOVINA ENGORDA"), QStringLiteral("SACARIA 40KG"), QStringLiteral("132.450,80"),
             QStringLiteral("PESO BRUTO (KG)"), QStringLiteral("27.350,5000"), QStringLiteral("SACOS (UNIDADE)"),
             QStringLiteral("680,0000"),
             // service components and totals, ICMS
             QStringLiteral("4.850,00"), QStringLiteral("00 - TRIBUTAÇÃO NORMAL DO ICMS"), QStringLiteral("582,00"),
             QStringLiteral("12,00"),
             // documents carried, observations, modal, fisco
             kNFesDoCTe[0], kNFesDoCTe[1], QStringLiteral("1/4321"), QStringLiteral("ENTREGA AGENDADA COM O SR. ANTONIO."),
             QStringLiteral("PEDIDO: OC 77120"), QStringLiteral("RNTRC DA EMPRESA 45678912"),
             QStringLiteral("ICMS DEVIDO A UF DE INICIO DA PRESTACAO."), QStringLiteral("1/1")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("SEM VALOR FISCAL")));
    // Each service component with its value beside it.
    const report::Document doc = MontarDacte(cteProc(), {});
    for (const auto& [nome, valor] : {std::pair{"FRETE PESO", "4.200,00"}, {"PEDAGIO", "385,40"}, {"GRIS", "264,60"}})
        EXPECT_EQ(depoisDe(doc.pages.front(), QString::fromLatin1(nome)), QString::fromLatin1(valor)) << nome;

    QString homologacao = cteProc();
    homologacao.replace(QStringLiteral("<tpAmb>1</tpAmb>\n        <tpCTe>"), QStringLiteral("<tpAmb>2</tpAmb>\n        <tpCTe>"));
    const QString teste = path(QStringLiteral("homologacao.pdf"));
    cte.ExportarDACTEParaPDF(homologacao, {}, 1, teste);
    EXPECT_TRUE(textoPdf(teste).contains(QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")));
}

TEST_F(DacteTest, BarCodeDecodesToTheKeyAndQrCodeToTheConsultationAddress)
{
    const report::Document doc = MontarDacte(cteProc(), {});
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.format.orientation(), report::Orientation::Portrait);
    const QImage img = report::renderPageImage(doc.pages.front(), doc.format, 300);
    const QImage topo = img.copy(0, 0, img.width(), img.height() / 4);
    const QStringList barras = decode(topo, zbar::ZBAR_CODE128);
    ASSERT_EQ(barras.size(), 1);
    EXPECT_EQ(barras.front(), kChaveCTe);
    const QStringList qr = decode(topo, zbar::ZBAR_QRCODE);
    ASSERT_EQ(qr.size(), 1);
    EXPECT_EQ(qr.front(), QStringLiteral("https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?chCTe=%1&tpAmb=1").arg(kChaveCTe));
}

TEST_F(DacteTest, TakerOfToma3IsThePartyItNames)
{
    const struct { const char* toma; const char* papel; const char* nome; } casos[] = {
        {"0", "REMETENTE", "NUTRIFORTE RACOES E SUPLEMENTOS S/A"},
        {"1", "EXPEDIDOR", "ARMAZENS GERAIS MOGIANA LTDA"},
        {"2", "RECEBEDOR", "ENTREPOSTO LOGISTICO SAO GABRIEL LTDA"},
        {"3", "DESTINATÁRIO", "FRIGORIFICO VALE DO APORE S/A"},
    };
    for (const auto& c : casos) {
        QString xml = cteProc();
        xml.replace(QRegularExpression(QStringLiteral("<toma4>.*</toma4>"), QRegularExpression::DotMatchesEverythingOption),
                    QStringLiteral("<toma3><toma>%1</toma></toma3>").arg(QString::fromLatin1(c.toma)));
        const report::Document doc = MontarDacte(xml, {});
        const QString rotulo = QStringLiteral("TOMADOR DO SERVIÇO - ") + QString::fromUtf8(c.papel);
        EXPECT_EQ(depoisDe(doc.pages.front(), rotulo), QString::fromUtf8(c.nome)) << c.toma;
        EXPECT_FALSE(doc.pages.front().texts().contains(QStringLiteral("COOPERATIVA DOS PECUARISTAS DO PANTANAL"))) << c.toma;
    }
}

TEST_F(DacteTest, DocumentsThatDoNotFitContinueOnFurtherPagesInOrder)
{
    const int n = 120;
    const report::Document doc = MontarDacte(cteComNFes(n), {});
    ASSERT_GE(doc.pageCount(), 2);
    QStringList chaves;
    for (const report::Page& p : doc.pages)
        for (const QString& t : p.texts())
            if (t.startsWith(QStringLiteral("3526129876543200011055001"))) chaves << t;
    ASSERT_EQ(chaves.size(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(chaves[i], chaveNumero(i + 1)) << i;
    const QStringList ultima = doc.pages.back().texts();
    EXPECT_TRUE(ultima.contains(QStringLiteral("%1/%1").arg(doc.pageCount())));
    EXPECT_TRUE(ultima.contains(QStringLiteral("DOCUMENTOS ORIGINÁRIOS (CONTINUAÇÃO)")));
    EXPECT_TRUE(ultima.contains(FormatarChaveAcesso(kChaveCTe)));
}

TEST_F(DacteTest, LogoOfThePrintSettingsIsDrawnAndAMissingOneIsAnError)
{
    EXPECT_EQ(imagens(MontarDacte(cteProc(), {}).pages.front()), 0);
    QImage logo(80, 80, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(path(QStringLiteral("logo.png"))));
    cte.DacteSettings.LogotipoEmitente = path(QStringLiteral("logo.png"));
    EXPECT_EQ(imagens(MontarDacte(cteProc(), cte.DacteSettings).pages.front()), 1);

    cte.DacteSettings.LogotipoEmitente = path(QStringLiteral("sem-logo.png"));
    const auto erro = erroFiscal([&] { cte.ExportarDACTEParaPDF(cteProc(), {}, 1, path(QStringLiteral("x.pdf"))); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_TRUE(erro->contains(QStringLiteral("sem-logo.png"))) << erro->toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.pdf"))));
}

TEST_F(DacteTest, XmlOfACteNotAuthorisedIsRefusedWithItsReason)
{
    QString semProt = cteProc();
    semProt.replace(QRegularExpression(QStringLiteral("<protCTe.*</protCTe>"), QRegularExpression::DotMatchesEverythingOption),
                    QString());
    QString denegado = cteProc();
    denegado.replace(QStringLiteral("<cStat>100</cStat>"), QStringLiteral("<cStat>110</cStat>"));
    QString outraChave = cteProc();
    outraChave.replace(QStringLiteral("<chCTe>") + kChaveCTe,
                       QStringLiteral("<chCTe>35261211222333000181570010000099991123456780"));
    QString chaveCurta = cteProc();
    chaveCurta.replace(QStringLiteral("<chCTe>") + kChaveCTe, QStringLiteral("<chCTe>3526"));
    const struct { const char* caso; QString xml; const char* mensagem; } casos[] = {
        {"no protocol", semProt, "protocolo de autorização (protCTe)"},
        {"denied", denegado, "O CT-e não está autorizado (110"},
        {"protocol of another CT-e", outraChave, "não é deste CT-e"},
        {"bad key", chaveCurta, "Chave de acesso inválida"},
        {"not XML", QStringLiteral("<cteProc><CTe>"), "O XML do CT-e não pôde ser lido"},
        {"an NF-e", QStringLiteral("<nfeProc/>"), "cteProc"},
    };
    for (const auto& c : casos) {
        const QString pdf = path(QStringLiteral("r.pdf"));
        const auto erro = erroFiscal([&] { cte.ExportarDACTEParaPDF(c.xml, {}, 1, pdf); });
        ASSERT_TRUE(erro.has_value()) << c.caso;
        EXPECT_TRUE(erro->contains(QString::fromUtf8(c.mensagem))) << c.caso << ": " << erro->toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.caso;
    }
    QString foraDePrazo = cteProc();
    foraDePrazo.replace(QStringLiteral("<cStat>100</cStat>"), QStringLiteral("<cStat>150</cStat>"));
    EXPECT_EQ(MontarDacte(foraDePrazo, {}).pageCount(), 1);
}

TEST_F(DacteTest, PrintAndExportFailuresReachTheCallerAndPreviewShowsThePages)
{
    const auto erro = erroFiscal([&] { cte.ImprimirDACTE(cteProc(), {}, QStringLiteral("Impressora-Inexistente-CTe")); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_TRUE(erro->contains(QStringLiteral("Impressora-Inexistente-CTe"))) << erro->toStdString();
    EXPECT_THROW(cte.ExportarDACTEParaPDF(cteProc(), {}, 1, path(QStringLiteral("sem/pasta/d.pdf"))), EFiscal);
    EXPECT_THROW(cte.ExportarDACTEParaPDF(cteProc(), {}, 2, path(QStringLiteral("d.pdf"))), EFiscal);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("d.pdf"))));

    const PreviewMostrado preview = previewDe([&] { cte.VisualizarDACTE(cteComNFes(120)); });
    EXPECT_GE(preview.paginas, 2);
    EXPECT_TRUE(preview.titulo.contains(kChaveCTe));
}

}  // namespace
