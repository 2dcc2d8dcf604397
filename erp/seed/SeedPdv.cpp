/*
 * Fills a point-of-sale schema with one company, two points of sale and two coupons waiting to be
 * issued, one as an NFC-e and one as a CF-e. seedPontoDeVenda is the entry point, and it writes
 * each row after the rows whose keys it uses: company, parameters and products before a coupon,
 * the coupon before its items and receipts. The first coupon carries an access key from
 * chaveCupomSeed, which builds it on cnpjPontoDeVenda. The amounts are literals that agree with
 * each other, so changing one price means changing the item, tax, coupon and receipt values too.
 */
#include "erp/seed/SeedPdv.h"

#include "erp/seed/SeedChave.h"

namespace erp {

// Kept without the mask because the access key takes it digit by digit. The company row below
// holds the same number with its mask, so the two have to change together.
QString cnpjPontoDeVenda() { return QStringLiteral("12345678000195"); }

// Joins fixed parts, the padded number and the numeric code, then appends a modulo 11 check digit.
// The parts before the numeric code take 35 digits (2+4+14+5+9+1), so codigoNumericoSeed has to
// give eight for the key to reach the standard 44. A number of more than nine digits is not cut by
// the padding and would make the key longer.
QString chaveCupomSeed(long long numero)
{
    // Number 301 becomes 000000301. In "65001" the model 65 is followed by series 001, which
    // matches SERIE '1' of the coupon that uses the key.
    const QString semDigito = QStringLiteral("35") + QStringLiteral("2403") + cnpjPontoDeVenda() + QStringLiteral("65001")
                              + QString::number(numero).rightJustified(9, QLatin1Char('0')) + QStringLiteral("1")
                              + codigoNumericoSeed(numero);
    // Weights run from the rightmost digit as 2, 3 and so on up to 9, then start again at 2: the
    // eighth digit from the right counts 9 times and the ninth twice.
    int soma = 0, peso = 2;
    for (int i = int(semDigito.size()) - 1; i >= 0; --i) {
        soma += semDigito[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // A remainder of 4 gives the digit 7. Remainders 0 and 1 would give 11 and 10, which do not
    // fit in one digit, so both become 0.
    return semDigito + QString::number(resto < 2 ? 0 : 11 - resto);
}

// Every row has a fixed key, so a second run on the same database would insert the same keys
// again.
void seedPontoDeVenda(Connection& conn, const LoginPontoDeVenda& l)
{
    exec(conn, "INSERT INTO NORVA_PDV.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, "
               "ENDERECO, NUMERO, BAIRRO, CODIGO_MUNICIPIO, MUNICIPIO, UF, CEP, FONE, REGIME_TRIBUTARIO) VALUES "
               "(1, 'NORVA COMERCIO DE INSUMOS LTDA', 'NORVA LOJA', '12.345.678/0001-95', '110.042.490.114', "
               "'AVENIDA BRASIL', '1500', 'CENTRO', '3550308', 'SAO PAULO', 'SP', '01001000', '1133334444', 3)");
    // The port is text in the login and a number here; text that is not a number, or is empty, is
    // stored as 0. The SAT settings are added to this same row by an UPDATE further down, so the
    // row has to exist by then.
    exec(conn, "INSERT INTO NORVA_PDV.PARAMETROS (CODIGO_EMPRESA, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, EDOC_USUARIO, "
               "EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, VERSAO_XML_NFCE, VERSAO_XML, "
               "IDENTIFICACAO_AMBIENTE_NFCE) VALUES (1, :1, :2, :3, :4, :5, :6, "
               "'Sem internet;Servidor da SEFAZ fora do ar', '4.00', '4.00', 2)",
         {Value(l.host), Value(l.porta.toDouble()), Value(l.grupo), Value(l.usuario), Value(l.senha), Value(l.delimitador)});
    exec(conn, "INSERT INTO NORVA_PDV.PARAMETROS_VENDA (CODIGO_EMPRESA, SERIE_NFE) VALUES (1, '1')");
    exec(conn, "INSERT INTO NORVA_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, DESCRICAO, ATIVO, MODO_INTEGRACAO, "
               "TIPO_EMISSAO, NFCE_IMPRESSORA, FORMA_IMPRESSAO, SERIE_NOTA) VALUES "
               "(1, 1, 'Caixa 01', 1, 'ONLINE', '1', 'Termica Caixa 01', 'E', '1')");
    // Unlike the first point of sale this one has no printer, and it numbers its notes in series
    // 2, so the two do not share a numbering.
    exec(conn, "INSERT INTO NORVA_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, DESCRICAO, ATIVO, MODO_INTEGRACAO, "
               "TIPO_EMISSAO, FORMA_IMPRESSAO, SERIE_NOTA) VALUES (2, 1, 'Caixa 02', 1, 'ONLINE', '1', 'E', '2')");
    exec(conn, "INSERT INTO NORVA_PDV.CLIENTE (ID_CLIENTE, RAZAO_SOCIAL, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, "
               "CODIGO_MUNICIPIO, UF, CEP) VALUES (1, 'JOAO DA SILVA', 'RUA DAS FLORES', '12', 'JARDIM', 'SAO PAULO', "
               "'3550308', 'SP', '01002000')");
    exec(conn, "INSERT INTO NORVA_PDV.NATUREZA_OPERACAO VALUES (5102, 'VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS')");
    // The product inserts name no columns, so they depend on the table having exactly five columns
    // in this order.
    exec(conn, "INSERT INTO NORVA_PDV.PRODUTO VALUES (10, 'RACAO BOVINOS 25KG', 'SC', '2309.90.10', NULL)");
    exec(conn, "INSERT INTO NORVA_PDV.PRODUTO VALUES (11, 'SAL MINERAL 5KG', 'PC', '2501.00.90', NULL)");
    exec(conn, "INSERT INTO NORVA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, ATIVO) "
               "VALUES (1, 'DINHEIRO', '01', 1)");
    // The coupon's model and the technical notes of its payment groups.
    exec(conn, "INSERT INTO NORVA_PDV.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO) VALUES (65, '65')");
    // Six rows, three versions for each environment, all in force from the same date, so the date
    // alone does not tell one version from another.
    for (const char* ambiente : {"P", "H"})
        for (const double versao : {1.0, 1.1, 1.2})
            exec(conn, "INSERT INTO NORVA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO, VERSAO, MODELO, AMBIENTE, DATA_VIGENCIA) "
                       "VALUES ('2020.006', :1, '65', :2, TO_DATE('01/04/2021', 'dd/mm/yyyy'))",
                 {Value(versao), Value(ambiente)});
    // The number 301 appears twice, as NUMERO_CUPOM and inside the key, and has to be the same in
    // both. The total 172.40 is the sum of the two items below, 149.80 and 22.60; the change of
    // 7.60 is stored apart and is not part of the receipt.
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, NUMERO_CUPOM, SERIE, CHAVE_ACESSO, "
               "SITUACAO, TIPO_EMISSAO_NFCE, DATA_EMISSAO, CRIACAO_DATA, CRIACAO_USER, CPF, ID_CLIENTE, VALOR_TOTAL, "
               "VALOR_TROCO, RESOLVER_CONTINGENCIA_OFFLINE, ID_MODELO_DOCUMENTO_EFD) VALUES (:1, 1, 1, 301, '1', :2, 'D', 1, "
               "SYSDATE, SYSDATE - 1/24, 'CAIXA', '12345678909', 1, 172.40, 7.60, 1, 65)",
         {Value(kSeedCupom), Value(chaveCupomSeed(301))});
    // Two bags at 74.90 make 149.80, and 18 % of that base is 26.964, stored as 26.96.
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, QUANTIDADE, "
               "VALOR_UNITARIO, VALOR_TOTAL, VALOR_DESCONTO, CODIGO_NATUREZA_OPERACAO, ICMS_CST, ICMS_ALIQUOTA, "
               "ICMS_BASE, ICMS_VALOR, PIS_CST, COFINS_CST, ORIGEM, VALOR_TOTAL_TRIBUTOS) VALUES "
               "(1, :1, 1, 10, 2, 74.90, 149.80, 0, 5102, '000', 18, 149.80, 26.96, '01', '01', 0, 30.10)",
         {Value(kSeedCupom)});
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, QUANTIDADE, "
               "VALOR_UNITARIO, VALOR_TOTAL, VALOR_DESCONTO, CODIGO_NATUREZA_OPERACAO, ICMS_CST, ICMS_ALIQUOTA, "
               "ICMS_BASE, ICMS_VALOR, PIS_CST, COFINS_CST, ORIGEM, VALOR_TOTAL_TRIBUTOS) VALUES "
               "(2, :1, 2, 11, 1, 22.60, 22.60, 0, 5102, '040', 0, 0, 0, '01', '01', 0, 4.20)",
         {Value(kSeedCupom)});
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, VALOR, ORIGEM, "
               "RECEBIMENTO_ENVIADO) VALUES (1, :1, 1, 172.40, 'M', 1)",
         {Value(kSeedCupom)});

    // The CF-e through point of sale 1's SAT.
    exec(conn, "UPDATE NORVA_PDV.PARAMETROS SET SAT_DELIMITADOR = '|', CNPJ_SOFTWARE_HOUSE = '16716114000172' "
               "WHERE CODIGO_EMPRESA = 1");
    exec(conn, "INSERT INTO NORVA_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, SAT_ID_MODELO_DOCUMENTO) VALUES (1, 59)");
    exec(conn, "UPDATE NORVA_PDV.PDV SET SAT_IP = :1, SAT_PORTA = :2, SAT_SERIE = '900004019', SAT_VERSAO = '0.08', "
               "SAT_SIGN_AC = ' SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT ' WHERE SEQUENCIAL_PDV = 1",
         {Value(l.host.contains(QLatin1String("://")) ? l.host : QStringLiteral("http://") + l.host),
          l.portaSat.isEmpty() ? Value() : Value(l.portaSat)});
    exec(conn, "INSERT INTO NORVA_PDV.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (3550308, 'SAO PAULO', 'SP')");
    // Ties the postal code of customer 1 to the city whose id equals the customer's municipality
    // code.
    exec(conn, "INSERT INTO NORVA_PDV.CEP (CEP, ID_CIDADE) VALUES ('01002000', 3550308)");
    exec(conn, "INSERT INTO NORVA_PDV.PRODUTO VALUES (12, 'RAÇÃO ÁGUA E SAL Nº 2', 'UN', '2309.90.90', '17.012.00')");
    exec(conn, "INSERT INTO NORVA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, ATIVO) "
               "VALUES (2, 'CARTAO DE CREDITO', '03', 1)");
    exec(conn, "INSERT INTO NORVA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, ATIVO) "
               "VALUES (3, 'CARTAO DE DEBITO', '04', 1)");
    // The total 170.90 is 147.30 from the first item after its discounts plus 23.60 from the
    // second with its increase. No access key is given, so that column stays null.
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, NUMERO_CUPOM, SERIE, SITUACAO, "
               "TIPO_EMISSAO_NFCE, DATA_EMISSAO, CRIACAO_DATA, CRIACAO_USER, CPF, ID_CLIENTE, VALOR_TOTAL, VALOR_TROCO, "
               "VALOR_APROXIMADO_TRIBUTOS, VALOR_TOTAL_TRIBUTOS) VALUES (:1, 1, 1, 302, '1', 'D', 1, SYSDATE, "
               "SYSDATE - 1/24, 'CAIXA', '12345678909', 1, 170.90, 9.10, 0, 34.30)",
         {Value(kSeedCupomSat)});
    // The two discounts lower the tax base: 149.80 - 2.00 - 0.50 = 147.30. From it come 26.51 at
    // 18 %, 2.43 at 1.65 % and 11.19 at 7.60 %.
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, QUANTIDADE, "
               "VALOR_UNITARIO, VALOR_TOTAL, VALOR_DESCONTO, VALOR_DESCONTO_VENDA, CODIGO_NATUREZA_OPERACAO, ICMS_CST, "
               "ICMS_ALIQUOTA, ICMS_BASE, ICMS_VALOR, PIS_CST, PIS_BASE, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_BASE, "
               "COFINS_ALIQUOTA, COFINS_VALOR, ORIGEM, VALOR_APROXIMADO_TRIBUTOS, VALOR_TOTAL_TRIBUTOS) VALUES "
               "(11, :1, 1, 10, 2, 74.90, 149.80, 2.00, 0.50, 5102, '000', 18, 147.30, 26.51, '01', 147.30, 1.65, 2.43, "
               "'01', 147.30, 7.60, 11.19, 0, 30.10, 31.00)",
         {Value(kSeedCupomSat)});
    // A fractional quantity: 1.5 x 15.0667 is 22.60005, stored as 22.60, and the increase of 1.00
    // stays in its own column.
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, QUANTIDADE, "
               "VALOR_UNITARIO, VALOR_TOTAL, VALOR_ACRESCIMO_VENDA, CODIGO_NATUREZA_OPERACAO, ICMS_CST, ICMS_ALIQUOTA, "
               "ICMS_BASE, ICMS_VALOR, PIS_CST, PIS_VALOR, COFINS_CST, COFINS_VALOR, ORIGEM, VALOR_TOTAL_TRIBUTOS) VALUES "
               "(12, :1, 2, 12, 1.5, 15.0667, 22.60, 1.00, 5102, '060', 0, 0, 0, '06', 0, '03', 0.71, 9, 4.20)",
         {Value(kSeedCupomSat)});
    // With the two receipts that follow, 50.90 + 20.00 + 100.00 makes the coupon's 170.90;
    // counting the cancelled one as well would give 270.90.
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, VALOR, ORIGEM, "
               "RECEBIMENTO_ENVIADO) VALUES (11, :1, 1, 50.90, 'M', 1)",
         {Value(kSeedCupomSat)});
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, VALOR, ORIGEM, "
               "RECEBIMENTO_ENVIADO) VALUES (12, :1, 3, 20.00, NULL, 1)",
         {Value(kSeedCupomSat)});
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, VALOR, ORIGEM, "
               "RECEBIMENTO_ENVIADO) VALUES (13, :1, 2, 100.00, 'T', 1)",
         {Value(kSeedCupomSat)});
    // A card payment cancelled at the terminal, paid again by the one above: not in the CF-e.
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, VALOR, ORIGEM, "
               "RECEBIMENTO_ENVIADO) VALUES (14, :1, 2, 100.00, 'T', 1)",
         {Value(kSeedCupomSat)});
    // Receipt 14 has both a 'CRT' and a 'CNC' operation while receipt 13 has just the 'CRT'. The
    // 'CNC' row is what marks 14 as cancelled, because the two receipts are otherwise alike.
    exec(conn, "INSERT INTO NORVA_PDV.TEF_OPERACAO (ID_TEF_OPERACAO, ID_CUPOM_RECEBIMENTO, TIPO_OPERACAO) VALUES (1, 14, 'CRT')");
    exec(conn, "INSERT INTO NORVA_PDV.TEF_OPERACAO (ID_TEF_OPERACAO, ID_CUPOM_RECEBIMENTO, TIPO_OPERACAO) VALUES (2, 14, 'CNC')");
    exec(conn, "INSERT INTO NORVA_PDV.TEF_OPERACAO (ID_TEF_OPERACAO, ID_CUPOM_RECEBIMENTO, TIPO_OPERACAO) VALUES (3, 13, 'CRT')");
}

}  // namespace erp
