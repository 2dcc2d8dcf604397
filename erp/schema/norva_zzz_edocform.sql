-- The manager's lists and batch actions: master romaneios, manifests closed for editing,
-- CT-e parties, freight letters and insurance endorsements, re-deliveries and invoiced orders.

-- A romaneio split from another points to its master; the manifests hang on the master.
ALTER TABLE NORVA_VEN.ROMANEIO ADD (SEQUENCIAL_ROMANEIO_MESTRE REAL);

-- SITUACAO_FECHAMENTO 'F': the manifest is closed for editing and may be managed.
ALTER TABLE NORVA_FIS.MDFE ADD (SITUACAO_FECHAMENTO VARCHAR2(1), CHAVE_ACESSO VARCHAR2(44),
    NUMERO_PROTOCOLO VARCHAR2(20), DATA_AUTORIZACAO DATE, ARQUIVO_MDFE CLOB);

-- The parties of a CT-e; TOMADOR_PAPEL names which one takes the service (and its e-mail):
-- 0 sender, 1 shipper, 2 receiver, 3 addressee, 4 the named taker.
ALTER TABLE NORVA_FIS.CTE ADD (TOMADOR_PAPEL REAL,
    REMETENTE_ID_ENTIDADE REAL, REMETENTE_RAZAO_SOCIAL VARCHAR2(60),
    EXPEDIDOR_ID_ENTIDADE REAL, EXPEDIDOR_RAZAO_SOCIAL VARCHAR2(60),
    RECEBEDOR_ID_ENTIDADE REAL, RECEBEDOR_RAZAO_SOCIAL VARCHAR2(60),
    DESTINATARIO_ID_ENTIDADE REAL, DESTINATARIO_RAZAO_SOCIAL VARCHAR2(60),
    TOMADOR_ID_ENTIDADE REAL, TOMADOR_RAZAO_SOCIAL VARCHAR2(60));

-- One freight letter per CT-e; a letter with an emission row counts as printed.
CREATE TABLE NORVA_FIS.CTE_CARTA_FRETE (
    SEQUENCIAL_CARTA_FRETE REAL NOT NULL PRIMARY KEY,
    ID_CTE                 REAL NOT NULL
);
CREATE TABLE NORVA_FIS.CTE_CARTA_FRETE_EMISSAO (
    ID_CTE_CARTA_FRETE_EMISSAO REAL NOT NULL PRIMARY KEY,
    ID_CTE_CARTA_FRETE         REAL NOT NULL,
    USUARIO                    VARCHAR2(30),
    DATA                       DATE
);
CREATE SEQUENCE NORVA_FIS.SQ_CTE_CARTA_FRETE_EMISSAO START WITH 1 INCREMENT BY 1;

-- Cargo insurance of a CT-e; RESPONSAVEL_SEGURO 4 is the taker's own insurance.
CREATE TABLE NORVA_FIS.CTE_SEGURO (
    ID_CTE_SEGURO      REAL NOT NULL PRIMARY KEY,
    ID_CTE             REAL NOT NULL,
    RESPONSAVEL_SEGURO REAL,
    NOME_SEGURADORA    VARCHAR2(60),
    NUMERO_APOLICE     VARCHAR2(20),
    NUMERO_AVERBACAO   VARCHAR2(40),
    VALOR_CARGA        REAL
);

-- The order an outgoing note invoiced, the order it came from, and re-deliveries (1).
ALTER TABLE NORVA_MAT.NOTA_SAIDA ADD (ID_NOTA_FISCAL REAL, SEQUENCIAL_PEDIDO REAL,
    SEQUENCIAL_PEDIDO_FATURADO REAL, REENTREGA REAL);

-- The gross weight of a note, shown on the romaneio list.
ALTER TABLE NORVA_NFE.NOTA_FISCAL ADD (PESO_BRUTO REAL);


-- The entity of a carrier, whose addresses get a copy of the NF-e e-mail.
ALTER TABLE NORVA_VEN.TRANSPORTADORA ADD (ID_ENTIDADE REAL);

-- The fiscal model of a note (55 NF-e, 65 NFC-e); none counts as 55.
ALTER TABLE NORVA_NFE.NOTA_FISCAL ADD (ID_MODELO_DOCUMENTO_EFD REAL);
