/*
 * Runs Oracle SQL on a SQLite connection. A statement's text goes through the rewriter, or its
 * cache, and becomes a statement object that prepares queries and writes at once and runs a block
 * step by step on a working copy of the parameters. Connection and statements share one Core: the
 * database handle, the rewrite and schema caches, the sequences, the registered routines and the
 * exception a routine raised underneath SQLite. A schema change must end in schemaChanged() or
 * reloaded(), or later rewrites work from stale caches. The free functions at the end open, copy,
 * script and rebuild databases.
 */
#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/data/drivers/sqlite/OracleFunctions.h"
#include "platform/data/drivers/sqlite/OracleRewriter.h"

#include <atomic>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::data::sqlite {

namespace {

// One row per sequence: its full name, the next value to hand out and the increment. The first
// CREATE SEQUENCE makes the table, so a database without it is normal and simply has no sequences.
constexpr const char* kSequenceTable = "__NORVA_SEQUENCES";
// Number of distinct SQL texts kept. On reaching it the whole cache is dropped rather than one
// entry; statements already prepared hold their own reference to their rewrite and are not
// affected.
constexpr std::size_t kRewriteCacheLimit = 4096;

// What a failure the engine reports in its own words is, before them.
const std::string kFalhaBanco = "Falha no banco de dados: ";

// Declared noreturn, which lets the switch cases that end in it do without a break. A code of 0
// marks an error that has no Oracle number.
[[noreturn]] void raiseText(const std::string& message, int code = 0)
{
    throw DatabaseError(QString::fromStdString(message), code);
}

// The ORA number an "ORA-nnnnn: ..." message starts with, else 0.
int oraCode(std::string_view msg)
{
    // The prefix must stand at the very start: "ORA-20001: text" gives 20001, while "error
    // ORA-20001" gives 0. "ORA-" with no digit after it gives 0 as well.
    const std::size_t p = msg.find("ORA-");
    if (p != 0) return 0;
    int code = 0, digits = 0;
    for (std::size_t i = 4; i < msg.size() && msg[i] >= '0' && msg[i] <= '9'; ++i, ++digits)
        code = code * 10 + (msg[i] - '0');
    return digits ? code : 0;
}

// Turns an SQL function argument into a Value for a routine. Text and blobs are taken by byte
// count, so a zero byte inside them does not cut them short. SQLite has no date type, so a date
// arrives here as a plain number of days.
Value fromSqlite(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value(std::int64_t(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return Value(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return Value(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)), std::size_t(sqlite3_value_bytes(v))));
    case SQLITE_BLOB: {
        const int n = sqlite3_value_bytes(v);
        return Value(Blob{QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), n)});
    }
    default: return Value();
    }
}

// The reverse of fromSqlite for a routine's result. A DateTime goes back as its day count, the
// same form bindValue stores. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed
// because the result is destroyed as soon as the routine call ends.
void toResult(sqlite3_context* ctx, const Value& v)
{
    struct Visitor {
        sqlite3_context* ctx;
        void operator()(std::monostate) const { sqlite3_result_null(ctx); }
        void operator()(double d) const { sqlite3_result_double(ctx, d); }
        void operator()(std::int64_t i) const { sqlite3_result_int64(ctx, i); }
        void operator()(const std::string& s) const { sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT); }
        void operator()(const DateTime& d) const { sqlite3_result_double(ctx, d.days); }
        void operator()(const Blob& b) const
        {
            sqlite3_result_blob(ctx, b.bytes.constData(), int(b.bytes.size()), SQLITE_TRANSIENT);
        }
    };
    std::visit(Visitor{ctx}, v.storage());
}

void bindValue(sqlite3_stmt* st, int k, const Value& v)
{
    // A switch on the kind rather than a visit: writes bind their parameters on every row.
    const Value::Storage& s = v.storage();
    // The case numbers are the positions of the alternatives in Value::Storage: 1 double, 2
    // integer, 3 text, 4 date, 5 blob, and null in the default. Reordering that variant without
    // changing these cases would make get_if return a null pointer, which is dereferenced here.
    switch (s.index()) {
    case 1: {
        // 5.0 is bound as the integer 5 and 5.25 as a real. The limit of 9e15 lies just under
        // 2^53, up to which a double holds whole numbers exactly, so the cast loses nothing;
        // infinity fails the limit and NaN fails the floor test, and both take the double path.
        const double d = *std::get_if<double>(&s);
        // Whole numbers go in as integers, so that text columns compare them as "5", not "5.0".
        if (std::floor(d) == d && std::fabs(d) < 9e15) sqlite3_bind_int64(st, k, sqlite3_int64(d));
        else sqlite3_bind_double(st, k, d);
        return;
    }
    case 2: sqlite3_bind_int64(st, k, *std::get_if<std::int64_t>(&s)); return;
    case 3: {
        const std::string& t = *std::get_if<std::string>(&s);
        sqlite3_bind_text(st, k, t.data(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case 4: sqlite3_bind_double(st, k, std::get_if<DateTime>(&s)->days); return;
    case 5: {
        const Blob& b = *std::get_if<Blob>(&s);
        // An empty blob must stay a blob of length zero, distinct from NULL.
        if (b.bytes.isEmpty()) sqlite3_bind_zeroblob(st, k, 0);
        else sqlite3_bind_blob(st, k, b.bytes.constData(), int(b.bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: sqlite3_bind_null(st, k); return;
    }
}

void bindAll(sqlite3_stmt* st, const std::vector<Value>& values)
{
    // The count is the highest ?N in the text, not how many parameters appear: a statement that
    // uses only ?3 reports 3. Values past that number are skipped, as the engine would refuse
    // their index, and a missing value is bound as null so that nothing is left over from an
    // earlier run.
    const int n = sqlite3_bind_parameter_count(st);
    for (int k = 1; k <= n; ++k) {
        if (std::size_t(k) <= values.size()) bindValue(st, k, values[std::size_t(k - 1)]);
        else sqlite3_bind_null(st, k);
    }
}

// An unquoted name as Oracle keeps it: in upper case, accented letters too.
std::string upperName(const std::string& name)
{
    // Plain ASCII names take the cheap path. A name with any byte of 0x80 or above goes through
    // QString, because upper-casing UTF-8 byte by byte would miss accented letters: "ação" must
    // become "AÇÃO".
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return sql::toUpper(name);
    return QString::fromStdString(name).toUpper().toStdString();
}

// Maps a declared column type to a field type by looking for words inside it, and the first match
// wins. VARCHAR2(30) gives String with size 30, NUMBER(10,2) gives Float with size 0, and LONG
// VARCHAR gives Memo because LONG is tested before CHAR. A missing or unrecognised type gives
// Unknown, which callers then try to settle by other means.
FieldType typeOfDeclared(const char* decl, int& size)
{
    size = 0;
    if (!decl || !*decl) return FieldType::Unknown;
    const std::string d = sql::toUpper(decl);
    auto has = [&](const char* s) { return d.find(s) != std::string::npos; };
    if (has("DATE") || has("TIME")) return FieldType::DateTime;
    if (has("CLOB") || has("LONG")) return FieldType::Memo;
    if (has("BLOB") || has("RAW") || has("BFILE")) return FieldType::Blob;
    if (has("CHAR") || has("TEXT") || has("STRING")) {
        const std::size_t p = d.find('(');
        // atoi stops at the first character that is not a digit, so "(30)" and "(30 CHAR)" both
        // give 30.
        if (p != std::string::npos) size = std::atoi(d.c_str() + p + 1);
        return FieldType::String;
    }
    if (has("REAL") || has("NUM") || has("INT") || has("FLOA") || has("DOUB") || has("DEC")) return FieldType::Float;
    return FieldType::Unknown;
}

// State shared by a connection and the statements it prepared: a statement may outlive
// its connection object, the database handle then closes with the last statement.
struct Core {
    // Closed in the destructor, after the statements kept by Core are finalized. Each
    // SqliteStatement holds a shared_ptr to Core and finalizes its own statements before letting
    // go of it.
    sqlite3* db = nullptr;
    // The connection object handed to routines. It is null once that object is destroyed, which a
    // surviving statement can still meet, so it must be checked before each routine call.
    Connection* owner = nullptr;
    Routines routines;
    std::string user = "NORVA$ADMIN";
    std::int64_t uid = 1;
    // Keyed by the exact Oracle text. The entries depend on the schema and on the attached links,
    // which is why schemaChanged() empties the map.
    std::unordered_map<std::string, std::shared_ptr<const Rewritten>> cache;
    std::unordered_set<std::string> dateColumns;
    std::unordered_map<std::string, ExprKind> columnKinds;   // Unknown where tables disagree
    // Columns per table name, filled on first request by tableColumns(). A name that has no
    // columns is remembered as an empty list until the schema changes.
    std::unordered_map<std::string, std::vector<std::pair<std::string, ExprKind>>> tables;
    bool dateColumnsValid = false;
    struct Sequence {
        // `next` is the value the following NEXTVAL returns, `current` the last one this
        // connection took. With start 10 and increment 5, the first NEXTVAL returns 10 and leaves
        // current at 10 and next at 15.
        double next = 1, increment = 1, current = 0;
        bool hasCurrent = false;
    };
    std::map<std::string, Sequence> sequences;
    // Prepared on first use and kept for the life of the connection: this one stores the next
    // value, while sequenceTake takes a value atomically on the main handle.
    sqlite3_stmt* sequenceUpdate = nullptr;
    sqlite3_stmt* sequenceTake = nullptr;
    // A second handle on the same file, opened when a shared database first needs a sequence value
    // outside a transaction. sequenceTakeAparte is the taking statement prepared on it and cannot
    // be used with the main handle.
    sqlite3* sequenceDb = nullptr;
    sqlite3_stmt* sequenceTakeAparte = nullptr;
    // The wait set when the connection was opened, kept so that the second handle waits for locks
    // just as long.
    int busyTimeoutMs = 0;
    // A file other connections may open too (set when opened).
    bool shared = false;
    std::exception_ptr pendingError;   // what a routine called from SQL raised
    // Counts the open blocks of the whole connection, not of one statement. A routine called from
    // a block may run another block on the same connection, and the shared count gives that one a
    // different savepoint name.
    int savepointDepth = 0;
    std::uint64_t rewrites = 0;
    oracle::NumericCharacters nls;   // the session's NLS_NUMERIC_CHARACTERS
    RewriteContext ctx;
    TableAccess* collecting = nullptr;   // what the statement being prepared touches
    std::set<std::string> links;         // database links attached, upper-case

    Core()
    {
        // These callbacks capture `this` and stay valid only while the Core keeps its address, so
        // it lives behind a shared_ptr and must not be copied.
        ctx.isDateColumn = [this](const std::string& n) { return dates().count(n) > 0; };
        ctx.columnKind = [this](const std::string& n) {
            // Called for its side effect: columnKinds is filled by the same pass that finds the
            // date columns.
            dates();
            auto it = columnKinds.find(n);
            return it == columnKinds.end() ? ExprKind::Unknown : it->second;
        };
        ctx.tableColumns = [this](const std::string& t) { return tableColumns(t); };
        ctx.routineExists = [this](const std::string& n) { return routines.find(n) != nullptr; };
        ctx.tableExists = [this](const std::string& n) { return tableExists(n); };
        ctx.linkAttached = [this](const std::string& n) { return links.count(n) > 0; };
    }

    ~Core()
    {
        // Statements go before the handles they belong to. sqlite3_close refuses to close a handle
        // that still has a statement, so sequenceTakeAparte has to be finalized before sequenceDb
        // is closed.
        if (sequenceUpdate) sqlite3_finalize(sequenceUpdate);
        if (sequenceTake) sqlite3_finalize(sequenceTake);
        if (sequenceTakeAparte) sqlite3_finalize(sequenceTakeAparte);
        if (sequenceDb) sqlite3_close(sequenceDb);
        if (db) sqlite3_close_v2(db);
    }

    [[noreturn]] void raise(const std::string& firstLine)
    {
        // When a routine called from SQL throws, withCore keeps the exception here and SQLite
        // reports just its text. Rethrowing the original first preserves its type and code, and
        // the exchange clears it so that a later, unrelated failure does not raise it again.
        if (pendingError) std::rethrow_exception(std::exchange(pendingError, nullptr));
        const std::string msg = sqlite3_errmsg(db);
        // A message that already begins with an Oracle number keeps that number and text, ahead of
        // any mapping of the engine's own codes.
        if (int code = oraCode(msg)) raiseText(msg, code);
        // The constraint errors the module's handlers know by their Oracle numbers.
        switch (sqlite3_extended_errcode(db)) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            raiseText("ORA-00001: unique constraint violated (" + msg + ")\n" + firstLine, 1);
        case SQLITE_CONSTRAINT_NOTNULL: raiseText("ORA-01400: cannot insert NULL (" + msg + ")\n" + firstLine, 1400);
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            raiseText("ORA-02291: integrity constraint violated (" + msg + ")\n" + firstLine, 2291);
        case SQLITE_CONSTRAINT_CHECK: raiseText("ORA-02290: check constraint violated (" + msg + ")\n" + firstLine, 2290);
        default: break;
        }
        // The engine's own words come after what failed, said in Portuguese.
        raiseText(kFalhaBanco + msg + "\n" + firstLine);
    }

    // Runs SQLite SQL without parameters.
    void exec(const std::string& sql, const std::string& firstLine)
    {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The copy of the message is freed at once because raise() reads the text from the
            // database handle.
            sqlite3_free(err);
            raise(firstLine);
        }
    }

    // SQLite turns autocommit off for BEGIN and also for a SAVEPOINT opened outside a transaction,
    // so a running block counts as a transaction here.
    bool inTransaction() const { return sqlite3_get_autocommit(db) == 0; }

    std::shared_ptr<const Rewritten> rewritten(const std::string& sql)
    {
        // Rewriting happens once per distinct text. The result is shared and const, which lets
        // several statements run from one rewrite while each keeps its own parameters. A rewrite
        // that throws leaves the cache and the counter unchanged.
        auto it = cache.find(sql);
        if (it != cache.end()) return it->second;
        auto rw = std::make_shared<const Rewritten>(rewrite(sql, ctx));
        ++rewrites;
        if (cache.size() >= kRewriteCacheLimit) cache.clear();
        cache.emplace(sql, rw);
        return rw;
    }

    void schemaChanged()
    {
        // Table names, column kinds and links all influence how a text is rewritten, so no cached
        // rewrite can be kept. Clearing `tables` also ends references handed out by
        // tableColumns(). columnKinds is not cleared here because dates() rebuilds it together
        // with the date set once the flag is false.
        cache.clear();
        tables.clear();
        dateColumnsValid = false;
    }

    // Replaces this database's tables, views and rows by those of another connection's.
    void copyFrom(sqlite3* source)
    {
        if (inTransaction()) raiseText("Não é possível copiar um banco de dados para uma conexão com uma transação aberta.");
        sqlite3_backup* b = sqlite3_backup_init(db, "main", source, "main");
        if (!b) raise("COPY DATABASE");
        // A count of -1 copies all pages in one call. Its result is not tested here because
        // sqlite3_backup_finish reports an error met while stepping, and it must be called in
        // either case to release the backup.
        sqlite3_backup_step(b, -1);
        if (sqlite3_backup_finish(b) != SQLITE_OK) raise("COPY DATABASE");
        reloaded();
    }

    // Rebuilds this database from native statements, all or nothing.
    void runNative(const std::vector<std::string>& statements)
    {
        if (inTransaction()) raiseText("Não é possível reconstruir o banco de dados com uma transação aberta.");
        exec("BEGIN", "BEGIN");
        try {
            // The first line of each statement serves as its label in an error message. When the
            // text has no line break, find returns npos and substr yields the whole text.
            for (const std::string& s : statements) exec(s, s.substr(0, s.find('\n')));
            exec("COMMIT", "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            // The caches are reloaded after the rollback too, so that they describe the database
            // as restored and not the half-built one.
            reloaded();
            throw;
        }
        reloaded();
    }

    // After the database changed under the connection's caches.
    void reloaded()
    {
        // Sequences live in a table of the database that was just replaced, so the map is read
        // again from it. That also forgets each CURRVAL, which stays undefined until the next
        // NEXTVAL on this connection.
        schemaChanged();
        columnKinds.clear();
        sequences.clear();
        loadSequences();
    }

    static ExprKind kindOfType(FieldType t)
    {
        switch (t) {
        case FieldType::Float: return ExprKind::Number;
        case FieldType::String:
        case FieldType::Memo: return ExprKind::String;
        case FieldType::DateTime: return ExprKind::Date;
        default: return ExprKind::Unknown;
        }
    }

    // The returned reference points into `tables`. Adding other tables does not move it, but
    // schemaChanged() ends it. If the lookup yields no row, the list is empty and no error is
    // raised.
    const std::vector<std::pair<std::string, ExprKind>>& tableColumns(const std::string& table)
    {
        auto it = tables.find(table);
        if (it != tables.end()) return it->second;
        std::vector<std::pair<std::string, ExprKind>> cols;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?) ORDER BY cid", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                int size;
                cols.emplace_back(sql::toUpper(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                  kindOfType(typeOfDeclared(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), size)));
            }
        }
        sqlite3_finalize(st);
        return tables.emplace(table, std::move(cols)).first->second;
    }

    // The names of the schema's DATE columns: those declared DATE, and the columns of views
    // that a date expression computes.
    const std::unordered_set<std::string>& dates()
    {
        // The set and columnKinds are built in one pass over the schema and reused until
        // schemaChanged() resets the flag.
        if (dateColumnsValid) return dateColumns;
        dateColumns.clear();
        columnKinds.clear();
        // selectListKinds() below calls back through ctx into dates(). With the flag already set,
        // that inner call returns the set collected so far instead of starting the pass again
        // without end. Objects are visited in rowid order, so what was stored earlier in the
        // schema is usually known when a view is examined.
        dateColumnsValid = true;   // views below look names up while the set grows
        struct Object {
            std::string name, sql;
            bool view;
        };
        // The list is read completely before any object is examined, which lets the single `st`
        // variable be reused for the column queries.
        std::vector<Object> objects;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, type = 'view', sql FROM sqlite_schema WHERE type IN ('table', 'view') "
                                   "AND name NOT LIKE 'sqlite%' ORDER BY rowid",
                               -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto* sqlText = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
                objects.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlText ? sqlText : "",
                                   sqlite3_column_int(st, 1) != 0});
            }
        }
        sqlite3_finalize(st);
        for (const Object& o : objects) {
            std::vector<std::pair<std::string, FieldType>> cols;
            if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?) ORDER BY cid", -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st, 1, o.name.data(), int(o.name.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    int size;
                    cols.emplace_back(sql::toUpper(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                      typeOfDeclared(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), size));
                }
            }
            sqlite3_finalize(st);
            std::vector<ExprKind> kinds;
            if (o.view) kinds = selectListKinds(o.sql, ctx);
            for (std::size_t i = 0; i < cols.size(); ++i) {
                // A view column computed by an expression has no declared type, so its kind comes
                // from the view's select list. The two lists are matched by position, which is
                // possible only when they have the same length; otherwise the computed kinds are
                // ignored.
                const bool computedDate = kinds.size() == cols.size() && kinds[i] == ExprKind::Date
                    && cols[i].second == FieldType::Unknown;
                if (cols[i].second == FieldType::DateTime || computedDate) dateColumns.insert(cols[i].first);
                const ExprKind k = kindOfType(cols[i].second);
                if (k == ExprKind::Number || k == ExprKind::String) {
                    // The first table to declare a name sets its kind, and a different one turns
                    // it to Unknown for good. If CODE is a number, then text, then a number again,
                    // the entry goes Number, Unknown, and stays Unknown, since Unknown differs
                    // from Number too.
                    auto [it, fresh] = columnKinds.emplace(cols[i].first, k);
                    if (!fresh && it->second != k) it->second = ExprKind::Unknown;
                } else if (k == ExprKind::Date) {
                    // A name declared as a date anywhere must not pass for a number or a text.
                    // Storing Unknown also blocks a later numeric or text declaration from setting
                    // a kind.
                    columnKinds[cols[i].first] = ExprKind::Unknown;
                }
            }
        }
        return dateColumns;
    }

    bool tableExists(const std::string& name)
    {
        sqlite3_stmt* st = nullptr;
        bool found = false;
        // NOCASE makes the match independent of ASCII letter case. The answer is not cached, so it
        // reflects the schema at the moment of the call.
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type IN ('table','view') AND name = ? COLLATE NOCASE",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
            found = sqlite3_step(st) == SQLITE_ROW;
        }
        sqlite3_finalize(st);
        return found;
    }

    // ---- sequences ----------------------------------------------------------------------

    void loadSequences()
    {
        sqlite3_stmt* st = nullptr;
        const std::string q = std::string("SELECT NAME, NEXT_VALUE, INCREMENT FROM \"") + kSequenceTable + "\"";
        // Preparing fails when the table does not exist yet, as in a new database. That is not an
        // error: the map just stays empty, and finalizing a null statement does nothing.
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                Sequence s;
                s.next = sqlite3_column_double(st, 1);
                s.increment = sqlite3_column_double(st, 2);
                sequences[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = s;
            }
        }
        sqlite3_finalize(st);
    }

    void createSequence(const SequenceDef& def, const std::string& firstLine)
    {
        // The map is checked before anything is written and filled only after both statements
        // succeeded, so a failed insert does not leave a sequence in memory that the table lacks.
        if (sequences.count(def.name))
            raiseText("ORA-00955: name is already used by an existing object\n" + firstLine, 955);
        exec(std::string("CREATE TABLE IF NOT EXISTS \"") + kSequenceTable
                 + "\" (NAME TEXT PRIMARY KEY, NEXT_VALUE REAL, INCREMENT REAL)",
             firstLine);
        exec(std::string("INSERT INTO \"") + kSequenceTable + "\" VALUES (" + sql::quoteString(def.name) + ", "
                 + oracle::numberText(def.start) + ", " + oracle::numberText(def.increment) + ")",
             firstLine);
        sequences[def.name] = Sequence{def.start, def.increment, 0, false};
    }

    void dropSequence(const std::string& name, const std::string& firstLine)
    {
        auto it = findSequence(name);
        sequences.erase(it);
        exec(std::string("DELETE FROM \"") + kSequenceTable + "\" WHERE NAME = " + sql::quoteString(name), firstLine);
    }

    // By its full name, or without the schema when that names one sequence only.
    std::map<std::string, Sequence>::iterator findSequence(const std::string& name)
    {
        // An exact match wins. Otherwise "SEQ_X" finds "NORVA_MAT.SEQ_X", because the character
        // just before the matched ending is a dot, but not "NORVA_MAT.MY_SEQ_X". When two schemas
        // hold the same short name, the call raises the same ORA-02289 as for a name not found.
        auto it = sequences.find(name);
        if (it != sequences.end()) return it;
        auto found = sequences.end();
        for (auto s = sequences.begin(); s != sequences.end(); ++s) {
            const std::string& k = s->first;
            // The size test comes first: it guarantees that at least one character precedes the
            // ending, so the index of the dot test cannot go below zero.
            if (k.size() > name.size() && k.compare(k.size() - name.size(), name.size(), name) == 0
                && k[k.size() - name.size() - 1] == '.') {
                if (found != sequences.end()) raiseText("ORA-02289: sequence does not exist: " + name, 2289);
                found = s;
            }
        }
        if (found == sequences.end()) raiseText("ORA-02289: sequence does not exist: " + name, 2289);
        return found;
    }

    double nextValue(const std::string& name)
    {
        // Returns the next value and moves the sequence on. A database that is not shared counts
        // in memory and writes the new position to the table; on a shared file the table itself
        // decides, since another connection may have advanced it.
        auto it = findSequence(name);
        Sequence& s = it->second;
        // Another connection to the file may have taken values since: the table's is the next.
        if (shared) {
            // Taken outside this connection's transaction, as a server's sequence is (never
            // given back), unless this connection has one open: then on it. Holding the write
            // lock, the two would wait on each other; reading, a value committed beside it
            // leaves its snapshot behind and its next write fails as locked.
            sqlite3* onde = db;
            sqlite3_stmt** take = &sequenceTake;
            if (sqlite3_txn_state(db, "main") == SQLITE_TXN_NONE) {
                if (!sequenceDb) {
                    sqlite3_open_v2(sqlite3_db_filename(db, "main"), &sequenceDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                    nullptr);
                    if (sequenceDb) sqlite3_busy_timeout(sequenceDb, busyTimeoutMs);
                }
                // If the second handle cannot be obtained, `onde` and `take` still point to the
                // main handle and its statement, and the value is taken there.
                if (sequenceDb) {
                    onde = sequenceDb;
                    take = &sequenceTakeAparte;
                }
            }
            if (!*take) {
                // One UPDATE reads and advances the row, so two connections cannot receive the
                // same value. With NEXT_VALUE 10 and INCREMENT 5 the row becomes 15 and RETURNING
                // gives 15 - 5 = 10, the value handed out.
                const std::string q = std::string("UPDATE \"") + kSequenceTable +
                                      "\" SET NEXT_VALUE = NEXT_VALUE + INCREMENT WHERE NAME = ? RETURNING NEXT_VALUE - INCREMENT";
                sqlite3_prepare_v3(onde, q.c_str(), -1, SQLITE_PREPARE_PERSISTENT, take, nullptr);
            }
            // This local name hides the member of the same name and stands for whichever of the
            // two statements was chosen above.
            if (sqlite3_stmt* sequenceTake = *take) {
                sqlite3_bind_text(sequenceTake, 1, it->first.data(), int(it->first.size()), SQLITE_TRANSIENT);
                const int rc = sqlite3_step(sequenceTake);
                const bool lido = rc == SQLITE_ROW;
                if (lido) s.next = sqlite3_column_double(sequenceTake, 0);
                // The statement has to be stepped to its end, since outside a transaction the
                // update is committed only when the statement finishes. `rc` does not change in
                // the loop; it just keeps the loop from running when the first step gave no row.
                while (rc == SQLITE_ROW && sqlite3_step(sequenceTake) == SQLITE_ROW) {
                }
                sqlite3_reset(sequenceTake);
                if (!lido) raiseText(std::string("ORA-08004: sequence ") + it->first + ".NEXTVAL: " + sqlite3_errmsg(onde), 8004);
                // The memory copy follows the table: after taking 10 with increment 5, current is
                // 10 and next is 15, as on the path below.
                s.current = s.next;
                s.hasCurrent = true;
                s.next += s.increment;
                return s.current;
            }
        }
        const double v = s.next;
        s.next += s.increment;
        s.current = v;
        s.hasCurrent = true;
        // Kept in the table so that a database file goes on from here when reopened.
        if (!sequenceUpdate) {
            // The new position is written as an absolute value, not added to the stored one. If a
            // rollback takes this update back, the memory copy keeps its place and the next call
            // writes the later position, so values already handed out are not repeated on this
            // connection.
            const std::string q = std::string("UPDATE \"") + kSequenceTable + "\" SET NEXT_VALUE = ? WHERE NAME = ?";
            sqlite3_prepare_v3(db, q.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &sequenceUpdate, nullptr);
        }
        if (sequenceUpdate) {
            sqlite3_bind_double(sequenceUpdate, 1, s.next);
            sqlite3_bind_text(sequenceUpdate, 2, it->first.data(), int(it->first.size()), SQLITE_TRANSIENT);
            sqlite3_step(sequenceUpdate);
            // Resetting right after the step ends the write, so the kept statement does not hold a
            // lock or stay busy.
            sqlite3_reset(sequenceUpdate);
        }
        return v;
    }

    double currentValue(const std::string& name)
    {
        // As in Oracle, CURRVAL belongs to the session: it is defined only after a NEXTVAL on this
        // connection and is not affected by values that others take.
        auto it = findSequence(name);
        if (!it->second.hasCurrent)
            raiseText("ORA-08002: sequence " + it->first + ".CURRVAL is not yet defined in this session", 8002);
        return it->second.current;
    }

    // ---- routines called from SQL -----------------------------------------------------------

    void callRoutine(sqlite3_context* ctx, int argc, sqlite3_value** argv)
    {
        // The first SQL argument is the routine's name and the rest are its arguments. A routine
        // reached this way returns only its result; changes it makes to the arguments go nowhere,
        // unlike a call made as a block step.
        const std::string name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const Routine* found = routines.find(name);
        if (!found) raiseText("ORA-00904: \"" + name + "\": invalid identifier", 904);
        if (!owner) raiseText("A conexão com o banco de dados está fechada.");
        const Routine routine = *found;   // a routine may change the registry
        RoutineCall call{*owner, name, {}, {}};
        for (int i = 1; i < argc; ++i) call.args.push_back(fromSqlite(argv[i]));
        routine(call);
        toResult(ctx, call.result);
    }
};

template <void (*F)(Core&, sqlite3_context*, int, sqlite3_value**)>
void withCore(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Adapts a function that takes a Core to the plain function pointer SQLite expects. F is a
    // template parameter because such a pointer cannot carry state; the Core comes from the user
    // data given at registration. The catch is essential, as a C++ exception must not travel
    // through SQLite's C frames.
    Core& core = *static_cast<Core*>(sqlite3_user_data(ctx));
    try {
        F(core, ctx, argc, argv);
    } catch (const std::exception& e) {
        // The exception itself reaches the caller of execute(); SQLite carries its text.
        core.pendingError = std::current_exception();
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void addName(std::vector<std::string>& names, const char* name)
{
    // Names are stored in upper case and without duplicates, since the engine reports a read once
    // per column and would otherwise repeat the table. An empty name is skipped.
    if (!name || !*name) return;
    std::string n = sql::toUpper(name);
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(std::move(n));
}

// Called by SQLite while it compiles a statement, triggers and views included: notes the
// tables the statement reads and writes. It allows everything.
int collectTables(void* core, int action, const char* a1, const char* a2, const char*, const char*)
{
    // Null except while a SqliteStatement constructor prepares its main statement, so statements
    // prepared for the driver's own use, or prepared again later by the engine, add nothing.
    TableAccess* t = static_cast<Core*>(core)->collecting;
    if (!t) return SQLITE_OK;
    switch (action) {
    case SQLITE_READ: addName(t->reads, a1); break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: addName(t->writes, a1); break;
    case SQLITE_FUNCTION:
        // A routine called from SQL may write anything; a sequence keeps its next value.
        if (a2 && sqlite3_stricmp(a2, "ORA_CALL") == 0) t->known = false;
        else if (a2 && sqlite3_stricmp(a2, "ORA_NEXTVAL") == 0) addName(t->writes, kSequenceTable);
        break;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: break;
    // Anything not listed makes the table lists incomplete, and `known` says so instead of leaving
    // a reader to rely on them.
    default: t->known = false; break;   // schema changes, savepoints, pragmas, attach
    }
    return SQLITE_OK;
}

void fnCall(Core& c, sqlite3_context* ctx, int argc, sqlite3_value** argv) { c.callRoutine(ctx, argc, argv); }
void fnNextval(Core& c, sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_double(ctx, c.nextValue(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))));
}
void fnCurrval(Core& c, sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_double(ctx, c.currentValue(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))));
}
void fnUser(Core& c, sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_text(ctx, c.user.data(), int(c.user.size()), SQLITE_TRANSIENT);
}
void fnUid(Core& c, sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int64(ctx, c.uid); }

// ---- statements -------------------------------------------------------------------------------

class SqliteStatement final : public Statement {
public:
    SqliteStatement(std::shared_ptr<Core> core, std::shared_ptr<const Rewritten> rw)
        : core_(std::move(core)), rw_(std::move(rw))
    {
        // Parameters are indexed from 0 here and numbered from 1 in the SQL: params_[0] is bound
        // to ?1. `bound_` is kept apart from the values because a parameter deliberately set to
        // null counts as bound.
        params_.resize(rw_->parameters.size());
        bound_.assign(rw_->parameters.size(), 0);
        if (rw_->kind == StatementKind::Query || rw_->kind == StatementKind::Dml) {
            // Only queries and writes are prepared here. The steps of a block are prepared when
            // first run, since an earlier step may create what a later one uses.
            access_.known = true;
            core_->collecting = &access_;
            try {
                stmt_ = prepareSql(rw_->sql.front());
            } catch (...) {
                // The pointer must be cleared even on failure: it refers to a member of the object
                // whose construction is being abandoned.
                core_->collecting = nullptr;
                throw;
            }
            core_->collecting = nullptr;
            if (rw_->kind == StatementKind::Query) describeColumns();
        }
    }

    ~SqliteStatement() override
    {
        if (stmt_) sqlite3_finalize(stmt_);
        if (bare_) sqlite3_finalize(bare_);
        for (auto& [step, st] : stepStatements_) sqlite3_finalize(st);
    }

    const std::vector<std::string>& parameters() const override { return rw_->parameters; }

    void bind(std::size_t index, const Value& v) override
    {
        // A value stays bound after execute(), so a repeated run needs only the parameters that
        // changed.
        if (index >= params_.size())
            throw DataError("Parâmetro " + std::to_string(index) + " fora do intervalo.\n" + rw_->firstLine);
        params_[index] = v;
        bound_[index] = 1;
    }

    Value& bindSlot(std::size_t index) override
    {
        if (index >= params_.size())
            throw DataError("Parâmetro " + std::to_string(index) + " fora do intervalo.\n" + rw_->firstLine);
        // Handing out the slot already counts as binding it. The caller writes the value straight
        // into place, which avoids a copy, and a slot left untouched keeps its earlier value.
        bound_[index] = 1;
        return params_[index];
    }

    void execute() override
    {
        // The check runs before anything touches the database. bindAll would quietly bind null to
        // a parameter never given a value, whereas Oracle treats that as an error.
        for (std::size_t i = 0; i < bound_.size(); ++i)
            if (!bound_[i])
                raiseText("ORA-01008: not all variables bound: parameter '" + rw_->parameters[i] + "' has no value\n"
                              + rw_->firstLine,
                          1008);
        // Drops an exception left from an earlier statement, which raise() would otherwise report
        // as the cause of this one's failure.
        core_->pendingError = nullptr;
        executed_ = true;
        changes_ = 0;
        switch (rw_->kind) {
        case StatementKind::Query: return runQuery();
        case StatementKind::Dml: return runDml();
        case StatementKind::Ddl:
            for (const std::string& s : rw_->sql) core_->exec(s, rw_->firstLine);
            // The caches are dropped after the statements have run, so the next rewrite reads the
            // new schema. rw_ holds its own reference and survives the clearing of the cache.
            if (rw_->schemaChange) core_->schemaChanged();
            return;
        case StatementKind::CreateSequence: return core_->createSequence(rw_->sequence, rw_->firstLine);
        case StatementKind::DropSequence: return core_->dropSequence(rw_->sequence.name, rw_->firstLine);
        case StatementKind::Commit:
            // SQLite reports an error for COMMIT or ROLLBACK without an open transaction, while
            // Oracle accepts both, so outside a transaction they do nothing.
            if (core_->inTransaction()) core_->exec("COMMIT", rw_->firstLine);
            return;
        case StatementKind::Rollback:
            if (core_->inTransaction()) core_->exec("ROLLBACK", rw_->firstLine);
            return;
        case StatementKind::Block: return runBlock();
        case StatementKind::AlterSession:
            // The two characters are the decimal mark and the group separator, in that order, so
            // the string must hold at least two. The registered functions were given the address
            // of nls when the connection was opened, so the change needs no new registration.
            core_->nls.decimal = rw_->numericCharacters[0];
            core_->nls.group = rw_->numericCharacters[1];
            return;
        case StatementKind::NoOp: return;
        }
    }

    bool returnsRows() const override { return rw_->kind == StatementKind::Query; }

    bool fetch() override
    {
        if (!stmt_ || rw_->kind != StatementKind::Query || !executed_) return false;
        // execute() has already stepped to the first row, so the first fetch only reports it. For
        // two rows: execute steps to row 1, fetch returns it, the next fetch steps to row 2, and
        // the third meets the end and returns false.
        if (pendingRow_) {
            pendingRow_ = false;
            return hasRow_;
        }
        // After the end the statement must not be stepped again, because SQLite would start it
        // over and deliver the rows a second time.
        if (!hasRow_) return false;
        stepped_ = true;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        hasRow_ = false;
        if (rc != SQLITE_DONE) fail();
        return false;
    }

    int columnCount() const override { return int(columns_.size()); }
    const ColumnInfo& column(int i) const override { return columns_.at(std::size_t(i)); }

    Value value(int i) const override
    {
        // A sink for readCell that keeps the one value it receives. Text and blob bytes are copied
        // here, since the engine's buffers last only until the next step or reset.
        struct One {
            Value v;
            void null() {}
            void real(double d) { v = Value(d); }
            void integer(std::int64_t n) { v = Value(n); }
            void date(double days) { v = Value(DateTime{days}); }
            void text(std::string_view t) { v = Value(std::string(t)); }
            void blob(std::string_view b) { v = Value(Blob{QByteArray(b.data(), qsizetype(b.size()))}); }
        } one;
        readCell(i, one);
        return std::move(one.v);
    }

    // As value() does, without making a Value of each.
    void appendRow(PackedRow::Builder& row) const override
    {
        for (int i = 0, n = int(columns_.size()); i < n; ++i) readCell(i, row);
    }

    // Hands the current row's value `i` to `sink` (null, real, integer, date, text, blob);
    // text and blob bytes stay the engine's.
    template <class Sink>
    [[gnu::always_inline]] void readCell(int i, Sink& sink) const
    {
        // Dates are stored as day counts, so the column's description and not the stored type
        // decides whether a number is a date. In a date column the integer 45000 becomes the date
        // of day 45000; elsewhere it stays an integer.
        const bool date = dateColumn_[std::size_t(i)];
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER: {
            const std::int64_t v = sqlite3_column_int64(stmt_, i);
            date ? sink.date(double(v)) : sink.integer(v);
            break;
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(stmt_, i);
            date ? sink.date(d) : sink.real(d);
            break;
        }
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            const std::string_view t(p, std::size_t(sqlite3_column_bytes(stmt_, i)));
            double days;
            // Text in a date column becomes a date only if it parses as an ISO date; any other
            // text is passed on unchanged, so nothing is lost.
            if (date && oracle::parseIsoDate(t, days)) sink.date(days);
            else sink.text(t);
            break;
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
            sink.blob(std::string_view(p, std::size_t(sqlite3_column_bytes(stmt_, i))));
            break;
        }
        default: sink.null(); break;
        }
    }

    Value outValue(std::size_t index) const override
    {
        if (index >= params_.size()) throw DataError("Parâmetro " + std::to_string(index) + " fora do intervalo.");
        // After a block has run, the values come from its working copy, where assignments and
        // routine calls left their results. Other kinds of statement do not change parameters, so
        // the bound value is returned.
        if (rw_->kind == StatementKind::Block && executed_) return outs_[index];
        return params_[index];
    }

    std::int64_t rowsAffected() const override { return changes_; }
    const TableAccess& tables() const override { return access_; }

    void reset() override
    {
        resetIfStepped();
        // Clearing both flags ends the result: fetch() returns false until execute() runs again.
        // The bound values are kept.
        hasRow_ = pendingRow_ = false;
    }

private:
    // A reset is not free (a write runs three per row otherwise); a statement not stepped
    // since its last one is left as it is.
    void resetIfStepped()
    {
        if (stmt_ && stepped_) sqlite3_reset(stmt_);
        stepped_ = false;
    }

    sqlite3_stmt* prepareSql(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        // The persistent flag tells SQLite that the statement will be kept and reused. On failure
        // `st` is null, and finalizing null does nothing.
        if (sqlite3_prepare_v3(core_->db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            core_->raise(rw_->firstLine);
        }
        return st;
    }

    [[noreturn]] void fail(sqlite3_stmt* st = nullptr)
    {
        // The message first: reset would leave it, but the statement must not stay busy.
        try {
            // raise() always throws, and the catch only puts the reset between the throw and the
            // caller. A null `st` stands for stmt_.
            core_->raise(rw_->firstLine);
        } catch (...) {
            sqlite3_reset(st ? st : stmt_);
            stepped_ = false;
            throw;
        }
    }

    static ColumnInfo describe(sqlite3_stmt* st, int i, const Rewritten& rw, Core& core)
    {
        ColumnInfo c;
        const char* name = sqlite3_column_name(st, i);
        c.name = name ? name : "";
        // SQLite returns an alias as written, while Oracle keeps it in upper case unless quoted.
        // An alias "Total" in quotes stays as it is, and one written total without them becomes
        // TOTAL.
        if (std::find(rw.quotedAliases.begin(), rw.quotedAliases.end(), c.name) == rw.quotedAliases.end())
            c.name = upperName(c.name);
        // The type is settled by the first source that knows it: the declared type of the source
        // column, then the kind the rewriter worked out for the select item, then a column name
        // known as a date. What is still Unknown is left to the first row, in runQuery().
        c.type = typeOfDeclared(sqlite3_column_decltype(st, i), c.size);
        if (const char* t = sqlite3_column_table_name(st, i)) c.table = t;
        if (const char* o = sqlite3_column_origin_name(st, i)) c.originColumn = sql::toUpper(o);
        if (c.type == FieldType::Unknown && std::size_t(i) < rw.columnKinds.size()) {
            switch (rw.columnKinds[std::size_t(i)]) {
            case ExprKind::Date: c.type = FieldType::DateTime; break;
            case ExprKind::String: c.type = FieldType::String; break;
            case ExprKind::Number: c.type = FieldType::Float; break;
            case ExprKind::Unknown: break;
            }
        }
        if (c.type == FieldType::Unknown && core.dates().count(c.name)) c.type = FieldType::DateTime;
        return c;
    }

    void describeColumns()
    {
        const int n = sqlite3_column_count(stmt_);
        columns_.clear();
        for (int i = 0; i < n; ++i) columns_.push_back(describe(stmt_, i, *rw_, *core_));
        // Must follow the loop above, since the flags repeat the final types in a form readCell
        // can test for each cell.
        dateColumn_.resize(columns_.size());
        for (std::size_t i = 0; i < columns_.size(); ++i) dateColumn_[i] = columns_[i].type == FieldType::DateTime;
    }

    void runQuery()
    {
        resetIfStepped();
        bindAll(stmt_, params_);
        stepped_ = true;
        // Stepping to the first row here makes errors come out of execute() and not of the first
        // fetch, and it gives the loop below a row to look at.
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail();
        hasRow_ = rc == SQLITE_ROW;
        pendingRow_ = true;
        if (!hasRow_) return;
        // What the statement's text left unknown, the first row tells.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // Only undecided columns are looked at, so a type once found holds for later
            // executions. This never yields a date, which keeps dateColumn_ valid without
            // computing it again. A null in the first row leaves the column Unknown.
            if (columns_[i].type != FieldType::Unknown) continue;
            switch (sqlite3_column_type(stmt_, int(i))) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: columns_[i].type = FieldType::Float; break;
            case SQLITE_TEXT: columns_[i].type = FieldType::String; break;
            case SQLITE_BLOB: columns_[i].type = FieldType::Blob; break;
            default: break;
            }
        }
    }

    // The statement a write runs: without the conversions of its parameters when none of
    // them is bound to a text or a blob (the conversions would pass the values through).
    sqlite3_stmt* dmlStatement()
    {
        if (rw_->bareSql.empty() || bareFailed_) return stmt_;
        for (const int i : rw_->bareChecked) {
            // One text or blob among the checked parameters is enough to choose the statement with
            // conversions. The choice is made on each execution, so both may be used in turn as
            // the bound values vary.
            const Value& v = params_[std::size_t(i)];
            if (v.isText() || v.isBlob()) return stmt_;
        }
        if (!bare_) {
            const std::string& sql = rw_->bareSql;
            if (sqlite3_prepare_v3(core_->db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &bare_, nullptr)
                != SQLITE_OK) {
                sqlite3_finalize(bare_);
                bare_ = nullptr;
                // A failure to prepare the shorter form is not reported. The full statement does
                // the same work, and the flag saves trying again on every row.
                bareFailed_ = true;
                return stmt_;
            }
        }
        return bare_;
    }

    void runDml()
    {
        resetIfStepped();
        sqlite3_stmt* st = dmlStatement();
        bindAll(st, params_);
        int rc;
        // `stepped_` describes stmt_ alone. The other statement is reset on every path out of this
        // method, so it needs no such flag.
        stepped_ = st == stmt_;
        // A write with a RETURNING clause yields rows; they are passed over so that the statement
        // runs to its end.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) fail(st);
        changes_ = sqlite3_changes64(core_->db);
        sqlite3_reset(st);
        stepped_ = false;
        if (rw_->schemaChange) core_->schemaChanged();
    }

    // ---- blocks ---------------------------------------------------------------------------

    sqlite3_stmt* stepStatement(const BlockStep& step, const std::string& sql)
    {
        // Keyed by the address of the step, which is stable because rw_ is const and kept alive by
        // this object. One statement per step is enough: a step runs either its `eval` or its
        // `sql`, never both.
        auto it = stepStatements_.find(&step);
        if (it != stepStatements_.end()) return it->second;
        sqlite3_stmt* st = prepareSql(sql);
        stepStatements_.emplace(&step, st);
        return st;
    }

    Value columnValue(sqlite3_stmt* st, int i, ExprKind kind)
    {
        Value v;
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: v = Value(std::int64_t(sqlite3_column_int64(st, i))); break;
        case SQLITE_FLOAT: v = Value(sqlite3_column_double(st, i)); break;
        case SQLITE_TEXT:
            v = Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), std::size_t(sqlite3_column_bytes(st, i))));
            break;
        case SQLITE_BLOB:
            v = Value(Blob{QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i))});
            break;
        default: return v;
        }
        int size;
        // A number becomes a date if the rewriter marked the expression as one or if the column it
        // comes from is declared as one. Without this, a routine or block variable would receive a
        // bare day count.
        const bool date = kind == ExprKind::Date || typeOfDeclared(sqlite3_column_decltype(st, i), size) == FieldType::DateTime;
        if (date && v.isNumber()) return Value(DateTime{v.toDouble()});
        return v;
    }

    // The values of a step's "SELECT e1, e2 ..." with the block's current parameters.
    std::vector<Value> evaluate(const BlockStep& step)
    {
        std::vector<Value> out;
        if (step.eval.empty()) return out;
        sqlite3_stmt* st = stepStatement(step, step.eval);
        sqlite3_reset(st);
        // Binding outs_ and not params_ lets an expression see what earlier steps assigned. With v
        // := 1 followed by v := v + 1, the second step binds 1 and yields 2.
        bindAll(st, outs_);
        // These statements are a plain list of expressions and give one row, so anything else is
        // treated as a failure.
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) stmtFailed(st, firstLine(step.text));
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            out.push_back(columnValue(st, i, std::size_t(i) < step.evalKinds.size() ? step.evalKinds[std::size_t(i)] : ExprKind::Unknown));
        sqlite3_reset(st);
        return out;
    }

    // As fail(), but for a step's statement: the error is raised with the step's own text, and the
    // statement is reset so that it does not stay busy and get in the way of the rollback that
    // follows.
    [[noreturn]] void stmtFailed(sqlite3_stmt* st, const std::string& where)
    {
        try {
            core_->raise(where);
        } catch (...) {
            sqlite3_reset(st);
            throw;
        }
    }

    void keepSavepoints()
    {
        // A COMMIT or ROLLBACK ended the transaction and the savepoints with it: what the
        // blocks do next is again undone together should they fail.
        if (core_->inTransaction()) return;
        // Opened again outermost first, so the nesting matches the running blocks. They now mark
        // the point after the COMMIT or ROLLBACK, so a later failure cannot undo work already
        // committed.
        for (const std::string& sp : savepoints_) core_->exec("SAVEPOINT " + sp, rw_->firstLine);
    }

    // Opens the savepoint of a block; it stays on savepoints_ until the returned guard ends.
    struct OpenSavepoint {
        SqliteStatement& st;
        std::string name;
        // Ends only the bookkeeping. The SQL savepoint is released or rolled back by the code that
        // runs the block, while this part has to happen on every exit, exceptions included.
        ~OpenSavepoint()
        {
            st.savepoints_.pop_back();
            --st.core_->savepointDepth;
        }
    };

    OpenSavepoint openSavepoint()
    {
        std::string sp = "NORVA_BLOCK_" + std::to_string(core_->savepointDepth + 1);
        // The SAVEPOINT is executed before the counters change, so a failure here leaves nothing
        // to take back. The result is built in the return statement itself, so the guard exists
        // once and its destructor runs once.
        core_->exec("SAVEPOINT " + sp, rw_->firstLine);
        ++core_->savepointDepth;
        savepoints_.push_back(sp);
        return OpenSavepoint{*this, std::move(sp)};
    }

    void runSteps(const std::vector<BlockStep>& steps, const std::exception_ptr& caught)
    {
        // Runs steps in order until one throws. `caught` is the exception being handled, or null
        // in a body outside any handler; it is what a bare RAISE throws again.
        for (const BlockStep& step : steps) {
            switch (step.kind) {
            case BlockStep::Kind::Null: break;
            case BlockStep::Kind::Commit:
                if (core_->inTransaction()) core_->exec("COMMIT", rw_->firstLine);
                break;
            case BlockStep::Kind::Rollback:
                if (core_->inTransaction()) core_->exec("ROLLBACK", rw_->firstLine);
                break;
            case BlockStep::Kind::Reraise:
                if (caught) std::rethrow_exception(caught);
                raiseText("PLS-00367: a RAISE statement with no exception name must be inside an exception handler", 6550);
            case BlockStep::Kind::Assign: {
                std::vector<Value> v = evaluate(step);
                outs_[std::size_t(step.target)] = v.empty() ? Value() : v[0];
                break;
            }
            case BlockStep::Kind::RaiseError: {
                std::vector<Value> v = evaluate(step);
                auto arg = [&](std::size_t k) -> Value {
                    if (k >= step.args.size()) return Value();
                    // An argument is either a parameter, read from its current value, or a column
                    // of the evaluated list. The error number loses its sign: -20001 is raised
                    // with code 20001.
                    const BlockStep::Arg& a = step.args[k];
                    return a.param >= 0 ? outs_[std::size_t(a.param)] : v[std::size_t(a.expr)];
                };
                DatabaseError::raise(int(std::llabs(arg(0).toInt64())), arg(1).toString());
            }
            case BlockStep::Kind::Call: call(step); break;
            case BlockStep::Kind::Block: runNested(step, caught); break;
            case BlockStep::Kind::Sql: {
                sqlite3_stmt* st = stepStatement(step, step.sql);
                sqlite3_reset(st);
                bindAll(st, outs_);
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
                if (rc != SQLITE_DONE) stmtFailed(st, firstLine(step.text));
                // A block's count is the sum over its SQL steps, where a single write simply sets
                // it.
                changes_ += sqlite3_changes64(core_->db);
                sqlite3_reset(st);
                break;
            }
            case BlockStep::Kind::SelectInto: {
                sqlite3_stmt* st = stepStatement(step, step.sql);
                sqlite3_reset(st);
                bindAll(st, outs_);
                int rc = sqlite3_step(st);
                if (rc == SQLITE_DONE) {
                    sqlite3_reset(st);
                    // Only step.text is quoted, so the message shows the SELECT as it was written.
                    // The reset comes first because raising leaves this method at once.
                    raiseText("ORA-01403: no data found\n" + step.text, 1403);
                }
                if (rc != SQLITE_ROW) stmtFailed(st, firstLine(step.text));
                for (std::size_t k = 0; k < step.into.size() && int(k) < sqlite3_column_count(st); ++k)
                    outs_[std::size_t(step.into[k])] =
                        columnValue(st, int(k), k < step.evalKinds.size() ? step.evalKinds[k] : ExprKind::Unknown);
                // A second step is the only way to learn that there is more than one row. The
                // targets already hold the first row's values by then, and a handler that catches
                // ORA-01422 sees them.
                rc = sqlite3_step(st);
                sqlite3_reset(st);
                if (rc == SQLITE_ROW)
                    raiseText("ORA-01422: exact fetch returns more than requested number of rows\n" + step.text, 1422);
                break;
            }
            }
            // Done after each step and not just after COMMIT or ROLLBACK, because a routine called
            // by the step may have ended the transaction as well.
            keepSavepoints();
        }
    }

    void call(const BlockStep& step)
    {
        const Routine* found = core_->routines.find(step.routine);
        if (!found)
            raiseText("ORA-06550: PLS-00201: identifier '" + step.routine + "' must be declared\n" + rw_->firstLine, 6550);
        if (!core_->owner) raiseText("A conexão com o banco de dados está fechada.");
        // Copied because the routine may register or remove routines while it runs, which could
        // destroy the entry `found` points to.
        const Routine routine = *found;
        std::vector<Value> values = evaluate(step);
        RoutineCall rc{*core_->owner, step.routine, {}, {}};
        rc.args.reserve(step.args.size());
        // Arguments keep their written order although they come from two places. For p(x, x + 1),
        // the first is read from the parameter x and the second from column 0 of the evaluated
        // list.
        for (const BlockStep::Arg& a : step.args)
            rc.args.push_back(a.param >= 0 ? outs_[std::size_t(a.param)] : values[std::size_t(a.expr)]);
        routine(rc);
        // Only bare parameters are written back, since an expression has no place to receive a
        // value. Both sizes limit the loop because the routine may have changed the length of
        // args.
        for (std::size_t k = 0; k < step.args.size() && k < rc.args.size(); ++k)
            if (step.args[k].param >= 0) outs_[std::size_t(step.args[k].param)] = rc.args[k];
        // Set after the arguments, so when the target is also an argument the function's result
        // prevails.
        if (step.target >= 0) outs_[std::size_t(step.target)] = rc.result;
    }

    // Undoes what was done since the savepoint, which stays open.
    void undoTo(const std::string& sp)
    {
        if (core_->inTransaction()) sqlite3_exec(core_->db, ("ROLLBACK TO " + sp).c_str(), nullptr, nullptr, nullptr);
    }

    void rollbackTo(const std::string& sp)
    {
        // ROLLBACK TO undoes the work but leaves the savepoint open, and RELEASE then removes it.
        // If that savepoint had started the transaction, the release also ends it. Results are
        // ignored here because an error is already on its way to the caller.
        if (!core_->inTransaction()) return;
        sqlite3_exec(core_->db, ("ROLLBACK TO " + sp).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(core_->db, ("RELEASE " + sp).c_str(), nullptr, nullptr, nullptr);
    }

    // A block inside a block. It is one statement of the enclosing block: when it fails,
    // what it did is undone, and its handler, if it has one, runs from there; the
    // enclosing block's work stays either way.
    void runNested(const BlockStep& block, const std::exception_ptr& caught)
    {
        // The guard keeps the savepoint listed while the body and the handler run. Only the
        // database and the row count are taken back on failure: block variables keep what was
        // assigned before the error, so the handler can read them.
        const OpenSavepoint sp = openSavepoint();
        const std::int64_t changes = changes_;
        try {
            // The outer exception is passed on, so a bare RAISE in a block nested inside a handler
            // throws the error that handler caught.
            runSteps(block.body, caught);
        } catch (...) {
            changes_ = changes;
            if (!block.hasHandler) {
                rollbackTo(sp.name);
                throw;
            }
            // The savepoint stays open for the handler, whose own failure can then be undone as
            // well.
            undoTo(sp.name);
            const std::exception_ptr inner = std::current_exception();
            try {
                // The failed step never reached the call at the end of the loop. If it had
                // committed before failing, the savepoints are gone and must be opened again
                // before the handler writes.
                keepSavepoints();
                runSteps(block.handler, inner);
            } catch (...) {
                rollbackTo(sp.name);
                changes_ = changes;
                throw;
            }
        }
        if (core_->inTransaction()) sqlite3_exec(core_->db, ("RELEASE " + sp.name).c_str(), nullptr, nullptr, nullptr);
    }

    void runBlock()
    {
        // The block works on a copy, so the bound values stay intact for the next execution. Local
        // variables take the places after the parameters and start as null: with two parameters
        // and one local, the local is outs_[2], bound as ?3.
        outs_ = params_;
        outs_.resize(params_.size() + std::size_t(rw_->localCount));
        // Nothing half-applied: a failing block undoes what it did since its start (or
        // since its own last COMMIT).
        // On a file others write too, a block run outside a transaction takes its turn as a
        // writer at once, so that what it reads is what it writes over, and commits at its end.
        struct Turno {
            // Rolls back the block's own transaction on any exit that did not reach the commit. It
            // is declared before the savepoint guard and so is destroyed after it.
            Core& c;
            bool ativo;
            ~Turno()
            {
                if (ativo && c.inTransaction()) sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        } turno{*core_, core_->shared && !core_->inTransaction()};
        // Asks for the write lock at once. Within a transaction the caller already opened, the
        // block takes no turn of its own and leaves the commit to that caller.
        if (turno.ativo) core_->exec("BEGIN IMMEDIATE", rw_->firstLine);
        const OpenSavepoint open = openSavepoint();
        const std::string& sp = open.name;
        try {
            runSteps(rw_->steps, nullptr);
        } catch (...) {
            if (!rw_->hasHandler) {
                rollbackTo(sp);
                throw;
            }
            const std::exception_ptr caught = std::current_exception();
            try {
                keepSavepoints();
                runSteps(rw_->handler, caught);
            } catch (...) {
                rollbackTo(sp);
                throw;
            }
        }
        if (core_->inTransaction()) {
            // When the savepoint itself started the transaction, releasing it is a commit and can
            // fail like one, for instance on a deferred constraint. The message is read before
            // rollbackTo() runs more SQL and replaces it.
            if (sqlite3_exec(core_->db, ("RELEASE " + sp).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                const std::string msg = sqlite3_errmsg(core_->db);
                // Not a failure: a transaction is open but this savepoint is not part of it, as
                // when a step ended the old transaction and began another. There is nothing left
                // to release.
                if (msg.rfind("no such savepoint", 0) != 0) {
                    rollbackTo(sp);
                    raiseText(kFalhaBanco + msg + "\n" + rw_->firstLine);
                }
            }
        }
        if (turno.ativo && core_->inTransaction()) core_->exec("COMMIT", rw_->firstLine);
        // Cleared only after the commit succeeded. If COMMIT throws, the flag is still set and the
        // destructor rolls the transaction back.
        turno.ativo = false;
    }

    std::shared_ptr<Core> core_;
    std::shared_ptr<const Rewritten> rw_;
    sqlite3_stmt* stmt_ = nullptr;
    bool stepped_ = false;   // stmt_ was stepped since it was last reset
    sqlite3_stmt* bare_ = nullptr;   // a write's statement without its conversions (dmlStatement)
    bool bareFailed_ = false;
    std::vector<ColumnInfo> columns_;
    TableAccess access_;
    std::vector<char> dateColumn_;   // per column, so that fetching decides without lookups
    std::vector<Value> params_;
    std::vector<char> bound_;
    std::vector<Value> outs_;
    std::unordered_map<const BlockStep*, sqlite3_stmt*> stepStatements_;
    std::vector<std::string> savepoints_;   // of the blocks running, outermost first
    std::int64_t changes_ = 0;
    bool executed_ = false;
    bool hasRow_ = false;
    bool pendingRow_ = false;   // execute() stepped to the first row; fetch() hands it out
};

class SqliteConnection final : public Connection {
public:
    // The connection registers itself as the one routines receive and withdraws when destroyed.
    // Statements may live on after that, but a routine call through them then reports a closed
    // connection.
    explicit SqliteConnection(std::shared_ptr<Core> core) : core_(std::move(core)) { core_->owner = this; }
    ~SqliteConnection() override { core_->owner = nullptr; }

    std::unique_ptr<Statement> prepare(const std::string& sql) override
    {
        return std::make_unique<SqliteStatement>(core_, core_->rewritten(sql));
    }

    void begin() override
    {
        if (core_->inTransaction()) raiseText("Já existe uma transação aberta nesta conexão.");
        // On a shared file the transaction takes its turn as a writer at once: begun as a
        // reader, its first write would fail outright once another connection had committed.
        core_->exec(core_->shared ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED", "BEGIN");
    }

    void commit() override
    {
        if (core_->inTransaction()) core_->exec("COMMIT", "COMMIT");
    }

    void rollback() override
    {
        if (core_->inTransaction()) core_->exec("ROLLBACK", "ROLLBACK");
    }

    bool inTransaction() const override { return core_->inTransaction(); }

    void attachLink(const std::string& name, const std::string& file)
    {
        std::string nome;
        for (char ch : name) nome += char(std::toupper(static_cast<unsigned char>(ch)));
        // Names are compared in upper case, and attaching the same name again does nothing, even
        // with a different file.
        if (core_->links.count(nome)) return;
        // The name is written into the SQL text, so it must be a plain identifier: a letter, then
        // letters, digits or underscores. The file path is passed as a parameter and needs no such
        // rule.
        const bool identificador = !nome.empty() && std::isalpha(static_cast<unsigned char>(nome[0])) &&
                                   std::all_of(nome.begin(), nome.end(), [](char ch) {
                                       return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
                                   });
        if (!identificador) raiseText("Nome de ligação de banco de dados inválido: " + name);
        if (file.empty()) raiseText("A ligação de banco de dados " + nome + " não tem arquivo de banco de dados configurado.");
        if (core_->inTransaction()) raiseText("A database link cannot be attached inside a transaction");
        sqlite3_stmt* st = nullptr;
        const std::string uri = file;
        if (sqlite3_prepare_v2(core_->db, ("ATTACH DATABASE ?1 AS \"" + nome + "\"").c_str(), -1, &st, nullptr) != SQLITE_OK)
            core_->raise("ATTACH");
        sqlite3_bind_text(st, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) core_->raise("ATTACH " + nome);
        core_->links.insert(nome);
        // Rewrites made earlier read the local table in place of the link, so they must be made
        // again now that it is attached.
        core_->schemaChanged();
    }

    const Core& core() const { return *core_; }
    void exec(const char* sql) { core_->exec(sql, sql); }
    void copyFrom(sqlite3* source) { core_->copyFrom(source); }
    void runNative(const std::vector<std::string>& statements) { core_->runNative(statements); }
    Routines& routines() override { return core_->routines; }
    bool sharedWithOthers() const override { return core_->shared; }
    std::string userName() const override { return core_->user; }

    void setUserName(const std::string& name, std::int64_t uid) override
    {
        core_->user = name;
        core_->uid = uid;
    }

private:
    std::shared_ptr<Core> core_;
};

}  // namespace

namespace {
// Waiting time for locks in milliseconds, read once by each connection as it opens. Changing it
// does not affect connections already open.
std::atomic<int> esperaBloqueioMs{5000};
}

void setBusyTimeout(int ms) { esperaBloqueioMs = ms; }

void useWriteAheadLog(Connection& connection)
{
    // The reference cast throws std::bad_cast for a connection of another driver, whereas
    // attachLink() below ignores such a connection.
    auto& c = dynamic_cast<SqliteConnection&>(connection);
    c.exec("PRAGMA journal_mode = WAL");
}

std::unique_ptr<Connection> open(const std::string& path)
{
    auto core = std::make_shared<Core>();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    if (sqlite3_open_v2(path.c_str(), &core->db, flags, nullptr) != SQLITE_OK) {
        // Even a failed open usually yields a handle, which carries the message; the handle is
        // null only when memory ran out. The Core closes it when the exception leaves this
        // function.
        const std::string msg = core->db ? sqlite3_errmsg(core->db) : "out of memory";
        raiseText("Não foi possível abrir o banco de dados " + path + ": " + msg);
    }
    sqlite3* db = core->db;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, esperaBloqueioMs.load());
    core->busyTimeoutMs = esperaBloqueioMs.load();
    const char* arquivo = sqlite3_db_filename(db, "main");
    // An in-memory or temporary database has an empty file name, so no other connection can open
    // it by name. This flag selects the immediate transactions and the way sequence values are
    // taken.
    core->shared = arquivo && *arquivo;
    // SQLite's LIKE ignores the case of ASCII letters by default, while Oracle's distinguishes it.
    core->exec("PRAGMA case_sensitive_like = ON", "PRAGMA case_sensitive_like");
    // A temporary view belongs to this connection alone and is not written to the file, so it is
    // made again on each open.
    core->exec("CREATE TEMP VIEW IF NOT EXISTS DUAL AS SELECT 'X' AS DUMMY", "DUAL");
    oracle::registerFunctions(db, &core->nls);
    struct Reg {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // An argument count of -1 accepts any number, needed because ORA_CALL takes the routine's name
    // followed by its arguments. Each entry receives the raw Core pointer, which stays valid
    // because the Core owns the handle they are registered on.
    const Reg regs[] = {
        {"ORA_CALL", -1, &withCore<fnCall>},
        {"ORA_NEXTVAL", 1, &withCore<fnNextval>},
        {"ORA_CURRVAL", 1, &withCore<fnCurrval>},
        {"ORA_USER", 0, &withCore<fnUser>},
        {"ORA_UID", 0, &withCore<fnUid>},
    };
    for (const Reg& r : regs)
        sqlite3_create_function_v2(db, r.name, r.args, SQLITE_UTF8, core.get(), r.fn, nullptr, nullptr, nullptr);
    // Allows every action and only takes notes, so it does not restrict the statements that run.
    sqlite3_set_authorizer(db, &collectTables, core.get());
    core->loadSequences();
    return std::make_unique<SqliteConnection>(std::move(core));
}

void attachLink(Connection& connection, const std::string& name, const std::string& file)
{
    if (auto* c = dynamic_cast<SqliteConnection*>(&connection)) c->attachLink(name, file);
}

void copyDatabase(const Connection& from, Connection& to)
{
    const auto* source = dynamic_cast<const SqliteConnection*>(&from);
    auto* target = dynamic_cast<SqliteConnection*>(&to);
    // Both ends must be SQLite connections, as the copy works on database pages and not on rows.
    // What the target held before is replaced.
    if (!source || !target) raiseText("Só bancos de dados SQLite podem ser copiados.");
    target->copyFrom(source->core().db);
}

namespace {

// The first column of each row as text, with a null given as an empty string.
std::vector<std::string> column(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) raiseText(kFalhaBanco + sqlite3_errmsg(db));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    sqlite3_finalize(st);
    return out;
}

std::string literal(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: {
        char buf[40];
        // 17 significant digits are enough to read back exactly the same double: 0.1 is written as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, i));
        std::string t = buf;
        // A whole number must stay a real, as it was stored.
        if (t.find_first_of(".eEni") == std::string::npos) t += ".0";
        return t;
    }
    case SQLITE_BLOB: {
        static const char* hex = "0123456789ABCDEF";
        const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
        std::string t = "X'";
        for (int k = 0, n = sqlite3_column_bytes(st, i); k < n; ++k) {
            // Two hex digits per byte, high half first: byte 0x1F gives 1 and F, so X'1F'. An
            // empty blob gives X''.
            t += hex[b[k] >> 4];
            t += hex[b[k] & 15];
        }
        return t + "'";
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return sql::quoteString(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
    }
    }
}

}  // namespace

// Writes the database as SQLite statements that runNativeScript() can replay on another
// connection. The backslash with ESCAPE makes the underscore literal, so only the engine's own
// sqlite_ names are left out.
std::vector<std::string> nativeScript(const Connection& connection)
{
    const auto* c = dynamic_cast<const SqliteConnection*>(&connection);
    if (!c) raiseText("Só bancos de dados SQLite podem ser gravados como script.");
    sqlite3* db = c->core().db;
    std::vector<std::string> out;
    // Tables, indexes and views in the order they were made; the rows; then the triggers,
    // so that the rows do not fire them again.
    for (std::string& s : column(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND type <> 'trigger' "
                                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"))
        out.push_back(std::move(s));
    // sqlite_sequence holds the AUTOINCREMENT counters. SQLite creates it by itself along with
    // such a table, so its CREATE is left out above but its rows are included here.
    const std::vector<std::string> tables =
        column(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND (name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                   "OR name = 'sqlite_sequence') ORDER BY rowid");
    for (const std::string& t : tables) {
        const std::string quoted = "\"" + t + "\"";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT * FROM " + quoted + " ORDER BY rowid").c_str(), -1, &st, nullptr) != SQLITE_OK)
            raiseText(kFalhaBanco + sqlite3_errmsg(db));
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Values are listed without column names, in the order SELECT * gives them, which
            // matches the CREATE statement written earlier.
            std::string row = "INSERT INTO " + quoted + " VALUES (";
            for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) row += (i ? ", " : "") + literal(st, i);
            out.push_back(row + ")");
        }
        sqlite3_finalize(st);
    }
    for (std::string& s : column(db, "SELECT sql FROM sqlite_master WHERE type = 'trigger' ORDER BY rowid"))
        out.push_back(std::move(s));
    return out;
}

void runNativeScript(Connection& connection, const std::vector<std::string>& statements)
{
    auto* c = dynamic_cast<SqliteConnection*>(&connection);
    if (!c) raiseText("Só bancos de dados SQLite podem ser reconstruídos a partir de um script.");
    // The statements go to SQLite as they are, without the Oracle rewriter, inside one
    // transaction.
    c->runNative(statements);
}

std::uint64_t rewriteCount(const Connection& connection)
{
    const auto* c = dynamic_cast<const SqliteConnection*>(&connection);
    // Counts texts actually rewritten, not statements prepared, so a repeated text found in the
    // cache leaves it unchanged. Other drivers report 0.
    return c ? c->core().rewrites : 0;
}

void executeScript(Connection& connection, const std::string& script)
{
    // Each statement passes through the rewriter on its own, after the ones before it have run, so
    // it can use tables they created. An exception ends the loop and the remaining statements are
    // not run.
    for (const std::string& statement : splitScript(script)) connection.execute(statement);
}

}  // namespace platform::data::sqlite
