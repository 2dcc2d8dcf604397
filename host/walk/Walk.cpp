/*
 * Drives the application's windows from a timer. Subjects queue named steps through Walk::then,
 * often by way of the Context methods, and Walk::run polls the current step until it returns true,
 * answering message boxes in between. The free functions find visible windows by object name and
 * send them keys, text and clicks; whatever may open a modal window goes through later(), so that
 * the step returns first. Context also gathers screenshots, layout faults and the checks that
 * runChecks evaluates separately from the steps.
 */
#include "walk/Walk.h"

#include "erp/Erp.h"

#include "platform/ui/LayoutCheck.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QApplication>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace host::walk {

// A local event loop keeps the application alive while the timer does the work. The timeout
// applies to each step, since the clock restarts whenever one is done. A step returning false is
// called again some 10 ms later, so anything it did before that is repeated.
bool Walk::run(int timeoutMs) {
    if (steps_.empty()) return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    std::size_t next = 0;
    bool failed = false;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Boxes are handled before the timeout and the steps, so no step runs while one is the
        // active modal window.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // A box can still show after the last step is done: with three steps, next is then 3
            // and the box is reported under step 3.
            const std::size_t at = std::min(next, steps_.size() - 1);
            std::printf("  step %zu, %s: \"%s\"\n", at + 1, steps_[at].first.c_str(), qPrintable(box->text().simplified()));
            QAbstractButton* answer = nullptr;
            const QMessageBox::ButtonRole wanted = yes_ ? QMessageBox::YesRole : QMessageBox::NoRole;
            // The wanted role wins wherever it stands among the buttons; an accepting button
            // serves only while nothing else is chosen. A Yes/No box thus gets No by default, a
            // box with just OK gets OK, and one with neither is closed.
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == wanted || (!answer && box->buttonRole(b) == QMessageBox::AcceptRole)) answer = b;
            yes_ = false;
            // With the box as the timer's context, the click is dropped if the box is destroyed
            // before it fires.
            QTimer::singleShot(0, box, [box, answer] {
                if (answer) answer->click();
                else box->close();
            });
            return;
        }
        if (failed || clock.elapsed() > timeoutMs) {
            if (!failed) std::fprintf(stderr, "The walk gave up at: %s\n", steps_[next].first.c_str());
            failed = true;
            // A form may refuse to close (its own checks say why, in a box the poll answers): the
            // walk must end all the same, not ask it again forever.
            if (clock.elapsed() > timeoutMs + 10000) {
                QWidget* modal = QApplication::activeModalWidget();
                std::fprintf(stderr, "The walk could not close %s; it stops here.\n",
                             modal ? qPrintable(modal->objectName()) : "a window");
                // _Exit runs no destructors or exit handlers and need not flush the streams, so
                // the report is written out by hand.
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(2);
            }
            // Modal windows run loops nested inside this one, so they are closed one per poll, and
            // the outer loop is left only when none remains.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                QTimer::singleShot(0, modal, [modal] { modal->close(); });
                return;
            }
            loop.quit();
            return;
        }
        if (next < steps_.size() && steps_[next].second()) {
            ++next;
            clock.restart();
        }
        if (next == steps_.size()) loop.quit();
    });
    poll.start(kIntervaloMs);
    loop.exec();
    // Steps left over after a failure are dropped too, so a later run starts with an empty queue.
    steps_.clear();
    return !failed;
}

QWidget* window(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return w;
    return nullptr;
}

void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
    // Keys go to the widget holding the window's focus, as from a keyboard, or to the window
    // itself when none does.
    QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, key, mods);
}

void later(std::function<void()> act) { QTimer::singleShot(0, qApp, std::move(act)); }

// The flag is lowered before scheduling, so a step asking over() straight afterwards does not see
// the previous action's end. The lambda shares ownership of the flag, which thus outlives this
// object if need be.
void LaterAction::start(std::function<void()> act) const {
    *over_ = false;
    later([over = over_, act = std::move(act)] {
        // The destructor raises the flag however act is left, by return or by exception.
        struct Done {
            bool& over;
            ~Done() { over = true; }
        } done{*over};
        act();
    });
}

void showTab(QWidget* form, const char* pages, const char* tab) {
    if (auto* p = child<QTabWidget>(form, pages))
        if (QWidget* t = child(form, tab)) p->setCurrentWidget(t);
    QApplication::processEvents();
}

void typeInto(QWidget* form, const char* name, const QString& text, bool memo) {
    if (QWidget* edit = child(form, name)) {
        edit->setFocus();
        // Selects the old text, so that the first character typed replaces it.
        if (!memo) QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // QTest maps only ASCII to keys; an accented letter is typed as the text a keyboard
        // layout would deliver with its key press.
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80) {
                QTest::keyClick(edit, ch.toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(edit, &press);
                QApplication::sendEvent(edit, &release);
            }
        }
        if (!memo) QTest::keyClick(edit, Qt::Key_Tab);
    }
}

void click(QWidget* form, const char* name) {
    if (auto* b = child<QAbstractButton>(form, name)) b->click();
}

bool printDialogToPdf(const QString& pdf) {
    QWidget* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QPrintDialog")) dlg = w;
    if (!dlg) return false;
    auto* printers = child<QComboBox>(dlg, "printers");
    auto* file = child<QLineEdit>(dlg, "filename");
    if (!printers || !file) return false;
    printers->setCurrentIndex(printers->count() - 1);   // "Print to File (PDF)"
    file->setText(pdf);
    // Accepting is deferred so that the calling step returns before the dialog acts on it.
    later([dlg] { QMetaObject::invokeMethod(dlg, "accept"); });
    return true;
}

int reportLayout(const QString& step) {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        for (const platform::ui::LayoutFault& f : platform::ui::layoutFaults(*w)) {
            std::printf("  step %s, %s/%s \"%s\": %s\n", qPrintable(step), qPrintable(w->objectName()),
                        qPrintable(f.control), qPrintable(f.text), qPrintable(f.fault));
            ++count;
        }
    }
    return count;
}

namespace {

// Writes every visible window to a PNG named after the step and the window.
QStringList screenshots(const QString& dir, const QString& step) {
    QStringList files;
    QDir().mkpath(dir);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const QString name = w->objectName().isEmpty() ? QString("window") : w->objectName();
        // The three-argument arg() substitutes in one pass, so a percent sign in the directory or
        // the name is not taken for a placeholder.
        const QString file = QString("%1/%2-%3.png").arg(dir, step, name);
        if (w->grab().save(file)) files << file;
    }
    return files;
}

}  // namespace

// Each call uses up a number, padded to two digits: after six calls, "voiding-dialog" becomes
// "07-voiding-dialog".
QString Context::numbered(const char* name) {
    return QString("%1-%2").arg(++taken_, 2, 10, QChar('0')).arg(QString::fromUtf8(name));
}

// The number is drawn when the step is queued, not when it runs. The step keeps this pointer, so
// the Context must stay in place until the walk has run.
void Context::shot(const char* name) {
    const QString step = numbered(name);
    walk.then(step.toStdString(), [this, step] {
        QApplication::processEvents();
        shots_ << screenshots(demoDir, step);
        layoutFaults_ += reportLayout(step);
        return true;
    });
}

bool Context::runChecks() {
    bool ok = true;
    // The check stands to the left of &&, so the remaining checks still run and report after one
    // has failed.
    for (const auto& c : checks_) ok = c() && ok;
    return ok;
}

void Context::listFrom(const QDate& from) {
    walk.then("list the invoices from " + from.toString("dd/MM/yyyy").toStdString(), [from] {
        // The field gets bare digits, the title gets slashes: 5 March 2024 is typed as 05032024
        // and shown as 05/03/2024.
        typeInto(list(), "VelmarDateTimeEdit1", from.toString("ddMMyyyy"));
        click(list(), "b_executa");
        return true;
    });
}

// The column is found by its header, so its position may change. With no matching row the step
// returns false and the whole search is repeated at the next poll, which also covers a list still
// being filled.
void Context::chooseInvoice(const char* what, std::function<bool(double numero)> pick) {
    walk.then(what, [pick] {
        auto* grid = child<QTableView>(list(), "DBGrid1");
        if (!grid || !grid->model()) return false;
        QAbstractItemModel* m = grid->model();
        for (int col = 0; col < m->columnCount(); ++col) {
            if (m->headerData(col, Qt::Horizontal).toString() != "Documento") continue;
            for (int r = 0; r < m->rowCount(); ++r) {
                bool ok = false;
                // Dots are removed as thousands separators: "11.001" is read as 11001. Text that
                // is not a number is passed over.
                const double n = m->index(r, col).data().toString().remove('.').toDouble(&ok);
                if (ok && pick(n)) {
                    grid->setFocus();
                    grid->setCurrentIndex(m->index(r, col));
                    return true;
                }
            }
        }
        return false;
    });
}

void Context::openEdocManager() {
    // Capturing this reference ties the lambda to the connection itself, which must outlive the
    // walk. The query runs once for each row tried, until one has a count above zero.
    platform::data::Connection& c = conn;
    chooseInvoice("choose an invoice with the company's own authorised NF-e", [&c](double n) {
        return erp::scalar(c,
                           "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA NE "
                           "JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL "
                           "WHERE N.EMITENTE = 0 AND N.SITUACAO = 'A' AND NE.CODIGO_EMPRESA = 1 "
                           "AND NE.NOTA_ENTRADA = :1",
                           {platform::data::Value(n)})
                   .toDouble() > 0;
    });
    walk.then("press the e-document button (Ctrl+E)", [] {
        QWidget* l = list();
        later([l] { press(l, Qt::Key_E, Qt::ControlModifier); });
        return l != nullptr;
    });
}

void Context::openInvoice() {
    walk.then("open the list's current invoice (Ctrl+Enter)", [] {
        QWidget* l = list();
        if (!l) return false;
        l->activateWindow();
        // press() sends the key to the focused widget, so the grid must have the focus before
        // Ctrl+Enter.
        if (QWidget* grid = child(l, "DBGrid1")) grid->setFocus();
        later([l] { press(l, Qt::Key_Return, Qt::ControlModifier); });
        return true;
    });
    walk.then("the invoice detail shows", [] { return detail() != nullptr; });
}

void Context::leave(bool save) {
    walk.then(save ? "save the invoice (Ctrl+S)" : "leave the invoice (Esc)", [save] {
        later([save] {
            if (QWidget* d = detail()) press(d, save ? Qt::Key_S : Qt::Key_Escape, save ? Qt::ControlModifier : Qt::NoModifier);
        });
        return true;
    });
    // A detail that refuses to close holds the walk here until it times out. A Yes/No question
    // raised on the way is answered No, unless yesToNext was called.
    walk.then("the invoice detail closes", [] { return detail() == nullptr; });
}

void Context::openItem() {
    openInvoice();
    walk.then("the items tab", [] {
        showTab(detail(), "PageControl1", "TabSheet2");
        if (QWidget* grid = child(detail(), "DBGrid3")) grid->setFocus();
        return true;
    });
    walk.then("change the item", [] {
        later([] { click(detail(), "b_modifica_item"); });
        return true;
    });
    walk.then("the item form shows", [] { return itemForm() != nullptr; });
}

void Context::saveItem() {
    walk.then("save the item (Ctrl+S)", [] {
        later([] {
            if (QWidget* item = itemForm()) press(item, Qt::Key_S, Qt::ControlModifier);
        });
        return true;
    });
    walk.then("the item form closes", [] { return itemForm() == nullptr; });
}

// The filter sits on the application and so sees the events of all its widgets. The Context is
// held by reference and must outlive this object.
BoxShot::BoxShot(std::shared_ptr<QString> text, QString file, Context& c) : text_(std::move(text)), file_(std::move(file)), c_(c) {
    qApp->installEventFilter(this);
}

BoxShot::~BoxShot() { qApp->removeEventFilter(this); }

bool BoxShot::eventFilter(QObject* o, QEvent* e) {
    auto* box = qobject_cast<QMessageBox*>(o);
    // The stored text doubles as the "already taken" mark, so the caller has to pass in an empty
    // string.
    if (box && e->type() == QEvent::Show && text_->isEmpty()) {
        *text_ = box->text();
        QDir().mkpath(QFileInfo(file_).absolutePath());
        if (box->grab().save(file_)) c_.addShot(file_);
    }
    // False lets the event go on to the box, which shows as usual.
    return false;
}

}  // namespace host::walk
