#pragma once
// A stored procedure called by name with in, out and in/out parameters.

#include "Params.h"

namespace platform::data {

class Database;

class StoredProc {
public:
    explicit StoredProc(QString databaseName = "Data_Base");
    QString Name;
    QString DatabaseName;
    QString StoredProcName;   // "NORVA_MAT.PKG_X.PROC"
    void SetDatabase(Database* db) { db_ = db; }

    Params& GetParams() { return params_; }
    Param& ParamByName(const QString& name) { return params_.ParamByName(name); }
    // Declares a parameter in call order.
    Param& AddParam(const QString& name, ParamType type, FieldType dataType = FieldType::Unknown);
    void ExecProc();

private:
    Database* db_ = nullptr;
    Params params_;
};

}  // namespace platform::data
