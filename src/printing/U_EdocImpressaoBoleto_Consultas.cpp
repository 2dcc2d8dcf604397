// The statements of the boleto form: the two texts of the title selection (the "laser"
// text over every title of the notes' orders, the "avulsa" text over the titles linked to
// one-off notes), and the account, company, observation and e-mail queries.

#include "printing/U_EdocImpressaoBoleto.h"
#include "printing/U_PlugBoleto.h"

#include "framework/U_NORVA.h"

namespace printing {

namespace {

// A(x): the title's own account, else its bank's default account.
QString A(const QString& x)
{
    // The choice is made per account, not per column: once the title has its own account, a null
    // column there comes back null and the bank's default account is not consulted. DECODE is used
    // because it treats NULL as equal to NULL, which a plain comparison would not. A("NOME") gives
    // DECODE(TITULO_RECEBER.SEQUENCIAL_CONTA_CORRENTE, NULL, CC.NOME, CT.NOME).
    return QStringLiteral("DECODE(TITULO_RECEBER.SEQUENCIAL_CONTA_CORRENTE, NULL, CC.%1, CT.%1)").arg(x);
}
// G(x): the correspondent account when the title has one, else A(x).
QString G(const QString& x)
{
    // The aliases CC, CT and CTC come from the three CONTA_CORRENTE joins near the end of the
    // selection text, so renaming one there breaks each expression built here.
    return QStringLiteral("DECODE(TITULO_RECEBER.SEQ_CONTA_CORRESPONDENTE, NULL, %1, CTC.%2)").arg(A(x), x);
}

// The title's due date before any value option is applied: the original one when the collection
// kind has 'O', else the current one. A null setting takes the ELSE branch.
QString vencimentoProprio()
{
    return QStringLiteral("CASE WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN TITULO_RECEBER.DATA_VENCIMENTO_ORIGINAL "
                          "ELSE TITULO_RECEBER.DATA_VENCIMENTO END");
}

// Opens the CRITERIO-01 section without closing it; whoever adds this text must add the (F) mark
// after it. It works both inside and outside the laser text's note subquery because the table and
// the derived table share the alias NOTA_SAIDA and the column name.
const char* const kCriterio01 =
    "/*CRITERIO-01(I)*/ AND nota_saida.sequencial_nota_saida in ( SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 9)";

}  // namespace

// The text of the title selection; avulsa: the one-off notes' form.
QString textoSelecaoTitulos(bool avulsa)
{
    // The statement is gathered line by line and joined at the end. Both forms share most lines,
    // so a column added to one branch is absent from the other form's result unless it is added
    // there too.
    QStringList s;
    const auto add = [&s](const QString& l) { s << l; };
    // The outer level exists because the columns below compute on VALOR and DATA_VENCIMENTO after
    // the value option has been applied inside T. DISTINCT drops identical rows, but the note
    // number is among the columns, so a title tied to two selected notes still gives two rows.
    add(QStringLiteral("SELECT /*PRG# 9071*/ DISTINCT T.*,"));
    // Null unless the carteira has a positive number of days. With 5 days and a due date of
    // 10/03/2025 the result is the text 15/03/2025. Under value option 2 the days count from
    // :DATA_BASE, since that is then the due date.
    add(QStringLiteral("       CASE WHEN NVL(T.DIAS_PROTESTO,0) > 0 THEN "
                       "TO_CHAR((TO_DATE(T.DATA_VENCIMENTO)+T.DIAS_PROTESTO),'DD/MM/RRRR') ELSE NULL END DATA_PROTESTO,"));
    // DESCONTO is a percentage and is taken on the value chosen by :OPCAO_VALOR, so 2 on 250.00
    // gives 5.00. A null DESCONTO leaves the result null, not zero.
    add(QStringLiteral("       ROUND(T.VALOR * T.DESCONTO / 100, 2) VALOR_DESCONTO,"));
    // Three digits for the day of the year and then the last digit of the year: 10/03/2025 is day
    // 069, so the text is 0695.
    add(QStringLiteral("       TO_CHAR(T.DATA_VENCIMENTO, 'DDD') || TO_CHAR(T.DATA_VENCIMENTO, 'Y') VENCIMENTO_JULIANO,"));
    add(QStringLiteral("       NORVA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(T.CODIGO_BANCO, T.CODIGO_CEDENTE||T.DIGITO_CEDENTE ) "
                       "CODIGO_CEDENTE_FORMATADO"));
    add(QStringLiteral("  FROM ("));
    add(QStringLiteral("SELECT TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER, TITULO_RECEBER.DATA_EMISSAO, "
                       "TITULO_RECEBER.NUMERO_TITULO_BANCO, TITULO_RECEBER.DESCONTO, TITULO_RECEBER.DATA_DESCONTO, "
                       "TITULO_RECEBER.MORA_DIARIA, TITULO_RECEBER.SEQ_CONTA_CORRESPONDENTE, "
                       "TITULO_RECEBER.BANCO_CORRESPONDENTE, TITULO_RECEBER.SUPPLIER_CODIGO_AUTORIZACAO,"));
    // The laser text takes the order number from its note subquery, which exports it; the avulsa
    // text joins the order directly as P.
    const QString pedido = avulsa ? QStringLiteral("P.NUMERO_PEDIDO") : QStringLiteral("NOTA_SAIDA.NUMERO_PEDIDO");
    // The bank's setting picks the order number, the note number or the title's own number. The
    // outer NVL covers a missing choice: with 'P' and a note that has no order, the title number
    // is used.
    add(QStringLiteral("       NVL(DECODE(B.NUMERO_DOCUMENTO_BOLETO, 'P', TO_CHAR(%1), 'N', TO_CHAR(NOTA_SAIDA.NOTA_SAIDA), "
                       "TITULO_RECEBER.NUMERO_TITULO), TITULO_RECEBER.NUMERO_TITULO) NUMERO_TITULO,")
            .arg(pedido));
    // Option 2 replaces the due date with :DATA_BASE on every row, and the dates derived from it
    // in the outer level follow.
    add(QStringLiteral("       CASE WHEN :OPCAO_VALOR = 2 THEN :DATA_BASE ELSE %1 END DATA_VENCIMENTO,").arg(vencimentoProprio()));
    // Taken from the title's own due date whatever the option, so under option 2 it can differ
    // from DATA_VENCIMENTO. 10/03/2025 becomes 100325.
    add(QStringLiteral("       TO_CHAR(%1, 'DDMMYY') DATA_VENCIMENTO_HSBC,").arg(vencimentoProprio()));
    // Option 0 is the face value, 1 the open value and anything else the value updated to
    // :DATA_BASE. A null result becomes 0, so the columns computed from VALOR do not turn null
    // because of it.
    add(QStringLiteral("       NVL(CASE WHEN :OPCAO_VALOR = 0 THEN TITULO_RECEBER.VALOR"));
    // The open value is taken as of now when the title's index is 1 or null; with another index it
    // is taken as of :DATA_BASE, so that parameter matters under option 1 too.
    add(QStringLiteral("                WHEN :OPCAO_VALOR = 1 THEN NORVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO("
                       "TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER, CASE WHEN NVL(TITULO_RECEBER.CODIGO_INDICE,1) = 1 "
                       "THEN SYSDATE ELSE :DATA_BASE END)"));
    add(QStringLiteral("                ELSE NORVA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER, "
                       ":DATA_BASE) END, 0) VALOR,"));
    add(QStringLiteral("       TITULO_RECEBER.CODIGO_EMPRESA_LOCAL EMPRESA_LOCAL, CLI.RAZAO_SOCIAL, CLI.RAZAO_SOCIAL NOME_CLIENTE,"));
    // The forms differ in format: the laser text strips dots, slash and hyphen, while the avulsa
    // text returns the number as stored. Code reading this column from both must accept either.
    add(avulsa ? QStringLiteral("       CLI.CGC CNPJ_CLIENTE,")
               : QStringLiteral("       REPLACE(REPLACE(REPLACE(CLI.CGC, '.', ''), '/', ''), '-', '') CNPJ_CLIENTE,"));
    add(QStringLiteral("       CLI.ENDERECO||' '||CLI.NUMERO||' - '||CLI.BAIRRO ENDERECO_BAIRRO_CLIENTE,"));
    add(QStringLiteral("       'CEP: '||CLI.CEP_COBRANCA||' - '||CLI.CIDADE_COBRANCA CEP_CIDADE_CLIENTE,"));
    // EMP_CT is the company of the title's own account, so a title on its bank's default account
    // gets the title's company. Testing CEP once keeps postal code, city and state from the same
    // company.
    add(QStringLiteral("       CASE WHEN EMP_CT.CEP IS NOT NULL THEN EMP_CT.CEP||' '||CID_CT.DESCRICAO||' '||CID_CT.UF "
                       "ELSE EMP.CEP||' '||CID_EMP.DESCRICAO||' '||CID_EMP.UF END COMPLEMENTO_CEDENTE,"));
    // One condition drives street, district and postal code, so these three come from the same
    // address. In Oracle an empty text is null, so TRIM of a lone blank is null: the laser form
    // accepts a billing address with just a number, the avulsa form needs the street.
    const QString cobranca = avulsa ? QStringLiteral("CLI.ENDERECO_COBRANCA IS NOT NULL")
                                    : QStringLiteral("TRIM(CLI.ENDERECO_COBRANCA||' '||CLI.NUMERO_COBRANCA) IS NOT NULL");
    add(QStringLiteral("       CASE WHEN %1 THEN CLI.ENDERECO_COBRANCA||' '||CLI.NUMERO_COBRANCA "
                       "ELSE CLI.ENDERECO||' '||CLI.NUMERO END ENDERECO,").arg(cobranca));
    add(QStringLiteral("       CASE WHEN %1 THEN CLI.BAIRRO_COBRANCA ELSE CLI.BAIRRO END BAIRRO,").arg(cobranca));
    add(QStringLiteral("       NORVA.SO_NUMERO(CASE WHEN %1 THEN CLI.CEP_COBRANCA ELSE CLI.CEP END) CEP,").arg(cobranca));
    add(QStringLiteral("       CLI.TIPO_PESSOA TIPO_INSCRICAO,"));
    // The laser form reads the representative of the note's order, the avulsa form the one on the
    // title, so the laser column is null for a note without an order.
    const QString representante =
        avulsa ? QStringLiteral("TITULO_RECEBER.CODIGO_REPRESENTANTE") : QStringLiteral("NOTA_SAIDA.CODIGO_REPRESENTANTE");
    add(QStringLiteral("       CLI.CODIGO_CLIENTE||'/'||%1 CODIGO_CLIENTE_REPRESENTANTE,").arg(representante));
    add(QStringLiteral("       CID_CLI.UF, CID_CLI.DESCRICAO CIDADE,"));
    add(QStringLiteral("       EMP.CODIGO_EMPRESA, EMP.CGC CNPJ, EMP.RAZAO_SOCIAL NOME_EMPRESA, EMP.EMAIL_FINANCEIRO,"));
    add(QStringLiteral("       %1 CODIGO_REPRESENTANTE, NOTA_SAIDA.NOTA_SAIDA, NOTA_SAIDA.SEQUENCIAL_NOTA_SAIDA,")
            .arg(representante));
    add(QStringLiteral("       CLI.CODIGO_CLIENTE,"));
    add(QStringLiteral("       E.VALOR_MINIMO VALOR_MINIMO_BOLETO, E.TAXA_ADICIONAL, E.MULTA, E.ID_ESPECIE_COBRANCA, "
                       "E.IMPRESSAO_VENCIMENTO_FAT, E.PERCENTUAL_MORA_DIARIA,"));
    add(QStringLiteral("       NVL(E.NAO_EMITE_BOLETO_FATURAMENTO, 0) NAO_EMITE_BOLETO_FATURAMENTO,"));
    // Oracle treats an empty literal as null, so one blank keeps these columns non-null.
    add(QStringLiteral("       ' ' INSTRUCAO, ' ' OBSERVACAO_ESPECIE,"));
    // A fraction, not a percentage: 0.2 becomes 0.002. The customer's rate applies when its flag
    // is 1, even if that rate is null; it does not then fall back to the collection kind's.
    add(QStringLiteral("       DECODE(CLI.UTILIZA_MORA_DIARIA, 1, CLI.PERCENTUAL_MORA_DIARIA, E.PERCENTUAL_MORA_DIARIA) / 100 MORA,"));
    add(QStringLiteral("       B.CODIGO_BANCO, B.NUMERO_DOCUMENTO_BOLETO,"));
    // B is joined by the title's bank, so the correspondent's payment place has to be reached
    // through its account's agency. If that lookup finds nothing the column is null; the title's
    // own bank is not used instead.
    add(QStringLiteral("       CASE WHEN TITULO_RECEBER.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN (SELECT BC.LOCAL_PAGAMENTO "
                       "FROM NORVA_FIN.AGENCIA AG JOIN NORVA_FIN.BANCO BC ON BC.CODIGO_BANCO = AG.CODIGO_BANCO "
                       "WHERE AG.ID_AGENCIA = CTC.ID_AGENCIA) ELSE B.LOCAL_PAGAMENTO END LOCAL_PAGAMENTO,"));
    add(QStringLiteral("       E.CODIGO_CARTEIRA CARTEIRA, CTR.CARTEIRA_IMPRESSAO, CTR.ESPECIE_BOLETO, CTR.DIAS_PROTESTO,"));
    add(QStringLiteral("       NVL(CTR.TIPO_COBRANCA, 0) TIPO_COBRANCA_CARTEIRA,"));
    add(QStringLiteral("       %1 NOME_CEDENTE, %2 IMPRIME_ENDERECO_CEDENTE,")
            .arg(A(QStringLiteral("NOME")), A(QStringLiteral("IMPRIME_ENDERECO_CEDENTE"))));
    // Columns that follow the account rule of A and keep their own name as alias. To expose
    // another account column under its own name, add it to this list.
    QStringList mesmas;
    for (const char* c : {"USO_BANCO_COBRANCA", "IMPRIME_DIGITO_VERIFICADOR", "NOSSO_NUMERO_REGRA_PADRAO", "ACEITE_COBRANCA",
                          "CODIGO_EMPRESA_BANCO", "IDENTIFICACAO_EMPRESA_COBRANCA", "UTILIZA_COBREBEMX",
                          "LINHA_DIGITAVEL_RECIB_PAGADOR", "NOME_BENEFICIARIO", "NOSSO_NUMERO_INI", "NOSSO_NUMERO_FIM",
                          "PREFIXO_BOLETO", "QUANTIDADE_RESTA_MSG", "FLAG_MENSAGEM"})
        mesmas << A(QLatin1String(c)) + QLatin1Char(' ') + QLatin1String(c);
    // The trailing comma is needed because the select list goes on after this block.
    add(QStringLiteral("       ") + mesmas.join(QStringLiteral(",\n       ")) + QLatin1Char(','));
    // Despite the DEFAULT in the aliases, these describe the title's own account when it has one.
    // SEQ_CONTA_CORRENTE_DEFAULT is therefore the account to use for lookups, as the observation
    // and approval lookups further down do.
    add(QStringLiteral("       %1 SEQ_CONTA_CORRENTE_DEFAULT, %2 CONTA_CORRENTE_DEFAULT, %3 DIGITO_CONTA_CORRENTE_DEFAULT, "
                       "%4 TIPO_CONTA,")
            .arg(A(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")), A(QStringLiteral("NUMERO_CONTA")),
                 A(QStringLiteral("DIGITO")), A(QStringLiteral("ID_TIPO_CONTA"))));
    const QString enderecoEmp = QStringLiteral("EMP.LOGRADOURO||', '||EMP.NUMERO_ENDERECO||' '||EMP.BAIRRO");
    // Address used when the account does not ask for its own. The laser form first tries the
    // company that owns the title's account and then the title's company; the avulsa form goes
    // straight to the latter.
    const QString fallback =
        avulsa ? enderecoEmp
               : QStringLiteral("CASE WHEN EMP_CT.LOGRADOURO IS NOT NULL THEN EMP_CT.LOGRADOURO||', '||EMP_CT.NUMERO_ENDERECO||"
                                "' '||EMP_CT.BAIRRO ELSE %1 END")
                     .arg(enderecoEmp);
    // The account's address is printed when its flag is 1; a flag of 0 or null takes the fallback.
    // All eight markers are filled by one arg call, so their numbers must match the argument
    // order.
    add(QStringLiteral("       CASE WHEN %1 = 1 THEN %2||','||%3||' - '||%4||' - '||%5||' - '||%6||' - CEP: '||%7 ELSE %8 END "
                       "ENDERECO_CEDENTE,")
            .arg(A(QStringLiteral("IMPRIME_ENDERECO_CEDENTE")), A(QStringLiteral("ENDERECO")), A(QStringLiteral("NUMERO")),
                 A(QStringLiteral("BAIRRO")), A(QStringLiteral("CIDADE")), A(QStringLiteral("UF")), A(QStringLiteral("CEP")),
                 fallback));
    // These use G and not A, so a correspondent account supplies its own guarantor. If that
    // account has no guarantor number, the title's company number is used.
    add(QStringLiteral("       %1 IMPRIME_SACADOR_AVALISTA, %2 SACADOR_AVALISTA, NVL(%3, EMP.CGC) SACADOR_AVALISTA_CNPJ,")
            .arg(G(QStringLiteral("IMPRIME_SACADOR_AVALISTA")), G(QStringLiteral("SACADOR_AVALISTA")),
                 G(QStringLiteral("CPF_CNPJ_AVALISTA"))));
    // With 'B' the code and its digit both come from the bank, else both from the account. The two
    // lines must keep the same test, because the outer level joins the pair into
    // CODIGO_CEDENTE_FORMATADO.
    add(QStringLiteral("       DECODE(B.TIPO_NUMERACAO_BOLETO, 'B', B.CODIGO_EMPRESA_BANCO, %1) CODIGO_CEDENTE,")
            .arg(A(QStringLiteral("CODIGO_CEDENTE"))));
    add(QStringLiteral("       DECODE(B.TIPO_NUMERACAO_BOLETO, 'B', B.DIGITO_EMPRESA_BANCO, %1) DIGITO_CEDENTE,")
            .arg(A(QStringLiteral("DIGITO_CEDENTE"))));
    // Read from the bank's default account even when the title has its own, and present in the
    // laser text alone.
    if (!avulsa) add(QStringLiteral("       NVL(CC.TIPO_IMPRESSAO_PLUGBOLETO, 0) TIPO_IMPRESSAO_PLUGBOLETO,"));
    add(QStringLiteral("       I.COMPLEMENTO,"));
    // Sums the title's instruction amounts, counting type 'S' as negative: 10.50 of another type
    // and 3.00 of type 'S' give 7.50. The dot is turned into a comma before TO_NUMBER, so the
    // session must use the comma as decimal sign. No matching instruction gives 0.
    add(QStringLiteral("       NVL((SELECT SUM(DECODE(IC.TIPO_MODIFICACAO, 'S', -1, 1) * "
                       "TO_NUMBER(NVL(NORVA.RETIRA_ESPACOS(REPLACE(IT.COMPLEMENTO, '.', ',')), '0')))"));
    add(QStringLiteral("              FROM NORVA_FIN.INSTRUCAO_TITULO IT JOIN NORVA_FIN.INSTRUCAO_COBRANCA IC "
                       "ON IC.ID_INSTRUCAO_COBRANCA = IT.ID_INSTRUCAO_COBRANCA"));
    // This filter also decides which complements reach TO_NUMBER; loosening it could let in text
    // that does not convert and fail the whole query.
    add(QStringLiteral("             WHERE IT.SEQUENCIAL_TITULO_RECEBER = TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER "
                       "AND IC.CAMPO_MODIFICACAO = 'A' AND IC.TIPO_COMPLEMENTO = 'N'"));
    // The laser form leaves out instructions that the title's bank is marked not to be sent; the
    // avulsa form counts them.
    if (!avulsa)
        add(QStringLiteral("               AND NOT EXISTS (SELECT 1 FROM NORVA_FIN.INSTRUCAO_BANCO IB WHERE "
                           "IB.ID_INSTRUCAO_COBRANCA = IC.ID_INSTRUCAO_COBRANCA AND IB.CODIGO_BANCO = TITULO_RECEBER.CODIGO_BANCO "
                           "AND IB.NAO_ENVIAR = 1)"));
    add(QStringLiteral("           ), 0) DESCONTO_ABATIMENTO,"));
    add(QStringLiteral("       NVL(E.TIPO_IDENTIFICADOR_BOLETO, 4) TIPO_IDENTIFICADOR_BOLETO, NVL(E.COBRANCA_REGISTRADA, 1) "
                       "COBRANCA_REGISTRADA,"));
    // The laser form gives the fixed text 001 for bank 756 in place of the computed instalment.
    add(avulsa ? QStringLiteral("       NORVA_FIN.PARCELA(TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER) PARCELA,")
               : QStringLiteral("       DECODE(B.CODIGO_BANCO, 756, '001', NORVA_FIN.PARCELA(TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER)) "
                                "PARCELA,"));
    add(QStringLiteral("       NVL(%1, '000') CIP,").arg(A(QStringLiteral("CIP"))));
    // Same choice as NUMERO_TITULO, but looked up from the title's links with MIN, so it is the
    // same on all rows of a title. With 'N' and links to notes 101 and 102, NUMERO_TITULO is 101
    // on one row and 102 on the other, while this is 101 on both.
    add(QStringLiteral("       NVL(DECODE(B.NUMERO_DOCUMENTO_BOLETO,"));
    add(QStringLiteral("           'P', (SELECT TO_CHAR(MIN(PP.NUMERO_PEDIDO)) FROM NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RP "
                       "JOIN NORVA_VEN.PEDIDO PP ON PP.SEQUENCIAL_PEDIDO = RP.SEQUENCIAL_PEDIDO "
                       "WHERE RP.SEQUENCIAL_TITULO_RECEBER = TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER),"));
    add(QStringLiteral("           'N', (SELECT TO_CHAR(MIN(NN.NOTA_SAIDA)) FROM NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RN "
                       "JOIN NORVA_MAT.NOTA_SAIDA NN ON NN.SEQUENCIAL_NOTA_SAIDA = RN.SEQUENCIAL_NOTA_SAIDA "
                       "WHERE RN.SEQUENCIAL_TITULO_RECEBER = TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER),"));
    add(QStringLiteral("           TITULO_RECEBER.NUMERO_TITULO), TITULO_RECEBER.NUMERO_TITULO) NUMERO_DOCUMENTO,"));
    // Computed on the face value whatever :OPCAO_VALOR says, unlike VALOR_DESCONTO. A rate of 2 on
    // 250.00 gives 5.00, and no rate gives 0.
    add(QStringLiteral("       ROUND(TITULO_RECEBER.VALOR * NVL(E.MULTA, 0) / 100, 2) VALOR_MULTA,"));
    // The default 'B' covers titles without a correspondent; a null on the correspondent's account
    // stays null.
    add(QStringLiteral("       CASE WHEN TITULO_RECEBER.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CTC.BOLETO_RESPONSABILIDADE "
                       "ELSE NVL(%1, 'B') END BOLETO_RESPONSABILIDADE,")
            .arg(A(QStringLiteral("BOLETO_RESPONSABILIDADE"))));
    add(QStringLiteral("       CT.CODIGO_CONVENIO_PAGAMENTO,"));
    // The avulsa form takes these from the collection parameters of the account in use. The laser
    // form takes them from the accounts and falls back column by column for the code and digit,
    // while the operation comes from the title's own account and is null without one.
    if (avulsa)
        add(QStringLiteral("       PC.CODIGO_OPERACAO OPERACAO_DAYCOVAL, PC.CODIGO_CEDENTE CODIGO_CEDENTE_DAYCOVAL, "
                           "PC.DIGITO_CEDENTE DIGITO_CEDENTE_DAYCOVAL,"));
    else
        add(QStringLiteral("       CT.CODIGO_OPERACAO OPERACAO_DAYCOVAL, NVL(CT.CODIGO_CEDENTE, CC.CODIGO_CEDENTE) "
                           "CODIGO_CEDENTE_DAYCOVAL, NVL(CT.DIGITO_CEDENTE, CC.DIGITO_CEDENTE) DIGITO_CEDENTE_DAYCOVAL,"));
    add(QStringLiteral("       NVL(TITULO_RECEBER.SITUACAO_APROVACAO, 'A') SITUACAO_APROVACAO"));

    add(QStringLiteral("  FROM NORVA_FIN.TITULO_RECEBER TITULO_RECEBER"));
    add(QStringLiteral("  JOIN NORVA_FIN.CLIENTE CLI ON CLI.CODIGO_CLIENTE = TITULO_RECEBER.CODIGO_CLIENTE"));
    // An inner join, so a title whose collection kind is missing or is not of type 'CO' drops out
    // of both forms.
    add(QStringLiteral("  JOIN NORVA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = TITULO_RECEBER.ID_ESPECIE_COBRANCA "
                       "AND E.TIPO = 'CO'"));
    add(QStringLiteral("  JOIN NORVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = TITULO_RECEBER.CODIGO_EMPRESA"));
    add(QStringLiteral("  CROSS JOIN NORVA.CONFIG_NORVA CFG"));
    if (avulsa) {
        // Inner joins: a title reaches the avulsa form through a link that names a note. The order
        // is a left join, so a note without an order stays in.
        add(QStringLiteral("  JOIN NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_TITULO_RECEBER = "
                           "TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER"));
        add(QStringLiteral("  JOIN NORVA_MAT.NOTA_SAIDA NOTA_SAIDA ON NOTA_SAIDA.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA"));
        add(QStringLiteral("  LEFT JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NOTA_SAIDA.SEQUENCIAL_PEDIDO"));
        add(QStringLiteral("  JOIN NORVA_FIN.BANCO B ON B.CODIGO_BANCO = TITULO_RECEBER.CODIGO_BANCO"));
    } else {
        // A left join, so a title with no note still gives a row while CRITERIO-01 is off, as when
        // titles are given directly. With that section on, the outer copy of the criterion removes
        // rows without a listed note.
        add(QStringLiteral("  LEFT JOIN (SELECT NOTA_SAIDA.SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA.NOTA_SAIDA, RT.SEQUENCIAL_TITULO_RECEBER, "
                           "PED.CODIGO_REPRESENTANTE, PED.NUMERO_PEDIDO"));
        add(QStringLiteral("               FROM NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT"));
        // A link that names a note matches that note alone; a link without one matches all notes
        // of its order. An order with notes 101 and 102 linked without a note therefore gives the
        // title two rows.
        add(QStringLiteral("               JOIN NORVA_MAT.NOTA_SAIDA NOTA_SAIDA ON (RT.SEQUENCIAL_NOTA_SAIDA IS NOT NULL AND "
                           "NOTA_SAIDA.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA) OR (RT.SEQUENCIAL_NOTA_SAIDA IS NULL "
                           "AND NOTA_SAIDA.SEQUENCIAL_PEDIDO = RT.SEQUENCIAL_PEDIDO)"));
        add(QStringLiteral("               LEFT JOIN NORVA_VEN.PEDIDO PED ON PED.SEQUENCIAL_PEDIDO = NOTA_SAIDA.SEQUENCIAL_PEDIDO"));
        // The criterion below starts with AND, so this true condition keeps the statement valid
        // when the section is switched off.
        add(QStringLiteral("              WHERE 1 = 1"));
        add(QStringLiteral("                ") + QLatin1String(kCriterio01));
        add(QStringLiteral("                /*CRITERIO-01(F)*/"));
        add(QStringLiteral("            ) NOTA_SAIDA ON NOTA_SAIDA.SEQUENCIAL_TITULO_RECEBER = TITULO_RECEBER.SEQUENCIAL_TITULO_RECEBER"));
        add(QStringLiteral("  LEFT JOIN NORVA_FIN.BANCO B ON B.CODIGO_BANCO = TITULO_RECEBER.CODIGO_BANCO"));
    }
    // CC is the bank's default account, CT the title's own and CTC the correspondent's. All are
    // left joins, so a missing account yields nulls and does not lose the title.
    add(QStringLiteral("  LEFT JOIN NORVA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = B.SEQUENCIAL_CONTA_CORRENTE"));
    add(QStringLiteral("  LEFT JOIN NORVA_FIN.CONTA_CORRENTE CT ON CT.SEQUENCIAL_CONTA_CORRENTE = "
                       "TITULO_RECEBER.SEQUENCIAL_CONTA_CORRENTE"));
    add(QStringLiteral("  LEFT JOIN NORVA_FIN.CONTA_CORRENTE CTC ON CTC.SEQUENCIAL_CONTA_CORRENTE = "
                       "TITULO_RECEBER.SEQ_CONTA_CORRESPONDENTE"));
    if (avulsa)
        add(QStringLiteral("  LEFT JOIN NORVA_FIN.PARAMETROS_COBRANCA PC ON PC.SEQUENCIAL_CONTA_CORRENTE = "
                           "NVL(CT.SEQUENCIAL_CONTA_CORRENTE, CC.SEQUENCIAL_CONTA_CORRENTE)"));
    add(QStringLiteral("  LEFT JOIN NORVA_FIN.CARTEIRA CTR ON CTR.CODIGO_CARTEIRA = E.CODIGO_CARTEIRA"));
    add(QStringLiteral("  LEFT JOIN NORVA_FIS.EMPRESA EMP_CT ON EMP_CT.CODIGO_EMPRESA = CT.CODIGO_EMPRESA"));
    add(QStringLiteral("  LEFT JOIN NORVA_FIN.INSTRUCAO_CLIENTE I ON I.CODIGO_CLIENTE = CLI.CODIGO_CLIENTE"));
    // Finds the city through the postal code of the address in use; when that code is unknown, the
    // next join falls back to the city on the customer record.
    add(QStringLiteral("  LEFT JOIN NORVA_FIN.CEP CEP_CLI ON CEP_CLI.CEP = CASE WHEN CLI.ENDERECO_COBRANCA IS NOT NULL "
                       "THEN CLI.CEP_COBRANCA ELSE CLI.CEP END"));
    add(QStringLiteral("  LEFT JOIN NORVA_FIN.CIDADE CID_CLI ON CID_CLI.ID_CIDADE = NVL(CEP_CLI.ID_CIDADE, CLI.ID_CIDADE)"));
    add(QStringLiteral("  LEFT JOIN NORVA_FIN.CIDADE CID_CT ON CID_CT.ID_CIDADE = EMP_CT.ID_CIDADE"));
    add(QStringLiteral("  LEFT JOIN NORVA_FIN.CIDADE CID_EMP ON CID_EMP.ID_CIDADE = EMP.ID_CIDADE"));
    // Settled titles are left out whichever criterion is on, so a selection can return fewer
    // titles than were listed in NORVA.CLAUSULA_IN.
    add(QStringLiteral(" WHERE TITULO_RECEBER.DATA_BAIXA IS NULL"));
    // The two criteria are joined by AND: with both on, a title must be listed under key 10 and
    // have a note listed under key 9. A run therefore needs the one it does not use switched off.
    add(QStringLiteral("   /*CRITERIO-00(I)*/ AND TITULO_RECEBER.sequencial_titulo_receber in ( SELECT NUMERO FROM "
                       "NORVA.CLAUSULA_IN WHERE CHAVE = 10) /*CRITERIO-00(F)*/"));
    add(QStringLiteral("   ") + QLatin1String(kCriterio01));
    add(QStringLiteral("   /*CRITERIO-01(F)*/"));
    add(QStringLiteral(") T"));
    return s.join(QLatin1Char('\n'));
}

// Sets the statement texts and opens nothing; the parameters must be given values before each
// query is opened.
void TF_eDocImpressaoBoleto::criarConsultas()
{
    Q_Impressao_Boleto_Laser.SQL.SetText(textoSelecaoTitulos(false));
    Q_Impressao_Boleto_Avulsa_Laser.SQL.SetText(textoSelecaoTitulos(true));

    Q_Parametros.SQL.SetText(QStringLiteral("SELECT /*PRG# 9072*/ NVL(P.DESCONTO_ABATIMENTO_BOLETO, 0) DESCONTO_ABATIMENTO_BOLETO\n"
                                            "  FROM NORVA_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :codigo_empresa"));
    Q_ParametrosFinanceiro.SQL.SetText(
        QStringLiteral("SELECT /*PRG# 9073*/ NVL(P.IMPRIME_COMPROVANTE_ENTREGA, 0) IMPRIME_COMPROVANTE_ENTREGA, "
                       "P.CAMINHO_IMAGENS_COBREBEMX\n  FROM NORVA_FIN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    // Under METODO_E companies 1 and 2 are replaced by 3 and 4 as the beneficiary; others, such as
    // 7, stay as they are. The lookup is a scalar subquery, so CONFIG_NORVA must hold a single
    // row.
    Q_DadosCedente.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 9074*/ E.RAZAO_SOCIAL CEDENTE, E.CGC, E.LOGRADOURO||', '||E.NUMERO_ENDERECO ENDERECO, E.CEP, E.BAIRRO,\n"
        "       C.DESCRICAO CIDADE, NVL(C.UF, E.UF) UF\n"
        "  FROM NORVA_FIS.EMPRESA E LEFT JOIN NORVA_FIN.CIDADE C ON C.ID_CIDADE = E.ID_CIDADE\n"
        " WHERE E.CODIGO_EMPRESA = (SELECT CASE WHEN CF.CALCULO_FATURAMENTO = 'METODO_E' AND :EMPRESA = 1 THEN 3\n"
        "                                       WHEN CF.CALCULO_FATURAMENTO = 'METODO_E' AND :EMPRESA = 2 THEN 4\n"
        "                                       ELSE :EMPRESA END FROM NORVA.CONFIG_NORVA CF)"));
    // One branch fills the default columns and the other the correspondent ones, and MAX folds
    // them into one row. That row comes back even when neither account exists, with nulls.
    // POSTO_AGENCIA is filled by both branches, so with two accounts the greater text wins. The
    // second branch matches by position, so keep the column order aligned.
    Q_AgenciaBoleto.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 9075*/ MAX(X.CODIGO_AGENCIA_DEFAULT) CODIGO_AGENCIA_DEFAULT, MAX(X.DIGITO_AGENCIA_DEFAULT) "
        "DIGITO_AGENCIA_DEFAULT,\n"
        "       MAX(X.NUMERO_CONTA_DEFAULT) NUMERO_CONTA_DEFAULT, MAX(X.DIGITO_CONTA_DEFAULT) DIGITO_CONTA_DEFAULT,\n"
        "       MAX(X.PREFIXO_BOLETO_DEFAULT) PREFIXO_BOLETO_DEFAULT,\n"
        "       MAX(X.CODIGO_AGENCIA_CORRESPONDENTE) CODIGO_AGENCIA_CORRESPONDENTE, MAX(X.DIGITO_AGENCIA_CORRESPONDENTE) "
        "DIGITO_AGENCIA_CORRESPONDENTE,\n"
        "       MAX(X.NUMERO_CONTA_CORRESPONDENTE) NUMERO_CONTA_CORRESPONDENTE, MAX(X.DIGITO_CONTA_CORRESPONDENTE) "
        "DIGITO_CONTA_CORRESPONDENTE,\n"
        "       MAX(X.PREFIXO_BOLETO_CORRESPONDENTE) PREFIXO_BOLETO_CORRESPONDENTE, MAX(X.POSTO_AGENCIA) POSTO_AGENCIA\n"
        "  FROM (SELECT A.CODIGO_AGENCIA CODIGO_AGENCIA_DEFAULT, A.DIGITO_AGENCIA DIGITO_AGENCIA_DEFAULT,\n"
        "               C.NUMERO_CONTA NUMERO_CONTA_DEFAULT, C.DIGITO DIGITO_CONTA_DEFAULT, C.PREFIXO_BOLETO PREFIXO_BOLETO_DEFAULT,\n"
        "               NULL CODIGO_AGENCIA_CORRESPONDENTE, NULL DIGITO_AGENCIA_CORRESPONDENTE, NULL NUMERO_CONTA_CORRESPONDENTE,\n"
        "               NULL DIGITO_CONTA_CORRESPONDENTE, NULL PREFIXO_BOLETO_CORRESPONDENTE, C.POSTO_AGENCIA\n"
        "          FROM NORVA_FIN.CONTA_CORRENTE C LEFT JOIN NORVA_FIN.AGENCIA A ON A.ID_AGENCIA = C.ID_AGENCIA\n"
        "         WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
        "        UNION ALL\n"
        "        SELECT NULL, NULL, NULL, NULL, NULL, A.CODIGO_AGENCIA, A.DIGITO_AGENCIA, C.NUMERO_CONTA, C.DIGITO, "
        "C.PREFIXO_BOLETO, C.POSTO_AGENCIA\n"
        "          FROM NORVA_FIN.CONTA_CORRENTE C LEFT JOIN NORVA_FIN.AGENCIA A ON A.ID_AGENCIA = C.ID_AGENCIA\n"
        "         WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQ_CONTA_CORRESPONDENTE) X"));
    // The account's text wins when its flag is 1 and it is not empty, else the bank's is used. The
    // variables flag is chosen separately: an account with the flag on but no text gives the
    // bank's text with the account's flag.
    Q_Observacao_Banco.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 9076*/ NVL((SELECT CASE WHEN C.UTILIZA_OBSERVACAO_BOLETO = 1 THEN C.OBSERVACAO_BOLETO END\n"
        "                           FROM NORVA_FIN.CONTA_CORRENTE C WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE),\n"
        "                         B.OBSERVACAO_BOLETO) OBSERVACAO_BOLETO,\n"
        "       NVL((SELECT CASE WHEN C.UTILIZA_OBSERVACAO_BOLETO = 1 THEN NVL(C.GERAR_OBS_PADRAO_VARIAVEIS, 0) END\n"
        "              FROM NORVA_FIN.CONTA_CORRENTE C WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE), 0) "
        "GERAR_OBS_PADRAO_VARIAVEIS\n"
        "  FROM NORVA_FIN.BANCO B WHERE B.CODIGO_BANCO = :BANCO"));
    // The inner join on ENVIAR_EMAIL_BOLETO = 1 means an empty result when the title's company
    // does not mail boletos. The message template is a left join and may be null, and a title
    // linked to several notes gives one row per link.
    qryDadosEmail.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 9077*/ ATXT.ASSUNTO, ATXT.MENSAGEM, PN.REMETENTE_DEFAULT, PN.ID_PROCESSO_NOTIFICACAO,\n"
        "       CL.ID_ENTIDADE, CL.RAZAO_SOCIAL, CL.CGC CLIENTE_CNPJ, TR.CODIGO_EMPRESA, TR.SEQUENCIAL_TITULO_RECEBER,\n"
        "       E.CGC EMPRESA_CNPJ, E.RAZAO_SOCIAL EMPRESA_RAZAO_SOCIAL, E.LOGRADOURO||', '||E.NUMERO_ENDERECO EMPRESA_ENDERECO,\n"
        "       E.CEP EMPRESA_CEP, E.UF EMPRESA_UF, CID.DESCRICAO EMPRESA_CIDADE, NS.NOTA_SAIDA, TR.DATA_VENCIMENTO\n"
        "  FROM NORVA_FIN.TITULO_RECEBER TR\n"
        "  JOIN NORVA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = TR.CODIGO_CLIENTE\n"
        "  JOIN NORVA_FIN.PARAMETROS P ON P.CODIGO_EMPRESA = TR.CODIGO_EMPRESA AND P.ENVIAR_EMAIL_BOLETO = 1\n"
        "  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = TR.CODIGO_EMPRESA\n"
        "  LEFT JOIN NORVA_FIN.CIDADE CID ON CID.ID_CIDADE = E.ID_CIDADE\n"
        "  LEFT JOIN NORVA.AUTO_TEXTO ATXT ON ATXT.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO\n"
        "  LEFT JOIN NORVA.PROCESSO_NOTIFICACAO PN ON PN.ID_PROCESSO_NOTIFICACAO = ATXT.ID_PROCESSO_NOTIFICACAO\n"
        "  LEFT JOIN NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
        "  LEFT JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA\n"
        " WHERE TR.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"));
    // One row per address of type 'FI', in the order of their ids; an entity without one gives an
    // empty result.
    qryEntidade.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 9078*/ EE.EMAIL FROM NORVA_VEN.ENTIDADE EN\n"
        "  JOIN NORVA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = EN.ID_ENTIDADE AND EE.TIPO_MAIL = 'FI'\n"
        " WHERE EN.ID_ENTIDADE = :id_entidade ORDER BY EE.ID_ENTIDADE_EMAIL"));
}

}  // namespace printing

namespace printing {

namespace data = platform::data;

// Wraps the laser selection for registration, adding the integration id and the account's
// approval. The local query serves to edit the text and is not opened. The returned text still
// contains :OPCAO_VALOR and :DATA_BASE, which the caller must fill.
QString textoTitulosRegistro()
{
    data::Query selecao;
    selecao.SQL.SetText(textoSelecaoTitulos(false));
    // Both sections are switched off first, then CRITERIO-01 on, so the result depends on the
    // notes under key 9 and not on titles left under key 10.
    U_NORVA::AlternaSecoesSQL(selecao, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    U_NORVA::AlternaSecoesSQL(selecao, {QStringLiteral("CRITERIO-01")}, true);
    // The approval is a scalar subquery, so there may be at most one row per collection kind and
    // account, or Oracle raises an error. Unquoted aliases come back in upper case, and hibrido is
    // the text true, not a boolean.
    return QStringLiteral("SELECT /*PRG# 9072*/ X.*, TR.ID_INTEGRACAO_PLUGBOLETO, 'BRASIL' SacadoEnderecoPais, 'true' hibrido,\n"
                          "       (SELECT HB.HOMOLOGADO FROM NORVA_FIN.HOMOLOGACAO_BOLETO HB\n"
                          "         WHERE HB.ID_ESPECIE_COBRANCA = X.ID_ESPECIE_COBRANCA\n"
                          "           AND HB.SEQUENCIAL_CONTA_CORRENTE = X.SEQ_CONTA_CORRENTE_DEFAULT) conta_homologada\n"
                          "  FROM (\n") +
           selecao.SQL.Text() +
           QStringLiteral("\n) X\n  JOIN NORVA_FIN.TITULO_RECEBER TR ON TR.SEQUENCIAL_TITULO_RECEBER = X.SEQUENCIAL_TITULO_RECEBER\n"
                          " ORDER BY X.NOTA_SAIDA, X.SEQUENCIAL_TITULO_RECEBER");
}

// Prepares the observation query to follow the current title. The handler keeps a reference to
// titulos, so that dataset must outlive the query's use, and the query must be closed and opened
// again after moving to another title.
void preparaObservacaoRegistro(data::Query& observacao, data::DataSet& titulos)
{
    observacao.SQL.SetText(QStringLiteral(
        "SELECT NVL((SELECT CASE WHEN C.UTILIZA_OBSERVACAO_BOLETO = 1 THEN C.OBSERVACAO_BOLETO END\n"
        "              FROM NORVA_FIN.CONTA_CORRENTE C WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE),\n"
        "            B.OBSERVACAO_BOLETO) OBSERVACAO_BOLETO\n"
        "  FROM NORVA_FIN.BANCO B WHERE B.CODIGO_BANCO = :BANCO"));
    // The parameters are read at opening time, not here, so titulos need not be open yet when this
    // is called.
    observacao.BeforeOpen = [&titulos](data::DataSet& ds) {
        auto& q = static_cast<data::Query&>(ds);
        q.ParamByName(QStringLiteral("BANCO")).SetAsFloat(titulos.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat());
        q.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
            .SetAsFloat(titulos.FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).AsFloat());
    };
}

// Prepares a query that rereads the titles of titulos from the database, so it sees an integration
// id saved after titulos was opened. Here CC is the account in use, the title's own or else the
// bank's, whereas in the selection text CC is the bank's default alone.
void preparaImpressaoRegistro(data::Query& impressao, data::DataSet& titulos)
{
    impressao.SQL.SetText(QStringLiteral(
        "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.VALOR, T.ID_INTEGRACAO_PLUGBOLETO, E.CGC CNPJ,\n"
        "       NVL(CC.TIPO_IMPRESSAO_PLUGBOLETO, 0) TIPO_IMPRESSAO_PLUGBOLETO,\n"
        "       (SELECT MAX(HB.HOMOLOGADO) FROM NORVA_FIN.HOMOLOGACAO_BOLETO HB\n"
        "         WHERE HB.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
        "           AND HB.SEQUENCIAL_CONTA_CORRENTE = CC.SEQUENCIAL_CONTA_CORRENTE) conta_homologada\n"
        "  FROM NORVA_FIN.TITULO_RECEBER T\n"
        "  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
        "  LEFT JOIN NORVA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO\n"
        "  LEFT JOIN NORVA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = NVL(T.SEQUENCIAL_CONTA_CORRENTE, "
        "B.SEQUENCIAL_CONTA_CORRENTE)\n"
        " WHERE T.SEQUENCIAL_TITULO_RECEBER IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 12)\n"
        " ORDER BY T.SEQUENCIAL_TITULO_RECEBER"));
    // The list under key 12 is rebuilt at each opening, so the query follows whatever titulos
    // holds then. A title that appears twice there, once per note, still comes back once, because
    // IN ignores repeats.
    impressao.BeforeOpen = [&titulos](data::DataSet&) {
        U_NORVA::LimpaClausulaIn(12);
        // The loop leaves titulos past its last row, so do not open this query while stepping
        // through that dataset. With no titles the list stays empty and the query returns nothing.
        for (titulos.First(); !titulos.Eof(); titulos.Next())
            U_NORVA::InsereClausulaIn(12, titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat());
    };
}

}  // namespace printing
