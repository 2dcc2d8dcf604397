/*
 * Calls a stored procedure or function through an anonymous PL/SQL block built from the parameter
 * list. ExecProc checks the names, builds and prepares the text, binds in the statement's own
 * parameter order, executes, and copies results back into the same Param objects. Arguments are
 * passed by position, so AddParam must be called in the order of the procedure's signature.
 */
#include "StoredProc.h"

#include "Database.h"
#include "Errors.h"

#include <QRegularExpression>

namespace platform::data {

StoredProc::StoredProc(QString databaseName) : DatabaseName(std::move(databaseName)) {}

Param& StoredProc::AddParam(const QString& name, ParamType type, FieldType dataType) {
    // The reference points into a vector, so a later AddParam can invalidate it.
    Param& p = params_.Add(name);
    p.Type = type;
    p.DataType = dataType;
    return p;
}

void StoredProc::ExecProc() {
    // Names go into the call text, so they must be plain identifiers.
    static const QRegularExpression ident(R"(^[A-Za-z_][A-Za-z0-9_$#]*$)");
    static const QRegularExpression qualified(R"(^[A-Za-z_][A-Za-z0-9_$#]*(\.[A-Za-z_][A-Za-z0-9_$#]*){0,2}$)");
    if (!qualified.match(StoredProcName).hasMatch())
        throw DataError(QString("%1: Invalid stored procedure name '%2'").arg(Name, StoredProcName));
    Database* db = db_ ? db_ : Database::find(DatabaseName);
    if (!db) throw DataError(QString("%1: Database '%2' not found").arg(Name, DatabaseName));

    QStringList args;
    QString result;
    for (Param& p : params_) {
        if (!ident.match(p.Name()).hasMatch())
            throw DataError(QString("%1: Invalid parameter name '%2'").arg(Name, p.Name()));
        // A Result may stand anywhere in the list: with Result r and inputs a and b the text for F
        // is BEGIN :r := F(:a, :b); END;
        if (p.Type == ParamType::Result) result = ':' + p.Name() + " := ";
        else args << ':' + p.Name();
    }
    const QString text = QString("BEGIN %1%2(%3); END;").arg(result, StoredProcName, args.join(", "));
    db->beforeWrite();
    auto st = db->connection().prepare(text.toStdString());
    const auto& names = st->parameters();
    for (std::size_t i = 0; i < names.size(); ++i) {
        Param& p = params_.ParamByName(QString::fromStdString(names[i]));
        if (!p.Bound() && (p.Type == ParamType::Input || p.Type == ParamType::InputOutput))
            throw DataError(QString("%1: No value for parameter '%2'").arg(Name, p.Name()));
        st->bind(i, p.value());
    }
    st->execute();
    for (std::size_t i = 0; i < names.size(); ++i) {
        Param& p = params_.ParamByName(QString::fromStdString(names[i]));
        // Inputs keep the value the caller set.
        if (p.Type != ParamType::Input) p.setValue(st->outValue(i));
    }
}

}  // namespace platform::data
