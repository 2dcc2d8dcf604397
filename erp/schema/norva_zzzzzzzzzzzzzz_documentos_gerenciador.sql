-- What the managers' "Documentos" reads besides the boletos: the romaneio's distribution and the
-- orders sold through a client's own representative, the return vouchers of a customer's return
-- (OPCAO_DEVOLUCAO 'C': a credit voucher, until it is used), the delivery receipts brought back,
-- the days after which a receipt is pending, and the taxable unit of a note's items.
ALTER TABLE NORVA_VEN.ROMANEIO ADD (DISTRIBUIR REAL);
ALTER TABLE NORVA_VEN.PEDIDO ADD (REPRESENTANTE_PROPRIO REAL);
ALTER TABLE NORVA_VEN.BOLETIM_OCORRENCIA_DEV ADD (OPCAO_DEVOLUCAO VARCHAR2(1), VOUCHER_UTILIZADO REAL,
    VALOR_VOUCHER REAL, DATA_OCORRENCIA DATE);
ALTER TABLE NORVA_MAT.NOTA_SAIDA ADD (DATA_RETORNO_CANHOTO DATE);
ALTER TABLE NORVA_VEN.PARAMETROS ADD (CANHOTO_PENDENTE_DIAS REAL);
ALTER TABLE NORVA_NFE.ITEM_NOTA ADD (UNIDADE_TRIBUTAVEL VARCHAR2(6));
