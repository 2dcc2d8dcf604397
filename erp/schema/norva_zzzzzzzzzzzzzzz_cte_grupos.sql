-- The CT-e groups of the 4.00 layout beyond the modal's own columns: the handling codes of an
-- air cargo, a container's paper notes (a document row without an NF-e key) and the railways
-- involved in mutual traffic.
CREATE TABLE NORVA_FIS.CTE_MANUSEIO (
    ID_CTE_MANUSEIO REAL NOT NULL PRIMARY KEY,
    ID_CTE          REAL NOT NULL,
    CODIGO          VARCHAR2(2)
);
ALTER TABLE NORVA_FIS.CTE_CONTEINER_DOCUMENTO ADD (SERIE VARCHAR2(3), NUMERO VARCHAR2(20), UNIDADE_RATEADA REAL);
CREATE TABLE NORVA_FIS.CTE_FERROVIA_ENVOLVIDA (
    ID_CTE_FERROVIA_ENVOLVIDA REAL NOT NULL PRIMARY KEY,
    ID_CTE                    REAL NOT NULL,
    CNPJ                      VARCHAR2(14),
    CODIGO_INTERNO            VARCHAR2(10),
    INSCRICAO_ESTADUAL        VARCHAR2(14),
    RAZAO_SOCIAL              VARCHAR2(60),
    LOGRADOURO                VARCHAR2(255),
    NUMERO                    VARCHAR2(60),
    COMPLEMENTO               VARCHAR2(60),
    BAIRRO                    VARCHAR2(60),
    CIDADE_CODIGO_IBGE        REAL,
    CIDADE                    VARCHAR2(60),
    CEP                       VARCHAR2(8),
    UF                        VARCHAR2(2)
);
