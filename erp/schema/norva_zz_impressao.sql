-- The company's print options of the auxiliary documents: the DANFE merged into one PDF and
-- sent to the printer as a file, and cancelled notes printed as the conference report.
ALTER TABLE NORVA_NFE.PARAMETROS ADD (
    IMPRIME_DOCUMENTO_PDF REAL,
    NFE_TARJA_CANCELADA   REAL);
