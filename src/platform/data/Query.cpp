/*
 * Runs one SQL text against a database found by name, either as a row source through openCursor or
 * for its effect through ExecSQL. Both fill parameters from the master row, take the statement
 * from prepared(), bind, then execute. That statement is kept between runs and dropped when the
 * SQL or the connection changes; both events close the query first, since the cursor reads
 * straight from the statement. Edited rows take another path: writeRow builds its own INSERT,
 * UPDATE or DELETE and runs it on a small cache of separate statements.
 */
#include "Query.h"

#include "DataSource.h"
#include "Database.h"
#include "Errors.h"

namespace platform::data {

namespace {
// Holds only a reference to the query's statement, so it must be gone before that statement is
// destroyed.
class StatementCursor : public DataSet::CursorBase {
public:
    explicit StatementCursor(Statement& st) : st_(st), n_(st.columnCount()) {}
    std::vector<ColumnInfo> columns() override {
        std::vector<ColumnInfo> c;
        c.reserve(n_);
        for (int i = 0; i < n_; ++i) c.push_back(st_.column(i));
        return c;
    }
    bool fetch(std::vector<Value>& row) override {
        if (!st_.fetch()) return false;
        for (int i = 0; i < n_; ++i) row[i] = st_.value(i);
        return true;
    }
    bool fetch(PackedRow::Builder& row, int) override {
        if (!st_.fetch()) return false;
        st_.appendRow(row);
        return true;
    }
    const TableAccess* tables() const override { return &st_.tables(); }

private:
    Statement& st_;
    int n_;
};
}  // namespace

// Follows the master: reopens with the master row's values when it scrolls or changes.
class Query::MasterLink : public DataLink {
public:
    explicit MasterLink(Query& q) : q_(q) {}
    bool followsWhileDisabled() const override { return true; }
    void activeChanged() override { refresh(); }
    void dataSetChanged() override { refresh(); }
    void scrolled() override { refresh(); }
    void recordChanged(Field* f) override { if (!f) refresh(); }
    void sourceDestroyed(DataSource* s) override {
        // Forgetting the source here keeps SetDataSource and the destructor from calling
        // removeLink on a destroyed object.
        if (q_.master_ == s) q_.master_ = nullptr;
    }

private:
    // Closes the query when there is no active master. While the master row is being edited or
    // inserted the detail rows are left as they are, and a query that is closed stays closed; only
    // an open one is closed and opened again.
    void refresh() {
        DataSet* m = q_.master_ ? q_.master_->GetDataSet() : nullptr;
        if (!m || !m->Active()) { q_.Close(); return; }
        if (m->State() == DataSetState::Edit || m->State() == DataSetState::Insert) return;
        if (!q_.Active()) return;
        q_.Close();
        q_.Open();
    }
    Query& q_;
};

Query::Query(QString databaseName) : DatabaseName(std::move(databaseName)) {
    SQL.OnChange = [this] { sqlChanged(); };
}

Query::~Query() {
    // The order matters: the cursor goes before the statement it reads, and the link is taken off
    // the master before masterLink_ is destroyed.
    Close();
    SetDataSource(nullptr);
    stmt_.reset();
}

Database* Query::database() const {
    if (db_) return db_;
    // Looked up again only when the name changed or a database came or went.
    if (!found_ || foundGeneration_ != Database::generation() || foundName_ != DatabaseName) {
        found_ = Database::find(DatabaseName);
        foundName_ = DatabaseName;
        foundGeneration_ = Database::generation();
    }
    return found_;
}

Database& Query::requireDatabase() const {
    Database* db = database();
    if (!db) throw DataError(QString("%1: Database '%2' not found").arg(Name, DatabaseName));
    return *db;
}

void Query::sqlChanged() {
    Close();
    stmt_.reset();
    stmtConn_ = nullptr;
    live_.clear();
    // Names still in the new text keep their values, so editing the SQL does not undo parameters
    // already set.
    params_.Reset(parameterNames(SQL.Text()));
}

// Unlike sqlChanged this leaves params_ alone, as the text and so its parameters are the same.
void Query::connectionChanged() {
    Close();
    stmt_.reset();
    stmtConn_ = nullptr;
    live_.clear();
}

void Query::SetDataSource(DataSource* master) {
    if (master_ && masterLink_) master_->removeLink(masterLink_.get());
    master_ = master;
    if (master_) {
        if (!masterLink_) masterLink_ = std::make_unique<MasterLink>(*this);
        master_->addLink(masterLink_.get());
    }
}

void Query::fillFromMaster() {
    DataSet* m = master_ ? master_->GetDataSet() : nullptr;
    if (!m || !m->Active()) return;
    // Parameters without a matching field keep what they had; a matching field replaces a value
    // set by hand, and a null one counts as bound.
    for (Param& p : params_)
        if (Field* f = m->FindField(p.Name())) p.setValue(f->value());
}

Statement& Query::prepared() {
    Database& db = requireDatabase();
    Connection& conn = db.connection();
    if (!stmt_ || stmtConn_ != &conn) {
        // Emptied first, so if prepare raises, stmt_ is null and the next call prepares again.
        stmt_.reset();
        stmt_ = conn.prepare(SQL.Text().toStdString());
        stmtConn_ = &conn;
    }
    return *stmt_;
}

void Query::Prepare() { prepared(); }

void Query::bindParams(Statement& st) {
    const auto& names = st.parameters();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString n = QString::fromStdString(names[i]);
        Param* p = params_.FindParam(n);
        if (!p) p = &params_.Add(n);
        if (!p->Bound() && p->Type != ParamType::Output)
            throw DataError(QString("%1: No value for parameter '%2'").arg(Name, n));
        st.bind(i, p->value());
    }
}

void Query::readOutParams(Statement& st) {
    const auto& names = st.parameters();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Param* p = params_.FindParam(QString::fromStdString(names[i]))) {
            const Value v = st.outValue(i);
            p->setValue(v);
        }
}

std::unique_ptr<DataSet::CursorBase> Query::openCursor() {
    if (SQL.Count() == 0) throw DataError(QString("%1: No SQL statement available").arg(Name));
    fillFromMaster();
    Statement& st = prepared();
    if (!st.returnsRows()) throw DataError(QString("%1: The statement returns no rows; use ExecSQL").arg(Name));
    bindParams(st);
    st.execute();
    return std::make_unique<StatementCursor>(st);
}

void Query::afterCursorClosed() {
    // The statement object itself is kept, so the next Open with the same SQL need not prepare
    // again.
    if (stmt_) stmt_->reset();
}

void Query::ExecSQL() {
    if (Active()) Close();
    if (SQL.Count() == 0) throw DataError(QString("%1: No SQL statement available").arg(Name));
    fillFromMaster();
    Database& db = requireDatabase();
    Statement& st = prepared();
    bindParams(st);
    if (!st.returnsRows()) db.beforeWrite(&st.tables());
    try {
        st.execute();
    } catch (...) {
        st.reset();
        throw;
    }
    rowsAffected_ = st.rowsAffected();
    readOutParams(st);
    st.reset();
}

bool Query::CanModify() const {
    if (ReadOnly) return false;
    return DataSet::CanModify() || RequestLive;
}

// The statements a live query writes with, prepared once per text: rows posted one after
// another mostly give the same few texts.
Statement& Query::liveStatement(Connection& conn, const std::string& sql) {
    constexpr std::size_t kKept = 8;
    if (liveConn_ != &conn) {
        live_.clear();
        liveConn_ = &conn;
    }
    for (auto& [text, st] : live_)
        if (text == sql) return *st;
    // The entry at the front is the oldest added, not the least used: a ninth text pushes out the
    // first. A reference returned earlier for that text is then invalid.
    if (live_.size() >= kKept) live_.erase(live_.begin());
    live_.emplace_back(sql, conn.prepare(sql));
    return *live_.back().second;
}

// A live query writes to the table of its first column that has one; computed columns and
// columns joined from other tables are left alone.
void Query::writeRow(UpdateStatus kind, const RowValues& newValues, const RowValues& oldValues) {
    QString table;
    std::vector<const Field*> cols;
    for (int i = 0; i < FieldCount(); ++i) {
        const Field& f = Fields(i);
        if (f.Calculated() || f.OriginTable().isEmpty()) continue;
        if (table.isEmpty()) table = f.OriginTable();
        if (f.OriginTable() == table) cols.push_back(&f);
    }
    if (table.isEmpty()) throw DataError(QString("%1: Cannot modify a read-only dataset").arg(Name));
    auto quote = [](const QString& id) { return '"' + QString(id).replace('"', "\"\"") + '"'; };
    QString sql;
    std::vector<Value> binds;
    // Must run after the SET values are pushed, because each marker takes its number from
    // binds.size(). If only A of the columns A and B changes, the text is SET "A" = :P1 WHERE "A"
    // IS :P2 AND "B" IS :P3, and binds holds new A, old A, old B.
    auto whereAll = [&]() {
        QStringList conds;
        for (const Field* f : cols) {
            binds.push_back(oldValues[f->Index()]);
            // IS is used because = never holds for a null old value.
            conds << quote(f->OriginColumn()) + " IS :P" + QString::number(binds.size());
        }
        return conds.join(" AND ");
    };
    if (kind == UpdateStatus::Inserted) {
        QStringList names, marks;
        for (const Field* f : cols) {
            // Null columns are left out, so the table's own defaults apply to them.
            if (newValues[f->Index()].isNull()) continue;
            names << quote(f->OriginColumn());
            binds.push_back(newValues[f->Index()]);
            marks << ":P" + QString::number(binds.size());
        }
        sql = QString("INSERT INTO %1 (%2) VALUES (%3)").arg(quote(table), names.join(", "), marks.join(", "));
    } else if (kind == UpdateStatus::Modified) {
        QStringList sets;
        for (const Field* f : cols)
            if (!(newValues[f->Index()] == oldValues[f->Index()]) ||
                newValues[f->Index()].isNull() != oldValues[f->Index()].isNull()) {
                binds.push_back(newValues[f->Index()]);
                sets << quote(f->OriginColumn()) + " = :P" + QString::number(binds.size());
            }
        if (sets.isEmpty()) return;
        sql = QString("UPDATE %1 SET %2 WHERE ").arg(quote(table), sets.join(", "));
        sql += whereAll();
    } else {
        sql = QString("DELETE FROM %1 WHERE ").arg(quote(table));
        sql += whereAll();
    }
    Database& db = requireDatabase();
    Statement& st = liveStatement(db.connection(), sql.toStdString());
    for (std::size_t i = 0; i < binds.size(); ++i) st.bind(i, binds[i]);
    db.beforeWrite(&st.tables());
    st.execute();
    // The WHERE clause compares every collected column with its old value, so zero rows means that
    // no row still has those old values.
    if (kind != UpdateStatus::Inserted && st.rowsAffected() == 0)
        throw DataError(QString("%1: The record was changed or deleted by another user").arg(Name));
}

}  // namespace platform::data
