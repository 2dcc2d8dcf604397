/*
 * Gives the report tests a database to print from, searches over the texts of generated pages, and
 * PDF contents read through pdfinfo and pdftotext. ReportDb owns the SQLite connection and lends
 * its handle to a Database, through which its statements and queries pass. The PDF readers share
 * run, which turns a failed tool into an empty text, so callers see a failure as an empty result
 * or -1, not as an exception.
 */
#include "ReportTestSupport.h"

#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include <QProcess>
#include <QRegularExpression>

namespace report_test {

using platform::data::Value;

// A ":memory:" database lasts only as long as its connection, so conn_ is kept for the object's
// whole life.
ReportDb::ReportDb() : conn_(platform::data::sqlite::open(":memory:")) {
    db_ = std::make_unique<platform::data::Database>(QStringLiteral("Data_Base"));
    db_->AdoptHandle(conn_.get());
    exec(QStringLiteral("create table itens (grupo varchar2(10), codigo integer, nome varchar2(40), valor real, "
                        "obs varchar2(4000), foto blob)"));
}

// Data sets are closed while the handle still works, and the handle is given back before conn_
// closes it.
ReportDb::~ReportDb() {
    db_->CloseDataSets();
    db_->ReleaseHandle();
}

void ReportDb::exec(const QString& sql, const std::vector<Value>& values) { db_->Execute(sql, values); }

void ReportDb::addItem(const QString& group, int code, const QString& name, double value, const QString& obs,
                       const QByteArray& photo) {
    // An empty photo is stored as NULL, not as a blob of zero length.
    exec(QStringLiteral("insert into itens (grupo, codigo, nome, valor, obs, foto) "
                        "values (:grupo, :codigo, :nome, :valor, :obs, :foto)"),
         {Value(group), Value(code), Value(name), Value(value), Value(obs),
          photo.isEmpty() ? Value() : Value(platform::data::Blob{photo})});
}

// Integer division forms the groups: with groupSize 35, item 35 gives 34 / 35 + 1 = G1 and item 36
// gives G2. groupSize must not be zero.
void ReportDb::addItems(int n, int groupSize) {
    db_->StartTransaction();
    for (int i = 1; i <= n; ++i)
        addItem(QStringLiteral("G%1").arg((i - 1) / groupSize + 1), i, QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')),
                1.5 * i);
    db_->Commit();
}

// The query comes back open and belongs to the caller, but works on db_, so it should go before
// the ReportDb does.
std::unique_ptr<platform::data::Query> ReportDb::query(const QString& sql) {
    auto q = std::make_unique<platform::data::Query>();
    q->SetDatabase(db_.get());
    q->SQL.Add(sql);
    q->Open();
    return q;
}

std::vector<QStringList> pageTexts(const platform::report::Document& doc) {
    std::vector<QStringList> out;
    for (const auto& p : doc.pages) out.push_back(p.texts());
    return out;
}

// The pointers lead into page.items and hold only while the page lives and its items are not
// changed.
std::vector<const platform::report::TextItem*> findText(const platform::report::Page& page, const QString& text) {
    std::vector<const platform::report::TextItem*> out;
    for (const auto& item : page.items)
        if (const auto* t = std::get_if<platform::report::TextItem>(&item); t && t->text() == text) out.push_back(t);
    return out;
}

namespace {
// A tool that is not installed, runs over 30 seconds, crashes or exits with an error gives the
// same empty result.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString infoField(const QString& path, const QString& name) {
    const QString out = run(QStringLiteral("pdfinfo"), {path});
    QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(name), QRegularExpression::MultilineOption);
    auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}
}  // namespace

QString pdfText(const QString& path, bool layout) {
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    // The "-" sends the text to standard output, where run reads it.
    args << path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

int pdfPageCount(const QString& path) {
    bool ok = false;
    int n = infoField(path, QStringLiteral("Pages")).toInt(&ok);
    return ok ? n : -1;
}

QString pdfPageSize(const QString& path) { return infoField(path, QStringLiteral("Page size")); }

}  // namespace report_test
