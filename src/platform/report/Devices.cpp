#include "Devices.h"

#include "PageRenderer.h"
#include "ReportError.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform::report {

namespace {

QPageLayout layoutFor(const PageFormat& f) {
    // The paper as it goes into the machine (short side first), turned by the orientation,
    // so that the device knows A4 landscape rather than an odd paper size.
    QSizeF s = f.sizeMm;
    bool landscape = s.width() > s.height();
    if (landscape) s.transpose();
    QPageSize size(s, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

template <class NewPage>
void paintAll(QPainter& p, const Document& doc, double pxPerMm, NewPage newPage) {
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0 && !newPage()) throw ReportError(QStringLiteral("A impressora recusou uma nova página."));
        paintPage(p, doc.pages[i], pxPerMm);
    }
}

// Qt's PDF writer takes two 10 MB buffers for each content stream it compresses. By default
// glibc hands such blocks back to the system on every free, and mapping them in again costs
// more than writing a one-page document; so, once per process, blocks under 32 MB come from
// the heap and the heap keeps up to 128 MB free at its top.
void keepPdfBuffersMapped() {
#ifdef __GLIBC__
    static const bool kept = mallopt(M_MMAP_THRESHOLD, 32 << 20) && mallopt(M_TRIM_THRESHOLD, 128 << 20);
    Q_UNUSED(kept);
#endif
}

void renderPdf(const Document& doc, QPdfWriter& writer, const PdfOptions& options) {
    keepPdfBuffersMapped();
    writer.setResolution(options.resolution);
    writer.setPageLayout(layoutFor(doc.format));
    writer.setTitle(doc.title);
    writer.setCreator(options.creator);
    QPainter p;
    if (!p.begin(&writer)) throw ReportError(QStringLiteral("Não foi possível iniciar a gravação do PDF."));
    paintAll(p, doc, writer.resolution() / kMmPerInch, [&] { return writer.newPage(); });
    p.end();
}

}  // namespace

bool writePdf(const Document& doc, const QString& path, const PdfOptions& options) {
    if (doc.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ReportError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        renderPdf(doc, writer, options);
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, file.errorString()));
    return true;
}

bool writePdf(const Document& doc, QIODevice& out, const PdfOptions& options) {
    if (doc.isEmpty()) return false;
    QPdfWriter writer(&out);
    renderPdf(doc, writer, options);
    return true;
}

bool printDocument(const Document& doc, QPrinter& printer) {
    if (doc.isEmpty()) return false;
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(doc.format));
    if (printer.docName().isEmpty()) printer.setDocName(doc.title);
    QPainter p;
    if (!p.begin(&printer)) throw ReportError(QStringLiteral("Não foi possível iniciar a impressão em %1.").arg(printer.printerName()));
    paintAll(p, doc, printer.resolution() / kMmPerInch, [&] { return printer.newPage(); });
    if (!p.end() || printer.printerState() == QPrinter::Error)
        throw ReportError(QStringLiteral("A impressora %1 recusou o trabalho de impressão.").arg(printer.printerName()));
    return true;
}

bool printDocument(const Document& doc, const PrintOptions& options) {
    if (doc.isEmpty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!options.outputPdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(options.outputPdf);
    } else {
        if (!options.printerName.isEmpty()) printer.setPrinterName(options.printerName);
        if (!printer.isValid() || (!options.printerName.isEmpty() && printer.printerName() != options.printerName))
            throw ReportError(QStringLiteral("Printer not found: %1").arg(options.printerName));
    }
    printer.setCopyCount(std::max(1, options.copies));
    printer.setDocName(options.jobName.isEmpty() ? doc.title : options.jobName);
    return printDocument(doc, printer);
}

}  // namespace platform::report
