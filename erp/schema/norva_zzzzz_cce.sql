-- Correction letters and the NF-e event query: the company's mail server for the letters'
-- e-mail, the document-server parameters of the event query, and the events stored.

ALTER TABLE NORVA_NFE.PARAMETROS ADD (
    SERVIDOR_SMTP    VARCHAR2(100),
    EMAIL_REMETENTE  VARCHAR2(100),
    PORTA_SMTP       REAL,
    USUARIO_AUT_SMTP VARCHAR2(100),
    SENHA_EMAIL      VARCHAR2(100),
    XML_USUARIO      VARCHAR2(60),
    XML_HOST         VARCHAR2(100),
    XML_PORTA        REAL,
    XML_GRUPO        VARCHAR2(60),
    XML_SENHA        VARCHAR2(100));

-- The company's own billing mailbox; SSL 1: implicit TLS, otherwise STARTTLS.
ALTER TABLE NORVA_FIS.EMPRESA ADD (
    MAIL_FATURAMENTO_SAIDA        VARCHAR2(100),
    SMTP                          VARCHAR2(100),
    SENHA_FATURAMENTO             VARCHAR2(100),
    PORTA                         REAL,
    UTILIZA_AUTENTICACAO_SERVIDOR REAL,
    POSSUI_CONEXAO_SEGURA_SSL     REAL,
    POSSUI_CONEXAO_SEGURA_TLS     REAL);

-- One row per event of a note the tax authority or the document server reported.
CREATE TABLE NORVA_NFE.NOTA_FISCAL_EVENTOS (
    ID_NOTA_FISCAL_EVENTOS REAL NOT NULL PRIMARY KEY,
    ID_NOTA_FISCAL         REAL NOT NULL,
    HANDLE_EDOC            REAL,
    DATA_HORA              DATE,
    TIPO                   VARCHAR2(100),
    PROTOCOLO              VARCHAR2(20),
    SITUACAO               VARCHAR2(100),
    MOTIVO                 VARCHAR2(1000),
    XML                    CLOB
);
CREATE INDEX NORVA_NFE.NOTA_FISCAL_EVENTOS_NF ON NORVA_NFE.NOTA_FISCAL_EVENTOS (ID_NOTA_FISCAL);
CREATE SEQUENCE NORVA_NFE.SQ_NOTA_FISCAL_EVENTOS START WITH 1 INCREMENT BY 1;
