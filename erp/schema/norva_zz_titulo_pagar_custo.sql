-- A payable title's cost distribution: the species that must be fully distributed, the
-- accounting histories a row may carry, the minimum due term of a budget and the due dates
-- released below the minimum.

ALTER TABLE NORVA_FIN.ESPECIE_TITULO ADD (OBRIGATORIO_RATEIO_CUSTO_PAGAR REAL);

CREATE TABLE NORVA_FIS.HISTORICO (
    ID_HISTORICO     REAL NOT NULL PRIMARY KEY,
    CODIGO_HISTORICO REAL NOT NULL,
    DESCRICAO        VARCHAR2(100) NOT NULL
);

-- A budget's own minimum term between emission and due date, under a company's parameters.
CREATE TABLE NORVA_FIN.PARAMETROS_EMPENHO (
    CODIGO_EMPRESA         REAL NOT NULL,
    CODIGO_EMPENHO         REAL NOT NULL,
    DIAS_MINIMO_VENCIMENTO REAL,
    PRIMARY KEY (CODIGO_EMPRESA, CODIGO_EMPENHO)
);

-- Due dates a user released for a title below the minimum term.
CREATE TABLE NORVA_FIN.LIBERACAO_VENCIMENTO_PAGAR (
    CODIGO_EMPRESA    REAL NOT NULL,
    CODIGO_FORNECEDOR REAL NOT NULL,
    NUMERO_TITULO     VARCHAR2(30) NOT NULL,
    USUARIO_LIBERADO  VARCHAR2(30) NOT NULL,
    DATA_VENCIMENTO   DATE NOT NULL
);
