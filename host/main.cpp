// The demo host: opens (and on first run creates) the demo ERP database, publishes the
// session, loads the module and opens the incoming-invoice list. With a display the list is
// a window to work in; without one the same path runs offscreen and leaves screenshots.

#include "Host.h"

#include <QApplication>
#include <QDir>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <exception>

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

// Opens the list's current invoice (Ctrl+Enter), pictures the detail while it is shown
// modally, and closes it again with Esc.
QStringList openCurrentInvoice(const QString& dir, const QString& step) {
    QStringList shots;
    QWidget* list = window("F_NotasEntrada");
    if (!list) return shots;
    // Acts once the detail is up (it opens in a modal run of its own): pictures it, closes it
    // with Esc and, if it asks whether to save, answers No. Gives up after a while, so that a
    // failure to open never leaves the walk waiting.
    QTimer poll;
    int tries = 0;
    bool closing = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* detail = window("F_NotasEntradaDetalhe");
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
            else box->close();
            return;
        }
        if (closing) {
            if (!detail) poll.stop();
            else if (++tries > 100) detail->close();
            return;
        }
        if (!detail && ++tries < 100) return;
        QApplication::processEvents();
        shots << screenshots(dir, step);
        closing = true;
        tries = 0;
        if (detail) press(detail, Qt::Key_Escape);
        else poll.stop();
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
                shots << openCurrentInvoice(demoDir, "02-detail");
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
