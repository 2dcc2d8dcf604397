// The invoice detail's cattle-species items: the dialog's post with the regeneration of the
// invoice's tax summary (and a failing one rolled back), the checks before the post, the
// dialog's taxation rules and its CFOP territory check.

#include "AbreDetalhe.h"

#include "erp/seed/SeedGado.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheItemGado.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QKeyEvent>

#include <functional>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalhe;
using invoices::TF_NotasEntradaDetalheItemEspecie;

// Works on the seeded cattle invoice and two of its species rows. open() shows the detail,
// inDialog() opens the species dialog on one row inside it, and save() presses the dialog's
// button; the helpers below read the tables directly, so they see what was stored and not what is
// being edited.
class Species : public invoicetest::DetailFixture {
public:
    using DetailFixture::exec;
    Species()
    {
        key = erp::notaGadoDemo(*conn);
        EXPECT_GT(key, 0);
        EXPECT_TRUE(moveTo([this](data::Query& n) { return n.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() == key; }));
        detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
        // The lowest and the highest row id. The tests edit the first row and use the second to
        // see how the rest of the invoice is treated.
        first = number("SELECT MIN(ID_ITEM_ESPECIE_NOTA) FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
        second = number("SELECT MAX(ID_ITEM_ESPECIE_NOTA) FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    }

    TF_NotasEntradaDetalheItemEspecie& dialog() { return *invoices::F_NotasEntradaDetalheItemEspecie; }

    // Fails the test when the detail was never shown, as act and its assertions would then have
    // been skipped silently.
    void open(const std::function<void(TF_NotasEntradaDetalhe&)>& act) { ASSERT_TRUE(invoicetest::abreDetalhe(*this, act)); }
    // The dialog opened on the species row `id`; `act` runs in it.
    void inDialog(TF_NotasEntradaDetalhe& d, double id, const std::function<void(data::Query&)>& act)
    {
        // The button acts on the current row, so the cursor has to be on the wanted species before
        // the click.
        ASSERT_TRUE(d.Q_ItemEspecieNota.Locate("ID_ITEM_ESPECIE_NOTA", {id}));
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalheItemEspecie", [&](ui::Form&) {
            shown = true;
            // The dialog edits the detail's own query, so act sets fields on it directly; no
            // Edit() is needed once the dialog is open.
            act(d.Q_ItemEspecieNota);
        });
        d.SpeedButton3->Click();
        ASSERT_TRUE(shown);
    }
    // The dialog's save, as its button does; false when it was refused or failed.
    bool save()
    {
        // The two kinds of failure are kept apart: an Abort is a refusal the user has already been
        // told about and leaves no trace here, while another exception is added to errors. Tests
        // therefore expect errors to be empty after a refusal and to hold one entry after a
        // database failure.
        try {
            dialog().B_Grava->Click();
            return true;
        } catch (const data::Abort&) {
            return false;
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
            return false;
        }
    }
    double species(double id, const char* column)
    {
        // A column name cannot be bound as a parameter and is joined into the text, so pass fixed
        // names only.
        return number("SELECT " + std::string(column) + " FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = :1", {id});
    }
    double icmsBase()
    {
        // Tax type 1 is ICMS. The sum covers all its summary lines and is 0 when there are none.
        return number("SELECT NVL(SUM(BASE_CALCULO), 0) FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                      "AND CODIGO_TIPO_IMPOSTO = 1", {key});
    }
    double taxLines()
    {
        // Counts the lines of every tax, so it also notices a change outside ICMS.
        return number("SELECT COUNT(*) FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    }

    double key = 0, first = 0, second = 0;
};

TEST_F(Species, TheTabListsTheInvoicesTwoSpecies)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        EXPECT_TRUE(d.TabSheet8->TabVisible());
        EXPECT_FALSE(d.TabSheet2->TabVisible());
        ASSERT_TRUE(d.Q_ItemEspecieNota.Active());
        EXPECT_EQ(d.Q_ItemEspecieNota.RecordCount(), 2);
        EXPECT_EQ(d.Q_ItemEspecieNota.FieldByName("VALOR_TOTAL").DisplayFormat, "##,###,##0.00");
        EXPECT_EQ(d.Q_ItemEspecieNota.FieldByName("ALIQUOTA_PERCENTUAL_PIS").DisplayFormat, "##,###,##0.0000");
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Species, APostedRowIsWrittenWithTheRegeneratedSummaryAndCommitted)
{
    // Read before the save, because the invoice's summary adds up both species and the test
    // changes just one.
    const double otherBase = species(second, "BASE_CALCULO_ICMS");
    open([&](TF_NotasEntradaDetalhe& d) {
        inDialog(d, first, [&](data::Query& q) {
            q.FieldByName("VALOR_TOTAL").SetAsFloat(12345.67);
            q.FieldByName("BASE_CALCULO_ICMS").SetAsFloat(12345.67);
            EXPECT_TRUE(save());
        });
        // The posted row is no longer waiting in the cache, so Cancela on the next line cannot
        // undo it.
        EXPECT_FALSE(d.Q_ItemEspecieNota.UpdatesPending());
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_FALSE(db.InTransaction());
    // Read after the detail was cancelled, which shows that the save was committed independently
    // of the detail.
    EXPECT_DOUBLE_EQ(species(first, "VALOR_TOTAL"), 12345.67);
    // One situation serves PIS and COFINS.
    EXPECT_EQ(scalar("SELECT SITUACAO_TRIBUTARIA_COFINS FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = :1", {first}),
              scalar("SELECT SITUACAO_TRIBUTARIA_PIS FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = :1", {first}));
    // The ICMS summary line follows both species items as stored.
    EXPECT_NEAR(icmsBase(), 12345.67 + otherBase, 0.001);
}

TEST_F(Species, ADeferredPurchasesZeroRateLineIsAnOtherLineNotASubstitution)
{
    // Cattle bought under deferral (051): ICMS at 0 %.
    exec("UPDATE NORVA_PEC.ITEM_ESPECIE_NOTA SET CODIGO_SITUACAO_TRIBUTARIA = '051', ALIQUOTA_ICMS = 0, VALOR_ICMS_NFE = 0"
         " WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    open([&](TF_NotasEntradaDetalhe& d) {
        inDialog(d, first, [&](data::Query& q) {
            // Some change is needed for the save to post and regenerate the summary; the amount
            // itself does not matter here.
            q.FieldByName("VALOR_TOTAL").SetAsFloat(1000);
            EXPECT_TRUE(save());
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Counts the ICMS summary lines of one taxation type. Both species carry 051, yet a single
    // line of type 3 is expected, so equal items are gathered in one line.
    const auto linhas = [&](int tributacao) {
        return number("SELECT COUNT(*) FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                      "AND CODIGO_TIPO_IMPOSTO = 1 AND CODIGO_TIPO_TRIBUTACAO = :2", {key, double(tributacao)});
    };
    EXPECT_EQ(linhas(5), 0);   // "Substituição Tributária"
    EXPECT_EQ(linhas(3), 1);   // "Outras"
}

TEST_F(Species, AFailingRegenerationLeavesTheSpeciesRowsAndTheTaxesAsTheyWere)
{
    // Builds the summary while the invoice is still valid, so that there are lines to compare with
    // after the failure.
    exec("BEGIN NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_RESUMIDA(:1); END;", {key});
    const double lines = taxLines(), base = icmsBase(), total = species(first, "VALOR_TOTAL");
    // Without this check, an empty summary before and after would pass as unchanged.
    ASSERT_GT(lines, 0);
    // The other species lost its ICMS situation: the package refuses the invoice.
    exec("UPDATE NORVA_PEC.ITEM_ESPECIE_NOTA SET CODIGO_SITUACAO_TRIBUTARIA = NULL WHERE ID_ITEM_ESPECIE_NOTA = :1", {second});
    open([&](TF_NotasEntradaDetalhe& d) {
        inDialog(d, first, [&](data::Query& q) {
            q.FieldByName("VALOR_TOTAL").SetAsFloat(999);
            // The row being saved is valid; the failure comes from the other species when the
            // summary is rebuilt, after the post has begun.
            EXPECT_FALSE(save());
            // Still in edit with the change, for another attempt.
            EXPECT_EQ(q.State(), data::DataSetState::Edit);
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_TOTAL").AsFloat(), 999);
        });
        d.Cancela();
    });
    // The package's error is not an Abort, so save() collected it; one entry means that it was
    // reported once.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("sem situação tributária de ICMS")) << errors.front().toStdString();
    // No open transaction and the old total together show that the species row was rolled back
    // along with the taxes.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_DOUBLE_EQ(species(first, "VALOR_TOTAL"), total);
    EXPECT_EQ(taxLines(), lines);
    EXPECT_DOUBLE_EQ(icmsBase(), base);
}

TEST_F(Species, ThePostChecksTheDeferralAndTheCfop)
{
    // The limits themselves are accepted, 0 and 100, and the nearest hundredth beyond each is
    // refused. The case without a CFOP uses a deferral of 50, so that the missing CFOP is the only
    // reason for its refusal.
    struct Case {
        const char* what;
        double diferido;
        bool cfop;
        const char* message;   // null: accepted
    };
    const Case cases[] = {
        {"deferral 100", 100, true, nullptr},
        {"deferral 0", 0, true, nullptr},
        {"deferral 100.01", 100.01, true, "não pode ser maior 100%"},
        {"deferral -0.01", -0.01, true, "não pode ser Menor que 0(zero)%"},
        {"no CFOP", 50, false, "sem informar o \"CFOP\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.Clear();
        // Read anew in each pass because accepted cases are stored: after 100 and then 0 were
        // saved, the refused 100.01 must leave 0 and not the seeded value.
        const double before = species(first, "ICMS_DIFERIDO");
        bool saved = false;
        open([&](TF_NotasEntradaDetalhe& d) {
            inDialog(d, first, [&](data::Query& q) {
                q.FieldByName("ICMS_DIFERIDO").SetAsFloat(c.diferido);
                // Clear makes the field null, which is different from setting the code to 0.
                if (!c.cfop) q.FieldByName("CODIGO_NATUREZA_OPERACAO").Clear();
                saved = save();
            });
            // Drops what a refused save left in edit, so that the next case starts from the stored
            // row.
            d.Cancela();
        });
        EXPECT_EQ(saved, c.message == nullptr);
        if (c.message) {
            ASSERT_FALSE(dialogs.Texts().isEmpty());
            EXPECT_TRUE(dialogs.Texts().front().contains(QString::fromUtf8(c.message))) << dialogs.Texts().front().toStdString();
            EXPECT_DOUBLE_EQ(species(first, "ICMS_DIFERIDO"), before);
        } else {
            EXPECT_DOUBLE_EQ(species(first, "ICMS_DIFERIDO"), c.diferido);
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Species, AnEmptySpeciesTabOpensNoDialog)
{
    exec("DELETE FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    bool shown = false;
    // Registered so that a dialog opened by mistake would be noticed by the flag.
    dialogs.OnModal("F_NotasEntradaDetalheItemEspecie", [&](ui::Form&) { shown = true; });
    open([&](TF_NotasEntradaDetalhe& d) {
        EXPECT_TRUE(d.Q_ItemEspecieNota.IsEmpty());
        // The button and the menu entry both have to stop with Abort when there is no row to edit.
        EXPECT_THROW(d.SpeedButton3->Click(), data::Abort);
        EXPECT_THROW(d.Modifica6->Click(), data::Abort);
        d.Cancela();
    });
    EXPECT_FALSE(shown);
}

// ---- the dialog's taxation rules -----------------------------------------------------------------

TEST_F(Species, TheSituationsDecideWhichTaxesAreOpenAndRecomputeThem)
{
    // Situation with a reduction type and deferral switched on; T00 below is taxed as well but has
    // both switched off, so the two differ in just what the rules look at.
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
         "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('T20', 'TRIBUTADA COM REDUÇÃO', 1, 0, 1, 1)");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
         "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('T00', 'TRIBUTADA INTEGRALMENTE', 1, 0, 0, 0)");
    // T1 and T5 are the taxed counterparts for IPI and for PIS/COFINS, whose seeded codes 49 and
    // 73 stand for the untaxed case below.
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, OPERACAO) "
         "VALUES ('T1', 'ENTRADA TRIBUTADA', 1, 'E')");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
         "OPERACAO) VALUES ('T5', 'CRÉDITO TRIBUTADO', 1, 'E')");
    struct Case {
        const char *what, *icms, *ipi, *pis;
        // Inputs written to the row before the recomputation. ipiAntes is the IPI value already in
        // the row, which matters when IPI is not taxed.
        double reducao, aliquota, diferido, aliqIpi, ipiAntes, aliqPis, aliqCofins;
        // expected
        double base, valorIcms, baseIpi, valorIpi, basePis, valorPis, valorCofins;
        // Whether the edits for the reduction, the ICMS rate, the IPI and the PIS/COFINS are open
        // afterwards.
        bool reducaoAberta, aliquotaAberta, ipiAberto, pisAberto;
    };
    // Item total 1000 in every case.
    const Case cases[] = {
        {"all taxed, reduction and deferral", "T20", "T1", "T5", 10, 12, 50, 5, 0, 1.65, 7.6,
         900, 54, 1000, 50, 1000, 16.5, 76, true, true, true, true},
        {"taxed without reduction type", "T00", "T1", "T5", 10, 12, 0, 0, 0, 1, 3,
         1000, 120, 1000, 0, 1000, 10, 30, false, true, true, true},
        {"nothing taxed", "051", "49", "73", 10, 12, 0, 5, 7, 1.65, 7.6,
         1000, 0, 1007, 0, 1000, 0, 0, false, false, false, false},
    };
    open([&](TF_NotasEntradaDetalhe& d) {
        inDialog(d, first, [&](data::Query& q) {
        // All cases run on the same row in one opening of the dialog, so each pass sets every
        // input again and takes nothing over from the case before.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TF_NotasEntradaDetalheItemEspecie& f = dialog();
            q.FieldByName("VALOR_TOTAL").SetAsFloat(1000);
            q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(c.icms);
            q.FieldByName("SITUACAO_TRIBUTARIA_IPI").SetAsString(c.ipi);
            q.FieldByName("SITUACAO_TRIBUTARIA_PIS").SetAsString(c.pis);
            q.FieldByName("REDUCAO_BASE_ICMS").SetAsFloat(c.reducao);
            q.FieldByName("ALIQUOTA_ICMS").SetAsFloat(c.aliquota);
            q.FieldByName("ICMS_DIFERIDO").SetAsFloat(c.diferido);
            q.FieldByName("ALIQUOTA_IPI_NFE").SetAsFloat(c.aliqIpi);
            q.FieldByName("VALOR_IPI_NFE").SetAsFloat(c.ipiAntes);
            q.FieldByName("ALIQUOTA_PERCENTUAL_PIS").SetAsFloat(c.aliqPis);
            q.FieldByName("ALIQUOTA_PERCENTUAL_COFINS").SetAsFloat(c.aliqCofins);
            // The codes are passed in addition to being set in the row. With false and true as
            // fourth and fifth arguments the values are recomputed without a scripted answer; the
            // next test passes true and false and gets a question.
            f.verifica_situacao(c.icms, c.ipi, c.pis, false, true, true, true, true);
            // In the first case the 10 % reduction turns 1000 into 900. T00 has no reduction type,
            // so the same 10 is ignored and the base stays 1000.
            EXPECT_NEAR(q.FieldByName("BASE_CALCULO_ICMS").AsFloat(), c.base, 1e-9);
            // First case: 12 % of 900 is 108, and with half of it deferred 54 remains. Second
            // case: 12 % of 1000 is 120, with nothing deferred. Third case: not taxed, so 0 in
            // spite of the rate of 12.
            EXPECT_NEAR(q.FieldByName("VALOR_ICMS_NFE").AsFloat(), c.valorIcms, 1e-9);
            // When IPI is not taxed, its previous value goes into the base: 1000 + 7 = 1007. In
            // the taxed cases the base is the plain total.
            EXPECT_NEAR(q.FieldByName("BASE_CALCULO_IPI").AsFloat(), c.baseIpi, 1e-9);
            // 5 % of 1000 gives 50. In the untaxed case the earlier value of 7 is replaced by 0.
            EXPECT_NEAR(q.FieldByName("VALOR_IPI_NFE").AsFloat(), c.valorIpi, 1e-9);
            EXPECT_NEAR(q.FieldByName("BASE_CALCULO_PIS").AsFloat(), c.basePis, 1e-9);
            // 1.65 % of 1000 is 16.5, and 7.6 % for COFINS is 76. Untaxed, both values become 0
            // while the PIS base stays at 1000.
            EXPECT_NEAR(q.FieldByName("VALOR_PIS_NFE").AsFloat(), c.valorPis, 1e-9);
            EXPECT_NEAR(q.FieldByName("VALOR_COFINS_NFE").AsFloat(), c.valorCofins, 1e-9);
            EXPECT_EQ(f.DBEdit16->isEnabled(), c.reducaoAberta);
            // A closed reduction is also emptied: the 10 set above must be back to 0, or it would
            // remain as a value that the user cannot edit.
            if (!c.reducaoAberta) EXPECT_EQ(q.FieldByName("REDUCAO_BASE_ICMS").AsFloat(), 0);
            EXPECT_EQ(f.DBEdit6->isEnabled(), c.aliquotaAberta);
            EXPECT_EQ(f.DBEdit8->isEnabled(), c.ipiAberto);
            EXPECT_EQ(f.DBEdit48->isEnabled(), c.ipiAberto);
            EXPECT_EQ(f.DBEdit53->isEnabled(), c.pisAberto);
            EXPECT_EQ(f.DBEdit57->isEnabled(), c.pisAberto);
            // The colour has to follow the enabled state in both directions, as one dialog passes
            // from open edits to closed ones.
            EXPECT_EQ(ui::color(f.DBEdit53), c.pisAberto ? ui::clWindow : ui::clInactiveBorder);
        }
        // The row is dropped without a post, so none of these values reaches the database.
        q.Cancel();
        });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Species, AnExistingIcmsBaseIsRecomputedOnlyWhenTheUserAgrees)
{
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
         "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('T00', 'TRIBUTADA INTEGRALMENTE', 1, 0, 0, 0)");
    for (const int answer : {ui::mrNo, ui::mrYes}) {
        SCOPED_TRACE(answer == ui::mrYes ? "yes" : "no");
        dialogs.Clear();
        open([&](TF_NotasEntradaDetalhe& d) {
            inDialog(d, first, [&](data::Query& q) {
            // Cleared again inside the dialog, so that the first text checked below is the
            // question and not something shown while opening.
            dialogs.Clear();
            q.FieldByName("VALOR_TOTAL").SetAsFloat(1000);
            // The row starts out consistent: 12 % of the base of 400 is the 48 set below. The base
            // differs from the total of 1000, so recomputing gives 1000 and 120, and a "no" leaves
            // 400 and 48.
            q.FieldByName("BASE_CALCULO_ICMS").SetAsFloat(400);
            q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(48);
            q.FieldByName("ALIQUOTA_ICMS").SetAsFloat(12);
            q.FieldByName("ICMS_DIFERIDO").SetAsFloat(0);
            q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("T00");
            // Queued before the call, because the question is asked while the method runs.
            dialogs.Answer(answer);
            dialog().verifica_situacao("T00", "49", "73", true, false, true, true, true);
            EXPECT_EQ(dialogs.Unanswered(), 0);
            EXPECT_DOUBLE_EQ(q.FieldByName("BASE_CALCULO_ICMS").AsFloat(), answer == ui::mrYes ? 1000 : 400);
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_ICMS_NFE").AsFloat(), answer == ui::mrYes ? 120 : 48);
            ASSERT_FALSE(dialogs.Texts().isEmpty());
            EXPECT_TRUE(dialogs.Texts().front().contains("Deseja reprocessar"));
            q.Cancel();
            });
            d.Cancela();
        });
    }
}

TEST_F(Species, TheCfopMustMatchTheInvoicesTerritory)
{
    // One CFOP for each territory: this one for inside the state, the next for outside it and the
    // third for abroad. High codes are used so that the lookup finds these rows.
    exec("INSERT INTO NORVA_MAT.NATUREZA_OPERACAO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, "
         "OPERACAO) VALUES (99001, 91001, 'CFOP DENTRO', 'DE', 'E')");
    exec("INSERT INTO NORVA_MAT.NATUREZA_OPERACAO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, "
         "OPERACAO) VALUES (99002, 92001, 'CFOP FORA', 'FE', 'E')");
    exec("INSERT INTO NORVA_MAT.NATUREZA_OPERACAO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, "
         "OPERACAO) VALUES (99003, 93001, 'CFOP EXTERIOR', 'EI', 'E')");
    // The company's state and the other party's decide what is expected: SP with SP is inside, SP
    // with MG is outside, and EX is abroad. A code that does not exist is refused with the message
    // of the expected territory.
    struct Case {
        const char* what;
        const char *ufEmpresa, *ufParte;
        double cfop;
        const char* message;   // null: accepted
    };
    const Case cases[] = {
        {"same state, inside CFOP", "SP", "SP", 91001, nullptr},
        {"same state, outside CFOP", "SP", "SP", 92001, "não é de Dentro do Estado!"},
        {"other state, outside CFOP", "SP", "MG", 92001, nullptr},
        {"other state, inside CFOP", "SP", "MG", 91001, "não é Fora do Estado!"},
        {"abroad, inside CFOP", "SP", "EX", 91001, "não é Exportação/Importação !"},
        {"abroad, foreign CFOP", "SP", "EX", 93001, nullptr},
        {"unknown CFOP", "SP", "MG", 99999, "não é Fora do Estado!"},
    };
    open([&](TF_NotasEntradaDetalhe& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            dialogs.Clear();
            // Set on the invoice record in the detail, where the check takes the two states from;
            // the seeded parties are not touched.
            nota().FieldByName("UF_EMPRESA").SetAsString(c.ufEmpresa);
            nota().FieldByName("UF_CLIENTE_FORNECEDOR").SetAsString(c.ufParte);
            ASSERT_TRUE(d.Q_ItemEspecieNota.Locate("ID_ITEM_ESPECIE_NOTA", {first}));
            data::Query& q = d.Q_ItemEspecieNota;
            // The dialog is not shown in this test, so the table it works on has to be assigned by
            // hand before its handler is called.
            dialog().MainTable = &q;
            q.Edit();
            q.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(c.cfop);
            bool accepted = true;
            try {
                // Calls the handler for leaving the CFOP edit directly, which needs neither focus
                // nor a visible dialog; a refusal arrives as Abort.
                dialog().DBEdit18Exit(nullptr);
            } catch (const data::Abort&) {
                accepted = false;
            }
            EXPECT_EQ(accepted, c.message == nullptr);
            if (c.message) {
                ASSERT_FALSE(dialogs.Texts().isEmpty());
                EXPECT_TRUE(dialogs.Texts().front().contains(QString::fromUtf8(c.message))) << dialogs.Texts().front().toStdString();
            } else {
                EXPECT_TRUE(dialogs.Texts().isEmpty());
                // An accepted CFOP also fills in its description; the three names inserted above
                // all start with "CFOP".
                EXPECT_TRUE(q.FieldByName("DESCRICAO_NATUREZA_OPERACAO").AsString().startsWith("CFOP"));
            }
            // Takes the row out of edit, so that the next case can locate and edit it afresh.
            q.Cancel();
        }
        d.Cancela();
    });
}

TEST_F(Species, TheDialogLocksSpeciesAndUnitAndF3OpensNoLockedSearch)
{
    for (const double direito : {0.0, 1.0}) {
    SCOPED_TRACE(direito);
    // The right belongs to the employee whose user name is the database user, and it is changed
    // before the detail is opened so that the form finds the new value.
    exec("UPDATE NORVA_RH.FUNCIONARIO SET ALTERAR_VALOR_NOTA = :1 WHERE USERNAME = USER", {direito});
    open([&](TF_NotasEntradaDetalhe& d) {
        bool searched = false;
        dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) { searched = true; });
        inDialog(d, first, [&](data::Query&) {
            TF_NotasEntradaDetalheItemEspecie& f = dialog();
            // The species stays locked in both passes, whatever the right to change values is.
            EXPECT_TRUE(f.DBEdit1->ReadOnly());
            EXPECT_FALSE(f.SpeedButton2->isEnabled());
            EXPECT_FALSE(f.SpeedButton3->isEnabled());
            // Quantity and unit value follow the right to change invoice values.
            EXPECT_EQ(f.DBEdit2->ReadOnly(), direito == 0);
            EXPECT_EQ(f.DBEdit3->ReadOnly(), direito == 0);
            EXPECT_EQ(ui::color(f.DBEdit2), direito == 0 ? ui::clMenu : ui::clWindow);
            // The key is passed as a variable and set again before the second call, so that call
            // gets F3 whatever the first handler did to it.
            int key = Qt::Key_F3;
            f.DBEdit1->OnKeyDown(f.DBEdit1, key, Qt::NoModifier);
            EXPECT_FALSE(searched);
            key = Qt::Key_F3;
            f.DBEdit20->OnKeyDown(f.DBEdit20, key, Qt::NoModifier);
            // The second edit does open the search, which proves that the handler above works and
            // that the earlier "not searched" was due to the lock.
            EXPECT_TRUE(searched);
        });
        d.Cancela();
    });
    }
}

}  // namespace
