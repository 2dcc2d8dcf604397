// The invoice detail's divergences written off, the delivered purchase orders' checks and the
// freight-service NF-e item.

#include "AbreDetalhe.h"

#include "erp/seed/SeedGado.h"
#include "invoices/U_Consulta_Divergencia_Baixar.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/ScriptedDialogs.h"

#include <functional>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalhe;

// Drives the invoice detail form on the seeded database, plays the user's part in the dialogs it
// opens, and compares what the form holds with what is stored. Each test picks or prepares an
// invoice, then hands its steps to openOn, which moves the list to that invoice and runs them
// while the detail is shown. Checks made inside the steps see values not yet saved; checks made
// after openOn read the tables. Steps that must not save end with Cancela.
class Conference : public invoicetest::DetailFixture {
public:
    using DetailFixture::exec;
    // An invoice missing from the list fails here and act never runs. A failed ASSERT returns from
    // openOn alone, and one inside act leaves only the steps, so the calling test still goes on to
    // its later checks.
    void openOn(double key, const std::function<void(TF_NotasEntradaDetalhe&)>& act)
    {
        ASSERT_TRUE(moveTo([key](data::Query& n) { return n.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() == key; }));
        ASSERT_TRUE(invoicetest::abreDetalhe(*this, act));
    }
    // Gives 1 when the stored column is filled and 0 when it is null, but also 0 when no invoice
    // has that key. The column name is joined into the SQL text because a bind parameter can stand
    // only for a value, so pass fixed names.
    double header(double key, const char* column)
    {
        return number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND " + std::string(column)
                          + " IS NOT NULL",
                      {key});
    }
};

TEST_F(Conference, WritingDivergencesOffStoresWhoWhenAndWhyWithTheInvoice)
{
    const double key = erp::notaDivergenciaDemo(*conn);
    ASSERT_GT(key, 0);
    const QString why = QStringLiteral("Preço negociado por telefone");
    openOn(key, [&](TF_NotasEntradaDetalhe& d) {
        d.Q_Compra.Close();
        d.Q_Compra.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(key);
        d.Q_Compra.Open();
        EXPECT_EQ(d.Q_Compra.RecordCount(), 3);
        // An observation is drawn red, the others black.
        for (d.Q_Compra.First(); !d.Q_Compra.Eof(); d.Q_Compra.Next()) {
            // The cell is built by hand so the drawing handler can be called without a painted
            // grid. It names the record under the cursor, and the expected colour is read from
            // that same record.
            ui::CellPaint cell;
            cell.DataSet = &d.Q_Compra;
            cell.Row = d.Q_Compra.CurrentRow();
            d.DBGrid7DrawColumnCell(cell);
            EXPECT_EQ(cell.FontColor, d.Q_Compra.FieldByName("TIPO").AsString() == "O" ? ui::clRed : ui::clBlack);
        }
        // Registered before the click, because b_baixarClick shows the form modally and the
        // handler has to be waiting. The reason must be in the memo by the time OK is handled.
        dialogs.OnModal("F_Consulta_Divergencia_Baixar", [&](ui::Form& f) {
            auto& baixa = static_cast<invoices::TF_Consulta_Divergencia_Baixar&>(f);
            baixa.Memo1->setPlainText(why);
            baixa.B_OKClick(nullptr);
        });
        d.b_baixarClick(nullptr);
        // Read before B_Grava is clicked, so these show that writing off already changes the open
        // invoice.
        EXPECT_EQ(nota().FieldByName("SITUACAO").AsString(), "F");
        EXPECT_EQ(nota().FieldByName("DESCRICAO_SITUACAO").AsString(), "FECHADA");
        EXPECT_FALSE(nota().FieldByName("USUARIO_BAIXA_DIVERGENCIA").AsString().isEmpty());
        d.B_Grava->Click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT JUSTIFICATIVA_BAIXA_DIVERGEN FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key})
                  .toString(),
              why);
    EXPECT_EQ(header(key, "DATA_BAIXA_DIVERGENCIA"), 1);
    EXPECT_EQ(header(key, "USUARIO_BAIXA_DIVERGENCIA"), 1);
}

TEST_F(Conference, CancellingTheJustificationChangesNothing)
{
    const double key = erp::notaDivergenciaDemo(*conn);
    ASSERT_GT(key, 0);
    openOn(key, [&](TF_NotasEntradaDetalhe& d) {
        dialogs.ModalResultFor("F_Consulta_Divergencia_Baixar", ui::mrCancel);
        d.b_baixarClick(nullptr);
        // Both fields are checked before Cancela, which could discard a wrongly made change and
        // hide it.
        EXPECT_TRUE(nota().FieldByName("DATA_BAIXA_DIVERGENCIA").IsNull());
        EXPECT_TRUE(nota().FieldByName("JUSTIFICATIVA_BAIXA_DIVERGEN").IsNull());
        d.Cancela();
    });
    EXPECT_EQ(header(key, "DATA_BAIXA_DIVERGENCIA"), 0);
}

TEST_F(Conference, ADeliveredOrderMustBeTheSupplierGroupsAndNotIssuedAfterTheInvoice)
{
    const double item = erp::itemLoteDemo(*conn);
    const double key = number("SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {item});
    ASSERT_GT(key, 0);
    const double fornecedor = number("SELECT CODIGO_FORNECEDOR FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    const QString cgc = scalar("SELECT CGC FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1", {fornecedor}).toString();
    // A head office of the invoice's supplier, with its own order; an unrelated supplier too.
    exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC) VALUES (99001, 'MATRIZ DO GRUPO', '99000000000191')");
    // Writing the head office's CGC into CGC_MATRIZ ties the invoice's supplier to 99001. Supplier
    // 99002 has a different CGC and no such tie, so its orders must be refused.
    exec("UPDATE NORVA_MAT.FORNECEDOR SET CGC_MATRIZ = '99000000000191' WHERE CODIGO_FORNECEDOR = :1", {fornecedor});
    exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC) VALUES (99002, 'OUTRO', '88000000000191')");
    const data::Value emissao = scalar("SELECT DATA_EMISSAO FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    // As a number the date counts days, so dia + 1 is the day after the invoice's issue and dia -
    // 1 the day before.
    const double dia = emissao.toDouble();
    // Stored with blanks around the number while the case below enters 501 without them, so the
    // lookup has to ignore them. Code 7 is there to be seen copied to the delivered row.
    exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, DATA_EMISSAO, "
         "NUMERO_ORDEM, CODIGO_EMPENHO) VALUES (2024, 501, 1, 99001, :1, ' 501 ', 7)", {dia});
    exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, DATA_EMISSAO, "
         "NUMERO_ORDEM) VALUES (2024, 502, 1, 99001, :1, '502')", {dia + 1});
    // Dated before the invoice, so the supplier is the only ground for refusing it.
    exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, DATA_EMISSAO, "
         "NUMERO_ORDEM) VALUES (2024, 503, 1, 99002, :1, '503')", {dia - 1});
    const double categoria = number("SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    struct Case {
        const char* what;
        const char* numero;
        double validaEmissao;
        const char* message;   // null: accepted
    };
    const Case cases[] = {
        {"the head office's order, the same day", "501", 1, nullptr},
        {"issued after the invoice, check off", "502", 0, nullptr},
        {"issued after the invoice, check on", "502", 1, "A emissão da ordem compra ("},
        {"another supplier's order", "503", 0, "Ordem compra inexistente ou não pertence ao mesmo fornecedor da nota !"},
        {"no such order", "999", 0, "Ordem compra inexistente ou não pertence ao mesmo fornecedor da nota !"},
    };
    EXPECT_FALSE(cgc.isEmpty());
    openOn(key, [&](TF_NotasEntradaDetalhe& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            dialogs.Clear();
            // The category is changed while the detail stays open. Order 502 is accepted with 0
            // and refused with 1, so the setting has to be read afresh and not once on opening.
            exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET VALIDAR_EMISSAO_ORDEM_COMPRA = :1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :2",
                 {c.validaEmissao, categoria});
            data::Query& q = d.Q_Ordem_Compra_Entregue;
            ASSERT_TRUE(q.Active());
            q.Append();
            q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(key);
            q.FieldByName("NUMERO_ORDEM").SetAsString(c.numero);
            bool posted = true;
            try {
                q.Post();
            } catch (const data::Abort&) {
                posted = false;
            }
            EXPECT_EQ(posted, c.message == nullptr);
            if (c.message) {
                ASSERT_FALSE(dialogs.Texts().isEmpty());
                EXPECT_TRUE(dialogs.Texts().front().startsWith(QString::fromUtf8(c.message))) << dialogs.Texts().front().toStdString();
                // A refused row is still being inserted; it is dropped here so the next case can
                // append its own.
                q.Cancel();
            } else {
                // Posting resolves the typed number to the order's key: 501 becomes order 501 of
                // 2024.
                EXPECT_EQ(q.FieldByName("NUMERO_ORDEM_COMPRA").AsFloat(), QString(c.numero).toDouble());
                EXPECT_EQ(q.FieldByName("ANO_ORDEM_COMPRA").AsFloat(), 2024);
                if (QString(c.numero) == "501") EXPECT_EQ(q.FieldByName("CODIGO_EMPENHO").AsFloat(), 7);
            }
        }
        const QStringList texts = dialogs.Texts();
        // Orders 501 and 502 were accepted and are still cached in the query, so they are thrown
        // away before the invoice is cancelled.
        d.Q_Ordem_Compra_Entregue.CancelUpdates();
        d.Cancela();
    });
}

TEST_F(Conference, AFreightServiceItemTakesTheInvoicesIcmsCfopAndValues)
{
    const double key = erp::notaDivergenciaDemo(*conn);
    ASSERT_GT(key, 0);
    for (const bool comIcms : {false, true}) {
        SCOPED_TRACE(comIcms ? "with an ICMS line" : "without an ICMS line");
        // Both passes use the same invoice, so its tax lines are cleared first and the second pass
        // gets just the one inserted below.
        exec("DELETE FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
        if (comIcms)
            exec("INSERT INTO NORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, "
                 "CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO) VALUES (990001, :1, 1, 1, 1352)", {key});
        openOn(key, [&](TF_NotasEntradaDetalhe& d) {
            data::Query& q = d.Q_ItemNFe;
            ASSERT_TRUE(q.Active());
            q.Append();
            // Appending alone fills these fields. The code is CTRC followed by the tax line's
            // CFOP: 1352 gives CTRC1352, and with no line it stays CTRC.
            EXPECT_EQ(q.FieldByName("CODIGO_PRODUTO").AsString(), comIcms ? "CTRC1352" : "CTRC");
            EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "SERVICOS FRETE");
            EXPECT_EQ(q.FieldByName("CST_IPI").AsString(), "52");
            EXPECT_DOUBLE_EQ(q.FieldByName("BASE_CALCULO_ICMS").AsFloat(), nota().FieldByName("VALOR_TOTAL").AsFloat());
            EXPECT_DOUBLE_EQ(q.FieldByName("ID_NOTA_FISCAL").AsFloat(), nota().FieldByName("ID_NOTA_FISCAL").AsFloat());
            // Without an ICMS situation the post is refused.
            dialogs.Clear();
            // The failed post leaves the row open for editing, which lets the same row be
            // completed and posted below.
            EXPECT_THROW(q.Post(), data::Abort);
            ASSERT_FALSE(dialogs.Texts().isEmpty());
            EXPECT_EQ(dialogs.Texts().front(), "Informe uma situação tributária válida");
            q.FieldByName("CST_ICMS").SetAsString("090");
            q.FieldByName("ALIQUOTA_IPI").SetAsFloat(10);
            q.Post();
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_UNITARIO").AsFloat(), q.FieldByName("BASE_CALCULO_ICMS").AsFloat());
            // At 10 percent the IPI is a tenth of its base: a base of 500 gives 50.
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_IPI").AsFloat(), q.FieldByName("BASE_CALCULO_IPI").AsFloat() / 10);
            q.CancelUpdates();
            d.Cancela();
        });
    }
}

}  // namespace
