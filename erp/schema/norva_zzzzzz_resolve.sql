-- What resolving and cancelling sent notes read besides the note: the documents an MDF-e
-- carries (an NF-e or a CT-e per row), and, for an NFC-e, the point-of-sale coupon of the
-- outgoing note with its receipts and the payment forms.

CREATE TABLE NORVA_FIS.MDFE_DOCUMENTO (
    ID_MDFE_DOCUMENTO REAL NOT NULL PRIMARY KEY,
    ID_MDFE           REAL NOT NULL,
    ID_NOTA_FISCAL    REAL,
    ID_CTE            REAL
);

-- The coupon an outgoing note was issued for at the point of sale.
ALTER TABLE NORVA_MAT.NOTA_SAIDA ADD (ID_CUPOM REAL);

-- SITUACAO: the coupon's letter (A authorised, C cancelled...); SITUACAO_WS_OFFLINE 'P':
-- waiting to be passed on to the point of sale.
CREATE TABLE NORVA_PDV.CUPOM (
    ID_CUPOM               REAL NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA         REAL,
    SEQUENCIAL_PDV         REAL,
    NUMERO_CUPOM           REAL,
    CHAVE_ACESSO           VARCHAR2(44),
    SITUACAO               VARCHAR2(1),
    DATA_EMISSAO           DATE,
    CRIACAO_DATA           DATE,
    CANCELAMENTO_DATA      DATE,
    CANCELAMENTO_MOTIVO    VARCHAR2(255),
    CANCELAMENTO_USER      VARCHAR2(30),
    CANCELAMENTO_PROTOCOLO VARCHAR2(20),
    SITUACAO_WS_OFFLINE    VARCHAR2(1)
);

-- RECEBIMENTO_ENVIADO 1: the receipt was passed on to the card operator.
CREATE TABLE NORVA_PDV.CUPOM_RECEBIMENTO (
    ID_CUPOM_RECEBIMENTO REAL NOT NULL PRIMARY KEY,
    ID_CUPOM             REAL NOT NULL,
    RECEBIMENTO_ENVIADO  REAL
);

-- CODIGO_FORMA_PGTO_SEFAZ: the payment code of the layout ('05' store credit).
CREATE TABLE NORVA_PDV.FORMA_PAGAMENTO (
    ID_FORMA_PAGAMENTO      REAL NOT NULL PRIMARY KEY,
    DESCRICAO               VARCHAR2(60),
    CODIGO_FORMA_PGTO_SEFAZ VARCHAR2(2),
    ATIVO                   REAL
);

-- The number range (first and last number alike) the NFS-e XML export asks the document
-- server for; without one, "1".
ALTER TABLE NORVA_NFE.PARAMETROS ADD (NFSE_NUMERO_EXPORTACAO VARCHAR2(20));
