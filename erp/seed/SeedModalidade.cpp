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
    // The payment forms the database-list banks offer.
    struct Forma {
        int banco;
        const char* codigo;
        const char* descricao;
    };
    const Forma formas[] = {
        {41, "01", "Crédito em Conta Corrente"}, {41, "03", "DOC"}, {41, "05", "Crédito em Conta Poupança"},
        {41, "10", "Ordem de Pagamento"}, {41, "11", "Pagamento de Contas e Tributos com Código de Barras"},
        {41, "16", "Tributo - DARF Normal"}, {41, "17", "Tributo - GPS"}, {41, "18", "Tributo - DARF Simples"},
        {41, "20", "Pagamento com Autenticação"}, {41, "30", "Liquidação de Títulos do Próprio Banco"},
        {41, "31", "Pagamento de Títulos de Outros Bancos"}, {41, "41", "TED - Outra Titularidade"},
        {41, "43", "TED - Mesma Titularidade"}, {41, "45", "Transferências via PIX"},
        {422, "CC", "Crédito em Conta"}, {422, "DOC", "DOC"}, {422, "TED", "TED"}, {422, "CHQ", "Cheque Administrativo"},
        {422, "CAB", "Liquidação de Títulos Safra"}, {422, "COB", "Liquidação de Títulos de Outros Bancos"},
        {637, "01", "Crédito em Conta Corrente"}, {637, "03", "DOC"}, {637, "11", "Pagamento de Contas e Tributos com Código de Barras"},
        {637, "16", "Tributo - DARF Normal"}, {637, "17", "Tributo - GPS"}, {637, "30", "Liquidação de Títulos do Próprio Banco"},
        {637, "31", "Pagamento de Títulos de Outros Bancos"}, {637, "41", "TED - Outra Titularidade"},
        {637, "45", "PIX Transferência"}, {637, "47", "PIX QR-CODE"},
        {756, "01", "Crédito em Conta Corrente"}, {756, "03", "DOC"}, {756, "11", "Pagamento de Contas e Tributos com Código de Barras"},
        {756, "16", "Tributo - DARF Normal"}, {756, "17", "Tributo - GPS"}, {756, "30", "Liquidação de Títulos do Próprio Banco"},
        {756, "31", "Pagamento de Títulos de Outros Bancos"}, {756, "41", "TED - Outra Titularidade"},
    };
    for (const Forma& f : formas)
        exec(conn, "INSERT INTO NORVA_FIN.MODALIDADE_PAGTO_BANCO (CODIGO_BANCO, MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE) "
                   "VALUES (:1, :2, :3)",
             {Value(f.banco), Value(f.codigo), Value(f.descricao)});
    exec(conn, "UPDATE NORVA_MAT.FORNECEDOR SET TIPO_CONTA = '1'");
    exec(conn, "UPDATE NORVA_FIN.CONTA_CORRENTE_ENTIDADE SET ATIVA = 1");
    exec(conn, "UPDATE NORVA.CONFIG_NORVA SET VALIDAR_CNPJ_CPF = 1");
    exec(conn, "INSERT INTO NORVA_RH.PARAMETRO_PAGAMENTO_INSS (ID_PARAMETRO_PAGAMENTO_INSS, CODIGO_PAGAMENTO, DESCRICAO) "
               "VALUES (1, '2100', 'Empresas em Geral CNPJ')");
}

}  // namespace erp
