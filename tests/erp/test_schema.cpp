// The schema as the invoice screens use it: every view runs, and the invoice header and
// item statements of the screens find every column they name.

#include "ErpTestSupport.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "support/ErpFixture.h"

#include <QRegularExpression>

using namespace erptest;
using platform::data::DateTime;

namespace {

// Runs the schema's views and the invoice screens' long statements on SQLite, where a wrong column
// name shows only once a statement using it is run. The invoice and item tests add a few parent
// rows with minimalWorld, build their SQL from column lists split by words, and read the result
// back by column name. The image tests open plain SQLite connections of their own, because they
// compare two separate databases or need one that starts empty.
class ErpSchema : public testsupport::ErpFixture {
protected:
    // The smallest world an invoice needs: a company, a supplier, a category.
    void minimalWorld()
    {
        // The tests repeat these fixed keys: company 1, supplier 10, category 5. The company
        // points at country 1, so the country comes first.
        exec("INSERT INTO NORVA_FIS.PAIS (ID_PAIS, CODIGO_PAIS, NOME) VALUES (1, 1058, 'BRASIL')");
        exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF, ID_PAIS) VALUES (1, 'EMPRESA UM', 'MS', 1)");
        exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF) "
             "VALUES (10, 'FORNECEDOR DEZ', '11222333000181', 'SP')");
        // FRETE = 1 here is what the header view must give back as EH_FRETE.
        exec("INSERT INTO NORVA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, ATIVA, "
             "UTILIZA_PERMISSAO_USUARIO, FRETE) VALUES (5, 'FRETES', 1, 0, 1)");
    }
};

// The prefix goes before each name, so one list gives both halves of an INSERT in the same order:
// A and B become "A, B" for the columns and, with the prefix ":", ":A, :B" for the values.
std::string joinColumns(const std::vector<std::string>& cols, const char* sep, const char* prefix = "")
{
    std::string s;
    // Wrapping prefix in std::string makes these additions string ones; two char pointers cannot
    // be added.
    for (std::size_t i = 0; i < cols.size(); ++i) s += (i ? sep : "") + std::string(prefix) + cols[i];
    return s;
}

// Splits on any run of whitespace. Adjacent literals in the lists are joined by the compiler, so
// each one needs a space at its end, or the last name of one line and the first of the next become
// a single unknown column.
std::vector<std::string> words(const char* text)
{
    std::vector<std::string> out;
    for (const QString& w : QString(text).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) out.push_back(w.toStdString());
    return out;
}

}  // namespace

// SQLite checks a view's columns only when it is read, so a wrong view would load silently.
TEST_F(ErpSchema, EveryViewOfTheSchemaCanBeRead)
{
    // Captures the name with its schema, as the dot is in the character class, and stops at the
    // first blank or parenthesis. The case option applies to the class too, so lower-case names
    // are caught; quoted names are not.
    const QRegularExpression createView("CREATE\\s+(?:OR\\s+REPLACE\\s+)?VIEW\\s+([A-Z0-9_$#.]+)",
                                        QRegularExpression::CaseInsensitiveOption);
    int views = 0;
    for (const erp::SchemaFile& f : erp::schemaFiles()) {
        auto it = createView.globalMatch(QString::fromUtf8(f.text));
        while (it.hasNext()) {
            const std::string view = it.next().captured(1).toStdString();
            SCOPED_TRACE(std::string(f.name) + ": " + view);
            // An expectation rather than an assertion, so one broken view does not hide the ones
            // after it; the trace names the file and the view.
            EXPECT_NO_THROW(query(*conn, "SELECT * FROM " + view));
            ++views;
        }
    }
    // Without a floor, a pattern that matched nothing would let the loop pass with no view read.
    EXPECT_GE(views, 8);
    // The fixed lists the detail offers come with the schema.
    EXPECT_EQ(query(*conn, "SELECT CODIGO FROM NORVA_FIS.V_TIPO_LIGACAO ORDER BY CODIGO").size(), 3u);
    EXPECT_EQ(query(*conn, "SELECT CODIGO FROM NORVA_FIS.VW_FORMATO_ICMS_ST_RETIDO").size(), 2u);
}

// The columns the invoice list's update object writes, insert and modify.
TEST_F(ErpSchema, InvoiceHeaderIsWrittenByTheListColumnsAndReadBackThroughTheView)
{
    minimalWorld();
    const auto insertCols = words(
        "SEQUENCIAL_NOTA_ENTRADA CODIGO_FORNECEDOR CODIGO_EMPRESA NOTA_ENTRADA SERIE ESPECIE DATA_EMISSAO DATA_ENTRADA "
        "DESPESAS_ACESSORIAS VALOR_TOTAL DESCONTOS TOTAL_PRODUTOS SENHA NOTA_SAIDA ORIGEM CONFERIDA VALOR_IPI OBSERVACOES "
        "FRETE SITUACAO SEQUENCIAL_CATEGORIA_ENTRADA CODIGO_OBJETO_CUSTO CODIGO_EMPENHO DOCUMENTO SUBSTITUICAO_ICMS "
        "CODIGO_CLIENTE VALOR_SERVICO NUMERO_COMPLEMENTO CODIGO_INDICE ID_PROPRIEDADE_RURAL ID_ORDEM_COMPRA_GADO "
        "ESPECIE_VOLUMES PLACA_VEICULO PESO_BRUTO PESO_LIQUIDO UF UF_DESTINO TIPO_FRETE CHAVE_ACESSO_NFE UF_PLACA "
        "ID_MODALIDADE_TRANSPORTE ID_MODELO_DOCUMENTO_EFD ID_CONTROLE_TIMBRADO FORMA_PAGAMENTO CODIGO_TIPO_LIGACAO "
        "CODIGO_GRUPO_TENSAO");
    // Differs from the insert list: the key SEQUENCIAL_NOTA_ENTRADA and SENHA are absent, while
    // the divergence and adjustment columns, the carrier and the freight's origin and destination
    // are added.
    const auto modifyCols = words(
        "CODIGO_EMPRESA NOTA_ENTRADA SERIE ESPECIE DATA_EMISSAO DATA_ENTRADA USUARIO_BAIXA_DIVERGENCIA "
        "DATA_BAIXA_DIVERGENCIA JUSTIFICATIVA_BAIXA_DIVERGEN DESPESAS_ACESSORIAS VALOR_TOTAL DESCONTOS TOTAL_PRODUTOS "
        "NOTA_SAIDA ORIGEM CONFERIDA VALOR_IPI OBSERVACOES FRETE SITUACAO CODIGO_OBJETO_CUSTO CODIGO_EMPENHO "
        "SEQUENCIAL_CATEGORIA_ENTRADA DOCUMENTO SUBSTITUICAO_ICMS CODIGO_CLIENTE SEQUENCIAL_TRANSPORTADORA "
        "CODIGO_FORNECEDOR VALOR_SERVICO NUMERO_COMPLEMENTO CODIGO_INDICE ID_PROPRIEDADE_RURAL ID_ORDEM_COMPRA_GADO "
        "ESPECIE_VOLUMES PLACA_VEICULO PESO_BRUTO PESO_LIQUIDO UF DATA_BAIXA_AJUSTE USUARIO_BAIXA_AJUSTE TIPO_FRETE "
        "CHAVE_ACESSO_NFE UF_DESTINO UF_PLACA ID_MODALIDADE_TRANSPORTE ID_MODELO_DOCUMENTO_EFD OBSERVACAO_MANUAL_LIVRO "
        "ID_CONTROLE_TIMBRADO FORMA_PAGAMENTO CODIGO_TIPO_LIGACAO CODIGO_GRUPO_TENSAO ORIGEM_FRETE DESTINO_FRETE");

    // Serves both the insert and the update. The update writes every column of its list from this
    // row, so VALOR_TOTAL must still be here for 1500.25 to be read back at the end.
    Row values{{"SEQUENCIAL_NOTA_ENTRADA", 77},
               {"CODIGO_FORNECEDOR", 10},
               {"CODIGO_EMPRESA", 1},
               {"NOTA_ENTRADA", 4521},
               {"SERIE", "1"},
               {"ESPECIE", "CTE"},
               {"DATA_EMISSAO", DateTime::fromYmd(2025, 3, 10)},
               {"DATA_ENTRADA", DateTime::fromYmd(2025, 3, 11)},
               {"VALOR_TOTAL", 1500.25},
               {"ORIGEM", "M"},
               {"SITUACAO", "A"},
               {"SEQUENCIAL_CATEGORIA_ENTRADA", 5},
               {"CODIGO_INDICE", 1}};
    execute(*conn, "INSERT INTO NORVA_MAT.NOTA_ENTRADA (" + joinColumns(insertCols, ", ") + ") VALUES ("
                       + joinColumns(insertCols, ", ", ":") + ")",
            values);

    values["SITUACAO"] = "F";
    values["USUARIO_BAIXA_DIVERGENCIA"] = "NORVA$ADMIN";
    values["OBSERVACAO_MANUAL_LIVRO"] = "LIVRO";
    values["DESTINO_FRETE"] = 3;
    // The key travels under its own OLD_ name, apart from the columns being set, so the WHERE
    // finds the row by the key it had before the change.
    values["OLD_SEQUENCIAL_NOTA_ENTRADA"] = 77;
    std::string sets;
    for (std::size_t i = 0; i < modifyCols.size(); ++i) sets += (i ? ", " : "") + modifyCols[i] + " = :" + modifyCols[i];
    // The count of changed rows must be 1: an UPDATE whose WHERE matches nothing raises no error
    // in SQL and would otherwise pass.
    EXPECT_EQ(execute(*conn, "UPDATE NORVA_MAT.NOTA_ENTRADA SET " + sets
                                 + " WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA",
                      values),
              1);

    const auto rows = query(*conn, "SELECT * FROM NORVA_MAT.V_NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 77");
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    EXPECT_EQ(str(r, "SITUACAO"), "F");
    EXPECT_EQ(str(r, "OBSERVACAO_MANUAL_LIVRO"), "LIVRO");
    EXPECT_DOUBLE_EQ(num(r, "VALOR_TOTAL"), 1500.25);
    EXPECT_EQ(r.at("DATA_ENTRADA").toDate(), DateTime::fromYmd(2025, 3, 11));
    // What the view adds for the header: names and flags of what the invoice points at.
    EXPECT_EQ(str(r, "RAZAO_SOCIAL_EMPRESA"), "EMPRESA UM");
    EXPECT_EQ(str(r, "UF_EMPRESA"), "MS");
    EXPECT_EQ(str(r, "NOME_CATEGORIA"), "FRETES");
    EXPECT_EQ(num(r, "EH_FRETE"), 1);
    EXPECT_EQ(str(r, "CGC_FORNECEDOR"), "11222333000181");
    EXPECT_EQ(str(r, "RAZAO_SOCIAL_FORNECEDOR"), "FORNECEDOR DEZ");
    EXPECT_EQ(str(r, "UF_FORNECEDOR"), "SP");
}

// The detail's item query and the columns its update object writes.
TEST_F(ErpSchema, ItemQueryAndItemUpdateFindTheirColumns)
{
    minimalWorld();
    exec("INSERT INTO NORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, SITUACAO, ORIGEM, CODIGO_FORNECEDOR) "
         "VALUES (1, 1, 'F', 'M', 10)");
    exec("INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA) VALUES (42, 'PARAFUSO', 'UN')");
    exec("INSERT INTO NORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME_ALMOXARIFADO) VALUES (7, 'CENTRAL')");
    // The supplier's own code for a material hangs on the pair: material 42 of the item and
    // supplier 10 of the invoice.
    exec("INSERT INTO NORVA_MAT.MATERIAL_FORNECEDOR VALUES (42, 10, 'PF-42')");
    // The NCM is given only here and not on the item, so NCM_ITEM has to come from the second
    // argument of the query's NVL.
    exec("INSERT INTO NORVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NCM) VALUES (900, 1, '73181500')");
    // The numbers pick the query's branches. CUSTO_MEDIO 0 has SIGN 0, not 1, so CUSTO_MEDIO_1
    // falls back to the unit value 2.5. With no origin state rate given, ALIQUOTAESTADOORIGEM is
    // worked out as 17 - 5 = 12.
    exec("INSERT INTO NORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, ID_ITEM_NOTA, "
         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR_UNITARIO, CUSTO_MEDIO, DIFERENCIAL_ALIQUOTA, ALIQUOTA_ICMS_INTERNO) "
         "VALUES (5, 1, 900, 42, 7, 2.5, 0, 5, 17)");

    // Rows are read by column name, so the computed cost needs an alias of its own beside the
    // CUSTO_MEDIO that V.* brings. In the TO_CHAR masks the zeros pad, 42 to 000042 and 7 to 0007,
    // and FM drops the blank kept for the sign.
    const auto items = query(*conn, R"(
        SELECT /*PRG# 6774*/ DECODE(SIGN(V.CUSTO_MEDIO), 1, V.CUSTO_MEDIO, V.VALOR_UNITARIO) CUSTO_MEDIO_1,
               V.*,
               SUBSTR(TO_CHAR(V.CODIGO_MATERIAL, 'FM000009') || ' - ' || V.NOME_MATERIAL, 1, 200) MATERIAL,
               SUBSTR(TO_CHAR(V.CODIGO_ALMOXARIFADO, 'FM0009') || ' - ' || V.NOME_ALMOXARIFADO, 1, 50) ALMOXARIFADO,
               NVL(V.NCM, ITEM.NCM) NCM_ITEM,
               CASE WHEN V.DIFERENCIAL_ALIQUOTA > 0 AND NVL(V.ALIQUOTA_ESTADO_ORIGEM, 0) = 0
                         AND V.ALIQUOTA_ICMS_INTERNO > 0
                    THEN V.ALIQUOTA_ICMS_INTERNO - V.DIFERENCIAL_ALIQUOTA END ALIQUOTAESTADOORIGEM
          FROM NORVA_MAT.V_ITEM_ENTRADA V
          LEFT JOIN NORVA_NFE.ITEM_NOTA ITEM ON ITEM.ID_ITEM_NOTA = V.ID_ITEM_NOTA
         WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
         ORDER BY V.SEQUENCIAL_ITEM_ENTRADA)",
                             {{"SEQUENCIAL_NOTA_ENTRADA", 1}});
    ASSERT_EQ(items.size(), 1u);
    const Row& it = items[0];
    EXPECT_DOUBLE_EQ(num(it, "CUSTO_MEDIO_1"), 2.5);
    EXPECT_EQ(str(it, "MATERIAL"), "000042 - PARAFUSO");
    EXPECT_EQ(str(it, "ALMOXARIFADO"), "0007 - CENTRAL");
    EXPECT_EQ(str(it, "NCM_ITEM"), "73181500");
    EXPECT_EQ(str(it, "CODIGO_MATERIAL_FORNECEDOR"), "PF-42");
    EXPECT_DOUBLE_EQ(num(it, "ALIQUOTAESTADOORIGEM"), 12);

    // These columns take their parameter as it comes, so a null is written as null. Those in the
    // next list turn a null into 0.
    const auto plain = words(
        "CODIGO_ALMOXARIFADO CODIGO_MATERIAL UTILIZACAO CODIGO_UNIDADE_MEDIDA VALOR_UNITARIO_ITEM PERCENTUAL_DESCONTO_ITEM "
        "VALOR_DESCONTO_ITEM UNIDADE_ENTRADA QUANTIDADE_CAIXA APLICACAO_DIRETA CODIGO_SITUACAO_TRIBUTARIA "
        "CODIGO_NATUREZA_OPERACAO CREDITA_PIS CREDITA_COFINS VALOR_ICMS_ST BASE_CALCULO_ICMS_ST ALIQUOTA_ICMS_ST "
        "ALIQUOTA_REDUCAO_ICMS_ST CREDITA_ICMS_ST SITUACAO_TRIBUTARIA_IPI BASE_CALCULO_ICMS VALOR_ICMS_NFE "
        "DIFERENCIAL_ALIQUOTA BASE_CALCULO_IPI VALOR_IPI_NFE ALIQUOTA_ICMS_INTERNO CODIGO_BASE_CREDITO CODIGO_TIPO_CREDITO "
        "SITUACAO_TRIBUTARIA_PIS BASE_CALCULO_PIS BASE_CALCULO_COFINS ALIQUOTA_PERCENTUAL_PIS ALIQUOTA_PERCENTUAL_COFINS "
        "VALOR_PIS_NFE VALOR_COFINS_NFE CREDITO_PRESUMIDO_PIS_COFINS BASE_CALCULO_ISS ALIQUOTA_ISS VALOR_ISS NCM IVA_INCISO "
        "CREDITA_DIFERENCIAL_ALIQUOTA IVA_CAIXA DIFAL_BASE_ICMS_DESTINO DIFAL_ALIQUOTA_ICMS_DESTINO DIFAL_VALOR_ICMS_DESTINO "
        "DIFAL_ALIQUOTA_REDUCAO_DESTINO DIFAL_PERCENTUAL_PARTILHA DIFAL_PERCENTUAL_POBREZA DIFAL_VALOR_COMBATE_POBREZA "
        "DIFAL_VALOR_ICMS_INICIO DIFAL_ALIQUOTA_INTERESTADUAL LIBERADO_VALOR_ICMS_NFE LIBERADO_VALOR_IPI_NFE "
        "LIBERADO_VALOR_PIS_NFE LIBERADO_VALOR_COFINS_NFE LIBERADO_VALOR_ISS TRIBUTACAO_ALTERADA_MANUAL "
        "FORMATO_ICMS_ST_RETIDO BASE_CALCULO_ICMS_ST_RETIDO ALIQUOTA_RED_ICMS_ST_RETIDO ALIQUOTA_ICMS_ST_RETIDO "
        "VALOR_ICMS_ST_RETIDO SEQUENCIAL_NOTA_SAIDA ANULACAO_PROPORCIONAL OPERACAO_ST_DIEF BASE_DIFERENCIAL_ALIQUOTA "
        "libera_base_dif_aliquota ICMS_DIFERIDO FORMA_CALCULO_DIFAL MOTIVO_DESONERACAO_ICMS COD_AJUSTE_ICMS_DESONERADO "
        "QBCMONORETEN ADREMICMSRETEN VICMSMONORETEN MOTREDADREM VICMSMONOOP VICMSMONODIF QBCMONORET ADREMICMSRET "
        "VICMSMONORET PERCENTUAL_DESTINO PERCENTUAL_INDICE_MISTURA");
    const auto zeroed = words(
        "VALOR_TOTAL ICMS IPI QUANTIDADE QUANTIDADE_CONFERIDA VALOR_UNITARIO PERCENTUAL_DESCONTO PERCENTUAL_ACRESCIMO "
        "VALOR_DESCONTO VALOR_ACRESCIMO REDUCAO_ICMS CREDITA_ICMS CREDITA_IPI QUANTIDADE_CONVERSAO VALOR_MERCADORIA "
        "VALOR_IPI QUANTIDADE_UND ALIQUOTA_DESONERACAO VALOR_DESONERACAO LIBERA_VALOR_DESONERACAO VALOR_ICMS_DESTACADO_NFE "
        "ALIQUOTA_ESTADO_ORIGEM VALOR_DIFERENCIAL_ALIQUOTA LIBERA_QBCMONORETEN LIBERA_VICMSMONORETEN LIBERA_QBCMONORET "
        "LIBERA_VICMSMONORET");
    // Both loops leave a comma at the end, so the fixed piece added last is needed to close the
    // SET list. Its three columns take parameters of other names: the COFINS situation, for one,
    // is copied from the PIS one.
    std::string sets;
    for (const auto& c : plain) sets += c + " = :" + c + ", ";
    for (const auto& c : zeroed) sets += c + " = NVL(:" + c + ", 0), ";
    sets += "ALIQUOTA_PIS = :ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_COFINS = :ALIQUOTA_PERCENTUAL_COFINS, "
            "SITUACAO_TRIBUTARIA_COFINS = :SITUACAO_TRIBUTARIA_PIS";
    EXPECT_EQ(execute(*conn, "UPDATE NORVA_MAT.ITEM_ENTRADA SET " + sets
                                 + " WHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA",
                      {{"OLD_SEQUENCIAL_ITEM_ENTRADA", 5}, {"CODIGO_MATERIAL", 42}, {"SITUACAO_TRIBUTARIA_PIS", "50"},
                       {"ALIQUOTA_PERCENTUAL_PIS", 1.65}}),
              1);
    const auto after = query(*conn, "SELECT SITUACAO_TRIBUTARIA_COFINS, ALIQUOTA_PIS, VALOR_TOTAL FROM NORVA_MAT.ITEM_ENTRADA");
    EXPECT_EQ(str(after[0], "SITUACAO_TRIBUTARIA_COFINS"), "50");
    EXPECT_DOUBLE_EQ(num(after[0], "ALIQUOTA_PIS"), 1.65);
    // VALOR_TOTAL was given no value in the update, so a number here shows that its NVL wrote 0
    // instead of null.
    EXPECT_TRUE(after[0].at("VALOR_TOTAL").isNumber());
}

namespace {

// Every object of the database with its SQL, and every table's rows, as text.
std::vector<std::string> contents(Connection& conn)
{
    std::vector<std::string> out;
    // Ordering by type and name puts the objects of both databases in the same sequence, so the
    // two lists can be compared line by line. The columns are asked for in lower case but read
    // from the row in upper case.
    for (const Row& r : query(conn, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"))
        out.push_back(str(r, "TYPE") + " " + str(r, "NAME") + " " + str(r, "TBL_NAME") + " " + str(r, "SQL"));
    for (const Row& t : query(conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const std::string table = str(t, "NAME");
        // The quotes let any table name through as an identifier. Ordering by rowid gives a fixed
        // order without knowing the table's key, but SQLite refuses it for a table made WITHOUT
        // ROWID.
        for (const Row& r : query(conn, "SELECT * FROM \"" + table + "\" ORDER BY rowid")) {
            std::string line = table + ":";
            for (const auto& [column, value] : r) line += " " + column + "=" + value.toString().toStdString();
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace

// A new database gets the build's image of the DDL files: it must be what the files make,
// sequences and the rows the files insert included.
TEST(ErpSchemaImage, IsWhatTheDdlFilesMake)
{
    auto fromFiles = platform::data::sqlite::open(":memory:");
    erp::createSchemaFromScripts(*fromFiles);
    auto fromImage = platform::data::sqlite::open(":memory:");
    erp::createSchema(*fromImage);

    // Both databases are read before any NEXTVAL, which moves a sequence on and would change what
    // is compared.
    const std::vector<std::string> expected = contents(*fromFiles);
    const std::vector<std::string> actual = contents(*fromImage);
    // Two empty lists would be equal too; the floor makes sure there is something to compare.
    EXPECT_GT(expected.size(), 300u);
    EXPECT_EQ(actual, expected);

    // The sequences the files create go on from where the files left them.
    const auto sequences = query(*fromFiles, "SELECT NAME FROM \"__NORVA_SEQUENCES\" ORDER BY NAME");
    // Has to stop the test, as front() on an empty vector is undefined.
    ASSERT_FALSE(sequences.empty());
    const std::string next = "SELECT " + str(sequences.front(), "NAME") + ".NEXTVAL AS N FROM DUAL";
    // Each database is asked once for the same sequence, the first by name, so equal numbers mean
    // the image kept its position.
    EXPECT_EQ(num(query(*fromImage, next).at(0), "N"), num(query(*fromFiles, next).at(0), "N"));
}

// A failing statement leaves the database as it was: nothing half-made.
TEST(ErpSchemaImage, AFailingStatementLeavesNothing)
{
    auto conn = platform::data::sqlite::open(":memory:");
    // The third statement fails because table A already exists. The first two are valid by
    // themselves, so finding no object afterwards shows that they were undone with it.
    EXPECT_THROW(platform::data::sqlite::runNativeScript(
                     *conn, {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)", "CREATE TABLE A (Y)"}),
                 std::exception);
    EXPECT_TRUE(query(*conn, "SELECT name FROM sqlite_master").empty());
}
