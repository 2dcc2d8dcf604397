#pragma once
// The output devices of a laid-out document. An empty document prints nothing: the
// functions then return false and leave no file or job behind.

#include "PageModel.h"

class QIODevice;
class QPrinter;

namespace platform::report {

struct PdfOptions {
    QString creator = QStringLiteral("Norva");
    int resolution = 600;   // of the coordinates written; text and lines stay vector
};

bool writePdf(const Document& doc, const QString& path, const PdfOptions& options = {});
bool writePdf(const Document& doc, QIODevice& out, const PdfOptions& options = {});

struct PrintOptions {
    QString printerName;    // empty: the system's default printer
    int copies = 1;
    QString jobName;        // defaults to the document's title
    // Prints into this PDF file through the same printer path instead of a queue.
    QString outputPdf;
};

// Prints through Qt's print support (CUPS). Raises ReportError when the printer does not
// exist or refuses the job.
bool printDocument(const Document& doc, const PrintOptions& options);
// Prints on a printer set up by the caller (a print dialog chose it); only the page size
// and orientation are set here.
bool printDocument(const Document& doc, QPrinter& printer);

}  // namespace platform::report
