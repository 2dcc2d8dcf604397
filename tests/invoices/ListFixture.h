#pragma once
// The seeded demo database of the invoice tests, and the list's statement run through the
// data layer as the screen runs it.

#include "erp/seed/Seed.h"
#include "support/SeedTemplate.h"
#include "support/ErpFixture.h"

#include "invoices/U_NotasEntrada.h"

#include "platform/data/Query.h"

#include <map>
#include <set>
#include <string>

namespace invoicetest {

namespace data = platform::data;

inline const QDate kToday(2025, 3, 14);

class SeededFixture : public testsupport::ErpFixture {
protected:
    explicit SeededFixture(int invoices = 300, QDate today = kToday, const std::string& path = ":memory:")
        : ErpFixture(path)
    {
        erp::SeedOptions o;
        o.today = today;
        o.invoices = invoices;
        testsupport::seedDemo(*conn, o);
    }

    // One value by SQL with positional parameters.
    double number(const std::string& sql, const std::vector<data::Value>& args = {})
    {
        const data::Value v = scalar(sql, args);
        return v.isNull() ? 0.0 : v.toDouble();
    }
};

using Params = std::map<QString, data::Value>;

// Opens the list's statement with the screen's parameters: every permitted company, the
// last year, every situation, unless overridden.
inline void openList(data::Query& q, const Params& overrides = {})
{
    q.SQL.SetText(invoices::SqlNotaEntrada());
    Params p{{"CODIGO_EMPRESA", 0.0}, {"DATA_INICIAL", kToday.addDays(-365)}, {"DATA_FINAL", kToday},
             {"CHAVE", 0.0}, {"CANCELADA", "S"}, {"DENEGADA", "S"}, {"FECHADA", "S"}};
    for (const auto& [k, v] : overrides) p[k] = v;
    for (const auto& [k, v] : p) q.ParamByName(k).setValue(v);
    q.Open();
}

// Every row's value of one column.
template <class T = double>
std::vector<T> column(data::Query& q, const QString& name)
{
    std::vector<T> out;
    for (q.First(); !q.Eof(); q.Next()) {
        const data::Field& f = q.FieldByName(name);
        if constexpr (std::is_same_v<T, double>) out.push_back(f.AsFloat());
        else out.push_back(f.AsString());
    }
    return out;
}

template <class T>
std::set<T> distinct(const std::vector<T>& v) { return std::set<T>(v.begin(), v.end()); }

}  // namespace invoicetest
