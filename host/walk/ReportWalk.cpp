// The current invoice's one-invoice report printed into a PDF through the print dialog, as a
// user printing to a file does; the PDF's text must hold the invoice and its first material.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include <cstdio>
#include <memory>

namespace host::walk {

void reportWalk(Context& c) {
    Walk& walk = c.walk;
    const QString notaPdf = c.demoDir + "/nota-entrada-unica.pdf";
    // A PDF left by an earlier run would satisfy the "is written" step before anything was
    // printed.
    QFile::remove(notaPdf);
    // Carries a failed text check to the end of the walk, so that the steps closing the dialog
    // still run.
    auto failed = std::make_shared<bool>(false);
    // Looks the dialog up at each use, since it does not exist yet when the steps are queued and
    // is gone after the last one.
    auto reportDialog = [] { return window("F_RelNotasEntradaUnica"); };
    walk.then("open the one-invoice report", [] {
        later([] { click(Context::list(), "BtnImprime1"); });
        return true;
    });
    walk.then("the report dialog shows", [reportDialog] { return reportDialog() != nullptr; });
    c.shot("invoice-report");
    const QString page1 = c.demoDir + "/" + c.numbered("invoice-report-page1");
    walk.then("print the report", [reportDialog] {
        later([reportDialog] { click(reportDialog(), "B_Imprime"); });
        return true;
    });
    walk.then("print into a PDF file", [notaPdf] { return printDialogToPdf(notaPdf); });
    // The size is 0 while the file does not exist, so this also waits for its creation.
    walk.then("the PDF is written", [notaPdf] { return QFileInfo(notaPdf).size() > 0; });
    walk.then("check the PDF's text", [&c, notaPdf, reportDialog, page1, failed] {
        QWidget* d = reportDialog();
        // What is expected comes from the dialog's own fields, so the check follows whichever
        // invoice is current. The company is needed too, as the query looks up the number within
        // it.
        const QString numero = child<QLineEdit>(d, "NotaEntradaID")->text();
        const QString empresa = child<QLineEdit>(d, "EmpresaOrigemID")->text();
        // Ordering by the item key puts the first item's material in the first row; items without
        // a warehouse above 0 are left out.
        const QString material = erp::scalar(c.conn,
            "SELECT M.NOME_MATERIAL FROM NORVA_MAT.ITEM_ENTRADA I "
            "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
            "JOIN NORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
            "WHERE N.NOTA_ENTRADA = :1 AND N.CODIGO_EMPRESA = :2 AND I.CODIGO_ALMOXARIFADO > 0 "
            "ORDER BY I.SEQUENCIAL_ITEM_ENTRADA",
            {platform::data::Value(numero.toDouble()), platform::data::Value(empresa.toDouble())}).toString();
        QProcess text;
        // The final "-" sends the text to standard output, where it is read below.
        text.start("pdftotext", {"-layout", notaPdf, "-"});
        // The result needs no test of its own: if the tool fails to start, the output is empty and
        // the check below reports the invoice as lacking.
        text.waitForFinished(30000);
        const QString found = QString::fromUtf8(text.readAllStandardOutput());
        // Every string contains the empty string, so an empty number or material has to be refused
        // explicitly or it would pass.
        if (numero.isEmpty() || !found.contains(numero) || material.isEmpty() || !found.contains(material)) {
            std::fprintf(stderr, "The invoice report %s lacks the invoice %s or its first material \"%s\".\n",
                         qPrintable(notaPdf), qPrintable(numero), qPrintable(material));
            *failed = true;
        } else {
            std::printf("Invoice %s printed to %s with its first material \"%s\".\n", qPrintable(numero),
                        qPrintable(notaPdf), qPrintable(material));
        }
        // The report's first page as a picture beside the PDF.
        QProcess png;
        png.start("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", notaPdf, page1});
        // The picture is an extra: if it cannot be made, no shot is added and the walk goes on.
        if (png.waitForFinished(30000) && png.exitCode() == 0) c.addShot(page1 + ".png");
        // True even after a mismatch, which is remembered in failed and reported by the check at
        // the end.
        return true;
    });
    walk.then("close the report dialog", [reportDialog] {
        later([reportDialog] { click(reportDialog(), "B_Sair"); });
        return true;
    });
    walk.then("the report dialog closes", [reportDialog] { return reportDialog() == nullptr; });
    c.check([failed] { return !*failed; });
}

}  // namespace host::walk
