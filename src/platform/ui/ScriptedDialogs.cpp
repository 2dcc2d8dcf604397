/*
 * Stands in for real dialogs by taking answers from a queue and logging a record for each prompt.
 * Ordinary prompts consume one reply, except plain OK notices, and are logged once their result is
 * known. Modal forms and Qt dialogs do not touch the queue: they are logged first, handed to a
 * handler looked up by lower-cased name, and their record is completed afterwards. An exhausted
 * queue or missing handler never blocks; it yields a default and marks the record unanswered.
 */
#include "platform/ui/ScriptedDialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QDialog>
#include <QPointer>

namespace platform::ui {

namespace {

// What a prompt nobody answered gets: the most cautious of its buttons.
int cautious(int buttons)
{
    // The order decides: Yes/No/Cancel gives Cancel, Yes/No gives No, Abort/Retry/Ignore gives
    // Abort.
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbAbort)
        return mrAbort;
    return mrOk;
}

// Reads only the button field of the flags, so icon and default-button bits have no effect on the
// answer.
int boxButtons(int flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL: return mbOK | mbCancel;
    case MB_ABORTRETRYIGNORE: return mbAbort | mbRetry | mbIgnore;
    case MB_YESNOCANCEL: return mbYesNoCancel;
    case MB_YESNO: return mbYesNo;
    case MB_RETRYCANCEL: return mbRetry | mbCancel;
    default: return mbOK;
    }
}

// A file or folder prompt: answered with a text unless it was cancelled; anything else is
// Cancel.
bool takesText(ScriptedDialogs::Record& r, bool answered, const ScriptedDialogs::Reply& reply)
{
    r.answered = answered;
    // A reply made with Answer(mrOk) carries no text, so it ends as Cancel here even though the
    // record counts as answered.
    const bool ok = answered && reply.result != mrCancel && reply.hasText;
    r.result = ok ? mrOk : mrCancel;
    return ok;
}

}  // namespace

// Leaves reply untouched when the queue is empty.
bool ScriptedDialogs::next(Reply& reply)
{
    if (replies_.empty())
        return false;
    reply = replies_.front();
    replies_.pop_front();
    return true;
}

// Returns an index rather than a reference because prompts raised inside a handler push more
// records, which can reallocate the vector.
int ScriptedDialogs::push(Record r)
{
    shown_.push_back(std::move(r));
    return int(shown_.size()) - 1;
}

void ScriptedDialogs::OnModal(const QString& formName, std::function<void(Form&)> handler)
{
    // Lower-casing makes the lookup case-insensitive; registering the same name again replaces the
    // earlier handler.
    modal_[formName.toLower()] = std::move(handler);
}

void ScriptedDialogs::ModalResultFor(const QString& formName, int result)
{
    OnModal(formName, [result](Form& f) { f.SetModalResult(result); });
}

QStringList ScriptedDialogs::Texts() const
{
    QStringList out;
    for (const Record& r : shown_)
        if (r.kind == Kind::Message || r.kind == Kind::Box)
            out << r.text;
    return out;
}

int ScriptedDialogs::Unanswered() const
{
    int n = 0;
    for (const Record& r : shown_)
        n += r.answered ? 0 : 1;
    return n;
}

int ScriptedDialogs::MessageDlg(const QString& text, MsgDlgType type, int buttons)
{
    Record r{Kind::Message, msgDlgCaption(type), text, type, buttons};
    // Notices take nothing from the queue, so a script lists answers only for real questions.
    // Adding or removing a notice does not shift the later answers.
    if (buttons == mbOK || buttons == 0) {
        r.result = mrOk;            // a plain notice needs no answer
    } else if (Reply reply; next(reply)) {
        // The reply is returned as queued, without checking that the box offered that button.
        r.result = reply.result;
    } else {
        r.result = cautious(buttons);
        r.answered = false;
    }
    push(r);
    return r.result;
}

int ScriptedDialogs::MessageBox(const QString& text, const QString& caption, int flags)
{
    const int buttons = boxButtons(flags);
    Record r{Kind::Box, caption, text, MsgDlgType::Custom, flags};
    if (buttons == mbOK) {
        r.result = IDOK;
    } else if (Reply reply; next(reply)) {
        r.result = reply.result;
    } else {
        r.result = cautious(buttons);
        r.answered = false;
    }
    push(r);
    return r.result;
}

bool ScriptedDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    Record r{Kind::Input, caption, prompt};
    Reply reply;
    bool ok = false;
    if (!next(reply)) {
        r.answered = false;
        r.result = mrCancel;
    } else if (reply.result != mrCancel) {
        // Unlike the file prompts, an accepting reply without text is valid here: it confirms the
        // value already in the field.
        if (reply.hasText)
            value = reply.text;
        ok = true;
        r.result = mrOk;
    } else {
        r.result = mrCancel;
    }
    push(r);
    return ok;
}

bool ScriptedDialogs::OpenFile(const FileDialogOptions& options, QStringList& fileNames)
{
    Record r{Kind::OpenFile, options.Title, options.Filter};
    Reply reply;
    // reply is passed by reference, so takesText sees what next stored whichever argument is
    // evaluated first.
    const bool ok = takesText(r, next(reply), reply);
    // A single AnswerText becomes a list of one; AnswerFiles supplies its whole list.
    if (ok)
        fileNames = reply.files.isEmpty() ? QStringList{reply.text} : reply.files;
    push(r);
    return ok;
}

bool ScriptedDialogs::SaveFile(const FileDialogOptions& options, QString& fileName)
{
    Record r{Kind::SaveFile, options.Title, options.FileName};
    Reply reply;
    const bool ok = takesText(r, next(reply), reply);
    if (ok)
        fileName = reply.text;
    push(r);
    return ok;
}

bool ScriptedDialogs::SelectFolder(const QString& caption, QString& folder)
{
    Record r{Kind::Folder, caption, folder};
    Reply reply;
    const bool ok = takesText(r, next(reply), reply);
    if (ok)
        folder = reply.text;
    push(r);
    return ok;
}

bool ScriptedDialogs::Print(PrintDialogOptions& options)
{
    Record r{Kind::Print, options.PrinterName, {}};
    Reply reply;
    r.answered = next(reply);
    // No text is needed: any reply but Cancel accepts, and PrintResult then replaces all the
    // caller's options.
    const bool ok = r.answered && reply.result != mrCancel;
    if (ok)
        options = PrintResult;
    r.result = ok ? mrOk : mrCancel;
    push(r);
    return ok;
}

void ScriptedDialogs::OnDialog(const QString& objectName, std::function<int(QDialog&)> handler)
{
    dialogs_[objectName.toLower()] = std::move(handler);
}

int ScriptedDialogs::ShowDialog(QDialog& dialog)
{
    // Logged before the handler runs, so the dialog comes ahead of the prompts it raises.
    const int index = push({Kind::Modal, dialog.windowTitle(), dialog.objectName()});
    int result = QDialog::Rejected;
    const auto it = dialogs_.find(dialog.objectName().toLower());
    if (it != dialogs_.end()) {
        // The handler is copied because it may register another one for the same name while
        // running, which would overwrite the function being executed.
        auto handler = it->second;
        run([&] { result = handler(dialog); });
    } else {
        shown_[std::size_t(index)].answered = false;
    }
    shown_[std::size_t(index)].result = result;
    return result;
}

int ScriptedDialogs::ShowModal(Form& form)
{
    const int index = push({Kind::Modal, form.Caption(), form.Name()});
    QPointer<Form> f(&form);
    form.beginModal();
    // Taken before the handler acts, so that a close refused during the handler shows up as a
    // changed count below.
    const int refusals = form.closeRefusals();
    const auto it = modal_.find(form.Name().toLower());
    if (it != modal_.end()) {
        auto handler = it->second;
        run([&] { handler(form); });
    } else {
        shown_[std::size_t(index)].answered = false;
    }
    Application& app = application();
    // Lets events the handler left pending take effect before deciding whether the form still
    // needs closing.
    app.ProcessMessages();
    // Nobody ended the run: close it as the window's close button would, once.
    if (f && f->inModal() && f->ModalResult() == mrNone && f->closeRefusals() == refusals) {
        f->Close();
        app.ProcessMessages();
    }
    // A form destroyed during its run reports Cancel.
    const int result = f ? f->finishModal() : int(mrCancel);
    shown_[std::size_t(index)].result = result;
    return result;
}

}  // namespace platform::ui
