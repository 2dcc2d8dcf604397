/*
 * Runs the text of every listed DDL script, in list order.
 */
#include "Erp.h"

#include "platform/data/drivers/sqlite/SqliteDriver.h"

namespace erp {

void createSchemaFromScripts(Connection& conn) {
    for (const SchemaFile& f : schemaFiles()) platform::data::sqlite::executeScript(conn, f.text);
}

}  // namespace erp
