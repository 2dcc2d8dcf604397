// The invoice list's query over the seeded demo database: what it lists, per situation,
// per user and for customer returns.

#include "ErpTestSupport.h"
#include "erp/seed/Seed.h"
#include "support/ErpFixture.h"

#include <set>

using namespace erptest;

namespace {

// Both branches select the same columns; the return branch differs where marked.
const char* kCommonColumns = R"(
               DECODE(N.DATA_BAIXA_DIVERGENCIA, NULL,
                      DECODE(N.SITUACAO, 'A', 'ABERTA', 'C', 'CANCELADA', 'R', 'DENEGADA', 'D', 'DIVERGÊNCIAS',
                             'V', 'ADVERTÊNCIAS', 'FECHADA'),
                      'FECHADA') DESCRICAO_SITUACAO,
               C.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE,
               C.CGC CGC_CLIENTE,
               (SELECT DECODE(COUNT(*), 0, 0, 1) FROM NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA H
                 WHERE H.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) HISTORICO,
               DECODE(N.CGC_FORNECEDOR, NULL, N.CODIGO_CLIENTE, N.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR,
               DECODE(N.CGC_FORNECEDOR, NULL, C.RAZAO_SOCIAL, N.RAZAO_SOCIAL_FORNECEDOR) NOME_CLIENTE_FORNECEDOR,
               (SELECT COUNT(*) FROM NORVA_MAT.ENTRADA_TRANSFERENCIA TR
                 WHERE TR.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) TRANSFERENCIA,
               (SELECT DECODE(COUNT(*), 0, 0, 1) FROM NORVA_PEC.ITEM_ESPECIE_NOTA IEN
                 WHERE IEN.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) AUTOMATICA,
               I.DESCRICAO DESCRICAO_INDICE,
               F.ID_ENTIDADE,
               P.DESCRICAO PROPRIEDADE_RURAL,
               T.RAZAO_SOCIAL RAZAO_SOCIAL_TRANSPORTADORA,
               ET.NOME DESCRICAO_UF,
               N.USUARIO_BAIXA_AJUSTE || ' - ' || TO_CHAR(N.DATA_BAIXA_AJUSTE, 'DD/MM/YYYY HH24:MI:SS') AJUSTE,
               NVL(C.BENEFICIO_PIS_COFINS, 0) BENEFICIO_PIS_COFINS,
               C.SUFRAMA,
               C.DATA_VALIDADE_SUFRAMA,
               E.INCIDE_IPI,
               NF.SITUACAO SITUACAO_NFE,
               MT.CODIGO_MODALIDADE_TRANSPORTE,
               MT.DESCRICAO_MODALIDADE_TRANSP,
               MT.UTILIZA_PLACA,
               CAT.IMPRIME_NOTA_DEVOLUCAO IMPRIME_NOTA,
               NVL(MD.CODIGO, MDC.CODIGO) CODIGO_MODELO_DOCUMENTO,
               MD.DESCRICAO DESCRICAO_MODELO_DOCUMENTO,
               CT.NUMERO_TIMBRADO,
               CT.DATA_VALIDADE,
               TL.DESCRICAO DESC_TIPO_LIGACAO,
               TN.DESCRICAO DESC_GRUPO_TENSAO,
               CID_ORIG_FRETE.DESCRICAO CID_ORIG_DESC,
               CID_DEST_FRETE.DESCRICAO CID_DEST_DESC,
               NVL(F.FORMA_CALCULO_DIFAL, 'U') FORMA_CALCULO_DIFAL,
               NVL(CAT.SOLICITAR_BOLETIM_OCORRENCIA, 0) SOLICITAR_BOLETIM_OCORRENCIA,
               NVL(F.LIMINAR_EXCLUIR_ICMS_BASE_PIS, 0) LIMINAR_EXCLUIR_ICMS_BASE_PIS,
               NVL(E.DEDUZ_ICMS_PIS, 0) DEDUZ_ICMS_PIS,
               NVL(E.DEDUZ_ICMS_COFINS, 0) DEDUZ_ICMS_COFINS,
               NVL(E.DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS,
               NVL(E.DEDUZ_FECP_BASE_COFINS, 0) DEDUZ_FECP_BASE_COFINS,
               DECODE(CAT.DEVOLUCAO, 1, DECODE(EC.SIMPLES_NACIONAL, 1, 2, DECODE(C.CONSUMIDOR_FINAL, 1, 1, 0)),
                      DECODE(EF.SIMPLES_NACIONAL, 1, 2, 0)) ENQUADRAMENTO,
               NVL(F.NATUREZA_ESTABELECIMENTO, 0) NATUREZA_ESTABELECIMENTO,
               NVL(E.EXIGE_BENEFICIO_FISCAL_ICMS, 0) EXIGE_BENEFICIO_FISCAL_ICMS,
               C.ORGAO_PUBLICO
)";

// The joins to INDICE, CATEGORIA_NOTA_ENTRADA and EMPRESA are inner, so an invoice without a match
// there drops out of the list. The LEFT JOINs keep the invoice and leave their columns null.
// MODELO_DOCUMENTO_EFD is joined twice so that the category's model can fill in when the invoice
// has none.
const char* kCommonJoins = R"(
          FROM NORVA_MAT.V_NOTA_ENTRADA N
          JOIN NORVA_FIN.INDICE I ON I.CODIGO_INDICE = N.CODIGO_INDICE
          JOIN NORVA_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA
          LEFT JOIN NORVA_FIS.MODELO_DOCUMENTO_EFD MD ON MD.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD
          LEFT JOIN NORVA_FIS.MODELO_DOCUMENTO_EFD MDC ON MDC.ID_MODELO_DOCUMENTO_EFD = CAT.ID_MODELO_DOCUMENTO_EFD
          LEFT JOIN NORVA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
          LEFT JOIN NORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE
          LEFT JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR
          LEFT JOIN NORVA_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = N.ID_PROPRIEDADE_RURAL
          LEFT JOIN NORVA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA
          JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
          LEFT JOIN NORVA_MAT.ESTADO ET ON ET.UF = N.UF
          LEFT JOIN NORVA_MAT.MODALIDADE_TRANSPORTE MT ON MT.ID_MODALIDADE_TRANSPORTE = N.ID_MODALIDADE_TRANSPORTE
          LEFT JOIN NORVA_FIS.CONTROLE_TIMBRADO CT ON CT.ID_CONTROLE_TIMBRADO = N.ID_CONTROLE_TIMBRADO
          LEFT JOIN NORVA_FIS.V_TIPO_LIGACAO TL ON TL.CODIGO = N.CODIGO_TIPO_LIGACAO
          LEFT JOIN NORVA_FIS.V_GRUPO_TENSAO TN ON TN.CODIGO = N.CODIGO_GRUPO_TENSAO
          LEFT JOIN NORVA_FIN.CIDADE CID_ORIG_FRETE ON CID_ORIG_FRETE.ID_CIDADE = N.ORIGEM_FRETE
          LEFT JOIN NORVA_FIN.CIDADE CID_DEST_FRETE ON CID_DEST_FRETE.ID_CIDADE = N.DESTINO_FRETE
          LEFT JOIN NORVA_VEN.ENTIDADE EC ON EC.ID_ENTIDADE = C.ID_ENTIDADE
          LEFT JOIN NORVA_VEN.ENTIDADE EF ON EF.ID_ENTIDADE = F.ID_ENTIDADE
)";

// The text begins with AND, so it must follow a WHERE clause. A company or key of 0 switches that
// filter off, but the period has no such value: a null date would match nothing. A category with
// UTILIZA_PERMISSAO_USUARIO 0 is open to everyone; with 1 it needs a CATEGORIA_ENTRADA_USUARIO row
// for the current USER.
const char* kCommonFilters = R"(
           AND (N.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
           AND N.DATA_LIVRO BETWEEN :DATA_INICIAL AND :DATA_FINAL
           AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS EP)
           AND (N.SEQUENCIAL_NOTA_ENTRADA = :CHAVE OR :CHAVE = 0)
           AND (CAT.UTILIZA_PERMISSAO_USUARIO = 0
                OR (CAT.UTILIZA_PERMISSAO_USUARIO = 1
                    AND EXISTS (SELECT 1 FROM NORVA_MAT.CATEGORIA_ENTRADA_USUARIO CEU
                                 WHERE CEU.SEQUENCIAL_CATEGORIA_ENTRADA = CAT.SEQUENCIAL_CATEGORIA_ENTRADA
                                   AND CEU.USUARIO = USER)))
)";

// UNION ALL does not remove duplicates, so the branches must not overlap: the first refuses
// invoices that have a DEVOLUCAO_CLIENTE row and the second requires one. Both must also yield the
// same columns in the same order. The situation boxes apply outside the union, and the last
// condition there overrides them: a 'D' invoice with a write-off date passes the FECHADA test but
// is still dropped.
std::string listSql()
{
    // The first piece is made a std::string because plain literals and char pointers cannot be
    // joined with +. NVL turns a missing NF-e into issuer 1, so only an NF-e with EMITENTE 0
    // supplies its own situation and emission form.
    return std::string(R"(SELECT /*PRG# 6773*/ V.*,
       NVL((SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CCE CC WHERE CC.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL), 0) CCE,
       DECODE(NVL(NFE.EMITENTE, 1), 0, SUBSTR(NORVA_NFE.DESCRICAO_SITUACAO(NFE.SITUACAO, 'NF'), 1, 255),
              SUBSTR(NORVA_NFE.DESCRICAO_SITUACAO(V.SITUACAO, 'NE'), 1, 255)) DESC_SITUACAO,
       DECODE(NVL(NFE.EMITENTE, 1), 0, SUBSTR(NORVA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NFE.FORMA_EMISSAO, 1)), 1, 255),
              '') DESC_FORMA_EMISSAO,
       NFE.USUARIO_CRIACAO || ' ' || TO_CHAR(NFE.DATA_CRIACAO, 'DD/MM/YYYY HH:MI') CRIACAO,
       NVL(NFE.EMITENTE, 1) EMITENTE
  FROM (SELECT N.*,
               '' DESC_ORIGEM,
               0 ID_DEVOLUCAO_CLIENTE,
               NVL((SELECT CID.UF FROM NORVA_FIN.CEP CP, NORVA_FIN.CIDADE CID
                     WHERE CP.CEP = P.CEP AND CID.ID_CIDADE = CP.ID_CIDADE),
                   DECODE(N.CGC_FORNECEDOR, NULL, C.UF, N.UF_FORNECEDOR)) UF_CLIENTE_FORNECEDOR,)")
           + kCommonColumns + kCommonJoins + R"(
         WHERE NOT EXISTS (SELECT 1 FROM NORVA_VEN.DEVOLUCAO_CLIENTE DV
                            WHERE DV.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
           AND N.ORIGEM IN ('M', 'D', 'R', 'F', 'E', 'A')
           AND N.SITUACAO IN ('F', 'D', 'C', 'R'))"
           + kCommonFilters + R"(
        UNION ALL
        SELECT N.*,
               'DEVOLUCAO' DESC_ORIGEM,
               DV.ID_DEVOLUCAO_CLIENTE,
               DECODE(N.CGC_FORNECEDOR, NULL, C.UF, N.UF_FORNECEDOR) UF_CLIENTE_FORNECEDOR,)"
           + kCommonColumns + kCommonJoins + R"(
          JOIN NORVA_VEN.DEVOLUCAO_CLIENTE DV ON DV.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
         WHERE N.ORIGEM IN ('M', 'D', 'R', 'F'))"
           + kCommonFilters + R"(
       ) V
  LEFT JOIN NORVA_NFE.NOTA_FISCAL NFE ON NFE.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL
 WHERE ((:CANCELADA = 'S' AND V.SITUACAO = 'C')
        OR (:DENEGADA = 'S' AND V.SITUACAO = 'R')
        OR (:FECHADA = 'S' AND (V.SITUACAO = 'F' OR V.DATA_BAIXA_DIVERGENCIA IS NOT NULL)))
   AND V.SITUACAO NOT IN ('A', 'D', 'V'))";
}

// A fixed day shared by the seed and the default period, so that results do not depend on the
// clock.
const QDate kToday(2025, 3, 14);

// Seeds the database before each test and gives the tests one way to run the list: list() starts
// from wide-open filters and a test narrows only what it is about. SetUp uses conn straight away
// without calling the base SetUp, so conn must be ready before then.
class InvoiceList : public testsupport::ErpFixture {
protected:
    void SetUp() override
    {
        erp::SeedOptions o;
        o.today = kToday;
        erp::seedDemo(*conn, o);
        // The texts of the situation functions are not what is tested here: echo the arguments.
        replaceRoutine("NORVA_NFE.DESCRICAO_SITUACAO", [](platform::data::RoutineCall& c) {
            // For an invoice in situation R without an NF-e this gives "R/NE", so a test can see
            // both which situation was passed and which DECODE branch passed it.
            c.result = c.arg(0).toString() + "/" + c.arg(1).toString();
        });
        replaceRoutine("NORVA_NFE.DESCRICAO_FORMA_EMISSAO", [](platform::data::RoutineCall& c) {
            c.result = "FORMA " + c.arg(0).toString();
        });
    }

    // Runs the query for all companies and keys, with every situation box on, over the 365 days up
    // to kToday, here 2024-03-14 to 2025-03-14.
    std::vector<Row> list(Row overrides = {})
    {
        Row p{{"CODIGO_EMPRESA", 0}, {"DATA_INICIAL", kToday.addDays(-365)}, {"DATA_FINAL", kToday},
              {"CHAVE", 0}, {"CANCELADA", "S"}, {"DENEGADA", "S"}, {"FECHADA", "S"}};
        // An override replaces the default of the same name. A name the SQL does not use has no
        // effect, because query() looks values up by the statement's own parameters.
        for (auto& [k, v] : overrides) p[k] = v;
        return query(*conn, listSql(), p);
    }

    // Reduces the rows to their distinct situation codes, so an exact comparison fails both when a
    // situation leaks in and when an expected one is absent.
    static std::set<std::string> situations(const std::vector<Row>& rows)
    {
        std::set<std::string> s;
        for (const Row& r : rows) s.insert(str(r, "SITUACAO"));
        return s;
    }
};

}  // namespace

TEST_F(InvoiceList, ListsClosedCancelledAndDeniedInvoicesOnceEach)
{
    const auto rows = list();
    EXPECT_EQ(situations(rows), (std::set<std::string>{"C", "F", "R"}));

    std::set<double> keys;
    bool writtenOff = false;
    for (const Row& r : rows) {
        // insert() reports false for a key already in the set, which would mean that the two
        // branches overlap or that a join multiplied the row.
        EXPECT_TRUE(keys.insert(num(r, "SEQUENCIAL_NOTA_ENTRADA")).second) << "listed twice: " << num(r, "SEQUENCIAL_NOTA_ENTRADA");
        if (!r.at("DATA_BAIXA_DIVERGENCIA").isNull()) {
            writtenOff = true;
            // DECODE treats null as equal to null, so only an invoice without a write-off date has
            // its SITUACAO translated; any date yields FECHADA.
            EXPECT_EQ(str(r, "DESCRICAO_SITUACAO"), "FECHADA");
        }
    }
    // Without this, the check above could pass merely because no listed invoice had a write-off
    // date.
    EXPECT_TRUE(writtenOff);
    // The administrator sees every company and category: all closed, cancelled and denied invoices.
    const auto expected = query(*conn, "SELECT COUNT(*) N FROM NORVA_MAT.NOTA_ENTRADA WHERE SITUACAO IN ('F', 'C', 'R')");
    // The count has no date condition, so it also requires the seed to keep all its closed,
    // cancelled and denied invoices inside the default period.
    EXPECT_EQ(double(rows.size()), num(expected[0], "N"));
    // Open, divergent and warned invoices exist but are never listed.
    const auto hidden = query(*conn, "SELECT DISTINCT SITUACAO FROM NORVA_MAT.NOTA_ENTRADA WHERE SITUACAO IN ('A', 'D', 'V')");
    // Three distinct codes prove that A, D and V are each present in the table, so their absence
    // from the list comes from the query and not from the data.
    EXPECT_EQ(hidden.size(), 3u);
}

TEST_F(InvoiceList, SituationBoxesSelectTheSituations)
{
    // Turning two boxes off leaves the third at its default 'S': here only CANCELADA remains, so
    // the set must be exactly C.
    EXPECT_EQ(situations(list({{"FECHADA", "N"}, {"DENEGADA", "N"}})), std::set<std::string>{"C"});
    EXPECT_EQ(situations(list({{"FECHADA", "N"}, {"CANCELADA", "N"}})), std::set<std::string>{"R"});
    EXPECT_EQ(situations(list({{"CANCELADA", "N"}, {"DENEGADA", "N"}})), std::set<std::string>{"F"});
    // With no box on, the OR in the outer WHERE is false for every row. No boxes therefore means
    // an empty list, not an unfiltered one.
    EXPECT_TRUE(list({{"FECHADA", "N"}, {"CANCELADA", "N"}, {"DENEGADA", "N"}}).empty());
}

TEST_F(InvoiceList, CustomerReturnsComeFromTheReturnBranch)
{
    int returns = 0;
    for (const Row& r : list()) {
        const bool isReturn = str(r, "DESC_ORIGEM") == "DEVOLUCAO";
        // The query picks the branch by the DEVOLUCAO_CLIENTE row, not by ORIGEM, which may be 'D'
        // in either one. The equality therefore also checks that the seed gives such a row to
        // exactly the listed invoices of origin D.
        EXPECT_EQ(isReturn, str(r, "ORIGEM") == "D") << num(r, "SEQUENCIAL_NOTA_ENTRADA");
        if (!isReturn) {
            EXPECT_EQ(num(r, "ID_DEVOLUCAO_CLIENTE"), 0);
            continue;
        }
        ++returns;
        EXPECT_GT(num(r, "ID_DEVOLUCAO_CLIENTE"), 0);
        // A return names its customer, and the customer's state is the party's.
        EXPECT_TRUE(r.at("CGC_FORNECEDOR").isNull());
        // With CGC_FORNECEDOR null, the DECODE expressions take code and name from the customer
        // instead of the supplier.
        EXPECT_EQ(num(r, "CODIGO_CLIENTE_FORNECEDOR"), num(r, "CODIGO_CLIENTE"));
        EXPECT_EQ(str(r, "NOME_CLIENTE_FORNECEDOR"), str(r, "RAZAO_SOCIAL_CLIENTE"));
        EXPECT_FALSE(r.at("UF_CLIENTE_FORNECEDOR").isNull());
        // This flag belongs to the invoice's category, and NVL makes it 0 when unset, so 1 shows
        // that returns use a category that sets it.
        EXPECT_EQ(num(r, "SOLICITAR_BOLETIM_OCORRENCIA"), 1);
    }
    // At least three returns must have gone through the checks above.
    EXPECT_GT(returns, 2);
}

TEST_F(InvoiceList, DocumentColumnsFollowWhoIssuedTheNfe)
{
    // Each flag records that its case occurred at least once; the checks at the end fail if the
    // seed stops supplying one of them.
    bool own = false, thirdParty = false, withoutNfe = false, letters = false, cattle = false;
    for (const Row& r : list()) {
        const std::string sit = str(r, "SITUACAO");
        if (r.at("ID_NOTA_FISCAL").isNull()) {
            withoutNfe = true;
            EXPECT_EQ(num(r, "EMITENTE"), 1);
            EXPECT_EQ(str(r, "DESC_SITUACAO"), sit + "/NE");
            // The query gives '' here, which the database treats as null, hence isNull() and not a
            // comparison with an empty text.
            EXPECT_TRUE(r.at("DESC_FORMA_EMISSAO").isNull());
        } else if (num(r, "EMITENTE") == 0) {
            own = true;
            // The inner query's NF and the outer NFE join the same table on the same ID, so
            // SITUACAO_NFE is the value the outer DECODE should have passed on.
            EXPECT_EQ(str(r, "DESC_SITUACAO"), str(r, "SITUACAO_NFE") + "/NF");
            // rfind with position 0 can match only at the start, so this tests the prefix and
            // leaves the form number open.
            EXPECT_EQ(str(r, "DESC_FORMA_EMISSAO").rfind("FORMA ", 0), 0u);
            EXPECT_FALSE(r.at("CRIACAO").isNull());
        } else {
            thirdParty = true;
            // An NF-e with a nonzero issuer is described like an invoice without one, from the
            // invoice's own situation.
            EXPECT_EQ(str(r, "DESC_SITUACAO"), sit + "/NE");
        }
        if (num(r, "CCE") > 0) {
            letters = true;
            // Counts the rows again directly by the invoice's NF-e, independently of the subquery
            // in the list.
            const auto n = query(*conn, "SELECT COUNT(*) N FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :ID",
                                 {{"ID", r.at("ID_NOTA_FISCAL")}});
            EXPECT_EQ(num(r, "CCE"), num(n[0], "N"));
        }
        // AUTOMATICA is 1 however many ITEM_ESPECIE_NOTA rows exist, since its DECODE maps any
        // count but 0 to 1.
        if (num(r, "AUTOMATICA") == 1) {
            cattle = true;
            EXPECT_TRUE(str(r, "ORIGEM") == "F" || str(r, "ORIGEM") == "E");
            EXPECT_FALSE(r.at("PROPRIEDADE_RURAL").isNull());
        }
    }
    EXPECT_TRUE(own);
    EXPECT_TRUE(thirdParty);
    EXPECT_TRUE(withoutNfe);
    EXPECT_TRUE(letters);
    EXPECT_TRUE(cattle);
}

TEST_F(InvoiceList, CompanyKeyAndPeriodRestrictTheList)
{
    const auto all = list();
    const auto one = list({{"CODIGO_EMPRESA", 2}});
    ASSERT_FALSE(one.empty());
    // Strictly fewer rows shows that the company filter really removed something.
    EXPECT_LT(one.size(), all.size());
    for (const Row& r : one) EXPECT_EQ(num(r, "CODIGO_EMPRESA"), 2);

    // BETWEEN includes both ends, so starting and ending on kToday leaves a window of exactly one
    // day.
    const auto today = list({{"DATA_INICIAL", kToday}});
    ASSERT_FALSE(today.empty());
    for (const Row& r : today) EXPECT_EQ(r.at("DATA_LIVRO").toDate().toQDate(), kToday);

    // Any listed invoice will do, as the query has no ORDER BY and the position carries no
    // meaning. With 7 rows this takes index 3. The default filters already admit that row, so
    // adding its key must leave it alone.
    const Value key = all[all.size() / 2].at("SEQUENCIAL_NOTA_ENTRADA");
    const auto single = list({{"CHAVE", key}});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].at("SEQUENCIAL_NOTA_ENTRADA"), key);
}

TEST_F(InvoiceList, UsersSeeTheirCompaniesAndPermittedCategories)
{
    auto categories = [](const std::vector<Row>& rows) {
        std::set<double> s;
        for (const Row& r : rows) s.insert(num(r, "SEQUENCIAL_CATEGORIA_ENTRADA"));
        return s;
    };
    auto companies = [](const std::vector<Row>& rows) {
        std::set<double> s;
        for (const Row& r : rows) s.insert(num(r, "CODIGO_EMPRESA"));
        return s;
    };
    // This must run before the first setUserName, because a changed user stays in force on the
    // connection.
    const auto admin = list();
    EXPECT_EQ(companies(admin), (std::set<double>{1, 2, 3, 4}));
    // Both restricted categories have to be visible here, or their absence for the other users
    // would prove nothing.
    EXPECT_TRUE(categories(admin).count(12) && categories(admin).count(14));

    conn->setUserName("CARLOS.LIMA", 2);   // companies 1 and 2; listed for category 12 only
    const auto carlos = list();
    // The company parameter is still 0, so the narrowing comes from EMPRESAS_PERMITIDAS alone.
    EXPECT_EQ(companies(carlos), (std::set<double>{1, 2}));
    EXPECT_FALSE(categories(carlos).count(14));

    conn->setUserName("MARIA.SOUZA", 3);   // company 1; no restricted category
    const auto maria = list();
    ASSERT_FALSE(maria.empty());
    EXPECT_EQ(companies(maria), std::set<double>{1});
    EXPECT_FALSE(categories(maria).count(12));
    EXPECT_FALSE(categories(maria).count(14));
}

TEST_F(InvoiceList, ForeignCompanyInvoicesCarryTheirStampedForm)
{
    int foreign = 0;
    for (const Row& r : list({{"CODIGO_EMPRESA", 4}})) {
        ++foreign;
        EXPECT_FALSE(r.at("NUMERO_TIMBRADO").isNull());
        EXPECT_FALSE(r.at("FORMA_PAGAMENTO").isNull());
        // Compared as text because a number would lose the leading zero. The code may come from
        // the invoice's own model or, failing that, from its category's.
        EXPECT_EQ(str(r, "CODIGO_MODELO_DOCUMENTO"), "01");
    }
    EXPECT_GT(foreign, 0);
    const auto country = query(*conn, "SELECT P.CODIGO_PAIS, NP.MASCARA_NUMERO_DOCUMENTO FROM NORVA_FIS.EMPRESA E "
                                      "JOIN NORVA_FIS.PAIS P ON P.ID_PAIS = E.ID_PAIS "
                                      "JOIN NORVA_MAT.NOTA_ENTRADA_PARAMETROS NP ON NP.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
                                      "WHERE E.CODIGO_EMPRESA = 4");
    // The joins are inner, so a company lacking its country or parameters row would give no
    // result. ASSERT stops the test before country[0] is read in that case.
    ASSERT_EQ(country.size(), 1u);
    EXPECT_EQ(num(country[0], "CODIGO_PAIS"), 5860);
    EXPECT_FALSE(country[0].at("MASCARA_NUMERO_DOCUMENTO").isNull());
}
