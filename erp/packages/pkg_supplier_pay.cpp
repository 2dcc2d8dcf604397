// NORVA_VEN.PKG_SUPPLIER_PAY: the card pre-authorisation service as the database reaches it.
// Each routine takes the note (p_id_nota_fiscal) and acts on the pre-authorisation of its
// order (PEDIDO.SUPPLIER_CODIGO_TRANSACAO), recording the call in SUPPLIER_PAY_HISTORICO:
//   REVALIDARPREAUTORIZACAO  the pre-authorisation still holds (R)
//   ENVIARFATURAMENTO        the invoicing sent (F), once per note
//   SOLICITARBOLETOS         the boletos asked for an invoiced note (B), once per note
//   CANCELARFATURAMENTO      the invoicing cancelled (C), the note's SUPPLIER_PAY_DATA_CANCELADA
// The order's SUPPLIER_SITUACAO stands for the service's side: 'E' an expired
// pre-authorisation, 'B' boletos refused, 'X' the service out of reach. Nothing here commits.

#include "erp/Erp.h"

#include "platform/data/Errors.h"

#include <cmath>

namespace erp {
namespace {

using platform::data::DataError;
using platform::data::RoutineCall;
using platform::data::Value;

struct Transacao {
    double pedido = 0;
    QString codigo, situacao;
};

Transacao transacao(Connection& conn, const Value& nota)
{
    auto st = conn.prepare(
        "SELECT PE.SEQUENCIAL_PEDIDO, PE.SUPPLIER_CODIGO_TRANSACAO, PE.SUPPLIER_SITUACAO FROM NORVA_NFE.NOTA_FISCAL NF "
        "JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA_SAIDA "
        "JOIN NORVA_VEN.PEDIDO PE ON PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO WHERE NF.ID_NOTA_FISCAL = :1");
    st->bind(0, nota);
    st->execute();
    Transacao t;
    if (st->fetch()) {
        t.pedido = st->value(0).toDouble();
        t.codigo = st->value(1).toString().trimmed();
        t.situacao = st->value(2).toString().trimmed();
    }
    if (t.codigo.isEmpty())
        throw DataError("ORA-20001: Nota fiscal " + std::to_string(std::llround(nota.toDouble())) +
                        " sem transação de pré-autorização no Supplier Pay");
    if (t.situacao == QLatin1String("X"))
        throw DataError(std::string("ORA-20009: Supplier Pay indisponível no momento, tente novamente mais tarde"));
    return t;
}

bool registrado(Connection& conn, const Value& nota, const char* operacao)
{
    return scalar(conn, "SELECT COUNT(*) FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO WHERE ID_NOTA_FISCAL = :1 AND OPERACAO = :2",
                  {nota, Value(operacao)})
               .toInt64() > 0;
}

void registra(Connection& conn, const Value& nota, const Transacao& t, const char* operacao)
{
    exec(conn,
         "INSERT INTO NORVA_VEN.SUPPLIER_PAY_HISTORICO (ID_SUPPLIER_PAY_HISTORICO, ID_NOTA_FISCAL, SUPPLIER_CODIGO_TRANSACAO, "
         "OPERACAO, DATA) VALUES (NORVA_VEN.SQ_SUPPLIER_PAY_HISTORICO.NEXTVAL, :1, :2, :3, SYSDATE)",
         {nota, Value(t.codigo), Value(operacao)});
}

void install(Connection& conn)
{
    conn.routines().add("NORVA_VEN.PKG_SUPPLIER_PAY.REVALIDARPREAUTORIZACAO", [](RoutineCall& c) {
        const Transacao t = transacao(c.connection, c.arg(0));
        if (t.situacao == QLatin1String("E"))
            throw DataError("ORA-20002: Pré-autorização " + t.codigo.toStdString() + " expirada no Supplier Pay");
        registra(c.connection, c.arg(0), t, "R");
    });
    conn.routines().add("NORVA_VEN.PKG_SUPPLIER_PAY.ENVIARFATURAMENTO", [](RoutineCall& c) {
        const Transacao t = transacao(c.connection, c.arg(0));
        if (registrado(c.connection, c.arg(0), "F")) return;
        registra(c.connection, c.arg(0), t, "F");
    });
    conn.routines().add("NORVA_VEN.PKG_SUPPLIER_PAY.SOLICITARBOLETOS", [](RoutineCall& c) {
        const Transacao t = transacao(c.connection, c.arg(0));
        if (!registrado(c.connection, c.arg(0), "F"))
            throw DataError(std::string("ORA-20003: Faturamento da nota ainda não enviado ao Supplier Pay"));
        if (t.situacao == QLatin1String("B"))
            throw DataError("ORA-20004: Supplier Pay recusou os boletos da transação " + t.codigo.toStdString());
        if (registrado(c.connection, c.arg(0), "B")) return;
        registra(c.connection, c.arg(0), t, "B");
    });
    conn.routines().add("NORVA_VEN.PKG_SUPPLIER_PAY.CANCELARFATURAMENTO", [](RoutineCall& c) {
        const Transacao t = transacao(c.connection, c.arg(0));
        registra(c.connection, c.arg(0), t, "C");
        exec(c.connection, "UPDATE NORVA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_DATA_CANCELADA = SYSDATE WHERE ID_NOTA_FISCAL = :1",
             {c.arg(0)});
    });
}

const PackageRegistrar reg("NORVA_VEN.PKG_SUPPLIER_PAY", &install);

}  // namespace
}  // namespace erp
