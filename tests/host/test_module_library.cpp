// The real module, loaded with dlopen and driven through its three exports as the host does.
#include "Host.h"

#include "erp/Erp.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {
int visibleWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() ? 1 : 0;
    return n;
}
}  // namespace

TEST(ModuleLibrary, LoadsSynchronisesOpensTheListAndUnloads) {
    auto conn = host::openDemoDatabase(":memory:", 20);
    host::publishSession(*conn, {"LANGUAGE=1", "DEFAULT COMPANY=1"});
    const int before = visibleWindows();
    {
        host::Module module(QString::fromUtf8(NORVA_MODULE_PATH));
        module.DBSync(*conn);
        EXPECT_EQ(erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA.NORVA_SESSION").toInt64(), 0);
        module.Ex_F_NotasEntrada(false);
        QApplication::processEvents();
        EXPECT_EQ(visibleWindows(), before + 1);      // the list, under the host's loop
        module.LibExit();
        // A list left open goes with LibExit, while the host's session is still there.
        EXPECT_EQ(visibleWindows(), before);
    }
    // Unloaded for real: nothing else kept the library in the process.
    void* still = dlopen(NORVA_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr);
    if (still) dlclose(still);
    // The connection stays the host's after the module is gone.
    EXPECT_GT(erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA").toInt64(), 0);
}

TEST(ModuleLibrary, ExportsOnlyItsThreeEntryPoints) {
    // Any other exported symbol could be bound by a library the module uses, which would
    // keep the module loaded after dlclose.
    host::Module module(QString::fromUtf8(NORVA_MODULE_PATH));
    void* self = dlopen(NORVA_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    EXPECT_NE(dlsym(self, "DBSync"), nullptr);
    EXPECT_EQ(dlsym(self, "_ZN5shell10LocalClockE"), nullptr);   // shell::LocalClock
    EXPECT_EQ(dlsym(self, "_ZNSt8functionIF9QDateTimevEED1Ev"), nullptr);
    dlclose(self);
    module.LibExit();
}

TEST(ModuleLibrary, AMissingLibraryIsReportedNotFatal) {
    EXPECT_THROW(host::Module("/nonexistent/M41826_QL70354.so"), std::exception);
}
