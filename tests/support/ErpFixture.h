#pragma once
// Each test gets a fresh in-memory ERP database: the schema of erp/schema, the emulated
// packages, and a Database "Data_Base" that has adopted it, as the host's would be.

#include "erp/Erp.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class ErpFixture : public ::testing::Test {
protected:
    // A file path gives a database that other connections can open too.
    explicit ErpFixture(const std::string& path = ":memory:") : conn(erp::openDatabase(path)) { db.AdoptHandle(conn.get()); }

    // Replaces an emulated routine for this test (to return a value or raise an error).
    void replaceRoutine(const std::string& name, platform::data::Routine r) { conn->routines().add(name, std::move(r)); }

    platform::data::Value scalar(const std::string& sql, const std::vector<platform::data::Value>& args = {}) {
        return erp::scalar(*conn, sql, args);
    }
    std::int64_t exec(const std::string& sql, const std::vector<platform::data::Value>& args = {}) {
        db.beforeWrite();
        return erp::exec(*conn, sql, args);
    }

    std::unique_ptr<platform::data::Connection> conn;
    platform::data::Database db{"Data_Base"};
};

}  // namespace testsupport
