#pragma once
// The module's application object. The module lives inside a host program: when the host
// already runs a QApplication the object stands over it; only a process without one (the
// demo host, a tool) gets a QApplication created here.

#include "platform/ui/Guard.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QApplication;

namespace platform::ui {

class Form;
class KeyRouter;
class LangDispatcher;

class Application : public QObject {
    Q_OBJECT
public:
    // The one instance; created (and a QApplication with it when none exists) on first use.
    static Application& instance();
    static bool exists();
    // Destroys the instance: frees the forms it owns, and the QApplication when it made it.
    static void shutdown();

    QString Title;
    // The handler for every exception a handler leaves; none set: a plain error box.
    std::function<void(const std::exception&)> OnException;

    void HandleException(const std::exception& e) noexcept;
    // The plain error box: the message, captioned with the title, error icon.
    void ShowException(const std::exception& e);
    // Lets the pending events run (repaint, queued calls, releases of forms).
    void ProcessMessages();
    // The captioned message box of the original: flags and result as MB_* and ID* values.
    int MessageBox(const QString& text, const QString& caption, int flags = 0);

    // Every form that exists, in creation order, and those owned by the application.
    const std::vector<Form*>& Forms() const { return forms_; }
    Form* ActiveForm() const;
    Form* FindForm(const QString& name) const;
    LangDispatcher& Languages();

    QString ExeName() const;

    // Used by Form
    void addForm(Form* f);
    void removeForm(Form* f);
    void adopt(Form* f);            // the application owns f and frees it at shutdown
    void setActiveForm(Form* f);

    ~Application() override;

private:
    Application();

    std::unique_ptr<QApplication> ownApp_;
    std::vector<Form*> forms_;
    std::vector<QPointer<Form>> owned_;
    QPointer<Form> activeForm_;
    std::unique_ptr<KeyRouter> keys_;
    std::unique_ptr<LangDispatcher> languages_;
    bool shuttingDown_ = false;
};

inline Application& application() { return Application::instance(); }

// The cursors a screen sets for the whole application while it works.
enum class Cursor { Default, Wait, SqlWait, HourGlass, Arrow };

// Sets the application cursor for its lifetime and restores the previous one, also when
// the work raises: { WaitCursor c; query.Open(); }
class WaitCursor {
public:
    explicit WaitCursor(Cursor c = Cursor::SqlWait);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The cursor the application shows now.
Cursor currentCursor();

// Windows message box flags and results, as the screens pass them.
enum MessageBoxFlags : int {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
};
enum MessageBoxResult : int {
    IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
};

}  // namespace platform::ui
