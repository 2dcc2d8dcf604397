/*
 * Fills the database with company 5, its two form layouts, three order categories and four sample
 * notes. A note reaches its layout through a chain of rows: NOTA_FISCAL to NOTA_SAIDA, then
 * PEDIDO, CATEGORIA_PEDIDO and LAYOUT_NOTA_FISCAL; nota() writes the first three with their links.
 * seedImpressaoFormulario inserts the company, its settings, the layouts and the categories, then
 * calls nota() for the notes that refer to them. The keys are fixed or derived from fixed ones, so
 * a second run on the same database would insert the same keys again.
 */
#include "erp/seed/SeedImpressaoFormulario.h"

#include <tuple>
#include <vector>

namespace erp {

namespace {

// The graphic layout of an 18 x 18 cm form: only the fields print, the form has the rest.
const char* const kLayoutGrafico = R"JSON({
  "dispositivo": "relatorio", "principal": "RBpp_NotaFiscal",
  "pagina": {"largura": 180, "altura": 180, "margens": [6, 6, 6, 6]},
  "bandas": [
    {"tipo": "cabecalho", "altura": 52, "elementos": [
      {"tipo": "rotulo", "x": 112, "y": 4, "largura": 8, "altura": 5, "texto": "X", "negrito": true},
      {"tipo": "campo", "x": 140, "y": 4, "largura": 28, "altura": 6, "campo": "NUMERO_DOCUMENTO", "formato": "000000", "fonte": 12, "negrito": true, "alinhamento": "direita"},
      {"tipo": "campo", "x": 0, "y": 16, "largura": 110, "altura": 5, "campo": "NOME_EMITENTE", "negrito": true},
      {"tipo": "campo", "x": 0, "y": 24, "largura": 80, "altura": 5, "campo": "DESC_CATEGORIA"},
      {"tipo": "campo", "x": 130, "y": 24, "largura": 38, "altura": 5, "campo": "CNPJ_EMITENTE"},
      {"tipo": "campo", "x": 0, "y": 34, "largura": 110, "altura": 5, "campo": "NOME_DEST"},
      {"tipo": "campo", "x": 112, "y": 34, "largura": 34, "altura": 5, "campo": "CNPJ_CPF_DEST"},
      {"tipo": "campo", "x": 148, "y": 34, "largura": 20, "altura": 5, "campo": "DATA_EMISSAO", "formato": "dd/mm/yyyy"},
      {"tipo": "campo", "x": 0, "y": 42, "largura": 40, "altura": 5, "campo": "NUMERO_PEDIDO", "formato": "0"},
      {"tipo": "campo", "x": 148, "y": 42, "largura": 20, "altura": 5, "campo": "DATA_SAIDA_ENTRADA", "formato": "dd/mm/yyyy"}
    ]},
    {"tipo": "detalhe", "altura": 2, "elementos": []},
    {"tipo": "itens", "altura": 5, "pipeline": "RBpp_ItemNota", "elementos": [
      {"tipo": "campo", "x": 0, "y": 0, "largura": 18, "altura": 4, "campo": "CODIGO_PRODUTO", "fonte": 8},
      {"tipo": "campo", "x": 19, "y": 0, "largura": 62, "altura": 4, "campo": "DESCRICAO", "fonte": 8},
      {"tipo": "campo", "x": 82, "y": 0, "largura": 16, "altura": 4, "campo": "NCM", "fonte": 8},
      {"tipo": "campo", "x": 99, "y": 0, "largura": 8, "altura": 4, "campo": "UNIDADE_MEDIDA", "fonte": 8},
      {"tipo": "campo", "x": 108, "y": 0, "largura": 18, "altura": 4, "campo": "QUANTIDADE", "formato": "#,0.000", "fonte": 8, "alinhamento": "direita"},
      {"tipo": "campo", "x": 127, "y": 0, "largura": 18, "altura": 4, "campo": "VALOR_UNITARIO", "formato": "#,0.00", "fonte": 8, "alinhamento": "direita"},
      {"tipo": "campo", "x": 146, "y": 0, "largura": 22, "altura": 4, "campo": "TOTAL_ITEM", "formato": "#,0.00", "fonte": 8, "alinhamento": "direita"}
    ]},
    {"tipo": "rodape", "altura": 24, "elementos": [
      {"tipo": "campo", "x": 0, "y": 4, "largura": 40, "altura": 5, "campo": "VALOR_ICMS", "formato": "#,0.00", "alinhamento": "direita"},
      {"tipo": "campo", "x": 90, "y": 4, "largura": 36, "altura": 5, "campo": "VALOR_PRODUTOS", "formato": "#,0.00", "alinhamento": "direita"},
      {"tipo": "campo", "x": 130, "y": 4, "largura": 38, "altura": 6, "campo": "VALOR_TOTAL", "formato": "#,0.00", "fonte": 11, "negrito": true, "alinhamento": "direita"},
      {"tipo": "campo", "x": 140, "y": 16, "largura": 28, "altura": 5, "campo": "NUMERO_DOCUMENTO", "formato": "000000", "alinhamento": "direita"}
    ]}
  ]
})JSON";

// The same form on a matrix printer: 42 lines of 80 columns at 12 characters per inch.
const char* const kLayoutTexto = R"JSON({
  "dispositivo": "texto", "principal": "RBpp_NotaFiscal",
  "texto": {"linhas": 42, "colunas": 80, "cpi": 12, "lpi": 6},
  "bandas": [
    {"tipo": "cabecalho", "altura": 10, "elementos": [
      {"tipo": "rotulo", "x": 50, "y": 1, "largura": 1, "texto": "X"},
      {"tipo": "campo", "x": 70, "y": 1, "largura": 10, "campo": "NUMERO_DOCUMENTO", "formato": "000000", "alinhamento": "direita", "negrito": true},
      {"tipo": "campo", "x": 1, "y": 3, "largura": 48, "campo": "DESC_CATEGORIA"},
      {"tipo": "campo", "x": 1, "y": 6, "largura": 48, "campo": "NOME_DEST"},
      {"tipo": "campo", "x": 50, "y": 6, "largura": 18, "campo": "CNPJ_CPF_DEST"},
      {"tipo": "campo", "x": 70, "y": 6, "largura": 10, "campo": "DATA_EMISSAO", "formato": "dd/mm/yyyy"},
      {"tipo": "campo", "x": 70, "y": 8, "largura": 10, "campo": "DATA_SAIDA_ENTRADA", "formato": "dd/mm/yyyy"}
    ]},
    {"tipo": "itens", "altura": 1, "pipeline": "RBpp_ItemNota", "elementos": [
      {"tipo": "campo", "x": 1, "y": 0, "largura": 8, "campo": "CODIGO_PRODUTO"},
      {"tipo": "campo", "x": 10, "y": 0, "largura": 30, "campo": "DESCRICAO"},
      {"tipo": "campo", "x": 41, "y": 0, "largura": 3, "campo": "UNIDADE_MEDIDA"},
      {"tipo": "campo", "x": 45, "y": 0, "largura": 11, "campo": "QUANTIDADE", "formato": "#,0.000", "alinhamento": "direita"},
      {"tipo": "campo", "x": 57, "y": 0, "largura": 10, "campo": "VALOR_UNITARIO", "formato": "#,0.00", "alinhamento": "direita"},
      {"tipo": "campo", "x": 68, "y": 0, "largura": 12, "campo": "TOTAL_ITEM", "formato": "#,0.00", "alinhamento": "direita"}
    ]},
    {"tipo": "rodape", "altura": 4, "elementos": [
      {"tipo": "campo", "x": 1, "y": 1, "largura": 14, "campo": "VALOR_ICMS", "formato": "#,0.00", "alinhamento": "direita"},
      {"tipo": "campo", "x": 50, "y": 1, "largura": 14, "campo": "VALOR_PRODUTOS", "formato": "#,0.00", "alinhamento": "direita"},
      {"tipo": "campo", "x": 66, "y": 1, "largura": 14, "campo": "VALOR_TOTAL", "formato": "#,0.00", "alinhamento": "direita", "negrito": true},
      {"tipo": "campo", "x": 70, "y": 3, "largura": 10, "campo": "NUMERO_DOCUMENTO", "formato": "000000", "alinhamento": "direita"}
    ]}
  ]
})JSON";

// One product line of a note as nota() takes it. The line number, total and tax are worked out
// there, so a caller gives just the quantity and the unit price. The texts are bare pointers that
// own nothing, which suits the string literals passed below.
struct Item {
    const char* codigo;
    const char* descricao;
    const char* ncm;
    const char* unidade;
    double quantidade, unitario;
};

// Writes one whole note: its items, the NOTA_FISCAL row, an order of the given category and the
// NOTA_SAIDA row that joins the two. The items go in first because their loop sums the total the
// later rows store. The category must be one that seedImpressaoFormulario inserts, or the order
// leads to no category row. An empty item list would give a note with total 0 and no lines.
void nota(Connection& conn, int id, int numero, const char* situacao, int categoria, const std::vector<Item>& itens)
{
    double total = 0;
    int n = 0;
    for (const Item& i : itens) {
        // Rounds to whole cents before summing, so the note's total agrees with its item rows: 250
        // x 3.85 gives 962.50 and 36 x 7.9 gives 284.40, in all 1246.90.
        const double linha = double(qRound64(i.quantidade * i.unitario * 100)) / 100;
        // 12 percent of the line, counted in cents, is linha * 12, so rounding that and dividing
        // by 100 gives the tax to the cent: 284.40 * 12 = 3412.8, rounded to 3413, is 34.13. The
        // rate 12 is written again in the INSERT below and must change together with this one.
        const double imposto = double(qRound64(linha * 12)) / 100;
        total += linha;
        ++n;
        // The item key comes to ten times the note's key plus the line number: note 995961 gives
        // 5961 * 10 + 9900000 + 1 = 9959611. An eleventh item would get 9959621, the key of the
        // next note's first line, so a note has room for ten. Bind :10 fills both the line total
        // and the tax base.
        exec(conn, "INSERT INTO NORVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, NCM, "
                   "CFOP, UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, TOTAL_ITEM, CST_ICMS, ALIQUOTA_ICMS, BASE_CALCULO_ICMS, "
                   "VALOR_ICMS) VALUES (:1, :2, :3, :4, :5, :6, 5101, :7, :8, :9, :10, '000', 12, :10, :11)",
             {Value((id - 990000) * 10 + 9900000 + n), Value(id), Value(n), Value(i.codigo), Value(i.descricao), Value(i.ncm),
              Value(i.unidade), Value(i.quantidade), Value(i.unitario), Value(linha), Value(imposto)});
    }
    // DATA_CRIACAO is the start of yesterday plus numero - 499 minutes, so number 500 gets 00:01
    // and 503 gets 00:04: creation times follow the numbers, not the order of the calls. The link
    // to NOTA_SAIDA is 700000 + id, for example 1695961, and must match the key given to that row
    // below.
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, TIPO_DOCUMENTO, MODELO, ESPECIE, SERIE, "
               "NUMERO_DOCUMENTO, DATA_EMISSAO, DATA_SAIDA_ENTRADA, ID_ENTIDADE_DEST, CNPJ_CPF_DEST, NOME_DEST, VALOR_TOTAL, "
               "SITUACAO, FORMA_EMISSAO, EMITENTE, ORIGEM, USUARIO_CRIACAO, DATA_CRIACAO, SEQUENCIAL_NOTA_SAIDA) VALUES (:1, :2, 1, '01', "
               "'NF', '1', :3, "
               "TRUNC(SYSDATE), TRUNC(SYSDATE), 995005, '77888999000181', 'COMERCIAL DE EMBALAGENS OESTE LTDA', :4, :5, 1, 0, "
               "'A', 'NORVA', TRUNC(SYSDATE) - 1 + :6 / 1440, :7)",
         {Value(id), Value(kFormularioEmpresa), Value(numero), Value(total), Value(situacao), Value(numero - 499),
          Value(700000 + id)});
    // Maps notes 995961 to 995964 onto orders 9961 to 9964. These numbers overlap the category
    // keys but don't stand for them: note 995963 has order 9963 and category 9961.
    const int pedido = 9960 + (id - 995960);
    exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, DATA_FATURAMENTO, "
               "SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (:1, :1, :2, TRUNC(SYSDATE), :3)",
         {Value(pedido), Value(kFormularioEmpresa), Value(categoria)});
    // Closes the chain: this row holds the note's key and the order's, so the order and its
    // category can be found from the note. The total comes from the same variable as in
    // NOTA_FISCAL, which keeps the two equal.
    exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, DATA_EMISSAO, "
               "VALOR_TOTAL, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (:1, :2, :3, '1', 'NF', TRUNC(SYSDATE), :4, 'I', "
               ":5, :6)",
         {Value(700000 + id), Value(kFormularioEmpresa), Value(numero), Value(total), Value(id), Value(pedido)});
}

}  // namespace

// Needs company 1 and the layout sequence to be there already. Company 5 copies its state
// registration, state, city and country from company 1's row; without that row the INSERT ...
// SELECT would add nothing and raise no error, and the later rows would refer to a company that
// isn't there.
void seedImpressaoFormulario(Connection& conn)
{
    // Company 5 prints its notes on forms: no NF-e, no document server.
    exec(conn, "INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, UF, ID_CIDADE, "
               "ID_PAIS, RAMO_ATIVIDADE) SELECT :1, 'NORVA EMBALAGENS LTDA', 'NORVA EMBALAGENS', '44555666000181', "
               "INSCRICAO_ESTADUAL, UF, ID_CIDADE, ID_PAIS, 'EMBA' FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1",
         {Value(kFormularioEmpresa)});
    // Only the administrator works for it, so that the other users' companies stay as they were.
    exec(conn, "INSERT INTO NORVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('NORVA$ADMIN', :1)",
         {Value(kFormularioEmpresa)});
    // Both settings rows are inserted, not updated, because company 5 has just been created.
    exec(conn, "INSERT INTO NORVA_NFE.PARAMETROS (CODIGO_EMPRESA, MENSAGEIRO) VALUES (:1, 'N')", {Value(kFormularioEmpresa)});
    exec(conn, "INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 0)", {Value(kFormularioEmpresa)});

    // The layout is stored as the bytes of its JSON text. QByteArray copies a C string up to its
    // terminator, so the closing zero is not stored.
    exec(conn, "INSERT INTO NORVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES (:1, "
               "'NF MODELO 1 FORMULARIO 18X18', :2)",
         {Value(kLayoutFormularioGrafico), Value(platform::data::Blob{QByteArray(kLayoutGrafico)})});
    exec(conn, "INSERT INTO NORVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES (:1, "
               "'NF MATRICIAL 80 COLUNAS', :2)",
         {Value(kLayoutFormularioTexto), Value(platform::data::Blob{QByteArray(kLayoutTexto)})});
    // The layouts above took keys 1 and 2 without the sequence, so it is made anew to give 3 next.
    // Another fixed layout key here would need a higher START WITH, or the first key drawn would
    // clash with it. On Oracle these two statements also commit the open transaction, so the rows
    // before them can't be rolled back.
    exec(conn, "DROP SEQUENCE NORVA_FIS.SQ_LAYOUT_NOTA_FISCAL");
    exec(conn, "CREATE SEQUENCE NORVA_FIS.SQ_LAYOUT_NOTA_FISCAL START WITH 3 INCREMENT BY 1");
    // The layout ids are wrapped in Value inside the list so that the three tuples have one type;
    // a bare int beside the empty Value would not compile. The empty Value stores null, the case
    // of a category without a layout.
    for (const auto& [categoria, descricao, layout] :
         {std::tuple{kCategoriaFormularioGrafico, "VENDA DE MERCADORIA", Value(kLayoutFormularioGrafico)},
          std::tuple{kCategoriaFormularioTexto, "VENDA DE MERCADORIA - BALCAO", Value(kLayoutFormularioTexto)},
          std::tuple{kCategoriaSemLayout, "REMESSA PARA CONSERTO", Value()}})
        exec(conn, "INSERT INTO NORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, ID_LAYOUT_NOTA_FISCAL) "
                   "VALUES (:1, :2, :3)",
             {Value(categoria), Value(descricao), layout});

    // Two lines, total 1246.90 and tax 115.50 + 34.13 = 149.63.
    nota(conn, kNotaFormularioGrafico, 501, "D", kCategoriaFormularioGrafico,
         {{"CX-4030", "CAIXA DE PAPELAO ONDULADO 40X30", "48191000", "UN", 250, 3.85},
          {"FT-48", "FITA ADESIVA TRANSPARENTE 48MM", "39191010", "RL", 36, 7.9}});
    // One line of 120 x 5.2 = 624.00, with tax 74.88.
    nota(conn, kNotaFormularioTexto, 502, "D", kCategoriaFormularioTexto,
         {{"CX-6040", "CAIXA DE PAPELAO ONDULADO 60X40", "48191000", "UN", 120, 5.2}});
    // The situation is 'A' here and 'D' in the other three notes. It shares the graphic category
    // with number 501, and its lower number gives it the earliest creation time although it is
    // inserted third.
    nota(conn, kNotaFormularioImpressa, 500, "A", kCategoriaFormularioGrafico,
         {{"SC-2030", "SACO KRAFT 20X30", "48193000", "MI", 4, 96.5}});
    // The category row exists but its layout is null, so the chain from the note stops at the
    // category.
    nota(conn, kNotaFormularioSemLayout, 503, "D", kCategoriaSemLayout,
         {{"EQ-01", "SELADORA MANUAL DE CAIXAS", "84224090", "UN", 1, 850}});
}

}  // namespace erp
