#pragma once
// The invoice detail on the seeded database, opened on one invoice, for the due-date and
// cost-distribution actions.

#include "DetailFixture.h"

#include "invoices/U_NotasEntradaDetalhe.h"

#include "platform/data/Errors.h"

#include <functional>

namespace costtest {

namespace data = platform::data;
namespace ui = platform::ui;

class CostsFixture : public invoicetest::DetailFixture {
protected:
    // Opens the detail on the invoice with that key and runs the steps while it is shown.
    void open(double key, const std::function<void(invoices::TF_NotasEntradaDetalhe&)>& steps)
    {
        ASSERT_TRUE(moveTo([key](data::Query& q) { return q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() == key; }))
            << "invoice " << key;
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
            shown = true;
            steps(*detail);
        });
        detail->AlteraRegistro(nota());
        ASSERT_TRUE(shown);
    }
    // Runs an action the way a button click reaches the user: a silent abandon ends it quietly.
    static void click(ui::SpeedButton* b)
    {
        try {
            b->Click();
        } catch (const data::Abort&) {
        }
    }
    double key(const std::string& where)
    {
        return number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE " + where);
    }
    // The seeded invoice that delivers two purchase orders.
    double notaDuasOrdens()
    {
        return number("SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.ORDEM_COMPRA_ENTREGUE WHERE ANO_ORDEM_COMPRA = 2098 AND NUMERO_ORDEM_COMPRA = 98001");
    }
    // A title of the invoice with that origin, made for the test.
    double tituloDe(double nota, const char* origem)
    {
        const double chave = number("SELECT MAX(SEQUENCIAL_TITULO_PAGAR) + 1 FROM NORVA_FIN.TITULO_PAGAR");
        exec("INSERT INTO NORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, DATA_EMISSAO, "
             "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, VALOR_PAGO, NUMERO_TITULO, ORIGEM, CODIGO_INDICE, "
             "SEQUENCIAL_ESPECIE_TITULO, SEQUENCIAL_NOTA_ENTRADA, USUARIO_CRIACAO, SITUACAO_APROVACAO, CODIGO_EMPRESA_LOCAL) "
             "SELECT :1, N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, N.DATA_ENTRADA, N.DATA_ENTRADA, N.DATA_ENTRADA, 10, 0, 'T-' || :1, :2, 1, "
             "(SELECT MIN(SEQUENCIAL_ESPECIE_TITULO) FROM NORVA_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = 'DUP'), N.SEQUENCIAL_NOTA_ENTRADA, "
             "USER, 'N', N.CODIGO_EMPRESA FROM NORVA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :3",
             {data::Value(chave), data::Value(origem), data::Value(nota)});
        return chave;
    }
    // The list again, after the database was changed under it.
    void reabreLista()
    {
        nota().Close();
        invoicetest::openList(nota());
    }
    // The first message box shown (modal forms are recorded too); null when none was.
    const ui::ScriptedDialogs::Record* primeiraMensagem() const
    {
        for (const auto& r : dialogs.Shown())
            if (r.kind == ui::ScriptedDialogs::Kind::Message || r.kind == ui::ScriptedDialogs::Kind::Box) return &r;
        return nullptr;
    }
    bool mostrou(const QString& texto) const { return dialogs.Texts().join("\n").contains(texto); }
};

}  // namespace costtest
