-- NORVA_RH: employees; the per-user rights of the invoice screens are columns of the
-- employee row whose USERNAME is the database user.

CREATE TABLE NORVA_RH.FUNCIONARIO (
    CODIGO_FUNCIONARIO          REAL NOT NULL PRIMARY KEY,
    NOME                        VARCHAR2(60) NOT NULL,
    USERNAME                    VARCHAR2(30),
    ID_ENTIDADE                 REAL,
    ATIVO                       REAL,
    ALTERAR_VALOR_NOTA          REAL,
    PERMITE_EXCLUIR_DISTRIB_FIN REAL,
    ALTERAR_DISTRIBUICAO        REAL,
    CTE_PERMITIR_FATURAR        REAL
);
CREATE UNIQUE INDEX NORVA_RH.FUNCIONARIO_USERNAME ON NORVA_RH.FUNCIONARIO (USERNAME);
