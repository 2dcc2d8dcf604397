/*
 * Checks where an exception ends up when it leaves work started by run(), a widget event, a timer
 * or a guarded slot. Such an error goes to the application's OnException handler or, without one
 * or when the handler itself throws, to an error box that the scripted dialogs record; Abort is
 * dropped. The handler belongs to the one shared application object, so the fixture clears it
 * around each test. Two further tests cover the nesting of wait cursors and the application
 * object's independence from the host's QCoreApplication.
 */
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/Timer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Each test starts with no exception handler and scripted dialogs.
class Funnel : public ::testing::Test {
protected:
    Funnel() : scope(dialogs) { application().OnException = nullptr; }
    // The handlers capture locals of the test body by reference; one left installed would later
    // write to variables that no longer exist.
    ~Funnel() override { application().OnException = nullptr; }

    // Declared before scope, which is built from it and has to be destroyed first.
    ScriptedDialogs dialogs;
    DialogsScope scope;
};

TEST_F(Funnel, AbortIsSilentAndAnyOtherErrorReachesTheHandler)
{
    QStringList seen;
    application().OnException = [&](const std::exception& e) { seen << QString::fromUtf8(e.what()); };
    EXPECT_FALSE(run([] { throw platform::data::Abort(); }));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(run([] { throw platform::data::DatabaseError("ORA-20001: Nota já existe"); }));
    // An int carries no message, so the handler receives a std::exception reading "Unknown error".
    // run() returns false for each throw, the silent Abort included, and true only for work that
    // ends normally.
    EXPECT_FALSE(run([] { throw 42; }));
    EXPECT_TRUE(run([] {}));
    EXPECT_EQ(seen, (QStringList{"ORA-20001: Nota já existe", "Unknown error"}));
    EXPECT_TRUE(dialogs.Shown().empty());
}

TEST_F(Funnel, WithoutHandlerAPlainErrorBoxShowsTheMessage)
{
    application().Title = "Notas";
    run([] { throw std::runtime_error("Valor inválido"); });
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const auto& box = dialogs.Shown()[0];
    EXPECT_EQ(box.kind, ScriptedDialogs::Kind::Box);
    EXPECT_EQ(box.caption, "Notas");
    EXPECT_EQ(box.text, "Valor inválido.");   // a closing full stop, as the original box adds
    EXPECT_EQ(box.buttons, MB_OK | MB_ICONERROR);
}

TEST_F(Funnel, AHandlerThatFailsFallsBackToTheErrorBox)
{
    application().OnException = [](const std::exception&) { throw std::runtime_error("error form broken"); };
    run([] { throw std::runtime_error("original"); });
    // One box only, with the handler's own error; the text "original" is not shown.
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_EQ(dialogs.Texts()[0], "error form broken.");
}

TEST_F(Funnel, ClicksAndTimersRunThroughTheFunnel)
{
    int errors = 0;
    application().OnException = [&](const std::exception&) { ++errors; };
    SpeedButton b(nullptr, "B_Grava", "&Grava");
    b.OnClick = [](QObject*) { throw std::runtime_error("gravação falhou"); };
    QTest::mouseClick(&b, Qt::LeftButton);   // from Qt: caught
    EXPECT_EQ(errors, 1);
    // From code the error reaches the caller, as a handler calling Click() expects.
    EXPECT_THROW(b.Click(), std::runtime_error);

    Timer t(nullptr, "Timer1");
    t.SetInterval(1);
    t.SetOnTimer([&](QObject*) {
        // Switched off before the throw, so the timer fires once. The wait below sees Enabled()
        // turn false only after the handler has returned to the event loop, when a wrongly
        // reported abort would already have raised errors to 2.
        t.SetEnabled(false);
        throw platform::data::Abort();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!t.Enabled(), 5000);
    EXPECT_EQ(errors, 1);   // the abort was dropped
}

TEST_F(Funnel, GuardedSlotsSwallowErrorsAndSkipArgumentsTheyDoNotTake)
{
    int errors = 0, calls = 0;
    application().OnException = [&](const std::exception&) { ++errors; };
    SpeedButton b;
    // clicked carries a bool that this lambda does not take; guarded() leaves it out. The toggled
    // slot below does receive its argument.
    QObject::connect(&b, &QToolButton::clicked, &b, guarded([&] {
        ++calls;
        throw std::logic_error("x");
    }));
    QObject::connect(&b, &QToolButton::toggled, &b, guarded([&](bool on) { calls += on ? 10 : 0; }));
    b.setCheckable(true);
    // Being checkable, the button turns on: toggled(true) adds 10 and clicked adds 1, hence 11.
    // The error thrown in the clicked slot is counted and does not come out of click().
    b.click();
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(errors, 1);
}

TEST(WaitCursor, NestsAndRestoresAlsoWhenWorkRaises)
{
    EXPECT_EQ(currentCursor(), Cursor::Default);
    try {
        WaitCursor outer;
        EXPECT_EQ(currentCursor(), Cursor::SqlWait);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            WaitCursor inner(Cursor::Arrow);
            EXPECT_EQ(currentCursor(), Cursor::Arrow);
        }
        EXPECT_EQ(currentCursor(), Cursor::SqlWait);
        // Unwinding destroys outer, which must bring back the default cursor and leave Qt's stack
        // of override cursors empty.
        throw std::runtime_error("query failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(currentCursor(), Cursor::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ApplicationObject, StandsOverTheHostApplicationAndLeavesIt)
{
    // The test environment's QApplication plays the host's.
    QCoreApplication* host = QCoreApplication::instance();
    // Ends only the platform's object; the QApplication must survive, since later tests still need
    // it.
    Application::shutdown();
    EXPECT_FALSE(Application::exists());
    EXPECT_EQ(QCoreApplication::instance(), host);
    Application::instance();
    EXPECT_EQ(QCoreApplication::instance(), host);
}

}  // namespace
