-- The cancellation of a CT-e: its justification, the authority's protocol and who cancelled
-- it; the receivable titles of a CT-e (a title with amounts received stops its cancellation).

ALTER TABLE NORVA_FIS.CTE ADD (JUSTIFICATIVA_CANCELAMENTO VARCHAR2(255), NUMERO_PROTOCOLO_CANCELAMENTO VARCHAR2(20),
    USUARIO_CANCELAMENTO VARCHAR2(30));

CREATE TABLE NORVA_FIS.CTE_TITULO_RECEBER (
    ID_CTE                    REAL NOT NULL,
    SEQUENCIAL_TITULO_RECEBER REAL NOT NULL,
    PRIMARY KEY (ID_CTE, SEQUENCIAL_TITULO_RECEBER)
);
