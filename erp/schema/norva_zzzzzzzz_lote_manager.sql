-- The lot numbers of the NF-e sent through the document-manager server.
CREATE SEQUENCE NORVA_NFE.SQ_NUMERO_LOTE START WITH 1 INCREMENT BY 1;
-- The lot numbers of the CT-e sent through the document-manager server.
CREATE SEQUENCE NORVA_FIS.SQ_CTE_NUMERO_LOTE START WITH 1 INCREMENT BY 1;
