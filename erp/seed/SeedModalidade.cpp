/*
 * Adds banks, switches on their electronic payment files, lists the payment forms of four of them
 * and describes where the fields of three bar-code types stand. The fixed tables in the code are
 * written row by row, with each position row pointing to its type in TIPO_CODBAR. The closing
 * updates then change suppliers, entity accounts and the configuration as they stand at that
 * moment, so data seeded later is not touched.
 */
#include "erp/seed/SeedModalidade.h"

#include <utility>
#include <vector>

namespace erp {

// The inserts do not look for rows already there, so a second run would insert the same codes
// again.
void seedModalidade(Connection& conn)
{
    // Banks 756, 237, 1 and 341 are used further down but not inserted here.
    for (const auto& [codigo, nome] : std::vector<std::pair<int, const char*>>{
             {33, "BANCO SANTANDER (BRASIL) S.A."}, {41, "BANCO DO ESTADO DO RIO GRANDE DO SUL S.A."}, {356, "BANCO REAL S.A."},
             {399, "HSBC BANK BRASIL S.A."}, {409, "UNIBANCO S.A."}, {422, "BANCO SAFRA S.A."}, {637, "BANCO SOFISA S.A."},
             {745, "BANCO CITIBANK S.A."}})
        exec(conn, "INSERT INTO NORVA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (:1, :2)", {Value(codigo), Value(nome)});
    // There is no WHERE, so this reaches the banks just inserted as well as the earlier ones; it
    // has to stay after the insert.
    exec(conn, "UPDATE NORVA_FIN.BANCO SET LEIAUTE_PAGFOR = 'CNAB 240', REMESSA_PAGAMENTO_ELETRONICO = 'S', RETORNO_PAGAMENTO_ELETRONICO = 'S'");
    // The payment forms the database-list banks offer.
    struct Forma {
        int banco;
        // Kept as text: "01" would lose its zero as a number, and bank 422 uses letters.
        const char* codigo;
        const char* descricao;
    };
    // A code has meaning only together with its bank: "01" is listed separately for 41, 637 and
    // 756.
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
    // The bar-code types of the issuing banks and where their fields stand: Bradesco's and
    // Banco do Brasil's defaults, and an Itau type that is not its bank's default.
    exec(conn, "INSERT INTO NORVA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) VALUES "
               "(1, 237, 'Bradesco - Cobrança', 1), (2, 1, 'Banco do Brasil - Convênio 7', 1), (3, 341, 'Itaú - Carteira 109', 0)");
    // One slice of a bar code or typed line. posicao counts from 1, so a slice ends at posicao +
    // tamanho - 1: the amount at 10 with size 10 covers 10 to 19. Note the column names: tipo goes
    // to ID_TIPO_CODBAR, while leiaute goes to TIPO, 0 for the bar code and 1 for the typed line.
    struct Posicao {
        int tipo;
        int ordem;
        const char* descricao;
        const char* campo;
        int posicao, tamanho, leiaute;
    };
    // A field cut by a check digit takes several rows, joined by ordem. Type 1's wallet is 24-25
    // in the bar code but 9 and 11 in the typed line, with the check digit at 10 between them. Its
    // bank number, 26-36 in the bar code, becomes 12-20 and 22-23, so the sizes 9 + 2 still add up
    // to 11.
    const Posicao posicoes[] = {
        {1, 1, "Banco", "CODIGO_BANCO", 1, 3, 0},          {1, 2, "Moeda", "MOEDA", 4, 1, 0},
        {1, 3, "Dígito Código Barra", "DIGITO_CODIGO_BARRA", 5, 1, 0}, {1, 4, "Fator Vencimento", "FATOR_VENCIMENTO", 6, 4, 0},
        {1, 5, "Valor Documento", "VALOR_DOCUMENTO", 10, 10, 0}, {1, 6, "Carteira", "CARTEIRA", 24, 2, 0},
        {1, 7, "Nosso Número", "NOSSO_NUMERO", 26, 11, 0},
        // In the typed line the wallet and the bank's number cross the fields' check digits.
        {1, 1, "Banco", "CODIGO_BANCO", 1, 3, 1},          {1, 2, "Moeda", "MOEDA", 4, 1, 1},
        {1, 3, "Dígito Código Barra", "DIGITO_CODIGO_BARRA", 33, 1, 1}, {1, 4, "Fator Vencimento", "FATOR_VENCIMENTO", 34, 4, 1},
        {1, 5, "Valor Documento", "VALOR_DOCUMENTO", 38, 10, 1}, {1, 6, "Carteira", "CARTEIRA", 9, 1, 1},
        {1, 7, "Carteira", "CARTEIRA", 11, 1, 1},          {1, 8, "Nosso Número", "NOSSO_NUMERO", 12, 9, 1},
        {1, 9, "Nosso Número", "NOSSO_NUMERO", 22, 2, 1},
        {2, 1, "Banco", "CODIGO_BANCO", 1, 3, 0},          {2, 2, "Valor Documento", "VALOR_DOCUMENTO", 10, 10, 0},
        {2, 3, "Nosso Número", "NOSSO_NUMERO", 26, 17, 0}, {2, 4, "Carteira", "CARTEIRA", 43, 2, 0},
        {3, 1, "Carteira", "CARTEIRA", 20, 3, 0},          {3, 2, "Nosso Número", "NOSSO_NUMERO", 23, 8, 0},
    };
    // The key runs on across types and layouts, whereas ordem starts again at 1 for each pair of
    // them.
    int sequencial = 1;
    for (const Posicao& p : posicoes)
        exec(conn, "INSERT INTO NORVA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, ORDEM, DESCRICAO, NOME_CAMPO, "
                   "POSICAO, TAMANHO, TIPO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8)",
             {Value(sequencial++), Value(p.tipo), Value(p.ordem), Value(p.descricao), Value(p.campo), Value(p.posicao), Value(p.tamanho),
              Value(p.leiaute)});
    // This update and the next have no WHERE: suppliers and accounts inserted afterwards keep
    // their own values.
    exec(conn, "UPDATE NORVA_MAT.FORNECEDOR SET TIPO_CONTA = '1'");
    exec(conn, "UPDATE NORVA_FIN.CONTA_CORRENTE_ENTIDADE SET ATIVA = 1");
    exec(conn, "UPDATE NORVA.CONFIG_NORVA SET VALIDAR_CNPJ_CPF = 1");
    exec(conn, "INSERT INTO NORVA_RH.PARAMETRO_PAGAMENTO_INSS (ID_PARAMETRO_PAGAMENTO_INSS, CODIGO, DESCRICAO) "
               "VALUES (1, 2100, 'Empresas em Geral CNPJ'), (2, 2208, 'Empresas em Geral CEI')");
}

}  // namespace erp
