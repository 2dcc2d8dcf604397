-- What the NF-e document text reads: the issuer's and recipient's addresses, the note's
-- operation, totals and shipping data, its referenced documents, invoice and instalments,
-- payments, the readers allowed its XML, and per item the import declarations, export
-- details and fuel origins; and the dates from which technical notes are in force.

ALTER TABLE NORVA_FIS.EMPRESA ADD (
    LOGRADOURO        VARCHAR2(60),
    NUMERO_ENDERECO   VARCHAR2(10),
    BAIRRO            VARCHAR2(60),
    CEP               VARCHAR2(8),
    FONE              VARCHAR2(14),
    REGIME_TRIBUTARIO REAL);          -- CRT: 1 simples nacional, 3 normal

ALTER TABLE NORVA_VEN.ENTIDADE ADD (
    LOGRADOURO         VARCHAR2(60),
    NUMERO_ENDERECO    VARCHAR2(10),
    COMPLEMENTO        VARCHAR2(60),
    BAIRRO             VARCHAR2(60),
    ID_CIDADE          REAL,
    CIDADE_EXTERIOR    VARCHAR2(60),
    CEP                VARCHAR2(8),
    ID_PAIS            REAL,
    FONE               VARCHAR2(14),
    INSCRICAO_ESTADUAL VARCHAR2(20),
    ID_ESTRANGEIRO     VARCHAR2(20),
    EMAIL_NFE          VARCHAR2(100));

ALTER TABLE NORVA_NFE.NOTA_FISCAL ADD (
    NATUREZA_OPERACAO          VARCHAR2(60),
    FINALIDADE                 REAL,   -- 1 normal, 2 complementary, 3 adjustment, 4 return
    CONSUMIDOR_FINAL           REAL,
    INDICADOR_PRESENCA         REAL,
    INDICADOR_INTERMEDIADOR    REAL,
    CATEGORIA                  REAL,   -- the entry category of an entry note
    SEQUENCIAL_CATEGORIA_PEDIDO REAL,
    MODALIDADE_FRETE           REAL,
    VALOR_PRODUTOS             REAL,
    BASE_CALCULO_ICMS          REAL,
    VALOR_ICMS                 REAL,
    BASE_CALCULO_ST            REAL,
    VALOR_ICMS_ST              REAL,
    VALOR_IPI                  REAL,
    VALOR_PIS                  REAL,
    VALOR_COFINS               REAL,
    VALOR_FRETE                REAL,
    VALOR_SEGURO               REAL,
    VALOR_DESCONTO             REAL,
    VALOR_OUTRAS               REAL,
    QUANTIDADE_VOLUMES         REAL,
    ESPECIE_VOLUMES            VARCHAR2(30),
    PESO_LIQUIDO               REAL,
    INFORMACOES_FISCO          VARCHAR2(2000),
    INFORMACOES_COMPLEMENTARES VARCHAR2(4000),
    UF_EMBARQUE                VARCHAR2(2),
    LOCAL_EMBARQUE             VARCHAR2(60));

-- The rest of the totals, the carrier's retention, the vehicle and trailer, the seal.
ALTER TABLE NORVA_NFE.NOTA_FISCAL ADD (
    VALOR_ICMS_DESONERADO        REAL,
    VALOR_FCP                    REAL,
    VALOR_FCP_ST                 REAL,
    VALOR_FCP_ST_RETIDO          REAL,
    VALOR_II                     REAL,
    VALOR_IPI_DEVOLVIDO          REAL,
    VALOR_TOTAL_TRIBUTOS         REAL,
    VALOR_FCP_UF_DEST            REAL,
    VALOR_ICMS_UF_DEST           REAL,
    VALOR_ICMS_UF_REMET          REAL,
    QUANTIDADE_BC_MONO           REAL,
    VALOR_ICMS_MONO              REAL,
    QUANTIDADE_BC_MONO_RETENCAO  REAL,
    VALOR_ICMS_MONO_RETENCAO     REAL,
    QUANTIDADE_BC_MONO_RETIDO    REAL,
    VALOR_ICMS_MONO_RETIDO       REAL,
    VALOR_SERVICO_TRANSPORTE     REAL,
    BASE_RETENCAO_TRANSPORTE     REAL,
    ALIQUOTA_RETENCAO_TRANSPORTE REAL,
    VALOR_ICMS_RETIDO_TRANSPORTE REAL,
    CFOP_TRANSPORTE              REAL,
    ID_CIDADE_FATO_GERADOR_TRANSPORTE REAL,
    PLACA_VEICULO                VARCHAR2(7),
    UF_VEICULO                   VARCHAR2(2),
    RNTC_VEICULO                 VARCHAR2(20),
    PLACA_REBOQUE                VARCHAR2(7),
    UF_REBOQUE                   VARCHAR2(2),
    MARCA_VOLUMES                VARCHAR2(60),
    LACRE                        VARCHAR2(60));

-- The item's further tax fields (benefit code, FCP, ST retained and passed on, relief,
-- the simple regime's CSOSN and credit, monophasic ICMS, import tax, the destination
-- state's share, returned IPI, tax burden, biodiesel share).
ALTER TABLE NORVA_NFE.ITEM_NOTA ADD (
    CODIGO_BENEFICIO          VARCHAR2(10),
    EXTIPI                    VARCHAR2(3),
    VALOR_OUTRAS              REAL,
    PEDIDO_CLIENTE            VARCHAR2(15),
    ITEM_PEDIDO_CLIENTE       REAL,
    CSOSN                     VARCHAR2(3),
    BASE_CALCULO_FCP          REAL,
    ALIQUOTA_FCP              REAL,
    VALOR_FCP                 REAL,
    MVA_ST                    REAL,
    BASE_CALCULO_FCP_ST       REAL,
    ALIQUOTA_FCP_ST           REAL,
    VALOR_FCP_ST              REAL,
    BASE_CALCULO_ST_RETIDO    REAL,
    ALIQUOTA_ST_RETIDO        REAL,
    VALOR_ICMS_SUBSTITUTO     REAL,
    VALOR_ICMS_ST_RETIDO      REAL,
    VALOR_ICMS_DESONERADO     REAL,
    MOTIVO_DESONERACAO        REAL,
    ALIQUOTA_CREDITO_SN       REAL,
    VALOR_CREDITO_SN          REAL,
    BASE_CALCULO_ST_DESTINO   REAL,
    VALOR_ICMS_ST_DESTINO     REAL,
    QUANTIDADE_BC_MONO        REAL,
    ALIQUOTA_AD_REM_MONO      REAL,
    VALOR_ICMS_MONO           REAL,
    QUANTIDADE_BC_MONO_RETENCAO REAL,
    ALIQUOTA_AD_REM_MONO_RETENCAO REAL,
    VALOR_ICMS_MONO_RETENCAO  REAL,
    QUANTIDADE_BC_MONO_RETIDO REAL,
    ALIQUOTA_AD_REM_MONO_RETIDO REAL,
    VALOR_ICMS_MONO_RETIDO    REAL,
    VALOR_ICMS_MONO_OPERACAO  REAL,
    VALOR_ICMS_MONO_DIFERIDO  REAL,
    BASE_CALCULO_II           REAL,
    DESPESAS_ADUANEIRAS       REAL,
    VALOR_II                  REAL,
    VALOR_IOF                 REAL,
    BASE_CALCULO_UF_DEST      REAL,
    BASE_CALCULO_FCP_UF_DEST  REAL,
    ALIQUOTA_FCP_UF_DEST      REAL,
    ALIQUOTA_ICMS_UF_DEST     REAL,
    ALIQUOTA_INTERESTADUAL    REAL,
    PERCENTUAL_PARTILHA       REAL,
    VALOR_FCP_UF_DEST         REAL,
    VALOR_ICMS_UF_DEST        REAL,
    VALOR_ICMS_UF_REMET       REAL,
    PERCENTUAL_DEVOLVIDO      REAL,
    VALOR_IPI_DEVOLVIDO       REAL,
    VALOR_TOTAL_TRIBUTOS      REAL,
    PERCENTUAL_BIODIESEL      REAL,
    CODIGO_BARRAS             VARCHAR2(30),
    CODIGO_BARRAS_TRIB        VARCHAR2(30),
    INDICADOR_ESCALA          VARCHAR2(1),
    CNPJ_FABRICANTE           VARCHAR2(14),
    CODIGO_BENEFICIO_RBC      VARCHAR2(10),
    DEDUZ_DESONERACAO         REAL,
    BASE_CALCULO_FCP_ST_RETIDO REAL,
    ALIQUOTA_FCP_ST_RETIDO    REAL,
    VALOR_FCP_ST_RETIDO       REAL,
    PERCENTUAL_REDUCAO_AD_REM REAL,
    MOTIVO_REDUCAO_AD_REM     REAL,
    NUMERO_RECOPI             VARCHAR2(20));

ALTER TABLE NORVA_VEN.TRANSPORTADORA ADD (
    INSCRICAO_ESTADUAL VARCHAR2(20),
    ENDERECO           VARCHAR2(60),
    MUNICIPIO          VARCHAR2(60));

ALTER TABLE NORVA_NFE.ITEM_NOTA ADD (
    EAN             VARCHAR2(14),
    CEST            VARCHAR2(7),
    CODIGO_ANP      VARCHAR2(9),
    DESCRICAO_ANP   VARCHAR2(95),
    UF_CONSUMO      VARCHAR2(2),
    NUMERO_DRAWBACK VARCHAR2(20));

ALTER TABLE NORVA_VEN.CATEGORIA_PEDIDO ADD (
    CNPJ_INTERMEDIADOR    VARCHAR2(14),
    IDENTIFICACAO_PERFIL  VARCHAR2(60));

ALTER TABLE NORVA_MAT.CATEGORIA_NOTA_ENTRADA ADD (TIPO_MOVIMENTACAO_CANCELAMENTO REAL);

-- Documents a note refers to. TIPO: C complement of an entry, X indirect export,
-- D return, E entry documents, S exit documents, F fiscal printer, K coupon,
-- P producer notes, I return of an indirect export.
CREATE TABLE NORVA_NFE.NOTA_FISCAL_REFERENCIA (
    ID_NOTA_FISCAL REAL NOT NULL,
    SEQUENCIA      REAL NOT NULL,
    TIPO           VARCHAR2(1) NOT NULL,
    CHAVE_ACESSO   VARCHAR2(44),
    UF             REAL,
    ANO_MES        VARCHAR2(4),
    CNPJ           VARCHAR2(14),
    CPF            VARCHAR2(11),
    IE             VARCHAR2(20),
    MODELO         VARCHAR2(2),
    SERIE          VARCHAR2(3),
    NUMERO         REAL,
    NUMERO_ECF     REAL,
    NUMERO_COO     REAL,
    PRIMARY KEY (ID_NOTA_FISCAL, SEQUENCIA)
);

CREATE TABLE NORVA_NFE.NOTA_FISCAL_FATURA (
    ID_NOTA_FISCAL REAL NOT NULL PRIMARY KEY,
    NUMERO_FATURA  VARCHAR2(60),
    VALOR_ORIGINAL REAL,
    VALOR_DESCONTO REAL,
    VALOR_LIQUIDO  REAL
);

CREATE TABLE NORVA_NFE.NOTA_FISCAL_DUPLICATA (
    ID_NOTA_FISCAL REAL NOT NULL,
    PARCELA        REAL NOT NULL,
    VENCIMENTO     DATE,
    VALOR          REAL,
    PRIMARY KEY (ID_NOTA_FISCAL, PARCELA)
);

-- CARTAO 1: a card payment, with its acquirer, brand and authorisation.
CREATE TABLE NORVA_NFE.NOTA_FISCAL_PAGAMENTO (
    ID_NOTA_FISCAL     REAL NOT NULL,
    SEQUENCIA          REAL NOT NULL,
    TIPO_PAGAMENTO     REAL NOT NULL,
    DESCRICAO          VARCHAR2(60),
    VALOR              REAL,
    CARTAO             REAL,
    TIPO_INTEGRACAO    REAL,
    CNPJ_CREDENCIADORA VARCHAR2(14),
    BANDEIRA           VARCHAR2(2),
    AUTORIZACAO        VARCHAR2(20),
    TROCO              REAL,
    PRIMARY KEY (ID_NOTA_FISCAL, SEQUENCIA)
);

-- Parties allowed to download the authorised XML: a CNPJ or a CPF.
CREATE TABLE NORVA_NFE.NOTA_FISCAL_AUTORIZA_XML (
    ID_NOTA_FISCAL REAL NOT NULL,
    DOCUMENTO      VARCHAR2(14) NOT NULL,
    PRIMARY KEY (ID_NOTA_FISCAL, DOCUMENTO)
);

CREATE TABLE NORVA_NFE.ITEM_NOTA_DI (
    ID_ITEM_NOTA      REAL NOT NULL PRIMARY KEY,
    NUMERO_DI         VARCHAR2(15),
    DATA_DI           DATE,
    LOCAL_DESEMBARACO VARCHAR2(60),
    UF_DESEMBARACO    VARCHAR2(2),
    DATA_DESEMBARACO  DATE,
    VIA_TRANSPORTE    REAL,
    VALOR_AFRMM       REAL,
    FORMA_INTERMEDIO  REAL,
    CODIGO_EXPORTADOR VARCHAR2(60)
);

CREATE TABLE NORVA_NFE.ITEM_NOTA_DI_ADICAO (
    ID_ITEM_NOTA  REAL NOT NULL,
    NUMERO_ADICAO REAL NOT NULL,
    SEQUENCIA     REAL NOT NULL,
    FABRICANTE    VARCHAR2(60),
    DESCONTO      REAL,
    PRIMARY KEY (ID_ITEM_NOTA, NUMERO_ADICAO, SEQUENCIA)
);

-- INDIRETA 0: the item's own export registration; 1: an indirect export detail.
CREATE TABLE NORVA_NFE.ITEM_NOTA_EXPORTACAO (
    ID_ITEM_NOTA    REAL NOT NULL,
    SEQUENCIA       REAL NOT NULL,
    INDIRETA        REAL NOT NULL,
    NUMERO_REGISTRO VARCHAR2(12),
    CHAVE_ACESSO    VARCHAR2(44),
    QUANTIDADE      REAL,
    PRIMARY KEY (ID_ITEM_NOTA, SEQUENCIA)
);

-- IMPORTADO 0 national, 1 imported fuel; the share from each state of origin.
CREATE TABLE NORVA_NFE.ITEM_NOTA_ORIGEM_COMBUSTIVEL (
    ID_ITEM_NOTA REAL NOT NULL,
    SEQUENCIA    REAL NOT NULL,
    IMPORTADO    REAL NOT NULL,
    UF_ORIGEM    REAL,
    PERCENTUAL   REAL,
    PRIMARY KEY (ID_ITEM_NOTA, SEQUENCIA)
);

-- From when a technical note's fields are in force; a row without a company holds for all.
CREATE TABLE NORVA_PDV.NOTA_TECNICA_VIGENCIA (
    CODIGO         VARCHAR2(10) NOT NULL,
    VERSAO         REAL NOT NULL,
    MODELO         VARCHAR2(2) NOT NULL,
    AMBIENTE       VARCHAR2(1) NOT NULL,
    CODIGO_EMPRESA REAL,
    DATA_VIGENCIA  DATE NOT NULL
);

-- The technician's CSRT code, given by the tax authority with its identifier; the hash of
-- the NF-e is made from it and the access key.
ALTER TABLE NORVA_NFE.PARAMETROS ADD (
    CSRT_RESP_TECNICO    VARCHAR2(36),
    CNPJ_RESP_TECNICO    VARCHAR2(14),
    CONTATO_RESP_TECNICO VARCHAR2(60),
    EMAIL_RESP_TECNICO   VARCHAR2(60),
    FONE_RESP_TECNICO    VARCHAR2(14));

-- A presumed ICMS credit of an item.
CREATE TABLE NORVA_NFE.ITEM_NOTA_CREDITO_PRESUMIDO (
    ID_ITEM_NOTA REAL NOT NULL PRIMARY KEY,
    CODIGO       VARCHAR2(10) NOT NULL,
    PERCENTUAL   REAL,
    VALOR        REAL
);

-- The contributor's observation of a note: the field ("Filial", "Precoce_MS",
-- "ValorContainer") and its text.
CREATE TABLE NORVA_NFE.NOTA_FISCAL_OBS_CONTRIBUINTE (
    ID_NOTA_FISCAL REAL NOT NULL,
    CAMPO          VARCHAR2(20) NOT NULL,
    TEXTO          VARCHAR2(60) NOT NULL,
    PRIMARY KEY (ID_NOTA_FISCAL, CAMPO)
);
