-- The bank register: a bank's cheque print layout, its electronic-payment set-up, the
-- addresses and accounts of its flow, the mapping of its statement texts to banking
-- histories and the financial products it offers. Named to sort last, since it adds
-- columns to the bank and account tables created elsewhere.

ALTER TABLE NORVA_FIN.BANCO ADD (
    HOME_PAGE                     VARCHAR2(100),
    BANCO_CORRESPONDENTE          REAL,
    QUANTIDADE_LINHAS             REAL,
    LARGURA                       REAL,
    IMPRESSAO_OITAVOS             REAL,
    QUANTIDADE_CHEQUES            REAL,
    DIGITO_IMPRESSORA_CHEQUE      VARCHAR2(10),
    LINHA_VALOR                   REAL,
    COLUNA_VALOR                  REAL,
    LINHA_EXTENSO1                REAL,
    COLUNA_EXTENSO1               REAL,
    LINHA_EXTENSO2                REAL,
    COLUNA_EXTENSO2               REAL,
    LINHA_NOMINAL                 REAL,
    COLUNA_NOMINAL                REAL,
    LINHA_DATA                    REAL,
    COLUNA_DATA                   REAL,
    LINHA_ANO                     REAL,
    COLUNA_ANO                    REAL,
    LINHA_VENCIMENTO              REAL,
    COLUNA_VENCIMENTO             REAL,
    COLUNA_VALOR_CHEQUE2          REAL,
    COLUNA_EXTENSO1_CHEQUE2       REAL,
    COLUNA_EXTENSO2_CHEQUE2       REAL,
    COLUNA_NOMINAL_CHEQUE2        REAL,
    COLUNA_DATA_CHEQUE2           REAL,
    COLUNA_ANO_CHEQUE2            REAL,
    COLUNA_VALOR_CHEQUE3          REAL,
    COLUNA_EXTENSO1_CHEQUE3       REAL,
    COLUNA_EXTENSO2_CHEQUE3       REAL,
    COLUNA_NOMINAL_CHEQUE3        REAL,
    COLUNA_DATA_CHEQUE3           REAL,
    COLUNA_ANO_CHEQUE3            REAL,
    DESCRICAO_VENCIMENTO          VARCHAR2(30),
    ANO_QUANTIDADE_CASAS          REAL,
    CODIGO_ISPB                   VARCHAR2(8),
    VERSAO_LEIAUTE_ARQUIVO_PAGFOR VARCHAR2(3),
    DENSIDADE_GRAVACAO_PAGFOR     VARCHAR2(5),
    NUMERO_INICIAL_REMESSA_PAGFOR REAL,
    TAXA                          REAL,
    ENDERECO                      VARCHAR2(100),
    CIDADE                        VARCHAR2(60),
    CEP                           VARCHAR2(8),
    SEQUENCIAL_CONTA_GARANTIDA    REAL,
    INCIDE_FLUXO                  REAL,
    SEQUENCIAL_CONTA_COBRANCA     REAL,
    PROCEDURE_IMPRIME_BOLETO      VARCHAR2(100),
    POS_ID_TITULO_CODIGO_BARRA    REAL,
    TAM_ID_TITULO_CODIGO_BARRA    REAL,
    REMESSA_COBRANCA_ELETRONICA   VARCHAR2(1),
    RETORNO_COBRANCA_ELETRONICA   VARCHAR2(1),
    PREFIXO_REMESSA               VARCHAR2(10),
    EXTENSAO_REMESSA              VARCHAR2(5),
    PREFIXO_RETORNO               VARCHAR2(10),
    EXTENSAO_RETORNO              VARCHAR2(5),
    PREFIXO_BOLETO                VARCHAR2(10),
    VERSAO_LEIAUTE_ARQUIVO        VARCHAR2(3),
    VERSAO_LEIAUTE_LOTE           VARCHAR2(3),
    DENSIDADE_GRAVACAO            VARCHAR2(5));

-- An account kept through a correspondent account of another bank's agency.
ALTER TABLE NORVA_FIN.CONTA_CORRENTE ADD (SEQ_CONTA_CORRESPONDENTE REAL);

-- Movement kinds ('C' credit, 'D' debit) and the banking histories of reconciliation.
CREATE TABLE NORVA_FIN.ESPECIE_MOVIMENTO (
    CODIGO_ESPECIE_MOVIMENTO REAL NOT NULL PRIMARY KEY,
    DESCRICAO                VARCHAR2(60),
    TIPO                     VARCHAR2(1)
);
CREATE TABLE NORVA_FIN.HISTORICO_BANCARIO (
    CODIGO_HISTORICO_BANCARIO REAL NOT NULL PRIMARY KEY,
    DESCRICAO                 VARCHAR2(60),
    CODIGO_ESPECIE_MOVIMENTO  REAL
);

-- A text of a bank's statement and the credit and debit histories its lines take; the text
-- is matched exactly (0) or as the line's beginning (1).
CREATE TABLE NORVA_FIN.HISTORICO_CONCILIACAO_EXTRATO (
    ID_HISTOR_CONCILIACAO_EXTRATO REAL NOT NULL PRIMARY KEY,
    CODIGO_BANCO                  REAL NOT NULL,
    HISTORICO_CORRESPONDENTE      VARCHAR2(100),
    CODIGO_HISTORICO_BANCARIO     REAL,
    CODIGO_HISTORICO_BANCARIO_DEB REAL,
    ATUALIZA_EXTRATO              REAL,
    FORMA_BUSCA_HIST_BANCARIO     REAL
);
CREATE SEQUENCE NORVA_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO START WITH 1000 INCREMENT BY 1;

-- Financial products and the banks that offer them.
CREATE TABLE NORVA_FIN.PRODUTO_FINANCEIRO (
    ID_PRODUTO_FINANCEIRO REAL NOT NULL PRIMARY KEY,
    DESCRICAO             VARCHAR2(60)
);
CREATE TABLE NORVA_FIN.BANCO_PRODUTO_FINANCEIRO (
    ID_BANCO_PRODUTO_FINANCEIRO REAL NOT NULL PRIMARY KEY,
    ID_PRODUTO_FINANCEIRO       REAL NOT NULL,
    CODIGO_BANCO                REAL NOT NULL
);
CREATE SEQUENCE NORVA_FIN.SQ_BANCO_PRODUTO_FINANCEIRO START WITH 1000 INCREMENT BY 1;

-- The dictionary's columns of the tables, as the server lists them to the owner's users.
CREATE VIEW ALL_TAB_COLUMNS AS
SELECT SUBSTR(M.NAME, 1, INSTR(M.NAME, '.') - 1) OWNER, SUBSTR(M.NAME, INSTR(M.NAME, '.') + 1) TABLE_NAME,
       P.NAME COLUMN_NAME, P.CID + 1 COLUMN_ID
  FROM SQLITE_MASTER M, PRAGMA_TABLE_INFO(M.NAME) P
 WHERE M.TYPE = 'table' AND INSTR(M.NAME, '.') > 0;
