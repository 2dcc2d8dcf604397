-- The point-of-sale database: the company's point-of-sale parameters (the document-manager
-- server's login among them), its points of sale, their cash closings and the log of their
-- emission-type changes, and what a coupon carries besides its situation: items, customer,
-- receipts, the batch text sent and the server's reply. The point-of-sale program owns this
-- database; the module only reads and writes it through the connection it is handed.

CREATE TABLE NORVA_PDV.EMPRESA (
    CODIGO_EMPRESA     REAL NOT NULL PRIMARY KEY,
    RAZAO_SOCIAL       VARCHAR2(100),
    NOME_FANTASIA      VARCHAR2(60),
    CGC                VARCHAR2(20),
    INSCRICAO_ESTADUAL VARCHAR2(20),
    ENDERECO           VARCHAR2(100),
    NUMERO             VARCHAR2(10),
    BAIRRO             VARCHAR2(60),
    CODIGO_MUNICIPIO   VARCHAR2(7),
    MUNICIPIO          VARCHAR2(60),
    UF                 VARCHAR2(2),
    CEP                VARCHAR2(8),
    FONE               VARCHAR2(20),
    REGIME_TRIBUTARIO  REAL
);

-- EDOC_SENHA is the server login's password: a setting of the company, sent only in the
-- login cookie.
CREATE TABLE NORVA_PDV.PARAMETROS (
    CODIGO_EMPRESA               REAL NOT NULL PRIMARY KEY,
    EDOC_HOST                    VARCHAR2(100),
    EDOC_PORTA                   REAL,
    EDOC_GRUPO                   VARCHAR2(60),
    EDOC_USUARIO                 VARCHAR2(60),
    EDOC_SENHA                   VARCHAR2(100),
    EDOC_DELIMITADOR             VARCHAR2(5),
    EDOC_MOTIVOS_CONTINGENCIA    VARCHAR2(2000),
    VERSAO_XML_NFCE              VARCHAR2(10),
    VERSAO_XML                   VARCHAR2(10),
    IMPRESSORAS_EDOC             VARCHAR2(200),
    IDENTIFICACAO_AMBIENTE_NFCE  REAL
);

CREATE TABLE NORVA_PDV.PARAMETROS_VENDA (
    CODIGO_EMPRESA REAL NOT NULL PRIMARY KEY,
    SERIE_NFE      VARCHAR2(3)
);

-- FORMA_IMPRESSAO: "E" the server prints, "L" a PDF printed here, "P" the print manager.
CREATE TABLE NORVA_PDV.PDV (
    SEQUENCIAL_PDV            REAL NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA            REAL NOT NULL,
    DESCRICAO                 VARCHAR2(60),
    ATIVO                     REAL,
    MODO_INTEGRACAO           VARCHAR2(10),
    TIPO_EMISSAO              VARCHAR2(2),
    CONTINGENCIA_DATA         DATE,
    CONTINGENCIA_MOTIVO       VARCHAR2(256),
    CONTINGENCIA_FORMA        VARCHAR2(10),
    TIPO_EMISSAO_CONTINGENCIA REAL,
    NFCE_IMPRESSORA           VARCHAR2(100),
    FORMA_IMPRESSAO           VARCHAR2(1),
    SERIE_NOTA                VARCHAR2(3)
);

CREATE TABLE NORVA_PDV.PDV_LOG_TIPO_EMISSAO (
    ID_PDV_LOG_TIPO_EMISSAO REAL NOT NULL PRIMARY KEY,
    SEQUENCIAL_PDV          REAL,
    DATA                    DATE,
    MOTIVO                  VARCHAR2(4000),
    TIPO_EMISSAO            VARCHAR2(2),
    USUARIO                 VARCHAR2(30),
    ID_USUARIO              REAL,
    CONTINGENCIA_FORMA      VARCHAR2(10)
);
CREATE SEQUENCE NORVA_PDV.SQ_PDV_LOG_TIPO_EMISSAO START WITH 1 INCREMENT BY 1;

-- A cash closing of a point of sale: coupons created before it cannot be cancelled.
CREATE TABLE NORVA_PDV.FECHAMENTO (
    ID_FECHAMENTO    REAL NOT NULL PRIMARY KEY,
    SEQUENCIAL_PDV   REAL,
    DATA_FECHAMENTO  DATE
);

CREATE TABLE NORVA_PDV.CLIENTE (
    ID_CLIENTE    REAL NOT NULL PRIMARY KEY,
    RAZAO_SOCIAL  VARCHAR2(100),
    ENDERECO      VARCHAR2(100),
    NUMERO        VARCHAR2(10),
    BAIRRO        VARCHAR2(60),
    MUNICIPIO     VARCHAR2(60),
    CODIGO_MUNICIPIO VARCHAR2(7),
    UF            VARCHAR2(2),
    CEP           VARCHAR2(8)
);

CREATE TABLE NORVA_PDV.PRODUTO (
    CODIGO_PRODUTO REAL NOT NULL PRIMARY KEY,
    DESCRICAO      VARCHAR2(120),
    UNIDADE        VARCHAR2(6),
    NCM            VARCHAR2(10),
    CEST           VARCHAR2(9)
);

CREATE TABLE NORVA_PDV.CUPOM_ITEM (
    ID_CUPOM_ITEM            REAL NOT NULL PRIMARY KEY,
    ID_CUPOM                 REAL NOT NULL,
    SEQUENCIAL_INS           REAL,
    CODIGO_PRODUTO           REAL,
    QUANTIDADE               REAL,
    VALOR_UNITARIO           REAL,
    VALOR_TOTAL              REAL,
    VALOR_DESCONTO           REAL,
    CODIGO_NATUREZA_OPERACAO REAL,
    ICMS_CST                 VARCHAR2(3),
    ICMS_ALIQUOTA            REAL,
    ICMS_BASE                REAL,
    ICMS_VALOR               REAL,
    PIS_CST                  VARCHAR2(2),
    COFINS_CST               VARCHAR2(2),
    ORIGEM                   REAL,
    VALOR_TOTAL_TRIBUTOS     REAL
);

-- What a coupon's send, resolve and cancellation keep: the emission type, the batch text
-- sent (TXT2), the progress log of the sale, the server's reply and document XML.
ALTER TABLE NORVA_PDV.CUPOM ADD (TIPO_EMISSAO_NFCE REAL, ID_TRANSMITIDO REAL, DATA_AUTORIZACAO DATE,
    NUMERO_PROTOCOLO VARCHAR2(20), TXT2 CLOB, LOG_OPERACAO_VENDA CLOB, LOG_OPERACAO_ENVIO VARCHAR2(4000),
    EMAIL VARCHAR2(200), SEQUENCIAL_CATEGORIA_PEDIDO REAL, ID_MODELO_DOCUMENTO_EFD REAL,
    RESOLVER_CONTINGENCIA_OFFLINE REAL, SITUACAO_CUPOM_IGNORADO VARCHAR2(1), XML_SEFAZ CLOB, RETORNO_SEFAZ CLOB,
    CRIACAO_USER VARCHAR2(30), CPF VARCHAR2(14), ID_CLIENTE REAL, VALOR_TROCO REAL, SERIE VARCHAR2(3),
    VALOR_TOTAL REAL, CHAVE_SENHA VARCHAR2(8));

ALTER TABLE NORVA_PDV.CUPOM_RECEBIMENTO ADD (ID_FORMA_PAGAMENTO REAL, VALOR REAL, ORIGEM VARCHAR2(1));

CREATE SEQUENCE NORVA_PDV.SQ_NUMERO_LOTE_NFCE START WITH 1 INCREMENT BY 1;
CREATE SEQUENCE NORVA_PDV.SQ_NUMERO_LOTE_NFE START WITH 1 INCREMENT BY 1;

CREATE TABLE NORVA_PDV.NATUREZA_OPERACAO (
    CODIGO_NATUREZA_OPERACAO REAL NOT NULL PRIMARY KEY,
    DESCRICAO                VARCHAR2(60)
);
