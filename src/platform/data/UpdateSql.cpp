/*
 * Writes cached-update rows with the modify, insert or delete text, keeping one prepared statement
 * per kind. Apply prepares a statement on first need and resolves its parameters to field indexes;
 * later rows then just copy values into the slots and execute. A change of connection, dataset or
 * text version discards the cached entry, and Release discards all three.
 */
#include "UpdateSql.h"

#include "DataSet.h"
#include "Database.h"
#include "Errors.h"

#include "SqlTokenizer.h"

namespace platform::data {

bool isBlankSql(const QString& sql) {
    const std::string text = sql.toStdString();
    return sql::significantTokens(text).empty();
}

UpdateSql::UpdateSql() = default;
UpdateSql::~UpdateSql() = default;

void UpdateSql::Release() {
    for (Prepared& p : prepared_) p = Prepared();
}

void UpdateSql::Apply(DataSet& ds, UpdateStatus kind, const RowValues& newValues, const RowValues& oldValues,
                      Database& db) {
    const int slot = kind == UpdateStatus::Modified ? 0 : kind == UpdateStatus::Inserted ? 1 : 2;
    const SqlStrings& sql = slot == 0 ? ModifySQL : slot == 1 ? InsertSQL : DeleteSQL;
    Connection& conn = db.connection();
    Prepared& p = prepared_[slot];
    // A blank text leaves stmt empty, so blank counts as ready too; otherwise such a text would be
    // tokenised again for each row.
    if ((!p.stmt && !p.blank) || p.conn != &conn || p.dataSet != &ds || p.version != sql.Version()) {
        p = Prepared();
        p.conn = &conn;
        p.dataSet = &ds;
        p.version = sql.Version();
        const QString text = sql.Text();
        p.blank = isBlankSql(text);
        if (p.blank) return;
        p.stmt = conn.prepare(text.toStdString());
        for (const std::string& n : p.stmt->parameters()) {
            const QString name = QString::fromStdString(n);
            const bool old = name.startsWith("OLD_", Qt::CaseInsensitive);
            const QString fieldName = old ? name.mid(4) : name;
            Field* f = ds.FindField(fieldName);
            if (!f) {
                // Without this reset the half-bound statement would pass the test above and be
                // executed for the next row.
                p = Prepared();
                throw DataError(QString("%1: Field '%2' not found for the update parameter '%3'").arg(Name, fieldName, name));
            }
            p.binds.emplace_back(f->Index(), old);
        }
    }
    if (p.blank) return;
    for (std::size_t i = 0; i < p.binds.size(); ++i) {
        const auto [idx, old] = p.binds[i];
        (old ? oldValues : newValues).assignTo(idx, p.stmt->bindSlot(i));
    }
    db.beforeWrite(&p.stmt->tables());
    try {
        p.stmt->execute();
    } catch (...) {
        p.stmt->reset();
        throw;
    }
    p.stmt->reset();
}

}  // namespace platform::data
