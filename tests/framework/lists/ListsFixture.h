#pragma once
// A fresh ERP database with a handful of suppliers, and scripted dialogs for the forms.

#include "support/ErpFixture.h"

#include "platform/ui/ScriptedDialogs.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace liststest {

class ListsFixture : public testsupport::ErpFixture {
protected:
    void SetUp() override
    {
        const char* rows[][3] = {
            {"1", "ALFA LTDA", "SP"},
            {"2", "BETA COMERCIO", "MG"},
            {"3", "D'AVILA & FILHOS", "SP"},
            {"4", "GAMA ALFA", "RJ"},
            {"5", "DELTA ALIMENTOS", "PR"},
        };
        for (const auto& r : rows)
            exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF) VALUES (:1, :2, :3)",
                 {platform::data::Value(QString(r[0]).toDouble()), platform::data::Value(QString(r[1])),
                  platform::data::Value(QString(r[2]))});
    }

    // The values of one column, row by row from the first.
    static QStringList column(platform::data::DataSet& ds, const QString& field)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(field).AsString();
        return out;
    }

    static constexpr const char* kFornecedores =
        "SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF FROM NORVA_MAT.FORNECEDOR";

    platform::ui::ScriptedDialogs dialogs;
    platform::ui::DialogsScope scope{dialogs};
};

}  // namespace liststest
