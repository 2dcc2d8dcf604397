// The session hand-over table and the server clock.

#include "framework/U_NORVA.h"

#include "platform/data/Query.h"

namespace U_NORVA {

using platform::data::Query;
using platform::data::Value;

QString LeParametrosSessao()
{
    struct Row {
        Value name, c_value, n_value;
    };
    std::vector<Row> rows;
    QString text;

    Query q;
    q.SQL.Add("select * from norva.norva_session where name like '*BDE*%' order by n_value");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const Row r{q.FieldByName("NAME").value(), q.FieldByName("C_VALUE").value(), q.FieldByName("N_VALUE").value()};
        QString name = r.name.toString();
        name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        text += name + '=' + r.c_value.toString() + "\r\n";
        rows.push_back(r);
    }
    q.Close();

    // Only the rows read here go: a row published after the read, or one this session
    // cannot see, is left alone.
    q.SQL.Clear();
    q.SQL.Add("delete norva.norva_session");
    q.SQL.Add(" where name = :name");
    q.SQL.Add("   and (c_value = :c_value or (c_value is null and :c_value is null))");
    q.SQL.Add("   and (n_value = :n_value or (n_value is null and :n_value is null))");
    for (const Row& r : rows) {
        q.ParamByName("name").setValue(r.name);
        q.ParamByName("c_value").setValue(r.c_value);
        q.ParamByName("n_value").setValue(r.n_value);
        q.ExecSQL();
    }
    return text;
}

QDateTime RetornaDataServidor()
{
    Query q;
    q.SQL.Add("SELECT SYSDATE \"Data\" FROM DUAL");
    q.Open();
    return q.FieldByName("Data").AsDateTime();
}

}  // namespace U_NORVA
