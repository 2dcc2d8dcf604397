// The SQL tokenizer and the Oracle-to-SQLite rewriter on arbitrary text: the tokens must
// cover the text exactly, and the rewriter must either rewrite or raise its error.

#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/data/drivers/sqlite/OracleRewriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    namespace sql_ = platform::data::sql;
    std::string joined;
    for (const sql_::Token& t : sql_::tokenize(sql)) {
        if (t.pos != joined.size()) std::abort();
        joined += t.text;
        (void)t.upper();
        if (t.is(sql_::TokenKind::String)) (void)t.stringValue();
        if (t.is(sql_::TokenKind::Parameter)) (void)t.parameterName();
    }
    if (joined != sql) std::abort();
    (void)sql_::parameterNames(sql);
    (void)platform::data::sqlite::splitScript(sql);

    platform::data::sqlite::RewriteContext ctx;
    ctx.isDateColumn = [](const std::string& c) { return c.find("DATA") != std::string::npos; };
    ctx.routineExists = [](const std::string& n) { return n.find("PKG_") != std::string::npos; };
    ctx.tableExists = [](const std::string&) { return true; };
    try {
        (void)platform::data::sqlite::rewrite(sql, ctx);
    } catch (const platform::data::DataError&) {
        // A statement it cannot translate is refused with a message.
    }
    return 0;
}
