-- What the customer-return items and their tax computation read beyond the other files: the
-- taxation type of a CFOP's tax notes, the PIS/COFINS exemption of a fiscal classification,
-- the freight of a sales invoice with the unit kind of its items, and whether a company adds
-- the freight to its sales invoices. Named to sort after the file that creates the tax notes.

ALTER TABLE NORVA_MAT.OBSERVACAO_IMPOSTO ADD (CODIGO_TIPO_TRIBUTACAO REAL);
ALTER TABLE NORVA_FIS.CLASSIFICACAO_FISCAL ADD (ISENCAO_PIS_COFINS REAL);
ALTER TABLE NORVA_MAT.NOTA_SAIDA ADD (FRETE REAL);
-- 'U' counts the item by its quantity, anything else by its weight.
ALTER TABLE NORVA_VEN.ITEM_SAIDA_PRODUTO ADD (TIPO_UNIDADE_MEDIDA VARCHAR2(1));
ALTER TABLE NORVA_VEN.PARAMETROS ADD (SOMA_FRETE_NOTA REAL);
-- The product as the return-item dialog reads it: its own description and warehouse.
ALTER TABLE NORVA_VEN.PRODUTO ADD (DESCRICAO VARCHAR2(100), CODIGO_ALMOXARIFADO REAL);
