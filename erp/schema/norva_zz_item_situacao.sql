-- What the item form's tax situation, average cost and CFOP entry read beyond the other
-- files: the list price of an item, the complement link between invoices, the DIEF
-- operations of a CFOP and the tax notes of a CFOP. Named to sort after the files whose
-- tables it alters.

ALTER TABLE NORVA_MAT.ITEM_ENTRADA ADD (VALOR_UNITARIO_PAUTA REAL, MODALIDADE_ICMS REAL);
ALTER TABLE NORVA_MAT.NOTA_ENTRADA ADD (NOTA_COMPLEMENTO REAL, SERIE_COMPLEMENTO VARCHAR2(3));
ALTER TABLE NORVA_MAT.NATUREZA_OPERACAO ADD (OPERACAO_ST_DIEF REAL, OPERACAO_ST_DIEF_SEM REAL);

-- Tax notes of a CFOP (tax type 3 PIS, 4 COFINS); a note without company holds for every company.
CREATE TABLE NORVA_MAT.OBSERVACAO_IMPOSTO (
    ID_OBSERVACAO_IMPOSTO        REAL NOT NULL PRIMARY KEY,
    SEQUENCIAL_NATUREZA_OPERACAO REAL NOT NULL,
    CODIGO_TIPO_IMPOSTO          REAL NOT NULL,
    CODIGO_EMPRESA               REAL,
    OBSERVACAO                   VARCHAR2(500)
);

-- What ties an item of a return from storage to its outgoing storage remittance.
ALTER TABLE NORVA_MAT.NOTA_SAIDA ADD (SITUACAO VARCHAR2(1), SEQUENCIAL_CATEGORIA_PEDIDO REAL, DATA_SAIDA DATE);
CREATE TABLE NORVA_VEN.CATEGORIA_PEDIDO (
    SEQUENCIAL_CATEGORIA_PEDIDO REAL NOT NULL PRIMARY KEY,
    DESCRICAO                   VARCHAR2(60) NOT NULL,
    REMESSA_ARMAZENAGEM         REAL
);

-- A material blocked for purchase ('S'), as the blocking check reads it.
ALTER TABLE NORVA_MAT.MATERIAL ADD (BLOQUEADO VARCHAR2(1));

-- The active warehouses, as the item form's warehouse look-ups read them.
CREATE VIEW NORVA_MAT.V_ALMOXARIFADO AS
SELECT CODIGO_ALMOXARIFADO, NOME_ALMOXARIFADO NOME, CODIGO_EMPRESA FROM NORVA_MAT.ALMOXARIFADO;
