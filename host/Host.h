#pragma once
// What the ERP's host program does around the module: opens its database, publishes the
// session's parameters, loads the library and drives its three exports.

#include "platform/data/Driver.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace host {

// The module's secret settings for the demo: the settings file norva.ini of the demo folder,
// named through NORVA_SETTINGS_FILE unless the environment names another, made (0600) with a
// random text scrambler key and boleto homologation secret when missing. True when it was
// made now: a demo database seeded before holds keys sealed with other secrets.
bool demoSettings(const QString& folder);

// The demo database: created and seeded when the file is missing.
std::unique_ptr<platform::data::Connection> openDemoDatabase(const QString& path, int invoices = 300);

// The demo's master database (created and seeded when missing), named to the module through
// NORVA_MASTER_DB unless the environment names another.
std::unique_ptr<platform::data::Connection> openDemoMasterDatabase(const QString& path);

// The rows a host leaves in the session hand-over table for the module.
void publishSession(platform::data::Connection& conn, const QStringList& parameters);

// The loaded module and its exports.
class Module {
public:
    explicit Module(const QString& path);   // raises with dlerror's text when it cannot load
    ~Module();                              // unloads
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    void DBSync(platform::data::Connection& conn) const;
    void Ex_F_NotasEntrada(bool modal) const;
    void LibExit() const;

private:
    void* handle_ = nullptr;
    void (*dbSync_)(void*, void*, void*) = nullptr;
    void (*exNotas_)(void*, bool) = nullptr;
    void (*libExit_)() = nullptr;
};

}  // namespace host
