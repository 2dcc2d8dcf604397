#include "erp/seed/SeedPdv.h"

#include "erp/seed/SeedChave.h"

namespace erp {

QString cnpjPontoDeVenda() { return QStringLiteral("12345678000195"); }

QString chaveCupomSeed(long long numero)
{
    const QString semDigito = QStringLiteral("35") + QStringLiteral("2403") + cnpjPontoDeVenda() + QStringLiteral("65001")
                              + QString::number(numero).rightJustified(9, QLatin1Char('0')) + QStringLiteral("1")
                              + codigoNumericoSeed(numero);
    int soma = 0, peso = 2;
    for (int i = int(semDigito.size()) - 1; i >= 0; --i) {
        soma += semDigito[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return semDigito + QString::number(resto < 2 ? 0 : 11 - resto);
}

void seedPontoDeVenda(Connection& conn, const LoginPontoDeVenda& l)
{
    exec(conn, "INSERT INTO NORVA_PDV.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, "
               "ENDERECO, NUMERO, BAIRRO, CODIGO_MUNICIPIO, MUNICIPIO, UF, CEP, FONE, REGIME_TRIBUTARIO) VALUES "
               "(1, 'NORVA COMERCIO DE INSUMOS LTDA', 'NORVA LOJA', '12.345.678/0001-95', '110.042.490.114', "
               "'AVENIDA BRASIL', '1500', 'CENTRO', '3550308', 'SAO PAULO', 'SP', '01001000', '1133334444', 3)");
    exec(conn, "INSERT INTO NORVA_PDV.PARAMETROS (CODIGO_EMPRESA, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, EDOC_USUARIO, "
               "EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, VERSAO_XML_NFCE, VERSAO_XML, "
               "IDENTIFICACAO_AMBIENTE_NFCE) VALUES (1, :1, :2, :3, :4, :5, :6, "
               "'Sem internet;Servidor da SEFAZ fora do ar', '4.00', '4.00', 2)",
         {Value(l.host), Value(l.porta.toDouble()), Value(l.grupo), Value(l.usuario), Value(l.senha), Value(l.delimitador)});
    exec(conn, "INSERT INTO NORVA_PDV.PARAMETROS_VENDA (CODIGO_EMPRESA, SERIE_NFE) VALUES (1, '1')");
    exec(conn, "INSERT INTO NORVA_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, DESCRICAO, ATIVO, MODO_INTEGRACAO, "
               "TIPO_EMISSAO, NFCE_IMPRESSORA, FORMA_IMPRESSAO, SERIE_NOTA) VALUES "
               "(1, 1, 'Caixa 01', 1, 'ONLINE', '1', 'Termica Caixa 01', 'E', '1')");
    exec(conn, "INSERT INTO NORVA_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, DESCRICAO, ATIVO, MODO_INTEGRACAO, "
               "TIPO_EMISSAO, FORMA_IMPRESSAO, SERIE_NOTA) VALUES (2, 1, 'Caixa 02', 1, 'ONLINE', '1', 'E', '2')");
    exec(conn, "INSERT INTO NORVA_PDV.CLIENTE (ID_CLIENTE, RAZAO_SOCIAL, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, "
               "CODIGO_MUNICIPIO, UF, CEP) VALUES (1, 'JOAO DA SILVA', 'RUA DAS FLORES', '12', 'JARDIM', 'SAO PAULO', "
               "'3550308', 'SP', '01002000')");
    exec(conn, "INSERT INTO NORVA_PDV.NATUREZA_OPERACAO VALUES (5102, 'VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS')");
    exec(conn, "INSERT INTO NORVA_PDV.PRODUTO VALUES (10, 'RACAO BOVINOS 25KG', 'SC', '2309.90.10', NULL)");
    exec(conn, "INSERT INTO NORVA_PDV.PRODUTO VALUES (11, 'SAL MINERAL 5KG', 'PC', '2501.00.90', NULL)");
    exec(conn, "INSERT INTO NORVA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, ATIVO) "
               "VALUES (1, 'DINHEIRO', '01', 1)");
    exec(conn, "INSERT INTO NORVA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, NUMERO_CUPOM, SERIE, CHAVE_ACESSO, "
               "SITUACAO, TIPO_EMISSAO_NFCE, DATA_EMISSAO, CRIACAO_DATA, CRIACAO_USER, CPF, ID_CLIENTE, VALOR_TOTAL, "
               "VALOR_TROCO, RESOLVER_CONTINGENCIA_OFFLINE) VALUES (:1, 1, 1, 301, '1', :2, 'D', 1, SYSDATE, "
               "SYSDATE - 1/24, 'CAIXA', '12345678909', 1, 172.40, 7.60, 1)",
         {Value(kSeedCupom), Value(chaveCupomSeed(301))});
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
}

}  // namespace erp
