-- Trips and what hangs on them: the outgoing note each trip order ships and the
-- subcontractor's deductions, the trip's issuer, vehicles (up to four), drivers, manager and
-- fuelling orders; the freight letters' values and numbers and the entry notes the database
-- generates for them; the users who may choose whether a reprint counts; the carriers that
-- want the romaneio's e-mail.

ALTER TABLE NORVA_FIS.CTE_VIAGEM_PEDIDO ADD (SEQUENCIAL_NOTA_SAIDA REAL, REGISTRO_CIOT VARCHAR2(12),
    VALOR_SEGURO REAL, VALOR_PEDAGIO REAL, VALOR_INSS REAL, VALOR_SEST_SENAT REAL, VALOR_IRRF REAL);

-- FATURADA 1 while the trip's orders have their CT-e; the undo of a CT-e's invoicing clears it.
ALTER TABLE NORVA_FIS.CTE_VIAGEM ADD (FATURADA REAL, SUBCONTRATACAO REAL, ID_ENTIDADE_EMITENTE REAL,
    ID_ENTIDADE_GERENTE REAL, CODIGO_VEICULO REAL, CODIGO_REBOQUE1 REAL, CODIGO_REBOQUE2 REAL,
    CODIGO_REBOQUE3 REAL);

-- The CT-e's issuer entity and the carrier it subcontracts.
ALTER TABLE NORVA_FIS.CTE ADD (EMITENTE_ID_ENTIDADE REAL, SUBCONTRATADO_ID_ENTIDADE REAL);

-- A vehicle's make or description, its plate's city and state and the fuel it takes.
ALTER TABLE NORVA_FRO.EQUIPAMENTO ADD (DESCRICAO VARCHAR2(60), MARCA VARCHAR2(60), CIDADE_PLACA VARCHAR2(60),
    UF_PLACA VARCHAR2(2), CODIGO_MATERIAL REAL);

-- A driver's documents, on the employee's entity.
ALTER TABLE NORVA_VEN.ENTIDADE ADD (RG VARCHAR2(20), CNH VARCHAR2(20), VALIDADE_CNH DATE, PIS VARCHAR2(14),
    VALOR_ADIANTAMENTO REAL);

CREATE TABLE NORVA_FIS.CTE_VIAGEM_MOTORISTA (
    ID_CTE_VIAGEM_MOTORISTA REAL NOT NULL PRIMARY KEY,
    ID_CTE_VIAGEM           REAL NOT NULL,
    CODIGO_FUNCIONARIO      REAL NOT NULL
);

-- A fuelling order of a trip at a fuel station; cancelled or turned into an entry note it is
-- no longer printed.
CREATE TABLE NORVA_FIS.CTE_VIAGEM_ABASTECIMENTO (
    ID_CTE_VIAGEM_ABASTECIMENTO REAL NOT NULL PRIMARY KEY,
    ID_CTE_VIAGEM               REAL NOT NULL,
    CODIGO_ORDEM_ABASTECIMENTO  REAL NOT NULL,
    CODIGO_FORNECEDOR           REAL,
    QUANTIDADE                  REAL,
    COMPLETAR_TANQUE            REAL,
    DATA_CANCELAMENTO           DATE,
    USUARIO_CANCELAMENTO        VARCHAR2(30),
    SEQUENCIAL_NOTA_ENTRADA     REAL
);

ALTER TABLE NORVA_FIS.CTE_CARTA_FRETE ADD (SERIE REAL, NUMERO REAL, TOTAL_SUBCONTRATACAO REAL,
    VALOR_SUBCONTRATACAO REAL, QUANTIDADE_ENTREGUE REAL, PERCENTUAL_TOLERANCIA REAL,
    TIPO_TOLERANCIA VARCHAR2(1), OUTROS_DESCONTOS REAL);

-- The entry note generated for a freight letter.
ALTER TABLE NORVA_MAT.NOTA_ENTRADA ADD (SEQUENCIAL_CARTA_FRETE REAL);
CREATE SEQUENCE NORVA_MAT.SQ_NOTA_ENTRADA_CARTA_FRETE START WITH 990000001 INCREMENT BY 1;

-- Users who, on reprinting a freight letter, choose whether it counts as a new emission.
CREATE TABLE NORVA_FIS.PARAMETROS_USUARIO_2VIA (
    USUARIO VARCHAR2(30) NOT NULL PRIMARY KEY
);

-- The carrier whose letters go without the issuer's header.
ALTER TABLE NORVA_VEN.PARAMETROS ADD (SEQUENCIAL_TRANSPORTADORA REAL, RETIRAR_CABECALHO_CARTA_FRETE REAL);

-- Carriers that receive the romaneio's notes by e-mail, in their own text; the romaneio's plate.
ALTER TABLE NORVA_VEN.TRANSPORTADORA ADD (ENVIAR_EMAIL_TRANSPORTADORA REAL, ID_AUTO_TEXTO REAL);
ALTER TABLE NORVA_VEN.ROMANEIO ADD (PLACA_VEICULO VARCHAR2(8));

-- A carried document that is no note: its description and its issuer's CPF or CNPJ.
ALTER TABLE NORVA_FIS.CTE_DOCUMENTO ADD (DESCRICAO VARCHAR2(100), CPF_CNPJ_EMITENTE VARCHAR2(18));
