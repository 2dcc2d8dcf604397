-- The boleto configuration's homologation key, its divergences and history; the numbering
-- counters the range check reads; the outside registration service's id on a title and the
-- service's exchange history. Named to sort after the boleto tables it extends.

ALTER TABLE NORVA_FIN.HOMOLOGACAO_BOLETO ADD (
    ID_HOMOLOGACAO_BOLETO REAL,
    DATA_CHAVE_BOLETO     DATE,
    USUARIO_CHAVE_BOLETO  VARCHAR2(30),
    VERSAO_CHAVE_BOLETO   REAL);
CREATE SEQUENCE NORVA_FIN.SQ_HOMOLOGACAO_BOLETO START WITH 1000 INCREMENT BY 1;

-- The differences each user's last check found (USUARIO: the database user).
CREATE TABLE NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (
    SEQUENCIAL_CONTA_CORRENTE REAL,
    ID_ESPECIE_COBRANCA       REAL,
    SEQUENCIAL_TITULO_RECEBER REAL,
    CAMPO_ALTERADO            VARCHAR2(200),
    VALOR_ANTIGO              VARCHAR2(4000),
    VALOR_NOVO                VARCHAR2(4000),
    USUARIO                   VARCHAR2(30)
);

CREATE TABLE NORVA_FIN.HISTORICO_HOMOLOGACAO (
    ID_HISTORICO_HOMOLOGACAO  REAL NOT NULL PRIMARY KEY,
    SEQUENCIAL_CONTA_CORRENTE REAL,
    ID_ESPECIE_COBRANCA       REAL,
    TIPO                      VARCHAR2(1),
    SEQUENCIAL_TITULO_RECEBER REAL,
    USUARIO                   VARCHAR2(30),
    DATA                      DATE
);
CREATE SEQUENCE NORVA_FIN.SQ_HISTORICO_HOMOLOGACAO START WITH 1 INCREMENT BY 1;

-- The boleto counters: the bank's (numbering type 'B') or the account's ('C').
ALTER TABLE NORVA_FIN.BANCO ADD (NUMERO_BOLETO REAL);
ALTER TABLE NORVA_FIN.CONTA_CORRENTE ADD (NUMERO_BOLETO REAL);

-- RESERVA_PLUGBOLETO: when a run marked the title as being registered by it.
ALTER TABLE NORVA_FIN.TITULO_RECEBER ADD (ID_INTEGRACAO_PLUGBOLETO VARCHAR2(60), TIPO_REMESSA VARCHAR2(2),
                                          RESERVA_PLUGBOLETO DATE);

-- Every exchange with the boleto registration service, written by
-- NORVA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG.
CREATE TABLE NORVA_FIN.HISTORICO_PLUGBOLETO (
    ID_HISTORICO_PLUGBOLETO   REAL NOT NULL PRIMARY KEY,
    SEQUENCIAL_TITULO_RECEBER REAL,
    JSON_ENVIO                CLOB,
    JSON_RETORNO              CLOB,
    RESULTADO                 VARCHAR2(20),
    MENSAGEM                  VARCHAR2(4000),
    DATA                      DATE
);
CREATE SEQUENCE NORVA_FIN.SQ_HISTORICO_PLUGBOLETO START WITH 1 INCREMENT BY 1;
