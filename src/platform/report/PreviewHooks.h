#pragma once
// The modal steps of previewing and printing. By default they go through the user
// interface's dialogs (platform::ui::dialogs()); a test may replace each one.

#include <QString>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace platform::report {

struct PreviewHooks {
    // Shows a dialog modally and returns its result; default: Dialogs::ShowDialog.
    static std::function<int(QDialog&)> showModal;
    // Lets the user choose and set up a printer; false when cancelled. Default: Dialogs::SetupPrinter.
    static std::function<bool(QPrinter&, QWidget* parent)> choosePrinter;
    // Asks where to save a PDF; empty when cancelled. Default: Dialogs::SaveFile.
    static std::function<QString(QWidget* parent, const QString& suggested)> choosePdfFile;

    static void restoreDefaults();
};

}  // namespace platform::report
