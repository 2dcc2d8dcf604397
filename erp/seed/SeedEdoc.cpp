/*
 * Prepares the electronic documents of the demo companies by updating notes that already exist and
 * adding a romaneio, a trip, its CT-e and a manifest. Keys are fixed at small numbers, and later
 * rows refer to earlier ones through them: the trip names the romaneio, the CT-e name the trip,
 * and the manifest names both. The test certificate comes at the end because it is optional and
 * may end the function early.
 */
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
    // Derives the cancellation protocol by putting a 2 before the authorisation protocol, so 135
    // would become 2135, and dates it one day after the authorisation.
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO_CANCELAMENTO = '2' || NUMERO_PROTOCOLO, "
               "DATA_CANCELAMENTO = DATA_AUTORIZACAO + 1, USUARIO_CANCELAMENTO = USUARIO_CRIACAO "
               "WHERE SITUACAO = 'C'");
    // Null when no own note is authorised; the boleto is then left out.
    const Value boleto = scalar(conn, "SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL "
                                      "WHERE EMITENTE = 0 AND SITUACAO = 'A'");
    if (!boleto.isNull())
        exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_BOLETO (ID_NOTA_FISCAL, PARCELA, LINHA_DIGITAVEL) "
                   "VALUES (:1, 1, '34191.79001 01043.510047 91020.150008 8 96610000015000')",
             {boleto});

    // A romaneio of company 1 with its first own notes.
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) "
               "VALUES (1, 501, 1, SYSDATE)");
    // The ordering sits in an inner query because Oracle numbers rows before it sorts them. With
    // ROWNUM beside the ORDER BY, three arbitrary notes would be picked instead of the three
    // lowest keys.
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 1 WHERE ID_NOTA_FISCAL IN ("
               "SELECT ID_NOTA_FISCAL FROM (SELECT ID_NOTA_FISCAL FROM NORVA_NFE.NOTA_FISCAL "
               "WHERE CODIGO_EMPRESA = 1 AND EMITENTE = 0 ORDER BY ID_NOTA_FISCAL) WHERE ROWNUM <= 3)");

    // A trip of company 1 for romaneio 1 with two closed CT-e (one through an order, one
    // direct), a stand-alone CT-e still open, a manual one, and the romaneio's manifest.
    const Value cnpj = scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
    exec(conn, "INSERT INTO NORVA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, CPF_CNPJ, SEQUENCIAL_ROMANEIO, "
               "DATA_VIAGEM) VALUES (1, 1, :1, 1, SYSDATE)",
         {cnpj});
    // In viagem, 0 means no trip and is bound as null in the insert below.
    struct Cte {
        int id, viagem, numero, fechado, manual;
        const char* situacao;
        double valor;
    };
    // The first two rows belong to the trip. The cargo value is stored as 20 times the service
    // value, which gives 17010 and 24000 for them.
    const Cte ctes[] = {{1, 1, 101, 1, 0, "D", 850.5},  {2, 1, 102, 1, 0, "A", 1200},
                        {3, 0, 103, 1, 0, "P", 430.25}, {4, 0, 104, 1, 1, "D", 99},
                        {5, 0, 105, 0, 0, "D", 10}};
    for (const Cte& c : ctes)
        exec(conn, "INSERT INTO NORVA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, ID_CTE_VIAGEM, ESPECIE, SERIE, NUMERO_DOCUMENTO, "
                   "SITUACAO, FORMA_EMISSAO, TIPO_CTE, FECHADO, DOCUMENTO_MANUAL, CTE_IMPORTADO_TERCEIRO, "
                   "DOCUMENTO_EMITIDO_FORA_SISTEMA, CPF_CNPJ_EMITENTE, NOME_TOMADOR, DATA_EMISSAO, "
                   "VALOR_PRESTACAO_SERVICO_TOTAL, VALOR_TOTAL_CARGA) "
                   "VALUES (:1, 1, :2, 'CTE', '1', :3, :4, 1, 0, :5, :6, 0, 0, :7, 'TRANSPORTES SUL', SYSDATE, :8, :9)",
             {Value(c.id), c.viagem ? Value(c.viagem) : Value(), Value(c.numero), Value(c.situacao), Value(c.fechado),
              Value(c.manual), cnpj, Value(c.valor), Value(c.valor * 20)});
    // Ties CT-e 1 to order 1. CT-e 2 gets no such row and is reached only through its trip key.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM, ID_PEDIDO, ID_CTE) VALUES (1, 1, 1)");
    // The totals are typed in, not computed: 41010 is the cargo of the trip's two CT-e, 17010 +
    // 24000, and the counts are 2 CT-e and the 3 notes taken into the romaneio. Changing those
    // rows means changing these figures too.
    exec(conn, "INSERT INTO NORVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, ESPECIE, SERIE, NUMERO_MDFE, "
               "SITUACAO_MDFE, FORMA_EMISSAO, EMITENTE_RAZAO_SOCIAL, DATA_EMISSAO, TOTAL_VALOR_MERCADORIA_TRANSP, "
               "QUANTIDADE_CTE, QUANTIDADE_NFE, QUANTIDADE_MDFE, QUANTIDADE_OUTROS, USUARIO_CRIACAO, "
               "SEQUENCIAL_ROMANEIO, ID_CTE_VIAGEM) "
               "SELECT 1, 1, '58', 'MDFE', '1', 301, 'D', 1, RAZAO_SOCIAL, SYSDATE, 41010, 2, 3, 0, 0, 'NORVA$ADMIN', 1, 1 "
               "FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");

    // Without a folder the seed ends here, with all the document data above already in place.
    if (options.certificateFolder.isEmpty()) return;
    QDir().mkpath(options.certificateFolder);
    CertificadoTeste c;
    c.caminho = QDir(options.certificateFolder).filePath(QStringLiteral("empresa1.pfx"));
    // A password of this database only: nothing in the sources.
    c.senha = QString::number(QRandomGenerator::system()->generate64(), 36);
    c.cnpj = scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    c.razaoSocial = scalar(conn, "SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    // The path and password are stored only once the certificate has been made, so a failure
    // leaves the company's parameters as they were.
    if (!criaCertificadoTeste(c)) return;
    exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :1, SENHA_CERTIFICADO = :2 WHERE CODIGO_EMPRESA = 1",
         {Value(c.caminho), Value(c.senha)});
}

}  // namespace erp
