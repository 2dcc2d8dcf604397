-- The XML of received NF-e as the tax authority made it available (manifestation of the
-- recipient), kept by access key with the name of the file it came in.
CREATE TABLE NORVA_FIS.MDE_XMLNFE (
    CHAVE            VARCHAR2(44) NOT NULL PRIMARY KEY,
    ARQUIVO_ZIP_NOME VARCHAR2(200),
    ARQUIVO_XML      BLOB
);
