// Opening the invoice list on 100,000 invoices, for a period holding 10,000 of them, and
// painting the first screen, against the same statement run raw through sqlite3:
//  - raw: the statement as the driver rewrites it, stepped through the sqlite3 API on its
//    own handle opened with the driver's flags (the same SQL functions registered), first
//    screen and every row; prepared once and kept, as the query keeps its own;
//  - Query: the data layer opening it and reading what a grid reads first;
//  - screen: the list's run button (close and open with the panel's period) and the grid
//    painted, on a form already shown; and the whole of it from creating the form.
// Also counts the rows the list read and the rows the grid painted. The raw and Query runs
// alternate in one process; each figure gives the first (cold) run and the best warm one.

#include "erp/Erp.h"
#include "erp/seed/Seed.h"
#include "invoices/U_NotasEntrada.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/drivers/sqlite/OracleFunctions.h"
#include "platform/data/drivers/sqlite/OracleRewriter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace data = platform::data;
namespace ui = platform::ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kInvoices = 100000;
constexpr int kPeriodInvoices = 10000;
constexpr int kRuns = 5;
constexpr int kFirstScreen = 256;   // what the grid asks for in one go
const QDate kToday(2025, 3, 14);

double ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double best(const std::function<void()>& f)
{
    double b = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        f();
        b = std::min(b, ms(t0));
    }
    return b;
}

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The demo database of 100,000 invoices, made once and kept beside the benchmark's own binary
// (the build tree), not at a name any user of the shared temporary folder could plant.
std::string demoDatabase()
{
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "norva_bench_invoices_100k.db";
    if (std::filesystem::exists(path)) {
        auto conn = erp::openDatabase(path.string());
        try {
            if (erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA").toDouble() == kInvoices)
                return path.string();
        } catch (const data::DataError&) {
        }
        conn.reset();
        std::filesystem::remove(path);
    }
    const auto t0 = Clock::now();
    auto conn = erp::openDatabase(path.string());
    erp::SeedOptions o;
    o.invoices = kInvoices;
    o.today = kToday;
    erp::seedDemo(*conn, o);
    std::printf("seeded %d invoices in %.1f s\n", kInvoices, ms(t0) / 1000);
    return path.string();
}

// ---- the raw run ----------------------------------------------------------------------------

data::Connection* g_routines = nullptr;

data::Value valueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return data::Value(std::int64_t(sqlite3_value_int64(v)));
        case SQLITE_FLOAT: return data::Value(sqlite3_value_double(v));
        case SQLITE_TEXT:
            return data::Value(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)), std::size_t(sqlite3_value_bytes(v))));
        default: return data::Value();
    }
}

// The package functions the statement calls, run by the same emulated routines.
void oraCall(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const std::string name(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    data::RoutineCall call{*g_routines, name, {}, {}};
    for (int i = 1; i < argc; ++i) call.args.push_back(valueOf(argv[i]));
    const data::Routine* r = g_routines->routines().find(name);
    if (!r) {
        sqlite3_result_error(ctx, "no routine", -1);
        return;
    }
    (*r)(call);
    const data::Value& v = call.result;
    if (v.isNull()) sqlite3_result_null(ctx);
    else if (v.isText()) sqlite3_result_text(ctx, v.text().c_str(), int(v.text().size()), SQLITE_TRANSIENT);
    else sqlite3_result_double(ctx, v.toDouble());
}

void oraUser(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_text(ctx, "NORVA$ADMIN", -1, SQLITE_STATIC); }

struct RawList {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;   // prepared on the first run
    std::string sql;
    std::vector<std::string> parameters;
};

struct Figure {
    double cold = -1;
    double warm = 1e300;
    void add(double v)
    {
        if (cold < 0) cold = v;
        else warm = std::min(warm, v);
    }
};

double timed(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return ms(t0);
}

RawList rawList(const std::string& path, data::Connection& conn)
{
    RawList r;
    // The flags the driver opens its files with.
    check(sqlite3_open_v2(path.c_str(), &r.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                          nullptr),
          r.db);
    platform::data::sqlite::oracle::registerFunctions(r.db);
    g_routines = &conn;
    sqlite3_create_function_v2(r.db, "ORA_CALL", -1, SQLITE_UTF8, nullptr, &oraCall, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(r.db, "ORA_USER", 0, SQLITE_UTF8, nullptr, &oraUser, nullptr, nullptr, nullptr);
    std::set<std::string> dateColumns, tables;
    sqlite3_stmt* st;
    check(sqlite3_prepare_v2(r.db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')", -1, &st, nullptr), r.db);
    while (sqlite3_step(st) == SQLITE_ROW) tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string& t : tables) {
        check(sqlite3_prepare_v2(r.db, ("PRAGMA table_info(\"" + t + "\")").c_str(), -1, &st, nullptr), r.db);
        while (sqlite3_step(st) == SQLITE_ROW)
            if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))) == "DATE")
                dateColumns.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
    }
    tables.insert("DUAL");
    platform::data::sqlite::RewriteContext ctx;
    ctx.isDateColumn = [&](const std::string& c) { return dateColumns.count(c) > 0; };
    ctx.tableExists = [&](const std::string& t) { return tables.count(t) > 0; };
    ctx.routineExists = [&](const std::string& n) { return conn.routines().find(n) != nullptr; };
    const auto rw = platform::data::sqlite::rewrite(invoices::SqlNotaEntrada().toStdString(), ctx);
    if (rw.sql.size() != 1) {
        std::fprintf(stderr, "the list is not one statement\n");
        std::exit(1);
    }
    r.sql = rw.sql[0];
    r.parameters = rw.parameters;
    return r;
}

// Steps the statement, reading every column of each row as the dataset does; returns the rows.
int rawRun(RawList& r, double from, double to, int limit)
{
    if (!r.stmt) check(sqlite3_prepare_v3(r.db, r.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &r.stmt, nullptr), r.db);
    sqlite3_stmt* st = r.stmt;
    for (std::size_t i = 0; i < r.parameters.size(); ++i) {
        QString n = QString::fromStdString(r.parameters[i]).toUpper();
        const int at = int(i) + 1;
        if (n == "DATA_INICIAL") sqlite3_bind_double(st, at, from);
        else if (n == "DATA_FINAL") sqlite3_bind_double(st, at, to);
        else if (n == "CODIGO_EMPRESA" || n == "CHAVE") sqlite3_bind_double(st, at, 0);
        else sqlite3_bind_text(st, at, "S", 1, SQLITE_STATIC);
    }
    int rows = 0;
    std::string text;
    volatile double sink = 0;
    while ((limit < 0 || rows < limit) && sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_FLOAT:
                case SQLITE_INTEGER: sink = sink + sqlite3_column_double(st, c); break;
                case SQLITE_TEXT:
                    text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), std::size_t(sqlite3_column_bytes(st, c)));
                    break;
                default: break;
            }
        }
    }
    sqlite3_reset(st);
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Application::instance();
    ui::ScriptedDialogs dialogs;   // nothing here should ask the user anything
    ui::DialogsScope scope(dialogs);

    const std::string path = demoDatabase();
    auto conn = erp::openDatabase(path);
    data::Database db("Data_Base");
    db.AdoptHandle(conn.get());
    erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));

    // The shortest period ending today that holds 10,000 invoices.
    int days = 0;
    while (erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE DATA_LIVRO BETWEEN :1 AND :2",
                       {data::Value(kToday.addDays(-days)), data::Value(kToday)})
               .toDouble()
           < kPeriodInvoices)
        ++days;
    const QDate from = kToday.addDays(-days);
    const double inPeriod = erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE DATA_LIVRO BETWEEN :1 AND :2",
                                        {data::Value(from), data::Value(kToday)})
                                .toDouble();
    const double dFrom = data::DateTime::fromQDate(from).days, dTo = data::DateTime::fromQDate(kToday).days;

    RawList raw = rawList(path, *conn);
    int listed = 0, rawFirst = 0;
    data::Query q;
    q.SQL.SetText(invoices::SqlNotaEntrada());
    auto openQuery = [&] {
        q.Close();
        q.ParamByName("CODIGO_EMPRESA").SetAsFloat(0);
        q.ParamByName("CHAVE").SetAsFloat(0);
        q.ParamByName("DATA_INICIAL").SetAsDate(from);
        q.ParamByName("DATA_FINAL").SetAsDate(kToday);
        for (const char* p : {"CANCELADA", "DENEGADA", "FECHADA"}) q.ParamByName(p).SetAsString("S");
        q.Open();
    };
    Figure rawFirstMs, rawAllMs, openMs, queryMs;
    for (int run = 0; run < kRuns + 1; ++run) {
        rawFirstMs.add(timed([&] { rawFirst = rawRun(raw, dFrom, dTo, kFirstScreen); }));
        q.Close();   // closing what the last run read is no part of opening
        openMs.add(timed(openQuery));
        rawAllMs.add(timed([&] { listed = rawRun(raw, dFrom, dTo, -1); }));
        q.Close();
        queryMs.add(timed([&] {
            openQuery();
            q.FetchMore(kFirstScreen - 1);
        }));
    }
    q.Close();

    // The screen: the period and "<Todas>" chosen, the run button, the first paint.
    int fetched = 0, painted = 0;
    auto runScreen = [&](invoices::TF_NotasEntrada& f) {
        std::set<int> rows;
        f.DBGrid1->OnDrawColumnCell = [&](ui::CellPaint& c) {
            rows.insert(c.Row);
            f.DBGrid1DrawColumnCell(c);
        };
        f.VelmarDateTimeEdit1->SetDate(from);
        f.VelmarDateTimeEdit2->SetDate(kToday);
        f.Combo_Empresa->SetKeyValue(data::Value(0.0));
        const auto t0 = Clock::now();
        f.b_executa->Click();
        const double tRun = ms(t0);
        QCoreApplication::processEvents();
        const double tLayout = ms(t0);
        f.DBGrid1->grab();
        if (getenv("BENCH_DETAIL")) std::printf("  run %.2f layout+fetch %.2f paint %.2f\n", tRun, tLayout, ms(t0));
        fetched = f.Q_Nota_Entrada.FetchedCount();
        painted = int(rows.size());
    };
    auto* form = ui::CreateForm<invoices::TF_NotasEntrada>(nullptr);
    form->resize(1180, 600);
    form->Show();
    QCoreApplication::processEvents();
    const double screenMs = best([&] { runScreen(*form); });
    form->Free();

    const double coldMs = best([&] {
        auto* f = ui::CreateForm<invoices::TF_NotasEntrada>(nullptr);
        f->resize(1180, 600);
        f->Show();
        runScreen(*f);
        f->Free();
    });

    std::printf("period %s..%s: %.0f of %d invoices, %d listed (closed, cancelled, denied)\n",
                from.toString("dd/MM/yyyy").toUtf8().constData(), kToday.toString("dd/MM/yyyy").toUtf8().constData(),
                inPeriod, kInvoices, listed);
    auto line = [](const char* what, const Figure& f) {
        std::printf("%-36s cold %8.2f ms, best warm %8.2f ms\n", what, f.cold, f.warm);
    };
    line(("raw sqlite3, first " + std::to_string(rawFirst) + " rows:").c_str(), rawFirstMs);
    line(("raw sqlite3, all " + std::to_string(listed) + " rows:").c_str(), rawAllMs);
    line("Query open (first row):", openMs);
    line(("Query open + first " + std::to_string(kFirstScreen) + " rows:").c_str(), queryMs);
    std::printf("Query open + first screen to raw first screen: warm %.2f, cold %.2f\n", queryMs.warm / rawFirstMs.warm,
                queryMs.cold / rawFirstMs.cold);
    std::printf("screen: run + first paint:           %8.2f ms (ratio to raw first screen %.2f, to raw all %.2f)\n",
                screenMs, screenMs / rawFirstMs.warm, screenMs / rawAllMs.warm);
    std::printf("screen: create, show, run, paint:  %8.2f ms\n", coldMs);
    std::printf("rows read by the list: %d of %d; rows painted: %d\n", fetched, listed, painted);
    if (!dialogs.Texts().isEmpty()) std::printf("unexpected messages: %s\n", dialogs.Texts().join(" | ").toUtf8().constData());

    sqlite3_finalize(raw.stmt);
    sqlite3_close(raw.db);
    db.ReleaseHandle();
    conn.reset();
    ui::Application::shutdown();
    return 0;
}
