// The demo host: opens (and on first run creates) the demo ERP database, publishes the
// session, loads the module and opens the incoming-invoice list. With a display the list is
// a window to work in; without one the same path runs offscreen and leaves screenshots.

#include "Host.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <functional>

namespace {

bool headless() {
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb";
}

// Writes every visible window to a PNG named after it; returns the files written.
QStringList screenshots(const QString& dir, const QString& step) {
    QStringList files;
    QDir().mkpath(dir);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const QString name = w->objectName().isEmpty() ? QString("window") : w->objectName();
        const QString file = QString("%1/%2-%3.png").arg(dir, step, name);
        if (w->grab().save(file)) files << file;
    }
    return files;
}

QWidget* window(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return w;
    return nullptr;
}

// Presses a key on a window as a user would.
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, key, mods);
}

// Opens the list's current invoice (Ctrl+Enter) and, once the detail is up in its modal run,
// lets `act` work on it and pictures it, then saves it (Ctrl+S) when `act` says so or leaves
// it (Esc). A
// question whether to save is answered No. Gives up after a while, so that a failure to
// open never leaves the walk waiting.
QStringList onCurrentInvoice(const QString& dir, const QString& step, const std::function<bool(QWidget*)>& act) {
    QStringList shots;
    QWidget* list = window("F_NotasEntrada");
    if (!list) return shots;
    QTimer poll;
    int tries = 0;
    bool acted = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* detail = window("F_NotasEntradaDetalhe");
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QAbstractButton* answer = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::NoRole || (!answer && box->buttonRole(b) == QMessageBox::AcceptRole))
                    answer = b;
            if (answer) answer->click();
            else box->close();
            return;
        }
        if (acted) {
            if (!detail) poll.stop();
            else if (++tries > 100) detail->close();
            return;
        }
        if (!detail && ++tries < 100) return;
        acted = true;
        tries = 0;
        if (!detail) {
            poll.stop();
            return;
        }
        QApplication::processEvents();
        const bool save = act(detail);
        QApplication::processEvents();
        shots << screenshots(dir, step);
        if (save) press(detail, Qt::Key_S, Qt::ControlModifier);
        else press(detail, Qt::Key_Escape);
    });
    poll.start(100);
    list->activateWindow();
    QApplication::processEvents();
    if (QWidget* grid = list->findChild<QWidget*>("DBGrid1")) grid->setFocus();
    QApplication::processEvents();
    press(list, Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    return shots;
}

// Types into a memo of the detail as a user would.
void typeInto(QWidget* form, const char* name, const QString& text) {
    if (auto* memo = form->findChild<QWidget*>(name)) {
        memo->setFocus();
        QTest::keyClicks(memo, text);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool offscreen = headless();
    if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString demoDir = QString::fromUtf8(NORVA_DEMO_DIR);
    try {
        auto conn = host::openDemoDatabase(demoDir + "/erp-demo.db");
        host::publishSession(*conn, {"LANGUAGE=1", "DEFAULT COMPANY=1"});
        QStringList shots;
        {
            host::Module module(QString::fromUtf8(NORVA_MODULE_PATH));
            module.DBSync(*conn);
            module.Ex_F_NotasEntrada(false);
            if (offscreen) {
                QApplication::processEvents();
                shots << screenshots(demoDir, "01-list");
                // Look at the current invoice, then note something on it and save (Ctrl+S).
                const QString note = QString("Conferida em %1").arg(QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm"));
                shots << onCurrentInvoice(demoDir, "02-detail", [](QWidget*) { return false; });
                shots << onCurrentInvoice(demoDir, "03-detail-edited", [&](QWidget* d) {
                    typeInto(d, "DBMemo1", note);
                    return true;
                });
                QApplication::processEvents();
                shots << screenshots(demoDir, "04-list-after-save");
                shots << onCurrentInvoice(demoDir, "05-detail-saved", [](QWidget*) { return false; });
            } else {
                // The list does not end the host's loop when closed; the host ends when
                // the module shows no window any more.
                QTimer idle;
                QObject::connect(&idle, &QTimer::timeout, [&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible()) return;
                    app.quit();
                });
                idle.start(500);
                app.exec();
            }
            module.LibExit();
        }
        if (offscreen) {
            std::printf("No display: ran offscreen. Screenshots:\n");
            for (const QString& f : shots) std::printf("  %s\n", qPrintable(f));
            if (shots.isEmpty()) {
                std::fprintf(stderr, "The module showed no window.\n");
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
