/*
 * Shows the application's prompts with Qt's own dialogs, parented to the active window. Both kinds
 * of message box reduce their arguments to a set of button flags and a default, then share one
 * routine that builds the box from a button table and maps the clicked button back to a modal
 * result. File, folder, input and print prompts write to the caller's variables only when
 * accepted. Modal forms are not QDialogs here: they run in a local event loop that ends when the
 * form finishes or is destroyed.
 */
#include "platform/ui/QtDialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Localizer.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <vector>

namespace platform::ui {

namespace {

// Null when no window of the application is active; the dialog then opens as a top-level window
// without a parent.
QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

// One row ties a button's flag to what is shown and what is returned. Row order matters twice: it
// is the order of adding buttons, and the order in which MessageBox counts the default button.
struct ButtonMap {
    int flag;
    const char* caption;
    const char* textName;   // the localiser's name for the caption
    QMessageBox::ButtonRole role;
    int result;
};

// The buttons in the order the form library shows them, with its Portuguese captions.
const ButtonMap kButtons[] = {
    {mbYes, "&Sim", "cxSMsgDlgYes", QMessageBox::YesRole, mrYes},
    {mbNo, "&Não", "cxSMsgDlgNo", QMessageBox::NoRole, mrNo},
    {mbOK, "OK", "cxSMsgDlgOK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancelar", "cxSMsgDlgCancel", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "&Anular", "cxSMsgDlgAbort", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "&Repetir", "cxSMsgDlgRetry", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "&Ignorar", "cxSMsgDlgIgnore", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "&Todos", "cxSMsgDlgAll", QMessageBox::AcceptRole, mrAll},
    {mbNoToAll, "N&ão para todos", "cxSMsgDlgNoToAll", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Sim para &todos", "cxSMsgDlgYesToAll", QMessageBox::YesRole, mrYesToAll},
};

// Takes mb flags and returns the matching mr result. A defaultFlag of 0, or one not among the
// buttons, sets no default and leaves the choice to Qt.
int runBox(QMessageBox::Icon icon, const QString& caption, const QString& text, int buttons, int defaultFlag)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, dialogParent());
    // Without a known flag the box would have no button from the table, so it falls back to OK.
    if (!(buttons & (mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore | mbAll | mbNoToAll | mbYesToAll)))
        buttons = mbOK;
    std::vector<std::pair<QAbstractButton*, int>> shown;
    for (const auto& b : kButtons) {
        if (!(buttons & b.flag))
            continue;
        QPushButton* pb = box.addButton(ButtonCaption(b.flag), b.role);
        shown.emplace_back(pb, b.result);
        if (b.flag == defaultFlag)
            box.setDefaultButton(pb);
        // Escape goes to Cancel when it is shown, and to No only when there is no Cancel:
        // Yes/No/Cancel escapes to Cancel, Yes/No to No.
        if (b.flag == mbCancel || (b.flag == mbNo && !(buttons & mbCancel)))
            box.setEscapeButton(pb);
    }
    box.exec();
    // The clicked button is matched by pointer because the return value of exec is opaque for
    // custom buttons and cannot be used as a result code.
    for (const auto& [button, result] : shown)
        if (button == box.clickedButton())
            return result;
    // Reached when the box closed without one of these buttons being reported; the answer is the
    // least committing one available.
    return (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
}

}  // namespace

// The captions are decoded as UTF-8 because some hold accented letters. An unknown flag gives an
// empty string.
QString ButtonCaption(int flag)
{
    for (const auto& b : kButtons)
        if (b.flag == flag)
            return GridLocalizer::Translate(QLatin1String(b.textName), QString::fromUtf8(b.caption));
    return {};
}

int QtDialogs::MessageDlg(const QString& text, MsgDlgType type, int buttons)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type) {
    case MsgDlgType::Warning: icon = QMessageBox::Warning; break;
    case MsgDlgType::Error: icon = QMessageBox::Critical; break;
    case MsgDlgType::Information: icon = QMessageBox::Information; break;
    case MsgDlgType::Confirmation: icon = QMessageBox::Question; break;
    case MsgDlgType::Custom: break;
    }
    // Yes is preferred as the default, then OK; a box with neither, such as Retry/Cancel, passes
    // 0.
    const int first = (buttons & mbYes) ? mbYes : (buttons & mbOK) ? mbOK : 0;
    return runBox(icon, msgDlgCaption(type), text, buttons, first);
}

int QtDialogs::MessageBox(const QString& text, const QString& caption, int flags)
{
    int buttons = mbOK;
    // The flags pack three fields: the lowest four bits choose the buttons, the next four the
    // icon, and the four after those the position of the default button. An unknown button value
    // keeps plain OK.
    switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = mbOK | mbCancel; break;
    case MB_ABORTRETRYIGNORE: buttons = mbAbort | mbRetry | mbIgnore; break;
    case MB_YESNOCANCEL: buttons = mbYesNoCancel; break;
    case MB_YESNO: buttons = mbYesNo; break;
    case MB_RETRYCANCEL: buttons = mbRetry | mbCancel; break;
    default: break;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    // The default button by position among those shown.
    std::vector<int> order;
    for (const auto& b : kButtons)
        if (buttons & b.flag)
            order.push_back(b.flag);
    // The position is zero-based in table order. With Yes and No shown, 0x100 shifts down to 1 and
    // picks No; 0x200 gives 2, past the end, so no default is set.
    const std::size_t pos = std::size_t((flags & 0xF00) >> 8);
    const int def = pos < order.size() ? order[pos] : 0;
    return runBox(icon, caption, text, buttons, def);
}

bool QtDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    // The current value is offered as the initial text. ok tells an accepted empty string from a
    // cancelled prompt, which the returned text alone could not.
    const QString v = QInputDialog::getText(dialogParent(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = v;
    return ok;
}

bool QtDialogs::OpenFile(const FileDialogOptions& o, QStringList& fileNames)
{
    QFileDialog d(dialogParent(), o.Title, o.InitialDir, qtFileFilter(o.Filter));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(o.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!o.FileName.isEmpty())
        d.selectFile(o.FileName);
    if (!o.DefaultExt.isEmpty())
        d.setDefaultSuffix(o.DefaultExt);
    // FilterIndex counts from 1, so 2 selects filters[1]. Zero or a number past the list leaves
    // Qt's initial filter.
    const QStringList filters = d.nameFilters();
    if (o.FilterIndex >= 1 && o.FilterIndex <= filters.size())
        d.selectNameFilter(filters[o.FilterIndex - 1]);
    if (d.exec() != QDialog::Accepted)
        return false;
    fileNames = d.selectedFiles();
    return !fileNames.isEmpty();
}

bool QtDialogs::SaveFile(const FileDialogOptions& o, QString& fileName)
{
    QFileDialog d(dialogParent(), o.Title, o.InitialDir, qtFileFilter(o.Filter));
    d.setAcceptMode(QFileDialog::AcceptSave);
    if (!o.FileName.isEmpty())
        d.selectFile(o.FileName);
    if (!o.DefaultExt.isEmpty())
        d.setDefaultSuffix(o.DefaultExt);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    fileName = d.selectedFiles().front();
    return true;
}

bool QtDialogs::SelectFolder(const QString& caption, QString& folder)
{
    // The incoming folder is where browsing starts; an empty return means cancelled, and folder
    // then keeps its value.
    const QString f = QFileDialog::getExistingDirectory(dialogParent(), caption, folder);
    if (f.isEmpty())
        return false;
    folder = f;
    return true;
}

bool QtDialogs::SetupPrinter(QPrinter& printer)
{
    // The dialog works on the caller's printer directly, whereas Print uses a temporary one and
    // copies the choices out.
    QPrintDialog d(&printer, dialogParent());
    return d.exec() == QDialog::Accepted;
}

bool QtDialogs::Print(PrintDialogOptions& o)
{
    QPrinter printer;
    if (!o.PrinterName.isEmpty())
        printer.setPrinterName(o.PrinterName);
    printer.setCopyCount(o.Copies);
    printer.setCollateCopies(o.Collate);
    QPrintDialog d(&printer, dialogParent());
    d.setMinMax(o.MinPage, o.MaxPage);
    // A page range is preset only when one was given; FromPage 0 leaves the dialog on its own
    // choice.
    if (o.FromPage > 0)
        d.setFromTo(o.FromPage, o.ToPage);
    if (d.exec() != QDialog::Accepted)
        return false;
    // The accepted dialog has stored its choices in the printer, so they are read back from there.
    // A FromPage and ToPage of 0 mean that no range was chosen.
    o.PrinterName = printer.printerName();
    o.Copies = printer.copyCount();
    o.Collate = printer.collateCopies();
    o.FromPage = printer.fromPage();
    o.ToPage = printer.toPage();
    return true;
}

QString QtDialogs::ClipboardText() { return QGuiApplication::clipboard()->text(); }

void QtDialogs::SetClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

int QtDialogs::ShowModal(Form& form)
{
    // Code run during the modal session may delete the form, so from here on it is reached through
    // a pointer that turns null by itself.
    QPointer<Form> f(&form);
    form.beginModal();
    // beginModal may already have ended the run or destroyed the form. Entering the loop then
    // would hang, since the signal that quits it has already passed.
    if (f && f->inModal()) {
        QEventLoop loop;
        QObject::connect(f, &Form::modalFinished, &loop, &QEventLoop::quit);
        // Without this connection, a form deleted while modal would leave the loop running
        // forever.
        QObject::connect(f, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::DialogExec);
    }
    return f ? f->finishModal() : int(mrCancel);
}

}  // namespace platform::ui
