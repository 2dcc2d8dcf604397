-- What the invoice item form reads beyond the other files: the configuration switches of
-- its look-ups. Named to sort after the files whose tables it alters.

ALTER TABLE NORVA.CONFIG_NORVA ADD (COMPRA_GRADE REAL, UTILIZA_MATERIAL_FORNECEDOR REAL);
