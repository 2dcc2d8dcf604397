/*
 * Sets the contingency parameters of company 1 and adds two notes issued in EPEC, whose access
 * keys are built from the company's own state code and CNPJ. The company and its state must
 * already be seeded.
 */
#include "erp/seed/SeedSefaz.h"

#include "erp/seed/SeedChave.h"

#include <QDate>
#include <QRegularExpression>

namespace erp {

void seedSefaz(Connection& conn)
{
    // Reasons are separated by ';' with uneven spaces around it. The first is repeated as the
    // notes' justification.
    exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 5, "
               "EDOC_MOTIVOS_CONTINGENCIA = 'Serviço da SEFAZ paralisado; Falha de comunicação com a SEFAZ ;"
               "Problemas na rede interna da empresa' WHERE CODIGO_EMPRESA = 1");
    // Two NF-e (model 55 in the key) issued in EPEC and still in processing; ids above the
    // generated notes'.
    const Value uf = scalar(conn, "SELECT CODIGO_ORGAO_SEFAZ FROM NORVA_MAT.ESTADO ES JOIN NORVA_FIS.EMPRESA E "
                                  "ON E.UF = ES.UF WHERE E.CODIGO_EMPRESA = 1");
    QString cnpj = scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    // Drops the mask, since the key takes digits alone.
    cnpj.remove(QRegularExpression(QStringLiteral("\\D")));
    for (int i = 1; i <= 2; ++i) {
        // The final 4 is the emission form and has to equal FORMA_EMISSAO in the row below.
        const QString chave = chaveSeed(uf.toString(), QDate::currentDate().toString(QStringLiteral("yyMM")), cnpj, 90000 + i, 4);
        // Gives ids 980001 and 980002, worth 1500 and 3000.
        exec(conn,
             "INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, TIPO_DOCUMENTO, MODELO, ESPECIE, SERIE, "
             "NUMERO_DOCUMENTO, CHAVE_ACESSO, DATA_EMISSAO, DATA_SAIDA_ENTRADA, NOME_DEST, VALOR_TOTAL, SITUACAO, "
             "FORMA_EMISSAO, EMITENTE, ORIGEM, JUSTIFICATIVA_CONTINGENCIA, USUARIO_CRIACAO, DATA_CRIACAO) "
             "VALUES (:1, 1, 1, '55', 'NFE', '1', :2, :3, TRUNC(SYSDATE), TRUNC(SYSDATE), 'CLIENTE EPEC', :4, 'P', 4, 0, "
             "'A', 'Serviço da SEFAZ paralisado', 'NORVA', TRUNC(SYSDATE))",
             {Value(980000 + i), Value(90000 + i), Value(chave), Value(1500.0 * i)});
    }
}

}  // namespace erp
