-- The sanitary-inspection certificate and the transit guide of an outgoing invoice: the
-- invoice's items as the plant ships them, what the products say on the certificate, and
-- each company's defaults for the print.
ALTER TABLE NORVA_MAT.ITEM_NOTA_SERVICO ADD (CODIGO_PRODUTO REAL, DESCRICAO VARCHAR2(2000), UNIDADE VARCHAR2(6),
                                            QUANTIDADE REAL, PESO REAL);

-- COMESTIVEL 1: an edible product (the guide layouts that depend on it print on another page).
ALTER TABLE NORVA_VEN.PRODUTO ADD (COMESTIVEL REAL, DESCRICAO_CERTIFICADO VARCHAR2(100), ESPECIE_VOLUME VARCHAR2(30));
ALTER TABLE NORVA_MAT.NOTA_SAIDA ADD (MARCA VARCHAR2(30));
ALTER TABLE NORVA_FIS.EMPRESA ADD (ESTABELECIMENTO_ORIGEM VARCHAR2(60));
-- IMPRIME_DADOS_CERTIFICADO 1: the company's inspection and manager data print on the forms;
-- INFORMAR_NUMERO_SIF 1: the user sees and may change the plant's SIF number.
ALTER TABLE NORVA_VEN.PARAMETROS ADD (SERIE_CERTIFICADO VARCHAR2(3), GRAUS_CERTIFICADO VARCHAR2(10), VIAS_CERTIFICADO REAL,
                                      INFORMAR_NUMERO_SIF REAL, IMPRIME_DADOS_CERTIFICADO REAL);
