#pragma once
// The embedded engine: SQLite, accepting the module's Oracle SQL.

#include "platform/data/Driver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::data::sqlite {

// Opens a database file, or an in-memory database for ":memory:".
std::unique_ptr<Connection> open(const std::string& path);

// How long a statement of a connection opened from now on waits for another connection's lock
// before it fails (5 s unless set).
void setBusyTimeout(int ms);

// Runs a script of Oracle statements separated by ';' at top level or by a line holding
// only '/'; an anonymous block (BEGIN ... END;) stays one statement, SQL*Plus commands
// (SET, PROMPT, SPOOL ...) are skipped. Stops at the first failing statement.
void executeScript(Connection& connection, const std::string& script);

// Makes the database link `name` usable on `connection` (TABLE@NAME reads it): `file`'s
// database attached under that name. Raises for an invalid name, a link without a file, inside
// a transaction or a file that does not open. A connection that is no SQLite one keeps its
// links on its server and has nothing to do.
void attachLink(Connection& connection, const std::string& name, const std::string& file);

// Makes `to`'s database a copy of `from`'s (tables, views, sequences and rows; not the
// temporary tables, the routines or the session). `to` must not be inside a transaction.
void copyDatabase(const Connection& from, Connection& to);

// The native statements that rebuild `connection`'s database (tables, indexes, views,
// rows, triggers), and their run on an empty database in one transaction. A schema made
// by many ALTERs is rebuilt this way without SQLite re-reading it after each.
std::vector<std::string> nativeScript(const Connection& connection);
void runNativeScript(Connection& connection, const std::vector<std::string>& statements);

// How many distinct statement texts the connection has rewritten so far: a text prepared
// again is served from the connection's cache.
std::uint64_t rewriteCount(const Connection& connection);

}  // namespace platform::data::sqlite
