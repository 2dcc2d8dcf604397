-- Cargo insurers and the endorsement (averbação) of a CT-e's cargo insurance at the insurer's
-- service. An insurer that uses the service (UTILIZA_WEB_SERVICE 1) has its login there
-- (CODIGO_ATM, USUARIO_WEB_SERVICE, SENHA_WEB_SERVICE); BO_ENVIAR_AVERBACAO_PENDENTE 1 resends
-- a cancelled CT-e's endorsement cancellation left pending, within NUMERO_DIA_ENVIO days of
-- its emission. SITUACAO_AVERBACAO of an insurance row: P pending (or empty), A endorsed,
-- C endorsement cancelled.

CREATE TABLE NORVA_FIS.SEGURADORA (
    ID_SEGURADORA                REAL NOT NULL PRIMARY KEY,
    NOME                         VARCHAR2(60),
    CNPJ                         VARCHAR2(14),
    UTILIZA_WEB_SERVICE          REAL,
    CODIGO_ATM                   VARCHAR2(20),
    USUARIO_WEB_SERVICE          VARCHAR2(60),
    SENHA_WEB_SERVICE            VARCHAR2(60),
    BO_ENVIAR_AVERBACAO_PENDENTE REAL,
    NUMERO_DIA_ENVIO             REAL
);

ALTER TABLE NORVA_FIS.CTE_SEGURO ADD (ID_SEGURADORA REAL, SITUACAO_AVERBACAO VARCHAR2(1),
    ORIGEM_AVERBACAO VARCHAR2(1), XML_RETORNO_AVERBACAO CLOB, USUARIO_AVERBACAO VARCHAR2(30),
    DATA_AVERBACAO DATE, XML_RETORNO_CANCELAMENTO CLOB, USUARIO_CANCELAMENTO VARCHAR2(30),
    DATA_CANCELAMENTO DATE);

-- The insurance of a trip order behind a CT-e, with the endorsement number it carries.
CREATE TABLE NORVA_FIS.CTE_VIAGEM_PEDIDO_SEGURO (
    ID_CTE_VIAGEM_PEDIDO_SEGURO REAL NOT NULL PRIMARY KEY,
    ID_CTE_VIAGEM               REAL NOT NULL,
    ID_PEDIDO                   REAL NOT NULL,
    ID_SEGURADORA               REAL,
    NUMERO_AVERBACAO            VARCHAR2(40)
);

CREATE SEQUENCE NORVA_FIS.SQ_MDFE_SEGURO_AVERBACAO START WITH 1000 INCREMENT BY 1;
