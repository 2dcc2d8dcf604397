/*
 * Runs SQL straight on a driver connection, without datasets, and turns results into values that
 * tests can compare. The helpers build on one another: run prepares, binds and executes, rows
 * fetches everything from it, and column, scalar and errorOf go through rows. A new connection
 * belongs to each test's fixture, so tables and session settings do not carry over.
 */
#pragma once
// A fresh in-memory connection and short ways to run Oracle SQL on it.

#include "platform/data/Driver.h"
#include "platform/data/Errors.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform::data {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Value.
inline void PrintTo(const Value& v, std::ostream* os)
{
    if (v.isNull()) *os << "null";
    else if (v.isText()) *os << '"' << v.text() << '"';
    else if (v.isDate()) *os << "date " << v.toDate().days << " (" << v.toDate().toQDateTime().toString(Qt::ISODate).toStdString() << ")";
    else if (v.isInteger()) *os << "int " << v.toInt64();
    else if (v.isDouble()) *os << "double " << v.toDouble();
    else *os << "blob";
}

}  // namespace platform::data

namespace sqlitetest {

using namespace platform::data;
using Row = std::vector<Value>;

class SqliteTest : public ::testing::Test {
protected:
    std::unique_ptr<Connection> conn = sqlite::open(":memory:");

    void exec(const std::string& sql) { conn->execute(sql); }
    void script(const std::string& text) { sqlite::executeScript(*conn, text); }

    // Prepares, binds the values in parameter order and executes.
    std::unique_ptr<Statement> run(const std::string& sql, const std::vector<Value>& params = {})
    {
        auto st = conn->prepare(sql);
        // Indexes start at 0 and follow params.
        for (std::size_t i = 0; i < params.size(); ++i) st->bind(i, params[i]);
        st->execute();
        return st;
    }

    std::vector<Row> rows(const std::string& sql, const std::vector<Value>& params = {})
    {
        auto st = run(sql, params);
        std::vector<Row> out;
        while (st->fetch()) {
            Row r;
            for (int i = 0; i < st->columnCount(); ++i) r.push_back(st->value(i));
            out.push_back(std::move(r));
        }
        return out;
    }

    // The first column of every row.
    std::vector<Value> column(const std::string& sql, const std::vector<Value>& params = {})
    {
        std::vector<Value> out;
        for (Row& r : rows(sql, params)) out.push_back(r.at(0));
        return out;
    }

    Value scalar(const std::string& sql, const std::vector<Value>& params = {})
    {
        auto r = rows(sql, params);
        // No rows and a null first column both come back as null.
        return r.empty() ? Value() : r.front().at(0);
    }

    // The text of the DatabaseError a statement raises, or "" when it runs.
    std::string errorOf(const std::string& sql, const std::vector<Value>& params = {}, int* code = nullptr)
    {
        // Fetching matters here, since some errors arise only while rows are read. Exceptions
        // other than DatabaseError pass through, and code is left untouched on success.
        try {
            rows(sql, params);
        } catch (const DatabaseError& e) {
            if (code) *code = e.code();
            return e.what();
        }
        return {};
    }
};

inline Value date(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0)
{
    return Value(DateTime::fromYmd(y, m, d, hh, mi, ss));
}

}  // namespace sqlitetest
