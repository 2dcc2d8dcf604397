/*
 * Seeds everything a boleto needs, from collection kinds, banks and accounts to the payer, the
 * e-mail text and the titles themselves. Rows go in from the referenced to the referring, so each
 * block relies on the keys written before it. A title reaches its account through its bank's row,
 * except one that names its own account. Two helpers carry the repeated work: one writes a title
 * with its link to a note, the other fills the sealed key of a homologation row inserted earlier
 * with none. The configurations sealed at the end restate the account, bank and kind values above
 * them, so the two must change together.
 */
#include "erp/seed/SeedBoletos.h"

#include "erp/seed/SeedTx2.h"

#include "platform/data/Errors.h"
#include "platform/seguranca/Segredos.h"

namespace erp {

namespace {

// Writes one approved title of the boleto customer, due on its original date. A nota of 0 makes a
// title of no note, and a pedido of 0 leaves the order null. The instalment is fixed at 1 and no
// account is set, so a caller needing something else updates the row afterwards.
void titulo(Connection& conn, int seq, int nota, int pedido, double valor, const QDate& vencimento, int banco, int especie,
            const char* numero)
{
    // Placeholders bind by number, not by occurrence: :4 appears twice and takes the one due date,
    // so seven values serve the statement.
    exec(conn,
         "INSERT INTO NORVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, "
         "PARCELA, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, VALOR, MULTA, "
         "DESCONTO, MORA_DIARIA, CODIGO_INDICE, CODIGO_BANCO, ID_ESPECIE_COBRANCA, SITUACAO_APROVACAO) "
         "VALUES (:1, 1, 1, :2, 1, :3, 12, TRUNC(SYSDATE), :4, :4, :5, 2, 0, 0.15, 1, :6, :7, 'A')",
         {Value(seq), Value(numero), Value(kBoletoCliente), Value(vencimento), Value(valor), Value(banco), Value(especie)});
    // The link row exists only for a title with a note; for a title of no note pedido is ignored.
    if (nota)
        exec(conn, "INSERT INTO NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA, "
                   "SEQUENCIAL_PEDIDO) VALUES (:1, :2, :3)",
             {Value(seq), Value(nota), pedido ? Value(pedido) : Value()});
}

// The configuration an account's boletos were homologated with, as the homologation check
// writes it (its 58 parts joined by "|"), stored sealed with the homologation secret. Without
// the module's secrets the account keeps no key: none of its boletos is taken as homologated.
void homologa(Connection& conn, int id, const char* configuracao)
{
    // The configurations carry accented text such as PAGÁVEL, so the bytes are read as UTF-8
    // before sealing; another decoding would seal a different text.
    QString selada;
    try {
        selada = platform::seguranca::Sela(QString::fromUtf8(configuracao));
    } catch (const platform::data::DataError&) {
        return;   // no scrambler key
    }
    // None of the configurations passed in holds a colon, so a colon in the result tells a sealed
    // text from a plain one. A configuration with a colon of its own would defeat this test.
    if (!selada.contains(QLatin1Char(':'))) return;   // no secret to seal with
    // The key and its version are set together, on a row that must already exist: with an unknown
    // id the update matches nothing and reports nothing here.
    exec(conn, "UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET CHAVE_BOLETO = :1, VERSAO_CHAVE_BOLETO = 1 WHERE ID_HOMOLOGACAO_BOLETO = :2",
         {Value(selada), Value(id)});
}

}  // namespace

// Expects bank 237, bank 399, city 995001, the company and its parameters, and the outgoing notes
// of the first romaneio to be there already, since it only updates or refers to them. Due dates
// count from today, while issue dates come from the database clock.
void seedBoletos(Connection& conn, const QDate& today)
{
    // Without a WHERE, this applies to every row of the configuration table.
    exec(conn, "UPDATE NORVA.CONFIG_NORVA SET IMPRIME_DUPLICATA = 'PADRAO'");
    // Documents of the manager are previewed, not sent to a printer.
    exec(conn, "UPDATE NORVA_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = 'V'");

    // The 5 days of protest come back in the sealed configuration of account 101 as the 5 after
    // "000|B"; the other portfolios have 0 in both places.
    exec(conn, "INSERT INTO NORVA_FIN.CARTEIRA (CODIGO_CARTEIRA, DESCRICAO, CARTEIRA_IMPRESSAO, ESPECIE_BOLETO, DIAS_PROTESTO, "
               "TIPO_COBRANCA) VALUES ('09', 'COBRANCA REGISTRADA BRADESCO', '09', 'DM', 5, 0)");
    exec(conn, "INSERT INTO NORVA_FIN.CARTEIRA (CODIGO_CARTEIRA, DESCRICAO, CARTEIRA_IMPRESSAO, ESPECIE_BOLETO, DIAS_PROTESTO, "
               "TIPO_COBRANCA) VALUES ('RG', 'COBRANCA REGISTRADA CAIXA', 'RG', 'DM', 0, 0)");
    exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
               "PERCENTUAL_MORA_DIARIA, NAO_EMITE_BOLETO_FATURAMENTO, COBRANCA_REGISTRADA) "
               "VALUES (1, 'BOLETO BRADESCO', 'CO', '09', 2, 0.2, 0, 1)");
    exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
               "PERCENTUAL_MORA_DIARIA, NAO_EMITE_BOLETO_FATURAMENTO, COBRANCA_REGISTRADA) "
               "VALUES (2, 'BOLETO CAIXA', 'CO', 'RG', 2, 0.2, 0, 1)");
    // This kind has no portfolio, and no title or homologation row below uses it.
    exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA) "
               "VALUES (3, 'DUPLICATA', 'CA', NULL, 0)");

    // Bradesco (the layout most banks share) and CAIXA (a layout of its own).
    exec(conn, "INSERT INTO NORVA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (104, 'CAIXA ECONOMICA FEDERAL')");
    // Bank 237 is not inserted here, unlike 104 just above, so its row has to come from an earlier
    // seed.
    exec(conn, "INSERT INTO NORVA_FIN.AGENCIA (ID_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA) VALUES (101, 237, '3381', '2')");
    exec(conn, "INSERT INTO NORVA_FIN.AGENCIA (ID_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA) VALUES (102, 104, '1234', NULL)");
    exec(conn, "UPDATE NORVA_FIN.AGENCIA SET NOME = 'AGENCIA CENTRO' WHERE ID_AGENCIA IN (101, 102)");
    // The other tables refer to an account by SEQUENCIAL_CONTA_CORRENTE, kept equal to its id
    // here. The beneficiary 12345 with digit 6 appears in the configuration as "123456|12345|6",
    // joined first and then apart, and the range as "1000|999999".
    exec(conn, "INSERT INTO NORVA_FIN.CONTA_CORRENTE (ID_CONTA_CORRENTE, ID_AGENCIA, NUMERO_CONTA, SEQUENCIAL_CONTA_CORRENTE, "
               "CODIGO_EMPRESA, DIGITO, NOME, ID_TIPO_CONTA, IMPRIME_ENDERECO_CEDENTE, ACEITE_COBRANCA, CODIGO_CEDENTE, "
               "DIGITO_CEDENTE, NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, LINHA_DIGITAVEL_RECIB_PAGADOR, UTILIZA_COBREBEMX, TIPO_REMESSA) "
               "VALUES (101, 101, '0012345', 101, 1, '6', NULL, 'CC', 0, 'N', '12345', '6', 1000, 999999, 1, 0, 'SM')");
    // The end of this range has fifteen digits, beyond a 32-bit integer, so code that reads the
    // column needs a wider type. The beneficiary has no digit, which leaves its part of the
    // configuration empty.
    exec(conn, "INSERT INTO NORVA_FIN.CONTA_CORRENTE (ID_CONTA_CORRENTE, ID_AGENCIA, NUMERO_CONTA, SEQUENCIAL_CONTA_CORRENTE, "
               "CODIGO_EMPRESA, DIGITO, NOME, ID_TIPO_CONTA, IMPRIME_ENDERECO_CEDENTE, ACEITE_COBRANCA, CODIGO_CEDENTE, "
               "DIGITO_CEDENTE, NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, LINHA_DIGITAVEL_RECIB_PAGADOR, UTILIZA_COBREBEMX, TIPO_REMESSA) "
               "VALUES (102, 102, '0000789', 102, 1, '0', NULL, 'CC', 0, 'N', '654321', NULL, 1, 999999999999999, 0, 0, 'SM')");
    // The titles of this bank carry no account, so this row is what leads them to account 101. The
    // place of payment and the note are repeated word for word in the first configuration; the
    // marks in angle brackets are stored unfilled in both.
    exec(conn, "UPDATE NORVA_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = 101, NUMERO_DOCUMENTO_BOLETO = 'N', "
               "LOCAL_PAGAMENTO = 'PAGÁVEL PREFERENCIALMENTE NA REDE BRADESCO OU BRADESCO EXPRESSO', "
               "OBSERVACAO_BOLETO = 'Após o vencimento cobrar multa de <percentual multa>% (R$ <valor multa>) e mora de R$ "
               "<valor mora diaria> ao dia. Referente à NF <numero nota>, cliente <codigo cliente>. Protesto em <data protesto>.' "
               "WHERE CODIGO_BANCO = 237");
    // No note is set for this bank, and the second configuration has an empty part where the first
    // has the text.
    exec(conn, "UPDATE NORVA_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = 102, NUMERO_DOCUMENTO_BOLETO = 'N', "
               "LOCAL_PAGAMENTO = 'PREFERENCIALMENTE NAS CASAS LOTÉRICAS ATÉ O VALOR LIMITE' WHERE CODIGO_BANCO = 104");
    // The row ties a kind to an account and starts without a key; homologa finds it later by its
    // id, the last value.
    exec(conn, "INSERT INTO NORVA_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, VERSAO_PATCH, "
               "HOMOLOGADO, CHAVE_BOLETO, ID_HOMOLOGACAO_BOLETO) VALUES (1, 101, '1.0', 1, NULL, 1)");
    exec(conn, "INSERT INTO NORVA_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, VERSAO_PATCH, "
               "HOMOLOGADO, CHAVE_BOLETO, ID_HOMOLOGACAO_BOLETO) VALUES (2, 102, '1.0', 1, NULL, 2)");

    // The payer, its financial address, and the boleto e-mail of company 1.
    // The customer's own entity, apart from the notes' recipient, keeps the financial address.
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE) "
               "VALUES (995101, 995101, 'MERCADO BOA VISTA LTDA', '61585865000151', 'J')");
    // The customer and the e-mail address below both hang on entity 995101, so the entity has to
    // be inserted before them.
    exec(conn, "INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, ID_CIDADE, ID_ENTIDADE, ENDERECO, NUMERO, "
               "BAIRRO, CEP, TIPO_PESSOA) VALUES (:1, 'MERCADO BOA VISTA LTDA', '61585865000151', 'SP', 995001, 995101, "
               "'RUA BARAO DE JAGUARA', '1200', 'CENTRO', '13010000', 'J')",
         {Value(kBoletoCliente)});
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
               "VALUES (995101, 995101, 'FI', 'financeiro@mercadoboavista.com.br')");
    // Process 1 may exist already; then the row is kept with its own sender, and a second insert
    // is avoided.
    exec(conn, "INSERT INTO NORVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
               "SELECT 1, 'FINANCEIRO', 'cobranca@norva.com.br' FROM DUAL WHERE NOT EXISTS "
               "(SELECT 1 FROM NORVA.PROCESSO_NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = 1)");
    // The text belongs to process 1, ensured just above, and its marks in angle brackets are
    // stored as they stand.
    exec(conn, "INSERT INTO NORVA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) VALUES (995001, 1, "
               "'Boleto da NF <TITULO_NUMERO_NOTA> - <EMPRESA_RAZAO_SOCIAL>', 'Prezado <CLIENTE_RAZAO_SOCIAL>, segue o boleto "
               "da nota <TITULO_NUMERO_NOTA> com vencimento em <TITULO_DATA_VENCIMENTO>: <LISTA_ANEXO>.')");
    // Points company 1 at the text just inserted. It is an update, so the company's parameter row
    // must exist.
    exec(conn, "UPDATE NORVA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1, ID_AUTO_TEXTO = 995001 WHERE CODIGO_EMPRESA = 1");
    exec(conn, "UPDATE NORVA_FIS.EMPRESA SET EMAIL_FINANCEIRO = 'cobranca@norva.com.br' WHERE CODIGO_EMPRESA = 1");

    // One title, by Bradesco, of each outgoing note of romaneio 501.
    int seq = 900001;
    // The fixed order gives the same note the same title number on each run: the first gets
    // 900001, the next 900002. That run has to stay clear of the kBoletoTitulo constants used
    // below.
    auto st = conn.prepare("SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA FROM NORVA_MAT.NOTA_SAIDA NS "
                           "JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
                           "WHERE N.SEQUENCIAL_ROMANEIO = 1 ORDER BY NS.SEQUENCIAL_NOTA_SAIDA");
    st->execute();
    // The notes are read into memory first because the loop below updates NOTA_SAIDA, the table
    // this query reads.
    std::vector<std::pair<int, QString>> notas;
    while (st->fetch()) notas.emplace_back(int(st->value(0).toDouble()), st->value(1).toString());
    // Releases the query before the loop issues its own statements on the same connection.
    st.reset();
    for (const auto& [nota, numero] : notas) {
        // The note moves to the boleto customer so that it and its title name the same payer.
        exec(conn, "UPDATE NORVA_MAT.NOTA_SAIDA SET SITUACAO = 'I', ID_ESPECIE_COBRANCA = 1, CODIGO_CLIENTE = :1 "
                   "WHERE SEQUENCIAL_NOTA_SAIDA = :2",
             {Value(kBoletoCliente), Value(nota)});
        // Note 123 would get title "123/1", of 1500 whatever the note's own total, with no order.
        // The UTF-8 bytes are a temporary that lives only until this call ends, so the pointer
        // must not be kept.
        titulo(conn, seq++, nota, 0, 1500, today.addDays(28), 237, 1, (numero + QStringLiteral("/1")).toUtf8().constData());
    }

    // Romaneio 503: one note in typing whose two titles go one to each bank. Its order keeps
    // the band of the hand-made orders (the bulk seed's keys step over it).
    constexpr int kBoletoPedido = 9601;
    // The key is 3 and the number people see is 503; the fiscal note below refers to the key.
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) "
               "VALUES (3, 503, 1, SYSDATE)");
    // Creates the fiscal note under this id. The updates of the note and of its payment further
    // down select by that id, so they must come after it.
    seedTx2VendaSimples(conn, kBoletoNota);
    // The outgoing note's key is derived from the fiscal note's id. Its number is the same id less
    // 985000, which the titles and the bill spell out as 10901; that agrees only while kBoletoNota
    // is 995901, giving the key 1695901.
    const int saida = 700000 + kBoletoNota;
    // The two notes refer to each other: this side is written before the outgoing note exists, and
    // the insert below completes the pair through ID_NOTA_FISCAL.
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 3, SEQUENCIAL_NOTA_SAIDA = :1 WHERE ID_NOTA_FISCAL = :2",
         {Value(saida), Value(kBoletoNota)});
    // The order number is written out as 9601 in the statement while the key comes from
    // kBoletoPedido, so a change to one needs the other.
    exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_FATURAMENTO, "
               "ID_ESPECIE_COBRANCA, CODIGO_REPRESENTANTE) VALUES (:1, 9601, 1, :2, TRUNC(SYSDATE), 1, 12)",
         {Value(kBoletoPedido), Value(kBoletoCliente)});
    // The total of 240 is the sum of the two titles of 120 below. :5 fills both order columns, so
    // the order and the invoiced order are the same.
    exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, DATA_EMISSAO, "
               "CODIGO_CLIENTE, VALOR_TOTAL, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, SEQUENCIAL_PEDIDO_FATURADO, REENTREGA, "
               "ID_ESPECIE_COBRANCA) VALUES (:1, 1, :2, '1', 'NFE', TRUNC(SYSDATE), :3, 240, 'I', :4, :5, :5, 0, 1)",
         {Value(saida), Value(kBoletoNota - 985000), Value(kBoletoCliente), Value(kBoletoNota), Value(kBoletoPedido)});
    titulo(conn, kBoletoTitulo237, saida, kBoletoPedido, 120, today.addDays(30), 237, 1, "10901/1");
    // Bank 104 takes kind 2 here although the note and the order both carry kind 1: the title's
    // own bank and kind set it apart.
    titulo(conn, kBoletoTitulo104, saida, kBoletoPedido, 120, today.addDays(60), 104, 2, "10901/2");
    // titulo always writes instalment 1, and the "/2" in the number does not change that.
    exec(conn, "UPDATE NORVA_FIN.TITULO_RECEBER SET PARCELA = 2 WHERE SEQUENCIAL_TITULO_RECEBER = :1", {Value(kBoletoTitulo104)});
    // Invoiced with boletos: the note carries its bill and both instalments, and is paid by
    // bank slip (15), not in cash.
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL_PAGAMENTO SET TIPO_PAGAMENTO = 15 WHERE ID_NOTA_FISCAL = :1", {Value(kBoletoNota)});
    // No column list, so the values follow the table's column order; a column added to the table
    // breaks this insert and the next one.
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_FATURA VALUES (:1, '10901', 240, 0, 240)", {Value(kBoletoNota)});
    // The pairs are instalment and days to the due date. They repeat the 30 and 60 days and the
    // 120 of the two titles above and must stay equal to them.
    for (const auto& [parcela, dias] : {std::pair{1, 30}, std::pair{2, 60}})
        exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_DUPLICATA VALUES (:1, :2, :3, 120)",
             {Value(kBoletoNota), Value(parcela), Value(today.addDays(dias))});

    // HSBC's unregistered collection (CNR, its own layout, the beneficiary's address from the
    // company) and Banestes (its own layout): one title each, of no note. Bank 399 is one of
    // the payment banks already.
    exec(conn, "INSERT INTO NORVA_FIN.CARTEIRA (CODIGO_CARTEIRA, DESCRICAO, CARTEIRA_IMPRESSAO, ESPECIE_BOLETO, DIAS_PROTESTO, "
               "TIPO_COBRANCA) VALUES ('CN', 'COBRANCA NAO REGISTRADA HSBC', NULL, 'DM', 0, 0)");
    exec(conn, "INSERT INTO NORVA_FIN.CARTEIRA (CODIGO_CARTEIRA, DESCRICAO, CARTEIRA_IMPRESSAO, ESPECIE_BOLETO, DIAS_PROTESTO, "
               "TIPO_COBRANCA) VALUES ('11', 'COBRANCA REGISTRADA BANESTES', '11', 'DM', 0, 0)");
    // The only kind here marked as not registered.
    exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
               "PERCENTUAL_MORA_DIARIA, NAO_EMITE_BOLETO_FATURAMENTO, COBRANCA_REGISTRADA) "
               "VALUES (4, 'BOLETO HSBC CNR', 'CO', 'CN', 2, 0.2, 0, 0)");
    exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
               "PERCENTUAL_MORA_DIARIA, NAO_EMITE_BOLETO_FATURAMENTO, COBRANCA_REGISTRADA) "
               "VALUES (5, 'BOLETO BANESTES', 'CO', '11', 2, 0.2, 0, 1)");
    exec(conn, "INSERT INTO NORVA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (21, 'BANESTES S.A.')");
    exec(conn, "INSERT INTO NORVA_FIN.AGENCIA (ID_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, NOME) "
               "VALUES (103, 399, '0123', NULL, 'AGENCIA CENTRO')");
    // Agency 104 belongs to bank 21, not to bank 104, whose agency is 102; ids and bank codes
    // share numbers by coincidence.
    exec(conn, "INSERT INTO NORVA_FIN.AGENCIA (ID_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, NOME) "
               "VALUES (104, 21, '0145', NULL, 'AGENCIA CENTRO')");
    exec(conn, "INSERT INTO NORVA_FIN.CONTA_CORRENTE (ID_CONTA_CORRENTE, ID_AGENCIA, NUMERO_CONTA, SEQUENCIAL_CONTA_CORRENTE, "
               "CODIGO_EMPRESA, DIGITO, NOME, ID_TIPO_CONTA, IMPRIME_ENDERECO_CEDENTE, ACEITE_COBRANCA, CODIGO_CEDENTE, "
               "DIGITO_CEDENTE, NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, LINHA_DIGITAVEL_RECIB_PAGADOR, UTILIZA_COBREBEMX, TIPO_REMESSA) "
               "VALUES (103, 103, '0456789', 103, 1, '1', NULL, 'CC', 0, 'N', '1234567', NULL, 5000, 9999999999999, 0, 0, 'SM')");
    // Account and beneficiary have the same number and digit, so the fourth configuration shows
    // "1234567|8" for each, besides the joined "12345678".
    exec(conn, "INSERT INTO NORVA_FIN.CONTA_CORRENTE (ID_CONTA_CORRENTE, ID_AGENCIA, NUMERO_CONTA, SEQUENCIAL_CONTA_CORRENTE, "
               "CODIGO_EMPRESA, DIGITO, NOME, ID_TIPO_CONTA, IMPRIME_ENDERECO_CEDENTE, ACEITE_COBRANCA, CODIGO_CEDENTE, "
               "DIGITO_CEDENTE, NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, LINHA_DIGITAVEL_RECIB_PAGADOR, UTILIZA_COBREBEMX, TIPO_REMESSA) "
               "VALUES (104, 104, '1234567', 104, 1, '8', NULL, 'CC', 0, 'N', '1234567', '8', 2000, 99999999, 1, 0, 'SM')");
    // Makes account 103 the one for this bank's titles that name none. No place of payment is set,
    // and the matching part is empty in the configurations of both accounts of this bank.
    exec(conn, "UPDATE NORVA_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = 103, NUMERO_DOCUMENTO_BOLETO = 'N' WHERE CODIGO_BANCO = 399");
    exec(conn, "UPDATE NORVA_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = 104, NUMERO_DOCUMENTO_BOLETO = 'N', "
               "LOCAL_PAGAMENTO = 'PAGÁVEL PREFERENCIALMENTE NA REDE BANESTES' WHERE CODIGO_BANCO = 21");
    // From here the homologation id no longer equals the kind: id 3 is kind 4, id 4 is kind 5 and
    // id 5 is kind 6. homologa takes the homologation id.
    exec(conn, "INSERT INTO NORVA_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, VERSAO_PATCH, "
               "HOMOLOGADO, CHAVE_BOLETO, ID_HOMOLOGACAO_BOLETO) VALUES (4, 103, '1.0', 1, NULL, 3)");
    exec(conn, "INSERT INTO NORVA_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, VERSAO_PATCH, "
               "HOMOLOGADO, CHAVE_BOLETO, ID_HOMOLOGACAO_BOLETO) VALUES (5, 104, '1.0', 1, NULL, 4)");
    // The two zeros mean no note and no order, so no link row is written.
    titulo(conn, kBoletoTitulo399, 0, 0, 310.4, today.addDays(45), 399, 4, "20401/1");
    titulo(conn, kBoletoTitulo021, 0, 0, 98.75, today.addDays(20), 21, 5, "20402/1");

    // HSBC's registered collection (CSB): the title carries its own account, whose nosso
    // número starts at the bank's range 12345 and whose account number has two digits.
    exec(conn, "INSERT INTO NORVA_FIN.CARTEIRA (CODIGO_CARTEIRA, DESCRICAO, CARTEIRA_IMPRESSAO, ESPECIE_BOLETO, DIAS_PROTESTO, "
               "TIPO_COBRANCA) VALUES ('CS', 'COBRANCA REGISTRADA HSBC', NULL, 'DM', 0, 0)");
    exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
               "PERCENTUAL_MORA_DIARIA, NAO_EMITE_BOLETO_FATURAMENTO, COBRANCA_REGISTRADA) "
               "VALUES (6, 'BOLETO HSBC CSB', 'CO', 'CS', 2, 0.2, 0, 1)");
    // Shares agency 103 with account 103. The range runs from 1234500001 to 1234599999, that is
    // 12345 followed by 00001 to 99999, leaving 99,999 numbers.
    exec(conn, "INSERT INTO NORVA_FIN.CONTA_CORRENTE (ID_CONTA_CORRENTE, ID_AGENCIA, NUMERO_CONTA, SEQUENCIAL_CONTA_CORRENTE, "
               "CODIGO_EMPRESA, DIGITO, NOME, ID_TIPO_CONTA, IMPRIME_ENDERECO_CEDENTE, ACEITE_COBRANCA, CODIGO_CEDENTE, "
               "DIGITO_CEDENTE, NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, LINHA_DIGITAVEL_RECIB_PAGADOR, UTILIZA_COBREBEMX, TIPO_REMESSA) "
               "VALUES (105, 103, '34567', 105, 1, '89', NULL, 'CC', 0, 'N', '3456789', NULL, 1234500001, 1234599999, 0, 0, 'SM')");
    exec(conn, "INSERT INTO NORVA_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, VERSAO_PATCH, "
               "HOMOLOGADO, CHAVE_BOLETO, ID_HOMOLOGACAO_BOLETO) VALUES (6, 105, '1.0', 1, NULL, 5)");
    titulo(conn, kBoletoTitulo399Registrado, 0, 0, 452.9, today.addDays(40), 399, 6, "20403/1");
    // The bank's row leads to account 103, which is homologated with kind 4. This title is of kind
    // 6, so it has to name account 105 itself, and titulo has no parameter for that.
    exec(conn, "UPDATE NORVA_FIN.TITULO_RECEBER SET SEQUENCIAL_CONTA_CORRENTE = 105 WHERE SEQUENCIAL_TITULO_RECEBER = :1",
         {Value(kBoletoTitulo399Registrado)});

    // One-off notes' collection parameters: each account's own beneficiary code, so that a
    // boleto of either kind of note shows the configuration the account was homologated with.
    exec(conn, "INSERT INTO NORVA_FIN.PARAMETROS_COBRANCA (SEQUENCIAL_CONTA_CORRENTE, CODIGO_CEDENTE, DIGITO_CEDENTE) "
               "SELECT SEQUENCIAL_CONTA_CORRENTE, CODIGO_CEDENTE, DIGITO_CEDENTE FROM NORVA_FIN.CONTA_CORRENTE "
               "WHERE SEQUENCIAL_CONTA_CORRENTE BETWEEN 101 AND 105");
    // Each account homologated as configured above (with the company's address of the seed).
    homologa(conn, 1,
             "N||79002000 Campo Grande MS||0||0,2|PAGÁVEL PREFERENCIALMENTE NA REDE BRADESCO OU BRADESCO EXPRESSO|09|09|DM||0|"
             "AVENIDA DAS INDUSTRIAS, 1500 DISTRITO INDUSTRIAL|||||N|123456|12345|6|||101|0012345|6|CC|2|4|1|0|000|B|5||1||12345|6||0|"
             "Após o vencimento cobrar multa de <percentual multa>% (R$ <valor multa>) e mora de R$ <valor mora diaria> ao dia. "
             "Referente à NF <numero nota>, cliente <codigo cliente>. Protesto em <data protesto>.||||3381|2|||||0|1000|999999|||");
    // "RG|RG|DM" comes from the portfolio, "102|0000789|0|CC" from the account and the last
    // numbers from its range. Empty parts keep their bars, since a dropped bar would shift every
    // part after it.
    homologa(conn, 2,
             "N||79002000 Campo Grande MS||0||0,2|PREFERENCIALMENTE NAS CASAS LOTÉRICAS ATÉ O VALOR LIMITE|RG|RG|DM||0|"
             "AVENIDA DAS INDUSTRIAS, 1500 DISTRITO INDUSTRIAL|||||N|654321|654321||||102|0000789|0|CC|2|4|1|0|000|B|0||0||654321|||0|"
             "||||1234||||||0|1|999999999999999|||");
    // Kind 4 on account 103. The portfolio has no printed code, hence "CN||DM", and the 0 after
    // "CC|2|4" goes with the unregistered collection, where the other four configurations have 1.
    homologa(conn, 3,
             "N||79002000 Campo Grande MS||0||0,2||CN||DM||0|AVENIDA DAS INDUSTRIAS, 1500 DISTRITO INDUSTRIAL|||||N|1234567|1234567||||"
             "103|0456789|1|CC|2|4|0|0|000|B|0||0||1234567|||0|||||0123||||||0|5000|9999999999999|||");
    // Kind 5 on account 104. The 1 after "B|0||" matches the account's
    // LINHA_DIGITAVEL_RECIB_PAGADOR, which is 0 for accounts 102, 103 and 105.
    homologa(conn, 4,
             "N||79002000 Campo Grande MS||0||0,2|PAGÁVEL PREFERENCIALMENTE NA REDE BANESTES|11|11|DM||0|"
             "AVENIDA DAS INDUSTRIAS, 1500 DISTRITO INDUSTRIAL|||||N|12345678|1234567|8|||104|1234567|8|CC|2|4|1|0|000|B|0||1||1234567|8|"
             "|0|||||0145||||||0|2000|99999999|||");
    // Kind 6 on account 105. The account's two-digit check stays a part of its own in "34567|89",
    // while the beneficiary 3456789 has no digit and so appears twice unchanged.
    homologa(conn, 5,
             "N||79002000 Campo Grande MS||0||0,2||CS||DM||0|AVENIDA DAS INDUSTRIAS, 1500 DISTRITO INDUSTRIAL|||||N|3456789|3456789||||"
             "105|34567|89|CC|2|4|1|0|000|B|0||0||3456789|||0|||||0123||||||0|1234500001|1234599999|||");
}

}  // namespace erp
