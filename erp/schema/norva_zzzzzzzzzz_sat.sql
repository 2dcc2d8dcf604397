-- A coupon issued as a CF-e through the SAT device of its point of sale: the station's SAT
-- server and device, the company's SAT settings, the buyer's rural property and the city of
-- a postal code, the card operations of a receipt, and what a coupon and its items carry for
-- the CF-e text and the SAT's answer.

-- SAT_IP and SAT_PORTA: the station's server that drives the SAT device; SAT_SERIE the
-- device's serial number; SAT_SIGN_AC the software house's signature registered in it.
ALTER TABLE NORVA_PDV.PDV ADD (SAT_IP VARCHAR2(60), SAT_PORTA VARCHAR2(10), SAT_SERIE VARCHAR2(20),
    SAT_VERSAO VARCHAR2(10), SAT_SIGN_AC VARCHAR2(400));

-- SAT_DELIMITADOR: the field separator of the SAT server's replies.
ALTER TABLE NORVA_PDV.PARAMETROS ADD (SAT_DELIMITADOR VARCHAR2(5), CNPJ_SOFTWARE_HOUSE VARCHAR2(14));

CREATE TABLE NORVA_PDV.PARAMETRO_EMPRESA (
    CODIGO_EMPRESA          REAL NOT NULL PRIMARY KEY,
    SAT_ID_MODELO_DOCUMENTO REAL
);

CREATE TABLE NORVA_PDV.CIDADE (
    ID_CIDADE REAL NOT NULL PRIMARY KEY,
    DESCRICAO VARCHAR2(60),
    UF        VARCHAR2(2)
);

CREATE TABLE NORVA_PDV.CEP (
    CEP       VARCHAR2(8) NOT NULL PRIMARY KEY,
    ID_CIDADE REAL
);

CREATE TABLE NORVA_PDV.PROPRIEDADE_RURAL (
    ID_PROPRIEDADE_RURAL REAL NOT NULL PRIMARY KEY,
    DESCRICAO            VARCHAR2(100),
    CNPJ                 VARCHAR2(20),
    ENDERECO             VARCHAR2(100),
    NUMERO               VARCHAR2(10),
    BAIRRO               VARCHAR2(60),
    CEP                  VARCHAR2(8)
);

-- TIPO_OPERACAO: 'CRT' a card payment, 'CNC' its cancellation.
CREATE TABLE NORVA_PDV.TEF_OPERACAO (
    ID_TEF_OPERACAO      REAL NOT NULL PRIMARY KEY,
    ID_CUPOM_RECEBIMENTO REAL NOT NULL,
    TIPO_OPERACAO        VARCHAR2(3)
);

-- VALOR_DESCONTO and VALOR_ACRESCIMO of the coupon are the sale's; NUMERO_DOCUMENTO and SERIE_NFE
-- take the CF-e number and the SAT device's serial once the SAT authorised it.
ALTER TABLE NORVA_PDV.CUPOM ADD (ID_PROPRIEDADE_RURAL REAL, VALOR_APROXIMADO_TRIBUTOS REAL,
    VALOR_TOTAL_TRIBUTOS REAL, NUMERO_DOCUMENTO VARCHAR2(20), SERIE_NFE VARCHAR2(20));

-- The _VENDA values are the item's share of the sale's discount and increase.
ALTER TABLE NORVA_PDV.CUPOM_ITEM ADD (VALOR_DESCONTO_VENDA REAL, VALOR_ACRESCIMO REAL, VALOR_ACRESCIMO_VENDA REAL,
    VALOR_APROXIMADO_TRIBUTOS REAL, PIS_BASE REAL, PIS_ALIQUOTA REAL, PIS_VALOR REAL, COFINS_BASE REAL,
    COFINS_ALIQUOTA REAL, COFINS_VALOR REAL);
