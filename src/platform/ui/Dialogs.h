#pragma once
// The one seam for everything that waits on the user: message dialogs, the captioned
// message box, input prompts, file and folder dialogs, the print dialog, the clipboard and
// the modal run of a form. The Qt implementation is the default; tests install a scripted
// one (ScriptedDialogs) so that nothing ever blocks on a real modal loop.

#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;

namespace platform::ui {

class Form;

// Modal results; the numbers are those of the message box results (IDOK...).
enum ModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14,
};

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message dialog, combinable.
enum MsgDlgButton : int {
    mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8, mbAbort = 0x10, mbRetry = 0x20,
    mbIgnore = 0x40, mbAll = 0x80, mbNoToAll = 0x100, mbYesToAll = 0x200,
};
inline constexpr int mbOKOnly = mbOK;
inline constexpr int mbYesNo = mbYes | mbNo;
inline constexpr int mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr int mbOKCancel = mbOK | mbCancel;

// The caption a message dialog of this type carries (the application's title for Custom).
QString msgDlgCaption(MsgDlgType type);

struct FileDialogOptions {
    QString Title;
    QString InitialDir;
    QString FileName;       // proposed name
    QString Filter;         // "Text files (*.txt)|*.txt|All files|*.*"
    int FilterIndex = 1;    // 1-based
    QString DefaultExt;     // without the dot
    bool MultiSelect = false;
};

struct PrintDialogOptions {
    QString PrinterName;    // in: proposed, out: chosen
    int Copies = 1;
    int FromPage = 0, ToPage = 0;   // 0: all pages
    int MinPage = 1, MaxPage = 9999;
    bool Collate = false;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message dialog: returns the modal result of the button pressed.
    virtual int MessageDlg(const QString& text, MsgDlgType type, int buttons) = 0;
    // The captioned box: flags MB_*, result ID*.
    virtual int MessageBox(const QString& text, const QString& caption, int flags) = 0;
    // An input prompt; false when cancelled (value unchanged then).
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;

    // File dialogs; false when cancelled. fileNames gets one name unless MultiSelect.
    virtual bool OpenFile(const FileDialogOptions& options, QStringList& fileNames) = 0;
    virtual bool SaveFile(const FileDialogOptions& options, QString& fileName) = 0;
    virtual bool SelectFolder(const QString& caption, QString& folder) = 0;
    virtual bool Print(PrintDialogOptions& options) = 0;

    virtual QString ClipboardText() = 0;
    virtual void SetClipboardText(const QString& text) = 0;

    // Runs the form modally and returns its modal result.
    virtual int ShowModal(Form& form) = 0;
    // Runs one of Qt's own dialogs (the report preview) modally; the default: exec().
    virtual int ShowDialog(QDialog& dialog);
    // Lets the user choose and set up a printer; false when cancelled. The default asks
    // Print() for the printer, the copies and the pages.
    virtual bool SetupPrinter(QPrinter& printer);

    // Helpers over the above
    // A plain box captioned with the application's title.
    void ShowMessage(const QString& text) { MessageDlg(text, MsgDlgType::Custom, mbOK); }
    // The input box: the typed value, or the default when cancelled.
    QString InputBox(const QString& caption, const QString& prompt, const QString& def);
};

// The dialogs in use: the Qt ones unless a test installed others.
Dialogs& dialogs();
// Installs d (not owned) and returns the previous one; null restores the Qt ones.
Dialogs* setDialogs(Dialogs* d);

// Installs dialogs for a scope.
class DialogsScope {
public:
    explicit DialogsScope(Dialogs& d) : previous_(setDialogs(&d)) {}
    ~DialogsScope() { setDialogs(previous_); }
    DialogsScope(const DialogsScope&) = delete;
    DialogsScope& operator=(const DialogsScope&) = delete;

private:
    Dialogs* previous_;
};

// Shorthands of the screens.
int MessageDlg(const QString& text, MsgDlgType type, int buttons);
void ShowMessage(const QString& text);
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
QString InputBox(const QString& caption, const QString& prompt, const QString& def);

// A filter in the form library's notation ("Name|*.a;*.b|...") in Qt's ("Name (*.a *.b);;...").
QString qtFileFilter(const QString& filter);

}  // namespace platform::ui
