// The demo host: opens (and on first run creates) the demo ERP database, publishes the
// session, loads the module and opens the incoming-invoice list. With a display the list is
// a window to work in; without one the same path runs offscreen and leaves screenshots.

#include "Host.h"
#include "walk/Walks.h"

#include "erp/seed/SeedEdocNFSe.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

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
    "The walk's subjects, in this order:\n"
    "@SUBJECTS@"
    "\n"
    "  --walk   walk the screens on the display too (under Xvfb, for instance)\n"
    "  --help   show this text\n"
    "\n"
    "The demo database and the screenshots are in " NORVA_DEMO_DIR " (NORVA_DEMO_DIR names\n"
    "another folder); delete erp-demo.db there to start again from fresh demo data. The walk\n"
    "always starts from fresh demo data.\n";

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

}  // namespace

using namespace host;

int main(int argc, char** argv) {
    bool walkOnDisplay = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::string subjects;
            for (const char* what : walk::kSubjects) subjects += std::string("  - ") + what + "\n";
            std::string usage = kUsage;
            usage.replace(usage.find("@SUBJECTS@"), 10, subjects);
            std::fputs(usage.c_str(), stdout);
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
        // Secrets made now seal no key of a database seeded before: it is seeded again.
        const bool freshSecrets = host::demoSettings(demoDir);
        // The walk's steps expect the demo data as seeded (numbers not yet used, boxes not yet
        // sent), so every walk starts from fresh demo data; working on a display keeps it.
        if (freshSecrets || walking)
            for (const char* f : {"/erp-demo.db", "/erp-demo.db-wal", "/erp-demo.db-shm", "/erp-master.db",
                                  "/erp-master.db-wal", "/erp-master.db-shm"})
                QFile::remove(demoDir + f);
        auto conn = host::openDemoDatabase(demoDir + "/erp-demo.db");
        auto master = host::openDemoMasterDatabase(demoDir + "/erp-master.db");
        // The NFS-e component's own database, beside the demo's.
        if (!qEnvironmentVariableIsSet("NORVA_EDOC_NFSE_DB") && erp::criaBancoEdocNFSe(demoDir + "/edoc-nfse.db"))
            qputenv("NORVA_EDOC_NFSE_DB", QString(demoDir + "/edoc-nfse.db").toLocal8Bit());
        host::publishSession(*conn, {"LANGUAGE=1", "DEFAULT COMPANY=1"});
        walk::Context c(*conn, demoDir);
        bool walkFailed = false;
        // Before the module is loaded: Qt keeps the type registrations of a library that was
        // unloaded, so the host's own forms must not come after it.
        if (walking) walkFailed = !walk::payablesWalk(c);
        if (walking) walkFailed = !walk::payablesCostWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::payablesTabsWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::boxesWalk(c, *master) || walkFailed;
        if (walking) walkFailed = !walk::romaneioWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::reclassificacaoWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::integrationsWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::boletoWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::hsbcBoletoWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::boletoRegistroWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::pdvWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::satWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::cteWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::cteVoidingWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::mdfeWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::expeditionWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::servicosExternosWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::epecWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::viagemWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::modelosWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::monitoramentoWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::formularioWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::layoutWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::managerWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::managerNfseWalk(c) || walkFailed;
        if (walking) walkFailed = !walk::managerEnvioWalk(c) || walkFailed;
        // The manifest the send authorised is the one the closing walk closes.
        if (walking) walkFailed = !walk::managerMdfeWalk(c) || walkFailed;
        {
            host::Module module(QString::fromUtf8(NORVA_MODULE_PATH));
            module.DBSync(*conn);
            module.Ex_F_NotasEntrada(false);
            if (walking) {
                walk::invoiceWalk(c);
                walk::reportWalk(c);
                walk::edocWalk(c);
                walk::itemTaxWalk(c);
                walk::itemTax2Walk(c);
                walk::detailTabsWalk(c);
                walk::returnsWalk(c);
                walk::sefazWalk(c);
                walk::sendWalk(c);
                walk::printWalk(c);
                walk::cceWalk(c);
                walk::cancelWalk(c);
                walk::eventsWalk(c);
                walk::voidingWalk(c);
                walk::cattleWalk(c);
                walk::costsWalk(c);
                walk::itemCostWalk(c);
                walk::closeListWalk(c);
                walkFailed = !c.walk.run(20000) || walkFailed;
                if (!walkFailed) walkFailed = !c.runChecks();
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
            for (const QString& f : c.shots()) std::printf("  %s\n", qPrintable(f));
            if (c.shots().isEmpty()) {
                std::fprintf(stderr, "The module showed no window.\n");
                return 1;
            }
            if (c.layoutFaults() > 0) {
                std::fprintf(stderr, "The screens cut or overlap %d captions or values (listed above).\n", c.layoutFaults());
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
