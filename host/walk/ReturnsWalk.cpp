// A customer return of two sales invoices: its return tab, one returned item's quantity
// changed in the return-item dialog and saved; afterwards the item's taxes and the invoice's
// totals must follow the new quantity in the database.

#include "walk/Walks.h"

#include "erp/Erp.h"
#include "erp/seed/SeedDevolucao.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <cmath>
#include <cstdio>

namespace host::walk {

namespace {

using platform::data::Value;

// A null column counts as zero, so the comparisons below need no case of their own for it.
double num(const Value& v) { return v.isNull() ? 0.0 : v.toDouble(); }
// Rounds to two decimals, halves away from zero: 2.706 becomes 270.6, then 271, then 2.71. Amounts
// are compared only after this, since a product computed in doubles rarely equals the stored value
// exactly.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

// Null while the dialog is not open, which the steps use to wait for it to appear and to close.
QWidget* returnItemDialog() { return window("F_NotasEntradaDetalheItemDevolucao"); }

// The grid row whose description holds the text made current; false while there is none.
bool chooseRow(QWidget* form, const char* grid, const QString& text) {
    // The column is found by its caption and not by its position, so a changed column order does
    // no harm. The first row that contains the text wins.
    auto* view = child<QTableView>(form, grid);
    // The grid may be missing or still without a model; the caller then just gets false.
    if (!view || !view->model()) return false;
    QAbstractItemModel* m = view->model();
    for (int col = 0; col < m->columnCount(); ++col) {
        if (m->headerData(col, Qt::Horizontal).toString() != QString::fromUtf8("Descrição")) continue;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, col).data().toString().contains(text)) {
                view->setFocus();
                view->setCurrentIndex(m->index(r, col));
                return true;
            }
    }
    return false;
}

}  // namespace

// The values before the change are read here, while the steps are being queued. The check at the
// end reads the same rows again and compares.
void returnsWalk(Context& c) {
    Walk& walk = c.walk;
    const Value seq = erp::scalar(c.conn, "SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_VEN.DEVOLUCAO_CLIENTE WHERE ID_DEVOLUCAO_CLIENTE = :1",
                                  {Value(erp::kDevolucaoDemo)});
    // The list step recognises the return by this number.
    const double numero = num(erp::scalar(c.conn, "SELECT NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {seq}));
    const double emissao = num(erp::scalar(c.conn, "SELECT DATA_EMISSAO FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {seq}));
    // The soap line: sold by the box, its total follows the quantity.
    const Value item = erp::scalar(c.conn,
        "SELECT MAX(I.ID_DEVOLUCAO_CLIENTE_ITEM) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I "
        "JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA "
        "WHERE DN.ID_DEVOLUCAO_CLIENTE = :1 AND I.SEQUENCIAL_PRODUTO = 4",
        {Value(erp::kDevolucaoDemo)});
    // Another quantity than the stored one, so that a walk run again on the same database
    // still changes the item.
    const double antes = num(erp::scalar(c.conn, "SELECT QUANTIDADE FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                                         {item}));
    // A stored 5 becomes 10, the next run turns 10 into 11, and the one after turns 11 back into
    // 10, so the quantity is different each time.
    const double quantidade = antes == 10 ? 11 : 10;
    // Has to be read before the walk saves the item, as saving is expected to replace it.
    const double totalAntes = num(erp::scalar(c.conn, "SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {seq}));

    // Day numbers count from 30/12/1899.
    c.listFrom(QDate(1899, 12, 30).addDays(static_cast<qint64>(emissao) - 1));
    // Both sides are whole numbers held in doubles, so the exact comparison holds.
    c.chooseInvoice("choose the seeded customer return", [numero](double n) { return n == numero; });
    c.openInvoice();
    walk.then("the return tab, on the soap line", [] {
        // The tab is brought forward first, so that the grid is visible when chooseRow gives it
        // the focus.
        showTab(Context::detail(), "PageControl1", "TabSheet4");
        return chooseRow(Context::detail(), "DBGrid8", QString::fromUtf8("SABÃO"));
    });
    c.shot("return-tab");
    walk.then("change the returned item", [] {
        later([] { click(Context::detail(), "b_modifica_item_devolucao"); });
        return true;
    });
    walk.then("the return-item dialog shows", [] { return returnItemDialog() != nullptr; });
    walk.then("another quantity of boxes returned", [quantidade] {
        // A whole double is written without a decimal part, "10" or "11", so the decimal separator
        // in use plays no role.
        typeInto(returnItemDialog(), "DBEdit3", QString::number(quantidade));
        return true;
    });
    c.shot("return-item-dialog");
    walk.then("save the returned item (Ctrl+S)", [] {
        later([] {
            // Fetched when the callback runs, and skipped if the dialog has closed by then.
            if (QWidget* d = returnItemDialog()) press(d, Qt::Key_S, Qt::ControlModifier);
        });
        return true;
    });
    walk.then("the return-item dialog closes", [] { return returnItemDialog() == nullptr; });
    c.shot("return-tab-recalculated");
    c.leave(false);

    // The locals are captured by value because the check is used after this function has returned;
    // only the context is held by reference.
    c.check([&c, seq, item, totalAntes, quantidade] {
        // A column name cannot be a bound parameter, so it is joined into the statement; the
        // callers pass fixed names only. Each call reads the database afresh.
        const auto valor = [&c, item](const char* column) {
            return num(erp::scalar(c.conn, std::string("SELECT ") + column
                                               + " FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                                   {item}));
        };
        const auto nota = [&c, seq](const char* column) {
            return num(erp::scalar(c.conn, std::string("SELECT ") + column + " FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                   {seq}));
        };
        // A company without a setting counts as 0, which means the ICMS is not deducted.
        const double deduz = num(erp::scalar(c.conn, "SELECT NVL(DEDUZ_ICMS_PIS, 0) FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"));
        // The boxes at their price, ICMS at the item's rate, PIS 1.65 % (less the ICMS where the
        // company deducts it).
        const double total = quantidade * valor("VALOR_UNITARIO");
        // With 10 boxes at 20.00 and a rate of 18, the total is 200.00 and the ICMS 36.00. PIS is
        // then 3.30 on the full total, or 2.706, compared as 2.71, where the company deducts the
        // ICMS and the base is 164.00.
        const double icms = total * valor("ALIQUOTA_ICMS_NFE") / 100;
        const double pis = (deduz == 1 ? total - icms : total) * 0.0165;
        // Goods over all lines of the return, not just the changed one. A product measured in KG
        // counts by weight when it has one, any other by quantity. Each line is rounded before the
        // sum: three lines of 1.004 give 3.00, while rounding their sum would give 3.01.
        const double produtos = num(erp::scalar(c.conn,
            "SELECT SUM(ROUND(CASE WHEN PR.CODIGO_UNIDADE_MEDIDA = 'KG' AND NVL(I.PESO, 0) > 0 THEN I.PESO ELSE I.QUANTIDADE END"
            " * I.VALOR_UNITARIO, 2)) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I"
            " JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA"
            " JOIN NORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO WHERE DN.ID_DEVOLUCAO_CLIENTE = :1",
            {Value(erp::kDevolucaoDemo)}));
        // The ICMS base is the full total, without any deduction. The quantity is compared
        // unrounded, being 10 or 11. The invoice total is only required to differ from the earlier
        // one; its exact value is not worked out here.
        const bool ok = valor("QUANTIDADE") == quantidade && cents(valor("BASE_CALCULO_ICMS")) == cents(total)
                        && cents(valor("VALOR_ICMS_NFE")) == cents(icms) && cents(valor("VALOR_PIS_NFE")) == cents(pis)
                        && cents(nota("TOTAL_PRODUTOS")) == cents(produtos) && nota("VALOR_TOTAL") != totalAntes;
        if (!ok) {
            // Prints found and expected values side by side, so that the amount that stayed behind
            // can be told from the message.
            std::fprintf(stderr,
                         "The returned item's taxes or the invoice's totals did not follow the new quantity: quantity %.4f, "
                         "ICMS %.2f (want %.2f), PIS %.2f (want %.2f), goods %.2f (want %.2f), total %.2f (was %.2f).\n",
                         valor("QUANTIDADE"), valor("VALOR_ICMS_NFE"), icms, valor("VALOR_PIS_NFE"), pis, nota("TOTAL_PRODUTOS"),
                         produtos, nota("VALOR_TOTAL"), totalAntes);
            return false;
        }
        std::printf("Returned item %lld: %.0f boxes, ICMS %.2f, PIS %.2f; invoice goods %.2f, total %.2f (was %.2f).\n",
                    static_cast<long long>(num(item)), quantidade, valor("VALOR_ICMS_NFE"), valor("VALOR_PIS_NFE"), nota("TOTAL_PRODUTOS"),
                    nota("VALOR_TOTAL"), totalAntes);
        return true;
    });
}

}  // namespace host::walk
