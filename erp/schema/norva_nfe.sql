-- NORVA_NFE: electronic fiscal documents, their items and correction letters.

-- EMITENTE 0: issued by the company itself; 1: issued by a third party.
CREATE TABLE NORVA_NFE.NOTA_FISCAL (
    ID_NOTA_FISCAL            REAL NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA            REAL NOT NULL,
    TIPO_DOCUMENTO            REAL,             -- 0 entry, 1 exit
    MODELO                    VARCHAR2(2),
    ESPECIE                   VARCHAR2(5),
    SERIE                     VARCHAR2(3),
    NUMERO_DOCUMENTO          REAL,
    CHAVE_ACESSO              VARCHAR2(44),
    DATA_EMISSAO              DATE,
    DATA_SAIDA_ENTRADA        DATE,
    ID_ENTIDADE_DEST          REAL,
    CNPJ_CPF_DEST             VARCHAR2(14),
    NOME_DEST                 VARCHAR2(100),
    VALOR_TOTAL               REAL,
    SITUACAO                  VARCHAR2(1),
    FORMA_EMISSAO             REAL,
    EMITENTE                  REAL,
    UF                        REAL,             -- state's tax-authority code
    SEQUENCIAL_TRANSPORTADORA REAL,
    NUMERO_PROTOCOLO          VARCHAR2(20),
    DATA_AUTORIZACAO          DATE,
    USUARIO_CRIACAO           VARCHAR2(30),
    DATA_CRIACAO              DATE
);

CREATE TABLE NORVA_NFE.ITEM_NOTA (
    ID_ITEM_NOTA             REAL NOT NULL PRIMARY KEY,
    ID_NOTA_FISCAL           REAL NOT NULL,
    NUMERO_ITEM              REAL,
    CODIGO_PRODUTO           VARCHAR2(60),
    CODIGO_MATERIAL          REAL,
    DESCRICAO                VARCHAR2(120),
    NCM                      VARCHAR2(10),
    CFOP                     REAL,
    UNIDADE_MEDIDA           VARCHAR2(6),
    QUANTIDADE               REAL,
    VALOR_UNITARIO           REAL,
    TOTAL_ITEM               REAL,
    VALOR_FRETE              REAL,
    VALOR_SEGURO             REAL,
    VALOR_DESCONTO           REAL,
    CST_ICMS                 VARCHAR2(3),
    ORIGEM                   REAL,
    MODALIDADE_ICMS          REAL,
    BASE_CALCULO_ICMS        REAL,
    ALIQUOTA_ICMS            REAL,
    VALOR_ICMS               REAL,
    ALIQUOTA_REDUCAO         REAL,
    MODALIDADE_ICMS_ST       REAL,
    REDUCAO_BASE_CALCULO_ST  REAL,
    BASE_CALCULO_ST          REAL,
    ALIQUOTA_ICMS_ST         REAL,
    VALOR_ICMS_ST            REAL,
    ALIQUOTA_REDUCAO_ST      REAL,
    CST_IPI                  VARCHAR2(2),
    VALOR_IPI                REAL,
    BASE_CALCULO_IPI         REAL,
    ALIQUOTA_IPI             REAL,
    CST_PIS                  VARCHAR2(2),
    BASE_CALCULO_PIS         REAL,
    ALIQUOTA_PIS             REAL,
    VALOR_PIS                REAL,
    CST_COFINS               VARCHAR2(2),
    BASE_CALCULO_COFINS      REAL,
    ALIQUOTA_COFINS          REAL,
    VALOR_COFINS             REAL,
    INFORMACOES_ADICIONAIS   VARCHAR2(500)
);
CREATE INDEX NORVA_NFE.ITEM_NOTA_NF ON NORVA_NFE.ITEM_NOTA (ID_NOTA_FISCAL);

-- One row per correction letter the tax authority registered.
CREATE TABLE NORVA_NFE.NOTA_FISCAL_CCE (
    ID_NOTA_FISCAL_CCE   REAL NOT NULL PRIMARY KEY,
    ID_NOTA_FISCAL       REAL NOT NULL,
    SEQUENCIAL_EVENTO    REAL NOT NULL,
    TEXTO_CORRECAO       VARCHAR2(1000),
    DATA_REGISTRO_EVENTO DATE,
    XML                  CLOB,
    NUMERO_PROTOCOLO     VARCHAR2(20),
    DATA_CRIACAO         DATE,
    USUARIO_CRIACAO      VARCHAR2(30),
    DATA_ULTIMO_EMAIL    DATE,
    USUARIO_ULTIMO_EMAIL VARCHAR2(30)
);
CREATE INDEX NORVA_NFE.NOTA_FISCAL_CCE_NF ON NORVA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL);

-- A company's e-document parameters. MENSAGEIRO 'M': documents go through the document
-- server; any other value: through the fiscal components inside the process.
CREATE TABLE NORVA_NFE.PARAMETROS (
    CODIGO_EMPRESA      REAL NOT NULL PRIMARY KEY,
    MENSAGEIRO          VARCHAR2(1),
    CAMINHO_CERTIFICADO VARCHAR2(255),
    SENHA_CERTIFICADO   VARCHAR2(100),
    ARQUIVO_LOGO        VARCHAR2(255)
);

CREATE SEQUENCE NORVA_NFE.SQ_NOTA_FISCAL START WITH 1 INCREMENT BY 1;
CREATE SEQUENCE NORVA_NFE.SQ_ITEM_NOTA START WITH 1 INCREMENT BY 1;
CREATE SEQUENCE NORVA_NFE.SQ_NOTA_FISCAL_CCE START WITH 1 INCREMENT BY 1;
