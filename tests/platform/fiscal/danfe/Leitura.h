#pragma once
// Reading back what the auxiliary documents print: bar codes through zbar, text through
// poppler's pdftotext.

#include "platform/fiscal/Certificado.h"
#include "platform/report/PageModel.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/PreviewHooks.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ReportViewer.h"

#include <QDialog>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>
#include "support/LeituraCodigos.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace danfe_test {

// Every symbol of the given kind zbar finds on the image.
inline QStringList decode(const QImage& image, zbar::zbar_symbol_type_t kind)
{
    return testsupport::decodificaCodigos(image, kind);
}

// The Code-128 and QR symbols in the top quarter of the page (the key's block of the A4
// documents), rendered at 300 dpi.
struct CodigosDoTopo {
    QStringList barras, qr;
};
inline CodigosDoTopo codigosDoTopo(const platform::report::Page& page, const platform::report::PageFormat& format)
{
    const QImage img = platform::report::renderPageImage(page, format, 300);
    const QImage topo = img.copy(0, 0, img.width(), img.height() / 4);
    return {decode(topo, zbar::ZBAR_CODE128), decode(topo, zbar::ZBAR_QRCODE)};
}

// A tool's standard output; empty when it fails.
inline QString runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// How many pictures the page draws.
inline long imagens(const platform::report::Page& p)
{
    return long(std::count_if(p.items.begin(), p.items.end(), [](const platform::report::DrawItem& i) {
        return std::holds_alternative<platform::report::ImageItem>(i);
    }));
}

// The texts that do not fit their box: more lines than its height holds, or a caption (the
// 4.8 pt of the labelled fields) broken over two lines. Empty when everything fits.
inline QStringList foraDaCaixa(const platform::report::Document& doc)
{
    QStringList r;
    for (std::size_t i = 0; i < doc.pages.size(); ++i)
        for (const auto& item : doc.pages[i].items) {
            const auto* t = std::get_if<platform::report::TextItem>(&item);
            if (!t || t->text().trimmed().isEmpty()) continue;
            const bool alto = double(t->lines.size()) * t->lineHeight > t->rect.height() + 0.05;
            const bool legendaQuebrada = t->font.pointSize < 5 && t->lines.size() > 1;
            if (alto || legendaQuebrada) r << QStringLiteral("page %1: %2").arg(i + 1).arg(t->text());
        }
    return r;
}

// Observations of n "OBS0001" words that ran over their box: in the PDF's text (pdftotext)
// every word once and in order; in the pages, the first saying that they go on, the last
// holding their end with its sheet number n/n, every box's text fitting, and the page where
// the documents' continuation (tituloDocumentos) ends taking the observations below them.
inline void verificarObservacoesContinuadas(const QString& textoPdf, const platform::report::Document& doc, int n,
                                            const QString& tituloDocumentos)
{
    static const QRegularExpression obs(QStringLiteral("OBS(\\d{4})"));
    QList<int> numeros;
    for (auto it = obs.globalMatch(textoPdf); it.hasNext();) numeros << it.next().captured(1).toInt();
    ASSERT_EQ(numeros.size(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(numeros[i], i + 1);
    ASSERT_GE(doc.pageCount(), 2);
    EXPECT_TRUE(foraDaCaixa(doc).isEmpty());
    EXPECT_TRUE(doc.pages.front().texts().contains(QStringLiteral("CONTINUA NA FOLHA SEGUINTE")));
    const QStringList ultima = doc.pages.back().texts();
    EXPECT_TRUE(ultima.contains(QStringLiteral("OBSERVAÇÕES (CONTINUAÇÃO)")));
    EXPECT_FALSE(ultima.contains(QStringLiteral("CONTINUA NA FOLHA SEGUINTE")));
    EXPECT_TRUE(ultima.contains(QStringLiteral("%1/%1").arg(doc.pageCount())));
    for (const platform::report::Page& p : doc.pages)
        if (p.texts().contains(tituloDocumentos)) EXPECT_TRUE(p.texts().contains(QStringLiteral("OBSERVAÇÕES (CONTINUAÇÃO)")));
}

// The message of the EFiscal the call raises; nothing when it raises none.
inline std::optional<QString> erroFiscal(const std::function<void()>& chamada)
{
    try {
        chamada();
    } catch (const platform::fiscal::EFiscal& e) {
        return e.message();
    }
    return std::nullopt;
}

// What the preview window of the call showed: its page count (-1: none shown) and title.
struct PreviewMostrado {
    int paginas = -1;
    QString titulo;
};

inline PreviewMostrado previewDe(const std::function<void()>& chamada)
{
    PreviewMostrado r;
    platform::report::PreviewHooks::showModal = [&](QDialog& d) {
        if (auto* janela = dynamic_cast<platform::report::PreviewWindow*>(&d)) r.paginas = janela->viewer()->pageCount();
        r.titulo = d.windowTitle();
        return int(QDialog::Accepted);
    };
    chamada();
    platform::report::PreviewHooks::restoreDefaults();
    return r;
}

}  // namespace danfe_test
