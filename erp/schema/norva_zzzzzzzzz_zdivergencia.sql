-- The name of a bank agency, shown with its code in the boleto reports.
ALTER TABLE NORVA_FIN.AGENCIA ADD (NOME VARCHAR2(60));
