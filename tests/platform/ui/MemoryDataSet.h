#pragma once
// A dataset over rows held in memory: the grid and control tests need rows, not SQL.
// Cached updates are on, so it can be edited; nothing is ever written anywhere.

#include "platform/data/DataSet.h"
#include "platform/data/Driver.h"

#include <functional>
#include <vector>

namespace uitest {

using namespace platform::data;

class MemoryDataSet : public DataSet {
public:
    MemoryDataSet(std::vector<ColumnInfo> columns, std::vector<std::vector<Value>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows))
    {
        Name = "Q_Memory";
        CachedUpdates = true;
    }
    // Rows made on demand, so that a large set costs only what is read.
    MemoryDataSet(std::vector<ColumnInfo> columns, int count, std::function<std::vector<Value>(int)> make)
        : columns_(std::move(columns)), count_(count), make_(std::move(make))
    {
        Name = "Q_Memory";
        CachedUpdates = true;
    }
    int produced = 0;   // rows handed to the dataset so far

protected:
    struct Cursor : CursorBase {
        MemoryDataSet& owner;
        int next = 0;
        explicit Cursor(MemoryDataSet& o) : owner(o) {}
        std::vector<ColumnInfo> columns() override { return owner.columns_; }
        bool fetch(std::vector<Value>& row) override
        {
            const int total = owner.make_ ? owner.count_ : int(owner.rows_.size());
            if (next >= total)
                return false;
            const std::vector<Value> r = owner.make_ ? owner.make_(next) : owner.rows_[std::size_t(next)];
            ++next;
            ++owner.produced;
            for (std::size_t i = 0; i < r.size() && i < row.size(); ++i)
                row[i] = r[i];
            return true;
        }
    };
    std::unique_ptr<CursorBase> openCursor() override { return std::make_unique<Cursor>(*this); }

private:
    std::vector<ColumnInfo> columns_;
    std::vector<std::vector<Value>> rows_;
    int count_ = 0;
    std::function<std::vector<Value>(int)> make_;
};

inline ColumnInfo column(const char* name, FieldType type, int size = 0)
{
    ColumnInfo c;
    c.name = name;
    c.type = type;
    c.size = size;
    return c;
}

// Products: ID, NOME, VALOR, ATIVO ('S'/'N'), GRUPO.
inline std::vector<ColumnInfo> productColumns()
{
    return {column("ID", FieldType::Float), column("NOME", FieldType::String, 30), column("VALOR", FieldType::Float),
            column("ATIVO", FieldType::String, 1), column("GRUPO", FieldType::Float)};
}

// Three of them, the last without a value.
inline std::vector<std::vector<Value>> productRows()
{
    return {{1.0, "Alcatra", 10.5, "S", 1.0}, {2.0, "Bisteca", 20.0, "N", 1.0}, {3.0, "Costela", Value(), "S", 2.0}};
}

inline std::unique_ptr<MemoryDataSet> products()
{
    return std::make_unique<MemoryDataSet>(productColumns(), productRows());
}

}  // namespace uitest
