#pragma once
// The ERP's database for the embedded engine: its schema, the server routines emulated in
// C++, and demo data.

#include "platform/data/Driver.h"

#include <memory>
#include <string>
#include <vector>

namespace erp {

using platform::data::Connection;
using platform::data::Value;

struct SchemaFile {
    const char* name;
    const char* text;
};
// The DDL files of erp/schema, in name order.
const std::vector<SchemaFile>& schemaFiles();

// Creates the tables, views and sequences, from the image the build made of the DDL files.
void createSchema(Connection& conn);
// The same by running the DDL files themselves, as the image is made (slow: seconds).
void createSchemaFromScripts(Connection& conn);
// The native statements the build wrote from the DDL files.
const std::vector<std::string>& schemaImage();
// Registers every emulated package routine on the connection.
void registerPackages(Connection& conn);
// A connection that looks like the ERP's database: the schema when the file is new
// (always for ":memory:"), and the packages.
std::unique_ptr<Connection> openDatabase(const std::string& path);

// Each package file registers itself with one of these at load time.
struct PackageRegistrar {
    PackageRegistrar(const char* name, void (*install)(Connection&));
};

// Per-connection state of the emulated session (current company, user...), kept in a
// temporary table so that it dies with the connection.
Value sessionValue(Connection& conn, const std::string& name);
void setSessionValue(Connection& conn, const std::string& name, const Value& v);

// One value read with positional parameters; null when there is no row.
Value scalar(Connection& conn, const std::string& sql, const std::vector<Value>& args = {});
// Runs a statement with positional parameters; returns the rows it changed.
std::int64_t exec(Connection& conn, const std::string& sql, const std::vector<Value>& args = {});

// The taxation kind of an invoice's ICMS line (1 taxed, 2 exempt or not taxed, 3 other; 5,
// the substitution, is the ST value's own line) from the kind of its item's ICMS situation
// (1 taxed, 2 reduced, 3 exempt, 4 not taxed, 5 deferred, 6 charged before, 7 other), the
// situation's table under `alias`. A deferral or a tax charged before is no substitution.
std::string tributacaoLinhaIcms(const std::string& alias);

}  // namespace erp
