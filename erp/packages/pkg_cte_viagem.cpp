// NORVA_FIS.PKG_CTE, the trips' side of the CT-e's bookkeeping:
//   GERAR_NOTA_ENTRADA_CARTA_FRETE(id_cte)   the entry note of the CT-e's freight letter, from its
//                                            subcontractor (a supplier of its entity), for the
//                                            letter's total; a CT-e without a letter, or a letter
//                                            that has its note already, raises ORA-20001
//   DESFATURAR_CTE(id_cte_viagem, id_cte)    undoes the invoicing of a CT-e in typing: its orders go
//                                            back to the trip without a CT-e (ID_CTE 0), the trip is
//                                            no longer invoiced, and the CT-e goes with its letter
//                                            and detail rows; a trip of 0 or null means the CT-e's
//                                            own. A CT-e not in typing, or one whose letter has an
//                                            entry note, raises ORA-20001
//   DESFATURAR_CTE_ROMANEIO(seq, id_cte)     the same on the CT-e's own trip; when the trip is left
//                                            without CT-e it is unlinked from its romaneio

#include "erp/Erp.h"

#include "platform/data/Errors.h"

namespace erp {
namespace {

using platform::data::DatabaseError;
using platform::data::RoutineCall;

Value viagemDoCte(Connection& conn, const Value& id_cte)
{
    Value v = scalar(conn, "SELECT MIN(ID_CTE_VIAGEM) FROM NORVA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE = :1", {id_cte});
    if (v.isNull()) v = scalar(conn, "SELECT ID_CTE_VIAGEM FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {id_cte});
    return v;
}

// The CT-e and what hangs on it leave the books; its orders wait on the trip for a new CT-e.
Value desfaturar(Connection& conn, const Value& viagemPedida, const Value& id_cte)
{
    const QString situacao = scalar(conn, "SELECT SITUACAO FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {id_cte}).toString();
    if (situacao.isEmpty()) DatabaseError::raise(20001, "CTe não encontrado.");
    if (situacao != QLatin1String("D"))
        DatabaseError::raise(20001, "Somente é permitido desfazer o faturamento de CTe em digitação.");
    if (scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA NE JOIN NORVA_FIS.CTE_CARTA_FRETE CF "
                     "ON CF.SEQUENCIAL_CARTA_FRETE = NE.SEQUENCIAL_CARTA_FRETE WHERE CF.ID_CTE = :1",
               {id_cte})
            .toDouble() > 0)
        DatabaseError::raise(20001, "A Carta Frete do CTe possui nota de entrada gerada.");
    const Value viagem = viagemPedida.isNull() || viagemPedida.toDouble() == 0 ? viagemDoCte(conn, id_cte) : viagemPedida;
    exec(conn, "UPDATE NORVA_FIS.CTE_VIAGEM_PEDIDO SET ID_CTE = 0 WHERE ID_CTE = :1", {id_cte});
    exec(conn, "DELETE FROM NORVA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE IN ("
               "SELECT SEQUENCIAL_CARTA_FRETE FROM NORVA_FIS.CTE_CARTA_FRETE WHERE ID_CTE = :1)",
         {id_cte});
    for (const char* tabela : {"NORVA_FIS.CTE_CARTA_FRETE", "NORVA_FIS.CTE_DOCUMENTO", "NORVA_FIS.CTE_SERVICO_COMPONENTE",
                               "NORVA_FIS.CTE_CARGA", "NORVA_FIS.CTE_VEICULO", "NORVA_FIS.CTE_MOTORISTA",
                               "NORVA_FIS.CTE_SEGURO", "NORVA_FIS.CTE_DADOS", "NORVA_FIS.CTE"})
        exec(conn, std::string("DELETE FROM ") + tabela + " WHERE ID_CTE = :1", {id_cte});
    if (!viagem.isNull()) exec(conn, "UPDATE NORVA_FIS.CTE_VIAGEM SET FATURADA = 0 WHERE ID_CTE_VIAGEM = :1", {viagem});
    return viagem;
}

void install(Connection& conn)
{
    auto& r = conn.routines();
    r.add("NORVA_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE", [](RoutineCall& c) {
        Connection& conn = c.connection;
        const Value carta = scalar(conn, "SELECT SEQUENCIAL_CARTA_FRETE FROM NORVA_FIS.CTE_CARTA_FRETE WHERE ID_CTE = :1",
                                   {c.arg(0)});
        if (carta.isNull()) DatabaseError::raise(20001, "Carta Frete do CTe não encontrada.");
        if (scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :1", {carta})
                .toDouble() > 0)
            DatabaseError::raise(20001, "A nota de entrada da Carta Frete já foi gerada.");
        exec(conn,
             "INSERT INTO NORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
             "DATA_EMISSAO, DATA_ENTRADA, SITUACAO, ORIGEM, CODIGO_FORNECEDOR, VALOR_SERVICO, VALOR_TOTAL, "
             "SEQUENCIAL_CARTA_FRETE) "
             "SELECT NORVA_MAT.SQ_NOTA_ENTRADA_CARTA_FRETE.NEXTVAL, C.CODIGO_EMPRESA, CF.NUMERO, TO_CHAR(CF.SERIE), 'CF', "
             "TRUNC(SYSDATE), TRUNC(SYSDATE), 'A', 'C', "
             "(SELECT MIN(F.CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR F WHERE F.ID_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE), "
             "NVL(CF.TOTAL_SUBCONTRATACAO, 0), NVL(CF.TOTAL_SUBCONTRATACAO, 0), CF.SEQUENCIAL_CARTA_FRETE "
             "FROM NORVA_FIS.CTE_CARTA_FRETE CF JOIN NORVA_FIS.CTE C ON C.ID_CTE = CF.ID_CTE "
             "WHERE CF.SEQUENCIAL_CARTA_FRETE = :1",
             {carta});
    });
    r.add("NORVA_FIS.PKG_CTE.DESFATURAR_CTE", [](RoutineCall& c) { desfaturar(c.connection, c.arg(0), c.arg(1)); });
    r.add("NORVA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO", [](RoutineCall& c) {
        Connection& conn = c.connection;
        const Value viagem = desfaturar(conn, Value(), c.arg(1));
        if (viagem.isNull()) return;
        const double restantes =
            scalar(conn, "SELECT COUNT(*) FROM NORVA_FIS.CTE C WHERE C.ID_CTE_VIAGEM = :1 OR C.ID_CTE IN ("
                         "SELECT VP.ID_CTE FROM NORVA_FIS.CTE_VIAGEM_PEDIDO VP WHERE VP.ID_CTE_VIAGEM = :1)",
                   {viagem})
                .toDouble();
        if (restantes == 0)
            exec(conn, "UPDATE NORVA_FIS.CTE_VIAGEM SET SEQUENCIAL_ROMANEIO = NULL WHERE ID_CTE_VIAGEM = :1", {viagem});
    });
}

const PackageRegistrar reg("NORVA_FIS.PKG_CTE (viagens)", &install);

}  // namespace
}  // namespace erp
