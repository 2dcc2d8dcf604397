// NORVA_NFE.CHAVE_ACESSO_CONTINGENCIA(id_nota_fiscal): the 36-digit security code printed for a
// note issued on security paper (FS-DA): the issuer's state, the emission form, the recipient's
// CNPJ or CPF, the total in cents, whether own ICMS and ICMS ST are charged (1 yes, 2 no), the
// day of issue and a modulo-11 check digit; null for a note it does not know.

#include "erp/Erp.h"

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_NFE.CHAVE_ACESSO_CONTINGENCIA", [](RoutineCall& c) {
        const Value base = scalar(
            c.connection,
            "SELECT LPAD(ES.CODIGO_ORGAO_SEFAZ, 2, '0') || TO_CHAR(NVL(N.FORMA_EMISSAO, 5)) || "
            "       LPAD(NVL(NORVA.SO_NUMERO(D.CGC_CPF), '0'), 14, '0') || "
            "       LPAD(TO_CHAR(ROUND(NVL(N.VALOR_TOTAL, 0) * 100)), 14, '0') || "
            "       CASE WHEN NVL(N.VALOR_ICMS, 0) > 0 THEN '1' ELSE '2' END || "
            "       CASE WHEN NVL(N.VALOR_ICMS_ST, 0) > 0 THEN '1' ELSE '2' END || TO_CHAR(N.DATA_EMISSAO, 'DD') "
            "  FROM NORVA_NFE.NOTA_FISCAL N "
            "  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
            "  JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF "
            "  LEFT JOIN NORVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
            " WHERE N.ID_NOTA_FISCAL = :1",
            {c.arg(0)});
        if (base.isNull()) {
            c.result = Value();
            return;
        }
        const QString digitos = base.toString();
        int soma = 0, peso = 2;
        for (int i = int(digitos.size()) - 1; i >= 0; --i) {
            soma += digitos[i].digitValue() * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        const int resto = soma % 11;
        c.result = Value(digitos + QString::number(resto < 2 ? 0 : 11 - resto));
    });
}

const PackageRegistrar reg("NORVA_NFE.CHAVE_ACESSO_CONTINGENCIA", &install);

}  // namespace
}  // namespace erp
