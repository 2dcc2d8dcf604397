#pragma once
// A fresh ERP database with the integration console pointing at the fakes on loopback, and
// the network settings the module reads (time-outs kept generous unless a test shortens them).

#include "support/ErpFixture.h"

#include <QString>

namespace testsupport {

class IntegracaoFixture : public ErpFixture {
protected:
    IntegracaoFixture()
    {
        qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", "20000");
        qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE_CONEXAO", "10000");
    }
    ~IntegracaoFixture() override
    {
        qunsetenv("NORVA_INTEGRACAO_TEMPO_LIMITE");
        qunsetenv("NORVA_INTEGRACAO_TEMPO_LIMITE_CONEXAO");
    }

    void api(double id, const QString& nome, const QString& url, const QString& usuario = {}, const QString& senha = {})
    {
        exec("INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) VALUES (:1, :2, :3, :4, :5)",
             {id, nome, url.isEmpty() ? platform::data::Value() : platform::data::Value(url), usuario, senha});
    }
    void recurso(double id, double idApi, const QString& nome, const QString& servico)
    {
        exec("INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) "
             "VALUES (:1, :2, :3, :4)",
             {id, idApi, nome, servico});
    }
    std::int64_t linhasLog() { return scalar("SELECT COUNT(*) FROM NORVA_MAT.INTEGRACAO_LOG").toInt64(); }
    // A column of the log row with that id (the sequence numbers them from 1).
    QString logTexto(const std::string& coluna, int id)
    {
        return scalar("SELECT " + coluna + " FROM NORVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = :1", {id}).toString();
    }
};

}  // namespace testsupport

// Readable failures for Qt's strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
