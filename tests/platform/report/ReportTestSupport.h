#pragma once
// Helpers of the report tests: a small in-memory database and reading PDFs back with
// poppler's tools.

#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/report/PageModel.h"

#include <QString>

#include <memory>
#include <vector>

namespace report_test {

// An in-memory SQLite database with the items table most report tests print:
// ITENS(GRUPO, CODIGO, NOME, VALOR, OBS, FOTO).
class ReportDb {
public:
    ReportDb();
    ~ReportDb();
    platform::data::Database& db() { return *db_; }
    void exec(const QString& sql, const std::vector<platform::data::Value>& values = {});
    void addItem(const QString& group, int code, const QString& name, double value, const QString& obs = {},
                 const QByteArray& photo = {});
    // n items in groups of groupSize: "G1", "G2"...; names "Item 001"...; values 1.5 * code.
    void addItems(int n, int groupSize);
    std::unique_ptr<platform::data::Query> query(const QString& sql);

private:
    std::unique_ptr<platform::data::Connection> conn_;
    std::unique_ptr<platform::data::Database> db_;
};

// All text items of a document, page by page.
std::vector<QStringList> pageTexts(const platform::report::Document& doc);
// The text items of one page whose text equals text.
std::vector<const platform::report::TextItem*> findText(const platform::report::Page& page, const QString& text);

// The text of a PDF as pdftotext gives it (layout kept); empty when the tool fails.
QString pdfText(const QString& path, bool layout = true);
// The number of pages pdfinfo reports; -1 when it fails.
int pdfPageCount(const QString& path);
// pdfinfo's "Page size" line, e.g. "595.276 x 841.89 pts (A4)".
QString pdfPageSize(const QString& path);

}  // namespace report_test
