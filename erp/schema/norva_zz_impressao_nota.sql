-- What the invoice print dialogs read: the configured print routine of incoming invoices
-- and the cooperative's rural properties.
ALTER TABLE NORVA.CONFIG_NORVA ADD COLUMN IMPRIME_NOTA_ENTRADA VARCHAR2(100);

CREATE TABLE NORVA_COOP.PROPRIEDADE_RURAL (
    ID_PROPRIEDADE_RURAL REAL NOT NULL PRIMARY KEY,
    ID_ENTIDADE          REAL NOT NULL,
    ENDERECO             VARCHAR2(100)
);
