/*
 * Binds a map of values to a prepared statement's named parameters, runs it, and returns either
 * the fetched rows or the affected-row count. The small readers below then turn one cell of such a
 * row into a plain number or text for comparison.
 */
#pragma once
// Helpers of the ERP database tests: statements bound by parameter name and read into
// rows keyed by column name.

#include "erp/Erp.h"

#include <map>
#include <string>
#include <vector>

namespace erptest {

using platform::data::Connection;
using platform::data::Value;

using Row = std::map<std::string, Value>;

inline std::vector<Row> query(Connection& conn, const std::string& sql, const Row& params = {})
{
    auto st = conn.prepare(sql);
    const auto& names = st->parameters();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto it = params.find(names[i]);
        // A parameter the map lacks is bound as null, and a map key the statement lacks is
        // ignored.
        st->bind(i, it == params.end() ? Value() : it->second);
    }
    st->execute();
    std::vector<Row> rows;
    while (st->fetch()) {
        Row r;
        for (int c = 0; c < st->columnCount(); ++c) r[st->column(c).name] = st->value(c);
        rows.push_back(std::move(r));
    }
    st->reset();
    return rows;
}

inline std::int64_t execute(Connection& conn, const std::string& sql, const Row& params = {})
{
    auto st = conn.prepare(sql);
    const auto& names = st->parameters();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto it = params.find(names[i]);
        st->bind(i, it == params.end() ? Value() : it->second);
    }
    st->execute();
    return st->rowsAffected();
}

// Null reads as 0, while a column absent from the row makes at() throw.
inline double num(const Row& r, const std::string& col) { return r.at(col).isNull() ? 0.0 : r.at(col).toDouble(); }
inline std::string str(const Row& r, const std::string& col) { return r.at(col).toString().toStdString(); }

}  // namespace erptest
