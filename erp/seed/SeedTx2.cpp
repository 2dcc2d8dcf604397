/*
 * Stores five invoices of company 1 and the rows they hang on, all through plain SQL on the
 * caller's connection. Each note is built in layers: nota writes the header with common defaults,
 * item adds the line with PIS and COFINS, and UPDATEs then fill the columns that only that
 * scenario needs, followed by rows in the payment, reference or export tables. Cities, countries
 * and entities go in first, because the notes look up their recipient. Nothing sums the items into
 * the header, so the literal totals must be kept in step by hand. The ids are fixed, so a second
 * run would repeat the same rows.
 */
#include "erp/seed/SeedTx2.h"

#include "erp/seed/SeedChave.h"

#include <QRegularExpression>

#include <string>

namespace erp {

namespace {

// A key of company 1 for a number, emitted in December 2026 in the normal form.
QString chave(Connection& conn, int numero)
{
    // The key wants the state's numeric code, not its two letters, so the company's UF is joined
    // to ESTADO. With no matching row this becomes an empty string and the key comes out short.
    const QString uf = scalar(conn, "SELECT CODIGO_ORGAO_SEFAZ FROM NORVA_MAT.ESTADO ES JOIN NORVA_FIS.EMPRESA E "
                                    "ON E.UF = ES.UF WHERE E.CODIGO_EMPRESA = 1").toString();
    // The CGC may be stored with dots, slash and dash; the key takes digits only, so everything
    // else is stripped before it is assembled.
    QString cnpj = scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    cnpj.remove(QRegularExpression(QStringLiteral("\\D")));
    return chaveSeed(uf, QStringLiteral("2612"), cnpj, numero, 1);
}

// Inserts the header alone, in situation 'D' and without tax totals, which the caller adds by
// UPDATE. The number and the access key both derive from the id, so id 995001 becomes number 10001
// in the column and in the key. Ids must therefore stay above 985000.
void nota(Connection& conn, int id, int tipo, int finalidade, const char* natureza, int destinatario, double total,
          double produtos)
{
    // The :5 bind serves twice, as recipient id and in the subquery that copies the name. The
    // entity must already exist, otherwise NOME_DEST is stored as NULL without an error. Final
    // consumer 0, presence 1 and intermediary 0 are defaults that some scenarios overwrite later.
    exec(conn,
         "INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, TIPO_DOCUMENTO, MODELO, ESPECIE, SERIE, "
         "NUMERO_DOCUMENTO, CHAVE_ACESSO, DATA_EMISSAO, DATA_SAIDA_ENTRADA, ID_ENTIDADE_DEST, NOME_DEST, VALOR_TOTAL, "
         "VALOR_PRODUTOS, SITUACAO, FORMA_EMISSAO, EMITENTE, ORIGEM, NATUREZA_OPERACAO, FINALIDADE, CONSUMIDOR_FINAL, "
         "INDICADOR_PRESENCA, INDICADOR_INTERMEDIADOR, MODALIDADE_FRETE, USUARIO_CRIACAO, DATA_CRIACAO) "
         "VALUES (:1, 1, :2, '55', 'NFE', '1', :3, :4, TO_DATE('10/12/2026 10:00:00', 'dd/mm/yyyy hh24:mi:ss'), "
         "TO_DATE('10/12/2026 11:30:00', 'dd/mm/yyyy hh24:mi:ss'), :5, (SELECT NOME FROM NORVA_VEN.ENTIDADE "
         "WHERE ID_ENTIDADE = :5), :6, :7, 'D', 1, 0, 'A', :8, :9, 0, 1, 0, 0, 'NORVA', TO_DATE('10/12/2026 09:00:00', 'dd/mm/yyyy hh24:mi:ss'))",
         {Value(id), Value(tipo), Value(id - 985000), Value(chave(conn, id - 985000)), Value(destinatario), Value(total),
          Value(produtos), Value(natureza), Value(finalidade)});
}

// One item with its ICMS, PIS and COFINS; the other columns are set by the caller.
void item(Connection& conn, int id, int nota, int numero, const char* produto, const char* descricao, const char* ncm,
          int cfop, double quantidade, double unitario, const char* cst)
{
    // The item total is quantity times unit price, computed here and bound once as :10, which also
    // feeds both contribution bases. For 100 x 12.00 that is 1200, giving PIS 19.80 at 1.65% and
    // COFINS 91.20 at 7.6%. The unit is fixed to 'UN' and the ICMS values stay NULL until the
    // caller updates them.
    exec(conn,
         "INSERT INTO NORVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, NCM, CFOP, "
         "UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, TOTAL_ITEM, CST_ICMS, CST_PIS, BASE_CALCULO_PIS, ALIQUOTA_PIS, "
         "VALOR_PIS, CST_COFINS, BASE_CALCULO_COFINS, ALIQUOTA_COFINS, VALOR_COFINS) "
         "VALUES (:1, :2, :3, :4, :5, :6, :7, 'UN', :8, :9, :10, :11, '01', :10, 1.65, ROUND(:10 * 0.0165, 2), "
         "'01', :10, 7.6, ROUND(:10 * 0.076, 2))",
         {Value(id), Value(nota), Value(numero), Value(produto), Value(descricao), Value(ncm), Value(cfop),
          Value(quantidade), Value(unitario), Value(quantidade * unitario), Value(cst)});
}

}  // namespace

// The order inside matters: cities and countries, then entities, then each note before its item
// and its child rows. seedTx2VendaSimples sells to entity 995001 created here, so this has to run
// before it.
void seedTx2(Connection& conn)
{
    // Overwrites the address, phone and tax regime of company 1 whatever they held. UF and CGC are
    // left alone, so the keys are built from the values the company already had.
    exec(conn, "UPDATE NORVA_FIS.EMPRESA SET LOGRADOURO = 'AVENIDA DAS INDUSTRIAS', NUMERO_ENDERECO = '1500', "
               "BAIRRO = 'DISTRITO INDUSTRIAL', CEP = '79002000', FONE = '6733214000', REGIME_TRIBUTARIO = 3 "
               "WHERE CODIGO_EMPRESA = 1");
    exec(conn, "INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_IBGE) VALUES (995001, 'CAMPINAS', 'SP', 3509502)");
    exec(conn, "INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_IBGE) VALUES (995002, 'CURITIBA', 'PR', 4106902)");
    exec(conn, "INSERT INTO NORVA_FIS.PAIS (ID_PAIS, CODIGO_PAIS, NOME) VALUES (995001, 1058, 'BRASIL')");
    exec(conn, "INSERT INTO NORVA_FIS.PAIS (ID_PAIS, CODIGO_PAIS, NOME) VALUES (995002, 2496, 'ESTADOS UNIDOS')");

    // Optional fields arrive as nullptr, or 0 for the city, and are bound as an empty Value
    // instead of as text or a zero id. The postal code depends on the country's row id 995001, not
    // on its code 1058, so only entities of that country receive one.
    const auto entidade = [&](int id, const char* nome, const char* documento, const char* ie, int cidade, int pais,
                              const char* estrangeiro, const char* email) {
        exec(conn,
             "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE, ATIVA, "
             "LOGRADOURO, NUMERO_ENDERECO, BAIRRO, ID_CIDADE, CEP, ID_PAIS, INSCRICAO_ESTADUAL, ID_ESTRANGEIRO, EMAIL_NFE) "
             "VALUES (:1, :1, :2, :3, 'J', 1, 'RUA DO COMERCIO', '200', 'CENTRO', :4, :5, :6, :7, :8, :9)",
             {Value(id), Value(nome), documento ? Value(documento) : Value(), cidade ? Value(cidade) : Value(),
              pais == 995001 ? Value("13010000") : Value(), Value(pais), ie ? Value(ie) : Value(),
              estrangeiro ? Value(estrangeiro) : Value(), email ? Value(email) : Value()});
    };
    entidade(995001, "MERCADO BOA VISTA LTDA", "61585865000151", "244555666111", 995001, 995001, nullptr, nullptr);
    entidade(995002, "DISTRIBUIDORA PARANA S.A.", "22333444000172", "9012345678", 995002, 995001, nullptr, nullptr);
    // The foreign buyer has no CNPJ, state registration or city; the foreign identifier stands in
    // their place and the country is row 995002.
    entidade(995003, "GLOBAL FOODS INC.", nullptr, nullptr, 0, 995002, "US-778899", nullptr);
    entidade(995004, "INDUSTRIA DE EMBALAGENS SUL LTDA", "33444555000163", "244777888222", 995001, 995001, nullptr, nullptr);
    entidade(995005, "POSTO ESTRADA REAL LTDA", "44555666000154", "244999500333", 995001, 995001, nullptr, nullptr);

    // The technical notes' dates, in force for every company.
    for (const char* ambiente : {"P", "H"})
        for (const auto& [codigo, versao] :
             {std::pair{"2020.005", 1.0}, std::pair{"2020.005", 1.2}, std::pair{"2020.006", 1.0},
              std::pair{"2020.006", 1.1}, std::pair{"2023.004", 1.11}})
            exec(conn, "INSERT INTO NORVA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO, VERSAO, MODELO, AMBIENTE, DATA_VIGENCIA) "
                       "VALUES (:1, :2, '55', :3, TO_DATE('01/04/2021', 'dd/mm/yyyy'))",
                 {Value(codigo), Value(versao), Value(ambiente)});

    // A plain sale: one item, an invoice of three instalments, cash, and an accountant
    // allowed the XML.
    nota(conn, kTx2Venda, 1, 1, "VENDA DE MERCADORIA", 995001, 1200.0, 1200.0);
    // Item ids are the note id times ten plus the item number, so 995001 gives 9950011. The later
    // UPDATEs address the item by that literal.
    item(conn, 9950011, kTx2Venda, 1, "CX-100", "CAIXA DE PAPELAO 40X30", "48191000", 6102, 100, 12.0, "000");
    // Fills the ICMS that item leaves out: 1200 x 18% = 216.
    exec(conn, "UPDATE NORVA_NFE.ITEM_NOTA SET MODALIDADE_ICMS = 3, BASE_CALCULO_ICMS = 1200, ALIQUOTA_ICMS = 18, "
               "VALOR_ICMS = 216 WHERE ID_ITEM_NOTA = 9950011");
    // The header repeats the item's figures, 216 of ICMS, 19.80 of PIS and 91.20 of COFINS; a
    // change to quantity or price has to be carried here too. The \n becomes a real line break
    // inside the SQL text, so the stored remark has two lines.
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET BASE_CALCULO_ICMS = 1200, VALOR_ICMS = 216, VALOR_PIS = 19.8, "
               "VALOR_COFINS = 91.2, QUANTIDADE_VOLUMES = 4, ESPECIE_VOLUMES = 'CAIXAS', PESO_LIQUIDO = 80, "
               "PESO_BRUTO = 85.5, INFORMACOES_COMPLEMENTARES = 'PEDIDO 4471\nENTREGA NO PERIODO DA MANHA' "
               "WHERE ID_NOTA_FISCAL = :1", {Value(kTx2Venda)});
    // No column list is given, so the values follow the table's column order; the same holds for
    // the other short inserts below.
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_FATURA VALUES (:1, '10001', 1200, 0, 1200)", {Value(kTx2Venda)});
    // The instalment number also sets the due date: 30, 60 and 90 days after 10/12/2026, that is
    // 09/01, 08/02 and 10/03/2027. Three times 400 closes the 1200 of the invoice.
    for (int p = 1; p <= 3; ++p)
        exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_DUPLICATA VALUES (:1, :2, TO_DATE('10/12/2026', 'dd/mm/yyyy') + 30 * :2, 400)",
             {Value(kTx2Venda), Value(p)});
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_PAGAMENTO (ID_NOTA_FISCAL, SEQUENCIA, TIPO_PAGAMENTO, VALOR, CARTAO) "
               "VALUES (:1, 1, 15, 1200, 0)", {Value(kTx2Venda)});
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_AUTORIZA_XML VALUES (:1, '55666777000145')", {Value(kTx2Venda)});

    // ICMS ST to another state, paid by credit card through an intermediary's platform.
    exec(conn, "INSERT INTO NORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CNPJ_INTERMEDIADOR, "
               "IDENTIFICACAO_PERFIL) VALUES (995001, 'VENDA MARKETPLACE', '66777888000136', 'LOJA-NORVA-01')");
    // The total exceeds the products by the ST charged on top: 2200 + 330 = 2530.
    nota(conn, kTx2VendaST, 1, 1, "VENDA DE MERCADORIA COM ST", 995002, 2530.0, 2200.0);
    item(conn, 9950021, kTx2VendaST, 1, "TN-20", "TINTA ACRILICA 18L", "32091010", 6401, 10, 220.0, "010");
    // The ST is the tax on the larger base less the note's own ICMS: 3300 x 18% = 594, minus 2200
    // x 12% = 264, leaves 330.
    exec(conn, "UPDATE NORVA_NFE.ITEM_NOTA SET MODALIDADE_ICMS = 3, BASE_CALCULO_ICMS = 2200, ALIQUOTA_ICMS = 12, "
               "VALOR_ICMS = 264, MODALIDADE_ICMS_ST = 4, BASE_CALCULO_ST = 3300, ALIQUOTA_ICMS_ST = 18, "
               "VALOR_ICMS_ST = 330, CEST = '2400500' WHERE ID_ITEM_NOTA = 9950021");
    // Replaces the presence and intermediary defaults of nota and links the category inserted
    // above, which carries the intermediary's CNPJ and profile.
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET BASE_CALCULO_ICMS = 2200, VALOR_ICMS = 264, BASE_CALCULO_ST = 3300, "
               "VALOR_ICMS_ST = 330, VALOR_PIS = 36.3, VALOR_COFINS = 167.2, INDICADOR_PRESENCA = 2, "
               "INDICADOR_INTERMEDIADOR = 1, CONSUMIDOR_FINAL = 0, SEQUENCIAL_CATEGORIA_PEDIDO = 995001 "
               "WHERE ID_NOTA_FISCAL = :1", {Value(kTx2VendaST)});
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_PAGAMENTO (ID_NOTA_FISCAL, SEQUENCIA, TIPO_PAGAMENTO, VALOR, CARTAO, "
               "CNPJ_CREDENCIADORA, BANDEIRA, AUTORIZACAO) VALUES (:1, 1, 3, 2530, 1, '01027058000191', '01', 'A12345')",
         {Value(kTx2VendaST)});

    // An export with an indirect-export detail and the item's drawback act; shipped from Santos.
    nota(conn, kTx2Exportacao, 1, 1, "EXPORTACAO DE MERCADORIA", 995003, 5000.0, 5000.0);
    item(conn, 9950031, kTx2Exportacao, 1, "CF-01", "CAFE EM GRAOS TIPO 2", "09011110", 7101, 50, 100.0, "041");
    // item writes CST '01' with base, rate and value for every product, so the export has to clear
    // them to NULL as well as change the code to '08'.
    exec(conn, "UPDATE NORVA_NFE.ITEM_NOTA SET CST_PIS = '08', BASE_CALCULO_PIS = NULL, ALIQUOTA_PIS = NULL, "
               "VALOR_PIS = NULL, CST_COFINS = '08', BASE_CALCULO_COFINS = NULL, ALIQUOTA_COFINS = NULL, "
               "VALOR_COFINS = NULL, NUMERO_DRAWBACK = '20260012345' WHERE ID_ITEM_NOTA = 9950031");
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET UF_EMBARQUE = 'SP', LOCAL_EMBARQUE = 'PORTO DE SANTOS', "
               "CONSUMIDOR_FINAL = 1 WHERE ID_NOTA_FISCAL = :1", {Value(kTx2Exportacao)});
    // The key is made for number 7001, which belongs to none of the notes inserted here; it serves
    // only as the reference of the indirect export. The quantity 50 equals the item's.
    exec(conn, "INSERT INTO NORVA_NFE.ITEM_NOTA_EXPORTACAO VALUES (9950031, 1, 1, '261234567890', :1, 50)",
         {Value(chave(conn, 7001))});
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_PAGAMENTO (ID_NOTA_FISCAL, SEQUENCIA, TIPO_PAGAMENTO, VALOR, CARTAO) "
               "VALUES (:1, 1, 90, 5000, 0)", {Value(kTx2Exportacao)});

    // A return of bought material to its supplier, referring to the supplier's note.
    nota(conn, kTx2Devolucao, 1, 4, "DEVOLUCAO DE COMPRA", 995004, 300.0, 300.0);
    item(conn, 9950041, kTx2Devolucao, 1, "BOB-7", "BOBINA DE FILME STRETCH", "39201099", 6202, 3, 100.0, "000");
    exec(conn, "UPDATE NORVA_NFE.ITEM_NOTA SET MODALIDADE_ICMS = 3, BASE_CALCULO_ICMS = 300, ALIQUOTA_ICMS = 18, "
               "VALOR_ICMS = 54 WHERE ID_ITEM_NOTA = 9950041");
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET BASE_CALCULO_ICMS = 300, VALOR_ICMS = 54, VALOR_PIS = 4.95, "
               "VALOR_COFINS = 22.8 WHERE ID_NOTA_FISCAL = :1", {Value(kTx2Devolucao)});
    // The referenced key embeds the CNPJ of entity 995004, 33444555000163, right after 352611. If
    // the supplier's document changes, this literal must follow.
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, TIPO, CHAVE_ACESSO) "
               "VALUES (:1, 1, 'D', '35261133444555000163550010000456781000045670')", {Value(kTx2Devolucao)});
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_PAGAMENTO (ID_NOTA_FISCAL, SEQUENCIA, TIPO_PAGAMENTO, VALOR, CARTAO) "
               "VALUES (:1, 1, 90, 300, 0)", {Value(kTx2Devolucao)});

    // Diesel with its fuel product code and the states its volume came from.
    nota(conn, kTx2Combustivel, 1, 1, "VENDA DE COMBUSTIVEL", 995005, 6100.0, 6100.0);
    item(conn, 9950051, kTx2Combustivel, 1, "OD-S10", "OLEO DIESEL B S10", "27101921", 6656, 1000, 6.1, "060");
    // Corrects the 'UN' written by item to litres, since the quantity of 1000 at 6.10 is a volume.
    exec(conn, "UPDATE NORVA_NFE.ITEM_NOTA SET UNIDADE_MEDIDA = 'L', CODIGO_ANP = '820101034', "
               "DESCRICAO_ANP = 'OLEO DIESEL B S10 - COMUM', UF_CONSUMO = 'SP' WHERE ID_ITEM_NOTA = 9950051");
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET VALOR_PIS = 100.65, VALOR_COFINS = 463.6 WHERE ID_NOTA_FISCAL = :1",
         {Value(kTx2Combustivel)});
    // The last column holds the share of each origin, 70 and 30, so the two rows add up to 100.
    exec(conn, "INSERT INTO NORVA_NFE.ITEM_NOTA_ORIGEM_COMBUSTIVEL VALUES (9950051, 1, 0, 35, 70)");
    exec(conn, "INSERT INTO NORVA_NFE.ITEM_NOTA_ORIGEM_COMBUSTIVEL VALUES (9950051, 2, 1, 41, 30)");
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_PAGAMENTO (ID_NOTA_FISCAL, SEQUENCIA, TIPO_PAGAMENTO, VALOR, CARTAO) "
               "VALUES (:1, 1, 1, 6100, 0)", {Value(kTx2Combustivel)});
}

// The caller picks the id, which must be new and leave id * 10 + 1 free for the item. The amounts
// are fixed: 20 x 12.00 = 240, ICMS 43.20, PIS 3.96 and COFINS 18.24. The note stays in situation
// 'D'; a caller that needs it authorised updates it afterwards, as seedViagem does.
void seedTx2VendaSimples(Connection& conn, int id)
{
    nota(conn, id, 1, 1, "VENDA DE MERCADORIA", 995001, 240.0, 240.0);
    item(conn, id * 10 + 1, id, 1, "CX-100", "CAIXA DE PAPELAO 40X30", "48191000", 6102, 20, 12.0, "000");
    exec(conn, "UPDATE NORVA_NFE.ITEM_NOTA SET MODALIDADE_ICMS = 3, BASE_CALCULO_ICMS = 240, ALIQUOTA_ICMS = 18, "
               "VALOR_ICMS = 43.2 WHERE ID_ITEM_NOTA = :1", {Value(id * 10 + 1)});
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET BASE_CALCULO_ICMS = 240, VALOR_ICMS = 43.2, VALOR_PIS = 3.96, "
               "VALOR_COFINS = 18.24 WHERE ID_NOTA_FISCAL = :1", {Value(id)});
    exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL_PAGAMENTO (ID_NOTA_FISCAL, SEQUENCIA, TIPO_PAGAMENTO, VALOR, CARTAO) "
               "VALUES (:1, 1, 1, 240, 0)", {Value(id)});
}

}  // namespace erp
