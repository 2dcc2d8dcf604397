#pragma once
// Dialogs that answer from a script, for tests and unattended runs: every prompt takes the
// next answer from a queue, every text shown is recorded, and a modal form is handed to a
// handler registered for its name, which acts on it (types, clicks, closes) before the run
// returns. Nothing waits on a real event loop.
//
//   ScriptedDialogs d;  DialogsScope scope(d);
//   d.Answer(mrYes);                                  // the next confirmation
//   d.OnModal("F_Filtro", [](Form& f) { ...; f.SetModalResult(mrOk); });
//   ... EXPECT_EQ(d.Texts().back(), "Deseja excluir registro?");

#include "platform/ui/Dialogs.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace platform::ui {

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, Box, Input, OpenFile, SaveFile, Folder, Print, Modal };

    struct Record {
        Kind kind;
        QString caption;
        QString text;          // the message or prompt; the form's name for Modal
        MsgDlgType type = MsgDlgType::Custom;
        int buttons = 0;       // message buttons, or MB_* flags of a box
        int result = 0;        // what the script answered
        bool answered = true;  // false: the queue was empty and a default was used
    };

    struct Reply {
        int result = mrOk;                 // a button, or mrCancel to cancel a prompt
        bool hasText = false;
        QString text;                      // an input value, a file or folder name
        QStringList files;                 // several files of a multi-select open
    };

    // Queues answers, taken in order by whatever prompt comes next.
    void Answer(int modalResult) { replies_.push_back({modalResult, false, {}, {}}); }
    void AnswerText(const QString& value) { replies_.push_back({mrOk, true, value, {}}); }
    void AnswerFiles(const QStringList& files) { replies_.push_back({mrOk, true, files.value(0), files}); }
    void AnswerCancel() { replies_.push_back({mrCancel, false, {}, {}}); }
    std::size_t Pending() const { return replies_.size(); }

    // The handler a modal run of the named form gets. When it leaves no modal result, the
    // form is closed as by its close button (cancel).
    void OnModal(const QString& formName, std::function<void(Form&)> handler);
    // The shorthand: the named form returns this result without anything done to it.
    void ModalResultFor(const QString& formName, int result);

    const std::vector<Record>& Shown() const { return shown_; }
    // Texts of the messages and boxes shown, in order.
    QStringList Texts() const;
    // Prompts that found no answer queued.
    int Unanswered() const;
    void Clear() { shown_.clear(); replies_.clear(); }

    // Print dialog answers: the options an accepted dialog returns (Answer(mrOk) first).
    PrintDialogOptions PrintResult;
    // The simulated clipboard.
    QString Clipboard;

    int MessageDlg(const QString& text, MsgDlgType type, int buttons) override;
    int MessageBox(const QString& text, const QString& caption, int flags) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool OpenFile(const FileDialogOptions& options, QStringList& fileNames) override;
    bool SaveFile(const FileDialogOptions& options, QString& fileName) override;
    bool SelectFolder(const QString& caption, QString& folder) override;
    bool Print(PrintDialogOptions& options) override;
    QString ClipboardText() override { return Clipboard; }
    void SetClipboardText(const QString& text) override { Clipboard = text; }
    int ShowModal(Form& form) override;
    // A dialog of Qt's own goes to the handler registered for its object name (OnDialog);
    // without one it is rejected. Either way it never waits on the user.
    int ShowDialog(QDialog& dialog) override;
    void OnDialog(const QString& objectName, std::function<int(QDialog&)> handler);

private:
    bool next(Reply& reply);
    std::deque<Reply> replies_;
    std::vector<Record> shown_;
    int push(Record r);
    std::map<QString, std::function<void(Form&)>> modal_;
    std::map<QString, std::function<int(QDialog&)>> dialogs_;
};

}  // namespace platform::ui
