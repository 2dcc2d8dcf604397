/*
 * Renders sample NFC-e notes and reads the result back as a user or scanner would. One test
 * exports PDFs and searches what pdftotext and pdfinfo print about them; another builds the
 * document in memory with MontarDanfce, paints its page and decodes the QR code from the image.
 * The last checks that failures arrive as EFiscal with a message that names the cause. The tests
 * share no state: what each needs it creates for itself.
 */
#include "Leitura.h"
#include "NFCeProcExemplo.h"

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/Danfce.h"
#include "platform/fiscal/Danfe.h"
#include "platform/report/PageRenderer.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using namespace danfe_test;
namespace report = platform::report;

namespace {

TEST(Danfce, RollOf80mmWithKeyProtocolItemsPaymentsAndConsumer)
{
    QTemporaryDir dir;
    TspdNFCe nfce;
    const QString pdf = dir.filePath(kChaveNFCe + QStringLiteral(".pdf"));
    nfce.ExportarDanfce(QStringLiteral("1"), nfceProc(), pdf, 1, QStringLiteral("Danfce/retrato.rtm"));
    // -layout keeps a label and its amount on one output line, and simplified() then shrinks the
    // gap between them to one space, so that phrases such as "TROCO R$ 10,00" can be matched
    // whole.
    const QString texto = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                               QStringLiteral("-")}).simplified();
    ASSERT_FALSE(texto.isEmpty());
    for (const QString& esperado :
         {FormatarChaveAcesso(kChaveNFCe), QStringLiteral("Protocolo de Autorização: ") + kProtocoloNFCe,
          QStringLiteral("SAL MINERAL BOVINOS CORTE 30KG"), QStringLiteral("LUVA LATEX PALMA LONGA PCT 10"),
          QStringLiteral("2,000 SC x 98,50 = 197,00"), QStringLiteral("VALOR A PAGAR R$ 240,00"),
          QStringLiteral("Pagamento Instantâneo (PIX) 200,00"), QStringLiteral("TROCO R$ 10,00"),
          QStringLiteral("CONSUMIDOR - CPF 123.456.789-09 MARIA APARECIDA DOS SANTOS"),
          QStringLiteral("NFC-e nº 000.000.077 Série 1 11/12/2026 09:15:30"),
          QStringLiteral("www.nfce.fazenda.sp.gov.br/consulta")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // One page 80 mm (226.77 pt, rounded by Qt) wide.
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    // 80 / 25.4 * 72 = 226.77, so the pattern takes 226 or 227 with optional decimals. The height
    // after the x is left open.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+22[67](\\.\\d+)? x")))) << info.toStdString();

    const QString anonimo = dir.filePath(QStringLiteral("anonimo.pdf"));
    nfce.ExportarDanfce(QStringLiteral("1"), nfceProc(true, {}), anonimo, 1, {});
    EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {anonimo, QStringLiteral("-")})
                    .contains(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")));
}

TEST(Danfce, QrCodeDecodesToTheConsultationAddressOfTheNote)
{
    const report::Document doc = MontarDanfce(nfceProc(), {});
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_DOUBLE_EQ(doc.format.sizeMm.width(), 80);
    const QImage img = report::renderPageImage(doc.pages.front(), doc.format, 300);
    const QStringList codes = decode(img, zbar::ZBAR_QRCODE);
    // Has to stop the test here when nothing was decoded, because front() on an empty list is
    // undefined.
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.front(), kQrCodeNFCe);
}

TEST(Danfce, NoteWithoutQrCodeOrPrinterFailureIsAnError)
{
    QTemporaryDir dir;
    TspdNFCe nfce;
    const QString pdf = dir.filePath(QStringLiteral("semqr.pdf"));
    try {
        nfce.ExportarDanfce(QStringLiteral("1"), nfceProc(false), pdf, 1, {});
        // ADD_FAILURE records the failure and goes on, so the file check and the printer case
        // below still run.
        ADD_FAILURE() << "no error";
    } catch (const EFiscal& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("QR Code"))) << e.what();
    }
    // The refusal must leave no file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(pdf));
    try {
        nfce.ImprimirDanfce(QStringLiteral("1"), nfceProc(), QStringLiteral("Termica-Inexistente"));
        ADD_FAILURE() << "no error";
    } catch (const EFiscal& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Termica-Inexistente"))) << e.what();
    }
}

}  // namespace
