-- The card pre-authorisation service reached through NORVA_VEN.PKG_SUPPLIER_PAY: a customer
-- analysed in form 2 buys on a pre-authorisation the service holds for the order
-- (SUPPLIER_CODIGO_TRANSACAO); the analysis type says whether notes issued in FS-DA go to the
-- service before their authorisation.
ALTER TABLE NORVA_FIN.CLIENTE ADD (FORMA_ANALISE_CREDITO REAL, ID_TIPO_ANALISE_CREDITO REAL);
CREATE TABLE NORVA_FIN.TIPO_ANALISE_CREDITO (
    ID_TIPO_ANALISE_CREDITO REAL NOT NULL PRIMARY KEY,
    DESCRICAO               VARCHAR2(60),
    SUPPLIER_ENVIO_NFE_FSDA REAL);
ALTER TABLE NORVA_VEN.PEDIDO ADD (SUPPLIER_CODIGO_TRANSACAO VARCHAR2(60), SUPPLIER_SITUACAO VARCHAR2(1));
ALTER TABLE NORVA_NFE.NOTA_FISCAL ADD (SUPPLIER_PAY_DATA_CANCELADA DATE);
-- What the package asked of the service, one row per call: R revalidation, F invoicing,
-- B boletos, C cancellation of the invoicing.
CREATE TABLE NORVA_VEN.SUPPLIER_PAY_HISTORICO (
    ID_SUPPLIER_PAY_HISTORICO REAL NOT NULL PRIMARY KEY,
    ID_NOTA_FISCAL            REAL NOT NULL,
    SUPPLIER_CODIGO_TRANSACAO VARCHAR2(60),
    OPERACAO                  VARCHAR2(1),
    DATA                      DATE);
CREATE SEQUENCE NORVA_VEN.SQ_SUPPLIER_PAY_HISTORICO START WITH 1 INCREMENT BY 1;
