#pragma once
// Turns one Oracle SQL statement or anonymous PL/SQL block into what the SQLite connection
// runs: SQLite SQL text with ?N parameters (N = the parameter's position in the statement's
// parameter list, plus one), or the steps of a block. Works on tokens, never on raw text.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::data::sqlite {

enum class ExprKind { Unknown, Number, String, Date };

// What the rewriter asks about the database it writes for.
struct RewriteContext {
    std::function<bool(const std::string&)> isDateColumn;   // an upper-case column name
    // Number or String when every table declares a column of that (upper-case) name so.
    std::function<ExprKind(const std::string&)> columnKind;
    // The columns of a table (as stored) in order, upper-case, with their declared kinds.
    std::function<std::vector<std::pair<std::string, ExprKind>>(const std::string&)> tableColumns;
    std::function<bool(const std::string&)> routineExists;  // an upper-case dotted name
    std::function<bool(const std::string&)> tableExists;    // a table or view, as stored
    // A database link attached under that (upper-case) name; a link not attached reads the
    // local table in its place.
    std::function<bool(const std::string&)> linkAttached;
};

enum class StatementKind { Query, Dml, Ddl, Block, CreateSequence, DropSequence, Commit, Rollback, AlterSession, NoOp };

struct SequenceDef {
    std::string name;   // as stored: "NORVA_MAT.SEQ_X"
    double start = 1;
    double increment = 1;
};

// One statement of an anonymous block.
struct BlockStep {
    enum class Kind { Null, Commit, Rollback, Call, Assign, Sql, SelectInto, RaiseError, Reraise, Block };
    Kind kind = Kind::Null;
    std::string routine;        // Call: upper-case name as written
    struct Arg {
        int param = -1;         // a bare parameter (or local variable): written back after the call
        int expr = -1;          // else the column of `eval` holding the value
    };
    std::vector<Arg> args;
    std::string eval;           // "SELECT e1, e2 ..." for the expression arguments, or the assigned value
    std::vector<ExprKind> evalKinds;
    int target = -1;            // the parameter an assignment or a function call sets
    std::string sql;            // Sql and SelectInto: the rewritten statement
    std::vector<int> into;      // SelectInto: the parameters receiving the columns
    std::string text;           // the statement as written, for messages
    std::vector<BlockStep> body;     // Block: a nested BEGIN ... END, run under its own savepoint
    std::vector<BlockStep> handler;  // Block: its EXCEPTION WHEN OTHERS THEN ...
    bool hasHandler = false;
};

struct Rewritten {
    StatementKind kind = StatementKind::NoOp;
    std::vector<std::string> parameters;   // names as first written
    int localCount = 0;                    // block variables, numbered after the parameters
    std::vector<std::string> sql;          // the SQLite statements, run in order
    // DML: sql[0] without the conversions of single parameters, to run instead when every
    // parameter of bareChecked (indexes) is bound to a number, a date or null; empty when
    // there is no such conversion.
    std::string bareSql;
    std::vector<int> bareChecked;
    std::vector<ExprKind> columnKinds;     // per item of the outermost select list, when known
    std::vector<std::string> quotedAliases;// select-list aliases written in double quotes, at any depth
    SequenceDef sequence;
    std::string numericCharacters;         // AlterSession: decimal mark, group separator
    std::vector<BlockStep> steps;
    std::vector<BlockStep> handler;        // EXCEPTION WHEN OTHERS THEN ...
    bool hasHandler = false;
    bool schemaChange = false;             // DDL: cached rewrites and the DATE columns are stale
    std::string firstLine;
};

// Throws DatabaseError for a statement it cannot translate.
Rewritten rewrite(const std::string& oracleSql, const RewriteContext& ctx);

// The statements of a script: ';' ends a statement at top level, a line holding only '/'
// ends one too, and a BEGIN ... END block is kept whole.
std::vector<std::string> splitScript(std::string_view script);

// The kinds of the outermost select list of SQLite SQL this rewriter wrote (a view's
// definition): what tells a view's computed date columns.
std::vector<ExprKind> selectListKinds(std::string_view sqliteSql, const RewriteContext& ctx);

// The first non-blank line of a statement, trimmed, for error messages.
std::string firstLine(std::string_view sql);

bool isSchemaName(std::string_view upperName);

}  // namespace platform::data::sqlite
