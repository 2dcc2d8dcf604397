/*
 * Routes each user prompt through one replaceable Dialogs object. The free functions ask dialogs()
 * for the object at every call, so an object installed with setDialogs() takes effect at once. The
 * rest builds on the virtual methods, or translates captions and file filters.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/QtDialogs.h"

#include <QDialog>
#include <QPrinter>

namespace platform::ui {

namespace {
Dialogs* g_dialogs = nullptr;
}  // namespace

QString msgDlgCaption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QStringLiteral("Aviso");
    case MsgDlgType::Error: return QStringLiteral("Erro");
    case MsgDlgType::Information: return QStringLiteral("Informação");
    case MsgDlgType::Confirmation: return QStringLiteral("Confirmação");
    case MsgDlgType::Custom: break;
    }
    return application().Title;
}

int Dialogs::ShowDialog(QDialog& dialog) { return dialog.exec(); }

// Nothing is written to the printer until Print() is accepted, so cancelling leaves its settings
// as they were.
bool Dialogs::SetupPrinter(QPrinter& printer)
{
    PrintDialogOptions o;
    o.PrinterName = printer.printerName();
    o.Copies = printer.copyCount();
    o.Collate = printer.collateCopies();
    if (!Print(o))
        return false;
    if (!o.PrinterName.isEmpty() && o.PrinterName != printer.printerName())
        printer.setPrinterName(o.PrinterName);
    printer.setCopyCount(o.Copies);
    printer.setCollateCopies(o.Collate);
    // FromPage 0 leaves the printer's own page range alone; 2 and 5 would print pages 2 to 5.
    if (o.FromPage > 0)
        printer.setFromTo(o.FromPage, o.ToPage);
    return true;
}

Dialogs& dialogs()
{
    static QtDialogs qt;
    return g_dialogs ? *g_dialogs : qt;
}

Dialogs* setDialogs(Dialogs* d)
{
    // The previous object is handed back so that nested DialogsScope objects can restore each
    // other in reverse order.
    Dialogs* previous = g_dialogs;
    g_dialogs = d;
    return previous;
}

QString Dialogs::InputBox(const QString& caption, const QString& prompt, const QString& def)
{
    // Works on a copy, so def is still intact on cancel. An accepted empty text is returned as
    // empty, not as def.
    QString v = def;
    return InputQuery(caption, prompt, v) ? v : def;
}

int MessageDlg(const QString& text, MsgDlgType type, int buttons) { return dialogs().MessageDlg(text, type, buttons); }
void ShowMessage(const QString& text) { dialogs().ShowMessage(text); }
bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    return dialogs().InputQuery(caption, prompt, value);
}
QString InputBox(const QString& caption, const QString& prompt, const QString& def)
{
    return dialogs().InputBox(caption, prompt, def);
}

QString qtFileFilter(const QString& filter)
{
    if (filter.isEmpty())
        return {};
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs: "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log);;All
    // (*.*)". A last name without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.trimmed());
    }
    // A lone part without any '|' passes through unchanged, so a filter already in Qt's form still
    // works.
    if (parts.size() % 2 == 1 && out.isEmpty())
        out << parts[0];
    return out.join(QStringLiteral(";;"));
}

}  // namespace platform::ui
