// The module's exports, linked into the test so that its dialogs can be scripted.
#include "shell/M41826_QL70354.h"
#include "shell/U_Datamodule_Library.h"

#include "erp/Erp.h"
#include "erp/seed/Seed.h"
#include "support/SeedTemplate.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_Erro.h"
#include "invoices/U_NotasEntrada.h"

#include "platform/data/Errors.h"
#include "platform/data/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Languages.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Held as UTF-8 bytes, so it is compared through QString::fromUtf8. The match is against a whole
// dialog text, so it must equal the module's warning character for character.
const char* const kClockWarning = "Data/hora do servidor é muito diferente do computador local.";

// Each test gets its own in-memory database and scripted dialogs, but the module is loaded once
// for the suite. Its globals (the local clock, the list form, the library's connection) therefore
// outlive a test, and the destructor has to put them back.
class ModuleExports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shell::Load();
        shell::CheckLoaded();
    }

    ModuleExports() : conn(erp::openDatabase(":memory:")) {
        erp::SeedOptions options;
        options.invoices = 30;
        testsupport::seedDemo(*conn, options);
    }
    // This body runs before the members are destroyed, so the form and the library's handle let go
    // while the connection and the scripted dialogs still exist. Without the clock reset, an
    // offset set by one test would carry into the next.
    ~ModuleExports() override {
        shell::LocalClock = [] { return QDateTime::currentDateTime(); };
        if (invoices::F_NotasEntrada) invoices::F_NotasEntrada->Free();
        invoices::F_NotasEntrada = nullptr;
        DataModule_Library->Database1.ReleaseHandle();
    }

    // Writes the hand-over rows DBSync reads. Each line is split at its first '=' and numbered
    // from 1 in list order: "LANGUAGE=3" as the first line becomes name "*BDE*LANGUAGE", value
    // "3", number 1.
    void publish(const QStringList& lines) {
        int n = 0;
        for (const QString& l : lines) {
            const int eq = l.indexOf('=');
            erp::exec(*conn, "INSERT INTO NORVA.NORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:n, :v, :o)",
                      {data::Value("*BDE*" + l.left(eq)), data::Value(l.mid(eq + 1)), data::Value(++n)});
        }
    }
    // The local clock this far from the server's, in days.
    void localClockOff(double days) {
        // The offset is captured by value and applied at every call, so the shifted clock keeps
        // running. A positive value puts the local clock ahead: 0.1 is 8,640,000 ms, or 2 h 24
        // min.
        shell::LocalClock = [days] {
            return QDateTime::currentDateTime().addMSecs(qint64(days * 86400000.0));
        };
    }
    bool listShownModally() const {
        for (const auto& r : dialogs.Shown())
            if (r.kind == ui::ScriptedDialogs::Kind::Modal && r.text == "F_NotasEntrada") return true;
        return false;
    }

    // Members are destroyed in reverse order, so the connection goes last. The scope refers to the
    // dialogs and must stay declared after them.
    std::unique_ptr<data::Connection> conn;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
};

}  // namespace

TEST(ClockCheck, ThreeHoursEitherWayPassAndAnyMoreDoesNot) {
    const QDateTime server(QDate(2026, 12, 15), QTime(12, 0));
    struct Case { double localMinusServerDays; bool agree; };
    // The limit itself passes: 0.125 day is exactly 3 h (10,800,000 ms), while 0.126 is about 3 h
    // 1 min 26 s and is refused. The sign shows that both directions count alike.
    const Case cases[] = {{0, true}, {0.125, true}, {-0.125, true}, {0.126, false}, {-0.126, false}, {2, false}};
    for (const Case& c : cases) {
        const QDateTime local = server.addMSecs(qint64(c.localMinusServerDays * 86400000.0));
        EXPECT_EQ(shell::ClocksAgree(server, local), c.agree) << c.localMinusServerDays;
    }
}

TEST_F(ModuleExports, StartUpCreatesTheMultiSelectSearchWithTheOtherSearchDialogs) {
    ASSERT_NE(framework::F_PesquisaGlobal5Report, nullptr);
    EXPECT_EQ(framework::F_PesquisaGlobal5Report->Owner(), &ui::application());
    const std::vector<ui::Form*>& forms = ui::application().Forms();
    // A form missing from the list gets the list's size as its position, so a missing search form
    // fails the comparison that expects it earlier.
    auto at = [&](const ui::Form* f) { return std::find(forms.begin(), forms.end(), f) - forms.begin(); };
    EXPECT_LT(at(framework::F_PesquisaGlobal5), at(framework::F_PesquisaGlobal5Report));
    EXPECT_LT(at(framework::F_PesquisaGlobal5Report), at(framework::F_Erro));
}

TEST_F(ModuleExports, DBSyncTakesTheSessionAndInstallsTheErrorForm) {
    publish({"LANGUAGE=3", "DEFAULT COMPANY=2"});
    DBSync(nullptr, conn.get(), nullptr);
    EXPECT_EQ(DataModule_Library->Database1.Handle(), conn.get());
    EXPECT_EQ(DataModule_Library->Database1.Params, QStringList({"LANGUAGE=3", "DEFAULT COMPANY=2"}));
    EXPECT_EQ(ui::application().Languages().ActiveLanguage(), ui::LangEnglish);
    // DBSync consumes the hand-over rows, which is why the second call below finds none.
    EXPECT_TRUE(erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA.NORVA_SESSION").toInt64() == 0);

    // Unexpected errors now reach the error form.
    ui::run([] { throw data::DataError(QString("Falha inesperada")); });
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_EQ(dialogs.Shown().back().text, "F_Erro");

    // A session without hand-over rows: no parameters, Portuguese.
    DataModule_Library->Database1.ReleaseHandle();
    DBSync(nullptr, conn.get(), nullptr);
    EXPECT_TRUE(DataModule_Library->Database1.Params.isEmpty());
    EXPECT_EQ(ui::application().Languages().ActiveLanguage(), ui::LangPortuguese);
}

TEST_F(ModuleExports, TheModalListOpensOnlyWhenTheClocksAgree) {
    DBSync(nullptr, conn.get(), nullptr);
    struct Case { double off; bool opens; };
    // 0.1 day is 2 h 24 min and 0.2 is 4 h 48 min, both far enough from the three-hour limit that
    // time passing during the test cannot change the outcome.
    for (const Case c : {Case{0.1, true}, Case{-0.1, true}, Case{0.2, false}, Case{-0.2, false}}) {
        // Dialogs recorded for the previous case would otherwise count for this one.
        dialogs.Clear();
        dialogs.ModalResultFor("F_NotasEntrada", ui::mrOk);
        localClockOff(c.off);
        Ex_F_NotasEntrada(nullptr, true);
        EXPECT_EQ(listShownModally(), c.opens) << c.off;
        EXPECT_EQ(dialogs.Texts().contains(QString::fromUtf8(kClockWarning)), !c.opens) << c.off;
        EXPECT_EQ(invoices::F_NotasEntrada, nullptr);            // freed either way
    }
}

TEST_F(ModuleExports, TheNonModalListOpensEvenWhenTheClocksDiffer) {
    DBSync(nullptr, conn.get(), nullptr);
    localClockOff(1);
    Ex_F_NotasEntrada(nullptr, false);
    ASSERT_NE(invoices::F_NotasEntrada, nullptr);
    EXPECT_TRUE(invoices::F_NotasEntrada->Visible());
    // Qt leaves such a window out when it decides whether closing the last one ends the
    // application, so closing the list does not quit the host.
    EXPECT_FALSE(invoices::F_NotasEntrada->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    // Closing it frees it.
    invoices::F_NotasEntrada->Close();
    // The pointer is checked only after pending events have run, so a deferred deletion has had
    // its turn.
    ui::application().ProcessMessages();
    EXPECT_EQ(invoices::F_NotasEntrada, nullptr);
}

TEST_F(ModuleExports, AltEnterOnTheListOpensTheInvoiceDetail) {
    DBSync(nullptr, conn.get(), nullptr);
    Ex_F_NotasEntrada(nullptr, false);
    ASSERT_NE(invoices::F_NotasEntrada, nullptr);
    ASSERT_FALSE(invoices::F_NotasEntrada->Q_Nota_Entrada.IsEmpty());
    // The answer has to be in place before the click, because the modal detail is shown and
    // answered inside it.
    dialogs.ModalResultFor("F_NotasEntradaDetalhe", ui::mrCancel);
    auto* item = invoices::F_NotasEntrada->FindComponentAs<ui::MenuItem>("Altera1");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Enabled());
    // The menu item is clicked directly; the key press itself is not simulated.
    item->Click();
    bool shown = false;
    for (const auto& r : dialogs.Shown()) shown |= r.kind == ui::ScriptedDialogs::Kind::Modal && r.text == "F_NotasEntradaDetalhe";
    EXPECT_TRUE(shown) << dialogs.Texts().join("|").toStdString();
}
