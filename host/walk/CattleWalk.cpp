// The cattle purchase's species tab and one species item saved in its dialog, which
// regenerates the invoice's tax summary; then the batch tab of a batch-controlled item, whose
// batch is filled in and written as it is posted, and the item saved.

#include "walk/Walks.h"

#include "erp/Erp.h"
#include "erp/seed/SeedGado.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QTableView>

#include <cstdio>

namespace host::walk {

namespace {

// Turns the invoice's internal key into the number the list is searched by. A null result gives
// -1, so that it is not taken for an invoice numbered 0.
double numeroDaNota(platform::data::Connection& conn, double chave)
{
    const platform::data::Value v = erp::scalar(conn, "SELECT NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                                {platform::data::Value(chave)});
    return v.isNull() ? -1 : v.toDouble();
}

}  // namespace

// The lookups run here, before the steps are added, so the steps capture plain values instead of
// shared state. The cattle purchase and the batch-controlled item may belong to different
// invoices, which are opened one after the other.
void cattleWalk(Context& c) {
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    const double gado = erp::notaGadoDemo(conn);
    const double item = erp::itemLoteDemo(conn);
    // The item's own row tells which invoice holds it; the quantity read next is both typed into
    // the batch and expected by the final check.
    const double notaLote = erp::scalar(conn, "SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                                        {platform::data::Value(item)})
                                .toDouble();
    const double quantidade = erp::scalar(conn, "SELECT QUANTIDADE_UND FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                                          {platform::data::Value(item)})
                                  .toDouble();
    const double numeroGado = numeroDaNota(conn, gado), numeroLote = numeroDaNota(conn, notaLote);
    const QString validade = QDate::currentDate().addDays(365).toString("dd/MM/yyyy");
    // The name follows the day, so 5 March 2024 gives LF-20240305. The check finds the written row
    // by this same text.
    const QString lote = "LF-" + QDate::currentDate().toString("yyyyMMdd");

    // The range is set once and serves both choices of invoice below.
    c.listFrom(QDate::currentDate().addDays(-90));
    c.chooseInvoice("choose the cattle purchase", [numeroGado](double n) { return n == numeroGado; });
    c.openInvoice();
    walk.then("the species tab", [] {
        showTab(Context::detail(), "PageControl1", "TabSheet8");
        if (QWidget* grid = child(Context::detail(), "DBGrid2")) grid->setFocus();
        return true;
    });
    c.shot("cattle-species-tab");
    walk.then("change the species item", [] {
        later([] { click(Context::detail(), "SpeedButton3"); });
        return true;
    });
    walk.then("the species dialog shows", [] { return window("F_NotasEntradaDetalheItemEspecie") != nullptr; });
    c.shot("cattle-species-dialog");
    walk.then("save the species item (Ctrl+S)", [] {
        later([] {
            // The dialog is looked up when the deferred call runs, and nothing is pressed if it
            // has gone.
            if (QWidget* f = window("F_NotasEntradaDetalheItemEspecie")) press(f, Qt::Key_S, Qt::ControlModifier);
        });
        return true;
    });
    walk.then("the species dialog closes", [] { return window("F_NotasEntradaDetalheItemEspecie") == nullptr; });
    // The cattle purchase is left before the next choice, which is made on the invoice list.
    c.leave(false);

    c.chooseInvoice("choose the invoice of the batch-controlled item", [numeroLote](double n) { return n == numeroLote; });
    c.openInvoice();
    walk.then("the items tab on the batch-controlled item", [] {
        showTab(Context::detail(), "PageControl1", "TabSheet2");
        auto* grid = child<QTableView>(Context::detail(), "DBGrid3");
        if (!grid || !grid->model()) return false;
        QAbstractItemModel* m = grid->model();
        // Column 0 is compared as a number, so "204" and "204.00" both match. With no such row the
        // step returns false and the current row is left alone.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().toDouble() == 204) {
                grid->setFocus();
                // The row is made current here because the next step only clicks the change
                // button, without naming an item.
                grid->setCurrentIndex(m->index(r, 0));
                return true;
            }
        return false;
    });
    walk.then("change the item", [] {
        later([] { click(Context::detail(), "b_modifica_item"); });
        return true;
    });
    walk.then("the item form shows", [] { return Context::itemForm() != nullptr; });
    walk.then("the batch tab", [] {
        showTab(Context::itemForm(), "PageControl1", "TabLoteValidade");
        auto* grid = child<QTableView>(Context::itemForm(), "DBGrid2");
        // At least one row is required, as the filling step writes to row 0 without testing the
        // grid, its model or the row again.
        return grid && grid->model() && grid->model()->rowCount() > 0;
    });
    c.shot("item-batch-tab");
    walk.then("fill in the batch and post it", [quantidade, validade, lote] {
        auto* grid = child<QTableView>(Context::itemForm(), "DBGrid2");
        QAbstractItemModel* m = grid->model();
        grid->setFocus();
        // In row 0, column 6 takes the batch, column 4 the quantity and column 5 the validity.
        grid->setCurrentIndex(m->index(0, 6));
        m->setData(m->index(0, 6), lote);
        // QString::number writes a decimal point, while the cell is given a comma: 12.5 becomes
        // "12.500" and then "12,500".
        m->setData(m->index(0, 4), QString::number(quantidade, 'f', 3).replace('.', ','));
        m->setData(m->index(0, 5), validade);
        // Leaving the validity column with the row complete posts it.
        grid->setCurrentIndex(m->index(0, 5));
        // Setting the data does not move the current cell, so the move from column 5 to column 6
        // is what leaves the validity column.
        grid->setCurrentIndex(m->index(0, 6));
        return true;
    });
    c.shot("item-batch-added");
    // The item is saved before the invoice is left; the check below reads the batch from the
    // database, not from the grid.
    c.saveItem();
    c.leave(false);

    // NVL turns the sum over no rows into 0, so an unwritten batch shows as a difference from the
    // item's quantity.
    c.check([&c, item, quantidade, lote] {
        const double escrito = erp::scalar(c.conn,
            "SELECT NVL(SUM(QUANTIDADE), 0) FROM NORVA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1 "
            "AND NUMERO_LOTE_FABRICA = :2", {platform::data::Value(item), platform::data::Value(lote)}).toDouble();
        // The quantity was typed with three decimals, so rounding may move it by up to half a
        // thousandth: 12.3456 is typed as 12,346, differs by 0.0004 and passes.
        if (std::abs(escrito - quantidade) > 0.0005) {
            std::fprintf(stderr, "The batch %s of item %lld was not written with the item's quantity.\n", qPrintable(lote),
                         static_cast<long long>(item));
            return false;
        }
        std::printf("Item %lld: batch %s of %.3f written.\n", static_cast<long long>(item), qPrintable(lote), quantidade);
        return true;
    });
    // Rows are counted by the invoice's internal key, not by the number used on the list. One row
    // of origin 'A' is enough to pass.
    c.check([&c, gado] {
        const double linhas = erp::scalar(c.conn,
            "SELECT COUNT(*) FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND ORIGEM = 'A'",
            {platform::data::Value(gado)}).toDouble();
        if (linhas == 0) {
            std::fprintf(stderr, "The cattle purchase's tax summary was not regenerated from its species.\n");
            return false;
        }
        std::printf("Cattle purchase %lld: tax summary regenerated from its species (%d lines).\n",
                    static_cast<long long>(gado), static_cast<int>(linhas));
        return true;
    });
}

}  // namespace host::walk
