#pragma once
// The update object of a cached-updates dataset: the statements that write a modified,
// inserted or deleted row. ":FIELD" binds the row's new value, ":OLD_FIELD" the value it
// had when read. A statement that is empty or only a comment does nothing; the texts may
// be replaced at any time.

#include "Driver.h"
#include "SqlStrings.h"
#include "Value.h"

#include <memory>
#include <vector>

namespace platform::data {

class DataSet;
class Database;
class RowValues;
enum class UpdateStatus;

class UpdateSql {
public:
    UpdateSql();
    ~UpdateSql();
    QString Name;
    SqlStrings ModifySQL;
    SqlStrings InsertSQL;
    SqlStrings DeleteSQL;

    // Runs the statement for one row of `dataSet`.
    void Apply(DataSet& dataSet, UpdateStatus kind, const RowValues& newValues, const RowValues& oldValues, Database& db);
    // Drops the statements prepared for a run of rows.
    void Release();

private:
    struct Prepared {
        Connection* conn = nullptr;
        const DataSet* dataSet = nullptr;
        unsigned version = 0;
        bool blank = false;
        std::unique_ptr<Statement> stmt;
        std::vector<std::pair<int, bool>> binds;   // field index, old value
    };
    Prepared prepared_[3];
};

// True when the text holds nothing but comments and white space.
bool isBlankSql(const QString& sql);

}  // namespace platform::data
