/*
 * Gives each test its own SQLite database, reached through the same Database and Query classes
 * that programs use. The constructor opens the connection, hands its raw pointer to the Database
 * and then creates and fills the tables through it. The fixture keeps ownership of the connection,
 * so it has to outlive the Database.
 */
#pragma once
// A fresh in-memory database with a small table, adopted by a Database named "Data_Base".

#include "platform/data/DataSet.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include <gtest/gtest.h>

#include <memory>

namespace testdata {

using namespace platform::data;

class DataFixture : public ::testing::Test {
protected:
    DataFixture() {
        conn = sqlite::open(":memory:");
        db.AdoptHandle(conn.get());
        exec("CREATE TABLE NORVA_MAT.PRODUTO (ID NUMBER(10) NOT NULL PRIMARY KEY, NOME VARCHAR2(30), "
             "VALOR NUMBER(15,2), CADASTRO DATE, GRUPO NUMBER(5))");
        exec("CREATE TABLE NORVA_MAT.GRUPO (GRUPO NUMBER(5) PRIMARY KEY, DESCRICAO VARCHAR2(30))");
        exec("INSERT INTO NORVA_MAT.PRODUTO VALUES (1, 'Alcatra', 10.5, TO_DATE('01/02/2026','DD/MM/YYYY'), 1)");
        exec("INSERT INTO NORVA_MAT.PRODUTO VALUES (2, 'Bisteca', 20, TO_DATE('02/02/2026','DD/MM/YYYY'), 1)");
        // The one product with a null value and date, and the only one in group 2.
        exec("INSERT INTO NORVA_MAT.PRODUTO VALUES (3, 'Costela', NULL, NULL, 2)");
        exec("INSERT INTO NORVA_MAT.GRUPO VALUES (1, 'Bovinos')");
        exec("INSERT INTO NORVA_MAT.GRUPO VALUES (2, 'Suinos')");
    }

    void exec(const QString& sql) { db.Execute(sql); }

    // A value read straight from the database, bypassing any dataset.
    Value scalar(const QString& sql) {
        Query q;
        q.SQL.Add(sql);
        q.Open();
        return q.IsEmpty() ? Value() : q.Fields(0).value();
    }

    // The query is returned closed, so the test can still change it before opening it.
    std::unique_ptr<Query> query(const QString& sql) {
        auto q = std::make_unique<Query>();
        q->Name = "Q";
        q->SQL.SetText(sql);
        return q;
    }

    // Declared before db, so it is destroyed after it and the adopted pointer stays valid.
    std::unique_ptr<Connection> conn;
    Database db{"Data_Base"};
};

}  // namespace testdata
