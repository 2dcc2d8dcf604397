// The data module: its own connection's session set-up, taking over the host's session,
// the company switch and the grid localiser's file.

#include "shell/U_Datamodule_Library.h"

#include "RecordingConnection.h"
#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Languages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::data::Database;
using platform::data::DatabaseError;
using platform::data::DataError;
using platform::data::RoutineCall;
using platform::data::Value;
using testshell::RecordingConnection;

namespace {

// A test role password: the data module must send it only in the role statement.
const char* const kRolePassword = "R0LEPW4TESTS";

// Keeps two connections apart: host plays the session handed over by the host program, while own
// is the one the module opens for itself through the factory. Both record their statements, so a
// test can tell which session was used and what was sent to it.
class DataModule : public ::testing::Test {
protected:
    DataModule()
    {
        // The environment belongs to the whole process, so each variable is saved and cleared here
        // and put back by the destructor. Whether it was set is kept separately, because an unset
        // variable and an empty one both read as an empty value.
        for (const char* name : kVariables) {
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        // Points into the temporary folder, where no such file exists until a test writes one, so
        // settings from the machine running the tests are not picked up.
        qputenv("NORVA_SETTINGS_FILE", QFile::encodeName(dir.filePath("norva.ini")));
        qputenv("NORVA_ROLE_PASSWORD", kRolePassword);
        host = std::make_unique<RecordingConnection>(erp::openDatabase(":memory:"));
    }
    ~DataModule() override
    {
        // The module goes first, while the members its connection writes to still exist. sent and
        // ownDestroyed are declared after dm and would be destroyed before it, yet the connection
        // sets ownDestroyed as it dies.
        dm.reset();
        for (const auto& s : saved_)
            s.set ? qputenv(s.name, s.value) : qunsetenv(s.name);
    }

    // A data module whose own connections are recorded ERP databases.
    TDataModule_Library& create()
    {
        // The new module is built before the assignment destroys the previous one. Tests that
        // create a second module therefore call dm.reset() first, so that two never exist at once.
        dm = std::make_unique<TDataModule_Library>(nullptr, dir.path());
        dm->Database1.ConnectionFactory = [this](Database&) { return recorded(""); };
        return *dm;
    }

    // The module's own connection, recorded; `refuse` makes statements starting with it fail.
    std::unique_ptr<RecordingConnection> recorded(const std::string& refuse)
    {
        auto c = std::make_unique<RecordingConnection>(erp::openDatabase(":memory:"));
        c->refuse = refuse;
        // The log and the flag start afresh for each connection and live in the fixture, so they
        // can still be read after a failed open has destroyed the connection.
        sent.clear();
        ownDestroyed = false;
        c->journal = &sent;
        c->destroyed = &ownDestroyed;
        // Ownership passes to the caller; this is only an observing pointer and dangles once the
        // connection is destroyed.
        own = c.get();
        return c;
    }

    // Adds one hand-over row, with its position in n_value. It goes through inner() so that the
    // host's record holds only what the module sends.
    void publish(const char* name, const char* value, double order)
    {
        erp::exec(host->inner(), "INSERT INTO norva.norva_session (name, c_value, n_value) VALUES (:1, :2, :3)",
                  {name, value, order});
    }

    // Writes a file into the temporary folder, readable and writable by its owner alone unless
    // told otherwise. The permissions are set explicitly after closing, so the result does not
    // depend on the umask.
    void writeFile(const QString& name, const QByteArray& bytes, QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        f.setPermissions(perms);
    }

    // A test that sets another variable must add it here, or its value would leak into the tests
    // that follow.
    static constexpr const char* kVariables[] = {"NORVA_SETTINGS_FILE", "NORVA_ROLE_PASSWORD", "NORVA_DB_PASSWORD",
                                                 "NORVA_DB_USER", "NORVA_DB_SERVER"};
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> saved_;

    QTemporaryDir dir;
    std::unique_ptr<RecordingConnection> host;
    std::unique_ptr<TDataModule_Library> dm;
    RecordingConnection* own = nullptr;   // valid only while Database1 holds it
    std::vector<std::string> sent;        // what the last own connection was sent
    bool ownDestroyed = false;
};

TEST_F(DataModule, IsCreatedClosedWithItsOwnParametersAndNoSecretInThem)
{
    qputenv("NORVA_DB_PASSWORD", "S3NHA-LOGIN");
    TDataModule_Library& m = create();
    EXPECT_FALSE(m.Database1.Connected());
    EXPECT_EQ(m.Database1.DatabaseName(), "Data_Base");
    EXPECT_EQ(m.Database1.ParamValue("USER NAME"), "norva$admin");
    EXPECT_EQ(m.Database1.ParamValue("DEFAULT COMPANY"), "1");
    EXPECT_EQ(m.LoginPassword(), "S3NHA-LOGIN");
    // All the parameters are joined so that one search finds a secret under whichever name it
    // might have been stored.
    const QString params = m.Database1.Params.join('\n');
    EXPECT_FALSE(params.contains("S3NHA-LOGIN"));
    EXPECT_FALSE(params.contains(kRolePassword));

    dm.reset();
    qputenv("NORVA_DB_USER", "outro$user");
    EXPECT_EQ(create().Database1.ParamValue("USER NAME"), "outro$user");
}

TEST_F(DataModule, ConnectingByItselfEnablesTheRoleThenNlsThenTheDefaultCompany)
{
    struct Case {
        const char* company;   // null: no DEFAULT COMPANY parameter
        double expected;
    };
    // A number is used as it is (7 gives 7); an absent, empty or non-numeric parameter falls back
    // to company 1.
    for (const Case& c : {Case{nullptr, 1}, Case{"1", 1}, Case{"7", 7}, Case{"abc", 1}, Case{"", 1}}) {
        TDataModule_Library& m = create();
        // A new module already carries DEFAULT COMPANY=1, so the line is removed before the case
        // adds its own, or leaves it absent.
        m.Database1.Params.removeIf([](const QString& l) { return l.startsWith("DEFAULT COMPANY="); });
        if (c.company) m.Database1.Params << QString("DEFAULT COMPANY=") + c.company;
        m.Database1.Open();
        ASSERT_NE(own, nullptr);
        // Exactly three statements, checked by position: the role has to be enabled before the two
        // NORVA calls that follow it.
        ASSERT_EQ(own->statements.size(), 3u);
        EXPECT_EQ(own->statements[0], std::string("SET ROLE NORVA_USER IDENTIFIED BY \"") + kRolePassword + "\"");
        EXPECT_EQ(own->statements[1], "BEGIN NORVA.SET_NLS_PARAMETERS; END;");
        EXPECT_EQ(own->statements[2], "BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;");
        EXPECT_EQ(erp::sessionValue(own->inner(), "NLS_PARAMETERS").toInt64(), 1);
        EXPECT_EQ(erp::sessionValue(own->inner(), "EMPRESA").toDouble(), c.expected) << (c.company ? c.company : "absent");
        dm.reset();
    }
}

TEST_F(DataModule, TheRolePasswordMustBeConfiguredAndPlain)
{
    // The password ends up between double quotes in the role statement, so values holding a quote,
    // a space or a semicolon must be refused before anything is sent. The empty entry stands for
    // the variable not being set.
    for (const char* password : {"", "abc\" OR \"x", "ab cd", "abc;"}) {
        if (*password)
            qputenv("NORVA_ROLE_PASSWORD", password);
        else
            qunsetenv("NORVA_ROLE_PASSWORD");
        TDataModule_Library& m = create();
        try {
            m.Database1.Open();
            ADD_FAILURE() << password;
        } catch (const DataError& e) {
            // Skipped for the empty entry, because every string contains the empty string and the
            // check would always fail.
            if (*password) { EXPECT_FALSE(e.message().contains(password)) << e.message().toStdString(); }
        }
        EXPECT_FALSE(m.Database1.Connected());
        // Shows that the factory did run. The pointer is only compared, since the connection
        // behind it is already destroyed.
        ASSERT_NE(own, nullptr);
        // The failed connection is gone and was sent nothing.
        EXPECT_TRUE(ownDestroyed);
        EXPECT_TRUE(sent.empty());
        dm.reset();
    }
}

TEST_F(DataModule, AFailingRoleStatementFailsTheConnectionWithoutShowingThePassword)
{
    TDataModule_Library& m = create();
    // Replaces the factory set by create() with one whose connection rejects the role statement,
    // quoting it whole in the error as the recorder does. The password is thus in the original
    // message and the module has to mask it.
    m.Database1.ConnectionFactory = [this](Database&) { return recorded("SET ROLE"); };
    try {
        m.Database1.Open();
        FAIL();
    } catch (const DatabaseError& e) {
        // The server's error code survives the rewriting of the message, so callers can still tell
        // errors apart by it.
        EXPECT_EQ(e.code(), 900);
        EXPECT_FALSE(e.message().contains(kRolePassword));
        EXPECT_TRUE(e.message().contains("IDENTIFIED BY \"***\""));
    }
    EXPECT_FALSE(m.Database1.Connected());
    EXPECT_TRUE(ownDestroyed);
    // The statements after the role's did not run.
    ASSERT_EQ(sent.size(), 1u);
    // Read from sent, because own no longer points to a living connection. rfind from position 0
    // tests how the text begins and keeps the password out of the comparison.
    EXPECT_EQ(sent[0].rfind("SET ROLE NORVA_USER", 0), 0u);
}

TEST_F(DataModule, TheRolePasswordComesFromAPrivateSettingsFile)
{
    // The fixture sets this variable; without it the file is the only source of the password.
    qunsetenv("NORVA_ROLE_PASSWORD");
    writeFile("norva.ini", "[Database]\nRolePassword=DOARQUIVO1\n");
    create().Database1.Open();
    EXPECT_EQ(own->statements.at(0), "SET ROLE NORVA_USER IDENTIFIED BY \"DOARQUIVO1\"");
    dm.reset();

    // Others that can read the file, or write it (0640, 0604, 0620, 0602), make it refused.
    for (const QFile::Permissions other : {QFile::Permissions(QFile::ReadGroup), QFile::Permissions(QFile::ReadOther),
                                           QFile::Permissions(QFile::WriteGroup), QFile::Permissions(QFile::WriteOther)}) {
        SCOPED_TRACE(int(other));
        writeFile("norva.ini", "[Database]\nRolePassword=DOARQUIVO1\n", QFile::ReadOwner | QFile::WriteOwner | other);
        // Cleared so that the check after the attempt proves that this round, not an earlier one,
        // created a connection.
        own = nullptr;
        try {
            create().Database1.Open();
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            // The message has to name the file to be corrected without giving away what is in it.
            EXPECT_TRUE(e.message().contains("norva.ini"));
            EXPECT_FALSE(e.message().contains("DOARQUIVO1"));
        }
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(ownDestroyed);
        EXPECT_TRUE(sent.empty());
        dm.reset();
    }
}

// The same fixture under another suite name, grouping the tests in which the module takes over the
// host's session.
class HostSession : public DataModule {};

TEST_F(HostSession, ParametersAndLanguageComeFromTheHandOverRows)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> rows;
        QStringList params;
        int language;
    };
    const std::vector<Case> cases = {
        {"no rows", {}, {}, platform::ui::LangPortuguese},
        {"English", {{"*BDE*LANGUAGE", "3"}, {"*BDE*DEFAULT COMPANY", "4"}}, {"LANGUAGE=3", "DEFAULT COMPANY=4"},
         platform::ui::LangEnglish},
        {"Spanish", {{"*BDE*LANGUAGE", "2"}}, {"LANGUAGE=2"}, platform::ui::LangSpanish},
        {"not a number", {{"*BDE*LANGUAGE", "ingles"}}, {"LANGUAGE=ingles"}, platform::ui::LangPortuguese},
    };
    TDataModule_Library& m = create();
    // The cases run one after another on the same module and host, so they also show that each
    // adoption replaces the parameters of the one before instead of adding to them.
    for (const Case& c : cases) {
        // Starts from a language other than the expected one, so a pass means that the adoption
        // set it. That includes Portuguese, which is chosen when the language row is missing or is
        // not a number.
        m.siLangDispatcher_Main.SetActiveLanguage(platform::ui::LangSpanish == c.language ? platform::ui::LangEnglish
                                                                                          : platform::ui::LangSpanish);
        double order = 1;
        for (const auto& [name, value] : c.rows) publish(name, value, order++);
        m.AdoptHostSession(host.get());
        EXPECT_EQ(m.Database1.Params, c.params) << c.what;
        EXPECT_EQ(m.siLangDispatcher_Main.ActiveLanguage(), c.language) << c.what;
        EXPECT_EQ(&platform::ui::application().Languages(), &m.siLangDispatcher_Main);
        EXPECT_EQ(m.Database1.Handle(), host.get());
        // The rows are used up by the adoption, which also leaves the table empty for the next
        // case.
        EXPECT_EQ(erp::scalar(host->inner(), "SELECT COUNT(*) FROM norva.norva_session").toInt64(), 0) << c.what;
    }
}

TEST_F(HostSession, AfterAdoptionTheModuleSendsNoRoleNlsOrCompanyStatement)
{
    // Sent through inner() so that the host's own company statement is not recorded and cannot be
    // mistaken for one of the module's in the search below.
    erp::exec(host->inner(), "BEGIN NORVA.PKG_NORVA.SET_EMPRESA(3); END;");
    // Differs from the session's company 3 on purpose: the published 9 becomes a parameter only,
    // and the lookup must still return 3.
    publish("*BDE*DEFAULT COMPANY", "9", 1);
    TDataModule_Library& m = create();
    m.AdoptHostSession(host.get());
    // Lookups run on the host's session as the host left it.
    EXPECT_EQ(U_NORVA::RetornaEmpresa(), QVariant(3));
    EXPECT_TRUE(U_NORVA::RetornaConfiguracao("CALCULO_MORA").isNull());
    // Still null, so the factory was not called and no second connection was opened.
    EXPECT_EQ(own, nullptr);
    for (const char* text : {"SET ROLE", "SET_NLS_PARAMETERS", "SET_EMPRESA"})
        EXPECT_TRUE(host->containing(text).empty()) << text;
}

TEST_F(HostSession, AFailedReadLeavesTheHandleAdoptedAndTheParametersAsTheyWere)
{
    TDataModule_Library& m = create();
    const QStringList before = m.Database1.Params;
    // Makes the reading of the hand-over rows fail. The handle is already adopted by then, and the
    // parameters must not be left half replaced.
    erp::exec(host->inner(), "DROP TABLE norva.norva_session");
    EXPECT_THROW(m.AdoptHostSession(host.get()), DatabaseError);
    EXPECT_EQ(m.Database1.Handle(), host.get());
    EXPECT_EQ(m.Database1.Params, before);
}

TEST_F(HostSession, SetEmpresaSwitchesTheSessionsCompany)
{
    TDataModule_Library& m = create();
    m.AdoptHostSession(host.get());
    m.SetEmpresa(5);
    EXPECT_EQ(U_NORVA::RetornaEmpresa(), QVariant(5));
    // From here on the routine refuses the switch. The error must reach the caller with its code,
    // and the session must stay on company 5.
    host->routines().add("NORVA.PKG_NORVA.SET_EMPRESA",
                         [](RoutineCall&) { DatabaseError::raise(20001, "Empresa não permitida."); });
    try {
        m.SetEmpresa(6);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 20001);
    }
    EXPECT_EQ(U_NORVA::RetornaEmpresa(), QVariant(5));
}

TEST_F(DataModule, WithoutTheLocalizerFileTheGridKeepsItsBuiltInTexts)
{
    TDataModule_Library& m = create();
    EXPECT_FALSE(m.cxLocalizer.Active());
    EXPECT_EQ(GridLocalizer::Translate("cxSDateToday", "Today"), "Today");
}

TEST_F(DataModule, TheLocalizerFileGivesTheTextsOfItsFirstLanguage)
{
    // Has CRLF line ends, a comment line and one byte above ASCII: 0xE3 is ã in Latin-1, so
    // reading it as UTF-8 would not give the expected word.
    writeFile("traducaodevexpress.ini", "; traducao\r\n[Portuguese (Brazil)]\r\ncxSDateToday=Hoje\r\ncxSDateNone=N\xE3o\r\n"
                                        "[English]\r\ncxSDateToday=Today!\r\ncxSDateClear=Clear!\r\n");
    TDataModule_Library& m = create();
    EXPECT_TRUE(m.cxLocalizer.Active());
    EXPECT_EQ(m.cxLocalizer.Languages(), (QStringList{"Portuguese (Brazil)", "English"}));
    // Languages are counted from 1, so this is the first section of the file.
    EXPECT_EQ(m.cxLocalizer.Language(), 1);
    EXPECT_EQ(GridLocalizer::Translate("cxSDateToday", "Today"), "Hoje");
    EXPECT_EQ(GridLocalizer::Translate("cxSDateNone", "None"), QString::fromUtf8("Não"));
    // This key appears only in the English section, so the built-in text is returned and not
    // Clear! from a language that is not active.
    EXPECT_EQ(GridLocalizer::Translate("cxSDateClear", "Clear"), "Clear");
    // Translate is called without a module, so the texts are shared by the program; destroying the
    // module must take them away again.
    dm.reset();
    EXPECT_EQ(GridLocalizer::Translate("cxSDateToday", "Today"), "Today");
}

TEST_F(DataModule, AnUnreadableLocalizerFileFailsTheCreation)
{
    // A folder with the file's name exists but cannot be read as a file. Unlike removed
    // permissions, this also fails for a user with administrator rights.
    ASSERT_TRUE(QDir(dir.path()).mkdir("traducaodevexpress.ini"));
    EXPECT_THROW(TDataModule_Library(nullptr, dir.path()), DataError);
}

}  // namespace
