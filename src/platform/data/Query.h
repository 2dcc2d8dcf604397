#pragma once
// A query on a database by name ("Data_Base"): SQL lines, parameters, and either rows
// (Open) or a statement run for its effect (ExecSQL).

#include "DataSet.h"
#include "Params.h"
#include "SqlStrings.h"

namespace platform::data {

class Statement;

class Query : public DataSet {
public:
    explicit Query(QString databaseName = "Data_Base");
    ~Query() override;

    QString DatabaseName;
    Database* database() const override;       // by name, or the one set directly
    void SetDatabase(Database* db) { db_ = db; }

    SqlStrings SQL;
    Params& GetParams() { return params_; }
    Param& ParamByName(const QString& name) { return params_.ParamByName(name); }
    int ParamCount() const { return params_.Count(); }

    // Master-detail: parameters whose names match the master's fields are filled from
    // the master's current row, and the query reopens when the master scrolls.
    void SetDataSource(DataSource* master);
    DataSource* GetDataSource() const { return master_; }

    // Without cached updates or an update object a live query writes its rows to the
    // base table of their columns.
    bool RequestLive = false;

    void Prepare();
    void ExecSQL();
    std::int64_t RowsAffected() const { return rowsAffected_; }

    bool CanModify() const override;
    void connectionChanged() override;

protected:
    std::unique_ptr<CursorBase> openCursor() override;
    void afterCursorClosed() override;
    void writeRow(UpdateStatus kind, const RowValues& newValues, const RowValues& oldValues) override;

private:
    class MasterLink;
    void sqlChanged();
    void bindParams(Statement& st);
    void readOutParams(Statement& st);
    void fillFromMaster();
    Statement& prepared();
    Statement& liveStatement(Connection& conn, const std::string& sql);
    Database& requireDatabase() const;

    Database* db_ = nullptr;
    // The database last found by name, while no database came or went.
    mutable QString foundName_;
    mutable Database* found_ = nullptr;
    mutable unsigned foundGeneration_ = 0;
    Params params_;
    std::unique_ptr<Statement> stmt_;
    Connection* stmtConn_ = nullptr;
    std::int64_t rowsAffected_ = 0;
    DataSource* master_ = nullptr;
    std::unique_ptr<MasterLink> masterLink_;
    std::vector<std::pair<std::string, std::unique_ptr<Statement>>> live_;
    Connection* liveConn_ = nullptr;
};

}  // namespace platform::data
