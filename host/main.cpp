// The demo host: opens (and on first run creates) the demo ERP database, publishes the
// session, loads the module and opens the incoming-invoice list. With a display the list is
// a window to work in; without one the same path runs offscreen and leaves screenshots.

#include "Host.h"

#include "erp/Erp.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

// A scripted walk through the screens, driven as a user would: each step is polled every
// 100 ms until it says it is done. A step that opens a modal window must do so from a
// single-shot timer, so that the poll keeps running inside the modal's own loop. Message
// boxes are answered No (or OK) and written to the output. The walk gives up after a while,
// closing whatever is still open, so that a failure never leaves it waiting.
class Walk {
public:
    using Step = std::function<bool()>;
    void then(const char* what, Step step) { steps_.push_back({what, std::move(step)}); }

    bool run(int timeoutMs) {
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer clock;
        std::size_t next = 0;
        bool failed = false;
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                const std::size_t at = std::min(next, steps_.size() - 1);
                std::printf("  step %zu, %s: \"%s\"\n", at + 1, steps_[at].first, qPrintable(box->text().simplified()));
                QAbstractButton* answer = nullptr;
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::NoRole || (!answer && box->buttonRole(b) == QMessageBox::AcceptRole))
                        answer = b;
                QTimer::singleShot(0, box, [box, answer] {
                    if (answer) answer->click();
                    else box->close();
                });
                return;
            }
            if (failed || clock.elapsed() > timeoutMs) {
                if (!failed) std::fprintf(stderr, "The walk gave up at: %s\n", steps_[next].first);
                failed = true;
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    QTimer::singleShot(0, modal, [modal] { modal->close(); });
                    return;
                }
                loop.quit();
                return;
            }
            if (next < steps_.size() && steps_[next].second()) ++next;
            if (next == steps_.size()) loop.quit();
        });
        poll.start(100);
        loop.exec();
        return !failed;
    }

private:
    std::vector<std::pair<const char*, Step>> steps_;
};

// Runs `act` from the event loop, outside the step that schedules it.
void later(std::function<void()> act) { QTimer::singleShot(0, qApp, std::move(act)); }

template <class T = QWidget>
T* child(QWidget* w, const char* name) {
    return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

void showTab(QWidget* form, const char* pages, const char* tab) {
    if (auto* p = child<QTabWidget>(form, pages))
        if (QWidget* t = child(form, tab)) p->setCurrentWidget(t);
    QApplication::processEvents();
}

// Types into a field of a form as a user would; an edit's text is replaced and the edit left
// (Tab), a memo's text is added to.
void typeInto(QWidget* form, const char* name, const QString& text, bool memo = false) {
    if (QWidget* edit = child(form, name)) {
        edit->setFocus();
        if (!memo) QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        if (!memo) QTest::keyClick(edit, Qt::Key_Tab);
    }
}

void click(QWidget* form, const char* name) {
    if (auto* b = child<QAbstractButton>(form, name)) b->click();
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
        bool walkFailed = false;
        {
            host::Module module(QString::fromUtf8(NORVA_MODULE_PATH));
            module.DBSync(*conn);
            module.Ex_F_NotasEntrada(false);
            if (offscreen) {
                QWidget* list = window("F_NotasEntrada");
                auto detail = [] { return window("F_NotasEntradaDetalhe"); };
                auto itemForm = [] { return window("F_NotasEntradaDetalheItem"); };
                Walk walk;
                auto shot = [&](const char* step) {
                    walk.then(step, [&shots, demoDir, step] {
                        QApplication::processEvents();
                        shots << screenshots(demoDir, step);
                        return true;
                    });
                };
                auto openInvoice = [&] {
                    walk.then("open the list's current invoice (Ctrl+Enter)", [list] {
                        list->activateWindow();
                        if (QWidget* grid = child(list, "DBGrid1")) grid->setFocus();
                        later([list] { press(list, Qt::Key_Return, Qt::ControlModifier); });
                        return true;
                    });
                    walk.then("the invoice detail shows", [detail] { return detail() != nullptr; });
                };
                auto leave = [&](bool save) {
                    walk.then(save ? "save the invoice (Ctrl+S)" : "leave the invoice (Esc)", [detail, save] {
                        later([detail, save] {
                            if (QWidget* d = detail())
                                press(d, save ? Qt::Key_S : Qt::Key_Escape, save ? Qt::ControlModifier : Qt::NoModifier);
                        });
                        return true;
                    });
                    walk.then("the invoice detail closes", [detail] { return detail() == nullptr; });
                };

                // Look at the current invoice, then note something on it and save it.
                const QDateTime now = QDateTime::currentDateTime();
                const QString note = QString("Conferida em %1").arg(now.toString("dd/MM/yyyy hh:mm"));
                shot("01-list");
                openInvoice();
                shot("02-detail");
                leave(false);
                openInvoice();
                walk.then("note something", [detail, note] {
                    typeInto(detail(), "DBMemo1", note, true);
                    return true;
                });
                shot("03-detail-edited");
                leave(true);
                shot("04-list-after-save");
                openInvoice();
                shot("05-detail-saved");
                leave(false);

                // Change the first item's ICMS value by hand, save the item: the invoice is saved
                // and its taxes regenerated from the items.
                const double icms = (10000 + (now.time().msecsSinceStartOfDay() / 1000) % 9000) / 100.0;
                const QString typed = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(icms, 'f', 2);
                openInvoice();
                walk.then("the items tab", [detail] {
                    showTab(detail(), "PageControl1", "TabSheet2");
                    if (QWidget* grid = child(detail(), "DBGrid3")) grid->setFocus();
                    return true;
                });
                shot("06-detail-items");
                walk.then("change the item", [detail] {
                    later([detail] { click(detail(), "b_modifica_item"); });
                    return true;
                });
                walk.then("the item form shows", [itemForm] { return itemForm() != nullptr; });
                walk.then("type the item's ICMS value", [itemForm, typed] {
                    QWidget* item = itemForm();
                    showTab(item, "PageControl2", "TabSheet3");
                    if (auto* box = child<QAbstractButton>(item, "chkLiberadoICMS"); box && !box->isChecked()) box->click();
                    typeInto(item, "DBEdit5", typed);
                    return true;
                });
                shot("07-item-edited");
                walk.then("save the item (Ctrl+S)", [itemForm] {
                    later([itemForm] {
                        if (QWidget* item = itemForm()) press(item, Qt::Key_S, Qt::ControlModifier);
                    });
                    return true;
                });
                walk.then("the item form closes", [itemForm] { return itemForm() == nullptr; });
                walk.then("the taxes tab", [detail] {
                    showTab(detail(), "PageControl1", "TabSheet3");
                    return true;
                });
                shot("08-detail-taxes-regenerated");
                leave(false);

                // The item's tax situation: an untaxed ICMS situation zeroes and locks the ICMS
                // value; back on its own situation, the value typed under its liberation box
                // survives saving and reopening.
                const double icmsLiberado = icms + 1;
                const QString typedLiberado =
                    QLocale(QLocale::Portuguese, QLocale::Brazil).toString(icmsLiberado, 'f', 2);
                auto situacaoOriginal = std::make_shared<QString>();
                auto openItem = [&] {
                    openInvoice();
                    walk.then("the items tab", [detail] {
                        showTab(detail(), "PageControl1", "TabSheet2");
                        if (QWidget* grid = child(detail(), "DBGrid3")) grid->setFocus();
                        return true;
                    });
                    walk.then("change the item", [detail] {
                        later([detail] { click(detail(), "b_modifica_item"); });
                        return true;
                    });
                    walk.then("the item form shows", [itemForm] { return itemForm() != nullptr; });
                };
                openItem();
                walk.then("an untaxed ICMS situation (040)", [itemForm, situacaoOriginal] {
                    QWidget* item = itemForm();
                    showTab(item, "PageControl2", "TabSheet3");
                    if (auto* e = child<QLineEdit>(item, "DBEdit23")) *situacaoOriginal = e->text();
                    typeInto(item, "DBEdit23", "040");
                    auto* valor = child<QLineEdit>(item, "DBEdit5");
                    return valor && valor->isReadOnly();
                });
                shot("09-item-icms-untaxed");
                walk.then("its own ICMS situation again", [itemForm, situacaoOriginal] {
                    typeInto(itemForm(), "DBEdit23", *situacaoOriginal);
                    return true;
                });
                walk.then("free the ICMS value and type it", [itemForm, typedLiberado] {
                    QWidget* item = itemForm();
                    auto* box = child<QAbstractButton>(item, "chkLiberadoICMS");
                    if (!box) return false;
                    box->setFocus();
                    if (!box->isChecked()) box->click();
                    typeInto(item, "DBEdit5", typedLiberado);
                    return box->isChecked();
                });
                shot("10-item-icms-freed");
                walk.then("save the item (Ctrl+S)", [itemForm] {
                    later([itemForm] {
                        if (QWidget* item = itemForm()) press(item, Qt::Key_S, Qt::ControlModifier);
                    });
                    return true;
                });
                walk.then("the item form closes", [itemForm] { return itemForm() == nullptr; });
                leave(false);
                openItem();
                walk.then("the reopened item keeps its box and value", [itemForm] {
                    showTab(itemForm(), "PageControl2", "TabSheet3");
                    auto* box = child<QAbstractButton>(itemForm(), "chkLiberadoICMS");
                    return box && box->isChecked();
                });
                shot("11-item-reopened");
                walk.then("save the item again (Ctrl+S)", [itemForm] {
                    later([itemForm] {
                        if (QWidget* item = itemForm()) press(item, Qt::Key_S, Qt::ControlModifier);
                    });
                    return true;
                });
                walk.then("the item form closes", [itemForm] { return itemForm() == nullptr; });
                leave(false);
                walk.then("close the list", [] {
                    later([] {
                        if (QWidget* l = window("F_NotasEntrada")) l->close();
                    });
                    return true;
                });
                walk.then("the list closes", [] { return window("F_NotasEntrada") == nullptr; });

                walkFailed = !walk.run(60000);
                if (!walkFailed) {
                    const platform::data::Value stored = erp::scalar(*conn,
                        "SELECT MAX(IE.SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA IE "
                        "JOIN NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA T ON T.SEQUENCIAL_ITEM_ENTRADA = IE.SEQUENCIAL_ITEM_ENTRADA "
                        "AND T.CODIGO_TIPO_IMPOSTO = 1 WHERE ABS(IE.VALOR_ICMS_NFE - :1) < 0.005 AND ABS(T.VALOR_IMPOSTO - :1) < 0.005",
                        {platform::data::Value(icms)});
                    if (stored.isNull()) {
                        std::fprintf(stderr, "The item's ICMS value %s was not stored and regenerated.\n", qPrintable(typed));
                        walkFailed = true;
                    } else {
                        std::printf("Item %lld: ICMS value %s typed, stored and regenerated into its tax row.\n",
                                    static_cast<long long>(stored.toDouble()), qPrintable(typed));
                    }
                    const platform::data::Value freed = erp::scalar(*conn,
                        "SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA "
                        "WHERE ABS(VALOR_ICMS_NFE - :1) < 0.005 AND LIBERADO_VALOR_ICMS_NFE = 1",
                        {platform::data::Value(icmsLiberado)});
                    if (freed.isNull()) {
                        std::fprintf(stderr, "The item's freed ICMS value %s and its box were not kept.\n",
                                     qPrintable(typedLiberado));
                        walkFailed = true;
                    } else {
                        std::printf("Item %lld: freed ICMS value %s and its box kept after reopening.\n",
                                    static_cast<long long>(freed.toDouble()), qPrintable(typedLiberado));
                    }
                }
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
            if (walkFailed) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
