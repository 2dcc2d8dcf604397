// A payable title's cost distribution: boleto D-1012 opened for a change, its value spread
// over two cost objects through the cost-allocation dialog, the title saved, then opened
// again to see the two rows on its tab; the rows checked in the database.

#include "walk/ListaTitulos.h"
#include "walk/Walks.h"

#include "erp/Erp.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/Database.h"
#include "platform/ui/Form.h"

#include <cmath>
#include <cstdio>

namespace host::walk {

namespace {

using platform::data::Value;

// The rows of the title as stored: "budget/cost object/value" in cost-object order.
QStringList linhasGuardadas(platform::data::Connection& conn, double key) {
    QStringList out;
    auto st = conn.prepare("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR FROM NORVA_FIN.CUSTO_TITULO_PAGAR "
                           "WHERE SEQUENCIAL_TITULO_PAGAR = :1 ORDER BY CODIGO_OBJETO_CUSTO");
    st->bind(0, Value(key));
    st->execute();
    while (st->fetch())
        out << QString("%1/%2/%3").arg(st->value(0).toDouble()).arg(st->value(1).toDouble()).arg(st->value(2).toDouble(), 0, 'f', 2);
    return out;
}

}  // namespace

bool payablesCostWalk(Context& c) {
    platform::data::Connection& conn = c.conn;
    const double key = erp::scalar(conn, "SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1012'")
                           .toDouble();
    // Each run distributes the title anew.
    erp::exec(conn, "DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(key)});
    ListaTitulos titulos(conn);
    payables::TF_Titulo_Pagar* list = titulos.list;
    auto detail = [] { return window("F_Titulo_Pagar_Detalhe"); };
    auto dialog = [] { return window("F_Titulo_Pagar_Detalhe_Custo"); };
    payables::TF_Titulo_Pagar_Detalhe* d = list->F_Titulo_Pagar_Detalhe;
    Walk& walk = c.walk;
    auto shot = [&](const char* step) { c.shot(step); };

    // As the invoice detail's change of a due date opens a title: the list unseen, on the key.
    auto open = [list, &titulos, key] {
        titulos.abreNaChave(key);
        later([list] { list->B_Altera->Click(); });
        return true;
    };
    walk.then("open boleto D-1012 for a change", open);
    walk.then("the title detail shows", [detail] { return detail() != nullptr; });
    walk.then("show its financial distribution", [detail] {
        showTab(detail(), "PageControl1", "TabSheet2");
        return true;
    });
    shot("payables-cost-tab-empty");
    // One row through the dialog: the budget and cost object typed, the value proposed or typed.
    auto row = [&](const char* what, const char* value, const char* budget, const char* object, const char* name) {
        walk.then(std::string("add a cost row: ") + what, [detail] {
            later([detail] { click(detail(), "b_adiciona"); });
            return true;
        });
        walk.then("the cost-allocation dialog shows", [dialog] { return dialog() != nullptr; });
        walk.then(std::string("type ") + what, [dialog, value, budget, object] {
            if (value) typeInto(dialog(), "DBEdit1", QString::fromUtf8(value));
            typeInto(dialog(), "DBEdit3", QString::fromLatin1(budget));
            typeInto(dialog(), "DBEdit2", QString::fromLatin1(object));
            return true;
        });
        shot(name);
        gravaComCtrlS(walk, "the cost row", +dialog);
    };
    row("186,00 to budget 3101, cost object 1", "186,00", "3101", "1", "payables-cost-dialog-first");
    // The second row proposes what is left: 124,00.
    row("the rest to budget 3102, cost object 2", nullptr, "3102", "2", "payables-cost-dialog-second");
    walk.then("the tab shows both rows, nothing left to distribute", [d] {
        return d->Q_Custo_Titulo_Pagar.RecordCount() == 2 && !d->Q_Total_Custo.IsEmpty()
               && std::llround(d->Q_Total_Custo.FieldByName("A_DISTRIBUIR").AsFloat() * 100) == 0;
    });
    shot("payables-cost-tab-distributed");
    gravaComCtrlS(walk, "the title", +detail);
    walk.then("open the title again", open);
    walk.then("the title detail shows again", [detail] { return detail() != nullptr; });
    walk.then("its distribution holds the two rows", [detail, d] {
        showTab(detail(), "PageControl1", "TabSheet2");
        return d->Q_Custo_Titulo_Pagar.RecordCount() == 2;
    });
    shot("payables-cost-tab-reopened");
    walk.then("leave the title (Sair)", [detail] {
        later([detail] { click(detail(), "B_Sair"); });
        return true;
    });
    walk.then("the title detail closes again", [detail] { return detail() == nullptr; });
    if (!walk.run(30000)) return false;

    const QStringList expected = {"3101/1/186.00", "3102/2/124.00"};
    const QStringList stored = linhasGuardadas(conn, key);
    if (stored != expected) {
        std::fprintf(stderr, "Title %.0f: the cost rows stored are [%s], not [%s].\n", key, qPrintable(stored.join(", ")),
                     qPrintable(expected.join(", ")));
        return false;
    }
    std::printf("Title %.0f: its value distributed over cost objects 1 and 2 (%s) and stored.\n", key, qPrintable(stored.join(", ")));
    return true;
}

}  // namespace host::walk
