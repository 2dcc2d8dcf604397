-- NORVA_FIS: what the online accounting posting could not post. The posting keeps its
-- findings in its package while it works; grava_inconsistencia writes them here for the
-- user to see, and the module empties the table once they were shown.

CREATE TABLE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (
    CODIGO_EMPRESA REAL,
    DATA           DATE,
    CHAVE          VARCHAR2(100),
    ESPECIE        VARCHAR2(10),
    DOCUMENTO      VARCHAR2(60),
    DESCRICAO_ERRO VARCHAR2(4000)
);
