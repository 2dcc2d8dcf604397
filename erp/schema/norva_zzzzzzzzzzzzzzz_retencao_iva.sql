-- VAT withholding of the Paraguayan company: its withholding parameters (the layout its
-- receipts print with, the part of the 5 % and of the 10 % VAT it withholds), and the receipts
-- it gives its suppliers, one per withholding relationship; the payable titles a withholding
-- relationship covers carry its id.
CREATE TABLE NORVA_FIS.PARAMETRO_RETENCAO_IVA (
    CODIGO_EMPRESA             REAL NOT NULL PRIMARY KEY,
    ID_LAYOUT_COMPROVANTE      REAL,
    PERCENTUAL_RETENCAO_IVA_5  REAL NOT NULL,
    PERCENTUAL_RETENCAO_IVA_10 REAL NOT NULL
);

-- VALOR_OPERACAO_IVA_*: the invoice's value at each VAT rate, VAT included;
-- VALOR_RETIDO_IVA_*: what was withheld of that rate's VAT.
CREATE TABLE NORVA_FIS.COMPROVANTE_RETENCAO_IVA (
    ID_COMPROVANTE_RETENCAO_IVA    REAL NOT NULL PRIMARY KEY,
    ID_RELACIONAMENTO_RETENCAO_IVA REAL NOT NULL,
    CODIGO_EMPRESA                 REAL NOT NULL,
    NUMERO_COMPROVANTE             VARCHAR2(20) NOT NULL,
    DATA_COMPROVANTE               DATE NOT NULL,
    DATA_PAGAMENTO_NOTA            DATE,
    CODIGO_FORNECEDOR              REAL NOT NULL,
    CODIGO_INDICE                  REAL NOT NULL,
    VALOR_OPERACAO_IVA_5           REAL,
    VALOR_OPERACAO_IVA_10          REAL,
    VALOR_RETIDO_IVA_5             REAL,
    VALOR_RETIDO_IVA_10            REAL
);
CREATE UNIQUE INDEX NORVA_FIS.COMPROVANTE_RETENCAO_IVA_REL ON NORVA_FIS.COMPROVANTE_RETENCAO_IVA (ID_RELACIONAMENTO_RETENCAO_IVA);

ALTER TABLE NORVA_FIN.TITULO_PAGAR ADD (ID_RELACIONAMENTO_RETENCAO_IVA REAL);
