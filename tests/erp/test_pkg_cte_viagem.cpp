// The trips' side of NORVA_FIS.PKG_CTE on the demo's trip 9701: the entry note of a freight
// letter, generated once; undoing a CT-e's invoicing, refused out of typing, giving its order
// back to the trip; the romaneio's variant unlinking the trip it empties.

#include "ErpTestSupport.h"
#include "erp/seed/Seed.h"
#include "erp/seed/SeedViagem.h"

#include "platform/data/Errors.h"

#include <gtest/gtest.h>

using namespace erptest;

namespace {

// Runs NORVA_FIS.PKG_CTE procedures against a seeded in-memory database, then reads the tables
// back to see what changed. The constructor seeds a new database for each test, so what one test
// undoes is still there for the other. Changes go through chama and single numbers come back
// through um. The second test is one sequence: each step starts from the state the step before it
// left.
class PkgCteViagem : public ::testing::Test {
protected:
    PkgCteViagem() : conn(erp::openDatabase(":memory:"))
    {
        erp::SeedOptions o;
        o.invoices = 20;
        erp::seedDemo(*conn, o);
    }
    // Gives 0 both for no row and for a NULL, so an expected 0 does not tell the two apart. Only
    // the row's first entry is read, so the SQL should select a single column.
    double um(const std::string& sql, const Row& p = {})
    {
        const auto r = query(*conn, sql, p);
        return r.empty() || r[0].begin()->second.isNull() ? 0 : r[0].begin()->second.toDouble();
    }
    void chama(const std::string& rotina, const Row& p) { execute(*conn, "BEGIN NORVA_FIS.PKG_CTE." + rotina + "; END;", p); }
    std::unique_ptr<Connection> conn;
};

}  // namespace

TEST_F(PkgCteViagem, TheEntryNoteOfALetterIsMadeOnceForItsSubcontractor)
{
    chama("GERAR_NOTA_ENTRADA_CARTA_FRETE(:c)", {{"c", Value(erp::kCTeCarta)}});
    const auto r = query(*conn, "SELECT ESPECIE, CODIGO_FORNECEDOR, VALOR_TOTAL, NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA "
                                "WHERE SEQUENCIAL_CARTA_FRETE = :s",
                         {{"s", Value(erp::kCartaFrete)}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(str(r[0], "ESPECIE"), "CF");
    EXPECT_EQ(num(r[0], "CODIGO_FORNECEDOR"), 997001);
    EXPECT_EQ(num(r[0], "VALOR_TOTAL"), 1440);
    EXPECT_EQ(num(r[0], "NOTA_ENTRADA"), 10712);
    // The count below covers the whole table, so it also shows that the refused second call left
    // no extra note.
    EXPECT_THROW(chama("GERAR_NOTA_ENTRADA_CARTA_FRETE(:c)", {{"c", Value(erp::kCTeCarta)}}), platform::data::DatabaseError);
    EXPECT_EQ(um("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE IS NOT NULL"), 1);
}

TEST_F(PkgCteViagem, UndoingGivesTheOrderBackAndTheRomaneioVariantUnlinksAnEmptyTrip)
{
    const Row viagem{{"v", Value(erp::kViagem)}};
    EXPECT_THROW(chama("DESFATURAR_CTE(:v, :c)", {{"v", Value(erp::kViagem)}, {"c", Value(erp::kCTeCarta)}}),
                 platform::data::DatabaseError);
    chama("DESFATURAR_CTE(:v, :c)", {{"v", Value(0)}, {"c", Value(erp::kCTeDigitacao)}});
    EXPECT_EQ(um("SELECT COUNT(*) FROM NORVA_FIS.CTE WHERE ID_CTE = :c", {{"c", Value(erp::kCTeDigitacao)}}), 0);
    EXPECT_EQ(um("SELECT COUNT(*) FROM NORVA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE_VIAGEM = :v AND ID_CTE = 0", viagem), 1);
    EXPECT_EQ(um("SELECT FATURADA FROM NORVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = :v", viagem), 0);
    EXPECT_EQ(um("SELECT SEQUENCIAL_ROMANEIO FROM NORVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = :v", viagem), erp::kViagemRomaneio);
    // Puts every CT-e in typing, so that the letter refused at the start of this test can now be
    // undone.
    execute(*conn, "UPDATE NORVA_FIS.CTE SET SITUACAO = 'D'");
    // After these two, kCTeFrota still holds the trip, so the romaneio link must stay; undoing
    // that one empties the trip and clears the link to 0.
    for (int cte : {erp::kCTeCartaCiot, erp::kCTeCarta}) {
        chama("DESFATURAR_CTE_ROMANEIO(0, :c)", {{"c", Value(cte)}});
        EXPECT_EQ(um("SELECT SEQUENCIAL_ROMANEIO FROM NORVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = :v", viagem), erp::kViagemRomaneio);
    }
    chama("DESFATURAR_CTE_ROMANEIO(0, :c)", {{"c", Value(erp::kCTeFrota)}});
    EXPECT_EQ(um("SELECT SEQUENCIAL_ROMANEIO FROM NORVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = :v", viagem), 0);
    EXPECT_EQ(um("SELECT COUNT(*) FROM NORVA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE_VIAGEM = :v AND ID_CTE = 0", viagem), 4);
}
