// An item's cost distribution: the item of a category that asks for it cannot close without
// rows, so the clerk adds one from the "Distribuição Financeira" grid (Ins) with what is left
// to distribute, and the item then saves. The category's flag is set for the walk only.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QAbstractItemView>
#include <QTabWidget>

#include <cstdio>
#include <memory>

namespace host::walk {

// Picks an invoice by querying each number the list offers, switches its category's flag on, adds
// a cost row through the item form and puts the flag back. The steps share one state object: the
// choice fills in the invoice, the next step the category and its old flag, and the last steps
// read them. The order matters: the old flag is read before the update, and it is restored only
// after the item has been saved under the changed one. The closing check then counts the stored
// rows.
void itemCostWalk(Context& c) {
    Walk& walk = c.walk;
    using platform::data::Value;
    // The old flag is kept as a Value and not as a number, so that a null can be told from zero
    // and written back as it was.
    struct Estado {
        double nota = 0, categoria = 0;
        Value antes;
    };
    // Each lambda copies the pointer and not the state, so what one step writes the later ones
    // see, even after this function has returned.
    auto e = std::make_shared<Estado>();
    // A listed invoice of company 1 whose first item is a material with a value.
    c.chooseInvoice("choose an invoice whose first item is a material", [&c, e](double numero) {
        // Runs for each number tried and overwrites the invoice found before, so the accepted
        // number has to be the last one tried. MIN over the item sequence picks the first item,
        // and NVL lets a missing discount count as zero.
        e->nota = erp::scalar(c.conn,
            "SELECT MAX(N.SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA N WHERE N.NOTA_ENTRADA = :1 AND N.ORIGEM = 'M' "
            "AND N.CODIGO_EMPRESA = 1 AND N.SITUACAO = 'F' AND NVL(N.DESCONTOS, 0) = 0 AND EXISTS (SELECT 1 FROM NORVA_MAT.ITEM_ENTRADA I "
            "JOIN NORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
            "WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND I.SEQUENCIAL_ITEM_ENTRADA = (SELECT MIN(I2.SEQUENCIAL_ITEM_ENTRADA) "
            "FROM NORVA_MAT.ITEM_ENTRADA I2 WHERE I2.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
            "AND I.VALOR_MERCADORIA > 0 AND I.VALOR_TOTAL > 0 AND NVL(M.UTILIZA_LOTE_VALIDADE, 'N') <> 'S')",
            {Value(numero)}).toDouble();
        // The list shows numbers only: one that two invoices carry is passed over.
        const double mesmas = erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = :1",
                                          {Value(numero)}).toDouble();
        // The count covers all companies and states, so a number carried once in company 1 and
        // once elsewhere gives 2 and is refused.
        return e->nota > 0 && mesmas == 1;
    });
    walk.then("its category asks for the items' cost distribution", [&c, e] {
        e->categoria = erp::scalar(c.conn, "SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(e->nota)}).toDouble();
        // Read before the update below, which would otherwise leave only the walk's own 1 to
        // restore.
        e->antes = erp::scalar(c.conn, "SELECT OBJETO_CUSTO_ITEM_NOTA_ENTRADA FROM NORVA_MAT.CATEGORIA_NOTA_ENTRADA "
                                       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1", {Value(e->categoria)});
        erp::exec(c.conn, "UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
                          "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1", {Value(e->categoria)});
        // The demo database outlives a walk: an earlier walk's rows are taken away.
        erp::exec(c.conn, "DELETE FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(e->nota)});
        return true;
    });
    c.openItem();
    walk.then("the item's \"Distribuição Financeira\" tab, shown and empty", [] {
        QWidget* item = Context::itemForm();
        auto* pages = child<QTabWidget>(item, "PageControl1");
        QWidget* tab = child(item, "TabSheet2");
        // A page that is not in the tab widget has index -1, which isTabVisible answers with
        // false, so a missing tab and a hidden one both keep the step from passing.
        if (!pages || !tab || !pages->isTabVisible(pages->indexOf(tab))) return false;
        showTab(item, "PageControl1", "TabSheet2");
        auto* grid = child<QAbstractItemView>(item, "DBGrid1");
        // Zero rows can be expected because the invoice's stored rows were deleted before the item
        // was opened.
        return grid && grid->model() && grid->model()->rowCount() == 0;
    });
    walk.then("add a row (Ins)", [] {
        later([] {
            if (auto* grid = child<QAbstractItemView>(Context::itemForm(), "DBGrid1")) {
                // The grid gets the focus before the key, since Insert is meant for it and not for
                // the field that was last active.
                grid->setFocus();
                press(grid, Qt::Key_Insert);
            }
        });
        return true;
    });
    walk.then("the distribution dialog shows", [] { return window("F_NotasEntradaDetalheItemObjetoCustoDetalhe") != nullptr; });
    // Only the two codes are typed. The amount is left as the dialog offers it, and the closing
    // check wants it above zero.
    walk.then("type its budget and cost object", [] {
        QWidget* dlg = window("F_NotasEntradaDetalheItemObjetoCustoDetalhe");
        typeInto(dlg, "DBEdit2", "3104");
        typeInto(dlg, "DBEdit1", "3");
        return true;
    });
    c.shot("item-cost-row");
    walk.then("save the row (Ctrl+S)", [] {
        later([] {
            if (QWidget* dlg = window("F_NotasEntradaDetalheItemObjetoCustoDetalhe")) press(dlg, Qt::Key_S, Qt::ControlModifier);
        });
        return true;
    });
    walk.then("the dialog closes and the row is listed", [] {
        // While the dialog is up the row is not looked for; afterwards exactly one must be listed,
        // the grid having started empty.
        if (window("F_NotasEntradaDetalheItemObjetoCustoDetalhe")) return false;
        auto* grid = child<QAbstractItemView>(Context::itemForm(), "DBGrid1");
        return grid && grid->model() && grid->model()->rowCount() == 1;
    });
    c.shot("item-cost-tab");
    c.saveItem();
    c.leave(false);
    walk.then("the category as it was", [&c, e] {
        // The values are listed by parameter number, the category for :1 and the old flag for :2,
        // although :2 comes first in the statement.
        erp::exec(c.conn, "UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = :2 "
                          "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1", {Value(e->categoria), e->antes});
        return true;
    });

    c.check([&c, e] {
        const double linhas = erp::scalar(c.conn,
            "SELECT COUNT(*) FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_EMPENHO = 3104 "
            "AND VALOR > 0", {Value(e->nota)}).toDouble();
        // The rows were cleared at the start, so exactly one is expected; neither none nor two
        // will pass.
        if (linhas != 1) {
            std::fprintf(stderr, "Invoice %.0f: the item's cost row was not stored.\n", e->nota);
            return false;
        }
        std::printf("Invoice %.0f: the item's cost row added from its grid and the item saved.\n", e->nota);
        return true;
    });
}

}  // namespace host::walk
