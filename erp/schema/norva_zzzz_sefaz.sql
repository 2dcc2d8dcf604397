-- What the NF-e situations and the emission modes write: the user who sent a note, its
-- cancellation XML and the reason of its contingency emission form. (Named to sort after
-- norva_zzz_edoc.sql, whose columns of the same table it sits beside.)

ALTER TABLE NORVA_NFE.NOTA_FISCAL ADD (
    USUARIO_TRANSMISSAO        VARCHAR2(30),
    XML_CANCELAMENTO           CLOB,
    JUSTIFICATIVA_CONTINGENCIA VARCHAR2(256));
