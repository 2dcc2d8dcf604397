// The check of the SQL fragments callers and users pass: on any text it accepts the text
// unchanged or refuses it, and what it accepts as a condition holds no statement separator
// or comment.

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto kind = static_cast<U_NORVA::SqlFragment>(data[0] % 4);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        if (U_NORVA::checkedSql(text, kind) != text) std::abort();
    } catch (const platform::data::DataError&) {
        return 0;
    }
    namespace sql = platform::data::sql;
    const std::string utf8 = text.toStdString();
    for (const sql::Token& t : sql::tokenize(utf8))
        if (t.is(sql::TokenKind::Comment) || t.isOp(";") || t.unterminated) std::abort();
    return 0;
}
