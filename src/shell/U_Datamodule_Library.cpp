/*
 * Sets up and keeps the module's database session, in one of two ways. Connecting by itself,
 * Database1 opens through openOwnConnection and then runs Database1AfterConnect, which sets the
 * role, the national settings and the company, in that order. Taking over the host's session,
 * AdoptHostSession swaps in the host's handle and parameter list, and the forms' language follows
 * from them. Settings come from environment variables first and from the settings file second.
 */
#include "shell/U_Datamodule_Library.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Languages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

using platform::data::DataError;
using platform::data::Database;
using platform::data::DatabaseError;
using platform::data::Query;

TDataModule_Library* DataModule_Library = nullptr;

// ---- TDataModule_Library ----

TDataModule_Library::TDataModule_Library(QObject* owner, const QString& hostFolder)
    : QObject(owner), siLangDispatcher_Main(platform::ui::application().Languages())
{
    setObjectName("DataModule_Library");
    hostFolder_ = hostFolder.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() : hostFolder;

    // Used only while the module connects by itself; the host's session replaces them.
    const QString user = setting("NORVA_DB_USER", "UserName");
    Database1.Params = QStringList{
        "SERVER NAME=" + setting("NORVA_DB_SERVER", "ServerName"),
        "NET PROTOCOL=TNS",
        "OPEN MODE=READ/WRITE",
        "SCHEMA CACHE SIZE=8",
        "LANGDRIVER=BLLT1PT0",
        "SQLQRYMODE=SERVER",
        "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
        "SCHEMA CACHE TIME=-1",
        "MAX ROWS=-1",
        "BATCH COUNT=200",
        "ENABLE SCHEMA CACHE=FALSE",
        "SCHEMA CACHE DIR=",
        "ENABLE BCD=FALSE",
        "ENABLE INTEGERS=FALSE",
        "LIST SYNONYMS=NONE",
        "ROWSET SIZE=20",
        "BLOBS TO CACHE=6144",
        "BLOB SIZE=8192",
        "USER NAME=" + (user.isEmpty() ? QStringLiteral("norva$admin") : user),
        "DEFAULT COMPANY=1",
    };
    Database1.ConnectionFactory = [this](Database& db) { return openOwnConnection(db); };
    Database1.AfterConnect = [this](Database& db) { Database1AfterConnect(db); };

    const QString master = setting("NORVA_MASTER_DB", "MasterServerName").trimmed();
    if (!master.isEmpty()) {
        DatabaseMaster = std::make_unique<Database>("MASTER");
        DatabaseMaster->ConnectionFactory = [this, master](Database&) {
            auto conn = platform::data::sqlite::open(master.toStdString());
            // The ERP's routines are taken from Database1 at the moment the master connects. If
            // Database1 has no handle by then, the master opens without them, so the main
            // connection has to come first when those routines are needed.
            if (platform::data::Connection* main = Database1.Handle()) conn->routines() = main->routines();
            return conn;
        };
    }

    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    // The application object may own this data module and destroy it without LibExit. Clearing the
    // global here keeps it from pointing at a dead object, and the comparison leaves it alone when
    // it names another instance.
    if (DataModule_Library == this) DataModule_Library = nullptr;
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = hostFolder_ + "/traducaodevexpress.ini";
    if (!QFileInfo::exists(path)) return;
    cxLocalizer.LoadFromFile(path);
    cxLocalizer.SetLanguage(1);
    cxLocalizer.SetActive(true);
}

void TDataModule_Library::Database1AfterConnect(Database& db)
{
    const QString password = secret("NORVA_ROLE_PASSWORD", "RolePassword");
    if (password.isEmpty())
        throw DataError(QStringLiteral("A senha do papel NORVA_USER não está configurada (NORVA_ROLE_PASSWORD)."));
    // The server takes no bind variable here, so the password must be a plain word before
    // it is written into the statement.
    static const QRegularExpression plain("^[A-Za-z0-9_$#]{1,30}$");
    if (!plain.match(password).hasMatch())
        throw DataError(QStringLiteral("A senha do papel NORVA_USER configurada contém caracteres não permitidos."));

    Query q;
    q.SetDatabase(&db);
    q.SQL.Add("SET ROLE NORVA_USER IDENTIFIED BY \"" + password + '"');
    // The statement holds the password and an error may quote it. Both handlers therefore clear
    // the statement and throw again with the password masked, keeping the error's class and, for a
    // DatabaseError, its code.
    try {
        q.ExecSQL();
    } catch (const DatabaseError& e) {
        q.SQL.Clear();
        throw DatabaseError(e.message().replace(password, "***"), e.code());
    } catch (const DataError& e) {
        q.SQL.Clear();
        throw DataError(e.message().replace(password, "***"));
    }
    q.SQL.Clear();

    q.SQL.Add("BEGIN NORVA.SET_NLS_PARAMETERS; END;");
    q.ExecSQL();

    q.SQL.Clear();
    q.SQL.Add("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;");
    q.ParamByName("empresa").SetAsFloat(DefaultCompany(db));
    q.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double empresa)
{
    Query q;
    q.SetDatabase(&Database1);
    q.SQL.Add("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;");
    q.ParamByName("empresa").SetAsFloat(empresa);
    q.ExecSQL();
}

void TDataModule_Library::AdoptHostSession(platform::data::Connection* handle)
{
    // Data sets opened on the module's own connection are closed before the handle changes under
    // them. The new parameter list is put in place while no handle is attached, between
    // ReleaseHandle and the second AdoptHandle.
    Database1.CloseDataSets();
    Database1.Close();
    Database1.AdoptHandle(handle);
    const QString text = U_NORVA::LeParametrosSessao();
    Database1.ReleaseHandle();
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A text that ends in CR LF leaves an empty last piece: "A=1\r\nB=2\r\n" splits into "A=1",
    // "B=2" and "". An empty text gives one empty piece and so an empty list, after which language
    // and company both fall back to 1.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    Database1.Params = lines;
    Database1.AdoptHandle(handle);
    siLangDispatcher_Main.SetActiveLanguage(SessionLanguage());
}

int TDataModule_Library::SessionLanguage() const
{
    bool ok = false;
    const int language = Database1.ParamValue("LANGUAGE").toInt(&ok);
    return ok ? language : 1;
}

double TDataModule_Library::DefaultCompany(const Database& db)
{
    bool ok = false;
    // The conversion reads a point as the decimal sign whatever the locale, so a comma is turned
    // into one first: "2,0" gives 2.
    const double company = db.ParamValue("DEFAULT COMPANY").trimmed().replace(',', '.').toDouble(&ok);
    return ok ? company : 1;
}

QString TDataModule_Library::LoginPassword() const
{
    return secret("NORVA_DB_PASSWORD", "Password");
}

std::unique_ptr<platform::data::Connection> TDataModule_Library::openOwnConnection(Database& db)
{
    // The embedded engine: the server name is the database file; it needs no login.
    const QString server = db.ParamValue("SERVER NAME").trimmed();
    if (server.isEmpty())
        throw DataError(QStringLiteral("O servidor do banco de dados não está configurado (NORVA_DB_SERVER)."));
    return platform::data::sqlite::open(server.toStdString());
}

// ---- settings ----

QString TDataModule_Library::settingsFile() const
{
    const QString configured = qEnvironmentVariable("NORVA_SETTINGS_FILE");
    return configured.isEmpty() ? hostFolder_ + "/norva.ini" : configured;
}

QString TDataModule_Library::setting(const char* envName, const char* key) const
{
    // A variable that is set wins even when it is empty, and the file is then not read. An empty
    // NORVA_DB_SERVER thus ends in openOwnConnection's error, not in the file's ServerName.
    if (qEnvironmentVariableIsSet(envName)) return qEnvironmentVariable(envName);
    const QString file = settingsFile();
    if (!QFileInfo::exists(file)) return {};
    QSettings s(file, QSettings::IniFormat);
    return s.value(QStringLiteral("Database/") + key).toString();
}

QString TDataModule_Library::secret(const char* envName, const char* key) const
{
    if (qEnvironmentVariableIsSet(envName)) return qEnvironmentVariable(envName);
    const QString file = settingsFile();
    if (!QFileInfo::exists(file)) return {};
    QSettings s(file, QSettings::IniFormat);
    const QString value = s.value(QStringLiteral("Database/") + key).toString();
    // A password is taken from a file only while no one else can read or change that file.
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Mode 0600 passes, while 0640 has ReadGroup set and throws. A file without the password is
    // not refused: the empty value goes back and the caller decides what it means.
    if (!value.isEmpty() && (QFile::permissions(file) & others))
        throw DataError(QString("O arquivo de configuração \"%1\" pode ser lido ou alterado por outros usuários; "
                                "as senhas não são lidas dele.").arg(file));
    return value;
}
