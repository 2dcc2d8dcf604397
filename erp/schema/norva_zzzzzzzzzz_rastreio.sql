-- Production, deboning and slaughter tables behind the stock reclassifications posted to the
-- webhook and the slaughter entries of the traceability report. Named to sort after the
-- integration tables, whose columns it extends.

-- A production table (operation 'C': cutting) and its production orders.
CREATE TABLE NORVA_PCP.TABELA_PCP (
    ID_TABELA_PCP  REAL NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA REAL,
    OPERACAO       VARCHAR2(1),
    DATA_CRIACAO   DATE
);
CREATE TABLE NORVA_PCP.ORDEM_PRODUCAO (
    ID_ORDEM_PRODUCAO   REAL NOT NULL PRIMARY KEY,
    ID_TABELA_PCP       REAL NOT NULL,
    SEQUENCIAL_PRODUTO  REAL NOT NULL,
    CODIGO_ALMOXARIFADO REAL,
    CODIGO_SIF          REAL,
    DATA_ABATE          DATE
);
CREATE INDEX NORVA_PCP.ORDEM_PRODUCAO_TABELA ON NORVA_PCP.ORDEM_PRODUCAO (ID_TABELA_PCP);
-- The production families the quarters and cuts belong to.
CREATE TABLE NORVA_PCP.FAMILIA_PRODUCAO (
    ID_FAMILIA_PRODUCAO REAL NOT NULL PRIMARY KEY,
    DESCRICAO           VARCHAR2(60) NOT NULL
);
-- The entry batch of a production order: the product it produced, where it went, its weight.
ALTER TABLE NORVA_PCP.LOTE_ENTRADA ADD (ID_ORDEM_PRODUCAO REAL, SEQUENCIAL_PRODUTO REAL, CODIGO_ALMOXARIFADO REAL,
    PESO REAL);
-- A received product's slaughter date and SIF, and the unit it came from: the raw material of
-- a deboning-only unit. A production order's raw material's unit likewise.
ALTER TABLE NORVA_VEN.ITEM_RECEPCAO_PRODUTO ADD (DATA_ABATE DATE, CODIGO_SIF REAL, CODIGO_EMPRESA_ORIGEM REAL);
ALTER TABLE NORVA_PCP.ORDEM_PRODUCAO ADD (CODIGO_EMPRESA_ORIGEM REAL);
-- The database link of a unit's own database, and the links the database knows (the server's
-- dictionary view).
ALTER TABLE NORVA_FIS.EMPRESA ADD (DB_LINK VARCHAR2(128));
CREATE TABLE ALL_DB_LINKS (
    OWNER   VARCHAR2(128),
    DB_LINK VARCHAR2(128) NOT NULL,
    HOST    VARCHAR2(2000)
);
-- The fiscal item type of a product (a product without one is not stock).
ALTER TABLE NORVA_VEN.PRODUTO ADD (TIPO_ITEM_FISCAL VARCHAR2(2), ID_FAMILIA_PRODUCAO REAL);
ALTER TABLE NORVA_VEN.COMPOSICAO ADD (QUANTIDADE REAL);

-- The products received against an incoming invoice's items.
CREATE TABLE NORVA_MAT.RECEPCAO_PRODUTO (
    ID_RECEPCAO_PRODUTO     REAL NOT NULL PRIMARY KEY,
    SEQUENCIAL_ITEM_ENTRADA REAL NOT NULL,
    SEQUENCIAL_PRODUTO      REAL NOT NULL,
    QUANTIDADE              REAL,
    PESO                    REAL
);

-- Slaughter: the batch (a purchase order's animals on one day), each animal's record, its
-- carcass quality, the quarters cut from it and the deboning weighings of those quarters.
ALTER TABLE NORVA_PEC.LOTE_ABATE ADD (SEQUENCIA REAL, ID_ORDEM_COMPRA_GADO REAL, CODIGO_EMPRESA REAL);
CREATE TABLE NORVA_PEC.QUALIDADE_CARCACA (
    ID_QUALIDADE_CARCACA REAL NOT NULL PRIMARY KEY,
    DESCRICAO            VARCHAR2(60) NOT NULL
);
ALTER TABLE NORVA_PEC.ESPECIE_GADO ADD (GRUPO VARCHAR2(30));
ALTER TABLE NORVA_PEC.REGISTRO_ABATE ADD (ID_LOTE_ABATE REAL, SEQUENCIAL_ABATE REAL, SEXO VARCHAR2(1),
    QTDE_DENTES REAL, PESO_1 REAL, PESO_2 REAL, ID_QUALIDADE_CARCACA REAL, ID_ESPECIE_GADO REAL);
CREATE TABLE NORVA_PCP.QUARTEIO (
    ID_QUARTEIO         REAL NOT NULL PRIMARY KEY,
    ID_REGISTRO_ABATE   REAL NOT NULL,
    BANDA               REAL,
    ID_LOTE_ENTRADA     REAL,
    ID_FAMILIA_PRODUCAO REAL
);
-- A deboning weighing: the batch it weighed (a quarter's, or an earlier production's), the
-- production table and order it was deboned into.
CREATE TABLE NORVA_PEC.PESAGEM_DESOSSA (
    ID_PESAGEM_DESOSSA REAL NOT NULL PRIMARY KEY,
    ID_LOTE_ENTRADA    REAL,
    ID_TABELA_PCP      REAL NOT NULL,
    ID_ORDEM_PRODUCAO  REAL,
    SEQUENCIAL_PRODUTO REAL,
    DATA_PESAGEM       DATE,
    PESO               REAL
);
CREATE INDEX NORVA_PEC.PESAGEM_DESOSSA_TABELA ON NORVA_PEC.PESAGEM_DESOSSA (ID_TABELA_PCP);
-- Stock movements of deboning weighings ('R' reclassification, 'E' entering, 'S' leaving).
CREATE TABLE NORVA_MAT.MOVIMENTO_ESTOQUE (
    ID_MOVIMENTO_ESTOQUE REAL NOT NULL PRIMARY KEY,
    ID_PESAGEM_DESOSSA   REAL,
    SEQUENCIAL_PRODUTO   REAL,
    CLASSIFICACAO        VARCHAR2(1),
    TIPO_MOVIMENTO       VARCHAR2(1),
    QUANTIDADE           REAL
);

-- The rural property behind a cattle purchase, and the receptions of its animals.
ALTER TABLE NORVA_PEC.PROPRIEDADE_RURAL ADD (CNPJ VARCHAR2(14), NIRF VARCHAR2(20), NUMERO_CAR VARCHAR2(60));
ALTER TABLE NORVA_PEC.ORDEM_COMPRA_GADO ADD (ID_PROPRIEDADE_RURAL REAL);
ALTER TABLE NORVA_FIN.CIDADE ADD (LATITUDE VARCHAR2(20), LONGITUDE VARCHAR2(20));
CREATE TABLE NORVA_PEC.RECEPCAO_GADO (
    ID_RECEPCAO_GADO     REAL NOT NULL PRIMARY KEY,
    ID_ORDEM_COMPRA_GADO REAL NOT NULL,
    NOTA_PRODUTOR        REAL,
    NUMERO_GTA           REAL
);
