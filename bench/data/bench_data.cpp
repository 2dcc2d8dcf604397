// Cost of the dataset layer against raw SQLite on the same file:
//  1. opening a 100,000-row, 20-column query and scrolling to the end;
//  2. editing and posting 10,000 cached rows and applying them in one transaction.
// Prints the best of several runs of each and their ratio.

#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

using namespace platform::data;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kRows = 100000;
constexpr int kEdits = 10000;
constexpr int kRuns = 5;

double best(const std::function<void()>& f, const std::function<void()>& before = {}) {
    double b = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        if (before) before();
        const auto t0 = Clock::now();
        f();
        b = std::min(b, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return b;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void createTable(const std::string& path) {
    sqlite3* db;
    check(sqlite3_open(path.c_str(), &db), db);
    std::string cols = "ID REAL PRIMARY KEY";
    for (int i = 1; i < 20; ++i)
        cols += ", C" + std::to_string(i) + (i % 3 == 0 ? " VARCHAR2(40)" : i % 7 == 0 ? " DATE" : " REAL");
    check(sqlite3_exec(db, ("CREATE TABLE \"NORVA_MAT.BENCH\" (" + cols + ")").c_str(), nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st;
    std::string marks = "?";
    for (int i = 1; i < 20; ++i) marks += ",?";
    check(sqlite3_prepare_v2(db, ("INSERT INTO \"NORVA_MAT.BENCH\" VALUES (" + marks + ")").c_str(), -1, &st, nullptr), db);
    for (int r = 0; r < kRows; ++r) {
        sqlite3_bind_double(st, 1, r);
        for (int i = 1; i < 20; ++i) {
            if (i % 3 == 0) {
                const std::string s = "texto da linha " + std::to_string(r * 31 + i);
                sqlite3_bind_text(st, i + 1, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
            } else if (i % 7 == 0) {
                sqlite3_bind_double(st, i + 1, 46000.0 + r % 365);
            } else {
                sqlite3_bind_double(st, i + 1, r * 1.5 + i);
            }
        }
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Reads every column as the dataset does: numbers as doubles, text copied out.
double rawScan(sqlite3* db) {
    double sum = 0;
    std::size_t chars = 0;
    sqlite3_stmt* st;
    sqlite3_prepare_v2(db, "SELECT * FROM \"NORVA_MAT.BENCH\"", -1, &st, nullptr);
    std::vector<std::string> texts(20);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < 20; ++i) {
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_FLOAT:
                case SQLITE_INTEGER: sum += sqlite3_column_double(st, i); break;
                case SQLITE_TEXT:
                    texts[i].assign(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                    chars += texts[i].size();
                    break;
                default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return sum + double(chars);
}

void rawUpdates(sqlite3* db) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st;
    sqlite3_prepare_v2(db, "UPDATE \"NORVA_MAT.BENCH\" SET C1 = ? WHERE ID = ?", -1, &st, nullptr);
    for (int r = 0; r < kEdits; ++r) {
        sqlite3_bind_double(st, 1, r * 2.0);
        sqlite3_bind_double(st, 2, r);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}
}  // namespace

int main() {
    const std::string path = (std::filesystem::temp_directory_path() / "norva_bench_data.db").string();
    std::filesystem::remove(path);
    createTable(path);

    sqlite3* raw;
    sqlite3_open(path.c_str(), &raw);
    auto conn = sqlite::open(path);
    Database db("Data_Base");
    db.AdoptHandle(conn.get());

    volatile double sink = 0;
    const double rawOpen = best([&] { sink = sink + rawScan(raw); });
    Query q;
    q.SQL.Add("select * from norva_mat.bench");
    const double ourOpen = best([&] {
        q.Open();
        while (!q.Eof()) q.Next();
        sink = sink + q.RecordCount();
    }, [&] { q.Close(); });
    q.Close();

    const double rawUpd = best([&] { rawUpdates(raw); });
    UpdateSql upd;
    upd.ModifySQL.Add("update norva_mat.bench set c1 = :c1 where id = :old_id");
    Query e;
    e.SQL.Add("select * from norva_mat.bench where id < :n order by id");
    e.ParamByName("n").SetAsInteger(kEdits);
    e.CachedUpdates = true;
    e.UpdateObject = &upd;
    double ourUpd = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        e.Close();
        e.Open();
        e.FetchAll();   // reading is the first figure; this one is editing and writing
        const auto t0 = Clock::now();
        Field& c1 = e.FieldByName("C1");
        while (!e.Eof()) {
            e.Edit();
            c1.SetAsFloat(e.RecNo() * 3.0);
            e.Post();
            e.Next();
        }
        db.ApplyUpdates({&e});
        ourUpd = std::min(ourUpd, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }

    std::printf("open+scroll %d rows x 20 cols: raw %.1f ms, Query %.1f ms, ratio %.2f (limit 1.5)\n", kRows, rawOpen,
                ourOpen, ourOpen / rawOpen);
    std::printf("edit+post+apply %d cached rows: raw %.1f ms, Query %.1f ms, ratio %.2f (limit 2.0)\n", kEdits, rawUpd,
                ourUpd, ourUpd / rawUpd);
    sqlite3_close(raw);
    e.Close();
    db.ReleaseHandle();
    conn.reset();
    std::filesystem::remove(path);
    return 0;
}
