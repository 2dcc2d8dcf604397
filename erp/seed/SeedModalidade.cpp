#include "erp/seed/SeedModalidade.h"

#include <utility>
#include <vector>

namespace erp {

void seedModalidade(Connection& conn)
{
    for (const auto& [codigo, nome] : std::vector<std::pair<int, const char*>>{
             {33, "BANCO SANTANDER (BRASIL) S.A."}, {41, "BANCO DO ESTADO DO RIO GRANDE DO SUL S.A."}, {356, "BANCO REAL S.A."},
             {399, "HSBC BANK BRASIL S.A."}, {409, "UNIBANCO S.A."}, {422, "BANCO SAFRA S.A."}, {637, "BANCO SOFISA S.A."},
             {745, "BANCO CITIBANK S.A."}})
        exec(conn, "INSERT INTO NORVA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (:1, :2)", {Value(codigo), Value(nome)});
    exec(conn, "UPDATE NORVA_FIN.BANCO SET LEIAUTE_PAGFOR = 'CNAB 240'");
    exec(conn, "UPDATE NORVA_MAT.FORNECEDOR SET TIPO_CONTA = '1'");
    exec(conn, "UPDATE NORVA_FIN.CONTA_CORRENTE_ENTIDADE SET ATIVA = 1");
    exec(conn, "UPDATE NORVA.CONFIG_NORVA SET VALIDAR_CNPJ_CPF = 1");
    exec(conn, "INSERT INTO NORVA_RH.PARAMETRO_PAGAMENTO_INSS (ID_PARAMETRO_PAGAMENTO_INSS, CODIGO_PAGAMENTO, DESCRICAO) "
               "VALUES (1, '2100', 'Empresas em Geral CNPJ')");
}

}  // namespace erp
