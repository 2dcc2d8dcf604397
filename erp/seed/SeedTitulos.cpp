/*
 * Builds the accounts payable demo around the date it is given: settings and lookup rows first,
 * then titles made from entry notes, then loose titles, one foreign currency title and the
 * settlement of two of them. One counter, chave, numbers all the titles in that order, and at the
 * end the database sequences are restarted just above it. insereTitulo writes each title, while
 * related costs, payments and approvals are inserted right after it with the same key. Which notes
 * are paid, approved or owned by another user follows from their position in the list, so the
 * order of rows matters.
 */
#include "erp/seed/SeedTitulos.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace erp {

using platform::data::DateTime;

namespace {

// Rounds to two decimals with halves going away from zero, so 0.4074 becomes 0.41.
double centavos(double v) { return std::round(v * 100.0) / 100.0; }

// One title by column; the columns left out stay null.
void insereTitulo(Connection& conn, const std::map<std::string, Value>& colunas)
{
    // Column names and placeholders are built in one pass over the map, so they stay in step: two
    // columns A and B give "A, B" and ":1, :2". Names go into the statement as text and values are
    // bound. If a caller lists a column twice, the map keeps the first and drops the second
    // without an error.
    std::string nomes, params;
    std::vector<Value> valores;
    for (const auto& [nome, valor] : colunas) {
        nomes += (nomes.empty() ? "" : ", ") + nome;
        // The size is read before the value is added, so the first placeholder is :1.
        params += (params.empty() ? ":" : ", :") + std::to_string(valores.size() + 1);
        valores.push_back(valor);
    }
    exec(conn, "INSERT INTO NORVA_FIN.TITULO_PAGAR (" + nomes + ") VALUES (" + params + ")", valores);
}

}  // namespace

// Works on rows that must already be there: companies, currencies, employees, suppliers and entry
// notes. Many steps are updates or selects over them, and these would simply change or find
// nothing on an empty database.
void seedTitulos(Connection& conn, const QDate& hoje)
{
    // Counts backwards: dia(30) is thirty days ago and dia(-165) is 165 days ahead.
    auto dia = [&](int diasAtras) { return Value(hoje.addDays(-diasAtras)); };

    exec(conn, "UPDATE NORVA.CONFIG_NORVA SET MOEDA_NACIONAL = 1, MOEDA_ESTRANGEIRA1 = 2, APROVACAO_PAGAMENTO = 1, "
               "MASCARA_CNPJ = '99.999.999/9999-99;0;_', MASCARA_CPF = '999.999.999-99;0;_'");
    // Companies 1 to 3 work in currency 1 and company 4 in currency 3.
    exec(conn, "UPDATE NORVA_FIS.EMPRESA SET CODIGO_INDICE = CASE WHEN CODIGO_EMPRESA = 4 THEN 3 ELSE 1 END");
    exec(conn, "UPDATE NORVA_FIN.INDICE SET MASCARA = ',0.00', CIFRA = SIGLA");
    // Each entry is currency, days ago and rate. The newest rate of currency 2 is yesterday's and
    // that of currency 3 is thirty days old, so a search for today's exact date finds none.
    // Currency 1 has no rates, being the national one.
    for (const auto& [indice, desde, valor] : std::vector<std::tuple<int, int, double>>{
             {2, 400, 4.95}, {2, 30, 5.25}, {2, 1, 5.4}, {3, 400, 0.00068}, {3, 30, 0.00071}})
        exec(conn, "INSERT INTO NORVA_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (:1, :2, :3)",
             {Value(indice), dia(desde), Value(valor)});

    // DUP and TIT are the preferred species of a new title; BOL needs approval.
    const std::vector<std::tuple<int, const char*, const char*, int>> especies = {
        {1, "DUP", "DUPLICATA", 0}, {2, "TIT", "TÍTULO AVULSO", 0}, {3, "BOL", "BOLETO BANCÁRIO", 1}, {4, "REC", "RECIBO", 0}};
    for (const auto& [id, codigo, descricao, aprovacao] : especies)
        exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_TITULO (SEQUENCIAL_ESPECIE_TITULO, CODIGO_ESPECIE, DESCRICAO, NECESSITA_APROVACAO) "
                   "VALUES (:1, :2, :3, :4)",
             {Value(id), Value(codigo), Value(descricao), Value(aprovacao)});
    // The users' rights narrow step by step: all four species, then TIT and REC, then REC alone.
    // The numbers are the ids from the list above.
    const std::vector<std::pair<const char*, std::vector<int>>> permitidas = {
        {"NORVA$ADMIN", {1, 2, 3, 4}}, {"CARLOS.LIMA", {2, 4}}, {"MARIA.SOUZA", {4}}};
    for (const auto& [usuario, ids] : permitidas)
        for (int id : ids)
            exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_TITULO_USUARIO (ID_ESPECIE_TITULO, USUARIO) VALUES (:1, :2)",
                 {Value(id), Value(usuario)});
    // The administrator sees every title; Carlos only the titles he created.
    exec(conn, "UPDATE NORVA_RH.FUNCIONARIO SET VISUALIZAR_TITULO_PAGAR = CASE USERNAME WHEN 'NORVA$ADMIN' THEN 1 "
               "WHEN 'CARLOS.LIMA' THEN 0 END");

    // Company 2 is the exception: its ALTERA_TITULO_PAGAR is 0 and its future due date parameter
    // is 180, against 1 and 0 in the others.
    for (int empresa = 1; empresa <= 4; ++empresa)
        exec(conn, "INSERT INTO NORVA_FIN.PARAMETROS (CODIGO_EMPRESA, ALTERA_TITULO_PAGAR, CODIGO_EMPRESA_LOCAL_TIT_PAGAR, "
                   "DIAS_VENCIMENTO_FUTURO_PAGAR, DIAS_MINIMO_VENCIMENTO, QTDE_APROVACAO_FINANCEIRA) VALUES (:1, :2, :3, :4, 0, 1)",
             {Value(empresa), Value(empresa == 2 ? 0 : 1), Value(), Value(empresa == 2 ? 180 : 0)});
    exec(conn, "INSERT INTO NORVA_FIS.PARAMETRO_CONTABIL (NOME, VALOR_N) VALUES ('p$dias_emissao_titulo_avulso', 5)");

    // Banks 237, 341 and 1 are named further down by the suppliers' accounts, the favoured party's
    // account and the company's branch.
    for (const auto& [codigo, nome] : std::vector<std::pair<int, const char*>>{
             {1, "BANCO DO BRASIL S.A."}, {237, "BANCO BRADESCO S.A."}, {341, "ITAÚ UNIBANCO S.A."}, {756, "BANCO COOPERATIVO SICOOB"}})
        exec(conn, "INSERT INTO NORVA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (:1, :2)", {Value(codigo), Value(nome)});
    // An 11-character CGC marks a natural person, and any other length, or a null, falls to 'J'.
    // Account numbers follow the code: supplier 7 gets 100007. Everyone is made active here, so
    // the inactive and blocked suppliers have to be set afterwards.
    exec(conn, "UPDATE NORVA_MAT.FORNECEDOR SET SITUACAO = 'A', TIPO_PESSOA = CASE WHEN LENGTH(CGC) = 11 THEN 'F' ELSE 'J' END, "
               "CODIGO_BANCO = 237, CODIGO_AGENCIA = '1234', DIGITO_AGENCIA = '5', "
               "CONTA_CORRENTE = TO_CHAR(100000 + CODIGO_FORNECEDOR), DIGITO_CONTA_CORRENTE = '0'");
    exec(conn, "UPDATE NORVA_VEN.ENTIDADE SET ATIVA = 1 WHERE ATIVA IS NULL");
    // One supplier inactive, one blocked: both keep their old titles.
    const Value ultimo = scalar(conn, "SELECT MAX(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR");
    exec(conn, "UPDATE NORVA_MAT.FORNECEDOR SET SITUACAO = 'I' WHERE CODIGO_FORNECEDOR = :1", {ultimo});
    // Takes the code just below the highest one; if the codes have a gap there, no supplier is
    // blocked.
    exec(conn, "UPDATE NORVA_MAT.FORNECEDOR SET SITUACAO = 'B' WHERE CODIGO_FORNECEDOR = :1", {Value(ultimo.toDouble() - 1)});

    // A favoured party: the first supplier pays through the second one's account.
    const Value f1 = scalar(conn, "SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR");
    // The next code above f1, whatever the gap. The loose titles further down alternate between
    // these two suppliers.
    const Value f2 = scalar(conn, "SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR > :1", {f1});
    // The select pairs the two suppliers and yields one row, or none if either is missing. It is
    // needed because the account is keyed by entity ids, while f1 and f2 are supplier codes.
    exec(conn, "INSERT INTO NORVA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, ID_ENTIDADE_FAVORECIDO, "
               "CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, TIPO_PESSOA_FAVORECIDO) "
               "SELECT 1, A.ID_ENTIDADE, B.ID_ENTIDADE, 341, '0450', '1', '778899', '3', 'J' "
               "FROM NORVA_MAT.FORNECEDOR A, NORVA_MAT.FORNECEDOR B WHERE A.CODIGO_FORNECEDOR = :1 AND B.CODIGO_FORNECEDOR = :2",
         {f1, f2});

    exec(conn, "INSERT INTO NORVA_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, DESCRICAO, TIPO) VALUES (1, 'FORNECIMENTO', 'FO')");
    exec(conn, "INSERT INTO NORVA_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, DESCRICAO, TIPO) VALUES (2, 'LOCAÇÃO', 'LO')");
    // Runs 365 days, from 200 days ago to 165 ahead. Its 24000 equals twelve instalments of 2000,
    // the value of the titles of origin T that point to it.
    exec(conn, "INSERT INTO NORVA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, ID_TIPO_CONTRATO, CODIGO_FORNECEDOR, DATA_EMISSAO, "
               "DATA_VENCIMENTO, VALOR) VALUES (1, 1, 1, :1, :2, :3, 24000)",
         {f1, dia(200), dia(-165)});
    // Also 365 days long, but with no supplier.
    exec(conn, "INSERT INTO NORVA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, ID_TIPO_CONTRATO, CODIGO_FORNECEDOR, DATA_EMISSAO, "
               "DATA_VENCIMENTO, VALOR) VALUES (2, 1, 2, NULL, :1, :2, 6000)",
         {dia(100), dia(-265)});
    // This occurrence names a field to modify and is flagged to update the title; the next one has
    // neither and leaves ATUALIZA_TITULO at 0.
    exec(conn, "INSERT INTO NORVA_FIN.OCORRENCIA_PAGAR (CODIGO_OCORRENCIA, DESCRICAO, COMPLEMENTO, TIPO_COMPLEMENTO, "
               "CAMPO_MODIFICACAO, TIPO_MODIFICACAO, ATUALIZA_TITULO) VALUES (1, 'ABATIMENTO CONCEDIDO', 1, 'N', 'A', 'A', 1)");
    exec(conn, "INSERT INTO NORVA_FIN.OCORRENCIA_PAGAR (CODIGO_OCORRENCIA, DESCRICAO, COMPLEMENTO, TIPO_COMPLEMENTO, "
               "CAMPO_MODIFICACAO, TIPO_MODIFICACAO, ATUALIZA_TITULO) VALUES (2, 'CONTATO COM FORNECEDOR', 0, 'T', NULL, NULL, 0)");
    exec(conn, "INSERT INTO NORVA_FIN.AGENCIA (ID_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (1, 1, '3100')");
    // Account 1 is the one through which all the bank movements below are paid.
    exec(conn, "INSERT INTO NORVA_FIN.CONTA_CORRENTE (ID_CONTA_CORRENTE, ID_AGENCIA, NUMERO_CONTA) VALUES (1, 1, '55012-7')");
    exec(conn, "INSERT INTO NORVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, DESCRICAO, NUMERO_REFERENCIA_FRIGORIFICO, "
               "NUMERO_REFERENCIA_CLIENTE) VALUES (1, 'EXPORTAÇÃO CHILE 2025/01', 'FN-0001', 'CL-778')");
    exec(conn, "INSERT INTO NORVA_VEN.INVOICE (ID_INVOICE, ID_ORDEM_VENDA) VALUES (1, 1)");

    // Invoice titles: one per closed invoice of origin M, due 30 days after entry; a third
    // of those already due are liquidated.
    struct Nota { Value seq, empresa, fornecedor, entrada, valor, numero, empenho, objeto; };
    std::vector<Nota> notas;
    {
        // Only notes in currency 1 are taken, because their titles are written with currency 1.
        // The ordering keeps keys and the position-based choices the same from run to run.
        auto st = conn.prepare("SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, DATA_ENTRADA, VALOR_TOTAL, "
                               "NOTA_ENTRADA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO FROM NORVA_MAT.NOTA_ENTRADA "
                               "WHERE ORIGEM = 'M' AND SITUACAO = 'F' AND CODIGO_FORNECEDOR IS NOT NULL AND CODIGO_INDICE = 1 "
                               "AND VALOR_TOTAL > 0 ORDER BY SEQUENCIAL_NOTA_ENTRADA");
        st->execute();
        // At most 80 notes are kept. They are copied to memory, so the query is finished before
        // the inserts begin.
        while (st->fetch() && notas.size() < 80)
            notas.push_back({st->value(0), st->value(1), st->value(2), st->value(3), st->value(4), st->value(5), st->value(6),
                             st->value(7)});
    }
    // Three separate key counters: titles, payments and approvals. Each is raised just before its
    // row is written, so after the last insert it holds the highest key used.
    int chave = 0, pagamento = 0, aprovacao = 0;
    // Dates are handled as day numbers from here on, so adding 30 moves a date by thirty days.
    const double hojeDias = DateTime::fromQDate(hoje).days;
    for (std::size_t i = 0; i < notas.size(); ++i) {
        const Nota& n = notas[i];
        // The floor drops the time of day: an entry at 100.6 falls due on day 130.
        const double vencimento = std::floor(n.entrada.toDate().days) + 30;
        // Every third note is paid, starting with the first, whatever its due date.
        const bool liquidado = i % 3 == 0;
        // Paid on the due date, but yesterday at the latest: a title due in twenty days that is
        // marked as paid gets yesterday's date, so no payment lies in the future.
        const double baixa = std::min(vencimento, hojeDias - 1);
        // Rounded once, so the title, its cost row and its payment carry exactly the same amount.
        const double valor = centavos(n.valor.toDouble());
        ++chave;
        // A title of 1000.00 gets a fine of 20.00 (2 %) and daily interest of 0.33 (0.033 %); the
        // percentages are stored beside the amounts. Position sets the rest: note 9 is paid and
        // has status 'V', while note 4 is open, has status 'N' and was created by Carlos.
        // DATA_BAIXA stays null while the title is open.
        insereTitulo(conn, {{"SEQUENCIAL_TITULO_PAGAR", Value(chave)}, {"CODIGO_EMPRESA", n.empresa},
                            {"CODIGO_EMPRESA_LOCAL", n.empresa}, {"CODIGO_FORNECEDOR", n.fornecedor},
                            {"DATA_EMISSAO", Value(DateTime{std::floor(n.entrada.toDate().days)})},
                            {"DATA_VENCIMENTO_ORIGINAL", Value(DateTime{vencimento})}, {"DATA_VENCIMENTO", Value(DateTime{vencimento})},
                            {"VALOR", Value(valor)}, {"NUMERO_TITULO", Value(n.numero.toString() + "/1")},
                            {"SEQUENCIAL_ESPECIE_TITULO", Value(1)}, {"ORIGEM", Value("M")}, {"CODIGO_INDICE", Value(1)},
                            {"NUMERO_TITULO_BANCO", Value(".")}, {"SEQUENCIAL_NOTA_ENTRADA", n.seq},
                            {"CODIGO_EMPENHO", n.empenho}, {"CODIGO_OBJETO_CUSTO", n.objeto},
                            {"MULTA", Value(centavos(valor * 0.02))}, {"JUROS_MULTA", Value(2.0)},
                            {"MORA_DIARIA", Value(centavos(valor * 0.00033))}, {"JUROS_MORA", Value(0.033)},
                            {"DESCONTO", Value(0.0)}, {"ABATIMENTO", Value(0.0)}, {"DESPESAS", Value(0.0)},
                            {"DESCONTO_DIARIO", Value(0.0)}, {"VALOR_JUROS", Value(0.0)}, {"TAXA_BOLETO", Value(0.0)},
                            {"VALOR_PAGO", Value(liquidado ? valor : 0.0)},
                            {"DATA_BAIXA", liquidado ? Value(DateTime{baixa}) : Value()},
                            {"TIPO_DESCONTO", Value("P")}, {"MODALIDADE_PAGAMENTO", Value("00")},
                            {"SITUACAO_APROVACAO", Value(i % 4 == 1 ? "V" : i % 4 == 2 ? "A" : "N")},
                            {"USUARIO_CRIACAO", Value(i % 5 == 4 ? "CARLOS.LIMA" : "NORVA$ADMIN")},
                            {"CODIGO_USUARIO", Value(1)}, {"VALOR_FECHAMENTO_CAMBIO", Value(0.0)},
                            {"DATA_CRIACAO", Value(DateTime{std::floor(n.entrada.toDate().days)})}});
        // Notes with a commitment put their whole value on one cost row. The cost row reuses the
        // title's key as its own id, which is why its sequence is also restarted from chave at the
        // end.
        if (!n.empenho.isNull())
            exec(conn, "INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                       "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ORIGEM) VALUES (:1, :2, :3, :4, :5, 'M')",
                 {Value(chave), Value(chave), n.objeto, n.empenho, Value(valor)});
        // The bank movement goes in before the payment that refers to it. Each movement pays a
        // single title, so both rows can share the number in pagamento.
        if (liquidado) {
            ++pagamento;
            exec(conn, "INSERT INTO NORVA_FIN.MOVIMENTO_BANCARIO (ID_MOVIMENTO_BANCARIO, ID_CONTA_CORRENTE, ESPECIE, DOCUMENTO, "
                       "DATA, VALOR) VALUES (:1, 1, 'TED', :2, :3, :4)",
                 {Value(pagamento), Value("TED" + std::to_string(pagamento)), Value(DateTime{baixa}), Value(valor)});
            exec(conn, "INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                       "ID_MOVIMENTO_BANCARIO, DATA_PAGAMENTO, VALOR_BRUTO, ESTORNO) VALUES (:1, :2, :3, :4, :5, 0)",
                 {Value(pagamento), Value(chave), Value(pagamento), Value(DateTime{baixa}), Value(valor)});
        }
        // The same test that gave the title status 'V' or 'A', so each such title has its approval
        // row. The date is five days after the entry, as the due date is thirty days after it.
        if (i % 4 == 1 || i % 4 == 2)
            exec(conn, "INSERT INTO NORVA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO, "
                       "USUARIO, DATA) VALUES (:1, :2, :3, 'NORVA$ADMIN', :4)",
                 {Value(++aprovacao), Value(chave), Value(i % 4 == 1 ? "V" : "A"), Value(DateTime{vencimento - 25})});
        // Gives export invoice 1 an entry note, the first one, provided any note was found.
        if (i == 0) exec(conn, "INSERT INTO NORVA_MAT.NOTA_ENTRADA_INVOICE (SEQUENCIAL_NOTA_ENTRADA, ID_INVOICE) VALUES (:1, 1)", {n.seq});
    }

    // Loose titles of the other origins, each open and due later, overdue or liquidated.
    struct Avulso { const char* origem; int especie; int vencimento; bool liquidado; const char* situacao; double valor; };
    // The third value counts days overdue: 12 fell due twelve days ago and -20 falls due in twenty
    // days. Positions matter too, since they give the title numbers, and the rows at positions 2
    // and 6 are settled by number further down. Adding a row in front of them would shift those
    // numbers.
    const std::vector<Avulso> avulsos = {
        {"D", 2, -20, false, "N", 1850.00},  {"D", 2, 12, false, "N", 420.50},   {"D", 4, 60, true, "N", 95.00},
        {"P", 2, -45, false, "N", 12000.00}, {"P", 2, 5, false, "V", 3300.00},   {"T", 2, -10, false, "N", 2000.00},
        {"T", 2, 25, true, "A", 2000.00},    {"A", 2, 3, false, "N", 5000.00},   {"O", 2, -30, false, "N", 780.00},
        {"L", 4, -2, false, "N", 45210.77},  {"C", 4, -15, false, "N", 890.00},  {"D", 3, -8, false, "A", 650.00},
        {"D", 3, 40, false, "R", 310.00}};
    for (std::size_t i = 0; i < avulsos.size(); ++i) {
        const Avulso& a = avulsos[i];
        // The sign turns here: today minus -20 is twenty days ahead.
        const double vencimento = hojeDias - a.vencimento;
        ++chave;
        const std::string origem = a.origem;
        std::string observacao;
        // One observation longer than what most screens show at once.
        if (i == 0)
            for (int k = 0; k < 6; ++k) observacao += "Parcela " + std::to_string(k + 1) + " do contrato de manutenção das câmaras frias, "
                                                      "conforme pedido aprovado pela diretoria industrial. ";
        // Position 2 becomes "D-1002" and position 6 "T-1006". Even positions go to the first
        // supplier and odd ones to the second. Every title is issued thirty days before it falls
        // due, and a paid one is settled on its due date, which works because the two paid rows
        // are already past due. Origin T alone points to contract 1.
        insereTitulo(conn, {{"SEQUENCIAL_TITULO_PAGAR", Value(chave)}, {"CODIGO_EMPRESA", Value(1)},
                            {"CODIGO_EMPRESA_LOCAL", Value(1)}, {"CODIGO_FORNECEDOR", i % 2 ? f2 : f1},
                            {"DATA_EMISSAO", Value(DateTime{vencimento - 30})},
                            {"DATA_VENCIMENTO_ORIGINAL", Value(DateTime{vencimento})}, {"DATA_VENCIMENTO", Value(DateTime{vencimento})},
                            {"VALOR", Value(a.valor)}, {"NUMERO_TITULO", Value(origem + "-" + std::to_string(1000 + i))},
                            {"SEQUENCIAL_ESPECIE_TITULO", Value(a.especie)}, {"ORIGEM", Value(origem)},
                            {"CODIGO_INDICE", Value(1)}, {"NUMERO_TITULO_BANCO", Value(".")},
                            {"MULTA", Value(0.0)}, {"MORA_DIARIA", Value(0.0)}, {"DESCONTO", Value(0.0)},
                            {"ABATIMENTO", Value(0.0)}, {"DESPESAS", Value(0.0)}, {"DESCONTO_DIARIO", Value(0.0)},
                            {"JUROS_MULTA", Value(0.0)}, {"JUROS_MORA", Value(0.0)}, {"VALOR_JUROS", Value(0.0)},
                            {"TAXA_BOLETO", Value(0.0)}, {"VALOR_PAGO", Value(a.liquidado ? a.valor : 0.0)},
                            {"DATA_BAIXA", a.liquidado ? Value(DateTime{vencimento}) : Value()}, {"TIPO_DESCONTO", Value("P")},
                            {"MODALIDADE_PAGAMENTO", Value("00")}, {"SITUACAO_APROVACAO", Value(a.situacao)},
                            {"USUARIO_CRIACAO", Value("NORVA$ADMIN")}, {"CODIGO_USUARIO", Value(1)},
                            {"ID_CONTRATO", origem == "T" ? Value(1) : Value()},
                            {"DOCUMENTO", origem == "C" ? Value("1") : Value()},
                            {"OBSERVACAO", observacao.empty() ? Value() : Value(observacao)},
                            {"VALOR_FECHAMENTO_CAMBIO", Value(0.0)}, {"DATA_CRIACAO", Value(DateTime{vencimento - 30})}});
        // Wrapped in a string so that the text is compared and not the pointers. Any status but
        // 'N' gets a matching row, including the single 'R', dated ten days after issue.
        if (std::string(a.situacao) != "N")
            exec(conn, "INSERT INTO NORVA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO, "
                       "USUARIO, DATA) VALUES (:1, :2, :3, 'NORVA$ADMIN', :4)",
                 {Value(++aprovacao), Value(chave), Value(a.situacao), Value(DateTime{vencimento - 20})});
    }
    // An import in dollars, due in ten days.
    ++chave;
    // Currency 2 sets it apart: at yesterday's rate of 5.4 its 1000 is worth 5400 in national
    // currency. The columns not named here, such as DATA_BAIXA and OBSERVACAO, are left null.
    insereTitulo(conn, {{"SEQUENCIAL_TITULO_PAGAR", Value(chave)}, {"CODIGO_EMPRESA", Value(1)}, {"CODIGO_EMPRESA_LOCAL", Value(1)},
                        {"CODIGO_FORNECEDOR", f1}, {"DATA_EMISSAO", dia(5)}, {"DATA_VENCIMENTO_ORIGINAL", dia(-10)},
                        {"DATA_VENCIMENTO", dia(-10)}, {"VALOR", Value(1000.0)}, {"NUMERO_TITULO", Value("IMP-2000")},
                        {"SEQUENCIAL_ESPECIE_TITULO", Value(2)}, {"ORIGEM", Value("D")}, {"CODIGO_INDICE", Value(2)},
                        {"NUMERO_TITULO_BANCO", Value(".")}, {"MULTA", Value(0.0)}, {"MORA_DIARIA", Value(0.0)},
                        {"DESCONTO", Value(0.0)}, {"ABATIMENTO", Value(0.0)}, {"DESPESAS", Value(0.0)},
                        {"DESCONTO_DIARIO", Value(0.0)}, {"VALOR_JUROS", Value(0.0)}, {"TAXA_BOLETO", Value(0.0)},
                        {"VALOR_PAGO", Value(0.0)}, {"TIPO_DESCONTO", Value("P")}, {"MODALIDADE_PAGAMENTO", Value("00")},
                        {"SITUACAO_APROVACAO", Value("N")}, {"USUARIO_CRIACAO", Value("NORVA$ADMIN")},
                        {"CODIGO_USUARIO", Value(1)}, {"VALOR_FECHAMENTO_CAMBIO", Value(0.0)}, {"DATA_CRIACAO", dia(5)}});

    // Course, year, person and enrolment form one chain, each linked through id 1, so they are
    // inserted in that order.
    exec(conn, "INSERT INTO NORVA_ACAD.CURSO (ID_CURSO, CODIGO_EMPRESA, DESCRICAO) VALUES (1, 1, 'TÉCNICO EM AGROPECUÁRIA')");
    exec(conn, "INSERT INTO NORVA_ACAD.SERIE (ID_SERIE, ID_CURSO, DESCRICAO) VALUES (1, 1, '1º ANO')");
    exec(conn, "INSERT INTO NORVA_ACAD.PESSOA (ID_PESSOA, NOME) VALUES (1, 'ANA BEATRIZ CORRÊA')");
    exec(conn, "INSERT INTO NORVA_ACAD.MATRICULA (ID_MATRICULA, ID_PESSOA, ID_SERIE, ANO, SITUACAO) VALUES (1, 1, 1, 2025, 'A')");

    // Two liquidated titles paid by netting against receipts: D-1002 against a customer's
    // invoice (settlement type "CD"), T-1006 in cash.
    exec(conn, "INSERT INTO NORVA_FIN.TIPO_BAIXA (ID_TIPO_BAIXA, DESCRICAO, TIPO) VALUES (1, 'COMPENSAÇÃO DE DÉBITOS', 'CD')");
    exec(conn, "INSERT INTO NORVA_FIN.TIPO_BAIXA (ID_TIPO_BAIXA, DESCRICAO, TIPO) VALUES (2, 'DINHEIRO', 'DN')");
    // Title number and settlement type. Both titles have to be among the paid ones above, because
    // their settlement date is read for the transaction.
    const std::pair<const char*, int> compensados[] = {{"D-1002", 1}, {"T-1006", 2}};
    // All the rows of one settlement use the same id t, which is why :1 often fills several
    // columns at once.
    for (int t = 1; t <= 2; ++t) {
        const auto& [numero, tipo] = compensados[t - 1];
        // Values are copied from the title by its number. A number that matches no title inserts
        // nothing here, and the rows after it would be left without their transaction.
        exec(conn, "INSERT INTO NORVA_FIN.TRANSACAO_LIQUIDACAO (ID_TRANSACAO_LIQUIDACAO, DATA, USUARIO) "
                   "SELECT :1, DATA_BAIXA, 'NORVA$ADMIN' FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :2",
             {Value(t), Value(numero)});
        exec(conn, "INSERT INTO NORVA_FIN.TRANSACAO_TIPO_BAIXA (ID_TRANSACAO_TIPO_BAIXA, ID_TRANSACAO_LIQUIDACAO, ID_TIPO_BAIXA, VALOR) "
                   "SELECT :1, :1, :2, VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :3",
             {Value(t), Value(tipo), Value(numero)});
        exec(conn, "INSERT INTO NORVA_FIN.TRANSACAO_TITULO_PAGAR (ID_TRANSACAO_TITULO_PAGAR, ID_TRANSACAO_LIQUIDACAO, "
                   "SEQUENCIAL_TITULO_PAGAR, VALOR) SELECT :1, :1, SEQUENCIAL_TITULO_PAGAR, VALOR FROM NORVA_FIN.TITULO_PAGAR "
                   "WHERE NUMERO_TITULO = :2",
             {Value(t), Value(numero)});
        // The receipt has the same value as the title, so the two sides cancel out in full.
        exec(conn, "INSERT INTO NORVA_FIN.RECEBIMENTO_FATURA (ID_RECEBIMENTO_FATURA, ID_TRANSACAO_LIQUIDACAO, VALOR) "
                   "SELECT :1, :1, VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :2",
             {Value(t), Value(numero)});
        // Joins the payable side to the receipt, so it has to come after both. The three ids are
        // equal since each table got one row per turn.
        exec(conn, "INSERT INTO NORVA_FIN.TRANSACAO_RECEBER_PAGAR (ID_TRANSACAO_RECEBER_PAGAR, ID_TRANSACAO_TITULO_PAGAR, "
                   "ID_RECEBIMENTO_FATURA) VALUES (:1, :1, :1)",
             {Value(t)});
    }

    // Boletos must be distributed in full; two accounting histories, shown on the cost rows.
    exec(conn, "UPDATE NORVA_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = "
               "CASE WHEN CODIGO_ESPECIE = 'BOL' THEN 1 ELSE 0 END");
    exec(conn, "INSERT INTO NORVA_FIS.HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO) VALUES (1, 101, 'PAGAMENTO A FORNECEDORES')");
    exec(conn, "INSERT INTO NORVA_FIS.HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO) VALUES (2, 102, 'SERVIÇOS CONTRATADOS')");
    exec(conn, "INSERT INTO NORVA_FIS.PARAMETRO_CONTABIL (NOME, VALOR_N) VALUES ('p$_visualiza_historico_titulo_pagar', 1)");

    // The titles took their keys from chave and not from the sequence, so without a restart the
    // application would hand out used keys. With 80 notes there are 80 + 13 + 1 = 94 titles and
    // the next key is 95. seedRetencaoIva goes on from here.
    exec(conn, "DROP SEQUENCE NORVA_FIN.SQ_TITULO_PAGAR");
    exec(conn, "CREATE SEQUENCE NORVA_FIN.SQ_TITULO_PAGAR START WITH " + std::to_string(chave + 1) + " INCREMENT BY 1");
    // Cost ids are title keys of the notes with a commitment, so none is above chave and the same
    // start is free for them too, with gaps below it.
    exec(conn, "DROP SEQUENCE NORVA_FIN.SQ_CUSTO_TITULO_PAGAR");
    exec(conn, "CREATE SEQUENCE NORVA_FIN.SQ_CUSTO_TITULO_PAGAR START WITH " + std::to_string(chave + 1) + " INCREMENT BY 1");
}

}  // namespace erp
