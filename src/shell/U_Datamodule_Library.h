#pragma once
// The module-wide data module: the one database "Data_Base" every query of the module runs
// on, the three-language dispatcher the forms follow, and the grid texts' localiser.
// Created once at start-up as DataModule_Library and freed by LibExit.

#include "platform/data/Database.h"
#include "platform/ui/Localizer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform::ui {
class LangDispatcher;
}

// The grid library's localiser, filled from the host's translation file.
using GridLocalizer = platform::ui::GridLocalizer;

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // hostFolder: where the host program lives (its executable's folder by default); the
    // localiser file and the settings file are looked for there.
    explicit TDataModule_Library(QObject* owner = nullptr, const QString& hostFolder = {});
    ~TDataModule_Library() override;

    platform::data::Database Database1{"Data_Base"};
    // The master database of a replicated installation ("MASTER", the ERP's link @MASTER):
    // present only when a master file is configured (NORVA_MASTER_DB or MasterServerName of
    // the [Database] settings). It opens a connection of its own and calls the ERP's
    // routines as the main connection does.
    std::unique_ptr<platform::data::Database> DatabaseMaster;
    platform::ui::LangDispatcher& siLangDispatcher_Main;
    GridLocalizer cxLocalizer;

    // Creation handler: loads "traducaodevexpress.ini" from the host's folder when present.
    void DataModuleCreate();
    // Session set-up after Database1 connected by itself (never after adopting a handle):
    // the application role, the national settings and the default company.
    void Database1AfterConnect(platform::data::Database& db);
    // Makes a company the session's current one.
    void SetEmpresa(double empresa);

    // Takes over the host's open connection and the parameters it published for the
    // session: adopts the handle, reads and deletes the hand-over rows, makes them the
    // whole parameter list of Database1, adopts the handle again and activates the
    // language of "LANGUAGE". A failure while reading the rows leaves the handle adopted
    // and the parameters as they were.
    void AdoptHostSession(platform::data::Connection* handle);

    // "LANGUAGE" of the parameters: 1 when absent or not a number.
    int SessionLanguage() const;
    // "DEFAULT COMPANY" of a database's parameters: 1 when absent or not a number.
    static double DefaultCompany(const platform::data::Database& db);

    const QString& HostFolder() const { return hostFolder_; }
    // The login's password, for a connection factory that needs it; never shown or logged.
    QString LoginPassword() const;

private:
    // Settings of the module's own connection. The non-secret ones become parameters of
    // Database1; the passwords are read when a connection needs them and are kept out of
    // the parameter list, messages and logs.
    QString setting(const char* envName, const char* key) const;
    QString secret(const char* envName, const char* key) const;
    QString settingsFile() const;
    std::unique_ptr<platform::data::Connection> openOwnConnection(platform::data::Database& db);

    QString hostFolder_;
};

extern TDataModule_Library* DataModule_Library;
