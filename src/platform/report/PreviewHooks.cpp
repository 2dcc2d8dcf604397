/*
 * Supplies the default behaviour behind three replaceable steps: showing a dialog, choosing a
 * printer and choosing a PDF file. The hooks are static function objects shared by the whole
 * program, so a replacement stays in force until restoreDefaults() or another assignment.
 */
#include "PreviewHooks.h"

#include "platform/ui/Dialogs.h"

namespace platform::report {

// By default through the user interface's one dialog seam, so that scripted dialogs answer
// them too.
namespace {
int execDialog(QDialog& d) { return ui::dialogs().ShowDialog(d); }
bool printDialog(QPrinter& printer, QWidget*) { return ui::dialogs().SetupPrinter(printer); }
QString pdfFileDialog(QWidget*, const QString& suggested) {
    ui::FileDialogOptions o;
    o.Title = QStringLiteral("Salvar como PDF");
    o.FileName = suggested;
    o.Filter = QStringLiteral("PDF|*.pdf");
    o.DefaultExt = QStringLiteral("pdf");
    QString name;
    // A cancelled dialog gives an empty string, whatever it left in name.
    return ui::dialogs().SaveFile(o, name) ? name : QString();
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
