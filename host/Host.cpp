/*
 * Prepares what the module needs and then loads it: settings file, demo databases, session rows,
 * library. Both database openers seed a missing file, and make one again when the fingerprint
 * stored beside it differs from that of the current schema. Settings and the master database reach
 * the module through environment variables, so they must be set before the module reads them.
 * Failures of files and of library loading are raised as DataError.
 */
#include "Host.h"

#include "erp/Erp.h"
#include "erp/seed/SeedCaixas.h"
#include "erp/seed/Seed.h"
#include "platform/data/Errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dlfcn.h>
#include <filesystem>

namespace host {

using platform::data::Connection;
using platform::data::DataError;
using platform::data::Value;

namespace {

// A fingerprint of the schema the demo database was made with, kept beside it.
QByteArray schemaFingerprint() {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Names and texts go in one after the other, so an edited, renamed or reordered schema file
    // changes the fingerprint.
    for (const erp::SchemaFile& f : erp::schemaFiles()) {
        hash.addData(QByteArray(f.name));
        hash.addData(QByteArray(f.text));
    }
    return hash.result().toHex();
}

}  // namespace

bool demoSettings(const QString& folder) {
    if (qEnvironmentVariableIsSet("NORVA_SETTINGS_FILE")) return false;
    const QString path = folder + "/norva.ini";
    // Named before the existence check, so that a file kept from an earlier run is used too.
    qputenv("NORVA_SETTINGS_FILE", QFile::encodeName(path));
    if (QFileInfo::exists(path)) return false;
    QDir().mkpath(folder);
    const auto random = [] {
        QByteArray b(24, Qt::Uninitialized);
        // 24 bytes are filled as 6 words of 32 bits and become 48 hex digits; the length must stay
        // a multiple of 4.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
        return b.toHex();
    };
    QFile f(path);
    // NewOnly refuses a file that appeared since the check above, and the owner-only permissions
    // apply from its creation.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw DataError(QString("Cannot create %1: %2").arg(path, f.errorString()));
    f.write("[Security]\nScrambleKey=" + random() + "\nHomologationSecret=" + random() + "\n");
    // Writes are buffered; flushing here turns a full disk into an exception instead of a
    // truncated file reported as made.
    if (!f.flush()) throw DataError(QString("Cannot write %1: %2").arg(path, f.errorString()));
    return true;
}

std::unique_ptr<Connection> openDemoDatabase(const QString& path, int invoices) {
    // A database made with an older schema is made again.
    const QString stamp = path + ".schema";
    const QByteArray fingerprint = schemaFingerprint();
    QFile stampFile(stamp);
    // A missing stamp counts as an old schema.
    const bool current = stampFile.open(QIODevice::ReadOnly) && stampFile.readAll().trimmed() == fingerprint;
    stampFile.close();
    if (!current) QFile::remove(path);
    // Asked after the removal and before opening, which creates the file. The stamp alone cannot
    // tell: main deletes databases but leaves their stamps.
    const bool fresh = !QFileInfo::exists(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto conn = erp::openDatabase(path.toStdString());
    if (fresh) {
        erp::SeedOptions options;
        options.invoices = invoices;
        options.certificateFolder = QFileInfo(path).absolutePath() + "/certificados";
        erp::seedDemo(*conn, options);
        if (stampFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) stampFile.write(fingerprint);
    }
    return conn;
}

// Creates no folder, so the one in the path must exist already; main opens the demo database there
// first.
std::unique_ptr<Connection> openDemoMasterDatabase(const QString& path) {
    // Made again with the main database: both follow the same schema.
    const QString stamp = path + ".schema";
    const QByteArray fingerprint = schemaFingerprint();
    QFile stampFile(stamp);
    const bool current = stampFile.open(QIODevice::ReadOnly) && stampFile.readAll().trimmed() == fingerprint;
    stampFile.close();
    if (!current) QFile::remove(path);
    const bool fresh = !QFileInfo::exists(path);
    auto conn = erp::openDatabase(path.toStdString());
    if (fresh) {
        erp::seedCaixasMestre(*conn);
        if (stampFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) stampFile.write(fingerprint);
    }
    if (!qEnvironmentVariableIsSet("NORVA_MASTER_DB")) qputenv("NORVA_MASTER_DB", path.toLocal8Bit());
    return conn;
}

void publishSession(Connection& conn, const QStringList& parameters) {
    int order = 0;
    for (const QString& line : parameters) {
        // Splits at the first '=': "LANGUAGE=1" as first line becomes NAME "*BDE*LANGUAGE",
        // C_VALUE "1", N_VALUE 1.
        const int eq = line.indexOf('=');
        erp::exec(conn, "INSERT INTO NORVA.NORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:n, :v, :o)",
                  {Value("*BDE*" + line.left(eq)), Value(line.mid(eq + 1)), Value(++order)});
    }
}

Module::Module(const QString& path) {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call.
    handle_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw DataError(QString("Cannot load %1: %2").arg(path, QString::fromLocal8Bit(dlerror())));
    dbSync_ = reinterpret_cast<decltype(dbSync_)>(dlsym(handle_, "DBSync"));
    exNotas_ = reinterpret_cast<decltype(exNotas_)>(dlsym(handle_, "Ex_F_NotasEntrada"));
    libExit_ = reinterpret_cast<decltype(libExit_)>(dlsym(handle_, "LibExit"));
    if (!dbSync_ || !exNotas_ || !libExit_) {
        // The destructor does not run when the constructor throws, so the library is closed by
        // hand.
        dlclose(handle_);
        throw DataError(QString("%1 does not export DBSync, Ex_F_NotasEntrada and LibExit").arg(path));
    }
}

// Only unloads; the caller calls LibExit before this, as main does.
Module::~Module() {
    if (handle_) dlclose(handle_);
}

// The connection travels as void*, so the compiler cannot check that host and module agree on its
// type.
void Module::DBSync(Connection& conn) const { dbSync_(nullptr, &conn, nullptr); }
void Module::Ex_F_NotasEntrada(bool modal) const { exNotas_(nullptr, modal); }
void Module::LibExit() const { libExit_(); }

}  // namespace host
