-- The print routines of the sanitary-inspection certificate and of the transit guide, by the
-- names the module knows them; an installation names its own.
UPDATE NORVA.CONFIG_NORVA SET IMPRIME_GUIA_TRANSITO = 'ex_impressao_guia_transito',
                              IMPRIME_CERTIFICADO_INSPECAO = 'ex_impressao_certificado_sanitario';
