#include "PreviewHooks.h"

#include <QDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace platform::report {

namespace {
int execDialog(QDialog& d) { return d.exec(); }
bool printDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
QString pdfFileDialog(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Salvar como PDF"), suggested,
                                        QStringLiteral("PDF (*.pdf)"));
}
}  // namespace

std::function<int(QDialog&)> PreviewHooks::showModal = execDialog;
std::function<bool(QPrinter&, QWidget*)> PreviewHooks::choosePrinter = printDialog;
std::function<QString(QWidget*, const QString&)> PreviewHooks::choosePdfFile = pdfFileDialog;

void PreviewHooks::restoreDefaults() {
    showModal = execDialog;
    choosePrinter = printDialog;
    choosePdfFile = pdfFileDialog;
}

}  // namespace platform::report
