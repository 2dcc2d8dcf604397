// The item's DIFAL tab computed on the seeded interstate item, and the "Tributação Monofásica"
// tab of the seeded fuel item with its retention values.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QLineEdit>
#include <QTableView>

#include <cstdio>

namespace host::walk {

namespace {

// The invoice whose first item `condicao` picks, among those the list shows since the
// e-document walk listed the last 90 days.
void escolheNotaDoItem(Context& c, const char* what, const char* condicao)
{
    const std::string de = std::string(" FROM NORVA_MAT.ITEM_ENTRADA I JOIN NORVA_MAT.NOTA_ENTRADA N "
                                       "ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA WHERE ") +
                           condicao + " ORDER BY N.SEQUENCIAL_NOTA_ENTRADA DESC";
    const platform::data::Value n = erp::scalar(c.conn, "SELECT N.NOTA_ENTRADA" + de);
    const double numero = n.isNull() ? -1 : n.toDouble();
    c.chooseInvoice(what, [numero](double x) { return x == numero; });
}

bool preenchido(QWidget* form, const char* nome)
{
    auto* e = child<QLineEdit>(form, nome);
    if (!e) return false;
    QString t = e->text();
    t.remove('.').replace(',', '.');
    return t.toDouble() > 0;
}

}  // namespace

void itemTax2Walk(Context& c) {
    Walk& walk = c.walk;
    escolheNotaDoItem(c, "the interstate invoice with DIFAL",
                      "I.DIFAL_ALIQUOTA_ICMS_DESTINO = 18 AND I.DIFAL_PERCENTUAL_POBREZA = 2");
    c.openItem();
    walk.then("the DIFAL tab's Calcular", [] {
        QWidget* item = Context::itemForm();
        showTab(item, "PageControl2", "TabDifal");
        // Values of an earlier walk bring a question, which the walk answers.
        later([item] { click(item, "btnCalculoDifal"); });
        return true;
    });
    walk.then("the DIFAL tab computed", [] {
        QWidget* item = Context::itemForm();
        return preenchido(item, "edtDifaBaseCalcUFTermino") && preenchido(item, "edtDifaValorICMSDestino") &&
               preenchido(item, "edtDifaValorCombatePobreza");
    });
    c.shot("item-difal");
    c.saveItem();
    c.leave(false);

    escolheNotaDoItem(c, "the fuel invoice", "I.CODIGO_PRODUTO_ANP = 420105001");
    c.openItem();
    walk.then("the monophasic tab of the fuel item", [] {
        // The list back at its first rows behind the item form.
        if (auto* grid = child<QTableView>(Context::list(), "DBGrid1")) grid->scrollToTop();
        QWidget* item = Context::itemForm();
        showTab(item, "PageControl2", "TabMonofasica");
        return preenchido(item, "BEdt_qBCMonoReten") && preenchido(item, "Edt_vICMSMonoReten");
    });
    c.shot("item-monophasic");
    c.saveItem();
    c.leave(false);

    c.check([&c] {
        const platform::data::Value saved = erp::scalar(
            c.conn, "SELECT MAX(DIFAL_VALOR_ICMS_DESTINO) FROM NORVA_MAT.ITEM_ENTRADA "
                    "WHERE DIFAL_ALIQUOTA_ICMS_DESTINO = 18 AND DIFAL_PERCENTUAL_POBREZA = 2");
        if (saved.isNull() || saved.toDouble() <= 0) {
            std::fprintf(stderr, "The interstate item's computed DIFAL was not saved.\n");
            return false;
        }
        std::printf("Interstate item: DIFAL of the destination state %.2f saved.\n", saved.toDouble());
        return true;
    });
}

}  // namespace host::walk
