-- The NORVA schema objects the global library and the data module use: the one-row
-- configuration table, the auxiliary table of long IN lists, the audit log and the
-- installation's parameters. The session hand-over table NORVA.NORVA_SESSION is private
-- to each session (a global temporary table); erp/packages/pkg_norva.cpp creates it on
-- every connection.

-- One row; each setting is a column.
CREATE TABLE NORVA.CONFIG_NORVA (
    ATIVA_LOG_AUDITORIA          REAL,
    PLANO_CONTAS_UNIFICADO       REAL,
    UTILIZA_REPLICACAO_DADOS     REAL,
    UTILIZA_ACADEMICO            REAL,
    INSERE_TITULO_AUTOMATICO_NF  REAL,
    RECIBO_TITULO_PAGAR          REAL,
    ATIVA_NOTA_ENTRADA_UNIFICADA REAL,
    INICIO_IMPOSTO_ENTRADA_AUTO  VARCHAR2(30),
    CODIGO_PAIS_EMPRESA          REAL,
    MOEDA_NACIONAL               REAL,
    MOEDA_ESTRANGEIRA1           REAL,
    CODIGO_FUNCAO_MOTORISTA      REAL,
    CALCULO_MORA                 VARCHAR2(30),
    CALCULO_MULTA                VARCHAR2(30),
    CALCULO_FATURAMENTO          VARCHAR2(30),
    IMPRIME_GUIA_TRANSITO        VARCHAR2(100),
    IMPRIME_CERTIFICADO_INSPECAO VARCHAR2(100),
    MASCARA_CNPJ                 VARCHAR2(30),
    MASCARA_CPF                  VARCHAR2(30)
);

-- One row per value of a list; CHAVE tells the lists apart, one value column is filled.
CREATE TABLE NORVA.CLAUSULA_IN (
    CHAVE    REAL NOT NULL,
    NUMERO   REAL,
    DATA     DATE,
    CARACTER VARCHAR2(4000)
);
CREATE INDEX NORVA.CLAUSULA_IN_CHAVE ON NORVA.CLAUSULA_IN (CHAVE);

-- One row per audited action.
CREATE TABLE NORVA.LOG_NORVA (
    USUARIO    VARCHAR2(30),
    DATA       DATE,
    FORM       VARCHAR2(100),
    ACTION     VARCHAR2(100),
    OBSERVACAO VARCHAR2(4000)
);

-- The installation's parameters; the smallest name is the installation's name.
CREATE TABLE NORVA.PARAMETERS (
    NAME  VARCHAR2(100) NOT NULL,
    VALUE VARCHAR2(4000)
);

-- An installation always holds its configuration row; auditing is off (0 turns it on).
INSERT INTO NORVA.CONFIG_NORVA (ATIVA_LOG_AUDITORIA, PLANO_CONTAS_UNIFICADO, CODIGO_PAIS_EMPRESA)
VALUES (1, 0, 1058);
