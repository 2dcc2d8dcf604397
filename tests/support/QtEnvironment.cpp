// Tests that show widgets run with an offscreen QApplication, as inside the host program.
// Link this file into the test executable instead of gtest_main's own environment.
#include "platform/ui/Application.h"
#include "SegredosTeste.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

QtMessageHandler g_standard = nullptr;

// The offscreen platform says so each time a window is raised or sized; nothing to act on.
void quietOffscreen(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (msg.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_standard)
        g_standard(type, ctx, msg);
}

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        testsupport::segredosDeTeste();
        static int argc = 1;
        static char name[] = "norva_tests";
        static char* argv[] = {name, nullptr};
        g_standard = qInstallMessageHandler(quietOffscreen);
        app_ = new QApplication(argc, argv);
        platform::ui::Application::instance();
    }
    void TearDown() override
    {
        platform::ui::Application::shutdown();
        delete app_;
    }

private:
    QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
