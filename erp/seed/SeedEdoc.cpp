#include "erp/seed/SeedEdoc.h"

#include "erp/CertificadoTeste.h"

#include <QDir>
#include <QRandomGenerator>

namespace erp {

void seedEdoc(Connection& conn, const SeedOptions& options)
{
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_NFE = 1, PERMITE_CONTIGENCIA_FSDA = 1 "
               "WHERE CODIGO_EMPRESA IN (1, 2)");
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET ORIGEM = 'A' WHERE EMITENTE = 0");
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO_CANCELAMENTO = '2' || NUMERO_PROTOCOLO, "
               "DATA_CANCELAMENTO = DATA_AUTORIZACAO + 1, USUARIO_CANCELAMENTO = USUARIO_CRIACAO "
               "WHERE SITUACAO = 'C'");
    const Value boleto = scalar(conn, "SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL "
                                      "WHERE EMITENTE = 0 AND SITUACAO = 'A'");
    if (!boleto.isNull())
        exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_BOLETO (ID_NOTA_FISCAL, PARCELA, LINHA_DIGITAVEL) "
                   "VALUES (:1, 1, '34191.79001 01043.510047 91020.150008 8 96610000015000')",
             {boleto});

    // A romaneio of company 1 with its first own notes.
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) "
               "VALUES (1, 501, 1, SYSDATE)");
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 1 WHERE ID_NOTA_FISCAL IN ("
               "SELECT ID_NOTA_FISCAL FROM (SELECT ID_NOTA_FISCAL FROM NORVA_NFE.NOTA_FISCAL "
               "WHERE CODIGO_EMPRESA = 1 AND EMITENTE = 0 ORDER BY ID_NOTA_FISCAL) WHERE ROWNUM <= 3)");

    if (options.certificateFolder.isEmpty()) return;
    QDir().mkpath(options.certificateFolder);
    CertificadoTeste c;
    c.caminho = QDir(options.certificateFolder).filePath(QStringLiteral("empresa1.pfx"));
    // A password of this database only: nothing in the sources.
    c.senha = QString::number(QRandomGenerator::system()->generate64(), 36);
    c.cnpj = scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    c.razaoSocial = scalar(conn, "SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    if (!criaCertificadoTeste(c)) return;
    exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :1, SENHA_CERTIFICADO = :2 WHERE CODIGO_EMPRESA = 1",
         {Value(c.caminho), Value(c.senha)});
}

}  // namespace erp
