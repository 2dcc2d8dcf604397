#pragma once
// The dialogs of a real session, on Qt's dialogs and a modal event loop.

#include "platform/ui/Dialogs.h"

namespace platform::ui {

// The caption of a message dialog's button (mbYes, mbOK...): the localiser's text, or the
// form library's Portuguese one.
QString ButtonCaption(int flag);

class QtDialogs : public Dialogs {
public:
    int MessageDlg(const QString& text, MsgDlgType type, int buttons) override;
    int MessageBox(const QString& text, const QString& caption, int flags) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool OpenFile(const FileDialogOptions& options, QStringList& fileNames) override;
    bool SaveFile(const FileDialogOptions& options, QString& fileName) override;
    bool SelectFolder(const QString& caption, QString& folder) override;
    bool Print(PrintDialogOptions& options) override;
    QString ClipboardText() override;
    void SetClipboardText(const QString& text) override;
    int ShowModal(Form& form) override;
    bool SetupPrinter(QPrinter& printer) override;   // the whole of Qt's print dialog
};

}  // namespace platform::ui
