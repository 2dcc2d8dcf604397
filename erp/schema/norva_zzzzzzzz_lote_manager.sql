-- The lot numbers of the NF-e sent through the document-manager server.
CREATE SEQUENCE NORVA_NFE.SQ_NUMERO_LOTE START WITH 1 INCREMENT BY 1;
