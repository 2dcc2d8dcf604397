#pragma once
// The seam between the data layer and a database engine. The module's SQL is Oracle SQL
// with named parameters (:name); a driver accepts it as written and runs it on its engine.

#include "PackedRow.h"
#include "Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::data {

class Connection;

struct ColumnInfo {
    std::string name;           // as the server reports it: unquoted names upper-case
    FieldType type = FieldType::Unknown;
    int size = 0;               // declared length of text columns, 0 when unknown
    std::string table;          // the base table it comes from, "SCHEMA.TABLE"; empty when computed
    std::string originColumn;   // the base table's column name; empty when computed
};

// The tables a statement reads and writes, by the names the engine knows them by
// ("SCHEMA.TABLE", upper-case). When `known` is false the driver cannot tell (a block, a
// call of a routine, a change of the schema): the statement may read or write any table.
struct TableAccess {
    bool known = false;
    std::vector<std::string> reads, writes;
    // Whether any of `tables` is among `reads`.
    bool readsAnyOf(const std::vector<std::string>& tables) const;
};

class Statement {
public:
    virtual ~Statement() = default;
    // Parameter names in the order they first appear; a name used twice is one parameter.
    virtual const std::vector<std::string>& parameters() const = 0;
    virtual void bind(std::size_t index, const Value& v) = 0;
    // The room of a parameter, counted as bound: a caller that has the value in another form
    // writes it there in place (reusing a text's room) rather than building a Value to copy.
    virtual Value& bindSlot(std::size_t index) = 0;
    // Runs the statement. A query is then positioned before its first row; DML and
    // PL/SQL blocks run to completion.
    virtual void execute() = 0;
    virtual bool returnsRows() const = 0;
    virtual bool fetch() = 0;   // the next row; false at the end
    virtual int columnCount() const = 0;
    virtual const ColumnInfo& column(int i) const = 0;
    virtual Value value(int i) const = 0;
    // The current row's values added to a packed row; the default goes through value().
    virtual void appendRow(PackedRow::Builder& row) const;
    // After execute: the value a block left in an out or in/out parameter (the bound
    // value for an in parameter).
    virtual Value outValue(std::size_t index) const = 0;
    virtual std::int64_t rowsAffected() const = 0;
    // Ends fetching; the statement can be bound and executed again.
    virtual void reset() = 0;
    // What the statement touches, as far as the driver can tell.
    virtual const TableAccess& tables() const;
};

// A call of a server routine (a package procedure or function) emulated in C++.
struct RoutineCall {
    Connection& connection;
    std::string name;           // the name as called, upper-case
    std::vector<Value> args;    // in values; a procedure writes out and in/out values back
    Value result;               // a function's result

    const Value& arg(std::size_t i) const;
    std::size_t argCount() const { return args.size(); }
};
using Routine = std::function<void(RoutineCall&)>;

// Routines by qualified name ("NORVA.PKG_NORVA.SET_EMPRESA"). A call may leave out the
// schema ("PKG_NORVA.SET_EMPRESA") when that names one routine only.
class Routines {
public:
    void add(const std::string& qualifiedName, Routine routine);  // adds or replaces
    void remove(const std::string& qualifiedName);
    const Routine* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    struct Entry { std::string name; Routine routine; };
    std::vector<Entry> entries_;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual std::unique_ptr<Statement> prepare(const std::string& sql) = 0;
    void execute(const std::string& sql);   // prepare and run, no parameters

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // False again once a COMMIT or ROLLBACK inside a block ended the transaction.
    virtual bool inTransaction() const = 0;

    // Savepoints let one step undo its own writes inside or outside a transaction.
    virtual void savepoint(const std::string& name) { execute("SAVEPOINT " + name); }
    virtual void releaseSavepoint(const std::string& name) { execute("RELEASE SAVEPOINT " + name); }
    virtual void rollbackToSavepoint(const std::string& name) { execute("ROLLBACK TO SAVEPOINT " + name); }

    virtual Routines& routines() = 0;

    // The server's USER and UID.
    virtual std::string userName() const = 0;
    virtual void setUserName(const std::string& name, std::int64_t uid) = 0;
};

}  // namespace platform::data
