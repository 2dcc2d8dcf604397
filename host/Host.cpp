#include "Host.h"

#include "erp/Erp.h"
#include "erp/seed/Seed.h"
#include "platform/data/Errors.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <filesystem>

namespace host {

using platform::data::Connection;
using platform::data::DataError;
using platform::data::Value;

std::unique_ptr<Connection> openDemoDatabase(const QString& path, int invoices) {
    const bool fresh = !QFileInfo::exists(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto conn = erp::openDatabase(path.toStdString());
    if (fresh) {
        erp::SeedOptions options;
        options.invoices = invoices;
        erp::seedDemo(*conn, options);
    }
    return conn;
}

void publishSession(Connection& conn, const QStringList& parameters) {
    int order = 0;
    for (const QString& line : parameters) {
        const int eq = line.indexOf('=');
        erp::exec(conn, "INSERT INTO NORVA.NORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:n, :v, :o)",
                  {Value("*BDE*" + line.left(eq)), Value(line.mid(eq + 1)), Value(++order)});
    }
}

Module::Module(const QString& path) {
    handle_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw DataError(QString("Cannot load %1: %2").arg(path, QString::fromLocal8Bit(dlerror())));
    dbSync_ = reinterpret_cast<decltype(dbSync_)>(dlsym(handle_, "DBSync"));
    exNotas_ = reinterpret_cast<decltype(exNotas_)>(dlsym(handle_, "Ex_F_NotasEntrada"));
    libExit_ = reinterpret_cast<decltype(libExit_)>(dlsym(handle_, "LibExit"));
    if (!dbSync_ || !exNotas_ || !libExit_) {
        dlclose(handle_);
        throw DataError(QString("%1 does not export DBSync, Ex_F_NotasEntrada and LibExit").arg(path));
    }
}

Module::~Module() {
    if (handle_) dlclose(handle_);
}

void Module::DBSync(Connection& conn) const { dbSync_(nullptr, &conn, nullptr); }
void Module::Ex_F_NotasEntrada(bool modal) const { exNotas_(nullptr, modal); }
void Module::LibExit() const { libExit_(); }

}  // namespace host
