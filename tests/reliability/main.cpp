// The reliability tests, and the child processes they start (run by the same binary).
#include "Processo.h"

#include "platform/ui/Application.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && std::strcmp(argv[1], "--filho") == 0) return reliab::filho(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    platform::ui::Application::instance();
    const int rc = RUN_ALL_TESTS();
    platform::ui::Application::shutdown();
    return rc;
}
