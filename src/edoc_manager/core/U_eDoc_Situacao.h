#pragma once
// The blocks that write a document's situation: each commits by itself, and a failure comes
// back with the routine's prefix before the database's text.

#include "platform/data/Errors.h"
#include "platform/data/Query.h"

#include <QString>

#include <functional>
#include <initializer_list>

namespace edoc_manager::situacao {

// A failure re-raised with the prefix, a carriage return and the database's text.
[[noreturn]] inline void falha(const char* prefixo, const std::exception& e)
{
    throw platform::data::DataError(QString::fromUtf8(prefixo) + QLatin1Char('\r') + QString::fromUtf8(e.what()));
}

template <class F> void comPrefixo(const char* prefixo, F&& f)
{
    try {
        f();
    } catch (const platform::data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        falha(prefixo, e);
    }
}

// One statement, as its lines are sent, with the document's id bound under `nomeId`.
inline void bloco(const char* prefixo, std::initializer_list<const char*> linhas, const char* nomeId, double id,
                  const std::function<void(platform::data::Query&)>& outros = {})
{
    comPrefixo(prefixo, [&] {
        platform::data::Query q(QStringLiteral("Data_Base"));
        for (const char* l : linhas) q.SQL.Add(l);
        q.ParamByName(QString::fromLatin1(nomeId)).SetAsFloat(id);
        if (outros) outros(q);
        q.ExecSQL();
    });
}

// One text column of one row written as a memo; an empty text writes nothing.
inline void gravarMemo(const char* prefixo, std::initializer_list<const char*> linhas, const char* nomeTexto,
                       const QString& texto, const char* nomeId, double id)
{
    if (texto.isEmpty()) return;
    comPrefixo(prefixo, [&] {
        platform::data::Query q(QStringLiteral("Data_Base"));
        for (const char* l : linhas) q.SQL.Add(l);
        platform::data::Param& p = q.ParamByName(QString::fromLatin1(nomeTexto));
        p.SetAsString(texto);
        p.DataType = platform::data::FieldType::Memo;
        q.ParamByName(QString::fromLatin1(nomeId)).SetAsFloat(id);
        q.ExecSQL();
    });
}

// The update's lines inside the replication mode, committed; `depois` runs after it in the
// same block. The mode is switched off again on every path.
inline void comReplicacao(platform::data::Query& q, std::initializer_list<const char*> update,
                          std::initializer_list<const char*> depois)
{
    q.SQL.Add(" begin");
    q.SQL.Add("   BEGIN");
    q.SQL.Add("   norva.pkg_rpl.enable_replication_mode;");
    for (const char* l : update) q.SQL.Add(l);
    q.SQL.Add("    COMMIT;");
    q.SQL.Add("   norva.pkg_rpl.disable_replication_mode;");
    q.SQL.Add("   EXCEPTION WHEN OTHERS THEN");
    q.SQL.Add("     norva.pkg_rpl.disable_replication_mode;");
    q.SQL.Add("     RAISE;");
    q.SQL.Add("   END;");
    for (const char* l : depois) q.SQL.Add(l);
    q.SQL.Add(" end;");
}

}  // namespace edoc_manager::situacao
