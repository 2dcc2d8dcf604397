-- Where an invoice's tax line came from ("M": entered by hand on the tax tab).

ALTER TABLE NORVA_MAT.TRIBUTACAO_ENTRADA ADD (ORIGEM VARCHAR2(1));
