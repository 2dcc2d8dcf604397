#include "Erp.h"

#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include <filesystem>
#include <utility>

namespace erp {

namespace {
std::vector<std::pair<const char*, void (*)(Connection&)>>& packages() {
    static std::vector<std::pair<const char*, void (*)(Connection&)>> p;
    return p;
}
}  // namespace

PackageRegistrar::PackageRegistrar(const char* name, void (*install)(Connection&)) {
    packages().emplace_back(name, install);
}

void createSchema(Connection& conn) { platform::data::sqlite::runNativeScript(conn, schemaImage()); }

void registerPackages(Connection& conn) {
    conn.execute("CREATE TEMP TABLE IF NOT EXISTS ERP_SESSION (NAME VARCHAR2(60) PRIMARY KEY, VALUE)");
    // The lists a session builds for its IN clauses are its own (the server's temporary
    // table): two sessions filling key 1 at once do not mix their lists.
    conn.execute("CREATE TEMP TABLE IF NOT EXISTS \"NORVA.CLAUSULA_IN\" (CHAVE REAL NOT NULL, NUMERO REAL, DATA DATE, "
                 "CARACTER VARCHAR2(4000))");
    for (const auto& [name, install] : packages()) install(conn);
}

std::unique_ptr<Connection> openDatabase(const std::string& path) {
    const bool fresh = path == ":memory:" || !std::filesystem::exists(path);
    auto conn = platform::data::sqlite::open(path);
    // The sessions of a file read and write it at once, as the server's do.
    if (path != ":memory:") platform::data::sqlite::useWriteAheadLog(*conn);
    if (fresh) createSchema(*conn);
    registerPackages(*conn);
    return conn;
}

Value scalar(Connection& conn, const std::string& sql, const std::vector<Value>& args) {
    auto st = conn.prepare(sql);
    for (std::size_t i = 0; i < args.size(); ++i) st->bind(i, args[i]);
    st->execute();
    Value v = st->fetch() ? st->value(0) : Value();
    st->reset();
    return v;
}

std::int64_t exec(Connection& conn, const std::string& sql, const std::vector<Value>& args) {
    auto st = conn.prepare(sql);
    for (std::size_t i = 0; i < args.size(); ++i) st->bind(i, args[i]);
    st->execute();
    return st->rowsAffected();
}

Value sessionValue(Connection& conn, const std::string& name) {
    return scalar(conn, "SELECT VALUE FROM ERP_SESSION WHERE NAME = :n", {Value(name)});
}

void setSessionValue(Connection& conn, const std::string& name, const Value& v) {
    exec(conn, "DELETE FROM ERP_SESSION WHERE NAME = :n", {Value(name)});
    exec(conn, "INSERT INTO ERP_SESSION (NAME, VALUE) VALUES (:n, :v)", {Value(name), v});
}

}  // namespace erp
