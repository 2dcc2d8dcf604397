// Cost of the dataset layer against raw SQLite on the same file, both sides opened with the
// same flags and each keeping its prepared statement from one run to the next:
//  1. opening a 100,000-row, 20-column query and scrolling to the end, what a row of it
//     costs in memory, and a Locate over it;
//  2. editing and posting 10,000 cached rows and applying them in one transaction, with the
//     database on disk (the temporary folder) and in memory (a file on /dev/shm, where no
//     disk sync hides what the layer costs);
//  3. one-row UPDATEs of one table while a 1,000,000-row query of another is open and
//     unread, against the same UPDATEs with nothing open;
//  4. that 1,000,000-row, 4-column query read to the end and held, against plain code that
//     keeps the same rows.
// The open+scroll has two raw baselines: the scan alone, and the scan keeping its rows as
// plain code would.
// The held query's peak memory is taken apart: each side reads the rows in a fresh process of
// its own, and its peak resident size over what it held before reading is what the rows cost
// at their largest (a vector's last doubling included).
// The two sides run in turn in one process. Each figure gives the first (cold) run, the
// best and the median of the warm ones; the ratios compare the best warm runs, and for the
// writes the medians too (the machine may be busy).

#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace platform::data;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kRows = 100000;
constexpr int kEdits = 10000;
constexpr int kBigRows = 1000000;
constexpr int kRuns = 6;       // the first is the cold one
constexpr int kEditRuns = 12;  // the writes vary more from run to run
// The flags the driver opens its files with.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;

struct Figure {
    double cold = -1;
    double warm = 1e300;
    std::vector<double> warmRuns;
    void add(double ms) {
        if (cold < 0) {
            cold = ms;
            return;
        }
        warm = std::min(warm, ms);
        warmRuns.push_back(ms);
    }
    double median() const {
        std::vector<double> v = warmRuns;
        if (v.empty()) return cold;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

double timed(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// What the heap holds for live data: blocks waiting in the rows' pool for the next query
// count as free.
std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd - platform::data::RowArena::pooledBlocks() * platform::data::RowArena::kBlockBytes;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }

void createTables(const std::string& path, bool big = true) {
    sqlite3* db;
    check(sqlite3_open_v2(path.c_str(), &db, kOpenFlags, nullptr), db);
    std::string cols = "ID REAL PRIMARY KEY";
    for (int i = 1; i < 20; ++i)
        cols += ", C" + std::to_string(i) + (i % 3 == 0 ? " VARCHAR2(40)" : i % 7 == 0 ? " DATE" : " REAL");
    exec(db, ("CREATE TABLE \"NORVA_MAT.BENCH\" (" + cols + ")").c_str());
    exec(db, "CREATE TABLE \"NORVA_MAT.BIG\" (ID REAL PRIMARY KEY, VALOR REAL, NOME VARCHAR2(30), DATA DATE)");
    exec(db, "CREATE TABLE \"NORVA_MAT.OUTRA\" (ID REAL PRIMARY KEY, X REAL)");
    exec(db, "BEGIN");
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
    check(sqlite3_prepare_v2(db, "INSERT INTO \"NORVA_MAT.BIG\" VALUES (?, ?, ?, ?)", -1, &st, nullptr), db);
    for (int r = 0; big && r < kBigRows; ++r) {
        const std::string s = "nome " + std::to_string(r);
        sqlite3_bind_double(st, 1, r);
        sqlite3_bind_double(st, 2, r * 0.25);
        sqlite3_bind_text(st, 3, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 4, 46000.0 + r % 365);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "INSERT INTO \"NORVA_MAT.OUTRA\" VALUES (1, 0)");
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// Reads every column as the dataset does: numbers as doubles, text copied out. The
// statement is prepared on the first run and kept, as a query keeps its own.
double rawScan(sqlite3* db, sqlite3_stmt*& st) {
    if (!st) check(sqlite3_prepare_v3(db, "SELECT * FROM \"NORVA_MAT.BENCH\"", -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), db);
    double sum = 0;
    std::size_t chars = 0;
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
    sqlite3_reset(st);
    return sum + double(chars);
}

// What plain code keeps of a row of the 20-column table: its numbers and dates as doubles,
// its texts as strings.
struct KeptRow {
    double numbers[14];
    std::string texts[6];
};

// The same scan keeping every row, as the dataset does.
double rawKeep(sqlite3* db, sqlite3_stmt*& st, std::vector<KeptRow>& rows) {
    if (!st) check(sqlite3_prepare_v3(db, "SELECT * FROM \"NORVA_MAT.BENCH\"", -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), db);
    rows.clear();
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        KeptRow& r = rows.emplace_back();
        int n = 0, t = 0;
        for (int i = 0; i < 20; ++i) {
            if (i > 0 && i % 3 == 0)
                r.texts[t++].assign(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
            else
                r.numbers[n++] = sqlite3_column_double(st, i);
        }
        sum += r.numbers[0];
    }
    sqlite3_reset(st);
    return sum + double(rows.size());
}

// A row of the 4-column table as plain code keeps it.
struct KeptBig {
    double id, valor;
    std::string nome;
    double data;
};

[[gnu::noinline]] void rawUpdates(sqlite3* db, sqlite3_stmt*& st, int run) {
    if (!st)
        check(sqlite3_prepare_v3(db, "UPDATE \"NORVA_MAT.BENCH\" SET C1 = ? WHERE ID = ?", -1, SQLITE_PREPARE_PERSISTENT, &st,
                                 nullptr),
              db);
    exec(db, "BEGIN");
    for (int r = 0; r < kEdits; ++r) {
        sqlite3_bind_double(st, 1, r * 2.0 + run);
        sqlite3_bind_double(st, 2, r);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    exec(db, "COMMIT");
}

// One run of the layer's side: every row edited and posted, then applied in one transaction.
[[gnu::noinline]] void ourEdits(Query& e, Database& db, int run) {
    Field& c1 = e.FieldByName("C1");
    while (!e.Eof()) {
        e.Edit();
        c1.SetAsFloat(e.RecNo() * 3.0 + run);
        e.Post();
        e.Next();
    }
    db.ApplyUpdates({&e});
}

// Edits, posts and applies kEdits cached rows through the layer, and the same UPDATEs raw,
// in turn, `runs` times.
void editAndApply(sqlite3* raw, Database& db, Figure& rawUpd, Figure& ourUpd, int runs = kEditRuns) {
    sqlite3_stmt* update = nullptr;
    UpdateSql upd;
    upd.ModifySQL.Add("update norva_mat.bench set c1 = :c1 where id = :old_id");
    Query e;
    e.SetDatabase(&db);
    e.SQL.Add("select * from norva_mat.bench where id < :n order by id");
    e.ParamByName("n").SetAsInteger(kEdits);
    e.CachedUpdates = true;
    e.UpdateObject = &upd;
    for (int run = 0; run < runs; ++run) {
        rawUpd.add(timed([&] { rawUpdates(raw, update, run); }));
        e.Close();
        e.Open();
        e.FetchAll();   // reading is the first figure; this one is editing and writing
        ourUpd.add(timed([&] { ourEdits(e, db, run); }));
    }
    e.Close();
    sqlite3_finalize(update);
}

void print(const char* what, const Figure& raw, const Figure& ours, const char* rawName, const char* ourName, double limit,
           double scale = 1, const char* unit = "ms") {
    std::printf("%s\n  %-13s cold %8.1f %s, best warm %8.1f %s\n  %-13s cold %8.1f %s, best warm %8.1f %s\n"
                "  ratio warm %.2f (goal %.1f), cold %.2f\n",
                what, rawName, raw.cold * scale, unit, raw.warm * scale, unit, ourName, ours.cold * scale, unit,
                ours.warm * scale, unit, ours.warm / raw.warm, limit, ours.cold / raw.cold);
}
}  // namespace

// The same on a file in /dev/shm; false where there is none.
bool editsInMemory(Figure& rawUpd, Figure& ourUpd, int runs = kEditRuns) {
    if (!std::filesystem::is_directory("/dev/shm")) return false;
    const std::string path = "/dev/shm/norva_bench_data_" + std::to_string(getpid()) + ".db";
    std::filesystem::remove(path);
    createTables(path, false);
    sqlite3* raw;
    check(sqlite3_open_v2(path.c_str(), &raw, kOpenFlags, nullptr), raw);
    auto conn = sqlite::open(path);
    Database db("Data_Base_Memoria");
    db.AdoptHandle(conn.get());
    editAndApply(raw, db, rawUpd, ourUpd, runs);
    sqlite3_close(raw);
    db.ReleaseHandle();
    conn.reset();
    std::filesystem::remove(path);
    return true;
}

void printEdits(const char* what, const Figure& raw, const Figure& ours) {
    print(what, raw, ours, "raw sqlite3", "Query", 1.2);
    // Each warm run of one side against the run of the other next to it.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < raw.warmRuns.size() && i < ours.warmRuns.size(); ++i)
        ratios.push_back(ours.warmRuns[i] / raw.warmRuns[i]);
    std::sort(ratios.begin(), ratios.end());
    const double paired = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    std::printf("  medians of %zu warm runs: raw %.1f ms, Query %.1f ms; median ratio of the runs side by side %.2f (goal 1.2)\n",
                ratios.size(), raw.median(), ours.median(), paired);
}

struct Peak {
    std::size_t peak = 0, held = 0;   // bytes a row
};

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
std::size_t statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, k.size(), k) == 0) return std::strtoull(line.c_str() + k.size(), nullptr, 10);
    return 0;
}

// "bench_data peak raw|query <file>": reads the big table to the end and holds it, then prints
// the peak and the held resident bytes a row took over what the process held before.
int peakChild(const std::string& side, const std::string& path) {
    std::size_t rows = 0, before = 0, peak = 0, held = 0;
    if (side == "raw") {
        sqlite3* raw;
        check(sqlite3_open_v2(path.c_str(), &raw, kOpenFlags, nullptr), raw);
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v3(raw, "SELECT * FROM \"NORVA_MAT.BIG\"", -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), raw);
        std::vector<KeptBig> kept;
        before = statusKb("VmRSS");
        while (sqlite3_step(st) == SQLITE_ROW)
            kept.push_back({sqlite3_column_double(st, 0), sqlite3_column_double(st, 1),
                            std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                        std::size_t(sqlite3_column_bytes(st, 2))),
                            sqlite3_column_double(st, 3)});
        peak = statusKb("VmHWM");
        held = statusKb("VmRSS");
        rows = kept.size();
        sqlite3_finalize(st);
        sqlite3_close(raw);
    } else {
        auto conn = sqlite::open(path);
        Database db("Data_Base");
        db.AdoptHandle(conn.get());
        Query all;
        all.SQL.Add("select * from norva_mat.big");
        all.Prepare();
        before = statusKb("VmRSS");
        all.Open();
        all.FetchAll();
        peak = statusKb("VmHWM");
        held = statusKb("VmRSS");
        rows = std::size_t(all.RecordCount());
        all.Close();
        db.ReleaseHandle();
    }
    if (rows) std::printf("%zu %zu\n", (peak - before) * 1024 / rows, (held - before) * 1024 / rows);
    return 0;
}

// Runs peakChild in a fresh process and returns its figures.
Peak peakOf(const std::string& self, const char* side, const std::string& path) {
    const std::string cmd = "'" + self + "' peak " + side + " '" + path + "'";
    Peak p;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return p;
    if (std::fscanf(f, "%zu %zu", &p.peak, &p.held) != 2) p = Peak();
    pclose(f);
    return p;
}

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "peak") return peakChild(argv[2], argv[3]);
    // "bench_data edits [runs]": only the writes in memory (for a profiler).
    if (argc > 1 && std::string(argv[1]) == "edits") {
        Figure raw, ours;
        if (!editsInMemory(raw, ours, argc > 2 ? std::max(1, std::atoi(argv[2])) : kEditRuns)) return 1;
        printEdits("edit+post+apply 10000 cached rows, in memory (/dev/shm):", raw, ours);
        return 0;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("norva_bench_data_" + std::to_string(getpid()) + ".db")).string();
    std::filesystem::remove(path);
    createTables(path);

    sqlite3* raw;
    check(sqlite3_open_v2(path.c_str(), &raw, kOpenFlags, nullptr), raw);
    auto conn = sqlite::open(path);
    Database db("Data_Base");
    db.AdoptHandle(conn.get());
    volatile double sink = 0;

    // 1. Open and scroll.
    Figure rawOpen, ourOpen;
    sqlite3_stmt* scan = nullptr;
    Query q;
    q.SQL.Add("select * from norva_mat.bench");
    std::size_t bytesPerRow = 0;
    Figure rawKept;
    sqlite3_stmt* keepScan = nullptr;
    std::vector<KeptRow> kept;
    for (int run = 0; run < kRuns; ++run) {
        rawOpen.add(timed([&] { sink = sink + rawScan(raw, scan); }));
        kept = std::vector<KeptRow>();
        rawKept.add(timed([&] { sink = sink + rawKeep(raw, keepScan, kept); }));
        kept = std::vector<KeptRow>();
        q.Close();
        const std::size_t before = heapInUse();
        ourOpen.add(timed([&] {
            q.Open();
            while (!q.Eof()) q.Next();
            sink = sink + q.RecordCount();
        }));
        bytesPerRow = (heapInUse() - before) / kRows;
    }
    // Locate over every row, the key of another type than the column (a number against
    // text) and of the same type.
    Figure locateOther, locateSame;
    q.Open();
    q.FetchAll();
    for (int run = 0; run < kRuns; ++run) {
        locateOther.add(timed([&] { sink = sink + q.Locate("C3", {Value(12345.0)}); }));
        locateSame.add(timed([&] { sink = sink + q.Locate("C3", {Value("nao existe")}); }));
    }
    q.Close();
    sqlite3_finalize(scan);
    sqlite3_finalize(keepScan);

    // 4. The 1,000,000-row, 4-column table read to the end and held: what each side keeps
    // a row, and its time.
    Figure rawBig, ourBig;
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v3(raw, "SELECT * FROM \"NORVA_MAT.BIG\"", -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), raw);
        Query all;
        all.SQL.Add("select * from norva_mat.big");
        for (int run = 0; run < 3; ++run) {
            std::vector<KeptBig> rows;
            rawBig.add(timed([&] {
                while (sqlite3_step(st) == SQLITE_ROW)
                    rows.push_back({sqlite3_column_double(st, 0), sqlite3_column_double(st, 1),
                                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                                std::size_t(sqlite3_column_bytes(st, 2))),
                                    sqlite3_column_double(st, 3)});
                sqlite3_reset(st);
            }));
            rows = std::vector<KeptBig>();
            all.Close();
            ourBig.add(timed([&] {
                all.Open();
                all.FetchAll();
            }));
            all.Close();
        }
        sqlite3_finalize(st);
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const Peak rawBigPeak = peakOf(self, "raw", path);
    const Peak ourBigPeak = peakOf(self, "query", path);

    // 2. Edit, post and apply cached rows, on disk and in memory.
    Figure rawUpd, ourUpd;
    editAndApply(raw, db, rawUpd, ourUpd);
    Figure rawUpdMem, ourUpdMem;
    const bool inMemory = editsInMemory(rawUpdMem, ourUpdMem);

    // 3. A write beside a large open query of another table: kWrites one-row UPDATEs in a
    // transaction, per UPDATE.
    constexpr int kWrites = 100;
    Figure alone, beside;
    Query big;
    big.SQL.Add("select * from norva_mat.big");
    Query write;
    write.SQL.Add("update norva_mat.outra set x = :x where id = 1");
    auto writes = [&](int run) {
        db.StartTransaction();
        const double ms = timed([&] {
            for (int i = 0; i < kWrites; ++i) {
                write.ParamByName("x").SetAsInteger(run * kWrites + i);
                write.ExecSQL();
            }
        });
        db.Commit();
        return ms / kWrites;
    };
    std::size_t bigHeld = 0;
    int bigRead = 0;
    for (int run = 0; run < kRuns; ++run) {
        alone.add(writes(run));
        big.Open();
        const std::size_t before = heapInUse();
        beside.add(writes(run));
        bigHeld = heapInUse() - before;
        bigRead = big.FetchedCount();
        big.Close();
    }

    print("open+scroll 100000 rows x 20 cols:", rawOpen, ourOpen, "raw sqlite3", "Query", 1.2);
    std::printf("  raw keeping its rows: cold %.1f ms, best warm %.1f ms; Query against it: ratio warm %.2f, cold %.2f\n",
                rawKept.cold, rawKept.warm, ourOpen.warm / rawKept.warm, ourOpen.cold / rawKept.cold);
    std::printf("  cold goal 1.5; memory %zu bytes per 20-column row (goal 512)\n", bytesPerRow);
    std::printf("Locate over %d rows, no match: key of another type %.1f ms, of the same type %.1f ms (best warm)\n",
                kRows, locateOther.warm, locateSame.warm);
    printEdits("edit+post+apply 10000 cached rows, on disk:", rawUpd, ourUpd);
    if (inMemory) printEdits("edit+post+apply 10000 cached rows, in memory (/dev/shm):", rawUpdMem, ourUpdMem);
    print("one-row UPDATE of another table (per UPDATE):", alone, beside, "nothing open", "1M rows open", 1.5, 1000, "us");
    std::printf("  the open query had read %d rows and held %zu more bytes after the write\n", bigRead, bigHeld);
    print("1000000 rows x 4 cols read to the end and held:", rawBig, ourBig, "plain code", "Query", 1.2);
    std::printf("  resident a row, each side in a fresh process: peak plain code %zu bytes, Query %zu bytes, ratio %.2f"
                " (goal 1.2); held at the end %zu and %zu bytes, ratio %.2f\n",
                rawBigPeak.peak, ourBigPeak.peak, double(ourBigPeak.peak) / double(std::max<std::size_t>(1, rawBigPeak.peak)),
                rawBigPeak.held, ourBigPeak.held, double(ourBigPeak.held) / double(std::max<std::size_t>(1, rawBigPeak.held)));

    sqlite3_close(raw);
    db.ReleaseHandle();
    conn.reset();
    std::filesystem::remove(path);
    return 0;
}
