// The payable-titles list for the demo company, one open title in its detail, a new due
// date typed and saved, and the database checked. The invoice detail's due-date actions are
// the module's way in and do not exist yet, so the host shows the list itself, on its own
// connection to the same database.

#include "walk/ListaTitulos.h"
#include "walk/Walks.h"

#include "erp/Erp.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/Database.h"
#include "platform/ui/Form.h"

#include <QDate>
#include <QTableView>

#include <cstdio>

namespace host::walk {

bool payablesWalk(Context& c) {
    platform::data::Connection& conn = c.conn;
    ListaTitulos titulos(conn);
    payables::TF_Titulo_Pagar* list = titulos.list;
    auto detail = [] { return window("F_Titulo_Pagar_Detalhe"); };
    const QDate due = QDate::currentDate().addDays(45);
    double key = 0;
    Walk& walk = c.walk;
    auto shot = [&](const char* step) { c.shot(step); };
    walk.then("open the payable titles of the demo company", [list] {
        list->Show();
        list->Combo_Empresa->SetKeyValue(platform::data::Value(1.0));
        list->CheckBox3->SetChecked(true);
        list->B_Pesquisa->Click();
        return window("F_Titulo_Pagar") != nullptr;
    });
    shot("payables-list");
    walk.then("choose an open loose title", [list, &key] {
        if (QWidget* grid = child(list, "DBGrid1")) grid->setFocus();
        platform::data::Query& q = list->Q_TituloPagar;
        if (!q.Locate("NUMERO_TITULO", {platform::data::Value("D-1001")})) return false;
        key = q.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsFloat();
        return true;
    });
    shot("payables-title-chosen");
    // As the invoice detail's change of a due date does: the list, unseen, on the title's
    // key, and its change action.
    walk.then("open the title to change its due date", [list, &titulos, &key] {
        list->Hide();
        titulos.abreNaChave(key);
        list->F_Titulo_Pagar_Detalhe->B_Novo->setVisible(false);
        list->F_Titulo_Pagar_Detalhe->Novo1->SetVisible(false);
        list->F_Titulo_Pagar_Detalhe->Novo1->SetEnabled(false);
        list->F_Titulo_Pagar_Detalhe->RG_Origem->SetReadOnly(true);
        later([list] { list->B_Altera->Click(); });
        return true;
    });
    walk.then("the title detail shows", [detail] { return detail() != nullptr; });
    shot("payables-detail");
    walk.then("type a new due date", [detail, due] {
        typeInto(detail(), "DBDateEdit3", due.toString("dd/MM/yyyy"));
        return true;
    });
    shot("payables-detail-edited");
    gravaComCtrlS(walk, "the title", +detail);
    modalityWalk(c, list, key);
    walk.then("close the list", [list] {
        list->Close();
        return true;
    });
    if (!walk.run(20000)) return false;
    const platform::data::Value stored = erp::scalar(conn,
        "SELECT DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {platform::data::Value(key)});
    if (stored.isNull() || stored.toDate().toQDate() != due) {
        std::fprintf(stderr, "Title %.0f: the due date %s was not stored.\n", key, qPrintable(due.toString("dd/MM/yyyy")));
        return false;
    }
    std::printf("Title %.0f: due date changed to %s and stored.\n", key, qPrintable(due.toString("dd/MM/yyyy")));
    return true;
}

}  // namespace host::walk
