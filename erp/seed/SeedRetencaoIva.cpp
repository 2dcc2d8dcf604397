/*
 * Writes a complete VAT withholding case for one company: a printable receipt layout, the
 * withholding rates, two payable titles and the receipt that covers them. The titles and the
 * receipt are not linked by each other's keys but by a shared relationship id,
 * kRelacionamentoRetencaoIva. The layout is a JSON text held in the program and stored as a blob,
 * and its fields name the columns that a print query has to supply. Title keys come from the
 * database sequence, so the titles' seeding has to run first.
 */
#include "erp/seed/SeedRetencaoIva.h"

#include <QDate>

#include <string>
#include <tuple>

namespace erp {

namespace {

// An A5 landscape sheet: the receipt, its supplier, the titles, the two rates and the total.
const char* const kLayoutComprovante = R"JSON({
  "dispositivo": "relatorio", "principal": "RBpp_Imprime_Comprovante_Retencao",
  "pagina": {"largura": 210, "altura": 148, "margens": [10, 10, 10, 10]},
  "bandas": [
    {"tipo": "detalhe", "altura": 100, "elementos": [
      {"tipo": "rotulo", "x": 0, "y": 0, "largura": 120, "altura": 7, "texto": "COMPROBANTE DE RETENCIÓN - IVA", "fonte": 12, "negrito": true},
      {"tipo": "rotulo", "x": 130, "y": 0, "largura": 10, "altura": 7, "texto": "Nº", "fonte": 12, "negrito": true},
      {"tipo": "campo", "x": 140, "y": 0, "largura": 50, "altura": 7, "campo": "NUMERO_COMPROVANTE", "fonte": 12, "negrito": true, "alinhamento": "direita"},
      {"tipo": "rotulo", "x": 0, "y": 12, "largura": 30, "altura": 5, "texto": "Fecha:"},
      {"tipo": "campo", "x": 30, "y": 12, "largura": 30, "altura": 5, "campo": "DATA_COMPROVANTE", "formato": "dd/mm/yyyy"},
      {"tipo": "rotulo", "x": 100, "y": 12, "largura": 40, "altura": 5, "texto": "Fecha de pago:"},
      {"tipo": "campo", "x": 140, "y": 12, "largura": 30, "altura": 5, "campo": "DATA_PAGAMENTO_NOTA", "formato": "dd/mm/yyyy"},
      {"tipo": "rotulo", "x": 0, "y": 19, "largura": 30, "altura": 5, "texto": "Proveedor:"},
      {"tipo": "campo", "x": 30, "y": 19, "largura": 100, "altura": 5, "campo": "NOME_FORNECEDOR"},
      {"tipo": "rotulo", "x": 140, "y": 19, "largura": 12, "altura": 5, "texto": "RUC:"},
      {"tipo": "campo", "x": 152, "y": 19, "largura": 38, "altura": 5, "campo": "CNPJ_FORNECEDOR"},
      {"tipo": "rotulo", "x": 0, "y": 26, "largura": 30, "altura": 5, "texto": "Títulos:"},
      {"tipo": "campo", "x": 30, "y": 26, "largura": 160, "altura": 5, "campo": "TITULOS"},
      {"tipo": "linha", "x": 0, "y": 34, "largura": 190, "altura": 0},
      {"tipo": "rotulo", "x": 60, "y": 37, "largura": 40, "altura": 5, "texto": "Gravadas", "negrito": true, "alinhamento": "direita"},
      {"tipo": "rotulo", "x": 105, "y": 37, "largura": 30, "altura": 5, "texto": "% retenido", "negrito": true, "alinhamento": "direita"},
      {"tipo": "rotulo", "x": 140, "y": 37, "largura": 50, "altura": 5, "texto": "Retención", "negrito": true, "alinhamento": "direita"},
      {"tipo": "rotulo", "x": 0, "y": 44, "largura": 50, "altura": 5, "texto": "IVA 5 %"},
      {"tipo": "campo", "x": 60, "y": 44, "largura": 40, "altura": 5, "campo": "VALOR_OPERACAO_IVA_5", "formato": "#,0", "alinhamento": "direita"},
      {"tipo": "campo", "x": 105, "y": 44, "largura": 30, "altura": 5, "campo": "PERCENTUAL_RETENCAO_IVA_5", "formato": "0", "alinhamento": "direita"},
      {"tipo": "campo", "x": 140, "y": 44, "largura": 50, "altura": 5, "campo": "VALOR_RETIDO_IVA_5", "formato": "#,0", "alinhamento": "direita"},
      {"tipo": "rotulo", "x": 0, "y": 51, "largura": 50, "altura": 5, "texto": "IVA 10 %"},
      {"tipo": "campo", "x": 60, "y": 51, "largura": 40, "altura": 5, "campo": "VALOR_OPERACAO_IVA_10", "formato": "#,0", "alinhamento": "direita"},
      {"tipo": "campo", "x": 105, "y": 51, "largura": 30, "altura": 5, "campo": "PERCENTUAL_RETENCAO_IVA_10", "formato": "0", "alinhamento": "direita"},
      {"tipo": "campo", "x": 140, "y": 51, "largura": 50, "altura": 5, "campo": "VALOR_RETIDO_IVA_10", "formato": "#,0", "alinhamento": "direita"},
      {"tipo": "linha", "x": 0, "y": 59, "largura": 190, "altura": 0},
      {"tipo": "rotulo", "x": 0, "y": 62, "largura": 50, "altura": 6, "texto": "Total retenido", "negrito": true},
      {"tipo": "campo", "x": 120, "y": 62, "largura": 15, "altura": 6, "campo": "SIMBOLO_MOEDA", "negrito": true, "alinhamento": "direita"},
      {"tipo": "campo", "x": 140, "y": 62, "largura": 50, "altura": 6, "campo": "VALOR_TOTAL_RETIDO", "formato": "#,0", "negrito": true, "alinhamento": "direita"},
      {"tipo": "rotulo", "x": 0, "y": 70, "largura": 15, "altura": 5, "texto": "Son:"},
      {"tipo": "campo", "x": 15, "y": 70, "largura": 175, "altura": 5, "campo": "VALOR_EXTENSO"}
    ]}
  ]
})JSON";

}  // namespace

// The steps depend on each other: the layout is stored before the parameters that name it, and the
// titles before the receipt. The ids of the layout and the receipt are constants, so a second run
// would repeat them.
void seedRetencaoIva(Connection& conn)
{
    // Index 3 is the currency that seedTitulos gives to company 4, so the titles and the receipt
    // are in the company's own currency.
    constexpr int empresa = 4, guarani = 3;
    // The supplier is found by its exact name, accent included, so renaming it where suppliers are
    // seeded would break this lookup. Its code is used by both titles and by the receipt.
    const Value fornecedor =
        scalar(conn, "SELECT CODIGO_FORNECEDOR FROM NORVA_MAT.FORNECEDOR WHERE RAZAO_SOCIAL = 'DISTRIBUIDORA GUARANÍ S.A.'");

    // The JSON goes in as the bytes of the literal, with no conversion. Its page is 210 wide with
    // margins of 10, which leaves 190, and the rightmost elements end exactly there (140 + 50).
    exec(conn, "INSERT INTO NORVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES (:1, "
               "'COMPROBANTE RETENCION IVA', :2)",
         {Value(kLayoutComprovanteRetencao), Value(platform::data::Blob{QByteArray(kLayoutComprovante)})});
    // The layout above was given id 3 without asking the sequence, so the sequence is made again.
    exec(conn, "DROP SEQUENCE NORVA_FIS.SQ_LAYOUT_NOTA_FISCAL");
    // It starts one above kLayoutComprovanteRetencao; if that constant grows or another fixed
    // layout is added, this start has to move as well, or the next new layout would take a used
    // id.
    exec(conn, "CREATE SEQUENCE NORVA_FIS.SQ_LAYOUT_NOTA_FISCAL START WITH 4 INCREMENT BY 1");
    // Both rates are percentages of the VAT, not of the invoice amount, and the receipt's withheld
    // values below are worked out with them.
    exec(conn, "INSERT INTO NORVA_FIS.PARAMETRO_RETENCAO_IVA (CODIGO_EMPRESA, ID_LAYOUT_COMPROVANTE, PERCENTUAL_RETENCAO_IVA_5, "
               "PERCENTUAL_RETENCAO_IVA_10) VALUES (:1, :2, 30, 30)",
         {Value(empresa), Value(kLayoutComprovanteRetencao)});

    // The invoice: 2.572.500 at 5 % (122.500 of VAT) and 13.398.000 at 10 % (1.218.000), paid in
    // two titles keyed by the titles' sequence, so that it goes on after them; the second
    // instalment is the older key.
    const QDate pagamento(2026, 11, 18);
    // The tuple for instalment 2 stands first so that it draws the lower key. Together the titles
    // make 15.970.500, the same as 2.572.500 + 13.398.000.
    for (const auto& [parcela, vencimento, valor] : {std::tuple{2, pagamento.addDays(30), 7970500.0}, std::tuple{1, pagamento, 8000000.0}}) {
        // seedTitulos drops this sequence and restarts it just above its own titles. Drawing keys
        // before that could give numbers that it then uses itself.
        const Value chave = scalar(conn, "SELECT NORVA_FIN.SQ_TITULO_PAGAR.NEXTVAL FROM DUAL");
        // Nine values fill eleven places: :2 serves both company columns and :5 both due dates,
        // which relies on placeholders being matched by number. The titles are numbered as the
        // invoice plus "/1" or "/2".
        exec(conn, "INSERT INTO NORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
                   "CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, NUMERO_TITULO, "
                   "SEQUENCIAL_ESPECIE_TITULO, ORIGEM, CODIGO_INDICE, NUMERO_TITULO_BANCO, VALOR_PAGO, SITUACAO_APROVACAO, "
                   "ID_RELACIONAMENTO_RETENCAO_IVA) VALUES (:1, :2, :2, :3, :4, :5, :5, :6, :7, 1, 'M', :8, '.', 0, 'N', :9)",
             {chave, Value(empresa), fornecedor, Value(pagamento.addDays(-10)), Value(vencimento), Value(valor),
              Value("001-001-0004521/" + std::to_string(parcela)), Value(guarani), Value(kRelacionamentoRetencaoIva)});
    }
    // The withheld values are literals: 30 % of 122.500 is 36.750 and 30 % of 1.218.000 is
    // 365.400, so 402.150 in all. They have to be changed by hand if the rates or the amounts
    // change. The receipt is dated two days after the payment.
    exec(conn, "INSERT INTO NORVA_FIS.COMPROVANTE_RETENCAO_IVA (ID_COMPROVANTE_RETENCAO_IVA, ID_RELACIONAMENTO_RETENCAO_IVA, "
               "CODIGO_EMPRESA, NUMERO_COMPROVANTE, DATA_COMPROVANTE, DATA_PAGAMENTO_NOTA, CODIGO_FORNECEDOR, CODIGO_INDICE, "
               "VALOR_OPERACAO_IVA_5, VALOR_OPERACAO_IVA_10, VALOR_RETIDO_IVA_5, VALOR_RETIDO_IVA_10) "
               "VALUES (:1, :2, :3, '001-002-0000187', :4, :5, :6, :7, 2572500, 13398000, 36750, 365400)",
         {Value(kComprovanteRetencao), Value(kRelacionamentoRetencaoIva), Value(empresa), Value(pagamento.addDays(2)),
          Value(pagamento), fornecedor, Value(guarani)});
}

}  // namespace erp
