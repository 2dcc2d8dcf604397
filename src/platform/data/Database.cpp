/*
 * Keeps the named databases in a registry and runs one connection for each, either built by the
 * factory and owned through own_, or borrowed from a host with only conn_ set. Datasets attach
 * themselves, and those with rows still to fetch also sit in readers_. Before a write,
 * beforeWrite() notes the tables in written_ and drains the readers the write could disturb;
 * Rollback() uses the same note to drain readers before it undoes anything. Closing or releasing
 * first tells the attached datasets, then lets the connection go.
 */
#include "Database.h"

#include "DataSet.h"
#include "Errors.h"

#include <algorithm>

namespace platform::data {

namespace {
// A function-local static is built on first use, so a Database that is itself a global can
// register whatever order the globals start in, and the list is destroyed after it.
std::vector<Database*>& registry() {
    static std::vector<Database*> r;
    return r;
}
unsigned registryGeneration = 0;
}  // namespace

Database::Database(QString name) : name_(std::move(name)) {
    registry().push_back(this);
    ++registryGeneration;
}

Database::~Database() {
    Close();
    // A dataset may outlive the database; clearing its pointer leaves it nothing dangling to
    // unregister from.
    for (DataSet* ds : datasets_) ds->registeredDb_ = nullptr;
    std::erase(registry(), this);
    ++registryGeneration;
}

unsigned Database::generation() { return registryGeneration; }

// Walks from the newest entry back, so of two databases whose names differ at most in case, the
// one created last is found.
Database* Database::find(const QString& name) {
    auto& r = registry();
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if ((*it)->name_.compare(name, Qt::CaseInsensitive) == 0) return *it;
    return nullptr;
}

// The first matching line wins. Only the name is trimmed: "MODE = 2" answers MODE with " 2",
// leading space included. A missing name and an empty value both give an empty string.
QString Database::ParamValue(const QString& name) const {
    for (const QString& line : Params) {
        const int eq = line.indexOf('=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return {};
}

void Database::Open() {
    if (conn_) return;
    if (!ConnectionFactory) throw DataError(QString("Database '%1' has no connection").arg(name_));
    own_ = ConnectionFactory(*this);
    if (!own_) throw DataError(QString("Database '%1' could not connect").arg(name_));
    conn_ = own_.get();
    // conn_ is already set here, so the handler can call connection() or Execute() without opening
    // again. If it throws, both pointers are cleared and the database counts as closed.
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            conn_ = nullptr;
            own_.reset();
            throw;
        }
    }
}

// Runs before conn_ is cleared, so the datasets are told while the connection still exists. The
// loop walks a copy because a dataset may leave datasets_ as it reacts.
void Database::dropConnection() {
    for (DataSet* ds : std::vector<DataSet*>(datasets_)) ds->connectionChanged();
    readers_.clear();
    forgetWrites();
}

void Database::Close() {
    if (!conn_) return;
    dropConnection();
    conn_ = nullptr;
    own_.reset();
}

// Close() leaves own_ empty, so conn_ alone refers to the handle, and a later Close() or
// ReleaseHandle() forgets it without destroying it. Passing null just closes.
void Database::AdoptHandle(Connection* handle) {
    if (conn_ == handle) return;
    Close();
    conn_ = handle;
}

void Database::ReleaseHandle() {
    if (!conn_) return;
    dropConnection();
    conn_ = nullptr;
    own_.reset();
}

void Database::CloseDataSets() {
    for (DataSet* ds : std::vector<DataSet*>(datasets_)) ds->Close();
}

Connection& Database::connection() {
    if (!conn_) Open();
    return *conn_;
}

void Database::StartTransaction() {
    Connection& c = connection();
    if (c.inTransaction()) throw DataError(QString("Database '%1': a transaction is already active").arg(name_));
    if (c.sharedWithOthers()) drainReaders(nullptr);
    c.begin();
    // Writes noted before this point lie outside the transaction, so a rollback must not count
    // them.
    forgetWrites();
}

void Database::Commit() {
    if (!InTransaction()) return;
    conn_->commit();
    forgetWrites();
}

void Database::Rollback() {
    if (!InTransaction()) return;
    // What the transaction wrote goes back: a query still reading those tables keeps
    // what it saw.
    drainReaders(writtenAny_ ? nullptr : &written_);
    conn_->rollback();
    forgetWrites();
}

bool Database::InTransaction() const { return conn_ && conn_->inTransaction(); }

// Joins a transaction already under way, leaving its commit or rollback to whoever began it;
// otherwise one failing dataset rolls back the work of all. CommitUpdates() waits for a second
// loop, so no dataset is told its changes are settled while a later one can still fail to apply.
void Database::ApplyUpdates(const std::vector<DataSet*>& dataSets) {
    const bool own = !InTransaction();
    if (own) StartTransaction();
    try {
        for (DataSet* ds : dataSets) ds->ApplyUpdates();
        if (own) Commit();
    } catch (...) {
        if (own) Rollback();
        throw;
    }
    for (DataSet* ds : dataSets) ds->CommitUpdates();
}

void Database::registerReader(DataSet* ds) {
    if (std::find(readers_.begin(), readers_.end(), ds) == readers_.end()) readers_.push_back(ds);
}

void Database::unregisterReader(DataSet* ds) { std::erase(readers_, ds); }

void Database::beforeWrite(const TableAccess* writes) {
    const bool any = !writes || !writes->known;
    if (any) {
        writtenAny_ = true;
    } else if (!writtenAny_) {
        // A run of rows writes the table it wrote a row before: the last one noted is looked at first.
        for (const std::string& t : writes->writes)
            if ((written_.empty() || written_.back() != t) &&
                std::find(written_.begin(), written_.end(), t) == written_.end())
                written_.push_back(t);
    }
    // On a database others write too, every read still open here finishes first: the write
    // then starts from what is committed now, not from the moment those reads began.
    const bool todos = any || (conn_ && conn_->sharedWithOthers());
    if (!readers_.empty()) drainReaders(todos ? nullptr : &writes->writes);
}

// Null `tables` drains every reader. Otherwise a reader is skipped only when its own tables are
// known and none is listed: after a write to "S.A", a reader of "S.B" keeps its place, while a
// reader of "S.A", or one that cannot tell, is fetched to the end.
void Database::drainReaders(const std::vector<std::string>* tables) {
    if (readers_.empty()) return;
    // Reading to the end unregisters each reader, so walk a copy.
    for (DataSet* ds : std::vector<DataSet*>(readers_)) {
        if (tables) {
            const TableAccess* reads = ds->readTables();
            if (reads && reads->known && !reads->readsAnyOf(*tables)) continue;
        }
        ds->FetchAll();
    }
}

void Database::forgetWrites() {
    written_.clear();
    writtenAny_ = false;
}

// Surplus values are ignored, while too few raise an error before anything runs: with two
// parameters and one value, the message names the second parameter.
void Database::Execute(const QString& sql, const std::vector<Value>& values) {
    Connection& c = connection();
    auto st = c.prepare(sql.toStdString());
    for (std::size_t i = 0; i < values.size() && i < st->parameters().size(); ++i) st->bind(i, values[i]);
    if (values.size() < st->parameters().size())
        throw DataError(QString("No value for parameter '%1'").arg(QString::fromStdString(st->parameters()[values.size()])));
    if (!st->returnsRows()) beforeWrite(&st->tables());
    st->execute();
}

void Database::addDataSet(DataSet* ds) {
    if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end()) datasets_.push_back(ds);
}

void Database::removeDataSet(DataSet* ds) { std::erase(datasets_, ds); }

}  // namespace platform::data
