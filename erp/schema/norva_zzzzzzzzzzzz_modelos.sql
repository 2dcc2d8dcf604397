-- Document models: a report template or a word-processor document with "<<FIELD>>"
-- placeholders, its parameters and its queries; the document groups whose users may print
-- the models of a folder.
CREATE TABLE NORVA.GRUPO_DOCUMENTO (
    ID_GRUPO_DOCUMENTO REAL NOT NULL PRIMARY KEY,
    DESCRICAO          VARCHAR2(60)
);

CREATE TABLE NORVA.GRUPO_DOCUMENTO_PASTA (
    ID_GRUPO_DOCUMENTO_PASTA REAL NOT NULL PRIMARY KEY,
    ID_GRUPO_DOCUMENTO       REAL NOT NULL,
    DESCRICAO                VARCHAR2(60)
);

CREATE TABLE NORVA.GRUPO_DOCUMENTO_USUARIO (
    ID_GRUPO_DOCUMENTO REAL NOT NULL,
    USUARIO            VARCHAR2(30) NOT NULL
);

-- TIPO "R" a report template (MODELO its text); any other an office document (MODELO the file).
CREATE TABLE NORVA.MODELO_DOCUMENTO (
    ID_MODELO_DOCUMENTO      REAL NOT NULL PRIMARY KEY,
    DESCRICAO                VARCHAR2(100),
    TIPO                     VARCHAR2(1),
    MODELO                   BLOB,
    NOME_ARQUIVO             VARCHAR2(100),
    ID_GRUPO_DOCUMENTO_PASTA REAL
);

-- PESQUISA 1: the lookup query of a parameter, not a data source.
CREATE TABLE NORVA.MODELO_DOCUMENTO_QUERY (
    ID_MODELO_DOCUMENTO_QUERY REAL NOT NULL PRIMARY KEY,
    ID_MODELO_DOCUMENTO       REAL NOT NULL,
    NOME                      VARCHAR2(30) NOT NULL,
    COMANDO_SQL               VARCHAR2(4000),
    PESQUISA                  REAL,
    ID_QUERY_MASTER           REAL
);

-- TIPO "CARACTER", "NUMÉRICO", "DATA" or "LISTA DE VALORES"; ORDEM also keys a list's lines
-- in NORVA.CLAUSULA_IN.
CREATE TABLE NORVA.MODELO_DOCUMENTO_PARAMETRO (
    ID_MODELO_DOCUMENTO       REAL NOT NULL,
    NOME                      VARCHAR2(30) NOT NULL,
    LABEL                     VARCHAR2(60),
    TIPO                      VARCHAR2(20),
    VALOR_DEFAULT             VARCHAR2(100),
    TAMANHO                   REAL,
    ORDEM                     REAL,
    PESQUISA_DESCRICAO        REAL,
    PARAMETRO_INTERNO         REAL,
    ID_MODELO_DOCUMENTO_QUERY REAL
);

-- The CT-e companions: the freight contract's model of a company and the declarations a
-- paying party asks for.
ALTER TABLE NORVA_VEN.PARAMETROS ADD (ID_MODELO_DOCUMENTO_CONTRATO REAL);

CREATE TABLE NORVA_VEN.DOCUMENTOS_TRANSPORTADORA (
    CODIGO_EMPRESA      REAL NOT NULL,
    ID_ENTIDADE         REAL NOT NULL,
    ID_MODELO_DOCUMENTO REAL NOT NULL
);
