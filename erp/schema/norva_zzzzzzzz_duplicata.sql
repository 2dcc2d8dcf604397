-- The customer's state registration, printed on the trade-bill (duplicata) report.
ALTER TABLE NORVA_FIN.CLIENTE ADD (INSCRICAO_ESTADUAL VARCHAR2(20));
