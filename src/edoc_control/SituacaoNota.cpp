/*
 * Builds the SQL text that words a note's situation; no query runs here.
 */
#include "edoc_control/SituacaoNota.h"

namespace edoc_control {

QString sqlSituacaoNota(const QString& n, int tamanho)
{
    // A company with no parameter row, or a null UTILIZA_NFE, counts as 1.
    return QStringLiteral("CASE WHEN %1.SITUACAO = 'A' AND %1.NUMERO_PROTOCOLO IS NULL "
                          "AND NVL((SELECT PV.UTILIZA_NFE FROM NORVA_VEN.PARAMETROS PV "
                          "WHERE PV.CODIGO_EMPRESA = %1.CODIGO_EMPRESA), 1) <> 1 THEN 'IMPRESSA' "
                          "ELSE SUBSTR(NORVA_NFE.DESCRICAO_SITUACAO(%1.SITUACAO, 'NF'), 1, %2) END")
        .arg(n)
        .arg(tamanho);
}

}  // namespace edoc_control
