// Saving an invoice header: the checks that refuse a post, the save that writes the header
// and brings the stored note up to date in one transaction, the renumbering audit and the
// discount apportionment among the items.

#include "DetailFixture.h"

#include "erp/seed/SeedDetalhe.h"
#include "framework/U_NORVA.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <functional>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalhe;
using invoicetest::kToday;

// Each test starts on one stored manual-entry invoice whose sequence number is held in key. SQL
// helpers change its stored rows through that key, while campo() changes the row the dataset has
// loaded, so a test can make the two differ on purpose and see which one a check reads.
class Saving : public invoicetest::DetailFixture {
public:
    // The case tables arrange through the fixture.
    using testsupport::ErpFixture::exec;
    using testsupport::ErpFixture::scalar;
    // gtest's ASSERT macros cannot be used in a constructor, so a failed search is reported but
    // does not stop the test; key is then taken from whatever row is current.
    Saving()
    {
        // A manual-entry invoice of a supplier, with its document model.
        EXPECT_TRUE(moveTo([](data::Query& n) {
            // The document model has to be present because the post refuses a note without one,
            // which would hide the check a test is after.
            return n.FieldByName("ORIGEM").AsString() == "M" && n.FieldByName("DESC_ORIGEM").IsNull()
                   && !n.FieldByName("CODIGO_MODELO_DOCUMENTO").IsNull() && !n.FieldByName("CGC_FORNECEDOR").IsNull();
        }));
        key = nota().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        // The access key and series checks act while this edit is enabled, so it starts disabled
        // and the cases about the key turn it on themselves.
        detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
    }
    ~Saving() override
    {
        // The switch is global and outlives the fixture. Resetting it here covers the audit test
        // even when an ASSERT makes it return early.
        U_NORVA::HabilitaLogAuditoria = false;
    }

    // Gives the field of the dataset's current row, including values not yet saved; stored() gives
    // what the database holds.
    data::Field& campo(const char* f) { return nota().FieldByName(f); }
    // The column name is joined into the statement because a bind parameter can stand for a value
    // but not for a column, so callers pass literals. The key itself is bound.
    double stored(const char* column)
    {
        return number("SELECT " + std::string(column) + " FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    }
    // Two items of 100.00 and 300.00 of goods, IPI 5.00 and 15.00, ICMS ST 0 and 2.00.
    void smallInvoice(double manualTax = 0)
    {
        // The invoice's own items go first, so that totals come from the two rows below alone: 400
        // of goods, 20 of IPI and 2 of ICMS ST.
        exec("DELETE FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
        // The columns are item key, goods, IPI and ICMS ST. The goods value is written to
        // VALOR_TOTAL as well, so an item's total equals its goods until a discount is
        // apportioned. manualTax goes to both items.
        const double items[][4] = {{900001, 100, 5, 0}, {900002, 300, 15, 2}};
        for (const auto& i : items)
            exec("INSERT INTO NORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_MERCADORIA, VALOR_TOTAL,"
                 " VALOR_IPI, VALOR_ICMS_ST, TRIBUTACAO_ALTERADA_MANUAL) VALUES (:1, :2, :3, :4, :5, :6, :7)",
                 {i[0], key, i[1], i[1], i[2], i[3], manualTax});
    }
    // Opens the detail on the current row and acts while it is shown.
    void open(const std::function<void(TF_NotasEntradaDetalhe&)>& act)
    {
        // The expectations inside act run from the modal handler. If the form never opened they
        // would be skipped in silence, so the flag turns that into a failure.
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
            shown = true;
            // Set again once the form is up, so the key checks stay out of the way whatever state
            // the opening left the edit in.
            detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
            act(*detail);
        });
        // This call shows the form, so the handler has to be registered before it, and act has
        // finished by the time it returns.
        detail->AlteraRegistro(nota());
        ASSERT_TRUE(shown);
    }
    // The save button; a refusal or an error ends here.
    bool save(TF_NotasEntradaDetalhe& d)
    {
        // An Abort just yields false, since a refusal has already shown its dialog. Another
        // exception also leaves its text in errors, which is how the tests tell a refusal from a
        // real failure.
        try {
            d.B_Grava->Click();
            return true;
        } catch (const data::Abort&) {
            return false;
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
            return false;
        }
    }

    // The stored note gets an NF-e of its own, not transmitted.
    void giveNfe()
    {
        // The NF-e row goes in before the note is pointed at it. transmitted() updates this same
        // row, so giveNfe() has to run first or that update touches nothing.
        exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO) VALUES (:1, 1, 'N')", {kNf});
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2", {kNf, key});
    }
    // Its NF-e in a situation, with the row's species, series and company.
    void transmitted(const char* situacao)
    {
        // Species, series and company are copied from the dataset row as it stands now. Call this
        // before changing any of them: a case that then sets the series to 9 leaves the NF-e with
        // the old one, which is the difference the check must notice.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = :1, ESPECIE = :2, SERIE = :3, CODIGO_EMPRESA = :4 WHERE ID_NOTA_FISCAL = :5",
             {situacao, campo("ESPECIE").AsString(), campo("SERIE").AsString(), campo("CODIGO_EMPRESA").AsFloat(), kNf});
    }
    // One case of a table: what it changes in the database is undone after it.
    void inSavepoint(const std::function<void()>& caso)
    {
        // Covers the database alone. The dataset row and the members of the detail are not rolled
        // back, so the loops cancel the row and reset those members themselves.
        exec("SAVEPOINT caso");
        // The loops compare the whole list of dialog texts, so a message left by the previous case
        // would fail the next one.
        dialogs.Clear();
        detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
        caso();
        exec("ROLLBACK TO SAVEPOINT caso");
        // Rolling back to a savepoint keeps it defined; the release removes it so the next case
        // can use the name again.
        exec("RELEASE SAVEPOINT caso");
    }

    // Id of the one NF-e the tests insert, shared by giveNfe() and transmitted().
    static constexpr double kNf = 990001;
    double key = 0;
};

// ---- header checks ---------------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::function<void(Saving&)> arrange;   // database and row changes
    // May hold %1 for the billing date of the returned order, or %2 for the number of the category
    // the note had before the case changed it.
    QString message;
};

// Each case puts the row in edit, breaks one rule and posts. The post must throw Abort, show
// exactly one dialog with the expected text and leave the row in edit so the user can correct it.
TEST_F(Saving, EachHeaderCheckRefusesThePostWithItsMessage)
{
    // Done outside the savepoints, so the NF-e is there for every case and each rollback returns
    // it to situation N.
    giveNfe();
    auto transmitted = [](Saving& s, const char* situacao) { s.transmitted(situacao); };
    // Inserts an active category that asks for no user permission; the last two arguments are its
    // return-note printing and asset control flags.
    auto category = [](Saving& s, double seq, double imprime, double patrimonial) {
        s.exec("INSERT INTO NORVA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, ATIVA, UTILIZA_PERMISSAO_USUARIO,"
               " IMPRIME_NOTA_DEVOLUCAO, CONTROLE_PATRIMONIAL) VALUES (:1, 'T', 1, 0, :2, :3)",
               {seq, imprime, patrimonial});
    };
    const std::vector<Refusal> cases = {
        {"no document model", [](Saving& s) { s.campo("CODIGO_MODELO_DOCUMENTO").Clear(); },
         "É necessário informar o Modelo do Documento na Aba Dados! "},
        {"renumbering a transmitted note",
         [&](Saving& s) {
             // The NF-e is put in situation A before the number moves by one. With situation N the
             // same renumbering goes through, as the boundary test shows.
             transmitted(s, "A");
             s.campo("NOTA_ENTRADA").SetAsFloat(s.campo("NOTA_ENTRADA").AsFloat() + 1);
         },
         "Esta nota já foi transmitida, impossível alterar sua numeração!"},
        {"series of a category that prints return notes",
         [&](Saving& s) {
             transmitted(s, "A");
             s.exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET IMPRIME_NOTA_DEVOLUCAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                    {s.campo("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()});
             s.campo("SERIE").SetAsString("9");
         },
         "Não é permitido alterar série, espécie ou numeração de notas quando Categoria Imprime Nota Devolução! Pois notas com "
         "esta opção são transmitidas!"},
        {"purchase order issued after the note",
         [](Saving& s) {
             // With a note issued on the 10th, the order is dated the 10th and the note moves back
             // to the 9th, so the order ends up one day later. The new date is worked out first
             // but set last, because the order's date is read from the row in between.
             const QDate emissao = s.campo("DATA_EMISSAO").AsDate().addDays(-1);
             s.exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET VALIDAR_EMISSAO_ORDEM_COMPRA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                    {s.campo("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()});
             s.exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA_EMISSAO) VALUES (2099, 1, 1, :1)",
                    {s.campo("DATA_EMISSAO").AsDate()});
             s.exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA_ENTREGUE VALUES (:1, 2099, 1)", {s.key});
             s.campo("DATA_EMISSAO").SetAsDate(emissao);
         },
         "ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !"},
        {"entry the day before emission",
         [](Saving& s) { s.campo("DATA_ENTRADA").SetAsDate(s.campo("DATA_EMISSAO").AsDate().addDays(-1)); },
         "ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!"},
        {"returned order billed after the note",
         [](Saving& s) {
             // Order 777, billed three days before the note, is tied directly to its occurrence
             // and breaks nothing. It is there to show that the message names the offending order
             // and not the first one found.
             s.exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_FATURAMENTO) VALUES (880001, 777, 1, NULL, :1)", {s.campo("DATA_EMISSAO").AsDate().addDays(-3)});
             s.exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_FATURAMENTO) VALUES (880002, 778, 1, NULL, :1)", {s.campo("DATA_EMISSAO").AsDate().addDays(2)});
             s.exec("INSERT INTO NORVA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_PEDIDO) VALUES (880001, :1, 880001)", {s.key});
             // This occurrence carries no order of its own; order 778, billed two days after the
             // note, is reached through the item row below. The case fails if the check looks at
             // the occurrence header alone.
             s.exec("INSERT INTO NORVA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_PEDIDO) VALUES (880002, :1, NULL)", {s.key});
             s.exec("INSERT INTO NORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM VALUES (880001, 880002, 880002)");
         },
         "ATENÇÃO: A data emissão da nota de devolução não pode ser menor que a data faturamento do pedido devolvido! "
         "Pedido: 778 Data Faturamento: %1"},
        {"category that prints for one that does not",
         [&](Saving& s) {
             transmitted(s, "N");
             category(s, 801, 1, 0);
             category(s, 802, 0, 0);
             // The old category both prints and controls assets while 802 does neither, so both
             // category rules are broken. Just the printing message is expected, which fixes the
             // order of the two checks.
             s.exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET IMPRIME_NOTA_DEVOLUCAO = 1, CONTROLE_PATRIMONIAL = 1"
                    " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1", {s.campo("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()});
             s.campo("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(802);
         },
         "Não é possível alterar a categoria %2 que imprime nota, para a 802 que não imprime!"},
        {"category that generates assets for one that does not",
         [&](Saving& s) {
             transmitted(s, "N");
             category(s, 802, 0, 0);
             // Printing is switched off on the old category so that it agrees with 802; asset
             // control is then the one difference left to refuse.
             s.exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET IMPRIME_NOTA_DEVOLUCAO = 0, CONTROLE_PATRIMONIAL = 1"
                    " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1", {s.campo("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()});
             s.campo("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(802);
         },
         "Não é possível alterar a categoria %2 que Gera Patrimonio/Bem, para a 802 que Não Gera Patrimonio/Bem!"},
        {"key edit enabled without a key",
         [](Saving& s) {
             s.detail->DBEdit_ChaveAcessoNFe->setEnabled(true);
             s.campo("CHAVE_ACESSO_NFE").Clear();
         },
         "Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!"},
        {"key edit enabled with series A1",
         [](Saving& s) {
             s.detail->DBEdit_ChaveAcessoNFe->setEnabled(true);
             // A key of one character is enough to get past the missing-key check and reach the
             // series check, where A1 is refused for not being numeric.
             s.campo("CHAVE_ACESSO_NFE").SetAsString("1");
             s.campo("SERIE").SetAsString("A1");
         },
         "Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!"},
    };
    // Read before the loop because two cases change the field, and the message must name the
    // category the note came from.
    const QString categoria = QString::number(campo("SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger());
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        inSavepoint([&] {
            // Taken before arrange, while the row still has its original emission. The two days
            // match the billing date given to order 778.
            const QDate faturamento = campo("DATA_EMISSAO").AsDate().addDays(2);
            nota().Edit();
            c.arrange(*this);
            EXPECT_THROW(nota().Post(), data::Abort);
            EXPECT_EQ(nota().State(), data::DataSetState::Edit);
            QString expected = c.message;
            // QString::arg fills the lowest-numbered marker in the text, so %1 is dealt with
            // before %2, and a text that has just %2 is filled correctly too.
            if (expected.contains("%1")) expected = expected.arg(faturamento.toString("dd/MM/yyyy"));
            if (expected.contains("%2")) expected = expected.arg(categoria);
            // Comparing with a list of one text also fails the case when a second check speaks up
            // after the first refusal.
            EXPECT_EQ(dialogs.Texts(), QStringList{expected});
            // The refused row is still in edit; cancelling drops its changes, which the savepoint
            // does not cover.
            nota().Cancel();
        });
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Entry on the emission day is the earliest date accepted, since the day before is refused. The
// test never sets the supplier code itself, so the value read afterwards is the one the post left
// for the typed CNPJ.
TEST_F(Saving, SupplierCodeComesFromTheCnpjAndEqualDatesPass)
{
    nota().Edit();
    campo("DATA_ENTRADA").SetAsDate(campo("DATA_EMISSAO").AsDate());
    campo("CGC_FORNECEDOR").SetAsString("00000000000000");
    nota().Post();
    EXPECT_EQ(campo("CODIGO_FORNECEDOR").AsFloat(), 0);
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
}

// Each date rule at its boundary and each check's other branch: what passes beside what is
// refused. A case that passes may look at what the checks left on the row.
struct Boundary {
    const char* name;
    std::function<void(Saving&)> arrange;
    QString message;                            // empty: the post goes through
    // May be left out of a case. The loop tests it first, because calling an empty std::function
    // throws std::bad_function_call.
    std::function<void(Saving&)> check = {};    // after a post that went through
};

// Cases come in neighbours that differ by one day, one flag or one linked row, so a rule that is
// off by one or ignores its condition fails on one side.
TEST_F(Saving, EachHeaderCheckShowsItsBoundary)
{
    giveNfe();
    auto transmitted = [](Saving& s, const char* situacao) { s.transmitted(situacao); };
    auto printsReturns = [](Saving& s, double imprime) {
        s.exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET IMPRIME_NOTA_DEVOLUCAO = :1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :2",
               {imprime, s.campo("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()});
    };
    // poDate is an offset in days from the emission on the row at this moment, so it must be
    // called before the case moves the emission. It also switches the category's order check on.
    auto validatesOrders = [](Saving& s, double poDate) {
        s.exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET VALIDAR_EMISSAO_ORDEM_COMPRA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
               {s.campo("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()});
        s.exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA_EMISSAO) VALUES (2099, 1, 1, :1)",
               {s.campo("DATA_EMISSAO").AsDate().addDays(int(poDate))});
        s.exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA_ENTREGUE VALUES (:1, 2099, 1)", {s.key});
    };
    // billedAfter is an offset in days from the emission: 0 is the last one accepted and 1 the
    // first one refused.
    auto returnedOrder = [](Saving& s, int billedAfter) {
        s.exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_FATURAMENTO) VALUES (880001, 777, 1, NULL, :1)", {s.campo("DATA_EMISSAO").AsDate().addDays(billedAfter)});
        s.exec("INSERT INTO NORVA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_PEDIDO) VALUES (880001, :1, 880001)", {s.key});
    };
    // A budget account of the note's company with two cost objects, the first linked to it.
    auto account = [](Saving& s, double centro, bool linked, double ativo = 1, double empresa = -1) {
        // The account number 7001 is also the budget's code, and that code is what goes on the
        // row. An empresa below zero means the note's own company. Object 990001 is the one that
        // can be linked; 990002 stays loose, so a test can tell a kept object from a replaced one.
        s.detail->plano_contas_unificado = 1;
        s.detail->MainTable = &s.nota();   // the account check reads the detail's invoice
        s.exec("INSERT INTO NORVA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, CENTRO_CUSTO)"
               " VALUES (990001, :1, 7001, 'CONTA DE TESTE', :2)",
               {empresa < 0 ? s.campo("CODIGO_EMPRESA").AsFloat() : empresa, centro});
        s.exec("INSERT INTO NORVA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) VALUES (7001, 'EMPENHO DE TESTE', :1, 1)", {ativo});
        s.exec("INSERT INTO NORVA_GER.OBJETO_CUSTO VALUES (990001, 'OBJETO LIGADO', 1)");
        s.exec("INSERT INTO NORVA_GER.OBJETO_CUSTO VALUES (990002, 'OBJETO SOLTO', 1)");
        if (linked) s.exec("INSERT INTO NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (990001, 990001)");
        s.campo("CODIGO_EMPENHO").SetAsFloat(7001);
    };
    // Supplies a key and a numeric series so that those two checks pass and the post gets as far
    // as looking up the state.
    auto keyFor = [](Saving& s, const char* uf) {
        s.detail->DBEdit_ChaveAcessoNFe->setEnabled(true);
        s.campo("CHAVE_ACESSO_NFE").SetAsString("1");
        s.campo("SERIE").SetAsString("1");
        s.campo("UF_CLIENTE_FORNECEDOR").SetAsString(uf);
    };
    auto objeto = [](double esperado) {
        // Builds the check for a case; 0 stands for a null object. The expected number is captured
        // by value because the parameter is gone by the time the check runs.
        return [esperado](Saving& s) {
            if (esperado == 0) EXPECT_TRUE(s.campo("CODIGO_OBJETO_CUSTO").IsNull());
            else EXPECT_DOUBLE_EQ(s.campo("CODIGO_OBJETO_CUSTO").AsFloat(), esperado);
        };
    };
    const QString objetoRecusado = "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ";
    const QString contaRecusada = "Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! "
                                  "É necessário configurá-la no cadastro de Plano de Contas! ";
    const QString impressa = "Não é permitido alterar série, espécie ou numeração de notas quando Categoria Imprime Nota "
                             "Devolução! Pois notas com esta opção são transmitidas!";
    const std::vector<Boundary> cases = {
        // Emission against entry.
        {"entry on the emission day", [](Saving& s) { s.campo("DATA_ENTRADA").SetAsDate(s.campo("DATA_EMISSAO").AsDate()); }, {}},
        // Purchase orders issued after the note.
        {"order issued on the new emission day",
         [&](Saving& s) {
             // With emission on the 10th the order is dated the 9th and the note then moves to the
             // 9th. The dates are equal, and just a later order is refused.
             validatesOrders(s, -1);
             s.campo("DATA_EMISSAO").SetAsDate(s.campo("DATA_EMISSAO").AsDate().addDays(-1));
         },
         {}},
        {"order issued the day after the new emission",
         [&](Saving& s) {
             // Here the order is dated the 10th and the note moves to the 9th: one day later, the
             // smallest gap that is refused.
             validatesOrders(s, 0);
             s.campo("DATA_EMISSAO").SetAsDate(s.campo("DATA_EMISSAO").AsDate().addDays(-1));
         },
         "ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !"},
        {"a later order with the emission unchanged", [&](Saving& s) { validatesOrders(s, 5); }, {}},
        {"a later order where the category does not ask",
         [](Saving& s) {
             // Both the later order and the moved emission are present, but the category flag is
             // not set here, so the case relies on the seeded category having it off.
             s.exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA_EMISSAO) "
                    "VALUES (2099, 1, 1, :1)", {s.campo("DATA_EMISSAO").AsDate().addDays(5)});
             s.exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA_ENTREGUE VALUES (:1, 2099, 1)", {s.key});
             s.campo("DATA_EMISSAO").SetAsDate(s.campo("DATA_EMISSAO").AsDate().addDays(-1));
         },
         {}},
        // The returned order's billing.
        {"returned order billed on the emission day", [&](Saving& s) { returnedOrder(s, 0); }, {}},
        {"returned order billed the day after",
         [&](Saving& s) { returnedOrder(s, 1); },
         "ATENÇÃO: A data emissão da nota de devolução não pode ser menor que a data faturamento do pedido devolvido! "
         "Pedido: 777 Data Faturamento: %1"},
        // Numbering, series and species of a transmitted note.
        {"species alone where the category prints return notes",
         [&](Saving& s) {
             // The NF-e takes the old species first, and the edit to NFX then makes the row differ
             // from it.
             transmitted(s, "A");
             printsReturns(s, 1);
             s.campo("ESPECIE").SetAsString("NFX");
         },
         impressa},
        {"species alone where the category does not print",
         [&](Saving& s) {
             // The same species change on the same authorised note passes once printing is off, so
             // the refusal hangs on the category and not on the NF-e alone.
             transmitted(s, "A");
             printsReturns(s, 0);
             s.campo("ESPECIE").SetAsString("NFX");
         },
         {}},
        {"renumbering a note whose NF-e is not authorised",
         [&](Saving& s) {
             transmitted(s, "N");
             printsReturns(s, 0);
             s.campo("NOTA_ENTRADA").SetAsFloat(s.campo("NOTA_ENTRADA").AsFloat() + 1);
         },
         {}},
        {"renumbering an authorised note of another supplier",
         [&](Saving& s) {
             transmitted(s, "A");
             printsReturns(s, 0);
             // The supplier code is shifted in the database while the row keeps its own. The
             // renumbering that is refused for the matching supplier then passes.
             s.exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET CODIGO_FORNECEDOR = CODIGO_FORNECEDOR + 1000 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                    {s.key});
             s.campo("NOTA_ENTRADA").SetAsFloat(s.campo("NOTA_ENTRADA").AsFloat() + 1);
         },
         {}},
        // The unified chart of accounts.
        {"chart off: no account is looked at",
         [](Saving& s) {
             // Neither the account nor the object is created in this case. The post passes and the
             // typed object is still on the row, so nothing was looked up or cleared.
             s.detail->plano_contas_unificado = 0;
             s.campo("CODIGO_EMPENHO").SetAsFloat(424242);
             s.campo("CODIGO_OBJETO_CUSTO").SetAsFloat(990002);
         },
         {}, objeto(990002)},
        {"account without a cost centre clears the object",
         [&](Saving& s) {
             account(s, 0, false);
             s.campo("CODIGO_OBJETO_CUSTO").SetAsFloat(990002);
         },
         {}, objeto(0)},
        {"account with a cost centre keeps the object",
         [&](Saving& s) {
             account(s, 1, false);
             s.campo("CODIGO_OBJETO_CUSTO").SetAsFloat(990002);
         },
         {}, objeto(990002)},
        // Without a cost centre the account check clears the object, which its cost objects then refuse.
        {"cost objects on an account without a cost centre",
         [&](Saving& s) {
             account(s, 0, true);
             s.campo("CODIGO_OBJETO_CUSTO").SetAsFloat(990001);
         },
         objetoRecusado},
        {"an account's own cost object replaces the typed one",
         [&](Saving& s) {
             // The account has a cost centre and is linked to 990001, so the typed 990002 gives
             // way to it without a message.
             account(s, 1, true);
             s.campo("CODIGO_OBJETO_CUSTO").SetAsFloat(990002);
         },
         {}, objeto(990001)},
        {"inactive budget", [&](Saving& s) { account(s, 1, false, 0); }, contaRecusada},
        {"account of another company", [&](Saving& s) { account(s, 1, false, 1, 99); }, contaRecusada},
        {"account with child accounts",
         [&](Saving& s) {
             // The account is set up as in the case that keeps its object; the child row pointing
             // to it as parent is what makes it refused.
             account(s, 1, false);
             s.exec("INSERT INTO NORVA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, CODIGO_CONTA_PAI)"
                    " VALUES (990002, 1, 7002, 'FILHA', 990001)");
         },
         contaRecusada},
        // The supplier's state for the access key.
        {"state not registered", [&](Saving& s) { keyFor(s, "ZZ"); },
         "Estado (ZZ) Informado no Cadastro do fornecedor, Não Informado no Cadastro de Estado, Por Favor Verifique o Cadastro!"},
        {"state without an organ code",
         [&](Saving& s) {
             // The state exists but its organ code is left out of the insert. The next case stores
             // 0 instead and expects the same refusal, so 0 counts as not informed.
             s.exec("INSERT INTO NORVA_MAT.ESTADO (UF, NOME) VALUES ('ZY', 'SEM ORGAO')");
             keyFor(s, "ZY");
         },
         "É Necessário informar o Código do Orgão Sefaz para o Estado ZY, Essa Código deve ser informado no Cadastro de estado!"},
        {"state with organ code 0",
         [&](Saving& s) {
             s.exec("INSERT INTO NORVA_MAT.ESTADO (UF, NOME, CODIGO_ORGAO_SEFAZ) VALUES ('ZX', 'ORGAO ZERO', 0)");
             keyFor(s, "ZX");
         },
         "É Necessário informar o Código do Orgão Sefaz para o Estado ZX, Essa Código deve ser informado no Cadastro de estado!"},
        {"key edit disabled: series A1 and no key pass",
         [](Saving& s) {
             // Both values are refused when the key edit is enabled, so passing here shows that
             // the two checks depend on the edit.
             s.campo("CHAVE_ACESSO_NFE").Clear();
             s.campo("SERIE").SetAsString("A1");
         },
         {}},
    };
    for (const Boundary& c : cases) {
        SCOPED_TRACE(c.name);
        inSavepoint([&] {
            // account() turns this on in the detail object, which the savepoint does not restore.
            // Without the reset a later case would have its account checked too.
            detail->plano_contas_unificado = 0;
            // Read before arrange, since several cases move the emission. The message about the
            // returned order shows this date plus one day.
            const QDate emissao = campo("DATA_EMISSAO").AsDate();
            nota().Edit();
            c.arrange(*this);
            if (c.message.isEmpty()) {
                EXPECT_NO_THROW(nota().Post());
                EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
                if (c.check) c.check(*this);
                // A post that went through leaves its change cached in the dataset, where Cancel
                // no longer reaches it; CancelUpdates discards it before the next case.
                nota().CancelUpdates();
            } else {
                EXPECT_THROW(nota().Post(), data::Abort);
                EXPECT_EQ(nota().State(), data::DataSetState::Edit);
                QString expected = c.message;
                if (expected.contains("%1")) expected = expected.arg(emissao.addDays(1).toString("dd/MM/yyyy"));
                EXPECT_EQ(dialogs.Texts(), QStringList{expected});
                nota().Cancel();
            }
        });
    }
    detail->plano_contas_unificado = 0;
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The update of the note waits for the header while a save asks for it; run then, it runs
// once however many posts asked for it, and never again until the next post.
TEST_F(Saving, TheDeferredNoteUpdateRunsOnceHoweverOftenItIsAskedFor)
{
    // Held as a copy, because the routine is about to be replaced under the same name. Looking it
    // up from inside the replacement would find the replacement and call itself without end.
    const data::Routine original = *conn->routines().find("NORVA_MAT.ATUALIZA_NOTA_ENTRADA");
    std::vector<double> runs;
    replaceRoutine("NORVA_MAT.ATUALIZA_NOTA_ENTRADA", [&](data::RoutineCall& c) {
        runs.push_back(c.arg(0).toDouble());
        original(c);
    });
    // While this is true a post just notes that the update is due; ExecutaAtualizacaoPendente runs
    // it and clears the request.
    list->AdiaAtualizacaoNota = true;
    for (int i = 0; i < 3; ++i) {
        nota().Edit();
        nota().Post();
    }
    EXPECT_TRUE(runs.empty());
    list->ExecutaAtualizacaoPendente();
    // The second call finds nothing pending, so the three posts still add up to one run.
    list->ExecutaAtualizacaoPendente();
    EXPECT_EQ(runs, std::vector<double>{key});
    // With the postponing off a post runs the update by itself, which gives the second entry, and
    // leaves nothing for the call that follows.
    list->AdiaAtualizacaoNota = false;
    nota().Edit();
    nota().Post();
    EXPECT_EQ(runs, (std::vector<double>{key, key}));
    list->ExecutaAtualizacaoPendente();
    EXPECT_EQ(runs.size(), 2u);
    // The posts above left cached changes in the dataset; they are dropped so that the save below
    // writes just its own.
    nota().CancelUpdates();

    // A save through the detail runs it once, after the header was written.
    runs.clear();
    smallInvoice();
    open([&](TF_NotasEntradaDetalhe& d) {
        campo("FRETE").SetAsFloat(10);
        EXPECT_TRUE(save(d));
    });
    EXPECT_EQ(runs, std::vector<double>{key});
    // The save has to turn the postponing off again, or later posts outside a save would never
    // update the note.
    EXPECT_FALSE(list->AdiaAtualizacaoNota);
    list->ExecutaAtualizacaoPendente();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// ---- the save ---------------------------------------------------------------------------------

TEST_F(Saving, ASaveWritesTheHeaderAndUpdatesTheNoteFromIt)
{
    smallInvoice();
    open([&](TF_NotasEntradaDetalhe& d) {
        campo("OBSERVACOES").SetAsString("gravada pelo teste");
        campo("DESCONTOS").SetAsFloat(40);
        campo("FRETE").SetAsFloat(10);
        // Set to zero so that a value already on the invoice cannot enter the expected total of
        // 392.
        campo("DESPESAS_ACESSORIAS").SetAsFloat(0);
        EXPECT_TRUE(save(d));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT OBSERVACOES FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}).toString(),
              "gravada pelo teste");
    // Read after the header: 400 of goods - 40 + 20 IPI + 2 ICMS ST + 10 freight.
    EXPECT_DOUBLE_EQ(stored("TOTAL_PRODUTOS"), 400);
    EXPECT_DOUBLE_EQ(stored("VALOR_IPI"), 20);
    EXPECT_DOUBLE_EQ(stored("VALOR_TOTAL"), 392);
    // The save must end with its transaction closed and no cached change left, or the next save
    // would send this header again.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_FALSE(nota().UpdatesPending());
}

TEST_F(Saving, ClosingTheDivergencesLeavesTheSituationOnTheSave)
{
    // The dataset loaded its row earlier and does not see this update, so the stored row and the
    // edited row are both put in situation D.
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET SITUACAO = 'D' WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    nota().Edit();
    campo("SITUACAO").SetAsString("D");
    open([&](TF_NotasEntradaDetalhe& d) {
        // Filling in the closing date is the one change made while the form is open; the save
        // turns situation D into F because of it.
        campo("DATA_BAIXA_DIVERGENCIA").SetAsDate(kToday);
        EXPECT_TRUE(save(d));
    });
    EXPECT_EQ(scalar("SELECT SITUACAO FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}).toString(), "F");
}

struct Failure {
    const char* name;
    // Null means that the header's own UPDATE is broken instead of a routine.
    const char* routine;
};

// The two cases fail on either side of the header write. The refused save must undo the
// transaction, yet keep the typed values and the edit state so the user can try again.
TEST_F(Saving, AFailedApplyOrUpdateLeavesTheDatabaseAndTheRowInEdit)
{
    smallInvoice();
    const double total = stored("VALOR_TOTAL");
    const std::vector<Failure> cases = {{"update package", "NORVA_MAT.ATUALIZA_NOTA_ENTRADA"}, {"apply", nullptr}};
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        // A raising routine fails after the header was written, so the old text in the database
        // proves a rollback. The other branch names a column that does not exist, so the header
        // write itself fails.
        if (c.routine)
            replaceRoutine(c.routine, [](data::RoutineCall&) { data::DatabaseError::raise(20002, "falhou"); });
        else
            list->Upd_Nota_Entrada.ModifySQL.SetText("UPDATE NORVA_MAT.NOTA_ENTRADA SET NAO_EXISTE = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA");
        open([&](TF_NotasEntradaDetalhe& d) {
            campo("OBSERVACOES").SetAsString("não gravada");
            campo("DESCONTOS").SetAsFloat(40);
            EXPECT_FALSE(save(d));
            EXPECT_EQ(nota().State(), data::DataSetState::Edit);
            EXPECT_EQ(campo("OBSERVACOES").AsString(), "não gravada");
            d.Cancela();
        });
        // Both failures are errors and not refusals, so their text must have come through the
        // general handler of save().
        EXPECT_FALSE(errors.isEmpty());
        EXPECT_FALSE(db.InTransaction());
        EXPECT_NE(scalar("SELECT OBSERVACOES FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}).toString(), "não gravada");
        EXPECT_DOUBLE_EQ(stored("VALOR_TOTAL"), total);
        // Puts back the routine and the UPDATE, whichever was broken; otherwise the second case
        // would still meet the failure of the first.
        erp::registerPackages(*conn);
        invoices::PreparaUpdNotaEntrada(list->Upd_Nota_Entrada);
    }
}

// ---- renumbering audit ------------------------------------------------------------------------

TEST_F(Saving, ARenumberingIsAuditedOnlyWhenTheSaveSucceeds)
{
    U_NORVA::HabilitaLogAuditoria = true;
    exec("UPDATE NORVA.CONFIG_NORVA SET ATIVA_LOG_AUDITORIA = 0");
    // Emptied because the log text is later read without a filter, which needs the one audit
    // record to be the only row.
    exec("DELETE FROM NORVA.LOG_NORVA");
    const int antigo = campo("NOTA_ENTRADA").AsInteger();
    auto audits = [&] { return number("SELECT COUNT(*) FROM NORVA.LOG_NORVA WHERE FORM = 'F_NotasEntradaDetalhe' AND ACTION = 'update'"); };

    // Unchanged number: no record.
    open([&](TF_NotasEntradaDetalhe& d) { EXPECT_TRUE(save(d)); });
    EXPECT_EQ(audits(), 0);

    // Refused save: no record either.
    nota().Edit();
    open([&](TF_NotasEntradaDetalhe& d) {
        // The number does change here, and the entry date is what gets the save refused. An audit
        // written before the post succeeded would show up in the count.
        campo("NOTA_ENTRADA").SetAsInteger(antigo + 1);
        campo("DATA_ENTRADA").SetAsDate(campo("DATA_EMISSAO").AsDate().addDays(-1));
        EXPECT_FALSE(save(d));
        d.Cancela();
    });
    EXPECT_EQ(audits(), 0);

    nota().Edit();
    open([&](TF_NotasEntradaDetalhe& d) {
        campo("NOTA_ENTRADA").SetAsInteger(antigo + 1);
        EXPECT_TRUE(save(d));
    });
    // An ASSERT, since the lines below read the text of that one record.
    ASSERT_EQ(audits(), 1);
    const QString log = scalar("SELECT OBSERVACAO FROM NORVA.LOG_NORVA").toString();
    EXPECT_TRUE(log.startsWith(QString("(Alteração) Numero Antigo da Nota: %1 - Numero Novo da Nota: %2 - Usuário: ").arg(antigo).arg(antigo + 1)))
        << log.toStdString();
    // The date is compared with the server's and not with the test's fixed day. The user name
    // between the two checked ends of the text is left open.
    EXPECT_TRUE(log.endsWith(" - Data: " + U_NORVA::RetornaDataServidor().date().toString("dd/MM/yyyy"))) << log.toStdString();
    EXPECT_EQ(stored("NOTA_ENTRADA"), antigo + 1);
}

// ---- discount apportionment -------------------------------------------------------------------

TEST_F(Saving, ADiscountChangeIsApportionedAmongTheItems)
{
    smallInvoice();
    open([&](TF_NotasEntradaDetalhe& d) {
        campo("DESCONTOS").SetAsFloat(40);
        // Leaving the discount edit is what apportions, so its handler is called directly and no
        // save takes place.
        d.DBEdit39Exit(d.DBEdit39);
        // The handler brings the two values level, so leaving the edit again sees no change and
        // does not apportion twice.
        EXPECT_EQ(d.new_descontos, d.old_descontos);
        // The edit is cancelled, yet the items and the discount are found in the database below,
        // so the handler wrote them itself.
        d.Cancela();
    });
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
    // 40 over 100 and 300 of goods: 10 and 30.
    auto item = [&](double seq, const char* c) {
        return number("SELECT " + std::string(c) + " FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {seq});
    };
    // Shares follow the goods: 40 * 100 / 400 = 10 and 40 * 300 / 400 = 30. The item totals become
    // 100 - 10 = 90 and 300 - 30 = 270, without IPI or ICMS ST, and 30 over 300 is 10 percent.
    EXPECT_DOUBLE_EQ(item(900001, "VALOR_DESCONTO"), 10);
    EXPECT_DOUBLE_EQ(item(900002, "VALOR_DESCONTO"), 30);
    EXPECT_DOUBLE_EQ(item(900001, "VALOR_TOTAL"), 90);
    EXPECT_DOUBLE_EQ(item(900002, "VALOR_TOTAL"), 270);
    EXPECT_DOUBLE_EQ(item(900002, "PERCENTUAL_DESCONTO"), 10);
    EXPECT_DOUBLE_EQ(stored("DESCONTOS"), 40);
}

TEST_F(Saving, AHandEditedItemTaxAsksAndNoRestoresTheDiscount)
{
    smallInvoice(1);
    const double aberto = campo("DESCONTOS").AsFloat();
    // The answer is queued before the form opens, because the question comes up while the edit's
    // handler is running.
    dialogs.Answer(ui::mrNo);
    open([&](TF_NotasEntradaDetalhe& d) {
        // Adding to the opening value guarantees a change whatever discount the invoice already
        // had, so the handler cannot pass it over.
        campo("DESCONTOS").SetAsFloat(aberto + 40);
        d.DBEdit39Exit(d.DBEdit39);
        EXPECT_DOUBLE_EQ(campo("DESCONTOS").AsFloat(), aberto);
        d.Cancela();
    });
    // Must stop the test when no dialog was shown, since front() on an empty list is undefined.
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_TRUE(dialogs.Texts().front().startsWith("Existem tributações que foram alteradas manualmente"));
    // smallInvoice() does not fill this column, so a null shows that the answer no left the items
    // untouched.
    EXPECT_TRUE(scalar("SELECT VALOR_DESCONTO FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 900001").isNull());
}

}  // namespace
