/*
 * Writes one service invoice of 1500 for a fixed customer, as an outgoing note and a fiscal note
 * sharing the same id, with one service item and its receivable titles. The customer's and
 * company's registration data are set first. That part can be repeated, so several notes may be
 * seeded, each with an id of its own.
 */
#include "erp/seed/SeedNFSe.h"

namespace erp {

// Item and title keys are id * 10 plus a counter, so close ids limit parcelas: with id 5, an 11th
// title would get 61, the first title of id 6. With parcelas at 0 the loop does not run and the
// note has no titles.
void seedNFSe(Connection& conn, int id, int numero, const char* situacao, int parcelas)
{
    const int tomador = 995001;
    // The NOT EXISTS keeps later calls from inserting the same e-mail again.
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
               "SELECT 997001, :1, 'FA', 'fiscal@mercadoboavista.com.br' FROM DUAL WHERE NOT EXISTS "
               "(SELECT 1 FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE_EMAIL = 997001)",
         {Value(tomador)});
    // NVL gives the company a city only when it has none.
    exec(conn, "UPDATE NORVA_FIS.EMPRESA SET INSCRICAO_MUNICIPAL = '3344556', ID_CIDADE = NVL(ID_CIDADE, 995001) "
               "WHERE CODIGO_EMPRESA = 1");
    exec(conn, "UPDATE NORVA_VEN.ENTIDADE SET INSCRICAO_MUNICIPAL = '778899' WHERE ID_ENTIDADE = :1", {Value(tomador)});
    exec(conn,
         "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, DATA_EMISSAO, "
         "CODIGO_CLIENTE, VALOR_TOTAL, ID_NOTA_FISCAL, OBSERVACOES_CORPO) VALUES (:1, 1, :2, 'A1', 'NFS', "
         "TO_DATE('10/12/2026 10:00:00', 'dd/mm/yyyy hh24:mi:ss'), :3, 1500, :1, 'Servico prestado em dezembro')",
         {Value(id), Value(numero), Value(tomador)});
    exec(conn,
         "INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, TIPO_DOCUMENTO, MODELO, ESPECIE, SERIE, "
         "NUMERO_DOCUMENTO, DATA_EMISSAO, DATA_SAIDA_ENTRADA, ID_ENTIDADE_DEST, NOME_DEST, VALOR_TOTAL, SITUACAO, "
         "FORMA_EMISSAO, EMITENTE, SEQUENCIAL_NOTA_SAIDA, USUARIO_CRIACAO, DATA_CRIACAO) "
         "VALUES (:1, 1, 1, '99', 'NFS', 'A1', :2, TO_DATE('10/12/2026 10:00:00', 'dd/mm/yyyy hh24:mi:ss'), "
         "TO_DATE('10/12/2026 10:00:00', 'dd/mm/yyyy hh24:mi:ss'), :3, (SELECT NOME FROM NORVA_VEN.ENTIDADE "
         "WHERE ID_ENTIDADE = :3), 1500, :4, 1, 0, :1, 'NORVA', TO_DATE('10/12/2026 09:00:00', 'dd/mm/yyyy hh24:mi:ss'))",
         {Value(id), Value(numero), Value(tomador), Value(situacao)});
    // 3 units at 500 make the 1500 that both note headers carry; the three amounts have to change
    // together.
    exec(conn,
         "INSERT INTO NORVA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
         "NUMERO_ITEM, DESCRICAO, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ALIQUOTA_ISS, CODIGO_ATIVIDADE, "
         "CODIGO_TRIBUTACAO_MUNICIPIO, BASE_CALCULO, ALIQUOTA_PIS, ALIQUOTA_COFINS, ALIQUOTA_CSLL, ALIQUOTA_IR, ALIQUOTA_INSS) "
         "VALUES (:1, :2, :2, 1, 'Frete e armazenagem refrigerada', 3, 500, 1500, 2, '1601', '160101', 1500, 0.65, 3, 1, 1.5, 0)",
         {Value(id * 10 + 1), Value(id)});
    // Titles fall due every 30 days from 10/12/2026: the first on 09/01/2027, the second on
    // 08/02/2027. Three instalments are worth 500 each, numbered like "numero/1".
    for (int p = 1; p <= parcelas; ++p) {
        const int titulo = id * 10 + p;
        exec(conn,
             "INSERT INTO NORVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
             "NUMERO_TITULO, PARCELA, CODIGO_CLIENTE, DATA_EMISSAO, DATA_VENCIMENTO, VALOR) VALUES (:1, 1, 1, :2, :3, :4, "
             "TO_DATE('10/12/2026', 'dd/mm/yyyy'), TO_DATE('10/12/2026', 'dd/mm/yyyy') + 30 * :3, :5)",
             {Value(titulo), Value(QString::number(numero) + "/" + QString::number(p)), Value(p), Value(tomador),
              Value(1500.0 / parcelas)});
        exec(conn, "INSERT INTO NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
                   "VALUES (:1, :2)",
             {Value(titulo), Value(id)});
        // The note itself holds just the first title; the others are reached through
        // RELACIONAMENTO_TITULO_RECEBER.
        if (p == 1)
            exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_TITULO_RECEBER = :1 WHERE ID_NOTA_FISCAL = :2",
                 {Value(titulo), Value(id)});
    }
}

}  // namespace erp
