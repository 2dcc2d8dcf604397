/*
 * Seeds what is needed to export expedition files and print receipts for one customer. File
 * layouts come first, each with the same list of fields, then the e-mail text and the customer who
 * is assigned one of the layouts. Two notes of that customer share a romaneio: a simple one for
 * the export and one of 27 items for the receipt. Each is linked to an order and an outgoing note
 * through derived keys, so changing a key rule affects several statements. The receipt note also
 * gets receivable titles, and its order gets slaughter records.
 */
#include "erp/seed/SeedExpedicao.h"

#include "erp/seed/SeedTx2.h"

namespace erp {

namespace {

// Adds the header row of a layout. Its fields are stored separately by campos(), which finds the
// layout by the same id.
void layout(Connection& conn, int id, const char* descricao, int ativo, int expedicao, const char* formato)
{
    exec(conn, "INSERT INTO NORVA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, FORMATO) "
               "VALUES (:1, :2, :3, :4, :5)",
         {Value(id), Value(descricao), Value(ativo), Value(expedicao), Value(formato)});
}

// One column of a layout: the catalogue field it takes, its caption and the mask that shapes the
// value.
struct Campo {
    const char* campo;
    const char* descricao;
    const char* formato;
};

// The fields every seeded layout has: a fixed text holding each separator, a number with
// leading zeros, a date and a time, texts cut or padded to their width (the description is
// longer than its width and holds each separator), numbers with a decimal comma and point,
// an empty weight, a filler.
const Campo kCampos[] = {
    {"TEXTO_FIXO", "Texto Fixo Registro", "NF;01|A,B"},
    {"NUMERO_NOTA", "Numero Nota", "000000000"},
    {"DATA_EMISSAO", "Data Emissao", "yyyymmdd"},
    {"DATA_HORA_EMISSAO", "Hora Emissao", "HH24:MI"},
    {"CODIGO_PRODUTO", "Codigo Produto", "XXXXXXXX"},
    {"DESCRICAO_PRODUTO", "Descricao Produto", "XXXXXXXXXXXXXXXXXXXX"},
    {"QUANTIDADE", "Quantidade", "99990,000"},
    {"VALOR_TOTAL", "Valor Total", "9999990.00"},
    {"PESO_LIQUIDO", "Peso Liquido", "9999"},
    {"ZEROS", "Zeros Reservado", "0000"},
    {"UNIDADE_MEDIDA", "Unidade", "XXX"},
};

// Gives a layout the whole field list. The order runs 10, 20, 30 and so on, leaving gaps where a
// field can be slipped in. seq is passed by reference because the field keys must be unique across
// layouts, so each call continues where the last one stopped.
void campos(Connection& conn, int layoutId, int& seq)
{
    int ordem = 1;
    for (const Campo& c : kCampos)
        exec(conn, "INSERT INTO NORVA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, CAMPO, "
                   "DESCRICAO, FORMATO, ORDEM) VALUES (:1, :2, :3, :4, :5, :6)",
             {Value(seq++), Value(layoutId), Value(c.campo), Value(c.descricao), Value(c.formato), Value(ordem++ * 10)});
}

}  // namespace

// today only sets the due dates of the receivable titles; other dates are either fixed or taken
// from the database clock.
void seedExpedicao(Connection& conn, const QDate& today)
{
    // The catalogue: every column of the data view, and one the view does not have.
    for (const char* campo : {"NUMERO_NOTA", "SERIE_NOTA", "CHAVE_ACESSO", "DATA_EMISSAO", "DATA_HORA_EMISSAO", "CNPJ_CPF_DEST",
                              "NOME_DEST", "NUMERO_PEDIDO", "NUMERO_ITEM", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO",
                              "UNIDADE_MEDIDA", "QUANTIDADE", "PESO_LIQUIDO", "VALOR_UNITARIO", "VALOR_TOTAL", "TEXTO_FIXO",
                              "ZEROS", "LOTE_PRODUCAO"})
        exec(conn, "INSERT INTO NORVA_VEN.EXP_EXPEDICAO_CAMPOS (CAMPO, DESCRICAO) VALUES (:1, :1)", {Value(campo)});

    // These six layouts are active, meant for expedition, and each has a format letter of its own.
    layout(conn, kLayoutVirgula, "EXPEDICAO TEXTO VIRGULA", 1, 1, "T");
    layout(conn, kLayoutPontoVirgula, "EXPEDICAO TEXTO PONTO E VIRGULA", 1, 1, "P");
    layout(conn, kLayoutFixo, "EXPEDICAO TEXTO POSICIONAL", 1, 1, "F");
    layout(conn, kLayoutBarra, "EXPEDICAO TEXTO BARRA", 1, 1, "I");
    layout(conn, kLayoutJson, "EXPEDICAO JSON", 1, 1, "J");
    layout(conn, kLayoutCsv, "EXPEDICAO CSV", 1, 1, "E");
    // This layout and the next are the ones to be left out of a choice of active expedition
    // layouts: this one is inactive, the next is not for expedition.
    layout(conn, kLayoutInativo, "EXPEDICAO ANTIGA", 0, 1, "P");
    layout(conn, kLayoutRecepcao, "RECEPCAO DE MERCADORIA", 1, 0, "P");
    // X is a format letter that no other layout here uses.
    layout(conn, kLayoutDesconhecido, "EXPEDICAO XML", 1, 1, "X");
    layout(conn, kLayoutCampoAusente, "EXPEDICAO COM LOTE", 1, 1, "P");
    int seq = 1;
    // Relies on the layout constants being consecutive integers, from kLayoutVirgula to
    // kLayoutCampoAusente. A layout numbered outside that range would get no fields, and a gap
    // inside it would get fields without a layout.
    for (int id = kLayoutVirgula; id <= kLayoutCampoAusente; ++id) campos(conn, id, seq);
    // Order 5 puts this field ahead of the common ones, which start at 10. Its key continues the
    // sequence left by the loop.
    exec(conn, "INSERT INTO NORVA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, CAMPO, "
               "DESCRICAO, FORMATO, ORDEM) VALUES (:1, :2, 'LOTE_PRODUCAO', 'Lote', 'XXXXXXXXXX', 5)",
         {Value(seq++), Value(kLayoutCampoAusente)});

    // The expedition e-mail of company 1.
    exec(conn, "INSERT INTO NORVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
               "VALUES (7, 'FATURAMENTO - ARQUIVO EXPEDICAO', 'expedicao@norva.com.br')");
    // Belongs to process 7 inserted above, and the parameter below points at its key. The
    // placeholder is in capitals in the subject and in small letters in the message, so both
    // spellings occur.
    exec(conn, "INSERT INTO NORVA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) VALUES (995701, 7, "
               "'Arquivo de expedição do pedido <NUMERO_PEDIDO>', 'Segue o arquivo de expedição do pedido <numero_pedido>.')");
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 995701 WHERE CODIGO_EMPRESA = 1");

    // The customer of entity 995004 asks for the semicolon layout, at two invoice addresses.
    exec(conn, "INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, ID_CIDADE, ID_ENTIDADE, "
               "ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, ID_LAYOUT_ARQUIVO_EXP_REC) VALUES (:1, 'INDUSTRIA DE EMBALAGENS SUL LTDA', "
               "'33444555000163', 'SP', 995001, :2, 1, :3)",
         {Value(kExpedicaoCliente), Value(kExpedicaoEntidade), Value(kLayoutPontoVirgula)});
    // This address and the next have the same type, FA, so the customer has two recipients for one
    // purpose.
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES "
               "(995401, :1, 'FA', 'faturamento@embalagenssul.com.br')",
         {Value(kExpedicaoEntidade)});
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES "
               "(995402, :1, 'FA', 'logistica@embalagenssul.com.br')",
         {Value(kExpedicaoEntidade)});

    // Romaneio 504: the note in typing for that customer, with its order.
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) "
               "VALUES (:1, 504, 1, SYSDATE)",
         {Value(kExpedicaoRomaneio)});
    // Must run before the updates below: they select by this note's key, and an UPDATE that
    // matches no row changes nothing and raises no error.
    seedTx2VendaSimples(conn, kExpedicaoNota);
    // Issued at midnight, as the romaneio list shows a date without its time.
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = :1, NOME_DEST = 'INDUSTRIA DE EMBALAGENS SUL LTDA', "
               "SEQUENCIAL_ROMANEIO = :2, SEQUENCIAL_NOTA_SAIDA = :3, DATA_EMISSAO = TO_DATE('10/12/2026', 'dd/mm/yyyy') "
               "WHERE ID_NOTA_FISCAL = :4",
         {Value(kExpedicaoEntidade), Value(kExpedicaoRomaneio), Value(700000 + kExpedicaoNota), Value(kExpedicaoNota)});
    // Applies to all items of the note. The text contains a comma, a semicolon and a bar on
    // purpose, the characters that could break a delimited line.
    exec(conn, "UPDATE NORVA_NFE.ITEM_NOTA SET DESCRICAO = 'CAIXA 40,30;KRAFT|PARDO ONDULADA' WHERE ID_NOTA_FISCAL = :1",
         {Value(kExpedicaoNota)});
    constexpr int kPedidoExpedicao = 9651;
    exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_FATURAMENTO) "
               "VALUES (:1, 9651, 1, :2, TRUNC(SYSDATE))",
         {Value(kPedidoExpedicao), Value(kExpedicaoCliente)});
    // Completes a link in both directions: the key, 700000 plus the note's key, is the one just
    // written to NOTA_FISCAL, and ID_NOTA_FISCAL points back. The number shown is the note's key
    // minus 985000. The order is bound once and used for both order columns.
    exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, DATA_EMISSAO, "
               "CODIGO_CLIENTE, VALOR_TOTAL, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, SEQUENCIAL_PEDIDO_FATURADO, REENTREGA) "
               "VALUES (:1, 1, :2, '1', 'NFE', TRUNC(SYSDATE), :3, 240, 'I', :4, :5, :5, 0)",
         {Value(700000 + kExpedicaoNota), Value(kExpedicaoNota - 985000), Value(kExpedicaoCliente), Value(kExpedicaoNota),
          Value(kPedidoExpedicao)});

    // The authorised note of 27 items of the same romaneio and customer: three receipt pages.
    constexpr int kPedidoComprovante = 9652;
    // Same key rule as for the first note. It is kept in a variable because the note, the outgoing
    // note and the title links all need it.
    const int saida = 700000 + kComprovanteNota;
    // Inserted with a total of 0, because the items that make up the total refer to this note and
    // are added afterwards.
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, TIPO_DOCUMENTO, MODELO, ESPECIE, SERIE, "
               "NUMERO_DOCUMENTO, DATA_EMISSAO, ID_ENTIDADE_DEST, CNPJ_CPF_DEST, NOME_DEST, VALOR_TOTAL, SITUACAO, FORMA_EMISSAO, "
               "EMITENTE, SEQUENCIAL_ROMANEIO, SEQUENCIAL_NOTA_SAIDA, NUMERO_PROTOCOLO, DATA_AUTORIZACAO, USUARIO_CRIACAO, "
               "DATA_CRIACAO) VALUES (:1, 1, 1, '55', 'NFE', '1', :2, TO_DATE('11/12/2026', 'dd/mm/yyyy'), "
               ":3, '33444555000163', 'INDUSTRIA DE EMBALAGENS SUL LTDA', 0, 'A', 1, 0, :4, :5, '135260000000952', "
               "TO_DATE('11/12/2026 08:05:00', 'dd/mm/yyyy hh24:mi:ss'), 'NORVA', TO_DATE('11/12/2026 07:00:00', 'dd/mm/yyyy hh24:mi:ss'))",
         {Value(kComprovanteNota), Value(kComprovanteNota - 985000), Value(kExpedicaoEntidade), Value(kExpedicaoRomaneio),
          Value(saida)});
    double total = 0;
    for (int n = 1; n <= 27; ++n) {
        // Odd items are sold by weight, even ones by the box; item 2 also carries ICMS-ST.
        const bool kg = n % 2 == 1;
        // For items sold by weight the quantity is the weight itself: item 3 has 13 in both. Box
        // items have n boxes and still carry a weight of 10 + n, which does not enter their price.
        const double quantidade = kg ? 10.0 + n : double(n);
        const double peso = 10.0 + n;
        const double unitario = kg ? 25.5 : 12.0;
        const double st = n == 2 ? 3.45 : 0.0;
        // Rounds to whole cents in integers and divides back. Item 1 gives 11 * 25.5 = 280.50;
        // item 2 gives 2 * 12 + 3.45 = 27.45, tax included.
        const double linha = double(qRound64(((kg ? peso : double(n)) * unitario + st) * 100)) / 100;
        total += linha;
        // TOTAL_ITEM leaves out the ICMS-ST, which has its own column: item 2 stores 24.00 and
        // 3.45. The total of the note therefore equals the item totals plus the ST. Volumes equal
        // the boxes for box items and cycle through 1 to 3 for the others, so item 1 has 2, item 3
        // has 1 and item 5 has 3.
        exec(conn, "INSERT INTO NORVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, NCM, CFOP, "
                   "UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, TOTAL_ITEM, VALOR_ICMS_ST, PESO_LIQUIDO, PESO_BRUTO, "
                   "QUANTIDADE_VOLUMES) VALUES (:1, :2, :3, :4, :5, '02013000', 5101, :6, :7, :8, :9, :10, :11, :12, :13)",
             {Value(99595200 + n), Value(kComprovanteNota), Value(n), Value(QStringLiteral("CARNE-%1").arg(n, 2, 10, QLatin1Char('0'))),
              Value(QStringLiteral("CORTE BOVINO %1").arg(n)), Value(kg ? "KG" : "CX"), Value(quantidade), Value(unitario),
              Value(linha - st), Value(st), Value(peso), Value(peso + 0.5), Value(kg ? double(n % 3 + 1) : double(n))});
    }
    // The sum is 8568.00 for the 14 items by weight, 2184.00 for the 13 box items and 3.45 of ST,
    // 10755.45 in all. The outgoing note and the titles below use the same variable, so the
    // amounts agree.
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET VALOR_TOTAL = :1 WHERE ID_NOTA_FISCAL = :2",
         {Value(total), Value(kComprovanteNota)});
    exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_FATURAMENTO) "
               "VALUES (:1, 9652, 1, :2, TRUNC(SYSDATE))",
         {Value(kPedidoComprovante), Value(kExpedicaoCliente)});
    exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, DATA_EMISSAO, "
               "CODIGO_CLIENTE, VALOR_TOTAL, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, SEQUENCIAL_PEDIDO_FATURADO, REENTREGA) "
               "VALUES (:1, 1, :2, '1', 'NFE', TRUNC(SYSDATE), :3, :4, 'I', :5, :6, :6, 0)",
         {Value(saida), Value(kComprovanteNota - 985000), Value(kExpedicaoCliente), Value(total), Value(kComprovanteNota),
          Value(kPedidoComprovante)});
    // Two receivable titles of the note.
    for (int parcela = 1; parcela <= 2; ++parcela) {
        // Gives the keys 900201 and 900202, one per instalment.
        const int titulo = 900200 + parcela;
        // The instalments fall due 30 and 60 days after today. The first is a fixed 3000.00 and
        // the second takes the rest, 7755.45, so together they match the note exactly. Fewer or
        // cheaper items could push the rest to zero or below.
        exec(conn, "INSERT INTO NORVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO, PARCELA, "
                   "CODIGO_CLIENTE, DATA_EMISSAO, DATA_VENCIMENTO, VALOR) VALUES (:1, 1, :2, :3, :4, TRUNC(SYSDATE), :5, :6)",
             {Value(titulo), Value(QStringLiteral("10952/%1").arg(parcela)), Value(parcela), Value(kExpedicaoCliente),
              Value(today.addDays(30 * parcela)), Value(parcela == 1 ? 3000.0 : total - 3000.0)});
        // Links each title to the outgoing note and to the order, so it can be found from either.
        exec(conn, "INSERT INTO NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA, "
                   "SEQUENCIAL_PEDIDO) VALUES (:1, :2, :3)",
             {Value(titulo), Value(saida), Value(kPedidoComprovante)});
    }
    // The slaughter behind the order's goods.
    exec(conn, "INSERT INTO NORVA_PEC.RASTREABILIDADE_PEDIDO (ID_RASTREABILIDADE_PEDIDO, SEQUENCIAL_PEDIDO, ESPECIE, "
               "SEQUENCIAL_ABATE, DATA_ABATE, QUANTIDADE, PRODUTO, PESO, VALOR_UNITARIO) VALUES (1, :1, 'BOVINO', 4711, "
               "TO_DATE('08/12/2026', 'dd/mm/yyyy'), 2, 'MEIA CARCACA BOVINA', 251.3, 18.4)",
         {Value(kPedidoComprovante)});
    // A second slaughter with its own number and date, so that one order traces back to more than
    // one.
    exec(conn, "INSERT INTO NORVA_PEC.RASTREABILIDADE_PEDIDO (ID_RASTREABILIDADE_PEDIDO, SEQUENCIAL_PEDIDO, ESPECIE, "
               "SEQUENCIAL_ABATE, DATA_ABATE, QUANTIDADE, PRODUTO, PESO, VALOR_UNITARIO) VALUES (2, :1, 'BOVINO', 4712, "
               "TO_DATE('09/12/2026', 'dd/mm/yyyy'), 1, 'QUARTO TRASEIRO BOVINO', 98.75, 21.1)",
         {Value(kPedidoComprovante)});
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = 1 WHERE CODIGO_EMPRESA = 1");
}

}  // namespace erp
