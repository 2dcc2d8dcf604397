#pragma once
// The host's scripted walk through the module's screens, driven as a user would, and the small
// moves a walk is made of. Each subject's walk is a function of its own (Walks.h) that adds
// steps to the one walk and checks to run against the database once the walk is over.

#include "platform/data/Driver.h"

#include <QApplication>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host::walk {

// Each step is polled every kIntervaloMs until it says it is done. A step that opens a modal window
// must do so from a single-shot timer (`later`), so that the poll keeps running inside the
// modal's own loop. Message boxes are answered No (or OK) and written to the output. The walk
// gives up after a while, closing whatever is still open, so that a failure never leaves it
// waiting.
class Walk {
public:
    using Step = std::function<bool()>;
    // Short enough that a step's end is seen at once; the walk's time is the screens' own.
    static constexpr int kIntervaloMs = 10;
    void then(std::string what, Step step) { steps_.push_back({std::move(what), std::move(step)}); }
    // The next message box is answered Yes (a confirmation the walk means to give).
    void yesToNext() { yes_ = true; }
    // Runs the steps added so far and forgets them, so that the walk can go on afterwards. A step
    // that is not done within timeoutMs ends the walk as failed.
    bool run(int timeoutMs);

private:
    std::vector<std::pair<std::string, Step>> steps_;
    bool yes_ = false;
};

// The visible top-level window of that object name, or null.
QWidget* window(const QString& name);
// Presses a key on a window as a user would.
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Runs `act` from the event loop, outside the step that schedules it.
void later(std::function<void()> act);

// An action run later whose end a step can wait for: a progress line may show before the
// action's last steps (its e-mails, a reread of the tab) are done, and the next click must not
// land in the middle of them. Copies share the one state.
class LaterAction {
public:
    void start(std::function<void()> act) const;
    bool over() const { return *over_; }

private:
    std::shared_ptr<bool> over_ = std::make_shared<bool>(true);
};

template <class T = QWidget>
T* child(QWidget* w, const char* name) {
    return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

void showTab(QWidget* form, const char* pages, const char* tab);
// Types into a field of a form as a user would; an edit's text is replaced and the edit left
// (Tab), a memo's text is added to.
void typeInto(QWidget* form, const char* name, const QString& text, bool memo = false);
void click(QWidget* form, const char* name);
// The shown print dialog set to print into that PDF file and accepted; false while none shows.
bool printDialogToPdf(const QString& pdf);
// Prints what is cut or overlapping on the shown windows; returns how many such faults.
int reportLayout(const QString& step);

// What every subject's walk works with.
class Context {
public:
    Context(platform::data::Connection& conn, QString demoDir) : conn(conn), demoDir(std::move(demoDir)) {}

    Walk walk;
    platform::data::Connection& conn;
    const QString demoDir;
    // The ICMS value the invoice walk typed into the first item.
    double walkIcms = 0;

    // A step that writes every visible window to a PNG and counts what they cut or overlap;
    // the files are numbered in the order the shots are taken.
    void shot(const char* name);
    // The next number in that order with the name behind it, for a file the walk writes itself.
    QString numbered(const char* name);
    // Records a file the walk wrote (a PDF's page, for instance) among the screenshots.
    void addShot(const QString& file) { shots_ << file; }
    const QStringList& shots() const { return shots_; }
    int layoutFaults() const { return layoutFaults_; }
    // A check to run against the database once the walk is over; it prints why it fails.
    void check(std::function<bool()> afterWalk) { checks_.push_back(std::move(afterWalk)); }
    bool runChecks();

    static QWidget* list() { return window("F_NotasEntrada"); }
    static QWidget* detail() { return window("F_NotasEntradaDetalhe"); }
    static QWidget* itemForm() { return window("F_NotasEntradaDetalheItem"); }

    // The list refreshed from that issue date on.
    void listFrom(const QDate& from);
    // The first invoice of the list whose number ("Documento") `pick` takes made the current row.
    void chooseInvoice(const char* what, std::function<bool(double numero)> pick);
    // An invoice with company 1's own authorised NF-e made the list's current row, and its e-document
    // manager opened from the list (Ctrl+E); `manager()` finds that window.
    void openEdocManager();
    static QWidget* manager() { return window("F_eDoc_Nativo"); }
    // The list's current invoice opened in its detail (Ctrl+Enter).
    void openInvoice();
    // The detail saved (Ctrl+S) or left (Esc), and closed.
    void leave(bool save);
    // The current invoice's items tab and its current item opened in the item form.
    void openItem();
    // The item form saved (Ctrl+S) and closed.
    void saveItem();

private:
    QStringList shots_;
    int layoutFaults_ = 0;
    int taken_ = 0;
    std::vector<std::function<bool()>> checks_;
};

// While it lives, the first message box shown is written to a PNG and its text kept: the walk
// answers boxes as soon as it polls, so a box's look is taken the moment it shows.
class BoxShot : public QObject {
public:
    BoxShot(std::shared_ptr<QString> text, QString file, Context& c);
    ~BoxShot() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::shared_ptr<QString> text_;
    QString file_;
    Context& c_;
};

}  // namespace host::walk
