// The demo host: opens (and on first run creates) the demo ERP database, publishes the
// session, loads the module and opens the incoming-invoice list. With a display the list is
// a window to work in; without one the same path runs offscreen and leaves screenshots.

#include "Host.h"

#include "erp/Erp.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/Database.h"
#include "platform/ui/Form.h"
#include "platform/ui/LayoutCheck.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <exception>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: norva_host [--walk]\n"
    "\n"
    "The demo host of the incoming-invoice module: opens the demo ERP database (creating and\n"
    "seeding it on first use), publishes the session, loads the module and opens the\n"
    "incoming-invoice list.\n"
    "\n"
    "With a display the list is a window to work in; the host ends when the module shows no\n"
    "window any more. Without a display, or with one that cannot be opened, it runs offscreen:\n"
    "it walks the screens as a user would (changes a payable title's due date; opens an invoice,\n"
    "notes something on it and saves it, changes an item's ICMS value and saves it), checks that\n"
    "the changes reached the database,\n"
    "and writes a screenshot of every step to the demo folder. It fails when a step does not\n"
    "happen, or when a screen cuts a caption or a value, or shows one over another.\n"
    "\n"
    "  --walk   walk the screens on the display too (under Xvfb, for instance)\n"
    "  --help   show this text\n"
    "\n"
    "The demo database and the screenshots are in " NORVA_DEMO_DIR " (NORVA_DEMO_DIR names\n"
    "another folder); delete erp-demo.db there to start again from fresh demo data.\n";

// Without a display, offscreen; with one, its platform, falling back to offscreen when it
// cannot be opened (Qt tries the names in turn). A platform the user chose is left alone.
void choosePlatform() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb;offscreen");
    else
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
}

// Prints what is cut or overlapping on the shown windows; returns how many such faults.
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

// A step that writes every visible window to a PNG and counts what they cut or overlap.
void shotStep(Walk& walk, QStringList& shots, int& layoutFaults, const QString& dir, const char* step) {
    walk.then(step, [&shots, &layoutFaults, dir, step] {
        QApplication::processEvents();
        shots << screenshots(dir, step);
        layoutFaults += reportLayout(step);
        return true;
    });
}

// The payable-titles list for the demo company, one open title in its detail, a new due
// date typed and saved, and the database checked. The invoice detail's due-date actions are
// the module's way in and do not exist yet, so the host shows the list itself, on its own
// connection to the same database.
bool payablesWalk(platform::data::Connection& conn, const QString& demoDir, QStringList& shots, int& layoutFaults) {
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&conn);
    erp::setSessionValue(conn, "EMPRESA", platform::data::Value(1.0));
    auto* list = platform::ui::CreateForm<payables::TF_Titulo_Pagar>(nullptr);
    payables::F_Titulo_Pagar = list;
    struct Frees {
        payables::TF_Titulo_Pagar* f;
        platform::data::Database& db;
        ~Frees() {
            f->Free();
            payables::F_Titulo_Pagar = nullptr;
            db.ReleaseHandle();
        }
    } frees{list, db};
    auto detail = [] { return window("F_Titulo_Pagar_Detalhe"); };
    const QDate due = QDate::currentDate().addDays(45);
    double key = 0;
    Walk walk;
    auto shot = [&](const char* step) { shotStep(walk, shots, layoutFaults, demoDir, step); };
    walk.then("open the payable titles of the demo company", [list] {
        list->Show();
        list->Combo_Empresa->SetKeyValue(platform::data::Value(1.0));
        list->CheckBox3->SetChecked(true);
        list->B_Pesquisa->Click();
        return window("F_Titulo_Pagar") != nullptr;
    });
    shot("payables-1-list");
    walk.then("choose an open loose title", [list, &key] {
        if (QWidget* grid = child(list, "DBGrid1")) grid->setFocus();
        platform::data::Query& q = list->Q_TituloPagar;
        if (!q.Locate("NUMERO_TITULO", {platform::data::Value("D-1001")})) return false;
        key = q.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsFloat();
        return true;
    });
    shot("payables-2-list-title-chosen");
    // As the invoice detail's change of a due date does: the list, unseen, on the title's
    // key, and its change action.
    walk.then("open the title to change its due date", [list, &key] {
        list->Hide();
        platform::data::Query& q = list->Q_TituloPagar;
        q.Close();
        q.ParamByName("CHAVE").SetAsFloat(key);
        q.ParamByName("EMPRESA").SetAsFloat(0);
        for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(p).SetAsString("S");
        q.Open();
        list->F_Titulo_Pagar_Detalhe->B_Novo->setVisible(false);
        list->F_Titulo_Pagar_Detalhe->Novo1->SetVisible(false);
        list->F_Titulo_Pagar_Detalhe->Novo1->SetEnabled(false);
        list->F_Titulo_Pagar_Detalhe->RG_Origem->SetReadOnly(true);
        later([list] { list->B_Altera->Click(); });
        return true;
    });
    walk.then("the title detail shows", [detail] { return detail() != nullptr; });
    shot("payables-3-detail");
    walk.then("type a new due date", [detail, due] {
        typeInto(detail(), "DBDateEdit3", due.toString("dd/MM/yyyy"));
        return true;
    });
    shot("payables-4-detail-edited");
    walk.then("save the title (Ctrl+S)", [detail] {
        later([detail] {
            if (QWidget* d = detail()) press(d, Qt::Key_S, Qt::ControlModifier);
        });
        return true;
    });
    walk.then("the title detail closes", [detail] { return detail() == nullptr; });
    walk.then("close the list", [list] {
        list->Close();
        return true;
    });
    if (!walk.run(30000)) return false;
    const platform::data::Value stored = erp::scalar(conn,
        "SELECT DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {platform::data::Value(key)});
    if (stored.isNull() || stored.toDate().toQDate() != due) {
        std::fprintf(stderr, "Title %.0f: the due date %s was not stored.\n", key, qPrintable(due.toString("dd/MM/yyyy")));
        return false;
    }
    std::printf("Title %.0f: due date changed to %s and stored.\n", key, qPrintable(due.toString("dd/MM/yyyy")));
    return true;
}

// The invoice list's e-document button on an invoice with the company's own NF-e: the
// in-process manager opens on the NF-e tab, an action writes its progress line, and Esc
// closes it back to the list.
void edocWalk(Walk& walk, const std::function<void(const char*)>& shot, QWidget* list, platform::data::Connection& conn) {
    const QDate from = QDate::currentDate().addDays(-90);
    walk.then("list the last three months", [list, from] {
        typeInto(list, "VelmarDateTimeEdit1", from.toString("ddMMyyyy"));
        click(list, "b_executa");
        return true;
    });
    auto ownNfe = [&conn](const QString& number) {
        bool ok = false;
        const double n = QString(number).remove('.').toDouble(&ok);
        return ok && erp::scalar(conn,
                                 "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA NE "
                                 "JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL "
                                 "WHERE N.EMITENTE = 0 AND NE.CODIGO_EMPRESA = 1 AND NE.NOTA_ENTRADA = :1",
                                 {platform::data::Value(n)})
                             .toDouble() > 0;
    };
    walk.then("choose an invoice with the company's own NF-e", [list, ownNfe] {
        auto* grid = child<QTableView>(list, "DBGrid1");
        if (!grid || !grid->model()) return false;
        QAbstractItemModel* m = grid->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->headerData(c, Qt::Horizontal).toString() != "Documento") continue;
            for (int r = 0; r < m->rowCount(); ++r)
                if (ownNfe(m->index(r, c).data().toString())) {
                    grid->setFocus();
                    grid->setCurrentIndex(m->index(r, c));
                    return true;
                }
        }
        return false;
    });
    walk.then("press the e-document button (Ctrl+E)", [list] {
        later([list] { press(list, Qt::Key_E, Qt::ControlModifier); });
        return true;
    });
    auto manager = [] { return window("F_eDoc_Nativo"); };
    walk.then("the e-document manager shows on the NF-e tab", [manager] {
        QWidget* m = manager();
        auto* pages = child<QTabWidget>(m, "PageControl1");
        return m && pages && pages->currentWidget() == child(m, "TabSheetNFe");
    });
    shot("11-edoc-manager");
    walk.then("send: the action writes its progress line", [manager] {
        click(manager(), "btnEnvia");
        auto* box = child<QTextEdit>(manager(), "RichProgresso");
        if (!box || box->toPlainText().trimmed().isEmpty()) return false;
        std::printf("E-document manager progress: %s\n", qPrintable(box->toPlainText().trimmed()));
        return true;
    });
    shot("12-edoc-progress");
    walk.then("close the manager (Esc)", [manager] {
        later([manager] {
            if (QWidget* m = manager()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list", [manager] { return manager() == nullptr && window("F_NotasEntrada") != nullptr; });
}

}  // namespace

int main(int argc, char** argv) {
    bool walkOnDisplay = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--walk")) {
            walkOnDisplay = true;
            continue;
        }
        std::fprintf(stderr, "norva_host: unknown option %s\n%s", argv[i], kUsage);
        return 2;
    }
    choosePlatform();
    QApplication app(argc, argv);
    const QString platform = QGuiApplication::platformName();
    const bool offscreen = platform == "offscreen" || platform == "minimal";
    if (offscreen && qEnvironmentVariable("QT_QPA_PLATFORM").contains(';'))
        std::printf("Cannot open the display \"%s\": running offscreen instead.\n",
                    qPrintable(qEnvironmentVariableIsEmpty("DISPLAY") ? qEnvironmentVariable("WAYLAND_DISPLAY")
                                                                       : qEnvironmentVariable("DISPLAY")));
    const bool walking = offscreen || walkOnDisplay;
    const QString demoDir = qEnvironmentVariableIsEmpty("NORVA_DEMO_DIR") ? QString::fromUtf8(NORVA_DEMO_DIR)
                                                                          : qEnvironmentVariable("NORVA_DEMO_DIR");
    try {
        auto conn = host::openDemoDatabase(demoDir + "/erp-demo.db");
        host::publishSession(*conn, {"LANGUAGE=1", "DEFAULT COMPANY=1"});
        QStringList shots;
        bool walkFailed = false;
        bool reportFailed = false;
        int layoutFaults = 0;
        // Before the module is loaded: Qt keeps the type registrations of a library that was
        // unloaded, so the host's own forms must not come after it.
        if (walking) walkFailed = !payablesWalk(*conn, demoDir, shots, layoutFaults);
        {
            host::Module module(QString::fromUtf8(NORVA_MODULE_PATH));
            module.DBSync(*conn);
            module.Ex_F_NotasEntrada(false);
            if (walking) {
                QWidget* list = window("F_NotasEntrada");
                auto detail = [] { return window("F_NotasEntradaDetalhe"); };
                auto itemForm = [] { return window("F_NotasEntradaDetalheItem"); };
                Walk walk;
                auto shot = [&](const char* step) { shotStep(walk, shots, layoutFaults, demoDir, step); };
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
                // Print the current invoice's one-invoice report into a PDF through the print
                // dialog, as a user printing to a file does.
                const QString notaPdf = demoDir + "/nota-entrada-unica.pdf";
                QFile::remove(notaPdf);
                auto reportDialog = [] { return window("F_RelNotasEntradaUnica"); };
                walk.then("open the one-invoice report", [list] {
                    later([list] { click(list, "BtnImprime1"); });
                    return true;
                });
                walk.then("the report dialog shows", [reportDialog] { return reportDialog() != nullptr; });
                shot("09-invoice-report");
                walk.then("print the report", [reportDialog] {
                    later([reportDialog] { click(reportDialog(), "B_Imprime"); });
                    return true;
                });
                walk.then("print into a PDF file", [notaPdf] {
                    QWidget* dlg = nullptr;
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible() && w->inherits("QPrintDialog")) dlg = w;
                    if (!dlg) return false;
                    auto* printers = child<QComboBox>(dlg, "printers");
                    auto* file = child<QLineEdit>(dlg, "filename");
                    if (!printers || !file) return false;
                    printers->setCurrentIndex(printers->count() - 1);   // "Print to File (PDF)"
                    file->setText(notaPdf);
                    later([dlg] { QMetaObject::invokeMethod(dlg, "accept"); });
                    return true;
                });
                walk.then("the PDF is written", [notaPdf] { return QFileInfo(notaPdf).size() > 0; });
                walk.then("check the PDF's text", [&, notaPdf, reportDialog] {
                    QWidget* d = reportDialog();
                    const QString numero = child<QLineEdit>(d, "NotaEntradaID")->text();
                    const QString empresa = child<QLineEdit>(d, "EmpresaOrigemID")->text();
                    const QString material = erp::scalar(*conn,
                        "SELECT M.NOME_MATERIAL FROM NORVA_MAT.ITEM_ENTRADA I "
                        "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
                        "JOIN NORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                        "WHERE N.NOTA_ENTRADA = :1 AND N.CODIGO_EMPRESA = :2 AND I.CODIGO_ALMOXARIFADO > 0 "
                        "ORDER BY I.SEQUENCIAL_ITEM_ENTRADA",
                        {platform::data::Value(numero.toDouble()), platform::data::Value(empresa.toDouble())}).toString();
                    QProcess text;
                    text.start("pdftotext", {"-layout", notaPdf, "-"});
                    text.waitForFinished(30000);
                    const QString found = QString::fromUtf8(text.readAllStandardOutput());
                    if (numero.isEmpty() || !found.contains(numero) || material.isEmpty() || !found.contains(material)) {
                        std::fprintf(stderr, "The invoice report %s lacks the invoice %s or its first material \"%s\".\n",
                                     qPrintable(notaPdf), qPrintable(numero), qPrintable(material));
                        reportFailed = true;
                    } else {
                        std::printf("Invoice %s printed to %s with its first material \"%s\".\n", qPrintable(numero),
                                    qPrintable(notaPdf), qPrintable(material));
                    }
                    // The report's first page as a picture beside the PDF.
                    QProcess png;
                    png.start("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", notaPdf,
                                           demoDir + "/10-invoice-report-page1"});
                    if (png.waitForFinished(30000) && png.exitCode() == 0) shots << demoDir + "/10-invoice-report-page1.png";
                    return true;
                });
                walk.then("close the report dialog", [reportDialog] {
                    later([reportDialog] { click(reportDialog(), "B_Sair"); });
                    return true;
                });
                walk.then("the report dialog closes", [reportDialog] { return reportDialog() == nullptr; });
                edocWalk(walk, shot, list, *conn);


                // The item's tax situation: an untaxed ICMS situation zeroes and locks the ICMS
                // value; back on its own situation, the value typed under its liberation box
                // survives saving and reopening.
                // The same value as above: typed again once the situation change has recomputed it.
                const double icmsLiberado = icms;
                const QString typedLiberado =
                    QLocale(QLocale::Portuguese, QLocale::Brazil).toString(icmsLiberado, 'f', 2);
                auto situacaoOriginal = std::make_shared<QString>();
                auto aliquotaOriginal = std::make_shared<QString>();
                // The untaxed situation also clears the ICMS-ST base and rate: they are typed back.
                auto stOriginal = std::make_shared<QStringList>();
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
                walk.then("an untaxed ICMS situation (040)", [itemForm, situacaoOriginal, aliquotaOriginal, stOriginal] {
                    QWidget* item = itemForm();
                    showTab(item, "PageControl2", "TabSheet3");
                    if (situacaoOriginal->isEmpty())
                        if (auto* e = child<QLineEdit>(item, "DBEdit23")) *situacaoOriginal = e->text();
                    if (aliquotaOriginal->isEmpty())
                        if (auto* e = child<QLineEdit>(item, "DBEdit18")) *aliquotaOriginal = e->text();
                    if (stOriginal->isEmpty())
                        for (const char* n : {"DbEdtBaseCalculoAproveitamentoICMSST", "DbEdtAliquotaAproveitamentoICMSST"})
                            if (auto* e = child<QLineEdit>(item, n)) *stOriginal << e->text();
                    typeInto(item, "DBEdit23", "040");
                    auto* valor = child<QLineEdit>(item, "DBEdit5");
                    return valor && valor->isReadOnly();
                });
                shot("13-item-icms-untaxed");
                walk.then("its own ICMS situation, rate and ICMS-ST again",
                          [itemForm, situacaoOriginal, aliquotaOriginal, stOriginal] {
                    QWidget* item = itemForm();
                    typeInto(item, "DBEdit23", *situacaoOriginal);
                    typeInto(item, "DBEdit18", *aliquotaOriginal);
                    showTab(item, "PageControl2", "TabSheet4");
                    const char* st[] = {"DbEdtBaseCalculoAproveitamentoICMSST", "DbEdtAliquotaAproveitamentoICMSST"};
                    for (int i = 0; i < stOriginal->size() && i < 2; ++i)
                        if (auto* e = child<QLineEdit>(item, st[i]); e && e->isEnabled()) typeInto(item, st[i], stOriginal->at(i));
                    showTab(item, "PageControl2", "TabSheet3");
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
                shot("14-item-icms-freed");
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
                shot("15-item-reopened");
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

                walkFailed = !walk.run(60000) || walkFailed || reportFailed;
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
        if (walking) {
            std::printf(offscreen ? "Ran offscreen. Screenshots:\n" : "Walked the screens. Screenshots:\n");
            for (const QString& f : shots) std::printf("  %s\n", qPrintable(f));
            if (shots.isEmpty()) {
                std::fprintf(stderr, "The module showed no window.\n");
                return 1;
            }
            if (layoutFaults > 0) {
                std::fprintf(stderr, "The screens cut or overlap %d captions or values (listed above).\n", layoutFaults);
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
