/*
 * Stores three document models, the queries that feed them and the rows that select them. The two
 * package builders wrap paragraph XML into file bytes, modelo stores those bytes in folder 9801
 * and consulta attaches the SQL to the model's id. The queries take their selection from
 * NORVA.CLAUSULA_IN, under key 17 for the contracts and 31 for the term. Group and folder come
 * first, then models with their queries, and last the parameters and entity rows that name the
 * models.
 */
#include "erp/seed/SeedModelos.h"

#include "erp/seed/SeedViagem.h"
#include "platform/office/DocumentoOffice.h"

namespace erp {

// The paragraphs are joined as they come, with no escaping, so each must be well-formed XML with
// its own "<" and "&" already written as entities. An empty list gives a document with an empty
// body.
QByteArray docxDeParagrafos(const QStringList& paragrafos)
{
    // The Override is what marks document.xml as the main Word part; by the Default for "xml"
    // alone it would count as plain XML.
    const QByteArray tipos =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    // A reader finds the body through this relationship rather than by a fixed name. The Target is
    // relative to the package root.
    const QByteArray relacoes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    // The prefix w is declared here, so the paragraphs use it without declaring it. toUtf8 keeps
    // the accented text in line with the declared encoding.
    const QByteArray corpo = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                             paragrafos.join(QString()).toUtf8() + "</w:body></w:document>";
    // The entry names must agree with the PartName and Target above; only the PartName carries a
    // leading slash.
    return platform::office::montaPacote(
        {{QStringLiteral("[Content_Types].xml"), tipos}, {QStringLiteral("_rels/.rels"), relacoes}, {QStringLiteral("word/document.xml"), corpo}});
}

// Works like docxDeParagrafos, with the same duty on the caller to escape text, but for the "text"
// and "office" vocabulary of OpenDocument.
QByteArray odtDeParagrafos(const QStringList& paragrafos)
{
    // The type given for "/" is that of the whole package and has to match the mimetype entry
    // below.
    const QByteArray manifesto =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>";
    // T1 is the one style defined, bold text. Spans in the paragraphs refer to it by this name, so
    // renaming it here would leave them without their formatting.
    const QByteArray conteudo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                                "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
                                "<office:automatic-styles><style:style style:name=\"T1\" style:family=\"text\">"
                                "<style:text-properties fo:font-weight=\"bold\"/></style:style></office:automatic-styles>"
                                "<office:body><office:text>" +
                                paragrafos.join(QString()).toUtf8() + "</office:text></office:body></office:document-content>";
    // OpenDocument expects mimetype as the first entry of the package, with nothing but the type
    // in it, so it heads the list and has no line end.
    return platform::office::montaPacote({{QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.text")},
                                          {QStringLiteral("META-INF/manifest.xml"), manifesto},
                                          {QStringLiteral("content.xml"), conteudo}});
}

namespace {

// The contract's data: the CT-e being produced is under NORVA.CLAUSULA_IN key 17.
const char* const kConsultaContrato =
    "SELECT C.NUMERO_DOCUMENTO, S.NOME SUBCONTRATADO, S.CGC_CPF CNPJ_SUBCONTRATADO, E.RAZAO_SOCIAL CONTRATANTE, "
    "CF.TOTAL_SUBCONTRATACAO VALOR_FRETE, C.OBSERVACOES_GERAIS OBSERVACAO "
    "FROM NORVA_FIS.CTE C JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
    "LEFT JOIN NORVA_VEN.ENTIDADE S ON S.CODIGO_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE "
    "LEFT JOIN NORVA_FIS.CTE_CARTA_FRETE CF ON CF.ID_CTE = C.ID_CTE "
    "WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 17)";

// The page is 210 wide with margins of 15, which leaves 180 for the elements: the last field
// starts at 121 and is 59 wide, ending exactly there. "principal" repeats the name under which
// consulta stores the term's query, and each "campo" must be a column of that query, such as the
// alias EMPRESA.
const char* const kTermo = R"({"nome": "Termo de Compromisso", "dispositivo": "relatorio", "principal": "TERMO",
  "pagina": {"largura": 210, "altura": 297, "margens": [15, 15, 15, 15]},
  "bandas": [
    {"tipo": "cabecalho", "altura": 22, "elementos": [
      {"tipo": "rotulo", "x": 0, "y": 0, "largura": 180, "altura": 8, "texto": "TERMO DE COMPROMISSO", "fonte": 14,
       "negrito": true, "alinhamento": "centro"},
      {"tipo": "rotulo", "x": 0, "y": 10, "largura": 180, "altura": 6,
       "texto": "A transportadora compromete-se a entregar as mercadorias dos romaneios abaixo nas condições recebidas."},
      {"tipo": "linha", "x": 0, "y": 19, "largura": 180, "altura": 0}]},
    {"tipo": "detalhe", "altura": 8, "elementos": [
      {"tipo": "rotulo", "x": 0, "y": 1, "largura": 25, "altura": 6, "texto": "Romaneio:", "negrito": true},
      {"tipo": "campo", "x": 26, "y": 1, "largura": 25, "altura": 6, "campo": "NUMERO_ROMANEIO"},
      {"tipo": "rotulo", "x": 55, "y": 1, "largura": 15, "altura": 6, "texto": "Data:", "negrito": true},
      {"tipo": "campo", "x": 71, "y": 1, "largura": 25, "altura": 6, "campo": "DATA_ROMANEIO", "formato": "dd/mm/yyyy"},
      {"tipo": "rotulo", "x": 100, "y": 1, "largura": 20, "altura": 6, "texto": "Empresa:", "negrito": true},
      {"tipo": "campo", "x": 121, "y": 1, "largura": 59, "altura": 6, "campo": "EMPRESA"}]},
    {"tipo": "sumario", "altura": 30, "elementos": [
      {"tipo": "linha", "x": 40, "y": 22, "largura": 100, "altura": 0},
      {"tipo": "rotulo", "x": 40, "y": 23, "largura": 100, "altura": 6, "texto": "Assinatura do motorista",
       "alinhamento": "centro"}]}]})";

// Stores one model in folder 9801, which must be inserted before the first call. The content is
// bound as a Blob because the DOCX and ODT packages are binary. A null arquivo binds an empty
// Value, as for the term, which has no file name.
void modelo(Connection& conn, int id, const char* descricao, const char* tipo, const QByteArray& conteudo, const char* arquivo)
{
    exec(conn, "INSERT INTO NORVA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, MODELO, NOME_ARQUIVO, "
               "ID_GRUPO_DOCUMENTO_PASTA) VALUES (:1, :2, :3, :4, :5, 9801)",
         {Value(id), Value(descricao), Value(tipo), Value(platform::data::Blob{conteudo}), arquivo ? Value(arquivo) : Value()});
}

// The SQL is stored as text and not run here. Being a bound value, it needs no doubling of the
// quotes inside it.
void consulta(Connection& conn, int id, int modelo, const char* nome, const char* sql)
{
    exec(conn, "INSERT INTO NORVA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL, "
               "PESQUISA) VALUES (:1, :2, :3, :4, 0)",
         {Value(id), Value(modelo), Value(nome), Value(sql)});
}

}  // namespace

// Several statements near the end update rows seeded elsewhere: the notes of kViagemRomaneio, the
// CT-e kCTeCarta and company 1's parameters. Where those rows are absent the updates match
// nothing, so that data has to be in place first.
void seedModelos(Connection& conn)
{
    exec(conn, "INSERT INTO NORVA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (9801, 'FATURAMENTO')");
    exec(conn, "INSERT INTO NORVA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO, DESCRICAO) "
               "VALUES (9801, 9801, 'CONTRATOS E TERMOS')");
    // USER is resolved by the database to the connected user, so the membership goes to whoever
    // runs the seed.
    exec(conn, "INSERT INTO NORVA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (9801, USER)");

    // The same contract in both formats; the CT-e number split over two formatting runs, the
    // witness a field no query gives.
    const QStringList docx{
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>CONTRATO DE PRESTAÇÃO DE SERVIÇO DE TRANSPORTE</w:t></w:r></w:p>",
        "<w:p><w:r><w:t xml:space=\"preserve\">CT-e nº &lt;&lt;NUMERO_</w:t></w:r>"
        "<w:r><w:rPr><w:b/></w:rPr><w:t>DOCUMENTO&gt;&gt;</w:t></w:r></w:p>",
        "<w:p><w:r><w:t>Contratante: &lt;&lt;CONTRATANTE&gt;&gt;</w:t></w:r></w:p>",
        "<w:p><w:r><w:t>Contratado: &lt;&lt;SUBCONTRATADO&gt;&gt;, CNPJ &lt;&lt;CNPJ_SUBCONTRATADO&gt;&gt;</w:t></w:r></w:p>",
        "<w:p><w:r><w:t>Valor do frete: R$ &lt;&lt;VALOR_FRETE&gt;&gt;</w:t></w:r></w:p>",
        "<w:p><w:r><w:t>Observação: &lt;&lt;OBSERVACAO&gt;&gt;</w:t></w:r></w:p>",
        "<w:p><w:r><w:t>Testemunha: &lt;&lt;TESTEMUNHA&gt;&gt;</w:t></w:r></w:p>"};
    // Markers are written with &lt; and &gt; because the builder does not escape. Each name must
    // be a column of kConsultaContrato; the split pieces "NUMERO_" and "DOCUMENTO" only match
    // NUMERO_DOCUMENTO once the text of both runs is joined.
    const QStringList odt{
        "<text:p><text:span text:style-name=\"T1\">CONTRATO DE PRESTAÇÃO DE SERVIÇO DE TRANSPORTE</text:span></text:p>",
        "<text:p>CT-e nº &lt;&lt;NUMERO_<text:span text:style-name=\"T1\">DOCUMENTO&gt;&gt;</text:span></text:p>",
        "<text:p>Contratante: &lt;&lt;CONTRATANTE&gt;&gt;</text:p>",
        "<text:p>Contratado: &lt;&lt;SUBCONTRATADO&gt;&gt;, CNPJ &lt;&lt;CNPJ_SUBCONTRATADO&gt;&gt;</text:p>",
        "<text:p>Valor do frete: R$ &lt;&lt;VALOR_FRETE&gt;&gt;</text:p>",
        "<text:p>Observação: &lt;&lt;OBSERVACAO&gt;&gt;</text:p>",
        "<text:p>Testemunha: &lt;&lt;TESTEMUNHA&gt;&gt;</text:p>"};
    modelo(conn, kModeloContratoDocx, "Contrato de Prestação de Serviço de Transporte", "W", docxDeParagrafos(docx), "contrato.docx");
    modelo(conn, kModeloContratoOdt, "Contrato de Transporte do Tomador", "O", odtDeParagrafos(odt), "contrato-tomador.odt");
    consulta(conn, 9811, kModeloContratoDocx, "CONTRATO", kConsultaContrato);
    // Both contracts share one query text, so a column renamed for one changes the markers of
    // both.
    consulta(conn, 9812, kModeloContratoOdt, "CONTRATO", kConsultaContrato);

    // The term lists the romaneios given one a line, read from NORVA.CLAUSULA_IN.
    modelo(conn, kModeloTermo, "Termo de Compromisso", "R", QByteArray(kTermo), nullptr);
    // The list's values are text in CARACTER, hence the TO_CHAR on the numeric key. The literal 31
    // repeats kChaveTermoRomaneios and has to change with it.
    consulta(conn, 9813, kModeloTermo, "TERMO",
             "SELECT R.SEQUENCIAL_ROMANEIO, R.NUMERO_ROMANEIO, R.DATA_ROMANEIO, E.RAZAO_SOCIAL EMPRESA "
             "FROM NORVA_VEN.ROMANEIO R JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
             "WHERE TO_CHAR(R.SEQUENCIAL_ROMANEIO) IN (SELECT CI.CARACTER FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 31) "
             "ORDER BY R.NUMERO_ROMANEIO");
    // ORDEM receives kChaveTermoRomaneios, the same number the query above filters CHAVE by.
    exec(conn, "INSERT INTO NORVA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, ORDEM, "
               "PESQUISA_DESCRICAO, PARAMETRO_INTERNO) VALUES (:1, 'SEQUENCIAL_ROMANEIO', 'Romaneios', 'LISTA DE VALORES', 120, :2, 0, 0)",
         {Value(kModeloTermo), Value(kChaveTermoRomaneios)});
    // The outgoing notes of romaneio 509 name it, as its invoices do.
    exec(conn, "UPDATE NORVA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = :1 WHERE SEQUENCIAL_ROMANEIO IS NULL AND ID_NOTA_FISCAL IN "
               "(SELECT ID_NOTA_FISCAL FROM NORVA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_ROMANEIO = :1)",
         {Value(kViagemRomaneio)});
    // Company 1 gets the DOCX as its own contract; the ODT is tied to a single entity further
    // down.
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = :1, ID_MODELO_DOCUMENTO_CONTRATO = :2 "
               "WHERE CODIGO_EMPRESA = 1",
         {Value(kModeloTermo), Value(kModeloContratoDocx)});

    // The trip's subcontractor is a carrier; CT-e 9712's addressee pays and asks for its own contract.
    exec(conn, "INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
               "VALUES (9732, 'TRANSPORTES RODOLIMA LTDA', '44555666000172', 'SP', 997001)");
    // One value fills both ID_ENTIDADE and CODIGO_ENTIDADE. kConsultaContrato joins an entity id
    // to CODIGO_ENTIDADE, so keeping the two equal lets either column find the row.
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE, ATIVA) "
               "VALUES (:1, :1, 'FRIGORIFICO BOM CORTE LTDA', '77888999000155', 'J', 1)",
         {Value(kEntidadeTomadorContrato)});
    // The addressee is set after the entity's insert, so the CT-e does not point to a missing row.
    exec(conn, "UPDATE NORVA_FIS.CTE SET DESTINATARIO_ID_ENTIDADE = :1 WHERE ID_CTE = :2",
         {Value(kEntidadeTomadorContrato), Value(kCTeCarta)});
    exec(conn, "INSERT INTO NORVA_VEN.DOCUMENTOS_TRANSPORTADORA (CODIGO_EMPRESA, ID_ENTIDADE, ID_MODELO_DOCUMENTO) "
               "VALUES (1, :1, :2)",
         {Value(kEntidadeTomadorContrato), Value(kModeloContratoOdt)});
}

}  // namespace erp
