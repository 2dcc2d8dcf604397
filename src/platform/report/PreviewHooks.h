#pragma once
// The modal steps of previewing and printing, replaceable so that nothing blocks in tests
// and the UI layer can route them through its own dialogs.

#include <QString>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace platform::report {

struct PreviewHooks {
    // Shows a dialog modally and returns its result; default: QDialog::exec.
    static std::function<int(QDialog&)> showModal;
    // Lets the user choose and set up a printer; false when cancelled. Default: QPrintDialog.
    static std::function<bool(QPrinter&, QWidget* parent)> choosePrinter;
    // Asks where to save a PDF; empty when cancelled. Default: QFileDialog.
    static std::function<QString(QWidget* parent, const QString& suggested)> choosePdfFile;

    static void restoreDefaults();
};

}  // namespace platform::report
