// The demo seed: the same options give the same database, the invoices hold together,
// and the sequences go on after the seeded keys.

#include "ErpTestSupport.h"
#include "erp/seed/Seed.h"
#include "erp/seed/SeedKeys.h"
#include "support/SeedTemplate.h"
#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/ChaveAcesso.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace erptest;

namespace {

const std::vector<std::string> kTables = {
    "NORVA_MAT.NOTA_ENTRADA", "NORVA_MAT.ITEM_ENTRADA", "NORVA_NFE.NOTA_FISCAL", "NORVA_NFE.ITEM_NOTA",
    "NORVA_NFE.NOTA_FISCAL_CCE", "NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM", "NORVA_PEC.ITEM_ESPECIE_NOTA",
    "NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA", "NORVA_MAT.FORNECEDOR", "NORVA_FIN.CLIENTE"};

// Every row of the tables above, in key order, as one digest.
QByteArray digest(Connection& conn)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const std::string& t : kTables) {
        auto st = conn.prepare("SELECT * FROM " + t + " ORDER BY 1");
        st->execute();
        while (st->fetch())
            for (int c = 0; c < st->columnCount(); ++c) {
                h.addData(st->value(c).toString().toUtf8());
                h.addData(QByteArrayView("|"));
            }
        h.addData(QByteArrayView(t.data(), qsizetype(t.size())));
    }
    return h.result();
}

std::unique_ptr<Connection> seeded(unsigned seed, int invoices = 300)
{
    auto conn = erp::openDatabase(":memory:");
    erp::SeedOptions o;
    o.seed = seed;
    o.invoices = invoices;
    o.today = QDate(2025, 3, 14);
    erp::seedDemo(*conn, o);
    return conn;
}

}  // namespace

TEST(ErpSeed, SameOptionsGiveTheSameDatabase)
{
    auto a = seeded(7), b = seeded(7), c = seeded(8);
    EXPECT_EQ(digest(*a), digest(*b));
    EXPECT_NE(digest(*a), digest(*c));
}

TEST(ErpSeed, HoldsTheAskedInvoicesOverTheLastMonthsWithItems)
{
    auto conn = seeded(1, 500);
    const auto n = query(*conn, "SELECT COUNT(*) N, MIN(DATA_LIVRO) FIRST_DAY, MAX(DATA_LIVRO) LAST_DAY, "
                                "COUNT(DISTINCT SITUACAO) SITUATIONS, COUNT(DISTINCT ORIGEM) ORIGINS FROM NORVA_MAT.NOTA_ENTRADA");
    EXPECT_EQ(num(n[0], "N"), 500);
    EXPECT_EQ(n[0].at("LAST_DAY").toDate().toQDate(), QDate(2025, 3, 14));
    EXPECT_LE(n[0].at("FIRST_DAY").toDate().toQDate(), QDate(2025, 3, 14).addMonths(-5));
    EXPECT_EQ(num(n[0], "SITUATIONS"), 6);
    EXPECT_EQ(num(n[0], "ORIGINS"), 6);

    // Every invoice has items of its kind: material items, cattle species (or their
    // descriptive items) or returned products.
    const auto bare = query(*conn, R"(
        SELECT N.SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA N
         WHERE NOT EXISTS (SELECT 1 FROM NORVA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
           AND NOT EXISTS (SELECT 1 FROM NORVA_PEC.ITEM_ESPECIE_NOTA S WHERE S.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
           AND NOT EXISTS (SELECT 1 FROM NORVA_PEC.ITEM_DESCRICAO_NOTA T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
           AND NOT EXISTS (SELECT 1 FROM NORVA_VEN.DEVOLUCAO_CLIENTE D
                             JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE = D.ID_DEVOLUCAO_CLIENTE
                             JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM DI ON DI.ID_DEVOLUCAO_CLIENTE_NOTA = DN.ID_DEVOLUCAO_CLIENTE_NOTA
                            WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA))");
    EXPECT_TRUE(bare.empty());

    // The header's goods and services are the sum of its material items.
    const auto mismatched = query(*conn, R"(
        SELECT N.SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA N
          JOIN (SELECT SEQUENCIAL_NOTA_ENTRADA, SUM(VALOR_MERCADORIA) GOODS, SUM(VALOR_IPI) IPI
                  FROM NORVA_MAT.ITEM_ENTRADA GROUP BY SEQUENCIAL_NOTA_ENTRADA) I
            ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
         WHERE ABS(N.TOTAL_PRODUTOS + N.VALOR_SERVICO - I.GOODS) > 0.01 OR ABS(N.VALOR_IPI - I.IPI) > 0.01)");
    EXPECT_TRUE(mismatched.empty());

    // An own NF-e of a species invoice lists the animals as its items.
    const auto species = query(*conn, R"(
        SELECT COUNT(*) N FROM NORVA_PEC.ITEM_ESPECIE_NOTA S
          JOIN NORVA_NFE.ITEM_NOTA IT ON IT.ID_ITEM_NOTA = S.ID_ITEM_NOTA
          JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = S.SEQUENCIAL_NOTA_ENTRADA
         WHERE IT.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)");
    const auto allSpecies = query(*conn, "SELECT COUNT(*) N FROM NORVA_PEC.ITEM_ESPECIE_NOTA");
    EXPECT_GT(num(allSpecies[0], "N"), 0);
    EXPECT_EQ(num(species[0], "N"), num(allSpecies[0], "N"));

    // Access keys are 44 digits and carry the invoice's model.
    const auto keys = query(*conn, R"(
        SELECT N.CHAVE_ACESSO_NFE, M.CODIGO FROM NORVA_MAT.NOTA_ENTRADA N
          JOIN NORVA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD
         WHERE N.CHAVE_ACESSO_NFE IS NOT NULL)");
    ASSERT_FALSE(keys.empty());
    for (const Row& k : keys) {
        const std::string key = str(k, "CHAVE_ACESSO_NFE");
        ASSERT_EQ(key.size(), 44u);
        EXPECT_EQ(key.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(key.substr(20, 2), str(k, "CODIGO"));
    }
}

// The authority takes no numeric code equal to the document's number nor a trivial one; and
// a code made from the number (its last digits the number's) is no code drawn apart from it.
TEST(ErpSeed, CTeAndManifestKeysCarryACodeDrawnApartFromTheNumber)
{
    auto conn = seeded(1, 20);
    const auto keys = query(*conn, "SELECT CHAVE_ACESSO, NUMERO_DOCUMENTO NUMERO FROM NORVA_FIS.CTE WHERE CHAVE_ACESSO IS NOT NULL "
                                   "UNION ALL SELECT CHAVE_ACESSO, NUMERO_MDFE FROM NORVA_FIS.MDFE WHERE CHAVE_ACESSO IS NOT NULL");
    ASSERT_GT(keys.size(), 5u);
    for (const Row& k : keys) {
        const QString chave = QString::fromStdString(str(k, "CHAVE_ACESSO"));
        const QString numero = QString::number(num(k, "NUMERO"));
        SCOPED_TRACE(chave.toStdString());
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(chave.mid(25, 9).toLongLong(), numero.toLongLong());
        EXPECT_EQ(platform::fiscal::ProblemaCodigoNumerico(chave.mid(35, 8), numero), QString());
        EXPECT_NE(chave.mid(35, 8).right(numero.size()), numero);
    }
}

TEST(ErpSeed, SequencesContinueAfterTheSeededKeys)
{
    auto conn = seeded(3, 50);
    const auto next = query(*conn, "SELECT NORVA_MAT.SQ_NOTA_ENTRADA.NEXTVAL K, NORVA_MAT.SQ_ITEM_ENTRADA.NEXTVAL I, "
                                   "NORVA_NFE.SQ_NOTA_FISCAL_CCE.NEXTVAL C FROM DUAL");
    const auto max = query(*conn, "SELECT (SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA) K, "
                                  "(SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA) I, "
                                  "(SELECT NVL(MAX(ID_NOTA_FISCAL_CCE), 0) FROM NORVA_NFE.NOTA_FISCAL_CCE) C FROM DUAL");
    EXPECT_EQ(num(next[0], "K"), num(max[0], "K") + 1);
    EXPECT_EQ(num(next[0], "I"), num(max[0], "I") + 1);
    EXPECT_EQ(num(next[0], "C"), num(max[0], "C") + 1);
}

// The keys of the generated rows step over the bands kept for the hand-made records, one
// band right after another included, so that a large seed never writes a key twice.
TEST(ErpSeed, GeneratedKeysStepOverTheKeptBands)
{
    struct Case {
        const char* what;
        std::vector<erp::GeneratedKeys::Band> kept;
        int skip;                    // keys taken before the ones checked
        std::vector<int> expected;   // the next keys
    } cases[] = {
        {"no band", {}, 0, {1, 2, 3}},
        {"up to a band", {{5, 7}}, 3, {4, 8, 9}},
        {"a band at the start", {{1, 2}}, 0, {3, 4}},
        {"bands one after another, given out of order", {{8, 9}, {5, 7}}, 3, {4, 10, 11}},
        {"the sales orders' band", erp::kept_keys::kPedido, 8998, {8999, 10000}},
    };
    for (const Case& c : cases) {
        erp::GeneratedKeys keys(c.kept);
        for (int i = 0; i < c.skip; ++i) keys.next();
        std::vector<int> got;
        for (std::size_t i = 0; i < c.expected.size(); ++i) got.push_back(keys.next());
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(keys.last(), c.expected.back()) << c.what;
    }
}

// In each table the generated rows share with the hand-made records, the keys outside the
// kept bands are the generated ones, 1 to n with no gap: a hand-made key outside its band
// would be taken by a generated row once enough invoices are asked for.
TEST(ErpSeed, HandMadeKeysLieInTheirKeptBands)
{
    struct Case {
        const char* table;
        const char* key;
        const std::vector<erp::GeneratedKeys::Band>& kept;
    } cases[] = {
        {"NORVA_VEN.PEDIDO", "SEQUENCIAL_PEDIDO", erp::kept_keys::kPedido},
        {"NORVA_MAT.NOTA_SAIDA", "SEQUENCIAL_NOTA_SAIDA", erp::kept_keys::kNotaSaida},
        {"NORVA_NFE.NOTA_FISCAL", "ID_NOTA_FISCAL", erp::kept_keys::kNotaFiscal},
        {"NORVA_NFE.ITEM_NOTA", "ID_ITEM_NOTA", erp::kept_keys::kItemNota},
        {"NORVA_MAT.ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA", erp::kept_keys::kOrdemCompra},
    };
    auto conn = seeded(1);
    for (const Case& c : cases) {
        const auto rows = query(*conn, std::string("SELECT DISTINCT ") + c.key + " K FROM " + c.table + " ORDER BY 1");
        std::vector<int> outside;
        int inBands = 0;
        for (const Row& r : rows) {
            const int key = int(num(r, "K"));
            bool inBand = false;
            for (const auto& [from, to] : c.kept) inBand = inBand || (key >= from && key <= to);
            if (inBand) ++inBands;
            else outside.push_back(key);
        }
        // Ordered: the n-th key outside the bands is n unless a stray key came before it.
        std::string strays;
        for (std::size_t i = 0; i < outside.size(); ++i)
            if (outside[i] != int(i) + 1) strays += " " + std::to_string(outside[i]);
        EXPECT_EQ(strays, "") << c.table << " holds keys outside its kept bands beyond the generated ones";
        EXPECT_FALSE(outside.empty()) << c.table;
        EXPECT_GT(inBands, 0) << c.table;
    }
}

// The e-document company gets a certificate made at seed time: its file opens with the
// password stored in its parameters, the subject carries the company's CNPJ, and two seeds
// never share a password.
TEST(ErpSeed, TheEDocumentCompanyHasAFreshTestCertificate)
{
    QTemporaryDir dir;
    QStringList passwords;
    for (int i = 0; i < 2; ++i) {
        auto conn = erp::openDatabase(":memory:");
        erp::SeedOptions o;
        o.invoices = 20;
        o.certificateFolder = dir.filePath(QString::number(i));
        erp::seedDemo(*conn, o);
        const QString path =
            erp::scalar(*conn, "SELECT CAMINHO_CERTIFICADO FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1").toString();
        const QString password =
            erp::scalar(*conn, "SELECT SENHA_CERTIFICADO FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1").toString();
        const QString cnpj = erp::scalar(*conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        ASSERT_FALSE(password.isEmpty());
        const platform::fiscal::TCertificado c = platform::fiscal::LerCertificado(path, password);
        EXPECT_TRUE(c.Titular.contains(cnpj)) << c.Titular.toStdString();
        EXPECT_FALSE(c.Vencido());
        passwords << password;
    }
    EXPECT_NE(passwords[0], passwords[1]);
}

// The seeded fixtures' template: a copy holds the rows of a fresh seed with the same options
// and goes on with the same sequence values; a change to one copy reaches neither the
// template nor the next copy, nor the template file another test binary run would read.
TEST(ErpSeed, TheTestsTemplateCopyIsAFreshSeed)
{
    erp::SeedOptions o;
    o.invoices = 40;
    o.today = QDate(2025, 3, 14);
    auto fresh = erp::openDatabase(":memory:");
    erp::seedDemo(*fresh, o);
    const auto proxima = [](Connection& c) {
        return erp::scalar(c, "SELECT NORVA_MAT.SQ_NOTA_ENTRADA.NEXTVAL FROM DUAL").toDouble();
    };
    auto primeira = erp::openDatabase(":memory:");
    testsupport::seedDemo(*primeira, o);
    EXPECT_EQ(digest(*primeira), digest(*fresh));
    EXPECT_GT(proxima(*fresh), 40);
    EXPECT_EQ(proxima(*primeira), proxima(*fresh) - 1);
    erp::exec(*primeira, "DELETE FROM NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA");
    ASSERT_NE(digest(*primeira), digest(*fresh));
    auto segunda = erp::openDatabase(":memory:");
    testsupport::seedDemo(*segunda, o);
    EXPECT_EQ(digest(*segunda), digest(*fresh));

    // The file beside the binary, read as the next run of this binary reads it.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::string prefix = exe.filename().string() + "-40-1-20250314-" +
                               QDate::currentDate().toString("yyyyMMdd").toStdString() + "-";
    std::filesystem::path arquivo;
    for (const auto& e : std::filesystem::directory_iterator(exe.parent_path() / "seed-templates"))
        if (e.path().filename().string().rfind(prefix, 0) == 0 && e.path().extension() == ".db") arquivo = e.path();
    ASSERT_FALSE(arquivo.empty());
    auto lido = erp::openDatabase(":memory:");
    platform::data::sqlite::copyDatabase(*platform::data::sqlite::open("file:" + arquivo.string() + "?mode=ro"), *lido);
    EXPECT_EQ(digest(*lido), digest(*fresh));
}
