#pragma once
// The module's database by name ("Data_Base"): a connection of its own or one adopted
// from the host, its parameter list and its transaction.

#include "Driver.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform::data {

class DataSet;

class Database {
public:
    explicit Database(QString name = "Data_Base");
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    static Database* find(const QString& name);   // the databases that exist, by name
    // Changes whenever a database comes or goes, so that a name looked up once can be kept.
    static unsigned generation();

    const QString& DatabaseName() const { return name_; }
    // "NAME=value" lines.
    QStringList Params;
    QString ParamValue(const QString& name) const;

    // Opens a connection of its own through the factory, then runs AfterConnect.
    std::function<std::unique_ptr<Connection>(Database&)> ConnectionFactory;
    std::function<void(Database&)> AfterConnect;
    void Open();
    void Close();
    bool Connected() const { return conn_ != nullptr; }

    // Takes an open connection that belongs to someone else (the host); AfterConnect does
    // not run. Releasing gives it back without closing it.
    void AdoptHandle(Connection* handle);
    void ReleaseHandle();
    Connection* Handle() const { return conn_; }
    void CloseDataSets();

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;
    // Applies the cached updates of the datasets in one transaction and commits them.
    void ApplyUpdates(const std::vector<DataSet*>& dataSets);

    // The open connection; connects first when there is none.
    Connection& connection();

    // Datasets still reading from this database register, so that a write first lets the
    // ones reading a table it changes read their rows to the end: an open query shows what
    // it saw when it opened. `writes` is what the statement about to run touches; without
    // it (or when the driver cannot tell) every reader finishes. A rollback finishes the
    // readers of what the transaction wrote; a commit changes nothing they see.
    void registerReader(DataSet* ds);
    void unregisterReader(DataSet* ds);
    void beforeWrite(const TableAccess* writes = nullptr);

    // Runs one statement with positional values, for code that needs no dataset.
    void Execute(const QString& sql, const std::vector<Value>& values = {});

private:
    QString name_;
    Connection* conn_ = nullptr;
    std::unique_ptr<Connection> own_;
    std::vector<DataSet*> datasets_;
    std::vector<DataSet*> readers_;
    // The tables written since the transaction began (all of them when some write could
    // not tell).
    std::vector<std::string> written_;
    bool writtenAny_ = false;
    void drainReaders(const std::vector<std::string>* tables);
    void forgetWrites();
    friend class DataSet;
    void dropConnection();
    void addDataSet(DataSet* ds);
    void removeDataSet(DataSet* ds);
};

}  // namespace platform::data
