-- The invoice print layouts of the companies that print their notes on pre-printed forms: a
-- template (the report platform's JSON text) kept under a description; the sales order's
-- category names the layout its invoices print with.
CREATE TABLE NORVA_FIS.LAYOUT_NOTA_FISCAL (
    ID_LAYOUT_NOTA_FISCAL REAL NOT NULL PRIMARY KEY,
    DESCRICAO             VARCHAR2(40) NOT NULL,
    LAYOUT                BLOB
);
CREATE SEQUENCE NORVA_FIS.SQ_LAYOUT_NOTA_FISCAL START WITH 1 INCREMENT BY 1;

ALTER TABLE NORVA_VEN.CATEGORIA_PEDIDO ADD (ID_LAYOUT_NOTA_FISCAL REAL);

-- The romaneio an outgoing invoice was shipped in, as the commitment term reads it.
ALTER TABLE NORVA_MAT.NOTA_SAIDA ADD (SEQUENCIAL_ROMANEIO REAL);
